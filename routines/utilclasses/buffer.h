#pragma once
// A growable block of bytes with its usable size, the size of its data and a CRC of its
// contents. Positions count from 1 and a range names its first and last byte, both included.
// The block is always two bytes longer than its usable size and those two bytes are NUL.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace utilclasses {

// The reflected CRC-32 step (polynomial 0xEDB88320) over the bytes, from the register given and
// without the final inversion: the buffer class starts at 1, the file class at 0.
uint32_t crc32_update(uint32_t reg, const void* data, size_t size);

}  // namespace utilclasses

class VSBUFFERCLASS {
public:
    VSBUFFERCLASS() = default;
    ~VSBUFFERCLASS() { DISPOSEBUFFER(); }
    VSBUFFERCLASS(const VSBUFFERCLASS&) = delete;
    VSBUFFERCLASS& operator=(const VSBUFFERCLASS&) = delete;

    std::unique_ptr<char[]> BUFFER;   // BUFFERSIZE + 2 bytes, or null
    uint32_t BUFFERCRC = 0;
    uint32_t BUFFERSIZE = 0;
    uint32_t BUFFERDATASIZE = 0;

    bool CREATEBUFFER(uint32_t size);
    void DISPOSEBUFFER();
    void SETBUFFER(const char* text, uint32_t size);
    // The whole capacity of a zero-terminated text (its terminator and what follows included).
    void SETBUFFER(std::string_view whole) { SETBUFFER(whole.data(), uint32_t(whole.size())); }
    void COPYSTRINGTOBUFFER(std::string_view text);
    // after_data 1: append after the data; any other value: after the usable size.
    void APPENDSTRINGTOBUFFER(std::string_view text, uint8_t after_data);
    // A zero-terminated text given with its whole capacity (terminator included).
    void APPENDTOBUFFER(std::string_view whole, uint8_t after_data);
    // false when the new block cannot be had; the old one is then kept.
    bool RESIZEBUFFER(uint32_t size, bool may_shrink);
    bool SETSAFERANGE(uint32_t& first, uint32_t* last = nullptr) const;
    std::string GETBUFFERSECTION(uint32_t first, std::optional<uint32_t> last = std::nullopt) const;
    void CLEARBUFFERSECTION(uint32_t first, uint32_t last);
    void CLEARBUFFERSECTION(uint32_t first) { CLEARBUFFERSECTION(first, BUFFERSIZE); }
    void CLEARBUFFER() { CLEARBUFFERSECTION(1); }
    char* GETBUFFER() const { return BUFFER.get(); }
    uint32_t GETBUFFERCRC() const;
    void SETBUFFERCRC() { BUFFERCRC = GETBUFFERCRC(); }
    static uint32_t GETCRC(std::string_view text, int32_t count);
    void SETBUFFERDATASIZE();
    void SETBUFFERSIZE();

    // Allocation of a block of size bytes, zero-filled; null when the memory cannot be had.
    // Tests replace it to make an allocation fail.
    static std::unique_ptr<char[]> (*allocate)(size_t size);

private:
    // Appends bytes after the data (after_data 1) or after the usable size.
    void append(std::string_view bytes, uint8_t after_data);
    // Length the block was allocated with (BUFFERSIZE + 2), 0 without one.
    uint32_t allocated_ = 0;
};
