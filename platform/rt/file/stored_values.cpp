// The values of a stored database held to the types of their fields.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "platform/rt/file/internal.h"
#include "platform/rt/file/stored_parts.h"

namespace rt::file {

namespace stored_detail {

namespace {

// Whether bytes are UTF-8 text without NUL: no overlong forms, surrogates or values past the
// last code point.
bool plain_utf8(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n;) {
        // Eight characters of plain ASCII at a time (no NUL among them): most texts are.
        if (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (!(w & 0x8080808080808080ull) && !((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull)) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (len == 0 || c > 0xF4 || i + len > n) return false;
        uint32_t cp = c & (0x3F >> (len - 1));
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace

// Why a stored value does not belong in a field of that type ("" when it does).
std::string value_problem(sqlite3_stmt* s, int col, const StoredShape::Field& f) {
    const int type = sqlite3_column_type(s, col);
    const bool text = f.sealed || f.type == FieldType::String || f.type == FieldType::CString;
    if (text) {
        if (type != SQLITE_TEXT) return "a value that is not a text";
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, col));
        if (!plain_utf8(p, size_t(sqlite3_column_bytes(s, col)))) return "a text that is not plain UTF-8";
        return {};
    }
    if (f.type == FieldType::Real) return type == SQLITE_FLOAT || type == SQLITE_INTEGER ? "" : "a value that is not a number";
    if (type != SQLITE_INTEGER) return "a value that is not a whole number";
    const int64_t v = sqlite3_column_int64(s, col);
    const auto [lo, hi] = f.type == FieldType::Byte    ? std::pair<int64_t, int64_t>{0, 255}
                          : f.type == FieldType::Short ? std::pair<int64_t, int64_t>{-32768, 32767}
                                                       : std::pair<int64_t, int64_t>{INT32_MIN, INT32_MAX};
    return v < lo || v > hi ? "a number its field cannot hold (" + std::to_string(v) + ")" : "";
}

}  // namespace stored_detail

using stored_detail::Reader;
using stored_detail::value_problem;

std::string check_stored_values(const std::string& path, const StoredShape& shape, int threads) {
    if (shape.fields.empty()) return {};
    Reader r(path);
    if (!r.ok()) return "not a database of this system (" + r.error() + ")";
    std::vector<std::string> present;
    if (!r.rows("SELECT name FROM pragma_table_info(?)", present, &shape.table)) return "its structure cannot be read";
    // The columns of an earlier structure are those it has; the program adds the others.
    std::vector<const StoredShape::Field*> fields;
    std::string sql = "SELECT rt_id";
    for (const auto& f : shape.fields)
        for (const auto& p : present)
            if (detail::iequals(p, f.name)) {
                fields.push_back(&f);
                sql += ",\"" + std::string(f.name) + "\"";  // our name: nothing of the file's goes into SQL
                break;
            }
    sql += " FROM \"" + shape.table + "\"";
    // Several connections read a range of row ids each; of what they find, the lowest record's
    // is told, as one walk in order tells it.
    int64_t low = 0, high = 0;
    if (threads > 1) {
        std::vector<std::string> out;
        if (r.first_row("SELECT min(rowid), max(rowid) FROM \"" + shape.table + "\"", out) && out.size() == 2 &&
            !out[0].empty()) {
            low = std::stoll(out[0]);
            high = std::stoll(out[1]);
        }
    }
    const int64_t ranges = std::clamp<int64_t>((high - low) / 4096 + 1, 1, std::max(1, threads));
    const int64_t span = (high - low) / ranges + 1;
    std::vector<std::string> found(static_cast<size_t>(ranges));
    std::atomic<int64_t> next{0};
    std::atomic<bool> stop{false};
    auto walk = [&](Reader& mine, int64_t k) {
        std::string why;
        const std::string part = ranges == 1 ? sql
                                             : sql + " WHERE rowid BETWEEN " + std::to_string(low + k * span) + " AND " +
                                                   std::to_string(k == ranges - 1 ? high : low + (k + 1) * span - 1);
        const bool read = mine.each_row(part, [&](sqlite3_stmt* s) {
            for (size_t i = 0; i < fields.size(); ++i)
                if (std::string bad = value_problem(s, int(i) + 1, *fields[i]); !bad.empty()) {
                    why = "record " + std::to_string(sqlite3_column_int64(s, 0)) + " holds " + bad + " in its field " +
                          fields[i]->name;
                    return false;
                }
            return true;
        });
        return read ? why : "damaged (" + mine.error() + ")";
    };
    if (ranges == 1) return walk(r, 0);
    auto work = [&] {
        Reader mine(path, 8192);
        for (int64_t k; !stop && (k = next++) < ranges;) {
            found[size_t(k)] = mine.ok() ? walk(mine, k) : "not a database of this system (" + mine.error() + ")";
            // A later range's finding waits for the earlier ones: one of them may hold a lower record.
            if (!found[size_t(k)].empty() && k == 0) stop = true;
        }
    };
    std::vector<std::thread> pool;
    for (int64_t i = 0; i < ranges; ++i) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    for (const auto& f : found)
        if (!f.empty()) return f;
    return {};
}

}  // namespace rt::file
