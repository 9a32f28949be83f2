#pragma once
// The rights editor: a supervisor sets, for one window's access key, which users and groups
// (those of the level "user") hold which of the window's rights. Every list window opens it
// on Ctrl+F8 with its own access key and rights list ("Access|Add|Change||Print|||..."), on the
// caller's thread; the caller waits until it closes. GLOBALRESPONSE is 1 when OK stored every
// row, else 2. Anyone but a supervisor gets the access-control message and no window.
#include <cstdint>
#include <string>
#include <vector>

void WIN_MYSETACCESS1(int32_t handle, const std::string& key, const std::string& rights);
// The same with the application's access handle.
void WIN_MYSETACCESS1(const std::string& key, const std::string& rights);

namespace tables::setup {

// The names of rights 0 to 30 from a rights list, each cut to 9 characters ("" = unused bit).
std::vector<std::string> right_headers(const std::string& rights);

// The windows guarded by an access key of their own (the utilities, the exports, the setup
// forms), as the rights editor offers them when started from the menu: their menu place and
// caption ("Utilities > Restore Data Files..."), and their key. Their one right is "Access".
struct GuardedWindow {
    std::string title;
    std::string key;
};
std::vector<GuardedWindow> guarded_windows();
inline constexpr const char* kGuardedRights = "Access";

// Every window with rights of its own, as the editor started from the menu offers them, sorted
// by title: the guarded windows above, and every list, picker and selection (those reached from
// a form too: the customer picker, the serial-number picker, a document's payments) under its
// menu place and caption, or (on no menu) its window's caption. Each with its key and rights.
struct RightsWindow {
    std::string title;
    std::string key;
    std::string rights;
};
std::vector<RightsWindow> rights_catalog();

// One listed user or group and its mask for the key.
struct RightsRow {
    std::string NAME;     // "Ann Archer", or "}Sales Group" so that groups sort after users
    uint32_t mask = 0;
    int32_t NUMBER = 0;
};
// The users and groups of the level "user" that do not belong to a group, sorted by name.
std::vector<RightsRow> rights_rows(int32_t handle, const std::string& key);

}  // namespace tables::setup
