/*
 * Carries a document number to a started procedure as a text argument such as "document=57" and
 * parses it back there.
 */
#include "data/globals/handover.h"

#include <charconv>

#include "platform/rt/procedures.h"

namespace data {
namespace {
constexpr std::string_view kDocument = "document=";
}

std::vector<std::string> document_arguments(int32_t number) { return {std::string(kDocument) + std::to_string(number)}; }

int32_t handed_document(int32_t GlobalVars::*named) {
    for (const std::string& a : rt::call_arguments()) {
        if (!a.starts_with(kDocument)) continue;
        int32_t n = 0;
        const char* end = a.data() + a.size();
        // The number must fill the rest: "document=12x" is skipped and the search goes on.
        if (auto [p, ec] = std::from_chars(a.data() + kDocument.size(), end, n); ec == std::errc() && p == end) return n;
    }
    return GLO.*named;
}

}  // namespace data
