// The bulk mail to tagged customers (through a mail server on the loopback address and through
// the outbox), the mail merge with its letter dialog, and the catalogs mailed to the tagged
// customers.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/tags/tag_files.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/print/pdf.h"
#include "platform/rt/print/printer.h"
#include "platform/rt/procedures.h"
#include "tables/utilities/email_catalog.h"
#include "tables/utilities/utilities.h"
#include "tests/mail/fake_smtp.h"
#include "tests/tables_utilities/mailers_fixture.h"

using namespace mailers_test;
using mailtest::FakeSmtp;
using rt::ui::headless::Driven;

namespace {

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
