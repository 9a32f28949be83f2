// Shell file operations in a scratch folder, with a trash folder of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "routines/utilclasses/shellfileops.h"
#include "tests/utilclasses/scratch.h"

namespace fs = std::filesystem;
using Op = SYSSHFILEOPCLASS;

namespace {

class ShellFileOps : public ::testing::Test {
protected:
    scratch::Folder folder{"shellops"};
    // Refers into `folder`, so it has to be declared after it.
    const fs::path& dir = folder.path;
    void SetUp() override {
        // Names without a path in the tests resolve in "work", while the trash goes to "share"
        // beside it, so a deleted file and its trashed copy never share a folder.
        fs::create_directories(dir / "work");
        ::setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
        fs::current_path(dir / "work");
    }
    // Runs before the `folder` member is destroyed, and that member then leaves "work" and deletes
    // the whole tree.
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }
    static void write(const fs::path& p, const std::string& s) { std::ofstream(p) << s; }
    static std::string read(const fs::path& p) {
        std::ifstream f(p);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(ShellFileOps, InitFlags) {
    Op a, b;
    a.INIT(0);
    b.INIT(1);
    EXPECT_EQ(a.FILEOP.FFLAGS, 1744u);
    // INIT(1) adds 8 to the flags of INIT(0): 1744 + 8 = 1752. With that bit a copy onto a taken
    // name gets a new name, as CopyMoveAndRename shows.
    EXPECT_EQ(b.FILEOP.FFLAGS, 1752u);
    // The length is given because a plain literal would end at the first zero: three characters
    // and two zeros make 5.
    EXPECT_EQ(a.SOURCE, std::string("*.*\0\0", 5));
}

TEST_F(ShellFileOps, ListsBecomeZeroSeparatedNames) {
    for (const char* n : {"a", "b", "c"}) write(n, n);
    fs::create_directory("out");
    Op op;
    EXPECT_EQ(op.COPY("a;b|c", "out"), 0);
    // Both separators work alike. Each name ends in a zero and one more closes the list: 3 letters
    // + 3 zeros + 1 = 7.
    EXPECT_EQ(op.SOURCE, std::string("a\0b\0c\0\0", 7));
    EXPECT_EQ(read("out/b"), "b");

    std::string list = "x| y; z   ";
    Op::CONVERTMULTI(list);
    // The blanks after the separators are dropped and the text is filled up again to its old
    // length: 5 characters of names and 5 blanks make the 10 it had.
    EXPECT_EQ(list, std::string("x\0y\0z", 5) + std::string(5, ' '));
    std::string one = "data.txt";
    Op::CONVERTMULTI(one);
    EXPECT_EQ(one, (dir / "work" / "data.txt").string());  // the long form in the current folder
    std::string mask = "*.txt";
    Op::CONVERTMULTI(mask);
    // A mask is not turned into a full path as the single name above was.
    EXPECT_EQ(mask, "*.txt");
}

TEST_F(ShellFileOps, CopyMoveAndRename) {
    write("r.txt", "one");
    write("s.txt", "two");
    Op op;
    EXPECT_EQ(op.COPY("*.txt", "copies\\"), 0);  // the folder made as needed
    EXPECT_EQ(read("copies/r.txt"), "one");
    EXPECT_EQ(read("copies/s.txt"), "two");
    EXPECT_EQ(op.COPY("r.txt", "copies/r.txt"), 0);  // replaced without asking

    Op renaming;
    renaming.INIT(1);
    EXPECT_EQ(renaming.COPY("r.txt", "copies"), 0);
    // The name is taken by the earlier copy, so a number goes before the extension and the old
    // file stays.
    EXPECT_EQ(read("copies/r (2).txt"), "one");

    EXPECT_EQ(op.MOVE("s.txt", "moved.txt"), 0);
    EXPECT_FALSE(fs::exists("s.txt"));
    EXPECT_EQ(read("moved.txt"), "two");
    EXPECT_EQ(op.RENAME("moved.txt", "renamed.txt"), 0);
    EXPECT_EQ(read("renamed.txt"), "two");
    EXPECT_EQ(op.RENAME("renamed.txt", "r.txt"), 80);  // the new name is taken
    // A plain name that is missing gives 2, while a mask that matches nothing gives 1223.
    EXPECT_EQ(op.COPY("missing.txt", "x.txt"), 2);
    EXPECT_EQ(op.COPY("*.none", "x"), 1223);
}

TEST_F(ShellFileOps, DeleteForGoodOrIntoTheTrash) {
    write("gone.txt", "g");
    write("kept.txt", "k");
    Op op;
    EXPECT_EQ(op.DELETE("gone.txt", 0), 0);
    EXPECT_FALSE(fs::exists("gone.txt"));
    EXPECT_EQ(op.FILEOP.FFLAGS & Op::FOF_ALLOWUNDO, 0u);  // stays cleared for the next operation
    EXPECT_FALSE(fs::exists(dir / "share/Trash/files/gone.txt"));

    EXPECT_EQ(op.RECYCLE("kept.txt"), 0);
    // RECYCLE sets the undo bit again after DELETE with 0 had cleared it on the same object.
    EXPECT_NE(op.FILEOP.FFLAGS & Op::FOF_ALLOWUNDO, 0u);
    EXPECT_FALSE(fs::exists("kept.txt"));
    EXPECT_EQ(read(dir / "share/Trash/files/kept.txt"), "k");
    std::string info = read(dir / "share/Trash/info/kept.txt.trashinfo");
    // rfind from position 0 tests only the beginning, so the changing date after "DeletionDate="
    // is left out of the comparison.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + (dir / "work" / "kept.txt").string() + "\nDeletionDate=", 0), 0u);

    write("kept.txt", "again");  // a second item of the same name
    EXPECT_EQ(op.RECYCLE("kept.txt"), 0);
    // The number goes after the whole name, and the info file carries the same one, so the pair
    // stays matched.
    EXPECT_EQ(read(dir / "share/Trash/files/kept.txt.2"), "again");
    EXPECT_TRUE(fs::exists(dir / "share/Trash/info/kept.txt.2.trashinfo"));
    // The file has already been moved to the trash, so there is nothing left to recycle.
    EXPECT_EQ(op.RECYCLE("kept.txt"), 2);
}

TEST_F(ShellFileOps, FolderDialogCancelledLeavesTheFolder) {
    Op op;
    // Hides the fixture's `folder` on purpose of the call only: the dialog takes a string and
    // would write its choice there.
    std::string folder = "/start";
    op.FOLDERDIALOG("Pick", folder, 1);  // no presenter: cancelled
    EXPECT_EQ(folder, "/start");
    EXPECT_EQ(op.GETFOLDER("Pick"), "");
}

}  // namespace
