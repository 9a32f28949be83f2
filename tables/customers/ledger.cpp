/*
 * Carries a finance row's effect into two other records, the invoice it pays and the customer it
 * belongs to. Storing and reversing both settle the invoice first, then the customer, and stop at
 * the first write that fails. The failure goes back to the caller as a value that report() can
 * show later; an empty result means no write failed. The helpers work in the global INV and CUS
 * buffers, so a call replaces whatever record those held. The payment form's control logic at the
 * end stands apart and works on FIN.
 */
#include "tables/customers/ledger.h"

#include "domain/ledger.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace tables::customers {

using abc::Level;

namespace {

using Failure = std::optional<LedgerWriteFailure>;

Failure write(abc::FileManager* fm) {
    // The error code and text are taken straight after the failed update, before another file
    // operation can replace them.
    if (fm->TryUpdate() == Level::Benign) return std::nullopt;
    return LedgerWriteFailure{fm, rt::ERRORCODE(), rt::ERROR(), fm->file().duplicate_key_label()};
}

// Adds to the invoice's amount paid; with a date, the invoice's date paid follows it. A missing
// invoice is left alone.
Failure add_paid(int32_t invoice, double amount, const int32_t* date_paid) {
    if (invoice == 0) return std::nullopt;
    auto* inv = data::access(data::FileId::INVOICE);
    INV.InvoiceNo = invoice;
    if (inv->TryFetch(INV_InvoiceNo_Key) != Level::Benign) return std::nullopt;
    // Nothing to add and no new date means no write; a zero amount with a different date still
    // goes through to move DATEPAID.
    if (amount == 0 && (!date_paid || INV.DATEPAID == *date_paid)) return std::nullopt;
    INV.AmountPaid += amount;
    // Recomputed from the total instead of lowered by the amount, so it agrees with AmountPaid
    // even if the stored value had drifted.
    INV.AmountOwed = INV.TOTALDUE - INV.AmountPaid;
    if (date_paid) INV.DATEPAID = *date_paid;
    return write(inv);
}

// The customer's balance moves by what the row's change moves the ledger (domain::ledger_change).
Failure change_customer(const std::string& no, domain::Cents change, bool has_rows) {
    auto* cus = data::access(data::FileId::CUSTOMER);
    CUS.CustomerNo = rt::CLIP(no);
    if (cus->TryFetch(CUS_CustomerNo_Key) != Level::Benign) return std::nullopt;
    // Copied after the fetch, so the comparison below sees just this call's changes and an
    // unchanged customer is not written.
    const CustomerRecord before = CUS;
    domain::move_balance(CUS, change);
    if (has_rows) CUS.FinancePresent = 1;
    if (CUS == before) return std::nullopt;
    return write(cus);
}

}  // namespace

void LedgerWriteFailure::report() const {
    if (file) file->ReportWriteError(code, text, duplicate_key);
}

std::optional<LedgerWriteFailure> apply_ledger_row(const FinanceRecord& row, const FinanceRecord* before) {
    if (!row.InitialBalance) {
        // Only the difference reaches the invoice: a payment changed from 100 to 150 adds 50,
        // while an insert, or a row that was an initial balance, counts from 0 and adds the full
        // amount.
        double paid_before = before && !before->InitialBalance ? before->AmountPaid : 0;
        if (auto f = add_paid(row.InvoiceNo, row.AmountPaid - paid_before, &row.Date)) return f;
    }
    // By now the invoice may already be written, so if this fails only a transaction framed by the
    // caller can take that back.
    return change_customer(row.CustomerNo, domain::ledger_change(before, &row), true);
}

std::optional<LedgerWriteFailure> reverse_ledger_row(const FinanceRecord& row) {
    // An initial balance never counted as paid on an invoice, so there is nothing to take off; a
    // row with CheckInvoice set leaves the invoice alone too. The null date keeps DATEPAID as it
    // is.
    if (!row.InitialBalance && !row.CheckInvoice)
        if (auto f = add_paid(row.InvoiceNo, -row.AmountPaid, nullptr)) return f;
    return change_customer(row.CustomerNo, domain::ledger_change(&row, nullptr), false);
}

void payment_method_fields(rt::ui::Window& w, const std::function<void(const char*, bool)>& show,
                           const std::string& plain) {
    for (const char* c : {"?FIN:BANK", "?FIN:CREDITCARDNO", "?FIN:CREDITCARDDATE", "?FIN:CREDITCARDAUTHORIZENO",
                          "?FIN:CREDITCARDORDERID", "?FIN:MONEYORDERNO", "?FIN:CHECKNO"})
        show(c, false);
    std::string kind = rt::CLIP(FIN.DisplayPaymentTerms);
    auto no_card = [] {
        FIN.CREDITCARDNO.clear();
        FIN.CREDITCARDDATE = "0";
    };
    bool card = kind == "Visa" || kind == "MasterCard" || kind == "Discover" || kind == "American Express" ||
                kind == "Diners" || kind == "Credit Card" || kind == "Debit";
    if (kind == "Cash" || kind == plain || kind == "PayPal") {
        no_card();
    } else if (kind == "Check" || kind == "Cheque") {
        show("?FIN:BANK", true);
        show("?FIN:CHECKNO", true);
        w.set_text("?FIN:CHECKNO:PROMPT", kind + " #:");
        no_card();
    } else if (kind == "Wire Transfer") {
        for (const char* c : {"?FIN:BANK", "?FIN:CREDITCARDAUTHORIZENO", "?FIN:CREDITCARDORDERID"}) show(c, true);
        no_card();
    } else if (kind == "Money Order") {
        show("?FIN:MONEYORDERNO", true);
    } else if (card) {
        for (const char* c : {"?FIN:BANK", "?FIN:CREDITCARDNO", "?FIN:CREDITCARDDATE", "?FIN:CREDITCARDAUTHORIZENO",
                              "?FIN:CREDITCARDORDERID"})
            show(c, true);
        bool debit = kind == "Debit";
        w.set_text("?FIN:CREDITCARDNO:PROMPT", debit ? "Debit Card #:" : "CC #:");
        w.set_text("?FIN:CREDITCARDDATE:PROMPT", debit ? "Valid From:" : "Date Expires:");
    }
}

}  // namespace tables::customers
