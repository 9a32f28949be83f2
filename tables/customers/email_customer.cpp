#include "tables/customers/email_customer.h"

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/mail/mail.h"
#include "platform/rt/date.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"

namespace tables::customers {

namespace {

// The session of this thread's mail action; none outlives one press.
thread_local uint32_t mail_session = 0;

// The mail layer's reason follows the code's text on a line of its own.
void show(const std::string& text, const std::string& reason) {
    if (!text.empty()) rt::MESSAGE(reason.empty() ? text : text + "|" + reason);
}

}  // namespace

int send_shown(const mail::Message& message) {
    int rc = mail::logon(mail_session);
    if (rc != mail::Code::Ok) {
        // No session, no send: the compose window is not offered for a message that cannot go.
        auto texts = mail::logon_message_texts(rc);
        if (texts.empty()) texts.push_back(mail::send_message_text(rc));
        for (size_t i = 0; i < texts.size(); ++i) show(texts[i], i + 1 == texts.size() ? mail::last_error() : "");
        mail_session = 0;
        return rc;
    }
    mail::Result r = mail::send(mail_session, message, mail::kDialog);
    if (r.code != mail::Code::UserAbort) show(mail::send_message_text(r.code), r.text);
    int off = mail::logoff(mail_session);
    show(mail::logoff_message_text(off), mail::last_error());
    mail_session = 0;
    return r.code;
}

int email_customer() {
    // A fresh message each time: a subject, text or attachment of an earlier one never goes along.
    MM = {};
    MM.FROM = rt::CLIP(SET.EMAILADDRESS);
    MM.TOADDRESS = rt::CLIP(GLO.CUSTOMEREMAILADDRESS);
    std::string picture = rt::CLIP(GLO.DATENAME);
    MM.DATE = rt::FORMAT(double(rt::TODAY()), picture.empty() ? "@d02" : picture);

    mail::Message m;
    m.from = MM.FROM;
    if (!MM.TOADDRESS.empty()) m.to.push_back(MM.TOADDRESS);
    return send_shown(m);
}

}  // namespace tables::customers
