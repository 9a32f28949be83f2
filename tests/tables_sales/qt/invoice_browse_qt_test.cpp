// The invoice browse shown by the Qt presenter (offscreen) over a real data folder: an invoice
// voided through the window, checked against stock, serial numbers, ledger and balance.
#include "tests/qtui/support.h"
#include "tests/tables/fixture.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "tables/sales/invoice_browse.h"
#include "postings/sales.h"

using namespace qtui_test;
using namespace tables::sales;
using namespace postings::sales;

namespace {

// Posts an invoice through the support helpers, voids it by clicking in the browse window, then
// reads the records back from the data folder. The browse runs on a thread of its own, so the test
// polls with wait_view, wait_box and wait_for instead of expecting a result right after a click.
// Record buffers are shared: the test sets a key field in STO, CUS or INV, and fetch fills that
// buffer. TearDown closes the windows and waits for their threads before the base fixture goes.
class InvoiceBrowseQt : public tables_test::TablesFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        TablesFixture::SetUp();
        presenter();
        add_customers({{"C1", "Carter", "Cy"}});
        STO = {};
        STO.StockNo = "S1";
        STO.AmountInStock = 5;
        ASSERT_TRUE(test_posting::add_stock_item(STO));
        ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "");
    }
    void TearDown() override {
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        TablesFixture::TearDown();
    }
    // The caller puts the key value into the buffer first. The result is a copy, so a later fetch
    // into the same buffer leaves it unchanged.
    template <class R>
    R fetch(abc::FileManager* fm, R& buffer, const rt::file::Key& key) {
        fm->Open();
        EXPECT_EQ(fm->TryFetch(key), abc::Level::Benign);
        fm->Close();
        return buffer;
    }
};

TEST_F(InvoiceBrowseQt, VoidThroughTheWindow) {
    // Two of S1 at 10.00, saved as the invoice form saves them: 20.00 owed.
    InvoiceRecord doc{};
    doc.CustomerNo = "C1";
    doc.LName = "Carter";
    doc.Customer = "Carter, Cy";
    DescriptionRecord line{};
    line.StockNo = "S1";
    line.QUANTITY = 2;
    line.PRICE = 10;
    std::vector<DescriptionRecord> lines{line};
    ASSERT_NE(test_posting::post_invoice(doc, lines), 0);
    ASSERT_DOUBLE_EQ(doc.TOTALDUE, 20);
    CUS.CustomerNo = "C1";
    ASSERT_NEAR(fetch(ACCESS_CUSTOMER, CUS, CUS_CustomerNo_Key).Balance, 20, 1e-9);
    STO.StockNo = "S1";
    // 5 on hand less the 2 sold.
    ASSERT_DOUBLE_EQ(fetch(ACCESS_STOCK, STO, STO_StockNo_Key).AmountInStock, 3);

    rt::START(BRW_INVOICE);
    qtui::WindowView* v = wait_view("Invoices...");
    ASSERT_NE(v, nullptr);
    v->frame()->resize(1400, 800);
    QTableView* list = v->table("?LIST");
    ASSERT_NE(list, nullptr);
    // selectRow(0) needs the row to be loaded already.
    ASSERT_TRUE(wait_for([&] { return list->model()->rowCount() == 1; }));
    list->setFocus();
    list->selectRow(0);
    auto* void_button = child<QPushButton>(v, "?VOIDBUTTON");
    ASSERT_NE(void_button, nullptr);
    // Qt delivers no click to a disabled button, so the press has to wait until the selection has
    // enabled it.
    ASSERT_TRUE(wait_for([&] { return void_button->isEnabled(); }));
    QTest::mouseClick(void_button, Qt::LeftButton);
    QMessageBox* box = wait_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "Do you wish to Void this Invoice?");
    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    // The disabled button is the sign that the void went through; the files are read only after
    // it.
    EXPECT_TRUE(wait_for([&] { return !void_button->isEnabled(); }));

    STO.StockNo = "S1";
    // The 2 sold are back: 3 + 2 = 5.
    EXPECT_DOUBLE_EQ(fetch(ACCESS_STOCK, STO, STO_StockNo_Key).AmountInStock, 5);
    CUS.CustomerNo = "C1";
    EXPECT_NEAR(fetch(ACCESS_CUSTOMER, CUS, CUS_CustomerNo_Key).Balance, 0, 1e-9);
    INV.InvoiceNo = doc.InvoiceNo;
    EXPECT_EQ(fetch(ACCESS_INVOICE, INV, INV_InvoiceNo_Key).VoidInvoice, 1);
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
}

}  // namespace
