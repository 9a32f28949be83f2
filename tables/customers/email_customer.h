#pragma once
// E-mail from the customer browse. Each press starts a fresh message (nothing is carried over
// from an earlier one on the thread) from the company's address to the highlighted customer,
// shows it in the compose window, and sends it only when the person presses Send there.
// Failures are shown with the texts of the mail layer's result codes; nothing counts as sent
// unless the mail layer says so.
#include <string>
#include <vector>

#include "platform/mail/message.h"

namespace tables::customers {

// The E-Mail button of the customer browse: to GLO.CUSTOMEREMAILADDRESS, from
// SET.EMAILADDRESS (the thread's SETUP record 1). Fills MM.FROM, MM.TOADDRESS and MM.DATE.
// Answers the send's result code (0 sent, 1 cancelled, 3 no session, ...).
int email_customer();

// Logon, the compose window, send and logoff for any message, each failure shown in one box.
int send_shown(const mail::Message& message);

}  // namespace tables::customers
