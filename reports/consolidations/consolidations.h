#pragma once
// The consolidations: tables of listing declarations (reports/listing) over the customer ledger,
// the invoice lines, the purchase order lines, the check book, the vendor ledger and the
// business expenses. Their rows feed group footers; nothing here places a control or adds a sum.
#include <string>
#include <vector>

#include "reports/listing/listing.h"

namespace reports::consolidations {

// Every member, for the tests and the menu.
std::vector<const listing::Listing*> members();
// A member by its exported name ("PRN:CONSOLIDATIONDAILYSALE"); nullptr when none.
const listing::Listing* member(const std::string& name);

// The payment kind a ledger row's amount goes to (its stored text, trailing blanks ignored,
// letter case significant), by the row's credit memo; Kind::None when it goes to none.
enum class Kind { Checks, OnAccount, Amex, Debit, Diners, Discover, MasterCard, Visa, MoneyOrders, Cash, PayPal,
                  CreditCards, WireTransfers, Credit, CreditMemos, None };
Kind payment_kind(const std::string& text, bool credit_memo);

// Shared by the members: the English name of a month 1 to 12 ("" for another number); the
// clause that takes the lines of the whole months from the period's first through its last (a
// range across a year end takes every month between); a column of a field with its picture.
std::string month_name(int month);
std::string whole_months(const std::string& date_field);
listing::Column field_column(const char* caption, const char* field, int width, std::string picture = {});
// A member over `file` in `key` order that asks for a date range, with closing totals.
listing::Listing dated_member(const char* procedure, const char* title, const char* progress, const char* file_word,
                              const char* file, const char* key);

// The tables, one per family.
const std::vector<listing::Listing>& sales_members();
const std::vector<listing::Listing>& stock_sold_members();
const std::vector<listing::Listing>& purchase_members();
const std::vector<listing::Listing>& check_members();
const std::vector<listing::Listing>& expense_members();

}  // namespace reports::consolidations
