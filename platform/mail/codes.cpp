/*
 * Turns the numeric result of a logon, a send or a logoff into the text shown to the person. The
 * functions are plain switches without state, and an empty result means that no box is due. A code
 * without a case of its own is silent after a logon but shown with its number after a send or a
 * logoff.
 */
#include "platform/mail/codes.h"

#include <cstdio>

namespace mail {

namespace {
// The width is passed through "*" and zeros fill up from the left: padded(8, 5) gives "00008". A
// longer number is not cut.
std::string padded(int code, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", digits, code);
    return buf;
}
}  // namespace

std::vector<std::string> logon_message_texts(int code) {
    switch (code) {
    case Code::Failure: return {"MS-Mail Unspecified error(s) occurred while signing in."};
    case Code::NoMemory: return {"MS-Mail Insufficient Memory to proceed."};
    case Code::TooManySessions: return {"MS-Mail Too Many Sessions.", "Some odd MS-Mail Error !?:" + padded(code, 5)};
    // LogonFailure ends here as well; logon() leaves its reason in last_error().
    default: return {};
    }
}

std::string send_message_text(int code) {
    switch (code) {
    case Code::Ok:
    case Code::UserAbort: return {};
    case Code::DuplicateRecipients: return "MS-Mail : Duplicate Recipients!?";
    case Code::AttachmentNotFound: return "MS-Mail : Attachment not found!?";
    case Code::BadRecipientType: return "MS-Mail : Type of recipient must be MAPI_TO,MAPI_CC or MAPI_BCC!?";
    case Code::DiskFull: return "MS-Mail : You seem to be a little short on disk space!?";
    case Code::Failure: return "MS-Mail : Unspecified error(s) occurred!?";
    case Code::NoMemory: return "MS-Mail : Insuffucient Memory to send Mail!?";
    case Code::InvalidSession: return "MS-Mail : Invalid session pass to SendMail!?";
    case Code::LogonFailure: return "MS-Mail : Unsuccesful logon, no mail sent.";
    case Code::TextTooLarge: return "MS-Mail : Text in message too large to be sent.";
    case Code::TooManyFiles: return "MS-Mail : There were too many attachments, no mail sent!?";
    case Code::TooManyRecipients: return "MS-Mail : There were too many recipients, no mail sent!?";
    case Code::TooManySessions: return "MS-Mail : The are too many sessions, no mail sent!?";
    case Code::UnknownRecipient: return "MS-Mail : There is an unknown recipient!?";
    // AttachmentOpenFailure has no case above, so it appears as "MS-Send Error - 00000012".
    default: return "MS-Send Error - " + padded(code, 8);
    }
}

std::string logoff_message_text(int code) {
    switch (code) {
    case Code::Ok: return {};
    case Code::NoMemory: return "MS-Mail Insufficient memory to proceed.";
    case Code::InvalidSession: return "MS-Mail Invalid session handle used for Logoff.";
    default: return "Ms-Mail Error:" + std::to_string(code);
    }
}

}  // namespace mail
