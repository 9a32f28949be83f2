#pragma once
// The tag user and the tag lock. Every tag belongs to a tag user number: one per station and
// operator, kept across runs, so a clerk's selection is still there after a restart while
// selections made on different stations, or by different operators, never mix or clear each
// other. All threads of a process share the number of the operator logged in.
//
// The numbers are handed out from kRunUserFirst up by the register "Tagusers.txt" beside the
// tag files (a line "number operator station" each), under a lock on the register, so two
// stations can never be given one number. USRTAG_ sets the number explicitly (0: back to the
// station's and operator's).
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

// The tag-user object: the tag lock and the process's tag user number, with what it was
// taken for (data folder and operator; empty when set explicitly).
struct TAGUSER {
    CRITICALSECTION* SYNC = nullptr;
    int32_t HID_USERNO = 0;
    std::string HID_FOR;
};
TAGUSER& TagUser();

// The tag lock.
CRITICALSECTION& TagLock();

// The tag user number of this station and the operator logged in (see above).
int32_t GETTAGUSR();

// The station's name in the register: the host name unless set (empty: the host name again).
void SETTAGSTATION(std::string_view name);

// Tag users of stations are kRunUserFirst and above; lower numbers are left for the owners of
// saved tag sets.
inline constexpr int32_t kRunUserFirst = 1 << 30;

}  // namespace ST

// Sets the tag user number of the process (0: the station's and operator's again).
void USRTAG_(int32_t user);
