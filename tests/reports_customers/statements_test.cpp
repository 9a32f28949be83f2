// The statements of the tagged customers and of one customer over data/statements.txt: their
// pages, their balances against the ledger, the finance charges they book, their PDF files and
// the batch that mails them through a mail server on the loopback address.
#include "tests/support/source_tree.h"
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>

#include "data/managers/managers.h"
#include "platform/abc/ini/ini.h"
#include "platform/mail/mail.h"
#include "platform/rt/file/file.h"
#include "reports/customerreports/statements.h"
#include "tests/mail/fake_smtp.h"
#include "tests/reports_customers/statement_kill.h"
#include "tests/reports_customers/support.h"

namespace reports_test {
namespace {

const int32_t kStart = rt::DATE(3, 1, 2026), kEnd = rt::DATE(3, 31, 2026);

class Statements : public StatementFixture {
protected:
    void SetUp() override {
        StatementFixture::SetUp();
        reports::drop_mailed_charges();  // none left by an earlier test of the process
    }
    // The charge rows of a customer: date and amount.
    static std::vector<std::pair<int32_t, double>> charges(const std::string& customer) {
        std::vector<std::pair<int32_t, double>> out;
        ACCESS_FINANCE->Open();
        rt::file::SET(FINANCE);
        for (rt::file::NEXT(FINANCE); !rt::ERRORCODE(); rt::file::NEXT(FINANCE))
            if (rt::CLIP(FIN.CustomerNo) == customer && rt::CLIP(FIN.DisplayPaymentTerms) == "FC")
                out.push_back({FIN.Date, FIN.AmountDue});
        ACCESS_FINANCE->Close();
        return out;
    }
    // The customer's balance at the end of the period, summed here from its ledger rows.
    static double ledger_balance(const std::string& customer) {
        double sum = 0;
        ACCESS_FINANCE->Open();
        rt::file::SET(FINANCE);
        for (rt::file::NEXT(FINANCE); !rt::ERRORCODE(); rt::file::NEXT(FINANCE)) {
            const std::string kind = rt::CLIP(FIN.DisplayPaymentTerms);
            if (rt::CLIP(FIN.CustomerNo) != customer || kind == "CREDIT" || FIN.Date > kEnd) continue;
            const bool owed = FIN.InvoiceNo || FIN.CreditMemoNo || kind == "FC" || kind == "INIBAL";
            sum += owed ? FIN.AmountDue : -FIN.AmountDue;
        }
        ACCESS_FINANCE->Close();
        return sum;
    }
    static int tagged() {
        int n = 0;
        ACCESS_TAGFILEPOS_->Open();
        for (std::string p = FSTTAGPOS_(tags::TagPosCustomers); !p.empty(); p = NXTTAGPOS_(tags::TagPosCustomers)) ++n;
        ACCESS_TAGFILEPOS_->Close();
        return n;
    }
};

TEST_F(Statements, EachLayoutPrintsItsExpectedPages) {
    // The first run charges S1 and S4; the runs after it find those charges in the period.
    golden::expect_pages("tests/reports_customers/expected", "finance_statements", run_dated("PRN:CUSTOMERFINANCESTATEMENTTAGGED"));
    tag_all();
    golden::expect_pages("tests/reports_customers/expected", "billing_statements", run_dated("PRN:CUSTOMERBILLING"));
    tag_all();
    golden::expect_pages("tests/reports_customers/expected", "billing_statements_reverse", run_dated("PRN:CUSTOMERBILLINGREVERSE"));
}

TEST_F(Statements, TheBillingCycleFollowsTheSetupsDatePicture) {
    GLO.DATENAME = "@d06b";  // the setup's "dd/mm/yyyy"
    const std::string pages = golden::join_pages(run_dated("PRN:CUSTOMERBILLING", "05/03/2026", "03/04/2026"));
    EXPECT_TRUE(has(pages, "Billing Cycle: | 05/03/2026 - 03/04/2026")) << pages;
}

TEST_F(Statements, TheBalanceDueIsTheLedgerAndARerunChargesNothingMore) {
    const std::map<std::string, double> rate = {{"S1", 1}, {"S2", 1}, {"S3", 1.25}, {"S4", 1}};
    for (int run = 0; run < 2; ++run) {
        tag_all();
        const auto pages = run_dated("PRN:CUSTOMERFINANCESTATEMENTTAGGED");
        ASSERT_EQ(pages.size(), 4u);  // a page of its own for each customer, S5 not among them
        for (size_t i = 0; i < pages.size(); ++i) {
            const std::string no = "S" + std::to_string(i + 1);
            const double due = ledger_balance(no);
            const std::string shown = rt::trim(rt::FORMAT(due * rate.at(no), "@n$-12.2"));
            EXPECT_NE(pages[i].find((due < 0 ? "Credit: | " : "Balance Due: | ") + shown), std::string::npos)
                << no << " run " << run << "\n" << pages[i];
            EXPECT_NE(pages[i].find("Customer #: | " + no), std::string::npos);
            EXPECT_NE(pages[i].find("Page | 1 | of | 1"), std::string::npos);
        }
        // 1.5 % of what was owed before March, dated within March; S2 was charged in March
        // already; S3 is in credit.
        const int32_t day = std::clamp(rt::TODAY(), kStart, kEnd);
        EXPECT_EQ(charges("S1"), (std::vector<std::pair<int32_t, double>>{{day, 1.8}}));
        EXPECT_EQ(charges("S2"), (std::vector<std::pair<int32_t, double>>{{kStart + 14, 3}}));
        EXPECT_TRUE(charges("S3").empty());
        EXPECT_EQ(charges("S4"), (std::vector<std::pair<int32_t, double>>{{day, 0.9}}));
        EXPECT_EQ(tagged(), 0);
    }
}

TEST_F(Statements, NothingIsChargedUnlessTheStatementsWentOut) {
    // Previewed and closed without printing: no charge, and the previewed pages showed them.
    {
        Capture cap;
        cap.out.preview_answer = 2;
        preview_setting(true);
        run_with_dates("PRN:CUSTOMERBILLING", true);
        ASSERT_EQ(cap.out.previewed.size(), 1u);
        EXPECT_NE(golden::join_pages(cap.out.previewed[0].pages).find("Finance Charge 1.50%: | $1.80"), std::string::npos);
        EXPECT_TRUE(cap.out.printed.empty());
    }
    EXPECT_TRUE(charges("S1").empty());
    EXPECT_TRUE(charges("S4").empty());
    // A cancelled date prompt: nothing printed or written, and the tags stay.
    tag_all();
    {
        Capture cap;
        int t = rt::START([] { rt::call_procedure("PRN:CUSTOMERFINANCESTATEMENTTAGGED"); });
        auto w = ui->wait_window("Select Dates...");
        ASSERT_TRUE(w);
        EXPECT_TRUE(w.press("?Cancel"));
        EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
        EXPECT_TRUE(cap.out.printed.empty());
    }
    EXPECT_EQ(tagged(), 4);
    EXPECT_TRUE(charges("S1").empty());
}

TEST_F(Statements, TheLetterheadFollowsTheTaxSystem) {
    struct Case {
        const char* tax;
        bool no_phone, tax_no;
        std::vector<std::string> shown, not_shown;
    };
    const Case cases[] = {
        // Canadian: the city and the postal code on lines of their own; the phone left out when asked.
        {"Canadian (HST)", true, false, {"FROM: | 12 Harbor Road", "^Portland OR |", "^97201  USA |", "Make Cheques Payable to:"},
         {"503-555-0100", "Unit 4", "Tax #:"}},
        {"Canadian (HST)", false, false, {"Ph: 503-555-0100 / Fax: 503-555-0109"}, {}},
        // European: the county after the city, the state after the postal code; the tax number asked for.
        {"European (VAT)", false, true, {"^Unit 4 |", "Tax #: | EU-778", "Portland Multnomah 97201 OR  USA", "Make Cheques Payable to:"}, {"Make Checks"}},
    };
    for (const Case& c : cases) {
        set_company([&](SetUpRecord& s) {
            s.DISPLAYTAXTYPE = c.tax;
            s.COUNTY = "Multnomah";
            s.ADDRESS2 = "Unit 4";
            s.GSTNUMBER = "EU-778";
        });
        set_report_setup([&](SetRepRecord& r) {
            r.NOCOMPANYPHONENO = c.no_phone;
            r.DISPLAYTAXNO = c.tax_no;
        });
        tag_all();
        const auto pages = run_dated("PRN:CUSTOMERBILLING");
        ASSERT_FALSE(pages.empty());
        // "^": the text starts a line (after the line's y).
        auto shows = [&](const std::string& t) {
            if (t[0] != '^') return pages[0].find(t) != std::string::npos;
            std::istringstream lines(pages[0]);
            for (std::string l; std::getline(lines, l);)
                if (auto at = l.find(": "); at != std::string::npos && l.compare(at + 2, t.size() - 1, t, 1) == 0) return true;
            return false;
        };
        for (const auto& t : c.shown) EXPECT_TRUE(shows(t)) << c.tax << ": " << t << "\n" << pages[0];
        for (const auto& t : c.not_shown) EXPECT_EQ(pages[0].find(t), std::string::npos) << c.tax << ": " << t;
    }
}

TEST_F(Statements, TheLogoShowsInTheSizesItsLayoutHasRoomFor) {
    const std::string logo = (test_support::source_tree() / "tests/reports_listing/data/logo.png").string();
    const struct {
        const char* procedure;
        int size;
        bool shown;
    } cases[] = {{"PRN:CUSTOMERBILLINGREVERSE", 1, true}, {"PRN:CUSTOMERBILLINGREVERSE", 2, false},
                 {"PRN:CUSTOMERBILLINGREVERSE", 3, true}, {"PRN:CUSTOMERBILLING", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.procedure) + " " + std::to_string(c.size));
        set_report_setup([&](SetRepRecord& r) {
            r.NETWORKPATH = logo;
            r.LOGOSIZE = uint8_t(c.size);
        });
        tag_all();
        Capture cap;
        int t = rt::START([&] { rt::call_procedure(c.procedure); });
        ASSERT_TRUE(answer_dates());
        ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
        ASSERT_EQ(cap.out.printed.size(), 1u);
        const auto& ops = cap.out.printed[0].drawn.at(0).ops;
        EXPECT_EQ(std::any_of(ops.begin(), ops.end(), [](const auto& o) { return o.type == rt::print::PageOp::Image; }), c.shown);
    }
}

TEST_F(Statements, AStatementFileIsNamedOnlyFromASafeCustomerNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"S1", "FSS1.pdf"}, {"A.B 7 ", "FSA.B 7.pdf"}, {"", ""},       {"../S1", ""},
        {"a/b", ""},        {"a\\b", ""},             {"..", ""},     {".hidden", ""},
    };
    for (auto [no, name] : cases) EXPECT_EQ(reports::statement_pdf_name(no), name) << no;

    // For e-mail, a number that would leave the Pdf folder is refused before anything is made.
    Capture cap;
    GLO.SENDEMAIL = 1;
    GLO.THREADNO = 1;
    GLO.CUSTOMERNO = "../S1";
    GLO.STARTDATE = kStart;
    GLO.ENDDATE = kEnd;
    ui->expect_message("Finance Statement", rt::Button::Ok);
    int t = rt::START([] { rt::call_procedure("PRN:CUSTOMERFINANCESTATEMENT"); });
    EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
    EXPECT_TRUE(cap.out.pdfs.empty());
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_NE(ui->messages().back().request.text.find("cannot be written as a PDF"), std::string::npos);
    EXPECT_TRUE(charges("S1").empty());
}

TEST_F(Statements, OneCustomersStatementForEmailBecomesItsPdf) {
    Capture cap;
    GLO.SENDEMAIL = 1;
    GLO.THREADNO = 1;  // as the batch calls it: no mail of its own
    GLO.CUSTOMERNO = "S1";
    GLO.STARTDATE = kStart;
    GLO.ENDDATE = kEnd;
    int t = rt::START([] { rt::call_procedure("PRN:CUSTOMERFINANCESTATEMENT"); });  // no date prompt
    EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
    ASSERT_EQ(cap.out.pdfs.size(), 1u);
    EXPECT_EQ(cap.out.pdfs[0].first, (std::filesystem::current_path() / "Pdf" / "FSS1.pdf").string());
    EXPECT_TRUE(cap.out.printed.empty());
    const std::string text = golden::join_pages(cap.out.pdfs[0].second);
    EXPECT_NE(text.find("Balance Due: | $187.05"), std::string::npos) << text;
    EXPECT_EQ(text.find("S2"), std::string::npos);
    EXPECT_TRUE(charges("S1").empty());  // the charge waits for the message that carries it
    EXPECT_TRUE(reports::book_mailed_charge("S1"));
    EXPECT_EQ(charges("S1").size(), 1u);
    EXPECT_TRUE(reports::book_mailed_charge("S1"));  // booked once
    EXPECT_EQ(charges("S1").size(), 1u);
}

TEST_F(Statements, TheMenuPrintsTheStatementOfTheHighlightedOrThePickedCustomer) {
    const rt::ProcedureInfo* entry = nullptr;
    for (const auto& p : rt::procedures())
        if (p.menu == "Reports|Customers" && p.caption == "Finance Statement") entry = rt::find_procedure(p.name);
    ASSERT_TRUE(entry);
    // `left` is a number another window left in GLO:CUSTOMERNO (the statement batch, the
    // customer history's print): nobody's choice for this statement.
    auto statement_of = [&](const char* highlighted, const char* picked, const char* left = "") {
        Capture cap;
        rt::ui::headless::Driven list;
        if (*highlighted) {
            rt::START([] { rt::call_procedure("BRW:CUSTOMER"); });
            list = ui->wait_window("Customers...");
            EXPECT_TRUE(list);
            if (!list) return std::string();
            const auto numbers = list.column("?LIST", 1);
            for (size_t i = 0; i < numbers.size(); ++i)
                if (rt::trim(numbers[i]) == highlighted) { EXPECT_TRUE(list.select_row("?LIST", int(i) + 1)); }
        }
        if (*left) GLO.CUSTOMERNO = left;
        rt::START(entry->run);
        if (*picked) {
            auto picker = ui->wait_window("Select a Customer for the Finance Statement...");
            EXPECT_TRUE(picker);
            if (!picker) return std::string();
            const auto rows = picker.rows("?LIST");
            for (size_t i = 0; i < rows.size(); ++i)
                for (const auto& cell : rows[i])
                    if (rt::trim(cell.text) == picked) {
                        EXPECT_TRUE(picker.select_row("?LIST", int(i) + 1));
                    }
            EXPECT_TRUE(picker.press("?SELECT"));
        }
        if (!answer_dates()) return std::string();
        if (list) {
            EXPECT_TRUE(list.close());
            EXPECT_TRUE(ui->wait_closed(list));
        }
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
        return cap.out.printed.empty() ? std::string() : golden::join_pages(dated(cap.out.printed[0].pages));
    };
    // The customer the customer list highlights.
    EXPECT_NE(statement_of("S1", "").find("Customer #: | S1"), std::string::npos);
    // None highlighted: the clerk picks one, and the next statement asks again.
    EXPECT_NE(statement_of("", "S2").find("Customer #: | S2"), std::string::npos);
    EXPECT_TRUE(rt::CLIP(GLO.CUSTOMERNO.str()).empty());
    // A number left behind with the list closed: still the clerk picks.
    EXPECT_NE(statement_of("", "S2", "S3").find("Customer #: | S2"), std::string::npos);
}

class StatementMail : public Statements {
protected:
    void SetUp() override {
        Statements::SetUp();
        ini_.Init((dir_ / "mail.ini").string());
        ini_.Update("Mail", "Outbox", (dir_ / "outbox").string());
        mail::set_settings(&ini_);
        mail::set_composer(nullptr);
        set_company([](SetUpRecord& s) {
            s.MAKEPDF = 1;
            s.EMAILFINANCESUBJECT = "Your statement";
        });
    }
    void TearDown() override {
        Statements::TearDown();
        mail::set_settings(nullptr);
    }
    void use_server(const mailtest::FakeSmtp& server) { mailtest::use_server(ini_, server); }
    abc::INIClass ini_;
};

TEST_F(StatementMail, TheBatchWritesEachTaggedStatementAndMailsThem) {
    // Without a server the messages are written to the outbox, one per customer.
    Capture cap;
    rt::START(WIN_PROCESSTAGGEDFINANCE);
    ASSERT_TRUE(answer_dates());
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(30)));
    ASSERT_EQ(cap.out.pdfs.size(), 4u);
    std::string mails;
    for (auto& e : std::filesystem::directory_iterator(dir_ / "outbox")) {
        std::ifstream in(e.path(), std::ios::binary);
        mails += std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
    }
    for (const char* no : {"S1", "S2", "S3", "S4"}) {
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::current_path() / "Pdf" / ("FS" + std::string(no) + ".pdf"))) << no;
        EXPECT_NE(mails.find("FS" + std::string(no) + ".pdf"), std::string::npos) << no;
    }
    for (const char* to : {"ann@example.com", "bob@example.com", "cobalt@example.com", "dana@example.com"})
        EXPECT_NE(mails.find("To: " + std::string(to)), std::string::npos) << to;
    EXPECT_EQ(tagged(), 0);  // every statement went
    EXPECT_EQ(GLO.SENDEMAIL, 0);
    EXPECT_EQ(charges("S1").size(), 1u);
}

TEST_F(StatementMail, OnlyTheStatementsThatWentAreCharged) {
    set_company([](SetUpRecord& s) { s.EMAILPOPUPMESSAGE = 1; });
    // The person sends every message but Ruth's (S1), whose she cancels.
    mail::set_composer([](mail::Message& m) {
        return std::find(m.to.begin(), m.to.end(), "ann@example.com") == m.to.end();
    });
    Capture cap;
    rt::START(WIN_PROCESSTAGGEDFINANCE);
    ui->expect_message("E-mail Finance Statement", rt::Button::Ok);  // the statements that did not go
    ASSERT_TRUE(answer_dates());
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(30)));
    mail::set_composer(nullptr);
    ASSERT_EQ(cap.out.pdfs.size(), 4u);
    EXPECT_TRUE(charges("S1").empty());
    EXPECT_EQ(charges("S4").size(), 1u);
    EXPECT_EQ(tagged(), 1);  // S1 stays tagged for the next try
    // Its waiting charge went with the mailing: a later message books nothing.
    EXPECT_TRUE(reports::book_mailed_charge("S1"));
    EXPECT_TRUE(charges("S1").empty());
}

TEST_F(StatementMail, ACancelledBatchMailsNothing) {
    for (int i = 10; i < 60; ++i) {
        const std::string no = "T" + std::to_string(i);
        reports_fixture::store("CUSTOMER", {{"CustomerNo", no}, {"EmailAddress", no + "@example.com"}});
        SETTAGPOS_(tags::TagPosCustomers, no);
    }
    Capture cap;
    int thread = rt::START(WIN_PROCESSTAGGEDFINANCE);
    ASSERT_TRUE(answer_dates());
    auto w = ui->wait_window("Processing Records");
    ASSERT_TRUE(w);
    ASSERT_TRUE(ui->wait_for([&] { std::lock_guard l(cap.out.m); return cap.out.pdfs.size() >= 2; }));
    w.press("?PROGRESS:CANCEL");
    ASSERT_TRUE(rt::wait_thread(thread, std::chrono::seconds(30)));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(30)));
    EXPECT_LT(cap.out.pdfs.size(), 54u);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "outbox"));  // no message went
    EXPECT_EQ(tagged(), 54);                                  // the tags stay for the next try
    EXPECT_TRUE(charges("S1").empty());                       // nor charges anyone
    EXPECT_EQ(GLO.SENDEMAIL, 0);
    EXPECT_EQ(GLO.THREADNO, 0);
}

TEST_F(StatementMail, OneStatementMadeForEmailIsSent) {
    Capture cap;
    mailtest::FakeSmtp server(mailtest::FakeSmtp::Outcome::Accept);
    use_server(server);
    GLO.SENDEMAIL = 1;
    GLO.THREADNO = 0;
    GLO.CUSTOMERNO = "S4";
    GLO.CUSTOMEREMAILADDRESS = "someone@else.example";  // the statement takes the customer's own
    GLO.STARTDATE = kStart;
    GLO.ENDDATE = kEnd;
    rt::START([] { rt::call_procedure("PRN:CUSTOMERFINANCESTATEMENT"); });
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(30)));
    server.finish();
    const auto& cmds = server.commands();
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), "RCPT TO:<dana@example.com>"), cmds.end());
    EXPECT_NE(server.data().find("Subject: Your statement"), std::string::npos);
    EXPECT_NE(server.data().find("FSS4.pdf"), std::string::npos);
}

// The tagged statements killed at random moments of their run, the folder then reached by
// another path: the run's charges are booked all or none and never twice, and a payment recorded
// after the kill outlives the run made again, which books each charge once.
class StatementKill : public ReportFixture {};

// Each run killed or made again, in a process of its own.
TEST(StatementRun, Worker) {
    if (!statement_kill::is_worker())
        GTEST_SKIP() << "started by StatementKill.KilledRunsBookTheChargesAllOrNoneAndLoseNothing";
    statement_kill::worker_main();
}

TEST_F(StatementKill, KilledRunsBookTheChargesAllOrNoneAndLoseNothing) {
    const int customers = 24;
    ASSERT_TRUE(statement_kill::make_folder(customers)) << rt::ERROR();
    const auto seed = dir_.parent_path() / (dir_.filename().string() + ".seed");
    const auto moved = dir_.parent_path() / (dir_.filename().string() + ".moved");
    std::filesystem::remove_all(seed);
    statement_kill::copy_data(dir_, seed);
    const auto t = statement_kill::kill_loop(customers, seed, moved, 12, 5);
    std::filesystem::remove_all(seed);
    EXPECT_TRUE(t.first_problem.empty()) << t.first_problem;
    EXPECT_EQ(t.kills, 12);
    EXPECT_EQ(t.half_done, 0);
    EXPECT_EQ(t.lost, 0);
    EXPECT_EQ(t.wrong_rerun, 0);
    EXPECT_EQ(t.unsound, 0);
    RecordProperty("before_the_booking", t.none);
    RecordProperty("after_the_booking", t.all);
}

}  // namespace
}  // namespace reports_test
