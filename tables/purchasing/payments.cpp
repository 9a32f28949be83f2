// The payments of one purchase order: its ledger rows with what it still owes, and the form of
// one payment. A payment, its order, its vendor's balance, its business expense and running
// total 17 are written together or not at all.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/payment_windows.h"
#include "tables/frame/sales_rep.h"
#include "tables/frame/tax.h"
#include "postings/purchasing.h"
#include "postings/vendors.h"
#include "tables/purchasing/windows.h"
#include "tables/vendors/payment_form.h"

namespace tables::purchasing {

using namespace postings::purchasing;

using abc::Level;
using rt::ui::ControlKind;

namespace {

// ---- the payment form ----
const FormSpec& payment_spec() {
    static const FormSpec s = payment_form(
        "Upd:PurchaseOrderFinanceHistory", data::FileId::VENFIN, {data::FileId::SETUP, data::FileId::PURORDER},
        {data::FileId::VENDOR, data::FileId::SALESMAN, data::FileId::CATEGORY}, "idh_updpurchaseorderfinance.htm",
        "?VEF:DATE", {"?VEF:CREDITCARDNO"}, "Save Vendor Information and Return...");
    return s;
}

// The last payment stored on this thread. The frame gets its address, and TakeCompleted fills it
// after a successful save, because that path does not go through the frame's own completion.
thread_local VenFinRecord payment_history;

// The payment is stored by the order's own posting (store_payment), which writes the row too.
class PaymentForm : public FormFrame {
public:
    PaymentForm() : FormFrame(payment_spec(), &payment_history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        std::vector<Item> items{Display{"Vendor #:", "?VEF:ACCOUNTNO", VEF.AccountNo, "@s10"}};
        for (auto& i : vendors::payment_items(" Do Not Add Payment to Business Expense.", false))
            items.push_back(std::move(i));
        items.push_back(vendors::category_item());
        items.push_back(vendors::money_order_item());
        items.push_back(vendors::check_item());
        items.push_back(Field{"Amount Paid:", "?VEF:AMOUNTPAID", VEF.AmountPaid, "@n-12.2"});
        return items;
    }

    // The category is set before the frame's Init runs and stays set until OnClosing clears it.
    // The stored amount starts at 0, which is what an insert passes on as the amount already paid.
    Level Init() override {
        stored_amount_ = 0;
        GLO.CATEGORY = "BUSINESS EXPENSE";
        Level l = FormFrame::Init();
        view_only_ = GLO.THREADNO == 1;
        return l;
    }

    // Reads the VEN and PUR buffers, so the caller must have the order loaded. Vendor number and
    // name fall back to the order separately: if VEN has a number but a blank name, the number
    // comes from VEN and the name from PUR. offer_payment comes last, when the row already carries
    // its order, vendor and terms.
    void PrimeFields() override {
        VEF.SALESMAN = login_sales_rep().name.substr(0, 15);
        VEF.Date = rt::TODAY();
        VEF.POrderNo = PUR.POrderNo;
        VEF.AccountNo = rt::CLIP(VEN.AccountNo).empty() ? rt::CLIP(PUR.AccountNo) : rt::CLIP(VEN.AccountNo);
        VEF.Vendor = rt::CLIP(VEN.Vendor).empty() ? rt::CLIP(PUR.Vendor) : rt::CLIP(VEN.Vendor);
        VEF.CATEGORY = "Vendor";
        VEF.DISPLAYPAYMENTTERMS = "Cash";
        offer_payment(VEF, PUR);
    }

    void OnShow() override {
        // The copy must be taken before the date below is replaced by today's, so that it keeps
        // the row as it was stored, date included.
        if (Request == abc::Request::Change) as_read_ = VEF;  // what its save is judged against
        auto& w = win();
        w.set_text("?VEF:CHECKNO:PROMPT", std::string(window_words().check) + "#:");
        w.set_picture("?VEF:AMOUNTPAID", money_setting());
        w.set_picture("?VEF:DATE", date_setting());
        if (VEF.POrderNo != 0) VEF.Date = rt::TODAY();
        if (VEF.POrderNo != 0 && GLO.STARTUP == 1) w.set_readonly(w.feq("?VEF:PORDERNO"), true);
        // Taken before the user types. If a payment of 100 is changed to 150, the save passes 100
        // as the stored amount along with a row that says 150.
        if (Request == abc::Request::Change) stored_amount_ = VEF.AmountPaid;
        // Disables the controls by number, from the date prompt through OK, so a control is
        // covered only if its number lies in that range.
        if (view_only_)
            for (int f = w.feq("?VEF:DATE:PROMPT"); f <= w.feq("?OK"); ++f) w.disable(f);
        w.display();
    }

    // The payment is settled again only for a positive amount; with zero or a negative one the
    // other amounts in VEF are left as they are.
    void Rules() override {
        if (view_only_) return;
        vendors::payment_method_fields(win(), [this](const char* c, bool on) { show_row(c, on); });
        if (VEF.AmountPaid > 0) postings::vendors::settle_payment(VEF);
    }

    // The payment and everything it moves in one transaction, refused before anything is
    // written when the order is paid off.
    Level TakeCompleted() override {
        // Only inserts and changes are posted here; other requests take the frame's normal route.
        // Level::Fatal is returned for a stored payment as well as for a cancelled one, so
        // Response, not the level, tells the caller which it was.
        if (Request != abc::Request::Insert && Request != abc::Request::Change) return FormFrame::TakeCompleted();
        if (view_only_) {
            Response = abc::Response::Cancelled;
            return Level::Fatal;
        }
        Update();
        // The posting works on a copy, taken after Update has brought in the screen's entries. VEF
        // and the history take that copy back only when the result is Stored.
        VenFinRecord row = VEF;
        const bool change = Request == abc::Request::Change;
        PaymentOutcome out = store_payment(row, change ? stored_amount_ : 0, change ? &as_read_ : nullptr);
        // A paid-off order ends the form as cancelled, since no other entry could be accepted for
        // it. The failures below return Notify instead and leave Response alone.
        if (out.result == PaymentResult::PaidOff) {
            rt::MESSAGE("You are trying to update an Purchase Order already Zeroed out!", "Whoops!...",
                        rt::Icon::Asterisk);
            Response = abc::Response::Cancelled;
            return Level::Fatal;
        }
        if (out.result != PaymentResult::Stored) {
            // A result without failure details is taken to mean that the order itself could not be
            // found.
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
        // Cancelled is set first, so declining the question or failing to delete both leave it
        // standing. Only a delete_payment that returns no failure turns it into Completed; the
        // level is Notify in all three cases.
        Response = abc::Response::Cancelled;
        if (Primary->Me->Throw(abc::Msg::ConfirmDelete) != Level::Benign) return Level::Notify;
        if (auto f = delete_payment(VEF.RECORDNO)) {
            f->report();
            return Level::Notify;
        }
        Response = abc::Response::Completed;
        return Level::Notify;
    }

    // Undoes the category Init put into the shared globals, so that it does not carry over to the
    // next window.
    void OnClosing() override { GLO.CATEGORY = std::string{}; }

private:
    double stored_amount_ = 0;
    VenFinRecord as_read_{};
    bool view_only_ = false;
};

// The constant exists for its initializer, which registers the form under its upper-case name
// during static initialization.
const bool form_registered =
    rt::register_procedure({"UPD:PURCHASEORDERFINANCEHISTORY", "", "", UPD_PURCHASEORDERFINANCEHISTORY});

// ---- the list ----

const PaymentListSpec& history_decl() {
    static const PaymentListSpec s{
        .procedure = "Brw:PurchaseOrderFinanceHistory",
        .caption = "Purchase Order Finance History...",
        .title = "Browsing Purchase Order Payment History for PO #: ",
        .tab_tip = "Payments of the Purchase Order...",
        .ledger = data::FileId::VENFIN,
        .related = {data::FileId::SETUP, data::FileId::PURORDER, data::FileId::TOTALINV},
        .used = {data::FileId::VENDOR, data::FileId::ACCOUNT},
        .by_document = VEF_POrderNo_Key,
        .step = Step::Number,
        .columns = {{"Date", 46, "{date}", "VEF:Date", Align::Right},
                    {"Terms", 43, "@s20", "VEF:DISPLAYPAYMENTTERMS"},
                    {"Total", 48, "{money}b", "VEF:AMOUNTTOTAL", Align::Right},
                    {"Paid", 48, "{money}b", "VEF:AmountPaid", Align::Right},
                    {"Due", 48, "{money}", "VEF:AmountDue", Align::Right}},
        .hidden = {"VEF:CheckPurchaseOrder", "VEF:POrderNo", "VEF:RECORDNO"},
        .tips = {"Add new finance information...", "Change Highlighted Record...", "Delete Highlighted Record...",
                 "Close Purchase Order History List..."},
        .help_before_close = true,
        .help_topic = "idh_brwpurchaseordershistory.htm",
        .update_form = UPD_PURCHASEORDERFINANCEHISTORY,
        .balance_control = "?BALANCE",
        .balance_prompt = "Purchase Order Balance:",
        .balance_picture = "{money}",
    };
    return s;
}

const BrowseSpec& history_spec() {
    // Built from history_decl on the first call and then kept, so the rights list and each History
    // window refer to the same object.
    static const BrowseSpec s = payment_list(history_decl());
    return s;
}
const bool history_spec_listed = list_rights_windows({history_spec});

class History : public PaymentListFrame {
public:
    History() : PaymentListFrame(history_decl(), history_spec()) {}

protected:
    // VEF is emptied before the frame starts, so no values from an earlier payment are left in it
    // when the list opens.
    Level Init() override {
        VEF = VenFinRecord{};
        return PaymentListFrame::Init();
    }
    int32_t CallersDocument() override { return PUR.POrderNo; }
    // Leaves PUR on the order asked for, unlike Balance, which only borrows the buffer and puts it
    // back.
    void ReadDocument(int32_t no) override {
        PUR.POrderNo = no;
        data::access(data::FileId::PURORDER)->TryFetch(PUR_POrderNo_Key);
    }
    void KeepToDocument(int32_t no) override { VEF.POrderNo = no; }
    // What the order owes as stored (a void order nothing); the buffer keeps the order it had.
    double Balance(int32_t no) override {
        const PurOrderRecord keep = PUR;
        PUR = PurOrderRecord{};
        PUR.POrderNo = no;
        double owed = 0;
        // An order that cannot be read gives 0, the same as a void one.
        if (data::access(data::FileId::PURORDER)->TryFetch(PUR_POrderNo_Key) == Level::Benign)
            owed = PUR.VoidPurchaseOrder ? 0 : PUR.AmountOwed;
        PUR = keep;
        return owed;
    }
    bool OwnRow() override { return VEF.CheckPurchaseOrder != 0; }
    double RowPaid() override { return VEF.AmountPaid; }
};

const bool list_registered =
    rt::register_procedure({"BRW:PURCHASEORDERFINANCEHISTORY", "", "", BRW_PURCHASEORDERFINANCEHISTORY});

}  // namespace

}  // namespace tables::purchasing

void UPD_PURCHASEORDERFINANCEHISTORY() {
    tables::purchasing::PaymentForm f;
    f.Execute();
}

// The list takes its order number from PUR, so the caller must have the order in that buffer
// before calling this.
void BRW_PURCHASEORDERFINANCEHISTORY() {
    tables::purchasing::History b;
    b.Execute();
}
