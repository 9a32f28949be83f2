#pragma once
// The fixture of the balance and card listings: data/ledger.txt and invoices dated from the day
// of the run (each printed as TODAY-n), and runs that answer the date prompt.
#include "tests/support/source_tree.h"
#include <cstdio>
#include <map>

#include "data/dictionary/credentials.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "data/tags/tag_files.h"
#include "platform/rt/thread.h"
#include "tests/reports/support.h"
#include "tests/support/fixture_data.h"

namespace reports_test {

inline const std::filesystem::path kHere = test_support::source_tree() / "tests/reports_customers";

inline std::string iso(int32_t day) {
    char b[16];
    std::snprintf(b, sizeof b, "@%04d-%02d-%02d", rt::YEAR(day), rt::MONTH(day), rt::DAY(day));
    return b;
}

// The days the invoices are dated, counted back from the run: each prints as TODAY-n.
inline const int kAges[] = {-1, 0, 3, 5, 10, 29, 30, 59, 60, 89, 90, 200};

// The invoices' days as TODAY-n (only for pages of those invoices: a fixed date of the
// fixture may fall on one of them some day).
inline std::vector<std::string> aged(std::vector<std::string> pages) {
    for (int age : kAges) {
        const std::string day = shown_day(rt::TODAY() - age);
        const std::string as = age < 0 ? "TODAY+" + std::to_string(-age) : "TODAY-" + std::to_string(age);
        for (auto& p : pages)
            for (size_t at; (at = p.find(day)) != std::string::npos;) p.replace(at, day.size(), as);
    }
    return pages;
}

// The key file of the test's own, the pictures, and runs of a member by its exported name.
class CustomerReports : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        data::credentials::set_key_file((dir_ / "credentials.key").string());
        reports_fixture::load(kHere / fixture());
        GLO.DATENAME = "@d2";
        GLO.CURRENCYNAME = "@n$-12.2";
        GLO.QBEFILTER.clear();
        GLO.TESTDATA = 0;
    }
    // The data folder's records (the statements have their own).
    virtual const char* fixture() const { return "data/ledger.txt"; }
    void TearDown() override {
        data::credentials::set_key_file({});
        ReportFixture::TearDown();
    }

    std::vector<std::string> run(const std::string& name, const std::string& query = {}) {
        Capture cap;
        EXPECT_TRUE(rt::call_procedure(name, query.empty() ? std::vector<std::string>{} : std::vector<std::string>{query}));
        EXPECT_EQ(cap.out.printed.size(), 1u) << name;
        return cap.out.printed.empty() ? std::vector<std::string>{} : dated(cap.out.printed[0].pages);
    }
    // Answers the date prompt a run shows (March 2026 unless told); false when none showed.
    bool answer_dates(const char* start = "03/01/2026", const char* end = "03/31/2026") {
        auto w = ui->wait_window("Select Dates...");
        EXPECT_TRUE(w);
        if (!w) return false;
        EXPECT_TRUE(w.type("?GLO:STARTDATE", start));
        EXPECT_TRUE(w.type("?GLO:ENDDATE", end));
        return w.press("?OK");
    }
    // Runs a member that asks for dates, answering the prompt (March 2026 unless told).
    std::vector<std::string> run_dated(const std::string& name, const char* start = "03/01/2026", const char* end = "03/31/2026") {
        Capture cap;
        int t = rt::START([&] { rt::call_procedure(name); });
        if (!answer_dates(start, end)) return {};
        EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
        EXPECT_EQ(cap.out.printed.size(), 1u) << name;
        return cap.out.printed.empty() ? std::vector<std::string>{} : dated(cap.out.printed[0].pages);
    }
};

// With invoices dated from the day of the run.
class Balances : public CustomerReports {
protected:
    void SetUp() override {
        CustomerReports::SetUp();
        // Invoice no, customer, age in days, total (one untaxed line), paid, quote, void; the
        // invoice form makes the rest (what each owes is its total less its payment).
        struct I {
            int no;
            const char* customer;
            int age;
            double total, paid;
            int quote = 0, voided = 0;
        };
        const I invoices[] = {
            {1, "C1", 0, 10, 0},      {2, "C1", 29, 50, 30},    {3, "C1", 30, 30, 0},
            {4, "C1", 59, 40, 0},     {5, "C2", 60, 50, 0},     {6, "C2", 89, 60, 0},
            {7, "C2", 90, 70, 0},     {8, "C3", 200, 80.13, 0}, {9, "C3", -1, 5, 0},
            {10, "C1", 10, 25, 25},   {11, "C2", 5, 10, 25},    {12, "C1", 3, 25, 0, 1},
            {13, "C2", 3, 35, 0, 0, 1}, {14, "C4", 3, 12, 12},
        };
        const std::map<std::string, std::vector<std::string>> names = {
            {"C1", {"Abbott", "Ruth", "Ruth Abbott", "Abbott Farms"}}, {"C2", {"Baker", "Tom", "Tom Baker", "Baker & Sons"}},
            {"C3", {"", "", "", "Cobalt Ltd"}},                     {"C4", {"Dunn", "Ada", "Ada Dunn", ""}}};
        for (const I& i : invoices) {
            const auto& n = names.at(i.customer);
            reports_fixture::add_invoice({{"InvoiceNo", std::to_string(i.no)}, {"CustomerNo", i.customer},
                                          {"LName", n[0]}, {"FName", n[1]}, {"Customer", n[2]}, {"Company", n[3]},
                                          {"Date", iso(rt::TODAY() - i.age)}, {"AmountPaid", std::to_string(i.paid)},
                                          {"POnumber", "PO-" + std::to_string(i.no)}, {"Quotes", std::to_string(i.quote)},
                                          {"VoidInvoice", std::to_string(i.voided)}},
                                         {{{"ItemNo", "1"}, {"QUANTITY", "1"}, {"PRICE", std::to_string(i.total)}}});
        }
        reports_fixture::expect_checked("the invoices of the balances");
    }
};

// The statements of March 2026 over data/statements.txt: S1 to S4 tagged, S5 not.
class StatementFixture : public CustomerReports {
protected:
    const char* fixture() const override { return "data/statements.txt"; }
    void SetUp() override {
        CustomerReports::SetUp();
        tag_all();
    }
    static void tag_all() {
        NEWTAGPOS_(tags::TagPosCustomers);
        for (const char* c : {"S1", "S2", "S3", "S4"}) SETTAGPOS_(tags::TagPosCustomers, c);
    }
};

}  // namespace reports_test
