#pragma once
// The settings object: text values named by section and entry, kept for the user in an INI file
// of the user's configuration folder (in place of the registry and of private profile files).
//
// Where the file lives: $APP_CONFIG_DIR when set, else $XDG_CONFIG_HOME/quorvix, else
// ~/.config/quorvix. Registry mode maps the key ("Software\VazezivOzuzuduz") to a file name there
// ("Software_VazezivOzuzuduz.ini"); INI mode takes the file name as given when it is absolute and
// puts a relative one in the same folder. Sections and entries are found without regard to case.
//
// One object may be used from several threads, and several processes may share the file: a
// fetch re-reads the file when it changed on disk, and an update re-reads it under a lock, then
// writes a temporary file and renames it over the old one, so a failed write loses nothing.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace abc {

class INIClass {
public:
    // Storage modes of Init.
    static constexpr int NVD_INI = 0;
    static constexpr int NVD_Registry = 1;

    INIClass();
    virtual ~INIClass();
    INIClass(const INIClass&) = delete;
    INIClass& operator=(const INIClass&) = delete;

    // name: a file name (NVD_INI) or a registry key (NVD_Registry). The registry root is
    // accepted for the callers' sake; every root maps to the same file.
    void Init(std::string_view name, int mode = NVD_INI, int root = 0);
    void Kill();

    // The stored text; "" when the entry is missing.
    std::string Fetch(std::string_view section, std::string_view entry);
    // The stored text, or def when the entry is missing.
    std::string Fetch(std::string_view section, std::string_view entry, std::string_view def);
    // The stored value read as a number (text that is not a number reads as 0), or def.
    double FetchNumber(std::string_view section, std::string_view entry, double def = 0);
    // The stored text, nullopt when the entry is missing.
    std::optional<std::string> TryFetch(std::string_view section, std::string_view entry);

    // Stores a value; false when the file could not be written (it is then left as it was).
    bool Update(std::string_view section, std::string_view entry, std::string_view value);
    bool Update(std::string_view section, std::string_view entry, double value);

    bool DeleteEntry(std::string_view section, std::string_view entry);
    bool DeleteSection(std::string_view section);

    // A list kept as "Entries" (the count) and name + "_" + n (1-based) for each value.
    bool UpdateQ(std::string_view section, std::string_view name, const std::vector<std::string>& values);
    std::vector<std::string> FetchQ(std::string_view section, std::string_view name);

    std::vector<std::string> Sections();
    std::vector<std::string> Entries(std::string_view section);

    // The file the values live in ("" before Init).
    std::string FileName() const;

    // The folder of the user's settings files (not created here).
    static std::string config_dir();
    // The file name for a registry key or INI name: path characters and anything unusual become
    // "_", so the name never leaves the folder.
    static std::string safe_file_name(std::string_view name);

private:
    struct Entry {
        std::string name, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    struct Stamp {
        long long mtime_ns = -1, size = -1, inode = -1;
        bool operator==(const Stamp&) const = default;
    };

    static Stamp stamp_of(const std::string& path);
    static Section& section_in(std::vector<Section>& all, std::string_view section);
    static void put(std::vector<Section>& all, std::string_view section, std::string_view entry,
                    std::string_view value);
    static void remove(std::vector<Section>& all, std::string_view section, std::string_view entry);

    void refresh_locked();  // re-reads the file when it changed
    void load_locked();
    bool change_locked(const std::function<void(std::vector<Section>&)>& apply);
    const Entry* find_entry(std::string_view section, std::string_view entry) const;

    mutable std::mutex mutex_;
    std::string path_;
    Stamp stamp_;
    bool racy_ = false;  // the stamp alone cannot be trusted: read again
    std::vector<Section> sections_;
};

}  // namespace abc
