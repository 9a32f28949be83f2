#include "reports/listing/sorted_walk.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "reports/listing/scan_readers.h"

namespace reports::listing {

namespace fs = rt::file;

namespace {

constexpr size_t kDefaultMemory = size_t(64) << 20;
constexpr size_t kFanIn = 32;                // runs merged at once: their buffers stay small
constexpr size_t kRunBuffer = size_t(1) << 18;  // a run file's read and write buffer

thread_local size_t t_memory = kDefaultMemory;
thread_local std::filesystem::path t_folder;
thread_local SortedWalkStats t_stats;
thread_local int t_threads = 0;  // 0: by the machine's cores
thread_local int64_t t_threads_from = 100000;

uint64_t prefix_of(std::string_view key) {
    unsigned char b[8] = {};
    std::memcpy(b, key.data(), std::min<size_t>(8, key.size()));
    uint64_t p = 0;
    for (unsigned char c : b) p = p << 8 | c;
    return p;
}

}  // namespace

// One sorted run in a temporary file: written once, then read from its start.
class SpooledSort::Run {
public:
    ~Run() {
        if (file_) std::fclose(file_);
    }
    // Made in the folder and removed from it at once: only this handle keeps it.
    bool open(const std::filesystem::path& folder, int& error) {
        std::string name = (folder / "listing-sort-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            error = errno;
            return false;
        }
        ::unlink(name.c_str());
        file_ = ::fdopen(fd, "w+b");
        if (!file_) {
            error = errno;
            ::close(fd);
            return false;
        }
        std::setvbuf(file_, nullptr, _IOFBF, kRunBuffer);
        return true;
    }
    // One thread at a time uses a run (the spooler writes it, then the walk reads it): the
    // stream's own lock is not taken for each of a million items.
    bool write(std::string_view key, std::string_view value) {
        const uint32_t sizes[2] = {uint32_t(key.size()), uint32_t(value.size())};
        return fwrite_unlocked(sizes, sizeof sizes, 1, file_) == 1 &&
               fwrite_unlocked(key.data(), 1, key.size(), file_) == key.size() &&
               fwrite_unlocked(value.data(), 1, value.size(), file_) == value.size();
    }
    // The writing ends: everything reached the file, reading starts from its beginning.
    bool rewind() { return std::fflush(file_) == 0 && !std::ferror(file_) && std::fseek(file_, 0, SEEK_SET) == 0; }
    // The next item into key() and value(); false at the end (or on a fault: failed()).
    bool advance() {
        uint32_t sizes[2];
        const size_t got = fread_unlocked(sizes, 1, sizeof sizes, file_);
        if (got == 0 && std::feof(file_)) return false;
        if (got != sizeof sizes) return broken_ = true, false;
        item_.resize(size_t(sizes[0]) + sizes[1]);
        key_size_ = sizes[0];
        if (fread_unlocked(item_.data(), 1, item_.size(), file_) != item_.size()) return broken_ = true, false;
        return true;
    }
    bool failed() const { return broken_ || std::ferror(file_); }
    std::string_view key() const { return {item_.data(), key_size_}; }
    std::string_view value() const { return std::string_view(item_).substr(key_size_); }

private:
    std::FILE* file_ = nullptr;
    std::string item_;
    size_t key_size_ = 0;
    bool broken_ = false;
};

SpooledSort::SpooledSort(size_t memory, std::filesystem::path folder)
    : memory_(std::max<size_t>(memory, 1)), half_(std::max<size_t>(memory_ / 2, 1)), folder_(std::move(folder)) {}
SpooledSort::~SpooledSort() {
    if (spooler_.joinable()) spooler_.join();
}

bool SpooledSort::fail(const std::string& what, int error) {
    if (spooler_.joinable()) spooler_.join();
    fault_ = what + " in " + folder_.string() + (error ? " (" + std::string(std::strerror(error)) + ")" : std::string());
    runs_.clear();
    batch_.clear();
    arena_.clear();
    return false;
}

bool SpooledSort::add(std::string_view key, std::string_view value) {
    if (!fault_.empty()) return false;
    const size_t size = key.size() + value.size();
    if (!batch_.empty() && arena_.size() + size + (batch_.size() + 1) * sizeof(Item) > half_ && !spool(true)) return false;
    if (arena_.capacity() == 0) arena_.reserve(std::min(half_, size_t(1) << 30));
    batch_.push_back({prefix_of(key), arena_.size(), uint32_t(key.size()), uint32_t(value.size())});
    arena_.append(key);
    arena_.append(value);
    ++count_;
    return true;
}

void SpooledSort::sort_items(std::vector<Item>& items, const std::string& arena) {
    // Equal keys keep the order they came in: the offsets grow with it.
    std::sort(items.begin(), items.end(), [&arena](const Item& a, const Item& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int c = std::string_view(arena.data() + a.offset, a.key_size).compare({arena.data() + b.offset, b.key_size});
        return c != 0 ? c < 0 : a.offset < b.offset;
    });
}

void SpooledSort::write_run(Run& run) {
    sort_items(spool_batch_, spool_arena_);
    for (const Item& i : spool_batch_)
        if (!run.write({spool_arena_.data() + i.offset, i.key_size},
                       {spool_arena_.data() + i.offset + i.key_size, i.value_size})) {
            spool_fault_ = "a temporary file for sorting cannot be written";
            spool_errno_ = errno;
            return;
        }
    if (!run.rewind()) {
        spool_fault_ = "a temporary file for sorting cannot be written";
        spool_errno_ = errno;
    }
}

bool SpooledSort::wait_spool() {
    if (spooler_.joinable()) spooler_.join();
    spool_batch_.clear();
    spool_arena_.clear();
    if (spool_fault_.empty()) return true;
    const std::string what = std::exchange(spool_fault_, {});
    return fail(what, spool_errno_);
}

bool SpooledSort::spool(bool background) {
    if (!wait_spool()) return false;
    auto run = std::make_unique<Run>();
    int error = 0;
    if (!run->open(folder_, error)) return fail("a temporary file for sorting cannot be made", error);
    Run& r = *run;
    runs_.push_back(std::move(run));
    ++spooled_;
    // The batch goes to the spooler; the spooler's last buffers take the next.
    std::swap(arena_, spool_arena_);
    std::swap(batch_, spool_batch_);
    arena_.clear();
    batch_.clear();
    if (!background) {
        write_run(r);
        return wait_spool();
    }
    spooler_ = std::thread([this, &r] { write_run(r); });
    return true;
}

namespace {

// A heap of runs by their current items, the least on top; equal items: the earlier run first,
// which keeps equal keys in the order they were added.
template <class Runs>
auto run_order(const Runs& runs) {
    return [&runs](size_t a, size_t b) {
        const int c = runs[a]->key().compare(runs[b]->key());
        return c != 0 ? c > 0 : a > b;
    };
}

}  // namespace

bool SpooledSort::merge_passes() {
    // Consecutive runs merged into one, so the order of equal keys across runs stays.
    while (runs_.size() > kFanIn) {
        std::vector<std::unique_ptr<Run>> merged;
        for (size_t first = 0; first < runs_.size(); first += kFanIn) {
            const size_t last = std::min(runs_.size(), first + kFanIn);
            if (last - first == 1) {
                merged.push_back(std::move(runs_[first]));
                continue;
            }
            std::vector<std::unique_ptr<Run>> group;
            for (size_t i = first; i < last; ++i) group.push_back(std::move(runs_[i]));
            auto out = std::make_unique<Run>();
            int error = 0;
            if (!out->open(folder_, error)) return fail("a temporary file for sorting cannot be made", error);
            std::vector<size_t> heap;
            const auto order = run_order(group);
            for (size_t i = 0; i < group.size(); ++i) {
                if (group[i]->advance()) heap.push_back(i);
                else if (group[i]->failed()) return fail("a temporary file for sorting cannot be read", errno);
            }
            std::make_heap(heap.begin(), heap.end(), order);
            while (!heap.empty()) {
                std::pop_heap(heap.begin(), heap.end(), order);
                const size_t r = heap.back();
                if (!out->write(group[r]->key(), group[r]->value()))
                    return fail("a temporary file for sorting cannot be written", errno);
                if (group[r]->advance()) std::push_heap(heap.begin(), heap.end(), order);
                else if (group[r]->failed()) return fail("a temporary file for sorting cannot be read", errno);
                else heap.pop_back();
            }
            if (!out->rewind()) return fail("a temporary file for sorting cannot be written", errno);
            merged.push_back(std::move(out));
            ++spooled_;
        }
        runs_ = std::move(merged);
    }
    return true;
}

bool SpooledSort::finish() {
    if (!fault_.empty() || !wait_spool()) return false;
    finished_ = true;
    if (runs_.empty()) {
        // All in memory: no file at all.
        sort_items(batch_, arena_);
        at_ = 0;
        return true;
    }
    if (!batch_.empty() && !spool(false)) return false;
    std::string().swap(spool_arena_);
    std::vector<Item>().swap(spool_batch_);
    std::string().swap(arena_);
    std::vector<Item>().swap(batch_);
    if (!merge_passes()) return false;
    heap_.clear();
    for (size_t i = 0; i < runs_.size(); ++i) {
        if (runs_[i]->advance()) heap_.push_back(i);
        else if (runs_[i]->failed()) return fail("a temporary file for sorting cannot be read", errno);
    }
    std::make_heap(heap_.begin(), heap_.end(), run_order(runs_));
    taken_ = -1;
    return true;
}

bool SpooledSort::next(std::string_view& key, std::string_view& value) {
    if (!finished_ || !fault_.empty()) return false;
    if (runs_.empty()) {
        if (at_ >= batch_.size()) return false;
        const Item& i = batch_[at_++];
        key = key_of(i);
        value = {arena_.data() + i.offset + i.key_size, i.value_size};
        return true;
    }
    const auto order = run_order(runs_);
    if (taken_ >= 0) {
        // The run handed out last moves on to its next item.
        Run& r = *runs_[size_t(taken_)];
        if (r.advance()) {
            heap_.push_back(size_t(taken_));
            std::push_heap(heap_.begin(), heap_.end(), order);
        } else if (r.failed()) {
            return fail("a temporary file for sorting cannot be read", errno);
        }
        taken_ = -1;
    }
    if (heap_.empty()) return false;
    std::pop_heap(heap_.begin(), heap_.end(), order);
    taken_ = long(heap_.back());
    heap_.pop_back();
    key = runs_[size_t(taken_)]->key();
    value = runs_[size_t(taken_)]->value();
    return true;
}

SortSpool::SortSpool(size_t memory, std::filesystem::path folder)
    : memory_(memory), outer_memory_(std::exchange(t_memory, memory)), folder_(std::move(folder)),
      outer_folder_(std::exchange(t_folder, folder_)) {}
SortSpool::~SortSpool() {
    t_memory = outer_memory_;
    t_folder = outer_folder_;
}
size_t SortSpool::memory() { return t_memory; }
std::filesystem::path SortSpool::folder() {
    if (!t_folder.empty()) return t_folder;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : p;
}

ScanThreads::ScanThreads(int threads, int64_t from_records)
    : outer_threads_(std::exchange(t_threads, threads)), outer_from_(std::exchange(t_threads_from, from_records)) {}
ScanThreads::~ScanThreads() {
    t_threads = outer_threads_;
    t_threads_from = outer_from_;
}
int ScanThreads::threads() {
    if (t_threads > 0) return t_threads;
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(cores / 2, 1u, 4u));
}
int ScanThreads::sorting_threads() {
    if (t_threads > 0) return t_threads;
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(cores / 2, 1u, 8u));
}
int64_t ScanThreads::from() { return t_threads_from; }

SortedWalkStats last_sorted_walk() { return t_stats; }

bool sortable_key(const fs::FileDecl& file, const fs::KeyDecl& key) {
    // A sealed field is keyed by a hash of its value, an order no copy of the record can give;
    // and a record copy cannot carry what this station may not open.
    if (key.components.empty() || !file.protected_fields.empty()) return false;
    for (const auto& c : key.components)
        if (std::none_of(file.fields->begin(), file.fields->end(), [&](const fs::FieldDecl& f) { return rt::UPPER(f.name) == rt::UPPER(c.field); }))
            return false;
    return true;
}

namespace {

// A key's value as bytes that compare as the file's index compares them: text without regard
// to ASCII case when the key says so (the index's NOCASE), numbers by value, descending
// components reversed. Each text ends in a mark that sorts below every character, so a text
// comes before the longer texts it begins.
class KeyBytes {
public:
    KeyBytes(const fs::FileDecl& file, const fs::KeyDecl& key) : nocase_(key.nocase), opt_(key.opt) {
        for (const auto& c : key.components)
            for (const fs::FieldDecl& f : *file.fields)
                if (rt::UPPER(f.name) == rt::UPPER(c.field)) parts_.push_back({&f, c.descending});
    }
    // The record the key's index leaves out: an optional key's components all blank or zero.
    bool left_out(const void* record) const {
        if (!opt_) return false;
        for (const Part& p : parts_) {
            if (text(*p.field)) {
                if (!clipped(*static_cast<const std::string*>(p.field->address(const_cast<void*>(record)))).empty()) return false;
            } else if (number(*p.field, record) != 0) {
                return false;
            }
        }
        return true;
    }
    // The components [first, last) appended to `out`.
    void encode(const void* record, std::string& out, size_t first = 0, size_t last = SIZE_MAX) const {
        for (size_t i = first; i < std::min(last, parts_.size()); ++i) {
            const Part& p = parts_[i];
            const size_t from = out.size();
            if (text(*p.field)) {
                append_text(clipped(*static_cast<const std::string*>(p.field->address(const_cast<void*>(record)))), nocase_, out);
            } else {
                uint64_t u;
                if (p.field->type == fs::FieldType::Real) {
                    double d = number(*p.field, record);
                    if (d == 0) d = 0;  // -0 equals 0 in the index
                    u = std::bit_cast<uint64_t>(d);
                    u = (u >> 63) ? ~u : u | (uint64_t(1) << 63);
                } else {
                    u = uint64_t(int64_t(number(*p.field, record))) ^ (uint64_t(1) << 63);
                }
                for (int s = 56; s >= 0; s -= 8) out.push_back(char((u >> s) & 0xff));
            }
            if (p.descending)
                for (size_t i = from; i < out.size(); ++i) out[i] = char(~out[i]);
        }
    }

    // A text that sorts before the longer texts it begins, whatever follows it.
    static void append_text(std::string_view t, bool nocase, std::string& out) {
        for (unsigned char c : t) {
            if (nocase && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
            out.push_back(char(c));
            if (c == 0) out.push_back('\x01');
        }
        out.append(2, '\0');
    }

private:
    struct Part {
        const fs::FieldDecl* field;
        bool descending;
    };
    static bool text(const fs::FieldDecl& f) { return f.type == fs::FieldType::String || f.type == fs::FieldType::CString; }
    static std::string_view clipped(const std::string& s) {
        std::string_view v(s);
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
        return v;
    }
    static double number(const fs::FieldDecl& f, const void* record) {
        void* p = f.address(const_cast<void*>(record));
        switch (f.type) {
        case fs::FieldType::Byte: return *static_cast<const uint8_t*>(p);
        case fs::FieldType::Short: return *static_cast<const int16_t*>(p);
        case fs::FieldType::Long: return *static_cast<const int32_t*>(p);
        case fs::FieldType::Real: return *static_cast<const double*>(p);
        default: return 0;
        }
    }
    std::vector<Part> parts_;
    bool nocase_, opt_;
};

class SortedWalk : public RowSource {
public:
    explicit SortedWalk(SortedWalkSetup s)
        : s_(std::move(s)), key_(s_.primary->decl(), *s_.key), bytes_(s_.carried) {}
    ~SortedWalk() override {
        readers_.reset();  // the readers use the sorts
        if (closer_.joinable()) closer_.join();
    }
    void set() override {
        readers_.reset();
        if (closer_.joinable()) closer_.join();
        sorts_.clear();
        heap_.clear();
        scanning_ = true;
        stopped_ = false;
        spare_.clear();
        has_spare_ = false;
        scanned_ = delivered_ = 0;
        t_stats = {};
        fs::SET(*s_.view);
        const int threads = ScanThreads::threads();
        // The count the frame took as the walk began, if it did (a count reads the whole table).
        if (threads > 1 && total_ == 0) total_ = fs::RECORDS(*s_.primary);
        merging_ = threads > 1 && total_ >= ScanThreads::from() && s_.keeps_most && !s_.within;
        sort_.reset();
        if (!merging_) sort_ = std::make_unique<SpooledSort>(SortSpool::memory(), SortSpool::folder());
        if (merging_) {
            start_sorting_readers(ScanThreads::sorting_threads());
        } else if (threads > 1 && total_ >= ScanThreads::from()) {
            readers_ = std::make_unique<ScanReaders>(*s_.primary, bytes_, threads);
            t_stats.threads = readers_->threads();
            // The buffer's fields the readers do not carry stay blank, as after a walk that
            // reads only those fields.
            if (s_.primary->decl().clear_record) s_.primary->decl().clear_record(s_.primary->record());
        }
    }
    void next() override {
        if (scanning_) {
            if (merging_) wait_for_sorts();
            else scan();
            if (scanning_ || rt::ERRORCODE()) return;
        }
        if (merging_) deliver_merged();
        else deliver();
    }
    int64_t records() override { return total_ = fs::RECORDS(*s_.primary); }
    bool stopped() const override { return stopped_; }
    bool preparing() const override { return scanning_; }
    int64_t progress() const override {
        // The scan takes the first half of the bar, the rows handed over the rest.
        const int64_t half = total_ / 2;
        if (scanning_) return std::min(half, scanned_ / 2);
        const int64_t n = std::max<int64_t>(1, int64_t(merging_ ? merged_items_ : sort_ ? sort_->items() : 1));
        return half + (total_ - half) * std::min<int64_t>(delivered_, n) / n;
    }

private:
    // Each reader sorts the rows it reads, keyed as the walk's thread would key them; keep is
    // asked as they are handed over (deliver_merged).
    void start_sorting_readers(int threads) {
        const size_t memory = std::max<size_t>(SortSpool::memory() / size_t(threads), 1);
        sorts_.clear();
        scratch_.assign(size_t(threads), {});
        sorted_.assign(size_t(threads), 0);
        for (int k = 0; k < threads; ++k) sorts_.push_back(std::make_unique<SpooledSort>(memory, SortSpool::folder()));
        auto take = [this](int k, const void* record, fs::Position pos) {
            if (key_.left_out(record)) return true;
            Scratch& s = scratch_[size_t(k)];
            s.key.clear();
            key_.encode(record, s.key);
            for (int b = 56; b >= 0; b -= 8) s.key.push_back(char((uint64_t(pos) >> b) & 0xff));
            bytes_.save(record, s.row);
            return sorts_[size_t(k)]->add(s.key, s.row);
        };
        auto done = [this](int k) { sorted_[size_t(k)] = sorts_[size_t(k)]->finish(); };
        readers_ = std::make_unique<ScanReaders>(*s_.primary, bytes_, threads, take, done);
        t_stats.threads = readers_->threads();
        if (s_.primary->decl().clear_record) s_.primary->decl().clear_record(s_.primary->record());
    }
    // The readers' end awaited a slice at a time, so Cancel answers; then their sorts merged.
    void wait_for_sorts() {
        const bool ended = readers_->ended(std::chrono::milliseconds(50));
        scanned_ = readers_->rows_read();
        if (!ended) return rt::CLEARERROR();
        scanning_ = false;
        if (readers_->error()) {
            rt::SETERROR(readers_->error(), readers_->error_file());
            readers_.reset();
            sorts_.clear();
            return;  // a read error: the frame warns
        }
        readers_.reset();
        t_stats.scanned = scanned_;
        merged_items_ = 0;
        heap_.clear();
        for (size_t k = 0; k < sorts_.size(); ++k) {
            SpooledSort& sort = *sorts_[k];
            // A reader without rows to read ended before its sort was finished.
            if (!sorted_[k] && sort.fault().empty()) sorted_[k] = sort.finish();
            if (!sort.fault().empty()) return fail_merged(sort.fault());
            merged_items_ += sort.items();
            t_stats.runs += sort.spooled_runs();
        }
        t_stats.sorted = int64_t(merged_items_);
        for (size_t k = 0; k < sorts_.size(); ++k)
            if (!advance_sort(k)) return fail_merged(sorts_[k]->fault());
        if (s_.primary->decl().clear_record) s_.primary->decl().clear_record(s_.primary->record());
        rt::CLEARERROR();
    }
    auto heap_order() const {
        // The least key on top; keys end in the row's position, so no two are equal.
        return [this](size_t a, size_t b) { return scratch_[a].current_key > scratch_[b].current_key; };
    }
    // Sort k's next item into the heap of the sorts by their current keys.
    bool advance_sort(size_t k) {
        Scratch& s = scratch_[k];
        std::string_view key, value;
        if (!sorts_[k]->next(key, value)) return sorts_[k]->fault().empty();
        s.current_key = key;
        s.current_value = value;
        heap_.push_back(k);
        std::push_heap(heap_.begin(), heap_.end(), heap_order());
        return true;
    }
    void deliver_merged() {
        for (;;) {
            if (heap_.empty()) {
                // Their files go at once, beside the end of the run: removing a file's cached
                // pages takes a while.
                closer_ = std::thread([sorts = std::move(sorts_)]() mutable { sorts.clear(); });
                sorts_.clear();
                return rt::SETERROR(33);
            }
            std::pop_heap(heap_.begin(), heap_.end(), heap_order());
            const size_t k = heap_.back();
            heap_.pop_back();
            bytes_.restore(scratch_[k].current_value, s_.primary->record());
            ++delivered_;
            if (!advance_sort(k)) return fail_merged(sorts_[k]->fault());
            const int kept = s_.keep();
            if (kept == 1) return rt::CLEARERROR();
            if (kept < 0) {
                stopped_ = true;
                sorts_.clear();
                return rt::SETERROR(33);
            }
        }
    }

    // A slice of the walk in file order: a run of rows read, kept and sorted; the walk's timer
    // event gets the window back between slices, so Cancel answers.
    void scan() {
        constexpr int kSlice = 2048;
        void* record = s_.primary->record();
        for (int i = 0; i < kSlice; ++i) {
            fs::Position pos = 0;
            std::string_view read;
            if (readers_) {
                if (!readers_->next(pos, read)) {
                    if (!readers_->error()) return finish();
                    rt::SETERROR(readers_->error(), readers_->error_file());
                    scanning_ = false;
                    return;  // a read error: the frame warns
                }
                bytes_.restore(read, record);
            } else {
                fs::NEXT(*s_.view);
                const int code = rt::ERRORCODE();
                if (code == 33) return finish();
                if (code) {
                    scanning_ = false;
                    return;  // a read error: the frame warns
                }
                pos = fs::POSITION(*s_.view);
            }
            ++scanned_;
            if (key_.left_out(record)) continue;
            const int k = s_.keep();
            if (k == 0) continue;
            if (k < 0) {
                scanning_ = false;
                stopped_ = true;
                rt::SETERROR(33);
                return;
            }
            if (s_.prints && !s_.prints()) {
                // Printing nothing, it still makes the run one with rows (the closing totals).
                if (!has_spare_) bytes_.save(record, spare_), has_spare_ = true;
                continue;
            }
            key_text_.clear();
            if (s_.within) {
                key_.encode(record, key_text_, 0, s_.within_after);
                KeyBytes::append_text(s_.within(), false, key_text_);
                key_.encode(record, key_text_, s_.within_after);
            } else {
                key_.encode(record, key_text_);
            }
            // Equal keys in record order, in whatever order the rows were read.
            for (int b = 56; b >= 0; b -= 8) key_text_.push_back(char((uint64_t(pos) >> b) & 0xff));
            if (readers_) {
                if (!sort_->add(key_text_, read)) return fail();
                continue;
            }
            bytes_.save(record, row_);
            if (!sort_->add(key_text_, row_)) return fail();
        }
        rt::CLEARERROR();
    }
    void finish() {
        scanning_ = false;
        readers_.reset();
        t_stats.scanned = scanned_;
        if (!sort_->finish()) return fail();
        t_stats.runs = sort_->spooled_runs();
        t_stats.sorted = int64_t(sort_->items());
        // The rows hand over only the carried fields: the rest of the buffer is blank, as after
        // a walk that reads those fields.
        if (s_.primary->decl().clear_record) s_.primary->decl().clear_record(s_.primary->record());
        rt::CLEARERROR();
    }
    void deliver() {
        std::string_view key, value;
        if (sort_ && sort_->next(key, value)) {
            bytes_.restore(value, s_.primary->record());
            ++delivered_;
            rt::CLEARERROR();
            return;
        }
        if (sort_ && !sort_->fault().empty()) return fail();
        if (has_spare_ && sort_ && sort_->items() == 0) {
            bytes_.restore(spare_, s_.primary->record());
            has_spare_ = false;
            rt::CLEARERROR();
            return;
        }
        sort_.reset();  // its files go at once
        rt::SETERROR(33);
    }
    void fail() { fail_merged(sort_->fault()); }
    void fail_merged(std::string fault) {
        rt::MESSAGE("The rows of the report cannot be put in order: " + fault +
                        (delivered_ ? ". The report stops." : ". The report is not printed."),
                    s_.procedure, rt::Icon::Exclamation);
        readers_.reset();
        sort_.reset();
        sorts_.clear();
        heap_.clear();
        scanning_ = false;
        stopped_ = true;
        rt::SETERROR(33);
    }

    SortedWalkSetup s_;
    KeyBytes key_;
    RecordBytes bytes_;
    std::unique_ptr<SpooledSort> sort_;
    std::unique_ptr<ScanReaders> readers_;  // the file read by several threads, or none
    // With keeps_most over several readers: a sort per reader, merged as the rows go out.
    struct Scratch {
        std::string key, row;                        // the reader's
        std::string_view current_key, current_value;  // the sort's item on the heap
    };
    std::vector<std::unique_ptr<SpooledSort>> sorts_;
    std::vector<Scratch> scratch_;
    std::vector<char> sorted_;  // each reader's sort finished (and how: false on a fault)
    std::vector<size_t> heap_;
    size_t merged_items_ = 0;
    bool merging_ = false;
    std::thread closer_;  // the merged sorts closed
    std::string key_text_, row_, spare_;
    bool has_spare_ = false, scanning_ = false, stopped_ = false;
    int64_t scanned_ = 0, delivered_ = 0, total_ = 0;
};

}  // namespace

std::unique_ptr<RowSource> sorted_walk(SortedWalkSetup setup) { return std::make_unique<SortedWalk>(std::move(setup)); }

}  // namespace reports::listing
