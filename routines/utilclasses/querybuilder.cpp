/*
 * Turns filter rows into one condition by filling operator templates. GENERATEFILTER walks the
 * rows, finds the operator and column of each, has condition fill the template and joins the
 * results with the rows' connectors. Meanwhile the values stand in a Work as numbered marks, so
 * typed text is not searched for placeholders; finish then writes them as bound "?"s or as
 * literals, depending on USESQL. INVALIDVALUE is shared by these steps and must be empty when
 * condition is entered. The four functions at the end supply default templates, plain ones and
 * ones by column type.
 */
#include "routines/utilclasses/querybuilder.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/dialogs.h"
#include "routines/utilclasses/strings.h"

using namespace utilclasses;

namespace {

// Each "Not" name maps to the complementary operator, so "Not Greater Than" is "<=" and no NOT is
// written. The plain default tables list the names in this order.
const char* const kComparisons[][2] = {
    {"Equal", "="},           {"Not Equal", "<>"},           {"Greater Than", ">"}, {"Not Greater Than", "<="},
    {"Less Than", "<"},       {"Not Less Than", ">="},       {"Greater or Equal", ">="},
    {"Not Greater or Equal", "<"}, {"Less or Equal", "<="},  {"Not Less or Equal", ">"}};

// A name outside the table falls back to "=", so a comparison added to the order lists of the
// typed tables must be added to kComparisons too.
const char* comparison(const char* name) {
    for (const auto& c : kComparisons)
        if (std::string_view(c[0]) == name) return c[1];
    return "=";
}

// Texts the tables keep alive for the process.
const char* keep(std::string s) {
    // Table entries hold bare char pointers, so the texts must not move. When the vector grows it
    // moves its unique_ptrs while the strings stay put; a vector of strings would move short texts
    // stored inside the string objects.
    static std::vector<std::unique_ptr<std::string>> kept;
    kept.push_back(std::make_unique<std::string>(std::move(s)));
    return kept.back()->c_str();
}

// Dates and times count as text: their values are quoted, or bound as text, without the number
// check.
bool is_text_type(int32_t type) { return type == kTypeDate || type == kTypeTime || type == kTypeString; }

// A number as a value must be one: blanks around, a sign, digits and one decimal point.
std::optional<std::string> number_text(std::string_view value) {
    std::string v = rt::trim(value);
    size_t i = (!v.empty() && (v[0] == '-' || v[0] == '+')) ? 1 : 0;
    bool digits = false, point = false;
    for (size_t k = i; k < v.size(); ++k) {
        if (std::isdigit(static_cast<unsigned char>(v[k]))) digits = true;
        else if (v[k] == '.' && !point) point = true;
        else return std::nullopt;
    }
    // A lone "-" or "." passes the loop but has no digit. "-12.50", ".5" and "5." are accepted;
    // "1e5" and "1,000" are stopped in the loop.
    if (!digits) return std::nullopt;
    return v;
}

// Finds a placeholder without regard to case.
size_t find_token(const std::string& text, std::string_view token, size_t from = 0) {
    // The position is found in the upper-cased copy but used on the original, so upper_bytes has
    // to keep the number of bytes or replacements would land in the wrong place.
    return upper_bytes(text).find(upper_bytes(token), from);
}

std::string doubled_quotes(std::string_view s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

// "50%_" becomes "50\%\_". The backslash is escaped too, or a typed one would change the meaning
// of the character after it. finish adds the matching ESCAPE clause.
std::string like_escaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A value already written as a literal ('O''Brien'): its text, else nullopt.
std::optional<std::string> literal_text(std::string_view v) {
    if (v.size() < 2 || v.front() != '\'' || v.back() != '\'') return std::nullopt;
    std::string out;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        if (v[i] == '\'') {
            // The second quote of a pair must not be the closing one: in 'a'' the last quote ends
            // the literal, the one before it stands alone, and the value is not taken as a
            // literal.
            if (i + 2 < v.size() && v[i + 1] == '\'') {
                out += '\'';
                ++i;
                continue;
            }
            return std::nullopt;
        }
        out += v[i];
    }
    return out;
}

// The column's picture for reading values: the part before the separator of "DATETIME".
std::string reading_picture(const COLFILTERQ_ENTRY& c) {
    std::string pic = rt::CLIP(c.COLPICTURE);
    size_t at = upper_bytes(pic).find("DATETIME");
    // The character before the word goes with it: in "@d10 DATETIME" the word is at 5, and the
    // first 4 characters, "@d10", remain. A picture that starts with the word gives an empty one.
    if (at != std::string::npos) pic = pic.substr(0, at > 0 ? at - 1 : 0);
    return pic;
}

}  // namespace

// The text being built: values stand in it as marks ("\x01" n "\x02") until the end, where
// each becomes a "?" (SQL) or one literal (filter).
struct CFILTERBASE::Work {
    struct Value {
        std::string text;
        bool number = false;
    };
    std::string text;
    std::vector<Value> values;
    std::string invalid;

    // Only the value's index enters the text: the first value is "0" between the two mark bytes. A
    // value that contains "[VAL]" or a quote therefore cannot disturb the later replacements.
    std::string mark(std::string text_value, bool number) {
        values.push_back({std::move(text_value), number});
        return "\x01" + std::to_string(values.size() - 1) + "\x02";
    }
    // A number mark, or nothing (and the reason kept) when the value is not a number.
    std::string number_mark(std::string_view value) {
        auto n = number_text(value);
        if (!n) {
            if (invalid.empty()) invalid = "Not a number: " + rt::trim(value);
            return {};
        }
        return mark(*n, true);
    }
    // The callback runs once for each occurrence, so a template with two [VAL] gets two marks and
    // two binds. The search goes on after the inserted text, so a replacement that contains the
    // token is not expanded again.
    void replace_all(std::string_view token, const std::function<std::string()>& with) {
        for (size_t at = find_token(text, token); at != std::string::npos; at = find_token(text, token, at)) {
            std::string w = with();
            text.replace(at, token.size(), w);
            at += w.size();
        }
    }

    // Reads the text from left to right, so the binds follow the order of the "?"s even where the
    // marks were numbered in another order.
    std::string finish(bool sql, std::vector<BOUNDVALUE>& binds) const {
        std::string out;
        auto value_at = [&](size_t& i) -> const Value& {
            size_t end = text.find('\x02', i);
            size_t n = std::stoul(text.substr(i + 1, end - i - 1));
            // Left on the closing mark byte; the loop of the caller steps past it.
            i = end;
            return values[n];
        };
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\x01') {
                const Value& v = value_at(i);
                if (sql) {
                    out += "?";
                    binds.push_back({v.text, v.number});
                } else {
                    out += v.number ? v.text : "'" + doubled_quotes(v.text) + "'";
                }
                continue;
            }
            if (c != '\'') {
                out += c;
                continue;
            }
            // A literal of the template: raw unless a value stands in it.
            const bool like = upper_bytes(rt::CLIP(out)).ends_with("LIKE");
            // raw repeats the literal as the template writes it, while content holds its text with
            // doubled quotes undone, which is the form a bound value needs.
            std::string raw = "'", content;
            bool has_value = false;
            size_t j = i + 1;
            for (; j < text.size(); ++j) {
                if (text[j] == '\'') {
                    if (j + 1 < text.size() && text[j + 1] == '\'') {
                        raw += "''";
                        content += '\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                if (text[j] == '\x01') {
                    const Value& v = value_at(j);
                    has_value = true;
                    // Only a LIKE pattern gets escapes; after "=" a "%" is an ordinary character,
                    // and a backslash before it would become part of the value.
                    content += sql ? (like ? like_escaped(v.text) : v.text) : doubled_quotes(v.text);
                    continue;
                }
                raw += text[j];
                content += text[j];
            }
            i = j;
            if (!has_value) {
                out += raw + (j < text.size() ? "'" : "");
            } else if (sql) {
                // The whole literal, quotes included, becomes one "?", since a "?" inside quotes
                // would be plain text. With the value 50%, "NAME LIKE '[VAL]%'" gives "NAME LIKE ?
                // ESCAPE '\'" and binds "50\%%".
                out += "?";
                binds.push_back({content, false});
                if (like) out += " ESCAPE '\\'";
            } else {
                out += "'" + content + "'";
            }
        }
        return out;
    }
};

CFILTERBASE::CFILTERBASE()
    : FILTERQ(std::make_unique<std::vector<FILTERQ_ENTRY>>()),
      COLFILTERQ(std::make_unique<std::vector<COLFILTERQ_ENTRY>>()) {}

// Only the rows go. The columns stay, and so does the last built condition until the next
// GENERATEFILTER.
void CFILTERBASE::RESET() {
    FILTERQ->clear();
    SAVED = 0;
    ISNEW = 1;
}

void CFILTERBASE::SETCASESENSITIVE(uint8_t flag) {
    for (auto& c : *COLFILTERQ) c.CASESENSITIVE = flag;
}

// With the plain SQL templates, NAME Equal Smith with connector AND, then AGE Greater Than 30 with
// connector DONE, give "( NAME = ? AND AGE > ?)". The binds are SMITH, in upper case unless the
// column is case sensitive, and the number 30. Clipping before each join keeps the parts one blank
// apart.
uint8_t CFILTERBASE::GENERATEFILTER() {
    SQLFILTERSTR.clear();
    SQLFILTERVALUES.clear();
    INVALIDVALUE.clear();
    if (FILTERQ->empty()) return 0;
    // Without DONE on the last row the query is unfinished. INVALIDVALUE stays empty here, as it
    // does with no rows, which tells this 0 from a refused value.
    if (upper_bytes(FILTERQ->back().CONNECTION).find("DONE") == std::string::npos) {
        if (COPYTOCB == 1) rt::SETCLIPBOARD(SQLFILTERSTR);
        return 0;
    }
    std::string text = "(";
    std::vector<BOUNDVALUE> binds;
    for (const auto& row : *FILTERQ) {
        // With doubled names the last operator wins, as its loop has no break, but the first
        // column. Names are compared with regard to case and without trailing blanks.
        const COLOPEQ_ENTRY* op = nullptr;
        if (COLOPEQREF)
            for (const auto& o : *COLOPEQREF)
                if (rt::CLIP(o.OPERATORUSER) == rt::CLIP(row.OPERATOR)) op = &o;
        const COLFILTERQ_ENTRY* col = nullptr;
        if (op)
            for (const auto& c : *COLFILTERQ)
                if (rt::CLIP(c.COLNAME) == rt::CLIP(row.COLUMN)) {
                    col = &c;
                    break;
                }
        if (op && col) {
            text = rt::CLIP(text) + " " + condition(row, *col, *op, binds);
            // binds is still local, so the values of earlier rows are dropped with it and both
            // results stay empty.
            if (!INVALIDVALUE.empty()) return 0;
        }
        // The dots stand for the condition and are not written: "...) AND" adds " ) AND", and "AND
        // (..." adds " AND (". "...) DONE" is tested before the general leading dots, which would
        // write the word DONE into the condition.
        std::string conn = rt::CLIP(row.CONNECTION);
        if (conn == "...) DONE") text = rt::CLIP(text) + " )";
        else if (conn == "DONE") {
        } else if (conn.starts_with("...")) text = rt::CLIP(text) + " " + conn.substr(3);
        else if (size_t dots = conn.find("..."); dots != std::string::npos)
            text = rt::CLIP(text) + " " + conn.substr(0, dots);
        else text = rt::CLIP(text) + " " + conn;
    }
    // Closes the bracket opened before the first row. It keeps rows joined by OR together when the
    // result is combined with another condition.
    text = rt::CLIP(text) + ")";
    // A condition cut short would select other records than asked: it is refused whole.
    if (text.size() > kTextLimit) {
        INVALIDVALUE = "The query is too long.";
        return 0;
    }
    SQLFILTERSTR = text;
    SQLFILTERVALUES = std::move(binds);
    if (COPYTOCB == 1) rt::SETCLIPBOARD(SQLFILTERSTR);
    return 1;
}

// An old INVALIDVALUE would make condition answer "", so it is cleared first. SQLFILTERSTR is left
// alone, while SQLFILTERVALUES then holds the values of this one condition.
std::string CFILTERBASE::PARSEANDREPLACE(const FILTERQ_ENTRY& row, const COLFILTERQ_ENTRY& column,
                                         const COLOPEQ_ENTRY& op) {
    SQLFILTERVALUES.clear();
    INVALIDVALUE.clear();
    return condition(row, column, op, SQLFILTERVALUES);
}

// Brackets, commas and quotes all end a token, and empty pieces are dropped: "('SMITH','JONES')"
// gives SMITH and JONES, returned as two marks with a comma between, which finish writes as "?,?"
// in SQL. One bad token empties the whole set and leaves the reason in w.invalid.
std::string CFILTERBASE::set_marks(Work& w, std::string_view values, int32_t type, std::string_view picture,
                                   bool upper) {
    const bool sql = USESQL == 1;
    // A blank also ends a token, except for dates and times in SQL, where a value written with
    // blanks would otherwise be read as several.
    const bool blank_splits = !(sql && (type == kTypeDate || type == kTypeTime));
    std::vector<std::string> tokens;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) tokens.push_back(cur.substr(0, std::min<size_t>(cur.size(), 25)));
        cur.clear();
    };
    for (char c : values) {
        if (c == '(' || c == ')' || c == ',' || c == '\'' || (c == ' ' && blank_splits)) flush();
        else cur += c;
    }
    flush();
    std::string out;
    const std::string date_pic = picture.empty() ? std::string("@d10") : std::string(picture);
    for (auto& t : tokens) {
        std::string token = rt::trim(t);
        if (token.empty()) continue;
        std::string m;
        // Until a first condition has set current_column_ there is no picture to read with, and
        // the token is kept as typed. A date is written with the picture asked for, a time with
        // "@t04" whatever was asked.
        if (sql && (type == kTypeDate || type == kTypeTime) && current_column_) {
            auto v = rt::try_deformat(token, reading_picture(*current_column_));
            if (!v) {
                if (w.invalid.empty()) w.invalid = "Not a valid value: " + token;
                return {};
            }
            m = w.mark(rt::CLIP(rt::FORMAT(*v, type == kTypeDate ? date_pic : std::string("@t04"))), false);
        } else if (is_text_type(type)) {
            m = w.mark(upper ? upper_bytes(token) : token, false);
        } else {
            m = w.number_mark(token);
            if (m.empty()) return {};
        }
        out += (out.empty() ? "" : ",") + m;
    }
    return out;
}

// "(1,2 3)" for a number type gives "1,2,3". The Work is local, so a bad token yields "" without
// setting INVALIDVALUE. Text keeps its case here, unlike in condition.
std::string CFILTERBASE::GENERATESET(std::string_view values, int32_t type, std::string_view picture) {
    Work w;
    w.text = set_marks(w, values, type, picture, false);
    // Written as literals, whatever the mode, for a caller that shows or stores the list.
    std::vector<BOUNDVALUE> ignore;
    std::string out = w.finish(false, ignore);
    return out.substr(0, std::min(out.size(), kTextLimit));
}

// Fills the template in a fixed order: the column, the sets, values with a [PIC], then [V1], [V2]
// and [VAL]. The [PIC] step has to precede the plain ones, which would otherwise take its value
// tokens and write them as typed. A range without two values returns "" with INVALIDVALUE still
// empty, so the row adds no condition and the build goes on.
std::string CFILTERBASE::condition(const FILTERQ_ENTRY& row, const COLFILTERQ_ENTRY& column,
                                   const COLOPEQ_ENTRY& op, std::vector<BOUNDVALUE>& binds) {
    current_column_ = column;
    const bool sql = USESQL == 1;
    const bool upper = column.CASESENSITIVE != 1;
    const int32_t type = column.COLDATATYPE;
    const std::string value = rt::CLIP(row.VALUE.substr(0, std::min<size_t>(row.VALUE.size(), 128)));
    Work w;
    w.text = op.OPERATOR;
    // A template for this operator and the column's type replaces the plain one, and the first
    // match wins. Types without an entry keep the plain template.
    if (COLOPEEXQREF)
        for (const auto& t : *COLOPEEXQREF)
            if (rt::CLIP(t.OPERATORUSER) == rt::CLIP(row.OPERATOR) && t.COLDATATYPE == type) {
                w.text = t.OPERATOR;
                break;
            }
    // Cut before filling, so a longer template loses its end. The longest default, "Not Between"
    // for an SQL date or time, has 81 characters.
    w.text = w.text.substr(0, std::min<size_t>(w.text.size(), 100));

    const std::string name = rt::CLIP(column.COLNAME_SQL);
    // In filter mode a string column with flag 0 is wrapped in upper(), to meet the value, which
    // is put in upper case below.
    w.replace_all("[COL]", [&] { return !sql && type == kTypeString && column.CASESENSITIVE == 0 ? "upper(" + name + ") " : name; });
    w.replace_all("[MV]", [&] { return set_marks(w, value, type, {}, upper); });
    // The picture lies between the comma and the bracket: for "[MV,@d6]" at 0 the bracket is at 7,
    // and 3 characters from 4 give "@d6". Without a closing bracket the rest is left as it is.
    for (size_t at = find_token(w.text, "[MV,"); at != std::string::npos; at = find_token(w.text, "[MV,", at)) {
        size_t close = w.text.find(']', at);
        if (close == std::string::npos) break;
        std::string pic = rt::trim(w.text.substr(at + 4, close - at - 4)).substr(0, 24);
        std::string marks = set_marks(w, value, type, pic, upper);
        w.text.replace(at, close - at + 1, marks);
        at += marks.size();
    }

    // "[PIC,pic]" before a value token: the token's value is read with the column's picture
    // and written with that one.
    struct Pic {
        size_t pos;
        std::string picture, token;
    };
    std::vector<Pic> pics;
    // Each [PIC] is erased and the place where its value token then starts is kept: "'[PIC,
    // @d10][VAL]'" leaves "'[VAL]'" and position 1. Later erasures lie further right, so the
    // stored positions hold.
    for (size_t at = find_token(w.text, "[PIC"); at != std::string::npos; at = find_token(w.text, "[PIC", at)) {
        size_t close = w.text.find(']', at);
        size_t comma = w.text.find(',', at);
        if (close == std::string::npos || comma == std::string::npos || comma > close) {
            w.text.erase(at, close == std::string::npos ? std::string::npos : close - at + 1);  // malformed: dropped
            continue;
        }
        std::string picture = rt::trim(w.text.substr(comma + 1, close - comma - 1)).substr(0, 10);
        w.text.erase(at, close - at + 1);
        std::string token;
        // The picture applies only to a token that follows at once; otherwise the token stays
        // empty and the entry is passed over below.
        if (at < w.text.size() && w.text[at] == '[') {
            size_t end = w.text.find(']', at);
            if (end != std::string::npos) token = w.text.substr(at, std::min<size_t>(end - at + 1, 8));
        }
        pics.push_back({at, picture, token});
    }
    const std::string read_pic = reading_picture(column);
    // A comma takes precedence over AND: "10,20" and "10 and 20" both give 10 and 20, but "1,5 and
    // 2" gives 1 and "5 and 2". Only the first separator counts.
    auto split_at = [&](bool second) -> std::optional<std::string> {
        size_t comma = value.find(',');
        if (comma != std::string::npos)
            return second ? rt::trim(value.substr(comma + 1)) : rt::trim(value.substr(0, comma));
        size_t and_at = upper_bytes(value).find(" AND ");
        if (and_at != std::string::npos)
            return second ? rt::trim(value.substr(and_at + 5)) : rt::trim(value.substr(0, and_at));
        return std::nullopt;
    };
    // Goes from right to left because a mark differs in length from its token; replacing the
    // leftmost first would shift the positions still to be used.
    for (auto it = pics.rbegin(); it != pics.rend(); ++it) {
        std::string tok = upper_bytes(it->token);
        std::optional<std::string> text;
        if (tok == "[VAL]") text = value;
        else if (tok == "[V1]") text = split_at(false);
        else if (tok == "[V2]") text = split_at(true);
        else continue;
        if (!text) return {};
        auto v = rt::try_deformat(*text, read_pic);
        if (!v) {
            INVALIDVALUE = "Not a valid value: " + *text;
            return {};
        }
        w.text.replace(it->pos, it->token.size(), w.mark(rt::CLIP(rt::FORMAT(*v, it->picture)), false));
    }

    bool no_range = false;
    // Handles the range tokens that had no [PIC]. A template without them skips this, so a comma
    // in an ordinary value does no splitting.
    for (int k = 0; k < 2; ++k) {
        const char* token = k == 0 ? "[V1]" : "[V2]";
        if (find_token(w.text, token) == std::string::npos) continue;
        auto part = split_at(k == 1);
        if (!part) {
            no_range = true;
            break;
        }
        w.replace_all(token, [&] {
            if (!is_text_type(type)) return w.number_mark(*part);
            // An end typed as a literal loses its quotes, so "'A','M'" is compared as A and M and
            // not with the quotes as part of the text.
            auto lit = literal_text(*part);
            // Compared as the column is: in upper case unless it is case sensitive, as [VAL] is.
            const std::string v = lit ? *lit : *part;
            return w.mark(type == kTypeString && upper ? upper_bytes(v) : v, false);
        });
    }
    if (no_range) return {};  // a range without its two values: no condition
    // The value is taken whole here: quotes around it stay part of the text, unlike in a range.
    w.replace_all("[VAL]", [&] {
        if (!is_text_type(type)) return w.number_mark(value);
        return w.mark(type == kTypeString && upper ? upper_bytes(value) : value, false);
    });
    // Inserted as plain text and not as a mark, because the filter functions take the picture
    // unquoted, as in deformat('[VAL]', @d6).
    w.replace_all("[APP_PIC]", [&] { return rt::CLIP(column.COLPICTURE); });
    // Tested before finish, the only step that appends to binds, so a refused row leaves no stray
    // values there.
    if (!w.invalid.empty()) {
        INVALIDVALUE = w.invalid;
        return {};
    }
    if (!INVALIDVALUE.empty()) return {};
    return rt::CLIP(w.finish(sql, binds));
}

// The operator tables.
const TDEFAULTOPE& DEFAULTOPESQL() {
    // Built on the first call and shared afterwards, so the returned reference stays valid. The
    // mixed "[Col]" and "[COL]" are equal to find_token.
    static const TDEFAULTOPE t = [] {
        TDEFAULTOPE t{false, {}};
        for (const auto& c : kComparisons) t.ENTRIES.push_back({0, c[0], keep(std::string("[Col] ") + c[1] + " [Val]")});
        t.ENTRIES.insert(t.ENTRIES.end(), {
            {0, "Begins With", "[Col] LIKE '[VAL]%'"},
            {0, "Not Begins With", "[Col] NOT LIKE '[VAL]%'"},
            {0, "Ends With", "[Col] LIKE '%[VAL]'"},
            {0, "Not Ends With", "[Col] NOT LIKE '%[VAL]'"},
            {0, "Contains", "[Col] LIKE '%[VAL]%'"},
            {0, "Not Contains", "[Col] NOT LIKE '%[VAL]%'"},
            {0, "Between", "[Col] BETWEEN [V1] AND [V2]"},
            {0, "Not Between", "[Col] NOT BETWEEN [V1] AND [V2]"},
            {0, "IN", "[Col] IN ([MV])"},
            {0, "Not IN", "[COL] NOT IN ([MV])"},
            {0, "Is Null", "[COL] IS NULL"},
            {0, "Not Null", "[COL] IS NOT NULL"},
        });
        return t;
    }();
    return t;
}

// Patterns use MATCH with "*" where the SQL table uses LIKE with "%". "Begins With" and smith on a
// NAME column with flag 0 give "MATCH(upper(NAME) , 'SMITH*')".
const TDEFAULTOPE& DEFAULTOPEFILTER() {
    static const TDEFAULTOPE t = [] {
        TDEFAULTOPE t{false, {}};
        for (const auto& c : kComparisons) t.ENTRIES.push_back({0, c[0], keep(std::string("[COL] ") + c[1] + " [VAL]")});
        t.ENTRIES.insert(t.ENTRIES.end(), {
            {0, "Begins With", "MATCH([COL], '[VAL]*')"},
            {0, "Not Begins With", "NOT MATCH([COL], '[VAL]*')"},
            {0, "Ends With", "MATCH([COL], '*[VAL]')"},
            {0, "Not Ends With", "NOT MATCH([COL], '*[VAL]')"},
            {0, "Contains", "MATCH([COL], '*[VAL]*')"},
            {0, "Not Contains", "NOT MATCH([COL], '*[VAL]*')"},
            {0, "Between", "INRANGE([COL], [V1], [V2])"},
            {0, "Not Between", "NOT INRANGE([COL], [V1], [V2])"},
            {0, "IN", "INLIST([COL], [MV]) <> 0"},
            {0, "Not IN", "NOT (INLIST([COL], [MV]) <> 0)"},
            {0, "Is Null", "NULL([COL]) = 1"},
            {0, "Not Null", "NULL([COL]) = 0"},
        });
        return t;
    }();
    return t;
}

// Compares dates and times as text: the column goes through CONVERT and the value through the
// picture. Style and picture must therefore describe the same layout and change together. The
// quotes around a value disappear in finish, so "Not Less Than" on a date column D ends as
// "CONVERT(char(15), D, 111) >= ?".
const TDEFAULTOPE& DEFAULTOPEEXSQL() {
    static const TDEFAULTOPE t = [] {
        TDEFAULTOPE t{true, {}};
        const char* order[] = {"Equal", "Not Equal", "Between", "Not Between", "Greater Than", "Not Greater Than",
                               "Greater or Equal", "Not Greater or Equal", "Less Than", "Not Less Than",
                               "Less or Equal", "Not Less or Equal", "IN", "Not IN"};
        for (int32_t type : {kTypeDate, kTypeTime}) {
            const std::string style = type == kTypeDate ? "111" : "108";
            const std::string pic = type == kTypeDate ? "@d10" : "@t04";
            const std::string conv = "CONVERT(char(15), [COL], " + style + ")";
            for (const char* name : order) {
                std::string n = name, tpl;
                // The ranges and sets are told apart first because comparison does not know their
                // names and would answer "=". The sets need no [PIC]: set_marks itself falls back
                // to "@d10" for dates and "@t04" for times, the same pictures as here.
                if (n == "Between" || n == "Not Between")
                    tpl = conv + (n == "Between" ? " BETWEEN '" : " NOT BETWEEN '") + "[PIC, " + pic + "][V1]' AND '[PIC, " +
                          pic + "][V2]'";
                else if (n == "IN") tpl = conv + " IN ([MV])";
                else if (n == "Not IN") tpl = conv + " NOT IN ([MV])";
                else tpl = conv + " " + comparison(name) + " '[PIC, " + pic + "][VAL]'";
                t.ENTRIES.push_back({type, name, keep(tpl)});
            }
        }
        return t;
    }();
    return t;
}

// Dates are compared as values, with the typed text turned back by deformat, but times as text,
// with the column formatted. The sets compare formatted text for both, since their members are
// text literals.
const TDEFAULTOPE& DEFAULTOPEEXFILTER() {
    static const TDEFAULTOPE t = [] {
        TDEFAULTOPE t{true, {}};
        const char* order[] = {"Equal", "Not Equal", "Greater Than", "Not Greater Than", "Less Than", "Not Less Than",
                               "Greater or Equal", "Not Greater or Equal", "Less or Equal", "Not Less or Equal",
                               "Between", "Not Between", "IN", "Not IN"};
        for (int32_t type : {kTypeDate, kTypeTime})
            for (const char* name : order) {
                std::string n = name, tpl;
                if (n == "Between") tpl = "inrange([COL], deformat([V1], [APP_PIC]), deformat([V2], [APP_PIC]))";
                else if (n == "Not Between") tpl = "not inrange([COL], deformat([V1], [APP_PIC]), deformat([V2], [APP_PIC]))";
                else if (n == "IN") tpl = "INLIST(left(format([COL], [APP_PIC])), [MV]) <> 0";
                else if (n == "Not IN") tpl = "NOT (INLIST(left(format([COL], [APP_PIC])), [MV]) <> 0)";
                else if (type == kTypeDate) tpl = std::string("[COL] ") + comparison(name) + " deformat('[VAL]', [APP_PIC])";
                else tpl = std::string("format([COL], [APP_PIC]) ") + comparison(name) + " '[VAL]'";
                t.ENTRIES.push_back({type, name, keep(tpl)});
            }
        // These string rows take precedence over the plain INRANGE templates when this table is
        // the typed one. Literals need no keep, as they live as long as the program.
        t.ENTRIES.push_back({kTypeString, "Between", "[COL] >= [V1] AND [COL] <= [V2]"});
        t.ENTRIES.push_back({kTypeString, "Not Between", "[COL] < [V1] OR [COL] > [V2]"});
        return t;
    }();
    return t;
}
