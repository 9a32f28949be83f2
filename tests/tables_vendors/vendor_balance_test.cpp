// What a vendor ledger row posts: the vendor found by its name, the order it pays, record 17 and
// the business-expense record, as differences inside the caller's transaction.
#include "postings/vendors.h"

#include "platform/abc/data/transaction.h"
#include "tests/tables_vendors/vendor_fixture.h"

using namespace vendors_test;
using namespace postings::vendors;

namespace {

// Calls the vendor postings directly, with no window or procedure thread between, and compares the
// vendor, order, expense and total records before and after. Most tests go through save(), which
// opens a transaction, lets apply_payment post the row's effects, stores the row through the VEF
// buffer and commits. The row comes back with the values that posting and storing gave it, so a
// test can pass a copy as the "before" of its next change. Starting figures come from SetUp:
// 620.00 owed to Acme Supply, 300.00 to Acme Supply West.
class Posting : public VendorFixture {
protected:
    void SetUp() override {
        VendorFixture::SetUp();
        // Two vendors share an account number: only the name tells them apart. Acme Supply owes
        // its opening 500.00 and order 7's 120.00: 620.00.
        add_vendors({{"Acme Supply", "AC-1", 500}, {"Acme Supply West", "AC-1", 300}});
        add_order(7, "Acme Supply", 120, 0);
        // Opened here because the tests call the postings and the file managers directly, with no
        // form to open the files for them.
        for (auto* fm : {ACCESS_VENFIN, ACCESS_VENDOR, ACCESS_PURORDER, ACCESS_ACCOUNT, ACCESS_TOTALINV})
            ASSERT_EQ(fm->Open(), Level::Benign);
    }
    void TearDown() override {
        for (auto* fm : {ACCESS_VENFIN, ACCESS_VENDOR, ACCESS_PURORDER, ACCESS_ACCOUNT, ACCESS_TOTALINV}) fm->Close();
        VendorFixture::TearDown();
    }
    // AmountDue, Month and AccRecordNo are left unset, since apply_payment fills them in. The
    // business expense is posted unless the test sets DoNotPostBusinessExpense.
    VenFinRecord payment(int32_t order, double paid, const std::string& vendor = "Acme Supply") {
        VenFinRecord r;
        r.Vendor = vendor;
        r.AccountNo = "AC-1";
        r.POrderNo = order;
        r.Date = rt::TODAY();
        r.CATEGORY = "Vendor";
        r.DISPLAYPAYMENTTERMS = "Check";
        r.CheckNo = 1001;
        r.AmountPaid = paid;
        return r;
    }
    // Posts and stores a row in one transaction, as a form saves it.
    bool save(VenFinRecord& row, const VenFinRecord* before, bool commit = true) {
        // Each early return below leaves the transaction uncommitted, so postings already made are
        // undone with it.
        abc::Transaction tx(nullptr, posting_files());
        if (!tx) return false;
        // A returned failure converts to true. Posting comes before storing because it completes
        // the row: the stored record needs its AmountDue and AccRecordNo.
        if (apply_payment(row, before)) return false;
        VEF = row;
        if (before) {
            VEF.RECORDNO = before->RECORDNO;
            // The fetch overwrites VEF with the stored record, so the edited row has to be copied
            // in again before the update.
            if (ACCESS_VENFIN->TryFetch(VEF_RecordNo_Key) != Level::Benign) return false;
            VEF = row;
            if (ACCESS_VENFIN->TryUpdate() != Level::Benign) return false;
        } else if (ACCESS_VENFIN->TryInsert() != Level::Benign) {
            return false;
        }
        // Brings back the record number given on insert; a later change looks the row up by it.
        row = VEF;
        // With commit false the result is false even when each step worked, and the transaction
        // ends without being committed.
        return commit && tx.commit();
    }
};

// Needs no files: settle_payment and balance_effect work on the record alone. A payment's due is
// the paid amount with its sign turned, so 50 gives -50 and a refund of -20 gives 20. The order's
// own row keeps its due of 120.
TEST(SignRule, EveryRowOwesBySumOfItsAmountDue) {
    struct Case {
        const char* what;
        int32_t order;
        uint8_t order_row;
        double total, paid, due_before, due, effect;
    } cases[] = {
        {"payment on an order", 7, 0, 0, 50, 0, -50, -50},
        {"payment without an order", 0, 0, 0, 50, 0, -50, -50},
        {"refund without an order", 0, 0, 0, -20, 0, 20, 20},
        {"the order's own row", 7, 1, 120, 0, 120, 120, 120},
    };
    for (const auto& c : cases) {
        VenFinRecord r;
        r.POrderNo = c.order;
        r.CheckPurchaseOrder = c.order_row;
        r.AMOUNTTOTAL = c.total;
        r.AmountPaid = c.paid;
        r.AmountDue = c.due_before;
        settle_payment(r);
        EXPECT_EQ(r.AmountPaid, c.paid) << c.what;  // what was paid stays as entered
        EXPECT_EQ(r.AmountDue, c.due) << c.what;
        EXPECT_EQ(balance_effect(r), c.effect) << c.what;
        EXPECT_EQ(balance_effect(r), r.AmountDue) << c.what;
    }
}

// Takes one payment through its whole life: added, changed, then reversed back to the starting
// figures.
TEST_F(Posting, PaymentOnAnOrderChangedAndDeleted) {
    const double expenses_before = expense_total();
    VenFinRecord row = payment(7, 50);
    ASSERT_TRUE(save(row, nullptr));
    EXPECT_EQ(row.AmountDue, -50);
    EXPECT_EQ(row.Month, rt::MONTH(rt::TODAY()));
    PurOrderRecord o = order(7);
    EXPECT_EQ(o.AmountPaid, 50);
    EXPECT_EQ(o.AmountOwed, 70);
    // Set by a part payment too: the order still owes 120 - 50 = 70.
    EXPECT_EQ(o.CREDITCHECK, 1);
    EXPECT_EQ(o.DATEPAID, rt::TODAY());
    EXPECT_EQ(balance("Acme Supply"), 570);  // 620 - 50
    EXPECT_EQ(balance("Acme Supply West"), 300);  // same account number, other vendor
    EXPECT_EQ(vendor("Acme Supply").FinancePresent, 1);
    EXPECT_EQ(expense_total(), expenses_before + 50);
    auto acc = expenses();
    ASSERT_EQ(acc.size(), 1u);
    // The ledger row holds the number of its expense record, which ties the two together for later
    // changes.
    EXPECT_EQ(acc[0].RECORDNO, row.AccRecordNo);
    EXPECT_EQ(acc[0].Description, "Payment to Acme Supply Acct #: AC-1");
    EXPECT_EQ(acc[0].AmountPaid, 50);
    EXPECT_EQ(acc[0].CheckNo, 1001);

    // 50 -> 60 moves everything by the difference only.
    const VenFinRecord stored = row;
    row.AmountPaid = 60;
    // With both versions given, only 60 - 50 = 10 is posted: the order goes from 70 to 60 and the
    // balance from 570 to 560.
    ASSERT_TRUE(save(row, &stored));
    EXPECT_EQ(order(7).AmountOwed, 60);
    EXPECT_EQ(balance("Acme Supply"), 560);  // 620 - 60
    EXPECT_EQ(expense_total(), expenses_before + 60);
    acc = expenses();
    // Still one record: the change rewrites the expense instead of adding a second.
    ASSERT_EQ(acc.size(), 1u);
    EXPECT_EQ(acc[0].AmountPaid, 60);

    {
        abc::Transaction tx(nullptr, posting_files());
        ASSERT_TRUE(tx);
        // Like apply_payment, it returns a failure or nothing, and relies on the caller's
        // transaction.
        EXPECT_FALSE(reverse_payment(row));
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(order(7).AmountOwed, 120);
    EXPECT_EQ(order(7).AmountPaid, 0);
    EXPECT_EQ(balance("Acme Supply"), 620);
    EXPECT_EQ(expense_total(), expenses_before);
    // The expense record is removed, not just set to zero.
    EXPECT_TRUE(expenses().empty());
}

TEST_F(Posting, PaymentWithoutAnOrderLowersTheBalanceLikeAnyOther) {
    const double expenses_before = expense_total();
    VenFinRecord row = payment(0, 75);
    row.DoNotPostBusinessExpense = 1;
    ASSERT_TRUE(save(row, nullptr));
    EXPECT_EQ(row.AmountPaid, 75);
    EXPECT_EQ(row.AmountDue, -75);
    EXPECT_EQ(row.AccRecordNo, 0);
    EXPECT_TRUE(expenses().empty());
    EXPECT_EQ(balance("Acme Supply"), 545);  // 620 - 75
    EXPECT_EQ(expense_total(), expenses_before);  // no business-expense record, nothing in record 17
    EXPECT_EQ(order(7).AmountPaid, 0);
    // The lower-case name is deliberate: the vendor's rows are matched without regard to case.
    EXPECT_EQ(rows_balance("acme supply"), 545);  // the rows and the postings agree: 500 + 120 - 75
}

// A payment without an order stored the old way (negative in both amounts) lowered the balance by
// its amount due; deleting it gives back exactly that.
TEST_F(Posting, OldStylePaymentIsTakenBackByWhatItAdded) {
    VenFinRecord old = payment(0, -30);
    old.AmountDue = -30;
    {
        abc::Transaction tx(nullptr, posting_files());
        ASSERT_TRUE(tx);
        // The row was never saved; the reversal works from the record it is handed. It takes away
        // the stored due of -30, giving 650. A due worked out afresh from the paid -30 would be
        // +30 and give 590.
        EXPECT_FALSE(reverse_payment(old));
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(balance("Acme Supply"), 650);  // 620 + 30
}

TEST_F(Posting, PaymentMovedToAnotherOrderLeavesTheFirstAsBefore) {
    add_order(8, "Acme Supply", 40, 0);
    VenFinRecord row = payment(7, 30);
    ASSERT_TRUE(save(row, nullptr));
    const VenFinRecord stored = row;
    row.POrderNo = 8;
    // The old 30 is taken off order 7 and put on order 8, leaving 40 - 30 = 10 owed there. The
    // vendor's balance does not move, as both orders are the same vendor's.
    ASSERT_TRUE(save(row, &stored));
    EXPECT_EQ(order(7).AmountOwed, 120);
    EXPECT_EQ(order(8).AmountOwed, 10);
    EXPECT_EQ(balance("Acme Supply"), 630);  // 620 + 40 - 30
}

TEST_F(Posting, NothingMissingIsCreatedAndNothingFails) {
    // Record 17 gone, no such vendor, no such order.
    TOT = {};
    TOT.RECORDNO = totals::BusinessExpenses;
    ASSERT_EQ(ACCESS_TOTALINV->Fetch(TOT_RecordNo_Key), Level::Benign);
    ASSERT_EQ(ACCESS_TOTALINV->DeleteRecord(), Level::Benign);
    VEN = {};
    // A marker in the shared buffer: posting looks vendors up but must leave the caller's VEN as
    // it found it.
    VEN.Vendor = "Kept In The Buffer";
    VenFinRecord row = payment(99, 10, "Nobody");
    ASSERT_TRUE(save(row, nullptr));
    EXPECT_EQ(VEN.Vendor, "Kept In The Buffer");
    EXPECT_EQ(rt::file::RECORDS(VENDOR), 2);
    // One fewer than the full set, so the deleted total was not made again by the posting.
    EXPECT_EQ(rt::file::RECORDS(TOTALINV), totals::kLast - 1);
    EXPECT_EQ(rt::file::RECORDS(PURORDER), 1);
    // Starts true so that the check below proves post_vendor wrote false; an unknown vendor is
    // reported here, not as a failure.
    bool found = true;
    EXPECT_FALSE(post_vendor("Nobody", {.balance = 5}, &found));
    EXPECT_FALSE(found);
}

TEST_F(Posting, AnUncommittedPostingLeavesEveryFileAsItWas) {
    const double expenses_before = expense_total();
    const size_t rows_before = rows().size();
    VenFinRecord row = payment(7, 50);
    // False is the expected result, as the commit is withheld.
    ASSERT_FALSE(save(row, nullptr, /*commit=*/false));
    EXPECT_EQ(order(7).AmountOwed, 120);
    EXPECT_EQ(balance("Acme Supply"), 620);
    EXPECT_EQ(expense_total(), expenses_before);
    EXPECT_TRUE(expenses().empty());
    EXPECT_EQ(rows().size(), rows_before);
}

TEST_F(Posting, FinancePresentClearedWhenTheBalanceIsSettled) {
    // Brings 620 to exactly zero, which is when clear_when_settled drops the flag. The upper-case
    // name must still find the vendor.
    ASSERT_FALSE(post_vendor("ACME SUPPLY", {.balance = -620, .clear_when_settled = true}));
    VendorRecord v = vendor("Acme Supply");
    EXPECT_EQ(v.Balance, 0);
    EXPECT_EQ(v.FinancePresent, 0);
    ASSERT_FALSE(post_vendor("Acme Supply", {.balance = 80, .finance_present = true, .inventory_present = true}));
    v = vendor("Acme Supply");
    EXPECT_EQ(v.Balance, 80);
    EXPECT_EQ(v.FinancePresent, 1);
    EXPECT_EQ(v.InventoryPresent, 1);
}

TEST_F(Posting, RowsBalanceSumsOnlyTheVendorsRows) {
    VenFinRecord on_order = payment(7, 40);
    ASSERT_TRUE(save(on_order, nullptr));
    VenFinRecord west = payment(0, 5, "Acme Supply West");
    ASSERT_TRUE(save(west, nullptr));
    VEF = {};
    // A marker again: summing the rows must not disturb the caller's VEF.
    VEF.Vendor = "kept";
    EXPECT_EQ(rows_balance("Acme Supply"), 580);  // 500 + 120 - 40
    EXPECT_EQ(rows_balance("Acme Supply West"), 295);  // 300 - 5
    // "Acme" begins both vendors' names, yet gives 0: the whole name has to match.
    EXPECT_EQ(rows_balance("Acme"), 0);
    EXPECT_EQ(VEF.Vendor, "kept");
}

}  // namespace
