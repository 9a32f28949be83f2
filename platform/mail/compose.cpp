/*
 * Lets the person complete a message in a window and sends it from there. The message's fields are
 * copied into strings bound to the controls; on Send the address fields are split and checked, and
 * a new Message built from them goes to the deliver callback. Only a successful delivery changes
 * the caller's message and closes the window with the delivery's result; a refused check or a
 * failed delivery keeps the loop running.
 */
#include "platform/mail/compose.h"

#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"

namespace mail {

namespace {

// Blank entries are dropped, and the "; " between the others is a separator that split_addresses
// takes apart again when Send is pressed.
std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& a : list) {
        std::string v = header_value(a);
        if (v.empty()) continue;
        if (!out.empty()) out += "; ";
        out += v;
    }
    return out;
}

// The first address the person typed that is not one; "" when all are.
std::string first_invalid(const std::vector<std::string>& list) {
    for (const auto& a : list) {
        Address parsed;
        if (!parse_address(a, parsed)) return a;
    }
    return {};
}

}  // namespace

// One pass over the text that tracks whether it is inside quotes or angle brackets. The text "Doe,
// Jane" <a>, b with its quotes gives two entries: the first comma is quoted, so only the second
// one separates. Blank pieces, as in "a;;b", are dropped by flush.
std::vector<std::string> split_addresses(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, angle = false;
    auto flush = [&] {
        std::string v = header_value(cur);
        if (!v.empty()) out.push_back(v);
        cur.clear();
    };
    for (char c : text) {
        if (c == '"' && !angle) quoted = !quoted;
        if (c == '<' && !quoted) angle = true;
        if (c == '>' && !quoted) angle = false;
        if ((c == ';' || c == ',') && !quoted && !angle) {
            flush();
            continue;
        }
        cur += c;
    }
    // The last address has no separator after it, so it is still in cur here.
    flush();
    return out;
}

Result compose_window(Message& message, const Deliver& deliver) {
    using rt::ui::ControlKind;
    // The controls work on these copies, so cancelling leaves the caller's message as it was.
    std::string from = header_value(message.from), to = joined(message.to), cc = joined(message.cc),
                bcc = joined(message.bcc), subject = header_value(message.subject), body = message.body, files;
    for (const auto& a : message.attachments) {
        if (a.path.empty()) continue;
        files += (files.empty() ? "" : "; ") + attachment_name(a);
    }
    // Without a sender (no company address, no mail setting) the person gives one here.
    const bool ask_from = from.empty();

    rt::ui::Window w(kComposeCaption);
    auto row = [&](const char* prompt, const char* name, std::string& var, ControlKind kind) {
        w.add(ControlKind::Prompt, std::string(name) + ":PROMPT", prompt);
        int feq = w.add(kind, name);
        w.use(feq, var);
        return feq;
    };
    int from_feq = ask_from ? row("&From:", "?MAIL:FROM", from, ControlKind::Entry)
                            : row("From:", "?MAIL:FROM", from, ControlKind::String);
    int to_feq = row("&To:", "?MAIL:TO", to, ControlKind::Entry);
    row("&Cc:", "?MAIL:CC", cc, ControlKind::Entry);
    row("&Bcc:", "?MAIL:BCC", bcc, ControlKind::Entry);
    row("&Subject:", "?MAIL:SUBJECT", subject, ControlKind::Entry);
    if (!files.empty()) row("Attached:", "?MAIL:ATTACHMENTS", files, ControlKind::String);
    int body_feq = w.add(ControlKind::Text, "?MAIL:BODY");
    w.use(body_feq, body);
    int send = w.add(ControlKind::Button, "?MAIL:SEND", "&Send");
    int cancel = w.add(ControlKind::Button, "?MAIL:CANCEL", "Cancel");
    w.set_role(send, rt::ui::ButtonRole::Ok);
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);
    w.set_default(send);
    w.open();
    w.select(ask_from ? from_feq : to_feq);

    auto refuse = [&](const std::string& text, int feq) {
        rt::MESSAGE(text, kComposeCaption, rt::Icon::Exclamation);
        w.select(feq);
    };
    // This stands unless a delivery succeeds, so every other way out of the loop reports
    // UserAbort.
    Result result{Code::UserAbort, "The message was not sent.", {}};
    while (w.accept()) {
        if (w.event() != rt::Event::Accepted) continue;
        if (w.field() == cancel) {
            w.close();
        } else if (w.field() == send) {
            w.update();
            auto t = split_addresses(to), c = split_addresses(cc), b = split_addresses(bcc);
            // To, Cc and Bcc are searched in that order and only the first bad address is
            // reported; the focus goes to To whichever field held it.
            std::string bad = first_invalid(t);
            if (bad.empty()) bad = first_invalid(c);
            if (bad.empty()) bad = first_invalid(b);
            Address sender;
            if (header_value(from).empty()) {
                refuse("Enter the sender's e-mail address (From).", from_feq);
            } else if (!parse_address(from, sender)) {
                refuse("\"" + header_value(from) + "\" is not a valid e-mail address.", from_feq);
            } else if (t.empty() && c.empty() && b.empty()) {
                refuse("Enter at least one recipient.", to_feq);
            } else if (!bad.empty()) {
                refuse("\"" + bad + "\" is not a valid e-mail address.", to_feq);
            } else {
                // Starting from a copy carries over what the window cannot edit, such as the
                // attachments. The original is replaced only after delivery, so a failed attempt
                // leaves it untouched for the next one.
                Message typed = message;
                typed.from = header_value(from);
                typed.to = t;
                typed.cc = c;
                typed.bcc = b;
                typed.subject = subject;
                typed.body = body;
                Result r = deliver(typed);
                if (r) {
                    message = std::move(typed);
                    result = std::move(r);
                    w.close();
                } else {
                    // Nothing typed is lost: the person can correct it and send again, or cancel.
                    std::string text = send_message_text(r.code);
                    // send_message_text has no text for UserAbort, and the box must not come up
                    // empty.
                    if (text.empty()) text = "The message was not sent.";
                    rt::MESSAGE(r.text.empty() ? text : text + "|" + r.text, kComposeCaption, rt::Icon::Exclamation);
                }
            }
        }
    }
    return result;
}

}  // namespace mail
