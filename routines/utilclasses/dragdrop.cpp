/*
 * Registers a drag id on a source and a target control and turns the window's drag events into
 * calls of the virtual DRAG and DROP. INIT comes first, since it stores the window, the controls
 * and the id that TAKEEVENT compares with; its longer form adds the cursors. After KILL, TAKEEVENT
 * ignores events until the next INIT.
 */
#include "routines/utilclasses/dragdrop.h"

#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"

namespace SDD {

namespace {

// The id in the first free slot of the 16; false when all are taken.
template <class Get, class Set>
bool take_slot(Get get, Set set, const std::string& id) {
    for (int slot = 1; slot <= 16; ++slot)
        if (get(slot).empty()) {
            set(slot, id);
            return true;
        }
    return false;
}

}  // namespace

void DRAGANDDROPCLASS::INIT(rt::ui::Window& window, int32_t source, int32_t target, const std::string& id) {
    W = &window;
    DRAGCONTROL = source;
    DROPCONTROL = target;
    std::string clipped = rt::CLIP(id);
    // take_slot reads an empty slot as free, so an empty id is stored as one blank to mark its
    // slot as taken.
    if (clipped.empty()) clipped.push_back(' ');
    ID = std::make_unique<std::string>(clipped);
    if (!take_slot([&](int s) { return W->drag_id(source, s); }, [&](int s, const std::string& v) { W->set_drag_id(source, s, v); },
                   clipped))
        rt::MESSAGE("Too many DragIDs!", "Programmer Error!", rt::Icon::Asterisk, rt::Button::Ok);
    if (!take_slot([&](int s) { return W->drop_id(target, s); }, [&](int s, const std::string& v) { W->set_drop_id(target, s, v); },
                   clipped))
        rt::MESSAGE("Too many DropIDs!", "Programmer Error!", rt::Icon::Asterisk, rt::Button::Ok);
    registered_ = true;
    dragging_ = false;
}

void DRAGANDDROPCLASS::INIT(rt::ui::Window& window, int32_t source, int32_t target, const std::string& id,
                            const std::string& drag_cursor, const std::string& drop_cursor) {
    INIT(window, source, target, id);
    DRAGCURSOR = std::make_unique<std::string>(drag_cursor);
    DROPCURSOR = std::make_unique<std::string>(drop_cursor);
    // Set last, because the shorter INIT clears it and TAKEEVENT uses both cursors without a null
    // check once it is true.
    dragging_ = true;
}

void DRAGANDDROPCLASS::SHOWBARS(uint8_t show) {
    if (!W) return;
    for (int32_t c : {DRAGCONTROL, DROPCONTROL})
        if (rt::ui::Control* ctl = W->edit(c)) ctl->nobar = show == 0;
}

void DRAGANDDROPCLASS::KILL() {
    registered_ = dragging_ = false;
    ID.reset();
    DRAGCURSOR.reset();
    DROPCURSOR.reset();
}

uint8_t DRAGANDDROPCLASS::TAKEEVENT() {
    if (!registered_ || !W || !ID) return 0;
    const int ev = W->event(), f = W->field();
    if (f == DRAGCONTROL && ev == rt::Event::Dragging && dragging_) {
        W->set_cursor(W->drag_id() == *ID ? *DROPCURSOR : *DRAGCURSOR);
    } else if (f == DRAGCONTROL && ev == rt::Event::Drag) {
        // The cursor is reset before the ids are compared, so it also goes back to normal when the
        // item was let go where the id does not match.
        if (dragging_) W->set_cursor({});
        if (W->drag_id() == *ID) DRAG();
    }
    if (f == DROPCONTROL && ev == rt::Event::Drop && W->drop_id() == *ID) {
        // The item lands on the row under the mouse.
        if (SETSELECTED && W->mouse_row() > 0) W->set_selected(DROPCONTROL, W->mouse_row());
        DROP();
    }
    return 0;
}

}  // namespace SDD
