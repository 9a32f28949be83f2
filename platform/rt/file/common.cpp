/*
 * Moves values between record buffers and their stored form, reads numbers out of text, finds
 * declared paths on a disk that tells upper from lower case, and shares data files between
 * stations. A value going into a record is converted to the field's type and held to its range or
 * width; field_value applies the same text rules on the way out. Sharing never touches the data
 * file itself: ShareLock holds one-byte locks on a companion file beside it. It must acquire
 * before it can lock, and its probes see only what other open descriptions hold.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/rt/error.h"
#include "platform/rt/file/internal.h"

namespace rt::file::detail {

// The callers use this to decide that a field's address may be cast to std::string*, so both text
// types must keep that C++ type.
bool is_text(FieldType t) { return t == FieldType::String || t == FieldType::CString; }
bool is_integer(FieldType t) {
    return t == FieldType::Byte || t == FieldType::Short || t == FieldType::Long;
}

// Counts UTF-8 characters by their lead bytes, so a cut never splits one. "né" is the bytes 6E C3
// A9: one character gives 1 byte, two give 3, as C3 >> 5 is 6 and so steps 2. A byte that starts
// no valid sequence counts as one character.
std::string cut_chars(std::string_view s, size_t chars) {
    size_t i = 0, n = 0;
    while (i < s.size() && n < chars) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        i += len;
        ++n;
    }
    // A sequence broken off at the end of the text steps i past it, so the length is held to the
    // text's size.
    return std::string(s.substr(0, std::min(i, s.size())));
}

std::string clip(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    return std::string(s.substr(0, e));
}

// In characters, not bytes. A CString holds one less than its declared width (20 gives 19), and a
// declared width of 0 gives 0 rather than wrapping below zero.
size_t text_width(const FieldDecl& f) {
    if (f.type == FieldType::CString) return f.width > 0 ? static_cast<size_t>(f.width - 1) : 0;
    return static_cast<size_t>(f.width);
}

// Whether a text is stored as it stands: within its width and clipped.
static bool stored_as_is(const FieldDecl& f, const std::string& s) {
    // The size is in bytes, and a text never has more characters than bytes, so a text that passes
    // surely fits. One with multi-byte characters may fail here and still fit; cut_chars then
    // counts it properly.
    return s.size() <= text_width(f) && (s.empty() || s.back() != ' ');
}

static std::string stored_text(const FieldDecl& f, const std::string& s) {
    if (stored_as_is(f, s)) return s;  // common case: already fine
    // Cutting comes before clipping, because the cut can leave a space at the end: "ab cd" in a
    // width of 3 is cut to "ab " and stored as "ab".
    return clip(cut_chars(s, text_width(f)));
}

// Every integer type widens to int64_t, so callers deal with three kinds of value only: integer,
// real and text. Text comes back cut and clipped even when the buffer holds more than the field
// may store.
Val field_value(const FieldDecl& f, const void* record) {
    // The address function takes a non-const record; the const is cast away only to call it, and
    // the record is only read here.
    void* p = f.address(const_cast<void*>(record));
    switch (f.type) {
    case FieldType::Byte: return static_cast<int64_t>(*static_cast<uint8_t*>(p));
    case FieldType::Short: return static_cast<int64_t>(*static_cast<int16_t*>(p));
    case FieldType::Long: return static_cast<int64_t>(*static_cast<int32_t*>(p));
    case FieldType::Real: return *static_cast<double*>(p);
    default: return stored_text(f, *static_cast<std::string*>(p));
    }
}

namespace {

// The integers a field of an integer type holds.
std::pair<int64_t, int64_t> int_range(FieldType t) {
    switch (t) {
    case FieldType::Byte: return {0, 255};
    case FieldType::Short: return {INT16_MIN, INT16_MAX};
    // Stands for Long. Each caller checks is_integer first, so a real or text type does not get
    // here.
    default: return {INT32_MIN, INT32_MAX};
    }
}

// A REAL put into an integer type: truncated, and held at the ends of the type's range rather
// than wrapped into some other number (a cast of a large double is undefined besides).
int64_t integer_of(FieldType t, double v) {
    // NaN and the infinities become 0 and not an end of the range.
    if (!std::isfinite(v)) return 0;
    const auto [lo, hi] = int_range(t);
    v = std::trunc(v);
    // Compared as doubles before the cast, so the cast sees only values in range. For a Byte,
    // 300.7 gives 255 and -3.9 gives 0; for a Short, -3.9 gives -3.
    if (v <= double(lo)) return lo;
    if (v >= double(hi)) return hi;
    return static_cast<int64_t>(v);
}

}  // namespace

// Tells whether set_field_real would keep the whole part of v, without storing anything. The
// fraction is dropped first, so 255.9 fits a Byte and 256 does not. Real and text fields take any
// finite number.
bool fits(const FieldDecl& f, double v) {
    if (!std::isfinite(v)) return false;
    if (!is_integer(f.type)) return true;
    const auto [lo, hi] = int_range(f.type);
    v = std::trunc(v);
    return v >= double(lo) && v <= double(hi);
}

void set_field_int(const FieldDecl& f, void* record, int64_t v) {
    void* p = f.address(record);
    if (is_integer(f.type)) {
        const auto [lo, hi] = int_range(f.type);
        // Without the clamp the narrowing casts below would wrap: 300 into a Byte would be stored
        // as 44, where now it is 255.
        v = std::clamp(v, lo, hi);
    }
    switch (f.type) {
    case FieldType::Byte: *static_cast<uint8_t*>(p) = static_cast<uint8_t>(v); break;
    case FieldType::Short: *static_cast<int16_t*>(p) = static_cast<int16_t>(v); break;
    case FieldType::Long: *static_cast<int32_t*>(p) = static_cast<int32_t>(v); break;
    case FieldType::Real: *static_cast<double*>(p) = static_cast<double>(v); break;
    default: *static_cast<std::string*>(p) = std::to_string(v); break;
    }
}

void set_field_real(const FieldDecl& f, void* record, double v) {
    if (is_integer(f.type)) {
        set_field_int(f, record, integer_of(f.type, v));
    } else if (f.type == FieldType::Real) {
        *static_cast<double*>(f.address(record)) = v;
    } else {
        // With no format given, to_chars writes the shortest text that reads back as the same
        // double, which is well under 40 characters. The shortest form may be scientific: 100000
        // gives "1e+05".
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        set_field_text(f, record, std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
    }
}

// Text fields are cut and clipped here; other types go through parse_number and set_field_real.
// The two setters call each other but cannot loop, as set_field_real comes back only for a text
// field.
void set_field_text(const FieldDecl& f, void* record, std::string_view text) {
    if (is_text(f.type)) {
        auto& s = *static_cast<std::string*>(f.address(record));
        size_t w = text_width(f);
        // As many bytes as the width or fewer means no more characters than the width, so only
        // trailing spaces need to go and no temporary string is made.
        if (text.size() <= w) {
            size_t e = text.size();
            while (e > 0 && text[e - 1] == ' ') --e;
            s.assign(text.data(), e);
        } else {
            s = clip(cut_chars(text, w));
        }
        return;
    }
    // Text that is not a number is stored as 0, since parse_number gives 0 on failure. "12.7" into
    // a Long is stored as 12.
    set_field_real(f, record, parse_number(text));
}

void set_field(const FieldDecl& f, void* record, const Val& v) {
    if (auto i = std::get_if<int64_t>(&v)) set_field_int(f, record, *i);
    else if (auto d = std::get_if<double>(&v)) set_field_real(f, record, *d);
    else set_field_text(f, record, std::get<std::string>(v));
}

void normalize(const FileDecl& d, void* record) {
    for (const auto& f : *d.fields) {
        if (!is_text(f.type)) continue;
        auto& s = *static_cast<std::string*>(f.address(record));
        if (stored_as_is(f, s)) continue;  // no copy for a text already as stored
        std::string t = stored_text(f, s);
        // stored_text only ever shortens from the end, so an equal size means an equal text.
        if (t.size() != s.size()) s = std::move(t);
    }
}

// Reads the whole trimmed text as one number or fails with 0; "12abc" fails. As 0 is also a valid
// result, a caller that must tell them apart passes ok. too_large is set only for a number beyond
// a double's range, in which case ok stays false.
double parse_number(std::string_view s, bool* ok, bool* too_large) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    if (ok) *ok = false;
    if (too_large) *too_large = false;
    if (b == e) return 0;
    // from_chars accepts a leading minus but no plus.
    if (s[b] == '+') ++b;
    double d = 0;
    auto r = std::from_chars(s.data() + b, s.data() + e, d);
    if (r.ec == std::errc::result_out_of_range && r.ptr == s.data() + e && too_large) {
        // Past the range of a double, as against too small to tell from 0.
        const std::string_view t = s.substr(b, e - b);
        const size_t x = t.find_first_of("eE");
        // The sign of the exponent decides: "1e400" is too large, "1e-400" is not. Without an
        // exponent, a nonzero digit before the point means the number is large, not tiny.
        if (x != std::string_view::npos) *too_large = x + 1 < t.size() && t[x + 1] != '-';
        else *too_large = t.substr(0, t.find('.')).find_first_of("123456789") != std::string_view::npos;
    }
    // from_chars also accepts "inf" and "nan", so the result must be checked for being finite.
    if (r.ec != std::errc() || r.ptr != s.data() + e || !std::isfinite(d)) return 0;
    if (ok) *ok = true;
    return d;
}

std::string number_text(const FieldDecl& f, const void* record) {
    Val v = field_value(f, record);
    if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, *d);
        return std::string(buf, static_cast<size_t>(r.ptr - buf));
    }
    return std::get<std::string>(v);
}

// Expects a value from field_value: its text is already clipped, so a field of spaces arrives
// empty and counts as blank.
bool is_blank(const Val& v) {
    if (auto i = std::get_if<int64_t>(&v)) return *i == 0;
    if (auto d = std::get_if<double>(&v)) return *d == 0;
    return std::get<std::string>(v).empty();
}

// Folds only A to Z. Bytes of accented letters must match exactly.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Gives the position in d.fields, or -1 when no field has the name, so callers must check before
// indexing.
int field_index(const FileDecl& d, std::string_view name) {
    // A key component may carry the prefix ("CUS:CustomerNo").
    if (auto c = name.find(':'); c != std::string_view::npos) name = name.substr(c + 1);
    for (size_t i = 0; i < d.fields->size(); ++i)
        if (iequals((*d.fields)[i].name, name)) return static_cast<int>(i);
    return -1;
}

// ---- Paths ----

bool path_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Turns backslashes into slashes and matches each part of the path against the disk. An exact name
// wins; otherwise the first folder entry that differs only in case is taken; otherwise the part
// stays as declared, so a new file gets its declared spelling. ".\data\Customer.Tps" becomes
// "Data/customer.tps" where those are the names on disk.
std::string resolve_path(const std::string& declared) {
    std::string p = declared;
    for (char& c : p)
        if (c == '\\') c = '/';
    while (p.rfind("./", 0) == 0) p.erase(0, 2);
    if (p.empty()) return p;
    std::string out = p[0] == '/' ? "/" : "";
    size_t i = p[0] == '/' ? 1 : 0;
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string part = p.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        std::string exact = out + part;
        if (part != ".." && !path_exists(exact)) {
            // Nothing collected yet means a relative path, whose first part is looked up in the
            // current folder.
            std::string dir = out.empty() ? "." : out;
            if (DIR* d = ::opendir(dir.c_str())) {
                while (dirent* e = ::readdir(d)) {
                    if (iequals(e->d_name, part)) {
                        part = e->d_name;
                        break;
                    }
                }
                ::closedir(d);
            }
        }
        out += part;
        // After the last part i is one past p.size(), so no slash is added to a file name.
        if (i <= p.size()) out += '/';
    }
    return out;
}

// Makes each folder above the last slash, outermost first: "a/b/c.tps" makes "a", then "a/b", and
// leaves c.tps alone. The search starts at the second character, which skips the root of an
// absolute path.
bool make_parent_dirs(const std::string& path) {
    size_t pos = 0;
    while ((pos = path.find('/', pos + 1)) != std::string::npos) {
        std::string dir = path.substr(0, pos);
        if (dir.empty() || path_exists(dir)) continue;
        // Another process may make the folder between the check and mkdir; EEXIST is then as good
        // as success.
        if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// ---- Share locks ----
// Bytes of the companion file: 0 opened (deny-all takes it exclusively), 1 opened with write
// access, 2 opened denying write, 3 the whole-file LOCK, 4 serialises the open checks, 5 held
// shared by instances waiting for the file's locks.
namespace {
constexpr off_t kOpen = 0, kWriter = 1, kDenyWrite = 2, kLock = 3, kGate = 4, kWaiting = 5;

struct flock one_byte(short type, off_t byte) {
    struct flock fl;
    // OFD commands require l_pid to be 0, which this clearing sees to.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    return fl;
}
bool ofd(int fd, int cmd, short type, off_t byte) {
    struct flock fl = one_byte(type, byte);
    return ::fcntl(fd, cmd, &fl) == 0;
}
// Whether a lock of `type` on `byte` would conflict with another description's lock.
bool conflicts(int fd, short type, off_t byte) {
    struct flock fl = one_byte(type, byte);
    // F_OFD_GETLK takes no lock: it writes back a lock that stands in the way, or F_UNLCK when
    // there is none. Locks of fd's own description are not reported. Asking with F_WRLCK finds
    // shared and exclusive holders alike.
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}
}  // namespace

// Same folder, hidden name: "data/Customer.tps" gives "data/.Customer.tps.lck".
std::string ShareLock::lock_path(const std::string& data_path) {
    auto slash = data_path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : data_path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? data_path : data_path.substr(slash + 1);
    return dir + "." + name + ".lck";
}

ShareLock::~ShareLock() { release(); }

void ShareLock::remove_unused(const std::string& data_path) {
    const std::string path = lock_path(data_path);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    // Every open passes this gate too, so nobody can be halfway through the checks in acquire
    // while the companion is tested and unlinked.
    ofd(fd, F_OFD_SETLKW, F_WRLCK, kGate);
    // Nobody holds the file open (the open byte) or locked: the companion goes, under the gate.
    if (ofd(fd, F_OFD_SETLK, F_WRLCK, kOpen) && !conflicts(fd, F_WRLCK, kLock)) ::unlink(path.c_str());
    ::close(fd);
}

// Returns 0 or an error code. The low four bits of mode are the access (0 is read-only), the next
// four the denial to others. Locks of an earlier acquire are dropped first.
int ShareLock::acquire(const std::string& data_path, int mode) {
    release();
    int fd = -1;
    for (int attempt = 0;; ++attempt) {
        fd = ::open(lock_path(data_path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // A read-only descriptor can still carry the shared locks of an ordinary open, but not the
        // exclusive one that deny-all needs.
        if (fd < 0) fd = ::open(lock_path(data_path).c_str(), O_RDONLY | O_CLOEXEC);
        // A folder nobody may write to (a read-only copy) has no writers to share with.
        if (fd < 0) return (mode & 0x0f) == 0 && (mode & 0xf0) != mode::DenyAll ? 0 : err::AccessDenied;
        ofd(fd, F_OFD_SETLKW, F_WRLCK, kGate);
        // The companion may have been removed (remove_unused) while this one waited at the gate.
        struct stat held {}, named {};
        // Compares the inode behind fd with the one the name leads to now. If they differ, locks
        // on fd would be on a deleted file that no later station opens, so the companion is opened
        // afresh.
        if (attempt < 10 && ::fstat(fd, &held) == 0 &&
            (::stat(lock_path(data_path).c_str(), &named) != 0 || held.st_ino != named.st_ino || held.st_dev != named.st_dev)) {
            ::close(fd);
            continue;
        }
        break;
    }
    bool write = (mode & 0x0f) != 0;
    int share = mode & 0xf0;
    int code = 0;
    // An exclusive lock on the open byte fails while anyone has the file open, and keeps out
    // everyone who comes later.
    if (share == mode::DenyAll || share == mode::DenyRead) {
        if (!ofd(fd, F_OFD_SETLK, F_WRLCK, kOpen)) code = err::AccessDenied;
    } else {
        // Others share the open byte, then test for the opposite claim before marking their own.
        // If one station holds ReadWrite with DenyWrite, a second that wants to write meets byte 2
        // and is refused.
        if (!ofd(fd, F_OFD_SETLK, F_RDLCK, kOpen)) code = err::AccessDenied;
        else if (write && conflicts(fd, F_WRLCK, kDenyWrite)) code = err::AccessDenied;
        else if (share == mode::DenyWrite && conflicts(fd, F_WRLCK, kWriter)) code = err::AccessDenied;
        else {
            if (write) ofd(fd, F_OFD_SETLK, F_RDLCK, kWriter);
            if (share == mode::DenyWrite) ofd(fd, F_OFD_SETLK, F_RDLCK, kDenyWrite);
        }
    }
    // The gate opens only once the marks are set; sooner, a writer and a deny-write open could
    // each pass its test before seeing the other's mark.
    ofd(fd, F_OFD_SETLK, F_UNLCK, kGate);
    if (code) {
        ::close(fd);
        return code;
    }
    fd_ = fd;
    auto slash = data_path.rfind('/');
    name_ = slash == std::string::npos ? data_path : data_path.substr(slash + 1);
    return 0;
}

void ShareLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the description drops its OFD locks
    fd_ = -1;
    locked_ = false;
}

// Any open that went through acquire holds the open byte at least shared, so an exclusive probe
// finds it.
bool ShareLock::others_open() const {
    return fd_ >= 0 && conflicts(fd_, F_WRLCK, kOpen);
}

// Tries without blocking and leaves the time limit to wait.pause(). Locks are not counted: a
// second lock by the same holder returns 0 at once, and one unlock frees the file.
int ShareLock::lock(int seconds) {
    if (fd_ < 0) return err::AccessDenied;  // opened without a lock file (read-only folder)
    if (locked_) return 0;
    LockWait wait(name_, seconds);
    for (;;) {
        if (ofd(fd_, F_OFD_SETLK, F_WRLCK, kLock)) {
            locked_ = true;
            return 0;
        }
        if (!wait.pause()) return err::FileLocked;
    }
}

void ShareLock::unlock() {
    if (fd_ >= 0 && locked_) ofd(fd_, F_OFD_SETLK, F_UNLCK, kLock);
    locked_ = false;
}

// Another instance in this same process counts as another, as it has a description of its own.
bool ShareLock::locked_by_other() const {
    return fd_ >= 0 && !locked_ && conflicts(fd_, F_WRLCK, kLock);
}

// The lock is shared, so several instances can wait at the same time.
void ShareLock::mark_waiting(bool on) {
    if (fd_ >= 0) ofd(fd_, F_OFD_SETLK, on ? F_RDLCK : F_UNLCK, kWaiting);
}

bool ShareLock::others_waiting() const { return fd_ >= 0 && conflicts(fd_, F_WRLCK, kWaiting); }

// Takes no lock itself: 0 means the file was free when tested, and another station may lock it
// right after.
int ShareLock::wait_unlocked(int seconds) const {
    if (!locked_by_other()) return 0;
    LockWait wait(name_, seconds);
    while (wait.pause())
        if (!locked_by_other()) return 0;
    return err::FileLocked;
}

}  // namespace rt::file::detail
