#pragma once
// The source tree the tests read their expected pages and fixtures from. CTest names it at run
// time (APP_SOURCE_TREE), so no object file carries a checkout's absolute path and a second
// checkout builds from the compiler cache; run by hand, the tree is found above the build folder.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace test_support {

inline const std::filesystem::path& source_tree() {
    static const std::filesystem::path tree = [] {
        if (const char* named = std::getenv("APP_SOURCE_TREE"); named && *named) return std::filesystem::path(named);
        std::error_code ec;
        auto dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
        for (; !ec && !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
            if (std::filesystem::exists(dir / "tests/support/source_tree.h")) return dir;
        throw std::runtime_error("APP_SOURCE_TREE is not set and no source tree lies above this program");
    }();
    return tree;
}

}  // namespace test_support
