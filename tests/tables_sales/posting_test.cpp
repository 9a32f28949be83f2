// Posting of documents checked against the files: after each add, change, second save, status
// change and delete, stock, back orders, serial numbers, ledger rows, customer balances and
// credit left and the running totals equal what a computation of the test's own derives from
// the stored documents and lines; a save that fails writes nothing.
#include "tests/tables/fixture.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "postings/customers.h"
#include "postings/sales.h"

using namespace tables_test;
using namespace postings::sales;
using data::FileId;

namespace {

template <class R>
std::vector<R> rows(FileId id, R& buffer) {
    auto* f = data::access(id);
    EXPECT_EQ(f->Open(), abc::Level::Benign);
    std::vector<R> out;
    rt::file::SET(f->file());
    while (f->TryNext() == abc::Level::Benign) out.push_back(buffer);
    f->Close();
    return out;
}

struct Files {
    std::vector<InvoiceRecord> inv;
    std::vector<DescriptionRecord> dec;
    std::vector<StockRecord> sto;
    std::vector<SerialNoRecord> sen;
    std::vector<FinanceRecord> fin;
    std::vector<CustomerRecord> cus;
    std::vector<TotalInvRecord> tot;
    bool operator==(const Files&) const = default;
};
Files files() {
    return {rows(FileId::INVOICE, INV),  rows(FileId::DESCRIPTION, DEC), rows(FileId::STOCK, STO),
            rows(FileId::SERIALNO, SEN), rows(FileId::FINANCE, FIN),     rows(FileId::CUSTOMER, CUS),
            rows(FileId::TOTALINV, TOT)};
}

class Posting : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        add_customers({{"C1", "Carter", "Cy"}, {"C2", "Dale", "Di", "Dale Ltd"}});
        credit_limit("C1", 500);
        stock("S1", 5);
        stock("S2", 4);
        stock("SER", 3, true);
        stock("FREE", 10, false, true);  // not tracked
        ASSERT_TRUE(test_posting::add_serials("SER", {"A1", "B2", "C3"}));
        ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "") << "the posting tests' folder";
    }
    // Each test works as one station's thread, whose files close when it ends.
    void station(const std::function<void()>& work) {
        rt::START(work);
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(60)));
    }
    void TearDown() override {
        for (const auto& e : data::all_files())
            if (e.file().is_open()) ADD_FAILURE() << "left open: " << e.decl->label;
        TablesFixture::TearDown();
    }
    // The customer's credit limit typed on the customer form, its credit left following it.
    void credit_limit(const std::string& no, double limit) {
        ACCESS_CUSTOMER->Open();
        CUS.CustomerNo = no;
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.CreditLimit = limit;
        postings::customers::follow_credit_limit(CUS);
        ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
    }
    // A credit of the customer: a payment on account, as the payment form posts it.
    void paid_ahead(const std::string& no, double amount) {
        ASSERT_TRUE(test_posting::post_payment(0, no, amount)) << "payment on account of " << no;
    }
    // A serial item's on hand is the numbers added to it (add_serials), not a figure of its own.
    void stock(const std::string& no, double on_hand, bool serials = false, bool untracked = false) {
        STO = {};
        STO.StockNo = no;
        STO.AmountInStock = serials ? 0 : on_hand;
        STO.SerialNoHistory = serials;
        STO.DoNotTrackStock = untracked;
        ASSERT_TRUE(test_posting::add_stock_item(STO));
        start_stock_[no] = on_hand;
    }
    // A number reserved as an open form reserves it.
    int32_t reserve() {
        ACCESS_INVOICE->Open();
        EXPECT_EQ(ACCESS_INVOICE->PrimeAutoInc(), abc::Level::Benign);
        int32_t no = INV.InvoiceNo;
        ACCESS_INVOICE->Close();
        return no;
    }
    DescriptionRecord line(int32_t doc, const std::string& stock_no, double q, double price = 10) {
        DescriptionRecord l{};
        l.InvoiceNo = doc;
        l.StockNo = stock_no;
        l.QUANTITY = q;
        l.PRICE = price;
        l.AMOUNT = q * price;
        l.Date = rt::TODAY();
        return l;
    }
    InvoiceRecord document(int32_t no, const std::string& customer, double total, bool quote = false) {
        InvoiceRecord d{};
        d.InvoiceNo = no;
        d.CustomerNo = customer;
        d.LName = customer == "C1" ? "Carter" : "Dale";
        d.Company = customer == "C2" ? "Dale Ltd" : "";
        d.Date = rt::TODAY();
        d.Quotes = quote;
        d.RETAIL = total;
        d.TOTALDISCOUNT = total;
        d.TAX = total * 0.05;
        d.TOTALDUE = total * 1.05;
        d.AmountOwed = d.TOTALDUE;
        d.COST = total / 2;
        return d;
    }

    // What the stored documents say the other files must hold.
    void expect_consistent() {
        Files f = files();
        std::map<int32_t, InvoiceRecord> docs;
        for (const auto& d : f.inv) docs[d.InvoiceNo] = d;
        // Stock on hand and serial numbers sold.
        std::map<std::string, double> on_hand = start_stock_;
        std::set<std::pair<std::string, int32_t>> sold;
        for (const auto& l : f.dec) {
            auto d = docs.find(l.InvoiceNo);
            if (d == docs.end() || d->second.Quotes) continue;
            std::string s = rt::CLIP(l.StockNo);
            if (s != "FREE") on_hand[s] -= l.QUANTITY;
            for (const auto& n : data::serials::held(l)) sold.insert({n, l.InvoiceNo});
        }
        for (const auto& s : f.sto) {
            EXPECT_DOUBLE_EQ(s.AmountInStock, on_hand[rt::CLIP(s.StockNo)]) << s.StockNo;
            double bo = 0;
            for (const auto& l : f.dec)
                if (rt::CLIP(l.StockNo) == rt::CLIP(s.StockNo) && docs.count(l.InvoiceNo) && !docs[l.InvoiceNo].Quotes)
                    bo += l.AMOUNTBACKORDERED;
            EXPECT_DOUBLE_EQ(s.AmountBackOrdered, bo) << s.StockNo;
        }
        for (const auto& s : f.sen) {
            bool is_sold = false;
            for (const auto& [n, doc] : sold)
                if (n == rt::CLIP(s.SERIALNO)) {
                    is_sold = true;
                    EXPECT_EQ(s.INVOICENO, doc);
                }
            EXPECT_EQ(s.COUNTER, is_sold ? 0 : 1) << s.SERIALNO;
        }
        // Ledger: one charge row per posted invoice, for its total; the balance what the invoices
        // charge less what was paid.
        std::map<std::string, double> balance;
        for (const auto& [no, d] : docs) {
            int charges = 0;
            for (const auto& r : f.fin)
                if (r.InvoiceNo == no && r.CheckInvoice && rt::CLIP(r.DisplayPaymentTerms) != "CREDIT") {
                    ++charges;
                    EXPECT_DOUBLE_EQ(r.AmountDue, d.TOTALDUE);
                    EXPECT_EQ(rt::CLIP(r.CustomerNo), rt::CLIP(d.CustomerNo));
                }
            bool posted_invoice = d.Date != 0 && !d.Quotes;
            EXPECT_EQ(charges, posted_invoice ? 1 : 0) << no;
            if (posted_invoice) balance[rt::CLIP(d.CustomerNo)] += d.TOTALDUE;
        }
        for (const auto& r : f.fin)
            if (!r.CheckInvoice) balance[rt::CLIP(r.CustomerNo)] -= r.AmountPaid;
        for (const auto& c : f.cus) {
            EXPECT_NEAR(c.Balance, balance[rt::CLIP(c.CustomerNo)], 1e-9) << c.CustomerNo;
            if (c.CreditLimit) { EXPECT_NEAR(c.CreditLeft, c.CreditLimit - c.Balance, 1e-9); }
        }
        // Running totals: the amounts and counts of the documents each record takes.
        std::map<int, std::pair<double, int>> want;  // total due, count
        for (const auto& [no, d] : docs) {
            if (d.Date == 0) continue;
            if (d.Quotes) {
                want[6].first += d.TOTALDUE;
                want[6].second += 1;
                continue;
            }
            want[1].first += d.TOTALDUE, want[1].second += 1;
            auto sub = [&](int n, bool holds) {
                if (!holds) return;
                want[n].second += 1;
                want[n].first += d.TOTALDUE;
            };
            sub(4, !rt::CLIP(d.CustomerNo).empty());
            sub(5, !rt::CLIP(d.POnumber).empty());
            sub(7, d.REBILL != 0);
            sub(8, !rt::CLIP(d.SalesmanNo).empty());
            sub(9, !rt::CLIP(d.Company).empty());
            sub(10, !rt::CLIP(d.LName).empty());
        }
        for (const auto& t : f.tot) {
            if (t.RECORDNO > 10 || t.RECORDNO == 2 || t.RECORDNO == 3) continue;
            EXPECT_NEAR(t.TOTALDUE, want[t.RECORDNO].first, 1e-9) << int(t.RECORDNO);
            EXPECT_EQ(t.TOTALITEMS, want[t.RECORDNO].second) << int(t.RECORDNO);
        }
    }
    double on_hand(const std::string& no) {
        for (const auto& s : files().sto)
            if (rt::CLIP(s.StockNo) == no) return s.AmountInStock;
        return -999;
    }
    double balance(const std::string& no) {
        for (const auto& c : files().cus)
            if (rt::CLIP(c.CustomerNo) == no) return c.Balance;
        return -999;
    }

    std::map<std::string, double> start_stock_;
};

TEST_F(Posting, AddChangeSecondSaveAndDelete) {
    station([&] {
        int32_t no = reserve();
        DescriptionRecord a = line(no, "S1", 3), b = line(no, "S2", 7), c = line(no, "SER", 2), labor = line(no, "", 2);
        c.DESCRIPTION = "Widget Serial #(s): A1, B2.";
        ASSERT_TRUE(data::serials::hold(c, {"A1", "B2"}));
        labor.LABORBUTTON = 1;
        for (auto* l : {&a, &b, &c, &labor}) ASSERT_FALSE(store_line(*l, false));
        EXPECT_EQ(b.BACKORDER, 1);
        EXPECT_EQ(b.AMOUNTBACKORDERED, 3);  // 4 on hand of 7
        EXPECT_EQ(on_hand("S2"), -3);
        expect_consistent();
    
        InvoiceRecord d = document(no, "C1", 200);
        SaveResult r = save_document(d);
        ASSERT_FALSE(r.failure);
        EXPECT_FALSE(r.over_credit_limit);
        expect_consistent();
        EXPECT_DOUBLE_EQ(balance("C1"), 210);
    
        // A second save of the same document posts nothing more.
        Files once = files();
        ASSERT_FALSE(save_document(d).failure);
        EXPECT_EQ(files(), once);
        DescriptionRecord again = a;
        ASSERT_FALSE(store_line(again, false));
        EXPECT_EQ(files(), once);
    
        // Change: a line's quantity and item, the customer and the total.
        a.QUANTITY = 1;
        ASSERT_FALSE(store_line(a, false));
        b.StockNo = "S1";
        b.QUANTITY = 6;  // 4 left of S1
        ASSERT_FALSE(store_line(b, false));
        EXPECT_EQ(b.AMOUNTBACKORDERED, 2);
        ASSERT_TRUE(data::serials::hold(c, {"C3"}));
        c.QUANTITY = 1;
        ASSERT_FALSE(store_line(c, false));
        ASSERT_FALSE(delete_line(labor.RECORDNO, false));
        InvoiceRecord changed = document(no, "C2", 600);
        changed.POnumber = "PO-7";
        r = save_document(changed);
        ASSERT_FALSE(r.failure);
        expect_consistent();
        EXPECT_DOUBLE_EQ(balance("C1"), 0);
        EXPECT_DOUBLE_EQ(balance("C2"), 630);
    
        ASSERT_FALSE(delete_document(no));
        expect_consistent();
        Files gone = files();
        EXPECT_TRUE(gone.inv.empty());
        EXPECT_TRUE(gone.dec.empty());
        EXPECT_TRUE(gone.fin.empty());
        EXPECT_DOUBLE_EQ(on_hand("S1"), 5);
        EXPECT_DOUBLE_EQ(on_hand("S2"), 4);
    });
}

// An auction item is a one-off lot: selling its last unit takes the item away, and the unit
// coming back (a line changed or deleted, the invoice voided or deleted) makes it again from
// what the line kept of it.
TEST_F(Posting, AuctionItemGoesWithItsLastUnitAndComesBack) {
    station([&] {
        STO = {};
        STO.StockNo = "LOT";
        STO.Description = "Brass clock";
        STO.AmountInStock = 2;
        STO.AuctionItem = 1;
        ASSERT_TRUE(test_posting::add_stock_item(STO));
        auto item = [&]() -> std::optional<StockRecord> {
            for (const auto& s : files().sto)
                if (rt::CLIP(s.StockNo) == "LOT") return s;
            return std::nullopt;
        };
        int32_t no = reserve();
        auto lot = [&](double q) {
            DescriptionRecord l = line(no, "LOT", q, 90);
            l.AUCTIONITEM = 1;
            l.DESCRIPTION = "Brass clock";
            l.COST = 40;
            l.PRICE1 = 90;
            return l;
        };
        DescriptionRecord a = lot(1);
        ASSERT_FALSE(store_line(a, false));
        ASSERT_TRUE(item());
        EXPECT_DOUBLE_EQ(item()->AmountInStock, 1);
        EXPECT_EQ(a.BACKORDER, 0);

        DescriptionRecord b = lot(1);
        ASSERT_FALSE(store_line(b, false));
        EXPECT_FALSE(item());  // the last unit sold
        InvoiceRecord d = document(no, "C1", 180);
        ASSERT_FALSE(save_document(d).failure);
        Files sold = files();
        ASSERT_FALSE(store_line(b, false));  // a second save posts nothing
        EXPECT_EQ(files(), sold);

        ASSERT_FALSE(delete_line(b.RECORDNO, false));
        auto back = item();
        ASSERT_TRUE(back);
        EXPECT_DOUBLE_EQ(back->AmountInStock, 1);
        EXPECT_EQ(rt::CLIP(back->Description), "Brass clock");
        EXPECT_DOUBLE_EQ(back->Cost, 40);
        EXPECT_DOUBLE_EQ(back->Retail, 90);
        EXPECT_EQ(back->AuctionItem, 1);

        // Selling it out on a changed line, then voiding the invoice.
        a.QUANTITY = 2;
        ASSERT_FALSE(store_line(a, false));
        EXPECT_FALSE(item());
        ASSERT_FALSE(void_document(no, rt::TODAY(), "boss"));
        ASSERT_TRUE(item());
        EXPECT_DOUBLE_EQ(item()->AmountInStock, 2);
        ASSERT_FALSE(delete_document(no));
        EXPECT_DOUBLE_EQ(item()->AmountInStock, 2);  // a void invoice gives nothing back twice
    });
}

TEST_F(Posting, QuoteMovesNothingUntilItBecomesAnInvoice) {
    station([&] {
        int32_t no = reserve();
        DescriptionRecord a = line(no, "S1", 2);
        ASSERT_FALSE(store_line(a, true));
        InvoiceRecord q = document(no, "C1", 20, true);
        ASSERT_FALSE(save_document(q).failure);
        EXPECT_EQ(rt::CLIP(q.PRINTED), "Q");
        EXPECT_DOUBLE_EQ(on_hand("S1"), 5);
        EXPECT_DOUBLE_EQ(balance("C1"), 0);
        expect_consistent();
    
        // A line added while the quote is open follows the stored status, whatever the form shows.
        DescriptionRecord b = line(no, "S1", 1);
        ASSERT_FALSE(store_line(b, false));
        EXPECT_DOUBLE_EQ(on_hand("S1"), 5);
    
        InvoiceRecord inv = document(no, "C1", 30);
        inv.PRINTED = "Q";
        ASSERT_FALSE(save_document(inv).failure);
        EXPECT_EQ(rt::CLIP(inv.PRINTED), "");
        EXPECT_DOUBLE_EQ(on_hand("S1"), 2);
        expect_consistent();
    });
}

TEST_F(Posting, ReservedDocumentLinesFollowTheFormsStatus) {
    station([&] {
        int32_t no = reserve();
        DescriptionRecord a = line(no, "S1", 2);
        ASSERT_FALSE(store_line(a, false));
        EXPECT_DOUBLE_EQ(on_hand("S1"), 3);
        // The person ticks "This is a Quote." before saving: the next line stores under it and the
        // stock already taken comes back.
        DescriptionRecord b = line(no, "S2", 1);
        ASSERT_FALSE(store_line(b, true));
        EXPECT_DOUBLE_EQ(on_hand("S1"), 5);
        EXPECT_DOUBLE_EQ(on_hand("S2"), 4);
        expect_consistent();
        // Cancelling the new document gives back what its lines took and leaves nothing.
        ASSERT_FALSE(delete_document(no));
        expect_consistent();
        EXPECT_TRUE(files().dec.empty());
    });
}

TEST_F(Posting, CreditAppliedAndPaymentsKept) {
    station([&] {
        paid_ahead("C2", 50);  // a balance of -50.00
        int32_t no = reserve();
        InvoiceRecord d = document(no, "C2", 100);  // total 105
        d.USECUSTOMERCREDIT = 1;
        d.AMOUNTCUSTOMERCREDIT = 50;
        ASSERT_FALSE(save_document(d).failure);
        EXPECT_DOUBLE_EQ(d.AmountPaid, 50);
        EXPECT_DOUBLE_EQ(d.AmountOwed, 55);
        EXPECT_DOUBLE_EQ(balance("C2"), 55);
        expect_consistent();
    
        // A payment recorded by its own row (as the payment form does it) stays when the document
        // is saved again from a form that still shows the amount paid as it opened.
        ASSERT_TRUE(test_posting::post_payment(no, "C2", 20));
        EXPECT_DOUBLE_EQ(balance("C2"), 35);  // 55 - 20
        InvoiceRecord bigger = document(no, "C2", 200);  // total 210
        bigger.USECUSTOMERCREDIT = 1;
        bigger.AMOUNTCUSTOMERCREDIT = 50;
        bigger.AmountPaid = 50;
        ASSERT_FALSE(save_document(bigger).failure);
        EXPECT_DOUBLE_EQ(bigger.AmountPaid, 70);
        EXPECT_DOUBLE_EQ(bigger.AmountOwed, 140);
        EXPECT_DOUBLE_EQ(balance("C2"), 140);
        expect_consistent();
    
        // Deleted, the charge goes and the credit is whole again; the payment received stays on
        // the books as the customer's credit, on the account, beside the 50.00 paid ahead
        // (-50 - 20 = -70).
        double kept = 0;
        ASSERT_FALSE(delete_document(no, true, &kept));
        EXPECT_DOUBLE_EQ(kept, 20);
        EXPECT_DOUBLE_EQ(balance("C2"), -70);
        std::multiset<double> on_account;
        for (const auto& r : files().fin) {
            EXPECT_EQ(r.InvoiceNo, 0);
            on_account.insert(r.AmountPaid);
        }
        EXPECT_EQ(on_account, (std::multiset<double>{20, 50}));
    });
}

TEST_F(Posting, CreditLargerThanTheInvoice) {
    station([&] {
        paid_ahead("C2", 150);  // a balance of -150.00
        int32_t no = reserve();
        InvoiceRecord d = document(no, "C2", 100);
        d.USECUSTOMERCREDIT = 1;
        d.AMOUNTCUSTOMERCREDIT = 150;
        ASSERT_FALSE(save_document(d).failure);
        EXPECT_DOUBLE_EQ(d.AmountPaid, 105);
        EXPECT_DOUBLE_EQ(d.AmountOwed, 0);
        EXPECT_DOUBLE_EQ(balance("C2"), -45);
        expect_consistent();
    });
}

TEST_F(Posting, CreditLimitReached) {
    station([&] {
        int32_t no = reserve();
        InvoiceRecord d = document(no, "C1", 500);  // 525 against a limit of 500
        SaveResult r = save_document(d);
        ASSERT_FALSE(r.failure);
        EXPECT_TRUE(r.over_credit_limit);
        expect_consistent();
    });
}

// A customer this station may not write stops the save and the delete: no file changes.
TEST_F(Posting, FailedSaveAndDeleteWriteNothing) {
    int32_t no = 0;
    Files before;
    station([&] {
        no = reserve();
        DescriptionRecord a = line(no, "S1", 2);
        ASSERT_FALSE(store_line(a, false));
        before = files();
    });
    bool failed = false;
    auto read_only_station = [&](std::function<bool()> work) {
        station([&] {
            ACCESS_CUSTOMER->OpenMode = rt::file::mode::ReadOnly | rt::file::mode::DenyNone;
            failed = work();
        });
    };
    read_only_station([&] {
        InvoiceRecord d = document(no, "C1", 100);
        return save_document(d).failure.has_value();
    });
    EXPECT_TRUE(failed);
    station([&] {
        EXPECT_EQ(files(), before);
        InvoiceRecord d = document(no, "C1", 100);
        ASSERT_FALSE(save_document(d).failure);
        before = files();
    });
    read_only_station([&] { return delete_document(no).has_value(); });
    EXPECT_TRUE(failed);
    station([&] {
        EXPECT_EQ(files(), before);
        expect_consistent();
    });
}

TEST(SerialList, NumbersAfterTheHeading) {
    struct Case {
        std::string text;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"Cable Serial #(s):  A1, B2.", {"A1", "B2"}},
        {"Cable Serial #(s): A1, B2", {"A1", "B2"}},
        {"Cable Serial #(s): A1. trailing, words", {"A1"}},
        {"Cable", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(listed_serials(c.text), c.want) << c.text;
}

}  // namespace
