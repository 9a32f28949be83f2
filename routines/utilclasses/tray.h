#pragma once
// A window's icon with a tip in the desktop's notification area (SYSTRAYCLASS), and the end of
// the desktop session told to a window (SYSSHUTDOWNCLASS).
//
// The icon is shown by the presenter; where the desktop has no notification area nothing is
// shown and each shell call answers 0. Clicks on the icon post 1089 (left), 1090 (right) and
// 1091 (double) to the window. Windows cannot be hidden into the icon here: minimising works as
// usual whatever MINIMIZETOTASKBAR says. The session's end posts 2065 (may it end?) and 2070
// (it ends) to the window; power events have no counterpart and are never posted.
#include <cstdint>
#include <string>

namespace rt::ui {
class Window;
}

class SYSTRAYCLASS {
public:
    virtual ~SYSTRAYCLASS() = default;

    struct NOTIFYICONDATA {
        uint32_t CBSIZE = 0;
        int32_t HWND = 0, UID = 0, UFLAGS = 0, UCBMESSAGE = 0, HICON = 0;
        std::string TIP;  // at most 63 characters
    };

    uint8_t ACTIVE = 0, ALWAYSREFRESH = 0, MINIMIZETOTASKBAR = 0, NOSUBCLASSING = 0;
    int32_t HWND = 0, HWNDPROC = 0;
    NOTIFYICONDATA NID;
    int32_t UID = 0;
    std::string ICON, TIP, LASTERROR;
    uint32_t EXPLORERRESTARTMSG = 0;
    rt::ui::Window* W = nullptr;  // the window; the current one at INIT when not set

    void INIT(uint8_t uid, const std::string& icon, const std::string& tip, uint8_t minimize_to_taskbar,
              uint8_t no_subclassing);
    int32_t ADDICON(const std::string& icon, const std::string& tip);
    int32_t CHANGETIP(const std::string& tip);
    int32_t CHANGEICON(const std::string& icon);
    int32_t DELETEICON();
    std::string GETTIP() const { return TIP; }
    std::string GETICON() const { return ICON; }
    void PRIME();
    void HIDE() {}
    void UNHIDE();
    virtual void RESTORE() { UNHIDE(); }
    virtual void ICONIZED() {}
    virtual void TAKETRAYLEFTCLICK();
    virtual void TAKETRAYLEFTDOUBLECLICK();
    virtual void TAKETRAYRIGHTCLICK();
    void DISALLOWMINIMIZE();
    void ALLOWMINIMIZE();
    void KILL();

    // The icon's resource name: a name ending in ".ico" is linked under "_ico".
    static std::string resource_name(const std::string& icon);

    static constexpr int kLeftClick = 1089, kRightClick = 1090, kDoubleClick = 1091, kCallback = 1088;

private:
    int32_t shell(int op, int32_t flags);
    int thread_ = 0;
};

class SYSSHUTDOWNCLASS {
public:
    ~SYSSHUTDOWNCLASS() { KILL(); }

    int32_t RETVALQUERY = 0, RETVALEND = 0;
    int32_t HWND = 0, HWNDPROC = 0;

    // The answers to "may the session end?" (not 0: yes) and to its end, for the current window.
    void INIT(int32_t answer_query, int32_t answer_end, rt::ui::Window* window = nullptr);
    void KILL();

    static constexpr int kQueryEnd = 2065, kEnd = 2070;

private:
    int thread_ = 0;
};
