// The stock item's sold history (invoice lines) and purchase history (purchase-order lines).
#include "tables/inventory/history.h"

#include <atomic>
#include <string_view>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/inventory/item_list.h"

namespace tables::inventory {

using abc::Level;

namespace {

// Two lists share one window class here. For each list a static BrowseSpec holds the keys, joins,
// columns and buttons, and a HistoryKind holds what the class has to vary by. The two entry
// procedures at the end settle the item, build a HistoryList from the matching kind and run it.
// ItemList holds the range field to that item, while HistoryList supplies pictures, caption, the
// customer's name and the report to print. The specs are built once, so pictures that depend on
// settings stand in them as placeholders until FormatOf fills them in.
constexpr const char* kDate = "{date}";
constexpr const char* kMoney = "{money}";

// Reads the setting at each call, so a list formatted after a change uses the new picture. A blank
// setting falls back to "@d02".
std::string date_picture() {
    std::string d = rt::CLIP(GLO.DATENAME);
    return d.empty() ? "@d02" : d;
}

// Replaces only the {money} part of a column picture, so whatever follows it stays: with a blank
// setting "{money}b" becomes "@n-15.2b".
std::string money() {
    std::string c = rt::CLIP(GLO.CURRENCYNAME5);
    return c.empty() ? "@n-15.2" : c;
}

// One value for the whole program rather than one per thread, hence the atomic. The purchase list
// sets no holder of its own.
std::atomic<int> sold_holder{0};

const BrowseSpec& sold_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:InventoryCustomerHistory";
        b.caption = "Browse Customer Inventory Sold History...";
        // The names are separated by bars: 1 bar plus 30 more makes 32 places. Access is place 0
        // and Print place 1, the number that right_controls ties to the print button.
        b.rights = "Access|Print" + std::string(30, '|');
        b.right_controls = {{1, "?PRINTBUTTON"}};
        b.file = data::FileId::DESCRIPTION;
        b.related = {data::FileId::SETUP};
        b.used = {data::FileId::CUSTOMER};
        // Copies the invoice line's customer number into the customer key field, so that the
        // lookup by that key finds the customer of this row. SetRowColors takes the name from that
        // record.
        b.joins = {{data::FileId::CUSTOMER, CUS_CustomerNo_Key, [] { CUS.CustomerNo = DEC.CustomerNo; }}};
        // Each entry yields two tabs, forward and reverse: 1 and 2 by name, 3 and 4 by date.
        // LocatorPicture and AfterAccepted count on this order.
        b.tabs = tab_pairs({
            {.caption = "Customer &Name",
             .tip = "Sort Inventory History by Customer Last Name...",
             .reverse_tip = "Sort Inventory History by Reverse Customer Last Name...",
             .key = DEC_StockNoCustomerNo_Key,
             .reverse_key = DEC_StockNoCustomerNoR_Key,
             .entry = "?SCUSTOMERNO",
             .reverse_entry = "?SCUSTOMERNO2",
             .step = Step::None},
            {.caption = "&Date",
             .tip = "Sort Inventory History by Date...",
             .reverse_tip = "Sort Inventory History by Reverse Date...",
             .key = DEC_StockNoDate_Key,
             .reverse_key = DEC_StockNoDateR_Key,
             .entry = "?SDATE",
             .reverse_entry = "?SDATE2",
             .step = Step::None},
        });
        b.range = 1;
        b.pair_after_choice = true;
        // The customer's name is built for each row into the column of CUS:Customer.
        b.columns = {"CUS:Customer", "DEC:InvoiceNo", "DEC:Date", "DEC:COST", "DEC:PRICE", "DEC:QUANTITY"};
        // These have no column of their own, but SetRowColors builds the customer's name from the
        // last name, first name and company, and the join needs the line's customer number.
        b.hidden = {"CUS:LName",  "CUS:FName",      "CUS:Company",    "DEC:RECORDNO",
                    "DEC:StockNo", "DEC:CustomerNo", "CUS:CustomerNo"};
        const ListColumnSpec name{"Customer Name", 120, "@s35", "CUS:Customer"},
            inv{"Inv #", 32, "@n08", "DEC:InvoiceNo"}, date{"Date", 35, kDate, "DEC:Date", Align::Right},
            cost{"Cost EA", 40, std::string(kMoney) + "b", "DEC:COST", Align::Right},
            price{"Price EA", 40, std::string(kMoney) + "b", "DEC:PRICE", Align::Right},
            quantity{"Quantity", 40, "@s12", "DEC:QUANTITY", Align::Right};
        // One format per tab pair, indexed by the pair: 0 puts the name first, 1 the date, so the
        // sorted column leads.
        b.formats = {{{name, inv, date, cost, price, quantity}}, {{date, inv, name, cost, price, quantity}}};
        b.tab_entry = "InvCusTabChoice";
        b.holder = &sold_holder;
        b.buttons = {
            {"?PRINTBUTTON", "&Print", "Print Inventory Item Sold History...", "XPPRINT.ICO"},
            {"?CLOSE", "Close", "Close and return...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CLOSE";
        b.mimics = {{"Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwcustomersinv.htm";
        return b;
    }();
    return s;
}
// The constant exists to make the call run while the program loads; its value is not read here.
const bool sold_spec_listed = list_rights_windows({sold_spec});

// The vendor name and the received date are shown from the joined order (PUR), while the tabs sort
// by keys of the order lines (PUD). Each line therefore needs its order looked up by number.
const BrowseSpec& bought_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:InventoryVendorHistory";
        b.caption = "Browse Inventory Purchase History...";
        b.rights = "Access|Print" + std::string(30, '|');
        b.right_controls = {{1, "?PRINTBUTTON"}};
        b.file = data::FileId::PURDESCRIPTION;
        b.related = {data::FileId::SETUP, data::FileId::STOCK};
        b.used = {data::FileId::PURORDER};
        b.joins = {{data::FileId::PURORDER, PUR_POrderNo_Key, [] { PUR.POrderNo = PUD.PurOrderNo; }}};
        b.tabs = tab_pairs({
            {.caption = "Vendor &Name",
             .tip = "Sort Inventory History by Vendor...",
             .reverse_tip = "Sort Inventory History by Reverse Vendor...",
             .key = PUD_StockNoVendor_Key,
             .reverse_key = PUD_StockNoVendorR_Key,
             .entry = "?SVENDOR",
             .reverse_entry = "?SVENDOR2"},
            {.caption = "PO &Date",
             .tip = "Sort Inventory History by PO Date...",
             .reverse_tip = "Sort Inventory History by Reverse PO Date...",
             .key = PUD_StockNoDate_Key,
             .reverse_key = PUD_StockNoDateR_Key,
             .entry = "?SDATE",
             .reverse_entry = "?SDATE2",
             .step = Step::None},
        });
        b.range = 1;
        b.pair_after_choice = true;
        b.columns = {"PUR:Vendor", "PUD:PurOrderNo", "PUD:Date", "PUR:DateRecveived", "PUD:COST", "PUD:QUANTITY"};
        b.hidden = {"PUD:RECORDNO", "PUD:StockNo", "PUD:Vendor", "PUR:POrderNo"};
        const ListColumnSpec vendor{"Vendor Name", 120, "@s40", "PUR:Vendor"},
            po{"PO #", 32, "@n08", "PUD:PurOrderNo"}, date{"PO Date", 35, kDate, "PUD:Date", Align::Right},
            received{"Received", 35, kDate, "PUR:DateRecveived", Align::Right},
            cost{"Cost EA", 40, std::string(kMoney) + "b", "PUD:COST", Align::Right},
            quantity{"Quantity", 40, "@s12", "PUD:QUANTITY", Align::Right};
        b.formats = {{{vendor, po, date, received, cost, quantity}}, {{date, po, vendor, received, cost, quantity}}};
        b.tab_entry = "InvVenTabChoice";
        b.buttons = {
            {"?PRINTBUTTON", "&Print", "Print Vendors Inventory  Received History...", "XPPRINT.ICO"},
            {"?CLOSE", "Close", "Close and return...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CLOSE";
        b.mimics = {{"Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwinventoryven.htm";
        return b;
    }();
    return s;
}
const bool bought_spec_listed = list_rights_windows({bought_spec});

// What differs between the twins.
struct HistoryKind {
    // A function rather than a reference, so the spec is fetched when a list is constructed.
    const BrowseSpec& (*browse)();
    const char* caption;        // followed by the stock number
    std::string& (*range_field)();  // the stock number in this thread's buffer of the browsed file
    const char* by_name_report; // tabs 1 and 2
    const char* by_date_report; // tabs 3 and 4
    std::vector<const char*> no_locator;  // search entries the list has not
    // Guards the row changes in SetRowColors, which name columns that the purchase list does not
    // have.
    bool sold;
};

// Overrides the frame's hooks for both histories. The differences come from kind_, so a new one
// belongs in HistoryKind rather than in a second class.
class HistoryList : public ItemList {
public:
    // range_field() runs here, on the thread that opens the list, and the base class keeps the
    // reference it returns; the list must therefore run on that same thread.
    HistoryList(const HistoryKind& kind, std::string item)
        : ItemList(kind.browse(), std::move(item), kind.range_field()), kind_(kind) {}

protected:
    // Works on a copy, since the spec is shared by all lists of its kind; replacing the
    // placeholders in the spec itself would freeze the first settings seen.
    ListFormatSpec FormatOf(size_t pair) const override {
        ListFormatSpec f = decl().formats[pair];
        for (auto& c : f.columns) {
            // A date placeholder must be the whole picture, while the money one may have text
            // around it.
            if (c.picture == kDate) c.picture = date_picture();
            if (size_t at = c.picture.find(kMoney); at != std::string::npos)
                c.picture.replace(at, std::string_view(kMoney).size(), money());
        }
        return f;
    }

    // Tabs count from 0 here, so 2 and 3 are the date pair. AfterAccepted counts from 1 and tests
    // for 3.
    std::string LocatorPicture(size_t tab) const override { return tab >= 2 ? date_picture() : std::string(); }

    void OnShow() override {
        win().set_caption(kind_.caption + item_);
        for (const char* e : kind_.no_locator) win().hide(win().feq(e));
    }

    // Sets cell texts, not colors. Last name "Smith" and first name "Ann" give "Smith, Ann"; a
    // blank last name gives the company instead.
    void SetRowColors(abc::BrowseClass& brw) override {
        if (!kind_.sold) return;
        std::string last = rt::CLIP(CUS.LName);
        brw.SetCell(FieldNumber("CUS:Customer"),
                    last.empty() ? rt::CLIP(CUS.Company) : last + ", " + rt::CLIP(CUS.FName));
        // Replaces the text of the cell and leaves DEC.COST in the record buffer as it is.
        if (SET.HIDECOST) brw.SetCell(FieldNumber("DEC:COST"), "0");
    }

    void AfterAccepted(int f) override {
        if (f != win().feq("?PRINTBUTTON")) return;
        Update();
        // The report prints this list's item, whatever another window has put there since.
        GLO.STOCKNO = item_;
        // A reverse tab prints the same report as its forward twin: tab 2 starts the report by
        // name, tab 4 the one by date.
        int tab = win().tab_index(SheetControl);
        start_by_name(tab >= 3 ? kind_.by_date_report : kind_.by_name_report);
    }

private:
    // Refers to a static inside sold() or bought(), which outlives any list on the stack; a
    // temporary kind would leave it dangling.
    const HistoryKind& kind_;
};

// The range field is a function because this static is built once, by whichever thread comes
// first, while each list needs the buffer of its own thread.
const HistoryKind& sold() {
    static const HistoryKind k{sold_spec,
                               "Browse Customer Inventory Sold History of Stock #: ",
                               []() -> std::string& { return DEC.StockNo; },
                               "PRN:INVENTORYSOLDHISTORYBYCUSTOMER",
                               "PRN:INVENTORYSOLDHISTORYBYDATE",
                               {"?SCUSTOMERNO", "?SCUSTOMERNO2", "?SDATE", "?SDATE2"},
                               true};
    return k;
}

const HistoryKind& bought() {
    static const HistoryKind k{bought_spec,
                               "Browse Inventory Purchase History of Stock #: ",
                               []() -> std::string& { return PUD.StockNo; },
                               "PRN:INVENTORYVENDORHISTORYBYVENDOR",
                               "PRN:INVENTORYVENDORHISTORYBYDATE",
                               {"?SVENDOR"},
                               false};
    return k;
}

// Registers both procedures as the program loads; the second is registered only if the first call
// returns true.
const bool registered =
    rt::register_procedure({"BRW:INVENTORYCUSTOMERHISTORY", "", "", BRW_INVENTORYCUSTOMERHISTORY}) &&
    rt::register_procedure({"BRW:INVENTORYVENDORHISTORY", "", "", BRW_INVENTORYVENDORHISTORY});

}  // namespace

}  // namespace tables::inventory

// A caller that names the item passes its number (the stock browse does).
static std::string history_item() {
    // A blank argument counts as none, and GLO.STOCKNO is used. The result is a copy taken before
    // the list opens, so later changes to GLO.STOCKNO do not move the list to another item.
    std::string item = rt::CLIP(tables::call_argument(0));
    return item.empty() ? rt::CLIP(GLO.STOCKNO) : item;
}

void BRW_INVENTORYCUSTOMERHISTORY() {
    tables::inventory::HistoryList l(tables::inventory::sold(), history_item());
    l.Execute();
}

void BRW_INVENTORYVENDORHISTORY() {
    tables::inventory::HistoryList l(tables::inventory::bought(), history_item());
    l.Execute();
}
