// Required fields, driven through the headless presenter.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/reqfields.h"
#include "tests/utilclasses/scratch.h"

namespace {

using namespace rt::ui;

// Runs a small customer window on its own thread. The test types and presses through the presenter
// and reads the result of the Save button from incomplete.
class RequiredFields : public ::testing::Test {
protected:
    std::shared_ptr<headless::Headless> ui;
    // Written by the window's thread and read by the test's, hence atomic. -1 means Save has not
    // been handled yet.
    std::atomic<int> incomplete{-1};
    void SetUp() override {
        ui = headless::install();
        rt::START([this] {
            // Controls are numbered from 1 in the order they are added, prompts included. That
            // makes the number field 2, the limit 4 and the notes 5, which are the results
            // expected below.
            Window w("Customer");
            w.add(ControlKind::Prompt, "?PROMPT1", "&Customer No:");
            int no = w.add(ControlKind::Entry, "?CUS:No");
            w.add(ControlKind::Prompt, "?PROMPT2", "&Limit:");
            int limit = w.add(ControlKind::Entry, "?CUS:Limit");
            w.set_picture(limit, "@n9");
            int notes = w.add(ControlKind::Text, "?CUS:Notes");
            int other = w.add(ControlKind::Entry, "?CUS:Other");
            int save = w.add(ControlKind::Button, "?Save", "Save");
            // Must be set before INIT, which collects the controls marked as required. ?CUS:Other
            // is left out and may stay blank.
            for (int f : {no, limit, notes}) w.edit(f)->required = true;
            w.edit(limit)->tip = "Credit limit";
            (void)other;
            REQFLDCLASS req;
            w.open();
            req.INIT(w, "Please fill in @PROMPT (@tip).", "Required", 0);
            while (w.accept()) {
                // Save asks for the first required control that is not filled, or 0 if there is
                // none. Other events go to TAKEACCEPTED, which checks a field when it is accepted.
                if (w.event() == rt::Event::Accepted && w.field() == save) incomplete = req.INCOMPLETE(1);
                else req.TAKEACCEPTED();
            }
        });
    }
    // The window must have been closed by the test, or its thread would not end within the ten
    // seconds.
    void TearDown() override {
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        set_presenter(nullptr);
    }
};

TEST_F(RequiredFields, MessagesFromTheTemplateAndTheFirstMissingControl) {
    auto w = ui->wait_window("Customer");
    ASSERT_TRUE(w);
    ui->expect_message("Required", rt::Button::Ok);
    ASSERT_TRUE(w.type("?CUS:No", "   "));
    auto shown = ui->messages();
    ASSERT_FALSE(shown.empty());
    // The prompt "&Customer No:" loses its & and its colon and is put in quotes. The field has no
    // tip, so the parentheses stay empty.
    EXPECT_EQ(shown.back().request.text, "Please fill in \"Customer No\" ().");

    ui->expect_message("Required", rt::Button::Ok);
    ASSERT_TRUE(w.press("?Save"));
    EXPECT_EQ(incomplete.load(), 2);
    ASSERT_TRUE(w.type("?CUS:No", "C100"));
    ASSERT_TRUE(w.type("?CUS:Limit", "0"));  // shows "0": not blank when accepted
    ui->expect_message("Required", rt::Button::Ok);
    ASSERT_TRUE(w.press("?Save"));
    EXPECT_EQ(incomplete.load(), 4);  // but a number that is 0 is not filled
    EXPECT_EQ(ui->messages().back().request.text, "Please fill in \"Limit\" (Credit limit).");
    ASSERT_TRUE(w.type("?CUS:Limit", "500"));
    ui->expect_message("Required", rt::Button::Ok);
    ASSERT_TRUE(w.type("?CUS:Notes", "\r\n\r\n"));
    EXPECT_EQ(w.value("?CUS:Notes"), "");  // only line breaks: cleared
    ui->expect_message("Required", rt::Button::Ok);
    ASSERT_TRUE(w.press("?Save"));
    EXPECT_EQ(incomplete.load(), 5);
    ASSERT_TRUE(w.type("?CUS:Notes", "pays late"));
    ASSERT_TRUE(w.press("?Save"));
    // ?CUS:Other was never filled, but it is not required, so nothing is missing.
    EXPECT_EQ(incomplete.load(), 0);
    ASSERT_TRUE(w.close());
}

// Before INIT there is no window to work with. Both calls report this in a message and do nothing
// else.
TEST(RequiredFieldsUnset, AddFieldBeforeInitSaysSo) {
    scratch::Messages messages;
    REQFLDCLASS req;
    req.ADDFIELD(3, "text", "caption");
    req.REMOVEFIELD(3);
    ASSERT_EQ(messages.shown.size(), 2u);
    for (const auto& m : messages.shown) {
        EXPECT_EQ(m.caption, "Error");
        EXPECT_EQ(m.text, "ReqFldClass not initialized.");
    }
}

// The last argument of ADDFIELD decides about a field not yet listed: 0 leaves the list alone and
// 1 adds the field.
TEST(RequiredFieldsUnset, AddFieldWritesOnlyWhenAskedOrKnown) {
    Window w("Form");
    int a = w.add(ControlKind::Entry, "?A");
    int b = w.add(ControlKind::Entry, "?B");
    w.edit(a)->required = true;
    REQFLDCLASS req;
    req.INIT(w, "t", "c", 0);
    // INIT found a by its required mark; b has none and must be added by hand.
    ASSERT_EQ(req.REQFLDQ->size(), 1u);
    req.ADDFIELD(b, "&Bee:", "m", "t", "f", 0);
    EXPECT_EQ(req.REQFLDQ->size(), 1u);
    req.ADDFIELD(b, "&Bee:", "m", "t", "f", 1);
    ASSERT_EQ(req.REQFLDQ->size(), 2u);
    EXPECT_EQ((*req.REQFLDQ)[1].PROMPT, "Bee");
    req.REMOVEFIELD(a);
    EXPECT_EQ(req.REQFLDQ->size(), 1u);
    req.KILL();
    // KILL clears the pointer to the list, so INIT is needed before the object is used again.
    EXPECT_EQ(req.REQFLDQ, nullptr);
}

}  // namespace
