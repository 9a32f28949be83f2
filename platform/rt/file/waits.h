#pragma once
// Stations waiting for each other's locks, and writes refused where stations cannot share a
// folder safely. The storage engine's side of platform/rt/file/stations.h.
#include <functional>
#include <string>

namespace rt::file {

// How long a station waits for a lock another station (or thread) holds, in seconds: the lock
// recovery of every file not given one of its own ("Recover=n"), and the wait of LOGOUT with
// kStationWait. A person waits that long rather than lose the work; set at start from the
// settings (60 unless set).
inline constexpr int kStationWait = -1;
void set_lock_wait(int seconds);
int lock_wait();

// A wait for a lock that has gone on past the handler's `after_ms`: the handler hears of it on
// the waiting thread, about four times a second while it lasts, and once more with `over` set
// when it ended.
struct LockWaitNotice {
    std::string file;   // the file (or the files of a transaction) waited for, as named
    double waited = 0;  // seconds so far
    double limit = 0;   // seconds it waits at most
    bool over = false;
};
// Returns false to stop waiting (the person cancelled): the operation then fails with 32.
using LockWaitHandler = std::function<bool(const LockWaitNotice&)>;
void set_lock_wait_handler(LockWaitHandler handler, int after_ms = 2000);

// Writes to the data files of `folder` fail with 5 (and `why` as the driver's text) while a
// refusal of it stands; refusals are counted, each lifted once. For a folder whose share does
// not pass locks between stations, where SQLite cannot keep two writers apart.
void refuse_writes(const std::string& folder, const std::string& why);
void lift_refusal(const std::string& folder);
// Why writes to the files of `folder` are refused now; empty when they are not.
std::string write_refusal(const std::string& folder);
// The form of a folder's path the refusals compare: absolute, without "." or "..".
std::string folder_key(const std::string& folder);

}  // namespace rt::file
