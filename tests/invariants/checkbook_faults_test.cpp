// The check book and the business expenses it records, each entry stored, changed, voided and
// deleted through the postings the check-book forms use.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "data/dictionary/totals.h"
#include "postings/bookkeeping.h"
#include "tests/invariants/shop.h"

namespace invariants_test {
namespace {

using invariants::check_folder;
using invariants::describe;

class CheckBook : public Shop {
protected:
    static ChckBookRecord check(int32_t no, double amount, bool expense) {
        ChckBookRecord e{};
        e.Date = rt::TODAY();
        e.CheckNo = no;
        e.Amount = amount;
        e.PaidTo = "Office Mart";
        e.AddToPO = expense;
        return e;
    }
    static ChckBookRecord opening(double amount) {
        ChckBookRecord e{};
        e.Date = rt::TODAY();
        e.InitialBalance = 1;
        e.Amount = amount;
        return e;
    }
    // The entry changed by `edit`, as the check-book form stores a change.
    static void change(int32_t record_no, const std::function<void(ChckBookRecord&)>& edit) {
        for (auto* m : {ACCESS_CHCKBOOK, ACCESS_TOTALINV, ACCESS_ACCOUNT}) m->Open();
        {
            abc::Transaction tx(nullptr, {&CHCKBOOK, &TOTALINV, &ACCOUNT});
            CHE = {};
            CHE.RECORDNO = record_no;
            ASSERT_EQ(ACCESS_CHCKBOOK->TryFetch(CHE_RecordNo_Key), abc::Level::Benign);
            const ChckBookRecord before = CHE;
            ChckBookRecord after = before;
            edit(after);
            ASSERT_FALSE(postings::bookkeeping::post_check_entry(&before, after));
            CHE = {};
            CHE.RECORDNO = record_no;
            ASSERT_EQ(ACCESS_CHCKBOOK->TryFetch(CHE_RecordNo_Key), abc::Level::Benign);
            CHE = after;
            ASSERT_EQ(ACCESS_CHCKBOOK->TryUpdate(), abc::Level::Benign);
            ASSERT_TRUE(tx.commit());
        }
        for (auto* m : {ACCESS_ACCOUNT, ACCESS_TOTALINV, ACCESS_CHCKBOOK}) m->Close();
    }
    // The entry deleted, as the check-book form deletes it.
    static void remove(int32_t record_no) {
        for (auto* m : {ACCESS_CHCKBOOK, ACCESS_TOTALINV}) m->Open();
        {
            abc::Transaction tx(nullptr, {&CHCKBOOK, &TOTALINV});
            CHE = {};
            CHE.RECORDNO = record_no;
            ASSERT_EQ(ACCESS_CHCKBOOK->TryFetch(CHE_RecordNo_Key), abc::Level::Benign);
            const ChckBookRecord before = CHE;
            ASSERT_FALSE(abc::remove_current(ACCESS_CHCKBOOK));
            ASSERT_FALSE(postings::bookkeeping::post_entry(&before, nullptr));
            ASSERT_TRUE(tx.commit());
        }
        for (auto* m : {ACCESS_TOTALINV, ACCESS_CHCKBOOK}) m->Close();
    }
    static TotalInvRecord totals_record(int no) {
        ACCESS_TOTALINV->Open();
        TOT = {};
        TOT.RECORDNO = uint8_t(no);
        ACCESS_TOTALINV->TryFetch(TOT_RecordNo_Key);
        ACCESS_TOTALINV->Close();
        return TOT;
    }
    // The business expenses on file, by description and amount.
    static std::multimap<std::string, double> expenses() {
        std::multimap<std::string, double> out;
        ACCESS_ACCOUNT->Open();
        rt::file::SET(ACCESS_ACCOUNT->file());
        while (ACCESS_ACCOUNT->TryNext() == abc::Level::Benign) out.insert({rt::CLIP(ACC.Description), ACC.AmountPaid});
        ACCESS_ACCOUNT->Close();
        return out;
    }
};

// A check recorded as a business expense records one, whatever happens to its number or its
// kind on the way, and never takes over another expense that names the same number.
TEST_F(CheckBook, ACheckRecordsOneExpenseThroughEveryChange) {
    struct Case {
        const char* name;
        std::vector<std::function<void(ChckBookRecord&)>> steps;
    };
    const Case cases[] = {
        {"number lost, then another", {[](ChckBookRecord& e) { e.CheckNo = 0; }, [](ChckBookRecord& e) { e.CheckNo = 102; }}},
        {"a deposit, then a check again", {[](ChckBookRecord& e) { e.Deposit = 1; }, [](ChckBookRecord& e) { e.Deposit = 0; }}},
        {"its amount changed", {[](ChckBookRecord& e) { e.Amount = 80; }, [](ChckBookRecord& e) { e.Amount = 75; }}},
    };
    int32_t next_check = 101;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = expenses();
        const double counted = totals_record(totals::BusinessExpenses).TOTALCOST;
        // Rent, typed on the expense form with the number the check will carry.
        AccountRecord rent{};
        rent.Date = rt::TODAY();
        rent.Description = "Rent";
        rent.DisplayPaymentTerms = "Check";
        rent.CheckNo = next_check;
        rent.AmountPaid = 200;
        ASSERT_TRUE(test_posting::post_expense(rent));
        ChckBookRecord e = check(next_check, 75, true);
        next_check += 10;
        ASSERT_TRUE(test_posting::post_check_entry(e));
        for (const auto& step : c.steps) change(e.RECORDNO, step);
        auto want = before;
        want.insert({"Rent", 200});
        want.insert({"Office Mart", 75});
        EXPECT_EQ(expenses(), want);
        EXPECT_NEAR(totals_record(totals::BusinessExpenses).TOTALCOST, counted + 275, 1e-9);
        EXPECT_EQ(describe(check_folder(data())), "");
    }
}

// A check is paired with the expense it records, however many others name its number: one
// left by a deleted check (its expense stays on file) or typed by hand after it.
TEST_F(CheckBook, ACheckIsPairedWithItsOwnExpenseAmongThoseOfItsNumber) {
    for (bool deleted_check : {true, false}) {
        SCOPED_TRACE(deleted_check ? "renumbered onto a deleted check's number" : "an expense typed after it");
        const int32_t base = deleted_check ? 1001 : 2001;
        ChckBookRecord mine = check(base, 261.07, true);
        ASSERT_TRUE(test_posting::post_check_entry(mine));
        if (deleted_check) {
            ChckBookRecord other = check(base + 3, 118.60, true);
            ASSERT_TRUE(test_posting::post_check_entry(other));
            remove(other.RECORDNO);
            change(mine.RECORDNO, [&](ChckBookRecord& e) { e.CheckNo = base + 3; });
        } else {
            AccountRecord typed{};
            typed.Date = rt::TODAY();
            typed.Description = "Rent";
            typed.DisplayPaymentTerms = "Check";
            typed.CheckNo = base;
            typed.AmountPaid = 118.60;
            ASSERT_TRUE(test_posting::post_expense(typed));
        }
        EXPECT_EQ(describe(check_folder(data())), "");
    }
}

// A second initial balance voided or deleted leaves the balance the first one and the entries
// after it give.
TEST_F(CheckBook, ASecondInitialBalanceTakenBackLeavesTheBalanceOfTheEntries) {
    for (bool void_it : {true, false}) {
        SCOPED_TRACE(void_it ? "voided" : "deleted");
        ChckBookRecord first = opening(100), paid = check(0, 30, false), second = opening(500);
        paid.DisplayItem = "Service Charge";
        ASSERT_TRUE(test_posting::post_check_entry(first));
        ASSERT_TRUE(test_posting::post_check_entry(paid));
        EXPECT_NEAR(totals_record(totals::CheckBook).TOTALCOST, 70, 1e-9);
        ASSERT_TRUE(test_posting::post_check_entry(second));
        EXPECT_NEAR(totals_record(totals::CheckBook).TOTALCOST, 500, 1e-9);
        if (void_it) ASSERT_TRUE(test_posting::void_check_entry(second.RECORDNO));
        else remove(second.RECORDNO);
        EXPECT_NEAR(totals_record(totals::CheckBook).TOTALCOST, 70, 1e-9);
        EXPECT_EQ(describe(check_folder(data())), "");
    }
}

// An entry older than the newest initial balance moves nothing when it is changed, voided or
// deleted: the balance starts again from that initial balance.
TEST_F(CheckBook, AnEntryBeforeTheNewestInitialBalanceLeavesTheBalance) {
    for (int how : {0, 1, 2}) {
        SCOPED_TRACE(how == 0 ? "changed to a deposit" : how == 1 ? "voided" : "deleted");
        ChckBookRecord paid = check(1001 + how, 19.03, false), balance = opening(354.43), later = check(0, 4, false);
        paid.DisplayItem = "Check";
        later.DisplayItem = "Service Charge";
        ASSERT_TRUE(test_posting::post_check_entry(paid));
        ASSERT_TRUE(test_posting::post_check_entry(balance));
        ASSERT_TRUE(test_posting::post_check_entry(later));
        EXPECT_NEAR(totals_record(totals::CheckBook).TOTALCOST, 350.43, 1e-9);
        if (how == 0) {
            change(paid.RECORDNO, [](ChckBookRecord& e) {
                e.DisplayItem = "Deposit";
                e.Deposit = 1;
                e.CheckNo = 0;
            });
        } else if (how == 1) {
            ASSERT_TRUE(test_posting::void_check_entry(paid.RECORDNO));
        } else {
            remove(paid.RECORDNO);
        }
        EXPECT_NEAR(totals_record(totals::CheckBook).TOTALCOST, 350.43, 1e-9);
        EXPECT_EQ(describe(check_folder(data())), "");
    }
}

}  // namespace
}  // namespace invariants_test
