// A sheet of tabs run as a wizard.
#include <gtest/gtest.h>

#include "platform/rt/ui/window.h"
#include "routines/utilclasses/formwizard.h"

using namespace rt::ui;

namespace {

// Drives the wizard class on a sheet of five tabs and four buttons, without opening the window.
// TAKENEXT and TAKEBACK change the tab number in CURTABNUM, and TAKENEWSELECTION then brings the
// sheet and buttons into line with it, so the tests call it after a move and before looking at the
// controls. The sheet is added before its tabs because each tab needs its number as parent.
struct Wizard {
    Window w{"Wizard"};
    int sheet = w.add(ControlKind::Sheet, "?Sheet");
    int tabs[5] = {w.add(ControlKind::Tab, "?T1", "One", sheet), w.add(ControlKind::Tab, "?T2", "Two", sheet),
                   w.add(ControlKind::Tab, "?T3", "Three", sheet), w.add(ControlKind::Tab, "?T4", "Four", sheet),
                   w.add(ControlKind::Tab, "?T5", "Five", sheet)};
    int back = w.add(ControlKind::Button, "?Back", "< Back");
    int next = w.add(ControlKind::Button, "?Next", "Next >");
    int ok = w.add(ControlKind::Button, "?OK", "OK");
    int cancel = w.add(ControlKind::Button, "?Cancel", "Cancel");
};

class Refusing : public FORMWIZARDCLASS {
public:
    // Tab numbers start at 1, so the default 0 refuses nothing.
    int refuse_on = 0;
    uint8_t VALIDATE() override { return CURTABNUM == refuse_on ? 1 : 0; }
};

TEST(FormWizard, HiddenTabsArePassedOver) {
    Wizard z;
    z.w.hide(z.tabs[2]);
    FORMWIZARDCLASS f;
    f.INIT(z.w, z.sheet, z.back, z.next, z.ok, z.cancel, 1, 0, 0, 1);
    EXPECT_EQ(f.CURTABNUM, 1);
    EXPECT_TRUE(z.w.control(z.back)->disabled);
    f.CURTABNUM = 2;
    f.TAKENEXT();
    // Numbers count hidden tabs too: with the third hidden, Next goes from 2 to 4 and Back returns
    // to 2.
    EXPECT_EQ(f.CURTABNUM, 4);
    f.TAKEBACK();
    EXPECT_EQ(f.CURTABNUM, 2);

    // With the fifth hidden as well, 4 is the last tab that can be reached, so Next stays there
    // and MAXTAB drops to 4.
    z.w.hide(z.tabs[4]);
    f.CURTABNUM = 4;
    f.TAKENEXT();
    EXPECT_EQ(f.MAXTAB, 4);
    EXPECT_EQ(f.CURTABNUM, 4);
    f.TAKENEWSELECTION();
    EXPECT_TRUE(z.w.control(z.ok)->is_default);
    EXPECT_TRUE(z.w.control(z.next)->disabled);
    EXPECT_EQ(z.w.chosen_tab(z.sheet), z.tabs[3]);
    EXPECT_EQ(f.NEXTCONTROL(), z.ok);
}

TEST(FormWizard, OkSharesNextsPlace) {
    Wizard z;
    FORMWIZARDCLASS f;
    f.INIT(z.w, z.sheet, z.back, z.next, z.ok, z.cancel, 0, 1, 0, 1);
    EXPECT_TRUE(z.w.control(z.ok)->hidden);
    EXPECT_FALSE(z.w.control(z.next)->hidden);
    EXPECT_TRUE(z.w.control(z.next)->is_default);
    // Four moves lead from tab 1 to tab 5, where OK takes over from Next.
    for (int i = 0; i < 4; ++i) {
        f.TAKENEXT();
        f.TAKENEWSELECTION();
    }
    EXPECT_EQ(f.CURTABNUM, 5);
    EXPECT_FALSE(z.w.control(z.ok)->hidden);
    EXPECT_TRUE(z.w.control(z.next)->hidden);
    f.TAKENEXT();
    EXPECT_EQ(f.CURTABNUM, 5);  // no further than the last

    z.w.choose_tab(z.sheet, z.tabs[1]);
    // Zero tells TAKENEWSELECTION to read the number from the sheet; the chosen tabs[1] gives 2.
    f.CURTABNUM = 0;  // taken from the sheet
    f.TAKENEWSELECTION();
    EXPECT_EQ(f.CURTABNUM, 2);
}

TEST(FormWizard, ValidationHoldsNext) {
    Wizard z;
    Refusing f;
    f.refuse_on = 2;
    f.INIT(z.w, z.sheet, z.back, z.next, z.ok, z.cancel, 0, 0, 1, 1);
    // Leaving tab 1 passes, since VALIDATE sees the number of the tab being left and refuses only
    // 2.
    f.TAKENEXT();
    EXPECT_EQ(f.CURTABNUM, 2);
    f.TAKENEXT();  // refused on tab 2
    EXPECT_EQ(f.CURTABNUM, 2);
    f.TAKEBACK();  // back is never checked
    EXPECT_EQ(f.CURTABNUM, 1);
}

TEST(FormWizard, WithoutWizardModeBackAndNextAreHidden) {
    Wizard z;
    FORMWIZARDCLASS f;
    f.INIT(z.w, z.sheet, z.back, z.next, z.ok, z.cancel, 0, 0, 0, 0);
    EXPECT_TRUE(z.w.control(z.back)->hidden);
    EXPECT_TRUE(z.w.control(z.next)->hidden);
    EXPECT_FALSE(z.w.control(z.ok)->hidden);
    // The sheet would move to tabs[2] if wizard mode were on.
    f.CURTABNUM = 3;
    f.TAKENEWSELECTION();  // changes nothing
    EXPECT_NE(z.w.chosen_tab(z.sheet), z.tabs[2]);
}

}  // namespace
