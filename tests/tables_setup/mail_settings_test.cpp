// The mail settings window: the account's password goes in through it and is stored sealed.
#include "tests/tables/fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/abc/ini/ini.h"
#include "platform/mail/settings.h"
#include "tables/setup/setup.h"

using namespace tables_test;

namespace {

// Checks that the mail settings window stores its entries in an ini file and the password only in
// sealed form. The file and its key live in the test's own folder, and the window reaches the file
// through the pointer given to mail::set_settings. Results are read in three ways: by key through
// ini_, as raw text from disk, and through mail::load_settings, which gives the password back in
// plain form.
class MailSettings : public TablesFixture {
protected:
    // The base set-up comes first because dir_ is used right after it.
    void SetUp() override {
        TablesFixture::SetUp();
        ::setenv("APP_MAIL_KEY_FILE", (dir_ / "mail.key").c_str(), 1);
        ini_.Init((dir_ / "mail.ini").string());
        mail::set_settings(&ini_);
    }
    void TearDown() override {
        TablesFixture::TearDown();
        // The global pointer is cleared while ini_ still exists, so it never points at a destroyed
        // member.
        mail::set_settings(nullptr);
        ::unsetenv("APP_MAIL_KEY_FILE");
    }
    rt::ui::headless::Driven open() {
        rt::START(WIN_MAILSETTINGS);
        return ui->wait_window("Mail Settings...");
    }
    std::string file_text() {
        std::ifstream in(ini_.FileName());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string password() {
        mail::Settings s;
        std::string error;
        EXPECT_TRUE(mail::load_settings(ini_, s, error)) << error;
        return s.password;
    }
    abc::INIClass ini_;
};

TEST_F(MailSettings, ThePasswordIsEnteredHereAndStoredSealed) {
    const std::string secret = "Mail-Pa55word!";
    auto w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?PASSWORD:STATE"), "No password is stored.");
    ASSERT_TRUE(w.type("?SERVER", "smtp.example.test"));
    // Above 65535, the highest port number. The server name typed with it is valid, yet must not
    // be stored either.
    ASSERT_TRUE(w.type("?PORT", "70000"));
    ASSERT_TRUE(w.type("?USER", "office"));
    ASSERT_TRUE(w.type("?PASSWORD", secret));
    ASSERT_TRUE(w.press("?OK"));
    EXPECT_NE(w.text("?MESSAGE").find("port"), std::string::npos);  // refused, nothing stored
    EXPECT_TRUE(ini_.Fetch("Mail", "Server").empty());
    ASSERT_TRUE(w.type("?PORT", "587"));
    ASSERT_TRUE(w.type("?PASSWORD", secret));
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_EQ(ini_.Fetch("Mail", "Server"), "smtp.example.test");
    EXPECT_EQ(ini_.Fetch("Mail", "User"), "office");
    EXPECT_EQ(file_text().find(secret), std::string::npos);
    // Together with the line above: the password is nowhere in the file as typed, but can still be
    // recovered from it.
    EXPECT_EQ(password(), secret);

    // Opened again: the password is not shown; left blank it stays.
    w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?PASSWORD"), "");
    EXPECT_EQ(w.text("?PASSWORD:STATE"), "A password is stored; leave the entry blank to keep it.");
    ASSERT_TRUE(w.type("?FROM", "office@example.test"));
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_EQ(ini_.Fetch("Mail", "From"), "office@example.test");
    EXPECT_EQ(password(), secret);

    // Removed on request.
    w = open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.check("?FORGET", true));
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_EQ(password(), "");
    // An empty password alone could also come from a blank value, so this checks that the key
    // itself is gone.
    EXPECT_FALSE(ini_.TryFetch("Mail", "Password"));
}

}  // namespace
