#pragma once
// Procedures exported by name, as the libraries export them to the menu program
// ("BRW:CUSTOMER" -> BRW_CUSTOMER). A library registers its procedures when it loads.
#include <functional>
#include <string>
#include <vector>

namespace rt {

struct ProcedureInfo {
    std::string name;      // as exported: "BRW:CUSTOMER"
    std::string menu;      // the menu it belongs in for the menu program ("Customers", "Reports|Customers"); "" = none
    std::string caption;   // the menu item's text ("" = the name)
    std::function<void()> run;
    // A window that is no list but guards itself with an access key of its own (a utility, an
    // export, a setup form): that key, which the rights editor offers; "" for none.
    std::string access_key = {};
};

// Registers (or replaces) a procedure; returns true so it can initialise a static.
bool register_procedure(ProcedureInfo info);
// Finds a procedure by name without regard to case; nullptr when none.
const ProcedureInfo* find_procedure(const std::string& name);
// All registered procedures in registration order.
std::vector<ProcedureInfo> procedures();

// Who may run a procedure reached by name: the check the application installs (someone logged
// in, the rights the procedure needs). A procedure the gate refuses does not run; the gate tells
// the person why. Without a gate every procedure runs.
using ProcedureGate = std::function<bool(const ProcedureInfo&)>;
void set_procedure_gate(ProcedureGate gate);
// The gate's answer for a procedure, asked on the thread that would run it.
bool may_run(const ProcedureInfo& p);

// Runs a procedure on this thread with its text arguments (a browse hands its query to the
// report it runs); false when nothing has that name. The called procedure reads them with
// call_arguments() and the caller's own come back after.
bool call_procedure(const std::string& name, std::vector<std::string> args = {});
// Starts it on a thread of its own (START, stack 25000) with a copy of the arguments; 0 when
// nothing has that name. The gate is asked on the new thread.
int start_procedure(const std::string& name, std::vector<std::string> args = {});
// The arguments of the procedure this thread is running (none when called without).
const std::vector<std::string>& call_arguments();
// The argument at `index`, "" when the caller gave fewer.
std::string call_argument(size_t index);

}  // namespace rt
