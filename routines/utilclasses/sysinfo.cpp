/*
 * Answers questions about the host, its user, locale, environment and file paths with short
 * strings and numbers, and turns host error codes into numbered messages. The processor queries
 * refresh the whole SYSTEMINFO record through GETSYSTEMINFO and then format a part of it, so they
 * need no earlier call. The path functions drop leading spaces and split at positions counted from
 * 1 that STRMGR finds. GETLASTERROR and GETERRORCODE both translate the current errno, so they
 * have to be asked before another library call changes it. Failed host lookups show in the result,
 * as an empty string, a default or an "Error" text.
 */
#include "routines/utilclasses/sysinfo.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/rt/strings.h"
#include "routines/utilclasses/registry.h"

namespace {

// The entries must stand in ascending SEVALUE order: the constructor copies them as they are and
// GETERROR finds them by binary search.
const VSYSTEMERRORCLASS::SYSERR kErrors[] = {
#include "routines/utilclasses/system_errors.inc"
};

// The limit counts bytes, not characters; shorter texts pass unchanged.
std::string cut255(std::string s) {
    if (s.size() > 255) s.resize(255);
    return s;
}

// Only leading spaces go. An empty path or one of nothing but spaces gives an empty string, which
// the callers then treat as having no separator.
std::string left_justified(std::string_view path) {
    size_t lead = path.find_first_not_of(' ');
    return lead == std::string_view::npos ? std::string() : std::string(path.substr(lead));
}

// Last separator ("\" or "/") from 1, 0 when none.
int32_t last_separator(const VSSTRINGCLASS& s, std::string_view path) {
    // No match counts as 0, so the larger position is the later separator of either kind: "C:\a/b"
    // has them at 3 and 5 and gives 5.
    return std::max(s.FINDLAST(path, "\\"), s.FINDLAST(path, "/"));
}

struct Language {
    const char* prefix;  // the locale's language and territory, as LANG spells them
    int32_t lcid;
    const char* name;
};
// The locales this application is run in most, with their system locale numbers.
constexpr Language kLanguages[] = {
    {"en_US", 0x0409, "English (United States)"}, {"en_GB", 0x0809, "English (United Kingdom)"},
    {"en_CA", 0x1009, "English (Canada)"},         {"en_AU", 0x0C09, "English (Australia)"},
    {"fr_FR", 0x040C, "French (France)"},          {"fr_CA", 0x0C0C, "French (Canada)"},
    {"de_DE", 0x0407, "German (Germany)"},         {"es_ES", 0x0C0A, "Spanish (Spain)"},
    {"es_MX", 0x080A, "Spanish (Mexico)"},         {"it_IT", 0x0410, "Italian (Italy)"},
    {"nl_NL", 0x0413, "Dutch (Netherlands)"},      {"pt_BR", 0x0416, "Portuguese (Brazil)"},
    {"ja_JP", 0x0411, "Japanese"},                 {"zh_CN", 0x0804, "Chinese (PRC)"},
    {"ko_KR", 0x0412, "Korean"},
};

const Language* host_language() {
    const char* lang = std::getenv("LC_ALL");
    // LC_ALL outranks LANG, but a variable set to nothing counts as not set.
    if (!lang || !*lang) lang = std::getenv("LANG");
    if (!lang) return nullptr;
    // Only the prefix is compared, so "de_DE.UTF-8" finds "de_DE" whatever encoding follows. A
    // locale outside the table, such as "C", gives null, which the callers turn into their neutral
    // answers.
    for (const auto& l : kLanguages)
        if (std::strncmp(lang, l.prefix, std::strlen(l.prefix)) == 0) return &l;
    return nullptr;
}

}  // namespace

namespace utilclasses {

int32_t system_error_of_errno(int err) {
    // Several host errors may share one number, as the three kinds of refused access do with 5, so
    // the errno cannot be recovered from the result.
    switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: return 4;
    case EACCES: case EPERM: case EROFS: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EINVAL: return 87;
    case EEXIST: return 80;
    case EBUSY: return 32;
    case ENOSPC: return 112;
    case ENAMETOOLONG: return 206;
    case ENOTEMPTY: return 145;
    case EXDEV: return 17;
    case EIO: return 1117;
    default: return 31;
    }
}

}  // namespace utilclasses

std::string VSSYSTEMUTILCLASS::TRANSLATEWINVERSION(uint32_t platform, uint32_t major, uint32_t minor) {
    // Kept as a lambda so that the registry is opened only in the branches that append its answer;
    // the other names return without touching it.
    auto suffix = [] {
        VSREGISTRYCLASS reg;
        reg.INIT(0);
        return reg.ISSERVER() ? std::string(" Server") : std::string(" Workstation");
    };
    if (platform == 1) {
        if (minor == 0) return "95";
        if (minor == 10) return "98";
        if (minor == 90) return "ME";
        return "??";
    }
    if (major == 4) return "NT" + suffix();
    if (minor == 0) return "2000" + suffix();
    if (minor == 1) return "XP";
    if (minor == 2) return "2003 Server";
    return "??";
}

std::string VSSYSTEMUTILCLASS::GETWINVERSION() {
    utsname u{};
    // errno still holds the reason for the failure here because nothing else has been called since
    // uname.
    if (uname(&u) != 0) return "Error " + std::to_string(GETLASTERROR());
    return std::string(u.sysname) + " " + u.release;
}

std::string VSSYSTEMUTILCLASS::GETWINVERSIONEX() {
    utsname u{};
    if (uname(&u) != 0) return "Error " + std::to_string(GETLASTERROR());
    return std::string(u.sysname) + " " + u.release + " " + u.version;
}

std::string VSSYSTEMUTILCLASS::GETWINVERSIONSIMPLE() {
    utsname u{};
    if (uname(&u) != 0) return "Error " + std::to_string(GETLASTERROR());
    unsigned major = 0, minor = 0, build = 0;
    // sscanf leaves the numbers it cannot read untouched, so they start at 0. A release of
    // "6.8.0-45-generic" reads as 6, 8 and 0 and gives "6.8 Build 0".
    std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
    return std::to_string(major) + "." + std::to_string(minor) + " Build " + std::to_string(build & 0xFFFF);
}

std::string VSSYSTEMUTILCLASS::GETSYSTEMINFO() {
    // The record is cleared first so that no field survives from an earlier call, such as the
    // processor type when the machine is not recognised below.
    SYSTEMINFO = {};
    long page = sysconf(_SC_PAGESIZE);
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 when it cannot tell, which would become a huge unsigned number; 4096
    // bytes and one processor stand in for it.
    SYSTEMINFO.DWPAGESIZE = page > 0 ? uint32_t(page) : 4096;
    SYSTEMINFO.DWALLOCATIONGRANULARITY = SYSTEMINFO.DWPAGESIZE;
    SYSTEMINFO.DWNUMBEROFPROCESSORS = cpus > 0 ? uint32_t(cpus) : 1;
    // One bit for each processor: 4 of them give (1 << 4) - 1 = 15. Shifting a 32-bit value by 32
    // or more is undefined, so from 32 processors on the full mask is given directly.
    SYSTEMINFO.DWACTIVEPROCESSORMASK =
        SYSTEMINFO.DWNUMBEROFPROCESSORS >= 32 ? 0xFFFFFFFFu : (1u << SYSTEMINFO.DWNUMBEROFPROCESSORS) - 1;
    uint32_t min_address = 0x10000;
    // Where the file cannot be opened, the default set above stays.
    if (std::ifstream f("/proc/sys/vm/mmap_min_addr"); f) f >> min_address;
    SYSTEMINFO.LPMINIMUMAPPLICATIONADDRESS = min_address;
    SYSTEMINFO.LPMAXIMUMAPPLICATIONADDRESS = 0xFFFFFFFFu;  // the 32-bit field cannot hold more
    utsname u{};
    std::string machine = uname(&u) == 0 ? u.machine : "";
    // The processor architecture and type numbers the system information record uses.
    if (machine == "x86_64") SYSTEMINFO.DWOEMID = 9, SYSTEMINFO.DWPROCESSORTYPE = 8664;
    else if (machine == "aarch64") SYSTEMINFO.DWOEMID = 12, SYSTEMINFO.DWPROCESSORTYPE = 0;
    else if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") SYSTEMINFO.DWOEMID = 0, SYSTEMINFO.DWPROCESSORTYPE = 586;
    else SYSTEMINFO.DWOEMID = 0xFFFF;
    // The result is the raw bytes of the record, zero bytes included, so it has to be handled by
    // its length and not as a C string.
    return std::string(reinterpret_cast<const char*>(&SYSTEMINFO), sizeof SYSTEMINFO);
}

std::string VSSYSTEMUTILCLASS::GETPROCESSOROEMID() {
    GETSYSTEMINFO();
    return std::to_string(SYSTEMINFO.DWOEMID);
}

std::string VSSYSTEMUTILCLASS::GETPROCESSORPAGESIZE() {
    GETSYSTEMINFO();
    return std::to_string(SYSTEMINFO.DWPAGESIZE);
}

std::string VSSYSTEMUTILCLASS::GETPROCESSORALLOCATION() {
    GETSYSTEMINFO();
    return std::to_string(SYSTEMINFO.DWALLOCATIONGRANULARITY);
}

std::string VSSYSTEMUTILCLASS::GETPROCESSORADDRESSRANGE() {
    GETSYSTEMINFO();
    // The casts keep the bit pattern: the highest address goes in as -1 and still stands for
    // 0xFFFFFFFF.
    return LONGTOHEX(int32_t(SYSTEMINFO.LPMINIMUMAPPLICATIONADDRESS)) + ":" +
           LONGTOHEX(int32_t(SYSTEMINFO.LPMAXIMUMAPPLICATIONADDRESS));
}

int16_t VSSYSTEMUTILCLASS::GETPROCESSORTYPE() {
    GETSYSTEMINFO();
    return int16_t(SYSTEMINFO.DWPROCESSORTYPE & 0xFFFF);
}

uint8_t VSSYSTEMUTILCLASS::GETPROCESSORCOUNT() {
    GETSYSTEMINFO();
    return uint8_t(SYSTEMINFO.DWNUMBEROFPROCESSORS & 0xFF);
}

std::string VSSYSTEMUTILCLASS::GETUSERNAME() {
    passwd pw{}, *found = nullptr;
    char buf[4096];
    // getpwuid_r also returns 0 when the user has no entry and then leaves found null, so both are
    // checked. The name points into buf and must be copied before the function returns.
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) != 0 || !found) return {};
    return cut255(found->pw_name);
}

// Logging on to the network is logging on to the host here.
std::string VSSYSTEMUTILCLASS::GETNETWORKUSERNAME() { return GETUSERNAME(); }

std::string VSSYSTEMUTILCLASS::GETCOMPUTERNAME() {
    char buf[256] = {};
    // A name that is too long may come back without a terminator. The last byte is withheld from
    // the call and stays 0, so buf always ends.
    if (gethostname(buf, sizeof buf - 1) != 0) return {};
    return cut255(buf);
}

int32_t VSSYSTEMUTILCLASS::GETLANGUAGEID() {
    const Language* l = host_language();
    return l ? l->lcid : 0;
}

std::string VSSYSTEMUTILCLASS::GETLANGUAGE() {
    const Language* l = host_language();
    return l ? l->name : "Language Neutral";
}

int32_t VSSYSTEMUTILCLASS::GETLASTERROR() { return utilclasses::system_error_of_errno(errno); }

std::string VSSYSTEMUTILCLASS::GETENVVAR(std::string_view name) {
    // A blank name is not an error; it asks for the command interpreter.
    std::string n = rt::trim(name);
    const char* v = nullptr;
    if (n.empty()) {
        // The command interpreter: its own variable where one is set, else the user's shell.
        v = std::getenv("COMSPEC");
        if (!v) v = std::getenv("SHELL");
    } else {
        // getenv needs a terminated string, which a string_view does not promise; the trimmed copy
        // provides it.
        v = std::getenv(n.c_str());
    }
    // A variable that is not set and one that is set to nothing both give an empty string.
    return v ? rt::CLIP(cut255(v)) : std::string();
}

std::string VSSYSTEMUTILCLASS::GETEXENAME() {
    std::error_code ec;
    // The link leads to the running program's file. Passing ec makes a failed read an empty result
    // instead of an exception.
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : cut255(p.string());
}

std::string VSSYSTEMUTILCLASS::GETFILENAME(std::string_view path) {
    std::string p = left_justified(path);
    int32_t at = last_separator(*STRMGR, p);
    // Without a separator the whole text is the name. In "C:\dir\file.txt" the last separator is
    // at 7, so the name starts at 8.
    return at == 0 ? rt::CLIP(p) : STRMGR->SUBEND(p, at + 1);
}

std::string VSSYSTEMUTILCLASS::GETFILEEXT(std::string_view path) {
    std::string p = left_justified(path);
    // The last dot decides and is itself left out: "a.tar.gz" has it at 6 and gives "gz".
    int32_t at = STRMGR->FINDLAST(p, ".");
    return at == 0 ? std::string() : STRMGR->SUBEND(p, at + 1);
}

std::string VSSYSTEMUTILCLASS::GETFILEPATH(std::string_view path) {
    std::string p = left_justified(path);
    int32_t at = last_separator(*STRMGR, p);
    // A drive without a separator still counts as a path: "C:file" gives "C:".
    if (at == 0) at = STRMGR->FINDLAST(p, ":");
    // The position counts from 1, so using it as a length keeps the separator: "C:\dir\f" gives
    // "C:\dir\", to which a file name can be appended directly.
    return at == 0 ? std::string() : p.substr(0, size_t(at));
}

int32_t VSSYSTEMUTILCLASS::WIDETOANSI(const char16_t* wide, char* out, size_t capacity) {
    if (!wide || !out || capacity == 0) return 0;
    std::string utf8;
    for (size_t i = 0; wide[i]; ++i) {
        uint32_t c = wide[i];
        // A high surrogate must be followed by a low one. At the end of the text the next unit is
        // the terminator, which fails the range check, so nothing beyond it is read. D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF) {
            uint32_t low = wide[i + 1];
            if (low < 0xDC00 || low > 0xDFFF) return 0;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A low surrogate with no high one before it makes the whole text invalid.
            return 0;
        }
        // The number of bytes grows with the code point, from one to four. U+00E9 takes two: 0xC0
        // | 3 and 0x80 | 0x29, that is C3 A9.
        if (c < 0x80) utf8 += char(c);
        else if (c < 0x800) utf8 += char(0xC0 | (c >> 6)), utf8 += char(0x80 | (c & 0x3F));
        else if (c < 0x10000)
            utf8 += char(0xE0 | (c >> 12)), utf8 += char(0x80 | ((c >> 6) & 0x3F)), utf8 += char(0x80 | (c & 0x3F));
        else
            utf8 += char(0xF0 | (c >> 18)), utf8 += char(0x80 | ((c >> 12) & 0x3F)),
                utf8 += char(0x80 | ((c >> 6) & 0x3F)), utf8 += char(0x80 | (c & 0x3F));
    }
    // All or nothing: out is written only when the text and its terminator both fit, so 5 bytes of
    // text need a capacity of 6.
    if (utf8.size() + 1 > capacity) return 0;
    std::memcpy(out, utf8.c_str(), utf8.size() + 1);
    return int32_t(utf8.size() + 1);
}

// Each object owns its copy of the table, so changing SYSERRQ in one does not affect another.
VSYSTEMERRORCLASS::VSYSTEMERRORCLASS() : SYSERRQ(std::make_unique<std::vector<SYSERR>>(std::begin(kErrors), std::end(kErrors))) {}

int32_t VSYSTEMERRORCLASS::GETERRORCODE() { return utilclasses::system_error_of_errno(errno); }

std::string VSYSTEMERRORCLASS::GETERROR(int32_t number) const {
    auto it = std::lower_bound(SYSERRQ->begin(), SYSERRQ->end(), number,
                               [](const SYSERR& e, int32_t n) { return e.SEVALUE < n; });
    // The search stops at the first entry not below the number, which may be the end or a higher
    // one: with 2 and 5 listed, 3 stops at 5. The end has to be ruled out before the entry is
    // read.
    if (it == SYSERRQ->end() || it->SEVALUE != number) return "Unknown Status";
    return it->SETEXT;
}
