#include "tables/frame/startup.h"

#include <atomic>

#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "data/routines/win_routine.h"
#include "data/managers/managers.h"
#include "data/routines/startup.h"
#include "data/tags/tag_memory.h"
#include "platform/access/access.h"
#include "platform/access/login_windows.h"
#include "platform/rt/procedures.h"
#include "platform/upgrade/kit.h"
#include "reports/frame/startup.h"
#include "routines/exchange/start_check.h"
#include "tables/frame/gate.h"

namespace tables {
namespace {

// The order the chain hands the error manager to the file managers in.
constexpr data::FileId kInitOrder[] = {
    data::FileId::CUSTOMER, data::FileId::REFERER,     data::FileId::SHIPPING,  data::FileId::IMPEXP,
    data::FileId::SERIALNO, data::FileId::SCATEGORY,   data::FileId::CHCKBOOK,  data::FileId::ACCOUNT,
    data::FileId::MEMOS,    data::FileId::CRSCRIPTION, data::FileId::VENDOR,    data::FileId::MERGE,
    data::FileId::PURDESCRIPTION, data::FileId::VENFIN, data::FileId::FINANCE,  data::FileId::SETUP,
    data::FileId::PURORDER, data::FileId::TOTALINV,    data::FileId::SALESMAN,  data::FileId::STOCK,
    data::FileId::SETREP,   data::FileId::INVOICE,     data::FileId::SPECIAL,   data::FileId::STSTREND,
    data::FileId::DESCRIPTION, data::FileId::CATEGORY, data::FileId::CREDIT,    data::FileId::TAGSET_,
    data::FileId::TEMPFILE, data::FileId::TAGFILE_,    data::FileId::TAGFILEPOS_,
};
static_assert(std::size(kInitOrder) == data::kFileCount);

std::atomic<abc::ErrorClass*> current_errors{nullptr};
std::atomic<abc::INIClass*> current_settings{nullptr};
bool init_flag = false;
bool kill_flag = false;
bool options_set = false;

void set_library_globals() {
    MAPI_AVAILABLE = 1;
    AppNameDesc = "vazezivozuzuduz";
}

// What loading the library does; the objects live until the process ends.
struct Library {
    abc::ErrorClass own_errors;
    abc::INIClass own_settings;
    Library() {
        own_settings.Init("Software\\VazezivOzuzuduz", abc::INIClass::NVD_Registry, 0);
        current_settings.store(&own_settings);
        abc::ErrorClass* none = nullptr;
        current_errors.compare_exchange_strong(none, &own_errors);
        if (!options_set) {
            options_set = true;
            upgrade::ds_SetOption("BadFile", 0);
            upgrade::ds_AddDriver("Tps", nullptr, 1);
            upgrade::ds_IgnoreDriver("AllFiles", 1);
            upgrade::ds_SetOption("SPCreate", 1);
        }
        set_library_globals();
        security::ds_SetPath("", "", "", 1, 1, 1);
        security::ds_SetDefaultFont("Arial", 0, 8, 0, 0, 0, 700, 0);
        // From now on a procedure reached by name runs only for someone logged in who holds
        // the rights it needs.
        rt::set_procedure_gate(procedure_gate);
    }
    ~Library() {
        rt::set_procedure_gate(nullptr);
        SHUTDOWNTAG_PTRM();
        SHUTDOWNTAG_POSM();
        own_settings.Kill();
        current_settings.store(nullptr);
        current_errors.store(nullptr);
    }
};

Library& library() {
    static Library lib;
    return lib;
}

// Loading the library builds its objects.
[[maybe_unused]] const bool loaded = (library(), true);

const bool registered = rt::register_procedure({"TABLES:INIT", "", "", [] { start_application(); }}) &&
                        rt::register_procedure({"TABLES:KILL", "", "", [] { TABLES_KILL(); }});

}  // namespace

abc::ErrorClass* errors() {
    library();
    return current_errors.load();
}
abc::INIClass* settings() {
    library();
    return current_settings.load();
}
bool init_done() { return init_flag; }
bool kill_done() { return kill_flag; }

// The report setup's print settings (preview, pre-printed forms, paper) as every run finds them
// from the start of the session, not only once the report setup was saved.
static void load_print_settings() {
    auto* rep = data::access(data::FileId::SETREP);
    if (rep->Open() != abc::Level::Benign) return;
    SER = SetRepRecord{};
    SER.RECORDNO = 1;
    if (rep->TryFetch(SER_RecordNo_Key) == abc::Level::Benign) {
        GLO.WINROUTINE = data::WinRoutine::PrintSettings;
        WIN_ROUTINE();
    }
    rep->Close();
}

// The log-in windows, whose OK waits for the start's folder work (run meanwhile) to end before
// the answer is checked against the users store.
static security::Prompts after_folder_work(security::Prompts p) {
    using Ask = std::function<bool(security::LoginAnswer&)>;
    auto wait_after = [](Ask ask) -> Ask {
        if (!ask) return ask;
        return [ask = std::move(ask)](security::LoginAnswer& a) {
            const bool answered = ask(a);
            exchange::start_check::wait_done();
            return answered;
        };
    };
    p.ask_login = wait_after(std::move(p.ask_login));
    p.ask_supervisor = wait_after(std::move(p.ask_supervisor));
    return p;
}

bool start_application() {
    // The start's folder work runs while the log-in window is drawn and shown.
    exchange::start_check::set_behind_log_in(true);
    TABLES_INIT(nullptr, nullptr);
    exchange::start_check::set_behind_log_in(false);
    bool in = security::ds_CurrentOperatorNumber(0) != 0;
    if (!in) {
        // A first start's supervisor set-up first asks whether the folder holds a company's
        // records: not before they are recovered and checked.
        if (security::needs_supervisor()) exchange::start_check::wait_done();
        security::set_prompts(after_folder_work(security::window_prompts()));
        in = security::ds_Login(0);
    }
    exchange::start_check::wait_done();
    if (in) load_print_settings();
    return in;
}

}  // namespace tables

void TABLES_INIT(abc::ErrorClass* errors, abc::INIClass* settings) {
    tables::library();
    if (tables::init_flag) return;
    tables::init_flag = true;
    if (errors) tables::current_errors.store(errors);
    if (settings) tables::current_settings.store(settings);
    for (data::FileId id : tables::kInitOrder)
        if (auto* fm = data::access(id)) fm->SetErrors(tables::current_errors.load());
    REPORTS_INIT(errors, settings);
    // The routines start-up clears the exchange variables when it first loads.
    tables::set_library_globals();
}

void TABLES_KILL() {
    if (tables::kill_flag) return;
    tables::kill_flag = true;
    REPORTS_KILL();
}
