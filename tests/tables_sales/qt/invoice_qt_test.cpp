// An invoice entered through the Qt presenter (offscreen): customer typed, one line added in the
// line form, saved; the stock and the customer's balance read back from the files.
#include "tests/qtui/support.h"
#include "tests/tables/fixture.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"

#include <cstdlib>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/globals/globals.h"
#include "tables/sales/invoice_windows.h"

using namespace qtui_test;

namespace {

void type(qtui::WindowView* v, const std::string& name, const QString& text) {
    auto* e = child<QLineEdit>(v, name);
    ASSERT_NE(e, nullptr) << name;
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
}

void click(qtui::WindowView* v, const std::string& name) {
    auto* b = child<QPushButton>(v, name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(wait_for([&] { return b->isEnabled(); })) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

class InvoiceQt : public tables_test::TablesFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        TablesFixture::SetUp();
        presenter();
        add_customers({{"C1", "Carter", "Cy"}});
        STO = {};
        STO.StockNo = "S1";
        STO.AmountInStock = 5;
        STO.Retail = 10;
        ASSERT_TRUE(test_posting::add_stock_item(STO));
        ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "");
    }
    void TearDown() override {
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        TablesFixture::TearDown();
    }
};

TEST_F(InvoiceQt, EnterAndSaveAnInvoice) {
    rt::START([] {
        GLO.NEWINVOICE = 1;
        UPD_INVOICE();
    });
    qtui::WindowView* inv = wait_view("Add an Invoice...");
    ASSERT_NE(inv, nullptr);
    type(inv, "?INV:CUSTOMERNO", "C1");
    click(inv, "?INSERT");
    qtui::WindowView* line = wait_view("Add Items to the Invoice...");
    ASSERT_NE(line, nullptr);
    type(line, "?DEC:STOCKNO", "S1");
    type(line, "?DEC:QUANTITY", "2");
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR")) {
        line->frame()->grab().save(QString(dir) + "/invoice_line.png");
        inv->frame()->grab().save(QString(dir) + "/invoice_form.png");
    }
    // Each prompt stands beside its own control, not after the row before it.
    auto prompt_of = [&](const std::string& name) -> QString {
        for (auto* l : line->content()->findChildren<QLabel*>())
            if (l->buddy() == child<QWidget>(line, name)) return l->text();
        return {};
    };
    EXPECT_EQ(prompt_of("?DEC:COST"), "Cost:");
    EXPECT_EQ(prompt_of("?DEC:PRICE:2"), "Item Price:");
    EXPECT_EQ(prompt_of("?DEC:PRICE"), "Select Price:");
    click(line, "?OK");
    click(line, "?CANCEL");
    ASSERT_TRUE(wait_for([&] { return wait_view("Add an Invoice...") == inv; }));
    click(inv, "?OK");
    ASSERT_TRUE(wait_for([] { return rt::running_threads() == 0; }));

    ACCESS_STOCK->Open();
    STO.StockNo = "S1";
    ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
    EXPECT_EQ(STO.AmountInStock, 3);
    ACCESS_STOCK->Close();
    ACCESS_CUSTOMER->Open();
    CUS.CustomerNo = "C1";
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
    EXPECT_EQ(CUS.Balance, 20);
    ACCESS_CUSTOMER->Close();
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
}

// The quantity typed for one line is that line's: the next line, in this invoice and the next,
// starts at the company's default, whether the line was saved by its button or by Enter.
TEST_F(InvoiceQt, AFreshLineStartsAtTheDefaultQuantity) {
    ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
    SET = {};
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
    SET.QUANTITY = 1;
    ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
    ACCESS_SETUP->Close();
    auto quantity = [](qtui::WindowView* v) {
        auto* e = child<QLineEdit>(v, "?DEC:QUANTITY");
        return e ? e->text().trimmed().toStdString() : std::string("no field");
    };
    for (bool by_enter : {false, true}) {
        SCOPED_TRACE(by_enter ? "saved by Enter" : "saved by its button");
        // The form of an invoice before (this test's or another's) is gone first.
        ASSERT_TRUE(wait_for([] { return !presenter().find("Add an Invoice..."); }));
        rt::START([] {
            GLO.NEWINVOICE = 1;
            UPD_INVOICE();
        });
        qtui::WindowView* inv = wait_view("Add an Invoice...");
        ASSERT_NE(inv, nullptr);
        type(inv, "?INV:CUSTOMERNO", "C1");
        click(inv, "?INSERT");
        qtui::WindowView* line = wait_view("Add Items to the Invoice...");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(quantity(line), "1.00");
        type(line, "?DEC:STOCKNO", "S1");
        auto* q = child<QLineEdit>(line, "?DEC:QUANTITY");
        ASSERT_NE(q, nullptr);
        q->setFocus();
        q->selectAll();
        QTest::keyClicks(q, "2");
        if (by_enter) QTest::keyClick(q, Qt::Key_Return);
        else click(line, "?OK");
        auto* cancel = child<QPushButton>(line, "?CANCEL");
        ASSERT_TRUE(wait_for([&] { return cancel && cancel->text() == "&Close"; }));
        QTest::qWait(200);
        // The form stays for the next line.
        EXPECT_EQ(quantity(line), "1.00");
        click(line, "?CANCEL");
        ASSERT_TRUE(wait_for([&] { return wait_view("Add an Invoice...") == inv; }));
        click(inv, "?INSERT");
        line = wait_view("Add Items to the Invoice...");
        ASSERT_NE(line, nullptr);
        QTest::qWait(200);
        EXPECT_EQ(quantity(line), "1.00");
        // A double click, to type over what the field holds, recalls the line saved last (the
        // forms' history); what is typed then replaces it.
        q = child<QLineEdit>(line, "?DEC:QUANTITY");
        q->setFocus();
        QTest::mouseDClick(q, Qt::LeftButton);
        ASSERT_TRUE(wait_for([&] { return quantity(line) == "2.00"; }));
        QTest::keyClicks(q, "4");
        QTest::keyClick(q, Qt::Key_Tab);
        // The screen may show the value before the typed one for a moment: wait for the form's.
        EXPECT_TRUE(wait_for([&] { return quantity(line) == "4.00"; })) << quantity(line);
        click(line, "?CANCEL");
        ASSERT_TRUE(wait_for([&] { return wait_view("Add an Invoice...") == inv; }));
        click(inv, "?OK");
        ASSERT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
    }
    // And in the next invoice.
    ASSERT_TRUE(wait_for([] { return !presenter().find("Add an Invoice..."); }));
    rt::START([] {
        GLO.NEWINVOICE = 1;
        UPD_INVOICE();
    });
    qtui::WindowView* inv = wait_view("Add an Invoice...");
    ASSERT_NE(inv, nullptr);
    type(inv, "?INV:CUSTOMERNO", "C1");
    click(inv, "?INSERT");
    qtui::WindowView* line = wait_view("Add Items to the Invoice...");
    ASSERT_NE(line, nullptr);
    QTest::qWait(200);
    EXPECT_EQ(quantity(line), "1.00");
    click(line, "?CANCEL");
    ASSERT_TRUE(wait_for([&] { return wait_view("Add an Invoice...") == inv; }));
    click(inv, "?CANCEL");
    ASSERT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
}

}  // namespace
