// The demonstration window of every control kind, and the browse opened as a picker.
#include "tests/abc_window/fixture.h"

#include <set>

#include "platform/rt/procedures.h"

using namespace rt::ui;

using DemoTest = DemoFixture;

TEST_F(DemoTest, EveryControlKindWorks) {
    const auto* proc = rt::find_procedure("win:demo");
    ASSERT_TRUE(proc);
    ASSERT_TRUE(rt::find_procedure("BRW:DEMO"));
    rt::START(proc->run);
    auto w = ui->wait_window("Every Control");
    ASSERT_TRUE(w);
    std::set<ControlKind> kinds;
    for (const auto& c : w.snapshot()->controls) kinds.insert(c.kind);
    // The set drops repeats, so its size is the number of different kinds. The sum holds as long
    // as Line is the last kind and the values run from 0.
    EXPECT_EQ(kinds.size(), size_t(ControlKind::Line) + 1);  // one of each

    EXPECT_EQ(w.text("?TOTAL"), "Total: 3,703.50");
    ASSERT_TRUE(w.type("?PRICE", "10"));
    ASSERT_TRUE(w.type("?QTY", "5"));
    // 10 times 5; each accepted entry brings the total up to date.
    EXPECT_EQ(w.text("?TOTAL"), "Total: 50.00");
    ASSERT_TRUE(w.type("?QTY", "500"));
    // This message is waited for and answered by hand, not lined up beforehand, so that its text
    // can be read while it is open.
    auto box = ui->wait_message("Invalid Entry");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "Quantity: The number must be from 1 to 99");  // named by its prompt
    ASSERT_TRUE(ui->answer("Invalid Entry", rt::Button::Ok));
    EXPECT_EQ(w.text("?QTY"), "500");             // kept for the person to mend
    EXPECT_EQ(w.text("?TOTAL"), "Total: 50.00");  // out of range: rejected, nothing recomputed
    // A good quantity replaces the refused one before another control is used, so the refusal
    // can't get in the way of the next steps.
    ASSERT_TRUE(w.type("?QTY", "5"));
    ASSERT_TRUE(w.check("?TAXABLE", false));
    EXPECT_EQ(w.text("?TAXABLE"), "0");

    ASSERT_TRUE(w.choose_tab("?TAB2"));
    ASSERT_TRUE(w.press("?KIND:TRADE"));
    EXPECT_EQ(w.text("?KIND"), "Trade");
    ASSERT_TRUE(w.choose("?PAYMENT", "Card"));
    EXPECT_EQ(w.text("?PAYMENT"), "Card");
    ASSERT_TRUE(w.type("?PAYMENT", "Barter"));
    EXPECT_EQ(w.text("?PAYMENT"), "Card");  // a drop list takes only its own choices
    ASSERT_TRUE(w.type("?CITY", "Hull"));  // a combo takes typed text
    EXPECT_EQ(w.text("?CITY"), "Hull");
    auto rows = w.rows("?LIST");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0].text, "Pears");
    EXPECT_EQ(rows[1][0].fg, 255);

    ASSERT_TRUE(w.choose_tab("?SHEET", 3));
    // The bar moves without any input from the test, so wait until it shows something other than
    // its start.
    ASSERT_TRUE(ui->wait_for([&] { return w.text("?PROGRESS") != "" && w.text("?PROGRESS") != "0"; }));
    ASSERT_TRUE(w.key(rt::Key::MouseLeft, "?REGION"));
    EXPECT_EQ(w.text("?TOTAL"), "Region clicked");

    ASSERT_TRUE(w.press("?TOOLASK"));
    ASSERT_TRUE(ui->answer("Question", "No"));
    // Answering No leaves the caption as it was.
    EXPECT_EQ(w.text("?ASK"), "&Ask");
    // The file choice has to be lined up before the menu item asks for it.
    ui->expect_file(std::string("pic/logo.png"));
    ASSERT_TRUE(w.press("?OPENITEM"));
    EXPECT_EQ(w.text("?IMAGE"), "pic/logo.png");
    ASSERT_TRUE(w.press("?EXITITEM"));
    EXPECT_TRUE(ui->wait_closed(w));
}

TEST_F(DemoTest, BrowseAsAPickerLeavesTheChosenRecord) {
    std::string picked;
    int response = 0;
    rt::START([&] {
        demo::make_sample(15);
        // The request is set on the browse's own thread before the call; with it the browse shows
        // ?SELECT and makes it the default button.
        demo::request() = 4;
        demo::BRW_DEMO();
        response = demo::response();
        // Read straight after the browse returns, on the same thread, while the buffer still holds
        // the chosen record.
        picked = demo::DEM().Code;
    });
    auto w = ui->wait_window("Demonstration Browse");
    ASSERT_TRUE(w);
    EXPECT_FALSE(w.hidden("?SELECT"));
    EXPECT_TRUE(w.find("?SELECT")->is_default);
    ASSERT_TRUE(w.select_row("?LIST", 4));
    ASSERT_TRUE(w.press("?SELECT"));
    ASSERT_TRUE(ui->wait_closed(w));
    // The window closes before the thread has copied its results, so both variables are read only
    // after the thread has ended.
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);
    EXPECT_EQ(picked, "C000004");
}
