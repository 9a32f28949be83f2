#pragma once
// The check book and the business expenses.
//
// BRW_CHECKBOOK: the check register (single instance; the menu program opens it on a thread of
// its own). BRW_GETCHECKBOOK: the smaller check book list the business expenses open. Both add,
// change and delete through UPD_CHECKBOOK (GLOBALREQUEST 1, 2, 3, 6; answer in GLOBALRESPONSE),
// which keeps the running totals of TOTALINV record 18 in the same transaction as the entry.
// BRW_RECONCILECHECK: the tagged selection of entries (tag list 8) that reconciles them; opened
// by name with the argument "print" (or through select_checks) it chooses checks to print.
// BRW_BUSINESSEXPENSE / UPD_BUSINESSEXPENSE: the business expenses and their form (record 17).
#include <string>

void BRW_CHECKBOOK();
void BRW_GETCHECKBOOK();
void UPD_CHECKBOOK();
void BRW_RECONCILECHECK();
void BRW_BUSINESSEXPENSE();
void UPD_BUSINESSEXPENSE();

namespace tables::bookkeeping {

// What the check selection is opened for; it keeps it while it is open.
enum class CheckSelection { Reconcile, Print };
void select_checks(CheckSelection mode);

inline constexpr int kEventExpenseSelection = 1031;  // a new highlighted expense, and closing

// The query of the open business expense list as filter text ("" when none is open). The
// list keeps it to itself: whoever starts an expense report hands it over with
// start_expense_report, never through the process-wide query variable.
std::string expense_query();
// Starts the report on a thread of its own with the expense list's query as its parameter.
void start_expense_report(const std::string& report);

}  // namespace tables::bookkeeping
