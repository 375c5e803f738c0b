#pragma once

#include "streaming/EncodedVideo.h"
#include "streaming/RTMPEndpoint.h"
#include "streaming/RTMPSession.h"
#include "streaming/StreamMetadata.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace tvx {

class RTMPSocketHost;

// Publishes one live stream to one RTMP or RTMPS destination and keeps it
// alive. All its work runs on its own thread "tavrixel.rtmp.<name>"; every
// call returns at once except stats and sendLoad, which wait for the thread
// to run what was queued before them. Never destroy it from its own thread.
class RTMPPublisher final {
public:
    using State = RTMPPublisherState;
    using Stats = RTMPPublisherStats;

    RTMPPublisher(const QString &name, const RTMPEndpoint &endpoint, const StreamMetadata &meta, bool autoReconnect);
    ~RTMPPublisher();

    // Set both before start; they are called on the publisher's thread.
    std::function<void(const State &)> onState;
    std::function<void()> onNeedKeyframe;

    void start();
    void stop();
    void setAudioConfig(const QByteArray &config);
    void sendVideo(const EncodedVideo &frame);
    void sendAudio(const QByteArray &frame, qint64 timestamp);
    Stats stats();
    std::optional<double> sendLoad();

    const QString &name() const { return name_; }

private:
    template <typename F> void post(F &&work);
    template <typename F> auto readOnThread(F &&read);

    const QString name_;
    QThread thread_;
    QObject *context_ = nullptr;
    std::unique_ptr<RTMPSocketHost> host_;
    std::unique_ptr<RTMPSession> session_;
};

} // namespace tvx
