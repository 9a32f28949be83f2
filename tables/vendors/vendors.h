#pragma once
// The vendor windows.
//
// BRW_VENDOR: the list of all vendors (single instance; opened by the menu program on a thread
// of its own). Posts 1042 to thread 1 after each new highlighted vendor and as it closes, with
// GLO.VENDORNAME, GLO.VENDORACCOUNTNO, GLO.VENDOREMAILADDRESS, GLO.VENDORWEBSITEADDRESS set.
// BRW_GETVENDOR: the picker; GLOBALREQUEST 4 and the caller word in GLO.SELECTSTRING
// ("Inventory", "PurchaseOrder"); answers 1 with the chosen vendor, whole, in the VEN buffer.
// UPD_VENDOR: the vendor form (GLOBALREQUEST 1, 2, 3, 6; answer in GLOBALRESPONSE).
// BRW_VENDORFINANCEHISTORY / UPD_VENDORFINANCEHISTORY: the ledger of the vendor in the VEN
// buffer and its payment form.
// BRW_VENDORINVENTORYHISTORY: the order lines bought from the vendor named in GLO.VENDORNAME.
// BRW_VENDORINVENTORY: the stock items of the vendor named in GLO.VENDORNAME when it starts.
// BRW_GETVENDORPRINTLABELINVENTORY: vendors tagged in tag list 6 for the report GLO.STARTUP names.

#include <string>

void BRW_VENDOR();
void BRW_GETVENDOR();
void UPD_VENDOR();
void BRW_VENDORFINANCEHISTORY();
void UPD_VENDORFINANCEHISTORY();
void BRW_VENDORINVENTORYHISTORY();
void BRW_VENDORINVENTORY();
void BRW_GETVENDORPRINTLABELINVENTORY();

namespace tables::vendors {

inline constexpr int kEventVendor = 1042;  // a new highlighted vendor, or the vendor browse closed

// The vendor stock browse for the vendor `name` (account number `account`), which it keeps while
// it is open whatever other windows put into GLO.VENDORNAME meanwhile.
void vendor_inventory(const std::string& name, const std::string& account);

// The tagged vendor selection opened for the purpose `code` (a GLO.STARTUP code), kept while open.
void select_vendors(int code);

}  // namespace tables::vendors
