#pragma once
// Helpers of the routines tests: a scratch folder per test and programs that record how they
// were started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

// A fresh folder named after the running test, made the working directory while it lives.
class ScratchDir {
public:
    ScratchDir() : old_(fs::current_path()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (auto& c : name)
            if (c == '/') c = '_';
        path_ = fs::absolute(name);
        fs::remove_all(path_);
        fs::create_directories(path_);
        fs::current_path(path_);
    }
    ~ScratchDir() { fs::current_path(old_); }
    const fs::path& path() const { return path_; }

private:
    fs::path old_;
    fs::path path_;
};

// An executable shell script that appends its arguments, one a line, to `log` and then runs
// `then` (shell text of the test's own, never built from tested input).
inline fs::path recording_program(const fs::path& where, const fs::path& log, const std::string& then = {}) {
    {
        std::ofstream s(where);
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log.string() << "'; done\n"
          << "printf -- '--\\n' >> '" << log.string() << "'\n"
          << then << "\n";
    }
    ::chmod(where.c_str(), 0755);
    return where;
}

// The lines of a file, waiting up to two seconds for it to hold at least `want` lines.
inline std::vector<std::string> read_lines(const fs::path& file, size_t want = 1) {
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
        lines.clear();
        std::ifstream in(file);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        if (lines.size() >= want) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
}

}  // namespace testing_support
