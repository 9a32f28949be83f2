#pragma once
// Procedures exported by name, as the libraries export them to the menu program
// ("BRW:CUSTOMER" -> BRW_CUSTOMER). A library registers its procedures when it loads.
#include <functional>
#include <string>
#include <vector>

namespace rt {

struct ProcedureInfo {
    std::string name;      // as exported: "BRW:CUSTOMER"
    std::string menu;      // the menu it belongs in for the menu program ("Customers", "Reports|Customers"); "" = none
    std::string caption;   // the menu item's text ("" = the name)
    std::function<void()> run;
};

// Registers (or replaces) a procedure; returns true so it can initialise a static.
bool register_procedure(ProcedureInfo info);
// Finds a procedure by name without regard to case; nullptr when none.
const ProcedureInfo* find_procedure(const std::string& name);
// All registered procedures in registration order.
std::vector<ProcedureInfo> procedures();

}  // namespace rt
