#pragma once
// Who may run what. Every procedure a person reaches by name (the menu, --open, the buttons
// that start reports and mailings, the pickers and forms of other folders) passes this gate:
//   - nobody works before logging in (the demonstrations, which touch no company data, aside);
//   - a report or mailing needs the Access right of the list whose records it shows (a report
//     of customers follows the customer list "Brw:Customer", a tax report the invoice list);
//   - a window guarded by a key of its own (the utilities, the exports, the setup forms) needs
//     that key, which only the supervisor holds until it is granted;
//   - list windows check their own rights as they open;
//   - a form or window on no menu (a list's update form, a document's memo or shipping address)
//     needs the rights of a window it serves: the Access right of that list and, for the
//     request it is given (insert, change, delete), the right that list's button needs. Started
//     by name with no request, it needs the right to change. So starting one by name gives
//     nobody more than the list itself gives them.
// A report no rule names is the supervisor's alone.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rt/procedures.h"

namespace tables {

// A window a form serves: its key, and per request the rights of which any one will do
// (a mask of bits; bit 0, Access, is always needed besides).
struct Served {
    std::string key;
    uint32_t insert = 0, change = 0, erase = 0;
};

struct NeededRight {
    enum Kind {
        Nothing,     // the demonstrations
        Login,       // checks its own rights (the lists, the users' windows)
        Right,       // `bit` of `key`
        Serves,      // the rights of one of the windows in `served`
        Supervisor,  // no rule names it
    } kind = Nothing;
    std::string key;
    int bit = 0;
    std::vector<Served> served = {};
};
NeededRight needed_right(const rt::ProcedureInfo& p);
// Whether the operator holds what `need` asks for a procedure given `request` (GLOBALREQUEST).
bool holds(const NeededRight& need, int32_t request);

// The runtime's procedure gate (installed when the library loads): tells the person why a
// procedure does not run, and answers GLOBALRESPONSE "cancelled" on that thread.
bool procedure_gate(const rt::ProcedureInfo& p);

}  // namespace tables
