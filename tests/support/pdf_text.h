#pragma once
// Report tests through the Qt PDF writer: a QGuiApplication for the whole test binary (include
// this header in one source file of it), and the text of each page of a PDF as pdftotext lays
// it out.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <string>
#include <vector>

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

}  // namespace pdf_text
