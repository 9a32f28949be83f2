// The payment form of the customer's ledger.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/abc/data/transaction.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/customers/customers.h"
#include "tables/customers/ledger.h"
#include "tables/frame/form_frame.h"

namespace tables::customers {

using abc::Level;

namespace {

const FormSpec& finance_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:CustomerFinanceHistory";
        f.caption = "Update Records...";
        f.caption_insert = "Add Finance Information...";
        f.caption_change = "Change Finance Information...";
        f.file = data::FileId::FINANCE;
        f.related = {data::FileId::CUSTOMER, data::FileId::SETUP};
        f.lookups = {data::FileId::INVOICE, data::FileId::SALESMAN};
        f.batch = false;
        f.tab_topics = {"idh_updcustomerfinancehistory.htm"};
        f.first_field = "?FIN:CUSTOMERNO:PROMPT";
        f.no_history = {"?FIN:BANK", "?FIN:CREDITCARDNO", "?FIN:CREDITCARDDATE", "?FIN:CREDITCARDAUTHORIZENO",
                        "?FIN:CREDITCARDORDERID"};
        f.buttons.ok_text = "Ok";
        f.buttons.ok_tip = "Save Customer Finance Information and Return...";
        f.buttons.help_tip = "Display Help Window...";
        return f;
    }();
    return s;
}

thread_local FinanceRecord history;

// Controls a kind of payment shows besides the kind itself.
const char* const kDetail[] = {"?FIN:BANK",    "?FIN:CREDITCARDNO",   "?FIN:CREDITCARDDATE", "?FIN:CREDITCARDAUTHORIZENO",
                               "?FIN:CREDITCARDORDERID", "?FIN:MONEYORDERNO", "?FIN:CHECKNO"};

class PaymentForm : public FormFrame {
public:
    PaymentForm() : FormFrame(finance_spec(), &history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        return {
            Field{"Customer #:", "?FIN:CUSTOMERNO", FIN.CustomerNo, "@s10"},
            Field{"Invoice #:", "?FIN:INVOICENO", FIN.InvoiceNo, "@n08b"},
            Field{"Date:", "?FIN:DATE", FIN.Date, "@d02"},
            Check{"?FIN:INITIALBALANCE", " Check here if this is an Initial Customer Balance.", FIN.InitialBalance},
            Drop{"Select Customer Payment Method:", "?FIN:DISPLAYPAYMENTTERMS", FIN.DisplayPaymentTerms,
                 "American Express|Cash|Check|Cheque|Credit Card|COD|Debit|Diners|Discover|MasterCard|"
                 "Money Order|On Account|PayPal|Visa|Wire Transfer"},
            Field{"Bank Name:", "?FIN:BANK", FIN.Bank, "@s40"},
            Field{"CC #:", "?FIN:CREDITCARDNO", FIN.CREDITCARDNO, "@s25"},
            Field{"Date Expires:", "?FIN:CREDITCARDDATE", FIN.CREDITCARDDATE, "@p##/##pb"},
            Field{"Authorization #:", "?FIN:CREDITCARDAUTHORIZENO", FIN.CreditCardAuthorizeNo, "@s8"},
            Field{"Order ID:", "?FIN:CREDITCARDORDERID", FIN.CreditCardOrderID, "@s20"},
            Field{"Money Order #:", "?FIN:MONEYORDERNO", FIN.MoneyOrderNo, "@s20"},
            Field{"Check #:", "?FIN:CHECKNO", FIN.CHECKNO, "@n_10b"},
            Field{"Amount Paid:", "?FINANCEAMOUNTPAID", amount_, "@n-12.2"},
        };
    }

    Level Init() override {
        before_ = FIN;
        Level l = FormFrame::Init();
        view_only_ = OriginalRequest == abc::Request::Change && GLO.THREADNO != 0;
        return l;
    }

    void PrimeFields() override {
        if (security::ds_CurrentOperatorNumber(0) != 0) {
            SAL.SalesNo = rt::CLIP(security::ds_CurrentLogin(0)).substr(0, 10);
            if (data::access(data::FileId::SALESMAN)->TryFetch(SAL_SalesmanNo_Key) == Level::Benign)
                FIN.Salesman = rt::CLIP(SAL.Salesman).substr(0, 15);
        }
        FIN.Date = rt::TODAY();
        FIN.CustomerNo = CUS.CustomerNo;
    }

    void OnShow() override {
        auto& w = win();
        std::string money = rt::CLIP(GLO.CURRENCYNAME);
        w.set_picture("?FINANCEAMOUNTPAID", money.empty() ? "@n-12.2" : money);
        std::string date = rt::CLIP(GLO.DATENAME);
        if (!date.empty()) w.set_picture("?FIN:DATE", date);
        if (Request == abc::Request::Change && !view_only_) {
            if (!FIN.InitialBalance) {
                // The payment keeps its date: the invoice's date paid follows the row.
                if (FIN.InvoiceNo != 0) {
                    w.set_readonly(w.feq("?FIN:INVOICENO"), true);
                    w.select(w.feq("?FIN:DISPLAYPAYMENTTERMS"));
                } else {
                    w.disable("?FIN:INVOICENO:PROMPT");
                    w.disable("?FIN:INVOICENO");
                }
                w.disable("?FIN:INITIALBALANCE");
                amount_ = FIN.AmountPaid;
            } else {
                amount_ = FIN.AmountDue;
            }
        } else if (Request == abc::Request::Insert) {
            offer_stored_methods();
        }
        if (view_only_)
            for (int f = 1; f <= w.feq("?OK"); ++f) w.disable(f);
    }

    void Rules() override {
        auto& w = win();
        if (view_only_) return;
        if (amount_ == 0 && FIN.InvoiceNo != 0) {
            INV.InvoiceNo = FIN.InvoiceNo;
            if (data::access(data::FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign)
                amount_ = INV.AmountOwed;
        }
        if (!FIN.InitialBalance) {
            if (FIN.AmountPaid != amount_) {
                FIN.AmountPaid = amount_;
                FIN.AmountDue = FIN.InvoiceNo == 0 ? amount_ : FIN.INVOICETOTAL - amount_;
            }
        } else {
            FIN.AmountDue = amount_;
            FIN.DisplayPaymentTerms = "INIBAL";
        }
        w.set_hidden(w.feq("?FIN:INITIALBALANCE"), FIN.InvoiceNo != 0);
        if (rt::CLIP(FIN.DisplayPaymentTerms) == "On Account" && FIN.InvoiceNo != 0) {
            rt::MESSAGE("Sorry, you cannot use On Account as a payment against an Invoice!", "Excuse me...",
                        rt::Icon::Exclamation);
            FIN.DisplayPaymentTerms.clear();
            w.select(w.feq("?FIN:DISPLAYPAYMENTTERMS"));
        }
        kind_fields();
    }

    abc::Level TakeCompleted() override {
        if (Request != abc::Request::Insert && Request != abc::Request::Change) return FormFrame::TakeCompleted();
        Update();
        FIN.MONTH = rt::MONTH(FIN.Date);
        FIN.Year = rt::YEAR(FIN.Date);
        const FinanceRecord row = FIN;
        abc::Failure failure;
        Level l = Level::Notify;
        {
            // The row, its invoice and its customer are written together or not at all.
            abc::Transaction tx(Errors, {&FINANCE, &INVOICE, &CUSTOMER});
            if (tx) {
                failure = apply_ledger_row(row, Request == abc::Request::Change ? &before_ : nullptr);
                FIN = row;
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
        // Not stored: the form stays open with the focus on its first field (which also ends
        // the save's pass over the controls, so a later Cancel does not save again).
        FIN = row;
        if (failure) failure->report();
        if (FirstField) win().select(FirstField);
        return Level::Notify;
    }

    // A delete takes its row's effect off the invoice and the customer in the same transaction.
    abc::Level PrimeUpdate() override {
        if (Request != abc::Request::Delete || DeleteAction == abc::DeleteAction::None)
            return FormFrame::PrimeUpdate();
        Response = abc::Response::Cancelled;
        auto* fm = Primary->Me;
        rt::file::Position pos = rt::file::POSITION(FINANCE);
        if (fm->Throw(abc::Msg::ConfirmDelete) != Level::Benign) return Level::Notify;
        FinanceRecord row = FIN;
        abc::Failure failure;
        int missing = 0;
        std::string why;
        {
            abc::Transaction tx(Errors, {&FINANCE, &INVOICE, &CUSTOMER});
            if (!tx) return Level::Notify;
            // The row as stored now: another station may have changed it since the list was read.
            if (pos) rt::file::GET(FINANCE, pos);
            if (!pos || rt::ERRORCODE()) {
                missing = pos ? rt::ERRORCODE() : rt::err::RecordNotFound;
                if (pos) why = rt::ERROR();
            } else {
                row = FIN;
                if (Primary->Delete(false) == Level::Benign) {
                    failure = reverse_ledger_row(row);
                    if (!failure && tx.commit()) Response = abc::Response::Completed;
                }
            }
        }
        FIN = row;
        if (missing) {
            rt::SETERROR(missing, FINANCE.name(), why);
            Errors->SetErrors();
            fm->Throw(abc::Msg::DeleteFailed);
        }
        if (failure) failure->report();
        return Level::Notify;
    }

    void OnClosing() override { GLO.THREADNO = 0; }

    abc::Level Kill() override {
        GLO.THREADNO = 0;
        return FormFrame::Kill();
    }

private:
    void kind_fields() {
        auto& w = win();
        if (FIN.InitialBalance) {
            for (const char* c : kDetail) show_row(c, false);
            show_row("?FIN:INVOICENO", false);
            show_row("?FIN:DISPLAYPAYMENTTERMS", false);
            w.set_text("?FINANCEAMOUNTPAID:PROMPT", "New Balance:");
            return;
        }
        show_row("?FIN:INVOICENO", true);
        show_row("?FIN:DISPLAYPAYMENTTERMS", true);
        w.set_text("?FINANCEAMOUNTPAID:PROMPT", "Amount Paid:");
        payment_method_fields(w, [this](const char* c, bool on) { show_row(c, on); }, "On Account");
    }

    // A new payment offers the customer's stored payment methods.
    void offer_stored_methods() {
        std::string kind1 = rt::CLIP(CUS.DisplayPaymentTerms), kind2 = rt::CLIP(CUS.DisplayPaymentTerms1);
        std::string card1 = rt::CLIP(CUS.CreditCardNo), card2 = rt::CLIP(CUS.CREDITCARDNO1);
        auto take = [&](bool second) {
            FIN.DisplayPaymentTerms = second ? kind2 : kind1;
            FIN.Bank = second ? CUS.BANK1 : CUS.Bank;
            FIN.CREDITCARDNO = second ? CUS.CREDITCARDNO1 : CUS.CreditCardNo;
            FIN.CREDITCARDDATE = second ? CUS.CreditCardDate1 : CUS.CreditCardDate;
            FIN.CreditCardVinNo = 0;  // verification numbers are not kept
        };
        if (!card1.empty() && !card2.empty()) {
            auto last4 = [](const std::string& c) { return c.size() > 4 ? c.substr(c.size() - 4) : c; };
            std::string b1 = kind1, b2 = kind2;
            if (kind1 == kind2) {
                b1 = kind1 + "-" + last4(card1);
                b2 = kind2 + "-" + last4(card2);
            }
            int a = rt::MESSAGE("Please select a Credit Card to use.", "Excuse me...", rt::Icon::Question,
                                b1 + "|" + b2 + "|&None", 1);
            if (a == 1) take(false);
            else if (a == 2) take(true);
            else FIN.DisplayPaymentTerms = "Cash";
        } else if (!card1.empty()) {
            take(false);
        } else {
            FIN.DisplayPaymentTerms = kind1.empty() ? "Cash" : kind1;
        }
    }

    double amount_ = 0;
    FinanceRecord before_{};
    bool view_only_ = false;
};

const bool registered = rt::register_procedure({"UPD:CUSTOMERFINANCEHISTORY", "", "", UPD_CUSTOMERFINANCEHISTORY});

}  // namespace

}  // namespace tables::customers

void UPD_CUSTOMERFINANCEHISTORY() {
    tables::customers::PaymentForm f;
    f.Execute();
}
