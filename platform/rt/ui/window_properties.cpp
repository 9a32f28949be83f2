// Properties of a window and its controls: texts, looks, tabs, list formats, drag and drop ids.
#include <algorithm>
#include <utility>

#include "platform/rt/numbers.h"
#include "platform/rt/ui/window.h"
#include "platform/rt/ui/window_inbox.h"

namespace rt::ui {

// ---- properties ----

void Window::set_caption(const std::string& text) {
    if (caption_ != text) {
        caption_ = text;
        {
            // open() copies the caption into the inbox only once, so a later change has to be
            // copied here as well. The inner block lets go of the lock before touch().
            std::lock_guard lk(inbox_->m);
            inbox_->caption = text;
        }
        touch();
    }
}

// Expects the calling method to name its control number f; a number with no control is ignored.
// The value is written out twice, to compare and to assign, so an argument must have no side
// effects.
#define RT_UI_SET(member, value)                       \
    do {                                               \
        Control* c_ = edit(f);                         \
        if (c_ && !(c_->member == (value))) c_->member = (value); \
    } while (0)

void Window::set_text(int f, const std::string& text) { RT_UI_SET(text, text); }
void Window::set_tip(int f, const std::string& tip) { RT_UI_SET(tip, tip); }
void Window::set_hidden(int f, bool hidden) { RT_UI_SET(hidden, hidden); }
void Window::set_disabled(int f, bool disabled) { RT_UI_SET(disabled, disabled); }
void Window::set_readonly(int f, bool readonly) { RT_UI_SET(readonly, readonly); }
void Window::set_font_color(int f, int32_t color) { RT_UI_SET(font_color, color); }
void Window::set_icon(int f, const std::string& icon) { RT_UI_SET(icon, icon); }
void Window::set_role(int f, ButtonRole role) { RT_UI_SET(role, role); }
void Window::set_items(int f, int rows) { RT_UI_SET(items, rows); }
// 250 is stored as 100 and -7 as -1. A drag by the person is held to 0..100 in scroll(), so it
// never stores -1.
void Window::set_thumb(int f, int thumb) { RT_UI_SET(thumb, std::clamp(thumb, -1, 100)); }
void Window::set_icon_list(int f, std::vector<std::string> icons) { RT_UI_SET(icon_list, icons); }
#undef RT_UI_SET

void Window::set_background(int f, int32_t color) {
    // Control number 0 stands for the window itself.
    if (f == 0) {
        background_ = color;
        touch();
    } else if (Control* c = edit(f)) {
        c->background = color;
    }
}

void Window::set_picture(int f, const std::string& picture) {
    Control* c = edit(f);
    if (!c) return;
    c->picture = picture;
    // A window not yet open needs nothing here, as open() calls display(0) itself.
    if (open_) display_one(f);
}

void Window::set_range(int f, double low, double high) {
    if (Control* c = edit(f)) {
        c->range_low = low;
        c->range_high = high;
    }
}

// Enter accepts every visible, enabled control flagged as default, so the flag is cleared on all
// others. A number no control has leaves the window without a default.
void Window::set_default(int f) {
    for (auto& c : controls_) c.is_default = c.feq == f;
    touch();
}

void Window::set_wallpaper(const std::string& file, bool tiled) {
    wallpaper_ = file;
    wallpaper_tiled_ = tiled;
    touch();
}

void Window::set_progress(int f, double value) {
    if (Control* c = edit(f)) c->value = rt::number_text(value);
}

void Window::set_wait_cursor(bool on) {
    if (wait_cursor_ != on) {
        wait_cursor_ = on;
        touch();
    }
}

namespace {
// Slot n (1..16) of a control's drag or drop ids.
bool set_slot(std::vector<std::string>& ids, int slot, const std::string& id) {
    if (slot < 1 || slot > 16) return false;
    // Slots skipped over become empty strings: putting an id in slot 3 of an empty list leaves
    // slots 1 and 2 blank.
    if (int(ids.size()) < slot) ids.resize(size_t(slot));
    if (ids[size_t(slot - 1)] == id) return false;
    ids[size_t(slot - 1)] = id;
    while (!ids.empty() && ids.back().empty()) ids.pop_back();
    return true;
}
std::string slot_of(const std::vector<std::string>& ids, int slot) {
    return slot >= 1 && slot <= int(ids.size()) ? ids[size_t(slot - 1)] : std::string();
}
}  // namespace

void Window::set_drag_id(int f, int slot, const std::string& id) {
    if (Control* c = edit(f)) set_slot(c->drag_ids, slot, id);
}
std::string Window::drag_id(int f, int slot) const {
    const Control* c = control(f);
    return c ? slot_of(c->drag_ids, slot) : std::string();
}
void Window::set_drop_id(int f, int slot, const std::string& id) {
    if (Control* c = edit(f)) set_slot(c->drop_ids, slot, id);
}
std::string Window::drop_id(int f, int slot) const {
    const Control* c = control(f);
    return c ? slot_of(c->drop_ids, slot) : std::string();
}

void Window::set_cell(int f, int row, int column) {
    Control* c = edit(f);
    if (!c) return;
    c->cell_row = std::max(0, row);
    c->cell_column = std::max(1, column);
}

void Window::set_cursor(const std::string& cursor) {
    if (cursor_ != cursor) {
        cursor_ = cursor;
        touch();
    }
}

void Window::restore() {
    // Only the state changes here; the Restored event is queued when the presenter reports it
    // through iconize().
    if (iconized_) {
        iconized_ = false;
        touch();
    }
}

void Window::activate() {
    // A count rather than a flag, so that a second activation in a row still differs in the
    // snapshot.
    ++activations_;
    touch();
}

void Window::set_column_width(int f, int column, int width) {
    Control* c = edit(f);
    // Columns count from 1. The width goes into the parsed columns only, not the format text, and
    // the next set_format() replaces it.
    if (c && column >= 1 && column <= int(c->columns.columns.size()))
        c->columns.columns[size_t(column - 1)].width = width;
}

void Window::set_group_width(int f, int group, int width) {
    Control* c = edit(f);
    if (c && group >= 1 && group <= int(c->columns.groups.size())) c->columns.groups[size_t(group - 1)].width = width;
}

void Window::set_vcr(int f, bool vcr) {
    if (Control* c = edit(f)) {
        c->vcr = vcr;
        // Turning vcr off turns vscroll on, whatever it was before.
        c->vscroll = !vcr;
    }
}

void Window::choose_tab(int sheet, int tab_feq) {
    Control* s = edit(sheet);
    if (!s || s->kind != ControlKind::Sheet) return;
    // selected holds the tab's place among this sheet's tabs, not its number: with tabs 7, 9 and
    // 12, choosing 9 stores 2. A tab not on the sheet changes nothing, and no event is queued,
    // unlike a choice made by the person.
    int index = 0;
    for (const auto& c : controls_)
        if (c.parent == sheet && c.kind == ControlKind::Tab) {
            ++index;
            if (c.feq == tab_feq) s->selected = index;
        }
}

int Window::chosen_tab(int sheet) const {
    const Control* s = control(sheet);
    if (!s) return 0;
    // The increment stands last in the condition so that only this sheet's tabs are counted. The
    // count starts at 1, so a selected of 0 finds no tab.
    int index = 0;
    for (const auto& c : controls_)
        if (c.parent == sheet && c.kind == ControlKind::Tab && ++index == s->selected) return c.feq;
    return 0;
}

int Window::tab_index(int sheet) const {
    const Control* s = control(sheet);
    return s ? s->selected : 0;
}

bool Window::set_format(int f, const std::string& format) {
    if (!control(f)) return false;
    // Parsed before the control is touched, so a refused format leaves the old format and columns
    // in place.
    auto parsed = parse_list_format(format);
    if (!parsed) return false;
    Control* c = edit(f);
    c->format = format;
    c->columns = std::move(*parsed);
    format_list(f);
    return true;
}

void Window::set_selected(int f, int row) {
    Control* c = edit(f);
    if (!c) return;
    int n = c->kind == ControlKind::List ? int(c->rows.size()) : int(c->choices.size());
    // Row 0 means nothing chosen. With 5 choices, row 9 becomes 5 and a drop list or combo takes
    // the fifth choice as its value; row 0 empties that value.
    c->selected = std::clamp(row, 0, n);
    if (c->kind == ControlKind::DropList || c->kind == ControlKind::DropCombo)
        c->value = c->selected ? c->choices[size_t(c->selected - 1)] : std::string();
}

int Window::selected(int f) const {
    const Control* c = control(f);
    return c ? c->selected : 0;
}

int Window::items(int f) const {
    const Control* c = control(f);
    if (!c) return 0;
    // The row count the presenter reported on a resize wins over the one set by set_items(): 14
    // reported against 20 set gives 14. With neither, 10 is assumed.
    if (reported_items_[size_t(f)] > 0) return reported_items_[size_t(f)];
    return c->items > 0 ? c->items : 10;
}

}  // namespace rt::ui
