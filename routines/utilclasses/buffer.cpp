/*
 * Holds one heap block and keeps its usable size, data length and CRC in step with the bytes.
 * Filling goes through CREATEBUFFER, which discards the old block, while appending goes through
 * RESIZEBUFFER, which carries the contents over; both paths recompute the data length and CRC once
 * the bytes are in place. Clearing a section, or writing through GETBUFFER, changes bytes only, so
 * a caller needing current figures must then call SETBUFFERDATASIZE and SETBUFFERCRC.
 */
#include "routines/utilclasses/buffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace utilclasses {

// Feeding the result back in as reg continues the same CRC, so data may be passed in pieces. A
// size of 0 returns reg unchanged.
uint32_t crc32_update(uint32_t reg, const void* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Each entry is the effect of eight single-bit steps: 128 shifts down to 1 in seven of
            // them, and the eighth turns it into 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) reg = table[(reg ^ p[i]) & 0xFF] ^ (reg >> 8);
    return reg;
}

}  // namespace utilclasses

namespace {

std::unique_ptr<char[]> default_allocate(size_t size) {
    // nothrow turns a lack of memory into a null block, which the callers test for, instead of an
    // exception.
    std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
    if (block) std::memset(block.get(), 0, size);
    return block;
}

}  // namespace

std::unique_ptr<char[]> (*VSBUFFERCLASS::allocate)(size_t size) = default_allocate;

bool VSBUFFERCLASS::CREATEBUFFER(uint32_t size) {
    // The old block goes first, so its contents are lost even when the allocation below fails;
    // RESIZEBUFFER is the one that preserves them.
    DISPOSEBUFFER();
    BUFFERSIZE = size;
    BUFFER = allocate(size_t(size) + 2);
    if (!BUFFER) {
        BUFFERSIZE = BUFFERDATASIZE = 0;
        return false;
    }
    allocated_ = size + 2;
    BUFFERDATASIZE = 0;
    SETBUFFERCRC();
    return true;
}

void VSBUFFERCLASS::DISPOSEBUFFER() {
    BUFFER.reset();
    allocated_ = BUFFERSIZE = BUFFERCRC = 0;
    BUFFERDATASIZE = 0;
}

// A null text with a size leaves a zero-filled block of that size. The text must not point into
// this object's own BUFFER, which is released before the copy.
void VSBUFFERCLASS::SETBUFFER(const char* text, uint32_t size) {
    if (!CREATEBUFFER(size)) return;
    if (size && text) std::memcpy(BUFFER.get(), text, size);
    SETBUFFERDATASIZE();
    SETBUFFERCRC();
}

void VSBUFFERCLASS::COPYSTRINGTOBUFFER(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    SETBUFFER(text.data(), uint32_t(n));
}

// With 10 usable bytes, 4 of them data, adding 3 bytes after the data writes at offset 4 and
// leaves a size of 7; adding them after the usable size writes at 10 and gives 13. The first case
// is why shrinking has to be allowed.
void VSBUFFERCLASS::append(std::string_view bytes, uint8_t after_data) {
    const uint32_t base = after_data == 1 ? BUFFERDATASIZE : BUFFERSIZE;
    if (!RESIZEBUFFER(base + uint32_t(bytes.size()), true)) return;
    std::memcpy(BUFFER.get() + base, bytes.data(), bytes.size());
    // RESIZEBUFFER took these figures before the new bytes were copied, so they are taken again.
    SETBUFFERDATASIZE();
    SETBUFFERCRC();
}

void VSBUFFERCLASS::APPENDSTRINGTOBUFFER(std::string_view text, uint8_t after_data) {
    // Trailing blanks are dropped only from the text that starts an empty buffer; later texts are
    // added with theirs.
    if (BUFFERSIZE == 0) COPYSTRINGTOBUFFER(text);
    else append(text, after_data);
}

void VSBUFFERCLASS::APPENDTOBUFFER(std::string_view whole, uint8_t after_data) {
    if (BUFFERSIZE == 0) {
        SETBUFFER(whole);
        return;
    }
    // The characters up to the terminator, blanks for the rest of its capacity.
    std::string bytes(whole.substr(0, strnlen(whole.data(), whole.size())));
    // The terminator and what follows it become blanks: "ab" in a capacity of 5 is appended as
    // "ab" and three blanks.
    bytes.resize(whole.size(), ' ');
    append(bytes, after_data);
}

bool VSBUFFERCLASS::RESIZEBUFFER(uint32_t size, bool may_shrink) {
    // A refused shrink also returns true, so true does not mean that the size is now the one asked
    // for.
    if (size == BUFFERSIZE || (!may_shrink && size < BUFFERSIZE)) return true;
    // The new block is had before the old one goes, so a failure keeps the contents and says so.
    std::unique_ptr<char[]> block = allocate(size_t(size) + 2);
    if (!block) return false;
    if (BUFFER) std::memcpy(block.get(), BUFFER.get(), std::min(size, BUFFERSIZE));
    BUFFER = std::move(block);
    BUFFERSIZE = size;
    allocated_ = size + 2;
    SETBUFFERDATASIZE();
    SETBUFFERCRC();
    return true;
}

// Only the end is adjusted: in a buffer of 10, the range 4 to 20 becomes 4 to 10, while a first
// position of 0 or 11 is refused.
bool VSBUFFERCLASS::SETSAFERANGE(uint32_t& first, uint32_t* last) const {
    if (BUFFERSIZE == 0 || first > BUFFERSIZE || first < 1) return false;
    if (!last) return true;
    if (*last > BUFFERSIZE) *last = BUFFERSIZE;
    return *last >= first;
}

std::string VSBUFFERCLASS::GETBUFFERSECTION(uint32_t first, std::optional<uint32_t> last) const {
    uint32_t end = last.value_or(BUFFERSIZE);
    if (!SETSAFERANGE(first, last ? &end : nullptr)) return {};
    // Positions 3 to 5 become offset 2 and a length of 3.
    return std::string(BUFFER.get() + first - 1, end - first + 1);
}

void VSBUFFERCLASS::CLEARBUFFERSECTION(uint32_t first, uint32_t last) {
    if (!SETSAFERANGE(first, &last)) return;
    std::memset(BUFFER.get() + first - 1, 0, last - first + 1);
}

// The CRC covers the whole usable size, NULs after the data included. An empty buffer gives 0,
// whereas GETCRC over no bytes gives its starting value, 1.
uint32_t VSBUFFERCLASS::GETBUFFERCRC() const {
    if (BUFFERSIZE == 0 || !BUFFER) return 0;
    return utilclasses::crc32_update(1, BUFFER.get(), BUFFERSIZE);
}

uint32_t VSBUFFERCLASS::GETCRC(std::string_view text, int32_t count) {
    size_t n = count < 0 ? 0 : std::min(size_t(count), text.size());
    return utilclasses::crc32_update(1, text.data(), n);
}

// Only trailing NULs are left out; a NUL between other bytes counts as data.
void VSBUFFERCLASS::SETBUFFERDATASIZE() {
    uint32_t n = BUFFER ? BUFFERSIZE : 0;
    while (n > 0 && BUFFER[n - 1] == '\0') --n;
    BUFFERDATASIZE = n;
}

void VSBUFFERCLASS::SETBUFFERSIZE() {
    BUFFERSIZE = BUFFER ? allocated_ : 0;
    if (BUFFERDATASIZE > BUFFERSIZE) SETBUFFERDATASIZE();
}
