#pragma once
// The members of a table registered for the menus of their own (a member in none is started by
// another window), in the order of the table.
#include <string>
#include <vector>

#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "reports/listing/listing.h"

namespace reports {

// One entry per member of the table, in its order: the menu ("" none) and its caption there.
struct MenuPlace {
    const char* menu;
    const char* caption;
    void (*procedure)();
};
template <size_t N>
void register_in_menus(const std::vector<listing::Listing>& family, const MenuPlace (&entries)[N]) {
    for (size_t i = 0; i < N && i < family.size(); ++i)
        rt::register_procedure({rt::UPPER(family[i].procedure), entries[i].menu, entries[i].caption, entries[i].procedure});
}

}  // namespace reports
