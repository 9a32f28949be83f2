// The exchange variables: fixed capacities, per-thread request and response, clearing at load.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "data/globals/globals.h"
#include "data/globals/modes.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"

namespace {

TEST(Globals, TextsAreCutToTheirCapacity) {
    data::Text<5> t = "abcdefgh";
    EXPECT_EQ(t, "abcde");
    t = "é€£ü«xyz";  // characters, not bytes
    EXPECT_EQ(t, "é€£ü«");
    t = "ab   ";
    EXPECT_EQ(t, "ab");  // kept without trailing blanks, as record strings are
    t += "cdefg";
    EXPECT_EQ(t, "abcde");
    std::string joined = "<" + t + ">";
    EXPECT_EQ(joined, "<abcde>");

    // A mail body keeps within its 250000 bytes, the ending zero included, and never splits a
    // character.
    MM.MESSAGETEXT = std::string(300000, 'a');
    EXPECT_EQ(MM.MESSAGETEXT.size(), 249999u);
    MM.MESSAGETEXT = std::string(249998, 'a') + "é";
    EXPECT_EQ(MM.MESSAGETEXT.size(), 249998u);
    MM.MESSAGETEXT.clear();
    data::CText<5> c = "ab€";  // 5 bytes do not fit in 4
    EXPECT_EQ(c, "ab");
}

// A browse writes the filter and the customer number on every row change while other threads
// read them: a reader sees one whole value or the other, never a torn or freed one.
TEST(Globals, SharedTextsReadWholeWhileAnotherThreadWrites) {
    const std::string long_filter(1024, 'q'), short_filter = "UPPER(CUS:LName) = 'A'";
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            GLO.QBEFILTER = i % 2 ? long_filter : short_filter;
            GLO.CUSTOMERNO = i % 2 ? std::string("A100") : std::string("B2000000000");
            if (i % 7 == 0) GLO.CUSTOMERNO.clear();
        }
    });
    std::atomic<int> torn{0};
    auto read = [&] {
        for (int i = 0; i < 20000; ++i) {
            const std::string f = GLO.QBEFILTER;
            if (!f.empty() && f != long_filter && f != short_filter) ++torn;
            const std::string no = rt::CLIP(GLO.CUSTOMERNO);  // through a view
            if (!no.empty() && no != "A100" && no != "B200000000") ++torn;
        }
    };
    std::thread r1(read), r2(read);
    r1.join();
    r2.join();
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0);
    data::clear_globals();
}

TEST(Globals, RequestResponseAndMailArePerThread) {
    GLOBALREQUEST = 4;
    GLOBALRESPONSE = 1;
    MM.SUBJECT = "Invoice 12";
    uint8_t seen_request = 99, seen_response = 99;
    std::string seen_subject = "x";
    int t = rt::START([&] {
        seen_request = GLOBALREQUEST;
        seen_response = GLOBALRESPONSE;
        seen_subject = MM.SUBJECT;
        GLOBALRESPONSE = 2;
    });
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(5)));
    EXPECT_EQ(seen_request, 0);
    EXPECT_EQ(seen_response, 0);
    EXPECT_EQ(seen_subject, "");
    EXPECT_EQ(GLOBALRESPONSE, 1);
}

TEST(Globals, ClearingEmptiesEveryProcessVariable) {
    GLO.INVOICENO = 12;
    GLO.CUSTOMERNAME = "Ann";
    GLO.STARTUP = data::Startup::CustomerBilling;
    AppNameDesc = "x";
    AppNumQueue.push_back({3});
    MAPI_AVAILABLE = 1;
    data::clear_globals();
    EXPECT_EQ(GLO.INVOICENO, 0);
    EXPECT_EQ(GLO.CUSTOMERNAME, "");
    EXPECT_EQ(GLO.STARTUP, 0);
    EXPECT_EQ(AppNameDesc, "");
    EXPECT_TRUE(AppNumQueue.empty());
    EXPECT_EQ(MAPI_AVAILABLE, 0);
    EXPECT_FALSE(data::Startup::is_mode(32));
    EXPECT_TRUE(data::Startup::is_mode(56));
    EXPECT_FALSE(data::Startup::is_mode(57));
}

}  // namespace
