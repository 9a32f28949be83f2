/*
 * Joins the leading and the added items into one menu string, shows it, and maps the number that
 * comes back to an item. Right clicks reach Ask through TakeEvent, which relies on the alert set
 * in SetAlerts, or an owner calls Ask itself.
 */
#include "platform/abc/window/popup.h"

#include "platform/rt/ui/dialogs.h"

namespace abc {

void PopupClass::Init(WindowManager& wm, int control, bool listen) {
    wm_ = &wm;
    Control = control;
    if (listen) wm.AddItem(this);
}

void PopupClass::SetLeadingItems(std::vector<std::pair<std::string, int>> items) {
    leading_.clear();
    for (auto& [text, button] : items) leading_.push_back({text, button});
}

void PopupClass::AddItem(const std::string& text) { items_.push_back({text, 0}); }

void PopupClass::AddItemMimic(const std::string& text, int button) { items_.push_back({text, button}); }

std::string PopupClass::Ask() {
    auto& w = wm_->window();
    std::string menu_text;
    std::vector<const Item*> chosen;  // by item number (separators left out)
    std::vector<Item> all = leading_;
    if (!leading_.empty() && !items_.empty()) all.push_back({"-", 0});
    all.insert(all.end(), items_.begin(), items_.end());
    // Separators take no number. Leading Insert and Change with an added Print give
    // "Insert|Change|-|Print", and answer 3 is chosen[2], Print. The pointers stay valid because
    // the combined list no longer grows here.
    for (const auto& i : all) {
        if (!menu_text.empty()) menu_text += '|';
        if (i.text == "-") {
            menu_text += "-";
            continue;
        }
        const auto* c = i.button ? w.control(i.button) : nullptr;
        bool grey = i.button && (!c || c->disabled || c->hidden);
        menu_text += (grey ? "~" : "") + i.text;
        chosen.push_back(&i);
    }
    int n = rt::POPUP(menu_text);
    if (n < 1 || n > int(chosen.size())) return {};
    Item item = *chosen[size_t(n - 1)];
    // The text is returned for a mimic item too, so a caller acting on it must leave the button's
    // work to the posted event.
    if (item.button) w.post(rt::Event::Accepted, item.button);
    return item.text;
}

Level PopupClass::TakeEvent() {
    auto& w = wm_->window();
    if (w.event() == rt::Event::AlertKey && w.keycode() == rt::Key::MouseRight && w.field() == Control &&
        (!items_.empty() || !leading_.empty())) {
        Ask();
        return Level::Notify;
    }
    return Level::Benign;
}

void PopupClass::SetAlerts() { wm_->window().alert(rt::Key::MouseRight, Control); }

}  // namespace abc
