#pragma once
// Message boxes. MESSAGE blocks the calling procedure thread until the person answers;
// the presenter in use (Qt or headless) shows the box and gives the answer.
#include <functional>
#include <string>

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
};

// Shows a message; "|" in text breaks the line. Returns the button pressed (a Button:: value).
int MESSAGE(const std::string& text, const std::string& caption = {}, const std::string& icon = {},
            int buttons = Button::Ok, int default_button = 0);

// The presenter answers messages through this handler. Without one, MESSAGE answers with the
// default button (or the first button offered) without showing anything.
using MessageHandler = std::function<int(const MessageRequest&)>;
void set_message_handler(MessageHandler handler);

}  // namespace rt
