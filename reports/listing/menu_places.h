#pragma once
// The members of a table registered for the menus of their own (a member in none is started by
// another window). Each entry names its member: registering builds no table (they register
// before the program's main runs); the tests hold the names to the tables.
#include <string>
#include <vector>

#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "reports/listing/listing.h"

namespace reports {

// One entry per member of the table: its exported name, the menu ("" none) and its caption there.
struct MenuPlace {
    const char* name;
    const char* menu;
    const char* caption;
    void (*procedure)();
};
template <size_t N>
void register_in_menus(const MenuPlace (&entries)[N]) {
    for (const MenuPlace& e : entries) rt::register_procedure({e.name, e.menu, e.caption, e.procedure});
}

}  // namespace reports
