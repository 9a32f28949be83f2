#pragma once
// Report tests through the Qt PDF writer: a QGuiApplication for the whole test binary (include
// this header in one source file of it), and the text of each page of a PDF as pdftotext lays
// it out.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/globals/globals.h"
#include "platform/printout/output.h"
#include "platform/rt/ui/message.h"
#include "tests/rt_print/support.h"

namespace pdf_text {

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "report_pdf_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QGuiApplication* app_ = nullptr;
};
[[maybe_unused]] inline auto* const env = testing::AddGlobalTestEnvironment(new QtEnvironment);

inline std::vector<std::string> pdf_pages(const std::string& pdf) {
    const std::string all = print_test::command_output("pdftotext -layout '" + pdf + "' -");
    std::vector<std::string> pages;
    size_t start = 0;
    for (size_t ff; (ff = all.find('\f', start)) != std::string::npos; start = ff + 1)
        pages.push_back(all.substr(start, ff - start));
    return pages;
}

// Prints what `run` starts to a PDF in the test's folder through the Qt writer, the "Report
// Printed" note answered by `ui`. With the environment variable `keep` naming a folder, a copy
// goes there as <name>.pdf to look at. Returns the text of each page.
template <class Ui>
std::vector<std::string> printed_pages(Ui& ui, const std::function<void()>& run, const std::string& name,
                                       const char* keep) {
    const std::string pdf = (std::filesystem::current_path() / "out.pdf").string();
    rt::print::OutputBackend b;
    b.print = [pdf](const rt::print::PageList& pages, const rt::print::PrinterSettings&, const std::string&) {
        return printout::write_pdf(pages, pdf);
    };
    rt::print::set_output_backend(b);
    ui.expect_message("Report Printed", rt::Button::Ok);  // where the file went
    GLO.PRINTPREVIEW = 0;
    run();
    rt::print::set_output_backend({});
    if (const char* folder = std::getenv(keep); folder && *folder) {
        std::error_code ec;
        std::filesystem::copy_file(pdf, std::filesystem::path(folder) / (name + ".pdf"),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    return pdf_pages(pdf);
}

}  // namespace pdf_text
