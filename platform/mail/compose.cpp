#include "platform/mail/compose.h"

#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"

namespace mail {

namespace {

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
    flush();
    return out;
}

bool compose_window(Message& message) {
    using rt::ui::ControlKind;
    std::string from = header_value(message.from), to = joined(message.to), cc = joined(message.cc),
                bcc = joined(message.bcc), subject = header_value(message.subject), body = message.body, files;
    for (const auto& a : message.attachments) {
        if (a.path.empty()) continue;
        files += (files.empty() ? "" : "; ") + attachment_name(a);
    }

    rt::ui::Window w(kComposeCaption);
    auto row = [&](const char* prompt, const char* name, std::string& var, ControlKind kind) {
        w.add(ControlKind::Prompt, std::string(name) + ":PROMPT", prompt);
        int feq = w.add(kind, name);
        w.use(feq, var);
        return feq;
    };
    if (!from.empty()) row("From:", "?MAIL:FROM", from, ControlKind::String);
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
    w.select(to_feq);

    bool sent = false;
    while (w.accept()) {
        if (w.event() != rt::Event::Accepted) continue;
        if (w.field() == cancel) {
            w.close();
        } else if (w.field() == send) {
            w.update();
            auto t = split_addresses(to), c = split_addresses(cc), b = split_addresses(bcc);
            std::string bad = first_invalid(t);
            if (bad.empty()) bad = first_invalid(c);
            if (bad.empty()) bad = first_invalid(b);
            if (t.empty() && c.empty() && b.empty()) {
                rt::MESSAGE("Enter at least one recipient.", kComposeCaption, rt::Icon::Exclamation);
                w.select(to_feq);
            } else if (!bad.empty()) {
                rt::MESSAGE("\"" + bad + "\" is not a valid e-mail address.", kComposeCaption, rt::Icon::Exclamation);
                w.select(to_feq);
            } else {
                message.to = t;
                message.cc = c;
                message.bcc = b;
                message.subject = subject;
                message.body = body;
                sent = true;
                w.close();
            }
        }
    }
    return sent;
}

}  // namespace mail
