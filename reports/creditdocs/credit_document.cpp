#include "reports/creditdocs/credit_document.h"

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "domain/fields.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "reports/docparts/document_frame.h"

namespace reports::creditdocs {
namespace {

using namespace docparts;
using rt::CLIP;

const int kPageX[4] = {3667, 4007, 4267, 4437}, kPageW[4] = {330, 250, 160, 300};

// The header's captions and values left of the memo's number, the number right.
Items header_fields() {
    auto caption = [](const char* name, int y, Caption c) { return string_at(name, 52, y, 750, 150).captioned(c).bold(); };
    return {string_at("?DATESTRING", 52, 1104, 700, 150).captioned(DOC_CAPTION(DATESTRING)).bold(),
            string_at("?CRE:DATE", 802, 1104, 1200, 150).shows([]() -> pr::Value {
                return CRE.Date ? pr::Value(int64_t(CRE.Date)) : pr::Value(std::string());
            }),
            caption("?CUSTOMERNOSTRING", 1250, DOC_CAPTION(CUSTOMERNOSTRING)),
            string_at("?CRE:CUSTOMERNO", 802, 1250, 1000, 150).shows(DOC_FIELD(CRE.CustomerNo)),
            string_at("?CUSTOMERTAXNO", 1850, 1250, 1900, 150).shows_text().hide(),
            caption("?SALESIDSTRING", 1396, DOC_CAPTION(SALESIDSTRING)),
            string_at("?CRE:SALESMANNO", 802, 1396, 1000, 150).shows(DOC_FIELD(CRE.SalesmanNo)),
            string_at("?CREDITMEMONOSTRING", 4104, 1083, 1500, 190).captioned(DOC_CAPTION(CREDITMEMOSTRING), " #:").right().bold(),
            string_at("?CRE:CREDITMEMONO", 5667, 1083, 1300, 190).shows(DOC_FIELD(CRE.CreditMemoNo)).pic("@n08b").size(12, pr::FONT::bold)};
}

// The column rules from the top of the line table to its foot.
Items column_rules(std::initializer_list<std::pair<const char*, int>> rules) {
    Items out;
    for (auto [name, x] : rules) out.push_back(line_at(name, x, 3334, 0, 5115));
    return out;
}

}  // namespace

const docparts::DocumentDecl kCreditMemoDocument{
    .kind = data::kCreditMemoKind,
    .run = {{"Printing Credit Memo", "Printing Credit Memo", "Printing Mulitple Credit Memos", "Printing Multiple Credit Memos"},
            "Credit", {"CREDIT", "CRSCRIPTION", "CUSTOMER", "SALESMAN", "SETREP", "SETUP"},
            {"CREDIT", "CRSCRIPTION", "CUSTOMER", "SALESMAN", "SETREP", "SETUP", "TAGFILE_"}, true, {"CreditMemos", "CreditMemos"}},
    .body = {490, 3635, 7469, 4792},
    .letterhead = {531, 4100, 605, 3800, 250, {761, 895, 1029, 1163, 1297, 1431, 1565}, 3800, 134},
    .title_at = {"?CREDITMEMOSTRING", 5062, 531, 605, 2885, 300, 16, 7146, 5062, true},
    .groups = {{531, 4271}, 2146, 3677, 1146, {DOC_CAPTION(CMGROUP1STRING), DOC_CAPTION(CMGROUP2STRING)}},
    .headings = {3396, {{562, 200}, {792, 900}, {1750, 700}, {2510, 640}, {3844, 1500}, {6375, 700}, {7167, 750}},
                 "?STOCKNOSTRING", DOC_CAPTION(STOCKNOSTRING), {792, 656, 1208}, {3844, 3333}, {"?LINE7", "?LINE5", "?LINE10"}, {}},
    .form = Items{box_at("?BOX4", 542, 3334, 7427, 5115)} +
            column_rules({{"?LINE7", 760}, {"?LINE5", 1719}, {"?LINE11", 2500}, {"?LINE10", 3177}, {"?LINE8", 6354}, {"?LINE9", 7146}}) +
            Items{line_at("?LINE6", 542, 3594, 7427, 0), line_at("?LINE12", 542, 8448, 7427, 0), box_at("?BOX5", 542, 8448, 7427, 1625),
                  text_at("?GLO:MEMOS", 600, 8500, 5300, 1500).shows_text().fixed_height().hide(),
                  box_at("?BOX6", 7094, 10073, 875, 190),
                  string_at("?CREDITMEMOBOTTOMSTRING", 542, 10094, 3000, 200).shows_text("title").size(12, pr::FONT::bold)},
    .header = {{479, 604, 7479, 2740}, {188, 3958, 1708, 135, 3400, 135, false},
               header_fields() + tax_numbers_in_two_rows()},
    .line = {167, {"?CRS:ITEMNO", 0, 250, DOC_FIELD(CRS.ItemNo)},
             {{"?CRS:STOCKNO", 354, 896, DOC_FIELD(CRS.STOCKNO)}, {"?CRS:STOCKNO:2", 333, 1300, DOC_FIELD(CRS.STOCKNO)},
              {"?CRS:STOCKNO:3", 83, 1188, DOC_FIELD(CRS.STOCKNO)}},
             {"?CRS:QUANTITY", 1292, 708, DOC_FIELD(CRS.QUANTITY)}, {"?CRS:PACKAGESIZE", 2063, 650, DOC_FIELD(CRS.PACKAGESIZE)},
             {{"?CRS:DESCRIPTION", 2771, 3063}, {"?CRS:DESCRIPTION:2", 2031, 3771}}, {"?CRS:PRICE", 5885, 760},
             {"?CRS:AMOUNT", 6719, 750}, false, true, {}},
    .companions = {},
    // The totals stand at a fixed place under the line table, whatever the number of lines.
    .totals = {1800, 490, 8479, text_at("?CRE:MEMOS", 385, 94, 5000, 1448).fixed_height(), 5406, 1200, 6635, 834,
               {{Figure::Subtotal, 94, "@n12.2b", "?CRS:AMOUNT:2"}, {Figure::Discount, 244}, {Figure::AfterDiscount, 394},
                {Figure::Labor, 544}, {Figure::Shipping, 694}, {Figure::Cod, 844}, {Figure::Tax, 994}, {Figure::Gst, 1144},
                {Figure::City, 1294}, {Figure::Total, 1444}, {Figure::Credit, 1594}}},
    .footer_at = {531, 10063, 7563, 354},
    .footer = page_count_items(52, kPageX, kPageW, false),
    .pictures = {{-1, Blank::Never, {"?CRE:DATE"}}, {2, Blank::Never, {"?CRS:QUANTITY"}},
                 {0, Blank::Never, {"?CRS:PRICE", "?CRS:AMOUNT"}},
                 {0, Blank::Always, {"?CRS:AMOUNT:2", "?DISCOUNT:2", "?DISCOUNTSUBTOTAL", "?TAX", "?GST", "?CITYTAX", "?LABOR",
                                     "?SHIPPINGAMOUNT", "?TOTALDUE"}},
                 {1, Blank::Never, {"?AMOUNTDUE"}},
                 // The reverse layout shows the total with its currency symbol too.
                 {1, Blank::Reverse, {"?TOTALDUE"}}},
    .memo_hides = {"?CPCSPGOFPGSTR", "?REPORTPAGENO", "?PAGESTRING", "?OFSTRING", "?CRE:DATE"},
    .stationery_hides = {"?GROUP1", "?GROUP2", "?BOX4", "?BOX5", "?BOX6", "?LINE5", "?LINE6", "?LINE7", "?LINE8", "?LINE9",
                         "?LINE10", "?LINE11", "?LINE12"},
    .stationery_captions = {"?DATESTRING", "?CREDITMEMONOSTRING", "?CUSTOMERNOSTRING", "?SALESIDSTRING", "?CREDITMEMOSTRING",
                            "?PAGESTRING", "?OFSTRING", "?ITNOSTRING", "?STOCKNOSTRING", "?QUANTITYSTRING", "?UNITSTRING",
                            "?DESCRIPTIONSTRING", "?PRICESTRING", "?AMOUNTSTRING", "?CREDITMEMOBOTTOMSTRING"},
    .plain_paper_hides = {"?UNITSTRING", "?PAGESTRING", "?OFSTRING"},
    .ship_setting = &SetRepRecord::PRINTSHIPPING,
    .policy = Policy::CaptionsPerDocument,
    .rows = DOC_ROWS(CRE, CreditMemoNo, CRS, CreditMemoNo, CRS_CreditMemoNo_Key, CUS, CustomerNo, CustomerNo),
    .facts = [](bool) {
        return document_facts(CRE, CRE.CreditMemoNo, CRS.CreditMemoNo, CRE.CUSTOMERDISCOUNT, CRE.USEDISCOUNTPERCENT != 0);
    },
    .figures = [](Tax sys) { return domain::document_figures(CRE, sys); },
};

namespace {

class CreditDocument : public DocumentFrame {
public:
    using DocumentFrame::DocumentFrame;

protected:
    bool memo_run() const override { return startup == 5; }

    void layout(pr::Report& r) override {
        if (!options().tagged) return;
        for (const char* n : {"?PAGESTRING", "?REPORTPAGENO", "?OFSTRING", "?CPCSPGOFPGSTR"}) r[n].set_x(r[n].x() - 125);
    }

    // The logo, or the title in the memo's language.
    void captioned(bool alternate) override { logo_or_title(DOC_CAPTION(CREDITMEMOSTRING).text(alternate), true, true); }

    void line(Tax sys, double rate) override {
        // The line as it prints: the price after its discount, then in the memo's currency.
        const double p = CRS.PRICE, d = CRS.LINEITEMDISCOUNT;
        amount("price") = (d != 0 ? p - d / 100 * p : p) * rate;
        const double restock = CRS.RESTOCKINGCHECK ? CRS.RESTOCKINGAMOUNT : 0;
        // A line prints after its own discount, as its price does (so quantity x price is its
        // amount; the footer's discount is the rest), and with its tax where prices include the tax.
        const bool net = domain::line_prints_net(d, false, CRE.CUSTOMERDISCOUNT, sys);
        const double taxes = domain::taxes_in_total({CRS.TAX, CRS.GST, CRS.COUNTYTAX, CRS.CITYTAX}, sys);
        const double printed = domain::printed_line(CRS.AMOUNT, CRS.DISCOUNTAMOUNT, taxes, net, sys, 1);
        amount("amount") = (printed - restock) * rate;
        printed_lines += printed;
        totals(sys, rate);
        std::string& description = text("description");
        description = CLIP(CRS.DESCRIPTION);
        if (!CLIP(CRS.SERIALNO).empty()) description += "\r\nSerial #: " + CLIP(CRS.SERIALNO);
        if (CRS.RESTOCKINGCHECK) {
            const std::string fee = SET.USERESTOCKINGPERCENT
                                        ? " (" + trimmed(rt::FORMAT(CRS.RESTOCKINGFEE, pictures().name[6])) + "%):"
                                        : ":";
            description += "\r\nMinus Restocking Fee" + fee + " " + trimmed(rt::FORMAT(restock * rate, pictures().name[0]));
        }
        if (description.size() > 500) description.resize(500);
    }

    // The lines print after their restocking charges, and so do the subtotals.
    void adjust(domain::PrintedFooter& f) override {
        const domain::Money restocking = domain::Money::of(f.restocking);
        f.subtotal = (domain::Money::of(f.subtotal) - restocking).amount();
        f.after_discount = (domain::Money::of(f.after_discount) - restocking).amount();
    }

    void finish(const Outcome& o) override {
        // A batch keeps its tag list for the mail that follows: the label reports would clear it.
        if (!o.cancelled && !batch()) customer_labels();
        GLO.STARTUP = 0;
        GLO.MEMOS = "";
        GLO.TESTDATA = 0;
    }
};

}  // namespace

Outcome run_credit_document(const docparts::DocumentOptions& options) {
    return docparts::run_document<CreditDocument>(kCreditMemoDocument, options);
}

}  // namespace reports::creditdocs

DOC_PROCEDURES(PRN_CREDITMEMO, data::kCreditMemoKind, reports::creditdocs::run_credit_document);
