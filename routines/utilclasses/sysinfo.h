#pragma once
// Facts about the computer and the operating system, and the texts of system error numbers.
// The facts come from the host: uname, sysconf, getpwuid, gethostname, the locale and /proc.
// Paths split at "\" and "/" alike.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "routines/utilclasses/strings.h"

class VSSYSTEMUTILCLASS {
public:
    struct SYSTEM_INFO {
        uint32_t DWOEMID = 0, DWPAGESIZE = 0, LPMINIMUMAPPLICATIONADDRESS = 0, LPMAXIMUMAPPLICATIONADDRESS = 0,
                 DWACTIVEPROCESSORMASK = 0, DWNUMBEROFPROCESSORS = 0, DWPROCESSORTYPE = 0,
                 DWALLOCATIONGRANULARITY = 0, DWRESERVED = 0;
    };
    SYSTEM_INFO SYSTEMINFO;
    std::unique_ptr<VSSTRINGCLASS> STRMGR = std::make_unique<VSSTRINGCLASS>();

    static std::string TRANSLATEWINVERSION(uint32_t platform, uint32_t major, uint32_t minor);
    std::string GETWINVERSION();
    std::string GETWINVERSIONEX();
    std::string GETWINVERSIONSIMPLE();
    std::string GETSYSTEMINFO();
    std::string GETPROCESSOROEMID();
    std::string GETPROCESSORPAGESIZE();
    std::string GETPROCESSORALLOCATION();
    std::string GETPROCESSORADDRESSRANGE();
    int16_t GETPROCESSORTYPE();
    uint8_t GETPROCESSORCOUNT();
    std::string GETUSERNAME();
    std::string GETNETWORKUSERNAME();
    std::string GETCOMPUTERNAME();
    int32_t GETLANGUAGEID();
    std::string GETLANGUAGE();
    int32_t GETLASTERROR();
    std::string GETENVVAR(std::string_view name);
    std::string GETEXENAME();
    std::string GETEXENAMEONLY() { return GETFILENAME(GETEXENAME()); }
    std::string GETEXEPATH() { return GETFILEPATH(GETEXENAME()); }
    std::string GETFILENAME(std::string_view path);
    std::string GETFILEEXT(std::string_view path);
    std::string GETFILEPATH(std::string_view path);
    // The UTF-16 text up to its terminator as UTF-8 (the host's code page) into out, within its
    // capacity; the bytes written, terminator included, or 0 when it does not fit or is invalid.
    static int32_t WIDETOANSI(const char16_t* wide, char* out, size_t capacity);
    static std::string LONGTOHEX(int32_t value) { return VSSTRINGCLASS::LONGTOHEX(value); }
};

class VSYSTEMERRORCLASS {
public:
    struct SYSERR {
        int32_t SEVALUE;
        const char* SETEXT;
    };
    std::unique_ptr<std::vector<SYSERR>> SYSERRQ;

    VSYSTEMERRORCLASS();
    virtual ~VSYSTEMERRORCLASS() = default;
    virtual void INIT() {}
    virtual void KILL() {}

    static int32_t GETERRORCODE();
    std::string GETERROR(int32_t number) const;
    std::string GETERROR() const { return GETERROR(GETERRORCODE()); }
};

namespace utilclasses {
// The system error number that stands for a host error (errno); 31 (a general failure) for one
// without a counterpart.
int32_t system_error_of_errno(int err);
}  // namespace utilclasses
