#pragma once
// What the tables of listing members in this folder share: a member found by its exported name,
// and the members registered for the menu in the order of their table.
#include <string>
#include <vector>

#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "reports/listing/listing.h"

namespace reports {

inline const listing::Listing* member_named(const std::vector<listing::Listing>& family, const std::string& name) {
    for (const listing::Listing& l : family)
        if (rt::UPPER(l.procedure) == rt::UPPER(name)) return &l;
    return nullptr;
}

// One entry per member of the table, in its order: the menu ("" none) and its caption there.
struct MenuEntry {
    const char* menu;
    const char* caption;
    void (*procedure)();
};
template <size_t N>
void register_members(const std::vector<listing::Listing>& family, const MenuEntry (&entries)[N]) {
    for (size_t i = 0; i < N && i < family.size(); ++i)
        rt::register_procedure({rt::UPPER(family[i].procedure), entries[i].menu, entries[i].caption, entries[i].procedure});
}

}  // namespace reports
