// The sales representatives: their list, their form, the picker of the document forms and the
// tagged selection for the representatives' sales reports.
#include <atomic>
#include <cstdio>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/routines/rights.h"
#include "data/tags/tag_files.h"
#include "platform/rt/file/view.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/frame/form_frame.h"
#include "tables/frame/selection_frame.h"
#include "tables/frame/tax.h"
#include "tables/setup/setup.h"

namespace tables::setup {

using abc::Level;
using rt::ui::ControlKind;

// Maintains the sales representatives through the global SAL buffer: a form edits one record, a
// list and a picker browse them, and a tagged selection leads into the sales reports. The list and
// the picker share their sort tabs and name UPD_SALESMAN as their form. The form's rules fill in a
// missing sales ID with this function and compose the full name shown in the lists. For the
// reports, a menu entry stores its code in GLO.STARTUP, opens the selection with it, and the code
// is then turned into the name of the report to start.
std::string derived_sales_id(const std::string& last_name, int32_t record_no) {
    std::string last = rt::CLIP(last_name);
    // Without a usable first letter there is no ID; the empty result leaves the field blank.
    if (last.empty() || last.front() == ' ') return {};
    // Four digits as a rule; a larger record number keeps all of its digits (the id holds 10).
    char digits[16];
    // Record 7 gives "0007" and record 12345 gives "12345". The remainder keeps the number to nine
    // digits, so that with the letter it fills at most ten characters, and a negative number
    // counts as 0.
    std::snprintf(digits, sizeof digits, "%04d", int(record_no < 0 ? 0 : record_no % 1000000000));
    // For the last name "Smith" and record 7 the result is "S0007".
    return rt::UPPER(last.substr(0, 1)) + digits;
}

// Turns a startup code into the name of the procedure to start. An unknown code gives an empty
// name, which StartChosen takes as nothing to start; a new report needs a case here as well as an
// entry in register_procedures.
std::string sales_report_for(int code) {
    switch (code) {
    case data::Startup::SalesRepAnnual: return "PRN:SALESPERSONTOTALANNUAL";
    case data::Startup::SalesRepDailyWeekly: return "PRN:SALESPERSONTOTALDAILYWEEKLY";
    case data::Startup::SalesRepMonthly: return "PRN:SALESPERSONTOTALMONTHLY";
    case data::Startup::SalesRepByStockNo: return "PRN:SALESPERSONTOTALSTOCKNO";
    case data::Startup::SalesRepByInvoice: return "PRN:SALESPERSONTOTALINVOICE";
    case data::Startup::SalesRepPaidInvoices: return "PRN:SALESPERSONTOTALPAIDINVOICE";
    default: return {};
    }
}

namespace {


// ---- the form ----

const FormSpec& salesman_form_spec() {
    // Filled on the first call and kept, so each form refers to the same spec.
    static const FormSpec s = [] {
        FormSpec f;
        f.procedure = "Upd:Salesman";
        f.caption = "";
        f.caption_insert = "Add New Sales Representive...";
        f.caption_change = "Change Sales Representive...";
        f.file = data::FileId::SALESMAN;
        f.related = {data::FileId::SETUP};
        f.batch = true;
        // One topic for each of the two tabs, in the order of Declare.
        f.tab_topics = {"idh_updsalesmaninfo.htm", "idh_updsalesmanmemo.htm"};
        f.first_field = "?SAL:LNAME:PROMPT";
        // A personal id number is never carried from one representative to the next.
        f.no_history = {"?SAL:SSAN"};
        f.buttons.ok_tip = "Save Salesman and Return...";
        f.buttons.help_tip = "Display Help Window...";
        return f;
    }();
    return s;
}

// One copy per thread that outlives the form object, so values can pass from one opened form to
// the next. The control listed in no_history is excepted from that.
thread_local SalesmanRecord salesman_history;

// Without the right to change representatives the personal ID number shows masked, as in the
// reports, and cannot be typed over.
rt::ui::Binding masked_personal_id() {
    // The first function reads SAL.SSAN anew at each call, so the mask follows the current record.
    // The second accepts the text and drops it; if it stored the text, the mask on the screen
    // would overwrite the real number.
    return {[] { return data::shown_personal_id(SAL.SSAN, false); }, [](const std::string&) { return true; }};
}

// The form edits SAL directly. Its own state is just the right to see the personal ID, which
// decides both the binding in Declare and the read-only state in OnShow.
class SalesmanForm : public FormFrame {
public:
    // The right is asked once, at construction, so the binding and the read-only state cannot
    // disagree while the form is open.
    SalesmanForm() : FormFrame(salesman_form_spec(), &salesman_history), may_see_id_(data::may_see_personal_id()) {}

protected:
    std::vector<form::Item> Declare() override {
        using namespace form;
        // clang-format off
        return {Sheet{"?CURRENTTAB", {
            Tab{"?TAB1", "&Sales Information", "Enter SalesPerson Personal Information...", {
                Field{"Last Name:", "?SAL:LNAME", SAL.LName, "@s25"},
                Field{"First Name:", "?SAL:FNAME", SAL.FName, "@s15"},
                Field{"Personal ID #:", "?SAL:SSAN", may_see_id_ ? rt::ui::bind(SAL.SSAN) : masked_personal_id(), "@s15"},
                Field{"Sales ID:", "?SAL:SALESNO", SAL.SalesNo, "@s10"},
                Field{"Address:", "?SAL:ADDRESS", SAL.ADDRESS, "@s40"},
                Field{"Address 2:", "?SAL:ADDRESS2", SAL.ADDRESS2, "@s40"},
                Field{"Address 3:", "?SAL:ADDRESS3", SAL.ADDRESS3, "@s40"},
                Field{"City:", "?SAL:CITY", SAL.City, "@s25"},
                Field{"ST:", "?SAL:STATE", SAL.State, "@s3"},
                Field{"County:", "?SAL:COUNTY", SAL.COUNTY, "@s20"},
                Field{"Postal Code:", "?SAL:ZIPCODE", SAL.ZipCode, "@s10"},
                Field{"Country:", "?SAL:COUNTRY", SAL.COUNTRY, "@s25"},
                Field{"Phone #:", "?SAL:PHONENO", SAL.PHONENO, "@s25"},
            }},
            Tab{"?TAB2", "&Commission/Memo &Information", "Enter SalesPerson Commission Information...", {
                Check{"?SAL:ALLOWCOMMISSION", " Figure commission for SalesPerson?", SAL.ALLOWCOMMISSION},
                Field{"Commission Rate:", "?SAL:COMMISSIONRATE", SAL.COMMISSIONRATE, "@n6.2"},
                Label{"?COMMISSIONPERCENT", "%"},
                Drop{"Commission Rate Based On:", "?SAL:DISPLAYGROSSPROFITCOMMISSION",
                     SAL.DISPLAYGROSSPROFITCOMMISSION, "Total Gross|Total Retail|Total Sales"},
                Memo{"Comments:", "?SAL:COMMENTS", SAL.COMMENTS},
            }},
        }}};
        // clang-format on
    }

    // The default must be spelled like one of the choices given to the drop list in Declare,
    // because the field holds the text and not a number.
    void PrimeFields() override {
        SAL.DISPLAYGROSSPROFITCOMMISSION = "Total Gross";
        FormFrame::PrimeFields();
    }

    // An empty word keeps the prompt "ST:" from Declare. The masked ID is made read-only here, in
    // addition to its binding, so the user is not offered an entry whose text would be dropped.
    void OnShow() override {
        if (const auto prompt = window_words().rep_state_prompt; !prompt.empty())
            win().set_text("?SAL:STATE:PROMPT", std::string(prompt));
        if (!may_see_id_) win().set_readonly(win().feq("?SAL:SSAN"), true);
    }

    // Works from SAL alone and can run any number of times: the ID is filled once, and the rest
    // comes out the same for the same values.
    void Rules() override {
        auto& w = win();
        // Only an empty ID is filled, so one that was typed stays. The same holds for a derived
        // one: "Smith" with record 12 gets "S0012", and renaming the representative to "Jones"
        // later leaves that ID in place.
        if (rt::CLIP(SAL.SalesNo).empty() && !rt::CLIP(SAL.LName).empty())
            SAL.SalesNo = derived_sales_id(SAL.LName, SAL.RECORDNO);
        bool commission = SAL.ALLOWCOMMISSION != 0;
        // Rate and basis are emptied along with the flag, so a record without commission carries
        // no leftover figures behind the greyed fields.
        if (!commission) {
            SAL.COMMISSIONRATE = 0;
            SAL.DISPLAYGROSSPROFITCOMMISSION.clear();
        }
        // Prompts and the percent sign are separate controls and are greyed together with their
        // entries.
        for (const char* c : {"?SAL:COMMISSIONRATE:PROMPT", "?SAL:COMMISSIONRATE", "?COMMISSIONPERCENT",
                              "?SAL:DISPLAYGROSSPROFITCOMMISSION:PROMPT", "?SAL:DISPLAYGROSSPROFITCOMMISSION"})
            w.set_disabled(w.feq(c), !commission);
        std::string last = rt::CLIP(SAL.LName), first = rt::CLIP(SAL.FName);
        // "Smith" and "Ann" give "Smith, Ann"; with one name missing the other stands alone,
        // without a comma. If both are empty, the composed name keeps its previous value. The
        // lists show this field, so it has to follow each change of either name.
        if (!last.empty() && !first.empty()) SAL.Salesman = last + ", " + first;
        else if (!last.empty()) SAL.Salesman = last;
        else if (!first.empty()) SAL.Salesman = first;
    }

    // Once Ok has been accepted in a form that adds or changes, the second button offers to close
    // rather than to cancel. A form opened for viewing keeps its text.
    void AfterAccepted(int f) override {
        if (f == win().feq("?OK") && Request != abc::Request::View) win().set_text("?CANCEL", "&Close");
    }

private:
    // Fixed for the life of the form; Declare and OnShow both depend on it.
    const bool may_see_id_;
};

// ---- the list and the picker ----

std::atomic<int> browse_holder{0};

// Shared by the list and the picker. The order, ID first and name second, is also the order of the
// two layouts in each spec's formats, so tabs and formats have to be changed together. Each entry
// names a forward and a reverse key for tab_pairs.
std::vector<SortTabSpec> salesman_tabs() {
    return tab_pairs({
        {.caption = "&ID #",
         .tip = "Sort Salesperson by Sales Id #...",
         .reverse_tip = "Sort Salesperson by Reverse Sales Id #...",
         .key = SAL_SalesmanNo_Key,
         .reverse_key = SAL_SalesmanNoR_Key,
         .entry = "?SSALESID",
         .reverse_entry = "?SSALESID2",
         .prompt = "Search by Sales Rep ID #:"},
        {.caption = "&Name",
         .tip = "Sort Salesperson by Last Name...",
         .reverse_tip = "Sort Salesperson by Reverse Last Name...",
         .key = SAL_SalesmanName_Key,
         .reverse_key = SAL_SalesmanNameR_Key,
         .entry = "?SSALESNAME",
         .reverse_entry = "?SSALESNAME2",
         .prompt = "Search by Last Name:"},
    });
}

// Built once and also handed to list_rights_windows below, so the rights window and the list
// itself work from the same names.
const BrowseSpec& salesman_browse_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:SalesPerson";
        b.caption = "Sales Representives...";
        // The bars pad the text to a fixed number of places: five names with four bars between
        // them and 27 more make 31 bars, that is 32 places. A right added to the names needs one
        // bar fewer in the padding.
        b.rights = "Access|Add|Change|Delete|Query" + std::string(27, '|');
        // The numbers are positions in the rights text counted from 0: Access is 0, Add is 1 and
        // Query is 4. Inserting a right in the middle shifts the numbers after it.
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}, {4, "?QUERY"}};
        b.file = data::FileId::SALESMAN;
        b.related = {data::FileId::SETUP};
        b.tabs = salesman_tabs();
        // The commission column shows "Yes" or nothing in place of the flag (SetRowColors).
        b.columns = {"SAL:SalesNo", "SAL:Salesman", "SAL:PHONENO", "SAL:ALLOWCOMMISSION", "SAL:COMMISSIONRATE",
                     "SAL:DISPLAYGROSSPROFITCOMMISSION"};
        // These fields have no column in the list; the first three are displayed by BuildInfo in
        // the panel below it.
        b.hidden = {"SAL:ADDRESS", "SAL:City", "SAL:State", "SAL:LName", "SAL:FName"};
        b.column_colors = false;
        // Named once, because the two layouts use the same columns and differ only in which of the
        // first two leads. On the ID tab the ID stands first, on the name tab the name.
        const ListColumnSpec id{"Sales ID #", 43, "@s10", "SAL:SalesNo"}, rep{"SalesRep", 164, "@s40", "SAL:Salesman"},
            phone{"Phone #", 103, "@s25", "SAL:PHONENO"}, commission{"Commission", 47, "@s3", "SAL:ALLOWCOMMISSION"},
            rate{"Rate", 31, "@n6.2", "SAL:COMMISSIONRATE", Align::Right},
            type{"Type", 24, "@s6", "SAL:DISPLAYGROSSPROFITCOMMISSION"};
        b.formats = {{{id, rep, phone, commission, rate, type}, LastColumn::Bordered},
                     {{rep, id, phone, commission, rate, type}, LastColumn::Bordered}};
        b.tab_entry = "SalTabChoice";
        // The address of the shared atomic, not a copy, so that all instances of the list look at
        // the same holder. The picker and the selection set none.
        b.holder = &browse_holder;
        b.query_family = "Brw:Salesman";
        // UPPER on the field's side lets a query disregard the case in which the record was typed.
        b.query_items = {{"UPPER(SAL:SalesNo)", "Sales #"},   {"UPPER(SAL:LName)", "Last Name"},
                         {"UPPER(SAL:FName)", "First Name"},  {"UPPER(SAL:City)", "City"},
                         {"UPPER(SAL:State)", "State"},       {"UPPER(SAL:ZipCode)", "Postal Code"}};
        b.buttons = {
            {"?CLOSE", "Close", "Close Sales Representives...", "XPCANCEL2.ICO"},
            {"?INSERT", "&Add", "Add New Salesman...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Record...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Record...", "XPDELETE2.ICO"},
            {"?QUERY", "&Query", "Search Sales Representive Records...", "XPQUERY24.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CLOSE";
        b.help_topic = "idh_brwsalesman.htm";
        b.update_form = UPD_SALESMAN;
        return b;
    }();
    return s;
}
// The constant serves its initialiser, which enters the window with the rights list at program
// start, before the list has ever been opened.
const bool salesman_browse_spec_listed = list_rights_windows({salesman_browse_spec});

// The commission cell reads "Yes" for a representative who earns commission, else nothing.
void commission_text(BrowseFrame& f, abc::BrowseClass& brw) {
    // A field number of 0 means that the column is not in the list, and then nothing is set. The
    // cell's text alone is replaced; the flag in SAL keeps its value.
    if (int field = f.FieldNumber("SAL:ALLOWCOMMISSION")) brw.SetCell(field, SAL.ALLOWCOMMISSION ? "Yes" : "");
}

// Adds the information panel and a total of the representatives that match the query. The total is
// cached with the query text and record count it was made for, as counting reads through the file.
class SalesmanBrowse : public BrowseFrame {
public:
    SalesmanBrowse() : BrowseFrame(salesman_browse_spec()) {}

protected:
    void BuildInfo(rt::ui::Window& w) override {
        int g = w.add(ControlKind::Group, "?GROUP1", "Miscellaneous Information");
        // Adds a prompt and a value bound to the variable. The prompt's name is the field's name
        // with ":PROMPT", which OnShow relies on to reword the state; the type of var is open so
        // that the texts and the numeric total go through the same code.
        auto field = [&](const char* prompt, const char* name, auto& var, const char* picture) {
            w.add(ControlKind::Prompt, std::string(name) + ":PROMPT", prompt, g);
            int c = w.add(ControlKind::String, name, {}, g);
            if (*picture) w.set_picture(c, picture);
            w.use(c, var);
        };
        field("Address", "?SAL:ADDRESS", SAL.ADDRESS, "");
        field("City", "?SAL:CITY", SAL.City, "");
        field("State", "?SAL:STATE", SAL.State, "");
        // Bound to the member, so count has only to assign total_ and redraw this control.
        field("Total Representatives", "?TOTALREPS", total_, "@n5");
    }

    void SetRowColors(abc::BrowseClass& brw) override { commission_text(*this, brw); }

    void OnShow() override { win().set_text("?SAL:STATE:PROMPT", std::string(window_words().rep_state_column)); }

    // The count follows every refill: a new query, a return from the form, the first fill.
    void AfterUpdateWindow() override {
        std::string query = browse().QueryFilterText();
        // Taken from the file as a whole, without the query, and therefore cheap to compare on
        // each refresh.
        int64_t stored = rt::file::RECORDS(data::access(data::FileId::SALESMAN)->file());
        // An unchanged query and number of stored records mean that the old total still stands. An
        // edit can alter which records match without altering either, which is why Run resets
        // counted_.
        if (counted_ && query == counted_query_ && stored == counted_records_) return;
        count();
        // Stored after counting, so the next refresh compares with the state this total belongs
        // to.
        counted_query_ = query;
        counted_records_ = stored;
    }

    // Publishes the query in force through the global, for code that reads it outside this list.
    void AfterNewSelection() override { GLO.QBEFILTER = browse().QueryFilterText(); }

public:
    // Calls the base and then invalidates the total, whatever the result was. Overriding this one
    // overload would hide the base's others, hence the using declaration below.
    int Run(int number, int request) override {
        int r = BrowseFrame::Run(number, request);
        counted_ = false;  // a changed representative may now match the query, or no longer
        return r;
    }
    using BrowseFrame::Run;

private:
    // Counts through a view of its own, so the list keeps its position. The order matters: save
    // the buffer, count, restore the buffer, and only then redraw.
    void count() {
        auto* fm = data::access(data::FileId::SALESMAN);
        // SAL is the shared buffer behind the panel and the selected row. Saving it ahead of the
        // view and restoring it afterwards keeps that record in place, whatever the counting reads
        // into it.
        int saved = fm->SaveBuffer();
        win().set_wait_cursor(true);
        rt::file::View v(fm->file());
        // Without a query the view has no filter and the total is the number of representatives in
        // the file.
        if (!browse().QueryFilterText().empty()) v.filter(Query.Filter());
        total_ = int32_t(rt::file::RECORDS(v));
        win().set_wait_cursor(false);
        fm->RestoreBuffer(saved);
        counted_ = true;
        // Redraws the total alone, not the whole window.
        win().display(win().feq("?TOTALREPS"));
    }

    int32_t total_ = 0;
    bool counted_ = false;
    std::string counted_query_;
    // No file has -1 records, so the starting value cannot pass for a real count.
    int64_t counted_records_ = -1;
};

// The smaller list that the document forms open to choose a representative. It has the same tabs
// as the full list but just two columns, and Select takes the place of Query in the rights and
// buttons.
const BrowseSpec& picker_spec() {
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetSalesPerson";
        b.caption = "Select Sales Representive(s)...";
        b.rights = "Access|Add|Change|Delete|Select" + std::string(27, '|');
        // Positions are counted from 0 as in the full list, so Select, the fifth name, is 4.
        b.right_controls = {{1, "?INSERT"}, {2, "?CHANGE"}, {3, "?DELETE"}, {4, "?SELECT"}};
        b.file = data::FileId::SALESMAN;
        b.related = {data::FileId::SETUP};
        b.tabs = salesman_tabs();
        b.columns = {"SAL:SalesNo", "SAL:Salesman"};
        b.hidden = {"SAL:LName", "SAL:FName"};
        b.column_colors = false;
        // The first layout belongs to the ID tab and the second to the name tab, each led by the
        // column it sorts on.
        b.formats = {{{{"Sales ID #", 45, "@s10", "SAL:SalesNo"}, {"Name", 135, "@s40", "SAL:Salesman"}}},
                     {{{"Name", 175, "@s40", "SAL:Salesman"}, {"Sales ID #", 45, "@s10", "SAL:SalesNo"}}}};
        b.tab_entry = "GetSalTabChoice";
        b.buttons = {
            {"?INSERT", "&Add", "Add New Salesman...", "XPINSERT2.ICO"},
            {"?CHANGE", "&Change", "Change Highlighted Record...", "XPEDIT2.ICO"},
            {"?DELETE", "&Delete", "Delete Highlighted Record...", "XPDELETE2.ICO"},
            {"?SELECT", "&Select", "Select Highlighted Record...", "XPLOCATE2.ICO"},
            {"?CANCEL", "Cancel", "Cancel and Return...", "XPCANCEL2.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CANCEL";
        b.help_topic = "idh_brwgetsalesman.htm";
        b.update_form = UPD_SALESMAN;
        return b;
    }();
    return s;
}
const bool picker_spec_listed = list_rights_windows({picker_spec});

// The caller announces itself by putting a word into GLO.SELECTSTRING before it opens the picker;
// the word affects only the caption.
class SalesmanPicker : public BrowseFrame {
public:
    SalesmanPicker() : BrowseFrame(picker_spec()) {}

protected:
    void OnShow() override {
        static const std::pair<const char*, const char*> callers[] = {
            {"Customer", "Select a Sales Representive for the Customer..."},
            {"CreditMemo", "Select a Sales Representive for the Credit Memo..."},
            {"Invoice", "Select a Sales Representive for the Invoice..."},
            {"PurchaseOrder", "Select a Sales Representive for the Purchase Order..."},
            {"Vendor", "Select a Sales Representive for the Vendor..."},
        };
        // Compared exactly, including case, after trailing blanks are removed. A word that is not
        // in the table, or an empty one, leaves the caption from the spec.
        std::string caller = rt::CLIP(GLO.SELECTSTRING);
        for (auto [word, caption] : callers)
            if (caller == word) win().set_caption(caption);
        // Used up here, so that a later picker opened without a word does not show the caption of
        // the previous caller.
        GLO.SELECTSTRING.clear();
    }

    void OnOpened() override { Reset(); }
};

// ---- the tagged selection for the sales reports ----

const BrowseSpec& selection_spec() {
    // Unlike the other two lists, this one names no update form and has no buttons to add, change
    // or delete: it is for tagging and printing.
    static const BrowseSpec s = [] {
        BrowseSpec b;
        b.procedure = "Brw:GetSalesPersonPrintSale";
        b.caption = "Select Sales Representive(s)...";
        // Two names with one bar and 30 more again make 31 bars and 32 places, so Print is
        // position 1 below.
        b.rights = "Access|Print" + std::string(30, '|');
        b.right_controls = {{1, "?PRINTBUTTON"}};
        b.file = data::FileId::SALESMAN;
        b.related = {data::FileId::SETUP, data::FileId::TAGFILEPOS_};
        // The tabs below have no reverse key, so they are written out here and do not come from
        // salesman_tabs.
        b.paired = false;
        b.tabs = {
            {.caption = "&ID #",
             .tip = "",
             .key = SAL_SalesmanNo_Key,
             .entry = "?SSALESREPRESENTIVEID",
             .prompt = "Search by Sales Rep ID #:"},
            {.caption = "&Name",
             .tip = "",
             .key = SAL_SalesmanName_Key,
             .entry = "?SSALESREPRESENTIVENAME",
             .prompt = "Search by Last Name:"},
        };
        b.columns = {"SAL:SalesNo", "SAL:Salesman"};
        b.hidden = {"SAL:LName", "SAL:FName"};
        b.column_colors = false;
        const ListColumnSpec id{"Sales ID #", 45, "@s10", "SAL:SalesNo"};
        // The same two columns in either order, matching the order of the tabs above; the name is
        // wider where it leads.
        b.formats = {{{id, {"Name", 130, "@s40", "SAL:Salesman"}}}, {{{"Name", 170, "@s40", "SAL:Salesman"}, id}}};
        b.tab_entry = "GetSalPrnTabChoice";
        b.buttons = {
            {"?TAGONE", "&Tag", "", ""},
            {"?TAGALL", "Tag &All", "", ""},
            {"?UNTAGONE", "&Untag", "", ""},
            {"?UNTAGALL", "Unta&g All", "", ""},
            {"?PRINTBUTTON", "&Print", "Print Tagged Salesman...", "XPPRINT2.ICO"},
            {"?CANCEL", "Cancel", "Close and Return...", "XPCANCEL2.ICO"},
            {"?HELPBUTTON", "&Help", "Display Help Window...", "XPHELP2.ICO"},
        };
        b.close_control = "?CANCEL";
        b.mimics = {{"Print", "?PRINTBUTTON"}};
        b.help_topic = "idh_brwsalesmanprintsales.htm";
        return b;
    }();
    return s;
}
// Enters this window with the rights list at program start, as for the other two specs.
const bool selection_spec_listed = list_rights_windows({selection_spec});

// Representatives are tagged by their trimmed sales ID, read from SAL at the moment of the call,
// and not by record number. Two records with the same ID would therefore count as one tag.
const SelectionSpec& tag_spec() {
    static const SelectionSpec s{.tag_list = tags::TagPosSalesReps,
                                 .identity = [] { return rt::CLIP(SAL.SalesNo); },
                                 .cancel_clears = true};
    return s;
}

// One window serves the six reports. The code given at construction decides the caption and, in
// StartChosen, the report that follows.
class SalesmanSelection : public SelectionFrame {
public:
    explicit SalesmanSelection(int code) : SelectionFrame(selection_spec(), tag_spec()), code_(code) {}

protected:
    void OnShow() override {
        // Three of the codes have a caption of their own; the others keep the general one from the
        // spec.
        switch (code_) {
        case data::Startup::SalesRepAnnual:
            win().set_caption("Select Sales Representive(s) for Annual Report...");
            break;
        case data::Startup::SalesRepDailyWeekly:
            win().set_caption("Select Sales Representive(s) for Daily/Weekly Report...");
            break;
        case data::Startup::SalesRepMonthly:
            win().set_caption("Select Sales Representive(s) for Monthly Report...");
            break;
        default: break;
        }
    }

    void StartChosen() override {
        // The code is resolved only now, after the choice has been made; with an unknown code the
        // name is empty and nothing is started.
        if (std::string report = sales_report_for(code_); !report.empty()) start_by_name(report);
    }

private:
    int code_;
};

// Registers the four windows and then one menu entry for each report. The windows with an empty
// menu and caption are reachable by name only.
bool register_procedures() {
    rt::register_procedure({"BRW:SALESPERSON", "Setup", "Sales Representatives...", BRW_SALESPERSON});
    rt::register_procedure({"UPD:SALESMAN", "", "", UPD_SALESMAN});
    rt::register_procedure({"BRW:GETSALESPERSON", "", "", BRW_GETSALESPERSON});
    rt::register_procedure({"BRW:GETSALESPERSONPRINTSALE", "", "", BRW_GETSALESPERSONPRINTSALE});
    // The menu's entries set the report's code for the report, which reads it as it begins.
    const std::pair<int, const char*> entries[] = {
        {data::Startup::SalesRepAnnual, "Annual Report..."},
        {data::Startup::SalesRepDailyWeekly, "Daily/Weekly Report..."},
        {data::Startup::SalesRepMonthly, "Monthly Report..."},
        {data::Startup::SalesRepByStockNo, "Items Sold..."},
        {data::Startup::SalesRepByInvoice, "Invoices..."},
        {data::Startup::SalesRepPaidInvoices, "Paid Invoices..."},
    };
    // The code is appended to the name to keep the six entries apart. The function captures the
    // code by value, as it is called from the menu long after this loop and its table are gone.
    for (auto [code, caption] : entries)
        rt::register_procedure({"BRW:GETSALESPERSONPRINTSALE:" + std::to_string(code),
                                "Setup|Sales Representative Reports", caption, [code] {
                                    // The global is one byte wide, so a code has to fit into 0 to
                                    // 255. The window gets the code directly as well and does not
                                    // depend on the global staying unchanged while it is open.
                                    GLO.STARTUP = uint8_t(code);
                                    SalesmanSelection s(code);
                                    s.Execute();
                                }});
    // The result carries no information; it allows the call to serve as the initialiser of the
    // constant below, which makes the registration happen at program start.
    return true;
}
const bool registered = register_procedures();

}  // namespace

}  // namespace tables::setup

void UPD_SALESMAN() {
    tables::setup::SalesmanForm f;
    f.Execute();
}

void BRW_SALESPERSON() {
    tables::setup::SalesmanBrowse b;
    b.Execute();
}

void BRW_GETSALESPERSON() {
    tables::setup::SalesmanPicker p;
    p.Execute();
}

// Opened by its plain name, the selection takes the report from GLO.STARTUP, so the caller has to
// set that first. The menu entries do not come this way; they construct the window with their own
// code.
void BRW_GETSALESPERSONPRINTSALE() {
    tables::setup::SalesmanSelection s(GLO.STARTUP);
    s.Execute();
}
