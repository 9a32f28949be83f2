// Invoices, credit memos and purchase orders mailed as text or as their PDF form: each to its own
// customer or vendor, marked once sent, left unmarked when the mail fails.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "checking/check.h"
#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/mail/mail.h"
#include "tables/utilities/email_documents.h"
#include "tests/mail/fake_smtp.h"
#include "tests/support/fixture_data.h"
#include "tests/support/posting.h"
#include "tests/tables_utilities/mailers_fixture.h"

using namespace mailers_test;
using mailtest::FakeSmtp;

namespace {

// Posts three invoices through the same posting helpers for each test, then mails documents and
// looks at what left the program. Mail goes either to a fake server, whose record of the talk is
// read, or to files in an outbox folder. A document starts as "P" and must become "E" once sent,
// so the tests read it back from its file after the mail procedure has ended. Other tests call
// document_text directly and compare the layout, using the captions and messages put into the
// setup records.
class InvoiceMail : public Mailers {
protected:
    void SetUp() override {
        Mailers::SetUp();
        update_setup([](){
            SET.EMAILINVOICESUBJECT = "Invoice Receipt";
            SET.EMAILINVOICEMESSAGE = "Thank you for your business.";
            SET.EMAILREPORTNO = 1;
            SET.EMAILPOPUPMESSAGE = 0;
            SET.DISPLAYTAXTYPE = "United States (TAX)";
        });
        // The captions are given their values here because the layout tests compare whole lines of
        // text that contain them.
        update_setrep([] {
            SER.INVOICESTRING = "Invoice";
            SER.QUOTESTRING = "Quote";
            SER.TOTALDUESTRING = "Total Due:";
            SER.TOTALCREDITSTRING = "Total Credit:";
            SER.SUBTOTALSTRING = "Sub Total:";
            SER.DISCTOTALSTRING = "Disc Total:";
            SER.PAIDSTRING = "Paid:";
        });
        // Invoice 123: 2 x 10 + 5 = 25, paid 50 (owes -25); 124: 40, unpaid; 125: 3 x 5 = 15, unpaid.
        add_invoice(123, "C1", -25, {{"ABCDE", 2, 10}, {"12345678901234567890", 1, 5}});
        add_invoice(124, "C2", 40, {{"X", 1, 40}});
        add_invoice(125, "C3", 15, {{"Y", 3, 5}});
        // The folder must check out before anything is mailed, so that a later finding cannot come
        // from the way the invoices were set up.
        ASSERT_EQ(checking::describe(checking::check_folder("data")), "") << "the mailed invoices' folder";
        NEWTAG_(tags::TagInvoices);
    }
    struct Line {
        std::string stock;
        double quantity, price;
    };
    // An invoice of untaxed lines as the invoice form saves it, then marked printed; `owed` is
    // what it is left owing, the rest of its total paid as the payment form pays it (an owed
    // below zero: paid beyond its total, a credit).
    void add_invoice(int32_t no, const std::string& customer, double owed, const std::vector<Line>& lines) {
        // The number is reserved before posting, and the assertion further down insists that the
        // posting returns it, since the tests look their invoices up by number.
        reports_fixture::reserve("INVOICE", "InvoiceNo", no);
        InvoiceRecord d{};
        d.InvoiceNo = no;
        d.CustomerNo = customer;
        d.CURRENCYRATE = 1;
        std::vector<DescriptionRecord> stored;
        int item = 0;
        for (const auto& l : lines) {
            DescriptionRecord r{};
            // Lines are numbered from 1; the text shows that number as three digits, such as 001.
            r.ItemNo = ++item;
            r.StockNo = l.stock;
            r.QUANTITY = l.quantity;
            r.PRICE = l.price;
            r.DESCRIPTION = "Line " + std::to_string(item);
            stored.push_back(r);
        }
        ASSERT_EQ(test_posting::post_invoice(d, stored), no) << "invoice " << no;
        // The payment is the total less what should be left owing. Invoice 123 totals 25 and is to
        // owe -25, so 25 - (-25) = 50 is paid; 124 and 125 owe their full totals and get no
        // payment.
        if (d.TOTALDUE != owed) {
            ASSERT_TRUE(test_posting::post_payment(no, customer, d.TOTALDUE - owed));
        }
        ASSERT_EQ(ACCESS_INVOICE->Open(), abc::Level::Benign);
        // The global record is cleared and given its key, then fetched whole, so that Update
        // writes back the posted values with nothing but PRINTED changed.
        INV = {};
        INV.InvoiceNo = no;
        ASSERT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
        // "P" is the state before mailing. The tests tell a sent document from an unsent one by
        // whether this has turned into "E".
        INV.PRINTED = "P";
        ASSERT_EQ(ACCESS_INVOICE->Update(), abc::Level::Benign);
        ACCESS_INVOICE->Close();
    }
    static InvoiceRecord invoice(int32_t no) {
        ACCESS_INVOICE->Open();
        INV = {};
        INV.InvoiceNo = no;
        EXPECT_EQ(ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key), abc::Level::Benign);
        // The record is copied out of the global buffer, so the caller's copy does not change when
        // something else is fetched into INV.
        InvoiceRecord out = INV;
        ACCESS_INVOICE->Close();
        return out;
    }
    void email_one(int32_t no, const std::string& to) {
        // The mail procedure takes no arguments: the invoice number and address are handed over in
        // these globals, which must be set before it starts.
        GLO.INVOICENO = no;
        GLO.CUSTOMEREMAILADDRESS = to;
        rt::START(WIN_EMAILINVOICE);
        // The wait matters because the caller reads the files and the outbox right afterwards. A
        // failed assertion here leaves this helper, not the test that called it.
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    }
    static int tagged_invoices() {
        ACCESS_TAGFILE_->Open();
        int n = 0;
        // The walk ends at the first 0, which stands for no further tag.
        for (int32_t p = FSTTAG_(tags::TagInvoices); p; p = NXTTAG_(tags::TagInvoices)) ++n;
        ACCESS_TAGFILE_->Close();
        return n;
    }
};

TEST_F(InvoiceMail, TextInvoiceGoesByTheServerAndIsMarkedOnceSent) {
    FakeSmtp server(FakeSmtp::Outcome::Accept);
    // The mail settings must point at the fake server before the mail procedure starts.
    use_server(server);
    email_one(123, "ann@example.com");
    // The server is finished before its record is read, so the checks below see the complete talk.
    server.finish();
    const auto& cmds = server.commands();
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), "RCPT TO:<ann@example.com>"), cmds.end());
    // The subject is the one from the setup followed by the number, filled up to eight digits.
    EXPECT_NE(server.data().find("Subject: Invoice Receipt #:00000123"), std::string::npos);
    auto inv = invoice(123);
    EXPECT_EQ(rt::CLIP(inv.PRINTED), "E");
    EXPECT_DOUBLE_EQ(inv.AmountOwed, -25);  // the credit shown unsigned stays stored as it was
}

TEST_F(InvoiceMail, TheTextShowsTheInvoiceItsLinesAndACreditUnsigned) {
    auto inv = invoice(123);
    // The invoice record holds no lines; they are read from this file, so it has to be open while
    // the document's data is gathered.
    ASSERT_EQ(ACCESS_DESCRIPTION->Open(), abc::Level::Benign);
    ACCESS_SETUP->Open();
    ACCESS_SETREP->Open();
    // Record 1 of each setup file is loaded into SET and SER, which document_text is then given
    // for its messages and captions.
    SET.RECORDNO = 1;
    ACCESS_SETUP->TryFetch(SET_RecordNo_Key);
    SER.RECORDNO = 1;
    ACCESS_SETREP->TryFetch(SER_RecordNo_Key);
    std::string text = tables::utilities::document_text(tables::utilities::invoice_data(inv), nullptr, SET, SER);
    // The flag is changed in the copy in memory alone. The same invoice then has to come out under
    // the quote caption.
    inv.Quotes = 1;
    std::string quote = tables::utilities::document_text(tables::utilities::invoice_data(inv), nullptr, SET, SER);
    ACCESS_SETREP->Close();
    ACCESS_SETUP->Close();
    ACCESS_DESCRIPTION->Close();
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(text.rfind("Thank you for your business.\r\n\r\nInvoice #: 00000123\r\n", 0), 0u) << text;
    EXPECT_EQ(quote.find("Invoice #:"), std::string::npos);
    EXPECT_NE(quote.find("Quote #: 00000123"), std::string::npos);
    // 15 blanks after a five-character stock number's 20-character field, 4 after a full one.
    EXPECT_NE(text.find("001       ABCDE" + std::string(15, ' ') + std::string(15, ' ')), std::string::npos) << text;
    EXPECT_NE(text.find("002       12345678901234567890    "), std::string::npos) << text;
    // 2 x 10 + 5 = 25, no discount taken off, 50 paid: 25 - 50 owed, a credit of 25.
    EXPECT_NE(text.find("Sub Total:  25.00  Disc Total:  25.00  Paid:  50.00  State Tax: 0.00  Total Credit:  25.00\r\n"),
              std::string::npos)
        << text;
    // The minus sign must not appear anywhere; the caption "Total Credit:" is what tells the
    // customer which way the money goes.
    EXPECT_EQ(text.find("-25"), std::string::npos);
    EXPECT_NE(text.find("State Tax: "), std::string::npos);
}

TEST_F(InvoiceMail, PdfFormAttachesTheInvoicesFileAndAFailureLeavesItUnmarked) {
    // With this set, the document's PDF file is attached to the message.
    update_setup([] { SET.MAKEPDF = 1; });
    // No PDF written yet: the person is told, naming the invoice, and it stays unmarked.
    ui->expect_message("E-mail Invoice", rt::Button::Ok);
    email_one(123, "ann@example.com");
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_NE(ui->messages().back().request.text.find("Invoice #00000123 was not e-mailed."), std::string::npos);
    EXPECT_EQ(rt::CLIP(invoice(123).PRINTED), "P");
    // The failed attempt must not leave a message behind either.
    EXPECT_TRUE(outbox().empty());

    // The length is given because the text has a zero byte in it: built from the literal alone,
    // the string would end after "%PDF-1.4". The odd bytes show that the attachment travels as
    // binary data.
    std::string pdf("%PDF-1.4\0\x01\xff binary", 17);
    std::filesystem::create_directories(dir_ / "Pdf");
    // The file is named IN and the eight-digit number. The stream is a temporary, so the file is
    // closed and complete at the end of this statement, before the mail procedure looks for it.
    std::ofstream(dir_ / "Pdf" / "IN00000123.pdf", std::ios::binary) << pdf;
    // Without a mail server the person is told where the message went.
    ui->expect_message("E-mail Invoice", rt::Button::Ok);
    email_one(123, "ann@example.com");
    auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    // The log was not cleared: the first message is the refusal from above, the second the note
    // about the outbox.
    ASSERT_EQ(ui->messages().size(), 2u);
    EXPECT_NE(ui->messages().back().request.text.find("written to the outbox"), std::string::npos);
    EXPECT_NE(ui->messages().back().request.text.find(files[0].string()), std::string::npos) << ui->messages().back().request.text;
    std::string eml = read_text(files[0]);
    EXPECT_NE(eml.find("To: ann@example.com"), std::string::npos) << eml;
    EXPECT_NE(eml.find("filename=\"IN00000123.pdf\""), std::string::npos) << eml;
    // The expected text is made with the same encoder, so finding it shows that the bytes were
    // attached unchanged.
    EXPECT_NE(eml.find(mail::base64(pdf, false)), std::string::npos);
    EXPECT_NE(eml.find(mail::base64("Thank you for your business.", false)), std::string::npos);
    EXPECT_EQ(rt::CLIP(invoice(123).PRINTED), "E");
}

TEST_F(InvoiceMail, TaggedInvoicesEachGoToTheirOwnCustomerOnly) {
    ACCESS_TAGFILE_->Open();
    // They are tagged out of number order, with an invoice whose customer has no address between
    // two that have one. An address carried over from one invoice to the next would show up here.
    for (int32_t no : {125, 124, 123, 999}) SETTAG_(tags::TagInvoices, no);  // 999: no such invoice
    ACCESS_TAGFILE_->Close();
    std::vector<mail::Message> shown;
    // Invoice 124's customer has no address: its message is shown, and the person cancels it.
    mail::set_composer([&](mail::Message& m) {
        shown.push_back(m);
        return false;
    });
    ui->expect_message("E-mail Invoice", rt::Button::Ok);  // where the two that went were written
    ui->expect_message("E-mail Invoice", rt::Button::Ok);  // the one that did not go
    rt::START(WIN_EMAILINVOICETAGGED);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    // One call to the composer means that 123 and 125 went out without being shown, as they had an
    // address.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].to.empty());  // never the previous customer's address
    EXPECT_EQ(shown[0].subject, "Invoice Receipt #:00000124");
    auto files = outbox();
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::string> texts = {read_text(files[0]), read_text(files[1])};
    // A folder lists its files in no promised order, so the message for invoice 123 is moved to
    // the front before the two are compared with their customers.
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        return a.find("#:00000123") != std::string::npos && b.find("#:00000123") == std::string::npos;
    });
    EXPECT_NE(texts[0].find("To: ann@example.com"), std::string::npos);
    // Finding the right address is not enough: the other customer's must be absent as well.
    EXPECT_EQ(texts[0].find("cy@example.com"), std::string::npos);
    EXPECT_NE(texts[1].find("To: cy@example.com"), std::string::npos);
    EXPECT_EQ(texts[1].find("ann@example.com"), std::string::npos);
    EXPECT_EQ(rt::CLIP(invoice(123).PRINTED), "E");
    EXPECT_EQ(rt::CLIP(invoice(124).PRINTED), "P");
    EXPECT_EQ(rt::CLIP(invoice(125).PRINTED), "E");
    // Only the invoice that did not go stays tagged, and the person was told which.
    EXPECT_EQ(tagged_invoices(), 1);
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_NE(ui->messages().back().request.text.find("Invoice #00000124"), std::string::npos);
    ASSERT_GE(ui->messages().size(), 2u);
    // The note about the outbox comes before the last message, which names the invoice that did
    // not go.
    EXPECT_NE(ui->messages()[ui->messages().size() - 2].request.text.find("2 messages were written to the outbox folder"),
              std::string::npos);
}

TEST_F(InvoiceMail, CreditMemoTextAndMailFollowTheirOwnLayout) {
    update_setup([] {
        SET.EMAILCMSUBJECT = "Credit Memo";
        SET.EMAILCMMESSAGE = "Your credit.";
    });
    update_setrep([] { SER.CMGROUP2STRING = "Credit To"; });
    // Memo 7 as the memo form saves it: 30 returned, 5 % tax 1.50, a restocking fee of 3.00:
    // 30 + 1.50 - 3 = 28.50 credited.
    reports_fixture::reserve("CREDIT", "CreditMemoNo", 7);
    CreditRecord cre{};
    cre.CreditMemoNo = 7;
    cre.CustomerNo = "C3";
    cre.CURRENCYRATE = 1;
    // The rate is a fraction, so 0.05 is 5 % and 30 x 0.05 gives the 1.50 of tax.
    cre.TAXRATE = 0.05;
    std::vector<CrscriptionRecord> lines(1);
    lines[0].STOCKNO = "R1";
    lines[0].QUANTITY = 1;
    lines[0].PRICE = 30;
    lines[0].TAXABLE = 1;
    lines[0].RESTOCKINGCHECK = 1;
    lines[0].RESTOCKINGFEE = 3;
    ASSERT_EQ(test_posting::post_memo(cre, lines), 7);
    ASSERT_EQ(ACCESS_CREDIT->Open(), abc::Level::Benign);
    CRE = {};
    CRE.CreditMemoNo = 7;
    ASSERT_EQ(ACCESS_CREDIT->Fetch(CRE_CreditMemoNo_Key), abc::Level::Benign);
    CRE.PRINTED = "P";
    ASSERT_EQ(ACCESS_CREDIT->Update(), abc::Level::Benign);
    // The memo is taken back as stored, mark included, because the text below is made from the
    // saved record and not from the one filled in by hand.
    cre = CRE;
    ACCESS_CREDIT->Close();
    ASSERT_EQ(checking::describe(checking::check_folder("data")), "") << "memo 7";
    ACCESS_SETUP->Open();
    ACCESS_SETREP->Open();
    // The memo's lines come from this file, which must be open before credit_memo_data is called.
    ACCESS_CRSCRIPTION->Open();
    SET.RECORDNO = 1;
    ACCESS_SETUP->TryFetch(SET_RecordNo_Key);
    SER.RECORDNO = 1;
    ACCESS_SETREP->TryFetch(SER_RecordNo_Key);
    auto data = tables::utilities::credit_memo_data(cre);
    // The same data is laid out twice. With false the text has the memo number, "Tax:" and the
    // restocking amount; with true it leaves out the number line and the restocking amount and
    // calls the tax "State Tax:".
    std::string single = tables::utilities::document_text(data, nullptr, SET, SER, false);
    std::string tagged = tables::utilities::document_text(data, nullptr, SET, SER, true);
    ACCESS_CRSCRIPTION->Close();
    ACCESS_SETREP->Close();
    ACCESS_SETUP->Close();
    EXPECT_NE(single.find("Credit Memo #: 00000007\r\nDate:          "), std::string::npos) << single;
    EXPECT_NE(single.find("Credit To:"), std::string::npos);
    EXPECT_NE(single.find("Tax: 1.50  Restocking Amount: 3.00  Total Credit:  28.50\r\n"), std::string::npos) << single;
    EXPECT_EQ(single.find("State Tax"), std::string::npos);
    EXPECT_EQ(tagged.find("Credit Memo #:"), std::string::npos);
    // The tax and the total stand side by side here, so this also shows that no restocking amount
    // is printed between them. The total is still 28.50, with the fee taken off.
    EXPECT_NE(tagged.find("State Tax: 1.50  Total Credit:  28.50\r\n"), std::string::npos) << tagged;

    GLO.CREDITMEMONO = 7;
    GLO.CUSTOMEREMAILADDRESS = "cy@example.com";
    ui->expect_message("E-mail Credit Memo", rt::Button::Ok);
    rt::START(WIN_EMAILCREDITMEMO);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(read_text(files[0]).find("Subject: Credit Memo #:00000007"), std::string::npos);
    ACCESS_CREDIT->Open();
    // The buffer is cleared and read again, so the mark checked is the one in the file and not the
    // "P" written earlier.
    CRE = {};
    CRE.CreditMemoNo = 7;
    ASSERT_EQ(ACCESS_CREDIT->TryFetch(CRE_CreditMemoNo_Key), abc::Level::Benign);
    EXPECT_EQ(rt::CLIP(CRE.PRINTED), "E");
    ACCESS_CREDIT->Close();
}

// A caption that carries its own colon (the defaults "Date:" and "Cust #:") is not given a second
// one in the text e-mails; a caption without one gets it.
TEST_F(InvoiceMail, CaptionsAreMarkedOnce) {
    // The memo and the order exist in memory alone and are not posted; this test is about the
    // captions.
    CreditRecord cre{};
    cre.CreditMemoNo = 8;
    cre.CustomerNo = "C2";
    cre.CURRENCYRATE = 1;
    PurOrderRecord pur{};
    pur.POrderNo = 9;
    pur.CURRENCYRATE = 1;
    CustomerRecord customer{};
    customer.CustomerNo = "C2";
    // This differs from the stored company, "Baker Ltd", so the line checked below must come from
    // the record passed in.
    customer.Company = "Baker & Sons";
    struct {
        const char* date;
        const char* customer_no;
        const char* credit_line;
        const char* order_date;
    } cases[] = {
        {"Date:", "Cust #:", "Baker & Sons  Cust #: C2", "Date:     "},
        {"Date", "Customer", "Baker & Sons  Customer #: C2", "Date:     "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.customer_no);
        ACCESS_SETUP->Open();
        ACCESS_SETREP->Open();
        ACCESS_CRSCRIPTION->Open();
        ACCESS_PURDESCRIPTION->Open();
        SET.RECORDNO = 1;
        ACCESS_SETUP->TryFetch(SET_RecordNo_Key);
        SER.RECORDNO = 1;
        ACCESS_SETREP->TryFetch(SER_RecordNo_Key);
        // The captions are replaced after the fetch, which would overwrite them if it came later.
        // They are not saved, so the next case starts from the stored record again.
        SER.DATESTRING = c.date;
        SER.CUSTOMERNOSTRING = c.customer_no;
        const std::string credit =
            tables::utilities::document_text(tables::utilities::credit_memo_data(cre), &customer, SET, SER, false);
        const std::string order =
            tables::utilities::document_text(tables::utilities::purchase_order_data(pur), nullptr, SET, SER, false);
        ACCESS_PURDESCRIPTION->Close();
        ACCESS_CRSCRIPTION->Close();
        ACCESS_SETREP->Close();
        ACCESS_SETUP->Close();
        EXPECT_NE(credit.find(std::string(c.credit_line) + "\r\n"), std::string::npos) << credit;
        // The line break in front ties the caption to the start of a line.
        EXPECT_NE(order.find(std::string("\r\n") + c.order_date), std::string::npos) << order;
        for (const std::string& text : {credit, order}) {
            // A doubled mark is looked for in the whole of both texts, not just in the two lines
            // above.
            EXPECT_EQ(text.find("::"), std::string::npos) << text;
            EXPECT_EQ(text.find("#: #:"), std::string::npos) << text;
        }
    }
}

TEST_F(InvoiceMail, PurchaseOrderGoesToItsVendorWithTheVendorsBlock) {
    update_setup([] { SET.EMAILPOSUBJECT = "Order"; });
    update_setrep([] {
        SER.PURCHASEORDERSTRING = "Purchase Order";
        SER.TOTALSTRING = "Total:";
    });
    // The vendor record gets no mail address here; the address to send to is handed over in a
    // global further down.
    ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
    VEN = {};
    VEN.Vendor = "Widget Works";
    VEN.Address = "1 Mill Road";
    VEN.City = "Springfield";
    ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
    ACCESS_VENDOR->Close();
    store_count(totals::VendorCount, data::FileId::VENDOR);  // as the vendor form counts it
    // Order 42 as the order form saves it: 8 widgets at 10.00 and 5.00 shipping, 85.00 in all.
    reports_fixture::reserve("PURORDER", "POrderNo", 42);
    PurOrderRecord order{};
    order.POrderNo = 42;
    order.Vendor = "Widget Works";
    order.CURRENCYRATE = 1;
    order.SHIPPING = 5;
    std::vector<PurDescriptionRecord> lines(1);
    lines[0].ItemNo = 1;
    lines[0].PARTNO = "WID-7";
    lines[0].QUANTITY = 8;
    lines[0].COST = 10;
    lines[0].DESCRIPTION = "Widgets";
    // 8 x 10 = 80 for the line and 5 for shipping make the 85.00 that the text must show.
    ASSERT_EQ(test_posting::post_order(order, lines), 42);
    ASSERT_EQ(ACCESS_PURORDER->Open(), abc::Level::Benign);
    PUR = {};
    PUR.POrderNo = 42;
    ASSERT_EQ(ACCESS_PURORDER->Fetch(PUR_POrderNo_Key), abc::Level::Benign);
    // The order gets the mark of a printed one, so that the change to "E" can be put down to the
    // mailing.
    PUR.PRINTED = "P";
    ASSERT_EQ(ACCESS_PURORDER->Update(), abc::Level::Benign);
    ACCESS_PURORDER->Close();
    ASSERT_EQ(checking::describe(checking::check_folder("data")), "") << "order 42";

    GLO.PURCHASEORDERNO = 42;
    // Orders use the vendor's address global, not the customer's one that invoices and memos use.
    GLO.VENDOREMAILADDRESS = "orders@widget.test";
    ui->expect_message("E-mail Purchase Order", rt::Button::Ok);
    rt::START(WIN_EMAILPURCHASEORDER);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    std::string eml = read_text(files[0]);
    EXPECT_NE(eml.find("To: orders@widget.test"), std::string::npos);
    EXPECT_NE(eml.find("Subject: Order #:00000042"), std::string::npos);
    ACCESS_PURORDER->Open();
    PUR = {};
    PUR.POrderNo = 42;
    ASSERT_EQ(ACCESS_PURORDER->TryFetch(PUR_POrderNo_Key), abc::Level::Benign);
    EXPECT_EQ(rt::CLIP(PUR.PRINTED), "E");
    // The record is copied before the file is closed and serves as the source of the text below.
    PurOrderRecord pur = PUR;
    ACCESS_PURORDER->Close();

    ACCESS_SETUP->Open();
    ACCESS_SETREP->Open();
    ACCESS_PURDESCRIPTION->Open();
    // The order holds the vendor's name but no street. The address in the text comes from the
    // vendor record, so that file has to be open too.
    ACCESS_VENDOR->Open();
    SET.RECORDNO = 1;
    ACCESS_SETUP->TryFetch(SET_RecordNo_Key);
    SER.RECORDNO = 1;
    ACCESS_SETREP->TryFetch(SER_RecordNo_Key);
    std::string text = tables::utilities::document_text(tables::utilities::purchase_order_data(pur), nullptr, SET, SER);
    ACCESS_VENDOR->Close();
    ACCESS_PURDESCRIPTION->Close();
    ACCESS_SETREP->Close();
    ACCESS_SETUP->Close();
    EXPECT_NE(text.find("\r\nPurchase Order #: 00000042\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Vendor:\r\nWidget Works\r\n1 Mill Road\r\n"), std::string::npos) << text;
    // The part number is laid out like an invoice's stock number: five characters filled up to 20,
    // then 15 blanks.
    EXPECT_NE(text.find("001       WID-7" + std::string(15 + 15, ' ')), std::string::npos) << text;
    EXPECT_NE(text.find("Sub Total:  80.00  Shipping:5.00  Total:  85.00\r\n"), std::string::npos) << text;
}

}  // namespace
