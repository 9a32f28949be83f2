// The menu entries of data exchange and maintenance, and the check of the data folder at start.
#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/routines/startup.h"
#include "platform/rt/procedures.h"
#include "platform/rt/ui/message.h"
#include "routines/exchange/procedures.h"
#include "routines/exchange/start_check.h"
#include "routines/exchange/whole_folder.h"

namespace exchange {
namespace {

// Tells which files could not be recovered, then of documents lost while the program was closed.
void recover_and_check(const std::vector<std::string>& unrecovered) {
    std::string said;
    for (const auto& why : unrecovered) said += "|" + why;
    if (!said.empty())
        rt::MESSAGE("These data files could not be opened to finish what a stopped station left:" + said, "Excuse me...",
                    rt::Icon::Exclamation);
    if (std::string lost = start_check::told(start_check::lost_documents()); !lost.empty())
        rt::MESSAGE(lost, "Excuse me...", rt::Icon::Exclamation);
}

// A closeout or restore that died half done is finished or undone before anything else runs;
// one still running at another station is waited for. Then every data file is opened once (a
// save a killed station left half made is rolled back before anything reads or copies it), and
// a file of documents lost while the program was closed is told of and numbered past them.
bool folder_check() {
    const auto found = whole_folder::finish_unfinished([](const std::string& what) {
        rt::MESSAGE(what + "|This station starts once it is done.", "Excuse me...", rt::Icon::Asterisk);
    });
    if (!found.usable) {
        rt::MESSAGE(found.said + "  Press OK to end this application", "Whoops...", rt::Icon::Hand);
        return false;
    }
    if (!found.said.empty()) rt::MESSAGE(found.said, "Excuse me...", rt::Icon::Exclamation);
    // Behind the log-in only in a folder set up: the first-run program that sets one up opens
    // its files after this check, not while it runs.
    const bool behind = start_check::behind_log_in() && start_check::set_up();
    if (!behind) {
        recover_and_check(start_check::recover_files());
        return true;
    }
    std::vector<std::string> users = start_check::recover_files(start_check::Which::UsersStore);
    start_check::run_behind([users = std::move(users)]() mutable {
        auto rest = start_check::recover_files(start_check::Which::AllButUsersStore);
        users.insert(users.end(), rest.begin(), rest.end());
        recover_and_check(users);
    });
    return true;
}

const bool registered = [] {
    struct Entry {
        const char* name;
        const char* menu;
        const char* caption;
        void (*run)();
    };
    const Entry entries[] = {
        {"WIN:IMPORTINVENTORY", "Utilities|Import", "Inventory...", WIN_IMPORTINVENTORY},
        {"WIN:IMPORTCUSTOMER", "Utilities|Import", "Customers...", WIN_IMPORTCUSTOMER},
        {"WIN:IMPORTVENDOR", "Utilities|Import", "Vendors...", WIN_IMPORTVENDOR},
        {"WIN:IMPORTBUSINESSEXPENSE", "Utilities|Import", "Business Expenses...", WIN_IMPORTBUSINESSEXPENSE},
        {"WIN:IMPORTCHECKBOOK", "Utilities|Import", "Check Book...", WIN_IMPORTCHECKBOOK},
        {"WIN:IMPORTCUSTOMERFINANCE", "Utilities|Import", "Customer Ledger...", WIN_IMPORTCUSTOMERFINANCE},
        {"WIN:IMPORTVENDORFINANCE", "Utilities|Import", "Vendor Ledger...", WIN_IMPORTVENDORFINANCE},
        {"WIN:EXPORTINVENTORY", "Utilities|Export", "Inventory...", WIN_EXPORTINVENTORY},
        {"WIN:EXPORTCUSTOMER", "Utilities|Export", "Customers...", WIN_EXPORTCUSTOMER},
        {"WIN:EXPORTVENDOR", "Utilities|Export", "Vendors...", WIN_EXPORTVENDOR},
        {"WIN:EXPORTBUSINESSEXPENSE", "Utilities|Export", "Business Expenses...", WIN_EXPORTBUSINESSEXPENSE},
        {"WIN:EXPORTCHECKBOOK", "Utilities|Export", "Check Book...", WIN_EXPORTCHECKBOOK},
        {"WIN:EXPORTCUSTOMERFINANCE", "Utilities|Export", "Customer Ledger...", WIN_EXPORTCUSTOMERFINANCE},
        {"WIN:EXPORTVENDORFINANCE", "Utilities|Export", "Vendor Ledger...", WIN_EXPORTVENDORFINANCE},
        {"WIN:ARCHIVEBACKUPDATAFILE", "Utilities", "Backup Data Files...", WIN_ARCHIVEBACKUPDATAFILE},
        // The menu's restore is the plain one: a mode left behind by a window opened before (a
        // label selection sets 1, the mode of a year-end archive) does not change it.
        {"WIN:ARCHIVERESTOREDATAFILE", "Utilities", "Restore Data Files...",
         [] {
             GLO.STARTUP = data::Startup::None;
             WIN_ARCHIVERESTOREDATAFILE();
         }},
        {"WIN:EOFY", "Utilities", "End of Year File Closeout...", WIN_EOFY},
        {"WIN:FILEMAINTENANCE", "Utilities", "Repair Data Files...", WIN_FILEMAINTENANCE},
    };
    // Each guards itself with its own access key, its name: the supervisor's until granted.
    for (const auto& e : entries) rt::register_procedure({e.name, e.menu, e.caption, e.run, e.name});
    rt::register_procedure({"WIN:BACKUPONEXIT", "", "", WIN_BACKUPONEXIT});
    rt::register_procedure({"START:WINDOWDRAWN", "", "", start_check::window_drawn});
    routines::set_folder_check(folder_check);
    return true;
}();

}  // namespace
}  // namespace exchange
