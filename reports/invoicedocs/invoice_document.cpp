/*
 * Prints an invoice from two halves: a declaration that fixes the bands, positions, captions and
 * pictures, and a frame class that fills in what changes from row to row. run_invoice_document
 * gives both to docparts::run_document, whose frame calls the overrides. They work on shared
 * record buffers (INV, DEC, CUS, FIN, SPE) and setup records, so a value must be read before a
 * later step changes its buffer. In line() the sums for printed lines and labor tax grow before
 * totals() is called, and the quote flag kept there decides in finish() whether a pick list
 * follows.
 */
#include "reports/invoicedocs/invoice_document.h"

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/handover.h"
#include "data/tags/tag_files.h"
#include "domain/fields.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "reports/docparts/document_frame.h"
#include "reports/frame/calls.h"

namespace reports::invoicedocs {
namespace {

namespace fs = rt::file;
using namespace docparts;
using rt::CLIP;

// A serial number equal to this text, after trimming, gets no "Serial #:" line in line().
const char* const kSeeDescription = "- See Description -";

// Five captions over five values in a row under the frames.
Items header_columns() {
    // The two arrays run in parallel: entry i of the first names the control, entry i of the
    // second gives its caption. Adding or moving a column means changing both arrays, the loop
    // bound and the value indexes below.
    const char* captions[] = {"?DATESTRING", "?CUSTOMERNOSTRING", "?SALESIDSTRING", "?ORDERNOSTRING", "?INVOICENOSTRING"};
    const Caption setup[] = {DOC_CAPTION(DATESTRING), DOC_CAPTION(CUSTOMERNOSTRING), DOC_CAPTION(SALESIDSTRING),
                             DOC_CAPTION(ORDERNOSTRING), DOC_CAPTION(INVOICESTRING)};
    Items out;
    // Each column is 1495 wide, starting at 479. The fifth begins at 479 + 4 * 1495 = 6459 and
    // ends at 7954, just inside the frame's right edge at 479 + 7479 = 7958.
    for (int i = 0; i < 5; ++i)
        out.push_back(string_at(captions[i], 479 + i * 1495, 3330, 1495, 150).captioned(setup[i], i == 4 ? ":" : nullptr).center().size(8));
    // The same column formula as the captions, so a value stands under its caption only while both
    // use the same index.
    auto value = [](const char* name, int i) { return string_at(name, 479 + i * 1495, 3490, 1495, 170).center(); };
    out.push_back(value("?INV:DATE", 0).shows(DOC_FIELD(INV.Date)));
    out.push_back(value("?CUS:CUSTOMERNO", 1).shows(DOC_FIELD(CUS.CustomerNo)));
    out.push_back(value("?INV:SALESMANNO", 2).shows(DOC_FIELD(INV.SalesmanNo)));
    out.push_back(value("?INV:PONUMBER", 3).shows(DOC_FIELD(INV.POnumber)));
    out.push_back(value("?INV:INVOICENO", 4).shows(DOC_FIELD(INV.InvoiceNo)).pic("@n08b"));
    return out;
}

// Each set is x, y, width, height. The boxes follow one another without overlap: 479 + 700 ends at
// 1179, the next starts at 1180 and ends at 2480, then come 2500 and 3000.
const int kTaxNo[4] = {479, 1930, 700, 150}, kGst[4] = {1180, 1930, 1300, 150}, kAbn[4] = {2500, 1930, 500, 150},
          kAbnNo[4] = {3000, 1930, 1200, 150};
// Left edges and widths of the page count's parts, paired by index and counted from the footer's
// left edge. Each part starts where the one before ends: 5500 + 450 = 5950, 5950 + 400 = 6350,
// 6350 + 250 = 6600.
const int kPageX[4] = {5500, 5950, 6350, 6600}, kPageW[4] = {450, 400, 250, 400};

// The banners of a special item's contents stand in the description column, within its rules.
BandDecl banner(const char* band, const char* name, const char* text) {
    // Band positions count from the body's left edge at 479, so the text spans 3360 to 5980 on the
    // page, between the rules at 3330 and 6000.
    return {band, 170, {string_at(name, 2881, 0, 2620, 170).says(text).center()}};
}

}  // namespace

// The form and the headings are placed on the page, the line, companion and total bands from the
// body's left edge. The quantity at 1771 thus lands at 1771 + 479 = 2250, right of the rule at
// 2230 and under its heading at 2250; moving a column means changing both. Control names tie the
// parts together: the hide lists, the picture lists and the class below find controls by these
// strings, so a renamed control must be renamed in each of them.
const docparts::DocumentDecl kInvoiceDocument{
    .kind = data::kInvoiceKind,
    // The tagged run takes its procedure's name for its title.
    .run = {{"Printing Invoice", "Printing Invoice", "Printing Invoices", "Printing Invoices"}, "Invoice",
            {"CREDIT", "CUSTOMER", "DESCRIPTION", "FINANCE", "INVOICE", "SALESMAN", "SETREP", "SETUP", "SPECIAL"},
            {"CUSTOMER", "DESCRIPTION", "FINANCE", "INVOICE", "SETREP", "SETUP", "SPECIAL", "TAGFILE_"}, false, {"Invoices", ""}},
    .body = {479, 3900, 7479, 4900},
    .letterhead = {479, 4000, 400, 4000, 250, {680, 845, 1010, 1175, 1340, 1505, 1670}, 4000, 165},
    .title_at = {"?INVOICESTRING", 4400, 479, 400, 3558, 300, 14, 7156, 5073, true},
    .groups = {{479, 4258}, 2150, 3700, 1150, {DOC_CAPTION(INGROUP1STRING), DOC_CAPTION(INGROUP2STRING)}},
    // A special item's contents follow the stock number's and the description's columns.
    .headings = {3700, {{479, 330}, {900, 1300}, {2250, 580}, {2850, 480}, {3350, 2600}, {6000, 900}, {6958, 1000}},
                 "?STOCKNOSTRING", DOC_CAPTION(STOCKNOSTRING), {900, 646, 1208}, {3350, 2854}, {"?LINE7", "?LINE5", "?LINE10"},
                 {{"?SPE:STOCKNO1", When::Quantity}, {"?SPE:STOCKNO1:2", When::NoQuantity},
                  {"?SPE:DESCRIPTION", When::Unit}, {"?SPE:DESCRIPTION:2", When::NoUnit}}},
    .form = {box_at("?BOX4", 479, 3650, 7479, 5250), box_at("?BOX6", 479, 3300, 7479, 350),
             line_at("?LINE5", 2230, 3650, 0, 5250), line_at("?LINE6", 6000, 3650, 0, 5250), line_at("?LINE7", 880, 3650, 0, 5250),
             line_at("?LINE8", 3330, 3650, 0, 5250), line_at("?LINE9", 6940, 3650, 0, 5250), line_at("?LINE10", 2840, 3650, 0, 5250),
             line_at("?LINE11", 479, 3880, 7479, 0), line_at("?LINE12", 479, 3470, 7479, 0), box_at("?BOX5", 479, 8950, 7479, 1200),
             text_at("?GLO:MEMOS", 529, 9000, 7379, 1100).shows_text().fixed_height().hide()},
    .header = {{0, 0, 8500, 3700}, {677, 4448, 2330, 130, 3400, 130, true},
               Items{string_at("?USPSBARCODE", 677, 3245, 3400, 50).shows_text().in("USPS POSTNET", 10).hide()} +
               tax_number_items(kTaxNo, kGst, kAbn, kAbnNo, false) +
               Items{string_at("?CUSTOMERTAXNO", 4258, 1930, 3000, 150).shows_text().hide()} + header_columns()},
    .line = {170, {"?DEC:ITEMNO", 0, 330, DOC_FIELD(DEC.ItemNo)},
             {{"?DEC:STOCKNO", 421, 1300, DOC_FIELD(DEC.StockNo)}, {"?DEC:STOCKNO:2", 421, 1900, DOC_FIELD(DEC.StockNo)},
              {"?DEC:STOCKNO:3", 50, 1700, DOC_FIELD(DEC.StockNo)}},
             {"?DEC:QUANTITY", 1771, 560, DOC_FIELD(DEC.QUANTITY)}, {"?DEC:PACKAGESIZE", 2400, 430, DOC_FIELD(DEC.PACKAGESIZE)},
             {{"?DEC:DESCRIPTION", 2900, 2580}, {"?DEC:DESCRIPTION:2", 2400, 3080}}, {"?DEC:PRICE", 5521, 900, DOC_FIELD(DEC.PRICE)},
             {"?DESAMOUNT", 6479, 950}, true, false, {string_at("?BACKORDERSTRING", 2900, 170, 2000, 170).shows_text().hide()}},
    .companions = {banner("special_start", "?SPECIALSTART", "********** Start Special Item Contents **********"),
                   {"special", 170,
                    {string_at("?SPE:STOCKNO1", 421, 0, 1300, 170).shows(DOC_FIELD(SPE.STOCKNO1)),
                     string_at("?SPE:STOCKNO1:2", 421, 0, 1900, 170).shows(DOC_FIELD(SPE.STOCKNO1)).hide(),
                     string_at("?SPE:AMOUNT", 1771, 0, 560, 170).shows(DOC_FIELD(SPE.AMOUNT)).right(),
                     string_at("?SPE:DESCRIPTION", 2900, 0, 2580, 170).shows(DOC_FIELD(SPE.DESCRIPTION)),
                     string_at("?SPE:DESCRIPTION:2", 2400, 0, 3080, 170).shows(DOC_FIELD(SPE.DESCRIPTION)).hide()}},
                   banner("special_end", "?SPECIALEND", "********** End Special Item Contents **********"),
                   {"comment", 170, {text_at("?DEC:COMMENTS", 2900, 0, 2580, 170).shows(DOC_FIELD(DEC.COMMENTS))}}},
    // The memo with its payment notes under the descriptions, within the column's rules; each
    // total's caption within the price column, its amount in the amount column.
    .totals = {1900, -1, -1, text_at("?INV:MEMOS", 2881, 100, 2620, 1550).fixed_height(), 5542, 900, 6479, 950,
               {{Figure::Subtotal, 100, "@n12.2"}, {Figure::Discount, 250}, {Figure::AfterDiscount, 400}, {Figure::Labor, 550},
                {Figure::Shipping, 700, "@n-12.2b"}, {Figure::Cod, 850}, {Figure::Tax, 1000}, {Figure::Gst, 1150},
                {Figure::City, 1300}, {Figure::Total, 1450, "@n-12.2b"}, {Figure::Paid, 1600}, {Figure::Owed, 1750, "@n-12.2"}}},
    .footer_at = {479, 10250, 7479, 400},
    .footer = Items{string_at("?SER:LABELLINE", 0, 0, 5000, 170).shows_text()} + page_count_items(0, kPageX, kPageW, true),
    .pictures = {{-1, Blank::Never, {"?INV:DATE"}}, {2, Blank::Never, {"?DEC:QUANTITY", "?SPE:AMOUNT"}},
                 {0, Blank::Never, {"?DEC:PRICE", "?DESAMOUNT"}}, {0, Blank::Tagged, {"?SUBTOTALAMOUNT"}},
                 {0, Blank::Always, {"?DISCOUNT:2", "?DISCOUNTSUBTOTAL", "?TAX", "?GST", "?CITYTAX", "?LABOR", "?SHIPPINGAMOUNT",
                                     "?CODCHARGE", "?TOTALDUE", "?AMOUNTPAID"}},
                 {1, Blank::Never, {"?AMOUNTDUE"}}},
    .memo_hides = {"?ORDERNOSTRING", "?CPCSPGOFPGSTR", "?REPORTPAGENO", "?INV:DATE", "?SER:LABELLINE"},
    .stationery_hides = {"?GROUP1", "?GROUP2", "?BOX4", "?BOX5", "?BOX6", "?LINE5", "?LINE6", "?LINE7", "?LINE8", "?LINE9",
                         "?LINE10", "?LINE11", "?LINE12", "?INVOICESTRING", "?PAGESTRING", "?OFSTRING"},
    .stationery_captions = {"?DATESTRING", "?INVOICENOSTRING", "?CUSTOMERNOSTRING", "?ORDERNOSTRING", "?SALESIDSTRING",
                            "?ITNOSTRING", "?STOCKNOSTRING", "?QUANTITYSTRING", "?UNITSTRING", "?DESCRIPTIONSTRING",
                            "?PRICESTRING", "?AMOUNTSTRING"},
    .plain_paper_hides = {},
    .ship_setting = &SetRepRecord::PRINTSHIPPING,
    // The captions of the first invoice's customer serve the run; the per-row ones follow each.
    .policy = Policy::TotalsHideable | Policy::ColonInAlternate,
    .rows = DOC_ROWS(INV, InvoiceNo, DEC, InvoiceNo, DEC_InvoiceNo_Key, CUS, CustomerNo, CustomerNo),
    .facts = [](bool tagged) {
        // The last argument tells whether the customer discount is a percentage. An untagged run
        // keeps the symbol position found here; only a tagged run overrides it below.
        Facts f = document_facts(INV, INV.InvoiceNo, DEC.InvoiceNo, INV.CUSTOMERDISCOUNT, INV.USEPERCENTDISCOUNT != 0);
        // The tagged run puts the symbol where the company setup puts it.
        if (tagged) f.symbol_after = SET.CURRENCYLOCATION != 0;
        return f;
    },
    .figures = [](Tax sys) { return domain::document_figures(INV, sys); },
};

namespace {

// One object serves the whole run, so texts, visibility and sums set for one row stay until they
// are set again. This is why line() writes optional texts in both cases, filled or empty.
class InvoiceDocument : public DocumentFrame {
public:
    using DocumentFrame::DocumentFrame;

protected:
    // The reverse option moves nothing here; it only sets these two numbers in larger bold type.
    // The same option later chooses the pick list and the order of the labels.
    void layout(pr::Report& r) override {
        if (!options().reverse) return;
        for (const char* n : {"?INV:PONUMBER", "?INV:INVOICENO"}) r[n].set_font("Arial", 12, pr::COLOR_BLACK, pr::FONT::bold);
    }

    // The headings and the banners fitted once: the run keeps the first customer's captions.
    void captioned(bool) override {
        // Each caption is fitted to the text it already holds, so the captions must be in place
        // before this runs.
        pr::Report& r = report();
        for (const char* n : {"?ITNOSTRING", "?STOCKNOSTRING", "?QUANTITYSTRING", "?UNITSTRING", "?DESCRIPTIONSTRING",
                              "?PRICESTRING", "?AMOUNTSTRING"})
            fit(n, text(n));
        // The banners carry fixed text from the declaration, so it is read from the control
        // itself.
        for (const char* banner : {"?SPECIALSTART", "?SPECIALEND"}) fit(banner, r[banner].text());
    }

    // The memo form gets its title once, as an invoice in the main captions, because line() leaves
    // the title alone in memo mode.
    void memo_opening() override { title(false, false); }

    // The title or the logo, the number caption and the footer's label line.
    void title(bool quote, bool alternate) {
        // One caption serves both the title and the number: "Invoice" as the title gives "Invoice
        // #:" before the number.
        const std::string c = (quote ? DOC_CAPTION(QUOTESTRING) : DOC_CAPTION(INVOICESTRING)).text(alternate);
        // Set anew at each call, since a quote may have cleared it for the row before.
        text("?SER:LABELLINE") = CLIP(SER.LABELLINE);
        text("?INVOICENOSTRING") = c + " #:";
        // The second argument is false only when the captions are hidden while HIDEGRAPHICLINES is
        // off.
        const bool logo = logo_or_title(c, !captions_hidden() || SER.HIDEGRAPHICLINES, true);
        // Only a quote printed without the logo loses the label line, so this must follow the call
        // that reports whether the logo was used.
        if (quote && !logo) text("?SER:LABELLINE").clear();
    }

    // The memo beside the totals: the invoice's memo, its item count, its payments and terms.
    std::string memo(const Facts&) override {
        // The text grows in a copy; INV.Memos itself stays as read.
        std::string m = CLIP(INV.Memos);
        // The item count follows the memo directly, on the run's first invoice only.
        if (SER.PRINTTOTALITEMS && (!options().tagged || first_document())) m += "Total Items: " + std::to_string(INV.TOTALITEMS);
        // With payments switched off the terms are left out as well, not just the payment lines.
        if (!SER.DISPLAYPAYMENT) return m;
        const auto& pics = pictures();
        // The buffer is emptied first so that nothing from an earlier payment remains in the key,
        // then reading is positioned at this invoice's payments.
        FIN = {};
        FIN.InvoiceNo = INV.InvoiceNo;
        fs::SET(FIN_InvoiceNo_Key, FIN_InvoiceNo_Key);
        // The comma runs NEXT first and then tests its error code, so the end of the file ends the
        // loop before the buffer is used.
        while (fs::NEXT(FINANCE), rt::ERRORCODE() == 0) {
            // Records come in invoice number order, so the first one of another invoice means
            // there are no more for this one.
            if (FIN.InvoiceNo != INV.InvoiceNo) break;
            // Zero and negative amounts are passed over without ending the loop.
            if (!(FIN.AmountPaid > 0)) continue;
            // The break goes between entries only: with an empty memo the first payment starts on
            // the first line.
            if (!CLIP(m).empty()) m += "\r\n";
            m += payment_line(pics);
        }
        // Running off the end of the file leaves an error code behind; it is cleared so that a
        // later check does not take it for a failure.
        rt::CLEARERROR();
        auto amt = [&](double v) { return trimmed(rt::FORMAT(v, pics.name[0])); };
        const std::string t1 = CLIP(INV.TERMNAME1), t2 = CLIP(INV.TERMNAME2), t3 = CLIP(INV.TERMNAME3);
        const bool a30 = INV.THIRTYDAYS != 0, a60 = INV.SIXTYDAYS != 0, a90 = INV.NINETYDAYS != 0;
        std::string terms;
        // The first matching case wins, so the combinations must stand before the single terms
        // they contain.
        if (a30 && a60 && a90)
            terms = t1 + " -  " + amt(INV.THIRTYDAYS) + ", " + t2 + "- " + amt(INV.SIXTYDAYS) + ", " + t3 + "- " + amt(INV.NINETYDAYS);
        else if (a30 && a60) terms = t1 + " -  " + amt(INV.THIRTYDAYS) + ", " + t2 + "- " + amt(INV.SIXTYDAYS);
        else if (a30) terms = t1 + " -  " + amt(INV.THIRTYDAYS);
        else if (a60) terms = t2 + " -  " + amt(INV.SIXTYDAYS);
        else if (a90) terms = t3 + " -  " + amt(INV.NINETYDAYS);
        // The limit applies to the terms alone; the memo and the payment lines keep their full
        // length.
        if (terms.size() > 100) terms.resize(100);
        return CLIP(m) + "\r\n" + terms + "\r\n";
    }

    // One payment of the FINANCE buffer as the memo lists it.
    std::string payment_line(const routines::NumberPictures& pics) const {
        // The unformatted amount's length chooses the width to pad to: up to five characters give
        // 16, six give 15, more give 13. With a width of 16, a formatted amount of 5 characters
        // gets 11 leading spaces. An amount already as wide as that is neither padded nor cut.
        const std::string plain = rt::number_text(FIN.AmountPaid);
        const size_t width = plain.size() < 6 ? 16 : plain.size() == 6 ? 15 : 13;
        std::string amount = trimmed(rt::FORMAT(FIN.AmountPaid, pics.name[8]));
        if (amount.size() < width) amount = std::string(width - amount.size(), ' ') + amount;
        const std::string kind = CLIP(FIN.DisplayPaymentTerms);
        std::string line = "Paid:" + amount + "   ";
        // The kinds are compared by exact spelling after trimming; one that matches no branch
        // prints as its name and the date alone.
        if (kind == "American Express" || kind == "Discover" || kind == "MasterCard" || kind == "Visa" || kind == "Diners") {
            // Only the last four characters of the number are printed; a number of four or fewer
            // appears whole.
            const std::string card = CLIP(FIN.CREDITCARDNO);
            line += "   Card: " + kind + "   Acct #: " + (card.size() > 4 ? card.substr(card.size() - 4) : card) +
                    "   Auth #:" + rt::FORMAT(rt::to_number(CLIP(FIN.CreditCardAuthorizeNo)), "@p########pb") + "    ";
        } else if (kind == "Money Order") {
            line += kind + "   " + CLIP(FIN.MoneyOrderNo) + "   ";
        } else if (kind == "Check" || kind == "Cheque") {
            line += kind + "   " + rt::FORMAT(double(FIN.CHECKNO), "@p<<<<<<<<<#pb") + "   ";
        } else {
            line += kind + "   ";
        }
        return line + trimmed(rt::FORMAT(double(FIN.Date), date_picture()));
    }

    // Prepares one detail row: the header texts that depend on the invoice, the description, the
    // figures, then the totals. The stored figures are taken before the buffer is converted, and
    // the running sums are updated before totals() uses them.
    void line(Tax sys, double rate) override {
        pr::Report& r = report();
        const bool a = document_alternate();
        // Only the digits of the postal code go into the bar code: "12345-6789" becomes
        // "123456789". A code without digits hides the control, so the previous customer's bars do
        // not stay.
        if (!memo_mode() && SER.UPSCSVALUE) {
            std::string digits;
            for (char c : std::string(CUS.ZipCode))
                if (c >= '0' && c <= '9') digits += c;
            text("?USPSBARCODE") = digits;
            on("?USPSBARCODE", !digits.empty());
        }
        // The caption goes when there is no order number and is fetched again for the next row
        // that has one.
        text("?ORDERNOSTRING") = CLIP(INV.POnumber).empty() ? std::string() : caption("?ORDERNOSTRING", a);

        // The line, for printing only.
        std::string& description = text("description");
        // This is a reference, so the additions below go straight into the printed text while
        // DEC.DESCRIPTION stays as read.
        description = CLIP(DEC.DESCRIPTION);
        const std::string serial = CLIP(DEC.SERIALNO);
        if (!serial.empty() && serial != kSeeDescription) description += "\r\nSerial #: " + serial;
        // A zero date means none is set. The setup's own shipping line replaces the default
        // wording when it is not blank.
        if (DEC.DELIVERYDATE != 0) {
            const std::string when = trimmed(rt::FORMAT(double(DEC.DELIVERYDATE), date_picture()));
            description += CLIP(SER.SHIPPINGLINE).empty() ? " - Expected Delivery Date: " + when : CLIP(SER.SHIPPINGLINE) + " " + when;
        }
        // The line's figures as stored, before they are shown in the invoice's currency; a labor
        // line's tax goes with the labor charge.
        const double stored = DEC.AMOUNT, own_discount = DEC.DISCOUNTAMOUNT;
        const double taxes = domain::taxes_in_total({DEC.TAX, DEC.GST, DEC.COUNTYTAX, DEC.CITYTAX}, sys);
        // A labor line's taxes go to labor_tax and count as zero here, so they enter the document
        // once only.
        const double line_taxes = DEC.LABORBUTTON ? 0 : taxes;
        if (DEC.LABORBUTTON) labor_tax += domain::Money::of(taxes);
        // With the extensions hidden, DEC keeps its unconverted figures and the description gets
        // no discount note.
        if (SER.HIDEINVOICECOSTEXTENSIONS) {
            r["?DEC:PRICE"].hide();
            r["?DESAMOUNT"].hide();
        } else {
            // The price control shows this buffer field, so it is converted in place. A price of
            // 40 at a rate of 1.25 becomes 50; a line discount of 10 then takes off 10 / 100 * 50,
            // leaving 45 and the note "10% Discount".
            DEC.PRICE *= rate;
            DEC.AMOUNT *= rate;
            if (DEC.LINEITEMDISCOUNT != 0 && SER.DISPLAYCUSTOMERDISCOUNT) {
                DEC.PRICE = DEC.PRICE - DEC.LINEITEMDISCOUNT / 100 * DEC.PRICE;
                description += "\r\n" + rt::number_text(DEC.LINEITEMDISCOUNT) + "% Discount";
            }
        }
        if (options().tagged && SER.HIDEDISCOUNTSUBTOTALREPORTS) r["?DESAMOUNT"].hide();
        const bool backordered = DEC.AMOUNTBACKORDERED != 0 && SER.DISPLAYBACKORDER;
        // Text and visibility are set for each line, so a backorder note does not carry over to
        // the next one.
        text("?BACKORDERSTRING") = backordered ? "On Backorder: " + rt::number_text(DEC.AMOUNTBACKORDERED) : std::string();
        on("?BACKORDERSTRING", backordered);

        // A line prints after its own discount unless the document's percentage gives it (the
        // footer shows that one). The footer's parts are each shown in the invoice's currency and
        // its discount takes the lines' sum to the subtotal after discount, so they add up.
        const bool net = domain::line_prints_net(DEC.LINEITEMDISCOUNT, INV.USEPERCENTDISCOUNT != 0, INV.CUSTOMERDISCOUNT, sys);
        // The result stays in the stored currency, and only the shown amount is multiplied by the
        // rate. A line of 20 at a rate of 1.5 shows 30 while printed_lines grows by 20; summing
        // the shown amount instead would convert it twice.
        const double printed = domain::printed_line(stored, own_discount, line_taxes, net, sys, 1);
        amount("amount") = printed * rate;
        printed_lines += printed;
        totals(sys, rate);
        // The title is set again at each line because one run may mix quotes and invoices. With
        // another print choice only the number caption changes, ending in ":" instead of " #:".
        if (GLO.PRINTCHOICE == 0 && !memo_mode()) title(INV.Quotes != 0, a);
        else if (!memo_mode()) text("?INVOICENOSTRING") = CLIP(SER.INVOICESTRING) + ":";
        for (const char* n : {"?SUBTOTALSTRING", "?DISCSTRING", "?DISCTOTALSTRING", "?LABORSTRING", "?SHIPPINGSTRING",
                              "?STATETAXSTRING", "?GSTSTRING", "?CITYTAXSTRING", "?TOTALSTRING", "?PAIDSTRING", "?TOTALDUESTRING"})
            fit(n, text(n));
        // Kept for finish(), so in a run of several documents the last printed line's document
        // decides about the pick list.
        last_quote_ = INV.Quotes != 0;
    }

    // The special item's contents come directly under their line and its comments after them;
    // blank comments print no band.
    void after_line() override {
        pr::Report& r = report();
        if (DEC.LISTSPECIALITEM) specials();
        if (!CLIP(DEC.COMMENTS).empty()) r.PRINT("comment");
    }

    // Prints the contents recorded under the line's stock number between two banners. Both banners
    // print even when no record is found.
    void specials() {
        pr::Report& r = report();
        r.PRINT("special_start");
        // The trimmed number is kept for the comparison in the loop, where NEXT overwrites SPE
        // with each record read.
        const std::string stock = CLIP(DEC.StockNo);
        SPE = {};
        SPE.STOCKNO = stock;
        fs::SET(SPE_StockNo_Key, SPE_StockNo_Key);
        while (fs::NEXT(SPECIAL), rt::ERRORCODE() == 0) {
            // Records follow in stock number order, so the first different number ends the
            // contents.
            if (CLIP(SPE.STOCKNO) != stock) break;
            r.PRINT("special");
        }
        rt::CLEARERROR();
        r.PRINT("special_end");
    }

    // ---------------- after the run ----------------
    void finish(const Outcome& o) override {
        // Nothing follows a cancelled run: no pick list, no labels, no mail.
        if (!o.cancelled) options().tagged ? tagged_chain() : chain();
        // These resets come after the follow-up reports and also apply to a cancelled run.
        GLO.STARTUP = 0;
        // The comma puts both assignments under the condition: a tagged run leaves the memo text
        // and TESTDATA as they are.
        if (!options().tagged) GLO.MEMOS = "", GLO.TESTDATA = 0;
    }

    // The argument decides which labels come first; each kind prints at most once.
    void labels(bool invoice_first) {
        auto invoice_labels = [] {
            if (!SER.PRINTINVOICELABELS) return;
            // Asked only when inventory labels are switched on, and before the report is called,
            // so that the paper can be changed in time.
            rt::MESSAGE("Please insert blank Inventory Labels at this time! |Then click on Ok to print.", "Excuse me...");
            call_by_name("PRN:INVOICELABEL");
        };
        if (invoice_first) invoice_labels(), customer_labels();
        else customer_labels(), invoice_labels();
    }

    void chain() {
        // The pick list needs the setting to be exactly 1; a quote or a mail run starts none.
        // Unlike the tagged variant, it is given the document number as its argument.
        if (SER.PICKLIST == 1 && !last_quote_ && !email_run())
            start_by_name(options().reverse ? "PRN:INVOICEPICKLISTREVERSE" : "PRN:INVOICEPICKLIST",
                          data::document_arguments(number()));
        // A batch keeps its tag list for the mail that follows: the label reports would clear it.
        if (!batch()) labels(!options().reverse);
    }

    void tagged_chain() {
        if (SER.PICKLIST == 1 && !last_quote_)
            call_by_name(options().reverse ? "PRN:INVOICEPICKLISTTAGGEDREVERSE" : "PRN:INVOICEPICKLISTTAGGED");
        // Customer labels come first here whatever the reverse option says; chain() puts them
        // first only for a reverse run.
        labels(false);
    }

    // Stays false when no line was printed, so such a run counts as an invoice.
    bool last_quote_ = false;
};

}  // namespace

Outcome run_invoice_document(const docparts::DocumentOptions& options) {
    return docparts::run_document<InvoiceDocument>(kInvoiceDocument, options);
}

}  // namespace reports::invoicedocs

// The kind must be the one the declaration carries in .kind, so the two change together.
DOC_PROCEDURES(PRN_INVOICE, data::kInvoiceKind, reports::invoicedocs::run_invoice_document);
