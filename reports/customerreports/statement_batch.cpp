// The batch that writes the finance statement PDF of every tagged customer for one period, then
// hands the tag list to the tagged statement mail.
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/prompts.h"
#include "data/tags/tag_files.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "reports/customerreports/statements.h"
#include "reports/frame/batch.h"
#include "reports/frame/calls.h"
#include "reports/frame/files.h"
#include "reports/frame/startup.h"

namespace reports {
namespace {

// The tagged customers that still exist, in the tag list's order.
std::vector<std::string> tagged_customers() {
    FileUse files;
    files.open({"TAGFILEPOS_", "CUSTOMER"});
    std::vector<std::string> found;
    for (std::string p = FSTTAGPOS_(tags::TagPosCustomers); !p.empty(); p = NXTTAGPOS_(tags::TagPosCustomers)) {
        CUS = {};
        CUS.CustomerNo = rt::SUB(p, 1, 10);
        rt::file::GET(CUSTOMER, CUS_CustomerNo_Key);
        if (!rt::ERRORCODE()) found.push_back(rt::CLIP(CUS.CustomerNo));
    }
    return found;
}

}  // namespace
}  // namespace reports

void WIN_PROCESSTAGGEDFINANCE() {
    using namespace reports;
    reports::errors()->SetProcedureName("Win:ProcessTaggedFinance");
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    WIN_ASKFORDAY();
    if (GLOBALRESPONSE == 2) {  // no period: nothing made, nothing mailed, the tags kept
        reports::errors()->SetProcedureName();
        return;
    }
    const std::vector<std::string> customers = tagged_customers();
    if (customers.empty()) {
        rt::MESSAGE("There are no records available to process.", "No Records", rt::Icon::Exclamation);
        GLOBALRESPONSE = 2;
        reports::errors()->SetProcedureName();
        return;
    }
    const uint8_t preview = GLO.PRINTPREVIEW;
    const int response = run_batch("Processing Customer Finance Records", customers.size(), [&](size_t i) {
        GLO.THREADNO = 1;
        GLO.SENDEMAIL = 1;
        GLO.CUSTOMERNO = customers[i];
        PRN_CUSTOMERFINANCESTATEMENT();
    });
    GLO.THREADNO = 0;
    GLO.SENDEMAIL = 0;
    GLO.PRINTPREVIEW = preview;
    // A cancelled batch mails nothing (some customers would get last period's file), and so
    // charges nothing.
    if (response == 1) reports::start_by_name("WIN:EMAILFINANCESTATEMENTTAGGED");
    else drop_mailed_charges();
    GLOBALRESPONSE = uint8_t(response);
    reports::errors()->SetProcedureName();
}

namespace {
const bool registered = rt::register_procedure({"WIN:PROCESSTAGGEDFINANCE", "", "", WIN_PROCESSTAGGEDFINANCE});
}  // namespace
