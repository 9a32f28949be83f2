#pragma once
// Copying, moving, renaming and deleting files given as one name, a mask or a list ("a;b|c"),
// deleting into the desktop's trash (the freedesktop.org trash of the user's data folder:
// "Trash/files" with a ".trashinfo" record per item in "Trash/info"), and the folder picker.
//
// Results are 0 on success, else a system error number (2 not found, 5 access denied, 80 the
// target exists, 1223 nothing to do).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SYSSHFILEOPCLASS {
public:
    // Operations and flags as the shell numbers them.
    static constexpr uint32_t FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4;
    static constexpr uint32_t FOF_RENAMEONCOLLISION = 8, FOF_NOCONFIRMATION = 16, FOF_ALLOWUNDO = 64,
                              FOF_FILESONLY = 128, FOF_NOCONFIRMMKDIR = 512, FOF_NOERRORUI = 1024;

    struct SHFILEOPSTRUCT {
        int32_t HWND = 0;  // the window the operation belongs to
        uint32_t WFUNC = 0;
        uint32_t FFLAGS = 0;
        uint32_t FANYOPERATIONSABORTED = 0;
    };

    uint8_t INITIALIZED = 0;
    std::string SOURCE;  // names each ended by a zero byte, the list by a second one
    std::string TARGET;
    std::string PROGRESSTITLE;
    SHFILEOPSTRUCT FILEOP;

    void INIT(uint8_t rename_on_collision);
    void KILL() {}
    int32_t COPY(std::string_view source, std::string_view target);
    int32_t MOVE(std::string_view source, std::string_view target);
    int32_t RENAME(std::string_view old_name, std::string_view new_name);
    int32_t DELETE(std::string_view names, uint8_t to_trash);
    int32_t RECYCLE(std::string_view names) { return DELETE(names, 1); }
    void EMPTYRECYCLEBIN() {}
    void ASSIGN(std::string_view source, std::string_view target);
    static void CONVERTMULTI(std::string& list);
    std::string GETFOLDER(std::string_view title, std::string_view start, uint32_t flags);
    std::string GETFOLDER(std::string_view title);
    void FOLDERDIALOG(std::string_view title, std::string& folder, uint32_t flags);

    // The trash folder of this user ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash).
    static std::string trash_folder();

private:
    int32_t run(uint32_t operation, std::string_view first, std::string_view second);
    int32_t perform();
};
