// The menu's entry for one customer's finance statement: the customer highlighted in the
// customer list, or, with none, the one picked in the customer picker.
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/abc/window/window_manager.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/customers/customers.h"
#include "tables/frame/calls.h"

namespace tables::customers {

namespace {

void finance_statement_entry() {
    // Only the customer list's highlighted row counts: a number another window left behind
    // (the statement batch, the customer history's print) is nobody's choice for this statement.
    if (const std::string highlighted = highlighted_customer(); !highlighted.empty()) {
        GLO.CUSTOMERNO = highlighted;
        call_by_name("PRN:CUSTOMERFINANCESTATEMENT");
        return;
    }
    GLO.SELECTSTRING = "FinanceStatement";
    GLOBALREQUEST = abc::Request::Select;
    call_by_name("BRW:GETCUSTOMER");
    if (GLOBALRESPONSE != abc::Response::Completed) return;
    // The customer picked for this statement only: the next entry asks again.
    const std::string picked = rt::CLIP(CUS.CustomerNo);
    GLO.CUSTOMERNO = picked;
    call_by_name("PRN:CUSTOMERFINANCESTATEMENT");
    if (rt::CLIP(GLO.CUSTOMERNO.str()) == picked) GLO.CUSTOMERNO.clear();
}

const bool registered = rt::register_procedure(
    {"PRN:CUSTOMERFINANCESTATEMENT:MENU", "Reports|Customers", "Finance Statement", finance_statement_entry});

}  // namespace

}  // namespace tables::customers
