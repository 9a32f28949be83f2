/*
 * Turns the setup, customer and invoice records into the texts a packing list prints: address
 * blocks, letterhead, captions, tax numbers and notes. The functions hold no state and return new
 * values, so they can be called in any order, except that tax_numbers needs the result of
 * captions. The company's tax system decides how town lines are laid out and which tax numbers
 * appear.
 */
#include "reports/packing/packing_rules.h"

#include "data/routines/win_routine.h"
#include "data/tax/tax_system.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

#include <vector>

namespace reports::packing {

namespace {

using rt::blank;

// Clipped parts joined by one blank each.
std::string joined(std::initializer_list<std::string> parts) {
    std::string out;
    // A flag rather than a test for empty output, since the first part may itself be empty. Empty
    // parts still get their blank: "Oslo", "" and "0150" give two blanks between town and code.
    bool first = true;
    for (const auto& p : parts) {
        if (!first) out += ' ';
        out += p;
        first = false;
    }
    return out;
}

// Returns a reference to one of its arguments, so the result must not outlive them; captions()
// clips it into a new string at once.
const std::string& pick(bool alternate, const std::string& main, const std::string& twin) {
    return alternate ? twin : main;
}

}  // namespace

AddressLines invoice_ship_to(const InvoiceRecord& inv, const SetUpRecord& set, const SetRepRecord& ser) {
    AddressLines s;
    if (blank(inv.SADDRESS) || !ser.PRINTSHIPPING) return s;
    s.name = rt::CLIP(inv.SName);
    s.company = rt::CLIP(inv.SCompany);
    s.address = rt::CLIP(inv.SADDRESS);
    s.address2 = rt::CLIP(inv.SADDRESS2);
    s.address3 = rt::CLIP(inv.SADDRESS3);
    s.phone = rt::CLIP(inv.SPHONENO);
    const data::TaxSystem type = data::tax_system(set.DISPLAYTAXTYPE);
    const std::string city = rt::CLIP(inv.SCity), zip = rt::CLIP(inv.SZipCode), country = rt::CLIP(inv.SCountry);
    // The Canadian layout replaces both further street lines of the invoice and leaves the city
    // line empty.
    if (type == data::TaxSystem::CanadianGstPst || type == data::TaxSystem::CanadianHst) {
        // City and province, then postal code and country, take the two further street lines.
        s.address2 = joined({city, rt::CLIP(inv.SState)});
        s.address3 = joined({zip, country});
    } else if (type == data::TaxSystem::UnitedStates || type == data::TaxSystem::Australia) {
        s.city = joined({city, rt::fit(inv.SState, 3), zip, country});
    } else if (type == data::TaxSystem::European) {
        s.city = joined({city, rt::CLIP(inv.SCounty), zip, country});
    } else if (type == data::TaxSystem::International) {
        s.city = joined({zip, city, country});
    }
    // Without a company the person's name heads the block, and it is cleared below so that it does
    // not print twice.
    if (blank(s.company)) {
        s.company = s.name;
        s.name.clear();
    }
    // The town line moves up to the first free street line. With only a street, it lands in
    // address2; with address2 filled and address3 blank, in address3; with both filled it stays
    // where it is.
    if (blank(s.address2)) {
        s.address2 = s.city;
        s.address3.clear();
        s.city.clear();
    } else if (blank(s.address3)) {
        s.address3 = s.city;
        s.city.clear();
    }
    return s;
}

AddressLines customer_sold_to(const CustomerRecord& cus, const SetUpRecord& set, const SetRepRecord& ser) {
    const routines::AddressBlock b = routines::customer_block(cus, set, ser);
    // Filled by position in the order of AddressLines. The fields are all strings, so a swapped
    // pair would compile and print on the wrong lines.
    return {b.company, b.address, b.address2, b.address3, b.city, b.name, b.phone};
}

Captions captions(const SetRepRecord& ser, bool alt) {
    Captions c;
    c.title = rt::CLIP(pick(alt, ser.PACKINGLISTSTRING, ser.PACKINGLISTSTRING1));
    c.sold_to = rt::CLIP(pick(alt, ser.INGROUP1STRING, ser.INGROUP1STRING1));
    c.ship_to = rt::CLIP(pick(alt, ser.INGROUP2STRING, ser.INGROUP2STRING1));
    c.item_no = rt::CLIP(pick(alt, ser.ITNOSTRING, ser.ITNOSTRING1));
    c.stock_no = rt::CLIP(pick(alt, ser.STOCKNOSTRING, ser.STOCKNOSTRING1));
    c.quantity = rt::CLIP(pick(alt, ser.QUANTITYSTRING, ser.QUANTITYSTRING1));
    c.unit = rt::CLIP(pick(alt, ser.UNITSTRING, ser.UNITSTRING1));
    c.location = rt::CLIP(pick(alt, ser.LOCATIONSTRING, ser.LOCATIONSTRING1));
    c.description = rt::CLIP(pick(alt, ser.DESCRIPTIONSTRING, ser.DESCRIPTIONSTRING1));
    c.sales_id = rt::CLIP(pick(alt, ser.SALESIDSTRING, ser.SALESIDSTRING1));
    c.order_no = rt::CLIP(pick(alt, ser.ORDERNOSTRING, ser.ORDERNOSTRING1));
    c.tax_no = rt::CLIP(pick(alt, ser.TAXNOSTRING, ser.TAXNOSTRING1));
    c.abn = rt::CLIP(pick(alt, ser.ABNSTRING, ser.ABNSTRING1));
    return c;
}

std::string number_caption(const SetRepRecord& ser) { return rt::CLIP(ser.PACKINGLISTSTRING) + " #:"; }
std::string bottom_caption(const SetRepRecord& ser) { return rt::CLIP(ser.PACKINGLISTSTRING); }

TaxNumbers tax_numbers(const SetRepRecord& ser, const SetUpRecord& set, const Captions& c,
                       std::string_view customer_tax_no) {
    TaxNumbers t;
    // With the switch off, both flags stay false and the texts empty, so the header shows no tax
    // line.
    if (!ser.DISPLAYTAXNO) return t;
    const data::TaxSystem type = data::tax_system(set.DISPLAYTAXTYPE);
    const std::string number = rt::CLIP(customer_tax_no);
    t.company = true;
    t.tax_caption = c.tax_no;
    // Here the second caption comes from the setup, and the customer's number gets a fixed "PST#:
    // " prefix. CanadianHst does not enter this branch and is treated like the systems below.
    if (type == data::TaxSystem::CanadianGstPst) {
        t.second = true;
        t.second_caption = c.abn;
        if (!number.empty()) t.customer = "PST#: " + number;
        return t;
    }
    // A caption "Tax #:" and number 123 give "Tax #: 123"; an empty number leaves the text empty,
    // which hides the line.
    if (!number.empty()) t.customer = c.tax_no + " " + number;
    if (type == data::TaxSystem::Australia) {
        t.second = true;
        t.second_caption = "ABN:";
    }
    return t;
}

std::string description_with_serial(std::string_view description, std::string_view serial_no) {
    const std::string serial = rt::CLIP(serial_no);
    // This exact text stands in for a serial number and is not printed as one. The description
    // then comes back as it was, not even clipped.
    if (serial.empty() || serial == "- See Description -") return std::string(description);
    // The limit covers the whole text, so the serial is what gets cut: a description of 495
    // characters leaves room for only the line break and "Ser".
    return rt::SUB(rt::CLIP(description) + "\r\nSerial #: " + serial, 1, 500);
}

std::string backorder_note(double amount_backordered, bool display) {
    if (amount_backordered == 0.0 || !display) return {};
    // "Ordered: " takes 9 of the 20 characters, leaving 11 for the number.
    return rt::SUB("Ordered: " + rt::number_text(amount_backordered), 1, 20);
}

std::string memo_with_total_items(std::string_view memo, int32_t total_items) {
    // A memo that already fills the 1000 characters pushes the count out entirely.
    return rt::SUB(rt::CLIP(memo) + "Total Items: " + std::to_string(total_items), 1, 1000);
}

}  // namespace reports::packing

namespace reports::packing {

Letterhead letterhead(const SetUpRecord& set, const SetRepRecord& ser) {
    Letterhead h;
    h.company = rt::CLIP(set.COMPANYNAME);
    const data::TaxSystem type = data::tax_system(set.DISPLAYTAXTYPE);
    const bool canadian = type == data::TaxSystem::CanadianGstPst || type == data::TaxSystem::CanadianHst;
    std::vector<std::string> lines{rt::CLIP(set.ADDRESS)};
    if (canadian) {
        lines.push_back(rt::CLIP(set.CITY) + " " + rt::CLIP(set.STATE));
        lines.push_back(rt::CLIP(set.ZIPCODE) + " " + rt::CLIP(set.COUNTRY));
    } else {
        if (!blank(set.ADDRESS2)) {
            lines.push_back(rt::CLIP(set.ADDRESS2));
            // The third street line counts only when the second is filled.
            if (!blank(set.ADDRESS3)) lines.push_back(rt::CLIP(set.ADDRESS3));
        }
        if (type == data::TaxSystem::European)
            lines.push_back(rt::CLIP(set.CITY) + " " + rt::CLIP(set.COUNTY) + " " + rt::CLIP(set.ZIPCODE) + " " +
                            rt::CLIP(set.STATE) + "  " + rt::CLIP(set.COUNTRY));
        else
            lines.push_back(rt::CLIP(set.CITY) + " " + rt::CLIP(set.STATE) + " " + rt::CLIP(set.ZIPCODE) + "  " +
                            rt::CLIP(set.COUNTRY));
    }
    const bool phone = !blank(set.PHONENO), fax = !blank(set.FAXNO);
    if (phone) {
        std::string p = rt::CLIP(ser.PHONESTRING) + " " + rt::CLIP(set.PHONENO);
        if (fax) p += " / Fax: " + rt::CLIP(set.FAXNO);
        lines.push_back(p);
    }
    if (!phone && fax) {
        // E-mail and web address keep the bottom two lines.
        for (size_t i = 0; i < lines.size() && i < 5; ++i) h.lines[i] = lines[i];
        h.lines[5] = rt::CLIP(set.EMAILADDRESS);
        h.lines[6] = rt::CLIP(set.WEBSITEADDRESS);
        return h;
    }
    lines.push_back(rt::CLIP(set.EMAILADDRESS));
    lines.push_back(rt::CLIP(set.WEBSITEADDRESS));
    // The fullest case, three street lines, town, phone, e-mail and web address, makes exactly
    // seven; the bound protects the array should another line be added.
    for (size_t i = 0; i < lines.size() && i < 7; ++i) h.lines[i] = lines[i];
    return h;
}

}  // namespace reports::packing
