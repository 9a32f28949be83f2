// The stock listings of receipts and histories: received stock, one item's sales and purchases
// (GLO:STOCKNO), and the best sellers' rows.
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/rt/error.h"
#include "platform/rt/file/view.h"
#include "reports/inventoryreports/stock_parts.h"

namespace reports::stock_parts {

// ---- received stock: the receipts of the dates asked ----

void received(std::vector<Listing>& v) {
    // Shared by both receipt listings, which copy it. The cells computed here capture nothing and
    // read STS when a row prints, because the listings live on after this function returns. A
    // receipt of 4 at a cost of 2.50 shows 10.00 as its total.
    const Column cols[] = {
        {.caption = "Stock #", .width = 1500, .cell = f("STS:StockNo")},
        {.caption = "Description", .width = 3000, .cell = Cell{.field = "STO:Description", .wrap = true}},
        {.caption = "Location", .width = 1000, .cell = f("STO:Location")},
        {.caption = "Date Added", .width = 1100, .cell = f("STS:DATERECEIVED", kDate)},
        {.caption = "Amount Added", .width = 1100, .cell = f("STS:AMOUNTRECEIVED", kQuantity)},
        {.caption = "Cost", .width = 1100, .cell = f("STS:COST", kMoney5), .values_shown = cost_shown, .caption2 = "Single"},
        {.caption = "", .width = 1200,
         .cell = computed([] { return Value(STS.COST * STS.AMOUNTRECEIVED); }, kMoney5, "?TOTALCOST"),
         .sum = Sum::Stored, .values_shown = cost_shown, .caption2 = "Total"},
    };
    // Sets up what the two listings have in common; each then changes its own copy. It holds cols
    // by reference, so it can be called only while received() is running, whereas the prime hook
    // stored in the listing captures nothing.
    auto make = [&](const char* procedure, const char* title, const char* progress, const char* key) {
        Listing l = over("STSTREND", "Ststrend", procedure, title, progress, key);
        asks_dates(l, "STS:DATERECEIVED");
        l.starting_ending_captions();
        l.lookups = {{.file = "STOCK", .key = "STO:StockNo_Key", .prime = [] {
                          STO.StockNo = STS.StockNo;
                      }}};
        l.columns.assign(std::begin(cols), std::end(cols));
        l.totals = true;
        l.totals_label = "Total Cost:";
        return l;
    };
    // The value received so far at the foot of every page; the last page's is the listing's.
    Listing all = make("Prn:InventoryReceived", "Inventory Received Listing", "Printing Inventory Received", "STS:StockNo_Key");
    // make() turned the grand total on. It is taken back here because the running page sum already
    // ends on the same figure, and both would print it twice.
    all.totals = false;
    all.page_sums = "Total Cost:";
    v.push_back(all);

    // The tagged vendors' receipts, the description as received; each footer its own vendor's.
    Listing by_vendor = make("Prn:InventoryReceivedVendor", "Inventory Received Listing - Vendor",
                             "Printing Inventory Received by Vendor", "STS:Vendor_Key");
    // Position 1 is the Description column of cols, so a change of column order there must be
    // followed here. Only the field is replaced; the wrapping and the width stay. The text then
    // comes from the receipt itself and not from the stock record.
    by_vendor.columns[1].cell.field = "STS:DESCRIPTION";
    by_vendor.filter = FilterKind::Tagged;
    by_vendor.tag_list = tags::TagPosVendors;
    // The field matched against the tagged vendors is also the one the rows are grouped on, and
    // the vendor key keeps each vendor's receipts together so that a vendor gets one header and
    // one footer.
    by_vendor.tag_position = "STS:Vendor";
    by_vendor.clears_tags = true;
    by_vendor.captions_in_header = false;
    by_vendor.groups = {{.field = "STS:Vendor", .header = "Vendor:",
                         .label = [] {
                             // A receipt without an account number gives the vendor's name alone.
                             // With account 42 the header text is the name followed by "   Account
                             // #: 42".
                             const std::string account = rt::CLIP(STS.ACCOUNTNO);
                             return Value(rt::CLIP(STS.Vendor) + (account.empty() ? "" : "   Account #: " + account));
                         },
                         .captions = true, .footer = "Total Cost:"}};
    // The sums are wanted vendor by vendor, in the group footers, so the grand total that make()
    // asked for is dropped.
    by_vendor.totals = false;
    by_vendor.on_close = [] { GLO.STARTUP = 0; };
    v.push_back(by_vendor);
}

// ---- histories of one stock item (GLO:STOCKNO) and of one vendor (GLO:VENDORNAME) ----

// The sold lines of the stock number within the dates asked; quotes and void invoices sold nothing.
void sold_history(std::vector<Listing>& v) {
    // Builds either order of the sales history. The key and by_customer must agree: the flag only
    // places the Customer column, while the key decides the order of the rows.
    auto make = [](const char* procedure, const char* title, const char* progress, const char* key, bool by_customer) {
        Listing l = over("DESCRIPTION", "Description", procedure, title, progress, key);
        asks_dates(l, "DEC:Date");
        l.starting_ending_captions();
        l.run_date = RunDate::Last;
        l.filter = FilterKind::Fixed;
        l.clause = "UPPER(DEC:StockNo) = UPPER(GLO:StockNo)";
        // Lookups prime the key alone: the record read for the last row stays while it is the same.
        l.lookups = {{.file = "CUSTOMER", .key = "CUS:CustomerNo_Key", .prime = [] {
                          CUS.CustomerNo = DEC.CustomerNo;
                      }},
                     {.file = "INVOICE", .key = "INV:InvoiceNo_Key", .prime = [] {
                          INV.InvoiceNo = DEC.InvoiceNo;
                      }}};
        // Tests the invoice that the INVOICE lookup above read for this line. Without that lookup
        // INV would hold some other record, and lines would be kept or dropped by the wrong
        // invoice.
        l.print_when = [] { return !INV.Quotes && !INV.VoidInvoice; };
        const Column customer{.caption = "Customer", .width = 2600, .cell = f("CUS:Customer")};
        const Column rest[] = {
            {.caption = "Date", .width = 1100, .cell = f("DEC:Date", "@d2")},
            {.caption = "Inv #", .width = 1000, .cell = f("DEC:InvoiceNo", "@n08")},
            {.caption = "Serial #", .width = 1700, .cell = f("DEC:SERIALNO")},
            {.caption = "Price", .width = 1100, .cell = f("DEC:PRICE", kMoney5)},
            {.caption = "Quantity", .width = 1000, .cell = f("DEC:QUANTITY", kQuantity)},
            {.caption = "Total Price", .width = 1300, .cell = f("DEC:AMOUNT", kMoney5)},
        };
        // The customer leads when the rows are in customer order and comes last when they are in
        // date order, so that the first column is the one the rows are sorted on within the stock
        // number.
        if (by_customer) l.columns.push_back(customer);
        for (const Column& c : rest) l.columns.push_back(c);
        if (!by_customer) l.columns.push_back(customer);
        // The captions are printed with each stock number's group header instead, where the group
        // below sets captions.
        l.captions_in_header = false;
        // One group per stock number, whatever the letter case of the lines.
        l.groups = {{.key = [] { return Value(rt::UPPER(rt::CLIP(DEC.StockNo))); }, .header = "Stock #:",
                     .label = [] { return Value(rt::CLIP(DEC.StockNo) + "   Description: " + rt::CLIP(DEC.DESCRIPTION)); },
                     .captions = true, .sums = false, .rule = true}};
        return l;
    };
    v.push_back(make("Prn:InventorySoldHistorybyCustomer", "Inventory Sold History by Customer",
                     "Printing Inventory Sold by Customer", "DEC:StockNoCustomerNo_Key", true));
    v.push_back(make("Prn:InventorySoldHistorybyDate", "Inventory Sold History by Date", "Printing Inventory Sold by Date",
                     "DEC:StockNoDate_Key", false));
}

// The date the line's own item was received on its order (0: not received).
thread_local int32_t line_received = 0;
// Runs as the row hook of the purchase listings, once the purchase line is in PUD, and leaves its
// answer in line_received for the Received column. It walks the receipts of the line's order
// number and takes the date of the first one whose stock number matches. It overwrites the STS
// buffer, so nothing else in those listings should count on STS. Both hook and column must run on
// the same thread, as line_received is one variable per thread.
void find_received() {
    // Reset before anything can return or fail, or a line without a receipt would show the date of
    // the line before it.
    line_received = 0;
    const data::FileEntry* f = data::find_file("STSTREND");
    auto key = data::find_key("STS:PurOrderNo_Key");
    if (!f || !key) return;
    rt::file::View rows(f->file());
    rows.order(*key);
    rows.range(1);
    // The buffer is emptied so that no field of the previous search is left in it, and the order
    // number is filled in before SET, because the range takes its value from the buffer and not
    // from the range call above.
    STS = {};
    STS.PORDERNO = PUD.PurOrderNo;
    // Worked out once, before the loop. The comparison ignores letter case and trailing blanks, so
    // a purchase line for "ab-1" finds a receipt for "AB-1".
    const std::string item = rt::UPPER(rt::CLIP(PUD.StockNo));
    rt::file::SET(rows);
    for (;;) {
        rt::file::NEXT(rows);
        // The end of the receipts and a read error both stop the search, and either way the date
        // stays 0.
        if (rt::ERRORCODE()) break;
        if (rt::UPPER(rt::CLIP(STS.StockNo)) == item) {
            // The first match in key order wins: if an order has two receipts of the same item,
            // the date of the second is not looked at.
            line_received = STS.DATERECEIVED;
            break;
        }
    }
}

// The purchase lines of the stock number within the dates asked, with the date each was received.
void purchase_history(std::vector<Listing>& v) {
    // The purchase counterpart of the sales history: by_vendor only places the Vendor column and
    // has to agree with the key passed in.
    auto make = [](const char* procedure, const char* title, const char* progress, const char* key, bool by_vendor) {
        Listing l = over("PURDESCRIPTION", "PurDescription", procedure, title, progress, key);
        // find_received opens its own view on STSTREND, which no column or lookup of this listing
        // mentions, so the file has to be named here.
        l.files.push_back("STSTREND");
        asks_dates(l, "PUD:Date");
        l.starting_ending_captions();
        l.run_date = RunDate::Last;
        l.filter = FilterKind::Fixed;
        l.clause = "UPPER(PUD:StockNo) = UPPER(GLO:StockNo)";
        l.row = find_received;
        const Column vendor{.caption = "Vendor", .width = 2200, .cell = f("PUD:Vendor")};
        const Column rest[] = {
            {.caption = "Date", .width = 1100, .cell = f("PUD:Date", "@d2")},
            {.caption = "PO #", .width = 1000, .cell = f("PUD:PurOrderNo", "@n08")},
            {.caption = "Received", .width = 1100,
             .cell = computed([] { return Value(int64_t(line_received)); }, "@d2b", "?DATERECEIVED")},
            {.caption = "Cost", .width = 1100, .cell = f("PUD:COST", "@n13.3"), .values_shown = cost_shown},
            {.caption = "Package (Order)", .width = 1300, .cell = f("PUD:PACKAGESIZEORDER")},
            {.caption = "Quantity", .width = 1000, .cell = f("PUD:QUANTITY", kQuantity)},
            {.caption = "Total Cost", .width = 1200, .cell = f("PUD:AMOUNTCOST", kMoney5), .values_shown = cost_shown},
        };
        // As with the customer in the sales history, the vendor leads only when the rows are in
        // vendor order.
        if (by_vendor) l.columns.push_back(vendor);
        for (const Column& c : rest) l.columns.push_back(c);
        if (!by_vendor) l.columns.push_back(vendor);
        l.captions_in_header = false;
        // Grouping on the upper-case stock number keeps "ab-1" and "AB-1" under one header,
        // matching the clause, which ignores case too. The label shows the part number and
        // description of the purchase line, not those of the stock record.
        l.groups = {{.key = [] { return Value(rt::UPPER(rt::CLIP(PUD.StockNo))); }, .header = "Stock #:",
                     .label = [] {
                         return Value(rt::CLIP(PUD.StockNo) + "   Part #: " + rt::CLIP(PUD.PARTNO) + "   Description: " +
                                      rt::CLIP(PUD.DESCRIPTION));
                     },
                     .captions = true, .sums = false, .rule = true}};
        return l;
    };
    v.push_back(make("Prn:InventoryVendorHistorybyDate", "Inventory Vendors History by Date", "Printing Inventory Vendors by Date",
                     "PUD:StockNoDate_Key", false));
    v.push_back(make("Prn:InventoryVendorHistorybyVendor", "Inventory Vendors History by Vendor", "Printing Inventory Vendors",
                     "PUD:StockNoVendor_Key", true));
}

// ---- best sellers: the rows the best-seller pass left in this run's scratch file ----

void best_sellers(std::vector<Listing>& v) {
    const Column quantity{.caption = "Quantity", .width = 1200, .cell = f("TEM:Quantity", kQuantity)};
    const Column stock_no{.caption = "Stock #", .width = 1700, .cell = f("TEM:STOCKNO")};
    const Column part_no{.caption = "Part #", .width = 1700, .cell = f("TEM:PARTNO")};
    const Column desc{.caption = "Description of Item", .width = 3300, .cell = Cell{.field = "TEM:DESCRIPTION", .wrap = true}};
    // Common to the three orders of the same scratch rows; the callers add the columns, and each
    // puts the column it is sorted on first where it has one.
    auto make = [](const char* procedure, const char* title, const char* progress, const char* key) {
        Listing l = over("TEMPFILE", "TempFile", procedure, title, progress, key);
        l.landscape = false;
        l.range_in_header = true;
        l.starting_ending_captions();
        // The pass gave this thread's TEMPFILE the run's own file: it goes with the report.
        l.on_close = [] {
            // The check lets a run that left no scratch file close without trying to remove one.
            if (rt::file::EXISTS(TEMPFILE)) rt::file::REMOVE(TEMPFILE);
        };
        return l;
    };
    Listing by_quantity = make("Prn:InventoryBestSeller", "Inventory Best Sellers List", "Printing Inventory Best Sellers",
                               "TEM:Quantity_Key");
    by_quantity.columns = {quantity, stock_no, part_no, desc};
    v.push_back(by_quantity);

    Listing by_stock = make("Prn:InventoryBestSellerStockNo", "Inventory Best Sellers List - Stock #",
                            "Printing Inventory Best Sellers by Stock #", "TEM:StockNo_Key");
    by_stock.columns = {stock_no, quantity, part_no, desc};
    v.push_back(by_stock);

    Listing by_vendor = make("Prn:InventoryBestSellerVendor", "Inventory Best Sellers List - Vendors",
                             "Printing Inventory Best Sellers by Vendor", "TEM:Vendor_Key");
    by_vendor.columns = {quantity, stock_no, part_no, desc};
    by_vendor.filter = FilterKind::Tagged;
    by_vendor.tag_list = tags::TagPosVendors;
    by_vendor.tag_position = "TEM:VENDOR";
    // No column shows the account number, but the group label reads TEM.ACCOUNTNO, so the field is
    // asked for by name.
    by_vendor.uses = {"ACCOUNTNO"};  // the group header's
    by_vendor.clears_tags = true;
    by_vendor.captions_in_header = false;
    by_vendor.groups = {{.field = "TEM:VENDOR", .header = "Vendor:",
                         .label = [] {
                             const std::string account = rt::CLIP(TEM.ACCOUNTNO);
                             return Value(rt::CLIP(TEM.VENDOR) + (account.empty() ? "" : "   Account #: " + account));
                         },
                         .captions = true, .sums = false}};
    // This assignment replaces the hook that make() installed and does not add to it. The removal
    // of the scratch file is therefore repeated here, next to the reset of the start-up mode that
    // only this order needs.
    by_vendor.on_close = [] {
        GLO.STARTUP = 0;
        if (rt::file::EXISTS(TEMPFILE)) rt::file::REMOVE(TEMPFILE);
    };
    v.push_back(by_vendor);
}

}  // namespace reports::stock_parts
