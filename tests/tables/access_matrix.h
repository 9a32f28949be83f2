#pragma once
// Who may do what, as a table both presenters are driven through: each procedure started by
// name as the menu starts it (the menu, --open), by nobody, a restricted user granted nothing,
// a clerk of the level "user" denied the customer list, and the supervisor.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/access/access.h"

namespace access_matrix {

enum Who { Nobody, Restricted, Clerk, Supervisor };
inline const char* const kWho[] = {"nobody", "restricted user", "clerk", "supervisor"};

// The caption of the message that refuses `who`.
inline std::string refusal(Who who) { return who == Nobody ? "Log In" : "Access Restricted"; }

struct WindowCase {
    const char* name;    // as the menu names it
    const char* window;  // its caption when it opens
    bool warns;          // says "Excuse me..." once it is open
    std::array<bool, 4> opens;
};

// Windows: each opens for exactly the rights granted.
inline const std::vector<WindowCase>& window_cases() {
    static const std::vector<WindowCase> cases = {
        {"BRW:CUSTOMER", "Customers...", false, {false, false, false, true}},
        {"BRW:VENDOR", "Vendors...", false, {false, false, true, true}},
        {"WIN:ARCHIVEBACKUPDATAFILE", "Backup Data Files...", false, {false, false, false, true}},
        {"WIN:ARCHIVERESTOREDATAFILE", "Restore Data Files...", true, {false, false, false, true}},
        {"WIN:EOFY", "End of Year File Closeout...", true, {false, false, false, true}},
        {"WIN:FILEMAINTENANCE", "Repair Data Files...", false, {false, false, false, true}},
        {"WIN:EXPORTCUSTOMER", "Choose Fields for Export...", false, {false, false, false, true}},
        {"WIN:EXPORTVENDOR", "Choose Fields for Export...", false, {false, false, true, true}},
        {"UPD:SETUP", "Setup Quorvix...", false, {false, false, false, true}},
        {"WIN:CHANGEINVENTORYRECORD", "Change Inventory Items...", false, {false, false, false, true}},
        {"WIN:MAILSETTINGS", "Mail Settings...", false, {false, false, false, true}},
        {"WIN:USERS", "Users...", false, {false, false, false, true}},
        {"WIN:MYSETACCESS1", "Access Rights...", false, {false, false, false, true}},
    };
    return cases;
}

struct GateCase {
    const char* name;
    std::array<bool, 4> runs;
};

// Reports, mailings and the imports: whether they get past the gate.
inline const std::vector<GateCase>& gate_cases() {
    static const std::vector<GateCase> cases = {
        {"PRN:CUSTOMERNOLISTING", {false, false, false, true}},
        {"PRN:CUSTOMERLABEL", {false, false, false, true}},
        {"WIN:EMAILCUSTOMERBULK", {false, false, false, true}},
        {"PRN:VENDORNAMELISTING", {false, false, true, true}},
        {"PRN:TAXDAILYSTATE", {false, false, true, true}},
        {"PRN:INVOICELISTINGINVOICENO", {false, false, true, true}},
        {"WIN:RECURRINGINVOICE", {false, false, true, true}},
        {"WIN:IMPORTCUSTOMER", {false, false, false, true}},
        {"WIN:IMPORTVENDOR", {false, false, false, true}},
        {"UPD:SETREP", {false, false, false, true}},
        {"PRN:USERLABEL", {false, true, true, true}},
    };
    return cases;
}

// The staff, set up by the supervisor logged in: "lev1" restricted, "clerk" a user who may use
// the vendors, the invoices (open and add), the customer selection for labels and envelopes,
// the representative picker (open, add, change, select) and the vendor export, and nothing of
// the customer list or the representatives' list.
inline void set_up_staff() {
    using namespace security;
    ASSERT_NE(add_user("lev1", "Lee", "Level", "lev1-password", LevelRestricted), 0);
    int32_t clerk = add_user("clerk", "Cleo", "Clerk", "clerk-password", LevelUser);
    ASSERT_NE(clerk, 0);
    const std::pair<const char*, uint32_t> grants[] = {
        {"Brw:Vendor", 0b1},
        {"Brw:Invoice", 0b11},
        {"Brw:GetCustomerPrintBillingLabelInventoryEnvelope", 0b11},
        {"Brw:GetSalesPerson", 0b10111},
        {"WIN:EXPORTVENDOR", 0b1},
    };
    for (const auto& [key, mask] : grants) ASSERT_TRUE(ds_SetAccessEx(0, clerk, mask, key));
}

inline void become(Who who) {
    using namespace security;
    ds_Logout(0);
    static const char* const logins[][2] = {
        {nullptr, nullptr}, {"lev1", "lev1-password"}, {"clerk", "clerk-password"}, {"boss", "boss-password"}};
    if (who != Nobody) {
        ASSERT_TRUE(login(logins[who][0], logins[who][1]));
    }
}

}  // namespace access_matrix
