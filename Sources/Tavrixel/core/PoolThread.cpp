#include "core/PoolThread.h"

#include <QByteArray>
#include <QThread>
#include <QThreadPool>

#include <pthread.h>

namespace tvx {

void runOnPoolThread(const char *name, std::function<void()> loop)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() + 1);
    // A reserved start runs whatever the pool's limit and current load.
    pool->reserveThread();
    pool->startOnReservedThread([name = QByteArray(name).left(15), loop = std::move(loop)] {
        char previous[16] = {};
        pthread_getname_np(pthread_self(), previous, sizeof previous);
        pthread_setname_np(pthread_self(), name.constData());
        loop();
        pthread_setname_np(pthread_self(), previous);
    });
}

void releasePoolThread()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() - 1);
}

bool onPoolThread()
{
    return QThreadPool::globalInstance()->contains(QThread::currentThread());
}

} // namespace tvx
