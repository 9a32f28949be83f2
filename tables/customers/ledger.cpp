#include "tables/customers/ledger.h"

#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace tables::customers {

using abc::Level;

namespace {

using abc::Failure;

// The balance effect of a row: an initial balance adds what is due, a payment takes off what was paid.
double balance_effect(const FinanceRecord& r) { return r.InitialBalance ? r.AmountDue : -r.AmountPaid; }

// Adds to the invoice's amount paid; with a date, the invoice's date paid follows it. A missing
// invoice is left alone.
Failure add_paid(int32_t invoice, double amount, const int32_t* date_paid) {
    if (invoice == 0) return std::nullopt;
    auto* inv = data::access(data::FileId::INVOICE);
    INV.InvoiceNo = invoice;
    if (inv->TryFetch(INV_InvoiceNo_Key) != Level::Benign) return std::nullopt;
    if (amount == 0 && (!date_paid || INV.DATEPAID == *date_paid)) return std::nullopt;
    INV.AmountPaid += amount;
    INV.AmountOwed = INV.TOTALDUE - INV.AmountPaid;
    if (date_paid) INV.DATEPAID = *date_paid;
    return abc::update(inv);
}

Failure change_customer(const std::string& no, double balance_change, bool payment, bool has_rows) {
    auto* cus = data::access(data::FileId::CUSTOMER);
    CUS.CustomerNo = rt::CLIP(no);
    if (cus->TryFetch(CUS_CustomerNo_Key) != Level::Benign) return std::nullopt;
    bool mark = has_rows && !CUS.FinancePresent;
    if (balance_change == 0 && !mark) return std::nullopt;
    CUS.Balance += balance_change;
    // A payment frees credit by what it takes off the balance.
    if (payment && CUS.CreditLimit > 0) CUS.CreditLeft -= balance_change;
    if (has_rows) CUS.FinancePresent = 1;
    return abc::update(cus);
}

}  // namespace

Failure apply_ledger_row(const FinanceRecord& row, const FinanceRecord* before) {
    if (!row.InitialBalance) {
        double paid_before = before && !before->InitialBalance ? before->AmountPaid : 0;
        if (auto f = add_paid(row.InvoiceNo, row.AmountPaid - paid_before, &row.Date)) return f;
    }
    double change = balance_effect(row) - (before ? balance_effect(*before) : 0);
    return change_customer(row.CustomerNo, change, !row.InitialBalance, true);
}

Failure reverse_ledger_row(const FinanceRecord& row) {
    if (!row.InitialBalance && !row.CheckInvoice)
        if (auto f = add_paid(row.InvoiceNo, -row.AmountPaid, nullptr)) return f;
    return change_customer(row.CustomerNo, -balance_effect(row), !row.InitialBalance, false);
}

}  // namespace tables::customers
