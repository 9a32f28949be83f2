#pragma once
// Double-clicking the divider at a list column's right edge fits the column to the widest text
// it shows, header included. One object per list window:
//
//   autosize.AddListBox(list, &queue);                        // after the window opened
//   if (autosize.TakeEvent()) return abc::Level::Notify;      // first in the window's TakeEvent
//   autosize.Kill();                                          // in the window's Kill
//
// Widths are measured through the presenter in the list's own units. Only the rows loaded in
// the data queue are measured, never the whole file.
#include <vector>

#include "platform/rt/ui/listformat.h"

namespace rt::ui {
class Window;
}

namespace tables {

class AutoSizeListBoxClass {
public:
    ~AutoSizeListBoxClass() { Kill(); }
    void Init();
    // Registers a list of the current window (or of `window`) and its data queue; the first
    // registration of a list is kept.
    void AddListBox(int list, rt::ui::Queue* queue);
    void AddListBox(rt::ui::Window& window, int list, rt::ui::Queue* queue);
    // True when the current event was a double click on a divider of a registered list (the
    // column is fitted and the event should go no further).
    bool TakeEvent();
    void ResizeColumn(int list, int column);
    void Kill();
    bool Initialized() const { return initialized_; }

    // Added to the text height of a column that shows an icon (the icon's width).
    static constexpr int kIconWidth = 10;

private:
    struct Entry {
        int list = 0;
        rt::ui::Queue* queue = nullptr;
    };
    bool initialized_ = false;
    rt::ui::Window* window_ = nullptr;
    std::vector<Entry> lists_;
};

}  // namespace tables
