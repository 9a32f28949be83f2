// The browse with View and Copy buttons over the demonstration file, driven as a person does.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/demo/demo.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/headless/headless.h"
#include "routines/utilclasses/vsbrowse.h"

using namespace rt::ui;
using abc::Level;

namespace {

// Counted on the browse's thread and read on the test's.
std::atomic<int> view_pressed{0};

// A browse of the demonstration file; `default_button` is the window's default ("" none).
void browse(std::string default_button) {
    demo::DemoRecord& rec = demo::DEM();
    Window w("Copy Browse");
    int list = w.add(ControlKind::List, "?LIST");
    w.set_format(list, "50L(2)|M~Code~@s10@120L(2)|M~Name~@s30@");
    int ins = w.add(ControlKind::Button, "?INSERT", "&Add");
    int chg = w.add(ControlKind::Button, "?CHANGE", "&Change");
    int view = w.add(ControlKind::Button, "?VIEW", "&View");
    int copy = w.add(ControlKind::Button, "?COPY", "C&opy");
    int cls = w.add(ControlKind::Button, "?CLOSE", "Close");
    if (!default_button.empty()) w.set_default(w.feq(default_button));
    rt::file::View v(demo::DEMO());
    Queue queue;
    VSBROWSECLASS brw;
    // The window manager for this browse. It opens the file before the window, closes it after the
    // base Kill, and sends the browse's requests to the update form.
    struct ThisWindow : abc::WindowManager {
        int view = 0;
        Level Init() override {
            WindowManager::Init();
            if (demo::RELATE_DEMO().Open() != Level::Benign) return Level::Fatal;
            // Set only after a successful open, so Kill does not close a file that was never
            // opened.
            FilesOpened = true;
            Open();
            return Level::Benign;
        }
        Level Kill() override {
            Level l = WindowManager::Kill();
            if (FilesOpened) demo::RELATE_DEMO().Close();
            return l;
        }
        // Number 1 is the AskProcedure set below. The request is handed over through
        // demo::request(), the form runs to its end on this thread, and its response goes back to
        // the browse. Other numbers go to the base class.
        int Run(int number, int request) override {
            if (number != 1) return WindowManager::Run(number, request);
            demo::request() = request;
            demo::UPD_DEMO();
            return demo::response();
        }
        using WindowManager::Run;
        Level TakeAccepted() override {
            // Counted before the base class acts on the press, and whichever way the press came
            // about: click, double click or Enter.
            if (window().field() == view) ++view_pressed;
            return WindowManager::TakeAccepted();
        }
    } tw;
    // A local class cannot use the function's variables, so it gets the control's number as a
    // member.
    tw.view = view;
    tw.SetWindow(w);
    tw.FirstField = list;
    tw.AddItem(cls, abc::Response::Cancelled);
    // Ties the list, view and queue to the window manager. The buttons, the order and the columns
    // are set afterwards and must be complete before Run.
    brw.Init(list, v, queue, &demo::RELATE_DEMO(), tw);
    brw.InsertControl = ins;
    brw.ChangeControl = chg;
    brw.VIEWCONTROL = view;
    brw.COPYCONTROL = copy;
    brw.AskProcedure = 1;
    brw.AddSortOrder(demo::demo_key(1));
    // The fields are added in the order of the columns in the list's format: code, then name.
    brw.AddField(rec.Code);
    brw.AddField(rec.Name);
    // Returns when the window is closed, so the view, queue and browse on this stack live as long
    // as the window does.
    tw.Run();
}

class VsBrowse : public ::testing::Test {
protected:
    // Each test has a data folder named after it, in the current folder. It is deleted first, so
    // records from an earlier run cannot change the row counts.
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(name);
        demo::set_path(name + "/Demo.tps");
        ui = headless::install();
        view_pressed = 0;
    }
    void TearDown() override {
        // Windows a test left open would keep their threads alive. They are closed and waited for
        // before the presenter is removed, as those threads still use it.
        for (auto& s : ui->windows()) headless::Driven(ui.get(), s->id).close();
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        set_presenter(nullptr);
    }
    headless::Driven open(int records, const std::string& default_button) {
        // The values are captured by copy because the thread outlives this call. The sample is
        // made there before the browse opens, so the window returned already has its records to
        // show.
        rt::START([records, default_button] {
            demo::make_sample(records);
            browse(default_button);
        });
        return ui->wait_window("Copy Browse");
    }
    std::shared_ptr<headless::Headless> ui;
};

TEST_F(VsBrowse, ViewAndCopyFollowWhetherTheListHasRows) {
    auto w = open(0, "");
    ASSERT_TRUE(w);
    // With no rows there is nothing to view or copy.
    EXPECT_TRUE(w.disabled("?VIEW"));
    EXPECT_TRUE(w.disabled("?COPY"));
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add a Demonstration Record");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?DEM:CODE", "A1"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    // The browse refreshes on its own thread after the form has closed, so the button's change is
    // waited for rather than read at once.
    ASSERT_TRUE(ui->wait_for([&] { return !w.disabled("?COPY"); }));
    EXPECT_FALSE(w.disabled("?VIEW"));
}

TEST_F(VsBrowse, DoubleClickAndEnterPressTheDefaultButtonOnly) {
    // The View button is the default: it is pressed, and no change form opens.
    auto w = open(5, "?VIEW");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.activate_row("?LIST", 2));
    ASSERT_TRUE(w.key(rt::Key::Enter, "?LIST"));
    // One press from the double click and one from Enter.
    ASSERT_TRUE(ui->wait_for([] { return view_pressed == 2; }));
    EXPECT_FALSE(ui->window("Change a Demonstration Record"));
    // Closed before the next browse opens, since both have the same caption and wait_window looks
    // for that.
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    // The Change button as the default opens the form once, on the row double-clicked.
    w = open(5, "?CHANGE");
    ASSERT_TRUE(w.activate_row("?LIST", 3));
    auto f = ui->wait_window("Change a Demonstration Record");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?DEM:CODE"), "C000003");
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_FALSE(ui->window("Change a Demonstration Record"));
    // Unchanged: with Change as the default, the double click did not press View.
    EXPECT_EQ(view_pressed, 2);
}

TEST_F(VsBrowse, CopyInsertsACopyOfTheCurrentRecord) {
    auto w = open(4, "");
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_TRUE(w.press("?COPY"));
    auto f = ui->wait_window("Add a Demonstration Record");
    ASSERT_TRUE(f);
    const std::string name = f.text("?DEM:NAME");
    // The second row has index 1 in the column. The insert form opens already filled from that
    // row.
    EXPECT_EQ(name, w.column("?LIST", 2)[1]);
    EXPECT_FALSE(name.empty());
    // A code of its own lets the new row be told from the one it was copied from.
    ASSERT_TRUE(f.type("?DEM:CODE", "COPY1"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    // Four sample records and the copy make five.
    ASSERT_TRUE(ui->wait_for([&] { return w.column("?LIST", 1).size() == 5; }));
    const auto codes = w.column("?LIST", 1), names = w.column("?LIST", 2);
    // The row is looked up by its code, as its place depends on the sort order.
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == "COPY1") { EXPECT_EQ(names[i], name); }
}

}  // namespace
