#include "tables/utilities/email_documents.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/handover.h"
#include "data/managers/managers.h"
#include "data/routines/win_routine.h"
#include "data/tags/tag_files.h"
#include "data/tax/tax_system.h"
#include "platform/abc/window/process.h"
#include "platform/help/help.h"
#include "platform/mail/mail.h"
#include "platform/rt/error.h"
#include "platform/rt/file/view.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/frame/startup.h"
#include "tables/utilities/utilities.h"

namespace tables::utilities {

namespace {

using abc::Level;
using rt::CLIP;

const char* const kCrLf = "\r\n";

std::string eight_digits(int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", n);
    return buf;
}

bool blank(const std::string& s) { return rt::trim(s).empty(); }

std::string pad(const std::string& s, size_t width) { return s.size() >= width ? s : s + std::string(width - s.size(), ' '); }

std::string right(const std::string& s, size_t width) {
    std::string t = rt::trim(s);
    return t.size() >= width ? t : std::string(width - t.size(), ' ') + t;
}

// The document's own money pictures, for this message only (the process-wide ones stay as they are).
struct Pictures {
    std::string amount = "@n-12.2", with_symbol = "@n-12.2", line = "@n-12.2";
};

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

const char* prefix(DocumentData::Kind kind) {
    switch (kind) {
    case DocumentData::Kind::Invoice: return "IN";
    case DocumentData::Kind::CreditMemo: return "CM";
    default: return "PO";
    }
}

// One line of a document's text: item, stock (or part) number, quantity, amount, description.
std::string line_text(const DocumentData::Line& l, double amount, const std::string& picture) {
    char item[16];
    std::snprintf(item, sizeof item, "%03d", int(l.item));
    std::string amount_text = pad(right(rt::FORMAT(amount, picture), 19), 23);
    std::string digits;
    for (char ch : rt::trim(amount_text))
        if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
    size_t lead = digits.size() < 13 ? 13 - digits.size() : 0;
    std::string description = l.description.size() > 200 ? l.description.substr(0, 200) : l.description;
    return pad(rt::SUB(item, 1, 7), 10) + pad(l.stock, 20) + std::string(l.stock.size() >= 20 ? 4 : 20 - l.stock.size(), ' ') +
           right(rt::FORMAT(l.quantity, picture), 12) + std::string(lead, ' ') + amount_text + description;
}

}  // namespace

std::string document_pdf_name(DocumentData::Kind kind, int32_t number) {
    return prefix(kind) + eight_digits(number) + ".pdf";
}

std::string document_pdf_path(DocumentData::Kind kind, int32_t number) {
    return (std::filesystem::current_path() / "Pdf" / document_pdf_name(kind, number)).string();
}

DocumentData invoice_data(const InvoiceRecord& inv) {
    DocumentData d;
    d.kind = DocumentData::Kind::Invoice;
    d.number = inv.InvoiceNo;
    d.customer_no = CLIP(inv.CustomerNo);
    d.date = inv.Date;
    d.quote = inv.Quotes != 0;
    d.currency_type = CLIP(inv.DISPLAYCURRENCYTYPE);
    d.currency_symbol = CLIP(inv.CURRENCYSYMBOL);
    d.symbol_after = inv.CURRENCYLOCATION != 0;
    d.rate = inv.CURRENCYRATE;
    d.sname = CLIP(inv.SName);
    d.scompany = CLIP(inv.SCompany);
    d.saddress = CLIP(inv.SADDRESS);
    d.saddress2 = CLIP(inv.SADDRESS2);
    d.saddress3 = CLIP(inv.SADDRESS3);
    d.scity = CLIP(inv.SCity);
    d.sstate = CLIP(inv.SState);
    d.szip = CLIP(inv.SZipCode);
    d.scounty = CLIP(inv.SCounty);
    d.scountry = CLIP(inv.SCountry);
    d.retail = inv.RETAIL;
    d.discount = inv.TOTALDISCOUNT;
    d.labor = inv.LABOR;
    d.shipping = inv.SHIPPING;
    d.cod = inv.COD;
    d.paid = inv.AmountPaid;
    d.tax = inv.TAX;
    d.gst = inv.GST;
    d.city_tax = inv.CITYTAX;
    d.county_tax = inv.COUNTYTAX;
    d.balance = inv.AmountOwed;
    d.memos = CLIP(inv.Memos);
    DescriptionRecord saved = DEC;
    DEC = {};
    DEC.InvoiceNo = inv.InvoiceNo;
    rt::file::SET(DEC_InvoiceNo_Key, DEC_InvoiceNo_Key);
    for (;;) {
        rt::file::NEXT(DESCRIPTION);
        if (rt::ERRORCODE() || DEC.InvoiceNo != inv.InvoiceNo) break;
        d.lines.push_back({DEC.ItemNo, CLIP(DEC.StockNo), DEC.QUANTITY, DEC.AMOUNT, DEC.AMOUNTWITHTAX, CLIP(DEC.DESCRIPTION)});
    }
    DEC = saved;
    return d;
}

DocumentData credit_memo_data(const CreditRecord& cre) {
    DocumentData d;
    d.kind = DocumentData::Kind::CreditMemo;
    d.number = cre.CreditMemoNo;
    d.customer_no = CLIP(cre.CustomerNo);
    d.date = cre.Date;
    d.currency_type = CLIP(cre.DISPLAYCURRENCYTYPE);
    d.currency_symbol = CLIP(cre.CURRENCYSYMBOL);
    d.symbol_after = cre.CURRENCYLOCATION != 0;
    d.rate = cre.CURRENCYRATE;
    d.sname = CLIP(cre.SName);
    d.scompany = CLIP(cre.SCompany);
    d.saddress = CLIP(cre.SADDRESS);
    d.saddress2 = CLIP(cre.SADDRESS2);
    d.saddress3 = CLIP(cre.SADDRESS3);
    d.scity = CLIP(cre.SCity);
    d.sstate = CLIP(cre.SState);
    d.szip = CLIP(cre.SZipCode);
    d.scounty = CLIP(cre.SCounty);
    d.scountry = CLIP(cre.SCountry);
    d.retail = cre.RETAIL;
    d.labor = cre.LABOR;
    d.shipping = cre.SHIPPING;
    d.tax = cre.TAX;
    d.gst = cre.GST;
    d.city_tax = cre.CITYTAX;
    d.county_tax = cre.COUNTYTAX;
    d.restocking = cre.RESTOCKINGAMOUNT;
    d.balance = cre.TotalDue;
    d.memos = CLIP(cre.Memos);
    CrscriptionRecord saved = CRS;
    CRS = {};
    CRS.CreditMemoNo = cre.CreditMemoNo;
    rt::file::SET(CRS_CreditMemoNo_Key, CRS_CreditMemoNo_Key);
    for (;;) {
        rt::file::NEXT(CRSCRIPTION);
        if (rt::ERRORCODE() || CRS.CreditMemoNo != cre.CreditMemoNo) break;
        d.lines.push_back({CRS.ItemNo, CLIP(CRS.STOCKNO), CRS.QUANTITY, CRS.AMOUNT, CRS.AMOUNTWITHTAX, CLIP(CRS.DESCRIPTION)});
    }
    CRS = saved;
    return d;
}

DocumentData purchase_order_data(const PurOrderRecord& pur) {
    DocumentData d;
    d.kind = DocumentData::Kind::PurchaseOrder;
    d.number = pur.POrderNo;
    d.customer_no = CLIP(pur.CustomerNo);
    d.date = pur.Date;
    d.currency_type = CLIP(pur.DISPLAYCURRENCYTYPE);
    d.currency_symbol = CLIP(pur.CURRENCYSYMBOL);
    d.symbol_after = pur.CURRENCYLOCATION != 0;
    d.rate = pur.CURRENCYRATE;
    d.retail = pur.COST;
    d.shipping = pur.SHIPPING;
    d.balance = pur.TOTALDUE;
    d.memos = CLIP(pur.Memos);
    d.vendor_line = !blank(pur.LNAME) ? CLIP(pur.FNAME) + " " + CLIP(pur.LNAME) : rt::SUB(CLIP(pur.Vendor), 1, 32);
    VendorRecord saved_vendor = VEN;
    VEN = {};
    VEN.Vendor = CLIP(pur.Vendor);
    if (!blank(VEN.Vendor) && ACCESS_VENDOR->TryFetch(VEN_Vendor_Key) == Level::Benign) d.vendor = VEN;
    VEN = saved_vendor;
    PurDescriptionRecord saved = PUD;
    PUD = {};
    PUD.PurOrderNo = pur.POrderNo;
    rt::file::SET(PUD_PurOrderItem_Key, PUD_PurOrderItem_Key);
    for (;;) {
        rt::file::NEXT(PURDESCRIPTION);
        if (rt::ERRORCODE() || PUD.PurOrderNo != pur.POrderNo) break;
        d.lines.push_back({PUD.ItemNo, CLIP(PUD.PARTNO), PUD.QUANTITY, PUD.AMOUNT, PUD.AMOUNT, CLIP(PUD.DESCRIPTION)});
    }
    PUD = saved;
    return d;
}

namespace {

std::string purchase_order_text(const DocumentData& doc, const CustomerRecord* ship_to, const SetUpRecord& set,
                                const SetRepRecord& ser) {
    const Pictures pic = pictures_for(doc, set);
    const bool european = data::tax_system(set.DISPLAYTAXTYPE) == data::TaxSystem::European;
    const double rate = doc.rate == 0 ? 1 : doc.rate;
    auto money = [&](double v) { return rt::trim(rt::FORMAT(v * rate, pic.amount)); };
    std::string body;
    auto line = [&](const std::string& text) { body += text + kCrLf; };
    const std::string message = CLIP(set.EMAILPOMESSAGE);
    std::string date_picture = CLIP(GLO.DATENAME);

    if (!set.EMAILMESSAGELOCATION) body += message + kCrLf + kCrLf;
    if (set.EMAILDISPLAYBUSINESSADDRESS) {
        line(CLIP(set.COMPANYNAME));
        line(CLIP(set.ADDRESS));
        if (!blank(set.ADDRESS2)) line(CLIP(set.ADDRESS2));
        if (!blank(set.ADDRESS3)) line(CLIP(set.ADDRESS3));
        if (european)
            line(CLIP(set.ZIPCODE) + " " + CLIP(set.CITY) + " " + CLIP(set.STATE) + "  " + CLIP(set.COUNTRY));
        else
            line(CLIP(set.CITY) + " " + CLIP(set.STATE) + " " + CLIP(set.ZIPCODE) + "  " + CLIP(set.COUNTRY));
        std::string phone = CLIP(ser.PHONESTRING) + " #: " + CLIP(set.PHONENO);
        if (!blank(set.FAXNO)) phone += " / Fax: " + CLIP(set.FAXNO);
        line(phone);
    }
    line("");
    line(CLIP(ser.PURCHASEORDERSTRING) + " #: " + eight_digits(doc.number));
    line(CLIP(ser.DATESTRING) + ":" + std::string(5, ' ') +
         rt::FORMAT(double(doc.date), date_picture.empty() ? "@d02" : date_picture));
    line("Vendor:");
    line(doc.vendor_line);
    // The vendor's block of this order only: a missing vendor gives none.
    if (doc.vendor) {
        routines::AddressBlock v = routines::vendor_block(*doc.vendor, set);
        std::string contact = routines::vendor_contact_line(*doc.vendor, ser);
        for (const std::string* t : {&v.address, &v.address2, &v.address3, &v.city, &contact})
            if (!blank(*t)) line(*t);
    }
    if (ser.PRINTCUSTOMERSHIPPINGADDRESS && ship_to) {
        SetRepRecord no_phone = ser;
        no_phone.NOCUSTOMERPHONENO = 1;
        routines::AddressBlock s = routines::shipping_block(*ship_to, set, no_phone);
        if (!blank(s.company)) {
            line("");
            line(CLIP(ser.POGROUP2STRING) + ":");
            line(s.company);
        }
        for (const std::string* t : {&s.address, &s.address2, &s.address3, &s.city, &s.name})
            if (!blank(*t)) line(*t);
    }
    const std::string heading = CLIP(ser.ITNOSTRING) + std::string(10, ' ') + CLIP(ser.STOCKNOSTRING) + std::string(10, ' ') +
                                CLIP(ser.QUANTITYSTRING) + std::string(10, ' ') + CLIP(ser.AMOUNTSTRING) +
                                std::string(20, ' ') + CLIP(ser.DESCRIPTIONSTRING);
    const std::string underline(heading.size(), '_');
    line("");
    line(heading);
    line(underline);
    for (const auto& l : doc.lines) line(line_text(l, l.amount * rate, pic.line));
    body = CLIP(body) + kCrLf + underline + kCrLf + kCrLf;
    std::string totals = CLIP(ser.SUBTOTALSTRING) + "  " + money(doc.retail) + "  ";
    if (doc.shipping != 0) totals += std::string(data::tax_info(set.DISPLAYTAXTYPE).shipping) + ":" + money(doc.shipping) + "  ";
    totals += CLIP(ser.TOTALSTRING) + "  " + rt::trim(rt::FORMAT(doc.balance * rate, pic.with_symbol));
    body += totals + kCrLf + doc.memos + kCrLf;
    if (set.EMAILMESSAGELOCATION) body += kCrLf + message + kCrLf;
    return body;
}

}  // namespace

std::string document_text(const DocumentData& doc, const CustomerRecord* customer, const SetUpRecord& set,
                          const SetRepRecord& ser, bool tagged) {
    if (doc.kind == DocumentData::Kind::PurchaseOrder) return purchase_order_text(doc, customer, set, ser);
    const bool invoice = doc.kind == DocumentData::Kind::Invoice;
    const Pictures pic = pictures_for(doc, set);
    const data::TaxSystem tax_type = data::tax_system(set.DISPLAYTAXTYPE);
    const bool european = tax_type == data::TaxSystem::European;
    const double rate = doc.rate == 0 ? 1 : doc.rate;
    auto money = [&](double v, bool round) {
        double x = v * rate;
        return rt::trim(rt::FORMAT(round ? rt::round_cents(x) : x, pic.amount));
    };
    std::string body;
    auto line = [&](const std::string& text) { body += text + kCrLf; };
    const std::string message = CLIP(invoice ? set.EMAILINVOICEMESSAGE : set.EMAILCMMESSAGE);
    std::string date_picture = CLIP(GLO.DATENAME);
    const std::string date = rt::FORMAT(double(doc.date), date_picture.empty() ? "@d02" : date_picture);

    if (!set.EMAILMESSAGELOCATION) body += message + kCrLf + kCrLf;
    if (set.EMAILDISPLAYBUSINESSADDRESS) {
        line(CLIP(set.COMPANYNAME));
        line(CLIP(set.ADDRESS));
        if (!blank(set.ADDRESS2)) line(CLIP(set.ADDRESS2));
        if (!blank(set.ADDRESS3)) line(CLIP(set.ADDRESS3));
        if (european)
            line(CLIP(set.ZIPCODE) + " " + CLIP(set.CITY) + " " + CLIP(set.STATE) + "  " + CLIP(set.COUNTRY));
        else
            line(CLIP(set.CITY) + " " + CLIP(set.STATE) + " " + CLIP(set.ZIPCODE) + "  " + CLIP(set.COUNTRY));
        std::string phone = CLIP(ser.PHONESTRING) + (invoice ? " " : " #: ") + CLIP(set.PHONENO);
        if (!blank(set.FAXNO)) phone += " / Fax: " + CLIP(set.FAXNO);
        line(phone);
    }
    if (invoice) {
        line(CLIP(doc.quote ? ser.QUOTESTRING : ser.INVOICESTRING) + " #: " + eight_digits(doc.number));
        line(CLIP(ser.DATESTRING) + " " + date);
        line("");
        line(CLIP(ser.INGROUP1STRING) + ":");
    } else {
        if (!tagged) line("Credit Memo #: " + eight_digits(doc.number));
        line("Date:" + std::string(tagged ? 6 : 10, ' ') + date);
        line("");
        line(CLIP(ser.CMGROUP2STRING) + ":");
    }

    // Blocks of this document only: a missing customer gives none, never the last one's.
    if (customer) {
        routines::AddressBlock c = routines::customer_block(*customer, set, ser);
        if (!blank(c.company))
            line(c.company + "  " + CLIP(ser.CUSTOMERNOSTRING) + (invoice ? "" : " #: ") + doc.customer_no);
        for (const std::string* s : {&c.address, &c.address2, &c.address3, &c.city, &c.name})
            if (!blank(*s)) line(*s);
    }
    if (ser.PRINTSHIPPING) {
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
        SetRepRecord no_phone = ser;
        no_phone.NOCUSTOMERPHONENO = 1;
        routines::AddressBlock s = routines::shipping_block(ship, set, no_phone);
        if (!blank(s.company)) {
            line("");
            line(CLIP(invoice ? ser.INGROUP2STRING : ser.CMGROUP2STRING) + ":");
            line(s.company);
        }
        for (const std::string* t : {&s.address, &s.address2, &s.address3, &s.city, &s.name})
            if (!blank(*t)) line(*t);
    }
    const std::string heading = CLIP(ser.ITNOSTRING) + std::string(20, ' ') + CLIP(ser.STOCKNOSTRING) + std::string(11, ' ') +
                                CLIP(ser.QUANTITYSTRING) + std::string(9, ' ') + CLIP(ser.AMOUNTSTRING) +
                                std::string(20, ' ') + CLIP(ser.DESCRIPTIONSTRING);
    const std::string underline(heading.size(), '_');
    line("");
    line(heading);
    line(underline);

    for (const auto& l : doc.lines)
        line(line_text(l, (tax_type == data::TaxSystem::Australia ? l.amount_with_tax : l.amount) * rate, pic.line));

    body = CLIP(body) + kCrLf + underline + kCrLf + kCrLf;
    // The totals, on one line.
    std::string totals = CLIP(ser.SUBTOTALSTRING) + "  " + money(doc.retail, false) + "  ";
    auto item = [&](const std::string& label, double v, bool round) {
        if (v != 0) totals += label + money(v, round) + "  ";
    };
    if (invoice) item(CLIP(ser.DISCTOTALSTRING) + "  ", doc.discount, false);
    item(CLIP(ser.LABORSTRING) + "  ", doc.labor, false);
    item(std::string(data::tax_info(tax_type).shipping) + ":", doc.shipping, false);
    if (invoice) {
        item("COD: ", doc.cod, false);
        item(CLIP(ser.PAIDSTRING) + "  ", doc.paid, false);
    }
    auto tax = [&](const std::string& label, double v) { totals += label + money(v, true) + "  "; };
    if (tax_type == data::TaxSystem::CanadianGstPst) {
        tax("PST: ", doc.tax);
        tax("GST: ", doc.gst);
    } else if (european) {
        tax("VAT: ", doc.tax);
    } else if (tax_type == data::TaxSystem::UnitedStates) {
        if (doc.city_tax != 0) tax("City Tax: ", doc.city_tax);
        if (doc.county_tax != 0) tax("CountyTax: ", doc.county_tax);
        tax(invoice || tagged ? "State Tax: " : "Tax: ", doc.tax);
    } else if (tax_type == data::TaxSystem::International || tax_type == data::TaxSystem::Australia) {
        tax("GST: ", doc.tax);
    } else if (tax_type == data::TaxSystem::CanadianHst) {
        tax("HST: ", doc.tax);
    }
    if (!invoice && !tagged) item("Restocking Amount: ", doc.restocking, false);
    if (invoice) {
        // A negative balance is a credit: shown without its sign, the stored balance unchanged.
        double owed = doc.balance * rate;
        const bool credit = owed < 0;
        totals += CLIP(credit ? ser.TOTALCREDITSTRING : ser.TOTALDUESTRING) + "  " +
                  rt::trim(rt::FORMAT(credit ? -owed : owed, pic.with_symbol));
    } else {
        totals += CLIP(ser.TOTALCREDITSTRING) + "  " + rt::trim(rt::FORMAT(doc.balance * rate, pic.with_symbol));
    }
    body += totals + kCrLf + doc.memos + kCrLf;
    if (set.EMAILMESSAGELOCATION) body += kCrLf + message;
    return body;
}

namespace {

// The message of the document to `to`, by SET.MAKEPDF, in this thread's message variables.
mail::Message document_message(const DocumentData& doc, const std::string& to, const CustomerRecord* customer,
                               const SetUpRecord& set, const SetRepRecord& ser, bool tagged) {
    const bool invoice = doc.kind == DocumentData::Kind::Invoice, po = doc.kind == DocumentData::Kind::PurchaseOrder;
    // Nothing of an earlier message of the thread goes along.
    MM = {};
    MM.FROM = CLIP(set.EMAILADDRESS);
    MM.TOADDRESS = CLIP(to);
    std::string subject = CLIP(invoice ? set.EMAILINVOICESUBJECT : po ? set.EMAILPOSUBJECT : set.EMAILCMSUBJECT);
    if (set.EMAILREPORTNO) subject += " #:" + eight_digits(doc.number);
    MM.SUBJECT = subject;
    mail::Message m;
    m.from = MM.FROM;
    if (!blank(MM.TOADDRESS)) m.to.push_back(MM.TOADDRESS);
    m.subject = MM.SUBJECT;
    if (set.MAKEPDF) {
        // The whole path is attached: the 80 characters the variable keeps would cut a long one.
        std::string path = document_pdf_path(doc.kind, doc.number), name = document_pdf_name(doc.kind, doc.number);
        MM.PATHNAME = path;
        MM.FILENAME = name;
        m.body = CLIP(invoice ? set.EMAILINVOICEMESSAGE : po ? set.EMAILPOMESSAGE : set.EMAILCMMESSAGE);
        m.attachments.push_back({path, name});
    } else {
        m.body = document_text(doc, customer, set, ser, tagged);
    }
    MM.MESSAGETEXT = m.body;
    return m;
}

using Kind = DocumentData::Kind;

// What differs between the two kinds of document, for the mailers.
struct DocKind {
    Kind kind;
    const char* name;         // "Invoice"
    const char* caption;      // of the boxes that tell what went wrong
    int32_t tag_list;
    rt::file::File* file;
    const rt::file::Key* key;
    abc::FileManager* (*access)();
    abc::RelationManager* (*relate)();
    abc::FileManager* (*lines)();
    abc::RelationManager* (*extra)();  // a further file the text needs (null: none)
    // The document numbered n into its buffer; false when there is none.
    bool (*fetch)(int32_t n);
    DocumentData (*data)();
    void (*mark)();
};

const DocKind kInvoice{Kind::Invoice, "Invoice", "E-mail Invoice", tags::TagInvoices, &INVOICE, &INV_InvoiceNo_Key,
                       [] { return ACCESS_INVOICE; }, [] { return RELATE_INVOICE; }, [] { return ACCESS_DESCRIPTION; }, nullptr,
                       [](int32_t n) {
                           INV = {};
                           INV.InvoiceNo = n;
                           return ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key) == Level::Benign;
                       },
                       [] { return invoice_data(INV); }, [] { INV.PRINTED.assign(1, 'E'); }};

const DocKind kCreditMemo{Kind::CreditMemo, "Credit Memo", "E-mail Credit Memo", tags::TagCreditMemos, &CREDIT,
                          &CRE_CreditMemoNo_Key, [] { return ACCESS_CREDIT; }, [] { return RELATE_CREDIT; },
                          [] { return ACCESS_CRSCRIPTION; }, nullptr,
                          [](int32_t n) {
                              CRE = {};
                              CRE.CreditMemoNo = n;
                              return ACCESS_CREDIT->TryFetch(CRE_CreditMemoNo_Key) == Level::Benign;
                          },
                          [] { return credit_memo_data(CRE); }, [] { CRE.PRINTED.assign(1, 'E'); }};

const DocKind kPurchaseOrder{Kind::PurchaseOrder, "Purchase Order", "E-mail Purchase Order", 0, &PURORDER,
                             &PUR_POrderNo_Key, [] { return ACCESS_PURORDER; }, [] { return RELATE_PURORDER; },
                             [] { return ACCESS_PURDESCRIPTION; }, [] { return RELATE_VENDOR; },
                             [](int32_t n) {
                                 PUR = {};
                                 PUR.POrderNo = n;
                                 return ACCESS_PURORDER->TryFetch(PUR_POrderNo_Key) == Level::Benign;
                             },
                             [] { return purchase_order_data(PUR); }, [] { PUR.PRINTED.assign(1, 'E'); }};

std::string document_name(const DocKind& k, int32_t no) { return std::string(k.name) + " #" + eight_digits(no); }

struct MailRun {
    const DocKind& k;
    SetUpRecord set{};
    SetRepRecord ser{};
    uint32_t session = 0;
    bool files = false;

    explicit MailRun(const DocKind& kind) : k(kind) {}

    bool open() {
        bool doc = k.relate()->Open() == Level::Benign;
        bool cus = doc && RELATE_CUSTOMER->Open() == Level::Benign;
        bool setup = cus && RELATE_SETUP->Open() == Level::Benign;
        bool setrep = setup && RELATE_SETREP->Open() == Level::Benign;
        bool lines = setrep && k.lines()->Open() == Level::Benign;
        bool extra = lines && (!k.extra || k.extra()->Open() == Level::Benign);
        if (!extra) {
            if (lines) k.lines()->Close();
            if (setrep) RELATE_SETREP->Close();
            if (setup) RELATE_SETUP->Close();
            if (cus) RELATE_CUSTOMER->Close();
            if (doc) k.relate()->Close();
            return false;
        }
        files = true;
        SET.RECORDNO = 1;
        if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) != Level::Benign) SET = {};
        SER.RECORDNO = 1;
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) != Level::Benign) SER = {};
        set = SET;
        ser = SER;
        return true;
    }
    void close() {
        if (!files) return;
        if (k.extra) k.extra()->Close();
        k.lines()->Close();
        RELATE_SETREP->Close();
        RELATE_SETUP->Close();
        RELATE_CUSTOMER->Close();
        k.relate()->Close();
        files = false;
    }
    // A session, or the reason there is none shown to the person.
    bool logon(const std::string& what) {
        int rc = mail::logon(session);
        if (rc == mail::Code::Ok) return true;
        std::string text = what + " cannot be e-mailed.";
        for (const auto& t : mail::logon_message_texts(rc)) text += "|" + t;
        if (!mail::last_error().empty()) text += "|" + mail::last_error();
        rt::MESSAGE(text, k.caption, rt::Icon::Exclamation);
        session = 0;
        return false;
    }
    void logoff() {
        if (session) mail::logoff(session);
        session = 0;
    }

    // The document in its buffer to `to`: sent, then marked. "" when it went, else why not.
    std::string send(const std::string& to, const CustomerRecord* customer, bool tagged, bool& cancelled) {
        cancelled = false;
        const DocumentData doc = k.data();
        mail::Message m = document_message(doc, to, customer, set, ser, tagged);
        mail::Result r = mail::send(session, m, mail::document_send_flags(m, set.EMAILPOPUPMESSAGE != 0));
        MM.MESSAGETEXT.clear();
        if (r.code == mail::Code::UserAbort) {
            cancelled = true;
            return "the message was cancelled";
        }
        if (r.code != mail::Code::Ok) {
            std::string why = mail::send_message_text(r.code);
            if (!r.text.empty()) why += (why.empty() ? "" : " ") + r.text;
            return why;
        }
        // Read again to mark it: only the status changes.
        if (k.fetch(doc.number)) {
            k.mark();
            if (k.access()->TryUpdate() != Level::Benign)
                return "it was e-mailed, but could not be marked as e-mailed: " + rt::ERROR();
        }
        return {};
    }
};

// The customer numbered `no` into CUS; false when there is none.
bool fetch_customer(const std::string& no) {
    CUS = {};
    CUS.CustomerNo = CLIP(no);
    if (blank(CUS.CustomerNo)) return false;
    return ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
}

// Walks the tagged document numbers, ascending; a number no longer in the file is not met.
class DocumentProcess : public abc::ProcessClass {
public:
    const DocKind* k = nullptr;
    std::vector<int32_t> numbers;
    std::function<void()> take;

    void Reset() override {
        RecordsToProcess = int64_t(numbers.size());
        RecordsProcessed = 0;
        PercentProgress = 0;
        started_ = true;
        done_ = false;
        next_ = 0;
        show_progress();
    }
    bool Next() override {
        while (next_ < numbers.size()) {
            int32_t n = numbers[next_++];
            if (k->fetch(n)) return true;
            CLRTAG_(k->tag_list, n);  // its document is gone: nothing to send again
        }
        return false;
    }
    Level TakeRecord() override {
        take();
        return Level::Benign;
    }

private:
    size_t next_ = 0;
};

void email_one(const DocKind& k, int32_t no, const std::string& to, bool own_thread, const char* procedure) {
    tables::errors()->SetProcedureName(procedure);
    MailRun run(k);
    if (run.logon(document_name(k, no)) && run.open()) {
        if (!k.fetch(no)) {
            rt::MESSAGE(document_name(k, no) + " cannot be found; it was not e-mailed.", k.caption, rt::Icon::Exclamation);
        } else {
            const DocumentData doc = k.data();
            CustomerRecord customer{};
            bool found = fetch_customer(doc.customer_no);
            if (found) customer = CUS;
            k.fetch(no);  // the buffer as the document is stored
            bool cancelled = false;
            std::string why = run.send(to, found ? &customer : nullptr, false, cancelled);
            if (!why.empty() && !cancelled)
                rt::MESSAGE(document_name(k, no) + " was not e-mailed.|" + why, k.caption, rt::Icon::Exclamation);
        }
    }
    run.close();
    run.logoff();
    if (own_thread) GLO.SENDEMAIL = 0;
    GLO.TESTDATA = 0;
    MM.MESSAGETEXT.clear();
    tables::errors()->SetProcedureName();
}

void email_tagged(const DocKind& k, const char* procedure, const char* user_text) {
    using rt::ui::ControlKind;
    tables::errors()->SetProcedureName(procedure);
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    MailRun run(k);
    bool tags = ACCESS_TAGFILE_->Open() == Level::Benign;
    std::vector<int32_t> numbers;
    if (tags)
        for (int32_t n = FSTTAG_(k.tag_list); n; n = NXTTAG_(k.tag_list)) numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::string> not_sent;
    int response = abc::Response::Cancelled;
    if (tags && run.logon("The tagged documents") && run.open()) {
        if (numbers.empty())
            rt::MESSAGE("There are no records available to process.", "No Records", rt::Icon::Exclamation);
        rt::ui::Window w("Processing Records");
        int bar = w.add(ControlKind::Progress, "?PROGRESS:THERMOMETER");
        w.add(ControlKind::String, "?PROGRESS:USERSTRING", user_text);
        int pct = w.add(ControlKind::String, "?PROGRESS:PCTTEXT", "0% Completed");
        int cancel = w.add(ControlKind::Button, "?PROGRESS:CANCEL", "Cancel");
        w.set_role(cancel, rt::ui::ButtonRole::Cancel);
        w.set_timer(10);
        rt::file::View view(*k.file);  // the process walks the tagged numbers, not this view
        abc::WindowManager wm;
        wm.SetWindow(w);
        DocumentProcess proc;
        proc.k = &k;
        proc.numbers = numbers;
        proc.CancelControl = cancel;
        proc.RecordsPerCycle = 1;  // each message may wait for its compose window
        proc.take = [&] {
            const DocumentData doc = k.data();
            CustomerRecord customer{};
            bool found = fetch_customer(doc.customer_no);
            if (found) customer = CUS;
            k.fetch(doc.number);
            bool cancelled = false;
            std::string why = run.send(found ? CLIP(customer.EmailAddress) : std::string(), found ? &customer : nullptr,
                                       true, cancelled);
            // A document that went is done with; one that did not stays tagged to be sent again.
            if (why.empty()) CLRTAG_(k.tag_list, doc.number);
            else not_sent.push_back(document_name(k, doc.number) + ": " + why);
        };
        proc.Init(wm, view, bar, pct, int64_t(numbers.size()));
        help::tagHTMLHelp help;
        help.Init("qvxman.chm");
        response = wm.Run();
        help.Kill();
    }
    run.close();
    run.logoff();
    if (tags) ACCESS_TAGFILE_->Close();
    GLO.TESTDATA = 0;
    MM.MESSAGETEXT.clear();
    if (!not_sent.empty()) {
        std::string text = std::string("These documents were not e-mailed and stay tagged:");
        for (const auto& s : not_sent) text += "|" + s;
        rt::MESSAGE(text, k.caption, rt::Icon::Exclamation);
    }
    tables::errors()->SetProcedureName();
    GLOBALRESPONSE = uint8_t(response);
}

const bool registered = rt::register_procedure({"WIN:EMAILINVOICE", "", "", WIN_EMAILINVOICE}) &&
                        rt::register_procedure({"WIN:EMAILINVOICETAGGED", "", "", WIN_EMAILINVOICETAGGED}) &&
                        rt::register_procedure({"WIN:EMAILCREDITMEMO", "", "", WIN_EMAILCREDITMEMO}) &&
                        rt::register_procedure({"WIN:EMAILCREDITMEMOTAGGED", "", "", WIN_EMAILCREDITMEMOTAGGED}) &&
                        rt::register_procedure({"WIN:EMAILPURCHASEORDER", "", "", WIN_EMAILPURCHASEORDER});

}  // namespace

}  // namespace tables::utilities

// What the caller handed over is read at once, before another thread changes it.
void WIN_EMAILINVOICE() {
    using namespace tables::utilities;
    email_one(kInvoice, data::handed_document(GLO.INVOICENO), rt::CLIP(GLO.CUSTOMEREMAILADDRESS), GLO.THREADNO == 0, "Win:EmailInvoice");
}

void WIN_EMAILCREDITMEMO() {
    using namespace tables::utilities;
    email_one(kCreditMemo, data::handed_document(GLO.CREDITMEMONO), rt::CLIP(GLO.CUSTOMEREMAILADDRESS), GLO.THREADNO == 0, "Win:EmailCreditMemo");
}

// The purchase order browse calls it on its own thread: the buffers it uses are given back.
void WIN_EMAILPURCHASEORDER() {
    using namespace tables::utilities;
    int pur = ACCESS_PURORDER->SaveBuffer(), cus = ACCESS_CUSTOMER->SaveBuffer(), set = ACCESS_SETUP->SaveBuffer(),
        ser = ACCESS_SETREP->SaveBuffer();
    email_one(kPurchaseOrder, data::handed_document(GLO.PURCHASEORDERNO), rt::CLIP(GLO.VENDOREMAILADDRESS), GLO.THREADNO == 0,
              "Win:EmailPurchaseOrder");
    ACCESS_SETREP->RestoreBuffer(ser);
    ACCESS_SETUP->RestoreBuffer(set);
    ACCESS_CUSTOMER->RestoreBuffer(cus);
    ACCESS_PURORDER->RestoreBuffer(pur);
}

void WIN_EMAILINVOICETAGGED() {
    tables::utilities::email_tagged(tables::utilities::kInvoice, "Win:EmailInvoiceTagged", "Processing Invoice Email");
}

void WIN_EMAILCREDITMEMOTAGGED() {
    tables::utilities::email_tagged(tables::utilities::kCreditMemo, "Win:EmailCreditMemoTagged",
                                    "Processing Credit Memo Email");
}
