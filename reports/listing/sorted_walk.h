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
#include <vector>

#include "platform/rt/file/view.h"
#include "reports/frame/rows.h"

namespace reports::listing {

// Items (a key and a value, both bytes) sorted by their keys compared bytewise, equal keys in the
// order they were added. Held in memory up to `memory` bytes; past it each batch is sorted and
// spooled to a temporary file in `folder`, and the files are merged (in passes of a bounded
// number of files). A file is removed from the folder as soon as it is made, so nothing is left
// behind whatever ends the run; its handle keeps its bytes until the sort is destroyed.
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
    bool spool();
    bool merge_passes();
    bool fail(const std::string& what, int error);
    void sort_batch();
    std::string_view key_of(const Item& i) const { return {arena_.data() + i.offset, i.key_size}; }

    size_t memory_;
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

// What the last sorted walk on this thread did (benchmarks, tests).
struct SortedWalkStats {
    int64_t scanned = 0;  // records read in file order
    int64_t sorted = 0;   // rows handed over in the key's order
    size_t runs = 0;      // runs spooled to temporary files (0: sorted in memory)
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
};
std::unique_ptr<RowSource> sorted_walk(SortedWalkSetup setup);

// Whether a key's order can be made by sorting the file's rows: none of its fields sealed.
bool sortable_key(const rt::file::FileDecl& file, const rt::file::KeyDecl& key);

}  // namespace reports::listing
