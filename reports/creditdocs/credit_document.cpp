#include "reports/creditdocs/credit_document.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/handover.h"
#include "data/managers/managers.h"
#include "data/routines/win_routine.h"
#include "data/tags/tag_files.h"
#include "data/tags/tag_user.h"
#include "domain/fields.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "reports/docparts/document_parts.h"
#include "reports/frame/calls.h"
#include "reports/frame/report_frame.h"

namespace reports::creditdocs {
namespace {

namespace fs = rt::file;
namespace pr = rt::print;
using docparts::Tax;
using docparts::trimmed;
using rt::CLIP;

const ReportSpec& document_spec(const CreditOptions& o) {
    auto make = [](const char* procedure, bool tagged, const char* user_text) {
        ReportSpec r;
        r.procedure = procedure;
        r.user_text = user_text;
        r.file_word = tagged ? "TagFile_" : "Credit";
        r.files = {"CREDIT", "CRSCRIPTION", "CUSTOMER", "SALESMAN", "SETREP", "SETUP"};
        if (tagged) r.files.push_back("TAGFILE_");
        r.documents = true;
        return r;
    };
    static const ReportSpec normal = make("Prn:CreditMemo", false, "Printing Credit Memo");
    static const ReportSpec reverse = make("Prn:CreditMemoReverse", false, "Printing Credit Memo");
    static const ReportSpec tagged = make("Prn:CreditMemoTagged", true, "Printing Mulitple Credit Memos");
    static const ReportSpec tagged_reverse = make("Prn:CreditMemoTaggedReverse", true, "Printing Multiple Credit Memos");
    if (o.tagged) return o.reverse ? tagged_reverse : tagged;
    return o.reverse ? reverse : normal;
}

// A caption of the report setup, or its twin ending in 1 for the alternate language.
#define CAPTION(field, alt) (CLIP((alt) ? std::string(SER.field##1) : std::string(SER.field)))

class CreditDocument : public ReportFrame {
public:
    explicit CreditDocument(const CreditOptions& o)
        : ReportFrame(document_spec(o)),
          opt_(o),
          memo_no_(data::handed_document(GLO.CREDITMEMONO)),
          startup_(GLO.STARTUP),
          batch_(GLO.THREADNO == 1) {}

protected:
    using Value = pr::Value;

    // ---------------- layout ----------------
    void Layout(pr::Report& r) override {
        const bool rev = opt_.reverse;
        r.title = "CreditMemos";
        r.set_body(490, 3635, 7469, 4792);
        const int company_x = rev ? 4100 : 531;
        const int title_x = rev ? 531 : 5062;

        pr::Band& form = r.form(0, 0, 8500, 11000);
        form.add_string("?COMPANYNAME", company_x, 605, 3800, 250).bind(&head_.company).font("Arial", 12, pr::FONT::bold | pr::FONT::italic);
        const char* lines[] = {"?ADDRESSLINE", "?ADDRESSLINE2", "?ADDRESSLINE3", "?CITYSTATEANDZIP", "?PHONEANDFAX", "?EMAIL", "?WEBADDRESS"};
        for (int i = 0; i < 7; ++i)
            form.add_string(lines[i], company_x, 761 + i * 134, 3800, 134).bind(&head_.lines[i]).font("Arial", 9);
        pr::Control& title = form.add_string("?CREDITMEMOSTRING", title_x, 605, 2885, 300).bind(&title_).font("Arial", 16, pr::FONT::bold).hide();
        rev ? title.left() : title.right();
        form.add_image("?IMAGE1", rev ? 531 : 7146, 605, 802, 802).hide();
        if (!rev) form.add_image("?IMAGE2", 7146, 605, 802, 1188).hide();
        form.add_image("?IMAGE3", rev ? 531 : 5062, 605, 2885, 802).hide();
        group(form, "?GROUP1", 531, 2146, 3677, 1146, &group1_);
        group(form, "?GROUP2", 4271, 2146, 3677, 1146, &group2_);
        struct Heading { const char* name; int x, w; std::string* text; };
        const Heading headings[] = {{"?ITNOSTRING", 562, 200, &h_itno_},        {"?STOCKNOSTRING", 792, 900, &h_stock_},
                                    {"?QUANTITYSTRING", 1750, 700, &h_qty_},    {"?UNITSTRING", 2510, 640, &h_unit_},
                                    {"?DESCRIPTIONSTRING", 3844, 1500, &h_desc_}, {"?PRICESTRING", 6375, 700, &h_price_},
                                    {"?AMOUNTSTRING", 7167, 750, &h_amount_}};
        for (const Heading& h : headings)
            form.add_string(h.name, h.x, 3396, h.w, 170).bind(h.text).font("Arial", 9, pr::FONT::bold);
        form.add_box("?BOX4", 542, 3334, 7427, 5115);
        for (auto [name, x] : {std::pair{"?LINE7", 760}, {"?LINE5", 1719}, {"?LINE11", 2500}, {"?LINE10", 3177}, {"?LINE8", 6354}, {"?LINE9", 7146}})
            form.add_line(name, x, 3334, 0, 5115);
        form.add_line("?LINE6", 542, 3594, 7427, 0);
        form.add_line("?LINE12", 542, 8448, 7427, 0);
        form.add_box("?BOX5", 542, 8448, 7427, 1625);
        form.add_text("?GLO:MEMOS", 600, 8500, 5300, 1500).bind(&glo_memos_).font("Arial", 9).grow(false).hide();
        form.add_box("?BOX6", 7094, 10073, 875, 190);
        form.add_string("?CREDITMEMOBOTTOMSTRING", 542, 10094, 3000, 200).bind(&title_).font("Arial", 12, pr::FONT::bold);

        pr::Band& head = r.header(479, 604, 7479, 2740);
        head.add_string("?DATESTRING", 52, 1104, 700, 150).bind(&c_date_).font("Arial", 9, pr::FONT::bold);
        head.add_string("?CRE:DATE", 802, 1104, 1200, 150).use([] { return CRE.Date ? Value(int64_t(CRE.Date)) : Value(std::string()); }).font("Arial", 9);
        head.add_string("?CUSTOMERNOSTRING", 52, 1250, 750, 150).bind(&c_custno_).font("Arial", 9, pr::FONT::bold);
        head.add_string("?CRE:CUSTOMERNO", 802, 1250, 1000, 150).bind(&CRE.CustomerNo).font("Arial", 9);
        head.add_string("?CUSTOMERTAXNO", 1850, 1250, 1900, 150).bind(&customer_taxno_).font("Arial", 9).hide();
        head.add_string("?SALESIDSTRING", 52, 1396, 750, 150).bind(&c_salesid_).font("Arial", 9, pr::FONT::bold);
        head.add_string("?CRE:SALESMANNO", 802, 1396, 1000, 150).bind(&CRE.SalesmanNo).font("Arial", 9);
        head.add_string("?CREDITMEMONOSTRING", 4104, 1083, 1500, 190).bind(&c_memono_).right().font("Arial", 9, pr::FONT::bold);
        head.add_string("?CRE:CREDITMEMONO", 5667, 1083, 1300, 190).bind(&CRE.CreditMemoNo).picture("@n08b")
            .font("Arial", 12, pr::FONT::bold);
        head.add_string("?TAXNOSTRING", 3844, 1250, 500, 150).bind(&c_taxno_).font("Arial", 9, pr::FONT::bold).hide();
        head.add_string("?SET:GSTNUMBER", 4365, 1250, 1500, 150).bind(&SET.GSTNUMBER).font("Arial", 9).hide();
        head.add_string("?ABNSTRING", 3844, 1396, 500, 150).bind(&c_abn_).font("Arial", 9, pr::FONT::bold).hide();
        head.add_string("?SET:ABNUMBER", 4365, 1396, 1500, 150).bind(&SET.ABNUMBER).font("Arial", 9).hide();
        const char* bill[] = {"?GLO:CUSTOMERCOMPANY", "?GLO:CUSTOMERADDRESS", "?GLO:CUSTOMERADDRESS2", "?GLO:CUSTOMERADDRESS3",
                              "?GLO:CUSTOMERCITYSTATEANDZIP", "?GLO:CUSTOMERNAME", "?GLO:CUSTOMERPHONENO"};
        const char* ship[] = {"?GLO:SHIPPINGCOMPANY", "?GLO:SHIPPINGADDRESS", "?GLO:SHIPPINGADDRESS2", "?GLO:SHIPPINGADDRESS3",
                              "?GLO:SHIPPINGCITYSTATEANDZIP", "?GLO:SHIPPINGNAME", "?GLO:SHIPPINGPHONENO"};
        for (int i = 0; i < 7; ++i) {
            head.add_string(bill[i], 188, 1708 + i * 135, 3400, 135).bind(&bill_[i]).font("Arial", 9);
            head.add_string(ship[i], 3958, 1708 + i * 135, 3400, 135).bind(&ship_[i]).font("Arial", 9);
        }

        pr::Band& line = r.detail("line", 167);
        line.add_string("?CRS:ITEMNO", 0, 0, 250, 167).bind(&CRS.ItemNo).picture("@n3").right().font("Arial", 9);
        line.add_text("?CRS:STOCKNO", 354, 0, 896, 167).bind(&CRS.STOCKNO).font("Arial", 9);
        line.add_string("?CRS:STOCKNO:2", 333, 0, 1300, 167).bind(&CRS.STOCKNO).font("Arial", 9).hide();
        line.add_text("?CRS:STOCKNO:3", 83, 0, 1188, 167).bind(&CRS.STOCKNO).font("Arial", 9).hide();
        line.add_string("?CRS:QUANTITY", 1292, 0, 708, 167).bind(&CRS.QUANTITY).right().font("Arial", 9);
        line.add_string("?CRS:PACKAGESIZE", 2063, 0, 650, 167).bind(&CRS.PACKAGESIZE).font("Arial", 9);
        line.add_text("?CRS:DESCRIPTION", 2771, 0, 3063, 167).bind(&description_).font("Arial", 9);
        line.add_text("?CRS:DESCRIPTION:2", 2031, 0, 3771, 167).bind(&description_).font("Arial", 9).hide();
        line.add_string("?CRS:PRICE", 5885, 0, 760, 167).bind(&price_).right().font("Arial", 9);
        line.add_string("?CRS:AMOUNT", 6719, 0, 750, 167).bind(&amount_).right().font("Arial", 9);
        r.detail("blank", 167);

        // The totals stand at a fixed place under the line table, whatever the number of lines.
        pr::Band& t = r.detail("totals", 1800);
        t.at_page(490, 8479);
        t.add_text("?CRE:MEMOS", 385, 94, 5000, 1448).bind(&memo_).font("Arial", 9).grow(false);
        struct Total { const char* caption; const char* value; std::string* text; double* amount; bool hidden; };
        const Total totals[] = {
            {"?SUBTOTALSTRING", "?CRS:AMOUNT:2", &c_subtotal_, &subtotal_, false},
            {"?DISCSTRING", "?DISCOUNT:2", &c_disc_, &discount_, false},
            {"?DISCTOTALSTRING", "?DISCOUNTSUBTOTAL", &c_disctotal_, &discount_subtotal_, false},
            {"?LABORSTRING", "?LABOR", &c_labor_, &labor_, false},
            {"?SHIPPINGSTRING", "?SHIPPINGAMOUNT", &c_shipping_, &shipping_, false},
            {"?CODSTRING", "?CODCHARGE", &c_cod_, &cod_, true},
            {"?STATETAXSTRING", "?TAX", &c_statetax_, &tax_, false},
            {"?GSTSTRING", "?GST", &c_gst_, &gst_, true},
            {"?CITYTAXSTRING", "?CITYTAX", &c_citytax_, &citytax_, true},
            {"?TOTALSTRING", "?TOTALDUE", &c_total_, &totaldue_, false},
            {"?TOTALCREDITSTRING", "?AMOUNTDUE", &c_totalcredit_, &amountdue_, false},
        };
        int y = 94;
        for (const Total& x : totals) {
            pr::Control& c = t.add_string(x.caption, 5406, y, 1200, 150).bind(x.text).right().font("Arial", 9, pr::FONT::bold);
            pr::Control& v = t.add_string(x.value, 6635, y, 834, 150).bind(x.amount).picture("@n12.2b").right().font("Arial", 9);
            if (x.hidden) c.hide(), v.hide();
            y += 150;
        }

        pr::Band& foot = r.footer(531, 10063, 7563, 354);
        const int px = opt_.tagged ? 3542 : 3667;
        foot.add_string("?PAGESTRING", px, 52, 330, 170, "Page").font("Arial", 9);
        foot.add_string("?REPORTPAGENO", px + 340, 52, 250, 170).use([this] { return Value(int64_t(document_page())); }).center().font("Arial", 9);
        foot.add_string("?OFSTRING", px + 600, 52, 160, 170, "of").font("Arial", 9);
        foot.add_string("?CPCSPGOFPGSTR", px + 770, 52, 300, 170, "?PP?").font("Arial", 9);
    }

    void group(pr::Band& form, const char* name, int x, int y, int w, int h, std::string* caption) {
        form.add_box(name, x, y, w, h);
        form.add_string(std::string(name) + ":CAPTION", x + 100, y + 20, 2000, 160).bind(caption).font("Arial", 9, pr::FONT::bold);
    }
    void show(const char* name, bool on) {
        pr::Report& r = report();
        for (std::string n : {std::string(name), std::string(name) + ":CAPTION"})
            if (pr::Control* c = r.control(n)) on ? c->unhide() : c->hide();
    }

    // ---------------- rows ----------------
    std::unique_ptr<RowSource> Rows() override {
        CUS = {};  // no memo, or a memo without its customer: the main language
        auto prime_lines = [] { CRS.CreditMemoNo = CRE.CreditMemoNo; };
        auto no_lines = [] { CRS = {}; };
        lines_.order(CRS_CreditMemoNo_Key).range(1);
        if (opt_.tagged) {
            TF_ = {};
            TF_.Usr = ST::GETTAGUSR();
            TF_.Tbl = kCreditMemoTags;
            tags_.order(TF_PtrKey).range(2);
            // A tag whose memo is gone has nothing to print.
            tags_.join(CREDIT, CRE_CreditMemoNo_Key, [] { CRE.CreditMemoNo = TF_.Ptr; }, true);
            tags_.join(CUSTOMER, CUS_CustomerNo_Key, [] { CUS.CustomerNo = CRE.CustomerNo; });
            return std::make_unique<NestedRows>(tags_, lines_, prime_lines, no_lines);
        }
        CRE = {};
        CRE.CreditMemoNo = memo_no_;
        memos_.order(CRE_CreditMemoNo_Key).range(1);
        memos_.join(CUSTOMER, CUS_CustomerNo_Key, [] { CUS.CustomerNo = CRE.CustomerNo; });
        return std::make_unique<NestedRows>(memos_, lines_, prime_lines, no_lines);
    }

    int Copies() override { return SER.COPIESCREDITMEMO > 0 ? int(SER.COPIESCREDITMEMO) : 1; }
    bool EmailRun() override { return !opt_.tagged && (GLO.SENDEMAIL != 0 || SER.PRINTONLYPDF); }
    std::string PdfPath() override { return docparts::pdf_path("CM", memo_no_); }

    void BeforeWindow() override {
        company_pictures_ = pictures_for(SET.DISPLAYCURRENCYTYPE, SET.CURRENCYSYMBOL, SET.CURRENCYLOCATION != 0, nullptr);
        pics_ = company_pictures_;
        date_picture_ = routines::date_picture(SET.DISPLAYDATENAME).value_or(GLO.DATENAME.empty() ? std::string("@d02b")
                                                                                                 : std::string(GLO.DATENAME));
        const bool tagged_header = opt_.tagged && GLO.PRINTCHOICE == 0 && SER.PRINTNOHEADER == 0;
        if (tagged_header || (!opt_.tagged && ((GLO.PRINTCHOICE == 0 && SER.PRINTNOHEADER == 0) || email_run())))
            head_ = docparts::letterhead(SET, SER);
        if (email_run() && !batch_) GLO.CUSTOMEREMAILADDRESS = "";
    }

    // ---------------- opening ----------------
    void OpenReport() override {
        pr::Report& r = report();
        memo_mode_ = startup_ == 5;
        if (memo_mode_ && GLO.PRINTCHOICE == 0) {
            for (const char* n : {"?GLO:CUSTOMERNAME", "?GLO:CUSTOMERCOMPANY", "?GLO:CUSTOMERADDRESS", "?GLO:CUSTOMERADDRESS2",
                                  "?GLO:CUSTOMERADDRESS3", "?GLO:CUSTOMERCITYSTATEANDZIP", "?GLO:SHIPPINGCOMPANY",
                                  "?GLO:SHIPPINGADDRESS", "?GLO:SHIPPINGADDRESS2", "?GLO:SHIPPINGADDRESS3",
                                  "?GLO:SHIPPINGCITYSTATEANDZIP", "?GLO:SHIPPINGNAME", "?GLO:SHIPPINGPHONENO",
                                  "?CPCSPGOFPGSTR", "?REPORTPAGENO", "?PAGESTRING", "?OFSTRING", "?CRE:DATE"})
                r[n].hide();
            glo_memos_ = CLIP(GLO.MEMOS);
            if (!glo_memos_.empty()) r["?GLO:MEMOS"].unhide();
            GLO.PRINTCHOICE = GLO.THREADNO;
            GLO.THREADNO = 0;
        } else {
            const bool stationery = (GLO.PRINTCHOICE == 1 || SER.HIDEGRAPHICLINES) && (opt_.tagged || !email_run());
            if (stationery) {
                show("?GROUP1", false), show("?GROUP2", false);
                for (const char* n : {"?BOX4", "?BOX5", "?BOX6", "?LINE5", "?LINE6", "?LINE7", "?LINE8", "?LINE9", "?LINE10",
                                      "?LINE11", "?LINE12"})
                    r[n].hide();
                set_captions_shown(false);
                if (SER.HIDEGRAPHICLINES) {
                    set_captions_shown(true);
                    for (const char* n : {"?UNITSTRING", "?PAGESTRING", "?OFSTRING"}) r[n].hide();
                }
            }
        }
        if (!SER.PRINTSHIPPING) show("?GROUP2", false), ship_hidden_ = true;
        // A memo that is not there still prints its form with the captions and title.
        const bool a = CUS.UseAlternateLanguage != 0;
        captions(a);
        columns();
        logo_and_title(a);
    }

    void set_captions_shown(bool on) {
        pr::Report& r = report();
        for (const char* n : {"?DATESTRING", "?CREDITMEMONOSTRING", "?CUSTOMERNOSTRING", "?SALESIDSTRING", "?CREDITMEMOSTRING",
                              "?PAGESTRING", "?OFSTRING", "?ITNOSTRING", "?STOCKNOSTRING", "?QUANTITYSTRING", "?UNITSTRING",
                              "?DESCRIPTIONSTRING", "?PRICESTRING", "?AMOUNTSTRING", "?CREDITMEMOBOTTOMSTRING"})
            on ? r[n].unhide() : r[n].hide();
        captions_hidden_ = !on;
    }

    // The captions in the language of the memo's customer.
    void captions(bool a) {
        group1_ = CAPTION(CMGROUP1STRING, a);
        group2_ = CAPTION(CMGROUP2STRING, a);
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
        c_taxno_ = CAPTION(TAXNOSTRING, a);
        c_abn_ = CAPTION(ABNSTRING, a);
        c_memono_ = CAPTION(CREDITMEMOSTRING, a) + " #:";
        c_subtotal_ = CAPTION(SUBTOTALSTRING, a);
        c_disc_ = CAPTION(DISCSTRING, a);
        c_disctotal_ = CAPTION(DISCTOTALSTRING, a);
        c_labor_ = CAPTION(LABORSTRING, a);
        c_shipping_ = CAPTION(SHIPPINGSTRING, a);
        c_statetax_ = CAPTION(STATETAXSTRING, a);
        c_gst_ = CAPTION(GSTSTRING, a);
        c_citytax_ = CAPTION(CITYTAXSTRING, a);
        c_total_ = CAPTION(TOTALSTRING, a);
        c_totalcredit_ = CAPTION(TOTALCREDITSTRING, a);
    }

    // Columns whose heading is blank make room for their neighbours; set afresh for each memo,
    // whose captions may be those of another language.
    void columns() {
        pr::Report& r = report();
        auto on = [&](const char* n, bool v) { v ? r[n].unhide() : r[n].hide(); };
        const bool it = !h_itno_.empty(), q = !h_qty_.empty(), u = !h_unit_.empty();
        const bool captions = !captions_hidden_;
        on("?ITNOSTRING", it && captions);
        on("?QUANTITYSTRING", q && captions);
        on("?UNITSTRING", u && captions && !SER.HIDEGRAPHICLINES);
        const bool lines = !(GLO.PRINTCHOICE == 1 || SER.HIDEGRAPHICLINES) || (email_run() && !opt_.tagged);
        on("?LINE7", it && lines);
        on("?LINE5", q && lines);
        on("?LINE10", u && lines);
        on("?CRS:ITEMNO", it);
        on("?CRS:QUANTITY", q);
        on("?CRS:PACKAGESIZE", u);
        // The stock number: the wide text from the left edge without an item number, the wider
        // string without a quantity, else its own column.
        on("?CRS:STOCKNO:3", !it);
        on("?CRS:STOCKNO:2", it && !q);
        on("?CRS:STOCKNO", it && q);
        r["?STOCKNOSTRING"].set_x(!it ? 656 : !q ? 1208 : 792);
        on("?CRS:DESCRIPTION:2", !u);
        on("?CRS:DESCRIPTION", u);
        r["?DESCRIPTIONSTRING"].set_x(u ? 3844 : 3333);
    }

    // The logo, or the title in the memo's language.
    void logo_and_title(bool a) {
        pr::Report& r = report();
        for (const char* n : {"?IMAGE1", "?IMAGE2", "?IMAGE3", "?CREDITMEMOSTRING"})
            if (pr::Control* c = r.control(n)) c->hide();
        title_ = CAPTION(CREDITMEMOSTRING, a);
        const std::string logo = CLIP(SER.NETWORKPATH);
        if (!logo.empty()) {
            const char* image = SER.LOGOSIZE == 1 ? "?IMAGE1" : SER.LOGOSIZE == 2 ? "?IMAGE2" : SER.LOGOSIZE == 3 ? "?IMAGE3" : nullptr;
            // The reverse layout has no tall logo.
            if (image && r.control(image)) r[image].image(logo), r[image].unhide();
            return;
        }
        r["?CREDITMEMOSTRING"].unhide();
    }

    // ---------------- per document ----------------
    void begin_document() {
        current_no_ = CRE.CreditMemoNo;
        started_ = true;
        subtotal_ = printed_lines_ = 0;
        const bool a = CUS.UseAlternateLanguage != 0;
        captions(a);
        columns();
        logo_and_title(a);
        memo_ = CLIP(CRE.Memos);
        // The item count on a line of its own, not run into the memo's last word.
        if (SER.PRINTTOTALITEMS) memo_ += (memo_.empty() ? "" : "\r\n") + std::string("Total Items: ") + std::to_string(CRE.TOTALITEMS);
        if (email_run()) GLO.CUSTOMEREMAILADDRESS = CLIP(CUS.EmailAddress);
        doc_alt_ = a;
    }

    void finish_document() {
        if (!started_) return;
        report().PRINT("totals");
        end_document();
        printed_.insert(current_no_);
        subtotal_ = printed_lines_ = 0;
    }

    void AfterWalk() override { finish_document(); }

    // ---------------- per row ----------------
    void Row() override {
        if (!started_ || CRE.CreditMemoNo != current_no_) {
            finish_document();
            begin_document();
        }
        pr::Report& r = report();
        const Tax sys = docparts::tax_system(SET.DISPLAYTAXTYPE);
        const double rate = CRE.CURRENCYRATE != 0 ? CRE.CURRENCYRATE : 1;
        const bool a = doc_alt_;
        if (!memo_mode_) {
            customer_block(sys);
            pics_ = pictures_for(CRE.DISPLAYCURRENCYTYPE, CRE.CURRENCYSYMBOL, CRE.CURRENCYLOCATION != 0, &company_pictures_);
            r["?CRE:DATE"].set_picture(date_picture_);
            r["?CRS:QUANTITY"].set_picture(pics_.name[2]);
            for (const char* n : {"?CRS:PRICE", "?CRS:AMOUNT"}) r[n].set_picture(pics_.name[0]);
            r["?CRS:AMOUNT:2"].set_picture(CLIP(pics_.name[0]) + "b");
            for (const char* n : {"?DISCOUNT:2", "?DISCOUNTSUBTOTAL", "?TAX", "?GST", "?CITYTAX", "?LABOR", "?SHIPPINGAMOUNT", "?TOTALDUE"})
                r[n].set_picture(CLIP(pics_.name[0]) + "b");
            r["?AMOUNTDUE"].set_picture(pics_.name[1]);
            // The reverse layout shows the total with its currency symbol too.
            if (opt_.reverse) r["?TOTALDUE"].set_picture(CLIP(pics_.name[1]) + "b");
            for (auto& s : ship_) s.clear();
            if (!CLIP(CRE.SADDRESS).empty() && SER.PRINTSHIPPING) {
                docparts::ShipTo s{CRE.SName, CRE.SCompany, CRE.SADDRESS, CRE.SADDRESS2, CRE.SADDRESS3, CRE.SCity,
                                   CRE.SZipCode, CRE.SState, CRE.SCounty, CRE.SCountry, CRE.SPHONENO};
                docparts::ship_to_lines(s, sys, ship_);
            }
        }
        tax_numbers(sys, a);
        if (CLIP(CRE.SalesmanNo).empty() || captions_hidden_) r["?SALESIDSTRING"].hide();
        else r["?SALESIDSTRING"].unhide();

        // The line as it prints: the price after its discount, then in the memo's currency.
        const double p = CRS.PRICE, d = CRS.LINEITEMDISCOUNT;
        price_ = (d != 0 ? p - d / 100 * p : p) * rate;
        const double restock = CRS.RESTOCKINGCHECK ? CRS.RESTOCKINGAMOUNT : 0;
        // A line prints after its own discount, as its price does (so quantity x price is its
        // amount; the footer's discount is the rest), and with its tax where prices include the tax.
        const bool net = domain::line_prints_net(d, false, CRE.CUSTOMERDISCOUNT, sys);
        const double taxes = domain::taxes_in_total({CRS.TAX, CRS.GST, CRS.COUNTYTAX, CRS.CITYTAX}, sys);
        const double line = domain::printed_line(CRS.AMOUNT, CRS.DISCOUNTAMOUNT, taxes, net, sys, 1);
        amount_ = (line - restock) * rate;
        printed_lines_ += line;
        totals(sys, rate, a);
        description_ = CLIP(CRS.DESCRIPTION);
        if (!CLIP(CRS.SERIALNO).empty()) description_ += "\r\nSerial #: " + CLIP(CRS.SERIALNO);
        if (CRS.RESTOCKINGCHECK) {
            const std::string fee = SET.USERESTOCKINGPERCENT
                                        ? " (" + trimmed(rt::FORMAT(CRS.RESTOCKINGFEE, pics_.name[6])) + "%):"
                                        : ":";
            description_ += "\r\nMinus Restocking Fee" + fee + " " + trimmed(rt::FORMAT(restock * rate, pics_.name[0]));
        }
        if (description_.size() > 500) description_.resize(500);
        // A memo without lines gets its totals, but no empty line.
        if (CRS.CreditMemoNo != 0) {
            r.PRINT("line");
            if (SER.ADDBLANKITEMLINE) r.PRINT("blank");
        }
    }

    void customer_block(Tax sys) {
        routines::AddressBlock b = routines::customer_block(CUS, SET, SER);
        bill_[0] = b.company, bill_[1] = b.address, bill_[2] = b.address2, bill_[3] = b.address3;
        bill_[4] = b.city, bill_[5] = b.name, bill_[6] = b.phone;
        customer_taxno_raw_ = CLIP(CUS.TaxNumber);
        (void)sys;
    }

    void tax_numbers(Tax sys, bool a) {
        pr::Report& r = report();
        for (const char* n : {"?TAXNOSTRING", "?SET:GSTNUMBER", "?ABNSTRING", "?SET:ABNUMBER", "?CUSTOMERTAXNO"}) r[n].hide();
        customer_taxno_.clear();
        if (!SER.DISPLAYTAXNO) return;
        c_taxno_ = CAPTION(TAXNOSTRING, a);
        c_abn_ = CAPTION(ABNSTRING, a);
        r["?TAXNOSTRING"].unhide(), r["?SET:GSTNUMBER"].unhide();
        if (sys == Tax::CanadianGstPst || sys == Tax::Australia) r["?ABNSTRING"].unhide(), r["?SET:ABNUMBER"].unhide();
        if (!customer_taxno_raw_.empty()) {
            customer_taxno_ = sys == Tax::CanadianGstPst ? "PST#: " + customer_taxno_raw_ : c_taxno_ + " " + customer_taxno_raw_;
            r["?CUSTOMERTAXNO"].unhide();
        }
    }

    // The memo's totals in its currency; every tax the total holds gets its line. The lines
    // print after their restocking charges, and so do the subtotals.
    void totals(Tax sys, double rate, bool a) {
        pr::Report& r = report();
        auto on = [&](std::initializer_list<const char*> names, bool v) {
            for (const char* n : names) v ? r[n].unhide() : r[n].hide();
        };
        const domain::PrintedFooter f = domain::printed_footer(domain::document_figures(CRE, sys), printed_lines_, rate);
        subtotal_ = rt::round_cents(f.subtotal - f.restocking);
        const bool disc = CRE.CUSTOMERDISCOUNT != 0;
        if (disc) {
            if (CRE.USEDISCOUNTPERCENT) {
                c_disc_ = CAPTION(DISCSTRING, a) + " " + trimmed(rt::FORMAT(CRE.CUSTOMERDISCOUNT, pics_.name[6])) + "%";
            } else {
                // A discount by amount copied from the invoice: the shares of the lines credited.
                c_disc_ = CAPTION(DISCSTRING, a);
            }
            discount_ = f.discount;
            discount_subtotal_ = rt::round_cents(f.after_discount - f.restocking);
        } else {
            discount_ = discount_subtotal_ = 0;
        }
        on({"?DISCSTRING", "?DISCOUNT:2", "?DISCTOTALSTRING", "?DISCOUNTSUBTOTAL"}, disc);
        labor_ = f.labor;
        on({"?LABORSTRING", "?LABOR"}, CRE.LABOR != 0);
        shipping_ = f.shipping;
        on({"?SHIPPINGSTRING", "?SHIPPINGAMOUNT"}, CRE.SHIPPING != 0);
        cod_ = f.cod;
        c_cod_ = "COD:";
        on({"?CODSTRING", "?CODCHARGE"}, CRE.COD != 0);
        tax_ = f.taxes.tax;
        c_statetax_ = CRE.TAX != 0 ? docparts::rate_caption(CAPTION(STATETAXSTRING, a), CRE.TAXRATE) : std::string();
        on({"?STATETAXSTRING", "?TAX"}, CRE.TAX != 0);
        // The county tax of the United States takes the GST line, which that system leaves free.
        const bool county = sys == Tax::UnitedStates && CRE.COUNTYTAX != 0;
        if (county) {
            gst_ = f.taxes.county;
            c_gst_ = docparts::rate_caption(CAPTION(GSTSTRING, a), CRE.COUNTYTAXRATE);
        } else {
            gst_ = f.taxes.gst;
            c_gst_ = CRE.GST != 0 ? docparts::rate_caption(CAPTION(GSTSTRING, a), CRE.GSTTAXRATE) : std::string();
        }
        on({"?GSTSTRING", "?GST"}, county || CRE.GST != 0);
        citytax_ = f.taxes.city;
        c_citytax_ = CRE.CITYTAX != 0 ? docparts::rate_caption(CAPTION(CITYTAXSTRING, a), CRE.CITYTAXRATE) : std::string();
        on({"?CITYTAXSTRING", "?CITYTAX"}, CRE.CITYTAX != 0);
        totaldue_ = amountdue_ = f.total;
    }

    // ---------------- completion ----------------
    void Complete(const Outcome& o) override {
        if (!o.completed || memo_mode_) return;
        if (opt_.tagged) {
            if (o.printed) mark_tagged();
            return;
        }
        if (o.printed || o.pdf_written) mark(memo_no_, o.pdf_written ? "E" : "P");
    }

    static docparts::MarkedFile marked() {
        return {ACCESS_CREDIT, &CREDIT,
                [](abc::FileManager* m, int32_t no) {
                    CRE = {};
                    CRE.CreditMemoNo = no;
                    return m->TryFetch(CRE_CreditMemoNo_Key) == abc::Level::Benign;
                },
                [](const char* status) { CRE.PRINTED = status; }};
    }
    void mark(int32_t no, const char* status) { docparts::mark_document(marked(), no, status); }
    void mark_tagged() { docparts::mark_printed(marked(), kCreditMemoTags, printed_); }

    void AfterClose(const Outcome& o) override {
        // A batch keeps its tag list for the mail that follows: the label reports would clear it.
        if (!o.cancelled && !batch_) labels();
        GLO.STARTUP = 0;
        GLO.MEMOS = "";
        GLO.TESTDATA = 0;
        if (opt_.tagged) NEWTAG_(kCreditMemoTags);
        // The mail attaches the file of this number: only a PDF this run wrote is mailed.
        if (!opt_.tagged && email_run() && !batch_ && !memo_mode_ && o.pdf_written && SET.MAKEPDF) {
            GLO.CREDITMEMONO = memo_no_;
            start_by_name("WIN:EMAILCREDITMEMO", data::document_arguments(memo_no_));
        } else if (!opt_.tagged && email_run() && !batch_ && o.pdf_written) {
            tell_written(o.pdf);  // a PDF only, no mail to carry it
        }
    }

    void labels() {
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
    }

    routines::NumberPictures pictures_for(const std::string& type, const std::string& symbol, bool after,
                                          const routines::NumberPictures* fallback) {
        if (auto p = routines::number_pictures(type, symbol, after)) return *p;
        if (fallback) return *fallback;
        return *routines::number_pictures("x,xxx.xx", symbol, after);
    }

private:
    CreditOptions opt_;
    const int32_t memo_no_;
    const uint8_t startup_;
    const bool batch_;
    bool memo_mode_ = false, doc_alt_ = false, ship_hidden_ = false, captions_hidden_ = false, started_ = false;
    int32_t current_no_ = 0;
    std::set<int32_t> printed_;
    routines::NumberPictures company_pictures_, pics_;
    std::string date_picture_;

    docparts::Letterhead head_;
    std::string title_, glo_memos_, bill_[7], ship_[7], customer_taxno_, customer_taxno_raw_, description_, memo_;
    std::string group1_, group2_, h_itno_, h_stock_, h_qty_, h_unit_, h_desc_, h_price_, h_amount_;
    std::string c_date_, c_custno_, c_salesid_, c_taxno_, c_abn_, c_memono_;
    std::string c_subtotal_, c_disc_, c_disctotal_, c_labor_, c_shipping_, c_cod_, c_statetax_, c_gst_, c_citytax_, c_total_,
        c_totalcredit_;
    // The sum of the lines as they print, before their restocking charges and conversion.
    double printed_lines_ = 0;
    double price_ = 0, amount_ = 0, subtotal_ = 0, discount_ = 0, discount_subtotal_ = 0, labor_ = 0, cod_ = 0,
           shipping_ = 0, tax_ = 0, gst_ = 0, citytax_ = 0, totaldue_ = 0, amountdue_ = 0;

    fs::View memos_{CREDIT};
    fs::View tags_{TAGFILE_};
    fs::View lines_{CRSCRIPTION};
};

#undef CAPTION

}  // namespace

CreditRun run_credit_document(const CreditOptions& options) {
    CreditDocument d(options);
    CreditRun run;
    run.response = d.Run();
    run.pdf_written = d.outcome().pdf_written;
    return run;
}

}  // namespace reports::creditdocs

void PRN_CREDITMEMO() { reports::creditdocs::run_credit_document({false, false}); }
void PRN_CREDITMEMOREVERSE() { reports::creditdocs::run_credit_document({true, false}); }
void PRN_CREDITMEMOTAGGED() { reports::creditdocs::run_credit_document({false, true}); }
void PRN_CREDITMEMOTAGGEDREVERSE() { reports::creditdocs::run_credit_document({true, true}); }

namespace {
const bool registered = rt::register_procedure({"PRN:CREDITMEMO", "", "", PRN_CREDITMEMO}) &&
                        rt::register_procedure({"PRN:CREDITMEMOREVERSE", "", "", PRN_CREDITMEMOREVERSE}) &&
                        rt::register_procedure({"PRN:CREDITMEMOTAGGED", "", "", PRN_CREDITMEMOTAGGED}) &&
                        rt::register_procedure({"PRN:CREDITMEMOTAGGEDREVERSE", "", "", PRN_CREDITMEMOTAGGEDREVERSE});
}  // namespace
