#pragma once
// The stock form.
//
// UPD_INVENTORY: adds, changes, shows or deletes the stock item in the thread's STO buffer
// (GLOBALREQUEST 1, 2, 6, 3; answer in GLOBALRESPONSE). Registered as "UPD:INVENTORY".
// An insert stays open for the next item (batch entry).
//
// What a save writes goes in one transaction with the item, through postings/inventory.h: the
// receipt rows of the stock received on the form (one per quantity that reached the on-hand
// amount), the stock taken from the components of a special item (by the signed change of the
// kit's on-hand amount, each kit at its own save), and the count of stock items. Nothing of it
// is written when the item is not saved.

void UPD_INVENTORY();

namespace tables::inventory {

// Unit cost after `added` items at `new_cost` join `on_hand` items at `old_cost`: the weighted
// average while both quantities are above 0; the new cost when nothing is on hand; the old cost
// when nothing is added (a negative quantity leaves at the cost it had).
double average_cost(double on_hand, double old_cost, double added, double new_cost);

// Price 1 marked up from the cost: the mark-up rounded to cents, added to the cost.
double marked_up_price(double cost, double markup_percent);


}  // namespace tables::inventory
