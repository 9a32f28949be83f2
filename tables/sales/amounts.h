#pragma once
// The amounts of every sales and purchase document, without windows or files: the amounts and
// taxes of one line, the sums of the lines, the tax rates taken from the customer, and the
// document's totals, for each of the six tax systems. Invoices, quotes, credit memos and purchase
// orders all go through document_amounts(), so one set of lines gives the same taxes and total
// on each of them. Percentages are numbers of percent (7 means 7 %); tax rates are fractions
// applied by multiplication.
//
// Money is whole cents: a line's amount, discount and each of its taxes are rounded to the cent
// where they are computed, the document adds rounded parts, so its printed parts add up to its
// total and nothing below a cent reaches a ledger or a balance.
//
//   LineRules r = line_rules(SET, INV, CUS);
//   double discounted = compute_line(DEC, r);          // the line form, after every event
//   LineSums s = sum_lines(lines);                      // the document, at every reload
//   compute_totals(INV, s, document_rules(SET, CUS, insert));  // after every event
#include <string>
#include <string_view>
#include <vector>

#include "data/dictionary/records.h"
#include "data/tax/tax_system.h"

namespace tables::sales {

using data::TaxSystem;
using data::tax_system;

// The rates a document charges.
struct Rates {
    TaxSystem system = TaxSystem::Other;
    double tax = 0, gst = 0, county = 0, city = 0;
    bool pst_on_gst = false;  // the customer's (or vendor's) "Figure PST on GST."
};
// The four taxes of a line or a document.
struct Taxes {
    double tax = 0, gst = 0, county = 0, city = 0;
};
// The taxes on a base, each rounded to the cent. Other charges none.
Taxes taxes_on(double base, bool taxable, bool gst_taxable, const Rates& rates);
// The taxes a document's total adds under its tax system.
double taxes_in_total(const Taxes& taxes, TaxSystem system);

// The amount, discount and taxes of one item line.
struct ItemAmounts {
    double amount = 0, discount = 0, discounted = 0;
    Taxes taxes;
};
// `percent` is the discount that applies to the line (the document's percentage or the line's own).
ItemAmounts item_amounts(double quantity, double price, double percent, bool taxable, bool gst_taxable,
                         const Rates& rates);

// What a line's amounts depend on besides the line itself.
struct LineRules {
    TaxSystem system = TaxSystem::Other;
    double customer_discount = 0;  // the document's discount
    bool percent = true;           // the document's discount is a percentage
    double tax_rate = 0, gst_rate = 0, county_rate = 0, city_rate = 0;
    bool pst_on_gst = false;        // the customer's "Figure PST on GST."
    bool charge_backorders = false; // back-ordered units are charged on this document
    bool graduated = false;
    double graduated_base = 0, graduated_over = 0;
};
LineRules line_rules(const SetUpRecord& setup, const InvoiceRecord& doc, const CustomerRecord& customer);
// The discount in percent that applies to a line: the document's percentage when it has one,
// else the line's own. A discount by amount is taken off the whole document, after the lines'.
double line_percent(double document_discount, bool document_percent, double line_discount);

// Computes the line's amount, cost, discount, taxes, labor and total price. Returns the amount
// after discount ("Discount Total:"). Under "Canadian (GST/PST)" a labor line also gives the
// document's labor rate, left in `labor_rate` when given. Under Other nothing is computed.
double compute_line(DescriptionRecord& line, const LineRules& rules, double* labor_rate = nullptr);

// Sums of a document's lines.
struct LineSums {
    double labor = 0, cost = 0, retail = 0, weight = 0;
    double tax = 0, county_tax = 0, city_tax = 0, gst = 0;
    double discount = 0;     // sum of the lines' discount amounts
    double non_taxable = 0;  // amount of the lines that are not taxable
    double taxable = 0;      // amount after discount of the taxable lines
    double gst_taxable = 0;  // amount after discount of the GST-taxable lines
    double restocking = 0;   // restocking charges of a credit memo's lines
    int32_t items = 0;
};
LineSums sum_lines(const std::vector<DescriptionRecord>& lines);
// Adds one line (for callers that walk the file).
void add_line(LineSums& sums, const DescriptionRecord& line);

// What a document adds to its lines.
struct DocumentInput {
    Rates rates;
    double discount = 0;          // the document's discount as typed
    bool percent = true;          // ... a percentage (the lines carry it), else an amount
    double shipping = 0;
    bool tax_shipping = false;
    double cod = 0;
    bool tax_in_price = false;        // the line amounts include their tax and their discount
};
struct DocumentAmounts {
    double discount = 0;        // every discount: the lines' and the document's
    double after_discount = 0;  // the subtotal less every discount
    Taxes taxes;
    double total = 0;
};
// A discount by amount comes off the taxable part first, so it lowers the taxes by its own
// tax; shipping is taxed when the document says so. Every part is in cents and the total is
// their sum.
DocumentAmounts document_amounts(const LineSums& sums, const DocumentInput& input);

// Takes the document's tax rates and labor rate from the customer and the company setup.
void rates_from_customer(InvoiceRecord& doc, const CustomerRecord& customer, const SetUpRecord& setup);

struct DocumentRules {
    TaxSystem system = TaxSystem::Other;
    bool pst_on_gst = false;      // the customer's "Figure PST on GST."
    // A new document on which no payment was recorded yet: an applied credit is its payment.
    bool insert = false;
};
DocumentRules document_rules(const SetUpRecord& setup, const CustomerRecord& customer, bool insert);

// Fills the document's totals from the line sums: the subtotal, cost, labor, weight and count,
// the discount, the taxes, the invoice total, the payment taken from an applied customer credit
// and the amount owed. Returns the discount shown beside the subtotal.
double compute_totals(InvoiceRecord& doc, const LineSums& sums, const DocumentRules& rules);

// Whether the lines' stored amounts follow the document's discount and rates: false when the
// lines must be computed again (a discount or a rate changed after they were entered).
bool lines_current(const std::vector<DescriptionRecord>& lines, const InvoiceRecord& doc, const LineRules& rules);

// The recurring flag follows the cycle: set while a cycle other than "None" is chosen. A
// document carried over by the closeout (2) keeps its flag.
void recurring_flag(InvoiceRecord& doc);

}  // namespace tables::sales

namespace tables::sales {
// A number picture ("@n-12.2", "@n~$~-15.2", "@n-13.5") made wide enough for the largest amount
// a document holds (8 digits before the point, with grouping and a sign); a wider one, or a text
// that is not a number picture, comes back unchanged.
std::string amount_picture(const std::string& picture);
}  // namespace tables::sales
