// Paths a clerk takes that lost, doubled or mixed records: each made through the postings, the
// folder checked whole afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "tables/sales/invoice_commands.h"
#include "tests/invariants/shop.h"

namespace invariants_test {
namespace {

using invariants::check_folder;
using invariants::describe;

class Faults : public Shop {
protected:
    double balance(const std::string& no) { return test_posting::customer_on_file(no).Balance; }
    double on_hand(const std::string& no) {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = no;
        ACCESS_STOCK->TryFetch(STO_StockNo_Key);
        ACCESS_STOCK->Close();
        return STO.AmountInStock;
    }
    double on_order(const std::string& no) {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = no;
        ACCESS_STOCK->TryFetch(STO_StockNo_Key);
        ACCESS_STOCK->Close();
        return STO.BackOrderAmount;
    }
    std::vector<FinanceRecord> ledger_of(const std::string& customer) {
        std::vector<FinanceRecord> out;
        ACCESS_FINANCE->Open();
        rt::file::SET(ACCESS_FINANCE->file());
        while (ACCESS_FINANCE->TryNext() == abc::Level::Benign)
            if (rt::CLIP(FIN.CustomerNo) == customer) out.push_back(FIN);
        ACCESS_FINANCE->Close();
        return out;
    }
};

// Cash refunded by a memo has left the till: when the memo's invoice is voided or deleted, the
// customer's credit is what was paid less what was refunded (42.00 paid, 10.50 refunded: 31.50),
// and the goods come back once.
TEST_F(Faults, ACashRefundStaysOnTheBooksWhenItsInvoiceGoes) {
    for (bool void_it : {true, false}) {
        SCOPED_TRACE(void_it ? "void" : "delete");
        const double before = balance("C1"), stock = on_hand("S1");
        InvoiceRecord d = invoice_of("C1");
        std::vector<DescriptionRecord> lines{line("S1", 2, 20)};
        const int32_t no = test_posting::post_invoice(d, lines);
        ASSERT_NE(no, 0);
        ASSERT_DOUBLE_EQ(test_posting::invoice_on_file(no).TOTALDUE, 42);
        ASSERT_TRUE(test_posting::post_payment(no, "C1", 42));
        CreditRecord m = memo_of("C1", no);
        m.DISPLAYPAYMENTTERMS = postings::credits::kCash;
        std::vector<CrscriptionRecord> ml{memo_line("S1", 1, 10, true)};
        ASSERT_NE(test_posting::post_memo(m, ml), 0);
        ASSERT_DOUBLE_EQ(m.TotalDue, 10.5);
        EXPECT_NEAR(balance("C1"), before, 1e-9);
        EXPECT_EQ(describe(check_folder(data())), "");

        double kept = 0;
        const auto f = void_it ? tables::sales::void_invoice(no, rt::TODAY(), "boss", &kept)
                               : tables::sales::delete_invoice(no, true, &kept);
        ASSERT_FALSE(f);
        EXPECT_NEAR(balance("C1"), before - 31.5, 1e-9);
        EXPECT_NEAR(kept, 31.5, 1e-9);
        EXPECT_DOUBLE_EQ(on_hand("S1"), stock);
        EXPECT_EQ(describe(check_folder(data())), "");
    }
}

// A payment received stays on the books when its invoice is voided or deleted: the customer
// keeps it as a credit, on the account, and the clerk is told how much; a credit memo raised
// against the invoice goes with everything it posted, so neither its credit nor its goods count
// twice.
TEST_F(Faults, APaidInvoiceVoidedOrDeletedLeavesThePaymentAsTheCustomersCredit) {
    for (bool void_it : {true, false}) {
        SCOPED_TRACE(void_it ? "void" : "delete");
        const double before = balance("C1"), stock = on_hand("S1");
        InvoiceRecord d = invoice_of("C1");
        std::vector<DescriptionRecord> lines{line("S1", 2, 50)};
        const int32_t no = test_posting::post_invoice(d, lines);
        ASSERT_NE(no, 0);
        ASSERT_TRUE(test_posting::post_payment(no, "C1", 30));
        CreditRecord m = memo_of("C1", no);
        std::vector<CrscriptionRecord> ml{memo_line("S1", 1, 50, true)};
        ASSERT_NE(test_posting::post_memo(m, ml), 0);
        EXPECT_DOUBLE_EQ(on_hand("S1"), stock - 1);

        double kept = 0;
        const auto f = void_it ? tables::sales::void_invoice(no, rt::TODAY(), "boss", &kept)
                               : tables::sales::delete_invoice(no, true, &kept);
        ASSERT_FALSE(f);
        EXPECT_DOUBLE_EQ(kept, 30);
        EXPECT_NEAR(balance("C1"), before - 30, 1e-9);
        EXPECT_DOUBLE_EQ(on_hand("S1"), stock);
        int on_account = 0;
        for (const auto& r : ledger_of("C1"))
            if (r.InvoiceNo == 0 && r.CreditMemoNo == 0 && r.AmountPaid == 30) ++on_account;
        EXPECT_EQ(on_account, void_it ? 1 : 2);
        EXPECT_EQ(tables::sales::kept_credit_message(kept, "C1"),
                  "The payments of 30.00 received on this invoice stay on the books as a credit on the account of "
                  "customer C1.");
        EXPECT_EQ(describe(check_folder(data())), "");
    }
    EXPECT_EQ(tables::sales::kept_credit_message(0, "C1"), "");
}

// A credit memo pays what the payments leave owing: a payment raised afterwards shrinks the
// memo's share instead of paying the invoice twice over, and one taken back gives it room again.
TEST_F(Faults, APaymentChangedBesideACreditMemoKeepsTheInvoicePaidByItsRows) {
    InvoiceRecord d = invoice_of("C1");
    std::vector<DescriptionRecord> lines{line("S1", 1, 100)};
    const int32_t no = test_posting::post_invoice(d, lines);
    ASSERT_NE(no, 0);
    int32_t row = 0;
    ASSERT_TRUE(test_posting::post_payment(no, "C1", 50, 0, &row));
    CreditRecord m = memo_of("C1", no);
    std::vector<CrscriptionRecord> ml{memo_line("S1", 1, 80, true)};
    ASSERT_NE(test_posting::post_memo(m, ml), 0);
    EXPECT_EQ(describe(check_folder(data())), "");
    ASSERT_TRUE(test_posting::change_payment(row, 90));
    EXPECT_EQ(describe(check_folder(data())), "");
    ASSERT_TRUE(test_posting::change_payment(row, -1));
    EXPECT_EQ(describe(check_folder(data())), "");
}

// An invoice of 105.00 paid 50.00 and credited 84.00 by a memo (which pays the 55.00 left): its
// total changed afterwards, the memo pays what it now owes, at most its credit.
TEST_F(Faults, AnInvoiceChangedAfterAMemoPaidItIsPaidByTheMemoAsItNowStands) {
    InvoiceRecord d = invoice_of("C1");
    std::vector<DescriptionRecord> lines{line("S1", 1, 100)};
    const int32_t no = test_posting::post_invoice(d, lines);
    ASSERT_NE(no, 0);
    ASSERT_TRUE(test_posting::post_payment(no, "C1", 50));
    CreditRecord m = memo_of("C1", no);
    std::vector<CrscriptionRecord> ml{memo_line("S1", 1, 80, true)};
    ASSERT_NE(test_posting::post_memo(m, ml), 0);
    // Quantity, then the invoice's total, amount paid and owed: 50.00 own, the memo up to 84.00.
    const struct {
        double q, total, paid;
    } changes[] = {{2, 210, 134}, {1, 105, 105}, {3, 315, 134}};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.q);
        ASSERT_TRUE(test_posting::change_line(no, lines.at(0).RECORDNO, [&](DescriptionRecord& l) { l.QUANTITY = c.q; }));
        const InvoiceRecord after = test_posting::invoice_on_file(no);
        EXPECT_DOUBLE_EQ(after.TOTALDUE, c.total);
        EXPECT_DOUBLE_EQ(after.AmountPaid, c.paid);
        EXPECT_DOUBLE_EQ(after.AmountOwed, c.total - c.paid);
        EXPECT_EQ(describe(check_folder(data())), "");
    }
}

// A received-stock row posted again without a new amount brings nothing in twice, and goods
// beyond what was due never take on order below zero.
TEST_F(Faults, ReceivingPostsEachAmountOnceAndOnOrderStaysAtOrAboveZero) {
    PurOrderRecord o = order_of();
    std::vector<PurDescriptionRecord> lines{order_line("S2", 5, 3)};
    const int32_t no = test_posting::post_order(o, lines);
    ASSERT_NE(no, 0);
    ASSERT_EQ(test_posting::receive(no, {{"S2", 3}}), 1);
    EXPECT_DOUBLE_EQ(on_hand("S2"), 3);
    EXPECT_DOUBLE_EQ(on_order("S2"), 2);

    // Reopened, tagged, Update without retyping.
    std::vector<int32_t> rows;
    ACCESS_STSTREND->Open();
    rt::file::SET(ACCESS_STSTREND->file());
    while (ACCESS_STSTREND->TryNext() == abc::Level::Benign) rows.push_back(STS.RECORDNO);
    ACCESS_STSTREND->Close();
    EXPECT_EQ(postings::purchasing::receive_rows(rows, no, rt::TODAY()).posted, 0);
    EXPECT_DOUBLE_EQ(on_hand("S2"), 3);
    EXPECT_DOUBLE_EQ(on_order("S2"), 2);
    EXPECT_EQ(describe(check_folder(data())), "");

    // Three more came where two were due: all three on hand, nothing left on order.
    ASSERT_EQ(test_posting::receive(no, {{"S2", 3}}), 1);
    EXPECT_DOUBLE_EQ(on_hand("S2"), 6);
    EXPECT_DOUBLE_EQ(on_order("S2"), 0);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// A credit memo of a live invoice, or a line of it, deleted keeping its goods in stock is refused: the invoice's
// lines still hold those goods, and its void or delete would bring them back a second time. Taken
// out with the memo, or a memo of no invoice keeping them, the goods come back once.
TEST_F(Faults, AMemoOfALiveInvoiceIsNotDeletedKeepingGoodsItsInvoiceWouldReturnAgain) {
    for (bool void_it : {true, false}) {
        SCOPED_TRACE(void_it ? "void" : "delete");
        const double stock = on_hand("S1");
        InvoiceRecord d = invoice_of("C1");
        std::vector<DescriptionRecord> lines{line("S1", 2, 50)};
        const int32_t no = test_posting::post_invoice(d, lines);
        ASSERT_NE(no, 0);
        CreditRecord m = memo_of("C1", no);
        std::vector<CrscriptionRecord> ml{memo_line("S1", 1, 50, true)};
        const int32_t memo = test_posting::post_memo(m, ml);
        ASSERT_NE(memo, 0);
        EXPECT_DOUBLE_EQ(on_hand("S1"), stock - 1);
        for (const auto& refused : {postings::credits::delete_credit_memo(memo, false),
                                    postings::credits::delete_credit_line(ml.at(0).RECORDNO, false)}) {
            ASSERT_TRUE(refused);
            EXPECT_NE(refused->text.find("invoice " + std::to_string(no)), std::string::npos) << refused->text;
        }
        EXPECT_DOUBLE_EQ(on_hand("S1"), stock - 1);
        EXPECT_EQ(describe(check_folder(data())), "");
        const auto f = void_it ? tables::sales::void_invoice(no, rt::TODAY(), "boss", nullptr)
                               : tables::sales::delete_invoice(no, true, nullptr);
        ASSERT_FALSE(f);
        EXPECT_DOUBLE_EQ(on_hand("S1"), stock);
        EXPECT_EQ(describe(check_folder(data())), "");
    }
    const double stock = on_hand("S1");
    CreditRecord m = memo_of("C1", 0);
    std::vector<CrscriptionRecord> ml{memo_line("S1", 1, 50, true)};
    const int32_t memo = test_posting::post_memo(m, ml);
    ASSERT_NE(memo, 0);
    ASSERT_FALSE(postings::credits::delete_credit_memo(memo, false));
    EXPECT_DOUBLE_EQ(on_hand("S1"), stock + 1);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// A saved memo changed on any field moves its credit with it: to another customer, to another
// invoice, to a cash refund; the balances and amounts paid follow, and the folder stays sound.
TEST_F(Faults, AMemoChangedOnAnyFieldMovesItsCreditWithIt) {
    struct Case {
        const char* name;
        std::function<void(CreditRecord&, int32_t other_invoice)> change;
        double c1_moved, c2_moved, first_paid, other_paid;  // after the change, from before the memo
    };
    const Case cases[] = {
        {"customer", [](CreditRecord& m, int32_t) {
             m.INVOICENO = 0;
             m.CustomerNo = "C2";
             m.LName = "Dale";
         }, 0, -10.5, 0, 0},
        {"invoice", [](CreditRecord& m, int32_t other) { m.INVOICENO = other; }, -10.5, 0, 0, 10.5},
        {"cash refund", [](CreditRecord& m, int32_t) { m.DISPLAYPAYMENTTERMS = postings::credits::kCash; }, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceRecord a = invoice_of("C1"), b = invoice_of("C1");
        std::vector<DescriptionRecord> la{line("S1", 1, 20)}, lb{line("S1", 1, 30)};
        const int32_t first = test_posting::post_invoice(a, la), other = test_posting::post_invoice(b, lb);
        ASSERT_NE(first, 0);
        ASSERT_NE(other, 0);
        const double c1 = balance("C1"), c2 = balance("C2");
        CreditRecord m = memo_of("C1", first);
        std::vector<CrscriptionRecord> ml{memo_line("S1", 1, 10, false)};
        ASSERT_NE(test_posting::post_memo(m, ml), 0);
        ASSERT_DOUBLE_EQ(test_posting::invoice_on_file(first).AmountPaid, 10.5);
        c.change(m, other);
        ASSERT_FALSE(postings::credits::save_credit_memo(m, "boss"));
        EXPECT_NEAR(balance("C1") - c1, c.c1_moved, 1e-9);
        EXPECT_NEAR(balance("C2") - c2, c.c2_moved, 1e-9);
        EXPECT_DOUBLE_EQ(test_posting::invoice_on_file(first).AmountPaid, c.first_paid);
        EXPECT_DOUBLE_EQ(test_posting::invoice_on_file(other).AmountPaid, c.other_paid);
        EXPECT_EQ(describe(check_folder(data())), "");
    }
}

// A return puts goods on hand; it delivers no back-ordered line, so the item's back order stays
// what its invoice lines owe, for a line typed on the memo and for a fill from the invoice.
TEST_F(Faults, AMemosReturnLeavesTheItemsBackOrderItsLinesBackOrders) {
    auto back_order_faults = [&] {
        std::vector<std::string> out;
        for (const auto& v : checking::check_folder(data()))
            if (v.find("back ordered") != std::string::npos) out.push_back(v);
        return describe(out);
    };
    for (bool fill : {false, true}) {
        SCOPED_TRACE(fill ? "filled from the invoice" : "typed");
        InvoiceRecord d = invoice_of("C1");
        std::vector<DescriptionRecord> lines{line("S2", 2, 10)};  // none on hand: both back-ordered
        const int32_t no = test_posting::post_invoice(d, lines);
        ASSERT_NE(no, 0);
        ASSERT_EQ(back_order_faults(), "");
        const double owed = test_posting::stock_on_file("S2").AmountBackOrdered;
        CreditRecord m = memo_of("C1", no);
        if (fill) {
            m.CreditMemoNo = test_posting::reserve_memo();
            ASSERT_FALSE(postings::credits::return_invoice_lines(m.CreditMemoNo, no, rt::TODAY()));
            m.Date = rt::TODAY();
            m.DISPLAYPAYMENTTERMS = postings::credits::kCreditToAccount;
            ASSERT_FALSE(postings::credits::save_credit_memo(m, "boss"));
        } else {
            std::vector<CrscriptionRecord> ml{memo_line("S2", 2, 10, true)};
            ASSERT_NE(test_posting::post_memo(m, ml), 0);
        }
        EXPECT_DOUBLE_EQ(test_posting::stock_on_file("S2").AmountBackOrdered, owed);
        EXPECT_EQ(back_order_faults(), "");
        ASSERT_FALSE(postings::credits::void_credit_memo(m.CreditMemoNo, rt::TODAY(), "boss"));
        EXPECT_DOUBLE_EQ(test_posting::stock_on_file("S2").AmountBackOrdered, owed);
        EXPECT_EQ(back_order_faults(), "");
    }
}

}  // namespace
}  // namespace invariants_test
