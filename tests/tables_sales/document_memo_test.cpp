// The memo window of an invoice: standard memos appended (a stand-in browse gives them), the
// read-only call, and the text left in the caller's buffer by Save and by Cancel alike.
#include "tests/tables/fixture.h"

#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "tables/sales/invoice_windows.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

// The standard memo the stand-in browse hands back ("" : the person cancels).
std::string g_standard;

class DocumentMemo : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        rt::register_procedure({"BRW:STANDARDMEMO", "", "", [] {
                                    EXPECT_EQ(GLO.SELECTSTRING, "Invoice");
                                    EXPECT_EQ(GLOBALREQUEST, 4);
                                    MEM = {};
                                    MEM.MEMOS = g_standard;
                                    GLOBALRESPONSE = g_standard == "-" ? 2 : 1;
                                }});
    }
    // The window on a thread of its own, as a form calls it; the buffer and the answer come back.
    Driven open(const std::string& memo, int thread_no) {
        rt::START([=, this] {
            GLO.THREADNO = uint8_t(thread_no);
            INV = {};
            INV.Memos = memo;
            WIN_INVOICEMEMO();
            memo_after_ = INV.Memos;
            response_ = GLOBALRESPONSE;
        });
        return ui->wait_window("Invoice Memo...");
    }
    void finish(Driven& w) {
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    }
    std::string memo_after_;
    int response_ = 0;
};

TEST_F(DocumentMemo, StandardMemosAppendAndSaveKeepsText) {
    auto w = open("", 0);
    ASSERT_TRUE(w);
    g_standard = "Thank you";
    ASSERT_TRUE(w.press("?SELECT"));
    EXPECT_EQ(w.text("?INV:MEMOS"), "Thank you");
    ASSERT_TRUE(w.press("?SELECT"));
    g_standard = "   ";  // blank: nothing appended
    ASSERT_TRUE(w.press("?SELECT"));
    g_standard = "-";  // cancelled
    ASSERT_TRUE(w.press("?SELECT"));
    EXPECT_EQ(w.text("?INV:MEMOS"), "Thank you\r\nThank you");
    ASSERT_TRUE(w.press("?OK"));
    finish(w);
    EXPECT_EQ(response_, 1);
    EXPECT_EQ(memo_after_, "Thank you\r\nThank you");
}

TEST_F(DocumentMemo, LongMemoIsCutAtTheFieldsRoom) {
    auto w = open(std::string(990, 'x'), 0);
    ASSERT_TRUE(w);
    g_standard = "Thank you";
    ASSERT_TRUE(w.press("?SELECT"));
    ASSERT_TRUE(w.press("?OK"));
    finish(w);
    EXPECT_EQ(memo_after_, std::string(990, 'x') + "\r\nThank yo");  // 1000 characters
}

TEST_F(DocumentMemo, CancelLeavesTypedTextInTheBuffer) {
    auto w = open("old", 0);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?INV:MEMOS", "typed"));
    ASSERT_TRUE(w.press("?CANCEL"));
    finish(w);
    EXPECT_EQ(response_, 2);
    EXPECT_EQ(memo_after_, "typed");
}

TEST_F(DocumentMemo, ReadOnlyFromABrowse) {
    auto w = open("kept", 1);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.disabled("?SELECT"));
    EXPECT_FALSE(w.type("?INV:MEMOS", "changed"));
    ASSERT_TRUE(w.press("?OK"));
    finish(w);
    EXPECT_EQ(response_, 1);
    EXPECT_EQ(memo_after_, "kept");
}

}  // namespace
