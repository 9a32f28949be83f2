/*
 * Reads a table on threads of its own, each with its own open file and record buffer, and hands
 * the rows over in one of two ways. Without a take callback, readers pack rows into chunks with
 * RecordBytes, put() queues them and the consumer draws them one by one through next(). With one,
 * each row goes straight to the callback on the reader's thread, and ended() tells when the
 * readers are through. One mutex guards the queue, the spare chunks, the running count and the
 * first failure. A scan by position may use several readers; a walk in key order uses one, so the
 * queue keeps its order.
 */
#include "reports/listing/scan_readers.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/rt/error.h"
#include "platform/rt/file/view.h"

namespace reports::listing {

namespace fs = rt::file;

namespace {

// Rows per hand-over: the queue's lock is taken once for 1024 rows, not for each.
constexpr size_t kChunkRows = 1024;

// Bytes of a field that is not text. Callers test is_text first, as the default of 8 would be
// wrong for a string.
size_t width(const fs::FieldDecl& f) {
    switch (f.type) {
    case fs::FieldType::Byte: return 1;
    case fs::FieldType::Short: return 2;
    case fs::FieldType::Long: return 4;
    default: return 8;
    }
}
bool is_text(const fs::FieldDecl& f) { return f.type == fs::FieldType::String || f.type == fs::FieldType::CString; }

}  // namespace

void RecordBytes::save(const void* record, std::string& out) const {
    out.clear();
    append(record, out);
}

// A text field goes in as a four-byte length and its characters, another as its raw bytes: "abc"
// takes 7 bytes, a Long 4. No field names or types are stored, so only the same field list can
// read it back.
void RecordBytes::append(const void* record, std::string& out) const {
    for (const fs::FieldDecl* f : fields_) {
        const void* p = f->address(const_cast<void*>(record));
        if (is_text(*f)) {
            const auto& s = *static_cast<const std::string*>(p);
            const uint32_t n = uint32_t(s.size());
            out.append(reinterpret_cast<const char*>(&n), sizeof n);
            out.append(s);
        } else {
            out.append(static_cast<const char*>(p), width(*f));
        }
    }
}

// Expects one whole row made by append() with the same fields in the same order, since each length
// found moves the reading point to the next field.
void RecordBytes::restore(std::string_view in, void* record) const {
    const char* at = in.data();
    for (const fs::FieldDecl* f : fields_) {
        void* p = f->address(record);
        if (is_text(*f)) {
            uint32_t n;
            std::memcpy(&n, at, sizeof n);
            static_cast<std::string*>(p)->assign(at + sizeof n, n);
            at += sizeof n + n;
        } else {
            std::memcpy(p, at, width(*f));
            at += width(*f);
        }
    }
}

ScanReaders::ScanReaders(fs::File& file, const RecordBytes& bytes, int threads) : decl_(file.decl()), bytes_(bytes) {
    start(file, threads);
}

ScanReaders::ScanReaders(fs::File& file, const RecordBytes& bytes, int threads, Take take, std::function<void(int)> done)
    : decl_(file.decl()), bytes_(bytes), take_(std::move(take)), done_(std::move(done)) {
    start(file, threads);
}

void ScanReaders::start(fs::File& file, int threads) {
    decl_.create = false;
    // The positions the file holds now, shared out evenly; the last reader reads on to the end
    // (a record added meanwhile is read as a walk would read it).
    fs::Position first = 0, last = 0;
    {
        fs::View all(file);
        fs::SET(all);
        fs::NEXT(all);
        if (rt::ERRORCODE()) {
            // 33 is the end of the rows, here an empty file: no reader starts and no error is
            // kept.
            if (rt::ERRORCODE() != 33) error_ = rt::ERRORCODE(), error_file_ = rt::ERRORFILE();
            rt::CLEARERROR();
            return;
        }
        first = fs::POSITION(all);
        fs::SET(all);
        fs::PREVIOUS(all);
        // If the last row can't be had, the span becomes 1: the other readers get empty ranges and
        // the last one reads everything.
        last = rt::ERRORCODE() ? first : fs::POSITION(all);
        rt::CLEARERROR();
    }
    threads = std::max(1, threads);
    const fs::Position span = std::max<fs::Position>(1, last - first + 1);
    // Set before a thread starts, because each reader takes itself off this count when it
    // finishes.
    running_ = size_t(threads);
    room_ = 4 * size_t(threads);  // a few chunks a reader in waiting: memory bounded whatever the file's size
    for (int k = 0; k < threads; ++k) {
        const fs::Position from = first + span * k / threads;
        // The end is exclusive and 0 means none. Positions 1 to 10 over three readers give 1-3,
        // 4-6 and 7 onward.
        const fs::Position to = k + 1 == threads ? 0 : first + span * (k + 1) / threads;
        readers_.emplace_back([this, path = file.open_path(), from, to, k] { read(path, from, to, -1, k); });
    }
}

ScanReaders::ScanReaders(fs::File& file, const RecordBytes& bytes, const fs::Key& key) : decl_(file.decl()), bytes_(bytes) {
    decl_.create = false;
    running_ = 1;
    room_ = 8;  // a few chunks read ahead: memory bounded whatever the file's size
    readers_.emplace_back([this, path = file.open_path(), k = key.index] { read(path, 0, 0, k); });
}

// Readers waiting for room must be woken after stop_ is set, or the joins would never return.
ScanReaders::~ScanReaders() {
    {
        std::lock_guard lk(mu_);
        stop_ = true;
    }
    room_cv_.notify_all();
    for (std::thread& t : readers_) t.join();
}

// After a true return the caller holds an empty chunk, a used one where possible so its memory
// serves again. False means the scan is stopping.
bool ScanReaders::put(Chunk& c) {
    std::unique_lock lk(mu_);
    room_cv_.wait(lk, [&] { return stop_ || ready_.size() < room_; });
    if (stop_) return false;
    ready_.push_back(std::move(c));
    if (!spare_.empty()) {
        c = std::move(spare_.back());
        spare_.pop_back();
    } else {
        c = {};
    }
    ready_cv_.notify_one();
    return true;
}

void ScanReaders::read(std::string path, fs::Position from, fs::Position to, int key, int reader) {
    void* record = decl_.new_record();
    int code = 0;
    std::string file_name;
    {
        fs::File f(decl_, record);
        f.set_name(path);
        fs::OPEN(f, fs::mode::ReadOnly | fs::mode::DenyNone);
        code = rt::ERRORCODE();
        if (!code) {
            fs::SEND(f, "QUICKSCAN=on");
            fs::View v(f);
            if (bytes_.fields().size() < decl_.fields->size()) {
                std::vector<std::string> names;
                for (const fs::FieldDecl* fd : bytes_.fields()) names.push_back(fd->name);
                v.fields(names);
            }
            if (key >= 0) v.order(fs::Key{&decl_, key});
            fs::SET(v);
            if (key < 0) fs::RESET(v, from);
            Chunk c;
            bool going = !rt::ERRORCODE();
            code = rt::ERRORCODE();
            int64_t counted = 0;
            while (going) {
                fs::NEXT(v);
                code = rt::ERRORCODE();
                if (code) break;
                const fs::Position p = fs::POSITION(v);
                if (to && p >= to) break;
                if (take_) {
                    // Progress is added in batches of 1024, so the readers seldom touch the shared
                    // counter.
                    if (++counted == 1024) read_.fetch_add(std::exchange(counted, 0), std::memory_order_relaxed);
                    going = take_(reader, record, p);
                    // A stop is looked for every 64 rows, as this path never passes through put().
                    if (going && (counted & 63) == 0) {
                        std::lock_guard lk(mu_);
                        going = !stop_;
                    }
                    continue;
                }
                c.pos.push_back(p);
                bytes_.append(record, c.bytes);
                c.end.push_back(uint32_t(c.bytes.size()));
                if (c.pos.size() >= kChunkRows) going = put(c);
            }
            if (code == 33) code = 0;
            read_.fetch_add(counted, std::memory_order_relaxed);
            // Only a reader that got through its range without an error, a refusal from take_ or a
            // stop reports itself done.
            if (take_ && !code && going) done_(reader);
            if (!code && !c.pos.empty()) put(c);
            if (code) file_name = rt::ERRORFILE();
        } else {
            file_name = rt::ERRORFILE();
        }
        rt::CLEARERROR();
        fs::CLOSE(f);
    }
    // The file bound to this buffer is gone by now, its scope having closed above.
    decl_.delete_record(record);
    std::lock_guard lk(mu_);
    if (code && !failed_code_) failed_code_ = code, failed_file_ = file_name;
    --running_;
    ready_cv_.notify_all();
}

// False means readers were still running when the wait ran out; ask again.
bool ScanReaders::ended(std::chrono::milliseconds wait) {
    std::unique_lock lk(mu_);
    if (!ready_cv_.wait_for(lk, wait, [&] { return running_ == 0; })) return false;
    if (failed_code_) error_ = failed_code_, error_file_ = failed_file_;
    return true;
}

// The row points into the current chunk, so it holds only until the next call. With several
// readers, rows are in order within a chunk but not between chunks.
bool ScanReaders::next(fs::Position& pos, std::string_view& row) {
    if (at_ >= current_.pos.size()) {
        std::unique_lock lk(mu_);
        current_.pos.clear();
        current_.end.clear();
        current_.bytes.clear();
        spare_.push_back(std::move(current_));
        current_ = {};
        at_ = 0;
        ready_cv_.wait(lk, [&] { return !ready_.empty() || running_ == 0 || failed_code_; });
        // A failure ends the rows at once, even with chunks still queued.
        if (failed_code_) {
            error_ = failed_code_;
            error_file_ = failed_file_;
            return false;
        }
        if (ready_.empty()) return false;
        current_ = std::move(ready_.front());
        ready_.pop_front();
        room_cv_.notify_one();
    }
    pos = current_.pos[at_];
    // Ends of 12 and 20 make the second row the 8 bytes from offset 12.
    const uint32_t from = at_ ? current_.end[at_ - 1] : 0;
    row = std::string_view(current_.bytes).substr(from, current_.end[at_] - from);
    ++at_;
    return true;
}

}  // namespace reports::listing
