// The payments of one purchase order: its ledger rows with what it still owes, and the form of
// one payment. A payment, its order, its vendor's balance, its business expense and running
// total 17 are written together or not at all.
#include <cstdio>

#include "data/dictionary/dictionary.h"
#include "data/tax/tax_system.h"
#include "data/globals/globals.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/form_frame.h"
#include "tables/purchasing/posting.h"
#include "tables/purchasing/windows.h"

namespace tables::purchasing {

using abc::Level;
using rt::ui::ControlKind;

namespace {

// ---- the payment form ----
const FormSpec& payment_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:PurchaseOrderFinanceHistory";
        f.caption = "View Record";
        f.caption_insert = "Add Finance Information...";
        f.caption_change = "Change Finance Information...";
        f.file = data::FileId::VENFIN;
        f.related = {data::FileId::SETUP, data::FileId::PURORDER};
        f.lookups = {data::FileId::VENDOR, data::FileId::SALESMAN, data::FileId::CATEGORY};
        f.tab_topics = {"idh_updpurchaseorderfinance.htm"};
        f.first_field = "?VEF:DATE";
        f.no_history = {"?VEF:CREDITCARDNO"};
        f.buttons.ok_text = "Ok";
        f.buttons.ok_tip = "Save Vendor Information and Return...";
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
        return {
            Display{"Vendor #:", "?VEF:ACCOUNTNO", VEF.AccountNo, "@s10"},
            Field{"Purchase Order #:", "?VEF:PORDERNO", VEF.POrderNo, "@n08b"},
            Field{"Date:", "?VEF:DATE", VEF.Date, "@d02"},
            Check{"?VEF:DONOTPOSTBUSINESSEXPENSE", " Do Not Add Payment to Business Expense.",
                  VEF.DoNotPostBusinessExpense},
            Drop{"Select Purchase Order Payment Method:", "?VEF:DISPLAYPAYMENTTERMS", VEF.DISPLAYPAYMENTTERMS,
                 "American Express|Cash|Check|Cheque|Credit Card|COD|Debit|Diners|Discover|MasterCard|"
                 "Money Order|PayPal|Visa|Wire Transfer"},
            Field{"Credit Card #:", "?VEF:CREDITCARDNO", VEF.CREDITCARDNO, "@s25"}.hidden(),
            Field{"Category:", "?VEF:CATEGORY", VEF.CATEGORY, "@s20"},
            Field{"Money Order #:", "?VEF:MONEYORDERNO", VEF.MoneyOrderNo, "@s20"}.hidden(),
            Field{"Check #:", "?VEF:CHECKNO", VEF.CheckNo, "@n_10b"}.hidden(),
            Field{"Amount Paid:", "?VEF:AMOUNTPAID", VEF.AmountPaid, "@n-12.2"},
        };
    }

    Level Init() override {
        stored_amount_ = 0;
        GLO.CATEGORY = "BUSINESS EXPENSE";
        Level l = FormFrame::Init();
        view_only_ = GLO.THREADNO == 1;
        return l;
    }

    void PrimeFields() override {
        if (security::ds_CurrentOperatorNumber(0) != 0) {
            SAL = SalesmanRecord{};
            SAL.SalesNo = rt::CLIP(security::ds_CurrentLogin(0)).substr(0, 10);
            if (data::access(data::FileId::SALESMAN)->TryFetch(SAL_SalesmanNo_Key) == Level::Benign)
                VEF.SALESMAN = rt::CLIP(SAL.Salesman).substr(0, 15);
        }
        VEF.Date = rt::TODAY();
        VEF.POrderNo = PUR.POrderNo;
        VEF.AccountNo = rt::CLIP(VEN.AccountNo).empty() ? rt::CLIP(PUR.AccountNo) : rt::CLIP(VEN.AccountNo);
        VEF.Vendor = rt::CLIP(VEN.Vendor).empty() ? rt::CLIP(PUR.Vendor) : rt::CLIP(VEN.Vendor);
        VEF.CATEGORY = "Vendor";
        VEF.DISPLAYPAYMENTTERMS = "Cash";
        VEF.AmountPaid = PUR.AmountOwed;
    }

    void OnShow() override {
        auto& w = win();
        const bool us = data::tax_system(SET.DISPLAYTAXTYPE) == data::TaxSystem::UnitedStates;
        w.set_text("?VEF:CHECKNO:PROMPT", std::string(us ? "Check" : "Cheque") + "#:");
        std::string money = rt::CLIP(GLO.CURRENCYNAME);
        if (!money.empty()) w.set_picture("?VEF:AMOUNTPAID", money);
        std::string date = rt::CLIP(GLO.DATENAME);
        if (!date.empty()) w.set_picture("?VEF:DATE", date);
        if (VEF.POrderNo != 0) VEF.Date = rt::TODAY();
        if (VEF.POrderNo != 0 && GLO.STARTUP == 1) w.set_readonly(w.feq("?VEF:PORDERNO"), true);
        if (Request == abc::Request::Change) stored_amount_ = VEF.AmountPaid;
        if (view_only_)
            for (int f = w.feq("?VEF:DATE:PROMPT"); f <= w.feq("?OK"); ++f) w.disable(f);
        w.display();
    }

    void Rules() override {
        if (view_only_) return;
        auto& w = win();
        const std::string method = rt::CLIP(VEF.DISPLAYPAYMENTTERMS);
        auto fields = [&](bool check, bool order, bool card) {
            show_row("?VEF:CHECKNO", check);
            show_row("?VEF:MONEYORDERNO", order);
            show_row("?VEF:CREDITCARDNO", card);
        };
        if (method == "Cash" || method == "COD" || method == "PayPal") fields(false, false, false);
        else if (method == "Check" || method == "Cheque") fields(true, false, false);
        else if (method == "American Express" || method == "Diners" || method == "Discover" ||
                 method == "MasterCard" || method == "Visa" || method == "Credit Card") {
            fields(false, false, true);
            w.set_text("?VEF:CREDITCARDNO:PROMPT", "Credit Card #:");
        } else if (method == "Debit") {
            fields(false, false, true);
            w.set_text("?VEF:CREDITCARDNO:PROMPT", "Debit Card #:");
        } else if (method == "Money Order") {
            fields(false, true, false);
            w.set_text("?VEF:MONEYORDERNO:PROMPT", "Money Order #:");
        } else if (method == "Wire Transfer") {
            fields(false, true, false);
            w.set_text("?VEF:MONEYORDERNO:PROMPT", "Wire Transfer #:");
        }
        if (VEF.AmountPaid > 0) VEF.AmountDue = VEF.AMOUNTTOTAL - VEF.AmountPaid;
    }

    // The payment and everything it moves in one transaction, refused before anything is
    // written when the order is paid off.
    Level TakeCompleted() override {
        if (Request != abc::Request::Insert && Request != abc::Request::Change) return FormFrame::TakeCompleted();
        if (view_only_) {
            Response = abc::Response::Cancelled;
            return Level::Fatal;
        }
        Update();
        VenFinRecord row = VEF;
        PaymentOutcome out = store_payment(row, Request == abc::Request::Change ? stored_amount_ : 0);
        if (out.result == PaymentResult::PaidOff) {
            rt::MESSAGE("You are trying to update an Purchase Order already Zeroed out!", "Whoops!...",
                        rt::Icon::Asterisk);
            Response = abc::Response::Cancelled;
            return Level::Fatal;
        }
        if (out.result != PaymentResult::Stored) {
            if (out.failure) out.failure->report();
            else rt::MESSAGE("This Purchase Order is no longer on file.", "Whoops!...", rt::Icon::Exclamation);
            return Level::Notify;
        }
        VEF = row;
        payment_history = row;
        Response = abc::Response::Completed;
        return Level::Fatal;
    }

    // A payment deleted from the list takes back what it did, with the row, in one transaction.
    Level PrimeUpdate() override {
        if (Request != abc::Request::Delete || DeleteAction == abc::DeleteAction::None) return FormFrame::PrimeUpdate();
        Response = abc::Response::Cancelled;
        if (Primary->Me->Throw(abc::Msg::ConfirmDelete) != Level::Benign) return Level::Notify;
        if (auto f = delete_payment(VEF.RECORDNO)) {
            f->report();
            return Level::Notify;
        }
        Response = abc::Response::Completed;
        return Level::Notify;
    }

    void OnClosing() override { GLO.CATEGORY = std::string{}; }

private:
    double stored_amount_ = 0;
    bool view_only_ = false;
};

const bool form_registered =
    rt::register_procedure({"UPD:PURCHASEORDERFINANCEHISTORY", "", "", UPD_PURCHASEORDERFINANCEHISTORY});

// ---- the list ----
std::string date_picture() {
    std::string d = rt::CLIP(GLO.DATENAME);
    return d.empty() ? "@d02" : d;
}
std::string money() {
    std::string c = rt::CLIP(GLO.CURRENCYNAME);
    return c.empty() ? "@n-12.2" : c;
}

const BrowseSpec& history_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:PurchaseOrderFinanceHistory";
        b.caption = "Purchase Order Finance History...";
        b.rights = "Access|Add|Change|Delete" + std::string(28, '|');
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}};
        b.file = data::FileId::VENFIN;
        b.related = {data::FileId::SETUP, data::FileId::PURORDER, data::FileId::TOTALINV};
        b.used = {data::FileId::VENDOR, data::FileId::ACCOUNT};
        b.tabs = {{.caption = "&Payments",
                   .tip = "Payments of the Purchase Order...",
                   .key = VEF_POrderNo_Key,
                   .entry = "?SPAYMENT",
                   .prompt = {},
                   .step = Step::Number}};
        b.paired = false;
        b.range = 1;
        b.columns = {"VEF:Date", "VEF:DISPLAYPAYMENTTERMS", "VEF:AMOUNTTOTAL", "VEF:AmountPaid", "VEF:AmountDue"};
        b.hidden = {"VEF:CheckPurchaseOrder", "VEF:POrderNo", "VEF:RECORDNO"};
        b.column_colors = false;
        b.formats = {{{{"Date", 46, "{date}", "VEF:Date", Align::Right},
                       {"Terms", 43, "@s20", "VEF:DISPLAYPAYMENTTERMS"},
                       {"Total", 48, "{money}b", "VEF:AMOUNTTOTAL", Align::Right},
                       {"Paid", 48, "{money}b", "VEF:AmountPaid", Align::Right},
                       {"Due", 48, "{money}", "VEF:AmountDue", Align::Right}}}};
        b.buttons = {
            {"?INSERT", "&Add", "Add new finance information...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Record...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Record...", "XPDELETE2.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
            {"?CLOSE", "Close", "Close Purchase Order History List...", "XPACCEPT4.ICO"},
        };
        b.help_topic = "idh_brwpurchaseordershistory.htm";
        b.update_form = UPD_PURCHASEORDERFINANCEHISTORY;
        return b;
    }();
    return s;
}

class History : public BrowseFrame {
public:
    History() : BrowseFrame(history_spec()) {}

    int Run(int number, int request) override {
        // The form works on the order as stored now.
        PUR.POrderNo = order_;
        data::access(data::FileId::PURORDER)->TryFetch(PUR_POrderNo_Key);
        int response = BrowseFrame::Run(number, request);
        VEF.POrderNo = order_;
        return response;
    }
    using BrowseFrame::Run;

protected:
    Level Init() override {
        order_ = PUR.POrderNo;
        VEF = VenFinRecord{};
        VEF.POrderNo = order_;
        return BrowseFrame::Init();
    }

    void BuildInfo(rt::ui::Window& w) override {
        w.add(ControlKind::Prompt, "?BALANCE:PROMPT", "Purchase Order Balance:");
        int c = w.add(ControlKind::String, "?BALANCE");
        w.set_picture(c, money());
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

    void OnOpened() override {
        char no[16];
        std::snprintf(no, sizeof no, "%08d", int(order_));
        win().set_caption(std::string("Browsing Purchase Order Payment History for PO #: ") + no);
    }

    void AfterUpdateWindow() override {
        auto& w = win();
        balance_ = 0;
        {
            PurOrderRecord keep = PUR;
            PUR = PurOrderRecord{};
            PUR.POrderNo = order_;
            if (data::access(data::FileId::PURORDER)->TryFetch(PUR_POrderNo_Key) == Level::Benign)
                balance_ = PUR.VoidPurchaseOrder ? 0 : PUR.AmountOwed;
            PUR = keep;
        }
        // The view only marks for the form; the list decides again on every refresh.
        if (GLO.THREADNO == 1 && view_marked_) GLO.THREADNO = 0;
        view_marked_ = false;
        w.set_text("?CHANGE", "&Change");
        w.set_tip("?CHANGE", "Change Highlighted Record...");
        const bool rows = HasRecord();
        const bool own = VEF.CheckPurchaseOrder != 0;
        if (rt::round_cents(balance_) == 0) {
            w.disable("?INSERT");
            w.disable("?DELETE");
            if (rows && VEF.AmountPaid != 0) {
                GLO.THREADNO = 1;
                view_marked_ = true;
                w.set_text("?CHANGE", "View");
                w.set_tip("?CHANGE", "View Payment");
                w.enable("?CHANGE");
            } else {
                w.disable("?CHANGE");
            }
        } else {
            w.enable("?INSERT");
            w.set_disabled(w.feq("?CHANGE"), !rows || own);
            w.set_disabled(w.feq("?DELETE"), !rows || own);
        }
        ApplyRights();
        w.display(w.feq("?BALANCE"));
    }

    void OnClosing() override { GLO.THREADNO = 0; }

private:
    int32_t order_ = 0;
    double balance_ = 0;
    bool view_marked_ = false;
};

const bool list_registered =
    rt::register_procedure({"BRW:PURCHASEORDERFINANCEHISTORY", "", "", BRW_PURCHASEORDERFINANCEHISTORY});

}  // namespace

}  // namespace tables::purchasing

void UPD_PURCHASEORDERFINANCEHISTORY() {
    tables::purchasing::PaymentForm f;
    f.Execute();
}

void BRW_PURCHASEORDERFINANCEHISTORY() {
    tables::purchasing::History b;
    b.Execute();
}
