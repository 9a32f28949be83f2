#include "reports/invoicedocs/invoice_document.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/handover.h"
#include "data/managers/managers.h"
#include "data/routines/win_routine.h"
#include "data/tags/tag_files.h"
#include "data/tags/tag_user.h"
#include "domain/fields.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "reports/docparts/document_parts.h"
#include "reports/frame/calls.h"
#include "reports/frame/startup.h"

namespace reports::invoicedocs {
namespace {

namespace fs = rt::file;
namespace pr = rt::print;
using rt::CLIP;

constexpr int32_t kInvoiceTags = 3;
const char* const kSeeDescription = "- See Description -";

using docparts::canadian;
using docparts::join_words;
using docparts::Tax;
using docparts::tax_system;
using docparts::trimmed;

const ReportSpec& document_spec(const InvoiceOptions& o) {
    auto make = [](const char* procedure, bool tagged) {
        ReportSpec r;
        r.procedure = procedure;
        r.user_text = tagged ? "Printing Invoices" : "Printing Invoice";
        r.file_word = tagged ? "TagFile_" : "Invoice";
        r.files = {"CREDIT", "CUSTOMER", "DESCRIPTION", "FINANCE", "INVOICE", "SALESMAN", "SETREP", "SETUP", "SPECIAL"};
        if (tagged) r.files = {"CUSTOMER", "DESCRIPTION", "FINANCE", "INVOICE", "SETREP", "SETUP", "SPECIAL", "TAGFILE_"};
        r.documents = true;
        r.empty_page = !tagged;
        return r;
    };
    static const ReportSpec normal = make("Prn:Invoice", false);
    static const ReportSpec reverse = make("Prn:InvoiceReverse", false);
    static const ReportSpec tagged = make("Prn:InvoiceTagged", true);
    static const ReportSpec tagged_reverse = make("Prn:InvoiceTaggedReverse", true);
    if (o.tagged) return o.reverse ? tagged_reverse : tagged;
    return o.reverse ? reverse : normal;
}

// A caption of the report setup, or its twin ending in 1 for the alternate language.
#define CAPTION(field, alt) (CLIP((alt) ? std::string(SER.field##1) : std::string(SER.field)))

class InvoiceDocument : public ReportFrame {
public:
    explicit InvoiceDocument(const InvoiceOptions& o)
        : ReportFrame(document_spec(o)),
          opt_(o),
          invoice_no_(data::handed_document(GLO.INVOICENO)),
          startup_(GLO.STARTUP),
          batch_(GLO.THREADNO == 1) {}

protected:
    // ---------------- layout ----------------
    void Layout(pr::Report& r) override {
        const bool rev = opt_.reverse;
        r.title = opt_.tagged ? "" : "Invoices";  // the tagged run takes its procedure name
        r.set_body(479, 3900, 7479, 4900);
        const int company_x = rev ? 4000 : 479;
        const int title_x = rev ? 479 : 4400;

        pr::Band& form = r.form(0, 0, 8500, 11000);
        form.add_string("?COMPANYNAME", company_x, 400, 4000, 250).bind(&company_).font("Arial", 12, pr::FONT::bold | pr::FONT::italic);
        const char* lines[] = {"?ADDRESSLINE", "?ADDRESSLINE2", "?ADDRESSLINE3", "?CITYSTATEANDZIP", "?PHONEANDFAX", "?EMAIL", "?WEBADDRESS"};
        for (int i = 0; i < 7; ++i)
            form.add_string(lines[i], company_x, 680 + i * 165, 4000, 165).bind(&letterhead_[i]).font("Arial", 9);
        form.add_string("?INVOICESTRING", title_x, 400, 3558, 300).bind(&title_).font("Arial", 14, pr::FONT::bold).hide();
        if (rev) title_just_left(form);
        else form.find("?INVOICESTRING")->right();
        const int logo_x1 = rev ? 479 : 7156, logo_x3 = rev ? 479 : 5073;
        form.add_image("?IMAGE1", logo_x1, 400, 802, 802).hide();
        if (!rev) form.add_image("?IMAGE2", 7156, 400, 802, 1188).hide();
        form.add_image("?IMAGE3", logo_x3, 400, 2885, 802).hide();
        group(form, "?GROUP1", 479, 2150, 3700, 1150, &group1_);
        group(form, "?GROUP2", 4258, 2150, 3700, 1150, &group2_);
        struct Heading { const char* name; int x, w; std::string* text; };
        const Heading headings[] = {{"?ITNOSTRING", 479, 330, &h_itno_},        {"?STOCKNOSTRING", 900, 1300, &h_stock_},
                                    {"?QUANTITYSTRING", 2250, 580, &h_qty_},    {"?UNITSTRING", 2850, 480, &h_unit_},
                                    {"?DESCRIPTIONSTRING", 3350, 2600, &h_desc_}, {"?PRICESTRING", 6000, 900, &h_price_},
                                    {"?AMOUNTSTRING", 6958, 1000, &h_amount_}};
        for (const Heading& h : headings)
            form.add_string(h.name, h.x, 3700, h.w, 170).bind(h.text).font("Arial", 9, pr::FONT::bold);
        form.add_box("?BOX4", 479, 3650, 7479, 5250);
        form.add_box("?BOX6", 479, 3300, 7479, 350);
        form.add_line("?LINE5", 2230, 3650, 0, 5250);
        form.add_line("?LINE6", 6000, 3650, 0, 5250);
        form.add_line("?LINE7", 880, 3650, 0, 5250);
        form.add_line("?LINE8", 3330, 3650, 0, 5250);
        form.add_line("?LINE9", 6940, 3650, 0, 5250);
        form.add_line("?LINE10", 2840, 3650, 0, 5250);
        form.add_line("?LINE11", 479, 3880, 7479, 0);
        form.add_line("?LINE12", 479, 3470, 7479, 0);
        form.add_box("?BOX5", 479, 8950, 7479, 1200);
        form.add_text("?GLO:MEMOS", 529, 9000, 7379, 1100).bind(&glo_memos_).font("Arial", 9).grow(false).hide();

        pr::Band& head = r.header(0, 0, 8500, 3700);
        const char* bill[] = {"?GLO:CUSTOMERCOMPANY", "?GLO:CUSTOMERADDRESS", "?GLO:CUSTOMERADDRESS2",
                              "?GLO:CUSTOMERADDRESS3", "?GLO:CUSTOMERCITYSTATEANDZIP", "?GLO:CUSTOMERNAME",
                              "?GLO:CUSTOMERPHONENO"};
        const char* ship[] = {"?GLO:SHIPPINGCOMPANY", "?GLO:SHIPPINGADDRESS", "?GLO:SHIPPINGADDRESS2",
                              "?GLO:SHIPPINGADDRESS3", "?GLO:SHIPPINGCITYSTATEANDZIP", "?GLO:SHIPPINGNAME",
                              "?GLO:SHIPPINGPHONENO"};
        for (int i = 0; i < 7; ++i) {
            head.add_string(bill[i], 677, 2330 + i * 130, 3400, 130).bind(&bill_[i]).font("Arial", 9);
            head.add_string(ship[i], 4448, 2330 + i * 130, 3400, 130).bind(&ship_[i]).font("Arial", 9);
        }
        head.add_string("?USPSBARCODE", 677, 3245, 3400, 50).bind(&postnet_).font("USPS POSTNET", 10).hide();
        head.add_string("?TAXNOSTRING", 479, 1930, 700, 150).bind(&c_taxno_).font("Arial", 9).hide();
        head.add_string("?SET:GSTNUMBER", 1180, 1930, 1300, 150).bind(&SET.GSTNUMBER).font("Arial", 9).hide();
        head.add_string("?ABNSTRING", 2500, 1930, 500, 150).bind(&c_abn_).font("Arial", 9).hide();
        head.add_string("?SET:ABNUMBER", 3000, 1930, 1200, 150).bind(&SET.ABNUMBER).font("Arial", 9).hide();
        head.add_string("?CUSTOMERTAXNO", 4258, 1930, 3000, 150).bind(&customer_taxno_).font("Arial", 9).hide();
        struct Field { const char* caption; std::string* text; const char* value; };
        const int col_w = 1495;
        const char* captions[] = {"?DATESTRING", "?CUSTOMERNOSTRING", "?SALESIDSTRING", "?ORDERNOSTRING", "?INVOICENOSTRING"};
        std::string* caption_texts[] = {&c_date_, &c_custno_, &c_salesid_, &c_orderno_, &c_invno_};
        for (int i = 0; i < 5; ++i)
            head.add_string(captions[i], 479 + i * col_w, 3330, col_w, 150, {}).bind(caption_texts[i]).center().font("Arial", 8);
        head.add_string("?INV:DATE", 479, 3490, col_w, 170).use([this] { return Value(int64_t(INV.Date)); })
            .center().font("Arial", 9);
        head.add_string("?CUS:CUSTOMERNO", 479 + col_w, 3490, col_w, 170).bind(&CUS.CustomerNo).center().font("Arial", 9);
        head.add_string("?INV:SALESMANNO", 479 + 2 * col_w, 3490, col_w, 170).bind(&INV.SalesmanNo).center().font("Arial", 9);
        head.add_string("?INV:PONUMBER", 479 + 3 * col_w, 3490, col_w, 170).bind(&INV.POnumber).center().font("Arial", rev ? 12 : 9, rev ? pr::FONT::bold : pr::FONT::regular);
        head.add_string("?INV:INVOICENO", 479 + 4 * col_w, 3490, col_w, 170).bind(&INV.InvoiceNo).picture("@n08b").center()
            .font("Arial", rev ? 12 : 9, rev ? pr::FONT::bold : pr::FONT::regular);

        // Detail bands (positions within the body).
        pr::Band& line = r.detail("line", 170);
        line.add_string("?DEC:ITEMNO", 0, 0, 330, 170).bind(&DEC.ItemNo).picture("@n3").center().font("Arial", 9);
        line.add_string("?DEC:STOCKNO", 421, 0, 1300, 170).bind(&DEC.StockNo).font("Arial", 9);
        line.add_string("?DEC:STOCKNO:2", 421, 0, 1900, 170).bind(&DEC.StockNo).font("Arial", 9).hide();
        line.add_string("?DEC:STOCKNO:3", 50, 0, 1700, 170).bind(&DEC.StockNo).font("Arial", 9).hide();
        line.add_string("?DEC:QUANTITY", 1771, 0, 560, 170).bind(&DEC.QUANTITY).right().font("Arial", 9);
        line.add_string("?DEC:PACKAGESIZE", 2400, 0, 430, 170).bind(&DEC.PACKAGESIZE).font("Arial", 9);
        line.add_text("?DEC:DESCRIPTION", 2900, 0, 2580, 170).bind(&description_).font("Arial", 9);
        line.add_text("?DEC:DESCRIPTION:2", 2400, 0, 3080, 170).bind(&description_).font("Arial", 9).hide();
        line.add_string("?DEC:PRICE", 5521, 0, 900, 170).bind(&DEC.PRICE).right().font("Arial", 9);
        line.add_string("?DESAMOUNT", 6479, 0, 950, 170).bind(&desamount_).right().font("Arial", 9);
        line.add_string("?BACKORDERSTRING", 2900, 170, 2000, 170).bind(&backorder_).font("Arial", 9).hide();

        // The banners of a special item's contents stand in the description column, within its rules.
        r.detail("special_start", 170).add_string("?SPECIALSTART", 2881, 0, 2620, 170,
                                                    "********** Start Special Item Contents **********").center().font("Arial", 9);
        pr::Band& sp = r.detail("special", 170);
        sp.add_string("?SPE:STOCKNO1", 421, 0, 1300, 170).bind(&SPE.STOCKNO1).font("Arial", 9);
        sp.add_string("?SPE:STOCKNO1:2", 421, 0, 1900, 170).bind(&SPE.STOCKNO1).font("Arial", 9).hide();
        sp.add_string("?SPE:AMOUNT", 1771, 0, 560, 170).bind(&SPE.AMOUNT).right().font("Arial", 9);
        sp.add_string("?SPE:DESCRIPTION", 2900, 0, 2580, 170).bind(&SPE.DESCRIPTION).font("Arial", 9);
        sp.add_string("?SPE:DESCRIPTION:2", 2400, 0, 3080, 170).bind(&SPE.DESCRIPTION).font("Arial", 9).hide();
        r.detail("special_end", 170).add_string("?SPECIALEND", 2881, 0, 2620, 170,
                                                  "********** End Special Item Contents **********").center().font("Arial", 9);
        r.detail("comment", 170).add_text("?DEC:COMMENTS", 2900, 0, 2580, 170).bind(&DEC.COMMENTS).font("Arial", 9);
        r.detail("blank", 170);

        pr::Band& t = r.detail("totals", 1900);
        // The memo with its payment notes under the descriptions, within the column's rules.
        t.add_text("?INV:MEMOS", 2881, 100, 2620, 1550).bind(&memo_).font("Arial", 9).grow(false);
        struct Total { const char* caption; const char* value; std::string* text; double* amount; const char* picture; bool hidden; };
        const Total totals[] = {
            {"?SUBTOTALSTRING", "?SUBTOTALAMOUNT", &c_subtotal_, &subtotal_, "@n12.2", false},
            {"?DISCSTRING", "?DISCOUNT:2", &c_disc_, &discount_, "@n12.2b", false},
            {"?DISCTOTALSTRING", "?DISCOUNTSUBTOTAL", &c_disctotal_, &discount_subtotal_, "@n12.2b", false},
            {"?LABORSTRING", "?LABOR", &c_labor_, &labor_, "@n12.2b", false},
            {"?SHIPPINGSTRING", "?SHIPPINGAMOUNT", &c_shipping_, &shipping_, "@n-12.2b", false},
            {"?CODSTRING", "?CODCHARGE", &c_cod_, &cod_, "@n12.2b", false},
            {"?STATETAXSTRING", "?TAX", &c_statetax_, &tax_, "@n12.2b", false},
            {"?GSTSTRING", "?GST", &c_gst_, &gst_, "@n12.2b", true},
            {"?CITYTAXSTRING", "?CITYTAX", &c_citytax_, &citytax_, "@n12.2b", true},
            {"?TOTALSTRING", "?TOTALDUE", &c_total_, &totaldue_, "@n-12.2b", false},
            {"?PAIDSTRING", "?AMOUNTPAID", &c_paid_, &amountpaid_, "@n12.2b", false},
            {"?TOTALDUESTRING", "?AMOUNTDUE", &c_totaldue_, &amountdue_, "@n-12.2", false},
        };
        int y = 100;
        for (const Total& x : totals) {
            // Each caption within the price column, its amount in the amount column.
            pr::Control& c = t.add_string(x.caption, 5542, y, 900, 150).bind(x.text).right().font("Arial", 9, pr::FONT::bold);
            pr::Control& v = t.add_string(x.value, 6479, y, 950, 150).bind(x.amount).picture(x.picture).right().font("Arial", 9);
            if (x.hidden) c.hide(), v.hide();
            y += 150;
        }

        pr::Band& foot = r.footer(479, 10250, 7479, 400);
        foot.add_string("?SER:LABELLINE", 0, 0, 5000, 170).bind(&label_line_).font("Arial", 9);
        foot.add_string("?PAGESTRING", 5500, 0, 450, 170, "Page").font("Arial", 9);
        foot.add_string("?REPORTPAGENO", 5950, 0, 400, 170).use([this] { return Value(int64_t(document_page())); })
            .center().font("Arial", 9);
        foot.add_string("?OFSTRING", 6350, 0, 250, 170, "of").font("Arial", 9);
        foot.add_string("?CPCSPGOFPGSTR", 6600, 0, 400, 170, "?PP?").center().font("Arial", 9);
    }
    using Value = pr::Value;

    // ---------------- rows ----------------
    std::unique_ptr<RowSource> Rows() override {
        auto prime_lines = [] { DEC.InvoiceNo = INV.InvoiceNo; };
        auto no_lines = [] { DEC = {}; };
        lines_.order(DEC_InvoiceNo_Key).range(1);
        if (opt_.tagged) {
            TF_ = {};
            TF_.Usr = ST::GETTAGUSR();
            TF_.Tbl = kInvoiceTags;
            tags_.order(TF_PtrKey).range(2);
            tags_.join(INVOICE, INV_InvoiceNo_Key, [] { INV.InvoiceNo = TF_.Ptr; }, true);
            tags_.join(CUSTOMER, CUS_CustomerNo_Key, [] { CUS.CustomerNo = INV.CustomerNo; });
            return std::make_unique<NestedRows>(tags_, lines_, prime_lines, no_lines);
        }
        INV = {};
        INV.InvoiceNo = invoice_no_;
        invoices_.order(INV_InvoiceNo_Key).range(1);
        invoices_.join(CUSTOMER, CUS_CustomerNo_Key, [] { CUS.CustomerNo = INV.CustomerNo; });
        return std::make_unique<NestedRows>(invoices_, lines_, prime_lines, no_lines);
    }

    int Copies() override { return SER.COPIESINVOICE > 0 ? int(SER.COPIESINVOICE) : 1; }

    bool EmailRun() override { return !opt_.tagged && (GLO.SENDEMAIL == 1 || SER.PRINTONLYPDF); }
    std::string PdfPath() override { return invoice_pdf_path(invoice_no_); }

    // ---------------- before the window: letterhead, pictures ----------------
    void BeforeWindow() override {
        company_pictures_ = pictures_for(SET.DISPLAYCURRENCYTYPE, SET.CURRENCYSYMBOL, SET.CURRENCYLOCATION != 0, nullptr);
        date_picture_ = routines::date_picture(SET.DISPLAYDATENAME).value_or(GLO.DATENAME.empty() ? std::string("@d02b")
                                                                                                 : std::string(GLO.DATENAME));
        if ((GLO.PRINTCHOICE == 0 && SER.PRINTNOHEADER == 0) || email_run()) letterhead();
        if (email_run() && !batch_) GLO.CUSTOMEREMAILADDRESS = "";
    }

    void letterhead() {
        const docparts::Letterhead h = docparts::letterhead(SET, SER);
        company_ = h.company;
        for (int i = 0; i < 7; ++i) letterhead_[i] = h.lines[i];
    }

    // ---------------- opening ----------------
    void OpenReport() override {
        pr::Report& r = report();
        alt_ = CUS.UseAlternateLanguage != 0;
        memo_mode_ = GLO.PRINTCHOICE == 0 && startup_ == 5;
        if (memo_mode_) {
            logo_and_title(false, true);
            for (const char* n : {"?GLO:CUSTOMERNAME", "?GLO:CUSTOMERCOMPANY", "?GLO:CUSTOMERADDRESS", "?GLO:CUSTOMERADDRESS2",
                                  "?GLO:CUSTOMERADDRESS3", "?GLO:CUSTOMERCITYSTATEANDZIP", "?GLO:SHIPPINGCOMPANY",
                                  "?GLO:SHIPPINGADDRESS", "?GLO:SHIPPINGADDRESS2", "?GLO:SHIPPINGADDRESS3",
                                  "?GLO:SHIPPINGCITYSTATEANDZIP", "?GLO:SHIPPINGNAME", "?GLO:SHIPPINGPHONENO",
                                  "?ORDERNOSTRING", "?CPCSPGOFPGSTR", "?REPORTPAGENO", "?INV:DATE", "?SER:LABELLINE"})
                r[n].hide();
            glo_memos_ = CLIP(GLO.MEMOS);
            if (!glo_memos_.empty()) r["?GLO:MEMOS"].unhide();
            GLO.PRINTCHOICE = GLO.THREADNO;
            GLO.THREADNO = 0;
        } else {
            const bool stationery = (GLO.PRINTCHOICE == 1 || SER.HIDEGRAPHICLINES == 1) && !email_run();
            if (stationery) {
                for (const char* n : {"?GROUP1", "?GROUP2"}) show(n, false);
                for (const char* n : {"?BOX4", "?BOX5", "?BOX6", "?LINE5", "?LINE6", "?LINE7", "?LINE8", "?LINE9", "?LINE10",
                                      "?LINE11", "?LINE12", "?INVOICESTRING", "?PAGESTRING", "?OFSTRING"})
                    r[n].hide();
                set_captions_shown(false);
                if (SER.HIDEGRAPHICLINES == 1) set_captions_shown(true);
            }
        }
        if (!SER.PRINTSHIPPING) show("?GROUP2", false), ship_hidden_ = true;
        captions();
        columns();
        for (auto [name, text] : {std::pair{"?ITNOSTRING", &h_itno_}, {"?STOCKNOSTRING", &h_stock_}, {"?QUANTITYSTRING", &h_qty_},
                                  {"?UNITSTRING", &h_unit_}, {"?DESCRIPTIONSTRING", &h_desc_}, {"?PRICESTRING", &h_price_},
                                  {"?AMOUNTSTRING", &h_amount_}})
            fit(name, *text);
        for (const char* banner : {"?SPECIALSTART", "?SPECIALEND"}) fit(banner, r[banner].text());
        if (!opt_.tagged) begin_document();
    }

    void set_captions_shown(bool on) {
        pr::Report& r = report();
        for (const char* n : {"?DATESTRING", "?INVOICENOSTRING", "?CUSTOMERNOSTRING", "?ORDERNOSTRING", "?SALESIDSTRING",
                              "?ITNOSTRING", "?STOCKNOSTRING", "?QUANTITYSTRING", "?UNITSTRING", "?DESCRIPTIONSTRING",
                              "?PRICESTRING", "?AMOUNTSTRING"})
            on ? r[n].unhide() : r[n].hide();
        captions_hidden_ = !on;
    }

    // The captions of the first invoice's customer: frames, headings, header and totals.
    void captions() {
        const bool a = alt_;
        group1_ = CAPTION(INGROUP1STRING, a);
        group2_ = CAPTION(INGROUP2STRING, a);
        h_itno_ = CAPTION(ITNOSTRING, a);
        h_stock_ = CAPTION(STOCKNOSTRING, a);
        h_qty_ = CAPTION(QUANTITYSTRING, a);
        h_unit_ = CAPTION(UNITSTRING, a);
        h_desc_ = CAPTION(DESCRIPTIONSTRING, a);
        h_price_ = CAPTION(PRICESTRING, a);
        h_amount_ = CAPTION(AMOUNTSTRING, a);
        c_date_ = CAPTION(DATESTRING, a);
        c_custno_ = CAPTION(CUSTOMERNOSTRING, a);
        c_salesid_ = CAPTION(SALESIDSTRING, a);
        c_orderno_ = CAPTION(ORDERNOSTRING, a);
        c_taxno_ = CAPTION(TAXNOSTRING, a);
        c_abn_ = CAPTION(ABNSTRING, a);
        c_invno_ = CAPTION(INVOICESTRING, a) + ":";
        c_subtotal_ = CAPTION(SUBTOTALSTRING, a);
        c_disc_ = CAPTION(DISCSTRING, a);
        c_disctotal_ = CAPTION(DISCTOTALSTRING, a);
        c_labor_ = CAPTION(LABORSTRING, a);
        c_shipping_ = CAPTION(SHIPPINGSTRING, a);
        c_cod_ = "COD:";
        c_statetax_ = CAPTION(STATETAXSTRING, a);
        c_gst_ = CAPTION(GSTSTRING, a);
        c_citytax_ = CAPTION(CITYTAXSTRING, a);
        c_total_ = CAPTION(TOTALSTRING, a);
        c_paid_ = CAPTION(PAIDSTRING, a);
        c_totaldue_ = CAPTION(TOTALDUESTRING, a);
    }

    // Columns whose heading is blank make room for their neighbours.
    void columns() {
        pr::Report& r = report();
        if (h_itno_.empty()) {
            for (const char* n : {"?ITNOSTRING", "?DEC:ITEMNO", "?LINE7", "?DEC:STOCKNO", "?DEC:STOCKNO:2"}) r[n].hide();
            r["?DEC:STOCKNO:3"].unhide();
            r["?STOCKNOSTRING"].set_x(646);
        }
        const bool q = !h_qty_.empty(), u = !h_unit_.empty();
        auto wide_stock = [&] {
            if (!h_itno_.empty()) r["?DEC:STOCKNO"].hide(), r["?DEC:STOCKNO:2"].unhide();
            r["?SPE:STOCKNO1"].hide(), r["?SPE:STOCKNO1:2"].unhide();
            r["?STOCKNOSTRING"].set_x(1208);
        };
        auto wide_description = [&] {
            r["?DEC:DESCRIPTION"].hide(), r["?DEC:DESCRIPTION:2"].unhide();
            r["?SPE:DESCRIPTION"].hide(), r["?SPE:DESCRIPTION:2"].unhide();
            r["?DESCRIPTIONSTRING"].set_x(2854);
        };
        if (!q) {
            for (const char* n : {"?DEC:QUANTITY", "?QUANTITYSTRING", "?LINE5"}) r[n].hide();
            wide_stock();
        }
        if (!u) {
            for (const char* n : {"?UNITSTRING", "?LINE10", "?DEC:PACKAGESIZE"}) r[n].hide();
            wide_description();
        }
    }

    // ---------------- per document ----------------
    void begin_document() {
        current_no_ = INV.InvoiceNo;
        started_ = true;
        subtotal_ = printed_lines_ = labor_tax_ = 0;
        if (!opt_.tagged || first_document_) alt_ = CUS.UseAlternateLanguage != 0;
        doc_alt_ = CUS.UseAlternateLanguage != 0;
        memo_ = build_memo();
        if (email_run()) GLO.CUSTOMEREMAILADDRESS = CLIP(CUS.EmailAddress);
        first_document_ = false;
        last_quote_ = INV.Quotes != 0;
    }

    // The memo beside the totals: the invoice's memo, its item count, its payments and terms.
    std::string build_memo() {
        std::string m = CLIP(INV.Memos);
        if (SER.PRINTTOTALITEMS && (!opt_.tagged || first_document_)) m += "Total Items: " + std::to_string(INV.TOTALITEMS);
        if (!SER.DISPLAYPAYMENT) return m;
        const auto& pics = run_pictures();
        FIN = {};
        FIN.InvoiceNo = INV.InvoiceNo;
        fs::SET(FIN_InvoiceNo_Key, FIN_InvoiceNo_Key);
        while (fs::NEXT(FINANCE), rt::ERRORCODE() == 0) {
            if (FIN.InvoiceNo != INV.InvoiceNo) break;
            if (!(FIN.AmountPaid > 0)) continue;
            if (!CLIP(m).empty()) m += "\r\n";
            const std::string plain = rt::number_text(FIN.AmountPaid);
            const size_t width = plain.size() < 6 ? 16 : plain.size() == 6 ? 15 : 13;
            std::string amount = trimmed(rt::FORMAT(FIN.AmountPaid, pics.name[8]));
            if (amount.size() < width) amount = std::string(width - amount.size(), ' ') + amount;
            const std::string kind = CLIP(FIN.DisplayPaymentTerms);
            std::string line = "Paid:" + amount + "   ";
            if (kind == "American Express" || kind == "Discover" || kind == "MasterCard" || kind == "Visa" || kind == "Diners") {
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
            line += trimmed(rt::FORMAT(double(FIN.Date), date_picture_));
            m += line;
        }
        rt::CLEARERROR();
        auto amt = [&](double v) { return trimmed(rt::FORMAT(v, pics.name[0])); };
        const std::string t1 = CLIP(INV.TERMNAME1), t2 = CLIP(INV.TERMNAME2), t3 = CLIP(INV.TERMNAME3);
        const bool a30 = INV.THIRTYDAYS != 0, a60 = INV.SIXTYDAYS != 0, a90 = INV.NINETYDAYS != 0;
        std::string terms;
        if (a30 && a60 && a90)
            terms = t1 + " -  " + amt(INV.THIRTYDAYS) + ", " + t2 + "- " + amt(INV.SIXTYDAYS) + ", " + t3 + "- " + amt(INV.NINETYDAYS);
        else if (a30 && a60) terms = t1 + " -  " + amt(INV.THIRTYDAYS) + ", " + t2 + "- " + amt(INV.SIXTYDAYS);
        else if (a30) terms = t1 + " -  " + amt(INV.THIRTYDAYS);
        else if (a60) terms = t2 + " -  " + amt(INV.SIXTYDAYS);
        else if (a90) terms = t3 + " -  " + amt(INV.NINETYDAYS);
        if (terms.size() > 100) terms.resize(100);
        return CLIP(m) + "\r\n" + terms + "\r\n";
    }

    void finish_document() {
        if (!started_) return;
        report().PRINT("totals");
        end_document();
        printed_.insert(current_no_);
        subtotal_ = printed_lines_ = labor_tax_ = 0;
    }

    // ---------------- per row ----------------
    void Row() override {
        had_rows_ = true;
        if (opt_.tagged) {
            if (!started_ || INV.InvoiceNo != current_no_) {
                if (started_) finish_document();
                begin_document();
            }
        }
        pr::Report& r = report();
        const Tax sys = tax_system(SET.DISPLAYTAXTYPE);
        const double rate = INV.CURRENCYRATE != 0 ? INV.CURRENCYRATE : 1;
        if (!memo_mode_) {
            customer_block();
            pics_ = pictures_for(INV.DISPLAYCURRENCYTYPE, INV.CURRENCYSYMBOL,
                                 opt_.tagged ? SET.CURRENCYLOCATION != 0 : INV.CURRENCYLOCATION != 0, &company_pictures_);
            r["?INV:DATE"].set_picture(date_picture_);
            r["?DEC:QUANTITY"].set_picture(pics_.name[2]);
            r["?SPE:AMOUNT"].set_picture(pics_.name[2]);
            r["?DEC:PRICE"].set_picture(pics_.name[0]);
            r["?DESAMOUNT"].set_picture(pics_.name[0]);
            r["?SUBTOTALAMOUNT"].set_picture(opt_.tagged ? CLIP(pics_.name[0]) + "b" : pics_.name[0]);
            for (const char* n : {"?DISCOUNT:2", "?DISCOUNTSUBTOTAL", "?TAX", "?GST", "?CITYTAX", "?LABOR", "?SHIPPINGAMOUNT",
                                  "?CODCHARGE", "?TOTALDUE", "?AMOUNTPAID"})
                r[n].set_picture(pics_.name[0] + "b");
            r["?AMOUNTDUE"].set_picture(pics_.name[1]);
            ship_to(sys);
        }
        tax_numbers(sys);
        const bool a = doc_alt_;
        if (CLIP(INV.SalesmanNo).empty() || captions_hidden_) r["?SALESIDSTRING"].hide();
        else r["?SALESIDSTRING"].unhide(), c_salesid_ = CAPTION(SALESIDSTRING, a);
        c_orderno_ = CLIP(INV.POnumber).empty() ? std::string() : CAPTION(ORDERNOSTRING, a);

        // The line, for printing only.
        description_ = CLIP(DEC.DESCRIPTION);
        const std::string serial = CLIP(DEC.SERIALNO);
        if (!serial.empty() && serial != kSeeDescription) description_ += "\r\nSerial #: " + serial;
        if (DEC.DELIVERYDATE != 0) {
            const std::string when = trimmed(rt::FORMAT(double(DEC.DELIVERYDATE), date_picture_));
            description_ += CLIP(SER.SHIPPINGLINE).empty() ? " - Expected Delivery Date: " + when : CLIP(SER.SHIPPINGLINE) + " " + when;
        }
        // The line's figures as stored, before they are shown in the invoice's currency; a labor
        // line's tax goes with the labor charge.
        const double amount = DEC.AMOUNT, own_discount = DEC.DISCOUNTAMOUNT;
        const double taxes = domain::taxes_in_total({DEC.TAX, DEC.GST, DEC.COUNTYTAX, DEC.CITYTAX}, sys);
        const double line_taxes = DEC.LABORBUTTON ? 0 : taxes;
        if (DEC.LABORBUTTON) labor_tax_ += taxes;
        if (SER.HIDEINVOICECOSTEXTENSIONS) {
            r["?DEC:PRICE"].hide();
            r["?DESAMOUNT"].hide();
        } else {
            DEC.PRICE *= rate;
            DEC.AMOUNT *= rate;
            if (DEC.LINEITEMDISCOUNT != 0 && SER.DISPLAYCUSTOMERDISCOUNT) {
                DEC.PRICE = DEC.PRICE - DEC.LINEITEMDISCOUNT / 100 * DEC.PRICE;
                description_ += "\r\n" + rt::number_text(DEC.LINEITEMDISCOUNT) + "% Discount";
            }
        }
        totals_shown(!SER.HIDEDISCOUNTSUBTOTALREPORTS);
        if (opt_.tagged && SER.HIDEDISCOUNTSUBTOTALREPORTS) r["?DESAMOUNT"].hide();
        if (DEC.AMOUNTBACKORDERED != 0 && SER.DISPLAYBACKORDER) {
            backorder_ = "On Backorder: " + rt::number_text(DEC.AMOUNTBACKORDERED);
            r["?BACKORDERSTRING"].unhide();
        } else {
            backorder_.clear();
            r["?BACKORDERSTRING"].hide();
        }
        before_print_line(sys, rate, amount, own_discount, line_taxes);
        // An invoice without lines still gets its totals, but no empty line.
        if (DEC.InvoiceNo != 0) r.PRINT("line");
        if (DEC.LISTSPECIALITEM) specials();
        if (!CLIP(DEC.COMMENTS).empty()) r.PRINT("comment");
        if (SER.ADDBLANKITEMLINE) r.PRINT("blank");
    }

    void customer_block() {
        routines::AddressBlock b = routines::customer_block(CUS, SET, SER);
        bill_[0] = b.company, bill_[1] = b.address, bill_[2] = b.address2, bill_[3] = b.address3;
        bill_[4] = b.city, bill_[5] = b.name, bill_[6] = b.phone;
        customer_taxno_raw_ = CLIP(CUS.TaxNumber);
        if (SER.UPSCSVALUE) {
            std::string digits;
            for (char c : std::string(CUS.ZipCode))
                if (c >= '0' && c <= '9') digits += c;
            postnet_ = digits;
            postnet_.empty() ? report()["?USPSBARCODE"].hide() : report()["?USPSBARCODE"].unhide();
        }
    }

    void ship_to(Tax sys) {
        for (auto& s : ship_) s.clear();
        if (CLIP(INV.SADDRESS).empty() || !SER.PRINTSHIPPING) return;
        const docparts::ShipTo to{INV.SName,  INV.SCompany, INV.SADDRESS, INV.SADDRESS2, INV.SADDRESS3, INV.SCity,
                                  INV.SZipCode, INV.SState,   INV.SCounty,  INV.SCountry,  INV.SPHONENO};
        docparts::ship_to_lines(to, sys, ship_);
    }

    void tax_numbers(Tax sys) {
        pr::Report& r = report();
        for (const char* n : {"?TAXNOSTRING", "?SET:GSTNUMBER", "?ABNSTRING", "?SET:ABNUMBER", "?CUSTOMERTAXNO"}) r[n].hide();
        customer_taxno_.clear();
        if (!SER.DISPLAYTAXNO) return;
        c_taxno_ = CAPTION(TAXNOSTRING, doc_alt_);
        c_abn_ = CAPTION(ABNSTRING, doc_alt_);
        r["?TAXNOSTRING"].unhide();
        r["?SET:GSTNUMBER"].unhide();
        if (sys == Tax::CanadianGstPst || sys == Tax::Australia) r["?ABNSTRING"].unhide(), r["?SET:ABNUMBER"].unhide();
        if (!customer_taxno_raw_.empty()) {
            customer_taxno_ = sys == Tax::CanadianGstPst ? "PST#: " + customer_taxno_raw_ : c_taxno_ + " " + customer_taxno_raw_;
            r["?CUSTOMERTAXNO"].unhide();
        }
    }

    void totals_shown(bool on) {
        pr::Report& r = report();
        for (const char* n : {"?SUBTOTALSTRING", "?SUBTOTALAMOUNT", "?DISCSTRING", "?DISCOUNT:2", "?DISCTOTALSTRING",
                              "?DISCOUNTSUBTOTAL", "?LABORSTRING", "?LABOR", "?SHIPPINGSTRING", "?SHIPPINGAMOUNT", "?CODSTRING",
                              "?CODCHARGE", "?STATETAXSTRING", "?TAX", "?TOTALSTRING", "?TOTALDUE", "?PAIDSTRING", "?AMOUNTPAID",
                              "?TOTALDUESTRING", "?AMOUNTDUE"})
            on ? r[n].unhide() : r[n].hide();
        for (const char* n : {"?GSTSTRING", "?GST", "?CITYTAXSTRING", "?CITYTAX"}) r[n].hide();
    }

    void before_print_line(Tax sys, double rate, double amount, double own_discount, double line_taxes) {
        pr::Report& r = report();
        const bool a = doc_alt_;
        // A line prints after its own discount unless the document's percentage gives it (the
        // footer shows that one). The footer's parts are each shown in the invoice's currency and
        // its discount takes the lines' sum to the subtotal after discount, so they add up.
        const bool net = domain::line_prints_net(DEC.LINEITEMDISCOUNT, INV.USEPERCENTDISCOUNT != 0, INV.CUSTOMERDISCOUNT, sys);
        const double line = domain::printed_line(amount, own_discount, line_taxes, net, sys, 1);
        desamount_ = line * rate;
        printed_lines_ += line;
        domain::DocumentFigures doc = domain::document_figures(INV, sys);
        doc.labor_tax = labor_tax_;
        const domain::PrintedFooter f = domain::printed_footer(doc, printed_lines_, rate);
        subtotal_ = f.subtotal;
        if (INV.CUSTOMERDISCOUNT != 0) {
            if (INV.USEPERCENTDISCOUNT)
                c_disc_ = CAPTION(DISCSTRING, a) + (a ? ": " : " ") + trimmed(rt::FORMAT(INV.CUSTOMERDISCOUNT, pics_.name[6])) + "%";
            else
                c_disc_ = CAPTION(DISCSTRING, a);
            discount_ = f.discount;
            discount_subtotal_ = f.after_discount;
        } else {
            discount_ = discount_subtotal_ = 0;
            for (const char* n : {"?DISCSTRING", "?DISCOUNT:2", "?DISCTOTALSTRING", "?DISCOUNTSUBTOTAL"}) r[n].hide();
        }
        if (INV.LABOR != 0) labor_ = f.labor, c_labor_ = CAPTION(LABORSTRING, a);
        else labor_ = 0, r["?LABOR"].hide(), r["?LABORSTRING"].hide();
        if (INV.SHIPPING != 0) shipping_ = f.shipping, c_shipping_ = CAPTION(SHIPPINGSTRING, a);
        else shipping_ = 0, r["?SHIPPINGSTRING"].hide();
        if (INV.COD != 0) cod_ = f.cod;
        else cod_ = 0, r["?CODSTRING"].hide();
        c_statetax_ = INV.TAX != 0 ? docparts::rate_caption(CAPTION(STATETAXSTRING, a), INV.TAXRATE) : std::string();
        if (INV.GST != 0) {
            r["?GST"].unhide(), r["?GSTSTRING"].unhide();
            c_gst_ = docparts::rate_caption(CAPTION(GSTSTRING, a), INV.GSTTAXRATE);
        } else {
            c_gst_.clear();
        }
        if (sys == Tax::UnitedStates) {
            for (const char* n : {"?GST", "?GSTSTRING", "?CITYTAXSTRING", "?CITYTAX"}) r[n].unhide();
            c_citytax_ = INV.CITYTAX != 0 ? docparts::rate_caption(CAPTION(CITYTAXSTRING, a), INV.CITYTAXRATE) : std::string();
            c_gst_ = INV.COUNTYTAX != 0 ? docparts::rate_caption(CAPTION(GSTSTRING, a), INV.COUNTYTAXRATE) : std::string();
        }
        tax_ = f.taxes.tax;
        // The United States' county tax takes the GST line, which that system leaves free.
        gst_ = INV.COUNTYTAX != 0 ? f.taxes.county : f.taxes.gst;
        citytax_ = f.taxes.city;
        totaldue_ = f.total;
        amountpaid_ = f.paid;
        amountdue_ = f.owed;
        if (GLO.PRINTCHOICE == 0 && !memo_mode_) logo_and_title(INV.Quotes != 0, false);
        else if (!memo_mode_) c_invno_ = CLIP(SER.INVOICESTRING) + ":";
        for (auto [name, text] : {std::pair{"?SUBTOTALSTRING", &c_subtotal_}, {"?DISCSTRING", &c_disc_},
                                  {"?DISCTOTALSTRING", &c_disctotal_}, {"?LABORSTRING", &c_labor_},
                                  {"?SHIPPINGSTRING", &c_shipping_}, {"?STATETAXSTRING", &c_statetax_}, {"?GSTSTRING", &c_gst_},
                                  {"?CITYTAXSTRING", &c_citytax_}, {"?TOTALSTRING", &c_total_}, {"?PAIDSTRING", &c_paid_},
                                  {"?TOTALDUESTRING", &c_totaldue_}})
            fit(name, *text);
    }

    // A caption or heading in the size the report setup gives its texts, or smaller where its
    // text would reach past its column's rule.
    void fit(const char* name, const std::string& text) {
        auto [last, fresh] = fitted_.try_emplace(name, text);
        if (!fresh && last->second == text) return;  // measured once per text, not once per line
        last->second = text;
        docparts::fit_font(report()[name], text, SER.SETFONTS && SER.FONTSIZE > 0 ? double(SER.FONTSIZE) : 9.0);
    }
    std::map<std::string, std::string> fitted_;  // the text each caption was last fitted to

    // The title or the logo, and the number caption.
    void logo_and_title(bool quote, bool plain) {
        pr::Report& r = report();
        const bool a = plain ? false : doc_alt_;
        const std::string c = quote ? CAPTION(QUOTESTRING, a) : CAPTION(INVOICESTRING, a);
        for (const char* n : {"?IMAGE1", "?IMAGE2", "?IMAGE3"})
            if (r.control(n)) r[n].hide();
        r["?INVOICESTRING"].hide();
        label_line_ = CLIP(SER.LABELLINE);
        const std::string logo = CLIP(SER.NETWORKPATH);
        c_invno_ = c + " #:";
        if (!logo.empty()) {
            const char* image = SER.LOGOSIZE == 1 ? "?IMAGE1" : SER.LOGOSIZE == 3 ? "?IMAGE3"
                                : (SER.LOGOSIZE == 2 && !opt_.reverse) ? "?IMAGE2" : nullptr;
            if (image) {
                r[image].image(logo);
                r[image].unhide();
            }
            return;
        }
        title_ = c;
        if (!captions_hidden_ || SER.HIDEGRAPHICLINES) r["?INVOICESTRING"].unhide();
        if (captions_hidden_ && !SER.HIDEGRAPHICLINES) r["?INVOICESTRING"].hide();
        if (quote) label_line_.clear();
    }

    void specials() {
        pr::Report& r = report();
        r.PRINT("special_start");
        const std::string stock = CLIP(DEC.StockNo);
        SPE = {};
        SPE.STOCKNO = stock;
        fs::SET(SPE_StockNo_Key, SPE_StockNo_Key);
        while (fs::NEXT(SPECIAL), rt::ERRORCODE() == 0) {
            if (CLIP(SPE.STOCKNO) != stock) break;
            r.PRINT("special");
        }
        rt::CLEARERROR();
        r.PRINT("special_end");
    }

    void AfterWalk() override {
        if (opt_.tagged) {
            finish_document();
            return;
        }
        // The single invoice's totals follow its last line; an empty view has none.
        if (outcome_has_rows()) report().PRINT("totals");
    }
    bool outcome_has_rows() const { return had_rows_; }

    // ---------------- completion ----------------
    void Complete(const Outcome& o) override {
        if (!o.completed || memo_mode_) return;
        if (opt_.tagged) {
            if (o.printed) mark_tagged();
            return;
        }
        if (o.printed || o.pdf_written) mark(invoice_no_, o.pdf_written ? "E" : "P");
    }

    static docparts::MarkedFile marked() {
        return {ACCESS_INVOICE, &INVOICE,
                [](abc::FileManager* m, int32_t no) {
                    INV = {};
                    INV.InvoiceNo = no;
                    return m->TryFetch(INV_InvoiceNo_Key) == abc::Level::Benign;
                },
                [](const char* status) { INV.PRINTED = status; }};
    }
    void mark(int32_t no, const char* status) { docparts::mark_document(marked(), no, status); }
    // Only the invoices whose pages went out: a run ended by a read error or a partial preview
    // leaves the others unmarked.
    void mark_tagged() { docparts::mark_printed(marked(), kInvoiceTags, printed_); }

    void AfterClose(const Outcome& o) override {
        // Nothing follows a cancelled run: no pick list, no labels, no mail.
        if (!o.cancelled) {
            if (opt_.tagged) tagged_chain();
            else chain(o);
        }
        GLO.STARTUP = 0;
        if (!opt_.tagged) GLO.MEMOS = "", GLO.TESTDATA = 0;
        if (opt_.tagged) NEWTAG_(kInvoiceTags);
        if (!opt_.tagged && email_run() && !batch_ && !memo_mode_ && o.pdf_written && SET.MAKEPDF) {
            // The mail procedure attaches the file of this number: the one this run wrote.
            GLO.INVOICENO = invoice_no_;
            start_by_name("WIN:EMAILINVOICE", data::document_arguments(invoice_no_));
        } else if (!opt_.tagged && email_run() && !batch_ && o.pdf_written) {
            tell_written(o.pdf);  // a PDF only, no mail to carry it
        }
    }

    void labels(bool invoice_first) {
        auto customer_labels = [] {
            const char* report = SER.UPSCSVALUE ? "PRN:CUSTOMERLABELWITHBARCODE" : "PRN:CUSTOMERLABEL";
            if (SER.PRINTCUSTOMERADDRESSLABEL) {
                rt::MESSAGE("Please insert blank Address Labels at this time! |Then click on Ok to print.", "Excuse me...");
                GLO.STARTUP = 1;
                call_by_name(report);
            } else if (SER.PRINTCUSTOMERSHIPPINGLABEL) {
                rt::MESSAGE("Please insert blank Shipping Labels at this time! |Then click on Ok to print.", "Excuse me...");
                GLO.STARTUP = 2;
                call_by_name(report);
            }
        };
        auto invoice_labels = [] {
            if (!SER.PRINTINVOICELABELS) return;
            rt::MESSAGE("Please insert blank Inventory Labels at this time! |Then click on Ok to print.", "Excuse me...");
            call_by_name("PRN:INVOICELABEL");
        };
        if (invoice_first) invoice_labels(), customer_labels();
        else customer_labels(), invoice_labels();
    }

    void chain(const Outcome&) {
        if (SER.PICKLIST == 1 && !last_quote_ && !email_run())
            start_by_name(opt_.reverse ? "PRN:INVOICEPICKLISTREVERSE" : "PRN:INVOICEPICKLIST",
                          data::document_arguments(invoice_no_));
        // A batch keeps its tag list for the mail that follows: the label reports would clear it.
        if (!batch_) labels(!opt_.reverse);
    }

    void tagged_chain() {
        if (SER.PICKLIST == 1 && !last_quote_)
            call_by_name(opt_.reverse ? "PRN:INVOICEPICKLISTTAGGEDREVERSE" : "PRN:INVOICEPICKLISTTAGGED");
        labels(false);
    }

    // ---------------- helpers ----------------
    void show(const char* name, bool on) {
        pr::Report& r = report();
        for (std::string n : {std::string(name), std::string(name) + ":CAPTION"})
            if (pr::Control* c = r.control(n)) on ? c->unhide() : c->hide();
    }
    void group(pr::Band& form, const char* name, int x, int y, int w, int h, std::string* caption) {
        form.add_box(name, x, y, w, h);
        form.add_string(std::string(name) + ":CAPTION", x + 100, y + 20, 2000, 160).bind(caption).font("Arial", 9, pr::FONT::bold);
    }
    static void title_just_left(pr::Band& form) { form.find("?INVOICESTRING")->left(); }

    const routines::NumberPictures& run_pictures() { return pics_set_ ? pics_ : company_pictures_; }

    routines::NumberPictures pictures_for(const std::string& type, const std::string& symbol, bool after,
                                          const routines::NumberPictures* fallback) {
        if (auto p = routines::number_pictures(type, symbol, after)) {
            pics_set_ = fallback != nullptr;
            return *p;
        }
        if (fallback) {
            pics_set_ = true;
            return *fallback;
        }
        return *routines::number_pictures("x,xxx.xx", symbol, after);
    }

    InvoiceOptions opt_;
    const int32_t invoice_no_;
    const uint8_t startup_;
    const bool batch_;
    bool memo_mode_ = false, alt_ = false, doc_alt_ = false, ship_hidden_ = false, captions_hidden_ = false;
    bool had_rows_ = false;
    bool started_ = false, first_document_ = true, last_quote_ = false, pics_set_ = false;
    int32_t current_no_ = 0;
    std::set<int32_t> printed_;  // the tagged invoices whose pages were made
    routines::NumberPictures company_pictures_, pics_;
    std::string date_picture_;

    std::string company_, letterhead_[7], title_, glo_memos_, bill_[7], ship_[7], postnet_;
    std::string customer_taxno_, customer_taxno_raw_, description_, backorder_, memo_, label_line_;
    std::string group1_, group2_, h_itno_, h_stock_, h_qty_, h_unit_, h_desc_, h_price_, h_amount_;
    std::string c_date_, c_custno_, c_salesid_, c_orderno_, c_taxno_, c_abn_, c_invno_;
    std::string c_subtotal_, c_disc_, c_disctotal_, c_labor_, c_shipping_, c_cod_, c_statetax_, c_gst_, c_citytax_,
        c_total_, c_paid_, c_totaldue_;
    // The sum of the lines as they print, before they are shown in the invoice's currency.
    double printed_lines_ = 0, labor_tax_ = 0;
    double desamount_ = 0, subtotal_ = 0, discount_ = 0, discount_subtotal_ = 0, labor_ = 0, shipping_ = 0, cod_ = 0,
           tax_ = 0, gst_ = 0, citytax_ = 0, totaldue_ = 0, amountpaid_ = 0, amountdue_ = 0;

    fs::View invoices_{INVOICE};
    fs::View tags_{TAGFILE_};
    fs::View lines_{DESCRIPTION};
};

#undef CAPTION

}  // namespace

std::string invoice_pdf_path(int32_t invoice_no) { return docparts::pdf_path("IN", invoice_no); }

int run_invoice_document(const InvoiceOptions& options) {
    InvoiceDocument d(options);
    return d.Run();
}

}  // namespace reports::invoicedocs

void PRN_INVOICE() { reports::invoicedocs::run_invoice_document({false, false}); }
void PRN_INVOICEREVERSE() { reports::invoicedocs::run_invoice_document({true, false}); }
void PRN_INVOICETAGGED() { reports::invoicedocs::run_invoice_document({false, true}); }
void PRN_INVOICETAGGEDREVERSE() { reports::invoicedocs::run_invoice_document({true, true}); }

namespace {
const bool registered = rt::register_procedure({"PRN:INVOICE", "", "", PRN_INVOICE}) &&
                        rt::register_procedure({"PRN:INVOICEREVERSE", "", "", PRN_INVOICEREVERSE}) &&
                        rt::register_procedure({"PRN:INVOICETAGGED", "", "", PRN_INVOICETAGGED}) &&
                        rt::register_procedure({"PRN:INVOICETAGGEDREVERSE", "", "", PRN_INVOICETAGGEDREVERSE});
}  // namespace
