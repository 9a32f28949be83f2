#pragma once
// Which posting buttons the clerk's walks pressed, by window and control: the windows' side of
// postings/coverage.h. A walk counts a press under the window's caption pattern of the walk's
// table of posting buttons (tests/walk/posting_buttons.h), so a caption that carries a number
// ("... of Invoice #: 00000003") is one row. The counts travel in the same coverage.tsv as the
// posting functions', as rows named "button: CAPTION | CONTROL", so the files of several
// processes sum as they do.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "tests/support/posting_coverage.h"

namespace button_coverage {

inline constexpr const char* kPrefix = "button: ";

using Key = std::pair<std::string, std::string>;  // window caption (pattern), control

struct Counter {
    std::mutex m;
    std::map<Key, uint64_t> n;
};
inline Counter& counter() {
    static Counter c;
    return c;
}

inline void pressed(const std::string& window, const std::string& control) {
    std::lock_guard l(counter().m);
    ++counter().n[{window, control}];
}
inline std::map<Key, uint64_t> counts() {
    std::lock_guard l(counter().m);
    return counter().n;
}
inline void reset() {
    std::lock_guard l(counter().m);
    counter().n.clear();
}

inline std::string row_name(const Key& k) { return kPrefix + k.first + " | " + k.second; }
inline bool is_button(const std::string& row) { return row.rfind(kPrefix, 0) == 0; }

// The presses as rows of the postings' table (calls: the presses).
inline void add(posting_coverage::Table& t, const std::map<Key, uint64_t>& presses) {
    std::vector<postings::coverage::Count> rows;
    for (const auto& [k, n] : presses) rows.push_back({row_name(k), n, 0, 0});
    posting_coverage::add(t, rows);
}
inline uint64_t presses(const posting_coverage::Table& t, const Key& k) {
    const auto it = t.find(row_name(k));
    return it == t.end() ? 0 : it->second.calls;
}

}  // namespace button_coverage
