// The demonstration report, declared on the listing layer: stock items by region and category
// with their sums, a bar code and a wrapping description per item, a count and a grand total.
#include "reports/listing/demo.h"

#include "platform/rt/print/demo_items.h"
#include "platform/rt/procedures.h"
#include "reports/listing/listing.h"

namespace reports {

namespace {

using namespace listing;
namespace pr = rt::print;

// The row being printed: compute_rows overwrites it and the value functions below read it, so a
// cell's value holds only until the next row is computed. Each thread has its own, since the
// declaration itself is shared.
thread_local pr::DemoItem item;
constexpr int kItems = 120;

Value amount() { return Value(item.quantity * item.price); }

}  // namespace

const Listing& demo_listing() {
    // Built on the first call and kept until the program ends, so a frame may hold a reference to
    // it.
    static const Listing l = [] {
        Listing l;
        l.procedure = "Demonstration Report";
        l.title = "Demonstration Report";
        l.legend = "Stock by region and category";
        l.progress = "Printing the Demonstration";
        l.logo = [] { return Value(pr::demo_logo()); };
        l.page_frame = true;
        // Row 119 fills item and returns true; row 120 returns false and leaves item as it was.
        // The bound is tested before n is narrowed to int.
        l.compute_rows = [](int64_t n) {
            if (n >= kItems) return false;
            item = pr::demo_item(int(n));
            return true;
        };
        l.computed_rows = kItems;
        // The bar code line puts asterisks round the code, the start and stop marks of Code 39:
        // "A1" becomes "*A1*". With every column shown the widths add up to 7500.
        l.columns = {
            {.caption = "Item", .width = 1400, .cell = {.value = [] { return Value(item.code); }, .name = "?CODE"},
             .below = {{.value = [] { return Value("*" + item.code + "*"); }, .name = "?BARCODE",
                        .font = pr::Font{"Free 3 of 9", 18, pr::FONT::regular, pr::COLOR_BLACK}}},
             .sum = Sum::Count, .in_groups = {.shown = false}},
            {.caption = "Description", .width = 3100,
             .cell = {.value = [] { return Value(item.description); }, .wrap = true, .name = "?DESCRIPTION"}},
            {.caption = "Qty", .width = 700, .cell = {.value = [] { return Value(int64_t(item.quantity)); }, .picture = "@n6", .name = "?QTY"},
             .right = true},
            {.caption = "Price", .width = 1100, .cell = {.value = [] { return Value(item.price); }, .picture = "@n10.2", .name = "?PRICE"}},
            {.caption = "Amount", .width = 1200, .cell = {.value = amount, .picture = "@n14.2", .name = "?AMOUNT"}, .sum = Sum::Shown},
        };
        l.groups = {
            {.key = [] { return Value(item.region); }, .header = "Region:", .footer = "Total for region"},
            {.key = [] { return Value(item.category); }, .header = "Category:", .footer = "Category total"},
        };
        l.totals = true;
        l.totals_label = "Grand total";
        return l;
    }();
    return l;
}

void PRN_DEMO() { listing::run(demo_listing()); }

namespace {
// Initialised for its side effect: the procedure is registered during static initialisation, under
// the name "PRN:DEMO".
const bool registered = rt::register_procedure({"PRN:DEMO", "Reports", "Demonstration Report", PRN_DEMO});
}  // namespace

}  // namespace reports
