// The payment form of the customer's ledger.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/customers/customers.h"
#include "postings/customers.h"
#include "tables/customers/payment_form.h"
#include "tables/frame/payment_windows.h"
#include "tables/frame/sales_rep.h"

namespace tables::customers {

using namespace postings::customers;

using abc::Level;

namespace {

// Starts from the settings that payment forms share and changes only the caption and the help tip.
// Like the customer form's spec it is built once and then shared.
const FormSpec& finance_spec() {
    static const FormSpec s = [] {
        FormSpec f = payment_form("Upd:CustomerFinanceHistory", data::FileId::FINANCE,
                                  {data::FileId::CUSTOMER, data::FileId::SETUP},
                                  {data::FileId::INVOICE, data::FileId::SALESMAN}, "idh_updcustomerfinancehistory.htm",
                                  "?FIN:CUSTOMERNO:PROMPT", card_controls(),
                                  "Save Customer Finance Information and Return...");
        f.caption = "Update Records...";
        f.buttons.help_tip = "Display Help Window...";
        return f;
    }();
    return s;
}

// Outlives the form, which is a local of its procedure, and is separate for each thread.
thread_local FinanceRecord history;

// Edits one ledger row. The amount is typed into amount_ rather than into FIN: OnShow loads it
// from an existing row, Rules writes it back through set_row_amount, and Post then carries the
// finished row over to the invoice and the customer.
class PaymentForm : public LedgerRowForm<FinanceRecord> {
public:
    PaymentForm() : LedgerRowForm(finance_spec(), &history, FIN, FIN_RecordNo_Key) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        std::vector<Item> items{
            Field{"Customer #:", "?FIN:CUSTOMERNO", FIN.CustomerNo, "@s10"},
            Field{"Invoice #:", "?FIN:INVOICENO", FIN.InvoiceNo, "@n08b"},
            Field{"Date:", "?FIN:DATE", FIN.Date, "@d02"}.needed(),
            Check{"?FIN:INITIALBALANCE", " Check here if this is an Initial Customer Balance.", FIN.InitialBalance},
        };
        // The shared payment method items go between the row's own fields and the amount, and they
        // are moved since the temporary list is not needed again.
        for (auto& i : payment_method_items(true)) items.push_back(std::move(i));
        items.push_back(Field{"Amount Paid:", "?FINANCEAMOUNTPAID", amount_, "@n-12.2"});
        return items;
    }

    void PrimeFields() override {
        // The rep's name is cut to 15 characters for the ledger row.
        FIN.Salesman = login_sales_rep().name.substr(0, 15);
        FIN.Date = rt::TODAY();
        // A new row belongs to the customer in CUS, so that record must be the right one before
        // the form opens.
        FIN.CustomerNo = CUS.CustomerNo;
    }

    void OnShow() override {
        auto& w = win();
        w.set_picture("?FINANCEAMOUNTPAID", money_setting());
        w.set_picture("?FIN:DATE", date_setting());
        if (Request == abc::Request::Change && !view_only_) {
            if (!FIN.InitialBalance) {
                // The payment keeps its date: the invoice's date paid follows the row.
                if (FIN.InvoiceNo != 0) {
                    // A payment already made against an invoice keeps that invoice, and one made
                    // without an invoice cannot be given one afterwards. The number is locked in
                    // both cases.
                    w.set_readonly(w.feq("?FIN:INVOICENO"), true);
                    w.select(w.feq("?FIN:DISPLAYPAYMENTTERMS"));
                } else {
                    w.disable("?FIN:INVOICENO:PROMPT");
                    w.disable("?FIN:INVOICENO");
                }
                w.disable("?FIN:INITIALBALANCE");
            }
            // Must come before Rules, which would take an amount of 0 as not yet entered and fill
            // in what the invoice owes.
            amount_ = row_amount(FIN);
        } else if (Request == abc::Request::Insert) {
            // A new payment offers the customer's stored payment methods.
            offer_stored_methods({"Please select a Credit Card to use.", 1});
        }
        if (view_only_)
            for (int f = 1; f <= w.feq("?OK"); ++f) w.disable(f);
    }

    void Rules() override {
        auto& w = win();
        // Leaving here keeps set_row_amount from writing to a row that is only being looked at.
        if (view_only_) return;
        // A zero amount with an invoice number is filled with all that the invoice owes: 250.00
        // owed proposes 250.00, and a typed 100.00 is left alone. Typing 0 brings the proposal
        // back.
        if (amount_ == 0 && FIN.InvoiceNo != 0) {
            INV.InvoiceNo = FIN.InvoiceNo;
            if (data::access(data::FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign)
                amount_ = INV.AmountOwed;
        }
        // What the row leaves due follows every field, whichever was typed last.
        set_row_amount(FIN, amount_);
        w.set_hidden(w.feq("?FIN:INITIALBALANCE"), FIN.InvoiceNo != 0);
        if (rt::CLIP(FIN.DisplayPaymentTerms) == "On Account" && FIN.InvoiceNo != 0) {
            rt::MESSAGE("Sorry, you cannot use On Account as a payment against an Invoice!", "Excuse me...",
                        rt::Icon::Exclamation);
            // Clearing the method makes the clerk choose again, and it also keeps the message from
            // returning on the next pass.
            FIN.DisplayPaymentTerms.clear();
            w.select(w.feq("?FIN:DISPLAYPAYMENTTERMS"));
        }
        kind_fields();
    }

    bool Admit() override {
        // Month and year are stored beside the date and are derived from it at saving, so they
        // cannot disagree with a date changed on the form.
        FIN.MONTH = rt::MONTH(FIN.Date);
        FIN.Year = rt::YEAR(FIN.Date);
        return true;
    }

    // The row, its invoice and its customer are written together or not at all.
    std::vector<rt::file::File*> PostedFiles() override { return {&FINANCE, &INVOICE, &CUSTOMER}; }
    abc::Failure Post(FinanceRecord& row, const FinanceRecord* before) override { return apply_ledger_row(row, before); }
    abc::Failure TakeBack(const FinanceRecord& row) override { return reverse_ledger_row(row); }

private:
    void kind_fields() {
        auto& w = win();
        auto show = [this](const char* c, bool on) { show_row(c, on); };
        // An initial balance is no payment: the invoice and the method details are hidden, and the
        // same amount field is labelled as the new balance.
        if (FIN.InitialBalance) {
            hide_method_details(show);
            show_row("?FIN:INVOICENO", false);
            show_row("?FIN:DISPLAYPAYMENTTERMS", false);
            w.set_text("?FINANCEAMOUNTPAID:PROMPT", "New Balance:");
            return;
        }
        // Shown again explicitly, because the clerk may have ticked the balance box and then
        // cleared it. The method's own fields follow from the chosen kind.
        show_row("?FIN:INVOICENO", true);
        show_row("?FIN:DISPLAYPAYMENTTERMS", true);
        w.set_text("?FINANCEAMOUNTPAID:PROMPT", "Amount Paid:");
        payment_method_fields(w, show, "On Account");
    }

    // The amount as typed; 0 means none has been entered yet.
    double amount_ = 0;
};

const bool registered = rt::register_procedure({"UPD:CUSTOMERFINANCEHISTORY", "", "", UPD_CUSTOMERFINANCEHISTORY});

}  // namespace

}  // namespace tables::customers

// The base class runs the whole dialogue. For a new row CUS must already hold the customer, since
// PrimeFields takes the number from it.
void UPD_CUSTOMERFINANCEHISTORY() {
    tables::customers::PaymentForm f;
    f.Execute();
}
