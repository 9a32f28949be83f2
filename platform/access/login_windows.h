#pragma once
// The windows that ask for a login: "Login" (login name and password) and, on the first start,
// "Set Up the Supervisor" (login name and the password twice). Each runs on the calling
// procedure thread; install them with set_prompts(window_prompts()).
#include "platform/access/access.h"

namespace security {

Prompts window_prompts();

// Logs in when the person asks (the menu's File > Log In...), through the windows: while no
// supervisor is set up (a cancelled first start) the set-up is offered again, else the login
// window, so a cancelled start never leaves the application with no way in. A log-in that is
// cancelled keeps whoever was logged in. One at a time: a call while another is asking answers
// false at once. True when someone logged in.
bool log_in();

}  // namespace security
