#pragma once
// A drop list over a lookup file: every record of the file in a key order, the chosen one's
// field copied into the form's field. Typed text that matches no entry (a drop combo) opens
// the lookup file's update procedure to add it, or is cleared.
#include <functional>
#include <string>
#include <vector>

#include "platform/abc/window/window_manager.h"
#include "platform/rt/file/view.h"

namespace abc {

class FileDropClass : public WindowComponent {
public:
    // control: a DropList or DropCombo; view: the lookup file (its order set by the caller).
    virtual void Init(int control, rt::file::View& view, RelationManager* lookup, WindowManager& wm);
    // A displayed field of the lookup record; the first one is what the list shows.
    void AddField(std::string& field);
    // On a choice, source (a lookup record field) is copied into target (the form's field).
    void AddUpdateField(std::string& source, std::string& target);
    int UpdateProcedure = 0;  // WindowManager::Run number for text not in the list (0 none)

    // Reads the lookup file into the list again.
    void ResetQueue();
    Level TakeEvent() override;
    void Reset(bool force) override;
    int Control = 0;
    const rt::ui::Queue& Queue() const { return queue_; }

protected:
    bool take_choice(int row);
    WindowManager* wm_ = nullptr;
    rt::file::View* view_ = nullptr;
    RelationManager* lookup_ = nullptr;
    rt::ui::Queue queue_;
    std::vector<rt::file::Position> positions_;
    std::vector<std::string*> fields_;
    std::vector<std::pair<std::string*, std::string*>> updates_;
    bool filled_ = false;
};

}  // namespace abc
