#pragma once
// Posting of sales documents (invoices and quotes): what a document and its lines do to the
// other files, applied as the difference from what is stored, so that storing the same thing
// twice posts nothing the second time, and in one transaction, so that a failure writes nothing.
// Each operation computes the document's whole effects before and after (sales_effects.h), has
// the folder judge the effects after (a refusal names the record, nothing written) and posts their
// difference. A posted document's lines are its customer's.
//
// What a stored document has posted, by definition:
//   - Each line of an invoice (not of a quote) that names a stock item, other than a labor line
//     or the labor charge item, has sold its quantity: the item is marked sold to customers and,
//     when tracked (neither the item nor the company turns tracking off), its quantity is off
//     the stock on hand, and the part that on-hand stock did not cover is on back order (on the
//     line and added to the item's back-ordered amount). Its serial numbers are marked sold to
//     the document: one in DEC.SERIALNO, or several in DEC.SERIALNOS when DEC.SERIALNO reads
//     "- See Description -" (data/dictionary/serials.h; the description only prints them).
//     A number whose sale a standing credit memo returned is not given up (refused) until the
//     memo goes: its unit is back in stock on the memo already.
//     Unless the company charges back-ordered units, its amount is for what stock served (its
//     quantity less its back order); the back-ordered units are charged when the back-order run
//     invoices them. A quote's line charges its whole quantity.
//   - When the company charges back-ordered units, the back-order run's invoice delivers them at
//     no money: its line names the line that charged them (DEC.BACKORDERLINE), which counts them
//     in DEC.BACKORDERDELIVERED and charges them on top of its quantity (domain::compute_line).
//     Voiding or deleting the delivery, or deleting its line, puts the units back on that line's
//     back order (stock on hand does not move); a delivery deleted with its goods gone leaves them
//     sold on that line. The delivery's line keeps its item and quantity, and the line that
//     charged its units cannot be voided, deleted or moved to another item while a delivery of
//     them stands: such a request is refused (abc::refusal), nothing written. A new line (a copy)
//     holds no link and charges its own quantity.
//   - Otherwise the back-order run's invoice charges the units it delivers, and its line names the
//     line whose back order it filled (DEC.BACKORDERFROM): voiding or deleting the delivery with
//     its goods, or deleting its line, puts them back on that line's back order (its quantity
//     and back order, its item's back order; what it charges stays). The link goes once the
//     delivery's item or quantity changes.
//   - A stored document whose date is 0 is a number reserved by an open form: apart from its
//     lines it has posted nothing. Any other stored document is posted:
//       an invoice has its charge row in the ledger (FINANCE, CheckInvoice 1: INVOICETOTAL and
//       AMOUNTDUE the invoice total), a "CREDIT" row for a customer credit applied to it, adds
//       its total to its customer's balance (payments take theirs off, through their own rows),
//       and counts in the running totals 1, 4, 5, 7, 8, 9 and 10 (the amounts in those whose
//       condition it meets) and in the count of 6;
//       a quote posts nothing but its amounts and count in the running total 6.
//   - A void invoice keeps its lines but holds no stock or serial numbers, has no ledger rows of
//     its own (the payments it had received are the customer's, on account), is off its
//     customer's balance and counts in the running totals without its amounts.
//   - A customer with a credit limit has as credit left the limit less the balance.
//
// Every function below runs in one abc::Transaction over the files of posting_files() (joining
// the caller's when the caller has one) and reports nothing: a failure comes back as an
// abc::WriteFailure, to be reported once the transaction has ended.
#include <optional>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/serials.h"
#include "data/managers/managers.h"
#include "platform/abc/data/write.h"
#include "postings/posting.h"

namespace postings::sales {

inline constexpr const char* kSeeDescription = data::serials::kSeeDescription;
// DEC.BACKORDERLINE of a delivery whose units were charged on a line no longer on file.
inline constexpr int32_t kChargedClosedOut = -1;
inline constexpr const char* kSerialsHeading = data::serials::kHeading;

using postings::Failure;

// Opens, on this thread and for the object's life, the files a posting reads and writes.
class PostingFiles {
public:
    PostingFiles();
    ~PostingFiles();
    PostingFiles(const PostingFiles&) = delete;
    PostingFiles& operator=(const PostingFiles&) = delete;
    bool ok() const { return ok_; }

private:
    std::vector<abc::FileManager*> opened_;
    bool ok_ = true;
};

// The files a posting writes, and this thread's instances of them (for a caller's own transaction).
const std::vector<data::FileId>& written_files();
std::vector<rt::file::File*> posting_files();
// Those of posting_files() and the purchase orders, for a caller's transaction around a delete.
std::vector<rt::file::File*> deleting_files();

// The customer a document names, as on file (none: a blank record); read through the thread's
// CUSTOMER buffer, in a posting's files.
CustomerRecord customer_of(const InvoiceRecord& doc);

// Whether sales of the item change its stock on hand under the company setup.
bool tracked(const StockRecord& item, const SetUpRecord& setup);

// The serial numbers a description lists after "Serial #(s):", as lines of earlier versions
// were read (data::serials::listed_in_description); no posting reads a description.
std::vector<std::string> listed_serials(const std::string& description);

// A line is stored: `record_no` names the line as stored (0 for a new one), `after` is the line
// to store (nullptr when the stored line is deleted). Stock, back orders and serial numbers move
// by the difference; `after` gets its back-order fields. `quote` is the status of the document
// the caller shows: while the stored document is only reserved its lines follow that status,
// afterwards they follow the stored document's until it is saved again.
// move_line changes the line's stock only (the caller writes the line in the same transaction);
// store_line also writes the line (a new one numbered within its document), delete_line
// deletes it.
// A line charges what its back order leaves under the company's "Add BackOrder Price to Total
// Price on Invoices." as the posting reads it (off: only what the stock served): a line whose
// back-ordered amount the posting changed, or whose amount is the other setting's charge of the
// back order the posting gave it (a copy of a line priced under the other setting, a form that
// read the setup before another station changed it), is priced again (domain::compute_line)
// under the terms of `priced_on`, the document as the caller shows it, or, when not given, the
// document as stored once it is posted (a number only reserved gives no terms: the line keeps
// its amounts). `repriced` tells whether it was, so that the caller totals the document's lines
// again before it saves the document.
// Given `held`, the document as its form holds it, nothing is written unless it still stands so
// (postings::held_document_stands: another station may have deleted it, or taken a new one's
// number away and given it again) and a stored line is still one of its lines.
Failure move_line(int32_t record_no, DescriptionRecord* after, bool quote, const InvoiceRecord* priced_on = nullptr,
                  const HeldDocument* held = nullptr);
Failure store_line(DescriptionRecord& line, bool quote, const InvoiceRecord* priced_on = nullptr,
                  bool* repriced = nullptr, const HeldDocument* held = nullptr);
Failure delete_line(int32_t record_no, bool quote, const HeldDocument* held = nullptr);

// The item a new line names, not on file, added to stock for it (the company setup adds new items)
// with nothing on hand: the line's sale then puts its quantity on back order. Left in STO. In the
// caller's transaction, the posting's files open.
Failure add_item_of_line(const DescriptionRecord& line);

struct SaveResult {
    Failure failure;
    bool over_credit_limit = false;  // the customer's credit left is now 0 or less
};
// Stores the document (INV.InvoiceNo names it; a document not stored yet is added) with
// everything it posts, as the difference from the document as stored: its lines' stock when it
// turns from quote to invoice, the ledger rows, its customer's (and a former customer's)
// balance and credit left, and the running totals. A document stored before keeps the payments
// recorded against it (its amount paid) and owes its total less them. Lines that turn from quote
// to invoice (or back) are priced by their back orders as store_line prices them, and the
// document's totals then come from its lines as stored; with `total_lines` they always do (the
// caller stored lines that were priced again). Given `as_read`, the document as the caller's form
// read it, a document changed or deleted by another station since is refused, nothing written
// (postings::unchanged_since). `doc` is left as stored.
SaveResult save_document(InvoiceRecord& doc, bool total_lines = false, const InvoiceRecord* as_read = nullptr);

// A new document of a form that reserved its number (`record_no`, the reserved record) is saved
// only while that reservation stands: the record under its number still that one and, unless the
// form posted it since (`as_read`, as save_document takes it), still unsaved. A number deleted at
// another station since, or saved there again under the number, is refused, nothing written.
SaveResult save_reserved_document(InvoiceRecord& doc, int32_t record_no, const InvoiceRecord* as_read = nullptr);

// A new document's form given up: the document deleted as delete_document does for a form (the
// payments made in it taken back), only while the record under `invoice_no` is still the form's
// reservation (`record_no`, unsaved unless `posted_by_form`: its payments posted it); a document
// another station made under the number since is left alone.
Failure give_up_document(int32_t invoice_no, int32_t record_no, bool posted_by_form);

// Takes back everything the document posted and deletes it: its lines' stock and serial
// numbers come back and the lines go, its own ledger rows go (rows of credit memos stay), the
// customer's balance and the running totals lose it. A payment received on it stays on the
// books: its row moves onto the customer's account as the customer's credit, and
// `kept_as_credit` gets the sum so kept; a new document given up in its form (`keep_payments`
// false) takes the payments made in that form back instead. Without `return_stock` the lines go
// with their stock and serial numbers left sold (the goods are gone), the numbers to no invoice;
// what they still owed leaves its item's back order (never delivered, and no line owes it).
// The purchase order that made it names no invoice any more (`closeout::forget_invoice`): a
// caller's own transaction enrols `deleting_files()`.
Failure delete_document(int32_t invoice_no, bool return_stock = true, double* kept_as_credit = nullptr,
                       bool keep_payments = true);

// Voids an invoice (not a quote, not void already): it stays with its lines and amounts, marked
// void on `date` by `salesman`, and takes back everything else it posted, as a delete does; its
// payments stay as the customer's credit, and its amount paid keeps only what credit memos paid.
Failure void_document(int32_t invoice_no, int32_t date, const std::string& salesman,
                     double* kept_as_credit = nullptr);

// The working copies the invoice forms show before anything is stored; their save posts them.
// A copy of `source` under the new document `fresh` (its number, record and date): nothing paid,
// not shipped, not printed, not void, no customer credit taken.
InvoiceRecord copied_document(const InvoiceRecord& source, const InvoiceRecord& fresh);
// The customer's credit applied to a new document: `credit` spent on it, and held as paid.
void apply_customer_credit(InvoiceRecord& doc, double credit);

// Marks the invoice's own ledger row (its charge) with `kind` in FIN:DisplayPaymentTerms, unless
// it carries one already: where the invoice came from ("BACKORDER"). In the caller's transaction.
Failure mark_charge_row(int32_t invoice_no, const std::string& kind);

// The lines of a document in line order.
std::vector<DescriptionRecord> document_lines(int32_t invoice_no);

// A back-ordered line's amount changed by `change` on the back-order form: its item's amount
// back-ordered follows, never below 0 (an item not on file is left alone). In the caller's
// transaction over DESCRIPTION and STOCK; the thread's STOCK buffer is given back.
Failure move_back_order(const std::string& stock_no, double change);

// The back-order form's save of line `record_no`: it now owes `amount_back_ordered` (from 0 to its
// quantity, else refused with nothing written), due on `delivery_date`; `delivered`:
// what it still owed came in, and it owes nothing. It is marked on back order exactly while it
// owes something; its item's back-ordered figure follows by the change (never below 0); no stock
// on hand moves. The line is priced again for what it now charges under the setting as the
// posting reads it (its quantity, or its quantity less what it owes) and its document's terms
// (what it was priced for may be the other setting's charge of the old amount), and the document
// totals its lines again, its charge row, its customer's balance and the running totals following
// (save_document). A line of a quote or a void invoice holds no back order: only its mark may be
// cleared, nothing moves and its amounts stay. Refused: a line or document no longer on file, a
// document still being entered (only reserved), and, given `as_read` (the line as the caller read
// it), a line changed since by another station. In one transaction over posting_files().
Failure change_back_order(int32_t record_no, double amount_back_ordered, bool delivered, int32_t delivery_date,
                         const DescriptionRecord* as_read = nullptr);

// The back-order run for one customer: every back-ordered line the stock now covers moves onto a
// new invoice (its item owes the line nothing; the old line keeps what was delivered), the
// invoice is saved and its charge row marked "BACKORDER". `made` gets its number (0: nothing was
// covered and no invoice was made). In the caller's transaction over posting_files().
Failure invoice_back_orders(const CustomerRecord& customer, const std::string& rep_no, const std::string& rep_name,
                           int32_t today, int32_t& made);

// Hands the recurrence of the invoice on to a new one dated `today`: a copy with its lines (new
// line numbers, its customer's, no serial numbers, no back-order links), unprinted and unpaid,
// posted as one change from nothing through its effects (stock as tracked, back orders by the
// stock now, ledger row, balance, running totals); the old invoice keeps "None". All in one
// transaction (the caller's joined). `created` gets the new number (0: none on file).
Failure renew_invoice(int32_t invoice_no, int32_t today, int32_t& created);

// Takes back everything the credit memos raised against the invoice posted and deletes them; with
// `goods_back` false their returned goods stay in stock. The memo posting registers how one memo
// is taken back (it builds on this posting, not this one on it); the caller's transaction
// enrols the memo files. Cash a memo refunded stays on the customer's account, the sum in
// `refunded`.
using MemoTakeBack = Failure (*)(int32_t memo_no, bool take_out_stock, double* refunded);
void set_memo_take_back(MemoTakeBack take_back);
Failure take_back_memos(int32_t invoice_no, bool goods_back, double* refunded = nullptr);

// The credit memos written against the invoice, by number.
std::vector<int32_t> memos_against(int32_t invoice_no);
// The purchase order that made the invoice (names it), 0 for none.
int32_t order_naming(int32_t invoice_no);

// The credit memo standing (not void) whose line returns the serial number to stock, 0 for none.
// The memo posting registers the reading, as for the take-back above.
using MemoReturning = int32_t (*)(const std::string& stock_no, const std::string& serial);
void set_memo_returning(MemoReturning returning);

}  // namespace postings::sales
