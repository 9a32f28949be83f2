// The larger picture window and the size grip in its corner.
#include <fstream>

#include "routines/utilclasses/grab_corner.h"
#include "tables/utilities/utilities.h"
#include "tests/tables_inventory/stock_fixture.h"

using namespace stock_test;
using rt::ui::headless::Driven;

namespace {

class PictureWindow : public StockFixture {
protected:
    Driven open(const std::string& picture) {
        rt::START([this, picture] {
            STO = {};
            STO.StockNo = "A1";
            STO.ItemPicture = picture;
            WIN_VIEWLARGERIMAGE();
            response = GLOBALRESPONSE;
            kept = rt::CLIP(STO.ItemPicture);
        });
        return ui->wait_window(picture);
    }
    int response = 0;
    std::string kept;
};

TEST_F(PictureWindow, ShowsThePicturePathAsCaptionEvenWhenItCannotBeRead) {
    for (std::string picture : {(dir_ / "pictures" / "missing hammer.jpg").string(), std::string("not a picture")}) {
        SCOPED_TRACE(picture);
        Driven w = open(picture);
        ASSERT_TRUE(w);
        EXPECT_EQ(w.caption(), picture);
        EXPECT_EQ(w.text("?IMAGE"), picture);
        // The picture fills the window; the grip sits in its corner as a picture of its own and
        // keeps its size on resizing.
        EXPECT_TRUE(w.find("?IMAGE")->fills);
        ASSERT_TRUE(w.has("?GRABCORNER"));
        EXPECT_TRUE(w.find("?GRABCORNER")->corner);
        EXPECT_FALSE(w.hidden("?GRABCORNER"));
        EXPECT_EQ(w.text("?GRABCORNER"), utilclasses::grab_corner_file());
        rt::ui::Input sized;
        sized.kind = rt::ui::Input::Kind::Resize;
        ASSERT_GT(rt::ui::post_input(w.id(), sized), 0u);
        ASSERT_TRUE(w.focus("?CLOSE"));  // taken after the resize
        EXPECT_EQ(w.find("?GRABCORNER")->width, GRABCORNERCLASS::kSize);
        EXPECT_EQ(w.find("?GRABCORNER")->height, GRABCORNERCLASS::kSize);
        ASSERT_TRUE(w.press("?CLOSE"));
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
        EXPECT_EQ(response, 1);
        EXPECT_EQ(kept, picture);  // the caller's item is as it was
    }
}

TEST(GrabCorner, ThreeLightAndDarkBandsRunFromTheBottomToTheRightEdge) {
    std::string xpm = utilclasses::grab_corner_xpm();
    std::vector<std::string> rows;
    for (size_t at = xpm.find("\"", xpm.find("s c #A0A0A0") + 12); at != std::string::npos; at = xpm.find('"', at + 22)) {
        if (xpm.compare(at + 21, 1, "\"") != 0) break;
        rows.push_back(xpm.substr(at + 1, 20));
    }
    ASSERT_EQ(rows.size(), 20u) << xpm;
    EXPECT_EQ(rows[19], "........wss.wss.wss.");
    EXPECT_EQ(rows[18], ".........wss.wss.wss");
    EXPECT_EQ(rows[10], ".................wss");
    EXPECT_EQ(rows[8], "...................w");  // only the outermost light line reaches this high
    for (int y = 0; y < 8; ++y) EXPECT_EQ(rows[y], std::string(20, '.')) << y;
    // The file the image control shows holds the same picture.
    std::ifstream in(utilclasses::grab_corner_file());
    std::string file((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(file, xpm);
}

}  // namespace
