/*
 * Builds nine listing declarations about sales representatives: sales and commission for the
 * tagged ones, the items they sold, and lists of the representatives with their customers or
 * vendors. The shared builders tagged_invoices() and representatives() return a partly filled
 * Listing that the specific ones complete. In an invoice run the start hook fixes the period, the
 * keep test drops invoices that are no sale in it, and the row hook loads the representative into
 * SAL and works out row_commission. Cells, print tests and sums then read those thread-local
 * values, so the row hook has to come before them. The table is made once and holds no values of a
 * run. The PRN_ procedures start a member by name, and a static initialiser registers them.
 */
#include "reports/salesreports/rep_listings.h"

#include <cstdio>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "data/tax/tax_system.h"
#include "domain/commission.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "reports/listing/menu_places.h"
#include "reports/salesreports/sales_columns.h"

namespace reports {

using namespace listing;

namespace {

// Marks an invoice paid in full in invoice_totals(); the legend there opens with the same sign.
const char* const kMark = "\u00B9";

// This run's values (a report runs on a thread of its own).
thread_local domain::Commission row_commission;
// Starts as false, so the number counts as not allowed until the opening hook has asked for the
// right.
thread_local bool may_see_id = false;

// The number is shown to whoever may change representatives (the form that shows it whole).
void check_id_right() { may_see_id = data::may_see_personal_id(); }
// Uses the answer taken when the listing opened, so the right is asked once for a run and not once
// for each representative.
Value personal_id() { return shown_personal_id(SAL.SSAN, may_see_id); }

using sales::money;
using sales::tax;

bool us() { return tax() == data::TaxSystem::UnitedStates; }

// Gives "March 2024" for a day in that month, and empty text for a date of zero or less.
std::string month_and_year(int32_t date) {
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    const int m = rt::MONTH(date);
    // The month test also guards the array below, which is read at m - 1.
    if (date <= 0 || m < 1 || m > 12) return {};
    char year[8];
    // The remainder keeps the year to four digits, so it fits the eight-byte buffer with its end
    // mark.
    std::snprintf(year, sizeof year, "%04d", rt::YEAR(date) % 10000);
    return std::string(names[m - 1]) + " " + year;
}

// The number picture comes from a global setting, with two decimals when that is blank. The trim
// takes off the blanks the picture pads with, so a rate of 7.5 under the default reads "7.50"
// right after its label.
Value rate() {
    std::string p = rt::CLIP(GLO.CURRENCYNAME6.str());
    return rt::trim(rt::FORMAT(SAL.COMMISSIONRATE, p.empty() ? "@n6.2" : p));
}
// Works on a copy of the cell and returns it. The default width suits the commission lines under a
// group's totals; headings and address blocks pass smaller ones.
Cell labelled(const char* label, Cell c, int label_width = 3500) {
    c.label = label;
    c.label_width = label_width;
    return c;
}
// Clips the trailing blanks, then keeps at most 15 characters. rep_cells() cuts the same field to
// the same length under a shorter label.
Cell commission_type(int label_width = 3500) {
    return labelled("Commission Type:", {.value = [] { return Value(rt::CLIP(SAL.DISPLAYGROSSPROFITCOMMISSION).substr(0, 15)); },
                                         .name = "?SAL:DISPLAYGROSSPROFITCOMMISSION"},
                    label_width);
}
Cell commission_rate(int label_width = 3500) {
    return labelled("Commission Rate:", {.value = rate, .name = "?SAL:COMMISSIONRATE"}, label_width);
}

// A money column whose amount comes from code and not from a field. The functions passed in read
// row_commission, so the listing's row hook must have filled it for the current invoice.
Column computed(const char* caption, const char* name, Compute v, int width) {
    return {.caption = caption, .width = width, .cell = {.value = std::move(v), .picture = kMoney, .name = name},
            .sum = Sum::Stored, .right = true};
}

int32_t first_of_month(int32_t d) { return rt::DATE(rt::MONTH(d), 1, rt::YEAR(d)); }
// Takes the first day of the next month and steps back one day, so month lengths and leap years
// need no table: any day of February 2024 gives 1 March less one, the 29th. December asks for
// month 13, which rt::DATE has to carry into January of the next year.
int32_t last_of_month(int32_t d) { return rt::DATE(rt::MONTH(d) + 1, 1, rt::YEAR(d)) - 1; }

// The row's representative, read once for each run of his invoices (they come in his number's
// order): a million invoices read the representatives a few times.
thread_local std::string rep_read;
// Kept apart from the number itself: an invoice with a blank representative would otherwise match
// the empty starting value and be taken as already read.
thread_local bool rep_known = false;
void read_rep() {
    if (rep_known && rep_read == INV.SalesmanNo) return;
    // Remembered before the read, so a number that has no representative is also looked up only
    // once for its run of invoices.
    rep_read = INV.SalesmanNo;
    rep_known = true;
    // Clears the buffer first, so that only the key field is set when the record is asked for.
    SAL = {};
    SAL.SalesNo = INV.SalesmanNo;
    rt::file::GET(SALESMAN, SAL_SalesmanNo_Key);
    // A number not found leaves an empty representative. Without this the number asked for would
    // stay in SAL as if the record existed.
    if (rt::ERRORCODE()) SAL = {};
}

// The period of this run, taken once the prompt is answered: a date prompt on another thread
// changes nothing here.
thread_local int32_t period_first = 0, period_last = 0;
// How the prompt's answer becomes the period. For 15 March to 10 May, Dates keeps both days,
// WholeMonths gives 1 March to 31 May, and OneMonth looks at the first date only and gives 1 to 31
// March.
enum class Span { Dates, WholeMonths, OneMonth };
// Returns the start hook rather than doing the work, since the table is built long before a date
// is asked. The span is captured by value because the hook outlives this call.
std::function<void()> take_period(Span span) {
    return [span] {
        // With one date asked, the end date in the globals is not part of the answer and is left
        // unread.
        const int32_t start = GLO.STARTDATE, end = span == Span::OneMonth ? GLO.STARTDATE : GLO.ENDDATE;
        period_first = span == Span::Dates ? start : first_of_month(start);
        period_last = span == Span::Dates ? end : last_of_month(end);
        // Makes the first invoice of the run read its representative afresh, so a rate changed
        // since an earlier run on this thread is picked up.
        rep_known = false;
    };
}
// Sales are invoices of the period: quotes and voided invoices are not, in any of these totals.
bool sale_in_period() {
    // Both end days belong to the period. The test reads the copies taken at the start, not the
    // globals, and runs against INV before the row hook has done anything.
    return INV.Date >= period_first && INV.Date <= period_last && !INV.Quotes && !INV.VoidInvoice;
}

// "%08d %010d", without the formatter for the usual case: made for every invoice of a run.
std::string date_then_number(int date, int number) {
    // The fast way below has eight fixed places for the date and none for a sign, so other values
    // go to the formatter. An int has at most ten digits, so the invoice number needs no upper
    // limit.
    if (date < 0 || number < 0 || date > 99999999) {
        char key[32];
        std::snprintf(key, sizeof key, "%08d %010d", date, number);
        return key;
    }
    // Nineteen characters: eight for the date, a blank, ten for the number. Starting from zeros
    // gives the padding that makes text order agree with number order: date 81234 and invoice 57
    // become "00081234 0000000057".
    std::string key(19, '0');
    key[8] = ' ';
    // Writes digits from the right until nothing is left. The limit tested above keeps the index
    // from going below 0.
    for (int i = 7; date; --i, date /= 10) key[size_t(i)] = char('0' + date % 10);
    for (int i = 18; number; --i, number /= 10) key[size_t(i)] = char('0' + number % 10);
    return key;
}

// The representatives of tag list 7, each with the invoices of the period (the tag store is asked
// once per representative, its answers kept).
Listing tagged_invoices(const char* procedure, const char* title, const char* progress) {
    // The part common to the five invoice reports of tagged representatives. It leaves row hook,
    // columns and groups to the caller, and its sort is what lets the callers group by
    // representative and then by day or month.
    Listing l;
    l.procedure = procedure;
    l.title = title;
    l.progress = progress;
    l.file_word = "TagFilePos_";
    l.files = {"INVOICE", "SALESMAN", "TAGFILEPOS_"};
    l.primary = "INVOICE";
    l.key = "INV:SalesmanNo_Key";
    l.filter = FilterKind::Tagged;
    l.tag_list = tags::TagPosSalesReps;
    l.tag_position = "INV:SalesmanNo";
    l.clears_tags = true;
    l.cancel_prints_made = false;  // a cancelled direct print prints nothing
    l.prompt = Prompt::DateRange;
    // The default is the two dates as answered; the annual and monthly reports replace this hook
    // with one that widens them.
    l.on_start = take_period(Span::Dates);
    l.keep = sale_in_period;
    // Each representative's invoices by date, then number: a back-dated invoice joins its day
    // (and month) rather than opening that group a second time.
    l.sort_within = SortWithin{.run = [] { return Value(rt::UPPER(rt::CLIP(INV.SalesmanNo))); }, .order = [] {
                                   return Value(date_then_number(int(INV.Date), int(INV.InvoiceNo)));
                               },
                               .key_parts = 1};
    // One walk of the invoices in the file's order and a sort: a walk of the representative's
    // key reads each invoice at a place of its own.
    l.scan_and_sort = true;
    // The fields the amounts and the commission read (the invoice lists add the customer).
    l.uses = {"SalesmanNo", "InvoiceNo", "Date", "RETAIL", "USEPERCENTDISCOUNT", "CUSTOMERDISCOUNT", "TOTALDISCOUNT",
              "COST", "TAX", "GST", "COUNTYTAX", "CITYTAX", "LABOR", "SHIPPING", "COD", "TOTALDUE", "AmountOwed",
              "Quotes", "VoidInvoice"};
    l.on_open = check_id_right;
    l.on_close = [] { GLO.STARTUP = 0; };
    return l;
}

// ---- period totals ----

Group rep_group(const char* id_label) {
    // The outermost group of the invoice reports. It breaks on the invoice's number but prints the
    // number and name from SAL, so its heading depends on read_rep(). The callers still add the
    // commission lines and the rule.
    Group g{.field = "INV:SalesmanNo",
            .cells = {labelled(id_label, {.field = "SAL:SalesNo"}, 1000), labelled("Name:", {.field = "SAL:Salesman"}, 700)},
            .footer = "Totals:"};
    return g;
}
// The lines under a representative's totals: type and rate, then the commission summed over his
// invoices. The paid-only report leaves out the sum over all invoices.
std::vector<Line> commission_lines(bool all, const char* all_text, const char* paid_text) {
    std::vector<Line> v = {{commission_type()}, {commission_rate()}};
    if (all)
        v.push_back({labelled(all_text, {.value = [] { return Value(row_commission.all); }, .picture = kMoney,
                                         .name = "?TOTALCOMMISSION"}),
                     Sum::Stored});
    v.push_back({labelled(paid_text, {.value = [] { return Value(row_commission.paid); }, .picture = kMoney,
                                      .name = "?TOTALCOMMISSIONPAID"}),
                 Sum::Stored});
    return v;
}

// The twelve amounts; the taxes by the tax system, the county tax under the GST column in the US.
std::vector<Column> amount_columns(const char* first_caption, bool annual) {
    // This one field carries a different tax in each system. It reads "State" in the United States
    // and under the Other system; elsewhere the heading is that system's own word.
    Column state = money("State", "INV:TAX", 750, kMoney4);
    state.caption_of = [] {
        return us() || tax() == data::TaxSystem::Other ? std::string("State") : data::tax_word(tax());
    };
    Column gst = money("GST", "INV:GST", 800, kMoney4);
    // The column serves two systems: GST under Canadian GST/PST, and the county tax in the United
    // States, where period_row() has moved the amount into INV.GST. Its heading changes with it,
    // and the annual report uses the longer one.
    gst.shown = [] { return tax() == data::TaxSystem::CanadianGstPst || us(); };
    gst.caption_of = [annual] { return std::string(us() ? (annual ? "County Tax" : "County") : "GST"); };
    Column city = money("City", "INV:CITYTAX", 700, kMoney4);
    city.shown = us;
    // The first column is the room of the sums' labels ("Totals:", "Daily Totals").
    return {{.caption = first_caption, .width = 1000},
            money("Cost", "INV:COST", 750),
            money("Price", "INV:RETAIL", 800),
            computed("\u00B9Profit", "?PROFIT", [] { return Value(row_commission.profit); }, 800),
            computed("\u00B9SubTotal", "?DISCOUNT", [] { return Value(row_commission.net); }, 800),
            computed("Discount", "?DISCOUNTAMOUNT", [] { return Value(row_commission.discount); }, 750),
            state,
            gst,
            city,
            money("Labor", "INV:LABOR", 650),
            money("Shipping", "INV:SHIPPING", 700),
            money("COD", "INV:COD", 650),
            money("Total", "INV:TOTALDUE", 850)};
}

// The representative must be read first, because the commission is worked out from SAL as well as
// from the invoice.
void period_row() {
    read_rep();
    // The county tax goes through the GST column: this run's buffer only, never written.
    if (us()) INV.GST = INV.COUNTYTAX;
    row_commission = domain::invoice_commission(INV, SAL);
}

// Sets how fine the printed lines are: a month, an invoice with sums for its day, or a day.
enum class Period { Annual, DailyWeekly, Monthly };

// Sets what the three reports share, then lets the switch replace the period, heading and inner
// group. Each has the representative as its outer group and a date or month within it.
Listing period(Period p) {
    Listing l = p == Period::Annual ? tagged_invoices("Prn:SalesPersonTotalAnnual", "Salesperson Annual Sales Report",
                                                      "Printing Sales Rep Annual Total Sales")
                : p == Period::DailyWeekly
                    ? tagged_invoices("Prn:SalesPersonTotalDailyWeekly", "Salesperson Daily/Weekly Sales Report",
                                      "Printing Sales Rep Daily/Weekly Total Sales")
                    : tagged_invoices("Prn:SalesPersonTotalMonthly", "Salesperson Monthly Sales Report -",
                                      "Printing Sales Rep Monthly Total Sales");
    l.landscape = true;
    l.legend = "\u00B9After Discount if Applicable.";
    l.legend_in_footer = true;
    l.row = period_row;
    l.columns = amount_columns(p == Period::Annual ? "Month" : p == Period::DailyWeekly ? "Invoice #" : "Date",
                               p == Period::Annual);
    const char* all = p == Period::Annual ? "Total Commission on All Invoices:" : "Total Commission on all Invoices:";
    // Must be complete, lines and rule included, before the switch, since each case puts a copy of
    // it into the listing's groups.
    Group rep = rep_group(p == Period::Monthly ? "Sales ID:" : "Sales ID#:");
    rep.lines = commission_lines(true, all, p == Period::DailyWeekly ? "Total Commission on Paid in Full Invoices:"
                                                                     : "Total Commission on Paid In Full Invoices:");
    rep.rule = true;
    switch (p) {
    case Period::Annual:
        // Whole months from the first date's month through the last date's, across a year end too.
        l.on_start = take_period(Span::WholeMonths);
        l.range_in_header = true;
        // Shows the period actually used and not the dates typed: 15 November 2023 to 10 January
        // 2024 is headed 1 November 2023 to 31 January 2024.
        l.range_shown = [] { return std::pair{period_first, period_last}; };
        // Only the sums are printed, so a month takes one line however many invoices it has.
        l.detail_printed = false;
        // Year and month in one number: December 2023 is 202312 and January 2024 is 202401. The
        // month alone would not tell apart the same month of two years.
        l.groups = {rep, {.key = [] { return Value(int64_t(rt::YEAR(INV.Date) * 100 + rt::MONTH(INV.Date))); },
                          .label = [] { return Value(month_and_year(INV.Date)); }}};
        break;
    case Period::DailyWeekly:
        l.range_in_header = true;
        l.starting_ending_captions();
        // Fills the first column, which the other two reports leave empty for the labels of their
        // groups.
        l.columns.front().cell = {.field = "INV:InvoiceNo", .picture = "@n08"};
        l.groups = {rep, {.field = "INV:Date", .header = "Date:", .label_picture = kDate, .footer = "Daily Totals"}};
        break;
    case Period::Monthly:
        // One date asked: the month it falls in (the prompt's mode is put back after it).
        l.prompt = Prompt::OneDate;
        // Replaces the hook set by tagged_invoices(): 15 March 2024 now covers the whole of that
        // March.
        l.on_start = take_period(Span::OneMonth);
        // The month is known only once the date is answered, so the heading is made during the
        // run: "Salesperson Monthly Sales Report - March 2024".
        l.title_of = [] { return "Salesperson Monthly Sales Report - " + month_and_year(GLO.STARTDATE); };
        l.detail_printed = false;
        l.groups = {rep, {.field = "INV:Date", .label_picture = kDate}};
        break;
    }
    return l;
}

// ---- invoice totals ----

Listing invoice_totals(bool paid_only) {
    // Lists single invoices under a representative and a day, for the period exactly as answered.
    // The flag chooses between paid invoices alone, and all of them with a mark and a second
    // amount for the paid ones.
    Listing l = paid_only ? tagged_invoices("Prn:SalesPersonTotalPaidInvoice", "Salesperson Paid Invoice Sales Report",
                                            "Printing Sales Rep Paid Invoices Total Sales")
                          : tagged_invoices("Prn:SalesPersonTotalInvoice", "Salesperson Invoice Sales Report",
                                            "Printing Sales Rep Invoice Total Sales");
    l.range_in_header = true;
    l.starting_ending_captions();
    // Adds to the shared list rather than replacing it, as the commission still needs the fields
    // already there.
    l.uses.insert(l.uses.end(), {"CustomerNo", "Customer"});
    // There are no tax columns here, so unlike period_row() this hook leaves the county tax where
    // it is.
    l.row = [] {
        read_rep();
        row_commission = domain::invoice_commission(INV, SAL);
    };
    l.captions_in_header = false;
    Column invoice_total = money("Invoice Total", "INV:TOTALDUE", 1100);
    invoice_total.sum = Sum::Shown;
    if (paid_only) {
        // Reads what the row hook has just worked out, so it tests the current invoice only if
        // that hook has run.
        l.print_when = [] { return row_commission.paid_in_full; };
        l.columns = {{.caption = "Invoice #", .width = 1000, .cell = {.field = "INV:InvoiceNo", .picture = "@n08"}}};
    } else {
        // Paid in full: the mark and the invoice's total, whatever the basis and whether the
        // representative earns commission.
        l.legend = "\u00B9Invoice is Paid In Full.";
        l.legend_in_footer = true;
        // The mark's narrow column and the invoice number take 150 and 850, together the 1000 of
        // the single column in the paid report, so the columns after them start at the same place
        // in both.
        l.columns = {{.width = 150, .cell = {.value = [] { return Value(std::string(row_commission.paid_in_full ? kMark : "")); },
                                             .name = "?XYZ"}},
                     {.caption = "Invoice #", .width = 850, .cell = {.field = "INV:InvoiceNo", .picture = "@n08"}}};
    }
    l.columns.push_back({.width = 1000, .cell = {.field = "INV:CustomerNo"}});  // its heading is hidden
    l.columns.push_back({.caption = "Customer Name", .width = 3000, .cell = {.field = "INV:Customer"}});
    l.columns.push_back(invoice_total);
    if (!paid_only) {
        // An invoice not paid in full counts as 0. With invoices of 100 (paid) and 40 (open), this
        // column sums to 100 beside an invoice total of 140.
        Column paid = computed("Paid In Full", "?PAIDINFULL",
                               [] { return Value(row_commission.paid_in_full ? double(INV.TOTALDUE) : 0.0); }, 1100);
        paid.sum = Sum::Shown;
        l.columns.push_back(paid);
    }
    Group rep = rep_group("Sales ID#:");
    rep.captions = true;
    // With paid_only the first text is passed but not used, because the line for all invoices is
    // left out.
    rep.lines = commission_lines(!paid_only, "Total Commission on all Invoices:", "Total Commission on Paid in Full Invoices:");
    rep.rule = true;
    l.groups = {rep, {.field = "INV:Date", .header = "Date:", .label_picture = kDate, .footer = "Totals:"}};
    return l;
}

// ---- the representative as a group's heading (items sold, customers, vendors) ----

const std::vector<int> kRepWidths = {2150, 950, 1950, 1650, 800};
// Five cells that match the five widths above one for one and in order; add or remove in both
// places. The widths come to 7500, the same as the columns of the listings that use this heading.
std::vector<Cell> rep_cells() {
    return {labelled("Name:", {.field = "SAL:Salesman"}, 500), labelled("ID #:", {.field = "SAL:SalesNo"}, 400),
            labelled("Personal ID #:", {.value = personal_id, .name = "?SAL:SSAN"}, 950),
            labelled("Type:", {.value = [] { return Value(rt::CLIP(SAL.DISPLAYGROSSPROFITCOMMISSION).substr(0, 15)); },
                               .name = "?SAL:DISPLAYGROSSPROFITCOMMISSION"}, 400),
            labelled("Rate:", {.value = rate, .name = "?SAL:COMMISSIONRATE"}, 400)};
}

// ---- items sold ----

Listing stock_totals() {
    // Walks the sold lines and not the invoices, so it does not build on tagged_invoices(), and
    // the date range applies to the line's own date. It prints one summed line for each stock
    // number under a representative.
    Listing l;
    l.procedure = "Prn:SalesPersonTotalStockNo";
    l.title = "Sales Representive with Items Sold Listing";
    l.progress = "Printing Sales Rep Total Sales by Stock #";
    l.file_word = "TagFilePos_";
    l.files = {"DESCRIPTION", "SALESMAN", "INVOICE", "TAGFILEPOS_"};
    l.primary = "DESCRIPTION";
    l.key = "DEC:SalesNo_Key";
    l.filter = FilterKind::Tagged;
    l.tag_list = tags::TagPosSalesReps;
    l.tag_position = "DEC:SalesNo";
    l.clears_tags = true;
    l.cancel_prints_made = false;
    l.prompt = Prompt::DateRange;
    l.date_field = "DEC:Date";
    l.range_in_header = true;
    // Each lookup sets the key field from the current line before its file is read. SALESMAN fills
    // the heading; INVOICE is there for the print test, which refuses a line whose invoice number
    // is 0, a quote or a voided invoice.
    l.lookups = {{.file = "SALESMAN", .key = "SAL:SalesmanNo_Key", .prime = [] { SAL.SalesNo = DEC.SalesNo; }},
                 {.file = "INVOICE", .key = "INV:InvoiceNo_Key", .prime = [] { INV.InvoiceNo = DEC.InvoiceNo; }}};
    l.uses = {"SalesNo", "StockNo", "DESCRIPTION", "Date", "QUANTITY", "AMOUNTCOST", "AMOUNT", "InvoiceNo"};
    // A line sold on a quote or on a voided invoice is no sale.
    l.print_when = [] { return INV.InvoiceNo != 0 && !INV.Quotes && !INV.VoidInvoice; };
    // Only the groups' lines are printed, so the columns below are seen as sums.
    l.detail_printed = false;
    l.captions_in_header = false;
    l.on_open = check_id_right;
    l.on_close = [] { GLO.STARTUP = 0; };
    // Text cannot be added up: with Sum::Last a stock number's line shows the number and
    // description of its last row.
    l.columns = {{.caption = "Stock #", .width = 1500, .cell = {.field = "DEC:StockNo"}, .sum = Sum::Last},
                 {.caption = "Description", .width = 2900, .cell = {.field = "DEC:DESCRIPTION"}, .sum = Sum::Last},
                 money("Quantity", "DEC:QUANTITY", 1000),
                 money("Total Cost", "DEC:AMOUNTCOST", 1050),
                 money("Total Sells", "DEC:AMOUNT", 1050)};
    // The outer group turns last values off, since a stock number and description would mean
    // nothing on a representative's totals. The inner key is in capitals, so "ab1" and "AB1" are
    // one item.
    l.groups = {{.field = "DEC:SalesNo",
                 .cells = rep_cells(),
                 .widths = kRepWidths,
                 .captions = true,
                 .footer = "Sales Representive Totals:",
                 .last_values = false},
                {.key = [] { return Value(rt::UPPER(rt::CLIP(DEC.StockNo))); }, .sums_rule = false}};
    return l;
}

// ---- the representatives ----

Listing representatives(const char* procedure, const char* title, const char* progress) {
    // The part common to the three lists that walk the representatives themselves, in name order
    // and with no dates asked.
    Listing l;
    l.procedure = procedure;
    l.title = title;
    l.progress = progress;
    l.file_word = "Salesman";
    l.files = {"SALESMAN"};
    l.primary = "SALESMAN";
    l.key = "SAL:SalesmanName_Key";
    l.cancel_prints_made = false;
    // Needed here because the columns or headings of these lists show the personal number; without
    // it the right would be whatever the thread last held.
    l.on_open = check_id_right;
    return l;
}

Listing by_name() {
    Listing l = representatives("Prn:SalesPersonName", "Sales Person Listing", "Printing Sales Rep list by Name");
    // The fifth line of the address block, which the layout keeps for it: city, state, zip.
    const Cell city{.value = [] {
                        // Joins only the parts that are filled, with a separator only when
                        // something stands before it: "Austin, TX  78701", or "TX  78701" without
                        // a city.
                        std::string s = rt::CLIP(SAL.City);
                        if (!rt::CLIP(SAL.State).empty()) s += (s.empty() ? "" : ", ") + rt::CLIP(SAL.State);
                        if (!rt::CLIP(SAL.ZipCode).empty()) s += (s.empty() ? "" : "  ") + rt::CLIP(SAL.ZipCode);
                        return Value(s);
                    },
                    .name = "?CITYSTATEANDZIP"};
    // The lines below a cell share its column: the address under the name, commission type and
    // rate under the phone number. The smaller label width of 1200 leaves them room within 2500.
    l.columns = {{.caption = "Name/Address", .width = 2800, .cell = {.field = "SAL:Salesman"},
                  .below = {{.field = "SAL:ADDRESS"}, city}},
                 {.caption = "ID #", .width = 900, .cell = {.field = "SAL:SalesNo"}},
                 {.caption = "Personal ID #", .width = 1300, .cell = {.value = personal_id, .name = "?SAL:SSAN"}},
                 {.caption = "Phone", .width = 2500, .cell = {.field = "SAL:PHONENO"},
                  .below = {commission_type(1200), commission_rate(1200)}}};
    // A representative takes several lines, so a rule shows where one ends.
    l.rule_per_row = true;
    return l;
}

// The representatives, each with the customers (vendors) assigned to them.
Listing with_accounts(bool customers) {
    // One record of SALESMAN makes one group, and the accounts are read from a second file for
    // each of them. The two variants differ in the file read and the fields shown.
    Listing l = customers ? representatives("Prn:SalesPersonCustomerName", "Sales Representive with Customer Listing",
                                            "Printing Sales Rep list of Customers")
                          : representatives("Prn:SalesPersonVendorName", "Sales Representive with Vendor Listing",
                                            "Printing Sales Rep Vendor List");
    l.groups = {{.field = "SAL:SalesNo",
                 .cells = rep_cells(),
                 .widths = kRepWidths,
                 .captions = true}};
    l.captions_in_header = false;
    l.detail_printed = false;  // the representative is the group's heading; the accounts are the lines
    // Used for both the headings and the account lines, which are declared apart and would drift
    // out of line if only one changed.
    const int widths[] = {1300, 3000, 2000, 1200};
    if (customers) {
        l.columns = {{.caption = "Customer #", .width = widths[0]}, {.caption = "Name/Company", .width = widths[1]},
                     {.caption = "Phone #", .width = widths[2]}, {.caption = "Balance", .width = widths[3], .right = true}};
        // The hook puts the current representative's number into the customer key, which selects
        // the accounts listed under that heading.
        l.children = {{.file = "CUSTOMER", .key = "CUS:SalesNo_Key", .prime = [] { CUS.SalesNo = SAL.SalesNo; },
                       .columns = {{.width = widths[0], .cell = {.field = "CUS:CustomerNo"}},
                                   {.width = widths[1], .cell = {.field = "CUS:Customer"}, .below = {{.field = "CUS:Company"}}},
                                   {.width = widths[2], .cell = {.field = "CUS:PhoneNo"}},
                                   {.width = widths[3], .cell = {.field = "CUS:Balance", .picture = "@n-12.2"}, .right = true}}}};
    } else {
        l.columns = {{.caption = "Account #", .width = widths[0]}, {.caption = "Vendor", .width = widths[1]},
                     {.caption = "Phone #", .width = widths[2]}, {.caption = "Balance", .width = widths[3], .right = true}};
        // Works as the customer branch does, through the vendor file's own key, with a name of one
        // line.
        l.children = {{.file = "VENDOR", .key = "VEN:SalesNo_Key", .prime = [] { VEN.SalesNo = SAL.SalesNo; },
                       .columns = {{.width = widths[0], .cell = {.field = "VEN:AccountNo"}},
                                   {.width = widths[1], .cell = {.field = "VEN:Vendor"}},
                                   {.width = widths[2], .cell = {.field = "VEN:PhoneNo"}},
                                   {.width = widths[3], .cell = {.field = "VEN:Balance", .picture = "@n12.2"}, .right = true}}}};
    }
    return l;
}

// The order agrees with the registration entries at the end; the two flags give the report on all
// invoices before the paid one, and customers before vendors.
std::vector<Listing> make_members() {
    return {period(Period::Annual), period(Period::DailyWeekly), period(Period::Monthly), invoice_totals(false),
            invoice_totals(true),   stock_totals(),              by_name(),              with_accounts(true),
            with_accounts(false)};
}

}  // namespace

// A function's static is made on first use, so the table does not depend on the order in which
// source files are initialised.
const std::vector<Listing>& rep_listings() {
    static const std::vector<Listing> members = make_members();
    return members;
}

const Listing* rep_listing(const std::string& name) { return sales::member(rep_listings(), name); }

namespace {
// Expects a name that is in the table, as the pointer found is used without a test.
void run_member(const char* name) { listing::run(*rep_listing(name)); }
}  // namespace

void PRN_SALESPERSONTOTALANNUAL() { run_member("PRN:SALESPERSONTOTALANNUAL"); }
void PRN_SALESPERSONTOTALDAILYWEEKLY() { run_member("PRN:SALESPERSONTOTALDAILYWEEKLY"); }
void PRN_SALESPERSONTOTALMONTHLY() { run_member("PRN:SALESPERSONTOTALMONTHLY"); }
void PRN_SALESPERSONTOTALINVOICE() { run_member("PRN:SALESPERSONTOTALINVOICE"); }
void PRN_SALESPERSONTOTALPAIDINVOICE() { run_member("PRN:SALESPERSONTOTALPAIDINVOICE"); }
void PRN_SALESPERSONTOTALSTOCKNO() { run_member("PRN:SALESPERSONTOTALSTOCKNO"); }
void PRN_SALESPERSONNAME() { run_member("PRN:SALESPERSONNAME"); }
void PRN_SALESPERSONCUSTOMERNAME() { run_member("PRN:SALESPERSONCUSTOMERNAME"); }
void PRN_SALESPERSONVENDORNAME() { run_member("PRN:SALESPERSONVENDORNAME"); }

namespace {
// Runs while the program loads. An entry with an empty menu and caption still carries its name and
// procedure.
const bool registered = [] {
    // The totals of tagged representatives start from the selection window (Setup); the menu
    // lists the representatives themselves.
    const MenuPlace entries[] = {
        {"PRN:SALESPERSONTOTALANNUAL", "", "", PRN_SALESPERSONTOTALANNUAL},
        {"PRN:SALESPERSONTOTALDAILYWEEKLY", "", "", PRN_SALESPERSONTOTALDAILYWEEKLY},
        {"PRN:SALESPERSONTOTALMONTHLY", "", "", PRN_SALESPERSONTOTALMONTHLY},
        {"PRN:SALESPERSONTOTALINVOICE", "", "", PRN_SALESPERSONTOTALINVOICE},
        {"PRN:SALESPERSONTOTALPAIDINVOICE", "", "", PRN_SALESPERSONTOTALPAIDINVOICE},
        {"PRN:SALESPERSONTOTALSTOCKNO", "", "", PRN_SALESPERSONTOTALSTOCKNO},
        {"PRN:SALESPERSONNAME", "Reports|Sales Representatives", "Sales Representatives by Name", PRN_SALESPERSONNAME},
        {"PRN:SALESPERSONCUSTOMERNAME", "Reports|Sales Representatives", "Sales Representatives with Customers", PRN_SALESPERSONCUSTOMERNAME},
        {"PRN:SALESPERSONVENDORNAME", "Reports|Sales Representatives", "Sales Representatives with Vendors", PRN_SALESPERSONVENDORNAME},
    };
    register_in_menus(entries);
    return true;
}();
}  // namespace

}  // namespace reports
