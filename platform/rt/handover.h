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
extern "C" void __tsan_mutex_pre_lock(void* addr, unsigned flags);
extern "C" void __tsan_mutex_post_lock(void* addr, unsigned flags, int recursion);
#endif

#include <utility>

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

// A mutex just taken with a time limit (`try_lock_for`: the library waits in
// pthread_mutex_clocklock, which this compiler's thread sanitizer does not intercept): told to
// the tool, or it takes the later unlock for one of a mutex nobody holds.
inline void timed_lock_taken([[maybe_unused]] void* mutex) {
#ifdef RT_HANDOVER_MARKED
    constexpr unsigned try_lock = 1u << 4;  // __tsan_mutex_try_lock
    __tsan_mutex_pre_lock(mutex, try_lock);
    __tsan_mutex_post_lock(mutex, try_lock, 0);
#endif
}

// A call handed to another thread inside an object that the queue's library makes, fills and
// frees where nothing of ours can mark it: each copy or move marks its new place for the taker,
// the call marks its end for whoever frees it (a blocking call's sender), and the object is
// taken back over before it goes.
template <class F>
class HandedOver {
public:
    explicit HandedOver(F f) : f_(std::move(f)) { handing_over(this); }
    HandedOver(const HandedOver& o) : f_(o.f_) { handing_over(this); }
    HandedOver(HandedOver&& o) noexcept : f_(std::move(o.f_)) { handing_over(this); }
    HandedOver& operator=(const HandedOver&) = delete;
    HandedOver& operator=(HandedOver&&) = delete;
    ~HandedOver() { taking_over(this); }
    decltype(auto) operator()() const {
        taking_over(this);
        struct Done {
            const void* at;
            ~Done() { handing_over(at); }
        } done{this};
        return f_();
    }

private:
    mutable F f_;
};

}  // namespace rt
