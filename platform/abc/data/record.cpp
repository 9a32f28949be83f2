/*
 * Moves whole records and single fields in and out of untyped buffers, with the file declaration
 * supplying addresses, types and the routines that make, copy and free a record. RecordCopy owns
 * one record made by its declaration and gives it back to that same declaration. Field access
 * passes through FieldValue: get_field widens a stored value, set_field converts it to the target
 * field's type and range. The comparisons read through get_field too, so two records are equal by
 * their values and not by their bytes.
 */
#include "platform/abc/data/record.h"

#include "platform/rt/strings.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace abc {

using rt::file::FieldType;

RecordCopy::RecordCopy(const rt::file::FileDecl& decl) : decl_(&decl), rec_(decl.new_record()) {}

RecordCopy::RecordCopy(const rt::file::FileDecl& decl, const void* from) : RecordCopy(decl) { save(from); }

RecordCopy::~RecordCopy() {
    if (rec_) decl_->delete_record(rec_);
}

// The source is left with a null record, so its destructor frees nothing and the record has one
// owner.
RecordCopy::RecordCopy(RecordCopy&& o) noexcept
    : decl_(o.decl_), rec_(std::exchange(o.rec_, nullptr)) {}

// The record held so far is freed through the old declaration, so this must happen before decl_ is
// replaced. The self check keeps a move onto itself from freeing the record it is about to take.
RecordCopy& RecordCopy::operator=(RecordCopy&& o) noexcept {
    if (this != &o) {
        if (rec_) decl_->delete_record(rec_);
        decl_ = o.decl_;
        rec_ = std::exchange(o.rec_, nullptr);
    }
    return *this;
}

void RecordCopy::save(const void* from) { decl_->copy_record(rec_, from); }
void RecordCopy::restore(void* to) const { decl_->copy_record(to, rec_); }

namespace {

// T must be the storage type that belongs to f.type, as nothing here checks it; the switches below
// pair them.
template <class T>
T& at(const rt::file::FieldDecl& f, const void* record) {
    return *static_cast<T*>(f.address(const_cast<void*>(record)));
}

// Limits are tested before rounding, so the rounded value fits T. For a byte 300 gives 255, -5
// gives 0 and 2.5 gives 3, since halves round away from zero.
template <class T>
T clamp_to(double v) {
    if (v < static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v > static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(std::llround(v));
}

std::string_view clipped(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

FieldValue get_field(const rt::file::FieldDecl& f, const void* record) {
    FieldValue v;
    switch (f.type) {
    case FieldType::Byte: v.number = at<uint8_t>(f, record); break;
    case FieldType::Short: v.number = at<int16_t>(f, record); break;
    case FieldType::Long: v.number = at<int32_t>(f, record); break;
    case FieldType::Real: v.number = at<double>(f, record); break;
    case FieldType::String:
    case FieldType::CString:
        v.text = true;
        v.str = at<std::string>(f, record);
        break;
    }
    return v;
}

void set_field(const rt::file::FieldDecl& f, void* record, const FieldValue& v) {
    // Linked fields may differ in type (a key text holding a number); convert as the runtime would.
    double n = v.number;
    const bool to_text = f.type == FieldType::String || f.type == FieldType::CString;
    // Text that does not start with a number becomes 0, and "12AB" becomes 12. The copy gives
    // strtod the terminated string it needs.
    if (v.text && !to_text) {
        char* end = nullptr;
        std::string s(clipped(v.str));
        n = std::strtod(s.c_str(), &end);
    }
    switch (f.type) {
    case FieldType::Byte: at<uint8_t>(f, record) = clamp_to<uint8_t>(n); break;
    case FieldType::Short: at<int16_t>(f, record) = clamp_to<int16_t>(n); break;
    case FieldType::Long: at<int32_t>(f, record) = clamp_to<int32_t>(n); break;
    case FieldType::Real: at<double>(f, record) = n; break;
    case FieldType::String:
    case FieldType::CString: {
        std::string s;
        if (v.text) {
            s = std::string(clipped(v.str));
        } else {
            // Whole numbers are written without decimals: 42.0 becomes "42", while 2.5 becomes
            // "2.500000".
            double r = std::nearbyint(n);
            s = r == n ? std::to_string(static_cast<long long>(r)) : std::to_string(n);
        }
        // Widths count characters: a text of non-ASCII letters is not cut by its bytes.
        if (f.width > 0 && s.size() > static_cast<size_t>(f.width) && rt::LEN(s) > f.width) s = rt::SUB(s, 1, f.width);
        at<std::string>(f, record) = std::move(s);
        break;
    }
    }
}

void clear_field(const rt::file::FieldDecl& f, void* record) {
    FieldValue v;
    // The text flag has to match the field, or a text field would receive "0" instead of an empty
    // text.
    v.text = f.type == FieldType::String || f.type == FieldType::CString;
    set_field(f, record, v);
}

void set_field_highest(const rt::file::FieldDecl& f, void* record) {
    switch (f.type) {
    case FieldType::Byte: at<uint8_t>(f, record) = std::numeric_limits<uint8_t>::max(); break;
    case FieldType::Short: at<int16_t>(f, record) = std::numeric_limits<int16_t>::max(); break;
    case FieldType::Long: at<int32_t>(f, record) = std::numeric_limits<int32_t>::max(); break;
    case FieldType::Real: at<double>(f, record) = std::numeric_limits<double>::max(); break;
    default: break;
    }
}

// A text and a number are unequal even for "5" and 5; convert one side first when the linked types
// differ.
bool same_value(const FieldValue& a, const FieldValue& b, bool nocase) {
    if (a.text != b.text) return false;
    if (!a.text) return a.number == b.number;
    std::string_view x = clipped(a.str), y = clipped(b.str);
    if (x.size() != y.size()) return false;
    if (!nocase) return x == y;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(y[i])))
            return false;
    return true;
}

bool same_record(const rt::file::FileDecl& decl, const void* a, const void* b) {
    for (const auto& f : *decl.fields)
        if (!same_value(get_field(f, a), get_field(f, b), false)) return false;
    return true;
}

const rt::file::FieldDecl* find_field(const rt::file::FileDecl& decl, std::string_view name) {
    // A prefix up to the first colon is dropped from the wanted name, so "CUS:CustomerNo" finds a
    // field declared as "CustomerNo".
    if (auto colon = name.find(':'); colon != std::string_view::npos) name = name.substr(colon + 1);
    for (const auto& f : *decl.fields) {
        std::string_view n = f.name;
        if (n.size() != name.size()) continue;
        bool eq = true;
        for (size_t i = 0; i < n.size() && eq; ++i)
            eq = std::tolower(static_cast<unsigned char>(n[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (eq) return &f;
    }
    return nullptr;
}

}  // namespace abc
