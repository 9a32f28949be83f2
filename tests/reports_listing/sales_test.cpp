// The invoice listings, run headless over data/invoices.txt under two tax systems; every page
// is compared with expected/<case>.txt and the report totals with sums the test takes from the
// stored invoices.
#include <functional>

#include "data/dictionary/dictionary.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "reports/salesreports/invoice_listings.h"
#include "tests/reports_listing/listing_support.h"

namespace reports_test {
namespace {

namespace fs = rt::file;

// Prints the invoice listings under several tax systems and checks their pages, tax captions and
// totals. A test picks the system with tax_system() before run(), which expects the date window
// only when GLO.QBEFILTER is blank. For the totals, stored_sum() reads the invoice file itself and
// formats the result with a picture, so it can be searched for as text in the row that
// totals_line() cuts out. The selecting and amount functions take no arguments: they read the
// shared INV record, which holds the invoice just read.
class InvoiceListingsTest : public ListingFixture {
protected:
    InvoiceListingsTest() : ListingFixture("@n$-12.2") {}
    void SetUp() override {
        // The base goes first: it loads the customers and vendors and clears the query and globals
        // that the lines below build on.
        ListingFixture::SetUp();
        reports_fixture::load(kListingTests / "data/invoices.txt");
        GLO.CURRENCYNAME4 = "@n$-13.5";
        GLO.STARTDATE = rt::DATE(3, 1, 2026);
        GLO.ENDDATE = rt::DATE(3, 31, 2026);
    }
    // Both flags are written on every call, so leaving one out switches it off and nothing carries
    // over from an earlier case.
    void tax_system(const char* name, bool graduated = false, bool tax_shipping = false) {
        set_company([&](SetUpRecord& s) {
            s.DISPLAYTAXTYPE = name;
            s.GRADUATEDTAX = graduated;
            s.TAXSHIPPING = tax_shipping;
        });
    }
    // Runs a member; without a handed-over query it asks for March.
    std::vector<std::string> run(const std::string& name) {
        Capture cap;
        // A filter of blanks counts as no query. It is tested before the run, because the listing
        // empties it.
        run_with_dates(name, rt::trim(GLO.QBEFILTER.str()).empty());
        EXPECT_EQ(cap.out.printed.size(), 1u) << name;
        EXPECT_TRUE(GLO.QBEFILTER.empty());
        return cap.out.printed.empty() ? std::vector<std::string>{} : dated(cap.out.printed[0].pages);
    }
    // The sum of `amount` over the stored invoices `counted` selects, as the total's picture shows it.
    static std::string stored_sum(const std::function<bool()>& counted, const std::function<double()>& amount,
                                  const char* picture = "@n$-12.2") {
        fs::OPEN(INVOICE);
        // Positions the file at the start of the invoice number key, so the NEXT calls below walk
        // the records in that order.
        fs::SET(INV_InvoiceNo_Key);
        double sum = 0;
        for (;;) {
            fs::NEXT(INVOICE);
            // Reading past the last record sets an error code, which is the normal way out of this
            // loop.
            if (rt::ERRORCODE()) break;
            // Both functions look at the record NEXT has just loaded, so they mean something only
            // at this point.
            if (counted()) sum += amount();
        }
        fs::CLOSE(INVOICE);
        // The picture pads to its width; trimmed, a sum of 70.5 becomes "$70.50" and can be found
        // inside a longer line.
        return rt::trim(rt::FORMAT(sum, picture));
    }
    // Both ends are included, matching the range SetUp puts in the date globals.
    static bool in_march() { return INV.Date >= rt::DATE(3, 1, 2026) && INV.Date <= rt::DATE(3, 31, 2026); }
    static std::string totals_line(const std::string& pages) {
        const auto at = pages.find("Report Totals:");
        // Without a totals row the result is empty, and a search for any sum in it fails.
        if (at == std::string::npos) return {};
        // If no newline follows, the length comes out larger than the text and substr stops at its
        // end.
        return pages.substr(at, pages.find('\n', at) - at);
    }
};

TEST_F(InvoiceListingsTest, EachMemberPrintsItsExpectedPagesUnderTwoTaxSystems) {
    struct Case {
        const char* procedure;
        const char* tax_system;
        bool tax_shipping;
        const char* expected;
    };
    const Case cases[] = {
        {"PRN:INVOICELISTINGWITHTAX", "United States (TAX)", false, "invoices_with_tax_us"},
        {"PRN:INVOICELISTINGWITHTAX", "Canadian (GST/PST)", false, "invoices_with_tax_gstpst"},
        {"PRN:INVOICELISTINGWITHOUTTAX", "United States (TAX)", false, "invoices_without_tax_us"},
        {"PRN:INVOICELISTINGWITHOUTTAX", "Canadian (GST/PST)", false, "invoices_without_tax_gstpst"},
        {"PRN:INVOICELISTINGINVOICENO", "United States (TAX)", true, "invoices_by_number_us"},
        {"PRN:INVOICELISTINGINVOICENO", "Canadian (GST/PST)", false, "invoices_by_number_gstpst"},
        {"PRN:INVOICELISTINGUNPAIDINVOICENO", "Canadian (GST/PST)", false, "invoices_unpaid_gstpst"},
    };
    for (const Case& c : cases) {
        // The expected file labels the trace, since the same procedure appears in several rows.
        SCOPED_TRACE(c.expected);
        tax_system(c.tax_system, false, c.tax_shipping);
        golden::expect_pages("tests/reports_listing/expected", c.expected, run(c.procedure));
    }
}

TEST_F(InvoiceListingsTest, ReportTotalsAreTheStoredAmountsOfTheCountedInvoices) {
    // The condition shared by the tax listings: dated in March, neither a quote nor void. Each tax
    // system adds its own test below.
    const auto invoice = [] { return in_march() && !INV.Quotes && !INV.VoidInvoice; };
    // With tax under the US system: a positive first tax; the county tax in the second column.
    tax_system("United States (TAX)");
    std::string line = totals_line(golden::join_pages(run("PRN:INVOICELISTINGWITHTAX")));
    const auto us_taxed = [&] { return invoice() && INV.TAX > 0; };
    // The amount due is shown with two decimals and the taxes with five, so each sum carries the
    // picture of its column.
    for (const auto& [amount, picture] : std::vector<std::pair<std::function<double()>, const char*>>{
             {[] { return double(INV.TOTALDUE); }, "@n$-12.2"},
             {[] { return double(INV.TAX); }, "@n$-13.5"},
             {[] { return double(INV.COUNTYTAX); }, "@n$-13.5"},
             {[] { return double(INV.CITYTAX); }, "@n$-13.5"}})
        EXPECT_NE(line.find(stored_sum(us_taxed, amount, picture)), std::string::npos) << line;

    // With tax under GST/PST: a positive GST.
    tax_system("Canadian (GST/PST)");
    line = totals_line(golden::join_pages(run("PRN:INVOICELISTINGWITHTAX")));
    // The same listing now selects by GST instead of TAX, so the US condition cannot be reused.
    const auto gst_taxed = [&] { return invoice() && INV.GST > 0; };
    EXPECT_NE(line.find(stored_sum(gst_taxed, [] { return double(INV.TOTALDUE); })), std::string::npos) << line;
    EXPECT_NE(line.find(stored_sum(gst_taxed, [] { return double(INV.GST); }, "@n$-13.5")), std::string::npos) << line;

    // By number: quotes count, voided documents do not.
    line = totals_line(golden::join_pages(run("PRN:INVOICELISTINGINVOICENO")));
    // Quotes count here, so the shared condition, which drops them, does not fit.
    EXPECT_NE(line.find(stored_sum([] { return in_march() && !INV.VoidInvoice; }, [] { return double(INV.TOTALDUE); })),
              std::string::npos)
        << line;
}

TEST_F(InvoiceListingsTest, AQueryReplacesTheDefaultAndUnprintedInvoicesStayOutOfTheTotals) {
    // Every invoice by the query, those with nothing owed among them: not printed, not counted.
    GLO.QBEFILTER = "Inv:InvoiceNo>=101";
    const auto pages = golden::join_pages(run("PRN:INVOICELISTINGUNPAIDINVOICENO"));
    // Both numbers satisfy the query, so their absence comes from the listing leaving out invoices
    // with nothing owed.
    EXPECT_EQ(pages.find("00000101"), std::string::npos);
    EXPECT_EQ(pages.find("00000107"), std::string::npos);
    EXPECT_NE(pages.find("00000108"), std::string::npos);  // April: the query alone decides
    // The escape takes exactly four hex digits, so the text is a superscript one directly followed
    // by 00000104.
    EXPECT_NE(pages.find("\u00B900000104"), std::string::npos);
    // No in_march() here: the query sets no dates, so invoices outside March belong in the sum as
    // well.
    const std::string owed = stored_sum([] { return INV.AmountOwed > 0; }, [] { return double(INV.AmountOwed); });
    EXPECT_NE(totals_line(pages).find(owed), std::string::npos) << totals_line(pages);
}

TEST_F(InvoiceListingsTest, TaxColumnsFollowTheTaxSystem) {
    struct Case {
        const char* tax_system;
        bool graduated;
        const char* captions;  // the tax captions between "Shipping" and "Total", in order
    };
    // The two United States rows differ only in the graduated flag: set, it gives a single Tax
    // column; clear, it gives State Tax, County and City Tax.
    const Case cases[] = {
        {"Canadian (HST)", false, "Shipping | Shipping Tax | HST | Total"},
        {"European (VAT)", false, "Shipping | Shipping Tax | VAT | Total"},
        {"United States (TAX)", true, "Shipping | Shipping Tax | Tax | Total"},
        {"United States (TAX)", false, "Shipping | Shipping Tax | State Tax | County | City Tax | Total"},
        {"Canadian (GST/PST)", false, "Shipping | Shipping Tax | PST | GST | Total"},
        {"", false, "Shipping | Shipping Tax | State Tax | Total"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tax_system);
        tax_system(c.tax_system, c.graduated);
        // Each string runs unbroken from Shipping to Total, so an extra, missing or reordered
        // column in between breaks the match.
        EXPECT_NE(golden::join_pages(run("PRN:INVOICELISTINGWITHTAX")).find(c.captions), std::string::npos);
    }
    // By number, an unknown system shows no tax column, and shipping tax only when shipping is taxed.
    tax_system("");
    EXPECT_NE(golden::join_pages(run("PRN:INVOICELISTINGINVOICENO")).find("Shipping | Total"), std::string::npos);
}

TEST_F(InvoiceListingsTest, MembersAreRegisteredForTheMenu) {
    for (const auto& l : reports::invoice_listings()) {
        const rt::ProcedureInfo* p = rt::find_procedure(rt::UPPER(l.procedure));
        // Stops the test on a missing registration, because the next line reads through the
        // pointer.
        ASSERT_NE(p, nullptr) << l.procedure;
        EXPECT_EQ(p->menu, "Reports|Sales");
    }
}

}  // namespace
}  // namespace reports_test
