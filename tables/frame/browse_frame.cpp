/*
 * Runs a list window from a declaration: tabs, sort orders, buttons, files, rights and totals all
 * come from it. Execute builds the controls and hands over to the window manager; Init checks the
 * rights, opens the files and sets up the list, Ask chooses the first tab, and Kill releases what
 * was taken. The nested list class calls back into the frame when rows, selection or window state
 * change. The current tab, the rights mask and the refusal flag link these steps. Rights are
 * applied again after events, since other steps may enable controls.
 */
#include "tables/frame/browse_frame.h"

#include <mutex>

#include <algorithm>
#include <stdexcept>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "platform/abc/data/record.h"
#include "platform/access/access.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "postings/posting.h"
#include "tables/frame/calls.h"
#include "tables/frame/fields.h"
#include "tables/frame/startup.h"

namespace tables {

using abc::Level;
using rt::Event;
using rt::ui::ControlKind;

// Joins the columns into one format string. A left-aligned column of width 40 that is not the
// last, with header "Name", picture "@s20" and field 3, gives "40L(1)|M~Name~C(0)@s20@#3#" when
// neither spreadsheet style nor colours are on.
std::string list_format(const ListFormatSpec& decl, bool spreadsheet, bool colors,
                        const std::function<int(const std::string&)>& field_number) {
    std::string out;
    for (size_t i = 0; i < decl.columns.size(); ++i) {
        const auto& c = decl.columns[i];
        bool last = i + 1 == decl.columns.size();
        bool border = !last || decl.last == LastColumn::Bordered ||
                      (decl.last == LastColumn::BorderedUnlessSpreadsheet && !spreadsheet);
        int field = field_number(c.field);
        // Queue fields count from 1, so 0 means the name is unknown. Throwing keeps a wrong name
        // from producing a column that shows some other field.
        if (field <= 0) throw std::logic_error("list format: the queue has no field " + c.field);
        out += std::to_string(c.width) + (c.align == Align::Right ? "R(1)" : "L(1)");
        if (border) out += "|M";
        if (spreadsheet) out += "_";
        if (colors) out += "*";
        out += "~" + c.header + "~C(0)" + c.picture + "@#" + std::to_string(field) + "#";
    }
    return out;
}

std::string grid_lines(std::string f, const std::string& last_column) {
    // The search resumes at at + 3, past the mark and the underscore just inserted.
    for (size_t at = f.find("|M"); at != std::string::npos; at = f.find("|M", at + 3)) f.insert(at + 2, "_");
    // The last column may have no "|M" to find, so its text is searched from the end: "30R(1)~"
    // becomes "30R(1)_~".
    const size_t last = f.rfind(last_column + "~");
    if (last != std::string::npos) f.insert(last + last_column.size(), "_");
    return f;
}

// Writes each pair as two neighbours, the forward tab at an even index and its reverse at the odd
// one after it. Hiding, step direction and FlipTab depend on that layout.
std::vector<SortTabSpec> tab_pairs(const std::vector<TabPairSpec>& pairs) {
    std::vector<SortTabSpec> tabs;
    for (const auto& p : pairs) {
        SortTabSpec forward{p.caption, p.tip, p.key, p.entry, p.prompt, p.step, p.filter, p.locate, p.skip_blank};
        forward.totals_record = p.totals_record;
        SortTabSpec reverse = forward;
        reverse.caption = p.reverse_caption.empty() ? p.caption + " \xC2\xAB" : p.reverse_caption;
        reverse.tip = p.reverse_tip;
        // "Sort Invoices by Date..." reads "Sort Invoices by Reverse Date..." on the twin.
        if (const size_t by = p.tip.find(" by "); reverse.tip.empty() && by != std::string::npos)
            reverse.tip = p.tip.substr(0, by + 4) + "Reverse " + p.tip.substr(by + 4);
        reverse.key = p.reverse_key;
        // Without a name of its own the reverse entry takes the forward one plus "2", so the two
        // controls can be told apart by name.
        reverse.entry = p.reverse_entry.empty() ? p.entry + "2" : p.reverse_entry;
        tabs.push_back(forward);
        tabs.push_back(reverse);
    }
    return tabs;
}

namespace {

// A declared field ("CUS:CustomerNo") as its text in a queue row, read from the calling
// thread's record buffer of its file each time a row is built.
std::function<std::string()> field_reader(const std::string& name) {
    // The name is resolved once here; the returned function only reads through the stored
    // reference.
    const FieldRef f = field_ref(name);
    return [f] { return f.text(); };
}

}  // namespace

// The frame's list, which passes its hooks back to the frame. It holds a plain reference to the
// frame that owns it, so it must not outlive it.
struct BrowseFrame::Browse : abc::BrowseClass {
    BrowseFrame& f;
    explicit Browse(BrowseFrame& frame) : f(frame) {}
    void ResetSort(bool force) override {
        // Tab k (2 and up) sorts by order k - 1; tab 1 by the order added last.
        int k = f.SheetControl ? f.win_.tab_index(f.SheetControl) : 1;
        // With three tabs, tab 1 uses order 3, tab 2 order 1 and tab 3 order 2. This must match
        // the order in which Init adds them.
        SetSort(k >= 2 && k <= Orders() ? k - 1 : Orders(), force);
    }
    void SetQueueRecord() override {
        // The row's fields are filled first, then coloured.
        BrowseClass::SetQueueRecord();
        f.SetRowColors(*this);
    }
    void UpdateWindow() override {
        BrowseClass::UpdateWindow();
        // The list can be updated before the window is open, when there are no controls to adjust
        // yet.
        if (!f.win_.is_open()) return;
        f.AfterUpdateWindow();
        // Rights come last, so a button the window's own rules have just enabled is taken away
        // again if its right is missing.
        f.ApplyRights();
    }
    void TakeNewSelection() override {
        BrowseClass::TakeNewSelection();
        f.AfterNewSelection();
    }
};

// The list receives the frame while it is still being constructed, which works because its
// constructor only stores the reference.
BrowseFrame::BrowseFrame(const BrowseSpec& decl) : decl_(decl), win_(decl.caption), brw_(new Browse(*this)) {}
BrowseFrame::~BrowseFrame() = default;

abc::BrowseClass& BrowseFrame::browse() { return *brw_; }

void BrowseFrame::build_window() {
    auto& w = win_;
    SheetControl = w.add(ControlKind::Sheet, "?CURRENTTAB");
    // Sized once before the loop: the entries are tied to elements of this vector, and a later
    // resize could move them.
    search_values_.resize(decl_.tabs.size());
    for (size_t i = 0; i < decl_.tabs.size(); ++i) {
        const auto& t = decl_.tabs[i];
        int tab = w.add(ControlKind::Tab, "?TAB" + std::to_string(i + 1), t.caption, SheetControl);
        w.set_tip(tab, t.tip);
        if (decl_.paired && i % 2 == 1) w.hide(tab);  // the reverse tab of a pair shows only when flipped
        tab_controls_.push_back(tab);
        if (!t.prompt.empty()) w.add(ControlKind::Prompt, t.entry + ":PROMPT", t.prompt, tab);
        int e = w.add(ControlKind::Entry, t.entry, {}, tab);
        w.set_picture(e, "@s20");
        w.use(e, search_values_[i]);
    }
    ListControl = w.add(ControlKind::List, "?LIST");
    w.set_items(ListControl, decl_.list_rows);
    BuildInfo(w);
    for (const auto& b : decl_.buttons) {
        int c = w.add(ControlKind::Button, b.control, b.text);
        w.set_tip(c, b.tip);
        w.set_icon(c, b.icon);
        if (b.control == decl_.close_control)
            w.set_role(c, b.control == "?CLOSE" ? rt::ui::ButtonRole::Close : rt::ui::ButtonRole::Cancel);
        if (b.control == "?HELPBUTTON") w.set_role(c, rt::ui::ButtonRole::Help);
    }
}

// The controls must exist before the window is handed over, because Init looks them up by name.
void BrowseFrame::Execute() {
    build_window();
    SetWindow(win_);
    GLOBALRESPONSE = uint8_t(WindowManager::Run());
}

// Returns a reference into the declaration, so it is valid only as long as that is.
const std::string& rights_key(const BrowseSpec& decl) {
    return decl.access_key.empty() ? decl.procedure : decl.access_key;
}

namespace {
// Both the lock and the list are local statics, created at first use, so registrations that run
// during static initialisation find them ready.
std::mutex& rights_windows_lock() {
    static std::mutex m;
    return m;
}
std::vector<const BrowseSpec& (*)()>& rights_window_specs() {
    static std::vector<const BrowseSpec& (*)()> v;
    return v;
}
}  // namespace

// The constant result lets a call serve as the initialiser of a variable.
bool list_rights_windows(std::initializer_list<const BrowseSpec& (*)()> specs) {
    std::lock_guard lock(rights_windows_lock());
    for (auto* s : specs) rights_window_specs().push_back(s);
    return true;
}

std::vector<const BrowseSpec*> rights_windows() {
    std::vector<const BrowseSpec& (*)()> specs;
    {
        // Only the list of functions is copied under the lock. They are called after it is
        // released, so one that registers windows itself cannot deadlock.
        std::lock_guard lock(rights_windows_lock());
        specs = rights_window_specs();
    }
    std::vector<const BrowseSpec*> out;
    for (auto* s : specs) out.push_back(&s());
    return out;
}

const std::string& BrowseFrame::access_key() const { return rights_key(decl_); }

void BrowseFrame::post_closing_events() {
    for (int ev : decl_.closing_events) rt::POST(ev, 0, kMenuThread);
}

// Sets the window up in dependent steps: rights, single-instance check, files, list, orders,
// fields, then the visible window. The two refusals set refused_, which makes Kill return at once,
// so they post the closing events and reset the procedure name themselves.
Level BrowseFrame::Init() {
    errors()->SetProcedureName(decl_.procedure);
    if (decl_.opening_event) rt::POST(decl_.opening_event, 0, kMenuThread);
    Request = GLOBALREQUEST;
    rights_ = security::ds_Allowed(0, access_key());
    // Bit 0 is the right to open the window; higher bits belong to its buttons.
    if (!(rights_ & 1u)) {
        // Named, so that the supervisor knows which window's right to grant.
        rt::MESSAGE("You do not have the right to use the window \"" + rt::CLIP(win_.caption()) + "\".|Ask your supervisor for access.",
                    "Access Restricted", rt::Icon::Exclamation);
        GLOBALRESPONSE = abc::Response::Cancelled;
        refused_ = true;
        // The menu program pairs the opening event with the closing ones.
        post_closing_events();
        errors()->SetProcedureName();
        return Level::Fatal;
    }
    WindowManager::Init();
    Errors = errors();
    VCRRequest = &VCRREQUEST;
    ResetOnGainFocus = true;
    FirstField = ListControl;
    if (decl_.holder && Request != abc::Request::Select) {
        int none = 0;
        // The exchange succeeds only while the holder is 0 and then stores this thread. On failure
        // it writes the holding thread's number into none, which is how the focus event reaches
        // the window already open. Select requests skip the check, so a lookup can open beside it.
        if (!decl_.holder->compare_exchange_strong(none, rt::THREAD())) {
            rt::POST(Event::GainFocus, 0, none);
            refused_ = true;
            post_closing_events();
            errors()->SetProcedureName();
            return Level::Fatal;
        }
        holder_mark_ = rt::THREAD();
    }
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;

    toolbar_.Init(*this);
    toolbar_.AddTarget(brw_.get());
    if (int c = win_.optional_feq(decl_.close_control)) AddItem(c, abc::Response::Cancelled);

    // Only the main file is required. files_open_ is set after it has opened, so Kill closes
    // relations only when this point was passed.
    if (data::relate(decl_.file)->Open() != Level::Benign) return Level::Fatal;
    for (auto id : decl_.related) data::relate(id)->Open();
    for (auto id : decl_.used) data::access(id)->UseFile();
    FilesOpened = files_open_ = true;
    // SETUP is read before the window opens because the wallpaper and scroll bar choices below
    // come from it.
    SET.RECORDNO = 1;
    data::access(data::FileId::SETUP)->TryFetch(SET_RecordNo_Key);
    SER.RECORDNO = 1;
    data::access(data::FileId::SETREP)->TryFetch(SER_RecordNo_Key);

    auto& brw = *brw_;
    view_ = std::make_unique<rt::file::View>(data::access(decl_.file)->file());
    for (const auto& j : decl_.joins) view_->join(data::access(j.file)->file(), j.key, j.prime);
    brw.Init(ListControl, *view_, queue_, data::relate(decl_.file), *this);
    // A View request leaves these controls unknown to the list, so it has no insert, change or
    // delete button to act on.
    if (Request != abc::Request::View) {
        brw.InsertControl = win_.optional_feq("?INSERT");
        brw.ChangeControl = win_.optional_feq("?CHANGE");
        brw.DeleteControl = win_.optional_feq("?DELETE");
    }
    if (int sel = win_.optional_feq("?SELECT")) {
        brw.SelectControl = sel;
        brw.HideSelect = true;
    }
    if (!decl_.query_family.empty()) {
        Query.Init(decl_.query_family, errors());
        Query.QkIcon = "QkQBE.ico";
        Query.QkMenuIcon = "QkLoad.ico";
        for (const auto& [expr, title] : decl_.query_items) Query.AddItem(expr, title, "@s20");
        brw.Query = &Query;
        brw.QueryControl = win_.feq("?QUERY");
    }
    // Orders of tabs 2..n first; tab 1's order is added last and is the one the list starts in.
    int n = int(decl_.tabs.size());
    // For three tabs the indexes run 1, 2, 0: k = 4 goes past the end and wraps to the first tab.
    for (int k = 2; k <= n + 1; ++k) {
        int i = k <= n ? k - 1 : 0;
        const auto& t = decl_.tabs[i];
        abc::StepClass* step = nullptr;
        if (t.step != Step::None) {
            if (t.step == Step::Number) {
                auto s = std::make_unique<abc::StepLongClass>();
                // Keeps a plain pointer for SetStepLimits, while steps_ owns the object. Growing
                // steps_ moves only the owning pointers, so this one stays valid.
                number_steps_.emplace_back(s.get(), size_t(i));
                steps_.push_back(std::move(s));
            } else {
                steps_.push_back(std::make_unique<abc::StepStringClass>());
            }
            step = steps_.back().get();
            step->Init(decl_.paired && i % 2 == 1 ? 17 : 1);  // reverse tabs step downwards
        }
        // The locator, filter and range calls below name no order; they belong to the one added
        // here and must follow it within the same pass.
        brw.AddSortOrder(step, t.key);
        if (t.locate == Locate::OnEntry) locators_.push_back(std::make_unique<abc::EntryLocatorClass>());
        else locators_.push_back(std::make_unique<abc::IncrementalLocatorClass>());
        brw.AddLocator(locators_.back().get());
        locators_.back()->Init(win_.feq(t.entry), true, &brw);
        locators_.back()->Picture = LocatorPicture(size_t(i));
        if (t.filter) brw.SetFilter(t.filter);
        // One range at most is set: the tab's own bound comes first, then the range shared by the
        // window, and only without both does skip_blank count.
        if (t.bound) brw.AddRange(t.bound, t.low, t.high);
        else if (decl_.range) brw.AddRange(decl_.range);
        else if (t.skip_blank) add_nonblank_range(brw, t.key);
    }
    // The fields come after the orders and before the window opens, because the first list format
    // needs their numbers.
    add_fields();
    // Run recognises this number as the request for the update form.
    brw.AskProcedure = 1;
    SetStepLimits();

    Open();
    if (!rt::CLIP(SET.WALLPAPER).empty()) win_.set_wallpaper(rt::CLIP(SET.WALLPAPER), true);
    if (SET.SETSCROLLBAR == 0) win_.set_vcr(ListControl, true);
    win_.edit(ListControl)->wheel = 120;
    ApplyRights();
    win_.alert(rt::Key::CtrlF8);
    win_.alert(rt::Key::MouseRight);
    for (const auto& [text, control] : decl_.mimics) brw.Popup.AddItemMimic(text, win_.feq(control));
    autosize_.AddListBox(win_, ListControl, &queue_);
    Help.Init("qvxman.chm", 123);
    return Level::Benign;
}

void BrowseFrame::Ask() {
    if (SheetControl && !decl_.tab_entry.empty()) {
        // A missing entry reads as 0 and, like a number beyond the present tabs, falls back to tab
        // 1.
        int t = int(settings()->FetchNumber(kSettingsSection, decl_.tab_entry, 0));
        bool remembered = t >= 1 && t <= int(tab_controls_.size());
        if (!remembered) t = 1;
        if (!remembered && decl_.pair_after_choice) {
            ChooseTab(1);
            // Zero means no tab has been chosen yet. It stops a right click from flipping the pair
            // until a tab selection sets the number.
            current_tab_ = 0;
        } else if (decl_.paired) {
            // Names the twin of the wanted tab as current and lets FlipTab cross over, which also
            // hides the twin. For t = 3 it starts at 4, and the flip shows tab 3, hides tab 4 and
            // leaves 3 current.
            current_tab_ = t % 2 ? t + 1 : t - 1;
            FlipTab();
        } else {
            ChooseTab(t);
        }
    } else {
        current_tab_ = 1;
    }
    ColorTabs();
    SetListFormat();
    OnShow();
    ReadTotals();
    WindowManager::Ask();
}

Level BrowseFrame::Kill() {
    // A refused window opened no files and has already posted its closing events, so doing the
    // rest here would repeat them.
    if (refused_) return Level::Notify;
    Level l = WindowManager::Kill();
    // The clean-up below runs only when the base class reports a normal close.
    if (l != Level::Benign) return l;
    if (files_open_) {
        data::relate(decl_.file)->Close();
        for (auto id : decl_.related) data::relate(id)->Close();
    }
    autosize_.Kill();
    if (SheetControl && !decl_.tab_entry.empty() && SaveTab())
        settings()->Update(kSettingsSection, decl_.tab_entry, double(win_.tab_index(SheetControl)));
    // A list takes back only the query it put there, never another list's.
    if (!decl_.query_family.empty() && GLO.QBEFILTER.str() == brw_->QueryFilterText()) GLO.QBEFILTER.clear();
    // Non-zero only if this window took the holder, so one opened for Select never releases
    // another window's claim.
    if (holder_mark_) {
        decl_.holder->store(0);
        holder_mark_ = 0;
    }
    post_closing_events();
    OnClosing();
    errors()->SetProcedureName();
    Help.Kill();
    return Level::Benign;
}

// Number 1 opens the update form after checking the right for the request; other numbers keep the
// base class's result. Without the right, the base result is returned and no form opens.
int BrowseFrame::Run(int number, int request) {
    int result = WindowManager::Run(number, request);
    if (number != 1) return result;
    // A request needs the right of its button as declared; otherwise Add, Change and Delete at
    // 1, 2 and 3, and a rights list without a Delete slot (the fourth) lets Change delete too.
    size_t third = decl_.rights.find('|', decl_.rights.find('|', decl_.rights.find('|') + 1) + 1);
    // In "Use|Add|Change|Delete" the third bar is at position 14 and text follows, so Delete tests
    // bit 3. "Use|Add|Change" has no third bar, and Delete tests bit 2 as Change does.
    bool delete_slot = third != std::string::npos && third + 1 < decl_.rights.size() && decl_.rights[third + 1] != '|';
    auto right_of = [this](const char* control, int bit) {
        for (const auto& [b, c] : decl_.right_controls)
            if (c == control) return b;
        return bit;
    };
    if ((request == abc::Request::Insert && !(rights_ & (1u << right_of("?INSERT", 1)))) ||
        (request == abc::Request::Change && !(rights_ & (1u << right_of("?CHANGE", 2)))) ||
        (request == abc::Request::Delete && !(rights_ & (1u << right_of("?DELETE", delete_slot ? 3 : 2)))))
        return result;
    if (OriginalRequest == abc::Request::View || !decl_.update_form) return abc::Response::Cancelled;
    // The form reads its request from this global and leaves its answer in GLOBALRESPONSE, read
    // right after the call.
    GLOBALREQUEST = uint8_t(request);
    UpdateForm();
    // Set even when the form was cancelled; only the totals and step limits wait for a completed
    // one.
    rows_changed_ = true;
    int response = GLOBALRESPONSE;
    if (response == abc::Response::Completed) {
        // After a completed delete the stored count is renewed before ReadTotals fetches the
        // record, so the totals shown include it.
        if (DeletePending && decl_.totals_record) {
            DeletePending = false;
            if (auto f = postings::store_count(decl_.totals_record, decl_.file)) f->report();
        }
        DeletePending = false;
        ReadTotals();
        SetStepLimits();
    }
    return response;
}

// Limits an order to rows whose first key field is not blank. A key without components, or one
// starting with a field that is not a string, gets no range.
void BrowseFrame::add_nonblank_range(abc::BrowseClass& brw, const rt::file::Key& key) {
    const auto& decl = data::access(decl_.file)->decl();
    const auto& comps = key.decl().components;
    const auto* field = comps.empty() ? nullptr : abc::find_field(decl, comps[0].field);
    if (!field || field->type != rt::file::FieldType::String) return;
    auto low = std::make_unique<abc::RecordCopy>(decl), high = std::make_unique<abc::RecordCopy>(decl);
    // Every text that is not blank lies between these two.
    abc::set_field(*field, low->get(), {.text = true, .str = "\x01"});
    std::string top;
    for (int i = 0; i < std::min(field->width, 10); ++i) top += "\xF4\x8F\xBF\xBF";
    abc::set_field(*field, high->get(), {.text = true, .str = top});
    // A descending key walks from the high end.
    if (comps[0].descending) brw.AddRange(1, high->get(), low->get());
    else brw.AddRange(1, low->get(), high->get());
    // The bound records move into bounds_ so that they live on after this method; moving the
    // owners leaves the records where they are.
    bounds_.push_back(std::move(low));
    bounds_.push_back(std::move(high));
}

namespace {
// Rows a filtered tab's step limits look at from each end before taking the row reached.
constexpr int kStepProbe = 64;
}  // namespace

// Gives each numeric step the lowest and highest value its tab can show. A separate view per tab,
// with the same order, range and filter, is read once from each end. It runs again after a
// completed update, because new or deleted rows can shift the ends.
void BrowseFrame::SetStepLimits() {
    if (number_steps_.empty()) return;
    auto* fm = data::access(decl_.file);
    // The list's own record and walk stay as they are.
    int saved = fm->SaveFile();
    for (auto& [step, tab] : number_steps_) {
        const auto& t = decl_.tabs[tab];
        const auto& comps = t.key.decl().components;
        // Inside a fixed range the leading components are constant, so the first one after them is
        // measured: a range of 1 on a key of customer and date takes the date. The minimum keeps
        // the index within the key when the range covers all of it.
        const auto* field = comps.empty() ? nullptr
                                          : abc::find_field(fm->decl(), comps[std::min(size_t(decl_.range),
                                                                                       comps.size() - 1)].field);
        double ends[2] = {0, 0};
        bool found = field != nullptr;
        rt::file::View v(fm->file());
        v.order(t.key);
        if (t.bound) v.range(t.bound, t.low, t.high);
        else if (decl_.range) v.range(decl_.range);
        // A tab whose filter passes few rows (the credit memos of a long ledger) would walk its
        // whole range from each end. A row the walk passes on the way to the first kept one lies
        // no nearer the middle than it: after a page of refusals that row's value stands in, so
        // the limits still enclose every kept row and opening costs a page, not the history.
        int looked = 0;
        // The 65th row looked at passes whatever the filter says. The counter is captured by
        // reference and reset for each end, so both ends get a full allowance.
        if (t.filter) v.filter([&looked, keep = t.filter] { return ++looked > kStepProbe || keep(); });
        for (int end = 0; end < 2 && found; ++end) {
            looked = 0;
            // Setting the view again restarts it, so PREVIOUS begins at the last row and not where
            // NEXT stopped.
            rt::file::SET(v);
            end ? rt::file::PREVIOUS(v) : rt::file::NEXT(v);
            found = rt::ERRORCODE() == 0;
            if (found) ends[end] = abc::get_field(*field, fm->Buffer()).number;
        }
        // A descending key meets the larger value first, hence the ordering: ends of 900 and 12
        // give limits 12 and 900. An empty range gives 0 and 0.
        if (found) step->SetLimit(std::min(ends[0], ends[1]), std::max(ends[0], ends[1]));
        else step->SetLimit(0, 0);
    }
    fm->RestoreFile(saved);
}

// Records the number the list gives each field, which the formats then refer to. The loop over the
// formats discards its results: it is there so that an unknown name throws while the window opens
// and not on a later tab change.
void BrowseFrame::add_fields() {
    auto& brw = *brw_;
    AddLeadingFields(brw);
    for (const auto& name : decl_.columns) {
        int n = brw.AddField(field_reader(name));
        if (decl_.column_colors) brw.AddColors();
        field_numbers_.emplace_back(rt::UPPER(name), n);
        column_fields_.push_back(n);
    }
    for (const auto& name : decl_.hidden) field_numbers_.emplace_back(rt::UPPER(name), brw.AddField(field_reader(name)));
    // Every format names fields the queue has (list_format refuses any other).
    for (size_t pair = 0; pair < decl_.formats.size(); ++pair)
        for (bool spreadsheet : {false, true}) FormatText(pair, spreadsheet);
    if (std::string f = FormatText(0, false); !f.empty()) win_.set_format(ListControl, f);
}

// Matches without regard to case, since both sides are upper-cased. An unknown name gives 0, which
// list_format rejects.
int BrowseFrame::FieldNumber(const std::string& name) const {
    std::string key = rt::UPPER(name);
    for (const auto& [n, field] : field_numbers_)
        if (n == key) return field;
    return 0;
}

std::string BrowseFrame::FormatText(size_t pair, bool spreadsheet) const {
    // A tab without a declared format yields an empty text, and the callers then leave the list's
    // format unchanged.
    if (pair >= decl_.formats.size()) return {};
    return list_format(FormatOf(pair), spreadsheet, decl_.column_colors,
                       [this](const std::string& name) { return FieldNumber(name); });
}

void BrowseFrame::ReadTotals() {
    // A totals record of 0 means the window shows no totals.
    if (!decl_.totals_record) return;
    TOT.RECORDNO = uint8_t(decl_.totals_record);
    data::access(data::FileId::TOTALINV)->TryFetch(TOT_RecordNo_Key);
}

bool BrowseFrame::HasRecord() const { return !brw_->Queue().empty(); }

// Only takes controls away and never gives one back; that is left to ReadRights. Because it runs
// after events, it first checks whether the control is already hidden or disabled and leaves it
// alone if so.
void BrowseFrame::ApplyRights() {
    for (const auto& [bit, control] : decl_.right_controls) {
        int c = win_.feq(control);
        const auto* ctl = win_.control(c);
        if (!ctl || (rights_ & (1u << bit))) continue;
        if (decl_.hide_missing_rights) {
            if (!ctl->hidden) win_.hide(c);
        } else if (!ctl->disabled) {
            win_.disable(c);
        }
    }
}

// Rights may have changed while the window was in the background. The controls are all enabled
// first, so a newly granted right shows, and ApplyRights then removes those still missing.
void BrowseFrame::ReadRights() {
    rights_ = security::ds_Allowed(0, access_key());
    for (const auto& [bit, control] : decl_.right_controls) {
        win_.enable(control);
        if (decl_.hide_missing_rights) win_.unhide(control);
    }
    ApplyRights();
}

void BrowseFrame::ChooseTab(int tab) {
    // Tabs count from 1; a number outside the sheet is ignored and the current tab stays.
    if (tab < 1 || tab > int(tab_controls_.size())) return;
    win_.choose_tab(SheetControl, tab_controls_[tab - 1]);
    current_tab_ = tab;
}

void BrowseFrame::FlipTab() {
    if (!decl_.paired) return;
    int c = current_tab_;
    int n = int(tab_controls_.size());
    // From tab 3 this hides 3, then shows and chooses 4; the branch below goes back from 4 to 3. A
    // last odd tab without a twin stays as it is.
    if (c >= 1 && c <= n && c % 2 == 1 && c + 1 <= n) {
        win_.hide(tab_controls_[c - 1]);
        win_.unhide(tab_controls_[c]);
        win_.choose_tab(SheetControl, tab_controls_[c]);
        current_tab_ = c + 1;
    } else if (c >= 2 && c <= n && c % 2 == 0) {
        win_.unhide(tab_controls_[c - 2]);
        win_.hide(tab_controls_[c - 1]);
        win_.choose_tab(SheetControl, tab_controls_[c - 2]);
        current_tab_ = c - 1;
    }
}

void BrowseFrame::ColorTabs() {
    int chosen = win_.chosen_tab(SheetControl);
    for (int t : tab_controls_) win_.set_font_color(t, t == chosen ? rt::Color::Red : rt::Color::Black);
}

void BrowseFrame::SetListFormat() {
    int k = SheetControl ? win_.tab_index(SheetControl) : 1;
    // Both tabs of a pair share one format: tabs 1 and 2 give index 0, tabs 3 and 4 give 1.
    // Without pairs, tab 3 gives 2.
    size_t pair = k >= 1 ? size_t(k - 1) / (decl_.paired ? 2 : 1) : 0;
    if (std::string f = FormatText(pair, SET.SPREADSHEETSTYLE != 0); !f.empty()) win_.set_format(ListControl, f);
    win_.select(ListControl);
}

void BrowseFrame::RelabelTab(int tab, const std::string& caption, const std::string& tip) {
    if (tab < 1 || tab > int(tab_controls_.size())) return;
    win_.set_text(tab_controls_[tab - 1], caption);
    win_.set_tip(tab_controls_[tab - 1], tip);
}

// Update runs first so that proc finds the highlighted row in the record buffers. The changed flag
// is set before Reset, which has to see it.
void BrowseFrame::CallOnThisThread(const std::function<void()>& proc, bool refill) {
    Update();
    proc();
    rows_changed_ = true;
    Reset();
    if (refill) {
        brw_->ResetFromBuffer();
        win_.select(ListControl);
    }
}

// The order matters: the access key, disabled controls, column fitting and the right click are
// handled before the base class sees the event, and all but the access key can end it here.
Level BrowseFrame::TakeEvent() {
    auto& w = win_;
    if (w.event() == Event::AlertKey && w.field() == 0 && w.keycode() == rt::Key::CtrlF8) {
        call_by_name("WIN:MYSETACCESS1", {access_key(), decl_.rights});
        // Clears the key so that the steps below do not act on it a second time.
        w.set_keycode(0);
    }
    if (w.event() == Event::Accepted && w.field()) {
        const auto* c = w.control(w.field());
        const auto* parent = c ? w.control(c->parent) : nullptr;
        bool on_toolbar = parent && parent->kind == ControlKind::Toolbar;
        // An accepted event for a disabled control is dropped, so a button without its right does
        // nothing even if the event arrives. Controls placed directly on a toolbar are let
        // through.
        if (c && c->disabled && !on_toolbar) return Level::Notify;
    }
    if (autosize_.TakeEvent()) return Level::Notify;
    // A window alert (a control alerted for the key itself takes it): a right click on the tab
    // strip reverses the pair.
    if (w.event() == Event::AlertKey && w.keycode() == rt::Key::MouseRight &&
        (w.field() == 0 || !w.alerted(rt::Key::MouseRight, w.field()))) {
        // The sheet's rectangle as laid out now (the presenter reports it after opening).
        const auto* s = w.control(SheetControl);
        // Only a click within the sheet, with a tab already chosen, flips the pair. The format,
        // sort and refresh below happen for a click elsewhere too.
        if (s && current_tab_ != 0 && w.mouse_x() >= s->x && w.mouse_x() <= s->x + s->width &&
            w.mouse_y() >= s->y && w.mouse_y() <= s->y + s->height) {
            FlipTab();
            ColorTabs();
        }
        SetListFormat();
        brw_->ResetSort(true);
        Reset();
        return Level::Notify;
    }
    Level l = WindowManager::TakeEvent();
    // The event may have closed the window, in which case there are no controls left to restrict.
    if (w.is_open()) ApplyRights();
    return l;
}

Level BrowseFrame::TakeWindowEvent() {
    auto& w = win_;
    switch (w.event()) {
    case Event::OpenWindow: {
        // The list fills as the window opens. The first row shown counts as chosen, as if the
        // person had clicked it: what the window sets for a chosen row (exchange variables,
        // colours) is in place before anything else happens. The window's own steps see it.
        Level l = WindowManager::TakeWindowEvent();
        if (HasRecord()) brw_->TakeNewSelection();
        OnOpened();
        return l;
    }
    case Event::GainFocus: {
        // Set before the base class handles the focus, so that its refresh takes in rows changed
        // by other windows.
        rows_changed_ = true;
        Level l = WindowManager::TakeWindowEvent();
        if (decl_.holder) {
            if (w.iconized()) w.restore();
            else w.activate();
            brw_->ResetFromBuffer();
            w.select(ListControl);
        }
        ReadRights();
        // Enabling every right's button must not undo the window's own rules for the row.
        if (w.is_open()) {
            AfterUpdateWindow();
            ApplyRights();
        }
        return l;
    }
    default: break;
    }
    return WindowManager::TakeWindowEvent();
}

Level BrowseFrame::TakeAccepted() {
    // The field is read before anything runs, because handling the event can open a form and
    // change what the window reports as current.
    int f = win_.field();
    // A result other than Benign stops here, so neither the base class nor AfterAccepted sees the
    // event.
    if (Level l = BeforeAccepted(f); l != Level::Benign) return l;
    Level l = WindowManager::TakeAccepted();
    // The test for a non-zero field matters: a window without a help button gives 0 here, which
    // would match an event that has no field.
    if (f && f == win_.optional_feq("?HELPBUTTON")) {
        Update();
        Help.SetTopic(decl_.help_topic);
        Help.ShowTopic();
    }
    AfterAccepted(f);
    return l;
}

// Follows a tab change on the sheet, so the current tab, the tab colours and the list format agree
// before the base class handles the selection.
Level BrowseFrame::TakeNewSelection() {
    if (win_.field() == SheetControl && SheetControl) {
        current_tab_ = win_.tab_index(SheetControl);
        ColorTabs();
        SetListFormat();
    }
    return WindowManager::TakeNewSelection();
}

}  // namespace tables
