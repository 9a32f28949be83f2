/*
 * Keeps the declarations, options and finished upgrades of the process behind one mutex, and
 * opens, samples and recopies data files through the rt::file engine. inspect reads a closed file
 * over its own read-only SQLite handle, and ds_FileOpen decides from that result whether to refuse
 * the file, have it upgraded first or go straight to OPEN. The structural upgrade happens inside
 * the engine's OPEN; the hook from install_hook records and reports it, so it has to be registered
 * before a file is opened. ds_UpGradeFileEx starts from ds_FileOpen, and ds_AlternateFieldName
 * depends on the ds_UsingFile call before it.
 */
#include "platform/upgrade/kit.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/rt/error.h"

namespace upgrade {
namespace {

namespace fs = rt::file;
namespace stdfs = std::filesystem;

// The size test comes first so that std::equal cannot run past the end of b. The casts to unsigned
// char are needed because std::tolower is undefined for negative values, which a plain char can
// hold.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "CUS:ShippingMethod" -> "ShippingMethod"
std::string_view bare(std::string_view name) {
    // A name without a colon comes back whole, so callers may pass names with or without a prefix.
    // The result is a view into the argument and must not outlive its text.
    auto c = name.find(':');
    return c == std::string_view::npos ? name : name.substr(c + 1);
}

struct Declared {
    std::string label, prefix;
    int version = 0;
};

// Everything here is read and written under lock, which is not recursive: no function may call
// another that locks while it holds it. Keys of options and drivers are lower case, so lookups
// must fold the name first. files is keyed by the address of a declaration, and last points at
// one, so declarations must outlive their registration.
struct State {
    std::mutex lock;
    std::string path;
    std::map<std::string, int> options{{"spcreate", 1}, {"badfile", 0}};
    std::map<std::string, const fs::FileDecl*> drivers;
    std::vector<std::string> ignored;
    std::map<const fs::FileDecl*, Declared> files;
    const fs::FileDecl* last = nullptr;
    std::function<void(const std::string&)> reporter;
    std::vector<Upgrade> done;
};

State& state() {
    static State s;
    return s;
}

// Copies the reporter under the lock and calls it after the lock is released. A reporter that
// calls back into the kit, say to read an option, would otherwise deadlock on the same mutex.
void report(const std::string& line) {
    std::function<void(const std::string&)> r;
    {
        std::lock_guard lk(state().lock);
        r = state().reporter;
    }
    if (r) r(line);
}

std::string kit_name(const fs::FileDecl& d) { return d.kit_name.empty() ? d.label : d.kit_name; }

// The engine calls this inside the upgrade's transaction, after the columns are in place.
void install_hook() {
    static std::once_flag once;
    // Several entry points ask for the hook, and call_once keeps it to a single registration
    // however many threads arrive together.
    std::call_once(once, [] {
        fs::set_upgrade_hook([](fs::File& f, int stored) {
            Upgrade u{kit_name(f.decl()), stored, f.decl().version};
            {
                // The inner block ends before report runs, because report takes the same mutex.
                std::lock_guard lk(state().lock);
                state().done.push_back(u);
            }
            report(u.file + ": structure version " + std::to_string(u.from) + " upgraded to " + std::to_string(u.to));
            return true;
        });
    });
}

// Sets the runtime's error state and returns the same code, so a caller can refuse in one return
// statement and both channels agree.
int fail(int code, const fs::File& f, std::string detail = {}) {
    rt::SETERROR(code, f.name(), std::move(detail));
    return code;
}

}  // namespace

void ds_SetUPGPath(std::string folder, int) {
    install_hook();
    std::lock_guard lk(state().lock);
    state().path = std::move(folder);
}

std::string upg_path() {
    std::lock_guard lk(state().lock);
    return state().path;
}

void ds_SetOption(std::string_view name, int value) {
    std::lock_guard lk(state().lock);
    state().options[lower(name)] = value;
}

int option(std::string_view name, int fallback) {
    std::lock_guard lk(state().lock);
    // Folding the name is what lets "SPCreate" find the stored key "spcreate". A stored 0 is
    // returned as 0; the fallback answers for absent names alone.
    auto it = state().options.find(lower(name));
    return it == state().options.end() ? fallback : it->second;
}

void ds_AddDriver(std::string name, const fs::FileDecl* generic, int) {
    std::lock_guard lk(state().lock);
    state().drivers[lower(name)] = generic;
}

void ds_IgnoreDriver(std::string name, int) {
    std::lock_guard lk(state().lock);
    state().ignored.push_back(lower(name));
}

// Compares label, prefix and version in that order and reports the first difference only. With a
// file declared at version 123, a call passing 122 is refused with "version 122 is not the file's
// 123".
bool ds_UsingFile(const fs::FileDecl& file, std::string_view label, std::string_view prefix, int version) {
    install_hook();
    std::string problem;
    if (!iequals(label, kit_name(file))) problem = "label \"" + std::string(label) + "\" is not \"" + kit_name(file) + "\"";
    else if (!iequals(bare(prefix), file.prefix)) problem = "prefix " + std::string(prefix) + " is not " + file.prefix;
    else if (version != file.version)
        problem = "version " + std::to_string(version) + " is not the file's " + std::to_string(file.version);
    {
        std::lock_guard lk(state().lock);
        // A refused declaration clears last, so the ds_AlternateFieldName calls that follow it
        // fail too instead of being checked against the previous file.
        state().last = problem.empty() ? &file : nullptr;
        if (problem.empty()) state().files[&file] = Declared{std::string(label), std::string(prefix), version};
    }
    if (!problem.empty()) report("Declaration of " + kit_name(file) + " refused: " + problem);
    return problem.empty();
}

bool ds_AlternateFieldName(std::string_view current, std::string_view former) {
    const fs::FileDecl* file;
    {
        std::lock_guard lk(state().lock);
        file = state().last;
    }
    bool ok = false;
    // Both names must match within the same renamed pair; a current name from one pair and a
    // former name from another do not count. With no accepted file before the call, ok stays
    // false.
    if (file)
        for (const auto& [now, was] : file->renamed)
            if (iequals(bare(now), bare(current)) && iequals(bare(was), bare(former))) ok = true;
    if (!ok)
        report("Former name " + std::string(former) + " of " + std::string(current) +
               " is not carried by the file's declaration");
    return ok;
}

int declared_version(const fs::FileDecl& file) {
    std::lock_guard lk(state().lock);
    auto it = state().files.find(&file);
    return it == state().files.end() ? 0 : it->second.version;
}

// The reporter and the engine hook stay installed; options go back to the same defaults that State
// starts with.
void reset() {
    std::lock_guard lk(state().lock);
    auto& s = state();
    s.path.clear();
    s.options = {{"spcreate", 1}, {"badfile", 0}};
    s.drivers.clear();
    s.ignored.clear();
    s.files.clear();
    s.last = nullptr;
    s.done.clear();
}

// A rollback journal beside the file: a save under way, or one whose process died.
static bool journal_left(const std::string& path) {
    // The overloads taking an error_code give a plain false for a missing journal instead of
    // throwing. A journal of zero length does not count as left over.
    std::error_code ec;
    return stdfs::is_regular_file(path + "-journal", ec) && stdfs::file_size(path + "-journal", ec) > 0 && !ec;
}

// Each early return leaves a distinct result: exists false for no file, data_file true with no
// columns for an empty one, and problem filled for a file that cannot be read as a database.
Stored inspect(const fs::File& f) {
    Stored st;
    const std::string path = f.disk_path();
    std::error_code ec;
    if (!stdfs::is_regular_file(path, ec)) return st;
    st.exists = true;
    if (stdfs::file_size(path, ec) == 0) {
        st.data_file = true;  // an empty database: the engine lays out the table
        return st;
    }
    {
        char head[16] = {};
        std::ifstream in(path, std::ios::binary);
        in.read(head, sizeof head);
        // The length 16 is given explicitly so that the terminating zero of the signature is
        // compared as well. A file shorter than that fails the read and is turned away here.
        if (!in || std::string_view(head, sizeof head) != std::string_view("SQLite format 3\0", 16)) {
            st.problem = "not a data file";
            return st;
        }
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    auto column_names = [&](const std::string& table) {
        // A table that does not exist yields no rows and no error, so the lambda then returns true
        // with columns empty. ds_FileOpen treats empty columns as nothing to upgrade.
        sqlite3_stmt* s = nullptr;
        // The table name goes in as a bound value; table_info as a table-valued function takes it.
        if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &s, nullptr) != SQLITE_OK) return false;
        sqlite3_bind_text(s, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW) st.columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        return sqlite3_finalize(s) == SQLITE_OK;
    };
    if (rc == SQLITE_OK) {
        // Waits up to two seconds for a lock held by another connection before giving up as busy.
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
        // A successful step answers SQLITE_ROW, not SQLITE_OK, so rc is set back to SQLITE_OK for
        // the test further down.
        if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
            st.version = sqlite3_column_int(s, 0);
            rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
    }
    if (rc == SQLITE_OK && column_names(f.decl().label.empty() ? "data" : f.decl().label)) {
        st.data_file = true;
    } else {
        // The message belongs to the connection and has to be copied before sqlite3_close. Columns
        // read before a failure are dropped, so a partial list is not taken for the structure.
        st.problem = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        st.columns.clear();
    }
    sqlite3_close(db);
    return st;
}

// The checks run from missing, to unreadable, to too new, to older, and each relies on the ones
// before it: the version means something only once the file has proved readable.
int ds_FileOpen(fs::File& f, int mode) {
    install_hook();
    rt::CLEARERROR();
    if (f.is_open()) return fail(rt::err::FileAlreadyOpen, f);
    // inspect understands SQLite files only, so other drivers go directly to the engine.
    if (f.decl().driver != fs::Driver::Native) {
        fs::OPEN(f, mode);
        return rt::ERRORCODE();
    }
    Stored st = inspect(f);
    if (st.exists && !st.data_file && journal_left(f.disk_path())) {
        // A save that a dead process left half made keeps a look that only reads out: the
        // storage engine's open rolls it back, and the file is looked at again.
        fs::OPEN(f, fs::mode::ReadOnly | fs::mode::DenyNone);
        if (!rt::ERRORCODE()) fs::CLOSE(f);
        rt::CLEARERROR();
        st = inspect(f);
    }
    if (!st.exists && !option("SPCreate", 1)) return fail(rt::err::FileNotFound, f);
    if (st.exists && !st.data_file) return fail(rt::err::InvalidDataFile, f, st.problem);
    if (st.exists && st.version > f.decl().version)
        return fail(rt::err::InvalidRecordDecl, f,
                    "structure version " + std::to_string(st.version) + " is newer than this program's " +
                        std::to_string(f.decl().version));
    // With a declared version of 123, a stored 100 is older, 123 is current and 124 has already
    // been refused above.
    const bool older = st.exists && !st.columns.empty() && st.version < f.decl().version;
    if (older && (mode & 0x0f) == 0) {
        // A read-only open cannot upgrade: upgrade first, alone, then open as asked.
        fs::OPEN(f, fs::mode::ReadWrite | fs::mode::DenyAll);
        // If the exclusive open fails, for instance because the file is in use, its code is
        // returned and the read-only open is not tried.
        if (rt::ERRORCODE()) return rt::ERRORCODE();
        fs::CLOSE(f);
    }
    fs::OPEN(f, mode);
    return rt::ERRORCODE();
}

std::string ds_MakeTPE(fs::File& f) {
    Stored st = inspect(f);
    if (!st.exists) return "1";
    if (!st.data_file) return "2";
    stdfs::path tpe = stdfs::path(f.disk_path()).replace_extension(".tpe");
    void* buffer = f.decl().new_record();
    int code;
    {
        // The inner block ends the life of example before its record buffer is deleted below.
        fs::File example(f.decl(), buffer);
        example.set_name(tpe.string());
        fs::CREATE(example);
        code = rt::ERRORCODE();
    }
    f.decl().delete_record(buffer);
    if (code) return "3";
    rt::CLEARERROR();
    return tpe.string();
}

int ds_UpGradeFileEx(fs::File& f, int) {
    rt::CLEARERROR();
    if (f.is_open()) return fail(rt::err::FileAlreadyOpen, f);
    if (f.decl().driver != fs::Driver::Native) return fail(rt::err::NotSupported, f);
    // Opening for writing brings the structure up to date first, so the copy reads current
    // records. DenyAll keeps others out while they are copied.
    if (int code = ds_FileOpen(f, fs::mode::ReadWrite | fs::mode::DenyAll)) return code;
    const std::string source = f.disk_path();
    const std::string fresh = source + ".upg";
    std::error_code ec;
    // An interrupted earlier run can leave this file behind, and its records must not mix with the
    // new copy.
    stdfs::remove(fresh, ec);
    int code = 0;
    void* saved = f.decl().new_record();
    // Reading through the file overwrites the caller's record buffer, so its contents are set
    // aside here and put back after the loop.
    f.decl().copy_record(saved, f.record());
    int64_t copied = 0, expected = fs::RECORDS(f);
    {
        fs::File to(f.decl(), f.record());  // shares the buffer: each record read is added as it is
        to.set_name(fresh);
        fs::CREATE(to);
        if (!(code = rt::ERRORCODE())) fs::OPEN(to, fs::mode::ReadWrite | fs::mode::DenyAll);
        if (!code && !(code = rt::ERRORCODE())) {
            fs::STREAM(to);
            fs::SET(f);
            while (!code) {
                fs::NEXT(f);
                // Running out of records is the normal end: the loop stops with code still 0.
                // Another error is kept in code and abandons the copy.
                if (rt::ERRORCODE() == rt::err::RecordNotAvailable) break;
                if ((code = rt::ERRORCODE())) break;
                fs::ADD(to);
                if (!(code = rt::ERRORCODE())) ++copied;
            }
            if (!code) {
                fs::FLUSH(to);
                code = rt::ERRORCODE();
            }
            // Guards against a read that ended early: with 1200 records expected and 1199 copied,
            // the fresh file is discarded and the source stays.
            if (!code && copied != expected) code = rt::err::FileSystemError;
            fs::CLOSE(to);
        }
    }
    f.decl().copy_record(f.record(), saved);
    f.decl().delete_record(saved);
    fs::CLOSE(f);
    if (!code) {
        stdfs::rename(fresh, source, ec);  // the old file stays whole until this moment
        if (ec) code = rt::err::FileSystemError;
    }
    // The failure is set only now, after CLOSE, so the closing of the files cannot replace the
    // code that stopped the copy.
    if (code) {
        stdfs::remove(fresh, ec);
        stdfs::remove(fresh + "-journal", ec);
        return fail(code, f, "copying the records into a fresh file failed");
    }
    report(kit_name(f.decl()) + ": " + std::to_string(copied) + " records copied into a fresh file");
    rt::CLEARERROR();
    return 0;
}

void set_reporter(std::function<void(const std::string&)> reporter) {
    std::lock_guard lk(state().lock);
    state().reporter = std::move(reporter);
}

std::vector<Upgrade> upgrades_done() {
    std::lock_guard lk(state().lock);
    return state().done;
}

}  // namespace upgrade
