// The customer's ledger: postings of invoices and credit memos, payments and the initial balance.
#include <atomic>
#include <string_view>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "tables/customers/customers.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"

namespace tables::customers {

using abc::Level;
using rt::ui::ControlKind;

namespace {

// Static lifetime matters here: the shared spec below keeps this address, so all ledger windows
// refer to the same value.
std::atomic<int> ledger_holder{0};

// Filter of the Credit Memo tabs. It reads the FIN buffer, so the record under test must already
// be there; a number of 0 means the posting has no credit memo and stays off those tabs.
bool has_credit_memo() { return FIN.CreditMemoNo != 0; }

// The spec is built once, but the date and money pictures are settings that can change, so the
// columns carry these markers and FormatOf swaps in the current pictures on each call.
constexpr const char* kDate = "{date}";
constexpr const char* kMoney = "{money}";

// Built on the first call and shared by reference afterwards, so nothing that differs between
// customers or openings belongs here; Init, FormatOf and OnShow supply those parts.
const BrowseSpec& ledger_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:CustomerFinanceHistory";
        b.caption = "Customer Finance History...";
        // Six bars between the seven names and 25 more make 31, so the string has 32 fields.
        // Counting from 0, Access is field 0 and Add is field 1, which is how right_controls
        // numbers them.
        b.rights = "Access|Add|Change|Delete|Invoice|Credit|Print" + std::string(25, '|');
        b.right_controls = {{1, "?INSERT"},        {2, "?CHANGE"},          {3, "?DELETE"},
                            {4, "?INVOICEBUTTON"}, {5, "?CREDITMEMOBUTTON"}, {6, "?PRINTBUTTON"}};
        b.file = data::FileId::FINANCE;
        b.related = {data::FileId::CUSTOMER, data::FileId::SETUP};
        b.used = {data::FileId::INVOICE, data::FileId::CREDIT};
        // Each row's documents in the CREDIT and INVOICE buffers.
        b.joins = {{data::FileId::CREDIT, CRE_CreditMemoNo_Key, [] { CRE.CreditMemoNo = FIN.CreditMemoNo; }},
                   {data::FileId::INVOICE, INV_InvoiceNo_Key, [] { INV.InvoiceNo = FIN.InvoiceNo; }}};
        // Each entry stands for a forward and a reverse tab, so Date has tabs 0 and 1.
        // LocatorPicture and the order of the formats below rely on Date staying first.
        b.tabs = tab_pairs({
            {.caption = "Dat&e",
             .tip = "Sort Finance Records by Date...",
             .reverse_tip = "Sort Finance Records by Reverse Date...",
             .key = FIN_CustomerDate_Key,
             .reverse_key = FIN_CustomerDateR_Key,
             .entry = "?SDATE",
             .reverse_entry = "?SDATE2",
             .prompt = "Search by Date:",
             .step = Step::Number},
            {.caption = "&Invoice #",
             .tip = "Sort Finance Records by Invoice #...",
             .reverse_tip = "Sort Finance Records by Reverse Invoice #...",
             .key = FIN_CustomerInvoice_Key,
             .reverse_key = FIN_CustomerInvoiceR_Key,
             .entry = "?SINVOICENO",
             .reverse_entry = "?SINVOICENO2",
             .prompt = "Search by Invoice #:",
             .step = Step::Number},
            {.caption = "Credit &Memo",
             .tip = "Sort Finance Records by Credit Memo #...",
             .reverse_tip = "Sort Finance Records by Reverse Invoice #...",
             .key = FIN_CustomerCreditMemo_Key,
             .reverse_key = FIN_CustomerCreditMemoR_Key,
             .entry = "?SCREDITMEMO",
             .reverse_entry = "?SCREDITMEMO2",
             .prompt = "Search by Credit Memo #:",
             .step = Step::Number,
             .filter = has_credit_memo,
             .locate = Locate::OnEntry},
        });
        b.columns = {"FIN:Date",          "FIN:InvoiceNo",  "FIN:CreditMemoNo", "FIN:DisplayPaymentTerms",
                     "FIN:INVOICETOTAL",  "FIN:AmountPaid", "FIN:AmountDue"};
        // CheckInvoice has no column of its own, but AfterUpdateWindow needs it to decide whether
        // the row may be changed.
        b.hidden = {"FIN:CheckInvoice", "FIN:RECORDNO", "FIN:CustomerNo", "CRE:CreditMemoNo", "INV:InvoiceNo"};
        b.column_colors = false;
        // Pictures in braces are the date and money pictures of the moment (FormatOf).
        const ListColumnSpec date{"Date", 33, kDate, "FIN:Date", Align::Right},
            inv{"Inv #", 32, "@n08b", "FIN:InvoiceNo", Align::Right},
            cre{"Credit #", 32, "@n08b", "FIN:CreditMemoNo", Align::Right},
            terms{"Terms", 40, "@s20", "FIN:DisplayPaymentTerms"},
            total{"Inv Total", 40, std::string(kMoney) + "b", "FIN:INVOICETOTAL", Align::Right},
            paid{"Paid", 40, std::string(kMoney) + "b", "FIN:AmountPaid", Align::Right},
            due{"Due", 40, kMoney, "FIN:AmountDue", Align::Right};
        // One entry per tab pair, in the order of the tabs, with the sorted column moved to the
        // front. A new pair needs an entry here too, because FormatOf indexes this list by pair
        // number.
        b.formats = {{{date, inv, cre, terms, total, paid, due}},
                     {{inv, date, cre, terms, total, paid, due}},
                     {{cre, inv, date, terms, total, paid, due}}};
        b.range = 1;
        b.tab_entry = "CusFinTabChoice";
        b.holder = &ledger_holder;
        b.buttons = {
            {"?INSERT", "&Add", "Add new finance information...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Record...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Record...", "XPDELETE2.ICO"},
            {"?INVOICEBUTTON", "I&nvoice", "Display Highlighted Invoice...", "XPINVOICE.ICO"},
            {"?CREDITMEMOBUTTON", "C&redit", "Display Highlighted Credit Memo...", "XPCREDIT.ICO"},
            {"?PRINTBUTTON", "&Print", "Print Customer Finance History...", "XPPRINT.ICO"},
            {"?CLOSE", "Close", "Close and Return...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CLOSE";
        b.mimics = {{"Invoice", "?INVOICEBUTTON"}, {"Credit Memo", "?CREDITMEMOBUTTON"}, {"Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwcustomersfin.htm";
        b.update_form = UPD_CUSTOMERFINANCEHISTORY;
        return b;
    }();
    return s;
}
// Evaluated during static initialisation for its side effect. It passes the function itself, not a
// finished spec.
const bool ledger_spec_listed = list_rights_windows({ledger_spec});

// CLIP drops trailing blanks, so a setting made of blanks counts as unset and gives the default.
std::string date_picture() {
    std::string d = rt::CLIP(GLO.DATENAME);
    return d.empty() ? "@d02" : d;
}

// The columns may add a suffix to this result: with no setting, the marker followed by b becomes
// @n-12.2b, where the b leaves a zero amount blank. The Due column has no suffix, so a zero due is
// shown.
std::string money() {
    std::string c = rt::CLIP(GLO.CURRENCYNAME);
    return c.empty() ? "@n-12.2" : c;
}

class Ledger : public BrowseFrame {
public:
    Ledger() : BrowseFrame(ledger_spec()) {}

    // The form may leave another value in the FIN buffer, so the customer number is put back from
    // the copy taken in Init before the list reads on.
    int Run(int number, int request) override {
        int response = BrowseFrame::Run(number, request);
        // The list's range is the customer's.
        FIN.CustomerNo = customer_;
        return response;
    }
    using BrowseFrame::Run;

protected:
    // The CUS buffer must hold the customer before the window opens. FIN.CustomerNo is set ahead
    // of the frame's Init so that the list starts out limited to this customer. The caption name
    // is first and last name, or the company when the last name is blank.
    abc::Level Init() override {
        customer_ = rt::CLIP(CUS.CustomerNo);
        FIN.CustomerNo = customer_;
        std::string last = rt::CLIP(CUS.LName);
        name_ = last.empty() ? rt::CLIP(CUS.Company) : rt::CLIP(rt::CLIP(CUS.FName) + " " + last);
        return BrowseFrame::Init();
    }

    void BuildInfo(rt::ui::Window& w) override {
        w.add(ControlKind::Prompt, "?CUS:BALANCE:PROMPT", "Balance:");
        int b = w.add(ControlKind::String, "?CUS:BALANCE");
        // A first picture only; OnShow replaces it with the current money picture.
        w.set_picture(b, "@n-15.2");
        w.use(b, CUS.Balance);
    }

    // Works on a copy, so the markers in the shared spec survive for the next call, which may find
    // other settings.
    ListFormatSpec FormatOf(size_t pair) const override {
        ListFormatSpec f = ledger_spec().formats[pair];
        for (auto& c : f.columns) {
            if (size_t at = c.picture.find(kDate); at != std::string::npos) c.picture.replace(at, std::string_view(kDate).size(), date_picture());
            if (size_t at = c.picture.find(kMoney); at != std::string::npos) c.picture.replace(at, std::string_view(kMoney).size(), money());
        }
        return f;
    }

    void OnShow() override { win().set_picture("?CUS:BALANCE", money()); }

    // The date tabs' search text is a date as the list shows it.
    std::string LocatorPicture(size_t tab) const override {
        // Tabs 0 and 1 are the Date pair; the other tabs get an empty picture.
        return tab <= 1 ? date_picture() : std::string();
    }

    void OnOpened() override { win().set_caption("Browse Finance History of " + name_); }

    void AfterNewSelection() override { balance_colour(); }

    // Sets the buttons for the highlighted row. The order of the tests counts: once the case
    // without any document is past, a row with no credit memo must have an invoice number, and the
    // paid-up test builds on that.
    void AfterUpdateWindow() override {
        auto& w = win();
        // Cleared first, so that the 1 set for a paid-up row does not linger when the highlight
        // moves to another row.
        GLO.THREADNO = 0;
        bool rows = HasRecord();
        // Text, icon and tip change together. Each case with a row sets all three, or a View left
        // by a paid-up row would stay on the button for the next one.
        auto change_as = [&](const char* text, const char* icon, const char* tip) {
            w.set_text("?CHANGE", text);
            w.set_icon(w.feq("?CHANGE"), icon);
            w.set_tip("?CHANGE", tip);
        };
        if (!rows) {
            // Nothing to change or delete.
        } else if (FIN.CheckInvoice && FIN.AmountPaid == 0) {
            change_as("&Change", "XPEDIT2.ICO", "Change Highlighted Record");
            w.disable("?CHANGE");
            w.disable("?DELETE");
        } else if (FIN.InvoiceNo == 0 && FIN.CreditMemoNo == 0) {
            change_as("&Change", "XPEDIT2.ICO", "Change Highlighted Record");
            w.enable("?CHANGE");
            w.enable("?DELETE");
        } else if (FIN.AmountPaid != 0) {
            // The row's invoice as the view joined it (cleared when it is not on file).
            bool paid_up = FIN.CreditMemoNo != 0 || (INV.InvoiceNo == FIN.InvoiceNo && INV.AmountOwed <= 0);
            // A payment on an invoice with 0 owed can only be viewed; with 20.00 still owed it can
            // be changed or deleted. Comparing the numbers matters: a cleared INV buffer also has
            // 0 owed, but its number 0 does not match the row's, so a missing invoice does not
            // count as paid up.
            if (paid_up) {
                GLO.THREADNO = 1;
                change_as("View", "XPLOOKUP5.ICO", "View Payment Method");
                w.enable("?CHANGE");
                w.disable("?DELETE");
            } else {
                change_as("&Change", "XPEDIT2.ICO", "Change Highlighted Record");
                w.enable("?CHANGE");
                w.enable("?DELETE");
            }
        } else {
            // A posting of a document with nothing paid: neither changed nor deleted here.
            change_as("&Change", "XPEDIT2.ICO", "Change Highlighted Record");
            w.disable("?CHANGE");
            w.disable("?DELETE");
        }
        // Without a row the test stops at !rows, so leftover FIN numbers cannot enable a document
        // button.
        w.set_disabled(w.feq("?INVOICEBUTTON"), !rows || FIN.InvoiceNo == 0);
        w.set_disabled(w.feq("?CREDITMEMOBUTTON"), !rows || FIN.CreditMemoNo == 0);
        w.set_disabled(w.feq("?PRINTBUTTON"), !rows);
        balance_colour();
    }

    // Invoice and credit memo forms are called with a Change request, set inside the callback
    // right before the call so that nothing in between can alter it. Printing is started by name,
    // between an Update and a Reset of the list.
    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?INVOICEBUTTON")) {
            CallOnThisThread(
                [] {
                    GLOBALREQUEST = abc::Request::Change;
                    call_by_name("UPD:INVOICE");
                },
                true);
        } else if (f == w.feq("?CREDITMEMOBUTTON")) {
            CallOnThisThread(
                [] {
                    GLOBALREQUEST = abc::Request::Change;
                    call_by_name("UPD:CREDITMEMO");
                },
                true);
        } else if (f == w.feq("?PRINTBUTTON")) {
            Update();
            start_by_name("PRN:CUSTOMERFINANCEHISTORY");
            Reset();
        }
    }

    // The flag is global, so it is cleared here lest a paid-up row's 1 outlast the window.
    void OnClosing() override { GLO.THREADNO = 0; }

private:
    // More than a cent owed is red, more than a cent in credit is blue, and anything between is
    // black: 25.00 is red, -25.00 blue and 0.005 black. The margin keeps rounding remainders from
    // colouring a settled account.
    void balance_colour() {
        int c = CUS.Balance > 0.01 ? rt::Color::Red : CUS.Balance < -0.01 ? rt::Color::Blue : rt::Color::Black;
        win().set_font_color(win().feq("?CUS:BALANCE"), c);
    }

    // Copies taken in Init, so later changes to the CUS buffer affect neither the range nor the
    // caption.
    std::string customer_, name_;
};

const bool registered = rt::register_procedure({"BRW:CUSTOMERFINANCEHISTORY", "", "", BRW_CUSTOMERFINANCEHISTORY});

}  // namespace

}  // namespace tables::customers

// Load the customer into the CUS buffer before calling; Init takes the number and name from there.
void BRW_CUSTOMERFINANCEHISTORY() {
    tables::customers::Ledger l;
    l.Execute();
}
