// Statements mailed to customers: the period shown, the charge posted once the statement went and
// only once, and tagged statements each to their own customer.
#include <string>
#include <vector>

#include "checking/check.h"
#include "domain/ledger.h"
#include "platform/abc/ini/ini.h"
#include "platform/mail/mail.h"
#include "platform/rt/date.h"
#include "tables/utilities/email_statement.h"
#include "tests/mail/fake_smtp.h"
#include "tests/support/fixture_data.h"
#include "tests/support/posting.h"
#include "tests/tables_utilities/mailers_fixture.h"

using namespace mailers_test;
using mailtest::FakeSmtp;
using rt::ui::headless::Driven;

namespace {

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
        // C1 owes 80 from before the period (invoice 100 less 20 paid) and 50 within it (invoice
        // 123, paid by a credit of C1's: its CREDIT row moves no balance); C3 is in credit before
        // it. The rows after the period (the fixture's initial balances, the payment that gives C1
        // its credit, invoice 200) are the next statement's.
        add_invoice(100, "C1", start_ - 10, 100);
        ASSERT_TRUE(test_posting::post_payment(0, "C1", 20, start_ - 5));
        ASSERT_TRUE(test_posting::post_payment(0, "C1", 400, end_ + 1));
        add_invoice(123, "C1", start_ + 1, 50, 50);
        add_invoice(200, "C1", end_ + 1, 70);
        ASSERT_TRUE(test_posting::post_payment(0, "C3", 40, start_ - 3));
        ASSERT_EQ(credit_rows("C1"), 1) << "invoice 123 spent no credit";
        ASSERT_EQ(checking::describe(checking::check_folder("data")), "") << "the statements' folder";
    }
    // An invoice of one untaxed line of `total` as the invoice form saves it, `credit` of it paid
    // by the customer's credit.
    static void add_invoice(int32_t no, const std::string& customer, int32_t date, double total, double credit = 0) {
        reports_fixture::reserve("INVOICE", "InvoiceNo", no);
        InvoiceRecord d{};
        d.InvoiceNo = no;
        d.CustomerNo = customer;
        d.LName = "Archer";
        d.Date = date;
        d.SalesmanNo = "boss";
        if (credit > 0) {
            d.USECUSTOMERCREDIT = 1;
            d.AMOUNTCUSTOMERCREDIT = credit;
            d.AmountPaid = credit;
        }
        std::vector<DescriptionRecord> lines(1);
        lines[0].StockNo = "SVC";
        lines[0].QUANTITY = 1;
        lines[0].PRICE = total;
        lines[0].DESCRIPTION = "Service";
        ASSERT_EQ(test_posting::post_invoice(d, lines), no) << "invoice " << no;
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
    static int credit_rows(const std::string& customer) {
        int n = 0;
        ACCESS_FINANCE->Open();
        rt::file::SET(FINANCE);
        for (rt::file::NEXT(FINANCE); !rt::ERRORCODE(); rt::file::NEXT(FINANCE))
            n += rt::CLIP(FIN.CustomerNo) == customer && domain::is_credit_row(FIN);
        ACCESS_FINANCE->Close();
        return n;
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
    // Invoice 123's CREDIT row (its number, the credit it spent) is not listed beside its charge.
    EXPECT_EQ(st.text.find("00000123"), st.text.rfind("00000123")) << st.text;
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

}  // namespace
