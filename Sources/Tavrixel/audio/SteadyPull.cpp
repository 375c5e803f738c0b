/*
 * Runs a 10 ms timer on its own thread and hands the callback the frames that have come due since
 * the tick before; the destructor waits for that thread, so no call follows it.
 */
#include "audio/SteadyPull.h"

#include <QTimer>

namespace tvx {

SteadyPull::SteadyPull(const QString &threadName, Render render)
{
    thread_.setObjectName(threadName);
    auto *timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(10);
    timer->moveToThread(&thread_);
    auto clock = std::make_shared<QElapsedTimer>();
    auto done = std::make_shared<qint64>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [clock, done, render = std::move(render)] {
        if (!clock->isValid())
            clock->start();
        // Counted from the first tick, so rounding does not add up: 10 ms is 10,000,000 ns, and
        // times 48 / 1,000,000 that gives 480.
        const qint64 due = clock->nsecsElapsed() * 48 / 1000000;
        // After a stall (a suspended machine) play on from now, not catch up.
        const int frames = int(std::min<qint64>(due - *done, 4800));
        *done = due;
        if (frames > 0)
            render(frames);
    });
    QObject::connect(&thread_, &QThread::started, timer, qOverload<>(&QTimer::start));
    QObject::connect(&thread_, &QThread::finished, timer, &QObject::deleteLater);
    thread_.start(QThread::TimeCriticalPriority);
}

SteadyPull::~SteadyPull()
{
    thread_.quit();
    thread_.wait();
}

} // namespace tvx
