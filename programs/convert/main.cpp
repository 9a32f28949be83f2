// Brings the data files of an older installation up to date: upgrades every file to its current
// structure, completes the setup records, rebuilds the running totals and recomputes balances.
// Run by hand with no other program using the data folder; every file is held exclusively.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "checking/check.h"
#include "data/dictionary/credentials.h"
#include "data/dictionary/serials.h"
#include "data/managers/managers.h"
#include "platform/abc/data/transaction.h"
#include "platform/access/access.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "platform/upgrade/kit.h"
#include "postings/coverage.h"
#include "programs/common/console.h"
#include "programs/common/defaults.h"
#include "programs/common/program.h"
#include "programs/convert/passes.h"

namespace fs = rt::file;
using abc::Level;
using data::FileId;

namespace {

struct KitFile {
    const fs::FileDecl* decl;
    const char* label;
    const char* prefix;
    int version;
    const char* renamed = nullptr;  // the field carrying a former name, and that name
    const char* former = nullptr;
};

// The structures this program converts to.
const std::vector<KitFile>& kit_files() {
    static const std::vector<KitFile> f{
        {&ACCOUNT_DECL, "Account", "ACC", 24},
        {&CATEGORY_DECL, "Category", "CAT", 7},
        {&CHCKBOOK_DECL, "ChckBook", "CHE", 19},
        {&CREDIT_DECL, "Credit", "CRE", 82},
        {&CRSCRIPTION_DECL, "Crscription", "CRS", 59},
        {&CUSTOMER_DECL, "Customer", "CUS", 123, "CUS:ShippingMethod", "Cus:DisplayShipping"},
        {&DESCRIPTION_DECL, "Description", "DEC", 103},
        {&FINANCE_DECL, "Finance", "FIN", 71},
        {&IMPEXP_DECL, "ImpExp", "IMP", 6},
        {&INVOICE_DECL, "Invoice", "INV", 152},
        {&MEMOS_DECL, "Memos", "MEM", 11},
        {&PURDESCRIPTION_DECL, "PurDescription", "PUD", 37},
        {&PURORDER_DECL, "PurOrder", "PUR", 75},
        {&SCATEGORY_DECL, "SCategory", "SCA", 4},
        {&SALESMAN_DECL, "Salesman", "SAL", 21},
        {&SERIALNO_DECL, "SerialNo", "SEN", 9},
        {&SETREP_DECL, "SetRep", "SER", 63},
        {&SETUP_DECL, "SetUp", "SET", 208, "SET:ShippingMethod", "Set:DisplayShipping"},
        {&SHIPPING_DECL, "Shipping", "SHI", 2},
        {&SPECIAL_DECL, "Special", "SPE", 19},
        {&STOCK_DECL, "Stock", "STO", 99},
        {&STSTREND_DECL, "Ststrend", "STS", 25},
        {&TAGFILEPOS_DECL, "TagFilePos_", "TP_", 3},
        {&TAGFILE_DECL, "TagFile_", "TF_", 3},
        {&TAGSET_DECL, "TagSet_", "TS_", 3},
        {&TOTALINV_DECL, "TotalInv", "TOT", 16},
        {&VENFIN_DECL, "VenFin", "VEF", 42},
        {&VENDOR_DECL, "Vendor", "VEN", 57, "VEN:ShippingMethod", "Ven:DisplayShipping"},
    };
    return f;
}

bool declare_kit() {
    static bool done = false;
    static bool ok = true;
    if (done) return ok;
    done = true;
    upgrade::set_reporter([](const std::string& line) { programs::say(line); });
    upgrade::ds_SetUPGPath(R"(.\data)", 0);
    upgrade::ds_SetOption("BadFile", 0);
    upgrade::ds_AddDriver("Tps", nullptr, 1);
    upgrade::ds_IgnoreDriver("AllFiles", 1);
    upgrade::ds_SetOption("SPCreate", 1);
    for (const auto& k : kit_files()) {
        ok = upgrade::ds_UsingFile(*k.decl, k.label, k.prefix, k.version) && ok;
        if (k.renamed) ok = upgrade::ds_AlternateFieldName(k.renamed, k.former) && ok;
    }
    return ok;
}

// The files opened and held, in this order.
const std::vector<FileId> kOpened{
    FileId::SETUP,   FileId::SETREP,   FileId::ACCOUNT,        FileId::CATEGORY, FileId::CHCKBOOK, FileId::CREDIT,
    FileId::CRSCRIPTION, FileId::CUSTOMER, FileId::DESCRIPTION, FileId::FINANCE, FileId::IMPEXP,  FileId::INVOICE,
    FileId::MEMOS,   FileId::PURORDER, FileId::PURDESCRIPTION, FileId::SALESMAN, FileId::SCATEGORY, FileId::SERIALNO,
    FileId::SPECIAL, FileId::STOCK,    FileId::STSTREND,       FileId::VENDOR,   FileId::VENFIN,
};

// The running totals each walked file feeds: when the file cannot be opened, those totals keep
// what they held rather than drop to zero.
const std::map<FileId, std::vector<int>>& fed_totals() {
    static const std::map<FileId, std::vector<int>> m{
        {FileId::INVOICE, {1, 4, 5, 6, 7, 8, 9, 10}},
        {FileId::PURORDER, {2, 15, 16, 22}},
        {FileId::CREDIT, {3, 11, 12, 13, 14}},
        {FileId::ACCOUNT, {17}},
        {FileId::CHCKBOOK, {18}},
        {FileId::CUSTOMER, {19}},
        {FileId::VENDOR, {20}},
        {FileId::STOCK, {21}},
    };
    return m;
}

class Converter {
public:
    explicit Converter(abc::ErrorClass& errors) : errors_(errors) {}
    int run();

private:
    bool open(FileId id);
    void let_go(FileId id);
    bool ok(FileId id) const { return !failed_.count(id); }
    void read_old_totals();
    void complete_setup();
    void complete_setrep();
    void add_shipping();
    bool write_totals();
    int64_t records(FileId id) { return ok(id) ? fs::RECORDS(data::access(id)->file()) : 0; }

    abc::ErrorClass& errors_;
    std::set<FileId> failed_;
    std::map<FileId, int> open_codes_;
    std::vector<std::string> failed_names_;
    std::map<int, TotalInvRecord> old_totals_;
    convert::Totals totals_;
};

// Opens through the kit (which upgrades an older file), then counts it on its manager.
bool Converter::open(FileId id) {
    abc::FileManager& m = *data::access(id);
    int code = upgrade::ds_FileOpen(m.file(), fs::mode::ReadWrite | fs::mode::DenyAll);
    if (code == 0 && m.Open() == Level::Benign) return true;
    if (code) {
        errors_.SetErrors();
        errors_.SetFile(programs::shown_name(m.file()));
        errors_.Throw(abc::Msg::OpenFailed);
    }
    open_codes_[id] = code;
    failed_.insert(id);
    failed_names_.push_back(programs::shown_name(m.file()));
    return false;
}

// Closes a file open() opened: the manager's use and the kit's exclusive handle.
void Converter::let_go(FileId id) {
    abc::FileManager& m = *data::access(id);
    if (ok(id)) m.Close();
    if (m.file().is_open()) fs::CLOSE(m.file());
}

void Converter::read_old_totals() {
    fs::File& f = TOTALINV;
    const TotalInvRecord saved = TOT;
    fs::SET(f);
    while (fs::NEXT(f), rt::ERRORCODE() == 0) old_totals_[TOT.RECORDNO] = TOT;
    TOT = saved;
}

// Record 1 of a setup file, made blank when missing, completed with the defaults.
template <class R>
void complete_record_1(abc::FileManager& m, R& buffer, const fs::Key& key, void (*complete)(R&)) {
    buffer = R{};
    buffer.RECORDNO = 1;
    if (m.TryFetch(key) != Level::Benign) {
        buffer = R{};
        buffer.RECORDNO = 1;
        if (!programs::add_record(m)) return;
    }
    complete(buffer);
    m.Update();
}

void Converter::complete_setup() {
    complete_record_1<SetUpRecord>(*ACCESS_SETUP, SET, SET_RecordNo_Key, defaults::complete_setup);
}

void Converter::complete_setrep() {
    complete_record_1<SetRepRecord>(*ACCESS_SETREP, SER, SER_RecordNo_Key, defaults::complete_setrep);
}

// A folder without a shipping file gets one with the methods; an existing one is only upgraded.
void Converter::add_shipping() {
    const bool existed = fs::EXISTS(SHIPPING);
    if (!existed) {
        fs::CREATE(SHIPPING);
        if (rt::ERRORCODE()) {
            errors_.SetErrors();
            ACCESS_SHIPPING->Throw(abc::Msg::CreateFailed);
            failed_.insert(FileId::SHIPPING);
            failed_names_.push_back(programs::shown_name(SHIPPING));
            return;
        }
    }
    if (!open(FileId::SHIPPING) || existed) return;
    for (size_t n = 0; n < defaults::kShippingMethods.size(); ++n) {
        SHI = {};
        SHI.RECORDNO = static_cast<int32_t>(n + 1);
        SHI.SHIPPINGMETHOD = defaults::kShippingMethods[n];
        programs::add_record(*ACCESS_SHIPPING);
    }
}

// Replaces the running totals with the rebuilt ones, all at once.
bool Converter::write_totals() {
    if (!ok(FileId::TOTALINV)) {
        // A totals file that is no data file is rebuilt from nothing; one held by another
        // program, or of a newer structure, is left alone.
        if (open_codes_[FileId::TOTALINV] != rt::err::InvalidDataFile) return false;
        fs::CREATE(TOTALINV);
        if (rt::ERRORCODE()) {
            errors_.SetErrors();
            ACCESS_TOTALINV->Throw(abc::Msg::CreateFailed);
            return false;
        }
        failed_.erase(FileId::TOTALINV);
        std::erase(failed_names_, programs::shown_name(TOTALINV));
        if (!open(FileId::TOTALINV)) return false;
    }
    abc::Transaction tx(&errors_, {&TOTALINV}, 10);
    if (!tx) return false;
    bool good = true;
    fs::SET(TOTALINV);
    while (good && (fs::NEXT(TOTALINV), rt::ERRORCODE() == 0)) {
        fs::DELETE(TOTALINV);
        good = rt::ERRORCODE() == 0;
    }
    for (int n = totals::kFirst; good && n <= totals::kLast; ++n) {
        TOT = totals_[n];
        for (const auto& [file, numbers] : fed_totals())
            if (!ok(file) && std::count(numbers.begin(), numbers.end(), n) && old_totals_.count(n))
                TOT = old_totals_[n];
        good = programs::add_record(*ACCESS_TOTALINV);
    }
    if (!good) {
        tx.rollback();
        programs::warn("The running totals were left as they were.");
        return false;
    }
    return tx.commit();
}

int Converter::run() {
    if (!declare_kit()) programs::warn("The file declarations disagree with this program's data files.");
    // The tag store and the temporary stock file go: tags refer to records by position.
    for (fs::File* f : {&TAGFILEPOS_, &TAGSET_, &TAGFILE_}) {
        fs::CLOSE(*f);
        if (fs::EXISTS(*f)) fs::REMOVE(*f);
        if (rt::ERRORCODE() && rt::ERRORCODE() != rt::err::FileNotFound)
            programs::warn("Cannot delete " + programs::shown_name(*f) + ": " + rt::ERROR());
    }
    programs::remove_tempfile();

    for (FileId id : kOpened) open(id);
    // Lines of an earlier version kept several serial numbers only in their descriptions: the
    // upgrade read them from there once, as that version did.
    if (const auto read = data::serials::read_back(); read.invoice_lines || read.memo_lines)
        programs::say("Serial numbers of " + std::to_string(read.invoice_lines) + " invoice line(s) and " +
                      std::to_string(read.memo_lines) +
                      " credit memo line(s) were read from their descriptions, as the earlier version read them: "
                      "a number holding \".\" or cut off by the 500 characters of a description was lost there; "
                      "check the serial numbers of those lines.");
    if (open(FileId::TOTALINV)) read_old_totals();

    if (ok(FileId::SETUP)) complete_setup();
    if (ok(FileId::SETREP)) complete_setrep();
    add_shipping();

    convert::Context c{totals_};
    c.ledger_ok = ok(FileId::FINANCE);
    c.vendor_ledger_ok = ok(FileId::VENFIN);
    c.customers_ok = ok(FileId::CUSTOMER);
    c.can_seal = !data::credentials::seal("0").empty();
    if (!c.can_seal)
        programs::warn("Payment credentials cannot be sealed: records holding them are left unchanged.");

    struct Pass {
        FileId file;
        bool (*run)(convert::Context&);
        std::optional<FileId> reads = std::nullopt;  // a file it reads besides, converted before it
    };
    const Pass passes[] = {
        {FileId::ACCOUNT, convert::FixBusinessExpenses}, {FileId::CHCKBOOK, convert::FixCheckBook},
        {FileId::CUSTOMER, convert::FixCustomer},        {FileId::CREDIT, convert::FixCredit},
        {FileId::DESCRIPTION, convert::FixDescription},  {FileId::STOCK, convert::FixInventory},
        {FileId::INVOICE, convert::FixInvoice},          {FileId::VENDOR, convert::FixVendor},
        {FileId::PURORDER, convert::FixPurchaseOrder},
        {FileId::DESCRIPTION, convert::LinkBackOrderDeliveries, FileId::INVOICE},
        {FileId::STOCK, convert::KeepOpenings, FileId::DESCRIPTION},
    };
    // A pass that stopped part way counts as not converted: the totals its file feeds keep
    // what they held.
    bool all_passes = true;
    for (const auto& p : passes)
        if (ok(p.file) && (!p.reads || ok(*p.reads)) && records(p.file) > 0 && !p.run(c)) {
            all_passes = false;
            failed_.insert(p.file);
            failed_names_.push_back(programs::shown_name(data::access(p.file)->file()));
        }

    totals_[totals::CustomerCount].TOTALITEMS = static_cast<int32_t>(records(FileId::CUSTOMER));
    totals_[totals::VendorCount].TOTALITEMS = static_cast<int32_t>(records(FileId::VENDOR));
    totals_[totals::StockCount].TOTALITEMS = static_cast<int32_t>(records(FileId::STOCK));
    const bool totals_written = write_totals();
    if (totals_written) programs::say("Running totals rebuilt.");

    // The converted folder checked whole: what is still wrong in it is named, not mended. The
    // check opens the files itself, so this run lets go of the ones it holds to itself first.
    for (FileId id : kOpened) let_go(id);
    let_go(FileId::TOTALINV);
    let_go(FileId::SHIPPING);
    const auto found = checking::check_folder(checking::data_folder());
    for (const auto& v : found) programs::say("Folder check: " + v);
    if (!found.empty())
        programs::say("The data folder check found " + std::to_string(found.size()) + " faults, listed above.");

    if (failed_names_.empty() && totals_written && all_passes) {
        rt::MESSAGE("Your Data Files have been Converted.", "Have a great day!...", rt::Icon::Asterisk, rt::Button::Ok,
                    rt::Button::Ok);
        return 0;
    }
    std::string names;
    for (const auto& n : failed_names_) names += "|" + n;
    rt::MESSAGE(failed_names_.empty() ? "Some of your Data Files could not be converted completely; see the messages above."
                                      : "These Data Files could not be converted:" + names +
                                            "|The other Data Files have been Converted.",
                "Conversion incomplete", rt::Icon::Exclamation, rt::Button::Ok, rt::Button::Ok);
    return 1;
}

constexpr const char* kHelp =
    "Usage: convert [--yes] [--help]\n"
    "Brings the data files of an older installation (./data under the working folder) up to date,\n"
    "in place: upgrades each file to its current structure, completes the setup records, recomputes\n"
    "balances and rebuilds the running totals; the tag lists and the temporary stock file are\n"
    "deleted. Run it with no other program using the data folder, after a backup.\n"
    "It lists the files it will rewrite and asks before it changes anything.\n"
    "  --yes   converts without asking (for scripts)\n"
    "  --help  prints this text and does nothing else\n";

// The data files convert rewrites, as a person finds them on disk.
std::vector<std::string> files_to_rewrite() {
    namespace stdfs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator("data", ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = e.path().filename().string();
        if (!rt::equal_nocase(e.path().extension().string(), ".tps") || rt::equal_nocase(name, "Access.Tps")) continue;
        out.push_back("data/" + name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Whether the folder holds a users store; if so, the access layer is pointed at it.
bool users_store_opened() {
    namespace stdfs = std::filesystem;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator("data", ec))
        if (rt::equal_nocase(e.path().filename().string(), "Access.Tps")) {
            security::set_key_source([] { return data::credentials::key_file(); });
            security::ds_SetPath("data");
            return true;
        }
    return false;
}

// The entries of a users store that carries no codes yet (an earlier version's); none when
// there is no store, or it is signed.
std::vector<std::string> unsigned_users() {
    if (!users_store_opened()) return {};
    return security::unsigned_entries();
}

// Why a users store that lost its seal is left as it is ("" when there is none such).
std::string store_refusal() {
    if (!users_store_opened()) return {};
    return security::signing_refusal();
}

// One line typed at the terminal; a password is not shown as it is typed.
std::string ask_line(const std::string& prompt, bool secret) {
    std::cout << prompt << std::flush;
    termios before{};
    const bool hide = secret && ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &before) == 0;
    if (hide) {
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    if (!std::getline(std::cin, line)) line.clear();
    if (hide) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    if (hide || line.empty()) std::cout << std::endl;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Says what the run will change; true when the person (or --yes) agrees.
bool agreed(bool yes, const std::vector<std::string>& users) {
    const std::vector<std::string> files = files_to_rewrite();
    namespace stdfs = std::filesystem;
    std::error_code ec;
    const std::string folder = (stdfs::current_path(ec) / "data").string();
    if (files.empty()) {
        programs::say("The data folder " + folder + " holds no data files: convert creates the shipping methods and "
                      "the running totals there.");
    } else {
        programs::say("convert rewrites these " + std::to_string(files.size()) + " data files of " + folder +
                      " in place (the tag lists among them are deleted):");
        for (const auto& f : files) programs::say("  " + f);
    }
    if (!users.empty()) {
        programs::say("data/Access.Tps, the users store of an earlier version, carries no signatures: nobody can log "
                      "in until its entries are signed with the stations' key file " + security::key_file() +
                      ". convert signs these entries once a supervisor among them gives their login and password:");
        for (const auto& u : users) programs::say("  " + u);
    }
    if (yes) return true;
    if (programs::ask_yes("Convert the data folder now? Back it up first.")) return true;
    programs::say("Nothing was changed.");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    std::vector<std::string> flags;
    bool help = false;
    if (!programs::read_flags(argc, argv, {"--yes"}, flags, help)) return 2;
    if (help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    const std::vector<std::string> users = unsigned_users();
    // A store of this version that lost its seal is not one to vouch for: it stays as it is.
    if (const std::string why = users.empty() ? store_refusal() : std::string(); !why.empty()) {
        std::string text = why;
        for (char& c : text)
            if (c == '|') c = ' ';
        programs::warn(text + " convert leaves it as it is.");
    }
    if (!agreed(!flags.empty(), users)) return 1;
    if (!users.empty()) {
        const std::string login = ask_line("Login of a supervisor listed above: ", false);
        std::string password = ask_line("Password: ", true);
        const bool ok = security::sign_store(login, password);
        std::fill(password.begin(), password.end(), '\0');
        if (!ok) {
            // Nothing is converted either: the folder stays an earlier version's, to sign later.
            programs::warn("The users store is not signed: " + login +
                           " is not a supervisor listed in it, or the password is wrong (or the key file " +
                           security::key_file() + " cannot be used). Nothing was changed; run convert again.");
            return 1;
        }
        programs::say("The users store is signed.");
    }
    data::LayerOptions options;
    options.exclusive = true;
    options.eager_tempfile = false;
    options.with_tempfile = false;
    options.transactions = false;
    programs::DataLayer layer(options);
    // A file that cannot be opened is reported and the others are still converted.
    for (int id : {abc::Msg::OpenFailed, abc::Msg::CreateFailed, abc::Msg::RebuildFailed})
        layer.errors().SetFatality(id, Level::Notify);
    Converter converter(layer.errors());
    const int code = converter.run();
    // Which postings the run reached, for a caller that sums them over the processes it starts
    // (the tests' walks): a line a function, its calls, commits and rollbacks, tab-separated.
    if (const char* file = std::getenv("POSTING_COUNTS_FILE"); file && *file) {
        std::ofstream out(file, std::ios::trunc);
        for (const auto& c : postings::coverage::counts())
            out << c.function << '\t' << c.calls << '\t' << c.written << '\t' << c.not_written << '\n';
    }
    return code;
}
