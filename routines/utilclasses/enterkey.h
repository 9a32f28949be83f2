#pragma once
// Enter that moves to the next field instead of completing the form (switchable by the user with
// Ctrl+Alt+Enter), and one alert key that presses the lookup button beside an entry.
//
// A key "pressed" by these classes acts as the runtime would act on it: Tab gives the focus to
// the next control that can take it, a double click activates the list's row, Shift+Enter
// starts a new line in a text control, Down and Home put its caret at the start of the next line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt::ui {
class Window;
}

class ENTERCOMPLETESFIELDCLASS {
public:
    uint8_t ACTIVE = 0, SWITCHABLE = 0, HANDLELIST = 0, TEXTLINEHEIGHT = 0;
    int32_t CURFEQ = 0;
    uint8_t CRLF = 0;
    int32_t PTR = 0;
    rt::ui::Window* W = nullptr;

    void INIT(rt::ui::Window& window, uint8_t active, uint8_t handle_list, uint8_t switchable, uint8_t line_height);
    void INIT();
    void SETACTIVE();
    void SETACTIVEOFF() { ACTIVE = 0; }
    void SETALERTS();
    uint8_t TAKEALERT();
    uint8_t TAKEFIELDALERT();

    static constexpr int kCtrlAltEnter = 1549;

private:
    void press_tab();
    bool accept_button(int feq);
};

struct AUTOLOOKUP_PAIR {
    int32_t FEQ = 0, BUTTONFEQ = 0;
};

class AUTOLOOKUPCLASS {
public:
    std::unique_ptr<std::vector<AUTOLOOKUP_PAIR>> Q = std::make_unique<std::vector<AUTOLOOKUP_PAIR>>();
    int32_t ALERTKEY = 0;
    rt::ui::Window* W = nullptr;

    virtual ~AUTOLOOKUPCLASS() = default;
    void INIT(rt::ui::Window& window, int32_t alert_key, uint8_t skip, const std::string& button_caption);
    void ADDPAIR(int32_t control, int32_t button, uint8_t skip);
    virtual void TAKEALERTKEY();
    void KILL() {}
};
