#pragma once
// Event and key-code numbers as the application sees them (EVENT(), KEYCODE()).
namespace rt {

namespace Event {
// Field events (the event's control is the field).
inline constexpr int Accepted = 1;
inline constexpr int NewSelection = 2;
inline constexpr int ScrollUp = 3;
inline constexpr int ScrollDown = 4;
inline constexpr int PageUp = 5;
inline constexpr int PageDown = 6;
inline constexpr int ScrollTop = 7;
inline constexpr int ScrollBottom = 8;
inline constexpr int Locate = 9;
inline constexpr int MouseDown = 10;
inline constexpr int MouseUp = 11;
inline constexpr int AlertKey = 15;
inline constexpr int PreAlertKey = 16;
inline constexpr int Dragging = 17;
inline constexpr int Drag = 18;
inline constexpr int Drop = 19;
inline constexpr int ScrollDrag = 20;
inline constexpr int TabChanging = 21;
inline constexpr int Selected = 257;   // the field got the focus
inline constexpr int Rejected = 259;   // the typed value does not fit the picture or range
// Window events (control 0).
inline constexpr int CloseWindow = 513;
inline constexpr int CloseDown = 514;
inline constexpr int OpenWindow = 515;
inline constexpr int LoseFocus = 517;
inline constexpr int GainFocus = 518;
inline constexpr int Timer = 523;
inline constexpr int Iconize = 548;
inline constexpr int Restore = 546;
inline constexpr int Sized = 561;
inline constexpr int Restored = 562;
inline constexpr int Maximized = 563;
inline constexpr int Iconized = 564;
inline constexpr int BuildFile = 576;
inline constexpr int BuildKey = 577;
inline constexpr int BuildDone = 578;
// Application events: User and up to Last.
inline constexpr int User = 1024;
inline constexpr int Last = 4095;
}  // namespace Event

// Key codes (KEYCODE()): plain keys, mouse buttons, and modifiers added to a key.
namespace Key {
inline constexpr int MouseLeft = 1;
inline constexpr int MouseRight = 2;
inline constexpr int MouseCenter = 3;
inline constexpr int MouseLeft2 = 5;   // left double click
inline constexpr int MouseRight2 = 6;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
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
