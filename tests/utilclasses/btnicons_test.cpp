// Button captions and icons from a comma-delimited table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/rt/ui/window.h"
#include "routines/utilclasses/btnicons.h"
#include "tests/utilclasses/scratch.h"

namespace fs = std::filesystem;
using namespace rt::ui;

namespace {

// Checks that a table of captions, icons and new captions is applied to the buttons of a window.
// The table comes from a comma-delimited file through INIT or from a list through COPYQ, and
// CHECKBUTTONS then changes the buttons whose caption matches. The manager works on the window in
// W, so W is set before the table is applied.
class ButtonIcons : public ::testing::Test {
protected:
    scratch::Folder folder{"btnicons"};
    void SetUp() override { fs::create_directories("icons"); }
};

TEST_F(ButtonIcons, TableFromTheFile) {
    std::ofstream("buttons.csv") << "\"&Save\",\"ICON:SAVE\",\"?keep\"\r\n"
                                    "\"&Close\",\"<blank>\",\"E&xit\"\r\n"
                                    "\"&Delete\",\"del.ico\",\"<BLANK>\"\r\n"
                                    "\"&Print\",\"ICON:NOSUCH\",\"\"\r\n";
    Window w("Form");
    int save = w.add(ControlKind::Button, "?Save", "&Save");
    int save2 = w.add(ControlKind::Button, "?Save2", "&Save");
    int close = w.add(ControlKind::Button, "?Close", "&Close");
    int del = w.add(ControlKind::Button, "?Delete", "&Delete");
    int print = w.add(ControlKind::Button, "?Print", "&Print");
    int other = w.add(ControlKind::Button, "?Other", "Save");
    w.set_icon(close, "close.ico");
    VSBTNICNMGRCLASS m;
    m.W = &w;
    m.INIT("buttons.csv");
    ASSERT_EQ(m.BTNQ->size(), 4u);
    EXPECT_EQ((*m.BTNQ)[0].BTNTEXT, "&Close");  // in caption order
    m.CHECKBUTTONS();
    // The icon name is stored as ICON:Save though the file has ICON:SAVE, while the unknown
    // ICON:NOSUCH stays as written. Both buttons with the caption get it, not just the first.
    EXPECT_EQ(w.control(save)->icon, "ICON:Save");
    EXPECT_EQ(w.control(save)->text, "&Save");  // "?" reads as blank: the caption stays
    EXPECT_EQ(w.control(save2)->icon, "ICON:Save");
    // <blank> in either letter case empties the value: here it removes close.ico, and below it
    // clears the caption of the delete button.
    EXPECT_EQ(w.control(close)->icon, "");
    EXPECT_EQ(w.control(close)->text, "E&xit");
    EXPECT_EQ(w.control(del)->icon, "del.ico");
    EXPECT_EQ(w.control(del)->text, "");
    EXPECT_EQ(w.control(print)->icon, "ICON:NOSUCH");
    EXPECT_EQ(w.control(other)->icon, "");  // captions match exactly
    m.KILL();
    EXPECT_EQ(m.ACTIVE, 0);
}

TEST_F(ButtonIcons, IconsLookedForInThePathFirst) {
    std::ofstream("icons/new.ico") << "x";
    std::ofstream("here.ico") << "x";
    Window w("Form");
    int a = w.add(ControlKind::Button, "?A", "A");
    int b = w.add(ControlKind::Button, "?B", "B");
    int c = w.add(ControlKind::Button, "?C", "C");
    int d = w.add(ControlKind::Button, "?D", "D");
    w.set_icon(c, "keep.ico");
    VSBTNICNMGRCLASS m;
    m.W = &w;
    // One entry for each outcome: new.ico exists only under icons/ and gains that path, here.ico
    // is found without it, nowhere.ico is not found so the button keeps its icon, and ~linked.ico
    // is taken with no file present.
    m.COPYQ({{"A", "new.ico", ""}, {"B", "here.ico", ""}, {"C", "nowhere.ico", ""}, {"D", "~linked.ico", ""}});
    m.SETPATH("icons/");
    m.CHECKBUTTONS();
    EXPECT_EQ(w.control(a)->icon, "icons/new.ico");
    EXPECT_EQ(w.control(b)->icon, "here.ico");
    EXPECT_EQ(w.control(c)->icon, "keep.ico");
    EXPECT_EQ(w.control(d)->icon, "~linked.ico");
    m.INIT("missing.csv");  // a missing file leaves the table
    EXPECT_EQ(m.BTNQ->size(), 4u);
}

}  // namespace
