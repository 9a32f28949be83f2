/*
 * Answers questions about one window snapshot by scanning its flat control list and climbing from
 * a control through its parents' numbers.
 */
#include "platform/rt/ui/control.h"

#include "platform/rt/strings.h"

namespace rt::ui {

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
                        // Counts tabs only, from 1 like selected: with selected 2, a control on
                        // the first tab gets index 1 and is not shown. The tab itself, asked about
                        // directly, passes.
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
    // An unknown feq never enters the loop and must give false here.
    return at(feq) != nullptr;
}

}  // namespace rt::ui
