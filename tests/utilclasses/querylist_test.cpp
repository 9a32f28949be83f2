// Saved queries in the settings store, dropped rows and row connectors; the name and list
// windows driven through the headless presenter.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/abc/ini/ini.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/querylist.h"
#include "tests/utilclasses/scratch.h"

namespace fs = std::filesystem;
using namespace rt::ui;

namespace {

// Gives each test its own settings folder and a headless presenter. Procedure threads run the
// windows while the test thread drives them by name.
class QueryList : public ::testing::Test {
protected:
    // The folder must be declared before the settings, which take its path, and so it also
    // outlives them.
    scratch::Folder folder{"querylist", false};
    scratch::SettingsIn settings{folder.path};
    std::shared_ptr<headless::Headless> ui = headless::install();
    // The threads have to end before the presenter is taken away, since their windows still use
    // it. A window left open shows up here as a failed wait.
    void TearDown() override {
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        set_presenter(nullptr);
    }
    // The application and procedure names form the section names in the file, such as
    // App_Brw_QUERIES, so a test that reads the file directly depends on them.
    static void setup(CFILTERLIST& f, Window& w) {
        f.APPNAME = "App";
        f.PROCNAME = "Brw";
        f.INITINI("queries.ini", abc::INIClass::NVD_INI);
        f.INIT(1, w);
        f.ADDCOL("Name", "CUS:LNAME", utilclasses::kTypeString, "@s20", 0);
        f.ADDCOL("Qty", "qty", 3, "@n9", 0);
    }
    // Runs work on a procedure thread (the windows block it) and waits for it.
    static void on_thread(std::function<void()> work) {
        // The call returns once the thread is started. A test drives the windows next and must
        // call wait_all_threads before it reads anything the work has written.
        rt::START(std::move(work));
    }
    // The object is shared by the tests, but each has a settings folder of its own, so Init is
    // called again on every use.
    static abc::INIClass& ini() {
        static abc::INIClass i;
        i.Init("queries.ini");
        return i;
    }
};

// The first SAVE asks for a name and the second reuses it without opening a window. The query must
// be overwritten in place and not listed a second time.
TEST_F(QueryList, SavedTwiceUnderOneNameTakesOneSlot) {
    on_thread([] {
        Window host("Host");
        CFILTERLIST f;
        setup(f, host);
        f.FILTERQ->push_back({"Qty", "Between", "1, 5", "DONE"});
        f.SAVE();  // asks for the name
        f.FILTERQ->back().VALUE = "2, 6";
        f.SAVE();  // the same name again
    });
    auto w = ui->wait_window("Query Name");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?QUERYNAME", "Small orders"));
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    auto& i = ini();
    // The QUERIES section lists the names, with the count under ENTRIES. The rows of a query are
    // in a section of their own that ends in its name.
    EXPECT_EQ(i.Fetch("App_Brw_QUERIES", "ENTRIES"), "1");
    EXPECT_EQ(i.Fetch("App_Brw_QUERIES", "ENTRY_1"), "Small orders");
    EXPECT_EQ(i.Fetch("App_Brw_Small orders", "ENTRIES"), "1");
    // The value is put in brackets because it holds a comma, which also separates the four parts
    // of a row.
    EXPECT_EQ(i.Fetch("App_Brw_Small orders", "ENTRY_1"), "Qty,Between,[2, 6],DONE");
}

// Follows the numbered slots of the list of names: deleting a query blanks its slot, and a later
// save takes a new number instead of the blank one.
TEST_F(QueryList, LoadDeleteAndTheNextSlot) {
    auto& i = ini();
    i.Update("App_Brw_QUERIES", "ENTRIES", "2");
    i.Update("App_Brw_QUERIES", "ENTRY_1", "First");
    i.Update("App_Brw_QUERIES", "ENTRY_2", "Second");
    // The rows are stored as ENTRY_1, ENTRY_2 and so on, in the text form that SAVE writes.
    i.UpdateQ("App_Brw_First", "ENTRY", {"Name,Equal,smith,AND", "Qty,Between,[1, 5],DONE"});
    i.UpdateQ("App_Brw_Second", "ENTRY", {"Qty,Equal,3,DONE"});
    std::string loaded_filter, loaded_name;
    // The thread fills these through references, so they stay in this scope and are read after the
    // wait below.
    size_t loaded_rows = 0;
    on_thread([&] {
        Window host("Host");
        CFILTERLIST f;
        setup(f, host);
        // LOAD holds the thread until the list window is left, so the three results are taken
        // after the selection.
        f.LOAD();  // delete Second, then select First
        loaded_rows = f.FILTERQ->size();
        loaded_name = f.CURRENTQUERY;
        loaded_filter = f.GETFILTER();
    });
    auto w = ui->wait_window("Query List");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.column("?QUERYLIST", 1), (std::vector<std::string>{"First", "Second"}));
    ASSERT_TRUE(w.select_row("?QUERYLIST", 2));
    // The answer is set up before the button is pressed, because the question appears while the
    // press is being handled.
    ui->expect_message("Ok to delete this query?", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(w.column("?QUERYLIST", 1), std::vector<std::string>{"First"});
    ASSERT_TRUE(w.select_row("?QUERYLIST", 1));
    ASSERT_TRUE(w.press("?SELECT"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(loaded_rows, 2u);
    EXPECT_EQ(loaded_name, "First");
    EXPECT_EQ(loaded_filter, "( upper(CUS:LNAME)  = 'SMITH' AND INRANGE(qty, 1, 5))");
    // The count is the highest slot used, not the number of queries that exist.
    EXPECT_EQ(i.Fetch("App_Brw_QUERIES", "ENTRIES"), "2");  // the slot stays, empty
    EXPECT_EQ(i.Fetch("App_Brw_QUERIES", "ENTRY_2"), "");
    // The rows of the deleted query go with its name, so a later query called Second would not
    // pick them up.
    EXPECT_EQ(i.Fetch("App_Brw_Second", "ENTRY_1"), "");

    on_thread([] {
        Window host("Host");
        CFILTERLIST f;
        setup(f, host);
        f.FILTERQ->push_back({"Qty", "Equal", "9", "DONE"});
        f.SAVEAS();
    });
    auto n = ui->wait_window("Query Name");
    ASSERT_TRUE(n);
    // Set up before the name is entered, since a name already in use brings up this message.
    ui->expect_message("Error!", rt::Button::Ok);
    ASSERT_TRUE(n.type("?QUERYNAME", "First"));  // taken: the window stays
    ASSERT_TRUE(n.press("?OK"));
    ASSERT_TRUE(n.is_open());
    ASSERT_TRUE(n.type("?QUERYNAME", "Third"));
    ASSERT_TRUE(n.press("?OK"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    // Slot 2 is blank, yet the new query goes to 2 + 1 = 3.
    EXPECT_EQ(i.Fetch("App_Brw_QUERIES", "ENTRIES"), "3");
    EXPECT_EQ(i.Fetch("App_Brw_QUERIES", "ENTRY_3"), "Third");
}

// A query whose last connector is AND is refused before a name is asked for. No window opens, so
// this test can run on its own thread.
TEST_F(QueryList, IncompleteQueryIsNotSaved) {
    scratch::Messages messages;
    Window host("Host");
    CFILTERLIST f;
    setup(f, host);
    f.FILTERQ->push_back({"Qty", "Equal", "1", "AND"});
    f.SAVE();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Error!");
    EXPECT_EQ(messages.shown[0].text, "Query is not terminated by 'DONE' or '...) DONE'");
    // The refusal comes before anything is written, so not even the count exists.
    EXPECT_EQ(ini().Fetch("App_Brw_QUERIES", "ENTRIES"), "");
    EXPECT_EQ(f.GETFILTER(), "");
}

// Checks how the connectors are kept right when rows come and go: the last row ends the query, and
// the rows before it lead on to the next.
TEST_F(QueryList, DroppedRowsAndConnectors) {
    Window host("Host");
    CFILTERLIST f;
    setup(f, host);
    EXPECT_EQ(f.DEFAULTOPEONDROP, "Equal");
    EXPECT_EQ(f.CONNECTOPEQ->size(), 8u);
    // The text is the column and the value, separated by a semicolon. The operator comes from
    // DEFAULTOPEONDROP.
    f.ONDROP("Name;SMITH");
    // An unknown column and a text without a separator are both ignored, which leaves one row from
    // the three drops.
    f.ONDROP("Unknown;x");
    f.ONDROP("no separator");
    ASSERT_EQ(f.FILTERQ->size(), 1u);
    f.FILTERQ->back().CONNECTION = "...) DONE";
    f.ONDROP("Qty;4");
    ASSERT_EQ(f.FILTERQ->size(), 2u);
    // The former last row changes from DONE to AND but keeps its closing parenthesis, and the new
    // row takes over the end of the query.
    EXPECT_EQ((*f.FILTERQ)[0].CONNECTION, "...) AND");
    EXPECT_EQ((*f.FILTERQ)[1].OPERATOR, "Equal");
    EXPECT_EQ((*f.FILTERQ)[1].CONNECTION, "DONE");

    // Opens the query for one more row by turning the last DONE into AND. CANCELINSERT has to undo
    // this, or the query would be left without an end.
    f.BEGININSERT();
    EXPECT_EQ((*f.FILTERQ)[1].CONNECTION, "AND");
    f.CANCELINSERT();
    EXPECT_EQ((*f.FILTERQ)[1].CONNECTION, "DONE");
    // The index counts from 0. The remaining row gives up its "...) AND" and takes the DONE of the
    // deleted row.
    f.DELETEROW(1);  // the last row: the one before takes its end
    ASSERT_EQ(f.FILTERQ->size(), 1u);
    EXPECT_EQ((*f.FILTERQ)[0].CONNECTION, "DONE");

    // The brackets let row_of read the value back whole: without them the commas in 1, 2, 3 would
    // look like further parts of the row.
    EXPECT_EQ(CFILTERLIST::row_text({"Qty", "IN", "1, 2, 3", "DONE"}), "Qty,IN,[1, 2, 3],DONE");
    auto r = CFILTERLIST::row_of("Qty,IN,[1, 2, 3],DONE");
    EXPECT_EQ(r.VALUE, "1, 2, 3");
    EXPECT_EQ(r.CONNECTION, "DONE");
    f.RESET();
    EXPECT_TRUE(f.FILTERQ->empty());
    // RESET also puts the connector offered for a new row back to DONE.
    EXPECT_EQ(f.CONEDITVAR, "DONE");
}

// ---- rows edited in place on the list ----

// A window with the query's list, its rows set up front, run on its own thread.
class QueryRows : public QueryList {
protected:
    // Closing a window ends its accept loop. This has to come first, because the base class waits
    // for the threads and a loop still running would use up the ten seconds.
    void TearDown() override {
        for (auto& s : ui->windows()) headless::Driven(ui.get(), s->id).close();
        QueryList::TearDown();
    }
    headless::Driven open(std::vector<FILTERQ_ENTRY> rows) {
        // The rows are copied into the work, which goes on running after this method has returned.
        on_thread([rows] {
            Window w("Query Rows");
            int list = w.add(ControlKind::List, "?LIST");
            int source = w.add(ControlKind::String, "?SAMPLE", "Name;SMITH");
            // The drag and the drop side must name the same kind, here Column, for the sample text
            // to be accepted by the list.
            w.set_drag_id(source, 1, "Column");
            w.set_drop_id(list, 1, "Column");
            CFILTERLIST f;
            setup(f, w);
            // setup called INIT with control 1. This call passes the number of the list control
            // that was really added.
            f.INIT(list, w);
            f.REGISTEREVENTS();
            *f.FILTERQ = rows;
            f.SHOWROWS();
            w.open();
            while (w.accept()) {
                // The dragged control has to supply its text when the drag is reported. The drop
                // that follows takes "Name;SMITH" from there through TAKEEVENT.
                if (w.event() == rt::Event::Drag) w.set_drop_text(w.contents(source));
                f.TAKEEVENT();
            }
        });
        return ui->wait_window("Query Rows");
    }
    // Fills the row being edited and ends it with Enter.
    static bool fill(headless::Driven& w, const char* column, const char* op, const char* value, const char* connector) {
        // The four edit controls stand for the columns of the row from left to right. The first
        // step that fails stops the rest, so Enter is not sent for a half-filled row.
        return w.choose("?EIP:1", column) && w.choose("?EIP:2", op) && w.type("?EIP:3", value) &&
               w.choose("?EIP:4", connector) && w.key(rt::Key::Enter, "?EIP:3");
    }
    static std::vector<std::string> connectors(const headless::Driven& w) { return w.column("?LIST", 4); }
};

// The connector decides what happens after Enter: AND asks for a further row, while DONE or "...)
// DONE" ends the input.
TEST_F(QueryRows, InsertedRowsFollowUntilOneEndsTheQuery) {
    auto w = open({});
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.hidden("?EIP:1"));
    ASSERT_TRUE(w.key(rt::Key::Insert, "?LIST"));
    ASSERT_FALSE(w.hidden("?EIP:1"));
    // Cell rows count from 1, so this is the first row of the list.
    EXPECT_EQ(w.find("?EIP:3")->cell_row, 1);
    EXPECT_EQ(w.value("?EIP:4"), "DONE");
    ASSERT_TRUE(fill(w, "Name", "Equal", "SMITH", "AND"));
    // The connector asks for another row: a new one is being edited.
    ASSERT_EQ(w.find("?EIP:1")->cell_row, 2);
    ASSERT_TRUE(fill(w, "Qty", "Greater Than", "5", "...) DONE"));
    EXPECT_TRUE(w.hidden("?EIP:1"));
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"Name", "Qty"}));
    EXPECT_EQ(w.column("?LIST", 3), (std::vector<std::string>{"SMITH", "5"}));
    EXPECT_EQ(connectors(w), (std::vector<std::string>{"AND", "...) DONE"}));
    // Another insert opens the query again; cancelling it ends the query as before.
    ASSERT_TRUE(w.key(rt::Key::Insert, "?LIST"));
    // While the third row is being edited, the second has lost its end and the new one holds it.
    // Esc removes the new row and gives "...) DONE" back to the second.
    EXPECT_EQ(connectors(w), (std::vector<std::string>{"AND", "...) AND", "DONE"}));
    ASSERT_TRUE(w.key(rt::Key::Esc, "?EIP:2"));
    EXPECT_EQ(connectors(w), (std::vector<std::string>{"AND", "...) DONE"}));
}

// A double click on an empty list starts an insert. After Esc no blank row may remain, and the
// window itself stays open.
TEST_F(QueryRows, ACancelledInsertLeavesAnEmptyListEmpty) {
    auto w = open({});
    ASSERT_TRUE(w.key(rt::Key::MouseLeft2, "?LIST"));  // a double click on the empty list
    ASSERT_FALSE(w.hidden("?EIP:1"));
    ASSERT_TRUE(w.key(rt::Key::Esc, "?EIP:1"));
    EXPECT_TRUE(w.column("?LIST", 1).empty());
    EXPECT_TRUE(w.hidden("?EIP:1"));
    EXPECT_TRUE(w.is_open());
}

// Rows behind a DONE could not be part of the query, so ending it at the second of three rows
// removes the third.
TEST_F(QueryRows, EditingAMiddleRowToEndTheQueryDropsTheRowsAfterIt) {
    auto w = open({{"Name", "Equal", "A", "AND"}, {"Qty", "Equal", "1", "OR"}, {"Qty", "Equal", "2", "DONE"}});
    ASSERT_TRUE(w.activate_row("?LIST", 2));
    EXPECT_EQ(w.value("?EIP:3"), "1");
    ASSERT_TRUE(w.type("?EIP:3", "7"));
    ASSERT_TRUE(w.choose("?EIP:4", "DONE"));
    ASSERT_TRUE(w.key(rt::Key::Enter, "?EIP:3"));
    EXPECT_EQ(w.column("?LIST", 3), (std::vector<std::string>{"A", "7"}));
    EXPECT_EQ(connectors(w), (std::vector<std::string>{"AND", "DONE"}));
}

// After the first deletion A, AND and 2, DONE are left. After the second A is alone and ends the
// query, until the dropped row makes it AND again.
TEST_F(QueryRows, DeletingRowsAndDroppingOne) {
    auto w = open({{"Name", "Equal", "A", "AND"}, {"Qty", "Equal", "1", "OR"}, {"Qty", "Equal", "2", "DONE"}});
    // A middle row: the others keep their connectors; the last: the one before takes its end.
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_TRUE(w.key(rt::Key::Delete, "?LIST"));
    EXPECT_EQ(connectors(w), (std::vector<std::string>{"AND", "DONE"}));
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_TRUE(w.key(rt::Key::Delete, "?LIST"));
    EXPECT_EQ(connectors(w), (std::vector<std::string>{"DONE"}));
    // "column;value" dragged onto the list adds a row that ends the query.
    ASSERT_TRUE(w.drag("?SAMPLE", w, "?LIST"));
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"Name", "Name"}));
    EXPECT_EQ(w.column("?LIST", 3), (std::vector<std::string>{"A", "SMITH"}));
    EXPECT_EQ(connectors(w), (std::vector<std::string>{"AND", "DONE"}));
}

}  // namespace
