#pragma once

// GCC names ThreadSanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_THREAD__)
#define TVX_HANDOFF_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TVX_HANDOFF_TSAN 1
#endif
#endif

#if defined(TVX_HANDOFF_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

// Qt hands work between threads (a queued call, its thread pool, a blocking
// call's return) under locks ThreadSanitizer cannot see in an uninstrumented
// Qt. The sender marks a place both sides know once everything the receiver
// reads is written; the receiver marks the same place before reading. What it
// reads of the sender's writes is then not taken for a race, and the rest
// stays checked. Without ThreadSanitizer these are nothing.
namespace tvx::handoff {

inline void give([[maybe_unused]] const void *place)
{
#if defined(TVX_HANDOFF_TSAN)
    __tsan_release(const_cast<void *>(place));
#endif
}

inline void take([[maybe_unused]] const void *place)
{
#if defined(TVX_HANDOFF_TSAN)
    __tsan_acquire(const_cast<void *>(place));
#endif
}

} // namespace tvx::handoff
