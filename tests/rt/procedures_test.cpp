// Procedures called by name with text arguments (a browse handing its query to a report).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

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

}  // namespace
