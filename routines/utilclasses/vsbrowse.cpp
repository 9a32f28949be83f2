/*
 * Extends the class library's browse with copying of the current record and with buttons that
 * follow the list. TakeEvent sees the window's events first: an accepted Copy button leads to
 * ASKCOPY, a double click or Enter on the list to TAKEKEY, and what neither takes goes on to
 * BrowseClass. ASKCOPY works in the primary file's record buffer, so UpdateViewRecord has to
 * succeed before it is called.
 */
#include "routines/utilclasses/vsbrowse.h"

#include "platform/abc/data/relation_manager.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/window.h"
#include "platform/abc/data/record.h"
#include "platform/rt/strings.h"

using abc::Level;
using rt::Event;

void VSBROWSECLASS::UpdateWindow() {
    BrowseClass::UpdateWindow();
    auto& w = Window().window();
    // Runs after the base class so that this state is the one that stays. A control number of 0
    // means the window has no such button.
    for (int32_t c : {VIEWCONTROL, COPYCONTROL})
        if (c) w.set_disabled(c, !HASRECORDS());
}

int VSBROWSECLASS::TAKEKEY(int key) {
    if (!HASRECORDS() || (key != rt::Key::MouseLeft2 && key != rt::Key::Enter)) return 0;
    auto& w = Window().window();
    auto is_default = [&w](int32_t c) {
        const auto* ctl = c ? w.control(c) : nullptr;
        return ctl && ctl->is_default;
    };
    const bool selecting = Window().Request == abc::Request::Select;
    // The order is the priority, and the first default button wins. Select takes part only when
    // the window was opened to select; otherwise its place holds 0, which is_default turns down.
    for (int32_t c : {selecting ? SelectControl : 0, VIEWCONTROL, ChangeControl}) {
        if (!is_default(c)) continue;
        w.post(Event::Accepted, c);
        UpdateViewRecord();
        UpdateWindow();
        w.post(Event::NewSelection, ListControl);
        return 1;
    }
    return 0;
}

int VSBROWSECLASS::ASKCOPY() {
    abc::WindowManager& wm = Window();
    if (wm.VCRRequest) *wm.VCRRequest = 0;
    // An insert that keeps the current record's values: a new number is reserved with a blank
    // record (the current values would collide on its unique keys), then the values come back
    // around the new number.
    if (!primary_ || !primary_->Me) return abc::Response::Cancelled;
    abc::FileManager& fm = *primary_->Me;
    abc::RecordCopy current(fm.decl(), fm.Buffer());
    if (fm.PrimeRecord() != Level::Benign) return abc::Response::Cancelled;
    abc::RecordCopy numbered(fm.decl(), fm.Buffer());
    // Copying record 12 when 40 was reserved: the buffer gets all the values of 12 back, then the
    // loop puts 40 into the numbered field.
    current.restore(fm.Buffer());
    for (const auto& key : fm.decl().keys) {
        // auto_component counts from 1; a key without a numbered component, or with one out of
        // range, is passed over.
        if (key.auto_component < 1 || key.auto_component > int(key.components.size())) continue;
        const std::string& name = key.components[size_t(key.auto_component - 1)].field;
        for (const auto& f : *fm.decl().fields)
            if (rt::equal_nocase(f.name, name)) abc::set_field(f, fm.Buffer(), abc::get_field(f, numbered.get()));
    }
    if (wm.window().keycode() == rt::Key::MouseRight) wm.window().set_keycode(0);
    int response = abc::Response::Cancelled;
    if (AskProcedure) {
        response = wm.Run(AskProcedure, abc::Request::Insert);
        // The number reserved by PrimeRecord is given up when the insert is not completed, and
        // likewise below when there is no update procedure to run.
        if (response != abc::Response::Completed) primary_->CancelAutoInc();
        ResetFromAsk(abc::Request::Insert, response);
    } else {
        primary_->CancelAutoInc();
    }
    if (wm.VCRRequest) *wm.VCRRequest = 0;
    return response;
}

Level VSBROWSECLASS::TakeEvent() {
    auto& w = Window().window();
    const int f = w.field(), ev = w.event();
    // The test for 0 matters: an event without a field has f = 0, which would equal the
    // COPYCONTROL of a window without a Copy button.
    if (f && f == COPYCONTROL && ev == Event::Accepted) {
        // Through ASKCOPY: the class library's insert would clear the copied values again.
        if (UpdateViewRecord()) ASKCOPY();
        return Level::Benign;
    }
    // Both ways of choosing a row meet here. When TAKEKEY answers 0, the event still reaches the
    // base class.
    if (f && f == ListControl && ((ev == Event::Accepted && w.keycode() == rt::Key::MouseLeft2) ||
                                  (ev == Event::AlertKey && w.keycode() == rt::Key::Enter)))
        if (TAKEKEY(w.keycode())) return Level::Benign;
    return BrowseClass::TakeEvent();
}
