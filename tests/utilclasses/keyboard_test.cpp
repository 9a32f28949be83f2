// Key names, hot keys and keys pressed into this program's window.
#include <gtest/gtest.h>

#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/keyboard.h"

using namespace rt::ui;

namespace {

// Translates key names for two classes, keeps a list of hot keys and presses text into a window.
// Hot notes the names and numbers handed to its overrides so that the tests can compare them. The
// hot key test calls HOTKEY itself in place of a real key press, and the pressing test runs the
// window's own event loop to see Enter arrive.
class Hot : public SYSHOTKEYCLASS {
public:
    std::vector<std::string> invalid, taken;
    void TAKEINVALIDKEY(const std::string& n) override { invalid.push_back(n); }
    void TAKEKEY(int32_t id, const std::string& n) override { taken.push_back(std::to_string(id) + ":" + n); }
};

TEST(KeyNames, TranslationTable) {
    Hot hot;
    hot.INIT();
    PRESSKEYCLASS press;
    press.INIT("{}");
    // The two classes use different modifier bits: Shift is 0x400 for hot keys and 0x100 for
    // pressing, and Alt is the reverse, while Ctrl is 0x200 in both. Ctrl-Alt-F5 is therefore
    // 0x300 + 0x74 in one and 0x600 + 0x74 in the other. A result of 0 means the name is unknown.
    struct Case {
        const char* name;
        uint32_t hot, press;
    } cases[] = {
        {"Ctrl-Alt-F5", 0x374, 0x674}, {"^%F5", 0x374, 0x674},   {"ctrl-alt-f5", 0x374, 0x674},
        {"CTRL-ALTF5", 0x374, 0x674},  {"SHIFT+A", 0x441, 0x141}, {"Shift", 0x400, 0x100},
        {"Print", 44, 42},             {"LWin", 0, 91},           {"PrintScreen", 0, 44},
        {"NumLock", 0, 144},           {"KEYPAD0", 96, 96},       {"F1KEY", 112, 112},
        {"*Home", 0x824, 0x824},       {"", 0, 0},                {"F13", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hot.TRNKEYNAME(c.name), c.hot) << c.name;
        EXPECT_EQ(press.TRNKEYNAME(c.name), c.press) << c.name;
    }
    EXPECT_EQ(press.TRNVIRTKEY(0x100 | 0x200 | 112), "Shift-Ctrl-F1");
    // A modifier without a key keeps its trailing dash.
    EXPECT_EQ(hot.TRNVIRTKEY(0x200), "Ctrl-");
    EXPECT_EQ(hot.TRNVIRTKEY(0), "");
    EXPECT_EQ(press.TRNVIRTKEY(44), "PrintScreen");
    EXPECT_EQ(press.TRNVIRTKEY(8), "Backspace");
    EXPECT_EQ(press.TRNKEYNAME(press.TRNVIRTKEY(0x674)), 0x674u);
}

TEST(HotKeys, ListKeptByCodeAndRefusedByTheDesktop) {
    Hot hot;
    hot.INIT();
    hot.ADDKEY("LWin");  // unknown to hot keys
    EXPECT_EQ(hot.invalid, std::vector<std::string>{"LWin"});
    hot.ADDKEY("F5");
    // Adding the same key again changes nothing: with A added next, the list holds two entries,
    // not three.
    hot.ADDKEY("F5");
    hot.ADDKEY("A");  // lower code: comes first
    ASSERT_EQ(hot.KEYQ->size(), 2u);
    EXPECT_EQ((*hot.KEYQ)[0].KEY, "A");
    EXPECT_TRUE(hot.FAILEDKEYQ->empty());  // not active: nothing registered
    hot.ACTIVATE();
    // Stays 1 although both keys land in the failed list, so it marks that activation ran and does
    // not count successes.
    EXPECT_EQ(hot.KEYSREGISTERED, 1);
    EXPECT_EQ(hot.FAILEDKEYQ->size(), 2u);
    hot.REMOVEKEY("A");
    EXPECT_EQ(hot.KEYQ->size(), 1u);
    EXPECT_EQ(hot.FAILEDKEYQ->size(), 1u);

    // Empties the event queue so that the event polled below can only come from the HOTKEY calls.
    rt::flush_events();
    hot.HOTKEY(1, 0);
    // No key has number 7, so the entry is stored with ID 0 and the second argument as its name,
    // while TAKEKEY still receives 7 with an empty name.
    hot.HOTKEY(7, 1234);
    ASSERT_EQ(hot.PRESSEDKEYQ->size(), 2u);
    EXPECT_EQ((*hot.PRESSEDKEYQ)[0].KEY, "F5");
    EXPECT_EQ((*hot.PRESSEDKEYQ)[1].ID, 0);
    EXPECT_EQ((*hot.PRESSEDKEYQ)[1].KEY, "1234");
    EXPECT_EQ(hot.taken, (std::vector<std::string>{"1:F5", "7:"}));
    auto e = rt::poll_event();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->event, SYSHOTKEYCLASS::kHotKeyEvent);
    hot.KILL();
    EXPECT_EQ(hot.KEYQ, nullptr);
}

TEST(PressKeys, TextWithKeyNamesGoesToTheFocusedEntry) {
    Window w("Typing");
    int name = w.add(ControlKind::Entry, "?Name");
    int ok = w.add(ControlKind::Button, "?OK", "OK");
    w.set_default(ok);
    w.open();
    // Pressed keys go to the control with the focus, so the entry is selected before PRESSEX.
    w.select(name);
    PRESSKEYCLASS p;
    p.INIT("{}");
    p.W = &w;
    p.PRESSEX("Jo{{n}{Enter}");
    EXPECT_EQ(w.contents(name), "Jo{n}");  // "{{" types one brace; "{n}" is no key name
    bool accepted = false;
    // The timer keeps the loop turning and closes the window on the second tick, so the test ends
    // even if Enter never arrives.
    w.set_timer(5);
    int ticks = 0;
    while (w.accept()) {
        if (w.event() == rt::Event::Accepted && w.field() == ok) accepted = true;
        if (w.event() == rt::Event::Timer && ++ticks == 2) w.post(rt::Event::CloseWindow);
    }
    EXPECT_TRUE(accepted);  // Enter pressed the default button

    PRESSKEYCLASS blank;
    blank.INIT("");
    EXPECT_EQ(blank.DELIMITERLEFT, ' ');
    EXPECT_EQ(blank.DELIMITERRIGHT, ' ');
    blank.STRINGTOQ("aB!");
    ASSERT_EQ(blank.KEYQ->size(), 3u);
    EXPECT_EQ((*blank.KEYQ)[0].ID, 65);
    // Capital B is Shift, 0x100, plus 0x42, and the exclamation mark is Shift plus the key for 1,
    // 0x31. A small a needs no Shift and is plain 65.
    EXPECT_EQ((*blank.KEYQ)[1].ID, 0x142);
    EXPECT_EQ((*blank.KEYQ)[2].ID, 0x131);
}

}  // namespace
