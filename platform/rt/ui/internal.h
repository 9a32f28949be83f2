#pragma once
// Inside rt_ui only.
#include "platform/rt/ui/presenter.h"

namespace rt::ui {
// A presenter that shows nothing: its defaults serve when none is installed.
Presenter& plain_presenter();

// Controls whose value a person sets, and those that can take the focus.
inline bool takes_value(ControlKind k) {
    switch (k) {
    case ControlKind::Entry: case ControlKind::Text: case ControlKind::Check: case ControlKind::Option:
    case ControlKind::DropList: case ControlKind::DropCombo: case ControlKind::Spin:
        return true;
    default:
        return false;
    }
}
inline bool focusable(ControlKind k) {
    return takes_value(k) || k == ControlKind::Button || k == ControlKind::List;
}
}  // namespace rt::ui
