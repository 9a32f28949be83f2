/*
 * Runs upkeep on listed data files, logs whether a file is open, and swaps neighbouring records in
 * a key's order. The upkeep list is filled through ADDFILE; PACK, BUILD, REPAIR and RELEASE then
 * go through operate, which finds the entry by name, takes the file exclusively and does the one
 * job. Repair hands the closed file to an outside program and waits for it. The swap in SEQUENCE
 * works through the file manager's buffer, with SaveFile and RestoreFile switching between the two
 * records inside a transaction.
 */
#include "routines/utilclasses/filerepair.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/abc/data/transaction.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "platform/rt/ui/window.h"

extern char** environ;

namespace {

constexpr int kExclusive = rt::file::mode::ReadWrite | rt::file::mode::DenyAll;  // 18

// The "File Repair" window: what is being worked on, shown while the operation runs.
struct RepairWindow {
    rt::ui::Window w;
    int name = 0;
    RepairWindow(const std::string& caption) : w(caption) {
        w.add(rt::ui::ControlKind::String, "?BUILDSTR", "Working");
        name = w.add(rt::ui::ControlKind::String, "?NAME", "");
        w.add(rt::ui::ControlKind::Progress, "?COUNTER");
        w.set_range(w.feq("?COUNTER"), 0, 100);
        w.open();
    }
    ~RepairWindow() { w.close(); }
    void show(const std::string& text) {
        w.set_text(name, text);
        w.flush();
    }
};

// Reads rt::ERROR() when called, so operate calls it before CLOSE, which could replace the error.
void cannot(const std::string& what, const std::string& fd, const std::string& op) {
    rt::MESSAGE(what + rt::CLIP(fd) + " for " + op + " operation.  Error: " + rt::CLIP(rt::ERROR()) + ".", "Error",
                rt::Icon::Asterisk, rt::Button::Ok);
}

}  // namespace

std::string FILEREPAIRCLASS::repair_program = "tpsfix";

int32_t FILEREPAIRCLASS::run_and_wait(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    // posix_spawnp wants char* entries with a null at the end; the pointers stay valid because
    // argv outlives the call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait with EINTR while the child still runs, so the wait is taken
    // up again.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void FILEREPAIRCLASS::INIT(int32_t) {
    Q = std::make_unique<std::vector<FILEREPAIR_ENTRY>>();
    const int own = rt::THREAD();
    for (int t = 2; t <= 64; ++t)
        if (t != own) rt::POST(rt::Event::CloseWindow, 0, t);
}

void FILEREPAIRCLASS::ADDFILE(rt::file::File& file, std::string_view name) {
    if (!Q) Q = std::make_unique<std::vector<FILEREPAIR_ENTRY>>();
    FILEREPAIR_ENTRY e{&file, std::string(name)};
    // Keeps the list ordered by FD; an equal name goes after those already there, so operate,
    // which takes the first match, finds the earlier one. The entry holds a pointer, so the File
    // must outlive the list.
    auto at = std::upper_bound(Q->begin(), Q->end(), e, [](const auto& a, const auto& b) { return a.FD < b.FD; });
    Q->insert(at, std::move(e));
}

int32_t FILEREPAIRCLASS::operate(const std::string& op, std::string_view name) {
    RepairWindow win(op + " " + rt::CLIP(name));
    FILEREPAIR_ENTRY* entry = nullptr;
    if (Q)
        for (auto& e : *Q)
            if (rt::equal_nocase(e.FD, name)) {
                entry = &e;
                break;
            }
    if (!entry) return -1;
    rt::file::File& f = *entry->F;
    win.show(f.name());
    // An open file would keep the mode it was opened with, so it is closed and opened again for
    // exclusive use.
    if (f.is_open()) rt::file::CLOSE(f);
    rt::file::OPEN(f, kExclusive);
    // Invalid keys do not stop the work, since Build is the operation that makes them anew.
    if (rt::ERRORCODE() && rt::ERRORCODE() != rt::err::InvalidKeyFile) {
        cannot("Cannot open ", entry->FD, op);
        rt::file::CLOSE(f);
        return -1;
    }
    int32_t result = 0;
    if (op == "Pack") {
        rt::file::CLOSE(f);
        rt::file::PACK(f);
    } else if (op == "Build") {
        // The engine rebuilds every key in one pass; the window names the file meanwhile.
        rt::file::BUILD(f);
        win.show(f.name());
    } else if (op == "Repair") {
        std::string file_name = rt::CLIP(f.name());
        rt::file::CLOSE(f);
        if (file_name.empty()) return -1;
        // An empty file of the same structure is the repair program's example.
        f.set_name("vsRepair.TPS");
        // CREATE makes its empty file under the name set just above; under the old name it would
        // overwrite the data to be repaired. The name is put back before the program starts.
        rt::file::CREATE(f);
        f.set_name(file_name);
        return run_and_wait({repair_program, file_name, "/E:vsRepair.TPS", "/K"});
    } else if (op == "Release") {
        // Reading every record under exclusive use shows that nothing is held any more.
        rt::file::SET(f);
        while (rt::file::NEXT(f), !rt::ERRORCODE()) {
        }
        // Running off the end is the normal way out of the loop; another error is reported.
        if (rt::ERRORCODE() != rt::err::RecordNotAvailable) cannot("Cannot retrieve record in ", entry->FD, op);
    }
    rt::file::CLOSE(f);
    return result;
}

void DEBUGFILESCLASS::INIT(std::string_view ini_file, std::string_view section) {
    INIFILENAME = std::string(ini_file);
    PROC = std::string(section);
    SECT = "Init";
}

void DEBUGFILESCLASS::CHECKFILESTATE(rt::file::File& file) {
    std::string state = "Open";
    if (!file.is_open()) state = "Closed";
    else {
        rt::file::SET(file);
        if (rt::ERRORCODE()) state = "Closed";
    }
    abc::INIClass ini;
    ini.Init(INIFILENAME);
    ini.Update(rt::CLIP(PROC), rt::CLIP(file.name()) + " - " + rt::CLIP(SECT), state);
}

namespace {

// A key component's field in a record buffer, read and written as a number or a text.
struct Component {
    const rt::file::FieldDecl* field = nullptr;
    void* at(void* record) const { return field->address(record); }
    double number(void* record) const {
        switch (field->type) {
        case rt::file::FieldType::Byte: return *static_cast<uint8_t*>(at(record));
        case rt::file::FieldType::Short: return *static_cast<int16_t*>(at(record));
        case rt::file::FieldType::Long: return *static_cast<int32_t*>(at(record));
        case rt::file::FieldType::Real: return *static_cast<double*>(at(record));
        // The leading 0 lets an empty text, or one like abc, read as 0 where std::stod alone would
        // throw; 12 becomes 012 and still reads as 12.
        default: return std::stod("0" + *static_cast<std::string*>(at(record)));
        }
    }
    std::string text(void* record) const {
        if (field->type == rt::file::FieldType::String || field->type == rt::file::FieldType::CString)
            return rt::CLIP(*static_cast<std::string*>(at(record)));
        return std::to_string(number(record));
    }
    void set(void* record, double v) const {
        switch (field->type) {
        case rt::file::FieldType::Byte: *static_cast<uint8_t*>(at(record)) = uint8_t(v); break;
        case rt::file::FieldType::Short: *static_cast<int16_t*>(at(record)) = int16_t(v); break;
        case rt::file::FieldType::Long: *static_cast<int32_t*>(at(record)) = int32_t(v); break;
        case rt::file::FieldType::Real: *static_cast<double*>(at(record)) = v; break;
        default: *static_cast<std::string*>(at(record)) = std::to_string(int64_t(v)); break;
        }
    }
    // A parking value near the top of the range: 252 for a Byte, 32764 for a Short, 2147483644 for
    // the other types, texts included.
    double highest_less_3() const {
        switch (field->type) {
        case rt::file::FieldType::Byte: return 255 - 3;
        case rt::file::FieldType::Short: return 32767 - 3;
        default: return double(std::numeric_limits<int32_t>::max()) - 3;
        }
    }
};

}  // namespace

// With last components 5 (current) and 6 (neighbour) in a Long, the neighbour goes to 2147483644,
// the current record to 6, then the neighbour to 5. The detour keeps the two records from holding
// the same key value in between, which a unique key would refuse.
uint8_t VSTDFILEMANAGER::SEQUENCE(int16_t direction, const rt::file::Key& key) {
    using abc::Level;
    void* buf = Buffer();
    int s0 = SaveFile();
    std::vector<Component> comps;
    std::vector<std::string> kept;
    for (int n = 1; n <= GetComponents(key); ++n) {
        comps.push_back({GetField(key, n)});
        kept.push_back(comps.back().text(buf));
    }
    if (comps.empty()) {
        RestoreFile(s0);
        return 1;
    }
    const double current_last = comps.back().number(buf);
    auto fail = [&](int s, uint8_t result) {
        RestoreFile(s);
        return result;
    };

    // The neighbour in key order. Without a current record there is nothing to move.
    const rt::file::Position pos = rt::file::POSITION(file());
    if (pos == 0) return fail(s0, uint8_t(Level::Notify));
    rt::file::RESET(file(), key, pos);
    Level lvl = Level::Benign;
    if (direction == 1) {
        lvl = TryPrevious();
    } else if ((lvl = TryNext()) == Level::Benign) {
        // Going forward, the first read gives the record at pos itself, so a second one is needed
        // to reach the neighbour.
        lvl = TryNext();
    }
    if (lvl != Level::Benign) return fail(s0, uint8_t(lvl));
    // The components before the last form the group; a difference in one of them means the current
    // record already stands at the edge of its group.
    for (size_t i = 0; i + 1 < comps.size(); ++i)
        if (comps[i].text(buf) != kept[i]) return fail(s0, 1);

    // A move that cannot be written whole is not written at all.
    abc::Transaction tx(nullptr, {&file()});
    if (!tx) return fail(s0, uint8_t(Level::Notify));
    const double m = comps.back().number(buf);
    comps.back().set(buf, comps.back().highest_less_3());
    if ((lvl = TryUpdate()) != Level::Benign) return fail(s0, uint8_t(lvl));
    // s1 keeps the parked neighbour while s0 brings the current record back into the buffer for
    // its own update.
    int s1 = SaveFile();
    RestoreFile(s0);
    comps.back().set(buf, m);
    if ((lvl = TryUpdate()) != Level::Benign) {
        RestoreFile(s1, false);
        s0 = SaveFile();
        return fail(s0, uint8_t(lvl));
    }
    // Saved again with its new value, so the last RestoreFile leaves the moved record in the
    // buffer.
    s0 = SaveFile();
    RestoreFile(s1);
    comps.back().set(buf, current_last);
    if ((lvl = Update()) != Level::Benign) return fail(s0, uint8_t(lvl));
    if (!tx.commit()) return fail(s0, uint8_t(Level::Notify));
    RestoreFile(s0);
    return 0;
}
