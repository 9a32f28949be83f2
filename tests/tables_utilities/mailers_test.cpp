// The bulk mail to tagged customers (through a mail server on the loopback address and through
// the outbox) and the mail merge with its letter dialog.
#include <fstream>
#include <sstream>

#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/mail/mail.h"
#include "platform/rt/print/pdf.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/procedures.h"
#include "tables/utilities/utilities.h"
#include "tests/mail/fake_smtp.h"
#include "tests/tables_inventory/stock_fixture.h"

using namespace stock_test;
using mailtest::FakeSmtp;
using rt::ui::headless::Driven;

namespace {

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Mailers : public StockFixture {
protected:
    void SetUp() override {
        StockFixture::SetUp();
        mail_ini_.Init((dir_ / "mail.ini").string());
        mail_ini_.Update("Mail", "Outbox", (dir_ / "outbox").string());
        mail::set_settings(&mail_ini_);
        mail::set_composer(nullptr);
        update_setup([] { SET.EMAILADDRESS = "office@example.com"; });
        add_customers({{"C1", "Archer", "Ann", "", 120.5, "NY", "", "ann@example.com"},
                       {"C2", "Baker", "Bo", "Baker Ltd", 0, "", "", ""},
                       {"C3", "Cole", "Cy", "", -3, "", "", "cy@example.com"}});
        NEWTAGPOS_(tags::TagPosCustomers);
        for (const char* no : {"C3", "ZZ", "C1", "C2"}) SETTAGPOS_(tags::TagPosCustomers, no, no);  // ZZ: no such customer
    }
    void TearDown() override {
        StockFixture::TearDown();
        mail::set_settings(nullptr);
        mail::set_composer(nullptr);
    }
    void use_server(const mailtest::FakeSmtp& server) { mailtest::use_server(mail_ini_, server); }
    // The person writes the subject and text in the compose window and sends, or cancels.
    void person_writes(bool send) {
        mail::set_composer([send, this](mail::Message& m) {
            shown_ = m;
            m.subject = "Spring sale";
            m.body = "Everything half price.";
            return send;
        });
    }
    void run_bulk() {
        rt::START(WIN_EMAILCUSTOMERBULK);
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    }
    static int tagged() {
        int n = 0;
        ACCESS_TAGFILEPOS_->Open();
        for (std::string p = FSTTAGPOS_(tags::TagPosCustomers); !p.empty(); p = NXTTAGPOS_(tags::TagPosCustomers)) ++n;
        ACCESS_TAGFILEPOS_->Close();
        return n;
    }
    std::vector<std::filesystem::path> outbox() const {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists(dir_ / "outbox"))
            for (auto& e : std::filesystem::directory_iterator(dir_ / "outbox")) files.push_back(e.path());
        return files;
    }
    abc::INIClass mail_ini_;
    mail::Message shown_;
};

TEST_F(Mailers, BulkMailGoesToTheCompanyWithTheTaggedCustomersAsBlindCopies) {
    person_writes(true);
    FakeSmtp server(FakeSmtp::Outcome::Accept);
    use_server(server);
    run_bulk();
    server.finish();
    // The compose window showed the company as the recipient and the customers as blind copies.
    EXPECT_EQ(shown_.to, std::vector<std::string>{"office@example.com"});
    EXPECT_EQ(shown_.bcc, (std::vector<std::string>{"ann@example.com", "", "cy@example.com"}));
    const auto& cmds = server.commands();
    auto sent = [&](const std::string& line) {
        return std::any_of(cmds.begin(), cmds.end(), [&](const std::string& c) { return c.rfind(line, 0) == 0; });
    };
    EXPECT_TRUE(sent("MAIL FROM:<office@example.com>"));
    for (const char* rcpt : {"RCPT TO:<office@example.com>", "RCPT TO:<ann@example.com>", "RCPT TO:<cy@example.com>"})
        EXPECT_TRUE(sent(rcpt)) << rcpt;
    const std::string& data = server.data();
    EXPECT_NE(data.find("Subject: Spring sale"), std::string::npos);
    EXPECT_NE(data.find(mail::base64("Everything half price.", false)), std::string::npos);
    EXPECT_NE(data.find("office@example.com"), std::string::npos);
    // No customer sees another: the blind copies are in the envelope only.
    EXPECT_EQ(data.find("ann@example.com"), std::string::npos);
    EXPECT_EQ(data.find("cy@example.com"), std::string::npos);
    EXPECT_EQ(data.find("Bcc"), std::string::npos);
    EXPECT_EQ(tagged(), 0);
    EXPECT_TRUE(outbox().empty());
}

TEST_F(Mailers, BulkMailNotSentKeepsTheTags) {
    // Refused by the server: the person is told why, and the customers stay tagged.
    person_writes(true);
    {
        FakeSmtp server(FakeSmtp::Outcome::RejectData);
        use_server(server);
        ui->expect_message("*", rt::Button::Ok);
        run_bulk();
        server.finish();
    }
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_NE(ui->messages().back().request.text.find("554"), std::string::npos);
    EXPECT_EQ(tagged(), 4);

    // Cancelled in the compose window: nothing goes, the tags stay.
    person_writes(false);
    mail_ini_.Update("Mail", "Server", "");
    run_bulk();
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(tagged(), 4);

    // Without a server the message is written to the outbox, blind copies in its Bcc line.
    person_writes(true);
    run_bulk();
    auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    std::string eml = read_text(files[0]);
    EXPECT_NE(eml.find("Subject: Spring sale"), std::string::npos);
    size_t bcc = eml.find("Bcc: ann@example.com,");
    EXPECT_NE(bcc, std::string::npos) << eml;
    EXPECT_GT(eml.find("cy@example.com"), bcc);
    EXPECT_EQ(tagged(), 0);
}

class MailMerge : public Mailers {
protected:
    void SetUp() override {
        Mailers::SetUp();
        std::filesystem::create_directories(dir_ / "letters");
        program_ = dir_ / "writer.sh";
        std::ofstream(program_) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (dir_ / "args.txt").string() << ".tmp\"\n"
                                << "mv \"" << (dir_ / "args.txt").string() << ".tmp\" \"" << (dir_ / "args.txt").string() << "\"\n";
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
        update_setrep([this] {
            SER.MAILMERGEPROGRAMPATH = program_.string();
            SER.MAILMERGEDOCUMENT = "Apology";
        });
    }
    Driven run_merge() {
        rt::START(WIN_MAILMERGE);
        return ui->wait_window("Document List...");
    }
    std::filesystem::path program_;
};

TEST_F(MailMerge, TaggedCustomersAreWrittenAndTheChosenLetterOpens) {
    Driven w = run_merge();
    ASSERT_TRUE(w);
    std::string merge = read_text(dir_ / "letters" / "Merge.Txt");
    std::vector<std::string> lines;
    std::stringstream in(merge);
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find_last_not_of("\r") + 1));
    ASSERT_EQ(lines.size(), 4u) << merge;
    EXPECT_EQ(lines[0].rfind("\"CustomerNo\",\"Customer\",\"\",\"Address\"", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("\"PhoneNO2\""), std::string::npos);
    EXPECT_EQ(lines[1].rfind("\"C1\",\"Archer, Ann\",\"\",", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("120.5"), std::string::npos);
    EXPECT_EQ(lines[2].rfind("\"C2\",\"Baker, Bo\",\"\",", 0), 0u) << lines[2];  // its company is not merged
    EXPECT_EQ(lines[3].rfind("\"C3\",", 0), 0u);
    EXPECT_EQ(tagged(), 0);

    // The stored letter is offered; the chosen one is remembered and opens as one argument.
    EXPECT_EQ(w.value("?SER:MAILMERGEDOCUMENT"), "Apology");
    ASSERT_TRUE(w.choose("?SER:MAILMERGEDOCUMENT", "Thank You"));
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    ASSERT_TRUE(ui->wait_for([&] { return std::filesystem::exists(dir_ / "args.txt"); }));
    EXPECT_EQ(read_text(dir_ / "args.txt"), "1\n" + (dir_ / "letters" / "Thank You.doc").string() + "\n");
    update_setrep([] {});
    EXPECT_EQ(rt::CLIP(SER.MAILMERGEDOCUMENT), "Thank You");
}

TEST_F(MailMerge, CancelOrAMissingProgramRunsNothing) {
    Driven w = run_merge();
    ASSERT_TRUE(w.choose("?SER:MAILMERGEDOCUMENT", "Blank"));
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "args.txt"));
    update_setrep([] {});
    EXPECT_EQ(rt::CLIP(SER.MAILMERGEDOCUMENT), "Apology");

    update_setrep([this] { SER.MAILMERGEPROGRAMPATH = (dir_ / "no-such-writer").string(); });
    ui->expect_message("No Records", rt::Button::Ok);  // the first run used the tags up
    w = run_merge();
    ui->expect_message("Document List...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_NE(ui->messages().back().request.text.find("cannot be started"), std::string::npos);
}

TEST_F(MailMerge, AMergeFileThatCannotBeWrittenKeepsTheTags) {
    std::filesystem::create_directories(dir_ / "letters" / "Merge.Txt");  // in the file's place
    for (int i = 0; i < 3; ++i) ui->expect_message("*", rt::Button::Ok);
    rt::START(WIN_MAILMERGE);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_FALSE(ui->window("Document List..."));
    EXPECT_EQ(tagged(), 4);
}

}  // namespace

#include "platform/rt/date.h"
#include "tables/utilities/email_documents.h"
#include "tables/utilities/email_catalog.h"
#include "tables/utilities/email_statement.h"

namespace {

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
        update_setrep([] {
            SER.INVOICESTRING = "Invoice";
            SER.QUOTESTRING = "Quote";
            SER.TOTALDUESTRING = "Total Due:";
            SER.TOTALCREDITSTRING = "Total Credit:";
            SER.SUBTOTALSTRING = "Sub Total:";
        });
        add_invoice(123, "C1", -25, {{"ABCDE", 2, 10}, {"12345678901234567890", 1, 5}});
        add_invoice(124, "C2", 40, {{"X", 1, 40}});
        add_invoice(125, "C3", 15, {{"Y", 3, 5}});
        NEWTAG_(tags::TagInvoices);
    }
    struct Line {
        std::string stock;
        double quantity, amount;
    };
    void add_invoice(int32_t no, const std::string& customer, double owed, const std::vector<Line>& lines) {
        ASSERT_EQ(ACCESS_INVOICE->Open(), abc::Level::Benign);
        INV = {};
        INV.InvoiceNo = no;
        INV.CustomerNo = customer;
        INV.AmountOwed = owed;
        INV.RETAIL = owed < 0 ? -owed : owed;
        INV.CURRENCYRATE = 1;
        INV.PRINTED = "P";
        rt::file::ADD(INVOICE);  // its own number: the file manager would number it
        ASSERT_EQ(rt::ERRORCODE(), 0);
        ACCESS_INVOICE->Close();
        ASSERT_EQ(ACCESS_DESCRIPTION->Open(), abc::Level::Benign);
        int item = 0;
        for (const auto& l : lines) {
            DEC = {};
            DEC.InvoiceNo = no;
            DEC.ItemNo = ++item;
            DEC.StockNo = l.stock;
            DEC.QUANTITY = l.quantity;
            DEC.AMOUNT = l.amount;
            DEC.DESCRIPTION = "Line " + std::to_string(item);
            ASSERT_EQ(ACCESS_DESCRIPTION->Insert(), abc::Level::Benign);
        }
        ACCESS_DESCRIPTION->Close();
    }
    static InvoiceRecord invoice(int32_t no) {
        ACCESS_INVOICE->Open();
        INV = {};
        INV.InvoiceNo = no;
        EXPECT_EQ(ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key), abc::Level::Benign);
        InvoiceRecord out = INV;
        ACCESS_INVOICE->Close();
        return out;
    }
    void email_one(int32_t no, const std::string& to) {
        GLO.INVOICENO = no;
        GLO.CUSTOMEREMAILADDRESS = to;
        rt::START(WIN_EMAILINVOICE);
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    }
    static int tagged_invoices() {
        ACCESS_TAGFILE_->Open();
        int n = 0;
        for (int32_t p = FSTTAG_(tags::TagInvoices); p; p = NXTTAG_(tags::TagInvoices)) ++n;
        ACCESS_TAGFILE_->Close();
        return n;
    }
};

TEST_F(InvoiceMail, TextInvoiceGoesByTheServerAndIsMarkedOnceSent) {
    FakeSmtp server(FakeSmtp::Outcome::Accept);
    use_server(server);
    email_one(123, "ann@example.com");
    server.finish();
    const auto& cmds = server.commands();
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), "RCPT TO:<ann@example.com>"), cmds.end());
    EXPECT_NE(server.data().find("Subject: Invoice Receipt #:00000123"), std::string::npos);
    auto inv = invoice(123);
    EXPECT_EQ(rt::CLIP(inv.PRINTED), "E");
    EXPECT_DOUBLE_EQ(inv.AmountOwed, -25);  // the credit shown unsigned stays stored as it was
}

TEST_F(InvoiceMail, TheTextShowsTheInvoiceItsLinesAndACreditUnsigned) {
    auto inv = invoice(123);
    ASSERT_EQ(ACCESS_DESCRIPTION->Open(), abc::Level::Benign);
    ACCESS_SETUP->Open();
    ACCESS_SETREP->Open();
    SET.RECORDNO = 1;
    ACCESS_SETUP->TryFetch(SET_RecordNo_Key);
    SER.RECORDNO = 1;
    ACCESS_SETREP->TryFetch(SER_RecordNo_Key);
    std::string text = tables::utilities::document_text(tables::utilities::invoice_data(inv), nullptr, SET, SER);
    inv.Quotes = 1;
    std::string quote = tables::utilities::document_text(tables::utilities::invoice_data(inv), nullptr, SET, SER);
    ACCESS_SETREP->Close();
    ACCESS_SETUP->Close();
    ACCESS_DESCRIPTION->Close();
    EXPECT_EQ(text.rfind("Thank you for your business.\r\n\r\nInvoice #: 00000123\r\n", 0), 0u) << text;
    EXPECT_EQ(quote.find("Invoice #:"), std::string::npos);
    EXPECT_NE(quote.find("Quote #: 00000123"), std::string::npos);
    // 15 blanks after a five-character stock number's 20-character field, 4 after a full one.
    EXPECT_NE(text.find("001       ABCDE" + std::string(15, ' ') + std::string(15, ' ')), std::string::npos) << text;
    EXPECT_NE(text.find("002       12345678901234567890    "), std::string::npos) << text;
    EXPECT_NE(text.find("Sub Total:  25.00  State Tax: 0.00  Total Credit:  25.00\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("-25"), std::string::npos);
    EXPECT_NE(text.find("State Tax: "), std::string::npos);
}

TEST_F(InvoiceMail, PdfFormAttachesTheInvoicesFileAndAFailureLeavesItUnmarked) {
    update_setup([] { SET.MAKEPDF = 1; });
    // No PDF written yet: the person is told, naming the invoice, and it stays unmarked.
    ui->expect_message("E-mail Invoice", rt::Button::Ok);
    email_one(123, "ann@example.com");
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_NE(ui->messages().back().request.text.find("Invoice #00000123 was not e-mailed."), std::string::npos);
    EXPECT_EQ(rt::CLIP(invoice(123).PRINTED), "P");
    EXPECT_TRUE(outbox().empty());

    std::string pdf("%PDF-1.4\0\x01\xff binary", 17);
    std::filesystem::create_directories(dir_ / "Pdf");
    std::ofstream(dir_ / "Pdf" / "IN00000123.pdf", std::ios::binary) << pdf;
    email_one(123, "ann@example.com");
    auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    std::string eml = read_text(files[0]);
    EXPECT_NE(eml.find("To: ann@example.com"), std::string::npos) << eml;
    EXPECT_NE(eml.find("filename=\"IN00000123.pdf\""), std::string::npos) << eml;
    EXPECT_NE(eml.find(mail::base64(pdf, false)), std::string::npos);
    EXPECT_NE(eml.find(mail::base64("Thank you for your business.", false)), std::string::npos);
    EXPECT_EQ(rt::CLIP(invoice(123).PRINTED), "E");
}

TEST_F(InvoiceMail, TaggedInvoicesEachGoToTheirOwnCustomerOnly) {
    ACCESS_TAGFILE_->Open();
    for (int32_t no : {125, 124, 123, 999}) SETTAG_(tags::TagInvoices, no);  // 999: no such invoice
    ACCESS_TAGFILE_->Close();
    std::vector<mail::Message> shown;
    // Invoice 124's customer has no address: its message is shown, and the person cancels it.
    mail::set_composer([&](mail::Message& m) {
        shown.push_back(m);
        return false;
    });
    ui->expect_message("E-mail Invoice", rt::Button::Ok);
    rt::START(WIN_EMAILINVOICETAGGED);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].to.empty());  // never the previous customer's address
    EXPECT_EQ(shown[0].subject, "Invoice Receipt #:00000124");
    auto files = outbox();
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::string> texts = {read_text(files[0]), read_text(files[1])};
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        return a.find("#:00000123") != std::string::npos && b.find("#:00000123") == std::string::npos;
    });
    EXPECT_NE(texts[0].find("To: ann@example.com"), std::string::npos);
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
}

TEST_F(InvoiceMail, CreditMemoTextAndMailFollowTheirOwnLayout) {
    update_setup([] {
        SET.EMAILCMSUBJECT = "Credit Memo";
        SET.EMAILCMMESSAGE = "Your credit.";
    });
    update_setrep([] { SER.CMGROUP2STRING = "Credit To"; });
    ASSERT_EQ(ACCESS_CREDIT->Open(), abc::Level::Benign);
    CRE = {};
    CRE.CreditMemoNo = 7;
    CRE.CustomerNo = "C3";
    CRE.RETAIL = 30;
    CRE.TAX = 1.5;
    CRE.RESTOCKINGAMOUNT = 3;
    CRE.TotalDue = 28.5;
    CRE.CURRENCYRATE = 1;
    CRE.PRINTED = "P";
    rt::file::ADD(CREDIT);
    ASSERT_EQ(rt::ERRORCODE(), 0);
    CreditRecord cre = CRE;
    ACCESS_CREDIT->Close();
    ACCESS_SETUP->Open();
    ACCESS_SETREP->Open();
    ACCESS_CRSCRIPTION->Open();
    SET.RECORDNO = 1;
    ACCESS_SETUP->TryFetch(SET_RecordNo_Key);
    SER.RECORDNO = 1;
    ACCESS_SETREP->TryFetch(SER_RecordNo_Key);
    auto data = tables::utilities::credit_memo_data(cre);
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
    EXPECT_NE(tagged.find("State Tax: 1.50  Total Credit:  28.50\r\n"), std::string::npos) << tagged;

    GLO.CREDITMEMONO = 7;
    GLO.CUSTOMEREMAILADDRESS = "cy@example.com";
    rt::START(WIN_EMAILCREDITMEMO);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(read_text(files[0]).find("Subject: Credit Memo #:00000007"), std::string::npos);
    ACCESS_CREDIT->Open();
    CRE = {};
    CRE.CreditMemoNo = 7;
    ASSERT_EQ(ACCESS_CREDIT->TryFetch(CRE_CreditMemoNo_Key), abc::Level::Benign);
    EXPECT_EQ(rt::CLIP(CRE.PRINTED), "E");
    ACCESS_CREDIT->Close();
}

TEST_F(InvoiceMail, PurchaseOrderGoesToItsVendorWithTheVendorsBlock) {
    update_setup([] { SET.EMAILPOSUBJECT = "Order"; });
    update_setrep([] {
        SER.PURCHASEORDERSTRING = "Purchase Order";
        SER.TOTALSTRING = "Total:";
    });
    ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
    VEN = {};
    VEN.Vendor = "Widget Works";
    VEN.Address = "1 Mill Road";
    VEN.City = "Springfield";
    ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
    ACCESS_VENDOR->Close();
    ASSERT_EQ(ACCESS_PURORDER->Open(), abc::Level::Benign);
    PUR = {};
    PUR.POrderNo = 42;
    PUR.Vendor = "Widget Works";
    PUR.COST = 80;
    PUR.SHIPPING = 5;
    PUR.TOTALDUE = 85;
    PUR.CURRENCYRATE = 1;
    PUR.PRINTED = "P";
    rt::file::ADD(PURORDER);
    ASSERT_EQ(rt::ERRORCODE(), 0);
    ACCESS_PURORDER->Close();
    ASSERT_EQ(ACCESS_PURDESCRIPTION->Open(), abc::Level::Benign);
    PUD = {};
    PUD.PurOrderNo = 42;
    PUD.ItemNo = 1;
    PUD.PARTNO = "WID-7";
    PUD.QUANTITY = 8;
    PUD.AMOUNT = 80;
    PUD.DESCRIPTION = "Widgets";
    ASSERT_EQ(ACCESS_PURDESCRIPTION->Insert(), abc::Level::Benign);
    ACCESS_PURDESCRIPTION->Close();

    GLO.PURCHASEORDERNO = 42;
    GLO.VENDOREMAILADDRESS = "orders@widget.test";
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
    PurOrderRecord pur = PUR;
    ACCESS_PURORDER->Close();

    ACCESS_SETUP->Open();
    ACCESS_SETREP->Open();
    ACCESS_PURDESCRIPTION->Open();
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
    EXPECT_NE(text.find("001       WID-7" + std::string(15 + 15, ' ')), std::string::npos) << text;
    EXPECT_NE(text.find("Sub Total:  80.00  Shipping:5.00  Total:  85.00\r\n"), std::string::npos) << text;
}

class StatementMail : public Mailers {
protected:
    void SetUp() override {
        Mailers::SetUp();
        today_ = rt::TODAY();
        start_ = today_ - 30;
        end_ = today_ - 1;
        update_setup([] {
            SET.FINANCECHARGE = 1.5;
            SET.EMAILFINANCESUBJECT = "Statement";
            SET.EMAILREPORTNO = 1;
        });
        update_setrep([] {
            SER.TOTALDUESTRING = "Total Due";
            SER.TOTALCREDITSTRING = "Total Credit";
        });
        // C1 owes 80 from before the period and 50 within it; C3 is in credit before it.
        add_row("C1", start_ - 10, 100, "", 100);
        add_row("C1", start_ - 5, 0, "Cash", 20);
        add_row("C1", start_ + 1, 123, "", 50);
        add_row("C1", start_ + 2, 0, "CREDIT", 999);
        add_row("C1", end_ + 1, 200, "", 70);  // the next statement's
        add_row("C3", start_ - 3, 0, "Cash", 40);
    }
    void add_row(const std::string& customer, int32_t date, int32_t invoice, const std::string& kind, double due) {
        ASSERT_EQ(ACCESS_FINANCE->Open(), abc::Level::Benign);
        FIN = {};
        FIN.CustomerNo = customer;
        FIN.Date = date;
        FIN.InvoiceNo = invoice;
        FIN.DisplayPaymentTerms = kind;
        FIN.AmountDue = due;
        FIN.INVOICETOTAL = invoice ? due : 0;
        ASSERT_EQ(ACCESS_FINANCE->Insert(), abc::Level::Benign);
        ACCESS_FINANCE->Close();
    }
    static std::string date_text(int32_t d) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", rt::MONTH(d), rt::DAY(d), rt::YEAR(d));
        return buf;
    }
    void email(const std::string& customer, const std::string& to) {
        GLO.CUSTOMERNO = customer;
        GLO.CUSTOMEREMAILADDRESS = to;
        rt::START(WIN_EMAILFINANCESTATEMENT);
        Driven prompt = ui->wait_window("Select Dates...");
        ASSERT_TRUE(prompt);
        EXPECT_TRUE(prompt.type("?GLO:STARTDATE", date_text(start_)));
        EXPECT_TRUE(prompt.type("?GLO:ENDDATE", date_text(end_)));
        EXPECT_TRUE(prompt.press("?OK"));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    }
    // The finance-charge rows of a customer: their amounts.
    static std::vector<double> charges(const std::string& customer) {
        std::vector<double> out;
        ACCESS_FINANCE->Open();
        rt::file::SET(FINANCE);
        for (rt::file::NEXT(FINANCE); !rt::ERRORCODE(); rt::file::NEXT(FINANCE))
            if (rt::CLIP(FIN.CustomerNo) == customer && rt::CLIP(FIN.DisplayPaymentTerms) == "FC") out.push_back(FIN.AmountDue);
        ACCESS_FINANCE->Close();
        return out;
    }
    static double balance(const std::string& customer) {
        ACCESS_CUSTOMER->Open();
        CUS = {};
        CUS.CustomerNo = customer;
        const double b = ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == abc::Level::Benign ? CUS.Balance : -1;
        ACCESS_CUSTOMER->Close();
        return b;
    }
    tables::utilities::Statement statement(const std::string& customer, bool tagged = false) {
        ACCESS_FINANCE->Open();
        ACCESS_CUSTOMER->Open();
        ACCESS_SETUP->Open();
        ACCESS_SETREP->Open();
        SET.RECORDNO = 1;
        ACCESS_SETUP->TryFetch(SET_RecordNo_Key);
        SER.RECORDNO = 1;
        ACCESS_SETREP->TryFetch(SER_RecordNo_Key);
        CUS = {};
        CUS.CustomerNo = customer;
        ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key);
        CustomerRecord c = CUS;
        auto st = tables::utilities::finance_statement(&c, customer, start_, end_, SET, SER, tagged);
        ACCESS_SETREP->Close();
        ACCESS_SETUP->Close();
        ACCESS_CUSTOMER->Close();
        ACCESS_FINANCE->Close();
        return st;
    }
    int32_t today_ = 0, start_ = 0, end_ = 0;
};

TEST_F(StatementMail, TheStatementShowsThePeriodAndChargesOnlyAnOwedBalance) {
    auto st = statement("C1");
    EXPECT_DOUBLE_EQ(st.previous, 80);
    EXPECT_DOUBLE_EQ(st.charge, 1.2);
    EXPECT_DOUBLE_EQ(st.total, 131.2);
    EXPECT_NE(st.text.find("00000123  0000000000"), std::string::npos) << st.text;  // invoice, then ten zeros
    EXPECT_EQ(st.text.find("00000200"), std::string::npos);  // after the period
    EXPECT_EQ(st.text.find("999"), std::string::npos);       // a CREDIT row
    EXPECT_NE(st.text.find("Previous Balance: 80.00 Finance Charge: 1.20 Total Due: 131.20"), std::string::npos) << st.text;
    auto credit = statement("C3");
    EXPECT_DOUBLE_EQ(credit.charge, 0);  // no charge on a credit
    EXPECT_NE(credit.text.find("Total Credit: -40.00"), std::string::npos) << credit.text;
}

TEST_F(StatementMail, TheChargeIsPostedOnceTheStatementWentAndOnlyOnce) {
    // Refused by the server: nothing posted, and the person is told.
    {
        FakeSmtp server(FakeSmtp::Outcome::RejectData);
        use_server(server);
        ui->expect_message("E-mail Finance Statement", rt::Button::Ok);
        email("C1", "ann@example.com");
        server.finish();
    }
    EXPECT_TRUE(charges("C1").empty());
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_NE(ui->messages().back().request.text.find("customer C1 was not e-mailed"), std::string::npos);

    mail_ini_.Update("Mail", "Server", "");
    const double before = balance("C1");
    email("C1", "ann@example.com");
    ASSERT_EQ(outbox().size(), 1u);
    EXPECT_NE(read_text(outbox()[0]).find("Subject: Statement #:C1"), std::string::npos);
    EXPECT_EQ(charges("C1"), std::vector<double>{1.2});
    // The charge is owed as any ledger row is: the balance rises with it.
    EXPECT_DOUBLE_EQ(balance("C1"), before + 1.2);
    // The same period again: the charge posted today is found, none is added.
    email("C1", "ann@example.com");
    EXPECT_EQ(outbox().size(), 2u);
    EXPECT_EQ(charges("C1"), std::vector<double>{1.2});
    EXPECT_DOUBLE_EQ(balance("C1"), before + 1.2);
}

TEST_F(StatementMail, TaggedStatementsGoToEachCustomerForOnePeriod) {
    std::vector<mail::Message> shown;
    mail::set_composer([&](mail::Message& m) {  // C2 has no address: shown, and cancelled
        shown.push_back(m);
        return false;
    });
    ui->expect_message("E-mail Finance Statement", rt::Button::Ok);
    rt::START(WIN_EMAILFINANCESTATEMENTTAGGED);
    Driven prompt = ui->wait_window("Select Dates...");
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt.type("?GLO:STARTDATE", date_text(start_)));
    EXPECT_TRUE(prompt.type("?GLO:ENDDATE", date_text(end_)));
    EXPECT_TRUE(prompt.press("?OK"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].to.empty());
    auto files = outbox();
    ASSERT_EQ(files.size(), 2u);
    std::string both = read_text(files[0]) + read_text(files[1]);
    EXPECT_NE(both.find("Subject: Statement #:C1"), std::string::npos);
    EXPECT_NE(both.find("Subject: Statement #:C3"), std::string::npos);
    EXPECT_EQ(charges("C1"), std::vector<double>{1.2});
    EXPECT_TRUE(charges("C3").empty());
    EXPECT_EQ(tagged(), 2);  // C2 and the tag of no customer ("ZZ") stay
    EXPECT_NE(ui->messages().back().request.text.find("Customer C2"), std::string::npos);
    // The charge is booked within the period, as the printed statements book theirs: the same
    // period again lists it among the period's rows and adds none; the run's own labels are used.
    auto st = statement("C1", true);
    EXPECT_DOUBLE_EQ(st.charge, 0);
    EXPECT_NE(st.text.find("Customer:      Ann Archer    Customer #:    C1"), std::string::npos) << st.text;
    EXPECT_NE(st.text.find("Finance Charge: 0.00 Balance Due: 131.20"), std::string::npos) << st.text;
}

TEST_F(Mailers, CatalogListsTheStockInStockOrGoesAsTheSamePdfToEveryone) {
    add_items({{.no = "A1", .on_hand = 5, .price1 = 10}, {.no = "A2", .on_hand = 0, .price1 = 7}, {.no = "B1", .on_hand = 2, .price1 = 4}});
    update_setup([] {
        SET.DISPLAYTAXTYPE = "Australia (GST)";
        SET.CUSTOMERTAXRATE = 0.1;
        SET.EMAILCATALOGESUBJECT = "Our catalog";
    });
    update_setrep([] { SER.PRINTITEMSABOVEMIN = 1; });
    ACCESS_STOCK->Open();
    ACCESS_SETUP->Open();
    ACCESS_SETREP->Open();
    SET.RECORDNO = 1;
    ACCESS_SETUP->TryFetch(SET_RecordNo_Key);
    SER.RECORDNO = 1;
    ACCESS_SETREP->TryFetch(SER_RecordNo_Key);
    CustomerRecord customer{};
    customer.CurrencyRate = 1;
    std::string text = tables::utilities::catalog_text(customer, SET, SER);
    ACCESS_SETREP->Close();
    ACCESS_SETUP->Close();
    ACCESS_STOCK->Close();
    // Counter and stock number in their columns; the price with its tax, before the description.
    size_t a1 = text.find("\r\n001       A1" + std::string(18, ' '));
    ASSERT_NE(a1, std::string::npos) << text;
    EXPECT_EQ(text.substr(a1, text.find("\r\n", a1 + 2) - a1).find(" 11.00    Item A1"), 2 + 10 + 20 + 18 + (13 - 4) + (19 - 5 - 1)) << text;
    EXPECT_NE(text.find("002       B1"), std::string::npos) << text;  // A2 has none in stock: no gap
    EXPECT_EQ(text.find("A2"), std::string::npos);

    update_setup([] { SET.MAKEPDF = 1; });
    std::string pdf("%PDF catalog\0\x02", 14);
    std::filesystem::create_directories(dir_ / "Pdf");
    std::ofstream(dir_ / "Pdf" / "Catalog.pdf", std::ios::binary) << pdf;
    person_writes(false);  // C2 has no address: its message is shown and cancelled
    ui->expect_message("E-mail Catalog", rt::Button::Ok);
    rt::START(WIN_EMAILCUSTOMERCATALOGTAGGED);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    auto files = outbox();
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files) {
        std::string eml = read_text(f);
        EXPECT_NE(eml.find("Subject: Our catalog"), std::string::npos);
        EXPECT_NE(eml.find("filename=\"Catalog.pdf\""), std::string::npos);
        EXPECT_NE(eml.find(mail::base64(pdf, false)), std::string::npos);
    }
    EXPECT_EQ(tagged(), 2);  // C2, and the tag of no customer
}

// "Email Catalog(s)" as a clerk runs it: the tagged customers, then the items of the catalog;
// the price sheet is written as the catalog, not printed, and goes to each tagged customer.
TEST_F(Mailers, EmailCatalogsWritesThePriceSheetAndMailsItToTheTaggedCustomers) {
    add_items({{.no = "A1", .on_hand = 5, .price1 = 10}, {.no = "B1", .on_hand = 2, .price1 = 4}});
    update_setup([] {
        SET.MAKEPDF = 1;
        SET.EMAILCATALOGESUBJECT = "Our catalog";
    });
    update_setrep([] { SER.DONOTPRINTPHOTO = 0; });
    NEWTAGPOS_(tags::TagPosCustomers);
    std::filesystem::create_directories(dir_ / "Pdf");
    int printed = 0;
    rt::print::OutputBackend backend;
    backend.write_pdf = [](const rt::print::PageList& pages, const std::string& path) {
        return rt::print::write_pdf_file(pages, path, nullptr);
    };
    backend.print = [&printed](const rt::print::PageList&, const rt::print::PrinterSettings&, const std::string&) {
        ++printed;
        return rt::print::PrintResult{true, {}, {}};
    };
    rt::print::set_output_backend(backend);

    const rt::ProcedureInfo* entry = nullptr;
    for (const auto& p : rt::procedures())
        if (p.menu == "Customers|Select Customer(s)" && p.caption == "Email Catalog(s)...") entry = rt::find_procedure(p.name);
    ASSERT_TRUE(entry);
    rt::START(entry->run);
    auto customers = ui->wait_window("Select Customer(s) to Email Catalog(s)...");
    ASSERT_TRUE(customers);
    ASSERT_TRUE(customers.choose_tab("?CURRENTTAB", 3));  // by customer number: C1, C2, C3
    ASSERT_TRUE(customers.select_row("?LIST", 1));
    ASSERT_TRUE(customers.press("?TAGONE"));
    ASSERT_TRUE(customers.select_row("?LIST", 3));
    ASSERT_TRUE(customers.press("?TAGONE"));
    ASSERT_TRUE(customers.press("?PRINTBUTTON"));
    auto items = ui->wait_window("Select Inventory Items for Price Sheet by Stock #...");
    ASSERT_TRUE(items);
    EXPECT_EQ(items.text("?PRINTBUTTON"), "Email");
    ASSERT_TRUE(items.press("?TAGALL"));
    ASSERT_TRUE(items.press("?PRINTBUTTON"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(30)));
    rt::print::set_output_backend({});

    EXPECT_EQ(printed, 0);  // written, not printed
    const std::filesystem::path catalog = dir_ / "Pdf" / "Catalog.pdf";
    ASSERT_TRUE(std::filesystem::exists(catalog));
    const std::string pdf = read_text(catalog);
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    const auto files = outbox();
    ASSERT_EQ(files.size(), 2u);
    std::string both;
    for (const auto& f : files) {
        const std::string eml = read_text(f);
        EXPECT_NE(eml.find("Subject: Our catalog"), std::string::npos);
        EXPECT_NE(eml.find("filename=\"Catalog.pdf\""), std::string::npos);
        EXPECT_NE(eml.find(mail::base64(pdf, true)), std::string::npos);  // the price sheet just written
        both += eml;
    }
    EXPECT_NE(both.find("ann@example.com"), std::string::npos);
    EXPECT_NE(both.find("cy@example.com"), std::string::npos);
    EXPECT_EQ(tagged(), 0);  // each tagged customer got it
    EXPECT_EQ(GLO.SENDEMAIL, 0);
}

}  // namespace
