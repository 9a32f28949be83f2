#pragma once
// The stations of a data folder. Every station (process) that works on a folder announces
// itself in "<folder>/stations": an entry of its own, "<id>.station", which it holds locked
// for its life and in which it renews a heartbeat, and a shared lock on "folder.lock", which
// a whole-folder operation (closeout, restore) takes exclusively.
//
// From the register a station learns
//  - who else has the folder open, for the whole-folder operations;
//  - that a whole-folder operation runs at another station, so that it does not open the folder
//    meanwhile;
//  - that the folder's share does not pass locks between stations: another station's heartbeat
//    is renewed while its lock looks free. SQLite keeps two writers apart only through such
//    locks, so the station then refuses every write to the folder (refuse_writes) for as long
//    as that station is there, and the other learns the same from this one's entry.
// The locks are open file description locks: no other open or close of the same files in the
// process drops them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt::file::stations {

struct Station {
    std::string id;  // the entry's name
    std::string host, boot, user, program;
    int pid = 0;
    int64_t pstart = 0;     // the process's start, as its machine counts it (a reused pid differs)
    int64_t started = 0;    // when it joined, seconds since 1970
    int64_t heartbeat = 0;  // its last renewal, milliseconds since 1970 by its own clock
    int every_ms = 0;       // how often it renews
    std::string doing;      // the whole-folder operation it runs ("" none)
    // "office-2 (anna, process 4242)"
    std::string describe() const;
};
// "a (..), b (..) and c (..)"
std::string describe(const std::vector<Station>& stations);

struct Options {
    int heartbeat_ms = 5000;  // how often a station renews its heartbeat and looks at the others
    int fresh_ms = 30000;     // a heartbeat unchanged this long is that of a station that is gone
    std::string program;      // what the station runs; the process's name when empty
    std::string host, boot;   // tests: another machine's identity (empty: this machine's)
};

enum class State {
    None,    // not in the register
    Joined,  // in it; writes allowed
    Busy,    // a whole-folder operation runs at another station: not joined
    Unsafe,  // in it, but the share does not pass locks between stations: writes refused
    Failed,  // the register could not be written (problem() says why): not joined
};

class Register {
public:
    explicit Register(const std::string& folder, Options options = {});
    ~Register();  // leaves
    Register(const Register&) = delete;
    Register& operator=(const Register&) = delete;

    // Announces this station. A station that finds another's heartbeat renewed while its lock
    // looks free (from another machine it watches that heartbeat for one renewal) is Unsafe and
    // stays in, so the other learns it too. Busy and Failed leave it out; join may be tried
    // again.
    State join();
    void leave();
    State state() const;
    // Why the state is Busy, Unsafe or Failed, naming the stations.
    std::string problem() const;
    // The stations behind Busy (the one running a whole-folder operation) or Unsafe (those
    // whose locks this station cannot see).
    std::vector<Station> conflicting() const;

    // The other stations that have the folder open now: their entries locked, or (where locks
    // are not seen) renewed lately.
    std::vector<Station> others();
    // Takes the folder to this station for `doing` ("year-end closeout"): no station joins
    // until give_back. False when others have it open (`present` names them; it is empty when a
    // station is joining at that very moment) or this station is not joined safely.
    bool take_alone(const std::string& doing, std::vector<Station>& present);
    void give_back();
    bool alone() const;

    // Told on the heartbeat's thread when the state changes after join (Unsafe, and Joined
    // again once the stations whose locks could not be seen are gone).
    void on_change(std::function<void(State, const std::string& problem)> f);
    // The folder, as folder_key() gives it.
    const std::string& folder() const;
    Station self() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The station's own register, the one the application joins at start (nullptr before).
Register* station();
// Makes `r` the station's register (the one before it leaves); returns it.
Register* set_station(std::unique_ptr<Register> r);

// Tests: every look at another station's lock finds it free, and the folder lock is never
// refused, as on a share that does not pass locks between its clients.
void set_locks_unseen(bool unseen);

}  // namespace rt::file::stations
