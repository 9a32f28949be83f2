// The purchase order item consolidations: the lines ordered in a period, one line per stock
// item by day, by month, or under each tagged vendor, with the quantity and the cost summed.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "reports/consolidations/consolidations.h"

namespace reports::consolidations {

using namespace listing;

namespace {

// The common base of the three members. Detail rows are not printed, so what appears comes from
// the groups, and each member therefore ends its groups with stock_group to get the line per item.
// The date range in the header is turned off here and turned on again by by_date and by_vendor.
Listing order_lines(const char* procedure, const char* title, const char* progress) {
    Listing l = dated_member(procedure, title, progress, "PurDescription", "PURDESCRIPTION", "PUD:Date_Key");
    l.range_in_header = false;
    l.landscape = true;
    l.detail_printed = false;
    l.totals_label = "Report Total:";
    // A stock line shows its last order line's part number and description.
    l.columns = {{.caption = "Part #", .width = 1600, .cell = {.field = "PUD:PARTNO"}, .sum = Sum::Last, .in_totals = {.shown = false}},
                 {.caption = "Stock #", .width = 1600, .cell = {.field = "PUD:StockNo"}, .sum = Sum::Last, .in_totals = {.shown = false}},
                 {.caption = "Description of Item", .width = 3800, .cell = {.field = "PUD:DESCRIPTION"}, .sum = Sum::Last,
                  .in_totals = {.shown = false}},
                 {.caption = "Quantity", .width = 1000, .cell = {.field = "PUD:QUANTITY", .picture = kQuantity}, .sum = Sum::Stored},
                 {.caption = "Item Totals", .width = 1500, .cell = {.field = "PUD:AMOUNTCOST", .picture = kMoney5}, .sum = Sum::Stored}};
    return l;
}

// Trailing blanks and letter case are dropped from the key, so "ab-1 " and "AB-1" fall into one
// group. The line printed still shows the stock number as the last row stored it.
Group stock_group() {
    return {.key = [] { return Value(rt::UPPER(rt::CLIP(PUD.StockNo))); }};
}

// Keeps the date key set by order_lines. The outer group only heads each day, with sums off, and
// the nested stock group carries the quantities and costs.
Listing by_date() {
    Listing l = order_lines("Prn:PurOrderConsolidationIndividualDate", "Purchase Order Item Consolidation List",
                            "Printing Purchase Order Date Consolidation");
    l.date_field = "PUD:Date";
    l.range_in_header = true;
    l.groups = {{.field = "PUD:Date", .header = "Date:", .label_picture = kDate, .sums = false}, stock_group()};
    return l;
}

// Groups by year * 100 + month, so March 2024 is 202403 and March 2025 is 202503. The run in
// sort_within and the outer group key use the same expression and must change together, or the
// sorted stretches would no longer match the printed months.
Listing by_month() {
    Listing l = order_lines("Prn:PurOrderConsolidationAnnually", "Purchase Order Item Consolidation List - Annual",
                            "Printing Purchase Order Annual Consolidation");
    l.filter = FilterKind::Fixed;
    // Given as a function because the period is not known when the static table is built. It
    // widens the dates asked to whole months, so a range starting on the 10th still counts that
    // month from the 1st.
    l.clause_of = [] { return whole_months("PUD:Date"); };
    l.uses = {"Date", "MONTH", "StockNo", "PARTNO", "DESCRIPTION", "QUANTITY", "AMOUNTCOST"};
    // Each month's lines in stock-number order: an item makes one line a month.
    l.sort_within = SortWithin{.run = [] { return Value(int64_t(rt::YEAR(PUD.Date)) * 100 + PUD.MONTH); },
                               .order = [] { return Value(rt::CLIP(PUD.StockNo)); }};
    // A month of one year never shares its group with the same month of another.
    l.groups = {{.key = [] { return Value(int64_t(rt::YEAR(PUD.Date)) * 100 + PUD.MONTH); },
                 .label = [] {
                     return Value(month_name(PUD.MONTH) + " " + std::to_string(rt::YEAR(PUD.Date)));
                 },
                 .footer = "Monthly Total:", .last_values = false},
                stock_group()};
    return l;
}

// Replaces the date key with the vendor key, while the dates asked for still apply through
// date_field. The primary file remains PURDESCRIPTION, as dated_member set it; VENDOR is only
// added to the files.
Listing by_vendor() {
    Listing l = order_lines("Prn:PurOrderConsolidationVendor", "Purchase Order Item Consolidation List - Vendor",
                            "Printing Purchase Order Vendor Consolidation");
    l.file_word = "TagFilePos_";
    l.files = {"PURDESCRIPTION", "VENDOR"};
    l.key = "PUD:Vendor_Key";
    l.date_field = "PUD:Date";
    l.range_in_header = true;
    // These settings belong together: the kind of filter, the list holding the tagged vendors, and
    // the field of the order line that is matched against it.
    l.filter = FilterKind::Tagged;
    l.tag_list = tags::TagPosVendors;
    l.tag_position = "PUD:Vendor";
    l.clears_tags = true;
    l.on_close = [] { GLO.STARTUP = 0; };
    l.totals_label = "Running Total:";
    // The column captions move from the page header to the vendor group, which sets captions to
    // true.
    l.captions_in_header = false;
    // The key folds case and trailing blanks, while the label shows the vendor as stored, followed
    // by the account number. Sums are off, so a vendor gets no subtotal of its own.
    l.groups = {{.key = [] { return Value(rt::UPPER(rt::CLIP(PUD.Vendor))); },
                 .label = [] { return Value(rt::CLIP(PUD.Vendor) + "    " + rt::CLIP(PUD.ACCOUNTNO)); },
                 .captions = true, .sums = false, .rule = true},
                stock_group()};
    return l;
}

}  // namespace

// Built once, on the first call, and never changed afterwards; members() hands out pointers into
// this vector.
const std::vector<Listing>& purchase_members() {
    static const std::vector<Listing> v = {by_date(), by_month(), by_vendor()};
    return v;
}

}  // namespace reports::consolidations
