#pragma once
// Reports, labels and mail procedures are reached by their exported names, so a report never
// includes the header of another subsystem. A name nobody registered says plainly that it is
// not available.
#include <string>
#include <vector>

namespace reports {

// Runs the procedure on this thread and waits for it; `args` are its text arguments (the
// runtime's call_arguments(): a browse's query for the listing it starts).
void call_by_name(const std::string& name, std::vector<std::string> args = {});
// Starts it on a thread of its own (stack 25000); returns the thread number (0 when missing).
int start_by_name(const std::string& name, std::vector<std::string> args = {});

}  // namespace reports
