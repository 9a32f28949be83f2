// Two report controls on one line that must not print over each other.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rt/print/fonts.h"
#include "platform/rt/print/report.h"
#include "routines/utilclasses/fieldoverflow.h"

namespace {

// Builds a report band with two text controls on one line, the right one starting inside the left
// one's width, for tests of how overlaps are settled. A test pairs the controls, names the primary
// one and calls RESIZE, which takes the overlap away from the other. The members refer to one
// another and are initialised from top to bottom, so their order must stay: report, band, then
// controls.
struct Line {
    rt::print::Report report{"Test"};
    rt::print::Band& band = report.detail("Detail", 200);
    rt::print::Control& left = band.add_string("?Left", 100, 0, 2000, 200);
    rt::print::Control& right = band.add_string("?Right", 1000, 0, 500, 200);
    int width_of(const std::string& s) {
        // Measures in the control's own font; adding 0.5 before the cast rounds to the nearest
        // unit.
        return int(rt::print::text_width(left.font().face, left.font().style, left.font().size, s) + 0.5);
    }
};

TEST(FieldOverflow, OverlapTakenFromTheOtherControl) {
    const std::string text = "A rather long customer name that runs on";
    for (bool left_primary : {true, false}) {
        Line l;
        l.left.set_text(text);
        // The overlap is the left edge plus text width plus a gap of 72, less the right control's
        // edge. A text 1200 wide gives 100 + 1200 + 72 - 1000 = 372, so the right control would
        // move to 1372 and keep a width of 128.
        const int d = 100 + l.width_of(text) + 72 - 1000;
        ASSERT_GT(d, 0);
        RPTFLDOVRCLASS o;
        o.INIT(l.report);
        o.ADDPAIR(l.right, l.left, left_primary ? &l.left : &l.right);  // either order
        ASSERT_EQ(o.RPTFLDPAIRQ->size(), 1u);
        // The pair is sorted by position on the line, so the left control is found whichever way
        // round it was passed.
        EXPECT_EQ((*o.RPTFLDPAIRQ)[0].LFEQ, &l.left);
        o.RESIZE();
        if (left_primary) {
            EXPECT_EQ(l.right.x(), 1000 + d);
            EXPECT_EQ(l.right.width(), 500 - d);
            EXPECT_EQ(l.left.width(), 2000);
        } else {
            // With the right control as primary, the left one is cut by the overlap and the right
            // one stays where it is.
            EXPECT_EQ(l.left.width(), 2000 - d);
            EXPECT_EQ(l.right.x(), 1000);
        }
        l.left.set_text("Short");  // every resize starts from the designed places
        o.RESIZE();
        EXPECT_EQ(l.right.x(), 1000);
        EXPECT_EQ(l.right.width(), 500);
        EXPECT_EQ(l.left.width(), 2000);
    }
}

TEST(FieldOverflow, PairsAndJustification) {
    Line l;
    rt::print::Control& third = l.band.add_string("?Third", 3000, 0, 100, 200);
    RPTFLDOVRCLASS o;
    o.INIT(l.report);
    o.ADDPAIR(l.left, l.right, &third);  // neither: the first is the primary
    EXPECT_EQ((*o.RPTFLDPAIRQ)[0].PRIMARYFEQ, &l.left);
    o.ADDPAIR(l.left, third, &l.left);  // same primary: replaces the pair
    ASSERT_EQ(o.RPTFLDPAIRQ->size(), 1u);
    EXPECT_EQ((*o.RPTFLDPAIRQ)[0].RFEQ, &third);
    // The stored pair has the left control as its primary, so this call finds nothing to resize.
    o.RESIZE(l.right);  // no pair of that primary: nothing

    int32_t code = -1;
    l.right.right();
    RPTFLDOVRCLASS::SAVEJUSTIFICATION(l.right, code);
    // Code 1 is right and 4 is centre; a code that is not known leaves the control as it was.
    EXPECT_EQ(code, 1);
    RPTFLDOVRCLASS::SETJUSTIFICATION(l.right, 3);  // no such code: unchanged
    EXPECT_EQ(l.right.just(), rt::print::Just::Right);
    RPTFLDOVRCLASS::SETJUSTIFICATION(l.right, 4);
    EXPECT_EQ(l.right.just(), rt::print::Just::Center);
    o.KILL();
    // KILL leaves the pointer null, so the pair list can be used only between INIT and KILL.
    EXPECT_EQ(o.RPTFLDPAIRQ, nullptr);
}

}  // namespace
