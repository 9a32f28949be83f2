#pragma once
// The right-click pop-up menu of a list or window: items that act as a press of a button
// (greyed while the button is disabled) and plain items the caller handles.
#include <string>
#include <vector>

#include "platform/abc/window/window_manager.h"

namespace abc {

class PopupClass : public WindowComponent {
public:
    // control: the control whose right click opens the menu (0: the window itself).
    // listen: false when an owner (a browse) opens the menu itself.
    void Init(WindowManager& wm, int control = 0, bool listen = true);
    void AddItem(const std::string& text);                   // "-" adds a separator
    void AddItemMimic(const std::string& text, int button);  // acts as the button
    // Items shown before the added ones (a browse's update actions), replaced on each call.
    void SetLeadingItems(std::vector<std::pair<std::string, int>> items);
    // Shows the menu; returns the chosen item's text ("" when dismissed). A mimic item posts
    // Accepted for its button.
    virtual std::string Ask();
    Level TakeEvent() override;
    void SetAlerts() override;
    int Control = 0;

private:
    struct Item {
        std::string text;
        int button = 0;
    };
    WindowManager* wm_ = nullptr;
    std::vector<Item> items_;
    std::vector<Item> leading_;
};

}  // namespace abc
