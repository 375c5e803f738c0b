#pragma once

#include <pthread.h>
#include <sched.h>

namespace tvx {

// Puts the calling thread in round-robin at a low real-time priority, below
// the sound server's own. Linux's normal scheduler ignores Qt's priorities:
// on a busy machine a sound thread would wait its turn behind every other
// thread and its short buffers would run dry. Where the system refuses it
// (not root, no RLIMIT_RTPRIO) the thread stays as it was.
inline void raiseToSoundPriority()
{
    sched_param param{};
    param.sched_priority = 3;
    pthread_setschedparam(pthread_self(), SCHED_RR, &param);
}

} // namespace tvx
