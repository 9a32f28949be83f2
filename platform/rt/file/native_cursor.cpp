// A cursor of the native driver: a position in a key order with a page of rows read ahead.
#include "platform/rt/file/native.h"

namespace rt::file::detail {

namespace {

// Equal key values as the index compares them (text without regard to case); a difference
// only costs a slower read, never a wrong one.
bool same_key(const std::vector<Val>& a, const std::vector<Val>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].index() != b[i].index()) return false;
        if (const auto* s = std::get_if<std::string>(&a[i])) {
            if (fold_ascii(*s) != fold_ascii(std::get<std::string>(b[i]))) return false;
        } else if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

Cursor::~Cursor() {
    if (decl)
        for (void* r : rows) decl->delete_record(r);
}

void Cursor::drop_cache() {
    count = 0;
    at = 0;
}

void Cursor::materialize(const NativeFile& f) {
    if (anchor == CacheRow && last < count) {
        id = ids[last];
        run_ahead = run_back = true;
        if (key >= 0) {
            f.key_values(key, rows[last], vals);
            // A walk over a key of sealed values goes on from the row's stored hash, also where
            // this station cannot open the value (else it would start again from blank).
            f.stored_hashes(key, id, last < unopened.size() ? unopened[last] : 0, vals);
            std::vector<Val> near;
            if (last > 0) {
                f.key_values(key, rows[last - 1], near);
                run_ahead = same_key(near, vals);
            }
            if (last + 1 < count) {
                f.key_values(key, rows[last + 1], near);
                run_back = same_key(near, vals);
            }
        }
        anchor = Row;
    }
    drop_cache();
}

void Cursor::set_projection(int p) {
    if (p == proj) return;
    // Rows read with other fields would leave those fields in the buffer.
    if (decl)
        for (void* r : rows) decl->delete_record(r);
    rows.clear();
    ids.clear();
    vers.clear();
    unopened.clear();
    drop_cache();
    proj = p;
}

void Cursor::start(int k, Anchor a) {
    key = k;
    anchor = a;
    vals.clear();
    id = 0;
    run_ahead = run_back = true;
    // Positioned by a value, the first read is most often a look at one neighbour (the
    // highest number below a value, the first line of a document): it reads that one alone,
    // and a walk from there doubles its pages as usual.
    page = a == Value ? 1 : 8;
    drop_cache();
}

}  // namespace rt::file::detail
