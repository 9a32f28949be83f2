#include "postings/customers.h"

#include <algorithm>

#include "domain/fields.h"
#include "domain/ledger.h"
#include "domain/money.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace postings::customers {

using abc::Level;
using domain::Money;

namespace {

using abc::Failure;

// The invoice's amount paid moved by what `row` (nullptr: none) pays in place of the stored row
// `record_no` (`paid_before` its payment). When credit memos credit the invoice, what they pay is
// settled again with the payments, as the memo posting settles it: up to what the payments leave
// owing, so a payment raised or taken back changes the memos' share too. With a date, the
// invoice's date paid follows it. A missing invoice is left alone. The ledger file is left on
// the record it was on, with its buffer, for the caller that writes the row next.
Failure settle(int32_t invoice, int32_t record_no, const FinanceRecord* row, double paid_before, const int32_t* date_paid) {
    if (invoice == 0) return std::nullopt;
    auto* fin = data::access(data::FileId::FINANCE);
    const FinanceRecord kept = FIN;
    const rt::file::Position at = rt::file::POSITION(fin->file());
    domain::Cents payments = 0, memos = 0;
    FIN = FinanceRecord{};
    FIN.InvoiceNo = invoice;
    rt::file::SET(FIN_InvoiceNo_Key, FIN_InvoiceNo_Key);
    while (fin->TryNext() == Level::Benign && FIN.InvoiceNo == invoice) {
        if (FIN.CreditMemoNo != 0) {
            if (!rt::equal_nocase(rt::CLIP(FIN.DisplayPaymentTerms), "Cash")) memos += domain::to_cents(FIN.AmountPaid);
        } else if (!FIN.InitialBalance && (record_no == 0 || FIN.RECORDNO != record_no)) {
            payments += domain::to_cents(FIN.AmountPaid);
        }
    }
    if (at) rt::file::GET(fin->file(), at);
    FIN = kept;
    const double paid_now = row && !row->InitialBalance && row->CreditMemoNo == 0 ? row->AmountPaid : 0;
    payments += domain::to_cents(paid_now);

    auto* inv = data::access(data::FileId::INVOICE);
    INV.InvoiceNo = invoice;
    if (inv->TryFetch(INV_InvoiceNo_Key) != Level::Benign) return std::nullopt;
    const InvoiceRecord before = INV;
    if (memos > 0) {
        const domain::Cents total = domain::to_cents(INV.TOTALDUE);
        const domain::Cents paid = payments + std::clamp<domain::Cents>(memos, 0, std::max<domain::Cents>(0, total - payments));
        domain::set_paid(INV, Money::in_cents(paid));
    } else {
        domain::set_paid(INV, Money::of(INV.AmountPaid) + Money::of(paid_now) - Money::of(paid_before));
    }
    if (date_paid) INV.DATEPAID = *date_paid;
    if (INV == before) return std::nullopt;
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

double left_of_invoice(const FinanceRecord& row) {
    return domain::owed(row.INVOICETOTAL, Money::of(row.AmountPaid)).amount();
}

Failure apply_ledger_row(const FinanceRecord& row, const FinanceRecord* before) {
    // A row moved from one invoice to another leaves the first one's amount paid too.
    const double paid_before = before && !before->InitialBalance ? before->AmountPaid : 0;
    const bool moved = before && before->InvoiceNo != row.InvoiceNo;
    if (moved)
        if (auto f = settle(before->InvoiceNo, before->RECORDNO, nullptr, paid_before, nullptr)) return f;
    if (!row.InitialBalance)
        if (auto f = settle(row.InvoiceNo, before ? before->RECORDNO : row.RECORDNO, &row, moved ? 0 : paid_before,
                            &row.Date))
            return f;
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
        if (auto f = settle(row.InvoiceNo, row.RECORDNO, nullptr, row.AmountPaid, nullptr)) return f;
    return change_customer(row.CustomerNo, domain::ledger_change(&row, nullptr), false);
}

}  // namespace postings::customers
