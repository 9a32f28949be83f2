#pragma once
// Data handed to another thread through a queue the thread sanitizer cannot see into (Qt's event
// queue and locks, built without the tool): the hand-over is marked on both sides so the tool
// sees that what the first thread wrote before comes before what the second reads after. Without
// the tool these are nothing.
#if defined(__SANITIZE_THREAD__)
#define RT_HANDOVER_MARKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RT_HANDOVER_MARKED 1
#endif
#endif

#ifdef RT_HANDOVER_MARKED
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace rt {

// The sending thread, just before it queues the work or answer at `token`.
inline void handing_over([[maybe_unused]] const void* token) {
#ifdef RT_HANDOVER_MARKED
    __tsan_release(const_cast<void*>(token));
#endif
}

// The receiving thread, before it touches what came with `token`.
inline void taking_over([[maybe_unused]] const void* token) {
#ifdef RT_HANDOVER_MARKED
    __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace rt
