#include "tables/customers/ledger.h"

#include "data/managers/managers.h"
#include "platform/rt/strings.h"

namespace tables::customers {

using abc::Level;

namespace {

// The balance effect of a row: an initial balance adds what is due, a payment takes off what was paid.
double balance_effect(const FinanceRecord& r) { return r.InitialBalance ? r.AmountDue : -r.AmountPaid; }

// Adds to the invoice's amount paid; a missing invoice is left alone.
bool add_paid(int32_t invoice, double amount) {
    if (invoice == 0 || amount == 0) return true;
    auto* inv = data::access(data::FileId::INVOICE);
    INV.InvoiceNo = invoice;
    if (inv->TryFetch(INV_InvoiceNo_Key) != Level::Benign) return true;
    INV.AmountPaid += amount;
    INV.AmountOwed = INV.TOTALDUE - INV.AmountPaid;
    return inv->Update() == Level::Benign;
}

bool change_customer(const std::string& no, double balance_change, bool payment) {
    auto* cus = data::access(data::FileId::CUSTOMER);
    CUS.CustomerNo = rt::CLIP(no);
    if (cus->TryFetch(CUS_CustomerNo_Key) != Level::Benign) return true;
    CUS.Balance += balance_change;
    // A payment frees credit by what it takes off the balance.
    if (payment && CUS.CreditLimit > 0) CUS.CreditLeft -= balance_change;
    return cus->Update() == Level::Benign;
}

}  // namespace

bool apply_ledger_row(const FinanceRecord& row, const FinanceRecord* before) {
    if (!row.InitialBalance) {
        double paid_before = before && !before->InitialBalance ? before->AmountPaid : 0;
        if (!row.CheckInvoice && !add_paid(row.InvoiceNo, row.AmountPaid - paid_before)) return false;
    }
    double change = balance_effect(row) - (before ? balance_effect(*before) : 0);
    if (change == 0) return true;
    return change_customer(row.CustomerNo, change, !row.InitialBalance);
}

bool reverse_ledger_row(const FinanceRecord& row) {
    if (!row.InitialBalance && !row.CheckInvoice && !add_paid(row.InvoiceNo, -row.AmountPaid)) return false;
    double change = -balance_effect(row);
    if (change == 0) return true;
    return change_customer(row.CustomerNo, change, !row.InitialBalance);
}

}  // namespace tables::customers
