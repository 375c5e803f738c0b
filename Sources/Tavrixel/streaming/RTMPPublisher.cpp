#include "streaming/RTMPPublisher.h"

#include "core/HandOff.h"
#include "streaming/RTMPSocketConnection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <condition_variable>

namespace tvx {

namespace {

constexpr QEvent::Type kRunJob = QEvent::User;

// Lives on the publisher's thread and runs its next job at each wake-up.
class JobContext final : public QObject {
public:
    explicit JobContext(std::function<void()> runNext) : runNext_(std::move(runNext)) {}

    bool event(QEvent *e) override
    {
        handoff::take(this);
        if (e->type() != kRunJob)
            return QObject::event(e);
        runNext_();
        return true;
    }

private:
    const std::function<void()> runNext_;
};

} // namespace

RTMPPublisher::RTMPPublisher(const QString &name, const RTMPEndpoint &endpoint, const StreamMetadata &meta,
                             bool autoReconnect)
    : name_(name)
{
    loadNetworkMonitor();
    context_ = new JobContext([this] { runNext(); });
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
    queue([this] {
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
    std::mutex doneLock;
    std::condition_variable doneChanged;
    bool done = false;
    queue([&] {
        teardown();
        std::lock_guard guard(doneLock);
        done = true;
        doneChanged.notify_all();
    });
    {
        std::unique_lock guard(doneLock);
        doneChanged.wait(guard, [&] { return done; });
    }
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
    queue([this, work = std::move(work)] {
        --queued_;
        if (!session_)
            return;
        work();
        refreshStats();
    });
    return true;
}

// The jobs pass under the publisher's own lock and Qt's event queue only
// wakes the thread up: Qt's queued calls hand their functions over under
// locks ThreadSanitizer cannot see, this way it checks every job.
void RTMPPublisher::queue(std::function<void()> job)
{
    {
        std::lock_guard guard(jobsLock_);
        jobs_.push_back(std::move(job));
    }
    auto *wake = new QEvent(kRunJob);
    handoff::give(context_);
    QCoreApplication::postEvent(context_, wake);
}

void RTMPPublisher::runNext()
{
    std::function<void()> job;
    {
        std::lock_guard guard(jobsLock_);
        if (jobs_.empty())
            return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    job();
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
