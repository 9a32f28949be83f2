// The sales consolidations: the customer ledger of a period, its receipts by payment kind, the
// figures of the invoices posted in it and the business expenses of its days, in blocks per
// day, for one month, or per month under each year. Every block is a group footer whose figures
// the engine sums from the rows.
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "domain/fields.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tax/tax_system.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/view.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "reports/consolidations/consolidations.h"

namespace reports::consolidations {

using namespace listing;
namespace fs = rt::file;

Kind payment_kind(const std::string& stored, bool credit_memo) {
    std::string_view t = stored;
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    // The texts the payment windows store; the older spellings count the same.
    static const std::pair<std::string_view, Kind> kinds[] = {
        {"Check", Kind::Checks},          {"Cheque", Kind::Checks},          {"On Account", Kind::OnAccount},
        {"OnAccount", Kind::OnAccount},   {"American Express", Kind::Amex},  {"Debit", Kind::Debit},
        {"Diners", Kind::Diners},         {"Discover", Kind::Discover},      {"MasterCard", Kind::MasterCard},
        {"Visa", Kind::Visa},             {"Money Order", Kind::MoneyOrders}, {"PayPal", Kind::PayPal},
        {"Paypal", Kind::PayPal},         {"Credit Card", Kind::CreditCards}, {"Wire Transfer", Kind::WireTransfers},
        {"CREDIT", Kind::Credit},
    };
    if (t == "Cash") return credit_memo ? Kind::CreditMemos : Kind::Cash;
    for (const auto& [text, kind] : kinds)
        if (t == text) return kind;
    return credit_memo ? Kind::CreditMemos : Kind::None;
}

namespace {

// The figures of the row under way; set by the row's work, read by the grid as the row prints.
struct RowFigures {
    std::array<double, size_t(Kind::None)> kinds{};
    double subtotal = 0, profit = 0, receipts = 0, expenses = 0;
    // The row's invoice (zeros without one): cost, price, total, taxes, labor, shipping, COD.
    double cost = 0, price = 0, total = 0, tax = 0, second_tax = 0, city_tax = 0, labor = 0, shipping = 0, cod = 0;
};
thread_local RowFigures row;
thread_local int32_t expense_year = 0, expense_month = 0;  // the month whose expenses are counted
thread_local double day_expenses = 0;  // daily: the expenses of the day whose first row is under way
thread_local std::string last_month_name;
thread_local bool us_system = false;  // the county tax travels in the GST place

enum class Member { Daily, Monthly, Annual };

// The invoices of the posting rows, read along their numbers: the ledger posts invoices in about
// the order they were numbered, so a cursor that steps forward finds most of them without a
// search of their own, reading only the fields the figures use.
class InvoiceReader {
public:
    InvoiceReader() : view_(INVOICE) {
        view_.order(INV_InvoiceNo_Key);
        view_.fields({"InvoiceNo", "VoidInvoice", "COST", "RETAIL", "TOTALDISCOUNT", "TOTALDUE", "TAX", "GST", "COUNTYTAX",
                      "CITYTAX", "LABOR", "SHIPPING", "COD"});
    }
    // The invoice in the buffer; false when it is not on file.
    bool read(int32_t no) {
        if (no < at_ || no - at_ > kStride) {
            INV.InvoiceNo = no;
            fs::SET_FROM_BUFFER(view_);
            step();
        }
        while (at_ < no) step();
        return at_ == no;
    }

private:
    static constexpr int32_t kStride = 32;  // farther ahead, a search is quicker than stepping
    void step() {
        fs::NEXT(view_);
        at_ = rt::ERRORCODE() ? std::numeric_limits<int32_t>::max() : INV.InvoiceNo;
    }
    fs::View view_;
    int32_t at_ = std::numeric_limits<int32_t>::max();
};
thread_local std::unique_ptr<InvoiceReader> invoices;

// The daily member's rows: the ledger rows of the period in date order, and a row of its own
// (the ledger buffer blank but its date) for a day with expenses and no ledger row, so that each
// day's block shows the expenses entered that day. The first row of each day takes the day's
// expenses, read along the dates with the ledger, once.
class LedgerDays : public RowSource {
public:
    LedgerDays() : ledger_(FINANCE), expenses_(ACCOUNT) {}
    void set() override {
        fs::SEND(FINANCE, "QUICKSCAN=on");  // read only, in long pages, until the walk ends
        const Period p = period();
        FinanceRecord low{}, high{};
        low.Date = p.start, high.Date = p.end;
        ledger_.order(FIN_Date_Key).range(1, &low, &high);
        ledger_.fields({"Date", "Year", "MONTH", "InvoiceNo", "CreditMemoNo", "DisplayPaymentTerms", "AmountPaid", "AmountDue",
                        "CheckInvoice"});
        AccountRecord from{}, to{};
        from.Date = p.start, to.Date = p.end;
        expenses_.order(ACC_Date_Key).range(1, &from, &to);
        expenses_.fields({"Date", "AmountPaid"});
        held_ = false;
        last_day_ = -1;
        fs::SET(expenses_);
        read_expense();
        fs::SET(ledger_);
    }
    void next() override {
        int code = 0;
        if (held_) {
            FIN = held_row_;  // the ledger row read before the expense days ahead of it
        } else {
            fs::NEXT(ledger_);
            code = rt::ERRORCODE();
            if (code && code != 33) return;
        }
        if (expense_day_ && (code == 33 || expense_day_ < FIN.Date)) {
            if (!code && !held_) held_row_ = FIN, held_ = true;
            FIN = {};
            FIN.Date = expense_day_;
            FIN.Year = rt::YEAR(expense_day_);
            FIN.MONTH = rt::MONTH(expense_day_);
            return begin_row();
        }
        if (code) return end_walk();
        held_ = false;
        begin_row();
    }
    int64_t records() override { return fs::RECORDS(FINANCE); }

private:
    void end_walk() {
        fs::SEND(FINANCE, "QUICKSCAN=off");
        rt::SETERROR(33);
    }
    void begin_row() {
        if (FIN.Date != last_day_) {
            last_day_ = FIN.Date;
            domain::Money sum;
            while (expense_day_ && expense_day_ == FIN.Date) {
                sum += domain::Money::of(expense_amount_);
                read_expense();
            }
            day_expenses = sum.amount();
        }
        rt::CLEARERROR();
    }
    // The next expense of the period; a read error ends the expenses without a message.
    void read_expense() {
        fs::NEXT(expenses_);
        expense_day_ = rt::ERRORCODE() ? 0 : ACC.Date;
        expense_amount_ = ACC.AmountPaid;
    }
    fs::View ledger_, expenses_;
    FinanceRecord held_row_{};
    bool held_ = false;
    int32_t last_day_ = -1, expense_day_ = 0;
    double expense_amount_ = 0;
};

data::TaxSystem tax() { return data::tax_system(SET.DISPLAYTAXTYPE); }
bool us_itemised() { return tax() == data::TaxSystem::UnitedStates && !SET.GRADUATEDTAX; }
bool cheques() {
    const data::TaxSystem t = tax();
    return t != data::TaxSystem::UnitedStates && t != data::TaxSystem::Other;
}

// A month outside 1 to 12 keeps the name the previous row left.
std::string month_and_year(int32_t month, int32_t year) {
    if (month >= 1 && month <= 12) last_month_name = month_name(month);
    return last_month_name + " " + std::to_string(year);
}

// The expenses entered on the days of the period that fall in the row's month, once per month
// met (a partial month takes only its own days), added in cents.
double month_expenses(int32_t year, int32_t month, bool whole_month) {
    fs::View v(ACCOUNT);
    v.order(ACC_YearMonth_Key).range(2);
    v.fields({"Year", "MONTH", "Date", "AmountPaid"});
    ACC = {};
    ACC.Year = year;
    ACC.MONTH = month;
    fs::SET(v);
    domain::Money sum;
    const Period& p = period();
    for (fs::NEXT(v); !rt::ERRORCODE(); fs::NEXT(v)) {
        if (!whole_month && (ACC.Date < p.start || ACC.Date > p.end)) continue;
        sum += domain::Money::of(ACC.AmountPaid);
    }
    return sum.amount();
}

void ledger_row(Member m) {
    row = {};
    // The invoice a posting row carries; a void or missing one adds nothing.
    if (FIN.CheckInvoice && invoices->read(FIN.InvoiceNo) && !INV.VoidInvoice) {
        row.cost = INV.COST;
        row.price = INV.RETAIL;
        row.total = INV.TOTALDUE;
        row.tax = INV.TAX;
        row.second_tax = us_system ? INV.COUNTYTAX : INV.GST;
        row.city_tax = INV.CITYTAX;
        row.labor = INV.LABOR;
        row.shipping = INV.SHIPPING;
        row.cod = INV.COD;
        row.subtotal = domain::net_sales(INV);
        row.profit = domain::net_sales(INV) - INV.COST;
    }
    if (FIN.CreditMemoNo == 0) row.receipts = FIN.AmountPaid;
    if (m == Member::Daily) {
        row.expenses = std::exchange(day_expenses, 0.0);
    } else if (FIN.Year != expense_year || FIN.MONTH != expense_month) {
        expense_year = FIN.Year;
        expense_month = FIN.MONTH;
        row.expenses = month_expenses(FIN.Year, FIN.MONTH, m == Member::Monthly);
    }
    const std::string& text = FIN.DisplayPaymentTerms;
    const Kind k = payment_kind(text, FIN.CreditMemoNo != 0);
    if (k == Kind::CreditMemos || k == Kind::Credit) {
        // Credits given count as given; a credit memo of an unlisted kind counts what it credited.
        std::string_view kind_text = text;
        while (!kind_text.empty() && kind_text.back() == ' ') kind_text.remove_suffix(1);
        const bool due = k == Kind::CreditMemos && kind_text != "Cash";
        row.kinds[size_t(k)] = std::fabs(due ? FIN.AmountDue : FIN.AmountPaid);
    } else if (k != Kind::None) {
        // Money received by its kind: a refund paid out the same way lowers it.
        row.kinds[size_t(k)] = FIN.AmountPaid;
    }
}

// Each row's figure as stored: the grid adds exactly and only the printed sum is rounded (costs
// imported or carried over hold more decimals than a cent).
Compute figure(double RowFigures::*f) {
    return [f] { return Value(row.*f); };
}
Compute kind(Kind k) {
    return [k] { return Value(row.kinds[size_t(k)]); };
}

SumGrid figures(Member m) {
    const bool monthly = m == Member::Monthly;
    // The first tax by the tax system's word; the United States' (and an unknown system's) by
    // the consolidation's own.
    auto state_caption = [monthly]() -> std::string {
        switch (tax()) {
        case data::TaxSystem::UnitedStates: return SET.GRADUATEDTAX ? (monthly ? "Tax:" : "TAX:") : "State Tax:";
        case data::TaxSystem::Other: return "State Tax:";
        default: return std::string(data::tax_info(tax()).state_word);
        }
    };
    auto state_total = []() -> std::string {
        switch (tax()) {
        case data::TaxSystem::UnitedStates:
        case data::TaxSystem::Other: return "State Tax:";
        default: return data::tax_word(tax());
        }
    };
    auto fixed = [](std::string s) { return [s] { return s; }; };
    SumGrid g;
    g.cells = {
        {.row = 0, .column = 0, .caption = "Cost:", .value = figure(&RowFigures::cost)},
        {.row = 1, .column = 0, .caption = "Price:", .value = figure(&RowFigures::price)},
        {.row = 2, .column = 0, .caption = "\u00B9SubTotal:", .value = figure(&RowFigures::subtotal)},
        {.row = 3, .column = 0, .caption = monthly ? "Total:" : "Total Invoices:", .value = figure(&RowFigures::total)},
        {.row = 6, .column = 0, .caption = "Profit:", .value = figure(&RowFigures::profit)},
        {.row = 7, .column = 0, .caption = "Business Expenses:", .value = figure(&RowFigures::expenses)},
        {.row = 8, .column = 0, .caption = "Total Receipts:", .value = figure(&RowFigures::receipts)},
        {.row = 0, .column = 1, .caption = "State Tax:", .caption_of = state_caption, .totals_caption_of = state_total,
         .value = figure(&RowFigures::tax)},
        {.row = 1, .column = 1, .caption = "GST:", .caption_of = [] { return std::string(us_itemised() ? "County Tax:" : "GST:"); },
         .value = figure(&RowFigures::second_tax),
         .shown = [] { return tax() == data::TaxSystem::CanadianGstPst || us_itemised(); }},
        {.row = 2, .column = 1, .caption = "City Tax:", .value = figure(&RowFigures::city_tax), .shown = us_itemised},
        {.row = 6, .column = 1, .caption = "- (Difference between Subtotal and Cost)"},
        {.row = 0, .column = 2, .caption = "Labor:", .value = figure(&RowFigures::labor)},
        {.row = 1, .column = 2, .caption = "Shipping:",
         .caption_of = [] { return std::string(data::tax_info(tax()).shipments) + ":"; },
         .totals_caption_of = fixed("Shipping:"), .value = figure(&RowFigures::shipping)},
        {.row = 2, .column = 2, .caption = "COD:", .value = figure(&RowFigures::cod)},
        {.row = 4, .column = 2, .caption = "Credit Memos:", .value = kind(Kind::CreditMemos)},
        {.row = 5, .column = 2, .caption = "CREDIT:", .value = kind(Kind::Credit)},
        {.row = 0, .column = 3, .caption = "AMEX:", .value = kind(Kind::Amex)},
        {.row = 1, .column = 3, .caption = "Cash:", .value = kind(Kind::Cash)},
        {.row = 2, .column = 3, .caption = "Checks:", .caption_of = [] { return std::string(cheques() ? "Cheques:" : "Checks:"); },
         .value = kind(Kind::Checks)},
        {.row = 3, .column = 3, .caption = "Credit Cards:", .value = kind(Kind::CreditCards)},
        {.row = 4, .column = 3, .caption = "Debit Card:", .value = kind(Kind::Debit)},
        {.row = 5, .column = 3, .caption = "Diners", .totals_caption_of = fixed("Diners:"), .value = kind(Kind::Diners)},
        {.row = 6, .column = 3, .caption = "Discover:", .value = kind(Kind::Discover)},
        {.row = 7, .column = 3, .caption = "MasterCard:", .value = kind(Kind::MasterCard)},
        {.row = 8, .column = 3, .caption = "Money Orders:", .totals_caption_of = fixed("Money Orders"),
         .value = kind(Kind::MoneyOrders)},
        {.row = 0, .column = 4, .caption = "OnAccount:", .value = kind(Kind::OnAccount)},
        {.row = 1, .column = 4, .caption = "PayPal:", .value = kind(Kind::PayPal)},
        {.row = 2, .column = 4, .caption = "Visa:", .value = kind(Kind::Visa)},
        {.row = 3, .column = 4, .caption = "Wire Transfers:", .value = kind(Kind::WireTransfers)},
    };
    return g;
}

std::string year_of(int32_t day) { return std::to_string(rt::YEAR(day)); }
std::string years() {
    const Period& p = period();
    std::string s = year_of(p.start);
    if (rt::YEAR(p.end) > rt::YEAR(p.start)) s += " thru " + year_of(p.end);
    return s;
}

Listing sales(Member m) {
    Listing l;
    const char* names[] = {"Prn:ConsolidationDailySale", "Prn:ConsolidationMonthlySale", "Prn:ConsolidationAnnualSale"};
    const char* progress[] = {"Printing Daily Sales Consolidation", "Printing Monthly Sales Consolidation",
                              "Printing Annual Sales Consolidation"};
    l.procedure = names[int(m)];
    l.progress = progress[int(m)];
    l.file_word = "Finance";
    l.files = {"FINANCE", "INVOICE", "ACCOUNT"};
    l.primary = "FINANCE";
    l.landscape = true;
    l.legend = "\u00B9 Amount due after discount applied (if any).";
    l.legend_in_footer = true;
    l.starting_ending_captions();
    l.uses = {"Date", "Year", "MONTH", "InvoiceNo", "CreditMemoNo", "DisplayPaymentTerms", "AmountPaid", "AmountDue",
              "CheckInvoice"};
    // Each block is one footer, so a page never ends between a block's heading and its figures.
    l.detail_printed = false;
    l.columns = {{.caption = "Totals", .width = 2800}, {.caption = "Taxes", .width = 1800},
                 {.caption = "Misc/Credits", .width = 1900}, {.caption = "Receipts", .width = 1800},
                 {.caption = "", .width = 1700}};
    l.sum_grid = figures(m);
    l.on_open = [] {
        expense_year = expense_month = 0;
        last_month_name.clear();
        us_system = tax() == data::TaxSystem::UnitedStates;
        invoices = std::make_unique<InvoiceReader>();
    };
    l.on_close = [] { invoices.reset(); };
    l.row = [m] { ledger_row(m); };
    switch (m) {
    case Member::Daily:
        l.title = "Daily Sales Consolidation Report";
        l.key = "FIN:Date_Key";
        l.prompt = Prompt::DateRange;
        l.range_in_header = true;
        l.rows_of = [] { return std::make_unique<LedgerDays>(); };
        l.groups = {{.key = [] { return Value(int64_t(FIN.Date)); },
                     .footer_label = [] { return Value("Date:  " + date_text(FIN.Date)); }}};
        l.totals = true;
        l.totals_label_of = [] { return date_text(period().start) + " Thru " + date_text(period().end) + " - Daily Totals"; };
        break;
    case Member::Monthly:
        l.title = "Sales Consolidation Report";
        l.title_of = [] {
            const int32_t month = rt::MONTH(period().start);
            return " Sales Consolidation Report - " + month_name(month) + " " + year_of(period().start);
        };
        l.key = "FIN:YearMonth_Key";
        l.prompt = Prompt::OneDate;
        l.filter = FilterKind::Fixed;
        l.clause_of = [] {
            return "Fin:Year=" + year_of(period().start) + " and Fin:Month=" + std::to_string(rt::MONTH(period().start));
        };
        l.groups = {{.key = [] { return Value(int64_t(FIN.MONTH)); }}};
        break;
    case Member::Annual:
        l.title = "Annual Sales Consolidation Report";
        l.title_of = [] { return "Annual Sales Consolidation Report - " + years(); };
        l.key = "FIN:YearMonth_Key";
        l.prompt = Prompt::DateRange;
        l.date_field = "FIN:Date";
        l.range_in_header = true;
        // Months of different years never share a line.
        l.groups = {{.key = [] { return Value(int64_t(FIN.Year) * 100 + FIN.MONTH); },
                     .footer_label = [] { return Value(month_and_year(FIN.MONTH, FIN.Year)); }}};
        l.totals = true;
        l.totals_label_of = [] { return years() + " - Totals"; };
        break;
    }
    return l;
}

}  // namespace

const std::vector<Listing>& sales_members() {
    static const std::vector<Listing> v = {sales(Member::Daily), sales(Member::Monthly), sales(Member::Annual)};
    return v;
}

}  // namespace reports::consolidations
