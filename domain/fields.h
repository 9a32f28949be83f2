#pragma once
// One reader for each stored money field whose meaning a caller might work out again: a report,
// a document or a routine reads a stored figure through these, never by its own guess. What each
// field holds is in README.md.
#include "data/dictionary/records.h"
#include "domain/amounts.h"
#include "domain/money.h"

namespace domain {

// ---- lines ----

// What a line charges before tax: its amount less its own discount (not its share of a
// discount by amount).
double line_net(const DescriptionRecord& line);
double line_net(const CrscriptionRecord& line);

// ---- invoices and quotes ----

// The sales of an invoice after every discount (INV:TOTALDISCOUNT holds the subtotal after them).
double net_sales(const InvoiceRecord& invoice);
// Every discount the invoice took off its subtotal (INV:RETAIL less INV:TOTALDISCOUNT).
double invoice_discount(const InvoiceRecord& invoice);
// Every discount a credit memo took off its subtotal (CRE:RETAIL less CRE:TOTALDISCOUNT).
double memo_discount(const CreditRecord& memo);
// What the invoice's discount by amount takes off its amounts (without tax, where the firm's
// prices include the tax it was typed with); 0 for a percentage (the lines carry that one).
double amount_discount(const InvoiceRecord& invoice, TaxSystem system);
// What a document still owes: a quote and a void invoice owe nothing.
double amount_owed(const InvoiceRecord& invoice);
// Paid in full: nothing owed under the tolerant comparison of REAL values (an overpaid invoice
// is not), and a quote or a void invoice never.
bool paid_in_full(const InvoiceRecord& invoice);
// The one writer of what a document has paid and owes: `paid` and what its total leaves of it
// (domain::owed), both whole cents, so an invoice paid in parts owes exactly 0.00.
void set_paid(InvoiceRecord& invoice, Money paid);
void set_paid(PurOrderRecord& order, Money paid);

// A discount by amount taken off the taxable part first and the rest off the other part.
struct DiscountSplit {
    double taxable = 0, other = 0;
};
DiscountSplit split_discount(double discount, double taxable);

// ---- a stored document as it prints ----

// A stored document's figures, whatever its kind.
struct DocumentFigures {
    double retail = 0;          // the subtotal of its lines
    double after_discount = 0;  // the subtotal after every discount
    double labor = 0, shipping = 0, cod = 0, restocking = 0;
    double labor_tax = 0;  // the tax its labor carries (shown with the labor where prices include the tax)
    Taxes taxes;
    double total = 0, paid = 0;
    TaxSystem system = TaxSystem::Other;
    bool tax_in_price = false;  // shown with the tax in the prices (a vendor's never are)
};
DocumentFigures document_figures(const InvoiceRecord& invoice, TaxSystem system);
DocumentFigures document_figures(const CreditRecord& memo, TaxSystem system);
DocumentFigures document_figures(const PurOrderRecord& order, TaxSystem system);

// Whether a line prints after its own discount: unless the document's percentage gives every line
// its discount (the footer shows that one). Where prices include the tax a line prints with its
// tax, after its own discount, or whole when the footer takes the document's percentage off.
bool line_prints_net(double line_percent, bool document_percent, double document_discount, TaxSystem system);
// The line's amount as it prints, in the document's currency (rate 1 for the company's own):
// `taxes` are the line's own, shown with it where prices include the tax.
double printed_line(double amount, double own_discount, double taxes, bool net, TaxSystem system, double rate);
// A purchase order line as it prints, before conversion: after its own discount when it has one,
// else its whole cost (the footer takes the vendor's discount off).
double printed_order_line(const PurDescriptionRecord& line);

// The Total Price a line form shows beside the parts it shows: the line's amount after its
// discount (`discounted`) and each of its taxes the system adds, each to the cent, so the figures
// of the form add up (the line's stored total keeps its fractions).
double shown_line_total(double discounted, const Taxes& taxes, TaxSystem system);

// The footer of a document in its currency: each part converted and rounded to the cent, the
// discount what takes the printed lines' subtotal to the subtotal after discount, and the total
// the sum of the printed parts, so the footer adds up whatever the rate. Where prices include the
// tax, the lines, the subtotals and the labor show it, the tax lines say what it held, and the
// total adds none.
struct PrintedFooter {
    double subtotal = 0, discount = 0, after_discount = 0;
    double labor = 0, shipping = 0, cod = 0, restocking = 0;
    Taxes taxes;
    double total = 0, paid = 0, owed = 0;
};
// `lines` is the sum of the document's lines as they print before conversion (printed_line at
// rate 1, not rounded).
PrintedFooter printed_footer(const DocumentFigures& doc, double lines, double rate);

}  // namespace domain
