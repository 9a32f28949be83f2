/*
 * Offers registry-style keys and values on top of INI files, one file per root key, where a
 * section name is the full key path and its entries are the values. Each operation opens a
 * RootFile for its root, trims and shortens the names, checks that the key exists where it has to,
 * and then reads or changes the section. Failures go through THROWERROR, which records them and
 * shows a message unless quiet mode is on; control then returns normally to the caller. The mail
 * and system readers at the end are fixed lookups built on FETCH.
 */
#include "routines/utilclasses/registry.h"

#include <algorithm>
#include <cstdio>

#include "platform/abc/ini/ini.h"
#include "platform/rt/strings.h"
#include "platform/rt/ui/message.h"
#include "routines/utilclasses/strings.h"

using namespace utilclasses;

namespace {

constexpr size_t kNameLimit = 254;   // key paths and value names as the system takes them
// Reads are cut shorter than writes: a value of 300 bytes is stored whole by UPDATE, but FETCH
// returns its first 255.
constexpr size_t kReadLimit = 255;
constexpr size_t kWriteLimit = 499;

// Keys and value names both pass through here, so a long name is cut the same way on writing and
// on reading.
std::string name_of(std::string_view s) {
    std::string c = rt::CLIP(s);
    return c.substr(0, std::min(c.size(), kNameLimit));
}

std::string upper_trim(std::string_view s) { return upper_bytes(rt::trim(s)); }
}  // namespace

// The settings store behind one root key, opened afresh for each operation and released when it
// ends.
struct VSREGISTRYCLASS::RootFile {
    abc::INIClass ini;
    explicit RootFile(int32_t root) { ini.Init(VSREGISTRYCLASS::root_file(root)); }

    // A key exists when it holds values or has subkeys.
    bool key_exists(const std::string& key) {
        if (key.empty()) return true;  // the root key itself
        // The added backslash keeps "Soft" from matching "Software\App", while "Software" does
        // match it as a parent key. Case is ignored, as for registry keys.
        const std::string sub = key + "\\";
        for (const auto& s : ini.Sections())
            if (rt::equal_nocase(s, key) || rt::equal_nocase(s.substr(0, sub.size()), sub)) return true;
        return false;
    }
};

// Common check of the reading methods and of value removal: a missing key is reported here, so the
// caller only has to return.
bool VSREGISTRYCLASS::opened(RootFile& f, const std::string& path) {
    if (f.key_exists(path)) return true;
    THROWERROR(path, "opening");
    return false;
}

std::string VSREGISTRYCLASS::root_file(int32_t root) {
    switch (root) {
    case HKEY_CLASSES_ROOT: return "registry-HKEY_CLASSES_ROOT.ini";
    case HKEY_CURRENT_USER: return "registry-HKEY_CURRENT_USER.ini";
    case HKEY_LOCAL_MACHINE: return "registry-HKEY_LOCAL_MACHINE.ini";
    case HKEY_USERS: return "registry-HKEY_USERS.ini";
    default: {
        char buf[32];
        // Other roots are named by their eight hex digits. The cast makes a negative handle print
        // as its bit pattern, so 0x80000005 gives "registry-80000005.ini".
        std::snprintf(buf, sizeof buf, "registry-%08X.ini", uint32_t(root));
        return buf;
    }
    }
}

// A nonzero quiet suppresses the error messages but not the recording of errors. Any queue held
// before is replaced by an empty one.
void VSREGISTRYCLASS::INIT(uint8_t quiet) {
    QUIETMODE = quiet;
    Q = std::make_unique<TREGVALUEQ>();
}

// Looks for parts of the name in any case, so short forms such as "machine" work.
// "HKEY_CURRENT_USER" contains none of the parts and reaches the last line, as does an unknown
// name.
int32_t VSREGISTRYCLASS::STRINGTOHKEY(std::string_view name) {
    std::string u = upper_bytes(name);
    if (u.find("ROOT") != std::string::npos) return HKEY_CLASSES_ROOT;
    if (u.find("LOCAL") != std::string::npos || u.find("MACHINE") != std::string::npos) return HKEY_LOCAL_MACHINE;
    if (u.find("USERS") != std::string::npos) return HKEY_USERS;
    return HKEY_CURRENT_USER;
}

std::string VSREGISTRYCLASS::FETCH(int32_t root, std::string_view key, std::string_view value_name,
                                   std::string_view def) {
    // Starts with the default, which is replaced only when the value is found. A missing key is
    // reported as an error, a missing value is not; a value that exists but is empty returns
    // empty, not the default.
    std::string result(def.substr(0, std::min(def.size(), kReadLimit)));
    const std::string path = name_of(key);
    RootFile f(root);
    if (!opened(f, path)) return rt::CLIP(result);
    const std::string wanted = upper_trim(name_of(value_name));
    for (const auto& entry : f.ini.Entries(path))
        if (upper_trim(entry) == wanted) {
            std::string v = f.ini.Fetch(path, entry);
            // Text after the first NUL is dropped; without one, min falls back to the full size.
            v = v.substr(0, std::min(v.find('\0'), v.size()));
            v = rt::CLIP(v);
            result = v.substr(0, std::min(v.size(), kReadLimit));
            break;
        }
    return rt::CLIP(result);
}

void VSREGISTRYCLASS::UPDATE(int32_t root, std::string_view key, std::string_view value_name, std::string_view value) {
    const std::string path = name_of(key);
    // The root key itself cannot take values here, so an empty path is refused. Otherwise the key
    // is not required to exist beforehand.
    if (path.empty()) {
        THROWERROR(path, "opening");
        return;
    }
    std::string text = rt::CLIP(value);
    text = text.substr(0, std::min(text.size(), kWriteLimit));
    RootFile f(root);
    if (!f.ini.Update(path, name_of(value_name), text)) THROWERROR(name_of(value_name), "setting", kErrorAccessDenied);
}

void VSREGISTRYCLASS::REMOVE(int32_t root, std::string_view key) {
    const std::string path = name_of(key);
    const size_t slash = path.rfind('\\');
    RootFile f(root);
    // A key directly under the root has no backslash and is refused. For "A\B" the parent "A" is
    // checked first, so that a missing parent and a missing key are reported as different
    // operations.
    if (slash == std::string::npos || !f.key_exists(path.substr(0, slash))) {
        THROWERROR(path, "opening");
        return;
    }
    if (!f.key_exists(path)) {
        THROWERROR(path, "deleting");
        return;
    }
    // Only a key without subkeys goes, as the system's key deletion does.
    const std::string sub = path + "\\";
    for (const auto& s : f.ini.Sections())
        if (rt::equal_nocase(s.substr(0, sub.size()), sub)) {
            THROWERROR(path, "deleting", kErrorAccessDenied);
            return;
        }
    if (!f.ini.DeleteSection(path)) THROWERROR(path, "deleting", kErrorAccessDenied);
}

void VSREGISTRYCLASS::REMOVE(int32_t root, std::string_view key, std::string_view value_name) {
    // A blank value name removes the whole key, not a value, so callers should make sure the name
    // is filled in.
    if (rt::CLIP(value_name).empty()) {
        REMOVE(root, key);
        return;
    }
    const std::string path = name_of(key), name = name_of(value_name);
    RootFile f(root);
    if (!opened(f, path)) return;
    // Tested before the delete so that a missing value and a refused deletion give different
    // errors.
    if (!f.ini.TryFetch(path, name)) {
        THROWERROR(name, "deleting");
        return;
    }
    if (!f.ini.DeleteEntry(path, name)) THROWERROR(name, "deleting", kErrorAccessDenied);
}

void VSREGISTRYCLASS::LOADQ(TREGVALUEQ& queue, int32_t root, std::string_view key) {
    // Cleared before the key is checked, so a failed load leaves an empty queue and not the rows
    // of an earlier one.
    queue.clear();
    const std::string path = name_of(key);
    RootFile f(root);
    if (!opened(f, path)) return;
    for (const auto& entry : f.ini.Entries(path)) {
        std::string v = f.ini.Fetch(path, entry);
        queue.push_back({rt::trim(entry), rt::CLIP(v.substr(0, std::min(v.find('\0'), v.size())))});
    }
    // Sorted by name with case taken into account, so upper case names come before lower case
    // ones.
    std::stable_sort(queue.begin(), queue.end(),
                     [](const auto& a, const auto& b) { return a.VALUENAME < b.VALUENAME; });
}

void VSREGISTRYCLASS::LOADQ(int32_t root, std::string_view key) {
    // Creates the object's own queue if INIT has not done so.
    if (!Q) Q = std::make_unique<TREGVALUEQ>();
    LOADQ(*Q, root, key);
}

void VSREGISTRYCLASS::LOADSUBKEYQ(TREGVALUEQ& queue, int32_t root, std::string_view key) {
    queue.clear();
    const std::string path = name_of(key);
    RootFile f(root);
    if (!opened(f, path)) return;
    const std::string sub = path + "\\";
    std::vector<std::string> names;
    for (const auto& s : f.ini.Sections()) {
        // Takes only sections below the key. The size test skips one with nothing after the
        // backslash.
        if (!rt::equal_nocase(s.substr(0, std::min(s.size(), sub.size())), sub) || s.size() <= sub.size()) continue;
        std::string child = s.substr(sub.size());
        // Only the next level is kept: under "A", the sections "A\B", "A\B\C" and "A\D" give B and
        // D. B turns up twice, which the check below filters out regardless of case.
        child = child.substr(0, child.find('\\'));
        if (std::none_of(names.begin(), names.end(), [&](const auto& n) { return rt::equal_nocase(n, child); }))
            names.push_back(child);
    }
    std::sort(names.begin(), names.end());
    // The first field holds the parent path and the second the subkey's name, unlike LOADQ, which
    // stores a value's name and its content.
    for (auto& n : names) queue.push_back({path, rt::CLIP(n)});
}

void VSREGISTRYCLASS::LOADSUBKEYQ(int32_t root, std::string_view key) {
    if (!Q) Q = std::make_unique<TREGVALUEQ>();
    LOADSUBKEYQ(*Q, root, key);
}

// Despite its name it throws nothing, so callers must return by themselves. The LAST fields are
// set in quiet mode too, which lets a caller inspect them afterwards.
void VSREGISTRYCLASS::THROWERROR(std::string_view name, std::string_view operation, int32_t error) {
    LASTOP = std::string(operation);
    LASTKEYNAME = rt::CLIP(name);
    LASTERROR = std::to_string(error);
    if (QUIETMODE == 0)
        rt::MESSAGE("Error " + LASTOP + " " + LASTKEYNAME + ":|" + LASTERROR, "Error", rt::Icon::None, rt::Button::Ok);
}

uint8_t VSREGISTRYCLASS::ISSERVER() {
    std::string type = FETCH(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType");
    // Any product type other than "WINNT", compared without regard to case, counts as a server.
    return upper_bytes(type) != "WINNT" ? 1 : 0;
}

std::string VSREGISTRYCLASS::GETEMAILROOT() {
    std::string account = FETCH(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Account Manager", "Default Mail Account");
    // The account name is cut to 8 bytes, so "00000001" gives a path ending in
    // "Accounts\00000001". Without a default account the result is empty, and the readers below
    // then look in the root key, which opened accepts without an error.
    account = account.substr(0, std::min<size_t>(account.size(), 8));
    if (rt::CLIP(account).empty()) return {};
    return rt::CLIP("Software\\Microsoft\\Internet Account Manager\\Accounts\\" + account);
}

// Like the three readers after it, this looks up the default account on each call, so a changed
// account takes effect at once.
std::string VSREGISTRYCLASS::GETEMAILSERVER() { return FETCH(HKEY_CURRENT_USER, GETEMAILROOT(), "SMTP Server"); }

std::string VSREGISTRYCLASS::GETEMAILADDRESS() { return FETCH(HKEY_CURRENT_USER, GETEMAILROOT(), "SMTP Email Address"); }

std::string VSREGISTRYCLASS::GETEMAILREPLYTOADDRESS() {
    return FETCH(HKEY_CURRENT_USER, GETEMAILROOT(), "SMTP Reply To Email Address");
}

std::string VSREGISTRYCLASS::GETEMAILNAME() { return FETCH(HKEY_CURRENT_USER, GETEMAILROOT(), "SMTP Display Name"); }

std::string VSREGISTRYCLASS::GETREGUSERNAME() {
    return FETCH(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "RegisteredOwner");
}
