#pragma once
// Who may run what. Every procedure a person reaches by name (the menu, --open, the buttons
// that start reports and mailings, the pickers and forms of other folders) passes this gate:
//   - nobody works before logging in (the demonstrations, which touch no company data, aside);
//   - a report or mailing needs the Access right of the list whose records it shows (a report
//     of customers follows the customer list "Brw:Customer", a tax report the invoice list);
//   - a window guarded by a key of its own (the utilities, the exports, the setup forms) needs
//     that key, which only the supervisor holds until it is granted;
//   - list windows check their own rights as they open, and the forms and windows they call
//     are bound by the buttons that call them.
// A report no rule names is the supervisor's alone.
#include <string>

#include "platform/rt/procedures.h"

namespace tables {

struct NeededRight {
    enum Kind {
        Nothing,     // the demonstrations
        Login,       // checks its own rights, or is reached only through a window that does
        Right,       // `bit` of `key`
        Supervisor,  // no rule names it
    } kind = Nothing;
    std::string key;
    int bit = 0;
};
NeededRight needed_right(const rt::ProcedureInfo& p);

// The runtime's procedure gate (installed when the library loads): tells the person why a
// procedure does not run, and answers GLOBALRESPONSE "cancelled" on that thread.
bool procedure_gate(const rt::ProcedureInfo& p);

}  // namespace tables
