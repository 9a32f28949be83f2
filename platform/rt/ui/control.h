#pragma once
// A control's kind and properties, and the snapshot of a window that a presenter shows.
// Snapshots are plain copies: a presenter may keep and read them on any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rt/ui/listformat.h"

namespace rt::ui {

enum class ControlKind {
    Prompt,     // label in front of an entry
    String,     // display-only text
    Entry,      // one-line entry with a picture
    Text,       // multi-line text
    Check,      // check box: value "1" or "0"
    Option,     // option group; value = the chosen radio's value
    Radio,      // radio button inside an option (parent); text = caption, choice = its value
    List,       // list box over a data queue
    DropList,   // drop-down list, choose only
    DropCombo,  // drop-down list with typing
    Spin,       // spin box; range_low..range_high, step
    Button,
    Sheet,      // tab strip; selected = 1-based index of the chosen tab among its tabs
    Tab,        // tab of a sheet (parent); the tab's controls have it as parent
    Group,      // labelled frame around its children
    Box,        // plain frame
    Panel,      // filled panel
    Image,      // picture file named by text
    Progress,   // progress bar: value in range_low..range_high
    Region,     // invisible area that takes mouse clicks
    MenuBar,    // the window's menu bar (one per window)
    Menu,       // a menu on the menu bar or inside another menu
    Item,       // menu item; pressing it sends Accepted
    Toolbar,    // the window's tool bar; buttons inside it have it as parent
    Line,       // separator (in menus) or a drawn line
};

// Standard roles a button may take, so a presenter can show the platform's usual look.
enum class ButtonRole { None, Ok, Cancel, Close, Help };

struct Control {
    int feq = 0;                   // 1-based number in declaration order
    std::string name;              // the equate: "?CUS:LNAME"
    ControlKind kind = ControlKind::String;
    int parent = 0;                // feq of the sheet/tab/group/option/menu/toolbar it sits in
    std::string text;              // caption (prompt, button, check, radio, tab, group, item); file of an image
    std::string value;             // what the control shows: an entry's formatted text, "1"/"0" of a
                                   // check, the chosen radio's value, a drop list's chosen text
    std::string choice;            // a radio's value (its caption when not given)
    std::string tip;
    std::string picture;           // "@s20", "@n-15.2", "@d02" ...
    std::string icon;              // icon file of a button, tab or item
    bool hidden = false;
    bool disabled = false;
    bool readonly = false;
    bool required = false;         // an entry that refuses to be left blank
    bool keeps_decimals = false;   // a rate: keeps more decimals than its picture shows
    bool select_on_entry = false;  // its whole text is selected when it takes the focus, so that
                                   // typing replaces a suggested value
    bool upper = false;            // typed text turns to upper case
    bool password = false;
    bool is_default = false;       // the button Enter presses
    ButtonRole role = ButtonRole::None;
    int32_t font_color = -1;       // -1 = default (tab captions go red: 255)
    int32_t background = -1;
    std::string font_face;         // "" = the window's font
    int font_size = 0;
    int font_style = 0;            // weight (400 normal, 700 bold)
    int selected = 0;              // sheet: chosen tab (1-based among its tabs); list/drop: chosen row
                                   // (1-based, 0 none); option: chosen radio (1-based)
    double range_low = 0, range_high = 0, step = 1;  // spin and progress
    int max_chars = 0;             // entry width in characters (0 = from the picture)
    int max_length = 0;            // most characters typed text may have (0: an "@s" picture's
                                   // width, else any)
    // Lists (List, DropList, DropCombo).
    std::string format;            // the list format string as set
    ListFormat columns;            // parsed format
    std::vector<ListRowView> rows; // formatted rows as shown
    std::vector<std::string> choices;  // drop lists: the texts offered
    int items = 0;                 // visible rows wanted (0 = presenter's choice)
    bool vscroll = true;           // vertical scroll bar
    bool nobar = false;            // no highlight bar on the chosen row
    bool vcr = false;              // VCR navigation buttons in place of the scroll bar
    int thumb = -1;                // scroll thumb position 0..100 (-1 = unknown)
    int wheel = 0;                 // wheel step
    std::vector<std::string> icon_list;  // icons numbered from 1 ("~CHECK.ICO")
    // Geometry in dialog units, as the presenter last reported it (0 = unknown).
    int x = 0, y = 0, width = 0, height = 0;
    // Images: `corner` pins one over the window's bottom right corner at width x height pixels,
    // whatever size the window takes (a size grip); `fills` gives one the window's free room,
    // its picture scaled to that room as the window changes size.
    bool corner = false, fills = false;
    // Run-time state the presenter reports: text selection of an entry.
    int sel_start = 0, sel_end = 0;
    // Drag and drop: the ids an item of this control is dragged with, and the ids it takes
    // drops of (16 slots each, "" an empty one). A drop needs an id in both.
    std::vector<std::string> drag_ids, drop_ids;
    // Edit in place: a control whose parent is a list shows over this cell of it (1-based row
    // and column; row 0: not shown).
    int cell_row = 0, cell_column = 0;
};

// The most characters a person may type into it (0: any).
int text_limit(const Control& c);

struct WindowSnapshot {
    int id = 0;                    // unique for the process's lifetime
    int thread = 0;                // owning procedure thread
    int depth = 0;                 // 0 for the thread's first window; windows above it are modal
    std::string caption;
    std::string icon;
    std::string wallpaper;         // image file ("" = none)
    bool wallpaper_tiled = false;
    int32_t background = -1;
    int focus = 0;                 // feq with the focus
    bool iconized = false;
    bool wait_cursor = false;
    std::string cursor;            // the mouse cursor: a cursor file ("" = the normal one)
    uint64_t activations = 0;      // grows each time the procedure brings the window to the front
    uint64_t version = 0;          // grows with each snapshot of this window
    std::vector<Control> controls; // controls[i].feq == i + 1

    // The control named name (case-insensitive); nullptr when none.
    const Control* find(const std::string& name) const;
    const Control* at(int feq) const {
        return feq >= 1 && feq <= int(controls.size()) ? &controls[feq - 1] : nullptr;
    }
    // Tabs of a sheet in order.
    std::vector<const Control*> children(int feq) const;
    // Whether the control and all its parents are visible / enabled.
    bool shown(int feq) const;
    bool enabled(int feq) const;
};
using SnapshotPtr = std::shared_ptr<const WindowSnapshot>;

}  // namespace rt::ui
