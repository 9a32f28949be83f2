#pragma once
// What the stock windows write besides the item itself: the stock a kit's components give, the
// received-stock rows of stock added on the stock form, the stock count (TOTALINV record 21) and
// what a deleted item leaves behind. The writes are quiet and belong in the caller's transaction
// with the item's own write (STOCK, SPECIAL, STSTREND, SERIALNO and TOTALINV as each needs them
// open); the caller reports a failure once the transaction has ended.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "postings/posting.h"

namespace postings::inventory {

// The stored on-hand amount of an item, 0 when it is not on file. The thread's STOCK buffer
// keeps what it held.
double stored_on_hand(const std::string& stock_no);
// Changes the stored item and writes it when `change` says it changed something; the thread's
// STOCK buffer keeps what it held. An item not on file is left alone.
Failure change_stored_item(const std::string& stock_no, const std::function<bool(StockRecord&)>& change);

// A component row stored, changed or deleted: `before` is the row as stored until now (nullptr
// for a new row), `after` the row from now on (nullptr for a deleted one). The kits on hand (the
// special item's stored amount) contain their components: a stored row takes kits x its amount
// from its component's on hand, a deleted row gives that back, a changed one moves the
// difference. A component's back order is what its invoices' lines owe: no row moves it.
Failure move_row_stock(const SpecialRecord* before, const SpecialRecord* after);

// Stock received on the stock form: one received-stock row per quantity, on its day.
struct Receipt {
    double quantity = 0;
    int32_t date = 0;
};
Failure store_receipts(const StockRecord& item, const std::vector<Receipt>& receipts);

// Record 21 set to the number of stock items: those with a stock number (a reserved new record
// has none). A missing record is left alone.
Failure count_stock();
// Record 21 one item fewer, never below 0 (for runs over many items, counted again at the end).
// False with the error set when the write failed.
bool count_removed_stock();

// ---- The count of an item's serial numbers ----
// The stock item keeps how many serial numbers it has and how many of them are in stock
// (SerialNoCount and SerialNoInStock, kept while SerialNoCounted is 1), so that its list shows
// them without reading them all: every posting that adds, sells, returns or deletes one moves
// them in its transaction. An item stored without them (new, made again, converted) has them
// counted once, by the first posting or list that needs them.
struct SerialCounts {
    int32_t all = 0;
    int32_t in_stock = 0;
    bool operator==(const SerialCounts&) const = default;
};
// `convert`'s recount: `item` (a buffer it writes) keeps the count of its serial numbers from
// now on, counted row by row; false when the read failed (the item left as it was).
bool keep_serial_counts(StockRecord& item);
// The item's serial numbers counted row by row (SERIALNO open; its buffer kept). nullopt with
// the error set when the read failed.
std::optional<SerialCounts> count_serials(const std::string& stock_no);
// After writes to the item's serial numbers that added `all` of them and `in_stock` of those in
// stock (negative: taken away): a count kept moves by them; one not kept is counted now (the
// writes included) and kept from then on. An item not on file keeps nothing. STOCK and
// SERIALNO in the caller's transaction; the STOCK buffer keeps what it held.
Failure move_serial_counts(const std::string& stock_no, int32_t all, int32_t in_stock);
// What the item's serial numbers count, for its list: the count kept, or, when there is none
// yet, counted and kept in a posting of its own; an item not on file is counted. nullopt with
// the error set when a read or the write failed.
std::optional<SerialCounts> serial_counts(const std::string& stock_no);
// A serial number stored, changed or deleted on its form: `before` as stored until now (nullptr
// for a new one), `after` from now on (nullptr for a deleted one). Its item's count follows.
Failure move_serial_row(const SerialNoRecord* before, const SerialNoRecord* after);
// A serial number sold (out of stock) keeps its number and item while a document holds it (the
// document's line names it, and a void gives it back): renamed, moved or deleted on its form it is
// refused, naming the invoice where it names one. `before` as stored until now, `after` nullptr
// for a delete.
Failure refuse_sold_serial_change(const SerialNoRecord& before, const SerialNoRecord* after);

// ---- The figure on hand starts from ----
// An item keeps the units on hand that no stored movement accounts for (`OpeningAmount`, kept
// once `OpeningKept` is 1): its first figure, the stock form's and the mass change's counts, the
// numbers added on the serial form, and what a delete that leaves the goods takes from the
// documents. On hand is then that figure plus its received-stock rows, less its live invoice
// lines, plus its memos' returns, less what the kits on hand hold of it. An item stored before
// the figure was kept has none (0) until `convert` keeps it.
//
// The units on hand that move without a movement of their own: the opening figure follows (an
// item not on file is left alone). STOCK in the caller's transaction; its buffer kept.
Failure move_opening(const std::string& stock_no, double units);
// A kit's `units` left stock by a document (negative: came back): its components went with them,
// so each component's opening figure moves by units x the row's amount out (SPECIAL read, opened
// when the caller has not). The kit itself and a component not on file are skipped.
Failure components_leave(const std::string& kit, double units);
// Its units on order that no open order holds (`OnOrderKept`, read with `OpeningKept` as the
// marker): what orders deleted with their units left on order still had on order.
//
// A new item's figure on hand as its first: its opening figure kept as its on hand less what the
// stored movements of its number make of it (`moved`: its received rows, and the lines, memos'
// returns and kits on hand that named the number before stock knew it).
void open_item(StockRecord& item, double moved);
// An item as an import writes it (`before` as stored, nullptr for a new one): a new one's on hand
// is its first figure, beside `moved`, what the stored movements make of its number (read once a
// run: movements_for_import); a stored one's change of on hand moves its opening figure, kept as
// it was (its units kept on order too). A stored item counted by its serial numbers keeps the on
// hand they give, as the count does: true when the file's figure was set back so.
bool import_figures(StockRecord& item, const StockRecord* before, double moved);
// The same import's kit: after it wrote the item (`before` as stored until then, nullptr for a
// new one; `after` as written), a kit's components move by what its kits on hand hold more or
// less (kits x each row, a row of a component not on file skipped), as the stock form's count
// moves them. `movements`, the run's reading of the stored movements (movements_for_import),
// follows what the kits now hold. SPECIAL read (opened here when there and not open), STOCK in
// the caller's transaction; the buffers are kept.
Failure import_components(const StockRecord* before, const StockRecord& after,
                          std::map<std::string, double>* movements);
// Every item whose opening figure is not kept yet (stored before it was, or as a fixture states
// it) keeps one: its on hand less what the stored movements make of it (the receipts' rows, the
// live invoices' lines by their documents' effects, the memos' returns, the kits on hand), and
// its units on order less what its open orders hold (never below 0) as kept on order. An
// item already keeping one is left alone, so a fault since shows. STOCK, STSTREND, INVOICE,
// DESCRIPTION, CREDIT, CRSCRIPTION, SETUP open (SPECIAL, PURORDER and PURDESCRIPTION opened
// when there and not open), STOCK in the caller's transaction;
// the buffers are kept. `kept` counts the items given one.
Failure keep_openings(int* kept = nullptr);
// What the stored movements add on hand, by the upper-case stock number (the same files open).
std::map<std::string, double> stored_movements();
// The same for a run that keeps only STOCK open (the import): the other files it reads are
// opened here when there, every buffer kept.
std::map<std::string, double> movements_for_import();
// One item's share of stored_movements(), read by its stock number's keys where the files have
// them (its received rows, the documents with lines of it), the memo lines and kit rows read
// whole; the files it reads are opened here when there, every buffer kept.
double stored_movements_of(const std::string& stock_no);
// After a run that removed documents, rows or lines and left the stock as it was (the closeout):
// each item's opening figure takes what the movements removed had made of it, `before` being
// stored_movements() before the run. STOCK in the caller's transaction.
Failure carry_movements(const std::map<std::string, double>& before);

// ---- A stock item's whole effects ----
// What an item as stored accounts for: its own units on hand (a serial-tracked item's are its
// numbers in stock, which their own postings move), the units of each component its kits on hand
// hold (kits x the row's amount) and its place in record 21. Every operation on the item reads
// them before and after and posts their difference; nothing else writes its stock figures.
struct ItemEffects {
    double on_hand = 0;
    std::map<std::string, double> components;  // by the component's stock number as its row spells it
    int32_t counted = 0;                        // 1: it has a stock number
};
// `rows` are the item's kit rows (SPECIAL); only a special item's count.
ItemEffects effects_of(const StockRecord& item, const std::vector<SpecialRecord>& rows);
// Whether the item's on hand is its serial numbers in stock (tracked by serial number and stock).
bool counted_by_serials(const StockRecord& item);
// The item's kit rows as stored (SPECIAL open; its buffer kept).
std::vector<SpecialRecord> kit_rows(const std::string& stock_no);

// The figures postings own: on hand, back-ordered, on order and the serial numbers' counts. A
// form writes an item with them as stored (`keep_figures` copies them from `stored` into `typed`)
// and leaves their moves to the postings.
void keep_figures(StockRecord& typed, const StockRecord& stored);
// A copy of an item as a new one: the figures and flags of what the original received, sold and
// holds cleared (it has received nothing and holds no serial numbers of its own).
void start_copy(StockRecord& copy);
// A serial number as its form starts a new one: of the item `stock_no`, in stock, sold to none.
void new_serial_number(SerialNoRecord& number, const std::string& stock_no);

// The stock form's save, after the form wrote the item with its figures as stored (`stored`:
// nullopt for a new item): `added` units go on hand (received, typed or, for a kit, built;
// negative: counted down or taken apart), a kit's components give what the added kits hold, the
// received rows are written and a new item counted in record 21. STOCK, SPECIAL, STSTREND and
// TOTALINV in the caller's transaction.
Failure save_item(const std::optional<StockRecord>& stored, const std::string& stock_no, double added,
                  const std::vector<Receipt>& receipts);
// The mass change's count of an item: its on hand set to `on_hand`, a kit's components moving by
// the kits it adds or takes away. A serial-tracked item keeps the on hand its numbers give.
// STOCK and SPECIAL in the caller's transaction.
Failure count_item(const std::string& stock_no, double on_hand);
// The serial-number list's close: an item with numbers in stock becomes tracked by them (its on
// hand their count from then on, which their postings keep); one with none left stops being
// tracked. The item's buffer `shown` (a form's unsaved item) follows when it is that item.
Failure settle_serial_item(const std::string& stock_no, StockRecord* shown);

// What a deleted stock item (`item`, as stored before the delete) leaves behind: every SPECIAL
// row of the item goes, giving its component on hand what the kits on hand held of it (kits x the row's
// amount; a component that no longer exists keeps its row), and every SERIALNO row of the item is
// deleted. False with the error set when a write failed.
bool remove_stock_dependants(const StockRecord& item);

}  // namespace postings::inventory
