/*
 * Works out the value of an expression text, in one go or compiled once and run many times.
 * EVALUATE has Parser split the text into tokens and compute while it descends through the
 * grammar, asking the resolver for names as it meets them. CompiledExpression keeps the tokens
 * with names bound to slots, checks them with a trial parse and, where it can, builds a Node tree
 * to walk instead. Parser on one side and TreeBuilder with Node on the other hold the same grammar
 * and arithmetic, so a change to an operator belongs in both. Faults travel as Failed and become a
 * false return.
 */
#include "platform/rt/expression.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace rt {

namespace {

// Carries the message for the caller's error string. The public functions catch this type alone,
// so anything else, such as std::bad_alloc, passes through to their caller.
struct Failed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

ExprValue num(double v) { return {false, v, {}}; }
ExprValue txt(std::string s) { return {true, 0, std::move(s)}; }

double as_number(const ExprValue& v) { return v.text ? to_number(v.str) : v.number; }
std::string as_text(const ExprValue& v) { return v.text ? v.str : number_text(v.number); }
// Text is false when trimming leaves nothing or when it is numeric and equals zero: '0' is false,
// 'abc' is true.
bool truth(const ExprValue& v) { return v.text ? !trim(v.str).empty() && !(NUMERIC(v.str) && to_number(v.str) == 0) : v.number != 0; }
bool is_number(const ExprValue& v) { return !v.text || NUMERIC(v.str); }

// A position or count from a number: NaN is 0 and anything past int's range stops at its end
// (a cast alone would be undefined there).
int as_int(double v) {
    // NaN fails both range tests below and would reach the cast, so it is taken out first.
    if (std::isnan(v)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return int(v);
}

enum class Tok { End, Number, Text, Name, LParen, RParen, Comma, Op };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // operator or name (upper-cased for keywords), literal text
    double number = 0;
    int slot = -1;     // a compiled name: the slot its value comes from
};

// AND, OR, NOT in any case. Asked of every name at every level of every evaluation: compared
// in place, nothing made.
bool is_keyword(const Token& t, const char* k) {
    // k must be given in capitals, since only the token's letters are folded.
    if (t.kind != Tok::Name) return false;
    size_t i = 0;
    for (; k[i]; ++i)
        if (i >= t.text.size() || (t.text[i] >= 'a' && t.text[i] <= 'z' ? char(t.text[i] - 32) : t.text[i]) != k[i]) return false;
    // The token must end where the keyword does: ORDER matches both letters of OR, but 2 is not
    // its length of 5, so it stays a name.
    return i == t.text.size();
}

class Parser {
public:
    // The text and the resolver are held by reference and must outlive the parser. All tokens are
    // made before the first advance, because tok_ points at an element of own_ and a growing
    // vector would leave it dangling.
    Parser(const std::string& s, const ExprResolver& r) : s_(s), resolve_(r) {
        lex_all();
        advance();
    }
    // Over tokens lexed once (a compiled expression): names take their values from slots.
    Parser(const std::vector<Token>& tokens, const SlotValues& slots, bool checking)
        : s_(empty_), resolve_(no_resolver_), slots_(&slots), checking_(checking) {
        // The list stays the caller's and is only read, so one compiled list can serve many
        // evaluations. It must outlive this parser.
        toks_ = &tokens;
        advance();
    }
    static std::vector<Token> tokens(const std::string& s) {
        Parser p(s);
        return std::move(p.own_);
    }

    ExprValue parse() {
        ExprValue v = parse_or();
        // Whatever is left after a whole expression is a fault. A comparison takes one operator
        // only, so 1 < 2 < 3 stops here at the second "<".
        if (tok_->kind != Tok::End) throw Failed("unexpected \"" + tok_->text + "\"");
        return v;
    }

private:
    explicit Parser(const std::string& s) : s_(s), resolve_(no_resolver_) { lex_all(); }

    void lex_all() {
        for (;;) {
            // The End token is stored as well, so a lexed list is never empty, even for an empty
            // text.
            lex();
            own_.push_back(lexed_);
            if (lexed_.kind == Tok::End) break;
        }
        toks_ = &own_;
    }
    // The parse points into the tokens: an evaluation copies none of them.
    void advance() { tok_ = ti_ < toks_->size() ? &(*toks_)[ti_++] : &end_; }

    void lex() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        // Back to kind End, which is what the return at the end of the text hands on.
        lexed_ = {};
        if (pos_ >= s_.size()) return;
        char c = s_[pos_];
        // A dot starts a number only when a digit follows, so .5 is one. A sign is never part of
        // it (parse_unary applies that), and there is no exponent: 1e5 reads as the number 1 and
        // the name e5.
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && pos_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))) {
            size_t start = pos_;
            while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
            lexed_ = {Tok::Number, s_.substr(start, pos_ - start), to_number(s_.substr(start, pos_ - start))};
            return;
        }
        if (c == '\'') {
            std::string out;
            ++pos_;
            for (;;) {
                if (pos_ >= s_.size()) throw Failed("a text has no closing quote");
                if (s_[pos_] == '\'') {
                    // Two quotes in a row stand for one and the text goes on: 'it''s' gives it's.
                    // A single quote ends it.
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                        out += '\'';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                out += s_[pos_++];
            }
            lexed_ = {Tok::Text, out, 0};
            return;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = pos_;
            // The colon counts as part of a name, so STO:Retail is one token.
            while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' || s_[pos_] == ':'))
                ++pos_;
            lexed_ = {Tok::Name, s_.substr(start, pos_ - start), 0};
            return;
        }
        ++pos_;
        switch (c) {
        case '(': lexed_ = {Tok::LParen, "(", 0}; return;
        case ')': lexed_ = {Tok::RParen, ")", 0}; return;
        case ',': lexed_ = {Tok::Comma, ",", 0}; return;
        default: break;
        }
        std::string op(1, c);
        if (pos_ < s_.size()) {
            // Pairs are tried before the single character is accepted, or <= would fall apart into
            // < and =. In a<-1 the pair <- is not listed, so < stands alone and the minus is left
            // for the next token.
            std::string two = op + s_[pos_];
            for (const char* o : {"<>", "<=", ">=", "=<", "=>", "~="})
                if (two == o) {
                    op = two;
                    ++pos_;
                }
        }
        // Testing the first character is enough, as each pair above starts with one of these.
        if (std::string("=<>~&+-*/%").find(op[0]) == std::string::npos) throw Failed("unexpected \"" + op + "\"");
        lexed_ = {Tok::Op, op, 0};
    }

    bool keyword(const char* k) const { return is_keyword(*tok_, k); }
    bool op(const char* o) const { return tok_->kind == Tok::Op && tok_->text == o; }

    // Nesting is bounded so that no text can exhaust the stack.
    struct Depth {
        explicit Depth(int& d) : d_(d) {
            // Brackets cost two levels each, one in parse_or and one in parse_unary, and the
            // outermost expression costs two as well. So 99 brackets around a number reach 200 and
            // pass, and the hundredth fails. A NOT or a sign costs one.
            if (++d_ > 200) throw Failed("the expression is nested too deeply");
        }
        ~Depth() { --d_; }
        int& d_;
    };

    ExprValue parse_or() {
        Depth guard(depth_);
        ExprValue v = parse_and();
        while (keyword("OR")) {
            advance();
            // The right side is parsed, and so computed, even when the left already decides the
            // result, because its tokens must be consumed. 1 = 1 OR 1 / 0 = 1 therefore fails with
            // the division.
            ExprValue r = parse_and();
            v = num(truth(v) || truth(r));
        }
        return v;
    }
    ExprValue parse_and() {
        ExprValue v = parse_not();
        while (keyword("AND")) {
            advance();
            ExprValue r = parse_not();
            v = num(truth(v) && truth(r));
        }
        return v;
    }
    ExprValue parse_not() {
        // NOT stands above comparison, so NOT a = b means NOT (a = b). The recursion lets several
        // stand in a row.
        if (keyword("NOT") || op("~")) {
            Depth guard(depth_);
            advance();
            return num(!truth(parse_not()));
        }
        return parse_compare();
    }
    ExprValue parse_compare() {
        ExprValue a = parse_concat();
        if (tok_->kind != Tok::Op) return a;
        std::string o = tok_->text;
        // The alternative spellings are brought to one form, so the tests below know six operators
        // only.
        if (o == "=<") o = "<=";
        if (o == "=>") o = ">=";
        if (o == "~=") o = "<>";
        // Another operator is left unread for the callers; if none of them takes it, parse reports
        // it.
        if (o != "=" && o != "<>" && o != "<" && o != ">" && o != "<=" && o != ">=") return a;
        advance();
        ExprValue b = parse_concat();
        int cmp;
        // At least one side must be a real number. 10 < '9' compares numbers and gives 0, while
        // '10' < '9' has text on both sides, compares as text and gives 1.
        if (is_number(a) && is_number(b) && (!a.text || !b.text)) {
            double x = as_number(a), y = as_number(b);
            // real_equal is asked first, so the order matters only for values it does not count as
            // equal.
            cmp = real_equal(x, y) ? 0 : x < y ? -1 : 1;
        } else {
            // Trailing blanks are cut on both sides so that padding does not count: 'ab ' equals
            // 'ab'. Upper and lower case still differ.
            int c = CLIP(as_text(a)).compare(CLIP(as_text(b)));
            cmp = c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        bool r = o == "=" ? cmp == 0 : o == "<>" ? cmp != 0 : o == "<" ? cmp < 0 : o == ">" ? cmp > 0 : o == "<=" ? cmp <= 0 : cmp >= 0;
        return num(r);
    }
    ExprValue parse_concat() {
        ExprValue v = parse_add();
        // & binds more loosely than + and -, so 'a' & 2 + 3 joins a with the text of 5.
        while (op("&")) {
            advance();
            ExprValue r = parse_add();
            v = txt(as_text(v) + as_text(r));
        }
        return v;
    }
    ExprValue parse_add() {
        ExprValue v = parse_mul();
        while (op("+") || op("-")) {
            // The operator has to be noted before advance moves tok_ on to the right operand.
            bool plus = tok_->text == "+";
            advance();
            ExprValue r = parse_mul();
            // Folding into v as the loop runs groups from the left: 10 - 3 - 2 is 7 - 2, which is
            // 5.
            v = num(plus ? as_number(v) + as_number(r) : as_number(v) - as_number(r));
        }
        return v;
    }
    ExprValue parse_mul() {
        ExprValue v = parse_unary();
        while (op("*") || op("/") || op("%")) {
            std::string o = tok_->text;
            advance();
            double x = as_number(v), y = as_number(parse_unary());
            if (o == "*") v = num(x * y);
            else if (y == 0 && checking_) v = num(0);
            else if (y == 0) throw Failed("division by zero");
            else v = num(o == "/" ? x / y : std::fmod(x, y));
        }
        return v;
    }
    ExprValue parse_unary() {
        Depth guard(depth_);
        if (op("-")) {
            advance();
            return num(-as_number(parse_unary()));
        }
        if (op("+")) {
            advance();
            // A plus is not idle: it turns text into a number.
            return num(as_number(parse_unary()));
        }
        return parse_primary();
    }
    ExprValue parse_primary() {
        // Refers to the token itself, not to tok_, so it stays valid after the advance calls
        // below.
        const Token& t = *tok_;
        switch (t.kind) {
        case Tok::Number: advance(); return num(t.number);
        case Tok::Text: advance(); return txt(t.text);
        case Tok::LParen: {
            advance();
            ExprValue v = parse_or();
            expect(Tok::RParen, ")");
            return v;
        }
        case Tok::Name: {
            advance();
            // A name followed by a bracket is a function and never reaches the resolver or a slot.
            // NOT (a) does not come here, since parse_not takes the keyword first.
            if (tok_->kind == Tok::LParen) return call(UPPER(t.text));
            ExprValue v;
            if (slots_ && t.slot >= 0) {
                // The trial run leaves v as it was made, the number 0, and does not call the slot
                // function.
                if (!checking_) (*slots_)(t.slot, v);
                return v;
            }
            // In a compiled expression a keyword standing where a value belongs has no slot and
            // ends here: the resolver is empty, so it is reported as an unknown name.
            if (!resolve_ || !resolve_(t.text, v)) throw Failed("unknown name \"" + t.text + "\"");
            return v;
        }
        default: throw Failed(t.kind == Tok::End ? "the expression ends too early" : "unexpected \"" + t.text + "\"");
        }
    }
    void expect(Tok kind, const char* what) {
        if (tok_->kind != kind) throw Failed(std::string("\"") + what + "\" expected");
        advance();
    }
    ExprValue call(const std::string& name) {
        advance();  // (
        std::vector<ExprValue> args;
        if (tok_->kind != Tok::RParen) {
            args.push_back(parse_or());
            while (tok_->kind == Tok::Comma) {
                advance();
                args.push_back(parse_or());
            }
        }
        expect(Tok::RParen, ")");
        // Each branch calls need before it touches args. The comma operator runs its left side
        // first, so a wrong count throws before args[i] could read past the end. The trial run
        // comes through here too, which lets compile report it.
        auto need = [&](size_t low, size_t high) {
            if (args.size() < low || args.size() > high) throw Failed(name + " takes " + std::to_string(low) + " to " + std::to_string(high) + " values");
        };
        auto n = [&](size_t i) { return as_number(args[i]); };
        auto s = [&](size_t i) { return as_text(args[i]); };
        if (name == "UPPER") return need(1, 1), txt(UPPER(s(0)));
        if (name == "LOWER") return need(1, 1), txt(LOWER(s(0)));
        if (name == "CLIP") return need(1, 1), txt(CLIP(s(0)));
        if (name == "LEFT") return need(1, 1), txt(LEFT(s(0)));
        if (name == "LEN") return need(1, 1), num(double(s(0).size()));
        auto i = [&](size_t k) { return as_int(n(k)); };
        if (name == "SUB") return need(3, 3), txt(SUB(s(0), i(1), i(2)));
        if (name == "INSTRING") {
            need(2, 4);
            return num(INSTRING(s(0), s(1), args.size() > 2 ? i(2) : 0, args.size() > 3 ? i(3) : 1));
        }
        if (name == "ABS") return need(1, 1), num(ABS(n(0)));
        if (name == "INT") return need(1, 1), num(INT(n(0)));
        if (name == "ROUND") return need(2, 2), num(ROUND(n(0), n(1)));
        throw Failed("unknown function \"" + name + "\"");
    }

    static inline const std::string empty_;
    static inline const ExprResolver no_resolver_;
    const std::string& s_;
    const ExprResolver& resolve_;
    // Null when names go to the resolver; the token constructor sets it.
    const SlotValues* slots_ = nullptr;
    bool checking_ = false;  // a compile's trial run: no values, no division faults
    std::vector<Token> own_;
    const std::vector<Token>* toks_ = nullptr;
    size_t ti_ = 0;
    size_t pos_ = 0;
    int depth_ = 0;
    const Token* tok_ = &end_;
    Token lexed_;
    static inline const Token end_{};
};

// A compiled expression without function calls becomes a tree, evaluated without reading its
// tokens again (a listing tests its filter on every row). It gives what the parser gives: both
// sides of AND and OR are evaluated, and a division by zero fails the same way.
struct Node {
    // Number, Text and Slot have no children; Not, Neg and Plus use a alone; the other kinds need
    // both a and b.
    enum Kind { Number, Text, Slot, Or, And, Not, Compare, Concat, Add, Sub, Mul, Div, Mod, Neg, Plus } kind;
    double number = 0;
    std::string text;  // a literal
    enum Op { Eq, Ne, Lt, Gt, Le, Ge } op = Eq;  // a comparison
    int slot = -1;
    std::unique_ptr<Node> a, b;

    ExprValue eval(const SlotValues& slots) const {
        switch (kind) {
        case Number: return num(number);
        case Text: return txt(text);
        case Slot: {
            ExprValue v;
            // Asked once for each place the name stands, so a name used twice is fetched twice per
            // evaluation.
            slots(slot, v);
            return v;
        }
        case Or: {
            // Both sides are computed before ||, which would otherwise skip the right one and hide
            // a fault the parser reports.
            const bool x = truth(a->eval(slots)), y = truth(b->eval(slots));
            return num(x || y);
        }
        case And: {
            const bool x = truth(a->eval(slots)), y = truth(b->eval(slots));
            return num(x && y);
        }
        case Not: return num(!truth(a->eval(slots)));
        case Compare: {
            const ExprValue x = a->eval(slots), y = b->eval(slots);
            int cmp;
            if (is_number(x) && is_number(y) && (!x.text || !y.text)) {
                const double p = as_number(x), q = as_number(y);
                cmp = real_equal(p, q) ? 0 : p < q ? -1 : 1;
            } else {
                const int c = CLIP(as_text(x)).compare(CLIP(as_text(y)));
                cmp = c < 0 ? -1 : c > 0 ? 1 : 0;
            }
            switch (op) {
            case Eq: return num(cmp == 0);
            case Ne: return num(cmp != 0);
            case Lt: return num(cmp < 0);
            case Gt: return num(cmp > 0);
            case Le: return num(cmp <= 0);
            case Ge: return num(cmp >= 0);
            }
            return {};
        }
        case Concat: {
            ExprValue x = a->eval(slots);
            return txt(as_text(x) + as_text(b->eval(slots)));
        }
        case Add: {
            // The left side gets its own statement because C++ does not fix the order in which the
            // operands of + are evaluated. This way slots are asked for from left to right, as in
            // the parser.
            const double x = as_number(a->eval(slots));
            return num(x + as_number(b->eval(slots)));
        }
        case Sub: {
            const double x = as_number(a->eval(slots));
            return num(x - as_number(b->eval(slots)));
        }
        case Mul:
        case Div:
        case Mod: {
            const double x = as_number(a->eval(slots)), y = as_number(b->eval(slots));
            if (kind == Mul) return num(x * y);
            // No exception for a trial run is needed here, since that run uses the parser and
            // comes before the tree exists.
            if (y == 0) throw Failed("division by zero");
            return num(kind == Div ? x / y : std::fmod(x, y));
        }
        case Neg: return num(-as_number(a->eval(slots)));
        case Plus: return num(as_number(a->eval(slots)));
        }
        return {};
    }
};

// Builds the tree by the parser's grammar from tokens the trial run already accepted; nullptr
// when the text calls a function (those stay with the parser).
class TreeBuilder {
public:
    explicit TreeBuilder(const std::vector<Token>& t) : t_(t) {}
    std::unique_ptr<Node> build() {
        // Any name before a bracket counts, keywords included: a = 1 AND (b = 2) gets no tree
        // either and is evaluated by the parser.
        for (size_t k = 0; k + 1 < t_.size(); ++k)
            if (t_[k].kind == Tok::Name && t_[k + 1].kind == Tok::LParen) return nullptr;
        auto n = parse_or();
        // A null result is no error for compile: evaluate then falls back to the token list.
        return ok_ && peek().kind == Tok::End ? std::move(n) : nullptr;
    }

private:
    using P = std::unique_ptr<Node>;
    const Token& peek() const { return i_ < t_.size() ? t_[i_] : end_; }
    bool keyword(const char* k) const { return is_keyword(peek(), k); }
    bool op(const char* o) const { return peek().kind == Tok::Op && peek().text == o; }
    static P make(Node::Kind k, P a = {}, P b = {}) {
        auto n = std::make_unique<Node>();
        n->kind = k, n->a = std::move(a), n->b = std::move(b);
        return n;
    }
    // Returns a placeholder rather than null, so callers can go on attaching children. The cleared
    // ok_ stops their loops and makes build drop the whole tree.
    P fail() {
        ok_ = false;
        return make(Node::Number);
    }
    P parse_or() {
        P v = parse_and();
        while (ok_ && keyword("OR")) {
            ++i_;
            v = make(Node::Or, std::move(v), parse_and());
        }
        return v;
    }
    P parse_and() {
        P v = parse_not();
        while (ok_ && keyword("AND")) {
            ++i_;
            v = make(Node::And, std::move(v), parse_not());
        }
        return v;
    }
    // The descent keeps no depth count of its own; it relies on the trial run having refused
    // deeper nesting.
    P parse_not() {
        if (keyword("NOT") || op("~")) {
            ++i_;
            return make(Node::Not, parse_not());
        }
        return parse_compare();
    }
    P parse_compare() {
        P a = parse_concat();
        if (peek().kind != Tok::Op) return a;
        std::string o = peek().text;
        if (o == "=<") o = "<=";
        if (o == "=>") o = ">=";
        if (o == "~=") o = "<>";
        if (o != "=" && o != "<>" && o != "<" && o != ">" && o != "<=" && o != ">=") return a;
        ++i_;
        P n = make(Node::Compare, std::move(a), parse_concat());
        // Only the six operators let through above arrive here, so the last case can only be >=.
        n->op = o == "=" ? Node::Eq : o == "<>" ? Node::Ne : o == "<" ? Node::Lt : o == ">" ? Node::Gt : o == "<=" ? Node::Le : Node::Ge;
        return n;
    }
    P parse_concat() {
        P v = parse_add();
        while (ok_ && op("&")) {
            ++i_;
            v = make(Node::Concat, std::move(v), parse_add());
        }
        return v;
    }
    P parse_add() {
        P v = parse_mul();
        while (ok_ && (op("+") || op("-"))) {
            const bool plus = peek().text == "+";
            ++i_;
            v = make(plus ? Node::Add : Node::Sub, std::move(v), parse_mul());
        }
        return v;
    }
    P parse_mul() {
        P v = parse_unary();
        while (ok_ && (op("*") || op("/") || op("%"))) {
            const Node::Kind k = op("*") ? Node::Mul : op("/") ? Node::Div : Node::Mod;
            ++i_;
            v = make(k, std::move(v), parse_unary());
        }
        return v;
    }
    P parse_unary() {
        if (op("-")) {
            ++i_;
            return make(Node::Neg, parse_unary());
        }
        if (op("+")) {
            ++i_;
            return make(Node::Plus, parse_unary());
        }
        return parse_primary();
    }
    P parse_primary() {
        const Token& t = peek();
        switch (t.kind) {
        case Tok::Number: {
            ++i_;
            P n = make(Node::Number);
            n->number = t.number;
            return n;
        }
        case Tok::Text: {
            ++i_;
            P n = make(Node::Text);
            n->text = t.text;
            return n;
        }
        case Tok::LParen: {
            ++i_;
            P v = parse_or();
            if (peek().kind != Tok::RParen) return fail();
            ++i_;
            return v;
        }
        case Tok::Name: {
            ++i_;
            // compile binds each name except functions and keywords, so a missing slot means a
            // keyword in the place of a value.
            if (t.slot < 0) return fail();
            P n = make(Node::Slot);
            n->slot = t.slot;
            return n;
        }
        default: return fail();
        }
    }
    const std::vector<Token>& t_;
    size_t i_ = 0;
    bool ok_ = true;
    static inline const Token end_{};
};

}  // namespace

struct CompiledExpression::Tokens {
    std::vector<Token> list;
    std::unique_ptr<Node> tree;  // when the text has no function calls
};

// These members are defined here because the header only declares Tokens, and unique_ptr needs the
// whole type to delete it.
CompiledExpression::CompiledExpression() = default;
CompiledExpression::~CompiledExpression() = default;
CompiledExpression::CompiledExpression(CompiledExpression&&) noexcept = default;
CompiledExpression& CompiledExpression::operator=(CompiledExpression&&) noexcept = default;

bool CompiledExpression::compile(const std::string& expression, const SlotBinder& bind, std::string* error) {
    // Dropped first, so a failed compile leaves the object uncompiled rather than holding the
    // previous expression. text_ keeps the new text either way.
    tokens_.reset();
    text_ = expression;
    try {
        auto t = std::make_unique<Tokens>();
        t->list = Parser::tokens(expression);
        for (size_t i = 0; i < t->list.size(); ++i) {
            Token& k = t->list[i];
            if (k.kind != Tok::Name) continue;
            const std::string up = UPPER(k.text);
            if (up == "AND" || up == "OR" || up == "NOT") continue;
            if (i + 1 < t->list.size() && t->list[i + 1].kind == Tok::LParen) continue;  // a function
            // The binder must set a slot of 0 or more. If it returns true and leaves -1, the trial
            // run rejects the name as unknown.
            if (!bind || !bind(k.text, k.slot)) throw Failed("unknown name \"" + k.text + "\"");
        }
        // A trial run finds what the text gets wrong in its form (functions, brackets, order).
        static const SlotValues none;
        // The value is thrown away; only the faults matter. The empty function is never called,
        // because checking skips the slots. An empty text fails here with "the expression ends too
        // early".
        Parser(t->list, none, true).parse();
        t->tree = TreeBuilder(t->list).build();
        // Taken over only once all steps have passed, so compiled() never reports a half-built
        // state.
        tokens_ = std::move(t);
        if (error) error->clear();
        return true;
    } catch (const Failed& e) {
        if (error) *error = e.what();
        return false;
    }
}

bool CompiledExpression::evaluate(const SlotValues& values, std::string& result, std::string* error) const {
    if (!tokens_) {
        if (error) *error = "the expression is not compiled";
        return false;
    }
    try {
        // The tokens and tree are only read. An empty values function would throw
        // std::bad_function_call at the first slot, which is not caught here. On success error
        // keeps what it held before.
        result = as_text(tokens_->tree ? tokens_->tree->eval(values) : Parser(tokens_->list, values, false).parse());
        return true;
    } catch (const Failed& e) {
        result.clear();
        if (error) *error = e.what();
        return false;
    }
}

bool EVALUATE(const std::string& expression, const ExprResolver& resolve, std::string& result, std::string* error) {
    try {
        // Built inside the try because the constructor already reads the whole text and can throw,
        // for instance on a missing closing quote. For 2 + 3 * 4 > 10 the parse compares 14 with
        // 10 and the result is "1".
        Parser p(expression, resolve);
        result = as_text(p.parse());
        if (error) error->clear();
        return true;
    } catch (const Failed& e) {
        result.clear();
        if (error) *error = e.what();
        return false;
    }
}

}  // namespace rt
