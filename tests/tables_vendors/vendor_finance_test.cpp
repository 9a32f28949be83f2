// The vendor's ledger and its payment form: what a payment does to the files, checked after each step.
#include "data/globals/globals.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "postings/vendors.h"
#include "tables/vendors/vendors.h"
#include "tests/tables_vendors/vendor_fixture.h"

using namespace vendors_test;
using rt::ui::headless::Driven;

namespace {

class VendorLedger : public VendorFixture {
protected:
    void SetUp() override {
        VendorFixture::SetUp();
        // An order of 100.00 posted (its own row and the balance), and a payment of 40.00 on it:
        // Acme Supply owes 60.00; Acme Supply West its opening 5.00. Three rows on file.
        add_vendors({{"Acme Supply", "AC-1", 0, "", "", "", "", 1, 1}, {"Acme Supply West", "AC-1", 5}});
        add_order(7, "Acme Supply", 100, 0, 20);
        payment_row_ = pay(7, 40, 15);
        expenses_before_ = expense_total();
    }
    Driven open_ledger() {
        rt::START([] {
            ACCESS_VENDOR->Open();
            VEN.Vendor = "Acme Supply";
            ACCESS_VENDOR->Fetch(VEN_Vendor_Key);
            BRW_VENDORFINANCEHISTORY();
            ACCESS_VENDOR->Close();
        });
        return ui->wait_window("Browsing Finance History of Acme Supply");
    }
    int row_of(const Driven& w, const std::string& paid) {
        auto col = w.column("?LIST", 5);
        for (size_t i = 0; i < col.size(); ++i)
            if (rt::CLIP(col[i]) == paid) return int(i) + 1;
        return 0;
    }
    int32_t payment_row_ = 0;
    double expenses_before_ = 0;
};

TEST_F(VendorLedger, PaymentWithoutAnOrderAddedChangedAndDeleted) {
    auto w = open_ledger();
    ASSERT_TRUE(w);
    ASSERT_EQ(w.rows("?LIST").size(), 2u);
    EXPECT_EQ(rt::CLIP(w.text("?BALANCE")), "60.00");

    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?VEF:ACCOUNTNO"), "AC-1");
    ASSERT_TRUE(f.type("?VEF:PORDERNO", "0"));
    ASSERT_TRUE(f.choose("?VEF:DISPLAYPAYMENTTERMS", "Cheque"));
    EXPECT_FALSE(f.hidden("?VEF:CHECKNO"));
    EXPECT_EQ(f.text("?VEF:CHECKNO:PROMPT"), "Check#:");
    ASSERT_TRUE(f.type("?VEF:CHECKNO", "512"));
    ASSERT_TRUE(f.type("?VEF:AMOUNTPAID", "25"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    // The payment as entered, its effect on what is owed, and everything it moves.
    VenFinRecord paid{};
    for (const auto& r : rows())
        if (r.POrderNo == 0) paid = r;
    EXPECT_EQ(paid.AmountPaid, 25);
    EXPECT_EQ(paid.AmountDue, -25);
    EXPECT_EQ(paid.CheckNo, 512);
    EXPECT_EQ(balance("Acme Supply"), 35);
    EXPECT_EQ(balance("Acme Supply West"), 5);
    EXPECT_EQ(expense_total(), expenses_before_ + 25);
    auto acc = expenses();
    ASSERT_EQ(acc.size(), 1u);
    EXPECT_EQ(acc[0].RECORDNO, paid.AccRecordNo);
    EXPECT_EQ(acc[0].AmountPaid, 25);
    EXPECT_EQ(order(7).AmountPaid, 40);
    EXPECT_EQ(rt::CLIP(w.text("?BALANCE")), "35.00");  // the list and the postings agree

    int row = row_of(w, "25.00");
    ASSERT_GT(row, 0);
    ASSERT_TRUE(w.select_row("?LIST", row));
    EXPECT_FALSE(w.disabled("?CHANGE"));
    EXPECT_FALSE(w.disabled("?DELETE"));
    EXPECT_TRUE(w.disabled("?PURORDERBUTTON"));
    ASSERT_TRUE(w.press("?CHANGE"));
    f = ui->wait_window("Change Finance Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?VEF:AMOUNTPAID", "30"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(balance("Acme Supply"), 30);
    EXPECT_EQ(expense_total(), expenses_before_ + 30);
    EXPECT_EQ(expenses()[0].AmountPaid, 30);

    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, "30.00")));
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(balance("Acme Supply"), 60);
    EXPECT_EQ(expense_total(), expenses_before_);
    EXPECT_TRUE(expenses().empty());
    EXPECT_EQ(rows().size(), 3u);
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_EQ(balance("Acme Supply"), 60);
}

TEST_F(VendorLedger, PaymentOnAnOrderAndTheOrdersButtons) {
    auto w = open_ledger();
    ASSERT_TRUE(w);
    int own = row_of(w, "");
    ASSERT_GT(own, 0);
    ASSERT_TRUE(w.select_row("?LIST", own));
    EXPECT_TRUE(w.disabled("?CHANGE"));
    EXPECT_TRUE(w.disabled("?DELETE"));
    EXPECT_FALSE(w.disabled("?PURORDERBUTTON"));
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, "40.00")));
    EXPECT_EQ(w.text("?CHANGE"), "&Change");  // the order still owes
    EXPECT_TRUE(w.disabled("?DELETE"));

    // A new payment defaults to the highlighted row's order.
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    EXPECT_EQ(rt::CLIP(f.text("?VEF:PORDERNO")), "00000007");
    ASSERT_TRUE(f.type("?VEF:AMOUNTPAID", "60"));
    ASSERT_TRUE(f.check("?VEF:DONOTPOSTBUSINESSEXPENSE", true));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    PurOrderRecord o = order(7);
    EXPECT_EQ(o.AmountPaid, 100);
    EXPECT_EQ(o.AmountOwed, 0);
    EXPECT_EQ(o.CREDITCHECK, 1);
    EXPECT_EQ(balance("Acme Supply"), 0);
    EXPECT_EQ(expense_total(), expenses_before_);  // it declined its business-expense record
    EXPECT_TRUE(expenses().empty());

    // Paid off: its payments can only be looked at.
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, "40.00")));
    EXPECT_EQ(w.text("?CHANGE"), "View");
    EXPECT_EQ(GLO.THREADNO, 1);
    ASSERT_TRUE(w.press("?CHANGE"));
    f = ui->wait_window("Change Finance Information...");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f.disabled("?OK"));
    EXPECT_TRUE(f.disabled("?VEF:AMOUNTPAID"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(GLO.THREADNO, 1);  // the list sets it again for the highlighted row

    // A further payment on the paid-off order writes nothing at all.
    ASSERT_TRUE(w.press("?INSERT"));
    f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?VEF:AMOUNTPAID", "15"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->answer("Whoops!...", rt::Button::Ok));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(rows().size(), 4u);  // the three and the payment of 60.00
    EXPECT_EQ(balance("Acme Supply"), 0);
    EXPECT_EQ(expense_total(), expenses_before_);
    EXPECT_EQ(order(7).AmountPaid, 100);
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_EQ(GLO.THREADNO, 0);
}

// Another station's payment, posted while the list is open, is kept when the list closes.
TEST_F(VendorLedger, ClosingKeepsAPaymentPostedMeanwhile) {
    auto w = open_ledger();
    ASSERT_TRUE(w);
    EXPECT_EQ(rt::CLIP(w.text("?BALANCE")), "60.00");
    {
        for (auto* fm : {ACCESS_VENFIN, ACCESS_VENDOR, ACCESS_PURORDER, ACCESS_ACCOUNT, ACCESS_TOTALINV})
            ASSERT_EQ(fm->Open(), Level::Benign);
        VenFinRecord row{};
        row.Vendor = "Acme Supply";
        row.AccountNo = "AC-1";
        row.Date = rt::TODAY();
        row.AmountPaid = 10;
        {
            abc::Transaction tx(nullptr, postings::vendors::posting_files());
            ASSERT_TRUE(tx);
            ASSERT_FALSE(postings::vendors::apply_payment(row, nullptr));
            VEF = row;
            ASSERT_EQ(ACCESS_VENFIN->TryInsert(), Level::Benign);
            ASSERT_TRUE(tx.commit());
        }
        for (auto* fm : {ACCESS_VENFIN, ACCESS_VENDOR, ACCESS_PURORDER, ACCESS_ACCOUNT, ACCESS_TOTALINV}) fm->Close();
    }
    EXPECT_EQ(balance("Acme Supply"), 50);
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_EQ(balance("Acme Supply"), 50);
}

// The list shows the balance as stored (the postings keep it the rows' sum; the rows are not
// walked on each redisplay); a stored balance the rows do not give is put right from the rows
// as the list closes, and shows so the next time it opens.
TEST_F(VendorLedger, DamagedBalanceIsWrittenFromTheRowsOnClosing) {
    ACCESS_VENDOR->Open();
    VEN.Vendor = "Acme Supply";
    ASSERT_EQ(ACCESS_VENDOR->Fetch(VEN_Vendor_Key), Level::Benign);
    VEN.Balance = 999;
    ASSERT_EQ(ACCESS_VENDOR->Update(), Level::Benign);
    ACCESS_VENDOR->Close();
    // A damaged folder: the stored balance no longer the rows'.
    EXPECT_EQ(checking::check_folder("data"),
              std::vector<std::string>{"vendor Acme Supply: balance 999.00, its ledger 60.00"});
    auto w = open_ledger();
    ASSERT_TRUE(w);
    EXPECT_EQ(rt::CLIP(w.text("?BALANCE")), "999.00");
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_EQ(balance("Acme Supply"), 60);
    auto again = open_ledger();
    ASSERT_TRUE(again);
    EXPECT_EQ(rt::CLIP(again.text("?BALANCE")), "60.00");
}

TEST_F(VendorLedger, TabsAndPaymentMethodFields) {
    auto w = open_ledger();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.headers("?LIST")[0], "Date");
    ASSERT_TRUE(w.choose_tab("?TAB3"));
    EXPECT_EQ(w.headers("?LIST")[0], "PO #");
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    struct Case {
        const char* method;
        bool check, money_order, card;
        const char* prompt;  // of the shown number field
    } cases[] = {
        {"Cash", false, false, false, ""},
        {"On Account", false, false, false, ""},
        {"Debit", false, false, true, "Debit Card #:"},
        {"Visa", false, false, true, "Credit Card #:"},
        {"Wire Transfer", false, true, false, "Wire Transfer #:"},
        {"Money Order", false, true, false, "Money Order #:"},
        {"Check", true, false, false, "Check#:"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(f.choose("?VEF:DISPLAYPAYMENTTERMS", c.method)) << c.method;
        EXPECT_EQ(!f.hidden("?VEF:CHECKNO"), c.check) << c.method;
        EXPECT_EQ(!f.hidden("?VEF:MONEYORDERNO"), c.money_order) << c.method;
        EXPECT_EQ(!f.hidden("?VEF:CREDITCARDNO"), c.card) << c.method;
        if (c.card) { EXPECT_EQ(f.text("?VEF:CREDITCARDNO:PROMPT"), c.prompt); }
        if (c.money_order) { EXPECT_EQ(f.text("?VEF:MONEYORDERNO:PROMPT"), c.prompt); }
    }
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(rows().size(), 3u);
    ASSERT_TRUE(w.close());
}

}  // namespace
