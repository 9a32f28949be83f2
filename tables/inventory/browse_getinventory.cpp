// The stock picker of the document line forms, the vendor's stock and the special items.
#include <string>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/inventory/inventory.h"
#include "tables/inventory/stock_lists.h"

namespace tables::inventory {

using abc::Level;
using rt::ui::ControlKind;

namespace {

// Lets the user pick a stock item from six pairs of sorted tabs, with unit, stock, cost and price
// figures for the highlighted row beside the list. BRW_GETINVENTORY creates a StockPicker on the
// shared spec and Execute runs it, with the frame calling the overrides. The caller names itself
// in GLO.SELECTSTRING beforehand; that word sets the caption and takes part in the out-of-stock
// refusal, and it is cleared at closing. The figures and the refusal both read the STO buffer, so
// the highlighted row has to be in it first.
std::vector<SortTabSpec> picker_tabs() {
    return tab_pairs({
        {.caption = "S&tock #",
         .reverse_caption = "St&ock # \xC2\xAB",
         .tip = "Sort Items by Stock #...",
         .reverse_tip = "Sort Items by Reverse Stock #...",
         .key = STO_StockNo_Key,
         .reverse_key = STO_StockNoR_Key,
         .entry = "?SSTOCKNO",
         .reverse_entry = "?SSTOCKNO2",
         .prompt = "Search by Stock #:"},
        {.caption = "&Part #",
         .tip = "Sort Inventory by Part #...",
         .reverse_tip = "Sort Items by Reverse Part #...",
         .key = STO_PartNo_Key,
         .reverse_key = STO_PartNoR_Key,
         .entry = "?SPARTNO",
         .reverse_entry = "?SPARTNO2",
         .prompt = "Search by Part #:"},
        {.caption = "Cate&gory",
         .tip = "Sort Items by Category...",
         .reverse_tip = "Sort Items by Reverse Category...",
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
         .tip = "Sort Records by Vendor Name...",
         .reverse_tip = "Sort Items by Reverse Vendor...",
         .key = STO_Vendor_Key,
         .reverse_key = STO_VendorR_Key,
         .entry = "?SVENDOR",
         .reverse_entry = "?SVENDOR2",
         .prompt = "Search by Vendor:"},
        {.caption = "D&escription",
         .tip = "Sorts Inventory by Description...",
         .reverse_tip = "Sorts Inventory by Reverse Description...",
         .key = STO_Description_Key,
         .reverse_key = STO_DescriptionR_Key,
         .entry = "?SDESCRIPTION",
         .reverse_entry = "?SDESCRIPTION2",
         .prompt = "Search by Description:"},
    });
}

// The pair number is the position in picker_tabs: 0 stock number, 1 part number, 2 category, 3
// sub-category, 4 vendor, and 5 description through the default case. Moving a tab there means
// moving its case here, or a tab sorts by one field and leads with another. The D and S marker
// columns are not part of these lists; FormatText puts them in front.
ListFormatSpec picker_format(size_t pair) {
    const ListColumnSpec stock{"Stock #", 82, "@s20", "STO:StockNo"}, category{"Category", 70, "@s20", "STO:Catagory"},
        description{"Description", 170, "@s250", "STO:Description"}, part{"Part #", 82, "@s20", "STO:PartNo"};
    switch (pair) {
    case 0: return {{stock, category, description}};
    case 1: return {{part, {"Manufacture", 55, "@s10", "STO:Manufactur"}, description}};
    case 2: return {{category, stock, description}};
    case 3: return {{{"SubCategory", 70, "@s20", "STO:SubCatagory"}, stock, {"Description", 155, "@s250", "STO:Description"}}};
    case 4: return {{{"Vendor", 65, "@s40", "STO:Vendor"}, part, stock, description}};
    default: return {{{"Description", 155, "@s250", "STO:Description"}, stock, category}};
    }
}

const BrowseSpec& picker_spec() {
    // Built on the first call and shared by every later picker, so nothing that belongs to one
    // opening may be stored in it.
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetInventory";
        b.caption = "Select Inventory Item(s)...";
        // The five names contain 4 bars and 27 more follow, which makes 31 bars and so 32
        // positions. Counted from 0, Add is 1 and Select is 4, the numbers right_controls uses
        // below; a name inserted in between shifts them.
        b.rights = "Access|Add|Change|Delete|Select" + std::string(27, '|');
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}, {4, "?SELECT"}};
        b.file = data::FileId::STOCK;
        b.related = {data::FileId::SETUP, data::FileId::SPECIAL, data::FileId::SERIALNO, data::FileId::TOTALINV};
        b.tabs = picker_tabs();
        // FormatText looks these fields up by name through FieldNumber. Each field named in
        // picker_format or in a marker column stands in this list, and a new column needs its
        // field added here too.
        b.columns = {"STO:SPECIALITEM", "STO:Catagory", "STO:StockNo",         "STO:Description", "STO:PartNo",
                     "STO:Manufactur",  "STO:Vendor",   "STO:DiscontinueItem", "STO:SubCatagory"};
        // Fields without a list column that the class still reads from STO: package size, cost and
        // the retail prices for the figures beside the list, and AmountInStock, MinAmount and
        // DoNotTrackStock for the out-of-stock refusal.
        b.hidden = {"STO:Location",  "STO:PackageSize",   "STO:PackageSizeOrder", "STO:AmountInStock", "STO:Cost",
                    "STO:Retail",    "STO:Retail2",       "STO:Retail3",          "STO:Retail4",       "STO:Retail5",
                    "STO:Retail6",   "STO:GST",           "STO:Taxable",          "STO:RECORDNO",      "STO:Weight",
                    "STO:MinAmount", "STO:MaxAmount",     "STO:AccountNo",        "STO:SerialNoHistory",
                    "STO:AuctionItem", "STO:DoNotTrackStock", "STO:ShortDescription", "STO:Price1", "STO:Price2",
                    "STO:Price3",    "STO:Price4",        "STO:Price5",           "STO:Price6"};
        // The bound has to equal the number of pairs in picker_tabs, as well as the limit tested
        // in FormatText.
        for (size_t pair = 0; pair < 6; ++pair) b.formats.push_back(picker_format(pair));
        b.tab_entry = "GetInvTabChoice";
        b.buttons = {
            {"?SELECT", "&Select", "Select Highlighted Record...", "XPLOCATE2.ICO"},
            {"?CANCEL", "Cancel", "Cancel and Return...", "XPCANCEL2.ICO"},
            {"?INSERT", "&Add", "Add New Inventory Item...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Record...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Record...", "XPDELETE2.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CANCEL";
        b.help_topic = "idh_brwgetinventory.htm";
        b.update_form = [] { call_by_name("UPD:INVENTORY"); };
        return b;
    }();
    return s;
}
const bool picker_spec_listed = list_rights_windows({picker_spec});

// The first price has no digit: 1 gives "?STO:RETAIL" and 2 gives "?STO:RETAIL2", like the field
// names STO:Retail and STO:Retail2.
std::string retail_control(int k) { return k == 1 ? "?STO:RETAIL" : "?STO:RETAIL" + std::to_string(k); }

class StockPicker : public BrowseFrame {
public:
    // The caller's word is taken as the picker begins: another window clearing or setting
    // GLO.SELECTSTRING meanwhile changes neither the caption nor the refusal.
    StockPicker() : BrowseFrame(picker_spec()), caller_(rt::CLIP(GLO.SELECTSTRING)) {}

protected:
    void BuildInfo(rt::ui::Window& w) override {
        // The variable is taken by reference because the control is bound to it and not to a value
        // read now. The prompt gets the control's name plus ":PROMPT", which OnShow and
        // AfterNewSelection use to find it again.
        auto value = [&](const std::string& prompt, const std::string& name, auto& var, const std::string& picture) {
            w.add(ControlKind::Prompt, name + ":PROMPT", prompt);
            int c = w.add(ControlKind::String, name, {});
            w.set_picture(c, picture);
            w.use(c, var);
        };
        value("Unit:", "?STO:PACKAGESIZE", STO.PackageSize, "@s10");
        value("On Hand:", "?STO:AMOUNTINSTOCK", STO.AmountInStock, "@n-12.2");
        value("Cost:", "?STO:COST", STO.Cost, "@n13.3");
        for (int k = 1; k <= 6; ++k) value("Price " + std::to_string(k) + ":", retail_control(k), retail(k), "@n13.3");
    }

    // "D" first, then "S" (left out in the spreadsheet style except on the sub-category tabs).
    std::string FormatText(size_t pair, bool spreadsheet) const override {
        // Pairs run from 0 to 5; anything beyond has no columns, so the format is empty.
        if (pair >= 6) return {};
        std::string u = spreadsheet ? "_" : "";
        // The field number is looked up and not written out, so reordering the spec's columns does
        // not break the marker. In the spreadsheet style the modifiers gain an underscore:
        // "8C|M*~D~" becomes "8C|M_*~D~".
        std::string out = "8C|M" + u + "*~D~C(0)@s1@#" + std::to_string(FieldNumber("STO:DiscontinueItem")) + "#";
        if (!spreadsheet || pair == 3)
            out += "8C(0)|M" + u + "*~S~C(0)@s1@#" + std::to_string(FieldNumber("STO:SPECIALITEM")) + "#";
        return out + list_format(picker_format(pair), spreadsheet, true,
                                 [this](const std::string& name) { return FieldNumber(name); });
    }

    // The stock browse colours its rows through the same helper, so a change to the colours there
    // shows in both lists.
    void SetRowColors(abc::BrowseClass& brw) override { set_stock_colors(brw, ColumnFields()); }

    void OnShow() override {
        auto& w = win();
        // Any other word, or none, keeps the caption of the spec.
        if (caller_ == "CreditMemo") w.set_caption("Select an Item for the Credit Memo...");
        else if (caller_ == "Invoice") w.set_caption("Select an Item for the Invoice...");
        else if (caller_ == "PurchaseOrder") w.set_caption("Select an Item for the Purchase Order...");
        else if (caller_ == "VendorInventory") w.set_caption("Select an Item for the Vendors Inventory...");
        w.set_picture("?STO:AMOUNTINSTOCK", picture_or(GLO.CURRENCYNAME2, "@n-12.2"));
        std::string money = picture_or(GLO.CURRENCYNAME5, "@n13.3");
        w.set_picture("?STO:COST", money);
        for (int k = 1; k <= 6; ++k) w.set_picture(retail_control(k), money);
        // The prompt is a control of its own, so it has to be hidden together with the figure.
        if (SET.HIDECOST) {
            w.hide("?STO:COST");
            w.hide("?STO:COST:PROMPT");
        }
        for (int k = 1; k <= 6; ++k) {
            std::string name = setup_price_name(k);
            // A price named "Dealer" in the setup shows as "Dealer:". A price without a name loses
            // both its prompt and its figure.
            w.set_text(retail_control(k) + ":PROMPT", name.empty() ? std::string() : name + ":");
            if (name.empty()) {
                w.hide(retail_control(k) + ":PROMPT");
                w.hide(retail_control(k));
            }
        }
    }

    void AfterNewSelection() override {
        if (!shown_) return;  // the opening captions keep their colon until a row is chosen
        for (int k = 1; k <= 6; ++k)
            if (std::string caption = price_caption(k); !caption.empty())
                win().set_text(retail_control(k) + ":PROMPT", caption);
    }

    void OnOpened() override {
        // Set before Reset, so that a selection made during the refill already gets past the test
        // in AfterNewSelection.
        shown_ = true;
        Reset();
    }

    // The select button, a double click and Enter on the list all choose the highlighted item.
    Level BeforeAccepted(int f) override {
        auto& w = win();
        bool choosing = f && (f == w.feq("?SELECT") || (f == ListControl && w.keycode() == rt::Key::MouseLeft2));
        // The row must be brought into STO before the refusal is worked out, since the stock
        // figures passed below are read from that buffer. Other controls skip this step.
        if (!choosing || !browse().UpdateViewRecord()) return Level::Benign;
        if (out_of_stock_refused(caller_, STO.DoNotTrackStock != 0, SET.PROHIBITESELLING == 1, STO.AmountInStock,
                                 STO.MinAmount)) {
            rt::MESSAGE("This Item is Out of Stock; Please select another Item!", "Whoops...", rt::Icon::Asterisk);
            win().select(ListControl);
            // Notify stops the choice here and leaves the picker open with the list in focus,
            // while Benign lets the frame carry it out.
            return Level::Notify;
        }
        return Level::Benign;
    }

    // The word counts for one opening. Left in place, it would give a later picker, opened without
    // a word, this one's caption and refusal.
    void OnClosing() override { GLO.SELECTSTRING.clear(); }

private:
    std::string caller_;
    bool shown_ = false;
};

// Runs during static initialisation and makes the picker callable by name. The two middle texts,
// which the stock browse fills in, are empty here.
const bool registered = rt::register_procedure({"BRW:GETINVENTORY", "", "", BRW_GETINVENTORY});

}  // namespace

}  // namespace tables::inventory

// GLO.SELECTSTRING must be set before this call, as the constructor reads it before any window
// exists.
void BRW_GETINVENTORY() {
    tables::inventory::StockPicker p;
    p.Execute();
}
