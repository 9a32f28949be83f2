#pragma once
// Text variables of a fixed capacity, as the exchange variables are declared:
//   Text<40>       STRING(40): at most 40 characters, kept without trailing blanks like the
//                  record buffers' strings
//   CText<254>     CSTRING(254): at most 253 bytes (the ending zero takes the last one), cut at
//                  a character boundary
// Assigning or appending cuts the value to fit, so a writer can never overrun a variable. They
// are std::strings otherwise: compared, joined, bound to a window entry as any string.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/rt/strings.h"

namespace data {

// The longest prefix of s of at most max_bytes bytes that does not split a UTF-8 character.
inline std::string_view cut_bytes(std::string_view s, size_t max_bytes) {
    if (s.size() <= max_bytes) return s;
    size_t n = max_bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

template <class Fit>
class FixedText : public std::string {
public:
    FixedText() = default;
    FixedText(const FixedText&) = default;
    FixedText(std::string_view s) : std::string(Fit::fit(s)) {}
    FixedText(const char* s) : FixedText(std::string_view(s)) {}
    FixedText(const std::string& s) : FixedText(std::string_view(s)) {}

    FixedText& operator=(const FixedText&) = default;
    FixedText& operator=(std::string_view s) {
        std::string::operator=(Fit::fit(s));
        return *this;
    }
    FixedText& operator=(const std::string& s) { return *this = std::string_view(s); }
    FixedText& operator=(const char* s) { return *this = std::string_view(s); }
    FixedText& operator=(std::nullptr_t) = delete;
    FixedText& operator+=(std::string_view s) {
        std::string joined = *this;
        joined += s;
        return *this = std::string_view(joined);
    }
    FixedText& operator+=(const std::string& s) { return *this += std::string_view(s); }
    FixedText& operator+=(const char* s) { return *this += std::string_view(s); }
    FixedText& operator+=(char c) { return *this += std::string_view(&c, 1); }
};

template <int N>
struct CharsFit {
    static std::string fit(std::string_view s) {
        std::string v = rt::LEN(s) > N ? rt::SUB(s, 1, N) : std::string(s);
        return rt::CLIP(v);
    }
};

template <int N>
struct BytesFit {
    static_assert(N >= 1);
    static std::string fit(std::string_view s) { return std::string(cut_bytes(s, size_t(N - 1))); }
};

template <int N>
using Text = FixedText<CharsFit<N>>;
template <int N>
using CText = FixedText<BytesFit<N>>;

}  // namespace data
