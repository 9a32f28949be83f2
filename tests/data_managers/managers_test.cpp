/*
 * Runs the file and relation managers against real files, from single inserts up to cascades,
 * threads and a second process. The tests fill a file's global record buffer, then call its ACCESS
 * manager for work on that file or its RELATE manager for work that also reaches related files.
 * Managers and buffers belong to a thread, so a second thread acts as a second user. The fixture
 * records message boxes and halts, and a test that expects them must check and clear them before
 * it ends, because whatever is left fails it in TearDown.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "data/managers/managers.h"
#include "data/managers/relations.h"
#include "platform/rt/error.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "tests/support/fresh_process.h"

using abc::Level;
using data::FileId;
namespace fs = rt::file;

namespace {

// Each test works in a data folder of its own, with a fresh set of managers on this thread and
// every message box recorded.
class Managers : public ::testing::Test {
protected:
    std::filesystem::path home;
    // Guards shown and answers in the message handler, which may be called from a thread the test
    // started.
    std::mutex m;
    std::vector<rt::MessageRequest> shown;
    // Replies for coming message boxes, used from the front. When it is empty, the box gets its
    // default button, or Ok if it has none.
    std::vector<int> answers;
    // Ids passed to the halt callback, kept so that a test can check them and carry on.
    std::vector<int> halted;

    // The current folder is switched and both callbacks are set before the managers are made, so
    // files land in the test's folder and early messages are caught.
    void SetUp() override {
        home = std::filesystem::current_path();
        auto dir = home / ("mgr_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        rt::set_message_handler([this](const rt::MessageRequest& r) {
            std::lock_guard lk(m);
            shown.push_back(r);
            if (answers.empty()) return r.default_button ? r.default_button : rt::Button::Ok;
            int a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
        abc::ErrorClass::SetHalt([this](int id) { halted.push_back(id); });
        data::DataLayerInit();
    }
    // Leftover messages or halts count as failures. The handler holds a pointer to this fixture,
    // so it is removed before the fixture goes away.
    void TearDown() override {
        EXPECT_TRUE(halted.empty());
        for (auto& r : shown) ADD_FAILURE() << "unexpected message: " << r.caption << ": " << r.text;
        data::DataLayerKill();
        rt::set_message_handler(nullptr);
        std::filesystem::current_path(home);
    }
    std::vector<std::string> captions() {
        std::lock_guard lk(m);
        std::vector<std::string> out;
        for (auto& r : shown) out.push_back(r.caption);
        return out;
    }
};

// Relies on the FileId values running without a gap from 0 to kFileCount - 1.
std::vector<FileId> all_ids() {
    std::vector<FileId> ids;
    for (int i = 0; i < data::kFileCount; ++i) ids.push_back(static_cast<FileId>(i));
    return ids;
}

// Counts the matching records by reading the whole file. The buffer must be the file's own, since
// NEXT fills it, and its former content is lost. Callers name Rec explicitly: a lambda is not
// converted to a function pointer while the type is still being deduced.
template <class Rec>
int64_t count_where(fs::File& file, Rec& buffer, bool (*pred)(const Rec&)) {
    int64_t n = 0;
    fs::SET(file);
    while (fs::NEXT(file), rt::ERRORCODE() == 0) n += pred(buffer) ? 1 : 0;
    return n;
}

}  // namespace

TEST_F(Managers, EveryRelationIsRegisteredWithItsLinksAndKey) {
    int parents = 0, cascade_updates = 0, cascade_deletes = 0;
    for (FileId id : all_ids()) {
        const auto& decl = data::file_decl(id);
        const auto& rels = data::relate(id)->Relations();
        const auto& order = data::relation_order(decl.label);
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(rels.size(), order.size()) << decl.label;
        for (size_t i = 0; i < rels.size(); ++i) {
            EXPECT_EQ(rels[i].other->Me->decl().label, order[i].other) << decl.label;
            EXPECT_EQ(rels[i].parent, order[i].parent);
            // Relations are counted from the parent's side only, so the entry on the child's side
            // does not count them twice.
            if (!rels[i].parent) continue;
            ++parents;
            cascade_updates += rels[i].update_rule == abc::RI::Cascade;
            cascade_deletes += rels[i].delete_rule == abc::RI::Cascade;
            EXPECT_FALSE(rels[i].links.empty()) << decl.label << " -> " << order[i].other;
            // Compares addresses: the key must belong to the very declaration that the related
            // manager uses.
            EXPECT_EQ(rels[i].child_key.file, &rels[i].other->Me->decl());
        }
    }
    EXPECT_EQ(parents, 41);
    EXPECT_EQ(cascade_updates, 30);
    EXPECT_EQ(cascade_deletes, 4);  // stock->receipts, order->vendor ledger, tag set->both tag files
    // Links are stored as field names, so each one is looked up in the declarations of both files
    // to catch a name that doesn't exist.
    for (const auto& r : data::relation_table())
        for (const auto& [p, c] : r.links) {
            const auto* pe = data::find_file(r.parent);
            const auto* ce = data::find_file(r.child);
            ASSERT_TRUE(pe && ce);
            EXPECT_TRUE(data::find_field(*pe->decl, p)) << r.parent << ":" << p;
            EXPECT_TRUE(data::find_field(*ce->decl, c)) << r.child << ":" << c;
        }
}

TEST_F(Managers, OpensEveryFileOnTwoThreadsAtOnce) {
    // Both threads meet here twice: once to start together, and once after opening, so that
    // neither closes a file until the other has opened its own.
    std::barrier sync(2);
    std::atomic<int> opened{0}, failures{0};
    auto work = [&] {
        sync.arrive_and_wait();
        for (FileId id : all_ids()) {
            if (id == FileId::MERGE) continue;  // kept by one user at a time, below
            // Open may only count the user and leave the real opening for later, as with TEMPFILE;
            // UseFile forces it, so is_open can be checked.
            if (data::access(id)->Open() != Level::Benign || data::access(id)->UseFile() != Level::Benign)
                ++failures;
            else if (data::access(id)->file().is_open())
                ++opened;
        }
        sync.arrive_and_wait();
        for (FileId id : all_ids()) data::access(id)->Close();
    };
    int t1 = rt::START(work);
    int t2 = rt::START(work);
    // The threads use local variables by reference, so both must have finished before the results
    // are read.
    ASSERT_TRUE(rt::wait_thread(t1, std::chrono::seconds(60)));
    ASSERT_TRUE(rt::wait_thread(t2, std::chrono::seconds(60)));
    EXPECT_EQ(failures.load(), 0);
    // Each of the two threads opens every file but MERGE.
    EXPECT_EQ(opened.load(), 2 * (data::kFileCount - 1));
    EXPECT_TRUE(std::filesystem::exists("data/Customer.Tps"));

    // The mail-merge file is opened exclusively: a second holder is refused.
    ASSERT_EQ(ACCESS_MERGE->Open(), Level::Benign);
    // Starts at the opposite of the expected result, so Fatal can come only from the other
    // thread's Open.
    Level second = Level::Benign;
    std::thread([&] { second = ACCESS_MERGE->Open(); }).join();
    EXPECT_EQ(second, Level::Fatal);
    EXPECT_EQ(captions(), (std::vector<std::string>{"Access Denied", "File Access Error"}));
    EXPECT_EQ(halted, std::vector<int>{abc::Msg::OpenFailed});
    ACCESS_MERGE->Close();
    // These messages and the halt were expected; left in place they would fail the test in
    // TearDown.
    shown.clear();
    halted.clear();
}

TEST_F(Managers, EachThreadHasItsOwnManagersAndBufferUntilItsLayerIsKilled) {
    CUS.CustomerNo = "C1";
    // The test does not call Open for CUSTOMER; Insert here and Fetch on the other thread must
    // succeed without it.
    ASSERT_EQ(ACCESS_CUSTOMER->Insert(), Level::Benign);
    // An unsaved marker: the other thread's Fetch of C1 must not overwrite it.
    CUS.CustomerNo = "MINE";
    abc::FileManager* other = nullptr;
    bool cleared = false;
    std::thread([&] {
        // Kept only to compare addresses, because that manager is gone once the layer is killed
        // below.
        other = ACCESS_CUSTOMER;
        CUS.CustomerNo = "C1";
        EXPECT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), Level::Benign);
        data::DataLayerKill();
        cleared = ACCESS_CUSTOMER == nullptr && RELATE_INVOICE == nullptr;
    }).join();
    EXPECT_NE(other, ACCESS_CUSTOMER);
    EXPECT_EQ(CUS.CustomerNo, "MINE");
    EXPECT_TRUE(cleared);
}

TEST_F(Managers, OpeningThroughARelationManagerOpensItsGroup) {
    ASSERT_EQ(RELATE_SERIALNO->Open(), Level::Benign);
    std::set<std::string> open;
    for (FileId id : all_ids())
        if (data::access(id)->OpenCount() > 0) open.insert(data::file_decl(id).label);
    // The relations are followed beyond the direct neighbours' names given here: one Open raises
    // the use count of 21 files, while CATEGORY stays outside the group.
    EXPECT_EQ(open.size(), 21u);
    EXPECT_TRUE(open.count("TEMPFILE"));          // counted...
    EXPECT_FALSE(ACCESS_TEMPFILE->file().is_open());  // ...opened at first use
    EXPECT_FALSE(open.count("CATEGORY"));
    ASSERT_EQ(RELATE_SERIALNO->Close(), Level::Benign);
    // Close must undo the whole group, so no count may be left over.
    for (FileId id : all_ids()) EXPECT_EQ(data::access(id)->OpenCount(), 0) << data::file_decl(id).label;

    // Another group and a smaller one: opening CATEGORY brings in SCATEGORY but not STOCK.
    ASSERT_EQ(RELATE_CATEGORY->Open(), Level::Benign);
    EXPECT_EQ(ACCESS_SCATEGORY->OpenCount(), 1);
    EXPECT_EQ(ACCESS_STOCK->OpenCount(), 0);
    RELATE_CATEGORY->Close();
}

TEST_F(Managers, TempFileIsOpenedAtFirstUseAndRefusedBeforeOpening) {
    TEM.CUSTOMERNO = "X";
    // Without a prior Open even the quiet TryFetch is refused and shows a message.
    EXPECT_NE(ACCESS_TEMPFILE->TryFetch(TEM_CustomerNo_Key), Level::Benign);
    ASSERT_EQ(captions(), std::vector<std::string>{"File Usage Error"});
    EXPECT_EQ(shown[0].text, "Attempt to use file (TEMPFILE) before it was opened");
    ASSERT_EQ(ACCESS_TEMPFILE->Open(), Level::Benign);
    EXPECT_EQ(ACCESS_TEMPFILE->TryFetch(TEM_CustomerNo_Key), Level::Notify);  // opened, not found
    EXPECT_TRUE(ACCESS_TEMPFILE->file().is_open());
    // Still the one message from before: a record that isn't found is reported by the result
    // alone.
    EXPECT_EQ(shown.size(), 1u);
    ACCESS_TEMPFILE->Close();
    shown.clear();
}

TEST_F(Managers, NumbersRecordsAndInvoiceLines) {
    ASSERT_EQ(RELATE_INVOICE->Open(), Level::Benign);
    ASSERT_EQ(ACCESS_CUSTOMER->PrimeRecord(), Level::Benign);
    // Numbering starts at 1 in an empty file.
    EXPECT_EQ(CUS.RECORDNO, 1);
    ASSERT_EQ(ACCESS_INVOICE->PrimeRecord(), Level::Benign);
    EXPECT_EQ(INV.InvoiceNo, 1);
    EXPECT_EQ(INV.RECORDNO, 1);
    // Adds 4 + 9 = 13 lines. Lines are numbered within their invoice but records across the whole
    // file, so the next line of invoice 17 is item 5 and record 14.
    for (auto [invoice, lines] : {std::pair{17, 4}, std::pair{18, 9}})
        for (int i = 0; i < lines; ++i) {
            DEC = {};
            DEC.InvoiceNo = invoice;
            ASSERT_EQ(ACCESS_DESCRIPTION->Insert(), Level::Benign);
        }
    DEC = {};
    DEC.InvoiceNo = 17;
    // Passing true leaves the invoice number set above in place, and the item number depends on
    // it.
    ASSERT_EQ(ACCESS_DESCRIPTION->PrimeRecord(true), Level::Benign);
    EXPECT_EQ(DEC.ItemNo, 5);
    EXPECT_EQ(DEC.RECORDNO, 14);
    DEC = {};
    DEC.InvoiceNo = 20;
    ASSERT_EQ(ACCESS_DESCRIPTION->PrimeRecord(true), Level::Benign);
    // Invoice 20 has no lines yet, so its items start again at 1.
    EXPECT_EQ(DEC.ItemNo, 1);
    RELATE_INVOICE->Close();
}

TEST_F(Managers, ChangedCustomerNumberReachesInvoicesCreditsLinesAndLedger) {
    ASSERT_EQ(RELATE_CUSTOMER->Open(), Level::Benign);
    CUS = {};
    CUS.CustomerNo = "C1";
    ASSERT_EQ(ACCESS_CUSTOMER->Insert(), Level::Benign);
    for (int i = 0; i < 2; ++i) {
        INV = {};
        INV.CustomerNo = "C1";
        ASSERT_EQ(ACCESS_INVOICE->Insert(), Level::Benign);
        DEC = {};
        // Insert has just given the invoice its number, and the line and the ledger row take it
        // over.
        DEC.InvoiceNo = INV.InvoiceNo;
        DEC.CustomerNo = "C1";
        ASSERT_EQ(ACCESS_DESCRIPTION->Insert(), Level::Benign);
        FIN = {};
        FIN.CustomerNo = "C1";
        FIN.InvoiceNo = INV.InvoiceNo;
        ASSERT_EQ(ACCESS_FINANCE->Insert(), Level::Benign);
    }
    CRE = {};
    CRE.CustomerNo = "C1";
    ASSERT_EQ(ACCESS_CREDIT->Insert(), Level::Benign);
    // An invoice of another customer, which the change of number must leave alone.
    INV = {};
    INV.CustomerNo = "OTHER";
    ASSERT_EQ(ACCESS_INVOICE->Insert(), Level::Benign);

    CUS.CustomerNo = "C1";
    // The stored record is loaded before the number is changed, so that Update has an old value to
    // tell from the new one.
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), Level::Benign);
    CUS.CustomerNo = "C2";
    // Goes through the relation manager, since the change has to reach the related files as well.
    ASSERT_EQ(RELATE_CUSTOMER->Update(), Level::Benign);

    EXPECT_EQ(count_where<InvoiceRecord>(INVOICE, INV, [](const InvoiceRecord& r) { return r.CustomerNo == "C2"; }), 2);
    EXPECT_EQ(count_where<InvoiceRecord>(INVOICE, INV, [](const InvoiceRecord& r) { return r.CustomerNo == "OTHER"; }), 1);
    EXPECT_EQ(count_where<DescriptionRecord>(DESCRIPTION, DEC, [](const DescriptionRecord& r) { return r.CustomerNo == "C2"; }), 2);
    EXPECT_EQ(count_where<FinanceRecord>(FINANCE, FIN, [](const FinanceRecord& r) { return r.CustomerNo == "C2"; }), 2);
    EXPECT_EQ(count_where<CreditRecord>(CREDIT, CRE, [](const CreditRecord& r) { return r.CustomerNo == "C2"; }), 1);

    // Deleting the customer leaves its documents, lines and ledger rows in place.
    answers = {rt::Button::Yes};
    // Delete asks for confirmation and gets the Yes queued above; the caption check at the end
    // shows that this was the only question.
    ASSERT_EQ(RELATE_CUSTOMER->Delete(), Level::Benign);
    EXPECT_EQ(fs::RECORDS(CUSTOMER), 0);
    // Two invoices of the customer plus the one of OTHER.
    EXPECT_EQ(fs::RECORDS(INVOICE), 3);
    EXPECT_EQ(fs::RECORDS(DESCRIPTION), 2);
    EXPECT_EQ(fs::RECORDS(FINANCE), 2);
    EXPECT_EQ(fs::RECORDS(CREDIT), 1);
    RELATE_CUSTOMER->Close();
    EXPECT_EQ(captions(), std::vector<std::string>{"Confirm Delete"});
    shown.clear();
}

TEST_F(Managers, DeletesCascadeOnlyToReceiptsAndVendorLedger) {
    ASSERT_EQ(RELATE_STOCK->Open(), Level::Benign);
    STO = {};
    STO.StockNo = "S1";
    ASSERT_EQ(ACCESS_STOCK->Insert(), Level::Benign);
    STS = {};
    STS.StockNo = "S1";
    ASSERT_EQ(ACCESS_STSTREND->Insert(), Level::Benign);
    SEN = {};
    SEN.STOCKNO = "S1";
    ASSERT_EQ(ACCESS_SERIALNO->Insert(), Level::Benign);
    SPE = {};
    SPE.STOCKNO = "S1";
    ASSERT_EQ(ACCESS_SPECIAL->Insert(), Level::Benign);
    PUR = {};
    ASSERT_EQ(ACCESS_PURORDER->Insert(), Level::Benign);
    VEF = {};
    // Insert gave the order its number; the ledger row and the order line both refer to it.
    VEF.POrderNo = PUR.POrderNo;
    ASSERT_EQ(ACCESS_VENFIN->Insert(), Level::Benign);
    PUD = {};
    PUD.PurOrderNo = PUR.POrderNo;
    ASSERT_EQ(ACCESS_PURDESCRIPTION->Insert(), Level::Benign);

    STO.StockNo = "S1";
    ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), Level::Benign);
    // False skips the confirmation: no answer is queued, and a message would fail the test in
    // TearDown.
    ASSERT_EQ(RELATE_STOCK->Delete(false), Level::Benign);
    // The receipt goes with its stock item, while the serial number and the special stay behind
    // without it.
    EXPECT_EQ(fs::RECORDS(STSTREND), 0);
    EXPECT_EQ(fs::RECORDS(SERIALNO), 1);
    EXPECT_EQ(fs::RECORDS(SPECIAL), 1);

    ASSERT_EQ(ACCESS_PURORDER->Fetch(PUR_POrderNo_Key), Level::Benign);
    ASSERT_EQ(RELATE_PURORDER->Delete(false), Level::Benign);
    EXPECT_EQ(fs::RECORDS(PURORDER), 0);
    // The same contrast for the order: its vendor ledger row is deleted and its line is kept.
    EXPECT_EQ(fs::RECORDS(VENFIN), 0);
    EXPECT_EQ(fs::RECORDS(PURDESCRIPTION), 1);
    RELATE_STOCK->Close();
}

TEST_F(Managers, ShowsDuplicateKeyAndChangedByAnotherProcess) {
    ASSERT_EQ(RELATE_CUSTOMER->Open(), Level::Benign);
    CUS = {};
    CUS.CustomerNo = "C1";
    ASSERT_EQ(ACCESS_CUSTOMER->Insert(), Level::Benign);
    CUS = {};
    // Differs from the stored number only in case, which the unique key treats as a repeat.
    CUS.CustomerNo = "c1";
    EXPECT_EQ(ACCESS_CUSTOMER->Insert(), Level::Notify);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Duplicate Key Error");
    EXPECT_EQ(shown[0].text, "Adding this record creates a duplicate entry for the key: Customer #");

    CUS.CustomerNo = "C1";
    // Loads this station's copy before the other process changes the record, so the later Update
    // works from an outdated one.
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), Level::Benign);
    std::string why;
    pid_t pid = fresh_process::fork_alone(why);
    ASSERT_GE(pid, 0) << why;
    if (pid == 0) {  // another station: its own connection in its own process
        // The child uses a record and File of its own, so it doesn't work through the managers
        // inherited from the parent.
        CustomerRecord rec;
        fs::File other(CUSTOMER_DECL, &rec);
        fs::OPEN(other);
        rec.CustomerNo = "C1";
        fs::GET(other, CUS_CustomerNo_Key);
        rec.LName = "Theirs";
        fs::PUT(other);
        // _exit ends the child without running the rest of the test or its cleanup; the exit
        // status tells the parent whether the write worked.
        _exit(rt::ERRORCODE() == 0 ? 0 : 1);
    }
    int status = 0;
    // Waiting makes the order certain: the other station's change is written before this one tries
    // its own.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    CUS.LName = "Mine";
    EXPECT_EQ(RELATE_CUSTOMER->Update(), Level::Notify);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].caption, "Record Was Not Updated");
    EXPECT_EQ(shown[1].text, "This record was changed by another station.");
    CUS.CustomerNo = "C1";
    // Reading again shows that the refused update did not overwrite the other station's name.
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), Level::Benign);
    EXPECT_EQ(CUS.LName, "Theirs");
    RELATE_CUSTOMER->Close();
    shown.clear();
}

TEST_F(Managers, ConvertsCopyOpensExclusivelyWithoutTempFile) {
    data::LayerOptions convert;
    convert.exclusive = true;
    convert.with_tempfile = false;
    data::SetLayerOptions(convert);
    EXPECT_EQ(ACCESS_TEMPFILE, nullptr);  // this thread's managers were made anew
    // A local object, so the layer must let go of it before the test returns; passing null below
    // does that.
    abc::ErrorClass mine;
    data::SetDataLayerErrors(&mine);
    EXPECT_EQ(ACCESS_CUSTOMER->Errors(), &mine);
    data::SetDataLayerErrors(nullptr);
    EXPECT_NE(ACCESS_CUSTOMER->Errors(), &mine);
    // The options hold for new threads too: this one's managers also come without TEMPFILE, and no
    // relation may point to it.
    std::thread([] {
        EXPECT_EQ(ACCESS_TEMPFILE, nullptr);
        for (const auto& r : RELATE_VENDOR->Relations()) EXPECT_NE(r.other->Me->decl().label, "TEMPFILE");
        ASSERT_EQ(RELATE_VENDOR->Open(), Level::Benign);
        EXPECT_EQ(ACCESS_VENDOR->file().open_mode(), 0x12);
        VEN = {};
        VEN.Vendor = "Acme";
        ASSERT_EQ(ACCESS_VENDOR->Insert(), Level::Benign);
        STO = {};
        STO.StockNo = "S1";
        STO.Vendor = "Acme";
        ASSERT_EQ(ACCESS_STOCK->Insert(), Level::Benign);
        VEN.Vendor = "Acme";
        ASSERT_EQ(ACCESS_VENDOR->Fetch(VEN_Vendor_Key), Level::Benign);
        VEN.Vendor = "Acme Ltd";
        ASSERT_EQ(RELATE_VENDOR->Update(), Level::Benign);
        // The buffer still has the old vendor name, so the record is fetched again to see what the
        // cascade wrote.
        STO.StockNo = "S1";
        ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), Level::Benign);
        EXPECT_EQ(STO.Vendor, "Acme Ltd");
        RELATE_VENDOR->Close();
        data::DataLayerKill();
    }).join();
    // Options reach beyond this thread, so the defaults are put back for whatever runs next.
    data::SetLayerOptions({});
}

TEST_F(Managers, ConcurrentInsertsNeverShareADocumentNumber) {
    // Opening here creates the file up front, so the threads compete over numbers and not over
    // creation.
    ASSERT_EQ(ACCESS_INVOICE->Open(), Level::Benign);  // created before the race
    std::barrier sync(2);
    std::atomic<int> failures{0};
    auto work = [&] {
        sync.arrive_and_wait();
        for (int i = 0; i < 25; ++i) {
            INV = {};
            INV.CustomerNo = "C" + std::to_string(rt::THREAD());
            if (ACCESS_INVOICE->Insert() != Level::Benign) ++failures;
        }
    };
    int t1 = rt::START(work);
    int t2 = rt::START(work);
    ASSERT_TRUE(rt::wait_thread(t1, std::chrono::seconds(120)));
    ASSERT_TRUE(rt::wait_thread(t2, std::chrono::seconds(120)));
    EXPECT_EQ(failures.load(), 0);
    std::set<int> numbers;
    fs::SET(INVOICE);
    while (fs::NEXT(INVOICE), rt::ERRORCODE() == 0) numbers.insert(INV.InvoiceNo);
    // The set drops repeats, so 50 entries from 2 x 25 inserts mean that no number was given
    // twice. With 1 as the lowest and 50 as the highest, there is no gap either.
    EXPECT_EQ(numbers.size(), 50u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 50);
    ACCESS_INVOICE->Close();
    shown.clear();  // an exhausted round of three may have asked to try again
}
