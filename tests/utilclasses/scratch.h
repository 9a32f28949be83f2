#pragma once
// A fresh folder per test, removed afterwards, optionally made the current folder meanwhile.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace scratch {

class Folder {
public:
    explicit Folder(const std::string& prefix, bool enter = true) {
        path = std::filesystem::temp_directory_path() /
               (prefix + "_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        if (enter) {
            old_ = std::filesystem::current_path();
            std::filesystem::current_path(path);
        }
    }
    ~Folder() {
        std::error_code ec;
        if (!old_.empty()) std::filesystem::current_path(old_, ec);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::filesystem::path path;

private:
    std::filesystem::path old_;
};

}  // namespace scratch
