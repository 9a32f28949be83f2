// Stock listings written as PDF by the Qt writer and read back with pdftotext: what a person gets.
#include <regex>

#include "platform/printout/output.h"
#include "tests/reports_inventory/stock_support.h"
#include "tests/support/pdf_text.h"

namespace reports_test {
namespace {

class StockPdf : public StockFixture {
protected:
    // STOCK_PDF_KEEP=<folder> keeps each PDF to look at.
    std::vector<std::string> to_pdf(const std::string& procedure) {
        return pdf_text::printed_pages(*ui, [&] { EXPECT_TRUE(rt::call_procedure(procedure)); }, procedure.substr(4),
                                       "STOCK_PDF_KEEP");
    }
};

bool matches(const std::string& page, const std::string& pattern) { return std::regex_search(page, std::regex(pattern)); }

TEST_F(StockPdf, OnHandByCategoryReadsAsItsGroupsSerialNumbersAndTotals) {
    const auto pages = to_pdf("PRN:INVENTORYONHANDCATEGORY");
    ASSERT_FALSE(pages.empty());
    const std::string& p = pages[0];
    EXPECT_TRUE(matches(p, "Inventory On Hand - Category"));
    EXPECT_TRUE(matches(p, "Category: +Hardware"));
    EXPECT_TRUE(matches(p, "A100 +Hex bolt M8, box of 50 +3.00 +2.00 +1.250 +3.750 +2.500 +7.500"));
    EXPECT_TRUE(matches(p, "Serial #: +A1"));
    EXPECT_TRUE(matches(p, "Category Totals: +13.00 +7.080 +15.000"));
    EXPECT_TRUE(matches(pages.back(), "Report Totals: +18.00 +24.180 +42.960"));
}

TEST_F(StockPdf, OutOfStockByVendorAndTheThinListingRead) {
    auto pages = to_pdf("PRN:INVENTORYOUTOFSTOCKBYVENDOR");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(matches(pages[0], "Vendor: +Color House +Account #: CH-77"));
    // Its receipt of 3/20 cleared the order's date and number; 20 of the 24 ordered still due.
    EXPECT_TRUE(matches(pages[0], "B100 +L-100 +Latex paint white 1 gal +20.00"));
    pages = to_pdf("PRN:INVENTORYONHANDCATEGORYTHIN");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(matches(pages[0], "Kits +5.00 +17.100 +27.960"));
    EXPECT_TRUE(matches(pages[0], "Report Totals: +16.00 +16.180 +24.960"));
    EXPECT_TRUE(matches(pages[0], "Page +1 +of +1"));
}

}  // namespace
}  // namespace reports_test
