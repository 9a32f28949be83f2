// File repair by name, checkpoint records and moving a record within its group.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/abc/ini/ini.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/ui/message.h"
#include "routines/utilclasses/filerepair.h"
#include "tests/utilclasses/scratch.h"

namespace fs = std::filesystem;

// Runs the repair, sequence and checkpoint classes against a real keyed data file in a scratch
// folder. The fixture opens the file, adds four records through the shared buffer rec and catches
// message boxes in shown. Tests that move records work through that open file, while the repair
// tests close it first and hand it over under a name. Results are read back by order(), which
// opens the file a second time with a buffer of its own, so rec still holds what the call under
// test left in it.
#define ORDER_FIELDS(F) F(RecordNo, Long, 0) F(Grp, String, 4) F(Seq, Long, 0) F(Text, String, 10)
RT_RECORD(OrderRec, ORDER_FIELDS)

namespace {

rt::file::KeyDecl key(std::string label, std::vector<rt::file::KeyComponent> comps, bool dup, int autoc = 0) {
    rt::file::KeyDecl k;
    k.label = std::move(label);
    k.components = std::move(comps);
    k.dup = dup;
    k.auto_component = autoc;
    return k;
}

// Built once and returned by reference, because the key constant below keeps its address; a
// declaration returned by value would leave that pointer dangling.
const rt::file::FileDecl& order_decl() {
    static const auto d = [] {
        rt::file::FileDecl d;
        d.label = "ORDERS";
        d.prefix = "ORD";
        d.path = "data\\Orders.tps";
        d.kit_name = "Orders";
        d.version = 1;
        d.keys = {key("ORD:RecordNo_Key", {{"RecordNo"}}, false, 1), key("ORD:GrpSeq_Key", {{"Grp"}, {"Seq"}}, false)};
        rt::file::bind_record<OrderRec>(d);
        return d;
    }();
    return d;
}
// The 1 counts from zero, so it means the second entry of d.keys. Changing the order of that list
// would silently sort and look up by RecordNo instead.
const rt::file::Key ORD_GrpSeq_Key{&order_decl(), 1};

class FileRepair : public ::testing::Test {
protected:
    // Declaration order matters here: dir refers into folder, settings is built from dir, and file
    // is given the address of rec, so each has to come after what it uses.
    scratch::Folder folder{"filerepair"};
    const fs::path& dir = folder.path;
    scratch::SettingsIn settings{dir};
    scratch::Messages messages;
    std::vector<rt::MessageRequest>& shown = messages.shown;
    OrderRec rec;
    std::unique_ptr<rt::file::File> file;

    void SetUp() override {
        file = std::make_unique<rt::file::File>(order_decl(), &rec);
        rt::file::OPEN(*file);
        int no = 0;
        for (auto [g, s] : std::vector<std::pair<const char*, int>>{{"A", 1}, {"A", 2}, {"A", 3}, {"B", 1}}) {
            // Clears the buffer so that no field carries over from the record added before.
            rec = {};
            rec.RecordNo = ++no;
            rec.Grp = g;
            rec.Seq = s;
            // Text spells the place a record was first given, such as A2. After a move, Grp and
            // Seq tell where the record is now and Text tells which one it was.
            rec.Text = std::string(g) + std::to_string(s);
            rt::file::ADD(*file);
            ASSERT_EQ(rt::ERRORCODE(), 0);
        }
    }
    // Runs before the members are destroyed, so the file object goes while its buffer and the
    // scratch folder still exist.
    void TearDown() override { file.reset(); }
    // The Text of each record in key order.
    std::vector<std::string> order() {
        std::vector<std::string> out;
        OrderRec r;
        rt::file::File f(order_decl(), &r);
        rt::file::OPEN(f);
        // Starts at the front of the group and sequence key; NEXT then walks it until it sets an
        // error code, which ends the loop. An entry such as A1=A2 reads as place A1 holding the
        // record first written as A2.
        rt::file::SET(f, ORD_GrpSeq_Key);
        while (rt::file::NEXT(f), !rt::ERRORCODE()) out.push_back(r.Grp + std::to_string(r.Seq) + "=" + r.Text);
        return out;
    }
    // Looks a record up by filling both key fields in rec first. A failed ASSERT leaves only this
    // helper, so the calling test would carry on with whatever rec holds.
    void read(const char* grp, int seq) {
        rec.Grp = grp;
        rec.Seq = seq;
        rt::file::GET(*file, ORD_GrpSeq_Key);
        ASSERT_EQ(rt::ERRORCODE(), 0);
    }
};

TEST_F(FileRepair, SequenceSwapsWithTheNeighbourInItsGroup) {
    VSTDFILEMANAGER fm;
    fm.Init(*file, nullptr);
    read("A", 2);
    // Direction 1 moves toward the front and 2 toward the end. The result is 0 when the two
    // records changed places and 1 when there was no neighbour in the group.
    EXPECT_EQ(fm.SEQUENCE(1, ORD_GrpSeq_Key), 0);
    EXPECT_EQ(rec.Text, "A2");  // the moved record, with its new place
    EXPECT_EQ(rec.Seq, 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"A1=A2", "A2=A1", "A3=A3", "B1=B1"}));

    read("A", 2);  // now the record first written as A1
    // Second place holds A1 after the first swap, so moving it down exchanges it with A3 and gives
    // A2, A3, A1.
    EXPECT_EQ(fm.SEQUENCE(2, ORD_GrpSeq_Key), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"A1=A2", "A2=A3", "A3=A1", "B1=B1"}));

    read("B", 1);  // first of its group: the previous record is another group's
    EXPECT_EQ(fm.SEQUENCE(1, ORD_GrpSeq_Key), 1);
    EXPECT_EQ(rec.Text, "B1");
    read("A", 3);  // last of its group
    // The next record in key order is B1, which belongs to another group, so nothing moves.
    EXPECT_EQ(fm.SEQUENCE(2, ORD_GrpSeq_Key), 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"A1=A2", "A2=A3", "A3=A1", "B1=B1"}));
    fm.Kill();
}

TEST_F(FileRepair, OperationsByName) {
    rt::file::CLOSE(*file);
    FILEREPAIRCLASS r;
    r.INIT();
    r.ADDFILE(*file, "Orders");
    // A name that was never added gives -1 without a message box, as the empty shown list confirms
    // further down. The next call shows that names match in either case.
    EXPECT_EQ(r.PACK("Nothing"), -1);
    EXPECT_EQ(r.PACK("orders"), 0);
    EXPECT_EQ(r.BUILD("Orders"), 0);
    EXPECT_EQ(r.RELEASE("Orders"), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(order().size(), 4u);
    r.KILL();
    EXPECT_EQ(r.Q, nullptr);
}

TEST_F(FileRepair, FileThatCannotBeOpenedIsReported) {
    rt::file::CLOSE(*file);
    // Replaces the whole data file with plain text so that opening it fails. The handle was closed
    // first, and the path comes from the file object, so it is the same file that PACK will try.
    std::ofstream(file->disk_path(), std::ios::trunc) << "this is not a data file, not at all, no";
    FILEREPAIRCLASS r;
    r.ADDFILE(*file, "Orders");
    EXPECT_EQ(r.PACK("Orders"), -1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Error");
    // Comparing rfind from position 0 with 0 checks only how the text begins; the error wording
    // after it is left open.
    EXPECT_EQ(shown[0].text.rfind("Cannot open Orders for Pack operation.  Error: ", 0), 0u);
}

TEST_F(FileRepair, RepairRunsTheProgramWithAnArgumentList) {
    rt::file::CLOSE(*file);
    const fs::path script = dir / "fake repair";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" << (dir / "args").string()
                          << "\"\nexit 3\n";
    fs::permissions(script, fs::perms::owner_all);
    // The program path is static and shared by every object of the class, so it is put back before
    // the test ends.
    const std::string saved = FILEREPAIRCLASS::repair_program;
    FILEREPAIRCLASS::repair_program = script.string();
    FILEREPAIRCLASS r;
    file->set_name("data/Orders; rm -rf x.tps");
    r.ADDFILE(*file, "Orders");
    EXPECT_EQ(r.REPAIR("Orders"), 3);
    // A program that cannot be started gives -1, which sets it apart from the exit code 3 above.
    FILEREPAIRCLASS::repair_program = dir / "no such program";
    EXPECT_EQ(r.REPAIR("Orders"), -1);
    FILEREPAIRCLASS::repair_program = saved;
    std::ifstream f(dir / "args");
    std::string args((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(args, "[data/Orders; rm -rf x.tps]\n[/E:vsRepair.TPS]\n[/K]\n");
    // The script writes nothing but args, so this file must have come from REPAIR itself.
    EXPECT_TRUE(fs::exists(dir / "vsRepair.TPS"));
    EXPECT_EQ(file->name(), "data/Orders; rm -rf x.tps");
}

TEST_F(FileRepair, CheckpointRecordsWhetherAFileIsOpen) {
    DEBUGFILESCLASS d;
    d.INIT("debugfiles.ini", "MyProc");
    EXPECT_EQ(d.SECT, "Init");
    d.CHECKFILESTATE(*file);
    d.SETSECTION("After");
    rt::file::CLOSE(*file);
    d.CHECKFILESTATE(*file);
    abc::INIClass ini;
    ini.Init("debugfiles.ini");
    // Each entry is named after the file and the section current at the time. Changing the section
    // between the two checks keeps the second from overwriting the first.
    EXPECT_EQ(ini.Fetch("MyProc", file->name() + " - Init"), "Open");
    EXPECT_EQ(ini.Fetch("MyProc", file->name() + " - After"), "Closed");
}

}  // namespace
