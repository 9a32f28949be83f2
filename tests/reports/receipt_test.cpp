/*
 * Prints single invoices as receipts and checks the captured job: its printer, copies, page text
 * and response. Each test stores a customer and an invoice, creates a Capture, sets GLO.INVOICENO
 * and then calls PRN_INVOICERECEIPT, which takes the number from that global. The Capture has to
 * exist before the call, since it is what receives the pages.
 */
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "tests/reports/support.h"

void PRN_INVOICERECEIPT();

namespace reports_test {
namespace {

class ReceiptTest : public ReportFixture {};

TEST_F(ReceiptTest, PrintsAtOnceOnTheReceiptPrinterWhateverThePreviewAndCopies) {
    add_customers({{"C1", "Smith", "Ann"}});
    // The goods come to 4.50 + 2.50 + 0.20 = 7.20, so the payment of 10 exceeds them.
    add_invoices({{12, "C1", {{"BOLT", 3, 1.5, "Bolt"}, {"NUT", 10, 0.25, "Nut"}, {"WASHER", 2, 0.1, "Washer"}}}}, 0.05,
                 [](InvoiceRecord& i) { i.AmountPaid = 10; });
    // The office printer, the three copies and the preview below are decoys: a receipt that
    // followed the invoice settings would fail the checks.
    set_report_setup([](SetRepRecord& s) {
        s.RECEIPTPRINTER = "till";
        s.PAPERPRINTER = "office";
        s.COPIESINVOICE = 3;
    });
    Capture cap;
    preview_setting(true);
    GLO.INVOICENO = 12;
    PRN_INVOICERECEIPT();
    EXPECT_EQ(GLOBALRESPONSE, 1);
    EXPECT_TRUE(cap.out.previewed.empty());
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(cap.out.printed[0].printer.device, "till");
    EXPECT_EQ(cap.out.printed[0].printer.copies, 1);
    expect_pages("receipt_three_lines", cap.out.printed[0].pages);
    // No window showed meanwhile, and the run leaves the printer's copies at 1.
    EXPECT_TRUE(ui->windows().empty());
    EXPECT_EQ(rt::print::PRINTER().copies, 1);
}

// The receipt's date follows the setup's picture, as every report's does.
TEST_F(ReceiptTest, TheDateFollowsTheSetupsPicture) {
    add_customers({{"C1", "Smith", "Ann"}});
    add_invoices({{12, "C1", {{"BOLT", 3, 1.5, "Bolt"}}}});
    struct Picture {
        std::string was = GLO.DATENAME.str();
        // A destructor restores the picture even when ASSERT_EQ returns early.
        ~Picture() { GLO.DATENAME = was; }  // the fixture leaves the globals to the next test
    } kept;
    GLO.DATENAME = "@d06b";  // the setup's "dd/mm/yyyy"
    Capture cap;
    GLO.INVOICENO = 12;
    PRN_INVOICERECEIPT();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string& page = cap.out.printed[0].pages[0];
    // 80000 is the date add_invoices gives each invoice. Trimming drops any padding the picture
    // adds.
    const std::string day_first = rt::trim(rt::FORMAT(80000, "@d06b"));
    EXPECT_NE(page.find(day_first), std::string::npos) << day_first << "\n" << page;
    EXPECT_EQ(page.find(rt::trim(rt::FORMAT(80000, "@d2"))), std::string::npos) << page;
}

TEST_F(ReceiptTest, NegativeBalanceKeepsItsSignAndAMissingInvoicePrintsNothing) {
    add_customers({{"C1", "Smith", "Ann"}});
    // 20.00 and 1.00 of tax, overpaid by 9.00.
    add_invoices({{7, "C1", {{"BOLT", 1, 20, "Bolt"}}}}, 0.05, [](InvoiceRecord& i) { i.AmountPaid = 30; });
    Capture cap;
    GLO.INVOICENO = 7;
    PRN_INVOICERECEIPT();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string page = cap.out.printed[0].pages.at(0);
    EXPECT_NE(page.find("Amount Due: | -9.00"), std::string::npos) << page;

    ui->expect_message("NOTE...", rt::Button::Ok);
    GLO.INVOICENO = 999;
    PRN_INVOICERECEIPT();
    EXPECT_EQ(GLOBALRESPONSE, 2);
    // Still 1: the count includes the first receipt, so the missing invoice added no job.
    EXPECT_EQ(cap.out.printed.size(), 1u);
}

}  // namespace
}  // namespace reports_test
