// The report setup form shown by the Qt presenter: the printer list and the font dialog.
#include "tests/qtui/support.h"
#include "tests/tables/fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "platform/rt/print/printer.h"
#include "tables/setup/setup.h"

using namespace qtui_test;

namespace {

// Runs the report setup form through real Qt widgets. SetUp installs a backend with two printers
// and stores record 1 with a 10-point font. The test starts UPD_SETREP on its own thread, works
// the form with mouse clicks and widget calls, then fetches the record again to see what was
// saved. Results arrive from another thread, so widget states are polled with wait_for. TearDown
// needs that thread gone before it drops the backend and the tables.
class ReportSetupQt : public tables_test::TablesFixture {
protected:
    bool use_headless() const override { return false; }
    void SetUp() override {
        TablesFixture::SetUp();
        presenter();
        rt::print::OutputBackend b;
        b.printers = [] {
            return std::vector<rt::print::PrinterInfo>{{"Office", "Room 2", "", false}, {"Labels", "usb", "", true}};
        };
        rt::print::set_output_backend(std::move(b));
        ASSERT_EQ(ACCESS_SETREP->Open(), abc::Level::Benign);
        SER = {};
        SER.RECORDNO = 1;
        SER.SETFONTS = 1;
        SER.TYPEFACE = "Sans";
        SER.FONTSIZE = 10;
        SER.FONTSTYLE = 400;
        ASSERT_EQ(ACCESS_SETREP->Insert(), abc::Level::Benign);
        ACCESS_SETREP->Close();
    }
    void TearDown() override {
        // Closing the windows lets the form threads end; the wait must come before the backend is
        // reset, since a running form could still ask it for printers.
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        rt::print::set_output_backend({});
        TablesFixture::TearDown();
    }
};

// Polls the application's widgets until a visible font dialog turns up. Returns null when the wait
// runs out, so the caller must check it.
QFontDialog* wait_font_dialog() {
    QFontDialog* found = nullptr;
    wait_for([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QFontDialog*>(w); d && d->isVisible()) found = d;
        return found != nullptr;
    });
    return found;
}

TEST_F(ReportSetupQt, ListsThePrintersAndTakesAFontFromTheDialog) {
    rt::START(UPD_SETREP);
    qtui::WindowView* v = wait_view("Setup Reports...");
    ASSERT_NE(v, nullptr);
    auto* tabs = v->frame()->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    auto* paper = child<QComboBox>(v, "?SER:PAPERPRINTER");
    ASSERT_NE(paper, nullptr);
    EXPECT_TRUE(wait_for([&] { return paper->count() == 2; })) << paper->count();
    EXPECT_EQ(paper->itemText(1).trimmed().toStdString(), "Labels");
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR"))
        v->frame()->grab().save(QString(dir) + "/report_setup_printers.png");

    tabs->setCurrentIndex(2);
    auto* fonts = child<QPushButton>(v, "?FONTBUTTON");
    auto* size = child<QLineEdit>(v, "?SER:FONTSIZE");
    ASSERT_NE(fonts, nullptr);
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(wait_for([&] { return fonts->isEnabled(); }));
    QTest::mouseClick(fonts, Qt::LeftButton);
    QFontDialog* dlg = wait_font_dialog();
    ASSERT_NE(dlg, nullptr);
    QFont chosen = dlg->currentFont();
    // 14 differs from the stored 10, so a 14 in the form can come only from the dialog.
    chosen.setPointSize(14);
    dlg->setCurrentFont(chosen);
    dlg->accept();
    EXPECT_TRUE(wait_for([&] { return size->text().trimmed() == "14"; })) << size->text().toStdString();

    auto* ok = child<QPushButton>(v, "?OK");
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    // The thread must have ended before the record is fetched, or the save might still be under
    // way.
    EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
    ACCESS_SETREP->Open();
    SER.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETREP->Fetch(SER_RecordNo_Key), abc::Level::Benign);
    EXPECT_EQ(SER.FONTSIZE, 14);
    ACCESS_SETREP->Close();
}

}  // namespace
