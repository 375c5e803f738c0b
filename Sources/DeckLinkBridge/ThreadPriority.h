#pragma once

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace dlb {

// A thread that feeds or stands for a video clock runs ahead of ordinary
// work: real-time when the system allows it, else at a raised priority, else
// as it is.
inline void raiseThreadPriority()
{
    sched_param param{};
    param.sched_priority = 10;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10);
}

} // namespace dlb
