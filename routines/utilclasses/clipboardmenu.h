#pragma once
// A right-button menu on every entry of a window: Copy, Paste (with a sample of the clipboard),
// Cut and a one-step Undo.
//
//   VSCLIPBOARDCLASS clip; clip.INIT(window);   // after the controls exist
//   while (window.accept()) { if (clip.TAKEEVENT()) continue; ... }
#include <cstdint>
#include <string>

namespace rt::ui {
class Window;
}

class VSCLIPBOARDCLASS {
public:
    virtual ~VSCLIPBOARDCLASS() = default;

    std::string POPUPMENU;
    int32_t SELECTION = 0;
    int32_t THREAD = 0;
    int32_t SELSTART = 0, SELEND = 0;
    std::string SAMPLE;
    std::string LASTCONTENTS;
    int32_t LASTFIELD = 0, LASTTHREAD = 0;
    std::string LASTCLIPBOARD;
    std::string COPYTEXT, CUTTEXT, PASTETEXT, UNDOTEXT;
    rt::ui::Window* W = nullptr;

    void INIT(rt::ui::Window& window);
    uint8_t TAKEEVENT();
    virtual void SETPOPUPMENU(uint8_t cut, uint8_t copy, uint8_t paste);
    virtual void ASK();
    void KILL() {}

private:
    void remember(int feq);
    int32_t field_ = 0;  // the entry of the event being handled
};
