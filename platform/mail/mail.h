#pragma once
// Sending mail, in three steps as the callers were written: logon, send (once or per record),
// logoff. A session reads the settings once; each send prepares the message (checks the
// addresses, reads the attachments), then hands it to the SMTP server of the settings or, with
// none, writes it as an .eml file into the outbox folder (a temporary file renamed when whole).
//
//   uint32_t session = 0;
//   if (int rc = mail::logon(session)) show(mail::logon_message_texts(rc));
//   mail::Result r = mail::send(session, message, mail::kDialog);
//   if (r.code == 0) mark_sent(); else show(mail::send_message_text(r.code));  // r.text: why
//   mail::logoff(session);
//
// A result other than 0 means nothing was sent and no outbox file was left behind.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/mail/codes.h"
#include "platform/mail/message.h"
#include "platform/mail/settings.h"

namespace mail {

struct Result {
    int code = Code::Ok;
    std::string text;  // why it failed, in plain words ("" when sent); never holds the password
    std::string file;  // the outbox file written ("" when sent by SMTP or on failure)
    explicit operator bool() const { return code == Code::Ok; }
};

// Opens a session from the settings (settings() unless given). 0, or LogonFailure with
// last_error() saying why; the handle stays 0 then.
int logon(uint32_t& handle);
int logon(uint32_t& handle, abc::INIClass& ini);
// The reason of this thread's latest failed logon or logoff.
const std::string& last_error();

// Sends within a session; InvalidSession when the handle is not an open session. A message
// without a sender takes the From of the settings.
// flags kDialog: the compose window shows the message first and sends it from there: a failed
// send keeps the window open with what was typed; UserAbort when the person gives up. A sender
// the person had to type there becomes the From of the settings.
Result send(uint32_t handle, const Message& message, int flags = 0);

// Closes the session and sets the handle to 0; InvalidSession when it was not open.
int logoff(uint32_t& handle);

// The flags a document's mailer sends with: kDialog when the subject is blank or no recipient
// is named (a message is never sent half made), or when the person asked to see every message
// (popup); otherwise 0. Blank addresses count as none.
int document_send_flags(const Message& message, bool popup);

// Logon, send and logoff in one.
Result send_once(const Message& message, int flags = 0);

// A composer in place of the compose window (batch runs, tests): edits the message once, false
// when the person cancels; the send follows. Without one installed, compose_window (compose.h)
// is used while a presenter is in use; with neither a send with kDialog fails, since a message
// the caller asked to show is never sent unseen.
using Composer = std::function<bool(Message&)>;
void set_composer(Composer composer);

// The parts of a send, for callers and tests that need them alone.
Result prepare(const Message& message, const Settings& s, Prepared& out);
Result write_outbox(const Prepared& m, const std::string& folder);
Result send_smtp(const Prepared& m, const Settings& s);

}  // namespace mail
