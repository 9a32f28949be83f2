#pragma once
// The compose window: shows a message with its recipients, subject, body and attachment names
// for the person to complete, and sends it or not. It runs on the calling procedure thread, as
// any window does; send() uses it for kDialog when no other composer is installed and a
// presenter is in use.
#include "platform/mail/message.h"

namespace mail {

inline constexpr const char* kComposeCaption = "New Message";

// true when the person pressed Send (the message then holds what was typed, the recipients
// checked); false when cancelled or closed.
bool compose_window(Message& message);

// Addresses typed in one field, separated by ";" or "," outside quotes and angle brackets.
std::vector<std::string> split_addresses(const std::string& text);

}  // namespace mail
