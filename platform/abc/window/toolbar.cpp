/*
 * Routes presses of toolbar buttons to the window's target browse. As a component of the window
 * manager it receives Accepted events, looks the control up among its registered buttons and
 * carries out the action found. Update actions are posted as presses of the browse's own buttons,
 * so they take the same path as a click there, while moves call the browse directly. Init has to
 * come first, since the handlers reach the window through the manager it stores.
 */
#include "platform/abc/window/toolbar.h"

#include "platform/abc/window/browse.h"

namespace abc {

using rt::Event;

void ToolbarClass::Init(WindowManager& wm) {
    wm_ = &wm;
    wm.AddItem(this);
}

void ToolbarClass::AddButton(int control, int action) { buttons_.emplace_back(control, action); }

int ToolbarClass::ActionOf(int control) const {
    for (auto& [c, a] : buttons_)
        if (c == control) return a;
    // 0 can mean "no button" because the Toolbar:: actions start at 3000.
    return 0;
}

Level ToolbarClass::TakeToolbar(int action) {
    auto& w = wm_->window();
    if (action == Toolbar::History) {
        wm_->RecallHistory(w.focus());
        return Level::Notify;
    }
    // History is handled above this test, so it also works on a form without a browse.
    if (!browse_) return Level::Benign;
    // An action stands for a browse button: it is taken only while that button may be pressed.
    auto usable = [&](int c) {
        const auto* ctl = w.control(c);
        return ctl && !ctl->disabled && !ctl->hidden;
    };
    switch (action) {
    // With the button disabled or hidden nothing is posted, yet the action still counts as taken.
    case Toolbar::Insert: if (usable(browse_->InsertControl)) w.post(Event::Accepted, browse_->InsertControl); break;
    case Toolbar::Change: if (usable(browse_->ChangeControl)) w.post(Event::Accepted, browse_->ChangeControl); break;
    case Toolbar::Delete: if (usable(browse_->DeleteControl)) w.post(Event::Accepted, browse_->DeleteControl); break;
    case Toolbar::Select: if (usable(browse_->SelectControl)) w.post(Event::Accepted, browse_->SelectControl); break;
    case Toolbar::Top: browse_->ScrollEnd(Event::ScrollTop); break;
    case Toolbar::Bottom: browse_->ScrollEnd(Event::ScrollBottom); break;
    case Toolbar::PageUp: browse_->ScrollPage(Event::PageUp); break;
    case Toolbar::PageDown: browse_->ScrollPage(Event::PageDown); break;
    case Toolbar::Up: browse_->ScrollOne(Event::ScrollUp); break;
    case Toolbar::Down: browse_->ScrollOne(Event::ScrollDown); break;
    case Toolbar::Locate:
        if (auto* l = browse_->Locator()) w.select(l->Control);
        break;
    default: return Level::Benign;
    }
    return Level::Notify;
}

Level ToolbarClass::TakeEvent() {
    auto& w = wm_->window();
    if (w.event() != Event::Accepted) return Level::Benign;
    int action = ActionOf(w.field());
    return action ? TakeToolbar(action) : Level::Benign;
}

}  // namespace abc
