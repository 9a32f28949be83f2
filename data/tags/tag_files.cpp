/*
 * Stores tags, each a user, a list number and a value, in two files that share one set of
 * algorithms. The Tags template holds the logic, and a family struct gives it the record buffer,
 * file, keys and value type: integers for one file, position strings for the other. The global
 * functions at the end pass their arguments on to one of the two instances. Each thread has its
 * own count cache and batch depth for each file. Walks rely on the file's current position and on
 * the caller keeping the file open.
 */
#include "data/tags/tag_files.h"

#include <cctype>
#include <thread>

#include "data/managers/managers.h"
#include "data/tags/tag_user.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/window.h"

namespace STAG {
thread_local int32_t NREFERENCE = 0;
}

namespace tags {

namespace {

using abc::Level;
namespace fs = rt::file;

// Accepts leading blanks, one sign and at most one point, and needs a digit: "-.5" passes, while
// "1.2.3", "-" and "12 " with its trailing blank fail. sort_value clips its text first for that
// last case.
bool is_number(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) digits = true;
        else if (s[i] == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

// A text of 10 of the highest characters: above every stored sort value.
const std::string& highest_sort() {
    // Built once, on the first call. Ten characters are enough because sort_value keeps no more
    // than ten.
    static const std::string high = [] {
        std::string s;
        for (int i = 0; i < 10; ++i) s += "\xF4\x8F\xBF\xBF";
        return s;
    }();
    return high;
}

// The wait cursor over the calling thread's window while a long pass runs.
class WaitCursor {
public:
    // The window is remembered here so that the destructor resets the cursor on the same one, even
    // if another has become current by then. A thread without a window gets no cursor change.
    WaitCursor() : w_(rt::ui::Window::current()) {
        if (w_) w_->set_wait_cursor(true);
    }
    ~WaitCursor() {
        if (w_) w_->set_wait_cursor(false);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    rt::ui::Window* w_;
};

// Family for integer values. 0 stands for no value, which is why it can also mark the end of a
// walk.
struct PtrFamily {
    using Record = TagFileRecord;
    using Value = int32_t;
    static Record& rec() { return TF_; }
    static fs::File& file() { return TAGFILE_; }
    static abc::FileManager* fm() { return ACCESS_TAGFILE_; }
    static abc::RelationManager* rm() { return RELATE_TAGFILE_; }
    static const fs::Key& primary() { return TF_PtrKey; }
    static const fs::Key& by_sort() { return TF_ValKey; }
    static const fs::Key& fast_key() { return TF_PtrKey; }
    static constexpr const char* name = "TagFile_";
    static bool none(Value v) { return v == 0; }
    static Value empty() { return 0; }
    static Value get(const Record& r) { return r.Ptr; }
    static void put(Record& r, Value v) { r.Ptr = v; }
    // The smallest integer, not 0, so that a pass over the list also starts before negative
    // pointers.
    static void lowest(Record& r) { r.Ptr = INT32_MIN; }
    static inline thread_local CountCache cache;
    static inline thread_local int depth = 0;
};

// Family for position strings, with the empty string as no value. Its functions expect text that
// has already been through norm.
struct PosFamily {
    using Record = TagFilePosRecord;
    using Value = std::string;
    static Record& rec() { return TP_; }
    static fs::File& file() { return TAGFILEPOS_; }
    static abc::FileManager* fm() { return ACCESS_TAGFILEPOS_; }
    static abc::RelationManager* rm() { return RELATE_TAGFILEPOS_; }
    static const fs::Key& primary() { return TP_PosKey; }
    static const fs::Key& by_sort() { return TP_ValKey; }
    static const fs::Key& fast_key() { return TP_ValKey; }
    static constexpr const char* name = "TagFilePos_";
    // Cuts to 256 characters, then drops trailing blanks. Storing and looking up must both use
    // this form, or a tag would not be found again; a position of blanks alone becomes empty and
    // is refused.
    static Value norm(std::string_view v) { return rt::CLIP(rt::SUB(v, 1, 256)); }
    static bool none(const Value& v) { return v.empty(); }
    static Value empty() { return {}; }
    static Value get(const Record& r) { return r.Pos; }
    static void put(Record& r, const Value& v) { r.Pos = v; }
    static void lowest(Record& r) { r.Pos.clear(); }
    static inline thread_local CountCache cache;
    static inline thread_local int depth = 0;
};

// The operations common to both files. Public ones first reject list 0 and lists out of range,
// then take the user from GETTAGUSR, so the same list number holds separate tags for each user.
template <class F>
struct Tags {
    using V = typename F::Value;

    // List 0, or a number the list field cannot hold, is no list.
    static bool no_list(int32_t list) { return list == 0 || list < INT16_MIN || list > INT16_MAX; }
    // Needed after every sequential read, because a key runs on into the records of the next or
    // previous list without an error.
    static bool mine(int32_t user, int32_t list) {
        return F::rec().Usr == user && F::rec().Tbl == list;
    }
    static void clear_buffer() { F::rec() = typename F::Record{}; }
    static void key_fields(int32_t user, int32_t list, const V& v) {
        F::rec().Usr = user;
        // The cast loses nothing as long as no_list was tested before; without that test list
        // 40000 would turn into -25536.
        F::rec().Tbl = static_cast<int16_t>(list);
        F::put(F::rec(), v);
    }
    // Count cache rule: follow a change of the cached list, forget the cache on another.
    static void count_change(int32_t user, int32_t list, int delta) {
        // With list 5 cached at 12, a tag added to list 5 makes it 13, while one added to list 7
        // resets the cache.
        auto& c = cache();
        if (c.list == list && c.user == user) c.count += delta;
        else c = CountCache{};
    }
    static CountCache& cache() { return F::cache; }
    static int& depth() { return F::depth; }

    // Adds the tag held in the buffer's key fields; false when the insert failed (reported
    // by the file manager).
    static bool insert(int32_t user, int32_t list, const V& v, std::string_view sort) {
        // Priming prepares a new record, so the key fields are written after it, even where the
        // caller had already set them for its lookup.
        if (F::fm()->PrimeRecord() != Level::Benign) return false;
        key_fields(user, list, v);
        F::rec().Val = sort_value(sort);
        if (F::fm()->Insert() != Level::Benign) {
            cache() = CountCache{};  // the file may hold the tag all the same
            return false;
        }
        count_change(user, list, +1);
        return true;
    }

    // Returns 1 only for a newly added tag. An existing tag gets the new sort value and gives 0,
    // as do a refused value and a failed insert; the count changes only on an insert.
    static uint8_t tag(int32_t list, const V& value, std::string_view sort) {
        if (no_list(list) || F::none(value)) return 0;
        int32_t user = ST::GETTAGUSR();
        F::rm()->Open();
        key_fields(user, list, value);
        uint8_t result = 0;
        if (F::fm()->TryFetch(F::primary()) == Level::Benign) {
            F::rec().Val = sort_value(sort);
            F::rm()->Update();
        } else {
            result = insert(user, list, value, sort) ? 1 : 0;
        }
        F::rm()->Close();
        return result;
    }

    static void toggle(int32_t list, const V& value, std::string_view sort) {
        if (no_list(list) || F::none(value)) return;
        int32_t user = ST::GETTAGUSR();
        F::rm()->Open();
        key_fields(user, list, value);
        if (F::fm()->TryFetch(F::primary()) == Level::Benign) {
            fs::DELETE(F::file());
            if (rt::ERRORCODE()) {
                // The error is handed to the error manager before ThrowFile reports it. The cache
                // is then dropped, since the count can no longer be relied on.
                F::fm()->Errors()->SetErrors();
                F::fm()->ThrowFile(abc::Msg::DeleteFailed, F::name);
                cache() = CountCache{};
            } else {
                count_change(user, list, -1);
            }
            clear_buffer();
        } else {
            insert(user, list, value, sort);
        }
        F::rm()->Close();
    }

    // Removing a tag that is not there is no error: nothing is deleted and the cached count stays
    // as it is.
    static void untag(int32_t list, const V& value) {
        if (no_list(list) || F::none(value)) return;
        int32_t user = ST::GETTAGUSR();
        F::rm()->Open();
        key_fields(user, list, value);
        if (F::fm()->TryFetch(F::primary()) == Level::Benign) {
            if (F::rm()->Delete(false) == Level::Benign) count_change(user, list, -1);
            else cache() = CountCache{};
        }
        clear_buffer();
        F::rm()->Close();
    }

    static uint8_t test(int32_t list, const V& value) {
        if (no_list(list) || F::none(value)) return 0;
        int32_t user = ST::GETTAGUSR();
        F::rm()->Open();
        key_fields(user, list, value);
        uint8_t found = F::fm()->TryFetch(F::primary()) == Level::Benign ? 1 : 0;
        // On a miss the buffer would still hold the key fields that were searched for. On a hit it
        // keeps the record found.
        if (!found) clear_buffer();
        F::rm()->Close();
        return found;
    }

    // Walks: the caller keeps the file open.
    static V answer(int32_t user, int32_t list) {
        // An empty value ends a walk. It cannot be mistaken for a tag, because tag and toggle
        // refuse to store one.
        if (rt::ERRORCODE() || !mine(user, list)) return F::empty();
        return F::get(F::rec());
    }
    static V first(int32_t list) {
        if (no_list(list)) return F::empty();
        int32_t user = ST::GETTAGUSR();
        F::rec().Usr = user;
        F::rec().Tbl = static_cast<int16_t>(list);
        // With a blank sort value SET places the file ahead of the list's tags in sort order, and
        // NEXT then reads the first one.
        F::rec().Val.clear();
        fs::SET(F::file(), F::by_sort(), F::by_sort());
        if (rt::ERRORCODE()) return F::empty();
        fs::NEXT(F::file());
        return answer(user, list);
    }
    static V last(int32_t list) {
        if (no_list(list)) return F::empty();
        int32_t user = ST::GETTAGUSR();
        F::rec().Usr = user;
        F::rec().Tbl = static_cast<int16_t>(list);
        // The mirror of first: positioned beyond the highest sort value, PREVIOUS steps back onto
        // the last tag of the list.
        F::rec().Val = highest_sort();
        fs::SET(F::file(), F::by_sort(), F::by_sort());
        if (rt::ERRORCODE()) return F::empty();
        fs::PREVIOUS(F::file());
        return answer(user, list);
    }
    // Goes on from where the file stands, so first or last must come before it. count repositions
    // the file on another key when its cache misses, so it must not be called in the middle of a
    // walk.
    static V step(int32_t list, bool forward) {
        if (no_list(list)) return F::empty();
        int32_t user = ST::GETTAGUSR();
        if (forward) fs::NEXT(F::file());
        else fs::PREVIOUS(F::file());
        return answer(user, list);
    }

    // Positions at the first tag of the list in the primary key; false when there is none.
    static bool start_of_list(int32_t user, int32_t list) {
        clear_buffer();
        F::rec().Usr = user;
        F::rec().Tbl = static_cast<int16_t>(list);
        F::lowest(F::rec());
        // SET only positions the file; the caller's NEXT reads the record, and must still be
        // checked with mine.
        fs::SET(F::file(), F::primary(), F::primary());
        return !rt::ERRORCODE();
    }

    static int32_t count(int32_t list) {
        if (no_list(list)) return 0;
        auto& c = cache();
        int32_t user = ST::GETTAGUSR();
        // A hit needs no file access. The user is compared too, since the same list number means
        // other tags for another user.
        if (c.list == list && c.user == user) return c.count;
        WaitCursor wait;
        F::rm()->Open();
        c = CountCache{};
        int32_t n = 0;
        // Only this list's part of the key is read: the same count as a scan of the file.
        if (start_of_list(user, list)) {
            for (;;) {
                fs::NEXT(F::file());
                if (rt::ERRORCODE() || !mine(user, list)) break;
                if (++n % 100 == 0) std::this_thread::yield();
            }
        }
        F::rm()->Close();
        c = CountCache{list, n, user};
        return n;
    }

    // Empties the file when every tag in it is one of this list. True when done.
    static bool fast_clear(int32_t user, int32_t list, bool& file_empty) {
        fs::File& f = F::file();
        fs::SET(f, F::fast_key());
        fs::NEXT(f);
        if (rt::ERRORCODE()) {
            // Tells a file without records, where clear has nothing left to do, from a failed
            // read, after which clear still tries record by record.
            file_empty = rt::ERRORCODE() == rt::err::RecordNotAvailable;
            return false;
        }
        if (!mine(user, list)) return false;
        fs::SET(f, F::fast_key());
        fs::PREVIOUS(f);
        if (rt::ERRORCODE() || !mine(user, list)) return false;
        fs::LOCK(f, 1);
        if (rt::ERRORCODE()) return false;
        fs::EMPTY(f);
        // Read before UNLOCK, which could replace the error code of EMPTY.
        bool ok = !rt::ERRORCODE();
        // A batch of this thread holds the lock until its end; otherwise it is let go at once.
        if (depth() == 0) fs::UNLOCK(f);
        return ok;
    }

    static void clear(int32_t list, uint8_t batch) {
        if (no_list(list)) return;
        int32_t user = ST::GETTAGUSR();
        F::rm()->Open();
        cache() = CountCache{};
        bool file_empty = false;
        if (fast_clear(user, list, file_empty)) {
            cache() = CountCache{list, 0, user};
        } else if (!file_empty) {
            WaitCursor wait;
            // One transaction for the whole list whether or not the caller asked for a batch: a
            // commit a tag made clearing a long list slower than printing it.
            (void)batch;
            // Inside a batch of the caller this only raises the depth, for example from 1 to 2,
            // and the end below brings it back to 1; the flush is then left to the caller's own
            // end.
            begin_batch();
            int n = 0;
            if (start_of_list(user, list)) {
                for (;;) {
                    fs::NEXT(F::file());
                    if (rt::ERRORCODE() || !mine(user, list)) break;
                    fs::DELETE(F::file());
                    if (rt::ERRORCODE()) {
                        F::fm()->Errors()->SetErrors();
                        F::fm()->ThrowFile(abc::Msg::DeleteFailed, F::name);
                    }
                    if (++n % 10 == 0) std::this_thread::yield();
                }
            }
            end_batch();
            clear_buffer();
            cache() = CountCache{list, 0, user};
        }
        F::rm()->Close();
    }

    // Only the outermost call opens, locks and streams the file. The depth is thread-local, so the
    // matching end_batch must come from the same thread.
    static void begin_batch() {
        if (depth() == 0) {
            F::rm()->Open();
            fs::LOCK(F::file(), 1);
            fs::STREAM(F::file());
        }
        ++depth();
    }
    static void end_batch() {
        if (depth() == 0) return;  // an end without a begin
        // After two begins the first end stops here with depth 1; the second flushes, unlocks and
        // closes.
        if (--depth() > 0) return;
        fs::FLUSH(F::file());
        fs::UNLOCK(F::file());
        F::rm()->Close();
    }
};

using Ptr = Tags<PtrFamily>;
using Pos = Tags<PosFamily>;

}  // namespace

// Makes sort values compare as text in the order of their numbers: "42" gets eight blanks in front
// and "100" seven, so 42 comes first. A longer number keeps its last ten characters, so
// "123456789012" becomes "3456789012". Other text keeps its first ten, and is clipped again
// because the cut may leave a blank at the end.
std::string sort_value(std::string_view sort) {
    std::string s = rt::CLIP(sort);
    if (!s.empty() && is_number(s)) {
        int n = rt::LEN(s);
        return n > 10 ? rt::SUB(s, n - 9, 10) : std::string(static_cast<size_t>(10 - n), ' ') + s;
    }
    return rt::CLIP(rt::SUB(s, 1, 10));
}

// These four report the calling thread's own state; the caches are handed out as copies.
CountCache tag_count_cache() { return Ptr::cache(); }
CountCache tagpos_count_cache() { return Pos::cache(); }
int tag_batch_depth() { return Ptr::depth(); }
int tagpos_batch_depth() { return Pos::depth(); }

}  // namespace tags

using tags::Pos;
using tags::Ptr;

uint8_t SETTAG_(int32_t list, int32_t pointer, std::string_view sort) { return Ptr::tag(list, pointer, sort); }
void CLRTAG_(int32_t list, int32_t pointer) { Ptr::untag(list, pointer); }
uint8_t GETTAG_(int32_t list, int32_t pointer) { return Ptr::test(list, pointer); }
void RVSTAG_(int32_t list, int32_t pointer, std::string_view sort) { Ptr::toggle(list, pointer, sort); }
// A walk runs FSTTAG_, then NXTTAG_ until it returns 0, or LSTTAG_ and PRVTAG_ for the reverse
// order.
int32_t FSTTAG_(int32_t list) { return Ptr::first(list); }
int32_t NXTTAG_(int32_t list) { return Ptr::step(list, true); }
int32_t LSTTAG_(int32_t list) { return Ptr::last(list); }
int32_t PRVTAG_(int32_t list) { return Ptr::step(list, false); }
int32_t CNTTAG_(int32_t list) { return Ptr::count(list); }
void NEWTAG_(int32_t list, uint8_t batch) { Ptr::clear(list, batch); }
void STREAMTAG_() { Ptr::begin_batch(); }
void FLUSHTAG_() { Ptr::end_batch(); }

// The functions that take a position normalise it first, so the same text leads to the same key
// whether it is set, tested, reversed or cleared.
uint8_t SETTAGPOS_(int32_t list, std::string_view position, std::string_view sort) {
    return Pos::tag(list, tags::PosFamily::norm(position), sort);
}
void CLRTAGPOS_(int32_t list, std::string_view position) { Pos::untag(list, tags::PosFamily::norm(position)); }
uint8_t GETTAGPOS_(int32_t list, std::string_view position) {
    return Pos::test(list, tags::PosFamily::norm(position));
}
void RVSTAGPOS_(int32_t list, std::string_view position, std::string_view sort) {
    Pos::toggle(list, tags::PosFamily::norm(position), sort);
}
std::string FSTTAGPOS_(int32_t list) { return Pos::first(list); }
std::string NXTTAGPOS_(int32_t list) { return Pos::step(list, true); }
std::string LSTTAGPOS_(int32_t list) { return Pos::last(list); }
std::string PRVTAGPOS_(int32_t list) { return Pos::step(list, false); }
int32_t CNTTAGPOS_(int32_t list) { return Pos::count(list); }
void NEWTAGPOS_(int32_t list, uint8_t batch) { Pos::clear(list, batch); }
// This batch has its own depth and covers the position file alone; STREAMTAG_ does not extend to
// it.
void STREAMTAGPOS_() { Pos::begin_batch(); }
void FLUSHTAGPOS_() { Pos::end_batch(); }
