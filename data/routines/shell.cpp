/*
 * Hands an open request straight to the desktop, and runs an editing menu for the window's focused
 * control: the selection and the clipboard decide what is offered, and the choice rewrites the
 * control's contents and then its cursor.
 */
#include "data/routines/shell.h"

#include <string>

#include "platform/rt/strings.h"
#include "platform/rt/ui/dialogs.h"

desktop::OpenResult ShellExecuteHelper(std::string_view target) { return desktop::open(target); }

int EditPopupMenu(rt::ui::Window& w, std::string_view extra_items) {
    using rt::ui::ControlKind;
    int f = w.focus();
    const rt::ui::Control* c = f ? w.control(f) : nullptr;
    if (!c) return -1;
    if (c->kind != ControlKind::Entry && c->kind != ControlKind::Spin && c->kind != ControlKind::DropCombo) return 0;
    int mx = w.mouse_x(), my = w.mouse_y();
    if (mx < c->x || mx > c->x + c->width || my < c->y || my > c->y + c->height) return -1;

    std::string clip = rt::SUB(rt::CLIPBOARD(), 1, 1023);
    if (c->upper) clip = rt::UPPER(clip);
    std::string text = rt::SUB(w.contents(f), 1, 1024);
    int start = c->sel_start > 0 ? c->sel_start : rt::LEN(text) + 1;
    int end = c->sel_end;
    bool selection = end != 0 && end >= start;
    bool extras = !extra_items.empty();
    if (!selection && clip.empty() && !extras) return -1;

    // Greyed or not, the fixed items keep the numbers 1 to 3, so the caller's first item comes
    // back as 4 and is returned as 1.
    std::string menu = selection ? "&Copy|Cu&t|" : "~&Copy|~Cu&t|";
    menu += clip.empty() ? "~&Paste" : "&Paste";
    if (extras) menu += "|-|" + std::string(extra_items);
    int chosen = rt::POPUP(menu);
    if (chosen <= 0) return -1;
    if (chosen > 3) return chosen - 3;

    std::string selected = selection ? rt::CLIP(rt::SUB(text, start, end - start + 1)) : std::string();
    // With "abcd" and selection 2 to 3, before is "a" and after is "d"; without a selection, after
    // starts at the cursor's own character, so nothing is lost.
    std::string before = rt::SUB(text, 1, start - 1);
    std::string after = selection ? rt::SUB(text, end + 1) : rt::SUB(text, start);
    int cursor = start;
    switch (chosen) {
    case 1:
        rt::SETCLIPBOARD(selected);
        return 0;
    case 2:
        rt::SETCLIPBOARD(selected);
        w.change(f, rt::CLIP(before + after));
        break;
    default: {
        std::string pasted = rt::CLIP(clip);
        w.change(f, rt::CLIP(before + clip + after));
        cursor = start + rt::LEN(pasted);
        break;
    }
    }
    if (auto* e = w.edit(f)) {
        // An end one below the start marks a bare cursor with nothing selected.
        e->sel_start = cursor;
        e->sel_end = cursor - 1;
    }
    return 0;
}
