#pragma once
// The amounts of every document kind (invoice, quote, credit memo, purchase order) under the six
// tax systems, as plain functions over records: one line's amount, discount and taxes; the sums
// of a document's lines; the document's discount, taxes and total. One set of lines gives the
// same figures on each kind, so a credit memo of a whole invoice credits exactly what the
// invoice charged. Percentages are numbers of percent (7 means 7 %); tax rates are fractions.
//
// Rounding: a line's amount (quantity times price) and a labor charge are whole cents; a line's
// discount and taxes are kept as computed. A document adds its lines' figures as they are and
// rounds each discount and each tax once, to the cent, and its total is the sum of its rounded
// parts: the printed parts add up to the printed total, and nothing below a cent reaches a
// ledger or a balance. What each stored field means is in README.md.
//
// A stored line amount means the same under every tax system: before the line's discount, without
// its tax. Prices that include the tax ("Australia (GST)") are a matter of showing: a document
// shows each line with its tax (AMOUNTWITHTAX) and takes a typed discount by amount as including
// the tax; what is stored reads as under any other system.
//
//   LineRules r = line_rules(SET, INV, CUS);
//   compute_line(DEC, r);                              // the line form, after every event
//   LineSums s = sum_lines(lines);                      // the document, at every reload
//   compute_totals(INV, s, document_rules(SET, CUS, insert));
#include <cstdint>
#include <string>
#include <vector>

#include "data/dictionary/records.h"
#include "data/tax/tax_system.h"

namespace domain {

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
// The taxes on a base, as computed (not rounded). Other charges none.
Taxes taxes_on(double base, bool taxable, bool gst_taxable, const Rates& rates);
// The taxes a document's total adds under its tax system (GST only beside PST).
double taxes_in_total(const Taxes& taxes, TaxSystem system);

// The amount (whole cents), discount and taxes (as computed) of one item line.
struct ItemAmounts {
    double amount = 0, discount = 0, discounted = 0;
    Taxes taxes;
};
// `percent` is the discount that applies to the line (the document's percentage or the line's own).
ItemAmounts item_amounts(double quantity, double price, double percent, bool taxable, bool gst_taxable,
                         const Rates& rates);

// ---- invoice and quote lines ----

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

// ---- credit memo lines ----

struct CreditLineRules {
    TaxSystem system = TaxSystem::Other;
    double customer_discount = 0;  // the memo's discount
    bool percent = true;           // ... a percentage (an amount only as copied from an invoice)
    double tax_rate = 0, gst_rate = 0, county_rate = 0, city_rate = 0;
    bool pst_on_gst = false;       // the customer's "Figure PST on GST."
    bool restock_percent = false;  // the restocking fee is a percentage
};
CreditLineRules credit_line_rules(const SetUpRecord& setup, const CreditRecord& memo, const CustomerRecord& customer);
// Whether the memo's discount is a percentage: always, unless it was copied from an invoice
// whose discount was an amount (its lines then carry their shares of it).
bool memo_discount_percent(const CreditRecord& memo);
// Computes the line's amount (before its discount, as an invoice line keeps it), cost, discount,
// taxes, labor, restocking amount and total. Returns the amount after discount. Under
// "Canadian (GST/PST)" a labor line gives the memo's labor rate in `labor_rate`.
double compute_credit_line(CrscriptionRecord& line, const CreditLineRules& rules, double* labor_rate = nullptr);

// ---- purchase order lines ----

// Sets the line's amount, discount, taxes and total with tax from its quantity, cost and
// discount and the order's rates; returns the discounted amount (0 without a discount).
double order_line_amounts(PurDescriptionRecord& line, const PurOrderRecord& order, const VendorRecord& vendor,
                          const SetUpRecord& setup);

// ---- the sums of a document's lines ----

struct LineSums {
    double labor = 0, cost = 0, retail = 0, weight = 0;
    double tax = 0, county_tax = 0, city_tax = 0, gst = 0;  // the lines' taxes as computed
    double discount = 0;    // the lines' own discounts still to come off their amounts
    double restocking = 0;  // restocking charges of a credit memo's lines
    int32_t items = 0;
    // The item lines' amounts after their own discounts, and the shares of a discount by amount
    // they carry, by their flags: [taxable][GST taxable].
    double net[2][2] = {};
    double shared[2][2] = {};
};
void add_line(LineSums& sums, const DescriptionRecord& line);
void add_line(LineSums& sums, const CrscriptionRecord& line);
void add_line(LineSums& sums, const PurDescriptionRecord& line);
LineSums sum_lines(const std::vector<DescriptionRecord>& lines);
LineSums sum_credit_lines(const std::vector<CrscriptionRecord>& lines);

// A discount by amount is taken from the document's item lines: from the taxable ones first, in
// proportion to their amounts after their own discounts, and what exceeds them from the others
// in the same way. A line's share of it, by the sums of all the lines it was taken from.
double line_share(double discount, const LineSums& lines, double net, bool taxable);

// ---- the document ----

// What a document adds to its lines.
struct DocumentInput {
    Rates rates;
    double discount = 0;  // the document's discount as typed
    bool percent = true;  // ... a percentage (the lines carry it), else an amount
    double shipping = 0;
    bool tax_shipping = false;
    double cod = 0;
    bool tax_in_price = false;  // a discount by amount is typed with the tax in it
};
struct DocumentAmounts {
    double discount = 0;        // every discount: the lines' own, the document's, the shares
    double after_discount = 0;  // the subtotal less every discount
    Taxes taxes;                // each rounded once
    double shipping_tax = 0;    // the part of the taxes the shipping carries
    double total = 0;           // the sum of the rounded parts
};
// A discount by amount lowers the taxes of the lines it is taken from by their shares' tax;
// shipping is taxed when the document says so.
DocumentAmounts document_amounts(const LineSums& sums, const DocumentInput& input);

struct DocumentRules {
    TaxSystem system = TaxSystem::Other;
    bool pst_on_gst = false;  // the customer's "Figure PST on GST."
    // A new document on which no payment was recorded yet: an applied credit is its payment.
    bool insert = false;
};
DocumentRules document_rules(const SetUpRecord& setup, const CustomerRecord& customer, bool insert);

// Fills the invoice's (or quote's) totals from the line sums: the subtotal, cost, labor, weight
// and count, the discount, the taxes, the invoice total, the payment taken from an applied
// customer credit and the amount owed. Returns the discount shown beside the subtotal.
double compute_totals(InvoiceRecord& doc, const LineSums& sums, const DocumentRules& rules);

struct CreditRules {
    TaxSystem system = TaxSystem::Other;
    bool pst_on_gst = false;
    bool tax_shipping = false;  // the shipping credited carries its tax
};
// The memo's totals from its line sums: subtotal, cost, restocking, discount, taxes and the total
// credit (its COD charge included), in cents. Returns the discount shown beside the subtotal.
double compute_credit_totals(CreditRecord& memo, const LineSums& sums, const CreditRules& rules);
inline double compute_credit_totals(CreditRecord& memo, const LineSums& sums, TaxSystem system) {
    return compute_credit_totals(memo, sums, CreditRules{.system = system});
}
// A credit memo lowers what its customer owes, never raises it: a total below zero is not saved.
bool credit_total_allowed(const CreditRecord& memo);

// The order's cost, discount and line count from the sums of its lines, then its taxes
// (shipping taxed when the order says so), total due and amount owed.
void order_totals(PurOrderRecord& order, const LineSums& sums, const VendorRecord& vendor, const SetUpRecord& setup);

// Takes the document's tax rates and labor rate from the customer and the company setup.
void rates_from_customer(InvoiceRecord& doc, const CustomerRecord& customer, const SetUpRecord& setup);
// The memo's tax rates the same way, and its tax-number line (only when blank) from the
// customer's and the company's numbers.
void credit_rates_from_customer(CreditRecord& memo, const CustomerRecord& customer, const SetUpRecord& setup,
                                const std::string& company_number);

// Whether the lines' stored amounts follow the document's discount and rates: false when the
// lines must be computed again (a discount or a rate changed after they were entered).
bool lines_current(const std::vector<DescriptionRecord>& lines, const LineRules& rules);

// The recurring flag follows the cycle: set while a cycle other than "None" is chosen. A
// document carried over by the closeout (2) keeps its flag.
void recurring_flag(InvoiceRecord& doc);

}  // namespace domain
