// The business expense reports: the expenses entered in a period (or the expense list's query),
// by date and by category, and those due or paid in a period, each under the date it reports.
#include "data/dictionary/dictionary.h"
#include "platform/rt/strings.h"
#include "reports/consolidations/consolidations.h"

namespace reports::consolidations {

using namespace listing;

namespace {

Column amount(const char* caption, const char* name, int width, std::string picture = kMoney) {
    return {.caption = caption, .width = width, .cell = {.field = name, .picture = std::move(picture)}, .sum = Sum::Stored};
}

Listing expenses(const char* procedure, const char* title, const char* progress, const char* key) {
    return dated_member(procedure, title, progress, "Account", "ACCOUNT", key);
}

// By entry date or by category: the expense list's query, else the entry dates asked.
Listing consolidation(bool by_category) {
    Listing l = by_category ? expenses("Prn:BusinessExpenseConsolidationByCategory",
                                       "Business Expense Consolidation by Category Report",
                                       "Printing Business Expense Consolidation", "ACC:Category_Key")
                            : expenses("Prn:BusinessExpenseConsolidation", "Business Expense Consolidation Report",
                                       "Printing Business Expense Consolidation", "ACC:Date_Key");
    l.filter = FilterKind::Query;
    l.clause = "ACC:Date>=Glo:StartDate and Acc:Date<=Glo:EndDate";
    l.prompt_unless_query = true;
    l.landscape = true;
    l.totals_label = "Totals:";
    if (by_category) l.columns.push_back(field_column("", "ACC:Date", 800, kDate));
    const Column rest[] = {
        {.caption = "Description", .width = by_category ? 2700 : 2600, .cell = {.field = "ACC:Description", .wrap = true}},
        field_column("Payment Type", "ACC:DisplayPaymentTerms", 1400),
        field_column("Check #", "ACC:CheckNo", 900, "@n010b"),
        field_column("Money Order #", "ACC:MONEYORDERNO", 1300),
        amount("W/O Tax", "ACC:AmountWOTax", 1000),
        amount("Tax", "ACC:AmountTax", 1100, kMoney4),
        amount("Amount", "ACC:AmountPaid", 1000),
    };
    if (!by_category) l.columns.push_back(field_column("Category", "ACC:Category", 1600));
    l.columns.insert(l.columns.end(), std::begin(rest), std::end(rest));
    if (by_category)
        // Categories that differ in letter case alone are one category, as the key orders them.
        l.groups = {{.key = [] { return Value(rt::UPPER(rt::CLIP(ACC.Category))); }, .header = "Category:",
                     .label = [] { return Value(rt::CLIP(ACC.Category)); }, .footer = "Category Totals:"}};
    else
        l.groups = {{.field = "ACC:Date", .label_picture = kDate, .sums = false}};
    return l;
}

// Due in the period, under its due date; paid in the period, under the date it was entered
// with the date it was paid (no key orders by the paid date, so its rows come in entry order).
Listing due_or_paid(bool paid) {
    Listing l = paid ? expenses("Prn:BusinessExpensePaid", "Business Expenses Paid  Report", "Printing Business Expenses Paid",
                                "ACC:Date_Key")
                     : expenses("Prn:BusinessExpenseDue", "Business Expenses Due  Report", "Printing Business Expenses Due",
                                "ACC:DateDue_Key");
    l.filter = FilterKind::Fixed;
    if (paid) {
        l.clause = "ACC:DatePaid>=Glo:StartDate and Acc:DatePaid<=Glo:EndDate";
        // No key orders by the paid date: the entry dates, those without one first, so that an
        // expense entered without a date is listed too.
        l.blank_keys_first = true;
    } else {
        l.clause = "(ACC:DateDue>=Glo:StartDate and Acc:DateDue<=Glo:EndDate) and ~Acc:DatePaid";
    }
    l.totals_label = "Total:";
    if (paid) {
        l.columns = {{.caption = "Description", .width = 3300, .cell = {.field = "ACC:Description", .wrap = true}},
                     field_column("Category", "ACC:Category", 1600), field_column("Date Paid", "ACC:DATEPAID", 1000, kDate),
                     amount("Amount Paid", "ACC:AmountPaid", 1500)};
        l.groups = {{.field = "ACC:Date", .header = "Entered:", .label_picture = kDate, .sums = false}};
    } else {
        l.columns = {{.caption = "Description", .width = 4300, .cell = {.field = "ACC:Description", .wrap = true}},
                     field_column("Category", "ACC:Category", 1600), amount("Amount Due", "ACC:AmountDue", 1500)};
        l.groups = {{.field = "ACC:DateDue", .label_picture = kDate, .sums = false}};
    }
    return l;
}

}  // namespace

const std::vector<Listing>& expense_members() {
    static const std::vector<Listing> v = {consolidation(false), consolidation(true), due_or_paid(false), due_or_paid(true)};
    return v;
}

}  // namespace reports::consolidations
