#pragma once
// The zip kit: ordinary zip archives through libzip. Results are 0 on success, else a non-zero
// code with a text in `error`. Nothing here follows or writes links, and nothing is extracted
// but by the caller's choice of entry and target path.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zipkit {

struct Source {
    std::string entry;  // name inside the archive ("data/Customer.Tps")
    std::string path;   // the file on disk
};

// Writes the files into a new archive at `archive` (deflate at `level`, 1..9). The archive is
// written under a temporary name beside it and put in place only when complete, so a failure
// leaves an earlier archive of that name as it was. progress: 0..100.
int write_archive(const std::string& archive, const std::vector<Source>& files, int level, std::string& error,
                  const std::function<void(int)>& progress = {});

struct Entry {
    uint64_t index = 0;
    std::string name;
    uint64_t size = 0;
    bool directory = false;
    bool link = false;       // a symbolic link (Unix attributes)
    bool special = false;    // any other non-regular file
};

class Reader {
public:
    Reader() = default;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    int open(const std::string& archive, std::string& error);
    void close();
    const std::vector<Entry>& entries() const { return entries_; }
    // Writes the entry's content to `path` (created or replaced); its checksum is checked, and
    // content past the size the archive gives it is refused.
    int extract(const Entry& e, const std::string& path, std::string& error);
    // The first `n` bytes of the entry (fewer when it is shorter), read without the rest.
    int read_head(const Entry& e, size_t n, std::string& out, std::string& error);
    // Reads every entry through to its end (checksums checked); 0 when all are sound.
    int verify(std::string& error);

private:
    void* za_ = nullptr;
    std::vector<Entry> entries_;
};

// Opens and verifies an archive in one call.
int verify_archive(const std::string& archive, std::string& error);

// A checksum of the whole file (BLAKE2b-256, hexadecimal): "" when it cannot be read.
std::string file_checksum(const std::string& path);

}  // namespace zipkit
