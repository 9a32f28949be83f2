// Procedures called by name with text arguments (a browse handing its query to a report).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"

namespace {

TEST(CallArguments, TheCalledProcedureSeesItsOwnAndTheCallersComeBack) {
    std::vector<std::string> inner_seen, outer_after;
    rt::register_procedure({"TEST:INNER", "", "", [&] { inner_seen = rt::call_arguments(); }});
    rt::register_procedure({"TEST:OUTER", "", "", [&] {
                                EXPECT_EQ(rt::call_argument(0), "Cus:Balance > 0");
                                rt::call_procedure("TEST:INNER", {"a", "b"});
                                outer_after = rt::call_arguments();
                                EXPECT_EQ(rt::call_argument(5), "");
                            }});
    EXPECT_TRUE(rt::call_procedure("test:outer", {"Cus:Balance > 0"}));
    EXPECT_EQ(inner_seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(outer_after, (std::vector<std::string>{"Cus:Balance > 0"}));
    EXPECT_TRUE(rt::call_arguments().empty());
    EXPECT_FALSE(rt::call_procedure("TEST:NOBODY"));
    EXPECT_EQ(rt::start_procedure("TEST:NOBODY"), 0);
}

TEST(CallArguments, AStartedProcedureGetsACopyOnItsThread) {
    std::atomic<bool> done{false};
    std::string seen;
    rt::register_procedure({"TEST:STARTED", "", "", [&] {
                                seen = rt::call_argument(0);
                                done = true;
                            }});
    std::string query = "Cus:Country = 'USA'";
    const int t = rt::start_procedure("TEST:STARTED", {query});
    ASSERT_NE(t, 0);
    query.clear();
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(10)));
    EXPECT_EQ(seen, "Cus:Country = 'USA'");
}

// A name is one name in any letters' case: registering it again replaces the entry (the list keeps
// one, in its first place), and an entry found stays where it is while hundreds more register.
TEST(ProcedureNames, ANameInOtherCaseIsTheSameEntryAndEntriesStayPut) {
    rt::register_procedure({"Test:Named", "Menu", "First", [] {}});
    const rt::ProcedureInfo* found = rt::find_procedure("TEST:NAMED");
    ASSERT_NE(found, nullptr);
    for (int i = 0; i < 500; ++i) rt::register_procedure({"TEST:FILL" + std::to_string(i), "", "", [] {}});
    rt::register_procedure({"test:named", "Menu", "Second", [] {}});
    EXPECT_EQ(rt::find_procedure("Test:NAMED"), found);
    EXPECT_EQ(found->caption, "Second");
    int entries = 0;
    for (const auto& p : rt::procedures()) entries += p.caption == "Second" || p.caption == "First";
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(rt::find_procedure("TEST:NAMED "), nullptr);
}

}  // namespace
