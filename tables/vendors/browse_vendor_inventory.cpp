// The stock items of one vendor.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/vendors/vendors.h"

namespace tables::vendors {

using abc::Level;
using rt::ui::ControlKind;

namespace {

// The vendor this thread's list shows: taken when the list opens, so a name another window puts
// into GLO.VENDORNAME later neither changes the list nor where Add puts an item.
thread_local std::string list_vendor, list_account;

// Compares without regard to case or trailing blanks, so a stored "Acme   " belongs to the list of
// "ACME". Only the item's name is clipped here; vendor_inventory clipped list_vendor when the list
// opened.
bool of_vendor() { return rt::UPPER(rt::CLIP(STO.Vendor)) == rt::UPPER(list_vendor); }

const BrowseSpec& stock_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:VendorInventory";
        b.caption = "Vendor Inventory...";
        // The right_controls numbers count the names between the bars from 0, so 1 is Add and 4 is
        // Print. Four bars in the text plus 27 added make 31, which gives 32 places.
        b.rights = "Access|Add|Change|Delete|Print" + std::string(27, '|');
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}, {4, "?PRINT"}};
        b.file = data::FileId::STOCK;
        b.related = {data::FileId::SETUP};
        b.used = {data::FileId::VENDOR};
        b.tabs = tab_pairs({
            {.caption = "&Stock #",
             .tip = "Sort Vendor Inventory by Stock #...",
             .reverse_tip = "Sort Vendor Inventory by Reverse Stock #...",
             .key = STO_StockNo_Key,
             .reverse_key = STO_StockNoR_Key,
             .entry = "?SSTOCKNO",
             .reverse_entry = "?SSTOCKNO2",
             .prompt = "Search by Stock #:",
             .filter = of_vendor},
            {.caption = "&Part #",
             .reverse_caption = "&Part #  \xC2\xAB",
             .tip = "Sort Vendor Inventory by Part #...",
             .reverse_tip = "Sort Vendor Inventory by Reverse Part #...",
             .key = STO_PartNo_Key,
             .reverse_key = STO_PartNoR_Key,
             .entry = "?SPARTNO",
             .reverse_entry = "?SPARTNO2",
             .prompt = "Search by Part #:",
             .filter = of_vendor},
        });
        b.columns = {"STO:StockNo", "STO:PartNo", "STO:Description"};
        // Not shown as columns but read from STO all the same: the info group displays the package
        // size, the stock, the cost and the prices, SetRowColors compares MinAmount with
        // AmountInStock, and of_vendor needs Vendor.
        b.hidden = {"STO:PackageSize", "STO:AmountInStock", "STO:Cost",    "STO:Retail",  "STO:Retail2",
                    "STO:Retail3",     "STO:Retail4",       "STO:Retail5", "STO:Retail6", "STO:MinAmount",
                    "STO:Vendor"};
        const ListColumnSpec stock{"Stock #", 75, "@s20", "STO:StockNo"}, part{"Part #", 75, "@s20", "STO:PartNo"},
            description{"Description", 202, "@s200", "STO:Description"};
        // One format per tab, in the order of the tabs above: the column a tab sorts by comes
        // first. A tab added or moved needs its format in the same place.
        b.formats = {{{stock, part, description}}, {{part, stock, description}}};
        b.tab_entry = "VenInvTabChoice";
        b.buttons = {
            {"?INSERT", "&Add", "Add new item to Vendors Inventory...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Record...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Record...", "XPDELETE2.ICO"},
            {"?PRINT", "&Print", "Print Vendors Inventory...", "XPPRINT2.ICO"},
            {"?CLOSE", "Close", "Cancel and return to previous screen...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CLOSE";
        b.mimics = {{"Print", "?PRINT"}};
        b.help_topic = "idh_brwvendorsinventory.htm";
        b.update_form = [] { call_by_name("UPD:INVENTORY"); };
        return b;
    }();
    return s;
}
// The constant exists for its initializer, which hands over the function stock_spec itself and not
// a spec already built.
const bool stock_spec_listed = list_rights_windows({stock_spec});

// A picture of blanks counts as none: "   " gives the fallback, while "@n-14.3  " comes back
// without its trailing blanks.
std::string picture_or(const std::string& picture, const char* fallback) {
    std::string p = rt::CLIP(picture);
    return p.empty() ? fallback : p;
}

class VendorStock : public BrowseFrame {
public:
    VendorStock() : BrowseFrame(stock_spec()) {}

protected:
    void BuildInfo(rt::ui::Window& w) override {
        int g = w.add(ControlKind::Group, "?INFOGROUP", "");
        // Adds a prompt and its value as a pair. The prompt's name is the value's name plus
        // ":PROMPT", which OnShow relies on to reword it. The variable is bound by reference, so
        // it must be a field of the STO or another record that outlives the window.
        auto field = [&](const std::string& prompt, const std::string& name, auto& var, const char* picture) {
            w.add(ControlKind::Prompt, name + ":PROMPT", prompt, g);
            int c = w.add(ControlKind::String, name, {}, g);
            w.set_picture(c, picture);
            w.use(c, var);
        };
        field("Package:", "?STO:PACKAGESIZE", STO.PackageSize, "@s10");
        field("On Hand:", "?STO:AMOUNTINSTOCK", STO.AmountInStock, "@n-12.2");
        field("Cost:", "?STO:COST", STO.Cost, "@n-12.2");
        // The six prices get empty prompts and a plain picture here; their names and pictures come
        // from the setup in OnShow. The order must match the SET.PRICE1 to PRICE6 array there,
        // since both are paired with price_control by index.
        double* prices[] = {&STO.Retail, &STO.Retail2, &STO.Retail3, &STO.Retail4, &STO.Retail5, &STO.Retail6};
        for (int k = 0; k < 6; ++k) field("", price_control(k), *prices[k], "@n-12.2");
    }

    void SetRowColors(abc::BrowseClass& brw) override {
        // An item at its minimum is already red: with a minimum of 5, a stock of 5 is marked and a
        // stock of 6 is not. A minimum of 0 still marks an item with a stock of 0.
        bool red = SET.REDLINEINVENTORY == 1 && STO.MinAmount >= STO.AmountInStock;
        // Rows that are not marked pass -1 in all four places instead of being skipped, so a row's
        // colors are set again whichever way the test goes.
        for (int field : ColumnFields())
            brw.SetColors(field, red ? rt::Color::Red : -1, -1, red ? rt::Color::Black : -1, red ? rt::Color::Aqua : -1);
    }

    void OnShow() override {
        auto& w = win();
        w.set_caption("Browse " + list_vendor + " Inventory Items...");
        w.set_picture("?STO:AMOUNTINSTOCK", picture_or(GLO.CURRENCYNAME2, "@n-12.2"));
        w.set_picture("?STO:COST", picture_or(GLO.CURRENCYNAME5, "@n-12.2"));
        const std::string* names[] = {&SET.PRICE1, &SET.PRICE2, &SET.PRICE3, &SET.PRICE4, &SET.PRICE5, &SET.PRICE6};
        // A price the setup gives no name is hidden and its prompt emptied; a named one gets the
        // name and a colon. With SET.PRICE2 as "Dealer  ", k = 1 puts "Dealer:" on
        // ?STO:RETAIL2:PROMPT and shows ?STO:RETAIL2.
        for (int k = 0; k < 6; ++k) {
            std::string c = price_control(k), name = rt::CLIP(*names[k]);
            w.set_picture(c, picture_or(GLO.CURRENCYNAME5, "@n-12.2"));
            w.set_text(c + ":PROMPT", name.empty() ? "" : name + ":");
            w.set_hidden(w.feq(c), name.empty());
        }
    }

    // Add and Print are dealt with here in full and answer Notify; other controls answer Benign
    // and are left to the frame.
    Level BeforeAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?INSERT")) {
            add_item();
            return Level::Notify;  // the picker takes the place of the form
        }
        if (f == w.feq("?PRINT")) {
            Update();
            // Set again just before the call, because another window may have put its own vendor
            // there since this list opened.
            GLO.VENDORNAME = list_vendor;
            call_by_name("PRN:VENDORINVENTORY");
            Reset(true);
            return Level::Notify;
        }
        return Level::Benign;
    }

private:
    // The first price has no number in its name: k = 0 gives "?STO:RETAIL", k = 1 "?STO:RETAIL2"
    // and k = 5 "?STO:RETAIL6". BuildInfo creates the controls and OnShow finds them again through
    // this one function.
    static std::string price_control(int k) { return k == 0 ? "?STO:RETAIL" : "?STO:RETAIL" + std::to_string(k + 1); }

    // An item chosen from the stock takes this vendor, after a question when it has another.
    void add_item() {
        Update();
        GLO.SELECTSTRING = "VendorInventory";
        // The request must be set before the call, and the picker answers through GLOBALRESPONSE
        // and the STO buffer, so both are read directly after it returns.
        GLOBALREQUEST = abc::Request::Select;
        call_by_name("BRW:GETINVENTORY");
        if (GLOBALRESPONSE != abc::Response::Cancelled) {
            auto* sto = data::access(data::FileId::STOCK);
            STO.StockNo = rt::CLIP(STO.StockNo);
            // Fetches the item by its stock number, so the vendor test and the later write work on
            // the stored record. If the number is not found, nothing is changed.
            if (sto->TryFetch(STO_StockNo_Key) == Level::Benign) {
                std::string now = rt::CLIP(STO.Vendor);
                // The question comes up only for an item that names another vendor; a blank vendor
                // or the same name in other case goes straight through. No is the default button,
                // so an item changes hands only on a deliberate Yes.
                bool ok = now.empty() || rt::UPPER(now) == rt::UPPER(list_vendor) ||
                          rt::MESSAGE("This item has a different Vendor Name.  Do you wish to change it to this Vendor?",
                                      "Excuse me...", rt::Icon::Question, rt::Button::Yes | rt::Button::No,
                                      rt::Button::No) == rt::Button::Yes;
                if (ok) {
                    // Name and account number are written together, both from the values taken
                    // when the list opened. With the name set, the item passes of_vendor and
                    // belongs to this list.
                    STO.Vendor = list_vendor;
                    STO.AccountNo = list_account;
                    sto->Update();
                }
            }
        }
        // Reached after a cancelled pick or a No as well, so the list is reloaded and gets the
        // focus back whatever the outcome.
        browse().ResetFromBuffer();
        win().select(ListControl);
    }
};

const bool registered = rt::register_procedure({"BRW:VENDORINVENTORY", "", "", BRW_VENDORINVENTORY});

}  // namespace

// Sets the thread's vendor before the window exists, since the filter and the caption read it from
// there. The values stay with the thread until the next call on it replaces them. The vendor form
// calls this on a thread of its own.
void vendor_inventory(const std::string& name, const std::string& account) {
    list_vendor = rt::CLIP(name);
    list_account = rt::CLIP(account);
    VendorStock b;
    b.Execute();
}

}  // namespace tables::vendors

// The entry without arguments, for callers by name: it takes the vendor from GLO, where the vendor
// form's Rules keeps the name and account number of the vendor being edited.
void BRW_VENDORINVENTORY() {
    tables::vendors::vendor_inventory(GLO.VENDORNAME, GLO.VENDORACCOUNTNO);
}
