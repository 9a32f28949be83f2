// Back-ordered units and what the invoice charges for them: with "Add BackOrder Price to Total
// Price on Invoices." off a line charges only what the stock served, and the rest once, when the
// back order is filled; with it on the line charges everything at once and the back-order
// invoice carries no money. Every figure below is worked by hand (5 % tax, no discount).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "postings/credits.h"
#include "routines/exchange/closeout.h"
#include "tables/sales/invoice_commands.h"
#include "tests/invariants/shop.h"

namespace invariants_test {
namespace {

using invariants::check_folder;
using invariants::describe;

class BackOrderPrice : public Shop {
protected:
    void SetUp() override {
        Shop::SetUp();
        add_item("B3", 3, 4);  // three on hand
        // The back-order invoice takes the customer's rate, as the first one was given it.
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
        CUS = {};
        CUS.CustomerNo = "C1";
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.TaxAmount = 0.05;
        ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
    }
    static void charge_back_orders(bool on) { ASSERT_TRUE(test_posting::charge_back_orders(on)); }
    static InvoiceRecord stored(int32_t no) { return test_posting::invoice_on_file(no); }
    static FinanceRecord charge_row(int32_t no) {
        FinanceRecord out{};
        ACCESS_FINANCE->Open();
        rt::file::SET(ACCESS_FINANCE->file());
        while (ACCESS_FINANCE->TryNext() == abc::Level::Benign)
            if (FIN.InvoiceNo == no && FIN.CheckInvoice) out = FIN;
        ACCESS_FINANCE->Close();
        return out;
    }
    static double balance(const std::string& no) { return test_posting::customer_on_file(no).Balance; }

    // A line's quantity changed as the forms do it: the line form stores the line (its stock and
    // back order moved), the invoice form totals its lines as stored and saves.
    static void change_quantity(int32_t no, int32_t record_no, double q) {
        ASSERT_TRUE(test_posting::change_line(no, record_no, [q](DescriptionRecord& l) { l.QUANTITY = q; }));
    }
    // The two units arrive on an order, and the back-order run invoices what the stock covers.
    int32_t fill_back_orders() {
        PurOrderRecord o = order_of();
        std::vector<PurDescriptionRecord> ordered{order_line("B3", 2, 4)};
        const int32_t order = test_posting::post_order(o, ordered);
        EXPECT_NE(order, 0);
        EXPECT_EQ(test_posting::receive(order, {{"B3", 2}}), 1);
        return test_posting::run_back_orders("C1");
    }
    // With back-ordered units charged at once: five of B3 sold to C1 (two owed), dated `date`,
    // then the two filled. The first invoice's number, its line's record number, the delivery's.
    struct Delivered {
        int32_t first = 0, first_line = 0, delivery = 0;
    };
    Delivered sold_and_delivered(int32_t date = 0) {
        charge_back_orders(true);
        InvoiceRecord d = invoice_of("C1");
        d.Date = date;
        std::vector<DescriptionRecord> lines{line("B3", 5, 10)};
        Delivered out;
        out.first = test_posting::post_invoice(d, lines);
        EXPECT_NE(out.first, 0);
        out.first_line = lines.at(0).RECORDNO;
        out.delivery = fill_back_orders();
        EXPECT_NE(out.delivery, 0);
        return out;
    }
};

// Five sold of three on hand, then the two filled: off, 3 units now (30.00 + 1.50 tax) and 2 on
// the back-order invoice (20.00 + 1.00); on, all 5 now (50.00 + 2.50) and nothing later. Either
// way the customer owes 52.50 in the end, charged once.
class BySetting : public BackOrderPrice, public ::testing::WithParamInterface<bool> {};

TEST_P(BySetting, TheInvoiceChargesBackOrderedUnitsOnce) {
    const bool on = GetParam();
    const double amount = on ? 50 : 30, tax = on ? 2.5 : 1.5, total = on ? 52.5 : 31.5, later = on ? 0 : 21;
    charge_back_orders(on);
    InvoiceRecord d = invoice_of("C1");
    std::vector<DescriptionRecord> lines{line("B3", 5, 10)};
    const int32_t no = test_posting::post_invoice(d, lines);
    ASSERT_NE(no, 0);
    const DescriptionRecord l = postings::sales::document_lines(no).at(0);
    EXPECT_DOUBLE_EQ(l.AMOUNTBACKORDERED, 2);
    EXPECT_DOUBLE_EQ(l.AMOUNT, amount);
    EXPECT_DOUBLE_EQ(l.TAX, tax);
    const InvoiceRecord inv = stored(no);
    EXPECT_DOUBLE_EQ(inv.RETAIL, amount);
    EXPECT_DOUBLE_EQ(inv.TAX, tax);
    EXPECT_DOUBLE_EQ(inv.TOTALDUE, total);
    EXPECT_DOUBLE_EQ(inv.AmountOwed, total);
    EXPECT_DOUBLE_EQ(charge_row(no).AmountDue, total);
    EXPECT_DOUBLE_EQ(balance("C1"), total);
    EXPECT_EQ(describe(check_folder(data())), "");

    const int32_t made = fill_back_orders();
    ASSERT_NE(made, 0);
    EXPECT_DOUBLE_EQ(stored(made).TOTALDUE, later);
    EXPECT_DOUBLE_EQ(charge_row(made).AmountDue, later);
    EXPECT_DOUBLE_EQ(stored(no).TOTALDUE, total);  // the first invoice is as it was
    EXPECT_DOUBLE_EQ(balance("C1"), 52.5);
    // The five units cost 5.00 each, once, wherever they are now.
    EXPECT_DOUBLE_EQ(stored(no).COST + stored(made).COST, 25);
    EXPECT_EQ(describe(check_folder(data())), "");
}

INSTANTIATE_TEST_SUITE_P(ChargedNowOrWhenFilled, BySetting, ::testing::Bool());

// Every save that moves a back order prices the line by it: a quantity changed up and down, a
// quote turned into an invoice (a quote charges all it offers; the invoice what stock serves).
TEST_F(BackOrderPrice, ASaveThatMovesTheBackOrderPricesTheLineByIt) {
    InvoiceRecord d = invoice_of("C1");
    std::vector<DescriptionRecord> lines{line("B3", 5, 10), line("S1", 1, 20)};
    const int32_t no = test_posting::post_invoice(d, lines);
    ASSERT_NE(no, 0);
    const int32_t b3 = lines[0].RECORDNO;
    // Quantity, back order, the invoice's total due: (served x 10 + 20) x 1.05.
    const struct {
        double q, back_ordered, total;
    } changes[] = {{2, 0, 42}, {7, 4, 52.5}, {3, 0, 52.5}, {4, 1, 52.5}};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.q);
        change_quantity(no, b3, c.q);
        const DescriptionRecord l = postings::sales::document_lines(no).at(0);
        EXPECT_DOUBLE_EQ(l.AMOUNTBACKORDERED, c.back_ordered);
        EXPECT_DOUBLE_EQ(l.AMOUNT, (c.q - c.back_ordered) * 10);
        EXPECT_DOUBLE_EQ(stored(no).TOTALDUE, c.total);
        EXPECT_DOUBLE_EQ(balance("C1"), c.total);
        EXPECT_EQ(describe(check_folder(data())), "");
    }
    ASSERT_FALSE(tables::sales::delete_invoice(no, true));

    InvoiceRecord q = invoice_of("C2", true);
    std::vector<DescriptionRecord> offered{line("B3", 5, 10)};
    const int32_t quote = test_posting::post_invoice(q, offered);
    ASSERT_NE(quote, 0);
    EXPECT_DOUBLE_EQ(stored(quote).TOTALDUE, 52.5);
    InvoiceRecord taken = stored(quote);
    taken.Quotes = 0;
    ASSERT_FALSE(postings::sales::save_document(taken).failure);
    EXPECT_DOUBLE_EQ(taken.TOTALDUE, 31.5);
    EXPECT_DOUBLE_EQ(stored(quote).TOTALDUE, 31.5);
    EXPECT_DOUBLE_EQ(postings::sales::document_lines(quote).at(0).AMOUNT, 30);
    EXPECT_DOUBLE_EQ(charge_row(quote).AmountDue, 31.5);
    EXPECT_DOUBLE_EQ(balance("C2"), 31.5);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// A copy, as the invoice list makes it: the source's lines stored under the new number as they
// are, each taking its stock anew. A line priced for what the stock served then (three of five,
// 30.00) is a sale of five now the stock serves them all: whichever the setting is when the copy is
// made, its line charges what that setting charges of the back order it now has (none: 50.00).
TEST_P(BySetting, ACopiedLineIsPricedByTheBackOrderItTakesNow) {
    const bool copied_under = GetParam();
    charge_back_orders(false);
    InvoiceRecord d = invoice_of("C1");
    std::vector<DescriptionRecord> lines{line("B3", 5, 10)};
    const int32_t first = test_posting::post_invoice(d, lines);
    ASSERT_NE(first, 0);
    ASSERT_DOUBLE_EQ(postings::sales::document_lines(first).at(0).AMOUNT, 30);
    PurOrderRecord o = order_of();
    std::vector<PurDescriptionRecord> ordered{order_line("B3", 10, 4)};
    const int32_t order = test_posting::post_order(o, ordered);
    ASSERT_NE(order, 0);
    ASSERT_EQ(test_posting::receive(order, {{"B3", 10}}), 1);  // 3 sold of 3, 2 owed: 8 on hand
    charge_back_orders(copied_under);

    InvoiceRecord fresh{};
    fresh.InvoiceNo = test_posting::reserve_invoice();
    ASSERT_NE(fresh.InvoiceNo, 0);
    fresh.Date = rt::TODAY();
    InvoiceRecord copy = postings::sales::copied_document(stored(first), fresh);
    for (auto l : postings::sales::document_lines(first)) {
        l.InvoiceNo = copy.InvoiceNo;
        l.RECORDNO = 0;
        ASSERT_FALSE(postings::sales::store_line(l, false, &copy));
    }
    test_posting::total_stored(copy);
    ASSERT_FALSE(postings::sales::save_document(copy).failure);
    const DescriptionRecord l = postings::sales::document_lines(copy.InvoiceNo).at(0);
    EXPECT_DOUBLE_EQ(l.AMOUNTBACKORDERED, 0);
    EXPECT_DOUBLE_EQ(l.AMOUNT, 50);
    EXPECT_DOUBLE_EQ(stored(copy.InvoiceNo).TOTALDUE, 52.5);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// A delivery and the line that charged its units stay one customer's: neither invoice may move
// to another customer while the delivery stands (the save is refused, nothing written).
TEST_F(BackOrderPrice, NeitherADeliveryNorTheInvoiceItFillsChangesCustomer) {
    const Delivered d = sold_and_delivered();
    for (int32_t no : {d.first, d.delivery}) {
        SCOPED_TRACE(no);
        InvoiceRecord moved = stored(no);
        moved.CustomerNo = "C2";
        const auto saved = postings::sales::save_document(moved);
        ASSERT_TRUE(saved.failure);
        EXPECT_NE(saved.failure->text.find("cannot be changed while the delivery stands"), std::string::npos)
            << saved.failure->text;
        EXPECT_EQ(rt::CLIP(stored(no).CustomerNo), "C1");
    }
    EXPECT_DOUBLE_EQ(balance("C2"), 0);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// Charged at once, the two units the back-order invoice delivers at no money stay charged on
// the first invoice's line. Taking the delivery back (void, delete, its line deleted) puts them
// back on that line's back order, on hand as it was; the goods gone with a delete leave them sold
// on it. While the delivery stands the first invoice and its line cannot go, and the delivery's
// quantity cannot change: each refusal says why and writes nothing.
TEST_F(BackOrderPrice, ADeliveryOfUnitsChargedAlreadyGoesBackOnTheBackOrderItFilled) {
    const Delivered sale = sold_and_delivered();
    const int32_t no = sale.first, first_line = sale.first_line;
    int32_t made = sale.delivery;
    ASSERT_NE(made, 0);
    auto first = [&] { return postings::sales::document_lines(no).at(0); };
    auto item = [] { return test_posting::stock_on_file("B3"); };
    auto sound = [&](double on_hand) {
        EXPECT_DOUBLE_EQ(stored(no).TOTALDUE, 52.5);
        EXPECT_DOUBLE_EQ(balance("C1"), 52.5);
        EXPECT_DOUBLE_EQ(item().AmountInStock, on_hand);
        EXPECT_EQ(describe(check_folder(data())), "");
    };
    auto refused = [](const tables::sales::Failure& f, const std::string& says) {
        ASSERT_TRUE(f);
        EXPECT_EQ(f->file, nullptr);
        EXPECT_NE(f->text.find(says), std::string::npos) << f->text;
    };

    EXPECT_DOUBLE_EQ(first().QUANTITY, 3);
    EXPECT_DOUBLE_EQ(first().BACKORDERDELIVERED, 2);
    EXPECT_EQ(postings::sales::document_lines(made).at(0).BACKORDERLINE, first_line);
    sound(0);

    const std::string delivered_on = "delivered since on invoice " + std::to_string(made);
    refused(tables::sales::void_invoice(no, rt::TODAY(), "boss"), delivered_on);
    refused(tables::sales::delete_invoice(no, false), delivered_on);
    refused(postings::sales::delete_line(first_line, false), delivered_on);
    DescriptionRecord moved = first();
    moved.StockNo = "S1";
    refused(postings::sales::store_line(moved, false), delivered_on);
    DescriptionRecord more = postings::sales::document_lines(made).at(0);
    more.QUANTITY = 3;
    refused(postings::sales::store_line(more, false), "its item and quantity cannot change");
    sound(0);
    EXPECT_DOUBLE_EQ(first().BACKORDERDELIVERED, 2);

    // A copy of the first line charges what it holds: three units, 30.00.
    DescriptionRecord copy = first();
    copy.RECORDNO = 0;
    InvoiceRecord other = invoice_of("C1");
    std::vector<DescriptionRecord> none;
    const int32_t copied = test_posting::post_invoice(other, none);
    copy.InvoiceNo = copied;
    InvoiceRecord other_doc = stored(copied);
    ASSERT_FALSE(postings::sales::store_line(copy, false, &other_doc));
    EXPECT_DOUBLE_EQ(copy.BACKORDERDELIVERED, 0);
    EXPECT_DOUBLE_EQ(copy.AMOUNT, 30);
    ASSERT_FALSE(tables::sales::delete_invoice(copied, true));

    // Each way of taking the delivery back, the run filling the back order again in between.
    const struct {
        const char* how;
        std::function<tables::sales::Failure(int32_t)> take_back;
        bool goods_back;
    } ways[] = {
        {"void", [](int32_t n) { return tables::sales::void_invoice(n, rt::TODAY(), "boss"); }, true},
        {"delete, goods back", [](int32_t n) { return tables::sales::delete_invoice(n, true); }, true},
        {"its line deleted",
         [](int32_t n) { return postings::sales::delete_line(postings::sales::document_lines(n).at(0).RECORDNO, false); },
         true},
        {"delete, goods gone", [](int32_t n) { return tables::sales::delete_invoice(n, false); }, false},
    };
    double on_hand = 0;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        if (made == 0) made = fill_back_orders(), on_hand += 2;  // two more arrive and are delivered
        ASSERT_NE(made, 0);
        ASSERT_FALSE(w.take_back(made));
        made = 0;
        EXPECT_DOUBLE_EQ(first().BACKORDERDELIVERED, 0);
        EXPECT_DOUBLE_EQ(first().QUANTITY, 5);
        EXPECT_DOUBLE_EQ(first().AMOUNTBACKORDERED, w.goods_back ? 2 : 0);
        EXPECT_EQ(first().BACKORDER, w.goods_back ? 1 : 0);
        EXPECT_DOUBLE_EQ(item().AmountBackOrdered, w.goods_back ? 2 : 0);
        // On hand does not move: the units only pass between the lines.
        sound(on_hand);
    }
    ASSERT_FALSE(tables::sales::void_invoice(no, rt::TODAY(), "boss"));
    EXPECT_DOUBLE_EQ(balance("C1"), 0);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// Charged when filled, the back-order invoice charges the two units it delivers; taking it back
// (void, delete with the goods, its line deleted) puts them back on the first line's back order,
// owed again and charged on neither invoice, on hand as before the delivery. Deleted with the
// goods gone, the delivery leaves the first line as it is.
TEST_F(BackOrderPrice, ADeliveryChargedWhenFilledGoesBackOnTheBackOrderItFilled) {
    charge_back_orders(false);
    InvoiceRecord d = invoice_of("C1");
    std::vector<DescriptionRecord> lines{line("B3", 5, 10)};
    const int32_t no = test_posting::post_invoice(d, lines);
    ASSERT_NE(no, 0);
    auto first = [&] { return postings::sales::document_lines(no).at(0); };
    auto item = [] { return test_posting::stock_on_file("B3"); };
    const struct {
        const char* how;
        std::function<tables::sales::Failure(int32_t)> take_back;
        bool goods_back;
    } ways[] = {
        {"void", [](int32_t n) { return tables::sales::void_invoice(n, rt::TODAY(), "boss"); }, true},
        {"delete, goods back", [](int32_t n) { return tables::sales::delete_invoice(n, true); }, true},
        {"its line deleted, the invoice saved",
         [](int32_t n) {
             if (auto f = postings::sales::delete_line(postings::sales::document_lines(n).at(0).RECORDNO, false)) return f;
             InvoiceRecord d = test_posting::invoice_on_file(n);
             return postings::sales::save_document(d, true).failure;
         },
         true},
        {"delete, goods gone", [](int32_t n) { return tables::sales::delete_invoice(n, false); }, false},
    };
    double on_hand = -2;  // three on hand, five sold; two received for each delivery
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        const int32_t made = fill_back_orders();
        on_hand += 2;
        ASSERT_NE(made, 0);
        EXPECT_DOUBLE_EQ(stored(made).TOTALDUE, 21);
        EXPECT_DOUBLE_EQ(first().QUANTITY, 3);
        EXPECT_DOUBLE_EQ(item().AmountBackOrdered, 0);
        EXPECT_DOUBLE_EQ(item().AmountInStock, on_hand);
        ASSERT_FALSE(w.take_back(made));
        EXPECT_DOUBLE_EQ(first().QUANTITY, w.goods_back ? 5 : 3);
        EXPECT_DOUBLE_EQ(first().AMOUNTBACKORDERED, w.goods_back ? 2 : 0);
        EXPECT_EQ(first().BACKORDER, w.goods_back ? 1 : 0);
        EXPECT_DOUBLE_EQ(first().AMOUNT, 30);
        EXPECT_DOUBLE_EQ(item().AmountBackOrdered, w.goods_back ? 2 : 0);
        EXPECT_DOUBLE_EQ(item().AmountInStock, on_hand);
        EXPECT_DOUBLE_EQ(stored(no).TOTALDUE, 31.5);
        EXPECT_DOUBLE_EQ(balance("C1"), 31.5);
        EXPECT_EQ(describe(check_folder(data())), "");
    }
}

// The memo form's return of an invoice's lines: charged at once and delivered since, the first
// invoice's line holds three units and the back-order invoice's two; each memo credits its own
// units at their price (30.00 and 20.00), together the 50.00 charged.
TEST_F(BackOrderPrice, AMemoOfEitherInvoiceCreditsWhatItsOwnUnitsWereCharged) {
    const Delivered sale = sold_and_delivered();
    ASSERT_NE(sale.delivery, 0);
    for (auto [invoice, units] : {std::pair{sale.first, 3.0}, std::pair{sale.delivery, 2.0}}) {
        SCOPED_TRACE(invoice);
        const int32_t memo = test_posting::reserve_memo();
        ASSERT_NE(memo, 0);
        ASSERT_FALSE(postings::credits::return_invoice_lines(memo, invoice, rt::TODAY()));
        CrscriptionRecord l{};
        ACCESS_CRSCRIPTION->Open();
        rt::file::SET(ACCESS_CRSCRIPTION->file());
        while (ACCESS_CRSCRIPTION->TryNext() == abc::Level::Benign)
            if (CRS.CreditMemoNo == memo) l = CRS;
        ACCESS_CRSCRIPTION->Close();
        EXPECT_DOUBLE_EQ(l.QUANTITY, units);
        EXPECT_DOUBLE_EQ(l.AMOUNT, units * 10);
        ASSERT_FALSE(postings::credits::delete_credit_memo(memo));
    }
    EXPECT_EQ(describe(check_folder(data())), "");
}

// A closeout takes a back-order delivery and the invoice that charged its units together or not
// at all: the first invoice, dated before the cut-off, stays while its delivery (dated today) does.
TEST_F(BackOrderPrice, TheCloseoutKeepsAnInvoiceWithItsDelivery) {
    const Delivered sale = sold_and_delivered(rt::TODAY() - 10);
    const int32_t no = sale.first, made = sale.delivery;
    ASSERT_NE(made, 0);
    ASSERT_TRUE(test_posting::post_payment(no, "C1", 52.5));
    exchange::closeout::Options o;
    o.end_date = rt::TODAY() - 1;
    std::string error;
    ASSERT_EQ(exchange::closeout::run(o, error), 0) << error;
    std::filesystem::remove_all(data().parent_path() / "eoy");
    EXPECT_EQ(stored(no).InvoiceNo, no);
    EXPECT_DOUBLE_EQ(postings::sales::document_lines(no).at(0).BACKORDERDELIVERED, 2);
    EXPECT_EQ(describe(check_folder(data())), "");
    ASSERT_FALSE(tables::sales::void_invoice(made, rt::TODAY(), "boss"));
    EXPECT_DOUBLE_EQ(postings::sales::document_lines(no).at(0).AMOUNTBACKORDERED, 2);
    EXPECT_EQ(describe(check_folder(data())), "");
}

}  // namespace
}  // namespace invariants_test
