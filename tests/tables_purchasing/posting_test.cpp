// The purchasing postings read back from the files after each step.
#include "tests/tables_purchasing/purchasing_fixture.h"

#include "domain/fields.h"
#include "postings/vendors.h"

namespace purchasing_test {
namespace {

using PurchasingPosting = PurchasingFixture;

TEST_F(PurchasingPosting, SavedOrderPostsLedgerBalanceAndTotalsOnceAndThenTheDifference) {
    const double count_before = total(totals::PurchaseOrders).TOTALITEMS;
    PurOrderRecord o = new_order(100, "Smith", "boss");
    EXPECT_DOUBLE_EQ(vendor_balance(), 100);
    auto rows = ledger(o.POrderNo);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].CheckPurchaseOrder, 1);
    EXPECT_DOUBLE_EQ(rows[0].AMOUNTTOTAL, 100);
    EXPECT_DOUBLE_EQ(rows[0].AmountDue, 100);
    for (int rec : {2, 15, 16}) {
        EXPECT_DOUBLE_EQ(total(rec).TOTALDUE, 100) << rec;
        EXPECT_EQ(total(rec).TOTALITEMS, count_before + 1) << rec;
    }
    EXPECT_DOUBLE_EQ(total(22).TOTALDUE, 0);

    // The same order stored again posts nothing more; a change posts its difference, and leaving
    // a subset takes the whole order out of it.
    ASSERT_FALSE(pur::save_order(o));
    EXPECT_DOUBLE_EQ(vendor_balance(), 100);
    EXPECT_EQ(ledger(o.POrderNo).size(), 1u);
    o.TOTALDUE = 80;
    o.COST = 80;
    o.CustomerLName = "";
    ASSERT_FALSE(pur::save_order(o));
    EXPECT_DOUBLE_EQ(vendor_balance(), 80);
    EXPECT_DOUBLE_EQ(total(2).TOTALDUE, 80);
    EXPECT_DOUBLE_EQ(total(2).COST, 80);
    EXPECT_DOUBLE_EQ(total(15).TOTALDUE, 0);
    EXPECT_DOUBLE_EQ(total(16).TOTALDUE, 80);
    EXPECT_DOUBLE_EQ(ledger(o.POrderNo)[0].AmountDue, 80);
    EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountOwed, 80);
}

// A new order's lines are stored while its form is open, the number only reserved: they put their
// units on order and post nothing else (no ledger row, no balance), so giving the order up leaves
// the vendor's balance the sum of its rows.
TEST_F(PurchasingPosting, LinesOfAReservedOrderPostNoLedgerRowAndItsGivingUpLeavesTheBalanceAsItWas) {
    ASSERT_EQ(ACCESS_PURORDER->Open(), abc::Level::Benign);
    PUR = {};
    ASSERT_EQ(ACCESS_PURORDER->PrimeAutoInc(), abc::Level::Benign);
    PurOrderRecord form = PUR;  // the form's record: dated and of its vendor, not saved
    ACCESS_PURORDER->Close();
    form.Date = rt::TODAY();
    form.Vendor = "Acme Supply";
    form.AccountNo = "AC-1";
    add_line(form, "BOLT", 3, 2);
    form.COST = form.TOTALDISCOUNT = form.TOTALDUE = 6;  // the form's totals after the line
    add_line(form, "NUT", 2, 1);
    EXPECT_TRUE(ledger(form.POrderNo).empty());
    EXPECT_DOUBLE_EQ(vendor_balance(), 0);
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 3);

    ASSERT_FALSE(pur::delete_order(form.POrderNo, true, {}, true));
    EXPECT_DOUBLE_EQ(vendor_balance(), 0);
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 0);
}

TEST_F(PurchasingPosting, LinesPutTheirQuantityOnOrderByTheDifference) {
    PurOrderRecord o = new_order(0);
    PurDescriptionRecord l = add_line(o, "BOLT", 3, 2);
    EXPECT_EQ(l.ItemNo, 1);
    StockRecord s = item("BOLT");
    EXPECT_DOUBLE_EQ(s.BackOrderAmount, 3);
    EXPECT_DOUBLE_EQ(s.AmountBackOrdered, 4);  // the customers' lines still owe 4: ordered is not delivered
    EXPECT_EQ(s.BackOrdered, 1);
    EXPECT_EQ(s.POrderNo, o.POrderNo);
    EXPECT_DOUBLE_EQ(s.AmountInStock, 10);

    l.QUANTITY = 5;
    ASSERT_FALSE(pur::store_order_line(l, o, false));
    s = item("BOLT");
    EXPECT_DOUBLE_EQ(s.BackOrderAmount, 5);
    EXPECT_DOUBLE_EQ(s.AmountBackOrdered, 4);

    // A second line is numbered after the first; deleting the first takes its quantity off order
    // from its own stock item, found by its stock number (not by a part number another item has).
    EXPECT_EQ(add_line(o, "NUT", 2, 1).ItemNo, 2);
    l.PARTNO = "P-NUT";
    ASSERT_FALSE(pur::store_order_line(l, o, false));
    ASSERT_FALSE(pur::delete_order_line(l.RECORDNO, {}));
    s = item("BOLT");
    EXPECT_DOUBLE_EQ(s.BackOrderAmount, 0);
    EXPECT_EQ(s.BackOrdered, 0);
    EXPECT_EQ(s.POrderNo, 0);
    EXPECT_DOUBLE_EQ(item("NUT").BackOrderAmount, 2);
    EXPECT_EQ(pur::order_lines(o.POrderNo).size(), 1u);
}

TEST_F(PurchasingPosting, NewItemStartsWithNothingOnHandAndGoesOnlyWhenUnused) {
    PurOrderRecord o = new_order(0);
    PurDescriptionRecord l = add_line(o, "WIDGET", 6, 3, true);
    EXPECT_EQ(l.NEWITEM, 1);
    StockRecord s = item("WIDGET");
    EXPECT_DOUBLE_EQ(s.AmountInStock, 0);
    EXPECT_DOUBLE_EQ(s.BackOrderAmount, 6);
    EXPECT_DOUBLE_EQ(s.Cost, 3);
    EXPECT_TRUE(pur::new_item_unused("WIDGET", l.RECORDNO));

    // Once another order uses it, it is no longer the line's own.
    PurOrderRecord other = new_order(0);
    PurDescriptionRecord l2 = add_line(other, "WIDGET", 1, 3);
    EXPECT_FALSE(pur::new_item_unused("WIDGET", l.RECORDNO));
    ASSERT_FALSE(pur::delete_order_line(l2.RECORDNO, {}));
    ASSERT_FALSE(pur::delete_order_line(l.RECORDNO, {"WIDGET"}));
    EXPECT_FALSE(has_item("WIDGET"));
}

TEST_F(PurchasingPosting, PartialReceiptsReachStockEachTimeAndAFullRowIsNeverPostedAgain) {
    PurOrderRecord o = new_order(10);
    add_line(o, "BOLT", 5, 4);
    EXPECT_EQ(pur::make_receipt_rows(o.POrderNo), 1);
    EXPECT_EQ(pur::make_receipt_rows(o.POrderNo), 0);  // a second press adds no rows
    auto rows = receipts(o.POrderNo);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].AMOUNTDUE, 5);

    // Three arrive first.
    set_received(rows[0].RECORDNO, 3);
    const int32_t day = rt::TODAY();
    auto r = pur::receive_rows({rows[0].RECORDNO}, o.POrderNo, day);
    ASSERT_FALSE(r.failure);
    EXPECT_EQ(r.posted, 1);
    StockRecord s = item("BOLT");
    EXPECT_DOUBLE_EQ(s.AmountInStock, 13);
    EXPECT_DOUBLE_EQ(s.BackOrderAmount, 2);
    EXPECT_EQ(s.BackOrdered, 1);
    EXPECT_EQ(s.POrderNo, 0);
    EXPECT_DOUBLE_EQ(s.Cost, 4);
    rows = receipts(o.POrderNo);
    EXPECT_EQ(rows[0].UPDATED, "U");
    EXPECT_DOUBLE_EQ(rows[0].AMOUNTDUE, 2);
    EXPECT_EQ(order(o.POrderNo).DateRecveived, day);

    // The rest arrives: it reaches stock too.
    set_received(rows[0].RECORDNO, 2);
    ASSERT_EQ(pur::receive_rows({rows[0].RECORDNO}, o.POrderNo, day).posted, 1);
    s = item("BOLT");
    EXPECT_DOUBLE_EQ(s.AmountInStock, 15);
    EXPECT_DOUBLE_EQ(s.BackOrderAmount, 0);
    EXPECT_EQ(s.BackOrdered, 0);
    EXPECT_DOUBLE_EQ(receipts(o.POrderNo)[0].AMOUNTDUE, 0);

    // Fully received: posting it again changes nothing.
    r = pur::receive_rows({rows[0].RECORDNO, 9999}, o.POrderNo, day);
    EXPECT_FALSE(r.failure);
    EXPECT_EQ(r.posted, 0);
    EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, 15);
    EXPECT_DOUBLE_EQ(receipts(o.POrderNo)[0].AMOUNTDUE, 0);
}

TEST_F(PurchasingPosting, ReceiptCostFollowsTheCompanyRule) {
    struct Case {
        bool average;
        double new_cost, on_hand, expect_cost;
    } cases[] = {
        {true, 4.0, 10, (20.0 + 20.0) / 15.0},  // averaged over what is then on hand
        {false, 4.0, 10, 4.0},
        {false, 0.0, 10, 2.0},                  // no new cost keeps the item's
        {true, 0.0, 10, 20.0 / 15.0},
        {true, 4.0, -5, 4.0},                   // nothing on hand afterwards: no average, the new cost
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET = {};
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->TryFetch(SET_RecordNo_Key), abc::Level::Benign);
        SET.USEAVERAGECOST = c.average;
        ASSERT_EQ(ACCESS_SETUP->TryUpdate(), abc::Level::Benign);
        ACCESS_SETUP->Close();
        // The item's cost typed and its on hand counted to the case's on the stock form.
        save_on_stock_form("BOLT", c.on_hand - item("BOLT").AmountInStock, [](StockRecord& s) { s.Cost = 2; });
        ASSERT_DOUBLE_EQ(item("BOLT").AmountInStock, c.on_hand);
        expect_sound("BOLT counted to " + std::to_string(c.on_hand));
        PurOrderRecord o = new_order(0);
        add_line(o, "BOLT", 5, c.new_cost);
        pur::make_receipt_rows(o.POrderNo);
        ASSERT_EQ(pur::receive_rows({receipts(o.POrderNo)[0].RECORDNO}, o.POrderNo, rt::TODAY()).posted, 1);
        StockRecord s = item("BOLT");
        EXPECT_NEAR(s.Cost, c.expect_cost, 1e-9) << c.average << " " << c.new_cost << " " << c.on_hand;
        EXPECT_DOUBLE_EQ(s.AmountInStock, c.on_hand + 5);
    }
}

TEST_F(PurchasingPosting, PaymentsMoveOrderVendorExpenseAndTotalOneRefusedWhenPaidOff) {
    PurOrderRecord o = new_order(100);
    const double expenses = total(totals::BusinessExpenses).TOTALCOST;
    VenFinRecord p{};
    p.POrderNo = o.POrderNo;
    p.Vendor = "Acme Supply";
    p.AccountNo = "AC-1";
    p.Date = rt::TODAY();
    p.CATEGORY = "Vendor";
    p.DISPLAYPAYMENTTERMS = "Cash";
    p.AmountPaid = 30;
    auto out = pur::store_payment(p, 0);
    ASSERT_EQ(out.result, pur::PaymentResult::Stored);
    EXPECT_NE(p.AccRecordNo, 0);
    EXPECT_NE(p.RECORDNO, 0);
    for (auto& r : ledger(o.POrderNo)) EXPECT_NE(r.RECORDNO, 0);
    EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountPaid, 30);
    EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountOwed, 70);
    EXPECT_DOUBLE_EQ(vendor_balance(), 70);
    EXPECT_DOUBLE_EQ(total(totals::BusinessExpenses).TOTALCOST, expenses + 30);
    auto accounts = all(data::FileId::ACCOUNT, ACC);
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].Description, "Payment to Acme Supply Acct #: AC-1");

    // 30 becomes 40: everything moves by 10.
    p.AmountPaid = 40;
    ASSERT_EQ(pur::store_payment(p, 30).result, pur::PaymentResult::Stored);
    EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountOwed, 60);
    EXPECT_DOUBLE_EQ(vendor_balance(), 60);
    EXPECT_DOUBLE_EQ(total(totals::BusinessExpenses).TOTALCOST, expenses + 40);
    EXPECT_DOUBLE_EQ(all(data::FileId::ACCOUNT, ACC)[0].AmountPaid, 40);

    // The rest paid without a business-expense record; then the order refuses any further
    // payment, and nothing is written for it.
    VenFinRecord rest = p;
    rest.RECORDNO = 0;
    rest.AccRecordNo = 0;
    rest.AmountPaid = 60;
    rest.DoNotPostBusinessExpense = 1;
    ASSERT_EQ(pur::store_payment(rest, 0).result, pur::PaymentResult::Stored);
    EXPECT_EQ(rest.AccRecordNo, 0);
    EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountOwed, 0);
    const size_t rows = ledger(o.POrderNo).size();
    VenFinRecord more = rest;
    more.RECORDNO = 0;
    more.AmountPaid = 5;
    EXPECT_EQ(pur::store_payment(more, 0).result, pur::PaymentResult::PaidOff);
    EXPECT_EQ(ledger(o.POrderNo).size(), rows);
    EXPECT_DOUBLE_EQ(vendor_balance(), 0);
    // Record 17 counts the business expenses: the payment that declined one adds nothing.
    EXPECT_DOUBLE_EQ(total(totals::BusinessExpenses).TOTALCOST, expenses + 40);
    EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountPaid, 100);

    // Deleting the first payment takes back all it did; the ledger's due still sums to the owed.
    ASSERT_FALSE(pur::delete_payment(p.RECORDNO));
    EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountOwed, 40);
    EXPECT_DOUBLE_EQ(vendor_balance(), 40);
    EXPECT_DOUBLE_EQ(total(totals::BusinessExpenses).TOTALCOST, expenses);
    EXPECT_TRUE(all(data::FileId::ACCOUNT, ACC).empty());
    double due = 0;
    for (const auto& r : ledger(o.POrderNo)) due += r.CheckPurchaseOrder ? r.AmountDue : -r.AmountPaid;
    EXPECT_DOUBLE_EQ(due, 40);
}

// A payment that declined the business expense declines it still when its amount is changed:
// the change writes no business-expense record and leaves record 17 as it was.
TEST_F(PurchasingPosting, APaymentWithoutBusinessExpenseChangedRecordsNone) {
    PurOrderRecord o = new_order(100);
    const double expenses = total(totals::BusinessExpenses).TOTALCOST;
    VenFinRecord p{};
    p.POrderNo = o.POrderNo;
    p.Vendor = "Acme Supply";
    p.AccountNo = "AC-1";
    p.Date = rt::TODAY();
    p.CATEGORY = "Vendor";
    p.DISPLAYPAYMENTTERMS = "Cash";
    p.AmountPaid = 11;
    p.DoNotPostBusinessExpense = 1;
    ASSERT_EQ(pur::store_payment(p, 0).result, pur::PaymentResult::Stored);
    for (double amount : {8.18, 20.0}) {
        const double stored = p.AmountPaid;
        p.AmountPaid = amount;
        ASSERT_EQ(pur::store_payment(p, stored).result, pur::PaymentResult::Stored);
        EXPECT_EQ(p.AccRecordNo, 0);
        EXPECT_TRUE(all(data::FileId::ACCOUNT, ACC).empty());
        EXPECT_DOUBLE_EQ(total(totals::BusinessExpenses).TOTALCOST, expenses);
        EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountOwed, 100 - amount);
    }
}

// Paid in parts, an order has paid their sum and owes its total less it, to the cent; the vendor
// owes nothing once every order is paid, and record 17 holds the payments' sum.
TEST_F(PurchasingPosting, AnOrderPaidInPartsOwesItsTotalLessThemToTheCent) {
    const double expenses = total(totals::BusinessExpenses).TOTALCOST;
    struct Split {
        double total;
        std::vector<double> parts;
    };
    const Split splits[] = {{71.72, {71.68, 0.04}}, {0.80, {0.70, 0.10}}, {100.03, {33.01, 33.01, 34.01}},
                            {0.30, {0.10, 0.20}}};
    domain::Money all;
    for (const Split& s : splits) {
        const PurOrderRecord o = new_order(s.total);
        domain::Money paid;
        for (double part : s.parts) {
            VenFinRecord p{};
            p.POrderNo = o.POrderNo;
            p.Vendor = "Acme Supply";
            p.AccountNo = "AC-1";
            p.Date = rt::TODAY();
            p.DISPLAYPAYMENTTERMS = "Cash";
            p.AmountPaid = part;
            ASSERT_EQ(pur::store_payment(p, 0).result, pur::PaymentResult::Stored) << s.total;
            paid += domain::Money::of(part);
            const PurOrderRecord now = order(o.POrderNo);
            EXPECT_EQ(now.AmountPaid, paid.amount()) << s.total;
            EXPECT_EQ(now.AmountOwed, domain::owed(s.total, paid).amount()) << s.total;
        }
        EXPECT_EQ(order(o.POrderNo).AmountOwed, 0.0) << s.total;
        all += paid;
    }
    EXPECT_EQ(vendor_balance(), 0.0);
    EXPECT_EQ(postings::vendors::vendor_balance("Acme Supply"), domain::Money{});
    EXPECT_EQ(total(totals::BusinessExpenses).TOTALCOST, (domain::Money::of(expenses) + all).amount());
}

TEST_F(PurchasingPosting, DeletingAnOrderTakesBackEverythingItPosted) {
    const double count_before = total(2).TOTALITEMS;
    PurOrderRecord o = new_order(50, "Smith");
    add_line(o, "BOLT", 3, 2);
    PurDescriptionRecord made = add_line(o, "GADGET", 2, 5, true);
    VenFinRecord p{};
    p.POrderNo = o.POrderNo;
    p.Vendor = "Acme Supply";
    p.Date = rt::TODAY();
    p.AmountPaid = 20;
    ASSERT_EQ(pur::store_payment(p, 0).result, pur::PaymentResult::Stored);
    EXPECT_DOUBLE_EQ(vendor_balance(), 30);
    pur::make_receipt_rows(o.POrderNo);

    // Given up as never saved: the payment's expense and total 17 go as well.
    const double expenses = total(17).TOTALCOST;
    ASSERT_FALSE(pur::delete_order(o.POrderNo, true, {"GADGET"}, true));
    PurOrderRecord gone;
    EXPECT_FALSE(find_order(o.POrderNo, gone));
    EXPECT_DOUBLE_EQ(vendor_balance(), 0);
    EXPECT_TRUE(pur::order_lines(o.POrderNo).empty());
    EXPECT_TRUE(ledger(o.POrderNo).empty());
    EXPECT_TRUE(receipts(o.POrderNo).empty());
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 0);
    EXPECT_DOUBLE_EQ(item("BOLT").AmountBackOrdered, 4);
    EXPECT_FALSE(has_item("GADGET"));
    EXPECT_TRUE(all(data::FileId::ACCOUNT, ACC).empty());
    EXPECT_DOUBLE_EQ(total(17).TOTALCOST, expenses - 20);
    for (int rec : {2, 15, 16, 22}) {
        EXPECT_DOUBLE_EQ(total(rec).TOTALDUE, 0) << rec;
        EXPECT_EQ(total(rec).TOTALITEMS, count_before) << rec;
    }
    (void)made;
}

TEST_F(PurchasingPosting, VoidLeavesBalanceAndTotalsKeepsPaymentsAndRefusesAReceivedOrderStillOwed) {
    PurOrderRecord o = new_order(100, "", "boss");
    add_line(o, "BOLT", 3, 2);
    VenFinRecord p{};
    p.POrderNo = o.POrderNo;
    p.Vendor = "Acme Supply";
    p.Date = rt::TODAY();
    p.AmountPaid = 40;
    ASSERT_EQ(pur::store_payment(p, 0).result, pur::PaymentResult::Stored);
    ASSERT_FALSE(pur::void_order(o.POrderNo, rt::TODAY(), "boss", {}));
    PurOrderRecord v = order(o.POrderNo);
    EXPECT_EQ(v.VoidPurchaseOrder, 1);
    EXPECT_EQ(v.VOIDSALESMAN, "boss");
    EXPECT_DOUBLE_EQ(v.TOTALDUE, 100);
    EXPECT_DOUBLE_EQ(vendor_balance(), -40);  // the payment made stays on the ledger and the balance
    EXPECT_DOUBLE_EQ(total(2).TOTALDUE, 0);
    EXPECT_DOUBLE_EQ(total(16).TOTALDUE, 0);
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 0);
    auto rows = ledger(o.POrderNo);
    ASSERT_EQ(rows.size(), 1u);  // the payment stays on record, the charge is gone
    EXPECT_DOUBLE_EQ(rows[0].AmountPaid, 40);
    EXPECT_EQ(pur::order_lines(o.POrderNo).size(), 1u);

    // Deleting the void order later moves no balance or total again.
    ASSERT_FALSE(pur::delete_order(o.POrderNo, true, {}, false));
    EXPECT_DOUBLE_EQ(vendor_balance(), 0);
    EXPECT_DOUBLE_EQ(total(2).TOTALDUE, 0);

    PurOrderRecord received = new_order(10);
    received.DateRecveived = rt::TODAY();
    ASSERT_FALSE(pur::save_order(received));
    EXPECT_FALSE(pur::can_void(order(received.POrderNo)));
    ASSERT_FALSE(pur::void_order(received.POrderNo, rt::TODAY(), "", {}));
    EXPECT_EQ(order(received.POrderNo).VoidPurchaseOrder, 0);
}

TEST_F(PurchasingPosting, InvoiceMadeFromAnOrderPostsThroughTheSalesPostingInTheSameSave) {
    add_customers({{"C1", "Smith", "Sam"}});
    save_on_stock_form("BOLT", 0, [](StockRecord& s) {
        s.Price3 = "Wholesale";
        s.Retail3 = 3.5;
    });
    PurOrderRecord o = new_order(0, "Smith");
    add_line(o, "BOLT", 2, 2);
    add_line(o, "NUT", 1, 1);
    // A line whose item has gone makes no invoice line.
    PurDescriptionRecord ghost = add_line(o, "GHOST", 1, 1);
    ASSERT_EQ(ghost.ItemNo, 3);

    CustomerRecord c{};
    c.CustomerNo = "C1";
    c.LName = "Smith";
    c.DefaultPriceLabel = "Wholesale";
    pur::InvoiceFromOrder inv = tables::purchasing::prepare_invoice(o, c);
    ASSERT_EQ(inv.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(inv.lines[0].PRICE, 3.5);
    EXPECT_DOUBLE_EQ(inv.lines[1].PRICE, 2.0);  // no matching label: the first price
    EXPECT_FALSE(inv.over_credit_limit);

    const double on_hand = item("BOLT").AmountInStock;
    const double invoices = total(totals::Invoices).TOTALDUE;
    o.COST = o.TOTALDUE = 5;
    ASSERT_FALSE(pur::save_order(o, &inv));
    EXPECT_NE(o.InvoiceNo, 0);
    EXPECT_EQ(order(o.POrderNo).InvoiceNo, o.InvoiceNo);
    EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, on_hand - 2);
    EXPECT_DOUBLE_EQ(total(totals::Invoices).TOTALDUE, invoices + inv.header.TOTALDUE);
    EXPECT_DOUBLE_EQ(total(22).TOTALDUE, 5);  // the order counts with its invoice number
    auto invs = order_invoices();
    ASSERT_EQ(invs.size(), 1u);
    EXPECT_EQ(invs[0].POORGINAL, 1);
    EXPECT_EQ(invs[0].POnumber, [&] {
        char b[16];
        std::snprintf(b, sizeof b, "%08d", int(o.POrderNo));
        return std::string(b);
    }());
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
    CUS = {};
    CUS.CustomerNo = "C1";
    ASSERT_EQ(ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key), abc::Level::Benign);
    EXPECT_DOUBLE_EQ(CUS.Balance, inv.header.TOTALDUE);
    ACCESS_CUSTOMER->Close();
}

TEST_F(PurchasingPosting, CreditLimitIsJudgedBeforeAnythingIsStored) {
    PurOrderRecord o = new_order(0);
    add_line(o, "BOLT", 10, 2);  // 10 at the retail price 4: 40 owed
    CustomerRecord c{};
    c.CustomerNo = "C1";
    c.CreditLimit = 100;
    c.CreditLeft = 30;
    EXPECT_TRUE(tables::purchasing::prepare_invoice(o, c).over_credit_limit);
    c.CreditLeft = 50;
    EXPECT_FALSE(tables::purchasing::prepare_invoice(o, c).over_credit_limit);
    c.CreditLimit = 0;
    c.CreditLeft = 0;
    EXPECT_FALSE(tables::purchasing::prepare_invoice(o, c).over_credit_limit);
}

}  // namespace
}  // namespace purchasing_test
