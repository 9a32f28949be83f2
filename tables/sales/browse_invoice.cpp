// The invoice browse: every invoice and quote, sixteen sorts, the running totals of the chosen
// sort, and the commands on the highlighted invoice.
#include <atomic>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/routines/shell.h"
#include "data/tags/tag_files.h"
#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/devices/devices.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "data/tax/tax_system.h"
#include "tables/sales/invoice_commands.h"
#include "tables/sales/invoice_browse.h"

namespace tables::sales {

using data::TaxSystem;
using data::tax_system;

using abc::Level;
using rt::ui::ControlKind;

namespace {

constexpr int kEventBrowse = 4095;     // the browse opened or closed
constexpr int kEventSelection = 1040;  // a new highlighted invoice

std::atomic<int> browse_holder{0};

// Paid invoices are hidden when the company asks; only an amount still owed keeps a row.
bool owing() { return !SET.HIDEPAIDINVOICES || INV.AmountOwed > 0; }
bool not_quote() { return !INV.Quotes && owing(); }
bool has_customer_no() { return !rt::CLIP(INV.CustomerNo).empty() && owing(); }
bool has_company() { return !rt::CLIP(INV.Company).empty() && owing(); }
bool has_salesman() { return !rt::CLIP(INV.SalesmanNo).empty() && owing(); }
bool recurring() { return INV.REBILL >= 1; }

std::vector<SortTabSpec> browse_tabs() {
    auto tabs = tab_pairs({
        {.caption = "&Invoice #",
         .tip = "Sort Invoices by Invoice #...",
         .reverse_tip = "Sort Invoices by Reverse Invoice #...",
         .key = INV_InvoiceNo_Key,
         .reverse_key = INV_InvoiceNoR_Key,
         .entry = "?SINVOICENO",
         .reverse_entry = "?SINVOICENO2",
         .prompt = "Search by Invoice #:",
         .step = Step::Number,
         .filter = not_quote},
        {.caption = "Dat&e",
         .tip = "Sort Invoices by Invoice Date...",
         .reverse_tip = "Sort Invoices by Reverse Invoice Date...",
         .key = INV_Date_Key,
         .reverse_key = INV_DateR_Key,
         .entry = "?SDATE",
         .reverse_entry = "?SDATE2",
         .prompt = "Search by Date:",
         .step = Step::Number,
         .filter = owing},
        {.caption = "Cust&omer #",
         .tip = "Sort Invoices by Customer #...",
         .reverse_tip = "Sort Invoices by Reverse Customer #...",
         .key = INV_Customer_Key,
         .reverse_key = INV_CustomerR_Key,
         .entry = "?SCUSTOMERNO",
         .reverse_entry = "?SCUSTOMERNO2",
         .prompt = "Search by Customer #:",
         .filter = has_customer_no},
        {.caption = "Customer &Name",
         .tip = "Sort Invoices by Cutomer Name...",
         .reverse_tip = "Sort Invoices by Reverse Customer Name...",
         .key = INV_CustomerName_Key,
         .reverse_key = INV_CustomerNameR_Key,
         .entry = "?SLNAME",
         .reverse_entry = "?SLNAME2",
         .prompt = "Search by Last Name:",
         .filter = owing},
        {.caption = "Co&mpany",
         .tip = "Sort Invoices by Company Name...",
         .reverse_tip = "Sort Invoices by Reverse Company...",
         .key = INV_CompanyName_key,
         .reverse_key = INV_CompanyNameR_Key,
         .entry = "?SCOMPANY",
         .reverse_entry = "?SCOMPANY2",
         .prompt = "Search by Company:",
         .filter = has_company,
         .skip_blank = true},
        {.caption = "&Order #",
         .tip = "Sort Invoices by Order #...",
         .reverse_tip = "Sort Invoices by Reverse Order #...",
         .key = INV_POnumber_Key,
         .reverse_key = INV_POnumberR_Key,
         .entry = "?SPONUMBER",
         .reverse_entry = "?SPONUMBER2",
         .prompt = "Search by Order #:",
         .filter = not_quote},
    });
    // The quotes and recurring tabs stand alone; the frame lays tabs out in twos, so they take
    // the places 13 and 14 and both stay shown.
    tabs.push_back({.caption = "Q&uotes", .tip = "Sort Quotes...", .key = INV_Quotes_Key, .entry = "?SQUOTES",
                    .prompt = {},
                    .step = Step::None});
    tabs.push_back({.caption = "&Recurring",
                    .tip = "Sort Reccuring Invoices...",
                    .key = INV_InvoiceRebill_Key,
                    .entry = "?SRECURRING",
                    .prompt = {},
                    .step = Step::None,
                    .filter = recurring});
    auto sales = tab_pairs({{.caption = "&Sales ID #",
                             .tip = "Sort Invoices by Salesperson...",
                             .reverse_tip = "Sort Invoices by Reverse Salesperson...",
                             .key = INV_SalesmanNo_Key,
                             .reverse_key = INV_SalesmanNoR_Key,
                             .entry = "?SSALESMANNO",
                             .reverse_entry = "?SSALESMAN2",
                             .prompt = "Search by Sales Representive ID #:",
                             .filter = has_salesman,
                             .skip_blank = true}});
    tabs.insert(tabs.end(), sales.begin(), sales.end());
    // The recurring tab starts past the invoices that do not recur: most of the file.
    static const InvoiceRecord recurs = [] {
        InvoiceRecord r{};
        r.REBILL = 1;
        return r;
    }();
    static const InvoiceRecord recurs_max = [] {
        InvoiceRecord r{};
        r.REBILL = 255;
        return r;
    }();
    for (auto& t : tabs)
        if (t.entry == "?SRECURRING") t.bound = 1, t.low = &recurs, t.high = &recurs_max;
    return tabs;
}

// Placeholders completed by the window: the shipping word and the tax columns.
const char* const kShippingHeader = "{shipping}";
const char* const kTaxColumns = "{tax}";

const ListColumnSpec kN{"N", 8, "@s1", "INV:PRINTED"}, kR{"R", 8, "@s1", "INV:DISPLAYREBILLCYCLE"},
    kInv{"Inv #", 32, "@n08", "INV:InvoiceNo"}, kCust{"Cust #", 38, "@s10", "INV:CustomerNo"},
    kDate{"Date", 34, "{date}", "INV:Date", Align::Right}, kCost{"Cost", 32, "{money}", "INV:COST", Align::Right},
    kPrice{"Price", 38, "{money}", "INV:RETAIL", Align::Right},
    kSub{"SubTotal", 38, "{money}", "INV:TOTALDISCOUNT", Align::Right},
    kShip{kShippingHeader, 38, "{money}", "INV:SHIPPING", Align::Right},
    kShipNarrow{kShippingHeader, 32, "{money}", "INV:SHIPPING", Align::Right},
    kTax{kTaxColumns, 38, "{tax}", "INV:TAX", Align::Right},
    kTotal{"Total", 38, "{money}", "INV:TOTALDUE", Align::Right}, kCustomer{"Customer", 77, "@s40", "INV:Customer"},
    kCompany{"Company", 77, "@s40", "INV:Company"}, kOrder{"Order #", 34, "@s20", "INV:POnumber"},
    kSales{"Sales Id#", 32, "@s10", "INV:SalesmanNo"};

std::vector<ListFormatSpec> browse_formats() {
    ListColumnSpec quote = kInv;
    quote.header = "Quote #";
    return {
        {{kN, kR, kInv, kCust, kDate, kCost, kPrice, kSub, kShip, kTax, kTotal}},
        {{kN, kR, kDate, kInv, kCust, kCost, kPrice, kSub, kShip, kTax, kTotal}},
        {{kN, kR, kCust, kInv, kDate, kCost, kPrice, kSub, kShip, kTax, kTotal}},
        {{kN, kR, kCustomer, kInv, kDate, kPrice, kSub, kShipNarrow, kTax, kTotal}},
        {{kN, kR, kCompany, kInv, kDate, kPrice, kSub, kShipNarrow, kTax, kTotal}},
        {{kN, kR, kOrder, kCust, kDate, kCost, kPrice, kSub, kShip, kTax, kTotal}},
        {{kN, kR, quote, kCust, kCustomer, kDate, kSub, kShip, kTax, kTotal}},
        {{kN, kR, kSales, kCust, kDate, kCost, kPrice, kSub, kShip, kTax, kTotal}},
    };
}

BrowseSpec make_spec() {
    BrowseSpec s;
    s.procedure = "Brw:Invoice";
    s.caption = "Invoices...";
    s.rights = "Access|Add|Change|Delete|Copy|Payment|Query|Print|Memo|Totals|Void|Ship" + std::string(20, '|');
    s.right_controls = {{1, "?INSERT"},      {2, "?CHANGE"},        {3, "?DELETE"},
                        {4, "?COPYBUTTON"},  {5, "?PAYMENTBUTTON"}, {6, "?QUERY"},
                        {7, "?PRINTBUTTON"}, {8, "?MEMOBUTTON"},    {10, "?VOIDBUTTON"},
                        {11, "?SHIPPINGSTATUSBUTTON"}};
    s.file = data::FileId::INVOICE;
    s.related = {data::FileId::CREDIT, data::FileId::SETREP, data::FileId::SETUP, data::FileId::TOTALINV};
    s.used = {data::FileId::CUSTOMER, data::FileId::CRSCRIPTION, data::FileId::DESCRIPTION, data::FileId::STOCK,
              data::FileId::FINANCE};
    s.joins = {{data::FileId::CUSTOMER, CUS_CustomerNo_Key, [] { CUS.CustomerNo = INV.CustomerNo; }}};
    s.tabs = browse_tabs();
    s.columns = {"INV:PRINTED",  "INV:DISPLAYREBILLCYCLE", "INV:InvoiceNo", "INV:CustomerNo", "INV:Date",
                 "INV:COST",     "INV:RETAIL",             "INV:TOTALDISCOUNT", "INV:SHIPPING", "INV:TAX",
                 "INV:GST",      "INV:LABOR",              "INV:TOTALDUE", "INV:POnumber", "INV:SalesmanNo",
                 "INV:Company",  "INV:Customer"};
    s.hidden = {"INV:COUNTYTAX",    "INV:CITYTAX",       "INV:AmountOwed",     "INV:Salesman",
                "INV:CUSTOMERDISCOUNT", "INV:PAYMENTTERMS", "INV:Quotes",      "INV:Memos",
                "INV:ShippingDate", "INV:SHIPPINGMETHOD", "INV:SHIPPINGTRACKINGNO", "INV:VoidInvoice",
                "CUS:Customer",     "CUS:EmailAddress",  "INV:LName",          "INV:FName",
                "INV:REBILL",       "CUS:CustomerNo"};
    s.formats = browse_formats();
    s.tab_entry = "InvoiceTabChoice";
    s.holder = &browse_holder;
    s.query_family = "Brw:Invoice";
    s.query_items = {{"UPPER(INV:InvoiceNo)", "Invoice #"},     {"UPPER(INV:POnumber)", "Purchase Order #"},
                     {"UPPER(INV:CustomerNo)", "Customer #"},   {"UPPER(INV:LName)", "Last Name"},
                     {"UPPER(INV:FName)", "First Name"},        {"UPPER(INV:Company)", "Company"},
                     {"UPPER(INV:Date)", "Date"},               {"UPPER(INV:SalesmanNo)", "Sales ID"},
                     {"UPPER(INV:SName)", "Shipping Name"},     {"UPPER(INV:SCompany)", "Shipping Company"},
                     {"UPPER(INV:SCity)", "Shipping City"},     {"UPPER(INV:SState)", "Shipping State"},
                     {"UPPER(INV:SCounty)", "Shipping County"}, {"UPPER(INV:SCountry)", "Shipping Country"},
                     {"UPPER(INV:SZipCode)", "Shipping Postal Code"}, {"UPPER(INV:Memos)", "Memo"},
                     {"INV:AmountPaid", "Amount Paid"}};
    s.buttons = {
        {"?INSERT", "&Add", "Add a New Invoice...", "XPINSERT2.ICO"},
        {"?CHANGE", "&Change", "Change the Highlighted Invoice...", "XPEDIT2.ICO"},
        {"?DELETE", "&Delete", "Delete the Highlighted Invoice...", "XPDELETE2.ICO"},
        {"?COPYBUTTON", "C&opy", "Copy the Highlighted Invoice to a New Invoice...", "XPCOPY.ICO"},
        {"?QUERY", "&Query", "Search Invoice Records...", "XPQUERY24.ICO"},
        {"?VOIDBUTTON", "&Void", "Void the Highlighted Invoice...", "XPVOID.ICO"},
        {"?PAYMENTBUTTON", "Pa&yment", "Payments of the Highlighted Invoice...", "XPFinancing.ico"},
        {"?SHIPPINGSTATUSBUTTON", "&Track", "Track the Highlighted Invoice's Package...", "XPWEB3.ICO"},
        {"?MEMOBUTTON", "&Memo", "Show the Memo of the Highlighted Invoice...", "XPMEMO.ICO"},
        {"?PRINTBUTTON", "&Print", "Print the Highlighted Invoice...", "XPPRINT.ICO"},
        {"?EMAILBUTTON", "E&mail", "Email the Highlighted Invoice...", "XPEMAIL3.ico"},
        {"?CLOSE", "Close", "Close Invoice Records...", "XPACCEPT4.ICO"},
        {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
    };
    s.mimics = {{"Copy", "?COPYBUTTON"}, {"Void", "?VOIDBUTTON"},   {"Payment", "?PAYMENTBUTTON"},
                {"Track USPS", "?SHIPPINGSTATUSBUTTON"},            {"Memo", "?MEMOBUTTON"},
                {"Email", "?EMAILBUTTON"},  {"Print", "?PRINTBUTTON"}};
    s.help_topic = "idh_brwinvoices.htm";
    s.opening_event = kEventBrowse;
    s.closing_events = {kEventBrowse, kEventSelection};
    s.update_form = [] { update_invoice(); };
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
std::string money_picture() { return picture_or(GLO.CURRENCYNAME, "@n-15.2"); }
// Taxes are whole cents: shown as money, not at the five places of the listings' tax picture.
std::string tax_picture() { return money_picture(); }
std::string date_picture() { return picture_or(GLO.DATENAME, "@d2"); }

struct TaxCaptions {
    std::string shipping;           // the shipping word ("" keeps the Shipping column unheaded)
    std::vector<std::pair<std::string, std::string>> columns;  // header, field
};
TaxCaptions tax_captions(TaxSystem t) {
    if (t == TaxSystem::Other) return {"", {{"Labor", "INV:LABOR"}}};
    const data::TaxSystemInfo& info = data::tax_info(t);
    const std::string shipping(info.shipping), tax(info.tax_caption);
    if (info.gst) return {shipping, {{tax, "INV:TAX"}, {"GST", "INV:GST"}}};
    return {shipping, {{tax, "INV:TAX"}, {"Labor", "INV:LABOR"}}};
}

// The totals record of each tab.
int totals_of_tab(int tab) {
    static const int records[] = {1, 1, 1, 1, 4, 4, 10, 10, 9, 9, 5, 5, 6, 7, 8, 8};
    return tab >= 1 && tab <= 16 ? records[tab - 1] : 1;
}

class InvoiceBrowse : public BrowseFrame {
public:
    InvoiceBrowse() : BrowseFrame(browse_spec()) {}

protected:
    void BuildInfo(rt::ui::Window& w) override {
        auto field = [&](int g, const std::string& prompt, const std::string& name, auto& var) {
            w.add(ControlKind::Prompt, name + ":PROMPT", prompt, g);
            int c = w.add(ControlKind::String, name, {}, g);
            w.use(c, var);
            return c;
        };
        int totals = w.add(ControlKind::Group, "?GROUP2", "Totals");
        field(totals, "Cost", "?TOT:COD", TOT.COD);
        field(totals, "Price", "?TOT:RETAIL", TOT.RETAIL);
        field(totals, "SubTotal", "?TOT:DISCOUNT", TOT.DISCOUNT);
        w.add(ControlKind::Prompt, "?STRING5", "", totals);
        w.use(w.add(ControlKind::String, "?TOT:SHIPPING", {}, totals), TOT.SHIPPING);
        w.add(ControlKind::Prompt, "?TAX", "State Tax", totals);
        w.use(w.add(ControlKind::String, "?TOT:TAX", {}, totals), TOT.TAX);
        field(totals, "County Tax", "?TOT:COUNTYTAX", TOT.COUNTYTAX);
        field(totals, "City Tax", "?TOT:CITYTAX", TOT.CITYTAX);
        field(totals, "Labor", "?TOT:LABOR", TOT.LABOR);
        field(totals, "Total", "?TOT:TOTALDUE", TOT.TOTALDUE);
        int info = w.add(ControlKind::Group, "?GROUP1", "Information");
        w.use(w.add(ControlKind::String, "?CUSTOMERNAME", {}, info), customer_name_);
        field(info, "Invoice Balance", "?INV:AMOUNTOWED", balance_);
        w.set_picture(field(info, "Total # Invoices", "?TOT:TOTALITEMS", TOT.TOTALITEMS), "@n12");
        field(info, "Shipping Date", "?INV:SHIPPINGDATE", INV.ShippingDate);
        field(info, "Sales ID #", "?INV:SALESMANNO", INV.SalesmanNo);
        w.add(ControlKind::Prompt, "?LEGEND", "Notes: P-Printed  E-Emailed  R-Recurring  Q-Quote");
    }

    ListFormatSpec FormatOf(size_t pair) const override {
        // The recurring tab shares the quotes tab's place but lists as the invoice-number tab.
        ListFormatSpec f = browse_spec().formats[pair == 6 && CurrentTab() == 14 ? 0 : pair];
        const TaxCaptions caps = tax_captions(tax_system(rt::CLIP(SET.DISPLAYTAXTYPE)));
        std::vector<ListColumnSpec> out;
        for (auto c : f.columns) {
            if (c.header == kTaxColumns) {
                for (const auto& [header, field] : caps.columns)
                    out.push_back({header, 38, field == "INV:LABOR" ? pictures_.money : pictures_.tax, field,
                                   Align::Right});
                continue;
            }
            if (c.header == kShippingHeader) c.header = caps.shipping;
            if (c.picture == "{money}") c.picture = pictures_.money;
            else if (c.picture == "{date}") c.picture = pictures_.date;
            else if (c.picture == "{tax}") c.picture = pictures_.tax;
            out.push_back(c);
        }
        f.columns = out;
        return f;
    }

    void SetRowColors(abc::BrowseClass& brw) override {
        int32_t fg = -1, sel_fg = -1, sel_bg = -1;
        if (SET.REDLINEINVOICE == 1 && INV.AmountOwed >= 0.01 && !INV.VoidInvoice) {
            fg = rt::Color::Red;
            sel_fg = rt::Color::Black;
            sel_bg = rt::Color::Aqua;
        } else if (INV.VoidInvoice == 1) {
            fg = rt::Color::Blue;
            sel_fg = rt::Color::Black;
            sel_bg = rt::Color::Aqua;
        }
        for (int field : ColumnFields()) brw.SetColors(field, fg, -1, sel_fg, sel_bg);
        brw.SetCell(FieldNumber("INV:DISPLAYREBILLCYCLE"), recurring_initial(INV.DISPLAYREBILLCYCLE));
    }

    void OnShow() override {
        browse().PrimeInsert = false;  // the form reserves the new number itself: no second, blank record
        auto& w = win();
        // No twin for the quotes and recurring tabs: both stay shown.
        w.unhide("?TAB13");
        w.unhide("?TAB14");
        for (const char* c : {"?SQUOTES", "?SRECURRING"}) w.hide(c);
        for (const char* c : {"?TOT:COD", "?TOT:RETAIL", "?TOT:DISCOUNT", "?TOT:SHIPPING", "?TOT:LABOR",
                              "?TOT:TOTALDUE", "?INV:AMOUNTOWED"})
            w.set_picture(c, pictures_.money);
        for (const char* c : {"?TOT:TAX", "?TOT:COUNTYTAX", "?TOT:CITYTAX"}) w.set_picture(c, pictures_.tax);
        w.set_picture("?INV:SHIPPINGDATE", pictures_.date);
        w.set_picture("?SDATE", pictures_.date);
        w.set_picture("?SDATE2", pictures_.date);
        system_ = tax_system(rt::CLIP(SET.DISPLAYTAXTYPE));
        const TaxCaptions caps = tax_captions(system_);
        bool county = false, city = false;
        switch (system_) {
        case TaxSystem::UnitedStates: county = city = true; break;
        case TaxSystem::Other: county = city = true; break;  // the layout as it stands
        default:
            w.set_text("?TAX", data::tax_word(system_));
            if (system_ == TaxSystem::CanadianGstPst) {
                w.set_text("?TOT:COUNTYTAX:PROMPT", "GST");
                county = true;
            }
            break;
        }
        show_row("?TOT:COUNTYTAX", county);
        show_row("?TOT:CITYTAX", city);
        w.set_text("?STRING5", caps.shipping);
        if (!caps.shipping.empty())
            w.set_text("?INV:SHIPPINGDATE:PROMPT", std::string(data::tax_info(system_).shipping) + " Date");
        SetListFormat();
        boxes();
    }

    void AfterUpdateWindow() override {
        auto& w = win();
        const bool any = INV.InvoiceNo != 0 && HasRecord();
        for (const char* c : {"?QUERY", "?PAYMENTBUTTON", "?COPYBUTTON", "?PRINTBUTTON", "?EMAILBUTTON"})
            w.set_disabled(w.feq(c), !any);
        w.set_disabled(w.feq("?MEMOBUTTON"), !any || rt::CLIP(INV.Memos).empty() || INV.VoidInvoice);
        row_buttons(any);
        if (Rights() & (1u << 9)) w.unhide("?GROUP2");
        else w.hide("?GROUP2");
    }

    void AfterNewSelection() override {
        GLO.INVOICENO = INV.InvoiceNo;
        GLO.CUSTOMEREMAILADDRESS = rt::CLIP(CUS.EmailAddress);
        GLO.CUSTOMERNAME = rt::CLIP(CUS.Customer);
        boxes();
        row_buttons(INV.InvoiceNo != 0 && HasRecord());
        ApplyRights();
        GLO.QBEFILTER = browse().QueryFilterText();
        rt::POST(kEventSelection, 0, kMenuThread);
    }

    Level TakeEvent() override {
        auto& w = win();
        // The quotes and recurring tabs have no twin to turn to.
        if (w.event() == rt::Event::AlertKey && w.keycode() == rt::Key::MouseRight && (CurrentTab() == 13 || CurrentTab() == 14) &&
            (w.field() == 0 || !w.alerted(rt::Key::MouseRight, w.field()))) {
            SetListFormat();
            return Level::Notify;
        }
        return BrowseFrame::TakeEvent();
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
        else if (f == w.feq("?PAYMENTBUTTON")) GLO.STARTUP = data::Startup::CustomerAddressLabels;
        return Level::Benign;
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?VOIDBUTTON")) void_highlighted();
        else if (f == w.feq("?COPYBUTTON")) copy();
        else if (f == w.feq("?PAYMENTBUTTON")) {
            CallOnThisThread([] { call_by_name("BRW:INVOICEFINANCEHISTORY"); }, true);
            GLO.STARTUP = data::Startup::None;
        } else if (f == w.feq("?SHIPPINGSTATUSBUTTON")) track();
        else if (f == w.feq("?MEMOBUTTON")) {
            GLO.THREADNO = 1;
            CallOnThisThread([] { call_by_name("WIN:INVOICEMEMO"); }, false);
            // Left at 1 the next e-mailed document would take itself for a batch and send nothing.
            GLO.THREADNO = 0;
            w.select(ListControl);
        } else if (f == w.feq("?PRINTBUTTON")) print();
        else if (f == w.feq("?DELETE")) reload();
    }

    void OnClosing() override {
        GLO.NEWINVOICE = 0;
        GLO.CUSTOMEREMAILADDRESS.clear();
        GLO.CUSTOMERNAME.clear();
        GLO.INVOICENO = 0;
    }

private:
    void show_row(const std::string& name, bool shown) {
        auto& w = win();
        if (shown) {
            w.unhide(name);
            w.unhide(name + ":PROMPT");
        } else {
            w.hide(name);
            w.hide(name + ":PROMPT");
        }
    }

    // The totals of the chosen tab and the information about the highlighted invoice.
    void boxes() {
        auto& w = win();
        TOT = TotalInvRecord{};
        TOT.RECORDNO = uint8_t(totals_of_tab(CurrentTab()));
        data::access(data::FileId::TOTALINV)->TryFetch(TOT_RecordNo_Key);
        if (system_ == TaxSystem::CanadianGstPst) TOT.COUNTYTAX = TOT.GST;
        const int tab = CurrentTab();
        std::string name = rt::CLIP(INV.Customer);
        if (name.empty() || tab == 7 || tab == 8) name = rt::CLIP(INV.Company);
        if (tab == 9 || tab == 10) name = rt::CLIP(INV.Customer);
        customer_name_ = name;
        int bal = w.feq("?INV:AMOUNTOWED");
        if (INV.VoidInvoice) {
            balance_ = 0;
            w.set_picture(bal, pictures_.money + "b");
            w.set_font_color(bal, rt::Color::Black);
        } else {
            balance_ = INV.AmountOwed;
            w.set_picture(bal, pictures_.money);
            w.set_font_color(bal, balance_ > 0 ? rt::Color::Red : balance_ < 0 ? rt::Color::Blue : rt::Color::Black);
        }
        w.display();
    }

    void row_buttons(bool any) {
        auto& w = win();
        const bool closed = !any || INV.VoidInvoice || INV.Quotes || INV.AmountOwed < 0;
        w.set_disabled(w.feq("?VOIDBUTTON"), closed);
        w.set_disabled(w.feq("?PAYMENTBUTTON"), closed);
        w.set_disabled(w.feq("?EMAILBUTTON"), !any || rt::CLIP(CUS.EmailAddress).empty() || INV.VoidInvoice);
        w.set_disabled(w.feq("?SHIPPINGSTATUSBUTTON"), !any || rt::CLIP(INV.SHIPPINGMETHOD).rfind("USPS", 0) != 0);
    }

    void reload() {
        browse().ResetFromFile();
        Reset();
        if (HasRecord()) browse().TakeNewSelection();
        else AfterUpdateWindow();
        win().select(ListControl);
    }

    void void_highlighted() {
        if (INV.InvoiceNo == 0 || INV.VoidInvoice || INV.Quotes) return;
        Update();
        if (rt::MESSAGE("Do you wish to Void this Invoice?", "Excuse me...", rt::Icon::Question,
                        rt::Button::Yes | rt::Button::No, rt::Button::No) != rt::Button::Yes)
            return;
        if (auto f = void_invoice(INV.InvoiceNo, rt::TODAY(), rt::CLIP(INV.SalesmanNo))) f->report();
        reload();
    }

    void copy() {
        if (!(Rights() & 2u) || INV.InvoiceNo == 0) {
            GLO.COPYFLAG = 0;
            return;
        }
        Update();
        GLO.COPYFLAG = 1;
        GLO.INVOICENO = INV.InvoiceNo;
        // The form starts from the highlighted invoice in the buffer, so nothing is cleared here.
        int response = Run(1, abc::Request::Insert);
        GLO.COPYFLAG = 0;
        if (response == abc::Response::Completed) reload();
    }

    void track() {
        Update();
        std::string request = tracking_request(SET.UPSSERVERNAME, SET.UPSUSERID, SET.UPSPASSWORD,
                                               INV.SHIPPINGTRACKINGNO);
        if (request.empty()) {
            rt::MESSAGE("The package tracking address in the company setup is not a web address (http or https).",
                        "Excuse me...", rt::Icon::Exclamation);
            return;
        }
        if (ShellExecuteHelper(request) != desktop::OpenResult::Started)
            rt::MESSAGE("The package tracking page could not be opened.", "Excuse me...", rt::Icon::Exclamation);
    }

    static const char* invoice_document() { return SER.REVERSELOGO ? "PRN:INVOICEREVERSE" : "PRN:INVOICE"; }

    void print() {
        Update();
        GLO.INVOICENO = INV.InvoiceNo;
        const bool receipt = !rt::CLIP(SER.RECEIPTPRINTER).empty();
        if (SET.USECASHDRAWER) {
            std::string message;
            if (tables::devices::open_cash_drawer(SET.ESCCASH1, SET.ESCCASH2, SET.ESCCASH3, rt::CLIP(SET.CASHPORT),
                                                  message) != Device::Ok)
                rt::MESSAGE(message, "Excuse me...", rt::Icon::Exclamation);
            if (receipt) start_for_document("PRN:INVOICERECEIPT", INV.InvoiceNo);
            return;
        }
        if (receipt) {
            start_for_document("PRN:INVOICERECEIPT", INV.InvoiceNo);
            return;
        }
        SETTAGPOS_(tags::TagPosCustomers, rt::CLIP(CUS.CustomerNo));
        SETTAG_(tags::TagInvoices, INV.InvoiceNo);
        start_document(invoice_document(), false, INV.InvoiceNo);
    }

    void email() {
        if (rt::CLIP(GLO.CUSTOMEREMAILADDRESS).empty()) {
            rt::MESSAGE("This Invoice cannot be emailed without a Customer Email Address.  Please add one to the "
                        "Customers Record.",
                        "Excuse me...");
            return;
        }
        GLO.INVOICENO = INV.InvoiceNo;
        if (SET.MAKEPDF) {
            start_document(invoice_document(), true, INV.InvoiceNo);
        } else {
            start_for_document("WIN:EMAILINVOICE", INV.InvoiceNo);
        }
    }

    TaxSystem system_ = TaxSystem::Other;
    // Taken when the browse opens, so that a window that rebuilds the exchange variables' pictures
    // later (a document printed in its customer's currency) does not change how this one shows.
    struct {
        std::string money = money_picture(), tax = tax_picture(), date = date_picture();
    } pictures_;
    std::string customer_name_;
    double balance_ = 0;
};

const bool registered = rt::register_procedure({"BRW:INVOICE", "Invoices", "Invoices...", BRW_INVOICE});

}  // namespace

std::string recurring_initial(const std::string& cycle) {
    static const std::pair<const char*, const char*> letters[] = {
        {"Daily", "D"},     {"Weekly", "W"},      {"2 Weeks", "2"},     {"3 Weeks", "3"},     {"Monthly", "M"},
        {"Quarterly", "Q"}, {"Semi-Annual", "S"}, {"Annual", "A"},      {"Bi-Annual", "B"}};
    std::string c = rt::CLIP(cycle);
    for (auto [name, letter] : letters)
        if (c == name) return letter;
    return " ";
}

void update_invoice() {
    if (GLOBALREQUEST != abc::Request::Delete) {
        call_by_name("UPD:INVOICE");
        return;
    }
    // The form confirms; the clean-up then removes the invoice with everything it posted in one
    // transaction, and only then does stock come back.
    if (INV.InvoiceNo == 0) {
        GLOBALREQUEST = 0;
        GLOBALRESPONSE = abc::Response::Cancelled;
        return;
    }
    const InvoiceRecord doc = INV;
    call_by_name("UPD:INVOICE");
    if (GLOBALRESPONSE != abc::Response::Completed) return;
    GLOBALRESPONSE = abc::Response::Cancelled;
    INV = doc;
    bool return_stock = true;
    if (!INV.Quotes && !INV.VoidInvoice)
        return_stock = rt::MESSAGE("Do you wish to return the Invoice Items back to Inventory?", "Excuse me...",
                                   rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                                   rt::Button::No) == rt::Button::Yes;
    if (auto f = delete_invoice(INV.InvoiceNo, return_stock)) {
        f->report();
        return;
    }
    GLOBALRESPONSE = abc::Response::Completed;
}

}  // namespace tables::sales

void BRW_INVOICE() {
    tables::sales::InvoiceBrowse b;
    b.Execute();
}
