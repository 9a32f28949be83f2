#pragma once
// One fixture for the sales listings: the customers of the listing tests, then data/sales.txt
// (invoices, quotes, voided documents, credit memos, purchase orders, representatives and
// referers of March 2026) and documents shipped relative to today, for the listings of the
// last 30 days. A member runs by its declaration: the date prompt is answered with March
// when the member asks for dates.
#include "tests/support/source_tree.h"
#include "checking/check.h"
#include "postings/purchasing.h"
#include <functional>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "reports/listing/listing.h"
#include "tests/reports_listing/listing_support.h"

namespace reports_test {

inline const std::filesystem::path kSalesTests = test_support::source_tree() / "tests/reports_sales";

class SalesFixture : public ListingFixture {
protected:
    SalesFixture() : ListingFixture("@n$-12.2") {}
    void SetUp() override {
        ListingFixture::SetUp();
        reports_fixture::load(kSalesTests / "data/sales.txt");
        store_recent_shipments();
        GLO.CURRENCYNAME4 = "@n$-13.5";
        GLO.STARTDATE = rt::DATE(3, 1, 2026);
        GLO.ENDDATE = rt::DATE(3, 31, 2026);
    }

    // Days before today the recent shipments carry; pages show them as TODAY-<days>.
    static constexpr int kRecentDays[] = {1, 30, 31};
    static std::string days_ago(int days) { return std::to_string(rt::TODAY() - days); }

    // Invoices 501-503 and purchase orders 411-415, shipped 1, 30 and 31 days ago: dated in
    // January, paid, never voided unless said, so that only the shipping listings see them.
    // Made as the forms save them: each document posted, then its payment, then a void.
    static void store_recent_shipments() {
        // Each 10.00 with its shipping, paid.
        auto invoice = [](int32_t no, const char* customer, int days, const char* tracking, double shipping,
                          double price) {
            InvoiceRecord doc{};
            doc.InvoiceNo = no;
            doc.CustomerNo = customer;
            doc.Date = rt::DATE(1, 15, 2026);
            doc.ShippingDate = rt::TODAY() - days;
            doc.SHIPPINGTRACKINGNO = tracking;
            doc.SHIPPINGZONE = "Zone 3";
            doc.SHIPPINGMETHOD = "Air";
            doc.SHIPPING = shipping;
            DescriptionRecord line{};
            line.ItemNo = 1;
            line.QUANTITY = 1;
            line.PRICE = price;
            std::vector<DescriptionRecord> lines{line};
            reports_fixture::post_invoice(doc, lines);
            ASSERT_TRUE(test_posting::post_payment(no, customer, 10, doc.Date)) << "invoice " << no;
        };
        invoice(501, "C2", 30, "TRK-501", 7.5, 2.5);
        invoice(502, "C1", 31, "TRK-502", 9, 1);
        invoice(503, "C1", 1, "", 4.25, 5.75);
        auto order = [](int32_t no, const char* vendor, int days, const char* tracking, bool voided) {
            PurOrderRecord o{};
            o.POrderNo = no;
            o.AccountNo = "ACC-" + std::to_string(no);
            o.Vendor = vendor;
            o.Date = rt::DATE(1, 20, 2026);
            o.SHIPPINGDATE = rt::TODAY() - days;
            o.SHIPPINGTRACKINGNO = tracking;
            o.SHIPPINGZONE = "Zone 5";
            o.SHIPPINGMETHOD = "Freight Forwarding";
            o.SHIPPING = 15;
            reports_fixture::reserve("PURORDER", "POrderNo", no);
            std::vector<PurDescriptionRecord> none;
            ASSERT_EQ(test_posting::post_order(o, none), no) << "purchase order " << no;
            ASSERT_TRUE(test_posting::pay_order(no, 15, o.Date)) << "purchase order " << no;
            if (voided) {
                ASSERT_FALSE(postings::purchasing::void_order(no, o.Date, "", {})) << "purchase order " << no;
            }
        };
        order(411, "Cedar Mill Works", 1, "PO-TRK-411", false);
        order(412, "Birch Street Supply", 30, "PO-TRK-412", true);
        order(413, "Alder Tool Co", 31, "PO-TRK-413", true);
        order(414, "Alder Tool Co", 1, "", false);
        order(415, "Alder Tool Co", 1, "PO-TRK-415", true);
        ASSERT_EQ(checking::describe(checking::check_folder("data")), "") << "the recent shipments";
    }

    void tax_system(const char* name, bool graduated = false, bool tax_shipping = false) {
        set_company([&](SetUpRecord& s) {
            s.DISPLAYTAXTYPE = name;
            s.GRADUATEDTAX = graduated;
            s.TAXSHIPPING = tax_shipping;
        });
    }

    // Runs a member on a thread of its own, answering its date prompt with March when it asks.
    // `direct`: a declaration of the test's own, run without its menu entry.
    void run_answering(const reports::listing::Listing& l, bool direct = false) {
        using reports::listing::Prompt;
        const bool asks = l.prompt != Prompt::None && !(l.prompt_unless_query && !rt::trim(GLO.QBEFILTER.str()).empty());
        const std::string name = rt::UPPER(l.procedure);
        const int t = direct ? rt::START([&l] { reports::listing::run(l); }) : rt::START([name] { rt::call_procedure(name); });
        if (asks) {
            auto w = ui->wait_window("Select Dates...");
            EXPECT_TRUE(w) << name;
            if (w) {
                EXPECT_TRUE(w.type("?GLO:STARTDATE", "03/01/2026"));
                if (l.prompt == Prompt::DateRange) { EXPECT_TRUE(w.type("?GLO:ENDDATE", "03/31/2026")); }
                EXPECT_TRUE(w.press("?OK"));
            }
        }
        EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(30))) << name;
    }
    // ...and returns the printed pages with today and the recent days written as TODAY, TODAY-<days>.
    std::vector<std::string> run(const reports::listing::Listing& l, bool direct = false) {
        Capture cap;
        run_answering(l, direct);
        EXPECT_EQ(cap.out.printed.size(), 1u) << l.procedure;
        return cap.out.printed.empty() ? std::vector<std::string>{} : recent_dated(cap.out.printed[0].pages);
    }

    static std::vector<std::string> recent_dated(std::vector<std::string> pages) {
        for (int days : kRecentDays) {
            const std::string date = shown_day(rt::TODAY() - days);
            const std::string token = "TODAY-" + std::to_string(days);
            for (auto& p : pages)
                for (size_t at; (at = p.find(date)) != std::string::npos;) p.replace(at, date.size(), token);
        }
        return dated(std::move(pages));
    }

    // The sum of `amount` over the records of `file` that `counted` selects, walked in `key`
    // order, as `picture` shows it: the figure a report total must print.
    static std::string stored_sum(rt::file::File& file, const rt::file::Key& key, const std::function<bool()>& counted,
                                  const std::function<double()>& amount, const char* picture = "@n$-12.2") {
        rt::file::OPEN(file);
        rt::file::SET(key);
        double sum = 0;
        for (;;) {
            rt::file::NEXT(file);
            if (rt::ERRORCODE()) break;
            if (counted()) sum += amount();
        }
        rt::file::CLOSE(file);
        return rt::trim(rt::FORMAT(sum, picture));
    }

    // The line of the report totals (after `label`) in the joined pages; "" when none.
    static std::string totals_line(const std::string& pages, const std::string& label = "Report Totals:") {
        const auto at = pages.find(label);
        if (at == std::string::npos) return {};
        const auto end = pages.find('\n', at);
        std::string line = pages.substr(at, end - at);
        // Sums on two lines: the second holds figures only (after its "y: ").
        if (end != std::string::npos) {
            const auto next_end = pages.find('\n', end + 1);
            const std::string next = pages.substr(end + 1, next_end - end - 1);
            const auto colon = next.find(": ");
            if (colon != std::string::npos && next.find(':', colon + 1) == std::string::npos) line += " |" + next.substr(colon + 1);
        }
        return line;
    }
};

}  // namespace reports_test
