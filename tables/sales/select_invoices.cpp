// The tagged invoice selection: invoices (and quotes) tagged for printing, pick lists or e-mail.
#include <string>
#include <utility>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/selection_frame.h"
#include "tables/sales/select_invoices.h"

namespace tables::sales {

namespace {

// The purpose of the selection open on this thread, as its caller gave it.
thread_local int window_code = 0;

// The e-mail run lists only documents whose customer has an address.
std::function<bool()> mail_limited(std::function<bool()> own) {
    return [own] {
        if (window_code == data::Startup::EmailInvoices && rt::CLIP(CUS.EmailAddress).empty()) return false;
        return own ? own() : true;
    };
}

bool not_quote() { return !INV.Quotes; }

const BrowseSpec& selection_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetInvoicePickListPrintMulitple";
        b.caption = "Select Invoice(s)...";
        b.rights = "Access|Print" + std::string(30, '|');
        b.right_controls = {{1, "?PRINTBUTTON"}};
        b.file = data::FileId::INVOICE;
        b.related = {data::FileId::SETUP, data::FileId::SETREP, data::FileId::TAGFILE_, data::FileId::TAGFILEPOS_};
        b.used = {data::FileId::CUSTOMER};
        b.joins = {{data::FileId::CUSTOMER, CUS_CustomerNo_Key, [] { CUS.CustomerNo = INV.CustomerNo; }}};
        b.paired = false;
        b.tabs = {
            {.caption = "&Invoice #", .tip = "Sort Invoices by Invoice #...", .key = INV_InvoiceNo_Key,
             .entry = "?SINVOICENO", .prompt = "Seach by Invoice #:", .step = Step::Number,
             .filter = mail_limited(not_quote)},
            {.caption = "Cust&omer #", .tip = "Sort Invoices by Customer #...", .key = INV_Customer_Key,
             .entry = "?SCUSTOMERNO", .prompt = "Search by Customer #:", .filter = mail_limited({})},
            {.caption = "Dat&e", .tip = "Sort Invoices by Invoice Date...", .key = INV_Date_Key, .entry = "?SDATE",
             .prompt = "Search by Date:", .step = Step::None, .filter = mail_limited({})},
            {.caption = "&Purchase Order  #", .tip = "Sort Invoices by PO #...", .key = INV_POnumber_Key,
             .entry = "?SPONUMBER", .prompt = "Search by PO #:", .filter = mail_limited(not_quote)},
            {.caption = "&Quotes", .tip = "Sort Invoices by Quotes...", .key = INV_Quotes_Key, .entry = "?SQUOTES",
             .prompt = {}, .step = Step::None, .filter = mail_limited({})},
        };
        b.columns = {"INV:PRINTED", "INV:InvoiceNo", "INV:CustomerNo", "INV:Date", "CUS:Customer", "INV:POnumber"};
        b.hidden = {"INV:Quotes", "INV:Customer", "INV:Company", "CUS:EmailAddress", "CUS:CustomerNo",
                    "INV:AmountOwed", "INV:VoidInvoice"};
        b.formats.resize(b.tabs.size());  // built as the window shows them (FormatOf)
        b.tab_entry = "GetInvoiceTabChoice";
        b.buttons = {
            {"?TAGONE", "&Tag", "Tag this item", "XPTAG.ICO"},
            {"?UNTAGONE", "&Untag", "Untag this item", "XPUNTAG.ICO"},
            {"?TAGALL", "Tag &All", "Tag all items", "XPTAGALL.ICO"},
            {"?UNTAGALL", "Unta&g All", "Untag all items", "XPUNTAGALL.ICO"},
            {"?PRINTBUTTON", "&Print", "Print Selected Invoices...", "XPPRINT.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
            {"?CANCEL", "Cancel", "Close Multiple Invoice List...", "XPCANCEL2.ICO"},
        };
        b.close_control = "?CANCEL";
        b.mimics = {{"Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwinvpicklistmul.htm";
        return b;
    }();
    return s;
}

// Tagging an invoice also tags its customer, whose labels follow the printed documents.
const SelectionSpec& tag_spec() {
    static const SelectionSpec s{.tag_list = tags::TagInvoices,
                                 .identity = [] { return std::to_string(INV.InvoiceNo); },
                                 .cancel_clears = true,
                                 .pointer = [] { return INV.InvoiceNo; },
                                 .companion = [](bool tagged, bool all) {
                                     if (all) NEWTAGPOS_(tags::TagPosCustomers);
                                     else if (tagged) SETTAGPOS_(tags::TagPosCustomers, rt::CLIP(INV.CustomerNo));
                                     else CLRTAGPOS_(tags::TagPosCustomers, rt::CLIP(INV.CustomerNo));
                                 }};
    return s;
}

class InvoiceSelection : public SelectionFrame {
public:
    explicit InvoiceSelection(int code)
        : SelectionFrame(selection_spec(), tag_spec()), code_(code), outer_code_(std::exchange(window_code, code)) {}
    ~InvoiceSelection() override { window_code = outer_code_; }

protected:
    ListFormatSpec FormatOf(size_t tab) const override {
        std::string d = rt::CLIP(GLO.DATENAME);
        const std::string date_pic = d.empty() ? "@d02" : d;
        const ListColumnSpec n{"N", 8, "@s1", "INV:PRINTED"}, inv{"Inv #", 35, "@n08", "INV:InvoiceNo"},
            cust{"Cust #", 38, "@s10", "INV:CustomerNo"}, date{"Date", 46, date_pic, "INV:Date", Align::Right},
            name{"Customer Name", 120, "@s30", "CUS:Customer"}, po{"PO #", 38, "@s10", "INV:POnumber"};
        ListColumnSpec quote = inv;
        quote.header = "Quote #";
        ListColumnSpec narrow = date;
        narrow.width = 40;
        switch (tab) {
        case 0: return {{n, inv, cust, date, name}};
        case 1: return {{n, cust, inv, date, name}};
        case 2: return {{n, date, cust, inv, name}};
        case 3: return {{n, po, cust, narrow, name}};
        default: return {{n, quote, cust, date, name}};
        }
    }

    void SetRowColors(abc::BrowseClass& brw) override {
        int32_t fg = -1, sel_fg = -1, sel_bg = -1;
        if (SET.REDLINEINVOICE == 1 && INV.AmountOwed >= 0.01) fg = rt::Color::Red;
        else if (INV.VoidInvoice == 1) fg = rt::Color::Blue;
        if (fg != -1) sel_fg = rt::Color::Black, sel_bg = rt::Color::Aqua;
        for (int field : ColumnFields()) brw.SetColors(field, fg, -1, sel_fg, sel_bg);
        // The name shown is the company's when the customer has no name.
        if (rt::CLIP(CUS.Customer).empty()) brw.SetCell(FieldNumber("CUS:Customer"), rt::CLIP(CUS.Company));
    }

    void OnShow() override {
        auto& w = win();
        switch (code_) {
        case data::Startup::TaggedDocuments: w.set_caption("Select Invoices for Printing..."); break;
        case data::Startup::TaggedPickLists: w.set_caption("Select Invoice PickLists for Printing..."); break;
        case data::Startup::EmailInvoices:
            w.set_caption("Select Invoices to Email...");
            w.set_text("?PRINTBUTTON", "Email");
            break;
        default: break;
        }
    }

    abc::Level BeforeAccepted(int f) override {
        if (f && f == win().feq("?CANCEL")) GLO.STARTUP = 0;
        return SelectionFrame::BeforeAccepted(f);
    }

    void StartChosen() override {
        switch (code_) {
        case data::Startup::TaggedDocuments:
            start_by_name(SER.REVERSELOGO ? "PRN:INVOICETAGGEDREVERSE" : "PRN:INVOICETAGGED");
            break;
        case data::Startup::TaggedPickLists:
            NEWTAGPOS_(tags::TagPosCustomers);
            start_by_name(SER.REVERSELOGO ? "PRN:INVOICEPICKLISTTAGGEDREVERSE" : "PRN:INVOICEPICKLISTTAGGED");
            break;
        case data::Startup::EmailInvoices:
            start_by_name(SET.MAKEPDF ? "WIN:PROCESSTAGGEDINVOICE" : "WIN:EMAILINVOICETAGGED");
            break;
        default: break;
        }
    }

private:
    int code_;
    int outer_code_;
};

// The menu program's entries: each opens the selection for its own purpose and sets GLO.STARTUP
// for the procedure that Print starts.
bool register_entries() {
    rt::register_procedure({"BRW:GETINVOICEPICKLISTPRINTMULITPLE", "", "", BRW_GETINVOICEPICKLISTPRINTMULITPLE});
    const std::pair<int, const char*> entries[] = {
        {data::Startup::TaggedDocuments, "Print Invoices..."},
        {data::Startup::TaggedPickLists, "Print PickLists..."},
        {data::Startup::EmailInvoices, "Email Invoices..."},
    };
    for (auto [code, caption] : entries)
        rt::register_procedure({"BRW:GETINVOICEPICKLISTPRINTMULITPLE:" + std::to_string(code),
                                "Invoices|Select Invoice(s)", caption, [code] {
                                    GLO.STARTUP = uint8_t(code);
                                    select_invoices(code);
                                }});
    return true;
}
const bool registered = register_entries();

}  // namespace

void select_invoices(int code) {
    InvoiceSelection s(code);
    s.Execute();
}

}  // namespace tables::sales

void BRW_GETINVOICEPICKLISTPRINTMULITPLE() { tables::sales::select_invoices(GLO.STARTUP); }
