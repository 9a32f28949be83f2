// The library's start-up: the first-run program, the own objects and the initialisation chain.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "data/dictionary/credentials.h"
#include "data/dictionary/dictionary.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/startup.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/message.h"
#include "platform/upgrade/kit.h"
#include "tests/data_routines/scratch.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

struct Messages {
    std::vector<std::string> shown;
    Messages() {
        rt::set_message_handler([this](const rt::MessageRequest& r) {
            shown.push_back(r.text);
            return rt::Button::Ok;
        });
    }
    ~Messages() { rt::set_message_handler(nullptr); }
};

TEST(FirstRun, RunsTheProgramWaitsForItAndReportsWhatWentWrong) {
    ScratchDir dir;
    struct Case {
        const char* name;
        const char* then;  // what the program does after it recorded its start
        std::chrono::milliseconds timeout;
        routines::FirstRun want;
        const char* message;  // part of the message shown, "" none
    } cases[] = {
        {"creates", "sleep 0.3; mkdir -p data; touch data/setup.tps", 5000ms, routines::FirstRun::Done, ""},
        {"fails", "exit 3", 5000ms, routines::FirstRun::Failed, "it ended with code 3"},
        {"does-nothing", "", 5000ms, routines::FirstRun::Failed, "without creating the setup file"},
        {"slow", "sleep 3", 200ms, routines::FirstRun::TimedOut, "still running"},
    };
    for (const auto& c : cases) {
        fs::create_directories(dir.path() / c.name);
        fs::current_path(dir.path() / c.name);
        Messages messages;
        auto program = recording_program(fs::absolute("open.sh"), fs::absolute("run.log"), c.then);
        EXPECT_EQ(routines::first_run_check(program, c.timeout), c.want) << c.name;
        // Started once, with no arguments.
        EXPECT_EQ(read_lines("run.log"), std::vector<std::string>{"--"}) << c.name;
        if (*c.message) {
            ASSERT_EQ(messages.shown.size(), 1u) << c.name;
            EXPECT_NE(messages.shown[0].find(c.message), std::string::npos) << messages.shown[0];
        } else {
            EXPECT_TRUE(messages.shown.empty()) << c.name;
        }
        // Once the folder is set up, nothing is started again.
        if (c.want == routines::FirstRun::Done) {
            EXPECT_EQ(routines::first_run_check(program, c.timeout), routines::FirstRun::NotNeeded);
            EXPECT_EQ(read_lines("run.log").size(), 1u);
        }
    }
    fs::current_path(dir.path());
    Messages messages;
    EXPECT_EQ(routines::first_run_check((dir.path() / "no-such-program").string(), 1000ms),
              routines::FirstRun::NotFound);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find("was not found"), std::string::npos);
}

// The flags of the chain hold for the life of a process, so the whole chain is one test.
TEST(RoutinesStartup, LoadsOnceAndTheChainAdoptsTheCallersObjects) {
    ScratchDir dir;
    ::setenv("APP_CONFIG_DIR", (dir.path() / "config").c_str(), 1);
    ::unsetenv("APP_OPEN_PROGRAM");  // the real first-run program, built next to this test
    Messages messages;
    GLO.INVOICENO = 7;
    AppNameDesc = "old";

    routines::load();
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
    EXPECT_EQ(GLO.INVOICENO, 0);
    EXPECT_EQ(AppNameDesc, "vazezivozuzuduz");
    EXPECT_EQ(MAPI_AVAILABLE, 1);
    abc::ErrorClass* own = routines::own_errors();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(routines::errors(), own);
    EXPECT_EQ(routines::settings(), routines::own_settings());
    EXPECT_NE(routines::settings()->FileName().find("Software_VazezivOzuzuduz"), std::string::npos);
    EXPECT_EQ(upgrade::declared_version(CUSTOMER_DECL), CUSTOMER_DECL.version);
    EXPECT_EQ(upgrade::declared_version(MERGE_DECL), 0);  // the mail-merge text is not declared
    // The first-run program was waited for: its setup record is there.
    ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
    SET.RECORDNO = 1;
    EXPECT_EQ(ACCESS_SETUP->TryFetch(SET_RecordNo_Key), abc::Level::Benign);
    ACCESS_SETUP->Close();
    EXPECT_EQ(ACCESS_CUSTOMER->Errors(), own);

    // A null error manager keeps the own one; the settings object is adopted.
    abc::INIClass menu_settings;
    ROUTINES_INIT(nullptr, &menu_settings);
    EXPECT_TRUE(routines::init_done());
    EXPECT_EQ(routines::errors(), own);
    EXPECT_EQ(routines::settings(), &menu_settings);
    EXPECT_EQ(ACCESS_INVOICE->Errors(), own);

    // A second call changes nothing.
    abc::ErrorClass other_errors;
    abc::INIClass other_settings;
    ROUTINES_INIT(&other_errors, &other_settings);
    EXPECT_EQ(routines::errors(), own);
    EXPECT_EQ(routines::settings(), &menu_settings);

    // Threads started later report through the current error manager.
    abc::ErrorClass* seen = nullptr;
    int t = rt::START([&] { seen = ACCESS_VENDOR->Errors(); });
    ASSERT_TRUE(rt::wait_thread(t, 5s));
    EXPECT_EQ(seen, own);

    ROUTINES_KILL();
    EXPECT_TRUE(routines::kill_done());
    EXPECT_TRUE(routines::loaded());

    routines::unload();
    EXPECT_EQ(routines::own_errors(), nullptr);
    EXPECT_EQ(routines::settings(), nullptr);
    EXPECT_NE(ACCESS_CUSTOMER->Errors(), own);  // no manager keeps the released one
    EXPECT_NE(routines::errors(), nullptr);
    ::unsetenv("APP_CONFIG_DIR");
}

}  // namespace

TEST(RoutinesStartup, TheSettingsNameTheSharedCredentialKeyFile) {
    ScratchDir dir;
    ::setenv("APP_CONFIG_DIR", (dir.path() / "config").c_str(), 1);
    ::unsetenv("APP_CREDENTIALS_KEY_FILE");
    Messages messages;
    std::string shared = (dir.path() / "shared" / "credentials.key").string();
    {
        abc::INIClass ini;
        ini.Init("Software\\VazezivOzuzuduz", abc::INIClass::NVD_Registry, 0);
        ini.Update("Security", "CredentialKeyFile", shared);
    }
    routines::load();
    EXPECT_EQ(data::credentials::key_file(), shared);
    routines::unload();
    ::unsetenv("APP_CONFIG_DIR");
}
