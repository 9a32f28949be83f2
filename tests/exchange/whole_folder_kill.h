#pragma once
// The closeout and the restore killed with SIGKILL at chosen or random moments, then a start
// from another path to the same folder (as a station reaching it through another mount or
// share): after each kill the folder must hold either everything as it was or the whole
// operation done, and a record a station adds or changes after that start must outlive the next
// start. Used by the exchange tests (short runs, and stops at every step) and by the
// closeout_kill_loop and restore_kill_loop benchmarks (long ones).
//
// Each loop works in the current working folder ("data" and "eoy" in it); between a kill and
// the start after it the folder is moved to `other` (and back after), so that the start finds it
// where the dead process did not leave it, as a station reaching it by another mount point or
// share name would.
//
// The process killed is a fresh one of the same program (its worker mode), never a fork of the
// caller: the caller may have threads, and the closeout and the restore take locks and start
// threads of their own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "data/routines/startup.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "routines/exchange/archive.h"
#include "routines/exchange/closeout.h"
#include "routines/exchange/whole_folder.h"
#include "tests/support/fresh_process.h"

namespace whole_folder_kill {

namespace stdfs = std::filesystem;

// The records of every data file (the tag files and the temporary file left out), file by file
// in record order, each field as text: what any window could show. A file not on disk reads as
// empty, and is not created; one on disk is opened as a station opens it (a save a dead process
// left half made in it is rolled back, a file it left half created gets its table).
inline std::string dump() {
    std::string out;
    for (const auto& e : data::all_files()) {
        const auto& d = *e.decl;
        if (d.driver != rt::file::Driver::Native || d.label.starts_with("TAG") || d.label == "TEMPFILE") continue;
        auto rec = std::unique_ptr<void, void (*)(void*)>(d.new_record(), d.delete_record);
        rt::file::File f(d, rec.get());
        if (!rt::file::EXISTS(f)) continue;
        rt::file::OPEN(f);
        if (rt::ERRORCODE()) {
            out += d.label + ": cannot be opened: " + rt::ERROR() + "\n";
            continue;
        }
        rt::file::SET(f);
        for (rt::file::NEXT(f); !rt::ERRORCODE(); rt::file::NEXT(f)) {
            out += d.label;
            for (const auto& fd : *d.fields) {
                void* p = fd.address(rec.get());
                out += '|';
                switch (fd.type) {
                case rt::file::FieldType::Byte: out += std::to_string(*static_cast<uint8_t*>(p)); break;
                case rt::file::FieldType::Short: out += std::to_string(*static_cast<int16_t*>(p)); break;
                case rt::file::FieldType::Long: out += std::to_string(*static_cast<int32_t*>(p)); break;
                case rt::file::FieldType::Real: {
                    char b[40];
                    std::snprintf(b, sizeof b, "%.17g", *static_cast<double*>(p));
                    out += b;
                    break;
                }
                default: out += *static_cast<std::string*>(p);
                }
            }
            out += '\n';
        }
        rt::file::CLOSE(f);
    }
    rt::CLEARERROR();
    return out;
}

// A station's changes after the start that followed a kill: one customer more...
inline bool add_customer(const std::string& no) {
    if (ACCESS_CUSTOMER->Open() != abc::Level::Benign) return false;
    CUS = {};
    CUS.CustomerNo = no;
    CUS.LName = "Added after the kill";
    const bool ok = ACCESS_CUSTOMER->Insert() == abc::Level::Benign;
    ACCESS_CUSTOMER->Close();
    return ok;
}
inline bool has_customer(const std::string& no, const std::string& name = {}) {
    if (ACCESS_CUSTOMER->Open() != abc::Level::Benign) return false;
    CUS = {};
    CUS.CustomerNo = no;
    const bool ok = ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == abc::Level::Benign &&
                    (name.empty() || CUS.LName == name);
    ACCESS_CUSTOMER->Close();
    return ok;
}
// And one changed: the first customer in the file gets the name `name`; its number, or "" when
// it could not be changed.
inline std::string rename_first_customer(const std::string& name) {
    if (ACCESS_CUSTOMER->Open() != abc::Level::Benign) return {};
    std::string no;
    rt::file::SET(CUSTOMER);
    rt::file::NEXT(CUSTOMER);
    if (!rt::ERRORCODE()) {
        CUS.LName = name;
        rt::file::PUT(CUSTOMER);
        if (!rt::ERRORCODE()) no = CUS.CustomerNo;
    }
    rt::CLEARERROR();
    ACCESS_CUSTOMER->Close();
    return no;
}

// The working folder's data folder copied to `to` (its "data" inside), or back. The stations'
// register stays out: a copied entry of a live process, its lock not copied, would make the
// next station to join take the share for one that does not pass locks.
inline void copy_data(const stdfs::path& from, const stdfs::path& to) {
    stdfs::remove_all(to / "data");
    stdfs::create_directories(to / "data");
    for (const auto& e : stdfs::directory_iterator(from / "data"))
        if (e.path().filename() != "stations")
            stdfs::copy(e.path(), to / "data" / e.path().filename(), stdfs::copy_options::recursive);
}

// What a worker process runs before it is killed: the closeout or the restore, in the folder
// and with the settings of the process that starts it.
struct Job {
    enum class Kind { Closeout, Restore, Backup } kind = Kind::Closeout;
    exchange::closeout::Options closeout{};
    std::string archive = {};  // the restore's, or the one the backup writes
    // The closeout's step after which it stops, or the restore's count of files swapped in, or
    // (0) the backup's stop once its copies are made; -1: no stop, the kill comes at a moment.
    int stop_after = -1;
};

// The worker's arguments after the program's name: a gtest binary runs its worker test (see
// worker.cpp); a benchmark sets its own worker mode.
inline std::vector<std::string> worker_args{"--gtest_filter=WholeFolderKill.Worker"};
inline constexpr const char* kJobVariable = "WHOLE_FOLDER_KILL_JOB";

// Whether this process was started as the worker.
inline bool is_worker() { return std::getenv(kJobVariable) != nullptr; }

// The worker: reads its job, starts the libraries as its starter did, says "s" on its pipe,
// runs the job, and at its stop says "r" and waits to be killed. 0 when the job ran to its end
// without a stop, 3 when the job was not understood.
inline int worker_main() {
    auto var = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    std::istringstream job(var(kJobVariable));
    std::string kind;
    int fd = -1, stop_after = -1, renumber = 0, save_recurring = 0;
    exchange::closeout::Options o;
    job >> kind >> fd >> stop_after;
    if (kind == "closeout") {
        job >> o.end_date >> renumber >> o.first_number >> save_recurring;
        o.renumber = renumber != 0;
        o.save_recurring = save_recurring != 0;
    } else if (kind != "restore" && kind != "backup") {
        return 3;
    }
    if (!job || fd < 0) return 3;
    std::filesystem::current_path(var("WHOLE_FOLDER_KILL_FOLDER"));
    abc::INIClass settings;
    const std::string settings_file = var("WHOLE_FOLDER_KILL_SETTINGS");
    if (!settings_file.empty()) settings.Init(settings_file, abc::INIClass::NVD_INI);
    ROUTINES_INIT(nullptr, settings_file.empty() ? nullptr : &settings);
    auto stop_here = [&] {
        (void)!::write(fd, "r", 1);
        for (;;) ::pause();
    };
    (void)!::write(fd, "s", 1);
    std::string e;
    if (kind == "closeout") {
        exchange::closeout::run(o, e, [&](int n) {
            if (n == stop_after) stop_here();
        });
    } else if (kind == "backup") {
        exchange::archive::write_data_archive(var("WHOLE_FOLDER_KILL_ARCHIVE"), e, [&](int p) {
            if (p == 10 && stop_after == 0) stop_here();
        });
    } else {
        namespace ar = exchange::archive;
        const std::string archive = var("WHOLE_FOLDER_KILL_ARCHIVE");
        ar::RestorePlan p;
        if (ar::plan_restore(archive, p, e)) return 0;
        ar::restore(archive, p, e, [&](const ar::RestoreProgress& at) {
            if (at.stage == ar::RestoreProgress::Replacing && int(at.done) == stop_after) stop_here();
        });
    }
    return 0;
}

// Runs `job` in a fresh process of this program (worker_main) and kills it: at the job's stop
// when it has one, else `wait_us` after it begins. Returns false when the worker ended by
// itself first. `while_stopped` runs at the stop, before the kill, the worker still alive.
inline bool run_and_kill(const Job& job, int wait_us, const std::function<void()>& while_stopped = {}) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return false;
    const exchange::closeout::Options& o = job.closeout;
    std::string what = job.kind == Job::Kind::Closeout ? "closeout" : job.kind == Job::Kind::Restore ? "restore" : "backup";
    what += " " + std::to_string(ready[1]) + " " + std::to_string(job.stop_after);
    if (job.kind == Job::Kind::Closeout)
        what += " " + std::to_string(o.end_date) + " " + std::to_string(int(o.renumber)) + " " +
                std::to_string(o.first_number) + " " + std::to_string(int(o.save_recurring));
    std::vector<std::string> env{std::string(kJobVariable) + "=" + what,
                                 "WHOLE_FOLDER_KILL_FOLDER=" + stdfs::current_path().string(),
                                 "WHOLE_FOLDER_KILL_ARCHIVE=" + job.archive};
    if (auto* s = routines::settings()) env.push_back("WHOLE_FOLDER_KILL_SETTINGS=" + s->FileName());
    const pid_t child = fresh_process::start_self(worker_args, env, ready[1]);
    ::close(ready[1]);
    if (child < 0) {
        ::close(ready[0]);
        return false;
    }
    // The wait is counted from the job's beginning, not from the program's start.
    char c = 0;
    bool stopped = ::read(ready[0], &c, 1) == 1 && c == 's';
    if (stopped && job.stop_after >= 0) stopped = ::read(ready[0], &c, 1) == 1 && c == 'r';
    else if (stopped) ::usleep(useconds_t(wait_us));
    if (stopped && while_stopped) while_stopped();
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return stopped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

struct Tally {
    int kills = 0;
    int inside = 0;        // the kill left the operation's marker behind
    int before = 0;        // after the start, the folder as it was
    int done = 0;          // after the start, the operation whole
    int half_done = 0;     // neither
    int lost = 0;          // a record added or changed after the start gone at the next start
    int not_usable = 0;    // the start found the folder could not be used
    std::string first_problem;
};

// "" when every kill of `kills` left the folder whole and usable and lost nothing, else what
// went wrong.
inline std::string verdict(const Tally& t, int kills) {
    if (t.kills != kills) return "only " + std::to_string(t.kills) + " of " + std::to_string(kills) + " kills: " + t.first_problem;
    if (t.half_done || t.lost || t.not_usable) return t.first_problem;
    return {};
}

// After a kill: a start from the other path, the folder compared with its two allowed states, a
// customer added and another changed, and another start that must keep both.
inline void after_kill(Tally& t, const stdfs::path& here, const stdfs::path& other, const std::string& before,
                       const std::string& done, int round) {
    namespace wf = exchange::whole_folder;
    ++t.kills;
    t.inside += wf::exists(wf::kCloseoutMarker) || wf::exists(wf::kRestoreMarker);
    std::error_code ec;
    stdfs::remove_all(other, ec);  // what a run killed here before left
    stdfs::rename(here, other);
    stdfs::current_path(other);
    auto problem = [&](const std::string& what) {
        if (t.first_problem.empty()) t.first_problem = "round " + std::to_string(round) + ": " + what;
    };
    const auto start = wf::finish_unfinished();
    if (!start.usable) {
        ++t.not_usable;
        problem("not usable: " + start.said);
    }
    const std::string now = dump();
    if (now == before) ++t.before;
    else if (now == done) ++t.done;
    else {
        ++t.half_done;
        problem("half done");
    }
    const std::string late = "LATE" + std::to_string(round), renamed = "Changed after kill " + std::to_string(round);
    if (!add_customer(late)) problem("cannot add " + late);
    const std::string changed = rename_first_customer(renamed);
    if (changed.empty()) problem("cannot change a customer");
    wf::finish_unfinished();
    if (!has_customer(late)) {
        ++t.lost;
        problem(late + " lost at the next start");
    }
    if (!changed.empty() && !has_customer(changed, renamed)) {
        ++t.lost;
        problem("the change to customer " + changed + " lost at the next start");
    }
    stdfs::rename(other, here);
    stdfs::current_path(here);
}

// The closeout of `o`, killed `kills` times: stopped after each of its steps first (while
// `stops` last), then at random moments up to `max_wait_us`. The folder is put back to `seed`
// (a copy holding the year as it was) before each round; `before` and `done` are its two
// allowed states, without the customers the rounds add.
inline Tally closeout_loop(const exchange::closeout::Options& o, const stdfs::path& seed, const stdfs::path& other,
                           int kills, int max_wait_us, unsigned seed_no, bool stops) {
    Tally t;
    const stdfs::path here = stdfs::current_path();
    copy_data(seed, here);
    const std::string before = dump();
    std::string error;
    stdfs::remove_all("eoy");
    if (exchange::closeout::run(o, error) != 0) {
        t.first_problem = "the closeout itself fails: " + error;
        return t;
    }
    const std::string done = dump();
    const int steps = int(exchange::closeout::step_texts().size());
    std::mt19937 rng(seed_no);
    for (int round = 0; round < kills; ++round) {
        copy_data(seed, here);
        stdfs::remove_all("eoy");
        const int stop_after = stops && round < steps ? round : -1;
        const bool killed = run_and_kill({.kind = Job::Kind::Closeout, .closeout = o, .stop_after = stop_after},
                                         int(rng() % unsigned(max_wait_us + 1)));
        if (!killed && stop_after >= 0) {
            t.first_problem = "round " + std::to_string(round) + ": the closeout did not reach its stop";
            break;
        }
        after_kill(t, here, other, before, done, round);
    }
    return t;
}

// The restore of `archive` into the folder of `seed`, killed `kills` times: stopped once its
// swap's list is written and after each file it swaps in first (while `stops` last), then at
// random moments up to `max_wait_us`.
inline Tally restore_loop(const std::string& archive, const stdfs::path& seed, const stdfs::path& other, int kills,
                          int max_wait_us, unsigned seed_no, bool stops) {
    Tally t;
    const stdfs::path here = stdfs::current_path();
    namespace ar = exchange::archive;
    copy_data(seed, here);
    const std::string before = dump();
    std::string error;
    ar::RestorePlan plan;
    if (ar::plan_restore(archive, plan, error) || ar::restore(archive, plan, error)) {
        t.first_problem = "the restore itself fails: " + error;
        return t;
    }
    const std::string done = dump();
    const int files = int(plan.accepted.size());
    std::mt19937 rng(seed_no);
    for (int round = 0; round < kills; ++round) {
        copy_data(seed, here);
        const int stop_after = stops && round <= files ? round : -1;
        const bool killed = run_and_kill({.kind = Job::Kind::Restore, .archive = archive, .stop_after = stop_after},
                                         int(rng() % unsigned(max_wait_us + 1)));
        if (!killed && stop_after >= 0) {
            t.first_problem = "round " + std::to_string(round) + ": the restore did not reach its stop";
            break;
        }
        after_kill(t, here, other, before, done, round);
    }
    return t;
}

}  // namespace whole_folder_kill
