#include "data/routines/startup.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "data/dictionary/credentials.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/rights.h"
#include "data/routines/stations.h"
#include "data/tags/tag_memory.h"
#include "data/tags/tag_user.h"
#include "platform/access/access.h"
#include "platform/rt/ui/message.h"
#include "platform/upgrade/kit.h"

extern char** environ;

namespace routines {

namespace {

namespace fs = std::filesystem;

std::atomic<abc::ErrorClass*> current_errors{nullptr};
std::atomic<abc::INIClass*> current_settings{nullptr};
abc::ErrorClass* own_error_manager = nullptr;
abc::INIClass* own_settings_object = nullptr;

// Set while the library loads (static initialisation), before anything runs it.
bool (*folder_check)() = nullptr;

// Plain flags, as the chain calls these from the menu program's thread only.
bool is_loaded = false;
bool upgrade_done = false;
bool init_flag = false;
bool kill_flag = false;
std::mutex load_lock;

void tell(const std::string& text) { rt::MESSAGE(text, "Whoops...", rt::Icon::Exclamation); }

const char* kEmptyFiles = "|The data files will be created empty as they are needed.";

// The data files as the upgrade kit knows them, in the order they are declared.
struct KitFile {
    const rt::file::FileDecl* decl;
    const char* label;
    const char* prefix;
    const char* former_field;  // {current, former} name of a field that was renamed
    const char* current_field;
};
const KitFile kKitFiles[] = {
    {&ACCOUNT_DECL, "Account", "ACC", nullptr, nullptr},
    {&CATEGORY_DECL, "Category", "CAT", nullptr, nullptr},
    {&CHCKBOOK_DECL, "ChckBook", "CHE", nullptr, nullptr},
    {&CREDIT_DECL, "Credit", "CRE", nullptr, nullptr},
    {&CRSCRIPTION_DECL, "Crscription", "CRS", nullptr, nullptr},
    {&CUSTOMER_DECL, "Customer", "CUS", "Cus:DisplayShipping", "CUS:ShippingMethod"},
    {&DESCRIPTION_DECL, "Description", "DEC", nullptr, nullptr},
    {&FINANCE_DECL, "Finance", "FIN", nullptr, nullptr},
    {&IMPEXP_DECL, "ImpExp", "IMP", nullptr, nullptr},
    {&INVOICE_DECL, "Invoice", "INV", nullptr, nullptr},
    {&MEMOS_DECL, "Memos", "MEM", nullptr, nullptr},
    {&PURDESCRIPTION_DECL, "PurDescription", "PUD", nullptr, nullptr},
    {&PURORDER_DECL, "PurOrder", "PUR", nullptr, nullptr},
    {&REFERER_DECL, "Referer", "REF", nullptr, nullptr},
    {&SCATEGORY_DECL, "SCategory", "SCA", nullptr, nullptr},
    {&SALESMAN_DECL, "Salesman", "SAL", nullptr, nullptr},
    {&SERIALNO_DECL, "SerialNo", "SEN", nullptr, nullptr},
    {&SETREP_DECL, "SetRep", "SER", nullptr, nullptr},
    {&SETUP_DECL, "SetUp", "SET", "Set:DisplayShipping", "SET:ShippingMethod"},
    {&SHIPPING_DECL, "Shipping", "SHI", nullptr, nullptr},
    {&SPECIAL_DECL, "Special", "SPE", nullptr, nullptr},
    {&STOCK_DECL, "Stock", "STO", nullptr, nullptr},
    {&STSTREND_DECL, "Ststrend", "STS", nullptr, nullptr},
    {&TAGFILEPOS_DECL, "TagFilePos_", "TP_", nullptr, nullptr},
    {&TAGFILE_DECL, "TagFile_", "TF_", nullptr, nullptr},
    {&TAGSET_DECL, "TagSet_", "TS_", nullptr, nullptr},
    {&TEMPFILE_DECL, "TempFile", "TEM", nullptr, nullptr},
    {&TOTALINV_DECL, "TotalInv", "TOT", nullptr, nullptr},
    {&VENFIN_DECL, "VenFin", "VEF", nullptr, nullptr},
    {&VENDOR_DECL, "Vendor", "VEN", "Ven:DisplayShipping", "VEN:ShippingMethod"},
};

// Once per process: the data folder is set up, the data files are declared to the upgrade kit
// and the access-control store is placed in the data folder.
void set_up_once_per_process() {
    // Before anything opens the folder: not while another station closes out or restores it
    // (the register keeps this station out until that one is done)...
    stations::join_at_start();
    // ...and one that died half done is finished or undone before anyone looks at the folder.
    if (!run_folder_check()) std::quick_exit(EXIT_FAILURE);
    first_run_check(first_run_program(), kFirstRunTimeout);
    // Said here, before any window holds a record, rather than in the middle of a save.
    if (auto problem = data::credentials::key_problem()) tell(*problem);
    upgrade::ds_SetUPGPath(".\\data", 0);
    security::ds_SetPath(".\\data", "", "", 0, 1, 1);
    security::set_company_data_check(data::holds_company_data);
    security::ds_SetLogo("", 0);
    upgrade::ds_SetOption("BadFile", 0);
    // Our storage needs no driver file: the kit takes the driver by name.
    upgrade::ds_AddDriver("Tps", nullptr, 1);
    upgrade::ds_IgnoreDriver("AllFiles", 1);
    upgrade::ds_SetOption("SPCreate", 1);
    for (const auto& f : kKitFiles) {
        upgrade::ds_UsingFile(*f.decl, f.label, f.prefix, f.decl->version);
        if (f.former_field) upgrade::ds_AlternateFieldName(f.current_field, f.former_field);
    }
}

// Every load: mail is available, access control is opened and named.
void set_up_every_load() {
    MAPI_AVAILABLE = 1;
    security::ds_SetPath("", "", "", 1, 1, 1);
    // The users store is signed with the stations' shared key file, the card numbers' one.
    security::set_key_source([] { return data::credentials::key_file(); });
    security::ds_CreSec();
    AppNameDesc = "vazezivozuzuduz";
    security::ds_SetDefaultFont("Arial", 0, 8, 0, 0, 0, 700, 0);
}

}  // namespace

void set_folder_check(bool (*check)()) { folder_check = check; }

bool run_folder_check() { return !folder_check || folder_check(); }

std::string first_run_program() {
    if (const char* p = std::getenv("APP_OPEN_PROGRAM"); p && *p) return p;
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "open";
    return (self.parent_path() / "open").string();
}

FirstRun first_run_check(const std::string& program, std::chrono::milliseconds timeout) {
    if (rt::file::EXISTS(SETUP)) return FirstRun::NotNeeded;
    std::error_code ec;
    if (program.empty() || !fs::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0) {
        tell("The data folder has not been set up, and the program that sets it up was not found:|" + program +
             kEmptyFiles);
        return FirstRun::NotFound;
    }
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        tell("The program that sets up the data folder could not be started:|" + program + kEmptyFiles);
        return FirstRun::Failed;
    }
    auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (true) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            // Left to finish; reaped in the background so it leaves no zombie.
            std::thread([pid] {
                int s = 0;
                while (waitpid(pid, &s, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            tell("The program that sets up the data folder is still running after " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) +
                 " seconds.|It is left to finish its work.");
            return FirstRun::TimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string why;
    if (status == -1)
        why = "it could not be waited for";
    else if (WIFSIGNALED(status))
        why = "it was stopped by signal " + std::to_string(WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0)
        why = "it ended with code " + std::to_string(WEXITSTATUS(status));
    else if (!rt::file::EXISTS(SETUP))
        why = "it ended without creating the setup file";
    if (why.empty()) return FirstRun::Done;
    tell("The program that sets up the data folder did not finish its work: " + why + "." + kEmptyFiles);
    return FirstRun::Failed;
}

void load() {
    std::lock_guard lk(load_lock);
    if (is_loaded) return;
    is_loaded = true;
    data::clear_globals();
    own_error_manager = new abc::ErrorClass;
    own_settings_object = new abc::INIClass;
    ST::TagUser();
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    VCRREQUEST = 0;
    G::ImportExport_Field.clear();
    G::ImportExport_Filename.clear();

    own_settings_object->Init("Software\\VazezivOzuzuduz", abc::INIClass::NVD_Registry, 0);
    current_settings.store(own_settings_object);
    // Stations sharing a data folder must seal payment credentials with one key: the settings
    // may name its file (a shared place outside the data folder).
    if (auto key = own_settings_object->TryFetch("Security", "CredentialKeyFile"); key && !key->empty())
        data::credentials::set_key_file(*key);
    stations::set_up(own_settings_object);
    abc::ErrorClass* expected = nullptr;
    current_errors.compare_exchange_strong(expected, own_error_manager);
    data::SetDataLayerErrors(current_errors.load());
    data::DataLayerInit();
    data::SetErrorsAll(current_errors.load());
    if (!upgrade_done) {
        upgrade_done = true;
        set_up_once_per_process();
    }
    set_up_every_load();
}

void unload() {
    std::lock_guard lk(load_lock);
    if (!is_loaded) return;
    is_loaded = false;
    SHUTDOWNTAG_PTRM();
    SHUTDOWNTAG_POSM();
    if (own_settings_object) own_settings_object->Kill();
    // Managers that reported through the library's error manager fall back to the data layer's.
    if (current_errors.load() == own_error_manager) {
        data::SetDataLayerErrors(nullptr);
        if (data::DataLayerLive()) data::SetErrorsAll(data::DataLayerErrors());
    }
    current_errors.store(nullptr);
    current_settings.store(nullptr);
    delete own_settings_object;
    own_settings_object = nullptr;
    delete own_error_manager;
    own_error_manager = nullptr;
    AppNumQueue.clear();
}

bool loaded() { return is_loaded; }
bool init_done() { return init_flag; }
bool kill_done() { return kill_flag; }

abc::ErrorClass* errors() {
    abc::ErrorClass* e = current_errors.load();
    return e ? e : data::DataLayerErrors();
}

abc::INIClass* settings() { return current_settings.load(); }
abc::ErrorClass* own_errors() { return own_error_manager; }
abc::INIClass* own_settings() { return own_settings_object; }

}  // namespace routines

void ROUTINES_INIT(abc::ErrorClass* errors, abc::INIClass* settings) {
    routines::load();
    if (routines::init_flag) return;
    routines::init_flag = true;
    if (errors) routines::current_errors.store(errors);
    if (settings) routines::current_settings.store(settings);
    data::SetDataLayerErrors(routines::current_errors.load());
    data::SetErrorsAll(routines::current_errors.load());
}

void ROUTINES_KILL() { routines::kill_flag = true; }
