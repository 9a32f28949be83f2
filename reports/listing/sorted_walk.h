#pragma once
// A listing's rows in the order of its key without walking the key. A walk in key order finds
// each row at a place of its own in the file: once the file outgrows the memory that caches it,
// every row is a read of its own, often from the disk. Here one walk of the file in its own order
// (each page read once, in sequence) keeps the rows the listing can print, and a sort in bounded
// memory hands them over in the key's order: sorted runs go to temporary files past the budget
// and are merged at the end. Rows of equal key come in record order, as the key's index gives them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/rt/file/view.h"
#include "reports/frame/rows.h"

namespace reports::listing {

// Items (a key and a value, both bytes) sorted by their keys compared bytewise, equal keys in the
// order they were added. Held in memory up to `memory` bytes, in two halves: past one half the
// batch is sorted and spooled to a temporary file in `folder` by a thread of its own while the
// other fills, and the files are merged (in passes of a bounded number of files). A file is
// removed from the folder as soon as it is made, so nothing is left behind whatever ends the
// run; its handle keeps its bytes until the sort is destroyed.
class SpooledSort {
public:
    SpooledSort(size_t memory, std::filesystem::path folder);
    ~SpooledSort();
    SpooledSort(const SpooledSort&) = delete;
    SpooledSort& operator=(const SpooledSort&) = delete;

    // False when a temporary file could not be made or written: fault() says why.
    bool add(std::string_view key, std::string_view value);
    // The items added, ready to be read in order; false on a fault of the files.
    bool finish();
    // The next item (valid until the next call); false at the end, or on a fault (fault() set).
    bool next(std::string_view& key, std::string_view& value);

    const std::string& fault() const { return fault_; }
    size_t items() const { return count_; }
    size_t spooled_runs() const { return spooled_; }

private:
    struct Item {
        uint64_t prefix;  // the key's first eight bytes, big-endian: most comparisons end here
        uint64_t offset;  // in arena_: the key, then the value
        uint32_t key_size, value_size;
    };
    class Run;
    // The batch to a run of its own: sorted and written by the spooler thread, or here.
    bool spool(bool background);
    bool wait_spool();  // the spooler done; false on its fault
    void write_run(Run& run);
    bool merge_passes();
    bool fail(const std::string& what, int error);
    static void sort_items(std::vector<Item>& items, const std::string& arena);
    std::string_view key_of(const Item& i) const { return {arena_.data() + i.offset, i.key_size}; }

    size_t memory_;
    size_t half_;                 // a batch's bytes
    std::thread spooler_;
    std::string spool_arena_;     // the batch the spooler writes (then kept for the next)
    std::vector<Item> spool_batch_;
    std::string spool_fault_;     // what failed in the spooler, and its errno
    int spool_errno_ = 0;
    std::filesystem::path folder_;
    std::string arena_;
    std::vector<Item> batch_;
    std::vector<std::unique_ptr<Run>> runs_;
    std::vector<size_t> heap_;  // runs by their current item, the least first
    long taken_ = -1;           // the run whose item was handed out last, or -1
    size_t at_ = 0;             // reading the batch in memory (no run spooled)
    size_t count_ = 0, spooled_ = 0;
    bool finished_ = false;
    std::string fault_;
};

// The memory and the folder the sorted walks on this thread use while one of these lives
// (a test that forces the spool with a few bytes, a folder that cannot be written).
class SortSpool {
public:
    explicit SortSpool(size_t memory, std::filesystem::path folder = {});
    ~SortSpool();
    SortSpool(const SortSpool&) = delete;
    SortSpool& operator=(const SortSpool&) = delete;

    static size_t memory();                 // 64 MB unless held
    static std::filesystem::path folder();  // the system's temporary folder unless held

private:
    size_t memory_, outer_memory_;
    std::filesystem::path folder_, outer_folder_;
};

// How many threads read a file of at least `from_records` records for the sorted walks on this
// thread while one of these lives (tests make small files take the threads' way; 1: the walk's
// own thread reads). Unless held: half the machine's cores, at most four, from 100,000 records;
// at most eight where the readers sort (`keeps_most`): the walk's own thread waits meanwhile.
class ScanThreads {
public:
    ScanThreads(int threads, int64_t from_records);
    ~ScanThreads();
    ScanThreads(const ScanThreads&) = delete;
    ScanThreads& operator=(const ScanThreads&) = delete;

    static int threads();
    static int sorting_threads();
    static int64_t from();

private:
    int outer_threads_;
    int64_t outer_from_;
};

// What the last sorted walk on this thread did (benchmarks, tests).
struct SortedWalkStats {
    int64_t scanned = 0;  // records read in file order
    int64_t sorted = 0;   // rows handed over in the key's order
    size_t runs = 0;      // runs spooled to temporary files (0: sorted in memory)
    int threads = 0;      // threads that read the file besides the walk's own (0: none)
};
SortedWalkStats last_sorted_walk();

// The rows of a view walked in file order, handed over in the order of `key`.
struct SortedWalkSetup {
    rt::file::View* view = nullptr;     // in file order, reading `carried` and the key's fields
    rt::file::File* primary = nullptr;
    const rt::file::KeyDecl* key = nullptr;
    std::vector<const rt::file::FieldDecl*> carried;  // the fields a row keeps (the others stay blank)
    std::function<int()> keep;          // 1 keep, 0 leave out, < 0 stop (told already)
    // Rows this refuses are not sorted: they print nothing and count nowhere. {}: every row kept.
    std::function<bool()> prints;
    std::string procedure;              // the title of the message when the sort fails
    // Rows whose first `within_after` key components are equal come by `within` (compared as
    // text), then by the rest of the key.
    std::function<std::string()> within;
    size_t within_after = 0;
    // Most rows are kept (a listing of most of its file): where several threads read the file,
    // each sorts every row it reads, and `keep` is asked as the rows are handed over. The
    // report's thread then does no work per row before the first is handed over. Not with
    // `within` (it reads this thread's buffers); `prints` is not asked.
    bool keeps_most = false;
};
std::unique_ptr<RowSource> sorted_walk(SortedWalkSetup setup);

// Whether a key's order can be made by sorting the file's rows: none of its fields sealed.
bool sortable_key(const rt::file::FileDecl& file, const rt::file::KeyDecl& key);

}  // namespace reports::listing
