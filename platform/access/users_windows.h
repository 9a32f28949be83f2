#pragma once
// The windows through which users are managed. Each runs on the calling procedure thread.
//   "Users...": the supervisor adds and removes users, sets their levels and resets their
//     passwords; anyone else gets the access-control message and no window.
//   "Change Password": the operator logged in changes their own password.
// Both are registered as procedures ("WIN:USERS" on the Setup menu, "WIN:CHANGEPASSWORD",
// which the menu program offers in its File menu).
namespace security {

void users_window();
void change_password_window();

}  // namespace security
