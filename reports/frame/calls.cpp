/*
 * Runs or starts a procedure by its registered name, and shows a message when the lookup fails.
 */
#include "reports/frame/calls.h"

#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"

namespace reports {
namespace {
void not_available(const std::string& name) {
    GLOBALRESPONSE = 2;
    // A clerk sees what is missing, never the procedure's internal name.
    rt::MESSAGE(rt::UPPER(name).rfind("PRN:", 0) == 0 ? "This report is not available yet." : "This window is not available yet.",
                "Not Available", rt::Icon::Exclamation);
}
}  // namespace

void call_by_name(const std::string& name, std::vector<std::string> args) {
    if (!rt::call_procedure(name, std::move(args))) not_available(name);
}

int start_by_name(const std::string& name, std::vector<std::string> args) {
    // The message gets a thread of its own, so the caller does not wait for it; name is captured
    // by value because it may be gone before that thread runs.
    if (int t = rt::start_procedure(name, std::move(args))) return t;
    return rt::START([name] { not_available(name); }, 25000);
}

}  // namespace reports
