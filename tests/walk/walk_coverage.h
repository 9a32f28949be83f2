#pragma once
// What the suite's walks through the windows reached, kept for the suite's coverage gate
// (tests/walk/gate): each walk test writes the posting functions and posting buttons it reached
// to a file of its own under the build's test folder, and the gate, run after the walks, sums
// them and names every posting function and button still at 0.
//
//   TEST_P(FormsWalkSeeds, ...) {
//       walk_coverage::Counted counted;      // what this test reaches, from here to its end
//       ... the walk ...
//       counted.add(outcome.coverage);      // what processes it forked reached (two stations)
//   }
//
// A test's file is named by its program and its full name, so a test run again (alone, or in its
// program's whole run) writes over what it wrote before, and the counts are its own whatever
// ran before it in the process.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "postings/coverage.h"
#include "tests/support/button_coverage.h"
#include "tests/support/posting_coverage.h"

namespace walk_coverage {

// CLERK_COVERAGE_DIR when set, else the folder testwork/walk-coverage of the build the running
// program belongs to (its programs live in the build's bin folder).
inline std::filesystem::path folder() {
    if (const char* named = std::getenv("CLERK_COVERAGE_DIR"); named && *named) return named;
    std::error_code ec;
    const auto bin = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    return bin.parent_path() / "testwork" / "walk-coverage";
}

// What the programs this process ran (convert) reported reaching, summed as they end.
inline posting_coverage::Table& programs_reached() {
    static posting_coverage::Table t;
    return t;
}

// This process's counts so far: the posting functions' and the posting buttons', with what the
// programs it ran reached.
inline posting_coverage::Table counts_now() {
    posting_coverage::Table t;
    posting_coverage::add(t, postings::coverage::counts());
    button_coverage::add(t, button_coverage::counts());
    for (const auto& [name, c] : programs_reached()) posting_coverage::add(t, {c});
    return t;
}

// What `later` counts beyond `earlier`.
inline posting_coverage::Table since(const posting_coverage::Table& later, const posting_coverage::Table& earlier) {
    posting_coverage::Table out;
    for (const auto& [name, c] : later) {
        postings::coverage::Count d = c;
        if (const auto e = earlier.find(name); e != earlier.end()) {
            d.calls -= e->second.calls;
            d.written -= e->second.written;
            d.not_written -= e->second.not_written;
        }
        if (d.calls || d.written || d.not_written) out[name] = d;
    }
    return out;
}

// The counts of one walk test, written to its file when it ends.
class Counted {
public:
    Counted() : start_(counts_now()) {}
    ~Counted() {
        posting_coverage::Table t = since(counts_now(), start_);
        for (const auto& [name, c] : forked_) posting_coverage::add(t, {c});
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        if (!info) return;
        std::error_code ec;
        const std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '-';
        const auto dir = folder() / (program.empty() ? "walks" : program);
        std::filesystem::create_directories(dir, ec);
        // Whole or not at all: the gate may read while another test writes.
        const auto file = dir / (name + ".tsv");
        const auto part = dir / (name + ".tsv." + std::to_string(::getpid()));
        if (posting_coverage::save(t, part)) std::filesystem::rename(part, file, ec);
        if (ec) ADD_FAILURE() << "the walk's coverage could not be written to " << file << ": " << ec.message();
    }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

    void add(const posting_coverage::Table& reached) {
        for (const auto& [name, c] : reached) posting_coverage::add(forked_, {c});
    }

private:
    posting_coverage::Table start_, forked_;
};

// Every walk's counts found under `dir` (its programs' folders), summed; `files` gets how many.
inline posting_coverage::Table read_all(const std::filesystem::path& dir, size_t* files = nullptr) {
    posting_coverage::Table t;
    size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".tsv" && posting_coverage::load(t, it->path())) ++n;
    if (files) *files = n;
    return t;
}

// A name the gate lets stay at 0 for now: the area whose steps will reach it.
struct Allowed {
    const char* name;  // a posting function, or a posting button's row ("button: WINDOW | CONTROL")
    const char* area;
};

// What the gate finds wrong: every name of `required` at 0 that `allowed` does not list; every
// name `allowed` lists that was reached (the list only shrinks) or that is not required at all.
inline std::vector<std::string> judge(const posting_coverage::Table& reached, const std::vector<std::string>& required,
                                      const std::vector<Allowed>& allowed) {
    auto calls = [&](const std::string& name) {
        const auto it = reached.find(name);
        return it == reached.end() ? uint64_t(0) : it->second.calls;
    };
    auto listed = [&](const std::string& name) -> const Allowed* {
        for (const auto& a : allowed)
            if (name == a.name) return &a;
        return nullptr;
    };
    std::vector<std::string> out;
    for (const auto& name : required)
        if (calls(name) == 0 && !listed(name)) out.push_back(name + ": never reached by the walks");
    for (const auto& a : allowed) {
        if (std::find(required.begin(), required.end(), a.name) == required.end())
            out.push_back(std::string(a.name) + " (" + a.area + "): on the list, but no posting function or button");
        else if (const uint64_t n = calls(a.name))
            out.push_back(std::string(a.name) + " (" + a.area + "): reached (" + std::to_string(n) +
                          "): take it off the list");
    }
    return out;
}

}  // namespace walk_coverage
