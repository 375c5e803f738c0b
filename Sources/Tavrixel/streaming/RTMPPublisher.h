#pragma once

#include "streaming/EncodedVideo.h"
#include "streaming/RTMPEndpoint.h"
#include "streaming/RTMPSession.h"
#include "streaming/StreamMetadata.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tvx {

class RTMPSocketHost;

// Publishes one live stream to one RTMP or RTMPS destination and keeps it
// alive. All its work runs on its own thread "tavrixel.rtmp.<name>"; any
// thread may call it and every call returns at once, except detach (and the
// destructor), which waits for the work already queued. Never destroy it from
// its own thread, and never wait inside onState or onNeedKeyframe for the
// thread that destroys it.
class RTMPPublisher final {
public:
    using State = RTMPPublisherState;
    using Stats = RTMPPublisherStats;

    // Sends waiting for the publisher's thread (about 4 s of a 30 fps stream
    // with its sound) before new ones are dropped and counted.
    static constexpr int kMaxQueuedSends = 300;
    // How often the figures that stats and sendLoad read are refreshed.
    static constexpr int kStatsRefreshMs = 100;

    RTMPPublisher(const QString &name, const RTMPEndpoint &endpoint, const StreamMetadata &meta, bool autoReconnect);
    ~RTMPPublisher();

    // Set both before start; they are called on the publisher's thread, never after detach.
    std::function<void(const State &)> onState;
    std::function<void()> onNeedKeyframe;

    void start();
    // Ends the session; a start queued after it does nothing.
    void stop();
    void setAudioConfig(const QByteArray &config);
    void sendVideo(const EncodedVideo &frame);
    void sendAudio(const QByteArray &frame, qint64 timestamp);
    // The latest figures of the publisher's thread (at most kStatsRefreshMs
    // old); they never wait for it.
    Stats stats();
    std::optional<double> sendLoad();
    // Stops taking sends, lets those already queued run, closes the
    // connection and stops every timer. Afterwards nothing runs and no
    // callback is called; every call is ignored. The destructor calls it.
    void detach();

    const QString &name() const { return name_; }

private:
    // Queues work for the publisher's thread; false when detached or, for
    // media, when the queue is full.
    bool post(std::function<void()> work, bool media);
    // Hands `job` to the publisher's thread, after the jobs queued before it.
    void queue(std::function<void()> job);
    void runNext();
    void refreshStats();
    void teardown();

    const QString name_;
    QThread thread_;
    QObject *context_ = nullptr;
    std::unique_ptr<RTMPSocketHost> host_;
    std::unique_ptr<RTMPSession> session_;

    std::mutex jobsLock_;
    std::deque<std::function<void()>> jobs_; // guarded by jobsLock_

    std::mutex postLock_;
    bool detached_ = false;
    std::atomic<bool> quiet_{false}; // no callback starts once detaching
    std::atomic<int> queued_{0};
    std::atomic<bool> videoGap_{false};
    bool ended_ = false; // publisher's thread only
    std::atomic<quint64> droppedSends_{0};

    std::mutex statsLock_;
    Stats stats_;
    std::optional<double> load_;
};

} // namespace tvx
