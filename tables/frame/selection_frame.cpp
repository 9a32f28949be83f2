/*
 * Adds tagging to a browse: a click, button or popup item ends in toggle_current, clear_list or
 * TagAll, which change the tag list sel_ names. Tags are keyed by number when sel_.pointer is
 * given, otherwise by the identity string, and reading and writing choose between the two by the
 * same test. Both work on the record in the buffer, so the row has to be loaded first. Two leading
 * fields show the tag, so the tagging actions reset the browse afterwards.
 */
#include "tables/frame/selection_frame.h"

#include <thread>

#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/rt/error.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"

namespace tables {

using abc::Level;
using rt::Event;

// Only a reference to selection is kept, so the spec must outlive the frame.
SelectionFrame::SelectionFrame(const BrowseSpec& decl, const SelectionSpec& selection)
    : BrowseFrame(decl), sel_(selection) {}

bool SelectionFrame::tagged() const {
    if (sel_.pointer) return GETTAG_(sel_.tag_list, sel_.pointer()) != 0;
    return GETTAGPOS_(sel_.tag_list, sel_.identity()) != 0;
}

// The companion runs first, while the list still holds its tags.
void SelectionFrame::clear_list() const {
    if (sel_.companion) sel_.companion(false, true);
    // One transaction for the whole list.
    if (sel_.pointer) NEWTAG_(sel_.tag_list, 1);
    else NEWTAGPOS_(sel_.tag_list, 1);
}

// set, clear, or (neither) toggle the record in the buffer.
void SelectionFrame::tag(bool set, bool clear) const {
    if (sel_.pointer) {
        int32_t n = sel_.pointer();
        std::string sort = std::to_string(n);
        if (set) SETTAG_(sel_.tag_list, n, sort);
        else if (clear) CLRTAG_(sel_.tag_list, n);
        else RVSTAG_(sel_.tag_list, n, sort);
        return;
    }
    std::string id = sel_.identity();
    if (set) SETTAGPOS_(sel_.tag_list, id, id);
    else if (clear) CLRTAGPOS_(sel_.tag_list, id);
    else RVSTAGPOS_(sel_.tag_list, id, id);
}

void SelectionFrame::AddLeadingFields(abc::BrowseClass& brw) {
    brw.AddField([this] { return tagged() ? std::string("*") : std::string(); });
    // Position in Init's icon list, counted from 1: "2" shows ~CHECK.ICO, "1" shows ~BLANK.ICO.
    brw.AddField([this] { return std::string(tagged() ? "2" : "1"); });
}

std::string SelectionFrame::FormatText(size_t pair, bool spreadsheet) const {
    return std::string("8C(0)|I~T~C(0)@s1@#1#") + BrowseFrame::FormatText(pair, spreadsheet);
}

Level SelectionFrame::Init() {
    Level l = BrowseFrame::Init();
    if (l != Level::Benign) return l;
    win().set_icon_list(ListControl, {"~BLANK.ICO", "~CHECK.ICO"});
    win().alert(rt::Key::MouseLeft, ListControl);
    for (auto [text, control] : {std::pair{"-", ""}, {"TagOne", "?TAGONE"}, {"UntagOne", "?UNTAGONE"}, {"-", ""},
                                 {"TagAll", "?TAGALL"}, {"UntagAll", "?UNTAGALL"}}) {
        if (*control) browse().Popup.AddItemMimic(text, win().feq(control));
        else browse().Popup.AddItem(text);
    }
    return l;
}

Level SelectionFrame::Kill() {
    Level l = BrowseFrame::Kill();
    // Print sets Completed in BeforeAccepted; StartChosen waits until the base has closed without
    // error.
    if (l == Level::Benign && Response == abc::Response::Completed) StartChosen();
    return l;
}

void SelectionFrame::toggle_current(bool set, bool clear, bool by_right_button) {
    auto& brw = browse();
    // Loads the highlighted record into the buffer that tag and tagged read; if that fails,
    // nothing changes.
    if (!brw.UpdateViewRecord()) return;
    tag(set, clear);
    // Read back after the change, since a toggle's outcome depends on the earlier state.
    if (sel_.companion) sel_.companion(tagged(), false);
    // The reset rebuilds the rows, so the highlight is saved and put back before ScrollDown moves
    // it on.
    int row = brw.Selected();
    brw.ResetQueue(true);
    brw.Select(row);
    if (!by_right_button && !sel_.stay_on_row) win().post(Event::ScrollDown, ListControl);
}

Level SelectionFrame::TakeEvent() {
    auto& w = win();
    if (w.event() == Event::AlertKey && w.keycode() == rt::Key::MouseLeft && w.field() == ListControl) {
        const auto* list = w.control(ListControl);
        bool enabled = list && !list->disabled;
        // The walk starts at the list and climbs its parents: one disabled or hidden container
        // blocks the click.
        for (const auto* c = list; c && enabled; c = w.control(c->parent)) enabled = !c->disabled && !c->hidden;
        if (enabled && w.mouse_row() > 0 && w.mouse_zone() != 1 && w.mouse_column() == 1 &&
            w.mouse_row() <= browse().Records()) {
            w.set_selected(ListControl, w.mouse_row());
            toggle_current(false, false, false);
        }
        return Level::Notify;
    }
    // With 12 rows loaded, row 11 moves to 12; on row 12 the event goes to BrowseFrame instead.
    if (w.event() == Event::ScrollDown && w.field() == ListControl && browse().Selected() < browse().Records()) {
        // The highlight moves on to the next row after a tag change.
        browse().Select(browse().Selected() + 1);
        return Level::Notify;
    }
    return BrowseFrame::TakeEvent();
}

Level SelectionFrame::BeforeAccepted(int f) {
    auto& w = win();
    // A zero f matches no button, even one the window lacks.
    auto is = [&](const char* name) { return f && f == w.optional_feq(name); };  // not every selection has each
    if (is("?TAGONE") || is("?UNTAGONE")) {
        Update();
        toggle_current(is("?TAGONE"), is("?UNTAGONE"), w.keycode() == rt::Key::MouseRight);
        return Level::Notify;
    }
    if (is("?TAGALL")) {
        Update();
        TagAll();
        return Level::Notify;
    }
    if (is("?UNTAGALL")) {
        Update();
        clear_list();
        browse().ResetQueue(true);
        return Level::Notify;
    }
    if (is("?PRINTBUTTON")) {
        Update();
        SetResponse(abc::Response::Completed);
        return Level::Notify;
    }
    // Cancel goes on to return Benign, where the buttons above return Notify.
    if (is("?CANCEL") && sel_.cancel_clears) clear_list();
    return Level::Benign;
}

void SelectionFrame::TagAll() {
    auto& w = win();
    w.set_wait_cursor(true);
    auto& view = browse().View();
    // Every tag in one transaction of the tag file, not a commit a row.
    if (sel_.pointer) STREAMTAG_();
    else STREAMTAGPOS_();
    rt::file::SET(view);
    for (;;) {
        rt::file::NEXT(view);
        if (rt::ERRORCODE()) break;
        // The count carries over between runs: after a run of 7 rows, the next one first yields at
        // its third.
        if (++tag_all_count_ % 10 == 0) std::this_thread::yield();
        tag(true, false);
    }
    if (sel_.pointer) FLUSHTAG_();
    else FLUSHTAGPOS_();
    w.set_wait_cursor(false);
    browse().ResetSort(true);
}

void SelectionFrame::AfterUpdateWindow() {
    bool rows = HasRecord();
    for (const char* c : {"?TAGONE", "?TAGALL", "?UNTAGONE", "?UNTAGALL"}) win().set_disabled(win().feq(c), !rows);
}

}  // namespace tables
