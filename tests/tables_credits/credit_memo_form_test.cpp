// The credit memo form driven as a clerk uses it: filled from an invoice, saved, changed,
// given up; lines added, saved again and deleted through the line form. After each step stock,
// serial numbers, ledger, balance and running totals are read back from the files.
#include "tests/tables_credits/credit_fixture.h"

#include "data/globals/globals.h"
#include "platform/rt/numbers.h"
#include "postings/credits.h"
#include "platform/rt/thread.h"
#include "tables/credits/credit_windows.h"
#include "tables/sales/invoice_commands.h"
#include "tests/support/folder_invariants.h"

using namespace credits_test;
using rt::ui::headless::Driven;

namespace {

class CreditMemoForm : public CreditFixture {
protected:
    Driven open_new() {
        rt::START([this] {
            GLO.NEWCREDITMEMO = 1;
            UPD_CREDITMEMO();
            response_ = GLOBALRESPONSE;
        });
        return ui->wait_window("Add a Credit Memo...");
    }
    Driven open_change(int32_t no) {
        rt::START([this, no] {
            ACCESS_CREDIT->Open();
            CRE = {};
            CRE.CreditMemoNo = no;
            EXPECT_EQ(ACCESS_CREDIT->Fetch(CRE_CreditMemoNo_Key), abc::Level::Benign);
            GLOBALREQUEST = 2;
            UPD_CREDITMEMO();
            response_ = GLOBALRESPONSE;
            ACCESS_CREDIT->Close();
        });
        return ui->wait_window("Change a Credit Memo...");
    }
    // The memo made out to C1 and its line form opened for a new line.
    Driven open_line(Driven& memo) {
        EXPECT_TRUE(memo.type("?CRE:CUSTOMERNO", "C1"));
        EXPECT_TRUE(memo.press("?INSERT"));
        return ui->wait_window("Add Items to the Credit Memo...");
    }
    void close(Driven& w, const char* button) {
        ASSERT_TRUE(w.press(button));
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    }
    int response_ = 0;
};

TEST_F(CreditMemoForm, FilledFromAnInvoiceSavedChangedAndSavedAgain) {
    const int32_t inv = invoice("C1", {{"S1", 2}, {"SER", 1, "A1"}});  // 31.50 owed
    auto w = open_new();
    ASSERT_TRUE(w);
    const int32_t no = int32_t(rt::to_number(w.text("?CRE:CREDITMEMONO")));
    ASSERT_GT(no, 0);
    EXPECT_TRUE(w.disabled("?OK"));  // no customer yet
    ui->expect_message("Pardon me...", rt::Button::Yes);
    ASSERT_TRUE(w.type("?CRE:INVOICENO", std::to_string(inv)));
    EXPECT_EQ(w.rows("?LIST").size(), 2u);
    EXPECT_EQ(rt::trim(w.text("?CRE:CUSTOMERNO")), "C1");
    EXPECT_TRUE(w.disabled("?CRE:CUSTOMERNO"));
    EXPECT_TRUE(w.disabled("?CRE:DISPLAYPAYMENTTERMS"));  // the invoice still owes
    EXPECT_EQ(rt::trim(w.text("?CRE:TOTALDUE")), "31.50");  // the lines with their tax
    State s = state();
    EXPECT_EQ(s.on_hand.at("S1"), 5);
    EXPECT_EQ(s.serials.at("A1"), std::make_pair(1, 0));
    EXPECT_TRUE(s.memo_rows.empty());

    close(w, "?OK");
    EXPECT_EQ(response_, 1);
    EXPECT_EQ(GLO.CREDITMEMONO, no);
    s = state();
    ASSERT_EQ(s.memo_rows.size(), 1u);
    EXPECT_DOUBLE_EQ(s.memo_rows[0].AmountPaid, 31.5);
    EXPECT_EQ(rt::CLIP(s.memo_rows[0].Salesman), "Bess Boss");
    EXPECT_NEAR(s.invoices.at(inv).second, 0, 1e-9);
    EXPECT_NEAR(s.customers.at("C1").first, 0, 1e-9);
    EXPECT_NEAR(s.totals.at(3).TOTALDUE, 31.5, 1e-9);
    EXPECT_EQ(s.totals.at(3).TOTALITEMS, 1);

    // Changed: shipping credited as well; only the difference posts, the invoice is paid up.
    w = open_change(no);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.disabled("?INSERT"));
    ASSERT_TRUE(w.type("?CRE:SHIPPING", "5"));
    EXPECT_EQ(rt::trim(w.text("?CRE:TOTALDUE")), "36.50");
    close(w, "?OK");
    s = state();
    ASSERT_EQ(s.memo_rows.size(), 1u);
    EXPECT_DOUBLE_EQ(s.memo_rows[0].AmountPaid, 36.5);
    EXPECT_NEAR(s.invoices.at(inv).first, 31.5, 1e-9);
    EXPECT_NEAR(s.invoices.at(inv).second, 0, 1e-9);
    EXPECT_NEAR(s.customers.at("C1").first, -5, 1e-9);
    EXPECT_NEAR(s.totals.at(3).TOTALDUE, 36.5, 1e-9);
    EXPECT_EQ(s.on_hand.at("S1"), 5);  // the goods came back once

    // Saved again unchanged: nothing moves.
    w = open_change(no);
    ASSERT_TRUE(w);
    close(w, "?OK");
    EXPECT_EQ(state(), s);
}

// A memo open here while another station voids or deletes it: this station's save is refused with
// a word and writes nothing (the void stands, no memo is made again with its credit).
TEST_F(CreditMemoForm, ASaveOverAnotherStationsVoidOrDeleteIsRefused) {
    for (bool voided : {true, false}) {
        SCOPED_TRACE(voided ? "voided" : "deleted");
        const int32_t inv = invoice("C1", {{"S1", 2}});
        auto w = open_new();
        ASSERT_TRUE(w);
        const int32_t no = int32_t(rt::to_number(w.text("?CRE:CREDITMEMONO")));
        ui->expect_message("Pardon me...", rt::Button::Yes);
        ASSERT_TRUE(w.type("?CRE:INVOICENO", std::to_string(inv)));
        close(w, "?OK");
        w = open_change(no);
        ASSERT_TRUE(w);
        ASSERT_TRUE(rt::wait_thread(rt::START([&] {
                                        EXPECT_FALSE(voided ? postings::credits::void_credit_memo(no, rt::TODAY(), "boss")
                                                            : postings::credits::delete_credit_memo(no));
                                    }),
                                    std::chrono::seconds(10)));
        const State s = state();
        ASSERT_TRUE(w.type("?CRE:SHIPPING", "5"));
        const char* word = voided ? "Record Was Not Updated" : "Excuse me...";
        const size_t shown = ui->messages().size();
        ui->expect_message(word, rt::Button::Ok);
        ASSERT_TRUE(w.press("?OK"));
        ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() > shown; }));
        EXPECT_EQ(ui->messages().back().request.caption, word);
        close(w, "?CANCEL");
        EXPECT_EQ(state(), s);
    }
}

// A memo being filled from an invoice here while another station voids that invoice: the void
// takes the memo's reserved number with it, and the next memo made there takes the number again.
// Neither this form's save nor its give-up may land on that memo.
TEST_F(CreditMemoForm, ANumberTakenAwayAtAnotherStationNeverLandsOnTheMemoThatTookItAgain) {
    for (const char* button : {"?OK", "?CANCEL"}) {
        SCOPED_TRACE(button);
        const int32_t inv = invoice("C1", {{"S1", 2}});
        auto w = open_new();
        ASSERT_TRUE(w);
        const int32_t no = int32_t(rt::to_number(w.text("?CRE:CREDITMEMONO")));
        ui->expect_message("Pardon me...", rt::Button::Yes);
        ASSERT_TRUE(w.type("?CRE:INVOICENO", std::to_string(inv)));
        ASSERT_TRUE(rt::wait_thread(rt::START([&] {
                                        EXPECT_FALSE(tables::sales::void_invoice(inv, rt::TODAY(), "boss"));
                                        CreditRecord m = memo(0, "C2", 7);
                                        m.CreditMemoNo = test_posting::reserve_memo();
                                        EXPECT_EQ(m.CreditMemoNo, no);
                                        EXPECT_FALSE(postings::credits::save_credit_memo(m));
                                    }),
                                    std::chrono::seconds(10)));
        const State s = state();
        if (std::string(button) == "?OK") {
            const size_t shown = ui->messages().size();
            ui->expect_message("Excuse me...", rt::Button::Ok);
            ASSERT_TRUE(w.press("?OK"));
            ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() > shown; }, std::chrono::seconds(10)));
            EXPECT_EQ(ui->messages().back().request.caption, "Excuse me...");
            close(w, "?CANCEL");
        } else {
            close(w, button);
        }
        EXPECT_EQ(state(), s);
        const CreditRecord kept = stored_memo(no);
        EXPECT_EQ(rt::CLIP(kept.CustomerNo), "C2");
        EXPECT_DOUBLE_EQ(kept.TotalDue, 7);
    }
}

// An invoice of 50.00 and 10.00 with 10.00 off by amount: the 10.00 line credited alone takes its
// share of the discount (1.67), never the whole 10.00; the invoice's whole, COD charge and all,
// credits exactly what it charged.
TEST_F(CreditMemoForm, AMemoCreditsTheLinesItTakesWithTheirShareOfTheDiscountAndTheWholeWithItsCod) {
    const int32_t inv = invoice("C1", {{"S1", 5}, {"FREE", 1}}, false, [](InvoiceRecord& d) {
        d.CUSTOMERDISCOUNT = 10;
        d.USEPERCENTDISCOUNT = 0;
        d.COD = 2.5;
    });
    // 60.00 less 10.00 = 50.00, tax 2.50, COD 2.50: 55.00.
    const State before = state();
    auto w = open_new();
    ASSERT_TRUE(w);
    ui->expect_message("Pardon me...", rt::Button::Yes);
    ASSERT_TRUE(w.type("?CRE:INVOICENO", std::to_string(inv)));
    EXPECT_EQ(rt::trim(w.text("?CRE:TOTALDUE")), "55.00");
    // Without the 50.00 line: 10.00 less 1.67 (10.00 x 10.00 / 60.00), tax 0.41667, no COD (the
    // whole invoice is no longer credited): 8.33 + 0.42.
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ui->expect_message("Excuse Me...", rt::Button::Yes);
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(rt::trim(w.text("?CRE:TOTALDUE")), "8.75");
    close(w, "?OK");
    EXPECT_NEAR(state().customers.at("C1").first, before.customers.at("C1").first - 8.75, 1e-9);
}

// The whole invoice credited takes its COD charge off the balance with the rest: nothing of it is
// left owing.
TEST_F(CreditMemoForm, AWholeCreditTakesTheCodChargeOffTheBalance) {
    const State start = state();
    // 2 x 10.00, tax 1.00, COD 2.50: 23.50.
    const int32_t inv = invoice("C1", {{"S1", 2}}, false, [](InvoiceRecord& d) { d.COD = 2.5; });
    ASSERT_NEAR(state().customers.at("C1").first, start.customers.at("C1").first + 23.5, 1e-9);
    auto w = open_new();
    ASSERT_TRUE(w);
    ui->expect_message("Pardon me...", rt::Button::Yes);
    ASSERT_TRUE(w.type("?CRE:INVOICENO", std::to_string(inv)));
    EXPECT_EQ(rt::trim(w.text("?CRE:TOTALDUE")), "23.50");
    close(w, "?OK");
    const State s = state();
    EXPECT_NEAR(s.customers.at("C1").first, start.customers.at("C1").first, 1e-9);
    EXPECT_NEAR(s.invoices.at(inv).second, 0, 1e-9);
    ASSERT_EQ(s.memo_rows.size(), 1u);
    EXPECT_DOUBLE_EQ(s.memo_rows[0].AmountPaid, 23.5);
}

// Under graduated United States tax the invoice charges no GST, so its memo credits none, on the
// memo and in the credit memos' running totals.
TEST_F(CreditMemoForm, AMemoOfAGraduatedTaxInvoiceCreditsNoGst) {
    setup_flags([](SetUpRecord& s) {
        s.GRADUATEDTAX = 1;
        s.GRADUATEDTAXBASE = 5;
        s.GRADUATEDTAXAMOUNT = 0.03;
        s.CUSTOMERTAXRATE = 0.05;
    });
    // 2 x 10.00 above the base of 5.00: each unit 5.00 at 5 % and 5.00 at 3 %, 0.40; 20.80.
    const int32_t inv = invoice("C1", {{"S1", 2}});
    auto w = open_new();
    ASSERT_TRUE(w);
    ui->expect_message("Pardon me...", rt::Button::Yes);
    ASSERT_TRUE(w.type("?CRE:INVOICENO", std::to_string(inv)));
    EXPECT_EQ(rt::trim(w.text("?CRE:TOTALDUE")), "20.80");
    close(w, "?OK");
    const std::vector<CreditRecord> memos = rows(FileId::CREDIT, CRE);
    ASSERT_EQ(memos.size(), 1u);
    EXPECT_EQ(memos[0].GST, 0);
    EXPECT_DOUBLE_EQ(memos[0].TAX, 0.8);
    EXPECT_DOUBLE_EQ(memos[0].TotalDue, 20.8);
    const State s = state();
    EXPECT_EQ(s.totals.at(3).GST, 0);
    EXPECT_NEAR(s.totals.at(3).TOTALDUE, 20.8, 1e-9);
    EXPECT_NEAR(s.invoices.at(inv).second, 0, 1e-9);
}

TEST_F(CreditMemoForm, AMemoBelowZeroIsNotSaved) {
    auto w = open_new();
    ASSERT_TRUE(w);
    auto l = open_line(w);
    ASSERT_TRUE(l);
    ASSERT_TRUE(l.type("?CRS:STOCKNO", "S1"));
    ASSERT_TRUE(l.type("?CRS:QUANTITY", "1"));
    ASSERT_TRUE(l.type("?CRS:PRICE", "6"));
    ASSERT_TRUE(l.check("?CRS:RESTOCKINGCHECK", true));
    ASSERT_TRUE(l.type("?CRS:RESTOCKINGFEE", "10"));
    ui->expect_message("Excuse Me...", rt::Button::Yes);
    ASSERT_TRUE(l.press("?OK"));
    ASSERT_TRUE(l.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(l));
    const State before = state();
    ui->expect_message("Whoops...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OK"));
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(state().memo_rows, before.memo_rows);
    EXPECT_EQ(state().customers, before.customers);
    close(w, "?CANCEL");
}

// A line's total is what the memo stores for it: its discount of half a cent is rounded once,
// as the memo rounds it, not carried into the total.
TEST_F(CreditMemoForm, ALineShowsTheTotalTheMemoStores) {
    auto w = open_new();
    ASSERT_TRUE(w);
    auto f = open_line(w);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?CRS:STOCKNO", "S1"));
    ASSERT_TRUE(f.type("?CRS:QUANTITY", "1"));
    ASSERT_TRUE(f.type("?CRS:PRICE", "1.25"));
    ASSERT_TRUE(f.type("?CRS:LINEITEMDISCOUNT", "10"));  // 0.125 off
    const std::string shown = rt::trim(f.text("?CRS:AMOUNTWITHTAX"));
    ui->expect_message("Excuse Me...", rt::Button::No);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(shown, rt::trim(w.text("?CRE:TOTALDUE")));
    EXPECT_EQ(shown, "1.12");
    close(w, "?CANCEL");
}

TEST_F(CreditMemoForm, LinesMoveAndCloseUpAfterADelete) {
    const int32_t inv = invoice("C1", {{"S1", 1}, {"SER", 1, "A1"}, {"FREE", 1}});
    auto w = open_new();
    ASSERT_TRUE(w);
    const int32_t no = int32_t(rt::to_number(w.text("?CRE:CREDITMEMONO")));
    ui->expect_message("Pardon me...", rt::Button::Yes);
    ASSERT_TRUE(w.type("?CRE:INVOICENO", std::to_string(inv)));
    auto order = [&] {
        std::string out;
        for (const auto& l : postings::credits::memo_lines(no)) out += std::to_string(l.ItemNo) + rt::CLIP(l.STOCKNO) + " ";
        return out;
    };
    EXPECT_EQ(order(), "1S1 2SER 3FREE ");
    ASSERT_TRUE(w.select_row("?LIST", 3));
    ASSERT_TRUE(w.press("?MOVETOP"));
    EXPECT_EQ(order(), "1FREE 2S1 3SER ");
    EXPECT_EQ(w.selected("?LIST"), 1);
    EXPECT_EQ(w.column("?LIST", 3)[0], "FREE");
    ASSERT_TRUE(w.select_row("?LIST", 2));
    // S1's goods leave stock with the line (kept, the invoice's void would bring them back again).
    ui->expect_message("Excuse Me...", rt::Button::Yes);
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(order(), "1FREE 2SER ");
    EXPECT_EQ(state().on_hand.at("S1"), 4);
    close(w, "?CANCEL");
    EXPECT_EQ(state().on_hand.at("S1"), 4);  // a deleted line's goods are not taken out twice
    EXPECT_EQ(state().on_hand.at("SER"), 1);
}

TEST_F(CreditMemoForm, AGivenUpFillTakesTheGoodsOutAndSellsTheSerialAgain) {
    const int32_t inv = invoice("C1", {{"S1", 2}, {"SER", 1, "A1"}});
    const State sold = state();
    auto w = open_new();
    ASSERT_TRUE(w);
    ui->expect_message("Pardon me...", rt::Button::Yes);
    ASSERT_TRUE(w.type("?CRE:INVOICENO", std::to_string(inv)));
    ASSERT_EQ(state().on_hand.at("S1"), 5);
    close(w, "?CANCEL");
    EXPECT_EQ(response_, 2);
    State s = state();
    EXPECT_EQ(s.on_hand, sold.on_hand);
    EXPECT_EQ(s.serials, sold.serials);
    EXPECT_EQ(s.memos, 0);
    EXPECT_EQ(s.lines, 0);
}

// A fill's returned serial number sold again at another station before the form is given up: the
// return cannot be taken back, so Cancel says so and the form stays open with everything it
// posted; the memo is then saved as it stands, and the check finds nothing new in the folder
// (the fixture's stock items are stored without their count).
TEST_F(CreditMemoForm, AGiveUpThatCannotTakeItsReturnBackKeepsTheFormOpen) {
    const int32_t inv = invoice("C1", {{"S1", 2}, {"SER", 1, "A1"}});
    const std::string at_start = invariants::describe(invariants::check_folder("data"));
    auto w = open_new();
    ASSERT_TRUE(w);
    const int32_t no = int32_t(rt::to_number(w.text("?CRE:CREDITMEMONO")));
    ui->expect_message("Pardon me...", rt::Button::Yes);
    ASSERT_TRUE(w.type("?CRE:INVOICENO", std::to_string(inv)));
    int32_t again = 0;
    ASSERT_TRUE(rt::wait_thread(rt::START([&] { again = invoice("C2", {{"SER", 1, "A1"}}); }),
                                std::chrono::seconds(10)));
    ASSERT_NE(again, 0);
    const State before = state();
    const size_t shown = ui->messages().size();
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() > shown; }, std::chrono::seconds(10)));
    EXPECT_NE(ui->messages().back().request.text.find("A1"), std::string::npos) << ui->messages().back().request.text;
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(state(), before);
    close(w, "?OK");
    EXPECT_EQ(stored_memo(no).CreditMemoNo, no);
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), at_start);
}

TEST_F(CreditMemoForm, AQuoteOrAnotherCustomersInvoiceIsNotTakenWithoutAsking) {
    const int32_t quote = invoice("C1", {{"S1", 1}}, true);
    const int32_t other = invoice("C2", {{"S1", 1}});
    auto w = open_new();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?CRE:CUSTOMERNO", "C1"));
    EXPECT_FALSE(w.disabled("?OK"));
    ui->expect_message("Whoops...", rt::Button::Ok);
    ASSERT_TRUE(w.type("?CRE:INVOICENO", std::to_string(quote)));
    EXPECT_EQ(rt::trim(w.text("?CRE:INVOICENO")), "");
    ui->expect_message("Whoops...", rt::Button::No);  // keep the memo's own customer
    ASSERT_TRUE(w.type("?CRE:INVOICENO", std::to_string(other)));
    EXPECT_EQ(rt::trim(w.text("?CRE:INVOICENO")), "");
    EXPECT_EQ(rt::trim(w.text("?CRE:CUSTOMERNO")), "C1");
    EXPECT_TRUE(w.rows("?LIST").empty());
    close(w, "?CANCEL");
    EXPECT_EQ(state().memos, 0);
}

TEST_F(CreditMemoForm, SaveAndEmailAsksForAnAddressAndMailsThePdfItself) {
    report_setup([](SetRepRecord& r) { r.EMAILINVOICE = 1; });
    setup_flags([](SetUpRecord& s) { s.MAKEPDF = 1; });
    StandIn document("PRN:CREDITMEMO"), receipt("PRN:CREDITMEMORECEIPT");
    // A customer without an address, preset by the caller: the form offers to print instead.
    GLO.CUSTOMERNO = "C2";
    ui->expect_message("Excuse Me!...", rt::Button::No);
    auto w = open_new();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?OK"), "Save");
    EXPECT_TRUE(w.disabled("?CRE:CUSTOMERNO"));
    EXPECT_EQ(rt::trim(w.text("?CRE:COMPANY")), "Dale Ltd");
    close(w, "?OK");
    EXPECT_EQ(document.runs(), 0);
    EXPECT_EQ(rt::trim(GLO.CUSTOMERNO.str()), "");

    // With an address the document writes the PDF and, outside a batch, mails it.
    GLO.THREADNO = 1;
    w = open_new();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?OK"), "Save and Email");
    ASSERT_TRUE(w.type("?CRE:CUSTOMERNO", "C1"));
    close(w, "?OK");
    ASSERT_TRUE(ui->wait_for([&] { return document.runs() == 1; }));
    EXPECT_EQ(document.email(), 1);
    EXPECT_EQ(document.thread_no(), 0);
    EXPECT_EQ(document.memo(), GLO.CREDITMEMONO);

    // A receipt printer takes every saved memo, whatever the save mode.
    report_setup([](SetRepRecord& r) { r.RECEIPTPRINTER = "Till"; });
    w = open_new();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?CRE:CUSTOMERNO", "C1"));
    close(w, "?OK");
    ASSERT_TRUE(ui->wait_for([&] { return receipt.runs() == 1; }));
    EXPECT_EQ(document.runs(), 1);
    EXPECT_EQ(state().memos, 3);
}

TEST_F(CreditMemoForm, ALineReturnedTwiceAddsItsGoodsOnceAndItsDeleteAsksFirst) {
    auto w = open_new();
    ASSERT_TRUE(w);
    auto f = open_line(w);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?CRS:STOCKNO", "S1"));
    EXPECT_EQ(f.text("?CRS:DESCRIPTION"), "Item S1");
    ASSERT_TRUE(f.type("?CRS:QUANTITY", "3"));
    EXPECT_EQ(rt::trim(f.text("?CRS:AMOUNT")), "30.00");
    ui->expect_message("Excuse Me...", rt::Button::Yes);
    ASSERT_TRUE(f.press("?OK"));
    EXPECT_EQ(f.text("?CANCEL"), "Close");
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(state().on_hand.at("S1"), 8);

    // Changed and saved with Yes again: stock moves by the change only.
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?CHANGE"));
    f = ui->wait_window("Change Items on the Credit Memo...");
    ASSERT_TRUE(f);
    ui->expect_message("Excuse Me...", rt::Button::Yes);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(state().on_hand.at("S1"), 8);
    EXPECT_EQ(rt::trim(w.text("?CRE:TOTALDUE")), "30.00");

    // Deleted, the goods taken out again.
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ui->expect_message("Excuse Me...", rt::Button::Yes);
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_TRUE(w.rows("?LIST").empty());
    EXPECT_EQ(state().on_hand.at("S1"), 5);
    close(w, "?CANCEL");
}

// A serial-numbered item returned on the line form with its serial number typed: that number
// is in stock again, the other stays as it was.
TEST_F(CreditMemoForm, ASerialNumberReturnedOnTheLineFormIsAvailableAgain) {
    const int32_t inv = invoice("C1", {{"SER", 1, "A1"}, {"SER", 1, "B2"}});
    ASSERT_EQ(state().serials.at("A1"), std::make_pair(0, inv));
    auto w = open_new();
    ASSERT_TRUE(w);
    auto f = open_line(w);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?CRS:STOCKNO", "SER"));
    ASSERT_TRUE(f.type("?CRS:SERIALNO", "A1"));
    ASSERT_TRUE(f.type("?CRS:QUANTITY", "1"));
    ui->expect_message("Excuse Me...", rt::Button::Yes);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    close(w, "?OK");
    const State s = state();
    EXPECT_EQ(s.on_hand.at("SER"), 1);
    EXPECT_EQ(s.serials.at("A1"), std::make_pair(1, 0));
    EXPECT_EQ(s.serials.at("B2"), std::make_pair(0, inv));
}

}  // namespace
