// The year-end closeout: what it takes out, what it carries forward, what it refuses, and a
// closeout killed at any moment.
#include <signal.h>
#include <sys/wait.h>

#include <random>

#include "data/dictionary/totals.h"
#include "platform/rt/date.h"
#include "routines/exchange/archive.h"
#include "routines/exchange/closeout.h"
#include "tests/exchange/fixture.h"

using namespace exchange_test;
namespace co = exchange::closeout;

namespace {

const int32_t kCutOff = rt::DATE(12, 31, 2003);

class Closeout : public ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        ASSERT_TRUE(totals::ensure_records());
    }
    void add_invoice(int32_t no, const std::string& customer, int32_t date, double due, uint8_t rebill = 0) {
        ASSERT_EQ(ACCESS_INVOICE->Open(), Level::Benign);
        INV = {};
        INV.InvoiceNo = no;
        INV.CustomerNo = customer;
        INV.Date = date;
        INV.RETAIL = due;
        INV.TOTALDUE = due;
        INV.REBILL = rebill;
        INV.RECORDNO = no;
        rt::file::ADD(INVOICE);  // the number as given, not the next free one
        ASSERT_EQ(rt::ERRORCODE(), 0);
        ACCESS_INVOICE->Close();
        ASSERT_EQ(ACCESS_DESCRIPTION->Open(), Level::Benign);
        DEC = {};
        DEC.InvoiceNo = no;
        DEC.Date = date;
        ASSERT_EQ(ACCESS_DESCRIPTION->Insert(), Level::Benign);
        ACCESS_DESCRIPTION->Close();
        ledger(customer, no, date, due, "");
        ASSERT_EQ(ACCESS_TOTALINV->Open(), Level::Benign);
        for (uint8_t n : {1, 4}) {
            TOT = {};
            TOT.RECORDNO = n;
            ASSERT_EQ(ACCESS_TOTALINV->Fetch(TOT_RecordNo_Key), Level::Benign);
            TOT.RETAIL += due;
            TOT.TOTALDUE += due;
            TOT.TOTALITEMS += 1;
            ASSERT_EQ(ACCESS_TOTALINV->Update(), Level::Benign);
        }
        ACCESS_TOTALINV->Close();
    }
    void ledger(const std::string& customer, int32_t invoice, int32_t date, double amount, const std::string& terms) {
        ASSERT_EQ(ACCESS_FINANCE->Open(), Level::Benign);
        FIN = {};
        FIN.CustomerNo = customer;
        FIN.InvoiceNo = invoice;
        FIN.Date = date;
        FIN.AmountDue = amount;
        FIN.DisplayPaymentTerms = terms;
        ASSERT_EQ(ACCESS_FINANCE->Insert(), Level::Benign);
        ACCESS_FINANCE->Close();
    }
    // A year of business: invoices on both sides of the cut-off, a recurring one, payments.
    void year() {
        add_customer("C1", "Smith");
        add_customer("C2", "Jones");
        add_invoice(100, "C1", rt::DATE(3, 1, 2003), 50);
        add_invoice(101, "C2", rt::DATE(6, 1, 2003), 70);
        add_invoice(102, "C1", rt::DATE(7, 1, 2003), 20, 1);  // recurring: kept
        add_invoice(103, "C1", rt::DATE(2, 1, 2004), 30);
        ledger("C1", 0, rt::DATE(4, 1, 2003), 40, "Check");   // a payment
        ledger("C2", 0, rt::DATE(1, 5, 2004), 10, "CREDIT");
    }
    struct Total {
        double retail, due;
        int32_t items;
    };
    Total total(uint8_t n) {
        EXPECT_EQ(ACCESS_TOTALINV->Open(), Level::Benign);
        TOT = {};
        TOT.RECORDNO = n;
        EXPECT_EQ(ACCESS_TOTALINV->Fetch(TOT_RecordNo_Key), Level::Benign);
        ACCESS_TOTALINV->Close();
        return {TOT.RETAIL, TOT.TOTALDUE, TOT.TOTALITEMS};
    }
    template <class R>
    std::vector<R> rows(data::FileId id, R& buffer) {
        std::vector<R> out;
        EXPECT_EQ(data::access(id)->Open(), Level::Benign);
        rt::file::SET(data::access(id)->file());
        while (rt::file::NEXT(data::access(id)->file()), !rt::ERRORCODE()) out.push_back(buffer);
        data::access(id)->Close();
        return out;
    }
    std::vector<int32_t> invoice_numbers() {
        std::vector<int32_t> out;
        for (const auto& i : rows(data::FileId::INVOICE, INV)) out.push_back(i.InvoiceNo);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The records of every data file as the sqlite3 tool dumps them.
    std::string dump() {
        std::vector<std::string> names;
        for (const auto& e : stdfs::directory_iterator("data")) {
            const std::string n = e.path().filename().string();
            if (n.ends_with(".Tps") && n.find("Tag") == std::string::npos) names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        std::string out;
        // The rows only: a file the closeout opened (and so created) empty holds nothing.
        for (const auto& n : names) {
            std::istringstream lines(run("sqlite3 data/" + n + " .dump"));
            for (std::string l; std::getline(lines, l);)
                if (l.starts_with("INSERT")) out += l + "\n";
        }
        return out;
    }
};

TEST_F(Closeout, ClosesTheYearCarriesBalancesAndRenumbers) {
    year();
    co::Options o{.end_date = kCutOff, .renumber = true, .first_number = 1};
    std::string error;
    ASSERT_EQ(co::run(o, error), 0) << error;
    int status = 0;
    run("unzip -tq eoy/EOY2003.zip", &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(co::pending());
    // 100 and 101 are gone; 103 (2004) is renumbered to 1; the recurring 102 keeps its number.
    EXPECT_EQ(invoice_numbers(), (std::vector<int32_t>{1, 102}));
    auto lines = rows(data::FileId::DESCRIPTION, DEC);
    ASSERT_EQ(lines.size(), 2u);
    // Totals lose the closed invoices, the recurring one included (it stays, flagged 2).
    const Total t1 = total(1);
    EXPECT_DOUBLE_EQ(t1.due, 30);
    EXPECT_EQ(t1.items, 1);
    for (const auto& i : rows(data::FileId::INVOICE, INV))
        if (i.InvoiceNo == 102) { EXPECT_EQ(i.REBILL, 2); }
    // C1: 50 + 20 - 40 closed = 30 carried; 30 of 2004 stays (now on invoice 1). C2: 70 closed,
    // its CREDIT row removed.
    double c1_open = 0, c2_open = 0;
    int inibal = 0;
    for (const auto& f : rows(data::FileId::FINANCE, FIN)) {
        if (rt::CLIP(f.DisplayPaymentTerms) == "INIBAL") {
            ++inibal;
            EXPECT_EQ(f.Date, kCutOff + 1);
            (rt::CLIP(f.CustomerNo) == "C1" ? c1_open : c2_open) = f.AmountDue;
        } else {
            EXPECT_EQ(rt::CLIP(f.CustomerNo), "C1");
            EXPECT_EQ(f.InvoiceNo, 1);
        }
    }
    EXPECT_EQ(inibal, 2);
    EXPECT_DOUBLE_EQ(c1_open, 30);
    EXPECT_DOUBLE_EQ(c2_open, 70);
    for (const auto& c : rows(data::FileId::CUSTOMER, CUS))
        EXPECT_DOUBLE_EQ(c.Balance, rt::CLIP(c.CustomerNo) == "C1" ? 60 : 70);
}

TEST_F(Closeout, RefusalsChangeNothing) {
    year();
    const std::string before = dump();
    std::string error;
    EXPECT_EQ(co::run({.end_date = 0}, error), 1);
    EXPECT_NE(error.find("ending date"), std::string::npos);
    // New numbers from 100 would give 102 (kept by the recurring invoice) to another invoice.
    EXPECT_EQ(co::run({.end_date = kCutOff, .renumber = true, .first_number = 102}, error), 1);
    EXPECT_NE(error.find("Invoice 102 keeps its number"), std::string::npos) << error;
    EXPECT_FALSE(stdfs::exists("eoy/EOY2003.zip"));
    EXPECT_EQ(dump(), before);
}

TEST_F(Closeout, FailedArchiveStopsBeforeAnythingIsRemoved) {
    year();
    const std::string before = dump();
    write_file("eoy", "a file where the folder should be");
    std::string error;
    EXPECT_NE(co::run({.end_date = kCutOff}, error), 0);
    EXPECT_NE(error.find("nothing was closed out"), std::string::npos) << error;
    EXPECT_EQ(dump(), before);
}

TEST_F(Closeout, WindowRequiresTheDateAndClosesTheYear) {
    year();
    ui->expect_message("Excuse me...", rt::Button::Ok);
    start(WIN_EOFY);
    auto w = ui->wait_window("End of Year File Closeout...");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.disabled("?GLO:INVOICENO"));
    ui->expect_message("End of Year File Closeout...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OKBUTTON"));
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(invoice_numbers().size(), 4u);
    ASSERT_TRUE(w.type("?GLO:ENDDATE", "12/31/2003"));
    ASSERT_TRUE(w.press("?OKBUTTON"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(response, abc::Response::Completed);
    EXPECT_EQ(invoice_numbers(), (std::vector<int32_t>{102, 103}));
    EXPECT_EQ(GLO.ENDDATE, 0);
}

// A closeout killed at random moments: once recovered, the folder is either the year as it
// was or the year closed, never something between.
TEST_F(Closeout, KilledMidwayLeavesTheYearClosedOrUntouched) {
    year();
    for (int i = 0; i < 30; ++i) add_invoice(200 + i, i % 2 ? "C1" : "C2", rt::DATE(1 + i % 12, 1, 2003), 5 + i);
    const std::string before = dump();
    // The closed year, computed on a copy.
    stdfs::create_directories("copy/data");
    stdfs::copy("data", "copy/data", stdfs::copy_options::recursive);
    stdfs::current_path(dir_ / "copy");
    std::string error;
    ASSERT_EQ(co::run({.end_date = kCutOff, .renumber = true, .first_number = 1}, error), 0) << error;
    const std::string closed = dump();
    stdfs::current_path(dir_);
    ASSERT_NE(before, closed);

    std::mt19937 rng(7);
    int untouched = 0, done = 0, recovered = 0;
    const int steps = int(co::step_texts().size());
    for (int round = 0; round < steps + 10; ++round) {
        stdfs::remove_all("eoy");
        // The first rounds stop the closeout right after each of its steps; the others at
        // random moments.
        const int stop_after = round < steps ? round : -1;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            std::string e;
            const int code = co::run({.end_date = kCutOff, .renumber = true, .first_number = 1}, e, [&](int n) {
                if (n == stop_after) {
                    (void)!::write(ready[1], "r", 1);
                    ::pause();
                }
            });
            _exit(code ? 1 : 0);
        }
        ::close(ready[1]);
        if (stop_after >= 0) {
            char c;
            ASSERT_EQ(::read(ready[0], &c, 1), 1) << "round " << round;
        } else {
            ::usleep(useconds_t(rng() % 150000));
        }
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (co::pending()) {
            std::string e;
            ASSERT_EQ(co::recover(e), 0) << e;
            ++recovered;
        }
        const std::string now = dump();
        if (now == before) {
            ++untouched;
        } else {
            ASSERT_EQ(now, closed) << "round " << round;
            ++done;
            // Back to the open year for the next round.
            exchange::archive::RestorePlan plan;
            std::string e;
            ASSERT_EQ(exchange::archive::plan_restore("eoy/EOY2003.zip", plan, e), 0) << e;
            ASSERT_EQ(exchange::archive::restore("eoy/EOY2003.zip", plan, e), 0) << e;
            ASSERT_EQ(dump(), before);
        }
    }
    EXPECT_GE(recovered, steps - 1);  // every stop before the last step left a closeout to undo
    RecordProperty("recovered", recovered);
    RecordProperty("untouched", untouched);
    RecordProperty("closed", done);
}

}  // namespace
