// Each test process gets a home, configuration and temporary folder of its own, made fresh and
// removed at the end, so no test reads or writes the settings or key files of the person running
// the suite, and nothing a test leaves stays behind (a test that wants its own folders sets them
// on top of these).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/rt/file/stations.h"
#include "platform/rt/thread.h"

namespace {

// A test process started by another (a worker it kills, a program it runs) works in its
// starter's home, so whatever a killed one leaves goes with the starter's.
constexpr const char* kHomeVariable = "APP_TEST_HOME";

// Returns the home to remove at the end (empty when it is the starter's).
std::filesystem::path own_home() {
    if (const char* given = std::getenv(kHomeVariable); given && *given) return {};
    std::string base = (std::filesystem::temp_directory_path() / "apptest-XXXXXX").string();
    if (!::mkdtemp(base.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    std::filesystem::path home(base);
    for (const char* sub : {"config", "cache", "data", "tmp", "runtime"}) std::filesystem::create_directory(home / sub);
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    ::setenv(kHomeVariable, home.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("TMPDIR", (home / "tmp").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    ::unsetenv("APP_CONFIG_DIR");
    ::unsetenv("APP_CREDENTIALS_KEY_FILE");
    return home;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path home = own_home();
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    // A test that leaves a procedure running fails the binary: its thread would still run while
    // the process tears down what it uses.
    const bool ended = rt::wait_all_threads(std::chrono::seconds(60));
    rt::file::stations::set_station(nullptr);
    std::error_code ec;
    if (!home.empty()) std::filesystem::remove_all(home, ec);
    if (!ended) {
        std::fprintf(stderr, "%d procedure thread(s) still running after the tests\n", rt::running_threads());
        std::fflush(nullptr);
        ::_exit(rc ? rc : 1);
    }
    return rc;
}
