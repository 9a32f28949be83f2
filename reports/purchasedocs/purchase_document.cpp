/*
 * Lays out and prints the purchase order on the shared document frame. A constant declaration
 * holds the page geometry, the item lists, the record links and the lambdas that read the current
 * order, while a small subclass supplies what depends on the run or on the record at hand.
 * run_purchase_document hands both to the frame, which calls the overrides. These work on the
 * shared global records: PUR for the order, PUD for its current line and GLO for the settings of
 * the run. Once the run is over, finish resets the GLO fields that started it, so that the next
 * run does not inherit them.
 */
#include "reports/purchasedocs/purchase_document.h"

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "domain/fields.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "reports/docparts/document_frame.h"
#include "reports/frame/calls.h"

namespace reports::purchasedocs {
namespace {

using namespace docparts;
using rt::CLIP;

// Form positions add this origin themselves, while header_fields gives positions inside the header
// band, which is already placed at (ox, oy). So ?BOX4 stands at 479 + 52 = 531 across the page,
// the same left edge as the footer.
constexpr int ox = 479, oy = 615;  // the header and form's origin on the page

// Left edges and widths of the four page-count pieces, which sit side by side: the first ends at
// 3354 + 330 = 3684, just before the second at 3688. A wider piece needs the ones after it moved.
const int kPageX[4] = {3354, 3688, 3917, 4094}, kPageW[4] = {330, 220, 170, 300};

// The job order caption and number start hidden; line() turns them on for an order that has one.
// Items are found by their names, so a renamed item must be renamed in the hide and caption lists
// of the declaration too.
Items header_fields() {
    return {string_at("?DATESTRING", 52, 1104, 700, 150).captioned(DOC_CAPTION(DATESTRING)).bold(),
            string_at("?PUR:DATE", 802, 1104, 1200, 150).shows([]() -> pr::Value {
                // An order without a date holds zero, which is shown as an empty string instead of
                // a number.
                return PUR.Date ? pr::Value(int64_t(PUR.Date)) : pr::Value(std::string());
            }),
            string_at("?PURCHASEORDERNOSTRING", 5240, 1083, 1469, 190).captioned(DOC_CAPTION(PURCHASEORDERSTRING), " #:").right().bold(),
            string_at("?PUR:PORDERNO", 6767, 1083, 1000, 190).shows(DOC_FIELD(PUR.POrderNo)).pic("@n08b").size(12, pr::FONT::bold),
            string_at("?ACCOUNTNOSTRING", 52, 1250, 750, 150).says("Account #:").bold(),
            string_at("?PUR:ACCOUNTNO", 802, 1250, 1500, 150).shows(DOC_FIELD(PUR.AccountNo)),
            string_at("?JOBORDERNOSTRING", 52, 1396, 750, 150).says("Job Order #:").bold().hide(),
            // A gap after the caption, so that caption and number do not read as one word.
            string_at("?PUR:JOBORDERNO", 880, 1396, 1500, 150).shows(DOC_FIELD(PUR.JobOrderNo)).hide()};
}

// The boxes are stacked by their numbers: ?BOX4 ends at 2729 + 5104 = 7833, where ?BOX5 begins,
// and that ends at 7833 + 1625 = 9458, where ?BOX6 begins. A change to one height moves the
// others.
Items form_rules() {
    Items out{box_at("?BOX4", ox + 52, oy + 2729, 7427, 5104)};
    // The rules run between the heading columns of the declaration. The first heading starts at 83
    // and is 198 wide, so it ends at 281, where ?LINE1 stands; the next starts at 302. Move a rule
    // and its headings together.
    const std::pair<const char*, int> rules[] = {{"?LINE1", 281}, {"?LINE2", 1240}, {"?LINE3", 2021},
                                                 {"?LINE4", 2698}, {"?LINE5", 5875}, {"?LINE6", 6667}};
    for (auto [name, x] : rules) out.push_back(line_at(name, ox + x, oy + 2729, 0, 5104));
    return out + Items{line_at("?LINE7", ox + 52, oy + 2979, 7427, 0), box_at("?BOX5", ox + 52, oy + 7833, 7427, 1625),
                       text_at("?GLO:MEMOS", ox + 260, oy + 7875, 5396, 1198).shows_text().fixed_height().hide(),
                       // Wide enough for an eight-digit amount due with its currency sign.
                       box_at("?BOX6", ox + 6365, oy + 9458, 1108, 190)};
}

}  // namespace

// Some positions here are worked out from the form. The totals block starts at 8458 on the page,
// so the amount due is given as 615 + 9458 - 8458 = 1615 within it, which lands on the top of
// ?BOX6 at 10073. The facts and figures lambdas read PUR and PUD when called, so they give the
// values of the order then loaded.
const docparts::DocumentDecl kPurchaseOrderDocument{
    .kind = data::kPurchaseOrderKind,
    .run = {{"Printing Purchase Order", "Printing Purchase Order", "Printing Purchase Orders", "Printing Purchase Orders"},
            "PurOrder", {"CUSTOMER", "PURDESCRIPTION", "PURORDER", "SETREP", "SETUP", "VENDOR"},
            {"PURDESCRIPTION", "PURORDER", "SETREP", "SETUP", "TAGFILE_", "VENDOR"}, true, {"PurchaseOrders", "PurchaseOrders Tagged"}},
    .body = {479, 3625, 7479, 4792},
    .letterhead = {ox + 52, ox + 3700, oy, 3700, 156,
                   {oy + 156, oy + 292, oy + 417, oy + 552, oy + 688, oy + 823, oy + 958}, 3700, 135},
    .title_at = {"?PURCHASEORDERSTRING", ox + 4594, ox + 52, oy + 52, 2885, 300, 14, ox + 6677, ox + 4594, false},
    .groups = {{ox + 52, ox + 3802}, oy + 1531, 3677, 1146, {DOC_CAPTION(POGROUP1STRING), DOC_CAPTION(POGROUP2STRING)}},
    .headings = {oy + 2771,
                 {{ox + 83, 198}, {ox + 302, 900}, {ox + 1250, 750}, {ox + 2042, 640}, {ox + 3344, 1500}, {ox + 5896, 750},
                  {ox + 6688, 780}},
                 "?PARTNOSTRING", DOC_CAPTION(PARTNOSTRING), {ox + 302, ox + 177, ox + 729}, {ox + 3344, ox + 2854},
                 {"?LINE1", "?LINE2", "?LINE4"}, {}},
    .form = form_rules(),
    .header = {{ox, oy, 7479, 2740}, {198, 3979, 1708, 135, 3400, 135, false},
               header_fields() + tax_numbers_in_two_rows()},
    .line = {167, {"?PUD:ITEMNO", 63, 208, DOC_FIELD(PUD.ItemNo)},
             {{"?PUD:PARTNO", 302, 927, DOC_FIELD(PUD.PARTNO)}, {"?PUD:PARTNO:2", 333, 1300, DOC_FIELD(PUD.PARTNO)},
              {"?PUD:PARTNO:3", 83, 1167, DOC_FIELD(PUD.PARTNO)}},
             {"?PUD:QUANTITY", 1365, 635, DOC_FIELD(PUD.QUANTITY)},
             {"?PUD:PACKAGESIZEORDER", 2115, 573, DOC_FIELD(PUD.PACKAGESIZEORDER)},
             {{"?PUD:DESCRIPTION", 2760, 3100}, {"?PUD:DESCRIPTION:2", 2104, 3719}}, {"?PUD:COST", 5938, 729},
             {"?PUD:AMOUNT", 6729, 760}, false, true, {}},
    .companions = {},
    // The totals stand at a fixed place under the line table, whatever the number of lines; the
    // amount due inside the small box the form draws for it (?BOX6), under the other amounts.
    .totals = {1800, 271, 8458, text_at("?PUR:MEMOS", 94, 198, 5000, 1219).fixed_height(), 5013, 1550, 6613, 960,
               {{Figure::Subtotal, 198, "@n12.2b", "?SUBTOTAL"}, {Figure::Discount, 333, "@n12.2b", "?DISCOUNTAMOUNT"},
                {Figure::AfterDiscount, 479, "@n12.2b", "?DISCOUNTTOTAL"}, {Figure::Shipping, 625}, {Figure::Tax, 771},
                {Figure::Gst, 917}, {Figure::City, 1052}, {Figure::Total, 1292}, {Figure::Paid, 1438},
                {Figure::Owed, oy + 9458 - 8458}}},
    .footer_at = {531, 10063, 7427, 385},
    .footer = page_count_items(0, kPageX, kPageW, false),
    .pictures = {{-1, Blank::Never, {"?PUR:DATE"}}, {2, Blank::Never, {"?PUD:QUANTITY"}},
                 {0, Blank::Never, {"?PUD:COST", "?PUD:AMOUNT"}}, {0, Blank::Tagged, {"?SUBTOTAL"}},
                 {0, Blank::Always, {"?TOTALDUE", "?AMOUNTPAID", "?TAX", "?GST", "?CITYTAX", "?DISCOUNTAMOUNT", "?DISCOUNTTOTAL",
                                     "?SHIPPINGAMOUNT"}},
                 {1, Blank::Never, {"?AMOUNTDUE"}}},
    .memo_hides = {"?CPCSPGOFPGSTR", "?REPORTPAGENO", "?PAGESTRING", "?OFSTRING", "?PUR:DATE"},
    .stationery_hides = {"?GROUP1", "?BOX4", "?BOX5", "?BOX6", "?LINE1", "?LINE2", "?LINE3", "?LINE4", "?LINE5", "?LINE6",
                         "?LINE7", "?PAGESTRING"},
    .stationery_captions = {"?DATESTRING", "?PURCHASEORDERNOSTRING", "?OFSTRING", "?ITNOSTRING", "?PARTNOSTRING",
                            "?QUANTITYSTRING", "?UNITSTRING", "?DESCRIPTIONSTRING", "?PRICESTRING", "?AMOUNTSTRING"},
    .plain_paper_hides = {},
    .ship_setting = &SetRepRecord::PRINTCUSTOMERSHIPPINGADDRESS,
    .policy = Policy::CaptionsPerDocument,
    .rows = DOC_ROWS(PUR, POrderNo, PUD, PurOrderNo, PUD_PurOrderItem_Key, VEN, Vendor, Vendor),
    // The vendor's discount is a percentage.
    .facts = [](bool) { return document_facts(PUR, PUR.POrderNo, PUD.PurOrderNo, PUR.VENDORDISCOUNT, true); },
    .figures = [](Tax sys) { return domain::document_figures(PUR, sys); },
};

namespace {

class PurchaseDocument : public DocumentFrame {
public:
    using DocumentFrame::DocumentFrame;

protected:
    // A tagged run is not a memo run even when startup is 5.
    bool memo_run() const override { return startup == 5 && !options().tagged; }

    // Pre-printed stationery shows the title where the logo would stand.
    void captioned(bool alternate) override {
        logo_or_title(DOC_CAPTION(PURCHASEORDERSTRING).text(alternate), true, GLO.PRINTCHOICE == 0);
    }

    // Fills the items of one order line from the PUD record that is current, then brings the
    // totals up to date.
    void line(Tax sys, double rate) override {
        // The line as it prints: after its own discount, then in the order's currency (the
        // footer takes the vendor's discount off the lines without one).
        const double c = PUD.COST, d = PUD.LINEITEMDISCOUNT;
        // Cost 200 with a 10 percent line discount and a rate of 1.5 prints as (200 - 20) * 1.5 =
        // 270.
        amount("price") = (d != 0 ? c - d / 100 * c : c) * rate;
        const double printed = domain::printed_order_line(PUD);
        amount("amount") = printed * rate;
        // The sum is kept before conversion; the rate goes to totals() separately. Adding the
        // converted amount here would mix currencies.
        printed_lines += printed;
        text("description") = CLIP(PUD.DESCRIPTION) + (d != 0 ? "   " + rt::number_text(d) + "% Discount" : std::string());
        totals(sys, rate);
        // Both items are set either way, not just switched on, because a tagged run goes on to
        // other orders and one without a job order must hide them again.
        const bool job = !CLIP(PUR.JobOrderNo).empty();
        on("?JOBORDERNOSTRING", job);
        on("?PUR:JOBORDERNO", job);
    }

    // The outcome is not looked at, so the globals are reset however the run ended.
    void finish(const Outcome&) override {
        GLO.STARTUP = 0;
        GLO.VENDORACCOUNTNO = "";
        GLO.VENDORNAME = "";
        if (options().tagged) {
            // The order of the three assignments matters: THREADNO1 holds the preview setting to
            // put back and must be copied before it is zeroed. The commas keep all three under the
            // one condition.
            if (GLO.TESTDATA != 0) GLO.PRINTPREVIEW = GLO.THREADNO1, GLO.THREADNO1 = 0, GLO.TESTDATA = 0;
            return;
        }
        // The invoice the order form made from this order: called here, so it still sees the
        // code that asks it for the order's ship-to address.
        if (GLO.TESTDATA == 3) call_by_name(options().reverse ? "PRN:INVOICEREVERSE" : "PRN:INVOICE");
        // Cleared only after the invoice call above, which depends on the value 3.
        GLO.TESTDATA = 0;
        // An e-mail run leaves the order number set; other single runs clear it.
        if (!email_run()) GLO.PURCHASEORDERNO = 0;
    }
};

}  // namespace

Outcome run_purchase_document(const docparts::DocumentOptions& options) {
    return docparts::run_document<PurchaseDocument>(kPurchaseOrderDocument, options);
}

}  // namespace reports::purchasedocs

// Stands outside the namespaces, hence the fully qualified names.
DOC_PROCEDURES(PRN_PURCHASEORDER, data::kPurchaseOrderKind, reports::purchasedocs::run_purchase_document);
