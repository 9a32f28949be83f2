// The payments of one invoice: its ledger rows with what is still owed, and the form of one
// payment. A payment, its invoice and its customer are written together or not at all.
#include <atomic>
#include <cstdio>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/abc/data/transaction.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/customers/ledger.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/form_frame.h"
#include "tables/sales/invoice_payments.h"

namespace tables::sales {

using abc::Level;
using rt::ui::ControlKind;
using tables::customers::apply_ledger_row;
using tables::customers::reverse_ledger_row;

namespace {

std::string date_picture() {
    std::string d = rt::CLIP(GLO.DATENAME);
    return d.empty() ? "@d02" : d;
}
std::string money() {
    std::string c = rt::CLIP(GLO.CURRENCYNAME);
    return c.empty() ? "@n-12.2" : c;
}

// ---- the payment form ----

const FormSpec& payment_spec() {
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:InvoiceFinanceHistory";
        f.caption = "View Record";
        f.caption_insert = "Add Finance Information...";
        f.caption_change = "Change Finance Information...";
        f.file = data::FileId::FINANCE;
        f.related = {data::FileId::CUSTOMER, data::FileId::SETUP};
        f.lookups = {data::FileId::INVOICE, data::FileId::SALESMAN};
        f.batch = false;
        f.tab_topics = {"idh_updinvoicefinancehistory.htm"};
        f.first_field = "?FIN:INVOICENO:PROMPT";
        f.no_history = {"?FIN:BANK", "?FIN:CREDITCARDNO", "?FIN:CREDITCARDDATE", "?FIN:CREDITCARDAUTHORIZENO",
                        "?FIN:CREDITCARDORDERID"};
        f.buttons.ok_text = "Ok";
        f.buttons.ok_tip = "Save Payment and Return...";
        return f;
    }();
    return s;
}

thread_local FinanceRecord payment_history;

class PaymentForm : public FormFrame {
public:
    PaymentForm() : FormFrame(payment_spec(), &payment_history) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        return {
            Field{"Invoice #:", "?FIN:INVOICENO", FIN.InvoiceNo, "@n08b"},
            Field{"Date:", "?FIN:DATE", FIN.Date, "@d02"},
            Drop{"Select Customer Payment Method:", "?FIN:DISPLAYPAYMENTTERMS", FIN.DisplayPaymentTerms,
                 "American Express|Cash|Check|Cheque|Credit Card|COD|Debit|Diners|Discover|MasterCard|"
                 "Money Order|PayPal|Visa|Wire Transfer"},
            Field{"Bank Name:", "?FIN:BANK", FIN.Bank, "@s40"},
            Field{"CC #:", "?FIN:CREDITCARDNO", FIN.CREDITCARDNO, "@s25"},
            Field{"Date Expires:", "?FIN:CREDITCARDDATE", FIN.CREDITCARDDATE, "@p##/##pb"},
            Field{"Authorization #:", "?FIN:CREDITCARDAUTHORIZENO", FIN.CreditCardAuthorizeNo, "@s8"},
            Field{"Order ID:", "?FIN:CREDITCARDORDERID", FIN.CreditCardOrderID, "@s20"},
            Field{"Money Order #:", "?FIN:MONEYORDERNO", FIN.MoneyOrderNo, "@s20"},
            Field{"Check #:", "?FIN:CHECKNO", FIN.CHECKNO, "@n_10b"},
            Field{"Amount Paid:", "?FIN:AMOUNTPAID", FIN.AmountPaid, "@n-12.2"},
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
        FIN.InvoiceNo = INV.InvoiceNo;
        FIN.CustomerNo = INV.CustomerNo;
        FIN.AmountPaid = INV.AmountOwed;
    }

    void OnShow() override {
        auto& w = win();
        w.set_picture("?FIN:AMOUNTPAID", money());
        w.set_picture("?FIN:DATE", date_picture());
        if (GLO.STARTUP == 1) w.set_readonly(w.feq("?FIN:INVOICENO"), true);
        if (Request == abc::Request::Insert) offer_stored_methods();
        if (view_only_)
            for (int f = 1; f <= w.feq("?OK"); ++f) w.disable(f);
    }

    void Rules() override {
        if (view_only_) return;
        FIN.AmountDue = FIN.INVOICETOTAL - FIN.AmountPaid;
        if (rt::CLIP(FIN.DisplayPaymentTerms) == "On Account" && FIN.InvoiceNo != 0) {
            rt::MESSAGE("Sorry, you cannot use On Account as a payment against an Invoice!", "Excuse me...",
                        rt::Icon::Exclamation);
            FIN.DisplayPaymentTerms.clear();
            win().select(win().feq("?FIN:DISPLAYPAYMENTTERMS"));
        }
        method_fields();
    }

    Level TakeCompleted() override {
        if (Request != abc::Request::Insert && Request != abc::Request::Change) return FormFrame::TakeCompleted();
        Update();
        FIN.MONTH = rt::MONTH(FIN.Date);
        FIN.Year = rt::YEAR(FIN.Date);
        FIN.AmountDue = FIN.INVOICETOTAL - FIN.AmountPaid;
        // A paid-up invoice takes no further payment: nothing is written.
        INV.InvoiceNo = FIN.InvoiceNo;
        if (data::access(data::FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign &&
            Request == abc::Request::Insert && INV.AmountOwed <= 0) {
            rt::MESSAGE("You are trying to update an Invoice already Zeroed out!", "Whoops!...");
            return Level::Notify;
        }
        const FinanceRecord row = FIN;
        abc::Failure failure;
        Level l = Level::Notify;
        {
            abc::Transaction tx(Errors, {&FINANCE, &INVOICE, &CUSTOMER});
            if (tx) {
                failure = apply_ledger_row(row, Request == abc::Request::Change ? &before_ : nullptr);
                FIN = row;
                if (!failure) {
                    l = FormFrame::TakeCompleted();
                    if (Response == abc::Response::Completed && !tx.commit()) {
                        Response = 0;
                        l = Level::Notify;
                    }
                }
            }
        }
        if (Response == abc::Response::Completed) return l;
        FIN = row;
        if (failure) failure->report();
        if (FirstField) win().select(FirstField);
        return Level::Notify;
    }

    // A deleted payment takes its effect off the invoice and the customer in the same transaction.
    Level PrimeUpdate() override {
        if (Request != abc::Request::Delete || DeleteAction == abc::DeleteAction::None) return FormFrame::PrimeUpdate();
        Response = abc::Response::Cancelled;
        auto* fm = Primary->Me;
        if (fm->Throw(abc::Msg::ConfirmDelete) != Level::Benign) return Level::Notify;
        FinanceRecord row = FIN;
        abc::Failure failure;
        {
            abc::Transaction tx(Errors, {&FINANCE, &INVOICE, &CUSTOMER});
            if (!tx) return Level::Notify;
            FIN = FinanceRecord{};
            FIN.RECORDNO = row.RECORDNO;
            if (fm->TryFetch(FIN_RecordNo_Key) == Level::Benign) {
                row = FIN;
                if (Primary->Delete(false) == Level::Benign) {
                    failure = reverse_ledger_row(row);
                    if (!failure && tx.commit()) Response = abc::Response::Completed;
                }
            }
        }
        FIN = row;
        if (failure) failure->report();
        return Level::Notify;
    }

    void OnClosing() override { GLO.THREADNO = 0; }

private:
    void method_fields() {
        auto& w = win();
        tables::customers::payment_method_fields(w, [this](const char* c, bool on) { show_row(c, on); }, "COD");
    }

    // A new payment offers the customer's stored cards.
    void offer_stored_methods() {
        CUS.CustomerNo = FIN.CustomerNo;
        if (data::access(data::FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) != Level::Benign) {
            FIN.DisplayPaymentTerms = "Cash";
            return;
        }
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
            bool same = kind1 == kind2;
            std::string b1 = same ? kind1 + "-" + last4(card1) : kind1, b2 = same ? kind2 + "-" + last4(card2) : kind2;
            int a = rt::MESSAGE(same ? "Please select a Credit Card to use." : "Please select Credit Card for use.",
                                "Excuse me...", rt::Icon::Question, b1 + "|" + b2 + "|&None", 3);
            if (a == 1) take(false);
            else if (a == 2) take(true);
            else FIN.DisplayPaymentTerms = "Cash";
        } else if (!card1.empty()) {
            take(false);
        } else {
            FIN.DisplayPaymentTerms = kind1.empty() ? "Cash" : kind1;
        }
    }

    FinanceRecord before_{};
    bool view_only_ = false;
};

// ---- the list ----

}  // namespace

thread_local PaymentSource payment_source = PaymentSource::Other;

namespace {

const BrowseSpec& payments_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:InvoiceFinanceHistory";
        b.caption = "Browse Invoice Payment History";
        b.rights = "Access|Add|Change|Delete" + std::string(28, '|');
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}};
        b.file = data::FileId::FINANCE;
        b.related = {data::FileId::SETUP};
        b.used = {data::FileId::INVOICE, data::FileId::CUSTOMER};
        b.tabs = {{.caption = "&Payments",
                   .tip = "Payments of the Invoice...",
                   .key = FIN_InvoiceNo_Key,
                   .entry = "?SPAYMENT",
                   .prompt = {},
                   .step = Step::None}};
        b.paired = false;
        b.range = 1;
        b.columns = {"FIN:Date", "FIN:CreditMemoNo", "FIN:DisplayPaymentTerms", "FIN:INVOICETOTAL", "FIN:AmountPaid",
                     "FIN:AmountDue"};
        b.hidden = {"FIN:CheckInvoice", "FIN:RECORDNO", "FIN:InvoiceNo", "FIN:CustomerNo"};
        b.column_colors = false;
        b.formats = {{{{"Date", 34, "{date}", "FIN:Date", Align::Right},
                       {"Crd Memo", 36, "@n06b", "FIN:CreditMemoNo"},
                       {"Terms", 40, "@s20", "FIN:DisplayPaymentTerms"},
                       {"Inv Total", 40, "{money}b", "FIN:INVOICETOTAL", Align::Right},
                       {"Paid", 40, "{money}b", "FIN:AmountPaid", Align::Right},
                       {"Due", 40, "{money}", "FIN:AmountDue", Align::Right}}}};
        b.buttons = {
            {"?INSERT", "&Add", "Add Payment", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Payment", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Payment", "XPDELETE2.ICO"},
            {"?CLOSE", "Close", "Close and Return...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.help_topic = "idh_brwinvoicesfinancehistory.htm";
        b.update_form = UPD_INVOICEFINANCEHISTORY;
        return b;
    }();
    return s;
}

class Payments : public BrowseFrame {
public:
    Payments() : BrowseFrame(payments_spec()) {}

    int Run(int number, int request) override {
        // The form works on the invoice as stored now.
        INV.InvoiceNo = invoice_;
        data::access(data::FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key);
        int response = BrowseFrame::Run(number, request);
        FIN.InvoiceNo = invoice_;
        return response;
    }
    using BrowseFrame::Run;

protected:
    Level Init() override {
        invoice_ = INV.InvoiceNo;
        source_ = payment_source;
        payment_source = PaymentSource::Other;  // forms this list opens start anew
        FIN.InvoiceNo = invoice_;
        return BrowseFrame::Init();
    }

    // For a new invoice the one button adds its payment, then changes it.
    Level BeforeAccepted(int f) override {
        auto& w = win();
        if (source_ != PaymentSource::NewInvoice || f != w.feq("?CHANGE")) return Level::Benign;
        auto& b = browse();
        for (int row = 1; row <= b.Records(); ++row) {
            b.Select(row);
            if (b.UpdateViewRecord() && !FIN.CheckInvoice) {
                b.Ask(abc::Request::Change);
                return Level::Notify;
            }
        }
        b.Ask(abc::Request::Insert);
        return Level::Notify;
    }

    void BuildInfo(rt::ui::Window& w) override {
        w.add(ControlKind::Prompt, "?ENDINGBALANCE:PROMPT", "Ending Balance:");
        int c = w.add(ControlKind::String, "?ENDINGBALANCE");
        w.set_picture(c, "@n-12.2");
        w.use(c, ending_);
    }

    ListFormatSpec FormatOf(size_t pair) const override {
        ListFormatSpec f = payments_spec().formats[pair];
        for (auto& c : f.columns) {
            if (c.picture == "{date}") c.picture = date_picture();
            else if (c.picture.rfind("{money}", 0) == 0) c.picture = money() + c.picture.substr(7);
        }
        return f;
    }

    void OnOpened() override {
        char no[16];
        std::snprintf(no, sizeof no, "%08d", invoice_);
        win().set_caption(std::string("Browse Invoice Payment History of Invoice #: ") + no);
    }

    void AfterUpdateWindow() override {
        auto& w = win();
        ending_ = ending_balance(invoice_);
        GLO.THREADNO = 0;
        w.set_text("?CHANGE", "&Change");
        w.set_tip("?CHANGE", "Change Payment");
        const bool rows = HasRecord();
        if (source_ == PaymentSource::NewInvoice) {
            w.hide("?INSERT");
            w.hide("?DELETE");
            w.set_text("?CHANGE", "Add");
            w.set_tip("?CHANGE", "Add Payment");
            w.enable("?CHANGE");
        } else if (ending_ == 0) {
            w.disable("?INSERT");
            w.disable("?DELETE");
            if (rows && FIN.AmountPaid != 0) {
                GLO.THREADNO = 1;
                w.set_text("?CHANGE", "View");
                w.set_tip("?CHANGE", "View Payment");
                w.enable("?CHANGE");
            } else {
                w.disable("?CHANGE");
            }
        } else if (ending_ > 0) {
            w.enable("?INSERT");
            w.set_disabled(w.feq("?CHANGE"), !rows || FIN.CheckInvoice);
            w.set_disabled(w.feq("?DELETE"), !rows || FIN.CheckInvoice);
        } else {
            w.disable("?INSERT");
            w.set_disabled(w.feq("?CHANGE"), !rows);
            w.set_disabled(w.feq("?DELETE"), !rows);
        }
        w.display(w.feq("?ENDINGBALANCE"));
    }

    void OnClosing() override { GLO.THREADNO = 0; }

private:
    int32_t invoice_ = 0;
    double ending_ = 0;
    PaymentSource source_ = PaymentSource::Other;
};

}  // namespace

double ending_balance(int32_t invoice_no) {
    auto* fm = data::access(data::FileId::FINANCE);
    FinanceRecord keep = FIN;
    double sum = 0;
    {
        // A view of its own: the list's walk and the file's position stay as they are.
        rt::file::View v(fm->file());
        v.order(FIN_InvoiceNo_Key).range(1);
        FIN = FinanceRecord{};
        FIN.InvoiceNo = invoice_no;
        rt::file::SET(v);
        for (rt::file::NEXT(v); rt::ERRORCODE() == 0; rt::file::NEXT(v)) sum += FIN.AmountDue;
    }
    FIN = keep;
    return rt::round_cents(sum);
}

namespace {
const bool registered_list = rt::register_procedure({"BRW:INVOICEFINANCEHISTORY", "", "", BRW_INVOICEFINANCEHISTORY});
const bool registered_form = rt::register_procedure({"UPD:INVOICEFINANCEHISTORY", "", "", UPD_INVOICEFINANCEHISTORY});
}  // namespace

}  // namespace tables::sales

void BRW_INVOICEFINANCEHISTORY() {
    tables::sales::Payments p;
    p.Execute();
}

void UPD_INVOICEFINANCEHISTORY() {
    tables::sales::PaymentForm f;
    f.Execute();
}
