/*
 * Makes up the demonstration's data without input files. Each item row is computed from its index
 * alone, so the same index gives the same row again. The logo is drawn pixel by pixel, compressed
 * with zlib and wrapped in PNG chunks; a file already in the page folder is used as it is.
 */
#include "platform/rt/print/demo_items.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/rt/print/printer.h"

namespace rt::print {
namespace {

const char* kRegions[] = {"East", "West"};
const char* kCategories[] = {"Hardware", "Software", "Services"};
const char* kWords[] = {"sturdy", "compact", "stainless", "weatherproof", "adjustable", "rechargeable", "industrial",
                        "lightweight", "modular", "silent"};

// PNG stores its integers with the highest byte first.
void put32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += char((v >> s) & 0xff);
}
void chunk(std::string& out, const char* type, const std::string& data) {
    // The length counts the data only, while the checksum below covers the four type letters as
    // well.
    put32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

std::string demo_logo() {
    const std::string path = page_folder() + "/demo-logo.png";
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return path;
    // A blue disc with a gold square, 200 by 200, transparent around it.
    constexpr int n = 200;
    std::string raw;
    raw.reserve(size_t(n) * (n * 4 + 1));
    for (int y = 0; y < n; ++y) {
        // Each PNG row starts with a filter byte, 0 for unfiltered, hence the n * 4 + 1 bytes a
        // row reserved above.
        raw += char(0);
        for (int x = 0; x < n; ++x) {
            const int dx = x - 100, dy = y - 100;
            const bool square = x >= 60 && x < 140 && y >= 60 && y < 140;
            const bool disc = dx * dx + dy * dy <= 90 * 90;
            const uint8_t px[4] = {uint8_t(square ? 240 : 30), uint8_t(square ? 180 : 90), uint8_t(square ? 40 : 160),
                                   uint8_t(square || disc ? 255 : 0)};
            raw.append(reinterpret_cast<const char*>(px), 4);
        }
    }
    // compress() needs a buffer for the worst case and writes the real length back to size, to
    // which the string is then cut.
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size())) != Z_OK)
        return {};
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n", head;
    put32(head, n), put32(head, n);
    // Eight bits a channel, colour type 6 (RGB with alpha), then the standard compression and
    // filter methods and no interlacing.
    head += char(8), head += char(6), head += char(0), head += char(0), head += char(0);
    chunk(png, "IHDR", head);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    std::ofstream(path, std::ios::binary) << png;
    return std::filesystem::exists(path, ec) ? path : std::string();
}

DemoItem demo_item(int n) {
    // 60 items a region, split over the three categories.
    DemoItem it;
    // Item 130 is in block 2, which wraps round to East; its place in the block is 10, so it is
    // Hardware.
    it.region = kRegions[(n / 60) % 2];
    it.category = kCategories[std::min(2, (n % 60) / 20)];
    char code[16];
    std::snprintf(code, sizeof code, "A%04d", n + 1);
    it.code = code;
    it.description = std::string(kWords[n % 10]) + " " + it.category + " item";
    if (n % 7 == 0)
        it.description += ", supplied with mounting kit, spare parts, printed manual and a two year warranty covering parts and labour";
    it.quantity = 1 + n % 9;
    it.price = 2.5 + (n % 13) * 1.25;
    return it;
}

}  // namespace rt::print
