#pragma once
// Reading page files back in tests.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/rt/print/page.h"
#include "platform/rt/print/printer.h"

namespace print_test {

inline std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

inline std::vector<rt::print::Page> load_pages(const rt::print::PageList& list) {
    std::vector<rt::print::Page> v;
    for (auto& n : list) {
        auto p = rt::print::Page::load(n);
        if (p) v.push_back(std::move(*p));
    }
    return v;
}

// The text ops whose text is t (pictures may pad numbers with blanks).
inline std::vector<const rt::print::PageOp*> find_text(const rt::print::Page& p, const std::string& t) {
    std::vector<const rt::print::PageOp*> v;
    for (auto& o : p.ops)
        if (o.type == rt::print::PageOp::Text && trim(o.text) == t) v.push_back(&o);
    return v;
}

inline std::vector<std::string> texts(const rt::print::Page& p) {
    std::vector<std::string> v;
    for (auto* o : p.texts_in_order()) v.push_back(trim(o->text));
    return v;
}

// What a command (pdftotext, pdfinfo) writes on its standard output.
inline std::string command_output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

}  // namespace print_test
