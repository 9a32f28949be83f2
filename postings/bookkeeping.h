#pragma once
// What a check-book entry and a business expense do to their running totals (TOTALINV records
// 18 and 17), each from one rule table: storing an entry adds its share, deleting or voiding it
// takes the same share out, and a change moves the totals by the new share less the old one. A
// voided entry has no share, so it is never taken out twice. Each write below belongs in the
// caller's transaction with the entry's own write; the writes fail quietly (the caller rolls
// back first and then reports).
#include <optional>
#include <string>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "domain/money.h"
#include "platform/abc/data/write.h"

namespace postings::bookkeeping {

// The kinds of posting of a check-book entry, in the order they are tried.
enum class Posting { None, InitialBalance, Deposit, Numbered, ServiceCharge, Other };
Posting posting_of(const ChckBookRecord& entry);

// The five check-book totals of record 18, in cents.
struct CheckBookTotals {
    domain::Money balance;   // TOT:TOTALCOST
    domain::Money deposits;  // TOT:LABOR
    domain::Money checks;    // TOT:TOTALDUE
    domain::Money charges;   // TOT:RETAIL
    int count = 0;           // TOT:GST, entries with a check number
    bool operator==(const CheckBookTotals&) const = default;
};
// An entry's share of the totals (nothing for a voided entry).
CheckBookTotals share_of(const ChckBookRecord& entry);
// Record 18 (`totals`) moved from `before`'s share to `after`'s (nullptr: none), the one rule of
// the check-book forms and `convert`: a new initial balance is what the account holds from then
// on, whatever was there before; a changed one moves the balance by the difference.
void move_entry_totals(TotalInvRecord& totals, const ChckBookRecord* before, const ChckBookRecord* after);

// The four expense totals of record 17 in cents, and its count of expenses.
struct ExpenseTotals {
    domain::Money paid;     // TOT:TOTALCOST
    domain::Money owed;     // TOT:TOTALDUE: the amount due less the amount paid
    domain::Money wo_tax;   // TOT:RETAIL
    domain::Money tax;      // TOT:TAX
    int records = 0;        // TOT:TOTALITEMS: 1 for an expense on file
    bool operator==(const ExpenseTotals&) const = default;
};
// An expense's share, the one rule of every writer of record 17 (the expense forms, the vendor
// payments, the closeout, `convert`). An expense with no amount due was only paid: it owes
// nothing, rather than its payment below zero (a vendor payment's record is such a one).
ExpenseTotals share_of(const AccountRecord& expense);
// Record 17 (`totals`) moved from the share `out` to the share `in`, its count with them. The count
// moves with the expenses posted, never from the file's records: a form open at any station holds
// a numbered record for the expense it has not saved yet.
void move_expense_totals(TotalInvRecord& totals, const ExpenseTotals& out, const ExpenseTotals& in);

// A write that failed, as the runtime reported it; failure_of(fm) takes the last one.
using abc::Failure;
using abc::failure_of;

// Moves record 18 from `before`'s share to `after`'s (nullptr: none); a new initial balance sets
// the balance to its amount, and a stored entry changed, voided or deleted leaves the balance the
// entries give as they will stand, each initial balance starting it again (CHCKBOOK open: they
// are read in the order stored). A missing record 18 is skipped. TOTALINV must be in the caller's transaction.
Failure post_entry(const ChckBookRecord* before, const ChckBookRecord* after);
// Whether the entry records a business expense: a numbered check (not void, not a deposit or an
// initial balance) marked to be recorded as one (`CHE:AddToPO`).
bool records_expense(const ChckBookRecord& entry);
// What a check-book entry as stored accounts for: its share of record 18, and the business
// expense it records while it is a numbered check marked to be recorded as one.
struct EntryEffects {
    CheckBookTotals totals;
    std::optional<AccountRecord> expense;
};
EntryEffects effects_of(const ChckBookRecord* entry);  // nullptr: none
// A check-book entry stored new (`before` nullptr) or changed: record 18 moved, and the business
// expense it records moved with it: the expense it recorded before (the check of its old number
// and amount, paid by check) brought up to date, or deleted once it records none; a new one
// added only when it recorded none before; record 17 with them. CHCKBOOK's own write is the
// caller's; ACCOUNT must be in its transaction too.
Failure post_check_entry(const ChckBookRecord* before, const ChckBookRecord& after);
// The same for record 17 and an expense (nullptr: none), its count by the expense added or taken away.
Failure post_expense(const AccountRecord* before, const AccountRecord* after);
// Record 17 moved by a change of share that no expense record carries (a vendor payment whose
// row asks for no business-expense record still counts its payment).
Failure post_expense_share(const ExpenseTotals& before, const ExpenseTotals& after);

// The entry as a business expense: a check paid, with the payee as its description.
void fill_expense_from_check(AccountRecord& expense, const ChckBookRecord& entry);

}  // namespace postings::bookkeeping
