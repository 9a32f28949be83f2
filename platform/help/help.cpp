/*
 * Shows a window's help page by turning a topic name into a file in the help folder and handing
 * that file to desktop::open. The topic comes either from the call to ShowTopic or from an earlier
 * SetTopic; Init and Kill both clear the kept one. Each failure ends in a message box and its own
 * Shown value.
 */
#include "platform/help/help.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/help/desktop.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"

namespace help {

namespace fs = std::filesystem;

namespace {

// Slashes are not among the allowed characters and a leading dot is refused, so a name cannot
// leave the help folder: "../a.htm" fails at its first character, "a/b.htm" at the slash.
bool plain_page_name(std::string_view t) {
    if (t.empty() || t.front() == '.') return false;
    for (unsigned char c : t)
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
    std::string lower = rt::LOWER(t);
    return lower.ends_with(".htm") || lower.ends_with(".html");
}

void say(const std::string& text) { rt::MESSAGE(text, "Help", rt::Icon::Asterisk); }

}  // namespace

std::string help_folder() {
    const char* d = std::getenv("APP_HELP_DIR");
    return d && *d ? d : "help";
}

std::string topic_path(std::string_view topic) {
    std::string t = rt::trim(topic);
    if (!plain_page_name(t)) return {};
    return (fs::path(help_folder()) / t).string();
}

void tagHTMLHelp::Init(std::string_view, int) {
    topic_.clear();
    live_ = true;
}

void tagHTMLHelp::SetTopic(std::string_view topic) { topic_ = rt::trim(topic); }

Shown tagHTMLHelp::ShowTopic(std::string_view topic, bool omitted) {
    std::string t = omitted ? topic_ : rt::trim(topic);
    std::error_code ec;
    if (!fs::is_directory(help_folder(), ec)) {
        say("Help is not installed.");
        return Shown::NotInstalled;
    }
    std::string path = topic_path(t);
    // An empty topic gives an empty path, so it is reported as a missing page too.
    if (path.empty() || !fs::is_regular_file(path, ec)) {
        say("Help for this window is not installed." + (t.empty() ? std::string() : "|(" + t + ")"));
        return Shown::PageMissing;
    }
    if (desktop::open(path) != desktop::OpenResult::Started) {
        say("The help page could not be opened.|" + path);
        return Shown::OpenFailed;
    }
    return Shown::Opened;
}

void tagHTMLHelp::Kill() {
    live_ = false;
    topic_.clear();
}

}  // namespace help
