/*
 * Builds the dialogs for managing users and for changing one's own password, and registers the two
 * windows as procedures. A dialog binds its entries to local strings, then hands over to
 * run_dialog, which loops until a callback accepts the values or the operator cancels. Dialogs
 * that take a new password go through run_password_dialog, which checks the pair, calls the
 * dialog's own store step and wipes the strings. The user list works on a snapshot of the users,
 * taken again after a dialog has run, so row numbers and records stay in step.
 */
#include "platform/access/users_windows.h"

#include <sodium.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/access/access.h"
#include "platform/rt/procedures.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"

namespace security {

namespace {

using rt::ui::ControlKind;

// These captions must match the texts of level_text exactly, because level_of turns the chosen
// text back into a number by comparing the two.
constexpr const char* kLevels = "User|Restricted|Supervisor";

// An unknown level gives an empty text, so a drop list bound to it starts with no level named.
std::string level_text(int32_t level) {
    switch (level) {
    case LevelSupervisor: return "Supervisor";
    case LevelUser: return "User";
    case LevelRestricted: return "Restricted";
    default: return "";
    }
}
// Compares against level_text rather than keeping a second table, so the two directions cannot
// disagree. "User" fails against LevelRestricted's text and then returns LevelUser; a text that
// matches none gives 0.
int32_t level_of(const std::string& text) {
    for (int32_t l : {LevelRestricted, LevelUser, LevelSupervisor})
        if (level_text(l) == text) return l;
    return 0;
}

// The bytes are overwritten before clear(), which by itself only sets the length to zero and
// leaves the characters in the buffer. sodium_memzero is used because the compiler may not drop it
// as a dead store.
void wipe(std::string& s) {
    if (!s.empty()) sodium_memzero(s.data(), s.size());
    s.clear();
}

// A password entry with its prompt.
int add_password(rt::ui::Window& w, const std::string& name, const char* prompt, std::string& var) {
    // The prompt takes its name from the entry, so "?OLD" gets "?OLD:PROMPT" and several passwords
    // can share one window.
    w.add(ControlKind::Prompt, name + ":PROMPT", prompt);
    int e = w.add(ControlKind::Entry, name);
    w.set_picture(e, "@s128");
    w.edit(e)->password = true;
    w.use(e, var);
    return e;
}

// OK and Cancel at the foot of a dialog; returns OK's number.
int add_ok_cancel(rt::ui::Window& w) {
    int ok = w.add(ControlKind::Button, "?OK", "&OK");
    w.set_default(ok);
    w.set_role(ok, rt::ui::ButtonRole::Ok);
    // run_dialog finds this button by the name "?CANCEL", so the name must stay the same in both
    // places.
    int cancel = w.add(ControlKind::Button, "?CANCEL", "Cancel");
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);
    return ok;
}

// Runs a dialog until OK is accepted by `done` (true: close) or Cancel or the close box.
// `done` may set the message text and keep the dialog open (false).
template <class Done>
void run_dialog(rt::ui::Window& w, int ok, Done done) {
    w.open();
    while (w.accept()) {
        if (w.event() != rt::Event::Accepted) continue;
        // Leaving here skips `done`, so a caller that must tidy up after Cancel does it once
        // run_dialog has returned.
        if (w.field() == w.feq("?CANCEL")) break;
        if (w.field() != ok) continue;
        // `done` reads the variables bound to the entries, so they are brought up to date first.
        w.update();
        if (done()) break;
        // `done` refused and may have changed the message or emptied the bound strings, so the
        // window is shown afresh.
        w.display();
    }
    w.close();
}

// The new password twice; "" when they agree and may be used, else why not.
std::string check_new_password(const std::string& password, const std::string& again) {
    // password_problem sees the password only once both entries agree, so a typing slip is
    // reported before any rule about the password itself.
    if (password != again) return "The two passwords differ. Enter the same password twice.";
    return password_problem(password);
}

// Runs a dialog that takes a new password twice (and `old`, when it asks for one): on OK the two
// must agree and be acceptable, then `store` answers "" or why not. What was typed is wiped
// after every try. True when stored.
bool run_password_dialog(rt::ui::Window& w, int message, std::string& password, std::string& again,
                         const std::function<std::string()>& store, std::string* old = nullptr) {
    // Called after each OK and again when the dialog has ended. `old` is null for dialogs that do
    // not ask for the present password.
    auto forget = [&] {
        wipe(password);
        wipe(again);
        if (old) wipe(*old);
    };
    bool stored = false;
    // The buttons are added while the arguments are evaluated, so they follow the caller's own
    // controls and exist before run_dialog opens the window.
    run_dialog(w, add_ok_cancel(w), [&] {
        std::string problem = check_new_password(password, again);
        if (problem.empty()) problem = store();
        // Wiping has to wait until store() has run, since the store callbacks read these same
        // strings by reference.
        forget();
        w.set_text(message, problem);
        // Assigns and returns at once: an empty problem records success and closes the dialog,
        // while any other text keeps it open for another try.
        return stored = problem.empty();
    });
    // Cancel and the close box do not pass through the callback above, so whatever was typed by
    // then is wiped here.
    forget();
    return stored;
}

// Binds the caption and not the number; callers pass the string through level_of when they store
// it.
int add_level_choice(rt::ui::Window& w, std::string& level) {
    w.add(ControlKind::Prompt, "?LEVEL:PROMPT", "Le&vel:");
    int lv = w.add(ControlKind::DropList, "?LEVEL");
    w.from(lv, kLevels);
    w.use(lv, level);
    return lv;
}

void add_user_dialog() {
    // The level starts as "User", so a dialog confirmed without touching the list still has a
    // level to store.
    std::string login, name, surname, level = "User", password, again;
    rt::ui::Window w("Add a User");
    int message = w.add(ControlKind::String, "?MESSAGE", "The new user's login name, name, level and password.");
    w.add(ControlKind::Prompt, "?LOGIN:PROMPT", "&Login name:");
    w.use(w.add(ControlKind::Entry, "?LOGIN"), login);
    w.set_picture("?LOGIN", "@s128");
    w.add(ControlKind::Prompt, "?NAME:PROMPT", "&First name:");
    w.use(w.add(ControlKind::Entry, "?NAME"), name);
    w.set_picture("?NAME", "@s40");
    w.add(ControlKind::Prompt, "?SURNAME:PROMPT", "&Surname:");
    w.use(w.add(ControlKind::Entry, "?SURNAME"), surname);
    w.set_picture("?SURNAME", "@s40");
    add_level_choice(w, level);
    add_password(w, "?PASSWORD", "&Password:", password);
    add_password(w, "?AGAIN", "Password &again:", again);
    // After a refusal only the two passwords are emptied; login name, names and level keep their
    // values for the next try.
    run_password_dialog(w, message, password, again, [&] {
        return add_user(login, name, surname, password, level_of(level))
                   ? std::string()
                   : "The user was not added: the login name is taken, or has leading or trailing blanks.";
    });
}

void level_dialog(const UserRow& u) {
    std::string level = level_text(u.level);
    rt::ui::Window w("Set the Level");
    int message = w.add(ControlKind::String, "?MESSAGE", "The level of " + u.login + ".");
    add_level_choice(w, level);
    run_dialog(w, add_ok_cancel(w), [&] {
        // Returning true closes the dialog; a failure leaves it open with the message, and the
        // choice can be made again.
        if (set_level(u.number, level_of(level))) return true;
        w.set_text(message, "The level was not changed.");
        return false;
    });
}

// Does not ask for the present password, unlike change_password_window. The user is addressed by
// number, and the login name serves only for the message.
void reset_password_dialog(const UserRow& u) {
    std::string password, again;
    rt::ui::Window w("Reset Password");
    int message = w.add(ControlKind::String, "?MESSAGE", "A new password for " + u.login + ".");
    add_password(w, "?PASSWORD", "&New password:", password);
    add_password(w, "?AGAIN", "Password &again:", again);
    run_password_dialog(w, message, password, again, [&] {
        return set_password(u.number, password) ? std::string() : "The password was not changed.";
    });
}

}  // namespace

void users_window() {
    // Checked before any control is built or any user is read.
    if (ds_CurrentLevel(0) != LevelSupervisor) {
        ds_SecwinMessage("AccessRestricted");
        return;
    }
    const int32_t self = ds_CurrentOperatorNumber(0);
    // Runs parallel to the queue: list row n, counted from 1, shows rows[n - 1]. fill() replaces
    // both together.
    std::vector<UserRow> rows;
    rt::ui::Queue queue;
    rt::ui::Window w("Users...");
    int list = w.add(ControlKind::List, "?LIST");
    w.set_format(list, "90L(2)|M~Login~@s40@#1#140L(2)|M~Name~@s60@#2#60L(2)|M~Level~@s12@#3#");
    w.from(list, &queue);
    int add = w.add(ControlKind::Button, "?ADD", "&Add...");
    int remove = w.add(ControlKind::Button, "?REMOVE", "&Remove");
    int level = w.add(ControlKind::Button, "?LEVEL", "&Level...");
    int reset = w.add(ControlKind::Button, "?PASSWORD", "Reset &Password...");
    int close = w.add(ControlKind::Button, "?CLOSE", "Close");
    w.set_role(close, rt::ui::ButtonRole::Close);
    auto fill = [&] {
        // Read before the queue is emptied, so that the same position can be selected again
        // afterwards.
        int at = w.selected(list);
        rows = users();
        queue.clear();
        for (const auto& u : rows)
            queue.push_back({u.login, u.surname.empty() ? u.name : u.name + " " + u.surname,
                             u.trusted ? level_text(u.level) : std::string("Not trusted")});
        w.refresh_list(list);
        // Keeps the selection within the new list: with row 5 of 5 removed, clamp(5, 1, 4) selects
        // row 4. The test for empty rows is needed because std::clamp is undefined when the upper
        // bound is below the lower.
        if (!rows.empty()) w.set_selected(list, std::clamp(at, 1, int(rows.size())));
    };
    fill();
    w.open();
    while (w.accept()) {
        if (w.event() != rt::Event::Accepted) continue;
        const int f = w.field();
        if (f == close) break;
        // Handled ahead of the row check because adding needs no selected row and must work on an
        // empty list.
        if (f == add) {
            add_user_dialog();
            fill();
            continue;
        }
        int row = w.selected(list);
        // Rows count from 1, so 0 or a number past the end means there is no user to act on.
        if (row < 1 || row > int(rows.size())) continue;
        const UserRow u = rows[size_t(row - 1)];
        // Keeps supervisors from removing or demoting their own account through this window.
        // Resetting one's own password is not stopped here.
        if ((f == remove || f == level) && u.number == self) {
            rt::MESSAGE("A supervisor cannot remove themselves or change their own level.", "Users...",
                        rt::Icon::Exclamation);
            continue;
        }
        if (f == remove) {
            // No is the default answer, and any answer but Yes returns to the loop without reading
            // the users again.
            if (rt::MESSAGE("Remove the user " + u.login + "?", "Users...", rt::Icon::Question,
                            rt::Button::Yes | rt::Button::No, rt::Button::No) != rt::Button::Yes)
                continue;
            if (!remove_entry(u.number)) rt::MESSAGE("The user was not removed.", "Users...", rt::Icon::Exclamation);
        } else if (f == level) {
            level_dialog(u);
        } else if (f == reset) {
            reset_password_dialog(u);
        }
        // Reached after a failed or cancelled action as well, so the list shows the users as they
        // now stand.
        fill();
    }
    w.close();
}

void change_password_window() {
    // An operator number of 0 means that nobody is logged in, so there is no password to change.
    if (!ds_CurrentOperatorNumber(0)) {
        rt::MESSAGE("Nobody is logged in.", "Change Password", rt::Icon::Exclamation);
        return;
    }
    std::string old_password, password, again;
    rt::ui::Window w("Change Password");
    int message = w.add(ControlKind::String, "?MESSAGE", "Your present password, then the new one twice.");
    add_password(w, "?OLD", "&Present password:", old_password);
    add_password(w, "?PASSWORD", "&New password:", password);
    add_password(w, "?AGAIN", "Password &again:", again);
    const bool changed = run_password_dialog(
        w, message, password, again,
        [&] {
            if (change_password(old_password, password)) return std::string();
            // Asked only after change_password has failed. An empty reason is taken to mean that
            // the present password did not match.
            const std::string why = own_password_refusal();
            return why.empty() ? std::string("The present password is not correct.") : why;
        },
        &old_password);
    // Cancelling leaves `changed` false and ends without a message.
    if (changed) rt::MESSAGE("Your password is changed.", "Change Password", rt::Icon::Asterisk);
}

namespace {
// Registration happens while this constant is initialised. Because of the &&, the second procedure
// is registered only if the first call returned true.
const bool registered =
    rt::register_procedure({"WIN:USERS", "Setup", "Users...", users_window}) &&
    rt::register_procedure({"WIN:CHANGEPASSWORD", "", "Change Password...", change_password_window});
}  // namespace

}  // namespace security
