/*
 * Gives a mail test a clean folder, settings and outbox, and removes them afterwards. A derived
 * fixture calls this SetUp before its own steps and this TearDown after them.
 */
#pragma once
// A test's own folder with a mail settings file whose outbox lies inside it (tests of one
// executable run in parallel processes).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/abc/ini/ini.h"
#include "platform/mail/mail.h"

namespace mailtest {

class MailFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an interrupted earlier run may have left under the same test name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        setenv("APP_CONFIG_DIR", (dir_ / "config").c_str(), 1);
        unsetenv("APP_MAIL_KEY_FILE");
        ini_.Init((dir_ / "mail.ini").string());
        ini_.Update("Mail", "Outbox", (dir_ / "outbox").string());
        // The pointer stays registered, so later changes to ini_ reach the next send; TearDown
        // clears it before ini_ is destroyed.
        mail::set_settings(&ini_);
        mail::set_composer(nullptr);
    }
    void TearDown() override {
        mail::set_settings(nullptr);
        mail::set_composer(nullptr);
        std::filesystem::remove_all(dir_);
    }
    std::vector<std::filesystem::path> outbox() const {
        std::vector<std::filesystem::path> files;
        // directory_iterator throws on a missing folder, and a missing outbox counts as empty.
        if (std::filesystem::exists(dir_ / "outbox"))
            for (auto& e : std::filesystem::directory_iterator(dir_ / "outbox")) files.push_back(e.path());
        return files;
    }
    std::filesystem::path dir_;
    abc::INIClass ini_;
};

}  // namespace mailtest
