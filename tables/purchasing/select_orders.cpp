// The choice of purchase orders to print together, declared for the document selection frame:
// tagged in their list, then printed in one run by the tagged document, which reads the tags and
// clears them.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "tables/frame/document_selection.h"
#include "tables/purchasing/windows.h"

namespace tables::purchasing {

namespace {

// Describes the whole selection window as data; the frame does the work. Tabs and formats belong
// together by position, so a tab added or moved needs the same change in the formats.
DocumentSelectionDecl selection_declaration() {
    DocumentSelectionDecl d{.rows = order_rows(), .procedure = "Brw:GetPurchaseOrderPrintMulitple"};
    d.caption = "Select Purchase Order(s)...";
    d.tabs = {{.caption = "Pu&rchase Order #", .tip = "Sort by Purchase Order #...", .key = PUR_POrderNo_Key,
               .entry = "?SPURCHASEORDER", .prompt = "Search by PO #:", .step = Step::Number},
              {.caption = "Dat&e", .tip = "Sort Purchase Orders by Date...", .key = PUR_Date_Key, .entry = "?SDATE",
               .prompt = "Search by Date:", .step = Step::Number},
              {.caption = "&Vendor", .tip = "Sort Purchase Orders by Vendor Name...", .key = PUR_Vendor_Key,
               .entry = "?SVENDOR", .prompt = "Search by Vendor:"}};
    d.columns = {"PUR:PRINTED", "PUR:POrderNo", "PUR:Date", "PUR:Vendor"};
    // These two are carried with each row without being shown as columns.
    d.hidden = {"PUR:AmountOwed", "PUR:VoidPurchaseOrder"};
    const ListColumnSpec po{"PO #", 40, "@n08", "PUR:POrderNo"}, date{"Date", 44, "{date}", "PUR:Date", Align::Right},
        vendor{"Vendor", 155, "@s40", "PUR:Vendor"}, n{"N", 8, "@s1", "PUR:PRINTED"};
    // Each layout puts the column its tab sorts by right after the N flag: PO number, then date,
    // then vendor.
    d.formats = {{{n, po, date, vendor}}, {{n, date, po, vendor}}, {{n, vendor, po, date}}};
    d.tab_entry = "GetPurTabChoice";
    d.help_topic = "idh_brwpurchaseorderspicklistm.htm";
    d.legend = "Notes: P-Printed  E-Emailed";
    d.buttons = {{"?TAGONE"},      {"?UNTAGONE"},
                 {"?TAGALL"},      {"?UNTAGALL"},
                 {"?PRINTBUTTON"}, {"?CANCEL", "", "Close Purchase Order Records..."},
                 {"?HELPBUTTON", "", "Help..."}};
    // There is a single purpose, at position 0, which is the code the global entry point passes to
    // open_selection.
    d.purposes = {{.menu = "Print Purchase Orders...", .caption = "Select Purchase Orders for Printing..."}};
    d.exported = "BRW:GETPURCHASEORDERPRINTMULITPLE";
    d.menu_group = "Purchasing";
    return d;
}

// Opening, registration and the rights list all ask built_once for the same list type and
// declaration, so the three work from one definition.
void open_selection(int code) { built_once<DocumentSelectionList, selection_declaration>().open(code); }

const bool registered =
    built_once<DocumentSelectionList, selection_declaration>().register_entries(BRW_GETPURCHASEORDERPRINTMULITPLE, open_selection);


// The rights list takes functions that return a BrowseSpec, so this lambda hands it the browse
// part of the selection.
const bool rights_listed =
    list_rights_windows({[]() -> const BrowseSpec& { return built_once<DocumentSelectionList, selection_declaration>().browse; }});
}  // namespace

}  // namespace tables::purchasing

// The selection's only purpose: printing.
void BRW_GETPURCHASEORDERPRINTMULITPLE() { tables::purchasing::open_selection(0); }
