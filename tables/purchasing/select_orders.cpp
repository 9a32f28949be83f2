// The choice of purchase orders to print together: tagged in their list, then printed in one
// run by the tagged document, which reads the tags and clears them.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/selection_frame.h"
#include "tables/purchasing/windows.h"

namespace tables::purchasing {

namespace {

const ListColumnSpec kPo{"PO #", 40, "@n08", "PUR:POrderNo"}, kDate{"Date", 44, "{date}", "PUR:Date", Align::Right},
    kVendor{"Vendor", 155, "@s40", "PUR:Vendor"}, kN{"N", 8, "@s1", "PUR:PRINTED"};

const BrowseSpec& selection_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetPurchaseOrderPrintMulitple";
        b.caption = "Select Purchase Order(s)...";
        b.rights = "Access|Print" + std::string(30, '|');
        b.right_controls = {{1, "?PRINTBUTTON"}};
        b.file = data::FileId::PURORDER;
        b.related = {data::FileId::SETREP, data::FileId::SETUP};
        b.paired = false;
        b.tabs = {{.caption = "Pu&rchase Order #",
                   .tip = "Sort by Purchase Order #...",
                   .key = PUR_POrderNo_Key,
                   .entry = "?SPURCHASEORDER",
                   .prompt = "Search by PO #:",
                   .step = Step::Number},
                  {.caption = "Dat&e",
                   .tip = "Sort Purchase Orders by Date...",
                   .key = PUR_Date_Key,
                   .entry = "?SDATE",
                   .prompt = "Search by Date:",
                   .step = Step::Number},
                  {.caption = "&Vendor",
                   .tip = "Sort Purchase Orders by Vendor Name...",
                   .key = PUR_Vendor_Key,
                   .entry = "?SVENDOR",
                   .prompt = "Search by Vendor:"}};
        b.columns = {"PUR:PRINTED", "PUR:POrderNo", "PUR:Date", "PUR:Vendor"};
        b.hidden = {"PUR:AmountOwed", "PUR:VoidPurchaseOrder"};
        b.formats = {{{kN, kPo, kDate, kVendor}}, {{kN, kDate, kPo, kVendor}}, {{kN, kVendor, kPo, kDate}}};
        b.tab_entry = "GetPurTabChoice";
        b.buttons = {
            {"?TAGONE", "&Tag", "Tag this item", "XPTAG.ICO"},
            {"?UNTAGONE", "&Untag", "Untag this item", "XPUNTAG.ICO"},
            {"?TAGALL", "Tag &All", "Tag all items", "XPTAGALL.ICO"},
            {"?UNTAGALL", "Unta&g All", "Untag all items", "XPUNTAGALL.ICO"},
            {"?PRINTBUTTON", "&Print", "Print Selected Purchase Orders...", "XPPRINT.ICO"},
            {"?CANCEL", "Cancel", "Close Purchase Order Records...", "XPCANCEL2.ICO"},
            {"?HELPBUTTON", "&Help", "Help...", "XPHELP2.ICO"},
        };
        b.close_control = "?CANCEL";
        b.mimics = {{"Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwpurchaseorderspicklistm.htm";
        return b;
    }();
    return s;
}

// The order number is the tag's sort value too, so the run meets the orders in number order.
const SelectionSpec& selection_tags() {
    static const SelectionSpec s{.tag_list = tags::TagPurchaseOrders, .identity = {}, .pointer = [] { return PUR.POrderNo; }};
    return s;
}

class OrderSelection : public SelectionFrame {
public:
    OrderSelection() : SelectionFrame(selection_spec(), selection_tags()) {}

protected:
    ListFormatSpec FormatOf(size_t pair) const override {
        ListFormatSpec f = selection_spec().formats[pair];
        std::string date = rt::CLIP(GLO.DATENAME);
        for (auto& c : f.columns)
            if (c.picture == "{date}") c.picture = date.empty() ? "@d2" : date;
        return f;
    }
    void SetRowColors(abc::BrowseClass& brw) override {
        int32_t fg = -1, sel_fg = -1, sel_bg = -1;
        if (SET.REDLINEPURCHASEORDER == 1 && PUR.AmountOwed >= 0.01 && !PUR.VoidPurchaseOrder) {
            fg = rt::Color::Red;
            sel_fg = rt::Color::Black;
            sel_bg = rt::Color::Aqua;
        } else if (PUR.VoidPurchaseOrder == 1) {
            fg = rt::Color::Blue;
            sel_fg = rt::Color::Black;
            sel_bg = rt::Color::Aqua;
        }
        for (int field : ColumnFields()) brw.SetColors(field, fg, -1, sel_fg, sel_bg);
    }
    void BuildInfo(rt::ui::Window& w) override {
        w.add(rt::ui::ControlKind::Prompt, "?LEGEND", "Notes: P-Printed  E-Emailed");
    }
    void OnShow() override { win().set_caption("Select Purchase Orders for Printing..."); }
    void StartChosen() override {
        start_by_name(SER.REVERSELOGO ? "PRN:PURCHASEORDERTAGGEDREVERSE" : "PRN:PURCHASEORDERTAGGED");
    }
};

const bool registered = rt::register_procedure({"BRW:GETPURCHASEORDERPRINTMULITPLE", "Purchasing",
                                                "Print Purchase Orders...", BRW_GETPURCHASEORDERPRINTMULITPLE});

}  // namespace

}  // namespace tables::purchasing

void BRW_GETPURCHASEORDERPRINTMULITPLE() {
    tables::purchasing::OrderSelection w;
    w.Execute();
}
