// Backup and restore of the data folder through their windows.
#include "routines/exchange/archive.h"
#include "tests/exchange/fixture.h"

using namespace exchange_test;

namespace {

class Archive : public ExchangeFixture {
protected:
    std::vector<std::string> customer_numbers() {
        std::vector<std::string> out;
        EXPECT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
        rt::file::SET(CUSTOMER);
        while (rt::file::NEXT(CUSTOMER), !rt::ERRORCODE()) out.push_back(CUS.CustomerNo);
        ACCESS_CUSTOMER->Close();
        return out;
    }
    void backup(const std::string& archive) {
        start(WIN_ARCHIVEBACKUPDATAFILE);
        auto w = ui->wait_window("Backup Data Files...");
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.type("?TARGETARCHIVE", archive));
        ui->expect_message("Excuse me...", rt::Button::Ok);
        ASSERT_TRUE(w.press("?STARTBUTTON"));
        ASSERT_TRUE(finished());
        ASSERT_FALSE(ui->messages().empty());
        EXPECT_EQ(ui->messages().back().request.text, "Your Data Files are Backed Up!");
    }
    // Restores `archive`, answering the question with `answer`; the messages shown after it.
    std::vector<std::string> restore(const std::string& archive, int answer) {
        ui->clear_messages();
        ui->expect_message("Excuse me...", rt::Button::Ok);  // the warning at opening
        start(WIN_ARCHIVERESTOREDATAFILE);
        auto w = ui->wait_window("Restore Data Files...");
        EXPECT_TRUE(w);
        if (!w) return {};
        EXPECT_TRUE(w.type("?ZIPARCHIVENAME", archive));
        ui->expect_message("Excuse me...", answer);
        for (int i = 0; i < 4; ++i) ui->expect_message("Excuse me...", rt::Button::Ok);
        ui->expect_message("", rt::Button::Ok);
        EXPECT_TRUE(w.press("?STARTBUTTON"));
        if (w.is_open()) { EXPECT_TRUE(w.press("?CANCEL")); }
        EXPECT_TRUE(finished());
        std::vector<std::string> out;
        auto shown = ui->messages();
        for (size_t i = 2; i < shown.size(); ++i) out.push_back(shown[i].request.text);
        return out;
    }
};

TEST_F(Archive, BackupHoldsTheDataFilesOnlyAndPassesUnzipTest) {
    add_customer("C1", "Kept");
    write_file("data/Tagfile_.Tps", "tags");
    write_file("data/notes.txt", "not a data file");
    const std::string zip = (dir_ / "eoy" / "b.zip").string();
    backup(zip);
    int status = 0;
    run("unzip -tq " + zip, &status);
    EXPECT_EQ(status, 0);
    const std::string listing = run("unzip -Z1 " + zip);
    EXPECT_NE(listing.find("data/Customer.Tps\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("data/SetUp.Tps\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Tagfile_"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("notes.txt"), std::string::npos) << listing;
    EXPECT_FALSE(stdfs::exists("data/Tagfile_.Tps"));  // tags do not outlive a backup
    ASSERT_EQ(ACCESS_SETUP->Open(), Level::Benign);
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), Level::Benign);
    EXPECT_EQ(std::string(SET.DRIVELETTER), zip);
    ACCESS_SETUP->Close();
}

TEST_F(Archive, FailedBackupDeletesNothingAndSaysSo) {
    write_file("data/Tagfile_.Tps", "tags");
    write_file("blocker", "a file where the folder should be");
    start(WIN_ARCHIVEBACKUPDATAFILE);
    auto w = ui->wait_window("Backup Data Files...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?TARGETARCHIVE", (dir_ / "blocker" / "b.zip").string()));
    ui->expect_message("", rt::Button::Ok);
    ASSERT_TRUE(w.press("?STARTBUTTON"));
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(ui->messages().back().request.text.rfind("Error: ", 0), 0u);
    EXPECT_TRUE(stdfs::exists("data/Tagfile_.Tps"));
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(finished());
}

TEST_F(Archive, RestorePutsTheFilesBackAfterYesOnly) {
    add_customer("C1", "Kept");
    const std::string zip = (dir_ / "b.zip").string();
    backup(zip);
    add_customer("C2", "Later");
    auto shown = restore(zip, rt::Button::No);
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1", "C2"}));
    shown = restore(zip, rt::Button::Yes);
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1"}));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Your Data Files are Restored!");
    EXPECT_FALSE(stdfs::exists("data.restore"));
    EXPECT_FALSE(stdfs::exists("data.before-restore"));
}

TEST_F(Archive, HostileArchiveRestoresNothingOutsideTheDataFolder) {
    add_customer("C1", "Good");
    backup((dir_ / "good.zip").string());
    add_customer("C2", "Later");
    const std::string outside = "/tmp/exchange_test_abs_" + std::to_string(::getpid());
    write_file("make.py",
               "import zipfile,sys\n"
               "src=zipfile.ZipFile(sys.argv[1])\n"
               "z=zipfile.ZipFile(sys.argv[2],'w')\n"
               "z.writestr('data/Customer.Tps', src.read('data/Customer.Tps'))\n"
               "z.writestr('../evil.txt','x')\n"
               "z.writestr('data/../../evil2.txt','x')\n"
               "z.writestr(sys.argv[3],'x')\n"
               "z.writestr('data/libhelper.so','x')\n"
               "z.writestr('run.sh','x')\n"
               "i=zipfile.ZipInfo('data/Stock.Tps'); i.external_attr=(0o120777<<16)\n"
               "z.writestr(i,'/etc/passwd')\n"
               "z.close()\n");
    int status = 0;
    run("python3 make.py good.zip bad.zip " + outside, &status);
    ASSERT_EQ(status, 0);
    auto shown = restore((dir_ / "bad.zip").string(), rt::Button::Yes);
    ASSERT_GE(shown.size(), 2u);
    const std::string refused = shown[shown.size() - 2];
    for (const char* what : {"../evil.txt: a path out of its folder", "data/../../evil2.txt: a path out of its folder",
                             "an absolute path", "data/libhelper.so: not a data file of this system",
                             "run.sh: not in the data folder", "data/Stock.Tps: a link"})
        EXPECT_NE(refused.find(what), std::string::npos) << what << "\n" << refused;
    EXPECT_EQ(shown.back(), "Your Data Files are Restored!");
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1"}));
    EXPECT_FALSE(stdfs::exists(dir_.parent_path() / "evil.txt"));
    EXPECT_FALSE(stdfs::exists(dir_.parent_path().parent_path() / "evil2.txt"));
    EXPECT_FALSE(stdfs::exists(outside));
    EXPECT_FALSE(stdfs::exists("data/libhelper.so"));
    EXPECT_FALSE(stdfs::exists("run.sh"));
    EXPECT_FALSE(stdfs::is_symlink("data/Stock.Tps"));
}

TEST_F(Archive, FilesHeldOpenElsewhereAreNamedAndNothingIsReplaced) {
    add_customer("C1", "Kept");
    const std::string zip = (dir_ / "b.zip").string();
    backup(zip);
    add_customer("C2", "Later");
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);  // this thread is "another station"
    auto shown = restore(zip, rt::Button::Yes);
    ACCESS_CUSTOMER->Close();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("Customer.Tps"), std::string::npos) << shown.back();
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1", "C2"}));
}

}  // namespace
