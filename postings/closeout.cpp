#include "postings/closeout.h"

#include <vector>

#include "data/managers/managers.h"
#include "data/managers/writes.h"
#include "domain/ledger.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "postings/bookkeeping.h"
#include "postings/coverage.h"
#include "postings/purchasing.h"
#include "postings/sales_effects.h"
#include "postings/vendors.h"

namespace postings::closeout {

using abc::Level;
using data::FileId;

namespace {

// What a removed invoice takes with it: its share of the running totals, and the units its lines
// still owe the customer (no document is left to deliver them). What the closed year leaves where
// it is (the goods it sold, its serial numbers, its ledger rows) is left out of both sides.
sales::Effects closing_effects(const sales::Effects& e) {
    sales::Effects out;
    out.totals = e.totals;
    for (const auto& [key, item] : e.items)
        if (item.back_ordered != 0)
            out.items[key] = sales::Effects::Item{.stock_no = item.stock_no, .sold = 0, .back_ordered = item.back_ordered,
                                                  .auction = std::nullopt};
    return out;
}

// An order's effects without its ledger row and vendor: the vendor ledger's carrying forward
// takes the rows into the opening balance.
purchasing::OrderEffects without_ledger(purchasing::OrderEffects e) {
    e.own_row.reset();
    e.vendors.clear();
    return e;
}

}  // namespace

Failure remove_invoice(const InvoiceRecord& invoice) {
    POSTING_REACHED();
    const SetUpRecord set = company_setup();
    const sales::DocumentState removed{
        .doc = invoice, .lines = sales::document_lines(invoice.InvoiceNo), .quote_if_none = false};
    const sales::Effects before = closing_effects(sales::effects_of(removed, set));
    return sales::post_effects(invoice.InvoiceNo, before, {}, set);
}

Failure remove_order(const PurOrderRecord& order) {
    POSTING_REACHED();
    const SetUpRecord set = company_setup();
    const auto before = without_ledger(purchasing::effects_of(purchasing::order_state(order.POrderNo, &order)));
    return purchasing::post_effects(order.POrderNo, before, {}, set, {.recount = true});
}

Failure forget_invoice(int32_t invoice_no) {
    POSTING_REACHED();
    if (invoice_no == 0) return std::nullopt;
    auto keep = abc::KeptBuffers{PUR, PUD, STS, VEF, TOT, SET};
    Posting posting({FileId::PURORDER, FileId::TOTALINV}, FileId::PURORDER,
                    {FileId::PURDESCRIPTION, FileId::STSTREND, FileId::VENFIN});
    return posting.run_with_setup([&](const SetUpRecord& set) -> Failure {
        auto* orders = data::access(FileId::PURORDER);
        PUR = PurOrderRecord{};
        PUR.InvoiceNo = invoice_no;
        if (orders->TryFetch(PUR_InvoiceNo_Key) != Level::Benign) return std::nullopt;
        const PurOrderRecord before = PUR;
        PurOrderRecord after = before;
        after.InvoiceNo = 0;
        const purchasing::OrderState was = purchasing::order_state(before.POrderNo, &before);
        purchasing::OrderState now = was;
        now.order = after;
        PUR = before;
        if (orders->TryFetch(PUR_POrderNo_Key) != Level::Benign) return abc::failure_of(orders);
        PUR.InvoiceNo = 0;
        if (auto f = abc::update(orders)) return f;
        return purchasing::post_effects(after.POrderNo, without_ledger(purchasing::effects_of(was)),
                                        without_ledger(purchasing::effects_of(now)), set);
    });
}

Failure remove_expense(const AccountRecord& expense) {
    POSTING_REACHED();
    if (auto f = bookkeeping::post_expense(&expense, nullptr)) return f;
    // The check it was recorded from stays in the check book (the closeout keeps the register):
    // its expense went with the closed year, so it records none any more.
    if (expense.CheckNo == 0 || !rt::equal_nocase(rt::CLIP(expense.DisplayPaymentTerms), "Check")) return std::nullopt;
    auto* book = data::access(FileId::CHCKBOOK);
    CHE = ChckBookRecord{};
    CHE.CheckNo = expense.CheckNo;
    if (book->TryFetch(CHE_CheckNo_Key) != Level::Benign) return std::nullopt;
    if (!bookkeeping::records_expense(CHE) || domain::Money::of(CHE.Amount) != domain::Money::of(expense.AmountPaid))
        return std::nullopt;
    CHE.AddToPO = 0;
    return abc::update(book);
}

Failure carry_customer(const std::string& customer_no, const std::function<bool(const FinanceRecord&)>& closes,
                      const std::set<int32_t>& invoices_kept, int32_t day_after) {
    POSTING_REACHED();
    const std::string no = rt::CLIP(customer_no);
    auto* ledger = data::access(FileId::FINANCE);
    domain::Balance closed, balance;
    if (!no.empty()) {
        const std::vector<FinanceRecord> rows = rows_of(
            FileId::FINANCE, FIN, FIN_CustomerNo_Key, [&] { FIN.CustomerNo = no; },
            [&] { return rt::equal_nocase(rt::CLIP(FIN.CustomerNo), no); });
        for (const FinanceRecord& row : rows) {
            FIN = FinanceRecord{};
            FIN.RECORDNO = row.RECORDNO;
            if (ledger->TryFetch(FIN_RecordNo_Key) != Level::Benign) return abc::failure_of(ledger);
            // A credit row is the customer credit its invoice spent: it stays while the invoice
            // does (its amount paid is what its rows pay), and goes with it, into no balance.
            if (domain::is_credit_row(FIN) && !invoices_kept.count(FIN.InvoiceNo)) {
                if (auto f = abc::remove_current(ledger)) return f;
                continue;
            }
            const domain::Cents amount = domain::ledger_cents(FIN);
            balance.add(amount);
            if (closes(FIN)) {
                closed.add(amount);
                if (auto f = abc::remove_current(ledger)) return f;
            } else if (FIN.InvoiceNo != 0 && !invoices_kept.count(FIN.InvoiceNo)) {
                FIN.InvoiceNo = 0;
                if (auto f = abc::update(ledger)) return f;
            }
        }
        FIN = domain::opening_balance_row(no, closed.cents(), day_after);
        if (auto f = abc::insert(ledger)) return f;
    }
    CUS.Balance = balance.amount();
    CUS.FinancePresent = balance.cents() != 0;
    return abc::update(data::access(FileId::CUSTOMER));
}

Failure carry_vendor(const std::string& vendor, const std::string& account,
                    const std::function<bool(const VenFinRecord&)>& closes, int32_t day_after) {
    POSTING_REACHED();
    const std::string name = rt::CLIP(vendor);
    auto* ledger = data::access(FileId::VENFIN);
    if (!name.empty()) {
        domain::Balance closed;
        const std::vector<VenFinRecord> rows = rows_of(
            FileId::VENFIN, VEF, VEF_Vendor_Key, [&] { VEF.Vendor = name; },
            [&] { return rt::equal_nocase(rt::CLIP(VEF.Vendor), name); });
        for (const VenFinRecord& row : rows) {
            if (!closes(row)) continue;
            VEF = VenFinRecord{};
            VEF.RECORDNO = row.RECORDNO;
            if (ledger->TryFetch(VEF_RecordNo_Key) != Level::Benign) return abc::failure_of(ledger);
            closed.add(domain::vendor_ledger_cents(VEF));
            if (auto f = abc::remove_current(ledger)) return f;
        }
        VEF = VenFinRecord{};
        VEF.Vendor = name;
        VEF.AccountNo = rt::CLIP(account);
        VEF.AmountDue = closed.amount();
        VEF.Date = day_after;
        VEF.Year = rt::YEAR(day_after);
        VEF.Month = rt::MONTH(day_after);
        VEF.DISPLAYPAYMENTTERMS = "INIBAL";
        if (auto f = abc::insert(ledger)) return f;
    }
    // Read again from the rows left and the opening row, as the vendor windows read it.
    const domain::Money owed = name.empty() ? domain::Money{} : vendors::vendor_balance(name);
    VEN.Balance = owed.amount();
    VEN.FinancePresent = !owed.zero();
    return abc::update(data::access(FileId::VENDOR));
}

}  // namespace postings::closeout
