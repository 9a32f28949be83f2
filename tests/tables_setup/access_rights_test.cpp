// The rights editor driven the way a supervisor uses it.
#include "tables/setup/access_rights.h"

#include <algorithm>

#include "platform/rt/ui/presenter.h"
#include "tables/customers/customers.h"
#include "tests/tables/fixture.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

const std::string kKey = "Brw:Category";
const std::string kRights = "Access|Add|Change||Print" + std::string(27, '|');

class RightsEditor : public TablesFixture {
protected:
    Driven open_editor(const std::string& key = kKey, const std::string& rights = kRights) {
        rt::START([key, rights] { WIN_MYSETACCESS1(key, rights); });
        return ui->wait_window("Set Access Rights...");
    }
    // A double click on a cell of the grid (row and column 1-based, as the person sees them).
    bool double_click(Driven& w, int row, int column) {
        rt::ui::Input in;
        in.kind = rt::ui::Input::Kind::Key;
        in.key = rt::Key::MouseLeft2;
        in.control = w.find("?LIST")->feq;
        in.row = row;
        in.column = column;
        return ui->drive(w.id(), in);
    }
    uint32_t stored(int32_t number, const std::string& key = kKey) {
        return security::ds_GetAccessEx(0, number, key);
    }
};

TEST(RightHeaders, SlotsBecomeHeadersCutToNineCharacters) {
    auto h = tables::setup::right_headers("Access|Add||Inventory|Receivedxx");
    ASSERT_EQ(h.size(), 31u);
    EXPECT_EQ(h[0], "Access");
    EXPECT_EQ(h[2], "");
    EXPECT_EQ(h[3], "Inventory");
    EXPECT_EQ(h[4], "Receivedx");
    EXPECT_EQ(h[30], "");
}

TEST_F(RightsEditor, SupervisorGrantsARightThatTheUserThenHolds) {
    int32_t ann = security::add_user("ann", "Ann", "Archer", "ann-password", security::LevelUser);
    int32_t sales = security::add_group("Sales");
    int32_t cy = security::add_user("cy", "Cy", "Clerk", "cy-password", security::LevelUser, sales);
    int32_t rex = security::add_user("rex", "Rex", "Reader", "rex-password", security::LevelRestricted);
    int32_t zed = security::add_user("zed", "Zed", "Zane", "zed-password", security::LevelUser);
    ASSERT_TRUE(ann && sales && cy && rex && zed);
    // Bit 3 has no column in this list, bit 20 none either, bit 31 is never kept.
    ASSERT_TRUE(security::ds_SetAccessEx(0, ann, 1u | 1u << 3 | 1u << 20 | 1u << 31, kKey));

    auto w = open_editor();
    ASSERT_TRUE(w);
    // Users first, the group after them; group members and restricted users are not listed.
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"Ann Archer", "Zed Zane", "}Sales Group"}));
    EXPECT_EQ(w.headers("?LIST"), (std::vector<std::string>{"Name", "Access", "Add", "Change", "Print"}));
    EXPECT_EQ(w.column("?LIST", 2), (std::vector<std::string>{"Yes", "No", "No"}));  // "No " shown clipped

    // Double clicks switch Ann's "Add" back and forth; one on the name changes nothing.
    ASSERT_TRUE(double_click(w, 1, 3));
    EXPECT_EQ(w.column("?LIST", 3)[0], "Yes");
    ASSERT_TRUE(double_click(w, 1, 3));
    EXPECT_EQ(w.column("?LIST", 3)[0], "No");
    ASSERT_TRUE(double_click(w, 1, 3));
    ASSERT_TRUE(double_click(w, 1, 1));
    EXPECT_EQ(w.column("?LIST", 1)[0], "Ann Archer");
    EXPECT_EQ(w.value("?RIGHT2"), "1");  // the check boxes follow the highlighted row

    // The group gets Access and Print through its check boxes.
    ASSERT_TRUE(w.select_row("?LIST", 3));
    EXPECT_EQ(w.text("?RIGHTS"), "Rights of Sales Group");
    EXPECT_EQ(w.value("?RIGHT2"), "0");
    EXPECT_TRUE(!w.has("?RIGHT4") || w.hidden("?RIGHT4"));  // an unused slot
    ASSERT_TRUE(w.check("?RIGHT1", true));
    ASSERT_TRUE(w.check("?RIGHT5", true));
    EXPECT_EQ(w.rows("?LIST")[2][4].text, "Yes");

    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_EQ(stored(ann), 1u | 1u << 1 | 1u << 3 | 1u << 20);  // hidden bits kept, bit 31 dropped
    EXPECT_EQ(stored(sales), 1u | 1u << 4);
    EXPECT_EQ(stored(zed), 0u);

    security::ds_Logout(0);
    ASSERT_TRUE(security::login("ann", "ann-password"));
    EXPECT_TRUE(security::allowed(kKey, 1));
    ASSERT_TRUE(security::login("cy", "cy-password"));
    EXPECT_TRUE(security::allowed(kKey, 4));  // through the group
    EXPECT_FALSE(security::allowed(kKey, 1));
}

TEST_F(RightsEditor, CancelStoresNothingAndAnEmptyGridCannotBeSaved) {
    int32_t ann = security::add_user("ann", "Ann", "Archer", "ann-password", security::LevelUser);
    ASSERT_TRUE(security::ds_SetAccessEx(0, ann, 1u, kKey));
    auto w = open_editor();
    ASSERT_TRUE(w);
    ASSERT_TRUE(double_click(w, 1, 3));
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_EQ(stored(ann), 1u);

    // A key nobody below the supervisor may be listed for: no rows, OK disabled.
    ASSERT_TRUE(security::set_level(ann, security::LevelRestricted));
    w = open_editor();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.rows("?LIST").empty());
    EXPECT_TRUE(w.disabled("?OK"));
    EXPECT_TRUE(w.disabled("?RIGHT1"));
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
}

TEST_F(RightsEditor, ANonSupervisorIsRefusedAndChangesNothing) {
    log_in_user(kKey, 1u);
    rt::START([] { WIN_MYSETACCESS1(kKey, kRights); });
    auto box = ui->wait_message("Access Restricted");
    ASSERT_TRUE(box);
    ASSERT_TRUE(ui->answer("Access Restricted", rt::Button::Ok));
    EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_FALSE(ui->window("Set Access Rights..."));
    // The library refuses a store from anyone but a supervisor as well.
    EXPECT_FALSE(security::ds_SetAccessEx(0, security::ds_CurrentOperatorNumber(0), 0xFFu, kKey));
    EXPECT_EQ(security::ds_Allowed(0, kKey), 1u);
}

TEST_F(RightsEditor, AStoreTheLibraryRefusesIsReportedAndTheEditorStaysOpen) {
    int32_t ann = security::add_user("ann", "Ann", "Archer", "ann-password", security::LevelUser);
    ASSERT_NE(ann, 0);
    auto w = open_editor();
    ASSERT_TRUE(w);
    ASSERT_TRUE(security::remove_entry(ann));  // removed by another supervisor meanwhile
    ui->expect_message("Set Access Rights...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OK"));
    auto shown = ui->messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().request.text.find("Ann Archer"), std::string::npos);
    EXPECT_TRUE(w.is_open());
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
}

TEST_F(RightsEditor, CtrlF8InTheCustomerBrowseOpensTheEditorForItsRights) {
    int32_t ann = security::add_user("ann", "Ann", "Archer", "ann-password", security::LevelUser);
    ASSERT_TRUE(security::ds_SetAccessEx(0, ann, 1u, "Brw:Customer"));
    rt::START(BRW_CUSTOMER);
    auto b = ui->wait_window("Customers...");
    ASSERT_TRUE(b);
    ASSERT_TRUE(b.key(rt::Key::CtrlF8));
    auto w = ui->wait_window("Set Access Rights...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.headers("?LIST"), (std::vector<std::string>{"Name", "Access", "Add", "Change", "Delete", "Finance",
                                                            "WebSite", "MailMerge", "Query", "Inventory", "Email"}));
    ASSERT_TRUE(double_click(w, 1, 11));  // Email
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_EQ(stored(ann, "Brw:Customer"), 1u | 1u << 9);
    EXPECT_TRUE(b.is_open());
}

}  // namespace

namespace {

// From the Setup menu the editor offers the windows guarded by keys of their own; a right the
// supervisor grants there opens that window for the user.
TEST_F(RightsEditor, FromTheMenuItOffersTheGuardedWindows) {
    int32_t ann = security::add_user("ann", "Ann", "Archer", "ann-password", security::LevelUser);
    ASSERT_NE(ann, 0);
    std::vector<std::string> titles;
    for (const auto& g : tables::setup::guarded_windows()) titles.push_back(g.title);
    for (const char* t : {"Utilities > Restore Data Files...", "Utilities > End of Year File Closeout...",
                          "Utilities > Repair Data Files...", "Utilities > Import > Customers...",
                          "Utilities > Export > Customers...", "Inventory > Change Inventory Items...",
                          "Setup > Company Setup...", "Setup > Mail Settings..."})
        EXPECT_NE(std::find(titles.begin(), titles.end(), t), titles.end()) << t;

    rt::START([] { tables::call_by_name("WIN:MYSETACCESS1"); });
    auto chooser = ui->wait_window("Access Rights...");
    ASSERT_TRUE(chooser);
    auto listed = chooser.column("?LIST", 1);
    auto at = std::find(listed.begin(), listed.end(), "Utilities > Restore Data Files...");
    ASSERT_NE(at, listed.end());
    ASSERT_TRUE(chooser.select_row("?LIST", int(at - listed.begin()) + 1));
    ASSERT_TRUE(chooser.press("?RIGHTS"));
    auto w = ui->wait_window("Set Access Rights...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.headers("?LIST"), (std::vector<std::string>{"Name", "Access"}));
    ASSERT_TRUE(w.check("?RIGHT1", true));
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(chooser.press("?CLOSE"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));

    security::ds_Logout(0);
    ASSERT_TRUE(security::login("ann", "ann-password"));
    EXPECT_TRUE(security::allowed("Win:ArchiveRestoreDataFile", 0));
    EXPECT_FALSE(security::allowed("Win:EofY", 0));
    // Not for her: the chooser itself is the supervisor's.
    ui->clear_messages();
    ui->expect_message("Access Restricted", rt::Button::Ok);
    rt::START([] { tables::call_by_name("WIN:MYSETACCESS1"); });
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(ui->messages().size(), 1u);
    EXPECT_FALSE(ui->window("Access Rights..."));
}

}  // namespace
