/*
 * Declares the demonstration file and gives each thread its own record buffer, file object and
 * managers, built at first use. The accessors DEM, DEMO, ACCESS_DEMO and RELATE_DEMO all reach
 * into that one per-thread object, while the declaration and its path are shared by all threads.
 * The path therefore has to be set before a thread opens the file.
 */
#include <memory>
#include <mutex>

#include "platform/demo/demo.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"

namespace demo {
namespace fs = rt::file;

namespace {
std::string g_path = "demo/Demo.tps";

fs::FileDecl make_decl() {
    fs::FileDecl d;
    d.label = "DEMO";
    d.prefix = "DEM";
    d.path = g_path;
    d.kit_name = "Demo";
    d.version = 1;
    fs::bind_record<DemoRecord>(d);
    // The position in this list is the index that demo_key takes, so entries must not be
    // reordered. The flag beside a field name is true for the descending keys.
    d.keys = {
        {"DEM:RecordNo_Key", {{"RecordNo", false}}, true, false, false, true, 1},
        {"DEM:Code_Key", {{"Code", false}}, true, true, false, false, 0},
        {"DEM:CodeR_Key", {{"Code", true}}, true, true, false, false, 0},
        {"DEM:Name_Key", {{"Name", false}}, true, true, true, false, 0},
        {"DEM:NameR_Key", {{"Name", true}}, true, true, true, false, 0},
    };
    return d;
}

struct ThreadData {
    DemoRecord rec;
    std::unique_ptr<fs::File> file;
    abc::FileManager access;
    abc::RelationManager relate;
    int request = 0, response = 0;
    ThreadData() {
        // The file works on `rec`, so filling DEM() and then calling ADD writes that record.
        file = std::make_unique<fs::File>(demo_decl(), &rec);
        access.Init(*file, nullptr);
        relate.Init(&access, false);
    }
    ~ThreadData() {
        // Taken down in the reverse of the order of Init, because the relation manager refers to
        // the file manager.
        relate.Kill();
        access.Kill();
    }
};
thread_local std::unique_ptr<ThreadData> t_data;
// Creates the thread's data at the first call; later calls on the same thread return the same
// object.
ThreadData& data() {
    if (!t_data) t_data = std::make_unique<ThreadData>();
    return *t_data;
}
}  // namespace

const fs::FileDecl& demo_decl() {
    static const fs::FileDecl d = make_decl();
    return d;
}

fs::Key demo_key(int index) { return fs::Key{&demo_decl(), index}; }

DemoRecord& DEM() { return data().rec; }
fs::File& DEMO() { return *data().file; }
abc::FileManager& ACCESS_DEMO() { return data().access; }
abc::RelationManager& RELATE_DEMO() { return data().relate; }
int& request() { return data().request; }
int& response() { return data().response; }

void set_path(const std::string& path) {
    g_path = path;
    // The declaration is built once from g_path, so changing g_path alone would have no effect
    // after that.
    const_cast<fs::FileDecl&>(demo_decl()).path = path;  // before any thread opened it
}
const std::string& path() { return g_path; }

void make_sample(int count) {
    static const char* names[] = {"Abbott", "Baker", "Carter", "Dunn", "Ellis", "Foster", "Grant", "Hughes",
                                  "Irwin", "Jones", "Klein", "Lopez", "Moore", "Nolan", "Owens", "Price"};
    static const char* cities[] = {"Leeds", "York", "Bath", "Derby", "Ely"};
    fs::File& f = DEMO();
    fs::OPEN(f);
    if (rt::ERRORCODE()) return;
    // Existing records are left alone, so repeated calls do not add duplicates.
    if (fs::RECORDS(f) == 0) {
        fs::STREAM(f);
        DemoRecord& r = DEM();
        for (int i = 1; i <= count; ++i) {
            r = DemoRecord{};
            r.RecordNo = i;
            char code[16];
            std::snprintf(code, sizeof code, "C%06d", i);
            r.Code = code;
            // The values follow from i, so each run makes the same data. Record 1 is "Hughes 1" in
            // York with 37.5 and active; record 9 has the amount -9, which the browse shows in its
            // colours for negatives.
            r.Name = std::string(names[(i * 7) % 16]) + " " + std::to_string(i);
            r.City = cities[i % 5];
            r.Amount = (i % 9 == 0) ? -double(i % 50) : double((i * 37) % 1000) + 0.5;
            r.Active = i % 3 != 0;
            fs::ADD(f);
        }
        fs::FLUSH(f);
    }
    fs::CLOSE(f);
}

void register_procedures() {
    rt::register_procedure({"WIN:DEMO", "Demonstration", "Every control", WIN_DEMO});
    rt::register_procedure({"BRW:DEMO", "Demonstration", "Demonstration browse", BRW_DEMO});
    rt::register_procedure({"UPD:DEMO", "", "Demonstration form", UPD_DEMO});
}

namespace {
// The comma expression discards the void call and yields true, so registration runs during static
// initialisation.
const bool registered = (register_procedures(), true);
}

}  // namespace demo
