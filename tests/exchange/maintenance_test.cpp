// The window "Repair Data Files...": what each action shows and what it refuses.
#include <filesystem>
#include <fstream>

#include "routines/exchange/maintenance.h"
#include "tests/exchange/fixture.h"

using namespace exchange_test;
using rt::ui::headless::Driven;

namespace {

class Maintenance : public ExchangeFixture {
protected:
    Driven open() {
        start(WIN_FILEMAINTENANCE);
        return ui->wait_window("Repair Data Files...");
    }
    // Presses an action and waits for its run over the files to end.
    bool act(Driven& w, const std::string& control) {
        if (!w.press(control)) return false;
        if (!ui->wait_for([&] { return !ui->window("Progress...").is_open(); })) return false;
        return w.focus("?LISTQUEUE");  // handled once the window shows the run's outcome
    }
    static int row_of(Driven& w, const std::string& name) {
        auto rows = w.rows("?LISTQUEUE");
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i][1].text == name) return int(i + 1);
        return 0;
    }
};

TEST_F(Maintenance, ListsTheFilesInOrderAndInfoCreateShowWhatIsThere) {
    auto w = open();
    ASSERT_TRUE(w);
    auto rows = w.rows("?LISTQUEUE");
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_EQ(rows.front()[1].text, "Account");
    EXPECT_EQ(rows[14][1].text, "SCategory");
    EXPECT_EQ(rows[15][1].text, "Salesman");
    EXPECT_EQ(rows.back()[1].text, "Vendor");
    const int customer = row_of(w, "Customer");
    ASSERT_TRUE(w.select_row("?LISTQUEUE", customer));  // nothing tagged: the highlighted row
    ASSERT_TRUE(act(w, "?INFO"));
    rows = w.rows("?LISTQUEUE");
    EXPECT_EQ(rows[size_t(customer - 1)][2].text, "?");
    EXPECT_EQ(rows[size_t(customer - 1)][3].text.rfind("Error 2 : ", 0), 0u) << rows[size_t(customer - 1)][3].text;
    ASSERT_TRUE(act(w, "?CREATE"));
    rows = w.rows("?LISTQUEUE");
    EXPECT_EQ(rows[size_t(customer - 1)][2].text, "0");
    EXPECT_NE(rows[size_t(customer - 1)][3].text.find("Customer.Tps"), std::string::npos);
    ASSERT_TRUE(w.press("?DONE"));
    ASSERT_TRUE(finished());
}

TEST_F(Maintenance, TaggedFilesAreBuiltCheckedAndPackedOnlyWhenNobodyHasThem) {
    add_customer("C1", "One");
    add_customer("C2", "Two");
    auto w = open();
    ASSERT_TRUE(w);
    const int customer = row_of(w, "Customer"), setup = row_of(w, "SetUp");
    ASSERT_TRUE(w.activate_row("?LISTQUEUE", customer));
    ASSERT_TRUE(w.activate_row("?LISTQUEUE", setup));
    EXPECT_EQ(w.rows("?LISTQUEUE")[size_t(customer - 1)][0].text, "1");  // the tick
    for (const char* action : {"?BUILD", "?PACK", "?RELEASE"}) {
        ASSERT_TRUE(act(w, action)) << action;
        EXPECT_EQ(w.rows("?LISTQUEUE")[size_t(customer - 1)][2].text, "2") << action;
    }
    ui->expect_message("Repair Data Files...", rt::Button::Ok);
    ASSERT_TRUE(act(w, "?FIX"));
    EXPECT_EQ(ui->messages().back().request.text, "Customer: checked, sound\nSetUp: checked, sound");
    // A file this thread holds open is another user's to the window.
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    ui->expect_message("File Access Error", rt::Button::Ok);
    ASSERT_TRUE(act(w, "?BUILD"));
    ACCESS_CUSTOMER->Close();
    EXPECT_EQ(ui->messages().back().request.caption, "File Access Error");
    ASSERT_TRUE(w.press("?DONE"));
    ASSERT_TRUE(finished());
}

// The folder check beside the file actions: a sound folder passes; a balance no ledger row
// makes is named, and listed whole in a file to print, the folder left as it was.
TEST_F(Maintenance, TheFolderCheckNamesWhatIsWrongAndChangesNothing) {
    add_customer("C1", "One");
    auto w = open();
    ASSERT_TRUE(w);
    ui->expect_message("Repair Data Files...", rt::Button::Ok);
    ASSERT_TRUE(act(w, "?CHECKFOLDER"));
    EXPECT_EQ(ui->messages().back().request.text,
              "The data folder passed its check: every stored figure agrees with its documents.");
    ASSERT_TRUE(w.press("?DONE"));
    ASSERT_TRUE(finished());

    add_customer("C2", "Two", 7.5);  // a balance with no ledger row behind it
    const auto before = std::filesystem::file_size("data/Customer.Tps");
    auto again = open();
    ASSERT_TRUE(again);
    ui->expect_message("Repair Data Files...", rt::Button::Ok);
    ASSERT_TRUE(act(again, "?CHECKFOLDER"));
    const std::string said = ui->messages().back().request.text;
    EXPECT_NE(said.find("found 1 fault. Nothing was changed.\ncustomer C2: balance 7.50, its ledger 0.00"), std::string::npos)
        << said;
    std::ifstream list("FolderCheck.txt");
    std::string all((std::istreambuf_iterator<char>(list)), {});
    EXPECT_NE(all.find("customer C2: balance 7.50, its ledger 0.00"), std::string::npos) << all;
    EXPECT_EQ(std::filesystem::file_size("data/Customer.Tps"), before);
    ASSERT_TRUE(again.press("?DONE"));
    ASSERT_TRUE(finished());
}

}  // namespace
