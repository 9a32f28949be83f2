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

bool ends_query(const std::string& connector) { return upper_bytes(connector).find("DONE") != std::string::npos; }

std::string cut(const std::string& s, size_t n) { return s.substr(0, std::min(s.size(), n)); }

}  // namespace

CFILTERLIST::CFILTERLIST()
    : COLQ(std::make_unique<std::vector<std::string>>()),
      CONNECTOPEQ(std::make_unique<std::vector<std::string>>()),
      COLOPEQ(std::make_unique<std::vector<COLOPEQ_ENTRY>>()),
      COLOPEEXQ(std::make_unique<std::vector<COLOPEEXQ_ENTRY>>()) {
    COLOPEQREF = COLOPEQ.get();
    COLOPEEXQREF = COLOPEEXQ.get();
    ISNEW = 1;
}

CFILTERLIST::~CFILTERLIST() = default;

void CFILTERLIST::INIT(int32_t list_control, rt::ui::Window& window) {
    LISTCTRL = list_control;
    W = &window;
    FILLCONNECTOPE();
    FILLCOLOPE(USESQL == 1 ? DEFAULTOPESQL() : DEFAULTOPEFILTER());
    FILLCOLOPEEX(USESQL == 1 ? DEFAULTOPEEXSQL() : DEFAULTOPEEXFILTER());
}

uint8_t CFILTERLIST::INITINI(const std::string& name, int32_t storage) {
    owned_ini_ = std::make_unique<abc::INIClass>();
    owned_ini_->Init(name, storage);
    INIMGR = owned_ini_.get();
    DISPOSEINI = 1;
    return 1;
}

void CFILTERLIST::INITINI(abc::INIClass& settings) {
    owned_ini_.reset();
    INIMGR = &settings;
    DISPOSEINI = 0;
}

void CFILTERLIST::FILLCONNECTOPE() {
    for (const char* c : {"AND", "AND (...", "...) AND", "OR", "OR (...", "...) OR", "DONE", "...) DONE"})
        CONNECTOPEQ->push_back(c);
}

void CFILTERLIST::FILLCOLOPE(const TDEFAULTOPE& table) {
    for (const auto& e : table.ENTRIES) {
        COLOPEQ_ENTRY op{cut(e.NAME, 25), cut(e.TEMPLATE, 100)};
        if (op.OPERATOR == "[COL] = [VAL]") DEFAULTOPEONDROP = op.OPERATORUSER;
        auto at = std::upper_bound(COLOPEQ->begin(), COLOPEQ->end(), op,
                                   [](const auto& a, const auto& b) { return a.OPERATORUSER < b.OPERATORUSER; });
        COLOPEQ->insert(at, std::move(op));
    }
}

void CFILTERLIST::FILLCOLOPEEX(const TDEFAULTOPE& table) {
    for (const auto& e : table.ENTRIES) {
        COLOPEEXQ_ENTRY op{e.TYPE, cut(e.NAME, 25), cut(e.TEMPLATE, 100)};
        auto at = std::upper_bound(COLOPEEXQ->begin(), COLOPEEXQ->end(), op,
                                   [](const auto& a, const auto& b) { return a.OPERATORUSER < b.OPERATORUSER; });
        COLOPEEXQ->insert(at, std::move(op));
    }
}

void CFILTERLIST::ADDCOL(const std::string& name, const std::string& name_in_text, int32_t type,
                         const std::string& picture, uint8_t case_sensitive) {
    COLFILTERQ->push_back({cut(name, 25), name_in_text, type, cut(picture, 25), case_sensitive});
    COLQ->push_back(cut(name, 25));
}

std::string CFILTERLIST::GETFILTER() { return GENERATEFILTER() == 1 ? SQLFILTERSTR : std::string(); }

void CFILTERLIST::RESET() {
    CFILTERBASE::RESET();
    COLEDITVAR.clear();
    COLOPEVAR.clear();
    COLVALUEVAR.clear();
    CONEDITVAR = "DONE";
    CURRENTQUERY.clear();
}

std::string CFILTERLIST::section(const std::string& tail) const {
    return rt::CLIP(APPNAME) + "_" + rt::CLIP(PROCNAME) + "_" + tail;
}

std::string CFILTERLIST::row_text(const FILTERQ_ENTRY& row) {
    std::string out;
    for (const std::string* f : {&row.COLUMN, &row.OPERATOR, &row.VALUE, &row.CONNECTION}) {
        std::string v = rt::CLIP(*f);
        if (!out.empty() || f != &row.COLUMN) out += ",";
        out += v.find(',') != std::string::npos ? "[" + v + "]" : v;
    }
    return out;
}

FILTERQ_ENTRY CFILTERLIST::row_of(const std::string& text) {
    std::vector<std::string> parts;
    std::string cur;
    bool bracket = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '[' && cur.empty() && !bracket && text.find(']', i) != std::string::npos) bracket = true;
        else if (c == ']' && bracket && (i + 1 == text.size() || text[i + 1] == ',')) bracket = false;
        else if (c == ',' && !bracket) parts.push_back(cur), cur.clear();
        else cur += c;
    }
    parts.push_back(cur);
    parts.resize(4);
    return {parts[0], parts[1], parts[2], parts[3]};
}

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
    if (!ends_query(FILTERQ->back().CONNECTION)) {
        rt::MESSAGE("Query is not terminated by 'DONE' or '...) DONE'", "Error!", rt::Icon::None, rt::Button::Ok);
        return;
    }
    if (rt::CLIP(CURRENTQUERY).empty()) ASKQUERYNAME();
    if (rt::CLIP(CURRENTQUERY).empty() || !INIMGR) return;
    const std::string s = section(rt::CLIP(CURRENTQUERY));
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
    CURRENTQUERY.clear();
    while (w.accept()) {
        if (w.event() != rt::Event::Accepted) continue;
        if (w.field() == ok) {
            const std::string typed = rt::CLIP(name);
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
        const bool pick = w.field() == select || (w.field() == lb && w.keycode() == rt::Key::MouseLeft2);
        if (pick && row >= 1 && row <= int(names.size())) {
            const std::string& name = names[size_t(row - 1)].second;
            FILTERQ->clear();
            for (const auto& line : INIMGR->FetchQ(section(name), "ENTRY")) FILTERQ->push_back(row_of(line));
            CURRENTQUERY = name;
            break;
        }
        if (w.field() == del && row >= 1 && row <= int(names.size())) {
            if (rt::MESSAGE("Please confirm!", "Ok to delete this query?", rt::Icon::Question,
                            rt::Button::Yes | rt::Button::No, rt::Button::No) != rt::Button::Yes)
                continue;
            const auto [slot, name] = names[size_t(row - 1)];
            INIMGR->Update(section("QUERIES"), "ENTRY_" + std::to_string(slot), "");
            const std::string s = section(name);
            const int rows = int(INIMGR->FetchNumber(s, "ENTRIES"));
            for (int n = 1; n <= rows; ++n) INIMGR->Update(s, "ENTRY_" + std::to_string(n), "");
            INIMGR->Update(s, "ENTRIES", "");
            names.erase(names.begin() + (row - 1));
            list.erase(list.begin() + (row - 1));
            w.refresh_list(lb);
            w.set_selected(lb, std::min(row, int(list.size())));
            if (names.empty()) w.disable(del);
        }
        if (w.field() == cancel) break;
    }
    w.close();
    return 0;
}

uint8_t CFILTERLIST::ONDROP(const std::string& dropped) {
    const std::string text = cut(dropped, 128);
    if (rt::CLIP(text).empty()) return 0;
    const size_t semi = text.find(';');
    if (semi == std::string::npos) return 0;
    const std::string column = text.substr(0, semi), value = text.substr(semi + 1);
    const COLFILTERQ_ENTRY* col = nullptr;
    for (const auto& c : *COLFILTERQ)
        if (rt::CLIP(c.COLNAME) == rt::CLIP(column)) col = &c;
    // A drop that adds no row leaves the query as it was.
    if (!col) return 0;
    BEGININSERT();
    FILTERQ_ENTRY row{col->COLNAME, DEFAULTOPEONDROP.empty() ? "Equal" : DEFAULTOPEONDROP, value, "DONE"};
    if (col->COLDATATYPE == kTypeDate || col->COLDATATYPE == kTypeTime) {
        const bool date = col->COLDATATYPE == kTypeDate;
        double v = USESQL == 1 ? rt::deformat_value(value, date ? "@d17" : "@t4") : text_number(value);
        row.VALUE = rt::CLIP(rt::FORMAT(v, col->COLPICTURE));
    }
    FILTERQ->push_back(row);
    SAVED = 0;
    return 0;
}

void CFILTERLIST::BEGININSERT() {
    if (FILTERQ->empty()) return;
    std::string& c = FILTERQ->back().CONNECTION;
    if (rt::CLIP(c) == "DONE") c = "AND";
    else if (rt::CLIP(c) == "...) DONE") c = "...) AND";
}

void CFILTERLIST::CANCELINSERT() {
    if (FILTERQ->empty()) return;
    std::string& c = FILTERQ->back().CONNECTION;
    if (ends_query(c)) return;
    c = c.find(')') != std::string::npos ? "...) DONE" : "DONE";
}

void CFILTERLIST::DELETEROW(size_t index) {
    if (index >= FILTERQ->size()) return;
    const std::string connector = (*FILTERQ)[index].CONNECTION;
    FILTERQ->erase(FILTERQ->begin() + long(index));
    if (ends_query(connector) && !FILTERQ->empty() && index == FILTERQ->size()) FILTERQ->back().CONNECTION = connector;
    SAVED = 0;
}
