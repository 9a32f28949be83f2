// Message boxes of fixed kinds, the filter builder and dependent controls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/genutil.h"
#include "tests/utilclasses/scratch.h"

namespace fs = std::filesystem;
using G = VSGENUTILCLASS;

namespace {

// Checks static helpers that need no object: a builder that appends range conditions to a filter
// string, message boxes of fixed kinds, and calls that enable or disable controls by a value. The
// filter cases come from a table, the boxes are caught by a fixture that also supplies the answer,
// and the control cases use a window that is never opened.
TEST(AddToFilter, Table) {
    // Equal bounds become one equality and different ones a pair of limits joined by AND. For LONG
    // a bound of 0 means no limit, so 0 to 100 gives N<=100, yet 0 on both sides gives N=0.
    struct Case {
        // The high value can also carry a marker in place of a bound, in capitals or small
        // letters. The low value then becomes a MATCH pattern, with mode 1 for wildcards, 17 when
        // the type is UPPER, and 3 for soundex.
        const char *filter, *field, *low, *high, *type, *want;
    } cases[] = {
        {"", "F", "'NY'", "'NY'", "UPPER", "UPPER(F)='NY'"},
        {"", "F", "'ny'", "'ny'", "UPPER", "UPPER(F)='NY'"},
        {"UPPER(F)='NY'", "G", "'a'", "'m'", "", "UPPER(F)='NY' AND G>='a' AND G<='m'"},
        {"", "F", "''", "''", "STRING", ""},
        {"X=1", "F", "", "", "", "X=1"},
        {"", "N", "0", "100", "LONG", "N<=100"},
        {"", "N", "5", "0", "LONG", "N>=5"},
        {"", "N", "0", "0", "LONG", "N=0"},
        {"", "F", "'A*'", "'<<WILDCARDS>'", "", "MATCH(F,'A*',1)"},
        {"", "F", "'A*'", "'<<wildcards>'", "UPPER", "MATCH(F,'A*',17)"},
        {"", "F", "'SMITH'", "'<<SOUNDEX>'", "", "MATCH(F,'SMITH',3)"},
        {"", "F", "'it''s'", "", "", "F>='it''s'"},
        {"  X=1", "F", "'a'", "", "", "X=1 AND F>='a'"},
    };
    for (const auto& c : cases) {
        std::string f = c.filter;
        // True is expected even where the bounds are empty and the filter stays as it was; false
        // is kept for refused bounds.
        EXPECT_TRUE(G::ADDTOFILTER(f, c.field, c.low, c.high, c.type)) << c.want;
        EXPECT_EQ(f, c.want);
    }
}

TEST(AddToFilter, BoundsThatAreNotLiteralsAreRefused) {
    // A bound must be one whole number or one quoted string. A quote inside has to be doubled, so
    // 'it''s' passes in the table above while 'it's' fails here.
    for (const char* bad : {"1 OR 1=1", "'a' OR 'b'='b'", "CUS:Balance", "'unclosed", "'it's'", "1)"}) {
        std::string f = "X=1";
        EXPECT_FALSE(G::ADDTOFILTER(f, "F", bad, "", "")) << bad;
        EXPECT_FALSE(G::ADDTOFILTER(f, "F", "'a'", bad, "")) << bad;
        // The second call had a good low bound and a bad high one, so an unchanged filter shows
        // that no half-built condition is left behind.
        EXPECT_EQ(f, "X=1");
    }
}

// Setting answer decides which button the next box reports, counted from 1, with 0 for the close
// box. Boxes pile up in shown during a test, which is why later checks look at the last one.
class Messages : public ::testing::Test {
protected:
    scratch::Messages messages;
    std::vector<rt::MessageRequest>& shown = messages.shown;
    int& answer = messages.answer;
};

TEST_F(Messages, KindsButtonsAndAnswers) {
    G::MSGINFO("a|b", "Info");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, rt::Icon::Asterisk);
    EXPECT_EQ(shown[0].button_texts, std::vector<std::string>{"&OK"});
    G::MSGERROR("x", "Err");
    EXPECT_EQ(shown[1].icon, rt::Icon::Exclamation);

    answer = 1;
    // The button position is translated: Yes, button 1, returns 2, while No and the close box both
    // return 4. The default is button 2, so a bare Enter means No.
    EXPECT_EQ(G::MSGYN("Sure?", "Q"), 2);
    EXPECT_EQ(shown.back().button_texts, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_EQ(shown.back().default_button, 2);
    EXPECT_EQ(shown.back().icon, rt::Icon::Question);
    answer = 2;
    EXPECT_EQ(G::MSGYN("Sure?", "Q"), 4);
    answer = 0;  // closed with the close box
    EXPECT_EQ(G::MSGYN("Sure?", "Q"), 4);
    answer = 1;
    EXPECT_EQ(G::MSGWARN("Go?", "W"), 1);
    EXPECT_EQ(shown.back().button_texts, (std::vector<std::string>{"&OK", "Cancel"}));
    answer = 2;
    // Cancel is button 2 but comes back as 64, whereas OK stays 1.
    EXPECT_EQ(G::MSGWARN("Go?", "W"), 64);

    answer = 1;
    // The answer stays 1 through these five calls, so the differing strings come from the kind
    // number alone.
    EXPECT_EQ(G::MSG("t", "c", 0), "");
    EXPECT_EQ(G::MSG("t", "c", 1), "2");
    EXPECT_EQ(G::MSG("t", "c", 3), "Cancel");
    EXPECT_EQ(G::MSG("t", "c", 5), "1");
    EXPECT_EQ(G::MSG("t", "c", 9), "1");
    EXPECT_EQ(shown.back().icon, rt::Icon::None);
}

TEST_F(Messages, DebugOnlyWithADebugFile) {
    scratch::Folder folder{"genutil_debug"};
    G::MSGDEBUG("step 1");
    EXPECT_TRUE(shown.empty());
    // An empty file is enough, since its presence and not its content turns the messages on.
    std::ofstream("DEBUG.INI") << "";
    G::MSGDEBUG("step 2");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Debug");
    EXPECT_EQ(shown[0].text.rfind("step 2\r\nError:  ", 0), 0u);
}

TEST(Relies, ControlsFollowTheValue) {
    rt::ui::Window w;
    int check = w.add(rt::ui::ControlKind::Entry, "?Value");
    int entry = w.add(rt::ui::ControlKind::Entry, "?Target");
    int other = w.add(rt::ui::ControlKind::Entry, "?Other");
    std::string target;
    // An empty value or "0" disables the control and clears the target; other values enable it.
    G::RELIES(w, "", target, entry, "default");
    EXPECT_TRUE(w.control(entry)->disabled);
    G::RELIES(w, "1", target, entry, "default");
    EXPECT_FALSE(w.control(entry)->disabled);
    EXPECT_EQ(target, "default");
    target = "mine";
    // The default fills only an empty target, so text already entered survives.
    G::RELIES(w, "yes", target, entry, "default");
    EXPECT_EQ(target, "mine");
    G::RELIES(w, "0", target, entry, "default");
    EXPECT_TRUE(w.control(entry)->disabled);
    EXPECT_EQ(target, "");

    // With Tab as the last key, enabling the control also moves the focus to it, since the user
    // would otherwise have passed it by while it was disabled.
    w.set_keycode(rt::Key::Tab);
    G::RELIES(w, "1", target, entry, "");
    EXPECT_EQ(w.focus(), entry);

    // From ?Other back to ?Value takes in ?Target, which lies between them, so all three are
    // disabled.
    G::RELIESRANGE(w, "", other, check);  // the range either way round
    EXPECT_TRUE(w.control(check)->disabled);
    EXPECT_TRUE(w.control(entry)->disabled);
    EXPECT_TRUE(w.control(other)->disabled);
    G::RELIESRANGE(w, "X", entry, other);
    EXPECT_TRUE(w.control(check)->disabled);
    EXPECT_FALSE(w.control(entry)->disabled);
    EXPECT_FALSE(w.control(other)->disabled);
}

}  // namespace
