#include "postings/customers.h"

#include "domain/fields.h"
#include "domain/ledger.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace postings::customers {

using abc::Level;
using domain::Money;

namespace {

using abc::Failure;

// Adds to the invoice's amount paid; with a date, the invoice's date paid follows it. A missing
// invoice is left alone.
Failure add_paid(int32_t invoice, double amount, const int32_t* date_paid) {
    if (invoice == 0) return std::nullopt;
    auto* inv = data::access(data::FileId::INVOICE);
    INV.InvoiceNo = invoice;
    if (inv->TryFetch(INV_InvoiceNo_Key) != Level::Benign) return std::nullopt;
    if (amount == 0 && (!date_paid || INV.DATEPAID == *date_paid)) return std::nullopt;
    domain::set_paid(INV, Money::of(INV.AmountPaid) + Money::of(amount));
    if (date_paid) INV.DATEPAID = *date_paid;
    return abc::update(inv);
}

// The customer's balance moves by what the row's change moves the ledger (domain::ledger_change).
Failure change_customer(const std::string& no, domain::Cents change, bool has_rows) {
    auto* cus = data::access(data::FileId::CUSTOMER);
    CUS.CustomerNo = rt::CLIP(no);
    if (cus->TryFetch(CUS_CustomerNo_Key) != Level::Benign) return std::nullopt;
    const CustomerRecord before = CUS;
    domain::move_balance(CUS, change);
    if (has_rows) CUS.FinancePresent = 1;
    if (CUS == before) return std::nullopt;
    return abc::update(cus);
}

}  // namespace

Failure apply_ledger_row(const FinanceRecord& row, const FinanceRecord* before) {
    if (!row.InitialBalance) {
        double paid_before = before && !before->InitialBalance ? before->AmountPaid : 0;
        // A payment moved to another invoice leaves the first one as if it had never been.
        if (before && before->InvoiceNo != row.InvoiceNo) {
            if (auto f = add_paid(before->InvoiceNo, -paid_before, nullptr)) return f;
            paid_before = 0;
        }
        if (auto f = add_paid(row.InvoiceNo, row.AmountPaid - paid_before, &row.Date)) return f;
    }
    return change_customer(row.CustomerNo, domain::ledger_change(before, &row), true);
}

Failure book_finance_charge(const std::string& customer_no, double amount, int32_t date) {
    auto* fin = data::access(data::FileId::FINANCE);
    FIN = {};
    if (fin->TryPrimeRecord() != Level::Benign) return abc::failure_of(fin);
    const int32_t record_no = FIN.RECORDNO;
    FIN = domain::finance_charge_row(customer_no, amount, date);
    FIN.RECORDNO = record_no;
    if (Failure f = abc::insert(fin)) return f;
    return change_customer(FIN.CustomerNo, domain::ledger_change(nullptr, &FIN), true);
}

Failure reverse_ledger_row(const FinanceRecord& row) {
    if (!row.InitialBalance && !row.CheckInvoice)
        if (auto f = add_paid(row.InvoiceNo, -row.AmountPaid, nullptr)) return f;
    return change_customer(row.CustomerNo, domain::ledger_change(&row, nullptr), false);
}

}  // namespace postings::customers
