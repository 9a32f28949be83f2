#pragma once
// Key codes and colour values as the application sees them; the event numbers are rt::Event's.
#include "platform/rt/thread.h"

namespace rt {

// Event numbers are members of rt::Event (platform/rt/thread.h): Event::Accepted ...

// Key codes (KEYCODE()): plain keys, mouse buttons, and modifiers added to a key.
namespace Key {
inline constexpr int MouseLeft = 1;
inline constexpr int MouseRight = 2;
inline constexpr int MouseCenter = 3;
inline constexpr int MouseLeft2 = 5;   // left double click
inline constexpr int MouseRight2 = 6;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int Esc = 256;
inline constexpr int F1 = 112;         // F1..F12 = 112..123
inline constexpr int F8 = 119;
inline constexpr int Shift = 0x100;    // modifiers are added to the key
inline constexpr int Ctrl = 0x200;
inline constexpr int Alt = 0x400;
inline constexpr int CtrlF8 = Ctrl + F8;  // 631: the rights editor
}  // namespace Key

// Colour values: 0x00BBGGRR; -1 = the default colour.
namespace Color {
inline constexpr int None = -1;
inline constexpr int Black = 0;
inline constexpr int Red = 0x0000FF;
inline constexpr int Blue = 0xFF0000;
inline constexpr int Aqua = 0xFFFF00;
inline constexpr int White = 0xFFFFFF;
}  // namespace Color

}  // namespace rt
