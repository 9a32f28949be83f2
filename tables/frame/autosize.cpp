/*
 * Fits a list column to its widest text after a double click. Registering a list stores its queue,
 * remembers the window and asks that window to alert the double click; the event check matches the
 * current event against the registered lists and passes list and column on to be measured. The
 * lists share one window pointer, so the latest registration decides which window is watched.
 */
#include "tables/frame/autosize.h"

#include <algorithm>

#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/presenter.h"
#include "platform/rt/ui/window.h"

namespace tables {

void AutoSizeListBoxClass::Init() {
    if (initialized_) return;
    initialized_ = true;
    lists_.clear();
}

void AutoSizeListBoxClass::AddListBox(int list, rt::ui::Queue* queue) {
    // Without a current window nothing is registered.
    if (auto* w = rt::ui::Window::current()) AddListBox(*w, list, queue);
}

void AutoSizeListBoxClass::AddListBox(rt::ui::Window& window, int list, rt::ui::Queue* queue) {
    Init();
    window_ = &window;
    for (const auto& e : lists_)
        if (e.list == list) return;
    // The queue is not owned and must stay alive until Kill. It may be null, in which case only
    // the header is measured.
    lists_.push_back({list, queue});
    window.alert(rt::Key::MouseLeft2, list);
}

bool AutoSizeListBoxClass::TakeEvent() {
    if (!initialized_) return false;
    auto* w = window_;
    if (!w || w->event() != rt::Event::AlertKey || w->keycode() != rt::Key::MouseLeft2) return false;
    int list = w->field();
    if (std::none_of(lists_.begin(), lists_.end(), [&](const Entry& e) { return e.list == list; })) return false;
    if (w->mouse_zone() != 1) return false;
    ResizeColumn(list, w->mouse_column());
    return true;
}

void AutoSizeListBoxClass::ResizeColumn(int list, int n) {
    if (!initialized_) return;
    auto it = std::find_if(lists_.begin(), lists_.end(), [&](const Entry& e) { return e.list == list; });
    auto* w = window_;
    if (it == lists_.end() || !w) return;
    const rt::ui::Control* c = w->control(list);
    // Column numbers start at 1, the vector at 0.
    if (!c || n < 1 || n > int(c->columns.columns.size())) return;
    const rt::ui::ListColumn& col = c->columns.columns[n - 1];
    if (!col.resizable || col.width <= 0) return;

    int widest = 0;
    if (!rt::CLIP(col.header).empty())
        widest = rt::ui::text_width(col.header, c->font_face, c->font_size, c->font_style) + 2 +
                 2 * col.header_indent;
    if (it->queue) {
        for (const auto& row : *it->queue) {
            // A row's cell as the list shows it: formatted by the column's picture.
            rt::ui::ListRowView view = rt::ui::format_row(c->columns, row);
            // Blanks on both sides are dropped before measuring, so padding from the picture does
            // not widen the column.
            std::string text = rt::CLIP(view[n - 1].text);
            size_t lead = text.find_first_not_of(' ');
            text = lead == std::string::npos ? std::string() : text.substr(lead);
            int m = rt::ui::text_width(text, c->font_face, c->font_size, c->font_style) + 2 * col.indent;
            if (col.icon) m += kIconWidth;
            widest = std::max(widest, m + 1);
        }
    }
    // Nothing to measure (a blank header over an empty list): a width of 0 could never be
    // widened again, so the column keeps the width it has.
    if (widest == 0) return;
    w->set_column_width(list, n, widest);
    // The group is summed after the column has its new width: columns of 20 and 30 whose second is
    // fitted to 45 give a group of 65.
    if (col.group > 0) {
        int sum = 0;
        const auto& cols = w->control(list)->columns.columns;
        for (const auto& other : cols)
            if (other.group == col.group) sum += other.width;
        w->set_group_width(list, col.group, sum);
    }
}

void AutoSizeListBoxClass::Kill() {
    // Safe to repeat, as the destructor calls it too; a later AddListBox starts afresh.
    if (!initialized_) return;
    initialized_ = false;
    window_ = nullptr;
    lists_.clear();
}

}  // namespace tables
