#pragma once
// The compose window: shows a message with its recipients, subject, body and attachment names
// for the person to complete, and sends it or not. It runs on the calling procedure thread, as
// any window does; send() uses it for kDialog when no other composer is installed and a
// presenter is in use.
#include <functional>

#include "platform/mail/mail.h"
#include "platform/mail/message.h"

namespace mail {

inline constexpr const char* kComposeCaption = "New Message";

// Sends what the person typed; Send calls it and the window stays open when it fails.
using Deliver = std::function<Result(const Message&)>;

// Runs until the message went (deliver's result, the message then holds what was typed) or the
// person cancels or closes the window (UserAbort: nothing sent). A message without a sender asks
// for one. Send checks the addresses first; a failed delivery is shown in a box and the window
// keeps everything typed, to correct and send again or to cancel.
Result compose_window(Message& message, const Deliver& deliver);

// Addresses typed in one field, separated by ";" or "," outside quotes and angle brackets.
std::vector<std::string> split_addresses(const std::string& text);

}  // namespace mail
