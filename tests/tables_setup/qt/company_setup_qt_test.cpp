// The company setup form shown by the Qt presenter over a real data folder.
#include "tests/qtui/support.h"
#include "tests/tables/fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "tables/setup/setup.h"

using namespace qtui_test;

namespace {

// Shows the setup form in real Qt widgets instead of the headless layer, over a setup record
// filled in beforehand. The form runs on its own thread and its state reaches the widgets with a
// delay, so the test polls for most results. It then picks another currency symbol, presses OK and
// reads the record back once no form thread is left.
class CompanySetupQt : public tables_test::TablesFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        TablesFixture::SetUp();
        presenter();
        // Record 1 must already exist, as it is fetched and updated here and not inserted.
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        SET.COMPANYNAME = "Harbour Supplies Ltd";
        SET.LASTNAME = "Moreau";
        SET.FIRSTNAME = "Claire";
        SET.ADDRESS = "12 Quay Street";
        SET.CITY = "Halifax";
        SET.STATE = "NS";
        SET.ZIPCODE = "B3J 1A1";
        SET.PHONENO = "902-555-0147";
        SET.EMAILADDRESS = "office@harbour.example";
        SET.DISPLAYCURRENCYTYPE = "x,xxx.xx";
        SET.DISPLAYCURRENCYSYMBOLOTHER = "\xE2\x82\xAC - Euro";
        SET.CURRENCYSYMBOL = "\xE2\x82\xAC";
        SET.DISPLAYTAXTYPE = "Canadian (GST/PST)";
        SET.REDLINECUSTOMER = 1;
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
    }
    void TearDown() override {
        // Windows are closed first so that their procedures can end, and the base tear-down comes
        // only after the threads are given time to finish, since they may still be using the data.
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        TablesFixture::TearDown();
    }
};

TEST_F(CompanySetupQt, ShowsTheStoredSetupAndTakesAnotherSymbol) {
    rt::START(UPD_SETUP);
    qtui::WindowView* v = wait_view("Setup Quorvix...");
    ASSERT_NE(v, nullptr);
    auto* company = child<QLineEdit>(v, "?SET:COMPANYNAME");
    ASSERT_NE(company, nullptr);
    // Trimmed because the text may be padded to the width of the field.
    EXPECT_TRUE(wait_for([&] { return company->text().trimmed() == "Harbour Supplies Ltd"; }))
        << company->text().toStdString();
    // The rules of the tax system have reached the window: Canadian wording.
    auto* state = child<QLabel>(v, "?SET:STATE:PROMPT");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(wait_for([&] { return state->text() == "PROV:"; })) << state->text().toStdString();
    // Pictures are saved only when this variable names a folder; an ordinary run writes none.
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR"))
        v->frame()->grab().save(QString(dir) + "/company_setup.png");

    auto* tabs = v->frame()->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    auto* symbol = child<QComboBox>(v, "?SET:DISPLAYCURRENCYSYMBOLOTHER");
    auto* typed = child<QLineEdit>(v, "?SET:CURRENCYSYMBOL");
    ASSERT_NE(symbol, nullptr);
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(wait_for([&] { return typed->text().trimmed() == QString::fromUtf8("\xE2\x82\xAC"); }));
    // The stored choice is a fixed symbol, so the entry must be locked as soon as the form is
    // shown, without any event from the user.
    EXPECT_TRUE(wait_for([&] { return !typed->isEnabled(); }));
    auto* rate = child<QLabel>(v, "?SET:CUSTOMERTAXRATE:PROMPT");
    ASSERT_NE(rate, nullptr);
    EXPECT_TRUE(wait_for([&] { return rate->text() == "Global PST Rate:"; })) << rate->text().toStdString();
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR"))
        v->frame()->grab().save(QString(dir) + "/company_setup_taxes.png");
    symbol->setCurrentText(QString::fromUtf8("\xC2\xA3 - Pound"));
    // Qt emits activated only when the user picks an item, not on setCurrentText, so the signal is
    // raised by hand; otherwise the form would not hear of the choice.
    QMetaObject::invokeMethod(symbol, "activated", Q_ARG(int, symbol->currentIndex()));
    EXPECT_TRUE(wait_for([&] { return typed->text().trimmed() == QString::fromUtf8("\xC2\xA3"); }))
        << typed->text().toStdString();
    auto* ok = child<QPushButton>(v, "?OK");
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    // No running thread means that the form has finished its work after OK, so the record can be
    // read.
    EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
    ACCESS_SETUP->Open();
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
    // The two UTF-8 bytes of the pound sign, taken from "£ - Pound", have replaced the stored euro
    // sign.
    EXPECT_EQ(rt::CLIP(SET.CURRENCYSYMBOL), "\xC2\xA3");
    ACCESS_SETUP->Close();
}

}  // namespace
