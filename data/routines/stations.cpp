/*
 * Keeps this station's entry in the register of the data folder and takes the folder for one
 * station when an operation needs that. The timing options stored by set_up are copied into a
 * register when it is built, so set_up has to run before join_at_start. take_folder uses the
 * register joined at start if it fits, else joins one of its own, and polls until no other station
 * is present. The FolderHold it returns gives the folder back when it is destroyed.
 */
#include "data/routines/stations.h"

#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/abc/data/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/file/waits.h"
#include "platform/rt/file/stations.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/presenter.h"

namespace routines::stations {

namespace {

namespace st = rt::file::stations;
using namespace std::chrono_literals;

constexpr const char* kFolder = "data";

// Guards g_options; options() hands out a copy, so no register is built or joined under the lock.
std::mutex g_mutex;
st::Options g_options;

st::Options options() {
    std::lock_guard lk(g_mutex);
    return g_options;
}

// Said on stderr as well: the station's log, and all there is where no one sees a box.
void write_out(const std::string& text) {
    std::fprintf(stderr, "%s\n", rt::message_lines(text).c_str());
    std::fflush(stderr);
}

// "Customer.Tps, Invoice.Tps" from the files as named (".\data\Customer.Tps, ...").
std::string file_names(const std::string& files) {
    // Each name keeps what follows its last slash or backslash; an empty list gives an empty
    // string.
    std::string out;
    size_t at = 0;
    while (at <= files.size()) {
        size_t end = files.find(", ", at);
        std::string one = files.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t slash = one.find_last_of("\\/");
        if (!out.empty()) out += ", ";
        out += slash == std::string::npos ? one : one.substr(slash + 1);
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return out;
}

// Ends the program after saying why.
void stop(const std::string& text) {
    write_out(text);
    abc::ErrorClass::Halt(0);
}

}  // namespace

void set_up(abc::INIClass* settings) {
    // A missing, empty, zero, negative or non-numeric entry gives the default, as does a null
    // settings object.
    auto seconds = [&](const char* entry, int def) {
        if (!settings) return def;
        auto v = settings->TryFetch("Stations", entry);
        int n = v && !v->empty() ? std::atoi(v->c_str()) : 0;
        return n > 0 ? n : def;
    };
    rt::file::set_lock_wait(seconds("LockWait", 60));
    {
        std::lock_guard lk(g_mutex);
        // The settings are in seconds and the register counts in milliseconds: the default 5
        // becomes 5000.
        g_options.heartbeat_ms = seconds("Heartbeat", 5) * 1000;
        g_options.fresh_ms = seconds("Fresh", 30) * 1000;
    }
    rt::file::set_lock_wait_handler([](const rt::file::LockWaitNotice& n) {
        // The closing notice takes the display down; for the others, the answer of show_waiting is
        // passed back to the storage.
        if (n.over) {
            rt::ui::end_waiting();
            return true;
        }
        return rt::ui::show_waiting("Another station is using " + file_names(n.file) +
                                    ".\nThis station waits for it: " + std::to_string(int(n.waited)) + " of " +
                                    std::to_string(int(n.limit)) + " seconds.");
    });
}

void join_at_start() {
    // The register is handed over here and outlives this function; reg only points to it.
    st::Register* reg = st::set_station(std::make_unique<st::Register>(kFolder, options()));
    bool said = false;
    // The reason goes to stderr once, however many rounds follow. Where no box can be shown, the
    // question is skipped and the loop tries again each second without limit.
    while (reg->join() == st::State::Busy) {
        const std::string text = reg->problem();
        if (!said) write_out(text);
        said = true;
        if (rt::messages_shown() &&
            rt::MESSAGE(text, "Excuse me...", rt::Icon::Exclamation, "&Retry|&Quit", 1) != 1)
            return stop(text);
        std::this_thread::sleep_for(1s);
    }
    if (reg->state() == st::State::Failed) {
        // A folder this station cannot announce itself in is no folder to write to.
        const std::string text = "This station cannot take its place among the stations of the data folder: " +
                                 reg->problem() + ".|It saves nothing.";
        // Writes are refused before the box opens, so nothing is saved while the person reads it.
        rt::file::refuse_writes(kFolder, text);
        write_out(text);
        rt::MESSAGE(text, "Whoops...", rt::Icon::Hand);
        return;
    }
    if (reg->state() == st::State::Unsafe) {
        const std::string text = reg->problem();
        if (!rt::messages_shown()) return stop(text);
        write_out(text);
        rt::MESSAGE(text, "Whoops...", rt::Icon::Hand);
    }
    // Installed for an unsafe start too, so that a later recovery is reported. The message thread
    // takes its own copy of the text, as the reference may be gone by the time it runs.
    reg->on_change([](st::State now, const std::string& problem) {
        if (now != st::State::Unsafe) {
            write_out("The stations that could not be seen have left the data folder: this station saves again.");
            return;
        }
        write_out(problem);
        // Told on a thread of its own: the heartbeat does not wait for the person.
        if (rt::messages_shown()) rt::START([problem] { rt::MESSAGE(problem, "Whoops...", rt::Icon::Hand); });
    });
}

FolderHold::FolderHold() = default;
// The source is left without a register, so the folder is given back once, by the new holder.
FolderHold::FolderHold(FolderHold&& other) noexcept
    : reg_(std::exchange(other.reg_, nullptr)), own_(std::move(other.own_)) {}
FolderHold& FolderHold::operator=(FolderHold&& other) noexcept {
    if (this != &other) {
        // The old folder goes back before own_ is replaced, because reg_ may point to the register
        // that own_ keeps alive.
        if (reg_) reg_->give_back();
        reg_ = std::exchange(other.reg_, nullptr);
        own_ = std::move(other.own_);
    }
    return *this;
}
FolderHold::~FolderHold() {
    // Runs before the members are destroyed, so a register held in own_ still exists here.
    if (reg_) reg_->give_back();
}

FolderHold take_folder(const std::string& what, const std::string& caption) {
    FolderHold hold;
    st::Register* reg = st::station();
    std::unique_ptr<st::Register> own;
    // A station that did not join this folder at start (another working folder since, a
    // program of its own) joins it for the operation.
    if (!reg || reg->folder() != rt::file::folder_key(kFolder) ||
        (reg->state() != st::State::Joined && reg->state() != st::State::Unsafe)) {
        own = std::make_unique<st::Register>(kFolder, options());
        if (st::State s = own->join(); s == st::State::Busy || s == st::State::Failed) {
            rt::MESSAGE(own->problem() + "|The " + what + " cannot run now.", caption, rt::Icon::Exclamation);
            return hold;
        }
        reg = own.get();
    }
    bool asked = false;
    for (int tries = 0;; ++tries) {
        // Looked at in each round, as the state can change during the wait; once asked is set, the
        // waiting display may be up and is taken down first.
        if (reg->state() == st::State::Unsafe) {
            if (asked) rt::ui::end_waiting();
            rt::MESSAGE(reg->problem() + "|The " + what + " cannot run.", caption, rt::Icon::Hand);
            return hold;
        }
        std::vector<st::Station> present;
        if (reg->take_alone(what, present)) break;
        // None named: a station is joining this very moment, and is named once it is in.
        if (present.empty() && tries < 20) {
            std::this_thread::sleep_for(100ms);
            continue;
        }
        const std::string who = present.empty() ? std::string("another station") : st::describe(present);
        // The question comes once; later rounds only renew the waiting text with the stations
        // still there.
        if (!asked) {
            const std::string text = "The " + what + " needs the data folder to itself, and " + who +
                                     (present.size() > 1 ? " have" : " has") +
                                     " it open.|Close the program there and choose Wait, or Stop the " + what + ".";
            if (rt::MESSAGE(text, caption, rt::Icon::Exclamation, "&Wait|&Stop", 2) != 1) return hold;
            asked = true;
        }
        if (!rt::ui::show_waiting("Waiting for " + who + " to close the data folder...")) {
            rt::ui::end_waiting();
            return hold;
        }
        std::this_thread::sleep_for(500ms);
    }
    if (asked) rt::ui::end_waiting();
    // The hold is filled only here, so every earlier return gives an empty one. Moving own leaves
    // the register at its address, and reg_ stays valid.
    hold.reg_ = reg;
    hold.own_ = std::move(own);
    return hold;
}

}  // namespace routines::stations
