#include "postings/bookkeeping.h"

#include <cmath>

#include "data/dictionary/totals.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace postings::bookkeeping {

using abc::Level;
using domain::Money;

namespace {

// The check-book rule table: the balance moves by sign * amount, and the amount also goes into
// one other column; entries with a number are counted.
struct EntryRule {
    Posting kind;
    int balance_sign;
    double CheckBookTotals::*column;
    bool counted;
};
constexpr EntryRule kEntryRules[] = {
    {Posting::InitialBalance, +1, nullptr, false},
    {Posting::Deposit, +1, &CheckBookTotals::deposits, false},
    {Posting::Numbered, -1, &CheckBookTotals::checks, true},
    {Posting::ServiceCharge, -1, &CheckBookTotals::charges, false},
    {Posting::Other, -1, nullptr, false},
};


}  // namespace

Posting posting_of(const ChckBookRecord& e) {
    if (e.VoidCheck) return Posting::None;
    if (e.InitialBalance) return Posting::InitialBalance;
    if (e.Deposit) return Posting::Deposit;
    if (e.CheckNo != 0) return Posting::Numbered;
    if (rt::CLIP(e.DisplayItem) == "Service Charge") return Posting::ServiceCharge;
    return Posting::Other;
}

CheckBookTotals share_of(const ChckBookRecord& e) {
    CheckBookTotals t;
    Posting kind = posting_of(e);
    for (const auto& r : kEntryRules) {
        if (r.kind != kind) continue;
        t.balance = r.balance_sign * e.Amount;
        if (r.column) t.*r.column = e.Amount;
        if (r.counted) t.count = 1;
    }
    return t;
}

ExpenseTotals share_of(const AccountRecord& a) {
    const Money paid = Money::of(a.AmountPaid);
    return {paid, a.AmountDue == 0 ? Money{} : Money::of(a.AmountDue) - paid, Money::of(a.AmountWOTax),
            Money::of(a.AmountTax)};
}

void move_expense_totals(TotalInvRecord& t, const ExpenseTotals& out, const ExpenseTotals& in) {
    auto move = [](double& column, Money from, Money to) { column = (Money::of(column) - from + to).amount(); };
    move(t.TOTALCOST, out.paid, in.paid);
    move(t.TOTALDUE, out.owed, in.owed);
    move(t.RETAIL, out.wo_tax, in.wo_tax);
    move(t.TAX, out.tax, in.tax);
}

namespace {

// Record `no` of TOTALINV in the buffer; false when it is missing (the buffer keeps the caller's).
bool fetch_totals(int no) {
    auto* tot = data::access(data::FileId::TOTALINV);
    int saved = tot->SaveBuffer();
    TOT.RECORDNO = uint8_t(no);
    bool found = tot->TryFetch(TOT_RecordNo_Key) == Level::Benign;
    tot->RestoreBuffer(saved, !found);
    return found;
}

Failure write_totals() { return abc::update(data::access(data::FileId::TOTALINV)); }

}  // namespace

Failure post_entry(const ChckBookRecord* before, const ChckBookRecord* after) {
    CheckBookTotals out = before ? share_of(*before) : CheckBookTotals{};
    CheckBookTotals in = after ? share_of(*after) : CheckBookTotals{};
    if (in == out) return std::nullopt;
    if (!fetch_totals(totals::CheckBook)) return std::nullopt;
    // A new initial balance is what the account holds from then on, whatever was there before;
    // a changed one moves the balance by the difference.
    const bool initial = !before && after && posting_of(*after) == Posting::InitialBalance;
    TOT.TOTALCOST = initial ? rt::round_cents(after->Amount) : rt::round_cents(TOT.TOTALCOST - out.balance + in.balance);
    TOT.LABOR = rt::round_cents(TOT.LABOR - out.deposits + in.deposits);
    TOT.TOTALDUE = rt::round_cents(TOT.TOTALDUE - out.checks + in.checks);
    TOT.RETAIL = rt::round_cents(TOT.RETAIL - out.charges + in.charges);
    TOT.GST = std::round(TOT.GST - out.count + in.count);
    return write_totals();
}

Failure post_expense(const AccountRecord* before, const AccountRecord* after, int32_t uncounted) {
    ExpenseTotals out = before ? share_of(*before) : ExpenseTotals{};
    ExpenseTotals in = after ? share_of(*after) : ExpenseTotals{};
    if (!fetch_totals(totals::BusinessExpenses)) return std::nullopt;
    move_expense_totals(TOT, out, in);
    TOT.TOTALITEMS = int32_t(rt::file::RECORDS(ACCOUNT)) - uncounted;
    return write_totals();
}

Failure post_expense_share(const ExpenseTotals& before, const ExpenseTotals& after) {
    if (before == after) return std::nullopt;
    auto* tot = data::access(data::FileId::TOTALINV);
    const TotalInvRecord keep = TOT;
    if (!fetch_totals(totals::BusinessExpenses)) return std::nullopt;
    move_expense_totals(TOT, before, after);
    TOT.TOTALITEMS = int32_t(rt::file::RECORDS(ACCOUNT));
    Failure f = abc::update(tot);
    TOT = keep;
    return f;
}

void fill_expense_from_check(AccountRecord& a, const ChckBookRecord& e) {
    a.Date = e.Date;
    a.Description = rt::CLIP(e.PaidTo);
    a.AmountPaid = e.Amount;
    a.Year = rt::YEAR(e.Date);
    a.MONTH = rt::MONTH(e.Date);
    a.DisplayPaymentTerms = "Check";
    a.CheckNo = e.CheckNo;
    a.Category = rt::CLIP(e.Category);
}

}  // namespace postings::bookkeeping
