#pragma once
// The consolidations' tests: a fixture data folder per family (data/<family>.txt), runs of a
// member by name with its date prompt answered, its pages as text, and the figures a page
// shows after a caption.
#include "tests/support/source_tree.h"
#include <thread>

#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "tests/reports/support.h"
#include "tests/support/fixture_data.h"

namespace reports_test {

inline const std::filesystem::path kHere = test_support::source_tree() / "tests/reports_consolidations";

// The text after `caption` on the last line that holds it, up to the next " | " ("" when none).
inline std::string after_last(const std::string& pages, const std::string& caption) {
    const size_t at = pages.rfind(caption + " | ");
    if (at == std::string::npos) return {};
    const size_t from = at + caption.size() + 3;
    const size_t end = pages.find_first_of("|\n", from);
    return rt::CLIP(pages.substr(from, end == std::string::npos ? std::string::npos : end - from - (pages[end] == '|' ? 1 : 0)));
}

// An amount as the pictures of the fixture show it ("@n$-12.2": "$1,234.50").
inline std::string money(double v) { return rt::trim(rt::FORMAT(v, "@n$-12.2")); }

class ConsolidationFixture : public ReportFixture {
protected:
    void load(const char* family) {
        reports_fixture::load(kHere / "data" / (std::string(family) + ".txt"));
        set_pictures();
    }
    // A folder of an older version, its records as it holds them (not checked).
    void load_older(const char* file) {
        reports_fixture::load_as_stated(kHere / "data" / file);
        set_pictures();
    }
    void set_pictures() {
        GLO.DATENAME = "@d2";
        GLO.CURRENCYNAME = "@n$-12.2";
        GLO.CURRENCYNAME1 = "@n$-14.2";
        GLO.CURRENCYNAME2 = "@n-10.2";
        GLO.CURRENCYNAME4 = "@n-14.5";
        GLO.CURRENCYNAME5 = "@n-13.3";
        GLO.QBEFILTER.clear();
    }
    // Answers the date prompt a run shows with `start` and `end` ("" for the one-date prompt).
    bool answer_dates(const char* start, const char* end) {
        auto w = ui->wait_window("Select Dates...");
        EXPECT_TRUE(w);
        if (!w) return false;
        EXPECT_TRUE(w.type("?GLO:STARTDATE", start));
        if (*end) { EXPECT_TRUE(w.type("?GLO:ENDDATE", end)); }
        return w.press("?OK");
    }
    // A member without a prompt, or one handed a query.
    std::vector<std::string> run_pages(const std::string& name, std::vector<std::string> args = {}) {
        Capture cap;
        EXPECT_TRUE(rt::call_procedure(name, std::move(args)));
        EXPECT_EQ(cap.out.printed.size(), 1u) << name;
        return cap.out.printed.empty() ? std::vector<std::string>{} : dated(cap.out.printed[0].pages);
    }
    // A member that asks for dates: the prompt answered with `start` and `end` ("" for the
    // one-date prompt).
    std::vector<std::string> run_dated(const std::string& name, const char* start, const char* end) {
        Capture cap;
        const int t = rt::START([name] { rt::call_procedure(name); });
        if (!answer_dates(start, end)) return {};
        EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
        EXPECT_EQ(cap.out.printed.size(), 1u) << name;
        return cap.out.printed.empty() ? std::vector<std::string>{} : dated(cap.out.printed[0].pages);
    }
    std::string dated_text(const std::string& name, const char* start, const char* end) {
        return golden::join_pages(run_dated(name, start, end));
    }
};

}  // namespace reports_test
