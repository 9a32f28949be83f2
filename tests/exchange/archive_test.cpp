// Backup and restore of the data folder through their windows.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "checking/check.h"
#include "data/globals/modes.h"
#include "platform/rt/file/stations.h"
#include "platform/rt/file/stored.h"
#include "platform/rt/procedures.h"
#include "platform/zip/zip.h"
#include "routines/exchange/archive.h"
#include "routines/exchange/whole_folder.h"
#include "tests/exchange/fixture.h"
#include "tests/exchange/whole_folder_kill.h"
#include "tests/support/fresh_process.h"
#include "tests/support/posting.h"

using namespace exchange_test;

namespace {

// Works the two windows as a user does: the answers to messages are queued before the press that
// raises them, and the texts shown are read back afterwards. The tests then compare the files on
// disk with what they held before, so a message that claims success is not taken at its word.
class Archive : public ExchangeFixture {
protected:
    // Reads the customer file through the shared record CUS, so whatever a test had put in CUS is
    // overwritten. The result shows at once whether a restore took effect: a customer added after
    // the backup is in the list or gone from it.
    std::vector<std::string> customer_numbers() {
        std::vector<std::string> out;
        EXPECT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
        // The loop below reads first and tests ERRORCODE after, so the failed read past the last
        // record ends it without adding a number. An empty file gives an empty list.
        rt::file::SET(CUSTOMER);
        while (rt::file::NEXT(CUSTOMER), !rt::ERRORCODE()) out.push_back(CUS.CustomerNo);
        // The file must not stay open here: a restore names a customer file that is still open and
        // replaces nothing.
        ACCESS_CUSTOMER->Close();
        return out;
    }
    // An ASSERT that fails in this helper leaves the helper alone, not the test that called it.
    // The test then runs on without its archive, so the first failure reported is the one to look
    // at.
    void backup(const std::string& archive) {
        start(WIN_ARCHIVEBACKUPDATAFILE);
        auto w = ui->wait_window("Backup Data Files...");
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.type("?TARGETARCHIVE", archive));
        // Queued before the press, because the message comes up while the press is being handled
        // and needs its answer ready.
        ui->expect_message("Excuse me...", rt::Button::Ok);
        ASSERT_TRUE(w.press("?STARTBUTTON"));
        ASSERT_TRUE(finished());
        ASSERT_FALSE(ui->messages().empty());
        EXPECT_EQ(ui->messages().back().request.text, "Your Data Files are Backed Up!");
    }
    // Restores `archive`, answering the question with `answer`; the messages shown after it.
    std::vector<std::string> restore(const std::string& archive, int answer) {
        // Starts the message list afresh, so that index 0 is the warning at opening and index 1
        // the question; the loop at the end counts on these two places.
        ui->clear_messages();
        ui->expect_message("Excuse me...", rt::Button::Ok);  // the warning at opening
        start(WIN_ARCHIVERESTOREDATAFILE);
        auto w = ui->wait_window("Restore Data Files...");
        EXPECT_TRUE(w);
        if (!w) return {};
        EXPECT_TRUE(w.type("?ZIPARCHIVENAME", archive));
        ui->expect_message("Excuse me...", answer);
        // More answers than one outcome uses. A restore may first list the entries it refused and
        // then say it is done, or stop with a single error, so answers for both courses are ready;
        // the one with an empty caption is like the one the failed backup queues for its error.
        for (int i = 0; i < 4; ++i) ui->expect_message("Excuse me...", rt::Button::Ok);
        ui->expect_message("", rt::Button::Ok);
        EXPECT_TRUE(w.press("?STARTBUTTON"));
        // The window may still be open after the press, for example after a refusal. It is then
        // cancelled, because finished() waits for the procedure to end.
        if (w.is_open()) { EXPECT_TRUE(w.press("?CANCEL")); }
        EXPECT_TRUE(finished());
        std::vector<std::string> out;
        auto shown = ui->messages();
        // Skips the opening warning and the question. When nothing came after them the list is
        // empty, which is why the tests check for that before they call back().
        for (size_t i = 2; i < shown.size(); ++i) out.push_back(shown[i].request.text);
        return out;
    }
};

// Puts two strangers beside the data files: one has the extension of a data file, the other has
// not. Neither may be in the archive, so the choice cannot rest on the extension alone.
TEST_F(Archive, BackupHoldsTheDataFilesOnlyAndPassesUnzipTest) {
    add_customer("C1", "Kept");
    write_file("data/Tagfile_.Tps", "tags");
    write_file("data/notes.txt", "not a data file");
    const std::string zip = (dir_ / "eoy" / "b.zip").string();
    backup(zip);
    int status = 0;
    // A separate tool tests the archive: unzip ends with status 0 only when the entries read back
    // whole and match their checksums. A fault that the program's own reader and writer share
    // would not show otherwise.
    run("unzip -tq " + zip, &status);
    EXPECT_EQ(status, 0);
    // This form of the listing prints one bare name a line, so a name searched for with its line
    // end cannot be matched by a longer name that begins the same way.
    const std::string listing = run("unzip -Z1 " + zip);
    EXPECT_NE(listing.find("data/Customer.Tps\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("data/SetUp.Tps\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Tagfile_"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("notes.txt"), std::string::npos) << listing;
    EXPECT_FALSE(stdfs::exists("data/Tagfile_.Tps"));  // tags do not outlive a backup
    ASSERT_EQ(ACCESS_SETUP->Open(), Level::Benign);
    // The key field is filled in before the Fetch, which looks the record up by it. The backup
    // must have left the archive's full path in DRIVELETTER of set-up record 1.
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), Level::Benign);
    EXPECT_EQ(std::string(SET.DRIVELETTER), zip);
    ACCESS_SETUP->Close();
}

// The target's folder is really a plain file, so the archive cannot be made there. The tag file
// must survive, which fixes the order in a backup: the archive is written first and the tags go
// only once it has succeeded.
TEST_F(Archive, FailedBackupDeletesNothingAndSaysSo) {
    write_file("data/Tagfile_.Tps", "tags");
    write_file("blocker", "a file where the folder should be");
    start(WIN_ARCHIVEBACKUPDATAFILE);
    auto w = ui->wait_window("Backup Data Files...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?TARGETARCHIVE", (dir_ / "blocker" / "b.zip").string()));
    ui->expect_message("", rt::Button::Ok);
    ASSERT_TRUE(w.press("?STARTBUTTON"));
    EXPECT_TRUE(w.is_open());
    // rfind with position 0 looks at the start of the text alone, so this is a test for a prefix.
    // The rest of the message may vary with the system's own wording.
    EXPECT_EQ(ui->messages().back().request.text.rfind("Error: ", 0), 0u);
    EXPECT_TRUE(stdfs::exists("data/Tagfile_.Tps"));
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(finished());
}

// A backup never goes into the data folder (by any spelling or link) nor onto a name the restore
// takes for a data file: the window says why and stays open, and nothing is written.
TEST_F(Archive, BackupRefusesTargetsInTheDataFolderOrNamedLikeDataFiles) {
    add_customer("C1", "Kept");
    ASSERT_EQ(ACCESS_STOCK->Open(), Level::Benign);
    ACCESS_STOCK->Close();
    // The targets are made before the two snapshots are taken, so anything that making them puts
    // in the folders belongs to the state before and is not taken for something the backup wrote.
    const auto targets = refused_targets(dir_);
    const auto before = folder_contents("data"), elsewhere = folder_contents("elsewhere");
    start(WIN_ARCHIVEBACKUPDATAFILE);
    auto w = ui->wait_window("Backup Data Files...");
    ASSERT_TRUE(w);
    for (const std::string& target : targets) {
        // One window serves for every target. Clearing the list each time lets the count of
        // exactly one message below stand for this target, and shows that the window still works
        // after the refusals before it.
        ui->clear_messages();
        ui->expect_message("Excuse me...", rt::Button::Ok);
        ASSERT_TRUE(w.type("?TARGETARCHIVE", target));
        ASSERT_TRUE(w.press("?STARTBUTTON"));
        EXPECT_TRUE(w.is_open()) << target;
        ASSERT_EQ(ui->messages().size(), 1u) << target;
        const std::string why = ui->messages()[0].request.text;
        EXPECT_TRUE(why.find("data folder") != std::string::npos || why.find("name of a data file") != std::string::npos)
            << target << ": " << why;
    }
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(folder_contents("data"), before);
    EXPECT_EQ(folder_contents("elsewhere"), elsewhere);
    // Where the file system tells letter case apart, DATA is another folder than data, and neither
    // of the two snapshots would show that it had been made.
    EXPECT_FALSE(stdfs::exists("DATA"));
}

// The menu's restore is the plain restore whatever mode a window opened before left behind (a
// label selection leaves 1, the mode that restores a year-end archive).
TEST_F(Archive, TheMenusRestoreIsThePlainOneWhateverModeWasLeft) {
    GLO.STARTUP = data::Startup::CustomerAddressLabels;
    ui->expect_message("Excuse me...", rt::Button::Ok);  // the warning at opening
    // Started by its name, where backup() and restore() hand over the procedure itself. The mode
    // set above must have no effect: the caption is the plain restore's, and GLO.STARTUP reads
    // None afterwards.
    ASSERT_NE(rt::start_procedure("WIN:ARCHIVERESTOREDATAFILE"), 0);
    auto w = ui->wait_window("Restore Data Files...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.caption(), "Restore Data Files...");
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(GLO.STARTUP, data::Startup::None);
}

// The same archive is restored twice, first answered No and then Yes. C2 was added after the
// backup, so it is still there after the No and gone after the Yes.
TEST_F(Archive, RestorePutsTheFilesBackAfterYesOnly) {
    add_customer("C1", "Kept");
    const std::string zip = (dir_ / "b.zip").string();
    backup(zip);
    add_customer("C2", "Later");
    auto shown = restore(zip, rt::Button::No);
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1", "C2"}));
    shown = restore(zip, rt::Button::Yes);
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1"}));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Your Data Files are Restored!");
    // A finished restore leaves neither the files it staged, nor the ones it replaced, nor its
    // marker. A marker left behind would make the next start take this restore for one that was
    // cut short.
    EXPECT_FALSE(stdfs::exists(exchange::whole_folder::kIncoming));
    EXPECT_FALSE(stdfs::exists(exchange::whole_folder::kReplaced));
    EXPECT_FALSE(stdfs::exists(exchange::whole_folder::kRestoreMarker));
}

// A backup taken before the firm's first invoice (no invoice file on disk yet) puts the folder
// back as it was once invoices are saved: the files it lacked come back empty, the folder sound.
TEST_F(Archive, ABackupMadeBeforeAFileExistedRestoresTheFolderAsItWas) {
    add_customer("C1", "Kept");
    // The test has a point only while the invoice file is not there. If the fixture ever came to
    // make it, the archive would hold it and this check would fail, rather than the test passing
    // for the wrong reason.
    ASSERT_FALSE(stdfs::exists("data/Invoice.Tps"));
    const std::string zip = (dir_ / "b.zip").string();
    backup(zip);
    InvoiceRecord doc{};
    doc.CustomerNo = "C1";
    std::vector<DescriptionRecord> lines(1);
    lines[0].DESCRIPTION = "Service";
    lines[0].QUANTITY = 1;
    lines[0].PRICE = 25;
    // The invoice and its payment are posted in full, so invoice, ledger and customer files all
    // change after the backup. Putting back the customer file alone would leave documents that no
    // longer agree with its balance.
    const int32_t no = test_posting::post_invoice(doc, lines);
    ASSERT_NE(no, 0);
    ASSERT_TRUE(test_posting::post_payment(no, "C1", 10));
    add_customer("C2", "Later");
    const auto shown = restore(zip, rt::Button::Yes);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Your Data Files are Restored!");
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1"}));
    ASSERT_EQ(ACCESS_INVOICE->Open(), Level::Benign);
    // Open again, but with no records. The archive that a script cuts down in a later test is
    // refused for lacking Invoice.Tps; this one, made by the backup itself, is accepted although
    // that file did not exist when it was made.
    EXPECT_EQ(rt::file::RECORDS(INVOICE), 0);
    ACCESS_INVOICE->Close();
    // The check returns a list of faults and describe() turns it into text, so comparing with an
    // empty text prints the faults themselves when the test fails.
    EXPECT_EQ(checking::describe(checking::check_folder("data")), "");
}

// The files a restore puts in are checked with the folder they will make, and a fault is named
// (the restore still goes on: the archive is the firm's own).
TEST_F(Archive, RestoreNamesTheFaultsOfTheFilesItPutsIn) {
    add_customer("C1", "Kept", 12.5);  // a balance no ledger row makes
    const std::string zip = (dir_ / "b.zip").string();
    backup(zip);
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    CUS = {};
    CUS.CustomerNo = "C1";
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), Level::Benign);
    // The live balance is set to 0, so the live folder passes its check before the restore. The
    // one fault reported afterwards can then come only from the archive, which still holds 12.50.
    CUS.Balance = 0;
    ASSERT_EQ(ACCESS_CUSTOMER->Update(), Level::Benign);
    ACCESS_CUSTOMER->Close();
    ASSERT_TRUE(checking::check_folder("data").empty());
    auto shown = restore(zip, rt::Button::Yes);
    ASSERT_FALSE(shown.empty());
    // Tests the start of the message: success is told first and the count of faults follows in the
    // same message. The next check looks for the line naming the customer, the stored balance and
    // the ledger's sum.
    EXPECT_EQ(shown.back().rfind("Your Data Files are Restored!\nThe data folder check found 1 fault.", 0), 0u)
        << shown.back();
    EXPECT_NE(shown.back().find("customer C1: balance 12.50, its ledger 0.00"), std::string::npos) << shown.back();
}

// Here the data files of the archive are good and stray entries are added beside them. The strays
// are skipped and listed while the restore goes through, unlike the archives further down, where a
// data file itself is bad and everything is refused.
TEST_F(Archive, HostileArchiveRestoresNothingOutsideTheDataFolder) {
    add_customer("C1", "Good");
    backup((dir_ / "good.zip").string());
    add_customer("C2", "Later");
    // The process number keeps runs at the same time from sharing this name in /tmp. Were it
    // fixed, a file left by another run would look like one this restore had written.
    const std::string outside = "/tmp/exchange_test_abs_" + std::to_string(::getpid());
    write_file("make.py",
               "import zipfile,sys\n"
               "src=zipfile.ZipFile(sys.argv[1])\n"
               "z=zipfile.ZipFile(sys.argv[2],'w')\n"
               "for n in src.namelist(): z.writestr(n, src.read(n))\n"
               "z.writestr('../evil.txt','x')\n"
               "z.writestr('data/../../evil2.txt','x')\n"
               "z.writestr(sys.argv[3],'x')\n"
               "z.writestr('data/libhelper.so','x')\n"
               "z.writestr('run.sh','x')\n"
               "z.close()\n");
    int status = 0;
    run("python3 make.py good.zip bad.zip " + outside, &status);
    ASSERT_EQ(status, 0);
    auto shown = restore((dir_ / "bad.zip").string(), rt::Button::Yes);
    ASSERT_GE(shown.size(), 2u);
    // The list of refused entries is the message just before the last one, and the last one
    // reports success; hence the check for at least two messages above.
    const std::string refused = shown[shown.size() - 2];
    for (const char* what : {"../evil.txt: a path out of its folder", "data/../../evil2.txt: a path out of its folder",
                             "an absolute path", "data/libhelper.so: not a data file of this system",
                             "run.sh: not in the data folder"})
        EXPECT_NE(refused.find(what), std::string::npos) << what << "\n" << refused;
    EXPECT_EQ(shown.back(), "Your Data Files are Restored!");
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1"}));
    EXPECT_FALSE(stdfs::exists(dir_.parent_path() / "evil.txt"));
    EXPECT_FALSE(stdfs::exists(dir_.parent_path().parent_path() / "evil2.txt"));
    EXPECT_FALSE(stdfs::exists(outside));
    EXPECT_FALSE(stdfs::exists("data/libhelper.so"));
    EXPECT_FALSE(stdfs::exists("run.sh"));
}

// Having the file open is enough to stop a restore, even in the thread that asks for it. The whole
// restore is given up, not just the one file, and the message names the file so that the user
// knows what to close.
TEST_F(Archive, FilesHeldOpenElsewhereAreNamedAndNothingIsReplaced) {
    add_customer("C1", "Kept");
    const std::string zip = (dir_ / "b.zip").string();
    backup(zip);
    add_customer("C2", "Later");
    // Held open across the restore and closed straight after, since customer_numbers() opens the
    // file again for itself.
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);  // this thread is "another station"
    auto shown = restore(zip, rt::Button::Yes);
    ACCESS_CUSTOMER->Close();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("Customer.Tps"), std::string::npos) << shown.back();
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1", "C2"}));
}

// Archives whose data file this program could not open: each is refused whole, says which file
// and why, and leaves the live files as they were.
TEST_F(Archive, HostileArchivesAreRefusedAndTheLiveFilesStay) {
    add_customer("C1", "Good");
    // The vendor file must exist and hold something, because the script later passes it off as the
    // customer file in other.zip.
    ASSERT_EQ(ACCESS_VENDOR->Open(), Level::Benign);
    VEN = {};
    VEN.Vendor = "Acme";
    ASSERT_EQ(ACCESS_VENDOR->Insert(), Level::Benign);
    ACCESS_VENDOR->Close();
    // The vendor was inserted straight through its file, so the running count of vendors is
    // brought into line here by a call of its own.
    count_records(totals::VendorCount, data::FileId::VENDOR);
    for (int i = 0; i < 40; ++i) add_customer("K" + std::to_string(i), "Filler");
    backup((dir_ / "good.zip").string());
    // Added after the backup, so the live files differ from those in every archive built from it.
    // A restore that went through by mistake would take C2 away and show in the comparison.
    add_customer("C2", "Later");
    // Each archive spoils one thing, so its refusal points to one check. The page size is read
    // from the SQLite header to overwrite exactly the second page in damaged.zip. keys.zip changes
    // a key's definition from LName to City but leaves its stored entries, so the pages are sound
    // while the key no longer fits its rows. liar.zip has its size and checksum altered in both
    // places a zip keeps them, the entry's own header and the directory at the end, so the two
    // agree with each other and only the data gives it away.
    write_file("make.py", R"(import zipfile, sys, sqlite3, struct, zlib
good = zipfile.ZipFile('good.zip')
cus, ven = good.read('data/Customer.Tps'), good.read('data/Vendor.Tps')
# Every file of the good archive, the customer file's entry last.
def others(z):
    for n in good.namelist():
        if n != 'data/Customer.Tps': z.writestr(n, good.read(n))
def one(name, data):
    z = zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED)
    others(z)
    z.writestr('data/Customer.Tps', data)
    z.close()
one('text.zip', b'CUS:CustomerNo,CUS:LName' + bytes([10]) + b'"C9","Text"' + bytes([10]))
one('cut.zip', cus[:len(cus) // 2])
page = struct.unpack('>H', cus[16:18])[0]
one('damaged.zip', cus[:page] + bytes([0xA5]) * page + cus[2 * page:])
open('newer.Tps', 'wb').write(cus)
c = sqlite3.connect('newer.Tps'); c.execute('PRAGMA user_version=999'); c.commit(); c.close()
one('newer.zip', open('newer.Tps', 'rb').read())
one('other.zip', ven)
# The customer file with something of its own planted in its schema.
def planted(name, sql, writable=False):
    open('planted.Tps', 'wb').write(cus)
    c = sqlite3.connect('planted.Tps')
    if writable: c.execute('PRAGMA writable_schema=ON')
    c.execute(sql); c.commit(); c.close()
    one(name, open('planted.Tps', 'rb').read())
planted('trigger.zip', 'CREATE TRIGGER wipe AFTER INSERT ON CUSTOMER BEGIN '
        'DELETE FROM CUSTOMER WHERE CustomerNo <> NEW.CustomerNo; END')
planted('view.zip', 'CREATE VIEW everyone AS SELECT * FROM CUSTOMER')
planted('table.zip', 'CREATE TABLE extra(x)')
planted('index.zip', 'CREATE INDEX odd ON CUSTOMER(City)')
# A key whose entries do not match its rows: a page check passes it, a full check does not.
planted('keys.zip', "UPDATE sqlite_master SET sql = replace(sql, 'LName', 'City') "
        "WHERE name = 'CUS:CustomerName_Key'", True)
# A data file named twice.
z = zipfile.ZipFile('twice.zip', 'w')
z.writestr('data/Customer.Tps', cus)
z.writestr('data/Customer.Tps', cus)
z.close()
# A link in the place of a data file, beside a good one.
z = zipfile.ZipFile('link.zip', 'w')
others(z)
i = zipfile.ZipInfo('data/Customer.Tps'); i.create_system = 3; i.external_attr = (0o120777 << 16)
z.writestr(i, '/etc/passwd')
z.close()
# A database head that claims 16 TB, in an entry of 16 TB that holds a few bytes.
head = bytearray(cus[:100])
struct.pack_into('>H', head, 16, 1)
struct.pack_into('>I', head, 28, 2**28)
head[92:96] = head[24:28]
co = zlib.compressobj(9, zlib.DEFLATED, -15)
data = co.compress(bytes(head)) + co.flush()
name = b'data/Customer.Tps'
extra = struct.pack('<HHQQ', 1, 16, 2**44, len(data))
local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 45, 0, 8, 0, 0x21, 0, 0xFFFFFFFF, 0xFFFFFFFF, len(name), len(extra)) + name + extra
central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 0x031e, 45, 0, 8, 0, 0x21, 0, 0xFFFFFFFF, 0xFFFFFFFF,
                      len(name), len(extra), 0, 0, 0, 0o100644 << 16, 0) + name + extra
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central), len(local) + len(data), 0)
open('bomb.zip', 'wb').write(local + data + central + end)
# A bomb that lies the other way: its headers give the customer file's size and checksum, its
# data runs 64 MB past them (beside every other file of the good archive).
z = zipfile.ZipFile('liar.zip', 'w', zipfile.ZIP_DEFLATED)
others(z)
z.writestr('data/Customer.Tps', cus + bytes(64 << 20))
offset = z.getinfo('data/Customer.Tps').header_offset
z.close()
liar = bytearray(open('liar.zip', 'rb').read())
crc = zlib.crc32(cus)
struct.pack_into('<I', liar, offset + 14, crc)
struct.pack_into('<I', liar, offset + 22, len(cus))
at = liar.find(struct.pack('<I', 0x02014b50) + b'', 0)
while at >= 0:
    n = struct.unpack_from('<H', liar, at + 28)[0]
    if bytes(liar[at + 46:at + 46 + n]) == name:
        struct.pack_into('<I', liar, at + 16, crc)
        struct.pack_into('<I', liar, at + 24, len(cus))
    at = liar.find(struct.pack('<I', 0x02014b50), at + 4)
open('liar.zip', 'wb').write(bytes(liar))
)");
    int status = 0;
    run("python3 make.py", &status);
    ASSERT_EQ(status, 0);
    // Taken once, after the last change to the live files. Every refusal below is compared with
    // it, so a change made by one archive shows under that archive's name.
    const std::string before = whole_folder_kill::dump();
    // The sizes for bomb.zip follow from its header: pages of 65536 bytes times 2^28 pages are
    // 2^44 bytes, that is 16777216 MB, and 16 MB spare makes 16777232. It is turned down on the
    // size it claims, before anything is unpacked.
    const struct {
        const char* archive;
        const char* why;
    } cases[] = {
        {"text.zip", "data/Customer.Tps: not a database of this system"},
        {"cut.zip", "data/Customer.Tps: not a whole database"},
        {"damaged.zip", "data/Customer.Tps: damaged ("},
        {"newer.zip", "data/Customer.Tps: made by a newer version of the program (structure 999"},
        {"other.zip", "data/Customer.Tps: not this file of this system (it holds no CUSTOMER table)"},
        {"trigger.zip", "data/Customer.Tps: not this file of this system (it holds the trigger wipe)"},
        {"view.zip", "data/Customer.Tps: not this file of this system (it holds the view everyone)"},
        {"table.zip", "data/Customer.Tps: not this file of this system (it holds the table extra)"},
        {"index.zip", "data/Customer.Tps: not this file of this system (it holds the index odd, which is none of its keys)"},
        {"keys.zip", "data/Customer.Tps: damaged ("},
        {"link.zip", "data/Customer.Tps: a link, not a data file."},
        {"bomb.zip", "The data files of the archive take 16777216 MB and the restore keeps 16 MB spare: it needs 16777232 MB free; the disk of the data folder has"},
        {"liar.zip", "data/Customer.Tps: holds more than the archive says"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const auto shown = restore((dir_ / c.archive).string(), rt::Button::Yes);
        ASSERT_FALSE(shown.empty());
        // Three things are asked of the last message: it is an error, it gives the reason for this
        // archive, and it says that nothing was restored. The reason is searched for anywhere in
        // the text, since free space and other details follow it.
        EXPECT_EQ(shown.back().rfind("Error: ", 0), 0u) << shown.back();
        EXPECT_NE(shown.back().find(c.why), std::string::npos) << shown.back();
        EXPECT_NE(shown.back().find("Nothing was restored."), std::string::npos) << shown.back();
        EXPECT_EQ(whole_folder_kill::dump(), before);
        // Where the script's one() or others() builds the archive, the customer file comes after
        // the good files. These may already be staged when it is refused, so the staging folder
        // must be removed with them in it.
        EXPECT_FALSE(stdfs::exists(exchange::whole_folder::kIncoming));
        EXPECT_FALSE(stdfs::exists(exchange::whole_folder::kRestoreMarker));
    }
    // An archive that names a file twice is not read at all, and says so in those words.
    const auto twice = restore((dir_ / "twice.zip").string(), rt::Button::Yes);
    // Tested apart from the table because its message is about the archive as a whole and carries
    // the archive's name, not that of a data file.
    ASSERT_FALSE(twice.empty());
    EXPECT_NE(twice.back().find("twice.zip: the archive names a file twice, so it was not made by a backup"),
              std::string::npos)
        << twice.back();
    // Those words would mean that the second entry had been unpacked over the first and failed
    // there, when the archive should have been turned down from its list of names.
    EXPECT_EQ(twice.back().find("already exists"), std::string::npos) << twice.back();
    EXPECT_EQ(whole_folder_kill::dump(), before);
    // C1, the forty K customers and C2 make 42: all the live customers, the one added after the
    // backup among them.
    EXPECT_EQ(customer_numbers().size(), 42u);
}

// An archive that lacks a data file the folder holds, or holds one in a shape that is not a
// file (a folder's entry), is refused whole: the folder stays as it was, nothing is swapped in.
TEST_F(Archive, AnArchiveThatLacksADataFileOrHoldsOneAsAFolderIsRefusedWhole) {
    add_customer("C1", "Smith");
    // Saves one invoice of 25.00 and a payment of 10 on it. The ASSERTs leave just this lambda
    // when they fail, and it returns nothing, as they require.
    auto sale = [] {
        InvoiceRecord doc{};
        doc.CustomerNo = "C1";
        std::vector<DescriptionRecord> lines(1);
        lines[0].DESCRIPTION = "Service";
        lines[0].QUANTITY = 1;
        lines[0].PRICE = 25;
        const int32_t no = test_posting::post_invoice(doc, lines);
        ASSERT_NE(no, 0);
        ASSERT_TRUE(test_posting::post_payment(no, "C1", 10));
    };
    sale();
    backup((dir_ / "good.zip").string());
    // A second sale after the backup makes the live invoice, ledger and customer files differ from
    // the archive, so a swap of even some of them would show in the comparison.
    sale();
    // some.zip keeps three of the data files and lacks the others. folder.zip holds them all but
    // gives the customer file as a folder: its name ends in a slash and its attributes mark a
    // directory. Putting that in place would leave a folder where the program expects a file.
    write_file("make.py", R"(import zipfile
good = zipfile.ZipFile('good.zip')
z = zipfile.ZipFile('some.zip', 'w')
for n in ('data/Customer.Tps', 'data/Finance.Tps', 'data/SetUp.Tps'): z.writestr(n, good.read(n))
z.close()
z = zipfile.ZipFile('folder.zip', 'w')
for n in good.namelist():
    if n != 'data/Customer.Tps': z.writestr(n, good.read(n))
i = zipfile.ZipInfo('data/Customer.Tps/'); i.create_system = 3; i.external_attr = (0o40755 << 16) | 0x10
z.writestr(i, '')
z.close()
)");
    int status = 0;
    run("python3 make.py", &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> lacking;
    // The expected names come from the program's own list of data files, so a file added to the
    // system is covered without a change here. The three that some.zip holds are left out, and so
    // is Access.Tps, the users store, for which nothing is claimed here.
    for (const auto& f : exchange::archive::data_files()) {
        const std::string name = stdfs::path(f.path).filename().string();
        if (name != "Customer.Tps" && name != "Finance.Tps" && name != "SetUp.Tps" && name != "Access.Tps")
            lacking.push_back(name);
    }
    // Guards the list itself. Were it empty, the loop over the names would check nothing and the
    // some.zip case would pass on its other checks.
    ASSERT_NE(std::find(lacking.begin(), lacking.end(), "Invoice.Tps"), lacking.end());
    const std::string before = whole_folder_kill::dump();
    const struct {
        const char* archive;
        std::vector<std::string> said;
    } cases[] = {
        {"some.zip", lacking},
        {"folder.zip", {"data/Customer.Tps/: a folder, not a data file."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const auto shown = restore((dir_ / c.archive).string(), rt::Button::Yes);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().rfind("Error: ", 0), 0u) << shown.back();
        // Every missing file has to be named in the one message, not just the first one found.
        for (const auto& s : c.said) EXPECT_NE(shown.back().find(s), std::string::npos) << s << "\n" << shown.back();
        EXPECT_NE(shown.back().find("Nothing was restored."), std::string::npos) << shown.back();
        EXPECT_EQ(whole_folder_kill::dump(), before);
        EXPECT_FALSE(stdfs::exists(exchange::whole_folder::kIncoming));
        EXPECT_FALSE(stdfs::exists(exchange::whole_folder::kRestoreMarker));
    }
}

// Values the program never writes, planted in a customer file that is otherwise whole: each
// archive is refused, naming the record and the field, and the live files stay.
TEST_F(Archive, ValuesOfAnotherTypeThanTheirFieldsAreRefused) {
    add_customer("C1", "Smith");
    add_customer("C2", "Jones");
    backup((dir_ / "good.zip").string());
    // SQLite lets a column hold a value of another type than it declares, so these updates succeed
    // and leave a database whose pages and keys are in order. Only a check of the values against
    // the fields finds them: a word in Balance, a stray NUL and byte in LName, a blob in City, 300
    // in a one-byte field and 1.5 in a whole-number field.
    write_file("make.py", R"(import zipfile, sqlite3, shutil, sys
good = zipfile.ZipFile('good.zip')
open('cus.Tps', 'wb').write(good.read('data/Customer.Tps'))
def planted(name, sql):
    shutil.copy('cus.Tps', 'planted.Tps')
    c = sqlite3.connect('planted.Tps'); c.execute(sql); c.commit(); c.close()
    z = zipfile.ZipFile(name, 'w')
    for n in good.namelist():
        if n != 'data/Customer.Tps': z.writestr(n, good.read(n))
    z.writestr('data/Customer.Tps', open('planted.Tps', 'rb').read())
    z.close()
planted('money.zip', "UPDATE CUSTOMER SET Balance = 'a lot' WHERE CustomerNo = 'C2'")
planted('name.zip', "UPDATE CUSTOMER SET LName = CAST(x'4100FF' AS TEXT) WHERE CustomerNo = 'C2'")
planted('blob.zip', "UPDATE CUSTOMER SET City = x'41' WHERE CustomerNo = 'C2'")
planted('byte.zip', "UPDATE CUSTOMER SET SameAddress = 300 WHERE CustomerNo = 'C2'")
planted('fraction.zip', "UPDATE CUSTOMER SET Date = 1.5 WHERE CustomerNo = 'C2'")
)");
    int status = 0;
    run("python3 make.py", &status);
    ASSERT_EQ(status, 0);
    // Added after the backup, so that the live folder differs from the archives and the good one
    // at the end has something to take away.
    add_customer("C3", "Later");
    const std::string before = whole_folder_kill::dump();
    const struct {
        const char* archive;
        const char* why;
    } cases[] = {
        {"money.zip", "a value that is not a number in its field Balance"},
        {"name.zip", "a text that is not plain UTF-8 in its field LName"},
        {"blob.zip", "a value that is not a text in its field City"},
        {"byte.zip", "a number its field cannot hold (300) in its field SameAddress"},
        {"fraction.zip", "a value that is not a whole number in its field Date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const auto shown = restore((dir_ / c.archive).string(), rt::Button::Yes);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().rfind("Error: ", 0), 0u) << shown.back();
        // The number after this prefix is not compared: the test asks that a record is named,
        // together with the field in the check below.
        EXPECT_NE(shown.back().find("data/Customer.Tps: record "), std::string::npos) << shown.back();
        EXPECT_NE(shown.back().find(c.why), std::string::npos) << shown.back();
        EXPECT_EQ(whole_folder_kill::dump(), before);
    }
    // The good archive still goes in.
    const auto shown = restore((dir_ / "good.zip").string(), rt::Button::Yes);
    ASSERT_FALSE(shown.empty());
    // The untouched archive goes in after five refusals. So it is the planted values that were
    // refused, and the refusals left nothing behind that blocks a later restore.
    EXPECT_EQ(shown.back(), "Your Data Files are Restored!");
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1", "C2"}));
}

// The backup's full check of a copy, in parts on several connections, finds what the engine's
// own check finds: keys whose entries do not match their rows, an entry too many, a unique key
// held twice, also when the walk of the rows is cut into ranges; a key the parts cannot read is
// left to the engine's check.
TEST_F(Archive, TheCheckInPartsFindsWhatTheEnginesCheckFinds) {
    // Forty customers with the same last name. That is what makes twice.Tps wrong: once its name
    // key is declared unique, the equal entries already stored break the rule.
    for (int i = 0; i < 40; ++i) add_customer("K" + std::to_string(i), "Filler");
    // The script's key() changes a key's definition in the schema and leaves the stored entries
    // alone, so entries and rows disagree without a damaged page. stale() does the reverse: it
    // hides the key from the schema, changes a row so that the key is not updated, and then puts
    // the key back as it was.
    write_file("make.py", R"py(import sqlite3, shutil
def made(name, *sql):
    shutil.copy('data/Customer.Tps', name)
    c = sqlite3.connect(name)
    c.execute('PRAGMA writable_schema=ON')
    for s in sql: c.execute(*s)
    c.commit(); c.close()
def key(name, old, new):
    return ('UPDATE sqlite_master SET sql = replace(sql, ?, ?) WHERE name = ?', (old, new, name))
made('sound.Tps')
made('floor.Tps', ('CREATE TABLE rt_floor(key TEXT PRIMARY KEY, value INTEGER NOT NULL)',),
     ("INSERT INTO rt_floor VALUES ('CUS:RecordNo_Key', 90)",))
made('keys.Tps', key('CUS:CustomerName_Key', 'LName', 'City'))
made('more.Tps', key('CUS:CustomerNo_Key', 'WHERE NOT ("CustomerNo"=' + "'')", 'WHERE NOT ("FName"=' + "'')"))
made('twice.Tps', key('CUS:CustomerNameR_Key', 'CREATE INDEX', 'CREATE UNIQUE INDEX'))
made('odd.Tps', key('CUS:CustomerName_Key', '"LName"', 'lower("City")'))
# Row ids far apart: the walks of the rows are cut into several ranges.
spread = ('UPDATE "CUSTOMER" SET rowid = rowid + 60000 WHERE rowid % 2 = 1',)
made('spread.Tps', spread)
made('spreadkeys.Tps', spread, key('CUS:CustomerName_Key', 'LName', 'City'))
made('spreadmore.Tps', spread, key('CUS:CustomerNo_Key', 'WHERE NOT ("CustomerNo"=' + "'')", 'WHERE NOT ("FName"=' + "'')"))
# A row changed behind its key's back: the entry keeps the old letters, which the key's own
# order does not tell from the new.
def stale(name, source, index, change):
    shutil.copy(source, name)
    c = sqlite3.connect(name)
    entry = c.execute('SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master WHERE name = ?', (index,)).fetchone()
    c.execute('PRAGMA writable_schema=ON')
    c.execute('DELETE FROM sqlite_master WHERE name = ?', (index,))
    c.commit(); c.close()
    c = sqlite3.connect(name)
    c.execute(change)
    c.execute('PRAGMA writable_schema=ON')
    c.execute('INSERT INTO sqlite_master VALUES (?, ?, ?, ?, ?)', entry)
    c.commit(); c.close()
stale('case.Tps', 'sound.Tps', 'CUS:CustomerName_Key', 'UPDATE "CUSTOMER" SET "LName" = upper("LName") WHERE rowid = 3')
stale('spreadcase.Tps', 'spread.Tps', 'CUS:CustomerName_Key', 'UPDATE "CUSTOMER" SET "LName" = upper("LName") WHERE rowid = 60005')
)py");
    int status = 0;
    run("python3 make.py", &status);
    ASSERT_EQ(status, 0);
    const auto shape = rt::file::shape_of(CUSTOMER_DECL);
    // The row numbers expected follow from the spread, which moves odd rows up by 60000. Row 1
    // becomes 60001, so the first row is now 2: keys.Tps misses row 1, spreadkeys.Tps row 2. In
    // the same way row 5 becomes 60005, the one whose letters spreadcase.Tps changes.
    const struct {
        const char* file;
        bool in_parts;
        const char* found;  // what the check in parts says ("" when sound)
        bool engine = true;  // the engine's check finds it too (it finds no entry of other letters)
    } cases[] = {
        {"sound.Tps", true, ""},
        {"floor.Tps", true, ""},
        {"keys.Tps", true, "damaged (row 1 missing from index CUS:CustomerName_Key)"},
        {"more.Tps", true, "damaged (wrong # of entries in index CUS:CustomerNo_Key)"},
        {"twice.Tps", true, "damaged (non-unique entry in index CUS:CustomerNameR_Key)"},
        {"odd.Tps", false, "damaged ("},
        {"spread.Tps", true, ""},
        {"spreadkeys.Tps", true, "damaged (row 2 missing from index CUS:CustomerName_Key)"},
        {"spreadmore.Tps", true, "damaged (wrong # of entries in index CUS:CustomerNo_Key)"},
        {"case.Tps", true, "damaged (row 3 missing from index CUS:CustomerName_Key)", false},
        {"spreadcase.Tps", true, "damaged (row 60005 missing from index CUS:CustomerName_Key)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir_ / c.file).string();
        // False for odd.Tps alone, whose key is built on an expression, lower("City"). Its fault
        // must still be found below, through the engine's check, so the call with parts may not
        // pass over a key it cannot read.
        EXPECT_EQ(rt::file::checks_in_parts(path, shape), c.in_parts);
        // The same function both times: without a last argument it is the engine's check, and with
        // 4 the work is divided into parts.
        const std::string engine = rt::file::check_stored_database(path, shape), parts = rt::file::check_stored_database(path, shape, 4);
        // Compares the start of the text. For the sound files `found` is empty, which any text
        // begins with, so those cases rest on the two comparisons with the engine below.
        EXPECT_EQ(parts.rfind(c.found, 0), 0u) << parts;
        // The two files with changed letters stop here. Their key treats capitals and small
        // letters as equal, so the engine sees nothing wrong, while the check in parts compares
        // the letters and reports the row.
        if (!c.engine) continue;
        // Both must agree on whether the file is sound, but their wording may differ; the exact
        // fault was compared above for the check in parts.
        EXPECT_EQ(engine.empty(), parts.empty()) << engine;
        EXPECT_EQ(engine.rfind("damaged (", 0), *c.found ? 0u : std::string::npos) << engine;
    }
}

// The values' check on several connections, each a range of rows, and on the full check's walk
// of the rows, tells what one walk in order tells: the lowest record found wanting, also when a
// later range finds its own first; and a NUL or a byte of no UTF-8 text past the first eight
// plain characters is found.
TEST_F(Archive, TheValuesCheckInRangesTellsTheLowestRecord) {
    for (int i = 0; i < 40; ++i) add_customer("K" + std::to_string(i), "Filler");
    // two.Tps has bad values in rows 4, 60001 and 60031, far enough apart to fall in different
    // ranges. Whichever range finishes first, row 4 is the one to report. In nul.Tps the bad byte
    // is the tenth of its text and in high.Tps the ninth, both after the first eight. The keys
    // SQLite makes for itself have no sql and cannot be dropped, so the script passes them over.
    write_file("make.py", R"py(import sqlite3, shutil
def made(name, *sql):
    shutil.copy('data/Customer.Tps', name)
    c = sqlite3.connect(name)
    for s in sql: c.execute(s)
    c.commit(); c.close()
spread = 'UPDATE "CUSTOMER" SET rowid = rowid + 60000 WHERE rowid % 2 = 1'
made('sound.Tps', spread)
made('two.Tps', spread, 'UPDATE "CUSTOMER" SET "Balance" = \'a lot\' WHERE rowid IN (4, 60031)',
     'UPDATE "CUSTOMER" SET "City" = x\'41\' WHERE rowid = 60001')
made('nul.Tps', spread, 'UPDATE "CUSTOMER" SET "LName" = CAST(x\'41424344454647484900\' AS TEXT) WHERE rowid = 60007')
made('high.Tps', spread, 'UPDATE "CUSTOMER" SET "LName" = CAST(x\'4142434445464748FF\' AS TEXT) WHERE rowid = 60009')
# Its keys gone: nothing to walk the rows for but the values.
made('nokeys.Tps', spread, 'UPDATE "CUSTOMER" SET "Balance" = \'a lot\' WHERE rowid = 60031')
c = sqlite3.connect('nokeys.Tps')
for (n,) in c.execute("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL").fetchall():
    c.execute('DROP INDEX "' + n + '"')
c.commit(); c.close()
)py");
    int status = 0;
    run("python3 make.py", &status);
    ASSERT_EQ(status, 0);
    const auto shape = rt::file::shape_of(CUSTOMER_DECL);
    const struct {
        const char* file;
        const char* found;
    } cases[] = {
        {"sound.Tps", ""},
        {"two.Tps", "record 4 holds a value that is not a number in its field Balance"},
        {"nul.Tps", "record 60007 holds a text that is not plain UTF-8 in its field LName"},
        {"high.Tps", "record 60009 holds a text that is not plain UTF-8 in its field LName"},
        {"nokeys.Tps", "record 60031 holds a value that is not a number in its field Balance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir_ / c.file).string();
        // The expected text is compared whole, here with one walk, next with four connections and
        // last within the full check. All three must name the same record and field, so the
        // wording cannot depend on how the work was divided.
        EXPECT_EQ(rt::file::check_stored_values(path, shape), c.found);
        EXPECT_EQ(rt::file::check_stored_values(path, shape, 4), c.found);
        // Held on the full check's own walk of the rows, as a large file's restore checks them.
        EXPECT_EQ(rt::file::check_stored_database(path, shape, 4, true), c.found);
    }
}

// The swap killed after each file it puts in, and at random moments, then a start from another
// path to the folder: every file of the archive in, or none.
TEST_F(Archive, ASwapKilledAnywhereIsFinishedAtTheNextStartFromAnyPath) {
    add_customer("C1", "Kept");
    // Opens and closes more files so that the folder, and with it the archive, has several to
    // swap. With a single file there would be no half-done swap to find.
    for (auto* m : {ACCESS_VENDOR, ACCESS_STOCK, ACCESS_INVOICE, ACCESS_FINANCE, ACCESS_SALESMAN}) {
        ASSERT_EQ(m->Open(), Level::Benign);
        m->Close();
    }
    backup((dir_ / "b.zip").string());
    add_customer("C2", "Later");
    ASSERT_EQ(ACCESS_VENDOR->Open(), Level::Benign);
    VEN = {};
    VEN.Vendor = "Acme";
    ASSERT_EQ(ACCESS_VENDOR->Insert(), Level::Benign);
    ACCESS_VENDOR->Close();
    // The vendor inserted above went straight into its file, so the running count of vendors is
    // set right before the folder is copied as the starting state.
    count_records(totals::VendorCount, data::FileId::VENDOR);
    // Both folders lie beside the test folder, not in it, and bear its name, so that tests running
    // at the same time do not share them. The seed keeps the state before the restore; the other
    // is the path the folder is opened from after the kill.
    const auto seed = dir_.parent_path() / (dir_.filename().string() + ".seed");
    const auto moved = dir_.parent_path() / (dir_.filename().string() + ".moved");
    whole_folder_kill::copy_data(dir_, seed);
    exchange::archive::RestorePlan plan;
    std::string error;
    // The plan is asked for here just to learn how many files the archive would put in. The number
    // of stops below is derived from it, so it grows with the archive instead of being written
    // down.
    ASSERT_EQ(exchange::archive::plan_restore("b.zip", plan, error), 0) << error;
    const int files = int(plan.accepted.size());
    // Fewer files would leave too few places to stop between two of them for the test to mean
    // much.
    ASSERT_GE(files, 5);
    const auto t = whole_folder_kill::restore_loop("b.zip", seed, moved, files + 16, 40000, 11, true);
    stdfs::remove_all(seed);
    // The verdict is an empty text when every round ended with the files of the archive in or the
    // old ones kept; otherwise it says what went wrong, and gtest prints it.
    EXPECT_EQ(whole_folder_kill::verdict(t, files + 16), "");
    EXPECT_GE(t.done, files + 1);  // a stop anywhere in the swap is finished
}

// The other station of the test below: makes a closeout's marker and holds it until killed.
TEST(ArchiveStation, Worker) {
    // In an ordinary run of the tests this one is skipped. It does its work only in the process
    // that the test below starts for it.
    if (!fresh_process::worker_for("ArchiveStation.Worker"))
        GTEST_SKIP() << "started by Archive.AnOperationStillRunningElsewhereIsWaitedForNotUndone";
    namespace wf = exchange::whole_folder;
    // The lock lasts as long as this object does, and the loop at the end never returns, so it is
    // held until the process is killed.
    wf::Marker m;
    std::string e;
    // The marker's text comes from the parent through the environment. The byte written afterwards
    // tells the parent that the marker stands; sent any earlier, the parent could look before
    // there was one.
    ASSERT_TRUE(m.create(wf::kCloseoutMarker, fresh_process::var("ARCHIVE_MARKER"), e)) << e;
    (void)!::write(fresh_process::ready_fd(), "r", 1);
    // pause() returns after a signal that is handled, hence the loop. SIGKILL ends the process
    // without running destructors, so the marker stays on disk while the system drops its lock,
    // just as when a station fails.
    for (;;) ::pause();
}

// A closeout still running at another station keeps its marker's lock: it is not taken for dead.
// Once that station is gone, the next look finds it dead and undoes it.
TEST_F(Archive, AnOperationStillRunningElsewhereIsWaitedForNotUndone) {
    namespace wf = exchange::whole_folder;
    add_customer("C1", "Kept");
    std::string error;
    // Written under the name a closeout of 2003 uses, and before C2 is added. It is the state the
    // undo has to bring back.
    ASSERT_EQ(exchange::archive::write_data_archive("eoy/EOY2003.zip", error), 0) << error;
    add_customer("C2", "Closed out");
    // The three lines of a closeout's marker: the archive, the year and a checksum made by the
    // program for that pair. It has to be a true one, or the start would refuse it instead of
    // undoing the closeout.
    const std::string marker = "eoy/EOY2003.zip\n2003\n" + exchange::closeout::marker_sum("eoy/EOY2003.zip", 2003) + "\n";
    const auto station = fresh_process::start_worker("ArchiveStation.Worker", {"ARCHIVE_MARKER=" + marker});
    ASSERT_GT(station.pid, 0);
    char c;
    // Blocks until the worker has made its marker. If the worker dies first the pipe closes and
    // read returns 0, so the test fails at once and does not hang.
    ASSERT_EQ(::read(station.from, &c, 1), 1) << "the other station could not make its marker";
    ::close(station.from);
    // With false as second argument the call does not wait for the other station: it returns
    // saying the folder cannot be used yet. The marker must be left alone, since the closeout it
    // belongs to is still running.
    auto found = wf::finish_unfinished({}, false);
    EXPECT_FALSE(found.usable);
    EXPECT_EQ(found.said, "A year-end closeout is under way at another station.");
    EXPECT_TRUE(wf::exists(wf::kCloseoutMarker));
    // Waiting for it: the station dies meanwhile, and its closeout is undone.
    std::atomic<bool> told{false};
    // This call waits, so it runs in a thread of its own. The callback sets `told` once the
    // waiting has begun, and the station is killed only after that; killed sooner, it would be
    // found dead at the first look and the wait would go untested.
    std::thread start([&] { found = wf::finish_unfinished([&](const std::string&) { told = true; }); });
    while (!told) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(station.pid, SIGKILL);
    ::waitpid(station.pid, nullptr, 0);
    // `found` is written by the thread, so it may be read again only after this join.
    start.join();
    EXPECT_TRUE(found.usable);
    // The message names the archive the files came from, and C2, added after that archive was
    // written, must be gone from the customers below.
    EXPECT_EQ(found.said, "A year-end closeout did not finish. The data files are as they were before it: they were put "
                          "back from the archive eoy/EOY2003.zip.");
    EXPECT_FALSE(wf::exists(wf::kCloseoutMarker));
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1"}));
}

// Markers that no run of this folder wrote: each is refused with a word, nothing is put back or
// swapped in, and the marker stays for the supervisor.
TEST_F(Archive, ForgedMarkersAreRefusedAndLeftForTheSupervisor) {
    namespace wf = exchange::whole_folder;
    add_customer("C1", "Kept");
    std::string error;
    ASSERT_EQ(exchange::archive::write_data_archive("b.zip", error), 0) << error;
    add_customer("C2", "Later");
    stdfs::create_directories("eoy");
    // Gives b.zip the name a closeout of 2003 would use, so there is a genuine archive and
    // checksum for the cases to depart from.
    stdfs::copy_file("b.zip", "eoy/EOY2003.zip");
    stdfs::create_directories("elsewhere");
    stdfs::create_directory_symlink(dir_ / "elsewhere", dir_ / "eoylink");
    const std::string sum = exchange::closeout::marker_sum("eoy/EOY2003.zip", 2003);
    // An empty checksum would get the cases below refused for the wrong reason, so it is ruled out
    // first.
    ASSERT_FALSE(sum.empty());
    // What a tool outside the program writes: the zip's own checksum, with no key.
    const std::string unkeyed = zipkit::file_checksum("eoy/EOY2003.zip");
    // A data file with a trigger of its own, staged as a restore stages its files.
    write_file("plant.py", "import sqlite3, shutil, sys\n"
                           "shutil.copy('data/Customer.Tps', 'planted.Tps')\n"
                           "c = sqlite3.connect('planted.Tps')\n"
                           "c.execute('CREATE TRIGGER wipe AFTER INSERT ON CUSTOMER BEGIN DELETE FROM CUSTOMER; END')\n"
                           "c.commit()\n");
    int status = 0;
    run("python3 plant.py", &status);
    ASSERT_EQ(status, 0);
    const std::string before = whole_folder_kill::dump();
    // The cases depart from a good marker by one part where they can, so that `why` names a single
    // check. The second, for instance, carries the right year and a checksum the program made, but
    // names b.zip. The last names a proper data file, and it is the staged file itself that is
    // refused, for its trigger.
    const struct {
        const char* marker;
        std::string content;
        const char* why;
        bool staged = false;
    } cases[] = {
        {wf::kCloseoutMarker, "b.zip\n", "it names no archive and year of a closeout"},
        {wf::kCloseoutMarker, "b.zip\n2003\n" + sum + "\n", "it names b.zip, which is not the archive a closeout of 2003 writes"},
        {wf::kCloseoutMarker, "eoy/EOY2003.zip\n2003\n" + std::string(64, '0') + "\n", "its checksum differs"},
        {wf::kCloseoutMarker, "eoy/EOY2003.zip\n2003\n" + unkeyed + "\n", "its checksum differs"},
        {wf::kCloseoutMarker, "/etc/passwd\n2003\n" + sum + "\n", "it names /etc/passwd"},
        {wf::kRestoreMarker, "swap\n../../run.sh\nend\n", "../../run.sh: not a data file of this system"},
        {wf::kRestoreMarker, "swap\nCustomer.Tps\nend\n", "it holds the trigger wipe", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        write_file(c.marker, c.content);
        if (c.staged) {
            // Staged under the name the marker gives, as a real restore would leave it, so the
            // start gets as far as looking into the file.
            stdfs::create_directories(wf::kIncoming);
            stdfs::copy_file("planted.Tps", stdfs::path(wf::kIncoming) / "Customer.Tps");
        }
        const auto found = wf::finish_unfinished({}, false);
        EXPECT_FALSE(found.usable);
        EXPECT_NE(found.said.find(c.why), std::string::npos) << found.said;
        EXPECT_NE(found.said.find("The supervisor must look at the data folder"), std::string::npos) << found.said;
        // The marker must still be there after the refusal: with it gone, the next start would
        // take the folder for a sound one and nobody would be told.
        EXPECT_TRUE(wf::exists(c.marker));
        EXPECT_EQ(whole_folder_kill::dump(), before);
        // Since a refused marker stays, the test removes it and the staged file itself; otherwise
        // the next case would be judged on what this one left.
        stdfs::remove(c.marker);
        stdfs::remove_all(wf::kIncoming);
    }
    // The closeout's own archive reached through a link to another folder is not its own.
    stdfs::remove_all("eoy");
    // The same bytes under the same path, with the checksum that fits them: all that differs from
    // a true closeout is that eoy is now a link to another folder. The path's text alone would not
    // show it.
    stdfs::create_directory_symlink(dir_ / "elsewhere", dir_ / "eoy");
    stdfs::copy_file("b.zip", "elsewhere/EOY2003.zip");
    write_file(wf::kCloseoutMarker, "eoy/EOY2003.zip\n2003\n" + sum + "\n");
    const auto found = wf::finish_unfinished({}, false);
    EXPECT_FALSE(found.usable);
    EXPECT_NE(found.said.find("is not a file in this folder's eoy"), std::string::npos) << found.said;
    EXPECT_EQ(whole_folder_kill::dump(), before);
}

// A swap left for the start that names the users store puts it in only when the supervisor's
// restore staged it (its mark says so); one written with other tools, an older store staged
// beside it, finishes without it and says so.
TEST_F(Archive, AStartPutsInTheUsersStoreOnlyFromTheSupervisorsRestore) {
    namespace wf = exchange::whole_folder;
    add_customer("C1", "Kept");
    std::string error;
    // Written before the clerk is added, so the users store in it knows only boss. The logins at
    // the end therefore tell which of the two stores is in place.
    ASSERT_EQ(exchange::archive::write_data_archive("older.zip", error), 0) << error;
    stdfs::create_directories("older");
    run("cd older && unzip -q ../older.zip");
    ASSERT_TRUE(stdfs::exists("older/data/Access.Tps"));
    ASSERT_GT(security::add_user("clerk", "Clerk", "One", "clerk-password", security::LevelUser), 0);
    add_customer("C2", "Later");
    // Sorted, so the comparison does not depend on the order in which the store lists its users.
    auto logins = [] {
        std::vector<std::string> out;
        for (const auto& u : security::users()) out.push_back(u.login);
        std::sort(out.begin(), out.end());
        return out;
    };
    struct Case {
        const char* what;
        bool marked;  // as the supervisor's restore marks what it staged
        std::vector<std::string> logins_after;
    };
    // The order of the two cases matters. The first must leave the clerk in place, and the second
    // takes the clerk away with the store; the other way round, the clerk would already be gone
    // when the first case looked.
    for (const Case& c : {Case{"written with other tools", false, {"boss", "clerk"}},
                          Case{"the supervisor's restore", true, {"boss"}}}) {
        SCOPED_TRACE(c.what);
        stdfs::create_directories(wf::kIncoming);
        for (const char* f : {"Access.Tps", "Customer.Tps"})
            stdfs::copy_file(stdfs::path("older/data") / f, stdfs::path(wf::kIncoming) / f,
                             stdfs::copy_options::overwrite_existing);
        // Made from the staged file, so it is taken after the copy above. Without a mark the text
        // stays empty and the marker is written without its last line.
        const std::string mark = c.marked ? wf::users_mark((stdfs::path(wf::kIncoming) / "Access.Tps").string()) : "";
        if (c.marked) {
            ASSERT_FALSE(mark.empty());
        }
        // The names to swap stand between "swap" and "end", and the mark follows after them on a
        // line of its own. Both cases name Access.Tps; only the line with the mark differs.
        write_file(wf::kRestoreMarker, "swap\nCustomer.Tps\nAccess.Tps\nend\n" + (mark.empty() ? "" : "users " + mark + "\n"));
        const auto found = wf::finish_unfinished({}, false);
        EXPECT_TRUE(found.usable) << found.said;
        // Holds in both directions: the message says the store was left out when there is no mark,
        // and does not say so when there is one.
        EXPECT_EQ(found.said.find("left out") != std::string::npos, !c.marked) << found.said;
        EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1"}));
        EXPECT_FALSE(wf::exists(wf::kRestoreMarker));
        // Logs in against whichever store is now in place, so a store that was swapped in also has
        // to be one that can be used.
        ASSERT_TRUE(security::login("boss", "boss-password"));
        EXPECT_EQ(logins(), c.logins_after);
        // The swap took C2 away. It is put back so that the second case again has a customer whose
        // disappearance shows that the swap was made.
        add_customer("C2", "Later");
    }
}

// The users store decides who may log in: a restore by anyone but the supervisor keeps the live
// one, and says so; the supervisor's restore puts it back.
TEST_F(Archive, OnlyTheSupervisorsRestoreReplacesTheUsersStore) {
    add_customer("C1", "Kept");
    const std::string zip = (dir_ / "b.zip").string();
    // Made before the clerk exists, so a store put back from it would lose the clerk.
    backup(zip);
    const int32_t clerk = security::add_user("clerk", "Clerk", "One", "clerk-password", security::LevelUser);
    ASSERT_GT(clerk, 0);
    // Gives the clerk the right to the restore window. What the test is about is the users store,
    // and without this right the clerk might be stopped before the restore began.
    ASSERT_TRUE(security::ds_SetAccessEx(0, clerk, 1, "Win:ArchiveRestoreDataFile"));
    add_customer("C2", "Later");
    auto logins = [] {
        std::vector<std::string> out;
        for (const auto& u : security::users()) out.push_back(u.login);
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_EQ(logins(), (std::vector<std::string>{"boss", "clerk"}));
    security::ds_Logout(0);
    ASSERT_TRUE(security::login("clerk", "clerk-password"));
    auto shown = restore(zip, rt::Button::Yes);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Your Data Files are Restored!\nThe users and their passwords (data/Access.Tps) are kept as "
                            "they were: only the supervisor restores them.");
    // The clerk's restore is not refused: the customers go back to the archive's state, and the
    // users store alone is held back.
    EXPECT_EQ(customer_numbers(), (std::vector<std::string>{"C1"}));
    security::ds_Logout(0);
    ASSERT_TRUE(security::login("boss", "boss-password"));
    EXPECT_EQ(logins(), (std::vector<std::string>{"boss", "clerk"}));
    shown = restore(zip, rt::Button::Yes);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Your Data Files are Restored!");
    // Boss restores the same archive and the clerk is gone, so it was the user who asked, not the
    // archive, that kept the store the first time.
    EXPECT_EQ(logins(), (std::vector<std::string>{"boss"}));
}

// An archive holds no tags; the backup deletes them only when no other station is in the folder
// (they are its lists while it runs), and never while another window has them open.
TEST_F(Archive, TagFilesOfOtherStationsOutliveTheBackup) {
    add_customer("C1", "Kept");
    // Opened and closed once each so that all three tag files are on disk; the count below makes
    // sure of it, since missing files would look like deleted ones.
    for (auto* m : {ACCESS_TAGFILE_, ACCESS_TAGSET_, ACCESS_TAGFILEPOS_}) {
        ASSERT_EQ(m->Open(), Level::Benign);
        m->Close();
    }
    const auto tags = [] {
        std::vector<std::string> out;
        for (const char* n : {"data/Tagfile_.Tps", "data/Tagset_.Tps", "data/Tagpos_.Tps"})
            if (stdfs::exists(n)) out.push_back(n);
        return out;
    };
    ASSERT_EQ(tags().size(), 3u);
    namespace st = rt::file::stations;
    {
        // Another station is in the folder.
        st::Register* me = st::set_station(std::make_unique<st::Register>("data"));
        ASSERT_EQ(me->join(), st::State::Joined);
        // A second register on the same folder stands for the other station. It goes out of scope
        // at the end of this block, so the backups that follow find nobody else.
        st::Register other("data");
        ASSERT_EQ(other.join(), st::State::Joined);
        backup((dir_ / "one.zip").string());
        EXPECT_EQ(tags().size(), 3u);
        // Takes this process's own register away again before the block ends, so that it does not
        // reach into the next cases or other tests.
        st::set_station(nullptr);
    }
    const std::string listing = run("unzip -Z1 " + (dir_ / "one.zip").string());
    EXPECT_EQ(listing.find("Tag"), std::string::npos) << listing;
    // Another window of this station has a tag file open.
    ASSERT_EQ(ACCESS_TAGFILE_->Open(), Level::Benign);
    backup((dir_ / "two.zip").string());
    // Closed before the count, and the three files must still be there: one open tag file keeps
    // all of them, not just itself.
    ACCESS_TAGFILE_->Close();
    EXPECT_EQ(tags().size(), 3u);
    // Nobody else: they go.
    backup((dir_ / "three.zip").string());
    EXPECT_TRUE(tags().empty());
}

}  // namespace
