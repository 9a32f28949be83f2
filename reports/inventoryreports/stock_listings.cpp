/*
 * Builds the table of stock listings, each a Listing value that says which file and key to walk
 * and what to select, print, group and total, and registers them as procedures. The builders
 * append to one vector; make_members runs them all on the first call of stock_listings(), and the
 * table is constant from then on. A registered procedure holds only a name, which stock_listing
 * turns into a listing when the procedure is called, and listing::run does the rest. The hooks
 * stored in a listing read the global record buffers at the moment they run, so its lookups and
 * uses must cover whatever they read.
 */
#include "reports/inventoryreports/stock_listings.h"
#include "reports/inventoryreports/stock_parts.h"

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/rt/error.h"
#include "platform/rt/file/view.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"

namespace reports {

using namespace listing;
using namespace stock_parts;

namespace {

// ---- on hand: a valuation of the goods on hand, serial numbers in stock under each item ----

struct OnHand {
    // The name stock_listing finds the listing by, ignoring case. It must be unique in the table,
    // as the first match wins, and must agree with the name in the registration list at the end.
    const char* procedure;
    const char* title;
    const char* progress;
    // Decides more than the order of the rows: on_hand compares this text to choose the groups,
    // the pictures and the column order, so a new key gets no group of its own until it is handled
    // there.
    const char* key;
    const char* first_caption;
    const char* first_field;
    const char* second_field;   // line 2 of the first column ("" none)
    // Prints the item's comments below its line; only the category listing goes without them.
    bool comments;
    // Looked at only when the key is not the category, manufacturer or vendor key, as those three
    // bring their own groups. Nothing then means no groups at all, as in the part number listing.
    enum Between { Nothing, RulePerItem, RulePerDescription } between;
    bool every_item;            // the whole stock, whatever its quantity
};

// vendor_stock takes the vendor row by its position, 3, so a row inserted above it, or a new
// order, has to be followed there.
const OnHand kOnHand[] = {
    {"Prn:InventoryOnHandCategory", "Inventory On Hand - Category", "Printing Inventory On Hand by Category",
     "STO:Catagory_Key", "Stock #/Location", "STO:StockNo", "", false, OnHand::Nothing, false},
    {"Prn:InventoryOnHandManufacturer", "Inventory On Hand - Manufacturer", "Printing Inventory On Hand by Manufacturer",
     "STO:Manufactur_Key", "Part #/Location", "STO:PartNo", "STO:Location", true, OnHand::Nothing, false},
    {"Prn:InventoryOnHandStockNo", "Inventory On Hand - Stock #", "Printing Inventory On Hand by Stock #",
     "STO:StockNo_Key", "Stock #/Location", "STO:StockNo", "STO:Location", true, OnHand::RulePerItem, false},
    {"Prn:InventoryOnHandVendor", "Inventory On Hand - Vendor", "Printing Inventory On Hand by Vendor",
     "STO:Vendor_Key", " Part #/Location", "STO:PartNo", "STO:Location", true, OnHand::Nothing, false},
    {"Prn:InventoryOnHandDescription", "Inventory On Hand - Description", "Printing Inventory On Hand by Description",
     "STO:Description_Key", "Stock #/Location", "STO:StockNo", "STO:Location", true, OnHand::RulePerDescription, false},
    {"Prn:InventoryOnHandPartNo", "Inventory On Hand - Part #", "Printing Inventory On Hand by Part #",
     "STO:PartNo_Key", "Part #/Location", "STO:PartNo", "STO:Location", true, OnHand::Nothing, false},
    {"Prn:InventoryOnHandStockNoPartNo", "Inventory On Hand - Stock #/Part #", "Printing Inventory On Hand by Part #",
     "STO:StockNo_Key", "Stock #/Part #", "STO:StockNo", "STO:PartNo", true, OnHand::RulePerItem, false},
    {"Prn:InventoryList", "Inventory Listing", "Printing Inventory On Hand by Stock #",
     "STO:StockNo_Key", "Stock #/Location", "STO:StockNo", "STO:Location", true, OnHand::RulePerItem, true},
};

// Turns one row of kOnHand into a listing. The columns come first, since the later steps change
// them in place, then the serial numbers under each item, the groups chosen by key, and the
// filter. vendor_stock calls it too and overrides parts of the result, so a change here reaches
// that listing as well.
Listing on_hand(const OnHand& m) {
    Listing l = stock(m.procedure, m.title, m.progress, m.key);
    // Compared as a std::string because == between two char pointers would compare addresses and
    // not text.
    const bool description = std::string(m.key) == "STO:Description_Key";
    const std::string money = description ? kMoney : kMoney5;

    Column first{.caption = m.first_caption, .width = 1500, .cell = f(m.first_field)};
    // The test reads the first character, so a listing without a second line gives an empty
    // string, never a null pointer.
    if (*m.second_field) first.below = {f(m.second_field)};
    // One line, cut at the column's edge: wrapping a description on every item of a long
    // valuation costs more than the rest of its line.
    Column desc{.caption = "Description", .width = 3000, .cell = f("STO:Description")};
    // The width of the leading column and the indent of the serial numbers below go together: 2700
    // here and 1500 otherwise. Changing one without the other moves the serial numbers out of line
    // with the second column.
    if (description) {
        // The description leads and the stock number follows it.
        desc.width = 2700;
        first.width = 1500;
        l.columns = {desc, first};
        l.columns[1].caption = "Stock #/Location";
    } else {
        l.columns = {first, desc};
    }
    const Column rest[] = {
        {.caption = "OH", .width = 800, .cell = f("STO:AmountInStock", kQuantity), .sum = Sum::Stored},
        {.caption = "Min/Max", .width = 800, .cell = f("STO:MinAmount", kQuantity),
         .below = {computed(maximum, "", "?STO:MAXAMOUNT")}, .right = true},
        {.caption = "Cost", .width = 950, .cell = f("STO:Cost", money), .values_shown = cost_shown, .caption2 = "Single"},
        {.caption = "", .width = 950, .cell = computed([] { return Value(extended_cost()); }, money, "?TOTALCOST"),
         .sum = Sum::Stored, .values_shown = cost_shown, .caption2 = "Total"},
        {.caption = "Price", .width = 950, .cell = f("STO:Retail", money), .caption2 = "Single"},
        {.caption = "", .width = 950, .cell = computed([] { return Value(extended_price()); }, money, "?TOTALRETAIL"),
         .sum = Sum::Stored, .caption2 = "Total"},
    };
    // Added after the two leading columns, so both column orders share the same amounts.
    for (const Column& c : rest) l.columns.push_back(c);
    // Changes the grand total's picture on the two summed money columns only. On hand is summed
    // too but is told apart by its quantity picture, and the single cost and price have no sum.
    if (description)
        for (Column& c : l.columns)
            if (c.sum != Sum::None && c.cell.picture != kQuantity) c.in_totals.picture = kMoney1;
    if (m.comments) l.trailer = {Cell{.field = "STO:Comments", .wrap = true}};

    // Serial numbers still in stock, under the item, indented to the description.
    l.children = {{.file = "SERIALNO", .key = "SEN:StockNo_Key", .range = 1,
                   .prime = [] {
                       // The serial number buffer is emptied before the item's number goes in, so
                       // that nothing from the previous item's serial numbers remains in the
                       // range.
                       SEN = {};
                       SEN.STOCKNO = STO.StockNo;
                   },
                   .columns = {{.width = 4000, .cell = Cell{.field = "SEN:SERIALNO", .label = "Serial #:", .label_width = 800}}},
                   .indent = description ? 2700 : 1500,
                   .when = [] { return SEN.COUNTER == 1; },
                   .sparse = true}};
    // What the hooks and the serial numbers' prime read besides the columns.
    l.uses = {"StockNo", "Catagory", "SubCatagory", "AmountInStock", "MaxAmount", "Cost", "Retail", "AccountNo"};

    // Chooses the groups. The order of the tests matters: the three keys with groups of their own
    // are tried first, and only then does the table's between setting count.
    const std::string key = m.key;
    if (key == "STO:Catagory_Key") {
        l.row = none_for_blank_subcategory;
        // The outer group comes first and the inner one second. The rows must arrive sorted the
        // same way, or a category would open and close more than once and its totals would be
        // split.
        l.groups = {{.field = "STO:Catagory", .header = "Category:", .footer = "Category Totals:", .rule = true},
                    {.field = "STO:SubCatagory", .header = "SubCategory:", .footer = "SubCategory Totals:"}};
    } else if (key == "STO:Manufactur_Key") {
        l.groups = {{.field = "STO:Manufactur", .header = "Manufacturer:", .footer = "Manufacturer Totals:", .rule = true}};
        // Picks out the total cost and total price by their having both a sum and the kMoney5
        // picture. Only the manufacturer totals get the new picture; item lines and the grand
        // total keep theirs.
        for (Column& c : l.columns)
            if (c.sum != Sum::None && c.cell.picture == kMoney5) c.in_groups.picture = "@n13.3";
    } else if (key == "STO:Vendor_Key") {
        l.groups = {{.field = "STO:Vendor", .header = "Vendor:", .footer = "Vendor Totals:", .rule = true}};
    } else if (m.between == OnHand::RulePerDescription) {
        // Works as a separator only: the rule closes each run of equal descriptions, and no
        // subtotal prints. Trailing blanks are cut, so they cannot split a run.
        l.groups = {{.key = [] { return Value(rt::CLIP(STO.Description)); }, .sums = false, .rule = true}};
    } else if (m.between == OnHand::RulePerItem) {
        // After the item's serial numbers: the rule closes a group of one item.
        l.groups = {{.key = [] { return Value(rt::CLIP(STO.StockNo)); }, .sums = false, .rule = true}};
    }
    l.totals = true;
    // Most of a long stock file prints: read in its own order by several threads, each sorting
    // what it reads, rather than each item found in the table through the key.
    l.read_ahead = true;
    l.scan_and_sort = true;
    // Only the Inventory Listing sets every_item and so gets no clause here. For the others an
    // item at 0 or below is left out, which also keeps negative quantities from lowering the
    // totals.
    if (!m.every_item) {
        l.filter = FilterKind::Fixed;
        l.clause = "STO:AmountInStock>0";
    }
    // Puts the start-up mode back to 0 when the report closes, so the mode that opened it does not
    // stay set for whatever reads it next.
    l.on_close = [] { GLO.STARTUP = 0; };
    return l;
}

// ---- reorder: what to order, by the minimum and the back orders ----

double amount_to_order() { return STO.MinAmount > STO.AmountInStock ? STO.MinAmount + STO.AmountBackOrdered : 0; }

struct Reorder {
    // As in the on-hand table, this must match the registered name apart from letter case.
    const char* procedure;
    const char* title;
    const char* progress;
    // Also selects the column order, the groups and whether items with nothing to order are
    // skipped; see reorder.
    const char* key;
    const char* header;      // the group header's text ("" none)
    // Used only where header has text and the key is not the category key. The category listing
    // names its two fields itself, and a row with an empty header breaks on the description
    // whatever stands here.
    const char* break_on;
};

const Reorder kReorder[] = {
    {"Prn:InventoryReOrderCategory", "Inventory ReOrder - Category", "Printing Inventory ReOrder by Category",
     "STO:Catagory_Key", "Category:", "STO:Catagory"},
    {"Prn:InventoryReOrderDescription", "Inventory ReOrder - Description", "Printing Inventory ReOrder by Description",
     "STO:Description_Key", "", "STO:Description"},
    {"Prn:InventoryReOrderManufacturer", "Inventory ReOrder - Manufacturer", "Printing Inventory ReOrder by Manufacturer",
     "STO:Manufactur_Key", "Manfacturer:", "STO:Manufactur"},
    {"Prn:InventoryReOrderVendor", "Inventory ReOrder - Vendor", "Printing Inventory ReOrder by Vendor",
     "STO:Vendor_Key", "Vendor:", "STO:Vendor"},
    {"Prn:InventoryReOrderStockNo", "Inventory ReOrder - Stock #", "Printing Inventory ReOrder by Stock #",
     "STO:StockNo_Key", "", "STO:Description"},
};

// Turns one row of kReorder into a listing. The category listing differs from the rest in two
// ways: it has two group levels, and it prints items with nothing to order as well.
Listing reorder(const Reorder& m) {
    Listing l = stock(m.procedure, m.title, m.progress, m.key);
    const std::string key = m.key;
    Column stock_no{.caption = "Stock #", .width = 1500, .cell = f("STO:StockNo")};
    Column desc{.caption = "Description", .width = 3300, .cell = Cell{.field = "STO:Description", .wrap = true}};
    // The description leads when the rows are sorted by it. Both arms name the vector type because
    // a bare braced list cannot stand in a conditional expression.
    l.columns = key == "STO:Description_Key" ? std::vector<Column>{desc, stock_no} : std::vector<Column>{stock_no, desc};
    const Column rest[] = {
        {.caption = "OH", .width = 800, .cell = f("STO:AmountInStock", kQuantity)},
        {.caption = "Min", .width = 800, .cell = f("STO:MinAmount", kQuantity)},
        {.caption = "BackOrder", .width = 900, .cell = f("STO:AmountBackOrdered", kQuantity)},
        {.caption = key == "STO:StockNo_Key" ? "ReOrder" : "Reorder", .width = 900,
         .cell = computed([] { return Value(amount_to_order()); }, kQuantity, "?AMOUNTTOORDER")},
        {.caption = "Cost EA", .width = 900, .cell = f("STO:Cost", kMoney5), .values_shown = cost_shown},
        {.caption = "Price EA", .width = 900, .cell = f("STO:Retail", kMoney)},
    };
    for (const Column& c : rest) l.columns.push_back(c);
    l.legend = "OH (OnHand)   Min (Minimum Before ReOrder)   BackOrder (Amount on BackOrder)   Reorder (Amount to reorder)";
    // The browse's query alone selects; none lists every item.
    l.filter = FilterKind::Query;
    if (key == "STO:Catagory_Key") {
        l.row = none_for_blank_subcategory;
        l.groups = {{.field = "STO:Catagory", .header = "Category:", .sums = false, .rule = true},
                    {.field = "STO:SubCatagory", .header = "Sub Category:", .sums = false}};
    } else {
        // An item whose amount to order is 0 gives no line. This is decided row by row and not in
        // the filter, because the amount is computed from several fields and not stored.
        l.print_when = [] { return amount_to_order() > 0; };
        // With header text the group breaks on a named field and shows it. Without it the group
        // only draws a rule whenever the description changes, and has no heading.
        if (*m.header)
            l.groups = {{.field = m.break_on, .header = m.header, .sums = false, .rule = true}};
        else
            l.groups = {{.key = [] { return Value(rt::CLIP(STO.Description)); }, .sums = false, .rule = true}};
    }
    return l;
}

// ---- out of stock and overage ----

void out_of_stock(std::vector<Listing>& v) {
    // The date and order number columns that close three of the four listings below; the helper
    // after them adds the amount.
    const Column back_ordered[] = {
        {.caption = "Back Ordered", .width = 1100, .cell = f("STO:BackOrderDate", "@d2b")},
        {.caption = "PO #", .width = 1000, .cell = f("STO:POrderNo", "@n08b")},
    };
    // Appends to the columns already there, so it must be called after the listing's columns are
    // assigned; an assignment made later would throw these three away.
    auto with_back_orders = [&](Listing& l, std::string amount_picture) {
        for (const Column& c : back_ordered) l.columns.push_back(c);
        l.columns.push_back({.caption = "Amount", .width = 1000, .cell = f("STO:BackOrderAmount", std::move(amount_picture)), .right = true});
    };
    const Column stock_no{.caption = "Stock #", .width = 1500, .cell = f("STO:StockNo")};
    const Column desc{.caption = "Description", .width = 3000, .cell = Cell{.field = "STO:Description", .wrap = true}};

    // Inside this function the name on_hand now means this listing and hides the builder function
    // of the same name.
    Listing on_hand = stock("Prn:InventoryOutOfStockOnHand", "Inventory Out Of Stock Listing", "Printing Inventory Out of Stock",
                            "STO:StockNo_Key");
    on_hand.filter = FilterKind::QueryAnd;
    // Items whose stock is not tracked are left out, since a quantity of 0 says nothing about
    // them.
    on_hand.clause = "STO:AmountInStock<=0 and STO:DoNotTrackStock=0";
    on_hand.columns = {stock_no, desc, {.caption = "Vendor", .width = 2200, .cell = f("STO:Vendor")}};
    with_back_orders(on_hand, "@n12.2b");
    v.push_back(on_hand);

    Listing below = stock("Prn:InventoryOutOfStockBelowMin", "Inventory Out Of Stock Listing - Below Minimum on Hand",
                          "Printing Inventory Out of Stock", "STO:StockNo_Key");
    below.filter = FilterKind::QueryAnd;
    // Takes in an item that stands exactly at its minimum: with a minimum of 5, both 5 and 4 on
    // hand are listed and 6 is not. An item at 0 with a minimum of 0 is listed too.
    below.clause = "STO:AmountInStock<=STO:MinAmount and STO:DoNotTrackStock=0";
    below.columns = {stock_no, desc, {.caption = "Minimum On Hand", .width = 1300, .cell = f("STO:MinAmount", kQuantity)},
                     {.caption = "On Hand", .width = 900, .cell = f("STO:AmountInStock", kQuantity)}};
    with_back_orders(below, "@n12.2b");
    v.push_back(below);

    // Always its own clause: the browse's query is neither read nor cleared.
    Listing by_vendor = stock("Prn:InventoryOutOfStockbyVendor", "Inventory Out Of Stock Listing by Vendor",
                              "Printing Inventory Out of Stock by Vendor", "STO:Vendor_Key");
    by_vendor.filter = FilterKind::Fixed;
    by_vendor.clause = "STO:AmountInStock<=0 and STO:DoNotTrackStock=0";
    // Fetches the vendor's record for each item so that the group label can show the account
    // number. The label reads VEN, which nothing else here fills.
    by_vendor.lookups = {{.file = "VENDOR", .key = "VEN:Vendor_Key", .prime = [] {
                              VEN.Vendor = STO.Vendor;
                          }}};
    by_vendor.columns = {stock_no, {.caption = "Part #", .width = 1500, .cell = f("STO:PartNo")}, desc};
    with_back_orders(by_vendor, "@n12.2b");
    // The captions move from the page header to each vendor's group header.
    by_vendor.captions_in_header = false;
    by_vendor.groups = {{.field = "STO:Vendor", .header = "Vendor:",
                         .label = [] {
                             // Taken from the vendor's own record, while the vendor inventory
                             // listing further down reads the copy kept on the stock item.
                             const std::string account = rt::CLIP(VEN.AccountNo);
                             return Value(rt::CLIP(STO.Vendor) + (account.empty() ? "" : "   Account #: " + account));
                         },
                         .captions = true, .sums = false}};
    v.push_back(by_vendor);

    // Hides the function over() for the rest of this function, so a listing built with it would
    // have to come before this line.
    Listing over = stock("Prn:InventoryOverageListing", "Inventory Overage Listing", "Printing Inventory Overages",
                         "STO:StockNo_Key");
    over.filter = FilterKind::QueryAnd;
    // Strictly above the maximum: with a maximum of 10, an item with 10 on hand is left out, and
    // one with 13 prints 3 under Over Max.
    over.clause = "Sto:AmountInStock>Sto:MaxAmount";
    over.columns = {stock_no,
                    {.caption = "Location", .width = 1000, .cell = f("STO:Location")},
                    desc,
                    {.caption = "OH", .width = 900, .cell = f("STO:AmountInStock"), .right = true},
                    {.caption = "Min", .width = 900, .cell = f("STO:MinAmount", kQuantity)},
                    {.caption = "Max", .width = 900, .cell = f("STO:MaxAmount", kQuantity)},
                    {.caption = "Over Max", .width = 1000,
                     .cell = computed([] { return Value(STO.AmountInStock - STO.MaxAmount); }, kQuantity, "?AMOUNTOVER")}};
    v.push_back(over);
}

// ---- thin on hand: one line per category (or sub-category and category), no items ----

void thin(std::vector<Listing>& v) {
    // Every one of these is summed, because the sums are all that prints: a category's line is
    // made of them.
    const Column amounts[] = {
        {.caption = "OH", .width = 1200, .cell = f("STO:AmountInStock", kQuantity), .sum = Sum::Stored},
        {.caption = "Cost Total", .width = 1400, .cell = computed([] { return Value(extended_cost()); }, kMoney5, "?TOTALCOST"),
         .sum = Sum::Stored, .values_shown = cost_shown},
        {.caption = "Price Total", .width = 1400, .cell = computed([] { return Value(extended_price()); }, kMoney5, "?TOTALRETAIL"),
         .sum = Sum::Stored},
    };
    // Both short listings walk all the items the query selects but print none of them; the lines
    // come from the groups, whose keys the callers set.
    auto make = [&](const char* procedure, const char* title, const char* progress, const char* key) {
        Listing l = stock(procedure, title, progress, key);
        l.landscape = false;
        l.filter = FilterKind::Query;
        l.detail_printed = false;
        l.totals = true;
        // With no item lines printed, these are the fields that the sums, the group keys and the
        // two computed totals need.
        l.uses = {"Catagory", "SubCatagory", "AmountInStock", "Cost", "Retail"};
        // Every item feeds the sums: sorted, as the on-hand listings are.
        l.read_ahead = true;
        l.scan_and_sort = true;
        return l;
    };
    // Sum::Last carries the name of the last item read into the group's line, which is right
    // because all items of a group share it. The grand total hides it, as that line belongs to no
    // single category.
    const Column category{.caption = "Category", .width = 2000, .cell = f("STO:Catagory"), .sum = Sum::Last,
                          .in_totals = {.shown = false}};
    const Column subcategory{.caption = "SubCategory", .width = 2000, .cell = f("STO:SubCatagory"), .sum = Sum::Last,
                             .in_totals = {.shown = false}};

    Listing by_category = make("Prn:InventoryOnHandCategoryThin", "Inventory On Hand - Category",
                               "Printing Inventory On Hand by Category", "STO:Catagory_Key");
    by_category.columns = {category};
    for (const Column& c : amounts) by_category.columns.push_back(c);
    // A group with no header or footer text: its sums form the one line that prints for the
    // category.
    by_category.groups = {{.key = [] { return Value(rt::CLIP(STO.Catagory)); }}};
    v.push_back(by_category);

    // A line each time the category changes within a sub-category (the key orders by
    // sub-category and stock number only).
    Listing by_sub = make("Prn:InventoryOnHandSubCategoryThin", "Inventory On Hand - SubCategory",
                          "Printing Inventory On Hand by SubCategory", "STO:SubCatagory_Key");
    by_sub.columns = {subcategory, category};
    for (const Column& c : amounts) by_sub.columns.push_back(c);
    // The separator keeps pairs apart that would otherwise join into the same text: "AB" with "C"
    // and "A" with "BC" both give "ABC" without it. As the rows run by stock number within a
    // sub-category, items of categories X, Y and X again give three lines, not two.
    by_sub.groups = {{.key = [] { return Value(rt::CLIP(STO.SubCatagory) + "\x1f" + rt::CLIP(STO.Catagory)); }}};
    v.push_back(by_sub);
}

// ---- back orders: the items on order, their cost at the quantity ordered ----

// The cost of what is on order (the quantity on hand says nothing of a back order).
double back_order_cost() { return STO.Cost * STO.BackOrderAmount; }

// Builds the stock number listing first and then the vendor listing from its columns, so a change
// to the columns shows in both.
void back_orders(std::vector<Listing>& v) {
    // The total is the cost times the quantity ordered: an item costing 2.00 with 6 on order and 1
    // on hand shows 12.00.
    const Column columns[] = {
        {.caption = "Stock #", .width = 1500, .cell = f("STO:StockNo")},
        {.caption = "Description", .width = 3300, .cell = Cell{.field = "STO:Description", .wrap = true}},
        {.caption = "Quantity BackOrdered", .width = 1500, .cell = f("STO:BackOrderAmount", kQuantity)},
        {.caption = "Date", .width = 1100, .cell = f("STO:BackOrderDate", "@d2b")},
        {.caption = "Single Cost", .width = 1200, .cell = f("STO:Cost", kMoney5), .values_shown = cost_shown},
        {.caption = "Total Cost", .width = 1300, .cell = computed([] { return Value(back_order_cost()); }, kMoney5, "?TOTALCOST"),
         .sum = Sum::Stored, .values_shown = cost_shown},
    };
    Listing by_stock = stock("Prn:InventoryBackOrderStockNo", "Inventory BackOrder Listing - Stock #",
                             "Printing Inventory BackOrder by Stock #", "STO:StockNo_Key");
    by_stock.filter = FilterKind::QueryAnd;
    by_stock.clause = "Sto:BackOrdered=1";
    // Copied from the array because the listing outlives this function.
    by_stock.columns.assign(std::begin(columns), std::end(columns));
    by_stock.totals = true;
    by_stock.totals_label = "Total Cost:";
    v.push_back(by_stock);

    // The tagged vendors' items; each vendor's footer totals that vendor alone.
    Listing by_vendor = stock("Prn:InventoryBackOrderVendor", "Inventory BackOrder Listing - Vendor",
                              "Printing Inventory BackOrder by Vendor", "STO:Vendor_Key");
    by_vendor.filter = FilterKind::Tagged;
    // Both conditions hold together here: the vendor must be tagged and the item must be on back
    // order.
    by_vendor.clause = "Sto:BackOrdered=1";
    by_vendor.tag_list = tags::TagPosVendors;
    by_vendor.tag_position = "STO:Vendor";
    by_vendor.clears_tags = true;
    // Needed for the account number in the group label below, which reads the vendor's record and
    // not the stock item's.
    by_vendor.lookups = {{.file = "VENDOR", .key = "VEN:Vendor_Key", .prime = [] {
                              VEN.Vendor = STO.Vendor;
                          }}};
    // by_stock still has its columns at this point because push_back copied it into the table;
    // moving it there would leave nothing dependable to copy.
    by_vendor.columns = by_stock.columns;
    by_vendor.captions_in_header = false;
    by_vendor.groups = {{.field = "STO:Vendor", .header = "Vendor:",
                         .label = [] {
                             const std::string account = rt::CLIP(VEN.AccountNo);
                             return Value(rt::CLIP(STO.Vendor) + (account.empty() ? "" : "   Account #: " + account));
                         },
                         .captions = true, .footer = "Total Cost:"}};
    // The start-up mode is reset only by the listing of tagged vendors; the one by stock number
    // leaves it alone.
    by_vendor.on_close = [] { GLO.STARTUP = 0; };
    v.push_back(by_vendor);
}

// ---- special items with their parts, discontinued stock, stock by date added ----

void special_and_dated(std::vector<Listing>& v) {
    const Column stock_no{.caption = "Stock #", .width = 1500, .cell = f("STO:StockNo")};
    const Column desc{.caption = "Description", .width = 3000, .cell = Cell{.field = "STO:Description", .wrap = true}};

    // The browse's query narrows the special items; the rule closes each item after its parts.
    Listing special = stock("Prn:InventorySpecialItemListing", "Special Items Listing", "Printing Inventory Special Items",
                            "STO:SpecialItem_Key");
    special.filter = FilterKind::QueryAnd;
    // The clause is joined to the browse's query, so an item must satisfy both, and an empty query
    // leaves the clause to select alone.
    special.clause = "Sto:SpecialItem='S'";
    special.columns = {stock_no,
                       {.caption = "Catagory", .width = 1100, .cell = f("STO:Catagory")},
                       desc,
                       {.caption = "Unit", .width = 800, .cell = f("STO:PackageSize")},
                       {.caption = "On Hand", .width = 1000, .cell = f("STO:AmountInStock"), .right = true},
                       {.caption = "Cost", .width = 1100, .cell = f("STO:Cost", "@n13.3"), .values_shown = cost_shown},
                       {.caption = "Retail", .width = 1100, .cell = f("STO:Retail", "@n13.3")}};
    // A fixed line of text between the item and its parts. It has no field behind it, so it is
    // given a name of its own.
    special.trailer = {Cell{.value = [] { return Value(std::string("Consists of the following items:")); }, .name = "?CONSISTS"}};
    special.children = {{.file = "SPECIAL", .key = "SPE:StockNo_Key", .range = 1,
                         .prime = [] {
                             // STOCKNO in this file is the item the parts belong to, and STOCKNO1,
                             // the first column below, is the part. The buffer is emptied first so
                             // that only the item's number limits the parts read.
                             SPE = {};
                             SPE.STOCKNO = STO.StockNo;
                         },
                         .columns = {{.width = 2600, .cell = f("SPE:STOCKNO1")},
                                     {.width = 3900, .cell = Cell{.field = "SPE:DESCRIPTION", .wrap = true}},
                                     {.width = 1000, .cell = f("SPE:AMOUNT", kMoney5)},
                                     {.width = 1100, .cell = f("SPE:SINGLECOST", kMoney5), .values_shown = cost_shown},
                                     {.width = 1100, .cell = f("SPE:COST", kMoney5), .values_shown = cost_shown}}}};
    // One group per item, without sums, so that its rule falls below the last part and not between
    // the item and its parts.
    special.groups = {{.key = [] { return Value(rt::CLIP(STO.StockNo)); }, .sums = false, .rule = true}};
    v.push_back(special);

    Listing discontinued = stock("Prn:InventoryDiscontinuedStock", "Inventory Discontinued Stock Listing",
                                 "Printing Discountinued Inventory", "STO:StockNo_Key");
    discontinued.filter = FilterKind::Fixed;
    // Clip drops trailing blanks before the comparison, so a padded field holding D still matches.
    discontinued.clause = "Clip(STO:DiscontinueItem)='D'";
    discontinued.columns = {stock_no, desc, {.caption = "Vendor", .width = 2800, .cell = f("STO:Vendor")},
                            {.caption = "Item Cost", .width = 1200, .cell = f("STO:Cost", kMoney5), .values_shown = cost_shown}};
    v.push_back(discontinued);

    // The value on hand of the items added within the dates asked, and its total.
    Listing added = stock("Prn:InventoryDateAdded", "Inventory Date Added Listing", "Printing Inventory Date Added Listing",
                          "STO:DateAdded_Key");
    // The dates apply to the field the key is ordered on, so the items asked for lie next to each
    // other and print in date order.
    asks_dates(added, "STO:DateAdded");
    added.columns = {{.caption = "Date Added", .width = 1100, .cell = f("STO:DateAdded", "@d2")},
                     stock_no,
                     desc,
                     {.caption = "Quantity On Hand", .width = 1300, .cell = f("STO:AmountInStock", kQuantity)},
                     {.caption = "Single Cost", .width = 1200, .cell = f("STO:Cost", kMoney5), .values_shown = cost_shown},
                     {.caption = "Total Cost", .width = 1300, .cell = computed([] { return Value(extended_cost()); }, kMoney5, "?TOTALCOST"),
                      .sum = Sum::Stored, .values_shown = cost_shown}};
    added.totals = true;
    added.totals_label = "Total Cost:";
    // Covers the computed total, which reads the stock record directly and so does not show in the
    // field names of the columns.
    added.uses = {"DateAdded", "StockNo", "Description", "AmountInStock", "Cost"};
    v.push_back(added);
}

// ---- the categories of the four groups with their sub-categories ----

// The sub-categories of the category on the row, counted for its group's footer.
thread_local int category_subcategories = 0;
// Row hook of the category listing: counts the current category's sub-categories in a view of its
// own and leaves the number in category_subcategories for the column that sums it. The children
// walk the same file again to print the names. That does no harm, because their prime hook empties
// and refills SCA.
void count_subcategories() {
    // Cleared before the early return, so that a category which cannot be counted adds 0 and not
    // the count of the one before.
    category_subcategories = 0;
    const data::FileEntry* f = data::find_file("SCATEGORY");
    auto key = data::find_key("SCA:SubCategory_Key");
    if (!f || !key) return;
    rt::file::View rows(f->file());
    rows.order(*key);
    rows.range(1);
    SCA = {};
    // Must be set before SET starts the view, since the range reads the category from the buffer.
    SCA.CATEGORY = CAT.CATEGORYNAME;
    rt::file::SET(rows);
    // Stops on any nonzero code, so a read error ends the count just as the end of the file does,
    // with what was counted so far.
    for (rt::file::NEXT(rows); !rt::ERRORCODE(); rt::file::NEXT(rows)) ++category_subcategories;
}

void categories(std::vector<Listing>& v) {
    Listing l = over("CATEGORY", "Category", "Prn:CategoryListing", "Category Listing", "Printing Category List",
                     "CAT:PreCategoryFull_Key");
    l.landscape = false;
    // Has to run for each category before its sums are taken, because the third column adds up
    // what this hook leaves behind.
    l.row = count_subcategories;
    // The first column has a caption but no cell, since the group's name stands in the header
    // line. The other two feed the footer: three categories with 2, 0 and 4 sub-categories give 3
    // and 6.
    l.columns = {
        {.caption = "Group", .width = 2500},
        {.caption = "Category", .width = 2500, .cell = f("CAT:CATEGORYNAME"), .sum = Sum::Count, .in_groups = {.picture = "@n3"}},
        {.caption = "Sub Category", .width = 2500,
         .cell = computed([] { return Value(int64_t(category_subcategories)); }, "@n3", "?TOTALSUBCATEGORIES"),
         .sum = Sum::Stored},
    };
    l.columns[2].cell.when = [] { return false; };  // only its group's total prints
    // The indent is the width of the first two columns, 2500 + 2500, which puts the names under
    // the Sub Category caption. A change to either width must be made here too.
    l.children = {{.file = "SCATEGORY", .key = "SCA:SubCategory_Key", .range = 1,
                   .prime = [] {
                       SCA = {};
                       SCA.CATEGORY = CAT.CATEGORYNAME;
                   },
                   .columns = {{.width = 2500, .cell = f("SCA:SUBCATEGORY")}},
                   .indent = 5000}};
    l.groups = {{.field = "CAT:PreCategoryFull", .header = "Group:", .footer = "Total Categories / SubCategories:", .rule = true}};
    v.push_back(l);
}

void vendor_stock(std::vector<Listing>& v) {
    // The vendor's items as the on-hand listing by vendor lays them out, whatever is on hand;
    // the browse's query narrows them, bracketed, and is used by one run only.
    Listing items = on_hand(kOnHand[3]);
    // Procedure, title and progress text are replaced first: with the old name the table would
    // hold two listings called the same, and a search would find only the earlier one.
    items.procedure = "Prn:VendorInventory";
    items.title = "Vendor Inventory On Hand";
    items.progress = "Printing Vendors Inventory List";
    // This and the clause below replace the test for more than zero on hand that on_hand set,
    // which is how items at 0 come to be listed.
    items.filter = FilterKind::QueryAnd;
    items.clause = "UPPER(STO:Vendor) = UPPER(GLO:VendorName)";
    // The vendor's account number is read from the stock item, so no lookup is needed; on_hand
    // already names the field in uses. The group prints no sums because the listing covers one
    // vendor, and the grand total that on_hand turned on says the same.
    items.groups = {{.field = "STO:Vendor", .header = "Vendor:",
                     .label = [] {
                         const std::string account = rt::CLIP(STO.AccountNo);
                         return Value(rt::CLIP(STO.Vendor) + (account.empty() ? "" : "   Account #: " + account));
                     },
                     .sums = false, .rule = true}};
    // Empties the hook that came with the copied listing, so closing this one leaves the start-up
    // mode as it is.
    items.on_close = {};
    v.push_back(items);

    Listing history = over("PURDESCRIPTION", "PurDescription", "Prn:VendorInventoryHistory", "Vendors Inventory History",
                           "Printing Vendors Inventory History", "PUD:Vendor_Key");
    asks_dates(history, "PUD:Date");
    history.starting_ending_captions();
    history.run_date = RunDate::Last;
    history.filter = FilterKind::Fixed;
    // Compared in upper case on both sides, so purchase lines typed in another letter case are
    // still found.
    history.clause = "UPPER(PUD:Vendor) = UPPER(GLO:VendorName)";
    history.columns = {
        {.caption = "Part #", .width = 1500, .cell = f("PUD:PARTNO")},
        {.caption = "Stock #", .width = 1500, .cell = f("PUD:StockNo")},
        {.caption = "Description", .width = 3000, .cell = Cell{.field = "PUD:DESCRIPTION", .wrap = true}},
        {.caption = "PO #", .width = 1000, .cell = f("PUD:PurOrderNo", "@n08")},
        {.caption = "Date", .width = 1100, .cell = f("PUD:Date", "@d2")},
        {.caption = "Quantity", .width = 1000, .cell = f("PUD:QUANTITY", kQuantity), .sum = Sum::Stored},
        {.caption = "Total Cost", .width = 1300, .cell = f("PUD:AMOUNTCOST", kMoney5), .sum = Sum::Stored, .values_shown = cost_shown},
    };
    // Here the account number is the one stored on the purchase line. Sums are left to the grand
    // total, as there is only one vendor.
    history.groups = {{.field = "PUD:Vendor", .header = "Vendor:",
                       .label = [] {
                           const std::string account = rt::CLIP(PUD.ACCOUNTNO);
                           return Value(rt::CLIP(PUD.Vendor) + (account.empty() ? "" : "   Account #: " + account));
                       },
                       .sums = false}};
    history.totals = true;
    v.push_back(history);
}

// Runs every builder once. The order only decides which listing a search meets first, and matters
// only if two share a name. The result must not depend on the record buffers, since it is built
// once and used for all later runs.
std::vector<Listing> make_members() {
    std::vector<Listing> v;
    for (const OnHand& m : kOnHand) v.push_back(on_hand(m));
    for (const Reorder& m : kReorder) v.push_back(reorder(m));
    out_of_stock(v);
    back_orders(v);
    special_and_dated(v);
    categories(v);
    received(v);
    sold_history(v);
    purchase_history(v);
    vendor_stock(v);
    best_sellers(v);
    thin(v);
    return v;
}

}  // namespace

const std::vector<Listing>& stock_listings() {
    // Built on the first call and not at program start. The language lets one thread build it
    // while others wait, and as the vector never changes afterwards, pointers to its members stay
    // valid.
    static const std::vector<Listing> members = make_members();
    return members;
}

// Finds a listing by procedure name in any letter case: the registered names are all capitals,
// while the table writes "Prn:InventoryList". The pointer belongs to the table and must not be
// deleted.
const Listing* stock_listing(const std::string& name) {
    for (const Listing& l : stock_listings())
        if (rt::UPPER(l.procedure) == rt::UPPER(name)) return &l;
    // An unknown name gives null, which a caller with a name from outside has to test for.
    return nullptr;
}

namespace {
// The menu program's entries, by name: registering builds no table (they register before the
// program's main runs); a member a window starts (its tagged selection) is no menu entry.
const bool registered = [] {
    // Each name needs a listing of that name in the table, because the procedure below uses the
    // search result directly. A null caption registers the procedure without a place in the menu,
    // so it can still be started by name.
    const std::pair<const char*, const char*> entries[] = {
        {"PRN:INVENTORYONHANDCATEGORY", "Stock On Hand by Category"},
        {"PRN:INVENTORYONHANDMANUFACTURER", "Stock On Hand by Manufacturer"},
        {"PRN:INVENTORYONHANDSTOCKNO", "Stock On Hand by Stock #"},
        {"PRN:INVENTORYONHANDVENDOR", "Stock On Hand by Vendor"},
        {"PRN:INVENTORYONHANDDESCRIPTION", "Stock On Hand by Description"},
        {"PRN:INVENTORYONHANDPARTNO", "Stock On Hand by Part #"},
        {"PRN:INVENTORYONHANDSTOCKNOPARTNO", "Stock On Hand by Stock #/Part #"},
        {"PRN:INVENTORYLIST", "Stock Listing"},
        {"PRN:INVENTORYREORDERCATEGORY", "Reorder by Category"},
        {"PRN:INVENTORYREORDERDESCRIPTION", "Reorder by Description"},
        {"PRN:INVENTORYREORDERMANUFACTURER", "Reorder by Manufacturer"},
        {"PRN:INVENTORYREORDERVENDOR", "Reorder by Vendor"},
        {"PRN:INVENTORYREORDERSTOCKNO", "Reorder by Stock #"},
        {"PRN:INVENTORYOUTOFSTOCKONHAND", "Out of Stock"},
        {"PRN:INVENTORYOUTOFSTOCKBELOWMIN", "Out of Stock - Below Minimum"},
        {"PRN:INVENTORYOUTOFSTOCKBYVENDOR", "Out of Stock by Vendor"},
        {"PRN:INVENTORYOVERAGELISTING", "Overage Listing"},
        {"PRN:INVENTORYBACKORDERSTOCKNO", "Back Orders by Stock #"},
        {"PRN:INVENTORYBACKORDERVENDOR", nullptr},
        {"PRN:INVENTORYSPECIALITEMLISTING", "Special Items"},
        {"PRN:INVENTORYDISCONTINUEDSTOCK", "Discontinued Stock"},
        {"PRN:INVENTORYDATEADDED", "Stock by Date Added"},
        {"PRN:CATEGORYLISTING", "Categories"},
        {"PRN:INVENTORYRECEIVED", "Received Stock"},
        {"PRN:INVENTORYRECEIVEDVENDOR", nullptr},
        {"PRN:INVENTORYSOLDHISTORYBYCUSTOMER", nullptr},
        {"PRN:INVENTORYSOLDHISTORYBYDATE", nullptr},
        {"PRN:INVENTORYVENDORHISTORYBYDATE", nullptr},
        {"PRN:INVENTORYVENDORHISTORYBYVENDOR", nullptr},
        {"PRN:VENDORINVENTORY", nullptr},
        {"PRN:VENDORINVENTORYHISTORY", nullptr},
        {"PRN:INVENTORYBESTSELLER", nullptr},
        {"PRN:INVENTORYBESTSELLERSTOCKNO", nullptr},
        {"PRN:INVENTORYBESTSELLERVENDOR", nullptr},
        {"PRN:INVENTORYONHANDCATEGORYTHIN", "Stock On Hand by Category (Short)"},
        {"PRN:INVENTORYONHANDSUBCATEGORYTHIN", "Stock On Hand by SubCategory (Short)"},
    };
    // The lambda keeps its own copy of the name, as it runs long after this loop has ended. The
    // listing is looked up only then, so the table is not built during registration.
    for (auto [name, caption] : entries)
        rt::register_procedure({name, caption ? "Reports|Inventory" : "", caption ? caption : "",
                                [n = std::string(name)] { listing::run(*stock_listing(n)); }});
    // The best sellers: the pass asks for the dates, adds up and starts the listing of its mode.
    const std::pair<uint8_t, const char*> best[] = {{data::Startup::BestSellers, "Best Sellers..."},
                                                    {data::Startup::BestSellersByStockNo, "Best Sellers by Stock #..."}};
    // Both entries start the same window, so the code is added to the name to keep the two
    // registrations apart. to_string takes the code as a number, so the name ends in digits and
    // not in a raw character.
    for (auto [code, caption] : best)
        rt::register_procedure({"WIN:BESTSELLER:" + std::to_string(code), "Reports|Inventory", caption, [code] {
                                    // The mode must be set before the call, since it is the only
                                    // thing that tells the window which of the two orders was
                                    // chosen.
                                    GLO.STARTUP = code;
                                    rt::call_procedure("WIN:BESTSELLER");
                                }});
    // The value itself means nothing; it gives the constant an initialiser, and running that is
    // what does the registering.
    return true;
}();
}  // namespace

}  // namespace reports
