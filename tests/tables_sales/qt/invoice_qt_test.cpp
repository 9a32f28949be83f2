// An invoice entered through the Qt presenter (offscreen): customer typed, one line added in the
// line form, saved; the stock and the customer's balance read back from the files.
#include "tests/qtui/support.h"
#include "tests/tables/fixture.h"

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
        ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
        STO = {};
        STO.StockNo = "S1";
        STO.AmountInStock = 5;
        STO.Retail = 10;
        ASSERT_EQ(ACCESS_STOCK->Insert(), abc::Level::Benign);
        ACCESS_STOCK->Close();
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
}

}  // namespace
