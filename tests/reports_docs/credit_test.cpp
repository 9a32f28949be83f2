/*
 * Runs the credit memo print procedures against stored memos and checks what reaches the printer,
 * the preview or the PDF writer. The procedures take no arguments: a test puts the memo number in
 * GLO.CREDITMEMONO, or tags numbers in list 10, and calls the procedure while a Capture holds the
 * output. Afterwards it compares page text, GLOBALRESPONSE, the mark stored on the memo and the
 * names of the follow-up procedures that were started. Setup changes and memo edits have to be
 * saved before the call, since the run works from the stored records.
 */
#include "tests/reports_docs/docs_support.h"
#include "tests/support/page_rules.h"

void PRN_CREDITMEMO();
void PRN_CREDITMEMOREVERSE();
void PRN_CREDITMEMOTAGGED();
void PRN_CREDITMEMORECEIPT();
void WIN_PROCESSTAGGEDCREDITMEMO();

namespace docs_test {
namespace {

// Three memos serve the tests: 3 has a rate of 1.5, a line discount and a restocking fee; 5
// belongs to the customer with the alternate language and is long enough for two pages; 7 is one
// plain line of 4 x 0.25 = 1.00. Changing any of them changes the expected page files and the
// amounts quoted in the tests.
class CreditTest : public DocsFixture {
protected:
    void SetUp() override {
        DocsFixture::SetUp();
        for (const char* n : {"WIN:EMAILCREDITMEMO", "WIN:EMAILCREDITMEMOTAGGED", "PRN:CUSTOMERLABEL"}) calls.stand_in(n);
        add_customers({{"C1", "Carter", "Cy", "Carter Tools"}, {"C2", "Dubois", "Dan", "Dubois Freres"}});
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
        // The shared record is cleared and given its key before Fetch, which fills in the rest of
        // the row. Update then writes the row back with just the two fields below changed.
        CUS = {};
        CUS.CustomerNo = "C2";
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.UseAlternateLanguage = 1;
        CUS.EmailAddress = "dan@dubois.example";
        ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
        std::vector<CreditLine> many;
        // Thirty lines of 1.00 push memo 5 onto a second page and give it a subtotal of 30.00,
        // which the tagged run looks for on that page.
        for (int i = 1; i <= 30; ++i) many.push_back({"R" + std::to_string(i), 1, 1, "Return " + std::to_string(i)});
        // Before conversion memo 3 comes to 2 x 10 less 10 % = 18 for the bolts and 20 less 5 %
        // restocking = 19 for the saw, together 37; times 1.5 that is the 55.50 expected as its
        // subtotal.
        add_memos({{3, "C1", {{"BOLT", 2, 10, "Bolt", 10}, {"SAW", 1, 20, "Saw", 0, "SN-9", 5}}, 1.5},
                   {5, "C2", many},
                   {7, "C1", {{"NUT", 4, 0.25, "Nut"}}}});
    }
    Calls calls;
};

// Converted once, after the line discount; the restocking amount converted and taken off; the
// subtotal the sum of what the lines print; the totals in the memo's currency.
TEST_F(CreditTest, OneMemoInAForeignCurrencyPrintsConvertedLinesAndTotalsAndIsMarkedPrinted) {
    // Going through edit_memo prices the lines again on the new terms before they are stored, so
    // the print finds amounts that agree with the discount, labor and shipping set here.
    edit_memo(3, [](CreditRecord& c) {
        c.CUSTOMERDISCOUNT = 10;
        c.USEDISCOUNTPERCENT = 1;
        c.LABOR = 2;
        c.SHIPPING = 4;
        c.SADDRESS = "9 Dock Street";
        c.SCity = "Portsmouth";
        c.SState = "NH";
        c.SZipCode = "03801";
        c.SName = "Receiving";
    });
    Capture cap;
    GLO.CREDITMEMONO = 3;
    PRN_CREDITMEMO();
    // 1 is the answer after a finished run; the test with the failing PDF writer expects 2.
    EXPECT_EQ(GLOBALRESPONSE, 1);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const auto& pages = cap.out.printed[0].pages;
    expect_doc_pages("credit_foreign_currency", pages);
    ASSERT_EQ(pages.size(), 1u);
    const std::string& p = pages[0];
    // Bolt: (10 - 10% of 10) x 1.5 = 13.50, amount 18 x 1.5 = 27.00.
    EXPECT_TRUE(has(p, "13.50 | 27.00")) << p;
    // Saw: 20 x 1.5 = 30.00 less the restocking 1.00 x 1.5: 28.50.
    EXPECT_TRUE(has(p, "30.00 | 28.50")) << p;
    EXPECT_TRUE(has(p, "Minus Restocking Fee (5")) << p;
    EXPECT_TRUE(has(p, "Serial #: SN-9")) << p;
    EXPECT_TRUE(has(p, "55.50")) << p;                       // subtotal
    EXPECT_TRUE(has(p, "Receiving")) << p;                   // returned from
    EXPECT_TRUE(has(p, "Page | 1 | of | 1")) << p;
    EXPECT_FALSE(has(p, "?PP?"));
    // The page text can't show whether a figure runs over a rule, so the total is checked by its
    // measured position on the drawn page.
    EXPECT_TRUE(amount_in_its_box(cap.out.printed[0].drawn[0], "Total Credit:"));
    EXPECT_EQ(memo_mark(3), "P");
    EXPECT_EQ(cap.out.printed[0].title, "CreditMemos");
}

// With the report setup's own capital headings, no heading, line or total runs across the
// form's column rules, in either layout.
TEST_F(CreditTest, NoTextCrossesTheColumnRules) {
    set_report_setup([](SetRepRecord& s) {
        golden::capital_headings(s);
    });
    // Both layouts go through the same check. Comparing with an empty list, rather than testing
    // for emptiness, makes a failure print the texts that cross a rule.
    for (auto [procedure, name] : {std::pair<void (*)(), const char*>{PRN_CREDITMEMO, "upright"}, {PRN_CREDITMEMOREVERSE, "reverse"}}) {
        Capture cap;
        GLO.CREDITMEMONO = 3;
        procedure();
        ASSERT_EQ(cap.out.printed.size(), 1u) << name;
        for (const auto& drawn : cap.out.printed[0].drawn)
            EXPECT_EQ(golden::texts_across_rules(drawn), std::vector<std::string>{}) << name;
    }
}

// A blank column caption drops the column: its neighbours print the line without it.
TEST_F(CreditTest, BlankColumnCaptionsDropTheirColumns) {
    // The first three captions go into the setup, a blank one dropping its column; the last two
    // are the heading row and the line of memo 7 that must result.
    struct Case {
        const char *itno, *qty, *unit;
        const char *headings, *line;
    };
    const Case cases[] = {
        {"", "Quantity", "Unit", "Stock # | Quantity | Unit | Description | Price | Amount", "NUT | 4 | Each | Nut | 0.25 | 1.00"},
        {"It #", "", "", "It # | Stock # | Description | Price | Amount", "1 | NUT | Nut | 0.25 | 1.00"},
        {"It #", "Quantity", "", "It # | Stock # | Quantity | Description | Price | Amount", "1 | NUT | 4 | Nut | 0.25 | 1.00"},
    };
    for (const Case& c : cases) {
        // All three captions are set on every pass, so a blank from the case before can't carry
        // over.
        set_report_setup([&](SetRepRecord& s) { s.ITNOSTRING = c.itno, s.QUANTITYSTRING = c.qty, s.UNITSTRING = c.unit; });
        Capture cap;
        GLO.CREDITMEMONO = 7;
        PRN_CREDITMEMO();
        ASSERT_EQ(cap.out.printed.size(), 1u);
        const std::string& p = cap.out.printed[0].pages[0];
        // The leading colon and the closing newline pin the whole row. Without them the first case
        // would also accept a row that still starts with the item number, because has() finds text
        // anywhere.
        EXPECT_TRUE(has(p, std::string(": ") + c.headings + "\n")) << p;
        EXPECT_TRUE(has(p, std::string(": ") + c.line + "\n")) << p;
    }
}

TEST_F(CreditTest, EveryTaxInTheTotalGetsItsLineWithItsRate) {
    // Rates are stored as fractions, so 0.04 prints as 4%. On the subtotal of 1.00 the county tax
    // is 0.04 and the city tax 0.02. The state rate of 0 must give no line, although its caption
    // is set below.
    edit_memo(7, [](CreditRecord& c) {
        c.TAXRATE = 0;
        c.COUNTYTAXRATE = 0.04;
        c.CITYTAXRATE = 0.02;
    });
    set_report_setup([](SetRepRecord& s) { s.STATETAXSTRING = "State Tax:", s.GSTSTRING = "County:", s.CITYTAXSTRING = "City Tax:"; });
    Capture cap;
    GLO.CREDITMEMONO = 7;
    PRN_CREDITMEMO();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string& p = cap.out.printed[0].pages[0];
    EXPECT_TRUE(has(p, "County: 4% | 0.04")) << p;
    EXPECT_TRUE(has(p, "City Tax: 2% | 0.02")) << p;
    EXPECT_FALSE(has(p, "State Tax:")) << p;
}

// The footer adds the lines as they are and rounds once: two lines of 15.165 print 15.17 each,
// the subtotal is the 30.33 they come to, and 30.33 with its 5 % tax of 1.52 makes the 31.85 the
// memo credits.
TEST_F(CreditTest, TheFootersPrintedPartsAddUpToThePrintedTotal) {
    // 16.85 less 10 % is 15.165. Two of them make 30.33, whereas adding the two printed 15.17
    // would give the 30.34 ruled out below. The tax is 30.33 x 0.05 = 1.5165, printed as 1.52.
    add_memos({{9, "C1", {{"GEAR", 1, 16.85, "Gear", 10}, {"GEAR", 1, 16.85, "Gear", 10}}}});
    Capture cap;
    GLO.CREDITMEMONO = 9;
    PRN_CREDITMEMO();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string& p = cap.out.printed[0].pages[0];
    EXPECT_TRUE(has(p, "| 15.17\n")) << p;
    EXPECT_TRUE(has(p, "| 30.33\n")) << p;
    EXPECT_FALSE(has(p, "30.34")) << p;
    EXPECT_TRUE(has(p, "| 1.52\n")) << p;
    EXPECT_TRUE(has(p, "31.85")) << p;
}

TEST_F(CreditTest, TheReverseLayoutPutsTheLetterheadRightAndTheTitleLeft) {
    Capture cap;
    GLO.CREDITMEMONO = 7;
    PRN_CREDITMEMOREVERSE();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    expect_doc_pages("credit_reverse", cap.out.printed[0].pages);
    const std::string& p = cap.out.printed[0].pages[0];
    // find() gives npos for a missing text, which is larger than any page size, so this holds only
    // when the title comes directly before the company name.
    EXPECT_LT(p.find("CREDIT MEMO | Hollow Oak Supply"), p.size()) << p;
    EXPECT_TRUE(has(p, "Total: | $1.05")) << p;  // with the symbol, as the total credit
}

// Each memo its own pages, numbering, customer language, title and subtotal; only what was
// printed is marked; the list is emptied, other lists left alone.
TEST_F(CreditTest, TaggedMemosEachPrintAsTheirOwnDocumentInTheirCustomersLanguage) {
    set_report_setup([](SetRepRecord& s) { s.PRINTTOTALITEMS = 1; });
    // Tagged as 7, 5, 3 but expected as 3, 5, 7: the documents come out in number order, not in
    // the order of tagging. The tag in list 4 below is there to show that another list keeps its
    // entry.
    for (int32_t n : {7, 5, 3}) SETTAG_(10, n);
    SETTAG_(4, 3);
    Capture cap;
    PRN_CREDITMEMOTAGGED();
    EXPECT_EQ(GLOBALRESPONSE, 1);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const auto& pages = cap.out.printed[0].pages;
    expect_doc_pages("credit_tagged", pages);
    // One page for memo 3, two for memo 5 and one for memo 7. The page count starts again with
    // each memo, so the last page reads 1 of 1.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_TRUE(has(pages[0], "00000003") && has(pages[0], "CREDIT MEMO") && has(pages[0], "Total Items: 2"));
    EXPECT_TRUE(has(pages[1], "00000005") && has(pages[1], "NOTE DE CREDIT") && has(pages[1], "Article"));
    EXPECT_TRUE(has(pages[1], "Page | 1 | of | 2"));
    EXPECT_TRUE(has(pages[2], "Page | 2 | of | 2") && has(pages[2], "Sous-total: | 30.00") && has(pages[2], "Total Items: 30"));
    EXPECT_TRUE(has(pages[3], "00000007") && has(pages[3], "CREDIT MEMO") && has(pages[3], "Page | 1 | of | 1"));
    // 1.00 is memo 7 alone; a subtotal running on from the memos before it would be larger.
    EXPECT_TRUE(has(pages[3], "SubTotal: | 1.00")) << pages[3];
    for (const auto& p : pages) EXPECT_FALSE(has(p, "?PP?"));
    for (int32_t n : {3, 5, 7}) EXPECT_EQ(memo_mark(n), "P") << n;
    EXPECT_EQ(CNTTAG_(10), 0);
    EXPECT_EQ(CNTTAG_(4), 1);
}

TEST_F(CreditTest, ATaggedRunThatPrintsNothingMarksNothingAndStillEmptiesTheList) {
    for (int32_t n : {3, 7}) SETTAG_(10, n);
    Capture cap;
    // The run has to go to the preview, because the answer set below is what stands for the user
    // closing it.
    preview_setting(true);
    cap.out.preview_answer = 0;  // closed without printing
    PRN_CREDITMEMOTAGGED();
    ASSERT_EQ(cap.out.previewed.size(), 1u);
    EXPECT_TRUE(cap.out.printed.empty());
    EXPECT_EQ(memo_mark(3), "");
    EXPECT_EQ(memo_mark(7), "");
    EXPECT_EQ(CNTTAG_(10), 0);

    // The first run emptied the list, so memo 3 is tagged again for the second case, where the
    // printer fails. The message is announced before the call because it comes up while the
    // procedure runs.
    SETTAG_(10, 3);
    cap.out.print_fails = true;
    ui->expect_message("Whoops...", rt::Button::Ok);
    preview_setting(false);
    PRN_CREDITMEMOTAGGED();
    EXPECT_EQ(memo_mark(3), "");
}

// MAKEPDF in the company setup together with GLO.SENDEMAIL sends the pages to a PDF and nothing to
// the printer. The file name is CM and the number filled up to eight digits, so memo 5 gives
// CM00000005.pdf. The number and the customer's address must still be in GLO afterwards for the
// mail to use.
TEST_F(CreditTest, APdfRunStartsTheMailWithItsNumberWhichMarksTheMemoOnceSent) {
    set_company([](SetUpRecord& s) { s.MAKEPDF = 1; });
    Capture cap;
    GLO.CREDITMEMONO = 5;
    GLO.SENDEMAIL = 1;
    PRN_CREDITMEMO();
    ASSERT_EQ(cap.out.pdfs.size(), 1u);
    EXPECT_EQ(std::filesystem::path(cap.out.pdfs[0].first).filename(), "CM00000005.pdf");
    EXPECT_EQ(std::filesystem::path(cap.out.pdfs[0].first).parent_path().filename(), "Pdf");
    EXPECT_TRUE(cap.out.printed.empty());
    EXPECT_EQ(memo_mark(5), "");  // the mail marks it once sent
    EXPECT_EQ(calls.recorded(), std::vector<std::string>{"WIN:EMAILCREDITMEMO"});
    EXPECT_EQ(GLO.CREDITMEMONO, 5);
    EXPECT_EQ(rt::CLIP(GLO.CUSTOMEREMAILADDRESS), "dan@dubois.example");
}

TEST_F(CreditTest, AFailedPdfMarksNothingAndMailsNothing) {
    set_company([](SetUpRecord& s) { s.MAKEPDF = 1; });
    Capture cap;
    // Replaces the writer with one that reports failure, so the run gets as far as writing and
    // must stop there: no mark and no mail.
    cap.out.pdf_writer = [](const rt::print::PageList&, const std::string&) {
        return rt::print::PrintResult{false, "disk full", {}};
    };
    GLO.CREDITMEMONO = 3;
    GLO.SENDEMAIL = 1;
    PRN_CREDITMEMO();
    EXPECT_EQ(GLOBALRESPONSE, 2);
    EXPECT_EQ(memo_mark(3), "");
    EXPECT_TRUE(calls.recorded().empty());
}

// A missing memo is no error for the full-size form: the headings and page number still print and
// the response is 1, but the totals are left out. The receipt, by contrast, shows a message and
// prints nothing.
TEST_F(CreditTest, AMemoThatIsNotThereGivesOnePageWithItsFormAndNoMark) {
    Capture cap;
    GLO.CREDITMEMONO = 99;
    PRN_CREDITMEMO();
    EXPECT_EQ(GLOBALRESPONSE, 1);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    ASSERT_EQ(cap.out.printed[0].pages.size(), 1u);
    const std::string& p = cap.out.printed[0].pages[0];
    EXPECT_TRUE(has(p, "Hollow Oak Supply | CREDIT MEMO")) << p;
    EXPECT_TRUE(has(p, "CREDIT TO | RETURNED FROM")) << p;
    EXPECT_TRUE(has(p, "Page | 1 | of | 1")) << p;
    EXPECT_FALSE(has(p, "Total Credit:")) << p;
}

// STARTUP 5 makes the run print the text in GLO.MEMOS. Both must be cleared by the run, or the
// next ordinary print would still be in this mode.
TEST_F(CreditTest, MemoModePrintsTheStandardMemoWithoutAddressesAndLeavesTheMarkAlone) {
    GLO.CREDITMEMONO = 7;
    GLO.STARTUP = 5;
    GLO.MEMOS = "Thank you for your patience.";
    Capture cap;
    PRN_CREDITMEMO();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string& p = cap.out.printed[0].pages[0];
    EXPECT_TRUE(has(p, "Thank you for your patience.")) << p;
    EXPECT_FALSE(has(p, "Carter")) << p;
    EXPECT_FALSE(has(p, "Page")) << p;
    EXPECT_EQ(memo_mark(7), "");
    EXPECT_EQ(GLO.STARTUP, 0);
    EXPECT_EQ(rt::CLIP(GLO.MEMOS), "");
}

// A PDF for e-mail keeps every caption, the unit's too, where the setup prints on stationery
// without rules: it is read on screen.
TEST_F(CreditTest, APdfKeepsTheUnitHeadingWhereTheSetupHidesTheRules) {
    set_company([](SetUpRecord& s) { s.MAKEPDF = 1; });
    set_report_setup([](SetRepRecord& s) { s.HIDEGRAPHICLINES = 1; });
    Capture cap;
    GLO.CREDITMEMONO = 7;
    GLO.SENDEMAIL = 1;
    PRN_CREDITMEMO();
    ASSERT_EQ(cap.out.pdfs.size(), 1u);
    // Each captured PDF is a pair of its path and its page texts, so this is the first page.
    const std::string& p = cap.out.pdfs[0].second.at(0);
    EXPECT_TRUE(has(p, "It # | Stock # | Quantity | Unit | Description | Price | Amount")) << p;
}

TEST_F(CreditTest, TheReceiptPrintsTheStoredAmountsOnTheReceiptPrinter) {
    set_report_setup([](SetRepRecord& s) { s.RECEIPTPRINTER = "Till"; });
    Capture cap;
    GLO.CREDITMEMONO = 3;
    preview_setting(true);  // receipts never preview
    PRN_CREDITMEMORECEIPT();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    EXPECT_EQ(cap.out.printed[0].printer.device, "Till");
    expect_doc_pages("credit_receipt", cap.out.printed[0].pages);
    const std::string& p = cap.out.printed[0].pages[0];
    // 40.00 equals 2 x 10 + 1 x 20 in stored prices; converted it would be 60.00. The discount of
    // 2.00 is the 10 % off the bolts' 20.00.
    EXPECT_TRUE(has(p, "Total Refund: | 40.00")) << p;  // stored, not x 1.5
    EXPECT_TRUE(has(p, "Discount: | 2.00")) << p;       // the subtotal less what is left after the discount
    EXPECT_TRUE(has(p, "Amount Refunded:")) << p;
    EXPECT_EQ(memo_mark(3), "");

    GLO.CREDITMEMONO = 99;
    ui->expect_message("NOTE...", rt::Button::Ok);
    PRN_CREDITMEMORECEIPT();
    // The same Capture is still collecting, so a count of 1 means the missing memo added no
    // receipt.
    EXPECT_EQ(cap.out.printed.size(), 1u);
}

TEST_F(CreditTest, TheBatchWritesAPdfPerTaggedMemoAndMailsOnlyThoseItWrote) {
    set_company([](SetUpRecord& s) { s.MAKEPDF = 1; });
    // Of the four tags, 42 has no memo and 5 gets no PDF, which leaves 3 and 7 on the list for the
    // mail.
    for (int32_t n : {7, 3, 5, 42}) SETTAG_(10, n);  // 42 is no memo
    Capture cap;
    cap.out.pdf_writer = [](const rt::print::PageList&, const std::string& path) {
        if (path.find("CM00000005") != std::string::npos) return rt::print::PrintResult{false, "disk full", {}};
        std::ofstream(path) << "%PDF-1.4\n";
        return rt::print::PrintResult{true, {}, path};
    };
    GLO.PRINTPREVIEW = 1;
    WIN_PROCESSTAGGEDCREDITMEMO();
    // Failed attempts are captured too: memo 5 takes the middle place, which is why memo 7 is
    // found at index 2.
    ASSERT_EQ(cap.out.pdfs.size(), 3u);
    EXPECT_TRUE(has(cap.out.pdfs[0].first, "CM00000003.pdf"));
    EXPECT_TRUE(has(cap.out.pdfs[2].first, "CM00000007.pdf"));
    // The tagged mail marks each memo once it is sent.
    EXPECT_EQ(memo_mark(3), "");
    EXPECT_EQ(memo_mark(5), "");
    EXPECT_EQ(memo_mark(7), "");
    // The mail walks the list: the memo without a PDF is no longer on it.
    EXPECT_EQ(CNTTAG_(10), 2);
    EXPECT_EQ(calls.recorded(), std::vector<std::string>{"WIN:EMAILCREDITMEMOTAGGED"});
    // The batch works through these globals and has to put them back. PRINTPREVIEW was set to 1
    // before the call so that a run leaving it at 0 would show.
    EXPECT_EQ(GLO.THREADNO, 0);
    EXPECT_EQ(GLO.SENDEMAIL, 0);
    EXPECT_EQ(GLO.PRINTPREVIEW, 1);
}

}  // namespace
}  // namespace docs_test
