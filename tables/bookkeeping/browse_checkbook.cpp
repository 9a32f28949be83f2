// The check register and the smaller check book list the business expenses open. Both show the
// running totals of record 18 and add, change and delete through the entry form, which moves the
// totals with the entry; the register also voids entries and opens the reconciliation.
#include <atomic>
#include <stdexcept>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "tables/bookkeeping/bookkeeping.h"
#include "tables/bookkeeping/lists.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"

namespace tables::bookkeeping {

using abc::Level;
using rt::ui::ControlKind;

namespace {

// One value for the whole process, handed to the frame through the holder of the register's spec.
// The smaller list's spec names no holder, so that list is not tied to it.
std::atomic<int> register_holder{0};

// Judges the entry now in the CHE buffer, so the wanted record must be loaded first. CLIP drops
// the padding, and a blank flag gives false. It serves both as the filter of the reconciled tabs
// and as the bar to voiding in AfterUpdateWindow.
bool reconciled() { return rt::CLIP(CHE.Reconciled) == "R"; }

// Stands first in both lists, and FormatText and LocatorPicture depend on that: pair 0 means date
// order there.
TabPairSpec date_pair() {
    return {.caption = "Dat&e",
            .tip = "Sort checks by Date written...",
            .reverse_tip = "Sort Checks by Reverse Date...",
            .key = CHE_DateCheck_Key,
            .reverse_key = CHE_DateCheckR_Key,
            .entry = "?SDATE",
            .reverse_entry = "?SDATE2",
            .prompt = "Search for Date:",
            .step = Step::Number};
}

// Second in both lists: pair 1 in FormatText, and tabs 3 and 4, counted from one, when OnShow
// rewords them.
TabPairSpec check_pair() {
    return {.caption = "Chec&k #",
            .reverse_caption = "Chec&k \xC2\xAB",
            .tip = "Sort Checks by Check #...",
            .reverse_tip = "Sort Checks by Reverse Check #...",
            .key = CHE_CheckNo_Key,
            .reverse_key = CHE_CheckNoR_Key,
            .entry = "?SCHECKNO",
            .reverse_entry = "?SCHECKNO2",
            .prompt = "Search for Check #:",
            .step = Step::Number};
}

// One filter serves both directions, so entries without the R flag stay out of either tab. Its
// place differs between the lists: pair 3 in the register, where the category pair comes before
// it, and pair 2 in the smaller list.
TabPairSpec reconciled_pair() {
    return {.caption = "Rec&onciled",
            .tip = "Sort Reconciled Checks...",
            .reverse_tip = "Sort Reconciled Checks by Reverse Date...",
            .key = CHE_ReconciledCheck_Key,
            .reverse_key = CHE_ReconciledCheckR_Key,
            .entry = "?SRECONCILED",
            .reverse_entry = "?SRECONCILED2",
            .prompt = "Search by Check #:",
            .step = Step::Text,
            .filter = reconciled};
}

// Built once, on the first call, and handed out by reference from then on. Several parts are tied
// together by position (rights, tabs, columns), so reordering one means following its numbers
// through CheckList.
const BrowseSpec& register_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:CheckBook";
        b.access_key = "CheckBook";
        b.caption = "Check Book...";
        // A name's place, counted from zero, is its bit in Rights(): Add is 1, Balance is 11.
        // Twelve names hold 11 bars and the 20 added make 31, which part 32 places. A new name
        // belongs in the first empty place, at the cost of one added bar; put in earlier, it would
        // shift the numbers used by right_controls and kTotals.
        b.rights = "Access|Add|Change|Delete|Print|Reconcile|Void|Query|Checks|Deposits|Charges|Balance" +
                   std::string(20, '|');
        // Rights 8 to 11 have no button here; AfterUpdateWindow applies them to the totals through
        // kTotals.
        b.right_controls = {{1, "?INSERT"},          {2, "?CHANGE"},     {3, "?DELETE"}, {4, "?PRINTBUTTON"},
                            {5, "?RECONCILEBUTTON"}, {6, "?VOIDBUTTON"}, {7, "?QUERY"}};
        b.file = data::FileId::CHCKBOOK;
        b.related = {data::FileId::SETUP, data::FileId::TOTALINV};
        // FormatText picks the column layout by the pair's number, so this order must match it: 0
        // date, 1 check number, 2 category, 3 reconciled.
        b.tabs = tab_pairs({date_pair(), check_pair(),
                            {.caption = "Ca&tegory",
                             .reverse_caption = "Category \xC2\xAB",
                             .tip = "Sort Checks by Category...",
                             .reverse_tip = "Sort Checks by Reverse Category...",
                             .key = CHE_Category_Key,
                             .reverse_key = CHE_CategoryR_Key,
                             .entry = "?SCATEGORY",
                             .reverse_entry = "?SCATEGORY2",
                             .prompt = "Search by Category:",
                             .step = Step::None},
                            reconciled_pair()});
        // DisplayItem has to stay second, because SetRowColors recognises the register's Entry
        // column by index 1.
        b.columns = {"CHE:Printed", "CHE:DisplayItem", "CHE:Date",       "CHE:CheckNo",
                     "CHE:PaidTo",  "CHE:Amount",      "CHE:Reconciled", "CHE:Category"};
        b.hidden = {"CHE:Deposit",   "CHE:InitialBalance", "CHE:Description",
                    "CHE:VoidCheck", "CHE:RECORDNO",       "CHE:SUBCATEGORY"};
        b.formats.resize(4);  // one per pair; the texts come from FormatText
        b.pair_after_choice = true;
        b.tab_entry = "ChkTabChoice";
        b.holder = &register_holder;
        b.query_family = "Brw:CheckBook";
        b.query_items = {{"CHE:CheckNo", "Check #"},
                         {"CHE:Amount", "Amount"},
                         {"CHE:Date", "Date"},
                         {"CHE:PaidTo", "Paid To"},
                         {"CHE:Description", "Description"}};
        b.totals_record = totals::CheckBook;
        b.buttons = {
            {"?INSERT", "&Add", "Add a new Check...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Check...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Check...", "XPDELETE2.ICO"},
            {"?QUERY", "&Query", "Search CheckBook Records...", "XPQUERY24.ICO"},
            {"?VOIDBUTTON", "&Void", "Void Highlighted Check...", "XPVOID.ICO"},
            {"?PRINTBUTTON", "&Print", "Print Highlighted Check...", "XPPRINT.ICO"},
            {"?RECONCILEBUTTON", "&Reconcile", "Reconcile CheckBook...", "XPRECONCILE.ICO"},
            {"?CLOSE", "Close", "Close CheckBook...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CLOSE";
        b.mimics = {{"Reconcile", "?RECONCILEBUTTON"}, {"Void", "?VOIDBUTTON"}, {"Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwcheckbook.htm";
        b.update_form = UPD_CHECKBOOK;
        return b;
    }();
    return s;
}
// The constant exists for its initialiser, which lists the spec's function while the program
// starts.
const bool register_spec_listed = list_rights_windows({register_spec});

const BrowseSpec& picker_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetCheckBook";
        b.access_key = "CheckBook";
        b.caption = "CheckBook...";
        // The access key is the register's too, so these five names keep the places they have
        // there. Four bars and the 27 added again make 31.
        b.rights = "Access|Add|Change|Delete|Print" + std::string(27, '|');
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}, {4, "?PRINTBUTTON"}};
        b.file = data::FileId::CHCKBOOK;
        b.related = {data::FileId::SETUP, data::FileId::TOTALINV};
        // Without a category pair the reconciled tabs become pair 2, which is why FormatText
        // treats the two lists apart.
        b.tabs = tab_pairs({date_pair(), check_pair(), reconciled_pair()});
        b.columns = {"CHE:Printed", "CHE:Date", "CHE:CheckNo", "CHE:PaidTo", "CHE:Amount", "CHE:Reconciled"};
        b.hidden = {"CHE:Deposit", "CHE:InitialBalance", "CHE:VoidCheck", "CHE:RECORDNO"};
        b.formats.resize(3);
        b.pair_after_choice = true;
        b.tab_entry = "ChkTabChoice";
        b.totals_record = totals::CheckBook;
        b.buttons = {
            {"?INSERT", "&Add", "Add a new Check...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Check...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Check...", "XPDELETE2.ICO"},
            {"?PRINTBUTTON", "&Print", "Print Highlighted Check...", "XPPRINT.ICO"},
            {"?CLOSE", "Close", "Close CheckBook...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Help...", "XPHELP2.ICO"},
        };
        b.close_control = "?CLOSE";
        b.help_topic = "idh_brwcheckbook.htm";
        b.update_form = UPD_CHECKBOOK;
        return b;
    }();
    return s;
}
const bool picker_spec_listed = list_rights_windows({picker_spec});

// The value controls of the register's totals and the right (bit) that shows each.
struct TotalControl {
    const char* control;
    int bit;
};
// The bits are places in the register's rights text: Balance at 11 is tested as 1u << 11, or 2048.
// The number of checks, ?TOT:GST, has no right of its own and so no row here.
constexpr TotalControl kTotals[] = {{"?TOT:TOTALDUE", 8}, {"?TOT:LABOR", 9}, {"?TOT:RETAIL", 10}, {"?TOT:TOTALCOST", 11}};

// One class serves both lists, and full_ tells them apart. The smaller list has no Void, Query or
// Reconcile button and only two totals, so code that touches the others has to stay behind full_.
class CheckList : public BrowseFrame {
public:
    explicit CheckList(bool full) : BrowseFrame(full ? register_spec() : picker_spec()), full_(full) {}

protected:
    void BuildInfo(rt::ui::Window& w) override {
        // Binds the control to the variable itself, so ReadTotals followed by display() is enough
        // to refresh it. The prompt takes the control's name plus ":PROMPT", the form OnShow
        // relies on when it rewords prompts.
        auto value = [&](int parent, const char* prompt, const char* name, auto& var, const char* picture) {
            w.add(ControlKind::Prompt, std::string(name) + ":PROMPT", prompt, parent);
            int c = w.add(ControlKind::String, name, {}, parent);
            w.set_picture(c, picture);
            w.use(c, var);
        };
        // The captions, not the field names, tell what record 18 keeps in TOT: GST is the number
        // of checks, LABOR the deposits, RETAIL the charges and TOTALCOST the balance.
        if (!full_) {
            value(0, "Checks Written:", "?TOT:GST", TOT.GST, "@n12");
            value(0, "Balance:", "?TOT:TOTALCOST", TOT.TOTALCOST, "@n-15.2");
            return;
        }
        w.add(ControlKind::String, "?STRING1", "- Totals -");
        int g = w.add(ControlKind::Group, "?TOTALSGROUP", "");
        value(g, "Checks", "?TOT:TOTALDUE", TOT.TOTALDUE, "@n-15.2");
        value(g, "Deposits", "?TOT:LABOR", TOT.LABOR, "@n-15.2");
        value(g, "Charges", "?TOT:RETAIL", TOT.RETAIL, "@n12.2");
        value(g, "Balance", "?TOT:TOTALCOST", TOT.TOTALCOST, "@n-15.2");
        w.add(ControlKind::String, "?STRING2", "P-Printed  R-Reconcilled  T-Type");
        int m = w.add(ControlKind::Group, "?MISCGROUP", "Miscellaneous Information");
        value(m, "Comments", "?CHE:DESCRIPTION", CHE.Description, "@s100");
        value(m, "Total # Checks", "?TOT:GST", TOT.GST, "@n12");
    }

    // The list formats as the check book writes them (centred flag columns, the date and money
    // pictures of the setup, the check column's caption by tax system).
    std::string FormatText(size_t pair, bool spreadsheet) const override {
        // Closes a column with the number of its queue field, which lets the layouts below show
        // columns in another order than the queue's. Where FieldNumber gives 1, the Printed column
        // reads "8C|M*~P~@s1@#1#". Zero or less means the spec and this text disagree, and it
        // throws rather than show a column with the wrong data.
        auto n = [&](const char* field) {
            int f = FieldNumber(field);
            if (f <= 0) throw std::logic_error(std::string("check list: the queue has no field ") + field);
            return "@#" + std::to_string(f) + "#";
        };
        const std::string m = spreadsheet ? "|M_*" : "|M*";
        // Amount closes each layout, so it goes without the bar and the M that the other columns
        // carry.
        const std::string amount = std::string(spreadsheet ? "38R(1)_*" : "38R(1)*") + "~Amount~C(0)" +
                                   money_picture() + n("CHE:Amount");
        const std::string date = "38R(1)" + m + "~Date~C(0)" + date_picture() + n("CHE:Date");
        const std::string p = "8C" + m + "~P~@s1" + n("CHE:Printed");
        const std::string r = "8C" + m + "~R~@s1" + n("CHE:Reconciled");
        if (!full_) {
            const std::string check = "40R(1)" + m + "~Check #~C(2)@n010b" + n("CHE:CheckNo");
            const std::string paid = "180L(1)" + m + "~Paid To~C(2)@s100" + n("CHE:PaidTo");
            if (pair == 0) return p + date + check + paid + amount;
            if (pair == 1) return p + check + date + paid + amount;
            return r + check + date + paid + amount;
        }
        const std::string check =
            "40R(1)" + m + "~" + std::string(window_words().check_column) + "~C(2)@n010b" + n("CHE:CheckNo");
        const std::string entry = "63L" + m + "~Entry~C(0)@s15" + n("CHE:DisplayItem");
        const std::string category = "80L(1)" + m + "~Category #~C(2)@s20" + n("CHE:Category");
        const std::string paid = "170L(1)" + m + "~Paid To~C(2)@s100" + n("CHE:PaidTo");
        if (pair == 0) return p + r + entry + date + check + category + paid + amount;
        if (pair == 2) return p + r + entry + category + check + date + paid + amount;
        // Left for pairs 1 and 3, which are both searched by check number; that column therefore
        // comes ahead of date and category.
        return p + r + entry + check + date + category + paid + amount;
    }

    // Tabs count from zero here, two to a pair, so 0 and 1 are the date tabs. The others get an
    // empty picture.
    std::string LocatorPicture(size_t tab) const override { return tab <= 1 ? date_picture() : std::string(); }

    // Sets each column in either case: a row that is not voided is put back to -1 explicitly, so
    // colours set for another row cannot carry over to it.
    void SetRowColors(abc::BrowseClass& brw) override {
        const auto& fields = ColumnFields();
        for (size_t i = 0; i < fields.size(); ++i) {
            // The register's Entry column keeps the default colours.
            bool coloured = CHE.VoidCheck == 1 && !(full_ && i == 1);
            if (coloured) brw.SetColors(fields[i], rt::Color::Blue, -1, rt::Color::Black, rt::Color::Aqua);
            else brw.SetColors(fields[i], -1, -1, -1, -1);
        }
    }

    // Replaces fixed pictures from BuildInfo with those of the setup. The first two controls exist
    // in both lists; the return keeps the smaller one from reaching for ?TOT:TOTALDUE and
    // ?TOT:LABOR, which it never adds.
    void OnShow() override {
        auto& w = win();
        w.set_picture("?TOT:TOTALCOST", money_picture());
        w.set_picture("?TOT:GST", money_picture(2));
        if (!full_) return;
        w.set_picture("?TOT:TOTALDUE", money_picture());
        w.set_picture("?TOT:LABOR", money_picture());
        const data::WindowWords& words = window_words();
        // An empty check_tab leaves the captions of the spec and BuildInfo standing. This one test
        // decides for the whole set of words, so a set that fills check_tab must fill the others
        // used here as well.
        if (!words.check_tab.empty()) {
            const std::string tip(words.check_tab_tip);
            RelabelTab(3, std::string(words.check_tab), tip);
            RelabelTab(4, std::string(words.check_tab_reverse), tip);
            w.set_text("?TOT:TOTALDUE:PROMPT", std::string(words.checks_total));
            w.set_text("?TOT:GST:PROMPT", std::string(words.checks_count));
            for (const char* p : {"?SCHECKNO:PROMPT", "?SCHECKNO2:PROMPT", "?SRECONCILED:PROMPT", "?SRECONCILED2:PROMPT"})
                w.set_text(p, std::string(words.check_search));
        }
    }

    void AfterUpdateWindow() override {
        auto& w = win();
        bool rows = HasRecord();
        // CHE is asked only when the list has a row; in an empty list the answer would come from
        // whatever the buffer last held.
        bool locked = rows && view_only(CHE);
        w.set_text("?CHANGE", locked ? "View" : "&Change");
        w.set_tip("?CHANGE", locked ? "View Highlighted Check..." : "Change Highlighted Check...");
        w.set_disabled(w.feq("?CHANGE"), !rows);
        w.set_disabled(w.feq("?DELETE"), !rows);
        // Only a numbered entry that is not voided prints as a check.
        w.set_disabled(w.feq("?PRINTBUTTON"), !rows || locked || !printable(CHE));
        if (full_) {
            w.set_disabled(w.feq("?QUERY"), !rows);
            w.set_disabled(w.feq("?RECONCILEBUTTON"), !rows);
            // A voided entry is voided once; a reconciled one has cleared the bank.
            w.set_disabled(w.feq("?VOIDBUTTON"), !rows || CHE.VoidCheck == 1 || reconciled());
            for (const auto& t : kTotals) w.set_hidden(w.feq(t.control), !(Rights() & (1u << t.bit)));
        }
        balance_colour();
    }

    // Keeps GLO.CHECKNO on the highlighted entry and reads the totals again, since the entry form
    // or a void may have moved them. AfterAccepted also calls it directly after a void.
    void AfterNewSelection() override {
        GLO.CHECKNO = CHE.CheckNo;
        ReadTotals();
        balance_colour();
        win().display();
    }

    void AfterAccepted(int f) override {
        auto& w = win();
        if (f == w.feq("?PRINTBUTTON")) {
            // The test that follows is made on the record Update leaves in CHE, not on the state
            // the button had when the window was last updated.
            Update();
            if (printable(CHE)) {
                // The report takes the number as it starts.
                GLO.CHECKNO = CHE.CheckNo;
                start_by_name("PRN:COMPANYCHECK");
            }
            Reset();
        } else if (full_ && f == w.feq("?VOIDBUTTON")) {
            Update();
            // True only when the void was committed. CHE then holds the voided entry, from which
            // the list is rebuilt, and the direct call to AfterNewSelection fetches the totals the
            // void has moved.
            if (void_entry()) {
                browse().ResetFromBuffer();
                w.select(ListControl);
                AfterNewSelection();
            }
        } else if (full_ && f == w.feq("?RECONCILEBUTTON")) {
            CallOnThisThread([] { select_checks(CheckSelection::Reconcile); }, true);
        }
    }

private:
    // Has to follow each change of TOT.TOTALCOST, because the colour is set once and not bound to
    // the value. A balance of exactly zero stays black.
    void balance_colour() {
        win().set_font_color(win().feq("?TOT:TOTALCOST"), TOT.TOTALCOST < 0 ? rt::Color::Red : rt::Color::Black);
    }

    bool full_;
};

// The && stops at the first registration that returns false, so the second name is registered only
// after the first succeeded.
const bool registered = rt::register_procedure({"BRW:CHECKBOOK", "Check Book", "Check Book...", BRW_CHECKBOOK}) &&
                        rt::register_procedure({"BRW:GETCHECKBOOK", "", "", BRW_GETCHECKBOOK});

}  // namespace

}  // namespace tables::bookkeeping

void BRW_CHECKBOOK() {
    // The list lives on this call's stack, so the window must be finished when Execute returns.
    tables::bookkeeping::CheckList l(true);
    l.Execute();
}

void BRW_GETCHECKBOOK() {
    tables::bookkeeping::CheckList l(false);
    l.Execute();
}
