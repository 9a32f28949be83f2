// Standard memos: the list, its form, the default memo and the document codes.
#include "tests/tables/fixture.h"

#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/customers/customers.h"

void PRN_INVOICE();

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

// The memo list runs on a thread of its own while the test thread drives its windows. Both sides
// share GLO and response, so a test reads response only after it has waited for all threads to
// end.
class Memos : public TablesFixture {
protected:
    void add_memo(const std::string& title, const std::string& text, uint8_t is_default) {
        ASSERT_EQ(ACCESS_MEMOS->Open(), abc::Level::Benign);
        MEM = {};
        MEM.Title = title;
        MEM.MEMOS = text;
        MEM.DEFAULTMEMO = is_default;
        ASSERT_EQ(ACCESS_MEMOS->Insert(), abc::Level::Benign);
        ACCESS_MEMOS->Close();
    }
    // Returns as soon as the window shows, while the list is still running; that is why code and
    // caller are captured by value. The startup code decides the caption to wait for: 0 and 12
    // give the plain list, 13 the selection for an invoice.
    Driven open(int code, const std::string& caller, const char* caption) {
        rt::START([this, code, caller] {
            GLO.STARTUP = uint8_t(code);
            GLO.SELECTSTRING = caller;
            BRW_STANDARDMEMO();
            response = GLOBALRESPONSE;
        });
        return ui->wait_window(caption);
    }
    int response = 0;
};

TEST_F(Memos, AddInBatchAndTheDefaultMemoCannotBeDoubled) {
    GLO.DEFAULTMEMO = 0;
    auto w = open(0, "Vendor", "Standard Memo Records...");
    ASSERT_TRUE(w);
    // "Vendor" went in as the caller; by the time its window shows, the list has blanked the
    // global.
    EXPECT_EQ(rt::CLIP(GLO.SELECTSTRING), "");
    EXPECT_TRUE(w.hidden("?SELECT"));
    EXPECT_EQ(w.text("?CANCEL"), "Close");
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add a Memo...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?MEM:TITLE", "Thanks"));
    ASSERT_TRUE(f.type("?MEM:MEMOS", "Thank you for your order."));
    ASSERT_TRUE(f.check("?MEM:DEFAULTMEMO", true));
    EXPECT_EQ(GLO.DEFAULTMEMO, 1);
    ASSERT_TRUE(f.press("?OK"));
    // After a save the form stays open for another memo, so the next title is typed straight into
    // it.
    EXPECT_EQ(f.text("?CANCEL"), "&Close");
    ASSERT_TRUE(f.type("?MEM:TITLE", "Terms"));
    ASSERT_TRUE(f.check("?MEM:DEFAULTMEMO", true));  // a second default: the unique key refuses it
    // Queued before the press, because the refusal comes up while OK is being handled.
    ui->expect_message("*", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    EXPECT_TRUE(f.is_open());
    ASSERT_TRUE(f.check("?MEM:DEFAULTMEMO", false));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));

    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 3));
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"Terms", "Thanks"}));
    auto rows = w.rows("?LIST");
    // These rows count from 0, so rows[1] is Thanks; select_row below counts from 1.
    EXPECT_EQ(rows[1][0].fg, rt::Color::Red);  // the default memo
    EXPECT_EQ(rows[0][0].fg, -1);
    // The right click turns the titles round, and the selections below depend on it: row 1 is now
    // Thanks, the default memo, and row 2 is Terms.
    ASSERT_TRUE(w.key(rt::Key::MouseRight, "?CURRENTTAB"));
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"Thanks", "Terms"}));

    // Opening the default memo marks it shown; another memo's box is then locked.
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?CHANGE"));
    auto d = ui->wait_window("Change a Memo...");
    ASSERT_TRUE(d);
    EXPECT_FALSE(d.disabled("?MEM:DEFAULTMEMO"));
    ASSERT_TRUE(d.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(d));
    EXPECT_EQ(GLO.DEFAULTMEMO, 1);
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_TRUE(w.press("?CHANGE"));
    auto c = ui->wait_window("Change a Memo...");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c.disabled("?MEM:DEFAULTMEMO"));
    ASSERT_TRUE(c.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(c));
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(process_settings().Fetch("Quorvix", "StdTabChoice"), "4");
}

TEST_F(Memos, DocumentCodesPickTheMemoAndAlwaysPrint) {
    // Stored with twenty trailing spaces, which the document is expected not to receive.
    add_memo("Thanks", "Thank you for your order." + std::string(20, ' '), 0);
    GLO.MEMOS.clear();
    // The invoice document belongs to the reports library: a stand-in takes what it is handed.
    static std::string document_memo;
    static int document_startup = -1;
    rt::register_procedure({"PRN:INVOICE", "", "", [] {
                                document_memo = GLO.MEMOS;
                                document_startup = GLO.STARTUP;
                            }});
    auto w = open(13, "Invoice", "Select a Standard Memo for the Invoice...");
    ASSERT_TRUE(w);
    EXPECT_FALSE(w.hidden("?SELECT"));
    EXPECT_EQ(w.text("?CANCEL"), "Cancel");
    ASSERT_TRUE(w.press("?SELECT"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    // Put back only once the threads have ended, since the list may start the document up to then;
    // later tests need the real entry.
    rt::register_procedure({"PRN:INVOICE", "", "", PRN_INVOICE});
    EXPECT_EQ(response, 1);
    EXPECT_EQ(document_memo, "Thank you for your order.");
    // The list was opened with 13 but the document sees 5: the code is changed before the document
    // starts.
    EXPECT_EQ(document_startup, 5);

    // Cancelling still goes on to print. The message names PRN:CREDITMEMO, the document for code
    // 12, and the response is 2 where a selection gave 1.
    auto again = open(12, "", "Standard Memo Records...");
    ASSERT_TRUE(again);
    ASSERT_TRUE(again.press("?CANCEL"));
    ASSERT_TRUE(ui->answer("Not Available", rt::Button::Ok));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(response, 2);
    EXPECT_NE(ui->messages().back().request.text.find("PRN:CREDITMEMO"), std::string::npos);
}

}  // namespace
