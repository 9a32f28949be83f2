// The ship-to address window of an invoice: the document changes only on OK, the customer
// only when the person agrees, the postal bar code follows an address that is no longer the
// customer's, and a paid invoice can be looked at but not changed.
#include "tests/tables/fixture.h"

#include "platform/rt/thread.h"
#include "tables/sales/invoice_windows.h"
#include "tables/sales/shipping_address.h"

using namespace tables_test;
using rt::ui::headless::Driven;
using tables::sales::postal_check_value;

namespace {

// Checks the postal check digit by itself, then drives the ship-to address window through the
// headless presenter. The open helper fills the customer and invoice buffers on a new thread and
// runs the window there; when the window returns, that thread copies the invoice and the response
// into members. A test works the window through its Driven handle and calls finish before it reads
// those members.
TEST(PostalCheckValue, DigitThatMakesAMultipleOfTen) {
    // The notes beside the cases show the digit sum and 100 less that sum, whose last digit is
    // appended: 1+2+3+4+5 = 15, 100 - 15 = 85, so 5.
    struct Case {
        const char* zip;
        const char* value;
    } cases[] = {
        {"12345", "123455"},         // 15: 85, digit 5
        {"00000", "000000"},         // 100: digit 0
        {"12345-6789", "1234567895"},  // formatting removed; 45 gives 55
        {"1234567891", "1234567891"},  // a tenth digit: no room for the check digit
    };
    for (const auto& c : cases) EXPECT_EQ(postal_check_value(c.zip), c.value) << c.zip;
}

class ShippingAddress : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        add_customers({{"C1", "Carter", "Cy"}});
        ACCESS_CUSTOMER->Open();
        CUS.CustomerNo = "C1";
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.SName = "Cy Carter";
        CUS.SCity = "Oldtown";
        // The zip codes differ so that the bar code tells which one it came from: 12345 gives
        // 123455, while the typed 22222 would give 222220.
        CUS.ZipCode = "12345";
        CUS.SZipCode = "11111";
        ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
        customer_ = CUS;
        ACCESS_CUSTOMER->Close();
    }
    Driven open(double paid, const std::string& caption = "View/Change Customer Shipping Address...") {
        // Captured by value, because open returns while the thread is still running.
        rt::START([=, this] {
            CUS = customer_;
            INV = {};
            // The same ship-to address as the customer's, so an untouched window has no difference
            // to ask about.
            INV.CustomerNo = "C1";
            INV.SName = "Cy Carter";
            INV.SCity = "Oldtown";
            INV.SZipCode = "11111";
            INV.AmountPaid = paid;
            WIN_CHANGESHIPPINGADDRESSINVOICE();
            after_ = INV;
            response_ = GLOBALRESPONSE;
        });
        return ui->wait_window(caption);
    }
    void finish(Driven& w) {
        ASSERT_TRUE(ui->wait_closed(w));
        // A closed window is not enough: the thread still has to copy after_ and response_.
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    }
    CustomerRecord stored() {
        CustomerRecord out;
        rt::START([&] {
            ACCESS_CUSTOMER->Open();
            CUS.CustomerNo = "C1";
            ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key);
            out = CUS;
            ACCESS_CUSTOMER->Close();
        });
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        return out;
    }
    CustomerRecord customer_;
    InvoiceRecord after_;
    int response_ = 0;
};

TEST_F(ShippingAddress, OkWritesTheDocumentAndTheCustomerWhenAsked) {
    // No comes first because it leaves Oldtown stored; after Yes the file holds Newtown and the No
    // round's check would fail.
    for (int answer : {rt::Button::No, rt::Button::Yes}) {
        SCOPED_TRACE(answer);
        auto w = open(0);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.type("?SCITY", "Newtown"));
        ASSERT_TRUE(w.type("?SZIPCODE", "22222"));
        // The answer is set up before the press that brings up the question.
        ui->expect_message("Excuse Me...", answer);
        ASSERT_TRUE(w.press("?OK"));
        finish(w);
        EXPECT_EQ(response_, 1);
        EXPECT_EQ(after_.SCity, "Newtown");
        EXPECT_EQ(after_.SName, "Cy Carter");
        EXPECT_EQ(stored().SCity, answer == rt::Button::Yes ? "Newtown" : "Oldtown");
        // The customer's own ship-to code differs only while the customer keeps the old address.
        EXPECT_EQ(after_.SUPSCSVALUE, answer == rt::Button::Yes ? "" : "123455");
    }
}

TEST_F(ShippingAddress, CancelChangesNothingAndPaidIsReadOnly) {
    auto w = open(0);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?SCITY", "Newtown"));
    ASSERT_TRUE(w.press("?CANCEL"));
    finish(w);
    EXPECT_EQ(response_, 2);
    EXPECT_EQ(after_.SCity, "Oldtown");

    // With 10 paid the address and OK are locked, and Cancel stays as the way out.
    w = open(10);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.disabled("?SCITY"));
    EXPECT_TRUE(w.disabled("?OK"));
    EXPECT_FALSE(w.disabled("?CANCEL"));
    ASSERT_TRUE(w.press("?CANCEL"));
    finish(w);
    EXPECT_EQ(stored().SCity, "Oldtown");
}

TEST_F(ShippingAddress, DeliveryWordingUnderVat) {
    // Made before the window opens, since its caption and prompts depend on it.
    make_setup("European (VAT)");
    auto w = open(0, "View/Change Customer Delivery Address...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?SSTATE:PROMPT"), "PROV:");
    ASSERT_TRUE(w.press("?OK"));  // nothing changed: nothing asked
    finish(w);
    EXPECT_EQ(response_, 1);
}

}  // namespace
