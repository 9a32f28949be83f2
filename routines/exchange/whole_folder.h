#pragma once
// The closeout and the restore change every data file at once. Each leaves a marker in the data
// folder while it runs, so that whatever station starts next, by whatever path it reaches the
// folder, finds an operation that died half done and finishes or undoes it before any window
// opens:
//
//   data/Closeout.pending   a closeout is under way; it names the archive written before it,
//                           the year and the archive's checksum (only that archive is put back)
//   data/Restore.pending    a restore is putting files in ("stage": taking them out of the
//                           archive, nothing replaced yet; "swap": the list of files to swap in)
//   data/Restore.new/       the files a restore puts in, checked, before the swap
//   data/Restore.old/       the files the swap replaced, until the restore is done
//
// A marker is made under a lock (an open-file-description lock on the marker itself) that its
// operation holds until the marker is gone: a station that finds a marker whose lock is held
// waits for that operation rather than take it for dead; a free lock means its operation died.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace exchange::whole_folder {

extern const char* const kCloseoutMarker;
extern const char* const kRestoreMarker;
extern const char* const kIncoming;
extern const char* const kReplaced;

// An operation's marker, held from create() or take() until remove() (or until the object goes,
// which lets go of the lock and leaves the marker: the operation did not finish).
class Marker {
public:
    Marker() = default;
    ~Marker();
    Marker(const Marker&) = delete;
    Marker& operator=(const Marker&) = delete;

    // Puts the marker in place with `content`, durably, its lock taken before it appears.
    // False (with `error`) when it cannot be written or another operation's marker is there.
    bool create(const std::string& path, const std::string& content, std::string& error);
    // Replaces the held marker's content in place, durably.
    bool update(const std::string& content, std::string& error);
    enum class Found { None, Taken, Busy };
    // Takes over a marker an operation left. While another process holds it: Busy at once when
    // `wait` is false; else `busy` is called once and the lock waited for. None when there is
    // no marker (any more).
    Found take(const std::string& path, bool wait, const std::function<void()>& busy = {});
    const std::string& content() const { return content_; }
    bool held() const { return fd_ >= 0; }
    // The operation is over: the marker goes (durably), then its lock.
    void remove();

private:
    void release();
    int fd_ = -1;
    std::string path_, content_;
};

// Whether a marker is there (its operation is under way or died).
bool exists(const std::string& marker);

// Makes a file's content durable, and a folder's entries.
bool sync_file(const std::string& path);
bool sync_folder(const std::string& path);

// The file of that name in the data folder whatever its case; "" when none.
std::string on_disk(const std::string& name);

// Swaps the files staged in kIncoming in for those of the data folder, under the held restore
// marker (whose content it sets): the list is written first, and the swap can then only be
// finished (here, or at the next start if this process dies). The replaced files, and journals
// left beside them, go to kReplaced. A swap that fails here is undone. 0 or a code with
// `error`. `moved(done, total)` once the list is written and after each file.
// `users` is the mark of a users store among them (users_mark), written after the list.
int swap_in(Marker& marker, const std::vector<std::string>& names, std::string& error,
            const std::function<void(size_t, size_t)>& moved = {}, const std::string& users = {});

// The supervisor's mark on a users store staged at `staged` (signed with the supervisors' key;
// "" for anyone else): only with it does a start that finishes the swap put that store in.
std::string users_mark(const std::string& staged);

// What the start found, and what it did.
struct Outcome {
    bool usable = true;     // false: the folder must not be used (`said` tells why)
    std::string said;       // for the person; empty when nothing was left half done
};
// Finishes a restore's swap and undoes a closeout that died half done; a restore that died
// before its swap is forgotten. A marker no run of this folder wrote (a closeout's naming any
// other archive, a swap of files that fail the restore's checks) is refused with a word and
// left for the supervisor: the folder is then not usable. While another station still runs one, `waiting(what)` is called
// and its end waited for; without `wait`, the folder is not usable meanwhile.
Outcome finish_unfinished(const std::function<void(const std::string&)>& waiting = {}, bool wait = true);

}  // namespace exchange::whole_folder
