// The year-end closeout: what it takes out, what it carries forward, what it refuses, and a
// closeout killed at any moment.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "data/dictionary/totals.h"
#include "domain/ledger.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/date.h"
#include "routines/exchange/archive.h"
#include "routines/exchange/closeout.h"
#include "postings/bookkeeping.h"
#include "postings/credits.h"
#include "postings/customers.h"
#include "postings/purchasing.h"
#include "postings/sales.h"
#include "postings/vendors.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"
#include "tables/sales/invoice_commands.h"
#include "tables/sales/recurring.h"
#include "tests/exchange/fixture.h"
#include "tests/exchange/whole_folder_kill.h"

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
    // The folder emptied for a case of its own: no archive, the company's setup and the totals.
    void empty_folder() {
        stdfs::remove_all("data");
        stdfs::remove_all("eoy");
        stdfs::create_directories("data");
        ASSERT_EQ(ACCESS_SETUP->Open(), Level::Benign);
        SET = {};
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->Insert(), Level::Benign);
        ACCESS_SETUP->Close();
        ASSERT_TRUE(totals::ensure_records());
    }
    // An invoice of one untaxed line of `due`, saved as the invoice form saves it under the number
    // given: its ledger row, its customer's balance and the running totals by the posting.
    void add_invoice(int32_t no, const std::string& customer, int32_t date, double due, uint8_t rebill = 0,
                     const std::string& cycle = "Monthly") {
        InvoiceRecord doc{};
        doc.InvoiceNo = no;
        doc.CustomerNo = customer;
        doc.Date = date;
        doc.REBILL = rebill;
        doc.DISPLAYREBILLCYCLE = rebill ? cycle : "None";
        DescriptionRecord line{};
        line.QUANTITY = 1;
        line.PRICE = due;
        line.DESCRIPTION = "Services";
        std::vector<DescriptionRecord> lines{line};
        ASSERT_EQ(test_posting::post_invoice(doc, lines), no);
        ASSERT_DOUBLE_EQ(doc.TOTALDUE, due);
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
        ASSERT_TRUE(test_posting::post_payment(0, "C1", 40, rt::DATE(4, 1, 2003)));  // a payment on account
        // A credit row brought in by an import: it moves no balance.
        ledger("C2", 0, rt::DATE(1, 5, 2004), 10, "CREDIT");
        ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "");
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
    static std::string dump() { return whole_folder_kill::dump(); }
};

TEST_F(Closeout, ClosesTheYearCarriesBalancesAndRenumbers) {
    year();
    co::Options o{.end_date = kCutOff, .renumber = true, .first_number = 1, .save_recurring = true};
    std::string error;
    ASSERT_EQ(co::run(o, error), 0) << error;
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
    int status = 0;
    run("unzip -tq eoy/EOY2003.zip", &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(co::pending());
    // 100 and 101 are gone; 103 (2004) is renumbered to 1; the recurring 102 keeps its number.
    EXPECT_EQ(invoice_numbers(), (std::vector<int32_t>{1, 102}));
    auto lines = rows(data::FileId::DESCRIPTION, DEC);
    ASSERT_EQ(lines.size(), 2u);
    // Totals lose the closed invoices; the recurring one stays, flagged 2, and so stays counted.
    const Total t1 = total(1);
    EXPECT_DOUBLE_EQ(t1.due, 50);
    EXPECT_EQ(t1.items, 2);
    for (const auto& i : rows(data::FileId::INVOICE, INV))
        if (i.InvoiceNo == 102) { EXPECT_EQ(i.REBILL, 2); }
    // C1: 50 - 40 closed = 10 carried; the recurring invoice's 20 stays with it, and 30 of 2004
    // (now on invoice 1). C2: 70 closed, its CREDIT row removed.
    double c1_open = 0, c2_open = 0;
    int inibal = 0;
    std::multiset<int32_t> named;
    for (const auto& f : rows(data::FileId::FINANCE, FIN)) {
        if (rt::CLIP(f.DisplayPaymentTerms) == "INIBAL") {
            ++inibal;
            EXPECT_EQ(f.Date, kCutOff + 1);
            (rt::CLIP(f.CustomerNo) == "C1" ? c1_open : c2_open) = f.AmountDue;
        } else {
            EXPECT_EQ(rt::CLIP(f.CustomerNo), "C1");
            named.insert(f.InvoiceNo);
        }
    }
    EXPECT_EQ(named, (std::multiset<int32_t>{1, 102}));
    EXPECT_EQ(inibal, 2);
    EXPECT_DOUBLE_EQ(c1_open, 10);
    EXPECT_DOUBLE_EQ(c2_open, 70);
    for (const auto& c : rows(data::FileId::CUSTOMER, CUS))
        EXPECT_DOUBLE_EQ(c.Balance, rt::CLIP(c.CustomerNo) == "C1" ? 60 : 70);
}

// The year as a clerk leaves it: two invoices saved through the invoice posting and a payment
// stored as the invoice's payment form stores it. The invoice step empties the invoice file;
// the steps of its group after it (the lines, the customer ledger) run all the same.
TEST_F(Closeout, PostedInvoicesAndAPaymentLeaveOnlyTheOpeningBalance) {
    add_customer("C1", "Smith");
    auto post = [](int32_t no, int32_t date, double total) {
        postings::sales::PostingFiles files;
        ASSERT_TRUE(files.ok());
        DescriptionRecord line{};
        line.InvoiceNo = no;
        line.Date = date;
        line.DESCRIPTION = "Service";
        line.QUANTITY = 1;
        line.PRICE = total;
        ASSERT_FALSE(postings::sales::store_line(line, false));
        InvoiceRecord doc{};
        doc.InvoiceNo = no;
        doc.CustomerNo = "C1";
        doc.Date = date;
        doc.RETAIL = doc.TOTALDUE = doc.AmountOwed = total;
        ASSERT_FALSE(postings::sales::save_document(doc).failure);
    };
    post(1, rt::DATE(3, 1, 2003), 50);
    post(2, rt::DATE(6, 1, 2003), 70);
    {
        for (auto* m : {ACCESS_FINANCE, ACCESS_INVOICE, ACCESS_CUSTOMER}) ASSERT_EQ(m->Open(), Level::Benign);
        abc::Transaction tx(nullptr, {&FINANCE, &INVOICE, &CUSTOMER});
        ASSERT_TRUE(tx);
        FIN = {};
        FIN.InvoiceNo = 1;
        FIN.CustomerNo = "C1";
        FIN.Date = rt::DATE(7, 1, 2003);
        FIN.DisplayPaymentTerms = "Cash";
        FIN.AmountPaid = 40;
        FIN.AmountDue = FIN.INVOICETOTAL - FIN.AmountPaid;
        ASSERT_EQ(ACCESS_FINANCE->Insert(), Level::Benign);
        ASSERT_FALSE(postings::customers::apply_ledger_row(FIN, nullptr));
        ASSERT_TRUE(tx.commit());
        for (auto* m : {ACCESS_FINANCE, ACCESS_INVOICE, ACCESS_CUSTOMER}) m->Close();
    }
    auto balance = [&] { return rows(data::FileId::CUSTOMER, CUS).at(0).Balance; };
    // What the ledger says the customer owes, by the ledger's own rule.
    auto owed = [&] {
        domain::Balance b;
        for (const auto& f : rows(data::FileId::FINANCE, FIN)) b.add(f);
        return b.amount();
    };
    ASSERT_DOUBLE_EQ(balance(), 80);
    ASSERT_EQ(rows(data::FileId::FINANCE, FIN).size(), 3u);
    ASSERT_DOUBLE_EQ(owed(), 80);

    std::string error;
    ASSERT_EQ(co::run({.end_date = kCutOff}, error), 0) << error;
    EXPECT_TRUE(invoice_numbers().empty());
    EXPECT_TRUE(rows(data::FileId::DESCRIPTION, DEC).empty());
    const auto ledger = rows(data::FileId::FINANCE, FIN);
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_EQ(rt::CLIP(ledger[0].DisplayPaymentTerms), "INIBAL");
    EXPECT_EQ(ledger[0].Date, kCutOff + 1);
    EXPECT_DOUBLE_EQ(ledger[0].AmountDue, 80);
    EXPECT_DOUBLE_EQ(owed(), 80);
    EXPECT_DOUBLE_EQ(balance(), 80);
    EXPECT_EQ(total(1).items, 0);
    EXPECT_DOUBLE_EQ(total(1).due, 0);
}

// Expenses stored as their forms store them, one with nothing due and one a vendor's payment, on
// both sides of the cut-off: the closeout takes the closed ones out of record 17 by the same
// shares, so it holds what the expenses left make of it, to the cent.
TEST_F(Closeout, ExpenseTotalsLoseTheClosedExpensesByTheFormsRule) {
    add_vendor("Acme Supply");
    auto expense = [](int32_t date, double due, double paid) {
        for (auto* m : {ACCESS_ACCOUNT, ACCESS_TOTALINV}) ASSERT_EQ(m->Open(), Level::Benign);
        abc::Transaction tx(nullptr, {&ACCOUNT, &TOTALINV});
        ASSERT_TRUE(tx);
        ACC = {};
        ACC.Date = date;
        ACC.Description = "Rent";
        ACC.AmountDue = due;
        ACC.AmountPaid = paid;
        ASSERT_EQ(ACCESS_ACCOUNT->Insert(), Level::Benign);
        const AccountRecord stored = ACC;
        ASSERT_FALSE(postings::bookkeeping::post_expense(nullptr, &stored));
        ASSERT_TRUE(tx.commit());
        for (auto* m : {ACCESS_ACCOUNT, ACCESS_TOTALINV}) m->Close();
    };
    expense(rt::DATE(3, 1, 2003), 100.10, 40.05);
    expense(rt::DATE(4, 1, 2003), 0, 12.34);  // paid, nothing due
    expense(rt::DATE(2, 1, 2004), 50, 0.01);
    {
        for (auto* m : {ACCESS_VENFIN, ACCESS_VENDOR, ACCESS_PURORDER, ACCESS_ACCOUNT, ACCESS_TOTALINV})
            ASSERT_EQ(m->Open(), Level::Benign);
        abc::Transaction tx(nullptr, postings::vendors::posting_files());
        ASSERT_TRUE(tx);
        VenFinRecord row{};
        row.Vendor = "Acme Supply";
        row.Date = rt::DATE(5, 1, 2003);
        row.AmountPaid = 20;
        ASSERT_FALSE(postings::vendors::apply_payment(row, nullptr));
        VEF = row;
        ASSERT_EQ(ACCESS_VENFIN->Insert(), Level::Benign);
        ASSERT_TRUE(tx.commit());
        for (auto* m : {ACCESS_VENFIN, ACCESS_VENDOR, ACCESS_PURORDER, ACCESS_ACCOUNT, ACCESS_TOTALINV}) m->Close();
    }
    // Record 17 as the expenses on file make it.
    auto expected = [&] {
        TotalInvRecord want{};
        for (const auto& a : rows(data::FileId::ACCOUNT, ACC))
            postings::bookkeeping::move_expense_totals(want, {}, postings::bookkeeping::share_of(a));
        return want;
    };
    auto stored = [&] {
        EXPECT_EQ(ACCESS_TOTALINV->Open(), Level::Benign);
        TOT = {};
        TOT.RECORDNO = totals::BusinessExpenses;
        EXPECT_EQ(ACCESS_TOTALINV->Fetch(TOT_RecordNo_Key), Level::Benign);
        ACCESS_TOTALINV->Close();
        return TOT;
    };
    ASSERT_EQ(rows(data::FileId::ACCOUNT, ACC).size(), 4u);
    EXPECT_EQ(stored().TOTALDUE, expected().TOTALDUE);
    EXPECT_EQ(stored().TOTALDUE, 110.04);  // 60.05 + 49.99: the paid one and the payment owe nothing

    std::string error;
    ASSERT_EQ(co::run({.end_date = kCutOff}, error), 0) << error;
    ASSERT_EQ(rows(data::FileId::ACCOUNT, ACC).size(), 1u);
    const TotalInvRecord after = stored(), want = expected();
    EXPECT_EQ(after.TOTALCOST, want.TOTALCOST);
    EXPECT_EQ(after.TOTALDUE, want.TOTALDUE);
    EXPECT_EQ(after.TOTALDUE, 49.99);
    EXPECT_EQ(after.TOTALITEMS, 1);
}

// A check recorded as a business expense keeps its place in the check book when the closeout
// takes its expense with the closed year: it records none any more, so the folder stays sound,
// and a check of the new year keeps its expense.
TEST_F(Closeout, AClosedChecksExpenseGoesWithTheYearAndTheCheckRecordsNone) {
    auto check = [](int32_t no, int32_t date, double amount) {
        ChckBookRecord e{};
        e.CheckNo = no;
        e.Date = date;
        e.Amount = amount;
        e.PaidTo = "Rent";
        e.DisplayItem = "Check";
        e.AddToPO = 1;
        ASSERT_TRUE(test_posting::post_check_entry(e));
    };
    check(1001, rt::DATE(6, 1, 2003), 120);
    check(1002, rt::DATE(2, 1, 2004), 45);
    ASSERT_EQ(rows(data::FileId::ACCOUNT, ACC).size(), 2u);
    std::string error;
    ASSERT_EQ(co::run({.end_date = kCutOff}, error), 0) << error;
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
    const auto expenses = rows(data::FileId::ACCOUNT, ACC);
    ASSERT_EQ(expenses.size(), 1u);
    EXPECT_EQ(expenses[0].CheckNo, 1002);
    std::map<int32_t, ChckBookRecord> book;
    for (const auto& e : rows(data::FileId::CHCKBOOK, CHE)) book[e.CheckNo] = e;
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[1001].AddToPO, 0);
    EXPECT_EQ(book[1001].Amount, 120);
    EXPECT_EQ(book[1002].AddToPO, 1);
}

TEST_F(Closeout, RefusalsChangeNothing) {
    year();
    const std::string before = dump();
    std::string error;
    EXPECT_EQ(co::run({.end_date = 0}, error), 1);
    EXPECT_NE(error.find("ending date"), std::string::npos);
    // New numbers from 100 would give 102 (kept by the recurring invoice) to another invoice.
    EXPECT_EQ(co::run({.end_date = kCutOff, .renumber = true, .first_number = 102, .save_recurring = true}, error), 1);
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
    // The recurring invoice 102 of the year would end with it: asked first, and "No" closes nothing.
    ui->expect_message("End of Year File Closeout...", rt::Button::No);
    ASSERT_TRUE(w.press("?OKBUTTON"));
    EXPECT_EQ(ui->messages().back().request.text,
              "1 recurring invoice is dated on or before the cut-off date. Without \"Save Recurring Invoice "
              "Information?\" it is closed out with the year and renews no more. Close it out?");
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(invoice_numbers().size(), 4u);
    ASSERT_TRUE(w.check("?SAVEREINVOICING", true));
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OKBUTTON"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(response, abc::Response::Completed);
    // The clerk is told that the long run is over, and where the year is kept.
    EXPECT_EQ(ui->messages().back().request.text,
              "The year ending 12/31/2003 is closed out. Its data files are kept in the archive eoy/EOY2003.zip.");
    EXPECT_EQ(invoice_numbers(), (std::vector<int32_t>{102, 103}));
    EXPECT_EQ(GLO.ENDDATE, 0);
}

// What every station runs at start, before any window opens: a closeout that died half done
// (here after its invoice step, in a process of its own) is undone, and the person is told.
TEST_F(Closeout, TheStartUndoesAHalfDoneCloseoutAndSaysSo) {
    year();
    const std::string before = dump();
    ASSERT_TRUE(whole_folder_kill::run_and_kill(
        {.kind = whole_folder_kill::Job::Kind::Closeout, .closeout = {.end_date = kCutOff}, .stop_after = 3}, 0));
    ASSERT_NE(dump(), before);
    ASSERT_TRUE(co::pending());
    ui->expect_message("Excuse me...", rt::Button::Ok);
    bool usable = false;
    rt::START([&] { usable = routines::run_folder_check(); });
    ASSERT_TRUE(finished());
    EXPECT_TRUE(usable);
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back().request.text,
              "A year-end closeout did not finish. The data files are as they were before it: they were put back from "
              "the archive eoy/EOY2003.zip.");
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(co::pending());
}

// A closeout killed after each of its steps and at random moments, then a start from another
// path to the folder: the year as it was or the year closed, never something between, and a
// customer added after that start is still there at the next one.
TEST_F(Closeout, KilledAnywhereIsUndoneAtTheNextStartFromAnyPath) {
    year();
    for (int i = 0; i < 30; ++i) add_invoice(200 + i, i % 2 ? "C1" : "C2", rt::DATE(1 + i % 12, 1, 2003), 5 + i);
    // The year as it was, kept beside the working folder; the folder moves to "moved" and back.
    whole_folder_kill::copy_data(dir_, dir_.parent_path() / (dir_.filename().string() + ".seed"));
    const auto seed = dir_.parent_path() / (dir_.filename().string() + ".seed");
    const auto moved = dir_.parent_path() / (dir_.filename().string() + ".moved");
    const int steps = int(co::step_texts().size());
    const auto t = whole_folder_kill::closeout_loop({.end_date = kCutOff, .renumber = true, .first_number = 1, .save_recurring = true}, seed,
                                                    moved, steps + 15, 150000, 7, true);
    stdfs::remove_all(seed);
    EXPECT_EQ(whole_folder_kill::verdict(t, steps + 15), "");
    EXPECT_GE(t.before, steps - 1);  // every stop before the last step was undone
    EXPECT_GE(t.inside, steps - 1);
}

// ---- Documents go with their lines and ledger rows -----------------------------------------

// A year as clerks leave it, saved through the postings: lines dated when they were saved
// (some never, some after their document was dated back), payments after the cut-off for
// documents of the closed year.
class CloseoutDocuments : public Closeout {
protected:
    // An empty folder of the firm a case starts from: its setup and totals, customers C1 and C2,
    // vendor Acme.
    void fresh_firm() {
        ASSERT_NO_FATAL_FAILURE(empty_folder());
        add_customer("C1", "Smith");
        add_customer("C2", "Jones");
        add_vendor("Acme");
    }
    struct Line {
        int32_t date;
        double price;
        std::string serial = {};  // a serial number of item W1 the line sells
    };
    // The invoice form's save (test_posting::post_invoice) with the lines' own dates kept, a
    // date of 0 too: a line is dated when it is saved, whatever its invoice's date becomes.
    // `credit`: the customer's credit spent on it, as the form's Apply Credit leaves it.
    int32_t invoice(const std::string& customer, int32_t date, const std::vector<Line>& lines, double credit = 0) {
        InvoiceRecord doc{};
        doc.InvoiceNo = test_posting::reserve_invoice();
        doc.CustomerNo = customer;
        doc.Date = date;
        doc.DISPLAYREBILLCYCLE = "None";
        std::vector<DescriptionRecord> recs;
        for (const auto& l : lines) {
            DescriptionRecord r{};
            r.InvoiceNo = doc.InvoiceNo;
            r.CustomerNo = customer;
            r.Date = l.date;
            r.DESCRIPTION = "Line of " + customer;
            r.QUANTITY = 1;
            r.PRICE = l.price;
            if (!l.serial.empty()) {
                r.StockNo = "W1";
                r.SERIALNO = l.serial;
            }
            recs.push_back(r);
        }
        test_posting::make_invoice(doc, recs, test_posting::setup_on_file(), test_posting::customer_on_file(customer));
        for (auto& r : recs) EXPECT_FALSE(postings::sales::store_line(r, false));
        if (credit != 0) postings::sales::apply_customer_credit(doc, credit);
        const auto saved = postings::sales::save_document(doc);
        EXPECT_FALSE(saved.failure) << (saved.failure ? saved.failure->text : "");
        return doc.InvoiceNo;
    }
    void payment(const std::string& customer, int32_t invoice_no, int32_t date, double amount) {
        ASSERT_TRUE(test_posting::post_payment(invoice_no, customer, amount, date));
    }
    int32_t memo(const std::string& customer, int32_t date, const std::vector<Line>& lines, int32_t invoice_no = 0) {
        CreditRecord doc{};
        doc.CustomerNo = customer;
        doc.Date = date;
        doc.INVOICENO = invoice_no;
        std::vector<CrscriptionRecord> recs;
        for (const auto& l : lines) {
            CrscriptionRecord r{};
            r.DATE = l.date;
            r.DESCRIPTION = "Return of " + customer;
            r.QUANTITY = 1;
            r.PRICE = l.price;
            r.AMOUNT = l.price;  // as the memo form's line leaves it
            recs.push_back(r);
        }
        const int32_t no = test_posting::post_memo(doc, recs);
        EXPECT_NE(no, 0);
        return no;
    }
    int32_t order(int32_t date, const std::vector<Line>& lines) {
        PurOrderRecord doc{};
        doc.Vendor = "Acme";
        doc.Date = date;
        std::vector<PurDescriptionRecord> recs;
        for (const auto& l : lines) {
            PurDescriptionRecord r{};
            r.Date = l.date;
            r.DESCRIPTION = "Bought";
            r.QUANTITY = 1;
            r.COST = l.price;
            recs.push_back(r);
        }
        const int32_t no = test_posting::post_order(doc, recs);
        EXPECT_NE(no, 0);
        return no;
    }
    static std::string order_text(int32_t no) {
        char b[16];
        std::snprintf(b, sizeof b, "%08d", int(no));
        return b;
    }
    // An order saved with the customer invoice it makes, as the order form saves it when the
    // clerk asks for one; the invoice bears the order's number. Returns the order's number.
    int32_t order_with_invoice(const std::string& customer, int32_t date) {
        PurOrderRecord doc{};
        doc.POrderNo = test_posting::reserve_order();
        doc.Vendor = "Acme";
        doc.CustomerNo = customer;
        doc.Date = date;
        std::vector<PurDescriptionRecord> recs(1);
        recs[0].PurOrderNo = doc.POrderNo;
        recs[0].Vendor = "Acme";
        recs[0].Date = date;
        recs[0].DESCRIPTION = "Bought";
        recs[0].QUANTITY = 1;
        recs[0].COST = 8;
        const SetUpRecord setup = test_posting::setup_on_file();
        test_posting::make_order(doc, recs, setup);
        for (auto& r : recs) EXPECT_FALSE(postings::purchasing::store_order_line(r, doc, false));
        postings::purchasing::InvoiceFromOrder made;
        made.header.CustomerNo = customer;
        made.header.Date = date;
        made.header.DISPLAYREBILLCYCLE = "None";
        made.header.POnumber = order_text(doc.POrderNo);
        DescriptionRecord l{};
        l.CustomerNo = customer;
        l.Date = date;
        l.DESCRIPTION = "Line of " + customer;
        l.QUANTITY = 1;
        l.PRICE = 12;
        made.lines = {l};
        test_posting::make_invoice(made.header, made.lines, setup, test_posting::customer_on_file(customer));
        EXPECT_FALSE(postings::purchasing::save_order(doc, &made));
        EXPECT_NE(doc.InvoiceNo, 0);
        return doc.POrderNo;
    }
    // The order's date moved as the order form moves it: saved again, its invoice kept.
    void redate_order(int32_t no, int32_t date) {
        PurOrderRecord doc{};
        for (const auto& o : rows(data::FileId::PURORDER, PUR))
            if (o.POrderNo == no) doc = o;
        ASSERT_EQ(doc.POrderNo, no);
        doc.Date = date;
        ASSERT_FALSE(postings::purchasing::save_order(doc));
    }

    // Item W1 with serial numbers, each on file unsold.
    void add_serial_item(const std::vector<std::string>& serials) {
        STO = {};
        STO.StockNo = "W1";
        STO.Description = "Widget";
        STO.AmountInStock = double(serials.size());  // on hand: its numbers
        STO.SerialNoHistory = 1;
        ASSERT_TRUE(test_posting::add_stock_item(STO));
        ASSERT_EQ(ACCESS_SERIALNO->Open(), Level::Benign);
        for (const auto& no : serials) {
            SEN = {};
            SEN.STOCKNO = "W1";
            SEN.SERIALNO = no;
            SEN.COUNTER = 1;
            ASSERT_EQ(ACCESS_SERIALNO->Insert(), Level::Benign);
        }
        ACCESS_SERIALNO->Close();
    }

    // What must hold after any closeout: every line and ledger row has its document, lines and
    // rows are those of their document's party, balances equal their ledgers.
    std::vector<std::string> broken() {
        std::vector<std::string> out;
        std::map<int32_t, std::string> invoices, memos;
        std::set<int32_t> orders;
        for (const auto& i : rows(data::FileId::INVOICE, INV)) invoices[i.InvoiceNo] = rt::CLIP(i.CustomerNo);
        for (const auto& m : rows(data::FileId::CREDIT, CRE)) memos[m.CreditMemoNo] = rt::CLIP(m.CustomerNo);
        for (const auto& o : rows(data::FileId::PURORDER, PUR)) orders.insert(o.POrderNo);
        for (const auto& l : rows(data::FileId::DESCRIPTION, DEC)) {
            auto it = invoices.find(l.InvoiceNo);
            if (it == invoices.end()) out.push_back("a line of no invoice: " + rt::CLIP(l.DESCRIPTION) + " on " + std::to_string(l.InvoiceNo));
            else if (rt::CLIP(l.DESCRIPTION) != "Line of " + it->second)
                out.push_back("invoice " + std::to_string(l.InvoiceNo) + " of " + it->second + " holds " + rt::CLIP(l.DESCRIPTION));
        }
        for (const auto& l : rows(data::FileId::CRSCRIPTION, CRS))
            if (!memos.count(l.CreditMemoNo)) out.push_back("a memo line of no memo " + std::to_string(l.CreditMemoNo));
        // What names an invoice names one of its own: a memo one of its customer, an order the
        // one it made, a serial number the one that sold it (or none, its invoice closed out).
        for (const auto& m : rows(data::FileId::CREDIT, CRE)) {
            if (m.INVOICENO == 0) continue;
            auto it = invoices.find(m.INVOICENO);
            if (it == invoices.end() || it->second != rt::CLIP(m.CustomerNo))
                out.push_back("memo " + std::to_string(m.CreditMemoNo) + " of " + rt::CLIP(m.CustomerNo) +
                              " names invoice " + std::to_string(m.INVOICENO) +
                              (it == invoices.end() ? " not on file" : " of " + it->second));
        }
        std::map<int32_t, std::string> order_numbers;
        for (const auto& i : rows(data::FileId::INVOICE, INV)) order_numbers[i.InvoiceNo] = rt::CLIP(i.POnumber);
        for (const auto& o : rows(data::FileId::PURORDER, PUR))
            if (o.InvoiceNo != 0 && order_numbers[o.InvoiceNo] != order_text(o.POrderNo))
                out.push_back("order " + std::to_string(o.POrderNo) + " names invoice " + std::to_string(o.InvoiceNo) +
                              ", made by order \"" + order_numbers[o.InvoiceNo] + "\"");
        std::map<std::string, int32_t> sold_on;
        for (const auto& l : rows(data::FileId::DESCRIPTION, DEC))
            if (!rt::blank(l.SERIALNO)) sold_on[rt::CLIP(l.SERIALNO)] = l.InvoiceNo;
        for (const auto& n : rows(data::FileId::SERIALNO, SEN)) {
            const auto it = sold_on.find(rt::CLIP(n.SERIALNO));
            if (n.COUNTER != 0) out.push_back("serial number " + rt::CLIP(n.SERIALNO) + " is no longer sold");
            if (it != sold_on.end() ? n.INVOICENO != it->second : n.INVOICENO != 0)
                out.push_back("serial number " + rt::CLIP(n.SERIALNO) + " names invoice " + std::to_string(n.INVOICENO));
        }
        for (const auto& l : rows(data::FileId::PURDESCRIPTION, PUD))
            if (!orders.count(l.PurOrderNo)) out.push_back("an order line of no order " + std::to_string(l.PurOrderNo));
        std::map<std::string, domain::Balance> owed;
        for (const auto& f : rows(data::FileId::FINANCE, FIN)) {
            owed[rt::CLIP(f.CustomerNo)].add(f);
            if (f.InvoiceNo) {
                auto it = invoices.find(f.InvoiceNo);
                if (it == invoices.end()) out.push_back("a ledger row of no invoice " + std::to_string(f.InvoiceNo));
                else if (it->second != rt::CLIP(f.CustomerNo))
                    out.push_back("a row of " + rt::CLIP(f.CustomerNo) + " on invoice " + std::to_string(f.InvoiceNo) + " of " + it->second);
            }
            if (f.CreditMemoNo && !memos.count(f.CreditMemoNo)) out.push_back("a ledger row of no memo " + std::to_string(f.CreditMemoNo));
        }
        domain::Balance vendor;
        for (const auto& f : rows(data::FileId::VENFIN, VEF)) {
            vendor.add(f);
            if (f.POrderNo && !orders.count(f.POrderNo)) out.push_back("a vendor row of no order " + std::to_string(f.POrderNo));
        }
        for (const auto& c : rows(data::FileId::CUSTOMER, CUS))
            if (std::llround(c.Balance * 100) != owed[rt::CLIP(c.CustomerNo)].cents())
                out.push_back("customer " + rt::CLIP(c.CustomerNo) + ": balance and ledger differ");
        for (const auto& v : rows(data::FileId::VENDOR, VEN))
            if (std::llround(v.Balance * 100) != vendor.cents()) out.push_back("the vendor's balance and ledger differ");
        return out;
    }
    long long balances() {
        long long sum = 0;
        for (const auto& c : rows(data::FileId::CUSTOMER, CUS)) sum += std::llround(c.Balance * 100);
        return sum;
    }
};

TEST_F(CloseoutDocuments, EachDocumentTakesItsLinesAndRowsWhateverTheirDates) {
    const struct {
        const char* name;
        int32_t cut_off;
        bool renumber;
        int32_t first;
    } cases[] = {
        {"year end", kCutOff, false, 0},
        {"renumbered from 1", kCutOff, true, 1},
        {"renumbered from 500", kCutOff, true, 500},
        {"a business year that straddles the cut-off", rt::DATE(6, 30, 2003), true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(fresh_firm());
        add_serial_item({"S-K"});
        const int32_t y2003 = rt::DATE(1, 1, 2003), y2004 = rt::DATE(1, 1, 2004);
        // Closed: with a line never dated and one saved after the cut-off, and paid after it.
        const int32_t a = invoice("C2", rt::DATE(3, 1, 2003), {{rt::DATE(3, 1, 2003), 10}, {0, 5}, {y2004 + 31, 7}});
        invoice("C1", rt::DATE(5, 1, 2003), {{rt::DATE(5, 1, 2003), 20}});
        payment("C2", a, y2004 + 9, 30);
        // Kept: dated after the cut-off, its line saved before it, a deposit paid before it.
        const int32_t deposit = invoice("C1", y2004 + 14, {{rt::DATE(12, 1, 2003), 11}});
        payment("C1", deposit, rt::DATE(6, 15, 2003), 4);
        invoice("C1", rt::DATE(9, 1, 2003), {{rt::DATE(9, 1, 2003), 9}});
        memo("C1", rt::DATE(4, 1, 2003), {{y2004 + 4, 3}});
        memo("C1", y2004 + 19, {{rt::DATE(11, 1, 2003), 2}});
        order(rt::DATE(4, 1, 2003), {{y2004 + 2, 40}});
        order(y2004 + 59, {{y2003 + 270, 25}});
        // Kept, and named by other records: an invoice that sold a serial number and that a memo
        // credits; a memo of the closed invoice; an order's invoice; an order dated on past the
        // cut-off after its invoice was made.
        const int32_t k = invoice("C2", y2004 + 20, {{y2004 + 20, 15, "S-K"}});
        memo("C2", y2004 + 21, {{y2004 + 21, 3}}, k);
        memo("C2", y2004 + 22, {{y2004 + 22, 1}}, a);
        order_with_invoice("C2", y2004 + 25);
        redate_order(order_with_invoice("C2", rt::DATE(3, 1, 2003)), y2004 + 26);
        ASSERT_EQ(broken(), std::vector<std::string>{});
        ASSERT_EQ(invariants::check_folder("data"), std::vector<std::string>{});
        const long long owed = balances();
        std::string error;
        ASSERT_EQ(co::run({.end_date = c.cut_off, .renumber = c.renumber, .first_number = c.first}, error), 0) << error;
        EXPECT_EQ(broken(), std::vector<std::string>{});
        EXPECT_EQ(invariants::check_folder("data"), std::vector<std::string>{});
        EXPECT_EQ(balances(), owed);
        // What stays keeps every line it had.
        for (const auto& i : rows(data::FileId::INVOICE, INV)) EXPECT_GT(i.Date, c.cut_off);
        EXPECT_EQ(rows(data::FileId::DESCRIPTION, DEC).size(), c.cut_off == kCutOff ? 3u : 4u);
        EXPECT_EQ(rows(data::FileId::CRSCRIPTION, CRS).size(), 3u);
        EXPECT_EQ(rows(data::FileId::PURDESCRIPTION, PUD).size(), 3u);
        // The kept deposit and memos keep their rows: every kept invoice and memo has its own.
        int memo_rows = 0, deposits = 0;
        for (const auto& f : rows(data::FileId::FINANCE, FIN)) {
            memo_rows += f.CreditMemoNo != 0;
            deposits += f.Date == rt::DATE(6, 15, 2003);
        }
        EXPECT_EQ(memo_rows, 3);
        EXPECT_EQ(deposits, 1);
        // The memo of the closed invoice and the order dated on name no invoice now.
        int unnamed_memos = 0, unnamed_orders = 0;
        for (const auto& m : rows(data::FileId::CREDIT, CRE)) unnamed_memos += m.INVOICENO == 0;
        for (const auto& o : rows(data::FileId::PURORDER, PUR)) unnamed_orders += o.InvoiceNo == 0;
        EXPECT_EQ(unnamed_memos, 2);
        EXPECT_EQ(unnamed_orders, 2);
    }
}

// The carried-forward rows keep every balance what its ledger and documents make it, whatever
// the closed year leaves: a kept invoice that spent credit a closed memo gave, a closed one that
// spent credit, an order paid in part on either side of the cut-off.
TEST_F(CloseoutDocuments, CarriedForwardBalancesAgreeWithTheLedgersAndDocumentsLeft) {
    const struct {
        const char* name;
        bool renumber;
    } cases[] = {{"year end", false}, {"renumbered from 1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(fresh_firm());
        const int32_t y2004 = rt::DATE(1, 1, 2004);
        memo("C1", rt::DATE(4, 1, 2003), {{rt::DATE(4, 1, 2003), 30}});
        invoice("C1", y2004 + 10, {{y2004 + 10, 25}}, 10);
        memo("C2", rt::DATE(2, 1, 2003), {{rt::DATE(2, 1, 2003), 12}});
        invoice("C2", rt::DATE(6, 1, 2003), {{rt::DATE(6, 1, 2003), 40}}, 12);
        const int32_t closed = order(rt::DATE(5, 1, 2003), {{rt::DATE(5, 1, 2003), 50}});
        const int32_t kept = order(y2004 + 5, {{y2004 + 5, 70}});
        for (const auto& [no, date, paid] : {std::tuple{closed, rt::DATE(6, 1, 2003), 20.0}, {kept, y2004 + 6, 30.0}}) {
            VenFinRecord p{};
            p.POrderNo = no;
            p.Vendor = "Acme";
            p.Date = date;
            p.AmountPaid = paid;
            ASSERT_EQ(postings::purchasing::store_payment(p, 0).result, postings::purchasing::PaymentResult::Stored);
        }
        ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "");
        const long long owed = balances();
        std::string error;
        ASSERT_EQ(co::run({.end_date = kCutOff, .renumber = c.renumber, .first_number = 1}, error), 0) << error;
        EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
        EXPECT_EQ(broken(), std::vector<std::string>{});
        EXPECT_EQ(balances(), owed);
    }
}

// A credit memo closed out whose credit to the account paid part of an invoice the closeout keeps
// (one dated after the cut-off, a recurring one saved): the credit goes into the opening balance
// with the memo's row, so the invoice owes that part again; the balance counts it once.
TEST_F(CloseoutDocuments, AClosedMemosCreditLeavesTheInvoiceItPaidThatStays) {
    for (const bool recurring : {false, true}) {
        SCOPED_TRACE(recurring ? "a recurring invoice saved" : "an invoice dated after the cut-off");
        ASSERT_NO_FATAL_FAILURE(fresh_firm());
        const int32_t date = recurring ? rt::DATE(6, 1, 2003) : rt::DATE(1, 10, 2004);
        int32_t kept = 7;
        if (recurring) ASSERT_NO_FATAL_FAILURE(add_invoice(kept, "C1", date, 25, 1));
        else kept = invoice("C1", date, {{date, 25}});
        memo("C1", rt::DATE(4, 1, 2003), {{rt::DATE(4, 1, 2003), 10}}, kept);
        ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "");
        const long long owed = balances();
        std::string error;
        ASSERT_EQ(co::run({.end_date = kCutOff, .save_recurring = recurring}, error), 0) << error;
        EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
        EXPECT_EQ(balances(), owed);
        EXPECT_TRUE(rows(data::FileId::CREDIT, CRE).empty());
        const auto left = rows(data::FileId::INVOICE, INV);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].InvoiceNo, kept);
        EXPECT_DOUBLE_EQ(left[0].AmountPaid, 0);
        EXPECT_DOUBLE_EQ(left[0].AmountOwed, 25);
    }
}

// A folder of credit memos and no invoice: the memos closed out take their ledger rows into the
// opening balance as they do beside invoices; none is left naming a memo no longer on file.
TEST_F(CloseoutDocuments, MemosClosedOutWithNoInvoiceOnFileTakeTheirRows) {
    ASSERT_NO_FATAL_FAILURE(fresh_firm());
    memo("C1", rt::DATE(4, 1, 2003), {{rt::DATE(4, 1, 2003), 30}});
    memo("C2", rt::DATE(2, 1, 2004), {{rt::DATE(2, 1, 2004), 12}});
    ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "");
    const long long owed = balances();
    std::string error;
    ASSERT_EQ(co::run({.end_date = kCutOff}, error), 0) << error;
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
    EXPECT_EQ(balances(), owed);
    std::set<int32_t> named;
    for (const auto& r : rows(data::FileId::FINANCE, FIN)) named.insert(r.CreditMemoNo);
    EXPECT_EQ(named, (std::set<int32_t>{0, 2}));  // the opening balances and the memo kept
}

// A serial number sold on an invoice the closeout removes stays sold and names no invoice: the
// number of its invoice is given again once the clerk asks for new numbers from 1.
TEST_F(CloseoutDocuments, ASerialNumberOfAClosedInvoiceStaysSoldAndNamesNone) {
    add_customer("C1", "Smith");
    add_serial_item({"S-R", "S-K"});
    const int32_t sold = rt::DATE(5, 1, 2003);
    invoice("C1", sold, {{sold, 20, "S-R"}});
    const int32_t kept = invoice("C1", rt::DATE(2, 1, 2004), {{rt::DATE(2, 1, 2004), 20, "S-K"}});
    ASSERT_EQ(kept, 2);
    std::string error;
    ASSERT_EQ(co::run({.end_date = kCutOff, .renumber = true, .first_number = 1}, error), 0) << error;
    ASSERT_EQ(invoice_numbers(), (std::vector<int32_t>{1}));
    std::map<std::string, SerialNoRecord> serials;
    for (const auto& n : rows(data::FileId::SERIALNO, SEN)) serials[rt::CLIP(n.SERIALNO)] = n;
    EXPECT_EQ(serials["S-R"].COUNTER, 0);
    EXPECT_EQ(serials["S-R"].DATESOLD, sold);
    EXPECT_EQ(serials["S-R"].INVOICENO, 0);
    EXPECT_EQ(serials["S-K"].COUNTER, 0);
    EXPECT_EQ(serials["S-K"].INVOICENO, 1);
    EXPECT_EQ(broken(), std::vector<std::string>{});
}

// An order whose invoice was deleted before the closeout names none once the clerk asks for new
// numbers, though the closeout removed no invoice: the new invoice 1 is not the order's.
TEST_F(CloseoutDocuments, NewNumbersMeetNoOrderOfADeletedInvoice) {
    add_customer("C1", "Smith");
    add_vendor("Acme");
    order_with_invoice("C1", rt::DATE(2, 1, 2004));
    ASSERT_EQ(invoice_numbers(), (std::vector<int32_t>{1}));
    ASSERT_FALSE(tables::sales::delete_invoice(1, true));
    ASSERT_TRUE(invoice_numbers().empty());
    std::string error;
    ASSERT_EQ(co::run({.end_date = kCutOff, .renumber = true, .first_number = 1}, error), 0) << error;
    EXPECT_EQ(invoice("C1", rt::DATE(3, 1, 2004), {{rt::DATE(3, 1, 2004), 10}}), 1);
    EXPECT_EQ(broken(), std::vector<std::string>{});
    EXPECT_EQ(invariants::check_folder("data"), std::vector<std::string>{});
}

// An order closed out takes the units it still had on order with it; a kept order keeps its own.
TEST_F(CloseoutDocuments, AClosedOrderTakesItsUnitsOffOrder) {
    add_vendor("Acme");
    StockRecord bolt{};
    bolt.StockNo = "BOLT";
    ASSERT_TRUE(test_posting::add_stock_item(bolt));
    auto bolts = [](int32_t date, double quantity) {
        PurOrderRecord o{};
        o.Vendor = "Acme";
        o.Date = date;
        PurDescriptionRecord l{};
        l.StockNo = "BOLT";
        l.QUANTITY = quantity;
        l.COST = 2;
        l.Date = date;
        std::vector<PurDescriptionRecord> lines{l};
        return test_posting::post_order(o, lines);
    };
    ASSERT_NE(bolts(rt::DATE(4, 1, 2003), 5), 0);
    const int32_t part = bolts(rt::DATE(5, 1, 2003), 2);
    ASSERT_NE(part, 0);
    ASSERT_EQ(test_posting::receive(part, {{"BOLT", 1}}, rt::DATE(6, 1, 2003)), 1);
    ASSERT_NE(bolts(rt::DATE(2, 1, 2004), 3), 0);
    ASSERT_DOUBLE_EQ(test_posting::stock_on_file("BOLT").BackOrderAmount, 5 + 1 + 3);
    std::string error;
    ASSERT_EQ(co::run({.end_date = kCutOff}, error), 0) << error;
    EXPECT_DOUBLE_EQ(test_posting::stock_on_file("BOLT").BackOrderAmount, 3);
    EXPECT_EQ(broken(), std::vector<std::string>{});
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
}

// An invoice closed out takes with it the units its lines still owed the customer: no document
// is left to deliver them. Its goods sold stay sold; a kept invoice keeps what it owes.
TEST_F(CloseoutDocuments, AClosedInvoiceTakesItsBackOrderOffTheItem) {
    add_customer("C1", "Smith");
    StockRecord nut{};
    nut.StockNo = "NUT";
    nut.AmountInStock = 3;
    ASSERT_TRUE(test_posting::add_stock_item(nut));
    auto sale = [](int32_t date, double quantity) {
        InvoiceRecord d{};
        d.CustomerNo = "C1";
        d.Date = date;
        d.DISPLAYREBILLCYCLE = "None";
        DescriptionRecord l{};
        l.StockNo = "NUT";
        l.DESCRIPTION = "Line of C1";
        l.QUANTITY = quantity;
        l.PRICE = 1;
        l.Date = date;
        std::vector<DescriptionRecord> lines{l};
        return test_posting::post_invoice(d, lines);
    };
    ASSERT_NE(sale(rt::DATE(4, 1, 2003), 5), 0);  // 3 sold, 2 owed
    ASSERT_NE(sale(rt::DATE(2, 1, 2004), 1), 0);  // 1 more owed
    ASSERT_DOUBLE_EQ(test_posting::stock_on_file("NUT").AmountBackOrdered, 3);
    std::string error;
    ASSERT_EQ(co::run({.end_date = kCutOff}, error), 0) << error;
    EXPECT_DOUBLE_EQ(test_posting::stock_on_file("NUT").AmountBackOrdered, 1);
    EXPECT_DOUBLE_EQ(test_posting::stock_on_file("NUT").AmountInStock, 3 - 5 - 1);  // its goods stay sold
    EXPECT_EQ(broken(), std::vector<std::string>{});
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
}

// Document numbers are never given twice: after a closeout that removed every document, the
// next invoice, memo and order are numbered after the highest ever given; a clerk who asks for
// new invoice numbers gets them from the number asked.
TEST_F(CloseoutDocuments, NumbersGoOnAfterTheHighestEverGiven) {
    add_customer("C1", "Smith");
    add_vendor("Acme");
    for (int i = 0; i < 3; ++i) invoice("C1", rt::DATE(3 + i, 1, 2003), {{rt::DATE(3 + i, 1, 2003), 10}});
    memo("C1", rt::DATE(4, 1, 2003), {{rt::DATE(4, 1, 2003), 2}});
    order(rt::DATE(4, 1, 2003), {{rt::DATE(4, 1, 2003), 5}});
    std::string error;
    ASSERT_EQ(co::run({.end_date = kCutOff}, error), 0) << error;
    ASSERT_TRUE(invoice_numbers().empty());
    EXPECT_EQ(invoice("C1", rt::DATE(1, 5, 2004), {{rt::DATE(1, 5, 2004), 10}}), 4);
    EXPECT_EQ(memo("C1", rt::DATE(1, 5, 2004), {{rt::DATE(1, 5, 2004), 1}}), 2);
    EXPECT_EQ(order(rt::DATE(1, 5, 2004), {{rt::DATE(1, 5, 2004), 5}}), 2);
    // The number floors are the file's own: a backup of the folder restores whole.
    ASSERT_EQ(exchange::archive::write_data_archive("after.zip", error), 0) << error;
    exchange::archive::RestorePlan plan;
    EXPECT_EQ(exchange::archive::plan_restore("after.zip", plan, error), 0) << error;
    EXPECT_EQ(exchange::archive::restore("after.zip", plan, error), 0) << error;
    // New numbers asked from 1: the next one follows them.
    EXPECT_EQ(invoice("C1", rt::DATE(6, 1, 2004), {{rt::DATE(6, 1, 2004), 10}}), 5);
    ASSERT_EQ(co::run({.end_date = rt::DATE(3, 31, 2004), .renumber = true, .first_number = 1}, error), 0) << error;
    EXPECT_EQ(invoice_numbers(), (std::vector<int32_t>{1}));
    EXPECT_EQ(invoice("C1", rt::DATE(7, 5, 2004), {{rt::DATE(7, 5, 2004), 10}}), 2);
    EXPECT_EQ(broken(), std::vector<std::string>{});
    EXPECT_EQ(invariants::check_folder("data"), std::vector<std::string>{});
}

// ---- Closeouts one after another, recurring invoices, numbering, a full disk ---------------

// Closeouts of the same calendar year one after another: no archive is written over, so every
// invoice ever saved is still in the folder or in an archive, each archive restores into a sound
// folder, and the window names its closeout's archive and those of the earlier ones of the year.
TEST_F(Closeout, EveryCloseoutOfAYearKeepsAnArchiveOfItsOwn) {
    using rt::DATE;
    add_customer("C1", "Smith");
    const struct {
        int32_t cut_off;
        std::vector<std::pair<int32_t, int32_t>> invoices;  // number, date
        const char* archive;
    } rounds[] = {
        {kCutOff, {{100, DATE(3, 1, 2003)}}, "eoy/EOY2003.zip"},
        {kCutOff, {{101, DATE(11, 1, 2003)}}, "eoy/EOY2003-2.zip"},  // a late entry, closed again
        {DATE(6, 30, 2004), {{102, DATE(2, 1, 2004)}, {103, DATE(5, 1, 2004)}}, "eoy/EOY2004.zip"},
        {DATE(12, 31, 2004), {{104, DATE(8, 1, 2004)}, {105, DATE(10, 1, 2004)}}, "eoy/EOY2004-2.zip"},
    };
    std::set<int32_t> saved;
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.archive);
        for (const auto& [no, date] : r.invoices) {
            add_invoice(no, "C1", date, 10 + no % 10);
            saved.insert(no);
        }
        if (&r != &rounds[3]) {
            std::string error;
            ASSERT_EQ(co::run({.end_date = r.cut_off}, error), 0) << error;
        } else {
            ui->expect_message("Excuse me...", rt::Button::Ok);
            start(WIN_EOFY);
            auto w = ui->wait_window("End of Year File Closeout...");
            ASSERT_TRUE(w);
            ASSERT_TRUE(w.type("?GLO:ENDDATE", "12/31/2004"));
            ui->expect_message("Excuse me...", rt::Button::Ok);
            ASSERT_TRUE(w.press("?OKBUTTON"));
            ASSERT_TRUE(finished());
            EXPECT_EQ(ui->messages().back().request.text,
                      "The year ending 12/31/2004 is closed out. Its data files are kept in the archive "
                      "eoy/EOY2004-2.zip; those of the earlier closeout of 2004 are in eoy/EOY2004.zip.");
        }
        EXPECT_TRUE(stdfs::is_regular_file(r.archive));
        EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
    }
    EXPECT_EQ(folder_names("eoy"), (std::vector<std::string>{"EOY2003-2.zip", "EOY2003.zip", "EOY2004-2.zip", "EOY2004.zip"}));
    // Every invoice saved is somewhere: each archive put back in turn holds its own.
    std::set<int32_t> found;
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.archive);
        std::string error;
        exchange::archive::RestorePlan plan;
        ASSERT_EQ(exchange::archive::plan_restore(r.archive, plan, error), 0) << error;
        ASSERT_EQ(exchange::archive::restore(r.archive, plan, error), 0) << error;
        EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
        for (int32_t no : invoice_numbers()) found.insert(no);
    }
    EXPECT_EQ(found, saved);
}

// A recurring invoice of the closed year the clerk saves is kept and renews after the closeout
// as before it; one not saved goes with its year (its archive keeps it) and renews no more.
TEST_F(Closeout, ASavedRecurringInvoiceRenewsAfterTheCloseout) {
    const int32_t today = rt::TODAY();
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "saved" : "not saved");
        ASSERT_NO_FATAL_FAILURE(empty_folder());
        add_customer("C1", "Smith");
        add_invoice(10, "C1", today - 10, 25, 1, "Weekly");  // due three days ago
        add_invoice(11, "C1", today - 1, 5);
        std::string error;
        ASSERT_EQ(co::run({.end_date = today - 5, .save_recurring = save}, error), 0) << error;
        EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
        ASSERT_EQ(invoice_numbers(), save ? (std::vector<int32_t>{10, 11}) : (std::vector<int32_t>{11}));
        if (save) ui->expect_message("Recurring Invoices", rt::Button::Ok);
        const size_t told = ui->messages().size();
        start(WIN_RECURRINGINVOICE);
        ASSERT_TRUE(finished());
        EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
        std::map<int32_t, InvoiceRecord> docs;
        for (const auto& i : rows(data::FileId::INVOICE, INV)) docs[i.InvoiceNo] = i;
        if (!save) {
            EXPECT_EQ(docs.size(), 1u);
            EXPECT_EQ(ui->messages().size(), told);
            continue;
        }
        ASSERT_EQ(docs.size(), 3u);
        EXPECT_EQ(ui->messages().back().request.text,
                  "1 recurring invoice was made, for a day before today that passed without a run; it is dated the "
                  "day it fell due.");
        EXPECT_EQ(docs[10].REBILL, 0);  // handed on
        const InvoiceRecord& made = docs.rbegin()->second;
        EXPECT_EQ(made.REBILL, 1);
        EXPECT_EQ(rt::CLIP(made.DISPLAYREBILLCYCLE), "Weekly");
        EXPECT_EQ(made.Date, today - 3);
        EXPECT_DOUBLE_EQ(made.TOTALDUE, 25);
    }
}

// New numbers from 1 with recurring invoices kept under numbers above them: the next invoice
// follows the new numbers, and the numbering passes over the kept invoices' numbers.
TEST_F(Closeout, NumberingAfterNewNumbersFollowsThemAndMeetsNoKeptOne) {
    using rt::DATE;
    add_customer("C1", "Smith");
    add_invoice(5, "C1", DATE(7, 1, 2003), 20, 1);
    add_invoice(102, "C1", DATE(8, 1, 2003), 20, 1);
    add_invoice(100, "C1", DATE(3, 1, 2003), 50);
    for (int32_t no : {103, 104, 105}) add_invoice(no, "C1", DATE(2, 1, 2004), 30);
    std::string error;
    ASSERT_EQ(co::run({.end_date = kCutOff, .renumber = true, .first_number = 1, .save_recurring = true}, error), 0) << error;
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
    ASSERT_EQ(invoice_numbers(), (std::vector<int32_t>{1, 2, 3, 5, 102}));
    std::vector<int32_t> next;
    for (int i = 0; i < 3; ++i) next.push_back(test_posting::reserve_invoice());
    EXPECT_EQ(next, (std::vector<int32_t>{4, 6, 7}));
}

// A disk that fills while the closeout runs. Filled before its first change: its marker goes and
// the clerk is told nothing changed. Filled after: the undo names the room it needs, the folder
// stays shut until there is room, and the start then puts the year back. Too full to undo from
// the beginning: refused before anything changes.
TEST_F(Closeout, ADiskThatFillsLosesNothingAndNamesTheRoomTheUndoNeeds) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a small file system of its own for the data folder (mount)";
    year();
    const std::string before = dump();
    whole_folder_kill::copy_data(dir_, dir_ / "seed");
    struct Mount {
        std::string at;
        ~Mount() {
            if (!at.empty()) run("umount -l " + at + " 2>&1");
        }
    } small;
    const struct {
        const char* name;
        int fill_after;  // steps run before the disk fills; -1: filled to 8 MB free before the closeout
        int code;
        const char* said;
    } cases[] = {
        {"before the first change", 0, 3, "|Nothing was changed: the data files are as they were before the closeout."},
        {"after the invoices went", 4, 3, " and the restore keeps 16 MB spare: it needs "},
        {"too full to undo", -1, 33, "The closeout could not put the year back should it fail: The data files of the archive take "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!small.at.empty()) run("umount -l " + small.at + " 2>&1");
        small.at.clear();
        stdfs::remove_all("data");
        stdfs::remove_all("eoy");
        stdfs::create_directories("data");
        int status = 0;
        run("mount -t tmpfs -o size=40m tmpfs " + (dir_ / "data").string() + " 2>&1", &status);
        if (status != 0) GTEST_SKIP() << "no tmpfs mount here";
        small.at = (dir_ / "data").string();
        for (const auto& e : stdfs::directory_iterator(dir_ / "seed" / "data"))
            stdfs::copy(e.path(), dir_ / "data" / e.path().filename(), stdfs::copy_options::recursive);
        ASSERT_EQ(dump(), before);
        // Ballast that leaves `room` bytes free on the data folder's disk.
        auto fill = [](uintmax_t room) {
            std::ofstream out("data/ballast", std::ios::binary | std::ios::app);
            const std::string chunk(1 << 16, 'x');
            for (uintmax_t free = stdfs::space("data").available; free > room; free = stdfs::space("data").available)
                if (!out.write(chunk.data(), std::streamsize(std::min<uintmax_t>(chunk.size(), free - room))).flush()) break;
        };
        std::string error;
        int code = 0;
        {
            co::Run r({.end_date = kCutOff, .renumber = true, .first_number = 1, .save_recurring = true});
            if (c.fill_after < 0) fill(8u << 20);
            code = r.start(error);
            if (code == 0) {
                for (int i = 0; i < c.fill_after; ++i) ASSERT_TRUE(r.next()) << i;
                fill(0);
                while (r.next()) {
                }
                code = r.finish(error);
            }
        }
        EXPECT_EQ(code, c.code) << error;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_EQ(error.find("cannot rollback"), std::string::npos) << error;
        const bool shut = c.fill_after > 0;
        EXPECT_EQ(co::pending(), shut);
        if (c.fill_after == 0) {
            // A data file the folder lacks, made on the full disk (as the closeout's opening makes
            // those of a folder that never had them): the disk's word, not the rollback's. The
            // archive made the files the folder lacked (empty): one of them is taken away again.
            bool made = false;
            for (const auto& e : data::all_files()) {
                const auto& d = *e.decl;
                if (d.driver != rt::file::Driver::Native || d.label.starts_with("TAG")) continue;
                auto rec = std::unique_ptr<void, void (*)(void*)>(d.new_record(), d.delete_record);
                rt::file::File f(d, rec.get());
                if (rt::file::EXISTS(f)) {
                    const stdfs::path disk = f.disk_path();
                    if (stdfs::exists(dir_ / "seed" / "data" / disk.filename())) continue;
                    for (const char* end : {"", "-wal", "-shm", "-journal"}) stdfs::remove(disk.string() + end);
                    fill(0);  // the room it took is taken again
                }
                rt::file::OPEN(f);
                EXPECT_NE(rt::ERRORCODE(), 0) << d.label;
                EXPECT_NE(rt::ERROR().find("full"), std::string::npos) << d.label << ": " << rt::ERROR();
                rt::CLEARERROR();
                made = true;
                break;
            }
            EXPECT_TRUE(made);
        }
        stdfs::remove("data/ballast");
        if (shut) {
            ui->expect_message("Excuse me...", rt::Button::Ok);
            bool usable = false;
            rt::START([&] { usable = routines::run_folder_check(); });
            ASSERT_TRUE(finished());
            EXPECT_TRUE(usable);
            EXPECT_FALSE(co::pending());
        } else {
            // Nothing to put back, and no archive of a closeout that never was.
            EXPECT_TRUE(!stdfs::exists("eoy") || stdfs::is_empty("eoy"));
        }
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
    }
}

}  // namespace
