/*
 * Turns the values a user types for a set of fields into a filter, in two forms: text in the
 * filter language and a function that tests the current record. Both read the items' values
 * through parse_query_value, so operators and wildcards are split off the same way. Ask edits
 * copies of those values in a window built from the items and stores them on completion; the
 * filters have to be fetched again after that.
 */
#include "platform/abc/window/query.h"

#include "platform/abc/data/record.h"
#include "platform/abc/window/window_manager.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace abc {
namespace {

bool is_upper_expr(const std::string& e) { return rt::UPPER(e).rfind("UPPER(", 0) == 0; }

// "UPPER(CUS:LName)" -> "CUS:LName"
std::string field_of(const std::string& e) {
    std::string f = rt::trim(e);
    // Drops the six characters of "UPPER(" and the closing parenthesis: of the 16 characters in
    // UPPER(CUS:LName), the 9 from index 6 remain.
    if (is_upper_expr(f) && f.back() == ')') f = rt::trim(f.substr(6, f.size() - 7));
    return f;
}

// Text as a quoted literal of the filter language: quotes doubled.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        // A single quote inside the text would end the literal early; O'Neil becomes 'O''Neil'.
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

}  // namespace

QueryCondition parse_query_value(const std::string& value) {
    std::string v = rt::trim(value);
    // Two-character operators come before their one-character beginnings. Were ">" tried first,
    // ">=5" would split into ">" and "=5". An operator also rules out wildcards: "=Smi*" looks for
    // the asterisk itself.
    for (const char* op : {"<>", ">=", "<=", "=", ">", "<"}) {
        std::string o = op;
        if (v.rfind(o, 0) == 0) return {o, rt::trim(v.substr(o.size()))};
    }
    // Both "*mit" and "*mit*" mean contains "mit", while "Smi*" below means begins with "Smi". A
    // lone "*" is too short for either and is compared as plain text.
    if (v.size() > 1 && v.front() == '*') {
        std::string rest = v.substr(1);
        if (!rest.empty() && rest.back() == '*') rest.pop_back();
        return {"contains", rest};
    }
    if (v.size() > 1 && v.back() == '*') return {"begins", v.substr(0, v.size() - 1)};
    return {"=", v};
}

bool query_matches(const std::string& field, const QueryCondition& c, bool nocase) {
    std::string a = rt::trim(field), b = c.operand;
    if (nocase) {
        a = rt::UPPER(a);
        b = rt::UPPER(b);
    }
    if (c.op == "begins") return a.compare(0, b.size(), b) == 0;
    if (c.op == "contains") return a.find(b) != std::string::npos;
    int cmp;
    // Compared as numbers when both sides are numeric, so 10 is greater than 9; as text "10" would
    // sort before "9". If either side is not numeric, both are compared as text.
    if (rt::NUMERIC(a) && rt::NUMERIC(b)) {
        double x = rt::to_number(a), y = rt::to_number(b);
        cmp = x < y ? -1 : x > y ? 1 : 0;
    } else {
        cmp = a.compare(b);
        cmp = cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
    }
    if (c.op == "=") return cmp == 0;
    if (c.op == "<>") return cmp != 0;
    if (c.op == ">") return cmp > 0;
    if (c.op == "<") return cmp < 0;
    if (c.op == ">=") return cmp >= 0;
    if (c.op == "<=") return cmp <= 0;
    return false;
}

void QueryClass::Init(const std::string& family, ErrorClass* errors) {
    Family = family;
    errors_ = errors;
}

void QueryClass::AddItem(const std::string& expression, const std::string& title, const std::string& picture,
                         std::function<std::string()> value) {
    items_.push_back({expression, title, picture, {}, std::move(value)});
}

void QueryClass::Bind(const rt::file::FileDecl& decl, void* record) {
    decl_ = &decl;
    record_ = record;
}

// Sets each item that has this title; an unknown title changes nothing.
void QueryClass::SetLimit(const std::string& title, const std::string& value) {
    for (auto& i : items_)
        if (i.title == title) i.value = value;
}

void QueryClass::Reset() {
    for (auto& i : items_) i.value.clear();
}

// An item's own function comes before the bound record. The result is empty when nothing is bound,
// the prefix belongs to another file or the field is unknown, so callers must test it before
// calling.
std::function<std::string()> QueryClass::reader(const Item& item) const {
    if (item.read) return item.read;
    if (!decl_ || !record_) return {};
    std::string f = field_of(item.expression);
    size_t colon = f.find(':');
    std::string name = colon == std::string::npos ? f : f.substr(colon + 1);
    if (colon != std::string::npos && rt::UPPER(f.substr(0, colon)) != rt::UPPER(decl_->prefix)) return {};
    const rt::file::FieldDecl* fd = find_field(*decl_, name);
    if (!fd) return {};
    void* rec = record_;
    // The field is read at the time of the call, so one function serves every record loaded into
    // the buffer. It holds plain pointers: the record and the field declaration must outlive it.
    return [fd, rec] {
        FieldValue v = get_field(*fd, rec);
        return v.text ? v.str : rt::number_text(v.number);
    };
}

std::string QueryClass::GetFilterText() const {
    std::string out;
    for (const auto& i : items_) {
        if (rt::trim(i.value).empty()) continue;
        QueryCondition c = parse_query_value(i.value);
        // The field side is in upper case under UPPER(), so the operand has to be too, or "smith"
        // could not match.
        std::string operand = is_upper_expr(i.expression) ? rt::UPPER(c.operand) : c.operand;
        // Numbers stay unquoted except against an UPPER() expression, which yields text. Value
        // ">=100" on CUS:CustomerNo gives "(CUS:CustomerNo >= 100)".
        std::string lit = rt::NUMERIC(operand) && !is_upper_expr(i.expression) ? operand : quoted(operand);
        std::string part;
        // INSTRING returns the position of the match, so 1 means the field begins with the operand
        // and above 0 means it occurs somewhere.
        if (c.op == "begins") part = "INSTRING(" + quoted(operand) + "," + i.expression + ",1,1) = 1";
        else if (c.op == "contains") part = "INSTRING(" + quoted(operand) + "," + i.expression + ",1,1) > 0";
        else part = i.expression + " " + c.op + " " + lit;
        out += (out.empty() ? "" : " AND ") + ("(" + part + ")");
    }
    return out;
}

std::function<bool()> QueryClass::Filter() const {
    std::vector<std::pair<std::function<std::string()>, std::pair<QueryCondition, bool>>> tests;
    for (const auto& i : items_) {
        if (rt::trim(i.value).empty()) continue;
        auto read = reader(i);
        // An item with no readable field adds no test, so it does not reject records here.
        if (!read) continue;
        tests.push_back({read, {parse_query_value(i.value), is_upper_expr(i.expression)}});
    }
    // No conditions gives an empty function, which must not be called.
    if (tests.empty()) return nullptr;
    // The parsed conditions are copied into the function, so later changes to the items do not
    // affect a filter already handed out.
    return [tests] {
        for (const auto& [read, cond] : tests)
            if (!query_matches(read(), cond.first, cond.second)) return false;
        return true;
    };
}

bool QueryClass::Ask() {
    rt::ui::Window w(Caption);
    using K = rt::ui::ControlKind;
    std::vector<int> entries;
    std::vector<std::string> values;
    values.reserve(items_.size());
    for (size_t n = 0; n < items_.size(); ++n) {
        std::string id = "?QBE" + std::to_string(n + 1);
        w.add(K::Prompt, id + ":PROMPT", items_[n].title + ":");
        int e = w.add(K::Entry, id);
        w.edit(e)->max_chars = 40;  // operators and wildcards need room beyond the field's picture
        values.push_back(items_[n].value);
        entries.push_back(e);
    }
    // Bound only once the vector has its final size: the entries work on these strings directly,
    // and growing the vector would move them.
    for (size_t n = 0; n < items_.size(); ++n) w.use(entries[n], values[n]);
    int ok = w.add(K::Button, "?QBE:OK", "&OK");
    int clear = w.add(K::Button, "?QBE:CLEAR", "C&lear");
    int cancel = w.add(K::Button, "?QBE:CANCEL", "Cancel");
    w.set_default(ok);
    w.set_role(ok, rt::ui::ButtonRole::Ok);
    w.set_role(cancel, rt::ui::ButtonRole::Cancel);
    if (!QkIcon.empty()) w.set_icon(ok, QkIcon);

    struct Form : WindowManager {
        int ok = 0, clear = 0;
        std::vector<std::string>* values = nullptr;
        Level TakeAccepted() override {
            int f = window().field();
            if (f == ok || f == clear) {
                // OK first brings the entries' text into the bound strings. Clear empties the
                // strings without that step, which would bring the old text back. Both complete
                // the form, so Clear stores blank values and thereby removes the conditions.
                if (f == clear)
                    for (auto& v : *values) v.clear();
                else
                    Update();
                Response = Response::Completed;
                return Level::Fatal;
            }
            return WindowManager::TakeAccepted();
        }
    } form;
    form.ok = ok;
    form.clear = clear;
    form.values = &values;
    form.SetWindow(w);
    form.AddItem(cancel, Response::Cancelled);
    if (form.Run() != Response::Completed) return false;
    // Reached only on completion; a cancelled form leaves the items' earlier values in force.
    for (size_t n = 0; n < items_.size(); ++n) items_[n].value = values[n];
    return true;
}

}  // namespace abc
