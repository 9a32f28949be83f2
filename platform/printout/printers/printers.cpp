// Qt's print support behind the table of printers.h: the installed printers, a job on one of
// them, the printer dialog. Nothing of the program is linked here: the pages are painted and
// checked through the host the caller gives.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <memory>

#include "platform/printout/printers.h"

namespace {

using rt::print::PageList;
using rt::print::PrintResult;

PrintResult fail(std::string why) { return {false, std::move(why), {}}; }

// The cast gives null both when there is no application object and when it is a plain
// QCoreApplication, so a console process gets false here and no printer class is touched.
bool have_gui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Windows paper numbers the programs use, both ways.
struct Paper {
    int number;
    QPageSize::PageSizeId id;
};
// A paper number missing from this table leaves the printer's own page size in place, and a size
// missing from it leaves the caller's number as it was.
constexpr Paper kPapers[] = {{1, QPageSize::Letter}, {5, QPageSize::Legal}, {9, QPageSize::A4},
                             {11, QPageSize::A5},    {7, QPageSize::Executive}};

// The return value tells whether a printer was found, not whether the job worked. False leaves
// result untouched; true means result holds the outcome, good or bad.
bool print(const printout::PrinterHost& host, const PageList& list, const std::function<const PageList&()>& repeated,
           const rt::print::PrinterSettings& s, const std::string& title, PrintResult& result) {
    QPrinterInfo info;
    {
        QString device = QString::fromStdString(s.device).trimmed();
        // QPrinterInfo::printerInfo gives a null info for an unknown name, so a job whose printer
        // is gone falls back to the default printer, then to the first one installed.
        info = device.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(device);
        if (info.isNull()) info = QPrinterInfo::defaultPrinter();
        if (info.isNull() && !QPrinterInfo::availablePrinterNames().isEmpty())
            info = QPrinterInfo::printerInfo(QPrinterInfo::availablePrinterNames().first());
    }
    if (info.isNull()) return false;
    const int copies = std::max(1, s.copies);
    std::string error;
    // Checked before the QPrinter exists, so a list that fails starts no job on the device.
    if (!host.check_all(list, error)) {
        result = fail(error);
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(info.printerName());
    // Measures from the paper's corner instead of the printable area's corner, so the printer's
    // margins do not shift the page.
    printer.setFullPage(true);
    printer.setDocName(QString::fromStdString(title.empty() ? "Report" : title));
    printer.setCopyCount(copies);
    printer.setCollateCopies(s.collate);
    // With copies at 3 on a device that cannot count, the printer is set to 1 and the list from
    // repeated() is painted instead. In every other case repeated() is not called.
    const bool repeat = copies > 1 && !printer.supportsMultipleCopies();
    if (repeat) printer.setCopyCount(1);  // the device takes no copy count
    // A painting error wins, since its text says more; the printer's state is asked only after
    // painting succeeded.
    if (!host.paint(printer, printer.resolution(), repeat ? repeated() : list, error)) result = fail(error);
    else if (printer.printerState() == QPrinter::Error) result = fail("The printer reported an error.");
    else result = {true, {}, {}};
    return true;
}

std::vector<rt::print::PrinterInfo> printers() {
    std::vector<rt::print::PrinterInfo> v;
    if (!have_gui()) return v;
    for (const QPrinterInfo& i : QPrinterInfo::availablePrinters())
        v.push_back({i.printerName().toStdString(), i.location().toStdString(), i.description().toStdString(), i.isDefault()});
    return v;
}

bool supported(const std::string& device, int property) {
    if (!have_gui()) return false;
    QString name = QString::fromStdString(device).trimmed();
    QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull()) return false;  // the PDF stand-in makes its copies from the page list
    QPrinter printer(info);
    switch (property) {
    case rt::print::PROPPRINT::Copies: return printer.supportsMultipleCopies();
    // Collating only matters when the device makes several copies itself, so this is the same test
    // as for Copies.
    case rt::print::PROPPRINT::Collate: return printer.supportsMultipleCopies();
    case rt::print::PROPPRINT::Paper: return !info.supportedPageSizes().isEmpty();
    default: return false;
    }
}

// The dialog is returned without being shown. Its finished signal calls reply, with nullopt for
// anything but acceptance.
QDialog* printer_dialog(QWidget* parent, const rt::ui::PrinterChoice& current, const std::string& title,
                        std::function<void(std::optional<rt::ui::PrinterChoice>)> reply) {
    // QPrintDialog keeps only a plain pointer to the printer. The copy held by the finished
    // handler keeps it alive as long as that connection, which ends with the dialog.
    auto printer = std::make_shared<QPrinter>();
    if (!current.device.empty()) printer->setPrinterName(QString::fromStdString(current.device));
    printer->setCopyCount(std::max(1, current.copies));
    printer->setPageOrientation(current.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    for (auto& p : kPapers)
        if (p.number == current.paper) printer->setPageSize(QPageSize(p.id));
    auto* dlg = new QPrintDialog(printer.get(), parent);
    if (!title.empty()) dlg->setWindowTitle(QString::fromStdString(title));
    QObject::connect(dlg, &QDialog::finished, dlg, [printer, reply, current](int result) {
        if (result != QDialog::Accepted) return reply(std::nullopt);
        // Starting from the old choice keeps whatever the dialog does not give back.
        rt::ui::PrinterChoice c = current;
        c.device = printer->printerName().toStdString();
        c.copies = printer->copyCount();
        c.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
        auto id = printer->pageLayout().pageSize().id();
        // Choosing A4 gives 9; a size outside the table, such as A3, keeps the number from
        // current.
        for (auto& p : kPapers)
            if (p.id == id) c.paper = p.number;
        reply(c);
    });
    return dlg;
}

// Filled by position, so the order here must follow the members of printout::Printers.
constexpr printout::Printers kPrinters{print, printers, supported, printer_dialog};

}  // namespace

// C linkage keeps the symbol's name unmangled and default visibility exports it, so it can be
// looked up by name. The table is static: the caller must not free it.
extern "C" __attribute__((visibility("default"))) const printout::Printers* printout_printers() { return &kPrinters; }
