#pragma once
// What the year-end closeout posts as it removes the closed year: each document it removes posts
// the difference of its effects, none after, through its kind's functions, but for what the closed
// year leaves where it is: the goods an invoice sold and a memo took back stay as the stock holds
// them, and the serial numbers as sold; the ledger rows go into each customer's and vendor's
// opening-balance row instead (`carry_customer`, `carry_vendor`). Each runs in the caller's
// transaction (the closeout's step), its files open; the caller writes or deletes the record itself
// in the same transaction.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "data/dictionary/dictionary.h"
#include "postings/posting.h"

namespace postings::closeout {

// An invoice removed: its share of the running totals comes off.
Failure remove_invoice(const InvoiceRecord& invoice);
// A credit memo removed: its share of the running totals comes off (in credits.cpp, beside the
// memo's effects).
Failure remove_memo(const CreditRecord& memo);
// A purchase order removed: the units its lines keep on order come off, and its share of the
// running totals; the order count follows the orders left.
Failure remove_order(const PurOrderRecord& order);
// The order that names invoice `invoice_no` (at most one: `PUR:InvoiceNo_Key` is unique) names
// none, written with the difference of its effects (its share of the total of orders with an
// invoice). Left, it would name whatever invoice is given that number next. The closeout calls it
// for each invoice it removes, the invoice's delete (`sales::delete_document`) for the one it
// deletes; a caller's transaction (joined) enrols `PURORDER` and `TOTALINV`.
Failure forget_invoice(int32_t invoice_no);
// A business expense removed (the record deleted first): record 17 without its share, its count
// the expenses left; the check-book entry it was recorded from (open) records none any more.
Failure remove_expense(const AccountRecord& expense);

// The customer's ledger carried forward: the "CREDIT" rows of invoices no longer in
// `invoices_kept` go (a customer credit spent is its invoice's, in no balance), the rows that `closes` go into one opening-balance row dated `day_after`, a row kept
// that names an invoice no longer in `invoices_kept` names none; the customer's balance is then
// what its rows add up to, written to the customer the caller read into the CUSTOMER buffer.
Failure carry_customer(const std::string& customer_no, const std::function<bool(const FinanceRecord&)>& closes,
                      const std::set<int32_t>& invoices_kept, int32_t day_after);
// The vendor's ledger the same way: the rows that `closes` into one opening-balance row of the
// vendor's name and account; its balance then what its rows add up to (vendors::vendor_balance),
// written to the vendor the caller read into the VENDOR buffer.
Failure carry_vendor(const std::string& vendor, const std::string& account,
                    const std::function<bool(const VenFinRecord&)>& closes, int32_t day_after);

}  // namespace postings::closeout
