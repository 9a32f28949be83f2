/*
 * Opens windows and reports by their registered names through the runtime, either waiting on the
 * calling thread or starting a new one. When the runtime does not take a name, both ways end in
 * the same notice. Document runs set the mail mode first and then use the ordinary start path,
 * with the document number turned into arguments.
 */
#include "tables/frame/calls.h"

#include <utility>

#include "data/globals/globals.h"
#include "data/globals/handover.h"
#include "platform/abc/window/window_manager.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"

namespace tables {

// The prefix test ignores case, so "prn:x" gets the report wording and a name without that prefix
// the window wording.
void not_available(const std::string& window) {
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = abc::Response::Cancelled;
    // A clerk sees what is missing, never the procedure's internal name.
    rt::MESSAGE(rt::UPPER(window).rfind("PRN:", 0) == 0 ? "This report is not available yet." : "This window is not available yet.",
                "Not Available", rt::Icon::Exclamation);
}

void call_by_name(const std::string& name, std::vector<std::string> args) {
    if (!rt::call_procedure(name, std::move(args))) not_available(name);
}

void start_by_name(const std::string& name, std::vector<std::string> args) {
    // The notice gets a thread of its own so that the starter is not held up; the name is captured
    // by value because the caller's string may be gone by then.
    if (!rt::start_procedure(name, std::move(args))) rt::START([name] { not_available(name); }, 25000);
}

void start_document(const std::string& name, bool email, int32_t number) {
    GLO.SENDEMAIL = email ? 1 : 0;
    start_for_document(name, number);
}

void start_document(const std::string& name, bool email) {
    GLO.SENDEMAIL = email ? 1 : 0;
    start_by_name(name);
}

void start_for_document(const std::string& name, int32_t number) { start_by_name(name, data::document_arguments(number)); }

const std::vector<std::string>& call_arguments() { return rt::call_arguments(); }

std::string call_argument(size_t index) { return rt::call_argument(index); }

}  // namespace tables
