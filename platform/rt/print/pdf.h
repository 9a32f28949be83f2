#pragma once
// Writes page files as one PDF: text as text in the embedded fonts it was measured with (so
// it is searchable and lands exactly where the layout put it), vector shapes, embedded images.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rt/print/printer.h"

namespace rt::print {

struct ImageData {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;    // width * height * 3
    std::vector<uint8_t> alpha;  // width * height, or empty when opaque
};
// Reads an image file; false when it cannot. The program supplies one (image formats are the
// graphics library's business).
using ImageDecoder = std::function<bool(const std::string& path, ImageData& out)>;

// The file appears complete or not at all; an existing file is replaced only on success.
PrintResult write_pdf_file(const PageList& pages, const std::string& path, const ImageDecoder& decode);

}  // namespace rt::print
