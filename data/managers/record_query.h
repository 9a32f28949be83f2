#pragma once
// A query over the thread's record buffers: a filter text (a browse's query, a report's clause)
// compiled once by the runtime's evaluator, each name resolved through the data dictionary
// ("CUS:Balance" reads this thread's CUS buffer), or by the caller for names of its own
// (GLO:StartDate). Windows and reports use this one resolver; none keeps a hand-made one.
#include <functional>
#include <string>
#include <vector>

#include "platform/rt/expression.h"

namespace data {

class RecordQuery {
public:
    // The value of a name the dictionary does not know; empty when the caller does not know it
    // either (the text is then refused).
    using Extra = std::function<std::function<void(rt::ExprValue&)>(const std::string& upper_name)>;

    // false with why when the text is malformed or names something unknown. `files` (labels)
    // limits the fields to those files' (the records the caller reads); empty: any file. A
    // blank text compiles to a query every row passes.
    bool compile(const std::string& text, std::string& why, const Extra& extra = {},
                 const std::vector<std::string>& files = {});
    bool active() const { return expr_.compiled(); }
    const std::string& text() const { return text_; }
    // The fields of the file with this prefix ("CUS") that the query reads.
    std::vector<std::string> fields_of(const std::string& prefix) const;
    // 1 the row passes, 0 it does not, -1 a fault on this row (why says it: division by zero).
    int test(std::string& why) const;

private:
    std::string text_;
    rt::CompiledExpression expr_;
    std::vector<std::function<void(rt::ExprValue&)>> slots_;
    std::vector<std::pair<std::string, std::string>> fields_;  // prefix, field name
};

}  // namespace data
