#include "platform/printout/output.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <optional>
#include <unordered_set>

#include "platform/printout/previewer.h"
#include "platform/printout/render.h"
#include "platform/rt/print/page.h"
#include "platform/rt/print/pdf.h"

namespace printout {
namespace {

using rt::print::Page;
using rt::print::PageList;
using rt::print::PrintResult;

PrintResult fail(std::string why) { return {false, std::move(why), {}}; }

bool have_gui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

QPageLayout layout_of(const Page& pg) {
    double w = pg.width / 1000.0, h = pg.height / 1000.0;
    QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Inch, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Reads every page once before the job starts, so that a damaged page file fails it before
// anything is output; no page is kept (a job may have any number of pages).
bool check_all(const PageList& pages, std::string& error) {
    std::unordered_set<std::string> checked;
    for (auto& name : pages)
        if (checked.insert(name).second && !Page::load(name, &error)) return false;
    return true;
}

// Paints pages on a paged device whose painter is not yet begun, reading each page as it goes;
// sets the layout of each page.
template <class Device>
bool paint_pages(Device& dev, const PageList& pages, std::string& error) {
    auto first = Page::load(pages.front(), &error);
    if (!first) return false;
    dev.setPageLayout(layout_of(*first));
    QPainter p;
    if (!p.begin(&dev)) {
        error = "The output could not be started.";
        return false;
    }
    ImageCache images;
    double scale = dev.resolution() / 1000.0;
    for (size_t i = 0; i < pages.size(); ++i) {
        std::optional<Page> pg = i ? Page::load(pages[i], &error) : std::move(first);
        if (!pg) {
            p.end();
            return false;
        }
        if (i) {
            dev.setPageLayout(layout_of(*pg));
            if (!dev.newPage()) {
                error = "A new page could not be started.";
                p.end();
                return false;
            }
        }
        render_page(p, *pg, scale, images);
    }
    return p.end();
}

QString safe_title(const std::string& title) {
    QString t = QString::fromStdString(title).trimmed();
    QString out;
    for (QChar c : t) out += (c.isLetterOrNumber() || c == '-' || c == '_') ? c : QChar('_');
    return out.isEmpty() ? QStringLiteral("report") : out.left(60);
}

}  // namespace

std::string pdf_printer_folder() {
    QByteArray env = qgetenv("RT_PDF_PRINTER_DIR");
    if (!env.isEmpty()) return env.toStdString();
    return (QDir::homePath() + "/PDF").toStdString();
}

bool decode_image(const std::string& path, rt::print::ImageData& out) {
    QImage img(QString::fromStdString(path));
    if (img.isNull()) return false;
    img = img.convertToFormat(QImage::Format_ARGB32);
    out.width = img.width(), out.height = img.height();
    out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
    out.alpha.resize(size_t(out.width) * size_t(out.height));
    bool opaque = true;
    uint8_t* rgb = out.rgb.data();
    uint8_t* alpha = out.alpha.data();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            QRgb px = line[x];
            *rgb++ = uint8_t(qRed(px)), *rgb++ = uint8_t(qGreen(px)), *rgb++ = uint8_t(qBlue(px));
            *alpha++ = uint8_t(qAlpha(px));
            opaque = opaque && qAlpha(px) == 255;
        }
    }
    if (opaque) out.alpha.clear();
    return true;
}

PrintResult write_pdf(const PageList& list, const std::string& path) {
    return rt::print::write_pdf_file(list, path, decode_image);
}

PrintResult print(const PageList& list, const rt::print::PrinterSettings& s, const std::string& title) {
    if (list.empty()) return fail("Nothing to Print.");
    const int copies = std::max(1, s.copies);
    // Copies made from the page list (where nothing downstream makes them): in sets when
    // collating, else each page copies times.
    PageList made;
    auto repeated = [&]() -> const PageList& {
        if (copies < 2) return list;
        made.reserve(list.size() * size_t(copies));
        if (s.collate)
            for (int c = 0; c < copies; ++c) made.insert(made.end(), list.begin(), list.end());
        else
            for (auto& p : list) made.insert(made.end(), size_t(copies), p);
        return made;
    };
    // A file is written by the PDF writer, as every PDF is.
    if (s.print_to_file && !s.file_name.empty()) return rt::print::write_pdf_file(repeated(), s.file_name, decode_image);
    if (!have_gui()) return fail("Printing is not possible without the application's graphics.");
    QPrinterInfo info;
    {
        QString device = QString::fromStdString(s.device).trimmed();
        info = device.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(device);
        if (info.isNull()) info = QPrinterInfo::defaultPrinter();
        if (info.isNull() && !QPrinterInfo::availablePrinterNames().isEmpty())
            info = QPrinterInfo::printerInfo(QPrinterInfo::availablePrinterNames().first());
    }
    if (info.isNull()) {
        // No printer at all: print as a PDF printer queue would.
        QDir dir(QString::fromStdString(pdf_printer_folder()));
        if (!dir.mkpath(".")) return fail("The folder " + dir.path().toStdString() + " cannot be made.");
        const QString file =
            dir.filePath(safe_title(title) + "-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmsszzz") + ".pdf");
        return rt::print::write_pdf_file(repeated(), file.toStdString(), decode_image);
    }
    std::string error;
    if (!check_all(list, error)) return fail(error);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(info.printerName());
    printer.setFullPage(true);
    printer.setDocName(QString::fromStdString(title.empty() ? "Report" : title));
    printer.setCopyCount(copies);
    printer.setCollateCopies(s.collate);
    const bool repeat = copies > 1 && !printer.supportsMultipleCopies();
    if (repeat) printer.setCopyCount(1);  // the device takes no copy count
    if (!paint_pages(printer, repeat ? repeated() : list, error)) return fail(error);
    if (printer.printerState() == QPrinter::Error) return fail("The printer reported an error.");
    return {true, {}, {}};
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
    case rt::print::PROPPRINT::Collate: return printer.supportsMultipleCopies();
    case rt::print::PROPPRINT::Paper: return !info.supportedPageSizes().isEmpty();
    default: return false;
    }
}

void install() {
    rt::print::OutputBackend b;
    b.write_pdf = [](const PageList& pages, const std::string& path) { return write_pdf(pages, path); };
    b.print = [](const PageList& pages, const rt::print::PrinterSettings& s, const std::string& title) {
        return print(pages, s, title);
    };
    b.printers = [] { return printers(); };
    b.supported = [](const std::string& device, int property) { return supported(device, property); };
    rt::print::set_output_backend(std::move(b));
    install_previewer();
}

}  // namespace printout

namespace {
// Loading the library is enough: the handlers look for the application when they are called.
[[maybe_unused]] const bool installed = (printout::install(), true);
}  // namespace
