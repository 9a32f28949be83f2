// The order lines bought from one vendor.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/vendors/vendors.h"

namespace tables::vendors {

namespace {

const BrowseSpec& purchases_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:VendorInventoryHistory";
        b.caption = "Vendors Inventory Item History...";
        b.rights = "Access|Print" + std::string(30, '|');
        b.right_controls = {{1, "?PRINTBUTTON"}};
        b.file = data::FileId::PURDESCRIPTION;
        b.related = {data::FileId::SETUP};
        b.used = {data::FileId::VENDOR};
        // Reading a line puts its vendor into the shared VEN buffer, which is why Init copies the
        // caption's name out beforehand.
        b.joins = {{data::FileId::VENDOR, VEN_Vendor_Key, [] { VEN.Vendor = PUD.Vendor; }}};
        b.tabs = {{.caption = "&Lines", .tip = "Order Lines of the Vendor...", .key = PUD_Vendor_Key,
                   .entry = "?SLINE", .step = Step::None}};
        // The single tab has no reverse order to go with it, so one tab and one layout are enough.
        b.paired = false;
        b.range = 1;
        b.columns = {"PUD:PartNo", "PUD:StockNo", "PUD:Date", "PUD:PurOrderNo", "PUD:Quantity", "PUD:Cost"};
        b.hidden = {"PUD:RECORDNO", "PUD:Vendor", "VEN:Vendor"};
        b.column_colors = false;
        b.formats = {{{{"Part #", 75, "@s20", "PUD:PartNo", Align::Right},
                       {"Stock #", 75, "@s20", "PUD:StockNo", Align::Right},
                       {"PO#", 37, "@n08", "PUD:PurOrderNo"},
                       {"Date", 37, "{date}", "PUD:Date", Align::Right},
                       {"Quantity", 38, "{quantity}", "PUD:Quantity", Align::Right},
                       {"Cost", 38, "{quantity}b", "PUD:Cost", Align::Right}}}};
        b.buttons = {
            {"?PRINTBUTTON", "&Print", "Print Vendors Inventory History...", "XPPRINT2.ICO"},
            {"?CLOSE", "Close", "Close and return...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.mimics = {{"Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwvendorsinventoryhistory.htm";
        return b;
    }();
    return s;
}
const bool purchases_spec_listed = list_rights_windows({purchases_spec});

// Lists the lines of the vendor named in GLO.VENDORNAME, while the caption takes its name from the
// VEN buffer. Both must be set before the window starts; Init copies them, so later changes to
// either do not reach this list.
class Purchases : public BrowseFrame {
public:
    Purchases() : BrowseFrame(purchases_spec()) {}

protected:
    abc::Level Init() override {
        vendor_ = rt::CLIP(GLO.VENDORNAME);
        title_ = rt::CLIP(VEN.Vendor);
        // Must come before the base Init, so that the list starts on this vendor's lines.
        PUD.Vendor = vendor_;
        return BrowseFrame::Init();
    }

    ListFormatSpec FormatOf(size_t pair) const override {
        // A copy, because the spec is shared between windows and must keep its placeholders for
        // the next call.
        ListFormatSpec f = purchases_spec().formats[pair];
        std::string date = rt::CLIP(GLO.DATENAME), quantity = rt::CLIP(GLO.CURRENCYNAME5);
        for (auto& c : f.columns) {
            // A blank setting falls back to a fixed picture. "{quantity}" is 10 characters long,
            // so substr(10) keeps what follows it: with no setting, "{quantity}b" becomes
            // "@n-12.3b" and "{quantity}" becomes "@n-12.3". Pictures without a placeholder stay
            // as they are.
            if (c.picture == "{date}") c.picture = date.empty() ? "@d02" : date;
            else if (c.picture.rfind("{quantity}", 0) == 0)
                c.picture = (quantity.empty() ? "@n-12.3" : quantity) + c.picture.substr(10);
        }
        return f;
    }

    void OnShow() override {
        win().hide("?TAB1");
        win().set_caption("Browse Vendors Inventory History of " + title_);
    }

    void AfterUpdateWindow() override { win().set_disabled(win().feq("?PRINTBUTTON"), !HasRecord()); }

    void AfterAccepted(int f) override {
        if (f != win().feq("?PRINTBUTTON")) return;
        Update();
        // Written again just before the report starts, since other windows may have changed the
        // global after Init read it.
        GLO.VENDORNAME = vendor_;
        start_by_name("PRN:VENDORINVENTORYHISTORY");
        Reset();
    }

private:
    std::string vendor_, title_;
};

// Runs at program start and makes the list known by name to callers that do not call the function
// directly.
const bool registered = rt::register_procedure({"BRW:VENDORINVENTORYHISTORY", "", "", BRW_VENDORINVENTORYHISTORY});

}  // namespace

}  // namespace tables::vendors

void BRW_VENDORINVENTORYHISTORY() {
    tables::vendors::Purchases p;
    p.Execute();
}
