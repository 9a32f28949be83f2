// The credit memo browse: every credit memo, six sorts and their reverse twins, the running
// totals of the chosen sort, and the commands on the highlighted memo. A delete or a void takes
// back everything the memo posted in one transaction with the memo itself.
#include <atomic>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/credits/credit_posting.h"
#include "tables/credits/credit_windows.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "data/tax/tax_system.h"

namespace tables::credits {

using abc::Level;
using rt::ui::ControlKind;

namespace {

constexpr int kEventBrowse = 1025;     // the browse opened or closed
constexpr int kEventSelection = 1043;  // a new highlighted memo

std::atomic<int> browse_holder{0};

using rt::blank;
bool has_last_name() { return !blank(CRE.LName); }
bool has_company() { return !blank(CRE.Company); }
bool has_salesman() { return !blank(CRE.SalesmanNo); }

std::vector<SortTabSpec> browse_tabs() {
    return tab_pairs({
        {.caption = "Cr&edit Memo #",
         .tip = "Sort Credit Memos by Credit Memo #...",
         .reverse_tip = "Sort Credit Memos by Reverse Credit Memo #...",
         .key = CRE_CreditMemoNo_Key,
         .reverse_key = CRE_CreditMemoNoR_Key,
         .entry = "?SCREDITMEMONO",
         .reverse_entry = "?SCREDITMEMONO2",
         .prompt = "Seach by Credit Memo #:",
         .step = Step::Number},
        {.caption = "Dat&e",
         .tip = "Sort Credit Memos by Date...",
         .reverse_tip = "Sort Credit Memos by Reverse Date #...",
         .key = CRE_Date_Key,
         .reverse_key = CRE_DateR_Key,
         .entry = "?SDATE",
         .reverse_entry = "?SDATE2",
         .prompt = "Search by Date:",
         .step = Step::Number},
        {.caption = "Cust&omer #",
         .tip = "Sort Credit Memos by Customer #...",
         .reverse_tip = "Sort Credit Memos by Reverse Customer #...",
         .key = CRE_Customer_Key,
         .reverse_key = CRE_CustomerR_Key,
         .entry = "?SCUSTOMERNO",
         .reverse_entry = "?SCUSTOMERNO2",
         .prompt = "Search by Customer #:"},
        {.caption = "Customer &Name",
         .tip = "Sort Credit Memos by Customer Name...",
         .reverse_tip = "Sort Credit Memos by Reverse Customer Name #...",
         .key = CRE_CustomerName_Key,
         .reverse_key = CRE_CustomerNameR_Key,
         .entry = "?SLNAME",
         .reverse_entry = "?SLNAME2",
         .prompt = "Search by Last Name:",
         .filter = has_last_name},
        {.caption = "Co&mpany",
         .tip = "Sort Credit Memos by Company Name...",
         .reverse_tip = "Sort Credit Memos by Reverse Company...",
         .key = CRE_CompanyName_key,
         .reverse_key = CRE_CompanyNameR_Key,
         .entry = "?SCOMPANY",
         .reverse_entry = "?SCOMPANY2",
         .prompt = "Search by Company:",
         .filter = has_company},
        {.caption = "&Sales ID #",
         .tip = "Sorts Credit Memos by Salesperson Id#...",
         .reverse_tip = "Sorts Credit Memos by Reverse Salesperson...",
         .key = CRE_SalesmanNo_Key,
         .reverse_key = CRE_SalesmanNoR_Key,
         .entry = "?SSALESMANNO",
         .reverse_entry = "?SSALESMANNO2",
         .prompt = "Search by Sales Representive ID #:",
         .filter = has_salesman},
    });
}

const char* const kShippingHeader = "{shipping}";

const ListColumnSpec kN{"N", 8, "@s1", "CRE:PRINTED"}, kMemo{"Memo #", 45, "@n08", "CRE:CreditMemoNo"},
    kMemo6{"Memo #", 45, "@n06", "CRE:CreditMemoNo"}, kCust{"Cust #", 45, "@s10", "CRE:CustomerNo"},
    kCustNarrow{"Cust #", 38, "@s10", "CRE:CustomerNo"}, kDate{"Date", 38, "{date}", "CRE:Date", Align::Right},
    kCustomer{"Customer", 84, "@s40", "CRE:Customer"}, kCompany{"Company", 84, "@s40", "CRE:Company"},
    kSales{"Sales ID #", 45, "@s10", "CRE:SalesmanNo"}, kCost{"Cost", 38, "{money}", "CRE:COST", Align::Right},
    kRetail{"Retail", 38, "{money}", "CRE:RETAIL", Align::Right},
    kDiscount{"Discount", 38, "{money}", "CRE:TOTALDISCOUNT", Align::Right},
    kShip{kShippingHeader, 38, "{money}", "CRE:SHIPPING", Align::Right},
    kLabor{"Labor", 38, "{money}", "CRE:LABOR", Align::Right},
    kTotal{"Total", 38, "{money}", "CRE:TotalDue", Align::Right};

std::vector<ListFormatSpec> browse_formats() {
    return {
        {{kN, kMemo, kCust, kDate, kCost, kRetail, kDiscount, kShip, kLabor, kTotal}},
        {{kN, kDate, kMemo, kCust, kCost, kRetail, kDiscount, kShip, kLabor, kTotal}},
        {{kN, kCust, kMemo, kDate, kCost, kRetail, kDiscount, kShip, kLabor, kTotal}},
        {{kN, kCustomer, kMemo, kDate, kCost, kRetail, kDiscount, kShip, kTotal}},
        {{kN, kCompany, kMemo, kDate, kCost, kRetail, kDiscount, kShip, kTotal}},
        {{kN, kSales, kMemo6, kCustNarrow, kDate, kCost, kRetail, kDiscount, kShip, kTotal}},
    };
}

void update_credit_memo();

BrowseSpec make_spec() {
    BrowseSpec s;
    s.procedure = "Brw:CreditMemo";
    s.caption = "Credit Memos...";
    s.rights = "Access|Add|Change|Delete|Copy|Query|Print|Memo|Totals|Void" + std::string(22, '|');
    s.right_controls = {{1, "?INSERT"},     {2, "?CHANGE"},      {3, "?DELETE"},    {4, "?COPYBUTTON"},
                        {5, "?QUERY"},      {6, "?PRINTBUTTON"}, {7, "?MEMOBUTTON"}, {9, "?VOIDBUTTON"}};
    s.file = data::FileId::CREDIT;
    s.related = {data::FileId::SETREP, data::FileId::SETUP, data::FileId::TOTALINV};
    s.used = {data::FileId::CUSTOMER, data::FileId::SALESMAN, data::FileId::CRSCRIPTION, data::FileId::FINANCE,
              data::FileId::INVOICE};
    s.joins = {{data::FileId::CUSTOMER, CUS_CustomerNo_Key, [] { CUS.CustomerNo = CRE.CustomerNo; }}};
    s.tabs = browse_tabs();
    s.columns = {"CRE:PRINTED", "CRE:CreditMemoNo",  "CRE:CustomerNo", "CRE:Date",     "CRE:Customer",
                 "CRE:SalesmanNo", "CRE:COST",       "CRE:RETAIL",     "CRE:TOTALDISCOUNT", "CRE:SHIPPING",
                 "CRE:TotalDue", "CRE:Company",      "CRE:LABOR"};
    s.hidden = {"CRE:Memos", "CRE:CUSTOMERDISCOUNT", "CUS:Balance",
                "CUS:EmailAddress", "CRE:LName", "CRE:FName", "CRE:INVOICENO", "CRE:VoidCreditMemo",
                "CUS:CustomerNo"};
    s.formats = browse_formats();
    s.tab_entry = "CreTabChoice";
    s.holder = &browse_holder;
    s.query_family = "Brw:CreditMemos";
    s.query_items = {{"UPPER(CRE:CreditMemoNo)", "Credit Memo #"}, {"UPPER(CRE:CustomerNo)", "Customer #"},
                     {"UPPER(CRE:Date)", "Date"},                   {"UPPER(CRE:LName)", "Last Name"},
                     {"UPPER(CRE:FName)", "First Name"},            {"UPPER(CRE:Company)", "Company"},
                     {"UPPER(CRE:Salesman)", "Sales ID"},           {"UPPER(CRE:SName)", "Shipping Name"},
                     {"UPPER(CRE:SCompany)", "Shipping Company"},   {"UPPER(CRE:SCity)", "Shipping City"},
                     {"UPPER(CRE:SState)", "Shipping State"},       {"UPPER(CRE:SCounty)", "Shipping County"},
                     {"UPPER(CRE:SCountry)", "Shipping Country"},   {"UPPER(CRE:SZipCode)", "Postal Code"},
                     {"UPPER(CRE:Memos)", "Memo"},                  {"CRE:TotalDue", "Amount Paid"},
                     {"UPPER(CRE:TotalDue)", "Amount Due"}};
    s.buttons = {
        {"?INSERT", "&Add", "Add a New Credit Memo...", "XPINSERT2.ICO"},
        {"?CHANGE", "&Change", "Change the Highlighted Credit Memo...", "XPEDIT2.ICO"},
        {"?DELETE", "&Delete", "Delete the Highlighted Credit Memo...", "XPDELETE2.ICO"},
        {"?COPYBUTTON", "C&opy", "Copy the Highlighted Credit Memo to a New Credit Memo...", "XPCOPY.ICO"},
        {"?QUERY", "&Query", "Search Credit Memo Records...", "XPQUERY24.ICO"},
        {"?VOIDBUTTON", "&Void", "Void the Highlighted Credit Memo...", "XPVOID.ICO"},
        {"?MEMOBUTTON", "&Memo", "Show the Memo of the Highlighted Credit Memo...", "XPMEMO.ICO"},
        {"?PRINTBUTTON", "&Print", "Print the Highlighted Credit Memo...", "XPPRINT.ICO"},
        {"?EMAILBUTTON", "E&mail", "Email the Highlighted Credit Memo...", "XPEMAIL3.ico"},
        {"?CLOSE", "Close", "Close Credit Memo Records...", "XPACCEPT4.ICO"},
        {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
    };
    s.mimics = {{"Copy", "?COPYBUTTON"}, {"Void", "?VOIDBUTTON"}, {"Memo", "?MEMOBUTTON"},
                {"Print", "?PRINTBUTTON"}, {"Email", "?EMAILBUTTON"}};
    s.help_topic = "idh_brwcreditmemos.htm";
    s.opening_event = kEventBrowse;
    s.closing_events = {kEventBrowse, kEventSelection};
    s.update_form = [] { update_credit_memo(); };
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
std::string date_picture() { return picture_or(GLO.DATENAME, "@d2"); }

// The totals record of each tab.
int totals_of_tab(int tab) {
    static const int records[] = {3, 3, 3, 3, 11, 11, 12, 12, 13, 13, 14, 14};
    return tab >= 1 && tab <= 12 ? records[tab - 1] : 3;
}

class CreditMemoBrowse : public BrowseFrame {
public:
    CreditMemoBrowse() : BrowseFrame(browse_spec()) {}

protected:
    void BuildInfo(rt::ui::Window& w) override {
        auto field = [&](int g, const std::string& prompt, const std::string& name, auto& var) {
            w.add(ControlKind::Prompt, name + ":PROMPT", prompt, g);
            int c = w.add(ControlKind::String, name, {}, g);
            w.use(c, var);
            return c;
        };
        int totals = w.add(ControlKind::Group, "?TOTALSGROUP", "Totals");
        w.set_picture(field(totals, "Total # Credit Memos", "?TOT:TOTALITEMS", TOT.TOTALITEMS), "@n12");
        field(totals, "Cost", "?TOT:COST", TOT.COST);
        field(totals, "Retail", "?TOT:RETAIL", TOT.RETAIL);
        field(totals, "Discount", "?TOT:DISCOUNT", TOT.DISCOUNT);
        field(totals, "Shipping", "?TOT:SHIPPING", TOT.SHIPPING);
        field(totals, "Labor", "?TOT:LABOR", TOT.LABOR);
        field(totals, "Total", "?TOT:TOTALDUE", TOT.TOTALDUE);
        int info = w.add(ControlKind::Group, "?INFOGROUP", "Miscellaneous Information");
        field(info, "Name", "?INFONAME", name_);
        field(info, "Sales ID #", "?CRE:SALESMANNO", CRE.SalesmanNo);
        w.add(ControlKind::Prompt, "?LEGEND", "Notes: P-Printed  E-Emailed");
    }

    ListFormatSpec FormatOf(size_t pair) const override {
        ListFormatSpec f = browse_spec().formats[pair];
        for (auto& c : f.columns) {
            if (c.header == kShippingHeader) c.header = shipping_word();
            if (c.picture == "{money}") c.picture = money_picture();
            else if (c.picture == "{date}") c.picture = date_picture();
        }
        return f;
    }

    std::string LocatorPicture(size_t tab) const override { return tab == 2 || tab == 3 ? date_picture() : ""; }

    void SetRowColors(abc::BrowseClass& brw) override {
        const bool void_memo = CRE.VoidCreditMemo == 1;
        for (int field : ColumnFields())
            brw.SetColors(field, void_memo ? rt::Color::Blue : -1, -1, void_memo ? rt::Color::Black : -1,
                          void_memo ? rt::Color::Aqua : -1);
    }

    void OnShow() override {
        browse().PrimeInsert = false;  // the form reserves the new number itself: no second, blank record
        auto& w = win();
        for (const char* c : {"?TOT:COST", "?TOT:RETAIL", "?TOT:DISCOUNT", "?TOT:SHIPPING", "?TOT:LABOR", "?TOT:TOTALDUE"})
            w.set_picture(c, money_picture());
        w.set_picture("?SDATE", date_picture());
        w.set_picture("?SDATE2", date_picture());
        w.set_text("?TOT:SHIPPING:PROMPT", shipping_word());
        SetListFormat();
        boxes();
    }

    void AfterUpdateWindow() override {
        auto& w = win();
        const bool any = CRE.CreditMemoNo != 0 && HasRecord();
        for (const char* c : {"?QUERY", "?COPYBUTTON", "?PRINTBUTTON", "?EMAILBUTTON"}) w.set_disabled(w.feq(c), !any);
        row_buttons(any);
        ApplyRights();
        const bool totals = Rights() & (1u << 8);
        for (const char* c : {"?TOTALSGROUP", "?TOT:TOTALITEMS", "?TOT:COST", "?TOT:RETAIL", "?TOT:DISCOUNT",
                              "?TOT:SHIPPING", "?TOT:LABOR", "?TOT:TOTALDUE"}) {
            w.set_hidden(w.feq(c), !totals);
            if (std::string(c) != "?TOTALSGROUP") w.set_hidden(w.feq(std::string(c) + ":PROMPT"), !totals);
        }
    }

    void AfterNewSelection() override {
        GLO.CREDITMEMONO = CRE.CreditMemoNo;
        GLO.CUSTOMEREMAILADDRESS = rt::CLIP(CUS.EmailAddress);
        boxes();
        GLO.CUSTOMERNAME = name_;
        row_buttons(CRE.CreditMemoNo != 0 && HasRecord());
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
        else if (f == w.feq("?MEMOBUTTON")) {
            GLO.THREADNO = 1;
            CallOnThisThread([] { call_by_name("WIN:CREDITMEMO"); }, false);
            // Left at 1 the next e-mailed document would take itself for a batch and send nothing.
            GLO.THREADNO = 0;
            w.select(ListControl);
        } else if (f == w.feq("?PRINTBUTTON")) print();
        else if (f == w.feq("?DELETE")) {
            DeletePending = false;
            reload();
        }
    }

    void OnClosing() override {
        GLO.NEWCREDITMEMO = 0;
        GLO.CUSTOMEREMAILADDRESS.clear();
        GLO.CUSTOMERNAME.clear();
        GLO.QBEFILTER.clear();
    }

private:
    static std::string shipping_word() {
        return std::string(data::tax_info(SET.DISPLAYTAXTYPE).shipping);
    }

    // The totals of the chosen tab and the name of the highlighted memo.
    void boxes() {
        TOT = TotalInvRecord{};
        TOT.RECORDNO = uint8_t(totals_of_tab(CurrentTab()));
        data::access(data::FileId::TOTALINV)->TryFetch(TOT_RecordNo_Key);
        const int tab = CurrentTab();
        std::string name = rt::CLIP(CRE.Customer);
        if (name.empty()) name = rt::CLIP(CRE.Company);
        if (tab == 9 || tab == 10) name = rt::CLIP(CRE.Customer);
        name_ = name;
        win().display();
    }

    void row_buttons(bool any) {
        auto& w = win();
        const bool void_memo = CRE.VoidCreditMemo != 0;
        w.set_disabled(w.feq("?VOIDBUTTON"), !any || void_memo);
        w.set_disabled(w.feq("?COPYBUTTON"), !any || void_memo);
        w.set_disabled(w.feq("?MEMOBUTTON"), !any || void_memo || blank(CRE.Memos));
    }

    void reload() {
        browse().ResetFromFile();
        Reset();
        if (HasRecord()) browse().TakeNewSelection();
        else AfterUpdateWindow();
        win().select(ListControl);
    }

    void void_highlighted() {
        if (CRE.CreditMemoNo == 0 || CRE.VoidCreditMemo) return;
        Update();
        if (rt::MESSAGE("Do you wish to Void this Credit Memo?", "Excuse me...", rt::Icon::Question,
                        rt::Button::Yes | rt::Button::No, rt::Button::No) != rt::Button::Yes)
            return;
        if (auto f = void_credit_memo(CRE.CreditMemoNo, rt::TODAY(), rt::CLIP(CRE.SalesmanNo))) f->report();
        reload();
    }

    void copy() {
        if (!(Rights() & 2u) || CRE.CreditMemoNo == 0 || CRE.VoidCreditMemo) return;
        Update();
        GLO.COPYFLAG = 1;
        GLO.CREDITMEMONO = CRE.CreditMemoNo;
        int response = Run(1, abc::Request::Insert);
        GLO.COPYFLAG = 0;
        if (response == abc::Response::Completed) reload();
    }

    static const char* document() { return SER.REVERSELOGO ? "PRN:CREDITMEMOREVERSE" : "PRN:CREDITMEMO"; }

    void print() {
        Update();
        GLO.CREDITMEMONO = CRE.CreditMemoNo;
        if (!blank(SER.RECEIPTPRINTER)) start_for_document("PRN:CREDITMEMORECEIPT", CRE.CreditMemoNo);
        else start_document(document(), false, CRE.CreditMemoNo);
    }

    void email() {
        if (blank(GLO.CUSTOMEREMAILADDRESS.str())) {
            rt::MESSAGE("This Credit Memo cannot be emailed without a Customer Email Address.  Please add one to the "
                        "Customers Record.",
                        "Excuse me...");
            return;
        }
        GLO.CREDITMEMONO = CRE.CreditMemoNo;
        if (SET.MAKEPDF) {
            start_document(document(), true, CRE.CreditMemoNo);
        } else {
            start_for_document("WIN:EMAILCREDITMEMO", CRE.CreditMemoNo);
        }
    }

    std::string name_;
};

const bool registered = rt::register_procedure({"BRW:CREDITMEMO", "Invoices", "Credit Memos...", BRW_CREDITMEMO});

// Add and change go to the form; a delete is the browse's own: confirmed, then the memo, its
// lines and everything it posted go in one transaction.
void update_credit_memo() {
    if (GLOBALREQUEST != abc::Request::Delete) {
        call_by_name("UPD:CREDITMEMO");
        return;
    }
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = abc::Response::Cancelled;
    if (CRE.CreditMemoNo == 0) return;
    auto* cre = data::access(data::FileId::CREDIT);
    if (cre->Throw(abc::Msg::ConfirmDelete) != Level::Benign) return;
    bool take_out = false;
    if (!CRE.VoidCreditMemo)
        take_out = rt::MESSAGE("Do you wish to remove the Credit Items From Inventory?", "Excuse me...",
                               rt::Icon::Question, rt::Button::Yes | rt::Button::No, rt::Button::No) == rt::Button::Yes;
    if (auto f = delete_credit_memo(CRE.CreditMemoNo, take_out)) {
        f->report();
        return;
    }
    GLOBALRESPONSE = abc::Response::Completed;
}

}  // namespace

}  // namespace tables::credits

void BRW_CREDITMEMO() {
    tables::credits::CreditMemoBrowse b;
    b.Execute();
}
