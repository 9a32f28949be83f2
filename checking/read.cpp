// Reading the folder: each file through an instance of the check's own, opened read-only, on a
// thread of the check's own; the steps of a run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>

#include "checking/check.h"
#include "platform/rt/error.h"

namespace checking {

namespace fs = rt::file;

// Any failure gives nullopt, which read_records and read_all both take as changed. The counter is
// read besides size and time because a commit can leave the size as it was and fall within the
// clock's resolution.
std::optional<Cache::Stamp> Cache::stamp(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    struct stat journal {};
    // A journal with content can mean a transaction under way or waiting to be rolled back, so the
    // main file alone may not show the committed records. An empty journal does not prevent a
    // stamp.
    if (::stat((file.string() + "-journal").c_str(), &journal) == 0 && journal.st_size > 0) return std::nullopt;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    unsigned char b[4] = {};
    const bool read = ::pread(fd, b, sizeof b, 24) == ssize_t(sizeof b);
    ::close(fd);
    if (!read) return std::nullopt;
    Stamp out;
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    out.size = st.st_size;
    out.mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // The counter is stored high byte first: bytes 0, 0, 1, 2 give 1 * 256 + 2 = 258.
    out.counter = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    return out;
}

// Closes the file while its record buffer still exists. The members then go in reverse order of
// declaration, file before record, so keep record declared first.
Cache::Reader::~Reader() {
    if (file && file->is_open()) fs::CLOSE(*file);
}

std::string file_name(const fs::FileDecl& decl) {
    const std::string& p = decl.path;
    const size_t at = p.find_last_of("\\/");
    return at == std::string::npos ? p : p.substr(at + 1);
}

std::filesystem::path data_folder() {
    std::string p = CUSTOMER_DECL.path;
    // On POSIX a backslash is an ordinary character in a path, so without this the parent of
    // "data\Customer.Tps" would be empty instead of "data".
    std::replace(p.begin(), p.end(), '\\', '/');
    return std::filesystem::path(p).parent_path();
}

std::string describe(const std::vector<std::string>& violations) {
    std::string s;
    for (const auto& v : violations) s += "  " + v + "\n";
    return s;
}

namespace {

// Per thread, so runs stepping at the same time do not see each other's folder. Run::step sets it
// each time, since a step starts on a new thread where it is empty.
thread_local std::filesystem::path reading_beside;  // Options::beside of the step that reads

std::filesystem::path in_folder(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path own = folder / name;
    // The folder's own file wins. When neither folder holds it, the path in the second one is
    // returned and the callers' EXISTS test finds it missing.
    if (reading_beside.empty() || std::filesystem::exists(own)) return own;
    return reading_beside / name;
}

// Every record of one file in file order; a missing file has none. A file that cannot be read
// or fails its integrity check is a violation.
template <class R>
std::vector<R> read_records(const std::filesystem::path& folder, const fs::FileDecl& decl, std::vector<std::string>& out,
                            bool integrity, Cache::Reader* kept) {
    std::vector<R> rows;
    const std::filesystem::path path = in_folder(folder, file_name(decl));
    // Without a cache the reader is local and its destructor closes the file on return; a kept one
    // stays open for the next check.
    Cache::Reader own;
    Cache::Reader& r = kept ? *kept : own;
    const auto now = Cache::stamp(path);
    // A file replaced under the same name has another inode, while the open reader would go on
    // reading the old one. Without a stamp there is no inode to compare, so the file is reopened
    // as well.
    if (r.file && (!r.file->is_open() || !now || now->ino != r.ino)) {
        if (r.file->is_open()) fs::CLOSE(*r.file);
        r.file.reset();
    }
    if (!r.file) {
        auto record = std::make_shared<R>();
        auto file = std::make_unique<fs::File>(decl, record.get());
        file->set_name(path.string());
        if (!fs::EXISTS(*file)) return rows;
        fs::OPEN(*file, fs::mode::ReadOnly | fs::mode::DenyNone);
        if (rt::ERRORCODE()) {
            out.push_back(decl.label + ": cannot be opened: " + rt::ERROR());
            return rows;
        }
        // Filled only after a successful open, so a missing or refused file leaves the reader
        // empty and the next check tries again.
        r.record = record;
        r.file = std::move(file);
        r.ino = now ? now->ino : 0;
    }
    fs::File& f = *r.file;
    // NEXT fills this one buffer and push_back copies it. The cast holds only while a file name is
    // read with the same R every time, as kReaders does.
    const R& record = *static_cast<const R*>(r.record.get());
    if (integrity) {
        const std::string check = fs::integrity_check(f);
        if (check != "ok") out.push_back(decl.label + ": integrity check: " + check);
    }
    // A kept reader still stands where the last read ended, so each read starts again from the
    // top.
    fs::SET(f);
    while (fs::NEXT(f), rt::ERRORCODE() == 0) rows.push_back(record);
    // Error 33 is the loop's normal end. Any other code is reported, and the rows read up to then
    // are still returned.
    if (rt::ERRORCODE() != 33) out.push_back(decl.label + ": read stopped: " + rt::ERROR());
    return rows;
}

// The same through the cache: a file unchanged since the cache read it is not read again (its
// integrity check, when asked for, always reads it).
template <class R>
Rows<R> read_all(const std::filesystem::path& folder, const fs::FileDecl& decl, std::vector<std::string>& out,
                 bool integrity, Cache* cache) {
    if (!cache)
        return Rows<R>(std::make_shared<std::vector<R>>(read_records<R>(folder, decl, out, integrity, nullptr)));
    const std::string name = file_name(decl);
    const auto before = Cache::stamp(in_folder(folder, name));
    auto it = cache->files.find(name);
    if (!integrity && before && it != cache->files.end() && it->second.stamp == *before) {
        out.insert(out.end(), it->second.found.begin(), it->second.found.end());
        return Rows<R>(std::static_pointer_cast<const std::vector<R>>(it->second.rows));
    }
    std::vector<std::string> found;
    // Findings go to a list of their own first, so that the cache entry holds this file's and not
    // those already in `out`.
    auto rows = std::make_shared<std::vector<R>>(read_records<R>(folder, decl, found, integrity, &cache->readers[name]));
    out.insert(out.end(), found.begin(), found.end());
    // Kept only when nothing changed while it was read; what reading it found is found again
    // each time it is served (an integrity check's finding only when it runs again).
    if (before && Cache::stamp(in_folder(folder, name)) == before) {
        std::vector<std::string> again;
        for (const auto& v : found)
            if (v.find(": integrity check: ") == std::string::npos) again.push_back(v);
        // The entry shares its vector with the Rows returned. A later read stores a new vector, so
        // Rows handed out earlier keep their records.
        cache->files[name] = {*before, rows, std::move(again)};
    } else if (it != cache->files.end()) {
        cache->files.erase(it);
    }
    return Rows<R>(rows);
}

template <class R>
R record_one(const Rows<R>& rows) {
    // Looks for the record number, not the position. A missing file or one without record 1 gives
    // a default record, with no violation.
    for (const R& r : rows)
        if (r.RECORDNO == 1) return r;
    return R{};
}

// The integrity check of a file the check does not read otherwise.
void integrity_only(const std::filesystem::path& folder, const fs::FileDecl& decl, std::vector<std::string>& out) {
    if (decl.driver != fs::Driver::Native) return;
    void* record = decl.new_record();
    {
        // The inner scope ends the file's life before delete_record frees the buffer it works on.
        fs::File file(decl, record);
        file.set_name(in_folder(folder, file_name(decl)).string());
        if (fs::EXISTS(file)) {
            fs::OPEN(file, fs::mode::ReadOnly | fs::mode::DenyNone);
            if (rt::ERRORCODE()) {
                out.push_back(decl.label + ": cannot be opened: " + rt::ERROR());
            } else {
                const std::string check = fs::integrity_check(file);
                if (check != "ok") out.push_back(decl.label + ": integrity check: " + check);
                fs::CLOSE(file);
            }
        }
    }
    decl.delete_record(record);
}

using Reader = void (*)(Folder&, const std::filesystem::path&, std::vector<std::string>&, bool, Cache*);
// The plus sign turns each captureless lambda into a plain function pointer, the one type the
// array can hold.
#define CHECK_READS(member, R, DECL) \
    +[](Folder& f, const std::filesystem::path& p, std::vector<std::string>& o, bool i, Cache* c) { \
        f.member = read_all<R>(p, DECL, o, i, c);                                                    \
    }
// The position here is the step number in Run::step. A file added here belongs in read_decls too,
// or the integrity step would check it a second time.
const Reader kReaders[] = {
    CHECK_READS(customers, CustomerRecord, CUSTOMER_DECL),
    CHECK_READS(vendors, VendorRecord, VENDOR_DECL),
    CHECK_READS(stock, StockRecord, STOCK_DECL),
    CHECK_READS(serials, SerialNoRecord, SERIALNO_DECL),
    CHECK_READS(kits, SpecialRecord, SPECIAL_DECL),
    CHECK_READS(invoices, InvoiceRecord, INVOICE_DECL),
    CHECK_READS(lines, DescriptionRecord, DESCRIPTION_DECL),
    CHECK_READS(memos, CreditRecord, CREDIT_DECL),
    CHECK_READS(memo_lines, CrscriptionRecord, CRSCRIPTION_DECL),
    CHECK_READS(orders, PurOrderRecord, PURORDER_DECL),
    CHECK_READS(order_lines, PurDescriptionRecord, PURDESCRIPTION_DECL),
    CHECK_READS(receipts, StstrendRecord, STSTREND_DECL),
    CHECK_READS(ledger, FinanceRecord, FINANCE_DECL),
    CHECK_READS(vendor_ledger, VenFinRecord, VENFIN_DECL),
    CHECK_READS(totals, TotalInvRecord, TOTALINV_DECL),
    CHECK_READS(check_book, ChckBookRecord, CHCKBOOK_DECL),
    CHECK_READS(expenses, AccountRecord, ACCOUNT_DECL),
    +[](Folder& f, const std::filesystem::path& p, std::vector<std::string>& o, bool i, Cache* c) {
        f.setup = record_one(read_all<SetUpRecord>(p, SETUP_DECL, o, i, c));
    },
    +[](Folder& f, const std::filesystem::path& p, std::vector<std::string>& o, bool i, Cache* c) {
        f.report_setup = record_one(read_all<SetRepRecord>(p, SETREP_DECL, o, i, c));
    },
};
#undef CHECK_READS
constexpr size_t kReads = std::size(kReaders);

const std::set<const fs::FileDecl*>& read_decls() {
    static const std::set<const fs::FileDecl*> read = {
        &CUSTOMER_DECL,       &VENDOR_DECL,   &STOCK_DECL,    &SERIALNO_DECL, &SPECIAL_DECL, &INVOICE_DECL,   &DESCRIPTION_DECL,
        &CREDIT_DECL,         &CRSCRIPTION_DECL, &PURORDER_DECL, &PURDESCRIPTION_DECL, &STSTREND_DECL, &FINANCE_DECL,
        &VENFIN_DECL,         &TOTALINV_DECL, &CHCKBOOK_DECL, &ACCOUNT_DECL,  &SETUP_DECL,     &SETREP_DECL};
    return read;
}

}  // namespace

// Steps: the files read, the integrity of the others (one step), the invariants (one step).
Run::Run(std::filesystem::path data_folder, Options options, Cache* cache)
    : folder_path_(std::filesystem::absolute(data_folder)), options_(options), cache_(cache) {
    // A missing folder ends the run at once with this single violation; otherwise each file would
    // read as empty and the folder could seem sound.
    if (!std::filesystem::is_directory(folder_path_)) {
        out_.push_back("data folder " + folder_path_.string() + " is not there");
        missing_ = true;
    }
}

Run::~Run() = default;

bool Run::done() const { return missing_ || next_ >= kReads + 2; }

// With 19 readers there are 21 steps, so after 10 of them this gives 1000 / 21 = 47.
int Run::percent() const { return done() ? 100 : int(next_ * 100 / (kReads + 2)); }

void Run::step(size_t i) {
    // An empty path is kept empty because in_folder takes that to mean there is no second folder.
    reading_beside = options_.beside.empty() ? options_.beside : std::filesystem::absolute(options_.beside);
    if (i < kReads) {
        kReaders[i](folder_, folder_path_, out_, options_.integrity, cache_);
    } else if (i == kReads) {
        if (options_.integrity)
            for (const data::FileEntry& e : data::all_files())
                if (!read_decls().count(e.decl)) integrity_only(folder_path_, *e.decl, out_);
    } else {
        // Needs every reading step done before it, as it works on folder_ alone.
        check_records(folder_, out_);
    }
}

bool Run::next() {
    if (done()) return false;
    // Joining at once means steps never overlap, so folder_ and out_ need no lock. The call that
    // does the last step already returns false.
    const size_t i = next_++;
    std::thread t([&] { step(i); });
    t.join();
    return !done();
}

std::vector<std::string> check_folder(const std::filesystem::path& data_folder, Folder& read, const Options& options,
                                      Cache* cache) {
    Run run(data_folder, options, cache);
    while (run.next()) {
    }
    // Copying the folder shares the row vectors, so the caller's records outlive the run.
    read = run.folder();
    return run.violations();
}

std::vector<std::string> check_folder(const std::filesystem::path& data_folder, const Options& options, Cache* cache) {
    Folder read;
    return check_folder(data_folder, read, options, cache);
}

}  // namespace checking
