// The report setup form: printers, options that exclude one another, tax and delivery wording,
// the font and file dialogs, and one form at a time.
#include "tests/tables/fixture.h"

#include "platform/rt/print/printer.h"
#include "platform/rt/strings.h"
#include "tables/setup/setup.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

// Drives the report setup form through the headless UI and checks both what it shows and what it
// stores. A test usually puts record 1 in place with store(), opens the form on its own thread
// with open_form(), works the controls, and finishes with ok(), which waits for the thread and
// reads the record back. The shared SER record carries the values in both directions, so the
// expectations after ok() look at stored data. The printer list must be installed before the form
// opens.
class ReportSetup : public TablesFixture {
protected:
    void TearDown() override {
        // An empty backend goes back after each test, so one test's printers do not show up in the
        // next.
        TablesFixture::TearDown();
        rt::print::set_output_backend({});
    }
    void printers(std::vector<rt::print::PrinterInfo> list) {
        rt::print::OutputBackend b;
        // The lambda holds its own copy of the list, because the backend calls it long after this
        // function has returned.
        b.printers = [list] { return list; };
        rt::print::set_output_backend(std::move(b));
    }
    // Record 1 as the test gives it (fill changes the cleared record).
    void store(const std::function<void()>& fill) {
        // A failed ASSERT here leaves only this helper; the test itself runs on. The record is
        // inserted, not updated, so a test that stores twice has to delete record 1 in between.
        ASSERT_EQ(ACCESS_SETREP->Open(), abc::Level::Benign);
        SER = {};
        SER.RECORDNO = 1;
        fill();
        ASSERT_EQ(ACCESS_SETREP->Insert(), abc::Level::Benign);
        ACCESS_SETREP->Close();
    }
    void read() {
        ACCESS_SETREP->Open();
        // Clearing first means that a failed fetch leaves empty fields instead of values from
        // before, so a later check cannot pass on stale data.
        SER = {};
        SER.RECORDNO = 1;
        ACCESS_SETREP->TryFetch(SER_RecordNo_Key);
        ACCESS_SETREP->Close();
    }
    Driven open_form() {
        rt::START([this] {
            // UPD_SETREP returns when the form is done, and the response is copied on that same
            // thread right after. The returned handle must be tested by the caller, as the window
            // may not have come up.
            UPD_SETREP();
            response = GLOBALRESPONSE;
        });
        return ui->wait_window("Setup Reports...");
    }
    void ok(Driven& f) {
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
        // The window closes before the thread is finished: response is set after UPD_SETREP
        // returns. Waiting for the threads makes both response and the stored record final before
        // read().
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
        read();
    }
    // Written by the form's thread and read by the test's thread, hence atomic.
    std::atomic<int> response{0};
};

TEST_F(ReportSetup, PrintersAreListedAndTheChoiceIsSavedWithTheProcessSettings) {
    // The third name has 70 characters and comes back from the list with 64, so long printer names
    // are cut to that length.
    printers({{"Office", "Room 2", "", false}, {"Labels", "usb", "", true}, {std::string(70, 'x'), "", "", false}});
    store([] { SER.PAPERPRINTER = "Gone"; });
    // Starts at 0, so the 1 expected at the end shows that Ok copied the setting from the record
    // to the process settings.
    GLO.PRINTPREVIEW = 0;
    auto f = open_form();
    ASSERT_TRUE(f);
    // The red caption marks the current tab: the first is red on opening and turns black once the
    // second is chosen.
    EXPECT_EQ(f.font_color("?TAB1"), rt::Color::Red);
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 2));
    EXPECT_EQ(f.font_color("?TAB1"), rt::Color::Black);
    EXPECT_EQ(f.column("?SER:LABELPRINTER", 1), (std::vector<std::string>{"Office", "Labels", std::string(64, 'x')}));
    EXPECT_EQ(f.text("?SER:PAPERPRINTER"), "Gone");  // a stored printer no longer installed stays
    ASSERT_TRUE(f.type("?SER:LABELPRINTER", "Labels"));
    ASSERT_TRUE(f.choose("?SER:DISPLAYPAPERSIZE", "A4 - 210 x 297mm"));
    ASSERT_TRUE(f.type("?SER:COPIESINVOICE", "3"));
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 1));
    ASSERT_TRUE(f.check("?SER:PRINTPREVIEW", true));
    ok(f);
    EXPECT_EQ(response, abc::Response::Completed);
    EXPECT_EQ(rt::CLIP(SER.LABELPRINTER), "Labels");
    EXPECT_EQ(rt::CLIP(SER.PAPERPRINTER), "Gone");
    EXPECT_EQ(rt::CLIP(SER.DISPLAYPAPERSIZE), "A4 - 210 x 297mm");
    EXPECT_EQ(SER.COPIESINVOICE, 3);
    EXPECT_EQ(SER.PRINTPREVIEW, 1);
    EXPECT_EQ(GLO.PRINTPREVIEW, 1);
}

TEST_F(ReportSetup, MissingRecordStillOpensAndOkStoresIt) {
    // store() is not called, so the form finds no record 1 and has to work from an empty one.
    auto f = open_form();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f.column("?SER:PAPERPRINTER", 1).empty());  // no printers installed
    ASSERT_TRUE(f.check("?SER:PICKLIST", true));
    ok(f);
    EXPECT_EQ(response, abc::Response::Completed);
    EXPECT_EQ(SER.RECORDNO, 1);
    // read() clears SER before fetching, so a 1 here proves that Ok stored the new record.
    EXPECT_EQ(SER.PICKLIST, 1);
}

TEST_F(ReportSetup, PdfOnlyExcludesPreprintedPreviewAndNoHeader) {
    // Two of the three excluding options are on, so the PDF option must stay locked until both are
    // off, not just the first.
    store([] {
        SER.PRINTCHOICE = 1;
        SER.PRINTPREVIEW = 1;
    });
    auto f = open_form();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f.disabled("?SER:PRINTONLYPDF"));
    ASSERT_TRUE(f.check("?SER:PRINTCHOICE", false));
    EXPECT_TRUE(f.disabled("?SER:PRINTONLYPDF"));  // preview still on
    ASSERT_TRUE(f.check("?SER:PRINTPREVIEW", false));
    EXPECT_FALSE(f.disabled("?SER:PRINTONLYPDF"));
    ASSERT_TRUE(f.check("?SER:PRINTNOHEADER", true));
    EXPECT_TRUE(f.disabled("?SER:PRINTONLYPDF"));
    ASSERT_TRUE(f.check("?SER:PRINTNOHEADER", false));
    ASSERT_TRUE(f.check("?SER:PRINTONLYPDF", true));
    // The exclusion also works the other way: ticking PDF locks the three options and holds them
    // at 0.
    for (const char* c : {"?SER:PRINTCHOICE", "?SER:PRINTPREVIEW", "?SER:PRINTNOHEADER"}) {
        EXPECT_TRUE(f.disabled(c)) << c;
        EXPECT_EQ(f.value(c), "0") << c;
    }
    // Unticking PDF unlocks all three again; it is then ticked once more so that the saved record
    // has it on.
    ASSERT_TRUE(f.check("?SER:PRINTONLYPDF", false));
    for (const char* c : {"?SER:PRINTCHOICE", "?SER:PRINTPREVIEW", "?SER:PRINTNOHEADER"})
        EXPECT_FALSE(f.disabled(c)) << c;
    ASSERT_TRUE(f.check("?SER:PRINTONLYPDF", true));
    ok(f);
    EXPECT_EQ(SER.PRINTONLYPDF, 1);
    EXPECT_EQ(SER.PRINTCHOICE + SER.PRINTPREVIEW + SER.PRINTNOHEADER, 0);
}

TEST_F(ReportSetup, DependentOptionsClearOrLockTheirPartners) {
    // The record starts with the controlling options on and their partners filled with values
    // unlike the defaults, so that a later reset can be told from a field that was never touched.
    store([] {
        SER.USERECEIPTPRINTER = 1;
        SER.RECEIPTPRINTER = "Till";
        SER.SETFONTS = 1;
        SER.TYPEFACE = "Courier";
        SER.FONTSIZE = 12;
        SER.FONTCOLOR = 255;
        SER.FONTSTYLE = 400;
        SER.LOGOSIZE = 2;
        SER.REVERSELOGO = 1;
        SER.PRINTINVOICE = 1;
        SER.PRINTCUSTOMERADDRESSLABEL = 1;
    });
    auto f = open_form();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f.disabled("?SER:EMAILINVOICE"));
    EXPECT_TRUE(f.disabled("?SER:PRINTCUSTOMERSHIPPINGLABEL"));
    EXPECT_TRUE(f.disabled("?SER:REVERSELOGO"));  // logo B: the left-logo box keeps its value
    EXPECT_TRUE(f.disabled("?SER:PRINTDOTMATRIX"));
    EXPECT_FALSE(f.disabled("?SER:TYPEFACE"));
    EXPECT_FALSE(f.disabled("?SER:RECEIPTPRINTER"));
    // Switching the receipt printer off locks its name and the prompt, and the stored name "Till"
    // is expected to be empty after Ok.
    ASSERT_TRUE(f.check("?SER:USERECEIPTPRINTER", false));
    EXPECT_TRUE(f.disabled("?SER:RECEIPTPRINTER"));
    EXPECT_TRUE(f.disabled("?SER:RECEIPTPRINTER:PROMPT"));
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 3));
    // Switching the fonts off resets the font fields: Courier, 12, 255 and 400 are stored as
    // Arial, 0, 0 and 700. It also frees the dot matrix option, which was locked while SETFONTS
    // was on.
    ASSERT_TRUE(f.check("?SER:SETFONTS", false));
    EXPECT_TRUE(f.disabled("?FONTBUTTON"));
    EXPECT_TRUE(f.disabled("?SER:TYPEFACE"));
    EXPECT_FALSE(f.disabled("?SER:PRINTDOTMATRIX"));
    // The lock is mutual: with dot matrix on, SETFONTS is the one that cannot be chosen.
    ASSERT_TRUE(f.check("?SER:PRINTDOTMATRIX", true));
    EXPECT_TRUE(f.disabled("?SER:SETFONTS"));
    EXPECT_FALSE(f.disabled("?SER:HIDEGRAPHICLINES"));
    // Ticked so that there is something to clear; without this step the 0 expected after Ok would
    // prove nothing.
    ASSERT_TRUE(f.check("?SER:HIDEGRAPHICLINES", true));
    ASSERT_TRUE(f.check("?SER:PRINTDOTMATRIX", false));  // clears hide-lines
    // The first radio button changes LOGOSIZE from 2 to 1 and unlocks the reverse-logo box, whose
    // 1 has survived the time it was locked.
    ASSERT_TRUE(f.press("?SER:LOGOSIZE:RADIO1"));
    EXPECT_FALSE(f.disabled("?SER:REVERSELOGO"));
    ok(f);
    EXPECT_EQ(rt::CLIP(SER.RECEIPTPRINTER), "");
    EXPECT_EQ(rt::CLIP(SER.TYPEFACE), "Arial");
    EXPECT_EQ(SER.FONTSTYLE, 700);
    EXPECT_EQ(SER.FONTSIZE, 0);
    EXPECT_EQ(SER.FONTCOLOR, 0);
    EXPECT_EQ(SER.HIDEGRAPHICLINES, 0);
    EXPECT_EQ(SER.REVERSELOGO, 1);
    EXPECT_EQ(SER.LOGOSIZE, 1);
}

TEST_F(ReportSetup, FontAndFileDialogsFillTheirFieldsAndCancelKeepsThem) {
    store([] {
        SER.SETFONTS = 1;
        SER.TYPEFACE = "Courier";
        SER.FONTSIZE = 10;
        SER.FONTSTYLE = 400;
        SER.NETWORKPATH = "pic/old.bmp";
    });
    auto f = open_form();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 3));
    // The answer to a dialog has to be queued before the button that opens it is pressed. An empty
    // answer stands for Cancel, after which the typeface must still be Courier.
    ui->expect_font(std::nullopt);
    ASSERT_TRUE(f.press("?FONTBUTTON"));
    EXPECT_EQ(f.text("?SER:TYPEFACE"), "Courier");
    ui->expect_font(rt::ui::FontChoice{"Times New Roman", 14, 16711680, 700});
    ASSERT_TRUE(f.press("?FONTBUTTON"));
    EXPECT_EQ(f.text("?SER:TYPEFACE"), "Times New Roman");
    ui->expect_file(std::nullopt);
    ASSERT_TRUE(f.press("?LOGOBUTTON"));
    EXPECT_EQ(f.text("?SER:NETWORKPATH"), "pic/old.bmp");
    ui->expect_file("pic/logo.png");
    ASSERT_TRUE(f.press("?LOGOBUTTON"));
    ui->expect_file("/usr/bin/writer");
    ASSERT_TRUE(f.press("?WORDBUTTON"));
    auto dialogs = ui->file_dialogs();
    // Three file dialogs were opened: the logo one cancelled, the logo one answered, and the one
    // for the word processor. The cancelled dialog is recorded too, so index 0 is a logo dialog.
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].title, "Choose a File");
    // A logo may be a PNG picture too.
    EXPECT_NE(dialogs[0].filter.find("*.png"), std::string::npos) << dialogs[0].filter;
    ok(f);
    EXPECT_EQ(rt::CLIP(SER.TYPEFACE), "Times New Roman");
    EXPECT_EQ(SER.FONTSIZE, 14);
    EXPECT_EQ(SER.FONTCOLOR, 16711680);
    EXPECT_EQ(SER.FONTSTYLE, 700);
    EXPECT_EQ(rt::CLIP(SER.NETWORKPATH), "pic/logo.png");
    EXPECT_EQ(rt::CLIP(SER.MAILMERGEPROGRAMPATH), "/usr/bin/writer");
}

// The header tabs follow the company's tax system as soon as the form opens.
TEST_F(ReportSetup, TaxSystemRewordsTheHeaderTabs) {
    // One row per tax system: the captions stored beforehand, the prompts expected while the form
    // is open, and the captions expected after Ok. Standard words follow the tax system, so "Tax:"
    // becomes "VAT:" in the European row, while wording of the company's own, such as "Mine" in
    // the Canadian state caption, is kept.
    struct Case {
        const char* tax;
        const char* stored_state;
        const char* state;        // stored after Ok
        const char* state_prompt;
        const char* shipping_in;
        const char* shipping;     // stored after Ok
        // Both captions start as "Mine". The Australian row turns the two into "ABN:", the
        // Canadian row changes just the alternate one to "PST:", and the other rows leave both
        // alone.
        const char* abn;          // ABN captions after Ok
        const char* abn1;
        bool gst_shown;
        // The tax number's and business number's prompts on the main and the alternate tab.
        const char *number, *number1;
        bool abn_shown;
        const char *abn_prompt, *abn_prompt1;
    } cases[] = {
        {"European (VAT)", "Tax:", "VAT:", "VAT:", "Shipping:", "Delivery:", "Mine", "Mine", false, "VAT #:", "VAT #:", false, "ABN #:", "ABN #:"},
        {"United States (TAX)", "VAT:", "Tax:", "State Tax:", "Delivery:", "Shipping:", "Mine", "Mine", true, "TAX #:",
         "TAX #:", false, "ABN #:", "ABN #:"},
        {"Canadian (GST/PST)", "Mine", "Mine", "PST:", "Ship:", "Ship:", "Mine", "PST:", true, "GST #:", "GST #:", true,
         "PST #:", "PST:"},
        {"Australia (GST)", "PST:", "GST:", "GST:", "Shipping:", "Shipping:", "ABN:", "ABN:", false, "ACN #:", "ACN #:", true,
         "ABN #:", "ABN #:"},
        {"International (GST)", "VAT:", "GST:", "GST:", "Shipping:", "Shipping:", "Mine", "Mine", false, "TAX #:", "GST #:",
         false, "ABN #:", "ABN #:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tax);
        // The tax system must be in the setup before the form opens, because the form reads it on
        // opening.
        make_setup(c.tax);
        ACCESS_SETREP->Open();
        SER.RECORDNO = 1;
        // Ok in the previous round left record 1 behind, and store() inserts. The first round
        // finds no record and skips the delete.
        if (ACCESS_SETREP->TryFetch(SER_RecordNo_Key) == abc::Level::Benign) ACCESS_SETREP->DeleteRecord(false);
        ACCESS_SETREP->Close();
        store([&] {
            SER.STATETAXSTRING = c.stored_state;
            SER.SHIPPINGSTRING = c.shipping_in;
            SER.ABNSTRING = "Mine";
            SER.ABNSTRING1 = "Mine";
        });
        auto f = open_form();
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 4));
        EXPECT_EQ(f.text("?SER:STATETAXSTRING:PROMPT"), c.state_prompt);
        EXPECT_EQ(f.hidden("?SER:GSTSTRING"), !c.gst_shown);
        EXPECT_EQ(f.text("?SER:TAXNOSTRING:PROMPT"), c.number);
        EXPECT_EQ(f.text("?SER:TAXNOSTRING1:PROMPT"), c.number1);
        EXPECT_EQ(f.hidden("?SER:ABNSTRING"), !c.abn_shown);
        EXPECT_EQ(f.text("?SER:ABNSTRING:PROMPT"), c.abn_prompt);
        EXPECT_EQ(f.text("?SER:ABNSTRING1:PROMPT"), c.abn_prompt1);
        // The prompt depends on the tax system, not on the stored caption: the United States row
        // stores "Delivery:" and still shows "Ship:".
        EXPECT_EQ(f.text("?SER:SHIPPINGSTRING:PROMPT"), std::string(c.tax) == "European (VAT)" ? "Deliver:" : "Ship:");
        ok(f);
        EXPECT_EQ(rt::CLIP(SER.STATETAXSTRING), c.state);
        EXPECT_EQ(rt::CLIP(SER.SHIPPINGSTRING), c.shipping);
        EXPECT_EQ(rt::CLIP(SER.ABNSTRING), c.abn);
        EXPECT_EQ(rt::CLIP(SER.ABNSTRING1), c.abn1);
    }
}

TEST_F(ReportSetup, OneFormAtATimeAndCancelStoresNothing) {
    store([] { SER.PICKLIST = 0; });
    auto f = open_form();
    ASSERT_TRUE(f);
    // The tick differs from the stored 0, so Cancel has a change to throw away.
    ASSERT_TRUE(f.check("?SER:PICKLIST", true));
    // The second opening is refused while the first form is open: its thread ends at once.
    const int before = rt::running_threads();
    rt::START(UPD_SETREP);
    // The count taken before already includes the first form's thread, so coming back to it means
    // that just the second thread has ended.
    ASSERT_TRUE(ui->wait_for([&] { return rt::running_threads() == before; }));
    EXPECT_EQ(ui->windows().size(), 1u);
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, abc::Response::Cancelled);
    // Reads the record from the table again; a 0 shows that the tick never reached it.
    read();
    EXPECT_EQ(SER.PICKLIST, 0);
    // The holder is free again.
    auto again = open_form();
    // Opening works once more after Cancel, so the hold on the form is given up on that way out as
    // well as after Ok.
    ASSERT_TRUE(again);
    ASSERT_TRUE(again.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(again));
}

}  // namespace
