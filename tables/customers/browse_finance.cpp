// The customer's ledger: postings of invoices and credit memos, payments and the initial balance.
#include <atomic>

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

std::atomic<int> ledger_holder{0};

bool has_credit_memo() { return FIN.CreditMemoNo != 0; }

const BrowseSpec& ledger_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:CustomerFinanceHistory";
        b.caption = "Customer Finance History...";
        b.rights = "Access|Add|Change|Delete|Invoice|Credit|Print" + std::string(25, '|');
        b.right_controls = {{1, "?INSERT"},        {2, "?CHANGE"},          {3, "?DELETE"},
                            {4, "?INVOICEBUTTON"}, {5, "?CREDITMEMOBUTTON"}, {6, "?PRINTBUTTON"}};
        b.file = data::FileId::FINANCE;
        b.related = {data::FileId::CUSTOMER, data::FileId::SETUP};
        b.used = {data::FileId::INVOICE, data::FileId::CREDIT};
        // Each row's documents in the CREDIT and INVOICE buffers.
        b.joins = {{data::FileId::CREDIT, CRE_CreditMemoNo_Key, [] { CRE.CreditMemoNo = FIN.CreditMemoNo; }},
                   {data::FileId::INVOICE, INV_InvoiceNo_Key, [] { INV.InvoiceNo = FIN.InvoiceNo; }}};
        // Number steps; the even tab of each pair steps downwards.
        b.tabs = {
            {"Dat&e", "Sort Finance Records by Date...", FIN_CustomerDate_Key, "?SDATE", "Search by Date:", true, {},
             true},
            {"Dat&e \xC2\xAB", "Sort Finance Records by Reverse Date...", FIN_CustomerDateR_Key, "?SDATE2",
             "Search by Date:", true, {}, true},
            {"&Invoice #", "Sort Finance Records by Invoice #...", FIN_CustomerInvoice_Key, "?SINVOICENO",
             "Search by Invoice #:", true, {}, true},
            {"&Invoice # \xC2\xAB", "Sort Finance Records by Reverse Invoice #...", FIN_CustomerInvoiceR_Key,
             "?SINVOICENO2", "Search by Invoice #:", true, {}, true},
            {"Credit &Memo", "Sort Finance Records by Credit Memo #...", FIN_CustomerCreditMemo_Key, "?SCREDITMEMO",
             "Search by Credit Memo #:", true, has_credit_memo, true, true},
            {"Credit &Memo \xC2\xAB", "Sort Finance Records by Reverse Invoice #...", FIN_CustomerCreditMemoR_Key,
             "?SCREDITMEMO2", "Search by Credit Memo #:", true, has_credit_memo, true, true},
        };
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

std::string date_picture() {
    std::string d = rt::CLIP(GLO.DATENAME);
    return d.empty() ? "@d02" : d;
}

std::string money() {
    std::string c = rt::CLIP(GLO.CURRENCYNAME);
    return c.empty() ? "@n-12.2" : c;
}

class Ledger : public BrowseFrame {
public:
    Ledger() : BrowseFrame(ledger_spec()) {}

    int Run(int number, int request) override {
        int response = BrowseFrame::Run(number, request);
        // The list's range is the customer's.
        FIN.CustomerNo = customer_;
        return response;
    }
    using BrowseFrame::Run;

protected:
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
        w.set_picture(b, "@n-15.2");
        w.use(b, CUS.Balance);
    }

    void AddFields(abc::BrowseClass& brw) override {
        brw.AddField(FIN.Date);
        brw.AddField(FIN.InvoiceNo);
        brw.AddField(FIN.CreditMemoNo);
        brw.AddField(FIN.DisplayPaymentTerms);
        brw.AddField(FIN.INVOICETOTAL);
        brw.AddField(FIN.AmountPaid);
        brw.AddField(FIN.AmountDue);
        brw.AddField(FIN.CheckInvoice);
        brw.AddField(FIN.RECORDNO);
        brw.AddField(FIN.CustomerNo);
        brw.AddField(CRE.CreditMemoNo);
        brw.AddField(INV.InvoiceNo);
    }

    std::string FormatText(size_t pair, bool spreadsheet) const override {
        std::string m = spreadsheet ? "|M_" : "|M";
        std::string d = date_picture();
        std::string c = money();
        std::string date = "33R(1)" + m + "~Date~C(0)" + d + "@#1#";
        std::string inv = "32R(1)" + m + "~Inv #~C(0)@n08b@#2#";
        std::string cre = "32R(1)" + m + "~Credit #~C(0)@n08b@#3#";
        std::string tail = "40L(1)" + m + "~Terms~C(0)@s20@#4#" + "40R(1)" + m + "~Inv Total~C(0)" + c + "b@#5#" +
                           "40R(1)" + m + "~Paid~C(0)" + c + "b@#6#" + (spreadsheet ? "40R(1)_" : "40R(1)") +
                           "~Due~C(0)" + c + "@#7#";
        switch (pair) {
        case 1: return inv + date + cre + tail;
        case 2: return cre + inv + date + tail;
        default: return date + inv + cre + tail;
        }
    }

    void OnShow() override { win().set_picture("?CUS:BALANCE", money()); }

    // The date tabs' search text is a date as the list shows it.
    std::string LocatorPicture(size_t tab) const override {
        return tab <= 1 ? date_picture() : std::string();
    }

    void OnOpened() override { win().set_caption("Browse Finance History of " + name_); }

    void AfterNewSelection() override { balance_colour(); }

    void AfterUpdateWindow() override {
        auto& w = win();
        GLO.THREADNO = 0;
        bool rows = HasRecord();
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
        w.set_disabled(w.feq("?INVOICEBUTTON"), !rows || FIN.InvoiceNo == 0);
        w.set_disabled(w.feq("?CREDITMEMOBUTTON"), !rows || FIN.CreditMemoNo == 0);
        w.set_disabled(w.feq("?PRINTBUTTON"), !rows);
        balance_colour();
    }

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

    void OnClosing() override { GLO.THREADNO = 0; }

private:
    void balance_colour() {
        int c = CUS.Balance > 0.01 ? rt::Color::Red : CUS.Balance < -0.01 ? rt::Color::Blue : rt::Color::Black;
        win().set_font_color(win().feq("?CUS:BALANCE"), c);
    }

    std::string customer_, name_;
};

const bool registered = rt::register_procedure({"BRW:CUSTOMERFINANCEHISTORY", "", "", BRW_CUSTOMERFINANCEHISTORY});

}  // namespace

}  // namespace tables::customers

void BRW_CUSTOMERFINANCEHISTORY() {
    tables::customers::Ledger l;
    l.Execute();
}
