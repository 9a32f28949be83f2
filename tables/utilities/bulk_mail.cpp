// One message to all tagged customers: the company's own address as the visible recipient and
// each tagged customer as a blind copy.
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "platform/abc/window/window_manager.h"
#include "platform/mail/codes.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "tables/customers/email_customer.h"
#include "tables/frame/startup.h"
#include "tables/utilities/tagged_customers.h"
#include "tables/utilities/utilities.h"

namespace tables::utilities {

namespace {

using abc::Level;

// The message carries at most this many recipients, the company's own address included.
constexpr size_t kMaxRecipients = 1000;

const bool registered = rt::register_procedure({"WIN:EMAILCUSTOMERBULK", "", "", WIN_EMAILCUSTOMERBULK});

}  // namespace

}  // namespace tables::utilities

void WIN_EMAILCUSTOMERBULK() {
    using namespace tables::utilities;
    tables::errors()->SetProcedureName("Win:EmailCustomerBulk");
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    int response = abc::Response::Cancelled;
    bool setup = RELATE_SETUP->Open() == Level::Benign;
    bool customers = setup && RELATE_CUSTOMER->Open() == Level::Benign;
    bool tags = customers && ACCESS_TAGFILEPOS_->Open() == Level::Benign;
    if (tags) {
        SET.RECORDNO = 1;
        if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) != Level::Benign) SET = {};
        // A fresh message: nothing of an earlier one on this thread goes along.
        MM = {};
        MM.FROM = rt::CLIP(SET.EMAILADDRESS);
        mail::Message m;
        m.from = MM.FROM;
        if (!rt::CLIP(SET.EMAILADDRESS).empty()) m.to.push_back(rt::CLIP(SET.EMAILADDRESS));

        std::vector<std::string> numbers = tagged_customers();
        std::vector<std::string> addressed;  // customer numbers the message goes to
        size_t left_out = 0;
        if (numbers.empty()) rt::MESSAGE("There are no records available to process.", "No Records", rt::Icon::Exclamation);
        TaggedRun run = run_tagged_customers(numbers, "Processing Customers Email", [&] {
            if (1 + addressed.size() >= kMaxRecipients) {
                ++left_out;
                return true;
            }
            addressed.push_back(rt::CLIP(CUS.CustomerNo));
            m.bcc.push_back(rt::CLIP(CUS.EmailAddress));
            return true;
        });
        response = run.response;
        if (left_out)
            rt::MESSAGE("A message can carry " + std::to_string(kMaxRecipients - 1) + " customers: " +
                            std::to_string(left_out) + " tagged customer(s) were left out and stay tagged.",
                        "Email Customers", rt::Icon::Exclamation);
        // The subject and text are the person's to write: the message is always shown first.
        int rc = tables::customers::send_shown(m);
        if (rc == mail::Code::Ok) {
            // Only the customers the message went to lose their tags; the rest can be sent again.
            for (const auto& no : addressed) CLRTAGPOS_(tags::TagPosCustomers, no);
            if (!left_out) NEWTAGPOS_(tags::TagPosCustomers);
        }
    }
    if (tags) ACCESS_TAGFILEPOS_->Close();
    if (customers) RELATE_CUSTOMER->Close();
    if (setup) RELATE_SETUP->Close();
    tables::errors()->SetProcedureName();
    GLOBALRESPONSE = uint8_t(response);
}
