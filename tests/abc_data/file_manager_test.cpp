#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "fixture.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/file/numbers.h"
#include "platform/rt/error.h"

using abc::Level;
using fixture::Files;
namespace fs = rt::file;

namespace {
// Opens the parent file holding one record, "A" Alpha.
void open_with_alpha(Files& f) {
    ASSERT_EQ(f.fparent.Open(), Level::Benign);
    f.par = {0, "A", "Alpha"};
    ASSERT_EQ(f.fparent.Insert(), Level::Benign);
}
}  // namespace

TEST(FileManager, OpensCreatingTheFileAndCountsOpens) {
    fixture::Messages box;
    Files f("open_counts");
    EXPECT_EQ(f.fparent.GetName(), "Parent");  // the kit name until first use
    ASSERT_EQ(f.fparent.Open(), Level::Benign);
    EXPECT_EQ(f.fparent.GetName(), f.dir + "/Parent.tps");
    EXPECT_TRUE(fs::EXISTS(f.parent));
    ASSERT_EQ(f.fparent.Open(), Level::Benign);
    EXPECT_EQ(f.fparent.Close(), Level::Benign);
    EXPECT_TRUE(f.parent.is_open());
    EXPECT_EQ(f.fparent.Close(), Level::Benign);
    EXPECT_FALSE(f.parent.is_open());
    EXPECT_TRUE(box.shown.empty());
}

TEST(FileManager, UseOpensOnFirstNeedButALazyFileMustBeOpenedFirst) {
    fixture::Messages box;
    Files f("lazy");
    f.par.Code = "A";
    EXPECT_EQ(f.fparent.TryFetch(fixture::PAR_Code_Key), Level::Notify);  // opened by the use, not found
    EXPECT_TRUE(f.parent.is_open());

    f.fnote.LazyOpen = true;
    EXPECT_NE(f.fnote.UseFile(), Level::Benign);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].caption, "File Usage Error");
    EXPECT_EQ(box.shown[0].text, "Attempt to use file (" + f.dir + "/Note.tps) before it was opened");
    ASSERT_EQ(f.fnote.Open(), Level::Benign);
    EXPECT_FALSE(f.notes.is_open());  // opening only counted
    f.note.Code = "A";
    EXPECT_EQ(f.fnote.TryFetch(fixture::NOT_Code_Key), Level::Notify);
    EXPECT_TRUE(f.notes.is_open());
    EXPECT_EQ(box.shown.size(), 1u);
}

TEST(FileManager, FetchClearsTheBufferOnFailureTryFetchKeepsIt) {
    fixture::Messages box;
    Files f("fetch");
    open_with_alpha(f);
    f.par = {0, "B", "typed"};
    EXPECT_EQ(f.fparent.TryFetch(fixture::PAR_Code_Key), Level::Notify);
    EXPECT_EQ(f.par.Name, "typed");
    EXPECT_EQ(f.fparent.Fetch(fixture::PAR_Code_Key), Level::Notify);
    EXPECT_EQ(f.par, ParentRec{});
    f.par.Code = "a";  // keys compare without case
    EXPECT_EQ(f.fparent.Fetch(fixture::PAR_Code_Key), Level::Benign);
    EXPECT_EQ(f.par.Name, "Alpha");
    EXPECT_TRUE(box.shown.empty());
}

TEST(FileManager, NumbersFromOneAndLinesPerDocument) {
    fixture::Messages box;
    Files f("numbering");
    ASSERT_EQ(f.fchild.Open(), Level::Benign);
    // Document 17 has lines 1 to 4, document 18 lines 1 to 9.
    for (auto [doc, lines] : {std::pair{17, 4}, std::pair{18, 9}})
        for (int i = 0; i < lines; ++i) {
            f.chi = {};
            f.chi.Code = std::to_string(doc);
            ASSERT_EQ(f.fchild.Insert(), Level::Benign);
        }
    EXPECT_EQ(f.chi.LineNo, 9);
    EXPECT_EQ(f.chi.RecordNo, 13);
    f.chi = {};
    f.chi.Code = "17";
    ASSERT_EQ(f.fchild.PrimeRecord(true), Level::Benign);
    EXPECT_EQ(f.chi.LineNo, 5);
    EXPECT_EQ(f.chi.RecordNo, 14);
    f.chi = {};
    f.chi.Code = "19";
    ASSERT_EQ(f.fchild.PrimeRecord(true), Level::Benign);
    EXPECT_EQ(f.chi.LineNo, 1);

    ASSERT_EQ(f.fparent.Open(), Level::Benign);
    f.par.Code = "X";
    ASSERT_EQ(f.fparent.PrimeRecord(), Level::Benign);  // clears the buffer first
    EXPECT_EQ(f.par.RecordNo, 1);
    EXPECT_EQ(f.par.Code, "");
    EXPECT_TRUE(box.shown.empty());
}

// A number once given is not given again, whichever instance of the file set the floor, and
// though another instance looked for the floor earlier in the same transaction.
TEST(FileManager, NumbersStayAboveAFloorSetInTheSameTransaction) {
    fixture::Messages box;
    Files f("floor");
    ASSERT_EQ(f.fchild.Open(), Level::Benign);
    ChildRec other_rec;
    rt::file::File other(fixture::child_decl(), &other_rec);
    other.set_name(f.child.name());
    fs::OPEN(other);
    ASSERT_EQ(rt::ERRORCODE(), 0);
    {
        abc::Transaction tx(&f.errors, {&f.child, &other});
        ASSERT_TRUE(tx);
        f.chi = {};
        f.chi.Code = "17";
        ASSERT_EQ(f.fchild.Insert(), Level::Benign);  // looks for the floor: none yet
        EXPECT_EQ(f.chi.RecordNo, 1);
        fs::set_number_floor(other, rt::file::Key{&fixture::child_decl(), 0}, 40);
        ASSERT_EQ(rt::ERRORCODE(), 0);
        f.chi = {};
        f.chi.Code = "17";
        ASSERT_EQ(f.fchild.Insert(), Level::Benign);
        EXPECT_EQ(f.chi.RecordNo, 41);
        EXPECT_EQ(f.chi.LineNo, 2);  // the lines of a document go on from its highest
        ASSERT_TRUE(tx.commit());
    }
    f.chi = {};
    f.chi.Code = "18";
    ASSERT_EQ(f.fchild.Insert(), Level::Benign);
    EXPECT_EQ(f.chi.RecordNo, 42);
    EXPECT_EQ(f.chi.LineNo, 1);
    fs::CLOSE(other);
}

TEST(FileManager, InsertWritesOverTheReservedRecordAndCancelRemovesIt) {
    fixture::Messages box;
    Files f("reserve");
    ASSERT_EQ(f.fparent.Open(), Level::Benign);
    ASSERT_EQ(f.fparent.PrimeRecord(), Level::Benign);
    EXPECT_EQ(fs::RECORDS(f.parent), 1);  // reserved at once
    f.par.Code = "A";
    f.par.Name = "Alpha";
    ASSERT_EQ(f.fparent.Insert(), Level::Benign);
    EXPECT_EQ(fs::RECORDS(f.parent), 1);
    ASSERT_EQ(f.fparent.PrimeRecord(), Level::Benign);
    EXPECT_EQ(f.par.RecordNo, 2);
    EXPECT_EQ(fs::RECORDS(f.parent), 2);
    ASSERT_EQ(f.fparent.CancelAutoInc(), Level::Benign);
    EXPECT_EQ(fs::RECORDS(f.parent), 1);
    EXPECT_EQ(f.fparent.CancelAutoInc(), Level::Benign);  // nothing left to cancel
    f.par = {};
    f.par.Code = "A";
    ASSERT_EQ(f.fparent.Fetch(fixture::PAR_Code_Key), Level::Benign);
    EXPECT_EQ(f.par.Name, "Alpha");
    EXPECT_TRUE(box.shown.empty());
}

// A reservation no longer on file is not this manager's to give up or write over: the record
// another station has since added at its place (SQLite gives a freed row's place again) stays
// as that station wrote it, whether the reservation went through a posting's quiet delete on
// this thread (the newcomer given the same number), another station's delete or the rollback of
// the transaction it was numbered in (the newcomer holding another number).
TEST(FileManager, CancelAndInsertTouchOnlyTheReservationTheyMade) {
    struct Case {
        const char* how;
        bool same_number;  // the other station's record holds the number given back
        std::function<void(Files&, fs::File& other, fs::Position& place)> reserve_and_lose;
    };
    const Case cases[] = {
        {"deleted by a posting's quiet write", true,
         [](Files& f, fs::File&, fs::Position& place) {
             ASSERT_EQ(f.fparent.PrimeRecord(), Level::Benign);
             place = f.fparent.ReservedPosition();
             fs::GET(f.parent, f.fparent.ReservedPosition());
             ASSERT_FALSE(abc::remove_current(&f.fparent));
         }},
        {"deleted by another station", false,
         [](Files& f, fs::File& other, fs::Position& place) {
             ASSERT_EQ(f.fparent.PrimeRecord(), Level::Benign);
             place = f.fparent.ReservedPosition();
             fs::GET(other, f.fparent.ReservedPosition());
             fs::DELETE(other);
             ASSERT_EQ(rt::ERRORCODE(), 0);
         }},
        {"rolled back", false,
         [](Files& f, fs::File&, fs::Position& place) {
             abc::Transaction tx(&f.errors, {&f.parent});
             ASSERT_TRUE(tx);
             ASSERT_EQ(f.fparent.PrimeRecord(), Level::Benign);
             place = f.fparent.ReservedPosition();
             tx.rollback();
         }},
    };
    int run = 0;
    for (const Case& c : cases)
        for (const bool cancel : {true, false}) {
            SCOPED_TRACE(std::string(c.how) + (cancel ? ", then cancelled" : ", then inserted"));
            fixture::Messages box;
            Files f("own_reservation_" + std::to_string(++run));
            ASSERT_EQ(f.fparent.Open(), Level::Benign);
            f.par = {0, "A", "Alpha"};
            ASSERT_EQ(f.fparent.Insert(), Level::Benign);
            ParentRec theirs;
            fs::File other(fixture::parent_decl(), &theirs);
            other.set_name(f.parent.name());
            fs::OPEN(other);
            ASSERT_EQ(rt::ERRORCODE(), 0);
            fs::Position place = 0;
            c.reserve_and_lose(f, other, place);
            ASSERT_NE(place, 0);
            const int32_t given = f.par.RecordNo;
            theirs = {c.same_number ? given : 50, "T", "Theirs"};
            fs::ADD(other);
            ASSERT_EQ(rt::ERRORCODE(), 0);
            ASSERT_EQ(fs::POSITION(other), place) << "the freed place is given again";
            if (cancel) {
                EXPECT_EQ(f.fparent.CancelAutoInc(), Level::Benign);
            } else {
                f.par.Code = "M";
                f.par.Name = "Mine";
                EXPECT_EQ(f.fparent.Insert(), Level::Benign);
            }
            EXPECT_EQ(f.fparent.ReservedPosition(), 0);
            theirs = {};
            fs::GET(other, fs::POSITION(other));
            EXPECT_EQ(rt::ERRORCODE(), 0) << "the other station's record is gone";
            EXPECT_EQ(theirs.Name, "Theirs");
            EXPECT_EQ(fs::RECORDS(f.parent), cancel ? 2 : 3);
            EXPECT_TRUE(box.shown.empty());
            fs::CLOSE(other);
        }
}

TEST(FileManager, DuplicateKeyNamesTheKeyAndAddsNothing) {
    fixture::Messages box;
    Files f("duplicate");
    ASSERT_EQ(f.fparent.Open(), Level::Benign);
    f.par = {0, "A", "first"};
    ASSERT_EQ(f.fparent.Insert(), Level::Benign);
    f.par = {0, "a", "second"};
    EXPECT_EQ(f.fparent.Insert(), Level::Notify);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].caption, "Duplicate Key Error");
    EXPECT_EQ(box.shown[0].text, "Adding this record creates a duplicate entry for the key: Code");
    EXPECT_EQ(fs::RECORDS(f.parent), 1);
    // Quiet form: refused without a message.
    EXPECT_EQ(f.fparent.TryInsert(), Level::Notify);
    EXPECT_EQ(box.shown.size(), 1u);
}

TEST(FileManager, UpdateRefusesARecordChangedByAnotherStation) {
    fixture::Messages box;
    Files f("changed");
    open_with_alpha(f);
    f.par.Code = "A";
    ASSERT_EQ(f.fparent.Fetch(fixture::PAR_Code_Key), Level::Benign);

    std::thread([&] {  // another station changes the record meanwhile
        ParentRec other;
        fs::File mine(fixture::parent_decl(), &other);
        mine.set_name(f.dir + "/Parent.tps");
        fs::OPEN(mine);
        other.Code = "A";
        fs::GET(mine, fixture::PAR_Code_Key);
        other.Name = "Theirs";
        fs::PUT(mine);
        ASSERT_EQ(rt::ERRORCODE(), 0);
    }).join();

    f.par.Name = "Mine";
    EXPECT_EQ(f.fparent.Update(), Level::Notify);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].caption, "Record Was Not Updated");
    EXPECT_EQ(box.shown[0].text, "This record was changed by another station.");
    EXPECT_EQ(rt::ERRORCODE(), rt::err::RecordChanged);

    // From a form the other station's values are shown afterwards.
    f.par.Name = "Mine";
    EXPECT_EQ(f.fparent.Update(true), Level::Notify);
    EXPECT_EQ(box.shown.at(1).text, "This record was changed by another station.\nThose changes will now be "
                                    "displayed. Use the Ditto Button or Ctrl+H to recall your changes.");
    EXPECT_EQ(f.par.Name, "Theirs");
    f.par.Name = "Mine";
    EXPECT_EQ(f.fparent.Update(), Level::Benign);  // now it is up to date
}

TEST(FileManager, DeleteAsksWhenToldAndSaveRestoreBuffer) {
    fixture::Messages box;
    Files f("delete");
    open_with_alpha(f);
    int id = f.fparent.SaveBuffer();
    f.par = {};
    f.fparent.RestoreBuffer(id);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(f.par.Name, "Alpha");
    box.answers = {rt::Button::No};
    EXPECT_EQ(f.fparent.DeleteRecord(true), Level::Cancel);
    EXPECT_EQ(fs::RECORDS(f.parent), 1);
    box.answers = {rt::Button::Yes};
    EXPECT_EQ(f.fparent.DeleteRecord(true), Level::Benign);
    EXPECT_EQ(fs::RECORDS(f.parent), 0);
    EXPECT_EQ(box.captions(), (std::vector<std::string>{"Confirm Delete", "Confirm Delete"}));
}

TEST(FileManager, AutoIncrementFailureAsksAndRetries) {
    fixture::Messages box;
    Files f("autoinc_fail");
    // A parent whose record number key is unique and a pre-existing clash on it that numbering
    // cannot avoid: the unique Code key of a blank code never clashes, so clash on Code instead.
    ASSERT_EQ(f.fparent.Open(), Level::Benign);
    f.par = {0, "A", ""};
    ASSERT_EQ(f.fparent.Insert(), Level::Benign);
    f.par = {0, "A", ""};
    // Numbering with a duplicate Code: three attempts, then the question; No gives up.
    box.answers = {rt::Button::Yes, rt::Button::No};
    EXPECT_EQ(f.fparent.PrimeRecord(true), Level::Cancel);
    auto caps = box.captions();
    EXPECT_EQ(caps, (std::vector<std::string>{"Auto Increment Error", "Auto Increment Error"}));
    EXPECT_NE(box.shown[0].text.find("Key: Code"), std::string::npos);
    EXPECT_EQ(fs::RECORDS(f.parent), 1);
    EXPECT_EQ(f.fparent.TryPrimeRecord(true), Level::Notify);  // quiet form
    EXPECT_EQ(box.shown.size(), 2u);
    // Nobody answers (a station without a display, a box left to its default): the question
    // is asked once and the numbering gives up, rather than asking without end.
    EXPECT_EQ(f.fparent.PrimeRecord(true), Level::Cancel);
    EXPECT_EQ(box.shown.size(), 3u);
    EXPECT_EQ(box.shown.back().default_button, rt::Button::No);
}

TEST(FileManager, LeavesAFileOpenedByOthersOnTheThreadOpen) {
    fixture::Messages box;
    Files f("not_owned");
    fs::OPEN(f.parent);  // a report frame opened it directly
    ASSERT_EQ(rt::ERRORCODE(), 0);
    ASSERT_EQ(f.fparent.Open(), Level::Benign);
    ASSERT_EQ(f.fparent.Close(), Level::Benign);
    EXPECT_TRUE(f.parent.is_open());
    f.fparent.Kill();
    EXPECT_TRUE(f.parent.is_open());
}

// A manager given a cache size sets it on the file, whether it opens the file or finds it open.
TEST(FileManager, ACacheOfItsOwnIsSetOnceOpen) {
    fixture::Messages box;
    Files f("cache");
    const std::string driver = fs::SEND(f.notes, "CACHE");
    f.fparent.CacheKib = 1024;
    ASSERT_EQ(f.fparent.Open(), Level::Benign);
    EXPECT_EQ(fs::SEND(f.parent, "CACHE"), "1024");
    ASSERT_EQ(f.fparent.Close(), Level::Benign);
    ASSERT_FALSE(f.parent.is_open());
    ASSERT_EQ(f.fparent.Open(), Level::Benign);  // opened again
    EXPECT_EQ(fs::SEND(f.parent, "CACHE"), "1024");
    fs::OPEN(f.notes);  // opened directly first
    ASSERT_EQ(rt::ERRORCODE(), 0);
    f.fnote.CacheKib = 2048;
    ASSERT_EQ(f.fnote.Open(), Level::Benign);
    EXPECT_EQ(fs::SEND(f.notes, "CACHE"), "2048");
    EXPECT_NE(driver, "2048");
}

TEST(FileManager, SaveFileLetsAWalkGoOnAfterOtherReads) {
    fixture::Messages box;
    Files f("save_file");
    ASSERT_EQ(f.fchild.Open(), Level::Benign);
    for (int i = 0; i < 3; ++i) {
        f.chi = {};
        f.chi.Code = "A";
        ASSERT_EQ(f.fchild.Insert(), Level::Benign);
    }
    fs::SET(fixture::CHI_CodeLine_Key);
    ASSERT_EQ(f.fchild.Next(), Level::Benign);
    ASSERT_EQ(f.chi.LineNo, 1);
    int id = f.fchild.SaveFile(&fixture::CHI_CodeLine_Key);
    f.chi = {0, "A", 3, 0};
    ASSERT_EQ(f.fchild.Fetch(fixture::CHI_CodeLine_Key), Level::Benign);  // reads elsewhere
    f.fchild.RestoreFile(id);
    EXPECT_EQ(f.chi.LineNo, 1);
    f.chi.Amount = 5;
    ASSERT_EQ(f.fchild.Update(), Level::Benign);  // writes the saved record, not line 3
    ASSERT_EQ(f.fchild.Next(), Level::Benign);
    EXPECT_EQ(f.chi.LineNo, 2);
    EXPECT_EQ(abc::FileManager::GetComponents(fixture::CHI_CodeLine_Key), 2);
    EXPECT_STREQ(abc::FileManager::GetField(fixture::CHI_CodeLine_Key, 2)->name, "LineNo");
    EXPECT_EQ(abc::FileManager::GetField(fixture::CHI_CodeLine_Key, 3), nullptr);
    f.chi = {0, "A", 1, 0};
    ASSERT_EQ(f.fchild.Fetch(fixture::CHI_CodeLine_Key), Level::Benign);
    EXPECT_EQ(f.chi.Amount, 5);
}
