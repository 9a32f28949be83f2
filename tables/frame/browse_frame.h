#pragma once
// The browse frame: every list window of the library (main browses, ledgers, pickers) is a
// BrowseSpec, the declaration of its slots, run by a BrowseFrame. A window with rules of its
// own derives BrowseFrame and overrides the hooks; the frame does the rest the same way for all:
// the access check and the rights mask (re-read when the window regains focus), the rights editor
// on Ctrl+F8, the single-instance guard, sort tabs in forward / reverse pairs with their
// remembered choice, locators and list formats, the query form, the totals record, the update
// form as update procedure 1, user events to thread 1, help and the list auto-fit.
//
//   BrowseSpec decl = ...;                 // tabs, columns, formats, buttons, rights, files ...
//   struct CustomerBrowse : BrowseFrame { using BrowseFrame::BrowseFrame; ... hooks ... };
//   CustomerBrowse b(decl); b.Execute();    // GLOBALRESPONSE holds the answer afterwards
// (README.browse.md in this folder walks through a declaration.)
#include <atomic>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/managers/managers.h"
#include "platform/abc/data/record.h"
#include "platform/abc/window/browse.h"
#include "platform/abc/window/query.h"
#include "platform/abc/window/toolbar.h"
#include "platform/help/help.h"
#include "platform/rt/ui/window.h"
#include "tables/frame/autosize.h"

namespace tables {

// User events a browse posts to thread 1, the menu program's thread.
inline constexpr int kMenuThread = 1;

enum class Align { Left, Right };

// A column of a list format: it shows the queue field the browse declares under `field`.
struct ListColumnSpec {
    std::string header;
    int width = 0;
    std::string picture;
    std::string field;  // as the browse's columns name it: "CUS:CustomerNo"
    Align align = Align::Left;
};

// Whether the last column has a right border (and may be resized) like the others.
enum class LastColumn { Plain, Bordered, BorderedUnlessSpreadsheet };

struct ListFormatSpec {
    std::vector<ListColumnSpec> columns;
    LastColumn last = LastColumn::Plain;
};
// The format string: an indent of 1, centred headers; every column but the last with a right
// border and resizable; spreadsheet style underlines; `colors`: four colours per column.
// `field_number` gives the queue field of a column's field name.
std::string list_format(const ListFormatSpec& decl, bool spreadsheet, bool colors,
                        const std::function<int(const std::string&)>& field_number);

// A format string in spreadsheet style: every bordered column ("|M") and the last one, which
// begins with `last_column` ("40R(1)"), underlined.
std::string grid_lines(std::string format, const std::string& last_column);

enum class Step { Text, Number, None };        // the thumb's step object of a sort order
enum class Locate { Incremental, OnEntry };    // at each change of the search text / when completed

struct SortTabSpec {
    std::string caption = {};
    std::string tip = {};
    rt::file::Key key = {};
    std::string entry = {};   // the tab's search entry ("?SCUSTOMERNO")
    std::string prompt = {};  // "Search by Customer #:"
    Step step = Step::Text;  // ascending on forward tabs, descending on reverse ones
    std::function<bool()> filter = {};
    Locate locate = Locate::Incremental;
    // The order starts after the rows whose first key component is blank text (a key that keeps
    // them, read by a tab that lists only the others, would otherwise pass over them all).
    bool skip_blank = false;
    // The tab's walk keeps to rows whose first `bound` key components lie between those of
    // the records `low` and `high` (of the browsed file's type): rows the filter would refuse
    // by the thousand at one end of the key are never read. In a browse with a range the
    // range's components stay equal to the buffer's and the bound takes the ones after them.
    // Of a descending key, `low` holds the values the walk starts from (the highest).
    int bound = 0;
    const void* low = nullptr;
    const void* high = nullptr;
    // The running totals (TOTALINV record) a document list shows on this tab.
    int totals_record = 0;
};

// A forward tab and its reverse twin, which sorts by the descending key, locates through an
// entry of its own (the forward one's name followed by "2" unless it says otherwise), is
// captioned as the forward tab followed by " «" and tipped as it with "Reverse " after " by "
// unless it says otherwise.
struct TabPairSpec {
    std::string caption = {};
    std::string reverse_caption = {};
    std::string tip = {};
    std::string reverse_tip = {};
    rt::file::Key key = {};
    rt::file::Key reverse_key = {};
    std::string entry = {};
    std::string reverse_entry = {};
    std::string prompt = {};
    Step step = Step::Text;
    std::function<bool()> filter = {};
    Locate locate = Locate::Incremental;
    bool skip_blank = false;
    int totals_record = 0;  // of both tabs
    // As SortTabSpec's, for the forward tab; the reverse one walks from `high` down to `low`.
    int bound = 0;
    const void* low = nullptr;
    const void* high = nullptr;
};
std::vector<SortTabSpec> tab_pairs(const std::vector<TabPairSpec>& pairs);

// A file read with each row of the list through its key; prime() sets the key from the row.
// A row without a match shows with the joined buffer cleared.
struct JoinSpec {
    data::FileId file;
    rt::file::Key key;
    std::function<void()> prime;
};

struct ButtonSpec {
    std::string control, text = {}, tip = {}, icon = {};
};

struct BrowseSpec {
    std::string procedure;  // registered with the error manager; also the access key
    std::string access_key = {};  // the access key when it is not the procedure name
    std::string caption;
    std::string rights;     // "Access|Add|Change|..." (32 slots)
    std::vector<std::pair<int, std::string>> right_controls;  // bit -> control it enables
    data::FileId file = data::FileId::CUSTOMER;                // browsed file
    std::vector<data::FileId> related;                         // opened through relation managers
    std::vector<data::FileId> used;                            // used through file managers
    std::vector<JoinSpec> joins;                               // of the browse's view (used files)
    std::vector<SortTabSpec> tabs;                             // pairs: forward, reverse
    bool paired = true;  // false: every tab stands alone (no reverse twins)
    int range = 0;  // every order keeps to the rows whose first `range` key components equal the buffer's
    // The list's queue, fields named as the data model spells them ("CUS:CustomerNo", of the
    // browsed file or any other): the shown fields in this order, each followed by its four
    // colours unless `column_colors` is false, then the hidden ones. List formats name their
    // fields the same way; the frame numbers them.
    std::vector<std::string> columns;
    std::vector<std::string> hidden;
    bool column_colors = true;
    std::vector<ListFormatSpec> formats;                       // one per pair (per tab when unpaired)
    int list_rows = 12;
    // Check book frame: without a remembered tab no pair is in force (a right click on the strip
    // reverses nothing) until a tab is chosen; a missing right hides its control.
    bool pair_after_choice = false;
    bool hide_missing_rights = false;
    std::string tab_entry;                                     // remembered tab, section "Quorvix"
    std::atomic<int>* holder = nullptr;                        // single-instance guard
    std::string query_family;                                  // main browses: the query form
    std::vector<std::pair<std::string, std::string>> query_items;
    int totals_record = 0;                                     // TOTALINV record of the browse
    std::vector<ButtonSpec> buttons;                           // after the list, in order
    std::string close_control = "?CLOSE";                      // ends the window with 2
    std::vector<std::pair<std::string, std::string>> mimics;   // right-click text -> button
    std::string help_topic;
    int opening_event = 0;                                     // posted to thread 1 as it opens
    std::vector<int> closing_events;                           // posted to thread 1 as it closes
    std::function<void()> update_form;                         // update procedure 1
};

// The access key of a list: its own, else its procedure's name.
const std::string& rights_key(const BrowseSpec& decl);

// Every list, picker and selection checks rights of its own as it opens; each declares itself
// here (its declaration read only when asked), so that the rights editor offers them all in one place.
bool list_rights_windows(std::initializer_list<const BrowseSpec& (*)()> specs);
std::vector<const BrowseSpec*> rights_windows();

class BrowseFrame : public abc::WindowManager {
public:
    explicit BrowseFrame(const BrowseSpec& decl);
    ~BrowseFrame() override;

    // Builds the window, runs it and leaves the answer in GLOBALRESPONSE.
    void Execute();

    // ---- state a window may read ----
    const BrowseSpec& decl() const { return decl_; }
    rt::ui::Window& win() { return win_; }
    abc::BrowseClass& browse();
    uint32_t Rights() const { return rights_; }
    int CurrentTab() const { return current_tab_; }
    bool DeletePending = false;
    int SheetControl = 0;
    int ListControl = 0;
    help::tagHTMLHelp Help;
    abc::QueryClass Query;

    // ---- frame steps a window may use ----
    void ApplyRights();              // R2: missing rights disable their controls
    void ReadRights();               // R3: re-read, enable, then R2 (the window's rules follow)
    void FlipTab();                  // T1
    void ColorTabs();                // T2
    void SetListFormat();            // T3
    void ChooseTab(int tab);         // selects a tab outright (unpaired tabs)
    void RelabelTab(int tab, const std::string& caption, const std::string& tip);
    // Copies the controls, calls a window on this thread, then redisplays (refill: the list is
    // read again around the record in the buffer).
    void CallOnThisThread(const std::function<void()>& proc, bool refill);
    // The totals record of the browse read again (a missing record is skipped quietly).
    void ReadTotals();
    bool HasRecord() const;
    // Number steps take the first and last values of their tab's rows again.
    void SetStepLimits();
    // Whether the list's rows may have changed since the last call: the window has just opened,
    // its update form or another window called on this thread has run, or the window has been
    // come back to (another station may have written meanwhile). A sum over all the rows is
    // taken again only then: a page move or a move to the end costs a page, not the history.
    bool TakeRowsChanged() { return std::exchange(rows_changed_, false); }
    // The queue field of a declared field name (0 when the queue has none); the fields of the
    // shown columns, in order.
    int FieldNumber(const std::string& name) const;
    const std::vector<int>& ColumnFields() const { return column_fields_; }

    // ---- abc::WindowManager ----
    abc::Level Init() override;
    void Ask() override;
    abc::Level Kill() override;
    int Run(int number, int request) override;
    using WindowManager::Run;
    abc::Level TakeEvent() override;
    abc::Level TakeWindowEvent() override;
    abc::Level TakeAccepted() override;
    abc::Level TakeNewSelection() override;

protected:
    // ---- hooks ----
    // Controls between the list and the buttons (an information box).
    virtual void BuildInfo(rt::ui::Window&) {}
    // Queue fields of the frame's own before the declared columns (the selection's tag).
    virtual void AddLeadingFields(abc::BrowseClass&) {}
    // The list format of a tab pair (0-based); by default the one BrowseSpec declares.
    virtual ListFormatSpec FormatOf(size_t pair) const { return decl_.formats[pair]; }
    virtual std::string FormatText(size_t pair, bool spreadsheet) const;
    // Colours of a row being built (default: every column in the default colours).
    virtual void SetRowColors(abc::BrowseClass&) {}
    virtual void OnShow() {}
    // When the window has opened, after its first row was taken as chosen.
    virtual void OnOpened() {}
    // The window's rules for its buttons by the row in the buffer: after every redisplay of the
    // list, and after the rights were read again when the window regains focus.
    virtual void AfterUpdateWindow() {}
    // A new chosen row (also the first row shown as the window opens).
    virtual void AfterNewSelection() {}
    virtual abc::Level BeforeAccepted(int) { return abc::Level::Benign; }
    virtual void AfterAccepted(int) {}
    virtual void OnClosing() {}
    // Whether the chosen tab is remembered as the window closes.
    virtual bool SaveTab() const { return true; }
    // The picture a tab's search text is read through (a date typed as shown); "" as typed.
    virtual std::string LocatorPicture(size_t /*tab*/) const { return {}; }
    // Update procedure 1 with the request in GLOBALREQUEST (the declared update form by default).
    virtual void UpdateForm() { decl_.update_form(); }

private:
    struct Browse;
    void build_window();
    void add_fields();
    void post_closing_events();
    void add_nonblank_range(abc::BrowseClass& brw, const rt::file::Key& key);
    const std::string& access_key() const;

    const BrowseSpec& decl_;
    rt::ui::Window win_;
    std::unique_ptr<Browse> brw_;
    std::unique_ptr<rt::file::View> view_;
    rt::ui::Queue queue_;
    abc::ToolbarClass toolbar_;
    AutoSizeListBoxClass autosize_;
    std::vector<std::unique_ptr<abc::StepClass>> steps_;
    std::vector<std::pair<abc::StepLongClass*, size_t>> number_steps_;  // and their tab
    std::vector<std::unique_ptr<abc::LocatorClass>> locators_;
    std::vector<std::unique_ptr<abc::RecordCopy>> bounds_;  // ranges of the tabs that skip blanks
    std::vector<std::string> search_values_;
    std::vector<int> tab_controls_;
    std::vector<std::pair<std::string, int>> field_numbers_;  // declared name -> queue field
    std::vector<int> column_fields_;
    uint32_t rights_ = 0;
    int current_tab_ = 0;
    int holder_mark_ = 0;
    bool refused_ = false;
    bool files_open_ = false;
    bool rows_changed_ = true;
};

}  // namespace tables
