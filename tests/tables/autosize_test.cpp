// Fitting a list column to its widest text, measured at four units a character (no presenter).
#include <gtest/gtest.h>

#include "platform/rt/ui/presenter.h"
#include "platform/rt/ui/window.h"
#include "tables/frame/autosize.h"

using rt::ui::ControlKind;

namespace {

struct Fit {
    const char* format;
    rt::ui::Queue rows;
    int column;
    int expected;
};

TEST(AutoSize, ColumnsFitTheirWidestTextHeaderIncluded) {
    rt::ui::set_presenter(nullptr);
    const Fit cases[] = {
        // A value wider than the header: its width + 2 x indent + 1.
        {"30L(2)|M~Id~@s20@", {{"ABCDEFGHIJ"}, {"AB"}}, 1, 40 + 4 + 1},
        // The header widest: its width + 2.
        {"30L(2)|M~Identifier~@s20@", {{"AB"}}, 1, 40 + 2},
        // Header indents count twice.
        {"30L|M~Identifier~L(3)@s20@", {}, 1, 40 + 2 + 6},
        // An icon column is one icon wider than its text.
        {"30L|MI~~@s5@", {{"ABC", "1"}}, 1, 12 + tables::AutoSizeListBoxClass::kIconWidth + 1},
        // Pictures apply before measuring.
        {"30R|M~N~@n10.2@", {{"1234.5"}}, 1, 32 + 1},
        // A blank header over an empty list keeps its width (0 could never be widened again).
        {"30L|M~~@s5@", {}, 1, 30},
        // Fixed (not resizable) columns are left alone.
        {"30L|~Identifier~@s20@", {{"AB"}}, 1, 30},
    };
    for (const auto& c : cases) {
        rt::ui::Window w("Fit");
        int list = w.add(ControlKind::List, "?LIST");
        ASSERT_TRUE(w.set_format(list, c.format)) << c.format;
        rt::ui::Queue rows = c.rows;
        w.from(list, &rows);
        tables::AutoSizeListBoxClass fit;
        fit.AddListBox(w, list, &rows);
        fit.ResizeColumn(list, c.column);
        EXPECT_EQ(w.control(list)->columns.columns[size_t(c.column - 1)].width, c.expected) << c.format;
        EXPECT_TRUE(w.alerted(rt::Key::MouseLeft2, list));
    }
}

TEST(AutoSize, AGroupTakesTheSumOfItsColumnsAndNothingHappensUninitialised) {
    rt::ui::set_presenter(nullptr);
    rt::ui::Window w("Fit");
    int list = w.add(ControlKind::List, "?LIST");
    ASSERT_TRUE(w.set_format(list, "[10L|M~A~@s10@30L|M~B~@s20@](60)|~Who~11R~Qty~@n6@"));
    rt::ui::Queue rows{{"ABCDEFGHIJ", "B", "1"}};
    tables::AutoSizeListBoxClass fit;
    fit.ResizeColumn(list, 1);  // not initialised: nothing
    EXPECT_EQ(w.control(list)->columns.columns[0].width, 10);
    EXPECT_FALSE(fit.TakeEvent());
    fit.AddListBox(w, list, &rows);
    fit.ResizeColumn(list, 1);
    EXPECT_EQ(w.control(list)->columns.columns[0].width, 41);
    EXPECT_EQ(w.control(list)->columns.groups[0].width, 41 + 30);
    fit.Kill();
    EXPECT_FALSE(fit.Initialized());
}

}  // namespace
