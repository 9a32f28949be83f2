// Line order of a document: moves and the closing of a gap, checked against the stored line
// numbers (each line is known by its stock number); other documents' lines never move.
#include "tests/tables/fixture.h"

#include "tables/sales/line_order.h"
#include "postings/sales.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"

using namespace tables_test;
using namespace tables::sales;
using namespace postings::sales;

namespace {

class LineOrder : public TablesFixture {
protected:
    // Two documents being entered, their numbers reserved as their forms reserve them.
    void SetUp() override {
        TablesFixture::SetUp();
        doc_ = test_posting::reserve_invoice();
        other_ = test_posting::reserve_invoice();
        ASSERT_NE(doc_, 0);
        ASSERT_NE(other_, 0);
    }
    // Lines "A".."E" numbered 1.. on the document, and one line of the other, stored as the line
    // form stores them.
    void lines(int count) {
        auto add = [](int32_t doc, const std::string& item) {
            DescriptionRecord l{};
            l.InvoiceNo = doc;
            l.StockNo = item;
            l.DESCRIPTION = item;
            l.Date = rt::TODAY();
            ASSERT_FALSE(store_line(l, false)) << item;
        };
        for (int i = 0; i < count; ++i) add(doc_, std::string(1, char('A' + i)));
        add(other_, "OTHER");
        ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "");
    }
    // Every line of both documents deleted as the line form deletes one.
    void no_lines() {
        for (int32_t doc : {doc_, other_})
            for (const auto& l : document_lines(doc)) ASSERT_FALSE(delete_line(l.RECORDNO, false));
    }
    // The stock numbers of the document in line order, with their numbers.
    std::string order(int32_t doc = 0) {
        std::string out;
        for (const auto& l : document_lines(doc ? doc : doc_)) out += rt::CLIP(l.StockNo) + std::to_string(l.ItemNo);
        return out;
    }
    int32_t doc_ = 0, other_ = 0;
};

TEST_F(LineOrder, MovesKeepNumbersContiguous) {
    struct Case {
        int count, item;
        LineMove move;
        int32_t moved_to;
        std::string after;
    } cases[] = {
        {3, 3, LineMove::Top, 1, "C1A2B3"},
        {3, 1, LineMove::Down, 2, "B1A2C3"},
        {3, 2, LineMove::Up, 1, "B1A2C3"},
        {5, 2, LineMove::Bottom, 5, "A1C2D3E4B5"},
        {3, 1, LineMove::Up, 0, "A1B2C3"},      // the edge: nothing is written
        {3, 3, LineMove::Down, 0, "A1B2C3"},
        {3, 3, LineMove::Bottom, 0, "A1B2C3"},
        {1, 1, LineMove::Top, 0, "A1"},
        {3, 9, LineMove::Up, 0, "A1B2C3"},      // no such line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " lines, line " + std::to_string(c.item));
        no_lines();
        lines(c.count);
        EXPECT_EQ(move_document_line(doc_, c.item, c.move), c.moved_to);
        EXPECT_EQ(order(), c.after);
        EXPECT_EQ(order(other_), "OTHER1");
        if (c.moved_to) { EXPECT_EQ(DEC.ItemNo, c.moved_to); }  // the buffer holds the moved line
    }
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(LineOrder, GapAfterADeletedLineCloses) {
    lines(5);
    ASSERT_FALSE(delete_line(document_lines(doc_)[2].RECORDNO, false));
    EXPECT_EQ(order(), "A1B2D4E5");  // the gap the delete leaves
    EXPECT_TRUE(close_line_gap(doc_, 3));
    EXPECT_EQ(order(), "A1B2D3E4");
    EXPECT_EQ(order(other_), "OTHER1");
    // The last line deleted: nothing to renumber.
    EXPECT_TRUE(close_line_gap(doc_, 5));
    EXPECT_EQ(order(), "A1B2D3E4");
}

}  // namespace
