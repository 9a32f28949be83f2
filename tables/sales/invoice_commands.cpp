#include "tables/sales/invoice_commands.h"

#include <cctype>
#include <cstdio>

#include "platform/rt/strings.h"

namespace tables::sales {

namespace {

std::string xml_escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string url_encoded(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace

std::string tracking_request(const std::string& server, const std::string& user, const std::string& password,
                             const std::string& tracking_no) {
    std::string host = rt::trim(rt::CLIP(server));
    std::string lower = rt::LOWER(host);
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return {};
    if (host.find_first_of(" \t\r\n\"") != std::string::npos) return {};
    std::string xml = "<TrackRequest USERID=\"" + xml_escaped(rt::CLIP(user)) + "\" PASSWORD=\"" +
                      xml_escaped(rt::CLIP(password)) + "\"><TrackID ID=\"" + xml_escaped(rt::CLIP(tracking_no)) +
                      "\"></TrackID></TrackRequest>";
    return host + "/ShippingAPITest.dll?API=TrackV2&XML=" + url_encoded(xml);
}

}  // namespace tables::sales
