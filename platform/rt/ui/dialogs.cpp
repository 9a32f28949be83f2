/*
 * Runs the blocking pickers and the pop-up menu for a procedure thread. Each first flushes the
 * thread's current window, then asks the presenter and writes the answer back only when there is
 * one, so a cancelled dialog or an absent presenter leaves the caller's variable as it was. The
 * clipboard skips the flush and falls back to the plain presenter.
 */
#include "platform/rt/ui/dialogs.h"

#include <filesystem>

#include "platform/rt/ui/internal.h"
#include "platform/rt/ui/window.h"

namespace rt {
namespace {
std::shared_ptr<ui::Presenter> ready() {
    if (auto* w = ui::Window::current()) w->flush();
    return ui::presenter();
}
}  // namespace

bool FILEDIALOG(const std::string& title, std::string& file, const std::string& extensions, int flags,
                const std::string& directory) {
    auto p = ready();
    if (!p) return false;
    ui::FileDialogRequest r;
    r.title = title;
    r.file = file;
    r.filter = extensions;
    r.directory = directory;
    r.save = flags & FileFlag::Save;
    r.folder = flags & FileFlag::Directory;
    r.multi = flags & FileFlag::Multi;
    std::error_code ec;
    // Read before the dialog opens. When reading fails, ec stays set and the restore below is
    // skipped, since cwd then holds no usable folder.
    auto cwd = std::filesystem::current_path(ec);
    auto answer = p->file_dialog(r);
    // A dialog may change the current folder; KeepDir promises the caller it will not.
    if ((flags & FileFlag::KeepDir) && !ec) std::filesystem::current_path(cwd, ec);
    if (!answer) return false;
    file = *answer;
    return true;
}

bool FOLDERDIALOG(const std::string& title, std::string& folder) {
    return FILEDIALOG(title, folder, {}, FileFlag::Directory | FileFlag::KeepDir);
}

bool PRINTERDIALOG(const std::string& title, ui::PrinterChoice& printer) {
    auto p = ready();
    if (!p) return false;
    auto answer = p->printer_dialog(title, printer);
    if (!answer) return false;
    printer = *answer;
    return true;
}

bool FONTDIALOG(const std::string& title, ui::FontChoice& font) {
    auto p = ready();
    if (!p) return false;
    auto answer = p->font_dialog(title, font);
    if (!answer) return false;
    font = *answer;
    return true;
}

bool COLORDIALOG(const std::string& title, int32_t& color) {
    auto p = ready();
    if (!p) return false;
    auto answer = p->color_dialog(title, color);
    if (!answer) return false;
    color = *answer;
    return true;
}

std::string CLIPBOARD() {
    auto p = ui::presenter();
    return (p ? *p : ui::plain_presenter()).clipboard();
}

void SETCLIPBOARD(const std::string& text) {
    auto p = ui::presenter();
    (p ? *p : ui::plain_presenter()).set_clipboard(text);
}

int POPUP(const std::string& items) {
    std::vector<std::string> list;
    size_t start = 0;
    // Empty pieces are kept: "" gives one empty item and "A|" gives two.
    while (true) {
        size_t bar = items.find('|', start);
        list.push_back(items.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    auto* w = ui::Window::current();
    auto p = ready();
    if (!p) return 0;
    int n = p->popup(w ? w->id() : 0, list, w ? w->mouse_x() : 0, w ? w->mouse_y() : 0);
    // A greyed or out-of-range answer counts as dismissed.
    int index = 0;
    // Separators do not advance index, which matches the numbers the presenter returns. For
    // "&Add|-|~&Delete" an answer of 1 gives 1, while 2 lands on the greyed Delete and gives 0.
    for (const auto& item : list) {
        if (item == "-") continue;
        if (++index == n) return item.rfind('~', 0) == 0 ? 0 : n;
    }
    return 0;
}

}  // namespace rt
