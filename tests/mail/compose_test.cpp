/*
 * Drives the compose window through a headless presenter. The windowed tests start a send on a
 * procedure thread, and the test thread plays the person: it waits for the window, types, presses
 * a button and waits for the threads to end. The outcome comes back in result_, which both threads
 * touch without a lock, so it is read only after that wait. The last test needs no window and
 * checks how an address list is split.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/abc/ini/ini.h"
#include "platform/mail/compose.h"
#include "platform/mail/mail.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "tests/mail/fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class Compose : public mailtest::MailFolder {
protected:
    void SetUp() override {
        MailFolder::SetUp();
        ui_ = rt::ui::headless::install();
    }
    void TearDown() override {
        // The background send writes to this fixture, so it has to end before the presenter and
        // the folder are taken away.
        EXPECT_TRUE(rt::wait_all_threads(10s));
        rt::ui::set_presenter(nullptr);
        MailFolder::TearDown();
    }
    // Sends on a procedure thread of its own, as the e-mail buttons do.
    void send_in_background(mail::Message m) {
        // m is captured by value because the caller's message may be gone before the thread runs.
        rt::START([this, m] { result_ = mail::send_once(m, mail::kDialog); });
    }
    std::shared_ptr<rt::ui::headless::Headless> ui_;
    mail::Result result_{-1, {}, {}};
};

mail::Message to_customer() {
    mail::Message m;
    m.from = "office@example.com";
    m.to = {"ann@example.com"};
    return m;
}

TEST_F(Compose, PersonCompletesAndSends) {
    std::ofstream(dir_ / "IN00000007.pdf") << "pdf";
    mail::Message m = to_customer();
    m.attachments = {{(dir_ / "IN00000007.pdf").string(), ""}};
    send_in_background(m);
    auto w = ui_->wait_window(mail::kComposeCaption);
    ASSERT_TRUE(w);
    EXPECT_EQ(w.value("?MAIL:TO"), "ann@example.com");
    EXPECT_EQ(w.value("?MAIL:SUBJECT"), "");
    EXPECT_EQ(w.text("?MAIL:ATTACHMENTS"), "IN00000007.pdf");
    EXPECT_EQ(w.text("?MAIL:FROM"), "office@example.com");

    // Sending with a bad address keeps the window open and says which one.
    ASSERT_TRUE(w.type("?MAIL:CC", "bob@example.com; not-an-address"));
    // The answer is set up before the press, since the message is already recorded when press
    // returns.
    ui_->expect_message(mail::kComposeCaption, rt::Button::Ok);
    ASSERT_TRUE(w.press("?MAIL:SEND"));
    ASSERT_FALSE(ui_->messages().empty());
    EXPECT_EQ(ui_->messages().back().request.text, "\"not-an-address\" is not a valid e-mail address.");
    EXPECT_TRUE(w.is_open());

    // The new text replaces the old; if it were appended, the bad address would still stop the
    // send.
    ASSERT_TRUE(w.type("?MAIL:CC", "Bob Jones <bob@example.com>"));
    ASSERT_TRUE(w.type("?MAIL:SUBJECT", "Your invoice"));
    ASSERT_TRUE(w.type("?MAIL:BODY", "Please find it attached."));
    ASSERT_TRUE(w.press("?MAIL:SEND"));
    ASSERT_TRUE(rt::wait_all_threads(10s));
    ASSERT_EQ(result_.code, mail::Code::Ok) << result_.text;
    std::ifstream in(result_.file, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("Subject: Your invoice\r\n"), std::string::npos);
    EXPECT_NE(text.find("Cc: \"Bob Jones\" <bob@example.com>\r\n"), std::string::npos);
}

TEST_F(Compose, CancelSendsNothing) {
    send_in_background(to_customer());
    auto w = ui_->wait_window(mail::kComposeCaption);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?MAIL:SUBJECT", "Not this one"));
    ASSERT_TRUE(w.press("?MAIL:CANCEL"));
    ASSERT_TRUE(rt::wait_all_threads(10s));
    EXPECT_EQ(result_.code, mail::Code::UserAbort);
    EXPECT_TRUE(outbox().empty());
}

TEST(ComposeAddresses, SplitKeepsQuotedAndBracketedSeparators) {
    // Both ; and , separate, blanks around an address are trimmed, and the empty entries after the
    // last address are dropped.
    EXPECT_EQ(mail::split_addresses("a@x.com; b@y.com,c@z.com ;; "),
              (std::vector<std::string>{"a@x.com", "b@y.com", "c@z.com"}));
    // The comma inside quotes and the semicolon inside angle brackets belong to their address, so
    // only the semicolon between the two splits.
    EXPECT_EQ(mail::split_addresses("\"Smith, Ann\" <ann@x.com>; <odd;one@x.com>"),
              (std::vector<std::string>{"\"Smith, Ann\" <ann@x.com>", "<odd;one@x.com>"}));
}

}  // namespace
