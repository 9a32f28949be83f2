// The payments of one invoice: its ledger rows with what is still owed, and the form of one
// payment. A payment, its invoice and its customer are written together or not at all.
#include "tables/sales/invoice_payments.h"

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/date.h"
#include "platform/rt/file/view.h"
#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "postings/customers.h"
#include "postings/sales.h"
#include "tables/customers/payment_form.h"
#include "tables/frame/payment_windows.h"
#include "tables/frame/sales_rep.h"

namespace tables::sales {

using namespace postings::customers;

using abc::Level;

namespace {

// ---- the payment form ----

const FormSpec& payment_spec() {
    // Built on first use and shared by all later forms, so nothing specific to one payment may go
    // into it.
    static const FormSpec s = payment_form(
        "Upd:InvoiceFinanceHistory", data::FileId::FINANCE, {data::FileId::CUSTOMER, data::FileId::SETUP},
        {data::FileId::INVOICE, data::FileId::SALESMAN}, "idh_updinvoicefinancehistory.htm", "?FIN:INVOICENO:PROMPT",
        customers::card_controls(), "Save Payment and Return...");
    return s;
}

thread_local FinanceRecord payment_history;

// Form of a single ledger row in the FIN buffer. A new row is primed from the invoice in INV,
// Rules keeps the payment method consistent while the user types, and Admit has the last word
// before Post hands the row to the customer postings.
class PaymentForm : public LedgerRowForm<FinanceRecord> {
public:
    PaymentForm() : LedgerRowForm(payment_spec(), &payment_history, FIN, FIN_RecordNo_Key) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        std::vector<Item> items{
            Field{"Invoice #:", "?FIN:INVOICENO", FIN.InvoiceNo, "@n08b"},
            Field{"Date:", "?FIN:DATE", FIN.Date, "@d02"}.needed(),
        };
        for (auto& i : customers::payment_method_items(false)) items.push_back(std::move(i));
        // The lower bound of 0 keeps negative payments out of this form.
        items.push_back(Field{"Amount Paid:", "?FIN:AMOUNTPAID", FIN.AmountPaid, "@n-12.2"}.within(0, kNoLimit));
        return items;
    }

    void PrimeFields() override {
        // Only the first 15 characters of the name go into the row; a shorter name is taken whole.
        FIN.Salesman = login_sales_rep().name.substr(0, 15);
        FIN.Date = rt::TODAY();
        postings::customers::offer_payment(FIN, INV);
        // Remembered here because Admit later loads INV again from the number in the row, and the
        // user may have typed another number by then.
        invoice_ = INV.InvoiceNo;
    }

    void OnShow() override {
        auto& w = win();
        w.set_picture("?FIN:AMOUNTPAID", money_setting());
        w.set_picture("?FIN:DATE", date_setting());
        // When this is not set the number can be edited, and Admit is what catches a different
        // invoice.
        if (GLO.STARTUP == 1) w.set_readonly(w.feq("?FIN:INVOICENO"), true);
        if (Request == abc::Request::Insert) {
            // A new payment offers the customer's stored cards.
            CUS.CustomerNo = FIN.CustomerNo;
            // The stored cards can be offered only once the customer is in the CUS buffer. If the
            // customer cannot be read, the new payment starts as "Cash". A change keeps the terms
            // its row already has.
            if (data::access(data::FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) == Level::Benign)
                customers::offer_stored_methods({"Please select Credit Card for use.", 3});
            else
                FIN.DisplayPaymentTerms = "Cash";
        }
        if (view_only_)
            for (int f = 1; f <= w.feq("?OK"); ++f) w.disable(f);
    }

    void Rules() override {
        if (view_only_) return;
        postings::customers::complete_row(FIN);
        // "On Account" is refused only for a row that names an invoice. The terms are cleared and
        // the focus goes back to them, and the method fields below are then arranged for the
        // cleared value.
        if (rt::CLIP(FIN.DisplayPaymentTerms) == "On Account" && FIN.InvoiceNo != 0) {
            rt::MESSAGE("Sorry, you cannot use On Account as a payment against an Invoice!", "Excuse me...",
                        rt::Icon::Exclamation);
            FIN.DisplayPaymentTerms.clear();
            win().select(win().feq("?FIN:DISPLAYPAYMENTTERMS"));
        }
        customers::payment_method_fields(win(), [this](const char* c, bool on) { show_row(c, on); }, "COD");
    }

    // A paid-up invoice takes no further payment, and the window pays its own invoice only:
    // nothing is written.
    bool Admit() override {
        // A new payment is held to the invoice the form was primed with, a changed one to the
        // number its row had before editing.
        const int32_t own = Request == abc::Request::Insert ? invoice_ : before_.InvoiceNo;
        if (FIN.InvoiceNo != own) {
            rt::MESSAGE("These are the payments of Invoice " + std::to_string(own) +
                            ": a payment here pays that invoice only.",
                        "Whoops!...");
            // The right number is put back, so after the message the user can save again without
            // retyping it.
            FIN.InvoiceNo = own;
            return false;
        }
        // The date may have been edited, so month and year are derived from it again just before
        // the row is written.
        FIN.MONTH = rt::MONTH(FIN.Date);
        FIN.Year = rt::YEAR(FIN.Date);
        postings::customers::complete_row(FIN);
        INV.InvoiceNo = FIN.InvoiceNo;
        // The read is the first operand, so INV is loaded for a change as well as for a new
        // payment. Only a new payment is refused when nothing is owed: at 0.00 it stops here, at
        // 25.00 it goes on. Correcting an existing payment on a paid-up invoice therefore stays
        // possible.
        if (data::access(data::FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign &&
            Request == abc::Request::Insert && INV.AmountOwed <= 0) {
            rt::MESSAGE("You are trying to update an Invoice already Zeroed out!", "Whoops!...");
            return false;
        }
        return true;
    }

    // The payment, its invoice and its customer are written together or not at all.
    std::vector<rt::file::File*> PostedFiles() override { return {&FINANCE, &INVOICE, &CUSTOMER}; }
    // The invoice and the customer are changed by the ledger posting, not by this form, so
    // PostedFiles must name every file that posting writes.
    abc::Failure Post(FinanceRecord& row, const FinanceRecord* before) override {
        return postings::customers::apply_ledger_row(row, before);
    }
    abc::Failure TakeBack(const FinanceRecord& row) override { return postings::customers::reverse_ledger_row(row); }

private:
    int32_t invoice_ = 0;  // the invoice a new payment pays
};

// ---- the list ----

}  // namespace

// Outside the unnamed namespaces because the header declares it extern for the forms that open the
// list. Each thread has its own value.
thread_local PaymentSource payment_source = PaymentSource::Other;

namespace {

const PaymentListSpec& payments_decl() {
    static const PaymentListSpec s{
        .procedure = "Brw:InvoiceFinanceHistory",
        .caption = "Browse Invoice Payment History",
        .title = "Browse Invoice Payment History of Invoice #: ",
        .tab_tip = "Payments of the Invoice...",
        .ledger = data::FileId::FINANCE,
        .related = {data::FileId::SETUP},
        .used = {data::FileId::INVOICE, data::FileId::CUSTOMER},
        .by_document = FIN_InvoiceNo_Key,
        .columns = {{"Date", 34, "{date}", "FIN:Date", Align::Right},
                    {"Crd Memo", 36, "@n06b", "FIN:CreditMemoNo"},
                    {"Terms", 40, "@s20", "FIN:DisplayPaymentTerms"},
                    {"Inv Total", 40, "{money}b", "FIN:INVOICETOTAL", Align::Right},
                    {"Paid", 40, "{money}b", "FIN:AmountPaid", Align::Right},
                    {"Due", 40, "{money}", "FIN:AmountDue", Align::Right}},
        .hidden = {"FIN:CheckInvoice", "FIN:RECORDNO", "FIN:InvoiceNo", "FIN:CustomerNo"},
        .tips = {"Add Payment", "Change Payment", "Delete Payment", "Close and Return..."},
        .help_topic = "idh_brwinvoicesfinancehistory.htm",
        .update_form = UPD_INVOICEFINANCEHISTORY,
        .balance_control = "?ENDINGBALANCE",
        .balance_prompt = "Ending Balance:",
        .balance_picture = "@n-12.2",
    };
    return s;
}

const BrowseSpec& payments_spec() {
    static const BrowseSpec s = payment_list(payments_decl());
    return s;
}
// Evaluated during static initialisation, so the list's specification is registered before a
// window of this kind is opened.
const bool payments_spec_listed = list_rights_windows({payments_spec});

// The payment list bound to invoices: the frame drives it and these overrides supply the document
// number, the row fields and the balance. Opened for a new invoice, it narrows the buttons to a
// single one that both adds and changes.
class Payments : public PaymentListFrame {
public:
    Payments() : PaymentListFrame(payments_decl(), payments_spec()) {}

protected:
    // Takes the source over into the object and clears the shared value, so it has to run before
    // OwnButtons and BeforeAccepted, which go by `source_`.
    int32_t CallersDocument() override {
        source_ = payment_source;
        payment_source = PaymentSource::Other;  // forms this list opens start anew
        return INV.InvoiceNo;
    }
    // Brings the invoice back into INV, where the payment form looks when it primes a new row.
    void ReadDocument(int32_t no) override {
        INV.InvoiceNo = no;
        data::access(data::FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key);
    }
    void KeepToDocument(int32_t no) override { FIN.InvoiceNo = no; }
    double Balance(int32_t no) override { return ending_balance(no); }
    // A row with CheckInvoice set is the invoice's own charge; the others count as payments.
    // BeforeAccepted relies on the same mark.
    bool OwnRow() override { return FIN.CheckInvoice != 0; }
    double RowPaid() override { return FIN.AmountPaid; }
    bool CreditTakesNoPayment() const override { return true; }

    // For a new invoice the one button adds its payment, then changes it.
    bool OwnButtons(bool) override {
        // False leaves the frame's usual buttons in place.
        if (source_ != PaymentSource::NewInvoice) return false;
        auto& w = win();
        w.hide("?INSERT");
        w.hide("?DELETE");
        w.set_text("?CHANGE", "Add");
        w.set_tip("?CHANGE", "Add Payment");
        // Enabled explicitly because the button also has to work when there is no payment to
        // change yet.
        w.enable("?CHANGE");
        return true;
    }
    Level BeforeAccepted(int f) override {
        auto& w = win();
        // Benign passes the event on to the normal handling; Notify below marks it as dealt with
        // here.
        if (source_ != PaymentSource::NewInvoice || f != w.feq("?CHANGE")) return Level::Benign;
        auto& b = browse();
        // Looks for the first row that is not the charge. With only the charge in the list the
        // button inserts; once that payment exists, the next press finds it and changes it, so no
        // second payment is added.
        for (int row = 1; row <= b.Records(); ++row) {
            // UpdateViewRecord loads the selected row into FIN for the test, and the selection
            // stays on the row found, which is the one Change then works on.
            b.Select(row);
            if (b.UpdateViewRecord() && !FIN.CheckInvoice) {
                b.Ask(abc::Request::Change);
                return Level::Notify;
            }
        }
        b.Ask(abc::Request::Insert);
        return Level::Notify;
    }

private:
    PaymentSource source_ = PaymentSource::Other;
};

}  // namespace

double ending_balance(int32_t invoice_no) {
    // The stored figure costs a key read however long the invoice's ledger.
    const InvoiceRecord keep_invoice = INV;
    INV = InvoiceRecord{};
    INV.InvoiceNo = invoice_no;
    const bool found = data::access(data::FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign;
    const InvoiceRecord stored = INV;
    // Restored before either way out, so the caller's invoice survives the lookup. The figures
    // needed are in `stored`.
    INV = keep_invoice;
    // A posted invoice with 75.00 owed returns 75.00 without touching the ledger.
    if (found && stored.Date != 0 && !stored.Quotes && !stored.VoidInvoice) return rt::round_cents(stored.AmountOwed);

    // A quote, a void or a missing invoice has no charge row: what rows it has are summed.
    auto* fm = data::access(data::FileId::FINANCE);
    FinanceRecord keep = FIN;
    double sum = 0;
    {
        // A view of its own: the list's walk and the file's position stay as they are.
        rt::file::View v(fm->file());
        // The range covers the first field of the key, the invoice number, so FIN must hold that
        // number before SET positions the view.
        v.order(FIN_InvoiceNo_Key).range(1);
        FIN = FinanceRecord{};
        FIN.InvoiceNo = invoice_no;
        rt::file::SET(v);
        // Stops at the first read that sets an error code, which includes the end of the range.
        // Amounts due of 100.00 and -60.00 sum to 40.00; without rows the result is 0.
        for (rt::file::NEXT(v); rt::ERRORCODE() == 0; rt::file::NEXT(v)) sum += FIN.AmountDue;
    }
    // The loop has overwritten FIN, which the open list uses for its current row.
    FIN = keep;
    return rt::round_cents(sum);
}

namespace {
const bool registered_list = rt::register_procedure({"BRW:INVOICEFINANCEHISTORY", "", "", BRW_INVOICEFINANCEHISTORY});
// Lets the form be opened by name, besides the direct pointer the list holds in `update_form`.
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
