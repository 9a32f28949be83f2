// Kits taking more of a component than it has on hand: the component goes below nothing, and the
// invoices selling it afterwards back-order what they sell beyond it. Whatever becomes of those
// invoices, the component's back order stays what its lines owe.
#include <gtest/gtest.h>

#include "tables/sales/invoice_commands.h"
#include "tests/invariants/shop.h"

namespace invariants_test {
namespace {

using invariants::check_folder;
using invariants::describe;

struct Case {
    const char* name;
    bool row_first, goods_back;
    double on_hand_after;  // S3 once the invoice is gone
};

class KitComponents : public Shop, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        Shop::SetUp();
        add_item("S3", 15, 2);
        StockRecord kit{};
        kit.StockNo = "KT";
        kit.Description = "Kit";
        kit.SPECIALITEM = "S";
        ASSERT_TRUE(test_posting::add_stock_item(kit));
        ASSERT_TRUE(test_posting::count_item("KT", 6));
    }
    static double on_hand(const char* no) { return test_posting::stock_on_file(no).AmountInStock; }
};

// Six kits of three S3 each take 18 of S3's 15 (the row stored before the sale or after it); an
// invoice sells S3 x 2, its line is raised to 4, then it is deleted with its goods back or
// without them. The folder is checked after every step.
TEST_P(KitComponents, AComponentBelowNothingKeepsItsBackOrderToItsLines) {
    const Case& c = GetParam();
    if (c.row_first) {
        ASSERT_TRUE(test_posting::add_kit_row("KT", "S3", 3));
    }
    InvoiceRecord d = invoice_of("C1");
    std::vector<DescriptionRecord> lines{line("S3", 2, 10)};
    const int32_t no = test_posting::post_invoice(d, lines);
    ASSERT_NE(no, 0);
    EXPECT_EQ(describe(check_folder(data())), "");
    if (!c.row_first) {
        ASSERT_TRUE(test_posting::add_kit_row("KT", "S3", 3));
    }
    EXPECT_DOUBLE_EQ(on_hand("S3"), -5);
    EXPECT_EQ(describe(check_folder(data())), "");
    ASSERT_TRUE(test_posting::change_line(no, lines.at(0).RECORDNO, [](DescriptionRecord& l) { l.QUANTITY = 4; }));
    EXPECT_DOUBLE_EQ(on_hand("S3"), -7);
    EXPECT_EQ(describe(check_folder(data())), "");
    ASSERT_FALSE(tables::sales::delete_invoice(no, c.goods_back, nullptr));
    EXPECT_DOUBLE_EQ(on_hand("S3"), c.on_hand_after);
    EXPECT_DOUBLE_EQ(test_posting::stock_on_file("S3").AmountBackOrdered, 0);
    EXPECT_EQ(describe(check_folder(data())), "");
}

INSTANTIATE_TEST_SUITE_P(Orders, KitComponents,
                         ::testing::Values(Case{"RowFirstGoodsBack", true, true, -3},
                                           Case{"RowFirstGoodsKeptOut", true, false, -7},
                                           Case{"SaleFirstGoodsBack", false, true, -3},
                                           Case{"SaleFirstGoodsKeptOut", false, false, -7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace invariants_test
