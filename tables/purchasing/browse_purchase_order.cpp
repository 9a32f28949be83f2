// The purchase order browse: every order, fourteen sorts, the running totals of the chosen sort,
// and the commands on the highlighted order (copy, void, payments, tracking, memo, receiving,
// print, e-mail, delete).
#include <atomic>
#include <set>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/routines/shell.h"
#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/purchasing/posting.h"
#include "tables/purchasing/windows.h"
#include "data/tax/tax_system.h"
#include "tables/sales/invoice_commands.h"

namespace tables::purchasing {

using abc::Level;
using rt::ui::ControlKind;
using data::TaxSystem;

namespace {

constexpr int kEventBrowse = 1026;     // the browse opened or closed
constexpr int kEventSelection = 1041;  // a new highlighted order

std::atomic<int> browse_holder{0};

// Paid orders are hidden when the company asks; an amount still owed (or overpaid) keeps a row.
bool owing() { return !SET.HIDEPAIDPURCHASEORDERS || PUR.AmountOwed != 0; }
bool by_account() { return !SET.HIDEPAIDPURCHASEORDERS || (!rt::CLIP(PUR.AccountNo).empty() && PUR.AmountOwed != 0); }
bool has_customer() { return !rt::CLIP(PUR.Customer).empty() && owing(); }
bool has_salesman() { return !rt::CLIP(PUR.SalesmanNo).empty() && owing(); }
bool has_invoice() { return PUR.InvoiceNo != 0 && owing(); }

std::vector<SortTabSpec> browse_tabs() {
    return tab_pairs({
        {.caption = "&Purchase Order #",
         .tip = "Sort by Purchase Order #...",
         .reverse_tip = "Sort by Reverse Purchase Order #...",
         .key = PUR_POrderNo_Key,
         .reverse_key = PUR_POrderNoR_Key,
         .entry = "?SPURCHASEORDER",
         .reverse_entry = "?SPURCHASEORDER2",
         .prompt = "Search by PO #:",
         .step = Step::Number,
         .filter = owing},
        {.caption = "Dat&e",
         .tip = "Sort Purchase Orders by Date...",
         .reverse_tip = "Sort by Reverse Date...",
         .key = PUR_Date_Key,
         .reverse_key = PUR_DateR_Key,
         .entry = "?SDATE",
         .reverse_entry = "?SDATE2",
         .prompt = "Search by Date:",
         .step = Step::Number,
         .filter = owing},
        {.caption = "Vendor &Acct #",
         .tip = "Sort Purchase Orders by Vendor Account #...",
         .reverse_tip = "Sort by Reverse Vendor Acct #...",
         .key = PUR_VendorNo_Key,
         .reverse_key = PUR_VendorNoR_Key,
         .entry = "?SVENDORNO",
         .reverse_entry = "?SVENDORNO2",
         .prompt = "Search by Vendor Acct #:",
         .filter = by_account},
        {.caption = "&Vendor",
         .tip = "Sort Purchase Orders by Vendor Name...",
         .reverse_tip = "Sort by Reverse Vendor...",
         .key = PUR_Vendor_Key,
         .reverse_key = PUR_VendorR_Key,
         .entry = "?SVENDOR",
         .reverse_entry = "?SVENDOR2",
         .prompt = "Search by Vendor:",
         .filter = owing},
        {.caption = "Cust&omer",
         .tip = "Sort Purchase Orders by Customer Name...",
         .reverse_tip = "Sort by Reverse Customer Name...",
         .key = PUR_CustomerName_Key,
         .reverse_key = PUR_CustomerNameR_Key,
         .entry = "?SCUSTOMERNAME",
         .reverse_entry = "?SCUSTOMERNAME2",
         .prompt = "Search by Customer:",
         .filter = has_customer,
         .skip_blank = true},
        {.caption = "&Sales ID #",
         .tip = "Sort Invoices by Salesperson...",
         .reverse_tip = "Sort by Reverse Salesperson...",
         .key = PUR_SalesmanNo_Key,
         .reverse_key = PUR_SalesmanNoR_Key,
         .entry = "?SSALESIDNO",
         .reverse_entry = "?SSALESIDNO2",
         .prompt = "Search by Sales Representive ID #:",
         .filter = has_salesman,
         .skip_blank = true},
        {.caption = "&Invoice #",
         .tip = "Sort by Invoice #...",
         .reverse_tip = "Sort by Reverse Invoice #...",
         .key = PUR_InvoiceNo_Key,
         .reverse_key = PUR_InvoiceNoR_Key,
         .entry = "?SINVOICENO",
         .reverse_entry = "?SINVOICENO2",
         .prompt = "Search by Invoice #:",
         .step = Step::None,
         .filter = has_invoice},
    });
}

const char* const kTaxColumns = "{tax}";

const ListColumnSpec kN{"N", 8, "@s1", "PUR:PRINTED"}, kPo{"PO #", 34, "@n08", "PUR:POrderNo"},
    kDate{"Date", 44, "{date}", "PUR:Date", Align::Right}, kAcct{"Account #", 83, "@s20", "PUR:AccountNo"},
    kAcctNarrow{"Account #", 68, "@s20", "PUR:AccountNo"}, kDisc{"Vendor Disc", 43, "{disc}", "PUR:VENDORDISCOUNT"},
    kCost{"Cost", 43, "{money}", "PUR:COST", Align::Right}, kTotal{"Total", 43, "{money}", "PUR:TOTALDUE", Align::Right},
    kPaid{"Date Paid", 44, "{date}", "PUR:DATEPAID", Align::Right},
    kUpdated{"Updated", 44, "{date}", "PUR:DateRecveived", Align::Right},
    kVendor{"Vendor", 126, "@s20", "PUR:Vendor"}, kVendorNarrow{"Vendor", 83, "@s20", "PUR:Vendor"},
    kCustomer{"Customer", 134, "@s40", "PUR:Customer"}, kCust{"Cust #", 36, "@s10", "PUR:CustomerNo"},
    kSales{"Sales ID #", 42, "@s10", "PUR:SalesmanNo"}, kInv{"Invoice #", 34, "@n08", "PUR:InvoiceNo"},
    kTax{kTaxColumns, 38, "{tax}", "PUR:TAX", Align::Right};

// Without purchase-order tax; with it (the tax columns in place of the placeholder).
std::vector<ListFormatSpec> formats(bool taxed) {
    if (!taxed)
        return {
            {{kN, kPo, kDate, kAcct, kDisc, kCost, kTotal, kPaid, kUpdated}},
            {{kN, kDate, kPo, kAcct, kDisc, kCost, kTotal, kPaid, kUpdated}},
            {{kN, kAcct, kPo, kDate, kDisc, kCost, kTotal, kPaid, kUpdated}},
            {{kN, kVendor, kPo, kDate, kCost, kTotal, kPaid, kUpdated}},
            {{kN, kCustomer, kCust, kPo, kDate, kCost, kTotal, kUpdated}},
            {{kN, kSales, kPo, kAcct, kDate, kCost, kTotal, kPaid, kUpdated}},
            {{kN, kInv, kCust, kPo, kAcctNarrow, kDate, kCost, kTotal, kPaid, kUpdated}},
        };
    return {
        {{kN, kPo, kDate, kAcct, kCost, kTax, kTotal, kPaid}},
        {{kN, kDate, kPo, kAcct, kCost, kTax, kTotal, kPaid}},
        {{kN, kAcct, kPo, kDate, kCost, kTax, kTotal, kPaid}},
        {{kN, kVendorNarrow, kPo, kDate, kCost, kTax, kTotal, kPaid}},
        {{kN, kCustomer, kPo, kDate, kCost, kTax, kTotal}},
        {{kN, kSales, kPo, kAcct, kDate, kCost, kTax, kPaid}},
        {{kN, kInv, kCust, kPo, kAcctNarrow, kDate, kCost, kTax, kTotal}},
    };
}

BrowseSpec make_spec() {
    BrowseSpec s;
    s.procedure = "Brw:PurchaseOrder";
    s.caption = "Purchase Orders...";
    s.rights = "Access|Add|Change|Delete|Copy|Payment|Print|Query|Memo|Received|Totals" + std::string(21, '|');
    s.right_controls = {{1, "?INSERT"},       {2, "?CHANGE"},      {3, "?DELETE"}, {4, "?COPYBUTTON"},
                        {5, "?PAYMENTBUTTON"}, {6, "?PRINTBUTTON"}, {7, "?QUERY"},  {8, "?MEMOBUTTON"},
                        {9, "?RECEIVEDBUTTON"}};
    s.file = data::FileId::PURORDER;
    s.related = {data::FileId::CUSTOMER, data::FileId::SETREP, data::FileId::SETUP, data::FileId::TOTALINV};
    s.used = {data::FileId::VENDOR, data::FileId::STOCK, data::FileId::PURDESCRIPTION, data::FileId::STSTREND,
              data::FileId::VENFIN};
    s.joins = {{data::FileId::VENDOR, VEN_Vendor_Key, [] { VEN.Vendor = PUR.Vendor; }}};
    s.tabs = browse_tabs();
    s.columns = {"PUR:PRINTED",  "PUR:POrderNo", "PUR:Date",   "PUR:AccountNo",   "PUR:VENDORDISCOUNT",
                 "PUR:SHIPPING", "PUR:COST",     "PUR:TOTALDUE", "PUR:DATEPAID",  "PUR:DateRecveived",
                 "PUR:Vendor",   "PUR:Customer", "PUR:CustomerNo", "PUR:GST",     "PUR:TAX",
                 "PUR:DISCOUNTAMOUNT", "PUR:SalesmanNo", "PUR:InvoiceNo"};
    s.hidden = {"PUR:AmountOwed",   "PUR:Memos",          "VEN:EmailAddress", "PUR:VoidPurchaseOrder",
                "PUR:SHIPPINGMETHOD", "PUR:SHIPPINGTRACKINGNO", "VEN:Vendor"};
    s.formats = formats(false);
    s.tab_entry = "PurTabChoice";
    s.holder = &browse_holder;
    s.query_family = "Brw:PurchaseOrders";
    s.query_items = {{"UPPER(PUR:POrderNo)", "Purchase Order #"},   {"UPPER(PUR:JobOrderNo)", "Job Order #"},
                     {"UPPER(PUR:Date)", "Date"},                   {"UPPER(PUR:AccountNo)", "Vendor Account #"},
                     {"UPPER(PUR:Vendor)", "Vendor"},               {"UPPER(PUR:CustomerNo)", "Customer #"},
                     {"UPPER(PUR:CustomerLName)", "Customer Last Name"},
                     {"UPPER(PUR:CustomerFName)", "Customer First Name"},
                     {"UPPER(PUR:SalesmanNo)", "Sales ID"},         {"UPPER(PUR:DateRecveived)", "Date Received"},
                     {"UPPER(PUR:SName)", "Shipping Name"},         {"UPPER(PUR:SCompany)", "Shipping Company"},
                     {"UPPER(PUR:SCity)", "Shipping City"},         {"UPPER(PUR:SState)", "Shipping State"},
                     {"UPPER(PUR:SCounty)", "Shipping County"},     {"UPPER(PUR:SCountry)", "Shipping Country"},
                     {"UPPER(PUR:SZipCode)", "Shipping Postal Code"}, {"UPPER(PUR:Memos)", "Memo"},
                     {"PUR:AmountPaid", "Amount Paid"}};
    s.buttons = {
        {"?INSERT", "&Add", "Add new Purchase Orders...", "XPINSERT2.ICO"},
        {"?CHANGE", "&Change", "Change Highlighted Purchase Order...", "XPEDIT2.ICO"},
        {"?DELETE", "&Delete", "Delete Highlighted Purchase Order...", "XPDELETE2.ICO"},
        {"?COPYBUTTON", "Cop&y", "Copies Highlighted Purchase Order...", "XPCOPY.ICO"},
        {"?QUERY", "&Query", "Search Purchase Order Records...", "XPQUERY24.ICO"},
        {"?VOIDBUTTON", "&Void", "Void Highlighted Purchase Order...", "XPVOID.ICO"},
        {"?PAYMENTBUTTON", "Payme&nt", "Add/Change/Delete Payments to  Highlighted Purchase Order...",
         "XPFinancing.ico"},
        {"?SHIPPINGSTATUSBUTTON", "Track &USPS", "", "XPWEB3.ICO"},
        {"?MEMOBUTTON", "&Memo", "Display Purchase Order Memo...", "XPMEMO.ICO"},
        {"?RECEIVEDBUTTON", "&Received", "Update Inventory on Received Purchase Order...", "XPRECEIVE.ICO"},
        {"?PRINTBUTTON", "&Print", "Print Highlighted Purchase Order...", "XPPRINT.ICO"},
        {"?EMAILBUTTON", "E&mail", "Email Highlighted Purchase Order...", "XPEMAIL3.ico"},
        {"?CLOSE", "Close", "Close Purchase Order Records...", "XPACCEPT4.ICO"},
        {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
    };
    s.mimics = {{"Copy", "?COPYBUTTON"}, {"Void", "?VOIDBUTTON"},     {"Payment", "?PAYMENTBUTTON"},
                {"Track USPS", "?SHIPPINGSTATUSBUTTON"},               {"Memo", "?MEMOBUTTON"},
                {"Received", "?RECEIVEDBUTTON"}, {"Print", "?PRINTBUTTON"}};
    s.help_topic = "idh_brwpurchaseorders.htm";
    s.opening_event = kEventBrowse;
    s.closing_events = {kEventSelection, kEventBrowse};
    s.update_form = update_purchase_order;
    return s;
}

const BrowseSpec& browse_spec() {
    static const BrowseSpec s = make_spec();
    return s;
}

std::string picture_or(const std::string& glo, const char* fallback) {
    std::string p = rt::CLIP(glo);
    return p.empty() ? fallback : p;
}
std::string money_picture() { return picture_or(GLO.CURRENCYNAME, "@n-12.2"); }
// Taxes are whole cents: shown as money, not at the five places of the listings' tax picture.
std::string tax_picture() { return money_picture(); }
std::string date_picture() { return picture_or(GLO.DATENAME, "@d2"); }
std::string discount_picture() { return picture_or(GLO.CURRENCYNAME6, "@n6.2"); }

std::vector<std::pair<std::string, std::string>> tax_columns(TaxSystem t) {
    switch (t) {
    case TaxSystem::CanadianGstPst: return {{"PST", "PUR:TAX"}, {"GST", "PUR:GST"}};
    case TaxSystem::CanadianHst: return {{"HST", "PUR:TAX"}, {"Discount", "PUR:DISCOUNTAMOUNT"}};
    case TaxSystem::UnitedStates: return {{"Tax", "PUR:TAX"}, {"Discount", "PUR:DISCOUNTAMOUNT"}};
    case TaxSystem::European: return {{"VAT", "PUR:TAX"}, {"Discount", "PUR:DISCOUNTAMOUNT"}};
    case TaxSystem::International:
    case TaxSystem::Australia: return {{"GST", "PUR:TAX"}, {"Discount", "PUR:DISCOUNTAMOUNT"}};
    default: return {};
    }
}

// The totals record of each tab.
int totals_of_tab(int tab) {
    if (tab >= 9 && tab <= 10) return 15;
    if (tab >= 11 && tab <= 12) return 16;
    if (tab >= 13 && tab <= 14) return 22;
    return 2;
}

class OrderBrowse : public BrowseFrame {
public:
    OrderBrowse() : BrowseFrame(browse_spec()) {}

protected:
    void BuildInfo(rt::ui::Window& w) override {
        auto field = [&](int g, const std::string& prompt_name, const std::string& prompt, const std::string& name,
                         auto& var) {
            w.add(ControlKind::Prompt, prompt_name, prompt, g);
            int c = w.add(ControlKind::String, name, {}, g);
            w.use(c, var);
            return c;
        };
        w.add(ControlKind::Prompt, "?STRING2", "Notes: P-Printed  E-Emailed");
        w.add(ControlKind::Prompt, "?STRING1", "-Totals-");
        int totals = w.add(ControlKind::Group, "?GROUP2", "");
        field(totals, "?TOT:RETAIL:PROMPT", "Cost", "?TOT:COST", TOT.COST);
        field(totals, "?TOT:DISCOUNT:PROMPT", "Discount", "?TOT:DISCOUNT", TOT.DISCOUNT);
        field(totals, "?TOT:SHIPPING:PROMPT", "Shipping", "?TOT:SHIPPING", TOT.SHIPPING);
        field(totals, "?TOT:TAX:PROMPT", "State Tax ", "?TOT:TAX", TOT.TAX);
        field(totals, "?TOT:COUNTYTAX:PROMPT", "County Tax", "?TOT:COUNTYTAX", TOT.COUNTYTAX);
        field(totals, "?TOT:CITYTAX:PROMPT", "City Tax", "?TOT:CITYTAX", TOT.CITYTAX);
        field(totals, "?TOT:TOTALDUE:PROMPT", "Total", "?TOT:TOTALDUE", TOT.TOTALDUE);
        for (const char* c : {"?TOT:TAX", "?TOT:COUNTYTAX", "?TOT:CITYTAX"}) {
            w.hide(c);
            w.hide(std::string(c) + ":PROMPT");
        }
        int info = w.add(ControlKind::Group, "?GROUP1", "Miscellaneous Information");
        field(info, "?VEN:VENDOR:PROMPT", "Vendor", "?VENDORNAME", vendor_name_);
        field(info, "?PUR:SALESMAN:PROMPT", "Sales ID #", "?PUR:SALESMANNO", PUR.SalesmanNo);
        field(info, "?VEN:BALANCE:PROMPT", "PO Balance", "?PUR:AMOUNTOWED", balance_);
        w.set_picture(field(info, "?TOT:TOTALITEMS:PROMPT", "Total # POs", "?TOT:TOTALITEMS", TOT.TOTALITEMS), "@n12");
    }

    ListFormatSpec FormatOf(size_t pair) const override {
        const bool taxed = SET.TAXPURCHASEORDER != 0;
        ListFormatSpec f = formats(taxed)[pair];
        // With tax and without spreadsheet style the invoice sort ends with the received date.
        if (taxed && pair == 6 && !SET.SPREADSHEETSTYLE) f.columns.back() = kUpdated;
        std::vector<ListColumnSpec> out;
        for (auto c : f.columns) {
            if (c.header == kTaxColumns) {
                for (const auto& [header, field] : tax_columns(data::tax_system(SET.DISPLAYTAXTYPE)))
                    out.push_back({header, header == "Discount" ? 43 : 38, field == "PUR:DISCOUNTAMOUNT" ? money_picture() : tax_picture(),
                                   field, Align::Right});
                continue;
            }
            if (c.picture == "{money}") c.picture = money_picture();
            else if (c.picture == "{date}") c.picture = date_picture();
            else if (c.picture == "{disc}") c.picture = discount_picture();
            out.push_back(c);
        }
        f.columns = out;
        return f;
    }

    std::string LocatorPicture(size_t tab) const override { return tab == 2 || tab == 3 ? date_picture() : ""; }

    void SetRowColors(abc::BrowseClass& brw) override {
        int32_t fg = -1, sel_fg = -1, sel_bg = -1;
        if (SET.REDLINEPURCHASEORDER == 1 && PUR.AmountOwed >= 0.01 && !PUR.VoidPurchaseOrder) {
            fg = rt::Color::Red;
            sel_fg = rt::Color::Black;
            sel_bg = rt::Color::Aqua;
        } else if (PUR.VoidPurchaseOrder == 1) {
            fg = rt::Color::Blue;
            sel_fg = rt::Color::Black;
            sel_bg = rt::Color::Aqua;
        }
        for (int field : ColumnFields()) brw.SetColors(field, fg, -1, sel_fg, sel_bg);
    }

    void OnShow() override {
        browse().PrimeInsert = false;  // the form reserves the new number itself: no second, blank record
        auto& w = win();
        for (const char* c : {"?TOT:COST", "?TOT:DISCOUNT", "?TOT:SHIPPING", "?TOT:TOTALDUE", "?PUR:AMOUNTOWED"})
            w.set_picture(c, money_picture());
        for (const char* c : {"?TOT:TAX", "?TOT:COUNTYTAX", "?TOT:CITYTAX"}) w.set_picture(c, tax_picture());
        system_ = data::tax_system(SET.DISPLAYTAXTYPE);
        if (SET.TAXPURCHASEORDER) {
            auto show = [&](const char* c, const char* prompt) {
                w.unhide(c);
                w.unhide(std::string(c) + ":PROMPT");
                if (prompt) w.set_text(std::string(c) + ":PROMPT", prompt);
            };
            const std::string word = data::tax_word(system_);
            switch (system_) {
            case TaxSystem::UnitedStates:
                show("?TOT:TAX", nullptr);
                show("?TOT:COUNTYTAX", nullptr);
                show("?TOT:CITYTAX", nullptr);
                break;
            case TaxSystem::Other: break;
            default:
                show("?TOT:TAX", word.c_str());
                if (system_ == TaxSystem::CanadianGstPst) show("?TOT:COUNTYTAX", "GST");
                break;
            }
            w.set_text("?TOT:SHIPPING:PROMPT", std::string(data::tax_info(system_).shipping));
        }
        SetListFormat();
        boxes();
    }

    void AfterUpdateWindow() override {
        auto& w = win();
        const bool any = PUR.POrderNo != 0 && HasRecord();
        for (const char* c : {"?QUERY", "?PAYMENTBUTTON", "?RECEIVEDBUTTON", "?COPYBUTTON", "?PRINTBUTTON",
                              "?EMAILBUTTON"})
            w.set_disabled(w.feq(c), !any);
        w.set_disabled(w.feq("?MEMOBUTTON"), !any || rt::CLIP(PUR.Memos).empty() || PUR.VoidPurchaseOrder);
        row_buttons(any);
        if (Rights() & (1u << 10)) w.unhide("?GROUP2");
        else w.hide("?GROUP2");
    }

    void AfterNewSelection() override {
        GLO.PURCHASEORDERNO = PUR.POrderNo;
        GLO.VENDOREMAILADDRESS = rt::CLIP(VEN.EmailAddress);
        GLO.VENDORNAME = rt::CLIP(PUR.Vendor);
        boxes();
        row_buttons(PUR.POrderNo != 0 && HasRecord());
        ApplyRights();
        GLO.QBEFILTER = browse().QueryFilterText();
        rt::POST(kEventSelection, 0, kMenuThread);
    }

    abc::Level TakeNewSelection() override {
        Level l = BrowseFrame::TakeNewSelection();
        if (win().field() == SheetControl) boxes();
        return l;
    }

    Level BeforeAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?DELETE")) DeletePending = true;
        else if (f == w.feq("?EMAILBUTTON")) email();
        return Level::Benign;
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?VOIDBUTTON")) void_highlighted();
        else if (f == w.feq("?COPYBUTTON")) copy();
        else if (f == w.feq("?PAYMENTBUTTON")) {
            GLO.STARTUP = 1;
            CallOnThisThread([] { call_by_name("BRW:PURCHASEORDERFINANCEHISTORY"); }, true);
            GLO.STARTUP = 0;
            reload();
        } else if (f == w.feq("?SHIPPINGSTATUSBUTTON")) track();
        else if (f == w.feq("?MEMOBUTTON")) {
            GLO.THREADNO = 1;
            CallOnThisThread([] { call_by_name("WIN:PURCHASEORDERMEMO"); }, false);
            GLO.THREADNO = 0;
            w.select(ListControl);
        } else if (f == w.feq("?RECEIVEDBUTTON")) receive();
        else if (f == w.feq("?PRINTBUTTON")) {
            Update();
            GLO.PURCHASEORDERNO = PUR.POrderNo;
            start_document(document(), false, PUR.POrderNo);
        } else if (f == w.feq("?DELETE")) {
            DeletePending = false;
            reload();
        }
    }

    void OnClosing() override {
        GLO.QBEFILTER = std::string{};
        GLO.VENDOREMAILADDRESS = std::string{};
        GLO.VENDORNAME = std::string{};
    }

private:
    // The totals of the chosen tab and the information about the highlighted order.
    void boxes() {
        auto& w = win();
        TOT = TotalInvRecord{};
        TOT.RECORDNO = uint8_t(totals_of_tab(CurrentTab()));
        data::access(data::FileId::TOTALINV)->TryFetch(TOT_RecordNo_Key);
        if (system_ == TaxSystem::CanadianGstPst) TOT.COUNTYTAX = TOT.GST;
        vendor_name_ = rt::CLIP(PUR.Vendor);
        int bal = w.feq("?PUR:AMOUNTOWED");
        if (PUR.VoidPurchaseOrder) {
            balance_ = 0;
            w.set_picture(bal, money_picture() + "b");
            w.set_font_color(bal, rt::Color::Black);
        } else {
            balance_ = PUR.AmountOwed;
            w.set_picture(bal, money_picture());
            w.set_font_color(bal, balance_ > 0 ? rt::Color::Red : balance_ < 0 ? rt::Color::Blue : rt::Color::Black);
        }
        w.display();
    }

    void row_buttons(bool any) {
        auto& w = win();
        const bool off = !any || PUR.VoidPurchaseOrder;
        for (const char* c : {"?VOIDBUTTON", "?PAYMENTBUTTON", "?COPYBUTTON", "?RECEIVEDBUTTON"})
            w.set_disabled(w.feq(c), off);
        const bool usps = rt::CLIP(PUR.SHIPPINGMETHOD).rfind("USPS", 0) == 0;
        w.set_disabled(w.feq("?SHIPPINGSTATUSBUTTON"), off || (!usps && rt::CLIP(PUR.SHIPPINGTRACKINGNO).empty()));
        w.set_disabled(w.feq("?EMAILBUTTON"), off || rt::CLIP(VEN.EmailAddress).empty());
    }

    void reload() {
        browse().ResetFromFile();
        Reset();
        if (HasRecord()) browse().TakeNewSelection();
        else AfterUpdateWindow();
        win().select(ListControl);
    }

    static const char* document() { return SER.REVERSELOGO ? "PRN:PURCHASEORDERREVERSE" : "PRN:PURCHASEORDER"; }

    void void_highlighted() {
        if (PUR.POrderNo == 0 || PUR.VoidPurchaseOrder) return;
        Update();
        if (!can_void(PUR)) {
            rt::MESSAGE("This Purchase Order has been received and is still owed; it cannot be Voided.",
                        "Excuse me...", rt::Icon::Exclamation);
            return;
        }
        if (rt::MESSAGE("Do you wish to Void this Purchase Order?", "Excuse me...", rt::Icon::Question,
                        rt::Button::Yes | rt::Button::No, rt::Button::No) != rt::Button::Yes)
            return;
        const int32_t no = PUR.POrderNo;
        const std::string salesman = rt::CLIP(PUR.SalesmanNo);
        if (auto f = void_order(no, rt::TODAY(), salesman, new_items_to_drop(no))) f->report();
        reload();
    }

    void copy() {
        if (!(Rights() & 2u) || PUR.POrderNo == 0) {
            GLO.COPYFLAG = 0;
            return;
        }
        Update();
        GLO.COPYFLAG = 1;
        GLO.PURCHASEORDERNO = PUR.POrderNo;
        // The form starts from the highlighted order in the buffer, so nothing is cleared here.
        int response = Run(1, abc::Request::Insert);
        GLO.COPYFLAG = 0;
        if (response == abc::Response::Completed) reload();
    }

    void track() {
        Update();
        std::string request =
            sales::tracking_request(SET.UPSSERVERNAME, SET.UPSUSERID, SET.UPSPASSWORD, PUR.SHIPPINGTRACKINGNO);
        if (request.empty()) {
            rt::MESSAGE("The package tracking address in the company setup is not a web address (http or https).",
                        "Excuse me...", rt::Icon::Exclamation);
            return;
        }
        if (ShellExecuteHelper(request) != desktop::OpenResult::Started)
            rt::MESSAGE("The package tracking page could not be opened.", "Excuse me...", rt::Icon::Exclamation);
    }

    void receive() {
        Update();
        const int32_t no = PUR.POrderNo;
        make_receipt_rows(no);
        GLO.PURCHASEORDERNO = no;
        CallOnThisThread([] { call_by_name("BRW:RECEIVEVENDORINVENTORY"); }, true);
        reload();
    }

    void email() {
        if (rt::CLIP(GLO.VENDOREMAILADDRESS).empty()) {
            rt::MESSAGE("This Purchase Order cannot be emailed without a Vendor Email Address.  Please add one to the "
                        "Vendors Record.",
                        "Excuse me...");
            return;
        }
        GLO.PURCHASEORDERNO = PUR.POrderNo;
        if (SET.MAKEPDF) {
            start_document(document(), true, PUR.POrderNo);
        } else {
            call_by_name("WIN:EMAILPURCHASEORDER");
        }
    }

    TaxSystem system_ = TaxSystem::Other;
    std::string vendor_name_;
    double balance_ = 0;
};

const bool registered =
    rt::register_procedure({"BRW:PURCHASEORDER", "Purchasing", "Purchase Orders...", BRW_PURCHASEORDER});

}  // namespace

std::set<std::string> new_items_to_drop(int32_t order_no) {
    std::set<std::string> drop;
    for (const auto& l : order_lines(order_no))
        if (l.NEWITEM && new_item_unused(l.StockNo, l.RECORDNO) &&
            rt::MESSAGE("The stock item " + rt::CLIP(l.StockNo) +
                            " was added to the Inventory for this Purchase Order and nothing else uses it.  Do you "
                            "wish to delete it from the Inventory too?",
                        "Excuse me...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                        rt::Button::No) == rt::Button::Yes)
            drop.insert(rt::CLIP(l.StockNo));
    return drop;
}

void update_purchase_order() {
    if (GLOBALREQUEST != abc::Request::Delete) {
        call_by_name("UPD:PURCHASEORDER");
        return;
    }
    // The delete is the browse's own: confirmed, then everything the order posted goes in one
    // transaction, so that no half-deleted order is left behind.
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = abc::Response::Cancelled;
    if (PUR.POrderNo == 0) return;
    auto* pur = data::access(data::FileId::PURORDER);
    if (pur->Throw(abc::Msg::ConfirmDelete) != Level::Benign) return;
    bool return_stock = false;
    std::set<std::string> drop;
    const int32_t no = PUR.POrderNo;
    if (!PUR.VoidPurchaseOrder && PUR.DateRecveived == 0) {
        return_stock = rt::MESSAGE("Do you wish to remove the Items from BackOrder portion of your Inventory?",
                                   "Excuse me...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                                   rt::Button::No) == rt::Button::Yes;
        if (return_stock) drop = new_items_to_drop(no);
    }
    if (auto f = delete_order(no, return_stock, drop, false)) {
        f->report();
        return;
    }
    GLOBALRESPONSE = abc::Response::Completed;
}

}  // namespace tables::purchasing

void BRW_PURCHASEORDER() {
    tables::purchasing::OrderBrowse b;
    b.Execute();
}
