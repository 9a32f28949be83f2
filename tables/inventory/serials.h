#pragma once
// The serial numbers of a stock item.
//
// BRW_GETINVENTORYSERIALNO: the picker. The caller loads the item into the thread's STO buffer
// (and may clear tag list 11 and set GLO.TESTDATA to 0); the person tags serial numbers in stock
// of that item. Tags stay in list 11 whichever way the window is left; Close sets GLO.TESTDATA
// to 1; the answer is always cancelled.
// BRW_INVENTORYSERIALNO: every serial number of the item in the STO buffer with its counts; on
// close the item's quantity on hand and tracking flag follow the serial numbers. Opened with
// GLOBALREQUEST 4 it offers Select: a serial number in stock chosen answers 1 and stays in the
// thread's SEN buffer.
// UPD_INVENTORYSERIALNO: the form of one serial number (GLOBALREQUEST 1, 2, 3, 6).
#include <string>

void BRW_GETINVENTORYSERIALNO();
void BRW_INVENTORYSERIALNO();
void UPD_INVENTORYSERIALNO();

namespace tables::inventory {

// The picker for the item `stock_no`; true when the person left it with Close. It sets
// GLO.TESTDATA as the exported picker does.
bool pick_serial_numbers(const std::string& stock_no);

}  // namespace tables::inventory
