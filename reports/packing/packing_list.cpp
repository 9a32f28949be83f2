/*
 * Prints packing lists for one invoice or for a user's tagged invoices, with one report class
 * switched by two flags. The row source pairs an invoice with its lines and loads the global
 * buffers INV, CUS and DEC; the bands print from these buffers and from members of the report.
 * Layout builds the controls with the optional ones hidden, OpenReport settles what follows from
 * the setup, and Row settles what follows from the invoice or line, then prints. OpenReport reads
 * the first row's customer and the seen flag, so the first fetch must come before it.
 */
#include "reports/packing/packing_list.h"

#include <memory>
#include <string>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/handover.h"
#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "data/tags/tag_user.h"
#include "platform/rt/error.h"
#include "platform/rt/file/view.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "reports/frame/calls.h"
#include "reports/frame/report_frame.h"
#include "reports/packing/packing_rules.h"

namespace reports::packing {

namespace {

namespace pr = rt::print;
namespace fs = rt::file;

using rt::blank;

// The two flags are independent: tagged picks the row source and the splitting into documents,
// reverse picks the geometry of the form. The entry functions fill them by position, so their
// order must stay.
struct Variant {
    bool tagged = false;
    bool reverse = false;
};

// Controls the report's own font (Arial 9 bold) unless said otherwise.
pr::Control& str(pr::Band& b, const std::string& name, int x, int y, int w, int h, std::string text = {}) {
    return b.add_string(name, x, y, w, h, std::move(text)).font("Arial", 9, pr::FONT::bold);
}

// Index i here, in kShipTo, in kBlockRows and in line_of means the same line: 0 is the company, 5
// the name, 6 the phone. Reordering one of them puts texts on the wrong control without any error.
const char* const kSoldTo[] = {"?GLO:CUSTOMERCOMPANY", "?GLO:CUSTOMERADDRESS", "?GLO:CUSTOMERADDRESS2",
                               "?GLO:CUSTOMERADDRESS3", "?GLO:CUSTOMERCITYSTATEANDZIP", "?GLO:CUSTOMERNAME",
                               "?GLO:CUSTOMERPHONENO"};
const char* const kShipTo[] = {"?GLO:SHIPPINGCOMPANY", "?GLO:SHIPPINGADDRESS", "?GLO:SHIPPINGADDRESS2",
                               "?GLO:SHIPPINGADDRESS3", "?GLO:SHIPPINGCITYSTATEANDZIP", "?GLO:SHIPPINGNAME",
                               "?GLO:SHIPPINGPHONENO"};
const int kBlockRows[] = {1698, 1833, 1969, 2104, 2240, 2375, 2510};
// Filled by position, not by what the names say. The letterhead is stacked without gaps, so a
// company with one street line and a phone prints its town in ?ADDRESSLINE2 and its phone in
// ?ADDRESSLINE3.
const char* const kLetterhead[] = {"?ADDRESSLINE", "?ADDRESSLINE2", "?ADDRESSLINE3", "?CITYSTATEANDZIP",
                                   "?PHONEANDFAX", "?EMAIL", "?WEBADDRESS"};
// Same order as the positions and texts in form() and the captions in OpenReport.
const char* const kHeadings[] = {"?ITNOSTRING", "?STOCKNOSTRING", "?QUANTITYSTRING",
                                 "?UNITSTRING", "?LOCATIONSTRING", "?DESCRIPTIONSTRING"};

// There is no bounds check: i must be 0 to 6, as in the loops of header().
std::string line_of(const AddressLines& a, int i) {
    const std::string* v[] = {&a.company, &a.address, &a.address2, &a.address3, &a.city, &a.name, &a.phone};
    return *v[i];
}

// Remembers whether the walk gave a row at all.
class SeenRows : public RowSource {
public:
    // Keeps a reference to the caller's flag, so that flag must outlive the row source.
    SeenRows(std::unique_ptr<RowSource> rows, bool& seen) : rows_(std::move(rows)), seen_(seen) {}
    void set() override { rows_->set(); }
    void next() override {
        rows_->next();
        // The error code is read straight after the fetch, before another file call can replace
        // it. The flag is only ever set, so reaching the end of the rows does not undo it.
        if (rt::ERRORCODE() == 0) seen_ = true;
    }
    int64_t records() override { return rows_->records(); }

private:
    std::unique_ptr<RowSource> rows_;
    bool& seen_;
};

// An object serves a single run. The members that remember the current invoice, the memo and the
// seen row are never reset, so run() builds a new object for each list.
class PackingList : public ReportFrame {
public:
    // make_spec is static because the base class is built before any member of this one exists.
    // GLO.STARTUP is tested here and the answer kept, since AfterClose overwrites that global
    // before it calls the label procedures.
    explicit PackingList(Variant v)
        : ReportFrame(make_spec(v)), v_(v), invoice_no_(data::handed_document(&data::GlobalVars::INVOICENO)),
          // The tagged selection hands over its mode; a calling document offers its own labels.
          offer_labels_(v.tagged && GLO.STARTUP == data::Startup::TaggedPickLists),
          tag_user_(v.tagged ? ST::GETTAGUSR() : 0) {}

private:
    static ReportSpec make_spec(Variant v) {
        ReportSpec s;
        s.procedure = v.tagged ? (v.reverse ? "Prn:InvoicePickListTaggedReverse" : "Prn:InvoicePickListTagged")
                               : (v.reverse ? "Prn:InvoicePickListReverse" : "Prn:InvoicePickList");
        s.user_text = v.tagged ? "Printing Invoice Pick Lists" : "Printing Invoice Pick List";
        s.file_word = v.tagged ? "TagFile_" : "Invoice";
        s.files = {"CUSTOMER", "DESCRIPTION", "INVOICE", "SETREP", "SETUP"};
        if (v.tagged) s.files.push_back("TAGFILE_");
        // One invoice: a page with form and header even when it is not found. Tagged: nothing.
        s.empty_page = !v.tagged;
        s.documents = v.tagged;
        return s;
    }

    // The lambdas given to the controls capture this and read the members when a band prints. Row
    // can therefore change a text by assigning a member, without touching the control.
    void Layout(pr::Report& r) override {
        r.title = "InvoicePickList";
        r.set_body(479, 3656, 7490, 4938);
        form(r.form(458, 646, 7760, 9865));
        header(r.header(479, 656, 7510, 2729));
        // The group is told apart by the number in the INV buffer at the moment it is asked for.
        // Row relies on this when it puts the old number back to finish an invoice.
        pr::Break& invoice = r.add_break("invoice", [] { return pr::Value(int64_t(INV.InvoiceNo)); });
        pr::Band& memo = invoice.footer(1990);
        memo.at(271, 8448, 7219, 1990).at_page(271, 8448);
        memo.add_text("?INV:MEMOS", 375, 250, 5000, 1500)
            .use([this] { return pr::Value(memo_); })
            .font("Arial", 9, pr::FONT::bold)
            .grow(false)
            .hide();
        detail(invoice.detail("detail", 167));
        // An invoice without lines still prints its header and memo.
        invoice.detail("noline", 10).add_string("?NOLINE", 0, 0, 0, 0).font("Arial", 0);
        footer(r.footer(479, 10063, 7510, 385));
    }

    void form(pr::Band& f) {
        const bool rev = v_.reverse;
        // The letterhead stays clear of the widest logo, 2885 across. Reversed, the logo ends at
        // 52 + 2885 = 2937 and the text starts at 3042; in the normal layout the text ends at 52 +
        // 4427 = 4479 and the logo starts at 4573.
        const int head_x = rev ? 3042 : 52;
        f.add_string("?COMPANYNAME", head_x, rev ? 0 : -10, 4427, 250)
            .use([this] { return pr::Value(letterhead_.company); })
            .font("Arial", 12, pr::FONT::bold | pr::FONT::italic);
        const int rows_normal[] = {146, 281, 406, 542, 677, 813, 948};
        const int rows_reverse[] = {156, 292, 417, 552, 688, 823, 958};
        // The index is captured by value because the lambda runs when the form prints, long after
        // the loop has ended.
        for (int i = 0; i < 7; ++i)
            str(f, kLetterhead[i], head_x, rev ? rows_reverse[i] : rows_normal[i], 4427, 177)
                .use([this, i] { return pr::Value(letterhead_.lines[i]); });
        // Shares its corner with the logo, so it starts hidden and OpenReport shows it only when
        // no logo path is set.
        str(f, "?PACKINGLISTSTRING", rev ? 52 : 5063, v_.tagged && !rev ? 10 : 0, 2396, 323, "PACKING LIST")
            .font("Arial", 14, pr::FONT::bold)
            .hide();
        // The reverse layout has no ?IMAGE2. Code that picks an image by name must leave that one
        // out for reverse lists, as OpenReport does.
        if (rev) {
            f.add_image("?IMAGE1", 52, 21, 802, 802).hide();
            f.add_image("?IMAGE3", 52, 21, 2885, 802).hide();
        } else {
            f.add_image("?IMAGE1", 6656, 21, 802, 802).hide();
            f.add_image("?IMAGE2", 6656, 21, 802, 1188).hide();
            f.add_image("?IMAGE3", 4573, 21, 2885, 802).hide();
        }
        // A frame's caption is a string of its own: boxes draw no text.
        f.add_box("?GROUP1", 52, 1531, 3677, 1146);
        str(f, "?GROUP1:CAPTION", 152, 1551, 2000, 160, "SOLD TO");
        f.add_box("?GROUP2", 3792, 1531, 3677, 1146);
        str(f, "?GROUP2:CAPTION", 3892, 1551, 2000, 160, "SHIP TO");
        // Columns are laid out against the vertical lines below: the quantity heading ends at 1500
        // + 844 = 2344, just left of ?LINE11 at 2354. Moving a column means moving its line and
        // its field in detail() too.
        const int heading_x[] = {83, 292, 1500, 2375, 3167, 4833};
        const int heading_w[] = {177, 1188, 844, 771, 823, 2031};
        const char* heading_text[] = {"It #", "Stock #", "Quantity", "Unit", "Location", "Description"};
        // These English texts are only a start: OpenReport replaces them with the captions of the
        // report setup.
        for (int i = 0; i < 6; ++i)
            str(f, kHeadings[i], heading_x[i], 2750, heading_w[i], 177, heading_text[i]).center();
        f.add_box("?BOX4", 42, 2719, 7427, 5281);
        f.add_line("?LINE6", 42, 2958, 7423, 0);
        f.add_line("?LINE7", 281, 2719, 0, 5281);
        f.add_line("?LINE5", 1479, 2719, 0, 5281);
        f.add_line("?LINE11", 2354, 2719, 0, 5281);
        f.add_line("?LINE10", 3156, 2719, 0, 5281);
        f.add_line("?LINE8", 4000, 2719, 0, 5281);
        f.add_line("?LINE9", 7656, 3063, 100, 0);
        f.add_box("?BOX5", 42, 7990, 7425, 1458);
        f.add_box("?BOX6", 6667, 9438, 800, 242);
        str(f, "?PACKINGLISTBOTTOMSTRING", 292, 9490, 942, 183, "PACKING LIST");
    }

    void header(pr::Band& h) {
        // Only the normal list of a single invoice uses 3844; the other three variants share 3823.
        const int right_x = v_.tagged || v_.reverse ? 3823 : 3844;
        str(h, "?DATESTRING", 52, 1083, 615, 188, "Date:");
        // Bound to the address of the buffer field, so the control prints whatever INV holds when
        // the header is drawn.
        str(h, "?INV:DATE", 813, 1083, 844, 188).bind(&INV.Date);
        str(h, "?CUSTOMERNOSTRING", 52, 1219, 729, 188, "Customer #:");
        str(h, "?CUS:CUSTOMERNO", 813, 1219, 844, 188).bind(&CUS.CustomerNo);
        str(h, "?CUSTOMERTAXNO", 1573, 1219, 2200, 188).use([this] { return pr::Value(customer_tax_); }).hide();
        str(h, "?SALESIDSTRING", 52, 1354, 729, 188, "Sales ID#:");
        str(h, "?INV:SALESMANNO", 813, 1354, 844, 188).bind(&INV.SalesmanNo);
        str(h, "?TAXNOSTRING", right_x, 1083, 479, 188, "Tax #:").hide();
        str(h, "?SET:GSTNUMBER", 4354, 1083, 1521, 188).bind(&SET.GSTNUMBER).hide();
        str(h, "?ABNSTRING", right_x, 1219, 490, 188, "ABN:").hide();
        str(h, "?SET:ABNUMBER", 4354, 1219, 1521, 188).bind(&SET.ABNUMBER).hide();
        str(h, "?ORDERNOSTRING", right_x, 1375, 719, 188, "Order #:");
        str(h, "?INV:PONUMBER", 4490, 1354, 1958, 188).bind(&INV.POnumber).right().font("Arial", 12, pr::FONT::bold);
        str(h, "?INVOICENOSTRING", 5542, 1083, 1125, 188, "Invoice #:").right();
        str(h, "?INV:INVOICENO", 6615, 1063, 833, 188)
            .bind(&INV.InvoiceNo)
            .picture("@n08b")
            .right()
            .font("Arial", 12, pr::FONT::bold);
        // Both blocks share the same heights, so a sold-to line always stands beside its ship-to
        // counterpart.
        for (int i = 0; i < 7; ++i) {
            str(h, kSoldTo[i], 198, kBlockRows[i], 3156, 188).use([this, i] { return pr::Value(line_of(sold_, i)); });
            str(h, kShipTo[i], 3969, kBlockRows[i], 3156, 188).use([this, i] { return pr::Value(line_of(ship_, i)); });
        }
    }

    void detail(pr::Band& d) {
        str(d, "?DEC:ITEMNO", 52, 0, 219, 188).bind(&DEC.ItemNo).picture("@n3").right();
        d.add_text("?DEC:STOCKNO", 313, 0, 1135, 188).bind(&DEC.StockNo).font("Arial", 9, pr::FONT::bold);
        str(d, "?DEC:QUANTITY", 1563, 0, 760, 188).bind(&DEC.QUANTITY).right();
        str(d, "?BACKORDERSTRING", 1573, 146, 900, 188).use([this] { return pr::Value(backorder_); }).hide();
        str(d, "?DEC:PACKAGESIZE", 2385, 0, 760, 188).bind(&DEC.PACKAGESIZE);
        str(d, "?DEC:LOCATION", 3188, 0, 792, 188).bind(&DEC.LOCATION);
        // A text control rather than a string, because Row may add the serial number after a line
        // break.
        d.add_text("?DEC:DESCRIPTION", 4156, 0, 3100, 185).bind(&DEC.DESCRIPTION).font("Arial", 9, pr::FONT::bold);
    }

    void footer(pr::Band& f) {
        // The same split as in header(): the normal single list has its own positions and a
        // three-digit page picture, the other variants use two digits.
        const bool narrow = v_.tagged || v_.reverse;
        str(f, "?PAGESTRING", narrow ? 3354 : 3385, 63, 300, 175, "Page");
        str(f, "?REPORTPAGENO", narrow ? 3698 : 3719, 63, 200, 175)
            .use([this] { return pr::Value(int64_t(document_page())); })
            .picture(narrow ? "@n2" : "@n3")
            .center();
        str(f, "?OFSTRING", narrow ? 3854 : 3948, 63, 183, 175, "of").center();
        str(f, "?CPCSPGOFPGSTR", narrow ? 4042 : 4135, 63, 375, 208, "?PP?");
    }

    std::unique_ptr<RowSource> Rows() override {
        // The range fixes the first key field, the invoice number, which prime copies from INV for
        // each invoice. Clearing DEC first keeps values of the previous invoice's last line out of
        // the key.
        lines_.order(DEC_InvoiceNo_Key).range(1);
        auto prime = [] {
            DEC = {};
            DEC.InvoiceNo = INV.InvoiceNo;
        };
        // Leaves DEC.InvoiceNo at 0 for an invoice without lines, and Row takes that 0 as the sign
        // to print the empty band.
        auto clear = [] { DEC = {}; };
        if (v_.tagged) {
            // Two key fields are fixed, the user and the kind of tag, so the walk stays within
            // this user's invoice tags. The customer join is not marked as required, unlike the
            // invoice join.
            tags_.order(TF_PtrKey)
                .range(2)
                // A tag whose invoice is gone gives no row; the run goes on with the next tag.
                .join(INVOICE, INV_InvoiceNo_Key, [] { INV.InvoiceNo = TF_.Ptr; }, true)
                .join(CUSTOMER, CUS_CustomerNo_Key, [] { CUS.CustomerNo = INV.CustomerNo; });
            // The range takes its fixed values from the buffer, so they must be set before the
            // walk starts.
            TF_ = {};
            TF_.Usr = tag_user_;
            TF_.Tbl = int16_t(tags::TagInvoices);
            return std::make_unique<SeenRows>(std::make_unique<NestedRows>(tags_, lines_, prime, clear), seen_row_);
        }
        invoices_.order(INV_InvoiceNo_Key).range(1).join(CUSTOMER, CUS_CustomerNo_Key,
                                                         [] { CUS.CustomerNo = INV.CustomerNo; });
        // The number was taken over in the constructor. If no such invoice exists the walk gives
        // no row, seen_row_ stays false, and OpenReport blanks the buffers.
        INV = {};
        INV.InvoiceNo = invoice_no_;
        return std::make_unique<SeenRows>(std::make_unique<NestedRows>(invoices_, lines_, prime, clear), seen_row_);
    }

    void BeforeWindow() override {
        // Otherwise letterhead_ keeps its empty strings and the controls in the form print
        // nothing. SET and SER must already be loaded here.
        if (GLO.PRINTCHOICE == 0 && SER.PRINTNOHEADER == 0) letterhead_ = letterhead(SET, SER);
    }

    void OpenReport() override {
        pr::Report& r = report();
        // No invoice found: the page shows no record another run left in this thread's buffers.
        if (!seen_row_) INV = {}, CUS = {}, DEC = {};
        // Hides the frame and captions only; invoice_ship_to tests the same switch and returns an
        // empty block.
        if (!SER.PRINTSHIPPING) {
            r["?GROUP2"].hide();
            r["?GROUP2:CAPTION"].hide();
            for (const char* n : kShipTo) r[n].hide();
        }
        // Either switch takes away frames, headings and captions. With HIDEGRAPHICLINES the
        // captions beside the header values and the page number come back, while the frames and
        // column headings stay hidden. The hiding must come first, or it would undo the second
        // step.
        if (GLO.PRINTCHOICE == 1 || SER.HIDEGRAPHICLINES == 1) {
            for (const char* n : {"?GROUP1", "?GROUP1:CAPTION", "?GROUP2", "?GROUP2:CAPTION", "?BOX4", "?BOX5", "?BOX6", "?LINE5", "?LINE6", "?LINE7",
                                  "?LINE8", "?LINE10", "?LINE11", "?DATESTRING", "?INVOICENOSTRING",
                                  "?CUSTOMERNOSTRING", "?SALESIDSTRING", "?ORDERNOSTRING", "?PAGESTRING", "?OFSTRING"})
                r[n].hide();
            for (const char* n : kHeadings) r[n].hide();
            // Tells Row to leave the sales caption alone; without it the first invoice with a
            // salesman would show the caption again.
            sales_hidden_ = true;
            if (SER.HIDEGRAPHICLINES == 1) {
                for (const char* n : {"?DATESTRING", "?INVOICENOSTRING", "?CUSTOMERNOSTRING", "?PAGESTRING",
                                      "?ORDERNOSTRING", "?SALESIDSTRING"})
                    r[n].unhide();
                sales_hidden_ = false;
            }
        }
        // Despite its name, this field is used as the path of the logo image.
        const std::string logo = rt::CLIP(SER.NETWORKPATH);
        if (!logo.empty()) {
            // Size 2 has no image in the reverse layout, so it yields no pointer there; looking up
            // ?IMAGE2 would ask for a control that form() did not add.
            const char* image = SER.LOGOSIZE == 1                  ? "?IMAGE1"
                                : SER.LOGOSIZE == 2 && !v_.reverse ? "?IMAGE2"
                                : SER.LOGOSIZE == 3                ? "?IMAGE3"
                                                                   : nullptr;
            if (image) r[image].image(logo).unhide();
        } else {
            r["?PACKINGLISTSTRING"].unhide();
        }
        r["?PACKINGLISTBOTTOMSTRING"].set_text(bottom_caption(SER));
        r["?INVOICENOSTRING"].set_text(number_caption(SER));
        if (SER.ADDMEMOPICKLIST) r["?INV:MEMOS"].unhide();

        // The frames, headings and title take the language of the first row's customer.
        const Captions c = captions(SER, CUS.UseAlternateLanguage != 0);
        r["?INV:DATE"].set_picture(rt::CLIP(GLO.DATENAME));
        r["?DEC:QUANTITY"].set_picture(rt::CLIP(GLO.CURRENCYNAME2));
        r["?PACKINGLISTSTRING"].set_text(c.title);
        r["?GROUP1:CAPTION"].set_text(c.sold_to);
        r["?GROUP2:CAPTION"].set_text(c.ship_to);
        const std::string* headings[] = {&c.item_no, &c.stock_no, &c.quantity, &c.unit, &c.location, &c.description};
        for (int i = 0; i < 6; ++i) r[kHeadings[i]].set_text(*headings[i]);
    }

    void Row() override {
        pr::Report& r = report();
        if (v_.tagged) {
            // Going from invoice 101 to 102, INV already holds 102. The number is set back to 101
            // for end_document and then to 102 again. started_ keeps the first row from ending a
            // document that never began.
            if (started_ && INV.InvoiceNo != current_) {
                // The break and the page total belong to the invoice being finished.
                const int32_t next = INV.InvoiceNo;
                INV.InvoiceNo = current_;
                end_document();
                INV.InvoiceNo = next;
            }
            current_ = INV.InvoiceNo;
            started_ = true;
        }
        // The memo is kept in a member because the footer of an invoice prints after INV has moved
        // on to the next one. It must change only after end_document, or the finished invoice
        // would carry its successor's memo. memo_set_ covers an invoice number of 0, which equals
        // the initial memo_for_.
        if (memo_for_ != INV.InvoiceNo || !memo_set_) {
            memo_for_ = INV.InvoiceNo;
            memo_set_ = true;
            memo_ = SER.PRINTTOTALITEMS ? memo_with_total_items(INV.Memos, INV.TOTALITEMS) : INV.Memos;
        }
        sold_ = customer_sold_to(CUS, SET, SER);
        ship_ = invoice_ship_to(INV, SET, SER);

        const Captions c = captions(SER, CUS.UseAlternateLanguage != 0);
        // Controls keep their state from one invoice to the next, so both cases are set: a blank
        // salesman hides the caption and the next filled one brings it back.
        if (!sales_hidden_) {
            if (blank(INV.SalesmanNo)) {
                r["?SALESIDSTRING"].hide();
            } else {
                r["?SALESIDSTRING"].set_text(c.sales_id);
                r["?SALESIDSTRING"].unhide();
            }
        }
        // Emptied rather than hidden or shown, so that a caption hidden by OpenReport stays
        // hidden.
        r["?ORDERNOSTRING"].set_text(blank(INV.POnumber) ? std::string() : c.order_no);

        const TaxNumbers t = tax_numbers(SER, SET, c, CUS.TaxNumber);
        // These are shown but never hidden again, which holds because they depend on the setup
        // alone. The customer's own number can differ per invoice, so its line is switched both
        // ways.
        if (t.company) {
            r["?TAXNOSTRING"].set_text(t.tax_caption);
            r["?TAXNOSTRING"].unhide();
            r["?SET:GSTNUMBER"].unhide();
        }
        if (t.second) {
            r["?ABNSTRING"].set_text(t.second_caption);
            r["?ABNSTRING"].unhide();
            r["?SET:ABNUMBER"].unhide();
        }
        customer_tax_ = t.customer;
        if (customer_tax_.empty()) r["?CUSTOMERTAXNO"].hide();
        else r["?CUSTOMERTAXNO"].unhide();

        if (DEC.InvoiceNo == 0) {
            r.PRINT("noline");
            return;
        }
        // The control is bound to the buffer, so the serial number is added there. This counts on
        // a fresh fetch before the next call: running Row twice on one fetched line would add the
        // serial twice.
        DEC.DESCRIPTION = description_with_serial(DEC.DESCRIPTION, DEC.SERIALNO);
        backorder_ = backorder_note(DEC.AMOUNTBACKORDERED, SER.DISPLAYBACKORDER != 0);
        if (backorder_.empty()) r["?BACKORDERSTRING"].hide();
        else r["?BACKORDERSTRING"].unhide();
        r.PRINT("detail");
    }

    void AfterClose(const Outcome& o) override {
        // Labels follow a list that was printed: not a cancel, not a read error, not a preview
        // closed without printing.
        if (!offer_labels_ || o.response != 1 || o.read_error || o.cancelled) return;
        // One of two procedures prints both address and shipping labels; GLO.STARTUP, set just
        // before the call, tells it which kind is wanted.
        const char* customer_label = SER.UPSCSVALUE ? "PRN:CUSTOMERLABELWITHBARCODE" : "PRN:CUSTOMERLABEL";
        bool customer = false;
        // The address label wins when both switches are on, so a run never prints both kinds of
        // customer label.
        if (SER.PRINTCUSTOMERADDRESSLABEL) {
            ask("Please insert blank Address Labels at this time! |Then click on Ok to print.");
            GLO.STARTUP = data::Startup::CustomerAddressLabels;
            call_by_name(customer_label);
            customer = true;
        } else if (SER.PRINTCUSTOMERSHIPPINGLABEL) {
            ask("Please insert blank Shipping Labels at this time! |Then click on Ok to print.");
            GLO.STARTUP = data::Startup::CustomerShippingLabels;
            call_by_name(customer_label);
            customer = true;
        }
        // The reverse tagged lists offer one kind of label only.
        if (SER.PRINTINVOICELABELS && !(v_.tagged && v_.reverse && customer)) {
            ask("Please insert blank Inventory Labels at this time! |Then click on Ok to print.");
            call_by_name("PRN:INVOICELABEL");
        }
    }

    // The answer is not looked at, so the prompt waits for the user but cannot call the labels
    // off.
    static void ask(const std::string& text) { rt::MESSAGE(text, "Excuse me...", rt::Icon::Asterisk); }

    Variant v_;
    int32_t invoice_no_ = 0;
    bool offer_labels_ = false;
    int32_t tag_user_ = 0;
    // A run walks lines_ inside either invoices_ or tags_, never inside both.
    fs::View invoices_{INVOICE};
    fs::View tags_{TAGFILE_};
    fs::View lines_{DESCRIPTION};

    Letterhead letterhead_;
    AddressLines sold_, ship_;
    std::string customer_tax_, backorder_, memo_;
    int32_t memo_for_ = 0;
    bool memo_set_ = false;
    bool sales_hidden_ = false;
    int32_t current_ = 0;
    bool started_ = false;
    // Written by SeenRows through a reference, so the object must stay in place while the row
    // source lives.
    bool seen_row_ = false;
};

void run(Variant v) {
    PackingList list(v);
    list.Run();
}

}  // namespace

}  // namespace reports::packing

void PRN_INVOICEPICKLIST() { reports::packing::run({false, false}); }
void PRN_INVOICEPICKLISTREVERSE() { reports::packing::run({false, true}); }
void PRN_INVOICEPICKLISTTAGGED() { reports::packing::run({true, false}); }
void PRN_INVOICEPICKLISTTAGGEDREVERSE() { reports::packing::run({true, true}); }

namespace {
// The constant exists for its initializer, which registers the procedures during static
// initialization. The names are what call_by_name style callers look up, so renaming one breaks
// them without a compile error.
const bool registered = [] {
    rt::register_procedure({"PRN:INVOICEPICKLIST", "", "", PRN_INVOICEPICKLIST});
    rt::register_procedure({"PRN:INVOICEPICKLISTREVERSE", "", "", PRN_INVOICEPICKLISTREVERSE});
    rt::register_procedure({"PRN:INVOICEPICKLISTTAGGED", "", "", PRN_INVOICEPICKLISTTAGGED});
    rt::register_procedure({"PRN:INVOICEPICKLISTTAGGEDREVERSE", "", "", PRN_INVOICEPICKLISTTAGGEDREVERSE});
    return true;
}();
}  // namespace
