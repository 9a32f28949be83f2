#pragma once
// The check of a firm's data folder: every stored figure recomputed from the documents alone
// (balances, amounts paid and owed, stock on order and back-ordered, who holds each serial
// number, ledger rows of the shape their kind is stored in, a document's totals from its lines,
// the check book and the business expenses from their entries, every running total) and every
// file's integrity check. It shares with the postings nothing but domain/'s rules, so a fault in
// a posting's effects shows as a difference.
//
// Each violation is one readable line naming the records; none: the folder is sound. The check
// only reads: a folder found wrong is reported, never changed. It runs on a thread of its own
// through file instances of its own opened read-only, so it leaves the caller's buffers,
// positions and transactions as they were.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "platform/rt/file/file.h"

namespace checking {

// What a check reads beside the records: every file's integrity check (on by default; a caller
// that checks after every step may leave it to every so many steps).
struct Options {
    bool integrity = true;
    // A folder that holds some of the files only (a restore's, before they are swapped in): the
    // files it does not hold are read from `beside`.
    std::filesystem::path beside;
};

// The records of the files as the last check read them, for a caller that checks the same folder
// again and again. A file is read again when anything of it changed: its inode, size or time, or
// SQLite's change counter in its header, which every commit raises; a file with a rollback
// journal beside it is always read again. A cache serves one folder.
class Cache {
public:
    struct Stamp {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        int64_t mtime = 0;
        uint32_t counter = 0;
        bool operator==(const Stamp&) const = default;
    };
    // The file's stamp; nullopt when it cannot be taken (the file is then read every time).
    static std::optional<Stamp> stamp(const std::filesystem::path& file);
    struct Entry {
        Stamp stamp;
        std::shared_ptr<const void> rows;
        std::vector<std::string> found;  // what reading it reported
    };
    std::map<std::string, Entry> files;
    // The files the checks read, kept open between them (opening one costs more than reading
    // it); reopened when the file on disk is another one.
    struct Reader {
        std::shared_ptr<void> record;
        std::unique_ptr<rt::file::File> file;
        ino_t ino = 0;
        ~Reader();
    };
    std::map<std::string, Reader> readers;
    // Closes what the checks keep open (before an operation that wants the folder to itself).
    void close() {
        readers.clear();
        files.clear();
    }
};

// The records of one file, shared with the cache that may keep them.
template <class R>
class Rows {
public:
    Rows() : rows_(std::make_shared<std::vector<R>>()) {}
    explicit Rows(std::shared_ptr<const std::vector<R>> rows) : rows_(std::move(rows)) {}
    auto begin() const { return rows_->begin(); }
    auto end() const { return rows_->end(); }
    size_t size() const { return rows_->size(); }
    bool empty() const { return rows_->empty(); }
    const R& operator[](size_t i) const { return (*rows_)[i]; }

private:
    std::shared_ptr<const std::vector<R>> rows_;
};

// The records the check reads, every one of its file in file order (a missing file has none).
struct Folder {
    Rows<CustomerRecord> customers;
    Rows<VendorRecord> vendors;
    Rows<StockRecord> stock;
    Rows<SerialNoRecord> serials;
    Rows<SpecialRecord> kits;  // a kit's component rows
    Rows<InvoiceRecord> invoices;
    Rows<DescriptionRecord> lines;
    Rows<CreditRecord> memos;
    Rows<CrscriptionRecord> memo_lines;
    Rows<PurOrderRecord> orders;
    Rows<PurDescriptionRecord> order_lines;
    Rows<StstrendRecord> receipts;
    Rows<FinanceRecord> ledger;
    Rows<VenFinRecord> vendor_ledger;
    Rows<TotalInvRecord> totals;
    Rows<ChckBookRecord> check_book;
    Rows<AccountRecord> expenses;
    SetUpRecord setup{};
    SetRepRecord report_setup{};
};

// The data folder the data files are declared in ("data", beside the working folder).
std::filesystem::path data_folder();

// The file's name in the data folder ("Customer.Tps").
std::string file_name(const rt::file::FileDecl& decl);

// The steps of one check, for a window that shows its progress: the files read one by one (and
// the integrity check of those the check does not read), then each group of invariants. Each
// step runs on a thread of its own.
class Run {
public:
    explicit Run(std::filesystem::path data_folder, Options options = {}, Cache* cache = nullptr);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    // Does the next step; false once every step is done.
    bool next();
    int percent() const;
    bool done() const;
    const std::vector<std::string>& violations() const { return out_; }
    // The records read (whole once the reading steps are done).
    const Folder& folder() const { return folder_; }

private:
    void step(size_t i);
    std::filesystem::path folder_path_;
    Options options_;
    Cache* cache_;
    Folder folder_;
    std::vector<std::string> out_;
    size_t next_ = 0;
    bool missing_ = false;
};

// Every violation of the folder's invariants, one line each; empty when the folder is sound.
// With a cache, the files unchanged since its last check are not read again.
std::vector<std::string> check_folder(const std::filesystem::path& data_folder, const Options& options = {},
                                      Cache* cache = nullptr);
// The same, and the records it read, for a caller that holds them to figures of its own.
std::vector<std::string> check_folder(const std::filesystem::path& data_folder, Folder& read, const Options& options,
                                      Cache* cache);

// The invariants over records already read (no integrity check), appended to `out`.
void check_records(const Folder& folder, std::vector<std::string>& out);

// The violations as one text, a line each behind two spaces.
std::string describe(const std::vector<std::string>& violations);

// After a posting commits (postings::check_after_commits): the check of the data folder
// `data_folder`; the violations it had not reported before in this process are written to
// standard error, each behind "folder check: " and the folder. Nothing is changed.
void after_posting(const std::filesystem::path& data_folder);

}  // namespace checking
