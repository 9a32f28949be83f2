// The invoice terms window: amounts not yet set follow their surcharge on the total due, typed
// terms reach the buffer, and a paid invoice shows its terms without letting them change.
#include "tests/tables/fixture.h"

#include "platform/rt/thread.h"
#include "tables/sales/invoice_windows.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

class InvoiceTerms : public TablesFixture {
protected:
    Driven open(const InvoiceRecord& inv) {
        rt::START([=, this] {
            INV = inv;
            WIN_INVOICETERM();
            after_ = INV;
            response_ = GLOBALRESPONSE;
        });
        return ui->wait_window("Select Terms for Payment...");
    }
    void ok(Driven& w) {
        ASSERT_TRUE(w.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    }
    InvoiceRecord after_;
    int response_ = 0;
};

TEST_F(InvoiceTerms, AmountsFollowTheSurchargeUnlessSet) {
    InvoiceRecord inv{};
    inv.TOTALDUE = 200;
    inv.TERMS30DAYS = 2;    // 204
    inv.TERMS60DAYS = -2;   // a discount: 196
    inv.TERMS90DAYS = 5;
    inv.NINETYDAYS = 210;   // already set: kept
    auto w = open(inv);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.hidden("?CANCEL"));
    ASSERT_TRUE(w.type("?INV:TERMNAME1", "Net 10"));
    ok(w);
    EXPECT_EQ(after_.THIRTYDAYS, 204);
    EXPECT_EQ(after_.SIXTYDAYS, 196);
    EXPECT_EQ(after_.NINETYDAYS, 210);
    EXPECT_EQ(after_.TERMNAME1, "Net 10");
    EXPECT_EQ(response_, 2);

    inv = {};
    inv.TOTALDUE = 200;  // no surcharge: 0 stays 0
    w = open(inv);
    ASSERT_TRUE(w);
    ok(w);
    EXPECT_EQ(after_.THIRTYDAYS, 0);
}

TEST_F(InvoiceTerms, PaidInvoiceIsReadOnly) {
    for (double paid : {50.0, -5.0}) {
        SCOPED_TRACE(paid);
        InvoiceRecord inv{};
        inv.AmountPaid = paid;
        auto w = open(inv);
        ASSERT_TRUE(w);
        EXPECT_EQ(w.disabled("?INV:TERMNAME1"), paid > 0);
        EXPECT_EQ(w.disabled("?INV:NINETYDAYS"), paid > 0);
        EXPECT_FALSE(w.disabled("?OK"));
        ok(w);
    }
}

}  // namespace
