#pragma once
// The stock listings' tests: the fixture data/stock.txt (items with serial numbers, a kit,
// several vendors and categories, sales with a quote and a void invoice, purchases and
// receipts) and runs of a member by name, its pages as text.
#include "tests/support/source_tree.h"
#include <thread>

#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "tests/reports/support.h"
#include "tests/support/fixture_data.h"

namespace reports_test {

inline const std::filesystem::path kStockHere = test_support::source_tree() / "tests/reports_inventory";

class StockFixture : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        reports_fixture::load(kStockHere / "data/stock.txt");
        GLO.DATENAME = "@d2";
        GLO.CURRENCYNAME = "@n$-12.2";
        GLO.CURRENCYNAME1 = "@n$-14.2";
        GLO.CURRENCYNAME2 = "@n-10.2";
        GLO.CURRENCYNAME5 = "@n-13.3";
        GLO.QBEFILTER.clear();
    }
    std::vector<std::string> run_pages(const std::string& name, const std::string& query = {}) {
        Capture cap;
        GLO.QBEFILTER = query;
        EXPECT_TRUE(rt::call_procedure(name));
        EXPECT_EQ(cap.out.printed.size(), 1u) << name;
        return cap.out.printed.empty() ? std::vector<std::string>{} : dated(cap.out.printed[0].pages);
    }
    std::string run(const std::string& name, const std::string& query = {}) { return golden::join_pages(run_pages(name, query)); }
    // A member that asks for dates first: the prompt answered with March 2026.
    std::vector<std::string> run_dated(const std::string& name, const char* start = "03/01/2026", const char* end = "03/31/2026") {
        Capture cap;
        const int t = rt::START([name] { rt::call_procedure(name); });
        auto w = ui->wait_window("Select Dates...");
        EXPECT_TRUE(w);
        if (!w) return {};
        EXPECT_TRUE(w.type("?GLO:STARTDATE", start));
        EXPECT_TRUE(w.type("?GLO:ENDDATE", end));
        EXPECT_TRUE(w.press("?OK"));
        EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
        // The best-seller pass starts its listing on a thread of its own.
        EXPECT_TRUE(cap.out.wait_printed(1)) << name;
        EXPECT_EQ(cap.out.printed.size(), 1u) << name;
        return cap.out.printed.empty() ? std::vector<std::string>{} : dated(cap.out.printed[0].pages);
    }
};

}  // namespace reports_test
