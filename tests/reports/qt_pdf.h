#pragma once
// For test binaries that print through the Qt output: one QApplication for the whole binary,
// and what a command prints (a PDF's text as pdftotext lays it out).
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

inline std::string command_output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

inline std::string pdf_text(const std::string& pdf) { return command_output("pdftotext -layout '" + pdf + "' -"); }

}  // namespace reports_test
