#pragma once
// Windows by handle or caption, confined to this program's own windows: a handle is the id of
// one of its open windows (0 is none). Finding, reading captions, closing and focusing work on
// any of them; hiding, showing and timers act only on the calling thread's current window, the
// one a procedure may change, and do nothing to another thread's windows.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VSWINDOWQCLASS;

class VSWINDOWSCLASS {
public:
    int32_t PREVFOCUS = 0;

    static std::string GETWINDOWCAPTION(uint32_t window);
    static std::string GETWINDOWCLASS(uint32_t window);
    static uint32_t GETWINDOW(const std::string& caption, uint8_t wild);
    static uint8_t ISWINDOW(uint32_t window);
    static uint8_t ISVISIBLE(uint32_t window);
    static void HIDEWINDOW(uint32_t window);
    static void UNHIDEWINDOW(uint32_t window);
    static void CLOSEWINDOW(uint32_t window);
    static void SETFOCUS(uint32_t window);
    static void FORCEFOCUS(uint32_t window, int32_t show = -1);
    static uint32_t GETFOCUS();
    void SAVEFOCUS() { PREVFOCUS = int32_t(GETFOCUS()); }
    void RESTOREFOCUS();
    static void SETTIMER(uint32_t window, uint8_t number, int32_t milliseconds);
    static void KILLTIMER(uint32_t window, uint8_t number);

    static void CLOSEWINDOWSTR(const std::string& c) { CLOSEWINDOW(GETWINDOW(c, 1)); }
    static void HIDEWINDOWSTR(const std::string& c) { HIDEWINDOW(GETWINDOW(c, 1)); }
    static void UNHIDEWINDOWSTR(const std::string& c) { UNHIDEWINDOW(GETWINDOW(c, 1)); }
    static uint8_t ISVISIBLESTR(const std::string& c) { return ISVISIBLE(GETWINDOW(c, 1)); }
    static uint8_t ISWINDOWSTR(const std::string& c) { return ISWINDOW(GETWINDOW(c, 1)); }
    static void SETFOCUSSTR(const std::string& c) { SETFOCUS(GETWINDOW(c, 1)); }
    static void SETTIMERSTR(const std::string& c, uint8_t n, int32_t ms) { SETTIMER(GETWINDOW(c, 1), n, ms); }
    static void KILLTIMERSTR(const std::string& c, uint8_t n) { KILLTIMER(GETWINDOW(c, 1), n); }
};

struct WINQ_ENTRY {
    uint32_t HWND = 0;
    std::string CAPTION;      // at most 127 characters
    std::string CLASS;
    std::string APPLICATION;  // always empty
    std::unique_ptr<VSWINDOWQCLASS> CHILDREN;
};

class VSWINDOWQCLASS : public VSWINDOWSCLASS {
public:
    uint32_t PARENTHWND = 0;
    std::unique_ptr<std::vector<WINQ_ENTRY>> WINQ = std::make_unique<std::vector<WINQ_ENTRY>>();

    ~VSWINDOWQCLASS() { FREEWINQ(); }
    // Parent 0 lists the open windows; windows here have no child windows of their own.
    void LOADWINQ(uint32_t parent, int32_t depth, uint8_t visible_only);
    uint8_t ISNEWWINDOW(uint32_t window) const;
    uint32_t FINDWINDOW(const std::string& caption);
    uint32_t FINDWINDOW(const std::string& caption, const std::string& child_caption, int32_t deep);
    uint32_t FINDCHILDWINDOW(const std::string& caption, int32_t deep);
    void FREEWINQ() { WINQ->clear(); }

private:
    size_t current_ = 0;  // the entry FINDWINDOW stands on
};
