#include "reports/purchasedocs/purchase_document.h"

#include <set>
#include <thread>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/win_routine.h"
#include "data/tags/tag_files.h"
#include "data/tags/tag_user.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "reports/docparts/document_parts.h"
#include "reports/frame/calls.h"
#include "reports/frame/report_frame.h"

namespace reports::purchasedocs {
namespace {

namespace fs = rt::file;
namespace pr = rt::print;
using docparts::Tax;
using docparts::trimmed;
using rt::CLIP;

const ReportSpec& document_spec(const PurchaseOptions& o) {
    auto make = [](const char* procedure, bool tagged) {
        ReportSpec r;
        r.procedure = procedure;
        r.user_text = tagged ? "Printing Purchase Orders" : "Printing Purchase Order";
        r.file_word = tagged ? "TagFile_" : "PurOrder";
        r.files = {"CUSTOMER", "PURDESCRIPTION", "PURORDER", "SETREP", "SETUP", "VENDOR"};
        if (tagged) r.files = {"PURDESCRIPTION", "PURORDER", "SETREP", "SETUP", "TAGFILE_", "VENDOR"};
        r.documents = true;
        return r;
    };
    static const ReportSpec normal = make("Prn:PurchaseOrder", false);
    static const ReportSpec reverse = make("Prn:PurchaseOrderReverse", false);
    static const ReportSpec tagged = make("Prn:PurchaseOrderTagged", true);
    static const ReportSpec tagged_reverse = make("Prn:PurchaseOrderTaggedReverse", true);
    if (o.tagged) return o.reverse ? tagged_reverse : tagged;
    return o.reverse ? reverse : normal;
}

#define CAPTION(field, alt) (CLIP((alt) ? std::string(SER.field##1) : std::string(SER.field)))

class PurchaseDocument : public ReportFrame {
public:
    explicit PurchaseDocument(const PurchaseOptions& o)
        : ReportFrame(document_spec(o)),
          opt_(o),
          order_no_(GLO.PURCHASEORDERNO),
          startup_(GLO.STARTUP),
          batch_(GLO.THREADNO == 1) {}

protected:
    using Value = pr::Value;

    // ---------------- layout ----------------
    void Layout(pr::Report& r) override {
        const bool rev = opt_.reverse;
        r.title = opt_.tagged ? "PurchaseOrders Tagged" : "PurchaseOrders";
        r.set_body(479, 3625, 7479, 4792);
        const int ox = 479, oy = 615;  // the header and form bands' origin on the page
        const int company_x = ox + (rev ? 3700 : 52);
        const int title_x = ox + (rev ? 52 : 4594);

        pr::Band& form = r.form(0, 0, 8500, 11000);
        form.add_string("?COMPANYNAME", company_x, oy, 3700, 156).bind(&head_.company).font("Arial", 12, pr::FONT::bold | pr::FONT::italic);
        const char* lines[] = {"?ADDRESSLINE", "?ADDRESSLINE2", "?ADDRESSLINE3", "?CITYSTATEANDZIP", "?PHONEANDFAX", "?EMAIL", "?WEBADDRESS"};
        const int ly[] = {156, 292, 417, 552, 688, 823, 958};
        for (int i = 0; i < 7; ++i)
            form.add_string(lines[i], company_x, oy + ly[i], 3700, 135).bind(&head_.lines[i]).font("Arial", 9);
        pr::Control& title = form.add_string("?PURCHASEORDERSTRING", title_x, oy + 52, 2885, 300).bind(&title_)
                                 .font("Arial", 14, pr::FONT::bold).hide();
        rev ? title.left() : title.right();
        form.add_image("?IMAGE1", ox + (rev ? 52 : 6677), oy + 52, 802, 802).hide();
        form.add_image("?IMAGE3", ox + (rev ? 52 : 4594), oy + 52, 2885, 802).hide();
        group(form, "?GROUP1", ox + 52, oy + 1531, 3677, 1146, &group1_);
        group(form, "?GROUP2", ox + 3802, oy + 1531, 3677, 1146, &group2_);
        struct Heading { const char* name; int x, w; std::string* text; };
        const Heading headings[] = {{"?ITNOSTRING", 83, 198, &h_itno_},        {"?PARTNOSTRING", 302, 900, &h_part_},
                                    {"?QUANTITYSTRING", 1250, 750, &h_qty_},    {"?UNITSTRING", 2042, 640, &h_unit_},
                                    {"?DESCRIPTIONSTRING", 3344, 1500, &h_desc_}, {"?PRICESTRING", 5896, 750, &h_price_},
                                    {"?AMOUNTSTRING", 6688, 780, &h_amount_}};
        for (const Heading& h : headings)
            form.add_string(h.name, ox + h.x, oy + 2771, h.w, 170).bind(h.text).font("Arial", 9, pr::FONT::bold);
        form.add_box("?BOX4", ox + 52, oy + 2729, 7427, 5104);
        for (auto [name, x] : {std::pair{"?LINE1", 281}, {"?LINE2", 1240}, {"?LINE3", 2021}, {"?LINE4", 2698}, {"?LINE5", 5875}, {"?LINE6", 6667}})
            form.add_line(name, ox + x, oy + 2729, 0, 5104);
        form.add_line("?LINE7", ox + 52, oy + 2979, 7427, 0);
        form.add_box("?BOX5", ox + 52, oy + 7833, 7427, 1625);
        form.add_text("?GLO:MEMOS", ox + 260, oy + 7875, 5396, 1198).bind(&glo_memos_).font("Arial", 9).grow(false).hide();
        form.add_box("?BOX6", ox + 6573, oy + 9458, 900, 190);

        pr::Band& head = r.header(ox, oy, 7479, 2740);
        head.add_string("?DATESTRING", 52, 1104, 700, 150).bind(&c_date_).font("Arial", 9, pr::FONT::bold);
        head.add_string("?PUR:DATE", 802, 1104, 1200, 150).use([] { return PUR.Date ? Value(int64_t(PUR.Date)) : Value(std::string()); }).font("Arial", 9);
        head.add_string("?PURCHASEORDERNOSTRING", 5240, 1083, 1469, 190).bind(&c_orderno_).right().font("Arial", 9, pr::FONT::bold);
        head.add_string("?PUR:PORDERNO", 6767, 1083, 1000, 190).bind(&PUR.POrderNo).picture("@n08b").font("Arial", 12, pr::FONT::bold);
        head.add_string("?ACCOUNTNOSTRING", 52, 1250, 750, 150, "Account #:").font("Arial", 9, pr::FONT::bold);
        head.add_string("?PUR:ACCOUNTNO", 802, 1250, 1500, 150).bind(&PUR.AccountNo).font("Arial", 9);
        head.add_string("?JOBORDERNOSTRING", 52, 1396, 750, 150, "Job Order #:").font("Arial", 9, pr::FONT::bold).hide();
        // A gap after the caption, so that caption and number do not read as one word.
        head.add_string("?PUR:JOBORDERNO", 880, 1396, 1500, 150).bind(&PUR.JobOrderNo).font("Arial", 9).hide();
        head.add_string("?TAXNOSTRING", 3844, 1250, 500, 150).bind(&c_taxno_).font("Arial", 9, pr::FONT::bold).hide();
        head.add_string("?SET:GSTNUMBER", 4365, 1250, 1500, 150).bind(&SET.GSTNUMBER).font("Arial", 9).hide();
        head.add_string("?ABNSTRING", 3844, 1396, 500, 150).bind(&c_abn_).font("Arial", 9, pr::FONT::bold).hide();
        head.add_string("?SET:ABNUMBER", 4365, 1396, 1500, 150).bind(&SET.ABNUMBER).font("Arial", 9).hide();
        const char* vendor[] = {"?GLO:VENDORNAME", "?GLO:VENDORADDRESS", "?GLO:VENDORADDRESS2", "?GLO:VENDORADDRESS3",
                                "?GLO:VENDORCITYSTATEANDZIP", "?GLO:VENDORPOCNAME", "?GLO:VENDORPHONENO"};
        const char* ship[] = {"?GLO:SHIPPINGCOMPANY", "?GLO:SHIPPINGADDRESS", "?GLO:SHIPPINGADDRESS2", "?GLO:SHIPPINGADDRESS3",
                              "?GLO:SHIPPINGCITYSTATEANDZIP", "?GLO:SHIPPINGNAME", "?GLO:SHIPPINGPHONENO"};
        for (int i = 0; i < 7; ++i) {
            head.add_string(vendor[i], 198, 1708 + i * 135, 3400, 135).bind(&vendor_[i]).font("Arial", 9);
            head.add_string(ship[i], 3979, 1708 + i * 135, 3400, 135).bind(&ship_[i]).font("Arial", 9);
        }

        pr::Band& line = r.detail("line", 167);
        line.add_string("?PUD:ITEMNO", 63, 0, 208, 167).bind(&PUD.ItemNo).picture("@n3").right().font("Arial", 9);
        line.add_text("?PUD:PARTNO", 302, 0, 927, 167).bind(&PUD.PARTNO).font("Arial", 9);
        line.add_string("?PUD:PARTNO:2", 333, 0, 1300, 167).bind(&PUD.PARTNO).font("Arial", 9).hide();
        line.add_text("?PUD:PARTNO:3", 83, 0, 1167, 167).bind(&PUD.PARTNO).font("Arial", 9).hide();
        line.add_string("?PUD:QUANTITY", 1365, 0, 635, 167).bind(&PUD.QUANTITY).right().font("Arial", 9);
        line.add_string("?PUD:PACKAGESIZEORDER", 2115, 0, 573, 167).bind(&PUD.PACKAGESIZEORDER).font("Arial", 9);
        line.add_text("?PUD:DESCRIPTION", 2760, 0, 3100, 167).bind(&description_).font("Arial", 9);
        line.add_text("?PUD:DESCRIPTION:2", 2104, 0, 3719, 167).bind(&description_).font("Arial", 9).hide();
        line.add_string("?PUD:COST", 5938, 0, 729, 167).bind(&price_).right().font("Arial", 9);
        line.add_string("?PUD:AMOUNT", 6729, 0, 760, 167).bind(&amount_).right().font("Arial", 9);
        r.detail("blank", 167);

        // The totals stand at a fixed place under the line table, whatever the number of lines.
        pr::Band& t = r.detail("totals", 1800);
        t.at_page(271, 8458);
        t.add_text("?PUR:MEMOS", 94, 198, 5000, 1219).bind(&memo_).font("Arial", 9).grow(false);
        struct Total { const char* caption; const char* value; std::string* text; double* amount; };
        const Total totals[] = {
            {"?SUBTOTALSTRING", "?SUBTOTAL", &c_subtotal_, &subtotal_},
            {"?DISCSTRING", "?DISCOUNTAMOUNT", &c_disc_, &discount_},
            {"?DISCTOTALSTRING", "?DISCOUNTTOTAL", &c_disctotal_, &discount_total_},
            {"?SHIPPINGSTRING", "?SHIPPINGAMOUNT", &c_shipping_, &shipping_},
            {"?STATETAXSTRING", "?TAX", &c_statetax_, &tax_},
            {"?GSTSTRING", "?GST", &c_gst_, &gst_},
            {"?CITYTAXSTRING", "?CITYTAX", &c_citytax_, &citytax_},
            {"?TOTALSTRING", "?TOTALDUE", &c_total_, &totaldue_},
            {"?PAIDSTRING", "?AMOUNTPAID", &c_paid_, &paid_},
            {"?TOTALDUESTRING", "?AMOUNTDUE", &c_totaldue_, &amountdue_},
        };
        // The amount due stands inside the small box the form draws for it (?BOX6), under the
        // other amounts, which line up with it.
        const int ys[] = {198, 333, 479, 625, 771, 917, 1052, 1292, 1438, oy + 9458 - 8458};
        static_assert(std::size(ys) == std::size(totals));
        for (size_t i = 0; i < std::size(totals); ++i) {
            const Total& x = totals[i];
            t.add_string(x.caption, 5213, ys[i], 1550, 150).bind(x.text).right().font("Arial", 9, pr::FONT::bold);
            t.add_string(x.value, 6813, ys[i], 760, 150).bind(x.amount).picture("@n12.2b").right().font("Arial", 9);
        }

        pr::Band& foot = r.footer(531, 10063, 7427, 385);
        foot.add_string("?PAGESTRING", 3354, 0, 330, 170, "Page").font("Arial", 9);
        foot.add_string("?REPORTPAGENO", 3688, 0, 220, 170).use([this] { return Value(int64_t(document_page())); }).center().font("Arial", 9);
        foot.add_string("?OFSTRING", 3917, 0, 170, 170, "of").font("Arial", 9);
        foot.add_string("?CPCSPGOFPGSTR", 4094, 0, 300, 170, "?PP?").font("Arial", 9);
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
        VEN = {};  // no order, or an order without its vendor: the main language
        auto prime_lines = [] { PUD.PurOrderNo = PUR.POrderNo; };
        auto no_lines = [] { PUD = {}; };
        lines_.order(PUD_PurOrderItem_Key).range(1);
        if (opt_.tagged) {
            TF_ = {};
            TF_.Usr = ST::GETTAGUSR();
            TF_.Tbl = kPurchaseOrderTags;
            tags_.order(TF_PtrKey).range(2);
            // A tag whose order is gone has nothing to print.
            tags_.join(PURORDER, PUR_POrderNo_Key, [] { PUR.POrderNo = TF_.Ptr; }, true);
            tags_.join(VENDOR, VEN_Vendor_Key, [] { VEN.Vendor = PUR.Vendor; });
            return std::make_unique<NestedRows>(tags_, lines_, prime_lines, no_lines);
        }
        PUR = {};
        PUR.POrderNo = order_no_;
        orders_.order(PUR_POrderNo_Key).range(1);
        orders_.join(VENDOR, VEN_Vendor_Key, [] { VEN.Vendor = PUR.Vendor; });
        return std::make_unique<NestedRows>(orders_, lines_, prime_lines, no_lines);
    }

    int Copies() override { return SER.COPIESPURCHASEORDER > 0 ? int(SER.COPIESPURCHASEORDER) : 1; }
    bool EmailRun() override { return !opt_.tagged && (GLO.SENDEMAIL != 0 || SER.PRINTONLYPDF); }
    std::string PdfPath() override { return docparts::pdf_path("PO", order_no_); }

    void BeforeWindow() override {
        company_pictures_ = pictures_for(SET.DISPLAYCURRENCYTYPE, SET.CURRENCYSYMBOL, SET.CURRENCYLOCATION != 0, nullptr);
        pics_ = company_pictures_;
        date_picture_ = routines::date_picture(SET.DISPLAYDATENAME).value_or(GLO.DATENAME.empty() ? std::string("@d02b")
                                                                                                 : std::string(GLO.DATENAME));
        if ((GLO.PRINTCHOICE == 0 && SER.PRINTNOHEADER == 0) || email_run()) head_ = docparts::letterhead(SET, SER);
        if (email_run() && !batch_) GLO.VENDOREMAILADDRESS = "";
    }

    void OpenReport() override {
        pr::Report& r = report();
        memo_mode_ = startup_ == 5 && !opt_.tagged;
        if (memo_mode_ && GLO.PRINTCHOICE == 0) {
            for (const char* n : {"?GLO:VENDORNAME", "?GLO:VENDORADDRESS", "?GLO:VENDORADDRESS2", "?GLO:VENDORADDRESS3",
                                  "?GLO:VENDORCITYSTATEANDZIP", "?GLO:VENDORPOCNAME", "?GLO:SHIPPINGCOMPANY",
                                  "?GLO:SHIPPINGADDRESS", "?GLO:SHIPPINGADDRESS2", "?GLO:SHIPPINGADDRESS3",
                                  "?GLO:SHIPPINGCITYSTATEANDZIP", "?GLO:SHIPPINGPHONENO", "?CPCSPGOFPGSTR", "?REPORTPAGENO",
                                  "?PAGESTRING", "?OFSTRING", "?PUR:DATE"})
                r[n].hide();
            glo_memos_ = CLIP(GLO.MEMOS);
            if (!glo_memos_.empty()) r["?GLO:MEMOS"].unhide();
            GLO.PRINTCHOICE = GLO.THREADNO;
            GLO.THREADNO = 0;
        } else if ((GLO.PRINTCHOICE == 1 || SER.HIDEGRAPHICLINES) && (opt_.tagged || !email_run())) {
            // A PDF for e-mail keeps its lines and captions: it is read on screen, not on stationery.
            show("?GROUP1", false);
            for (const char* n : {"?BOX4", "?BOX5", "?BOX6", "?LINE1", "?LINE2", "?LINE3", "?LINE4", "?LINE5", "?LINE6", "?LINE7",
                                  "?PAGESTRING"})
                r[n].hide();
            lines_hidden_ = true;
            set_captions_shown(false);
            if (SER.HIDEGRAPHICLINES) set_captions_shown(true);
        }
        if (!SER.PRINTCUSTOMERSHIPPINGADDRESS) show("?GROUP2", false);
        // An order that is not there still prints its form with the captions and title.
        const bool a = VEN.UseAlternateLanguageVendor != 0;
        captions(a);
        columns();
        logo_and_title(a);
    }

    void set_captions_shown(bool on) {
        pr::Report& r = report();
        for (const char* n : {"?DATESTRING", "?PURCHASEORDERNOSTRING", "?OFSTRING", "?ITNOSTRING", "?PARTNOSTRING", "?QUANTITYSTRING",
                              "?UNITSTRING", "?DESCRIPTIONSTRING", "?PRICESTRING", "?AMOUNTSTRING"})
            on ? r[n].unhide() : r[n].hide();
        captions_hidden_ = !on;
    }

    void captions(bool a) {
        group1_ = CAPTION(POGROUP1STRING, a);
        group2_ = CAPTION(POGROUP2STRING, a);
        h_itno_ = CAPTION(ITNOSTRING, a);
        h_part_ = CAPTION(PARTNOSTRING, a);
        h_qty_ = CAPTION(QUANTITYSTRING, a);
        h_unit_ = CAPTION(UNITSTRING, a);
        h_desc_ = CAPTION(DESCRIPTIONSTRING, a);
        h_price_ = CAPTION(PRICESTRING, a);
        h_amount_ = CAPTION(AMOUNTSTRING, a);
        c_date_ = CAPTION(DATESTRING, a);
        c_taxno_ = CAPTION(TAXNOSTRING, a);
        c_abn_ = CAPTION(ABNSTRING, a);
        c_subtotal_ = CAPTION(SUBTOTALSTRING, a);
        c_disctotal_ = CAPTION(DISCTOTALSTRING, a);
        c_shipping_ = CAPTION(SHIPPINGSTRING, a);
        c_total_ = CAPTION(TOTALSTRING, a);
        c_paid_ = CAPTION(PAIDSTRING, a);
        c_totaldue_ = CAPTION(TOTALDUESTRING, a);
    }

    // Columns whose caption is blank make room for their neighbours; set afresh per order.
    void columns() {
        pr::Report& r = report();
        auto on = [&](const char* n, bool v) { v ? r[n].unhide() : r[n].hide(); };
        const bool it = !h_itno_.empty(), q = !h_qty_.empty(), u = !h_unit_.empty();
        const bool caps = !captions_hidden_, rules = !lines_hidden_;
        on("?ITNOSTRING", it && caps);
        on("?QUANTITYSTRING", q && caps);
        on("?UNITSTRING", u && caps);
        on("?LINE1", it && rules);
        on("?LINE2", q && rules);
        on("?LINE4", u && rules);
        on("?PUD:ITEMNO", it);
        on("?PUD:QUANTITY", q);
        on("?PUD:PACKAGESIZEORDER", u);
        on("?PUD:PARTNO:3", !it);
        on("?PUD:PARTNO:2", it && !q);
        on("?PUD:PARTNO", it && q);
        r["?PARTNOSTRING"].set_x(479 + (!it ? 177 : !q ? 729 : 302));
        on("?PUD:DESCRIPTION:2", !u);
        on("?PUD:DESCRIPTION", u);
        r["?DESCRIPTIONSTRING"].set_x(479 + (u ? 3344 : 2854));
    }

    void logo_and_title(bool a) {
        pr::Report& r = report();
        for (const char* n : {"?IMAGE1", "?IMAGE3", "?PURCHASEORDERSTRING"}) r[n].hide();
        title_ = CAPTION(PURCHASEORDERSTRING, a);
        c_orderno_ = title_ + " #:";
        const std::string logo = CLIP(SER.NETWORKPATH);
        if (logo.empty() || GLO.PRINTCHOICE != 0) {
            r["?PURCHASEORDERSTRING"].unhide();
            return;
        }
        const char* image = SER.LOGOSIZE == 1 ? "?IMAGE1" : SER.LOGOSIZE == 3 ? "?IMAGE3" : nullptr;
        if (image) r[image].image(logo), r[image].unhide();
    }

    // ---------------- per document ----------------
    void begin_document() {
        current_no_ = PUR.POrderNo;
        started_ = true;
        subtotal_ = 0;
        const bool a = VEN.UseAlternateLanguageVendor != 0;
        captions(a);
        columns();
        logo_and_title(a);
        memo_ = CLIP(PUR.Memos);
        // The item count on a line of its own, not run into the memo's last word.
        if (SER.PRINTTOTALITEMS) memo_ += (memo_.empty() ? "" : "\r\n") + std::string("Total Items: ") + std::to_string(PUR.TOTALITEMS);
        if (email_run()) GLO.VENDOREMAILADDRESS = CLIP(VEN.EmailAddress);
        doc_alt_ = a;
    }

    void finish_document() {
        if (!started_) return;
        report().PRINT("totals");
        end_document();
        printed_.insert(current_no_);
        subtotal_ = 0;
    }

    void AfterWalk() override { finish_document(); }

    void Row() override {
        if (!started_ || PUR.POrderNo != current_no_) {
            finish_document();
            begin_document();
        }
        pr::Report& r = report();
        const Tax sys = docparts::tax_system(SET.DISPLAYTAXTYPE);
        const double rate = PUR.CURRENCYRATE != 0 ? PUR.CURRENCYRATE : 1;
        const bool a = doc_alt_;
        if (!memo_mode_) {
            routines::AddressBlock v = routines::vendor_block(VEN, SET);
            vendor_[0] = v.name, vendor_[1] = v.address, vendor_[2] = v.address2, vendor_[3] = v.address3;
            vendor_[4] = v.city, vendor_[5] = routines::vendor_contact_line(VEN, SER), vendor_[6] = v.phone;
            pics_ = pictures_for(PUR.DISPLAYCURRENCYTYPE, PUR.CURRENCYSYMBOL, PUR.CURRENCYLOCATION != 0, &company_pictures_);
            r["?PUR:DATE"].set_picture(date_picture_);
            r["?PUD:QUANTITY"].set_picture(pics_.name[2]);
            for (const char* n : {"?PUD:COST", "?PUD:AMOUNT", "?SUBTOTAL"}) r[n].set_picture(pics_.name[0]);
            if (opt_.tagged) r["?SUBTOTAL"].set_picture(CLIP(pics_.name[0]) + "b");
            for (const char* n : {"?TOTALDUE", "?AMOUNTPAID", "?TAX", "?GST", "?CITYTAX", "?DISCOUNTAMOUNT", "?DISCOUNTTOTAL",
                                  "?SHIPPINGAMOUNT"})
                r[n].set_picture(CLIP(pics_.name[0]) + "b");
            r["?AMOUNTDUE"].set_picture(pics_.name[1]);
            for (auto& s : ship_) s.clear();
            if (!CLIP(PUR.SADDRESS).empty() && SER.PRINTCUSTOMERSHIPPINGADDRESS) {
                docparts::ShipTo s{PUR.SName, PUR.SCompany, PUR.SADDRESS, PUR.SADDRESS2, PUR.SADDRESS3, PUR.SCity,
                                   PUR.SZipCode, PUR.SState, PUR.SCounty, PUR.SCountry, PUR.SPHONENO};
                docparts::ship_to_lines(s, sys, ship_);
            }
        }
        tax_numbers(sys, a);

        // The line as it prints: the cost after its discount, then in the order's currency.
        const double c = PUD.COST, d = PUD.LINEITEMDISCOUNT;
        price_ = (d != 0 ? c - d / 100 * c : c) * rate;
        amount_ = PUD.AMOUNT * rate;
        description_ = CLIP(PUD.DESCRIPTION);
        if (d != 0) description_ += "   " + rt::number_text(d) + "% Discount";
        totals(sys, rate, a);
        subtotal_ += amount_;
        if (PUD.PurOrderNo != 0) {
            r.PRINT("line");
            if (SER.ADDBLANKITEMLINE) r.PRINT("blank");
        }
    }

    void tax_numbers(Tax sys, bool a) {
        pr::Report& r = report();
        for (const char* n : {"?TAXNOSTRING", "?SET:GSTNUMBER", "?ABNSTRING", "?SET:ABNUMBER"}) r[n].hide();
        if (!SER.DISPLAYTAXNO) return;
        c_taxno_ = CAPTION(TAXNOSTRING, a);
        c_abn_ = CAPTION(ABNSTRING, a);
        r["?TAXNOSTRING"].unhide(), r["?SET:GSTNUMBER"].unhide();
        if (sys == Tax::CanadianGstPst || sys == Tax::Australia) r["?ABNSTRING"].unhide(), r["?SET:ABNUMBER"].unhide();
    }

    // The order's totals in its currency; every tax the total holds gets its line.
    void totals(Tax sys, double rate, bool a) {
        pr::Report& r = report();
        auto on = [&](std::initializer_list<const char*> names, bool v) {
            for (const char* n : names) v ? r[n].unhide() : r[n].hide();
        };
        const bool disc = PUR.VENDORDISCOUNT != 0;
        c_disc_ = CAPTION(DISCSTRING, a) + " " + trimmed(rt::FORMAT(PUR.VENDORDISCOUNT, pics_.name[6])) + "%";
        discount_ = disc ? PUR.DISCOUNTAMOUNT * rate : 0;
        discount_total_ = disc ? PUR.TOTALDISCOUNT * rate : 0;
        on({"?DISCSTRING", "?DISCOUNTAMOUNT", "?DISCTOTALSTRING", "?DISCOUNTTOTAL"}, disc);
        r["?JOBORDERNOSTRING"].hide(), r["?PUR:JOBORDERNO"].hide();
        if (!CLIP(PUR.JobOrderNo).empty()) r["?JOBORDERNOSTRING"].unhide(), r["?PUR:JOBORDERNO"].unhide();
        tax_ = PUR.TAX * rate;
        c_statetax_ = PUR.TAX != 0 ? docparts::rate_caption(CAPTION(STATETAXSTRING, a), PUR.TAXRATE) : std::string();
        on({"?STATETAXSTRING", "?TAX"}, PUR.TAX != 0);
        const bool county = sys == Tax::UnitedStates && PUR.COUNTYTAX != 0;
        if (county) {
            gst_ = PUR.COUNTYTAX * rate;
            c_gst_ = docparts::rate_caption(CAPTION(GSTSTRING, a), PUR.COUNTYTAXRATE);
        } else {
            gst_ = PUR.GST * rate;
            c_gst_ = PUR.GST != 0 ? docparts::rate_caption(CAPTION(GSTSTRING, a), PUR.GSTTAXRATE) : std::string();
        }
        on({"?GSTSTRING", "?GST"}, county || PUR.GST != 0);
        citytax_ = PUR.CITYTAX * rate;
        c_citytax_ = PUR.CITYTAX != 0 ? docparts::rate_caption(CAPTION(CITYTAXSTRING, a), PUR.CITYTAXRATE) : std::string();
        on({"?CITYTAXSTRING", "?CITYTAX"}, PUR.CITYTAX != 0);
        shipping_ = PUR.SHIPPING * rate;
        on({"?SHIPPINGSTRING", "?SHIPPINGAMOUNT"}, PUR.SHIPPING != 0);
        totaldue_ = PUR.TOTALDUE * rate;
        paid_ = PUR.AmountPaid * rate;
        amountdue_ = PUR.AmountOwed * rate;
    }

    // ---------------- completion ----------------
    void Complete(const Outcome& o) override {
        if (!o.completed || memo_mode_) return;
        if (opt_.tagged) {
            if (o.printed) mark_tagged();
            return;
        }
        if (o.printed || o.pdf_written) mark(order_no_, o.pdf_written ? "E" : "P");
    }

    static docparts::MarkedFile marked() {
        return {ACCESS_PURORDER, &PURORDER,
                [](abc::FileManager* m, int32_t no) {
                    PUR = {};
                    PUR.POrderNo = no;
                    return m->TryFetch(PUR_POrderNo_Key) == abc::Level::Benign;
                },
                [](const char* status) { PUR.PRINTED = status; }};
    }
    void mark(int32_t no, const char* status) { docparts::mark_document(marked(), no, status); }
    void mark_tagged() { docparts::mark_printed(marked(), kPurchaseOrderTags, printed_); }

    void AfterClose(const Outcome& o) override {
        GLO.STARTUP = 0;
        GLO.VENDORACCOUNTNO = "";
        GLO.VENDORNAME = "";
        if (opt_.tagged) {
            if (GLO.TESTDATA != 0) GLO.PRINTPREVIEW = GLO.THREADNO1, GLO.THREADNO1 = 0, GLO.TESTDATA = 0;
            NEWTAG_(kPurchaseOrderTags);
            return;
        }
        // The invoice the order form made from this order: called here, so it still sees the
        // code that asks it for the order's ship-to address.
        if (GLO.TESTDATA == 3) call_by_name(opt_.reverse ? "PRN:INVOICEREVERSE" : "PRN:INVOICE");
        GLO.TESTDATA = 0;
        if (!email_run()) {
            GLO.PURCHASEORDERNO = 0;
            return;
        }
        // The mail attaches the file of this number: only a PDF this run wrote is mailed.
        if (!batch_ && !memo_mode_ && o.pdf_written && SET.MAKEPDF) {
            GLO.PURCHASEORDERNO = order_no_;
            start_by_name("WIN:EMAILPURCHASEORDER");
        } else if (!batch_ && o.pdf_written) {
            tell_written(o.pdf);  // a PDF only, no mail to carry it
        }
    }

    routines::NumberPictures pictures_for(const std::string& type, const std::string& symbol, bool after,
                                          const routines::NumberPictures* fallback) {
        if (auto p = routines::number_pictures(type, symbol, after)) return *p;
        if (fallback) return *fallback;
        return *routines::number_pictures("x,xxx.xx", symbol, after);
    }

private:
    PurchaseOptions opt_;
    const int32_t order_no_;
    const uint8_t startup_;
    const bool batch_;
    bool memo_mode_ = false, doc_alt_ = false, captions_hidden_ = false, lines_hidden_ = false, started_ = false;
    int32_t current_no_ = 0;
    std::set<int32_t> printed_;
    routines::NumberPictures company_pictures_, pics_;
    std::string date_picture_;

    docparts::Letterhead head_;
    std::string title_, glo_memos_, vendor_[7], ship_[7], description_, memo_;
    std::string group1_, group2_, h_itno_, h_part_, h_qty_, h_unit_, h_desc_, h_price_, h_amount_;
    std::string c_date_, c_orderno_, c_taxno_, c_abn_;
    std::string c_subtotal_, c_disc_, c_disctotal_, c_shipping_, c_statetax_, c_gst_, c_citytax_, c_total_, c_paid_, c_totaldue_;
    double price_ = 0, amount_ = 0, subtotal_ = 0, discount_ = 0, discount_total_ = 0, shipping_ = 0, tax_ = 0, gst_ = 0,
           citytax_ = 0, totaldue_ = 0, paid_ = 0, amountdue_ = 0;

    fs::View orders_{PURORDER};
    fs::View tags_{TAGFILE_};
    fs::View lines_{PURDESCRIPTION};
};

#undef CAPTION

}  // namespace

int run_purchase_document(const PurchaseOptions& options) {
    PurchaseDocument d(options);
    return d.Run();
}

}  // namespace reports::purchasedocs

void PRN_PURCHASEORDER() { reports::purchasedocs::run_purchase_document({false, false}); }
void PRN_PURCHASEORDERREVERSE() { reports::purchasedocs::run_purchase_document({true, false}); }
void PRN_PURCHASEORDERTAGGED() { reports::purchasedocs::run_purchase_document({false, true}); }
void PRN_PURCHASEORDERTAGGEDREVERSE() { reports::purchasedocs::run_purchase_document({true, true}); }

namespace {
const bool registered = rt::register_procedure({"PRN:PURCHASEORDER", "", "", PRN_PURCHASEORDER}) &&
                        rt::register_procedure({"PRN:PURCHASEORDERREVERSE", "", "", PRN_PURCHASEORDERREVERSE}) &&
                        rt::register_procedure({"PRN:PURCHASEORDERTAGGED", "", "", PRN_PURCHASEORDERTAGGED}) &&
                        rt::register_procedure({"PRN:PURCHASEORDERTAGGEDREVERSE", "", "", PRN_PURCHASEORDERTAGGEDREVERSE});
}  // namespace
