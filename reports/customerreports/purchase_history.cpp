// What one customer bought in a period: the invoice lines by stock number, special items with
// their contents, net amounts and totals.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tax/tax_system.h"
#include "domain/fields.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "reports/listing/listing.h"

namespace reports {

using namespace listing;

namespace {

// The start line, the contents and the end line of a special item all use this test, so they
// appear together or not at all.
bool special() { return !rt::CLIP(DEC.SPECIALITEM).empty(); }
// Holds its own copy of the text, so the cell does not depend on the caller's string. An empty
// test leaves the cell without a condition of its own.
Cell text(const char* name, std::string t, Test when) {
    return {.value = [t] { return Value(t); }, .name = name, .when = std::move(when)};
}

Listing make_history() {
    Listing l;
    l.procedure = "Prn:CustomerInventoryHistory";
    l.title = "Customer Inventory Consolidation List";
    l.progress = "Printing Customers Inventory History";
    l.file_word = "Description";
    l.files = {"CUSTOMER", "DESCRIPTION", "SPECIAL"};
    l.primary = "DESCRIPTION";
    l.key = "DEC:CustomerNoStockNo_Key";
    l.prompt = Prompt::DateRange;
    l.range_in_header = true;
    l.starting_ending_captions();
    l.date_field = "DEC:Date";
    l.filter = FilterKind::Fixed;
    // Compares without regard to case. The caller must have put the customer number into
    // GLO:CustomerNo before the run.
    l.clause = "UPPER(DEC:CustomerNo) = UPPER(GLO:CustomerNo)";
    // Brings in the customer record of the line, which the group heading needs for the name.
    l.lookups = {{.file = "CUSTOMER", .key = "CUS:CustomerNo_Key", .prime = [] { CUS.CustomerNo = DEC.CustomerNo; }}};
    l.landscape = true;
    l.captions_in_header = false;
    l.columns = {
        {.caption = "Stock #", .width = 1500, .cell = {.field = "DEC:StockNo", .picture = "@s20"}},
        {.caption = "Description of Item", .width = 3700, .cell = {.value = [] {
             // The serial number goes on a line of its own, and the limit of 500 is applied after
             // it is added. A description of 480 characters with a serial number of 20 makes 512
             // with the 12 characters between them, so the last 12 are cut.
             std::string d = rt::CLIP(DEC.DESCRIPTION);
             if (!rt::CLIP(DEC.SERIALNO).empty()) d += "\r\nSerial #: " + rt::CLIP(DEC.SERIALNO);
             return Value(d.size() > 500 ? d.substr(0, 500) : d);
         }, .wrap = true, .name = "?DEC:DESCRIPTION"}},
        {.caption = "Invoice #", .width = 1000, .cell = {.field = "DEC:InvoiceNo", .picture = "@n08"}},
        {.caption = "Date", .width = 1000, .cell = {.field = "DEC:Date", .picture = kDate}},
        {.caption = "Quantity", .width = 1000, .cell = {.field = "DEC:QUANTITY", .picture = "@n-12.2"}, .sum = Sum::Stored},
        // The line's amount less its discount: what the customer paid for it.
        {.caption = "Total Price", .width = 1500, .cell = {.value = [] { return Value(domain::line_net(DEC)); },
                                                            .picture = "@n-13.3", .name = "?DEC:AMOUNT"},
         .sum = Sum::Stored},
    };
    // The order matters: the discount note belongs to the item itself and so comes before the line
    // that opens its contents.
    l.trailer = {text("?DISCOUNTNOTE", "Totals include discount on this item.", [] { return DEC.DISCOUNTAMOUNT != 0; }),
                 text("?SPECIALSTART", "********** Start Special Item Contents **********", special)};
    // Reads the contents under the stock number of the line in hand. Their amounts have no sum, so
    // the totals count only the special item's own line.
    l.children = {{.file = "SPECIAL", .key = "SPE:StockNo_Key", .range = 1,
                   .prime = [] { SPE.STOCKNO = rt::CLIP(DEC.StockNo); },
                   .columns = {{.width = 1500, .cell = {.field = "SPE:STOCKNO1", .picture = "@s20"}},
                               {.width = 3700, .cell = {.field = "SPE:DESCRIPTION", .wrap = true}},
                               {.width = 3000, .cell = {.field = "SPE:AMOUNT", .picture = "@n-13.3"}, .right = true}},
                   .indent = 300, .for_row = special}};
    l.bands = {{.name = "SPECIALEND", .when = special, .cells = {text("?SPECIALEND:TEXT", "********** End Special Item Contents **********", {})}}};
    // The clause admits a single customer, so group sums would only repeat the report totals and
    // are switched off.
    l.groups = {{.field = "DEC:CustomerNo",
                 .cells = {{.field = "DEC:CustomerNo", .label = "Customer #:", .label_width = 1100},
                           {.value = [] {
                                const std::string c = rt::CLIP(CUS.Customer);
                                return Value(c.empty() ? rt::CLIP(CUS.Company) : c);
                            },
                            .label = "Customer Name:", .label_width = 1300, .name = "?CUSTOMERNAME"}},
                 .captions = true, .sums = false}};
    l.totals = true;
    return l;
}

}  // namespace

// Built on the first run and reused. This works because the cells read the records when called and
// the clause names the global instead of holding its value.
void PRN_CUSTOMERINVENTORYHISTORY() {
    static const Listing l = make_history();
    run(l);
}

namespace {
// Initialising the constant performs the registration at program start.
const bool registered = rt::register_procedure({"PRN:CUSTOMERINVENTORYHISTORY", "", "", PRN_CUSTOMERINVENTORYHISTORY});
}  // namespace

}  // namespace reports
