#include "platform/rt/ui/dialogs.h"

#include <filesystem>

#include "platform/rt/ui/window.h"

namespace rt {
namespace {
std::shared_ptr<ui::Presenter> ready() {
    if (auto* w = ui::Window::current()) w->flush();
    return ui::presenter();
}
}  // namespace

bool FILEDIALOG(const std::string& title, std::string& file, const std::string& extensions, int flags) {
    auto p = ready();
    if (!p) return false;
    ui::FileDialogRequest r;
    r.title = title;
    r.file = file;
    r.filter = extensions;
    r.save = flags & FileFlag::Save;
    r.folder = flags & FileFlag::Directory;
    r.multi = flags & FileFlag::Multi;
    std::error_code ec;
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

}  // namespace rt
