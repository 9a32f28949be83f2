/*
 * Builds the default setup records of a data folder and completes existing ones. The new_
 * functions start from a value-initialised record and assign to it; the complete_ functions take a
 * record already read and mostly fill only what is blank or zero. Both sides share the same
 * constants and tables of member pointers, so a default is normally changed in one place. All of
 * it happens in memory: the caller fetches the record before and writes it back afterwards.
 */
#include "programs/common/defaults.h"

#include <cstdint>

namespace defaults {
namespace {

// new_setup writes this text and complete_setup the one below. As complete_setup fills only a
// blank message, a record made by new_setup keeps this one.
constexpr const char* kCatalogMessageOpen = "Attached is our new Catalog.  If you have any questions please call us.";
// convert has always written this spelling; it stays as the user has come to know it
constexpr const char* kCatalogMessageConvert = "Attached is our new Catelog.  If you have any questions please call us.";

// Ties a caption to its field in each of the two caption sets. The member pointers let new_setrep
// and complete_setrep go through the captions in one loop instead of naming every field.
struct Caption {
    std::string SetRepRecord::*first;   // nullptr: the second set only
    std::string SetRepRecord::*second;
    const char* text;
    bool convert;  // convert writes it (ABN only by open)
};

const std::array<Caption, 42>& captions() {
    using R = SetRepRecord;
    // The size must match the rows. A larger size would compile and leave rows with null pointers
    // at the end, which the loops would then dereference; a smaller one does not compile.
    static const std::array<Caption, 42> c{{
        {&R::DATESTRING, &R::DATESTRING1, "Date:", true},
        {&R::CUSTOMERNOSTRING, &R::CUSTOMERNOSTRING1, "Cust #:", true},
        {&R::SALESIDSTRING, &R::SALESIDSTRING1, "Sales ID#:", true},
        {&R::TAXNOSTRING, &R::TAXNOSTRING1, "Tax #:", true},
        {nullptr, &R::ABNSTRING1, "ABN:", false},
        {&R::QUOTESTRING, &R::QUOTESTRING1, "QUOTE", true},
        {&R::PACKINGLISTSTRING, &R::PACKINGLISTSTRING1, "PACKING LIST", true},
        {&R::CREDITMEMONOSTRING, &R::CREDITMEMONOSTRING1, "Credit Memo #:", true},
        {&R::SUBTOTALSTRING, &R::SUBTOTALSTRING1, "SubTotal:", true},
        {&R::DISCSTRING, &R::DISCSTRING1, "Disc:", true},
        {&R::DISCTOTALSTRING, &R::DISCTOTALSTRING1, "Disc Total:", true},
        {&R::LABORSTRING, &R::LABORSTRING1, "Labor:", true},
        {&R::SHIPPINGSTRING, &R::SHIPPINGSTRING1, "Shipping:", true},
        {&R::STATETAXSTRING, &R::STATETAXSTRING1, "Tax:", true},
        {&R::GSTSTRING, &R::GSTSTRING1, "County:", true},
        {&R::CITYTAXSTRING, &R::CITYTAXSTRING1, "City Tax:", true},
        {&R::TOTALSTRING, &R::TOTALSTRING1, "Total:", true},
        {&R::PAIDSTRING, &R::PAIDSTRING1, "Paid:", true},
        {&R::TOTALCREDITSTRING, &R::TOTALCREDITSTRING1, "Total Credit:", true},
        {&R::TOTALDUESTRING, &R::TOTALDUESTRING1, "Total Due:", true},
        {&R::CREDITMEMOSTRING, &R::CREDITMEMOSTRING1, "CREDIT MEMO", true},
        {&R::ITNOSTRING, &R::ITNOSTRING1, "IT#", true},
        {&R::STOCKNOSTRING, &R::STOCKNOSTRING1, "STOCK #", true},
        {&R::QUANTITYSTRING, &R::QUANTITYSTRING1, "QUANTITY", true},
        {&R::UNITSTRING, &R::UNITSTRING1, "UNIT", true},
        {&R::LOCATIONSTRING, &R::LOCATIONSTRING1, "LOCATION", true},
        {&R::DESCRIPTIONSTRING, &R::DESCRIPTIONSTRING1, "DESCRIPTION", true},
        {&R::PRICESTRING, &R::PRICESTRING1, "PRICE", true},
        {&R::AMOUNTSTRING, &R::AMOUNTSTRING1, "AMOUNT", true},
        {&R::CMGROUP1STRING, &R::CMGROUP1STRING1, "CREDIT TO", true},
        {&R::CMGROUP2STRING, &R::CMGROUP2STRING1, "SHIP TO", true},
        {&R::ORDERNOSTRING, &R::ORDERNOSTRING1, "Order #:", true},
        {&R::INVOICESTRING, &R::INVOICESTRING1, "INVOICE", true},
        {&R::INGROUP1STRING, &R::INGROUP1STRING1, "SOLD TO", true},
        {&R::INGROUP2STRING, &R::INGROUP2STRING1, "SHIP TO", true},
        {&R::ACCOUNTNOSTRING, &R::ACCOUNTNOSTRING1, "Account #:", true},
        {&R::PARTNOSTRING, &R::PARTNOSTRING1, "PART #", true},
        {&R::POGROUP1STRING, &R::POGROUP1STRING1, "VENDOR", true},
        {&R::POGROUP2STRING, &R::POGROUP2STRING1, "CUSTOMER", true},
        {&R::PURCHASEORDERSTRING, &R::PURCHASEORDERSTRING1, "PURCHASE ORDER", true},
        {&R::PHONESTRING, &R::PHONESTRING1, "Phone:", true},
        {&R::ATTNSTRING, &R::ATTNSTRING1, "ATTN:", true},
    }};
    return c;
}

// This test is what protects a user's text: a field of spaces is replaced, one holding any other
// character stays.
void fill(std::string& field, const std::string& value) {
    if (blank(field)) field = value;
}
// Zero stands for "not set", so a zero the user entered cannot be told from a missing value and is
// replaced too. The field must have exactly the type N, since it is bound by reference.
template <class N>
void fill_zero(N& field, N value) {
    if (field == 0) field = value;
}

// The texts both programs give the company setup, in the order convert completes them.
struct SetupTexts {
    std::string SetUpRecord::*field;
    const char* value;
};
// Holds only texts that are fixed and the same for new_setup and complete_setup. The catalog
// subject is built from the company's name and the catalog message differs between the two, so
// both are handled outside this table.
const std::array<SetupTexts, 6>& mail_texts() {
    static const std::array<SetupTexts, 6> t{{
        {&SetUpRecord::EMAILINVOICESUBJECT, "Invoice Receipt"},
        {&SetUpRecord::EMAILPOSUBJECT, "Purchase Order Request"},
        {&SetUpRecord::EMAILCMSUBJECT, "Credit Memo Receipt"},
        {&SetUpRecord::EMAILFINANCESUBJECT, "Finance Statement"},
        {&SetUpRecord::EMAILINVOICEMESSAGE, "Attached is your receipt.  If you have any questions please call us."},
        {&SetUpRecord::EMAILPOMESSAGE, "Attached is our Purchase Order.  If you have any questions please call us."},
    }};
    return t;
}
constexpr const char* kCmMessage = "Attached is your Credit Memo.  If you have any questions please call us.";
constexpr const char* kFinanceMessage = "Attached is your Finance Statement.  If you have any questions please call us.";
constexpr const char* kWallpaper = R"(.\wallpaper\Money.jpg)";
constexpr const char* kLaborCharge = "LABOR";
constexpr const char* kLaborText = "Time and Labor Charges; See End of Invoice.";

std::string price_name(int n) { return "Price " + std::to_string(n); }
}  // namespace

// Only spaces at the end are cut; leading and inner ones stay. A string of nothing but spaces
// gives an empty one, because find_last_not_of then finds no position to cut at.
std::string clip(const std::string& s) {
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string{} : s.substr(0, end + 1);
}

// Returns a pointer to the member, not a value, so the caller applies it to its own record:
// r.*setup_price(2) is r.PRICE2. n is not checked and must be 1 to 6, as in both loops that call
// this.
std::string SetUpRecord::*setup_price(int n) {
    static constexpr std::string SetUpRecord::*p[] = {&SetUpRecord::PRICE1, &SetUpRecord::PRICE2, &SetUpRecord::PRICE3,
                                                      &SetUpRecord::PRICE4, &SetUpRecord::PRICE5, &SetUpRecord::PRICE6};
    return p[n - 1];
}

// Fields not named here keep the zero or empty value of the initialisation, so a new default that
// is neither has to be assigned below.
SetUpRecord new_setup() {
    SetUpRecord r{};
    r.RECORDNO = 1;
    r.TOOLTIPOFF = 1;
    r.DISPLAYDATENAME = "mm/dd/yyyy";
    r.DISPLAYCURRENCYTYPE = "x,xxx.xx";
    r.DISPLAYCURRENCYSYMBOLOTHER = "$ - Dollar";
    for (int n = 1; n <= 6; ++n) r.*setup_price(n) = price_name(n);
    r.SHIPPING = 4;
    r.ShippingMethod = "UPS GRD";
    r.WALLPAPER = kWallpaper;
    r.AUTOTAXITEM = 1;
    r.TAXABLE = 1;
    r.DISPLAYTAXTYPE = "United States (TAX)";
    r.LABORCHARGESTRING = kLaborCharge;
    r.LABORGLOBALTEXT = kLaborText;
    r.ADDBACKORDERPRICE = 1;
    r.REDLINEINVOICE = r.REDLINECUSTOMER = r.REDLINEINVENTORY = r.REDLINEPURCHASEORDER = 1;
    r.TURNOFFBACKUP = 1;
    r.EMAILREPORTNO = 1;
    r.EMAILDISPLAYBUSINESSADDRESS = 1;
    for (const auto& t : mail_texts()) r.*t.field = t.value;
    r.EMAILCATALOGESUBJECT = clip(r.COMPANYNAME) + " Catalog";
    r.EMAILCMMESSAGE = kCmMessage;
    r.EMAILCATALOGEMESSAGE = kCatalogMessageOpen;
    r.EMAILFINANCEMESSAGE = kFinanceMessage;
    return r;
}

// Completes texts only. Switches and numbers such as TOOLTIPOFF or SHIPPING are left alone, even
// at zero, because a zero there may be the user's choice. It follows that a blank record passed
// through here does not become equal to one from new_setup.
void complete_setup(SetUpRecord& r) {
    fill(r.WALLPAPER, kWallpaper);
    for (int n = 1; n <= 6; ++n) fill(r.*setup_price(n), price_name(n));
    // The name is clipped first so that a padded "Acme   " gives "Acme Catalog". A subject already
    // filled is not changed when the company's name is.
    fill(r.EMAILCATALOGESUBJECT, clip(r.COMPANYNAME) + " Catalog");
    for (const auto& t : mail_texts()) fill(r.*t.field, t.value);
    fill(r.EMAILCMMESSAGE, kCmMessage);
    fill(r.EMAILCATALOGEMESSAGE, kCatalogMessageConvert);
    fill(r.EMAILFINANCEMESSAGE, kFinanceMessage);
    fill(r.DISPLAYCURRENCYTYPE, "x,xxx.xx");
    fill(r.DISPLAYCURRENCYSYMBOLOTHER, "$ - Dollar");
    fill(r.DISPLAYTAXTYPE, "United States (TAX)");
    fill(r.DISPLAYDATENAME, "mm/dd/yyyy");
    // The labour texts are set back to the system's own whatever they held (unlike the fields
    // above, which are only filled when blank).
    r.LABORCHARGESTRING = kLaborCharge;
    r.LABORGLOBALTEXT = kLaborText;
}

// complete_setrep takes its values from this record as well, so changing a paper size, label type,
// copy count or logo size here also changes what existing blank or zero fields are filled with.
SetRepRecord new_setrep() {
    SetRepRecord r{};
    r.RECORDNO = 1;
    r.PRINTPRICEA = r.PRINTPRICEB = r.PRINTPRICEC = r.PRINTPRICED = r.PRINTPRICEE = r.PRINTPRICEF = 1;
    r.DISPLAYTAXNO = 1;
    r.PRINTPREVIEW = 1;
    r.PRINTINVOICE = 1;
    r.REBILLEXACT = 1;
    r.PRINTSHIPPING = 1;
    r.DISPLAYLABELTYPE = R"(Avery 8160 Laser/InkJet - 2.625")";
    r.DISPLAYLABEL1TYPE = R"(Avery 8163 Laser/InkJet - 2 x 4")";
    r.DISPLAYPAPERSIZE = R"(Letter - 8 1/2 x 11")";
    r.DISPLAYENVELOPESIZE = R"(10 - 4 1/8 x 9 1/2")";
    r.COPIESINVOICE = r.COPIESCREDITMEMO = r.COPIESPURCHASEORDER = 1;
    r.USERLABELCOPIES = 30;
    r.CUSTOMERLABELCOPIES = r.INVENTORYLABELCOPIES = r.VENDORLABELCOPIES = 1;
    r.REMOVERETURNADDRESS = 1;
    r.PAGENODISPLAY = 1;
    r.DISPLAYBACKORDER = 1;
    r.DISPLAYCUSTOMERDISCOUNT = 1;
    r.DISPLAYPAYMENT = 1;
    r.LOGOSIZE = 1;
    r.LABELLINE = "PLEASE PAY FROM THIS INVOICE";
    for (const auto& c : captions()) {
        // The ABN row has no field in the first set; applying its null member pointer would be
        // undefined behaviour.
        if (c.first) r.*c.first = c.text;
        r.*c.second = c.text;
    }
    return r;
}

// Completes sizes, label types, copy counts, captions and the logo size. The print and display
// switches and LABELLINE are not touched, so zero or blank there stays as stored.
void complete_setrep(SetRepRecord& r) {
    const SetRepRecord d = new_setrep();
    fill(r.DISPLAYENVELOPESIZE, d.DISPLAYENVELOPESIZE);
    fill(r.DISPLAYPAPERSIZE, d.DISPLAYPAPERSIZE);
    fill(r.DISPLAYLABELTYPE, d.DISPLAYLABELTYPE);
    fill(r.DISPLAYLABEL1TYPE, d.DISPLAYLABEL1TYPE);
    fill_zero<int32_t>(r.USERLABELCOPIES, d.USERLABELCOPIES);
    fill_zero<int32_t>(r.CUSTOMERLABELCOPIES, d.CUSTOMERLABELCOPIES);
    fill_zero<int32_t>(r.INVENTORYLABELCOPIES, d.INVENTORYLABELCOPIES);
    fill_zero<int32_t>(r.VENDORLABELCOPIES, d.VENDORLABELCOPIES);
    fill_zero<int32_t>(r.COPIESCREDITMEMO, d.COPIESCREDITMEMO);
    fill_zero<int32_t>(r.COPIESINVOICE, d.COPIESINVOICE);
    fill_zero<int32_t>(r.COPIESPURCHASEORDER, d.COPIESPURCHASEORDER);
    // A set whose date caption is blank is taken as never set up; captions the user did
    // customise in it are kept.
    const bool first = blank(r.DATESTRING), second = blank(r.DATESTRING1);
    // Both flags are taken before this loop because its first row fills the date captions
    // themselves. Tested inside the loop, a set would look customised after that row and its other
    // captions would stay blank. With "Datum:" as date caption and a blank total caption, the set
    // is skipped and the total caption stays blank.
    for (const auto& c : captions()) {
        if (!c.convert) continue;
        // No null test is needed here: the one row without a first field has convert false and was
        // skipped above. A new row with a null first field must have it false too.
        if (first) fill(r.*c.first, c.text);
        if (second) fill(r.*c.second, c.text);
    }
    fill_zero<uint8_t>(r.LOGOSIZE, d.LOGOSIZE);
}

// The record number is stored in one byte, so it must lie within 0 to 255; 256 would become 0.
TotalInvRecord new_total(int record_no) {
    TotalInvRecord t{};
    t.RECORDNO = static_cast<uint8_t>(record_no);
    return t;
}

}  // namespace defaults
