#include "postings/bookkeeping.h"
#include "postings/coverage.h"
#include "postings/posting.h"

#include <cmath>

#include "data/dictionary/totals.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/file/view.h"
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
    domain::Money CheckBookTotals::*column;
    bool counted;
};
constexpr EntryRule kEntryRules[] = {
    {Posting::InitialBalance, +1, nullptr, false},
    {Posting::Deposit, +1, &CheckBookTotals::deposits, false},
    {Posting::Numbered, -1, &CheckBookTotals::checks, true},
    {Posting::ServiceCharge, -1, &CheckBookTotals::charges, false},
    {Posting::Other, -1, nullptr, false},
};

// A stored column moved from one share to another, in cents.
void move(double& column, Money from, Money to) { column = (Money::of(column) - from + to).amount(); }

}  // namespace

Posting posting_of(const ChckBookRecord& e) {
    if (e.VoidCheck) return Posting::None;
    if (e.InitialBalance) return Posting::InitialBalance;
    if (e.Deposit) return Posting::Deposit;
    if (e.CheckNo != 0) return Posting::Numbered;
    // "SC", as a converted folder's entries may name it, is the same kind.
    const std::string item = rt::CLIP(e.DisplayItem);
    if (item == "Service Charge" || item == "SC") return Posting::ServiceCharge;
    return Posting::Other;
}

CheckBookTotals share_of(const ChckBookRecord& e) {
    CheckBookTotals t;
    Posting kind = posting_of(e);
    for (const auto& r : kEntryRules) {
        if (r.kind != kind) continue;
        const Money amount = Money::of(e.Amount);
        t.balance = r.balance_sign > 0 ? amount : -amount;
        if (r.column) t.*r.column = amount;
        if (r.counted) t.count = 1;
    }
    return t;
}

ExpenseTotals share_of(const AccountRecord& a) {
    const Money paid = Money::of(a.AmountPaid);
    return {paid, a.AmountDue == 0 ? Money{} : Money::of(a.AmountDue) - paid, Money::of(a.AmountWOTax),
            Money::of(a.AmountTax), 1};
}

void move_entry_totals(TotalInvRecord& t, const ChckBookRecord* before, const ChckBookRecord* after) {
    const CheckBookTotals out = before ? share_of(*before) : CheckBookTotals{};
    const CheckBookTotals in = after ? share_of(*after) : CheckBookTotals{};
    if (!before && after && posting_of(*after) == Posting::InitialBalance) t.TOTALCOST = in.balance.amount();
    else move(t.TOTALCOST, out.balance, in.balance);
    move(t.LABOR, out.deposits, in.deposits);
    move(t.TOTALDUE, out.checks, in.checks);
    move(t.RETAIL, out.charges, in.charges);
    t.GST = std::round(t.GST) - out.count + in.count;
}

void move_expense_totals(TotalInvRecord& t, const ExpenseTotals& out, const ExpenseTotals& in) {
    move(t.TOTALCOST, out.paid, in.paid);
    move(t.TOTALDUE, out.owed, in.owed);
    move(t.RETAIL, out.wo_tax, in.wo_tax);
    move(t.TAX, out.tax, in.tax);
    t.TOTALITEMS += in.records - out.records;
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

namespace {

// The book's balance as its entries give it, in the order they were stored, the entry `record_no`
// read as `replaced_by` (nullptr: gone): each initial balance starts the balance again, every other
// entry moves it by its share. The caller's buffer and position in CHCKBOOK are left as they were.
Money book_balance(int32_t record_no, const ChckBookRecord* replaced_by) {
    const ChckBookRecord keep = CHE;
    // A copy: the entry may be the buffer itself (the register's Void), which the view reads into.
    const std::optional<ChckBookRecord> replacement =
        replaced_by ? std::optional<ChckBookRecord>(*replaced_by) : std::nullopt;
    // The view's reads move the file's current record: the caller's update or delete that
    // follows must find its own again.
    const rt::file::Position held = rt::file::POSITION(CHCKBOOK);
    Money balance;
    {
        rt::file::View v(CHCKBOOK);
        v.order(CHE_RecordNo_Key);
        CHE = ChckBookRecord{};
        rt::file::SET(v);
        for (rt::file::NEXT(v); rt::ERRORCODE() == 0; rt::file::NEXT(v)) {
            const ChckBookRecord e = CHE.RECORDNO == record_no && replacement ? *replacement : CHE;
            if (CHE.RECORDNO == record_no && !replacement) continue;
            const CheckBookTotals s = share_of(e);
            balance = posting_of(e) == Posting::InitialBalance ? s.balance : balance + s.balance;
        }
    }
    if (held) rt::file::GET(CHCKBOOK, held);
    CHE = keep;
    return balance;
}

}  // namespace

Failure post_entry(const ChckBookRecord* before, const ChckBookRecord* after) {
    POSTING_REACHED();
    CheckBookTotals out = before ? share_of(*before) : CheckBookTotals{};
    CheckBookTotals in = after ? share_of(*after) : CheckBookTotals{};
    if (in == out) return std::nullopt;
    // A stored entry changed, voided or deleted: the balance is what the entries give in the
    // order stored, each initial balance starting it again. Moving it by the entry's share alone
    // would count an entry older than the newest initial balance, and an initial balance taken
    // back would leave its amount.
    const Money balance = before ? book_balance(before->RECORDNO, after) : Money{};
    if (!fetch_totals(totals::CheckBook)) return std::nullopt;
    move_entry_totals(TOT, before, after);
    if (before) TOT.TOTALCOST = balance.amount();
    return write_totals();
}

Failure post_expense(const AccountRecord* before, const AccountRecord* after) {
    POSTING_REACHED();
    ExpenseTotals out = before ? share_of(*before) : ExpenseTotals{};
    ExpenseTotals in = after ? share_of(*after) : ExpenseTotals{};
    if (in == out) return std::nullopt;
    if (!fetch_totals(totals::BusinessExpenses)) return std::nullopt;
    move_expense_totals(TOT, out, in);
    return write_totals();
}

Failure post_expense_share(const ExpenseTotals& before, const ExpenseTotals& after) {
    POSTING_REACHED();
    if (before == after) return std::nullopt;
    auto* tot = data::access(data::FileId::TOTALINV);
    const TotalInvRecord keep = TOT;
    if (!fetch_totals(totals::BusinessExpenses)) return std::nullopt;
    move_expense_totals(TOT, before, after);
    Failure f = abc::update(tot);
    TOT = keep;
    return f;
}

bool records_expense(const ChckBookRecord& e) { return e.AddToPO && posting_of(e) == Posting::Numbered; }

namespace {

// The business expense the entry recorded: the check of its number, paid by check, of its
// amount. Another expense that names the same number (typed by hand) is not it. Left in ACC.
bool find_recorded_expense(const ChckBookRecord& e) {
    auto* acc = data::access(data::FileId::ACCOUNT);
    ACC = AccountRecord{};
    ACC.CheckNo = e.CheckNo;
    rt::file::SET(ACC_CheckNo_Key, ACC_CheckNo_Key);
    while (acc->TryNext() == Level::Benign && ACC.CheckNo == e.CheckNo)
        if (rt::equal_nocase(rt::CLIP(ACC.DisplayPaymentTerms), "Check") && Money::of(ACC.AmountPaid) == Money::of(e.Amount))
            return true;
    return false;
}

}  // namespace

EntryEffects effects_of(const ChckBookRecord* e) {
    EntryEffects out;
    if (!e) return out;
    out.totals = share_of(*e);
    if (records_expense(*e)) {
        AccountRecord a{};
        fill_expense_from_check(a, *e);
        out.expense = a;
    }
    return out;
}

namespace {

// The entry `as_read` as it is stored now (none: deleted since). CHCKBOOK's buffer and position
// are left as they were.
std::optional<ChckBookRecord> stored_entry(const ChckBookRecord& as_read) {
    const ChckBookRecord keep = CHE;
    const rt::file::Position held = rt::file::POSITION(CHCKBOOK);
    CHE = ChckBookRecord{};
    CHE.RECORDNO = as_read.RECORDNO;
    std::optional<ChckBookRecord> out;
    if (data::access(data::FileId::CHCKBOOK)->TryFetch(CHE_RecordNo_Key) == Level::Benign) out = CHE;
    if (held) rt::file::GET(CHCKBOOK, held);
    rt::CLEARERROR();
    CHE = keep;
    return out;
}

}  // namespace

Failure post_check_entry(const ChckBookRecord* before, const ChckBookRecord& entry) {
    POSTING_REACHED();
    // Judged against the entry as the form read it: another station's change or delete since
    // would otherwise be written over, its expense left beside a second one.
    if (before) {
        const std::optional<ChckBookRecord> now = stored_entry(*before);
        const std::string what = before->CheckNo ? "Check " + std::to_string(before->CheckNo)
                                                 : "The " + rt::CLIP(before->DisplayItem) + " entry";
        if (auto f = unchanged_since(data::FileId::CHCKBOOK, now ? &*now : nullptr, before, what)) return f;
    }
    if (auto f = post_entry(before, &entry)) return f;
    // The expense it recorded before follows it (or goes); a new one is added only when it
    // recorded none.
    const EntryEffects was = effects_of(before), is = effects_of(&entry);
    if (!was.expense && !is.expense) return std::nullopt;
    auto* acc = data::access(data::FileId::ACCOUNT);
    if (was.expense && find_recorded_expense(*before)) {
        const AccountRecord old = ACC;
        if (!is.expense) {
            if (auto f = abc::remove_current(acc)) return f;
            return post_expense(&old, nullptr);
        }
        fill_expense_from_check(ACC, entry);
        if (ACC == old) return std::nullopt;
        if (acc->TryUpdate() != Level::Benign) return abc::failure_of(acc);
        return post_expense(&old, &ACC);
    }
    if (!is.expense) return std::nullopt;
    ACC = *is.expense;
    if (acc->TryInsert() != Level::Benign) return abc::failure_of(acc);
    return post_expense(nullptr, &ACC);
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
