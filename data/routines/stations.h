#pragma once
// This station among the others that share ".\data" (the register of
// platform/rt/file/stations.h), as the person sees it: joined at start, told when the share
// cannot be trusted, waiting for other stations' locks with a word on screen, and the whole
// folder taken for the year-end closeout and the restore.
//
// Settings, section [Stations]: LockWait (seconds a station waits for a lock another station
// holds, 60), Heartbeat (seconds between the renewals of its entry, 5), Fresh (seconds after
// which an entry renewed no more is taken for that of a station that is gone, 30).
#include <memory>
#include <string>

#include "platform/abc/ini/ini.h"

namespace rt::file::stations {
class Register;
}

namespace routines::stations {

// Reads the settings above (nullptr: the defaults) and shows the storage's waits for other
// stations' locks through the presenter ("waiting for another station", with Cancel).
void set_up(abc::INIClass* settings);

// Joins the register of ".\data". While another station closes out the year or restores the
// folder, it says which and waits (Retry, or on its own where no one sees the box) or ends the
// program (Quit). A share that does not pass locks between stations is said (a message box;
// with no one to see it on stderr, and the program ends) and this station then saves nothing;
// the same is told when the heartbeat finds it later.
void join_at_start();

// The data folder kept to this station while it lives; empty when the person stopped.
class FolderHold {
public:
    FolderHold();
    FolderHold(FolderHold&&) noexcept;
    FolderHold& operator=(FolderHold&&) noexcept;
    ~FolderHold();
    explicit operator bool() const { return reg_ != nullptr; }

private:
    friend FolderHold take_folder(const std::string& what, const std::string& caption);
    rt::file::stations::Register* reg_ = nullptr;
    std::unique_ptr<rt::file::stations::Register> own_;  // joined for this operation only
};

// Takes ".\data" to this station for `what` ("year-end closeout"), so that no other station
// opens it meanwhile. While others have it open it names them and asks "&Wait|&Stop": Wait
// waits (a wait with Cancel on screen) until they are gone; Stop, or a cancelled wait, gives an
// empty hold. Messages carry `caption`.
FolderHold take_folder(const std::string& what, const std::string& caption);

}  // namespace routines::stations
