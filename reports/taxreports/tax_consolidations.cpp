/*
 * Prints the tax consolidation reports, each described by one row of a table rather than by code
 * of its own. A menu choice or an exported function leads to run_member, which settles the query,
 * builds a listing declaration from the table row and hands it to the listing engine. The engine
 * then calls back for rows: tax::Collector first gathers and sorts the invoices step by step, and
 * afterwards they are served one at a time. The callbacks for cells, keys and titles find the
 * current run and row through two thread-local pointers, which run_member and next_row must set
 * before any of them is asked.
 */
#include "reports/taxreports/tax_consolidations.h"

#include <memory>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/record_query.h"
#include "data/tax/tax_system.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "reports/taxreports/tax_figures.h"

namespace reports {

using namespace listing;
using tax::Grouping;

namespace {

// Kind picks the period, the title and the label of a line. Paid works by days like Daily, but
// takes just the invoices with nothing owed and ignores a handed-over query.
enum class Kind { Daily, Monthly, Annual, Paid };

struct Member {
    const char* name;       // exported
    const char* procedure;  // the job's title
    Grouping grouping;
    Kind kind;
    bool landscape;
    const char* menu;       // the menu item
};

// The order here is the order tax_consolidation_names returns. The exported functions below look
// their row up by the first string, so a name changed here must be changed there too, or the
// function finds no row and does nothing.
const Member kMembers[] = {
    {"PRN:TAXDAILYSTATE", "Prn:TaxDailyState", Grouping::State, Kind::Daily, false, "Daily by State"},
    {"PRN:TAXMONTHLYSTATE", "Prn:TaxMonthlyState", Grouping::State, Kind::Monthly, false, "Monthly by State"},
    {"PRN:TAXANNUALSTATE", "Prn:TaxAnnualState", Grouping::State, Kind::Annual, false, "Annual by State"},
    {"PRN:TAXDAILYCOUNTRY", "Prn:TaxDailyCountry", Grouping::Country, Kind::Daily, true, "Daily by Country"},
    {"PRN:TAXMONTHLYCOUNTRY", "Prn:TaxMonthlyCountry", Grouping::Country, Kind::Monthly, false, "Monthly by Country"},
    {"PRN:TAXANNUALCOUNTRY", "Prn:TaxAnnualCountry", Grouping::Country, Kind::Annual, true, "Annual by Country"},
    {"PRN:TAXDAILYCOUNTY", "Prn:TaxDailyCounty", Grouping::County, Kind::Daily, false, "Daily by County"},
    {"PRN:TAXMONTHLYCOUNTY", "Prn:TaxMonthlyCounty", Grouping::County, Kind::Monthly, false, "Monthly by County"},
    {"PRN:TAXANNUALCOUNTY", "Prn:TaxAnnualCounty", Grouping::County, Kind::Annual, false, "Annual by County"},
    {"PRN:TAXDAILYCOMPANY", "Prn:TaxDailyCompany", Grouping::Company, Kind::Daily, true, "Daily by Company"},
    {"PRN:TAXMONTHLYCOMPANY", "Prn:TaxMonthlyCompany", Grouping::Company, Kind::Monthly, false, "Monthly by Company"},
    {"PRN:TAXANNUALCOMPANY", "Prn:TaxAnnualCompany", Grouping::Company, Kind::Annual, true, "Annual by Company"},
    {"PRN:TAXDAILYTOTALSALE", "Prn:TaxDailyTotalSale", Grouping::None, Kind::Daily, false, "Daily Total Sales"},
    {"PRN:TAXMONTHLYTOTALSALE", "Prn:TaxMonthlyTotalSale", Grouping::None, Kind::Monthly, false, "Monthly Total Sales"},
    {"PRN:TAXANNUALTOTALSALE", "Prn:TaxAnnualTotalSale", Grouping::None, Kind::Annual, false, "Annual Total Sales"},
    {"PRN:TAXDAILYTOTALSALEONPAIDINVOICE", "Prn:TaxDailyTotalSaleOnPaidInvoice", Grouping::None, Kind::Paid, false,
     "Daily Total Sales (Paid in Full)"},
};

// Callers test for Grouping::None before building a caption or title, so the empty word does not
// reach the page.
const char* group_word(Grouping g) {
    switch (g) {
    case Grouping::State: return "State";
    case Grouping::Country: return "Country";
    case Grouping::County: return "County";
    case Grouping::Company: return "Company";
    case Grouping::None: break;
    }
    return "";
}

// The invoices a member takes; the monthly total-sale member takes its range of days.
tax::Period period_of(const Member& m) {
    // With no query, Month covers the whole month of the start date and ignores the end: 15 March
    // to 20 April gives 1 to 31 March. Months widens both ends: the same dates give 1 March to 30
    // April.
    switch (m.kind) {
    case Kind::Monthly: return m.grouping == Grouping::None ? tax::Period::Days : tax::Period::Month;
    case Kind::Annual: return tax::Period::Months;
    case Kind::Paid: return tax::Period::PaidDays;
    case Kind::Daily: break;
    }
    return tax::Period::Days;
}
// Must agree with period_of: the monthly total-sale member works by days, so its lines are days as
// well.
bool month_lines(const Member& m) { return m.kind == Kind::Annual || (m.kind == Kind::Monthly && m.grouping != Grouping::None); }

// One run: its period as the run found it, the gathering, then the rows handed to the listing.
struct Run {
    const Member* member = nullptr;
    // Zero until begin copies them. Under a query the collector sets no date range, and these
    // serve just the titles and the query's own date names.
    int32_t start = 0, end = 0;
    // The trimmed filter, empty when the run asks for dates instead.
    std::string query_text;
    // Null without a query; otherwise it points at run_member's local, which lasts as long as the
    // listing runs.
    const data::RecordQuery* query = nullptr;
    std::unique_ptr<tax::Collector> collector;
    // gathering holds until the collector has no step left; stopped tells the engine that the run
    // ended without figures.
    bool gathering = true, stopped = false;
    size_t next = 0;
    Listing* listing = nullptr;
};
// The title and group callbacks carry no run of their own and read it from here. It is
// thread-local, and run_member restores the previous value, so one run may start inside another.
thread_local Run* t_run = nullptr;
// Points into the collector's rows, or is null while gathering. The rows are sorted before the
// first is served, so the pointer stays good until the collector goes.
thread_local const tax::TaxRow* t_row = nullptr;

// An empty row stands in while there is no current one, so that cells and keys can be evaluated at
// any time.
const tax::TaxRow& row() {
    static const tax::TaxRow none{};
    return t_row ? *t_row : none;
}

// After the date prompt, with the files open: the period is copied once for the whole run.
void begin(Run& r) {
    // Both the row callback and the count callback come through here, whichever the engine calls
    // first; the second call must not start the gathering afresh.
    if (r.collector) return;
    r.start = period().start;
    r.end = period().end;
    r.collector = std::make_unique<tax::Collector>(
        tax::Selection{r.member->grouping, period_of(*r.member), r.start, r.end, r.query}, SET);
}

// The listing's rows: a silent row per step of the gathering (the progress moves, Cancel
// answers), then one per invoice.
bool next_row(Run& r) {
    begin(r);
    if (r.gathering) {
        t_row = nullptr;
        // True means more steps remain. False means finished or stopped, and stopped() tells the
        // two apart.
        if (r.collector->step()) return true;
        r.gathering = false;
        if (r.collector->stopped()) {
            // A failed read leaves the fault empty because the collector has already given its own
            // file warning; only a query that cannot be evaluated brings a text to show here.
            if (!r.collector->fault().empty()) rt::MESSAGE(r.collector->fault(), r.member->procedure, rt::Icon::Exclamation);
            r.stopped = true;
            r.listing->totals_after_cancel = false;  // nothing of a stopped run is printed
            return false;
        }
    }
    const auto& rows = r.collector->rows();
    // After the last, it stays the current row: a page the closing bands begin shows its month.
    if (r.next >= rows.size()) return false;
    t_row = &rows[r.next++];
    return true;
}

// Returns a reference into the collector's customers, or to a static empty string, so callers may
// hold it during the run without a copy.
const std::string& group() {
    static const std::string none;
    return t_run && t_run->collector ? t_run->collector->group(row()) : none;
}

std::string month_and_year() {
    const int32_t d = row().date;
    // A zero date gives an empty text instead of a month worked out from no date.
    return d ? rt::month_name(rt::MONTH(d)) + " " + std::to_string(rt::YEAR(d)) : std::string();
}

data::TaxSystem tax_system() { return data::tax_system(SET.DISPLAYTAXTYPE); }
// County and city columns need both a tax system that has them and a set-up without graduated tax.
bool county_city() { return data::tax_info(tax_system()).county_city && !SET.GRADUATEDTAX; }
std::string first_tax_caption() {
    switch (tax_system()) {
    case data::TaxSystem::UnitedStates: return SET.GRADUATEDTAX ? "TAX" : "State";
    case data::TaxSystem::Other: return "State";
    default: return std::string(data::tax_info(tax_system()).tax_caption);
    }
}

// Needs t_run set, as it is dereferenced without a test.
std::string title(const Member& m) {
    const Run& r = *t_run;
    const std::string by = m.grouping == Grouping::None ? "(Total Sales)" : std::string("(By ") + group_word(m.grouping) + ")";
    switch (m.kind) {
    case Kind::Daily:
        if (m.grouping == Grouping::None) return "Tax Daily Consolidation Report (Total Sales)";
        // A single day prints once; "thru" and the end date follow only when the end is later.
        return "Tax Consolidation Report " + by + " - " + date_text(r.start) +
               (r.start < r.end ? " thru " + date_text(r.end) : std::string());
    case Kind::Monthly: return "Tax Monthly Consolidation Report " + by;
    case Kind::Annual: {
        const int from = rt::YEAR(r.start), to = rt::YEAR(r.end);
        // Years are compared, not dates: March to May 2024 prints "2024", while November 2023 to
        // February 2024 prints "2023 thru 2024".
        return "Tax Consolidation Report " + by + " - " + std::to_string(from) +
               (from < to ? " thru " + std::to_string(to) : std::string());
    }
    case Kind::Paid: break;
    }
    return "Tax Daily Consolidation Report (Paid In Full Invoices)";
}

// Whole cents on every line, so the engine's sum of the stored values is the sum in cents.
Column amount(const char* caption, const char* name, int width, std::string picture,
              domain::Money tax::InvoiceFigures::*figure) {
    Column c{.caption = caption, .width = width, .sum = Sum::Stored, .right = true};
    // Captures which figure to read, not its value: the row is looked up at each call, so one
    // column serves every invoice.
    c.cell.value = [figure] { return Value((row().f.*figure).amount()); };
    c.cell.picture = std::move(picture);
    c.cell.name = name;
    return c;
}

Listing declaration(const Member& m) {
    Listing l;
    l.procedure = m.procedure;
    // The callbacks outlive this function, so they keep a pointer to the table row, which has
    // static storage.
    const Member* member = &m;
    l.title_of = [member] { return title(*member); };
    l.progress = m.grouping == Grouping::None ? "Printing Taxes by Total Sales"
                                              : std::string("Printing Taxes by ") + group_word(m.grouping);
    l.file_word = m.grouping == Grouping::None ? "Invoice" : "Customer";
    l.files = m.grouping == Grouping::None ? std::vector<std::string>{"CREDIT", "DESCRIPTION", "INVOICE"}
                                           : std::vector<std::string>{"CREDIT", "CUSTOMER", "DESCRIPTION", "INVOICE"};
    l.landscape = m.landscape;
    // The rows are single invoices, and none gets a line of its own; the printed lines are the
    // sums of the day or month group declared at the end.
    l.detail_printed = false;
    // Longer timer events: a year's invoices walk with less idle time between them, and Cancel
    // still answers within a quarter of a second.
    l.tick_budget_ms = 250;
    // Keeps the silent rows of the gathering out of the print.
    l.print_when = [] { return t_row != nullptr; };
    l.totals = true;
    const bool monthly = m.kind == Kind::Monthly;
    const bool grouped = m.grouping != Grouping::None;
    l.totals_label = monthly && grouped && m.grouping != Grouping::State ? "Totals:" : "Report Totals:";
    if (monthly)
        l.head_lines = {Cell{.value = [] { return Value(month_and_year()); },
                             .name = "?MONTHANDYEAR",
                             .font = rt::print::Font{"Arial", 14, rt::print::FONT::bold, rt::print::COLOR_BLACK}}};

    // The group's column: its caption over the group headers.
    if (grouped) {
        const int width = m.grouping == Grouping::State ? 800
                          : m.grouping == Grouping::Company ? (m.landscape ? 2200 : 1800)
                                                            : 1500;
        l.columns.push_back(Column{.caption = group_word(m.grouping), .width = width});
    }
    // The line's label: its day, or its month; the monthly members' lines have none.
    const bool months = month_lines(m);
    // A grouped monthly member has no label column, since its month already stands in the head
    // line.
    if (!(monthly && grouped)) {
        Column label{.caption = months ? "Month" : "Date", .width = months ? 1300 : 950, .sum = Sum::Last, .right = true};
        if (months) {
            label.cell = {.value = [] { return Value(month_and_year()); }, .picture = "@s15", .name = "?MONTHANDYEAR"};
        } else {
            label.cell = {.value = [] { return Value(int64_t(row().date)); }, .picture = kDate, .name = "?INV:DATE"};
        }
        label.in_totals.shown = false;
        l.columns.push_back(label);
    }
    l.columns.push_back(amount("NonTaxable Sales", "?NONTAXABLESALES", 1150, kMoney, &tax::InvoiceFigures::non_taxable));
    l.columns.push_back(amount("Taxable Sales", "?TOTALTAXABLESALES", 1150, kMoney, &tax::InvoiceFigures::taxable));
    if (m.grouping == Grouping::County) {
        // The county reports follow the county tax alone, under every tax system.
        l.columns.push_back(amount("County", "?INV:COUNTYTAX", 1100, kMoney4, &tax::InvoiceFigures::county));
    } else {
        Column gst = amount("GST", "?INV:GST", 1100, kMoney4, &tax::InvoiceFigures::gst);
        // Shown or hidden by the tax system in the set-up when the engine asks, not when the
        // declaration is built.
        gst.shown = [] { return data::tax_info(tax_system()).gst; };
        Column first = amount("State", "?INV:TAX", 1100, kMoney4, &tax::InvoiceFigures::tax);
        first.caption_of = first_tax_caption;
        Column county = amount("County", "?INV:COUNTYTAX", 1100, kMoney4, &tax::InvoiceFigures::county);
        county.shown = county_city;
        Column city = amount("City", "?INV:CITYTAX", 1100, kMoney4, &tax::InvoiceFigures::city);
        city.shown = county_city;
        l.columns.insert(l.columns.end(), {gst, first, county, city});
    }

    if (grouped) {
        const Grouping g = m.grouping;
        // Upper case makes "Ohio" and "OHIO" one group, and matches the collector's sort, whose
        // key starts with the same upper-cased text; otherwise a group could be split.
        Group outer{.key = [] { return Value(rt::UPPER(group())); },
                    .label = [g] {
                        // Customers without one are grouped under "(none)", never left out.
                        const std::string& t = group();
                        if (t.empty()) return Value(std::string("(none)"));
                        // Only the label is cut to 15 characters. The key keeps the full text, so
                        // two countries that begin alike stay apart.
                        return Value(g == Grouping::Country ? t.substr(0, 15) : t);
                    }};
        outer.last_values = false;
        // The monthly state report's state footer stays empty: its one line says it all.
        outer.sums = !(monthly && g == Grouping::State);
        l.groups.push_back(outer);
    }
    Group line{.key = [months] {
        const int32_t d = row().date;
        // March 2024 gives 2024 * 100 + 3 = 202403, which keeps it apart from March 2023, 202303.
        return Value(int64_t(months ? rt::YEAR(d) * 100 + rt::MONTH(d) : d));
    }};
    line.plain = true;
    l.groups.push_back(line);
    return l;
}

// The period's names in a handed-over query, as the run found them.
data::RecordQuery::Extra period_names(const Run& r) {
    // The dates are read when the query is evaluated, not when it is compiled: run_member compiles
    // before begin has filled them in. The run is held by reference and must outlive the query's
    // use. An empty function answers any other name.
    return [&r](const std::string& name) -> std::function<void(rt::ExprValue&)> {
        if (name == "GLO:STARTDATE") return [&r](rt::ExprValue& o) { o = {false, double(r.start), {}}; };
        if (name == "GLO:ENDDATE") return [&r](rt::ExprValue& o) { o = {false, double(r.end), {}}; };
        return {};
    };
}

void run_member(const Member& m) {
    Run state;
    state.member = &m;
    // The paid-invoice member has a fixed filter: it always asks and never takes a query.
    const bool takes_query = m.kind != Kind::Paid;
    state.query_text = takes_query ? rt::trim(GLO.QBEFILTER.str()) : std::string();
    // Destroyed before state, whose collector still holds a pointer to it; the collector's
    // destructor closes its view and does not touch the query.
    data::RecordQuery query;
    if (!state.query_text.empty()) {
        std::string why;
        // The customer file is offered only to the grouped members; the total-sale ones work from
        // the invoice alone.
        const std::vector<std::string> files = m.grouping == Grouping::None ? std::vector<std::string>{"INVOICE"}
                                                                            : std::vector<std::string>{"INVOICE", "CUSTOMER"};
        if (!query.compile(state.query_text, why, period_names(state), files)) {
            // Never an unfiltered tax report.
            rt::MESSAGE("The query " + state.query_text + " cannot be used (" + why + "). The report is not printed.",
                        m.procedure, rt::Icon::Exclamation);
            // Cleared on this early way out as well, so that the refused query is not picked up by
            // the next report.
            GLO.QBEFILTER.clear();
            GLOBALRESPONSE = 2;
            return;
        }
        state.query = &query;
    }
    Listing l = declaration(m);
    // A query replaces the date prompt, and begin then copies whatever period() already holds.
    l.prompt = state.query_text.empty() ? Prompt::DateRange : Prompt::None;
    // The engine's row number is ignored, as the run keeps its own place in next.
    l.compute_rows = [&state](int64_t) { return next_row(state); };
    l.computed_count = [&state] {
        begin(state);
        return state.collector->estimate();
    };
    l.computed_stopped = [&state] { return state.stopped; };
    // Must be set before the run: next_row switches off the totals through this pointer when the
    // gathering stops.
    state.listing = &l;
    Run* outer = t_run;
    t_run = &state;
    listing::run(l);
    t_run = outer;
    // The rows it pointed into are freed with state when this function returns.
    t_row = nullptr;
    // The query serves one run. The paid-invoice member never read it and leaves it in place.
    if (takes_query) GLO.QBEFILTER.clear();
}

// Compares without regard to case; a name not in the table does nothing.
void run_named(const char* name) {
    for (const Member& m : kMembers)
        if (rt::UPPER(m.name) == rt::UPPER(name)) return run_member(m);
}

}  // namespace

const std::vector<std::string>& tax_consolidation_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Member& m : kMembers) v.push_back(m.name);
        return v;
    }();
    return names;
}

void PRN_TAXDAILYSTATE() { run_named("PRN:TAXDAILYSTATE"); }
void PRN_TAXMONTHLYSTATE() { run_named("PRN:TAXMONTHLYSTATE"); }
void PRN_TAXANNUALSTATE() { run_named("PRN:TAXANNUALSTATE"); }
void PRN_TAXDAILYCOUNTRY() { run_named("PRN:TAXDAILYCOUNTRY"); }
void PRN_TAXMONTHLYCOUNTRY() { run_named("PRN:TAXMONTHLYCOUNTRY"); }
void PRN_TAXANNUALCOUNTRY() { run_named("PRN:TAXANNUALCOUNTRY"); }
void PRN_TAXDAILYCOUNTY() { run_named("PRN:TAXDAILYCOUNTY"); }
void PRN_TAXMONTHLYCOUNTY() { run_named("PRN:TAXMONTHLYCOUNTY"); }
void PRN_TAXANNUALCOUNTY() { run_named("PRN:TAXANNUALCOUNTY"); }
void PRN_TAXDAILYCOMPANY() { run_named("PRN:TAXDAILYCOMPANY"); }
void PRN_TAXMONTHLYCOMPANY() { run_named("PRN:TAXMONTHLYCOMPANY"); }
void PRN_TAXANNUALCOMPANY() { run_named("PRN:TAXANNUALCOMPANY"); }
void PRN_TAXDAILYTOTALSALE() { run_named("PRN:TAXDAILYTOTALSALE"); }
void PRN_TAXMONTHLYTOTALSALE() { run_named("PRN:TAXMONTHLYTOTALSALE"); }
void PRN_TAXANNUALTOTALSALE() { run_named("PRN:TAXANNUALTOTALSALE"); }
void PRN_TAXDAILYTOTALSALEONPAIDINVOICE() { run_named("PRN:TAXDAILYTOTALSALEONPAIDINVOICE"); }

namespace {
// Runs at program start, before main's work, to put each member on the menu. The table holds only
// constants, so it is ready by then, and each callback keeps a pointer to its row there.
const bool registered = [] {
    for (const Member& m : kMembers) {
        const Member* member = &m;
        rt::register_procedure({m.name, "Reports|Taxes", m.menu, [member] { run_member(*member); }});
    }
    return true;
}();
}  // namespace

}  // namespace reports
