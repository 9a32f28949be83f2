/*
 * Three guards that change process-wide state in their constructors and give it up in their
 * destructors, so a test only has to declare one. The folder guard clears and creates its
 * directory, may enter it, and later returns to the old one before deleting. The other two set an
 * environment variable and install a message handler, and on leaving they clear these rather than
 * restore an earlier value. Two guards of the same kind therefore must not overlap.
 */
#pragma once
// A fresh folder per test, removed afterwards, optionally made the current folder meanwhile.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rt/ui/message.h"

namespace scratch {

class Folder {
public:
    explicit Folder(const std::string& prefix, bool enter = true) {
        // The process id keeps parallel runs apart. The test name comes from the running test, so
        // a Folder can be built only while one runs.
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
        // Goes back first, since the folder about to be removed may be the current one. The error
        // code keeps the destructor from throwing.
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

// Makes a folder the user's settings folder for the test's length.
class SettingsIn {
public:
    explicit SettingsIn(const std::filesystem::path& folder) { ::setenv("APP_CONFIG_DIR", folder.c_str(), 1); }
    ~SettingsIn() { ::unsetenv("APP_CONFIG_DIR"); }
};

// Records every message box and answers it with `answer`.
class Messages {
public:
    Messages() {
        rt::set_message_handler([this](const rt::MessageRequest& r) {
            shown.push_back(r);
            return answer;
        });
    }
    ~Messages() { rt::set_message_handler({}); }
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;

    std::vector<rt::MessageRequest> shown;
    int answer = 1;
};

}  // namespace scratch
