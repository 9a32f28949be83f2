#pragma once
// Maintenance of data files by name in a small "File Repair" window (pack, rebuild the keys,
// repair with the repair program, release held records), checkpoint records of whether data
// files are open, and a file manager that moves a record one place up or down in an ordered
// list.
//
// The repair program is started with an argument list (its own name, the file's name,
// "/E:vsRepair.TPS", "/K"), never through a shell, and waited for; its exit code is the result.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/abc/data/file_manager.h"
#include "platform/rt/file/file.h"

struct FILEREPAIR_ENTRY {
    rt::file::File* F = nullptr;
    std::string FD;  // the name the file is listed under
};

class FILEREPAIRCLASS {
public:
    std::unique_ptr<std::vector<FILEREPAIR_ENTRY>> Q;
    int32_t PROGRESSFEQ = 0, PROGRESSHIGH = 0, PROGRESSNOW = 0;

    // Creates the list and asks every other window thread (2 to 64) to close.
    void INIT(int32_t unused = 0);
    void ADDFILE(rt::file::File& file, std::string_view name);
    int32_t PACK(std::string_view name) { return operate("Pack", name); }
    int32_t BUILD(std::string_view name) { return operate("Build", name); }
    int32_t REPAIR(std::string_view name) { return operate("Repair", name); }
    int32_t RELEASE(std::string_view name) { return operate("Release", name); }
    void KILL() { Q.reset(); }

    // The repair program (looked up in PATH when it has no folder).
    static std::string repair_program;
    // Runs a program with its arguments and waits; its exit code, -1 when it could not run.
    static int32_t run_and_wait(const std::vector<std::string>& argv);

private:
    int32_t operate(const std::string& op, std::string_view name);
};

class DEBUGFILESCLASS {
public:
    std::string INIFILENAME, PROC, SECT;

    void INIT(std::string_view ini_file, std::string_view section);
    void SETSECTION(std::string_view label) { SECT = std::string(label); }
    // Writes "Open" or "Closed" under the file's name and the checkpoint's label.
    void CHECKFILESTATE(rt::file::File& file);
    void KILL() {}
};

class VSTDFILEMANAGER : public abc::FileManager {
public:
    // Swaps the last key component of the current record with its neighbour's (direction 1:
    // the previous record, else the next), both written in one transaction. 0 on success, 1
    // when the neighbour belongs to another group, else the level of the failed step; the
    // buffer then holds the current record as it was.
    uint8_t SEQUENCE(int16_t direction, const rt::file::Key& key);
};
