#pragma once
// File, folder, path and drive operations. Paths may be written with "\" or "/": both separate
// folders when a path is split, and "\" becomes "/" when the file system is reached.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace utilclasses {

// One entry of a directory listing, as the runtime's listing queue holds it.
struct FileEntry {
    std::string NAME;
    int32_t DATE = 0;   // day number of the last change
    int32_t TIME = 0;   // time of day of the last change
    int64_t SIZE = 0;
    uint8_t ATTRIB = 0;
};
// File attribute bits, and the sets the listings use.
inline constexpr uint32_t kAttrReadOnly = 1, kAttrHidden = 2, kAttrSystem = 4, kAttrFolder = 16, kAttrArchive = 32,
                          kAttrNormal = 128;
inline constexpr uint32_t kEveryFile = 39, kEveryFileAndFolder = 55;

// The path with "\" turned into "/".
std::string native_path(std::string_view path);
// The entries matching a name or a mask ("*" and "?" in its last part), sorted by name; folders
// only when the set holds the folder bit; "." and ".." never.
std::vector<FileEntry> list_files(std::string_view mask, uint32_t attributes);
// The listing entry of one file or folder by its (native) path, named name.
FileEntry entry_of(const std::filesystem::path& p, const std::string& name);

}  // namespace utilclasses

class VSDISKCLASS {
public:
    std::string SAVEDPATH;

    VSDISKCLASS() = default;
    virtual ~VSDISKCLASS() = default;

    virtual int32_t SINGLEFILEOP(const std::string& path, uint8_t flag);
    int32_t MULTIFILEOP(std::string_view mask, int32_t with_folders, uint8_t flag);

    static std::string GETFILESPLIT(std::string_view path, uint8_t part);
    static std::string GETFILEDRIVEONLY(std::string_view path);
    static std::string GETFILEPATHONLY(std::string_view path);
    static std::string GETFILENAMEONLY(std::string_view path);
    static std::string GETFILEEXTONLY(std::string_view path);

    static int32_t FILEEXISTS(std::string_view name);
    static int32_t GETFILESIZE(std::string_view name);
    static int32_t GETFILEDATE(std::string_view name);
    static int32_t GETFILETIME(std::string_view name);
    static bool SETATTRIBUTES(std::string_view name, uint32_t attributes);
    static int32_t GETATTRIBUTES(std::string_view name);
    static int32_t RENAMEFILE(std::string_view old_name, std::string_view new_name);
    static bool COPYFILE(std::string_view source, std::string_view target = {}, uint8_t overwrite = 0);
    static int32_t MOVEFILE(std::string_view source, std::string_view target, uint8_t overwrite);
    static int32_t REMOVEFILE(std::string_view name);
    static int32_t REMOVEFOLDER(std::string_view folder);
    static bool CREATEFOLDER(std::string_view folder);
    static std::string GETDRIVETYPE(std::string_view drive);
    static std::string GETDRIVELIST();
    void SAVEPATH();
    void RESTOREPATH();
};
