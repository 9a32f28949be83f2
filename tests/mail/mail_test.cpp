/*
 * Checks sending from the outside: a test fills a Message, sends it directly or through a session,
 * and looks at the result code and at what came out. With no server set the message lands as a
 * file in the outbox; with one set, FakeSmtp records the conversation. parse_mime reads either
 * form back, using parse_headers and unbase64, so the tests compare decoded content and not the
 * raw encoding. The Mail fixture adds a default sender to the folder and settings of its base. The
 * last two tests check plain functions and need no folder.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/abc/ini/ini.h"
#include "platform/mail/mail.h"
#include "tests/mail/fake_smtp.h"
#include "tests/mail/fixture.h"

namespace fs = std::filesystem;
using mailtest::FakeSmtp;

namespace {

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Decoded bytes are fewer than their base64 characters, so a buffer of the text's size is enough.
// Line breaks are skipped, and with no end pointer passed, sodium fails on any other character
// outside the alphabet, which fails the test.
std::string unbase64(std::string text) {
    std::string raw(text.size(), '\0');
    size_t len = 0;
    EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), text.data(), text.size(),
                                "\r\n", &len, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    raw.resize(len);
    return raw;
}

// A MIME message read back: unfolded headers (names lower-cased) and its parts.
struct Parsed {
    std::map<std::string, std::string> headers;
    struct Part {
        std::map<std::string, std::string> headers;
        std::string content;  // decoded
    };
    std::vector<Part> parts;
};

// Header names become lower-case keys, so lookups must use lower case. If a name occurs twice, the
// later value replaces the earlier one.
std::map<std::string, std::string> parse_headers(const std::string& block) {
    std::map<std::string, std::string> out;
    std::string last;
    std::istringstream in(block);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // A line that starts with a blank or tab continues the header before it. It is added with
        // that blank, so unfolding removes the line break only.
        if ((line[0] == ' ' || line[0] == '\t') && !last.empty()) {
            out[last] += line;
            continue;
        }
        auto colon = line.find(':');
        last = line.substr(0, colon);
        for (auto& c : last) c = char(std::tolower(static_cast<unsigned char>(c)));
        // Skips the colon and the one space after it: in "Subject: Hi" the colon is at 7 and the
        // value starts at 9.
        out[last] = line.substr(colon + 2);
    }
    return out;
}

// Handles a flat multipart message whose boundary is quoted and whose parts are all base64. Nested
// parts and other encodings are not read.
Parsed parse_mime(const std::string& text) {
    Parsed p;
    auto split = text.find("\r\n\r\n");
    p.headers = parse_headers(text.substr(0, split));
    const std::string& type = p.headers["content-type"];
    auto b = type.find("boundary=\"");
    // The search text boundary=" is 10 characters long, so the value starts at b + 10 and runs to
    // the next quote. A delimiter line in the body is that value with "--" in front.
    std::string boundary = "--" + type.substr(b + 10, type.find('"', b + 10) - b - 10);
    // The search begins at the end of the headers, so it looks for delimiters in the body alone.
    size_t at = text.find(boundary, split);
    // The closing delimiter has another "--" after the boundary, and that ends the loop. A message
    // cut off before it ends the loop too, when no further boundary is found.
    while (at != std::string::npos && text.compare(at + boundary.size(), 2, "--") != 0) {
        // The extra 2 steps over the line break after the delimiter.
        size_t start = at + boundary.size() + 2;
        size_t next = text.find(boundary, start);
        std::string part = text.substr(start, next - start);
        auto hs = part.find("\r\n\r\n");
        Parsed::Part pp;
        pp.headers = parse_headers(part.substr(0, hs));
        // The part still carries the line break that precedes the next delimiter; unbase64 ignores
        // it.
        pp.content = unbase64(part.substr(hs + 4));
        p.parts.push_back(pp);
        at = next;
    }
    return p;
}

class Mail : public mailtest::MailFolder {
protected:
    void SetUp() override {
        MailFolder::SetUp();
        // Messages that leave from empty are sent with this address. It has a display name, so the
        // tests also see how that is quoted in the header and left out of the envelope.
        ini_.Update("Mail", "From", "Office <office@example.com>");
    }
    fs::path write_file(const std::string& name, const std::string& bytes) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    void use_server(const mailtest::FakeSmtp& server) { mailtest::use_server(ini_, server); }
};

TEST_F(Mail, OutboxMessageParsesBackWithHeadersBodyAndAttachments) {
    // The length is given because the zero byte inside would otherwise end the string. The literal
    // has 16 bytes and 17 takes in its closing zero as well, so the attachment has a zero in the
    // middle and one at the end.
    std::string binary("%PDF-1.4\0\x01\xff\xfe end", 17);
    fs::path pdf = write_file("IN00000123.pdf", binary);
    fs::path txt = write_file("notes.txt", "plain notes\n");
    mail::Message m;
    m.to = {"Ann Smith <ann@example.com>"};
    m.cc = {"cc@example.org"};
    m.bcc = {"hidden@example.net", "ANN@example.com"};  // a duplicate of the To is dropped
    // The carriage return and the line feed each become one space, which is why the expected
    // subject has two spaces before "Bcc:".
    m.subject = "Invoice #:00000123\r\nBcc: victim@evil.test";
    m.body = "Dear Ann,\nline two\r\nÜmlaut € line";
    // An empty second field takes the name from the path. A given name is used instead, but cut to
    // its last component, so "../../etc/passwd" arrives as "passwd".
    m.attachments = {{pdf.string(), ""}, {txt.string(), "../../etc/passwd"}};

    mail::Result r = mail::send_once(m);
    ASSERT_EQ(r.code, mail::Code::Ok) << r.text;
    auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].string(), r.file);
    EXPECT_EQ(files[0].extension(), ".eml");

    Parsed p = parse_mime(read_text(files[0]));
    EXPECT_EQ(p.headers["from"], "\"Office\" <office@example.com>");
    EXPECT_EQ(p.headers["to"], "\"Ann Smith\" <ann@example.com>");
    EXPECT_EQ(p.headers["cc"], "cc@example.org");
    EXPECT_EQ(p.headers["bcc"], "hidden@example.net");
    // The line break in the subject cannot start a header of its own.
    EXPECT_EQ(p.headers["subject"], "Invoice #:00000123  Bcc: victim@evil.test");
    EXPECT_EQ(p.headers["mime-version"], "1.0");
    EXPECT_FALSE(p.headers["date"].empty());
    EXPECT_FALSE(p.headers["message-id"].empty());

    ASSERT_EQ(p.parts.size(), 3u);
    // Lone line feeds become CRLF, while the CRLF already in the body is not doubled.
    EXPECT_EQ(p.parts[0].content, "Dear Ann,\r\nline two\r\nÜmlaut € line");
    EXPECT_EQ(p.parts[1].content, binary);
    EXPECT_NE(p.parts[1].headers["content-disposition"].find("filename=\"IN00000123.pdf\""), std::string::npos);
    EXPECT_NE(p.parts[1].headers["content-type"].find("application/pdf"), std::string::npos);
    EXPECT_EQ(p.parts[2].content, "plain notes\n");
    EXPECT_NE(p.parts[2].headers["content-disposition"].find("filename=\"passwd\""), std::string::npos);
}

TEST_F(Mail, NonAsciiSubjectAndNamesAreEncoded) {
    fs::path f = write_file("a.txt", "x");
    mail::Message m;
    m.to = {"José Núñez <jose@example.com>"};
    m.subject = "Rechnung für Müller";
    m.attachments = {{f.string(), "Übersicht.txt"}};
    ASSERT_EQ(mail::send_once(m).code, mail::Code::Ok);
    std::string text = read_text(outbox().at(0));
    // Encoded words, encoded file names and base64 bodies must leave nothing above 0x7F anywhere
    // in the file.
    for (unsigned char c : text) ASSERT_LT(c, 0x80) << "raw 8-bit byte in the message";
    Parsed p = parse_mime(text);
    EXPECT_EQ(p.headers["subject"].rfind("=?UTF-8?B?", 0), 0u);
    // Removes the 10 characters of "=?UTF-8?B?" in front and the 2 of "?=" at the end, 12 in all.
    // This relies on the subject fitting in one encoded word: its 21 bytes make 28 base64
    // characters, 40 with the frame.
    EXPECT_EQ(unbase64(p.headers["subject"].substr(10, p.headers["subject"].size() - 12)), "Rechnung für Müller");
    // The letter Ü is the two bytes C3 9C in UTF-8, each written as a percent escape.
    EXPECT_NE(p.parts[1].headers["content-disposition"].find("filename*=UTF-8''%C3%9Cbersicht.txt"), std::string::npos);
}

TEST_F(Mail, FailuresReportACodeAndWriteNothing) {
    fs::path ok = write_file("ok.txt", "x");
    fs::create_directories(dir_ / "folder.pdf");
    struct Case {
        const char* what;
        std::vector<std::string> to;
        std::string attachment;
        std::string from;
        int code;
    };
    // One bad recipient stops the whole message, even beside a good one. A missing attachment and
    // one that exists but is a folder have different codes. Rows with an empty from use the sender
    // in the settings, so each row fails for its own reason alone.
    const Case cases[] = {
        {"no recipient", {}, "", "", mail::Code::UnknownRecipient},
        {"blank recipients only", {"   ", ""}, "", "", mail::Code::UnknownRecipient},
        {"malformed recipient", {"ann@example.com", "not an address"}, "", "", mail::Code::UnknownRecipient},
        {"injected recipient", {"a@example.com\r\nBcc: x@evil.test"}, "", "", mail::Code::UnknownRecipient},
        {"missing attachment", {"a@example.com"}, (dir_ / "IN00000001.pdf").string(), "", mail::Code::AttachmentNotFound},
        {"folder as attachment", {"a@example.com"}, (dir_ / "folder.pdf").string(), "", mail::Code::AttachmentOpenFailure},
        {"bad sender", {"a@example.com"}, ok.string(), "office at example", mail::Code::Failure},
    };
    for (const auto& c : cases) {
        mail::Message m;
        m.to = c.to;
        m.from = c.from;
        if (!c.attachment.empty()) m.attachments = {{c.attachment, ""}};
        mail::Result r = mail::send_once(m);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_FALSE(r.text.empty()) << c.what;
        EXPECT_FALSE(bool(r)) << c.what;
        // The outbox is checked after every row, so a file written by one failure is reported with
        // that row's name.
        EXPECT_TRUE(outbox().empty()) << c.what;
    }
    // With the setting gone and from left empty there is no sender to fall back on.
    ini_.DeleteEntry("Mail", "From");
    mail::Message m;
    m.to = {"a@example.com"};
    EXPECT_EQ(mail::send_once(m).code, mail::Code::Failure) << "no sender anywhere";
    EXPECT_TRUE(outbox().empty());
}

TEST_F(Mail, UnwritableOutboxIsReported) {
    // A plain file stands where a parent folder is needed, so creating the outbox fails even for a
    // user whom permissions would not stop.
    write_file("blocked", "a file where the folder should be");
    ini_.Update("Mail", "Outbox", (dir_ / "blocked" / "outbox").string());
    mail::Message m;
    m.to = {"a@example.com"};
    mail::Result r = mail::send_once(m);
    EXPECT_EQ(r.code, mail::Code::Failure);
    EXPECT_NE(r.text.find("outbox"), std::string::npos);
}

TEST_F(Mail, SessionsComposeWindowAndCancel) {
    mail::Message m;
    m.to = {"a@example.com"};
    // No session is open yet, so any handle must be refused.
    EXPECT_EQ(mail::send(12345, m).code, mail::Code::InvalidSession);

    uint32_t h = 0;
    ASSERT_EQ(mail::logon(h), mail::Code::Ok);
    ASSERT_NE(h, 0u);
    // Asked to show the message, with no window to show it in: nothing goes out unseen.
    EXPECT_EQ(mail::send(h, m, mail::kDialog).code, mail::Code::Failure);
    EXPECT_TRUE(outbox().empty());

    // A composer that returns false stands for a person who cancels.
    mail::set_composer([](mail::Message&) { return false; });
    EXPECT_EQ(mail::send(h, m, mail::kDialog).code, mail::Code::UserAbort);
    EXPECT_TRUE(outbox().empty());

    // The composer edits the message in place and returns true to send it, so the subject and the
    // second recipient added here must show up in the result.
    mail::set_composer([](mail::Message& msg) {
        msg.subject = "Typed by the person";
        msg.to.push_back("second@example.com");
        return true;
    });
    mail::Message blank;  // no subject, no recipient: the window completes it
    blank.to = {"a@example.com"};
    mail::Result r = mail::send(h, blank, mail::kDialog);
    ASSERT_EQ(r.code, mail::Code::Ok) << r.text;
    Parsed p = parse_mime(read_text(r.file));
    EXPECT_EQ(p.headers["subject"], "Typed by the person");
    EXPECT_EQ(p.headers["to"], "a@example.com, second@example.com");

    // logoff takes the handle by reference and sets it to zero, so the caller is not left with a
    // stale one.
    EXPECT_EQ(mail::logoff(h), mail::Code::Ok);
    EXPECT_EQ(h, 0u);
    // The only session has just been closed, so 1 is refused whatever number h had.
    uint32_t gone = 1;
    EXPECT_EQ(mail::logoff(gone), mail::Code::InvalidSession);
}

TEST_F(Mail, SmtpDeliveryAcceptedThenRefused) {
    fs::path att = write_file("report.pdf", "PDFDATA");
    mail::Message m;
    m.to = {"ann@example.com"};
    m.bcc = {"boss@example.com"};
    m.subject = "Statement";
    // Sent as plain text, the line with a single dot would end the SMTP data early. The decoded
    // body further down shows that it arrives whole.
    m.body = "Hello\n.\nA line with only a dot above";
    m.attachments = {{att.string(), ""}};
    {
        FakeSmtp server(FakeSmtp::Outcome::Accept);
        use_server(server);
        mail::Result r = mail::send_once(m);
        // Waits for the server thread, which fills commands() and data() without a lock.
        server.finish();
        ASSERT_EQ(r.code, mail::Code::Ok) << r.text;
        // A file is named only for a message written to the outbox, not for one a server took.
        EXPECT_TRUE(r.file.empty());
        const auto& cmds = server.commands();
        auto sent = [&](const std::string& prefix) {
            return std::any_of(cmds.begin(), cmds.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
        };
        // The envelope holds the bare address, without the display name from the settings.
        EXPECT_TRUE(sent("MAIL FROM:<office@example.com>"));
        EXPECT_TRUE(sent("RCPT TO:<ann@example.com>"));
        EXPECT_TRUE(sent("RCPT TO:<boss@example.com>"));
        // Blind copies travel in the envelope only.
        EXPECT_EQ(server.data().find("boss@example.com"), std::string::npos);
        Parsed p = parse_mime(server.data());
        EXPECT_EQ(p.headers["subject"], "Statement");
        ASSERT_EQ(p.parts.size(), 2u);
        EXPECT_EQ(p.parts[0].content, "Hello\r\n.\r\nA line with only a dot above");
        EXPECT_EQ(p.parts[1].content, "PDFDATA");
    }
    struct Refusal {
        FakeSmtp::Outcome outcome;
        int code;
        const char* reply;
    };
    // A refused recipient has a code of its own; refused data is a general failure. Both results
    // must quote the server's reply number.
    for (auto [outcome, code, reply] : {Refusal{FakeSmtp::Outcome::RejectData, mail::Code::Failure, "554"},
                                        Refusal{FakeSmtp::Outcome::RejectRecipient, mail::Code::UnknownRecipient, "550"}}) {
        FakeSmtp server(outcome);
        // Each server listens on a new port, so the settings are written again in each round.
        use_server(server);
        mail::Result r = mail::send_once(m);
        server.finish();
        EXPECT_EQ(r.code, code) << r.text;
        EXPECT_NE(r.text.find(reply), std::string::npos) << r.text;
        // A message the server refuses is not put in the outbox instead.
        EXPECT_TRUE(outbox().empty());
    }
}

TEST_F(Mail, ServerWithoutEncryptionIsRefusedWhenEncryptionIsSet) {
    FakeSmtp server(FakeSmtp::Outcome::Accept);  // offers no STARTTLS
    use_server(server);
    // Must come after use_server, which sets the security to "none".
    ini_.Update("Mail", "Security", "starttls");
    mail::Message m;
    m.to = {"a@example.com"};
    m.subject = "Private";
    mail::Result r = mail::send_once(m);
    server.finish();
    EXPECT_EQ(r.code, mail::Code::Failure) << r.text;
    // The sender must stop before the envelope. rfind with position 0 returns 0 only if the line
    // starts with "MAIL FROM".
    for (const auto& c : server.commands()) EXPECT_NE(c.rfind("MAIL FROM", 0), 0u) << "sent in the clear";
    EXPECT_TRUE(server.data().empty());
}

TEST_F(Mail, UnreachableServerIsAFailure) {
    // A loopback port that was free a moment ago and has nobody listening now.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The system chose the port at bind, since addr left it at 0. It has to be read before the
    // socket is closed, and listen is never called on it.
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ::close(fd);
    ini_.Update("Mail", "Server", "127.0.0.1");
    ini_.Update("Mail", "Port", std::to_string(ntohs(addr.sin_port)));
    ini_.Update("Mail", "Security", "none");
    // Kept short so that the test does not wait long if the connection is not refused at once.
    ini_.Update("Mail", "Timeout", "2");
    mail::Message m;
    m.to = {"a@example.com"};
    mail::Result r = mail::send_once(m);
    EXPECT_EQ(r.code, mail::Code::Failure);
    EXPECT_NE(r.text.find("cannot be reached"), std::string::npos) << r.text;
    EXPECT_TRUE(outbox().empty());
}

TEST_F(Mail, PasswordIsSealedAndNeverShown) {
    const std::string secret = "S3cret-Pa55word!";
    std::string error;
    // Writes the sealed password to the settings and creates the key file in the configuration
    // folder that the fixture points to.
    ASSERT_TRUE(mail::store_password(ini_, secret, error)) << error;
    EXPECT_EQ(read_text(ini_.FileName()).find(secret), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ / "config" / "mail.key"));
    EXPECT_EQ(fs::status(dir_ / "config" / "mail.key").permissions() & fs::perms::group_all, fs::perms::none);

    mail::Settings s;
    ASSERT_TRUE(mail::load_settings(ini_, s, error)) << error;
    EXPECT_EQ(s.password, secret);

    // A refused login: the failure names the server's answer, not the password.
    FakeSmtp server(FakeSmtp::Outcome::RejectLogin);
    use_server(server);
    // The other SMTP tests set neither user nor password. Here both are present, so a login is
    // tried, and this server offers AUTH and answers it with 535.
    ini_.Update("Mail", "User", "office");
    mail::Message m;
    m.to = {"a@example.com"};
    mail::Result r = mail::send_once(m);
    server.finish();
    EXPECT_EQ(r.code, mail::Code::LogonFailure) << r.text;
    EXPECT_EQ(r.text.find(secret), std::string::npos);
    EXPECT_FALSE(r.text.empty());

    // A password over an unprotected connection to another host is refused before any send.
    for (const char* host : {"mail.example.com", "127.mail.example.com"}) {
        // The second host begins like a loopback address but is an ordinary name, so a check of
        // the first characters alone would let the password out.
        ini_.Update("Mail", "Server", host);
        uint32_t h = 0;
        // logon itself fails here, and the handle stays zero.
        EXPECT_EQ(mail::logon(h), mail::Code::LogonFailure) << host;
        EXPECT_EQ(h, 0u);
        EXPECT_EQ(mail::last_error().find(secret), std::string::npos);
    }

    // A password stored in the clear by hand, or sealed under another key, is not used.
    ini_.Update("Mail", "Password", secret);
    EXPECT_FALSE(mail::load_settings(ini_, s, error));
    // The clear password was just read from the settings, and the error text must not repeat it.
    EXPECT_EQ(error.find(secret), std::string::npos);
    ASSERT_TRUE(mail::store_password(ini_, secret, error));
    // Without its key the sealed value cannot be opened, and a newly made key would not fit it.
    fs::remove(dir_ / "config" / "mail.key");
    std::string other;
    EXPECT_FALSE(mail::load_settings(ini_, s, other));
    // s has held the password since the first load, so this shows that a failed load does not
    // leave an old one in place.
    EXPECT_TRUE(s.password.empty());

    // Storing an empty password removes the entry instead of sealing an empty text.
    ASSERT_TRUE(mail::store_password(ini_, "", error));
    EXPECT_FALSE(ini_.TryFetch("Mail", "Password").has_value());
}

// The texts are compared letter for letter, so a change of wording or spelling fails here. Codes 0
// and 1 show nothing, and a code without a text of its own shows its number padded to eight
// digits, as 22 becomes 00000022.
TEST(MailTexts, EachCodeHasTheTextTheButtonsShow) {
    EXPECT_TRUE(mail::send_message_text(0).empty());
    EXPECT_TRUE(mail::send_message_text(1).empty());
    EXPECT_EQ(mail::send_message_text(5), "MS-Mail : Insuffucient Memory to send Mail!?");
    EXPECT_EQ(mail::send_message_text(3), "MS-Mail : Unsuccesful logon, no mail sent.");
    EXPECT_EQ(mail::send_message_text(8), "MS-Mail : The are too many sessions, no mail sent!?");
    EXPECT_EQ(mail::send_message_text(14), "MS-Mail : There is an unknown recipient!?");
    EXPECT_EQ(mail::send_message_text(22), "MS-Send Error - 00000022");
    EXPECT_EQ(mail::send_message_text(12), "MS-Send Error - 00000012");
    // Logging on can give several messages for one code: 8 has its own text and then the general
    // line, with the number padded to five digits. Code 3 gives none here, though it has a text
    // for sending.
    EXPECT_EQ(mail::logon_message_texts(8),
              (std::vector<std::string>{"MS-Mail Too Many Sessions.", "Some odd MS-Mail Error !?:00008"}));
    EXPECT_TRUE(mail::logon_message_texts(3).empty());
    // This number is not padded.
    EXPECT_EQ(mail::logoff_message_text(7), "Ms-Mail Error:7");
    EXPECT_EQ(mail::logoff_message_text(19), "MS-Mail Invalid session handle used for Logoff.");
    EXPECT_TRUE(mail::logoff_message_text(0).empty());
}

TEST(MailFlags, DocumentMailersShowTheMessageWhenItIsIncompleteOrAskedFor) {
    struct Case {
        const char* name;
        std::vector<std::string> to, bcc;
        std::string subject;
        bool popup;
        int flags;
    };
    // The window is asked for when the subject or the recipients are blank after trimming, or when
    // the caller wants it. A blind copy counts as a recipient, so the last row goes out without a
    // window.
    const Case cases[] = {
        {"complete, no popup", {"ann@example.com"}, {}, "Invoice", false, 0},
        {"complete, popup asked", {"ann@example.com"}, {}, "Invoice", true, mail::kDialog},
        {"blank subject", {"ann@example.com"}, {}, "  ", false, mail::kDialog},
        {"no recipient", {}, {}, "Invoice", false, mail::kDialog},
        {"blank recipient only", {" "}, {}, "Invoice", false, mail::kDialog},
        {"blind copies only", {}, {"cy@example.com"}, "Invoice", false, 0},
    };
    for (const auto& c : cases) {
        mail::Message m;
        m.to = c.to;
        m.bcc = c.bcc;
        m.subject = c.subject;
        EXPECT_EQ(mail::document_send_flags(m, c.popup), c.flags) << c.name;
    }
}

}  // namespace
