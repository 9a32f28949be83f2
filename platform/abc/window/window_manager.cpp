/*
 * Runs a window from Init through the event loop to Kill, and on an update form stores the record.
 * Ask hands events to TakeEvent, which picks a handler by kind; the level that comes back decides
 * whether the loop goes on. OK does not store at once: it starts a pass that posts Accepted for
 * the input controls in turn and then Completed, on which TakeCompleted calls store. PrimeUpdate
 * must have run before that, because its copies of the buffer serve to detect changes and to start
 * the next record of a batch.
 */
#include "platform/abc/window/window_manager.h"

#include <algorithm>

#include "platform/abc/data/file_manager.h"
#include "platform/rt/file/file.h"
#include "platform/rt/ui/message.h"

namespace abc {

using rt::Event;
using rt::ui::ControlKind;

WindowManager::WindowManager() = default;
WindowManager::~WindowManager() = default;

// Clears Response and Opened, so an override has to call this before PrimeUpdate, which may set
// Response, and before Open.
Level WindowManager::Init() {
    inited_ = true;
    Dead = false;
    Opened = false;
    Response = 0;
    OriginalRequest = Request;
    accept_all_ = false;
    batch_stored_ = false;
    last_stored_ = 0;
    return Level::Benign;
}

void WindowManager::Open() {
    if (!win_ || Opened) return;
    win_->open();
    Opened = true;
    SetAlerts();
    if (FirstField) win_->select(FirstField);
}

void WindowManager::Ask() {
    if (Dead || !win_) return;
    if (!Opened) Open();
    // Fatal leaves the loop with the window still open; Kill closes it afterwards.
    while (win_->accept()) {
        Level l = TakeEvent();
        if (l == Level::Fatal) break;
        if (win_->event() == Event::CloseWindow && l == Level::Notify) win_->cancel_close();
    }
}

Level WindowManager::Kill() {
    // A second Kill, or one without a base Init before it, does nothing.
    if (!inited_ || Dead) return Level::Notify;
    Dead = true;
    inited_ = false;
    // An insert's unused reservation (none once stored) gives its number back.
    if (Request == Request::Insert && Primary) Primary->CancelAutoInc();
    for (auto* i : items_) i->Kill();
    if (win_ && win_->is_open()) win_->close();
    // Before "::" the name Response means the namespace; on its own it is the data member.
    if (!Response) Response = Response::Cancelled;
    return Level::Benign;
}

int WindowManager::Run() {
    // An Init that passes on PrimeUpdate's Notify skips the loop: a delete is finished by then and
    // needs no form.
    if (Init() == Level::Benign) Ask();
    Kill();
    // Kill returns early if the base Init never ran, leaving Response at 0, so the default is
    // needed here too.
    return Response ? Response : Response::Cancelled;
}

int WindowManager::Run(int, int) { return Response::Cancelled; }

void WindowManager::AddItem(WindowComponent* item) {
    // A component listed twice would see an event twice. Only the pointer is kept, so the
    // component has to outlive Kill.
    if (item && std::find(items_.begin(), items_.end(), item) == items_.end()) items_.push_back(item);
}

void WindowManager::AddItem(int control, int response) { item_responses_.emplace_back(control, response); }

void WindowManager::AddHistoryFile(void* record, void* history) {
    history_record_ = record;
    history_copy_ = history;
}

void WindowManager::AddHistoryField(int control, int field) { history_fields_.emplace_back(control, field); }

// Calls the components in the order they were added; the first level other than Benign is returned
// and the later ones do not see the event.
Level WindowManager::components(Level (WindowComponent::*fn)()) {
    for (auto* i : items_) {
        Level l = (i->*fn)();
        if (l != Level::Benign) return l;
    }
    return Level::Benign;
}

// ---- events ----

Level WindowManager::TakeEvent() {
    if (!win_) return Level::Benign;
    int ev = win_->event();
    // The accept-all pass stops when a rule sends the focus somewhere (a missing value).
    if (accept_all_ && ev == Event::Selected) accept_all_ = false;
    // Only an event of a running pass moves it on: the one that starts it has already posted
    // the first step, and a second chain of steps would complete the pass twice.
    const bool in_pass = accept_all_;
    // Completed carries no field and must be split off from the window events. One left over from
    // a pass that has since stopped is dropped, so it stores nothing.
    if (!win_->field() || ev == Event::Completed) {
        if (ev == Event::Completed) return accept_all_ ? TakeCompleted() : Level::Benign;
        return TakeWindowEvent();
    }
    Level l;
    switch (ev) {
    case Event::Accepted: l = TakeAccepted(); break;
    case Event::NewSelection: l = TakeNewSelection(); break;
    case Event::Selected: l = TakeSelected(); break;
    case Event::Rejected: l = TakeRejected(); break;
    default: l = TakeFieldEvent(); break;
    }
    // The flag is tested again because the handler may have stopped the pass. A Notify does not
    // hold the pass up; a rule stops it by moving the focus.
    if (in_pass && accept_all_ && ev == Event::Accepted && l != Level::Fatal) next_accept_all();
    return l;
}

Level WindowManager::TakeWindowEvent() {
    switch (win_->event()) {
    case Event::OpenWindow:
        if (FirstField) win_->select(FirstField);
        break;
    case Event::CloseWindow: {
        // A refused close returns here, before the components hear of it.
        Level l = TakeCloseEvent();
        if (l != Level::Benign) return l;
        break;
    }
    case Event::GainFocus:
        if (ResetOnGainFocus) Reset(true);
        break;
    case Event::AlertKey:
        // The history key arrives as an alert on the window when the control was not alerted.
        break;
    default:
        break;
    }
    return components(&WindowComponent::TakeEvent);
}

Level WindowManager::TakeAccepted() {
    int f = win_->field();
    // These controls come before OkControl: one registered here ends the window without the
    // accept-all pass.
    for (auto& [control, response] : item_responses_)
        if (control == f) {
            SetResponse(response);
            return Level::Notify;
        }
    if (OkControl && f == OkControl) {
        if (Request == Request::View) {
            SetResponse(Response::Cancelled);
            return Level::Notify;
        }
        start_accept_all();
        return Level::Notify;
    }
    return components(&WindowComponent::TakeEvent);
}

Level WindowManager::TakeNewSelection() { return components(&WindowComponent::TakeEvent); }
Level WindowManager::TakeSelected() { return components(&WindowComponent::TakeEvent); }
Level WindowManager::TakeRejected() {
    // The typed text does not fit: the focus stays on the control for the person to mend it,
    // and an accept-all pass under way stops (the form is not stored without it).
    accept_all_ = false;
    win_->select(win_->field());
    return Level::Notify;
}

Level WindowManager::TakeFieldEvent() {
    // The key arrives here for controls that SetAlerts alerted; a HistoryKey of 0 turns recall
    // off.
    if (HistoryKey && win_->event() == Event::AlertKey && win_->keycode() == HistoryKey) {
        RecallHistory(win_->field());
        return Level::Notify;
    }
    return components(&WindowComponent::TakeEvent);
}

Level WindowManager::TakeCloseEvent() {
    // A stored record closes without a question. Cancelled does not count here, so a cancel button
    // still leads to the question below.
    if (Response == Response::Completed) return Level::Benign;
    bool editing = Request == Request::Insert || Request == Request::Change;
    if (editing && CancelAction == CancelAction::Save && Primary) {
        // The comparison reads the record buffer, so text still on the screen has to be copied
        // there first.
        Update();
        if (changed_since_open()) {
            int a = rt::MESSAGE("Do you want to save the changes to this record?", "Update Cancelled",
                                rt::Icon::Question, rt::Button::Yes | rt::Button::No | rt::Button::Cancel,
                                rt::Button::Yes);
            // Notify on a CloseWindow makes Ask call cancel_close, which keeps the form open.
            if (a == rt::Button::Cancel) return Level::Notify;
            if (a == rt::Button::Yes) {
                // Saved as OK saves: through the form's rules, which may still stop it.
                start_accept_all();
                return Level::Notify;
            }
        }
    }
    if (batch_stored_) {
        // Closing a batch insert that stored records: the caller sees the last one.
        Response = Response::Completed;
        // The next record's unused number is given back first; GET comes last so that the buffer
        // ends up holding the last stored record.
        if (Primary && Primary->Me && last_stored_) {
            Primary->CancelAutoInc();
            batch_stored_ = false;
            rt::file::GET(Primary->Me->file(), last_stored_);
        }
    }
    if (!Response) Response = Response::Cancelled;
    return Level::Benign;
}

Level WindowManager::TakeCompleted() {
    accept_all_ = false;
    if (Request == Request::View) {
        SetResponse(Response::Cancelled);
        return Level::Notify;
    }
    // Any level but Benign from store keeps the form open. After a good store Response decides:
    // Completed ends the loop, while a batch insert leaves it unset and the form stays for the
    // next record.
    if (store() != Level::Benign) return Level::Notify;
    return Response == Response::Completed ? Level::Fatal : Level::Notify;
}

// Only asks for the end: the window closes once CloseWindow has passed through TakeCloseEvent,
// which may still refuse.
void WindowManager::SetResponse(int response) {
    Response = response;
    if (win_) win_->post(Event::CloseWindow);
}

// ---- the form side ----

bool WindowManager::changed_since_open() const {
    // Without the copy PrimeUpdate makes, nothing counts as changed: closing asks no question and
    // a Change is not written.
    if (!Primary || !Primary->Me || !original_) return false;
    const auto& d = Primary->Me->decl();
    const void* now = Primary->Me->Buffer();
    // Values are compared, not keystrokes: a name altered and then typed back as it was is no
    // change.
    for (const auto& f : *d.fields)
        if (!same_value(get_field(f, now), get_field(f, original_.get()), false)) return true;
    return false;
}

Level WindowManager::store() {
    if (!Primary || !Primary->Me) return Level::Fatal;
    FileManager& fm = *Primary->Me;
    Update();
    if (Request == Request::Insert) {
        // Copied before the insert, so the history key also brings back the values of a record
        // that was refused.
        if (history_record_ && history_copy_) fm.decl().copy_record(history_copy_, fm.Buffer());
        if (fm.Insert() != Level::Benign) {
            if (FirstField) win_->select(FirstField);
            return Level::Notify;
        }
        // Kept so that closing a batch can read this record again.
        last_stored_ = rt::file::POSITION(fm.file());
        if (InsertAction != InsertAction::Batch) {
            Response = Response::Completed;
            return Level::Benign;
        }
        // Batch entry: the next record starts from the caller's preparation with a new number.
        batch_stored_ = true;
        // The order matters: restoring replaces the whole buffer, so the new number has to come
        // after it. PrimeFields then sets the defaults, and original_ is saved last so that an
        // untouched next record closes without a question.
        if (prepared_) prepared_.restore(fm.Buffer());
        if (fm.HasAutoInc() && fm.PrimeAutoInc() != Level::Benign) {
            // Without a new number the batch ends, still as Completed because a record was stored.
            SetResponse(Response::Completed);
            return Level::Benign;
        }
        PrimeFields();
        original_.save(fm.Buffer());
        Reset(true);
        if (FirstField) win_->select(FirstField);
        return Level::Benign;
    }
    if (Request == Request::Change) {
        if (history_record_ && history_copy_) fm.decl().copy_record(history_copy_, fm.Buffer());
        // An unchanged record is not written but still answers Completed.
        if (changed_since_open() && Primary->Update(true) != Level::Benign) {
            Reset(false);
            if (FirstField) win_->select(FirstField);
            return Level::Notify;
        }
        Response = Response::Completed;
        return Level::Benign;
    }
    return Level::Fatal;
}

Level WindowManager::PrimeUpdate() {
    if (!Primary || !Primary->Me) return Level::Benign;
    FileManager& fm = *Primary->Me;
    switch (Request) {
    case Request::Insert:
        // Taken before PrimeFields, which runs again on this copy for each further record of a
        // batch.
        prepared_ = RecordCopy(fm.decl(), fm.Buffer());
        PrimeFields();
        // PrimeFields returns nothing; it refuses the insert by setting Response to Cancelled.
        if (Response == Response::Cancelled) return Level::Notify;
        original_ = RecordCopy(fm.decl(), fm.Buffer());
        return Level::Benign;
    case Request::Change: case Request::View:
        original_ = RecordCopy(fm.decl(), fm.Buffer());
        return Level::Benign;
    case Request::Delete:
        if (DeleteAction == DeleteAction::None) {
            Response = Response::Cancelled;
        } else {
            Response = Primary->Delete(true) == Level::Benign ? Response::Completed : Response::Cancelled;
        }
        // Whatever the delete's outcome, no form is shown; the result is in Response.
        return Level::Notify;
    default:
        return Level::Benign;
    }
}

// Both history pointers are read with the field layout of Primary's record, so they must point to
// records of that layout.
void WindowManager::RecallHistory(int control) {
    if (!history_record_ || !history_copy_ || !Primary || !Primary->Me) return;
    const auto& fields = *Primary->Me->decl().fields;
    for (auto& [c, field] : history_fields_)
        if (c == control && field >= 1 && field <= int(fields.size())) {
            // Fields are numbered from 1: field 3 is fields[2]. Numbers outside the list are
            // skipped.
            const auto& f = fields[size_t(field - 1)];
            set_field(f, history_record_, get_field(f, history_copy_));
            win_->display(control);
        }
}

void WindowManager::start_accept_all() {
    // Brings the typed values into the variables before the rules look at them.
    Update();
    accept_all_ = true;
    accept_all_next_ = 0;
    next_accept_all();
}

// Accepts the next input control in turn; after the last, Completed.
Level WindowManager::next_accept_all() {
    if (!accept_all_) return Level::Benign;
    // Posts one step per call. With 1 a prompt, 2 an entry, 3 a hidden entry, 4 a check and 5 a
    // button, successive calls post Accepted for 2, Accepted for 4, then Completed. States are
    // read at each step, so a control that a rule has just hidden is passed over.
    for (int f = accept_all_next_ + 1; f <= win_->count(); ++f) {
        const auto* c = win_->control(f);
        bool input = c->kind == ControlKind::Entry || c->kind == ControlKind::Text ||
                     c->kind == ControlKind::Spin || c->kind == ControlKind::DropCombo ||
                     c->kind == ControlKind::DropList || c->kind == ControlKind::Check ||
                     c->kind == ControlKind::Option;
        if (input && !c->hidden && !c->disabled && !c->readonly) {
            accept_all_next_ = f;
            win_->post(Event::Accepted, f);
            return Level::Benign;
        }
    }
    accept_all_next_ = win_->count();
    win_->post(Event::Completed);
    return Level::Benign;
}

void WindowManager::PostCompleted() { start_accept_all(); }

void WindowManager::Reset(bool force) {
    // Components go first, so that the display shows what they have just read.
    for (auto* i : items_) i->Reset(force);
    if (win_) win_->display();
}

void WindowManager::Update() {
    if (win_) win_->update();
    for (auto* i : items_) i->Update();
}

void WindowManager::SetAlerts() {
    // Runs from Open, so history fields must be added before the window opens to get their alert.
    if (win_ && HistoryKey)
        for (auto& [c, field] : history_fields_) win_->alert(HistoryKey, c);
    for (auto* i : items_) i->SetAlerts();
}

}  // namespace abc
