// The customer e-mail: the compose window always comes first, and only Send sends.
#include "tables/customers/email_customer.h"

#include <fstream>

#include "platform/mail/compose.h"
#include "platform/mail/mail.h"
#include "tests/tables/fixture.h"

using namespace tables_test;
namespace fs = std::filesystem;

namespace {

// Drives the customer e-mail from the outside: the procedure runs on a thread of its own while the
// test body types and presses in the compose window. A test therefore starts the thread, waits for
// the window, acts on it, and calls rt::wait_all_threads before it reads result_ or mm_after_.
class CustomerEmail : public TablesFixture {
protected:
    void SetUp() override {
        // Has to come first, because the rest of this method uses dir_ and the SETUP file.
        TablesFixture::SetUp();
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET.RECORDNO = 1;
        // Loading the record before changing it means Update writes back the other fields as they
        // were.
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        SET.EMAILADDRESS = "office@company.test";
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
        mail_ini_.Init((dir_ / "mail.ini").string());
        // The outbox folder is only named here, not created, so a test that sends nothing leaves
        // no folder behind.
        mail_ini_.Update("Mail", "Outbox", (dir_ / "outbox").string());
        mail::set_settings(&mail_ini_);
        mail::set_composer(nullptr);
    }
    // mail_ini_ dies with the fixture object, so the mail code's pointer to it is cleared while it
    // still exists.
    void TearDown() override {
        TablesFixture::TearDown();
        mail::set_settings(nullptr);
    }

    // Presses E-Mail as the browse does: its thread holds SETUP record 1 and the highlighted
    // customer's address, and an earlier message left its subject and attachment behind.
    void press_email(const std::string& to) {
        std::ofstream(dir_ / "old.pdf") << "pdf";
        std::string old = (dir_ / "old.pdf").string();
        rt::START([this, to, old] {
            data::relate(data::FileId::SETUP)->Open();
            SET.RECORDNO = 1;
            // The result is not checked here. If the record were missing, the expected From
            // address in the first test would fail.
            ACCESS_SETUP->TryFetch(SET_RecordNo_Key);
            GLO.CUSTOMEREMAILADDRESS = to;
            MM.SUBJECT = "Invoice 7 of another customer";
            MM.PATHNAME = old;
            result_ = tables::customers::email_customer();
            // MM belongs to this thread, so its fields are copied out before the thread ends,
            // after the call has returned.
            mm_after_ = {MM.FROM, MM.TOADDRESS, MM.SUBJECT, MM.PATHNAME};
            data::relate(data::FileId::SETUP)->Close();
        });
    }

    // Iterating a folder that does not exist would throw, so a missing outbox gives an empty list.
    // The order of the files is unspecified, so tests use files[0] only after asserting that there
    // is exactly one.
    std::vector<fs::path> outbox() const {
        std::vector<fs::path> files;
        if (fs::exists(dir_ / "outbox"))
            for (auto& e : fs::directory_iterator(dir_ / "outbox")) files.push_back(e.path());
        return files;
    }
    static std::string read(const fs::path& p) {
        // Binary mode keeps each \r\n as written, which the header checks search for.
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The texts of the boxes shown so far in the test, oldest first. The list is cumulative: after
    // a second failure it holds two entries, not one.
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const auto& m : ui->messages()) out.push_back(m.request.text);
        return out;
    }

    abc::INIClass mail_ini_;
    // Written by the started thread and read by the test's own, hence atomic. It starts at -1, and
    // a second press_email does not reset it.
    std::atomic<int> result_{-1};
    std::vector<std::string> mm_after_;  // the thread's MM.FROM, TOADDRESS, SUBJECT, PATHNAME
};

TEST_F(CustomerEmail, SendWritesTheMessageToTheCustomerAfterThePersonSawIt) {
    press_email("ann@acme.test");
    auto w = ui->wait_window(mail::kComposeCaption);
    ASSERT_TRUE(w);
    // A fresh message: nothing of the earlier one on this thread.
    EXPECT_EQ(w.value("?MAIL:TO"), "ann@acme.test");
    // A known sender is read with text(). Only when there is none does From take typing, as the
    // test without any sender does.
    EXPECT_EQ(w.text("?MAIL:FROM"), "office@company.test");
    EXPECT_EQ(w.value("?MAIL:SUBJECT"), "");
    EXPECT_FALSE(w.has("?MAIL:ATTACHMENTS"));
    ASSERT_TRUE(w.type("?MAIL:SUBJECT", "Your order"));
    ASSERT_TRUE(w.type("?MAIL:BODY", "It has shipped."));
    ASSERT_TRUE(w.press("?MAIL:SEND"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(result_, mail::Code::Ok);
    EXPECT_TRUE(boxes().empty());
    auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    std::string eml = read(files[0]);
    // Including the \r\n in the search shows that the header ends right after the address, with no
    // second recipient.
    EXPECT_NE(eml.find("To: ann@acme.test\r\n"), std::string::npos) << eml;
    EXPECT_NE(eml.find("From: office@company.test\r\n"), std::string::npos) << eml;
    EXPECT_NE(eml.find("Subject: Your order\r\n"), std::string::npos) << eml;
    EXPECT_EQ(eml.find("old.pdf"), std::string::npos);
    // Subject is empty although "Your order" was typed: the earlier message's values are cleared,
    // and what is typed in the window does not come back into MM.
    EXPECT_EQ(mm_after_, (std::vector<std::string>{"office@company.test", "ann@acme.test", "", ""}));
}

TEST_F(CustomerEmail, CancelSendsNothingAndSaysNothing) {
    press_email("ann@acme.test");
    auto w = ui->wait_window(mail::kComposeCaption);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?MAIL:SUBJECT", "Not this one"));
    ASSERT_TRUE(w.press("?MAIL:CANCEL"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(result_, mail::Code::UserAbort);
    EXPECT_TRUE(outbox().empty());
    EXPECT_TRUE(boxes().empty());
}

TEST_F(CustomerEmail, AFailedSendIsShownAndKeepsTheWindowWithWhatWasTyped) {
    std::ofstream(dir_ / "blocker") << "a file where the outbox folder should be";
    // "blocker" is a regular file, so no folder can be created below it and the send has to fail.
    mail_ini_.Update("Mail", "Outbox", (dir_ / "blocker" / "outbox").string());
    press_email("ann@acme.test");
    auto w = ui->wait_window(mail::kComposeCaption);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?MAIL:SUBJECT", "Your order"));
    ASSERT_TRUE(w.type("?MAIL:BODY", "It has shipped."));
    // Registered before the press because the box comes up during it; boxes() is then read
    // straight away, without another wait.
    ui->expect_message(mail::kComposeCaption, rt::Button::Ok);
    ASSERT_TRUE(w.press("?MAIL:SEND"));
    auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    // Only the first line is compared. If there is no line break, find gives npos and substr
    // returns the whole text.
    EXPECT_EQ(shown[0].substr(0, shown[0].find('\n')), "MS-Mail : Unspecified error(s) occurred!?");
    EXPECT_FALSE(fs::exists(dir_ / "blocker" / "outbox"));
    // outbox() looks in the folder set by SetUp, so this shows that the failed message did not
    // fall back to it.
    EXPECT_TRUE(outbox().empty());
    ASSERT_TRUE(w.is_open());
    EXPECT_EQ(w.value("?MAIL:SUBJECT"), "Your order");
    EXPECT_EQ(w.value("?MAIL:BODY"), "It has shipped.");

    // Once the folder can be written, the same text goes with a second Send.
    fs::remove(dir_ / "blocker");
    ASSERT_TRUE(w.press("?MAIL:SEND"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(result_, mail::Code::Ok);
    EXPECT_EQ(boxes().size(), 1u);
    ASSERT_TRUE(fs::exists(dir_ / "blocker" / "outbox"));
    // outbox() reads a different folder, so this one is listed directly; the default-constructed
    // iterator marks the end.
    auto files = std::vector<fs::path>(fs::directory_iterator(dir_ / "blocker" / "outbox"), fs::directory_iterator());
    ASSERT_EQ(files.size(), 1u);
    std::string eml = read(files[0]);
    EXPECT_NE(eml.find("Subject: Your order\r\n"), std::string::npos) << eml;
    // The body is stored as base64, so the typed text is encoded before searching, while the
    // headers above are plain.
    EXPECT_NE(eml.find(mail::base64("It has shipped.", false)), std::string::npos) << eml;
}

TEST_F(CustomerEmail, CancelAfterAFailedSendSendsNothingMore) {
    // The Outbox entry from SetUp is still there, so the expected failure also depends on Server
    // taking precedence over it.
    mail_ini_.Update("Mail", "Server", "127.0.0.1");
    mail_ini_.Update("Mail", "Port", "1");  // nothing listens there
    mail_ini_.Update("Mail", "Security", "none");
    ui->expect_message(mail::kComposeCaption, rt::Button::Ok);
    press_email("ann@acme.test");
    auto w = ui->wait_window(mail::kComposeCaption);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?MAIL:SEND"));
    ASSERT_EQ(boxes().size(), 1u);
    ASSERT_TRUE(w.press("?MAIL:CANCEL"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(result_, mail::Code::UserAbort);
    EXPECT_EQ(boxes().size(), 1u) << "the failure is not shown twice";
}

// A new installation: no company address, no mail settings at all.
TEST_F(CustomerEmail, WithoutAnySenderTheWindowAsksOnceAndTheMessageLandsInTheOutbox) {
    ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
    SET.EMAILADDRESS = "";
    ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
    ACCESS_SETUP->Close();
    // With the entry gone the default folder applies, and outbox() below expects it to be the same
    // dir_ / "outbox".
    mail_ini_.DeleteEntry("Mail", "Outbox");

    press_email("ann@acme.test");
    auto w = ui->wait_window(mail::kComposeCaption);
    ASSERT_TRUE(w);
    EXPECT_EQ(w.value("?MAIL:FROM"), "");
    ASSERT_TRUE(w.type("?MAIL:SUBJECT", "Your order"));
    ui->expect_message(mail::kComposeCaption, rt::Button::Ok);
    ASSERT_TRUE(w.press("?MAIL:SEND"));
    ASSERT_EQ(boxes(), (std::vector<std::string>{"Enter the sender's e-mail address (From)."}));
    // One expectation per box: the first answered the missing sender, this one answers the
    // malformed address.
    ui->expect_message(mail::kComposeCaption, rt::Button::Ok);
    ASSERT_TRUE(w.type("?MAIL:FROM", "shop at example"));
    ASSERT_TRUE(w.press("?MAIL:SEND"));
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1], "\"shop at example\" is not a valid e-mail address.");
    ASSERT_TRUE(w.type("?MAIL:FROM", "shop@example.test"));
    ASSERT_TRUE(w.press("?MAIL:SEND"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(result_, mail::Code::Ok);
    auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    std::string eml = read(files[0]);
    EXPECT_NE(eml.find("From: shop@example.test\r\n"), std::string::npos) << eml;
    EXPECT_NE(eml.find("Subject: Your order\r\n"), std::string::npos) << eml;
    // The address typed into the window is saved in the settings, which is where the second
    // message gets its sender.
    EXPECT_EQ(mail_ini_.Fetch("Mail", "From"), "shop@example.test");

    // The next message has its sender and does not ask again.
    press_email("ann@acme.test");
    w = ui->wait_window(mail::kComposeCaption);
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?MAIL:FROM"), "shop@example.test");
    ASSERT_TRUE(w.press("?MAIL:SEND"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(result_, mail::Code::Ok);
    // result_ would still be Ok from the first send, so the second file is what shows that this
    // message went too.
    EXPECT_EQ(outbox().size(), 2u);
    EXPECT_EQ(boxes().size(), 2u);
}

TEST_F(CustomerEmail, WithoutASessionNoWindowOpensAndNothingIsSent) {
    mail_ini_.Update("Mail", "Server", "not a host!");
    // This box has an empty caption, unlike those raised from the compose window, which carry
    // kComposeCaption.
    ui->expect_message("", rt::Button::Ok);
    press_email("ann@acme.test");
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(result_, mail::Code::LogonFailure);
    auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(0, shown[0].find('\n')), "MS-Mail : Unsuccesful logon, no mail sent.");
    EXPECT_FALSE(ui->window(mail::kComposeCaption));
    EXPECT_TRUE(outbox().empty());
}

TEST_F(CustomerEmail, BlindCopiesStayOutOfTheVisibleHeaders) {
    mail::Message m;
    m.from = "office@company.test";
    m.to = {"office@company.test"};
    m.bcc = {"ann@acme.test", "cy@crane.test"};
    // Calls send_shown with a finished message, bypassing the SETUP and MM preparation of
    // press_email. The lambda holds its own copy of m.
    rt::START([this, m] { result_ = tables::customers::send_shown(m); });
    auto w = ui->wait_window(mail::kComposeCaption);
    ASSERT_TRUE(w);
    // Several addresses are shown in one field, joined by "; ".
    EXPECT_EQ(w.value("?MAIL:BCC"), "ann@acme.test; cy@crane.test");
    ASSERT_TRUE(w.press("?MAIL:SEND"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(result_, mail::Code::Ok);
    auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    std::string eml = read(files[0]);
    EXPECT_NE(eml.find("To: office@company.test\r\n"), std::string::npos) << eml;
    EXPECT_NE(eml.find("ann@acme.test"), std::string::npos) << eml;  // the outbox file keeps its Bcc line
}

}  // namespace
