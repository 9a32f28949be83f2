#pragma once
// The walks' coverage of the postings: every posting function the headers of postings/ declare
// (a function returning a posting's result: Failure, SaveResult, ReceiptResult, PaymentOutcome),
// with what postings/coverage.h counted for it. A function declared later shows at 0 until a
// walk reaches it; one that runs unmarked shows at 0 as well.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "postings/coverage.h"

namespace posting_coverage {

using postings::coverage::Count;

// The qualified names of the posting functions declared in `header_text`: one namespace a
// header, declarations at the start of a line (the folder's style).
inline std::vector<std::string> declared_in(const std::string& header_text) {
    static const std::regex ns(R"(^namespace\s+([\w:]+)\s*\{)");
    static const std::regex decl(
        R"(^(?:inline\s+)?(?:postings::|abc::)?(?:Failure|SaveResult|ReceiptResult|PaymentOutcome)\s+(\w+)\s*\()");
    std::vector<std::string> out;
    std::string space;
    std::istringstream in(header_text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, ns)) space = m[1];
        else if (std::regex_search(line, m, decl)) out.push_back(space.empty() ? m[1].str() : space + "::" + m[1].str());
    }
    return out;
}

// Every posting function of the folder `postings` (its frame's own helpers in posting.h and the
// *_frame.h headers its files share, and the counter itself, left out), sorted, each once.
inline std::vector<std::string> posting_functions(const std::filesystem::path& postings) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(postings)) {
        const auto name = e.path().filename().string();
        if (e.path().extension() != ".h" || name == "posting.h" || name == "coverage.h" || name.ends_with("_frame.h"))
            continue;
        std::ifstream f(e.path());
        std::stringstream text;
        text << f.rdbuf();
        for (auto& n : declared_in(text.str())) out.push_back(std::move(n));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Counts by function, summed over several runs.
using Table = std::map<std::string, Count>;

inline void add(Table& t, const std::vector<Count>& counts) {
    for (const auto& c : counts) {
        Count& to = t[c.function];
        to.function = c.function;
        to.calls += c.calls, to.written += c.written, to.not_written += c.not_written;
    }
}

// A table as a file of its own (tab-separated: function, calls, written, not written), for
// processes that walk apart and are summed afterwards.
inline bool save(const Table& t, const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::trunc);
    for (const auto& [name, c] : t) out << name << '\t' << c.calls << '\t' << c.written << '\t' << c.not_written << '\n';
    return bool(out);
}
inline bool load(Table& t, const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return false;
    std::vector<Count> counts;
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        Count c;
        if (std::getline(l, c.function, '\t') && l >> c.calls >> c.written >> c.not_written) counts.push_back(c);
    }
    add(t, counts);
    return true;
}

// The posting functions `t` shows at 0.
inline std::vector<std::string> unreached(const Table& t, const std::vector<std::string>& functions) {
    std::vector<std::string> out;
    for (const auto& f : functions)
        if (auto it = t.find(f); it == t.end() || it->second.calls == 0) out.push_back(f);
    return out;
}

// The README's table: every posting function with its counts, then any marked function the
// headers do not declare.
inline std::string markdown(const Table& t, const std::vector<std::string>& functions) {
    std::ostringstream s;
    s << "| Posting function | Calls | Written | Refused or failed |\n|---|---|---|---|\n";
    auto row = [&](const std::string& f, const std::string& note) {
        const auto it = t.find(f);
        const Count c = it == t.end() ? Count{f} : it->second;
        s << "| `" << f << "`" << note << " | " << c.calls << " | " << c.written << " | " << c.not_written << " |\n";
    };
    for (const auto& f : functions) row(f, "");
    for (const auto& [f, c] : t)
        if (!std::binary_search(functions.begin(), functions.end(), f)) row(f, " (not declared in a header)");
    return s.str();
}

}  // namespace posting_coverage
