// "Mail Settings...": where mail goes (section "Mail" of the settings), with the account's
// password, which is stored sealed and never shown again.
#include <sodium.h>

#include <string>

#include "data/globals/globals.h"
#include "data/routines/rights.h"
#include "platform/abc/ini/ini.h"
#include "platform/abc/window/window_manager.h"
#include "platform/mail/settings.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "tables/setup/setup.h"

namespace {

using rt::ui::ControlKind;

// clear() alone only resets the length and leaves the characters in memory, so they are
// overwritten first. sodium_memzero is used because the compiler may drop an ordinary memset whose
// result is never read.
void wipe(std::string& s) {
    if (!s.empty()) sodium_memzero(s.data(), s.size());
    s.clear();
}

// A value kept, or its entry removed when blank (the mail layer's default then holds).
bool put(abc::INIClass& ini, const char* entry, const std::string& value) {
    std::string v = rt::trim(value);
    // A blank value for an entry that does not exist counts as success without touching the
    // settings; only a failed deletion returns false.
    if (v.empty()) return !ini.TryFetch(mail::kSection, entry) || ini.DeleteEntry(mail::kSection, entry);
    return ini.Update(mail::kSection, entry, v);
}

}  // namespace

void WIN_MAILSETTINGS() {
    // Set before the rights check, so a refusal, Cancel or a closed window all report Cancelled.
    // Only a save without a problem changes it.
    GLOBALRESPONSE = abc::Response::Cancelled;
    if (!data::may_use("Win:MailSettings")) return;
    abc::INIClass& ini = mail::settings();
    std::string server = ini.Fetch(mail::kSection, "Server"), port = ini.Fetch(mail::kSection, "Port"),
                security = ini.Fetch(mail::kSection, "Security", "starttls"), user = ini.Fetch(mail::kSection, "User"),
                from = ini.Fetch(mail::kSection, "From"), outbox = ini.Fetch(mail::kSection, "Outbox"), password;
    uint8_t forget = 0;
    // Only the fact that a password exists is kept; the entry's variable starts empty.
    const bool stored = !ini.Fetch(mail::kSection, "Password").empty();

    rt::ui::Window w("Mail Settings...");
    int message = w.add(ControlKind::String, "?MESSAGE",
                        "Without a server, messages are written as files into the outbox folder.");
    // Adds a prompt and its entry as a pair, "?PORT" giving "?PORT:PROMPT", and returns the
    // entry's number. The variable is bound by reference, so it must last as long as the window.
    auto entry = [&](const char* name, const char* prompt, std::string& var) {
        w.add(ControlKind::Prompt, std::string(name) + ":PROMPT", prompt);
        int e = w.add(ControlKind::Entry, name);
        w.set_picture(e, "@s255");
        w.use(e, var);
        return e;
    };
    entry("?SERVER", "&Server:", server);
    entry("?PORT", "P&ort:", port);
    w.add(ControlKind::Prompt, "?SECURITY:PROMPT", "S&ecurity:");
    int sec = w.add(ControlKind::DropList, "?SECURITY");
    // These words are what gets stored, and the fallback "starttls" used when reading must stay
    // among them.
    w.from(sec, "starttls|tls|none");
    w.use(sec, security);
    entry("?USER", "&User:", user);
    int pw = entry("?PASSWORD", "&Password:", password);
    w.edit(pw)->password = true;
    w.add(ControlKind::String, "?PASSWORD:STATE",
          stored ? "A password is stored; leave the entry blank to keep it." : "No password is stored.");
    int forget_box = w.add(ControlKind::Check, "?FORGET", " &Remove the stored password");
    w.use(forget_box, forget);
    if (!stored) w.disable(forget_box);
    entry("?FROM", "&From:", from);
    entry("?OUTBOX", "Out&box folder:", outbox);
    int ok = w.add(ControlKind::Button, "?OK", "&OK");
    w.set_default(ok);
    w.set_role(ok, rt::ui::ButtonRole::Ok);
    int cancel = w.add(ControlKind::Button, "?CANCEL", "Cancel");
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);
    w.open();
    while (w.accept()) {
        if (w.event() != rt::Event::Accepted) continue;
        if (w.field() == cancel) break;
        if (w.field() != ok) continue;
        w.update();
        std::string problem;
        const std::string p = rt::trim(port);
        // The order protects stoi, which throws on text without digits or on numbers too large:
        // digits and length are checked first. "70000" passes both and fails the range, "0" fails
        // as not positive, and blank is accepted.
        const bool port_ok = p.empty() || (p.find_first_not_of("0123456789") == std::string::npos && p.size() <= 5 &&
                                           std::stoi(p) > 0 && std::stoi(p) <= 65535);
        // Each step runs only if the one before succeeded, so a bad port writes nothing and a
        // failed write leaves the password alone. A typed password wins over the remove box; with
        // neither, the stored one is untouched.
        if (!port_ok) problem = "The port is a number from 1 to 65535 (blank: the usual port of the security).";
        else if (!put(ini, "Server", server) || !put(ini, "Port", p) || !put(ini, "Security", security) ||
                 !put(ini, "User", user) || !put(ini, "From", from) || !put(ini, "Outbox", outbox))
            problem = "The mail settings cannot be written.";
        else if (!password.empty() || forget)
            mail::store_password(ini, forget && password.empty() ? std::string() : password, problem);
        // Done after each attempt, failed ones included, so the password has to be typed again for
        // a retry.
        wipe(password);
        if (problem.empty()) {
            GLOBALRESPONSE = abc::Response::Completed;
            break;
        }
        // The problem replaces the hint at the top and the loop goes on, keeping the other entries
        // for correction.
        w.set_text(message, problem);
        w.display();
    }
    // Covers the exits that skip the wipe in the loop: Cancel and the end of accept().
    wipe(password);
    w.close();
}

namespace {
// The last string is the same name that may_use checks when the window opens; keep the two alike.
const bool registered = rt::register_procedure(
    {"WIN:MAILSETTINGS", "Setup", "Mail Settings...", WIN_MAILSETTINGS, "Win:MailSettings"});
}  // namespace
