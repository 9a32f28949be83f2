#include <gtest/gtest.h>

#include "programs/common/defaults.h"

namespace {

TEST(Defaults, ConvertFillsWhatIsBlankAndAlwaysWritesTheLabourTexts) {
    SetUpRecord s{};
    s.RECORDNO = 1;
    s.COMPANYNAME = "Acme";
    s.PRICE2 = "Dealer";
    s.WALLPAPER = "   ";  // only blanks counts as blank
    s.LABORCHARGESTRING = "WORK";
    s.LABORGLOBALTEXT = "Workshop hours";
    defaults::complete_setup(s);
    EXPECT_EQ(s.PRICE1, "Price 1");
    EXPECT_EQ(s.PRICE2, "Dealer");
    EXPECT_EQ(s.WALLPAPER, R"(.\wallpaper\Money.jpg)");
    EXPECT_EQ(s.EMAILCATALOGESUBJECT, "Acme Catalog");
    EXPECT_EQ(s.LABORCHARGESTRING, "LABOR");  // even where the user changed them
    EXPECT_EQ(s.LABORGLOBALTEXT, "Time and Labor Charges; See End of Invoice.");
    // Flags are the first run's business only.
    EXPECT_EQ(s.TOOLTIPOFF, 0);
    EXPECT_EQ(s.ShippingMethod, "");
}

TEST(Defaults, ConvertLooksAtACaptionSetThroughItsDateCaption) {
    SetRepRecord r{};
    r.RECORDNO = 1;
    r.DATESTRING = "Date:";      // first set set up: its blank captions stay blank
    r.TOTALSTRING1 = "Amount:";  // second set not set up: filled, its customised caption kept
    r.ABNSTRING1 = "";
    r.COPIESINVOICE = -2;
    defaults::complete_setrep(r);
    EXPECT_EQ(r.TOTALSTRING, "");
    EXPECT_EQ(r.DATESTRING1, "Date:");
    EXPECT_EQ(r.GSTSTRING1, "County:");
    EXPECT_EQ(r.TOTALSTRING1, "Amount:");
    EXPECT_EQ(r.ABNSTRING1, "");  // only a new record gets it
    EXPECT_EQ(r.COPIESINVOICE, -2);
    EXPECT_EQ(r.USERLABELCOPIES, 30);
    EXPECT_EQ(r.LOGOSIZE, 1);
    EXPECT_EQ(r.DISPLAYPAPERSIZE, R"(Letter - 8 1/2 x 11")");
    EXPECT_EQ(r.PRINTPREVIEW, 0);
}

}  // namespace
