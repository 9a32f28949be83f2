#pragma once
// Posting of credit memos. One function of a memo as stored (with its lines) gives its whole
// effects, in the shape invoices share (postings/sales_effects.h): per stock item the units back
// in stock; the serial numbers back in stock and the invoice each came from; its ledger row
// (FIN.CreditMemoNo); the credit it puts on its invoice and takes off its customer's balance; its
// share of the running totals 3 and 11 to 14. Every operation (a save with any field changed, a
// line stored or deleted, the void, a delete with or without the goods, the fill from an invoice,
// a copy) reads the effects before, works out those after, has the folder judge the effects after
// and only then posts their difference, in one transaction (a caller's transaction is joined).
//
// What a stored memo accounts for:
//   - A line marked returned to stock (CRS.ADDITEMTOSTOCK) of a memo that is not void has its
//     goods back: a tracked item holds its quantity on hand (an auction item that had left stock
//     is made again from the line), and its serial numbers are available. A return leaves the
//     item's back order alone (what the invoice lines still owe); a return an earlier version
//     made took some off and noted it on the line (CRS.BACKORDERLOWERED), owed again when the
//     goods leave stock.
//   - A memo whose date is 0 is a number reserved by an open form and posts nothing but its
//     lines. Any other memo that is not void has its ledger row, and its amounts in the running
//     totals 3 and, by what it holds, 11 to 14. A credit to account also lowers its customer's
//     balance by its total and pays its invoice: the credit memos of an invoice together pay what
//     the invoice owes besides its own payments, at most their sum.
//   - A void memo keeps its lines and marks but holds no stock and posts nothing else.
//   - The count of every credit memo running total is the number of memos saved (void ones
//     included, reserved numbers not).
// A serial number the memo no longer returns goes back to the live invoice whose line holds it:
// the memo's invoice, or for a memo of no invoice the one that does; with none, it leaves stock
// with the memo's goods, sold to none. Refused (abc::refusal, the
// record named, nothing written): giving one back that another invoice sold since, or that has
// left stock since at all (its unit left already, whichever invoice holds it now); turning the
// memo to an invoice that did not sell a number it returned; keeping in stock goods of a live
// invoice when the memo or its line is deleted (that invoice's void or delete would bring them
// back again), or a serial number a live invoice's line holds. While the memo stands, the invoice
// whose sale of a number it returned cannot give the number up (the invoice postings ask through
// sales::set_memo_returning). A memo taken away with its invoice keeps a cash refund on the
// customer's account.
#include <cstdint>
#include <string>
#include <vector>

#include "domain/ledger.h"
#include "postings/sales.h"

namespace postings::credits {

using sales::Failure;

inline constexpr const char* kCreditToAccount = "Credit to Account";
inline constexpr const char* kCash = domain::kCash;  // a refund in cash (domain::is_cash)

// Opens, on this thread and for the object's life, the files a credit memo posting writes.
class CreditFiles {
public:
    CreditFiles();
    ~CreditFiles();
    CreditFiles(const CreditFiles&) = delete;
    CreditFiles& operator=(const CreditFiles&) = delete;
    bool ok() const { return ok_ && posting_.ok(); }

private:
    sales::PostingFiles posting_;
    std::vector<abc::FileManager*> opened_;
    bool ok_ = true;
};

// This thread's instances of the files a credit memo posting writes.
std::vector<rt::file::File*> credit_files();

// The lines of a memo in line order.
std::vector<CrscriptionRecord> memo_lines(int32_t memo_no);

// The stock of a line as stored (`record_no`, 0 for a new one) becomes that of `after`
// (nullptr: the line goes), which is left noting what its return took off the back-ordered
// amount; the caller (the memo's line form) writes the line in the same transaction.
// Given `held`, the memo as its form holds it, nothing is written unless it still stands so
// (postings::held_document_stands: a new memo's number goes with its invoice's memos, and may be
// given again) and a stored line is still one of its lines.
Failure move_credit_line(int32_t record_no, CrscriptionRecord* after, const HeldDocument* held = nullptr);
// Deletes the line; with `take_out` its returned goods leave stock again, without they stay.
Failure delete_credit_line(int32_t record_no, bool take_out, const HeldDocument* held = nullptr);

// Whether the invoice can be credited with its lines: a stored invoice, not a quote, not void.
bool creditable_invoice(int32_t invoice_no);

// Adds every line of the invoice to the memo as returned goods (labor lines return nothing),
// their stock and serial numbers coming back, the restocking fee as the company setup always
// charges it. Returns the number of lines added in `added`. Nothing is added for an invoice that
// is not creditable.
Failure return_invoice_lines(int32_t memo_no, int32_t invoice_no, int32_t date, int* added = nullptr);

// Adds the lines of memo `from` to memo `to`, dated `date`; the copies are not marked returned
// to stock, as no goods moved for them.
Failure copy_memo_lines(int32_t from, int32_t to, int32_t date);

// Stores the memo (CRE.CreditMemoNo names it; one not stored yet is added) with everything it
// posts, as the difference from the memo as stored. `operator_name` names the ledger row's
// salesman when the row is new. `memo` is left as stored.
// Given `as_read`, the memo as the caller's form read it, a memo changed or deleted at another
// station since is refused, nothing written (postings::unchanged_since).
Failure save_credit_memo(CreditRecord& memo, const std::string& operator_name = {}, const CreditRecord* as_read = nullptr);

// A new memo of a form that reserved its number (`memo.RECORDNO` names the reserved record) is
// saved only while that reservation stands: the record under its number still unsaved and the
// same. One taken away since (an invoice voided or deleted at another station takes its memos,
// reserved ones too, and the number may be given again) or saved under the number by another
// station is refused, nothing written.
Failure save_reserved_credit_memo(CreditRecord& memo, const std::string& operator_name = {});

// A new memo's form given up: its reservation taken back with everything its lines posted, only
// while the record under `memo_no` is still that reservation (`record_no`, not saved); a memo
// another station saved under the number since is left alone.
Failure give_up_credit_memo(int32_t memo_no, int32_t record_no);

// Takes back everything the memo posted and deletes it with its lines; without `take_out_stock`
// the returned goods stay in stock.
Failure delete_credit_memo(int32_t memo_no, bool take_out_stock = true);

// Voids the memo: it stays with its lines, marked void on `date` by `salesman`, and takes back
// its stock and everything else it posted.
Failure void_credit_memo(int32_t memo_no, int32_t date, const std::string& salesman);

}  // namespace postings::credits
