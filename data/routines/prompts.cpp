/*
 * Builds and runs two small windows that collect report settings into the GLO globals.
 * PromptManager carries the common life cycle: Init reads the settings record, opens the window
 * and calls Prepare; the accepted buttons lead to Confirm, Completed or Cancelled; Kill closes the
 * file. The derived classes fill in those hooks. Each WIN_ function adds the controls, binds them
 * to variables and stores their numbers in the manager before Run, because Prepare and the event
 * handlers address the controls by these numbers.
 */
#include "data/routines/prompts.h"

#include <algorithm>
#include <string>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/managers/managers.h"
#include "data/routines/shell.h"
#include "data/routines/startup.h"
#include "platform/abc/window/window_manager.h"
#include "platform/help/help.h"
#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"

namespace {

using abc::Level;
using rt::Event;
using rt::ui::ControlKind;

// What both prompts share: the procedure name, request and response, the file they read their
// settings from, the help object, the edit pop-up on a right click and the three buttons.
class PromptManager : public abc::WindowManager {
public:
    // Keeps the two text pointers without copying the texts, so these must outlive the manager;
    // both classes below pass literals.
    PromptManager(const char* procedure, const char* topic, abc::FileManager* file)
        : procedure_(procedure), topic_(topic), file_(file) {}

    int ok = 0, cancel = 0, help_button = 0;

    Level Init() override {
        WindowManager::Init();
        routines::errors()->SetProcedureName(procedure_);
        // The request is taken over and then cleared, so that a procedure started later does not
        // inherit it.
        Request = GLOBALREQUEST;
        GLOBALREQUEST = 0;
        GLOBALRESPONSE = 0;
        // Settings are read before Prepare, which proposes values from them. When the file does
        // not open, the prompt still runs, with whatever the settings buffer already holds.
        if (file_ && file_->Open() == Level::Benign) {
            FilesOpened = true;
            FetchSettings();
        }
        Open();
        if (SET.COLOR != 0) window().set_background(0, SET.COLOR);
        Prepare();
        window().alert(rt::Key::MouseRight);
        help_.Init("qvxman.chm", 123);
        window().display();
        return Level::Benign;
    }

    Level Kill() override {
        Level l = WindowManager::Kill();
        // Cleanup goes on only when the base reports Benign; FilesOpened then limits the close to
        // a file that was opened.
        if (l != Level::Benign) return l;
        if (FilesOpened) file_->Close();
        FilesOpened = false;
        routines::errors()->SetProcedureName();
        help_.Kill();
        return l;
    }

    Level TakeEvent() override {
        Level l = WindowManager::TakeEvent();
        EveryEvent();
        return l;
    }

    Level TakeAccepted() override {
        int f = window().field();
        if (f == ok) {
            // Confirm runs before update(), so an override that reads typed values has to call
            // update() itself.
            if (!Confirm()) return Level::Notify;
            window().update();
            Completed();
            SetResponse(abc::Response::Completed);
            return Level::Notify;
        }
        if (f == cancel) {
            // Cancel also moves the typed values into their variables, since Cancelled may store
            // them.
            window().update();
            Cancelled();
            SetResponse(abc::Response::Cancelled);
            return Level::Notify;
        }
        if (f == help_button) {
            window().update();
            help_.SetTopic(topic_);
            help_.ShowTopic();
            return Level::Notify;
        }
        return WindowManager::TakeAccepted();
    }

    Level TakeWindowEvent() override {
        auto& w = window();
        // The menu opens only for a right click; -1 lets the event go on to the base class, and
        // any other result ends it here.
        if (w.event() == Event::AlertKey && w.keycode() == rt::Key::MouseRight && EditPopupMenu(w) != -1)
            return Level::Notify;
        return WindowManager::TakeWindowEvent();
    }

protected:
    virtual void FetchSettings() {}
    virtual void Prepare() {}
    // OK pressed: false keeps the window open.
    virtual bool Confirm() { return true; }
    virtual void Completed() {}
    virtual void Cancelled() {}
    // Runs after the event has been handled, so the window may already be closed.
    virtual void EveryEvent() {}

private:
    const char* procedure_;
    const char* topic_;
    abc::FileManager* file_;
    help::tagHTMLHelp help_;
};

// ---- WIN_ASKFORDAY ----

class AskForDay : public PromptManager {
public:
    AskForDay() : PromptManager("Win:AskforDay", "idh_winaskforday.htm", ACCESS_SETUP) {}
    int start_prompt = 0, start = 0, end_prompt = 0, end = 0;

protected:
    void FetchSettings() override {
        // The keyed fetch looks up the value held in the buffer, so the record number goes in
        // first.
        SET.RECORDNO = 1;
        ACCESS_SETUP->Fetch(SET_RecordNo_Key);
    }

    void Prepare() override {
        auto& w = window();
        // Decided once here; check_dates later goes by this flag and not by the global.
        one_date_ = rt::CLIP(GLO.SELECTSTRING) == data::SelectString::MonthandYear;
        GLO.STARTDATE = rt::TODAY();
        if (one_date_) {
            GLO.ENDDATE = 0;
            w.set_text(start_prompt, "Enter Date:");
            w.hide(end_prompt);
            w.hide(end);
        } else {
            GLO.ENDDATE = rt::TODAY();
        }
        // Until the company setup has given a date picture, dates show as month/day/year.
        std::string picture = rt::CLIP(GLO.DATENAME);
        if (picture.empty()) picture = "@d02b";
        w.set_picture(start, picture);
        w.set_picture(end, picture);
    }

    // The dates are checked when OK gets the focus and again when it is pressed, so that no way
    // of reaching OK lets a wrong range through; one message per attempt.
    Level TakeSelected() override {
        if (window().field() == ok) {
            warned_ = !check_dates();
            // A failed check has already sent the focus back to a date entry, so the base class
            // does not get the event.
            if (warned_) return Level::Notify;
        }
        return PromptManager::TakeSelected();
    }

    bool Confirm() override {
        // When OK is selected with a bad range, the message appears and warned_ is set; the press
        // that follows finds it set and checks silently. Clearing it here lets the next attempt
        // speak again.
        bool shown = warned_;
        warned_ = false;
        return check_dates(!shown);
    }

    void EveryEvent() override {
        int ev = window().event();
        // Any other event ends the attempt, so a warning given on tabbing to OK does not silence a
        // later press.
        if (ev != Event::Selected && ev != Event::Accepted) warned_ = false;
    }

private:
    bool check_dates(bool tell = true) {
        auto& w = window();
        w.update();
        if (one_date_) {
            if (GLO.STARTDATE != 0) return true;
            if (tell) rt::MESSAGE("You must enter a Date.", "Excuse me!...", rt::Icon::Asterisk);
            w.select(start);
            return false;
        }
        // A blank end date fails, and so does a start after the end; equal dates pass as a one-day
        // range. A blank start counts as 0 and passes with any later end.
        if (GLO.ENDDATE != 0 && GLO.STARTDATE <= GLO.ENDDATE) return true;
        if (tell) rt::MESSAGE("You must enter a valid Ending Date.", "Excuse me!...", rt::Icon::Asterisk);
        w.select(end);
        return false;
    }

    bool one_date_ = false;
    bool warned_ = false;
};

// The numbers stored here are what TakeAccepted compares with the accepted field.
void add_buttons(rt::ui::Window& w, PromptManager& pm) {
    pm.ok = w.add(ControlKind::Button, "?OK", "Ok");
    w.set_tip(pm.ok, "Ok...");
    w.set_role(pm.ok, rt::ui::ButtonRole::Ok);
    pm.cancel = w.add(ControlKind::Button, "?CANCEL", "&Cancel");
    w.set_tip(pm.cancel, "Cancel Backup...");
    w.set_role(pm.cancel, rt::ui::ButtonRole::Cancel);
    pm.help_button = w.add(ControlKind::Button, "?HELPBUTTON", "&Help");
    w.set_tip(pm.help_button, "Help...");
    w.set_role(pm.help_button, rt::ui::ButtonRole::Help);
}

// ---- WIN_ASKFORCOLUMNROW ----

class AskForColumnRow : public PromptManager {
public:
    AskForColumnRow() : PromptManager("Win:AskforColumnRow", "idh_winaskforcolumnrow.htm", ACCESS_SETREP) {}
    int row_entry = 0, copies_prompt = 0, copies_entry = 0, on_hand_box = 0;
    int32_t copies = 0;  // the entry allows three digits; GLO.NOCOPIES holds 0 to 255
    uint8_t on_hand = 0;

protected:
    void FetchSettings() override {
        SER.RECORDNO = 1;
        ACCESS_SETREP->Fetch(SER_RecordNo_Key);
    }

    void Prepare() override {
        auto& w = window();
        GLO.ROW = 1;
        // Remains the proposal for checks and unlisted kinds; the four label kinds replace it from
        // the setup.
        copies = GLO.NOCOPIES;
        switch (GLO.TESTDATA) {
        case data::LabelKind::Customer:
            w.set_caption("Starting Cutomer Address Label Position...");
            copies = SER.CUSTOMERLABELCOPIES;
            break;
        case data::LabelKind::Stock:
            w.set_caption("Starting Inventory Label Position...");
            copies = SER.INVENTORYLABELCOPIES;
            // Stock is the only kind that enables this box, which is created disabled.
            w.enable(on_hand_box);
            break;
        case data::LabelKind::Company:
            w.set_caption("Starting Company Address Label Position...");
            copies = SER.USERLABELCOPIES;
            break;
        case data::LabelKind::Vendor:
            w.set_caption("Starting Vendor Address Label Position...");
            copies = SER.VENDORLABELCOPIES;
            break;
        case data::LabelKind::Check:
            w.set_caption("Starting Check Position...");
            w.hide(copies_prompt);
            w.hide(copies_entry);
            w.hide(on_hand_box);
            break;
        default:
            break;
        }
        // Clamped before the cast to a byte: 300 becomes 255, where the cast alone would give 44
        // (300 - 256).
        copies = std::clamp<int32_t>(copies, 0, 255);
        GLO.NOCOPIES = uint8_t(copies);
    }

    void EveryEvent() override {
        auto& w = window();
        if (!w.is_open()) return;
        w.set_disabled(copies_prompt, on_hand != 0);
        w.set_disabled(copies_entry, on_hand != 0);
    }

    // A position before the first label, or more copies than a run prints, is said and put
    // right by the person rather than changed behind their back.
    bool Confirm() override {
        auto& w = window();
        w.update();
        // Blank (0) starts at the first label, as 1 does.
        if (GLO.ROW < 0) {
            rt::MESSAGE("The starting label # cannot be below 1.", "Excuse me!...", rt::Icon::Asterisk);
            w.select(row_entry);
            return false;
        }
        // A ticked box or a hidden entry makes the count irrelevant, so a 300 left in it does not
        // block OK.
        const bool copies_asked = !on_hand && !w.control(copies_entry)->hidden;
        if (copies_asked && (copies < 0 || copies > 255)) {
            rt::MESSAGE("The # of copies per label must be from 0 to 255.", "Excuse me!...", rt::Icon::Asterisk);
            w.select(copies_entry);
            return false;
        }
        return true;
    }
    void Completed() override {
        store_copies();
        // Has to follow store_copies, which would otherwise put the typed count back.
        if (on_hand) GLO.NOCOPIES = 0;
    }
    // No Confirm runs on this path, so store_copies does the limiting: a typed 300 is kept as 255.
    void Cancelled() override { store_copies(); }

private:
    void store_copies() { GLO.NOCOPIES = uint8_t(std::clamp<int32_t>(copies, 0, 255)); }
};

}  // namespace

void WIN_ASKFORDAY() {
    rt::ui::Window w("Select Dates...");
    // Declared after the window and so destroyed before it; the manager does not outlive the
    // window it is given.
    AskForDay pm;
    w.add(ControlKind::String, "?STRING1", "Enter Date(s) for Report:");
    pm.start_prompt = w.add(ControlKind::Prompt, "?GLO:STARTDATE:PROMPT", " Starting Date:");
    pm.start = w.add(ControlKind::Entry, "?GLO:STARTDATE");
    w.use(pm.start, GLO.STARTDATE);
    pm.end_prompt = w.add(ControlKind::Prompt, "?GLO:ENDDATE:PROMPT", "Ending Date:");
    pm.end = w.add(ControlKind::Entry, "?GLO:ENDDATE");
    w.use(pm.end, GLO.ENDDATE);
    add_buttons(w, pm);
    pm.SetWindow(w);
    GLOBALRESPONSE = uint8_t(pm.Run());
}

void WIN_ASKFORCOLUMNROW() {
    rt::ui::Window w("Starting Label Position...");
    AskForColumnRow pm;
    w.add(ControlKind::String, "?STRING1", "Please enter the Start # for Labels");
    w.add(ControlKind::Prompt, "?GLO:ROW:PROMPT", "Enter Starting Label #:");
    int row = pm.row_entry = w.add(ControlKind::Entry, "?GLO:ROW");
    w.set_picture(row, "@n2b");
    w.use(row, GLO.ROW);
    pm.copies_prompt = w.add(ControlKind::Prompt, "?GLO:NOCOPIES:PROMPT", "# of Copies per Label:");
    pm.copies_entry = w.add(ControlKind::Entry, "?GLO:NOCOPIES");
    w.set_picture(pm.copies_entry, "@n3b");
    // Bound to the wider pm.copies rather than the byte GLO.NOCOPIES, so a typed 300 arrives
    // intact for Confirm to refuse.
    w.use(pm.copies_entry, pm.copies);
    pm.on_hand_box = w.add(ControlKind::Check, "?ONHAND", " Use Amount on Hand for # of copies.");
    w.use(pm.on_hand_box, pm.on_hand);
    w.disable(pm.on_hand_box);
    add_buttons(w, pm);
    pm.SetWindow(w);
    // The answer from Run replaces the 0 that Init put here.
    GLOBALRESPONSE = uint8_t(pm.Run());
}
