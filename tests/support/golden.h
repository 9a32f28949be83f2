#pragma once
// The golden-page kit: a report's pages as text (a line per row of text, its y in thousandths
// of an inch, then its texts from left to right) compared with the expected text of each case,
// <folder>/<case>.txt under the source tree. REPORTS_UPDATE_EXPECTED=1 rewrites the files
// (then read them before committing).
#include "tests/support/source_tree.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rt/print/page.h"
#include "platform/rt/strings.h"

namespace golden {

inline std::string page_text(const rt::print::Page& p) {
    std::map<int, std::vector<const rt::print::PageOp*>> rows;
    for (const auto& o : p.ops)
        if (o.type == rt::print::PageOp::Text && !rt::CLIP(o.text).empty()) rows[o.y].push_back(&o);
    std::ostringstream out;
    for (auto& [y, ops] : rows) {
        std::stable_sort(ops.begin(), ops.end(), [&](auto* a, auto* b) { return p.text_left(*a) < p.text_left(*b); });
        out << std::setw(5) << y << ":";
        bool first = true;
        for (auto* o : ops) {
            std::string t = o->text;
            auto b = t.find_first_not_of(' ');
            t = b == std::string::npos ? std::string() : t.substr(b, t.find_last_not_of(' ') - b + 1);
            out << (first ? " " : " | ") << t;
            first = false;
        }
        out << "\n";
    }
    return out.str();
}

inline std::vector<std::string> pages_text(const rt::print::PageList& list) {
    std::vector<std::string> v;
    for (const auto& name : list) {
        auto p = rt::print::Page::load(name);
        v.push_back(p ? page_text(*p) : std::string("<missing page file>\n"));
    }
    return v;
}

inline std::string join_pages(const std::vector<std::string>& pages) {
    std::string s;
    for (size_t i = 0; i < pages.size(); ++i) s += "=== page " + std::to_string(i + 1) + "\n" + pages[i];
    return s;
}

// Compares the pages with <folder>/<name>.txt (folder relative to the source tree).
inline void expect_pages(const std::string& folder, const std::string& name, const std::vector<std::string>& pages) {
    const std::filesystem::path file = test_support::source_tree() / folder / (name + ".txt");
    const std::string got = join_pages(pages);
    if (const char* u = std::getenv("REPORTS_UPDATE_EXPECTED"); u && *u == '1') {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << got;
        return;
    }
    std::ifstream in(file);
    ASSERT_TRUE(in.good()) << "no expected text " << file;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(want.str(), got) << "pages of " << name;
}

}  // namespace golden
