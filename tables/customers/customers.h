#pragma once
// The customer windows.
//
// BRW_CUSTOMER: the list of all customers (single instance; opened by the menu program on a
// thread of its own). Posts 1027 as it opens and closes, 1032 after each new highlighted row and
// as it closes, with GLO.CUSTOMERNO, GLO.CUSTOMEREMAILADDRESS, GLO.CUSTOMERWEBSITEADDRESS and
// GLO.QBEFILTER set just before.
// BRW_GETCUSTOMER: the picker; GLOBALREQUEST 4 and the caller word in GLO.SELECTSTRING; answers
// 1 with the chosen customer in the thread's CUS buffer.
// UPD_CUSTOMER: the customer form (GLOBALREQUEST 1, 2, 3, 6; answer in GLOBALRESPONSE).
#include <string>

void BRW_CUSTOMER();
void BRW_GETCUSTOMER();
void UPD_CUSTOMER();
// The ledger of the customer in the CUS buffer, and its payment form.
void BRW_CUSTOMERFINANCEHISTORY();
void UPD_CUSTOMERFINANCEHISTORY();
// The tagged selection of customers (tag list 1) for the purpose its caller set in GLO.STARTUP
// just before; the code chooses the caption and what Print starts.
void BRW_GETCUSTOMERPRINTBILLINGLABELINVENTORYENVELOPE();
// Standard memos: the list (a picker with GLOBALREQUEST 4, or with the document codes 12-14,
// which then print the document with the chosen memo in GLO.MEMOS) and its form.
void BRW_STANDARDMEMO();
void UPD_STANDARDMEMO();

namespace tables::customers {

inline constexpr int kEventBrowse = 1027;     // the customer browse opened or closed
inline constexpr int kEventSelection = 1032;  // a new highlighted customer

// The tagged selection opened for the purpose `code` (a GLO.STARTUP code), which it keeps
// while it is open; for callers on another thread than the one that set GLO.STARTUP.
void select_customers(int code);

// The customer highlighted in the open customer list; "" while the list is closed. Other
// windows leave customer numbers in GLO.CUSTOMERNO too: only this one is the list's.
std::string highlighted_customer();

// The web-site button's target: http and https addresses, and bare host names (taken as http);
// "" for anything else.
std::string web_address(const std::string& address);

// Rules of the customer form that do not need the window.
// The number a new customer gets from the name or company and the reserved record number.
std::string derived_customer_no(const std::string& last_name, const std::string& company, int32_t record_no);
// The printed name from last and first name ("" when both are blank: unchanged).
std::string printed_name(const std::string& last_name, const std::string& first_name);
// The postal bar-code value: the code's digits (at most 10 characters) and a check digit.
std::string postal_barcode_value(const std::string& zip);

}  // namespace tables::customers
