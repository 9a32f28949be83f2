#pragma once
// The tag user and the tag lock. Every tag belongs to a tag user number; all threads of one
// process share it, and no two running processes have the same one, so selections made on
// different stations (or in two programs on one station) never mix.
//
// A process takes its number on first use: a random number from kRunUserFirst up, not held by
// any tag in the tag files, and holds a lock on it in "Tagusers.lck" beside the tag files while
// it runs. Lists a process leaves behind are never seen by a later run; the next run to take a
// number deletes them (the run users that nobody holds). USRTAG_ sets the number explicitly
// (0: take a new one on next use).
//
// The tag lock is the innermost lock of the tag store: it guards the tag user number and the
// in-memory lists, and no file is opened or locked while it is held.
#include <concepts>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ST {

// A recursive lock with typed accessors that read or write one variable under it.
class CRITICALSECTION {
public:
    CRITICALSECTION() : SYNC(std::make_unique<std::recursive_mutex>()) {}
    CRITICALSECTION(const CRITICALSECTION&) = delete;
    CRITICALSECTION& operator=(const CRITICALSECTION&) = delete;

    void WAIT() { SYNC->lock(); }
    void RELEASE() { SYNC->unlock(); }

    // Numbers: read or write inside the lock when lock is true, else without it.
    template <class T>
        requires std::is_arithmetic_v<T>
    T GET_HID(const T& variable, bool lock) {
        if (!lock) return variable;
        std::lock_guard g(*SYNC);
        return variable;
    }
    template <class T, class V>
        requires std::is_arithmetic_v<T> && std::is_arithmetic_v<V>
    void SET_HID(T& variable, V value, bool lock) {
        if (!lock) {
            variable = static_cast<T>(value);
            return;
        }
        std::lock_guard g(*SYNC);
        variable = static_cast<T>(value);
    }
    // A fixed-length text of `width` characters: stored cut or blank-padded to it.
    std::string GET_HID(const std::string& variable, bool lock);
    void SET_HID(std::string& variable, std::string_view value, int width, bool lock);

private:
    std::unique_ptr<std::recursive_mutex> SYNC;
};

// The tag-user object: the tag lock and the process's tag user number.
struct TAGUSER {
    CRITICALSECTION* SYNC = nullptr;
    int32_t HID_USERNO = 0;
};
TAGUSER& TagUser();

// The tag lock.
CRITICALSECTION& TagLock();

// The process's tag user number (taken on first use, see above).
int32_t GETTAGUSR();

// Tag users of running processes are kRunUserFirst and above; lower numbers are left for
// owners that outlive a run (the owners of saved tag sets).
inline constexpr int32_t kRunUserFirst = 1 << 30;

}  // namespace ST

// Sets the tag user number of the process (0: a new one is taken on next use).
void USRTAG_(int32_t user);
