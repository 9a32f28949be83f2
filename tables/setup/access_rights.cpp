/*
 * Lets a supervisor decide which rights each user or group has in a window, a right being one bit
 * of a mask that the security library stores under the window's key. WIN_MYSETACCESS1 runs a
 * RightsEditor for the key it is given; with a blank key it first offers a catalog of windows and
 * opens the same editor for the one chosen. The editor changes masks in memory, redraws its list
 * and check boxes from them, and hands them to the library only on OK. A right's place in the
 * bar-separated rights text is its bit number throughout, so empty places in that text must be
 * kept.
 */
#include "tables/setup/access_rights.h"

#include <algorithm>
#include <map>
#include <set>

#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "platform/abc/window/window_manager.h"
#include "platform/access/access.h"
#include "platform/help/help.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "tables/frame/browse_frame.h"
#include "tables/frame/calls.h"
#include "tables/frame/startup.h"

namespace tables::setup {

namespace {

using abc::Level;
using rt::Event;
using rt::ui::ControlKind;

constexpr int kRights = 31;           // bits 0-30; bit 31 is never shown and stored as 0
constexpr uint32_t kStoredBits = 0x7FFFFFFFu;
constexpr int kFirstRightField = 2;   // queue: 1 name, 2..32 the rights, 33 the number

// Returns exactly 31 names, with the index as the bit. "Add|Change||Delete" gives Add for bit 0,
// Change for bit 1, an empty name for bit 2 and Delete for bit 3, then empty names to the end. The
// bar added at the end closes the last name; names past the 31st are dropped.
std::vector<std::string> split_rights(const std::string& rights) {
    std::vector<std::string> out;
    std::string s = rights + "|";
    for (size_t start = 0; out.size() < kRights;) {
        size_t bar = s.find('|', start);
        if (bar == std::string::npos) break;
        out.push_back(s.substr(start, bar - start));
        start = bar + 1;
    }
    out.resize(kRights);
    return out;
}

// The handle of the entry added last, or 0 when no application is listed.
int32_t app_handle() { return AppNumQueue.empty() ? 0 : AppNumQueue.back().APPNUM; }

// A list that holds all its rows moves its own highlight on Home, End and the page keys (a
// paged list leaves them to its browse). The row to highlight, 0 for another event.
int moved_row(const rt::ui::Window& w, int list, int rows) {
    // A page is the number of rows the list shows, at least 1 so that a page key still moves. With
    // 10 shown and 25 rows, page up from row 12 goes to 2 and page down goes to 22; both stop at
    // the ends.
    const int row = w.selected(list), page = std::max(1, w.items(list));
    if (rows <= 0 || w.field() != list) return 0;
    switch (w.event()) {
    case Event::ScrollTop: return 1;
    case Event::ScrollBottom: return rows;
    case Event::PageUp: return std::max(1, row - page);
    case Event::PageDown: return std::min(rows, row + page);
    default: return 0;
    }
}

// Edits the masks in rows_; queue_, the list and the check boxes are views made from them. Window
// controls are tied to queue_ and to elements of checked_, so these must stay in place while the
// window is in use.
class RightsEditor : public abc::WindowManager {
public:
    RightsEditor(int32_t handle, const std::string& key, const std::string& rights)
        : handle_(handle), key_(key), names_(split_rights(rights)), headers_(right_headers(rights)) {}

    Level Init() override {
        // The request is taken over and the globals zeroed, so a procedure called from here does
        // not find the values meant for this one.
        Request = GLOBALREQUEST;
        GLOBALREQUEST = 0;
        GLOBALRESPONSE = 0;
        Level l = WindowManager::Init();
        if (l != Level::Benign) return l;
        // Checked before anything is shown: only a supervisor sees the rights of others.
        if (security::ds_CurrentLevel(handle_) != security::LevelSupervisor) {
            security::ds_SecwinMessage("AccessRestricted");
            return Level::Fatal;
        }
        build();
        w_.set_caption(editor_caption(key_));
        SetWindow(w_);
        FirstField = list_;
        AddItem(w_.feq("?CANCEL"), abc::Response::Cancelled);
        // The setup record only decides about the scroll bar. If it cannot be opened the editor
        // still works, and setup_open_ keeps Kill from closing what was never opened.
        if (data::relate(data::FileId::SETUP)->Open() == Level::Benign) {
            setup_open_ = true;
            SET.RECORDNO = 1;
            data::access(data::FileId::SETUP)->TryFetch(SET_RecordNo_Key);
        }
        rows_ = rights_rows(handle_, key_);
        fill_queue();
        Open();
        if (setup_open_ && SET.SETSCROLLBAR == 0) w_.set_vcr(list_, true);
        w_.alert(rt::Key::MouseLeft2, list_);
        // With no users to set there is nothing to store, so OK is shut; show_row then disables
        // the check boxes as well.
        if (rows_.empty()) w_.disable("?OK");
        else w_.set_selected(list_, 1);
        show_row();
        Help.Init("qvxman.chm", 123);
        return Level::Benign;
    }

    Level Kill() override {
        Level l = WindowManager::Kill();
        if (setup_open_) data::relate(data::FileId::SETUP)->Close();
        setup_open_ = false;
        Help.Kill();
        return l;
    }

    Level TakeAccepted() override {
        int f = w_.field();
        if (f == w_.feq("?OK")) return store();
        if (f == w_.feq("?HELPBUTTON")) {
            Help.SetTopic("idh_winmysetaccess.htm");
            Help.ShowTopic();
            return Level::Notify;
        }
        // Unused bits have 0 in checks_, so the test of f keeps an event without a field from
        // matching one of them. The click is first brought into checked_ with update, and only
        // then read and put in the mask.
        for (int bit = 0; bit < kRights; ++bit)
            if (f && f == checks_[size_t(bit)]) {
                w_.update(f);
                set_bit(w_.selected(list_), bit, checked_[size_t(bit)] != 0);
                return Level::Notify;
            }
        return WindowManager::TakeAccepted();
    }

    Level TakeNewSelection() override {
        if (w_.field() == list_) show_row();
        return WindowManager::TakeNewSelection();
    }

    Level TakeFieldEvent() override {
        if (int to = moved_row(w_, list_, int(rows_.size()))) {
            w_.set_selected(list_, to);
            show_row();
            return Level::Notify;
        }
        // A double click on a right's cell switches it; on the name it does nothing.
        if (w_.event() == Event::AlertKey && w_.field() == list_ && w_.keycode() == rt::Key::MouseLeft2) {
            int row = w_.mouse_row() > 0 ? w_.mouse_row() : w_.selected(list_);
            int col = w_.mouse_column();
            // Column 1 is the name, so the rights start at column 2. With headings for bits 0, 1
            // and 3 only, column_bits_ holds those three, column 4 stands for bit 3 and a click
            // further right is ignored.
            if (row >= 1 && row <= int(rows_.size()) && col >= 2 && col <= int(column_bits_.size()) + 1) {
                if (row != w_.selected(list_)) w_.set_selected(list_, row);
                int bit = column_bits_[size_t(col - 2)];
                // Shifting the mask brings the wanted bit to the lowest place; its opposite is
                // what the cell is set to.
                set_bit(row, bit, !(rows_[size_t(row - 1)].mask >> bit & 1u));
            }
            return Level::Notify;
        }
        return WindowManager::TakeFieldEvent();
    }

    help::tagHTMLHelp Help;

private:
    // Makes the list and the check boxes from the same rights, leaving out unused bits in both. It
    // must run before fill_queue and show_row, which need the control numbers and vectors set
    // here.
    void build() {
        auto& w = w_;
        std::string format = "120L(2)|M~Name~@s40@#1#";
        for (int bit = 0; bit < kRights; ++bit) {
            if (headers_[size_t(bit)].empty()) continue;  // a bit the window does not use
            column_bits_.push_back(bit);
            // The field number comes from the bit, not from the column, because the queue has a
            // field for unused bits too: bit 3 reads field 5 even when it is the third right
            // shown.
            format += std::to_string(bit == 0 ? 31 : 27) + "C|M~" + headers_[size_t(bit)] + "~C(0)@s3@#" +
                      std::to_string(kFirstRightField + bit) + "#";
        }
        list_ = w.add(ControlKind::List, "?LIST");
        w.set_format(list_, format);
        w.from(list_, &queue_);
        w.edit(list_)->font_face = "Arial";
        w.add(ControlKind::String, "?DOUBLECLICK", "Double-click to change Access.");
        // The same switches as check boxes, for the highlighted row.
        group_ = w.add(ControlKind::Group, "?RIGHTS", "Rights");
        // Both vectors get their full size before any check box is tied to an element; growing
        // checked_ later would move the elements away from their controls.
        checks_.assign(kRights, 0);
        checked_.assign(kRights, 0);
        for (int bit = 0; bit < kRights; ++bit) {
            if (names_[size_t(bit)].empty()) continue;
            int c = w.add(ControlKind::Check, "?RIGHT" + std::to_string(bit + 1), names_[size_t(bit)], group_);
            w.use(c, checked_[size_t(bit)]);
            checks_[size_t(bit)] = c;
        }
        int ok = w.add(ControlKind::Button, "?OK", "&OK");
        w.set_tip(ok, "Save and Return...");
        w.set_role(ok, rt::ui::ButtonRole::Ok);
        w.set_default(ok);
        int cancel = w.add(ControlKind::Button, "?CANCEL", "&Cancel");
        w.set_tip(cancel, "Cancel and Return...");
        w.set_role(cancel, rt::ui::ButtonRole::Cancel);
        int help = w.add(ControlKind::Button, "?HELPBUTTON", "&Help");
        w.set_tip(help, "Help...");
        w.set_role(help, rt::ui::ButtonRole::Help);
    }

    // Writes a field for all 31 bits, shown or not, so that the field numbers in the list format
    // hold. A mask of 5 gives Yes, No, Yes and then No for the rest.
    rt::ui::QueueRow queue_row(const RightsRow& r) const {
        rt::ui::QueueRow q;
        q.push_back(r.NAME);
        for (int bit = 0; bit < kRights; ++bit) q.push_back(r.mask >> bit & 1u ? "Yes" : "No ");
        q.push_back(std::to_string(r.NUMBER));
        return q;
    }

    void fill_queue() {
        queue_.clear();
        for (const auto& r : rows_) queue_.push_back(queue_row(r));
        w_.refresh_list(list_);
    }

    // The one place where a mask changes, called from the check boxes and from the double click.
    // Row 0, meaning no highlighted row, is ignored. Setting bit 1 in a mask of 5 gives 7, and
    // clearing bit 0 of that gives 6; the list row and the boxes are then refreshed from the new
    // mask.
    void set_bit(int row, int bit, bool on) {
        if (row < 1 || row > int(rows_.size()) || bit < 0 || bit >= kRights) return;
        auto& r = rows_[size_t(row - 1)];
        r.mask = on ? r.mask | (1u << bit) : r.mask & ~(1u << bit);
        queue_[size_t(row - 1)] = queue_row(r);
        w_.refresh_list(list_);
        show_row();
    }

    // The check boxes follow the highlighted row.
    void show_row() {
        int row = w_.selected(list_);
        // False for an empty list or no highlight; the boxes are then cleared and disabled and the
        // group loses its name.
        bool any = row >= 1 && row <= int(rows_.size());
        w_.set_text(group_, any ? "Rights of " + display_name(rows_[size_t(row - 1)].NAME) : "Rights");
        for (int bit = 0; bit < kRights; ++bit) {
            if (!checks_[size_t(bit)]) continue;
            checked_[size_t(bit)] = any && (rows_[size_t(row - 1)].mask >> bit & 1u);
            w_.set_disabled(checks_[size_t(bit)], !any);
        }
        w_.display();
    }

    // The editor says whose rights it sets: the window the key guards.
    static std::string editor_caption(const std::string& key) {
        // Keys are compared without regard to case, as in the catalog. Only the part after the
        // last separator is used: "Sales > Invoices > Print" gives Print, the 3 being the length
        // of the separator.
        for (const auto& w : rights_catalog())
            if (rt::UPPER(w.key) == rt::UPPER(key)) {
                const size_t at = w.title.rfind(" > ");
                return "Set Access Rights for " + (at == std::string::npos ? w.title : w.title.substr(at + 3));
            }
        return "Set Access Rights...";
    }

    // Takes off the brace that rights_rows puts before a group's name, which is there for sorting
    // and not for reading.
    static std::string display_name(const std::string& name) {
        return !name.empty() && name[0] == '}' ? name.substr(1) : name;
    }

    // Every row is written, changed or not; a store the library refuses is reported and the
    // editor stays open, so nothing is taken for stored that was not.
    Level store() {
        // The loop goes on after a refusal, so the message names all the rows that failed. Rows
        // stored before that stay stored, and pressing OK again writes the whole set once more.
        std::string failed;
        for (const auto& r : rows_)
            if (!security::ds_SetAccessEx(handle_, r.NUMBER, r.mask & kStoredBits, key_))
                failed += "|" + display_name(r.NAME);
        if (!failed.empty()) {
            rt::MESSAGE("The rights could not be stored for:" + failed, "Set Access Rights...",
                        rt::Icon::Exclamation);
            return Level::Notify;
        }
        SetResponse(abc::Response::Completed);
        return Level::Notify;
    }

    int32_t handle_;
    std::string key_;
    std::vector<std::string> names_, headers_;
    rt::ui::Window w_{"Set Access Rights..."};
    rt::ui::Queue queue_;
    std::vector<RightsRow> rows_;
    std::vector<int> column_bits_;  // list column 2, 3, ... -> its bit
    std::vector<int> checks_;       // bit -> its check box (0 when the bit is unused)
    // Bytes and not bool, because a vector of bool has no separate elements a check box could be
    // tied to.
    std::vector<uint8_t> checked_;
    int list_ = 0, group_ = 0;
    bool setup_open_ = false;
};

}  // namespace

// Column headings are cut to 9 characters to fit their narrow columns; the check boxes carry the
// full names. An unused bit keeps its empty heading, which is how build knows to skip it.
std::vector<std::string> right_headers(const std::string& rights) {
    std::vector<std::string> out = split_rights(rights);
    for (auto& h : out) h = rt::SUB(h, 1, 9);
    return out;
}

// Lists the registered procedures that have an access key. A menu of "Setup|Users" and the caption
// Rights become "Setup > Users > Rights"; without a caption the procedure's name is used.
std::vector<GuardedWindow> guarded_windows() {
    std::vector<GuardedWindow> out;
    for (const auto& p : rt::procedures()) {
        if (p.access_key.empty()) continue;
        std::string title;
        for (char c : p.menu) title += c == '|' ? std::string(" > ") : std::string(1, c);
        if (!title.empty()) title += " > ";
        out.push_back({title + (p.caption.empty() ? p.name : p.caption), p.access_key});
    }
    return out;
}

// Gives one entry per key, ignoring case. Guarded procedures go in first, so a list window sharing
// a key with one of them adds no second entry and can only supply a longer list of rights; on
// equal counts the first list stays.
std::vector<RightsWindow> rights_catalog() {
    std::vector<RightsWindow> out;
    std::set<std::string> keys;
    // Positions in out, good only while entries are added at the end. The titles are therefore
    // completed before the sort, which would make these numbers point at other windows.
    std::set<size_t> tagging;
    for (const auto& g : guarded_windows())
        if (keys.insert(rt::UPPER(g.key)).second) out.push_back({g.title, g.key, kGuardedRights});
    auto named = [](const std::string& rights) {
        int n = 0;
        for (const auto& r : split_rights(rights)) n += !r.empty();
        return n;
    };
    for (const BrowseSpec* b : rights_windows()) {
        const std::string& key = rights_key(*b);
        if (!keys.insert(rt::UPPER(key)).second) {
            // Two windows on one key (a register and its picker): the fuller list of rights.
            for (auto& r : out)
                if (rt::UPPER(r.key) == rt::UPPER(key) && named(b->rights) > named(r.rights)) r.rights = b->rights;
            continue;
        }
        std::string title = rt::CLIP(b->caption);
        if (const auto* p = rt::find_procedure(b->procedure); p && !p->menu.empty()) {
            std::string place;
            for (char c : p->menu) place += c == '|' ? std::string(" > ") : std::string(1, c);
            title = place + " > " + (p->caption.empty() ? title : p->caption);
        }
        const bool tags = std::any_of(b->buttons.begin(), b->buttons.end(), [](const auto& x) { return x.control == "?TAGONE"; });
        out.push_back({title, key, b->rights});
        if (tags) tagging.insert(out.size() - 1);
    }
    // A picker and a selection that tags records for printing may share a caption: the
    // selection says what it is for.
    std::map<std::string, int> uses;
    // Titles are counted before any is changed, so two tagging windows with the same caption both
    // get the addition.
    for (const auto& r : out) ++uses[r.title];
    for (size_t i : tagging)
        if (uses[out[i].title] > 1) out[i].title += " (tagged for printing)";
    std::stable_sort(out.begin(), out.end(),
                     [](const RightsWindow& a, const RightsWindow& b) { return rt::UPPER(a.title) < rt::UPPER(b.title); });
    return out;
}

// Returns the current masks of plain users and of groups for one key. Users at another level are
// left out, and a group itself is recognised by USERGROUP being -1.
std::vector<RightsRow> rights_rows(int32_t handle, const std::string& key) {
    std::vector<security::UserEntry> users;
    security::ds_UsersEx(handle, users);
    std::vector<RightsRow> rows;
    for (const auto& u : users) {
        // Members of a group are set through their group.
        if (u.USERGROUP > 0 || security::ds_GetAccessEx(handle, u.NUMBER, "Level") != security::LevelUser) continue;
        RightsRow r;
        // A group named Sales becomes "}Sales Group". The brace comes after the letters in
        // character order, so the sort below puts groups behind the users.
        r.NAME = u.USERGROUP == -1 ? "}" + rt::CLIP(u.NAME) + " Group" : rt::CLIP(u.NAME) + " " + u.SURNAME;
        r.NUMBER = u.NUMBER;
        r.mask = security::ds_GetAccessEx(handle, u.NUMBER, key);
        rows.push_back(std::move(r));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const RightsRow& a, const RightsRow& b) { return a.NAME < b.NAME; });
    return rows;
}

}  // namespace tables::setup

namespace tables::setup {
namespace {

// Started without a key (the Setup menu): every window with rights of its own, to choose one
// and set its rights (a list also sets its own with Ctrl+F8).
void choose_guarded_window(int32_t handle) {
    // The response starts as Cancelled so that a refused caller gets that answer; it becomes
    // Completed only after the window has closed.
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = abc::Response::Cancelled;
    if (security::ds_CurrentLevel(handle) != security::LevelSupervisor) {
        security::ds_SecwinMessage("AccessRestricted");
        return;
    }
    // The queue is filled in the same order and neither is changed afterwards, so row n of the
    // list is windows[n - 1].
    const auto windows = rights_catalog();
    rt::ui::Queue queue;
    for (const auto& g : windows) queue.push_back({g.title, g.key});
    rt::ui::Window w("Access Rights...");
    w.add(ControlKind::String, "?MESSAGE",
          "Choose a window to set who may use it and what they may do in it (a list also opens this with Ctrl+F8).");
    int list = w.add(ControlKind::List, "?LIST");
    w.set_format(list, "220L(2)|M~Window~@s80@#1#");
    w.from(list, &queue);
    int rights = w.add(ControlKind::Button, "?RIGHTS", "&Rights...");
    w.set_default(rights);
    int close = w.add(ControlKind::Button, "?CLOSE", "Close");
    w.set_role(close, rt::ui::ButtonRole::Close);
    if (!queue.empty()) w.set_selected(list, 1);
    w.alert(rt::Key::MouseLeft2, list);
    w.open();
    while (w.accept()) {
        const bool chosen = (w.event() == Event::Accepted && w.field() == rights) ||
                            (w.event() == Event::AlertKey && w.field() == list && w.keycode() == rt::Key::MouseLeft2);
        if (w.event() == Event::Accepted && w.field() == close) break;
        // The highlight is moved before the row is read, and the loop goes on after each choice,
        // so several windows can be set one after another.
        if (int to = moved_row(w, list, int(windows.size()))) w.set_selected(list, to);
        int row = w.selected(list);
        if (!chosen || row < 1 || row > int(windows.size())) continue;
        WIN_MYSETACCESS1(handle, windows[size_t(row - 1)].key, windows[size_t(row - 1)].rights);
    }
    w.close();
    // Set last because each editor opened from here leaves its own result in the same global.
    GLOBALRESPONSE = abc::Response::Completed;
}

}  // namespace
}  // namespace tables::setup

// A blank key leads to the chooser, which calls back with the key of the window picked. The
// procedure name is set for the error handler only around the editor's run.
void WIN_MYSETACCESS1(int32_t handle, const std::string& key, const std::string& rights) {
    if (rt::CLIP(key).empty()) return tables::setup::choose_guarded_window(handle);
    tables::errors()->SetProcedureName("Win:MySetAccess1");
    tables::setup::RightsEditor editor(handle, key, rights);
    GLOBALRESPONSE = uint8_t(editor.Run());
    tables::errors()->SetProcedureName();
}

// For callers without a handle: uses the application listed last.
void WIN_MYSETACCESS1(const std::string& key, const std::string& rights) {
    WIN_MYSETACCESS1(tables::setup::app_handle(), key, rights);
}

namespace {
// The list windows call it by name with their key and rights list; started alone (the Setup
// menu) it offers the windows guarded by a key of their own.
const bool registered = rt::register_procedure({"WIN:MYSETACCESS1", "Setup", "Access Rights...", [] {
    WIN_MYSETACCESS1(tables::call_argument(0), tables::call_argument(1));
}});
}  // namespace
