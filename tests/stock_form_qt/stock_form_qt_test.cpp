// The stock form shown by the Qt presenter over a real data folder, with its picture.
#include "tests/qtui/support.h"
#include "tests/tables/fixture.h"

#include <QComboBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "tables/inventory/update_stock.h"

using namespace qtui_test;

namespace {

// Gives each test a picture file, a file that is no picture, and one stock item, CH-100, that
// names the good picture. The tests then run the real form on a thread of its own and read its
// widgets from the test's thread, so nearly every look at a widget is a wait.
class StockFormQt : public tables_test::TablesFixture {
protected:
    // The tests look for real Qt widgets, which a headless run would not give them.
    bool use_headless() const override { return false; }
    void SetUp() override {
        TablesFixture::SetUp();
        presenter();
        std::filesystem::create_directories("data/pic");
        // 160 x 120 is a 4:3 picture, small enough that the larger view has to scale it up to fill
        // its window.
        QImage chair(160, 120, QImage::Format_RGB32);
        chair.fill(QColor(250, 240, 210));
        QPainter p(&chair);
        p.setBrush(QColor(140, 80, 30));
        p.drawRect(40, 20, 20, 60);
        p.drawRect(40, 70, 80, 12);
        p.drawRect(40, 82, 8, 30);
        p.drawRect(112, 82, 8, 30);
        // Painting ends before the save, so that the file holds the finished chair.
        p.end();
        ASSERT_TRUE(chair.save("data/pic/chair.png"));
        // A file of a kind no plug-in may read here.
        std::ofstream("data/pic/old.pcx") << "not really a picture";

        ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
        STO = {};
        STO.StockNo = "CH-100";
        STO.PartNo = "OAK-7";
        STO.Manufactur = "Woodworks";
        STO.Vendor = "Acme Supply";
        STO.ShortDescription = "Oak chair";
        STO.Description = "Solid oak dining chair with a straight back.";
        STO.Location = "A-3";
        STO.DateAdded = rt::TODAY();
        STO.Catagory = "Chairs";
        STO.SubCatagory = "Dining";
        STO.AmountInStock = 12;
        STO.MinAmount = 4;
        STO.MaxAmount = 30;
        STO.Cost = 41.5;
        STO.Retail = 89;
        STO.Retail2 = 79;
        STO.Price1 = "Retail";
        STO.Price2 = "Dealer";
        STO.Taxable = 1;
        // The path is relative to the current directory, and the larger view's window is later
        // found by this same text as its caption.
        STO.ItemPicture = "data/pic/chair.png";
        STO.Picture = "I";
        ASSERT_EQ(ACCESS_STOCK->Insert(), abc::Level::Benign);
        ACCESS_STOCK->Close();
    }
    // The form's thread has to end before the base class tears its part down. The wait is an
    // EXPECT, so the base TearDown still runs when a thread does not end in time.
    void TearDown() override {
        presenter().close_all();
        EXPECT_TRUE(wait_for([] { return rt::running_threads() == 0; }));
        TablesFixture::TearDown();
    }
};

// Returns as soon as the thread is started; callers wait for the window themselves. The number is
// captured by value because the caller's string may be gone before the thread reads it.
void open_item(const std::string& no) {
    rt::START([no] {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = no;
        ACCESS_STOCK->Fetch(STO_StockNo_Key);
        // UPD_INVENTORY takes no arguments: the fetched record and this request are set up for it
        // beforehand.
        GLOBALREQUEST = 2;
        UPD_INVENTORY();
        ACCESS_STOCK->Close();
    });
}

TEST_F(StockFormQt, ShowsTheItemAndItsPicture) {
    open_item("CH-100");
    qtui::WindowView* f = wait_view("Change an Inventory Item...");
    ASSERT_NE(f, nullptr);
    f->frame()->resize(820, 760);
    auto* stock_no = child<QLineEdit>(f, "?STO:STOCKNO");
    ASSERT_NE(stock_no, nullptr);
    // The window can be found before its fields are filled, so the text is polled; trimmed() keeps
    // padding out of the comparison.
    EXPECT_TRUE(wait_for([&] { return stock_no->text().trimmed() == "CH-100"; })) << stock_no->text().toStdString();
    auto* on_hand = child<QLineEdit>(f, "?STO:AMOUNTINSTOCK");
    ASSERT_NE(on_hand, nullptr);
    EXPECT_EQ(on_hand->text().trimmed(), "12.00");
    auto* picture = child<QLabel>(f, "?IMAGE1");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(wait_for([&] { return !picture->pixmap().isNull(); }));
    auto* category = child<QComboBox>(f, "?STO:CATAGORY");
    ASSERT_NE(category, nullptr);
    EXPECT_TRUE(wait_for([&] { return category->currentText() == "Chairs"; })) << category->currentText().toStdString();
    // A picture of the window is written only when the variable names a folder; the test's result
    // does not depend on it.
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR"))
        f->frame()->grab().save(QString(dir) + "/stock_form.png");
    auto* tabs = child<QTabWidget>(f, "?CURRENTTAB");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    auto* price = child<QLineEdit>(f, "?STO:RETAIL");
    ASSERT_NE(price, nullptr);
    // The price counts only once its tab is in front, hence isVisible(). The stored 89 is shown
    // with three decimals, as "89.000".
    EXPECT_TRUE(wait_for([&] { return price->isVisible() && price->text().trimmed() == "89.000"; }))
        << price->text().toStdString();
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR"))
        f->frame()->grab().save(QString(dir) + "/stock_form_prices.png");
    QTest::mouseClick(child<QPushButton>(f, "?CANCEL"), Qt::LeftButton);
    // The first window's view is gone before the second is looked for.
    ASSERT_TRUE(wait_for([] { return rt::running_threads() == 0 && !presenter().find("Change an Inventory Item..."); }));

    // A picture that cannot be read here says so on the control instead of showing nothing.
    ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
    STO.StockNo = "CH-100";
    // The whole record is read first, so that the update changes the picture's path and leaves the
    // other fields as stored.
    ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
    STO.ItemPicture = "data/pic/old.pcx";
    ASSERT_EQ(ACCESS_STOCK->Update(), abc::Level::Benign);
    ACCESS_STOCK->Close();
    open_item("CH-100");
    // The pointers from the first window are stale now; f and picture are looked up again before
    // use.
    f = wait_view("Change an Inventory Item...");
    ASSERT_NE(f, nullptr);
    picture = child<QLabel>(f, "?IMAGE1");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(wait_for([&] { return picture->text().contains("old.pcx"); })) << picture->text().toStdString();
    EXPECT_TRUE(picture->pixmap().isNull());
    // Which formats Qt reads depends on its installed plug-ins, so this wording is expected only
    // where none reads PCX. With such a plug-in the two checks above still apply, since the file
    // holds plain text.
    if (!QImageReader::supportedImageFormats().contains("pcx")) {
        EXPECT_TRUE(picture->text().startsWith("PCX pictures cannot be shown here")) << picture->text().toStdString();
    }
    QTest::mouseClick(child<QPushButton>(f, "?CANCEL"), Qt::LeftButton);
}

// "Display Larger": the picture fills its window and follows it as the clerk makes the window
// larger; the grab corner stays in the bottom right corner at its 20 x 20 pixels.
TEST_F(StockFormQt, TheLargerPictureFillsItsWindowWithTheGripInTheCorner) {
    // No form of an earlier test is still on its way out.
    ASSERT_TRUE(wait_for([] { return !presenter().find("Change an Inventory Item..."); }));
    open_item("CH-100");
    qtui::WindowView* f = wait_view("Change an Inventory Item...");
    ASSERT_NE(f, nullptr);
    // The form has shown its item before the clerk presses the button (the widgets as shown then).
    QPushButton* larger = nullptr;
    // Both widgets are looked up again on each try, and larger keeps the last one found, which is
    // the one clicked below.
    ASSERT_TRUE(wait_for([&] {
        auto* stock_no = child<QLineEdit>(f, "?STO:STOCKNO");
        larger = child<QPushButton>(f, "?LARGEVIEWBUTTON");
        return stock_no && stock_no->text().trimmed() == "CH-100" && larger && larger->isVisible() && larger->isEnabled();
    }));
    QTest::mouseClick(larger, Qt::LeftButton);
    qtui::WindowView* v = wait_view("data/pic/chair.png");
    ASSERT_NE(v, nullptr);
    auto* image = child<QLabel>(v, "?IMAGE");
    auto* grip = child<QLabel>(v, "?GRABCORNER");
    ASSERT_NE(image, nullptr);
    ASSERT_NE(grip, nullptr);
    // The second, larger size shows that the picture and the grip follow a resize, not just the
    // first layout.
    for (QSize size : {QSize(640, 520), QSize(960, 760)}) {
        SCOPED_TRACE(size.width());
        v->frame()->resize(size);
        // The 4:3 picture as large as its room allows, past the thumbnail it once was.
        EXPECT_TRUE(wait_for([&] {
            // Only one side has to fill the room, as the proportions are kept: in a room of 600 x
            // 400 a 4:3 picture is about 533 x 400. One pixel is allowed for rounding.
            const QSize shown = image->pixmap().size(), room = image->contentsRect().size();
            return shown.width() > 240 && (shown.width() >= room.width() - 1 || shown.height() >= room.height() - 1);
        })) << image->pixmap().width() << " x " << image->pixmap().height();
        // Without this, a picture filling a label that had stayed small could pass.
        EXPECT_GT(image->height(), v->content()->height() / 2);
        EXPECT_TRUE(wait_for([&] {
            const QWidget* content = v->content();
            // In a content area of 640 x 480 the grip belongs at (620, 460).
            return grip->geometry() == QRect(content->width() - 20, content->height() - 20, 20, 20);
        })) << grip->geometry().x() << ", " << grip->geometry().y() << " " << grip->width() << " x " << grip->height();
        EXPECT_TRUE(grip->isVisible());
    }
    if (const char* dir = std::getenv("APP_SCREENSHOT_DIR")) v->frame()->grab().save(QString(dir) + "/larger_picture.png");
    QTest::mouseClick(child<QPushButton>(v, "?CLOSE"), Qt::LeftButton);
    ASSERT_TRUE(wait_for([] { return !presenter().find("data/pic/chair.png"); }));
    // Nothing waits for the form here; TearDown waits for its thread to end.
    QTest::mouseClick(child<QPushButton>(f, "?CANCEL"), Qt::LeftButton);
}

}  // namespace
