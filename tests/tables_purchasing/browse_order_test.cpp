// The purchase order browse and its actions, as a person uses them, with the files read back.
#include <mutex>
#include <optional>

#include "data/tags/tag_files.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "tables/purchasing/windows.h"
#include "tests/tables_purchasing/purchasing_fixture.h"

namespace purchasing_test {
namespace {

using rt::ui::headless::Driven;

// Each test puts its orders and setup record in the files first, then opens the browse and drives
// it through `ui`. Results are checked twice where it matters: in the window's controls and in the
// records read back from the files.
class OrderBrowse : public PurchasingFixture {
protected:
    // Edits setup record 1 in place: the stored record is fetched into SET, `change` alters only
    // the fields a test cares about, and the update writes the whole buffer back. Call it before
    // `open_browse`, as the tests do, so the window starts with the new values. A failed ASSERT
    // returns from this helper alone, not from the test that called it.
    static void setup(const std::function<void()>& change) {
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        // The key field has to be set after the buffer is cleared, because the fetch looks the
        // record up by what SET holds.
        SET = {};
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->TryFetch(SET_RecordNo_Key), abc::Level::Benign);
        change();
        ASSERT_EQ(ACCESS_SETUP->TryUpdate(), abc::Level::Benign);
        ACCESS_SETUP->Close();
    }
    Driven open_browse() {
        rt::START(BRW_PURCHASEORDER);
        return ui->wait_window("Purchase Orders...");
    }
    // The list row (1-based) of the order on the first tab.
    static int row_of(Driven& w, int32_t no) {
        // The list shows numbers padded to eight digits, so order 42 is looked for as "00000042".
        // Sixteen bytes hold even the longest int with its sign and terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%08d", int(no));
        // Columns count from 1 here, so 2 is "PO #", next to "N". The customer tab has "Customer"
        // in that place, so the lookup works only while the first tab is showing.
        auto col = w.column("?LIST", 2);
        for (size_t i = 0; i < col.size(); ++i)
            if (col[i] == text) return int(i) + 1;
        // Zero means the order is not listed, which the paid order test relies on. A caller that
        // indexes `rows()` with this result less one must be sure the order is listed.
        return 0;
    }
    // The tagged orders in the order a run walks them.
    static std::vector<int32_t> tagged() {
        std::vector<int32_t> out;
        rt::file::OPEN(TAGFILE_);
        // The walk stops at the first 0 pointer, so the vector keeps the order in which FSTTAG_
        // and NXTTAG_ hand the tags out. The tag file has to be open around the whole walk.
        for (int32_t p = FSTTAG_(tags::TagPurchaseOrders); p; p = NXTTAG_(tags::TagPurchaseOrders)) out.push_back(p);
        rt::file::CLOSE(TAGFILE_);
        return out;
    }
    // Waits until the window is really gone, so that a test which opens the browse again does not
    // find the old window under the same title.
    void close(Driven& w) {
        ASSERT_TRUE(w.close());
        ASSERT_TRUE(ui->wait_closed(w));
    }
};

// An e-mail run that failed left the mail mode set: Print still prints, and E-mail mails.
TEST_F(OrderBrowse, PrintNeverInheritsAnEarlierRunsMailMode) {
    PurOrderRecord o = new_order(10);
    std::vector<int> modes;
    std::mutex m;
    const rt::ProcedureInfo* real = rt::find_procedure("PRN:PURCHASEORDER");
    // A copy is kept, not just the pointer, because the next statement registers another procedure
    // under the same name.
    std::optional<rt::ProcedureInfo> saved = real ? std::optional<rt::ProcedureInfo>(*real) : std::nullopt;
    rt::register_procedure({"PRN:PURCHASEORDER", "", "", [&] {
                                std::lock_guard<std::mutex> g(m);
                                modes.push_back(GLO.SENDEMAIL);
                            }});
    // Returns a copy taken under the lock, so the test can poll while the report's thread may
    // still be adding to the vector.
    auto seen = [&] {
        std::lock_guard<std::mutex> g(m);
        return modes;
    };
    // Plays the leftover of the failed e-mail run. Print must set it back to 0 before the report
    // starts, hence the single 0 expected below.
    GLO.SENDEMAIL = 1;
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, o.POrderNo)));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    EXPECT_TRUE(ui->wait_for([&] { return seen().size() == 1; }));
    EXPECT_EQ(seen(), std::vector<int>{0});
    close(w);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    if (saved) rt::register_procedure(*saved);
}

TEST_F(OrderBrowse, ListsColoursAndHidesPaidOrdersByTheSetup) {
    // Three cases in one list: 10 still owing for a customer, an order with a total of 0 that
    // counts as paid, and one of 20 that is voided next.
    PurOrderRecord owing = new_order(10, "Smith");
    PurOrderRecord paid = new_order(0);
    PurOrderRecord voided = new_order(20);
    ASSERT_FALSE(pur::void_order(voided.POrderNo, rt::TODAY(), "", {}));
    setup([] {
        SET.REDLINEPURCHASEORDER = 1;
        SET.HIDEPAIDPURCHASEORDERS = 1;
    });
    ASSERT_TRUE(rt::find_procedure("BRW:PURCHASEORDER"));
    auto w = open_browse();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.headers("?LIST"), (std::vector<std::string>{"N", "PO #", "Date", "Account #", "Vendor Disc", "Cost",
                                                            "Total", "Date Paid", "Updated"}));
    EXPECT_EQ(w.rows("?LIST").size(), 2u);  // the paid order is hidden
    EXPECT_EQ(row_of(w, paid.POrderNo), 0);
    auto rows = w.rows("?LIST");
    // `row_of` counts from 1 and `rows` from 0, hence the subtraction. Cell 1 is the "PO #"
    // column: red while money is owed, blue once void.
    EXPECT_EQ(rows[size_t(row_of(w, owing.POrderNo) - 1)][1].fg, rt::Color::Red);
    EXPECT_EQ(rows[size_t(row_of(w, voided.POrderNo) - 1)][1].fg, rt::Color::Blue);

    // The void order: blank balance, its actions off.
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, voided.POrderNo)));
    EXPECT_EQ(rt::CLIP(w.text("?PUR:AMOUNTOWED")), "");
    for (const char* c : {"?VOIDBUTTON", "?PAYMENTBUTTON", "?COPYBUTTON", "?RECEIVEDBUTTON", "?SHIPPINGSTATUSBUTTON",
                          "?EMAILBUTTON", "?MEMOBUTTON"})
        EXPECT_TRUE(w.disabled(c)) << c;
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, owing.POrderNo)));
    EXPECT_FALSE(w.disabled("?VOIDBUTTON"));
    EXPECT_EQ(w.font_color("?PUR:AMOUNTOWED"), rt::Color::Red);
    // The global follows the selected row with some delay, so it is waited for and not read at
    // once.
    EXPECT_TRUE(ui->wait_for([&] { return GLO.PURCHASEORDERNO == owing.POrderNo; })) << GLO.PURCHASEORDERNO;
    EXPECT_EQ(GLO.VENDORNAME.str(), "Acme Supply");

    // Customer tab: only orders with a customer; the totals of record 15.
    ASSERT_TRUE(w.choose_tab("?TAB9"));
    EXPECT_EQ(w.rows("?LIST").size(), 1u);
    EXPECT_EQ(w.headers("?LIST")[1], "Customer");
    // Only the Smith order has a customer, so its 10 is the whole total; the void 20 does not come
    // into it.
    EXPECT_EQ(rt::CLIP(w.text("?TOT:TOTALDUE")), "10.00");
    // Invoice tab: no order has an invoice.
    ASSERT_TRUE(w.choose_tab("?TAB13"));
    EXPECT_TRUE(w.rows("?LIST").empty());
    for (const char* c : {"?QUERY", "?PAYMENTBUTTON", "?RECEIVEDBUTTON", "?COPYBUTTON", "?PRINTBUTTON", "?EMAILBUTTON",
                          "?MEMOBUTTON"})
        EXPECT_TRUE(w.disabled(c)) << c;
    close(w);
}

// Orders that carry tax list and total their taxes under the words of the company's tax system:
// the first tax, then the GST beside it or the discount; no tax column without a system.
TEST_F(OrderBrowse, TaxColumnsAndTotalsFollowTheTaxSystem) {
    new_order(10);
    struct Case {
        const char* system;
        std::vector<std::string> taxes;  // the headers between Cost and Total
        const char* tax_prompt;          // "" the tax row hidden
        bool county, city;
        const char* shipping;
    };
    const Case cases[] = {
        {"Canadian (GST/PST)", {"PST", "GST"}, "PST", true, false, "Shipping"},
        {"Canadian (HST)", {"HST", "Discount"}, "HST", false, false, "Shipping"},
        {"United States (TAX)", {"Tax", "Discount"}, "State Tax ", true, true, "Shipping"},
        {"European (VAT)", {"VAT", "Discount"}, "VAT", false, false, "Delivery"},
        {"Australia (GST)", {"GST", "Discount"}, "GST", false, false, "Shipping"},
        {"", {}, "", false, false, "Shipping"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        // The setup is rewritten before each window is opened, so every case is judged on a fresh
        // browse.
        setup([&] {
            SET.DISPLAYTAXTYPE = c.system;
            SET.TAXPURCHASEORDER = 1;
        });
        auto w = open_browse();
        ASSERT_TRUE(w);
        // The fixed columns go around the tax ones. "Canadian (GST/PST)" gives Cost, PST, GST,
        // Total, while the empty system gives Cost followed directly by Total.
        std::vector<std::string> expected{"N", "PO #", "Date", "Account #", "Cost"};
        expected.insert(expected.end(), c.taxes.begin(), c.taxes.end());
        expected.insert(expected.end(), {"Total", "Date Paid"});
        EXPECT_EQ(w.headers("?LIST"), expected);
        EXPECT_EQ(w.hidden("?TOT:TAX"), !*c.tax_prompt);
        if (*c.tax_prompt) { EXPECT_EQ(w.text("?TOT:TAX:PROMPT"), c.tax_prompt); }
        EXPECT_EQ(w.hidden("?TOT:COUNTYTAX"), !c.county);
        // `county` is tested first because the case without a system has an empty `taxes`, where
        // element 1 must not be read. For the United States the row is visible but its prompt is
        // not compared.
        if (c.county && c.taxes[1] == "GST") { EXPECT_EQ(w.text("?TOT:COUNTYTAX:PROMPT"), "GST"); }
        EXPECT_EQ(w.hidden("?TOT:CITYTAX"), !c.city);
        EXPECT_EQ(w.text("?TOT:SHIPPING:PROMPT"), c.shipping);
        close(w);
    }
}

TEST_F(OrderBrowse, DeleteTakesBackLinesReceiptsPaymentsBalanceAndTotals) {
    PurOrderRecord o = new_order(0, "Smith");
    add_line(o, "BOLT", 3, 2);
    add_line(o, "GADGET", 1, 5, true);
    // 3 bolts at 2 and 1 gadget at 5 make 6 + 5 = 11.
    o.TOTALDUE = o.COST = 11;
    ASSERT_FALSE(pur::save_order(o));
    VenFinRecord p{};
    p.POrderNo = o.POrderNo;
    p.Vendor = "Acme Supply";
    p.Date = rt::TODAY();
    p.AmountPaid = 4;
    ASSERT_EQ(pur::store_payment(p, 0).result, pur::PaymentResult::Stored);
    // Taken before the delete, so the check below compares against a drop of one order and not a
    // fixed number.
    const double count = total(2).TOTALITEMS;
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, o.POrderNo)));
    // The answers are lined up before the press, since the delete asks its questions while it
    // runs.
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ui->expect_message("Excuse me...", rt::Button::Yes);  // off the back order
    ui->expect_message("Excuse me...", rt::Button::Yes);  // the new item goes too
    ASSERT_TRUE(w.press("?DELETE"));
    // The list going empty is the sign that the delete has gone through; the files are read only
    // after that.
    ASSERT_TRUE(ui->wait_for([&] { return w.rows("?LIST").empty(); }));
    PurOrderRecord gone;
    EXPECT_FALSE(find_order(o.POrderNo, gone));
    EXPECT_TRUE(pur::order_lines(o.POrderNo).empty());
    EXPECT_TRUE(ledger(o.POrderNo).empty());
    EXPECT_FALSE(has_item("GADGET"));
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 0);
    EXPECT_DOUBLE_EQ(vendor_balance(), 0);
    // The order has to leave the count in each of these total records, not just in record 2.
    for (int rec : {2, 15, 16, 22}) EXPECT_EQ(total(rec).TOTALITEMS, count - 1) << rec;
    EXPECT_DOUBLE_EQ(total(2).TOTALDUE, 0);
    EXPECT_DOUBLE_EQ(total(15).TOTALDUE, 0);
    close(w);
}

TEST_F(OrderBrowse, VoidAnsweredNoChangesNothingAndYesTakesTheOrderOut) {
    PurOrderRecord o = new_order(0, "", "boss");
    add_line(o, "BOLT", 3, 2);
    o.TOTALDUE = o.COST = 6;
    ASSERT_FALSE(pur::save_order(o));
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, o.POrderNo)));
    ui->expect_message("Excuse me...", rt::Button::No);
    ASSERT_TRUE(w.press("?VOIDBUTTON"));
    // Waits for the question to have been asked; otherwise the unchanged values below would prove
    // nothing.
    ASSERT_TRUE(ui->wait_for([&] { return !ui->messages().empty(); }));
    EXPECT_EQ(order(o.POrderNo).VoidPurchaseOrder, 0);
    // Still the full 3 x 2 = 6, with all 3 bolts on back order.
    EXPECT_DOUBLE_EQ(vendor_balance(), 6);
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 3);
    ui->clear_messages();
    ui->expect_message("Excuse me...", rt::Button::Yes);
    ASSERT_TRUE(w.press("?VOIDBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return order(o.POrderNo).VoidPurchaseOrder == 1; }));
    EXPECT_DOUBLE_EQ(vendor_balance(), 0);
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 0);
    EXPECT_DOUBLE_EQ(total(16).TOTALDUE, 0);
    // The file changes first and the window catches up later, so the button gets a wait of its
    // own. The order stays listed, now in blue.
    ASSERT_TRUE(ui->wait_for([&] { return w.disabled("?VOIDBUTTON"); }));
    EXPECT_EQ(w.rows("?LIST")[size_t(row_of(w, o.POrderNo) - 1)][1].fg, rt::Color::Blue);
    close(w);
}

TEST_F(OrderBrowse, CopyMakesANewOrderWithTheLinesAndReceivedOpensTheReceivingOnce) {
    PurOrderRecord o = new_order(20);
    add_line(o, "BOLT", 3, 2);
    add_line(o, "NUT", 2, 1);
    // A second line for the same item, to show that lines are copied and received one by one and
    // not merged by item.
    add_line(o, "BOLT", 1, 2);
    VenFinRecord paid{};
    paid.POrderNo = o.POrderNo;
    paid.Vendor = "Acme Supply";
    paid.Date = rt::TODAY();
    paid.AmountPaid = 4;
    ASSERT_EQ(pur::store_payment(paid, 0).result, pur::PaymentResult::Stored);
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, o.POrderNo)));
    ASSERT_TRUE(w.press("?COPYBUTTON"));
    auto f = ui->wait_window("Add a Purchase Order...");
    ASSERT_TRUE(f);
    // The field is padded with zeros; `stoi` reads it as decimal all the same.
    const int32_t copy = std::stoi(f.text("?PUR:PORDERNO"));
    EXPECT_EQ(copy, o.POrderNo + 1);
    EXPECT_EQ(f.text("?PUR:VENDOR"), "Acme Supply");
    EXPECT_EQ(f.rows("?LIST").size(), 3u);
    // The payment is the first order's: the copy owes its whole total.
    EXPECT_EQ(rt::CLIP(f.text("?PUR:AMOUNTPAID")), "0.00");
    EXPECT_EQ(rt::CLIP(f.text("?PUR:AMOUNTOWED")), rt::CLIP(f.text("?PUR:TOTALDUE")));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_DOUBLE_EQ(order(copy).AmountPaid, 0);
    EXPECT_DOUBLE_EQ(order(copy).AmountOwed, order(copy).TOTALDUE);
    EXPECT_EQ(pur::order_lines(copy).size(), 3u);
    EXPECT_EQ(pur::order_lines(o.POrderNo).size(), 3u);
    // Each order has 3 + 1 = 4 bolts on its two lines, so the order and its copy together make 8.
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 8);
    EXPECT_EQ(GLO.COPYFLAG, 0);

    // Received: the rows are made once, whatever the number of presses.
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, o.POrderNo)));
    // Both rounds end with Cancel, yet the receiving rows made by the first press remain. The
    // second press must find those 3 and not bring the count to 6.
    for (int press = 0; press < 2; ++press) {
        ASSERT_TRUE(w.press("?RECEIVEDBUTTON"));
        char caption[80];
        std::snprintf(caption, sizeof caption, "Select Purchase Order Stock Items Received for PO #: %08d",
                      int(o.POrderNo));
        auto r = ui->wait_window(caption);
        ASSERT_TRUE(r);
        EXPECT_EQ(r.rows("?LIST").size(), 3u);
        ASSERT_TRUE(r.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(r));
    }
    EXPECT_EQ(receipts(o.POrderNo).size(), 3u);
    close(w);
}

TEST_F(OrderBrowse, MemoShownReadOnlyAndEmailNeedsTheVendorsAddress) {
    PurOrderRecord o = new_order(5);
    o.Memos = "Deliver to the back door.";
    ASSERT_FALSE(pur::save_order(o));
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, o.POrderNo)));
    EXPECT_FALSE(w.disabled("?MEMOBUTTON"));
    EXPECT_TRUE(w.disabled("?EMAILBUTTON"));  // the vendor has no e-mail address
    ASSERT_TRUE(w.press("?MEMOBUTTON"));
    auto m = ui->wait_window("Purchase Order Memo...");
    ASSERT_TRUE(m);
    EXPECT_EQ(m.text("?PUR:MEMOS"), "Deliver to the back door.");
    EXPECT_TRUE(m.disabled("?SELECT"));
    ASSERT_TRUE(m.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(m));
    // Closing the memo window has to leave this global at 0 again.
    EXPECT_EQ(GLO.THREADNO, 0);
    close(w);
}

TEST_F(OrderBrowse, PrintSelectionTagsOrdersInNumberOrder) {
    PurOrderRecord a = new_order(1), b = new_order(2);
    rt::START(BRW_GETPURCHASEORDERPRINTMULITPLE);
    auto w = ui->wait_window("Select Purchase Orders for Printing...");
    ASSERT_TRUE(w);
    // Tagging is done from a tab with another sort, while the tags must still come back by order
    // number.
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 3));  // by vendor
    ASSERT_TRUE(w.press("?TAGALL"));
    EXPECT_EQ(tagged(), (std::vector<int32_t>{a.POrderNo, b.POrderNo}));
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
    // Cancel drops the tags that "?TAGALL" had already written to the file.
    EXPECT_TRUE(tagged().empty());
}

}  // namespace
}  // namespace purchasing_test
