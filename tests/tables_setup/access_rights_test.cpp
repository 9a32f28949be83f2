// The rights editor driven the way a supervisor uses it.
#include "tables/setup/access_rights.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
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
        return ui->wait_window("Set Access Rights*");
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

// Both lists hold all their rows: Home and End (and the page keys) move the highlight, and the
// editor's check boxes follow it.
TEST_F(RightsEditor, HomeAndEndMoveTheHighlightInBothLists) {
    for (const char* name : {"ann", "bob", "cal", "dee"})
        ASSERT_NE(security::add_user(name, name, "Clerk", std::string(name) + "-password", security::LevelUser), 0);
    auto w = open_editor();
    ASSERT_TRUE(w);
    const int rows = int(w.rows("?LIST").size());
    ASSERT_GE(rows, 4);
    ASSERT_TRUE(w.scroll("?LIST", rt::Event::ScrollBottom));
    EXPECT_EQ(w.selected("?LIST"), rows);
    EXPECT_EQ(w.text("?RIGHTS"), "Rights of " + rt::trim(w.column("?LIST", 1).back()));
    ASSERT_TRUE(w.scroll("?LIST", rt::Event::ScrollTop));
    EXPECT_EQ(w.selected("?LIST"), 1);
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));

    rt::START([] { tables::call_by_name("WIN:MYSETACCESS1"); });
    auto chooser = ui->wait_window("Access Rights...");
    ASSERT_TRUE(chooser);
    const int windows = int(chooser.rows("?LIST").size());
    ASSERT_GT(windows, 10);
    ASSERT_TRUE(chooser.scroll("?LIST", rt::Event::ScrollBottom));
    EXPECT_EQ(chooser.selected("?LIST"), windows);
    ASSERT_TRUE(chooser.scroll("?LIST", rt::Event::ScrollTop));
    EXPECT_EQ(chooser.selected("?LIST"), 1);
    ASSERT_TRUE(chooser.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(chooser));
}

TEST_F(RightsEditor, ANonSupervisorIsRefusedAndChangesNothing) {
    log_in_user(kKey, 1u);
    rt::START([] { WIN_MYSETACCESS1(kKey, kRights); });
    auto box = ui->wait_message("Access Restricted");
    ASSERT_TRUE(box);
    ASSERT_TRUE(ui->answer("Access Restricted", rt::Button::Ok));
    EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_FALSE(ui->window("Set Access Rights*"));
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
    auto w = ui->wait_window("Set Access Rights for Customers...");  // says whose rights it sets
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
    auto w = ui->wait_window("Set Access Rights for Restore Data Files...");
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

namespace {

// From the menu the editor offers the windows reached from inside a form as well, each under its
// title with its own rights: the supervisor grants the customer picker's Select there.
TEST_F(RightsEditor, FromTheMenuItOffersThePickersAndWindowsReachedFromAForm) {
    int32_t ann = security::add_user("ann", "Ann", "Archer", "ann-password", security::LevelUser);
    ASSERT_NE(ann, 0);
    struct Expected {
        const char* title;
        const char* key;
        std::vector<std::string> headers;
    };
    const Expected expected[] = {
        {"Select Customer for Invoice...", "Brw:GetCustomer", {"Name", "Access", "Add", "Change", "Delete", "Select"}},
        {"Select Serial #'(s)...", "Brw:GetInventorySerialNo", {"Name", "Access"}},
        {"Browse Invoice Payment History", "Brw:InvoiceFinanceHistory", {"Name", "Access", "Add", "Change", "Delete"}},
    };
    const auto catalog = tables::setup::rights_catalog();
    std::set<std::string> titles;
    for (const auto& r : catalog) {
        if (std::getenv("SHOW_RIGHTS_CATALOG")) std::fprintf(stderr, "%s | %s\n", r.title.c_str(), r.key.c_str());
        EXPECT_TRUE(titles.insert(r.title).second) << "two windows offered as " << r.title;
    }
    for (const auto& e : expected) {
        auto at = std::find_if(catalog.begin(), catalog.end(), [&](const auto& r) { return r.title == e.title; });
        ASSERT_NE(at, catalog.end()) << e.title;
        EXPECT_EQ(at->key, e.key);
    }

    rt::START([] { tables::call_by_name("WIN:MYSETACCESS1"); });
    auto chooser = ui->wait_window("Access Rights...");
    ASSERT_TRUE(chooser);
    const auto listed = chooser.column("?LIST", 1);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.title);
        auto at = std::find(listed.begin(), listed.end(), e.title);
        ASSERT_NE(at, listed.end());
        ASSERT_TRUE(chooser.select_row("?LIST", int(at - listed.begin()) + 1));
        ASSERT_TRUE(chooser.press("?RIGHTS"));
        auto w = ui->wait_window("Set Access Rights*");
        ASSERT_TRUE(w);
        EXPECT_EQ(w.headers("?LIST"), e.headers);
        ASSERT_TRUE(w.check("?RIGHT1", true));
        if (e.headers.size() > 5) { ASSERT_TRUE(w.check("?RIGHT5", true)); }  // the picker's Select
        ASSERT_TRUE(w.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(w));
    }
    ASSERT_TRUE(chooser.press("?CLOSE"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(stored(ann, "Brw:GetCustomer"), 1u | 1u << 4);
    EXPECT_EQ(stored(ann, "Brw:GetInventorySerialNo"), 1u);
    EXPECT_EQ(stored(ann, "Brw:InvoiceFinanceHistory"), 1u);
}

// Every list window that checks rights of its own (the ones a person opens with Ctrl+F8 to set
// them) is offered by the editor from the menu, with the same rights: each list started
// by name, Ctrl+F8 pressed in it and what it hands the editor compared with the catalog.
TEST_F(RightsEditor, EveryListWithRightsOfItsOwnIsOfferedFromTheMenu) {
    struct Asked {
        std::mutex m;
        std::vector<std::pair<std::string, std::string>> keys;
    };
    static Asked asked;
    {
        std::lock_guard lock(asked.m);
        asked.keys.clear();
    }
    const rt::ProcedureInfo editor = *rt::find_procedure("WIN:MYSETACCESS1");
    rt::register_procedure({"WIN:MYSETACCESS1", "", "", [] {
        std::lock_guard lock(asked.m);
        asked.keys.emplace_back(tables::call_argument(0), tables::call_argument(1));
    }});
    struct Restore {
        const rt::ProcedureInfo& p;
        ~Restore() { rt::register_procedure(p); }
    } restore{editor};

    std::vector<std::string> lists;
    for (const auto& p : rt::procedures())
        if (p.name.rfind("BRW:", 0) == 0 && p.name.find("DEMO") == std::string::npos) lists.push_back(p.name);
    ASSERT_GT(lists.size(), 30u);
    ui->expect_message("*", rt::Button::Ok);  // a list's notice on opening without records
    for (const auto& name : lists) {
        SCOPED_TRACE(name);
        const size_t before = ui->windows().size();
        const int t = rt::START([name] {
            GLOBALREQUEST = 0;
            rt::call_procedure(name);
        });
        ui->wait_for([&] { return ui->windows().size() > before || !rt::thread_running(t); });
        if (rt::thread_running(t) && ui->windows().size() > before) {
            Driven w(ui.get(), ui->windows().back()->id);
            ASSERT_TRUE(w.key(rt::Key::CtrlF8));
        }
        // Closed as a person closes them, the newest first.
        ASSERT_TRUE(ui->wait_for([&] {
            if (ui->windows().size() > before) {
                Driven w(ui.get(), ui->windows().back()->id);
                if (w.has("?CLOSE") && !w.disabled("?CLOSE")) w.press("?CLOSE");
                else if (w.has("?CANCEL") && !w.disabled("?CANCEL")) w.press("?CANCEL");
                else w.close();
            }
            return ui->windows().size() <= before && !rt::thread_running(t);
        })) << name << " did not close";
    }
    const auto catalog = tables::setup::rights_catalog();
    std::lock_guard lock(asked.m);
    EXPECT_GT(asked.keys.size(), 30u);
    for (const auto& [key, rights] : asked.keys) {
        auto at = std::find_if(catalog.begin(), catalog.end(), [&](const auto& r) { return r.key == key; });
        ASSERT_NE(at, catalog.end()) << key << " is not offered";
        // Each right the window names is named alike there (a picker on its register's key
        // names fewer).
        const auto mine = tables::setup::right_headers(rights), offered = tables::setup::right_headers(at->rights);
        for (size_t bit = 0; bit < mine.size(); ++bit)
            if (!mine[bit].empty()) { EXPECT_EQ(offered[bit], mine[bit]) << key << " right " << bit; }
    }
}

}  // namespace
