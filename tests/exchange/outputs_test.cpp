// Where a backup or an export lands, as a person types it: never onto a key file of the
// station, an existing file only after a Yes, and never readable by every account.
#include <sys/stat.h>

#include "data/dictionary/credentials.h"
#include "platform/access/access.h"
#include "platform/mail/settings.h"
#include "routines/exchange/exchange.h"
#include "tests/exchange/fixture.h"

using namespace exchange_test;
using rt::ui::headless::Driven;

namespace {

class Outputs : public ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        stdfs::create_directories(dir_ / "keys");
        data::credentials::set_key_file((dir_ / "keys" / "credentials.key").string());
        ::setenv("APP_MAIL_KEY_FILE", (dir_ / "keys" / "mail.key").c_str(), 1);
        for (const char* k : {"credentials.key", "mail.key"}) {
            write_file(dir_ / "keys" / k, std::string(64, '7') + "\n");
            stdfs::permissions(dir_ / "keys" / k, stdfs::perms::owner_read | stdfs::perms::owner_write);
        }
        add_customer("C1", "Ann");
    }
    void TearDown() override {
        // The key file stays named here: the default one lies in $HOME.
        ::unsetenv("APP_MAIL_KEY_FILE");
        ExchangeFixture::TearDown();
    }
    std::vector<std::string> key_files() {
        return {data::credentials::key_file(), security::key_file(), mail::key_file()};
    }

    // The export window with two fields chosen, left open.
    Driven open_export() {
        start(WIN_EXPORTCUSTOMER);
        auto w = ui->wait_window("Choose Fields for Export...");
        EXPECT_TRUE(w);
        for (const char* caption : {"CUS:CustomerNo", "CUS:LName"}) {
            auto rows = w.rows("?ALLFIELDSLIST");
            const std::string shown = exchange::caption_of(exchange::member('C'), caption);
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i][0].text == shown) {
                    EXPECT_TRUE(w.select_row("?ALLFIELDSLIST", int(i + 1)));
                    EXPECT_TRUE(w.press("?ADDBUTTON"));
                    break;
                }
        }
        return w;
    }
    Driven open_backup() {
        start(WIN_ARCHIVEBACKUPDATAFILE);
        auto w = ui->wait_window("Backup Data Files...");
        EXPECT_TRUE(w);
        return w;
    }
    // Presses the window's start with `target`, answering each box in turn; the texts shown.
    std::vector<std::string> write(Driven& w, bool export_window, const std::string& target,
                                   std::vector<std::pair<std::string, int>> answers) {
        ui->clear_messages();
        for (const auto& [caption, answer] : answers) ui->expect_message(caption, answer);
        if (export_window) {
            ui->expect_file(target);
            EXPECT_TRUE(w.press("?OKBUTTON"));
        } else {
            EXPECT_TRUE(w.type("?TARGETARCHIVE", target));
            EXPECT_TRUE(w.press("?STARTBUTTON"));
        }
        std::vector<std::string> out;
        ui->wait_for([&] { return ui->messages().size() >= answers.size(); }, std::chrono::seconds(30));
        for (const auto& m : ui->messages()) out.push_back(m.request.text);
        return out;
    }
};

// No key file of the station is written over, by either window, whatever the spelling.
TEST_F(Outputs, NoBackupOrExportReplacesAKeyFile) {
    const auto keys = key_files();
    std::vector<std::string> before;
    for (const auto& k : keys) before.push_back(read_file(k));
    stdfs::create_symlink(dir_ / "keys", dir_ / "keylink");
    for (bool export_window : {true, false}) {
        Driven w = export_window ? open_export() : open_backup();
        const std::string caption = export_window ? "Export File" : "Excuse me...";
        for (const auto& k : keys) {
            const std::string name = stdfs::path(k).filename().string();
            const stdfs::path folder = stdfs::path(k).parent_path();
            for (const std::string& target : {k, (folder / ".." / folder.filename() / name).string(),
                                              (dir_ / "keylink" / name).string()}) {
                if (target.find("keylink") != std::string::npos && folder != dir_ / "keys") continue;
                auto shown = write(w, export_window, target, {{caption, rt::Button::Ok}});
                ASSERT_EQ(shown.size(), 1u) << target;
                EXPECT_NE(shown[0].find("key file"), std::string::npos) << target << ": " << shown[0];
                EXPECT_TRUE(w.is_open());
            }
        }
        ASSERT_TRUE(w.press(export_window ? "?CANCELBUTTON" : "?CANCEL"));
        ASSERT_TRUE(finished());
    }
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(read_file(keys[i]), before[i]) << keys[i];
}

// An earlier backup or export of that name stays as it was on No, and is replaced on Yes.
TEST_F(Outputs, AnExistingFileIsReplacedOnlyAfterYes) {
    stdfs::create_directories(dir_ / "eoy");
    for (bool export_window : {true, false}) {
        SCOPED_TRACE(export_window ? "export" : "backup");
        const std::string target = (dir_ / "eoy" / (export_window ? "earlier.csv" : "earlier.zip")).string();
        write_file(target, "an earlier one");
        const std::string caption = export_window ? "Export File" : "Excuse me...";
        Driven w = export_window ? open_export() : open_backup();
        auto shown = write(w, export_window, target, {{caption, rt::Button::No}});
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], target + " already exists.\nReplace it?");
        EXPECT_EQ(read_file(target), "an earlier one");
        EXPECT_TRUE(w.is_open());
        shown = write(w, export_window, target,
                      {{caption, rt::Button::Yes}, {export_window ? "Export Completed" : "Excuse me...", rt::Button::Ok}});
        ASSERT_TRUE(finished());
        ASSERT_GE(shown.size(), 2u);
        EXPECT_NE(read_file(target), "an earlier one");
    }
}

// What the windows write holds the company's records (the backup, the password hashes too):
// nobody outside the owner and the folder's group may read it.
TEST_F(Outputs, BackupsAndExportsAreNeverReadableByAll) {
    const mode_t old = ::umask(0);
    Driven e = open_export();
    write(e, true, (dir_ / "out.csv").string(), {{"Export Completed", rt::Button::Ok}});
    ASSERT_TRUE(finished());
    Driven b = open_backup();
    write(b, false, (dir_ / "eoy" / "b.zip").string(), {{"Excuse me...", rt::Button::Ok}});
    ASSERT_TRUE(finished());
    ::umask(old);
    for (const char* f : {"out.csv", "eoy/b.zip"}) {
        struct stat st;
        ASSERT_EQ(::stat((dir_ / f).c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_mode & 007, 0u) << f;
    }
}

// A link someone put where the supervisor exports is replaced by the export, never written
// through: the file it named keeps what it held, and the export is its owner's alone.
TEST_F(Outputs, AnExportReplacesALinkInItsPlaceAndNeverWritesThroughIt) {
    stdfs::create_directories(dir_ / "shared");
    struct Planted {
        const char* what;
        bool target_exists;  // a file of theirs, or a name where the link would make one
    };
    for (const Planted& p : {Planted{"a link to a file of theirs", true}, Planted{"a link to no file yet", false}}) {
        SCOPED_TRACE(p.what);
        const stdfs::path theirs = dir_ / "shared" / (p.target_exists ? "theirs.txt" : "new.txt");
        const stdfs::path target = dir_ / "exports" / "customers.csv";
        stdfs::create_directories(target.parent_path());
        stdfs::remove(target);
        if (p.target_exists) {
            write_file(theirs, "theirs");
            stdfs::permissions(theirs, stdfs::perms::all);
        }
        stdfs::create_symlink(theirs, target);
        const mode_t old = ::umask(0);
        Driven w = open_export();
        write(w, true, target.string(), {{"Export File", rt::Button::Yes}, {"Export Completed", rt::Button::Ok}});
        ASSERT_TRUE(finished());
        ::umask(old);
        if (p.target_exists) EXPECT_EQ(read_file(theirs), "theirs");
        else EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(theirs)));
        ASSERT_FALSE(stdfs::is_symlink(target));
        EXPECT_NE(read_file(target).find("Ann"), std::string::npos);
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);
        // Nothing of the export's own making is left beside it.
        for (const auto& e : stdfs::directory_iterator(target.parent_path()))
            EXPECT_EQ(e.path().filename(), "customers.csv");
    }
}

}  // namespace
