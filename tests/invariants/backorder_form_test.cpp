// The back-order form's save, driven as a clerk does from the list of back-ordered lines: the
// line, its item's back-ordered figure and (with "Add BackOrder Price to Total Price on
// Invoices." off) what the line and its invoice charge move together. Seven of B3 sold with
// three on hand (four on back order) at 10.00, one S1 at 20.00, 5 % tax, 10.00 paid; every
// figure worked by hand.
#include <gtest/gtest.h>

#include "platform/rt/date.h"
#include "platform/rt/thread.h"
#include "postings/sales.h"
#include "tables/sales/backorders.h"
#include "tables/sales/invoice_commands.h"
#include "tests/invariants/shop.h"

namespace invariants_test {
namespace {

using invariants::check_folder;
using invariants::describe;

class BackOrderForm : public Shop {
protected:
    void SetUp() override {
        Shop::SetUp();
        add_item("B3", 3, 4);
    }
    static void charge_back_orders(bool on) { ASSERT_TRUE(test_posting::charge_back_orders(on)); }
    // The invoice of the header, paid 10.00; `b3` gets its back-ordered line's record number.
    static int32_t sale(int32_t& b3) {
        InvoiceRecord d = invoice_of("C1");
        std::vector<DescriptionRecord> lines{line("B3", 7, 10), line("S1", 1, 20)};
        const int32_t no = test_posting::post_invoice(d, lines);
        EXPECT_NE(no, 0);
        EXPECT_TRUE(test_posting::post_payment(no, "C1", 10));
        b3 = lines[0].RECORDNO;
        return no;
    }
    static DescriptionRecord line_on_file(int32_t record_no) { return test_posting::line_on_file(record_no); }
    static InvoiceRecord invoice(int32_t no) { return test_posting::invoice_on_file(no); }
    static StockRecord item(const std::string& no) { return test_posting::stock_on_file(no); }

    // The list opened, its one line's form changed as typed, OK pressed; a refusal is answered
    // and the form cancelled. Returns the refusal's text.
    std::string change_on_form(const std::string& amount, bool in_stock, bool refused) {
        rt::START(BRW_CUSTOMERITEMONBACKORDER);
        auto w = ui->wait_window("Customer Items on Back Order...");
        EXPECT_TRUE(w);
        if (!w) return "no list";
        EXPECT_TRUE(w.press("?CHANGE"));
        auto f = ui->wait_window("Change Back Order Information...");
        EXPECT_TRUE(f);
        if (!f) return "no form";
        if (!amount.empty()) {
            EXPECT_TRUE(f.type("?DEC:AMOUNTBACKORDERED", amount));
        }
        if (in_stock) {
            EXPECT_TRUE(f.check("?CHECKIFDELIVERED", true));
        }
        EXPECT_TRUE(f.press("?OK"));
        std::string refusal;
        if (refused) {
            auto m = ui->wait_message("Excuse me...", std::chrono::seconds(5));
            EXPECT_TRUE(m);
            refusal = m ? m->text : "";
            if (m) {
                EXPECT_TRUE(ui->answer("Excuse me...", 1));
            }
            EXPECT_TRUE(f.press("?CANCEL"));
        }
        EXPECT_TRUE(ui->wait_closed(f));
        EXPECT_TRUE(w.close());
        EXPECT_TRUE(ui->wait_closed(w));
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        return refusal;
    }
};

// What the clerk types, and what the line, the invoice, the customer and the item hold after.
// Off: the line charges 7 less what it still owes; on: all 7, whatever it owes.
struct Case {
    const char* name;
    bool charged_now;
    const char* amount;  // typed into "Amount Back Ordered:" ("": left as shown)
    bool in_stock;
    bool refused;
    double owed, line_amount, total;  // the line's back order and amount, the invoice's total
    bool flipped = false;  // the setting turned the other way between the sale and the form
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ByCase : public BackOrderForm, public ::testing::WithParamInterface<Case> {};

TEST_P(ByCase, TheSaveMovesTheLineItsPriceAndItsItemTogether) {
    const Case& c = GetParam();
    charge_back_orders(c.charged_now);
    int32_t b3 = 0;
    const int32_t no = sale(b3);
    ASSERT_NE(no, 0);
    ASSERT_DOUBLE_EQ(line_on_file(b3).AMOUNTBACKORDERED, 4);
    ASSERT_DOUBLE_EQ(item("B3").AmountBackOrdered, 4);
    ASSERT_EQ(describe(check_folder(data())), "");
    if (c.flipped) charge_back_orders(!c.charged_now);

    const std::string refusal = change_on_form(c.amount, c.in_stock, c.refused);
    if (c.refused) {
        EXPECT_NE(refusal.find("from 0 to 7"), std::string::npos) << refusal;
    }

    const DescriptionRecord l = line_on_file(b3);
    EXPECT_DOUBLE_EQ(l.AMOUNTBACKORDERED, c.owed);
    EXPECT_EQ(l.BACKORDER, c.owed > 0 ? 1 : 0);
    EXPECT_DOUBLE_EQ(l.AMOUNT, c.line_amount);
    if (!c.refused) {
        EXPECT_EQ(l.DELIVERYDATE, rt::TODAY());
    }
    const InvoiceRecord inv = invoice(no);
    EXPECT_DOUBLE_EQ(inv.TOTALDUE, c.total);
    EXPECT_DOUBLE_EQ(inv.AmountPaid, 10);
    EXPECT_DOUBLE_EQ(inv.AmountOwed, c.total - 10);
    EXPECT_DOUBLE_EQ(test_posting::customer_on_file("C1").Balance, c.total - 10);
    EXPECT_DOUBLE_EQ(item("B3").AmountBackOrdered, c.owed);
    EXPECT_DOUBLE_EQ(item("B3").AmountInStock, -4);  // no stock moves
    EXPECT_EQ(describe(check_folder(data())), "");
}

// Off: (charged x 10 + 20) x 1.05; on: (70 + 20) x 1.05 = 94.50 throughout.
const Case kCases[] = {
    {"LoweredOff", false, "1", false, false, 1, 60, 84},
    {"RaisedOff", false, "6", false, false, 6, 10, 31.5},
    {"InStockOff", false, "", true, false, 0, 70, 94.5},
    {"NoneOwedOff", false, "0", false, false, 0, 70, 94.5},
    {"AboveQuantityOff", false, "8", false, true, 4, 30, 52.5},
    {"BelowZeroOff", false, "-1", false, true, 4, 30, 52.5},
    {"LoweredOn", true, "1", false, false, 1, 70, 94.5},
    {"RaisedOn", true, "6", false, false, 6, 70, 94.5},
    {"InStockOn", true, "", true, false, 0, 70, 94.5},
    {"AboveQuantityOn", true, "8", false, true, 4, 70, 94.5},
    // Sold under one setting, then the setting turned: the save prices the line for its new back
    // order under the setting it reads, as every posting that moves a back order does.
    {"LoweredOffThenOn", false, "1", false, false, 1, 70, 94.5, true},
    {"InStockOffThenOn", false, "", true, false, 0, 70, 94.5, true},
    {"RaisedOnThenOff", true, "6", false, false, 6, 10, 31.5, true},
};

INSTANTIATE_TEST_SUITE_P(BackOrderForm, ByCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Called without the form (a run or another window): what it refuses writes nothing.
TEST_F(BackOrderForm, TheSaveRefusesWhatNoLineCanOweAndWritesNothing) {
    int32_t b3 = 0;
    const int32_t no = sale(b3);
    ASSERT_NE(no, 0);
    const DescriptionRecord before = line_on_file(b3);
    const double total = invoice(no).TOTALDUE;
    using postings::sales::change_back_order;
    DescriptionRecord stale = before;
    stale.AMOUNTBACKORDERED = 3;  // as another station's save left it
    const struct {
        const char* what;
        int32_t record_no;
        double amount;
        const DescriptionRecord* as_read;
    } refused[] = {{"above the quantity", b3, 7.5, nullptr},
                   {"below 0", b3, -0.5, nullptr},
                   {"no such line", 999999, 1, nullptr},
                   {"changed since it was read", b3, 1, &stale}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(change_back_order(r.record_no, r.amount, false, rt::TODAY(), r.as_read));
        EXPECT_EQ(line_on_file(b3), before);
        EXPECT_DOUBLE_EQ(invoice(no).TOTALDUE, total);
        EXPECT_DOUBLE_EQ(item("B3").AmountBackOrdered, 4);
    }
    // The whole quantity may be owed: the line then charges nothing of B3.
    EXPECT_FALSE(change_back_order(b3, 7, false, rt::TODAY(), &before));
    EXPECT_DOUBLE_EQ(line_on_file(b3).AMOUNT, 0);
    EXPECT_DOUBLE_EQ(invoice(no).TOTALDUE, 21);
    EXPECT_DOUBLE_EQ(item("B3").AmountBackOrdered, 7);
    EXPECT_EQ(describe(check_folder(data())), "");

    // A void invoice's lines hold no back order: nothing to owe, nothing moves, amounts kept.
    ASSERT_FALSE(postings::sales::void_document(no, rt::TODAY(), "boss"));
    const DescriptionRecord voided = line_on_file(b3);
    EXPECT_TRUE(change_back_order(b3, 2, false, rt::TODAY()));
    EXPECT_FALSE(change_back_order(b3, 0, true, rt::TODAY()));
    EXPECT_DOUBLE_EQ(line_on_file(b3).AMOUNT, voided.AMOUNT);
    EXPECT_DOUBLE_EQ(item("B3").AmountBackOrdered, 0);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// An invoice with a line on back order deleted or voided, its goods brought back or not: the
// line's units leave the item's back-ordered figure with it, under either setting.
TEST_F(BackOrderForm, AnInvoiceTakenAwayTakesItsBackOrderWithIt) {
    for (bool charge : {false, true})
        for (bool goods_back : {false, true}) {
            SCOPED_TRACE(std::string(charge ? "charged at once, " : "charged when filled, ") +
                         (goods_back ? "the goods back" : "the goods kept out"));
            charge_back_orders(charge);
            int32_t b3 = 0;
            const int32_t no = sale(b3);
            ASSERT_EQ(item("B3").AmountBackOrdered, 4);
            ASSERT_FALSE(tables::sales::delete_invoice(no, goods_back));
            EXPECT_EQ(item("B3").AmountBackOrdered, 0);
            EXPECT_EQ(describe(check_folder(data())), "");
            // The next sale starts from the stock as the delete left it.
            ASSERT_TRUE(test_posting::count_item("B3", 3));
        }
}

}  // namespace
}  // namespace invariants_test
