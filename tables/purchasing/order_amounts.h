#pragma once
// The amounts of a purchase order line and of the order, by the company's tax system.
#include "data/dictionary/dictionary.h"

namespace tables::purchasing {

// Sets the line's amount, discount, taxes and total with tax from its quantity, cost and
// discount and the order's rates; returns the discounted amount (0 without a discount).
double line_amounts(PurDescriptionRecord& line, const PurOrderRecord& order, const VendorRecord& vendor,
                    const SetUpRecord& set);

// The sums over an order's lines that its totals are built from.
struct OrderSums {
    double cost = 0, discount = 0, tax = 0, gst = 0, county = 0, city = 0;
    int32_t lines = 0;
};
OrderSums sum_order_lines(int32_t order_no);

// The order's cost, discount and line count from the sums, then its taxes (shipping taxed when
// the order says so), total due rounded to the cent and amount owed.
void order_totals(PurOrderRecord& order, const OrderSums& sums, const VendorRecord& vendor, const SetUpRecord& set);

}  // namespace tables::purchasing
