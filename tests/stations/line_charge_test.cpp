// A line's charge is the posting's to make: whatever amount the caller hands it (a copy of a line
// priced under the other setting, a form whose setup another station changed since it read it),
// a line whose back order the posting sets charges what that back order leaves under the
// company's "Add BackOrder Price to Total Price on Invoices." as the posting reads it.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>

#include "platform/rt/numbers.h"
#include "postings/sales.h"
#include "tests/invariants/shop.h"

namespace {

using invariants::check_folder;
using invariants::describe;

// How a line comes to be stored again, the setting changed since its first save.
struct Path {
    const char* name;
    // Stores a line made from `source` (a stored invoice whose one line is `line`); the record
    // number of the line stored.
    std::function<int32_t(int32_t source, const DescriptionRecord& line)> store;
};
void PrintTo(const Path& p, std::ostream* os) { *os << p.name; }

class LineCharge : public invariants_test::Shop, public ::testing::WithParamInterface<Path> {
protected:
    static void charge_back_orders(bool on) { ASSERT_TRUE(test_posting::charge_back_orders(on)); }
    // What the stored line must charge under the setting on file now.
    static double due(const DescriptionRecord& l) {
        const bool on = test_posting::setup_on_file().ADDBACKORDERPRICE != 0;
        return rt::round_cents(l.PRICE * (on ? l.QUANTITY : l.QUANTITY - l.AMOUNTBACKORDERED));
    }
};

// The copy form stores each of its source's lines, amounts and back order as they are, under the
// new number (tables/sales/update_invoice.cpp, copy_document), then the form saves the copy.
int32_t copied(int32_t source, const DescriptionRecord& line) {
    InvoiceRecord copy = postings::sales::copied_document(test_posting::invoice_on_file(source), InvoiceRecord{});
    copy.InvoiceNo = test_posting::reserve_invoice();
    copy.Date = rt::TODAY();
    DescriptionRecord l = line;
    l.InvoiceNo = copy.InvoiceNo;
    l.RECORDNO = 0;
    EXPECT_FALSE(postings::sales::store_line(l, false, &copy));
    test_posting::total_stored(copy);
    EXPECT_FALSE(postings::sales::save_document(copy).failure);
    return l.RECORDNO;
}

// The recurring run's renewal copies the lines with their amounts.
int32_t renewed(int32_t source, const DescriptionRecord&) {
    InvoiceRecord d = test_posting::invoice_on_file(source);
    d.REBILL = 1;
    d.DISPLAYREBILLCYCLE = "Weekly";
    test_posting::total_stored(d);
    EXPECT_FALSE(postings::sales::save_document(d).failure);
    int32_t made = 0;
    EXPECT_FALSE(postings::sales::renew_invoice(source, rt::TODAY(), made));
    const auto lines = postings::sales::document_lines(made);
    return lines.empty() ? 0 : lines.front().RECORDNO;
}

// The line form at a station whose setup was read before the other station changed it: it
// prices the changed quantity under the setting it read, the posting stores it.
int32_t changed_on_a_stale_form(int32_t source, const DescriptionRecord& line) {
    InvoiceRecord doc = test_posting::invoice_on_file(source);
    SetUpRecord read = test_posting::setup_on_file();
    read.ADDBACKORDERPRICE = !read.ADDBACKORDERPRICE;
    DescriptionRecord l = line;
    l.QUANTITY = 5;
    domain::compute_line(l, domain::line_rules(read, doc, test_posting::customer_on_file(rt::CLIP(doc.CustomerNo))));
    EXPECT_FALSE(postings::sales::store_line(l, false, &doc));
    test_posting::total_stored(doc);
    EXPECT_FALSE(postings::sales::save_document(doc).failure);
    return l.RECORDNO;
}

// The back-order form: the units came in.
int32_t delivered_on_the_back_order_form(int32_t, const DescriptionRecord& line) {
    EXPECT_FALSE(postings::sales::change_back_order(line.RECORDNO, 0, true, rt::TODAY()));
    return line.RECORDNO;
}

// Three of S2 sold with none on hand, under one setting; then some come in, the setting flips,
// and the line is stored again along the path. Once with enough on hand for the new line, once
// short of it.
TEST_P(LineCharge, ALineStoredChargesWhatItsBackOrderLeavesUnderTheSettingOfItsSave) {
    for (const bool first : {false, true})
        for (const double in_stock : {6.0, 0.0}) {
            SCOPED_TRACE(std::string(GetParam().name) + ", sold with the setting " + (first ? "on" : "off") + ", " +
                         std::to_string(int(in_stock)) + " of S2 in stock after");
            charge_back_orders(first);
            InvoiceRecord d = invoice_of("C1");
            std::vector<DescriptionRecord> lines{line("S2", 3, 10)};
            const int32_t source = test_posting::post_invoice(d, lines);
            ASSERT_NE(source, 0);
            const DescriptionRecord sold = test_posting::line_on_file(lines.at(0).RECORDNO);
            ASSERT_EQ(sold.AMOUNTBACKORDERED, 3);
            ASSERT_TRUE(test_posting::count_item("S2", in_stock));
            charge_back_orders(!first);

            const int32_t stored = GetParam().store(source, sold);
            ASSERT_NE(stored, 0);
            const DescriptionRecord l = test_posting::line_on_file(stored);
            EXPECT_NEAR(l.AMOUNT, due(l), 0.001) << "the line owes " << l.AMOUNTBACKORDERED << " of " << l.QUANTITY;
            EXPECT_EQ(describe(check_folder(data())), "");
            // The next round starts from nothing sold.
            ASSERT_FALSE(postings::sales::delete_document(source));
            if (const int32_t other = test_posting::line_on_file(stored).InvoiceNo; other != source && other != 0) {
                ASSERT_FALSE(postings::sales::delete_document(other));
            }
            ASSERT_TRUE(test_posting::count_item("S2", 0));
        }
}

INSTANTIATE_TEST_SUITE_P(Paths, LineCharge,
                         ::testing::Values(Path{"copied", copied}, Path{"renewed", renewed},
                                           Path{"changed on a stale form", changed_on_a_stale_form},
                                           Path{"delivered on the back-order form", delivered_on_the_back_order_form}),
                         [](const auto& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
                             return n;
                         });

}  // namespace

namespace {

class DeletedWithoutGoods : public invariants_test::Shop {};

// An invoice deleted without its goods back: the units its lines delivered are gone with the
// customer, but the units they still owed were never delivered, and nothing owes them any more.
TEST_F(DeletedWithoutGoods, TheItemNoLongerOwesWhatItsLinesHadOnBackOrder) {
    InvoiceRecord d = invoice_of("C1");
    std::vector<DescriptionRecord> lines{line("S1", 12, 10), line("S2", 3, 10)};  // 10 of S1 on hand, none of S2
    const int32_t no = test_posting::post_invoice(d, lines);
    ASSERT_NE(no, 0);
    ASSERT_EQ(test_posting::stock_on_file("S1").AmountBackOrdered, 2);
    ASSERT_EQ(test_posting::stock_on_file("S2").AmountBackOrdered, 3);
    ASSERT_FALSE(postings::sales::delete_document(no, /*return_stock=*/false));
    EXPECT_EQ(test_posting::stock_on_file("S1").AmountBackOrdered, 0);
    EXPECT_EQ(test_posting::stock_on_file("S2").AmountBackOrdered, 0);
    EXPECT_EQ(describe(check_folder(data())), "");
}

}  // namespace
