// Start-up of the library and its place in the initialisation chain.
#include "tests/tables/fixture.h"

#include "data/routines/startup.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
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

}  // namespace
