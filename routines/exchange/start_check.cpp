/*
 * Recovers stored data files, spots numbered document files that have lost their rows while other
 * files still name their numbers, and runs start-up work on a second thread behind the log-in. The
 * loss check compares row counts with the highest numbers named elsewhere, raises the numbering
 * floor where needed, and returns records that are then turned into one message. The background
 * part shares a single mutex-guarded state: starting the work marks it running, a signal that the
 * window is drawn releases it, and a waiter blocks until it has ended.
 */
#include "routines/exchange/start_check.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/file/numbers.h"
#include "platform/rt/file/stored.h"
#include "platform/rt/file/waits.h"
#include "routines/exchange/archive.h"
#include "routines/exchange/whole_folder.h"

namespace exchange::start_check {

namespace {

namespace fs = rt::file;
using data::FileId;

// Cuts after the last slash of either kind, so "data\Access.Tps" gives "Access.Tps"; a name
// without a slash comes back whole.
std::string base_name(const std::string& declared) {
    const size_t at = declared.find_last_of("\\/");
    return at == std::string::npos ? declared : declared.substr(at + 1);
}

std::string name_of(FileId id) { return base_name(data::file_decl(id).path); }

// The rows of a file's table and the highest value of one of its columns; none when the file
// or its table is not there (a file removed, or emptied to nothing).
fs::StoredCount count_of(FileId id, const std::string& column = {}) {
    // An empty path means the file is not on disk. That and an unreadable count both end as a zero
    // count, so callers see a missing file and an empty one alike.
    const std::string path = whole_folder::on_disk(name_of(id));
    if (path.empty()) return {};
    return fs::stored_count(path, data::file_decl(id).label, column).value_or(fs::StoredCount{});
}

struct Naming {
    FileId file;
    const char* field;
};
// A numbered file together with the files and columns that repeat its numbers, which serve as
// evidence once its own rows are gone.
struct Documents {
    FileId file;
    const fs::Key* key;  // numbered from the top
    const char* documents;
    std::vector<Naming> named_by;
};

// The column's spelling differs from file to file, so each pair must match its own table. CREDIT
// and PURORDER stand in both roles: they are checked themselves and also bear witness for
// invoices.
const std::vector<Documents>& numbered() {
    static const std::vector<Documents> d{
        {FileId::INVOICE, &INV_InvoiceNo_Key, "invoices",
         {{FileId::FINANCE, "InvoiceNo"},
          {FileId::DESCRIPTION, "InvoiceNo"},
          {FileId::CREDIT, "INVOICENO"},
          {FileId::SERIALNO, "INVOICENO"},
          {FileId::PURORDER, "InvoiceNo"}}},
        {FileId::CREDIT, &CRE_CreditMemoNo_Key, "credit memos",
         {{FileId::FINANCE, "CreditMemoNo"}, {FileId::CRSCRIPTION, "CreditMemoNo"}}},
        {FileId::PURORDER, &PUR_POrderNo_Key, "purchase orders",
         {{FileId::VENFIN, "POrderNo"}, {FileId::PURDESCRIPTION, "PurOrderNo"}}},
    };
    return d;
}

// The users store: the log-in reads it while the rest is recovered behind it.
constexpr const char* kUsersStore = "Access.Tps";

// One condition variable serves two waits, for go and for running to turn false, so each waiter
// tests its own flag and wakers use notify_all.
struct Behind {
    std::mutex m;
    std::condition_variable ended;
    bool asked = false;
    bool running = false;
    bool go = false;  // the work may begin
};
Behind& behind() {
    static Behind b;
    return b;
}

}  // namespace

// A file that reports a problem does not stop the rest; each non-empty reason is collected, and an
// empty result means none was reported.
std::vector<std::string> recover_files(Which which) {
    std::vector<std::string> out;
    for (const auto& f : archive::data_files()) {
        const bool users = rt::equal_nocase(base_name(f.entry), kUsersStore);
        if ((which == Which::UsersStore && !users) || (which == Which::AllButUsersStore && users)) continue;
        if (std::string why = fs::recover_stored(f.path, fs::lock_wait()); !why.empty()) out.push_back(why);
    }
    return out;
}

// Changes data as well as reporting: a loss is listed only when the floor had to be raised, so a
// repeat call stays silent while that floor holds. With no invoices left, FINANCE naming up to
// 1500 and CREDIT up to 1498, the floor goes from 0 to 1500.
std::vector<Lost> lost_documents() {
    std::vector<Lost> out;
    // A folder not set up yet has nothing to lose.
    if (!set_up()) return out;
    for (const auto& d : numbered()) {
        if (count_of(d.file).rows > 0) continue;
        Lost lost{name_of(d.file), d.documents, 0, {}};
        for (const auto& n : d.named_by) {
            const int64_t highest = count_of(n.file, n.field).highest;
            if (highest <= 0) continue;
            lost.highest = std::max(lost.highest, highest);
            lost.named_by.push_back(name_of(n.file));
        }
        if (lost.highest <= 0) continue;
        // The file as its first use would make it, numbering on past what the others name
        // (a floor it kept, if it was emptied record by record, already does).
        abc::FileManager* fm = data::access(d.file);
        if (fm->Open() != abc::Level::Benign) continue;
        const int64_t floor = fs::number_floor(fm->file(), *d.key);
        if (floor < lost.highest) fs::set_number_floor(fm->file(), *d.key, lost.highest);
        rt::CLEARERROR();
        fm->Close();
        if (floor < lost.highest) out.push_back(std::move(lost));
    }
    return out;
}

// An empty list gives an empty string, without the supervisor heading. A highest number of 1500 is
// told as new numbers starting from 1501.
std::string told(const std::vector<Lost>& lost) {
    std::string s;
    for (const auto& l : lost) {
        std::string by;
        for (const auto& n : l.named_by) by += (by.empty() ? "" : ", ") + n;
        s += (s.empty() ? "" : "|") + std::string("data/") + l.file + " holds no " + l.documents +
             ": it was removed or emptied while the program was closed, yet " + by + " name " + l.documents +
             " up to number " + std::to_string(l.highest) + ". New " + l.documents + " are numbered from " +
             std::to_string(l.highest + 1) + ", so that none takes a number those records name.";
    }
    if (!s.empty())
        s = "For the supervisor:|" + s +
            "|Put the lost files back from the newest backup (Utilities > Restore Data Files...) before anything "
            "else is entered.";
    return s;
}

bool set_up() { return !whole_folder::on_disk(name_of(FileId::SETUP)).empty(); }

void set_behind_log_in(bool on) {
    std::lock_guard lk(behind().m);
    behind().asked = on;
}

bool behind_log_in() {
    std::lock_guard lk(behind().m);
    return behind().asked;
}

void run_behind(std::function<void()> work) {
    {
        std::lock_guard lk(behind().m);
        // Set before the thread starts, so a wait_done call straight afterwards cannot find
        // running still false and return early. Since go is reset here too, window_drawn counts
        // only when called after this point.
        behind().running = true;
        behind().go = false;
    }
    rt::START([work = std::move(work)] {
        {
            std::unique_lock lk(behind().m);
            // The wait is bounded, so the work begins after kDrawnWaitMs even if no window is ever
            // drawn. A signal sent before this line is not lost, because go is tested first.
            behind().ended.wait_for(lk, std::chrono::milliseconds(kDrawnWaitMs), [] { return behind().go; });
        }
        // Runs with the mutex released, so running() and window_drawn() do not block for the
        // length of the work.
        work();
        {
            std::lock_guard lk(behind().m);
            behind().running = false;
        }
        behind().ended.notify_all();
    });
}

void window_drawn() {
    {
        std::lock_guard lk(behind().m);
        behind().go = true;
    }
    behind().ended.notify_all();
}

void wait_done() {
    // Releases work still held for the window, which would otherwise sit out its timed wait first.
    // If nothing was started, running is false and the wait returns at once.
    window_drawn();
    std::unique_lock lk(behind().m);
    behind().ended.wait(lk, [] { return !behind().running; });
}

bool running() {
    std::lock_guard lk(behind().m);
    return behind().running;
}

}  // namespace exchange::start_check
