// The tagged credit memo selection: credit memos tagged for printing or e-mail, their customers
// tagged alongside for the labels that follow the documents.
#include <string>
#include <utility>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/credits/credit_windows.h"
#include "tables/frame/selection_frame.h"

namespace tables::credits {

using abc::Level;

namespace {

// The purpose of the selection open on this thread, as its caller gave it.
thread_local int window_code = 0;

// The e-mail run lists only memos whose customer has an address.
bool listed() { return window_code != data::Startup::EmailCreditMemos || !rt::CLIP(CUS.EmailAddress).empty(); }

const BrowseSpec& selection_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetCreditMemoPrintMulitple";
        b.caption = "Select Credit Memo(s)...";
        b.rights = "Access|Print" + std::string(30, '|');
        b.right_controls = {{1, "?PRINTBUTTON"}};
        b.file = data::FileId::CREDIT;
        b.related = {data::FileId::SETUP, data::FileId::SETREP, data::FileId::TAGFILE_, data::FileId::TAGFILEPOS_};
        b.used = {data::FileId::CUSTOMER};
        b.joins = {{data::FileId::CUSTOMER, CUS_CustomerNo_Key, [] { CUS.CustomerNo = CRE.CustomerNo; }}};
        b.paired = false;
        b.tabs = {
            {.caption = "&Credit Memo #", .tip = "Sort Credit Memos by Credit Memo #...", .key = CRE_CreditMemoNo_Key,
             .entry = "?SCREDITMEMONO", .prompt = "Seach by Invoice #:", .step = Step::Number, .filter = listed},
            {.caption = "Cust&omer #", .tip = "Sort Credit Memos by Customer #...", .key = CRE_Customer_Key,
             .entry = "?SCUSTOMERNO", .prompt = "Search by Customer #:", .filter = listed},
            {.caption = "Dat&e", .tip = "Sort Credit Memos by Date...", .key = CRE_Date_Key, .entry = "?SDATE",
             .prompt = "Search by Date:", .step = Step::None, .filter = listed},
        };
        b.columns = {"CRE:PRINTED", "CRE:CreditMemoNo", "CRE:CustomerNo", "CRE:Date", "CRE:Customer"};
        b.hidden = {"CRE:Company", "CUS:EmailAddress", "CRE:VoidCreditMemo", "CUS:CustomerNo"};
        b.formats.resize(b.tabs.size());  // built as the window shows them (FormatOf)
        b.tab_entry = "GetCreTabChoice";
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
        b.help_topic = "idh_brwcreditmemomul.htm";
        return b;
    }();
    return s;
}

// Whether another memo of the customer is still tagged.
bool other_memo_tagged(const std::string& customer, int32_t except) {
    if (customer.empty()) return false;
    const CreditRecord keep = CRE;
    auto* f = data::access(data::FileId::CREDIT);
    bool found = false;
    CRE = CreditRecord{};
    CRE.CustomerNo = customer;
    rt::file::SET(CRE_Customer_Key, CRE_Customer_Key);
    while (!found && f->TryNext() == Level::Benign && rt::CLIP(CRE.CustomerNo) == customer)
        found = CRE.CreditMemoNo != except && GETTAG_(tags::TagCreditMemos, CRE.CreditMemoNo);
    CRE = keep;
    return found;
}

// Tagging a memo also tags its customer; the customer keeps the tag while any of its memos has one.
const SelectionSpec& tag_spec() {
    static const SelectionSpec s{.tag_list = tags::TagCreditMemos,
                                 .identity = [] { return std::to_string(CRE.CreditMemoNo); },
                                 .cancel_clears = true,
                                 .pointer = [] { return CRE.CreditMemoNo; },
                                 .companion = [](bool tagged, bool all) {
                                     const std::string customer = rt::CLIP(CRE.CustomerNo);
                                     if (all) NEWTAGPOS_(tags::TagPosCustomers);
                                     else if (tagged) SETTAGPOS_(tags::TagPosCustomers, customer);
                                     else if (!other_memo_tagged(customer, CRE.CreditMemoNo))
                                         CLRTAGPOS_(tags::TagPosCustomers, customer);
                                 }};
    return s;
}

class CreditMemoSelection : public SelectionFrame {
public:
    explicit CreditMemoSelection(int code)
        : SelectionFrame(selection_spec(), tag_spec()), code_(code), outer_code_(std::exchange(window_code, code)) {}
    ~CreditMemoSelection() override { window_code = outer_code_; }

protected:
    ListFormatSpec FormatOf(size_t tab) const override {
        std::string d = rt::CLIP(GLO.DATENAME);
        const std::string date_pic = d.empty() ? "@d02" : d;
        const ListColumnSpec p{"P", 8, "@s1", "CRE:PRINTED"}, memo{"Memo #", 35, "@n08", "CRE:CreditMemoNo"},
            cust{"Cust #", 38, "@s10", "CRE:CustomerNo"}, date{"Date", 46, date_pic, "CRE:Date", Align::Right},
            name{"Customer", 120, "@s40", "CRE:Customer"};
        switch (tab) {
        case 0: return {{p, memo, cust, date, name}};
        case 1: return {{p, cust, memo, date, name}};
        default: return {{p, date, cust, memo, name}};
        }
    }

    void SetRowColors(abc::BrowseClass& brw) override {
        const bool void_memo = CRE.VoidCreditMemo == 1;
        for (int field : ColumnFields())
            brw.SetColors(field, void_memo ? rt::Color::Blue : -1, -1, void_memo ? rt::Color::Black : -1,
                          void_memo ? rt::Color::Aqua : -1);
        if (rt::CLIP(CRE.Customer).empty()) brw.SetCell(FieldNumber("CRE:Customer"), rt::CLIP(CRE.Company));
    }

    void OnShow() override {
        auto& w = win();
        switch (code_) {
        case data::Startup::TaggedDocuments: w.set_caption("Select Credit Memos for Printing..."); break;
        case data::Startup::EmailCreditMemos:
            w.set_caption("Select Credit Memos to Email...");
            w.set_text("?PRINTBUTTON", "Email");
            break;
        default: break;
        }
    }

    // Cancel gives up the selection: the memo and customer tags go and no mode is left behind.
    abc::Level BeforeAccepted(int f) override {
        if (f && f == win().feq("?CANCEL")) GLO.STARTUP = 0;
        return SelectionFrame::BeforeAccepted(f);
    }

    void StartChosen() override {
        switch (code_) {
        case data::Startup::TaggedDocuments:
            start_by_name(SER.REVERSELOGO ? "PRN:CREDITMEMOTAGGEDREVERSE" : "PRN:CREDITMEMOTAGGED");
            break;
        case data::Startup::EmailCreditMemos:
            start_by_name(SET.MAKEPDF ? "WIN:PROCESSTAGGEDCREDITMEMO" : "WIN:EMAILCREDITMEMOTAGGED");
            break;
        default: break;
        }
    }

private:
    int code_;
    int outer_code_;
};

bool register_entries() {
    rt::register_procedure({"BRW:GETCREDITMEMOPRINTMULITPLE", "", "", BRW_GETCREDITMEMOPRINTMULITPLE});
    const std::pair<int, const char*> entries[] = {
        {data::Startup::TaggedDocuments, "Print Credit Memos..."},
        {data::Startup::EmailCreditMemos, "Email Credit Memos..."},
    };
    for (auto [code, caption] : entries)
        rt::register_procedure({"BRW:GETCREDITMEMOPRINTMULITPLE:" + std::to_string(code),
                                "Invoices|Select Credit Memo(s)", caption, [code] {
                                    GLO.STARTUP = uint8_t(code);
                                    select_credit_memos(code);
                                }});
    return true;
}
const bool registered = register_entries();

}  // namespace

void select_credit_memos(int code) {
    CreditMemoSelection s(code);
    s.Execute();
}

}  // namespace tables::credits

void BRW_GETCREDITMEMOPRINTMULITPLE() { tables::credits::select_credit_memos(GLO.STARTUP); }
