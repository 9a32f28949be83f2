// The shipping-method and referer lists with their forms.
#include "tests/tables/fixture.h"

#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/customers/customers.h"
#include "tables/setup/setup.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

// Runs the shipping-method and referer lists with their forms, and the way from the customer form
// into the shipping-method form. Tests put rows straight into the tables where they need them,
// start a procedure on its own thread and steer its window from the test thread. The outcome is
// then checked in the list, in the procedure's response or by reading the table again.
class Lookups : public TablesFixture {
protected:
    // REF is cleared for each row, so no field of the previous one is carried into the next
    // insert.
    void add_referers(const std::vector<std::pair<std::string, std::string>>& list) {
        ASSERT_EQ(ACCESS_REFERER->Open(), abc::Level::Benign);
        for (const auto& [shortname, full] : list) {
            REF = {};
            REF.SHORTNAME = shortname;
            REF.FULLNAME = full;
            ASSERT_EQ(ACCESS_REFERER->Insert(), abc::Level::Benign);
        }
        ACCESS_REFERER->Close();
    }
    // Opens and closes the file around the count, so the caller need not have it open.
    int64_t records(data::FileId id) {
        data::access(id)->Open();
        int64_t n = rt::file::RECORDS(data::access(id)->file());
        data::access(id)->Close();
        return n;
    }
};

TEST_F(Lookups, ShippingMethodsAddedThroughTheFormAndDuplicatesRefused) {
    rt::START(BRW_SHIPPINGMETHOD);
    auto b = ui->wait_window("Shipping Methods...");
    ASSERT_TRUE(b);
    for (const char* method : {"Courier", "Air"}) {
        ASSERT_TRUE(b.press("?INSERT"));
        auto f = ui->wait_window("Record will be Added");
        ASSERT_TRUE(f);
        EXPECT_TRUE(f.hidden("?HELPBUTTON"));
        ASSERT_TRUE(f.type("?SHI:SHIPPINGMETHOD", method));
        ASSERT_TRUE(f.press("?OK"));
        // Both rounds wait for a window with the same title, so the first form must be gone before
        // the next one is looked for.
        ASSERT_TRUE(ui->wait_closed(f));
    }
    // Entered as Courier, then Air, but listed by name.
    EXPECT_EQ(b.column("?LIST", 1), (std::vector<std::string>{"Air", "Courier"}));
    // The same name in other letters is refused and the form stays open.
    ASSERT_TRUE(b.press("?INSERT"));
    auto dup = ui->wait_window("Record will be Added");
    ASSERT_TRUE(dup);
    ASSERT_TRUE(dup.type("?SHI:SHIPPINGMETHOD", "AIR"));
    ui->expect_message("*", rt::Button::Ok);
    ASSERT_TRUE(dup.press("?OK"));
    EXPECT_TRUE(dup.is_open());
    ASSERT_TRUE(dup.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(dup));
    // The refused "AIR" was cancelled afterwards and must not have left a third record.
    EXPECT_EQ(records(data::FileId::SHIPPING), 2);
}

TEST_F(Lookups, DeleteFollowsTheChangeRightAndPrintStartsTheListing) {
    add_referers({{"WEB", "Web site"}, {"TV", "Television"}});
    std::atomic<int> listed{0};
    rt::register_procedure({"PRN:REFERERLISTING", "", "", [&] { ++listed; }});
    // The mask is 21: bits 1, 4 and 16 without 2, so Insert is disabled. Delete has no bit of its
    // own here and is enabled along with Change.
    log_in_user("Brw:Referer", 1u | 4u | 16u);  // Access, Change, Print
    rt::START(BRW_REFERER);
    auto b = ui->wait_window("Referers...");
    ASSERT_TRUE(b);
    EXPECT_TRUE(b.disabled("?INSERT"));
    EXPECT_FALSE(b.disabled("?DELETE"));
    EXPECT_EQ(b.column("?LIST", 1), (std::vector<std::string>{"TV", "WEB"}));
    // The search moves when the entry is completed.
    ASSERT_TRUE(b.type("?SCAGORY", "we"));
    // selected() counts from 1 and the vector from 0. "we" should select row 2 of TV, WEB, which
    // is index 1.
    EXPECT_EQ(b.column("?LIST", 1)[size_t(b.selected("?LIST") - 1)], "WEB");
    ui->expect_message("*", rt::Button::Yes);
    ASSERT_TRUE(b.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return b.column("?LIST", 1) == std::vector<std::string>{"TV"}; }));
    ASSERT_TRUE(b.press("?PRINTBUTTON"));
    ASSERT_TRUE(b.close());
    ASSERT_TRUE(ui->wait_closed(b));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(records(data::FileId::REFERER), 1);

}

TEST_F(Lookups, WithoutTheChangeRightNeitherChangeNorDelete) {
    add_referers({{"WEB", "Web site"}});
    // The mask is 3: bit 2 opens Insert, while the lack of bit 4 closes both Change and Delete,
    // and the lack of 16 closes Print.
    log_in_user("Brw:Referer", 1u | 2u);
    rt::START(BRW_REFERER);
    auto r = ui->wait_window("Referers...");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r.disabled("?INSERT"));
    EXPECT_TRUE(r.disabled("?CHANGE"));
    EXPECT_TRUE(r.disabled("?DELETE"));
    EXPECT_TRUE(r.disabled("?PRINTBUTTON"));
    ASSERT_TRUE(r.close());
    ASSERT_TRUE(ui->wait_closed(r));
}

TEST_F(Lookups, RefererFormCaptionsAndView) {
    add_referers({{"WEB", "Web site"}});
    int response = 0;
    // The lambda returns at once while the form goes on, so request is captured by value and only
    // response, which lives as long as the test, by reference. The record is fetched before the
    // call because the form works on what REF holds, and the file stays open until the form ends.
    auto run = [&](int request) {
        rt::START([request, &response] {
            ACCESS_REFERER->Open();
            REF.SHORTNAME = "WEB";
            ACCESS_REFERER->Fetch(REF_ShortNamer_Key);
            GLOBALREQUEST = uint8_t(request);
            UPD_REFERER();
            response = GLOBALRESPONSE;
            ACCESS_REFERER->Close();
        });
    };
    run(abc::Request::View);
    auto v = ui->wait_window("View Record");
    ASSERT_TRUE(v);
    ASSERT_TRUE(v.type("?REF:FULLNAME", "Changed"));
    ASSERT_TRUE(v.press("?OK"));  // closes without saving
    ASSERT_TRUE(ui->wait_closed(v));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    // OK on a viewed record answers 2, the same as a cancel. The "Web site" found by the next form
    // confirms that "Changed" was not stored.
    EXPECT_EQ(response, 2);
    run(abc::Request::Change);
    auto c = ui->wait_window("Change Referer Information...");
    ASSERT_TRUE(c);
    EXPECT_EQ(c.text("?REF:FULLNAME"), "Web site");
    ASSERT_TRUE(c.type("?REF:FULLNAME", "Our web site"));
    ASSERT_TRUE(c.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(c));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 1);
    ACCESS_REFERER->Open();
    REF.SHORTNAME = "WEB";
    ASSERT_EQ(ACCESS_REFERER->Fetch(REF_ShortNamer_Key), abc::Level::Benign);
    EXPECT_EQ(rt::CLIP(REF.FULLNAME), "Our web site");
    ACCESS_REFERER->Close();
}

// A method typed on the customer form that is not on file goes to the shipping-method form.
TEST_F(Lookups, CustomerFormAddsANewShippingMethod) {
    add_customers({{"S1", "Smith", "John", "Acme"}});
    rt::START([] {
        ACCESS_CUSTOMER->Open();
        CUS.CustomerNo = "S1";
        ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key);
        GLOBALREQUEST = abc::Request::Change;
        UPD_CUSTOMER();
        ACCESS_CUSTOMER->Close();
    });
    auto f = ui->wait_window("Change Customers Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.choose_tab("?CURRENTTAB", 3));
    // The shipping table is empty, so completing this entry opens the other form with the typed
    // name already filled in.
    ASSERT_TRUE(f.type("?CUS:SHIPPINGMETHOD", "Drone"));
    auto s = ui->wait_window("Record will be Added");
    ASSERT_TRUE(s);
    EXPECT_EQ(s.text("?SHI:SHIPPINGMETHOD"), "Drone");
    ASSERT_TRUE(s.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(s));
    // The customer form picks up the result on its own thread after the second window closes, so
    // the value is polled for.
    ASSERT_TRUE(ui->wait_for([&] { return f.text("?CUS:SHIPPINGMETHOD") == "Drone"; }));
    EXPECT_EQ(f.text("?CUS:SHIPPINGMETHOD"), "Drone");
    EXPECT_EQ(f.column("?CUS:SHIPPINGMETHOD", 1), (std::vector<std::string>{"Drone"}));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(records(data::FileId::SHIPPING), 1);
}

}  // namespace
