#pragma once
// Posting of purchase orders: what an order, its lines, its receipts and its payments do to the
// other files, applied as the difference from what is stored (storing the same thing twice posts
// nothing the second time), each in one transaction (a failure writes nothing).
//
// What is stored, by definition:
//   - A line of an order that is not void has put its quantity on order for its stock item
//     (when the item's stock is tracked): STO.BackOrderAmount holds it, STO.BackOrdered is set,
//     and the customers' back-ordered amount was lowered by it (not below 0).
//   - An order whose date is 0 is a number reserved by an open form and has posted nothing else.
//     Any other order that is not void is posted: it has its own ledger row in VENFIN
//     (CheckPurchaseOrder 1, AMOUNTTOTAL the order's total, AmountDue the total less what was
//     paid on that row), adds what it still owes to its vendor's balance, and counts with its
//     amounts in the running totals 2, 15 (with a customer last name), 16 (with a sales
//     representative) and 22 (with an invoice number). Every order counts in their item counts.
//   - A payment is a VENFIN row of the order: the order's amount paid is the sum of its rows'
//     payments, its amount owed the total less that; a payment also has its business-expense
//     record (unless declined) and adds to running total 17.
//   - A received-stock row marked "U" has put its last amount received into stock (and off order,
//     never more than was due on it); it is posted again only once a new amount is entered.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "postings/sales.h"

namespace postings::purchasing {

using sales::Failure;

// Opens, on this thread and for the object's life, every file the postings read and write.
class OrderFiles {
public:
    OrderFiles();
    ~OrderFiles();
    OrderFiles(const OrderFiles&) = delete;
    OrderFiles& operator=(const OrderFiles&) = delete;

private:
    std::vector<abc::FileManager*> opened_;
};

// The lines of an order in line order.
std::vector<PurDescriptionRecord> order_lines(int32_t order_no);

// ---- The whole effects of an order ---------------------------------------------------------
// An order with its lines and received-stock rows, as stored or as an operation leaves it. With
// no order the lines hold their stock as a live order's would (a line stored before its order).
struct OrderState {
    std::optional<PurOrderRecord> order;
    std::vector<PurDescriptionRecord> lines;
    std::vector<StstrendRecord> receipts;
};
// What the order accounts for:
//   - per stock item (by stock number, upper case) the units its lines keep on order while the
//     order is not void: a line's quantity, or once receiving has made its item's rows, what they
//     still have due (never below 0);
//   - a posted order's own VENFIN row (CheckPurchaseOrder 1, its total; what it still owes is its
//     total less what that row was paid, read when it is written);
//   - the vendor whose balance its rows make up (the balance is what the vendor's rows add to);
//   - its share of running totals 2, 15, 16 and 22 when posted.
struct OrderEffects {
    struct Item {
        std::string stock_no;  // as its lines spell it
        double on_order = 0;
    };
    std::map<std::string, Item> items;
    std::optional<VenFinRecord> own_row;
    std::set<std::string> vendors;
    std::map<int, TotalInvRecord> totals;
};
OrderEffects effects_of(const OrderState& s);
// The order, its lines and its rows as stored (the posting's files open); `order` given: that
// record in place of the stored one (a form's, not saved yet).
OrderState order_state(int32_t order_no, const PurOrderRecord* order = nullptr);
// Writes the difference of the effects, in the caller's transaction: each item's units on order
// (a receipt, `received`, clears the item's order mark; units put on order mark it with `date`
// and the order), the order's own row, its vendors' balances as their rows now give them, and the
// running totals with the count of orders when `recount`.
struct PostOptions {
    int32_t date = 0;
    bool received = false;
    bool recount = false;
};
Failure post_effects(int32_t order_no, const OrderEffects& before, const OrderEffects& after, const SetUpRecord& set,
                    const PostOptions& options = {});

// Stores a line: `stored_quantity` is the quantity the stored line holds (0 for a new one);
// `create_item`: the line's stock number names no item and a new item is made for it (with
// nothing on hand until it is received; the line is marked as a new item). The stock item's
// on-order figures move by the difference. `line` is left as stored.
Failure store_order_line(PurDescriptionRecord& line, const PurOrderRecord& order, bool create_item);

// The stock side alone, for a form that writes the line itself in the caller's transaction
// (enrol order_files()): `stored_record_no` names the line as stored (0 for a new one).
// Given `held`, the order as its form holds it, nothing is written unless it still stands so
// (postings::held_document_stands: another station may have deleted it, or taken a new one's
// number away and given it again) and a stored line is still one of its lines.
Failure post_line_stock(int32_t stored_record_no, PurDescriptionRecord& line, const PurOrderRecord& order,
                       bool create_item, const HeldDocument* held = nullptr);
// This thread's instances of the files an order posting writes (for a caller's transaction).
std::vector<rt::file::File*> order_files();

// Whether the stock item that a "new item" line created is used by nothing but that line (no
// other order line, no invoice line, nothing received or on hand), so it may go with the line.
bool new_item_unused(const std::string& stock_no, int32_t line_record_no);

// Deletes a line and takes its quantity off order; the items in `drop_items` are deleted.
// `held` as for post_line_stock.
Failure delete_order_line(int32_t record_no, const std::set<std::string>& drop_items,
                          const HeldDocument* held = nullptr);

// Copies the lines of order `from` to `order` (each a new line, its stock put on order).
Failure copy_order_lines(int32_t from, const PurOrderRecord& order);

// The working copies the order forms show before anything is stored; their save posts them.
// A copy of `source`'s header under the new order `fresh` (its number and record): nothing paid,
// not printed, no invoice, not shipped, received or void.
PurOrderRecord copied_order(const PurOrderRecord& source, const PurOrderRecord& fresh);
// A new payment row of the order offering what the order owes.
void offer_payment(VenFinRecord& row, const PurOrderRecord& order);

// The customer invoice made from an order: the header and the lines whose stock items exist,
// with their prices, amounts and taxes; nothing is stored until the order is saved with it.
struct InvoiceFromOrder {
    InvoiceRecord header;
    std::vector<DescriptionRecord> lines;
    // Whether the customer's credit left would then be 0 or less (with a credit limit).
    bool over_credit_limit = false;
};
// The order form works it out (tables/purchasing/order_invoice.h).

// Stores the order (a reserved or new one is completed, a stored one changed) with its ledger
// row, its vendor's balance and the running totals, as the difference from what is stored;
// with `invoice`, the customer invoice is made and posted in the same transaction and the order
// carries its number. The payments recorded against the order stay. `order` is left as stored.
// Given `as_read`, the order as the caller's form read it, an order changed or deleted at another
// station since is refused, nothing written (postings::unchanged_since).
Failure save_order(PurOrderRecord& order, InvoiceFromOrder* invoice = nullptr, const PurOrderRecord* as_read = nullptr);

// A new order of a form that reserved its number (`record_no`, the reserved record) is saved only
// while that reservation stands: the record under its number still that one and, unless the form
// posted it since (`as_read`, as save_order takes it), still unsaved. A number deleted at another
// station since, or saved there again under the number, is refused, nothing written.
Failure save_reserved_order(PurOrderRecord& order, int32_t record_no, InvoiceFromOrder* invoice = nullptr,
                            const PurOrderRecord* as_read = nullptr);

// A new order's form given up (delete_order as the form asks it), only while the record under
// `order_no` is still the form's reservation (`record_no`, unsaved unless `posted_by_form`: its
// payments posted it); an order another station made under the number since is left alone.
Failure give_up_order(int32_t order_no, int32_t record_no, bool posted_by_form, const std::set<std::string>& drop_items);

// Takes back everything the order posted and deletes it with its lines, received-stock rows
// and ledger rows. `return_stock`: the lines' quantities come off order (a received or void
// order leaves the stock alone whatever is asked); `drop_items`: new items deleted with them;
// `undo_payments`: the payments' business-expense records and running total 17 are taken back
// too (an order given up before it was ever saved).
Failure delete_order(int32_t order_no, bool return_stock, const std::set<std::string>& drop_items,
                    bool undo_payments);

// Whether an order may be voided: not void already, and not received while still owed.
bool can_void(const PurOrderRecord& order);
// Voids the order: it keeps its lines and amounts, marked void on `date` by `salesman`; its
// lines come off order (new items in `drop_items` deleted), its unposted received-stock rows
// and its own ledger row go, and it leaves its vendor's balance and the running totals' amounts.
// The payments made stay on record.
Failure void_order(int32_t order_no, int32_t date, const std::string& salesman,
                  const std::set<std::string>& drop_items);

// Makes the received-stock rows of an order from its lines when it has none yet; returns the
// number of rows made.
int make_receipt_rows(int32_t order_no);
// Whether a received-stock row still has something to receive (not posted, or still due).
bool still_due(const StstrendRecord& row);
// Whether the row's amount received waits to be posted: entered and not posted since. A posted
// row is marked "U"; entering an amount anew (the receive-amounts form's save) clears the mark,
// so posting the row again without a new amount brings nothing in twice.
bool awaits_posting(const StstrendRecord& row);
void enter_receipt(StstrendRecord& row);
// Posts the received-stock rows `record_nos` into stock in one transaction: each row whose amount
// awaits posting puts its amount received on hand (cost by the company's rule) and off order (at
// most what was due), and is marked "U", dated `today` and lowered by what it received; the order
// takes the date. Rows posted since their amount was entered, and missing ones, are passed over. With nothing posted the order takes
// `untagged_date` instead (the date of the row the list shows; 0 leaves the order as it is).
// Returns how many rows were posted.
struct ReceiptResult {
    Failure failure;
    int posted = 0;
};
ReceiptResult receive_rows(const std::vector<int32_t>& record_nos, int32_t order_no, int32_t today,
                           int32_t untagged_date = 0);

// A payment of the order in VENFIN: `row` is the row to store (RECORDNO 0 for a new one) and
// `stored_amount` the payment the stored row holds. Refused before anything is written when the
// order owes nothing apart from this payment (PaidOff). The order's paid and owed amounts, its
// vendor's balance, the business-expense record and running total 17 move by the difference.
enum class PaymentResult { Stored, PaidOff, NoOrder, Failed };
struct PaymentOutcome {
    PaymentResult result = PaymentResult::Failed;
    Failure failure;
};
// `as_read`: the row as the form read it (nullptr for a new one); changed or deleted by another
// station since, the save is refused and nothing written (postings::unchanged_since).
PaymentOutcome store_payment(VenFinRecord& row, double stored_amount, const VenFinRecord* as_read = nullptr);
// Deletes a payment row and takes back what it did.
Failure delete_payment(int32_t record_no);

}  // namespace postings::purchasing
