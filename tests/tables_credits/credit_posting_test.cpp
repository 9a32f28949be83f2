// Credit memo posting checked against the files after each step: the fill from an invoice, the
// save, a second save, a changed line, the void, the delete and the abandoned new memo.
#include "tests/tables_credits/credit_fixture.h"

#include <functional>
#include <set>
#include <sstream>

#include "checking/check.h"
#include "platform/rt/error.h"

using namespace credits_test;
using namespace postings::credits;

namespace {

class CreditPosting : public CreditFixture {
protected:
    // The line and its item as an earlier version left a return that took `lowered` off the
    // item's back order.
    static void settled_as_before(CrscriptionRecord& l, double lowered) {
        ACCESS_CRSCRIPTION->Open();
        CRS = {};
        CRS.RECORDNO = l.RECORDNO;
        ASSERT_EQ(ACCESS_CRSCRIPTION->Fetch(CRS_RecordNo_Key), abc::Level::Benign);
        CRS.BACKORDERLOWERED = lowered;
        ASSERT_EQ(ACCESS_CRSCRIPTION->Update(), abc::Level::Benign);
        l = CRS;
        ACCESS_CRSCRIPTION->Close();
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = l.STOCKNO;
        ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
        STO.AmountBackOrdered -= lowered;
        ASSERT_EQ(ACCESS_STOCK->Update(), abc::Level::Benign);
        ACCESS_STOCK->Close();
    }

    // The folder check's lines that name `what`.
    static std::string check_lines_of(const std::string& what) {
        std::istringstream all(checking::describe(checking::check_folder("data")));
        std::string out;
        for (std::string line; std::getline(all, line);)
            if (line.find(what) != std::string::npos) out += line + "\n";
        return out;
    }
    int32_t filled(int32_t invoice_no, int* added = nullptr) {
        int32_t no = reserve_memo();
        EXPECT_FALSE(return_invoice_lines(no, invoice_no, rt::TODAY(), added));
        return no;
    }
};

TEST_F(CreditPosting, AFillReturnsTheInvoicesGoodsAndTheSavePostsOnceThenAVoidTakesBackExactly) {
    const int32_t inv = invoice("C1", {{"S1", 2}, {"SER", 1, "A1"}, {"FREE", 3}});
    const State sold = state();
    ASSERT_EQ(sold.on_hand.at("S1"), 3);
    ASSERT_EQ(sold.serials.at("A1"), std::make_pair(0, inv));
    ASSERT_DOUBLE_EQ(sold.customers.at("C1").first, 63);  // 60 and 5 % tax

    int added = 0;
    const int32_t no = filled(inv, &added);
    EXPECT_EQ(added, 3);
    State s = state();
    EXPECT_EQ(s.on_hand.at("S1"), 5);
    EXPECT_EQ(s.on_hand.at("SER"), 2);
    EXPECT_EQ(s.on_hand.at("FREE"), 10);  // not tracked
    EXPECT_EQ(s.serials.at("A1"), std::make_pair(1, 0));
    EXPECT_TRUE(s.memo_rows.empty());  // a reserved memo posts only its lines

    CreditRecord m = memo(no, "C1", 50, inv);
    ASSERT_FALSE(save_credit_memo(m, "Bess Boss"));
    s = state();
    ASSERT_EQ(s.memo_rows.size(), 1u);
    EXPECT_DOUBLE_EQ(s.memo_rows[0].AmountPaid, 50);
    EXPECT_DOUBLE_EQ(s.memo_rows[0].AmountDue, -50);
    EXPECT_EQ(s.memo_rows[0].InvoiceNo, inv);
    EXPECT_EQ(rt::CLIP(s.memo_rows[0].Salesman), "Bess Boss");
    EXPECT_EQ(rt::CLIP(s.memo_rows[0].DisplayPaymentTerms), "");
    EXPECT_NEAR(s.invoices.at(inv).first, 50, 1e-9);
    EXPECT_NEAR(s.invoices.at(inv).second, 13, 1e-9);
    EXPECT_NEAR(s.customers.at("C1").first, 13, 1e-9);
    EXPECT_NEAR(s.customers.at("C1").second, 987, 1e-9);
    EXPECT_NEAR(s.totals.at(3).TOTALDUE, 50, 1e-9);
    EXPECT_NEAR(s.totals.at(11).TOTALDUE, 50, 1e-9);
    EXPECT_NEAR(s.totals.at(13).TOTALDUE, 0, 1e-9);  // no company: only the count
    EXPECT_EQ(s.totals.at(13).TOTALITEMS, 1);
    EXPECT_EQ(s.totals.at(3).TOTALITEMS, 1);

    // A second save of the same memo posts nothing.
    ASSERT_FALSE(save_credit_memo(m));
    EXPECT_EQ(state(), s);

    // Voided: the goods leave stock, the serial number is sold again to the invoice, and the
    // invoice, customer, ledger and totals are as the invoice left them.
    ASSERT_FALSE(void_credit_memo(no, rt::TODAY(), "boss"));
    State v = state();
    EXPECT_EQ(v.on_hand, sold.on_hand);
    EXPECT_EQ(v.serials, sold.serials);
    EXPECT_EQ(v.invoices, sold.invoices);
    EXPECT_EQ(v.customers, sold.customers);
    EXPECT_TRUE(v.memo_rows.empty());
    EXPECT_NEAR(v.totals.at(3).TOTALDUE, 0, 1e-9);
    EXPECT_EQ(v.totals.at(3).TOTALITEMS, 1);  // a void memo stays counted
    EXPECT_EQ(v.lines, 3);                    // and keeps its lines
    EXPECT_TRUE(stored_memo(no).VoidCreditMemo);

    // Deleting the void memo removes only its lines and itself.
    ASSERT_FALSE(delete_credit_memo(no, true));
    State d = state();
    EXPECT_EQ(d.on_hand, sold.on_hand);
    EXPECT_EQ(d.lines, 0);
    EXPECT_EQ(d.memos, 0);
    EXPECT_EQ(d.totals.at(3).TOTALITEMS, 0);
}

TEST_F(CreditPosting, ACreditAboveWhatTheInvoiceOwesPaysItUpAndItsReversalGivesBackOnlyThat) {
    const int32_t inv = invoice("C1", {{"S1", 8}});  // 84 owed
    const State before = state();
    int32_t no = reserve_memo();
    CreditRecord m = memo(no, "C1", 120, inv);
    ASSERT_FALSE(save_credit_memo(m));
    State s = state();
    EXPECT_NEAR(s.invoices.at(inv).first, 84, 1e-9);
    EXPECT_NEAR(s.invoices.at(inv).second, 0, 1e-9);
    EXPECT_NEAR(s.customers.at("C1").first, 84 - 120, 1e-9);  // the whole credit
    EXPECT_NEAR(s.customers.at("C1").second, 1000 - (84 - 120), 1e-9);

    // A second memo on the paid-up invoice pays nothing more; removing the first lets the
    // second pay what the first paid, up to its own amount.
    int32_t no2 = reserve_memo();
    CreditRecord m2 = memo(no2, "C1", 30, inv);
    ASSERT_FALSE(save_credit_memo(m2));
    EXPECT_NEAR(state().invoices.at(inv).second, 0, 1e-9);
    ASSERT_FALSE(delete_credit_memo(no, false));
    s = state();
    EXPECT_NEAR(s.invoices.at(inv).first, 30, 1e-9);
    EXPECT_NEAR(s.invoices.at(inv).second, 54, 1e-9);
    ASSERT_FALSE(delete_credit_memo(no2, false));
    s = state();
    EXPECT_EQ(s.invoices, before.invoices);
    EXPECT_EQ(s.customers, before.customers);
    EXPECT_TRUE(s.memo_rows.empty());
    EXPECT_NEAR(s.totals.at(3).TOTALDUE, 0, 1e-9);
}

TEST_F(CreditPosting, ACashCreditLeavesTheInvoiceAndCustomerAloneAndAChangeOfKindMovesThem) {
    const int32_t inv = invoice("C1", {{"S1", 8}});
    const State before = state();
    int32_t no = reserve_memo();
    CreditRecord m = memo(no, "C1", 50, inv, kCash);
    ASSERT_FALSE(save_credit_memo(m));
    State s = state();
    ASSERT_EQ(s.memo_rows.size(), 1u);
    EXPECT_EQ(rt::CLIP(s.memo_rows[0].DisplayPaymentTerms), "Cash");
    EXPECT_DOUBLE_EQ(s.memo_rows[0].AmountPaid, 50);
    EXPECT_DOUBLE_EQ(s.memo_rows[0].AmountDue, 0);
    EXPECT_EQ(s.invoices, before.invoices);
    EXPECT_EQ(s.customers, before.customers);
    EXPECT_NEAR(s.totals.at(3).TOTALDUE, 50, 1e-9);

    m.DISPLAYPAYMENTTERMS = kCreditToAccount;
    m.TotalDue = 40;
    ASSERT_FALSE(save_credit_memo(m));
    s = state();
    ASSERT_EQ(s.memo_rows.size(), 1u);
    EXPECT_DOUBLE_EQ(s.memo_rows[0].AmountDue, -40);
    EXPECT_NEAR(s.invoices.at(inv).second, 84 - 40, 1e-9);
    EXPECT_NEAR(s.customers.at("C1").first, 84 - 40, 1e-9);
    EXPECT_NEAR(s.totals.at(3).TOTALDUE, 40, 1e-9);
}

// A saved memo credits an invoice of its own customer that is on file: its invoice number turned
// to another customer's invoice, or to one not on file, is refused with nothing written.
TEST_F(CreditPosting, AMemoTurnedToAnotherCustomersInvoiceOrToNoneOnFileIsRefused) {
    const int32_t c1 = invoice("C1", {{"S1", 2}});
    const int32_t c2 = invoice("C2", {{"S1", 1}});
    CreditRecord m = memo(reserve_memo(), "C1", 10);
    ASSERT_FALSE(save_credit_memo(m));
    const CreditRecord as_saved = m;
    const State before = state();
    for (const int32_t other : {c2, c2 + 40}) {
        m = as_saved;
        m.INVOICENO = other;
        EXPECT_TRUE(save_credit_memo(m, {}, &as_saved)) << "invoice " << other;
        EXPECT_EQ(stored_memo(as_saved.CreditMemoNo).INVOICENO, 0);
        EXPECT_EQ(state().customers, before.customers);
        EXPECT_EQ(state().invoices, before.invoices);
    }
    // Its own customer's invoice it may credit.
    m = as_saved;
    m.INVOICENO = c1;
    EXPECT_FALSE(save_credit_memo(m, {}, &as_saved));
    EXPECT_EQ(stored_memo(as_saved.CreditMemoNo).INVOICENO, c1);
}

// A serial number is in stock once: a second memo filled from the same invoice, or a line typed
// with a number already back in stock, cannot return it again, nor a fill from an invoice whose
// number was sold again since on another; nothing is written.
TEST_F(CreditPosting, ASerialNumberBackInStockIsNotReturnedASecondTime) {
    const int32_t inv = invoice("C1", {{"S1", 1}, {"SER", 1, "A1"}});
    const int32_t first = filled(inv);
    CreditRecord m = memo(first, "C1", 21, inv);
    ASSERT_FALSE(save_credit_memo(m));
    const State before = state();
    ASSERT_EQ(before.serials.at("A1"), std::make_pair(1, 0));

    const int32_t second = reserve_memo();
    EXPECT_TRUE(return_invoice_lines(second, inv, rt::TODAY()));
    EXPECT_TRUE(memo_lines(second).empty());
    CrscriptionRecord l{};
    l.CreditMemoNo = second;
    l.STOCKNO = "SER";
    l.SERIALNO = "A1";
    l.QUANTITY = 1;
    l.ADDITEMTOSTOCK = 1;
    EXPECT_TRUE(test_posting::store_memo_line(l));
    EXPECT_TRUE(memo_lines(second).empty());
    const State after = state();
    EXPECT_EQ(after.on_hand, before.on_hand);
    EXPECT_EQ(after.serials, before.serials);

    // Sold again since on another invoice: the first invoice no longer holds it to give back.
    const int32_t again = invoice("C1", {{"SER", 1, "A1"}});
    ASSERT_EQ(state().serials.at("A1"), std::make_pair(0, again));
    const State sold = state();
    EXPECT_TRUE(return_invoice_lines(second, inv, rt::TODAY()));
    EXPECT_TRUE(memo_lines(second).empty());
    EXPECT_EQ(state().on_hand, sold.on_hand);
    EXPECT_EQ(state().serials, sold.serials);
}

TEST_F(CreditPosting, ReSavingAReturnedLineMovesStockOnlyByItsDifference) {
    stock("S2", 2);  // a second item, not sold by serial number (a line of SER would need its numbers)
    int32_t no = reserve_memo();
    CrscriptionRecord l{};
    l.CreditMemoNo = no;
    l.STOCKNO = "S1";
    l.QUANTITY = 3;
    l.ADDITEMTOSTOCK = 1;
    ASSERT_FALSE(test_posting::store_memo_line(l));
    EXPECT_EQ(l.ItemNo, 1);
    EXPECT_EQ(state().on_hand.at("S1"), 8);
    ASSERT_FALSE(test_posting::store_memo_line(l));  // saved again with the same answer
    EXPECT_EQ(state().on_hand.at("S1"), 8);
    l.QUANTITY = 1;
    ASSERT_FALSE(test_posting::store_memo_line(l));
    EXPECT_EQ(state().on_hand.at("S1"), 6);
    l.STOCKNO = "S2";  // another item: the first loses its return, the second gains it
    ASSERT_FALSE(test_posting::store_memo_line(l));
    EXPECT_EQ(state().on_hand.at("S1"), 5);
    EXPECT_EQ(state().on_hand.at("S2"), 3);
    // Deleting the line with the goods kept in stock, or taken out.
    CrscriptionRecord k{};
    k.CreditMemoNo = no;
    k.STOCKNO = "S1";
    k.QUANTITY = 2;
    k.ADDITEMTOSTOCK = 1;
    ASSERT_FALSE(test_posting::store_memo_line(k));
    EXPECT_EQ(k.ItemNo, 2);
    ASSERT_FALSE(delete_credit_line(k.RECORDNO, false));
    EXPECT_EQ(state().on_hand.at("S1"), 7);
    ASSERT_FALSE(delete_credit_line(l.RECORDNO, true));
    EXPECT_EQ(state().on_hand.at("S2"), 2);
    EXPECT_EQ(state().lines, 0);
}

// A return puts the goods on hand and leaves the back order what the invoice lines still owe:
// the line of 7 (2 of them back-ordered) still waits for its 2.
TEST_F(CreditPosting, AReturnLeavesTheBackOrderToItsLinesAndAnAuctionItemComesAndGoesWithItsGoods) {
    const int32_t inv = invoice("C1", {{"S1", 7}});  // 2 on back order
    ASSERT_EQ(state().back_ordered.at("S1"), 2);
    const int32_t no = filled(inv);
    State s = state();
    EXPECT_EQ(s.on_hand.at("S1"), 5);
    EXPECT_EQ(s.back_ordered.at("S1"), 2);

    // An auction item sold out of stock (its record gone) is made again by the return.
    CrscriptionRecord a{};
    a.CreditMemoNo = no;
    a.STOCKNO = "AUC";
    a.DESCRIPTION = "Old clock";
    a.QUANTITY = 1;
    a.PRICE = 90;
    a.AUCTIONITEM = 1;
    a.ADDITEMTOSTOCK = 1;
    ASSERT_FALSE(test_posting::store_memo_line(a));
    s = state();
    ASSERT_TRUE(s.on_hand.count("AUC"));
    EXPECT_EQ(s.on_hand.at("AUC"), 1);
    // An auction item with a minimum stays while any is left on hand.
    stock("AUC2", 3, false, false, true, 5);
    CrscriptionRecord b = a;
    b.RECORDNO = 0;
    b.STOCKNO = "AUC2";
    ASSERT_FALSE(test_posting::store_memo_line(b));
    EXPECT_EQ(state().on_hand.at("AUC2"), 4);
    // Abandoning the new memo takes every return back out.
    ASSERT_FALSE(delete_credit_memo(no, true));
    s = state();
    EXPECT_FALSE(s.on_hand.count("AUC"));
    EXPECT_EQ(s.on_hand.at("AUC2"), 3);
    EXPECT_EQ(s.on_hand.at("S1"), -2);
    EXPECT_EQ(s.back_ordered.at("S1"), 2);
    EXPECT_EQ(s.memos, 0);
    EXPECT_EQ(s.lines, 0);
}

// An earlier version's return lowered the item's back order and noted it on the line: whatever
// takes that line's goods back out raises the back-ordered amount by what its return lowered, no
// more (2 of the 3 returned were owed).
TEST_F(CreditPosting, TakingAnEarlierReturnBackOutOwesAgainExactlyWhatItSettled) {
    struct Case {
        const char* name;
        std::function<void(CrscriptionRecord&)> take_out;
        double on_hand, back_ordered;
    };
    const Case cases[] = {
        {"line deleted", [](CrscriptionRecord& l) { ASSERT_FALSE(delete_credit_line(l.RECORDNO, true)); }, -2, 2},
        {"quantity lowered to 1", [](CrscriptionRecord& l) {
             l.QUANTITY = 1;
             ASSERT_FALSE(test_posting::store_memo_line(l));
         }, -1, 1},
        {"quantity lowered to 2", [](CrscriptionRecord& l) {
             l.QUANTITY = 2;
             ASSERT_FALSE(test_posting::store_memo_line(l));
         }, 0, 0},
        {"another item", [](CrscriptionRecord& l) {
             l.STOCKNO = "FREE";
             ASSERT_FALSE(test_posting::store_memo_line(l));
         }, -2, 2},
        {"memo voided", [](CrscriptionRecord& l) { ASSERT_FALSE(void_credit_memo(l.CreditMemoNo, rt::TODAY(), "")); },
         -2, 2},
        {"memo deleted", [](CrscriptionRecord& l) { ASSERT_FALSE(delete_credit_memo(l.CreditMemoNo, true)); }, -2, 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bo = "BO" + std::to_string(++n);
        stock(bo, 0);
        invoice("C1", {{bo, 2}});  // none on hand: 2 back-ordered
        ASSERT_EQ(state().back_ordered.at(bo), 2);
        CrscriptionRecord l{};
        l.CreditMemoNo = reserve_memo();
        l.STOCKNO = bo;
        l.QUANTITY = 3;
        l.ADDITEMTOSTOCK = 1;
        ASSERT_FALSE(test_posting::store_memo_line(l));
        ASSERT_EQ(state().on_hand.at(bo), 1);
        ASSERT_EQ(state().back_ordered.at(bo), 2);  // a return made now lowers nothing
        settled_as_before(l, 2);
        ASSERT_EQ(state().back_ordered.at(bo), 0);
        // The older file's state, and the check names it: the item owes less than its lines.
        EXPECT_EQ(check_lines_of("stock " + bo + ":"), "  stock " + bo + ": back ordered 0, its invoices' lines 2\n");
        if (std::string(c.name) == "memo voided") {
            CreditRecord m{};
            m.CreditMemoNo = l.CreditMemoNo;
            m.Date = rt::TODAY();
            m.CustomerNo = "C1";
            ASSERT_FALSE(save_credit_memo(m));
        }
        c.take_out(l);
        const State s = state();
        EXPECT_EQ(s.on_hand.at(bo), c.on_hand);
        EXPECT_EQ(s.back_ordered.at(bo), c.back_ordered);
    }
}

TEST_F(CreditPosting, OnlyRealInvoicesFillAMemoAndACopyMovesNoGoods) {
    const int32_t quote = invoice("C1", {{"S1", 1}}, true);
    const int32_t voided = invoice("C1", {{"S1", 1}, {"SER", 1, "B2"}});
    ASSERT_FALSE(postings::sales::void_document(voided, rt::TODAY(), "boss"));
    const State before = state();
    for (int32_t inv : {quote, voided, 999}) {
        int added = -1;
        filled(inv, &added);
        EXPECT_EQ(added, 0) << inv;
    }
    EXPECT_FALSE(creditable_invoice(quote));
    EXPECT_FALSE(creditable_invoice(voided));
    State s = state();
    EXPECT_EQ(s.on_hand, before.on_hand);
    EXPECT_EQ(s.serials, before.serials);

    const int32_t inv = invoice("C1", {{"S1", 2}});
    const int32_t from = filled(inv);
    const int32_t to = reserve_memo();
    s = state();
    ASSERT_FALSE(copy_memo_lines(from, to, 20240101));
    auto copied = memo_lines(to);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].ADDITEMTOSTOCK, 0);
    EXPECT_EQ(copied[0].DATE, 20240101);
    ASSERT_FALSE(delete_credit_memo(to, true));  // abandoning the copy takes nothing out
    EXPECT_EQ(state().on_hand, s.on_hand);
}

TEST_F(CreditPosting, LinesOfMemosFilledTogetherAreNumberedInTurnAndADeleteTakesOnlyItsOwn) {
    // No serial number: one comes back on one memo only.
    const int32_t inv = invoice("C1", {{"S1", 1}, {"S1", 2}, {"FREE", 2}});
    const int32_t a = filled(inv), b = filled(inv);
    const int32_t c = reserve_memo();
    ASSERT_FALSE(copy_memo_lines(a, c, rt::TODAY()));
    std::set<int32_t> record_nos;
    for (int32_t no : {a, b, c}) {
        auto lines = memo_lines(no);
        ASSERT_EQ(lines.size(), 3u) << no;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].ItemNo, int32_t(i + 1)) << no;
            EXPECT_EQ(lines[i].CreditMemoNo, no);
            record_nos.insert(lines[i].RECORDNO);
        }
    }
    EXPECT_EQ(record_nos.size(), 9u);

    // The middle memo goes with its goods; the others keep every line.
    const State before = state();
    ASSERT_FALSE(delete_credit_memo(b, true));
    const State s = state();
    EXPECT_EQ(s.lines, 6);
    EXPECT_EQ(s.on_hand.at("S1"), before.on_hand.at("S1") - 3);
    EXPECT_EQ(memo_lines(a).size(), 3u);
    EXPECT_EQ(memo_lines(c).size(), 3u);
}

}  // namespace
