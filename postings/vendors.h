#pragma once
// What vendor ledger rows (VENFIN) do to the vendor, the purchase order they pay, the business
// expenses and running total 17 (TotBusinessExpenses).
//
// The sign rule, one for every row: VEN:Balance is what is owed to the vendor.
//  - The order's own row (VEF:CheckPurchaseOrder 1) carries the order's amount owed in
//    VEF:AmountDue; saving the order posts it to the balance.
//  - A payment row, with or without an order, holds the amount paid as entered in
//    VEF:AmountPaid and its effect on what is owed in VEF:AmountDue = VEF:AmountTotal -
//    VEF:AmountPaid (AmountTotal is 0 on payment rows, so a payment of 50.00 is due -50.00).
//    It lowers the vendor's balance by the amount paid and adds it to record 17 and to its
//    business-expense record.
// So the balance is the sum of VEF:AmountDue over the vendor's rows, whichever window computes it.
//
// The vendor is found by its name, VEN:Vendor_Key (unique), as the order and payment rows carry
// it; never by the account number, which several vendors may share.
//
// Every posting is a difference from what was stored, written into the caller's
// abc::Transaction (enrol `posting_files()`); the writes fail quietly, the caller rolls back
// and then reports the failure, so no file stays held while a message waits. A vendor, order,
// business-expense record or record 17 that does not exist is skipped without a message.
#include <cstdint>
#include <map>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "domain/money.h"
#include "platform/abc/data/write.h"
#include "postings/bookkeeping.h"
#include "postings/coverage.h"

namespace postings::vendors {

using abc::Failure;  // a write that failed, as the runtime reported it

// The files a payment posting writes, for the caller's transaction: VENFIN, VENDOR, PURORDER,
// ACCOUNT, TOTALINV.
std::vector<rt::file::File*> posting_files();

// ---- The sign rule --------------------------------------------------------------------------
// An opening-balance row ("INIBAL", as the closeout writes one): its amount due is the balance.
bool is_opening_row(const VenFinRecord& row);
// Sets the amount due of a payment row from its amount paid (the order's own row and an
// opening-balance row are left alone).
void settle_payment(VenFinRecord& row);
// What the row adds to the vendor's balance: its amount due as stored (for a settled payment row,
// minus the amount paid). A row stored before the rule held (a payment without an order kept
// negative in both amounts) is taken back by what it really added.
double balance_effect(const VenFinRecord& row);
// Money is kept to the cent.
double cents(double v);

// ---- Single postings ------------------------------------------------------------------------
struct VendorPosting {
    double balance = 0;              // added to VEN:Balance
    bool finance_present = false;    // sets VEN:FinancePresent (the vendor has ledger rows)
    bool inventory_present = false;  // sets VEN:InventoryPresent (the vendor has order lines)
    bool clear_when_settled = false; // clears VEN:FinancePresent when the balance comes to 0.00
};
// Posts to the vendor named `vendor`. The thread's VENDOR buffer then holds the vendor as
// written; when no vendor has that name the buffer is left as it was and `found` (if given) is
// false.
Failure post_vendor(const std::string& vendor, const VendorPosting& posting, bool* found = nullptr);

// What a payment row adds to record 17 (TotBusinessExpenses): the share of its business-expense
// record as stored (bookkeeping::share_of), none without one (declined, or deleted since), so
// record 17 counts the business expenses on file. The order's own row adds nothing.
bookkeeping::ExpenseTotals expense_share(const VenFinRecord& row);

// Adds `difference` to the order's amount paid; its amount owed follows (total due less paid).
// With a date (a payment stored, not taken back) that becomes its date paid and the order is
// marked as having a payment (PUR:CreditCheck). The thread's PURORDER buffer then holds the order as written (as it was when the order
// does not exist).
Failure post_order_payment(int32_t order_no, double difference, const int32_t* date_paid);

// The amount the order still owes, or nothing when there is no such order. PURORDER buffer kept.
std::optional<double> order_owed(int32_t order_no);

// The business-expense record of a payment row (ACCOUNT), filled from the row.
enum class ExpenseWrite {
    Insert,            // a new record unless the row says not to; its number goes into VEF:AccRecordNo
    Refresh,           // the row's record refreshed (not its description); a missing one stays missing
    RefreshOrInsert,   // refreshed, or written anew when missing (unless the row declines one)
};
Failure write_expense(VenFinRecord& row, ExpenseWrite how);
// Deletes the row's business-expense record, if there is one.
Failure delete_expense(const VenFinRecord& row);

// ---- A payment row as a whole ---------------------------------------------------------------
// What a vendor ledger row as stored accounts for: per order the amount it pays of it (a payment
// row's; the order's own row pays nothing), per vendor (by name, upper case) what it adds to the
// balance, and the share of record 17 its business-expense record holds (none without one).
struct RowEffects {
    std::map<int32_t, domain::Money> paid;
    std::map<std::string, std::pair<std::string, double>> balance;  // name as spelled, amount
    bookkeeping::ExpenseTotals expense;
};
RowEffects effects_of(const VenFinRecord* row);  // nullptr: none


// Posts a payment row being stored, refused (abc::refusal, nothing written) when it names an
// order that is void or another vendor's: the change of its amount to its order (from `before`'s
// order when the order number changed), to the vendor's balance and to record 17, and its
// business-expense record. `before` is the row as stored when a change began (nullptr for an
// insert). `row` gets its amount due (sign rule), month, year and business-expense record number.
struct PaymentOptions {
    bool post_order = true;                         // move the order's paid and owed amounts
    ExpenseWrite expense_on_change = ExpenseWrite::Refresh;
};
Failure apply_payment(VenFinRecord& row, const VenFinRecord* before, const PaymentOptions& options = {});
// Takes a deleted payment row back out of its order, the vendor's balance, record 17 and the
// business expenses (its record deleted). The order's own row changes only the balance.
Failure reverse_payment(const VenFinRecord& row);

// The vendor's balance as its rows give it now, the one reading of VEN:Balance that the vendor
// windows, the closeout and `convert` share: every VENFIN row of the vendor (its name compared
// without regard to case, as the key does) added by the vendor ledger's rule
// (domain::vendor_ledger_cents), in cents. The VENFIN buffer is left as it was.
domain::Money vendor_balance(const std::string& vendor);
double rows_balance(const std::string& vendor);  // the same as a stored amount
// `convert`'s recount: `vendor` (a buffer it writes) takes the balance its rows give (none without a name).
void keep_rows_balance(VendorRecord& vendor);
// Stores that balance as the vendor's VEN:Balance (in the caller's transaction over VENFIN and
// VENDOR); nothing when it holds it already or there is no such vendor. VENDOR buffer kept.
Failure store_vendor_balance(const std::string& vendor);

}  // namespace postings::vendors
