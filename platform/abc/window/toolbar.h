#pragma once
// The toolbar dispatcher: the application's shared tool buttons act on the window that has
// them (a browse: insert, change, delete, select and moving; a form: the history key).
#include <utility>
#include <vector>

#include "platform/abc/window/window_manager.h"

namespace abc {

class BrowseClass;

namespace Toolbar {
inline constexpr int Bottom = 3000;
inline constexpr int Top = 3001;
inline constexpr int PageDown = 3002;
inline constexpr int PageUp = 3003;
inline constexpr int Down = 3004;
inline constexpr int Up = 3005;
inline constexpr int Locate = 3006;
inline constexpr int Insert = 3007;
inline constexpr int Change = 3008;
inline constexpr int Delete = 3009;
inline constexpr int Select = 3010;
inline constexpr int Help = 3011;
inline constexpr int History = 3012;
}  // namespace Toolbar

class ToolbarClass : public WindowComponent {
public:
    void Init(WindowManager& wm);
    // A button of the window's toolbar and the Toolbar:: action it stands for.
    void AddButton(int control, int action);
    // The browse the moving and update actions go to (none: the form's history only).
    void AddTarget(BrowseClass* browse) { browse_ = browse; }
    // Carries out an action; Notify when it was taken.
    virtual Level TakeToolbar(int action);
    Level TakeEvent() override;
    // The action of a toolbar button (0 when the control is none).
    int ActionOf(int control) const;

private:
    WindowManager* wm_ = nullptr;
    BrowseClass* browse_ = nullptr;
    std::vector<std::pair<int, int>> buttons_;
};

}  // namespace abc
