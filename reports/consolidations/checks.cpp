// The check consolidations: the vendor payments of a period, and the check book with its
// reconciliation, by date. Check-book amounts carry the register's sign (money in positive,
// money out negative) and voided entries print marked but count nowhere.
#include "data/dictionary/dictionary.h"
#include "reports/consolidations/consolidations.h"

namespace reports::consolidations {

using namespace listing;

namespace {

// The entry as the register counts it: deposits and the initial balance in, the rest out.
double register_amount() { return CHE.Deposit || CHE.InitialBalance ? CHE.Amount : -CHE.Amount; }

// The superscript one at the front is the same sign that opens the legend in check_book, so a
// marked row leads the reader to the note about voids.
const char* const kVoidMark = "\u00B9VOIDED";


// Builds on dated_member by naming the date field and opening one group per date. The same field
// serves both, so the dates asked for and the dates printed as headings can't drift apart. The
// group has sums off: a date gives a heading but no subtotal, and only the closing total adds up.
Listing dated(const char* procedure, const char* title, const char* progress, const char* file_word, const char* file,
              const char* key, const char* date) {
    Listing l = dated_member(procedure, title, progress, file_word, file, key);
    l.date_field = date;
    l.groups = {{.field = date, .label_picture = kDate, .sums = false}};
    l.totals_label = "Total Amount:";
    return l;
}

// Only Check Amount carries a sum. No sum_when is set here, unlike in check_book, so no ledger row
// is held back from the total.
Listing vendor_payments() {
    Listing l = dated("Prn:CheckConsolidationVendor", "Check Consolidation Report -Vendors", "Printing Vendor Consolidation",
                      "VenFin", "VENFIN", "VEF:DateCheckNo_Key", "VEF:Date");
    l.columns = {field_column("Check #", "VEF:CheckNo", 900, "@n_10"),
                 {.caption = "Check Amount", .width = 1300, .cell = {.field = "VEF:AmountPaid", .picture = kMoney},
                  .sum = Sum::Stored},
                 field_column("Category", "VEF:CATEGORY", 1500),
                 field_column("Terms", "VEF:DISPLAYPAYMENTTERMS", 1500),
                 field_column("PO #", "VEF:POrderNo", 700, "@n06"),
                 field_column("Vendor Account #", "VEF:AccountNo", 1600)};
    return l;
}

// The check book's entries; the reconciliation adds its mark and date.
Listing check_book(bool reconciliation) {
    // Both variants read the same file in the same key and differ in name, title and layout. The
    // procedure names, odd spelling included, have to match the entries in members.cpp, which are
    // compared without regard to letter case.
    Listing l = reconciliation ? dated("Prn:CheckReconcilation", "Check Reconcilation Report", "Printing Check Book Reconcilation",
                                       "ChckBook", "CHCKBOOK", "CHE:DateCheck_Key", "CHE:Date")
                               : dated("Prn:CheckConsolidationCheckBook", "Check Consolidation Report - CheckBook",
                                       "Printing Check Book Consolidation", "ChckBook", "CHCKBOOK", "CHE:DateCheck_Key", "CHE:Date");
    l.landscape = !reconciliation;
    // Deposit, InitialBalance, Amount and VoidCheck are read straight from the CHE buffer by the
    // functions below, and no column names them by field. A field newly read by such a function
    // belongs in this list too.
    l.uses = {"Date", "CheckNo", "Amount", "Deposit", "InitialBalance", "VoidCheck", "DisplayItem", "Category",
              "SUBCATEGORY", "PaidTo", "Reconciled", "RecDate"};
    Column mark{.caption = "", .width = 800,
                .cell = {.value = [] { return Value(std::string(CHE.VoidCheck ? kVoidMark : "")); }, .name = "?VOIDCHECK"}};
    // The value is computed and not taken from the field, so the column shows and sums the signed
    // figure: a check stored as 50.00 prints as -50.00, a deposit of 50.00 stays positive.
    Column amount{.caption = "Amount", .width = 1200,
                  .cell = {.value = [] { return Value(register_amount()); }, .picture = kMoney, .name = "?CHE:AMOUNT"},
                  .sum = Sum::Stored};
    l.columns = {mark};
    if (reconciliation) {
        l.columns.push_back(field_column("R", "CHE:Reconciled", 300));
        l.columns.push_back(field_column("Reconciled", "CHE:RecDate", 1000, "@d2b"));
    }
    l.columns.push_back(field_column("Type", "CHE:DisplayItem", 1200));
    l.columns.push_back(field_column("Item #", "CHE:CheckNo", 1100, "@n010"));
    l.columns.push_back(amount);
    // The category columns go only to the landscape variant. Its widths add up to 10000 against
    // 8000 for the reconciliation, which is also why Paid To is narrower there.
    if (!reconciliation) {
        l.columns.push_back(field_column("Category", "CHE:Category", 1500));
        l.columns.push_back(field_column("Sub Category", "CHE:SUBCATEGORY", 1500));
    }
    l.columns.push_back(field_column("Paid To", "CHE:PaidTo", reconciliation ? 2400 : 2700));
    // Decides only what is added, not what is printed. A deposit of 100, a check of 30 and a
    // voided check of 20 make three rows and a total of 70.
    l.sum_when = [] { return CHE.VoidCheck == 0; };
    l.legend = reconciliation ? "\u00B9Voids are not included in totals.    R - Reconciled" : "\u00B9Voids are not included in totals.";
    // Replaces the label set by dated: with signed amounts the closing sum is money in less money
    // out.
    if (reconciliation) l.totals_label = "Balance:";
    return l;
}

}  // namespace

const std::vector<Listing>& check_members() {
    static const std::vector<Listing> v = {vendor_payments(), check_book(false), check_book(true)};
    return v;
}

}  // namespace reports::consolidations
