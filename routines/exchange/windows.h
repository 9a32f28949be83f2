#pragma once
// What the windows of data exchange share: the progress window, the settings, the company setup.
#include <functional>
#include <string>

namespace rt::ui {
class Window;
}

namespace exchange {

// Adds a button with its tip; its feq.
int add_button(rt::ui::Window& w, const char* name, const char* text, const char* tip);

// Runs `step` on the timer of a "Progress..." window until it answers false or the person
// presses "Cancel"; `percent` gives the bar. Returns false when cancelled.
bool run_progress(const std::string& title, const std::string& user_text, const std::function<bool()>& step,
                  const std::function<int()>& percent);

// A list that holds all its rows scrolls by moving its chosen row: the wheel and the arrows of
// the scroll bar by one, a page key or "<<" / ">>" by the rows shown, "|<" / ">|" to an end,
// the thumb to its place. True when `event` was such a scroll (the row is then chosen anew and
// `NewSelection` handling is up to the caller).
bool scroll_list(rt::ui::Window& w, int list, int event, int rows);

// The remembered numeric settings of section "Quorvix" (missing: 0).
int setting(const std::string& entry);
void store_setting(const std::string& entry, int value);

// Record 1 of SETUP into the thread's buffer (opened and closed again); false when missing.
bool read_setup();

}  // namespace exchange
