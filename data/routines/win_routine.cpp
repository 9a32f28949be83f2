/*
 * Turns the current customer, vendor and setup records into address lines, display pictures and
 * print settings held in GLO. A caller loads the records, puts a mode in GLO.WINROUTINE and calls
 * WIN_ROUTINE, which runs the matching part and clears the mode. The functions in routines work
 * only on their arguments and return their result; the fill functions below pass them the global
 * records and store what comes back. A number format, date format or paper name that is not
 * recognised gives no value, and the variables it would set keep their earlier contents.
 */
#include "data/routines/win_routine.h"

#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "platform/rt/strings.h"

namespace routines {

using rt::CLIP;

namespace {

using rt::blank;

// Blank parts still get their separator: "Paris", "" and "France" give "Paris  France" with two
// blanks. Blanks left at the end are cut.
std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    bool first = true;
    for (auto p : parts) {
        if (!first) out += ' ';
        out += CLIP(p);
        first = false;
    }
    return CLIP(out);
}

// Views into the caller's record, good only while that record lives and is unchanged; they are
// used up within one call.
struct CityFields {
    std::string_view city, state, zip, county, country;
};

// The city line (two of them in the Canadian layout) for the tax system.
std::vector<std::string> city_lines(TaxSystem tax, const CityFields& f, bool vendor, const std::string& previous) {
    // Only the Canadian layouts give two lines. The county appears only in the European layout for
    // customers; the European vendor line leaves it out and puts the postal code first.
    switch (tax) {
    case TaxSystem::CanadianGstPst:
    case TaxSystem::CanadianHst:
        return {join({f.city, f.state}), join({f.zip, f.country})};
    case TaxSystem::UnitedStates:
    case TaxSystem::Australia:
        // The state keeps its full three places, so codes of two letters leave two blanks.
        return {CLIP(CLIP(f.city) + " " + rt::fit(f.state, 3) + " " + join({f.zip, f.country}))};
    case TaxSystem::European:
        if (vendor) return {join({f.zip, f.city, f.country})};
        return {join({f.city, f.zip, f.county, f.country})};
    case TaxSystem::International:
        return {join({f.zip, f.city, f.country})};
    case TaxSystem::Other:
        break;
    }
    // This tax system has no layout of its own, so the line passed in by the caller is used again.
    return {previous};
}

// Street lines 2 and 3 and the city line(s), moved up past blank lines. When the two Canadian
// city lines do not fit beside two street lines they share the city line.
void close_gaps(AddressBlock& b, std::vector<std::string> cities) {
    std::vector<std::string> lines;
    for (const auto* s : {&b.address2, &b.address3})
        if (!blank(*s)) lines.push_back(CLIP(*s));
    std::erase_if(cities, [](const std::string& c) { return blank(c); });
    // There are at most two street lines and two city lines, so this needs all four filled:
    // "Toronto ON" and "M5V 2T6 Canada" become "Toronto ON  M5V 2T6 Canada".
    if (lines.size() + cities.size() > 3) {
        std::string one;
        for (const auto& c : cities) one += (one.empty() ? "" : "  ") + CLIP(c);
        cities = {one};
    }
    lines.insert(lines.end(), cities.begin(), cities.end());
    // Fills up with empty lines so that all three can be read. With address2 blank, address3
    // "Suite 5" and one city line, "Suite 5" moves to address2, the city line to address3, and
    // city ends empty.
    lines.resize(3);
    b.address2 = lines[0];
    b.address3 = lines[1];
    b.city = lines[2];
}

// The name line moves into a blank company line.
void close_company_gap(AddressBlock& b) {
    if (!blank(b.company)) return;
    b.company = b.name;
    b.name.clear();
}

// The common part of the customer and shipping blocks. The street lines must be in the block
// before close_gaps runs, as it reads them there and writes them back.
AddressBlock person_block(std::string name, std::string_view company, std::string_view address,
                          std::string_view address2, std::string_view address3, std::string phone,
                          TaxSystem tax, const CityFields& f, const std::string& previous_city) {
    AddressBlock b;
    b.name = std::move(name);
    b.company = CLIP(company);
    b.address = CLIP(address);
    b.address2 = CLIP(address2);
    b.address3 = CLIP(address3);
    b.phone = std::move(phone);
    close_company_gap(b);
    close_gaps(b, city_lines(tax, f, false, previous_city));
    return b;
}

}  // namespace


AddressBlock customer_block(const CustomerRecord& cus, const SetUpRecord& set, const SetRepRecord& ser,
                            const std::string& previous_city) {
    // An attention name wins over first and last name, which count only when both are filled; with
    // "Ann" alone the name stays empty. With ATTNSTRING "Attn:" and ATTN "Ann Lee" the line is
    // "Attn: Ann Lee".
    std::string name;
    if (!blank(cus.ATTN))
        name = CLIP(ser.ATTNSTRING) + " " + CLIP(cus.ATTN);
    else if (!blank(cus.FName) && !blank(cus.LName))
        name = CLIP(cus.FName) + " " + CLIP(cus.LName);
    return person_block(std::move(name), cus.Company, cus.Address, cus.Address2, cus.ADDRESS3,
                        ser.NOCUSTOMERPHONENO ? std::string() : CLIP(cus.PhoneNo), tax_system(set.DISPLAYTAXTYPE),
                        {cus.City, cus.State, cus.ZipCode, cus.County, cus.Country}, previous_city);
}

AddressBlock shipping_block(const CustomerRecord& cus, const SetUpRecord& set, const SetRepRecord& ser,
                            const std::string& previous_city) {
    // The shipping name is taken as it stands, without the attention text; the customer's switch
    // for hiding the phone number applies here too.
    return person_block(CLIP(cus.SName), cus.SCompany, cus.SADDRESS, cus.SADDRESS2, cus.SAddress3,
                        ser.NOCUSTOMERPHONENO ? std::string() : CLIP(cus.SPHONENO), tax_system(set.DISPLAYTAXTYPE),
                        {cus.SCity, cus.SState, cus.SZipCode, cus.SCounty, cus.SCountry}, previous_city);
}

std::string vendor_phone_line(std::string_view phone, std::string_view fax) {
    // Both numbers share one line, as in "Ph#: 555-0100 /Fax#: 555-0199"; a single one keeps its
    // own label, and none gives an empty line.
    bool p = !blank(phone), f = !blank(fax);
    if (p && f) return "Ph#: " + CLIP(phone) + " /Fax#: " + CLIP(fax);
    if (p) return "Ph#: " + CLIP(phone);
    if (f) return "Fax#: " + CLIP(fax);
    return {};
}

std::string vendor_contact_line(const VendorRecord& ven, const SetRepRecord& ser) {
    if (!blank(ven.ATTN)) return CLIP(ser.ATTNSTRING) + " " + CLIP(ven.ATTN);
    // Unlike on the customer's name line, the attention text also stands before a first and last
    // name.
    if (!blank(ven.FName) && !blank(ven.LName))
        return CLIP(ser.ATTNSTRING) + " " + CLIP(ven.FName) + " " + CLIP(ven.LName);
    return {};
}

// The vendor's name fills the name line and company stays empty, so close_company_gap is not
// called: it would move the name away.
AddressBlock vendor_block(const VendorRecord& ven, const SetUpRecord& set, const std::string& previous_city) {
    AddressBlock b;
    b.name = CLIP(ven.Vendor);
    b.address = CLIP(ven.Address);
    b.address2 = CLIP(ven.Address2);
    b.address3 = CLIP(ven.ADDRESS3);
    b.phone = vendor_phone_line(ven.PhoneNo, ven.PhoneNo2);
    close_gaps(b, city_lines(tax_system(set.DISPLAYTAXTYPE), {ven.City, ven.State, ven.ZipCode, ven.County, ven.Country},
                             true, previous_city));
    return b;
}

std::optional<NumberPictures> number_pictures(std::string_view currency_type, std::string_view symbol,
                                              bool symbol_after) {
    // The position of a format here picks its row in the table below, so both must keep the same
    // order and length.
    static const std::string_view formats[] = {"x,xxx.xx", "x.xxx,xx", "xxx.xxx", "xxxxxx"};
    // Per format: the money tail (width and places), its five-place form, then the fixed rows
    // CURRENCYNAME4 .. CURRENCYNAME10.
    struct Row {
        const char* money;
        const char* money5;
        const char* fixed[7];
    };
    static const Row rows[] = {
        {"-15.2", "-15.5", {"@n-13.5", "@n-13.3", "@n6.2", "@n6.5", "@n_13.2", "@n_6.5", "@n12.6"}},
        {"-15`2", "-15`5", {"@n-13.5", "@n-13.3", "@n6.2", "@n6.5", "@n_13.2", "@n_6.5", "@n12.6"}},
        {"-15.3", "-15.3", {"@n-13.5", "@n-13.3", "@n6.3", "@n6.5", "@n_13.3", "@n_6.3", "@n12.6"}},
        {"-15_", "-15_", {"@n-13_", "@n-13_", "@n6_", "@n6_", "@n_13_", "@n_6_", "@n12_"}},
    };
    // Trailing blanks are cut first, as the comparison needs the exact text.
    std::string type = CLIP(currency_type);
    int f = -1;
    for (int i = 0; i < 4; ++i)
        if (type == formats[i]) f = i;
    if (f < 0) return std::nullopt;
    const Row& r = rows[f];
    std::string s = CLIP(symbol);
    // With the symbol "$" and the tail "-15.2" this gives "@n~$~-15.2", or "@n-15.2~$~" when the
    // symbol comes after, and plain "@n-15.2" without a symbol.
    auto with_symbol = [&](const std::string& tail) {
        if (s.empty()) return "@n" + tail;
        if (symbol_after) return "@n" + tail + "~" + s + "~";
        return "@n~" + s + "~" + tail;
    };
    NumberPictures p;
    // Entry 0 stays without the symbol even when one is set; entries 1 and 3 carry it.
    p.name[0] = std::string("@n") + r.money;
    p.name[1] = with_symbol(r.money);
    p.name[2] = "@s12";
    p.name[3] = with_symbol(r.money5);
    // Entries 4 to 10 come from the fixed row and never show the symbol.
    for (int i = 0; i < 7; ++i) p.name[4 + i] = r.fixed[i];
    return p;
}

std::optional<std::string> date_picture(std::string_view date_format) {
    static const std::pair<std::string_view, std::string_view> table[] = {
        {"mm/dd/yyyy", "@d02b"},  {"mm-dd-yyyy", "@d02-b"},  {"mm,dd,yyyy", "@d02`b"},  {"mm.dd.yyyy", "@d02.b"},
        {"dd/mm/yyyy", "@d06b"},  {"dd-mm-yyyy", "@d06-b"},  {"dd,mm,yyyy", "@d06`b"},  {"dd.mm.yyyy", "@d06.b"},
        {"yyyy/mm/dd", "@d010b"}, {"yyyy-mm-dd", "@d010-b"}, {"yyyy,mm,dd", "@d010`b"}, {"yyyy.mm.dd", "@d010.b"},
    };
    // The match is exact and minds upper and lower case: "dd.mm.yyyy" gives "@d06.b", while
    // "DD.MM.YYYY" gives nothing.
    std::string f = CLIP(date_format);
    for (const auto& [text, picture] : table)
        if (f == text) return std::string(picture);
    return std::nullopt;
}

std::optional<int> paper_size(std::string_view paper) {
    static const std::pair<std::string_view, int> table[] = {
        {"Letter - 8 1/2 x 11\"", 1}, {"Letter - 8 1/2 x 14\"", 5}, {"A4 - 210 x 297mm", 9},
        {"A4Small - 210 x 297mm", 10}, {"A5 - 148 x 210mm", 11},     {"B4 - 250 x 354mm", 12},
        {"US Stand Fanfold - 14 7/8 x 11\"", 39},
    };
    // The whole label is compared, so a label changed here no longer matches settings already
    // stored with the old text.
    std::string p = CLIP(paper);
    for (const auto& [text, number] : table)
        if (p == text) return number;
    return std::nullopt;
}

}  // namespace routines

namespace {

// Where an address block goes.
struct BlockVars {
    // The brace lists in fill_customer follow this order; all members have one type, so two
    // swapped entries would still compile.
    data::Text<40>*name, *company, *address, *address2, *address3, *city, *phone;
};

// All seven variables are overwritten, so lines that are empty now clear what an earlier record
// left there.
void store(const routines::AddressBlock& b, const BlockVars& v) {
    *v.name = b.name;
    *v.company = b.company;
    *v.address = b.address;
    *v.address2 = b.address2;
    *v.address3 = b.address3;
    *v.city = b.city;
    *v.phone = b.phone;
}

void fill_customer() {
    using routines::CLIP;
    GLO.CUSTOMEREMAILADDRESS = CLIP(CUS.EmailAddress);
    GLO.SUPSCSVALUE = CLIP(CUS.SUPSCSVALUE);
    GLO.CUSTOMERTAXNO = CLIP(CUS.TaxNumber);
    // The present city line goes in as the previous one, and is read before store overwrites it.
    store(routines::customer_block(CUS, SET, SER, GLO.CUSTOMERCITYSTATEANDZIP),
          {&GLO.CUSTOMERNAME, &GLO.CUSTOMERCOMPANY, &GLO.CUSTOMERADDRESS, &GLO.CUSTOMERADDRESS2, &GLO.CUSTOMERADDRESS3,
           &GLO.CUSTOMERCITYSTATEANDZIP, &GLO.CUSTOMERPHONENO});
    // Without this flag the shipping variables keep whatever they held before.
    if (!GLO.TESTDATA) return;
    store(routines::shipping_block(CUS, SET, SER, GLO.SHIPPINGCITYSTATEANDZIP),
          {&GLO.SHIPPINGNAME, &GLO.SHIPPINGCOMPANY, &GLO.SHIPPINGADDRESS, &GLO.SHIPPINGADDRESS2, &GLO.SHIPPINGADDRESS3,
           &GLO.SHIPPINGCITYSTATEANDZIP, &GLO.SHIPPINGPHONENO});
}

void fill_vendor() {
    using routines::CLIP;
    GLO.VENDOREMAILADDRESS = CLIP(VEN.EmailAddress);
    GLO.VUPSCSVALUE = CLIP(VEN.VUpscsValue);
    // The vendor has no company variable, so the block is copied line by line instead of through
    // store; the contact line is built apart from it.
    auto b = routines::vendor_block(VEN, SET, GLO.VENDORCITYSTATEANDZIP);
    GLO.VENDORNAME = b.name;
    GLO.VENDORADDRESS = b.address;
    GLO.VENDORADDRESS2 = b.address2;
    GLO.VENDORADDRESS3 = b.address3;
    GLO.VENDORCITYSTATEANDZIP = b.city;
    GLO.VENDORPHONENO = b.phone;
    GLO.VENDORPOCNAME = routines::vendor_contact_line(VEN, SER);
}

void fill_number_pictures() {
    auto p = routines::number_pictures(SET.DISPLAYCURRENCYTYPE, SET.CURRENCYSYMBOL, SET.CURRENCYLOCATION != 0);
    if (!p) return;
    // The order must follow the indexes that number_pictures fills, from 0 for CURRENCYNAME to 10
    // for CURRENCYNAME10.
    data::Text<15>* out[11] = {&GLO.CURRENCYNAME,  &GLO.CURRENCYNAME1, &GLO.CURRENCYNAME2, &GLO.CURRENCYNAME3,
                               &GLO.CURRENCYNAME4, &GLO.CURRENCYNAME5, &GLO.CURRENCYNAME6, &GLO.CURRENCYNAME7,
                               &GLO.CURRENCYNAME8, &GLO.CURRENCYNAME9, &GLO.CURRENCYNAME10};
    for (int i = 0; i < 11; ++i) *out[i] = p->name[i];
}

}  // namespace

void WIN_ROUTINE() {
    using namespace data::WinRoutine;
    switch (GLO.WINROUTINE) {
    case CustomerAddress:
        fill_customer();
        break;
    case NumberPictures:
        fill_number_pictures();
        break;
    case DatePicture:
        // An unknown date format leaves DATENAME alone, but the GST number is copied either way.
        if (auto p = routines::date_picture(SET.DISPLAYDATENAME)) GLO.DATENAME = *p;
        GLO.GSTNUMBER = rt::CLIP(SET.GSTNUMBER);
        break;
    case VendorAddress:
        fill_vendor();
        break;
    case PrintSettings:
        // Only the paper size depends on a match; the preview and print choices are copied each
        // time.
        if (auto p = routines::paper_size(SER.DISPLAYPAPERSIZE)) GLO.PAPERSIZE = *p;
        GLO.PRINTPREVIEW = SER.PRINTPREVIEW;
        GLO.PRINTCHOICE = SER.PRINTCHOICE;
        break;
    default:
        break;
    }
    // Cleared after unknown modes too, so a caller has to set the mode anew before each call.
    GLO.WINROUTINE = 0;
}
