/*
 * Turns lists of page files into PDF files or printer jobs and registers these services, with the
 * previewer, in the print engine. A print job goes one of three ways: to a named PDF file, to a
 * printer through a module loaded at run time, or, with no printer installed, to a new PDF in a
 * fixed folder. The module paints by calling back into the painting and checking functions here.
 * Loading the library registers everything, while the printer module waits until something first
 * needs it.
 */
#include "platform/printout/output.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <unordered_set>

#include "platform/printout/previewer.h"
#include "platform/printout/printers.h"
#include "platform/printout/render.h"
#include "platform/rt/print/page.h"
#include "platform/rt/print/pdf.h"

namespace printout {
namespace {

using rt::print::Page;
using rt::print::PageList;
using rt::print::PrintResult;

PrintResult fail(std::string why) { return {false, std::move(why), {}}; }

// The cast gives null both when there is no application object and when it is a plain
// QCoreApplication.
bool have_gui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Page sizes are in thousandths of an inch. The paper is always described upright and turned by
// the orientation: a page of 11000 by 8500 becomes 8.5 by 11 inch paper in landscape. A square
// page counts as portrait.
QPageLayout layout_of(const Page& pg) {
    double w = pg.width / 1000.0, h = pg.height / 1000.0;
    QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Inch, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Reads every page once before the job starts, so that a damaged page file fails it before
// anything is output; no page is kept (a job may have any number of pages).
bool check_all(const PageList& pages, std::string& error) {
    std::unordered_set<std::string> checked;
    // insert().second is false for a name already seen, so a list holding several copies of a page
    // reads its file once.
    for (auto& name : pages)
        if (checked.insert(name).second && !Page::load(name, &error)) return false;
    return true;
}

// Paints pages on a paged device whose painter is not yet begun (`dpi` its units per inch),
// reading each page as it goes; sets the layout of each page.
bool paint_pages(QPagedPaintDevice& dev, int dpi, const PageList& pages, std::string& error) {
    // The list must not be empty, which print() makes sure of before the module is called. The
    // first page is read ahead because its layout has to be set before the painter begins; the
    // loop then takes it over instead of reading it again.
    auto first = Page::load(pages.front(), &error);
    if (!first) return false;
    dev.setPageLayout(layout_of(*first));
    QPainter p;
    if (!p.begin(&dev)) {
        error = "The output could not be started.";
        return false;
    }
    ImageCache images;
    // Converts thousandths of an inch to device units: at 600 dpi the scale is 0.6, so a width of
    // 8500 becomes 5100.
    double scale = dpi / 1000.0;
    for (size_t i = 0; i < pages.size(); ++i) {
        std::optional<Page> pg = i ? Page::load(pages[i], &error) : std::move(first);
        if (!pg) {
            p.end();
            return false;
        }
        if (i) {
            // Qt applies a changed layout from the next page on, so it must be set before
            // newPage().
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

// Makes a title usable as part of a file name: "Stock: May/June" gives "Stock__May_June". Letters
// of any script are kept, a blank title becomes "report", and the result is cut to 60 characters.
QString safe_title(const std::string& title) {
    QString t = QString::fromStdString(title).trimmed();
    QString out;
    for (QChar c : t) out += (c.isLetterOrNumber() || c == '-' || c == '_') ? c : QChar('_');
    return out.isEmpty() ? QStringLiteral("report") : out.left(60);
}

const PrinterHost kHost{paint_pages, check_all};

}  // namespace

// Only names the folder; print() creates it when needed. A variable that is set but empty counts
// as not set.
std::string pdf_printer_folder() {
    QByteArray env = qgetenv("RT_PDF_PRINTER_DIR");
    if (!env.isEmpty()) return env.toStdString();
    return (QDir::homePath() + "/PDF").toStdString();
}

bool decode_image(const std::string& path, rt::print::ImageData& out) {
    QImage img(QString::fromStdString(path));
    if (img.isNull()) return false;
    // Brings every source format to 32-bit pixels without premultiplied alpha, which the QRgb cast
    // in the loop relies on.
    img = img.convertToFormat(QImage::Format_ARGB32);
    out.width = img.width(), out.height = img.height();
    // Both factors are widened before multiplying, so that a large image does not overflow int. A
    // 2 by 2 image takes 12 colour bytes and 4 alpha bytes.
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
    // An image without any transparency is handed back with an empty alpha plane, so readers must
    // not expect one value per pixel.
    if (opaque) out.alpha.clear();
    return true;
}

PrintResult write_pdf(const PageList& list, const std::string& path) {
    return rt::print::write_pdf_file(list, path, decode_image);
}

PrintResult print(const PageList& list, const rt::print::PrinterSettings& s, const std::string& title) {
    if (list.empty()) return fail("Nothing to Print.");
    // A count of zero or less still prints one copy.
    const int copies = std::max(1, s.copies);
    // Copies made from the page list (where nothing downstream makes them): in sets when
    // collating, else each page copies times.
    PageList made;
    // Runs only when a branch needs the copies, and returns a reference to either list or made, so
    // the result must not outlive this call. Run it once per job, since each run appends to made.
    // Two copies of pages A, B give A, B, A, B when collated and A, A, B, B when not.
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
    // Tested only after the file branch, so writing to a named file works without a GUI
    // application.
    if (!have_gui()) return fail("Printing is not possible without the application's graphics.");
    std::string why;
    const Printers* module = printer_support(&why);
    if (!module) return fail(why);
    PrintResult result;
    // False means that no printer is installed and nothing was done, so the job carries on to the
    // PDF folder. Failures of a real printer come back as true with the reason in result.
    if (module->print(kHost, list, repeated, s, title, result)) return result;
    // No printer at all: print as a PDF printer queue would.
    QDir dir(QString::fromStdString(pdf_printer_folder()));
    if (!dir.mkpath(".")) return fail("The folder " + dir.path().toStdString() + " cannot be made.");
    // The time down to the millisecond keeps jobs with the same title from sharing a file name.
    const QString file =
        dir.filePath(safe_title(title) + "-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmsszzz") + ".pdf");
    return rt::print::write_pdf_file(repeated(), file.toStdString(), decode_image);
}

std::vector<rt::print::PrinterInfo> printers() {
    const Printers* module = printer_support();
    return module ? module->printers() : std::vector<rt::print::PrinterInfo>{};
}

bool supported(const std::string& device, int property) {
    const Printers* module = printer_support();
    return module && module->supported(device, property);
}

// The load is tried once per process, and a failure is remembered too, so later calls return the
// same message without a new attempt. Both statics are written only inside call_once, which lets
// threads read them afterwards without a lock. The error text is touched only on failure.
const Printers* printer_support(std::string* error) {
    static std::once_flag once;
    static const Printers* loaded = nullptr;
    static std::string failed;
    std::call_once(once, [] {
        // Found beside the program (its run path), as its libraries are.
        void* lib = ::dlopen(kPrintersModule, RTLD_NOW | RTLD_LOCAL);
        // dlerror() is asked only when dlopen failed, and before any other dl call could replace
        // its message. The library is never closed, because the returned table and its functions
        // live in it.
        const char* why = lib ? nullptr : ::dlerror();
        auto entry = lib ? reinterpret_cast<PrintersEntry>(::dlsym(lib, kPrintersEntry)) : nullptr;
        if (entry) loaded = entry();
        else failed = std::string("Printing is not possible: the print support (") + kPrintersModule + ") cannot be loaded" +
                      (why ? std::string(" (") + why + ")." : std::string("."));
    });
    if (!loaded && error) *error = failed;
    return loaded;
}

QDialog* printer_dialog(QWidget* parent, const rt::ui::PrinterChoice& current, const std::string& title,
                        std::function<void(std::optional<rt::ui::PrinterChoice>)> reply) {
    const Printers* module = printer_support();
    if (!module) {
        // The reply runs before this function returns, so a caller must be ready for it before it
        // has a dialog pointer.
        reply(std::nullopt);
        return nullptr;
    }
    return module->printer_dialog(parent, current, title, std::move(reply));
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
