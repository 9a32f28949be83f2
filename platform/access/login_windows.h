#pragma once
// The windows that ask for a login: "Login" (login name and password) and, on the first start,
// "Set Up the Supervisor" (login name and the password twice). Each runs on the calling
// procedure thread; install them with set_prompts(window_prompts()).
#include "platform/access/access.h"

namespace security {

Prompts window_prompts();

}  // namespace security
