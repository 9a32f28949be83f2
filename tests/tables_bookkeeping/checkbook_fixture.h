#pragma once
// A data folder with the check book's totals, the check-book windows driven headless, and the
// totals summed again from the entries on file, independently of the windows' own rules.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "data/dictionary/totals.h"
#include "data/tags/tag_files.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "postings/bookkeeping.h"
#include "tables/bookkeeping/bookkeeping.h"
#include "tables/frame/calls.h"
#include "tests/support/posting.h"
#include "tests/tables/fixture.h"

namespace bookkeeping_test {

using rt::ui::headless::Driven;

struct Sums {
    double balance = 0, deposits = 0, checks = 0, charges = 0, count = 0;
};

class CheckBookFixture : public tables_test::TablesFixture {
protected:
    // Every entry on file, not voided, summed by its kind.
    static Sums expected_sums() {
        Sums s;
        EXPECT_EQ(ACCESS_CHCKBOOK->Open(), abc::Level::Benign);
        rt::file::SET(CHCKBOOK);
        for (;;) {
            rt::file::NEXT(CHCKBOOK);
            if (rt::ERRORCODE()) break;
            if (CHE.VoidCheck) continue;
            double a = CHE.Amount;
            if (CHE.InitialBalance) {
                s.balance += a;
            } else if (CHE.Deposit) {
                s.balance += a;
                s.deposits += a;
            } else if (CHE.CheckNo != 0) {
                s.balance -= a;
                s.checks += a;
                s.count += 1;
            } else if (rt::CLIP(CHE.DisplayItem) == "Service Charge") {
                s.balance -= a;
                s.charges += a;
            } else {
                s.balance -= a;
            }
        }
        ACCESS_CHCKBOOK->Close();
        return s;
    }
    static TotalInvRecord totals_record(int no) {
        EXPECT_EQ(ACCESS_TOTALINV->Open(), abc::Level::Benign);
        TOT = {};
        TOT.RECORDNO = uint8_t(no);
        EXPECT_EQ(ACCESS_TOTALINV->Fetch(TOT_RecordNo_Key), abc::Level::Benign);
        ACCESS_TOTALINV->Close();
        return TOT;
    }
    // Record 18 against the entries on file.
    static void expect_totals_match(const std::string& step) {
        Sums s = expected_sums();
        TotalInvRecord t = totals_record(totals::CheckBook);
        EXPECT_NEAR(t.TOTALCOST, s.balance, 0.001) << step;
        EXPECT_NEAR(t.LABOR, s.deposits, 0.001) << step;
        EXPECT_NEAR(t.TOTALDUE, s.checks, 0.001) << step;
        EXPECT_NEAR(t.RETAIL, s.charges, 0.001) << step;
        EXPECT_NEAR(t.GST, s.count, 0.001) << step;
    }
    // Record 17 against the expenses on file.
    static void expect_expense_totals_match(const std::string& step) {
        // Each expense's share as every writer of record 17 counts it (postings/bookkeeping.h).
        TotalInvRecord want{};
        EXPECT_EQ(ACCESS_ACCOUNT->Open(), abc::Level::Benign);
        int32_t n = 0;
        rt::file::SET(ACCOUNT);
        for (;;) {
            rt::file::NEXT(ACCOUNT);
            if (rt::ERRORCODE()) break;
            // A form open for its next expense holds a numbered blank record: not an expense.
            if (ACC.Date == 0 && rt::CLIP(ACC.Description).empty()) continue;
            ++n;
            postings::bookkeeping::move_expense_totals(want, {}, postings::bookkeeping::share_of(ACC));
        }
        ACCESS_ACCOUNT->Close();
        TotalInvRecord t = totals_record(totals::BusinessExpenses);
        EXPECT_EQ(t.TOTALCOST, want.TOTALCOST) << step;
        EXPECT_EQ(t.TOTALDUE, want.TOTALDUE) << step;
        EXPECT_EQ(t.RETAIL, want.RETAIL) << step;
        EXPECT_EQ(t.TAX, want.TAX) << step;
        EXPECT_EQ(t.TOTALITEMS, n) << step;
    }
    // The entry paid to `payee` as stored.
    static ChckBookRecord entry(const std::string& payee) {
        EXPECT_EQ(ACCESS_CHCKBOOK->Open(), abc::Level::Benign);
        ChckBookRecord found{};
        rt::file::SET(CHCKBOOK);
        for (;;) {
            rt::file::NEXT(CHCKBOOK);
            if (rt::ERRORCODE()) break;
            if (rt::CLIP(CHE.PaidTo) == payee) found = CHE;
        }
        ACCESS_CHCKBOOK->Close();
        return found;
    }
    static void add_entry(const std::string& kind, int32_t no, double amount, const std::string& payee,
                          uint8_t voided = 0, const std::string& printed = {}) {
        ASSERT_EQ(ACCESS_CHCKBOOK->Open(), abc::Level::Benign);
        CHE = {};
        CHE.DisplayItem = kind;
        CHE.CheckNo = no;
        CHE.Amount = amount;
        CHE.PaidTo = payee;
        CHE.Date = rt::TODAY() - 3;
        CHE.Deposit = kind == "Deposit";
        CHE.InitialBalance = kind == "Initial Balance";
        CHE.VoidCheck = voided;
        CHE.Printed = printed;
        // Stored as the check-book form stores it: the entry and the running total together.
        ChckBookRecord entry = CHE;
        ASSERT_TRUE(test_posting::post_check_entry(entry)) << kind << " " << no;
        ACCESS_CHCKBOOK->Close();
    }

    // Tags of the check list, walked on this thread (the count routine keeps a count per thread).
    static int checks_tagged() {
        EXPECT_EQ(ACCESS_TAGFILE_->Open(), abc::Level::Benign);
        int n = 0;
        for (int32_t p = FSTTAG_(tags::TagChecks); p; p = NXTTAG_(tags::TagChecks)) ++n;
        ACCESS_TAGFILE_->Close();
        return n;
    }

    Driven open_register() {
        rt::START(BRW_CHECKBOOK);
        return ui->wait_window("Check Book...");
    }
    // The list row (1-based) of the entry paid to `payee` in the register's first tab.
    static int row_of(const Driven& w, const std::string& payee) {
        auto paid = w.column("?LIST", 7);
        for (size_t i = 0; i < paid.size(); ++i)
            if (rt::CLIP(paid[i]) == payee) return int(i) + 1;
        return 0;
    }
};

}  // namespace bookkeeping_test
