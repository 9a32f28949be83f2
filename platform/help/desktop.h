#pragma once
// Opening a web address or a file with the desktop's opener. The target is handed to the opener
// program as one argument of a new process, never through a shell command line, and only what
// is safe to open gets that far:
//   - an address with a scheme opens only when the scheme is http, https or mailto;
//   - a bare web host starting with "www." opens as an http address;
//   - anything else must be a file that exists and is no program or launcher (a stored Windows
//     path with "\" works too); it is handed over as its absolute path, so it can never be
//     taken for an option of the opener.
// The opener is $APP_OPENER when set (tests put a recording script there), else "xdg-open".
#include <optional>
#include <string>
#include <string_view>

namespace desktop {

enum class OpenResult {
    Started,  // the opener runs with the target
    Refused,  // not an address or an existing file (or a scheme that may not be opened)
    Failed,   // the opener could not be started
};

// What the opener gets for a target (trailing blanks dropped, cut to 255 characters as the
// callers' buffers were); nullopt when the target may not be opened.
std::optional<std::string> opener_argument(std::string_view target);

// The opener program.
std::string opener();

// Starts the opener with the target and returns without waiting for it.
OpenResult open(std::string_view target);

}  // namespace desktop
