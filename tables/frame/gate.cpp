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

// Reports that show no company records (labels typed by the person).
constexpr const char* kFreeReports[] = {"PRN:USERLABEL"};

}  // namespace

NeededRight needed_right(const rt::ProcedureInfo& p) {
    const std::string name = rt::UPPER(p.name);
    if (ends_with(name, ":DEMO")) return {};
    if (!p.access_key.empty()) return {NeededRight::Right, p.access_key, 0};
    for (const auto& r : kRules)
        if (starts_with(name, r.prefix)) return {NeededRight::Right, r.key, r.bit};
    for (const char* free : kFreeReports)
        if (name == free) return {NeededRight::Login, {}, 0};
    if (starts_with(name, "PRN:")) return {NeededRight::Supervisor, {}, 0};
    return {NeededRight::Login, {}, 0};
}

bool procedure_gate(const rt::ProcedureInfo& p) {
    const NeededRight need = needed_right(p);
    if (need.kind == NeededRight::Nothing) return true;
    bool ok = false;
    if (security::ds_CurrentLevel(0) <= 0) {
        rt::MESSAGE("Nobody is logged in.|Log in first: File > Log In...", "Log In", rt::Icon::Exclamation);
    } else {
        ok = need.kind == NeededRight::Login ||
             (need.kind == NeededRight::Right && security::allowed(need.key, need.bit)) ||
             security::ds_CurrentLevel(0) == security::LevelSupervisor;
        if (!ok) security::ds_SecwinMessage("AccessRestricted");
    }
    if (!ok) {
        GLOBALREQUEST = 0;
        GLOBALRESPONSE = abc::Response::Cancelled;
    }
    return ok;
}

}  // namespace tables
