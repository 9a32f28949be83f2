#pragma once
// Text variables of a fixed capacity, as the exchange variables are declared:
//   Text<40>       STRING(40): at most 40 characters, kept without trailing blanks like the
//                  record buffers' strings
//   CText<254>     CSTRING(254): at most 253 bytes (the ending zero takes the last one), cut at
//                  a character boundary
// Assigning or appending cuts the value to fit, so a writer can never overrun a variable.
//
// Text and CText are for variables that threads share: the value lives inside the variable
// (no heap buffer that a writer could free under a reader) and every read or write copies it
// whole under a short lock of its own, so a reader sees the old value or the new one, never a
// torn one. They read as strings: compared, joined, passed where a std::string or a
// std::string_view is taken. A std::string_view taken from one stays valid until the same
// thread reads the same variable as a view again.
//
// LocalText and LocalCText are the same capacities for per-thread variables: std::strings,
// without the copy.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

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
using LocalText = FixedText<CharsFit<N>>;
template <int N>
using LocalCText = FixedText<BytesFit<N>>;

// A per-thread buffer of `bytes` bytes for reading `variable` as a view; it is never moved or
// freed while the thread runs, so a view handed out earlier cannot dangle.
char* view_slot(const void* variable, size_t bytes);

template <class Fit, size_t Bytes>
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string_view s) { store(s); }
    SharedText(const char* s) : SharedText(std::string_view(s)) {}
    SharedText(const std::string& s) : SharedText(std::string_view(s)) {}
    SharedText(const SharedText& o) : SharedText(o.str()) {}

    SharedText& operator=(const SharedText& o) {
        if (this != &o) store(o.str());
        return *this;
    }
    SharedText& operator=(std::string_view s) {
        store(s);
        return *this;
    }
    SharedText& operator=(const std::string& s) { return *this = std::string_view(s); }
    SharedText& operator=(const char* s) { return *this = std::string_view(s); }
    SharedText& operator=(std::nullptr_t) = delete;
    SharedText& operator+=(std::string_view s) { return *this = str() + std::string(s); }
    SharedText& operator+=(const std::string& s) { return *this += std::string_view(s); }
    SharedText& operator+=(const char* s) { return *this += std::string_view(s); }
    SharedText& operator+=(char c) { return *this += std::string_view(&c, 1); }

    void clear() { store({}); }

    // A copy of the value as it is now.
    std::string str() const {
        Hold h(lock_);
        return std::string(data_, len_);
    }
    operator std::string() const { return str(); }
    operator std::string_view() const {
        char* slot = view_slot(this, Bytes);
        size_t n;
        {
            Hold h(lock_);
            n = len_;
            std::memcpy(slot, data_, n);
        }
        return std::string_view(slot, n);
    }

    bool empty() const { return size() == 0; }
    size_t size() const {
        Hold h(lock_);
        return len_;
    }
    size_t length() const { return size(); }

    // One overload for each kind of text, so that none needs a conversion to be chosen.
    friend bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const SharedText& a, const SharedText& b) { return a.str() + b.str(); }
    friend std::string operator+(const SharedText& a, std::string_view b) { return a.str().append(b); }
    friend std::string operator+(const SharedText& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const SharedText& a, const char* b) { return a.str() + b; }
    friend std::string operator+(std::string_view a, const SharedText& b) { return std::string(a) + b.str(); }
    friend std::string operator+(const std::string& a, const SharedText& b) { return a + b.str(); }
    friend std::string operator+(const char* a, const SharedText& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& os, const SharedText& t) { return os << t.str(); }

private:
    // A spin lock: held only for a copy of at most Bytes bytes.
    struct Hold {
        explicit Hold(std::atomic_flag& f) : f_(f) {
            while (f_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
        }
        ~Hold() { f_.clear(std::memory_order_release); }
        std::atomic_flag& f_;
    };
    void store(std::string_view s) {
        const std::string v = Fit::fit(s);  // fitted outside the lock
        const size_t n = std::min(v.size(), Bytes);
        Hold h(lock_);
        std::memcpy(data_, v.data(), n);
        len_ = n;
    }

    mutable std::atomic_flag lock_;
    size_t len_ = 0;
    char data_[Bytes];
};

// STRING(N): N characters of up to 4 bytes each.
template <int N>
using Text = SharedText<CharsFit<N>, size_t(N) * 4>;
// CSTRING(N): N - 1 bytes.
template <int N>
using CText = SharedText<BytesFit<N>, size_t(N - 1)>;

}  // namespace data
