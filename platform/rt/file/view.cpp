#include "platform/rt/file/view.h"

#include <algorithm>
#include <unordered_map>

#include "platform/rt/error.h"
#include "platform/rt/file/native.h"

namespace rt::file {

using detail::Cursor;
using detail::NativeFile;

struct View::Impl {
    File& primary;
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
    int range_kind = 0, range_n = 0;
    void* low = nullptr;
    void* high = nullptr;
    // Key values of rows this view delivered, so a RESET to a row deleted meanwhile still
    // finds where it stood. Bounded: a browse only returns to rows it showed lately.
    std::unordered_map<Position, std::vector<detail::Val>> seen;

    explicit Impl(File& f) : primary(f), native(dynamic_cast<NativeFile*>(&f.impl())) {
        cur.decl = &f.decl();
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
    // Takes the range values now.
    void arm(Cursor::Anchor a) {
        cur.start(order, a);
        cur.range_kind = order >= 0 ? range_kind : 0;
        cur.range_n = range_n;
        cur.lo.clear();
        cur.hi.clear();
        if (cur.range_kind == 1) {
            native->key_values(order, primary.record(), cur.lo);
            cur.lo.resize(static_cast<size_t>(range_n));
        } else if (cur.range_kind == 2) {
            native->key_values(order, low, cur.lo);
            native->key_values(order, high, cur.hi);
            cur.lo.resize(static_cast<size_t>(range_n));
            cur.hi.resize(static_cast<size_t>(range_n));
        }
    }
    // Reads rows until one passes the joins and the filter.
    void step(bool forward) {
        if (!usable()) return;
        for (;;) {
            if (!native->step(cur, forward, primary.record())) return;
            if (!complete()) {
                if (ERRORCODE()) return;
                continue;
            }
            CLEARERROR();
            if (order >= 0) {
                if (seen.size() >= 4096) seen.clear();
                native->key_values(order, primary.record(), seen[cur.ids[cur.last]]);
            }
            return;
        }
    }
    // Fetches the joined records and applies the filter; false to skip the row.
    bool complete() {
        for (auto& j : joins) {
            if (j.prime) j.prime();
            GET(*j.file, j.key);
            if (ERRORCODE() == err::RecordNotFound) {
                CLEARERROR();
                if (j.inner) return false;
                j.file->decl().clear_record(j.file->record());
            } else if (ERRORCODE()) {
                return false;
            }
        }
        return !keep || keep();
    }
};

View::View(File& primary) : impl_(std::make_unique<Impl>(primary)) {}
View::~View() = default;

View& View::order(const Key& key) {
    if (key.file == &impl_->primary.decl()) {
        impl_->order = key.index;
        impl_->order_key = key;
    }
    return *this;
}

View& View::join(File& file, const Key& key, std::function<void()> prime, bool inner) {
    impl_->joins.push_back({&file, key, std::move(prime), inner});
    return *this;
}

View& View::filter(std::function<bool()> keep) {
    impl_->keep = std::move(keep);
    return *this;
}

View& View::range(int components) {
    impl_->free_bounds();
    impl_->range_kind = components > 0 ? 1 : 0;
    impl_->range_n = components;
    return *this;
}

View& View::range(int components, const void* low, const void* high) {
    auto& d = impl_->primary.decl();
    impl_->free_bounds();
    impl_->low = d.new_record();
    impl_->high = d.new_record();
    d.copy_record(impl_->low, low);
    d.copy_record(impl_->high, high);
    impl_->range_kind = components > 0 ? 2 : 0;
    impl_->range_n = components;
    return *this;
}

View& View::no_range() {
    impl_->free_bounds();
    impl_->range_kind = impl_->range_n = 0;
    return *this;
}

File& View::primary() const { return impl_->primary; }
const Key* View::order_key() const { return impl_->order >= 0 ? &impl_->order_key : nullptr; }

static bool range_fits(View::Impl& v) {
    if (v.range_kind == 0 || v.order < 0) return true;
    size_t n = v.order_key.decl().components.size();
    if (v.range_n <= static_cast<int>(n)) return true;
    SETERROR(err::InvalidKeyFile, v.primary.name(), "range longer than the key");
    return false;
}

void SET(View& v) {
    auto& m = v.impl();
    if (m.usable() && range_fits(m)) m.arm(Cursor::Start);
}

void SET_FROM_BUFFER(View& v) {
    auto& m = v.impl();
    if (!m.usable() || !range_fits(m)) return;
    m.arm(m.order >= 0 ? Cursor::Value : Cursor::Start);
    if (m.order >= 0) m.native->key_values(m.order, m.primary.record(), m.cur.vals);
}

void RESET(View& v, Position pos) {
    auto& m = v.impl();
    if (!m.usable() || !range_fits(m)) return;
    std::vector<detail::Val> vals;
    if (m.order >= 0 && !m.native->row_key(m.order, pos, vals)) {
        auto it = m.seen.find(pos);
        if (it == m.seen.end()) return;  // 35
        vals = it->second;
        CLEARERROR();
    }
    m.arm(Cursor::RowIncl);
    m.cur.vals = std::move(vals);
    m.cur.id = pos;
}

void NEXT(View& v) { v.impl().step(true); }
void PREVIOUS(View& v) { v.impl().step(false); }

Position POSITION(const View& v) {
    auto& m = v.impl();
    if (!m.native) return 0;
    if (m.cur.anchor == Cursor::CacheRow) return m.cur.ids[m.cur.last];
    return m.cur.anchor == Cursor::Row ? m.cur.id : 0;
}

int64_t RECORDS(View& v) {
    auto& m = v.impl();
    if (!m.usable() || !range_fits(m)) return 0;
    bool plain = !m.keep && std::none_of(m.joins.begin(), m.joins.end(), [](auto& j) { return j.inner; });
    Cursor probe;
    probe.decl = &m.primary.decl();
    probe.key = m.order;
    if (m.cur.anchor == Cursor::None) {
        m.arm(Cursor::None);
    }
    probe.range_kind = m.cur.range_kind;
    probe.range_n = m.cur.range_n;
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
    while (m.native->step(probe, true, m.primary.record())) {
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
