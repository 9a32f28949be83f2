// Line order of a document: moves and the closing of a gap, checked against the stored line
// numbers (each line is known by its stock number); other documents' lines never move.
#include "tests/tables/fixture.h"

#include "tables/sales/line_order.h"
#include "postings/sales.h"

using namespace tables_test;
using namespace tables::sales;
using namespace postings::sales;

namespace {

class LineOrder : public TablesFixture {
protected:
    // Lines "A".."E" numbered 1.. on document 7, and one line of document 8.
    void lines(int count) {
        ASSERT_EQ(ACCESS_DESCRIPTION->Open(), abc::Level::Benign);
        for (int i = 0; i < count; ++i) {
            DEC = {};
            DEC.InvoiceNo = 7;
            DEC.StockNo = std::string(1, char('A' + i));
            ASSERT_EQ(ACCESS_DESCRIPTION->Insert(), abc::Level::Benign);
        }
        DEC = {};
        DEC.InvoiceNo = 8;
        DEC.StockNo = "OTHER";
        ASSERT_EQ(ACCESS_DESCRIPTION->Insert(), abc::Level::Benign);
        ACCESS_DESCRIPTION->Close();
    }
    // The stock numbers of document 7 in line order, with their numbers.
    std::string order(int32_t doc = 7) {
        std::string out;
        for (const auto& l : document_lines(doc)) out += rt::CLIP(l.StockNo) + std::to_string(l.ItemNo);
        return out;
    }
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
        ASSERT_EQ(ACCESS_DESCRIPTION->Open(), abc::Level::Benign);
        while (rt::file::SET(DESCRIPTION), ACCESS_DESCRIPTION->TryNext() == abc::Level::Benign)
            rt::file::DELETE(DESCRIPTION);
        ACCESS_DESCRIPTION->Close();
        lines(c.count);
        EXPECT_EQ(move_document_line(7, c.item, c.move), c.moved_to);
        EXPECT_EQ(order(), c.after);
        EXPECT_EQ(order(8), "OTHER1");
        if (c.moved_to) { EXPECT_EQ(DEC.ItemNo, c.moved_to); }  // the buffer holds the moved line
    }
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(LineOrder, GapAfterADeletedLineCloses) {
    lines(5);
    ASSERT_EQ(ACCESS_DESCRIPTION->Open(), abc::Level::Benign);
    DEC = {};
    DEC.RECORDNO = document_lines(7)[2].RECORDNO;
    ASSERT_EQ(ACCESS_DESCRIPTION->Fetch(DEC_RecordNo_Key), abc::Level::Benign);
    rt::file::DELETE(DESCRIPTION);
    ACCESS_DESCRIPTION->Close();
    EXPECT_TRUE(close_line_gap(7, 3));
    EXPECT_EQ(order(), "A1B2D3E4");
    EXPECT_EQ(order(8), "OTHER1");
    // The last line deleted: nothing to renumber.
    EXPECT_TRUE(close_line_gap(7, 5));
    EXPECT_EQ(order(), "A1B2D3E4");
}

}  // namespace
