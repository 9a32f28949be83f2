#pragma once
// The amounts of a credit memo, without windows or files: one line's amounts, taxes and
// restocking charge, and the memo's totals from its lines, for each tax system. Percentages are
// numbers of percent; tax rates are fractions.
#include <vector>

#include "data/dictionary/records.h"
#include "tables/sales/amounts.h"

namespace tables::credits {

using sales::TaxSystem;

struct CreditLineRules {
    TaxSystem system = TaxSystem::Other;
    double customer_discount = 0;  // the memo's discount, in percent
    double tax_rate = 0, gst_rate = 0, county_rate = 0, city_rate = 0;
    bool pst_on_gst = false;       // the customer's "Figure PST on GST."
    bool restock_percent = false;  // the restocking fee is a percentage
};
CreditLineRules credit_line_rules(const SetUpRecord& setup, const CreditRecord& memo, const CustomerRecord& customer);

// Computes the line's amount, cost, discount, taxes, labor, restocking amount and total.
// Returns the amount after discount ("Discount Total:"). Under "Canadian (GST/PST)" a labor line
// gives the memo's labor rate in `labor_rate` when given.
double compute_credit_line(CrscriptionRecord& line, const CreditLineRules& rules, double* labor_rate = nullptr);

// Sums of a memo's lines.
struct CreditSums {
    double retail = 0, cost = 0, restocking = 0, discount = 0;
    double tax = 0, gst = 0, county_tax = 0, city_tax = 0;
};
CreditSums sum_credit_lines(const std::vector<CrscriptionRecord>& lines);

// The memo's totals from its line sums: subtotal, cost, restocking, discount, taxes and the total
// credit (to 0.01). Returns the discount shown beside the subtotal.
double compute_credit_totals(CreditRecord& memo, const CreditSums& sums, TaxSystem system);

// The memo's tax rates from the customer and the company setup, and its tax-number line
// (only when blank) from the customer's and the company's numbers.
void credit_rates_from_customer(CreditRecord& memo, const CustomerRecord& customer, const SetUpRecord& setup,
                                const std::string& company_number);

}  // namespace tables::credits
