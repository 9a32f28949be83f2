// The clerk's utilities on the Qt presenter: customers exported and stock imported through the
// file dialog, and the backup as the program ends.
#include "tests/money_docs/qt/clerks_day_qt.h"

#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/zip/zip.h"
#include "routines/exchange/procedures.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

using namespace clerks_day_qt;
using namespace std::chrono_literals;

namespace {

// The file dialog up, answered with this file: it lies on the screen, above the window that
// opened it (when one did).
void answer_file_dialog(View* opener, const std::string& file) {
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(wait_for([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
        return dialog != nullptr;
    }));
    if (opener) {
        EXPECT_EQ(dialog->parentWidget(), opener->frame()) << dialog->windowTitle().toStdString();
    }
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(dialog->frameGeometry()));
    // The file's name typed where the dialog takes it, and Enter.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QString::fromStdString(file));
    QTest::keyClick(name, Qt::Key_Return);
}

// The customers written to a comma file, then stock read from one with a line it cannot take
// (its field list moved by the wheel): each run ends with a message above its window that says
// what it did; the export leaves only the file chosen; the new item gets what a new item's form
// gives it (taxed, as the setup taxes all items).
TEST_F(ClerksDayQt, ExportAndImportSayWhatTheyDid) {
    set_company([](SetUpRecord& s) { s.AUTOTAXITEM = 1; });
    const std::filesystem::path dir = std::filesystem::current_path() / "exchange";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string customers = (dir / "customers.csv").string();

    rt::START(WIN_EXPORTCUSTOMER);
    View* out = wait_view("Choose Fields for Export...");
    ASSERT_NE(out, nullptr);
    // The customer number is the first row, highlighted as the window opens.
    for (const char* caption : {"Customer #", "Last Name"}) {
        ASSERT_TRUE(wait_for([&] { return row_with(out, caption, "?ALLFIELDSLIST") >= 0; })) << caption;
        ASSERT_TRUE(choose_row(out, row_with(out, caption, "?ALLFIELDSLIST"), "?ALLFIELDSLIST"));
        ASSERT_TRUE(click(out, "?ADDBUTTON"));
    }
    ASSERT_TRUE(wait_for([&] { return row_count(out, "?EXPORTFIELDSLIST") == 2; }));
    const size_t written = expect_box("Export Completed", "OK");
    ASSERT_TRUE(click(out, "?OKBUTTON"));
    answer_file_dialog(out, customers);
    ASSERT_TRUE(answered(written));
    ASSERT_TRUE(closed("Choose Fields for Export..."));
    ASSERT_TRUE(settled());
    EXPECT_NE(box_text(written).find("1 record(s) written to " + customers + "."), std::string::npos) << box_text(written);
    EXPECT_EQ(owner_of(written), "Choose Fields for Export...");
    EXPECT_TRUE(box_on_screen(written));
    std::ifstream in(customers, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "\"C1\",\"Carter\"\r\n");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"customers.csv"});

    const std::string stock = (dir / "stock.csv").string();
    std::ofstream(stock, std::ios::binary) << "\"STO:StockNo\",\"STO:Description\",\"STO:Retail\"\r\n"
                                              "\"SAW20\",\"Saw\",20\r\n"
                                              "\"SAW30\",\"Big saw\",thirty\r\n";
    rt::START(WIN_IMPORTINVENTORY);  // the file is asked for before the window opens
    answer_file_dialog(nullptr, stock);
    View* assign = wait_view("Assign fields for Import...");
    ASSERT_NE(assign, nullptr);
    // The file's fields move by the wheel too, a row a notch.
    QTableView* fields = assign->table("?IMPORTFIELDSLIST");
    ASSERT_NE(fields, nullptr);
    ASSERT_TRUE(wait_for([&] { return row_count(assign, "?IMPORTFIELDSLIST") == 3; }));
    ASSERT_TRUE(choose_row(assign, 0, "?IMPORTFIELDSLIST"));
    const QPointF at(10, 10);
    QWheelEvent notch(at, fields->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -40), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(fields->viewport(), &notch);
    EXPECT_TRUE(wait_for([&] { return fields->selectionModel()->isRowSelected(1, {}); }));
    ASSERT_TRUE(click(assign, "?AUTOASSIGNBUTTON"));
    const size_t summary = expect_box("Import Not Complete", "OK");
    ASSERT_TRUE(click(assign, "?OKBUTTON"));
    ASSERT_TRUE(answered(summary));
    ASSERT_TRUE(closed("Assign fields for Import..."));
    ASSERT_TRUE(settled());
    EXPECT_NE(box_text(summary).find("1 record(s) added, 0 updated, 1 line(s) not imported."), std::string::npos)
        << box_text(summary);
    EXPECT_NE(box_text(summary).find("line 3"), std::string::npos) << box_text(summary);
    EXPECT_EQ(owner_of(summary), "Assign fields for Import...");
    EXPECT_TRUE(box_on_screen(summary));
    const StockRecord saw = item("SAW20");
    EXPECT_EQ(rt::CLIP(saw.StockNo), "SAW20");
    EXPECT_DOUBLE_EQ(saw.Retail, 20);
    EXPECT_EQ(saw.Taxable, 1);
    EXPECT_EQ(rt::CLIP(item("SAW30").StockNo), "");
}

// With "Backup Data Files when exiting Program." ticked, the program's end writes the day's
// archive of the data files in the window of the Utilities backup and says where it went: in
// the folder of the archive last backed up, never the data folder, else "eoy". A backup that
// cannot be written says why and leaves the setup as it was. With the box clear it writes nothing.
TEST_F(ClerksDayQt, ExitBacksUpTheDataFiles) {
    namespace fs = std::filesystem;
    int y = 0, m = 0, d = 0;
    rt::date_parts(rt::TODAY(), y, m, d);
    char day[16];
    std::snprintf(day, sizeof day, "%02d%02d%02d.zip", y % 100, m, d);
    const fs::path here = fs::current_path();
    fs::create_directories(here / "usb");
    // The archive the setup remembers as the last one backed up.
    auto last_backup = [this] {
        std::string out;
        read([&] {
            ACCESS_SETUP->Open();
            SET = {};
            SET.RECORDNO = 1;
            if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) == abc::Level::Benign) out = rt::CLIP(SET.DRIVELETTER);
            ACCESS_SETUP->Close();
        });
        return out;
    };
    const std::pair<std::string, fs::path> cases[] = {
        {"", here / "eoy" / day},                                      // never backed up
        {(here / "usb" / "old.zip").string(), here / "usb" / day},      // the last backup's folder
        {(here / "data" / "old.zip").string(), here / "eoy" / day},     // never into the data folder
        {(here / "gone" / "old.zip").string(), here / "eoy" / day},     // a folder no longer there
    };
    for (const auto& [last, archive] : cases) {
        SCOPED_TRACE(last);
        set_company([&last = last](SetUpRecord& s) {
            s.TURNOFFBACKUP = 1;
            s.DRIVELETTER = last;
        });
        fs::remove(archive);
        const size_t done = expect_box("Excuse me...", "OK");
        ASSERT_NE(rt::start_procedure("WIN:BACKUPONEXIT"), 0);
        ASSERT_TRUE(answered(done));
        ASSERT_TRUE(settled());
        EXPECT_NE(box_text(done).find("Your Data Files are Backed Up!"), std::string::npos) << box_text(done);
        EXPECT_NE(box_text(done).find(archive.string()), std::string::npos) << box_text(done);
        EXPECT_EQ(owner_of(done), "Backup Data Files...");
        EXPECT_TRUE(box_on_screen(done));
        zipkit::Reader r;
        std::string error;
        ASSERT_EQ(r.open(archive.string(), error), 0) << error;
        std::vector<std::string> entries;
        for (const auto& e : r.entries()) entries.push_back(e.name);
        EXPECT_NE(std::find(entries.begin(), entries.end(), "data/Customer.Tps"), entries.end());
        EXPECT_NE(std::find(entries.begin(), entries.end(), "data/Stock.Tps"), entries.end());
        r.close();
        EXPECT_EQ(last_backup(), archive.string());  // remembered, as the Utilities backup remembers it
        fs::remove(archive);
    }
    EXPECT_FALSE(fs::exists(here / "data" / day));

    // "eoy" is a file here: nothing can be written there, and the clerk is told.
    set_company([](SetUpRecord& s) { s.DRIVELETTER = ""; });
    fs::remove_all(here / "eoy");
    std::ofstream(here / "eoy") << "not a folder";
    const size_t failed = expect_box(" ", "OK");
    ASSERT_NE(rt::start_procedure("WIN:BACKUPONEXIT"), 0);
    ASSERT_TRUE(answered(failed));
    ASSERT_TRUE(settled());
    EXPECT_NE(box_text(failed).find("Error"), std::string::npos) << box_text(failed);
    EXPECT_EQ(last_backup(), "");
    fs::remove(here / "eoy");

    set_company([](SetUpRecord& s) { s.TURNOFFBACKUP = 0; });
    ASSERT_NE(rt::start_procedure("WIN:BACKUPONEXIT"), 0);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(fs::exists(here / "eoy" / day));
}

}  // namespace
