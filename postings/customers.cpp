#include "postings/customers.h"
#include "postings/coverage.h"

#include <algorithm>
#include <map>
#include <set>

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

std::string who(const std::string& no) { return rt::UPPER(rt::CLIP(no)); }

// A row that pays: a payment, or the invoice's own row holding what was paid at the counter (as
// earlier versions stored it); not a memo's row, the credit an invoice applies, a finance charge
// or an initial balance.
bool payment(const FinanceRecord& r) {
    return !r.InitialBalance && r.CreditMemoNo == 0 && !domain::is_credit_row(r) && !domain::is_finance_charge(r) &&
           !domain::is_initial_balance(r);
}

// What a ledger row, as stored, does: what it adds to its customer's balance, and the invoice
// whose amount paid it counts in (0: none).
struct Effects {
    std::string customer;
    domain::Cents balance = 0;
    int32_t invoice = 0;
};
Effects effects_of(const FinanceRecord* r) {
    if (!r) return {};
    return {rt::CLIP(r->CustomerNo), domain::ledger_cents(*r), r->InitialBalance ? 0 : r->InvoiceNo};
}

bool fetch_invoice(int32_t no) {
    INV = InvoiceRecord{};
    INV.InvoiceNo = no;
    return data::access(data::FileId::INVOICE)->TryFetch(INV_InvoiceNo_Key) == Level::Benign;
}

// What the folder must allow of a payment row as it would be stored: its invoice on file, posted
// and its customer's.
std::string refused(const FinanceRecord& r) {
    if (!payment(r) || r.InvoiceNo == 0) return {};
    const std::string inv = "Invoice " + std::to_string(r.InvoiceNo);
    if (!fetch_invoice(r.InvoiceNo)) return inv + " is not on file: the payment cannot be stored against it.";
    if (INV.VoidInvoice) return inv + " is void: it takes no payment.";
    if (INV.Quotes) return inv + " is a quote: it takes no payment.";
    if (INV.Date == 0) return inv + " is still being entered: it takes no payment yet.";
    if (who(INV.CustomerNo) != who(r.CustomerNo))
        return inv + " is customer " + rt::CLIP(INV.CustomerNo) + "'s: customer " + rt::CLIP(r.CustomerNo) +
               " cannot pay it.";
    return {};
}

// The credit an invoice applies and a credit memo's row are written by the invoice's and the
// memo's postings alone.
std::string owned_elsewhere(const FinanceRecord& r) {
    if (r.CreditMemoNo != 0)
        return "This row is credit memo " + std::to_string(r.CreditMemoNo) + "'s: change the credit memo instead.";
    if (domain::is_credit_row(r))
        return "This row is the customer credit invoice " + std::to_string(r.InvoiceNo) +
               " applies: change it on the invoice.";
    return {};
}

// The invoice's amount paid becomes what its rows pay of it (domain::InvoicePaid), the stored row
// `record_no` read as `row` (nullptr: gone). With a date, the invoice's date paid follows it. A
// missing invoice, or one that is not posted, is left alone. The ledger file is left on the record
// it was on, with its buffer, for the caller that writes the row next.
Failure settle(int32_t invoice, int32_t record_no, const FinanceRecord* row, const int32_t* date_paid) {
    if (invoice == 0) return std::nullopt;
    auto* fin = data::access(data::FileId::FINANCE);
    const FinanceRecord kept = FIN;
    const rt::file::Position at = rt::file::POSITION(fin->file());
    domain::InvoicePaid rows;
    FIN = FinanceRecord{};
    FIN.InvoiceNo = invoice;
    rt::file::SET(FIN_InvoiceNo_Key, FIN_InvoiceNo_Key);
    while (fin->TryNext() == Level::Benign && FIN.InvoiceNo == invoice)
        if (record_no == 0 || FIN.RECORDNO != record_no) rows.add(FIN);
    if (at) rt::file::GET(fin->file(), at);
    FIN = kept;
    if (row && row->InvoiceNo == invoice) rows.add(*row);

    if (!fetch_invoice(invoice)) return std::nullopt;
    if (INV.Quotes || INV.VoidInvoice || INV.Date == 0) return std::nullopt;
    const InvoiceRecord before = INV;
    domain::set_paid(INV, rows.paid(INV.TOTALDUE));
    if (date_paid) INV.DATEPAID = *date_paid;
    if (INV == before) return std::nullopt;
    return abc::update(data::access(data::FileId::INVOICE));
}

// The customer's balance moves by `change` (domain::move_balance).
Failure change_customer(const std::string& no, domain::Cents change, bool has_rows) {
    if (no.empty()) return std::nullopt;
    auto* cus = data::access(data::FileId::CUSTOMER);
    CUS.CustomerNo = rt::CLIP(no);
    if (cus->TryFetch(CUS_CustomerNo_Key) != Level::Benign) return std::nullopt;
    const CustomerRecord before = CUS;
    domain::move_balance(CUS, change);
    if (has_rows) CUS.FinancePresent = 1;
    if (CUS == before) return std::nullopt;
    return abc::update(cus);
}

// Posts the difference between what `before` (nullptr: none) and `after` (nullptr: gone) do.
Failure post_difference(const FinanceRecord* before, const FinanceRecord* after) {
    const Effects was = effects_of(before), is = effects_of(after);
    const int32_t record_no = before ? before->RECORDNO : after ? after->RECORDNO : 0;
    for (int32_t invoice : std::set<int32_t>{was.invoice, is.invoice}) {
        const int32_t* date = after && invoice == is.invoice && payment(*after) ? &after->Date : nullptr;
        if (auto f = settle(invoice, record_no, invoice == is.invoice ? after : nullptr, date)) return f;
    }
    // By customer, its number compared without regard to case: the number as the row spells it.
    std::map<std::string, std::pair<std::string, domain::Cents>> moves;
    if (before) {
        auto& m = moves[who(was.customer)];
        m.first = was.customer;
        m.second -= was.balance;
    }
    if (after) {
        auto& m = moves[who(is.customer)];
        m.first = is.customer;
        m.second += is.balance;
    }
    for (const auto& [key, move] : moves)
        if (auto f = change_customer(move.first, move.second, after && key == who(is.customer))) return f;
    return std::nullopt;
}

}  // namespace

double left_of_invoice(const FinanceRecord& row) {
    return domain::owed(row.INVOICETOTAL, Money::of(row.AmountPaid)).amount();
}

void complete_row(FinanceRecord& row) {
    if (!payment(row)) return;
    row.AmountDue = row.InvoiceNo == 0 ? row.AmountPaid : left_of_invoice(row);
}

void set_row_amount(FinanceRecord& row, double amount) {
    if (row.InitialBalance) {
        row.AmountDue = amount;
        row.DisplayPaymentTerms = domain::kInitialBalanceRow;
        return;
    }
    row.AmountPaid = amount;
    complete_row(row);
}

double row_amount(const FinanceRecord& row) { return row.InitialBalance ? row.AmountDue : row.AmountPaid; }

void offer_payment(FinanceRecord& row, const InvoiceRecord& invoice) {
    row.InvoiceNo = invoice.InvoiceNo;
    row.CustomerNo = invoice.CustomerNo;
    row.AmountPaid = invoice.AmountOwed;
    complete_row(row);
}

void follow_credit_limit(CustomerRecord& customer) {
    customer.CreditLeft = customer.CreditLimit != 0 ? domain::credit_left(customer) : 0;
}

Failure apply_ledger_row(FinanceRecord& row, const FinanceRecord* before) {
    POSTING_REACHED();
    if (before) {
        if (std::string why = owned_elsewhere(*before); !why.empty()) return abc::refusal(why);
    } else if (row.CreditMemoNo != 0) {
        return abc::refusal(owned_elsewhere(row));
    }
    complete_row(row);
    if (std::string why = refused(row); !why.empty()) return abc::refusal(why);
    return post_difference(before, &row);
}

Failure book_finance_charge(const std::string& customer_no, double amount, int32_t date) {
    POSTING_REACHED();
    auto* fin = data::access(data::FileId::FINANCE);
    FIN = {};
    if (fin->TryPrimeRecord() != Level::Benign) return abc::failure_of(fin);
    const int32_t record_no = FIN.RECORDNO;
    FIN = domain::finance_charge_row(customer_no, amount, date);
    FIN.RECORDNO = record_no;
    if (Failure f = abc::insert(fin)) return f;
    return change_customer(FIN.CustomerNo, domain::ledger_change(nullptr, &FIN), true);
}

Failure post_row_change(const FinanceRecord* before, const FinanceRecord* after) {
    POSTING_REACHED();
    return post_difference(before, after);
}

Failure reverse_ledger_row(const FinanceRecord& row) {
    POSTING_REACHED();
    if (std::string why = owned_elsewhere(row); !why.empty()) return abc::refusal(why);
    return post_difference(&row, nullptr);
}

void keep_rows_balance(CustomerRecord& customer, int64_t rows_cents) {
    domain::move_balance(customer, rows_cents - domain::to_cents(customer.Balance));
}

}  // namespace postings::customers
