// The vendor's ledger: its rows with the balance they give, and the form of one payment. A
// payment and everything it moves (its order, the vendor's balance, record 17 and its
// business-expense record) are written together or not at all.
#include <cstdio>

#include "data/dictionary/dictionary.h"
#include "tables/frame/tax.h"
#include "data/globals/globals.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/calls.h"
#include "tables/frame/payment_windows.h"
#include "tables/frame/sales_rep.h"
#include "tables/frame/tax.h"
#include "tables/vendors/payment_form.h"
#include "postings/vendors.h"
#include "tables/vendors/vendors.h"

namespace tables::vendors {

using namespace postings::vendors;

using abc::Level;
using rt::ui::ControlKind;

namespace {

// ---- the payment form ----

const FormSpec& payment_spec() {
    static const FormSpec s = [] {
        FormSpec f = payment_form("Upd:VendorFinanceHistory", data::FileId::VENFIN,
                                  {data::FileId::ACCOUNT, data::FileId::CATEGORY, data::FileId::PURORDER,
                                   data::FileId::SETUP, data::FileId::TOTALINV, data::FileId::VENDOR},
                                  {data::FileId::SALESMAN}, "idh_updvendorfinancehistory.htm",
                                  "?VEF:ACCOUNTNO:PROMPT", {"?VEF:CREDITCARDNO"}, "Save Vendor Information and Return...");
        f.buttons.help_tip = "Display Help Window...";
        return f;
    }();
    return s;
}

// One buffer per thread, handed by address to the form's base, so payment forms open on different
// threads do not share it.
thread_local VenFinRecord payment_history;

// Ties the shared ledger-row form to vendor payments: Declare gives the window items, Rules
// settles the row, Admit may refuse it, and Post or TakeBack hands it to the vendor postings.
class PaymentForm : public LedgerRowForm<VenFinRecord> {
public:
    PaymentForm() : LedgerRowForm(payment_spec(), &payment_history, VEF, VEF_RecordNo_Key) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        std::vector<Item> items{Field{"Vendor #:", "?VEF:ACCOUNTNO", VEF.AccountNo, "@s10"}};
        for (auto& i : payment_items(" Do Not Add Payment To Business Expense.", true)) items.push_back(std::move(i));
        items.push_back(money_order_item());
        items.push_back(category_item());
        items.push_back(check_item());
        items.push_back(Field{"Amount Paid:", "?VEF:AMOUNTPAID", VEF.AmountPaid, "@n-12.2"});
        return items;
    }

    Level Init() override {
        // Set ahead of the base Init, so it is in place for whatever the base does. OnClosing and
        // Kill both clear it, so the word does not outlast the form.
        GLO.CATEGORY = "BUSINESS EXPENSE";
        return LedgerRowForm::Init();
    }

    void PrimeFields() override {
        VEF.SALESMAN = login_sales_rep().name.substr(0, 15);
        VEF.Date = rt::TODAY();
        // The order number and the vendor come from the PUR and VEN buffers, so the right records
        // must be there before a payment is added.
        VEF.POrderNo = PUR.POrderNo;
        VEF.AccountNo = VEN.AccountNo;
        VEF.Vendor = rt::CLIP(VEN.Vendor);
        VEF.DISPLAYPAYMENTTERMS = "Cash";
    }

    void OnShow() override {
        auto& w = win();
        w.set_readonly(w.feq("?VEF:ACCOUNTNO"), true);
        w.set_picture("?VEF:DATE", date_setting());
        w.set_picture("?VEF:AMOUNTPAID", money_setting());
        w.set_text("?VEF:CHECKNO:PROMPT", std::string(window_words().check) + "#:");
        // A payment against an order takes today's date when the form is shown for editing, even
        // if the row is an existing one; a row with order number 0 keeps its date.
        if (VEF.POrderNo != 0 && !view_only_) {
            VEF.Date = rt::TODAY();
            if (GLO.STARTUP == 1) w.set_readonly(w.feq("?VEF:PORDERNO"), true);
        }
        // Viewing disables controls by number, from the date prompt through ?OK inclusive, so the
        // controls to be locked must be numbered between those two.
        if (view_only_)
            for (int f = w.feq("?VEF:DATE:PROMPT"); f <= w.feq("?OK"); ++f) w.disable(f);
        method_fields();
    }

    void Rules() override {
        // A viewed row must keep its stored figures, so it is not settled again. Otherwise
        // settling comes first, so that the fields are shown or hidden by the row as it then
        // stands.
        if (view_only_) return;
        settle_payment(VEF);
        method_fields();
    }

    // A paid-off order takes no further payment: nothing at all is written.
    bool Admit() override {
        const bool change = Request == abc::Request::Change;
        // A new payment always adds. A change adds if it moves to another order or raises the
        // amount: 50.00 to 60.00 on the same order counts, 50.00 to 40.00 does not, so a payment
        // on a paid-off order can still be lowered.
        bool adds_to_order = !change || VEF.POrderNo != before_.POrderNo || VEF.AmountPaid > before_.AmountPaid;
        // order_owed may give no figure, and then the payment is not held back here.
        if (auto owed = order_owed(VEF.POrderNo); owed && *owed == 0 && adds_to_order) {
            rt::MESSAGE("You are trying to update an Purchase Order already Zeroed out!", "Whoops!...",
                        rt::Icon::Asterisk);
            win().select(win().feq("?VEF:AMOUNTPAID"));
            return false;
        }
        return true;
    }

    std::vector<rt::file::File*> PostedFiles() override { return posting_files(); }
    abc::Failure Post(VenFinRecord& row, const VenFinRecord* before) override { return apply_payment(row, before); }
    abc::Failure TakeBack(const VenFinRecord& row) override { return reverse_payment(row); }

    void OnClosing() override {
        LedgerRowForm::OnClosing();
        GLO.CATEGORY.clear();
    }

    Level Kill() override {
        GLO.CATEGORY.clear();
        return LedgerRowForm::Kill();
    }

private:
    void method_fields() {
        payment_method_fields(win(), [this](const char* c, bool on) { show_row(c, on); });
    }
};

// ---- the list ----

const BrowseSpec& history_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:VendorFinanceHistory";
        b.caption = "Vendors Finance History...";
        // The six names use 5 separators and 26 more follow, which makes 31 separators and so 32
        // places.
        b.rights = "Access|Add|Change|Delete|Purchase|Print" + std::string(26, '|');
        // The numbers are zero-based places in the rights string: 1 is Add, 5 is Print. Place 0,
        // Access, has no button.
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}, {4, "?PURORDERBUTTON"}, {5, "?PRINTBUTTON"}};
        b.file = data::FileId::VENFIN;
        b.related = {data::FileId::ACCOUNT, data::FileId::SETUP, data::FileId::TOTALINV};
        b.used = {data::FileId::PURORDER, data::FileId::VENDOR};
        // The row's order number goes into PUR as the key to find the order by. AfterUpdateWindow
        // needs the joined order for its amount owed.
        b.joins = {{data::FileId::PURORDER, PUR_POrderNo_Key, [] { PUR.POrderNo = VEF.POrderNo; }}};
        b.tabs = tab_pairs({
            {.caption = "Dat&e",
             .tip = "Sort Vendors Finance by Date...",
             .reverse_tip = "Sort Vendors Finance by Reverse Date...",
             .key = VEF_VendorDate_Key,
             .reverse_key = VEF_VendorDateR_Key,
             .entry = "?SDATE",
             .reverse_entry = "?SDATE2",
             .prompt = "Search by Date:",
             .step = Step::None},
            {.caption = "Purchase &Order #",
             .tip = "Sort Vendors Finance by Purchase Order #...",
             .reverse_tip = "Sort Vendors Finance by Reverse Purchase Order #...",
             .key = VEF_VendorPurchaseOrderNo_Key,
             .reverse_key = VEF_VendorPurchaseOrderNoR_Key,
             .entry = "?SPORDERNO",
             .reverse_entry = "?SPORDERNO2",
             .prompt = "Search by Purchase Order #:",
             .step = Step::None},
        });
        b.range = 1;
        b.columns = {"VEF:Date", "VEF:POrderNo", "VEF:DisplayPaymentTerms", "VEF:AmountTotal", "VEF:AmountPaid",
                     "VEF:AmountDue"};
        // No column shows these, yet AfterUpdateWindow reads CheckPurchaseOrder and AmountOwed to
        // set the buttons, so they must stay listed.
        b.hidden = {"VEF:CheckPurchaseOrder", "VEF:Vendor", "VEF:RECORDNO", "PUR:POrderNo", "PUR:AmountOwed"};
        b.column_colors = false;
        const ListColumnSpec date{"Date", 40, "{date}", "VEF:Date", Align::Right},
            order{"PO #", 35, "@n08b", "VEF:POrderNo", Align::Right},
            terms{"Terms", 43, "@s20", "VEF:DisplayPaymentTerms"},
            total{"PO Total", 46, "{money}b", "VEF:AmountTotal", Align::Right},
            paid{"Paid", 46, "{money}b", "VEF:AmountPaid", Align::Right},
            due{"Due", 46, "{money}", "VEF:AmountDue", Align::Right};
        // One layout for each tab pair, in the order of the tabs: FormatOf takes 0 for the date
        // pair and 1 for the order number pair.
        b.formats = {{{date, order, terms, total, paid, due}}, {{order, date, terms, total, paid, due}}};
        b.tab_entry = "VenFinTabChoice";
        b.buttons = {
            {"?INSERT", "&Add", "Add new finance information...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Record...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Record...", "XPDELETE2.ICO"},
            {"?PURORDERBUTTON", "P&urOrd", "Display Highlighted Purchase Order...", "NewPurchaseOrder1.ico"},
            {"?PRINTBUTTON", "&Print", "Print Vendors Finance History...", "XPPRINT2.ICO"},
            {"?CLOSE", "Close", "Close Invoice History List...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.mimics = {{"P&urOrd", "?PURORDERBUTTON"}, {"&Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwvendorsfinance.htm";
        b.update_form = UPD_VENDORFINANCEHISTORY;
        return b;
    }();
    return s;
}
const bool history_spec_listed = list_rights_windows({history_spec});

// Keeps the vendor's name and balance in members, because the VEN and VEF buffers are shared and
// change while forms run. The balance is read in Init and again after a form, and the stored one
// is renewed in Kill.
class History : public BrowseFrame {
public:
    History() : BrowseFrame(history_spec()) {}

    int Run(int number, int request) override {
        // The form works on the vendor as stored now.
        VEN.Vendor = vendor_;
        data::access(data::FileId::VENDOR)->TryFetch(VEN_Vendor_Key);
        int response = BrowseFrame::Run(number, request);
        // The form may leave another row in VEF, so the vendor is put back for the list to go on
        // with. The balance is read again because a payment may have moved it.
        VEF.Vendor = vendor_;
        balance_ = stored_balance();
        return response;
    }
    using BrowseFrame::Run;

protected:
    Level Init() override {
        vendor_ = rt::CLIP(VEN.Vendor);
        // Set before the base Init, so that the list starts on this vendor's rows.
        VEF.Vendor = vendor_;
        balance_ = stored_balance();
        return BrowseFrame::Init();
    }

    void BuildInfo(rt::ui::Window& w) override {
        w.add(ControlKind::Prompt, "?BALANCE:PROMPT", "Balance:");
        int c = w.add(ControlKind::String, "?BALANCE");
        w.set_picture(c, "@n-12.2");
        // The control is tied to the member, so AfterUpdateWindow need only redisplay it once Run
        // has changed the value.
        w.use(c, balance_);
    }

    ListFormatSpec FormatOf(size_t pair) const override { return with_settings(history_spec().formats[pair]); }

    void OnShow() override {
        win().set_picture("?BALANCE", money_setting());
        win().set_caption("Browsing Finance History of " + vendor_);
    }

    void AfterUpdateWindow() override {
        auto& w = win();
        // Back to the editable state first, since the row highlighted before may have left the
        // View caption and GLO.THREADNO at 1.
        GLO.THREADNO = 0;
        w.set_text("?CHANGE", "&Change");
        w.set_tip("?CHANGE", "Change Highlighted Record");
        const bool rows = HasRecord();
        bool change = false, del = false;
        // The first case that fits decides. Order number 0 allows change and delete. For a row of
        // order 12, nothing paid allows neither; 50.00 paid with nothing owed gives View; 50.00
        // paid with 20.00 still owed gives Change. A row with an order number is never deleted
        // from here. Comparing the order numbers makes sure that PUR belongs to this row before
        // its amount owed is used.
        if (rows) {
            if (VEF.POrderNo == 0) {
                change = del = true;
            } else if (VEF.CheckPurchaseOrder == 1 || VEF.AmountPaid == 0) {
                change = del = false;
            } else if (PUR.POrderNo == VEF.POrderNo && PUR.AmountOwed == 0) {
                // The order is paid off: its payments can only be looked at.
                change = true;
                w.set_text("?CHANGE", "View");
                w.set_tip("?CHANGE", "View Payment Method");
                GLO.THREADNO = 1;
            } else {
                change = true;
            }
        }
        w.set_disabled(w.feq("?CHANGE"), !change);
        w.set_disabled(w.feq("?DELETE"), !del);
        w.set_disabled(w.feq("?PURORDERBUTTON"), !rows || VEF.POrderNo == 0);
        w.set_disabled(w.feq("?PRINTBUTTON"), !rows);
        w.display(w.feq("?BALANCE"));
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?PURORDERBUTTON")) {
            Update();
            // The row is read again before the order opens, so a row that cannot be read, or one
            // with no order, opens nothing.
            if (!browse().UpdateViewRecord() || VEF.POrderNo == 0) return;
            PUR = PurOrderRecord{};
            PUR.POrderNo = VEF.POrderNo;
            if (data::access(data::FileId::PURORDER)->TryFetch(PUR_POrderNo_Key) != Level::Benign) return;
            CallOnThisThread(
                [] {
                    GLOBALREQUEST = abc::Request::Change;
                    call_by_name("UPD:PURCHASEORDER");
                },
                true);
        } else if (f == w.feq("?PRINTBUTTON")) {
            Update();
            GLO.VENDORNAME = vendor_;
            start_by_name("PRN:VENDORFINANCEHISTORY");
        }
    }

    // The balance the rows give is written as the list closes, summed again in the same
    // transaction: a payment another station made meanwhile is in it.
    Level Kill() override {
        write_balance();
        return BrowseFrame::Kill();
    }

    void OnClosing() override { GLO.THREADNO = 0; }

private:
    // The balance as the postings keep it: every row they write moves it by the row's amount
    // due, so it is the rows' sum without walking them (a long history would cost its length
    // on every page move). A vendor not on file shows what its rows give.
    double stored_balance() {
        auto* ven = data::access(data::FileId::VENDOR);
        // Callers are in the middle of list or form work, so their vendor record is saved and put
        // back whole around this lookup.
        const VendorRecord keep = VEN;
        VEN = VendorRecord{};
        VEN.Vendor = vendor_;
        const bool open = ven->Open() == Level::Benign;
        const bool found = open && ven->TryFetch(VEN_Vendor_Key) == Level::Benign;
        const double b = found ? VEN.Balance : rows_balance(vendor_);
        // Opens are counted, so this undoes just the open above and is skipped if that one failed.
        if (open) ven->Close();
        VEN = keep;
        return b;
    }

    void write_balance() {
        if (vendor_.empty()) return;
        auto* ven = data::access(data::FileId::VENDOR);
        auto* vef = data::access(data::FileId::VENFIN);
        if (ven->Open() != Level::Benign) return;
        // The vendor file is already open here, so it has to be closed again before leaving, to
        // keep its open count even.
        if (vef->Open() != Level::Benign) {
            ven->Close();
            return;
        }
        {
            // Both files take part, as the rows are summed and the vendor is written. The inner
            // block ends the transaction before the files are closed; if it cannot start, nothing
            // is written.
            abc::Transaction tx(Errors, {&VENFIN, &VENDOR});
            if (tx) {
                if (abc::Failure f = store_vendor_balance(vendor_)) {
                    // Rolled back before the message, so the transaction is not held while a
                    // person reads it.
                    tx.rollback();
                    f->report();
                } else {
                    tx.commit();
                }
            }
        }
        vef->Close();
        ven->Close();
    }

    std::string vendor_;
    double balance_ = 0;
};

// Registered as the program starts, so that the list and the form can be opened by name, the way
// this list opens UPD:PURCHASEORDER.
const bool registered_list = rt::register_procedure({"BRW:VENDORFINANCEHISTORY", "", "", BRW_VENDORFINANCEHISTORY});
const bool registered_form = rt::register_procedure({"UPD:VENDORFINANCEHISTORY", "", "", UPD_VENDORFINANCEHISTORY});

}  // namespace

}  // namespace tables::vendors

void BRW_VENDORFINANCEHISTORY() {
    tables::vendors::History h;
    h.Execute();
}

void UPD_VENDORFINANCEHISTORY() {
    tables::vendors::PaymentForm f;
    f.Execute();
}
