/*
 * Drives the window for choosing a tag set through the headless user interface and checks what it
 * leaves behind. Each test opens the window on a thread, works its controls by name, and then
 * waits for that thread to end. The answer and the chosen set are read after that wait, from
 * copies the thread left in the fixture.
 */
#include "data/globals/globals.h"
#include "data/tags/select_tag_set.h"
#include "data/tags/tag_sets.h"
#include "platform/rt/ui/headless/headless.h"
#include "tests/data_tags/fixture.h"

namespace {

using rt::ui::headless::Driven;

// The window runs on a procedure thread of its own; the test drives it as a person would.
class SelectTagSet : public TagsTest {
protected:
    std::shared_ptr<rt::ui::headless::Headless> ui;
    // Starts at a value that none of the three answers uses: 1 for a set chosen, 2 for Cancel, 0
    // for a closed window.
    int response = -1;
    int16_t chosen = 0;
    std::string chosen_description;
    int thread = 0;

    void SetUp() override {
        TagsTest::SetUp();
        rt::set_message_handler(nullptr);
        ui = rt::ui::headless::install();
    }
    Driven open(const char* mode) {
        // The lambda writes through this, so a test must call finish() before the fixture goes
        // away. The mode is held as a bare pointer, which suits the string literals passed here.
        thread = rt::START([this, mode] {
            ST::SELECTTAGSET(mode, "Customers");
            response = GLOBALRESPONSE;
            chosen = TS_.Tbl;
            chosen_description = TS_.Description;
        });
        return ui->wait_window("Select Tag Set");
    }
    void finish() { ASSERT_TRUE(rt::wait_thread(thread, std::chrono::seconds(30))); }
    void add(Driven& w, const std::string& description, bool ok = true) {
        ASSERT_TRUE(w.press("?INSERT"));
        auto d = ui->wait_window("Tag Set");
        ASSERT_TRUE(d);
        d.type("?TS_:DESCRIPTION", description);
        ASSERT_TRUE(d.press(ok ? "?OK" : "?CANCEL"));
        ui->wait_closed(d);
        // Waits for the procedure to come to rest after the form has closed, so that a test reads
        // the list with the change in it.
        ui->wait_settled(thread);
    }
    static std::vector<std::string> descriptions(Driven& w) { return w.column("?LIST", 3); }
};

TEST_F(SelectTagSet, SaveModeAddsRenamesDeletesAndChooses) {
    Driven w = open("S");
    EXPECT_EQ(w.text("?SELECT"), "&Save");
    EXPECT_TRUE(w.disabled("?SELECT"));
    EXPECT_TRUE(w.disabled("?DELETE"));
    add(w, "Spring mailing");
    add(w, "Never kept", false);
    add(w, "Autumn mailing");
    EXPECT_EQ(descriptions(w), (std::vector<std::string>{"Autumn mailing", "Spring mailing"}));
    EXPECT_EQ(w.selected("?LIST"), 1);  // the new set's row

    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_TRUE(w.press("?CHANGE"));
    auto d = ui->wait_window("Tag Set");
    EXPECT_EQ(d.value("?TS_:DESCRIPTION"), "Spring mailing");
    d.type("?TS_:DESCRIPTION", "Big spring mailing");
    d.press("?OK");
    ui->wait_closed(d);
    ui->wait_settled(thread);
    EXPECT_EQ(descriptions(w), (std::vector<std::string>{"Autumn mailing", "Big spring mailing"}));

    // The answer is lined up before the press that raises the question; after a No both rows must
    // stay.
    ui->expect_message("Are you sure?", rt::Button::No);
    ASSERT_TRUE(w.select_row("?LIST", 1));
    w.press("?DELETE");
    EXPECT_EQ(descriptions(w).size(), 2u);
    ui->expect_message("Are you sure?", rt::Button::Yes);
    w.press("?DELETE");
    EXPECT_EQ(descriptions(w), (std::vector<std::string>{"Big spring mailing"}));

    ASSERT_TRUE(w.select_row("?LIST", 1));
    w.press("?SELECT");
    finish();
    EXPECT_EQ(response, 1);
    // Spring mailing was the first set saved, so it holds number -1, and the rename kept that
    // number.
    EXPECT_EQ(chosen, -1);
    EXPECT_EQ(chosen_description, "Big spring mailing");
}

TEST_F(SelectTagSet, LoadModeWithoutSetsOnlyCancels) {
    tags::insert_tag_set("Stock", "another source");
    Driven w = open("L");
    EXPECT_EQ(w.text("?SELECT"), "&Load");
    for (const char* b : {"?SELECT", "?CHANGE", "?DELETE", "?INSERT"}) EXPECT_TRUE(w.disabled(b)) << b;
    EXPECT_TRUE(w.rows("?LIST").empty());
    w.press("?CANCEL");
    finish();
    EXPECT_EQ(response, 2);
}

TEST_F(SelectTagSet, ClosingTheWindowAnswersZero) {
    tags::insert_tag_set("Customers", "Kept");
    Driven w = open("L");
    EXPECT_FALSE(w.disabled("?SELECT"));
    w.close();
    finish();
    EXPECT_EQ(response, 0);
}

}  // namespace
