// The formatting routine: address blocks by tax system, number and date pictures, print settings.
#include <gtest/gtest.h>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/routines/win_routine.h"

namespace {

// A customer with every address line filled; cases blank what they test.
CustomerRecord full_customer() {
    // ATTN, the tax number, the email address and the ship-to fields stay unset here, so a test
    // that needs one sets it on the copy in CUS.
    CustomerRecord c;
    c.Company = "Acme Ltd";
    c.FName = "Ann";
    c.LName = "Lee";
    c.Address = "1 Main St";
    c.Address2 = "Suite 5";
    c.ADDRESS3 = "Building C";
    c.City = "Springfield";
    c.State = "IL";
    c.ZipCode = "62704";
    c.County = "Sangamon";
    c.Country = "USA";
    c.PhoneNo = "555-0100";
    return c;
}

// WIN_ROUTINE takes its mode and its input from globals, so CUS, VEN, SET and SER must be filled
// before this call. The routine has to put the mode back to 0, and checking it here covers each
// mode the tests run.
void run(uint8_t mode) {
    GLO.WINROUTINE = mode;
    WIN_ROUTINE();
    EXPECT_EQ(GLO.WINROUTINE, 0);
}

// line2, line3 and city are the texts expected in GLO.CUSTOMERADDRESS2, GLO.CUSTOMERADDRESS3 and
// GLO.CUSTOMERCITYSTATEANDZIP; "" means the line must end up empty because the lines below it
// moved up.
struct LayoutCase {
    const char* tax;
    bool address2, address3;  // which street lines the customer has
    const char* line2;
    const char* line3;
    const char* city;
};

class CustomerLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CustomerLayout, MovesLinesUpAndKeepsEveryLine) {
    const auto& p = GetParam();
    // The output lines are globals shared by all cases, and the routine can leave one as it was,
    // so without this a result from the case before could satisfy a check.
    data::clear_globals();
    CUS = full_customer();
    if (!p.address2) CUS.Address2.clear();
    if (!p.address3) CUS.ADDRESS3.clear();
    SET = SetUpRecord{};
    SET.DISPLAYTAXTYPE = p.tax;
    SER = SetRepRecord{};
    run(data::WinRoutine::CustomerAddress);
    EXPECT_EQ(GLO.CUSTOMERADDRESS, "1 Main St");
    EXPECT_EQ(GLO.CUSTOMERADDRESS2, p.line2);
    EXPECT_EQ(GLO.CUSTOMERADDRESS3, p.line3);
    EXPECT_EQ(GLO.CUSTOMERCITYSTATEANDZIP, p.city);
}

// The tax system decides the order of the city line: city, state, zip, country for the United
// States and Australia; city, zip, county, country for European; zip, city, country for
// International. Canadian splits it after the state, which takes two lines when a street line is
// free.
INSTANTIATE_TEST_SUITE_P(
    TaxSystems, CustomerLayout,
    ::testing::Values(
        LayoutCase{"United States (TAX)", true, true, "Suite 5", "Building C", "Springfield IL  62704 USA"},
        LayoutCase{"United States (TAX)", true, false, "Suite 5", "Springfield IL  62704 USA", ""},
        LayoutCase{"United States (TAX)", false, false, "Springfield IL  62704 USA", "", ""},
        // Street line 3 alone moves up instead of being dropped.
        LayoutCase{"United States (TAX)", false, true, "Building C", "Springfield IL  62704 USA", ""},
        LayoutCase{"Australia (GST)", false, true, "Building C", "Springfield IL  62704 USA", ""},
        LayoutCase{"Canadian (GST/PST)", false, false, "Springfield IL", "62704 USA", ""},
        LayoutCase{"Canadian (HST)", true, false, "Suite 5", "Springfield IL", "62704 USA"},
        // Both street lines kept: the two Canadian city lines share the last one.
        LayoutCase{"Canadian (HST)", true, true, "Suite 5", "Building C", "Springfield IL  62704 USA"},
        LayoutCase{"European (VAT)", true, true, "Suite 5", "Building C", "Springfield 62704 Sangamon USA"},
        LayoutCase{"European (VAT)", false, false, "Springfield 62704 Sangamon USA", "", ""},
        LayoutCase{"International (GST)", true, false, "Suite 5", "62704 Springfield USA", ""}));

TEST(WinRoutine, CustomerNameAndCompanyLines) {
    // ATTN wins over the first and last name on the name line. Without a company the person's name
    // moves into the company line and the name line stays empty, so "Ann Lee" isn't printed twice.
    struct Case {
        const char* company;
        const char* attn;
        const char* fname;
        const char* lname;
        const char* want_company;
        const char* want_name;
    } cases[] = {
        {"Acme Ltd", "", "", "", "Acme Ltd", ""},
        {"", "", "Ann", "Lee", "Ann Lee", ""},
        {"Acme Ltd", "", "Ann", "Lee", "Acme Ltd", "Ann Lee"},
        {"Acme Ltd", "Bob Ray", "Ann", "Lee", "Acme Ltd", "Attn: Bob Ray"},
        {"Acme Ltd", "", "Ann", "", "Acme Ltd", ""},  // both names are needed
    };
    for (const auto& c : cases) {
        data::clear_globals();
        CUS = full_customer();
        CUS.Company = c.company;
        CUS.ATTN = c.attn;
        CUS.FName = c.fname;
        CUS.LName = c.lname;
        SET = SetUpRecord{};
        SET.DISPLAYTAXTYPE = "United States (TAX)";
        SER = SetRepRecord{};
        // The prefix has no trailing space; the routine adds one, giving "Attn: Bob Ray". It goes
        // before ATTN only: the customer's first and last name appear without it.
        SER.ATTNSTRING = "Attn:";
        run(data::WinRoutine::CustomerAddress);
        EXPECT_EQ(GLO.CUSTOMERCOMPANY, c.want_company) << c.company << "/" << c.fname;
        EXPECT_EQ(GLO.CUSTOMERNAME, c.want_name) << c.company << "/" << c.fname;
    }
}

TEST(WinRoutine, ShipToBlockOnlyWhenAskedAndPhoneSetting) {
    data::clear_globals();
    CUS = full_customer();
    CUS.SName = "Dock 4";
    CUS.SADDRESS = "9 Pier Rd";
    CUS.SAddress3 = "Gate B";
    CUS.SCity = "Halifax";
    CUS.SState = "NS";
    CUS.SZipCode = "B3H 1A1";
    CUS.SCountry = "Canada";
    CUS.SPHONENO = "555-0199";
    CUS.TaxNumber = "T-77";
    CUS.EmailAddress = "ann@example.com";
    SET = SetUpRecord{};
    SET.DISPLAYTAXTYPE = "Canadian (GST/PST)";
    SER = SetRepRecord{};
    // A marker value: the first run must leave the ship-to lines alone, which an empty field could
    // not show.
    GLO.SHIPPINGNAME = "untouched";
    run(data::WinRoutine::CustomerAddress);
    EXPECT_EQ(GLO.SHIPPINGNAME, "untouched");
    EXPECT_EQ(GLO.CUSTOMERPHONENO, "555-0100");
    EXPECT_EQ(GLO.CUSTOMERTAXNO, "T-77");
    EXPECT_EQ(GLO.CUSTOMEREMAILADDRESS, "ann@example.com");

    // This flag makes the same customer mode fill the ship-to block as well.
    GLO.TESTDATA = 1;
    // The setting blanks both phone lines though both numbers are on the record. The first run
    // left "555-0100" in the customer's line, so the routine must clear it and not just skip it.
    SER.NOCUSTOMERPHONENO = 1;
    run(data::WinRoutine::CustomerAddress);
    EXPECT_EQ(GLO.CUSTOMERPHONENO, "");
    EXPECT_EQ(GLO.SHIPPINGPHONENO, "");
    // No shipping company: the name line moves up into it.
    EXPECT_EQ(GLO.SHIPPINGCOMPANY, "Dock 4");
    EXPECT_EQ(GLO.SHIPPINGNAME, "");
    EXPECT_EQ(GLO.SHIPPINGADDRESS, "9 Pier Rd");
    EXPECT_EQ(GLO.SHIPPINGADDRESS2, "Gate B");
    EXPECT_EQ(GLO.SHIPPINGADDRESS3, "Halifax NS");
    EXPECT_EQ(GLO.SHIPPINGCITYSTATEANDZIP, "B3H 1A1 Canada");
}

TEST(WinRoutine, VendorBlock) {
    data::clear_globals();
    VEN = VendorRecord{};
    VEN.Vendor = "Parts Co";
    VEN.Address = "7 Mill Ln";
    VEN.ADDRESS3 = "Unit 2";
    VEN.City = "Lyon";
    VEN.ZipCode = "69001";
    // The county is filled to show that the vendor's European line leaves it out, while the
    // customer's includes it.
    VEN.County = "Rhone";
    VEN.Country = "France";
    VEN.PhoneNo2 = "04 00 00";
    VEN.FName = "Jean";
    VEN.LName = "Roux";
    SET = SetUpRecord{};
    SET.DISPLAYTAXTYPE = "European (VAT)";
    SER = SetRepRecord{};
    // Unlike the customer block, the vendor block puts this prefix before a plain first and last
    // name.
    SER.ATTNSTRING = "Attn:";
    run(data::WinRoutine::VendorAddress);
    EXPECT_EQ(GLO.VENDORNAME, "Parts Co");
    EXPECT_EQ(GLO.VENDORADDRESS2, "Unit 2");
    EXPECT_EQ(GLO.VENDORADDRESS3, "69001 Lyon France");  // the vendor's European order
    EXPECT_EQ(GLO.VENDORCITYSTATEANDZIP, "");
    EXPECT_EQ(GLO.VENDORPHONENO, "Fax#: 04 00 00");
    EXPECT_EQ(GLO.VENDORPOCNAME, "Attn: Jean Roux");

    EXPECT_EQ(routines::vendor_phone_line("1", "2"), "Ph#: 1 /Fax#: 2");
    EXPECT_EQ(routines::vendor_phone_line("1", ""), "Ph#: 1");
    EXPECT_EQ(routines::vendor_phone_line("", ""), "");
}

TEST(WinRoutine, LinesAreCutToTheirWidth) {
    data::clear_globals();
    CUS = full_customer();
    CUS.ATTN = std::string(40, 'x');
    SET = SetUpRecord{};
    SET.DISPLAYTAXTYPE = "United States (TAX)";
    SER = SetRepRecord{};
    SER.ATTNSTRING = "Attention:";
    run(data::WinRoutine::CustomerAddress);
    // The line holds 40 characters: the prefix takes 10 and the space 1, so 29 of the 40 x's
    // remain.
    EXPECT_EQ(GLO.CUSTOMERNAME, "Attention: " + std::string(29, 'x'));
}

TEST(WinRoutine, UnknownTaxSystemKeepsThePreviousCityLine) {
    data::clear_globals();
    CUS = full_customer();
    // No tax type is set, so no city layout is chosen, yet the street lines are still filled.
    SET = SetUpRecord{};
    SER = SetRepRecord{};
    GLO.CUSTOMERCITYSTATEANDZIP = "Old City";
    run(data::WinRoutine::CustomerAddress);
    EXPECT_EQ(GLO.CUSTOMERADDRESS3, "Building C");
    EXPECT_EQ(GLO.CUSTOMERCITYSTATEANDZIP, "Old City");
}

TEST(WinRoutine, NumberPictures) {
    // after is SET.CURRENCYLOCATION: 0 puts the symbol before the number, as in "@n~$~-15.2", and
    // 1 puts it behind, as in "@n-15`2~€~". Only name1 and name3 carry the symbol. name3 widens
    // two decimals to five but keeps three decimals, or none, as they are.
    struct Case {
        const char* type;
        const char* symbol;
        uint8_t after;
        const char* name;
        const char* name1;
        const char* name3;
        const char* name6;
        const char* name10;
    } cases[] = {
        {"x,xxx.xx", "", 0, "@n-15.2", "@n-15.2", "@n-15.5", "@n6.2", "@n12.6"},
        {"x,xxx.xx", "$", 0, "@n-15.2", "@n~$~-15.2", "@n~$~-15.5", "@n6.2", "@n12.6"},
        {"x.xxx,xx", "€", 1, "@n-15`2", "@n-15`2~€~", "@n-15`5~€~", "@n6.2", "@n12.6"},
        {"xxx.xxx", "kr", 1, "@n-15.3", "@n-15.3~kr~", "@n-15.3~kr~", "@n6.3", "@n12.6"},
        {"xxxxxx", "¥", 0, "@n-15_", "@n~¥~-15_", "@n~¥~-15_", "@n6_", "@n12_"},
    };
    for (const auto& c : cases) {
        data::clear_globals();
        SET = SetUpRecord{};
        SET.DISPLAYCURRENCYTYPE = c.type;
        SET.CURRENCYSYMBOL = c.symbol;
        SET.CURRENCYLOCATION = c.after;
        run(data::WinRoutine::NumberPictures);
        EXPECT_EQ(GLO.CURRENCYNAME, c.name) << c.type;
        EXPECT_EQ(GLO.CURRENCYNAME1, c.name1) << c.type;
        EXPECT_EQ(GLO.CURRENCYNAME2, "@s12");
        EXPECT_EQ(GLO.CURRENCYNAME3, c.name3) << c.type;
        EXPECT_EQ(GLO.CURRENCYNAME6, c.name6) << c.type;
        EXPECT_EQ(GLO.CURRENCYNAME10, c.name10) << c.type;
    }
    EXPECT_EQ(GLO.CURRENCYNAME4, "@n-13_");
    EXPECT_EQ(GLO.CURRENCYNAME8, "@n_13_");

    // SET and GLO still hold the last row of the table, "xxxxxx", so the picture that must survive
    // is "@n-15_".
    SET.DISPLAYCURRENCYTYPE = "xxx,xxx";  // not one of the four: nothing changes
    run(data::WinRoutine::NumberPictures);
    EXPECT_EQ(GLO.CURRENCYNAME, "@n-15_");
}

TEST(WinRoutine, DatePictureAndPrintSettings) {
    data::clear_globals();
    SET = SetUpRecord{};
    SET.DISPLAYDATENAME = "dd.mm.yyyy";
    // The date mode also copies the GST number, so both are checked after the same run.
    SET.GSTNUMBER = "GST 123";
    run(data::WinRoutine::DatePicture);
    EXPECT_EQ(GLO.DATENAME, "@d06.b");
    EXPECT_EQ(GLO.GSTNUMBER, "GST 123");
    SET.DISPLAYDATENAME = "yyyy,mm,dd";
    run(data::WinRoutine::DatePicture);
    EXPECT_EQ(GLO.DATENAME, "@d010`b");
    // An unknown date format keeps the previous picture, but the GST number is still copied, so
    // clearing it in SET empties the global too.
    SET.DISPLAYDATENAME = "someday";
    SET.GSTNUMBER.clear();
    run(data::WinRoutine::DatePicture);
    EXPECT_EQ(GLO.DATENAME, "@d010`b");
    EXPECT_EQ(GLO.GSTNUMBER, "");

    SER = SetRepRecord{};
    SER.DISPLAYPAPERSIZE = "US Stand Fanfold - 14 7/8 x 11\"";
    SER.PRINTPREVIEW = 1;
    SER.PRINTCHOICE = 1;
    run(data::WinRoutine::PrintSettings);
    EXPECT_EQ(GLO.PAPERSIZE, 39);
    EXPECT_EQ(GLO.PRINTPREVIEW, 1);
    EXPECT_EQ(GLO.PRINTCHOICE, 1);
    SER.DISPLAYPAPERSIZE = "A4 - 210 x 297mm";
    run(data::WinRoutine::PrintSettings);
    EXPECT_EQ(GLO.PAPERSIZE, 9);
    // A paper name that isn't recognised must leave 9, the value from the A4 run.
    SER.DISPLAYPAPERSIZE = "Tabloid";
    run(data::WinRoutine::PrintSettings);
    EXPECT_EQ(GLO.PAPERSIZE, 9);
}

TEST(WinRoutine, OtherModesOnlyResetTheMode) {
    data::clear_globals();
    CUS = full_customer();
    SET = SetUpRecord{};
    SET.DISPLAYTAXTYPE = "United States (TAX)";
    // The customer and tax type are ready for an address run, which would write "Ann Lee" here;
    // the marker shows that mode 2 formats nothing.
    GLO.CUSTOMERNAME = "keep";
    run(2);
    EXPECT_EQ(GLO.CUSTOMERNAME, "keep");
}

}  // namespace
