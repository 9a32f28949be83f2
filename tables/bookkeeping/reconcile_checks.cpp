// The choice of check-book entries to reconcile, or of checks to print. What the window is for
// comes from its caller as it opens and stays with the window: it never reads a process-wide
// mode byte.
#include <thread>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/bookkeeping/bookkeeping.h"
#include "tables/bookkeeping/lists.h"
#include "postings/bookkeeping.h"
#include "tables/frame/selection_frame.h"
#include "tables/frame/startup.h"

namespace tables::bookkeeping {

using namespace postings::bookkeeping;

using abc::Level;

namespace {

BrowseSpec make_spec(CheckSelection mode) {
    BrowseSpec b;
    b.procedure = "Brw:ReconcileCheck";
    b.caption = "Select Checks to Reconcile...";
    b.rights = "Access|Reconcile" + std::string(30, '|');
    b.right_controls = {{1, "?PRINTBUTTON"}};
    b.file = data::FileId::CHCKBOOK;
    b.related = {data::FileId::SETUP};
    b.paired = false;
    if (mode == CheckSelection::Print) {
        // Only numbered checks that are not voided print, each once.
        b.tabs = {{.caption = "Chec&k #",
                   .tip = "Sort Checks by Check #...",
                   .key = CHE_CheckNo_Key,
                   .entry = "?SCHECKNO",
                   .prompt = "Search for Check #:",
                   .step = Step::Number,
                   .filter = [] { return rt::CLIP(CHE.Printed) != "P" && printable(CHE); }}};
    } else {
        // Every entry that is not reconciled, deposits and charges without a number included.
        b.tabs = {{.caption = "Dat&e",
                   .tip = "Sort checks by Date written...",
                   .key = CHE_DateCheck_Key,
                   .entry = "?SDATE",
                   .prompt = "Search for Date:",
                   .step = Step::Number,
                   .filter = [] { return rt::CLIP(CHE.Reconciled) != "R"; }}};
    }
    b.columns = {"CHE:CheckNo", "CHE:Date", "CHE:Amount", "CHE:Description"};
    b.hidden = {"CHE:Reconciled", "CHE:Printed", "CHE:RECORDNO"};
    b.column_colors = false;
    b.formats = {{{{"Check #", 45, "@n010", "CHE:CheckNo", Align::Right},
                   {"Date", 45, "@d2", "CHE:Date", Align::Right},
                   {"Amount", 48, "@n12.2", "CHE:Amount", Align::Right},
                   {"Description", 200, "@s50", "CHE:Description"}}}};
    b.buttons = {
        {"?TAGONE", "&Tag", "Tag this item...", "XPTAG.ICO"},
        {"?TAGALL", "Tag &All", "Tag all items...", "XPTAGALL.ICO"},
        {"?UNTAGONE", "&Untag", "Untag this item...", "XPUNTAG.ICO"},
        {"?UNTAGALL", "Unta&g All", "Untag all items...", "XPUNTAGALL.ICO"},
        {"?PRINTBUTTON", "&Reconcile", "Reconciles Tagged Checks...", "XPRECONCILE.ICO"},
        {"?CANCEL", "Close", "Close and Return...", "XPACCEPT4.ICO"},
        {"?HELPBUTTON", "&Help", "Help...", "XPHELP2.ICO"},
    };
    b.close_control = "?CANCEL";
    b.mimics = {{"Reconcile", "?PRINTBUTTON"}};
    b.help_topic = "idh_brwreconcilechecks.htm";
    return b;
}

const BrowseSpec& spec_for(CheckSelection mode) {
    static const BrowseSpec reconcile = make_spec(CheckSelection::Reconcile);
    static const BrowseSpec print = make_spec(CheckSelection::Print);
    return mode == CheckSelection::Print ? print : reconcile;
}
const bool reconcile_listed = list_rights_windows({[]() -> const BrowseSpec& { return spec_for(CheckSelection::Reconcile); },
                                                   []() -> const BrowseSpec& { return spec_for(CheckSelection::Print); }});

const SelectionSpec& tags() {
    static const SelectionSpec s{.tag_list = tags::TagChecks, .cancel_clears = false, .pointer = [] { return CHE.RECORDNO; }};
    return s;
}

class CheckSelectionWindow : public SelectionFrame {
public:
    explicit CheckSelectionWindow(CheckSelection mode) : SelectionFrame(spec_for(mode), tags()), mode_(mode) {}

protected:
    void OnShow() override {
        auto& w = win();
        // The window always starts with nothing tagged.
        clear_list();
        browse().ResetQueue(true);
        if (mode_ == CheckSelection::Print) {
            w.set_caption("Select Checks to Print...");
            w.set_text("?PRINTBUTTON", "Print");
            w.set_tip("?PRINTBUTTON", "Print Tagged Checks...");
        }
    }

    void AfterUpdateWindow() override {
        SelectionFrame::AfterUpdateWindow();
        win().set_disabled(win().feq("?PRINTBUTTON"), CNTTAG_(tags::TagChecks) <= 0);
    }

    Level TakeEvent() override {
        Level l = SelectionFrame::TakeEvent();
        if (win().is_open()) {
            win().set_disabled(win().feq("?PRINTBUTTON"), CNTTAG_(tags::TagChecks) <= 0);
            ApplyRights();
        }
        return l;
    }

    Level BeforeAccepted(int f) override {
        if (mode_ == CheckSelection::Reconcile && f && f == win().feq("?PRINTBUTTON")) {
            Update();
            reconcile_tagged();
            return Level::Notify;
        }
        return SelectionFrame::BeforeAccepted(f);
    }

    // Print: the tagged checks go to the report, which reads its mode as it starts.
    void StartChosen() override {
        GLO.TESTDATA = 8;
        start_by_name("PRN:COMPANYCHECKTAGGED");
    }

private:
    // Every tagged entry still on file is marked reconciled today, all together; the tags go.
    void reconcile_tagged() {
        auto& w = win();
        w.set_wait_cursor(true);
        std::vector<int32_t> pointers;
        int walked = 0;
        for (STAG::NREFERENCE = FSTTAG_(tags::TagChecks); STAG::NREFERENCE;
             STAG::NREFERENCE = NXTTAG_(tags::TagChecks)) {
            if (++walked % 10 == 0) std::this_thread::yield();
            pointers.push_back(STAG::NREFERENCE);
        }
        auto* fm = data::access(data::FileId::CHCKBOOK);
        Failure failure;
        bool done = false;
        {
            abc::Transaction tx(errors(), {&CHCKBOOK});
            if (tx) {
                for (int32_t p : pointers) {
                    CHE.RECORDNO = p;
                    if (fm->TryFetch(CHE_RecordNo_Key) != Level::Benign) continue;  // deleted meanwhile
                    CHE.Reconciled = "R";
                    CHE.RecDate = rt::TODAY();
                    if (fm->TryUpdate() != Level::Benign) {
                        failure = failure_of(fm);
                        break;
                    }
                }
                done = !failure && tx.commit();
            }
        }
        if (failure) failure->report();
        if (done) {
            NEWTAG_(tags::TagChecks);
            // The reconciliation report for the dates the clerk asks, on a thread of its own.
            start_by_name("PRN:CHECKRECONCILATION");
        }
        w.set_wait_cursor(false);
        browse().ResetSort(true);
    }

    CheckSelection mode_;
};

const bool registered =
    rt::register_procedure({"BRW:RECONCILECHECK", "", "", BRW_RECONCILECHECK}) &&
    // The menu's way to the company checks of the entries not yet printed.
    rt::register_procedure({"BRW:RECONCILECHECK:PRINT", "Check Book", "Print Checks...", [] { select_checks(CheckSelection::Print); }});

}  // namespace

void select_checks(CheckSelection mode) {
    CheckSelectionWindow w(mode);
    w.Execute();
}

}  // namespace tables::bookkeeping

// By name, the argument "print" chooses checks to print; otherwise entries are reconciled.
void BRW_RECONCILECHECK() {
    using tables::bookkeeping::CheckSelection;
    std::string mode = rt::UPPER(rt::CLIP(tables::call_argument(0)));
    tables::bookkeeping::select_checks(mode == "PRINT" ? CheckSelection::Print : CheckSelection::Reconcile);
}
