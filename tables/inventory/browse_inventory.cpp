// The stock browse.
#include <atomic>
#include <string>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "postings/inventory.h"
#include "tables/inventory/inventory.h"
#include "tables/inventory/stock_lists.h"

namespace tables::inventory {

using abc::Level;
using rt::ui::ControlKind;

namespace {

// Shows the stock file under seven pairs of sorted tabs, with totals and single-item figures for
// the highlighted row, and starts the item form, the copy and the item's own windows.
// BRW_INVENTORY runs a StockBrowse on the shared spec. A new selection recomputes the totals,
// publishes the stock number and query filter in GLO and posts an event to the menu thread.
// Copying takes two events: the Copy button marks a copy and posts the Insert button, whose
// handling prepares the new record. Most steps read the STO buffer, so the highlighted row must be
// loaded there beforehand.
std::atomic<int> browse_holder{0};

// The order here fixes the pair numbers that pair_format switches on, from stock number 0 to
// description 6. Manufacturer is pair 5, a tab the picker lacks, so description is 6 here but 5
// there, and the two format functions cannot be swapped. A tab added or moved needs its case
// renumbered, and the limit of 7 in FormatText and in the spec's loop adjusted.
std::vector<SortTabSpec> browse_tabs() {
    return tab_pairs({
        {.caption = "&Stock #",
         .tip = "Sort Inventory by Stock #...",
         .reverse_tip = "Sort Inventory by Reverse Stock #...",
         .key = STO_StockNo_Key,
         .reverse_key = STO_StockNoR_Key,
         .entry = "?SSTOCKNO",
         .reverse_entry = "?SSTOCKNO2",
         .prompt = "Search by Stock #:"},
        {.caption = "&Part #",
         .tip = "Sort Inventory by Part #...",
         .reverse_tip = "Sort Inventory by Reverse Part #...",
         .key = STO_PartNo_Key,
         .reverse_key = STO_PartNoR_Key,
         .entry = "?SPARTNO",
         .reverse_entry = "?SPARTNO2",
         .prompt = "Search by Part #:"},
        {.caption = "Ca&tegory",
         .tip = "Sort Inventory by Category...",
         .reverse_tip = "Sort Inventory by Reverse Category...",
         .key = STO_Catagory_Key,
         .reverse_key = STO_CatagoryR_Key,
         .entry = "?SCAGORY",
         .reverse_entry = "?SCEGORY2",
         .prompt = "Search by Category:",
         .filter = has_category},
        {.caption = "S&ubCategory",
         .tip = "Sort Inventory by SubCategory...",
         .reverse_tip = "Sort Inventory by Reverse SubCategory...",
         .key = STO_SubCatagory_Key,
         .reverse_key = STO_SubCatagoryR_Key,
         .entry = "?SSUBCATAGORY",
         .reverse_entry = "?SSUBCATAGORY2",
         .prompt = "Search by SubCategory:",
         .step = Step::None,
         .filter = has_sub_category},
        {.caption = "&Vendor",
         .tip = "Sort Inventory by Vendor Name...",
         .reverse_tip = "Sort Inventory by Reverse Vendor Name...",
         .key = STO_Vendor_Key,
         .reverse_key = STO_VendorR_Key,
         .entry = "?SVENDOR",
         .reverse_entry = "?SVENDOR2",
         .prompt = "Search by Vendor:"},
        {.caption = "&Manufacturer",
         .tip = "Sort Inventory by Manufacturer...",
         .reverse_tip = "Sort Inventory by Reverse Manufacturer...",
         .key = STO_Manufactur_Key,
         .reverse_key = STO_ManufacturR_Key,
         .entry = "?SMANUFACTURE",
         .reverse_entry = "?SMANUFACTURE2",
         .prompt = "Search by Manufacturer:",
         .filter = has_manufacturer},
        {.caption = "Desc&ription",
         .tip = "Sort Inventory by Description...",
         .reverse_tip = "Sort Inventory by Reverse Description...",
         .key = STO_Description_Key,
         .reverse_key = STO_DescriptionR_Key,
         .entry = "?SDESCRIPTION",
         .reverse_entry = "?SDESCRIPTION2",
         .prompt = "Search by Description:"},
    });
}

// The columns after the three marker columns, per tab pair.
ListFormatSpec pair_format(size_t pair, bool spreadsheet) {
    // Columns that several pairs share at the same width. A case that needs another width spells
    // the column out, as pair 4 does with a description of 160 in place of 177.
    const ListColumnSpec stock{"Stock #", 75, "@s20", "STO:StockNo"}, category{"Category", 75, "@s20", "STO:Catagory"},
        location{"Location", 40, "@s10", "STO:Location"}, description{"Description", 177, "@s250", "STO:Description"},
        part{"Part #", 75, "@s20", "STO:PartNo"}, sub{"SubCategory", 75, "@s20", "STO:SubCatagory"};
    switch (pair) {
    case 0: return {{stock, category, location, description}};
    case 1: return {{part, category, location, description}};
    // The one width that depends on the style: 40 in the spreadsheet style, 75 otherwise. This is
    // why FormatText passes its own flag on to this function.
    case 2: return {{{"Category", spreadsheet ? 40 : 75, "@s20", "STO:Catagory"}, sub, stock, description}};
    case 3: return {{sub, stock, location, description}};
    case 4: return {{{"Vendor", 75, "@s40", "STO:Vendor"}, stock, location, {"Description", 160, "@s250", "STO:Description"}}};
    case 5: return {{{"Manufacturer", 65, "@s20", "STO:Manufactur"}, part, location, description}};
    default: return {{{"Description", 205, "@s250", "STO:Description"}, category, stock, location}};
    }
}

const BrowseSpec& browse_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:Inventory";
        b.caption = "Inventory...";
        // Eleven names contain 10 bars and 21 more follow: 31 bars, 32 positions. Counted from 0,
        // Add is 1 and Serial # is 9, matching right_controls. Totals, at 10, has no button;
        // AfterUpdateWindow tests it through kTotalsRight.
        b.rights = "Access|Add|Change|Delete|Copy|Special|Vendor|Customer|Query|Serial #|Totals" + std::string(21, '|');
        b.right_controls = {{1, "?INSERT"},
                            {2, "?CHANGE"},
                            {3, "?DELETE"},
                            {4, "?COPYBUTTON"},
                            {5, "?SPECIALITEMBUTTON"},
                            {6, "?VENDORHISTORYBUTTON"},
                            {7, "?CUSTOMERHISTORYBUTTON"},
                            {8, "?QUERY"},
                            {9, "?SERIALNOBUTTON"}};
        b.file = data::FileId::STOCK;
        b.related = {data::FileId::SERIALNO, data::FileId::SPECIAL, data::FileId::SETUP, data::FileId::TOTALINV};
        b.tabs = browse_tabs();
        // Holds every field that pair_format and the three marker columns name, because FormatText
        // looks them up here by name. A new list column needs its field in this list as well.
        b.columns = {"STO:SPECIALITEM", "STO:Picture",  "STO:Catagory", "STO:StockNo",    "STO:Description",
                     "STO:Manufactur",  "STO:Vendor",   "STO:PartNo",   "STO:Location",   "STO:SubCatagory",
                     "STO:DiscontinueItem"};
        // Read from STO though no column shows them: cost and prices for the figures,
        // DoNotTrackStock for the colour of the amount, and the history and serial number flags
        // for enabling the buttons.
        b.hidden = {"STO:ItemPicture", "STO:PackageSize", "STO:AmountInStock", "STO:Cost",
                    "STO:Retail",      "STO:Retail2",     "STO:Retail3",       "STO:Retail4",
                    "STO:Retail5",     "STO:Retail6",     "STO:Weight",        "STO:SoldCustomerHistory",
                    "STO:SoldVendorHistory", "STO:SerialNoHistory", "STO:DoNotTrackStock", "STO:Price1",
                    "STO:Price2",      "STO:Price3",      "STO:Price4",        "STO:Price5",
                    "STO:Price6"};
        // These formats are built for the plain style; FormatText builds the text anew with the
        // style it is asked for.
        for (size_t pair = 0; pair < 7; ++pair) b.formats.push_back(pair_format(pair, false));
        b.tab_entry = "InvTabChoice";
        b.pair_after_choice = true;  // first use: no pair is reversed until a tab is chosen
        // The spec is static, so all stock browses share this one variable; it is atomic because
        // browses may run on different threads.
        b.holder = &browse_holder;
        b.query_family = "Brw:Inventory";
        b.query_items = {{"UPPER(STO:DateAdded)", "Date Added"},
                         {"UPPER(STO:StockNo)", "Stock #"},
                         {"UPPER(STO:PartNo)", "Part #"},
                         {"UPPER(STO:Catagory)", "Category"},
                         {"UPPER(STO:SubCatagory)", "SubCategory"},
                         {"UPPER(STO:Manufactur)", "Manufacture"},
                         {"UPPER(STO:AccountNo)", "Vendor Account #"},
                         {"UPPER(STO:Vendor)", "Vendor"},
                         {"UPPER(STO:Location)", "Location"},
                         {"UPPER(STO:ShortDescription)", "Short Desc"},
                         {"UPPER(STO:Description)", "Description"}};
        b.totals_record = 21;
        b.buttons = {
            {"?INSERT", "&Add", "Add New Inventory...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Inventory Item...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Inventory Item...", "XPDELETE2.ICO"},
            {"?COPYBUTTON", "Cop&y", "Copies Highlighted Stock Item...", "XPCOPY.ICO"},
            {"?QUERY", "&Query", "Search Inventory Records...", "XPQUERY24.ICO"},
            {"?SPECIALITEMBUTTON", "Special I&tem", "Display Highlighted Special Item List...", "XPSPECIAL.ICO"},
            {"?SERIALNOBUTTON", "&Serial #s", "", "XPSERIAL.ICO"},
            {"?VENDORHISTORYBUTTON", "&Vendor", "Display Vendor History of Highlighted Item...", "XPVENDOR.ICO"},
            {"?CUSTOMERHISTORYBUTTON", "Cust&omer", "Display Customer Selling History of Highlighted Item...",
             "XPCUSTOMER.ICO"},
            {"?CLOSE", "Close", "Close Inventory Records...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Help...", "XPHELP2.ICO"},
        };
        b.close_control = "?CLOSE";
        b.mimics = {{"Copy", "?COPYBUTTON"},
                    {"Special Item", "?SPECIALITEMBUTTON"},
                    {"Serial #s", "?SERIALNOBUTTON"},
                    {"Vendor", "?VENDORHISTORYBUTTON"},
                    {"Customer", "?CUSTOMERHISTORYBUTTON"}};
        b.help_topic = "idh_brwinventory.htm";
        // The same event that AfterNewSelection posts to the menu thread.
        b.closing_events = {kEventStockSelection};
        b.update_form = [] { call_by_name("UPD:INVENTORY"); };
        return b;
    }();
    return s;
}
const bool browse_spec_listed = list_rights_windows({browse_spec});

// Bit 10, or 1024, is the position of "Totals" in the rights text with Access counted as 0. A name
// inserted before it there requires a larger shift here.
constexpr uint32_t kTotalsRight = 1u << 10;

// The totals are no dictionary fields: their controls are bound to members of this object, which
// AfterNewSelection fills before it redraws. The object therefore has to outlive its window, which
// it does as a local of BRW_INVENTORY.
class StockBrowse : public BrowseFrame {
public:
    StockBrowse() : BrowseFrame(browse_spec()) {}

protected:
    void BuildInfo(rt::ui::Window& w) override {
        // Takes the variable by reference, so the control can be bound to an STO field, a TOT
        // field or a member alike. Figure and prompt go into the same group, so hiding the group
        // hides both.
        auto value = [&](int group, const std::string& prompt, const std::string& name, auto& var,
                         const std::string& picture) {
            w.add(ControlKind::Prompt, name + ":PROMPT", prompt, group);
            int c = w.add(ControlKind::String, name, {}, group);
            w.set_picture(c, picture);
            w.use(c, var);
        };
        w.add(ControlKind::String, "?TOTALSCAPTION", "- Totals -");
        // AfterUpdateWindow hides this group as a whole from users without the Totals right.
        int totals = w.add(ControlKind::Group, "?GROUP2", "");
        value(totals, "On Hand", "?STO:AMOUNTINSTOCK", STO.AmountInStock, "@s12");
        value(totals, "Cost", "?TOTALCOST", total_cost_, "@n-13.3");
        // Prices are numbered from 1 but the array starts at 0, so Price 1 is kept in
        // total_retail_[0] and Price 6 in total_retail_[5].
        for (int k = 1; k <= 6; ++k)
            value(totals, "Price " + std::to_string(k), total_control(k), total_retail_[k - 1], "@n-13.3");
        value(totals, "Total # Items", "?TOT:TOTALITEMS", TOT.TOTALITEMS, "@n12");
        w.add(ControlKind::String, "?LEGEND", "D-Discontinued  S-Special Item  I-Picture");
        int single = w.add(ControlKind::Group, "?GROUP1", "Single Item Information");
        // The selling unit the per-item figures below are for (the amount on hand is in the totals).
        value(single, "Unit", "?STO:PACKAGESIZE", STO.PackageSize, "@s10");
        value(single, "Cost Each", "?STO:COST", STO.Cost, "@n13.3");
        for (int k = 1; k <= 6; ++k) value(single, "Price " + std::to_string(k), retail_control(k), retail(k), "@n13.3");
    }

    std::string FormatText(size_t pair, bool spreadsheet) const override {
        if (pair >= 7) return {};
        std::string u = spreadsheet ? "_" : "";
        std::string out;
        // All three markers appear in both styles and on every tab pair, unlike the picker's S
        // column. For D the plain text begins "8C|*~D~@s1@#", followed by the number FieldNumber
        // gives for the field.
        for (auto [header, field] : {std::pair{"D", "STO:DiscontinueItem"}, {"S", "STO:SPECIALITEM"}, {"I", "STO:Picture"}})
            out += "8C|" + u + "*~" + header + "~@s1@#" + std::to_string(FieldNumber(field)) + "#";
        return out + list_format(pair_format(pair, spreadsheet), spreadsheet, true,
                                 [this](const std::string& name) { return FieldNumber(name); });
    }

    void SetRowColors(abc::BrowseClass& brw) override { set_stock_colors(brw, ColumnFields()); }

    void OnShow() override {
        auto& w = win();
        // An item added from here takes no vendor from an earlier vendor window.
        GLO.VENDORACCOUNTNO.clear();
        GLO.VENDORNAME.clear();
        // The reverse manufacturer tab's prompt has its own wording.
        w.set_text("?SMANUFACTURE2:PROMPT", "Search by Manufacture:");
        std::string money = picture_or(GLO.CURRENCYNAME5, "@n-13.3");
        w.set_picture("?STO:COST", money);
        w.set_picture("?TOTALCOST", money);
        for (int k = 1; k <= 6; ++k) {
            w.set_picture(retail_control(k), money);
            w.set_picture(total_control(k), money);
        }
        // The total cost is hidden too, because the unit cost could be worked out from it: a total
        // of 50 with 10 on hand means 5 each.
        if (SET.HIDECOST) {
            for (const char* c : {"?STO:COST", "?STO:COST:PROMPT", "?TOTALCOST", "?TOTALCOST:PROMPT"}) w.hide(c);
        }
        for (int k = 1; k <= 6; ++k) {
            // A price the setup leaves unnamed disappears from both groups. The other prompts keep
            // "Price 1" and so on until AfterNewSelection gives them their captions.
            if (!rt::CLIP(setup_price_name(k)).empty()) continue;
            for (const std::string& c : {retail_control(k), total_control(k)}) {
                w.set_text(c + ":PROMPT", "");
                w.hide(c + ":PROMPT");
                w.hide(c);
            }
        }
    }

    void AfterNewSelection() override {
        auto& w = win();
        for (int k = 1; k <= 6; ++k) {
            std::string caption = price_caption(k);
            // An empty caption changes nothing, so a prompt that OnShow blanked stays blank.
            if (caption.empty()) continue;
            w.set_text(retail_control(k) + ":PROMPT", caption);
            w.set_text(total_control(k) + ":PROMPT", caption);
        }
        const double on_hand = STO.AmountInStock;
        // With 4 on hand at a cost of 2.50 the total is 10.00. An amount of zero or below gives
        // totals of 0, never negative ones, and shows in red unless the item keeps no stock. Black
        // is set explicitly here because the previous row may have left the control red.
        if (on_hand > 0) {
            w.set_font_color("?STO:AMOUNTINSTOCK", rt::Color::Black);
            total_cost_ = STO.Cost * on_hand;
            for (int k = 1; k <= 6; ++k) total_retail_[k - 1] = retail(k) * on_hand;
        } else {
            total_cost_ = 0;
            for (double& t : total_retail_) t = 0;
            // An item that keeps no stock has nothing missing: black.
            w.set_font_color("?STO:AMOUNTINSTOCK", STO.DoNotTrackStock ? rt::Color::Black : rt::Color::Red);
        }
        // The bound controls show the new totals only once the window is redrawn, so this follows
        // the calculations.
        w.display();
        // Both values are in place before the event goes out, as the event itself carries no stock
        // number.
        GLO.STOCKNO = rt::CLIP(STO.StockNo);
        GLO.QBEFILTER = browse().QueryFilterText();
        rt::POST(kEventStockSelection, 0, kMenuThread);
    }

    void AfterUpdateWindow() override {
        auto& w = win();
        const char* item_buttons[] = {"?QUERY", "?SPECIALITEMBUTTON", "?COPYBUTTON", "?VENDORHISTORYBUTTON",
                                      "?CUSTOMERHISTORYBUTTON", "?SERIALNOBUTTON"};
        // With an empty list there is no item to act on, so all six buttons go off, the query
        // included.
        if (!HasRecord()) {
            for (const char* c : item_buttons) w.disable(c);
        } else {
            w.enable("?QUERY");
            // A filled SPECIALITEM field enables the special item list and blocks copying; an
            // empty one does the reverse. One of the two buttons is therefore always disabled.
            bool special = !rt::CLIP(STO.SPECIALITEM).empty();
            w.set_disabled(w.feq("?SPECIALITEMBUTTON"), !special);
            w.set_disabled(w.feq("?COPYBUTTON"), special);
            // A history or serial number window can be opened only if the item's own flag says
            // there is something to show.
            w.set_disabled(w.feq("?VENDORHISTORYBUTTON"), !STO.SoldVendorHistory);
            w.set_disabled(w.feq("?CUSTOMERHISTORYBUTTON"), !STO.SoldCustomerHistory);
            w.set_disabled(w.feq("?SERIALNOBUTTON"), !STO.SerialNoHistory);
        }
        w.set_hidden(w.feq("?GROUP2"), !(Rights() & kTotalsRight));
    }

    Level BeforeAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?COPYBUTTON")) {
            // The copy is an insert: without the Add right there is nothing to run.
            const auto* insert = w.control(w.feq("?INSERT"));
            if (insert && !insert->disabled) {
                // The copy is only marked here. The posted event comes back to this method as a
                // press of Insert, and the next branch then prepares the record, so copies and
                // plain inserts share one path to the form. Notify ends the handling of the Copy
                // button itself.
                copy_pending_ = true;
                GLO.COPYFLAG = 1;
                w.post(rt::Event::Accepted, w.feq("?INSERT"));
            }
            return Level::Notify;
        }
        if (f == w.feq("?INSERT") && copy_pending_) {
            // Taken back before anything can fail, so that a later plain press of Insert is not
            // mistaken for a copy.
            copy_pending_ = false;
            if (!prime_copy()) {
                // No form will open to use the flag, so it is reset here, and Notify keeps the
                // insert from going ahead.
                GLO.COPYFLAG = 0;
                return Level::Notify;
            }
            browse().PrimeInsert = false;  // the buffer holds the numbered copy
        } else if (f == w.feq("?DELETE")) {
            // Brings the highlighted row up to date before the delete is marked, so the mark
            // belongs to that item.
            Update();
            DeletePending = true;
        }
        return Level::Benign;
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?INSERT")) {
            // Undoes the setting made for a copy. Without this, the next plain insert would start
            // without a freshly primed record.
            browse().PrimeInsert = true;
        } else if (f == w.feq("?SPECIALITEMBUTTON")) {
            // The second argument asks for the row to be read again afterwards. The special item
            // and serial number windows need that; the two history windows below do not.
            call_item_window("BRW:INVENTORYSPECIALITEM", true);
        } else if (f == w.feq("?SERIALNOBUTTON")) {
            call_item_window("BRW:INVENTORYSERIALNO", true);
        } else if (f == w.feq("?VENDORHISTORYBUTTON")) {
            call_item_window("BRW:INVENTORYVENDORHISTORY", false);
        } else if (f == w.feq("?CUSTOMERHISTORYBUTTON")) {
            call_item_window("BRW:INVENTORYCUSTOMERHISTORY", false);
        }
    }

    // The form deletes the item with its dependants; a delete mark never outlives the form call
    // after the press of Delete.
    int Run(int number, int request) override {
        // Only procedure 1, the item form, needs the steps below; other numbers go straight to the
        // frame.
        if (number != 1) return BrowseFrame::Run(number, request);
        DeletePending = false;
        int response = BrowseFrame::Run(number, request);
        // The item count can have changed only if the form was completed; after a cancel the
        // totals shown still hold.
        if (response == abc::Response::Completed) ReadTotals();
        return response;
    }

    // Otherwise the last highlighted item would still be published after the browse has gone.
    void OnClosing() override { GLO.STOCKNO.clear(); }

private:
    // Follows the numbering of retail_control: 1 gives "?TOTALRETAIL" and 3 gives "?TOTALRETAIL3".
    // BuildInfo creates the controls under these names, so both sides have to use this function.
    static std::string total_control(int k) { return k == 1 ? "?TOTALRETAIL" : "?TOTALRETAIL" + std::to_string(k); }
    static std::string retail_control(int k) { return k == 1 ? "?STO:RETAIL" : "?STO:RETAIL" + std::to_string(k); }

    // The item's window is opened for the highlighted item, which it is given three ways: the
    // thread's STOCK buffer, GLO.STOCKNO and its first parameter.
    void call_item_window(const std::string& name, bool refill) {
        // Without a row that can be read, no window opens and GLO.STOCKNO keeps its value.
        Update();
        if (!browse().UpdateViewRecord()) return;
        // A copy of its own, because the called window works on the same thread and may leave
        // another record in STO. The lookup after the call uses this copy.
        const std::string no = rt::CLIP(STO.StockNo);
        GLO.STOCKNO = no;
        call_by_name(name, {no});
        Reset();
        if (refill) {
            // Those windows may change the item's on-hand amount and flags.
            STO.StockNo = no;
            // If the item is still found under its number, just its row is renewed from the
            // buffer. If not, because it was deleted or renumbered, the whole list is rebuilt.
            if (ACCESS_STOCK->TryFetch(STO_StockNo_Key) == Level::Benign) browse().ResetFromBuffer();
            else browse().ResetQueue(true);
        }
        win().select(ListControl);
    }

    // The highlighted item as a new one: its stock number followed by "-1", a number of the
    // file's own, and nothing of the original's stock movements (the copy has received nothing,
    // is on no back order and has no history or serial numbers of its own).
    bool prime_copy() {
        // Returns false when no row can be read, when the new number is taken or when the record
        // cannot be primed; the caller then drops the insert.
        if (!browse().UpdateViewRecord()) return false;
        // The lookup below uses STO both for its key and for the record it finds, so the original
        // has to be kept aside.
        const StockRecord original = STO;
        const std::string no = copy_stock_no(STO.StockNo);
        STO.StockNo = no;
        // Benign means that a record with the new number exists, so a second copy is refused until
        // the first is renumbered. STO then holds that other item, which is why the original is
        // put back before the message.
        if (ACCESS_STOCK->TryFetch(STO_StockNo_Key) == Level::Benign) {
            STO = original;
            rt::MESSAGE("There is a stock item " + no + " already.|Change its stock number before copying again.",
                        "Whoops...", rt::Icon::Exclamation);
            return false;
        }
        STO = original;
        // Has to follow the restore, which brings back the original's stock number. The movements
        // are cleared next, before the record is primed.
        STO.StockNo = no;
        postings::inventory::start_copy(STO);
        // The argument keeps PrimeRecord from clearing the buffer, so the copied fields survive
        // while the record gets its own number.
        return ACCESS_STOCK->PrimeRecord(true) == Level::Benign;
    }

    double total_cost_ = 0;
    double total_retail_[6] = {0, 0, 0, 0, 0, 0};
    // True only from the press of Copy until the posted Insert arrives.
    bool copy_pending_ = false;
};

// The name under which call_by_name and other callers of registered procedures find this browse,
// along with its texts.
const bool registered = rt::register_procedure({"BRW:INVENTORY", "Inventory", "Inventory...", BRW_INVENTORY});

}  // namespace

}  // namespace tables::inventory

// The browse lives for the length of Execute, and with it the totals its controls are bound to.
void BRW_INVENTORY() {
    tables::inventory::StockBrowse b;
    b.Execute();
}
