#pragma once

#include "controller/AudioState.h"
#include "controller/DomainServices.h"
#include "devices/CaptureDeviceInfo.h"
#include "remote/RemoteAction.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

namespace tvx {

class JsonEntries;
class MonitorOutput;
class StreamController;
class StreamMonitor;

// The audio beside the picture: the mixer's headphones, the road of the
// program's own sound into the mixer, the output device list, the meter loop
// and the mixer channels. The channels are stream settings and the mixer is
// the stream engine's, so it sits above the stream and follows its pushes.
class AudioController final : public QObject {
    Q_OBJECT
public:
    AudioController(const DomainServices &services, StreamController &stream, MonitorOutput &headphones,
                    StreamMonitor &monitor);
    ~AudioController() override;

    AudioState &state() { return state_; }
    const AudioState &state() const { return state_; }
    // The stream whose settings hold the channels and whose engine holds the
    // mixer, the headphones and the meters: what the audio pages also show.
    StreamController &stream() { return stream_; }
    const StreamController &stream() const { return stream_; }
    MonitorOutput &headphones() { return headphones_; }
    StreamMonitor &monitor() { return monitor_; }
    const StreamMonitor &monitor() const { return monitor_; }

    // The headphones and the router of the program's own sound into the mixer.
    void setupAudio();
    // The device lists and their watch. Opening the system's sound server
    // can take half a second, so the window may show first.
    void watchDevices();
    // The headphone part of pushStream: the volume, and the device when its
    // choice changed.
    void pushAudio();
    // One pass of the meter loop: the mixer's levels into the stream monitor.
    void sampleAudioMeters();
    // Mixer channels.
    struct InternalAudio {
        QString id;
        QString name;
    };
    static const std::vector<InternalAudio> &internalAudio();
    void addAudioChannel(const CaptureDeviceInfo &device);
    void addInternalAudio(const QString &id, const QString &name);
    void removeAudioChannel(QUuid id);
    QString audioDeviceName(const QString &deviceID) const;

    // ---- from a remote (AudioController+Remote.cpp) ---------------------------
    // The "Áudio" rows: the channels' and the master's mute, PFL and faders.
    const RemoteActionTable &remoteActions() const { return remoteActions_; }
    // The channels and the master in the live-state document.
    void addLiveState(JsonEntries &document) const;
    // The "/api/meters" document: the levels, the faders and the limiter.
    QByteArray metersJSON();

private:
    // The output list read again; headphones whose device went away stop.
    void refreshOutputs();
    RemoteActionTable makeRemoteActions();

    DomainServices services_;
    StreamController &stream_;
    MonitorOutput &headphones_;
    StreamMonitor &monitor_;
    AudioState state_;
    // Disconnects the router of the program's own sound from the mixer, first.
    std::shared_ptr<void> audioRouting_;
    RemoteActionTable remoteActions_;
};

} // namespace tvx
