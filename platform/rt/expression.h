#pragma once
// The runtime's expression evaluator, for filter texts that arrive at run time (a browse's query
// handed to a batch through GLO.QBEFILTER). It knows literals, names the caller resolves, the
// operators of the filter language and a fixed set of text and number functions; nothing in an
// expression can call a procedure, open a file or change a value.
//
//   Operators, lowest first: OR; AND; NOT (also ~); = <> ~= < > <= >= =< => ; & (joins text);
//   + -; * / %; unary -. Literals: 12.5, 'text' (a quote doubled inside). Names: STO:Retail.
//   Functions: UPPER LOWER CLIP LEFT LEN SUB INSTRING ABS INT ROUND.
//
// A comparison is numeric when both sides are numbers or numeric text, else text without
// trailing blanks; it gives 1 or 0. Keywords and function names are read without regard to case.
#include <functional>
#include <memory>
#include <string>

namespace rt {

struct ExprValue {
    bool text = false;
    double number = 0;
    std::string str;
};

// Gives a name's value; false when the name is unknown (the evaluation fails).
using ExprResolver = std::function<bool(const std::string& name, ExprValue& out)>;

// The value as text ("1"/"0" for a comparison). false with error when the text is malformed, names
// something unknown or calls a function that does not exist.
bool EVALUATE(const std::string& expression, const ExprResolver& resolve, std::string& result,
              std::string* error = nullptr);

// Compiled once, evaluated per row: the text is read and checked when compiled, and each name
// is bound then to a slot number the caller chooses; an evaluation asks for the slots' values.
using SlotBinder = std::function<bool(const std::string& name, int& slot)>;
using SlotValues = std::function<void(int slot, ExprValue& out)>;

class CompiledExpression {
public:
    CompiledExpression();
    ~CompiledExpression();
    CompiledExpression(CompiledExpression&&) noexcept;
    CompiledExpression& operator=(CompiledExpression&&) noexcept;

    // false with error when the text is malformed or a name cannot be bound.
    bool compile(const std::string& expression, const SlotBinder& bind, std::string* error = nullptr);
    bool compiled() const { return tokens_ != nullptr; }
    const std::string& text() const { return text_; }
    // The value as text, as EVALUATE gives it; false with error on a fault (division by zero).
    bool evaluate(const SlotValues& values, std::string& result, std::string* error = nullptr) const;

private:
    struct Tokens;
    std::unique_ptr<Tokens> tokens_;
    std::string text_;
};

}  // namespace rt
