// The shipping window of an invoice: the charge and method follow Add Shipping (the customer's
// fixed amount first, the company's default only into an empty charge), the memo gets its
// summary line only on OK, and a paid invoice keeps its charges.
#include "tests/tables/fixture.h"

#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "tables/sales/invoice_windows.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

// Drives the invoice and purchase order shipping windows through the headless UI and checks both
// the controls on screen and the record buffer left behind. Each window runs on a thread of its
// own: the test fills the buffer there, the window works on it, and a copy of the buffer and the
// response is taken once the window procedure returns. Those copies are complete only after a
// closing button is pressed and finish() has waited for the thread. SetUp() first puts a company
// default charge of 7, the default method Post and two selectable methods on file.
class ShippingMethodInvoice : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        ACCESS_SETUP->Open();
        SET.RECORDNO = 1;
        // Setup row 1 must already be on file; it is read first so that the update below changes
        // just the two shipping defaults.
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        SET.SHIPPINGAMOUNT = 7;
        SET.ShippingMethod = "Post";
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
        ACCESS_SHIPPING->Open();
        for (const char* m : {"Post", "Courier"}) {
            // Cleared for each method so that nothing from the previous insert is carried into the
            // next row.
            SHI = {};
            SHI.SHIPPINGMETHOD = m;
            ASSERT_EQ(ACCESS_SHIPPING->Insert(), abc::Level::Benign);
        }
        ACCESS_SHIPPING->Close();
    }
    Driven open(const InvoiceRecord& inv, const CustomerRecord& cus) {
        // Both records are captured by value: open() returns while the window is still up, and
        // some callers pass a temporary.
        rt::START([=, this] {
            INV = inv;
            CUS = cus;
            WIN_SHIPPINGMETHODINVOICE();
            // Copied after Cancel as well as after OK, so a test can see what a cancelled window
            // leaves in the buffer.
            after_ = INV;
            response_ = GLOBALRESPONSE;
        });
        return ui->wait_window("Invoice Shipping Information");
    }
    void finish(Driven& w) {
        ASSERT_TRUE(ui->wait_closed(w));
        // A closed window is not enough, since the thread still has to copy the buffer and the
        // response after the window procedure returns.
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    }
    InvoiceRecord after_;
    // Filled from PUR by the purchase order test; open() leaves it alone.
    PurOrderRecord order_after_;
    int response_ = 0;
};

TEST_F(ShippingMethodInvoice, ItsWordsAreTheTaxSystemsWordsForShipping) {
    struct Case {
        const char* system;
        const char* caption;
        const char* add;
        const char* date;
        const char* tax;
        const char* memo;
    } cases[] = {
        {"United States (TAX)", "Invoice Shipping Information", "Add Shipping to Invoice?", "Date Shipped:",
         "Tax Shipping Charges?", "Add Shipping Information to Invoice Memo?"},
        {"European (VAT)", "Invoice Delivery Information", "Add Delivery to Invoice?", "Date Delivered:",
         "Tax Delivery Charges?", "Add Delivery Information to Invoice Memo?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        make_setup(c.system);
        // Started directly because open() waits for the United States caption, which the European
        // case never shows.
        rt::START([] {
            INV = {};
            CUS = {};
            WIN_SHIPPINGMETHODINVOICE();
        });
        auto w = ui->wait_window(c.caption);
        ASSERT_TRUE(w);
        EXPECT_EQ(w.find("?INV:ADDSHIPPING")->text, c.add);
        EXPECT_EQ(w.text("?INV:SHIPPINGDATE:PROMPT"), c.date);
        EXPECT_EQ(w.find("?INV:TAXSHIPPING")->text, c.tax);
        EXPECT_EQ(w.find("?ADDTOMEMO")->text, c.memo);
        ASSERT_TRUE(w.press("?CANCEL"));
        finish(w);
    }
}

TEST_F(ShippingMethodInvoice, ChargeAndMethodFollowAddShipping) {
    struct Case {
        double customer_amount, typed_before;
        const char* customer_method;
        double charge;
        const char* method;
    } cases[] = {
        {12, 0, "Courier", 12, "Courier"},  // the customer's fixed amount and method
        {0, 0, "", 7, "Post"},              // the company's defaults
        {0, 3, "", 3, "Post"},              // a charge already there stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charge);
        InvoiceRecord inv{};
        inv.SHIPPING = c.typed_before;
        // Just the third row opens with the box ticked, since its earlier charge is 3; the first
        // two open at 0 and are ticked by hand.
        inv.ADDSHIPPING = c.typed_before != 0;
        CustomerRecord cus{};
        cus.ShippingAmount = c.customer_amount;
        cus.SHIPPINGMETHOD = c.customer_method;
        auto w = open(inv, cus);
        ASSERT_TRUE(w);
        if (!inv.ADDSHIPPING) {
            EXPECT_TRUE(w.disabled("?INV:SHIPPING"));
            ASSERT_TRUE(w.check("?INV:ADDSHIPPING", true));
        }
        EXPECT_FALSE(w.disabled("?INV:SHIPPING"));
        EXPECT_EQ(rt::to_number(w.text("?INV:SHIPPING")), c.charge);
        // The third row expects Post without any click on the box, so an empty method is filled
        // from the company on opening too.
        EXPECT_EQ(rt::trim(w.text("?INV:SHIPPINGMETHOD")), c.method);
        ASSERT_TRUE(w.press("?OK"));
        finish(w);
        EXPECT_EQ(after_.SHIPPING, c.charge);
        EXPECT_EQ(response_, 1);
    }
    // Unticked: no charge and no method.
    InvoiceRecord inv{};
    inv.ADDSHIPPING = 1;
    inv.SHIPPING = 9;
    inv.SHIPPINGMETHOD = "Post";
    auto w = open(inv, {});
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.check("?INV:ADDSHIPPING", false));
    ASSERT_TRUE(w.press("?CANCEL"));
    finish(w);
    // OK answered 1 above and Cancel answers 2, yet the charge of 9 is gone: unticking clears the
    // buffer at once and Cancel does not bring it back.
    EXPECT_EQ(response_, 2);
    EXPECT_EQ(after_.SHIPPING, 0);
    EXPECT_EQ(after_.SHIPPINGMETHOD, "");
}

TEST_F(ShippingMethodInvoice, MemoSummaryOnlyOnOk) {
    InvoiceRecord inv{};
    inv.ADDSHIPPING = 1;
    inv.Memos = "Fragile";
    inv.WEIGHT = 2.5;
    inv.ShippingDate = rt::DATE(3, 5, 2026);
    // Both rounds start from the same untouched inv, because the window changes the thread's copy
    // in INV.
    for (bool ok : {false, true}) {
        auto w = open(inv, {});
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.check("?ADDTOMEMO", true));
        ASSERT_TRUE(w.choose("?INV:SHIPPINGMETHOD", "Courier"));
        ASSERT_TRUE(w.type("?INV:SHIPPINGTRACKINGNO", "TR1"));
        ASSERT_TRUE(w.press(ok ? "?OK" : "?CANCEL"));
        finish(w);
        // The tracking number typed in the window reaches the buffer on Cancel too; the memo alone
        // waits for OK.
        EXPECT_EQ(after_.SHIPPINGTRACKINGNO, "TR1");
        // The tracking number is padded to 24 characters, here TR1 and 21 blanks, and the summary
        // starts on a new line after the old memo and ends with a line break.
        EXPECT_EQ(after_.Memos, ok ? "Fragile\r\nShipping Method: Courier Date: 03/05/2026\r\nTracking #: TR1" + std::string(21, ' ') +
                                         " Weight: 2.5\r\n"
                                   : "Fragile");
    }
}

TEST_F(ShippingMethodInvoice, PaidInvoiceKeepsItsCharges) {
    // With 20 paid and no credit the charge and COD are locked; a credit of 5 opens both again.
    for (double credit : {0.0, 5.0}) {
        InvoiceRecord inv{};
        inv.ADDSHIPPING = 1;
        inv.AmountPaid = 20;
        inv.AMOUNTCUSTOMERCREDIT = credit;
        auto w = open(inv, {});
        ASSERT_TRUE(w);
        EXPECT_EQ(w.disabled("?INV:SHIPPING"), credit == 0);
        EXPECT_EQ(w.disabled("?INV:COD"), credit == 0);
        // The zone stays editable in both rounds, so the payment locks single fields and not the
        // whole window.
        EXPECT_FALSE(w.disabled("?INV:SHIPPINGZONE"));
        ASSERT_TRUE(w.press("?CANCEL"));
        finish(w);
    }
}

TEST_F(ShippingMethodInvoice, PurchaseOrderMemberHasNoDefaultsWeightOrCod) {
    for (double paid : {0.0, 15.0}) {
        SCOPED_TRACE(paid);
        rt::START([=, this] {
            PUR = {};
            PUR.AmountPaid = paid;
            PUR.Memos = "Order";
            WIN_SHIPPINGMETHODPURCHASEORDER();
            order_after_ = PUR;
            response_ = GLOBALRESPONSE;
        });
        auto w = ui->wait_window("Purchase Order Shipping Information");
        ASSERT_TRUE(w);
        EXPECT_FALSE(w.has("?PUR:WEIGHT"));
        EXPECT_FALSE(w.has("?PUR:COD"));
        EXPECT_TRUE(w.disabled("?PUR:SHIPPING"));
        ASSERT_TRUE(w.check("?PUR:ADDSHIPPING", true));
        // Before the tick the charge is disabled either way; after it, an unpaid order opens the
        // field and one with 15 paid keeps it locked.
        EXPECT_EQ(w.disabled("?PUR:SHIPPING"), paid != 0);
        EXPECT_EQ(rt::trim(w.text("?PUR:SHIPPINGMETHOD")), "");  // the company's method is not taken
        ASSERT_TRUE(w.choose("?PUR:SHIPPINGMETHOD", "Post"));
        ASSERT_TRUE(w.check("?ADDTOMEMO", true));
        ASSERT_TRUE(w.press("?OK"));
        finish(w);
        EXPECT_EQ(response_, 1);
        EXPECT_EQ(order_after_.SHIPPINGMETHOD, "Post");
        // An empty date leaves ten blanks, the width of 03/05/2026, and an empty tracking number
        // leaves 24. The line has no weight part, unlike the invoice's.
        EXPECT_EQ(order_after_.Memos, "Order\r\nShipping Method: Post Date: " + std::string(10, ' ') +
                                          "\r\nTracking #: " + std::string(24, ' ') + "\r\n");
    }
}

}  // namespace
