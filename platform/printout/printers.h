#pragma once
// Qt's print support (the installed printers, printing on one, the printer dialog) lives in a
// module of its own, libprintout_printers.so, loaded the first time a printer is asked about
// or printed on: a program that never prints never loads it. What the module offers and what it
// is given, the one interface between the two.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/rt/print/printer.h"
#include "platform/rt/ui/presenter.h"

class QDialog;
class QPagedPaintDevice;
class QWidget;

namespace printout {

// What the module calls back: the painting of page files on a device whose painter is not yet
// begun, `dpi` device units per inch (the renderer is the program's), and the check of every
// page before a job starts.
struct PrinterHost {
    bool (*paint)(QPagedPaintDevice& device, int dpi, const rt::print::PageList& pages, std::string& error);
    bool (*check_all)(const rt::print::PageList& pages, std::string& error);
};

struct Printers {
    // Prints on the named printer, or the default or first one; with no printer installed at
    // all, false (nothing done: the caller prints as a PDF printer does). `repeated` gives the
    // pages with their copies made, for a printer that makes none itself.
    bool (*print)(const PrinterHost& host, const rt::print::PageList& pages,
                  const std::function<const rt::print::PageList&()>& repeated, const rt::print::PrinterSettings& settings,
                  const std::string& title, rt::print::PrintResult& result);
    std::vector<rt::print::PrinterInfo> (*printers)();
    bool (*supported)(const std::string& device, int property);
    // The printer dialog, not yet shown, with `current` chosen: `reply` gets the choice made,
    // or nothing when it is cancelled.
    QDialog* (*printer_dialog)(QWidget* parent, const rt::ui::PrinterChoice& current, const std::string& title,
                               std::function<void(std::optional<rt::ui::PrinterChoice>)> reply);
};

// The module's one entry point (extern "C", found by name).
using PrintersEntry = const Printers* (*)();
inline constexpr const char* kPrintersModule = "libprintout_printers.so";
inline constexpr const char* kPrintersEntry = "printout_printers";

// The module, loaded on the first call; nullptr (and `error` says why) when it cannot be.
const Printers* printer_support(std::string* error = nullptr);

// The printer dialog through the module: nullptr, and `reply` told nothing was chosen, when
// the module cannot be loaded.
QDialog* printer_dialog(QWidget* parent, const rt::ui::PrinterChoice& current, const std::string& title,
                        std::function<void(std::optional<rt::ui::PrinterChoice>)> reply);

}  // namespace printout
