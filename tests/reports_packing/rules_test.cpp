/*
 * Checks the text rules of the packing list as plain functions: records are filled in memory, one
 * rule is called and the strings it returns are compared. The tax system named in
 * SetUpRecord::DISPLAYTAXTYPE decides how the town line is laid out and which tax captions appear,
 * so the address, tax number and letterhead tests vary it. SetRepRecord carries the switches that
 * turn the ship-to block and the tax numbers on or off. The remaining test covers the serial
 * number, back order and total texts, with their length limits.
 */
#include <gtest/gtest.h>

#include "reports/packing/packing_rules.h"

namespace {

using reports::packing::AddressLines;

// Fills each address part with a text of its own, so a moved or missing part can be recognised.
// The company is a parameter because an empty one changes which slot the name takes.
InvoiceRecord delivery(std::string company) {
    InvoiceRecord inv{};
    inv.SName = "Ann Lee";
    inv.SCompany = std::move(company);
    inv.SADDRESS = "1 Dock Road";
    inv.SADDRESS2 = "Unit 4";
    inv.SADDRESS3 = "Gate B";
    inv.SCity = "Halifax";
    inv.SState = "NS";
    inv.SCounty = "Kent";
    inv.SZipCode = "B3H 1A1";
    inv.SCountry = "Canada";
    inv.SPHONENO = "555-0101";
    return inv;
}

struct ShipCase {
    const char* tax_system;
    const char* company;
    AddressLines want;
};

TEST(PackingShipTo, TownLineFollowsTheTaxSystemAndGapsClose) {
    // Canadian addresses split the town over address2 and address3 and leave the city slot empty.
    // The others keep both extra street lines and put the town in the city slot: state before
    // postcode for the United States, county for VAT, postcode first for International. An unknown
    // system leaves the town out. In the VAT case the company is empty, so "Ann Lee" moves into
    // its slot and the name slot stays empty.
    const ShipCase cases[] = {
        {"Canadian (HST)", "Harbour Ltd",
         {"Harbour Ltd", "1 Dock Road", "Halifax NS", "B3H 1A1 Canada", "", "Ann Lee", "555-0101"}},
        {"United States (TAX)", "Harbour Ltd",
         {"Harbour Ltd", "1 Dock Road", "Unit 4", "Gate B", "Halifax NS  B3H 1A1 Canada", "Ann Lee", "555-0101"}},
        {"European (VAT)", "", {"Ann Lee", "1 Dock Road", "Unit 4", "Gate B", "Halifax Kent B3H 1A1 Canada", "", "555-0101"}},
        {"International (GST)", "Harbour Ltd",
         {"Harbour Ltd", "1 Dock Road", "Unit 4", "Gate B", "B3H 1A1 Halifax Canada", "Ann Lee", "555-0101"}},
        {"Martian", "Harbour Ltd", {"Harbour Ltd", "1 Dock Road", "Unit 4", "Gate B", "", "Ann Lee", "555-0101"}},
    };
    SetRepRecord ser{};
    ser.PRINTSHIPPING = 1;
    for (const auto& c : cases) {
        SetUpRecord set{};
        set.DISPLAYTAXTYPE = c.tax_system;
        const AddressLines got = reports::packing::invoice_ship_to(delivery(c.company), set, ser);
        // Compares all seven slots at once as tuples, so a text in the wrong slot fails even when
        // the block holds the right words.
        EXPECT_EQ(std::tie(got.company, got.address, got.address2, got.address3, got.city, got.name, got.phone),
                  std::tie(c.want.company, c.want.address, c.want.address2, c.want.address3, c.want.city, c.want.name,
                           c.want.phone))
            << c.tax_system;
    }
}

TEST(PackingShipTo, EmptyStreetLinesMoveTheTownLineUp) {
    SetUpRecord set{};
    set.DISPLAYTAXTYPE = "United States (TAX)";
    SetRepRecord ser{};
    ser.PRINTSHIPPING = 1;
    InvoiceRecord inv = delivery("Harbour Ltd");
    inv.SADDRESS2 = "";
    auto s = reports::packing::invoice_ship_to(inv, set, ser);
    EXPECT_EQ(s.address2, "Halifax NS  B3H 1A1 Canada");
    EXPECT_EQ(s.address3, "");
    EXPECT_EQ(s.city, "");
    // The record is built afresh so that only SADDRESS3 is empty this time. "Unit 4" stays in
    // address2 and the town line moves up one slot, from city to address3.
    inv = delivery("Harbour Ltd");
    inv.SADDRESS3 = "";
    s = reports::packing::invoice_ship_to(inv, set, ser);
    EXPECT_EQ(s.address2, "Unit 4");
    EXPECT_EQ(s.address3, "Halifax NS  B3H 1A1 Canada");
    EXPECT_EQ(s.city, "");
}

// The street line decides whether there is a delivery address: without SADDRESS even a filled
// company, name and phone are left out. With PRINTSHIPPING at 0 a complete address gives the same
// empty result.
TEST(PackingShipTo, NothingWithoutStreetOrWhenShippingIsNotPrinted) {
    SetUpRecord set{};
    set.DISPLAYTAXTYPE = "United States (TAX)";
    SetRepRecord ser{};
    ser.PRINTSHIPPING = 1;
    InvoiceRecord inv = delivery("Harbour Ltd");
    inv.SADDRESS = "";
    auto s = reports::packing::invoice_ship_to(inv, set, ser);
    EXPECT_TRUE(s.company.empty() && s.name.empty() && s.phone.empty() && s.city.empty());
    ser.PRINTSHIPPING = 0;
    s = reports::packing::invoice_ship_to(delivery("Harbour Ltd"), set, ser);
    EXPECT_TRUE(s.company.empty() && s.address.empty() && s.phone.empty());
}

TEST(PackingTaxNumbers, CaptionsAndCustomerLineByTaxSystem) {
    SetRepRecord ser{};
    ser.DISPLAYTAXNO = 1;
    reports::packing::Captions c;
    c.tax_no = "GST #:";
    c.abn = "PST #:";
    SetUpRecord set{};
    set.DISPLAYTAXTYPE = "Canadian (GST/PST)";
    auto t = reports::packing::tax_numbers(ser, set, c, "PX-9");
    EXPECT_TRUE(t.company && t.second);
    // The second caption comes from c.abn here, but the customer's line has its own fixed prefix,
    // "PST#:" without the space.
    EXPECT_EQ(t.second_caption, "PST #:");
    EXPECT_EQ(t.customer, "PST#: PX-9");
    set.DISPLAYTAXTYPE = "Australia (GST)";
    t = reports::packing::tax_numbers(ser, set, c, "77");
    EXPECT_TRUE(t.second);
    // Australia does the reverse: the second caption is the fixed "ABN:" whatever c.abn holds, and
    // the customer's line takes its caption from c.tax_no.
    EXPECT_EQ(t.second_caption, "ABN:");
    EXPECT_EQ(t.customer, "GST #: 77");
    set.DISPLAYTAXTYPE = "European (VAT)";
    t = reports::packing::tax_numbers(ser, set, c, "");
    EXPECT_TRUE(t.company);
    EXPECT_FALSE(t.second);
    // An empty customer number gives an empty line, not a caption with nothing after it.
    EXPECT_EQ(t.customer, "");
    ser.DISPLAYTAXNO = 0;
    t = reports::packing::tax_numbers(ser, set, c, "77");
    EXPECT_FALSE(t.company || t.second);
    EXPECT_EQ(t.customer, "");
}

TEST(PackingLineTexts, SerialBackOrderAndTotalItems) {
    EXPECT_EQ(reports::packing::description_with_serial("Drill", "SN-1"), "Drill\r\nSerial #: SN-1");
    // This serial text says that the numbers are already in the description, so nothing is
    // appended.
    EXPECT_EQ(reports::packing::description_with_serial("Drill\r\nA1\r\nA2", "- See Description -"),
              "Drill\r\nA1\r\nA2");
    EXPECT_EQ(reports::packing::description_with_serial("Drill", ""), "Drill");
    // 495 characters, 2 for the line break, 10 for "Serial #: " and 4 for the number make 511,
    // which is cut to 500.
    EXPECT_EQ(reports::packing::description_with_serial(std::string(495, 'x'), "SN-1").size(), 500u);

    // A whole quantity prints without decimals. A quantity of 0 gives no note, even with the
    // switch on.
    EXPECT_EQ(reports::packing::backorder_note(2.5, true), "Ordered: 2.5");
    EXPECT_EQ(reports::packing::backorder_note(3, true), "Ordered: 3");
    EXPECT_EQ(reports::packing::backorder_note(3, false), "");
    EXPECT_EQ(reports::packing::backorder_note(0, true), "");

    EXPECT_EQ(reports::packing::memo_with_total_items("Fragile", 12), "FragileTotal Items: 12");
    // The total adds 15 characters to 995, and the 1010 are cut to 1000, so a long memo loses the
    // end of the total and not its own text.
    EXPECT_EQ(reports::packing::memo_with_total_items(std::string(995, 'm'), 12).size(), 1000u);
}

}  // namespace

namespace {

TEST(PackingLetterhead, LinesStackByTaxSystemAndAFaxWithoutPhoneKeepsTheBottomSlots) {
    SetUpRecord set{};
    set.COMPANYNAME = "Northwind Supply";
    set.ADDRESS = "400 Harbor Way";
    set.ADDRESS2 = "Suite 9";
    set.CITY = "Portland";
    set.STATE = "OR";
    set.ZIPCODE = "97209";
    set.COUNTRY = "USA";
    set.COUNTY = "Multnomah";
    set.EMAILADDRESS = "orders@northwind.example";
    set.WEBSITEADDRESS = "www.northwind.example";
    SetRepRecord ser{};
    // Only the phone caption comes from the report setup; "Fax:" is expected although no caption
    // for it is set.
    ser.PHONESTRING = "Phone:";
    struct Case {
        const char* tax_system;
        const char* phone;
        const char* fax;
        std::vector<std::string> lines;
    };
    // Empty lines normally close up: without phone and fax the mail address moves to the fourth
    // slot and the blanks go to the end. A fax without a phone is the exception: slots four and
    // five stay blank, the fax is not printed, and mail and web address take the last two.
    const Case cases[] = {
        {"United States (TAX)", "555-0199", "555-0198",
         {"400 Harbor Way", "Suite 9", "Portland OR 97209  USA", "Phone: 555-0199 / Fax: 555-0198",
          "orders@northwind.example", "www.northwind.example", ""}},
        {"Canadian (HST)", "555-0199", "",
         {"400 Harbor Way", "Portland OR", "97209 USA", "Phone: 555-0199", "orders@northwind.example",
          "www.northwind.example", ""}},
        {"European (VAT)", "", "",
         {"400 Harbor Way", "Suite 9", "Portland Multnomah 97209 OR  USA", "orders@northwind.example",
          "www.northwind.example", "", ""}},
        {"United States (TAX)", "", "555-0198",
         {"400 Harbor Way", "Suite 9", "Portland OR 97209  USA", "", "", "orders@northwind.example",
          "www.northwind.example"}},
    };
    for (const Case& c : cases) {
        set.DISPLAYTAXTYPE = c.tax_system;
        set.PHONENO = c.phone;
        set.FAXNO = c.fax;
        const auto h = reports::packing::letterhead(set, ser);
        EXPECT_EQ(h.company, "Northwind Supply");
        // Copies the slots into a vector so that the blank ones are compared too; a line in the
        // wrong slot fails the case.
        EXPECT_EQ(std::vector<std::string>(std::begin(h.lines), std::end(h.lines)), c.lines)
            << c.tax_system << " phone " << c.phone << " fax " << c.fax;
    }
}

}  // namespace
