#include "tables/utilities/tagged_customers.h"

#include <algorithm>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/tags/tag_files.h"
#include "platform/abc/window/process.h"
#include "platform/help/help.h"
#include "platform/rt/file/view.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/window.h"

namespace tables::utilities {

namespace {

using abc::Level;

// Walks the given customer numbers (not the whole file); a customer no longer there is not met.
class TaggedProcess : public abc::ProcessClass {
public:
    const std::vector<std::string>* customers = nullptr;
    const std::function<bool()>* take = nullptr;
    int taken = 0;
    bool failed = false;

    void Reset() override {
        RecordsToProcess = int64_t(customers->size());
        RecordsProcessed = 0;
        PercentProgress = 0;
        started_ = true;
        done_ = false;
        next_ = 0;
        show_progress();
    }

    bool Next() override {
        while (next_ < customers->size()) {
            CUS = {};
            CUS.CustomerNo = (*customers)[next_++];
            if (ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == Level::Benign) return true;
        }
        return false;
    }

    Level TakeRecord() override {
        if (!(*take)()) {
            failed = true;
            return Level::Fatal;
        }
        ++taken;
        return Level::Benign;
    }

private:
    size_t next_ = 0;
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
    using rt::ui::ControlKind;
    rt::ui::Window w("Processing Records");
    int bar = w.add(ControlKind::Progress, "?PROGRESS:THERMOMETER");
    w.add(ControlKind::String, "?PROGRESS:USERSTRING", user_text);
    int pct = w.add(ControlKind::String, "?PROGRESS:PCTTEXT", "0% Completed");
    int cancel = w.add(ControlKind::Button, "?PROGRESS:CANCEL", "Cancel");
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);
    w.set_timer(10);

    rt::file::View view(CUSTOMER);  // the process walks the tagged numbers, not this view
    abc::WindowManager wm;
    wm.SetWindow(w);
    TaggedProcess proc;
    proc.customers = &customers;
    proc.take = &take;
    proc.CancelControl = cancel;
    proc.RecordsPerCycle = 25;
    proc.Init(wm, view, bar, pct, int64_t(customers.size()));
    help::tagHTMLHelp help;
    help.Init("qvxman.chm");
    TaggedRun run;
    run.response = wm.Run();
    help.Kill();
    run.taken = proc.taken;
    run.failed = proc.failed;
    return run;
}

}  // namespace tables::utilities
