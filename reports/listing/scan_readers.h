#pragma once
// A file read in its own order by several threads at once, for the sorted walk: each thread
// opens an instance of the file of its own and reads its share of the record positions, and
// the rows reach the walk's thread in chunks, in no order between the threads (each row comes
// with its position). Reading a large file is most of a sorted listing's time; its rows are
// then sorted anyway, so the order they arrive in does not matter.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/rt/file/decl.h"
#include "platform/rt/file/file.h"

namespace reports::listing {

// The fields a row keeps, as bytes: numbers as they are held, texts with their length.
class RecordBytes {
public:
    explicit RecordBytes(std::vector<const rt::file::FieldDecl*> fields) : fields_(std::move(fields)) {}
    void save(const void* record, std::string& out) const;
    void append(const void* record, std::string& out) const;
    void restore(std::string_view in, void* record) const;
    const std::vector<const rt::file::FieldDecl*>& fields() const { return fields_; }

private:
    std::vector<const rt::file::FieldDecl*> fields_;
};

class ScanReaders {
public:
    // Starts `threads` readers over `file` (open on this thread: its path and its positions are
    // taken from it), each row as `bytes` saves it.
    ScanReaders(rt::file::File& file, const RecordBytes& bytes, int threads);
    // One reader that walks `file` in the order of its key `key` (an index into its keys): the
    // rows arrive in that order while the caller's thread works on the ones before.
    ScanReaders(rt::file::File& file, const RecordBytes& bytes, const rt::file::Key& key);
    // Readers that hand no rows over: each row read is given to `take` on its reader's thread
    // (reader 0 .. threads-1, that reader's record and its position; false stops the reading),
    // and `done` follows a reader's last row when it read to its end. For work done beside the
    // reading (each reader sorting the rows it reads), none of it on the caller's thread.
    using Take = std::function<bool(int reader, const void* record, rt::file::Position pos)>;
    ScanReaders(rt::file::File& file, const RecordBytes& bytes, int threads, Take take, std::function<void(int reader)> done);
    ~ScanReaders();  // the readers stopped and waited for
    ScanReaders(const ScanReaders&) = delete;
    ScanReaders& operator=(const ScanReaders&) = delete;

    // The next row and its position; false at the end, or when a reader failed: then
    // error() is its error code (and error_file() the file it names), for the caller to set on
    // its own thread.
    bool next(rt::file::Position& pos, std::string_view& row);
    int error() const { return error_; }
    const std::string& error_file() const { return error_file_; }
    int threads() const { return int(readers_.size()); }
    // With `take`: true once every reader has ended, waiting at most `wait` for it; then
    // error() says whether one failed to read.
    bool ended(std::chrono::milliseconds wait);
    int64_t rows_read() const { return read_.load(std::memory_order_relaxed); }

private:
    struct Chunk {
        std::vector<rt::file::Position> pos;
        std::vector<uint32_t> end;  // where each row's bytes end
        std::string bytes;
    };
    // In file order from `from` up to `to` (0: the end); with key >= 0, that key's whole order.
    void read(std::string path, rt::file::Position from, rt::file::Position to, int key = -1, int reader = 0);
    void start(rt::file::File& file, int threads);
    bool put(Chunk& c);  // false: stop

    rt::file::FileDecl decl_;  // the file's, never created by a reader: a missing file fails
    const RecordBytes& bytes_;
    std::mutex mu_;
    std::condition_variable ready_cv_, room_cv_;
    std::deque<Chunk> ready_;
    std::vector<Chunk> spare_;
    size_t running_ = 0, room_ = 0;
    bool stop_ = false;
    int error_ = 0, failed_code_ = 0;
    std::string error_file_, failed_file_;
    Chunk current_;
    size_t at_ = 0;
    Take take_;
    std::function<void(int)> done_;
    std::atomic<int64_t> read_{0};
    std::vector<std::thread> readers_;
};

}  // namespace reports::listing
