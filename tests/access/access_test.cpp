#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/access/access.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"

using namespace security;

namespace {

constexpr const char* kSupervisorPassword = "first-Boss-pw";

// Each test has a data folder of its own, cheap hashing, and records the messages shown.
class Access : public ::testing::Test {
protected:
    std::filesystem::path home, dir;
    std::vector<rt::MessageRequest> shown;

    void SetUp() override {
        home = std::filesystem::current_path();
        dir = home / ("acc_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        ASSERT_GE(sodium_init(), 0);
        set_hash_cost(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
        rt::set_message_handler([this](const rt::MessageRequest& r) {
            shown.push_back(r);
            return rt::Button::Ok;
        });
        ds_SetPath(".\\data", "", "", 0, 1, 1);
        set_key_file((dir / "stations.key").string());
        ds_Logout(0);
        set_prompts({});
        ASSERT_EQ(ds_CreSec(), 0);
    }
    void TearDown() override {
        ds_Logout(0);
        set_prompts({});
        set_company_data_check({});
        set_failure_delay(std::chrono::seconds(2));
        rt::set_message_handler(nullptr);
        ds_SetPath(home.string() + "/unused");
        std::filesystem::current_path(home);
    }
    // The first start with a supervisor "boss" and a staff of a group, a grouped user and a
    // user in no group; the supervisor stays logged in.
    struct Staff {
        int32_t sales = 0, ann = 0, bob = 0;
    };
    Staff set_up_staff() {
        EXPECT_TRUE(create_supervisor("boss", "Boss", kSupervisorPassword));
        Staff s;
        s.sales = add_group("Sales");
        s.ann = add_user("ann", "Ann", "Archer", "ann-password", LevelUser, s.sales);
        s.bob = add_user("bob", "Bob", "Baker", "bob-password", LevelUser);
        EXPECT_TRUE(s.sales && s.ann && s.bob);
        return s;
    }
};

TEST_F(Access, FirstStartAsksForTheSupervisorAndStoresNoPassword) {
    EXPECT_TRUE(needs_supervisor());
    EXPECT_FALSE(ds_Login(0));  // nobody to ask: nobody logged in
    std::vector<std::string> messages;
    int asked = 0;
    set_prompts({.ask_login = {},
                 .ask_supervisor = [&](LoginAnswer& a) {
                     messages.push_back(a.message);
                     a.login = "boss";
                     a.password = ++asked == 1 ? "short" : kSupervisorPassword;
                     return true;
                 }});
    ASSERT_TRUE(ds_Login(0));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(messages[0], "");
    EXPECT_NE(messages[1].find("at least 8 characters"), std::string::npos);
    EXPECT_FALSE(needs_supervisor());
    EXPECT_EQ(ds_CurrentLevel(0), LevelSupervisor);
    EXPECT_EQ(ds_CurrentLogin(0), "boss");
    EXPECT_NE(ds_CurrentOperatorNumber(0), 0);
    EXPECT_FALSE(create_supervisor("other", "Other", "other-password"));  // only once

    std::ifstream f("data/Access.Tps", std::ios::binary);
    std::stringstream bytes;
    bytes << f.rdbuf();
    EXPECT_EQ(bytes.str().find(kSupervisorPassword), std::string::npos);
    EXPECT_NE(bytes.str().find("$argon2id$"), std::string::npos);
}

TEST_F(Access, LoginTakesThreeAttemptsAtMost) {
    set_up_staff();
    ds_Logout(0);
    EXPECT_EQ(ds_CurrentOperatorNumber(0), 0);
    EXPECT_EQ(ds_Allowed(0, "Brw:Customer"), 0u);

    struct Case {
        std::vector<std::pair<const char*, const char*>> answers;
        bool logged_in;
        int asked;
    } cases[] = {
        {{{"ann", "ann-password"}}, true, 1},
        {{{"ANN", "wrong"}, {"nobody", "ann-password"}, {"ann", "ann-password"}}, true, 3},
        {{{"ann", "wrong"}, {"ann", "wrong"}, {"ann", "wrong"}, {"ann", "ann-password"}}, false, 3},
        {{}, false, 1},  // Cancel
    };
    for (const auto& c : cases) {
        ds_Logout(0);
        int asked = 0;
        set_prompts({.ask_login = [&](LoginAnswer& a) {
                         if (asked > 0) {
                             EXPECT_EQ(a.message, "The login name or the password is not correct.");
                         }
                         if (static_cast<size_t>(asked) >= c.answers.size()) {
                             ++asked;
                             return false;
                         }
                         a.login = c.answers[static_cast<size_t>(asked)].first;
                         a.password = c.answers[static_cast<size_t>(asked)].second;
                         ++asked;
                         return true;
                     },
                     .ask_supervisor = {}});
        EXPECT_EQ(ds_Login(0), c.logged_in) << asked;
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(ds_CurrentLogin(0), c.logged_in ? "ann" : "");
    }
}

TEST_F(Access, RightsComeFromTheUserAndTheGroupAndTakeEffectAtOnce) {
    Staff s = set_up_staff();
    EXPECT_EQ(ds_Allowed(0, "Brw:Customer"), 0xFFFFFFFFu);  // the supervisor holds everything
    ASSERT_TRUE(ds_SetAccessEx(0, s.sales, 0b10011, "Brw:Customer"));
    ASSERT_TRUE(ds_SetAccessEx(0, s.ann, 0b100, "brw:customer"));
    EXPECT_FALSE(ds_SetAccessEx(0, 9999, 1, "Brw:Customer"));  // nobody of that number

    ASSERT_TRUE(login("ann", "ann-password"));
    EXPECT_EQ(ds_Allowed(0, "Brw:Customer"), 0b10111u);
    EXPECT_EQ(ds_Allowed(0, 0, "BRW:CUSTOMER"), 0b10111u);
    EXPECT_TRUE(allowed("Brw:Customer", 4));
    EXPECT_FALSE(allowed("Brw:Customer", 3));
    EXPECT_TRUE(may_open("Brw:Customer"));
    EXPECT_TRUE(shown.empty());

    // A window never granted: refused, with the message.
    EXPECT_FALSE(may_open("Brw:Vendor"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Access Restricted");

    // The supervisor grants it; the next check of the same process sees it.
    ASSERT_TRUE(login("boss", kSupervisorPassword));
    ASSERT_TRUE(ds_SetAccessEx(0, s.sales, 1, "Brw:Vendor"));
    ASSERT_TRUE(login("ann", "ann-password"));
    EXPECT_TRUE(may_open("Brw:Vendor"));
    EXPECT_EQ(shown.size(), 1u);

    // Bob, in no group, holds only his own.
    ASSERT_TRUE(login("bob", "bob-password"));
    EXPECT_EQ(ds_Allowed(0, "Brw:Customer"), 0u);

    // Lowered to restricted, Ann holds nothing, of her own or of her group (the rights editor
    // lists her no more); raised again, she holds what she held.
    ASSERT_TRUE(login("boss", kSupervisorPassword));
    ASSERT_TRUE(set_level(s.ann, LevelRestricted));
    ASSERT_TRUE(login("ann", "ann-password"));
    EXPECT_EQ(ds_Allowed(0, "Brw:Customer"), 0u);
    EXPECT_FALSE(allowed("Brw:Vendor", 0));
    ASSERT_TRUE(login("boss", kSupervisorPassword));
    ASSERT_TRUE(set_level(s.ann, LevelUser));
    ASSERT_TRUE(login("ann", "ann-password"));
    EXPECT_EQ(ds_Allowed(0, "Brw:Customer"), 0b10111u);
}

// Keys arrive padded from fixed-width fields: trailing blanks never make a different key.
TEST_F(Access, AKeyWithTrailingBlanksIsTheSameKey) {
    Staff s = set_up_staff();
    ASSERT_TRUE(ds_SetAccessEx(0, s.ann, 0b101, "Brw:Customer   "));
    ASSERT_TRUE(ds_SetAccessEx(0, s.bob, 0b110, "Brw:Vendor"));
    EXPECT_EQ(ds_GetAccessEx(0, s.ann, "Brw:Customer"), 0b101u);
    EXPECT_EQ(ds_GetAccessEx(0, s.ann, "Brw:Customer   "), 0b101u);
    EXPECT_EQ(ds_GetAccessEx(0, s.bob, "Brw:Vendor  "), 0b110u);
    ASSERT_TRUE(login("ann", "ann-password"));
    EXPECT_EQ(ds_Allowed(0, "Brw:Customer  "), 0b101u);
    EXPECT_TRUE(may_open("Brw:Customer  "));
    ASSERT_TRUE(login("bob", "bob-password"));
    EXPECT_EQ(ds_Allowed(0, "Brw:Vendor    "), 0b110u);
}

TEST_F(Access, OnlyASupervisorReadsOrChangesRightsAndUsers) {
    Staff s = set_up_staff();
    std::vector<UserEntry> q;
    ds_UsersEx(0, q);
    ASSERT_EQ(q.size(), 4u);
    auto find = [&](int32_t n) {
        for (auto& u : q)
            if (u.NUMBER == n) return u;
        return UserEntry{};
    };
    EXPECT_EQ(find(s.sales).USERGROUP, -1);
    EXPECT_EQ(find(s.sales).NAME, "Sales");
    EXPECT_EQ(find(s.ann).USERGROUP, s.sales);
    EXPECT_EQ(find(s.ann).LOGIN, "ann");
    EXPECT_EQ(find(s.bob).USERGROUP, 0);
    EXPECT_EQ(find(s.bob).SURNAME, "Baker");
    EXPECT_EQ(ds_GetAccessEx(0, s.bob, "Level"), static_cast<uint32_t>(LevelUser));
    ASSERT_TRUE(ds_SetAccessEx(0, s.bob, 0x80000001u, "CheckBook"));
    EXPECT_EQ(ds_GetAccessEx(0, s.bob, "CheckBook"), 0x80000001u);

    ASSERT_TRUE(login("bob", "bob-password"));
    EXPECT_EQ(ds_CurrentLevel(0), LevelUser);
    ds_UsersEx(0, q);
    EXPECT_TRUE(q.empty());
    EXPECT_FALSE(ds_SetAccessEx(0, s.bob, 0xFFFFFFFFu, "CheckBook"));
    EXPECT_EQ(ds_GetAccessEx(0, s.bob, "CheckBook"), 0x80000001u);  // his own
    EXPECT_EQ(ds_GetAccessEx(0, s.ann, "Level"), 0u);               // not someone else's
    EXPECT_EQ(add_user("eve", "Eve", "", "eve-password", LevelSupervisor), 0);
    EXPECT_FALSE(set_password(s.ann, "bobs-choice"));
    EXPECT_FALSE(remove_entry(s.ann));
    EXPECT_TRUE(change_password("bob-password", "bob-new-password"));
    EXPECT_FALSE(login("bob", "bob-password"));
    EXPECT_TRUE(login("bob", "bob-new-password"));

    // A level lowered or a user removed counts at once, also for one logged in.
    ASSERT_TRUE(login("boss", kSupervisorPassword));
    ASSERT_TRUE(set_level(s.ann, LevelSupervisor));
    ASSERT_TRUE(login("ann", "ann-password"));
    EXPECT_EQ(ds_CurrentLevel(0), LevelSupervisor);
    EXPECT_TRUE(remove_entry(s.bob));
    EXPECT_FALSE(login("bob", "bob-new-password"));
    EXPECT_FALSE(set_level(s.ann, LevelUser));  // not one's own
}

// Three wrong passwords in a row for a name are free; each further try of that name waits,
// twice as long each time, whoever asks and however often the store is opened again; a good
// password clears the count; another name is not slowed down.
TEST_F(Access, WrongPasswordsSlowDownTheirLoginName) {
    set_up_staff();
    ds_Logout(0);
    using ms = std::chrono::milliseconds;
    // Waits are checked from below only, so a loaded machine makes no difference.
    const ms base(300), slack(30);
    set_failure_delay(base);
    auto timed_login = [](const char* who, const char* password, bool& ok) {
        auto t0 = std::chrono::steady_clock::now();
        ok = login(who, password);
        return std::chrono::duration_cast<ms>(std::chrono::steady_clock::now() - t0);
    };
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(failure_wait("ann"), ms(0));  // three tries are free
        EXPECT_FALSE(login("ANN", "wrong"));
    }
    EXPECT_EQ(failure_delay("ann"), base);
    EXPECT_LE(failure_wait("ann"), base);
    EXPECT_EQ(failure_wait("bob"), ms(0));  // another name is not slowed down
    EXPECT_TRUE(login("bob", "bob-password"));

    // The store opened again (a new start of the program) keeps the count. Each try waits out
    // what failure_wait said just before, and each failure doubles the next wait. The whole
    // delay is read, not what is left of it, so a slow commit under load changes nothing.
    ds_SetPath(home.string() + "/elsewhere");
    ds_SetPath(".\\data");
    for (ms delay : {base, 2 * base}) {
        EXPECT_EQ(failure_delay("ann"), delay);
        ms due = failure_wait("ann");
        EXPECT_GE(timed_login("ann", "wrong", ok) + slack, due);
        EXPECT_FALSE(ok);
        EXPECT_EQ(failure_delay("ann"), 2 * delay);
    }
    // A good password waits its turn too, then clears the count.
    ms due = failure_wait("ann");
    EXPECT_GE(timed_login("ann", "ann-password", ok) + slack, due);
    EXPECT_TRUE(ok);
    EXPECT_EQ(failure_delay("ann"), ms(0));
    EXPECT_FALSE(login("ann", "wrong"));
    EXPECT_EQ(failure_delay("ann"), ms(0));

    // A name nobody has counts the same way, so a guess learns nothing from the pace.
    for (int i = 0; i < 3; ++i) login("nobody", "guess");
    EXPECT_EQ(failure_delay("nobody"), base);

    // The GUI thread never waits: a try that would wait is refused there unchecked (a checked
    // one would have cleared the count or doubled the wait).
    for (int i = 0; i < 3; ++i) login("bob", "wrong");
    std::thread gui([&] {
        rt::mark_presenter_thread();
        EXPECT_FALSE(login("bob", "bob-password"));
    });
    gui.join();
    EXPECT_EQ(failure_delay("bob"), base);

    // The login window says so after a failure that makes the next try wait.
    std::vector<std::string> messages;
    set_prompts({.ask_login = [&](LoginAnswer& a) {
                     messages.push_back(a.message);
                     if (messages.size() > 2) return false;
                     a.login = "bob";
                     a.password = "still-wrong";
                     return true;
                 },
                 .ask_supervisor = {}});
    EXPECT_FALSE(ds_Login(0));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[1].find("The next try waits"), std::string::npos) << messages[1];
}

// A missing or emptied users store in a folder that holds a company's data is no first start:
// nobody may take the folder over, and the message says how the store is put back.
TEST_F(Access, NoFirstStartWhereTheFolderHoldsData) {
    struct Case {
        const char* what;
        bool keyid;
        bool records;
        bool refused;
    } cases[] = {
        {"a new folder", false, false, false},
        {"records in the data files", false, true, true},
        {"a card key's fingerprint", true, false, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all("data");
        std::filesystem::create_directories("data");
        ds_SetPath(home.string() + "/elsewhere");
        ds_SetPath(".\\data");
        if (c.keyid) std::ofstream("data/Credentials.keyid") << "fingerprint";
        set_company_data_check([&] { return c.records; });
        shown.clear();
        int asked = 0;
        set_prompts({.ask_login = {},
                     .ask_supervisor = [&](LoginAnswer& a) {
                         ++asked;
                         a.login = "intruder";
                         a.password = "takes-it-all";
                         return true;
                     }});
        EXPECT_EQ(ds_Login(0), !c.refused) << c.what;
        EXPECT_EQ(asked, c.refused ? 0 : 1) << c.what;
        EXPECT_EQ(first_start_refusal().empty(), !c.refused) << c.what;
        if (c.refused) {
            ASSERT_EQ(shown.size(), 1u) << c.what;
            EXPECT_EQ(shown[0].caption, "Users Store Missing");
            EXPECT_NE(shown[0].text.find("data/Access.Tps"), std::string::npos) << shown[0].text;
            EXPECT_FALSE(create_supervisor("intruder", "Intruder", "takes-it-all")) << c.what;
            EXPECT_EQ(ds_CurrentOperatorNumber(0), 0);
        } else {
            EXPECT_EQ(ds_CurrentLogin(0), "intruder");
            // Once a supervisor exists, data in the folder is no reason to refuse anything.
            set_company_data_check([] { return true; });
            EXPECT_TRUE(first_start_refusal().empty());
        }
        ds_Logout(0);
    }
}

}  // namespace
