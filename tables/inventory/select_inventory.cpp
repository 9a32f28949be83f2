// The tagged stock selection: labels, price sheets, consolidations and the removal of items.
#include <string>
#include <utility>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/access/access.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/selection_frame.h"
#include "tables/inventory/inventory.h"
#include "tables/inventory/stock_lists.h"

namespace tables::inventory {

using abc::Level;

namespace {

// With the report setup's "items above the minimum" only items with stock show (on the
// category tab also only those with a category); otherwise every item.
bool in_stock_filter() { return !SER.PRINTITEMSABOVEMIN || STO.AmountInStock > 0; }
// With the setting off the first test already passes the row and has_category() is not asked. With
// it on, an item with 3 in stock but no category is left out here, though the other tabs show it;
// an amount of 0 or less fails on every tab.
bool in_stock_category_filter() { return !SER.PRINTITEMSABOVEMIN || (STO.AmountInStock > 0 && has_category()); }

// Counts from 1, as ChooseTab expects, and must keep the order of the tabs and formats in
// selection_spec: Category is 4, the fourth entry in both.
enum Tab { StockNo = 1, Manufacturer, PartNo, Category, Description, Vendor };

// Built once and shared by every selection, whatever its purpose. What depends on the purpose is
// applied to the open window in OnShow, and the filters are functions, so they read the report
// setup when they are called rather than when the spec is built.
const BrowseSpec& selection_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetInventoryPrintLableAllOnHand";
        b.caption = "Select Inventory Item(s)...";
        b.rights = "Access|Print" + std::string(30, '|');
        b.right_controls = {{1, "?PRINTBUTTON"}};
        b.file = data::FileId::STOCK;
        b.related = {data::FileId::SETUP, data::FileId::SETREP, data::FileId::TAGFILEPOS_};
        // Each tab stands alone without a reverse twin, so formats needs one entry per tab, not
        // one per pair as in the history lists.
        b.paired = false;
        b.tabs = {
            {.caption = "&Stock #",
             .tip = "Sort Items by Stock #...",
             .key = STO_StockNo_Key,
             .entry = "?SSTOCKNO", .prompt = {},
             .filter = in_stock_filter},
            {.caption = "&Manufacturer", .tip = {}, .key = STO_Manufactur_Key, .entry = "?SMANFACTURE", .prompt = {}, .filter = in_stock_filter},
            {.caption = "P&art #",
             .tip = "Sort Inventory by Part #...",
             .key = STO_PartNo_Key,
             .entry = "?SPARTNO", .prompt = {},
             .filter = in_stock_filter},
            {.caption = "Categor&y",
             .tip = "Sort Items by Category...",
             .key = STO_Catagory_Key,
             .entry = "?SCAGORY", .prompt = {},
             .filter = in_stock_category_filter},
            {.caption = "&Description",
             .tip = "Sorts Inventory by Description...",
             .key = STO_Description_Key,
             .entry = "?SDESCRIPTION", .prompt = {},
             .filter = in_stock_filter},
            {.caption = "&Vendor", .tip = {}, .key = STO_Vendor_Key, .entry = "?SVENDOR", .prompt = {}, .filter = in_stock_filter},
        };
        b.columns = {"STO:SPECIALITEM", "STO:Catagory", "STO:StockNo", "STO:Description",
                     "STO:PartNo",      "STO:Manufactur", "STO:Vendor", "STO:DiscontinueItem"};
        b.hidden = {"STO:DoNotTrackStock", "STO:ShortDescription", "STO:SubCatagory"};
        // own_description shows the same field as description, only wider (160 against 140), for
        // the tab on which it leads.
        const ListColumnSpec d{"D", 8, "@s1", "STO:DiscontinueItem"}, sp{"S", 8, "@s1", "STO:SPECIALITEM"},
            stock{"Stock #", 70, "@s20", "STO:StockNo"}, category{"Category", 50, "@s20", "STO:Catagory"},
            description{"Description", 140, "@s250", "STO:Description"}, own_description{"Description", 160, "@s250",
                                                                                     "STO:Description"},
            part{"Part #", 70, "@s20", "STO:PartNo"}, manufacturer{"Manufacturer", 55, "@s10", "STO:Manufactur"},
            vendor{"Vendor", 55, "@s10", "STO:Vendor"};
        // Entry n belongs to tab n + 1. All six begin with the two narrow marker columns, followed
        // by the field the tab sorts by.
        b.formats = {
            {{d, sp, stock, category, description}},       {{d, sp, manufacturer, part, description}},
            {{d, sp, part, manufacturer, description}},    {{d, sp, category, stock, description}},
            {{d, sp, own_description, stock, category}},   {{d, sp, vendor, part, description}},
        };
        b.buttons = {
            {"?TAGONE", "&Tag", "Tag highlighted item...", "XPTAG.ICO"},
            {"?TAGALL", "Tag &All", "Tag all items...", "XPTAGALL.ICO"},
            {"?UNTAGONE", "&Untag", "Untag highlighted item...", "XPUNTAG.ICO"},
            {"?UNTAGALL", "Unta&g All", "Untag all items...", "XPUNTAGALL.ICO"},
            {"?PRINTBUTTON", "&Print", "Print Tagged Inventory...", "XPPRINT.ICO"},
            {"?CANCEL", "Cancel", "Close and Return...", "XPCANCEL2.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CANCEL";
        b.mimics = {{"Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwinventoryprn.htm";
        return b;
    }();
    return s;
}
const bool selection_spec_listed = list_rights_windows({selection_spec});

// A tag is kept under the clipped stock number. The removal reads the same tag list and looks each
// entry up in the stock file as a stock number, so a different identity here would break it.
const SelectionSpec& tag_spec() {
    static const SelectionSpec s{.tag_list = tags::TagPosStock,
                                 .identity = [] { return rt::CLIP(STO.StockNo); },
                                 .cancel_clears = true};
    return s;
}

// Describes how the window looks for one purpose; what Print starts is decided separately in
// chosen_procedure, so a new code usually needs an entry in both.
struct CodeEntry {
    int code;
    const char* caption;
    int tab;
    const char* print = nullptr;  // nullptr: "&Print"
    const char* print_tip = nullptr;
};
// A code may be absent: the consolidations, 33 to 36, are not listed and open with the caption,
// button texts and first tab of the spec. Codes are unique, so at most one entry applies.
const CodeEntry kCodes[] = {
    {15, "Select Inventory Items for Labels...", StockNo},
    {16, "Select Inventory Items for OnHand by Category...", Category},
    {17, "Select Inventory Items for OnHand by Description...", Description},
    {18, "Select Inventory Items for OnHand by Manufacturer...", Manufacturer},
    {19, "Select Inventory Items for OnHand by Part #...", PartNo},
    {20, "Select Inventory Items for OnHand by Stock #...", StockNo},
    {21, "Select Inventory Items for OnHand by Vendor Name...", Vendor},
    {26, "Select Inventory Items for Price Sheet by Stock #...", StockNo, "Email"},
    {27, "Select Inventory Items for Price Sheet by Category...", Category},
    {28, "Select Inventory Items for Price Sheet by Stock #...", StockNo},
    {37, "Select Inventory Items for Price Sheet by Manufacturer...", Manufacturer},
    {38, "Select Inventory Items for Labels...", StockNo},
    {40, "Select Inventory Items to Delete...", StockNo, "&Delete", "Delete Tagged Items..."},
    {42, "Select Inventory Items for Price Sheet by Description...", Description},
};

// Removing items is deleting them: it takes the stock list's own Delete right as well.
bool may_delete_stock() { return (security::ds_Allowed(0, "Brw:Inventory") & kStockDeleteRight) != 0; }

// One class serves every purpose. The code given at construction picks the caption, starting tab
// and button texts as the window shows, and later the procedure that Print starts, while the base
// class supplies the tagging.
class StockSelection : public SelectionFrame {
public:
    // The code is not checked; an unknown one opens a plain selection for which chosen_procedure
    // finds nothing to start.
    explicit StockSelection(int code) : SelectionFrame(selection_spec(), tag_spec()), code_(code) {}

protected:
    void SetRowColors(abc::BrowseClass& brw) override {
        set_stock_colors(brw, ColumnFields(), FieldNumber("STO:DiscontinueItem"));
    }

    void OnShow() override {
        auto& w = win();
        for (const auto& c : kCodes)
            if (c.code == code_) {
                w.set_caption(c.caption);
                // Null texts leave the button as the spec made it. Code 40 turns the print button
                // into "&Delete", so the same control starts the removal.
                if (c.print) w.set_text("?PRINTBUTTON", c.print);
                if (c.print_tip) w.set_tip("?PRINTBUTTON", c.print_tip);
                // Code 16, for example, moves to tab 4. The tab is chosen first because the tab
                // colors and the list format depend on it.
                if (c.tab != StockNo) {
                    ChooseTab(c.tab);
                    ColorTabs();
                    SetListFormat();
                }
            }
    }

    // The base class goes first, so that its own update of the controls cannot undo the disabling
    // below.
    void AfterUpdateWindow() override {
        SelectionFrame::AfterUpdateWindow();
        if (code_ == data::Startup::RemoveStock && !may_delete_stock()) win().disable("?PRINTBUTTON");
    }

    // Handles the two buttons that act on all items and returns Notify without calling the base
    // class; everything else is passed on to it. The test of f keeps a zero control number from
    // matching.
    Level BeforeAccepted(int f) override {
        auto& w = win();
        if (f && f == w.feq("?TAGALL")) {
            Update();
            // The stream and flush calls enclose the run of tag writes. The flush comes before
            // ResetQueue so that the rows are rebuilt with the tagging finished.
            STREAMTAGPOS_();
            TagAll();
            FLUSHTAGPOS_();
            browse().ResetQueue(true);
            return Level::Notify;
        }
        if (f && f == w.feq("?UNTAGALL")) {
            Update();
            // Acts on the tag list as a whole by its number, where TagAll works through the
            // selection; it needs no stream around it.
            NEWTAGPOS_(tags::TagPosStock, 1);
            browse().ResetQueue(true);
            return Level::Notify;
        }
        return SelectionFrame::BeforeAccepted(f);
    }

    // The starting tab belongs to the purpose and is set in OnShow; a tab remembered from an
    // earlier selection would compete with it.
    bool SaveTab() const override { return false; }

    // The name alone decides the route: rfind with position 0 is a prefix test, so price sheets of
    // either layout go to start_document and the rest to start_by_name.
    void StartChosen() override {
        std::string name = chosen_procedure();
        // Empty for a code that has no procedure, and for the removal when the user lacks the
        // Delete right; Print then starts nothing.
        if (name.empty()) return;
        // A price sheet writes the catalog and mails it when the selection is for e-mail
        // (from the customer selection), and prints otherwise.
        if (name.rfind("PRN:INVENTORYPRICESHEET", 0) == 0) start_document(name, code_ == data::Startup::CatalogByStockNo);
        else start_by_name(name);
    }

private:
    // The names returned are looked up as registered procedures, so they must match their
    // registration exactly.
    std::string chosen_procedure() const {
        // Puts the name together from the order and the layout: code 27 gives
        // PRN:INVENTORYPRICESHEETCATEGORY, with PORTRAIT added when DONOTPRINTPHOTO is set.
        auto sheet = [](const char* name) {
            return std::string("PRN:INVENTORYPRICESHEET") + name + (SER.DONOTPRINTPHOTO ? "PORTRAIT" : "");
        };
        switch (code_) {
        case 15: return SER.FREE3OF9VALUE ? "PRN:INVENTORYLABELBARCODE" : "PRN:INVENTORYLABEL";
        // Both codes use the same sheet; they differ in the button text and in the mail flag that
        // StartChosen derives from the code.
        case 26:
        case 28: return sheet("STOCKNO");
        case 27: return sheet("CATEGORY");
        case 33: return "PRN:INVENTORYCONSOLIDATIONANNUALLY";
        case 34: return "PRN:INVENTORYCONSOLIDATIONINDIVIDUALDATE";
        case 35: return "PRN:INVENTORYCONSOLIDATIONSTOCKNO";
        case 36: return "PRN:INVENTORYCONSOLIDATIONSTOCKNOWCUSTOMER";
        case 37: return sheet("MANUFACTURER");
        // Asks for the right again at the moment of starting instead of relying on the disabled
        // button; the removal procedure checks it once more itself.
        case 40: return may_delete_stock() ? "WIN:REMOVEINVENTORYRECORD" : "";
        case 42: return sheet("DESCRIPTION");
        default: return {};
        }
    }

    // The selection's own copy of its purpose, so a change of GLO.STARTUP while the window is open
    // does not alter what it starts.
    int code_;
};

// The menu program's entries: each opens the selection for its own purpose and sets
// GLO.STARTUP for the procedure that Print starts, which reads it as it begins.
bool register_menu_entries() {
    // This entry has no code of its own: its caller sets GLO.STARTUP first. The entries below
    // carry theirs.
    rt::register_procedure(
        {"BRW:GETINVENTORYPRINTLABLEALLONHAND", "", "", BRW_GETINVENTORYPRINTLABLEALLONHAND});
    const std::pair<int, const char*> entries[] = {
        {data::Startup::StockLabels, "Labels..."},
        {data::Startup::PriceSheetByStockNo, "Price Sheet by Stock #..."},
        {data::Startup::PriceSheetByCategory, "Price Sheet by Category..."},
        {data::Startup::PriceSheetByManufacturer, "Price Sheet by Manufacturer..."},
        {data::Startup::PriceSheetByDescription, "Price Sheet by Description..."},
        {data::Startup::StockSoldAnnually, "Inventory Sold Annually..."},
        {data::Startup::StockSoldByDate, "Inventory Sold by Date..."},
        {data::Startup::StockSoldByStockNo, "Inventory Sold by Stock #..."},
        {data::Startup::StockSoldByStockNoWithCustomer, "Inventory Sold by Stock # with Customer..."},
        {data::Startup::RemoveStock, "Delete Inventory Items..."},
    };
    // The code becomes part of the name, so each purpose is a separate procedure: code 40 would
    // end in ":40". The lambda captures the code by value because the table is gone by the time a
    // menu entry runs.
    for (auto [code, caption] : entries)
        rt::register_procedure({"BRW:GETINVENTORYPRINTLABLEALLONHAND:" + std::to_string(code),
                                "Inventory|Select Inventory Items", caption, [code] {
                                    // The cast keeps 8 bits, so a code must stay within 0 to 255
                                    // for the started procedure to see the same number as the
                                    // selection.
                                    GLO.STARTUP = uint8_t(code);
                                    select_stock(code);
                                }});
    return true;
}
// Runs the registration as the program loads; the function returns true merely to give this
// constant a value.
const bool registered = register_menu_entries();

}  // namespace

void select_stock(int code) {
    StockSelection s(code);
    s.Execute();
}

}  // namespace tables::inventory

// GLO.STARTUP is read once, here, and handed over by value; the selection works from that copy
// afterwards.
void BRW_GETINVENTORYPRINTLABLEALLONHAND() { tables::inventory::select_stock(GLO.STARTUP); }
