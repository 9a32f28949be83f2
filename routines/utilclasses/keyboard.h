#pragma once
// Keys named by text: system-wide hot keys for one window (SYSHOTKEYCLASS) and key strokes and
// clicks pressed into this program's focused window (PRESSKEYCLASS).
//
// A key code holds the key in its low byte and one bit per modifier above it; the two classes
// number the modifiers differently (Alt 0x100 / Ctrl 0x200 / Shift 0x400 for hot keys, Shift
// 0x100 / Ctrl 0x200 / Alt 0x400 for pressing; the Windows key is 0x800 in both).
//
// Hot keys that reach a program whichever window has the focus cannot be registered with the
// desktop here (Wayland gives no program such keys): every registration fails, so each key of a
// pass lands in FAILEDKEYQ, as a refused key does. Pressed keys go to this program's own focused
// window only; the mouse pointer is never moved.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct KEYNAME {
    const char* NAME;
    uint8_t CODE;
};
struct TRNQ_ENTRY {
    uint8_t ID = 0;
    const char* KEY = nullptr;
};
struct KEYQ_ENTRY {
    int32_t ID = 0;
    std::string KEY;  // at most 32 characters
};

namespace rt::ui {
class Window;
}

namespace utilclasses {
// A key (the runtime's key code) pressed on a control of the window, as a person would press it.
void press_key(rt::ui::Window& window, int key, int control);
}  // namespace utilclasses

class KEYNAMES {
public:
    virtual ~KEYNAMES() = default;
    std::unique_ptr<std::vector<TRNQ_ENTRY>> TRNQ;
    // The key-name block: 107 names; a class loads its first `count`.
    static const std::vector<KEYNAME>& KEYBLOCK();
    virtual void ADDTRN(const std::vector<KEYNAME>& block, size_t count);
    uint32_t TRNKEYNAME(std::string_view name) const;
    std::string TRNVIRTKEY(uint32_t code) const;

protected:
    struct Bits {
        uint32_t shift, ctrl, alt, win;
    };
    virtual Bits bits() const = 0;
};

class SYSHOTKEYCLASS : public KEYNAMES {
public:
    uint8_t ACTIVE = 0, KEYSREGISTERED = 0;
    int32_t HWNDPROC = 0, HWND = 0;
    std::unique_ptr<std::vector<KEYQ_ENTRY>> KEYQ, FAILEDKEYQ, PRESSEDKEYQ;

    void INIT(rt::ui::Window* window = nullptr);
    void KILL();
    void ADDKEY(const std::string& name);
    void REMOVEKEY(const std::string& name);
    void ACTIVATE() {
        ACTIVE = 1;
        REGISTERHOTKEYS();
    }
    void UNACTIVATE() {
        UNREGISTERHOTKEYS();
        ACTIVE = 0;
    }
    void REGISTERHOTKEYS();
    void UNREGISTERHOTKEYS();
    virtual void TAKEKEY(int32_t, const std::string&) {}
    virtual void TAKEINVALIDKEY(const std::string&) {}
    // A hot key that arrived (identifier = its position in KEYQ): logged, handed to TAKEKEY,
    // and event 1810 posted to the window's thread.
    void HOTKEY(int32_t id, int32_t lparam);

    static constexpr int kHotKeyEvent = 1810;

protected:
    Bits bits() const override { return {0x400, 0x200, 0x100, 0x800}; }

private:
    int thread_ = 0;
};

class PRESSKEYCLASS : public KEYNAMES {
public:
    std::unique_ptr<std::vector<KEYQ_ENTRY>> KEYQ;
    char DELIMITERLEFT = ' ', DELIMITERRIGHT = ' ';
    int32_t DELAY = 0;
    rt::ui::Window* W = nullptr;  // the window pressed into; the current one when not set

    void INIT(const std::string& delimiters);
    void KILL();
    void SETDELAY(int32_t delay) { DELAY = delay; }
    void VSPRESSKEY(uint32_t code);
    void VSPRESSKEYSTR(const std::string& name) { VSPRESSKEY(TRNKEYNAME(name)); }
    void VSPRESS(const std::string& text);
    void PRESSEX(const std::string& text);
    void PRESSQ();
    void KEYTOQ(const std::string& name);
    void STRINGTOQ(const std::string& text);
    void MOUSECLICK(int32_t code);
    void GETMOUSEPOS(int32_t& x, int32_t& y);
    void SETMOUSEPOS(int32_t, int32_t) {}
    // The key (and Shift) that types a character on a United States keyboard; all ones when none.
    static uint32_t VKKEYSCAN(char c);

protected:
    Bits bits() const override { return {0x100, 0x200, 0x400, 0x800}; }

private:
    rt::ui::Window* target() const;
    void pause() const;
    void type_char(char c);
};
