/*
 * Turns a vendor ledger row into changes to its purchase order, its vendor's balance, its expense
 * record and the running expense total. apply_payment and reverse_payment work on a whole row:
 * they take its effects before and after as values, and post_effects writes the difference through
 * the single postings. The work passes through shared record buffers (VEN, PUR, ACC, VEF), which
 * some functions put back and others leave on the record written. The old effects must be read
 * before the expense record is rewritten or deleted, since the expense share comes from that
 * stored record. A failure returns at once with earlier writes already made, so the caller's
 * transaction must undo them.
 */
#include "postings/vendors.h"
#include "postings/coverage.h"

#include <cmath>

#include "data/dictionary/totals.h"
#include "domain/fields.h"
#include "domain/ledger.h"
#include "postings/bookkeeping.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/numbers.h"
#include "platform/rt/file/view.h"
#include "platform/rt/strings.h"

namespace postings::vendors {

using abc::Level;
using domain::Money;
using data::FileId;

namespace {

// Reads a record by `key` with the buffer's key fields set by `set`; on a miss the buffer is
// put back as it was.
template <class Record, class Set>
bool fetch(FileId id, Record& buffer, const rt::file::Key& key, Set set) {
    auto* fm = data::access(id);
    const Record keep = buffer;
    set();
    // A hit leaves the found record in the shared buffer, ready for an update or delete, so a
    // caller that must not disturb the buffer saves it first.
    if (fm->TryFetch(key) == Level::Benign) return true;
    buffer = keep;
    return false;
}

}  // namespace

// VENFIN is listed although nothing here writes it: the caller stores the row itself, and the row
// must roll back together with its postings.
std::vector<rt::file::File*> posting_files() { return {&VENFIN, &VENDOR, &PURORDER, &ACCOUNT, &TOTALINV}; }


bool is_opening_row(const VenFinRecord& row) { return domain::is_initial_balance_kind(row.DISPLAYPAYMENTTERMS); }

void settle_payment(VenFinRecord& row) {
    if (row.CheckPurchaseOrder || is_opening_row(row)) return;
    // Worked out afresh from the total and the amount paid, not adjusted, so settling a row twice
    // gives the same result.
    row.AmountDue = domain::owed(row.AMOUNTTOTAL, Money::of(row.AmountPaid)).amount();
}

double balance_effect(const VenFinRecord& row) { return row.AmountDue; }

Failure post_vendor(const std::string& vendor, const VendorPosting& p, bool* found) {
    POSTING_REACHED();
    if (found) *found = false;
    std::string name = rt::CLIP(vendor);
    if (name.empty()) return std::nullopt;
    if (!fetch(FileId::VENDOR, VEN, VEN_Vendor_Key, [&] { VEN.Vendor = name; })) return std::nullopt;
    if (found) *found = true;
    // Rounding to the cent keeps repeated additions from drifting and lets the exact comparisons
    // below, with the old balance and with zero, work.
    double balance = rt::round_cents(VEN.Balance + p.balance);
    bool changed = balance != VEN.Balance;
    VEN.Balance = balance;
    if (p.finance_present && !VEN.FinancePresent) VEN.FinancePresent = 1, changed = true;
    if (p.inventory_present && !VEN.InventoryPresent) VEN.InventoryPresent = 1, changed = true;
    // Tested last, on the new balance: 50.00 with a change of -50.00 comes to 0 and clears the
    // mark, even one set just above by the same posting.
    if (p.clear_when_settled && VEN.Balance == 0 && VEN.FinancePresent) VEN.FinancePresent = 0, changed = true;
    if (!changed) return std::nullopt;
    return abc::update(data::access(FileId::VENDOR));
}

bookkeeping::ExpenseTotals expense_share(const VenFinRecord& row) {
    if (row.CheckPurchaseOrder || row.AccRecordNo == 0) return {};
    const AccountRecord keep = ACC;
    bookkeeping::ExpenseTotals share;
    // The share comes from the stored record, not from the row's amounts, so the answer changes as
    // soon as that record is rewritten or deleted.
    if (fetch(FileId::ACCOUNT, ACC, ACC_RecordNo_Key, [&] { ACC.RECORDNO = row.AccRecordNo; }))
        share = bookkeeping::share_of(ACC);
    ACC = keep;
    return share;
}

Failure post_order_payment(int32_t order_no, double difference, const int32_t* date_paid) {
    POSTING_REACHED();
    if (order_no == 0) return std::nullopt;
    if (!fetch(FileId::PURORDER, PUR, PUR_POrderNo_Key, [&] { PUR.POrderNo = order_no; })) return std::nullopt;
    // Nothing is written when the amount stands and there is no new date; a zero difference with
    // another date still goes through.
    if (difference == 0 && (!date_paid || PUR.DATEPAID == *date_paid)) return std::nullopt;
    domain::set_paid(PUR, Money::of(PUR.AmountPaid) + Money::of(difference));
    // Without a date, as when a payment is taken back, the order keeps its date paid and its
    // payment mark.
    if (date_paid) {
        PUR.DATEPAID = *date_paid;
        PUR.CREDITCHECK = 1;
    }
    return abc::update(data::access(FileId::PURORDER));
}

std::optional<double> order_owed(int32_t order_no) {
    if (order_no == 0) return std::nullopt;
    const PurOrderRecord keep = PUR;
    if (!fetch(FileId::PURORDER, PUR, PUR_POrderNo_Key, [&] { PUR.POrderNo = order_no; })) return std::nullopt;
    double owed = PUR.AmountOwed;
    // Only a hit needs this; on a miss fetch has already put the buffer back. An order fully paid
    // returns 0, which differs from no value for a missing order.
    PUR = keep;
    return owed;
}

namespace {

void fill_expense(const VenFinRecord& row, bool with_description) {
    // A refresh passes false, so the description already on the record survives.
    if (with_description)
        ACC.Description = "Payment to " + rt::CLIP(row.Vendor) + " Acct #: " + rt::CLIP(row.AccountNo);
    ACC.Date = row.Date;
    ACC.Category = row.CATEGORY;
    ACC.AmountPaid = row.AmountPaid;
    ACC.Year = rt::YEAR(row.Date);
    ACC.MONTH = rt::MONTH(row.Date);
    ACC.DisplayPaymentTerms = row.DISPLAYPAYMENTTERMS;
    ACC.MONEYORDERNO = row.MoneyOrderNo;
    ACC.CheckNo = row.CheckNo;
}

Failure insert_expense(VenFinRecord& row) {
    auto* acc = data::access(FileId::ACCOUNT);
    const AccountRecord keep = ACC;
    ACC = AccountRecord{};
    fill_expense(row, true);
    if (acc->TryInsert() != Level::Benign) {
        Failure f = abc::failure_of(acc);
        ACC = keep;
        return f;
    }
    // The new record's number is only in the buffer, so it is copied before the restore. Later
    // refreshes, deletions and expense shares find the record by this number, so the caller must
    // store the row after this.
    row.AccRecordNo = ACC.RECORDNO;
    ACC = keep;
    return std::nullopt;
}

}  // namespace

Failure write_expense(VenFinRecord& row, ExpenseWrite how) {
    POSTING_REACHED();
    if (how == ExpenseWrite::Insert) {
        if (row.DoNotPostBusinessExpense) return std::nullopt;
        return insert_expense(row);
    }
    auto* acc = data::access(FileId::ACCOUNT);
    const AccountRecord keep = ACC;
    // The row's wish to decline the expense counts only when a record would be created; one
    // already on file is refreshed regardless.
    bool found = row.AccRecordNo != 0 &&
                 fetch(FileId::ACCOUNT, ACC, ACC_RecordNo_Key, [&] { ACC.RECORDNO = row.AccRecordNo; });
    // A row that declines the business expense gets no record written anew.
    if (!found)
        return how == ExpenseWrite::RefreshOrInsert && !row.DoNotPostBusinessExpense ? insert_expense(row) : std::nullopt;
    fill_expense(row, false);
    Failure f = abc::update(acc);
    ACC = keep;
    return f;
}

Failure delete_expense(const VenFinRecord& row) {
    POSTING_REACHED();
    if (row.AccRecordNo == 0) return std::nullopt;
    auto* acc = data::access(FileId::ACCOUNT);
    const AccountRecord keep = ACC;
    // A record already gone counts as success, so a row can be reversed after its expense was
    // deleted separately.
    if (!fetch(FileId::ACCOUNT, ACC, ACC_RecordNo_Key, [&] { ACC.RECORDNO = row.AccRecordNo; })) return std::nullopt;
    Failure f = abc::remove_current(acc);
    ACC = keep;
    return f;
}

namespace {

// The form in which vendor names are compared and used as map keys: names differing only in case
// or trailing blanks are one vendor.
std::string who(const std::string& vendor) { return rt::UPPER(rt::CLIP(vendor)); }

// What the folder must allow of a payment row as it would be stored: the order it pays, when on
// file, not void and the row's vendor's.
std::string refused(const VenFinRecord& row) {
    if (row.CheckPurchaseOrder || row.POrderNo == 0) return {};
    const PurOrderRecord keep = PUR;
    const bool found = fetch(FileId::PURORDER, PUR, PUR_POrderNo_Key, [&] { PUR.POrderNo = row.POrderNo; });
    // The order is copied out so that the shared buffer can be put back before the checks and
    // their early returns.
    const PurOrderRecord order = PUR;
    PUR = keep;
    const std::string name = "Purchase order " + std::to_string(row.POrderNo);
    if (!found) return {};  // a payment of an order gone since is the vendor's all the same
    if (order.VoidPurchaseOrder) return name + " is void: it takes no payment.";
    if (who(order.Vendor) != who(row.Vendor))
        return name + " is " + rt::CLIP(order.Vendor) + "'s: a payment to " + rt::CLIP(row.Vendor) +
               " cannot pay it.";
    return {};
}

}  // namespace

RowEffects effects_of(const VenFinRecord* row) {
    RowEffects e;
    if (!row) return e;
    // A settled payment of 50.00 to Acme on order 7 gives paid 7: 50.00 and balance ACME: -50.00.
    // The order's own row gives only a balance entry.
    if (!row->CheckPurchaseOrder && row->POrderNo != 0) e.paid[row->POrderNo] = Money::of(row->AmountPaid);
    if (!rt::CLIP(row->Vendor).empty())
        e.balance[who(row->Vendor)] = {rt::CLIP(row->Vendor), balance_effect(*row)};
    e.expense = expense_share(*row);
    return e;
}

namespace {

// The difference of a row's effects: its orders' amounts paid (`date_paid`, when given, dates the
// payment of `dated_order`), its vendors' balances (`present` marked as having ledger rows) and
// record 17.
Failure post_effects(const RowEffects& before, const RowEffects& after, int32_t dated_order, const int32_t* date_paid,
                    const std::string& present) {
    std::map<int32_t, Money> paid;
    // Old amounts are subtracted and new ones added per order. A payment changed from 50.00 to
    // 30.00 on order 7 posts -20.00 there; moved to order 8 as well, it posts -50.00 to order 7
    // and 30.00 to order 8.
    for (const auto& [no, m] : before.paid) paid[no] -= m;
    for (const auto& [no, m] : after.paid) paid[no] += m;
    // Gives the dated order an entry of zero if it has none, so its date is still posted; an
    // existing sum is left alone.
    if (date_paid && dated_order != 0) paid.try_emplace(dated_order);
    for (const auto& [no, change] : paid)
        if (auto f = post_order_payment(no, change.amount(), no == dated_order ? date_paid : nullptr)) return f;
    std::map<std::string, std::pair<std::string, double>> balance;
    for (const auto& [k, v] : before.balance) balance[k] = {v.first, -v.second};
    for (const auto& [k, v] : after.balance) {
        // When both sides name the same vendor the amounts merge under one key: -50.00 before and
        // -30.00 after make +20.00. The later spelling of the name is kept.
        auto& b = balance[k];
        b.first = v.first;
        b.second += v.second;
    }
    // Only the vendor the row now names is marked as having ledger rows. A reversal passes a blank
    // name, which matches no key because effects_of skips blank vendors.
    for (const auto& [k, v] : balance)
        if (auto f = post_vendor(v.first, {.balance = v.second, .finance_present = k == who(present)})) return f;
    return bookkeeping::post_expense_share(before.expense, after.expense);
}

}  // namespace

Failure apply_payment(VenFinRecord& row, const VenFinRecord* before, const PaymentOptions& o) {
    POSTING_REACHED();
    // Checked before anything is written or the row is changed.
    if (std::string why = refused(row); !why.empty()) return abc::refusal(why);
    settle_payment(row);
    row.Month = rt::MONTH(row.Date);
    row.Year = rt::YEAR(row.Date);
    // Must come before write_expense, which may overwrite the stored record that the old expense
    // share is read from.
    RowEffects was = effects_of(before);
    if (!row.CheckPurchaseOrder && !is_opening_row(row))
        if (auto f = write_expense(row, before ? o.expense_on_change : ExpenseWrite::Insert)) return f;
    // Read only now, because it needs the settled amount due and the expense record just written.
    RowEffects is = effects_of(&row);
    // Both sides are dropped; clearing one alone would post the other's whole amount to the order.
    if (!o.post_order) was.paid.clear(), is.paid.clear();
    const bool dated = o.post_order && !row.CheckPurchaseOrder;
    return post_effects(was, is, dated ? row.POrderNo : 0, dated ? &row.Date : nullptr, row.Vendor);
}

Failure reverse_payment(const VenFinRecord& row) {
    POSTING_REACHED();
    // Taken before the expense record is deleted; afterwards its share would read as nothing and
    // the running total would keep it.
    const RowEffects was = effects_of(&row);
    if (auto f = delete_expense(row)) return f;
    return post_effects(was, {}, 0, nullptr, {});
}

domain::Money vendor_balance(const std::string& vendor) {
    auto* vef = data::access(FileId::VENFIN);
    const VenFinRecord keep = VEF;
    domain::Balance sum;
    {
        // A view of its own: a list's walk over the file stays where it is.
        rt::file::View v(vef->file());
        v.order(VEF_Vendor_Key).range(1);
        // Clearing the buffer leaves no values from an earlier row in the other key fields when
        // the walk is positioned.
        VEF = VenFinRecord{};
        VEF.Vendor = rt::CLIP(vendor);
        rt::file::SET(v);
        for (rt::file::NEXT(v); rt::ERRORCODE() == 0; rt::file::NEXT(v)) sum.add(VEF);
    }
    VEF = keep;
    return Money::in_cents(sum.cents());
}

double rows_balance(const std::string& vendor) { return vendor_balance(vendor).amount(); }

Failure store_vendor_balance(const std::string& vendor) {
    POSTING_REACHED();
    const VendorRecord keep = VEN;
    Failure f;
    if (fetch(FileId::VENDOR, VEN, VEN_Vendor_Key, [&] { VEN.Vendor = rt::CLIP(vendor); })) {
        // The recount goes through the VEF buffer only, so the vendor just fetched is still in VEN
        // for the update. The balance is replaced, not adjusted.
        const double balance = vendor_balance(vendor).amount();
        if (VEN.Balance != balance) {
            VEN.Balance = balance;
            f = abc::update(data::access(FileId::VENDOR));
        }
    }
    VEN = keep;
    return f;
}

void keep_rows_balance(VendorRecord& vendor) {
    vendor.Balance = rt::CLIP(vendor.Vendor).empty() ? 0.0 : vendor_balance(vendor.Vendor).amount();
}

}  // namespace postings::vendors
