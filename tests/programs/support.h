#pragma once
// A scratch data folder per test, the programs run in it, and helpers to read and write its
// files from the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "data/dictionary/dictionary.h"
#include "platform/rt/error.h"

namespace programs_test {

namespace fs = rt::file;

class Folder : public ::testing::Test {
protected:
    std::filesystem::path home, dir;

    void SetUp() override {
        home = std::filesystem::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = home / ("prog_" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        // The programs and this process seal credentials with the same key.
        setenv("APP_CREDENTIALS_KEY_FILE", (dir / "credentials.key").c_str(), 1);
    }
    void TearDown() override { std::filesystem::current_path(home); }

    // The built programs: APP_BIN_DIR, else beside this test (every program lands in one folder).
    static std::string bin_dir() {
        if (const char* bin = std::getenv("APP_BIN_DIR"); bin && *bin) return bin;
        return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    }

    struct Run {
        int code = -1;
        std::string out;
    };
    // Runs a program in the folder with its arguments and what is typed at it (nothing: the
    // input ends at once); the test must have closed its files.
    Run run(const std::string& program, const std::string& args = {}, const std::string& typed = {}) {
        {
            std::ofstream in(dir / "typed.txt");
            in << typed;
        }
        std::string cmd = "cd '" + dir.string() + "' && '" + bin_dir() + "/" + program + "' " + args +
                          " < typed.txt > run.txt 2>&1";
        int status = std::system(cmd.c_str());
        Run r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(dir / "run.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        r.out = ss.str();
        return r;
    }
};

// Every record of a file, in file order (the file is opened and closed again).
template <class R>
std::vector<R> read_all(fs::File& f, R& buffer) {
    std::vector<R> out;
    fs::OPEN(f, fs::mode::ReadOnly | fs::mode::DenyNone);
    EXPECT_EQ(rt::ERRORCODE(), 0) << f.name() << ": " << rt::ERROR();
    fs::SET(f);
    while (fs::NEXT(f), rt::ERRORCODE() == 0) out.push_back(buffer);
    fs::CLOSE(f);
    return out;
}

// Adds records to a file (opened and closed again).
template <class R>
void add_all(fs::File& f, R& buffer, const std::vector<R>& records) {
    fs::OPEN(f);
    ASSERT_EQ(rt::ERRORCODE(), 0) << f.name() << ": " << rt::ERROR();
    fs::STREAM(f);
    for (const R& r : records) {
        buffer = r;
        fs::ADD(f);
        ASSERT_EQ(rt::ERRORCODE(), 0) << f.name() << ": " << rt::ERROR();
    }
    fs::FLUSH(f);
    fs::CLOSE(f);
}

inline TotalInvRecord defaults_total(int n) {
    TotalInvRecord t{};
    t.RECORDNO = static_cast<uint8_t>(n);
    return t;
}

inline std::map<int, TotalInvRecord> totals_by_number() {
    std::map<int, TotalInvRecord> m;
    for (const auto& t : read_all(TOTALINV, TOT)) m[t.RECORDNO] = t;
    return m;
}

}  // namespace programs_test
