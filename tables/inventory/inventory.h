#pragma once
// The stock lists.
//
// BRW_INVENTORY: the list of all stock items (single instance; opened by the menu program on a
// thread of its own). Posts 1033 after each new highlighted item (GLO.STOCKNO and GLO.QBEFILTER
// set just before) and as it closes. Add, change, delete and copy go through UPD:INVENTORY; the
// item's special-item components, serial numbers and histories are called by their names with
// the item in the thread's STOCK buffer, in GLO.STOCKNO and as their first parameter.
// BRW_GETINVENTORY: the picker; GLOBALREQUEST 4 and the caller word in GLO.SELECTSTRING
// ("Invoice", "CreditMemo", "PurchaseOrder", "VendorInventory"); answers 1 with the chosen item
// in the thread's STO buffer (the whole record).
// BRW_GETINVENTORYPRINTLABLEALLONHAND: the tagged selection of stock items (tag list 5) for the
// purpose its caller set in GLO.STARTUP just before.
// WIN_REMOVEINVENTORYRECORD: removes the stock items tagged in list 5 (started by the selection
// with code 40); needs the stock list's Delete right.
#include <cstdint>
#include <string>

namespace abc {
class ErrorClass;
}

void BRW_INVENTORY();
void BRW_GETINVENTORY();
void BRW_GETINVENTORYPRINTLABLEALLONHAND();
void WIN_REMOVEINVENTORYRECORD();

namespace tables::inventory {

inline constexpr int kEventStockSelection = 1033;  // a new highlighted stock item, or the list closed
inline constexpr int kStockDeleteRight = 1u << 3;   // "Delete" of "Brw:Inventory"

// The tagged selection opened for the purpose `code` (a GLO.STARTUP code), which it keeps while
// it is open.
void select_stock(int code);

// Rules of the stock lists that do not need a window.
// The stock number of a copy: the original's, clipped, followed by "-1", cut to 20 characters.
std::string copy_stock_no(const std::string& stock_no);
// Whether the picker refuses an item for the caller: an invoice, an item that tracks its stock,
// selling out of stock prohibited, and on hand below the minimum or exactly 0.
bool out_of_stock_refused(const std::string& caller, bool do_not_track, bool prohibit_selling, double on_hand,
                          double minimum);
// Whether a row is drawn red: the red-line setting on, the item tracks its stock and its on-hand
// amount is at or below its minimum.
bool red_line(uint8_t red_line_setting, bool do_not_track, double minimum, double on_hand);

// Deletes a stock item with what it leaves behind (postings::inventory::remove_stock_dependants)
// and takes it out of the stock count (`recount`: the count is set to the items on file; else it
// is lowered by one, for runs over many items), all in one transaction; a failure is reported
// through `errors` once the files are given back. Gone: the item was no longer on file.
enum class DeleteResult { Deleted, Gone, Failed };
DeleteResult delete_stock_item(abc::ErrorClass* errors, const std::string& stock_no, bool recount);

}  // namespace tables::inventory
