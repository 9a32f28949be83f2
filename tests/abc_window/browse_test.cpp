// The demonstration browse and form driven the way a person uses them.
#include "tests/abc_window/fixture.h"

#include "platform/abc/window/browse.h"

#include "platform/rt/error.h"

using namespace rt::ui;
using rt::Event;

namespace {

// The window runs on a thread started here while the test body plays the person at it, so the test
// learns about the browse only through the driver and the file.
class BrowseTest : public DemoFixture {
protected:
    // The sample is made on the same thread just before the browse opens, so the records are in
    // the file by the time the window comes up. The caller gets the window by its title and has to
    // test it before use.
    headless::Driven open_browse(int records) {
        // The count is captured by value because the thread goes on running after this method has
        // returned.
        rt::START([records] {
            demo::make_sample(records);
            demo::BRW_DEMO();
        });
        return ui->wait_window("Demonstration Browse");
    }
    // Count of records in the file, read on a thread of its own.
    int64_t records() {
        // No count can be -1, so a thread that never reaches RECORDS can't pass for an empty file.
        int64_t n = -1;
        int t = rt::START([&] {
            rt::file::OPEN(demo::DEMO());
            n = rt::file::RECORDS(demo::DEMO());
            rt::file::CLOSE(demo::DEMO());
        });
        rt::wait_thread(t, std::chrono::seconds(5));
        return n;
    }
};

// Columns count from 1 here, while the cells of rows() count from 0. Column 1 is the code only on
// the code tab; the name tab puts the name first.
std::vector<std::string> codes(const headless::Driven& w, int col = 1) { return w.column("?LIST", col); }

}  // namespace

TEST_F(BrowseTest, ShowsAPageAndMovesThroughTheFile) {
    auto w = open_browse(100);
    ASSERT_TRUE(w);
    auto c = codes(w);
    // The list holds one page of 12 rows, not the 100 records of the file.
    ASSERT_EQ(c.size(), 12u);
    EXPECT_EQ(c.front(), "C000001");
    EXPECT_EQ(c.back(), "C000012");
    EXPECT_EQ(w.selected("?LIST"), 1);
    EXPECT_EQ(w.headers("?LIST").at(0), "Code");

    // A page down moves on by the whole page: the first row goes from C000001 to C000001 + 12 =
    // C000013.
    ASSERT_TRUE(w.scroll("?LIST", Event::PageDown));
    EXPECT_EQ(codes(w).front(), "C000013");
    ASSERT_TRUE(w.scroll("?LIST", Event::ScrollBottom));
    EXPECT_EQ(codes(w).back(), "C000100");
    EXPECT_EQ(w.selected("?LIST"), 12);
    // At the bottom a row down moves nothing; a row up moves the selection only.
    ASSERT_TRUE(w.scroll("?LIST", Event::ScrollDown));
    EXPECT_EQ(codes(w).back(), "C000100");
    ASSERT_TRUE(w.scroll("?LIST", Event::PageDown));
    EXPECT_EQ(codes(w).back(), "C000100");
    ASSERT_TRUE(w.scroll("?LIST", Event::ScrollTop));
    EXPECT_EQ(codes(w).front(), "C000001");
    ASSERT_TRUE(w.scroll("?LIST", Event::ScrollUp));
    EXPECT_EQ(codes(w).front(), "C000001");
    // Selection follows one row past the page: the page slides by one.
    ASSERT_TRUE(w.select_row("?LIST", 12));
    // Row 12 is the last on the page, so this step can't be met by moving the selection: C000001
    // leaves at the top and C000013 comes in at the bottom.
    ASSERT_TRUE(w.scroll("?LIST", Event::ScrollDown));
    EXPECT_EQ(codes(w).front(), "C000002");
    EXPECT_EQ(codes(w).back(), "C000013");
    // Only one record lies above C000002, so the page up stops at the start of the file instead of
    // moving 12 rows.
    ASSERT_TRUE(w.scroll("?LIST", Event::PageUp));
    EXPECT_EQ(codes(w).front(), "C000001");
}

TEST_F(BrowseTest, RowColoursAndTheSelectedRecordInTheBuffer) {
    auto w = open_browse(30);
    // Record 9 has a negative amount: red text in every column, black on aqua when selected.
    auto rows = w.rows("?LIST");
    ASSERT_GE(rows.size(), 9u);
    for (const auto& cell : rows[8]) {
        // Red is the low byte of a colour, which makes 0x0000FF red and 0xFFFF00 aqua. A cell with
        // no colour of its own gives -1, as in row 0 below.
        EXPECT_EQ(cell.fg, 0x0000FF);
        EXPECT_EQ(cell.bg, -1);
        EXPECT_EQ(cell.sel_fg, 0);
        EXPECT_EQ(cell.sel_bg, 0xFFFF00);
    }
    for (const auto& cell : rows[0]) EXPECT_EQ(cell.fg, -1);
    ASSERT_TRUE(w.select_row("?LIST", 9));
    // The information string shows the selected record's amount.
    EXPECT_EQ(w.text("?DEM:AMOUNT"), rows[8][3].text);
    // The literal pins the format too; the comparison above would also pass if both texts were
    // wrong in the same way.
    EXPECT_EQ(w.text("?DEM:AMOUNT"), "-9.00");
}

TEST_F(BrowseTest, TabsSortAndTheLocatorFindsAPrefix) {
    auto w = open_browse(60);
    // The caption of the current tab is red and that of the other tab is 0, so the colour has to
    // move with the choice.
    EXPECT_EQ(w.font_color("?TAB1"), 0x0000FF);
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 2));
    EXPECT_EQ(w.font_color("?TAB2"), 0x0000FF);
    EXPECT_EQ(w.font_color("?TAB1"), 0);
    EXPECT_EQ(w.headers("?LIST").at(0), "Name");
    auto names = w.column("?LIST", 1);
    // Names are compared without regard to case, because a plain comparison would put every
    // capital before the small letters.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }));
    // The new order keeps the selected record in view.
    EXPECT_EQ(names[size_t(w.selected("?LIST") - 1)], "Hughes 1");
    // Starting from Abbott at the top makes sure that the locator has to move the selection to
    // reach a Jones.
    ASSERT_TRUE(w.scroll("?LIST", Event::ScrollTop));
    EXPECT_EQ(w.column("?LIST", 1).front().rfind("Abbott", 0), 0u);
    ASSERT_TRUE(w.type("?SNAME", "jon"));
    int sel = w.selected("?LIST");
    // With no row selected, sel - 1 would wrap round to a huge index, so the test stops here
    // first.
    ASSERT_GE(sel, 1);
    EXPECT_EQ(w.column("?LIST", 1)[size_t(sel - 1)].rfind("Jones", 0), 0u);
    EXPECT_EQ(w.text("?SNAME"), "jon");
    // The code tab keeps its own order and locator.
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 1));
    EXPECT_EQ(w.headers("?LIST").at(0), "Code");
    // Of the codes C000001 to C000060 only C000050 to C000059 begin with this prefix, whatever the
    // case, and the locator stops at the first of them. C000005 has one more zero before its 5 and
    // doesn't match.
    ASSERT_TRUE(w.type("?SCODE", "c00005"));
    EXPECT_EQ(w.column("?LIST", 1)[size_t(w.selected("?LIST") - 1)], "C000050");
    // Past the last key: the list shows the end of the file.
    ASSERT_TRUE(w.type("?SCODE", "ZZZ"));
    EXPECT_EQ(codes(w).back(), "C000060");
}

TEST_F(BrowseTest, AddChangeAndDeleteThroughTheForm) {
    auto w = open_browse(20);
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add a Demonstration Record");
    ASSERT_TRUE(f);
    // Typed in small letters on purpose: the entry turns the code into capitals.
    ASSERT_TRUE(f.type("?DEM:CODE", "b100"));
    EXPECT_EQ(f.text("?DEM:CODE"), "B100");
    ASSERT_TRUE(f.type("?DEM:NAME", "Newcomer"));
    ASSERT_TRUE(f.type("?DEM:AMOUNT", "-12.5"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    // The browse shows the stored record, selected, in its place in the order.
    auto c = codes(w);
    int sel = w.selected("?LIST");
    ASSERT_GE(sel, 1);
    EXPECT_EQ(c[size_t(sel - 1)], "B100");
    EXPECT_EQ(w.rows("?LIST")[size_t(sel - 1)][0].fg, 0x0000FF);
    // The 20 sample records and the new one.
    EXPECT_EQ(records(), 21);

    // No row is chosen first: Change takes the selected record, which is still the one just added.
    // That also proves the selection after the insert.
    ASSERT_TRUE(w.press("?CHANGE"));
    f = ui->wait_window("Change a Demonstration Record");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?DEM:NAME"), "Newcomer");
    // Typed as -12.5, the amount comes back from the file with the two decimals of its picture.
    EXPECT_EQ(f.text("?DEM:AMOUNT"), "-12.50");
    ASSERT_TRUE(f.type("?DEM:NAME", "Renamed"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(w.column("?LIST", 2)[size_t(w.selected("?LIST") - 1)], "Renamed");

    // Declining the confirmation keeps the record; confirming deletes it.
    ui->expect_message("Confirm Delete", rt::Button::No);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(records(), 21);
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(records(), 20);
    c = codes(w);
    EXPECT_EQ(std::count(c.begin(), c.end(), "B100"), 0);
}

TEST_F(BrowseTest, CancelledInsertLeavesNoRecordAndAMissingCodeStopsTheSave) {
    auto w = open_browse(5);
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add a Demonstration Record");
    ASSERT_TRUE(f);
    // The 5 sample records and the reserved one, seen from another thread. Cancel has to take the
    // reserved one out again, which the count of 5 below checks.
    EXPECT_EQ(records(), 6);  // the number is reserved while the form is open
    // OK without a code: the pass stops with a message and the form stays open.
    ui->expect_message("Hey!...", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    EXPECT_TRUE(f.is_open());
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].request.text, "Please enter a code.");
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(records(), 5);
    // Five records are fewer than a page, so here the length of the list is the number of records.
    EXPECT_EQ(codes(w).size(), 5u);
}

TEST_F(BrowseTest, DoubleClickChangesAndPopupMimicsButtons) {
    auto w = open_browse(8);
    // Activating a row is the double click; row 3 in code order is C000003.
    ASSERT_TRUE(w.activate_row("?LIST", 3));
    auto f = ui->wait_window("Change a Demonstration Record");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?DEM:CODE"), "C000003");
    // Cancelled so that the file still holds 8 records for the delete below.
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    // The right-click menu offers the buttons; its Delete acts as the button.
    ui->expect_popup("Delete");
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(w.right_click("?LIST"));
    // The count is polled rather than read once, so the test doesn't depend on the delete being
    // finished when right_click returns. One of 8 records goes, which leaves 7.
    ASSERT_TRUE(ui->wait_for([&] { return records() == 7; }));
    auto menus = ui->popups();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], (std::vector<std::string>{"&Insert", "&Change", "&Delete", "-", "&Query"}));
}

TEST_F(BrowseTest, QueryFormFiltersTheList) {
    auto w = open_browse(40);
    ASSERT_TRUE(w.press("?QUERY"));
    auto q = ui->wait_window("Query");
    ASSERT_TRUE(q);
    // The asterisk stands for any ending, and case doesn't matter: jones* keeps the names that
    // begin with Jones.
    ASSERT_TRUE(q.type("?QBE2", "jones*"));
    ASSERT_TRUE(q.press("?QBE:OK"));
    ASSERT_TRUE(ui->wait_closed(q));
    auto names = w.column("?LIST", 2);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(names.empty());
    for (const auto& n : names) EXPECT_EQ(n.rfind("Jones", 0), 0u) << n;
    // Clear brings every record back.
    ASSERT_TRUE(w.press("?QUERY"));
    q = ui->wait_window("Query");
    ASSERT_TRUE(q.press("?QBE:CLEAR"));
    ASSERT_TRUE(ui->wait_closed(q));
    EXPECT_EQ(codes(w).front(), "C000001");
    // A full page again, out of the 40 records.
    EXPECT_EQ(codes(w).size(), 12u);
}

TEST_F(BrowseTest, EmptyFileDisablesChangeAndDelete) {
    auto w = open_browse(0);
    EXPECT_TRUE(w.rows("?LIST").empty());
    EXPECT_TRUE(w.disabled("?CHANGE"));
    EXPECT_TRUE(w.disabled("?DELETE"));
    EXPECT_FALSE(w.disabled("?INSERT"));
    EXPECT_TRUE(w.hidden("?SELECT"));  // not opened to select
    // The driver refuses to press a disabled button, so false is the right answer here.
    EXPECT_FALSE(w.press("?CHANGE"));
    ASSERT_TRUE(w.press("?CLOSE"));
    EXPECT_TRUE(ui->wait_closed(w));
}

TEST_F(BrowseTest, RegainingFocusShowsRecordsAddedElsewhere) {
    auto w = open_browse(10);
    int t = rt::START([] {
        auto& f = demo::DEMO();
        rt::file::OPEN(f);
        demo::DEM() = demo::DemoRecord{};
        demo::DEM().RecordNo = 99;
        // Sorts after C000003 and before C000004, so the record belongs at index 3 of the list.
        demo::DEM().Code = "C000003A";
        demo::DEM().Name = "Elsewhere";
        rt::file::ADD(f);
        rt::file::CLOSE(f);
    });
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(5)));
    // The list still shows its old rows although the record is in the file; this proves that the
    // later change comes from the window regaining focus.
    EXPECT_EQ(codes(w)[3], "C000004");
    ASSERT_TRUE(w.activate_window());
    EXPECT_EQ(codes(w)[3], "C000003A");
    EXPECT_EQ(codes(w).front(), "C000001");
}

TEST_F(BrowseTest, FilterAndRangeLimitAnOrder) {
    // Two orders over one view: codes C000003..C000008 only, and names of active records only.
    std::vector<std::string> ranged, filtered;
    int t = rt::START([&] {
        demo::make_sample(20);
        demo::RELATE_DEMO().Open();
        {
            auto& rec = demo::DEM();
            Window w("Limits");
            int list = w.add(ControlKind::List, "?LIST");
            // Room for 50 rows, more than the 20 records, so neither result is cut off by a page.
            w.set_items(list, 50);
            abc::WindowManager wm;
            wm.SetWindow(w);
            rt::file::View view(demo::DEMO());
            Queue q;
            abc::BrowseClass brw;
            brw.Init(list, view, q, &demo::RELATE_DEMO(), wm);
            demo::DemoRecord low, high;
            low.Code = "C000003";
            high.Code = "C000008";
            brw.AddSortOrder(demo::demo_key(3));
            // A filter or range belongs to the order added last before it. This one limits the
            // name order only, and AddRange below limits the code order only.
            brw.SetFilter([&rec] { return rec.Active != 0; });
            brw.AddSortOrder(demo::demo_key(1));
            brw.AddRange(1, &low, &high);
            brw.AddField(rec.Code);
            brw.AddField(rec.Active);
            // Orders are numbered as they were added: 1 is the filtered names, 2 the ranged codes.
            // The queue is already filled when SetSort returns, with the fields in AddField order,
            // so r[0] is the code and r[1] the active flag.
            brw.SetSort(2, true);
            for (auto& r : q) ranged.push_back(r[0]);
            brw.SetSort(1, true);
            for (auto& r : q) filtered.push_back(r[1]);
        }
        // The inner block has ended, so the browse, its view and the window are gone before the
        // file is closed.
        demo::RELATE_DEMO().Close();
    });
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(10)));
    // Both limits are included. Any six codes in a row hold two inactive records, so a full six
    // also shows that the filter of the other order isn't applied here.
    EXPECT_EQ(ranged, (std::vector<std::string>{"C000003", "C000004", "C000005", "C000006", "C000007", "C000008"}));
    // 20 records less 6 inactive ones leave 14.
    EXPECT_EQ(filtered.size(), 14u);  // every third record is inactive
    EXPECT_EQ(std::count(filtered.begin(), filtered.end(), "0"), 0);
}
