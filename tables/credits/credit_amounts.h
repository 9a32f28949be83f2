#pragma once
// The amounts of a credit memo: one line's amounts, taxes and restocking charge, and the memo's
// totals from its lines, through the same rules as the invoice it credits (tables/sales/amounts.h),
// so a memo of a whole invoice credits exactly what the invoice charged. Percentages are numbers
// of percent; tax rates are fractions.
#include <string>
#include <vector>

#include "data/dictionary/records.h"
#include "tables/sales/amounts.h"

namespace tables::credits {

using sales::TaxSystem;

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
// whose discount was an amount.
bool memo_discount_percent(const CreditRecord& memo);

// Computes the line's amount (before its discount, as an invoice line keeps it), cost, discount,
// taxes, labor, restocking amount and total. Returns the amount after discount ("Discount
// Total:"). Under "Canadian (GST/PST)" a labor line gives the memo's labor rate in `labor_rate`.
double compute_credit_line(CrscriptionRecord& line, const CreditLineRules& rules, double* labor_rate = nullptr);

// The discount still to come off a line's amount: its discount amount, unless the amount is
// already after it (as older memos stored lines with an item discount).
double pending_discount(const CrscriptionRecord& line);

// Sums of a memo's lines.
using CreditSums = sales::LineSums;
CreditSums sum_credit_lines(const std::vector<CrscriptionRecord>& lines);

struct CreditRules {
    TaxSystem system = TaxSystem::Other;
    bool pst_on_gst = false;
    bool tax_shipping = false;  // the shipping credited carries its tax
};

// The memo's totals from its line sums: subtotal, cost, restocking, discount, taxes and the total
// credit, in cents. Returns the discount shown beside the subtotal.
double compute_credit_totals(CreditRecord& memo, const CreditSums& sums, const CreditRules& rules);
inline double compute_credit_totals(CreditRecord& memo, const CreditSums& sums, TaxSystem system) {
    return compute_credit_totals(memo, sums, CreditRules{.system = system});
}

// The memo's tax rates from the customer and the company setup, and its tax-number line
// (only when blank) from the customer's and the company's numbers.
void credit_rates_from_customer(CreditRecord& memo, const CustomerRecord& customer, const SetUpRecord& setup,
                                const std::string& company_number);

}  // namespace tables::credits
