#include "reports/frame/calls.h"

#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"

namespace reports {
namespace {
void not_available(const std::string& name) {
    GLOBALRESPONSE = 2;
    rt::MESSAGE("The window " + name + " is not available yet.", "Not Available", rt::Icon::Exclamation);
}
}  // namespace

void call_by_name(const std::string& name) {
    if (const rt::ProcedureInfo* p = rt::find_procedure(name)) p->run();
    else not_available(name);
}

int start_by_name(const std::string& name) {
    if (const rt::ProcedureInfo* p = rt::find_procedure(name)) return rt::START(p->run, 25000);
    return rt::START([name] { not_available(name); }, 25000);
}

}  // namespace reports
