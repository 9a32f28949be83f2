/*
 * Runs a sheet's tabs as numbered steps and keeps the buttons in line with the step shown. Tabs
 * count from 1 in control order, hidden ones included, and CURTABNUM moves between MINTAB and
 * MAXTAB. INIT must come first, since it stores the window and the control numbers the other
 * methods use. After that TAKEACCEPTED turns a click on Back or Next into TAKEBACK or TAKENEXT,
 * and TAKENEWSELECTION then shows the tab and sets the buttons.
 */
#include "routines/utilclasses/formwizard.h"

#include "platform/rt/thread.h"
#include "platform/rt/ui/window.h"

using rt::ui::ControlKind;

int FORMWIZARDCLASS::tab_count() const {
    int n = 0;
    for (int feq = 1; feq <= W->count(); ++feq)
        if (W->control(feq)->kind == ControlKind::Tab && W->control(feq)->parent == SHEETFEQ) ++n;
    return n;
}

int FORMWIZARDCLASS::tab_feq(int number) const {
    int n = 0;
    // The counter rises only on this sheet's tabs: with tabs at controls 3, 8 and 12, number 2
    // gives 8.
    for (int feq = 1; feq <= W->count(); ++feq)
        if (W->control(feq)->kind == ControlKind::Tab && W->control(feq)->parent == SHEETFEQ && ++n == number) return feq;
    return 0;
}

bool FORMWIZARDCLASS::tab_hidden(int number) const {
    int feq = tab_feq(number);
    // A tab that does not exist counts as hidden, which also keeps control 0 from being looked up.
    return feq == 0 || W->control(feq)->hidden;
}

void FORMWIZARDCLASS::INIT(rt::ui::Window& window, int32_t sheet, int32_t back, int32_t next, int32_t ok,
                           int32_t cancel, uint8_t skip_hidden, uint8_t ok_with_next, uint8_t validate_on_next,
                           int32_t wizard_mode) {
    W = &window;
    SHEETFEQ = sheet;
    BACKFEQ = back;
    NEXTFEQ = next;
    OKFEQ = ok;
    CANCELFEQ = cancel;
    SKIPHIDDEN = skip_hidden;
    COEXISTOKNEXT = ok_with_next;
    VALIDATEONNEXT = validate_on_next;
    CURTABFEQ = tab_feq(1);
    // Reads W, SHEETFEQ and SKIPHIDDEN, so it has to follow their assignment; CURTABNUM then takes
    // its start from MINTAB.
    RESETRANGE();
    CURTABNUM = MINTAB;
    WIZARDACTIVE = wizard_mode == 1;
    if (WIZARDACTIVE) {
        if (COEXISTOKNEXT) {
            W->hide(OKFEQ);
            W->unhide(NEXTFEQ);
        }
    } else {
        W->unhide(OKFEQ);
        W->hide(BACKFEQ);
        W->hide(NEXTFEQ);
    }
    TAKENEWSELECTION();
}

void FORMWIZARDCLASS::FINDMINTAB() {
    MINTAB = 1;
    if (!SKIPHIDDEN) return;
    for (int n = 1; n <= tab_count(); ++n)
        if (!tab_hidden(n)) {
            MINTAB = n;
            return;
        }
}

void FORMWIZARDCLASS::FINDMAXTAB() {
    MAXTAB = tab_count();
    if (!SKIPHIDDEN) return;
    for (int n = tab_count(); n >= 1; --n)
        if (!tab_hidden(n)) {
            MAXTAB = n;
            return;
        }
}

void FORMWIZARDCLASS::APPLYRANGE() {
    // The upper limit is applied last, so a sheet without tabs (MINTAB 1, MAXTAB 0) ends at 0.
    if (CURTABNUM < MINTAB) CURTABNUM = MINTAB;
    if (CURTABNUM > MAXTAB) CURTABNUM = MAXTAB;
}

void FORMWIZARDCLASS::TAKENEXT() {
    if (VALIDATEONNEXT && VALIDATE() != 0) return;
    // Tabs may have been hidden or shown since the last step, so the limits are found anew. With
    // tab 3 of 5 hidden and skipping on, Next goes from 2 to 4.
    RESETRANGE();
    if (SKIPHIDDEN) {
        while (CURTABNUM < MAXTAB) {
            ++CURTABNUM;
            if (!tab_hidden(CURTABNUM)) break;
        }
    } else {
        ++CURTABNUM;
    }
    APPLYRANGE();
}

void FORMWIZARDCLASS::TAKEBACK() {
    RESETRANGE();
    if (SKIPHIDDEN) {
        while (CURTABNUM > MINTAB) {
            --CURTABNUM;
            if (!tab_hidden(CURTABNUM)) break;
        }
    } else {
        --CURTABNUM;
    }
    APPLYRANGE();
}

void FORMWIZARDCLASS::TAKENEWSELECTION() {
    if (!W || !WIZARDACTIVE) return;
    W->set_default(NEXTFEQ);
    if (COEXISTOKNEXT) {
        W->hide(OKFEQ);
        W->unhide(NEXTFEQ);
    }
    // Both come on first and the ends switch them off below; with a single usable tab both end up
    // disabled.
    W->enable(BACKFEQ);
    W->enable(NEXTFEQ);
    // A number of 0 means the step is taken from the tab the sheet has chosen.
    if (CURTABNUM == 0) {
        const int chosen = W->chosen_tab(SHEETFEQ);
        for (CURTABNUM = 1; CURTABNUM < MAXTAB && tab_feq(CURTABNUM) != chosen; ++CURTABNUM) {
        }
    }
    if (CURTABNUM == MINTAB) W->disable(BACKFEQ);
    if (CURTABNUM == MAXTAB) {
        if (COEXISTOKNEXT) {
            W->unhide(OKFEQ);
            W->hide(NEXTFEQ);
        }
        W->set_default(OKFEQ);
        W->disable(NEXTFEQ);
    }
    W->choose_tab(SHEETFEQ, tab_feq(CURTABNUM));
    W->post(rt::Event::NewSelection, SHEETFEQ);
    W->display();
}

void FORMWIZARDCLASS::TAKEACCEPTED() {
    if (!W || W->event() != rt::Event::Accepted) return;
    const int feq = W->field();
    if (feq == BACKFEQ) {
        TAKEBACK();
        TAKEBACKEMBED();
        TAKENEWSELECTION();
    } else if (feq == NEXTFEQ) {
        TAKENEXT();
        TAKENEXTEMBED();
        TAKENEWSELECTION();
        // Must follow TAKENEWSELECTION, which enables Next again. On the last tab NEXTCONTROL
        // gives the OK button instead.
        if (VALIDATEONNEXT && VALIDATE() != 0) W->disable(NEXTCONTROL());
    } else if (feq > 0 && feq <= W->count() &&
               (W->control(feq)->kind == ControlKind::Sheet || W->control(feq)->kind == ControlKind::Tab)) {
        TAKENEWSELECTION();
    }
}

void FORMWIZARDCLASS::SHRINKSHEET(int32_t) {
    if (W && WIZARDACTIVE) W->post(rt::Event::Sized);
}

void FORMWIZARDCLASS::INITMULTIUSEFORM(int32_t picture, int32_t text_box) {
    if (!W || !WIZARDACTIVE) return;
    IMAGEFEQ = picture;
    TEXTBOXFEQ = text_box;
    if (picture) {
        W->unhide(picture);
        W->post(rt::Event::Sized);
    }
    if (text_box) W->unhide(text_box);
}
