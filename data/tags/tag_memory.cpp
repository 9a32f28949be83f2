/*
 * Keeps sorted in-memory lists of texts and numbers and walks them with one cursor per list. The
 * free functions turn away list 0 and missing values, then pass the call to one of two
 * process-wide Lists objects, one ordered for text and one for numbers. Each Lists method holds
 * the tag lock from its first line to its return, so threads see a list and its cursor change
 * together. A walk starts with first, which sets the cursor that next moves on.
 */
#include "data/tags/tag_memory.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "data/tags/tag_user.h"
#include "platform/rt/strings.h"

namespace {

// Texts that differ only in case are equivalent under this order, so tagging "abc" after "ABC"
// adds nothing and the list keeps the spelling "ABC".
struct TextOrder {
    bool operator()(const std::string& a, const std::string& b) const { return rt::compare_nocase(a, b) < 0; }
};

// Less must be a strict ordering of V, and V{} must never be stored, because the walks return it
// to mean no value. The free functions see to that by refusing 0 and blank texts.
template <class V, class Less>
class Lists {
public:

    bool tag(int32_t list, const V& v) {
        Guard g;
        auto& q = select(list).values;
        auto it = std::lower_bound(q.begin(), q.end(), v, Less{});
        // lower_bound gives the first value not below v, so if v is not below that one either, the
        // two are equal. If they differ, the same spot is where v goes to keep the order.
        if (it != q.end() && !Less{}(v, *it)) return false;
        q.insert(it, v);
        return true;
    }
    void untag(int32_t list, const V& v) {
        Guard g;
        auto& q = select(list).values;
        auto it = std::lower_bound(q.begin(), q.end(), v, Less{});
        if (it != q.end() && !Less{}(v, *it)) q.erase(it);
    }
    bool test(int32_t list, const V& v) {
        Guard g;
        auto& q = select(list).values;
        return std::binary_search(q.begin(), q.end(), v, Less{});
    }
    void toggle(int32_t list, const V& v) {
        Guard g;
        // tag and untag take the lock again, which works because it is recursive. Holding it here
        // too keeps another thread from changing the list between the two calls.
        if (!tag(list, v)) untag(list, v);
    }
    int32_t count(int32_t list) {
        Guard g;
        return static_cast<int32_t>(select(list).values.size());
    }
    void clear(int32_t list) {
        Guard g;
        Entry& e = select(list);
        e.values.clear();
        e.last.reset();
    }
    V first(int32_t list, bool from_end) {
        Guard g;
        Entry& e = select(list);
        if (e.values.empty()) e.last.reset();
        else e.last = from_end ? e.values.back() : e.values.front();
        return e.last.value_or(V{});
    }
    V next(int32_t list, bool forward) {
        Guard g;
        Entry& e = select(list);
        // A walk that ran off either end has no cursor left, so further steps in both directions
        // answer V{} until first sets one again.
        if (!e.last) return V{};
        auto& q = e.values;
        if (forward) {
            // The search is by value, not by index. With 10, 20, 30 and the cursor at 20,
            // untagging 20 still leads forward to 30 and backward to 10.
            auto it = std::upper_bound(q.begin(), q.end(), *e.last, Less{});
            if (it == q.end()) e.last.reset();
            else e.last = *it;
        } else {
            auto it = std::lower_bound(q.begin(), q.end(), *e.last, Less{});
            if (it == q.begin()) e.last.reset();
            else e.last = *std::prev(it);
        }
        return e.last.value_or(V{});
    }
    void shutdown() {
        Guard g;
        lists_.clear();
    }

private:
    struct Guard {
        Guard() { ST::TagLock().WAIT(); }
        ~Guard() { ST::TagLock().RELEASE(); }
    };
    struct Entry {
        std::vector<V> values;     // ascending, each once
        std::optional<V> last;     // the value the walk returned last; none: no current value
    };
    // Creates an empty entry for a list number not seen before, even when called just to read.
    // Call it with the lock held, since it may change the map.
    Entry& select(int32_t list) { return lists_[list]; }

    std::map<int32_t, Entry> lists_;
};

Lists<std::string, TextOrder>& posm() {
    static auto* l = new Lists<std::string, TextOrder>;  // outlives threads still running at exit
    return *l;
}
Lists<int32_t, std::less<int32_t>>& ptrm() {
    static auto* l = new Lists<int32_t, std::less<int32_t>>;
    return *l;
}

// Cuts before clipping, so blanks left at the end by the cut go too. Tagging, testing and
// untagging all pass through here and so look for the same text.
std::string text(std::string_view v) { return rt::CLIP(rt::SUB(v, 1, 1024)); }

}  // namespace

uint8_t SETTAG_POSM(int32_t list, std::string_view value) {
    std::string v = text(value);
    return list && !v.empty() && posm().tag(list, v) ? 1 : 0;
}
void CLRTAG_POSM(int32_t list, std::string_view value) {
    std::string v = text(value);
    if (list && !v.empty()) posm().untag(list, v);
}
uint8_t GETTAG_POSM(int32_t list, std::string_view value) {
    std::string v = text(value);
    return list && !v.empty() && posm().test(list, v) ? 1 : 0;
}
void RVSTAG_POSM(int32_t list, std::string_view value) {
    std::string v = text(value);
    if (list && !v.empty()) posm().toggle(list, v);
}
std::string FSTTAG_POSM(int32_t list) { return list ? posm().first(list, false) : std::string(); }
std::string LSTTAG_POSM(int32_t list) { return list ? posm().first(list, true) : std::string(); }
std::string NXTTAG_POSM(int32_t list) { return list ? posm().next(list, true) : std::string(); }
std::string PRVTAG_POSM(int32_t list) { return list ? posm().next(list, false) : std::string(); }
int32_t CNTTAG_POSM(int32_t list) { return list ? posm().count(list) : 0; }
void NEWTAG_POSM(int32_t list) {
    if (list) posm().clear(list);
}
void SHUTDOWNTAG_POSM() { posm().shutdown(); }

// Only 0 is refused; negative numbers are stored and walk before the positive ones.
uint8_t SETTAG_PTRM(int32_t list, int32_t value) { return list && value && ptrm().tag(list, value) ? 1 : 0; }
void CLRTAG_PTRM(int32_t list, int32_t value) {
    if (list && value) ptrm().untag(list, value);
}
uint8_t GETTAG_PTRM(int32_t list, int32_t value) { return list && value && ptrm().test(list, value) ? 1 : 0; }
void RVSTAG_PTRM(int32_t list, int32_t value) {
    if (list && value) ptrm().toggle(list, value);
}
int32_t FSTTAG_PTRM(int32_t list) { return list ? ptrm().first(list, false) : 0; }
int32_t LSTTAG_PTRM(int32_t list) { return list ? ptrm().first(list, true) : 0; }
int32_t NXTTAG_PTRM(int32_t list) { return list ? ptrm().next(list, true) : 0; }
int32_t PRVTAG_PTRM(int32_t list) { return list ? ptrm().next(list, false) : 0; }
int32_t CNTTAG_PTRM(int32_t list) { return list ? ptrm().count(list) : 0; }
void NEWTAG_PTRM(int32_t list) {
    if (list) ptrm().clear(list);
}
void SHUTDOWNTAG_PTRM() { ptrm().shutdown(); }
