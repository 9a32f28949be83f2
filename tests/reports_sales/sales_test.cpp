// The sales listings run headless over the one sales fixture under two tax systems: every page
// is compared with expected/<case>.txt, and the report totals with sums the test takes from the
// stored documents.
#include <cctype>
#include <sstream>

#include "platform/rt/print/fonts.h"
#include "reports/salesreports/invoice_listings.h"
#include "reports/salesreports/sales_listings.h"
#include "tests/reports_sales/sales_fixture.h"
#include "tests/support/page_fit.h"

namespace reports_test {
namespace {

namespace ls = reports::listing;

class SalesListingsTest : public SalesFixture {
protected:
    std::vector<std::string> run(const char* procedure) {
        const ls::Listing* l = reports::sales_listing(procedure);
        if (!l) l = reports::invoice_listing(procedure);
        EXPECT_NE(l, nullptr) << procedure;
        return l ? SalesFixture::run(*l) : std::vector<std::string>{};
    }
    std::string pages(const char* procedure) { return golden::join_pages(run(procedure)); }
    static bool in_march(int32_t date) { return date >= rt::DATE(3, 1, 2026) && date <= rt::DATE(3, 31, 2026); }
};

TEST_F(SalesListingsTest, EachMemberPrintsItsExpectedPagesUnderTwoTaxSystems) {
    struct Case {
        const char* procedure;
        const char* tax_system;
        bool tax_shipping;
        const char* expected;
    };
    const char* const us = "United States (TAX)";
    const char* const gstpst = "Canadian (GST/PST)";
    const Case cases[] = {
        {"PRN:INVOICELISTINGWITHTAX", us, false, "invoices_with_tax_us"},
        {"PRN:INVOICELISTINGWITHTAX", gstpst, false, "invoices_with_tax_gstpst"},
        {"PRN:INVOICELISTINGWITHOUTTAX", us, false, "invoices_without_tax_us"},
        {"PRN:INVOICELISTINGWITHOUTTAX", gstpst, false, "invoices_without_tax_gstpst"},
        {"PRN:INVOICELISTINGINVOICENO", us, true, "invoices_by_number_us"},
        {"PRN:INVOICELISTINGINVOICENO", gstpst, false, "invoices_by_number_gstpst"},
        {"PRN:INVOICELISTINGUNPAIDINVOICENO", gstpst, false, "invoices_unpaid_gstpst"},
        {"PRN:INVOICELISTINGPAIDINVOICENO", us, true, "paid_us"},
        {"PRN:INVOICELISTINGPAIDINVOICENO", gstpst, false, "paid_gstpst"},
        {"PRN:INVOICELISTINGPAYMENTTYPE", us, false, "payment_type_us"},
        {"PRN:INVOICELISTINGPAYMENTTYPE", gstpst, false, "payment_type_gstpst"},
        {"PRN:INVOICEQUOTELISTINGINVOICENO", us, true, "quotes_us"},
        {"PRN:INVOICEQUOTELISTINGINVOICENO", gstpst, false, "quotes_gstpst"},
        {"PRN:INVOICEQUOTELISTINGSHORTINVOICENO", us, false, "quotes_short_us"},
        {"PRN:INVOICEQUOTELISTINGSHORTINVOICENO", gstpst, false, "quotes_short_gstpst"},
        {"PRN:INVOICEVOIDLISTING", us, false, "void_invoices"},
        {"PRN:CREDITMEMONOVOIDLISTING", us, false, "void_credit_memos"},
        {"PRN:PURORDERVOIDLISTING", us, false, "void_purchase_orders"},
        {"PRN:REFERLISTINGTOTALSALE", us, true, "referers_us"},
        {"PRN:REFERLISTINGTOTALSALE", gstpst, false, "referers_gstpst"},
        {"PRN:CREDITMEMONOLISTING", us, false, "credit_memos_us"},
        {"PRN:CREDITMEMONOLISTING", gstpst, false, "credit_memos_gstpst"},
        {"PRN:INVOICESHIPPINGDATE", us, false, "shipping_by_date"},
        {"PRN:INVOICESHIPPINGCUSTOMERNO", us, false, "shipping_by_customer"},
        {"PRN:INVOICESHIPPINGTRACKINGNO", "European (VAT)", false, "shipping_by_tracking_vat"},
        {"PRN:PURORDERSHIPPINGTRACKINGNO", us, false, "po_shipping_by_tracking"},
        {"PRN:PURORDERSHIPPINGVENDORNO", us, false, "po_shipping_by_vendor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        tax_system(c.tax_system, false, c.tax_shipping);
        golden::expect_pages("tests/reports_sales/expected", c.expected, run(c.procedure));
    }
}

TEST_F(SalesListingsTest, EveryMemberFitsItsPageWithItsTextsApart) {
    // The widest case: every tax column and shipping tax, a tracking number of twenty capitals.
    tax_system("United States (TAX)", false, true);
    for (const auto* family : {&reports::invoice_listings(), &reports::document_listings(), &reports::shipping_listings()})
        for (const auto& l : *family) {
            SCOPED_TRACE(l.procedure);
            Capture cap;
            run_answering(l);
            ASSERT_EQ(cap.out.printed.size(), 1u);
            for (const auto& page : cap.out.printed[0].drawn) EXPECT_EQ(page_fit::crowded(page), std::vector<std::string>{});
        }
}

// A year of large sales: taxes of a million print as figures (no "###"), and the money columns
// stay apart on every line, the totals' too.
TEST_F(SalesListingsTest, TotalsOfMillionsPrintWholeAndApart) {
    // Eighteen invoices of 899,999.99 at 6.25 % (56,250.00 each), shipping 9,999.99 taxed.
    for (int32_t no = 221; no <= 238; ++no) {
        const std::string n = std::to_string(no);
        reports_fixture::add_invoice({{"InvoiceNo", n}, {"CustomerNo", "C1"}, {"Date", "@2026-03-20"},
                                      {"TAXRATE", "0.0625"}, {"COUNTYTAXRATE", "0.01"}, {"CITYTAXRATE", "0.005"},
                                      {"SHIPPING", "9999.99"}, {"TAXSHIPPING", "1"}},
                                     {{{"ItemNo", "1"}, {"QUANTITY", "1"}, {"PRICE", "899999.99"}, {"COST", "500000"},
                                       {"TAXABLE", "1"}}});
    }
    reports_fixture::expect_checked("the eighteen invoices");
    tax_system("United States (TAX)", false, true);
    Capture cap;
    run_answering(*reports::invoice_listing("PRN:INVOICELISTINGWITHTAX"));
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string text = golden::join_pages(dated(cap.out.printed[0].pages));
    EXPECT_EQ(text.find("##"), std::string::npos) << text;
    // The state tax of the eighteen: 18 x (56,250.00 + 625.00 on the shipping).
    EXPECT_NE(text.find("$1,023,750.00"), std::string::npos) << text;
    for (const auto& page : cap.out.printed[0].drawn) EXPECT_EQ(page_fit::crowded(page), std::vector<std::string>{});
}

TEST_F(SalesListingsTest, ReportTotalsAreTheStoredAmountsOfTheCountedDocuments) {
    struct Case {
        const char* procedure;
        std::function<bool()> counted;
        std::vector<std::pair<std::function<double()>, const char*>> amounts;  // with the total's picture
        rt::file::File* file;
        const rt::file::Key* key;
        const char* label;
        const char* tax_system = "United States (TAX)";
    };
    const auto total = [] { return double(INV.TOTALDUE); };
    const auto county = [] { return double(INV.COUNTYTAX); };
    const auto invoice = [] { return in_march(INV.Date) && !INV.Quotes && !INV.VoidInvoice; };
    const Case cases[] = {
        // With tax under the US system: a positive first tax; the county tax in the second column.
        {"PRN:INVOICELISTINGWITHTAX", [=] { return invoice() && INV.TAX > 0; },
         {{total, "@n$-12.2"}, {[] { return double(INV.TAX); }, "@n$-12.2"}, {county, "@n$-12.2"},
          {[] { return double(INV.CITYTAX); }, "@n$-12.2"}},
         &INVOICE, &INV_InvoiceNo_Key, "Report Totals:"},
        // With tax under GST/PST: a positive GST.
        {"PRN:INVOICELISTINGWITHTAX", [=] { return invoice() && INV.GST > 0; },
         {{total, "@n$-12.2"}, {[] { return double(INV.GST); }, "@n$-12.2"}}, &INVOICE, &INV_InvoiceNo_Key,
         "Report Totals:", "Canadian (GST/PST)"},
        // By number: quotes count, voided documents do not.
        {"PRN:INVOICELISTINGINVOICENO", [] { return in_march(INV.Date) && !INV.VoidInvoice; }, {{total, "@n$-12.2"}},
         &INVOICE, &INV_InvoiceNo_Key, "Report Totals:"},
        // Paid in full in March: nothing owed, no quote, no void.
        {"PRN:INVOICELISTINGPAIDINVOICENO",
         [] { return in_march(INV.DATEPAID) && !INV.Quotes && INV.AmountOwed <= 0 && !INV.VoidInvoice; },
         {{total, "@n$-12.2"}, {county, "@n$-13.5"}}, &INVOICE, &INV_InvoiceNo_Key, "Report Totals:"},
        // Quotes, voided ones too.
        {"PRN:INVOICEQUOTELISTINGINVOICENO", [] { return in_march(INV.Date) && INV.Quotes; },
         {{total, "@n$-12.2"}, {[] { return double(INV.COST); }, "@n$-12.2"}}, &INVOICE, &INV_InvoiceNo_Key,
         "Report Totals:"},
        // Voided documents of the dates (by their date, not the void date).
        {"PRN:INVOICEVOIDLISTING", [] { return in_march(INV.Date) && INV.VoidInvoice; }, {{total, "@n$-12.2"}}, &INVOICE,
         &INV_InvoiceNo_Key, "Report Totals:"},
        // Referer sales: invoices of a referer on file; quotes and voided documents are not sales.
        {"PRN:REFERLISTINGTOTALSALE",
         [] {
             const std::string r = rt::CLIP(INV.SHORTNAME);
             return in_march(INV.Date) && !INV.Quotes && !INV.VoidInvoice && (r == "WEB" || r == "RADIO" || r == "TRADE");
         },
         {{total, "@n$-12.2"}, {county, "@n$-13.5"}, {[] { return double(INV.TOTALDISCOUNT); }, "@n$-12.2"}}, &INVOICE,
         &INV_InvoiceNo_Key, "Report Totals:"},
        // Credit memos not voided; the county tax in the second column.
        {"PRN:CREDITMEMONOLISTING", [] { return in_march(CRE.Date) && !CRE.VoidCreditMemo; },
         {{[] { return double(CRE.TotalDue); }, "@n$-12.2"}, {[] { return double(CRE.COUNTYTAX); }, "@n$-13.5"}}, &CREDIT,
         &CRE_CreditMemoNo_Key, "Report Totals:"},
        // Shipping charges of the invoices shipped in March.
        {"PRN:INVOICESHIPPINGDATE", [] { return in_march(INV.ShippingDate); },
         {{[] { return double(INV.SHIPPING); }, "@n$-12.2"}}, &INVOICE, &INV_InvoiceNo_Key, "Report Total:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.procedure) + " " + c.tax_system);
        tax_system(c.tax_system);
        const std::string line = totals_line(pages(c.procedure), c.label);
        ASSERT_FALSE(line.empty());
        for (const auto& [amount, picture] : c.amounts)
            EXPECT_NE(line.find(" " + stored_sum(*c.file, *c.key, c.counted, amount, picture)), std::string::npos) << line;
    }
}

TEST_F(SalesListingsTest, TheBrowsesQueryIsTakenAloneJoinedOrLeftByTheMembersKind) {
    tax_system("United States (TAX)");
    // Query or default: the query alone, no dates asked (the voided memo and April's are listed).
    GLO.QBEFILTER = "Cre:CreditMemoNo>=302";
    std::string p = pages("PRN:CREDITMEMONOLISTING");
    EXPECT_TRUE(GLO.QBEFILTER.empty());
    EXPECT_EQ(p.find("00000301"), std::string::npos);
    for (const char* listed : {"00000302", "00000303", "00000304"}) EXPECT_NE(p.find(listed), std::string::npos) << listed;

    // Joined: the query and the 30-day clause both hold; an "or" in the query stays inside it.
    GLO.QBEFILTER = "Inv:CustomerNo='C1' or Inv:CustomerNo='C2'";
    p = pages("PRN:INVOICESHIPPINGCUSTOMERNO");
    EXPECT_TRUE(GLO.QBEFILTER.empty());
    EXPECT_NE(p.find("00000501"), std::string::npos);  // C2, 30 days ago
    EXPECT_NE(p.find("00000503"), std::string::npos);  // C1, yesterday
    EXPECT_EQ(p.find("00000502"), std::string::npos);  // C1, 31 days ago
    EXPECT_EQ(p.find("00000201"), std::string::npos);  // C1, shipped in March

    // By payment type: its title says what it lists, the voided invoices or the browse's selection.
    const std::string voided = pages("PRN:INVOICELISTINGPAYMENTTYPE");
    EXPECT_NE(voided.find("Voided Invoices by Payment Type"), std::string::npos) << voided;
    GLO.QBEFILTER = "Inv:InvoiceNo>=201";
    const std::string picked = pages("PRN:INVOICELISTINGPAYMENTTYPE");
    EXPECT_NE(picked.find(": Invoices by Payment Type"), std::string::npos) << picked;

    // Fixed: the quotes listing neither narrows by the query nor clears it.
    GLO.QBEFILTER = "Inv:InvoiceNo=203";
    p = pages("PRN:INVOICEQUOTELISTINGINVOICENO");
    EXPECT_EQ(rt::trim(GLO.QBEFILTER.str()), "Inv:InvoiceNo=203");
    EXPECT_NE(p.find("\u00B900000205"), std::string::npos);
}

TEST_F(SalesListingsTest, AQueryReplacesTheDefaultAndUnprintedInvoicesStayOutOfTheTotals) {
    // Every invoice by the query, those with nothing owed among them: not printed, not counted.
    tax_system("Canadian (GST/PST)");
    GLO.QBEFILTER = "Inv:InvoiceNo>=201";
    const std::string p = pages("PRN:INVOICELISTINGUNPAIDINVOICENO");
    EXPECT_TRUE(GLO.QBEFILTER.empty());
    for (const char* nothing_owed : {"00000201", "00000206", "00000208", "00000501"})
        EXPECT_EQ(p.find(nothing_owed), std::string::npos) << nothing_owed;
    EXPECT_NE(p.find("00000204"), std::string::npos);  // voided: the query alone decides
    EXPECT_NE(p.find("\u00B900000203"), std::string::npos);
    const std::string owed = stored_sum(INVOICE, INV_InvoiceNo_Key, [] { return INV.AmountOwed > 0; },
                                        [] { return double(INV.AmountOwed); });
    EXPECT_NE(totals_line(p).find(" " + owed), std::string::npos) << totals_line(p);
    // By date with taxes: the query alone decides there too (a voided invoice it names is listed).
    GLO.QBEFILTER = "Inv:InvoiceNo=204";
    const std::string by_date = pages("PRN:INVOICELISTINGWITHTAX");
    EXPECT_TRUE(GLO.QBEFILTER.empty());
    EXPECT_NE(by_date.find("00000204"), std::string::npos) << by_date;
    EXPECT_EQ(by_date.find("00000203"), std::string::npos) << by_date;
}

TEST_F(SalesListingsTest, TaxColumnsFollowTheTaxSystem) {
    struct Case {
        const char* procedure;
        const char* tax_system;
        bool graduated;
        const char* captions;  // from "Shipping" to "Total", in order
    };
    const char* const with_tax = "PRN:INVOICELISTINGWITHTAX";
    const char* const credit_memos = "PRN:CREDITMEMONOLISTING";
    const Case cases[] = {
        // Shipping tax always in the listing with taxes, the first tax under any system.
        {with_tax, "Canadian (HST)", false, "Shipping | Shipping Tax | HST | Total"},
        {with_tax, "European (VAT)", false, "Shipping | Shipping Tax | VAT | Total"},
        {with_tax, "United States (TAX)", true, "Shipping | Shipping Tax | Tax | Total"},
        {with_tax, "United States (TAX)", false, "Shipping | Shipping Tax | State Tax | County | City Tax | Total"},
        {with_tax, "Canadian (GST/PST)", false, "Shipping | Shipping Tax | PST | GST | Total"},
        {with_tax, "", false, "Shipping | Shipping Tax | State Tax | Total"},
        // By number, an unknown system shows no tax column, and shipping tax only when shipping is taxed.
        {"PRN:INVOICELISTINGINVOICENO", "", false, "Shipping | Total"},
        {credit_memos, "United States (TAX)", false, "Shipping | State Tax | County | City Tax | Total"},
        {credit_memos, "United States (TAX)", true, "Shipping | Tax | Total"},
        {credit_memos, "Canadian (HST)", false, "Shipping | HST | Total"},
        {credit_memos, "European (VAT)", false, "Shipping | VAT | Total"},
        {credit_memos, "Australia (GST)", false, "Shipping | GST | Total"},
        {credit_memos, "", false, "Shipping | Total"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.procedure) + " " + c.tax_system);
        tax_system(c.tax_system, c.graduated);
        EXPECT_NE(pages(c.procedure).find(c.captions), std::string::npos);
    }
}

// A legend says what a mark means where its listing's layout puts it: on a line of its own under
// the report totals, or at the left of every page footer; never at the top of the pages.
TEST_F(SalesListingsTest, EachLegendStandsUnderTheTotalsOrInThePageFooter) {
    enum class At { Totals, Footer };
    const struct {
        const char* procedure;
        const char* legend;
        At at;
    } cases[] = {
        {"PRN:INVOICELISTINGINVOICENO", "\u00B9Quote  \u00B2Void - Voids are not included in totals.", At::Totals},
        {"PRN:INVOICELISTINGUNPAIDINVOICENO", "\u00B9Quote", At::Totals},
        {"PRN:INVOICELISTINGPAYMENTTYPE", "\u00B9Quote", At::Totals},
        {"PRN:INVOICEQUOTELISTINGINVOICENO", "\u00B9Void", At::Totals},
        {"PRN:REFERLISTINGTOTALSALE", "\u00B9Quote  \u00B2Void - Quotes and voids are not included in totals.", At::Totals},
        {"PRN:INVOICEVOIDLISTING", "\u00B9Quote", At::Footer},
        {"PRN:PURORDERSHIPPINGTRACKINGNO", "\u00B9Shipping Date", At::Footer},
    };
    tax_system("United States (TAX)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.procedure);
        const std::vector<std::string> got = run(c.procedure);
        ASSERT_FALSE(got.empty());
        for (const std::string& page : got) {
            std::vector<std::string> lines;
            std::istringstream text(page);
            for (std::string line; std::getline(text, line);) lines.push_back(line);
            std::vector<size_t> legend_at;
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].find(c.legend) != std::string::npos) legend_at.push_back(i);
            if (c.at == At::Footer) {
                ASSERT_EQ(legend_at.size(), 1u) << page;
                EXPECT_NE(lines[legend_at[0]].find("Page |"), std::string::npos) << page;
            } else if (&page == &got.back()) {
                ASSERT_EQ(legend_at.size(), 1u) << page;
                ASSERT_GT(legend_at[0], 0u);
                EXPECT_NE(lines[legend_at[0] - 1].find("Report Totals:"), std::string::npos) << page;
            } else {
                EXPECT_TRUE(legend_at.empty()) << page;
            }
        }
    }
}

// The listing with taxes shows its taxes to five decimals, each invoice's and the sums alike
// (the city tax of an invoice to the cent).
TEST_F(SalesListingsTest, TheListingWithTaxesShowsItsTaxesToFiveDecimals) {
    tax_system("United States (TAX)");
    const std::string p = pages("PRN:INVOICELISTINGWITHTAX");
    const std::string totals = p.substr(p.rfind("Report Totals:"));
    const std::string line = totals.substr(0, totals.find('\n'));
    int five = 0;
    for (size_t at = line.find('.'); at != std::string::npos; at = line.find('.', at + 1))
        if (line.size() >= at + 6 && std::isdigit(static_cast<unsigned char>(line[at + 5]))) ++five;
    EXPECT_EQ(five, 4) << line;  // shipping tax, state, county and city
}

// Documents whose referer is not on file are neither listed nor counted (two of a referer alike):
// a run that lists none prints no line of zero totals.
TEST_F(SalesListingsTest, ARefererRunThatListsNothingPrintsNoTotals) {
    tax_system("United States (TAX)");
    rt::file::OPEN(REFERER);
    rt::file::SET(REFERER);
    for (rt::file::NEXT(REFERER); !rt::ERRORCODE(); rt::file::NEXT(REFERER)) rt::file::DELETE(REFERER);
    rt::file::CLOSE(REFERER);
    const std::string p = pages("PRN:REFERLISTINGTOTALSALE");
    EXPECT_NE(p.find("Referer Listing - Total Sales"), std::string::npos) << p;
    EXPECT_EQ(p.find("Report Totals:"), std::string::npos) << p;
}

TEST_F(SalesListingsTest, AFilterThatMatchesNothingPrintsOnePageWithoutTotals) {
    tax_system("United States (TAX)");
    GLO.QBEFILTER = "Inv:InvoiceNo=999";
    const std::string p = pages("PRN:INVOICELISTINGPAIDINVOICENO");
    EXPECT_NE(p.find("Paid In Full Invoice Listing"), std::string::npos);
    EXPECT_EQ(p.find("=== page 2"), std::string::npos);
    EXPECT_EQ(p.find("Report Totals:"), std::string::npos);
}

TEST_F(SalesListingsTest, ARangeMemberAsksForARangeWhateverModeThePromptWasLeftIn) {
    // Left in its one-date mode by another report: a range is still asked, and the mode put back.
    tax_system("United States (TAX)");
    GLO.SELECTSTRING = "MonthandYear";
    const std::string p = pages("PRN:CREDITMEMONOVOIDLISTING");
    EXPECT_NE(p.find("00000302"), std::string::npos);
    EXPECT_EQ(rt::CLIP(GLO.SELECTSTRING.str()), "MonthandYear");
    GLO.SELECTSTRING.clear();
}

TEST_F(SalesListingsTest, ARunPutsThePrintersCopiesBack) {
    // A member without a prompt runs on this thread: the person's copies survive the run.
    Capture cap;
    rt::print::PRINTER().copies = 3;
    EXPECT_TRUE(rt::call_procedure("PRN:PURORDERSHIPPINGVENDORNO"));
    EXPECT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(rt::print::PRINTER().copies, 3);
    rt::print::PRINTER().copies = 1;
}

TEST_F(SalesListingsTest, MembersAreRegisteredForTheMenu) {
    for (const auto* family : {&reports::invoice_listings(), &reports::document_listings(), &reports::shipping_listings()})
        for (const auto& l : *family) {
            const rt::ProcedureInfo* p = rt::find_procedure(rt::UPPER(l.procedure));
            ASSERT_NE(p, nullptr) << l.procedure;
            EXPECT_EQ(p->menu, "Reports|Sales");
        }
}

}  // namespace
}  // namespace reports_test
