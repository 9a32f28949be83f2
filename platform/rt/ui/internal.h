#pragma once
// Inside rt_ui only.
#include "platform/rt/ui/presenter.h"

namespace rt::ui {
// A presenter that shows nothing: its defaults serve when none is installed.
Presenter& plain_presenter();
}  // namespace rt::ui
