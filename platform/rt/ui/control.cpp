#include "platform/rt/ui/control.h"

#include "platform/rt/strings.h"

namespace rt::ui {

const char* kind_name(ControlKind k) {
    switch (k) {
    case ControlKind::Prompt: return "PROMPT";
    case ControlKind::String: return "STRING";
    case ControlKind::Entry: return "ENTRY";
    case ControlKind::Text: return "TEXT";
    case ControlKind::Check: return "CHECK";
    case ControlKind::Option: return "OPTION";
    case ControlKind::Radio: return "RADIO";
    case ControlKind::List: return "LIST";
    case ControlKind::DropList: return "DROPLIST";
    case ControlKind::DropCombo: return "COMBO";
    case ControlKind::Spin: return "SPIN";
    case ControlKind::Button: return "BUTTON";
    case ControlKind::Sheet: return "SHEET";
    case ControlKind::Tab: return "TAB";
    case ControlKind::Group: return "GROUP";
    case ControlKind::Box: return "BOX";
    case ControlKind::Panel: return "PANEL";
    case ControlKind::Image: return "IMAGE";
    case ControlKind::Progress: return "PROGRESS";
    case ControlKind::Region: return "REGION";
    case ControlKind::MenuBar: return "MENUBAR";
    case ControlKind::Menu: return "MENU";
    case ControlKind::Item: return "ITEM";
    case ControlKind::Toolbar: return "TOOLBAR";
    case ControlKind::Line: return "LINE";
    }
    return "?";
}


const Control* WindowSnapshot::find(const std::string& name) const {
    for (const auto& c : controls)
        if (rt::equal_nocase(c.name, name)) return &c;
    return nullptr;
}

std::vector<const Control*> WindowSnapshot::children(int feq) const {
    std::vector<const Control*> out;
    for (const auto& c : controls)
        if (c.parent == feq) out.push_back(&c);
    return out;
}

bool WindowSnapshot::shown(int feq) const {
    for (const Control* c = at(feq); c; c = at(c->parent)) {
        if (c->hidden) return false;
        // A control on a tab shows only while its tab is the sheet's chosen one.
        if (c->kind == ControlKind::Tab) {
            const Control* sheet = at(c->parent);
            if (sheet) {
                int index = 0;
                for (const auto* t : children(sheet->feq))
                    if (t->kind == ControlKind::Tab) {
                        ++index;
                        if (t == c && feq != c->feq && index != sheet->selected) return false;
                    }
            }
        }
    }
    return at(feq) != nullptr;
}

bool WindowSnapshot::enabled(int feq) const {
    for (const Control* c = at(feq); c; c = at(c->parent))
        if (c->disabled) return false;
    return at(feq) != nullptr;
}

}  // namespace rt::ui
