#pragma once
// Result codes of the mail layer (the numbers of the Simple MAPI interface the callers were
// written against) and the texts the callers show for them, kept in one place.
#include <string>
#include <vector>

namespace mail {

namespace Code {
inline constexpr int Ok = 0;
inline constexpr int UserAbort = 1;          // the person cancelled the compose window
inline constexpr int Failure = 2;            // anything not covered below
inline constexpr int LogonFailure = 3;       // the account settings cannot be used
inline constexpr int DiskFull = 4;
inline constexpr int NoMemory = 5;
inline constexpr int TooManySessions = 8;
inline constexpr int TooManyFiles = 9;
inline constexpr int TooManyRecipients = 10;
inline constexpr int AttachmentNotFound = 11;
inline constexpr int AttachmentOpenFailure = 12;
inline constexpr int UnknownRecipient = 14;  // missing, malformed or refused address
inline constexpr int BadRecipientType = 15;
inline constexpr int TextTooLarge = 18;
inline constexpr int InvalidSession = 19;
inline constexpr int DuplicateRecipients = 21;
}  // namespace Code

// Send flag: show the compose window before sending.
inline constexpr int kDialog = 8;

// What the e-mail buttons show after a logon: nothing (empty), one box, or two boxes in order.
std::vector<std::string> logon_message_texts(int code);
// What they show after a send: empty for 0 and 1 (sent, cancelled), else one box.
std::string send_message_text(int code);
// What they show after a logoff: empty for 0.
std::string logoff_message_text(int code);

}  // namespace mail
