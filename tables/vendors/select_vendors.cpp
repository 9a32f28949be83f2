// The tagged vendor selection for vendor reports, labels and computations.
#include <string>
#include <utility>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/selection_frame.h"
#include "tables/vendors/vendors.h"

namespace tables::vendors {

namespace {

// The keys leave out vendors whose key fields are all blank.
bool has_account() { return !rt::CLIP(VEN.AccountNo).empty(); }
// An account number alone is enough: a vendor with both names blank but account "A1" still appears
// on the POC tab.
bool has_poc() { return !rt::CLIP(VEN.LName).empty() || !rt::CLIP(VEN.FName).empty() || has_account(); }

// Built once, at the first call, and shared by later windows. The Vendor tab has no filter and so
// lists vendors that the POC and Account # tabs leave out.
const BrowseSpec& selection_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetVendorPrintLabelInventory";
        b.caption = "Select Vendor(s)...";
        // Print is place 1, counted from Access as 0, and right_controls ties it to the button.
        // One bar in the text plus 30 added makes 31, the same total as in the vendor inventory's
        // rights.
        b.rights = "Access|Print" + std::string(30, '|');
        b.right_controls = {{1, "?PRINTBUTTON"}};
        b.file = data::FileId::VENDOR;
        b.related = {data::FileId::SETUP, data::FileId::SETREP, data::FileId::TAGFILEPOS_};
        b.paired = false;
        b.tabs = {
            {.caption = "&Vendor", .tip = "Sort Vendors by Vendor...", .key = VEN_Vendor_Key, .entry = "?SVENDOR",
             .prompt = "Search by Vendor:"},
            {.caption = "&POC", .tip = "Sort Vendors by Point of Contact...", .key = VEN_VendorName_Key,
             .entry = "?SPOC", .prompt = "Search by POC:", .filter = has_poc},
            {.caption = "Acc&ount #", .tip = "Sort Vendors by Account #...", .key = VEN_VendorNo_Key,
             .entry = "?SACCOUNTNO", .prompt = "Search by Account #:", .filter = has_account},
        };
        b.columns = {"VEN:Vendor", "VEN:VendorPOC", "VEN:AccountNo"};
        // LName and FName are not columns, but has_poc reads them to decide whether a vendor is
        // listed on the POC tab.
        b.hidden = {"VEN:EmailAddress", "VEN:LName", "VEN:FName"};
        b.column_colors = false;
        const ListColumnSpec vendor{"Vendor", 83, "@s40", "VEN:Vendor"}, poc{"Vendor POC", 85, "@s40", "VEN:VendorPOC"},
            account{"Account #", 83, "@s20", "VEN:AccountNo"};
        // One format for each of the three tabs, in their order, with the column the tab sorts by
        // in front.
        b.formats = {{{vendor, poc, account}}, {{poc, vendor, account}}, {{account, vendor, poc}}};
        b.tab_entry = "GetVenPrnTabChoice";
        b.buttons = {
            {"?TAGONE", "&Tag", "Tag this item...", "XPTAG.ICO"},
            {"?UNTAGONE", "&Untag", "Untag this item...", "XPUNTAG.ICO"},
            {"?TAGALL", "Tag &All", "Tag all items...", "XPTAGALL.ICO"},
            {"?UNTAGALL", "Unta&g All", "Untag all items...", "XPUNTAGALL.ICO"},
            {"?PRINTBUTTON", "&Print", "Print Tagged Vendors...", "XPPRINT.ICO"},
            {"?CANCEL", "Cancel", "Close and Return...", "XPCANCEL2.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CANCEL";
        b.mimics = {{"Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwvendorsprintlabelsinven.htm";
        return b;
    }();
    return s;
}
const bool selection_spec_listed = list_rights_windows({selection_spec});

// A tag stands for a vendor by its clipped name, not its account number, so whatever reads the tag
// list has to look vendors up by name.
const SelectionSpec& tag_spec() {
    static const SelectionSpec s{.tag_list = tags::TagPosVendors,
                                 .identity = [] { return rt::CLIP(VEN.Vendor); },
                                 .cancel_clears = true};
    return s;
}

// One window serves several reports. The code given at construction decides the caption and what
// Print starts, and it stays fixed while the window is open, even if GLO.STARTUP changes
// meanwhile.
class VendorSelection : public SelectionFrame {
public:
    explicit VendorSelection(int code) : SelectionFrame(selection_spec(), tag_spec()), code_(code) {}

protected:
    // Two purposes get a caption of their own; the other codes keep the general one from the spec.
    void OnShow() override {
        if (code_ == data::Startup::StockSoldByVendor)
            win().set_caption("Select Vendor(s) for Inventory Consolidation...");
        else if (code_ == data::Startup::VendorLabels)
            win().set_caption("Select Vendor(s) for Vendor Address Labels...");
    }

    // Closed without Print, by Cancel or the close box alike: the tags go.
    abc::Level Kill() override {
        // The frame closes first, and the tags are cleared only if it answers Benign. A Completed
        // response keeps them, because the procedure started by Print works from the tagged
        // vendors.
        abc::Level l = SelectionFrame::Kill();
        if (l == abc::Level::Benign && Response != abc::Response::Completed) clear_list();
        return l;
    }

    void StartChosen() override {
        std::string name = chosen_procedure();
        // A code that chosen_procedure does not know gives an empty name, and then nothing is
        // started.
        if (!name.empty()) start_by_name(name);
    }

private:
    std::string chosen_procedure() const {
        switch (code_) {
        case data::Startup::StockSoldByVendor: return "PRN:INVENTORYCONSOLIDATIONVENDOR";
        // The setup flag is read when Print is chosen, not when the window opens: set, it gives
        // the label with the barcode, otherwise the plain one.
        case data::Startup::VendorLabels: return SER.UPSCSVALUE ? "PRN:VENDORLABELWITHBARCODE" : "PRN:VENDORLABEL";
        case data::Startup::PurchasesByVendor: return "PRN:PURORDERCONSOLIDATIONVENDOR";
        case data::Startup::StockSoldByVendorCoop: return "PRN:INVENTORYCONSOLIDATIONVENDORCOOP";
        case data::Startup::MailMergeOrVendorBackOrders: return "PRN:INVENTORYBACKORDERVENDOR";
        case data::Startup::BestSellersByVendor: return "WIN:BESTSELLER";
        case data::Startup::ReceivedByVendor: return "PRN:INVENTORYRECEIVEDVENDOR";
        default: return {};
        }
    }

    int code_;
};

// The menu program's entries: each sets GLO.STARTUP for the procedure Print starts, which reads
// it as it begins, and opens the selection for that purpose.
bool register_menu_entries() {
    // The plain name works with whatever GLO.STARTUP already holds; the entries below set it
    // themselves.
    rt::register_procedure({"BRW:GETVENDORPRINTLABELINVENTORY", "", "", BRW_GETVENDORPRINTLABELINVENTORY});
    const std::pair<int, const char*> entries[] = {
        {data::Startup::VendorLabels, "Vendor Address Labels..."},
        {data::Startup::StockSoldByVendor, "Inventory Consolidation..."},
        {data::Startup::PurchasesByVendor, "Purchase Order Consolidation..."},
        {data::Startup::StockSoldByVendorCoop, "Inventory Consolidation (Co-op)..."},
        {data::Startup::MailMergeOrVendorBackOrders, "BackOrdered Inventory..."},
        {data::Startup::BestSellersByVendor, "Best Sellers..."},
        {data::Startup::ReceivedByVendor, "Received Inventory..."},
    };
    // The code at the end of the name keeps the entries apart: a code of 7 would register
    // "BRW:GETVENDORPRINTLABELINVENTORY:7". The lambda copies the code, because the array is gone
    // by the time an entry is run.
    for (auto [code, caption] : entries)
        rt::register_procedure({"BRW:GETVENDORPRINTLABELINVENTORY:" + std::to_string(code), "Vendors|Select Vendor(s)",
                                caption, [code] {
                                    // GLO.STARTUP is stored in eight bits, so a code must stay
                                    // within 0 to 255 to arrive unchanged.
                                    GLO.STARTUP = uint8_t(code);
                                    select_vendors(code);
                                }});
    return true;
}
// Registration happens as this constant is initialized; the returned true serves only to give it a
// value.
const bool registered = register_menu_entries();

}  // namespace

void select_vendors(int code) {
    VendorSelection s(code);
    s.Execute();
}

}  // namespace tables::vendors

// An unlisted value in GLO.STARTUP still opens the selection under its general caption, but Print
// then has nothing to start.
void BRW_GETVENDORPRINTLABELINVENTORY() { tables::vendors::select_vendors(GLO.STARTUP); }
