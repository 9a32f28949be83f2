#pragma once
// The mouse wheel scrolling the lists, drop lists and text boxes of a window: the focused one,
// else the one under the mouse, else the first visible one, one row or line per notch.
//
// Windows are shown by Qt here, whose lists and text boxes already scroll with the wheel; there
// is no window procedure to take over. INIT collects the targets, and a window that learns of a
// wheel turn itself hands it to WHEEL.
#include <cstdint>
#include <memory>
#include <vector>

namespace rt::ui {
class Window;
}

class VSMOUSEWHEELCLASS {
public:
    virtual ~VSMOUSEWHEELCLASS() = default;

    uint8_t ACTIVE = 0;
    int32_t HWNDPROC = 0, HWND = 0;
    int32_t TURNS = 0;
    std::unique_ptr<std::vector<int32_t>> TARGETQ;
    rt::ui::Window* W = nullptr;

    void INIT(rt::ui::Window& window);
    void KILL() { TARGETQ.reset(); }
    // One wheel message: delta in 120ths of a notch, negative toward the user.
    void WHEEL(int32_t delta);
    virtual void WHEELUP() { scroll(false); }
    virtual void WHEELDOWN() { scroll(true); }

private:
    int32_t target() const;
    void scroll(bool down);
};
