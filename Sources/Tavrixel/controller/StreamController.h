#pragma once

#include "controller/DomainServices.h"
#include "controller/StreamState.h"
#include "core/Generation.h"
#include "core/StreamSettings.h"
#include "remote/RemoteAction.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tvx {

class FrameSlot;
class JsonEntries;
class MonitorOutput;
class SendStatistics;
class StreamEngine;
class StreamHealthEvaluation;
class StreamMonitor;
struct RTMPPublisherState;

// Streaming and recording: the stream settings' one road into the engine, the
// programme switcher, the video sources, going live to the destinations, the
// stream keys, recording and the monitor loop. It sits below every domain that
// switches the programme or shows the stream, and knows none of them.
class StreamController final : public QObject {
    Q_OBJECT
public:
    StreamController(const DomainServices &services, MonitorOutput &headphones, StreamMonitor &monitor);
    ~StreamController() override;

    StreamState &state() { return state_; }
    const StreamState &state() const { return state_; }
    // Built on the first read, then the same engine every time.
    StreamEngine &engine();
    bool engineBuilt() const { return engine_ != nullptr; }
    // The meters, send statistics and health the stream pages show.
    StreamMonitor &monitor() { return monitor_; }
    const StreamMonitor &monitor() const { return monitor_; }

    // The folder panel of the recording folder; empty means cancelled.
    std::function<QString(const QString &message)> folderChooser;

    // ---- settings into the engine (StreamController.cpp) ---------------------
    void setupStream();
    // The watch of the camera list; part of the audio set-up's device watch.
    void watchCameras();
    void pushStream();
    void pushMultiview();
    void shutdownStream(std::function<void(int msLeft)> whileRecordingsFinish = {});
    // Turns the sources on (engine timers, capture feeds, monitor loop).
    void startStreamPipeline();
    // Turns them off, asking first while live or recording.
    void stopStreamPipeline();
    // The capture devices the pickers offer, listed again.
    void refreshCaptureDevices();
    // Opens the inputs the settings name (again, once a lost one is back) and follows the programme's slot.
    void reconcileCapture();
    void refreshNDISources();
    // A 9:16 picture is wanted: recorded, sent, or shown.
    bool needsVertical() const;
    static QString joinedNdiExtraIPs(const QString &raw);
    // A saved state's stream settings; ignored while live or recording.
    void applySaved(const StreamSettings &settings);

    // ---- programme switcher (StreamController+Switcher.cpp) -------------------
    std::optional<QUuid> previewSourceID() const;
    // The source at the 1-based position in the list; none when out of range.
    std::optional<QUuid> sourceID(qint64 index) const;
    // The source with this id; none when it is not in the list.
    std::optional<VideoSource> source(const QUuid &id) const;
    void selectPreview(QUuid id);
    // None: the configured transition.
    void takeSource(QUuid id, std::optional<TransitionKind> transition = std::nullopt);
    void swapPreview(TransitionKind kind);
    // What CUT and AUTO need: a preview that is not the programme.
    std::optional<QString> swapNeeds() const;
    // What putting the source at this 1-based position on the preview, or
    // on the programme, needs: that it is not the programme already.
    std::optional<QString> previewNeeds(qint64 index) const;
    std::optional<QString> programNeeds(qint64 index) const;
    // While Holyrics plays a video the programme switches to the source the
    // settings name for it, and back once it ends.
    void holyricsVideoSwitch(const QString &from, const QString &to);

    // ---- video sources (StreamController+Sources.cpp) -------------------------
    void addVideoSource(const std::optional<CaptureDeviceInfo> &device);
    void removeVideoSource(QUuid id);
    static QString ndiShortName(const QString &name);

    // ---- going live and destinations (StreamController+GoLive.cpp) ------------
    void goLive();
    // What going live needs that is missing: a destination switched on, each
    // with an address and a key that make a stream.
    std::optional<QString> goLiveNeeds() const;
    void stopLive(bool ask);
    void startDestination(const StreamDestination &destination);
    void reconnectDestination(QUuid id);
    void ensureDestinationsRunning();
    void addDestination(StreamPlatform platform);
    void removeDestination(QUuid id);
    void setDestinationEnabled(QUuid id, bool on);
    QString streamKey(const QUuid &id) const;
    // Stores one destination's key and writes the whole key file.
    void setStreamKey(const QUuid &id, const QString &key);
    double uploadNeededMbps() const;
    // The key file keeps other secrets beside the stream keys, each under its
    // own entry name. None removes the entry; false (with the reason) when the
    // file could not be written.
    QString keyFileEntry(const QString &name) const;
    bool setKeyFileEntry(const QString &name, const std::optional<QString> &value, QString *error);

    // ---- recording (StreamController+Recording.cpp) ---------------------------
    void startRecording();
    void stopRecording();
    // A recording that failed while running ends at once: what it wrote is
    // finished and kept, and the live control shows why.
    void recordingFailed(const QString &path, const QString &reason);
    void chooseRecordFolder();
    void chooseVerticalBackground();
    void chooseVerticalOverlay();

    // ---- stream monitor (StreamController+Monitor.cpp) ------------------------
    void bitrateUp();
    // What raising the quality a step needs: a live stream below its target
    // in a quality mode that adapts.
    std::optional<QString> bitrateUpNeeds() const;
    // One pass of the monitor loop (meters every pass, figures every 15th,
    // the performance line every 450th).
    void monitorPass();

    // ---- from a remote (StreamController+Remote.cpp) --------------------------
    // The "Transmissão" rows that act on the switcher and the quality.
    const RemoteActionTable &remoteActions() const { return remoteActions_; }
    // The stream's entries of the live-state document, destinations included.
    void addLiveState(JsonEntries &document, const QDateTime &now) const;

signals:
    // The settings reached the engine and the mixer: the headphones follow.
    void settingsPushed();
    // The capture device lists were read again: the output list follows.
    void devicesRefreshed();

private:
    void finishFiles();
    friend struct AppControllerTestAccess;

    void readStreamKeys();
    RemoteActionTable makeRemoteActions();
    // The source at the remote's 1-based "index".
    std::optional<QUuid> sourceID(const ControlParams::Params &params) const;
    QString healthName() const;
    void connectDestinations();
    void setDestLight(const QUuid &id, DestLight light, const QString &text);
    void updateDestination(const QUuid &id, const RTMPPublisherState &state);
    void stopPublisher(const QUuid &id, const QString &reason, const char *file, int line);
    void startMonitor();
    void stopMonitor();
    void evaluateHealth(const QMap<QUuid, double> &buffer, bool dropping, const QMap<QUuid, double> &kbps);
    void writePerformanceLine();
    void chooseVerticalPicture(const QString &message, std::optional<QString> VerticalSettings::*field);
    // The files could not be opened: nothing is recorded.
    void recordingNotStarted(const QString &reason);
    // A failure of the recording is shown on the dock and the phone and
    // logged, never in a box: the operator may not be at the window.
    void showRecordFailure(const QString &text);
    // One line per file of the recording that failed, naming it and what it kept.
    void setFileFailure(const QString &path, const QString &reason, std::optional<qint64> keptMs);
    void fileFinished(const QString &path, const QString &error, qint64 keptMs);

    DomainServices services_;
    MonitorOutput &headphones_;
    StreamMonitor &monitor_;
    StreamState state_;
    // Destination id (as text) to stream key, from the stream-key file.
    QMap<QString, QString> streamKeys_;
    bool keysFailing_ = false;  // told once until a save succeeds again
    // The slot last handed to the engine as the programme.
    std::shared_ptr<FrameSlot> currentProgramSlot_;
    // The publisher most recently started per destination; reports of a
    // replaced or stopped one are dropped.
    std::map<QUuid, Generation> destToken_;
    // The recording being opened; a stop voids its report.
    Generation recordOpening_;
    // The recording started last, its files in order and the failure line of each that failed.
    Generation recordTake_;
    QStringList recordFiles_;
    QMap<QString, QString> recordLines_;
    std::unique_ptr<StreamHealthEvaluation> healthEvaluation_;
    std::unique_ptr<SendStatistics> sendStatistics_;
    // Deleting it cancels the monitor loop's next pass.
    std::unique_ptr<QObject> monitorGuard_;
    int monitorPasses_ = 0;
    // Set at the quit: the event loop still turns while recordings finish,
    // and nothing may put a destination back on air then.
    bool ending_ = false;
    // Holyrics' switch of the programme source: where it goes back to.
    std::optional<QUuid> holyricsReturnSourceID_;
    RemoteActionTable remoteActions_;
    std::unique_ptr<StreamEngine> engine_;
};

} // namespace tvx
