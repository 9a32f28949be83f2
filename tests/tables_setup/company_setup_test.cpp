// The company setup form: its live rules, the report captions on OK and one form at a time.
#include "tests/tables/fixture.h"

#include "platform/rt/strings.h"
#include "tables/setup/setup.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

// Drives the company setup form through the headless window layer, then reads the records back to
// compare what was shown with what was stored. The form runs on a thread of its own while the test
// thread steers it by control name, so every step on the window is a request from outside. The
// form's result reaches the shared response field only after UPD_SETUP returns on that thread, so
// it is read after the window has closed and all threads have ended. SET and SER are shared record
// buffers: reading a record overwrites whatever they held.
class CompanySetup : public TablesFixture {
protected:
    // Returns as soon as the window appears, with UPD_SETUP still running. GLOBALRESPONSE is
    // copied on the thread that ran the form, once the form is finished. The lambda holds this, so
    // the fixture must outlive that thread.
    Driven open_form() {
        rt::START([this] {
            UPD_SETUP();
            response = GLOBALRESPONSE;
        });
        return ui->wait_window("Setup Quorvix...");
    }
    // Inserts record 1, so no report record with that number may exist yet. A failed ASSERT here
    // leaves only this helper and not the calling test.
    void set_report_caption(const std::string& state_tax) {
        ASSERT_EQ(ACCESS_SETREP->Open(), abc::Level::Benign);
        SER = {};
        SER.RECORDNO = 1;
        SER.STATETAXSTRING = state_tax;
        SER.GSTSTRING = "GST:";
        ASSERT_EQ(ACCESS_SETREP->Insert(), abc::Level::Benign);
        ACCESS_SETREP->Close();
    }
    // Loads record 1 of both files into SET and SER. The results are not checked, so a record that
    // can't be read shows up only in the caller's comparisons.
    void read_records() {
        ACCESS_SETUP->Open();
        SET.RECORDNO = 1;
        ACCESS_SETUP->Fetch(SET_RecordNo_Key);
        ACCESS_SETUP->Close();
        ACCESS_SETREP->Open();
        SER.RECORDNO = 1;
        ACCESS_SETREP->TryFetch(SER_RecordNo_Key);
        ACCESS_SETREP->Close();
    }
    int response = 0;
};

TEST_F(CompanySetup, TaxSystemsRewordTheTaxTab) {
    // One row per tax system. The flags mean "visible", which is why the checks below negate
    // hidden(). The row order matters to the checks after the loop: the United States row is the
    // only one that shows the county rate, and Australia must come last to leave the shipping tax
    // cleared.
    struct Case {
        const char* tax;
        const char* first;
        bool county_rate, gst_entry, city, abn, graduated_box, tax_shipping;
        const char* number;
        const char* state;
        const char* shipping;
    } cases[] = {
        {"Canadian (GST/PST)", "Global PST Rate:", false, true, false, true, false, true, "GST #:", "PROV:", "Shipping"},
        {"Canadian (HST)", "Global HST Rate:", false, false, false, false, false, true, "HST #:", "PROV:", "Shipping"},
        {"European (VAT)", "Global VAT Rate:", false, false, false, false, false, true, "VAT #:", "PROV:", "Delivery"},
        {"United States (TAX)", "Global State Tax:", true, false, true, false, true, true, "Tax #:", "ST:", "Shipping"},
        {"International (GST)", "Global GST Rate:", false, false, false, false, false, true, "GST #:", "ST:", "Shipping"},
        {"Australia (GST)", "Global GST Rate:", false, false, false, true, false, false, "ACN #:", "ST:", "Shipping"},
    };
    auto f = open_form();
    ASSERT_TRUE(f);
    EXPECT_EQ(f.font_color("?TAB1"), rt::Color::Red);
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    // Ticked before the loop, so that the "0" found after it proves a clearing and not merely a
    // box that was never set.
    ASSERT_TRUE(f.check("?SET:TAXSHIPPING", true));
    for (const auto& c : cases) {
        ASSERT_TRUE(f.choose("?SET:DISPLAYTAXTYPE", c.tax)) << c.tax;
        EXPECT_EQ(f.text("?SET:CUSTOMERTAXRATE:PROMPT"), c.first) << c.tax;
        EXPECT_EQ(!f.hidden("?SET:CUSTOMERCOUNTYTAXRATE"), c.county_rate) << c.tax;
        EXPECT_EQ(!f.hidden("?SET:GST"), c.gst_entry) << c.tax;
        EXPECT_EQ(!f.hidden("?SET:CUSTOMERCITYTAXRATE"), c.city) << c.tax;
        EXPECT_EQ(!f.hidden("?SET:ABNUMBER"), c.abn) << c.tax;
        EXPECT_EQ(!f.hidden("?SET:GRADUATEDTAX"), c.graduated_box) << c.tax;
        EXPECT_EQ(!f.hidden("?SET:TAXSHIPPING"), c.tax_shipping) << c.tax;
        EXPECT_EQ(f.text("?SET:GSTNUMBER:PROMPT"), c.number) << c.tax;
        EXPECT_EQ(f.text("?SHIPPINGGROUP"), c.shipping) << c.tax;
        // The state prompt is checked with the first tab chosen, and the second is chosen again so
        // that the next row finds the tax controls in front.
        ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 1));
        EXPECT_EQ(f.text("?SET:STATE:PROMPT"), c.state) << c.tax;
        ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    }
    EXPECT_EQ(f.text("?SET:CUSTOMERCOUNTYTAXRATE:PROMPT"), "Global County Tax:");  // as the US left it
    // Canadian: the GST rate's prompt stands on its own row (the county row goes), and both
    // rates read alike, with their leading zero.
    ASSERT_TRUE(f.choose("?SET:DISPLAYTAXTYPE", "Canadian (GST/PST)"));
    EXPECT_EQ(f.text("?SET:GST:PROMPT"), "Global GST Rate:");
    EXPECT_FALSE(f.hidden("?SET:GST:PROMPT"));
    EXPECT_TRUE(f.hidden("?SET:CUSTOMERCOUNTYTAXRATE:PROMPT"));
    ASSERT_TRUE(f.type("?SET:CUSTOMERTAXRATE", "0.07"));
    ASSERT_TRUE(f.type("?SET:GST", "0.05"));
    // The entry text may carry padding, so it is trimmed. The picture shows five decimals: 0.07
    // typed comes back as 0.07000.
    EXPECT_EQ(rt::trim(f.text("?SET:CUSTOMERTAXRATE")), "0.07000");
    EXPECT_EQ(rt::trim(f.text("?SET:GST")), "0.05000");
    // Australia cleared the shipping tax; another system shows the box again, unticked.
    ASSERT_TRUE(f.choose("?SET:DISPLAYTAXTYPE", "Canadian (HST)"));
    EXPECT_FALSE(f.hidden("?SET:TAXSHIPPING"));
    EXPECT_EQ(f.text("?SET:TAXSHIPPING"), "0");
    // United States with graduated tax: base and overage in place of county and city rates.
    ASSERT_TRUE(f.choose("?SET:DISPLAYTAXTYPE", "United States (TAX)"));
    ui->expect_message("Rate Above 25 %", rt::Button::Yes);  // a rate of 150 % is kept only when asked for
    // Rates are fractions, so 1.5 means 150 %, well over the 25 % limit. The answer has to be
    // queued before the typing that raises the question.
    ASSERT_TRUE(f.type("?SET:CUSTOMERCOUNTYTAXRATE", "1.5"));
    ASSERT_TRUE(f.check("?SET:GRADUATEDTAX", true));
    EXPECT_FALSE(f.hidden("?SET:GRADUATEDTAXBASE"));
    EXPECT_TRUE(f.hidden("?SET:CUSTOMERCOUNTYTAXRATE"));
    ASSERT_TRUE(f.type("?SET:GRADUATEDTAXBASE", "20"));
    ASSERT_TRUE(f.check("?SET:GRADUATEDTAX", false));
    EXPECT_FALSE(f.hidden("?SET:CUSTOMERCOUNTYTAXRATE"));
    // Neither the 1.5 confirmed earlier nor the base of 20 comes back: a trip through graduated
    // tax leaves the county rate at zero.
    EXPECT_DOUBLE_EQ(std::stod(f.text("?SET:CUSTOMERCOUNTYTAXRATE")), 0);
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
}

TEST_F(CompanySetup, OptionsClearWhatTheyExclude) {
    // The methods must be on file before the form opens, so that the names typed below find a
    // match.
    ASSERT_EQ(ACCESS_SHIPPING->Open(), abc::Level::Benign);
    for (const char* m : {"USPS Ground", "UPS Air"}) {
        SHI = {};
        SHI.SHIPPINGMETHOD = m;
        ASSERT_EQ(ACCESS_SHIPPING->Insert(), abc::Level::Benign);
    }
    ACCESS_SHIPPING->Close();
    auto f = open_form();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    // Cash drawer: codes and port only while it is used; the port shows its device.
    EXPECT_TRUE(f.disabled("?SET:ESCCASH1"));
    ASSERT_TRUE(f.check("?SET:USECASHDRAWER", true));
    ASSERT_TRUE(f.type("?SET:ESCCASH1", "27"));
    ASSERT_TRUE(f.choose("?SET:CASHPORT", "COM2"));
    // COM ports count from 1 and the Linux serial devices from 0, so COM2 is ttyS1.
    EXPECT_EQ(f.text("?CASHPORTDEVICE"), "(/dev/ttyS1)");
    // Unticking must empty the code and the port typed above, not just disable them.
    ASSERT_TRUE(f.check("?SET:USECASHDRAWER", false));
    EXPECT_EQ(f.text("?SET:ESCCASH1"), "");
    EXPECT_EQ(f.text("?SET:CASHPORT"), "");
    // Shipping percent and the tracking account of USPS methods.
    ASSERT_TRUE(f.check("?SET:USESHIPPINGPERCENT", true));
    EXPECT_EQ(f.text("?SET:SHIPPINGAMOUNT:PROMPT"), "Global Per Cent Rate:");
    EXPECT_FALSE(f.hidden("?SHIPPINGPERCENT"));
    // The match ignores case and the entry takes the spelling on file: "usps ground" becomes "USPS
    // Ground". The user id then opens up, and the switch to "UPS Air" disables it again.
    ASSERT_TRUE(f.type("?SET:SHIPPINGMETHOD", "usps ground"));
    EXPECT_EQ(f.text("?SET:SHIPPINGMETHOD"), "USPS Ground");
    EXPECT_FALSE(f.disabled("?SET:UPSUSERID"));
    EXPECT_TRUE(f.find("?SET:UPSPASSWORD")->password);
    ASSERT_TRUE(f.type("?SET:SHIPPINGMETHOD", "UPS Air"));
    EXPECT_TRUE(f.disabled("?SET:UPSUSERID"));
    // Currency symbol: "Other" clears once, a typed symbol survives, a fixed one replaces it.
    ASSERT_TRUE(f.choose("?SET:DISPLAYCURRENCYSYMBOLOTHER", "\xE2\x82\xAC - Euro"));
    EXPECT_EQ(f.text("?SET:CURRENCYSYMBOL"), "\xE2\x82\xAC");
    EXPECT_TRUE(f.disabled("?SET:CURRENCYSYMBOL"));
    ASSERT_TRUE(f.choose("?SET:DISPLAYCURRENCYSYMBOLOTHER", "O - Other"));
    EXPECT_EQ(f.text("?SET:CURRENCYSYMBOL"), "");
    ASSERT_TRUE(f.type("?SET:CURRENCYSYMBOL", "kr"));
    // Any other control would serve here: the point is a further event on the form while "Other"
    // is chosen, after which "kr" must still stand.
    ASSERT_TRUE(f.check("?SET:CURRENCYLOCATION", true));
    EXPECT_EQ(f.text("?SET:CURRENCYSYMBOL"), "kr");
    // Inventory and e-mail exclusions.
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 3));
    ASSERT_TRUE(f.check("?SET:PROHIBITESELLING", true));
    // The later tick wins: adding new items to stock resets the selling ban ticked just before it
    // and locks that box.
    ASSERT_TRUE(f.check("?SET:ADDNEWITEMSTOSTOCK", true));
    EXPECT_EQ(f.text("?SET:PROHIBITESELLING"), "0");
    EXPECT_TRUE(f.disabled("?SET:PROHIBITESELLING"));
    ASSERT_TRUE(f.check("?SET:USERESTOCKINGPERCENT", true));
    EXPECT_EQ(f.text("?SET:RESTOCKINGFEE:PROMPT"), "Global Per Cent Rate:");
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 4));
    ASSERT_TRUE(f.check("?SET:EMAILMESSAGELOCATION", true));
    // The same pattern as the selling ban: making a PDF unticks the message location and disables
    // it.
    ASSERT_TRUE(f.check("?SET:MAKEPDF", true));
    EXPECT_EQ(f.text("?SET:EMAILMESSAGELOCATION"), "0");
    EXPECT_TRUE(f.disabled("?SET:EMAILMESSAGELOCATION"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    // The window can be gone before the thread has copied the response, so reading it earlier
    // would be a race.
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    // 1 is the response for a saved form; the cancelled one further down gives 2.
    EXPECT_EQ(response, 1);
    read_records();
    EXPECT_EQ(rt::CLIP(SET.CURRENCYSYMBOL), "kr");
    EXPECT_EQ(rt::CLIP(SET.ShippingMethod), "UPS Air");
    EXPECT_EQ(SET.PROHIBITESELLING, 0);

    // Opened again: the stored "Other" symbol stays (it is not cleared by the first event).
    auto again = open_form();
    ASSERT_TRUE(again);
    ASSERT_TRUE(again.choose_tab("?CURRENTTAB", 2));
    // The box was stored ticked above, so unticking it is a real change and serves as the first
    // event of the reopened form.
    ASSERT_TRUE(again.check("?SET:CURRENCYLOCATION", false));
    EXPECT_EQ(again.text("?SET:CURRENCYSYMBOL"), "kr");
    ASSERT_TRUE(again.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(again));
    read_records();
    EXPECT_EQ(rt::CLIP(SET.CURRENCYSYMBOL), "kr");
}

TEST_F(CompanySetup, OkAdaptsTheDocumentTaxCaptionOnlyFromAnotherSystemsWord) {
    // The stored caption is replaced only if it is a word that belongs to some tax system. "Tax:"
    // under HST becomes "HST:", while "Levy:" belongs to none and is kept as the user's own
    // wording.
    struct Case {
        const char* tax;
        const char* stored;
        const char* expected;
    } cases[] = {{"Canadian (HST)", "Tax:", "HST:"}, {"Canadian (HST)", "Levy:", "Levy:"},
                 {"United States (TAX)", "VAT:", "Tax:"}, {"European (VAT)", "Tax:", "VAT:"}};
    for (const auto& c : cases) {
        // Each round needs a fresh record 1, as the helper inserts under the same number. The
        // first round may find none, hence TryFetch.
        ACCESS_SETREP->Open();
        SER.RECORDNO = 1;
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) == abc::Level::Benign) ACCESS_SETREP->DeleteRecord(false);
        ACCESS_SETREP->Close();
        set_report_caption(c.stored);
        auto f = open_form();
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
        ASSERT_TRUE(f.choose("?SET:DISPLAYTAXTYPE", c.tax));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
        read_records();
        EXPECT_EQ(rt::CLIP(SER.STATETAXSTRING), c.expected) << c.tax << " " << c.stored;
        EXPECT_EQ(rt::CLIP(SET.DISPLAYTAXTYPE), c.tax);
    }
    // SER still holds the record of the last row, so this looks at the European case: the state
    // tax caption changed and the GST caption beside it did not.
    EXPECT_EQ(rt::CLIP(SER.GSTSTRING), "GST:");
}

TEST_F(CompanySetup, CashDrawerWithoutPortIsNotSavedAndCancelRestoresThePictures) {
    ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
    // Gives the stored format a known value, different from the one chosen later, so that Cancel
    // has something to return to.
    SET.DISPLAYCURRENCYTYPE = "x,xxx.xx";
    ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
    ACCESS_SETUP->Close();
    auto f = open_form();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    ASSERT_TRUE(f.check("?SET:USECASHDRAWER", true));
    // The drawer is on with neither codes nor port filled in, so OK must raise this message, leave
    // the form open and put the focus on the first code.
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    EXPECT_TRUE(f.is_open());
    EXPECT_EQ(f.snapshot()->focus, f.find("?SET:ESCCASH1")->feq);
    // A format chosen here shows at once, and a Cancel puts the stored one back.
    ASSERT_TRUE(f.choose("?SET:DISPLAYCURRENCYTYPE", "x.xxx,xx"));
    // A copy is taken while the form is still open, because Cancel changes the global. The
    // comparison below shows that the live format was dropped.
    std::string live = GLO.CURRENCYNAME;
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 2);
    EXPECT_NE(std::string(GLO.CURRENCYNAME), live);
    read_records();
    // The box was ticked on the form, but neither the refused OK nor the Cancel may have written
    // it.
    EXPECT_EQ(SET.USECASHDRAWER, 0);
}

TEST_F(CompanySetup, ColourWallpaperAndOneFormAtATime) {
    auto f = open_form();
    ASSERT_TRUE(f);
    // Queues the dialog's answer; without one the dialog counts as cancelled, which the end of
    // this test relies on.
    ui->expect_color(0x0000FF);
    ASSERT_TRUE(f.press("?COLORBUTTON"));
    EXPECT_EQ(f.snapshot()->background, 0x0000FF);
    ASSERT_EQ(ui->color_dialogs().size(), 1u);
    EXPECT_EQ(ui->color_dialogs()[0].first, "Choose BackGround Color for Windows");
    ui->expect_file(std::string("wallpaper/sky.bmp"));
    ASSERT_TRUE(f.press("?WALLPAPERBUTTON"));
    EXPECT_EQ(ui->file_dialogs().back().title, "Select Wallpaper for Background...");
    // A second opening brings this one forward and opens no other.
    rt::START(UPD_SETUP);
    // The second call runs on another thread, so its effect is polled for: the first window's
    // activation count has to rise above zero.
    ASSERT_TRUE(ui->wait_for([&] { return f.snapshot()->activations > 0; }));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    // Covers both threads, that of the open form and that of the second call.
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    read_records();
    EXPECT_EQ(SET.COLOR, 0x0000FF);
    EXPECT_EQ(rt::CLIP(SET.WALLPAPER), "wallpaper/sky.bmp");
    // A cancelled colour dialog returns the windows to their own colour.
    auto g = open_form();
    ASSERT_TRUE(g);
    EXPECT_EQ(g.snapshot()->background, 0x0000FF);
    ASSERT_TRUE(g.press("?COLORBUTTON"));
    // The window reports -1 for its own colour, while the record saved afterwards holds 0 for the
    // same state.
    EXPECT_EQ(g.snapshot()->background, -1);
    ASSERT_TRUE(g.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(g));
    read_records();
    EXPECT_EQ(SET.COLOR, 0);
}

}  // namespace
