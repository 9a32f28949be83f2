// Purchase orders, their payments and the vendor's ledger, each made through the postings the
// forms use, the folder checked whole afterwards.
#include <gtest/gtest.h>

#include "data/dictionary/totals.h"
#include "platform/rt/numbers.h"
#include "postings/purchasing.h"
#include "postings/vendors.h"
#include "tests/invariants/shop.h"

namespace invariants_test {
namespace {

using invariants::check_folder;
using invariants::describe;
using postings::purchasing::PaymentResult;

class Vendors : public Shop {
protected:
    void SetUp() override {
        Shop::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
        VEN = {};
        VEN.Vendor = "Beta Parts";
        VEN.AccountNo = "BP-1";
        ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
        ACCESS_VENDOR->Close();
        store_count(totals::VendorCount, data::FileId::VENDOR);
    }
    int32_t order(double quantity, double cost) {
        PurOrderRecord o = order_of();
        std::vector<PurDescriptionRecord> lines{order_line("S1", quantity, cost)};
        return test_posting::post_order(o, lines);
    }
    static PurOrderRecord stored_order(int32_t no) {
        ACCESS_PURORDER->Open();
        PUR = {};
        PUR.POrderNo = no;
        EXPECT_EQ(ACCESS_PURORDER->TryFetch(PUR_POrderNo_Key), abc::Level::Benign);
        ACCESS_PURORDER->Close();
        return PUR;
    }
    static double vendor_balance(const std::string& name) {
        ACCESS_VENDOR->Open();
        VEN = {};
        VEN.Vendor = name;
        ACCESS_VENDOR->TryFetch(VEN_Vendor_Key);
        ACCESS_VENDOR->Close();
        return VEN.Balance;
    }
    template <class R>
    static std::vector<R> all(abc::FileManager* m, R& buffer) {
        std::vector<R> out;
        m->Open();
        rt::file::SET(m->file());
        while (m->TryNext() == abc::Level::Benign) out.push_back(buffer);
        m->Close();
        return out;
    }
    // Record 17 against the business expenses on file: what it counts as paid, and their sum.
    static std::pair<double, double> expenses_paid() {
        double on_file = 0, counted = 0;
        for (const auto& a : all(ACCESS_ACCOUNT, ACC)) on_file += a.AmountPaid;
        for (const auto& t : all(ACCESS_TOTALINV, TOT))
            if (t.RECORDNO == totals::BusinessExpenses) counted = t.TOTALCOST;
        return {rt::round_cents(counted), rt::round_cents(on_file)};
    }
    static VenFinRecord payment_row(int32_t order_no, const std::string& vendor, double amount) {
        VenFinRecord row{};
        row.POrderNo = order_no;
        row.Vendor = vendor;
        row.Date = rt::TODAY();
        row.AmountPaid = amount;
        return row;
    }
    // A row of the vendor's ledger form: stored new, or changed from `before`, with its posting.
    static postings::Failure store_row(VenFinRecord& row, const VenFinRecord* before = nullptr) {
        for (auto* m : {ACCESS_VENFIN, ACCESS_VENDOR, ACCESS_PURORDER, ACCESS_ACCOUNT, ACCESS_TOTALINV}) m->Open();
        postings::Failure out;
        {
            abc::Transaction tx(nullptr, postings::vendors::posting_files());
            out = postings::vendors::apply_payment(row, before);
            if (!out) {
                VEF = row;
                if (before) {
                    VEF = {};
                    VEF.RECORDNO = before->RECORDNO;
                    EXPECT_EQ(ACCESS_VENFIN->TryFetch(VEF_RecordNo_Key), abc::Level::Benign);
                    VEF = row;
                    out = abc::update(ACCESS_VENFIN);
                } else {
                    out = abc::insert(ACCESS_VENFIN);
                }
                row = VEF;
                if (!out && !tx.commit()) out = abc::refusal("not committed");
            }
        }
        for (auto* m : {ACCESS_VENFIN, ACCESS_VENDOR, ACCESS_PURORDER, ACCESS_ACCOUNT, ACCESS_TOTALINV}) m->Close();
        return out;
    }
    // The business expense deleted on the expense form: the record and record 17 together.
    static void delete_expense(int32_t record_no) {
        for (auto* m : {ACCESS_ACCOUNT, ACCESS_TOTALINV}) m->Open();
        {
            abc::Transaction tx(nullptr, {&ACCOUNT, &TOTALINV});
            ACC = {};
            ACC.RECORDNO = record_no;
            ASSERT_EQ(ACCESS_ACCOUNT->TryFetch(ACC_RecordNo_Key), abc::Level::Benign);
            const AccountRecord before = ACC;
            ASSERT_FALSE(abc::remove_current(ACCESS_ACCOUNT));
            ASSERT_FALSE(postings::bookkeeping::post_expense(&before, nullptr));
            ASSERT_TRUE(tx.commit());
        }
        for (auto* m : {ACCESS_TOTALINV, ACCESS_ACCOUNT}) m->Close();
    }
};

// An order saved again, whatever rows follow its own in the ledger, keeps one row of its own
// holding its total; its Payment button's save the same.
TEST_F(Vendors, AnOrderSavedAgainRewritesItsOwnLedgerRow) {
    const int32_t first = order(5, 3), paid = order(2, 4);
    ASSERT_TRUE(first && paid);
    ASSERT_TRUE(test_posting::pay_order(paid, 3));
    const int32_t newest = order(1, 2);
    ASSERT_NE(newest, 0);
    for (int32_t no : {first, paid}) {
        SCOPED_TRACE(no);
        PurOrderRecord o = stored_order(no);
        o.SATTN = "Receiving dock";
        const auto f = postings::purchasing::save_order(o);
        EXPECT_FALSE(f) << (f ? f->text : "");
        EXPECT_EQ(describe(check_folder(data())), "");
    }
}

// A payment is refused, nothing written, against an order of another vendor or a void one; a
// void order's payment stays on its vendor's ledger and balance until it is deleted.
TEST_F(Vendors, APaymentPaysOnlyItsVendorsLiveOrders) {
    const int32_t no = order(10, 10);
    ASSERT_NE(no, 0);
    VenFinRecord row = payment_row(no, "Beta Parts", 25);
    const auto refused = store_row(row);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->text.find("Purchase order " + std::to_string(no)), std::string::npos) << refused->text;
    EXPECT_DOUBLE_EQ(stored_order(no).AmountPaid, 0);
    EXPECT_DOUBLE_EQ(vendor_balance("Beta Parts"), 0);
    EXPECT_EQ(describe(check_folder(data())), "");

    ASSERT_TRUE(test_posting::pay_order(no, 40));
    EXPECT_NEAR(vendor_balance("Acme Supply"), 60, 1e-9);
    ASSERT_FALSE(postings::purchasing::void_order(no, rt::TODAY(), "boss", {}));
    EXPECT_NEAR(vendor_balance("Acme Supply"), -40, 1e-9);  // the payment made stays on record
    EXPECT_EQ(describe(check_folder(data())), "");
    VenFinRecord more = payment_row(no, "Acme Supply", 5);
    const auto on_void = store_row(more);
    ASSERT_TRUE(on_void);
    EXPECT_NE(on_void->text.find("void"), std::string::npos) << on_void->text;
    int32_t payment = 0;
    for (const auto& r : all(ACCESS_VENFIN, VEF))
        if (r.POrderNo == no && !r.CheckPurchaseOrder) payment = r.RECORDNO;
    ASSERT_NE(payment, 0);
    ASSERT_FALSE(postings::purchasing::delete_payment(payment));
    EXPECT_NEAR(vendor_balance("Acme Supply"), 0, 1e-9);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// An opening-balance row opened for change and saved with nothing typed keeps its balance.
TEST_F(Vendors, AnOpeningBalanceRowSavedUnchangedKeepsItsBalance) {
    VenFinRecord opening{};
    opening.Vendor = "Acme Supply";
    opening.Date = rt::TODAY();
    opening.DISPLAYPAYMENTTERMS = "INIBAL";
    opening.AmountDue = 120;
    ASSERT_FALSE(store_row(opening));
    ASSERT_NEAR(vendor_balance("Acme Supply"), 120, 1e-9);
    const VenFinRecord before = opening;
    VenFinRecord again = opening;
    postings::vendors::settle_payment(again);  // the form's rules, nothing typed
    ASSERT_FALSE(store_row(again, &before));
    EXPECT_DOUBLE_EQ(again.AmountDue, 120);
    EXPECT_NEAR(vendor_balance("Acme Supply"), 120, 1e-9);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// Record 17 counts the business expenses on file: a payment that declines its record adds
// nothing, and one whose record was deleted takes nothing more out when it goes.
TEST_F(Vendors, PaymentsMoveRecord17ByTheirBusinessExpenseRecords) {
    const int32_t no = order(10, 10);
    ASSERT_NE(no, 0);
    VenFinRecord declined = payment_row(no, "Acme Supply", 15);
    declined.DoNotPostBusinessExpense = 1;
    ASSERT_FALSE(store_row(declined));
    EXPECT_EQ(declined.AccRecordNo, 0);
    auto [counted, on_file] = expenses_paid();
    EXPECT_DOUBLE_EQ(counted, on_file);

    VenFinRecord kept = payment_row(no, "Acme Supply", 40);
    ASSERT_FALSE(store_row(kept));
    ASSERT_NE(kept.AccRecordNo, 0);
    std::tie(counted, on_file) = expenses_paid();
    EXPECT_DOUBLE_EQ(counted, 40);
    EXPECT_DOUBLE_EQ(on_file, 40);
    delete_expense(kept.AccRecordNo);
    ASSERT_FALSE(postings::purchasing::delete_payment(kept.RECORDNO));
    std::tie(counted, on_file) = expenses_paid();
    EXPECT_DOUBLE_EQ(counted, 0);
    EXPECT_DOUBLE_EQ(on_file, 0);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// The received-stock rows follow the order's lines once receiving has begun: a line raised is
// received whole, a line added later can be received, a line deleted takes nothing of another
// order's units off order.
TEST_F(Vendors, ReceiptRowsFollowTheOrdersLines) {
    auto stock = [](const char* no) { return test_posting::stock_on_file(no); };
    auto line_of = [](int32_t order_no, const char* stock_no) {
        for (const auto& l : postings::purchasing::order_lines(order_no))
            if (rt::CLIP(l.StockNo) == stock_no) return l;
        return PurDescriptionRecord{};
    };
    // A line raised from 5 to 8.
    {
        const int32_t no = order(5, 3);
        ASSERT_GT(postings::purchasing::make_receipt_rows(no), 0);
        PurDescriptionRecord l = line_of(no, "S1");
        l.QUANTITY = 8;
        ASSERT_FALSE(postings::purchasing::store_order_line(l, stored_order(no), false));
        const double on_hand = stock("S1").AmountInStock, on_order = stock("S1").BackOrderAmount;
        EXPECT_EQ(test_posting::receive(no, {{"S1", 8}}), 1);
        EXPECT_DOUBLE_EQ(stock("S1").AmountInStock, on_hand + 8);
        EXPECT_DOUBLE_EQ(stock("S1").BackOrderAmount, on_order - 8);
        EXPECT_EQ(describe(check_folder(data())), "");
    }
    // A line added once the rows were made.
    {
        const int32_t no = order(1, 3);
        ASSERT_GT(postings::purchasing::make_receipt_rows(no), 0);
        PurDescriptionRecord l = order_line("S2", 3, 2);
        l.PurOrderNo = no;
        l.Vendor = "Acme Supply";
        l.Date = rt::TODAY();
        ASSERT_FALSE(postings::purchasing::store_order_line(l, stored_order(no), false));
        const double on_hand = stock("S2").AmountInStock;
        EXPECT_EQ(test_posting::receive(no, {{"S2", 3}}), 1);
        EXPECT_DOUBLE_EQ(stock("S2").AmountInStock, on_hand + 3);
        EXPECT_DOUBLE_EQ(stock("S2").BackOrderAmount, 0);
        EXPECT_EQ(describe(check_folder(data())), "");
    }
    // A line deleted: its row goes, and another order's units stay on order.
    {
        const int32_t first = order(5, 3), other = order(4, 3);
        ASSERT_GT(postings::purchasing::make_receipt_rows(first), 0);
        const double on_order = stock("S1").BackOrderAmount;
        ASSERT_FALSE(postings::purchasing::delete_order_line(line_of(first, "S1").RECORDNO, {}));
        EXPECT_DOUBLE_EQ(stock("S1").BackOrderAmount, on_order - 5);
        EXPECT_EQ(test_posting::receive(first, {{"S1", 5}}), 0);
        EXPECT_DOUBLE_EQ(stock("S1").BackOrderAmount, on_order - 5);
        EXPECT_EQ(describe(check_folder(data())), "");
        (void)other;
    }
}

// An order deleted with its units left on order (the clerk answered No, or it was received and
// still owes some): the item keeps them as the Part leaves them, the folder check holds them, and
// the item's later orders move on order as before.
TEST_F(Vendors, AnOrderDeletedKeepingItsUnitsOnOrderLeavesTheFolderWhole) {
    auto stock = [] { return test_posting::stock_on_file("S1"); };
    struct Case {
        const char* name;
        double received;  // before the delete; 0: never received
        bool take_off;    // the clerk's answer to taking the units off order
        double kept;      // what stays on order of the 5 ordered
    };
    const Case cases[] = {
        {"answered No", 0, false, 5},
        {"received in part, answered Yes", 2, true, 3},
        {"received in part, answered No", 1, false, 4},
        {"answered Yes", 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t no = order(5, 3);
        ASSERT_NE(no, 0);
        if (c.received > 0) {
            ASSERT_EQ(test_posting::receive(no, {{"S1", c.received}}), 1);
            ASSERT_NE(stored_order(no).DateRecveived, 0);
        }
        const StockRecord before = stock();
        ASSERT_FALSE(postings::purchasing::delete_order(no, c.take_off, {}, false));
        EXPECT_DOUBLE_EQ(stock().BackOrderAmount, before.BackOrderAmount - (5 - c.received) + c.kept);
        EXPECT_DOUBLE_EQ(stock().AmountInStock, before.AmountInStock);
        EXPECT_EQ(describe(check_folder(data())), "");
    }
    // Another order of the item is ordered and received whole: the kept units stay.
    const double kept = stock().BackOrderAmount;
    const int32_t next = order(4, 3);
    EXPECT_DOUBLE_EQ(stock().BackOrderAmount, kept + 4);
    EXPECT_EQ(test_posting::receive(next, {{"S1", 4}}), 1);
    EXPECT_DOUBLE_EQ(stock().BackOrderAmount, kept);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// What the customers' lines owe of an item is theirs alone: ordering the item, receiving it,
// voiding or deleting the order leaves its back order the sum of its lines' back orders.
TEST_F(Vendors, AnOrderLeavesTheCustomersBackOrderToTheirLines) {
    InvoiceRecord d = invoice_of("C1");
    std::vector<DescriptionRecord> lines{line("S2", 3, 7)};
    ASSERT_NE(test_posting::post_invoice(d, lines), 0);
    ASSERT_DOUBLE_EQ(test_posting::stock_on_file("S2").AmountBackOrdered, 3);
    auto order_of_s2 = [&](double quantity) {
        PurOrderRecord o = order_of();
        std::vector<PurDescriptionRecord> l{order_line("S2", quantity, 3)};
        return test_posting::post_order(o, l);
    };
    const int32_t received = order_of_s2(5), voided = order_of_s2(2), deleted = order_of_s2(1);
    ASSERT_TRUE(received && voided && deleted);
    ASSERT_GT(postings::purchasing::make_receipt_rows(received), 0);
    EXPECT_EQ(test_posting::receive(received, {{"S2", 5}}), 1);
    ASSERT_FALSE(postings::purchasing::void_order(voided, rt::TODAY(), "boss", {}));
    ASSERT_FALSE(postings::purchasing::delete_order(deleted, true, {}, false));
    const StockRecord s = test_posting::stock_on_file("S2");
    EXPECT_DOUBLE_EQ(s.AmountBackOrdered, 3);
    EXPECT_DOUBLE_EQ(s.AmountInStock, -3 + 5);
    EXPECT_DOUBLE_EQ(s.BackOrderAmount, 0);
    // The whole check, the fault the walk still meets on the memos' side included.
    EXPECT_EQ(describe(checking::check_folder(data())), "");
}

}  // namespace
}  // namespace invariants_test
