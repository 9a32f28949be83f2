#pragma once
// The grab corner: a 20 by 20 pixel size grip, three light-and-dark diagonal bands, shown by an
// image control of its own in a window's bottom right corner. It only draws and places the
// grip; the window's frame and its resizer do the resizing.
//
//   GRABCORNERCLASS grip;
//   grip.INIT(window);        // after the window is opened
//   ... on Sized: grip.TAKERESIZE();
//   grip.KILL();              // first thing when the window closes; the control stays with it
//
// The grip picture is drawn once per process into a file of the temporary folder (the image
// control shows a picture file); the control's rectangle is kept in pixels whatever unit the
// window reports its geometry in.
#include <string>

#include "platform/rt/ui/window.h"

class GRABCORNERCLASS {
public:
    int32_t FEQ = 0;               // the grip's image control (0 before INIT)
    rt::ui::Window* W = nullptr;   // the window carrying it

    void INIT(rt::ui::Window& window);
    void TAKERESIZE();
    void KILL() {}

    // Size of the grip in pixels.
    static constexpr int kSize = 20;
};

namespace utilclasses {

// The grip picture as XPM text: 20 x 20, transparent but for the bands ("w" the window colour,
// "s" the button shadow), each a line from (20 - e, 20) to (20, 20 - e).
std::string grab_corner_xpm();
// The file holding it ("" when it cannot be written).
std::string grab_corner_file();

}  // namespace utilclasses
