#include "tests/reports_docs/docs_support.h"
#include "tests/support/page_fit.h"
#include "tests/support/page_rules.h"

void PRN_PURCHASEORDER();
void PRN_PURCHASEORDERREVERSE();
void PRN_PURCHASEORDERTAGGED();

namespace docs_test {
namespace {

class PurchaseTest : public DocsFixture {
protected:
    void SetUp() override {
        DocsFixture::SetUp();
        for (const char* n : {"WIN:EMAILPURCHASEORDER", "PRN:INVOICE", "PRN:INVOICEREVERSE"}) calls.stand_in(n);
        // The flag picks the vendor's language: true gives Boulon Quebec the French form, BON DE
        // COMMANDE.
        add_vendors({{"Acme Fasteners", false}, {"Boulon Quebec", true}});
        // Thirty lines push order 14 onto a second page; at 1 x 2.00 each they come to 60.00.
        std::vector<OrderLine> many;
        for (int i = 1; i <= 30; ++i) many.push_back({"Q" + std::to_string(i), 1, 2, "Washer " + std::to_string(i)});
        // The Nuts line's last figure is a discount in percent, and the 1.5 after the lines is the
        // order's currency rate. Orders 14 and 15 give no rate.
        add_orders({{12, "Acme Fasteners", {{"B-1", 2, 10, "Bolts"}, {"N-1", 1, 10, "Nuts", 10}}, 1.5},
                    {14, "Boulon Quebec", many},
                    {15, "Acme Fasteners", {{"S-1", 3, 1, "Screws"}}}});
    }
    Calls calls;
};

// With the report setup's own capital headings, no heading, line or total runs across the
// form's column rules, in either layout.
TEST_F(PurchaseTest, NoTextCrossesTheColumnRules) {
    set_report_setup([](SetRepRecord& s) {
        s.PRINTTOTALITEMS = 1;
        golden::capital_headings(s);
    });
    // The first element spells out the pair type so that the second can be a bare braced pair.
    for (auto [procedure, name] : {std::pair<void (*)(), const char*>{PRN_PURCHASEORDER, "upright"}, {PRN_PURCHASEORDERREVERSE, "reverse"}}) {
        Capture cap;
        // Set again on every pass, because a finished print leaves the number at 0.
        GLO.PURCHASEORDERNO = 12;
        procedure();
        ASSERT_EQ(cap.out.printed.size(), 1u) << name;
        for (const auto& drawn : cap.out.printed[0].drawn)
            EXPECT_EQ(golden::texts_across_rules(drawn), std::vector<std::string>{}) << name;
    }
}

TEST_F(PurchaseTest, AnOrderInAForeignCurrencyPrintsConvertedLinesTaxesAndShipTo) {
    // The Canadian tax type also changes the ship-to block: city and state take its second line,
    // so SADDRESS2 is filled in below to show that it is left out.
    set_company([](SetUpRecord& s) { s.DISPLAYTAXTYPE = "Canadian (HST)"; });
    set_report_setup([](SetRepRecord& s) { s.PRINTTOTALITEMS = 1; });
    edit_order(12, [](PurOrderRecord& p) {
        p.SADDRESS = "4 Quay Road";
        p.SADDRESS2 = "Unit 2";
        p.SCity = "Halifax";
        p.SState = "NS";
        p.SZipCode = "B3H";
        p.SCountry = "Canada";
        p.SName = "Dock Office";
        p.SHIPPING = 5;
        p.VENDORDISCOUNT = 2;
        p.Memos = "Deliver before noon.";
    });
    // 10.00 paid on it, as its payment form posts it.
    ASSERT_TRUE(test_posting::pay_order(12, 10, 80000));
    reports_fixture::expect_checked("order 12 paid");
    Capture cap;
    GLO.PURCHASEORDERNO = 12;
    PRN_PURCHASEORDER();
    EXPECT_EQ(GLOBALRESPONSE, 1);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(cap.out.printed[0].title, "PurchaseOrders");
    expect_doc_pages("purchase_foreign_currency", cap.out.printed[0].pages);
    const std::string& p = cap.out.printed[0].pages[0];
    EXPECT_TRUE(has(p, "15.00 | 30.00")) << p;               // 10 x 1.5, 20 x 1.5
    EXPECT_TRUE(has(p, "Nuts   10% Discount")) << p;
    EXPECT_TRUE(has(p, "13.50 | 13.50")) << p;               // (10 - 1) x 1.5
    // 30.00 + 13.50, both already converted. The vendor discount of 2 is only shown beside it, not
    // taken off this figure.
    EXPECT_TRUE(has(p, "SubTotal: | 43.50")) << p;
    // Shipping is converted like the lines: 5 x 1.5.
    EXPECT_TRUE(has(p, "Shipping: | 7.50")) << p;
    EXPECT_TRUE(has(p, "Disc: 2")) << p;
    EXPECT_TRUE(has(p, "Halifax NS")) << p;                  // Canadian: city and state on line 2
    EXPECT_FALSE(has(p, "Unit 2")) << p;
    // The item count stands on its own line under the memo.
    EXPECT_TRUE(has(p, "Deliver before noon. | SubTotal:")) << p;
    EXPECT_TRUE(has(p, ": Total Items: 2\n")) << p;
    // The amount due sits in its box, as the credit memo's does.
    EXPECT_TRUE(amount_in_its_box(cap.out.printed[0].drawn[0], "Total Due:"));
    // A completed print marks the order P and clears the number.
    EXPECT_EQ(order_mark(12), "P");
    EXPECT_EQ(GLO.PURCHASEORDERNO, 0);
}

// A seven-digit order: the amount due, printed in its font, stays inside its small box in
// either layout.
TEST_F(PurchaseTest, ASevenDigitAmountDueStaysInItsBox) {
    // Quantity 1 and no currency rate, so the amount due is the cost itself.
    add_orders({{16, "Acme Fasteners", {{"G-1", 1, 9876543.21, "Generator"}}}});
    for (auto [procedure, name] : {std::pair<void (*)(), const char*>{PRN_PURCHASEORDER, "upright"}, {PRN_PURCHASEORDERREVERSE, "reverse"}}) {
        Capture cap;
        GLO.PURCHASEORDERNO = 16;
        procedure();
        ASSERT_EQ(cap.out.printed.size(), 1u) << name;
        // The box check needs the drawn page with its positions; the text in pages only shows that
        // the amount was printed.
        const auto& page = cap.out.printed[0].drawn[0];
        EXPECT_TRUE(has(cap.out.printed[0].pages[0], "9,876,543.21")) << name;
        EXPECT_TRUE(amount_in_its_box(page, "Total Due:")) << name;
        // The totals' captions and amounts keep a word's space between them.
        for (const std::string& fault : page_fit::crowded(page)) EXPECT_EQ(fault.find("9,876,543"), std::string::npos) << fault;
    }
}

TEST_F(PurchaseTest, ACityTaxInTheTotalPrintsEvenWithoutAStateTax) {
    set_company([](SetUpRecord& s) { s.TAXPURCHASEORDER = 1; });
    // Only the city rate is set. Order 15 is 3 x 1.00, so 2% of 3.00 gives 0.06.
    edit_order(15, [](PurOrderRecord& p) { p.CITYTAXRATE = 0.02; });
    Capture cap;
    GLO.PURCHASEORDERNO = 15;
    PRN_PURCHASEORDER();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string& p = cap.out.printed[0].pages[0];
    EXPECT_TRUE(has(p, "City Tax: 2% | 0.06")) << p;
    EXPECT_FALSE(has(p, "State Tax:")) << p;
}

TEST_F(PurchaseTest, ThePdfRunKeepsTheOrdersNumberAndMailsItTheMailMarksIt) {
    set_company([](SetUpRecord& s) { s.MAKEPDF = 1; });
    Capture cap;
    GLO.PURCHASEORDERNO = 15;
    GLO.SENDEMAIL = 1;
    GLO.PRINTCHOICE = 1;  // pre-printed forms: the PDF still shows its captions
    PRN_PURCHASEORDERREVERSE();
    // This run's document goes to pdfs, not to printed, and its file name pads the order number to
    // eight digits.
    ASSERT_EQ(cap.out.pdfs.size(), 1u);
    EXPECT_EQ(std::filesystem::path(cap.out.pdfs[0].first).filename(), "PO00000015.pdf");
    EXPECT_EQ(order_mark(15), "");  // the mail marks it once sent
    // Unlike a completed paper print, this run leaves the number set when it hands over to the
    // mail procedure.
    EXPECT_EQ(GLO.PURCHASEORDERNO, 15);
    EXPECT_EQ(rt::CLIP(GLO.VENDOREMAILADDRESS), "orders@Acm.example");
    EXPECT_EQ(calls.recorded(), std::vector<std::string>{"WIN:EMAILPURCHASEORDER"});
    expect_doc_pages("purchase_reverse_pdf", cap.out.pdfs[0].second);
    EXPECT_TRUE(has(cap.out.pdfs[0].second[0], "It # | Part # | Quantity")) << cap.out.pdfs[0].second[0];
}

TEST_F(PurchaseTest, TheInvoiceMadeFromTheOrderPrintsOnceEvenAfterACancelledRun) {
    Capture cap;
    // Answering 0 cancels the preview: the response is 2 and the order stays unmarked, yet the
    // invoice is still started.
    cap.out.preview_answer = 0;
    preview_setting(true);
    GLO.PURCHASEORDERNO = 15;
    // A 3 here asks for the invoice to follow the order. The run sets it back to 0, which keeps
    // the next run from starting the invoice again.
    GLO.TESTDATA = 3;
    PRN_PURCHASEORDER();
    EXPECT_EQ(GLOBALRESPONSE, 2);
    EXPECT_EQ(order_mark(15), "");
    EXPECT_EQ(calls.recorded(), std::vector<std::string>{"PRN:INVOICE"});
    EXPECT_EQ(GLO.TESTDATA, 0);
    GLO.PURCHASEORDERNO = 15;
    PRN_PURCHASEORDER();
    // TESTDATA was not set again, so the count stays at the first run's one call.
    EXPECT_EQ(calls.recorded().size(), 1u);

    // The reverse layout follows with the reverse invoice.
    GLO.PURCHASEORDERNO = 15;
    GLO.TESTDATA = 3;
    PRN_PURCHASEORDERREVERSE();
    EXPECT_EQ(calls.recorded(), (std::vector<std::string>{"PRN:INVOICE", "PRN:INVOICEREVERSE"}));
    EXPECT_EQ(GLO.TESTDATA, 0);
}

TEST_F(PurchaseTest, TaggedOrdersEachTakeTheirVendorsLanguageAndTheirOwnPageCount) {
    // Tagged out of order on purpose: the pages come out by order number, 12, 14, 15.
    for (int32_t n : {15, 14, 12}) SETTAG_(4, n);
    // The same number in another tag set, which must survive when the run clears set 4.
    SETTAG_(10, 12);
    Capture cap;
    PRN_PURCHASEORDERTAGGED();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(cap.out.printed[0].title, "PurchaseOrders Tagged");
    const auto& pages = cap.out.printed[0].pages;
    expect_doc_pages("purchase_tagged", pages);
    // One page for order 12, two for order 14 and one for order 15; each order starts its page
    // count afresh.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_TRUE(has(pages[0], "00000012") && has(pages[0], "PURCHASE ORDER") && has(pages[0], "Page | 1 | of | 1"));
    EXPECT_TRUE(has(pages[1], "BON DE COMMANDE") && has(pages[1], "Boulon Quebec") && has(pages[1], "Page | 1 | of | 2"));
    EXPECT_TRUE(has(pages[2], "Page | 2 | of | 2") && has(pages[2], "60.00"));
    EXPECT_TRUE(has(pages[3], "00000015") && has(pages[3], "PURCHASE ORDER") && has(pages[3], "SubTotal: | 3.00"));
    for (const auto& p : pages) EXPECT_FALSE(has(p, "?PP?"));
    for (int32_t n : {12, 14, 15}) EXPECT_EQ(order_mark(n), "P") << n;
    EXPECT_EQ(CNTTAG_(4), 0);
    EXPECT_EQ(CNTTAG_(10), 1);
}

}  // namespace
}  // namespace docs_test
