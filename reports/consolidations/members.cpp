// The consolidations by their exported names, with their menu entries.
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "reports/consolidations/consolidations.h"

namespace reports::consolidations {

// The pointers lead into the static tables of the families, so they stay valid after the returned
// vector is gone. The order is that of the families below, then that within each table.
std::vector<const listing::Listing*> members() {
    std::vector<const listing::Listing*> v;
    // The loop walks addresses of the tables and takes each listing by reference. Copying either
    // would leave pointers to objects that die with the loop.
    for (const auto* table : {&sales_members(), &stock_sold_members(), &purchase_members(), &check_members(), &expense_members()})
        for (const listing::Listing& l : *table) v.push_back(&l);
    return v;
}

const listing::Listing* member(const std::string& name) {
    // Both sides are upper-cased because the listings declare names such as
    // "Prn:CheckReconcilation" while the entries below spell them in capitals. If two members
    // shared a name, the first in table order would win.
    for (const listing::Listing* l : members())
        if (rt::UPPER(l->procedure) == rt::UPPER(name)) return l;
    return nullptr;
}

namespace {

// The menu's caption of each member; members without one are started by their windows.
struct Entry {
    const char* name;
    // Empty, like the caption, for a member that is registered but has no menu place.
    const char* menu;
    const char* caption;
};
// Each name must equal the procedure of a member, letter case aside, because the registered action
// finds its listing through member(). A new listing needs a row here to be registered.
const Entry kEntries[] = {
    {"PRN:CONSOLIDATIONDAILYSALE", "Reports|Consolidations", "Daily Sales Consolidation"},
    {"PRN:CONSOLIDATIONMONTHLYSALE", "Reports|Consolidations", "Monthly Sales Consolidation"},
    {"PRN:CONSOLIDATIONANNUALSALE", "Reports|Consolidations", "Annual Sales Consolidation"},
    {"PRN:INVENTORYCONSOLIDATIONCATEGORY", "Reports|Consolidations", "Stock Sold by Category"},
    {"PRN:PURORDERCONSOLIDATIONINDIVIDUALDATE", "Reports|Consolidations", "Purchase Order Items by Date"},
    {"PRN:PURORDERCONSOLIDATIONANNUALLY", "Reports|Consolidations", "Purchase Order Items by Month"},
    {"PRN:CHECKCONSOLIDATIONVENDOR", "Reports|Check Book", "Vendor Check Consolidation"},
    {"PRN:CHECKCONSOLIDATIONCHECKBOOK", "Reports|Check Book", "Check Book Consolidation"},
    {"PRN:BUSINESSEXPENSEDUE", "Reports|Check Book", "Business Expenses Due"},
    {"PRN:BUSINESSEXPENSEPAID", "Reports|Check Book", "Business Expenses Paid"},
    // Started by the selection windows (tags), the reconciliation list and the expense list.
    {"PRN:INVENTORYCONSOLIDATIONSTOCKNO", "", ""},
    {"PRN:INVENTORYCONSOLIDATIONINDIVIDUALDATE", "", ""},
    {"PRN:INVENTORYCONSOLIDATIONANNUALLY", "", ""},
    {"PRN:INVENTORYCONSOLIDATIONSTOCKNOWCUSTOMER", "", ""},
    {"PRN:INVENTORYCONSOLIDATIONCUSTOMER", "", ""},
    {"PRN:INVENTORYCONSOLIDATIONCUSTOMERBYDATE", "", ""},
    {"PRN:INVENTORYCONSOLIDATIONVENDOR", "", ""},
    {"PRN:INVENTORYCONSOLIDATIONVENDORCOOP", "", ""},
    {"PRN:PURORDERCONSOLIDATIONVENDOR", "", ""},
    {"PRN:CHECKRECONCILATION", "", ""},
    {"PRN:BUSINESSEXPENSECONSOLIDATION", "", ""},
    {"PRN:BUSINESSEXPENSECONSOLIDATIONBYCATEGORY", "", ""},
};

// The initialiser exists for its side effect: it registers the entries during static
// initialisation, and the bool only gives it something to initialise.
const bool registered = [] {
    for (const Entry& e : kEntries) {
        const std::string name = e.name;
        // The lookup waits inside the lambda until the procedure is started, so registering
        // doesn't build the tables, whatever order the source files are initialised in. The lambda
        // holds its own copy of the name because it outlives the loop.
        rt::register_procedure({name, e.menu, e.caption, [name] { listing::run(*member(name)); }});
    }
    return true;
}();

}  // namespace

}  // namespace reports::consolidations
