// The e-mailed documents' declaration of each kind, what the text of a document needs of it, and
// the text itself: one code path for the three kinds.
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/win_routine.h"
#include "data/tax/tax_system.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "tables/utilities/mail_kinds.h"

namespace tables::utilities {

namespace {

using abc::Level;
using data::FileId;
using rt::blank;
using rt::CLIP;

// Mail text uses CR LF line ends throughout, so every line appended here must end with this pair
// and not a bare newline.
const char* const kCrLf = "\r\n";

// Zero-pads to eight digits, so 42 gives "00000042". A longer number is printed whole, and the 16
// bytes hold even the longest int32_t with its sign.
std::string eight_digits(int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", n);
    return buf;
}

// Fills on the right and never cuts: a text already at or beyond the width comes back unchanged,
// with no space after it, so callers that need a gap add their own.
std::string pad(const std::string& s, size_t width) { return s.size() >= width ? s : s + std::string(width - s.size(), ' '); }

// Trims before it measures, so the blanks a picture leaves around a number do not count toward the
// width. Text longer than the width comes back trimmed but whole.
std::string right(const std::string& s, size_t width) {
    std::string t = rt::trim(s);
    return t.size() >= width ? t : std::string(width - t.size(), ' ') + t;
}

// ---- what the text needs of a document ----

// The fields every kind's record names alike.
template <class R>
void take_document(DocumentData& d, const R& r) {
    // Needs the same field names in each record type passed in; a record lacking one of them fails
    // to compile.
    d.customer_no = CLIP(r.CustomerNo);
    d.date = r.Date;
    d.currency_type = CLIP(r.DISPLAYCURRENCYTYPE);
    d.currency_symbol = CLIP(r.CURRENCYSYMBOL);
    d.symbol_after = r.CURRENCYLOCATION != 0;
    d.rate = r.CURRENCYRATE;
    d.shipping = r.SHIPPING;
    d.memos = CLIP(r.Memos);
}

// Those of a sale (an invoice, a credit memo): where it was shipped, its amounts and taxes.
template <class R>
void take_sale(DocumentData& d, const R& r) {
    // The common fields come first; the rest of this function adds what a purchase order has no
    // counterpart for here.
    take_document(d, r);
    d.sname = CLIP(r.SName);
    d.scompany = CLIP(r.SCompany);
    d.saddress = CLIP(r.SADDRESS);
    d.saddress2 = CLIP(r.SADDRESS2);
    d.saddress3 = CLIP(r.SADDRESS3);
    d.scity = CLIP(r.SCity);
    d.sstate = CLIP(r.SState);
    d.szip = CLIP(r.SZipCode);
    d.scounty = CLIP(r.SCounty);
    d.scountry = CLIP(r.SCountry);
    d.retail = r.RETAIL;
    d.labor = r.LABOR;
    d.tax = r.TAX;
    d.gst = r.GST;
    d.city_tax = r.CITYTAX;
    d.county_tax = r.COUNTYTAX;
}

// The document's lines in their file's order by document (the line buffer is given back).
template <class L, class Take>
void take_lines(DocumentData& d, L& buffer, int32_t L::*document, rt::file::File& file, const rt::file::Key& key,
                Take take) {
    // The buffer is the file's global record, which a caller may be in the middle of using, so its
    // contents are set aside while the lines are read through it.
    const L saved = buffer;
    buffer = L{};
    // d.number must be set before this call. With the other fields cleared, the key positions at
    // the start of this document's lines.
    buffer.*document = d.number;
    rt::file::SET(key, key);
    // Ends at a read error, which includes the end of the file, or at the first line of another
    // document. That second test relies on the key keeping one document's lines together.
    for (;;) {
        rt::file::NEXT(file);
        if (rt::ERRORCODE() || buffer.*document != d.number) break;
        d.lines.push_back(take(buffer));
    }
    // Only the record contents are put back; the file's read position stays where the loop
    // stopped.
    buffer = saved;
}

// The document numbered `no` into its buffer.
template <class R>
bool fetch(R& buffer, int32_t R::*number, int32_t no, FileId file, const rt::file::Key& key) {
    // Unlike take_lines, this keeps nothing of the old record: the one found is meant to stay in
    // the buffer, where the kind's data and mark functions then use it.
    buffer = R{};
    buffer.*number = no;
    return data::access(file)->TryFetch(key) == Level::Benign;
}

// ---- the kinds' own title lines ----

// A caption followed by its mark (":" or " #:"): a caption that ends in a colon already (the
// default "Date:", "Cust #:") is not given a second.
std::string marked(const std::string& caption, const char* mark) {
    const std::string c = CLIP(caption);
    // The empty test must come first, since back() on an empty string is undefined. An empty
    // caption yields the mark alone.
    return !c.empty() && c.back() == ':' ? c : c + mark;
}

// Quotes and invoices share one record type, and doc.quote picks the word before the number. The
// last line is the heading of the customer block that customer_lines writes next, so the two must
// stay adjacent.
void invoice_title(MailText& t, const DocumentData& doc, const SetRepRecord& ser, bool, const std::string& date) {
    t.line(CLIP(doc.quote ? ser.QUOTESTRING : ser.INVOICESTRING) + " #: " + eight_digits(doc.number));
    t.line(CLIP(ser.DATESTRING) + " " + date);
    t.line("");
    t.line(CLIP(ser.INGROUP1STRING) + ":");
}

// The tagged runs leave out the title line.
void credit_memo_title(MailText& t, const DocumentData& doc, const SetRepRecord& ser, bool tagged,
                       const std::string& date) {
    if (!tagged) t.line("Credit Memo #: " + eight_digits(doc.number));
    // Ten spaces after "Date:" make 15 characters, the length of "Credit Memo #: ", so the date
    // starts under the number. Tagged runs have no number line above and use six.
    t.line("Date:" + std::string(tagged ? 6 : 10, ' ') + date);
    t.line("");
    t.line(CLIP(ser.CMGROUP2STRING) + ":");
}

// The vendor's name is written here, as doc.vendor_line, because vendor_lines later adds only the
// address and contact. An order whose vendor record is not found therefore still names its vendor.
void purchase_order_title(MailText& t, const DocumentData& doc, const SetRepRecord& ser, bool, const std::string& date) {
    t.line("");
    t.line(CLIP(ser.PURCHASEORDERSTRING) + " #: " + eight_digits(doc.number));
    t.line(marked(ser.DATESTRING, ":") + std::string(5, ' ') + date);
    t.line("Vendor:");
    t.line(doc.vendor_line);
}

// ---- the declarations ----

const MailKind kInvoiceMail{
    .kind = data::kInvoiceKind,
    .caption = "E-mail Invoice",
    .subject = &SetUpRecord::EMAILINVOICESUBJECT,
    .message = &SetUpRecord::EMAILINVOICEMESSAGE,
    .fetch = [](int32_t no) { return fetch(INV, &InvoiceRecord::InvoiceNo, no, FileId::INVOICE, INV_InvoiceNo_Key); },
    .data = [] { return invoice_data(INV); },
    .mark = [] { INV.PRINTED.assign(1, 'E'); },
    .phone_separator = " ",
    .title = invoice_title,
    .customer_no_separator = "",
    .ship_to = &SetRepRecord::INGROUP2STRING,
    .heading_gaps = {20, 11, 9, 20},
    .taxes = true,
    .short_tax_word = false,
    .restocking = false,
    .total = &SetRepRecord::TOTALDUESTRING,
    .credit_unsigned = true,
    .line_after_message = false,
};

// Shares the sale layout with the invoice but turns on the restocking item and the short tax word,
// and keeps the sign of a negative total. As with the other kinds, mark changes only the record
// buffer; writing it to the file is left to the caller.
const MailKind kCreditMemoMail{
    .kind = data::kCreditMemoKind,
    .caption = "E-mail Credit Memo",
    .subject = &SetUpRecord::EMAILCMSUBJECT,
    .message = &SetUpRecord::EMAILCMMESSAGE,
    .fetch = [](int32_t no) { return fetch(CRE, &CreditRecord::CreditMemoNo, no, FileId::CREDIT, CRE_CreditMemoNo_Key); },
    .data = [] { return credit_memo_data(CRE); },
    .mark = [] { CRE.PRINTED.assign(1, 'E'); },
    .phone_separator = " #: ",
    .title = credit_memo_title,
    .customer_no_separator = " #: ",
    .ship_to = &SetRepRecord::CMGROUP2STRING,
    .heading_gaps = {20, 11, 9, 20},
    .taxes = true,
    .short_tax_word = true,
    .restocking = true,
    .total = &SetRepRecord::TOTALCREDITSTRING,
    .credit_unsigned = false,
    .line_after_message = false,
};

// With taxes off, document_text skips the whole tax part, so the tax fields that
// purchase_order_data leaves unset are not read. Its kind's party sends the text through
// vendor_lines, where ship_to heads the customer's address.
const MailKind kPurchaseOrderMail{
    .kind = data::kPurchaseOrderKind,
    .caption = "E-mail Purchase Order",
    .subject = &SetUpRecord::EMAILPOSUBJECT,
    .message = &SetUpRecord::EMAILPOMESSAGE,
    .fetch = [](int32_t no) { return fetch(PUR, &PurOrderRecord::POrderNo, no, FileId::PURORDER, PUR_POrderNo_Key); },
    .data = [] { return purchase_order_data(PUR); },
    .mark = [] { PUR.PRINTED.assign(1, 'E'); },
    .phone_separator = " #: ",
    .title = purchase_order_title,
    .customer_no_separator = "",
    .ship_to = &SetRepRecord::POGROUP2STRING,
    .heading_gaps = {10, 10, 10, 20},
    .taxes = false,
    .short_tax_word = false,
    .restocking = false,
    .total = &SetRepRecord::TOTALSTRING,
    .credit_unsigned = false,
    .line_after_message = true,
};

// ---- the text ----

// The document's own money pictures, for this message only (the process-wide ones stay as they are).
struct Pictures {
    // These defaults remain in force when neither the document nor the setup yields a set of
    // pictures.
    std::string amount = "@n-12.2", with_symbol = "@n-12.2", line = "@n-12.2";
};

// Tries the document's own currency first and the setup's second, so a document keeps its currency
// even when the setup has since changed. The pictures are returned by value, which leaves the
// global ones alone.
Pictures pictures_for(const DocumentData& doc, const SetUpRecord& set) {
    Pictures p;
    auto n = routines::number_pictures(CLIP(doc.currency_type), CLIP(doc.currency_symbol), doc.symbol_after);
    if (!n) n = routines::number_pictures(CLIP(set.DISPLAYCURRENCYTYPE), CLIP(set.CURRENCYSYMBOL), set.CURRENCYLOCATION != 0);
    if (n) {
        p.amount = n->name[0];
        p.with_symbol = n->name[1];
        p.line = n->name[8];
    }
    return p;
}

// One line of a document's text: item, stock (or part) number, quantity, amount, description.
std::string line_text(const DocumentData::Line& l, double amount, const std::string& picture) {
    // Item numbers get at least three digits: 7 becomes "007", while 1234 stays as it is.
    char item[16];
    std::snprintf(item, sizeof item, "%03d", int(l.item));
    // Right-aligned in 19 columns and then padded to 23, which leaves four spaces before the
    // description unless the amount itself is longer than 19.
    std::string amount_text = pad(right(rt::FORMAT(amount, picture), 19), 23);
    std::string digits;
    for (char ch : rt::trim(amount_text))
        if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
    // Extra space grows as the figure gets shorter: "12.50" has four digits and gets 9 spaces,
    // "1,234.50" has six and gets 7. The comparison comes first because the subtraction is
    // unsigned and would wrap beyond 13 digits.
    size_t lead = digits.size() < 13 ? 13 - digits.size() : 0;
    std::string description = l.description.size() > 200 ? l.description.substr(0, 200) : l.description;
    // The stock number is padded twice: one of 6 characters takes 20 columns plus 14 more, one of
    // 20 or longer takes its own length plus 4. The quantity goes through the same money picture
    // as the amount.
    return pad(rt::SUB(item, 1, 7), 10) + pad(l.stock, 20) + std::string(l.stock.size() >= 20 ? 4 : 20 - l.stock.size(), ' ') +
           right(rt::FORMAT(l.quantity, picture), 12) + std::string(lead, ' ') + amount_text + description;
}

// Name and first address line are written even when blank; the second and third only when filled.
void company_lines(MailText& t, const SetUpRecord& set, const SetRepRecord& ser, const char* phone_separator) {
    t.line(CLIP(set.COMPANYNAME));
    t.line(CLIP(set.ADDRESS));
    if (!blank(set.ADDRESS2)) t.line(CLIP(set.ADDRESS2));
    if (!blank(set.ADDRESS3)) t.line(CLIP(set.ADDRESS3));
    // European setups put the postal code before the city; the others put it after the state.
    if (data::tax_system(set.DISPLAYTAXTYPE) == data::TaxSystem::European)
        t.line(CLIP(set.ZIPCODE) + " " + CLIP(set.CITY) + " " + CLIP(set.STATE) + "  " + CLIP(set.COUNTRY));
    else
        t.line(CLIP(set.CITY) + " " + CLIP(set.STATE) + " " + CLIP(set.ZIPCODE) + "  " + CLIP(set.COUNTRY));
    std::string phone = CLIP(ser.PHONESTRING) + phone_separator + CLIP(set.PHONENO);
    if (!blank(set.FAXNO)) phone += " / Fax: " + CLIP(set.FAXNO);
    t.line(phone);
}

// The ship-to block of `to` under its heading (the block's company line), without phone.
void ship_to_lines(MailText& t, const CustomerRecord& to, const std::string& heading, const SetUpRecord& set,
                   const SetRepRecord& ser) {
    // The phone is suppressed through a setting that shipping_block reads, so a copy is changed
    // and the caller's settings stay as they were.
    SetRepRecord no_phone = ser;
    no_phone.NOCUSTOMERPHONENO = 1;
    routines::AddressBlock s = routines::shipping_block(to, set, no_phone);
    // The heading depends on the company line. Without a company the remaining lines still follow,
    // but with no blank line or heading before them.
    if (!blank(s.company)) {
        t.line("");
        t.line(CLIP(heading) + ":");
        t.line(s.company);
    }
    for (const std::string* l : {&s.address, &s.address2, &s.address3, &s.city, &s.name})
        if (!blank(*l)) t.line(*l);
}

// The customer's block and the document's own ship-to address. Only this document's: a missing
// customer gives none, never the last one's.
void customer_lines(MailText& t, const MailKind& k, const DocumentData& doc, const CustomerRecord* customer,
                    const SetUpRecord& set, const SetRepRecord& ser) {
    if (customer) {
        routines::AddressBlock c = routines::customer_block(*customer, set, ser);
        // The customer number shares the company's line, so a customer without a company shows no
        // number. The separator is only tested for being empty: if it is, caption and number are
        // joined directly, otherwise the caption gets its " #:" and a space.
        if (!blank(c.company))
            t.line(c.company + "  " +
                   (*k.customer_no_separator ? marked(ser.CUSTOMERNOSTRING, " #:") + " " : CLIP(ser.CUSTOMERNOSTRING)) +
                   doc.customer_no);
        for (const std::string* s : {&c.address, &c.address2, &c.address3, &c.city, &c.name})
            if (!blank(*s)) t.line(*s);
    }
    if (!ser.PRINTSHIPPING) return;
    // A temporary customer carries the document's ship-to fields, so that shipping_block can
    // format them like any other. This part runs even when the customer record was not found.
    CustomerRecord ship{};
    ship.SName = doc.sname;
    ship.SCompany = doc.scompany;
    ship.SADDRESS = doc.saddress;
    ship.SADDRESS2 = doc.saddress2;
    ship.SAddress3 = doc.saddress3;
    ship.SCity = doc.scity;
    ship.SState = doc.sstate;
    ship.SZipCode = doc.szip;
    ship.SCounty = doc.scounty;
    ship.SCountry = doc.scountry;
    ship_to_lines(t, ship, ser.*k.ship_to, set, ser);
}

// The vendor's block of this order only (a missing vendor gives none) and the customer the
// order ships to.
void vendor_lines(MailText& t, const MailKind& k, const DocumentData& doc, const CustomerRecord* ship_to,
                  const SetUpRecord& set, const SetRepRecord& ser) {
    // The block's company is left out, as the title has already named the vendor.
    if (doc.vendor) {
        routines::AddressBlock v = routines::vendor_block(*doc.vendor, set);
        std::string contact = routines::vendor_contact_line(*doc.vendor, ser);
        for (const std::string* l : {&v.address, &v.address2, &v.address3, &v.city, &contact})
            if (!blank(*l)) t.line(*l);
    }
    // For an order the customer passed in is the one shipped to, and both the setting and that
    // customer are needed.
    if (ser.PRINTCUSTOMERSHIPPINGADDRESS && ship_to) ship_to_lines(t, *ship_to, ser.*k.ship_to, set, ser);
}

}  // namespace

void MailText::line(const std::string& text) { body += text + kCrLf; }

// Returns a reference to a constant that lives as long as the program, so callers may keep it. The
// purchase order leaves the switch by break, and its return also serves any value outside the
// three enumerators.
const MailKind& mail_kind(data::DocumentKindId id) {
    switch (id) {
    case data::DocumentKindId::Invoice: return kInvoiceMail;
    case data::DocumentKindId::CreditMemo: return kCreditMemoMail;
    case data::DocumentKindId::PurchaseOrder: break;
    }
    return kPurchaseOrderMail;
}

// Built from the current directory at the time of the call, so a change of directory changes the
// result. The file is neither created nor looked for.
std::string document_pdf_path(const data::DocumentKind& kind, int32_t number) {
    return (std::filesystem::current_path() / "Pdf" / data::pdf_file_name(kind, number)).string();
}

// The number has to be set before take_lines, which searches by it. The lines are read through the
// global DEC buffer, restored afterwards.
DocumentData invoice_data(const InvoiceRecord& inv) {
    DocumentData d;
    d.kind = data::DocumentKindId::Invoice;
    d.number = inv.InvoiceNo;
    take_sale(d, inv);
    d.quote = inv.Quotes != 0;
    d.discount = inv.TOTALDISCOUNT;
    d.cod = inv.COD;
    d.paid = inv.AmountPaid;
    d.balance = inv.AmountOwed;
    take_lines(d, DEC, &DescriptionRecord::InvoiceNo, DESCRIPTION, DEC_InvoiceNo_Key, [](const DescriptionRecord& l) {
        // Filled by position, so the order must match the members of DocumentData::Line, here and
        // in the two functions below.
        return DocumentData::Line{l.ItemNo, CLIP(l.StockNo), l.QUANTITY, l.AMOUNT, l.AMOUNTWITHTAX, CLIP(l.DESCRIPTION)};
    });
    return d;
}

DocumentData credit_memo_data(const CreditRecord& cre) {
    DocumentData d;
    d.kind = data::DocumentKindId::CreditMemo;
    d.number = cre.CreditMemoNo;
    take_sale(d, cre);
    // Only this kind fills the restocking amount; discount, COD and paid are left at their initial
    // values, which keeps them out of the totals.
    d.restocking = cre.RESTOCKINGAMOUNT;
    d.balance = cre.TotalDue;
    take_lines(d, CRS, &CrscriptionRecord::CreditMemoNo, CRSCRIPTION, CRS_CreditMemoNo_Key, [](const CrscriptionRecord& l) {
        return DocumentData::Line{l.ItemNo, CLIP(l.STOCKNO), l.QUANTITY, l.AMOUNT, l.AMOUNTWITHTAX, CLIP(l.DESCRIPTION)};
    });
    return d;
}

DocumentData purchase_order_data(const PurOrderRecord& pur) {
    DocumentData d;
    d.kind = data::DocumentKindId::PurchaseOrder;
    d.number = pur.POrderNo;
    take_document(d, pur);
    // An order's cost goes into the field that document_text prints as the subtotal.
    d.retail = pur.COST;
    d.balance = pur.TOTALDUE;
    // The name on the order itself wins when it has a last name; otherwise the first 32 characters
    // of the vendor key stand in for it.
    d.vendor_line = !blank(pur.LNAME) ? CLIP(pur.FNAME) + " " + CLIP(pur.LNAME) : rt::SUB(CLIP(pur.Vendor), 1, 32);
    // The lookup goes through the global vendor record, so that is saved and put back. A blank
    // vendor is not searched for, and d.vendor is filled only on success, copied before the
    // restore; it stays empty otherwise.
    VendorRecord saved_vendor = VEN;
    VEN = {};
    VEN.Vendor = CLIP(pur.Vendor);
    if (!blank(VEN.Vendor) && ACCESS_VENDOR->TryFetch(VEN_Vendor_Key) == Level::Benign) d.vendor = VEN;
    VEN = saved_vendor;
    // An order's lines carry no tax: the amount serves as the amount with tax.
    take_lines(d, PUD, &PurDescriptionRecord::PurOrderNo, PURDESCRIPTION, PUD_PurOrderItem_Key,
               [](const PurDescriptionRecord& l) {
                   return DocumentData::Line{l.ItemNo, CLIP(l.PARTNO), l.QUANTITY, l.AMOUNT, l.AMOUNT, CLIP(l.DESCRIPTION)};
               });
    return d;
}

// Builds the body from top to bottom: message, business address, title, party, lines, totals,
// memos. Everything comes from the arguments except the date picture, read from GLO. The kind's
// declaration decides each difference, so a new variation belongs there and not in a test on the
// kind here.
std::string document_text(const DocumentData& doc, const CustomerRecord* customer, const SetUpRecord& set,
                          const SetRepRecord& ser, bool tagged) {
    const MailKind& k = mail_kind(doc.kind);
    const Pictures pic = pictures_for(doc, set);
    const data::TaxSystemInfo& tax = data::tax_info(set.DISPLAYTAXTYPE);
    // A rate of 0 counts as no conversion; multiplying by it would turn every amount into 0.
    const double rate = doc.rate == 0 ? 1 : doc.rate;
    // Converts before rounding: 3.33 at a rate of 1.1 is 3.663 and rounds to 3.66. Amounts that
    // are not rounded here are shown with whatever decimals the picture gives.
    auto money = [&](double v, bool round) {
        double x = v * rate;
        return rt::trim(rt::FORMAT(round ? rt::round_cents(x) : x, pic.amount));
    };
    MailText t;
    const std::string message = CLIP(set.*k.message);
    const std::string date_picture = CLIP(GLO.DATENAME);
    const std::string date = rt::FORMAT(double(doc.date), date_picture.empty() ? "@d02" : date_picture);

    // The setting puts the message either here or at the very end, so it appears exactly once.
    if (!set.EMAILMESSAGELOCATION) t.body += message + kCrLf + kCrLf;
    if (set.EMAILDISPLAYBUSINESSADDRESS) company_lines(t, set, ser, k.phone_separator);
    k.title(t, doc, ser, tagged, date);
    if (k.kind.party == data::Party::Customer) customer_lines(t, k, doc, customer, set, ser);
    else vendor_lines(t, k, doc, customer, set, ser);

    const auto& gap = k.heading_gaps;
    const std::string heading = CLIP(ser.ITNOSTRING) + std::string(gap[0], ' ') + CLIP(ser.STOCKNOSTRING) +
                                std::string(gap[1], ' ') + CLIP(ser.QUANTITYSTRING) + std::string(gap[2], ' ') +
                                CLIP(ser.AMOUNTSTRING) + std::string(gap[3], ' ') + CLIP(ser.DESCRIPTIONSTRING);
    // Measured from the finished heading, so it follows the configured captions, and used again to
    // close the list of lines.
    const std::string underline(heading.size(), '_');
    t.line("");
    t.line(heading);
    t.line(underline);
    // Where prices include the tax, the lines show their amounts with it.
    for (const auto& l : doc.lines) t.line(line_text(l, (tax.tax_in_price ? l.amount_with_tax : l.amount) * rate, pic.line));
    t.body = CLIP(t.body) + kCrLf + underline + kCrLf + kCrLf;

    // The totals, on one line; what the kind's document does not carry is 0 and not shown.
    std::string totals = CLIP(ser.SUBTOTALSTRING) + "  " + money(doc.retail, false) + "  ";
    // Tests for exactly zero, so a negative amount is still shown. Each label brings its own
    // spacing.
    auto item = [&](const std::string& label, double v) {
        if (v != 0) totals += label + money(v, false) + "  ";
    };
    item(CLIP(ser.DISCTOTALSTRING) + "  ", doc.discount);
    item(CLIP(ser.LABORSTRING) + "  ", doc.labor);
    item(std::string(tax.shipping) + ":", doc.shipping);
    item("COD: ", doc.cod);
    item(CLIP(ser.PAIDSTRING) + "  ", doc.paid);
    if (k.taxes) {
        // Taxes to the cent after the conversion, by the tax system's words; the first tax always.
        auto tax_item = [&](const std::string& label, double v) { totals += label + " " + money(v, true) + "  "; };
        // County and city taxes are dropped at zero, unlike the state tax and GST below, which are
        // shown even when nothing is due.
        if (tax.county_city) {
            if (doc.city_tax != 0) tax_item("City Tax:", doc.city_tax);
            if (doc.county_tax != 0) tax_item("CountyTax:", doc.county_tax);
        }
        // The short word is used only for a credit memo outside a tagged run; all others get the
        // tax caption and a colon.
        if (!tax.state_word.empty())
            tax_item(k.short_tax_word && !tagged ? std::string(tax.state_word) : std::string(tax.tax_caption) + ":", doc.tax);
        if (tax.gst) tax_item(std::string(tax.second_word), doc.gst);
    }
    if (k.restocking && !tagged) item("Restocking Amount: ", doc.restocking);
    const double total = doc.balance * rate;
    // An invoice with a balance of -25 shows the credit caption and a positive 25, since the
    // caption already says which way the money goes. The other kinds keep their own caption and
    // the minus sign.
    const bool credit = k.credit_unsigned && total < 0;
    totals += CLIP(credit ? ser.TOTALCREDITSTRING : ser.*k.total) + "  " +
              rt::trim(rt::FORMAT(credit ? -total : total, pic.with_symbol));
    // The memos take a line even when blank.
    t.body += totals + kCrLf + doc.memos + kCrLf;
    if (set.EMAILMESSAGELOCATION) t.body += kCrLf + message + (k.line_after_message ? kCrLf : "");
    return t.body;
}

}  // namespace tables::utilities
