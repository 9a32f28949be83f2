// A serial number a credit memo returned, then its invoice voided or deleted (taking the memo
// with it): the number is sold exactly when a live invoice line holds it, to that line's invoice,
// and in stock otherwise, whatever became of the memo's goods.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dictionary/serials.h"
#include "platform/rt/date.h"
#include "postings/credits.h"
#include "postings/inventory.h"
#include "tables/sales/invoice_commands.h"
#include "tests/invariants/shop.h"

namespace invariants_test {
namespace {

using invariants::check_folder;
using invariants::describe;

class MemoSerials : public Shop {
protected:
    // The invoice a serial number of SER is sold to (0: in stock; -1: sold to none).
    static int32_t holder(const std::string& serial) {
        const SerialNoRecord n = serial_on_file("SER", serial);
        if (n.COUNTER != 0) return 0;
        return n.INVOICENO == 0 ? -1 : n.INVOICENO;
    }
    static int32_t sell(const std::string& serial, const std::string& customer) {
        DescriptionRecord l = line("SER", 1, 120);
        data::serials::hold(l, {serial});
        std::vector<DescriptionRecord> lines{l};
        InvoiceRecord d = invoice_of(customer);
        return test_posting::post_invoice(d, lines);
    }
    static double on_hand() { return test_posting::stock_on_file("SER").AmountInStock; }
};

// The invoice that sold the number goes after a memo returned it: voided or deleted with its
// goods the number comes back or stays with the invoice that sold it since; deleted without its
// goods the memo's kept goods hold the number's unit, so it stays in stock, or with that invoice.
TEST_F(MemoSerials, AnInvoiceGoneAfterItsMemoReturnedANumberLeavesItWhereALiveLineHoldsIt) {
    enum class Going { Void, DeleteWithGoods, DeleteWithoutGoods };
    const struct {
        Going going;
        bool cash;
        bool sold_since;
    } cases[] = {
        {Going::Void, false, false},
        {Going::Void, true, false},
        {Going::Void, false, true},
        {Going::Void, true, true},
        {Going::DeleteWithGoods, false, false},
        {Going::DeleteWithGoods, true, false},
        {Going::DeleteWithGoods, false, true},
        {Going::DeleteWithGoods, true, true},
        {Going::DeleteWithoutGoods, false, false},
        {Going::DeleteWithoutGoods, true, false},
        {Going::DeleteWithoutGoods, false, true},
        {Going::DeleteWithoutGoods, true, true},
    };
    const char* going_names[] = {"voided", "deleted with its goods", "deleted without its goods"};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("invoice ") + going_names[int(c.going)] + (c.cash ? ", a cash memo" : ", a memo to account") +
                     (c.sold_since ? ", the number sold again since" : ""));
        const double start = on_hand();
        const int32_t a = sell("A1", "C1");
        ASSERT_NE(a, 0);
        CreditRecord m = memo_of("C1", a);
        if (c.cash) m.DISPLAYPAYMENTTERMS = postings::credits::kCash;
        std::vector<CrscriptionRecord> ml{memo_line("SER", 1, 120, true, "A1")};
        ASSERT_NE(test_posting::post_memo(m, ml), 0);
        ASSERT_EQ(holder("A1"), 0);
        int32_t b = 0;
        if (c.sold_since) {
            b = sell("A1", "C2");
            ASSERT_NE(b, 0);
            ASSERT_EQ(holder("A1"), b);
        }
        ASSERT_EQ(describe(check_folder(data())), "");

        switch (c.going) {
            case Going::Void: ASSERT_FALSE(tables::sales::void_invoice(a, rt::TODAY(), "boss")); break;
            case Going::DeleteWithGoods: ASSERT_FALSE(tables::sales::delete_invoice(a, true)); break;
            case Going::DeleteWithoutGoods: ASSERT_FALSE(tables::sales::delete_invoice(a, false)); break;
        }
        EXPECT_EQ(holder("A1"), b);
        EXPECT_DOUBLE_EQ(on_hand(), start - (b != 0 ? 1 : 0));
        EXPECT_EQ(describe(check_folder(data())), "");

        if (b != 0) {
            ASSERT_FALSE(tables::sales::delete_invoice(b, true));
            EXPECT_EQ(holder("A1"), 0);
            EXPECT_EQ(describe(check_folder(data())), "");
        }
        // A void invoice still on file holds nothing; the next case starts from a number in stock.
        if (c.going == Going::Void) {
            ASSERT_FALSE(tables::sales::delete_invoice(a, true));
        }
        ASSERT_EQ(holder("A1"), 0);
    }
}

// A memo returned a number (filled from the invoice that sold it, or of no invoice) that was sold
// again since. Turning the memo to another invoice of the customer that did not sell it is
// refused naming the number, as it is while the number is in stock: that invoice would be
// credited for it, and the sale the return answered for would count again beside the new one.
TEST_F(MemoSerials, AMemoIsNotTurnedToAnInvoiceThatDidNotSellTheNumberItReturnedOnceSoldAgain) {
    for (bool of_invoice : {true, false}) {
        SCOPED_TRACE(of_invoice ? "the memo of the invoice that sold it" : "a memo of no invoice");
        const std::string number = of_invoice ? "A1" : "B2";
        const int32_t a = sell(number, "C1");
        ASSERT_NE(a, 0);
        CreditRecord m = memo_of("C1", of_invoice ? a : 0);
        std::vector<CrscriptionRecord> ml{memo_line("SER", 1, 120, true, number)};
        const int32_t memo = test_posting::post_memo(m, ml);
        ASSERT_NE(memo, 0);
        const int32_t again = sell(number, "C1");
        ASSERT_NE(again, 0);
        InvoiceRecord other = invoice_of("C1");
        std::vector<DescriptionRecord> lo{line("S1", 1, 20)};
        const int32_t b = test_posting::post_invoice(other, lo);
        ASSERT_NE(b, 0);
        ASSERT_EQ(describe(check_folder(data())), "");

        const CreditRecord as_saved = m;
        m.INVOICENO = b;
        const auto refused = postings::credits::save_credit_memo(m, "boss", &as_saved);
        EXPECT_TRUE(refused) << "memo " << memo << " turned to invoice " << b;
        if (refused) {
            EXPECT_NE(refused->text.find("Serial number " + number), std::string::npos) << refused->text;
        }
        EXPECT_EQ(holder(number), again);
        EXPECT_EQ(describe(check_folder(data())), "");
    }
}

// A memo deleted with its goods taken out again: the number it returned is out of stock once more,
// the invoice's line holding it, so its form refuses to rename or delete it.
TEST_F(MemoSerials, ANumberAMemoReturnedAndTookOutAgainCannotBeRenamedOrDeleted) {
    const int32_t a = sell("A1", "C1");
    ASSERT_NE(a, 0);
    CreditRecord m = memo_of("C1", a);
    std::vector<CrscriptionRecord> ml{memo_line("SER", 1, 120, true, "A1")};
    const int32_t memo = test_posting::post_memo(m, ml);
    ASSERT_NE(memo, 0);
    ASSERT_FALSE(postings::credits::delete_credit_memo(memo, true));
    const SerialNoRecord n = serial_on_file("SER", "A1");
    ASSERT_EQ(n.COUNTER, 0);  // out of stock, its invoice's line naming it
    SerialNoRecord renamed = n;
    renamed.SERIALNO = "A1-NEW";
    EXPECT_TRUE(postings::inventory::refuse_sold_serial_change(n, &renamed));
    EXPECT_TRUE(postings::inventory::refuse_sold_serial_change(n, nullptr));
    SerialNoRecord commented = n;
    commented.COMENTS = "a note";
    EXPECT_FALSE(postings::inventory::refuse_sold_serial_change(n, &commented));

    // Sold is out of stock, whether or not the number names the invoice (the walk met one that
    // did not, after a memo's delete): only a number in stock may be renamed or deleted.
    const struct {
        uint8_t counter;
        int32_t invoice;
        bool refused;
    } cases[] = {{0, a, true}, {0, 0, true}, {1, 0, false}, {1, a, false}};
    for (const auto& c : cases) {
        SerialNoRecord before = n;
        before.COUNTER = c.counter;
        before.INVOICENO = c.invoice;
        SerialNoRecord after = before;
        after.SERIALNO = "A1-NEW";
        EXPECT_EQ(bool(postings::inventory::refuse_sold_serial_change(before, &after)), c.refused)
            << int(c.counter) << " " << c.invoice;
        EXPECT_EQ(bool(postings::inventory::refuse_sold_serial_change(before, nullptr)), c.refused)
            << int(c.counter) << " " << c.invoice;
    }
}

}  // namespace
}  // namespace invariants_test
