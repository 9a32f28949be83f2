/*
 * Gives each mail test its own settings file and outbox in the test folder, and stands in for the
 * person at the compose window. Settings and composer are set through pointers and callbacks in
 * the mail module, so SetUp installs them and TearDown takes them away. Tests start a mail
 * procedure, wait for its threads to end, then read the outbox, the tags or the message that was
 * shown.
 */
#pragma once
// The mail tests' fixture: mail settings with an outbox, three customers tagged for mail, the
// bulk mail run and the compose window answered as the person writes.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/mail/mail.h"
#include "tables/utilities/utilities.h"
#include "tests/mail/fake_smtp.h"
#include "tests/tables_inventory/stock_fixture.h"

namespace mailers_test {

using namespace stock_test;

inline std::string read_text(const std::filesystem::path& p) {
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
        // The settings point at a member of this object and the composer may hold this, so both
        // are dropped before the object goes away.
        mail::set_settings(nullptr);
        mail::set_composer(nullptr);
    }
    void use_server(const mailtest::FakeSmtp& server) { mailtest::use_server(mail_ini_, server); }
    // The person writes the subject and text in the compose window and sends, or cancels.
    void person_writes(bool send) {
        mail::set_composer([send, this](mail::Message& m) {
            // The message is kept as it was offered, before the person's text replaces its subject
            // and body.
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
        // An empty position ends the walk.
        for (std::string p = FSTTAGPOS_(tags::TagPosCustomers); !p.empty(); p = NXTTAGPOS_(tags::TagPosCustomers)) ++n;
        ACCESS_TAGFILEPOS_->Close();
        return n;
    }
    std::vector<std::filesystem::path> outbox() const {
        std::vector<std::filesystem::path> files;
        // Listing a missing folder would throw; no folder simply means nothing was written.
        if (std::filesystem::exists(dir_ / "outbox"))
            for (auto& e : std::filesystem::directory_iterator(dir_ / "outbox")) files.push_back(e.path());
        return files;
    }
    abc::INIClass mail_ini_;
    mail::Message shown_;
};

}  // namespace mailers_test
