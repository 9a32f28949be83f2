/*
 * Runs the invoice print procedures on invoices built in test tables and checks the captured
 * pages, previews and PDFs, the stored printed mark and the follow-up procedures they start. The
 * fixture fills the company, customers and report setup; a test then adds its invoice, creates a
 * Capture, puts the number in GLO.INVOICENO and calls the procedure, which takes no arguments.
 * Records such as CUS, FIN and INV and the GLO fields are globals shared by helpers and reports,
 * so they must be set just before use. Follow-up procedures run on threads of their own and are
 * replaced by stubs that write to one recorder, so tests wait for the threads before reading it.
 */
#include <atomic>
#include <filesystem>
#include <sstream>
#include <algorithm>

#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "reports/invoicedocs/invoice_document.h"
#include "tests/reports/support.h"
#include "tests/support/page_rules.h"

// Input goes in through GLO fields and the outcome comes back in GLOBALRESPONSE: the tests expect
// 1 after a printed or mailed document, and 2 after a closed preview or a PDF that could not be
// written.
void PRN_INVOICE();
void PRN_INVOICEREVERSE();
void PRN_INVOICETAGGED();

namespace reports_test {
namespace {

// Procedures of other parts the documents start by name, recorded here.
struct Started {
    // Guards calls, since the stubs add to it from other threads while the test thread clears or
    // reads it.
    std::mutex m;
    std::vector<std::pair<std::string, int32_t>> calls;  // name, GLO.INVOICENO then
    // The invoice number is taken when the stub runs, not when the test looks, so a test can tell
    // which invoice was current for the started procedure.
    void add(const std::string& n) {
        std::lock_guard lock(m);
        calls.push_back({n, GLO.INVOICENO});
    }
    // Returns a copy made under the lock, so the caller can sort or compare the names without
    // holding it. The order is the order in which the stubs ran.
    std::vector<std::string> names() {
        std::lock_guard lock(m);
        std::vector<std::string> v;
        for (auto& c : calls) v.push_back(c.first);
        return v;
    }
};
// One recorder serves all tests of the process, as the registered stubs outlive a single test;
// that is why SetUp has to empty it.
Started& started() {
    static Started s;
    return s;
}

// Gives each test a company, customer C1 with an address and e-mail, customer C2 with the
// alternate language, and stubs in place of the follow-up procedures. The helpers below change
// stored rows through the same global records the reports use.
class InvoiceTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        {
            // Calls recorded by an earlier test would otherwise count in this one. The inner block
            // releases the lock before the stubs are registered.
            std::lock_guard lock(started().m);
            started().calls.clear();
        }
        // Each stub holds its own std::string copy of the name and only records that it was
        // started, so no mail, pick list or label is produced here.
        for (const char* n : {"WIN:EMAILINVOICE", "PRN:INVOICEPICKLIST", "PRN:INVOICELABEL", "PRN:CUSTOMERLABEL",
                              "PRN:INVOICEPICKLISTTAGGED"})
            rt::register_procedure({n, "", "", [name = std::string(n)] { started().add(name); }});
        set_company([](SetUpRecord& s) {
            s.COMPANYNAME = "Hollow Oak Supply";
            s.ADDRESS = "12 Mill Lane";
            s.CITY = "Springfield";
            s.STATE = "IL";
            s.ZIPCODE = "62701";
            s.COUNTRY = "USA";
            s.PHONENO = "555-0100";
            s.FAXNO = "555-0101";
            s.EMAILADDRESS = "sales@hollowoak.test";
            s.WEBSITEADDRESS = "www.hollowoak.test";
            s.DISPLAYCURRENCYTYPE = "x,xxx.xx";
            s.CURRENCYSYMBOL = "$";
            s.DISPLAYDATENAME = "mm/dd/yyyy";
        });
        // C1 has a company name and C2 an empty one, and they live in different states, so tests
        // can pick either kind of customer.
        add_customers({{"C1", "Carter", "Cy", "Carter Tools", 0, "IL"}, {"C2", "Dupont", "Di", "", 0, "QC"}});
        edit_customer("C1", [](CustomerRecord& c) {
            c.Address = "4 Elm St";
            c.City = "Peoria";
            c.ZipCode = "61602";
            c.PhoneNo = "555-0142";
            c.EmailAddress = "cy@carter.test";
        });
        edit_customer("C2", [](CustomerRecord& c) {
            c.Address = "9 Rue Haute";
            c.City = "Quebec";
            c.UseAlternateLanguage = 1;
        });
        // The setup fields ending in 1 get French captions here while the plain ones keep the
        // fixture's values; the alternate-language quote for C2 depends on the difference.
        set_report_setup([](SetRepRecord& s) {
            s.PHONESTRING = "Phone:";
            s.DISCSTRING1 = "Remise";
            s.SUBTOTALSTRING1 = "Sous-total:";
            s.QUOTESTRING1 = "DEVIS";
            s.INVOICESTRING1 = "FACTURE";
            s.LABELLINE = "Thank you for your business";
        });
    }
    template <class F>
    void edit_customer(const std::string& no, F edit) {
        // Fetches the row by its key into the global CUS, lets the caller change it there, and
        // writes it back. The edit must leave CustomerNo alone, as the row was found by it.
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
        // Clearing the record first leaves the customer number as the only value set when Fetch
        // looks up the key.
        CUS = {};
        CUS.CustomerNo = no;
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        edit(CUS);
        ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
    }
    // A payment of C1's invoice as the payment form posts it: the row, the invoice's amount paid
    // and the balance together.
    void payment(int32_t invoice, const std::string& kind, double amount, const std::string& card = {}) {
        FinanceRecord row{};
        row.InvoiceNo = invoice;
        row.CustomerNo = "C1";
        row.DisplayPaymentTerms = kind;
        row.AmountPaid = amount;
        row.CREDITCARDNO = card;
        row.CreditCardAuthorizeNo = "4711";
        row.CHECKNO = 1001;
        row.Date = 80010;
        // Month and year are derived from the row's own date, so the three fields cannot disagree.
        row.MONTH = rt::MONTH(row.Date);
        row.Year = rt::YEAR(row.Date);
        postings::customers::complete_row(row);
        // All three tables are opened before the transaction starts, because it spans the payment
        // row, the invoice and the customer. They are closed in the reverse order after it has
        // ended.
        for (auto* m : {ACCESS_FINANCE, ACCESS_INVOICE, ACCESS_CUSTOMER}) ASSERT_EQ(m->Open(), abc::Level::Benign);
        {
            // The inner block limits the transaction's life: tx is destroyed before the tables are
            // closed.
            abc::Transaction tx(nullptr, {&FINANCE, &INVOICE, &CUSTOMER});
            ASSERT_TRUE(tx);
            FIN = row;
            // insert, apply_ledger_row and update report trouble with a true value, hence
            // ASSERT_FALSE, whereas commit returns true on success.
            ASSERT_FALSE(abc::insert(ACCESS_FINANCE));
            // The row is read back from FIN after the insert so that posting works on the record
            // as inserted. Posting may change the row, so it goes into FIN again and is written a
            // second time below.
            row = FIN;
            ASSERT_FALSE(postings::customers::apply_ledger_row(row, nullptr));
            FIN = row;
            ASSERT_FALSE(abc::update(ACCESS_FINANCE));
            ASSERT_TRUE(tx.commit());
        }
        for (auto* m : {ACCESS_CUSTOMER, ACCESS_INVOICE, ACCESS_FINANCE}) m->Close();
        // Checks the books after each payment, so a bad posting is reported here with the invoice
        // number and not later as a puzzling page difference.
        reports_fixture::expect_checked("payment of invoice " + std::to_string(invoice));
    }
    // A typical invoice: lines with a serial number, a line discount and a comment, shipping,
    // United States taxes, terms, then paid by a card payment and a cheque.
    void typical_invoice(int32_t no = 1234) {
        // The lines come to 129.99, then 2 x 15 less 10 % = 27.00, then 3 x 4.50 = 13.50: 170.49
        // before shipping and tax. The state, county and city rates add up to 0.0775.
        add_invoices({{no, "C1",
                       {{"DRILL", 1, 129.99, "Cordless drill", "SN-778"},
                        {"BITS", 2, 15, "Bit set", {}, 10},
                        {"GLUE", 3, 4.5, "Wood glue", {}, 0, "Keep from frost"}}}},
                     0.0625, [](InvoiceRecord& i) {
                         i.SHIPPING = 12;
                         i.COUNTYTAXRATE = 0.01;
                         i.CITYTAXRATE = 0.005;
                     });
        // The delivery address differs from C1's own address in street and zip code, so a page
        // that mixed up the two blocks would not match.
        edit_invoice(no, [](InvoiceRecord& i) {
            i.SName = "Cy Carter";
            i.SADDRESS = "Dock 3";
            i.SCity = "Peoria";
            i.SState = "IL";
            i.SZipCode = "61603";
            i.Memos = "Deliver to the back door.";
            i.TERMNAME1 = "Net 30";
            i.THIRTYDAYS = 50;
            i.POnumber = "PO-88";
        });
        // Payments come last because they post against the stored invoice. Together they pay
        // 100.00, one by card and one by cheque, which gives the page both kinds of payment note.
        payment(no, "Visa", 75, "4111111111111111");
        payment(no, "Check", 25);
    }
};

TEST_F(InvoiceTest, PrintsTheWholeInvoiceAndMarksItPrinted) {
    typical_invoice();
    // Turns on the optional parts, so that the expected page also covers payments, the item count
    // and the customer's discount.
    set_report_setup([](SetRepRecord& s) {
        s.DISPLAYPAYMENT = 1;
        s.PRINTTOTALITEMS = 1;
        s.DISPLAYCUSTOMERDISCOUNT = 1;
    });
    Capture cap;
    GLO.INVOICENO = 1234;
    PRN_INVOICE();
    EXPECT_EQ(GLOBALRESPONSE, 1);
    // An ASSERT and not an EXPECT, because the next lines index printed[0].
    ASSERT_EQ(cap.out.printed.size(), 1u);
    expect_pages("invoice_typical", cap.out.printed[0].pages);
    EXPECT_EQ(printed_mark(1234), "P");
    const std::string& page = cap.out.printed[0].pages[0];
    // A card payment shows only the card's last four digits.
    EXPECT_EQ(page.find("4111111111111111"), std::string::npos);
    EXPECT_NE(page.find("Acct #: 1111"), std::string::npos);
}

TEST_F(InvoiceTest, ClosingThePreviewMarksNothingAndPrintingFromItDoes) {
    typical_invoice();
    Capture cap;
    GLO.INVOICENO = 1234;
    preview_setting(true);
    // Answer 0 closes the preview without printing, and answer 1 further down prints from it.
    cap.out.preview_answer = 0;
    PRN_INVOICE();
    EXPECT_EQ(GLOBALRESPONSE, 2);
    EXPECT_EQ(cap.out.previewed.size(), 1u);
    EXPECT_EQ(printed_mark(1234), "");
    cap.out.preview_answer = 1;
    PRN_INVOICE();
    EXPECT_EQ(printed_mark(1234), "P");
    // One Capture spans both runs, so a count of 1 also shows that the closed preview printed
    // nothing.
    EXPECT_EQ(cap.out.printed.size(), 1u);
}

TEST_F(InvoiceTest, ReverseLayoutQuoteInTheAlternateLanguage) {
    // The true after the lines makes this a quote. The discount of 10 counts as a percentage
    // because USEPERCENTDISCOUNT is set: 4 x 80 = 320, less 32.
    add_invoices({{55, "C2", {{"CHAIR", 4, 80, "Oak chair"}}, true}}, 0.05, [](InvoiceRecord& i) {
        i.CUSTOMERDISCOUNT = 10;
        i.USEPERCENTDISCOUNT = 1;
    });
    // Pick lists are switched on so that the empty list at the end is due to the document being a
    // quote and not to the setting.
    set_report_setup([](SetRepRecord& s) { s.PICKLIST = 1; });
    Capture cap;
    GLO.INVOICENO = 55;
    PRN_INVOICEREVERSE();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    expect_pages("invoice_reverse_quote_alternate", cap.out.printed[0].pages);
    // A quote never starts a pick list.
    rt::wait_all_threads(std::chrono::seconds(5));
    EXPECT_TRUE(started().names().empty());
}

TEST_F(InvoiceTest, ALongInvoiceNumbersItsPagesAndAMissingOnePrintsOneEmptyPage) {
    std::vector<Line> lines;
    // Forty lines are enough to run past one page. Each has its own stock number, price and
    // description.
    for (int i = 1; i <= 40; ++i) lines.push_back({"ITEM" + std::to_string(i), 1, double(i), "Item " + std::to_string(i)});
    add_invoices({{9, "C1", lines}});
    Capture cap;
    GLO.INVOICENO = 9;
    PRN_INVOICE();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const auto& pages = cap.out.printed[0].pages;
    // The page count is asserted before pages[1] is read; on failure the joined pages are printed
    // to show where the break fell.
    ASSERT_EQ(pages.size(), 2u) << join_pages(pages);
    EXPECT_NE(pages[0].find("Page | 1 | of | 2"), std::string::npos);
    EXPECT_NE(pages[1].find("Page | 2 | of | 2"), std::string::npos);
    // The totals follow the last line only.
    EXPECT_EQ(pages[0].find("Total Due:"), std::string::npos) << pages[0];
    EXPECT_NE(pages[1].find("Total Due:"), std::string::npos);

    // No invoice 4321 was added. The Capture still holds the first document, so this run's output
    // is printed[1].
    GLO.INVOICENO = 4321;
    PRN_INVOICE();
    ASSERT_EQ(cap.out.printed.size(), 2u);
    ASSERT_EQ(cap.out.printed[1].pages.size(), 1u);
    EXPECT_EQ(cap.out.printed[1].pages[0].find("Total Due:"), std::string::npos);
}

// The document is marked e-mailed by the mail once it is sent (tests/tables_utilities): a mail
// refused or cancelled leaves it as it was.
TEST_F(InvoiceTest, AnEmailRunWritesThePdfAndMailsItLeavingTheMarkToTheMail) {
    typical_invoice();
    set_company([](SetUpRecord& s) { s.MAKEPDF = 1; });
    Capture cap;
    GLO.INVOICENO = 1234;
    GLO.SENDEMAIL = 1;
    // Preview is switched on to show that an e-mail run passes it by: nothing may be previewed,
    // yet the setting must still be 1 afterwards.
    GLO.PRINTPREVIEW = 1;
    PRN_INVOICE();
    EXPECT_EQ(GLOBALRESPONSE, 1);
    EXPECT_TRUE(cap.out.printed.empty());
    EXPECT_TRUE(cap.out.previewed.empty());
    ASSERT_EQ(cap.out.pdfs.size(), 1u);
    // The file name is IN followed by the invoice number padded with zeros to eight digits, so
    // 1234 gives IN00001234.pdf, in the Pdf folder below the working folder.
    const std::string want = (std::filesystem::current_path() / "Pdf" / "IN00001234.pdf").string();
    EXPECT_EQ(cap.out.pdfs[0].first, want);
    EXPECT_TRUE(std::filesystem::exists(want));
    EXPECT_EQ(printed_mark(1234), "");
    EXPECT_EQ(GLO.PRINTPREVIEW, 1);
    EXPECT_EQ(std::string(GLO.CUSTOMEREMAILADDRESS), "cy@carter.test");
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    // The lock is held to the end of the test because calls is read directly. Calling names() here
    // would lock the same non-recursive mutex twice.
    std::lock_guard lock(started().m);
    ASSERT_EQ(started().calls.size(), 1u);
    EXPECT_EQ(started().calls[0], std::make_pair(std::string("WIN:EMAILINVOICE"), int32_t(1234)));
}

// "Print all Invoices, CMs, POs as PDF's": a plain Print writes the PDF and says where it is; it
// mails nothing (not even with PDF attachments on) and marks nothing, as no mail was sent.
TEST_F(InvoiceTest, PdfOnlySetupPrintsToPdfAndNeitherMailsNorMarks) {
    typical_invoice();
    set_report_setup([](SetRepRecord& s) { s.PRINTONLYPDF = 1; s.PICKLIST = 1; });
    // A data file of that name in the working folder is not ours to remove.
    std::ofstream("TempFile.tps") << "scratch";
    // Runs once without and once with PDF attachments; the outcome must be the same.
    for (uint8_t attach : {0, 1}) {
        SCOPED_TRACE(int(attach));
        set_company([attach](SetUpRecord& s) { s.MAKEPDF = attach; });
        ui->clear_messages();
        {
            // SetUp runs once per test and not once per pass, so the recorder and the messages are
            // emptied here to keep the counts of one pass out of the next.
            std::lock_guard lock(started().m);
            started().calls.clear();
        }
        Capture cap;
        GLO.INVOICENO = 1234;
        GLO.SENDEMAIL = 0;
        // The expected message and its answer are registered before the run, since the procedure
        // shows the message before it returns.
        ui->expect_message("Report Printed", rt::Button::Ok);
        PRN_INVOICE();
        EXPECT_EQ(cap.out.pdfs.size(), 1u);
        ASSERT_EQ(ui->messages().size(), 1u);
        EXPECT_EQ(ui->messages()[0].request.text,
                  "The report was written to the file " +
                      (std::filesystem::current_path() / "Pdf" / "IN00001234.pdf").string() + ".");
        EXPECT_TRUE(cap.out.printed.empty());
        EXPECT_EQ(printed_mark(1234), "");
        EXPECT_TRUE(std::filesystem::exists("TempFile.tps"));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
        EXPECT_TRUE(started().names().empty());  // no mail, and no pick list in a PDF run
    }
}

TEST_F(InvoiceTest, AFailedPdfIsNeitherMarkedNorMailed) {
    typical_invoice();
    set_company([](SetUpRecord& s) { s.MAKEPDF = 1; });
    Capture cap;
    // Stands in for the PDF writer and reports failure, so the error path runs without needing a
    // full disk.
    cap.out.pdf_writer = [](const rt::print::PageList&, const std::string&) {
        return rt::print::PrintResult{false, "disk full", {}};
    };
    GLO.INVOICENO = 1234;
    GLO.SENDEMAIL = 1;
    PRN_INVOICE();
    EXPECT_EQ(GLOBALRESPONSE, 2);
    EXPECT_EQ(printed_mark(1234), "");
    // A mail would be started on another thread, so an empty list means something only after all
    // threads have ended.
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_TRUE(started().names().empty());
}

TEST_F(InvoiceTest, PickListAndLabelsFollowAPrintedInvoiceOnceButNotACancelledOne) {
    typical_invoice();
    set_report_setup([](SetRepRecord& s) {
        s.PICKLIST = 1;
        s.PRINTINVOICELABELS = 1;
        s.PRINTCUSTOMERADDRESSLABEL = 1;
        s.PRINTCUSTOMERSHIPPINGLABEL = 1;
    });
    Capture cap;
    // Two questions are expected although three label settings are on, because the address label
    // and the shipping label are not both offered.
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ui->expect_message("Excuse me...", rt::Button::Ok);
    GLO.INVOICENO = 1234;
    PRN_INVOICE();
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    auto names = started().names();
    // The procedures run on separate threads and may record in any order, so the names are sorted
    // before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PRN:CUSTOMERLABEL", "PRN:INVOICELABEL", "PRN:INVOICEPICKLIST"}));
    int asked = 0;
    // Each comparison adds 1 when the caption matches, so asked counts only the questions and
    // leaves out other messages.
    for (const auto& m : ui->messages()) asked += m.request.caption == "Excuse me...";
    EXPECT_EQ(asked, 2);  // address labels win over shipping labels
    EXPECT_EQ(GLO.STARTUP, 0);
}

// The form's column rules run down the whole body. With the report setup's own capital
// headings, no heading, line, special item banner, payment note or total runs across one, in
// either layout.
TEST_F(InvoiceTest, NoTextCrossesTheColumnRules) {
    typical_invoice();
    // The cash payment puts a third payment note on the page and supplies the text looked for
    // below.
    payment(1234, "Cash", 20);
    ASSERT_TRUE(test_posting::add_kit_row("KIT", "HAMMER", 1, "Claw hammer"));
    add_invoices({{1235, "C1", {{.stock = "KIT", .quantity = 2, .price = 10, .description = "Starter kit",
                                 .list_contents = true}}}},
                 0.0625);
    set_report_setup([](SetRepRecord& s) {
        s.DISPLAYPAYMENT = 1;
        s.PRINTTOTALITEMS = 1;
        golden::capital_headings(s);
    });
    // Both layouts print both invoices, four runs in all; the name only labels failures. Each run
    // has a fresh Capture, so its document is printed[0].
    for (auto [procedure, name] : {std::pair<void (*)(), const char*>{PRN_INVOICE, "upright"}, {PRN_INVOICEREVERSE, "reverse"}})
        for (int32_t no : {1234, 1235}) {
            Capture cap;
            GLO.INVOICENO = no;
            procedure();
            ASSERT_EQ(cap.out.printed.size(), 1u) << name << " " << no;
            const auto& page = cap.out.printed[0].pages.at(0);
            // Makes sure the page holds the payment note or the special item banner. Without this,
            // the check of the rules could pass on a page that lacks the very text it is about.
            const char* shown = no == 1234 ? "Cash" : "Start Special Item Contents";
            EXPECT_NE(page.find(shown), std::string::npos) << page;
            for (const auto& drawn : cap.out.printed[0].drawn)
                EXPECT_EQ(golden::texts_across_rules(drawn), std::vector<std::string>{}) << name << " " << no;
        }
}

TEST_F(InvoiceTest, ASpecialItemListsOnlyItsOwnContentsAndAForeignInvoiceItsOwnCurrency) {
    // KIT gets two parts and OTHERKIT one. SAW belongs to the other kit, so its absence from the
    // page shows that contents are selected by the item's own stock number.
    for (auto [stock, part] : {std::pair{"KIT", "HAMMER"}, {"KIT", "PLIERS"}, {"OTHERKIT", "SAW"}})
        ASSERT_TRUE(test_posting::add_kit_row(stock, part, 1, std::string("Part ") + part)) << stock << " " << part;
    add_invoices({{77, "C1", {{.stock = "KIT", .quantity = 2, .price = 10, .description = "Starter kit",
                                 .list_contents = true}}}},
                 0.05);
    edit_invoice(77, [](InvoiceRecord& i) {
        i.CURRENCYRATE = 1.5;
        i.DISPLAYCURRENCYTYPE = "x.xxx,xx";
        i.CURRENCYSYMBOL = "EUR";
    });
    reports_fixture::expect_checked("the kit's invoice");
    // A copy taken before the run, so the last check compares against the earlier value and not
    // against the same global.
    const std::string company_picture = GLO.CURRENCYNAME;
    Capture cap;
    GLO.INVOICENO = 77;
    PRN_INVOICE();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string& page = cap.out.printed[0].pages[0];
    EXPECT_NE(page.find("HAMMER"), std::string::npos) << page;
    EXPECT_NE(page.find("PLIERS"), std::string::npos);
    EXPECT_EQ(page.find("SAW"), std::string::npos);
    EXPECT_LT(page.find("Start Special Item Contents"), page.find("HAMMER"));
    EXPECT_LT(page.find("PLIERS"), page.find("End Special Item Contents"));
    // Price 10 and amount 20 at the rate 1.5, written the invoice's way.
    EXPECT_NE(page.find("KIT | 2 | Each | Starter kit | 15,00 | 30,00"), std::string::npos) << page;
    EXPECT_NE(page.find("EUR"), std::string::npos);
    // The process-wide pictures were never the invoice's.
    EXPECT_EQ(std::string(GLO.CURRENCYNAME), company_picture);
}

}  // namespace
// A customer billed in another currency: a line with a discount of its own prints converted
// after its discount (2 x 15.00 less 10 % at 1.35: 36.45, not 40.50 less an unconverted 3.00),
// and the footer's parts add up to its total.
// The footer's figures by caption: the last value of each line after its caption ("SubTotal:",
// "State Tax: 6.25%", "Disc: 5.00%").
std::vector<std::pair<std::string, double>> footer_figures(const std::string& page) {
    std::vector<std::pair<std::string, double>> out;
    std::istringstream text(page);
    for (std::string line; std::getline(text, line);) {
        std::vector<std::string> parts;
        // Skips everything up to the first ": " of the line and splits the rest at " | ", whose
        // length is the 3 added to next. A rest of "SubTotal: | 36.45" gives the parts "SubTotal:"
        // and "36.45".
        for (size_t at = line.find(": ") + 2, next; at != std::string::npos; at = next == std::string::npos ? next : next + 3) {
            next = line.find(" | ", at);
            parts.push_back(line.substr(at, next == std::string::npos ? std::string::npos : next - at));
        }
        if (parts.size() < 2) continue;
        std::string v = parts.back();
        // Removes the currency sign and the thousands commas, since strtod would stop at them:
        // "$1,234.50" becomes "1234.50".
        v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return c == '$' || c == ','; }), v.end());
        char* end = nullptr;
        const double number = std::strtod(v.c_str(), &end);
        // Text left after the number, as in "6.25%", means the part is not an amount and the line
        // is dropped. The empty case needs its own test, because strtod then leaves end at the
        // terminator.
        if (v.empty() || *end) continue;
        out.push_back({parts[parts.size() - 2], number});
    }
    return out;
}

// Whatever lines, discount and tax system an invoice has, its footer adds up: the subtotal less
// the discount is the subtotal after it, and that with the charges (and the taxes, where prices
// leave them out) is the total, which is the total stored; a percentage shows what it took.
TEST_F(InvoiceTest, TheFootersPrintedPartsAddUpToThePrintedTotal) {
    const struct {
        const char* system;
        std::vector<Line> lines;
        double percent;
    } cases[] = {
        // 15.165 twice: the lines print 15.17 each, the subtotal is what they come to, 30.33.
        {"United States (TAX)", {{"BITS", 1, 16.85, "Bit set", {}, 10}, {"BITS", 1, 16.85, "Bit set", {}, 10}}, 0},
        {"European (VAT)", {{"GEAR", 3, 7.77, "Gear", {}, 15}, {"NUTS", 1, 0.99, "Nuts"}}, 0},
        // 5 % off two lines of 19.99 with 10 % in the prices: 2.20 off 43.98.
        {"Australia (GST)", {{"HAT", 2, 19.99, "Hat"}}, 5},
        {"European (VAT)", {{"HAT", 2, 19.99, "Hat"}, {"GEAR", 1, 16.85, "Gear", {}, 10}}, 5},
    };
    int32_t no = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        // The tax system is set before the invoice is added, so the invoice is built under it.
        set_company([&](SetUpRecord& s) { s.DISPLAYTAXTYPE = c.system; });
        // Numbers run from 501 to 504, so each case has an invoice of its own in the same tables.
        ++no;
        add_invoices({{no, "C1", c.lines}}, 0.0625, [&](InvoiceRecord& i) {
            i.SHIPPING = 9.95;
            i.CUSTOMERDISCOUNT = c.percent;
            i.USEPERCENTDISCOUNT = c.percent != 0;
            if (std::string(c.system) == "Australia (GST)") i.TAXRATE = 0.1;
        });
        Capture cap;
        GLO.INVOICENO = no;
        PRN_INVOICE();
        ASSERT_EQ(cap.out.printed.size(), 1u);
        const std::string& page = cap.out.printed[0].pages[0];
        const bool tax_in_price = std::string(c.system) == "Australia (GST)";
        // after starts at -1 to mean that no "Disc Total:" line was printed; it then takes the
        // subtotal's value below, as nothing was deducted.
        double subtotal = 0, discount = 0, after = -1, charges = 0, taxes = 0, total = 0;
        for (const auto& [caption, v] : footer_figures(page)) {
            if (caption == "SubTotal:") subtotal = v;
            else if (caption.rfind("Disc:", 0) == 0) discount = v;
            else if (caption == "Disc Total:") after = v;
            else if (caption == "Shipping:" || caption == "Labor:" || caption == "COD:") charges += v;
            else if (caption.find("Tax") != std::string::npos || caption.rfind("GST", 0) == 0 || caption.rfind("VAT", 0) == 0) taxes += v;
            else if (caption == "Total:") total = v;
        }
        if (after < 0) after = subtotal;
        // Fetches the invoice again by its number, so the printed total is compared with the
        // stored one.
        INV.InvoiceNo = no;
        ASSERT_EQ(ACCESS_INVOICE->Open(), abc::Level::Benign);
        ASSERT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
        ACCESS_INVOICE->Close();
        EXPECT_DOUBLE_EQ(total, rt::round_cents(INV.TOTALDUE)) << page;
        EXPECT_NEAR(subtotal - discount, after, 0.001) << page;
        // Where prices already contain the tax, the printed tax is information only; adding it
        // would count it twice.
        EXPECT_NEAR(after + charges + (tax_in_price ? 0 : taxes), total, 0.001) << page;
        if (c.percent) {
            EXPECT_TRUE(page.find("Disc: 5.00%") != std::string::npos) << page;
            // The printed discount is rounded to cents, so it may differ from the exact percentage
            // by half a cent: 5 % of 43.98 is 2.199, printed as 2.20. The extra 0.0001 absorbs
            // floating-point error.
            EXPECT_NEAR(discount, subtotal * c.percent / 100, 0.0051) << page;
        }
    }
}

TEST_F(InvoiceTest, AForeignInvoicePrintsItsDiscountedLineConvertedAndItsFooterAddsUp) {
    add_invoices({{78, "C1", {{"GEAR", 2, 15, "Gear", {}, 10}}}}, 0.05, [](InvoiceRecord& i) {
        // At 1.35 the price of 15 becomes 20.25, two of them 40.50, and less 10 % 36.45.
        i.CURRENCYRATE = 1.35;
        i.SHIPPING = 10;
    });
    set_report_setup([](SetRepRecord& s) { s.DISPLAYCUSTOMERDISCOUNT = 1; });
    Capture cap;
    GLO.INVOICENO = 78;
    PRN_INVOICE();
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string& page = cap.out.printed[0].pages[0];
    // 27.00, shipping 10.00, tax 1.35: 36.45 + 13.50 + 1.82 = 51.77.
    EXPECT_NE(page.find("| 36.45\n"), std::string::npos) << page;
    for (const char* part : {"SubTotal: | 36.45", "Shipping: | 13.50", "1.82", "51.77"})
        EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
    // 37.50 is what the line would show if the discount of 3.00 were taken off the converted 40.50
    // without being converted itself.
    EXPECT_EQ(page.find("37.50"), std::string::npos) << page;
}

}  // namespace reports_test
