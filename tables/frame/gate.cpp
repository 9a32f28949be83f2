#include "tables/frame/gate.h"

#include "data/globals/globals.h"
#include "platform/abc/window/window_manager.h"
#include "platform/access/access.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"

namespace tables {

namespace {

bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }
bool ends_with(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The list whose Access right a report or mailing needs, by the start of its name; the first
// match holds, so the longer prefixes come first.
struct Rule {
    const char* prefix;
    const char* key;
    int bit = 0;
};
constexpr Rule kRules[] = {
    // Customers: listings, labels, billing, ledgers and statements, card payments, mailings.
    {"PRN:CUSTOMER", "Brw:Customer"},
    {"PRN:CREDITCARDPAYMENT", "Brw:Customer"},
    {"PRN:ENVELOPE", "Brw:Customer"},
    {"WIN:EMAILCUSTOMER", "Brw:Customer"},
    {"WIN:EMAILFINANCESTATEMENT", "Brw:Customer"},
    {"WIN:PROCESSTAGGEDFINANCE", "Brw:Customer"},
    {"WIN:MAILMERGE", "Brw:Customer"},
    {"WIN:SELECTDOCUMENT", "Brw:Customer"},
    // Vendors and their stock.
    {"PRN:VENDOR", "Brw:Vendor"},
    // Stock: listings, labels, price sheets, histories, consolidations, best sellers.
    {"PRN:INVENTORY", "Brw:Inventory"},
    {"WIN:BESTSELLER", "Brw:Inventory"},
    {"PRN:CATEGORYLISTING", "Brw:Category"},
    // Invoices and quotes, their taxes and sales consolidations; the recurring run adds invoices.
    {"PRN:INVOICE", "Brw:Invoice"},
    {"PRN:TAX", "Brw:Invoice"},
    {"PRN:CONSOLIDATION", "Brw:Invoice"},
    {"PRN:REFERLISTINGTOTALSALE", "Brw:Invoice"},
    {"WIN:EMAILINVOICE", "Brw:Invoice"},
    {"WIN:PROCESSTAGGEDINVOICE", "Brw:Invoice"},
    {"WIN:RECURRINGINVOICE", "Brw:Invoice", 1},
    // Credit memos, purchase orders.
    {"PRN:CREDITMEMO", "Brw:CreditMemo"},
    {"WIN:EMAILCREDITMEMO", "Brw:CreditMemo"},
    {"WIN:PROCESSTAGGEDCREDITMEMO", "Brw:CreditMemo"},
    {"PRN:PURCHASEORDER", "Brw:PurchaseOrder"},
    {"PRN:PURORDER", "Brw:PurchaseOrder"},
    {"WIN:EMAILPURCHASEORDER", "Brw:PurchaseOrder"},
    // Check book and business expenses.
    {"PRN:CHECK", "CheckBook"},
    {"PRN:COMPANYCHECK", "CheckBook"},
    {"PRN:BUSINESSEXPENSE", "BusinessExpenses"},
    {"BRW:BUSINESSEXPENSE:", "BusinessExpenses"},
    // Lookup lists and representatives.
    {"PRN:SALESPERSON", "Brw:SalesPerson"},
    {"PRN:REFERERLISTING", "Brw:Referer"},
    {"PRN:SHIPPINGMETHODLISTING", "Brw:ShippingMethod"},
};

// The forms and windows on no menu, and the windows they serve. Bits per list: Add, Change,
// Delete as its rights list numbers them.
constexpr uint32_t B(int n) { return 1u << n; }
const Served Std(const char* key) { return {key, B(1), B(2), B(3)}; }
// Editing a document or record the list holds: adding or changing it (a line, an address, a
// method added from a drop list while the record is open).
const Served Edit(const char* key) { return {key, B(1) | B(2), B(1) | B(2), B(1) | B(2)}; }
// Editing, or the list's own right for the window (its Memo button).
const Served EditOr(const char* key, int bit) {
    const uint32_t m = B(1) | B(2) | B(bit);
    return {key, m, m, m};
}
// The list's Access alone (a picture that its list shows).
const Served Look(const char* key) { return {key, 0, 0, 0}; }
// One right of the list for every request.
const Served One(const char* key, int bit) { return {key, B(bit), B(bit), B(bit)}; }
const Served Lookup(const char* key) { return {key, B(1), B(2), B(2)}; }

struct FormRule {
    const char* name;
    std::vector<Served> served;
};
const std::vector<FormRule>& form_rules() {
    static const std::vector<FormRule> rules{
        {"UPD:CUSTOMER", {Std("Brw:Customer"), Std("Brw:GetCustomer")}},
        {"UPD:CUSTOMERFINANCEHISTORY", {Std("Brw:CustomerFinanceHistory")}},
        {"UPD:STANDARDMEMO", {Std("Brw:StandardMemo")}},
        {"UPD:INVENTORY", {Std("Brw:Inventory"), Std("Brw:GetInventory"), Std("Brw:VendorInventory")}},
        {"UPD:INVENTORYSERIALNO", {{"Brw:InventorySerialNo", B(2), B(3), B(4)}}},
        {"UPD:INVENTORYSPECIALITEM", {Std("Brw:InventorySpecialItem")}},
        {"UPD:INVOICE", {Std("Brw:Invoice"), One("Brw:CustomerFinanceHistory", 4)}},
        {"UPD:INVOICEDESCRIPTION", {Edit("Brw:Invoice"), One("Brw:CustomerFinanceHistory", 4)}},
        {"UPD:INVOICEFINANCEHISTORY", {Std("Brw:InvoiceFinanceHistory")}},
        {"UPD:BACKORDER", {One("Brw:CustomerItemOnBackOrder", 2)}},
        {"UPD:CREDITMEMO", {Std("Brw:CreditMemo"), One("Brw:CustomerFinanceHistory", 5)}},
        {"UPD:CREDITMEMODESCRIPTION", {Edit("Brw:CreditMemo"), One("Brw:CustomerFinanceHistory", 5)}},
        {"UPD:PURCHASEORDER", {Std("Brw:PurchaseOrder"), One("Brw:VendorFinanceHistory", 4)}},
        {"UPD:PURCHASEORDERDESCRIPTION", {Edit("Brw:PurchaseOrder"), One("Brw:VendorFinanceHistory", 4)}},
        {"UPD:PURCHASEORDERFINANCEHISTORY", {Std("Brw:PurchaseOrderFinanceHistory")}},
        {"UPD:RECEIVEVENDORINVENTORY", {{"Brw:ReceiveVendorInventory", B(1) | B(2), B(1) | B(2), B(1) | B(2)}}},
        {"UPD:VENDOR", {Std("Brw:Vendor"), Std("Brw:GetVendor")}},
        {"UPD:VENDORFINANCEHISTORY", {Std("Brw:VendorFinanceHistory")}},
        {"UPD:BUSINESSEXPENSE", {Std("BusinessExpenses")}},
        {"UPD:CHECKBOOK", {Std("CheckBook")}},
        {"UPD:SALESMAN", {Std("Brw:SalesPerson"), Std("Brw:GetSalesPerson")}},
        {"UPD:CATEGORY", {Lookup("Brw:Category")}},
        {"UPD:REFERER", {Lookup("Brw:Referer")}},
        // Added from the drop lists of the forms that name a method or a category.
        {"UPD:SHIPPINGMETHOD",
         {Lookup("Brw:ShippingMethod"), Edit("Brw:Customer"), Edit("Brw:GetCustomer"), Edit("Brw:Vendor"),
          Edit("Brw:GetVendor"), Edit("Brw:Invoice"), Edit("Brw:PurchaseOrder"), Look("Upd:SetUp")}},
        {"UPD:SMLCATEGORY",
         {Lookup("Brw:Category"), Edit("Brw:Inventory"), Edit("Brw:GetInventory"), Edit("Brw:VendorInventory"),
          Edit("Brw:VendorFinanceHistory"), Edit("BusinessExpenses"), Edit("CheckBook")}},
        {"UPD:SUBCATEGORY",
         {Lookup("Brw:Category"), Edit("Brw:Inventory"), Edit("Brw:GetInventory"), Edit("Brw:VendorInventory"),
          Edit("CheckBook")}},
        // The windows of a document's form and list.
        {"WIN:CHANGESHIPPINGADDRESSINVOICE", {Edit("Brw:Invoice")}},
        {"WIN:SHIPPINGMETHODINVOICE", {Edit("Brw:Invoice")}},
        {"WIN:INVOICETERM", {Edit("Brw:Invoice")}},
        {"WIN:INVOICEMEMO", {EditOr("Brw:Invoice", 8)}},
        {"WIN:CHANGESHIPPINGADDRESSCREDITMEMO", {Edit("Brw:CreditMemo")}},
        {"WIN:CREDITMEMO", {EditOr("Brw:CreditMemo", 7)}},
        {"WIN:CHANGESHIPPINGADDRESSPURCHASEORDER", {Edit("Brw:PurchaseOrder")}},
        {"WIN:SHIPPINGMETHODPURCHASEORDER", {Edit("Brw:PurchaseOrder")}},
        {"WIN:PURCHASEORDERMEMO", {EditOr("Brw:PurchaseOrder", 8)}},
        {"WIN:PROCESSCUSTOMERBACKORDER", {One("Brw:CustomerItemOnBackOrder", 2)}},
        {"WIN:PROCESSCUSTOMERNEWINVOICE", {One("Brw:CustomerItemOnBackOrder", 2)}},
        {"WIN:VIEWLARGERIMAGE", {Look("Brw:Inventory"), Look("Brw:GetInventory"), Look("Brw:VendorInventory")}},
        {"WIN:REMOVEINVENTORYRECORD", {One("Brw:Inventory", 3)}},
    };
    return rules;
}

// Reports that show no company records (labels typed by the person).
constexpr const char* kFreeReports[] = {"PRN:USERLABEL"};

}  // namespace

NeededRight needed_right(const rt::ProcedureInfo& p) {
    const std::string name = rt::UPPER(p.name);
    if (ends_with(name, ":DEMO")) return {};
    if (!p.access_key.empty()) return {NeededRight::Right, p.access_key, 0};
    for (const auto& r : kRules)
        if (starts_with(name, r.prefix)) return {NeededRight::Right, r.key, r.bit};
    for (const auto& f : form_rules())
        if (name == f.name) return {NeededRight::Serves, {}, 0, f.served};
    for (const char* free : kFreeReports)
        if (name == free) return {NeededRight::Login, {}, 0};
    if (starts_with(name, "PRN:")) return {NeededRight::Supervisor, {}, 0};
    return {NeededRight::Login, {}, 0};
}

bool holds(const NeededRight& need, int32_t request) {
    if (security::ds_CurrentLevel(0) <= 0) return false;
    if (security::ds_CurrentLevel(0) == security::LevelSupervisor) return true;
    switch (need.kind) {
        case NeededRight::Nothing:
        case NeededRight::Login: return true;
        case NeededRight::Right: return security::allowed(need.key, need.bit);
        case NeededRight::Supervisor: return false;
        case NeededRight::Serves: break;
    }
    for (const Served& s : need.served) {
        const uint32_t mask = security::ds_Allowed(0, s.key);
        if (!(mask & 1u)) continue;
        uint32_t wanted = 0;
        if (request == abc::Request::Insert) wanted = s.insert;
        else if (request == abc::Request::Delete) wanted = s.erase;
        else if (request == abc::Request::Change || request == 0) wanted = s.change;
        if (!wanted || (mask & wanted)) return true;
    }
    return false;
}

bool procedure_gate(const rt::ProcedureInfo& p) {
    const NeededRight need = needed_right(p);
    if (need.kind == NeededRight::Nothing) return true;
    bool ok = false;
    if (security::ds_CurrentLevel(0) <= 0) {
        rt::MESSAGE("Nobody is logged in.|Log in first: File > Log In...", "Log In", rt::Icon::Exclamation);
    } else {
        ok = holds(need, GLOBALREQUEST);
        if (!ok) security::ds_SecwinMessage("AccessRestricted");
    }
    if (!ok) {
        GLOBALREQUEST = 0;
        GLOBALRESPONSE = abc::Response::Cancelled;
    }
    return ok;
}

}  // namespace tables
