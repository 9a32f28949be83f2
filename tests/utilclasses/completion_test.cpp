// Entry completion from a list and from a data file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/abc/data/file_manager.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/ui/window.h"
#include "routines/utilclasses/completion.h"
#include "tests/utilclasses/scratch.h"

namespace fs = std::filesystem;
using namespace rt::ui;

// Feeds strokes to an entry and checks what completion adds, first with candidates from a vector,
// then with candidates read from a data file through a key. The helper below sets the text and
// caret and then reports the stroke, so one call stands for one stroke. ECON tells whether
// completion is armed: the tests set it to 1 to begin with, and a stroke without a match sets it
// to 0. The record declared here gives the file test its fields.
#define NAMES_FIELDS(F) F(RecordNo, Long, 0) F(Name, String, 20)
RT_RECORD(NameRec, NAMES_FIELDS)

namespace {

// Types text into the entry as a person would: the caret after it, then the key stroke reported.
void type(Window& w, int entry, ENTRYCOMPLETIONCLASS& c, const std::string& text) {
    w.change(entry, text);
    // Caret positions count from 1, so after "Jo" the caret is at 3; a sel_end of 0 means that
    // nothing is selected.
    w.edit(entry)->sel_start = int(text.size()) + 1;
    w.edit(entry)->sel_end = 0;
    c.TAKENEWSELECTION(entry);
}

TEST(EntryCompletion, FromAList) {
    Window w("Names");
    std::string name;
    int entry = w.add(ControlKind::Entry, "?Name");
    // Ties the variable to the entry, which is why name holds "Johnson" further down without being
    // assigned here.
    w.use(entry, name);
    std::vector<std::string> names{"Jones", "Johnson", "Miller", "Sm?th*"};
    ENTRYCOMPLETIONCLASS c;
    c.INIT(w, name, entry, names, 0);
    c.ECON = 1;  // reached with Tab
    type(w, entry, c, "J");
    EXPECT_EQ(w.contents(entry), "Jones");
    // Only the added part, "ones" at 2 to 5, is selected, so the next typed character would
    // replace it.
    EXPECT_EQ(w.control(entry)->sel_start, 2);
    EXPECT_EQ(w.control(entry)->sel_end, 5);
    type(w, entry, c, "Jo");
    // Both "Jones" and "Johnson" begin with "Jo"; the earlier one in the list wins, not the first
    // in alphabetical order.
    EXPECT_EQ(w.contents(entry), "Jones");
    EXPECT_EQ(w.control(entry)->sel_start, 3);
    type(w, entry, c, "Joh");
    EXPECT_EQ(w.contents(entry), "Johnson");
    EXPECT_EQ(name, "Johnson");

    type(w, entry, c, "Jx");  // nothing begins so: disarmed
    EXPECT_EQ(c.ECON, 0);
    type(w, entry, c, "Jxy");  // re-arms only
    EXPECT_EQ(w.contents(entry), "Jxy");
    type(w, entry, c, "M");
    EXPECT_EQ(w.contents(entry), "Miller");
    // The result is a position counted from 1, with 0 for no match. In "Sm?th*" the ? stands for
    // the y and the * for the final e.
    EXPECT_EQ(c.GETQUEUEMATCH("Smythe"), 4);  // a candidate read as a pattern
    EXPECT_EQ(c.GETQUEUEMATCH("Zed"), 0);
}

class FileCompletion : public ::testing::Test {
protected:
    scratch::Folder folder{"completion"};
};

TEST_F(FileCompletion, FromADataFileInKeyOrderAndValidated) {
    // The file and name_key both refer to this declaration, so it is static and outlives them.
    static const auto decl = [] {
        rt::file::FileDecl d;
        d.label = "NAMES";
        d.prefix = "NAM";
        d.path = "data\\Names.tps";
        d.kit_name = "Names";
        d.version = 1;
        rt::file::KeyDecl k;
        k.label = "NAM:Name_Key";
        k.components = {{"Name"}};
        k.dup = true;
        d.keys = {k};
        rt::file::bind_record<NameRec>(d);
        return d;
    }();
    // The 0 is the index into decl.keys, which has the one key on Name.
    const rt::file::Key name_key{&decl, 0};
    NameRec rec;
    rt::file::File f(decl, &rec);
    rt::file::OPEN(f);
    int no = 0;
    for (const char* n : {"Miller", "Johnson", "Jones"}) {
        rec.RecordNo = ++no;
        rec.Name = n;
        rt::file::ADD(f);
        ASSERT_EQ(rt::ERRORCODE(), 0);
    }
    abc::FileManager fm;
    fm.Init(f, nullptr);
    Window w("Names");
    std::string name;
    int entry = w.add(ControlKind::Entry, "?Name");
    w.use(entry, name);
    ENTRYCOMPLETIONCLASS c;
    c.INIT(w, name, entry, rec.Name, 1, fm, name_key);
    c.ECON = 1;
    type(w, entry, c, "jo");
    // The match ignores case, and the entry takes the stored spelling. "Johnson" sorts before
    // "Jones" because h comes before n.
    EXPECT_EQ(w.contents(entry), "Johnson");  // first in key order

    w.change(entry, "Zebra");
    c.TAKEACCEPTED();  // no key value begins so: cleared
    EXPECT_EQ(name, "");
    w.change(entry, "Mil");
    c.TAKEACCEPTED();
    // "Mil" begins the key value "Miller", which is enough to be kept; it is left as typed and not
    // completed.
    EXPECT_EQ(name, "Mil");
    fm.Kill();
}

}  // namespace
