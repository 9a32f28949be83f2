/*
 * Prints check book entries as checks, either the one numbered GLO.CHECKNO or a user's tagged
 * list. Both procedures build a CompanyChecks and run it; its row source puts one entry at a time
 * into the shared CHE buffer, and the page controls read that same buffer. Row prints the entry
 * and remembers its record number, and Complete goes back to those numbers to mark the entries.
 * The tagged procedure has to run its prompt first, because the prompt supplies the starting row
 * and the response that can stop the run.
 */
#include "reports/checks/company_checks.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/managers/managers.h"
#include "data/routines/prompts.h"
#include "data/tags/tag_files.h"
#include "data/tags/tag_user.h"
#include "platform/rt/error.h"
#include "platform/rt/file/view.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "reports/frame/report_frame.h"
#include "reports/words/amount_words.h"

namespace reports::checks {

std::string check_words(double amount) { return rt::SUB(reports::AmountInWords(amount, false), 1, 80); }

namespace {

namespace pr = rt::print;
namespace fs = rt::file;

// Tied to Layout: three details 3500 high fill the body height of 10500.
constexpr int kChecksPerPage = 3;

// The tagged entries in check-number order, then by date. Tags whose entry is gone give no
// check. Read whole at the start, since the order is that of the joined file.
class TaggedChecks : public RowSource {
public:
    explicit TaggedChecks(int32_t user) : user_(user), tags_(TAGFILE_) {}

    void set() override {
        rows_.clear();
        next_ = 0;
        error_ = 0;
        // The range fixes the first two key parts, user and list, to the values placed in TF_
        // below, so those must be set before SET.
        tags_.order(TF_PtrKey).range(2).join(CHCKBOOK, CHE_RecordNo_Key, [] { CHE.RECORDNO = TF_.Ptr; }, true);
        TF_ = {};
        TF_.Usr = user_;
        TF_.Tbl = int16_t(tags::TagChecks);
        fs::SET(tags_);
        // This failure stays posted for the caller, whereas a read error below is held back until
        // next() has handed out the rows already read.
        if (rt::ERRORCODE()) return;
        for (;;) {
            fs::NEXT(tags_);
            const int code = rt::ERRORCODE();
            // 33 means no more records; next() posts the same code at its own end.
            if (code == 33) break;
            if (code) {
                error_ = code;
                error_text_ = rt::ERROR();
                error_file_ = rt::ERRORFILE();
                break;
            }
            rows_.push_back(CHE);
        }
        // Entries equal in number and date keep their tag order. Numbers 102, 101 (day 9) and 101
        // (day 4) come out as 101 (day 4), 101 (day 9), 102.
        std::stable_sort(rows_.begin(), rows_.end(), [](const ChckBookRecord& a, const ChckBookRecord& b) {
            return a.CheckNo != b.CheckNo ? a.CheckNo < b.CheckNo : a.Date < b.Date;
        });
        // The loop always ends with a code posted, even after a normal read, so it is cleared
        // here.
        rt::CLEARERROR();
    }

    void next() override {
        if (next_ < rows_.size()) {
            CHE = rows_[next_++];
            rt::CLEARERROR();
            return;
        }
        // A read error ends the walk where the rows read before it end.
        if (error_) rt::SETERROR(error_, error_file_, error_text_);
        else rt::SETERROR(33);
    }

    // Counts the whole tag file, other users and lists included, so it can exceed the number of
    // checks.
    int64_t records() override { return fs::RECORDS(TAGFILE_); }

private:
    int32_t user_;
    fs::View tags_;
    std::vector<ChckBookRecord> rows_;
    size_t next_ = 0;
    int error_ = 0;
    std::string error_text_, error_file_;
};

class CompanyChecks : public ReportFrame {
public:
    // The position is held to 1 through 3 and turned into places to skip: 3 skips two, 0 skips
    // none, 7 counts as 3.
    CompanyChecks(bool tagged, int32_t tag_user, int start_position)
        : ReportFrame(make_spec(tagged)), tagged_(tagged), tag_user_(tag_user), check_no_(GLO.CHECKNO),
          skip_(std::clamp(start_position, 1, kChecksPerPage) - 1) {}

private:
    static ReportSpec make_spec(bool tagged) {
        ReportSpec s;
        s.procedure = tagged ? "Prn:CompanyCheckTagged" : "Prn:CompanyCheck";
        s.user_text = tagged ? "Printing Multiple Company Checks" : "Printing Company Checks";
        s.file_word = tagged ? "TagFile_" : "ChckBook";
        s.files = {"CHCKBOOK", "SETREP", "SETUP"};
        if (tagged) s.files.push_back("TAGFILE_");
        s.empty_page = false;  // no check, no page: "Nothing to Preview." / "Nothing to Print."
        return s;
    }

    void Layout(pr::Report& r) override {
        r.set_body(240, 240, 8000, 10500);
        pr::Band& d = r.detail("check", 3500, 7990);
        auto str = [&d](const char* name, int x, int y, int w, int h) -> pr::Control& {
            return d.add_string(name, x, y, w, h).font("Arial", 10, pr::FONT::bold);
        };
        str("?CHE:PaidTo", 750, 1354, 4010, 208).bind(&CHE.PaidTo).picture("@s70");
        str("?CHE:Date", 4896, 1354, 1100, 208).bind(&CHE.Date).picture(tagged_ ? "@d2b" : "@d2").right();
        str("?CHE:Amount", 6667, 1354, 1300, 208).bind(&CHE.Amount).picture(tagged_ ? "@n12.2b" : "@n12.2").right();
        // The words are fetched through the lambda when the band prints, so Row must fill words_
        // before printing.
        str("?NUMBERTOWORD", 750, 1635, 6854, 208).use([this] { return pr::Value(words_); }).font("Arial", 12, pr::FONT::bold);
        str("?CHE:Description", 750, 2500, 3750, 208).bind(&CHE.Description).picture("@s50");
        str("?CHE:Category", 4906, 2500, 1000, 208).bind(&CHE.Category).picture("@s10");
        // An unused check position: the detail's place with nothing on it.
        r.detail("empty", 3500, 7990);
    }

    std::unique_ptr<RowSource> Rows() override {
        if (tagged_) return std::make_unique<TaggedChecks>(tag_user_);
        // Entries sharing the check number all fall in this range, and each prints.
        single_.order(CHE_CheckNo_Key).range(1);
        CHE = {};
        CHE.CheckNo = check_no_;
        return std::make_unique<ViewRows>(single_);
    }

    void OpenReport() override {
        pr::Report& r = report();
        // A blank setting leaves the picture chosen in Layout.
        if (!rt::CLIP(GLO.CURRENCYNAME1).empty()) r["?CHE:Amount"].set_picture(rt::CLIP(GLO.CURRENCYNAME1));
        if (!rt::CLIP(GLO.DATENAME).empty()) r["?CHE:Date"].set_picture(rt::CLIP(GLO.DATENAME));
    }

    void Row() override {
        pr::Report& r = report();
        // Skipping waits for the first row, so a run without checks prints no blank places. The
        // count stays at zero afterwards, so later checks follow directly.
        for (; skip_ > 0; --skip_) r.PRINT("empty");
        words_ = check_words(CHE.Amount);
        r.PRINT("check");
        printed_.push_back(CHE.RECORDNO);
    }

    // Marks the entries whose checks reached the printer, and only those.
    void Complete(const Outcome& o) override {
        if (!o.printed || o.read_error) return;
        int walked = 0;
        for (int32_t record : printed_) {
            if (++walked % 10 == 0) std::this_thread::yield();
            CHE = {};
            CHE.RECORDNO = record;
            // Fetched afresh so that the update changes the entry as now stored, not the copy read
            // before printing; one deleted meanwhile is passed over.
            if (ACCESS_CHCKBOOK->TryFetch(CHE_RecordNo_Key) != abc::Level::Benign) continue;
            CHE.Printed = "P";
            ACCESS_CHCKBOOK->Update();
        }
    }

    bool tagged_;
    int32_t tag_user_;
    int32_t check_no_;
    int skip_;
    fs::View single_{CHCKBOOK};
    std::string words_;
    std::vector<int32_t> printed_;
};

}  // namespace

}  // namespace reports::checks

void PRN_COMPANYCHECK() {
    reports::checks::CompanyChecks run(false, 0, 1);
    run.Run();
}

void PRN_COMPANYCHECKTAGGED() {
    const int32_t user = ST::GETTAGUSR();
    // The position prompt in its check mode: no copies, the first position proposed.
    GLO.TESTDATA = data::LabelKind::Check;
    WIN_ASKFORCOLUMNROW();
    if (GLOBALRESPONSE == 2) return;  // nothing printed, nothing marked, the tags kept
    {
        // The block ends the report's life before its tags are emptied.
        reports::checks::CompanyChecks run(true, user, GLO.ROW);
        run.Run();
    }
    // Kept across the clean-up so the caller receives the run's own response.
    const uint8_t response = GLOBALRESPONSE;
    // The list is used up by any run that got past the prompt.
    NEWTAG_(tags::TagChecks, 0);
    GLO.TESTDATA = 0;
    GLOBALRESPONSE = response;
}

namespace {
// Initialized at program start, only to make both procedures callable by name.
const bool registered = [] {
    rt::register_procedure({"PRN:COMPANYCHECK", "", "", PRN_COMPANYCHECK});
    rt::register_procedure({"PRN:COMPANYCHECKTAGGED", "", "", PRN_COMPANYCHECKTAGGED});
    return true;
}();
}  // namespace
