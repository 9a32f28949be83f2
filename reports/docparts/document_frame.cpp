/*
 * Turns a DocumentDecl, a table of positions, captions, keys and callbacks, into a printed
 * customer or vendor document, for one number or for a tagged batch. Layout builds the bands and
 * binds their controls to entries in texts_ and amounts_; later steps change what prints by
 * assigning to those entries. Rows joins documents, party and lines into one stream, and Row
 * notices a change of document number, closes the old document with its totals and opens the next.
 * AfterWalk closes the last one, since no further row does it. Complete then marks what went out,
 * and AfterClose starts the mail or refreshes the tags.
 */
#include "reports/docparts/document_frame.h"

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/handover.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "data/tags/tag_user.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "reports/frame/calls.h"

namespace reports::docparts {

using rt::CLIP;

// ---------------- the run ----------------

namespace {

// Runs parallel to kLetterheadSlots, to line_y in the declaration and to the lines of Letterhead:
// index i means the same printed line in the four of them.
const char* const kLetterhead[] = {"?ADDRESSLINE", "?ADDRESSLINE2", "?ADDRESSLINE3", "?CITYSTATEANDZIP",
                                   "?PHONEANDFAX",  "?EMAIL",        "?WEBADDRESS"};
// The order must match the one party_lines fills for a customer. The phone has to stay last,
// because a memo hides the first six entries and leaves the seventh.
const char* const kCustomerBlock[] = {"?GLO:CUSTOMERCOMPANY",         "?GLO:CUSTOMERADDRESS", "?GLO:CUSTOMERADDRESS2",
                                      "?GLO:CUSTOMERADDRESS3",        "?GLO:CUSTOMERCITYSTATEANDZIP",
                                      "?GLO:CUSTOMERNAME",            "?GLO:CUSTOMERPHONENO"};
const char* const kVendorBlock[] = {"?GLO:VENDORNAME",     "?GLO:VENDORADDRESS",         "?GLO:VENDORADDRESS2",
                                    "?GLO:VENDORADDRESS3", "?GLO:VENDORCITYSTATEANDZIP", "?GLO:VENDORPOCNAME",
                                    "?GLO:VENDORPHONENO"};
const char* const kShipBlock[] = {"?GLO:SHIPPINGCOMPANY",         "?GLO:SHIPPINGADDRESS", "?GLO:SHIPPINGADDRESS2",
                                  "?GLO:SHIPPINGADDRESS3",        "?GLO:SHIPPINGCITYSTATEANDZIP",
                                  "?GLO:SHIPPINGNAME",            "?GLO:SHIPPINGPHONENO"};
// Slots are named by position, not by party, so Row can fill the block without knowing whether
// customer or vendor controls are bound to it.
const char* const kPartySlots[] = {"party0", "party1", "party2", "party3", "party4", "party5", "party6"};
const char* const kShipSlots[] = {"ship0", "ship1", "ship2", "ship3", "ship4", "ship5", "ship6"};
const char* const kLetterheadSlots[] = {"letterhead0", "letterhead1", "letterhead2", "letterhead3",
                                        "letterhead4", "letterhead5", "letterhead6"};

// The two options form an index from 0 to 3: reverse adds 1 and tagged adds 2, so a tagged reverse
// run gets 3, "TaggedReverse". The declaration's user_text array is read with the same index and
// must keep that order.
ReportSpec spec_of(const DocumentDecl& d, DocumentOptions o) {
    const int v = (o.tagged ? 2 : 0) + (o.reverse ? 1 : 0);
    const char* const variant[] = {"", "Reverse", "Tagged", "TaggedReverse"};
    ReportSpec r;
    r.procedure = procedure_name("Prn:", d.kind, variant[v]);
    r.user_text = d.run.user_text[v];
    r.file_word = o.tagged ? "TagFile_" : d.run.file_word;
    r.files = o.tagged ? d.run.tagged_files : d.run.files;
    r.documents = true;
    // An untagged run asks for a page even when no row turns up; a tagged run does so only if its
    // kind declares it.
    r.empty_page = !o.tagged || d.run.tagged_empty_page;
    // A batch of many documents is not held to the timer's pace; the window still answers.
    r.tick_budget_ms = 60;
    return r;
}

// Tries the requested currency type first, then the caller's fallback, then the plain "x,xxx.xx"
// type. That last lookup is dereferenced unchecked, so number_pictures must go on knowing this
// type.
routines::NumberPictures pictures_for(const std::string& type, const std::string& symbol, bool after,
                                      const routines::NumberPictures* fallback) {
    if (auto p = routines::number_pictures(type, symbol, after)) return *p;
    if (fallback) return *fallback;
    return *routines::number_pictures("x,xxx.xx", symbol, after);
}

const char* const* party_block(data::Party party) {
    return party == data::Party::Customer ? kCustomerBlock : kVendorBlock;
}

// The party's seven lines in print order.
void party_lines(data::Party party, std::string out[7]) {
    // Both branches give seven strings in the order of the control tables: name or company, three
    // address lines, city, contact, phone. The vendor's contact is composed by
    // vendor_contact_line, which also needs the service settings.
    if (party == data::Party::Customer) {
        const routines::AddressBlock b = routines::customer_block(CUS, SET, SER);
        const std::string lines[7] = {b.company, b.address, b.address2, b.address3, b.city, b.name, b.phone};
        for (int i = 0; i < 7; ++i) out[i] = lines[i];
        return;
    }
    const routines::AddressBlock v = routines::vendor_block(VEN, SET);
    const std::string lines[7] = {v.name, v.address, v.address2, v.address3, v.city,
                                  routines::vendor_contact_line(VEN, SER), v.phone};
    for (int i = 0; i < 7; ++i) out[i] = lines[i];
}

// The flags tell whether the item, quantity and unit columns are in use. With it true and q false,
// ItemNoQuantity gives true while ItemAndQuantity and NoItem give false, so exactly one of the
// three stock cells shows.
bool shows_column(When when, bool it, bool q, bool u) {
    switch (when) {
    case When::Item: return it;
    case When::NoItem: return !it;
    case When::ItemAndQuantity: return it && q;
    case When::ItemNoQuantity: return it && !q;
    case When::Quantity: return q;
    case When::NoQuantity: return !q;
    case When::Unit: return u;
    // NoUnit leaves the switch for the shared return below, which gives the function a value on
    // every path.
    case When::NoUnit: break;
    }
    return !u;
}

}  // namespace

// Takes the run's parameters out of the globals at once, because they are reused later: OpenReport
// clears THREADNO for a memo and customer_labels overwrites STARTUP. After construction, use
// startup, number_ and batch_ instead of reading those globals again.
DocumentFrame::DocumentFrame(const DocumentDecl& decl, DocumentOptions options)
    : ReportFrame(spec_of(decl, options)),
      startup(GLO.STARTUP),
      decl_(decl),
      opt_(options),
      number_(data::handed_document(decl.kind.handed)),
      batch_(GLO.THREADNO == 1),
      documents_file_(thread_file(decl.kind.file)),
      documents_(documents_file_),
      tags_(TAGFILE_),
      lines_(thread_file(decl.kind.lines)) {}

// ---------------- layout ----------------

void DocumentFrame::add(pr::Band& band, const Item& it) {
    // The text field has three uses: the literal to print for a Fixed item, the suffix of a
    // caption, or the slot name of a bound value. Only the first may be handed to the control as
    // its content.
    const char* fixed = it.what == Item::Shows::Fixed ? it.text : "";
    pr::Control* c = nullptr;
    switch (it.kind) {
    case pr::Kind::Text: c = &band.add_text(it.name, it.x, it.y, it.w, it.h, fixed); break;
    case pr::Kind::Box: c = &band.add_box(it.name, it.x, it.y, it.w, it.h); break;
    case pr::Kind::Line: c = &band.add_line(it.name, it.x, it.y, it.w, it.h); break;
    case pr::Kind::Image: c = &band.add_image(it.name, it.x, it.y, it.w, it.h); break;
    default: c = &band.add_string(it.name, it.x, it.y, it.w, it.h, fixed); break;
    }
    // Without a slot name the control's own name is the key. Items that name the same slot share
    // one value, as the two description cells do. The control holds the address of the map entry,
    // so entries may be reassigned but must not be erased while the report exists.
    const std::string slot = it.text ? it.text : it.name;
    switch (it.what) {
    case Item::Shows::Caption:
        // Remembered so that captions() can write the text again when the language changes between
        // documents; the third member is the suffix put after the caption.
        captioned_.push_back({it.name, it.caption, it.text});
        c->bind(&texts_[it.name]);
        break;
    case Item::Shows::Text: c->bind(&texts_[slot]); break;
    case Item::Shows::Amount: c->bind(&amounts_[slot]); break;
    case Item::Shows::Field: c->use(it.source); break;
    case Item::Shows::Page: c->use([this] { return pr::Value(int64_t(document_page())); }); break;
    default: break;
    }
    if (it.kind == pr::Kind::String || it.kind == pr::Kind::Text) c->font(it.face, it.points, it.style);
    if (it.just == pr::Just::Right) c->right();
    if (it.just == pr::Just::Center) c->center();
    if (it.picture) c->picture(it.picture);
    if (!it.grows) c->grow(false);
    if (it.hidden) c->hide();
}

// Adds in list order, so the order within a declaration is the order in which the band receives
// its controls.
void DocumentFrame::add(pr::Band& band, const Items& items) {
    for (const Item& it : items) add(band, it);
}

// Builds the page form with both the title and the logo images in place but hidden. logo_or_title
// later decides which of them appears.
void DocumentFrame::form_band(pr::Report& r) {
    const bool rev = opt_.reverse;
    pr::Band& form = r.form(0, 0, 8500, 11000);
    const LetterheadAt& l = decl_.letterhead;
    const int x = rev ? l.reverse_x : l.x;
    add(form, string_at("?COMPANYNAME", x, l.y, l.w, l.h).shows_text("company").size(12, pr::FONT::bold | pr::FONT::italic));
    for (int i = 0; i < 7; ++i)
        add(form, string_at(kLetterhead[i], x, l.line_y[i], l.line_w, l.line_h).shows_text(kLetterheadSlots[i]));
    const TitleAt& t = decl_.title_at;
    const Item title = string_at(t.name, rev ? t.reverse_x : t.x, t.y, t.w, t.h).shows_text("title").size(t.points, pr::FONT::bold).hide();
    // The reverse layout anchors the title at its left edge, so right alignment is applied to the
    // normal layout alone.
    add(form, rev ? title : title.right());
    add(form, image_at("?IMAGE1", rev ? t.reverse_x : t.small_x, t.y, 802, 802).hide());
    // This image exists only in a normal layout whose declaration asks for a tall logo. Code that
    // touches it must look it up with control() and test for null.
    if (t.tall && !rev) add(form, image_at("?IMAGE2", t.small_x, t.y, 802, 1188).hide());
    add(form, image_at("?IMAGE3", rev ? t.reverse_x : t.wide_x, t.y, 2885, 802).hide());
    const GroupsAt& g = decl_.groups;
    for (int i = 0; i < 2; ++i) {
        add(form, box_at(i ? "?GROUP2" : "?GROUP1", g.x[i], g.y, g.w, g.h));
        // The name must be the box's name plus ":CAPTION", since show() builds it that way to hide
        // a box and its caption together.
        add(form, string_at(i ? "?GROUP2:CAPTION" : "?GROUP1:CAPTION", g.x[i] + 100, g.y + 20, 2000, 160).captioned(g.caption[i]).bold());
    }
    const HeadingsAt& h = decl_.headings;
    // Names, captions and h.at are matched by index. The stock heading takes its name from the
    // declaration, so other code must refer to it through h.stock_name.
    const char* names[7] = {"?ITNOSTRING", h.stock_name, "?QUANTITYSTRING", "?UNITSTRING", "?DESCRIPTIONSTRING",
                            "?PRICESTRING", "?AMOUNTSTRING"};
    const Caption captions[7] = {DOC_CAPTION(ITNOSTRING),       h.stock_caption,          DOC_CAPTION(QUANTITYSTRING),
                                 DOC_CAPTION(UNITSTRING),       DOC_CAPTION(DESCRIPTIONSTRING), DOC_CAPTION(PRICESTRING),
                                 DOC_CAPTION(AMOUNTSTRING)};
    for (int i = 0; i < 7; ++i) add(form, string_at(names[i], h.at[i][0], h.y, h.at[i][1], 170).captioned(captions[i]).bold());
    add(form, decl_.form);
}

namespace {

// Each figure's caption control, its caption (or fixed text) and its value control.
struct StandardTotal {
    const char* caption_name;
    Caption caption;
    const char* fixed;
    const char* value;
};
// The table is indexed by the numeric value of Figure, so its rows must stay in the order of that
// enum; a new figure needs a row at the same position. Owed and Credit share the value control
// "?AMOUNTDUE", so a kind listing both needs a different value name on one of its lines.
const StandardTotal& standard(Figure f) {
    static const StandardTotal t[] = {
        {"?SUBTOTALSTRING", DOC_CAPTION(SUBTOTALSTRING), nullptr, "?SUBTOTALAMOUNT"},
        {"?DISCSTRING", DOC_CAPTION(DISCSTRING), nullptr, "?DISCOUNT:2"},
        {"?DISCTOTALSTRING", DOC_CAPTION(DISCTOTALSTRING), nullptr, "?DISCOUNTSUBTOTAL"},
        {"?LABORSTRING", DOC_CAPTION(LABORSTRING), nullptr, "?LABOR"},
        {"?SHIPPINGSTRING", DOC_CAPTION(SHIPPINGSTRING), nullptr, "?SHIPPINGAMOUNT"},
        {"?CODSTRING", {}, "COD:", "?CODCHARGE"},
        {"?STATETAXSTRING", DOC_CAPTION(STATETAXSTRING), nullptr, "?TAX"},
        {"?GSTSTRING", DOC_CAPTION(GSTSTRING), nullptr, "?GST"},
        {"?CITYTAXSTRING", DOC_CAPTION(CITYTAXSTRING), nullptr, "?CITYTAX"},
        {"?TOTALSTRING", DOC_CAPTION(TOTALSTRING), nullptr, "?TOTALDUE"},
        {"?PAIDSTRING", DOC_CAPTION(PAIDSTRING), nullptr, "?AMOUNTPAID"},
        {"?TOTALDUESTRING", DOC_CAPTION(TOTALDUESTRING), nullptr, "?AMOUNTDUE"},
        {"?TOTALCREDITSTRING", DOC_CAPTION(TOTALCREDITSTRING), nullptr, "?AMOUNTDUE"},
    };
    return t[size_t(f)];
}
// Gives the control name, which is also the key in amounts_: totals_band binds without a slot
// name, and totals() writes through this same function. Both must use it or an override would
// leave the printed amount unset.
const char* value_name(const TotalLine& line) { return line.value ? line.value : standard(line.figure).value; }

}  // namespace

void DocumentFrame::totals_band(pr::Report& r) {
    const TotalsDecl& t = decl_.totals;
    pr::Band& band = r.detail("totals", t.height);
    // A negative page_x means the band flows after the lines; zero or more pins it to a fixed
    // place on the page.
    if (t.page_x >= 0) band.at_page(t.page_x, t.page_y);
    add(band, t.memo.shows_text("memo"));
    for (const TotalLine& line : t.lines) {
        const StandardTotal& st = standard(line.figure);
        const Item c = string_at(st.caption_name, t.caption_x, line.y, t.caption_w, 150).right().bold();
        // A line with fixed text is left out of captioned_, so a change of language does not alter
        // it.
        add(band, st.fixed ? c.says(st.fixed) : c.captioned(st.caption));
        add(band, string_at(value_name(line), t.value_x, line.y, t.value_w, 150).shows_amount().pic(line.picture).right());
    }
}

// Lays the alternative cells of a line into one band: three for the stock and two for the
// description. The extra ones start hidden, and columns() picks the cell to show according to
// which headings are blank.
void DocumentFrame::line_bands(pr::Report& r) {
    const LineAt& l = decl_.line;
    auto at = [](pr::Kind kind, const Cell& c, int h) {
        Item i = (kind == pr::Kind::Text ? text_at : string_at)(c.name, c.x, 0, c.w, h);
        // A cell with a source reads its value through that source; one without it is bound by the
        // caller, as the description, price and amount cells are.
        return c.source ? i.shows(c.source) : i;
    };
    const pr::Kind stock = l.stock_wraps ? pr::Kind::Text : pr::Kind::String;
    const Item item = at(pr::Kind::String, l.item, l.height).pic("@n3");
    add(r.detail("line", l.height),
        Items{l.item_centered ? item.center() : item.right(), at(stock, l.stock[0], l.height),
              at(pr::Kind::String, l.stock[1], l.height).hide(), at(stock, l.stock[2], l.height).hide(),
              at(pr::Kind::String, l.quantity, l.height).right(), at(pr::Kind::String, l.unit, l.height),
              at(pr::Kind::Text, l.description[0], l.height).shows_text("description"),
              at(pr::Kind::Text, l.description[1], l.height).shows_text("description").hide(),
              l.price.source ? at(pr::Kind::String, l.price, l.height).right()
                             : at(pr::Kind::String, l.price, l.height).shows_amount("price").right(),
              at(pr::Kind::String, l.amount, l.height).shows_amount("amount").right()} +
            l.more);
    for (const BandDecl& b : decl_.companions) add(r.detail(b.name, b.height), b.items);
    // Has the height of a line but no controls; Row prints it as a spacer when ADDBLANKITEMLINE is
    // set.
    r.detail("blank", l.height);
}

// Creates the bands in a fixed order and calls the kind's layout() last, so that hook can find and
// adjust controls already built.
void DocumentFrame::Layout(pr::Report& r) {
    r.title = decl_.run.title[opt_.tagged ? 1 : 0];
    r.set_body(decl_.body[0], decl_.body[1], decl_.body[2], decl_.body[3]);
    form_band(r);
    const HeaderDecl& hd = decl_.header;
    pr::Band& head = r.header(hd.at[0], hd.at[1], hd.at[2], hd.at[3]);
    const auto& a = hd.addresses;
    const char* const* party = party_block(decl_.kind.party);
    Items blocks;
    for (int i = 0; i < 7; ++i) {
        // Line i sits i steps of dy below the block's top, so the fourth line, i = 3, is at a.y +
        // 3 * a.dy. Party and ship-to lines share this height and stay level with each other.
        blocks.push_back(string_at(party[i], a.party_x, a.y + i * a.dy, a.w, a.h).shows_text(kPartySlots[i]));
        blocks.push_back(string_at(kShipBlock[i], a.ship_x, a.y + i * a.dy, a.w, a.h).shows_text(kShipSlots[i]));
    }
    // The declaration decides whether the address blocks go into the header before or after its
    // other items.
    add(head, a.first ? blocks + hd.items : hd.items + blocks);
    line_bands(r);
    totals_band(r);
    const int* f = decl_.footer_at;
    add(r.footer(f[0], f[1], f[2], f[3]), decl_.footer);
    layout(r);
}

// ---------------- rows ----------------

std::unique_ptr<RowSource> DocumentFrame::Rows() {
    // Sets up an outer walk over documents, or over tags, and an inner walk over the lines of the
    // current one. NestedRows receives prime_lines to point the inner range at each document and
    // clear_lines for the line record.
    const RowsDecl& w = decl_.rows;
    const bool customer = decl_.kind.party == data::Party::Customer;
    // No document, or one without its party: the main language.
    if (customer) CUS = {};
    else VEN = {};
    rt::file::File& party = customer ? CUSTOMER : VENDOR;
    lines_.order(*w.lines_key).range(1);
    if (opt_.tagged) {
        TF_ = {};
        // User and tag list are filled in before the two-field range is asked for, which keeps the
        // walk to this user's tags for this kind of document.
        TF_.Usr = ST::GETTAGUSR();
        TF_.Tbl = decl_.kind.tag_list;
        tags_.order(TF_PtrKey).range(2);
        // A tag whose document is gone has nothing to print.
        tags_.join(documents_file_, *w.document_key, w.from_tag, true);
        tags_.join(party, *w.party_key, w.to_party);
        return std::make_unique<NestedRows>(tags_, lines_, w.prime_lines, w.clear_lines);
    }
    // Puts the wanted number in place for the one-field range below, so the outer walk covers that
    // document alone.
    w.seek(number_);
    documents_.order(*w.document_key).range(1);
    documents_.join(party, *w.party_key, w.to_party);
    return std::make_unique<NestedRows>(documents_, lines_, w.prime_lines, w.clear_lines);
}

// A setting of zero or less still prints one copy; 3 gives 3.
int DocumentFrame::Copies() {
    const int32_t copies = SER.*decl_.kind.copies;
    return copies > 0 ? int(copies) : 1;
}

// "Print all Invoices, CMs, POs as PDF's" makes a plain Print a PDF run too; only a run asked
// for as a mail (GLO:SENDEMAIL) is mailed and marked as e-mailed.
bool DocumentFrame::EmailRun() {
    // Set here as a side effect and read by Complete and AfterClose. With SENDEMAIL 0 and
    // PRINTONLYPDF on, an untagged run is a PDF run with pdf_only_ true; with SENDEMAIL set it is
    // a PDF run with pdf_only_ false. A tagged run is neither.
    pdf_only_ = !opt_.tagged && GLO.SENDEMAIL == 0 && SER.PRINTONLYPDF;
    return !opt_.tagged && (GLO.SENDEMAIL != 0 || SER.PRINTONLYPDF);
}

std::string DocumentFrame::PdfPath() { return pdf_path(decl_.kind, number_); }

std::string DocumentFrame::memo(const Facts& f) { return memo_with_items(f.memo, f.total_items); }

// Depends on PRINTCHOICE, which OpenReport may change for a memo. After that point memo_mode_ is
// the value to test, not this function.
bool DocumentFrame::memo_run() const { return GLO.PRINTCHOICE == 0 && startup == 5; }

void DocumentFrame::BeforeWindow() {
    // The company's own pictures are kept apart because Row falls back on them for a document
    // whose currency type is unknown, whatever currency the document before it used.
    company_pictures_ = pictures_for(SET.DISPLAYCURRENCYTYPE, SET.CURRENCYSYMBOL, SET.CURRENCYLOCATION != 0, nullptr);
    pics_ = company_pictures_;
    date_picture_ = routines::date_picture(SET.DISPLAYDATENAME).value_or(GLO.DATENAME.empty() ? std::string("@d02b")
                                                                                             : std::string(GLO.DATENAME));
    // A PDF run carries the letterhead even if a print on paper would leave it off. When neither
    // condition holds, the slots are not filled here.
    if ((GLO.PRINTCHOICE == 0 && SER.PRINTNOHEADER == 0) || email_run()) {
        const Letterhead h = letterhead(SET, SER);
        texts_["company"] = h.company;
        for (int i = 0; i < 7; ++i) texts_[kLetterheadSlots[i]] = h.lines[i];
    }
    // Drops the address held in the global until begin_document sets the one belonging to the
    // document being printed. A batch leaves the global alone at this point.
    if (email_run() && !batch_) set_party_email("");
}

void DocumentFrame::set_party_email(const std::string& address) {
    if (decl_.kind.party == data::Party::Customer) GLO.CUSTOMEREMAILADDRESS = address;
    else GLO.VENDOREMAILADDRESS = address;
}

// ---------------- opening ----------------

void DocumentFrame::OpenReport() {
    // Settles what stays the same for the run: memo or normal form, stationery, and ship-to group.
    // The captions must be written before columns() runs, because it judges a column by whether
    // its heading text is empty.
    pr::Report& r = report();
    // A document that is not there still prints its form with the captions.
    const bool alt = current().alternate;
    memo_mode_ = memo_run();
    if (memo_mode_ && GLO.PRINTCHOICE == 0) {
        memo_opening();
        // A letter without addresses: the party's block but its phone, and the ship-to block.
        const char* const* party = party_block(decl_.kind.party);
        for (int i = 0; i < 7; ++i) {
            // Index 6 is the phone, the one line of the party block that a memo keeps.
            if (i < 6) r[party[i]].hide();
            r[kShipBlock[i]].hide();
        }
        for (const char* n : decl_.memo_hides) r[n].hide();
        text("?GLO:MEMOS") = CLIP(GLO.MEMOS);
        if (!text("?GLO:MEMOS").empty()) r["?GLO:MEMOS"].unhide();
        // From here memo_run() can give a different answer, so memo_mode_ was stored first. batch_
        // is unaffected by clearing THREADNO because the constructor had already read it.
        GLO.PRINTCHOICE = GLO.THREADNO;
        GLO.THREADNO = 0;
    } else if ((GLO.PRINTCHOICE == 1 || SER.HIDEGRAPHICLINES) && !email_run()) {
        // A PDF for e-mail keeps its lines and captions: it is read on screen, not on stationery.
        stationery();
    }
    if (!(SER.*decl_.ship_setting)) show("?GROUP2", false);
    captions(alt);
    columns();
    captioned(alt);
}

// Preprinted stationery loses both rules and captions. With HIDEGRAPHICLINES the captions come
// back, except those in plain_paper_hides, while the rules stay hidden. That setting wins even
// when PRINTCHOICE is 1.
void DocumentFrame::stationery() {
    for (const char* n : decl_.stationery_hides) show(n, false);
    lines_hidden_ = true;
    set_captions_shown(false);
    if (SER.HIDEGRAPHICLINES) {
        set_captions_shown(true);
        for (const char* n : decl_.plain_paper_hides) on(n, false);
    }
}

void DocumentFrame::set_captions_shown(bool shown) {
    for (const char* n : decl_.stationery_captions) on(n, shown);
    // Recorded because columns() and Row show headings and the salesman's caption again later, and
    // would otherwise undo the hiding.
    captions_hidden_ = !shown;
}

// Rewrites the declared captions in the chosen language. Changes made by captioned() or totals()
// are overwritten, so those steps have to come after this one.
void DocumentFrame::captions(bool alternate) {
    for (const Captioned& c : captioned_) texts_[c.name] = c.caption.text(alternate) + (c.suffix ? c.suffix : "");
}

// Returns the bare caption, without the suffix that captions() adds. Asking for a name the
// declaration does not caption throws, which exposes a misspelt name at once.
std::string DocumentFrame::caption(const std::string& name, bool alternate) const {
    for (const Captioned& c : captioned_)
        if (c.name == name) return c.caption.text(alternate);
    throw std::out_of_range("no caption " + name);
}

// Columns whose heading is blank make room for their neighbours.
void DocumentFrame::columns() {
    pr::Report& r = report();
    const HeadingsAt& h = decl_.headings;
    const LineAt& l = decl_.line;
    const bool it = !text("?ITNOSTRING").empty(), q = !text("?QUANTITYSTRING").empty(), u = !text("?UNITSTRING").empty();
    // True just for headings that stationery() removed on plain paper, so that a heading with text
    // is not brought back here.
    auto plain_paper_hidden = [&](const char* name) {
        if (!lines_hidden_ || !SER.HIDEGRAPHICLINES) return false;
        for (const char* n : decl_.plain_paper_hides)
            if (std::string(n) == name) return true;
        return false;
    };
    using P = ColumnPart;
    std::vector<ColumnPart> parts = {
        {"?ITNOSTRING", When::Item, P::Heading},      {"?QUANTITYSTRING", When::Quantity, P::Heading},
        {"?UNITSTRING", When::Unit, P::Heading},      {h.rules[0], When::Item, P::Rule},
        {h.rules[1], When::Quantity, P::Rule},        {h.rules[2], When::Unit, P::Rule},
        {l.item.name, When::Item},                    {l.quantity.name, When::Quantity},
        {l.unit.name, When::Unit},                    {l.stock[0].name, When::ItemAndQuantity},
        {l.stock[1].name, When::ItemNoQuantity},      {l.stock[2].name, When::NoItem},
        {l.description[0].name, When::Unit},          {l.description[1].name, When::NoUnit}};
    // The kind's extra parts follow the standard ones, so for a control named in both lists the
    // extra entry decides.
    parts.insert(parts.end(), h.more.begin(), h.more.end());
    for (const ColumnPart& p : parts) {
        bool v = shows_column(p.when, it, q, u);
        // The column test alone settles cells. A heading must also not have been removed for
        // stationery, and a rule must not have been hidden with the other lines.
        if (p.role == P::Heading) v = v && !captions_hidden_ && !plain_paper_hidden(p.name);
        if (p.role == P::Rule) v = v && !lines_hidden_;
        on(p.name, v);
    }
    // Position 1 applies when there is no item column, whatever the quantity; position 2 when
    // there is an item but no quantity; position 0 when both are present.
    r[h.stock_name].set_x(!it ? h.stock_x[1] : !q ? h.stock_x[2] : h.stock_x[0]);
    r["?DESCRIPTIONSTRING"].set_x(u ? h.description_x[0] : h.description_x[1]);
}

// ---------------- per document ----------------

Facts DocumentFrame::current() const {
    Facts f = decl_.facts(opt_.tagged);
    if (decl_.kind.party == data::Party::Customer) {
        f.alternate = CUS.UseAlternateLanguage != 0;
        f.party_email = CUS.EmailAddress, f.party_tax_number = CUS.TaxNumber;
    } else {
        f.alternate = VEN.UseAlternateLanguageVendor != 0;
        f.party_email = VEN.EmailAddress;
    }
    return f;
}

// Resets the per-document counters before the first line is added. Without the CaptionsPerDocument
// policy the captions keep the language chosen at opening, although doc_alt_ still follows the
// document for texts composed later.
void DocumentFrame::begin_document(const Facts& f) {
    current_no_ = f.number;
    started_ = true;
    printed_lines = 0;
    labor_tax = {};
    doc_alt_ = f.alternate;
    if (has(decl_.policy, Policy::CaptionsPerDocument)) {
        captions(doc_alt_);
        columns();
        captioned(doc_alt_);
    }
    texts_["memo"] = memo(f);
    if (email_run()) set_party_email(CLIP(f.party_email));
    first_document_ = false;
}

// Does nothing before the first document, so Row can call it at every change of number. The totals
// band prints whatever texts_ and amounts_ hold, hence it must run before anything of the next
// document is written there.
void DocumentFrame::finish_document() {
    if (!started_) return;
    report().PRINT("totals");
    end_document();
    // Collected for a tagged run, where Complete marks just the numbers found in this set.
    printed_.insert(current_no_);
    printed_lines = 0;
    labor_tax = {};
}

void DocumentFrame::AfterWalk() { finish_document(); }

// ---------------- per row ----------------

void DocumentFrame::Row() {
    // Already describes the new row when finish_document runs below, so an end_document hook must
    // not take facts_ for the document being closed; current_no_ still has the old number then.
    facts_ = current();
    const Facts& f = facts_;
    if (!started_ || f.number != current_no_) {
        finish_document();
        begin_document(f);
    }
    pr::Report& r = report();
    const Tax sys = tax_system(SET.DISPLAYTAXTYPE);
    // A memo skips the address blocks and currency pictures, so the slots behind them are left as
    // they were.
    if (!memo_mode_) {
        std::string lines[7];
        party_lines(decl_.kind.party, lines);
        for (int i = 0; i < 7; ++i) texts_[kPartySlots[i]] = lines[i];
        party_tax_number_ = CLIP(f.party_tax_number);
        // Chosen again for each row from the document's currency, with the company's pictures as
        // the fallback.
        pics_ = pictures_for(f.currency_type, f.currency_symbol, f.symbol_after, &company_pictures_);
        for (const PictureUse& use : decl_.pictures) {
            if (use.blank == Blank::Reverse && !opt_.reverse) continue;
            // A negative index stands for the date picture, any other for an entry in the number
            // pictures. The "b" is appended according to the Blank rule, so a Tagged use gets it
            // in a tagged run and not in a single one.
            const std::string p = use.picture < 0 ? date_picture_ : pics_.name[use.picture];
            const bool blank = use.blank == Blank::Always || use.blank == Blank::Reverse ||
                               (use.blank == Blank::Tagged && opt_.tagged);
            for (const char* n : use.names) r[n].set_picture(blank ? p + "b" : p);
        }
        // Starts as seven empty strings. Without a ship address, or with the setting off, these
        // are copied to the slots and wipe the previous document's block.
        std::string ship[7];
        if (!CLIP(f.ship.address).empty() && SER.*decl_.ship_setting) ship_to_lines(f.ship, sys, ship);
        for (int i = 0; i < 7; ++i) texts_[kShipSlots[i]] = ship[i];
    }
    tax_numbers(sys);
    if (pr::Control* s = r.control("?SALESIDSTRING")) {
        if (CLIP(f.salesman).empty() || captions_hidden_) {
            s->hide();
        } else {
            s->unhide();
            texts_["?SALESIDSTRING"] = caption("?SALESIDSTRING", doc_alt_);
        }
    }
    // The kind's hook fills the line's values before the band prints, and it is called even for a
    // row without a line. A rate of 0 counts as not given and becomes 1, leaving amounts
    // unconverted.
    line(sys, f.rate != 0 ? f.rate : 1);
    // A document without lines gets its totals, but no empty line.
    if (f.has_line) {
        r.PRINT("line");
        after_line();
        if (SER.ADDBLANKITEMLINE) r.PRINT("blank");
    }
}

// Hides everything first and then shows what applies, so a number shown for one customer cannot
// remain on the next document. The customer's number is optional in a layout, hence the null
// tests.
void DocumentFrame::tax_numbers(Tax sys) {
    pr::Report& r = report();
    for (const char* n : {"?TAXNOSTRING", "?SET:GSTNUMBER", "?ABNSTRING", "?SET:ABNUMBER"}) r[n].hide();
    pr::Control* party = r.control("?CUSTOMERTAXNO");
    if (party) party->hide(), texts_["?CUSTOMERTAXNO"].clear();
    if (!SER.DISPLAYTAXNO) return;
    const std::string taxno = texts_["?TAXNOSTRING"] = caption("?TAXNOSTRING", doc_alt_);
    texts_["?ABNSTRING"] = caption("?ABNSTRING", doc_alt_);
    r["?TAXNOSTRING"].unhide(), r["?SET:GSTNUMBER"].unhide();
    if (sys == Tax::CanadianGstPst || sys == Tax::Australia) r["?ABNSTRING"].unhide(), r["?SET:ABNUMBER"].unhide();
    if (party && !party_tax_number_.empty()) {
        // With Canadian tax a number 123 prints as "PST#: 123"; otherwise it follows the tax
        // number caption and a space.
        texts_["?CUSTOMERTAXNO"] = sys == Tax::CanadianGstPst ? "PST#: " + party_tax_number_ : taxno + " " + party_tax_number_;
        party->unhide();
    }
}

// The document's totals in its currency, each part as domain::printed_footer gives it; every
// tax the total holds gets its line, with its rate.
void DocumentFrame::totals(Tax sys, double rate) {
    domain::DocumentFigures doc = decl_.figures(sys);
    doc.labor_tax = labor_tax.amount();
    domain::PrintedFooter f = domain::printed_footer(doc, printed_lines, rate);
    // The kind may change the printed figures here, before any of them is copied to amounts_.
    adjust(f);
    const Facts& d = facts_;
    const bool a = doc_alt_;
    const bool county = sys == Tax::UnitedStates && doc.taxes.county != 0;
    const bool hide_all = has(decl_.policy, Policy::TotalsHideable) && SER.HIDEDISCOUNTSUBTOTALREPORTS;
    for (const TotalLine& line : decl_.totals.lines) {
        const StandardTotal& t = standard(line.figure);
        double v = 0;
        bool shown = true;
        // Points at the caption that captions() wrote. Cases that do not assign through it, such
        // as Subtotal or Total, keep that text; the others compose theirs anew so nothing is
        // appended twice.
        std::string* c = &texts_[t.caption_name];
        switch (line.figure) {
        case Figure::Subtotal: v = f.subtotal; break;
        case Figure::Discount:
        case Figure::AfterDiscount:
            shown = d.discount != 0;
            v = line.figure == Figure::Discount ? f.discount : f.after_discount;
            if (line.figure == Figure::Discount) {
                *c = t.caption.text(a);
                // A percentage discount puts its formatted value after the caption: a discount of
                // 10 adds " 10%", or ": 10%" in the alternate language under ColonInAlternate,
                // decimals depending on the picture. A discount by amount leaves the caption bare.
                if (d.discount_percent)
                    *c += (a && has(decl_.policy, Policy::ColonInAlternate) ? ": " : " ") +
                          trimmed(rt::FORMAT(d.discount, pics_.name[6])) + "%";
            }
            break;
        case Figure::Labor: v = f.labor, shown = doc.labor != 0, *c = t.caption.text(a); break;
        case Figure::Shipping: v = f.shipping, shown = doc.shipping != 0, *c = t.caption.text(a); break;
        case Figure::Cod: v = f.cod, shown = doc.cod != 0; break;
        case Figure::Tax:
            // Whether the line shows is judged on the document's own tax, not on the printed
            // figure, so a tax that becomes zero in print still has its line.
            v = f.taxes.tax, shown = doc.taxes.tax != 0;
            *c = shown ? rate_caption(t.caption.text(a), d.tax_rate) : std::string();
            break;
        case Figure::Gst:
            // The county tax of the United States takes the GST line, which that system leaves free.
            v = county ? f.taxes.county : f.taxes.gst, shown = county || doc.taxes.gst != 0;
            *c = county ? rate_caption(t.caption.text(a), d.county_rate)
                        : doc.taxes.gst != 0 ? rate_caption(t.caption.text(a), d.gst_rate) : std::string();
            break;
        case Figure::City:
            v = f.taxes.city, shown = doc.taxes.city != 0;
            *c = shown ? rate_caption(t.caption.text(a), d.city_rate) : std::string();
            break;
        case Figure::Total:
        case Figure::Credit: v = f.total; break;
        case Figure::Paid: v = f.paid; break;
        case Figure::Owed: v = f.owed; break;
        }
        // Hiding the discount and subtotal keeps the taxes the total holds.
        if (hide_all && line.figure != Figure::Gst && line.figure != Figure::City) shown = false;
        // Stored even when the line is hidden, so a later call of amount() finds the figure.
        amounts_[value_name(line)] = v;
        on(t.caption_name, shown);
        on(value_name(line), shown);
    }
}

// ---------------- helpers for the kinds ----------------

std::string& DocumentFrame::text(const std::string& slot) {
    auto it = texts_.find(slot);
    if (it == texts_.end()) throw std::out_of_range("no text " + slot);
    return it->second;
}

double& DocumentFrame::amount(const std::string& slot) {
    auto it = amounts_.find(slot);
    if (it == amounts_.end()) throw std::out_of_range("no amount " + slot);
    return it->second;
}

// Hides or shows a control together with its ":CAPTION" partner if there is one; on() affects the
// named control alone.
void DocumentFrame::show(const std::string& name, bool shown) {
    on(name, shown);
    if (pr::Control* c = report().control(name + ":CAPTION")) shown ? c->unhide() : c->hide();
}

void DocumentFrame::on(const std::string& name, bool shown) {
    pr::Control& c = report()[name];
    shown ? c.unhide() : c.hide();
}

// Clears the earlier choice first, so it can be called again for another document. A logo path
// that is allowed takes precedence over the title and returns true; the title text is stored
// either way but then stays hidden.
bool DocumentFrame::logo_or_title(const std::string& title, bool title_shown, bool logo_allowed) {
    pr::Report& r = report();
    for (const char* n : {"?IMAGE1", "?IMAGE2", "?IMAGE3"})
        if (pr::Control* c = r.control(n)) c->hide();
    r[decl_.title_at.name].hide();
    texts_["title"] = title;
    const std::string logo = CLIP(SER.NETWORKPATH);
    if (!logo.empty() && logo_allowed) {
        // The reverse layout has no tall logo.
        if (pr::Control* c = r.control("?IMAGE" + std::to_string(int(SER.LOGOSIZE)))) c->image(logo), c->unhide();
        return true;
    }
    if (title_shown) r[decl_.title_at.name].unhide();
    return false;
}

void DocumentFrame::fit(const std::string& name, const std::string& shown) {
    // A name seen for the first time is inserted and measured. The same text again returns early,
    // while a different text replaces the remembered one and is fitted anew, starting from the
    // configured size or 9 points.
    auto [last, fresh] = fitted_.try_emplace(name, shown);
    if (!fresh && last->second == shown) return;  // measured once per text, not once per line
    last->second = shown;
    fit_font(report()[name], shown, SER.SETFONTS && SER.FONTSIZE > 0 ? double(SER.FONTSIZE) : 9.0);
}

// The address label wins when both settings are on. STARTUP tells the label procedure which kind
// is wanted, 1 for address and 2 for shipping, and has to be set before the call.
void DocumentFrame::customer_labels() {
    const char* labels = SER.UPSCSVALUE ? "PRN:CUSTOMERLABELWITHBARCODE" : "PRN:CUSTOMERLABEL";
    if (SER.PRINTCUSTOMERADDRESSLABEL) {
        rt::MESSAGE("Please insert blank Address Labels at this time! |Then click on Ok to print.", "Excuse me...");
        GLO.STARTUP = 1;
        call_by_name(labels);
    } else if (SER.PRINTCUSTOMERSHIPPINGLABEL) {
        rt::MESSAGE("Please insert blank Shipping Labels at this time! |Then click on Ok to print.", "Excuse me...");
        GLO.STARTUP = 2;
        call_by_name(labels);
    }
}

// ---------------- completion ----------------

MarkedFile DocumentFrame::marked() const {
    const RowsDecl& w = decl_.rows;
    return {data::access(decl_.kind.file), &documents_file_,
            [&w](abc::FileManager* m, int32_t no) {
                w.seek(no);
                return m->TryFetch(*w.document_key) == abc::Level::Benign;
            },
            w.mark};
}

void DocumentFrame::Complete(const Outcome& o) {
    // An unfinished run and a memo mark nothing, since neither counts as having issued the
    // document.
    if (!o.completed || memo_mode_) return;
    // Only the tagged documents whose pages went out: a run ended by a read error or a partial
    // preview leaves the others unmarked.
    if (opt_.tagged) {
        if (o.printed) mark_printed(marked(), decl_.kind.tag_list, printed_);
        return;
    }
    // A PDF that a mail carries (this document's, or the tagged mail after a batch) is marked "E"
    // by the mail once it is sent: a refused or cancelled mail leaves the document as it was.
    if (o.pdf_written && !o.printed && email_run() && !memo_mode_ && (batch_ || SET.MAKEPDF) && !pdf_only_) return;
    if (pdf_only_ && o.pdf_written && !o.printed) return;  // a PDF only: neither mailed nor printed
    // Writing a PDF takes precedence: "E" is used if one was written, even if pages were printed
    // too, and "P" if there was only paper.
    if (o.printed || o.pdf_written) mark_document(marked(), number_, o.pdf_written ? "E" : "P");
}

void DocumentFrame::AfterClose(const Outcome& o) {
    // The kind's hook runs first and for every outcome, including runs that did not complete.
    finish(o);
    if (opt_.tagged) {
        NEWTAG_(decl_.kind.tag_list);
        return;
    }
    // The mail attaches the file of this number: only a PDF this run wrote is mailed.
    if (email_run() && !batch_ && !memo_mode_ && o.pdf_written && SET.MAKEPDF && !pdf_only_) {
        // The number is handed over before the mail procedure starts, so it is in place when that
        // procedure looks for its document.
        GLO.*decl_.kind.handed = number_;
        start_by_name(decl_.kind.procedures.email, data::document_arguments(number_));
    } else if (email_run() && !batch_ && o.pdf_written) {
        tell_written(o.pdf);  // a PDF only, no mail to carry it
    }
}

bool register_documents(const data::DocumentKind& kind, void (*normal)(), void (*reverse)(), void (*tagged)(),
                        void (*tagged_reverse)()) {
    const data::DocumentProcedures& p = kind.procedures;
    // Registration stops at the first procedure that fails, leaving the ones after it
    // unregistered; true means the four are in place.
    return rt::register_procedure({p.document, "", "", normal}) && rt::register_procedure({p.reverse, "", "", reverse}) &&
           rt::register_procedure({p.tagged, "", "", tagged}) &&
           rt::register_procedure({p.tagged_reverse, "", "", tagged_reverse});
}

}  // namespace reports::docparts
