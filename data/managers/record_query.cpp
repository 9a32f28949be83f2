/*
 * Turns a filter text into a compiled expression and evaluates it on the records now in the
 * buffers. Compiling gives each bound name a slot number and stores a reader function in slots_ at
 * that index. Testing lets the evaluator call those readers, so a query compiled once sees the
 * buffers' current values at each test.
 */
#include "data/managers/record_query.h"

#include "data/dictionary/dictionary.h"
#include "platform/abc/data/record.h"
#include "platform/rt/strings.h"

namespace data {

bool RecordQuery::compile(const std::string& text, std::string& why, const Extra& extra,
                          const std::vector<std::string>& files) {
    text_ = text;
    slots_.clear();
    fields_.clear();
    expr_ = {};
    if (rt::trim(text).empty()) return true;
    auto bind = [&](const std::string& name, int& slot) {
        std::function<void(rt::ExprValue&)> value;
        auto readable = [&](const FileEntry* file) {
            if (files.empty()) return true;
            for (const auto& label : files)
                if (find_file(label) == file) return true;
            return false;
        };
        // A known field of a file outside the list is not refused here: it falls through to extra,
        // which may still supply the name.
        if (auto f = find_field(name); f && readable(f->file)) {
            const FieldRef ref = *f;
            // Captures the reference by value, since ref is gone by the time the reader runs.
            value = [ref](rt::ExprValue& out) {
                abc::FieldValue v = abc::get_field(*ref.field, ref.file->record());
                out = {v.text, v.number, v.str};
            };
            fields_.push_back({rt::UPPER(ref.file->decl->prefix), ref.field->name});
        } else if (extra) {
            value = extra(rt::UPPER(name));
        }
        if (!value) return false;
        slot = int(slots_.size());
        slots_.push_back(std::move(value));
        return true;
    };
    return expr_.compile(text, bind, &why);
}

std::vector<std::string> RecordQuery::fields_of(const std::string& prefix) const {
    std::vector<std::string> v;
    for (const auto& [p, name] : fields_)
        if (p == rt::UPPER(prefix)) v.push_back(name);
    return v;
}

int RecordQuery::test(std::string& why) const {
    if (!active()) return 1;
    std::string result;
    if (!expr_.evaluate([this](int slot, rt::ExprValue& out) { slots_[size_t(slot)](out); }, result, &why)) return -1;
    // Only the exact text 1 passes; a result of 5 gives 0 here.
    return result == "1" ? 1 : 0;
}

}  // namespace data
