#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/rt/error.h"

using abc::Level;
using fixture::Related;
namespace fs = rt::file;

namespace {

// Parent "A" with two child lines, a grand line under each code, and a note.
void seed(Related& r) {
    ASSERT_EQ(r.rparent.Open(), Level::Benign);
    r.par = {0, "A", "Alpha"};
    ASSERT_EQ(r.fparent.Insert(), Level::Benign);
    r.par = {0, "Z", "Zulu"};
    ASSERT_EQ(r.fparent.Insert(), Level::Benign);
    for (int i = 0; i < 2; ++i) {
        r.chi = {};
        r.chi.Code = "A";
        ASSERT_EQ(r.fchild.Insert(), Level::Benign);
    }
    r.chi = {};
    r.chi.Code = "Z";
    ASSERT_EQ(r.fchild.Insert(), Level::Benign);
    r.gra = {};
    r.gra.Code = "A";
    ASSERT_EQ(r.fgrand.Insert(), Level::Benign);
    r.note = {0, "A", "a note"};
    ASSERT_EQ(r.fnote.Insert(), Level::Benign);
}

// The codes of every record of a file, in file order.
template <class Rec>
std::vector<std::string> codes(fs::File& file, Rec& buffer) {
    std::vector<std::string> out;
    fs::SET(file);
    while (fs::NEXT(file), rt::ERRORCODE() == 0) out.push_back(buffer.Code);
    return out;
}

void fetch_parent(Related& r, const std::string& code) {
    r.par = {};
    r.par.Code = code;
    ASSERT_EQ(r.fparent.Fetch(fixture::PAR_Code_Key), Level::Benign);
}

}  // namespace

TEST(RelationManager, OpenOpensTheGroupOnceAndCloseUndoesExactlyThat) {
    fixture::Messages box;
    Related r("open_group");
    ASSERT_EQ(r.rgrand.Open(), Level::Benign);  // grand -> child -> parent -> note
    for (auto* fm : {&r.fparent, &r.fchild, &r.fgrand, &r.fnote}) EXPECT_EQ(fm->OpenCount(), 1);
    ASSERT_EQ(r.rparent.Open(), Level::Benign);
    EXPECT_EQ(r.fgrand.OpenCount(), 2);
    ASSERT_EQ(r.rparent.Close(), Level::Benign);
    EXPECT_EQ(r.fgrand.OpenCount(), 1);
    ASSERT_EQ(r.rgrand.Close(), Level::Benign);
    for (auto* f : {&r.parent, &r.child, &r.grand, &r.notes}) EXPECT_FALSE(f->is_open());
    EXPECT_EQ(r.rgrand.Close(), Level::Benign);  // nothing more to undo
    EXPECT_TRUE(box.shown.empty());
}

TEST(RelationManager, UpdateCascadesANewCodeThroughEveryLevel) {
    fixture::Messages box;
    Related r("cascade_update");
    seed(r);
    fetch_parent(r, "A");
    r.chi.Code = "kept";  // the child buffer survives the cascade
    r.par.Code = "B";
    ASSERT_EQ(r.rparent.Update(), Level::Benign);
    EXPECT_EQ(r.par.Code, "B");
    EXPECT_EQ(r.chi.Code, "kept");
    EXPECT_EQ(codes(r.child, r.chi), (std::vector<std::string>{"B", "B", "Z"}));
    EXPECT_EQ(codes(r.grand, r.gra), (std::vector<std::string>{"B"}));
    EXPECT_EQ(codes(r.notes, r.note), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(box.shown.empty());
}

TEST(RelationManager, UpdateWithoutALinkChangeWritesNoChild) {
    fixture::Messages box;
    Related r("no_link_change");
    seed(r);
    // A line whose code differs only in case is linked through the NOCASE key; a cascade would
    // rewrite it to "A".
    r.chi = {};
    r.chi.Code = "a";
    ASSERT_EQ(r.fchild.Insert(), Level::Benign);
    fetch_parent(r, "A");
    r.par.Name = "Renamed";
    ASSERT_EQ(r.rparent.Update(), Level::Benign);
    fetch_parent(r, "A");
    EXPECT_EQ(r.par.Name, "Renamed");
    EXPECT_EQ(codes(r.child, r.chi), (std::vector<std::string>{"A", "A", "Z", "a"}));
}

TEST(RelationManager, AFailedCascadeLeavesNothingChanged) {
    fixture::Messages box;
    Related r("cascade_rollback");
    seed(r);
    // Line 1 of "Z" exists: moving "A"'s line 1 to "Z" collides on the child key after the note
    // and the parent were written.
    fetch_parent(r, "A");
    r.par.Code = "Z";
    EXPECT_EQ(r.rparent.Update(), Level::Notify);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].caption, "Duplicate Key Error");  // the parent's own key: nothing written
    box.shown.clear();

    // A code free in the parent but taken among the children.
    r.chi = {};
    r.chi.Code = "Q";
    ASSERT_EQ(r.fchild.Insert(), Level::Benign);
    fetch_parent(r, "A");
    r.par.Code = "Q";
    EXPECT_EQ(r.rparent.Update(), Level::Notify);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Adding this record creates a duplicate entry for the key: Code Line");
    fetch_parent(r, "A");
    EXPECT_EQ(r.par.Name, "Alpha");
    EXPECT_EQ(codes(r.notes, r.note), (std::vector<std::string>{"A"}));
    EXPECT_EQ(codes(r.child, r.chi), (std::vector<std::string>{"A", "A", "Z", "Q"}));
    EXPECT_EQ(codes(r.grand, r.gra), (std::vector<std::string>{"A"}));

    // The form keeps its buffer after the refusal: the same change goes through once the clash
    // is gone, without reading the record again.
    fetch_parent(r, "A");
    r.par.Code = "Q";
    ASSERT_EQ(r.rparent.Update(), Level::Notify);
    r.chi = {};
    r.chi.Code = "Q";
    r.chi.LineNo = 1;
    ASSERT_EQ(r.fchild.Fetch(fixture::CHI_CodeLine_Key), Level::Benign);
    ASSERT_EQ(r.fchild.DeleteRecord(), Level::Benign);
    EXPECT_EQ(r.rparent.Update(), Level::Benign);
    EXPECT_EQ(codes(r.child, r.chi), (std::vector<std::string>{"Q", "Q", "Z"}));
}

TEST(RelationManager, DeleteConfirmsAndCascadesOnlyWhereTheRuleSays) {
    fixture::Messages box;
    Related r("cascade_delete");
    seed(r);
    fetch_parent(r, "A");
    box.answers = {rt::Button::No};
    EXPECT_EQ(r.rparent.Delete(), Level::Cancel);
    EXPECT_EQ(fs::RECORDS(r.parent), 2);
    box.answers = {rt::Button::Yes};
    r.par.Name = "edited";  // the record is read again before it goes
    ASSERT_EQ(r.rparent.Delete(), Level::Benign);
    EXPECT_EQ(codes(r.parent, r.par), (std::vector<std::string>{"Z"}));
    EXPECT_EQ(codes(r.child, r.chi), (std::vector<std::string>{"Z"}));  // cascade
    EXPECT_EQ(codes(r.grand, r.gra), (std::vector<std::string>{"A"}));  // child->grand: none
    EXPECT_EQ(codes(r.notes, r.note), (std::vector<std::string>{"A"}));  // parent->note: none
    EXPECT_EQ(box.captions(), (std::vector<std::string>{"Confirm Delete", "Confirm Delete"}));
}

TEST(RelationManager, RestrictRefusesWhileChildrenExist) {
    fixture::Messages box;
    Related r("restrict", abc::RI::Restrict);
    seed(r);
    fetch_parent(r, "A");
    EXPECT_EQ(r.rparent.Delete(false), Level::Notify);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].caption, "Referential Integrity Delete Error");
    EXPECT_EQ(box.shown[0].text, "This record is referenced from the file " + r.dir +
                                     "/Child.tps. This record cannot be deleted while these references exist.");
    EXPECT_EQ(fs::RECORDS(r.parent), 2);
    EXPECT_EQ(fs::RECORDS(r.child), 3);
}

TEST(RelationManager, CancelOfAReservedInsertAppliesTheDeleteRules) {
    fixture::Messages box;
    Related r("cancel_reserved");
    ASSERT_EQ(r.rparent.Open(), Level::Benign);
    ASSERT_EQ(r.fparent.PrimeRecord(), Level::Benign);
    EXPECT_EQ(fs::RECORDS(r.parent), 1);
    ASSERT_EQ(r.rparent.CancelAutoInc(), Level::Benign);
    EXPECT_EQ(fs::RECORDS(r.parent), 0);
    EXPECT_TRUE(box.shown.empty());
}

TEST(RelationManager, AFailedDeleteAsksToTryAgain) {
    fixture::Messages box;
    Related r("delete_retry");
    seed(r);
    r.rparent.Close();
    // Read-only now: every delete is refused.
    r.fparent.Kill();
    r.fparent.Init(r.parent, &r.errors);
    r.fparent.OpenMode = fs::mode::ReadOnly | fs::mode::DenyNone;
    fetch_parent(r, "Z");
    box.answers = {rt::Button::Yes, rt::Button::No};
    EXPECT_EQ(r.rparent.Delete(false), Level::Notify);
    EXPECT_EQ(box.captions(), (std::vector<std::string>{"Record Delete Error", "Record Delete Error"}));
    EXPECT_EQ(box.shown[0].text, "An error was experienced deleting this record. Do you want to try to delete it again?");
    EXPECT_EQ(fs::RECORDS(r.parent), 2);
    EXPECT_EQ(codes(r.child, r.chi), (std::vector<std::string>{"A", "A", "Z"}));  // the cascade was undone
}

TEST(ViewManager, WalksARangeInKeyOrderWithAFilter) {
    fixture::Messages box;
    Related r("view");
    seed(r);
    r.rparent.Close();
    fs::View v(r.child);
    abc::ViewManager vm;
    vm.Init(v, &r.rchild);
    vm.AddSortOrder(fixture::CHI_CodeLine_Key);
    vm.AddRange(1);
    vm.SetFilter([&] { return r.chi.LineNo != 1; });
    r.chi = {};
    r.chi.Code = "A";
    ASSERT_EQ(vm.Open(), Level::Benign);
    EXPECT_EQ(r.fparent.OpenCount(), 1);  // opened with the child's related files
    std::vector<int> lines;
    while (vm.Next() == Level::Benign) lines.push_back(r.chi.LineNo);
    EXPECT_EQ(lines, std::vector<int>{2});
    EXPECT_EQ(vm.Previous(), Level::Benign);
    EXPECT_EQ(r.chi.LineNo, 2);
    ASSERT_EQ(vm.Close(), Level::Benign);
    EXPECT_EQ(r.fparent.OpenCount(), 0);
    EXPECT_TRUE(box.shown.empty());
}
