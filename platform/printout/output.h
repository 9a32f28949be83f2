#pragma once
// Qt output of page lists: PDF files, printers (Qt PrintSupport over CUPS), the list of
// installed printers, and the previewer. install() hands all of them to the print engine.
#include <string>
#include <vector>

#include "platform/rt/print/pdf.h"
#include "platform/rt/print/printer.h"

namespace printout {

// Installs the PDF writer, the printer output and, when a QApplication runs, the previewer
// window as the engine's preview handler. Call once a Q(Gui)Application exists.
void install();

rt::print::PrintResult write_pdf(const rt::print::PageList& pages, const std::string& path);
// Reads an image file for embedding in a PDF.
bool decode_image(const std::string& path, rt::print::ImageData& out);
// Prints on the named printer, or the default one; with print-to-file, into that PDF file.
// With no printer installed at all, prints as a PDF printer does: to a file in pdf_printer_folder().
rt::print::PrintResult print(const rt::print::PageList& pages, const rt::print::PrinterSettings& settings,
                             const std::string& title);
std::vector<rt::print::PrinterInfo> printers();
bool supported(const std::string& device, int property);
// Where printing goes when no printer is installed: $RT_PDF_PRINTER_DIR, else ~/PDF.
std::string pdf_printer_folder();

}  // namespace printout
