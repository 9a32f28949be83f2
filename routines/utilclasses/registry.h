#pragma once
// Registry values and keys as text. On this platform the registry is a set of settings files in
// the user's configuration folder, one per root key ("registry-HKEY_CURRENT_USER.ini" and so
// on): a key path is a section, a value an entry of it, and a key's subkeys are the sections
// named after it and a backslash. Failures are recorded in the object and, unless it is quiet,
// shown in a message box; none is returned to the caller.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TREGVALUEQ_ENTRY {
    std::string VALUENAME;  // at most 1,024 characters
    std::string VALUE;
};
using TREGVALUEQ = std::vector<TREGVALUEQ_ENTRY>;

namespace utilclasses {
inline constexpr int32_t HKEY_CLASSES_ROOT = int32_t(0x80000000u);
inline constexpr int32_t HKEY_CURRENT_USER = int32_t(0x80000001u);
inline constexpr int32_t HKEY_LOCAL_MACHINE = int32_t(0x80000002u);
inline constexpr int32_t HKEY_USERS = int32_t(0x80000003u);
// The system error numbers recorded in LASTERROR.
inline constexpr int32_t kErrorFileNotFound = 2;
inline constexpr int32_t kErrorAccessDenied = 5;
}  // namespace utilclasses

class VSREGISTRYCLASS {
public:
    uint8_t QUIETMODE = 0;
    std::string LASTOP;       // "opening", "deleting", "setting" or "retrieving"
    std::string LASTERROR;    // the error number of the failed call, in decimal
    std::string LASTKEYNAME;
    std::unique_ptr<TREGVALUEQ> Q;

    void INIT(uint8_t quiet);
    void KILL() { Q.reset(); }

    static int32_t STRINGTOHKEY(std::string_view name);
    std::string FETCH(int32_t root, std::string_view key, std::string_view value_name, std::string_view def = {});
    std::string GETVALUE(std::string_view key, std::string_view value_name, std::string_view def, int32_t root) {
        return FETCH(root, key, value_name, def);
    }
    std::string GETVALUE(std::string_view key, std::string_view value_name, int32_t root) {
        return FETCH(root, key, value_name);
    }
    void UPDATE(int32_t root, std::string_view key, std::string_view value_name, std::string_view value);
    void PUTVALUE(std::string_view key, std::string_view value_name, std::string_view value, int32_t root) {
        UPDATE(root, key, value_name, value);
    }
    void REMOVE(int32_t root, std::string_view key);
    void REMOVE(int32_t root, std::string_view key, std::string_view value_name);
    void DELETEVALUE(std::string_view key, std::string_view value_name, int32_t root) { REMOVE(root, key, value_name); }
    void DELETEVALUE(std::string_view key, int32_t root) { REMOVE(root, key, ""); }
    void LOADQ(TREGVALUEQ& queue, int32_t root, std::string_view key);
    void LOADQ(int32_t root, std::string_view key);
    void LOADSUBKEYQ(TREGVALUEQ& queue, int32_t root, std::string_view key);
    void LOADSUBKEYQ(int32_t root, std::string_view key);
    // Records a failure (with the error number of the call that failed) and shows it unless quiet.
    void THROWERROR(std::string_view name, std::string_view operation, int32_t error = utilclasses::kErrorFileNotFound);

    uint8_t ISSERVER();
    std::string GETEMAILROOT();
    std::string GETEMAILSERVER();
    std::string GETEMAILADDRESS();
    std::string GETEMAILREPLYTOADDRESS();
    std::string GETEMAILNAME();
    std::string GETREGUSERNAME();

    // The settings file that stands for a root key.
    static std::string root_file(int32_t root);

private:
    struct RootFile;
    // Whether the key can be opened; the failure recorded (and shown) when not.
    bool opened(RootFile& f, const std::string& path);
};
