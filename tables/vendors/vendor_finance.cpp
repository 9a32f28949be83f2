// The vendor's ledger: its rows with the balance they give, and the form of one payment. A
// payment and everything it moves (its order, the vendor's balance, record 17 and its
// business-expense record) are written together or not at all.
#include <cstdio>

#include "data/dictionary/dictionary.h"
#include "tables/frame/tax.h"
#include "data/globals/globals.h"
#include "platform/abc/data/transaction.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/vendors/vendor_balance.h"
#include "tables/vendors/vendors.h"

namespace tables::vendors {

using abc::Level;
using rt::ui::ControlKind;

namespace {

std::string date_picture() {
    std::string d = rt::CLIP(GLO.DATENAME);
    return d.empty() ? "@d02" : d;
}
std::string money() {
    std::string c = rt::CLIP(GLO.CURRENCYNAME);
    return c.empty() ? "@n-12.2" : c;
}

void add_category() {
    CAT.PreCategoryFull = "BUSINESS EXPENSE";
    GLO.CATEGORY = "BUSINESS EXPENSE";
    call_by_name("UPD:SMLCATEGORY");
}

// ---- the payment form ----

const FormSpec& payment_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:VendorFinanceHistory";
        f.caption = "View Record";
        f.caption_insert = "Add Finance Information...";
        f.caption_change = "Change Finance Information...";
        f.file = data::FileId::VENFIN;
        f.related = {data::FileId::ACCOUNT, data::FileId::CATEGORY, data::FileId::PURORDER, data::FileId::SETUP,
                     data::FileId::TOTALINV, data::FileId::VENDOR};
        f.lookups = {data::FileId::SALESMAN};
        f.batch = false;
        f.tab_topics = {"idh_updvendorfinancehistory.htm"};
        f.first_field = "?VEF:ACCOUNTNO:PROMPT";
        f.no_history = {"?VEF:CREDITCARDNO"};
        f.buttons.ok_text = "Ok";
        f.buttons.ok_tip = "Save Vendor Information and Return...";
        f.buttons.help_tip = "Display Help Window...";
        return f;
    }();
    return s;
}

thread_local VenFinRecord payment_history;

class PaymentForm : public FormFrame {
public:
    PaymentForm() : FormFrame(payment_spec(), &payment_history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        LookupList categories{.file = data::FileId::CATEGORY,
                              .order = &CAT_PreCategoryFull_Key,
                              .format = "80L(2)@s20@",
                              .columns = {rt::ui::bind(CAT.CATEGORYNAME)},
                              .update = add_category,
                              .filter = [] { return rt::CLIP(CAT.PreCategoryFull) == "BUSINESS EXPENSE"; }};
        return {
            Field{"Vendor #:", "?VEF:ACCOUNTNO", VEF.AccountNo, "@s10"},
            Field{"Purchase Order #:", "?VEF:PORDERNO", VEF.POrderNo, "@n08b"},
            Field{"Date:", "?VEF:DATE", VEF.Date, "@d02"},
            Check{"?VEF:DONOTPOSTBUSINESSEXPENSE", " Do Not Add Payment To Business Expense.",
                  VEF.DoNotPostBusinessExpense},
            Drop{"Select Purchase Order Payment Method:", "?VEF:DISPLAYPAYMENTTERMS", VEF.DISPLAYPAYMENTTERMS,
                 "American Express|Cash|Check|Cheque|Credit Card|COD|Debit|Diners|Discover|MasterCard|"
                 "Money Order|On Account|PayPal|Visa|Wire Transfer"},
            Field{"Credit Card #:", "?VEF:CREDITCARDNO", VEF.CREDITCARDNO, "@s25"}.hidden(),
            Field{"Money Order #:", "?VEF:MONEYORDERNO", VEF.MoneyOrderNo, "@s20"}.hidden(),
            Lookup{"Category:", "?VEF:CATEGORY", VEF.CATEGORY, categories},
            Field{"Check #:", "?VEF:CHECKNO", VEF.CheckNo, "@n_10b"}.hidden(),
            Field{"Amount Paid:", "?VEF:AMOUNTPAID", VEF.AmountPaid, "@n-12.2"},
        };
    }

    Level Init() override {
        before_ = VEF;
        GLO.CATEGORY = "BUSINESS EXPENSE";
        Level l = FormFrame::Init();
        view_only_ = OriginalRequest == abc::Request::Change && GLO.THREADNO != 0;
        return l;
    }

    void PrimeFields() override {
        if (security::ds_CurrentOperatorNumber(0) != 0) {
            SAL.SalesNo = rt::CLIP(security::ds_CurrentLogin(0)).substr(0, 10);
            if (data::access(data::FileId::SALESMAN)->TryFetch(SAL_SalesmanNo_Key) == Level::Benign)
                VEF.SALESMAN = rt::CLIP(SAL.Salesman).substr(0, 15);
        }
        VEF.Date = rt::TODAY();
        VEF.POrderNo = PUR.POrderNo;
        VEF.AccountNo = VEN.AccountNo;
        VEF.Vendor = rt::CLIP(VEN.Vendor);
        VEF.DISPLAYPAYMENTTERMS = "Cash";
    }

    void OnShow() override {
        auto& w = win();
        w.set_readonly(w.feq("?VEF:ACCOUNTNO"), true);
        w.set_picture("?VEF:DATE", date_picture());
        w.set_picture("?VEF:AMOUNTPAID", money());
        w.set_text("?VEF:CHECKNO:PROMPT", std::string(window_words().check) + "#:");
        if (VEF.POrderNo != 0 && !view_only_) {
            VEF.Date = rt::TODAY();
            if (GLO.STARTUP == 1) w.set_readonly(w.feq("?VEF:PORDERNO"), true);
        }
        if (view_only_)
            for (int f = w.feq("?VEF:DATE:PROMPT"); f <= w.feq("?OK"); ++f) w.disable(f);
        method_fields();
    }

    void Rules() override {
        if (view_only_) return;
        settle_payment(VEF);
        method_fields();
    }

    Level TakeCompleted() override {
        if (Request != abc::Request::Insert && Request != abc::Request::Change) return FormFrame::TakeCompleted();
        Update();
        const bool change = Request == abc::Request::Change;
        // A paid-off order takes no further payment: nothing at all is written.
        bool adds_to_order = !change || VEF.POrderNo != before_.POrderNo || VEF.AmountPaid > before_.AmountPaid;
        if (auto owed = order_owed(VEF.POrderNo); owed && *owed == 0 && adds_to_order) {
            rt::MESSAGE("You are trying to update an Purchase Order already Zeroed out!", "Whoops!...",
                        rt::Icon::Asterisk);
            win().select(win().feq("?VEF:AMOUNTPAID"));
            return Level::Notify;
        }
        VenFinRecord row = VEF;
        Failure failure;
        Level l = Level::Notify;
        {
            abc::Transaction tx(Errors, posting_files());
            if (tx) {
                failure = apply_payment(row, change ? &before_ : nullptr);
                VEF = row;
                if (!failure) {
                    l = FormFrame::TakeCompleted();
                    if (Response == abc::Response::Completed && !tx.commit()) {
                        Response = 0;  // nothing was written
                        l = Level::Notify;
                    }
                }
            }
        }
        if (Response == abc::Response::Completed) return l;
        // Not stored: the form stays open as it was.
        VEF = row;
        if (failure) failure->report();
        if (FirstField) win().select(FirstField);
        return Level::Notify;
    }

    // A deleted payment takes its effects back in the same transaction.
    Level PrimeUpdate() override {
        if (Request != abc::Request::Delete || DeleteAction == abc::DeleteAction::None) return FormFrame::PrimeUpdate();
        Response = abc::Response::Cancelled;
        auto* fm = Primary->Me;
        if (fm->Throw(abc::Msg::ConfirmDelete) != Level::Benign) return Level::Notify;
        VenFinRecord row = VEF;
        Failure failure;
        {
            abc::Transaction tx(Errors, posting_files());
            if (!tx) return Level::Notify;
            // The row as stored now: another station may have changed it since the list read it.
            VEF = VenFinRecord{};
            VEF.RECORDNO = row.RECORDNO;
            if (fm->TryFetch(VEF_RecordNo_Key) == Level::Benign) {
                row = VEF;
                if (Primary->Delete(false) == Level::Benign) {
                    failure = reverse_payment(row);
                    if (!failure && tx.commit()) Response = abc::Response::Completed;
                }
            }
        }
        VEF = row;
        if (failure) failure->report();
        return Level::Notify;
    }

    void OnClosing() override {
        GLO.THREADNO = 0;
        GLO.CATEGORY.clear();
    }

    Level Kill() override {
        GLO.THREADNO = 0;
        GLO.CATEGORY.clear();
        return FormFrame::Kill();
    }

private:
    // The number fields the payment method needs; a method not in the list leaves them as they are.
    void method_fields() {
        auto& w = win();
        std::string kind = rt::CLIP(VEF.DISPLAYPAYMENTTERMS);
        auto set = [&](bool check, bool money_order, bool card) {
            show_row("?VEF:CHECKNO", check);
            show_row("?VEF:MONEYORDERNO", money_order);
            show_row("?VEF:CREDITCARDNO", card);
        };
        if (kind == "Cash" || kind == "COD" || kind == "PayPal" || kind == "On Account") {
            set(false, false, false);
        } else if (kind == "Check" || kind == "Cheque") {
            set(true, false, false);
        } else if (kind == "American Express" || kind == "Diners" || kind == "Discover" || kind == "MasterCard" ||
                   kind == "Visa" || kind == "Credit Card") {
            set(false, false, true);
            w.set_text("?VEF:CREDITCARDNO:PROMPT", "Credit Card #:");
        } else if (kind == "Debit") {
            set(false, false, true);
            w.set_text("?VEF:CREDITCARDNO:PROMPT", "Debit Card #:");
        } else if (kind == "Money Order") {
            set(false, true, false);
            w.set_text("?VEF:MONEYORDERNO:PROMPT", "Money Order #:");
        } else if (kind == "Wire Transfer") {
            set(false, true, false);
            w.set_text("?VEF:MONEYORDERNO:PROMPT", "Wire Transfer #:");
        }
    }

    VenFinRecord before_{};
    bool view_only_ = false;
};

// ---- the list ----

const BrowseSpec& history_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:VendorFinanceHistory";
        b.caption = "Vendors Finance History...";
        b.rights = "Access|Add|Change|Delete|Purchase|Print" + std::string(26, '|');
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}, {4, "?PURORDERBUTTON"}, {5, "?PRINTBUTTON"}};
        b.file = data::FileId::VENFIN;
        b.related = {data::FileId::ACCOUNT, data::FileId::SETUP, data::FileId::TOTALINV};
        b.used = {data::FileId::PURORDER, data::FileId::VENDOR};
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
        b.hidden = {"VEF:CheckPurchaseOrder", "VEF:Vendor", "VEF:RECORDNO", "PUR:POrderNo", "PUR:AmountOwed"};
        b.column_colors = false;
        const ListColumnSpec date{"Date", 40, "{date}", "VEF:Date", Align::Right},
            order{"PO #", 35, "@n08b", "VEF:POrderNo", Align::Right},
            terms{"Terms", 43, "@s20", "VEF:DisplayPaymentTerms"},
            total{"PO Total", 46, "{money}b", "VEF:AmountTotal", Align::Right},
            paid{"Paid", 46, "{money}b", "VEF:AmountPaid", Align::Right},
            due{"Due", 46, "{money}", "VEF:AmountDue", Align::Right};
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

class History : public BrowseFrame {
public:
    History() : BrowseFrame(history_spec()) {}

    int Run(int number, int request) override {
        // The form works on the vendor as stored now.
        VEN.Vendor = vendor_;
        data::access(data::FileId::VENDOR)->TryFetch(VEN_Vendor_Key);
        int response = BrowseFrame::Run(number, request);
        VEF.Vendor = vendor_;
        balance_ = rows_balance(vendor_);
        return response;
    }
    using BrowseFrame::Run;

protected:
    Level Init() override {
        vendor_ = rt::CLIP(VEN.Vendor);
        VEF.Vendor = vendor_;
        balance_ = rows_balance(vendor_);
        return BrowseFrame::Init();
    }

    void BuildInfo(rt::ui::Window& w) override {
        w.add(ControlKind::Prompt, "?BALANCE:PROMPT", "Balance:");
        int c = w.add(ControlKind::String, "?BALANCE");
        w.set_picture(c, "@n-12.2");
        w.use(c, balance_);
    }

    ListFormatSpec FormatOf(size_t pair) const override {
        ListFormatSpec f = history_spec().formats[pair];
        for (auto& c : f.columns) {
            if (c.picture == "{date}") c.picture = date_picture();
            else if (c.picture.rfind("{money}", 0) == 0) c.picture = money() + c.picture.substr(7);
        }
        return f;
    }

    void OnShow() override {
        win().set_picture("?BALANCE", money());
        win().set_caption("Browsing Finance History of " + vendor_);
    }

    void AfterUpdateWindow() override {
        auto& w = win();
        balance_ = rows_balance(vendor_);
        GLO.THREADNO = 0;
        w.set_text("?CHANGE", "&Change");
        w.set_tip("?CHANGE", "Change Highlighted Record");
        const bool rows = HasRecord();
        bool change = false, del = false;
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
    void write_balance() {
        if (vendor_.empty()) return;
        auto* ven = data::access(data::FileId::VENDOR);
        auto* vef = data::access(data::FileId::VENFIN);
        if (ven->Open() != Level::Benign) return;
        if (vef->Open() != Level::Benign) {
            ven->Close();
            return;
        }
        const VendorRecord keep = VEN;
        {
            abc::Transaction tx(Errors, {&VENFIN, &VENDOR});
            VEN.Vendor = vendor_;
            if (tx && ven->TryFetch(VEN_Vendor_Key) == Level::Benign) {
                double sum = rows_balance(vendor_);
                if (VEN.Balance != sum) {
                    VEN.Balance = sum;
                    if (ven->TryUpdate() != Level::Benign) {
                        int code = rt::ERRORCODE();
                        std::string text = rt::ERROR(), key = ven->file().duplicate_key_label();
                        tx.rollback();
                        ven->ReportWriteError(code, text, key);
                    } else {
                        tx.commit();
                    }
                }
            }
        }
        VEN = keep;
        vef->Close();
        ven->Close();
    }

    std::string vendor_;
    double balance_ = 0;
};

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
