/*
 * Declares two ledger listings, one customer's and one vendor's, and runs either of them. The
 * party is not a parameter: the clauses compare each row with GLO:CustomerNo or GLO:VendorName, so
 * the caller must set that global before calling the PRN_ function. Each row's party is then
 * looked up to supply the group heading. The table is built on first use and its members are taken
 * by position.
 */
#include "reports/customerreports/histories.h"

#include "reports/customerreports/declare.h"

#include <stdexcept>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"

namespace reports {

using namespace listing;
using declare::f;

namespace {

// The order of the two push_back calls matters: the PRN_ functions take the customer listing as
// member 0 and the vendor listing as member 1.
std::vector<Listing> make_histories() {
    std::vector<Listing> v;

    Listing cus;
    cus.procedure = "Prn:CustomerFinanceHistory";
    cus.title = "Customer Finance History";
    cus.progress = "Printing Customer Finance History";
    cus.file_word = "Finance";
    cus.files = {"CUSTOMER", "FINANCE"};
    cus.primary = "FINANCE";
    cus.key = "FIN:CustomerNo_Key";
    cus.prompt = Prompt::DateRange;
    cus.range_in_header = true;
    cus.run_date = RunDate::Last;
    cus.date_field = "FIN:Date";
    cus.filter = FilterKind::Fixed;
    // Both sides are upper-cased, so a number typed as "ab12" still finds rows stored under
    // "AB12".
    cus.clause = "UPPER(FIN:CustomerNo) = UPPER(GLO:CustomerNo)";
    // Copies the row's customer number into the CUS record for the lookup. The heading's name and
    // credit figures and the footer's balance all come from CUS, so they depend on it.
    cus.lookups = {{.file = "CUSTOMER", .key = "CUS:CustomerNo_Key", .prime = [] { CUS.CustomerNo = FIN.CustomerNo; }}};
    cus.landscape = true;
    cus.captions_in_header = false;
    cus.columns = {
        {.caption = "Date", .width = 1100, .cell = f("FIN:Date", kDate)},
        {.caption = "Invoice #", .width = 1000, .cell = f("FIN:InvoiceNo", "@n08b")},
        {.caption = "Credit Memo #", .width = 1300, .cell = f("FIN:CreditMemoNo", "@n08b")},
        {.caption = "Payment", .width = 2000, .cell = f("FIN:DisplayPaymentTerms", "@s40")},
        {.caption = "Invoice Total", .width = 1300, .cell = f("FIN:INVOICETOTAL", kMoney)},
        {.caption = "Paid", .width = 1300, .cell = f("FIN:AmountPaid", kMoney)},
        // The footer shows the balance as stored, not a sum of the rows listed.
        {.caption = "Due", .width = 1300, .cell = f("FIN:AmountDue", kMoney), .sum = Sum::Last,
         .in_groups = {.value = [] { return Value(double(CUS.Balance)); }}},
    };
    // The captions print with the group, which is why captions_in_header is off above. The footer
    // text goes with the stored balance that the Due column supplies through in_groups.
    cus.groups = {{.field = "FIN:CustomerNo",
                   .cells = {f("FIN:CustomerNo", {}, "Customer #:"), f("CUS:Customer", {}, "Name:"), f("CUS:Company", {}, "Company:"),
                             f("CUS:CreditLimit", kMoney, "Credit Limit:"), f("CUS:CreditLeft", kMoney, "Available:")},
                   .captions = true,
                   .footer = "Customer Balance:"}};
    v.push_back(cus);

    Listing ven;
    ven.procedure = "Prn:VendorFinanceHistory";
    ven.title = "Vendors Finance History";
    ven.progress = "Printing Vendors Finance History";
    ven.file_word = "VenFin";
    ven.files = {"VENFIN", "VENDOR"};
    ven.primary = "VENFIN";
    ven.key = "VEF:VendorDate_Key";
    // The rows of the dates asked, as the page header says.
    ven.prompt = Prompt::DateRange;
    ven.range_in_header = true;
    ven.run_date = RunDate::Last;
    ven.date_field = "VEF:Date";
    ven.filter = FilterKind::Fixed;
    ven.clause = "UPPER(VEF:Vendor) = UPPER(GLO:VendorName)";
    ven.lookups = {{.file = "VENDOR", .key = "VEN:Vendor_Key", .prime = [] { VEN.Vendor = VEF.Vendor; }}};
    ven.landscape = true;
    ven.captions_in_header = false;
    ven.columns = {
        {.caption = "Date", .width = 1100, .cell = f("VEF:Date", kDate)},
        // A row without an order (a payment on account) shows 0, not a row of zeros.
        {.caption = "Purchase Order #", .width = 1500, .cell = {.value = [] {
             // Order 1234 prints as 00001234. The fallback is built as a std::string so that both
             // branches of the conditional have one type.
             return Value(VEF.POrderNo ? rt::FORMAT(double(VEF.POrderNo), "@n08") : std::string("0"));
         }, .name = "?VEF:PORDERNO"}},
        {.caption = "Payment", .width = 2000, .cell = f("VEF:DISPLAYPAYMENTTERMS", "@s40")},
        {.caption = "Category", .width = 1500, .cell = f("VEF:CATEGORY", "@s20")},
        {.caption = "Total", .width = 1300, .cell = f("VEF:AMOUNTTOTAL", kMoney)},
        {.caption = "Paid", .width = 1300, .cell = f("VEF:AmountPaid", kMoney)},
        {.caption = "Due", .width = 1300, .cell = f("VEF:AmountDue", kMoney)},
    };
    // Rows are chosen by vendor name but grouped by account number, so a change of account within
    // one vendor's rows starts a new group. There is no footer, and no column here asks for a sum.
    ven.groups = {{.field = "VEF:AccountNo",
                   .cells = {f("VEF:AccountNo", {}, "Account #:"), f("VEN:Vendor", {}, "Vendor:")},
                   .captions = true}};
    v.push_back(ven);
    return v;
}

}  // namespace

const std::vector<Listing>& finance_histories() {
    static const std::vector<Listing> members = make_histories();
    return members;
}

// The index must follow the order in make_histories.
void PRN_CUSTOMERFINANCEHISTORY() { run(finance_histories()[0]); }
void PRN_VENDORFINANCEHISTORY() { run(finance_histories()[1]); }

namespace {
// Registers the two by procedure name, without building the table. They do not go through
// register_in_menus as the other customer listings do; whoever starts them has to choose the
// customer or vendor first.
const bool registered = [] {
    rt::register_procedure({"PRN:CUSTOMERFINANCEHISTORY", "", "", PRN_CUSTOMERFINANCEHISTORY});
    rt::register_procedure({"PRN:VENDORFINANCEHISTORY", "", "", PRN_VENDORFINANCEHISTORY});
    return true;
}();
}  // namespace

}  // namespace reports
