/*
 * Checks how ErrorClass turns a message number into a box, a returned level and, for a fatal
 * error, a halt. The fixture's Messages object stands in for the screen: a test queues button
 * answers in it, throws, and then reads back the captions and texts. File, key, error and
 * procedure name are set on the ErrorClass beforehand and show up in the message. The tests also
 * cover names kept per thread and changes to the message table.
 */
#include <gtest/gtest.h>

#include <thread>

#include "fixture.h"
#include "platform/rt/error.h"

using abc::ErrorClass;
using abc::Level;
namespace Msg = abc::Msg;

TEST(ErrorClass, FillsTheThreadsFileKeyMessageAndErrorText) {
    fixture::Messages box;
    ErrorClass e;
    e.SetFile("data/Customer.Tps");
    e.SetKey("CUS:RecordNo_Key");
    e.SetErrors(40, "Creates Duplicate Key");
    box.answers = {rt::Button::No};
    EXPECT_EQ(e.Throw(Msg::RetryAutoInc), Level::Cancel);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].caption, "Auto Increment Error");
    EXPECT_EQ(box.shown[0].text,
              "Attempts to automatically number this record have failed.\nFile: data/Customer.Tps\n"
              "Key: Record #\nError: Creates Duplicate Key.\nTry Again?");  // the key as a person reads it
    EXPECT_EQ(box.shown[0].buttons, rt::Button::Yes | rt::Button::No);

    EXPECT_EQ(e.ThrowMessage(Msg::DuplicateKey, "CUS:CustomerNo_Key"), Level::Notify);
    EXPECT_EQ(box.shown[1].text, "Adding this record creates a duplicate entry for the key: CUS:CustomerNo_Key");
    box.answers = {rt::Button::Yes};
    EXPECT_EQ(e.Throw(Msg::ConfirmDelete), Level::Benign);
    EXPECT_EQ(box.shown[2].text, "Are you sure you want to delete the highlighted record?");
}

TEST(ErrorClass, FatalAddsTheEndingAndHalts) {
    fixture::Messages box;
    std::vector<int> halted;
    // The halt handler belongs to the class and not to one object, and this one refers to a local
    // vector. It is therefore reset to null at the end of the test.
    ErrorClass::SetHalt([&](int id) { halted.push_back(id); });
    ErrorClass e;
    // No SetErrors call here: the "Access Denied" in the text comes from the runtime's current
    // error.
    rt::SETERROR(rt::err::AccessDenied);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(e.ThrowFile(Msg::OpenFailed, "data/Stock.Tps"), Level::Fatal);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "File data/Stock.Tps could not be opened.  Error: Access Denied.  Press OK to end "
                                 "this application");
    EXPECT_EQ(halted, std::vector<int>{Msg::OpenFailed});
    // Written out too: a station without a display ends with the reason, not in silence.
    EXPECT_NE(said.find("File Access Error: File data/Stock.Tps could not be opened.  Error: Access Denied."),
              std::string::npos)
        << said;
    ErrorClass::SetHalt(nullptr);
}

TEST(ErrorClass, ProcedureNamesNestPerThreadAndNameTheBox) {
    fixture::Messages box;
    ErrorClass e;
    e.SetProcedureName("Brw:Customer  ");
    e.SetProcedureName("Upd:Customer");
    std::string other;
    // Joined at once, so the name read on the other thread is complete before it is compared.
    std::thread([&] { other = e.GetProcedureName(); }).join();
    EXPECT_EQ(other, "");
    e.Throw(Msg::ConcurrencyFailed);
    // Without an argument the call drops the innermost name, and the outer one returns with its
    // trailing blanks gone. After the second drop the caption has no name in brackets.
    e.SetProcedureName();
    EXPECT_EQ(e.GetProcedureName(), "Brw:Customer");
    e.SetProcedureName();
    e.Throw(Msg::ConcurrencyFailed);
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].caption, "Record Was Not Updated (Upd:Customer)");
    EXPECT_EQ(box.shown[0].text, "This record was changed by another station.");
    EXPECT_EQ(box.shown[1].caption, "Record Was Not Updated");
}

TEST(ErrorClass, TableCanBeExtendedAndLevelsChanged) {
    fixture::Messages box;
    ErrorClass e;
    e.AddErrors({{100, Level::Notify, "Mine", "Code %ErrorCode in %Procedure"}});
    e.SetProcedureName("Win:Test");
    e.SetErrors(33, "Record Not Available");
    EXPECT_EQ(e.Throw(100), Level::Notify);
    EXPECT_EQ(box.shown.at(0).text, "Code 33 in Win:Test");
    // A message lowered to Benign returns without a box, so the count stays at 1.
    e.SetFatality(100, Level::Benign);
    EXPECT_EQ(e.Throw(100), Level::Benign);
    EXPECT_EQ(box.shown.size(), 1u);
}
