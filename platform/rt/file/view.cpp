/*
 * Walks a keyed file in the order of a key or of its records, within a range, fetching joined
 * records and filtering as it goes. The setup calls only note what is wanted; SET, SET_FROM_BUFFER
 * and RESET then arm the cursor with the order, the projection and the range values of that
 * moment, so a changed order or range counts from the next of these. Joins and filter are read
 * afresh on each step. Rows arrive in the files' own record buffers, which the joins, the filter
 * and buffer-based ranges also read.
 */
#include "platform/rt/file/view.h"

#include <algorithm>

#include "platform/rt/error.h"
#include "platform/rt/file/native.h"

namespace rt::file {

using detail::Cursor;
using detail::NativeFile;

struct View::Impl {
    File& primary;
    // Null when the file has another driver; usable() then refuses with NotSupported.
    NativeFile* native;
    Cursor cur;
    int order = -1;
    Key order_key{};
    struct Join {
        File* file;
        Key key;
        std::function<void()> prime;
        bool inner;
    };
    std::vector<Join> joins;
    std::function<bool()> keep;
    // range_kind 0 is no range; 1 holds the first range_n key components equal to the buffer; 2
    // holds them between low and high; 3 takes the first range_eq from the buffer and the rest
    // from low and high.
    int range_kind = 0, range_n = 0, range_eq = 0;
    // Records owned by the view, given back by free_bounds().
    void* low = nullptr;
    void* high = nullptr;
    // Key values of the rows this view delivered lately, so a RESET to a row deleted meanwhile
    // still finds where it stood (a browse only returns to rows it showed lately). A ring whose
    // slots keep their storage: a long walk allocates nothing for it per row.
    struct Seen {
        Position pos = 0;
        std::vector<detail::Val> vals;
    };
    static constexpr size_t kSeen = 4096;
    std::vector<Seen> seen;
    // The slot to write next; once the ring is full it holds the oldest row.
    size_t seen_next = 0;
    std::vector<std::string> field_names;
    std::string bad_field;  // a declared field name that is no field of the file

    explicit Impl(File& f) : primary(f), native(dynamic_cast<NativeFile*>(&f.impl())) {
        cur.decl = &f.decl();
        // The file keeps this address, so the Impl must not move, and the destructor takes it out
        // again. The file therefore has to outlive the view.
        if (native) native->cursors.push_back(&cur);
    }
    ~Impl() {
        if (native) {
            auto& v = native->cursors;
            v.erase(std::remove(v.begin(), v.end(), &cur), v.end());
        }
        free_bounds();
    }
    void free_bounds() {
        if (low) primary.decl().delete_record(low);
        if (high) primary.decl().delete_record(high);
        low = high = nullptr;
    }
    bool usable() {
        // Each operation starts without an error, so the tests for one further on see only what
        // happened since.
        CLEARERROR();
        if (!native) {
            SETERROR(err::NotSupported, primary.name(), "views need a keyed file");
            return false;
        }
        if (!primary.is_open()) {
            SETERROR(err::FileNotOpen, primary.name());
            return false;
        }
        return true;
    }
    // The projection of the declared fields and the order key's, or 0 for every field.
    int projection() {
        bad_field.clear();
        if (field_names.empty()) return 0;
        const auto& d = primary.decl();
        std::vector<int> idx;
        for (const auto& n : field_names) {
            int i = detail::field_index(d, n);
            if (i < 0) {
                bad_field = n;
                // Gives 0 as for every field; bad_field is what tells the two apart, and
                // fields_ok() turns it into an error.
                return 0;
            }
            idx.push_back(i);
        }
        // The key's fields are needed even when not asked for, since step() takes a row's key
        // values from the record buffer.
        if (order >= 0)
            for (const auto& c : order_key.decl().components) idx.push_back(detail::field_index(d, c.field));
        // Sorted and without repeats, so the same set gives the same list: fields 3 and 1 with a
        // key on 1 become 1, 3.
        std::sort(idx.begin(), idx.end());
        idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
        return native->projection(idx);
    }
    bool fields_ok() {
        if (bad_field.empty()) return true;
        SETERROR(err::InvalidRecordDecl, primary.name(), "no field " + bad_field);
        return false;
    }
    // Takes the range values now.
    void arm(Cursor::Anchor a) {
        cur.set_projection(projection());
        cur.start(order, a);
        // A range is on key components, so without an order it is dropped.
        cur.range_kind = order >= 0 ? range_kind : 0;
        cur.range_n = range_n;
        cur.range_eq = range_eq;
        cur.lo.clear();
        cur.hi.clear();
        if (cur.range_kind == 1) {
            native->key_values(order, primary.record(), cur.lo);
            // Only the leading components count: on a key of city and name, range_n 1 leaves the
            // city alone. range_fits() must have passed, or this would add values the key does not
            // have.
            cur.lo.resize(static_cast<size_t>(range_n));
        } else if (cur.range_kind >= 2) {
            native->key_values(order, low, cur.lo);
            native->key_values(order, high, cur.hi);
            cur.lo.resize(static_cast<size_t>(range_n));
            cur.hi.resize(static_cast<size_t>(range_n));
            if (cur.range_kind == 3) {
                std::vector<detail::Val> own;
                native->key_values(order, primary.record(), own);
                // With a key of customer and date and range_eq 1, a buffer holding customer 7
                // makes the bounds 7 with the low date and 7 with the high date.
                for (size_t i = 0; i < static_cast<size_t>(range_eq) && i < own.size(); ++i) cur.lo[i] = cur.hi[i] = own[i];
            }
        }
    }
    // Reads rows until one passes the joins and the filter.
    void step(bool forward) {
        if (!usable() || !fields_ok()) return;
        for (;;) {
            if (!native->step(cur, forward, primary.record())) return;
            if (!complete()) {
                // A row refused without an error is skipped; an error from a join, or one left set
                // by a filter that refuses, ends the walk.
                if (ERRORCODE()) return;
                continue;
            }
            CLEARERROR();
            if (order >= 0) {
                // The ring grows a slot per row up to kSeen; after that row 4097 overwrites slot
                // 0, the oldest.
                if (seen.size() < kSeen) seen.emplace_back();
                Seen& s = seen[seen_next];
                seen_next = (seen_next + 1) % kSeen;
                s.pos = cur.ids[cur.last];
                native->key_values(order, primary.record(), s.vals);
            }
            return;
        }
    }
    // Fetches the joined records and applies the filter; false to skip the row.
    bool complete() {
        for (auto& j : joins) {
            // Runs before each fetch to fill the key fields GET reads. Joins go in the order they
            // were added, so a later one can build on the record of an earlier one.
            if (j.prime) j.prime();
            GET(*j.file, j.key);
            if (ERRORCODE() == err::RecordNotFound) {
                CLEARERROR();
                if (j.inner) return false;
                // An outer join without a match keeps the row; clearing stops the record joined to
                // the previous row from showing beside it.
                j.file->decl().clear_record(j.file->record());
            } else if (ERRORCODE()) {
                return false;
            }
        }
        // Last, so the filter sees the joined records too.
        return !keep || keep();
    }
};

View::View(File& primary) : impl_(std::make_unique<Impl>(primary)) {}
View::~View() = default;

View& View::order(const Key& key) {
    // A key of another file is ignored and the order stays as it was.
    if (key.file == &impl_->primary.decl()) {
        impl_->order = key.index;
        impl_->order_key = key;
    }
    return *this;
}

View& View::join(File& file, const Key& key, std::function<void()> prime, bool inner) {
    // Keeps the address of the joined file, which has to live as long as the view is used.
    impl_->joins.push_back({&file, key, std::move(prime), inner});
    return *this;
}

View& View::filter(std::function<bool()> keep) {
    impl_->keep = std::move(keep);
    return *this;
}

View& View::range(int components) {
    impl_->free_bounds();
    // The values are not taken here but from the buffer when the view is next armed.
    impl_->range_kind = components > 0 ? 1 : 0;
    impl_->range_n = components;
    impl_->range_eq = 0;
    return *this;
}

View& View::range(int components, const void* low, const void* high) { return range(0, components, low, high); }

View& View::range(int equal, int components, const void* low, const void* high) {
    auto& d = impl_->primary.decl();
    impl_->free_bounds();
    impl_->low = d.new_record();
    impl_->high = d.new_record();
    // Copied, so the caller's records may change or go after this call.
    d.copy_record(impl_->low, low);
    d.copy_record(impl_->high, high);
    // Kept between 0 and the number of components: equal 5 with 2 components becomes 2, which is
    // then the plain range.
    equal = std::clamp(equal, 0, std::max(components, 0));
    // Equal on every component: the plain range of the buffer's values.
    impl_->range_kind = components <= 0 ? 0 : equal == components ? 1 : equal > 0 ? 3 : 2;
    impl_->range_n = components;
    impl_->range_eq = impl_->range_kind == 3 ? equal : 0;
    return *this;
}

View& View::fields(std::vector<std::string> names) {
    impl_->field_names = std::move(names);
    return *this;
}

View& View::no_range() {
    impl_->free_bounds();
    impl_->range_kind = impl_->range_n = impl_->range_eq = 0;
    return *this;
}

File& View::primary() const { return impl_->primary; }
const Key* View::order_key() const { return impl_->order >= 0 ? &impl_->order_key : nullptr; }

// Has to pass before arm(), which sizes the bounds to range_n. Without an order the range is not
// used, so any length fits.
static bool range_fits(View::Impl& v) {
    if (v.range_kind == 0 || v.order < 0) return true;
    size_t n = v.order_key.decl().components.size();
    if (v.range_n <= static_cast<int>(n)) return true;
    SETERROR(err::InvalidKeyFile, v.primary.name(), "range longer than the key");
    return false;
}

void SET(View& v) {
    detail::WaitScope wait;
    auto& m = v.impl();
    if (m.usable() && range_fits(m)) {
        m.arm(Cursor::Start);
        // Asked after arm(), because that is where the field names are looked up.
        m.fields_ok();
    }
}

void SET_FROM_BUFFER(View& v) {
    detail::WaitScope wait;
    auto& m = v.impl();
    if (!m.usable() || !range_fits(m)) return;
    m.arm(m.order >= 0 ? Cursor::Value : Cursor::Start);
    // The buffer's key values are the place to start from; without an order there are none and the
    // walk begins at the start.
    if (m.order >= 0) m.native->key_values(m.order, m.primary.record(), m.cur.vals);
}

void RESET(View& v, Position pos) {
    detail::WaitScope wait;
    auto& m = v.impl();
    if (!m.usable() || !range_fits(m)) return;
    std::vector<detail::Val> vals;
    // The key values are found before arm(), so a RESET that fails leaves the cursor where it was.
    if (m.order >= 0 && !m.native->row_key(m.order, pos, vals)) {
        // The latest time the row was seen.
        const View::Impl::Seen* found = nullptr;
        for (size_t i = 0; i < m.seen.size() && !found; ++i) {
            // Goes back from the newest slot: with 3 rows seen and seen_next 3, i = 0 gives (3 + 3
            // - 1) % 3 = 2, the last one written.
            const auto& s = m.seen[(m.seen_next + m.seen.size() - 1 - i) % m.seen.size()];
            if (s.pos == pos) found = &s;
        }
        if (!found) return;  // 35
        vals = found->vals;
        // Drops the error of the failed lookup, as the remembered key values take its place.
        CLEARERROR();
    }
    m.arm(Cursor::RowIncl);
    m.cur.vals = std::move(vals);
    m.cur.id = pos;
}

void NEXT(View& v) {
    detail::WaitScope wait;
    v.impl().step(true);
}
void PREVIOUS(View& v) {
    detail::WaitScope wait;
    v.impl().step(false);
}

Position POSITION(const View& v) {
    auto& m = v.impl();
    if (!m.native) return 0;
    // For a row held in the cursor's cache the position is in ids; a cursor that stands on no row
    // gives 0.
    if (m.cur.anchor == Cursor::CacheRow) return m.cur.ids[m.cur.last];
    return m.cur.anchor == Cursor::Row ? m.cur.id : 0;
}

int64_t RECORDS(View& v) {
    detail::WaitScope wait;
    auto& m = v.impl();
    if (!m.usable() || !range_fits(m)) return 0;
    // An outer join never drops a row, so only a filter or an inner join forces the walk below.
    bool plain = !m.keep && std::none_of(m.joins.begin(), m.joins.end(), [](auto& j) { return j.inner; });
    // Counts with a cursor of its own, so the view's place is kept.
    Cursor probe;
    probe.decl = &m.primary.decl();
    probe.key = m.order;
    if (m.cur.anchor == Cursor::None) {
        // A view not yet SET takes its range values now and still has no place. Otherwise those of
        // the last arming count, whatever the buffer holds since.
        m.arm(Cursor::None);
    }
    probe.set_projection(m.cur.proj);
    probe.range_kind = m.cur.range_kind;
    probe.range_n = m.cur.range_n;
    probe.range_eq = m.cur.range_eq;
    probe.lo = m.cur.lo;
    probe.hi = m.cur.hi;
    if (plain) return m.native->count_range(probe);
    // Walk the range with the real buffers (the joins and the filter read them), then put
    // everything back as it was.
    std::vector<std::pair<File*, void*>> saved;
    auto save = [&](File& f) {
        void* copy = f.decl().new_record();
        f.decl().copy_record(copy, f.record());
        saved.emplace_back(&f, copy);
    };
    save(m.primary);
    for (auto& j : m.joins) save(*j.file);
    auto last = m.native->last_read();
    probe.start(m.order, Cursor::Start);
    int64_t n = 0;
    int code = 0;
    // The joins' prime functions and the filter really run for the rows walked, so what they
    // change outside the saved buffers stays changed.
    while (m.native->step(probe, true, m.primary.record())) {
        // The code is kept aside, to be set again once the buffers are restored.
        if (m.complete()) ++n;
        else if ((code = ERRORCODE()) != 0) break;
    }
    for (auto& [f, copy] : saved) {
        f->decl().copy_record(f->record(), copy);
        f->decl().delete_record(copy);
    }
    m.native->set_last_read(last);
    if (code) SETERROR(code, m.primary.name());
    else CLEARERROR();
    return n;
}

}  // namespace rt::file
