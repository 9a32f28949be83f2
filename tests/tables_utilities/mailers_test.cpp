// The bulk mail to tagged customers (through a mail server on the loopback address and through
// the outbox) and the mail merge with its letter dialog.
#include <fstream>
#include <sstream>

#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/mail/mail.h"
#include "tables/utilities/utilities.h"
#include "tests/mail/fake_smtp.h"
#include "tests/tables_inventory/stock_fixture.h"

using namespace stock_test;
using mailtest::FakeSmtp;
using rt::ui::headless::Driven;

namespace {

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Mailers : public StockFixture {
protected:
    void SetUp() override {
        StockFixture::SetUp();
        mail_ini_.Init((dir_ / "mail.ini").string());
        mail_ini_.Update("Mail", "Outbox", (dir_ / "outbox").string());
        mail::set_settings(&mail_ini_);
        mail::set_composer(nullptr);
        update_setup([] { SET.EMAILADDRESS = "office@example.com"; });
        add_customers({{"C1", "Archer", "Ann", "", 120.5, "NY", "", "ann@example.com"},
                       {"C2", "Baker", "Bo", "Baker Ltd", 0, "", "", ""},
                       {"C3", "Cole", "Cy", "", -3, "", "", "cy@example.com"}});
        NEWTAGPOS_(tags::TagPosCustomers);
        for (const char* no : {"C3", "ZZ", "C1", "C2"}) SETTAGPOS_(tags::TagPosCustomers, no, no);  // ZZ: no such customer
    }
    void TearDown() override {
        StockFixture::TearDown();
        mail::set_settings(nullptr);
        mail::set_composer(nullptr);
    }
    void use_server(const FakeSmtp& server) {
        mail_ini_.Update("Mail", "Server", "127.0.0.1");
        mail_ini_.Update("Mail", "Port", std::to_string(server.port()));
        mail_ini_.Update("Mail", "Security", "none");
        mail_ini_.Update("Mail", "Timeout", "10");
    }
    // The person writes the subject and text in the compose window and sends, or cancels.
    void person_writes(bool send) {
        mail::set_composer([send, this](mail::Message& m) {
            shown_ = m;
            m.subject = "Spring sale";
            m.body = "Everything half price.";
            return send;
        });
    }
    void run_bulk() {
        rt::START(WIN_EMAILCUSTOMERBULK);
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    }
    static int tagged() {
        int n = 0;
        ACCESS_TAGFILEPOS_->Open();
        for (std::string p = FSTTAGPOS_(tags::TagPosCustomers); !p.empty(); p = NXTTAGPOS_(tags::TagPosCustomers)) ++n;
        ACCESS_TAGFILEPOS_->Close();
        return n;
    }
    std::vector<std::filesystem::path> outbox() const {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists(dir_ / "outbox"))
            for (auto& e : std::filesystem::directory_iterator(dir_ / "outbox")) files.push_back(e.path());
        return files;
    }
    abc::INIClass mail_ini_;
    mail::Message shown_;
};

TEST_F(Mailers, BulkMailGoesToTheCompanyWithTheTaggedCustomersAsBlindCopies) {
    person_writes(true);
    FakeSmtp server(FakeSmtp::Outcome::Accept);
    use_server(server);
    run_bulk();
    server.finish();
    // The compose window showed the company as the recipient and the customers as blind copies.
    EXPECT_EQ(shown_.to, std::vector<std::string>{"office@example.com"});
    EXPECT_EQ(shown_.bcc, (std::vector<std::string>{"ann@example.com", "", "cy@example.com"}));
    const auto& cmds = server.commands();
    auto sent = [&](const std::string& line) {
        return std::any_of(cmds.begin(), cmds.end(), [&](const std::string& c) { return c.rfind(line, 0) == 0; });
    };
    EXPECT_TRUE(sent("MAIL FROM:<office@example.com>"));
    for (const char* rcpt : {"RCPT TO:<office@example.com>", "RCPT TO:<ann@example.com>", "RCPT TO:<cy@example.com>"})
        EXPECT_TRUE(sent(rcpt)) << rcpt;
    const std::string& data = server.data();
    EXPECT_NE(data.find("Subject: Spring sale"), std::string::npos);
    EXPECT_NE(data.find(mail::base64("Everything half price.", false)), std::string::npos);
    EXPECT_NE(data.find("office@example.com"), std::string::npos);
    // No customer sees another: the blind copies are in the envelope only.
    EXPECT_EQ(data.find("ann@example.com"), std::string::npos);
    EXPECT_EQ(data.find("cy@example.com"), std::string::npos);
    EXPECT_EQ(data.find("Bcc"), std::string::npos);
    EXPECT_EQ(tagged(), 0);
    EXPECT_TRUE(outbox().empty());
}

TEST_F(Mailers, BulkMailNotSentKeepsTheTags) {
    // Refused by the server: the person is told why, and the customers stay tagged.
    person_writes(true);
    {
        FakeSmtp server(FakeSmtp::Outcome::RejectData);
        use_server(server);
        ui->expect_message("*", rt::Button::Ok);
        run_bulk();
        server.finish();
    }
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_NE(ui->messages().back().request.text.find("554"), std::string::npos);
    EXPECT_EQ(tagged(), 4);

    // Cancelled in the compose window: nothing goes, the tags stay.
    person_writes(false);
    mail_ini_.Update("Mail", "Server", "");
    run_bulk();
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(tagged(), 4);

    // Without a server the message is written to the outbox, blind copies in its Bcc line.
    person_writes(true);
    run_bulk();
    auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    std::string eml = read_text(files[0]);
    EXPECT_NE(eml.find("Subject: Spring sale"), std::string::npos);
    size_t bcc = eml.find("Bcc: ann@example.com,");
    EXPECT_NE(bcc, std::string::npos) << eml;
    EXPECT_GT(eml.find("cy@example.com"), bcc);
    EXPECT_EQ(tagged(), 0);
}

class MailMerge : public Mailers {
protected:
    void SetUp() override {
        Mailers::SetUp();
        std::filesystem::create_directories(dir_ / "letters");
        program_ = dir_ / "writer.sh";
        std::ofstream(program_) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (dir_ / "args.txt").string() << ".tmp\"\n"
                                << "mv \"" << (dir_ / "args.txt").string() << ".tmp\" \"" << (dir_ / "args.txt").string() << "\"\n";
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
        update_setrep([this] {
            SER.MAILMERGEPROGRAMPATH = program_.string();
            SER.MAILMERGEDOCUMENT = "Apology";
        });
    }
    Driven run_merge() {
        rt::START(WIN_MAILMERGE);
        return ui->wait_window("Document List...");
    }
    std::filesystem::path program_;
};

TEST_F(MailMerge, TaggedCustomersAreWrittenAndTheChosenLetterOpens) {
    Driven w = run_merge();
    ASSERT_TRUE(w);
    std::string merge = read_text(dir_ / "letters" / "Merge.Txt");
    std::vector<std::string> lines;
    std::stringstream in(merge);
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find_last_not_of("\r") + 1));
    ASSERT_EQ(lines.size(), 4u) << merge;
    EXPECT_EQ(lines[0].rfind("\"CustomerNo\",\"Customer\",\"\",\"Address\"", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("\"PhoneNO2\""), std::string::npos);
    EXPECT_EQ(lines[1].rfind("\"C1\",\"Archer, Ann\",\"\",", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("120.5"), std::string::npos);
    EXPECT_EQ(lines[2].rfind("\"C2\",\"Baker, Bo\",\"\",", 0), 0u) << lines[2];  // its company is not merged
    EXPECT_EQ(lines[3].rfind("\"C3\",", 0), 0u);
    EXPECT_EQ(tagged(), 0);

    // The stored letter is offered; the chosen one is remembered and opens as one argument.
    EXPECT_EQ(w.value("?SER:MAILMERGEDOCUMENT"), "Apology");
    ASSERT_TRUE(w.choose("?SER:MAILMERGEDOCUMENT", "Thank You"));
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    ASSERT_TRUE(ui->wait_for([&] { return std::filesystem::exists(dir_ / "args.txt"); }));
    EXPECT_EQ(read_text(dir_ / "args.txt"), "1\n" + (dir_ / "letters" / "Thank You.doc").string() + "\n");
    update_setrep([] {});
    EXPECT_EQ(rt::CLIP(SER.MAILMERGEDOCUMENT), "Thank You");
}

TEST_F(MailMerge, CancelOrAMissingProgramRunsNothing) {
    Driven w = run_merge();
    ASSERT_TRUE(w.choose("?SER:MAILMERGEDOCUMENT", "Blank"));
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "args.txt"));
    update_setrep([] {});
    EXPECT_EQ(rt::CLIP(SER.MAILMERGEDOCUMENT), "Apology");

    update_setrep([this] { SER.MAILMERGEPROGRAMPATH = (dir_ / "no-such-writer").string(); });
    ui->expect_message("No Records", rt::Button::Ok);  // the first run used the tags up
    w = run_merge();
    ui->expect_message("Document List...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_NE(ui->messages().back().request.text.find("cannot be started"), std::string::npos);
}

TEST_F(MailMerge, AMergeFileThatCannotBeWrittenKeepsTheTags) {
    std::filesystem::create_directories(dir_ / "letters" / "Merge.Txt");  // in the file's place
    for (int i = 0; i < 3; ++i) ui->expect_message("*", rt::Button::Ok);
    rt::START(WIN_MAILMERGE);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_FALSE(ui->window("Document List..."));
    EXPECT_EQ(tagged(), 4);
}

}  // namespace
