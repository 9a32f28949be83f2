// The items a customer has bought: every invoice line sold to the customer in the buffer.
#include <atomic>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/sales/customer_history.h"

namespace tables::sales {

using abc::Level;
using rt::ui::ControlKind;

namespace {

// Stands outside the class because the shared spec keeps its address.
std::atomic<int> history_holder{0};

// Built once and shared. The customer is not part of it: the spec only says that one key field is
// held fixed, and History::Init supplies the value.
const BrowseSpec& history_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:CustomerInventoryHistory";
        b.caption = "Customers Inventory Item History...";
        // Two bars between the names plus 29 give 32 places. Special is place 1 and Print is place
        // 2 counting from 0, and right_controls below uses those numbers.
        b.rights = "Access|Special|Print" + std::string(29, '|');
        b.right_controls = {{1, "?SPECIALITEMBUTTON"}, {2, "?PRINTBUTTON"}};
        b.file = data::FileId::DESCRIPTION;
        b.related = {data::FileId::CUSTOMER, data::FileId::SETUP};
        b.tabs = {{.caption = "&Stock #",
                   .tip = "Items Sold to the Customer...",
                   .key = DEC_CustomerNoStockNo_Key,
                   .entry = "?SSTOCKNO",
                   .prompt = {},
                   .step = Step::None}};
        // There is a single tab with no reverse sort, so the tabs must not be treated as twos.
        b.paired = false;
        // Holds the first field of the key, the customer number, fixed; within it the rows follow
        // the stock number.
        b.range = 1;
        b.columns = {"DEC:SPECIALITEM", "DEC:StockNo", "DEC:InvoiceNo", "DEC:Date", "DEC:COST", "DEC:PRICE",
                     "DEC:QUANTITY"};
        b.hidden = {"DEC:RECORDNO", "DEC:CustomerNo", "CUS:CustomerNo"};
        b.column_colors = false;
        b.formats = {{{{"S", 8, "@s1", "DEC:SPECIALITEM"},
                       {"Stock #", 83, "@s20", "DEC:StockNo"},
                       {"Inv #", 40, "@n08", "DEC:InvoiceNo"},
                       {"Date", 45, "{date}", "DEC:Date", Align::Right},
                       {"Cost EA", 44, "{money}", "DEC:COST", Align::Right},
                       {"Price EA", 44, "{money}", "DEC:PRICE", Align::Right},
                       {"Quantity", 40, "@s12", "DEC:QUANTITY", Align::Right}}}};
        b.holder = &history_holder;
        b.buttons = {
            {"?SPECIALITEMBUTTON", "Special I&tem", "Display the Special Item's Components...", "XPSPECIAL.ICO"},
            {"?PRINTBUTTON", "&Print", "Print Customer Inventory History...", "XPPRINT.ICO"},
            {"?CLOSE", "Close", "Close and return...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.mimics = {{"Special Item", "?SPECIALITEMBUTTON"}, {"Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwcustomersinv.htm";
        return b;
    }();
    return s;
}
const bool history_spec_listed = list_rights_windows({history_spec});

// Shows the lines of one customer, whose number and name are copied in Init. Later steps use those
// copies, so the title and the printout stay with that customer even if the CUS buffer moves on.
class History : public BrowseFrame {
public:
    History() : BrowseFrame(history_spec()) {}

protected:
    Level Init() override {
        customer_ = rt::CLIP(CUS.CustomerNo);
        // The joined name is cut to 35 characters to keep the window title short; "Ann" and "Lee"
        // give "Ann Lee".
        name_ = (rt::trim(rt::CLIP(CUS.FName)) + " " + rt::trim(rt::CLIP(CUS.LName))).substr(0, 35);
        // Must be set before the frame's Init, because this value in DEC is what limits the list
        // to the customer.
        DEC.CustomerNo = customer_;
        return BrowseFrame::Init();
    }

    void BuildInfo(rt::ui::Window& w) override { w.add(ControlKind::Prompt, "?LEGEND", "S-Special Item"); }

    ListFormatSpec FormatOf(size_t pair) const override {
        ListFormatSpec f = history_spec().formats[pair];
        for (auto& c : f.columns) {
            // Money pictures get a "b" at the end, which leaves zero amounts blank: the fallback
            // becomes "@n-12.2b". The changes are made on a copy, so the shared spec keeps its
            // placeholders.
            if (c.picture == "{date}") c.picture = picture(GLO.DATENAME, "@d02");
            else if (c.picture == "{money}") c.picture = picture(GLO.CURRENCYNAME5, "@n-12.2") + "b";
        }
        return f;
    }

    // A hidden cost is never put in the rows.
    void SetRowColors(abc::BrowseClass& brw) override {
        // Together with the "b" in the money picture, the zero shows as an empty cell, and the
        // real cost is not left in the row's data.
        if (SET.HIDECOST) brw.SetCell(FieldNumber("DEC:COST"), "0");
    }

    void OnOpened() override { win().set_caption("Browse Inventory History of " + name_); }

    void AfterUpdateWindow() override {
        auto& w = win();
        const bool rows = HasRecord();
        w.set_disabled(w.feq("?PRINTBUTTON"), !rows);
        // The row test comes first, so on an empty list the leftover contents of DEC are not
        // consulted.
        const bool special = rows && !rt::CLIP(DEC.SPECIALITEM).empty();
        w.set_disabled(w.feq("?SPECIALITEMBUTTON"), !special);
        // Set as soon as such a line is highlighted, so the stock number is already in place when
        // the button starts the components window.
        if (special) GLO.STOCKNO = rt::CLIP(DEC.StockNo);
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?SPECIALITEMBUTTON")) {
            Update();
            start_by_name("BRW:INVENTORYSPECIALITEM");
            Reset();
        } else if (f == w.feq("?PRINTBUTTON")) {
            Update();
            // The report receives its customer through this global, so it is set before the start,
            // from the copy made in Init.
            GLO.CUSTOMERNO = customer_;
            start_by_name("PRN:CUSTOMERINVENTORYHISTORY");
            Reset();
        }
    }

private:
    // A blank setting falls back to the given picture, so a column is not left without one.
    static std::string picture(const std::string& glo, const char* fallback) {
        std::string p = rt::CLIP(glo);
        return p.empty() ? fallback : p;
    }
    std::string customer_, name_;
};

// Registered with empty texts, unlike the invoice list; the name alone is enough to open it by
// name.
const bool registered =
    rt::register_procedure({"BRW:CUSTOMERINVENTORYHISTORY", "", "", BRW_CUSTOMERINVENTORYHISTORY});

}  // namespace

}  // namespace tables::sales

// The caller must have the customer loaded in CUS, since Init takes the number and the name from
// there.
void BRW_CUSTOMERINVENTORYHISTORY() {
    tables::sales::History h;
    h.Execute();
}
