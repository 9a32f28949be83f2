/*
 * Keeps an editable list of filter rows (column, operator, value, connector) in FILTERQ and shows
 * it through the copy in rows_, which SHOWROWS rebuilds after a change. INIT ties the object to a
 * window and list and prepares four editors, one per list column, each bound to its own string
 * buffer. TAKEEVENT routes window events to the handlers; these lead to INSERTLOOP or EDITROW,
 * which run RUNEIP over a row and then see that the query ends with a DONE connector. SAVE and
 * LOAD move the rows to and from text lines in the settings store, so INITINI has to be called
 * before they can do anything useful.
 */
#include "routines/utilclasses/querylist.h"

#include <algorithm>

#include "platform/abc/ini/ini.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/strings.h"

using namespace utilclasses;

namespace {

// A search rather than a comparison, so "DONE", "...) DONE" and lower case spellings all count as
// ending the query.
bool ends_query(const std::string& connector) { return upper_bytes(connector).find("DONE") != std::string::npos; }

std::string cut(const std::string& s, size_t n) { return s.substr(0, std::min(s.size(), n)); }

}  // namespace

CFILTERLIST::CFILTERLIST()
    : COLQ(std::make_unique<std::vector<std::string>>()),
      CONNECTOPEQ(std::make_unique<std::vector<std::string>>()),
      COLOPEQ(std::make_unique<std::vector<COLOPEQ_ENTRY>>()),
      COLOPEEXQ(std::make_unique<std::vector<COLOPEEXQ_ENTRY>>()) {
    // The inherited pointers refer to queues this object owns, so COLOPEQ and COLOPEEXQ must not
    // be replaced without setting these again.
    COLOPEQREF = COLOPEQ.get();
    COLOPEEXQREF = COLOPEEXQ.get();
    ISNEW = 1;
}

CFILTERLIST::~CFILTERLIST() = default;

// Set USESQL before this call, since it picks the operator tables here. Call it once per object:
// the fill calls at the end append to the queues and do not clear them first.
void CFILTERLIST::INIT(int32_t list_control, rt::ui::Window& window) {
    LISTCTRL = list_control;
    W = &window;
    // The editors get their queues before CREATECONTROL asks for the choices. The connectors and
    // operators are filled in only at the end of INIT, which is harmless because RUNEIP calls
    // CREATECONTROL again and the drop lists then take the current choices.
    COLEDITCLASS.COLQ = COLQ.get();
    COLOPECLASS.COLOPEQ = COLOPEQ.get();
    CONEDITCLASS.CONNOPEQ = CONNECTOPEQ.get();
    // The numbers 1 to 4 are the list columns in the order of the default format and of the fields
    // SHOWROWS writes.
    COLEDITCLASS.INIT(window, list_control, 1, COLEDITVAR);
    COLOPECLASS.INIT(window, list_control, 2, COLOPEVAR);
    COLVALUECLASS.INIT(window, list_control, 3, COLVALUEVAR);
    CONEDITCLASS.INIT(window, list_control, 4, CONEDITVAR);
    if (const rt::ui::Control* l = window.control(list_control)) {
        // The editors are made with the list, hidden until a row is edited.
        for (EDITCLASS* e : std::initializer_list<EDITCLASS*>{&COLEDITCLASS, &COLOPECLASS, &COLVALUECLASS, &CONEDITCLASS})
            e->CREATECONTROL();
        // Looked up again so that nothing depends on the earlier pointer surviving the controls
        // just added. A format the window already gave the list is kept.
        l = window.control(list_control);
        if (l->format.empty())
            window.set_format(list_control, "80L(2)|M~Column~@s25@80L(2)|M~Operator~@s25@120L(2)|M~Value~@s128@80L(2)|M~Connector~@s25@");
        // The list is given the address of rows_, so this object has to outlive the list's use of
        // it.
        window.from(list_control, &rows_);
    }
    FILLCONNECTOPE();
    FILLCOLOPE(USESQL == 1 ? DEFAULTOPESQL() : DEFAULTOPEFILTER());
    FILLCOLOPEEX(USESQL == 1 ? DEFAULTOPEEXSQL() : DEFAULTOPEEXFILTER());
}

// Opens a settings store owned by this object. The other overload borrows the caller's store
// instead, and DISPOSEINI records which of the two applies.
uint8_t CFILTERLIST::INITINI(const std::string& name, int32_t storage) {
    owned_ini_ = std::make_unique<abc::INIClass>();
    owned_ini_->Init(name, storage);
    INIMGR = owned_ini_.get();
    DISPOSEINI = 1;
    return 1;
}

// The caller keeps ownership and must keep the store alive as long as INIMGR points to it. A store
// opened earlier by name is released here.
void CFILTERLIST::INITINI(abc::INIClass& settings) {
    owned_ini_.reset();
    INIMGR = &settings;
    DISPOSEINI = 0;
}

// Other methods read meaning from these texts: "DONE" ends the query, and a ")" tells CANCELINSERT
// that the row closes a group. Changing the wording means changing those tests too.
void CFILTERLIST::FILLCONNECTOPE() {
    for (const char* c : {"AND", "AND (...", "...) AND", "OR", "OR (...", "...) OR", "DONE", "...) DONE"})
        CONNECTOPEQ->push_back(c);
}

void CFILTERLIST::FILLCOLOPE(const TDEFAULTOPE& table) {
    for (const auto& e : table.ENTRIES) {
        COLOPEQ_ENTRY op{cut(e.NAME, 25), cut(e.TEMPLATE, 100)};
        // The name of the plain equality operator is remembered for ONDROP, which needs an
        // operator without asking the user. The test runs on the template after its cut to 100
        // bytes.
        if (op.OPERATOR == "[COL] = [VAL]") DEFAULTOPEONDROP = op.OPERATORUSER;
        // upper_bound keeps the queue sorted by displayed name on each insert, with equal names
        // left in table order.
        auto at = std::upper_bound(COLOPEQ->begin(), COLOPEQ->end(), op,
                                   [](const auto& a, const auto& b) { return a.OPERATORUSER < b.OPERATORUSER; });
        COLOPEQ->insert(at, std::move(op));
    }
}

void CFILTERLIST::FILLCOLOPEEX(const TDEFAULTOPE& table) {
    for (const auto& e : table.ENTRIES) {
        COLOPEEXQ_ENTRY op{e.TYPE, cut(e.NAME, 25), cut(e.TEMPLATE, 100)};
        // Sorted by name alone, not by type, so the same operator name given for several types
        // sits together in table order.
        auto at = std::upper_bound(COLOPEEXQ->begin(), COLOPEEXQ->end(), op,
                                   [](const auto& a, const auto& b) { return a.OPERATORUSER < b.OPERATORUSER; });
        COLOPEEXQ->insert(at, std::move(op));
    }
}

// Each column goes into two queues: COLFILTERQ with its type and picture, and COLQ for the drop
// list. Both hold the name cut to the same 25 bytes, so a name chosen in the list can be matched
// to its definition.
void CFILTERLIST::ADDCOL(const std::string& name, const std::string& name_in_text, int32_t type,
                         const std::string& picture, uint8_t case_sensitive) {
    COLFILTERQ->push_back({cut(name, 25), name_in_text, type, cut(picture, 25), case_sensitive});
    COLQ->push_back(cut(name, 25));
}

// A result other than 1 gives an empty string, whatever SQLFILTERSTR holds at that moment.
std::string CFILTERLIST::GETFILTER() { return GENERATEFILTER() == 1 ? SQLFILTERSTR : std::string(); }

void CFILTERLIST::RESET() {
    CFILTERBASE::RESET();
    COLEDITVAR.clear();
    COLOPEVAR.clear();
    COLVALUEVAR.clear();
    // A new row ends the query until the user picks another connector. With CURRENTQUERY cleared
    // as well, the next SAVE asks for a name.
    CONEDITVAR = "DONE";
    CURRENTQUERY.clear();
    SHOWROWS();
}

// With APPNAME "Shop" and PROCNAME "Orders", the tail "QUERIES" gives "Shop_Orders_QUERIES", which
// keeps the queries of different procedures apart.
std::string CFILTERLIST::section(const std::string& tail) const {
    return rt::CLIP(APPNAME) + "_" + rt::CLIP(PROCNAME) + "_" + tail;
}

std::string CFILTERLIST::row_text(const FILTERQ_ENTRY& row) {
    std::string out;
    for (const std::string* f : {&row.COLUMN, &row.OPERATOR, &row.VALUE, &row.CONNECTION}) {
        std::string v = rt::CLIP(*f);
        // The second test writes the comma even when the column is empty, so every field keeps its
        // position. A row of Name, Equal, "Smith, J" and DONE becomes "Name,Equal,[Smith,
        // J],DONE".
        if (!out.empty() || f != &row.COLUMN) out += ",";
        out += v.find(',') != std::string::npos ? "[" + v + "]" : v;
    }
    return out;
}

// Splits at commas outside brackets. "Name,Equal,[Smith, J],DONE" yields four fields, the third
// being "Smith, J" without its brackets.
FILTERQ_ENTRY CFILTERLIST::row_of(const std::string& text) {
    std::vector<std::string> parts;
    std::string cur;
    bool bracket = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A bracket opens a quoted field only as its first character and only if a "]" follows
        // somewhere. It closes only before a comma or the end of the text, so a field such as
        // "a[1]" is read literally.
        if (c == '[' && cur.empty() && !bracket && text.find(']', i) != std::string::npos) bracket = true;
        else if (c == ']' && bracket && (i + 1 == text.size() || text[i + 1] == ',')) bracket = false;
        else if (c == ',' && !bracket) parts.push_back(cur), cur.clear();
        else cur += c;
    }
    parts.push_back(cur);
    // A short line gets empty fields and a long one loses its extra parts, so the four reads below
    // are always in range.
    parts.resize(4);
    return {parts[0], parts[1], parts[2], parts[3]};
}

// Slot numbers travel with the names because deleted slots stay behind as blanks. With ENTRIES 3
// and ENTRY_2 empty, the result holds slots 1 and 3, and LOAD needs the true number to delete the
// right one.
std::vector<std::pair<int, std::string>> CFILTERLIST::saved_names() {
    std::vector<std::pair<int, std::string>> out;
    if (!INIMGR) return out;
    const std::string q = section("QUERIES");
    const int count = int(INIMGR->FetchNumber(q, "ENTRIES"));
    for (int n = 1; n <= count; ++n) {
        std::string name = rt::CLIP(INIMGR->Fetch(q, "ENTRY_" + std::to_string(n)));
        if (!name.empty()) out.emplace_back(n, name);
    }
    return out;
}

void CFILTERLIST::SAVE() {
    if (FILTERQ->empty()) {
        CURRENTQUERY.clear();
        return;
    }
    // A query is stored only if its last row ends it; otherwise the user is told and nothing is
    // written.
    if (!ends_query(FILTERQ->back().CONNECTION)) {
        rt::MESSAGE("Query is not terminated by 'DONE' or '...) DONE'", "Error!", rt::Icon::None, rt::Button::Ok);
        return;
    }
    if (rt::CLIP(CURRENTQUERY).empty()) ASKQUERYNAME();
    // The name is tested again because ASKQUERYNAME leaves it empty when the user cancels.
    if (rt::CLIP(CURRENTQUERY).empty() || !INIMGR) return;
    const std::string s = section(rt::CLIP(CURRENTQUERY));
    // A name without stored rows is taken as new and gets the next slot: with ENTRIES at 2 it
    // becomes ENTRY_3 and the count goes to 3. A query saved before keeps its slot and only has
    // its rows rewritten.
    const int rows = int(INIMGR->FetchNumber(s, "ENTRIES"));
    if (rows <= 0) {
        const std::string q = section("QUERIES");
        const int m = int(INIMGR->FetchNumber(q, "ENTRIES"));
        INIMGR->Update(q, "ENTRIES", std::to_string(m + 1));
        INIMGR->Update(q, "ENTRY_" + std::to_string(m + 1), rt::CLIP(CURRENTQUERY));
    }
    std::vector<std::string> lines;
    for (const auto& r : *FILTERQ) lines.push_back(row_text(r));
    // The queue store drops the rows beyond the new count itself.
    INIMGR->UpdateQ(s, "ENTRY", lines);
}

void CFILTERLIST::SAVEAS() {
    if (FILTERQ->empty()) return;
    // ASKQUERYNAME clears CURRENTQUERY before it opens its window, so the old name is kept here
    // and put back if no new one is given.
    const std::string old = CURRENTQUERY;
    ASKQUERYNAME();
    if (rt::CLIP(CURRENTQUERY).empty()) CURRENTQUERY = old;
    else SAVE();
}

void CFILTERLIST::ASKQUERYNAME() {
    auto names = saved_names();
    std::string name;
    rt::ui::Window w("Query Name");
    w.add(rt::ui::ControlKind::Prompt, "?PROMPT:NAME", "&Query Name:");
    int entry = w.add(rt::ui::ControlKind::Entry, "?QUERYNAME");
    w.set_picture(entry, "@s50");
    w.use(entry, name);
    int ok = w.add(rt::ui::ControlKind::Button, "?OK", "Ok");
    int cancel = w.add(rt::ui::ControlKind::Button, "?CANCEL", "Cancel");
    w.set_default(ok);
    w.open();
    // Cleared first, so that Cancel and closing the window both leave an empty name, which the
    // callers take as no answer. Ok on a blank entry ends the same way.
    CURRENTQUERY.clear();
    while (w.accept()) {
        if (w.event() != rt::Event::Accepted) continue;
        if (w.field() == ok) {
            const std::string typed = rt::CLIP(name);
            // The comparison is exact, so names differing only in case count as different. On a
            // match the window stays open with the entry selected.
            if (std::any_of(names.begin(), names.end(), [&](const auto& n) { return n.second == typed; })) {
                rt::MESSAGE("This Query name already exists!", "Error!", rt::Icon::None, rt::Button::Ok);
                w.select(entry);
                continue;
            }
            CURRENTQUERY = typed;
            break;
        }
        if (w.field() == cancel) break;
    }
    w.close();
}

// Returns 0 on every path; a successful choice shows in FILTERQ and CURRENTQUERY instead. The
// vectors names and list run in parallel, with list row n at index n - 1 in both, so a deletion
// must erase from both.
uint8_t CFILTERLIST::LOAD() {
    auto names = saved_names();
    if (names.empty() || !INIMGR) return 0;
    rt::ui::Queue list;
    for (const auto& n : names) list.push_back({n.second});
    rt::ui::Window w("Query List");
    int lb = w.add(rt::ui::ControlKind::List, "?QUERYLIST");
    w.set_format(lb, "50L(2)|M~Query Name~@s50@");
    w.from(lb, &list);
    int select = w.add(rt::ui::ControlKind::Button, "?SELECT", "Select");
    int del = w.add(rt::ui::ControlKind::Button, "?DELETE", "Delete");
    int cancel = w.add(rt::ui::ControlKind::Button, "?CANCEL", "Cancel");
    w.set_selected(lb, 1);
    w.open();
    while (w.accept()) {
        if (w.event() != rt::Event::Accepted) continue;
        const int row = w.selected(lb);
        // A double click on a name does the same as the Select button.
        const bool pick = w.field() == select || (w.field() == lb && w.keycode() == rt::Key::MouseLeft2);
        if (pick && row >= 1 && row <= int(names.size())) {
            const std::string& name = names[size_t(row - 1)].second;
            FILTERQ->clear();
            for (const auto& line : INIMGR->FetchQ(section(name), "ENTRY")) FILTERQ->push_back(row_of(line));
            CURRENTQUERY = name;
            SHOWROWS();
            break;
        }
        if (w.field() == del && row >= 1 && row <= int(names.size())) {
            if (rt::MESSAGE("Please confirm!", "Ok to delete this query?", rt::Icon::Question,
                            rt::Button::Yes | rt::Button::No, rt::Button::No) != rt::Button::Yes)
                continue;
            // The slot is the ENTRY_n number, not the list row: once slot 2 is blank, the second
            // row shown is slot 3.
            const auto [slot, name] = names[size_t(row - 1)];
            // The slot is blanked and the count left alone, so the other names keep their numbers.
            INIMGR->Update(section("QUERIES"), "ENTRY_" + std::to_string(slot), "");
            const std::string s = section(name);
            // The row count has to be read before ENTRIES is blanked below, or the loop would not
            // know how many rows to clear.
            const int rows = int(INIMGR->FetchNumber(s, "ENTRIES"));
            for (int n = 1; n <= rows; ++n) INIMGR->Update(s, "ENTRY_" + std::to_string(n), "");
            INIMGR->Update(s, "ENTRIES", "");
            names.erase(names.begin() + (row - 1));
            list.erase(list.begin() + (row - 1));
            w.refresh_list(lb);
            // Keeps the selection in range: deleting row 3 of 3 selects row 2, and deleting the
            // only row gives 0.
            w.set_selected(lb, std::min(row, int(list.size())));
            if (names.empty()) w.disable(del);
        }
        if (w.field() == cancel) break;
    }
    w.close();
    return 0;
}

// Takes "column;value", split at the first semicolon, so later semicolons stay in the value. The
// text is cut to 128 bytes before the split.
uint8_t CFILTERLIST::ONDROP(const std::string& dropped) {
    const std::string text = cut(dropped, 128);
    if (rt::CLIP(text).empty()) return 0;
    const size_t semi = text.find(';');
    if (semi == std::string::npos) return 0;
    const std::string column = text.substr(0, semi), value = text.substr(semi + 1);
    const COLFILTERQ_ENTRY* col = nullptr;
    // The loop runs to the end, so with duplicate column names the last one added is used.
    for (const auto& c : *COLFILTERQ)
        if (rt::CLIP(c.COLNAME) == rt::CLIP(column)) col = &c;
    // A drop that adds no row leaves the query as it was.
    if (!col) return 0;
    // Must come before the push, since it changes the connector of the row that is last at that
    // time.
    BEGININSERT();
    FILTERQ_ENTRY row{col->COLNAME, DEFAULTOPEONDROP.empty() ? "Equal" : DEFAULTOPEONDROP, value, "DONE"};
    if (col->COLDATATYPE == kTypeDate || col->COLDATATYPE == kTypeTime) {
        const bool date = col->COLDATATYPE == kTypeDate;
        // In SQL mode the dropped text is a formatted date or time; otherwise it is read as a
        // number. Either way the row stores it in the column's own picture.
        double v = USESQL == 1 ? rt::deformat_value(value, date ? "@d17" : "@t4") : text_number(value);
        row.VALUE = rt::CLIP(rt::FORMAT(v, col->COLPICTURE));
    }
    FILTERQ->push_back(row);
    SAVED = 0;
    SHOWROWS();
    return 0;
}

// Opens the query for one more row: "DONE" becomes "AND" and "...) DONE" becomes "...) AND", which
// keeps the closing bracket. Any other connector, such as "OR", already leads on and is left
// alone.
void CFILTERLIST::BEGININSERT() {
    if (FILTERQ->empty()) return;
    std::string& c = FILTERQ->back().CONNECTION;
    if (rt::CLIP(c) == "DONE") c = "AND";
    else if (rt::CLIP(c) == "...) DONE") c = "...) AND";
}

// Closes the query again after an abandoned insert. "...) AND" becomes "...) DONE", while "OR" or
// "AND (..." becomes plain "DONE", as neither holds a closing bracket.
void CFILTERLIST::CANCELINSERT() {
    if (FILTERQ->empty()) return;
    std::string& c = FILTERQ->back().CONNECTION;
    if (ends_query(c)) return;
    c = c.find(')') != std::string::npos ? "...) DONE" : "DONE";
}

void CFILTERLIST::DELETEROW(size_t index) {
    if (index >= FILTERQ->size()) return;
    // Copied because the row is erased before the connector is used.
    const std::string connector = (*FILTERQ)[index].CONNECTION;
    FILTERQ->erase(FILTERQ->begin() + long(index));
    // After the erase, index equals the size only if the last row was removed. Deleting the third
    // of three rows leaves size 2 and index 2, so the second row takes over the ending connector.
    if (ends_query(connector) && !FILTERQ->empty() && index == FILTERQ->size()) FILTERQ->back().CONNECTION = connector;
    SAVED = 0;
    SHOWROWS();
}

// Does nothing until a window and list exist, so rows can be changed without a display. The field
// order must match the list columns.
void CFILTERLIST::SHOWROWS() {
    if (!W || !LISTCTRL || !W->control(LISTCTRL)) return;
    rows_.clear();
    for (const auto& r : *FILTERQ) rows_.push_back({r.COLUMN, r.OPERATOR, r.VALUE, r.CONNECTION});
    W->refresh_list(LISTCTRL);
}

// ---- edit in place ----

// The editor is hidden after every row it edits; the window may be gone before it is.
EDITCLASS::~EDITCLASS() = default;

// Only stores the links; the control comes with CREATECONTROL. The address of var is kept, so the
// buffer must outlive the editor.
void EDITCLASS::INIT(rt::ui::Window& window, int32_t list, int32_t column, std::string& var) {
    W = &window;
    LISTBOXFEQ = list;
    FIELDNO = column;
    USEVAR = &var;
}

// Safe to repeat, as an existing control is left as it is. INIT has to come first because USEVAR
// is dereferenced here.
void EDITCLASS::CREATECONTROL() {
    if (FEQ || !W) return;
    FEQ = W->add(rt::ui::ControlKind::Entry, name(), {}, LISTBOXFEQ);
    W->set_picture(FEQ, "@s128");
    W->use(FEQ, *USEVAR);
    W->hide(FEQ);
}

void EDITCLASS::SETALERTS() {
    if (!W || !FEQ) return;
    // Cleared first because RUNEIP calls this for each row it edits, and the keys should not be
    // registered twice.
    W->clear_alerts(FEQ);
    for (int key : {rt::Key::Tab, rt::Key::Shift + rt::Key::Tab, rt::Key::Enter, rt::Key::Esc}) W->alert(key, FEQ);
}

void EDITCLASS::SETREADONLY(uint8_t on) {
    READONLY = on;
    if (W && FEQ) W->set_readonly(FEQ, on != 0);
}

// Rows count from 1. The display call repaints the control so that it shows the buffer loaded for
// this row.
void EDITCLASS::SHOWAT(int32_t row) {
    if (!W || !FEQ) return;
    W->set_cell(FEQ, row, FIELDNO);
    W->set_hidden(FEQ, row <= 0);
    if (row > 0) W->display(FEQ);
}

// The model cannot take a control away: the editor is hidden until it is wanted again.
void EDITCLASS::KILL() {
    if (W && FEQ && W->control(FEQ)) SHOWAT(0);
}

// Unlike the plain entry, a repeated call still does work: the control is made once, but its
// choices are rebuilt each time. Columns added after INIT therefore appear at the next edit.
void EDITDROPLISTCLASS::CREATECONTROL() {
    if (!W) return;
    if (!FEQ) {
        FEQ = W->add(rt::ui::ControlKind::DropList, name(), {}, LISTBOXFEQ);
        W->use(FEQ, *USEVAR);
        W->hide(FEQ);
    }
    // The choices as the queue holds them now.
    std::string choices;
    // The choices are joined with "|", as in "AND|OR|DONE".
    for (const auto& c : CHOICES()) choices += (choices.empty() ? "" : "|") + rt::CLIP(c);
    W->from(FEQ, choices);
}

void EDITDROPLISTCLASS::SETALERTS() { EDITCLASS::SETALERTS(); }

namespace {
// The three drop lists leave Tab to the window; Shift+Tab, Enter and Esc end or leave the row.
void alert_without_tab(rt::ui::Window* w, int32_t feq) {
    if (!w || !feq) return;
    w->clear_alerts(feq);
    for (int key : {rt::Key::Shift + rt::Key::Tab, rt::Key::Enter, rt::Key::Esc}) w->alert(key, feq);
}
}  // namespace

void TCOLEDITCLASS::SETALERTS() { alert_without_tab(W, FEQ); }
void TCONNEDITCLASS::SETALERTS() { alert_without_tab(W, FEQ); }
void TCOLOPECLASS::SETALERTS() { alert_without_tab(W, FEQ); }

void TCOLOPECLASS::CREATECONTROL() {
    // Noted before the base call, which sets FEQ, so that the format is applied only when the
    // control is first made.
    const bool made = FEQ != 0;
    EDITDROPLISTCLASS::CREATECONTROL();
    if (!made && FEQ) W->set_format(FEQ, "100L(2)|M~Operator~@s25@");
}

std::vector<std::string> TCOLOPECLASS::CHOICES() const {
    std::vector<std::string> out;
    if (COLOPEQ)
        for (const auto& op : *COLOPEQ) out.push_back(op.OPERATORUSER);
    return out;
}

// Call after INIT: TAKEEVENT ignores events until the flag is set, and the list keys are alerted
// only if the list already exists.
void CFILTERLIST::REGISTEREVENTS() {
    registered_ = true;
    if (W && LISTCTRL && W->control(LISTCTRL))
        for (int key : {rt::Key::MouseLeft2, rt::Key::Insert, rt::Key::Delete}) W->alert(key, LISTCTRL);
}

uint8_t CFILTERLIST::TAKEEVENT() {
    if (!registered_ || !W) return 0;
    const int ev = W->event(), f = W->field();
    // The second test matters before INIT, when LISTCTRL is 0 and would match an event that has no
    // field.
    if (f == LISTCTRL && f) {
        if (ev == rt::Event::PreAlertKey) return ONPREALERTKEY();
        // A double click on a row comes as its acceptance.
        if (ev == rt::Event::AlertKey || (ev == rt::Event::Accepted && W->keycode() == rt::Key::MouseLeft2))
            return ONALERTKEY();
        if (ev == rt::Event::Drop) return ONDROP(W->drop_id());
    }
    if (ev == rt::Event::Accepted && f) return ONACCEPTED();
    return 0;
}

uint8_t CFILTERLIST::ONALERTKEY() {
    const int key = W->keycode();
    const int row = W->selected(LISTCTRL);
    if (key == rt::Key::Insert) {
        INSERTLOOP();
    } else if (key == rt::Key::MouseLeft2) {
        // An empty list has no row to change, so a double click starts an insert instead.
        if (FILTERQ->empty()) INSERTLOOP();
        else if (row >= 1 && row <= int(FILTERQ->size())) EDITROW(size_t(row - 1));
    } else if (key == rt::Key::Delete) {
        if (row >= 1 && row <= int(FILTERQ->size())) DELETEROW(size_t(row - 1));
    } else {
        return 0;
    }
    SAVED = 0;
    return 0;
}

uint8_t CFILTERLIST::ONACCEPTED() {
    const int f = W->field();
    // Maps the accepted control to its list column. Control numbers left at 0 would match field 0,
    // which is why f is tested as well.
    const int column = f == COLUMNOPE ? 2 : f == CONNECTOPE ? 4 : f == VALUEENTRY ? 3 : 0;
    if (!f || !column) return 0;
    // The window's own controls for the chosen row: what they hold goes back to the row.
    const int row = W->selected(LISTCTRL);
    if (row >= 1 && row <= int(FILTERQ->size())) {
        W->update();
        FILTERQ_ENTRY& r = (*FILTERQ)[size_t(row - 1)];
        const std::string v = rt::CLIP(W->contents(f));
        (column == 2 ? r.OPERATOR : column == 4 ? r.CONNECTION : r.VALUE) = v;
        SHOWROWS();
    }
    W->select(LISTCTRL);
    return 0;
}

// Adds rows until one is completed with an ending connector or one is cancelled. A row completed
// with "AND" brings up the next blank row; one with "DONE" stops the loop.
void CFILTERLIST::INSERTLOOP() {
    for (;;) {
        BEGININSERT();
        COLEDITVAR.clear();
        COLOPEVAR.clear();
        COLVALUEVAR.clear();
        CONEDITVAR = "DONE";
        // The blank row goes in before editing because RUNEIP needs a real row to place the
        // editors over and to write into.
        FILTERQ->push_back({"", "", "", "DONE"});
        if (RUNEIP(1, FILTERQ->size() - 1) != 1) {
            // Cancelled: the new row goes, and the query ends again with the row before.
            FILTERQ->pop_back();
            CANCELINSERT();
            SHOWROWS();
            return;
        }
        if (ends_query(FILTERQ->back().CONNECTION)) return;
    }
}

// The index must be valid; ONALERTKEY checks it. The result of RUNEIP can be ignored, since a
// cancelled edit leaves the row unchanged.
void CFILTERLIST::EDITROW(size_t index) {
    const FILTERQ_ENTRY& r = (*FILTERQ)[index];
    COLEDITVAR = r.COLUMN;
    COLOPEVAR = r.OPERATOR;
    COLVALUEVAR = r.VALUE;
    CONEDITVAR = r.CONNECTION;
    RUNEIP(2, index);
    const bool last = index + 1 == FILTERQ->size();
    const bool ends = ends_query((*FILTERQ)[index].CONNECTION);
    // Restores the rule that exactly the last row ends the query. Changing the last row from
    // "DONE" to "OR" goes on to insert rows, while setting the first of three rows to "DONE"
    // erases the other two.
    if (last && !ends) INSERTLOOP();
    else if (!last && ends) {
        FILTERQ->erase(FILTERQ->begin() + long(index) + 1, FILTERQ->end());
        SHOWROWS();
    }
}

int CFILTERLIST::RUNEIP(int request, size_t index) {
    if (!W || index >= FILTERQ->size()) return 2;
    (void)request;
    EDITCLASS* editors[] = {&COLEDITCLASS, &COLOPECLASS, &COLVALUECLASS, &CONEDITCLASS};
    SHOWROWS();
    // Index counts from 0 and list rows from 1. The selection follows SHOWROWS so that the new row
    // is already in the list.
    W->set_selected(LISTCTRL, int(index) + 1);
    for (EDITCLASS* e : editors) {
        e->CREATECONTROL();
        e->SETALERTS();
        e->SHOWAT(int32_t(index) + 1);
    }
    auto at = [&](int f) {
        for (int i = 0; i < 4; ++i)
            if (editors[i]->FEQ == f) return i;
        return -1;
    };
    W->select(editors[0]->FEQ);
    int result = 0;
    // A nested accept loop: until the row is completed or left, the window's events arrive here
    // and not in TAKEEVENT.
    while (!result && W->accept()) {
        const int ev = W->event(), f = W->field(), i = at(f);
        if (ev == rt::Event::CloseWindow) {
            result = 2;  // the window closes after the row is left
        } else if (ev == rt::Event::AlertKey && i >= 0) {
            // Tab and Shift+Tab go round the four editors: from index 3, (3 + 1) % 4 gives 0, and
            // from 0, (0 + 3) % 4 gives 3.
            const int key = W->keycode();
            if (key == rt::Key::Enter) result = 1;
            else if (key == rt::Key::Esc) result = 2;
            else if (key == rt::Key::Tab) W->select(editors[(i + 1) % 4]->FEQ);
            else if (key == rt::Key::Shift + rt::Key::Tab) W->select(editors[(i + 3) % 4]->FEQ);
        }
    }
    // accept ended without a decision, which counts as cancelled.
    if (!result) result = 2;
    if (result == 1) {
        // Brings the text still on screen into the buffers before they are copied to the row;
        // otherwise the field being typed in could be missed.
        W->update();
        (*FILTERQ)[index] = {rt::CLIP(COLEDITVAR), rt::CLIP(COLOPEVAR), rt::CLIP(COLVALUEVAR), rt::CLIP(CONEDITVAR)};
    }
    // The editors are hidden after either result. The list gets the focus back only if the window
    // is still open.
    for (EDITCLASS* e : editors) e->SHOWAT(0);
    SHOWROWS();
    if (W->is_open()) W->select(LISTCTRL);
    return result;
}
