#pragma once
// A mail message and its RFC 5322 / MIME form.
//
// Header values are cleaned before use (line breaks and other control characters become
// blanks), addresses are checked, and an attachment is named by the last part of its name only,
// so nothing a message holds can add a header or name a file outside the message.
#include <string>
#include <string_view>
#include <vector>

namespace mail {

struct Attachment {
    std::string path;  // the file to attach
    std::string name;  // the name the recipient sees; "" = the file name of the path
};

struct Message {
    std::string from;  // "addr" or "Name <addr>"; "" = the sender of the settings
    std::vector<std::string> to, cc, bcc;
    std::string subject;
    std::string body;  // plain text, UTF-8
    std::vector<Attachment> attachments;
};

struct Address {
    std::string name;  // display name ("" when none)
    std::string addr;  // local@domain
};

// Reads "addr", "<addr>" or "Name <addr>"; false when it is not one valid address.
bool parse_address(std::string_view text, Address& out);
bool valid_addr_spec(std::string_view addr);

// Line breaks, tabs and other control characters become blanks; ends are trimmed.
std::string header_value(std::string_view text);
// The name an attachment is offered under: the last part of the name or path, cleaned; never
// empty, ".", ".." or holding a path separator.
std::string attachment_name(const Attachment& a);

// A message ready to go: addresses checked, attachments read.
struct Prepared {
    Address from;
    std::vector<Address> to, cc, bcc;  // duplicates dropped (first one kept)
    std::string subject, body;
    struct File {
        std::string name, bytes;
    };
    std::vector<File> files;
    std::vector<std::string> envelope_recipients() const;
};

// The message's text with CRLF line ends. with_bcc: keep the blind copies in a Bcc header
// (for a file that a later sender reads; never for what goes over the wire).
std::string render(const Prepared& m, bool with_bcc);

std::string base64(std::string_view bytes, bool wrap);

}  // namespace mail
