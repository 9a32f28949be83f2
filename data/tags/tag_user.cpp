#include "data/tags/tag_user.h"

#include <pthread.h>

#include <random>

#include "data/dictionary/dictionary.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace ST {

std::string CRITICALSECTION::GET_HID(const std::string& variable, bool lock) {
    if (!lock) return variable;
    std::lock_guard g(*SYNC);
    return variable;
}

void CRITICALSECTION::SET_HID(std::string& variable, std::string_view value, int width, bool lock) {
    std::string v = rt::fit(value, width);
    if (!lock) {
        variable = std::move(v);
        return;
    }
    std::lock_guard g(*SYNC);
    variable = std::move(v);
}

TAGUSER& TagUser() {
    // Never destroyed: threads may still ask for the user while the process ends.
    static TAGUSER* user = [] {
        auto* u = new TAGUSER;
        u->SYNC = new CRITICALSECTION;
        // A forked child is another process: it takes a tag user of its own.
        pthread_atfork(nullptr, nullptr, [] { TagUser().HID_USERNO = 0; });
        return u;
    }();
    return *user;
}

CRITICALSECTION& TagLock() { return *TagUser().SYNC; }

namespace {

// Whether any tag of the file belongs to `user`. Reads through an instance of its own, so the
// calling thread's tag file (which may be in the middle of a walk or a batch) is not disturbed.
template <class Record>
bool user_has_tags(const rt::file::FileDecl& decl, int32_t user) {
    Record rec{};
    rt::file::File f(decl, &rec);
    if (!rt::file::EXISTS(f)) return false;
    rt::file::OPEN(f, rt::file::mode::ReadOnly | rt::file::mode::DenyNone);
    if (rt::ERRORCODE()) return false;
    rt::file::Key primary{&decl, 0};
    rec.Usr = user;
    rec.Tbl = INT16_MIN;
    rt::file::SET(f, primary, primary);
    rt::file::NEXT(f);
    bool found = !rt::ERRORCODE() && rec.Usr == user;
    rt::file::CLOSE(f);
    return found;
}

int32_t new_run_user() {
    std::random_device rd;
    std::uniform_int_distribution<int32_t> pick(kRunUserFirst, INT32_MAX);
    int32_t user = pick(rd);
    for (int tries = 0; tries < 20; ++tries) {
        if (!user_has_tags<TagFileRecord>(TAGFILE_DECL, user) && !user_has_tags<TagFilePosRecord>(TAGFILEPOS_DECL, user))
            break;
        user = pick(rd);
    }
    rt::CLEARERROR();
    return user;
}

std::mutex& choosing() {
    static std::mutex m;
    return m;
}

}  // namespace

int32_t GETTAGUSR() {
    TAGUSER& u = TagUser();
    if (int32_t n = u.SYNC->GET_HID(u.HID_USERNO, true)) return n;
    // Choosing reads the tag files, so it happens outside the tag lock.
    std::lock_guard g(choosing());
    if (int32_t n = u.SYNC->GET_HID(u.HID_USERNO, true)) return n;
    int32_t n = new_run_user();
    u.SYNC->SET_HID(u.HID_USERNO, n, true);
    return n;
}

}  // namespace ST

void USRTAG_(int32_t user) {
    ST::TAGUSER& u = ST::TagUser();
    u.SYNC->SET_HID(u.HID_USERNO, user, true);
}
