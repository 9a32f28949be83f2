#pragma once
// Whole files as raw bytes: searching a file for a text, a file's CRC, writing a buffer or a blob
// to a file and reading a file into a new block or a blob. Each call opens, reads or writes and
// closes its own file, so calls on several threads do not disturb each other. A file is written
// beside its final name and renamed over it, so a failed write leaves the old file as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class VSDISKFILEIOCLASS {
public:
    static bool ISTEXTINFILE(std::string_view file_name, std::string_view text, uint8_t caseless);
    static uint32_t GETDOSFILECRC(std::string_view file_name);
    // Every byte of the buffer's declared size; the size written, or 0 on failure.
    static int32_t BUFFERTOFILE(std::string_view buffer, std::string_view file_name);
    // A new zero-filled block of the file's size holding its bytes; null when the file cannot
    // be read or is empty. size, when given, receives the number of bytes.
    static std::unique_ptr<char[]> FILETOBUFFER(std::string_view file_name, size_t* size = nullptr);
    static bool BLOBTOFILE(std::string_view blob, std::string_view file_name);
    // The blob holds the file's bytes afterwards (empty on failure); the file's size or 0.
    static int32_t FILETOBLOB(std::string_view file_name, std::string& blob);
    // Replacing text inside a file is not offered: it does nothing and answers 0.
    static int32_t REPLACETEXTINFILE(std::string_view, std::string_view, std::string_view, uint8_t) { return 0; }

    // The size of the records a file is read in.
    static constexpr size_t kRecord = 65535;
};
