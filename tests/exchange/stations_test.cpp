// The year-end closeout and the restore need the data folder to themselves: another station
// that has it open is named, and stopping there changes nothing.
#include "platform/rt/file/stations.h"
#include "tests/exchange/fixture.h"

using namespace exchange_test;
namespace st = rt::file::stations;

namespace {

class WholeFolder : public ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        other = std::make_unique<st::Register>("data");  // in the test's folder
        ASSERT_EQ(other->join(), st::State::Joined);
    }
    std::vector<std::string> customer_numbers() {
        std::vector<std::string> out;
        EXPECT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
        rt::file::SET(CUSTOMER);
        while (rt::file::NEXT(CUSTOMER), !rt::ERRORCODE()) out.push_back(CUS.CustomerNo);
        ACCESS_CUSTOMER->Close();
        return out;
    }
    // The message that named the other station, and how many did.
    int named_other() {
        int n = 0;
        for (const auto& m : ui->messages())
            if (m.request.text.find("needs the data folder to itself") != std::string::npos &&
                m.request.text.find(other->self().describe()) != std::string::npos)
                ++n;
        return n;
    }
    std::unique_ptr<st::Register> other;
};

TEST_F(WholeFolder, CloseoutStopsWhileAnotherStationHasTheFolderOpen) {
    add_customer("C1", "Kept", 10);
    ui->expect_message("Excuse me...", rt::Button::Ok);  // the warning at opening
    start(WIN_EOFY);
    auto w = ui->wait_window("End of Year File Closeout...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?GLO:ENDDATE", "12/31/2003"));
    ui->expect_message("Excuse me...", "&Stop");
    ASSERT_TRUE(w.press("?OKBUTTON"));
    EXPECT_EQ(named_other(), 1);
    EXPECT_TRUE(w.is_open());
    EXPECT_FALSE(stdfs::exists("eoy/EOY2003.zip"));
    ASSERT_TRUE(w.press("?CANCELBUTTON"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(response, abc::Response::Cancelled);
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1"}));
}

TEST_F(WholeFolder, RestoreStopsWhileAnotherStationHasTheFolderOpen) {
    add_customer("C1", "Kept");
    other->leave();  // the backup needs nobody away
    const std::string zip = (dir_ / "b.zip").string();
    start(WIN_ARCHIVEBACKUPDATAFILE);
    auto b = ui->wait_window("Backup Data Files...");
    ASSERT_TRUE(b);
    ASSERT_TRUE(b.type("?TARGETARCHIVE", zip));
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(b.press("?STARTBUTTON"));
    ASSERT_TRUE(finished());
    ASSERT_TRUE(stdfs::exists(zip));
    add_customer("C2", "Later");

    ASSERT_EQ(other->join(), st::State::Joined);
    ui->expect_message("Excuse me...", rt::Button::Ok);   // the warning at opening
    ui->expect_message("Excuse me...", rt::Button::Yes);  // "Do you wish to Restore all Data Files?"
    ui->expect_message("Excuse me...", "&Stop");
    start(WIN_ARCHIVERESTOREDATAFILE);
    auto w = ui->wait_window("Restore Data Files...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?ZIPARCHIVENAME", zip));
    ASSERT_TRUE(w.press("?STARTBUTTON"));
    EXPECT_EQ(named_other(), 1);
    EXPECT_TRUE(w.is_open());
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1", "C2"}));
}

}  // namespace
