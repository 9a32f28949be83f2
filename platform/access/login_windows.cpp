/*
 * Builds the modal windows that collect a login name and password, and starts a log-in on request.
 * Both prompts run through one routine, which differs only in its texts and in whether the
 * password is typed twice. The answer travels in a LoginAnswer that the caller owns: its message
 * and login name shape the window, and the password comes back in it only after OK.
 */
#include "platform/access/login_windows.h"

#include <sodium.h>

#include "platform/rt/ui/window.h"

#include <atomic>

namespace security {

namespace {

using rt::ui::ControlKind;

// Overwrites the characters before clearing, because clear() alone only resets the length and
// leaves the password in the buffer.
void wipe(std::string& s) {
    if (!s.empty()) sodium_memzero(s.data(), s.size());
    s.clear();
}

// Asks for a login name and a password (twice when `confirm`); false on Cancel or close.
bool ask(const char* caption, const char* intro, bool confirm, LoginAnswer& a) {
    std::string again;
    std::string message = a.message;
    rt::ui::Window w(caption);
    int text = w.add(ControlKind::String, "?MESSAGE", message.empty() ? intro : message);
    w.add(ControlKind::Prompt, "?LOGIN:PROMPT", "&Login name:");
    int login = w.add(ControlKind::Entry, "?LOGIN");
    w.set_picture(login, "@s128");
    w.use(login, a.login);
    w.add(ControlKind::Prompt, "?PASSWORD:PROMPT", "&Password:");
    int password = w.add(ControlKind::Entry, "?PASSWORD");
    w.set_picture(password, "@s128");
    w.edit(password)->password = true;
    w.use(password, a.password);
    int repeat = 0;
    if (confirm) {
        w.add(ControlKind::Prompt, "?AGAIN:PROMPT", "Password &again:");
        repeat = w.add(ControlKind::Entry, "?AGAIN");
        w.set_picture(repeat, "@s128");
        w.edit(repeat)->password = true;
        w.use(repeat, again);
    }
    int ok = w.add(ControlKind::Button, "?OK", "&OK");
    w.set_default(ok);
    int cancel = w.add(ControlKind::Button, "?CANCEL", "Cancel");

    a.password.clear();
    bool answered = false;
    w.open();
    // A login name kept from an earlier try puts the cursor straight on the password.
    w.select(a.login.empty() ? login : password);
    while (w.accept()) {
        if (w.event() != rt::Event::Accepted) continue;
        if (w.field() == cancel) break;
        if (w.field() != ok) continue;
        w.update();
        // Only equality is checked, so two empty passwords pass. On a mismatch both are wiped and
        // the loop goes on with the login name kept.
        if (confirm && again != a.password) {
            w.set_text(text, "The two passwords differ. Enter the same password twice.");
            wipe(a.password);
            wipe(again);
            w.display();
            w.select(password);
            continue;
        }
        answered = true;
        break;
    }
    w.close();
    wipe(again);
    // After OK the password stays in the answer, so wiping it falls to the caller.
    if (!answered) wipe(a.password);
    return answered;
}

}  // namespace

Prompts window_prompts() {
    Prompts p;
    p.ask_login = [](LoginAnswer& a) { return ask("Login", "Enter your login name and password.", false, a); };
    p.ask_supervisor = [](LoginAnswer& a) {
        return ask("Set Up the Supervisor",
                   "No supervisor has been set up yet. Choose the supervisor's login name and password.", true, a);
    };
    return p;
}

bool log_in() {
    static std::atomic<bool> asking{false};
    // exchange returns the old value, so of two simultaneous calls just one sees false and goes
    // on; the other leaves the flag alone.
    if (asking.exchange(true)) return false;
    set_prompts(window_prompts());
    bool ok = ds_Login(0);
    asking = false;
    return ok;
}

}  // namespace security
