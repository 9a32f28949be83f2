#pragma once
// For test binaries that print through the Qt output: one QApplication for the whole binary,
// and a PDF's text as pdftotext lays it out.
#include <QApplication>

#include <gtest/gtest.h>

#include <string>

#include "tests/rt_print/support.h"

namespace reports_test {

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "qt_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};

using print_test::command_output;

inline std::string pdf_text(const std::string& pdf) { return command_output("pdftotext -layout '" + pdf + "' -"); }

}  // namespace reports_test
