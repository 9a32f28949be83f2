#pragma once
// The stock tests' folders made as a clerk's saves make them: stock received on the stock form,
// units left on back order by a sale, and the folder held to the product's check.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/rt/date.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"

namespace stock_postings {

// The folder of the current directory as the postings left it.
inline void expect_checked(const std::string& what) {
    ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "") << what;
}

// `units` of a stored item received on the stock form (its received-stock row, its on hand).
inline bool receive_stock(const std::string& stock_no, double units, int32_t date = 0) {
    const StockRecord stored = test_posting::stock_on_file(stock_no);
    if (rt::CLIP(stored.StockNo).empty()) return false;
    for (auto* m : {ACCESS_STOCK, ACCESS_SPECIAL, ACCESS_STSTREND, ACCESS_TOTALINV}) m->Open();
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&STOCK, &SPECIAL, &STSTREND, &TOTALINV});
        ok = tx &&
             !postings::inventory::save_item(stored, stock_no, units, {{units, date ? date : rt::TODAY()}}) &&
             tx.commit();
    }
    for (auto* m : {ACCESS_TOTALINV, ACCESS_STSTREND, ACCESS_SPECIAL, ACCESS_STOCK}) m->Close();
    return ok;
}

// A stored item left with `units` on back order by a sale to `customer` of more than it had on
// hand, then counted back to what it had (the mass change's count): its back order is the line's.
// Returns the invoice's number, 0 when a posting failed.
inline int32_t leave_on_back_order(const std::string& stock_no, double units, const std::string& customer) {
    const double on_hand = test_posting::stock_on_file(stock_no).AmountInStock;
    InvoiceRecord doc{};
    doc.CustomerNo = customer;
    doc.SalesmanNo = "boss";
    std::vector<DescriptionRecord> lines(1);
    lines[0].StockNo = stock_no;
    lines[0].QUANTITY = std::max(on_hand, 0.0) + units;
    lines[0].PRICE = 1;
    lines[0].DESCRIPTION = "Item " + stock_no;
    const int32_t no = test_posting::post_invoice(doc, lines);
    if (no == 0 || !test_posting::count_item(stock_no, on_hand)) return 0;
    return no;
}

}  // namespace stock_postings
