/*
 * Runs a callback periodically by posting work to an object that lives on a thread of its own.
 * start() only queues the timer's creation, while stop() waits until the worker has deleted the
 * timer; the atomic flag lets just one of several competing calls through.
 */
#include "graphics/views/WorkerTimer.h"

#include <QMetaObject>
#include <QTimer>

namespace tvx {

WorkerTimer::WorkerTimer(const QString &threadName, int interval, std::function<void()> tick)
    : interval_(interval), tick_(std::move(tick))
{
    thread_.setObjectName(threadName);
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start(QThread::HighPriority);
}

WorkerTimer::~WorkerTimer()
{
    // The timer must go while the thread's event loop still runs, since stop() waits for an answer
    // from it.
    stop();
    thread_.quit();
    thread_.wait();
}

bool WorkerTimer::start()
{
    if (running_.exchange(true))
        return false;
    QMetaObject::invokeMethod(worker_, [this] {
        if (timer_)
            return;
        timer_ = new QTimer(worker_);
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(interval_);
        QObject::connect(timer_, &QTimer::timeout, worker_, [this] { tick_(); });
        timer_->start();
        tick_();
    });
    return true;
}

// Not to be called from the tick: a blocking call to one's own thread deadlocks.
bool WorkerTimer::stop(const std::function<void()> &onWorker)
{
    if (!running_.exchange(false))
        return false;
    QMetaObject::invokeMethod(
        worker_,
        [this, &onWorker] {
            delete timer_;
            timer_ = nullptr;
            if (onWorker)
                onWorker();
        },
        Qt::BlockingQueuedConnection);
    return true;
}

} // namespace tvx
