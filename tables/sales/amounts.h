#pragma once
// The amounts of a sales document, without windows or files: the amounts and taxes of one line,
// the sums of the lines, the tax rates taken from the customer, and the document's totals, for
// each of the six tax systems. Percentages are numbers of percent (7 means 7 %); tax rates are
// fractions applied by multiplication.
//
//   LineRules r = line_rules(SET, INV, CUS);
//   double discounted = compute_line(DEC, r);          // the line form, after every event
//   LineSums s = sum_lines(lines);                      // the document, at every reload
//   compute_totals(INV, s, document_rules(SET, CUS, insert));  // after every event
#include <string_view>
#include <vector>

#include "data/dictionary/records.h"
#include "data/tax/tax_system.h"

namespace tables::sales {

using data::TaxSystem;
using data::tax_system;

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
    int32_t items = 0;
};
LineSums sum_lines(const std::vector<DescriptionRecord>& lines);
// Adds one line (for callers that walk the file).
void add_line(LineSums& sums, const DescriptionRecord& line);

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
// the discount, the taxes (shipping taxed only when the document says so), the invoice total
// (to 0.001), the payment taken from an applied customer credit and the amount owed (to 0.01).
// Returns the discount shown beside the subtotal.
double compute_totals(InvoiceRecord& doc, const LineSums& sums, const DocumentRules& rules);

// The recurring flag follows the cycle: set while a cycle other than "None" is chosen. A
// document carried over by the closeout (2) keeps its flag.
void recurring_flag(InvoiceRecord& doc);

}  // namespace tables::sales
