#pragma once
// The label tests' fixture: the report fixture with data/labels.txt, a run that answers the
// start prompt (first position, copies) and the texts of a page with where they land.
#include "tests/support/source_tree.h"
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "data/globals/modes.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "tests/reports/support.h"
#include "tests/support/fixture_data.h"

namespace reports_test {

inline const std::filesystem::path kLabelTests = test_support::source_tree() / "tests/reports_labels";

struct Placed {
    std::string text;
    int x, y;
};
// The texts of a page with their left edge and line.
inline std::vector<Placed> placed(const rt::print::Page& p) {
    std::vector<Placed> v;
    for (const auto& o : p.ops)
        if (o.type == rt::print::PageOp::Text && !rt::CLIP(o.text).empty()) v.push_back({rt::CLIP(o.text), p.text_left(o), o.y});
    return v;
}

class LabelFixture : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        reports_fixture::load(kLabelTests / "data/labels.txt");
        GLO.TESTDATA = 0;
    }
    // Starts the report, answers its prompt (caption) with the first position and the copies
    // ("" leaves the proposal; cancel presses Cancel) and waits for the end.
    // `response` is the run's answer (1 printed, 2 cancelled).
    void run(const std::string& procedure, const std::string& caption, const std::string& first,
             const std::string& copies, bool cancel = false) {
        int t = rt::START([this, procedure] {
            rt::call_procedure(procedure);
            response = GLOBALRESPONSE;
        });
        auto w = ui->wait_window(caption);
        ASSERT_TRUE(w) << caption;
        if (cancel) {
            ASSERT_TRUE(w.press("?CANCEL"));
        } else {
            ASSERT_TRUE(w.type("?GLO:ROW", first));
            if (!copies.empty()) {
                ASSERT_TRUE(w.type("?GLO:NOCOPIES", copies));
            }
            ASSERT_TRUE(w.press("?OK"));
        }
        ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    }
    std::atomic<int> response{0};
};

inline const char* const kCustomerPrompt = "Starting Cutomer Address Label Position...";
inline const char* const kStockPrompt = "Starting Inventory Label Position...";
inline const char* const kVendorPrompt = "Starting Vendor Address Label Position...";
inline const char* const kCompanyPrompt = "Starting Company Address Label Position...";

}  // namespace reports_test
