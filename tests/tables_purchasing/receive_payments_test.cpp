// Receiving an order's stock and paying an order, as a person does it in the windows.
#include "data/tags/tag_files.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "tables/purchasing/windows.h"
#include "tables/vendors/vendors.h"
#include "tests/tables_purchasing/purchasing_fixture.h"

namespace purchasing_test {
namespace {

using rt::ui::headless::Driven;

class ReceiveWindows : public PurchasingFixture {
protected:
    void SetUp() override {
        PurchasingFixture::SetUp();
        order_ = new_order(30);
        add_line(order_, "BOLT", 5, 4);
        add_line(order_, "NUT", 2, 1);
        ASSERT_EQ(pur::make_receipt_rows(order_.POrderNo), 2);
    }
    Driven open_receiving() {
        const int32_t no = order_.POrderNo;
        rt::START([no] {
            GLO.PURCHASEORDERNO = no;
            ACCESS_PURORDER->Open();
            PUR = {};
            PUR.POrderNo = no;
            ACCESS_PURORDER->TryFetch(PUR_POrderNo_Key);
            BRW_RECEIVEVENDORINVENTORY();
            ACCESS_PURORDER->Close();
        });
        char caption[80];
        std::snprintf(caption, sizeof caption, "Select Purchase Order Stock Items Received for PO #: %08d",
                      int(no));
        return ui->wait_window(caption);
    }
    PurOrderRecord order_;
};

TEST_F(ReceiveWindows, PartialThenFullReceiptReachStockAndTagAllPassesOverWhatIsDone) {
    auto w = open_receiving();
    ASSERT_TRUE(w);
    ASSERT_EQ(w.rows("?LIST").size(), 2u);
    EXPECT_EQ(w.text("?CANCEL"), "Cancel");

    // Three of the five bolts came: the person changes the row, tags it and posts.
    int bolt = w.column("?LIST", 4)[0] == "BOLT" ? 1 : 2;
    auto cell = [&](int col) { return rt::trim(w.column("?LIST", col)[size_t(bolt - 1)]); };
    EXPECT_EQ(cell(6), "0.00");  // "Amt Rcvd": nothing came yet
    EXPECT_EQ(cell(7), "5.00");
    ASSERT_TRUE(w.select_row("?LIST", bolt));
    ASSERT_TRUE(w.press("?CHANGE"));
    auto f = ui->wait_window("Update Receive Amounts...");
    ASSERT_TRUE(f);
    EXPECT_NE(rt::CLIP(f.text("?STS:DATERECEIVED")), "");  // today, before the person sees it
    ASSERT_TRUE(f.type("?STS:AMOUNTRECEIVED", "3"));
    ASSERT_TRUE(f.type("?STS:VENDORINVOICENO", "V-77"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(ui->wait_for([&] { return cell(6) == "3.00"; }));
    ASSERT_TRUE(w.select_row("?LIST", bolt));
    ASSERT_TRUE(w.press("?TAGONE"));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return item("BOLT").AmountInStock == 13; }));
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 2);
    EXPECT_DOUBLE_EQ(item("NUT").AmountInStock, 0);  // not tagged
    EXPECT_EQ(w.text("?CANCEL"), "Close");
    EXPECT_EQ(CNTTAG_(tags::TagReceiveLines), 0);

    // Tag All, the rest of the bolts and both nuts: every row posts, all due now 0.
    ASSERT_TRUE(w.select_row("?LIST", bolt));
    ASSERT_TRUE(w.press("?CHANGE"));
    f = ui->wait_window("Update Receive Amounts...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?STS:AMOUNTRECEIVED", "2"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(w.press("?TAGALL"));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return item("NUT").AmountInStock == 2; }));
    EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, 15);
    for (const auto& r : receipts(order_.POrderNo)) {
        EXPECT_EQ(r.UPDATED, "U");
        EXPECT_DOUBLE_EQ(r.AMOUNTDUE, 0);
    }
    EXPECT_NE(order(order_.POrderNo).DateRecveived, 0);

    // Nothing is left to receive: the row's buttons are off and Tag All tags nothing.
    ASSERT_TRUE(w.select_row("?LIST", 1));
    EXPECT_TRUE(w.disabled("?TAGONE"));
    EXPECT_TRUE(w.disabled("?PRINTBUTTON"));
    EXPECT_EQ(CNTTAG_(tags::TagReceiveLines), 0);
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, 15);
}

// A posted row opened again to note the vendor's invoice number shows nothing new received and
// stays posted: tagged and updated, it brings nothing in twice; an amount typed then arms it.
TEST_F(ReceiveWindows, APostedRowReopenedForItsInvoiceNumberIsNotReceivedTwice) {
    auto w = open_receiving();
    ASSERT_TRUE(w);
    const int bolt = w.column("?LIST", 4)[0] == "BOLT" ? 1 : 2;
    auto receive = [&](const char* amount, const char* invoice_no, double on_hand) {
        ASSERT_TRUE(w.select_row("?LIST", bolt));
        ASSERT_TRUE(w.press("?CHANGE"));
        auto f = ui->wait_window("Update Receive Amounts...");
        ASSERT_TRUE(f);
        if (amount) {
            ASSERT_TRUE(f.type("?STS:AMOUNTRECEIVED", amount));
        } else {
            EXPECT_EQ(rt::trim(f.text("?STS:AMOUNTRECEIVED")), "0.00");
        }
        if (invoice_no) {
            ASSERT_TRUE(f.type("?STS:VENDORINVOICENO", invoice_no));
        }
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(w.select_row("?LIST", bolt));
        ASSERT_TRUE(w.press("?TAGONE"));
        ASSERT_TRUE(w.press("?PRINTBUTTON"));
        ASSERT_TRUE(ui->wait_for([&] { return w.text("?CANCEL") == "Close"; }));
        EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, on_hand);
    };
    receive("3", nullptr, 13);
    receive(nullptr, "V-9", 13);
    for (const auto& r : receipts(order_.POrderNo)) {
        if (rt::CLIP(r.StockNo) != "BOLT") continue;
        EXPECT_EQ(rt::CLIP(r.VENDORINVOICENO), "V-9");
        EXPECT_DOUBLE_EQ(r.AMOUNTRECEIVED, 3);
        EXPECT_DOUBLE_EQ(r.AMOUNTDUE, 2);
    }
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 2);
    receive("2", nullptr, 15);
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 0);
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
}

// Three of five received; the list reopened, the row tagged again and Update pressed without a
// new amount: the three are not brought in twice and on order stays at the two still due.
TEST_F(ReceiveWindows, ARowPostedAgainWithoutANewAmountBringsNothingIn) {
    auto w = open_receiving();
    ASSERT_TRUE(w);
    int bolt = w.column("?LIST", 4)[0] == "BOLT" ? 1 : 2;
    ASSERT_TRUE(w.select_row("?LIST", bolt));
    ASSERT_TRUE(w.press("?CHANGE"));
    auto f = ui->wait_window("Update Receive Amounts...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?STS:AMOUNTRECEIVED", "3"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(w.select_row("?LIST", bolt));
    ASSERT_TRUE(w.press("?TAGONE"));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return item("BOLT").AmountInStock == 13; }));
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));

    w = open_receiving();
    ASSERT_TRUE(w);
    bolt = w.column("?LIST", 4)[0] == "BOLT" ? 1 : 2;
    ASSERT_TRUE(w.select_row("?LIST", bolt));
    ASSERT_TRUE(w.press("?TAGONE"));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return w.text("?CANCEL") == "Close"; }));
    EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, 13);
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 2);
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
}

// A tagged row is posted by Update whatever row the highlight rests on, one received in full too.
TEST_F(ReceiveWindows, UpdatePostsTheTaggedRowsFromAnyRow) {
    auto w = open_receiving();
    ASSERT_TRUE(w);
    const int bolt = w.column("?LIST", 4)[0] == "BOLT" ? 1 : 2, nut = 3 - bolt;
    // The nuts come in full first: their row is done.
    ASSERT_TRUE(w.select_row("?LIST", nut));
    ASSERT_TRUE(w.press("?TAGONE"));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return item("NUT").AmountInStock == 2; }));
    // The bolts tagged, the highlight back on the nuts' row.
    ASSERT_TRUE(w.select_row("?LIST", bolt));
    ASSERT_TRUE(w.press("?TAGONE"));
    ASSERT_TRUE(w.select_row("?LIST", nut));
    EXPECT_TRUE(w.disabled("?TAGONE"));
    EXPECT_FALSE(w.disabled("?PRINTBUTTON"));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return item("BOLT").AmountInStock == 15; }));
    EXPECT_EQ(CNTTAG_(tags::TagReceiveLines), 0);
    EXPECT_TRUE(w.disabled("?PRINTBUTTON"));  // nothing tagged and the row is done
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
}

// Tag keeps the highlight on the row just tagged, with Change and Update there for it, and the
// mark in its first column; Untag the same.
TEST_F(ReceiveWindows, TagKeepsTheHighlightOnTheTaggedRowWithUpdateAvailable) {
    auto w = open_receiving();
    ASSERT_TRUE(w);
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(w.select_row("?LIST", row));
        ASSERT_TRUE(w.press("?TAGONE"));
        ASSERT_TRUE(ui->wait_for([&] { return !rt::trim(w.column("?LIST", 1)[size_t(row - 1)]).empty(); }));
        EXPECT_EQ(w.selected("?LIST"), row);
        EXPECT_FALSE(w.disabled("?PRINTBUTTON"));
        EXPECT_FALSE(w.disabled("?CHANGE"));
        ASSERT_TRUE(w.press("?UNTAGONE"));
        ASSERT_TRUE(ui->wait_for([&] { return rt::trim(w.column("?LIST", 1)[size_t(row - 1)]).empty(); }));
        EXPECT_EQ(w.selected("?LIST"), row);
    }
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
}

// Update with nothing tagged dates the order by the row shown; a stock number that finds no
// item changes no item (not the one its part number names); a row received beyond what was due
// keeps its buttons while its amount due is not 0.
TEST_F(ReceiveWindows, UntaggedUpdateUnknownStockNumberAndOverReceipt) {
    auto w = open_receiving();
    ASSERT_TRUE(w);
    int bolt = w.column("?LIST", 4)[0] == "BOLT" ? 1 : 2;
    int nut = 3 - bolt;
    ASSERT_TRUE(w.select_row("?LIST", bolt));
    ASSERT_TRUE(w.press("?CHANGE"));
    auto f = ui->wait_window("Update Receive Amounts...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.press("?OK"));  // the form dates the row today
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(w.select_row("?LIST", bolt));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    EXPECT_EQ(order(order_.POrderNo).DateRecveived, rt::TODAY());
    EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, 10);
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));

    // The bolt row now names an item that is gone, beside the bolts' part number.
    for (const auto& r : receipts(order_.POrderNo))
        if (rt::CLIP(r.StockNo) == "BOLT") {
            ASSERT_EQ(ACCESS_STSTREND->Open(), abc::Level::Benign);
            STS = {};
            STS.RECORDNO = r.RECORDNO;
            ASSERT_EQ(ACCESS_STSTREND->TryFetch(STS_RecordNo_Key), abc::Level::Benign);
            STS.StockNo = "GONE";
            STS.PARTNO = "P-BOLT";
            ASSERT_EQ(ACCESS_STSTREND->TryUpdate(), abc::Level::Benign);
            ACCESS_STSTREND->Close();
        }
    w = open_receiving();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", nut));
    ASSERT_TRUE(w.press("?CHANGE"));
    f = ui->wait_window("Update Receive Amounts...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?STS:AMOUNTRECEIVED", "3"));  // 2 were due
    // More than the line expects is asked about, naming the line and both amounts; No keeps
    // the form open on the amount.
    ui->clear_messages();
    ui->expect_message("Excuse me...", rt::Button::No);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].request.text,
              "Stock # NUT (Part # P-NUT): the order still expects 2, and 3 are entered as received.\n"
              "Receive 3 all the same?");
    EXPECT_TRUE(f.is_open());
    EXPECT_EQ(f.snapshot()->focus, f.find("?STS:AMOUNTRECEIVED")->feq);
    ui->expect_message("Excuse me...", rt::Button::Yes);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(w.press("?TAGALL"));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return item("NUT").AmountInStock == 3; }));
    EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, 10);
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 5);
    for (const auto& r : receipts(order_.POrderNo)) {
        EXPECT_EQ(r.UPDATED, "U");
        EXPECT_DOUBLE_EQ(r.AMOUNTDUE, rt::CLIP(r.StockNo) == "NUT" ? -1 : 0);
    }
    ASSERT_TRUE(w.select_row("?LIST", nut));
    EXPECT_FALSE(w.disabled("?TAGONE"));
    EXPECT_FALSE(w.disabled("?CHANGE"));
    EXPECT_FALSE(w.disabled("?PRINTBUTTON"));
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
}

class PaymentWindows : public PurchasingFixture {
protected:
    Driven open_history(int32_t no) {
        rt::START([no] {
            ACCESS_PURORDER->Open();
            ACCESS_VENDOR->Open();
            PUR = {};
            PUR.POrderNo = no;
            ACCESS_PURORDER->TryFetch(PUR_POrderNo_Key);
            VEN = {};
            VEN.Vendor = PUR.Vendor;
            ACCESS_VENDOR->TryFetch(VEN_Vendor_Key);
            GLO.STARTUP = 1;
            BRW_PURCHASEORDERFINANCEHISTORY();
            GLO.STARTUP = 0;
            ACCESS_VENDOR->Close();
            ACCESS_PURORDER->Close();
        });
        char caption[80];
        std::snprintf(caption, sizeof caption, "Browsing Purchase Order Payment History for PO #: %08d", int(no));
        return ui->wait_window(caption);
    }
};

TEST_F(PaymentWindows, PaymentsAddedThenOnlyViewedOncePaidOff) {
    PurOrderRecord o = new_order(100);
    auto w = open_history(o.POrderNo);
    ASSERT_TRUE(w);
    ASSERT_EQ(w.rows("?LIST").size(), 1u);
    EXPECT_TRUE(w.disabled("?CHANGE"));  // the order's own row
    EXPECT_TRUE(w.disabled("?DELETE"));

    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    EXPECT_EQ(rt::CLIP(f.text("?VEF:AMOUNTPAID")), "100.00");
    EXPECT_EQ(f.text("?VEF:ACCOUNTNO"), "AC-1");
    ASSERT_TRUE(f.choose("?VEF:DISPLAYPAYMENTTERMS", "Debit"));
    EXPECT_FALSE(f.hidden("?VEF:CREDITCARDNO"));
    EXPECT_EQ(f.text("?VEF:CREDITCARDNO:PROMPT"), "Debit Card #:");
    ASSERT_TRUE(f.choose("?VEF:DISPLAYPAYMENTTERMS", "Check"));
    EXPECT_TRUE(f.hidden("?VEF:CREDITCARDNO"));
    EXPECT_FALSE(f.hidden("?VEF:CHECKNO"));
    EXPECT_EQ(f.text("?VEF:CHECKNO:PROMPT"), "Check#:");
    ASSERT_TRUE(f.type("?VEF:AMOUNTPAID", "40"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountOwed, 60);
    EXPECT_DOUBLE_EQ(vendor_balance(), 60);
    ASSERT_EQ(w.rows("?LIST").size(), 2u);
    EXPECT_EQ(rt::CLIP(w.text("?BALANCE")), "60.00");

    // The rest is paid; the order then owes nothing and its payments can only be viewed.
    ASSERT_TRUE(w.press("?INSERT"));
    f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountOwed, 0);
    EXPECT_DOUBLE_EQ(vendor_balance(), 0);
    int payment = 0;
    auto paid = w.column("?LIST", 4);
    for (size_t i = 0; i < paid.size(); ++i)
        if (rt::CLIP(paid[i]) == "40.00") payment = int(i) + 1;
    ASSERT_NE(payment, 0);
    ASSERT_TRUE(w.select_row("?LIST", payment));
    EXPECT_EQ(w.text("?CHANGE"), "View");
    EXPECT_TRUE(w.disabled("?INSERT"));
    EXPECT_TRUE(w.disabled("?DELETE"));
    ASSERT_TRUE(w.press("?CHANGE"));
    f = ui->wait_window("Change Finance Information...");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f.disabled("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(w.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_EQ(GLO.THREADNO, 0);

}

TEST_F(PaymentWindows, PaidOffOrderRefusesAPaymentAndWritesNothing) {
    PurOrderRecord o = new_order(50);
    VenFinRecord p{};
    p.POrderNo = o.POrderNo;
    p.Vendor = "Acme Supply";
    p.Date = rt::TODAY();
    p.AmountPaid = 50;
    ASSERT_EQ(pur::store_payment(p, 0).result, pur::PaymentResult::Stored);
    const size_t rows = ledger(o.POrderNo).size();
    const double expenses = total(17).TOTALCOST;
    // The form reached with the order paid off (a stale list, another station): OK refuses.
    rt::START([no = o.POrderNo] {
        ACCESS_PURORDER->Open();
        PUR = {};
        PUR.POrderNo = no;
        ACCESS_PURORDER->TryFetch(PUR_POrderNo_Key);
        PUR.AmountOwed = 10;  // as the caller last saw it
        GLOBALREQUEST = abc::Request::Insert;
        UPD_PURCHASEORDERFINANCEHISTORY();
        ACCESS_PURORDER->Close();
    });
    auto f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    ui->expect_message("Whoops!...", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(ledger(o.POrderNo).size(), rows);
    EXPECT_DOUBLE_EQ(total(17).TOTALCOST, expenses);
    EXPECT_DOUBLE_EQ(vendor_balance(), 0);
    EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountPaid, 50);
}

// The order's payment form and the vendor's ledger are one payment's two forms: both offer the
// business-expense categories, neither asks about the category a payment was primed or stored
// with ("Vendor"), and both offer to add one the clerk types that is not among them.
TEST_F(PaymentWindows, BothPaymentFormsOfferTheCategoriesAndAskOnlyForOneTyped) {
    ASSERT_EQ(ACCESS_CATEGORY->Open(), abc::Level::Benign);
    CAT = {};
    CAT.PreCategoryFull = "BUSINESS EXPENSE";
    CAT.CATEGORYNAME = "Rent";
    ASSERT_EQ(ACCESS_CATEGORY->Insert(), abc::Level::Benign);
    ACCESS_CATEGORY->Close();
    PurOrderRecord o = new_order(100);
    auto w = open_history(o.POrderNo);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    EXPECT_EQ(rt::CLIP(f.text("?VEF:CATEGORY")), "Vendor");
    const auto offered = f.rows("?VEF:CATEGORY");
    ASSERT_EQ(offered.size(), 1u);
    ASSERT_TRUE(f.type("?VEF:AMOUNTPAID", "40"));
    ASSERT_TRUE(f.press("?OK"));
    EXPECT_FALSE(ui->wait_window("Add New Category...", std::chrono::milliseconds(300)));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(w.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(w));
    VenFinRecord paid{};
    for (const auto& r : ledger(o.POrderNo))
        if (!r.CheckPurchaseOrder) paid = r;
    EXPECT_EQ(rt::CLIP(paid.CATEGORY), "Vendor");

    rt::START([] {
        ACCESS_VENDOR->Open();
        VEN = {};
        VEN.Vendor = "Acme Supply";
        ACCESS_VENDOR->Fetch(VEN_Vendor_Key);
        BRW_VENDORFINANCEHISTORY();
        ACCESS_VENDOR->Close();
    });
    auto v = ui->wait_window("Browsing Finance History of Acme Supply");
    ASSERT_TRUE(v);
    int row = 0;
    const auto amounts = v.column("?LIST", 5);
    for (size_t i = 0; i < amounts.size(); ++i)
        if (rt::CLIP(amounts[i]) == "40.00") row = int(i) + 1;
    ASSERT_GT(row, 0);
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "a new category typed" : "the category as stored");
        ASSERT_TRUE(v.select_row("?LIST", row));
        ASSERT_TRUE(v.press("?CHANGE"));
        auto c = ui->wait_window("Change Finance Information...");
        ASSERT_TRUE(c);
        EXPECT_EQ(c.rows("?VEF:CATEGORY").size(), offered.size());
        if (!typed) {
            ASSERT_TRUE(c.type("?VEF:AMOUNTPAID", "30"));
            ASSERT_TRUE(c.press("?OK"));
            EXPECT_FALSE(ui->wait_window("Add New Category...", std::chrono::milliseconds(300)));
            ASSERT_TRUE(ui->wait_closed(c));
            continue;
        }
        ASSERT_TRUE(c.type("?VEF:CATEGORY", "Travel"));
        auto ask = ui->wait_window("Add New Category...");
        ASSERT_TRUE(ask);
        ASSERT_TRUE(ask.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(ask));
        EXPECT_EQ(rt::CLIP(c.text("?VEF:CATEGORY")), "");  // not added: not taken
        ASSERT_TRUE(c.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(c));
    }
    ASSERT_TRUE(v.close());
    ASSERT_TRUE(ui->wait_closed(v));
    for (const auto& r : ledger(o.POrderNo))
        if (!r.CheckPurchaseOrder) paid = r;
    EXPECT_DOUBLE_EQ(paid.AmountPaid, 30);
    EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountOwed, 70);
}

// A payment open in the order's payment form while another station changes or deletes it: this
// station's save is refused with a word and writes nothing (the deleted row does not come back, the
// other station's amount stands).
TEST_F(PaymentWindows, ASaveOverAnotherStationsChangeOrDeleteIsRefused) {
    for (bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "changed");
        PurOrderRecord o = new_order(100);
        auto w = open_history(o.POrderNo);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.press("?INSERT"));
        auto f = ui->wait_window("Add Finance Information...");
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.type("?VEF:AMOUNTPAID", "40"));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
        int payment = 0;
        const auto paid = w.column("?LIST", 4);
        for (size_t i = 0; i < paid.size(); ++i)
            if (rt::CLIP(paid[i]) == "40.00") payment = int(i) + 1;
        ASSERT_GT(payment, 0);
        ASSERT_TRUE(w.select_row("?LIST", payment));
        ASSERT_TRUE(w.press("?CHANGE"));
        auto c = ui->wait_window("Change Finance Information...");
        ASSERT_TRUE(c);
        ASSERT_TRUE(rt::wait_thread(rt::START([&] {
                                        VenFinRecord row{};
                                        for (const auto& r : ledger(o.POrderNo))
                                            if (!r.CheckPurchaseOrder) row = r;
                                        if (deleted) {
                                            EXPECT_FALSE(pur::delete_payment(row.RECORDNO));
                                        } else {
                                            row.AmountPaid = 25;
                                            EXPECT_EQ(pur::store_payment(row, 40).result, pur::PaymentResult::Stored);
                                        }
                                    }),
                                    std::chrono::seconds(10)));
        const double owed = order(o.POrderNo).AmountOwed;
        const size_t rows = ledger(o.POrderNo).size();
        ASSERT_TRUE(c.type("?VEF:AMOUNTPAID", "30"));
        const size_t shown = ui->messages().size();
        ui->expect_message("*", rt::Button::Ok);
        ASSERT_TRUE(c.press("?OK"));
        ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() > shown; }, std::chrono::seconds(10)));
        if (c.is_open()) {
            ASSERT_TRUE(c.press("?CANCEL"));
            ASSERT_TRUE(ui->wait_closed(c));
        }
        ASSERT_TRUE(w.press("?CLOSE"));
        ASSERT_TRUE(ui->wait_closed(w));
        EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountOwed, owed);
        EXPECT_EQ(ledger(o.POrderNo).size(), rows);
        EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountOwed, deleted ? 100 : 75);
    }
}

TEST_F(PaymentWindows, DeletedPaymentIsTakenBack) {
    PurOrderRecord o = new_order(100);
    VenFinRecord p{};
    p.POrderNo = o.POrderNo;
    p.Vendor = "Acme Supply";
    p.AccountNo = "AC-1";
    p.Date = rt::TODAY();
    p.AmountPaid = 40;
    ASSERT_EQ(pur::store_payment(p, 0).result, pur::PaymentResult::Stored);
    const double expenses = total(17).TOTALCOST;
    auto w = open_history(o.POrderNo);
    ASSERT_TRUE(w);
    auto paid = w.column("?LIST", 4);
    int payment = 0;
    for (size_t i = 0; i < paid.size(); ++i)
        if (rt::CLIP(paid[i]) == "40.00") payment = int(i) + 1;
    ASSERT_NE(payment, 0);
    ASSERT_TRUE(w.select_row("?LIST", payment));
    EXPECT_FALSE(w.disabled("?DELETE"));
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return ledger(o.POrderNo).size() == 1; }));
    EXPECT_DOUBLE_EQ(order(o.POrderNo).AmountOwed, 100);
    EXPECT_DOUBLE_EQ(vendor_balance(), 100);
    EXPECT_DOUBLE_EQ(total(17).TOTALCOST, expenses - 40);
    EXPECT_TRUE(all(data::FileId::ACCOUNT, ACC).empty());
    ASSERT_TRUE(w.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(w));
}

}  // namespace
}  // namespace purchasing_test
