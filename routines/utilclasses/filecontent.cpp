/*
 * Moves bytes between files and memory and scans files record by record. Reading into a block or a
 * blob goes through read_all and writing through write_all, while the text search and the CRC read
 * their own stream in records of kRecord bytes, so a large file is not held in memory whole. Names
 * pass through path_of first, and a name that gives an empty path fails. No state is kept between
 * calls.
 */
#include "routines/utilclasses/filecontent.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/rt/strings.h"
#include "routines/utilclasses/buffer.h"
#include "routines/utilclasses/disk.h"
#include "routines/utilclasses/strings.h"

namespace fs = std::filesystem;

namespace {

std::string path_of(std::string_view name) { return utilclasses::native_path(rt::CLIP(name)); }

// Reads the whole file; false when it cannot be opened or read.
bool read_all(std::string_view name, std::string& out) {
    out.clear();
    std::string p = path_of(name);
    std::error_code ec;
    // On Linux a directory can be opened like a file, so it is refused here; the error_code form
    // keeps the test from throwing.
    if (p.empty() || fs::is_directory(p, ec)) return false;
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

// The temporary file stands in the target's own folder, so the rename at the end stays on one file
// system and can replace the target in one step.
bool write_all(std::string_view name, std::string_view bytes) {
    std::string p = path_of(name);
    if (p.empty()) return false;
    std::string temp = p + ".writing";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(bytes.data(), std::streamsize(bytes.size()));
        // Flushing here brings out errors of bytes still buffered, such as a full disk, before the
        // old file is replaced.
        f.flush();
        if (!f) {
            f.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, p, ec);
    if (ec) std::remove(temp.c_str());
    return !ec;
}

}  // namespace

bool VSDISKFILEIOCLASS::ISTEXTINFILE(std::string_view file_name, std::string_view text, uint8_t caseless) {
    std::ifstream f(path_of(file_name), std::ios::binary);
    if (!f || path_of(file_name).empty()) return false;
    const std::string wanted = caseless ? utilclasses::upper_bytes(text) : std::string(text);
    // The window is the 256 bytes before a slice and the slice, padded with blanks to 512; the
    // bytes before are the file's own (blanks before its start), so a text of up to 257 bytes
    // is found wherever it stands, across the borders of slices and of records alike.
    std::string before(256, ' ');
    std::string record(kRecord, '\0');
    while (f) {
        f.read(record.data(), std::streamsize(kRecord));
        size_t n = size_t(f.gcount());
        if (n == 0) break;
        // Slices count from 1 and the extra one takes the remainder: n = 600 gives 1-256, 257-512
        // and 513-600. With n = 512 the third slice would run from 513 to 512 and is passed over.
        for (size_t s = 1; s <= n / 256 + 1; ++s) {
            size_t from = (s - 1) * 256 + 1, to = std::min(s * 256, n);
            if (to < from) continue;
            std::string joined = before + record.substr(from - 1, to - from + 1);
            // Taken before the padding below, so blanks added to a short slice do not enter the
            // next window.
            before = joined.substr(joined.size() - 256);
            joined.resize(512, ' ');
            if (caseless) joined = utilclasses::upper_bytes(joined);
            if (joined.find(wanted) != std::string::npos) return true;
        }
    }
    return false;
}

// 0 stands for a file that cannot be opened and also for an empty one.
uint32_t VSDISKFILEIOCLASS::GETDOSFILECRC(std::string_view file_name) {
    std::ifstream f(path_of(file_name), std::ios::binary);
    if (!f || path_of(file_name).empty()) return 0;
    uint32_t crc = 0;
    std::string record(kRecord, '\0');
    while (f) {
        f.read(record.data(), std::streamsize(kRecord));
        size_t n = size_t(f.gcount());
        if (n == 0) break;
        crc = utilclasses::crc32_update(crc, record.data(), n);
    }
    return crc;
}

int32_t VSDISKFILEIOCLASS::BUFFERTOFILE(std::string_view buffer, std::string_view file_name) {
    return write_all(file_name, buffer) ? int32_t(buffer.size()) : 0;
}

std::unique_ptr<char[]> VSDISKFILEIOCLASS::FILETOBUFFER(std::string_view file_name, size_t* size) {
    if (size) *size = 0;
    std::string bytes;
    if (!read_all(file_name, bytes) || bytes.empty()) return nullptr;
    std::unique_ptr<char[]> block(new char[bytes.size()]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    if (size) *size = bytes.size();
    return block;
}

bool VSDISKFILEIOCLASS::BLOBTOFILE(std::string_view blob, std::string_view file_name) {
    return write_all(file_name, blob);
}

int32_t VSDISKFILEIOCLASS::FILETOBLOB(std::string_view file_name, std::string& blob) {
    blob.clear();
    std::string bytes;
    if (!read_all(file_name, bytes)) return 0;
    blob = std::move(bytes);
    return int32_t(blob.size());
}
