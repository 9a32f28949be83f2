#pragma once
// A list box whose scrolling the program handles itself (QBOXCLASS) and the colouring of the
// tabs of every sheet on a window (COLOURTABCLASS).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rt/ui/listformat.h"

namespace rt::ui {
class Window;
}

class QBOXCLASS {
public:
    rt::ui::Queue* Q = nullptr;
    int32_t LISTFEQ = 0;
    double LASTLEFTCLICK = 0;
    int32_t LASTMOUSEX = 0, LASTMOUSEY = 0;
    rt::ui::Window* W = nullptr;
    rt::ui::QueueRow CURRENT;  // the row UPDATE fetched

    void INIT(rt::ui::Window& window, rt::ui::Queue& queue, int32_t list);
    void UPDATEPOSITION(int32_t row);
    void SCROLLUP();
    void SCROLLDOWN();
    void PAGEUP();
    void PAGEDOWN();
    void DRAG(int32_t percent);
    void UPDATE();
    void TAKEACCEPTED(int32_t enter_presses);

    // Two left clicks count as a double click within this many hundredths of a second.
    static constexpr int32_t kDoubleClick = 50;
};

struct TABQ_ENTRY {
    int32_t FEQ = 0, PARENTFEQ = 0, GRANDPARENTFEQ = 0;
};

class COLOURTABCLASS {
public:
    std::unique_ptr<std::vector<TABQ_ENTRY>> TABQ, CHILDQ;
    int32_t SELTABCOL = 0, SELTEXTCOL = 0, UNSELTABCOL = 0, UNSELTEXTCOL = 0;
    int32_t BOLDSELECTED = 0, NOWIZARD = 0, INCLCHILD = 0;
    rt::ui::Window* W = nullptr;

    void INIT(rt::ui::Window& window, int32_t sel_tab, int32_t sel_text, int32_t bold, int32_t unsel_tab,
              int32_t unsel_text, int32_t no_wizard, int32_t include_children);
    void COLOURTABS();
    void KILL();

private:
    void style(int32_t feq, bool selected, bool bold);
};
