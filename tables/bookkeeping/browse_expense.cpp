// The business expenses: their list with the running totals of record 17. The list's query
// stays with the list: reports of the expenses receive it as a parameter when they start.
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "platform/rt/date.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "tables/bookkeeping/bookkeeping.h"
#include "tables/bookkeeping/lists.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"

namespace tables::bookkeeping {

using abc::Level;
using rt::ui::ControlKind;

namespace {

std::atomic<int> expense_holder{0};
// Guards open_query, which the list writes and a report start or the menu may read from another
// thread. Access goes through set_query and expense_query, which hold the lock only for the copy.
std::mutex query_lock;
std::string open_query;  // the query of the open list

void set_query(const std::string& q) {
    std::lock_guard<std::mutex> g(query_lock);
    open_query = q;
}

// Built on the first call and kept. The order of its tabs, columns and rights is used by number in
// ExpenseBrowse.
const BrowseSpec& expense_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:BusinessExpense";
        b.access_key = "BusinessExpenses";
        b.caption = "Business Expenses...";
        // Eight names hold 7 bars and the 24 added make 31, which part 32 places. Totals, at place
        // 7, has no button; AfterUpdateWindow applies it to the four amounts.
        b.rights = "Access|Add|Change|Delete|CheckBook|Query|Copy|Totals" + std::string(24, '|');
        b.right_controls = {{1, "?INSERT"},         {2, "?CHANGE"}, {3, "?DELETE"},
                            {4, "?CHECKBOOKBUTTON"}, {5, "?QUERY"},  {6, "?COPYBUTTON"}};
        b.file = data::FileId::ACCOUNT;
        b.related = {data::FileId::SETUP, data::FileId::TOTALINV};
        // FormatText goes by these pair numbers: 0 date, 1 category, 2 description, 3 payment
        // type.
        b.tabs = tab_pairs({
            {.caption = "Dat&e",
             .tip = "Sort Business Expenses by Date...",
             .reverse_tip = "Sort Business Expenses by Reverse Date...",
             .key = ACC_Date_Key,
             .reverse_key = ACC_DateR_Key,
             .entry = "?SDATE",
             .reverse_entry = "?SDATE2",
             .prompt = "Search by Date:",
             .step = Step::Number},
            {.caption = "Ca&tegory",
             .tip = "Sort Business Expenses by Category...",
             .reverse_tip = "Sort Business Expenses by Reverse Category...",
             .key = ACC_Category_Key,
             .reverse_key = ACC_CategoryR_Key,
             .entry = "?SCATEGORY",
             .reverse_entry = "?SCATEGORY2",
             .prompt = "Search by Category:"},
            {.caption = "De&scription",
             .tip = "Sort Business Expenses by Description...",
             .reverse_tip = "Sort Business Expenses by Reverse Description...",
             .key = ACC_Description_Key,
             .reverse_key = ACC_DescriptionR_Key,
             .entry = "?SDESCRIPTION",
             .reverse_entry = "?SDESCRIPTION2",
             .prompt = "Search by Description:"},
            {.caption = "Pa&yment Type",
             .tip = "Sort Business Expenses by Payment Type...",
             .reverse_tip = "Sort Business Expenses by Reverse Payment Type...",
             .key = ACC_Terms_Key,
             .reverse_key = ACC_TermsR_Key,
             .entry = "?SPAYMENT",
             .reverse_entry = "?SPAYMENT2",
             .prompt = "Search by Payment Type:"},
        });
        // DisplayPaymentTerms has index 3, the column SetRowColors leaves out of the red; moving
        // it means changing that number too.
        b.columns = {"ACC:Date",      "ACC:Category", "ACC:Description", "ACC:DisplayPaymentTerms",
                     "ACC:AmountDue", "ACC:AmountPaid"};
        // None of these has a column, yet the information group shows the first four, and
        // overdue() needs both DateDue and DATEPAID to judge a row.
        b.hidden = {"ACC:CheckNo", "ACC:MONEYORDERNO", "ACC:DateDue", "ACC:DATEPAID", "ACC:RECORDNO"};
        b.formats.resize(4);  // the texts come from FormatText
        b.pair_after_choice = true;
        b.tab_entry = "BusTabChoice";
        b.holder = &expense_holder;
        b.query_family = "Brw:BusinessExpenses";
        b.query_items = {{"UPPER(ACC:Date)", "Date"},
                         {"UPPER(ACC:Category)", "Category"},
                         {"UPPER(ACC:Description)", "Description"},
                         {"UPPER(ACC:DisplayPaymentTerms)", "Payment"},
                         {"UPPER(ACC:CheckNo)", "Check #"}};
        b.totals_record = totals::BusinessExpenses;
        b.buttons = {
            {"?INSERT", "&Add", "Add a New Business Expense...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Business Expense...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Business Expense...", "XPDELETE2.ICO"},
            {"?COPYBUTTON", "C&opy", "Copy Highlighted Business Expense...", "XPCOPY.ICO"},
            {"?QUERY", "&Query", "Search Business Expense Records...", "XPQUERY24.ICO"},
            {"?CLOSE", "Close", "Close Business Expenses...", "XPACCEPT4.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
            {"?CHECKBOOKBUTTON", "Check &Book", "Start CheckBook...", "XPCHECKBOOK.ICO"},
        };
        b.close_control = "?CLOSE";
        b.mimics = {{"Copy", "?COPYBUTTON"}, {"CheckBook", "?CHECKBOOKBUTTON"}};
        b.help_topic = "idh_brwbusexpenses.htm";
        // The same event AfterNewSelection posts, so a listener has one event for a new selection
        // and for closing.
        b.closing_events = {kEventExpenseSelection};
        b.update_form = UPD_BUSINESSEXPENSE;
        return b;
    }();
    return s;
}
const bool expense_spec_listed = list_rights_windows({expense_spec});

// An expense counts from its due day on: due on day 80000 and unpaid, it is overdue on 80000 but
// not on 79999. Without a due date it never is, and any payment date ends it.
bool overdue() { return ACC.DateDue > 0 && rt::TODAY() >= ACC.DateDue && ACC.DATEPAID == 0; }

// Besides showing the list, it publishes the query: each new selection stores it for the reports,
// and closing empties it. TOT and ACC are shared buffers, so the steps that open another window
// have to mind what that window leaves in them.
class ExpenseBrowse : public BrowseFrame {
public:
    ExpenseBrowse() : BrowseFrame(expense_spec()) {}

protected:
    void BuildInfo(rt::ui::Window& w) override {
        // Binds the control to the variable, so new values in TOT or ACC appear with the next
        // display(). AfterUpdateWindow depends on the ":PROMPT" ending to hide a total together
        // with its caption.
        auto value = [&](int parent, const char* prompt, const char* name, auto& var, const char* picture) {
            w.add(ControlKind::Prompt, std::string(name) + ":PROMPT", prompt, parent);
            int c = w.add(ControlKind::String, name, {}, parent);
            w.set_picture(c, picture);
            w.use(c, var);
        };
        w.add(ControlKind::String, "?STRING1", "- Totals -");
        int g = w.add(ControlKind::Group, "?TOTALSGROUP", "");
        value(g, "Total Paid", "?TOT:TOTALCOST", TOT.TOTALCOST, "@n-15.2");
        value(g, "W/O Tax", "?TOT:RETAIL", TOT.RETAIL, "@n-15.2");
        value(g, "Tax", "?TOT:TAX", TOT.TAX, "@n-15.2");
        value(g, "Total Due", "?TOT:TOTALDUE", TOT.TOTALDUE, "@n-15.2");
        int m = w.add(ControlKind::Group, "?MISCGROUP", "Miscellaneous Information");
        value(m, "Check #", "?ACC:CHECKNO", ACC.CheckNo, "@n010b");
        value(m, "Money Order #", "?ACC:MONEYORDERNO", ACC.MONEYORDERNO, "@s20");
        value(m, "Date Due", "?ACC:DATEDUE", ACC.DateDue, "@d02b");
        value(m, "Date Paid", "?ACC:DATEPAID", ACC.DATEPAID, "@d02b");
        value(m, "Total # Items", "?TOT:TOTALITEMS", TOT.TOTALITEMS, "@n12");
    }

    std::string FormatText(size_t pair, bool spreadsheet) const override {
        // Ties a column to its queue field by number, which frees the order on screen from the
        // queue's order. A field missing from the spec throws here instead of leaving a column
        // that shows other data.
        auto n = [&](const char* field) {
            int f = FieldNumber(field);
            if (f <= 0) throw std::logic_error(std::string("expense list: the queue has no field ") + field);
            return "@#" + std::to_string(f) + "#";
        };
        const std::string m = spreadsheet ? "|M*_" : "|M*";
        const std::string date = "35R(1)" + m + "~Date~C(0)" + date_picture() + n("ACC:Date");
        const std::string category = "42L(1)" + m + "~Category~C(0)@s20" + n("ACC:Category");
        const std::string description = "170L(1)" + m + "~Description~C(0)@s250" + n("ACC:Description");
        const std::string payment = "45L(1)" + m + "~Payment~C(0)@s15" + n("ACC:DisplayPaymentTerms");
        // Both amounts form one piece because they close each layout, due before paid.
        const std::string amounts = "45R(1)" + m + "~Amount Due~C(0)" + money_picture() + n("ACC:AmountDue") +
                                    (spreadsheet ? "45R(1)*_" : "45R(1)*") + "~Amount Paid~C(0)" + money_picture() +
                                    n("ACC:AmountPaid");
        // Puts the sorted column first and keeps the rest in their usual order: pair 2 gives
        // description, date, category, payment, amounts.
        switch (pair) {
        case 1: return category + date + description + payment + amounts;
        case 2: return description + date + category + payment + amounts;
        case 3: return payment + date + category + description + amounts;
        default: return date + category + description + payment + amounts;
        }
    }

    // Tabs 0 and 1 are the two directions of the date pair; the remaining tabs search by text and
    // get no picture.
    std::string LocatorPicture(size_t tab) const override { return tab <= 1 ? date_picture() : std::string(); }

    void SetRowColors(abc::BrowseClass& brw) override {
        const auto& fields = ColumnFields();
        // Settled once for the row, and only if the setup asks for red lines. The loop still
        // visits each column when it is false, to put the default colours back.
        bool red = SET.REDLINEBUSINESSEXPENSES == 1 && overdue();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (red && i != 3) brw.SetColors(fields[i], rt::Color::Red, -1, rt::Color::Black, rt::Color::Aqua);
            else brw.SetColors(fields[i], -1, -1, -1, -1);
        }
    }

    void OnShow() override {
        auto& w = win();
        w.set_text("?SDESCRIPTION2:PROMPT", "Search by Desciption:");
        for (const char* c : {"?TOT:TOTALCOST", "?TOT:RETAIL", "?TOT:TOTALDUE"}) w.set_picture(c, money_picture());
        w.set_picture("?TOT:TAX", money_picture(4));
        // The "b" leaves a zero date blank, so an expense without a due or paid date shows
        // nothing: "@d02" becomes "@d02b".
        w.set_picture("?ACC:DATEDUE", date_picture() + "b");
        w.set_picture("?ACC:DATEPAID", date_picture() + "b");
        const data::WindowWords& words = window_words();
        // An empty button text means no replacement wording, and the captions from the spec and
        // BuildInfo stay.
        if (!words.check_book_button.empty()) {
            w.set_text("?CHECKBOOKBUTTON", std::string(words.check_book_button));
            w.set_tip("?CHECKBOOKBUTTON", std::string(words.check_book_tip));
            w.set_text("?ACC:CHECKNO:PROMPT", std::string(words.expense_check_prompt));
        }
    }

    void AfterUpdateWindow() override {
        auto& w = win();
        // A row with a zero date counts as nothing to copy or query. HasRecord is asked first, so
        // ACC is not read for an empty list.
        bool dated = HasRecord() && ACC.Date != 0;
        w.set_disabled(w.feq("?QUERY"), !dated);
        w.set_disabled(w.feq("?COPYBUTTON"), !dated);
        // Bit 7 is Totals in the rights text. The number of items belongs to the other group and
        // stays in view without the right.
        bool totals = Rights() & (1u << 7);
        for (const char* c : {"?TOT:TOTALCOST", "?TOT:RETAIL", "?TOT:TAX", "?TOT:TOTALDUE"}) {
            w.set_hidden(w.feq(c), !totals);
            w.set_hidden(w.feq(std::string(c) + ":PROMPT"), !totals);
        }
    }

    void AfterNewSelection() override {
        // Stored before the event is posted, so a menu thread that answers by asking expense_query
        // gets the query of this selection and not the one before.
        set_query(browse().QueryFilterText());
        rt::POST(kEventExpenseSelection, 0, kMenuThread);
        ReadTotals();
        win().display();
    }

    Level BeforeAccepted(int f) override {
        auto& w = win();
        // The test of f keeps a zero field number from ever matching the button.
        if (f && f == w.feq("?COPYBUTTON")) {
            // The new expense starts as a copy of the highlighted one, with a number of its own.
            Update();
            if (browse().UpdateViewRecord()) {
                AccountRecord copy = ACC;
                // Clearing the number keeps the copy from going in under the number of the expense
                // it came from; all other fields carry over.
                copy.RECORDNO = 0;
                ACC = copy;
                // Switched off only around Ask, so the insert keeps the values just put into ACC.
                // It must be switched on again, or a later plain Add would start from old values
                // too.
                browse().PrimeInsert = false;
                browse().Ask(abc::Request::Insert);
                browse().PrimeInsert = true;
            }
            // Returned whether or not there was a record to copy; other controls get Benign and go
            // on as usual.
            return Level::Notify;
        }
        return Level::Benign;
    }

    void AfterAccepted(int f) override {
        if (f && f == win().feq("?CHECKBOOKBUTTON")) {
            // The check book list runs on this thread and reads record 18 into the same TOT this
            // window is bound to. Record 17 has to be read again afterwards, or the expense totals
            // would show check book figures.
            CallOnThisThread(BRW_GETCHECKBOOK, true);
            ReadTotals();
            win().display();
        }
    }

    // From here on expense_query gives "", so a report started after the list has closed does not
    // take over its last query.
    void OnClosing() override { set_query({}); }
};

// Chained with &&, so a registration that returns false leaves the later ones undone. The two
// report entries need no open list: they then pass an empty query.
const bool registered =
    rt::register_procedure({"BRW:BUSINESSEXPENSE", "Check Book", "Business Expenses...", BRW_BUSINESSEXPENSE}) &&
    // The expense consolidations from the menu print the open list's query when it has one.
    rt::register_procedure({"BRW:BUSINESSEXPENSE:CONSOLIDATION", "Reports|Check Book", "Business Expense Consolidation",
                            [] { start_expense_report("PRN:BUSINESSEXPENSECONSOLIDATION"); }}) &&
    rt::register_procedure({"BRW:BUSINESSEXPENSE:BYCATEGORY", "Reports|Check Book", "Business Expenses by Category",
                            [] { start_expense_report("PRN:BUSINESSEXPENSECONSOLIDATIONBYCATEGORY"); }});

}  // namespace

// Returns a copy made under the lock, so the caller's text stays whole when the list stores a new
// query.
std::string expense_query() {
    std::lock_guard<std::mutex> g(query_lock);
    return open_query;
}

void start_expense_report(const std::string& report) {
    // Taken on the calling thread, so the report keeps the query as it was at the start, whatever
    // the list does next. The lambda holds its own copies of both strings, because this function
    // may return before the new thread uses them.
    std::string query = expense_query();
    rt::START([report, query] { call_by_name(report, {query}); }, 25000);
}

}  // namespace tables::bookkeeping

void BRW_BUSINESSEXPENSE() {
    tables::bookkeeping::ExpenseBrowse b;
    b.Execute();
}
