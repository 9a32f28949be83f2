#pragma once
// Small helpers the customer report declarations share.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rt/strings.h"
#include "reports/listing/listing.h"

namespace reports::declare {

// A field's cell, with its picture and a label before it.
inline listing::Cell f(const char* field, std::string picture = {}, std::string label = {}) {
    const int width = label.empty() ? 0 : 900;
    return listing::Cell{.field = field, .picture = std::move(picture), .label = std::move(label), .label_width = width};
}
inline std::string cut(std::string s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// A member of a table by its exported name ("PRN:CUSTOMERNOLISTING").
inline const listing::Listing& member(const std::vector<listing::Listing>& table, const char* procedure) {
    for (const listing::Listing& l : table)
        if (rt::UPPER(l.procedure) == procedure) return l;
    throw std::logic_error(procedure);
}

}  // namespace reports::declare
