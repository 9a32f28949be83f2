#pragma once
// Windows of other parts of the system are reached by the names they export, so that the frame
// and the early subsystems never include the headers of later ones (no folder depends on a
// folder that depends on it). A name that nothing registered yet tells the person plainly that
// the window is not available and answers cancelled, so the caller goes on as after a Cancel.
#include <cstdint>
#include <string>
#include <vector>

namespace tables {

// Runs the procedure on this thread and waits for it; `args` are its text parameters, which it
// reads with call_arguments() as it begins.
void call_by_name(const std::string& name, std::vector<std::string> args = {});
// Starts the procedure on a thread of its own (START with a stack of 25000) and goes on at once.
void start_by_name(const std::string& name, std::vector<std::string> args = {});
// Starts a document run (start_by_name) in the mode it is asked for: `email` writes the PDF and
// mails it, otherwise it prints. The mode is set each time, so no run inherits an earlier one's.
// The run is handed `number`, the document it prints (data/globals/handover.h).
void start_document(const std::string& name, bool email, int32_t number);
// The same for a run over many documents (a catalog of the tagged items): no number handed.
void start_document(const std::string& name, bool email);
// Starts a procedure about one document (a receipt, a mail), handing it the document's number.
void start_for_document(const std::string& name, int32_t number);
// The parameters of the procedure this thread is running (the runtime's, none when called without).
const std::vector<std::string>& call_arguments();
// The parameter at `index`, "" when the caller gave fewer.
std::string call_argument(size_t index);

// What a window that is not built yet says (without its internal name); sets GLOBALRESPONSE to
// cancelled.
void not_available(const std::string& window);

}  // namespace tables
