/*
 * Builds the data folder for the credit memo tests and reads the files back as one comparable
 * value. A test derives from CreditFixture, whose SetUp stores the customers, stock and serial
 * numbers, then makes invoices and memos with the helpers. Calling state() before and after an
 * action shows what it moved. Helpers and readers work through the global record buffers (STO,
 * CUS, INV, CRE and the like), so each call overwrites what its buffer held. StandIn replaces a
 * procedure started by name, so a test can see that it ran and with which globals.
 */
#pragma once
#include <functional>
// A data folder with customers, stock (tracked, serial-numbered, auction, untracked), a posted
// invoice to credit, and readers of what the files hold afterwards.
#include "tests/tables/fixture.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "tables/frame/calls.h"
#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "postings/credits.h"
#include "postings/sales.h"
#include "tests/support/posting.h"

namespace credits_test {

using data::FileId;

// The buffer must be the record buffer of the file named by id, since TryNext fills that global
// and the loop copies it. Afterwards the buffer no longer holds what the caller had in it.
template <class R>
std::vector<R> rows(FileId id, R& buffer) {
    auto* f = data::access(id);
    // EXPECT rather than ASSERT, because an ASSERT can only be used in a function returning void.
    EXPECT_EQ(f->Open(), abc::Level::Benign);
    std::vector<R> out;
    // Starts the sequential read at the beginning, so the loop takes the file's records until
    // TryNext reports anything but Benign.
    rt::file::SET(f->file());
    while (f->TryNext() == abc::Level::Benign) out.push_back(buffer);
    f->Close();
    return out;
}

// What the files hold that a credit memo moves.
struct State {
    std::map<std::string, double> on_hand, back_ordered;
    std::map<std::string, std::pair<int, int32_t>> serials;  // counter, invoice
    std::map<std::string, std::pair<double, double>> customers;  // balance, credit left
    std::map<int32_t, std::pair<double, double>> invoices;       // paid, owed
    std::vector<FinanceRecord> memo_rows;
    std::map<int, TotalInvRecord> totals;
    int memos = 0, lines = 0;
    // Member by member and exact, doubles included: two states are equal only if nothing at all
    // moved. Tests that expect computed amounts compare single fields with a tolerance instead.
    bool operator==(const State&) const = default;
};

inline State state() {
    State s;
    for (const auto& r : rows(FileId::STOCK, STO)) {
        // Keys are clipped of trailing blanks so that tests can look them up by plain literals
        // such as "S1".
        s.on_hand[rt::CLIP(r.StockNo)] = r.AmountInStock;
        s.back_ordered[rt::CLIP(r.StockNo)] = r.AmountBackOrdered;
    }
    for (const auto& r : rows(FileId::SERIALNO, SEN)) s.serials[rt::CLIP(r.SERIALNO)] = {r.COUNTER, r.INVOICENO};
    for (const auto& r : rows(FileId::CUSTOMER, CUS)) s.customers[rt::CLIP(r.CustomerNo)] = {r.Balance, r.CreditLeft};
    for (const auto& r : rows(FileId::INVOICE, INV)) s.invoices[r.InvoiceNo] = {r.AmountPaid, r.AmountOwed};
    for (const auto& r : rows(FileId::FINANCE, FIN))
        if (r.CreditMemoNo != 0) s.memo_rows.push_back(r);
    // Record 3 holds the running totals that the tests check after each memo. A record not on file
    // gets no entry, so at(3) then throws instead of reading as zero.
    for (const auto& r : rows(FileId::TOTALINV, TOT))
        if (r.RECORDNO == 3 || (r.RECORDNO >= 11 && r.RECORDNO <= 14)) s.totals[r.RECORDNO] = r;
    s.memos = int(rows(FileId::CREDIT, CRE).size());
    s.lines = int(rows(FileId::CRSCRIPTION, CRS).size());
    return s;
}

// A procedure registered by name for the test's length, recording what it was started with.
class StandIn {
public:
    explicit StandIn(std::string name) : name_(std::move(name)) {
        if (auto* p = rt::find_procedure(name_)) old_ = *p;
        // The run is counted last: a test that waits for runs() to reach 1 then reads the memo,
        // e-mail flag and thread number of that run. The lambda holds this, so a started procedure
        // must have finished before the StandIn goes out of scope.
        rt::register_procedure({name_, "", "", [this] {
                                    memo_ = GLO.CREDITMEMONO;
                                    email_ = GLO.SENDEMAIL;
                                    thread_no_ = GLO.THREADNO;
                                    ++runs_;
                                }});
    }
    ~StandIn() {
        // Puts back the procedure found at construction. If there was none, the name gets a
        // not-available notice, which captures the name by value because this object is about to
        // go.
        if (old_.run) rt::register_procedure(old_);
        else rt::register_procedure({name_, "", "", [n = name_] { tables::not_available(n); }});
    }
    int runs() const { return runs_; }
    int32_t memo() const { return memo_; }
    int email() const { return email_; }
    int thread_no() const { return thread_no_; }

private:
    std::string name_;
    rt::ProcedureInfo old_;
    std::atomic<int> runs_{0};
    std::atomic<int32_t> memo_{0};
    // Starts at -1 so that a recorded thread number of 0 can be told from no run.
    std::atomic<int> email_{0}, thread_no_{-1};
};

class CreditFixture : public tables_test::TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        // Only C1 has an e-mail address and only C2 a company; the e-mail and company tab tests
        // rely on that difference.
        add_customers({{"C1", "Carter", "Cy", "", 0, "", "", "cy@example.com"}, {"C2", "Dale", "Di", "Dale Ltd"}});
        customer_limit("C1", 1000);
        stock("S1", 5);
        // Two on hand to match the two serial numbers added below.
        stock("SER", 2, true);
        stock("FREE", 10, false, true);
        serial("SER", "A1");
        serial("SER", "B2");
    }

    void TearDown() override {
        // Runs before the base class tears down, and ADD_FAILURE does not return, so every file
        // left open is named and the teardown still happens.
        for (const auto& e : data::all_files())
            if (e.file().is_open()) ADD_FAILURE() << "left open: " << e.decl->label;
        TablesFixture::TearDown();
    }

    void customer_limit(const std::string& no, double limit) {
        ACCESS_CUSTOMER->Open();
        CUS = {};
        CUS.CustomerNo = no;
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.CreditLimit = limit;
        // Credit left follows from the balance on file: a limit of 1000 with 150 owed leaves 850.
        CUS.CreditLeft = limit - CUS.Balance;
        ACCESS_CUSTOMER->Update();
        ACCESS_CUSTOMER->Close();
    }
    void stock(const std::string& no, double on_hand, bool serials = false, bool untracked = false, bool auction = false,
               double minimum = 0) {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = no;
        STO.Description = "Item " + no;
        STO.AmountInStock = on_hand;
        STO.SerialNoHistory = serials;
        STO.DoNotTrackStock = untracked;
        STO.AuctionItem = auction;
        STO.MinAmount = minimum;
        // The same price and cost as the lines made by invoice().
        STO.Retail = 10;
        STO.Cost = 4;
        ASSERT_EQ(ACCESS_STOCK->Insert(), abc::Level::Benign);
        ACCESS_STOCK->Close();
    }
    void serial(const std::string& stock_no, const std::string& no) {
        ACCESS_SERIALNO->Open();
        SEN = {};
        SEN.STOCKNO = stock_no;
        SEN.SERIALNO = no;
        // 1 with no invoice number means in stock; a sale turns the pair into 0 and the invoice's
        // number, a return turns it back.
        SEN.COUNTER = 1;
        ASSERT_EQ(ACCESS_SERIALNO->Insert(), abc::Level::Benign);
        ACCESS_SERIALNO->Close();
    }
    void report_setup(const std::function<void(SetRepRecord&)>& change) {
        ACCESS_SETREP->Open();
        SER = {};
        SER.RECORDNO = 1;
        const bool exists = ACCESS_SETREP->TryFetch(SER_RecordNo_Key) == abc::Level::Benign;
        change(SER);
        // Set again after the callback, which may have overwritten the whole record, so that the
        // key stays 1.
        SER.RECORDNO = 1;
        if (exists) ACCESS_SETREP->Update();
        else ACCESS_SETREP->Insert();
        ACCESS_SETREP->Close();
    }
    void setup_flags(const std::function<void(SetUpRecord&)>& change) {
        ACCESS_SETUP->Open();
        SET = {};
        SET.RECORDNO = 1;
        // Unlike report_setup, this needs the record to exist already.
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        change(SET);
        ACCESS_SETUP->Update();
        ACCESS_SETUP->Close();
    }

    struct Sold {
        std::string stock;
        double quantity;
        std::string serial = {};
        bool auction = false;
    };
    // A posted invoice (or quote) of the customer with these lines at 10 each, 5 % tax.
    // An invoice of 10.00 a unit at cost 4.00, taxed at 5 %, made as the invoice form saves it.
    int32_t invoice(const std::string& customer, const std::vector<Sold>& sold, bool quote = false,
                    const std::function<void(InvoiceRecord&)>& terms = {}) {
        ACCESS_INVOICE->Open();
        INV = {};
        // Only the number is taken from INV; the document itself is built in a local record.
        EXPECT_EQ(ACCESS_INVOICE->PrimeAutoInc(), abc::Level::Benign);
        const int32_t no = INV.InvoiceNo;
        ACCESS_INVOICE->Close();
        InvoiceRecord d{};
        d.InvoiceNo = no;
        d.CustomerNo = customer;
        d.LName = customer == "C1" ? "Carter" : "Dale";
        d.Customer = d.LName;
        d.Date = rt::TODAY();
        d.Quotes = quote;
        d.TAXRATE = 0.05;
        // Runs before make_invoice, so a discount or COD charge set here counts in the totals: two
        // units with a COD of 2.50 make 20.00 + 1.00 tax + 2.50 = 23.50.
        if (terms) terms(d);
        std::vector<DescriptionRecord> lines;
        for (const auto& s : sold) {
            DescriptionRecord l{};
            l.InvoiceNo = no;
            l.StockNo = s.stock;
            l.QUANTITY = s.quantity;
            l.PRICE = 10;
            l.COST = 4;
            l.TAXABLE = 1;
            l.SERIALNO = s.serial;
            l.AUCTIONITEM = s.auction;
            l.CustomerNo = customer;
            l.DESCRIPTION = "Item " + s.stock;
            l.Date = rt::TODAY();
            lines.push_back(l);
        }
        test_posting::make_invoice(d, lines, setup_on_file());
        // Lines are stored first, then the document is saved. Both calls return something that
        // tests true on failure.
        for (auto& l : lines) EXPECT_FALSE(postings::sales::store_line(l, quote));
        auto r = postings::sales::save_document(d);
        EXPECT_FALSE(r.failure);
        return no;
    }

    static SetUpRecord setup_on_file() {
        SetUpRecord set{};
        ACCESS_SETUP->Open();
        SET = {};
        SET.RECORDNO = 1;
        // A missing record gives a blank setup instead of a failure.
        if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) == abc::Level::Benign) set = SET;
        ACCESS_SETUP->Close();
        return set;
    }

    // A number reserved as the open form reserves it.
    int32_t reserve_memo() {
        ACCESS_CREDIT->Open();
        CRE = {};
        EXPECT_EQ(ACCESS_CREDIT->PrimeAutoInc(), abc::Level::Benign);
        int32_t no = CRE.CreditMemoNo;
        ACCESS_CREDIT->Close();
        return no;
    }

    CreditRecord memo(int32_t no, const std::string& customer, double total, int32_t invoice_no = 0,
                      const char* kind = postings::credits::kCreditToAccount) {
        CreditRecord m{};
        // The number is used as given; callers reserve one first.
        m.CreditMemoNo = no;
        m.CustomerNo = customer;
        m.LName = customer == "C1" ? "Carter" : "Dale";
        m.Customer = m.LName;
        m.Company = customer == "C2" ? "Dale Ltd" : "";
        m.SalesmanNo = "boss";
        // The kill test counts a memo as posted only when it has a date, which sets it apart from
        // a number merely reserved.
        m.Date = rt::TODAY();
        m.INVOICENO = invoice_no;
        m.DISPLAYPAYMENTTERMS = kind;
        m.RETAIL = total;
        m.TOTALDISCOUNT = total;
        // Amounts come from the total alone, with no tax and no regard to lines: 5 gives a retail
        // and total due of 5 and a cost of 2.50.
        m.COST = total / 2;
        m.TotalDue = total;
        return m;
    }

    CreditRecord stored_memo(int32_t no) {
        ACCESS_CREDIT->Open();
        CRE = {};
        CRE.CreditMemoNo = no;
        EXPECT_EQ(ACCESS_CREDIT->TryFetch(CRE_CreditMemoNo_Key), abc::Level::Benign);
        ACCESS_CREDIT->Close();
        return CRE;
    }
};

}  // namespace credits_test
