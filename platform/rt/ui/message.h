#pragma once
// Message boxes. MESSAGE blocks the calling procedure thread until the person answers;
// the presenter in use (Qt or headless) shows the box and gives the answer.
#include <functional>
#include <string>
#include <vector>

namespace rt {

namespace Button {
inline constexpr int Ok = 1;
inline constexpr int Yes = 2;
inline constexpr int No = 4;
inline constexpr int Abort = 8;
inline constexpr int Retry = 16;
inline constexpr int Ignore = 32;
inline constexpr int Cancel = 64;
inline constexpr int Help = 128;
}  // namespace Button

namespace Icon {
inline constexpr const char* None = "";
inline constexpr const char* Asterisk = "ICON:Asterisk";
inline constexpr const char* Exclamation = "ICON:Exclamation";
inline constexpr const char* Hand = "ICON:Hand";
inline constexpr const char* Question = "ICON:Question";
}  // namespace Icon

struct MessageRequest {
    std::string text;     // "|" already turned into line breaks
    std::string caption;
    std::string icon;
    int buttons = Button::Ok;
    int default_button = 0;
    // Buttons with texts of their own ("&Yes|&No|Cancel"): when not empty they replace
    // `buttons`, and the answer (and default_button) is the 1-based index of the text.
    std::vector<std::string> button_texts;
};

// Shows a message; "|" in text breaks the line. Returns the button pressed (a Button:: value).
int MESSAGE(const std::string& text, const std::string& caption = {}, const std::string& icon = {},
            int buttons = Button::Ok, int default_button = 0);

// The same with buttons of its own texts separated by "|"; returns the 1-based index pressed.
int MESSAGE(const std::string& text, const std::string& caption, const std::string& icon,
            const std::string& buttons, int default_button = 1);
// Splits "|" into line breaks ("||" is an empty line).
std::string message_lines(const std::string& text);

// A handler set here answers every message (tests, batch runs); without one the presenter in
// use (rt/ui/presenter.h) shows it; without either MESSAGE answers with the default button (or
// the first button offered) without showing anything.
using MessageHandler = std::function<int(const MessageRequest&)>;
void set_message_handler(MessageHandler handler);
// Whether a message would be shown to someone (a handler or a presenter is in use).
bool messages_shown();

}  // namespace rt
