#include "streaming/RTMPPublisher.h"

#include "streaming/RTMPSocketConnection.h"

#include <QTimer>

namespace tvx {

RTMPPublisher::RTMPPublisher(const QString &name, const RTMPEndpoint &endpoint, const StreamMetadata &meta,
                             bool autoReconnect)
    : name_(name)
{
    loadNetworkMonitor();
    context_ = new QObject;
    host_ = std::make_unique<RTMPSocketHost>(context_);
    session_ = std::make_unique<RTMPSession>(endpoint, meta, autoReconnect, *host_);
    host_->setSession(session_.get());
    session_->onState = [this](const State &state) {
        refreshStats();
        if (onState && !quiet_)
            onState(state);
    };
    session_->onNeedKeyframe = [this] {
        if (onNeedKeyframe && !quiet_)
            onNeedKeyframe();
    };
    thread_.setObjectName("tavrixel.rtmp." + name);
    context_->moveToThread(&thread_);
    thread_.start();
    // Bytes leave on socket events, not only on queued work: the figures are
    // read again a few times a second on the thread itself.
    QMetaObject::invokeMethod(context_, [this] {
        auto *refresh = new QTimer(context_);
        refresh->setInterval(kStatsRefreshMs);
        QObject::connect(refresh, &QTimer::timeout, context_, [this] { refreshStats(); });
        refresh->start();
    });
}

RTMPPublisher::~RTMPPublisher()
{
    detach();
}

void RTMPPublisher::detach()
{
    {
        std::lock_guard guard(postLock_);
        if (detached_)
            return;
        detached_ = true;
        quiet_ = true;
    }
    // Queued work runs in order: the sends already queued go before the teardown.
    QMetaObject::invokeMethod(context_, [this] { teardown(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void RTMPPublisher::teardown()
{
    // Sockets and timers belong to the thread: end them there. The session
    // goes first; the host then takes its pending timers and the network
    // monitor's connection with it.
    refreshStats();
    session_.reset();
    host_.reset();
    qDeleteAll(context_->findChildren<QTimer *>(Qt::FindDirectChildrenOnly));
    context_->deleteLater();
}

bool RTMPPublisher::post(std::function<void()> work, bool media)
{
    std::lock_guard guard(postLock_);
    if (detached_)
        return false;
    if (media && queued_.load() >= kMaxQueuedSends) {
        ++droppedSends_;
        return false;
    }
    ++queued_;
    QMetaObject::invokeMethod(
        context_,
        [this, work = std::move(work)] {
            --queued_;
            if (!session_)
                return;
            work();
            refreshStats();
        },
        Qt::QueuedConnection);
    return true;
}

void RTMPPublisher::refreshStats()
{
    if (!session_)
        return;
    Stats s = session_->stats();
    s.droppedSends = droppedSends_.load();
    const std::optional<double> load = session_->sendLoad();
    std::lock_guard guard(statsLock_);
    stats_ = s;
    load_ = load;
}

void RTMPPublisher::start()
{
    post(
        [this] {
            if (!ended_)
                session_->start();
        },
        false);
}

void RTMPPublisher::stop()
{
    post(
        [this] {
            ended_ = true;
            session_->stop();
        },
        false);
}

void RTMPPublisher::setAudioConfig(const QByteArray &config)
{
    post([this, config] { session_->setAudioConfig(config); }, false);
}

void RTMPPublisher::sendVideo(const EncodedVideo &frame)
{
    // After a dropped frame the next ones cannot be decoded: the session
    // waits for a keyframe and asks for one.
    const bool gap = videoGap_.exchange(false);
    const bool queued = post(
        [this, frame, gap] {
            if (gap)
                session_->noteVideoGap();
            session_->writeVideo(frame);
        },
        true);
    if (!queued)
        videoGap_ = true;
}

void RTMPPublisher::sendAudio(const QByteArray &frame, qint64 timestamp)
{
    post([this, frame, timestamp] { session_->writeAudio(frame, timestamp); }, true);
}

RTMPPublisher::Stats RTMPPublisher::stats()
{
    std::lock_guard guard(statsLock_);
    Stats s = stats_;
    s.droppedSends = droppedSends_.load();
    return s;
}

std::optional<double> RTMPPublisher::sendLoad()
{
    std::lock_guard guard(statsLock_);
    return load_;
}

} // namespace tvx
