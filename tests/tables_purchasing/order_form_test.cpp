// The purchase order form and its line form, as a person enters, orders, pays and gives up an
// order; the files are read back after each step.
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "postings/purchasing.h"
#include "postings/sales.h"
#include "tables/purchasing/windows.h"
#include "tests/support/posting.h"
#include "tests/tables_purchasing/purchasing_fixture.h"

namespace purchasing_test {
namespace {

using rt::ui::headless::Driven;

// The tests run each form on a thread of its own through rt::START and steer it from the test's
// thread through a Driven handle. The handle is checked before use, since the window may not have
// come up. The files are read directly by the fixture's helpers, so a check can be made while the
// form is still open.
class OrderForm : public PurchasingFixture {
protected:
    // The base set-up has to come first, because record 1 must already be there for the fetch to
    // succeed. The record is fetched whole before the update, so only ADDNEWITEMSTOSTOCK changes
    // and its other settings stay as the fixture made them. The WIDGET test counts on this when it
    // finds the typed item in stock before the order is saved.
    void SetUp() override {
        PurchasingFixture::SetUp();
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET = {};
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->TryFetch(SET_RecordNo_Key), abc::Level::Benign);
        SET.ADDNEWITEMSTOSTOCK = 1;
        ASSERT_EQ(ACCESS_SETUP->TryUpdate(), abc::Level::Benign);
        ACCESS_SETUP->Close();
    }

    // A new order for the vendor the caller hands over (as the vendor windows do).
    // A payment of `amount` through the order form's Payment: its list, Add, OK, the list closed.
    void pay_from_form(Driven& f, int32_t no, const char* amount) {
        // A failed ASSERT in here leaves only this helper, not the test that called it; callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE so that they stop as well.
        ASSERT_TRUE(f.press("?PAYMENTBUTTON"));
        char caption[80];
        // The list's caption carries the order number padded to eight digits, so order 7 is waited
        // for as "00000007"; a list opened for another order would not match.
        std::snprintf(caption, sizeof caption, "Browsing Purchase Order Payment History for PO #: %08d", int(no));
        auto h = ui->wait_window(caption);
        ASSERT_TRUE(h);
        ASSERT_TRUE(h.press("?INSERT"));
        auto p = ui->wait_window("Add Finance Information...");
        ASSERT_TRUE(p);
        ASSERT_TRUE(p.type("?VEF:AMOUNTPAID", amount));
        ASSERT_TRUE(p.press("?OK"));
        // The payment form has to be gone before the list behind it is told to close.
        ASSERT_TRUE(ui->wait_closed(p));
        ASSERT_TRUE(h.press("?CLOSE"));
        ASSERT_TRUE(ui->wait_closed(h));
    }
    // Returns as soon as the window is up, while the form goes on running on its thread. The
    // vendor is handed over by account number only: the first test finds the name filled in from
    // AC-1 and the field disabled.
    Driven open_new() {
        rt::START([] {
            GLO.VENDORACCOUNTNO = "AC-1";
            GLOBALREQUEST = abc::Request::Insert;
            UPD_PURCHASEORDER();
        });
        return ui->wait_window("Add a Purchase Order...");
    }
    // The form works on the record in PUR, so the order is fetched into it on the form's own
    // thread before the call. The file is closed only after the form returns, which means the
    // thread still has work to do once the window has gone.
    Driven open_change(int32_t no) {
        rt::START([no] {
            ACCESS_PURORDER->Open();
            PUR = {};
            PUR.POrderNo = no;
            ACCESS_PURORDER->TryFetch(PUR_POrderNo_Key);
            GLOBALREQUEST = abc::Request::Change;
            UPD_PURCHASEORDER();
            ACCESS_PURORDER->Close();
        });
        return ui->wait_window("Change a Purchase Order...");
    }

    // Adds lines through the line form, which stays open for the next line until closed.
    void add_lines(Driven& f, const std::vector<std::pair<std::string, std::string>>& items) {
        ASSERT_TRUE(f.press("?INSERT"));
        auto l = ui->wait_window("Add Items to Purchase Order...");
        ASSERT_TRUE(l);
        for (const auto& [stock, quantity] : items) {
            ASSERT_TRUE(l.type("?PUD:STOCKNO", stock));
            // A stocked item brings its own part number, which is left alone; only an empty field
            // is filled, as "P-WIDGET" for WIDGET.
            if (rt::CLIP(l.text("?PUD:PARTNO")).empty()) { ASSERT_TRUE(l.type("?PUD:PARTNO", "P-" + stock)); }
            // BOLT and NUT are the fixture's stock items and keep their own costs of 2.00 and
            // 1.00. Another item has no cost to bring, so it gets 3, which the expected sums in
            // the tests rely on.
            if (stock != "BOLT" && stock != "NUT") { ASSERT_TRUE(l.type("?PUD:COST", "3")); }
            ASSERT_TRUE(l.type("?PUD:QUANTITY", quantity));
            // An unknown item raises a question when the line is stored. The answer has to be
            // lined up before OK is pressed, because the question comes up during that press.
            if (stock != "BOLT" && stock != "NUT") ui->expect_message("Excuse me...", rt::Button::Yes);
            ASSERT_TRUE(l.press("?OK"));
            // OK does not close the form, so there is no closed window to wait for; the cancel
            // button reading Close is taken as the sign that the line went in.
            ASSERT_TRUE(ui->wait_for([&] { return l.text("?CANCEL") == "&Close"; }));
        }
        // Leaving this way keeps the lines already stored; it only ends the entry of further ones.
        ASSERT_TRUE(l.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(l));
    }
};

// Two moments of posting are told apart here. A line puts its quantity on order as soon as the
// line form stores it, while the vendor's balance, the ledger row and total 2 are checked after
// the order's own save. The second save must add 2 to the 8 already posted: posting the whole
// order again would give 18 instead of 10.
TEST_F(OrderForm, NewOrderWithLinesSavedPostsOnceAndAChangePostsTheDifference) {
    auto f = open_new();
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?PUR:VENDOR"), "Acme Supply");
    EXPECT_TRUE(f.disabled("?PUR:VENDOR"));
    add_lines(f, {{"BOLT", "3"}, {"NUT", "2"}});
    ASSERT_EQ(f.rows("?LIST").size(), 2u);
    EXPECT_EQ(f.column("?LIST", 1), (std::vector<std::string>{"1", "2"}));  // numbered without a gap
    EXPECT_EQ(rt::CLIP(f.text("?PUR:COST")), "8.00");  // 3 at 2.00 and 2 at 1.00
    EXPECT_EQ(rt::CLIP(f.text("?PUR:TOTALDUE")), "8.00");
    // Read while the order form is still open: the 3 bolts are on order before the order itself
    // has been saved.
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 3);
    // The number is taken from the open form, as the order can be looked up by it after the window
    // has gone.
    const int32_t no = std::stoi(f.text("?PUR:PORDERNO"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    PurOrderRecord o = order(no);
    EXPECT_DOUBLE_EQ(o.TOTALDUE, 8);
    EXPECT_EQ(o.TOTALITEMS, 2);
    EXPECT_DOUBLE_EQ(vendor_balance(), 8);
    EXPECT_EQ(ledger(no).size(), 1u);
    EXPECT_DOUBLE_EQ(total(2).TOTALDUE, 8);

    // Changed: one more bolt; the save posts only the difference.
    f = open_change(no);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.select_row("?LIST", 1));
    ASSERT_TRUE(f.press("?CHANGE"));
    auto l = ui->wait_window("Change Items on Purchase Order...");
    ASSERT_TRUE(l);
    ASSERT_TRUE(l.type("?PUD:QUANTITY", "4"));
    ASSERT_TRUE(l.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(l));
    // The changed line posts 4 - 3 = 1 more; adding the new quantity on top of the old would show
    // 7.
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 4);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_DOUBLE_EQ(order(no).TOTALDUE, 10);
    EXPECT_DOUBLE_EQ(vendor_balance(), 10);
    EXPECT_DOUBLE_EQ(total(2).TOTALDUE, 10);
    // The save rewrites the order's ledger row with the new due amount and does not add a second
    // row for the difference.
    EXPECT_EQ(ledger(no).size(), 1u);
    EXPECT_DOUBLE_EQ(ledger(no)[0].AmountDue, 10);
}

// A saved order given up after a line changed: the line form stored the line at once, so the
// order's totals, its ledger row, the vendor's balance and the running total follow it.
TEST_F(OrderForm, ASavedOrderGivenUpAfterALineChangedIsTotalledByItsLines) {
    auto f = open_new();
    ASSERT_TRUE(f);
    add_lines(f, {{"BOLT", "3"}});
    const int32_t no = std::stoi(f.text("?PUR:PORDERNO"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_DOUBLE_EQ(order(no).TOTALDUE, 6);

    f = open_change(no);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.select_row("?LIST", 1));
    ASSERT_TRUE(f.press("?CHANGE"));
    auto l = ui->wait_window("Change Items on Purchase Order...");
    ASSERT_TRUE(l);
    // 5 bolts at 2.00 make 10 where the saved order had 6. Cancel cannot take the line back, so
    // the checks below expect 10 in each place that holds the order's total.
    ASSERT_TRUE(l.type("?PUD:QUANTITY", "5"));
    ASSERT_TRUE(l.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(l));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    // The window closing does not mean the form's thread has finished, so the files are read only
    // after the threads have ended.
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 5);
    EXPECT_DOUBLE_EQ(order(no).TOTALDUE, 10);
    EXPECT_DOUBLE_EQ(vendor_balance(), 10);
    EXPECT_DOUBLE_EQ(total(2).TOTALDUE, 10);
    ASSERT_EQ(ledger(no).size(), 1u);
    EXPECT_DOUBLE_EQ(ledger(no)[0].AmountDue, 10);
}

// An order open here while another station voids or deletes it: this station's save is refused
// with a word and writes nothing (the void stands, no order is made again on the vendor's ledger).
TEST_F(OrderForm, ASaveOverAnotherStationsVoidOrDeleteIsRefused) {
    // A voided order is still in the file and a deleted one is not, so the form meets two
    // different situations and answers each with its own message.
    for (bool voided : {true, false}) {
        SCOPED_TRACE(voided ? "voided" : "deleted");
        auto f = open_new();
        ASSERT_TRUE(f);
        add_lines(f, {{"BOLT", "3"}});
        const int32_t no = std::stoi(f.text("?PUR:PORDERNO"));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
        f = open_change(no);
        ASSERT_TRUE(f);
        // The posting runs on a thread of its own, as another station's would, and is waited for,
        // so it is complete before the form tries to save. The postings return a failure, so a
        // false result means the posting went through.
        ASSERT_TRUE(rt::wait_thread(rt::START([&] {
                                        EXPECT_FALSE(voided ? postings::purchasing::void_order(no, rt::TODAY(), "boss", {})
                                                            : postings::purchasing::delete_order(no, true, {}, true));
                                    }),
                                    std::chrono::seconds(10)));
        // Taken after the other station's posting and before this form's save: the checks at the
        // end compare with that station's result, not with the order as this form first loaded it.
        const double balance = vendor_balance(), on_order = item("BOLT").BackOrderAmount;
        const size_t rows = ledger(no).size();
        PurOrderRecord theirs{};
        const bool kept = find_order(no, theirs);
        const char* word = voided ? "Record Was Not Updated" : "Excuse me...";
        // Earlier steps may have left messages in the list, so the wait is for one more than were
        // there before the press.
        const size_t shown = ui->messages().size();
        ui->expect_message(word, rt::Button::Ok);
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() > shown; }));
        EXPECT_EQ(ui->messages().back().request.caption, word);
        // The refused save leaves the form open. Giving it up afterwards must write nothing
        // either, which the comparisons below cover together with the save.
        ASSERT_TRUE(f.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        EXPECT_DOUBLE_EQ(vendor_balance(), balance);
        EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, on_order);
        EXPECT_EQ(ledger(no).size(), rows);
        PurOrderRecord now{};
        EXPECT_EQ(find_order(no, now), kept);
        EXPECT_TRUE(now == theirs);
    }
}

// A new order open here while another station deletes its reserved number and makes its own
// order under it (the highest + 1 again): neither this form's save nor its give-up may land on
// that order, whose header, lines and ledger row stay as that station saved them.
TEST_F(OrderForm, ANumberTakenAwayAtAnotherStationNeverLandsOnTheOrderThatTookItAgain) {
    for (const char* button : {"?OK", "?CANCEL"}) {
        SCOPED_TRACE(button);
        auto f = open_new();
        ASSERT_TRUE(f);
        // The form already shows a number although nothing has been saved: it is reserved when the
        // form opens, and that is the record the other station deletes.
        const int32_t no = std::stoi(f.text("?PUR:PORDERNO"));
        ASSERT_TRUE(rt::wait_thread(rt::START([&] {
                                        EXPECT_FALSE(postings::purchasing::delete_order(no, true, {}, true));
                                        PurOrderRecord o{};
                                        o.Vendor = "Acme Supply";
                                        o.AccountNo = "AC-1";
                                        std::vector<PurDescriptionRecord> lines(1);
                                        lines[0].StockNo = "BOLT";
                                        lines[0].QUANTITY = 4;
                                        lines[0].COST = 2;
                                        // The whole case rests on the number being given out
                                        // again, so it is checked that the new order really got
                                        // the one this form still holds.
                                        EXPECT_EQ(test_posting::post_order(o, lines), no);
                                    }),
                                    std::chrono::seconds(10)));
        const double balance = vendor_balance(), on_order = item("BOLT").BackOrderAmount;
        const size_t rows = ledger(no).size();
        ASSERT_EQ(rows, 1u);
        PurOrderRecord theirs{};
        ASSERT_TRUE(find_order(no, theirs));
        if (std::string(button) == "?OK") {
            const size_t shown = ui->messages().size();
            ui->expect_message("Excuse me...", rt::Button::Ok);
            ASSERT_TRUE(f.press("?OK"));
            // The result is kept in a flag and not asserted, so that the comparisons of the files
            // can still run. Cancel is pressed only after a refusal, because a save that was
            // accepted would have closed the form.
            const bool refused =
                ui->wait_for([&] { return ui->messages().size() > shown; }, std::chrono::seconds(10));
            EXPECT_TRUE(refused);
            if (refused) {
                EXPECT_EQ(ui->messages().back().request.caption, "Excuse me...");
                ASSERT_TRUE(f.press("?CANCEL"));
            }
        } else {
            ASSERT_TRUE(f.press("?CANCEL"));
        }
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        EXPECT_DOUBLE_EQ(vendor_balance(), balance);
        EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, on_order);
        EXPECT_EQ(ledger(no).size(), rows);
        PurOrderRecord now{};
        EXPECT_TRUE(find_order(no, now));
        // The whole record is compared, so a single field of the other station's order overwritten
        // by this form would show.
        EXPECT_TRUE(now == theirs);
        // Removes the other station's order so that the round for the next button does not find it
        // still there.
        ASSERT_TRUE(rt::wait_thread(
            rt::START([&] { EXPECT_FALSE(postings::purchasing::delete_order(no, true, {}, true)); }),
            std::chrono::seconds(10)));
    }
}

// Escape on a new order holding a saved line asks first, as on an invoice: No gives it up
// whole; a saved order opened again and left as it was closes without a question.
TEST_F(OrderForm, EscapeAsksBeforeDroppingAnOrderWithLines) {
    auto f = open_new();
    ASSERT_TRUE(f);
    add_lines(f, {{"BOLT", "3"}});
    const int32_t no = std::stoi(f.text("?PUR:PORDERNO"));
    ASSERT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 3);
    ui->clear_messages();
    ASSERT_TRUE(f.key(rt::Key::Esc));
    // No is the answer that drops the order: the 3 bolts come off order and the reserved number is
    // gone from the file.
    ASSERT_TRUE(ui->answer("Update Cancelled", rt::Button::No));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 0);
    PurOrderRecord gone{};
    EXPECT_FALSE(find_order(no, gone));

    f = open_new();
    ASSERT_TRUE(f);
    add_lines(f, {{"NUT", "2"}});
    const int32_t kept = std::stoi(f.text("?PUR:PORDERNO"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    f = open_change(kept);
    ASSERT_TRUE(f);
    // Emptied so that the check below sees only what this Escape brings up; the order was reopened
    // and not touched, so there must be nothing.
    ui->clear_messages();
    ASSERT_TRUE(f.key(rt::Key::Esc));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_DOUBLE_EQ(order(kept).TOTALDUE, 2);
}

// Giving up a new order has to undo work that several steps already wrote: the lines' quantities
// on order, the stock item made for WIDGET, the payment with its ledger row and its business
// expense. Each is checked against its state before the form was opened.
TEST_F(OrderForm, CancelledNewOrderAfterAPaymentTakesEverythingBack) {
    // Total 17 is compared with its value before the test, so the check does not depend on what
    // the fixture already put there.
    const double expenses = total(17).TOTALCOST;
    auto f = open_new();
    ASSERT_TRUE(f);
    add_lines(f, {{"BOLT", "3"}, {"WIDGET", "2"}});
    EXPECT_TRUE(has_item("WIDGET"));
    EXPECT_DOUBLE_EQ(item("WIDGET").AmountInStock, 0);  // nothing on hand until received
    const int32_t no = std::stoi(f.text("?PUR:PORDERNO"));

    // A payment of 10 through the order's payments.
    ASSERT_NO_FATAL_FAILURE(pay_from_form(f, no, "10"));
    EXPECT_EQ(rt::CLIP(f.text("?PUR:AMOUNTPAID")), "10.00");
    EXPECT_DOUBLE_EQ(vendor_balance(), 12 - 10);  // 3 bolts at 2.00, 2 widgets at 3.00
    EXPECT_TRUE(f.disabled("?INSERT"));  // a paid order's lines stay as they are

    // Given up: the new item goes after the question, the rest comes back.
    ui->expect_message("Excuse me...", rt::Button::Yes);
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    PurOrderRecord gone;
    EXPECT_FALSE(find_order(no, gone));
    EXPECT_FALSE(has_item("WIDGET"));
    EXPECT_DOUBLE_EQ(item("BOLT").BackOrderAmount, 0);
    EXPECT_DOUBLE_EQ(vendor_balance(), 0);
    EXPECT_TRUE(ledger(no).empty());
    EXPECT_TRUE(pur::order_lines(no).empty());
    EXPECT_DOUBLE_EQ(total(17).TOTALCOST, expenses);
    EXPECT_DOUBLE_EQ(total(2).TOTALDUE, 0);
    EXPECT_EQ(GLO.TESTDATA, 0);
}

// Payment on a saved order saves it first, another vendor typed included: given up afterwards,
// the order, its own row and its payment stay with that vendor.
TEST_F(OrderForm, PaymentFromAChangedOrderKeepsItsSaveWhenTheFormIsGivenUp) {
    add_vendor("Best Parts", "AC-2");
    auto f = open_new();
    ASSERT_TRUE(f);
    add_lines(f, {{"BOLT", "3"}});
    const int32_t no = std::stoi(f.text("?PUR:PORDERNO"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    ASSERT_DOUBLE_EQ(vendor_balance(), 6);

    f = open_change(no);
    ASSERT_TRUE(f);
    // The name is blanked before the other account is typed, and the form then has to find Best
    // Parts from AC-2 alone.
    ASSERT_TRUE(f.type("?PUR:VENDOR", ""));
    ASSERT_TRUE(f.type("?PUR:ACCOUNTNO", "AC-2"));
    ASSERT_EQ(rt::CLIP(f.text("?PUR:VENDOR")), "Best Parts");
    ASSERT_NO_FATAL_FAILURE(pay_from_form(f, no, "5"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));

    PurOrderRecord kept;
    ASSERT_TRUE(find_order(no, kept));
    EXPECT_EQ(rt::CLIP(kept.AccountNo), "AC-2");
    EXPECT_EQ(rt::CLIP(kept.Vendor), "Best Parts");
    EXPECT_DOUBLE_EQ(kept.AmountPaid, 5);
    const auto rows = ledger(no);
    // One row is the order's charge and the other its payment; both must have moved to the new
    // vendor.
    EXPECT_EQ(rows.size(), 2u);
    for (const auto& r : rows) EXPECT_EQ(rt::CLIP(r.Vendor), "Best Parts");
    // The 6 owed to Acme Supply has moved away entirely, and Best Parts is owed 6 - 5 = 1.
    EXPECT_DOUBLE_EQ(vendor_balance(), 0);
    EXPECT_DOUBLE_EQ(vendor_balance("Best Parts"), 1);
}

TEST_F(OrderForm, LinesMoveAndCloseUpAfterADelete) {
    PurOrderRecord o = new_order(0);
    for (const char* s : {"A", "B", "C", "D", "E"}) add_line(o, s, 1, 1);
    // Gives the stock numbers in line order as one string, read from the file and not from the
    // list on the form, so a move that only changed the display would fail.
    auto numbers_of = [&] {
        std::string out;
        for (const auto& l : pur::order_lines(o.POrderNo)) out += rt::CLIP(l.StockNo);
        return out;
    };
    auto f = open_change(o.POrderNo);
    ASSERT_TRUE(f);
    // The cases build on each other, so their order matters. From ABCDE, row 4 (D) to the
    // beginning gives DABCE; row 2 is then A, and sending it to the end gives DBCEA. In the last
    // case row 2 is B, which changes places with C for DCBEA. The selection follows the moved
    // line.
    struct Case {
        int row;
        const char* button;
        const char* after;
        int selected;
    } cases[] = {
        {4, "?MOVEBEGIN", "DABCE", 1},
        {2, "?MOVEEND", "DBCEA", 5},
        {1, "?MOVEUP", "DBCEA", 1},  // the first line goes no higher
        {5, "?MOVEDOWN", "DBCEA", 5},
        {2, "?MOVEDOWN", "DCBEA", 3},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(f.select_row("?LIST", c.row));
        ASSERT_TRUE(f.press(c.button));
        EXPECT_EQ(numbers_of(), c.after) << c.button;
        EXPECT_EQ(f.selected("?LIST"), c.selected) << c.button;
    }
    // Deleting the third line closes the gap: the numbers stay 1 to 4.
    ASSERT_TRUE(f.select_row("?LIST", 3));
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(f.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return pur::order_lines(o.POrderNo).size() == 4; }));
    std::string numbers;
    for (const auto& l : pur::order_lines(o.POrderNo)) numbers += std::to_string(l.ItemNo);
    EXPECT_EQ(numbers, "1234");
    EXPECT_EQ(numbers_of(), "DCEA");
    // With B gone from row 3 the selection rests on the line above it, not on the one that closed
    // up.
    EXPECT_EQ(f.selected("?LIST"), 2);
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
}

TEST_F(OrderForm, DateIsRequiredAndNothingIsWrittenWithoutIt) {
    auto f = open_new();
    ASSERT_TRUE(f);
    const int32_t no = std::stoi(f.text("?PUR:PORDERNO"));
    // A new order comes up with a date of its own, as the other tests save without typing one, so
    // it has to be blanked to reach the refusal.
    ASSERT_TRUE(f.type("?PUR:DATE", ""));
    ui->expect_message("Whoops...", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_for([&] { return !ui->messages().empty(); }));
    EXPECT_EQ(ui->messages().back().request.text, "You must enter a date for the Purchase Order!");
    EXPECT_TRUE(ledger(no).empty());
    EXPECT_DOUBLE_EQ(vendor_balance(), 0);
    ui->clear_messages();
    // The form stays open after the message, and giving it up removes the reserved number as well.
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    PurOrderRecord gone;
    EXPECT_FALSE(find_order(no, gone));
}

TEST_F(OrderForm, OrderForACustomerOffersTheInvoiceWhichKeepsTheOrdersCustomer) {
    ASSERT_EQ(ACCESS_SETREP->Open(), abc::Level::Benign);
    SER = {};
    SER.RECORDNO = 1;
    SER.PRINTCUSTOMERSHIPPINGADDRESS = 1;
    ASSERT_EQ(ACCESS_SETREP->TryInsert(), abc::Level::Benign);
    ACCESS_SETREP->Close();
    add_customers({{"C1", "Smith", "Sam"}, {"C2", "Jones", "Jo"}});
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
    CUS = {};
    CUS.CustomerNo = "C2";
    ASSERT_EQ(ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key), abc::Level::Benign);
    // Three bolts at the retail price of 4 come to 12, more than the 10 left. The limit has to be
    // set too: with a limit of 0 the credit is not judged.
    CUS.CreditLimit = 10;
    CUS.CreditLeft = 10;
    ASSERT_EQ(ACCESS_CUSTOMER->TryUpdate(), abc::Level::Benign);
    ACCESS_CUSTOMER->Close();

    struct Case {
        const char* customer;
        bool invoiced;
    } cases[] = {{"C1", true}, {"C2", false}};  // C2's credit would be exceeded: the invoice is cancelled
    for (const auto& c : cases) {
        rt::START([no = std::string(c.customer)] {
            GLO.VENDORACCOUNTNO = "AC-1";
            GLO.CUSTOMERNO = no;
            GLOBALREQUEST = abc::Request::Insert;
            UPD_PURCHASEORDER();
        });
        auto f = ui->wait_window("Add a Purchase Order...");
        ASSERT_TRUE(f);
        EXPECT_EQ(f.text("?FULLNAME"), c.invoiced ? "Sam Smith" : "Jo Jones");
        add_lines(f, {{"BOLT", "3"}});
        const int32_t no = std::stoi(f.text("?PUR:PORDERNO"));
        // Read after the line was added and before the save, because the invoice made by the save
        // takes the 3 bolts out of stock.
        const double on_hand = item("BOLT").AmountInStock;
        ui->expect_message("Excuse Me!...", rt::Button::Yes);
        // Only C2 gets this second question, about the credit. Yes to it drops the invoice but not
        // the order, which is still saved, with no invoice number.
        if (!c.invoiced) ui->expect_message("Hey!...", rt::Button::Yes);
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
        PurOrderRecord o = order(no);
        EXPECT_EQ(o.InvoiceNo != 0, c.invoiced) << c.customer;
        EXPECT_EQ(o.CustomerNo, c.customer);
        EXPECT_EQ(GLO.TESTDATA, c.invoiced ? 3 : 0) << c.customer;  // the order document prints the invoice
        EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, on_hand - (c.invoiced ? 3 : 0)) << c.customer;
        // Put back by hand, since the 3 left by C1's round would otherwise still be there when
        // C2's round expects 0.
        GLO.TESTDATA = 0;
        ui->clear_messages();
    }
    EXPECT_EQ(order_invoices().size(), 1u);

    // The invoice ships the order's goods to the order's customer: neither the invoice's customer
    // nor the order's changes while the order names it, and nothing is written.
    const InvoiceRecord made = order_invoices().front();
    PurOrderRecord o{};
    // The order numbers of the rounds above are out of scope here, so the order is found again
    // through the invoice number it carries.
    for (const auto& r : all(data::FileId::PURORDER, PUR))
        if (r.InvoiceNo == made.InvoiceNo) o = r;
    ASSERT_NE(o.POrderNo, 0);
    InvoiceRecord moved = made;
    moved.CustomerNo = "C2";
    // The invoice goes in as changed together with the one that was read; the refusal has to name
    // both documents and the customer they belong to.
    const auto refused = postings::sales::save_document(moved, false, &made).failure;
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->text.find("Purchase order " + std::to_string(o.POrderNo) + " made invoice " +
                                 std::to_string(made.InvoiceNo) + " for customer C1"),
              std::string::npos)
        << refused->text;
    EXPECT_EQ(order_invoices().front(), made);
    PurOrderRecord other = o;
    other.CustomerNo = "C2";
    // The same change from the order's side. A true result is the failure, and the order read back
    // must equal the one read before the attempt.
    const auto kept = postings::purchasing::save_order(other, nullptr, &o);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->text.find("the order's customer cannot be changed"), std::string::npos) << kept->text;
    EXPECT_EQ(order(o.POrderNo), o);
}

}  // namespace
}  // namespace purchasing_test
