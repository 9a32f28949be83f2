#pragma once
// A window with a sheet of tabs run as a wizard: Back and Next step from tab to tab, optionally
// passing over hidden tabs and checking each step, and OK can share its place with Next.
//
// Windows are laid out from their controls here, so the operations that move controls by
// coordinates (SHRINKSHEET, INITMULTIUSEFORM) only show what they name and ask for a new layout.
#include <cstdint>

namespace rt::ui {
class Window;
}

class FORMWIZARDCLASS {
public:
    virtual ~FORMWIZARDCLASS() = default;

    int32_t BACKFEQ = 0, NEXTFEQ = 0, OKFEQ = 0, CANCELFEQ = 0, SHEETFEQ = 0, CURTABFEQ = 0, IMAGEFEQ = 0,
            TEXTBOXFEQ = 0;
    int32_t MAXTAB = 0, MINTAB = 0, CURTABNUM = 0;
    uint8_t SKIPHIDDEN = 0, COEXISTOKNEXT = 0, VALIDATEONNEXT = 0, WIZARDACTIVE = 0, ENABLEOKONTAB = 0;
    rt::ui::Window* W = nullptr;

    void INIT(rt::ui::Window& window, int32_t sheet, int32_t back, int32_t next, int32_t ok, int32_t cancel,
              uint8_t skip_hidden, uint8_t ok_with_next, uint8_t validate_on_next, int32_t wizard_mode);
    void KILL() {}
    virtual void TAKEACCEPTED();
    virtual void TAKENEWSELECTION();
    virtual void TAKEBACKEMBED() {}
    virtual void TAKENEXTEMBED() {}
    virtual uint8_t VALIDATE() { return 0; }
    void TAKENEXT();
    void TAKEBACK();
    void RESETRANGE() {
        FINDMINTAB();
        FINDMAXTAB();
    }
    void FINDMINTAB();
    void FINDMAXTAB();
    void APPLYRANGE();
    int32_t NEXTCONTROL() const { return WIZARDACTIVE && CURTABNUM != MAXTAB ? NEXTFEQ : OKFEQ; }
    void SHRINKSHEET(int32_t height);
    void INITMULTIUSEFORM(int32_t picture, int32_t text_box);

private:
    int tab_count() const;
    int tab_feq(int number) const;  // the n-th tab of the sheet (from 1), 0 when none
    bool tab_hidden(int number) const;
};
