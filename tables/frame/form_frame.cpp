/*
 * Runs a form for one record from its declaration to its answer. Execute builds the controls
 * first, since Init looks them up by name, then hands over to WindowManager::Run, whose overrides
 * here prepare files and record, show the window, route events and close. The request comes in
 * through GLOBALREQUEST and the answer goes out through GLOBALRESPONSE, which a lookup's own form
 * uses too. Init also notes the values that lookups and rates open with, and accepted fields are
 * later judged against them.
 */
#include "tables/frame/form_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/routines/shell.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/startup.h"

namespace tables {

using abc::Level;
using rt::Event;

// The spec is held by reference, not copied, so it must outlive the form; the history record is
// likewise just a pointer to the caller's storage.
FormFrame::FormFrame(const FormSpec& decl, void* history_record) : decl_(decl), history_record_(history_record) {}

void FormFrame::Execute() {
    win_.set_caption(decl_.caption);
    const auto items = Declare();
    // Fills lookups_ as it goes; the rates are then found by control name, so this must come
    // first. The button bar is added last to follow the declared controls.
    form::build(win_, items, lookups_);
    rates_ = form::rate_controls(win_, items);
    form::build_buttons(win_, decl_.buttons);
    SheetControl = win_.optional_feq("?CURRENTTAB");
    SetWindow(win_);
    GLOBALRESPONSE = uint8_t(WindowManager::Run());
}

Level FormFrame::Init() {
    errors()->SetProcedureName(decl_.procedure);
    named_ = true;
    // Taken before GLOBALREQUEST is cleared below; from here on the form goes by its own Request,
    // which a nested form cannot change.
    Request = GLOBALREQUEST;
    WindowManager::Init();
    FirstField = win_.feq(decl_.first_field);
    VCRRequest = &VCRREQUEST;
    Errors = errors();
    ResetOnGainFocus = true;
    AutoToolbar = false;
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    toolbar_.Init(*this);

    abc::FileManager* fm = data::access(decl_.file);
    HistoryKey = rt::Key::MouseLeft2;
    AddHistoryFile(fm->Buffer(), history_record_);
    // Every control named after a field of the record ("?CUS:LNAME") keeps its history.
    const auto& decl = fm->decl();
    std::string prefix = "?" + rt::UPPER(decl.prefix) + ":";
    for (int f = 1; f <= win_.count(); ++f) {
        const std::string name = rt::UPPER(win_.control(f)->name);
        // Prompts share the prefix ("?CUS:LNAME:PROMPT") but hold no value to recall.
        if (name.rfind(prefix, 0) != 0 || win_.control(f)->kind == rt::ui::ControlKind::Prompt) continue;
        if (std::any_of(decl_.no_history.begin(), decl_.no_history.end(),
                        [&](const std::string& n) { return rt::UPPER(n) == name; }))
            continue;
        const auto& fields = *decl.fields;
        // History fields are numbered from 1 in the order of the declaration: "?CUS:LNAME" without
        // "?CUS:" is "LNAME", and a match at index 2 is field 3.
        for (size_t i = 0; i < fields.size(); ++i)
            if (rt::UPPER(fields[i].name) == name.substr(prefix.size())) AddHistoryField(f, int(i + 1));
    }
    AddUpdateFile(fm);
    if (int c = win_.optional_feq("?CANCEL")) AddItem(c, abc::Response::Cancelled);

    // Leaves before files_open_ is set, so that Kill does not close files this form never opened.
    if (data::relate(decl_.file)->Open() != Level::Benign) return Level::Fatal;
    for (auto id : decl_.related) data::relate(id)->Open();
    for (auto id : decl_.lookups) data::access(id)->UseFile();
    FilesOpened = files_open_ = true;
    Primary = data::relate(decl_.file);
    // SETUP record 1 before the record is primed: a new record takes its defaults from the setup as
    // it stands now, not from whatever an earlier window left in the buffer. A missing setup leaves
    // the caller's buffer as it was.
    auto* setup = data::access(data::FileId::SETUP);
    int saved = setup->SaveBuffer();
    SET.RECORDNO = 1;
    // The flag is true when the fetch failed, and the saved buffer is then put back; after a good
    // fetch the setup record stays in SET for the priming and the colour below.
    setup->RestoreBuffer(saved, setup->TryFetch(SET_RecordNo_Key) != Level::Benign);

    if (Request == abc::Request::View) {
        InsertAction = abc::InsertAction::None;
        ChangeAction = abc::ChangeAction::None;
        DeleteAction = abc::DeleteAction::None;
        CancelAction = abc::CancelAction::Cancel;
        // In view mode OK answers Cancelled, as Cancel does, so the caller never takes a look at a
        // record for a change.
        if (int ok = win_.optional_feq("?OK")) AddItem(ok, abc::Response::Cancelled);
    } else {
        InsertAction = decl_.batch ? abc::InsertAction::Batch : abc::InsertAction::Caller;
        ChangeAction = abc::ChangeAction::Caller;
        CancelAction = decl_.cancel_asks ? abc::CancelAction::Save : abc::CancelAction::Cancel;
        OkControl = win_.feq("?OK");
        // Leaves before Open, so a record that could not be primed never shows a window.
        if (PrimeUpdate() != Level::Benign) return Level::Notify;
    }
    Open();
    if (SET.COLOR != 0) win_.set_background(0, SET.COLOR);
    fill_lookups();
    // Taken after priming, so that a new record's defaults count as opening values: take_lookup
    // lets them stand unmatched, and question_rate does not ask about a rate that was already
    // there.
    for (auto& l : lookups_) opened_lookups_[l.feq] = rt::CLIP(l.use.get());
    for (auto& r : rates_) kept_rates_[r.feq] = r.use.get();
    win_.alert(rt::Key::MouseRight);
    Help.Init("qvxman.chm", 123);
    return Level::Benign;
}

// A delete request keeps the caption set in Execute. Hooks, rules and rate hints run before the
// display, so the first picture already agrees with the record.
void FormFrame::Ask() {
    if (Request == abc::Request::View) win_.set_caption("View Record");
    else if (Request == abc::Request::Insert) win_.set_caption(decl_.caption_insert);
    else if (Request == abc::Request::Change) win_.set_caption(decl_.caption_change);
    if (SheetControl) ColorTabs();
    else if (!decl_.tab_topics.empty()) Help.SetTopic(decl_.tab_topics.front());
    OnShow();
    Rules();
    show_rate_hints();
    win_.display();
    WindowManager::Ask();
}

Level FormFrame::Kill() {
    Level l = WindowManager::Kill();
    // The base class did not close the form this time: files and OnClosing are left alone. named_
    // makes sure that the procedure name set in Init is taken back once, even when Kill is called
    // again or Init failed early.
    if (l != Level::Benign) {
        if (named_) errors()->SetProcedureName();
        named_ = false;
        return l;
    }
    if (files_open_) {
        data::relate(decl_.file)->Close();
        for (auto id : decl_.related) data::relate(id)->Close();
    }
    OnClosing();
    errors()->SetProcedureName();
    named_ = false;
    Help.Kill();
    return Level::Benign;
}

Level FormFrame::TakeEvent() {
    auto& w = win_;
    // Answered here, ahead of the rules and the base class, so that the alerted key comes back as
    // an AlertKey event.
    if (w.event() == Event::PreAlertKey) return Level::Notify;
    if (w.event() == Event::AlertKey && w.keycode() == rt::Key::MouseRight && EditPopupMenu(w) >= 0)
        return Level::Notify;
    // Rules run on both sides of the base class: before, so the event meets current control
    // states, and after, because handling it may have changed the values they depend on.
    Rules();
    Level l = WindowManager::TakeEvent();
    // The event may have closed the window; its controls are touched only while it is open.
    if (w.is_open()) {
        Rules();
        show_rate_hints();
        w.display();
    }
    return l;
}

// Beside each rate, what it is as a percent of the amount, as it stands now.
void FormFrame::show_rate_hints() {
    for (auto& r : rates_) {
        const int hint = win_.optional_feq(win_.control(r.feq)->name + ":UNIT");
        if (!hint) continue;
        const std::string text = form::rate_hint(std::strtod(r.use.get().c_str(), nullptr));
        // Set only when the wording differs, since this runs after every event.
        if (win_.control(hint)->text != text) win_.set_text(hint, text);
    }
}

Level FormFrame::TakeAccepted() {
    // Read before the base class runs, which may move on to another field; the checks below are
    // about the field just accepted.
    int f = win_.field();
    Level l = WindowManager::TakeAccepted();
    if (f && f == win_.optional_feq("?HELPBUTTON")) {
        Update();
        // With several topics ColorTabs has already set the one for the chosen tab.
        if (decl_.tab_topics.size() == 1) Help.SetTopic(decl_.tab_topics.front());
        Help.ShowTopic();
    }
    for (auto& lookup : lookups_)
        if (f && f == lookup.feq) take_lookup(lookup);
    for (auto& r : rates_)
        if (f && f == r.feq) question_rate(r);
    AfterAccepted(f);
    return l;
}

Level FormFrame::TakeNewSelection() {
    if (SheetControl && win_.field() == SheetControl) ColorTabs();
    return WindowManager::TakeNewSelection();
}

// Accepts a rate up to and including the limit, or one whose text has not changed, without asking.
// Typing 6.25 is above 0.25, so the question says it is 625 % of the amount and that 6.25 % is
// 0.0625. Yes makes it the new kept value; text that is no number reads as 0 and passes.
void FormFrame::question_rate(form::RateControl& r) {
    const std::string typed = r.use.get();
    const double rate = std::strtod(typed.c_str(), nullptr);
    std::string& kept = kept_rates_[r.feq];
    if (rate <= form::kRateQuestionedAbove || typed == kept) {
        kept = typed;
        return;
    }
    auto shown = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", v);
        return std::string(buf);
    };
    const std::string as_percent = shown(rate * 100), as_fraction = shown(rate / 100);
    const std::string text = "A rate of " + shown(rate) + " is " + as_percent + " % of the amount.|" +
                             "Rates are fractions of the amount: " + shown(rate) + " % is " + as_fraction + ".||Keep " +
                             shown(rate) + " (" + as_percent + " %)?";
    if (rt::MESSAGE(text, "Rate Above 25 %", rt::Icon::Question, rt::Button::Yes | rt::Button::No, rt::Button::No) ==
        rt::Button::Yes) {
        kept = typed;
        return;
    }
    // The kept value is left as it was, so typing the same rate again asks again.
    r.use.set(kept);
    win_.display();
    win_.select(r.feq);
}

// The prompt and the control are looked up as required, so use this for items declared with a
// prompt; the unit text beside them may be absent.
void FormFrame::show_row(const std::string& name, bool shown) {
    win_.set_hidden(win_.feq(name + ":PROMPT"), !shown);
    win_.set_hidden(win_.feq(name), !shown);
    if (int unit = win_.optional_feq(name + ":UNIT")) win_.set_hidden(unit, !shown);
}

void FormFrame::fill_lookups() {
    for (auto& l : lookups_) {
        // Emptied first, so a file that cannot be opened leaves an empty list rather than old
        // rows.
        l.queue->clear();
        auto* fm = data::access(l.list->file);
        if (fm->UseFile() == Level::Benign) {
            // The loop reads through the file's shared record buffer, where the filter and the
            // column bindings look; the record the caller had there is put back afterwards.
            int saved = fm->SaveBuffer();
            if (l.list->order) rt::file::SET(*l.list->order);
            else rt::file::SET(fm->file());
            while (fm->TryNext() == Level::Benign) {
                if (l.list->filter && !l.list->filter()) continue;
                rt::ui::QueueRow row;
                for (const auto& column : l.list->columns) row.push_back(rt::CLIP(column.get()));
                l.queue->push_back(std::move(row));
            }
            fm->RestoreBuffer(saved);
        }
        win_.refresh_list(l.feq);
        win_.display(l.feq);
    }
}

// Typed text must match an entry, without regard to case; the entry's own spelling is kept.
// Text that matches none goes to the lookup file's form when there is one (not in view mode),
// and is cleared otherwise or when that form is cancelled. The value the form opened with (as
// stored, or as a new record is primed) was not typed: it stands, matched or not.
void FormFrame::take_lookup(form::LookupControl& l) {
    std::string typed = rt::CLIP(l.use.get());
    if (typed.empty()) return;
    auto opened = opened_lookups_.find(l.feq);
    // Compared without case and trailing blanks, as entries are.
    const bool as_opened = opened != opened_lookups_.end() && rt::UPPER(opened->second) == rt::UPPER(typed);
    auto match = [&] {
        for (const auto& row : *l.queue)
            if (!row.empty() && rt::UPPER(row[0]) == rt::UPPER(typed)) {
                l.use.set(row[0]);
                win_.display(l.feq);
                return true;
            }
        return false;
    };
    // Matching is tried first even for the opening value, so that "smith" still takes the spelling
    // of an entry "Smith".
    if (match() || as_opened) return;
    if (l.list->update && Request != abc::Request::View) {
        auto* fm = data::access(l.list->file);
        fm->decl().clear_record(fm->Buffer());
        // After the clearing, so the lookup's form opens on an empty record that already carries
        // the typed text.
        if (!l.list->columns.empty()) l.list->columns.front().set(typed);
        GLOBALREQUEST = abc::Request::Insert;
        l.list->update();
        if (GLOBALRESPONSE == abc::Response::Completed) {
            // The queues were read before the new record existed; without reading them again the
            // match below could not find it.
            fill_lookups();
            if (!match()) win_.display(l.feq);
            return;
        }
    }
    l.use.set({});
    win_.display(l.feq);
    win_.select(l.feq);
}

// Tabs are counted from 1 in control order to agree with tab_index, while topics count from 0: the
// second tab takes tab_topics[1]. A tab beyond the last topic leaves the help topic unchanged.
void FormFrame::ColorTabs() {
    int chosen = win_.tab_index(SheetControl);
    int index = 0;
    for (int f = 1; f <= win_.count(); ++f) {
        const auto* c = win_.control(f);
        if (c->kind != rt::ui::ControlKind::Tab || c->parent != SheetControl) continue;
        ++index;
        win_.set_font_color(f, index == chosen ? rt::Color::Red : rt::Color::Black);
        if (index == chosen && size_t(index) <= decl_.tab_topics.size()) Help.SetTopic(decl_.tab_topics[index - 1]);
    }
}

}  // namespace tables
