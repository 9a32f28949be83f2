#pragma once
// Connects a drag source and a drop target through a drag id: DRAG runs when an item is dragged
// off the source and dropped where the id is taken, DROP when it lands on the target; optional
// cursors while dragging. The window's loop hands each event to TAKEEVENT.
#include <cstdint>
#include <memory>
#include <string>

namespace rt::ui {
class Window;
}

namespace SDD {

class DRAGANDDROPCLASS {
public:
    virtual ~DRAGANDDROPCLASS() = default;

    std::unique_ptr<std::string> ID;
    std::unique_ptr<std::string> DRAGCURSOR, DROPCURSOR;  // null without cursors
    int32_t DRAGCONTROL = 0, DROPCONTROL = 0;
    uint8_t SETSELECTED = 0;  // a drop moves the target's selection to where it landed
    rt::ui::Window* W = nullptr;

    void INIT(rt::ui::Window& window, int32_t source, int32_t target, const std::string& id);
    void INIT(rt::ui::Window& window, int32_t source, int32_t target, const std::string& id,
              const std::string& drag_cursor, const std::string& drop_cursor);
    void SHOWBARS(uint8_t show);
    virtual void DRAG() {}
    virtual void DROP() {}
    void KILL();
    // The handlers of Dragging and Drag on the source and Drop on the target, while set up;
    // 0 always: the event goes on as usual.
    uint8_t TAKEEVENT();

private:
    bool registered_ = false, dragging_ = false;
};

}  // namespace SDD
