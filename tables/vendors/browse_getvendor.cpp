// The vendor picker of the stock item and purchase order forms.
#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/browse_frame.h"
#include "tables/vendors/vendors.h"

namespace tables::vendors {

namespace {

// The keys leave out vendors whose key fields are all blank.
bool has_account() { return !rt::CLIP(VEN.AccountNo).empty(); }
// The account number counts as well: a vendor with no contact name but account "A7" still appears
// on the POC tabs, and only one with all three fields blank is left out.
bool has_poc() { return !rt::CLIP(VEN.LName).empty() || !rt::CLIP(VEN.FName).empty() || has_account(); }

// Each entry describes two tabs, the forward sort and its reverse, which share a prompt and a
// filter. The Vendor pair has no filter, so it is the one that leaves no vendor out.
std::vector<SortTabSpec> picker_tabs() {
    return tab_pairs({
        {.caption = "&Vendor",
         .tip = "Sort Vendors by Vendor...",
         .reverse_tip = "Sort Vendors by Reverse Vendor...",
         .key = VEN_Vendor_Key,
         .reverse_key = VEN_VendorR_Key,
         .entry = "?SVENDOR",
         .reverse_entry = "?SVENDOR2",
         .prompt = "Search by Vendor:"},
        {.caption = "&POC",
         .reverse_caption = "&POC  \xC2\xAB",  // two blanks before the mark
         .tip = "Sort Vendors by Point of Contact...",
         .reverse_tip = "Sort Vendors by Reverse POC...",
         .key = VEN_VendorName_Key,
         .reverse_key = VEN_VendorNameR_key,
         .entry = "?SPOC",
         .reverse_entry = "?SPOC2",
         .prompt = "Search by POC:",
         .filter = has_poc},
        {.caption = "Acc&ount #",
         .tip = "Sort Vendors by Account #...",
         .reverse_tip = "Sort Vendors by Reverse Account #...",
         .key = VEN_VendorNo_Key,
         .reverse_key = VEN_VendorNoR_Key,
         .entry = "?SACCOUNTNO",
         .reverse_entry = "?SACCOUNTNO2",
         .prompt = "Search by Account #:",
         .filter = has_account},
    });
}

// One layout per tab pair, in the order of picker_tabs, with the sorted column first. Adding or
// moving a pair there means doing the same here.
std::vector<ListFormatSpec> picker_formats() {
    const ListColumnSpec vendor{"Vendor", 85, "@s40", "VEN:Vendor"}, poc{"Vendor POC", 90, "@s40", "VEN:VendorPOC"},
        account{"Account #", 83, "@s20", "VEN:AccountNo"};
    return {
        {{vendor, poc, account}},
        {{poc, vendor, account}},
        {{account, {"Vendor", 75, "@s40", "VEN:Vendor"}, poc}},
    };
}

// Built on the first call and kept for the life of the program, so the reference held by the
// picker stays good.
const BrowseSpec& picker_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetVendor";
        b.caption = "Select Vendor(s)...";
        // The rights text has 32 places: five names with four bars between them, then 27 more bars
        // for blank places. The numbers in right_controls are places counted from 0, so 1 is Add
        // and 4 is Select; Access, at 0, has no button.
        b.rights = "Access|Add|Change|Delete|Select" + std::string(27, '|');
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}, {4, "?SELECT"}};
        b.file = data::FileId::VENDOR;
        b.related = {data::FileId::SETUP};
        b.tabs = picker_tabs();
        b.columns = {"VEN:Vendor", "VEN:VendorPOC", "VEN:AccountNo"};
        b.hidden = {"VEN:EmailAddress",  "VEN:VUpscsValue",     "VEN:Balance",         "VEN:LongDistance",
                    "VEN:VendorDiscount", "VEN:CurrencyRate",   "VEN:CurrencySymbol",  "VEN:ShippingZone",
                    "VEN:ShippingAmount", "VEN:UseShippingPercent", "VEN:ShippingMethod", "VEN:NoGSTTax",
                    "VEN:NoPSTTax",       "VEN:CityTax",        "VEN:CountyTax",       "VEN:TaxAmount",
                    "VEN:LName",          "VEN:FName"};
        b.column_colors = false;
        b.formats = picker_formats();
        b.tab_entry = "GetVenTabChoice";
        b.buttons = {
            {"?INSERT", "&Add", "Add New Vendor...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Record...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Record...", "XPDELETE2.ICO"},
            {"?SELECT", "&Select", "Select Highlighted Record...", "XPLOCATE2.ICO"},
            {"?CANCEL", "Cancel", "Cancel and Return...", "XPCANCEL2.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CANCEL";
        b.help_topic = "idh_brwgetvendor.htm";
        b.update_form = UPD_VENDOR;
        // A vendor deleted here is uncounted as in the vendor list.
        b.totals_record = totals::VendorCount;
        return b;
    }();
    return s;
}
// The constant exists for the call that sets it, which enters the spec function in the list of
// rights windows at program start.
const bool picker_spec_listed = list_rights_windows({picker_spec});

class VendorPicker : public BrowseFrame {
public:
    VendorPicker() : BrowseFrame(picker_spec()) {}

protected:
    void OnShow() override {
        // The calling form leaves its name in SELECTSTRING. Another value, or none, keeps the
        // caption of the spec, and clearing it stops the name from carrying over to the next use.
        std::string caller = rt::CLIP(GLO.SELECTSTRING);
        if (caller == "Inventory") win().set_caption("Select a Vendor for the Inventory...");
        else if (caller == "PurchaseOrder") win().set_caption("Select a Vendor for the Purchase Order...");
        GLO.SELECTSTRING.clear();
    }

    void OnOpened() override { Reset(); }

    abc::Level BeforeAccepted(int f) override {
        if (f == win().feq("?DELETE")) DeletePending = true;
        return abc::Level::Benign;
    }
};

const bool registered = rt::register_procedure({"BRW:GETVENDOR", "", "", BRW_GETVENDOR});

}  // namespace

}  // namespace tables::vendors

void BRW_GETVENDOR() {
    // The caller's vendor stays in the buffer unless one is chosen; a chosen one comes whole.
    const VendorRecord before = VEN;
    tables::vendors::VendorPicker p;
    p.Execute();
    if (GLOBALRESPONSE != abc::Response::Completed) {
        VEN = before;
        // OnShow empties this too; doing it here covers a run that ended before the window was
        // shown.
        GLO.SELECTSTRING.clear();
        return;
    }
    // The browse names only some of the vendor's fields, so the record is read again by its name
    // to fill in the rest. The copy is needed because that lookup works in the same VEN buffer.
    VendorRecord chosen = VEN;
    auto* ven = data::access(data::FileId::VENDOR);
    bool opened = ven->Open() == abc::Level::Benign;
    VEN.Vendor = rt::CLIP(chosen.Vendor);
    // When the file does not open or the name is not found, the caller gets the record as the
    // browse left it, not whatever the lookup left in the buffer.
    if (!opened || ven->TryFetch(VEN_Vendor_Key) != abc::Level::Benign) VEN = chosen;
    // Closes only what was opened here, so opens and closes stay paired.
    if (opened) ven->Close();
}
