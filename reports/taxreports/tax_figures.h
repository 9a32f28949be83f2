#pragma once
// What an invoice adds to a tax consolidation, computed once for every tax report: its lines
// split into taxable and non-taxable sales, its shipping and labour by the company setup, its
// discount by amount, and its four taxes less those of its credit memos. The period's invoices
// are gathered in steps (so the progress window keeps answering), then ordered for the report.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/dictionary/records.h"
#include "data/managers/record_query.h"
#include "domain/amounts.h"
#include "domain/money.h"

namespace reports::tax {

// In cents: a consolidation's totals are the sums of the figures its lines print.
struct InvoiceFigures {
    domain::Money non_taxable, taxable;          // sales
    domain::Money gst, tax, county, city;        // taxes, less the credit memos'
};

// Taxable when one of its four taxes is above 0 (the line's flags are not consulted).
bool line_taxable(const DescriptionRecord& line);
// An invoice's lines: what they charge before tax after their own discounts, taxable and not.
struct LineSums {
    domain::Money taxable, other;
};
void add_line(LineSums& sums, const DescriptionRecord& line);
// The invoice's own parts: its lines' sales, shipping (taxable when the setup taxes shipping),
// labour (when the setup taxes labour) and its four taxes.
void add_invoice(InvoiceFigures& f, const InvoiceRecord& invoice, const SetUpRecord& setup);
// An invoice's discount by amount comes off its taxable sales first, the rest off the others,
// as the invoice took it off (the lines carry a percentage themselves). The discount is what the
// invoice's lines lose to its stored subtotal after discount: the sales are what it charged.
// Where prices include the tax (`tax_in_price`) all of it comes off the taxable sales; a
// subtotal above its lines stays with the taxable sales where there are any.
void take_discount(InvoiceFigures& f, domain::Money by_amount, bool tax_in_price = false);
// A credit memo lowers the taxes of its invoice; a voided one lowers nothing.
void add_credit(InvoiceFigures& f, const CreditRecord& memo);

// How a consolidation groups its invoices.
enum class Grouping { State, Country, County, Company, None };
// Which invoices it takes: a range of days, the month of the start date, the months from the
// start date's through the end date's, or a range of days of invoices paid in full.
enum class Period { Days, Month, Months, PaidDays };

// The first and last day a period covers (a handed-over query aside).
std::pair<int32_t, int32_t> period_days(Period p, int32_t start, int32_t end);

// One invoice of the consolidation with its figures and what it is grouped and ordered by.
struct TaxRow {
    int32_t customer = -1;  // the customer's entry in the collector (-1: total sale)
    int32_t invoice = 0, date = 0;
    domain::Money after_discount;  // the invoice's subtotal after every discount (its sales)
    LineSums lines;
    InvoiceFigures f;
};

struct Selection {
    Grouping grouping = Grouping::None;
    Period period = Period::Days;
    int32_t start = 0, end = 0;   // the period, copied when the run starts
    // A handed-over query in place of the period (over INVOICE and CUSTOMER); null: none.
    const data::RecordQuery* query = nullptr;
};

// Gathers the selected invoices of the files open on this thread. Voided invoices and quotes
// are never taken, whatever the query says.
class Collector {
public:
    Collector(Selection s, const SetUpRecord& setup);
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;
    // One step of the work; false when the rows are complete and ordered.
    bool step();
    const std::vector<TaxRow>& rows() const { return rows_; }
    // The row's group: the customer's state, country, county or company as stored ("" none).
    const std::string& group(const TaxRow& row) const;
    // Steps and rows a run of the open files may take at most (for the progress bar).
    int64_t estimate() const;
    // The gathering stopped on a fault: a read that failed (warned at once, as a report warns of
    // it) or a query that could not be evaluated on a row (`fault` says it, for the caller).
    bool stopped() const { return stopped_; }
    const std::string& fault() const { return fault_; }

private:
    bool stop(std::string fault);
    bool read_failed(const char* file);

    struct Walk;
    std::unique_ptr<Walk> walk_;
    std::vector<TaxRow> rows_;
    bool stopped_ = false;
    std::string fault_;
};

}  // namespace reports::tax
