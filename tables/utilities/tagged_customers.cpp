/*
 * Gathers the tagged customer numbers into a sorted list, then walks such a list behind a progress
 * window, loading each customer into CUS and handing it to the caller's function. The two steps
 * are separate calls, so the caller holds the list in between. The walk reports through fields of
 * the process object, which are copied into the result once the window has ended.
 */
#include "tables/utilities/tagged_customers.h"

#include <algorithm>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "platform/rt/strings.h"
#include "tables/frame/list_process.h"

namespace tables::utilities {

namespace {

using abc::Level;

// Walks the given customer numbers (not the whole file); a customer no longer there is not met.
class TaggedProcess : public ListProcess<std::string> {
public:
    const std::function<bool()>* take = nullptr;
    int taken = 0;
    bool failed = false;

    bool Fetch(const std::string& no) override {
        CUS = {};
        CUS.CustomerNo = no;
        return ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign;
    }

    Level TakeRecord() override {
        // The refused customer is not counted in taken; failed tells this stop from a cancel.
        if (!(*take)()) {
            failed = true;
            return Level::Fatal;
        }
        ++taken;
        return Level::Benign;
    }
};

}  // namespace

std::vector<std::string> tagged_customers() {
    std::vector<std::string> out;
    for (std::string no = FSTTAGPOS_(tags::TagPosCustomers); !no.empty(); no = NXTTAGPOS_(tags::TagPosCustomers))
        out.push_back(rt::SUB(no, 1, 10));
    // Customer-number order, as the customer key sorts (without regard to case).
    std::stable_sort(out.begin(), out.end(),
                     [](const std::string& a, const std::string& b) { return rt::UPPER(a) < rt::UPPER(b); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

TaggedRun run_tagged_customers(const std::vector<std::string>& customers, const std::string& user_text,
                               const std::function<bool()>& take) {
    TaggedProcess proc;
    proc.keys = customers;
    // Only the address is kept, which is enough because take outlives proc.
    proc.take = &take;
    TaggedRun run;
    run.response = run_list_process(proc, CUSTOMER, user_text, 25);
    run.taken = proc.taken;
    run.failed = proc.failed;
    return run;
}

}  // namespace tables::utilities
