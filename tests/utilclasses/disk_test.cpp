// Paths split into their parts, and files and folders handled in a scratch folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "routines/utilclasses/buffer.h"
#include "routines/utilclasses/disk.h"
#include "routines/utilclasses/filecontent.h"
#include "tests/utilclasses/scratch.h"

namespace fs = std::filesystem;

namespace {

// Checks path splitting on plain strings first, then runs the file and folder operations on real
// files. The Disk fixture starts with its scratch folder as the current directory, so the relative
// names in the tests land there. Paths go to the tested classes with backslashes or slashes, while
// the direct checks through std::filesystem use slashes. Failure is reported differently from
// method to method, as false, 0, -1, a null pointer or a nonzero code, so a caller has to know
// which one applies.
TEST(DiskPaths, SplitTable) {
    // Folders keep their closing separator and extensions their dot, so drive, folder, name and
    // extension joined give the path back, except for the blank path. In "C:\\my.dir\\file" the
    // dot comes before the last separator and so starts no extension.
    struct Case {
        const char* path;
        const char *drive, *folder, *name, *ext, *name_ext, *drive_folder;
    } cases[] = {
        {"C:\\data\\Customer.tps", "C:", "\\data\\", "Customer", ".tps", "Customer.tps", "C:\\data\\"},
        {"C:\\data\\Customer", "C:", "\\data\\", "Customer", "", "Customer", "C:\\data\\"},
        {"\\data\\.cfg", "", "\\data\\", "", ".cfg", ".cfg", "\\data\\"},
        {"C:file.txt", "C:", "", "file", ".txt", "file.txt", "C:"},
        {"data/Stock.tps", "", "data/", "Stock", ".tps", "Stock.tps", "data/"},
        {"C:\\my.dir\\file", "C:", "\\my.dir\\", "file", "", "file", "C:\\my.dir\\"},
        {"   ", "", "", "", "", "", ""},
    };
    using D = VSDISKCLASS;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(D::GETFILESPLIT(c.path, 1), c.drive);
        EXPECT_EQ(D::GETFILESPLIT(c.path, 2), c.folder);
        EXPECT_EQ(D::GETFILESPLIT(c.path, 3), c.name);
        EXPECT_EQ(D::GETFILESPLIT(c.path, 4), c.ext);
        EXPECT_EQ(D::GETFILESPLIT(c.path, 5), c.name_ext);
        EXPECT_EQ(D::GETFILESPLIT(c.path, 6), c.drive_folder);
        // A part number beyond 6 gives an empty text, not an error.
        EXPECT_EQ(D::GETFILESPLIT(c.path, 7), "");
    }
    EXPECT_EQ(D::GETFILEEXTONLY("C:\\my.dir\\file"), "dir\\file");  // the text after the last dot
    EXPECT_EQ(D::GETFILEEXTONLY("\"C:\\a b\\x.txt\""), ".txt");
    EXPECT_EQ(D::GETFILENAMEONLY("C:\\data\\"), "");
    EXPECT_EQ(D::GETFILENAMEONLY("\"C:\\a b\\x.txt\""), "x");
    EXPECT_EQ(D::GETFILENAMEONLY("C:\\data\\.cfg"), "");
    // Surrounding quotes are removed before the path is taken apart, so neither one ends up in a
    // part.
    EXPECT_EQ(D::GETFILEPATHONLY("\"C:\\a b\\x.txt\""), "C:\\a b\\");
    EXPECT_EQ(D::GETFILEDRIVEONLY("\"C:\\a b\\x.txt\""), "C:");
}

class Disk : public ::testing::Test {
protected:
    scratch::Folder folder{"disk_test"};
    // Refers into folder, which is therefore declared first.
    const fs::path& dir = folder.path;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the next call looks at it. Binary mode keeps the bytes as given.
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        // The empty braces make the end-of-stream iterator, so the whole file is read.
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(Disk, ExistsSizeAndAttributes) {
    write("empty.txt", "");
    write("five.txt", "12345");
    fs::create_directory("folder");
    EXPECT_EQ(VSDISKCLASS::FILEEXISTS("empty.txt"), 1);  // an empty file exists
    EXPECT_EQ(VSDISKCLASS::FILEEXISTS("folder"), 1);
    EXPECT_EQ(VSDISKCLASS::FILEEXISTS("*.txt"), 1);
    EXPECT_EQ(VSDISKCLASS::FILEEXISTS("missing.txt"), 0);
    EXPECT_EQ(VSDISKCLASS::FILEEXISTS(""), 0);
    EXPECT_EQ(VSDISKCLASS::GETFILESIZE("five.txt"), 5);
    // A missing file and an empty one both give size 0; FILEEXISTS is what tells them apart.
    EXPECT_EQ(VSDISKCLASS::GETFILESIZE("missing.txt"), 0);
    EXPECT_GT(VSDISKCLASS::GETFILEDATE("five.txt"), 0);
    EXPECT_GT(VSDISKCLASS::GETFILETIME("five.txt"), 0);
    EXPECT_EQ(VSDISKCLASS::GETFILEDATE("missing.txt"), 0);

    // In -1 each bit is set, so masking the result for a missing file would make it look read-only
    // and a folder at once. Compare with -1 before testing single bits.
    EXPECT_EQ(VSDISKCLASS::GETATTRIBUTES("missing.txt"), -1);
    EXPECT_EQ(VSDISKCLASS::GETATTRIBUTES("folder") & utilclasses::kAttrFolder, int(utilclasses::kAttrFolder));
    EXPECT_EQ(VSDISKCLASS::GETATTRIBUTES("five.txt") & utilclasses::kAttrReadOnly, 0);
    EXPECT_TRUE(VSDISKCLASS::SETATTRIBUTES("five.txt", utilclasses::kAttrReadOnly));
    EXPECT_EQ(VSDISKCLASS::GETATTRIBUTES("five.txt") & utilclasses::kAttrReadOnly, int(utilclasses::kAttrReadOnly));
    EXPECT_TRUE(VSDISKCLASS::SETATTRIBUTES("five.txt", utilclasses::kAttrNormal));
    EXPECT_EQ(VSDISKCLASS::GETATTRIBUTES("five.txt") & utilclasses::kAttrReadOnly, 0);
    EXPECT_FALSE(VSDISKCLASS::SETATTRIBUTES("missing.txt", 0));
}

TEST_F(Disk, CopyIntoAFolderKeepsTheWholeName) {
    write("report.txt", "body");
    // The closing backslash marks the target as a folder, and the copy goes into it under the
    // source's full name, extension included.
    EXPECT_TRUE(VSDISKCLASS::COPYFILE("report.txt", "out\\deep\\", 0));  // folders made first
    EXPECT_EQ(read("out/deep/report.txt"), "body");

    write("other.txt", "new");
    // With the last argument 0 an existing target makes the copy fail; with 1 it is replaced.
    EXPECT_FALSE(VSDISKCLASS::COPYFILE("other.txt", "out/deep/report.txt", 0));
    EXPECT_EQ(read("out/deep/report.txt"), "body");  // left alone without overwrite
    EXPECT_TRUE(VSDISKCLASS::COPYFILE("other.txt", "out/deep/report.txt", 1));
    EXPECT_EQ(read("out/deep/report.txt"), "new");

    EXPECT_FALSE(VSDISKCLASS::COPYFILE("", "x", 1));
    EXPECT_FALSE(VSDISKCLASS::COPYFILE("missing.txt", "x.txt", 1));
    EXPECT_FALSE(fs::exists("x.txt"));
    // A failed copy leaves neither the target nor a file with the .copying suffix behind.
    EXPECT_FALSE(fs::exists("x.txt.copying"));
}

TEST_F(Disk, MoveRenameAndRemove) {
    write("a.txt", "A");
    EXPECT_EQ(VSDISKCLASS::MOVEFILE("a.txt", "b.txt", 0), 1);
    EXPECT_FALSE(fs::exists("a.txt"));
    EXPECT_EQ(read("b.txt"), "A");
    EXPECT_EQ(VSDISKCLASS::MOVEFILE("missing", "c.txt", 0), 0);
    // RENAMEFILE answers 0 for success, the reverse of MOVEFILE. This call takes b.txt away, so
    // the next one finds no source and answers 1.
    EXPECT_EQ(VSDISKCLASS::RENAMEFILE("b.txt", "c.txt"), 0);
    EXPECT_EQ(VSDISKCLASS::RENAMEFILE("b.txt", "d.txt"), 1);
    EXPECT_EQ(VSDISKCLASS::REMOVEFILE("c.txt"), 1);
    // Removing a file that is not there counts as success, because the wanted state already holds.
    EXPECT_EQ(VSDISKCLASS::REMOVEFILE("never.txt"), 1);
    EXPECT_FALSE(fs::exists("c.txt"));
}

TEST_F(Disk, FoldersAreCreatedWithTheirParentsAndRemovedOnlyWhenEmpty) {
    EXPECT_TRUE(VSDISKCLASS::CREATEFOLDER("a\\b\\c\\"));
    EXPECT_TRUE(fs::is_directory("a/b/c"));
    EXPECT_TRUE(VSDISKCLASS::CREATEFOLDER("a/b"));  // already there
    EXPECT_FALSE(VSDISKCLASS::CREATEFOLDER("   "));
    write("a/b/c/file", "x");
    // A folder with something in it is refused, and its contents stay; once the file is gone the
    // same folder can be removed.
    EXPECT_EQ(VSDISKCLASS::REMOVEFOLDER("a\\b\\c"), 0);
    fs::remove("a/b/c/file");
    EXPECT_EQ(VSDISKCLASS::REMOVEFOLDER("a\\b\\c\\"), 1);
    EXPECT_FALSE(fs::exists("a/b/c"));
    EXPECT_EQ(VSDISKCLASS::REMOVEFOLDER("nowhere"), 1);
    // A missing folder counts as removed, but an empty name is a failure.
    EXPECT_EQ(VSDISKCLASS::REMOVEFOLDER(""), 0);
}

TEST_F(Disk, SaveAndRestorePath) {
    VSDISKCLASS d;
    d.RESTOREPATH();  // nothing saved: nothing happens
    EXPECT_EQ(fs::current_path(), dir);
    d.SAVEPATH();
    fs::create_directory("sub");
    fs::current_path("sub");
    d.RESTOREPATH();
    EXPECT_EQ(fs::current_path(), dir);
    // Restoring also empties the saved path. That is how a second restore knows there is nothing
    // to do, so each SAVEPATH serves one RESTOREPATH.
    EXPECT_TRUE(d.SAVEDPATH.empty());
    fs::current_path("sub");
    d.RESTOREPATH();  // a second restore does nothing
    EXPECT_EQ(fs::current_path(), dir / "sub");
}

// Answers 7 for a file named b.txt.
class Collect : public VSDISKCLASS {
public:
    std::vector<std::string> seen;
    // MULTIFILEOP calls this once for each match. A result other than 0 ends the run and becomes
    // the result of MULTIFILEOP, so 7 shows where it stopped.
    int32_t SINGLEFILEOP(const std::string& path, uint8_t) override {
        seen.push_back(path);
        return path.ends_with("b.txt") ? 7 : 0;
    }
};

TEST_F(Disk, MultiFileOpRunsEachFileAndStopsAtTheFirstFailure) {
    fs::create_directory("in");
    for (const char* n : {"in/a.txt", "in/b.txt", "in/c.txt", "in/d.csv"}) write(n, "x");
    // A folder whose name fits the pattern, to show whether folders are passed on too.
    fs::create_directory("in/dir.txt");
    Collect c;
    EXPECT_EQ(c.MULTIFILEOP("in\\*.txt", 0, 0), 7);
    EXPECT_EQ(c.seen, (std::vector<std::string>{"in\\a.txt", "in\\b.txt"}));
    Collect folders;
    EXPECT_EQ(folders.MULTIFILEOP("in/*", 1, 0), 7);
    EXPECT_EQ(folders.seen, (std::vector<std::string>{"in/a.txt", "in/b.txt"}));
    Collect files;
    fs::remove("in/b.txt");
    // Without b.txt nothing fails, so the run reaches the end and returns 0. The second argument
    // is 1 here, and the folder dir.txt is handed over like a file.
    EXPECT_EQ(files.MULTIFILEOP("in/*.txt", 1, 0), 0);
    EXPECT_EQ(files.seen, (std::vector<std::string>{"in/a.txt", "in/c.txt", "in/dir.txt"}));
    VSDISKCLASS plain;
    // A pattern that matches nothing is no failure.
    EXPECT_EQ(plain.MULTIFILEOP("*.none", 0, 0), 0);
}

TEST(DiskDrives, NoDriveLettersHere) {
    // The type comes back as text, not as a number.
    EXPECT_EQ(VSDISKCLASS::GETDRIVETYPE("C"), "1");
    EXPECT_EQ(VSDISKCLASS::GETDRIVELIST(), "");
}

// File contents: the search window, the CRC and whole-file reads and writes.
TEST_F(Disk, TextSearchAcrossSlicesAndRecords) {
    // The file is longer than one record, so a search has to go on into a second one.
    std::string big(VSDISKFILEIOCLASS::kRecord + 300, '.');
    // Twelve characters from 250 fill 250 to 261, six on each side of the border. A search that
    // looked at slices separately would miss them.
    big.replace(250, 12, "slice-border");                           // over the 256-byte border
    // Four letters, "RECO", end the first record and "RDEDGE" begins the second.
    big.replace(VSDISKFILEIOCLASS::kRecord - 4, 10, "RECORDEDGE");  // over the record border
    big.replace(1000, 3, "abc");
    write("big.bin", big);
    struct Case {
        const char* text;
        uint8_t caseless;
        bool found;
    } cases[] = {{"slice-border", 0, true}, {"RECORDEDGE", 0, true}, {"recordedge", 1, true},
                 {"ABC", 1, true},          {"ABC", 0, false},       {"absent", 0, false}};
    for (const auto& c : cases) EXPECT_EQ(VSDISKFILEIOCLASS::ISTEXTINFILE("big.bin", c.text, c.caseless), c.found) << c.text;
    EXPECT_FALSE(VSDISKFILEIOCLASS::ISTEXTINFILE("missing.bin", "x", 0));
    write("lead.txt", "abc");
    // The file holds no blanks, so a hit for text with leading blanks does not prove that they are
    // in the file.
    EXPECT_TRUE(VSDISKFILEIOCLASS::ISTEXTINFILE("lead.txt", "  ab", 0));  // the blank start of the window
}

TEST_F(Disk, FileCrc) {
    write("abc.txt", "abc");
    write("empty.txt", "");
    // The running value starts at 0, which is not the usual CRC-32 preset; the common variant
    // gives 352441C2 for "abc". An ordinary library routine can't simply take its place.
    EXPECT_EQ(VSDISKFILEIOCLASS::GETDOSFILECRC("abc.txt"), 0xCA6598D0u);
    EXPECT_EQ(VSDISKFILEIOCLASS::GETDOSFILECRC("empty.txt"), 0u);
    // A missing file gives 0, the same as an empty one, so the result alone cannot tell them
    // apart.
    EXPECT_EQ(VSDISKFILEIOCLASS::GETDOSFILECRC("missing.txt"), 0u);
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    write("big.bin", big);
    // However the file is read, its CRC must equal one pass over the same bytes in memory.
    EXPECT_EQ(VSDISKFILEIOCLASS::GETDOSFILECRC("big.bin"), utilclasses::crc32_update(0, big.data(), big.size()));
}

TEST_F(Disk, BuffersAndBlobsToFilesAndBack) {
    char buffer[100] = "ten chars!";
    // The view has an explicit length, so the zero bytes after the text are written too. The
    // result is the number of bytes written.
    EXPECT_EQ(VSDISKFILEIOCLASS::BUFFERTOFILE(std::string_view(buffer, sizeof buffer), "buf.bin"), 100);
    EXPECT_EQ(fs::file_size("buf.bin"), 100u);
    size_t size = 0;
    // The returned pointer owns the block but carries no length, so the size comes back through
    // the second argument.
    auto block = VSDISKFILEIOCLASS::FILETOBUFFER("buf.bin", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(std::string(block.get(), 10), "ten chars!");
    write("empty.bin", "");
    // Null stands for an empty file as well as for a missing one.
    EXPECT_EQ(VSDISKFILEIOCLASS::FILETOBUFFER("empty.bin"), nullptr);
    EXPECT_EQ(VSDISKFILEIOCLASS::FILETOBUFFER("missing.bin"), nullptr);

    // The length of 4 keeps the zero byte and the b after it; without it the string would end at
    // "bl".
    std::string blob = std::string("bl\0b", 4);
    EXPECT_TRUE(VSDISKFILEIOCLASS::BLOBTOFILE(blob, "blob.bin"));
    std::string back = "old";
    EXPECT_EQ(VSDISKFILEIOCLASS::FILETOBLOB("blob.bin", back), 4);
    EXPECT_EQ(back, blob);
    EXPECT_EQ(VSDISKFILEIOCLASS::FILETOBLOB("missing.bin", back), 0);
    // A failed read empties the target, so no earlier contents can be taken for the file's.
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(VSDISKFILEIOCLASS::REPLACETEXTINFILE("blob.bin", "bl", "x", 0), 0);
    EXPECT_EQ(read("blob.bin"), blob);
}

TEST_F(Disk, FailedWriteLeavesTheFileAsItWas) {
    write("keep.bin", "old");
    fs::create_directory("keep.bin.writing");  // the new contents cannot be written beside it
    // New contents go first to a name with the .writing suffix. The folder of that name makes this
    // step fail before keep.bin is touched.
    EXPECT_EQ(VSDISKFILEIOCLASS::BUFFERTOFILE("new", "keep.bin"), 0);
    EXPECT_FALSE(VSDISKFILEIOCLASS::BLOBTOFILE("new", "keep.bin"));
    EXPECT_EQ(read("keep.bin"), "old");
}

}  // namespace
