// Start-up of the library and its place in the initialisation chain.
#include "tests/tables/fixture.h"

#include <fstream>
#include <thread>

#include "data/routines/startup.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "routines/exchange/start_check.h"
#include "tables/customers/customers.h"

using namespace tables_test;

namespace {

using Startup = TablesFixture;

TEST_F(Startup, FirstInitWinsAndKillLeavesWindowsWorking) {
    ASSERT_TRUE(tables::init_done());
    EXPECT_EQ(tables::settings(), &process_settings());
    // No error manager given: the library keeps its own; the file managers end with the one
    // the routines library leaves current, since it runs last in the chain.
    abc::ErrorClass* own = tables::errors();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(ACCESS_CUSTOMER->Errors(), routines::errors());

    abc::ErrorClass other_errors;
    abc::INIClass other_settings;
    TABLES_INIT(&other_errors, &other_settings);
    EXPECT_EQ(tables::errors(), own);
    EXPECT_EQ(tables::settings(), &process_settings());
    EXPECT_NE(ACCESS_CUSTOMER->Errors(), &other_errors);
    EXPECT_NE(routines::settings(), &other_settings);

    EXPECT_EQ(std::string(AppNameDesc), "vazezivozuzuduz");
    EXPECT_EQ(MAPI_AVAILABLE, 1);

    for (const char* name : {"TABLES:INIT", "TABLES:KILL", "BRW:CUSTOMER", "BRW:GETCUSTOMER", "UPD:CUSTOMER"})
        EXPECT_TRUE(rt::find_procedure(name)) << name;
    EXPECT_EQ(rt::find_procedure("BRW:CUSTOMER")->menu, "Customers");

    TABLES_KILL();
    TABLES_KILL();
    EXPECT_TRUE(tables::kill_done());
    EXPECT_TRUE(routines::kill_done());
    rt::START(BRW_CUSTOMER);
    auto w = ui->wait_window("Customers...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?CLOSE"));
    EXPECT_TRUE(ui->wait_closed(w));
}

// The report setup's preview setting holds from the login on, before the setup is ever saved.
TEST_F(Startup, TheMenuProgramStartsWithTheLogin) {
    ASSERT_EQ(ACCESS_SETREP->Open(), abc::Level::Benign);
    SER = {};
    SER.RECORDNO = 1;
    SER.PRINTPREVIEW = 1;
    ASSERT_EQ(ACCESS_SETREP->Insert(), abc::Level::Benign);
    ACCESS_SETREP->Close();
    GLO.PRINTPREVIEW = 0;
    security::ds_Logout(0);
    bool logged_in = false;
    rt::START([&] { logged_in = tables::start_application(); });
    auto w = ui->wait_window("Login");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?LOGIN", "boss"));
    ASSERT_TRUE(w.type("?PASSWORD", "boss-password"));
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_TRUE(logged_in);
    EXPECT_EQ(security::ds_CurrentLogin(0), "boss");
    EXPECT_EQ(GLO.PRINTPREVIEW, 1);
    GLO.PRINTPREVIEW = 0;
}

// With the users store lost, the next start sets up a supervisor only in a folder as the first
// run leaves it (its setup records); over a company's records it refuses and says how the
// supervisor puts the store back.
TEST_F(Startup, NoSupervisorIsSetUpOverACompanysRecords) {
    int asked = 0;
    auto start_without_users = [&] {
        security::ds_Logout(0);
        security::ds_SetPath((home_ / "no-users").string());
        std::filesystem::remove("data/Access.Tps");
        security::ds_SetPath(".\\data");
        asked = 0;
        security::set_prompts({.ask_login = {}, .ask_supervisor = [&](security::LoginAnswer& a) {
                                   ++asked;
                                   a.login = "newcomer";
                                   a.password = "takes-it-over";
                                   return true;
                               }});
        return security::ds_Login(0);
    };
    // The supervisor's representative is the only record past the setup.
    ASSERT_EQ(ACCESS_SALESMAN->Open(), abc::Level::Benign);
    SAL = {};
    SAL.SalesNo = "boss";
    ASSERT_EQ(ACCESS_SALESMAN->Fetch(SAL_SalesmanNo_Key), abc::Level::Benign);
    ASSERT_EQ(ACCESS_SALESMAN->DeleteRecord(false), abc::Level::Benign);
    ACCESS_SALESMAN->Close();
    EXPECT_TRUE(start_without_users());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(security::ds_CurrentLogin(0), "newcomer");

    add_customers({{"A100", "Adams", "Ann"}});
    ui->clear_messages();
    ui->expect_message("Users Store Missing", rt::Button::Ok);
    EXPECT_FALSE(start_without_users());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(security::ds_CurrentOperatorNumber(0), 0);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0].request.text.find("unzip -o eoy/<archive>.zip data/Access.Tps"), std::string::npos);
    EXPECT_TRUE(security::needs_supervisor());
    ui->clear_messages();
    security::set_prompts({});
}

// The menu program's start shows the log-in window while the folder's files are recovered and
// checked; its OK logs nobody in until that work has ended, and what the work finds is still told.
TEST_F(Startup, TheLogInWaitsForTheStartsFolderWork) {
    {
        // Not a database: the work cannot recover it and says so.
        std::ofstream bad("data/Memos.Tps", std::ios::binary);
        bad << std::string(4096, 'x');
    }
    // A folder set up (the first run made its setup file).
    ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
    ACCESS_SETUP->Close();
    ASSERT_TRUE(exchange::start_check::set_up());
    security::ds_Logout(0);
    ui->clear_messages();
    bool logged_in = false;
    rt::START([&] {
        // The libraries' start as the menu program asks for it.
        exchange::start_check::set_behind_log_in(true);
        routines::run_folder_check();
        exchange::start_check::set_behind_log_in(false);
        logged_in = tables::start_application();
    });
    const auto box = ui->wait_message("Excuse me...");
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find("data/Memos.Tps"), std::string::npos) << box->text;
    auto w = ui->wait_window("Login");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?LOGIN", "boss"));
    ASSERT_TRUE(w.type("?PASSWORD", "boss-password"));
    // OK is pressed by a hand of its own: the press returns once the log-in has gone on.
    std::thread ok([&] { EXPECT_TRUE(w.press("?OK")); });
    // While the message waits for its answer, nobody is logged in.
    for (int i = 0; i < 20 && security::ds_CurrentOperatorNumber(0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(security::ds_CurrentOperatorNumber(0), 0);
    EXPECT_FALSE(logged_in);
    EXPECT_TRUE(ui->answer("Excuse me...", rt::Button::Ok));
    ok.join();
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_TRUE(logged_in);
    EXPECT_EQ(security::ds_CurrentLogin(0), "boss");
    std::filesystem::remove("data/Memos.Tps");
}

}  // namespace
