/*
 * Drives the login, set-up, user-management and password windows through a headless user
 * interface. Each window procedure runs on a thread started with rt::START, while the test thread
 * finds the window by its title, types into its controls, presses its buttons and waits for the
 * thread to end. Both threads see the same login, so a login() on the test thread changes what an
 * open window may do. Answers to message boxes are queued with expect_message before the step that
 * raises the box.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <filesystem>

#include "platform/access/login_windows.h"
#include "platform/access/users_windows.h"

#include <sqlite3.h>
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "platform/rt/ui/window.h"

using namespace security;
using rt::ui::ControlKind;

namespace {

// Gives each test a folder, database and key file of its own. The current directory, data path,
// key file and prompts are settings of the whole process, so SetUp sets them each time and
// TearDown moves the path, prompts and directory off the test's values.
class AccessWindows : public ::testing::Test {
protected:
    // The directory the test started in. TearDown returns to it, so the next test's folder is made
    // beside this one and not inside it.
    std::filesystem::path home;
    std::shared_ptr<rt::ui::headless::Headless> ui;

    void SetUp() override {
        home = std::filesystem::current_path();
        // Named after the running test and emptied first: a database left by an earlier run would
        // already hold a supervisor, and the first-start tests would then get the login window
        // instead.
        auto dir = home / ("win_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Must come before ds_SetPath("data"), which is relative, as is the "data/Access.Tps" one
        // test opens directly.
        std::filesystem::current_path(dir);
        // sodium_init() returns 0 the first time, 1 when it was already initialised and -1 on
        // failure, so later tests in the same process pass with 1.
        ASSERT_GE(sodium_init(), 0);
        // The lowest limits libsodium defines for password hashing, because the tests log in many
        // times.
        set_hash_cost(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
        ui = rt::ui::headless::install();
        ds_SetPath("data");
        set_key_file((dir / "stations.key").string());
        ds_Logout(0);
        set_prompts(window_prompts());
    }
    void TearDown() override {
        ds_Logout(0);
        set_prompts({});
        ds_SetPath(home.string() + "/unused");
        std::filesystem::current_path(home);
    }
};

// A list window as the frames build it: refused without right 0; its Add button follows right
// 1, read again when the window gains the focus, and an Add without the right is refused.
void sample_browse(std::atomic<int>& adds) {
    // Refusal comes before the window is built, so the caller sees a message box and no "Samples"
    // window at all.
    if (!may_open("Brw:Sample")) return;
    rt::ui::Window w("Samples");
    int add = w.add(ControlKind::Button, "?INSERT", "&Add");
    int close = w.add(ControlKind::Button, "?CLOSE", "Close");
    // Asks for the right at each call, under whoever is logged in then; the button keeps that
    // state until the next call.
    auto rights = [&] { w.set_disabled(add, !allowed("Brw:Sample", 1)); };
    rights();
    w.open();
    while (w.accept()) {
        if (w.event() == rt::Event::GainFocus) rights();
        if (w.event() != rt::Event::Accepted) continue;
        // The button may still be enabled from an earlier reading of the rights, so the right is
        // asked for again at the moment of the press.
        if (w.field() == add && allowed("Brw:Sample", 1)) ++adds;
        if (w.field() == close) break;
    }
}

TEST_F(AccessWindows, FirstStartSetsUpTheSupervisorThroughTheWindow) {
    // -1 means the window thread has not stored a result yet; 1 and 0 are the two answers of
    // ds_Login.
    std::atomic<int> result{-1};
    int t = rt::START([&] { result = ds_Login(0) ? 1 : 0; });
    auto w = ui->wait_window("Set Up the Supervisor");
    ASSERT_TRUE(w);
    w.type("?LOGIN", "boss");
    w.type("?PASSWORD", "secret-one");
    w.type("?AGAIN", "secret-two");
    w.press("?OK");
    EXPECT_EQ(w.text("?MESSAGE"), "The two passwords differ. Enter the same password twice.");
    // The refused try leaves the window open and the login name in place, so only the passwords
    // are typed again.
    w.type("?PASSWORD", "secret-one");
    w.type("?AGAIN", "secret-one");
    w.press("?OK");
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ds_CurrentLogin(0), "boss");
    EXPECT_EQ(ds_CurrentLevel(0), LevelSupervisor);

    // The next start asks for the login.
    ds_Logout(0);
    t = rt::START([&] { result = ds_Login(0) ? 1 : 0; });
    auto l = ui->wait_window("Login");
    ASSERT_TRUE(l);
    l.type("?LOGIN", "boss");
    l.type("?PASSWORD", "wrong-one");
    l.press("?OK");
    // The handle is taken again so that the message is read from the login window open after the
    // refusal.
    l = ui->wait_window("Login");
    EXPECT_EQ(l.text("?MESSAGE"), "The login name or the password is not correct.");
    l.press("?CANCEL");
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    // The variable still held 1 from the first login, so 0 shows that the cancelled login stored
    // its own answer.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ds_CurrentOperatorNumber(0), 0);
}

TEST_F(AccessWindows, ACancelledFirstStartIsOfferedAgainByTheLogIn) {
    std::atomic<int> result{-1};
    int t = rt::START([&] { result = ds_Login(0) ? 1 : 0; });
    auto w = ui->wait_window("Set Up the Supervisor");
    ASSERT_TRUE(w);
    w.press("?CANCEL");
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(needs_supervisor());

    // The person asks to log in: the set-up comes again; asking twice opens no second window.
    t = rt::START([&] { result = log_in() ? 1 : 0; });
    w = ui->wait_window("Set Up the Supervisor");
    ASSERT_TRUE(w);
    // Called on the test thread while the other thread holds the set-up window. It has to return
    // at once: if it waited for that window, the test could never go on to fill it in.
    EXPECT_FALSE(log_in());
    w.type("?LOGIN", "boss");
    w.type("?PASSWORD", "boss-password");
    w.type("?AGAIN", "boss-password");
    w.press("?OK");
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ds_CurrentLogin(0), "boss");
    EXPECT_EQ(ds_CurrentLevel(0), LevelSupervisor);

    // Once set up, it is the login window; cancelling it keeps whoever is logged in.
    t = rt::START([&] { result = log_in() ? 1 : 0; });
    auto l = ui->wait_window("Login");
    ASSERT_TRUE(l);
    l.press("?CANCEL");
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ds_CurrentLogin(0), "boss");
}

TEST_F(AccessWindows, ARefusedWindowAndAGrantedRightTakingEffect) {
    ASSERT_TRUE(create_supervisor("boss", "Boss", "boss-password"));
    // The returned number identifies ann when rights are granted; 0 would mean she was not added.
    int32_t ann = add_user("ann", "Ann", "Archer", "ann-password", LevelUser);
    ASSERT_TRUE(login("ann", "ann-password"));
    std::atomic<int> adds{0};

    ui->expect_message("Access Restricted", rt::Button::Ok);
    int t = rt::START([&] { sample_browse(adds); });
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_FALSE(ui->window("Samples"));

    ASSERT_TRUE(login("boss", "boss-password"));
    // Bit n of the mask is right n: 0b01 grants right 0 alone, so the window opens but right 1,
    // the Add button, stays off. Boss makes the grant, then ann logs in again to be judged by it.
    ASSERT_TRUE(ds_SetAccessEx(0, ann, 0b01, "Brw:Sample"));
    ASSERT_TRUE(login("ann", "ann-password"));
    t = rt::START([&] { sample_browse(adds); });
    auto w = ui->wait_window("Samples");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.disabled("?INSERT"));

    ASSERT_TRUE(login("boss", "boss-password"));
    ASSERT_TRUE(ds_SetAccessEx(0, ann, 0b11, "Brw:Sample"));
    ASSERT_TRUE(login("ann", "ann-password"));
    // Brings GainFocus to the open window, which makes sample_browse read the rights again; the
    // new grant alone does not enable the button.
    w.activate_window();
    EXPECT_FALSE(w.disabled("?INSERT"));
    w.press("?INSERT");
    EXPECT_EQ(adds, 1);

    // Taken away again while the window is open: the procedure itself refuses.
    ASSERT_TRUE(login("boss", "boss-password"));
    ASSERT_TRUE(ds_SetAccessEx(0, ann, 0b01, "Brw:Sample"));
    ASSERT_TRUE(login("ann", "ann-password"));
    // No activate_window() this time, so the button is still enabled from before. The press
    // reaches the loop, where allowed() refuses it and adds stays 1.
    w.press("?INSERT");
    EXPECT_EQ(adds, 1);
    w.press("?CLOSE");
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
}

// The supervisor manages the users through the window; the changes hold for the next login.
TEST_F(AccessWindows, TheSupervisorManagesUsersThroughTheUsersWindow) {
    ASSERT_TRUE(create_supervisor("boss", "Boss", "boss-password"));
    // No login() is needed first, as create_supervisor leaves boss logged in.
    int t = rt::START(users_window);
    auto w = ui->wait_window("Users...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"boss"}));

    // Add: the two passwords must agree and be long enough; a taken name is refused.
    ASSERT_TRUE(w.press("?ADD"));
    auto a = ui->wait_window("Add a User");
    ASSERT_TRUE(a);
    struct Try {
        const char *login, *password, *again, *message;
    } tries[] = {
        {"ann", "ann-password", "ann-passw0rd", "The two passwords differ. Enter the same password twice."},
        {"ann", "short", "short", "The password must have at least 8 characters."},
        {"BOSS", "ann-password", "ann-password",
         "The user was not added: the login name is taken, or has leading or trailing blanks."},
    };
    // Each row fails for one reason: passwords that differ, one of 5 characters where 8 are
    // needed, and "BOSS", which counts as the existing "boss" because case is ignored.
    for (const auto& tr : tries) {
        a.type("?LOGIN", tr.login);
        a.type("?NAME", "Ann");
        a.type("?SURNAME", "Archer");
        a.type("?PASSWORD", tr.password);
        a.type("?AGAIN", tr.again);
        a.press("?OK");
        EXPECT_EQ(a.text("?MESSAGE"), tr.message);
        EXPECT_TRUE(a.is_open());
    }
    // Name and surname are not typed again; they remain from the last refused try and give "Ann
    // Archer" in the list.
    a.type("?LOGIN", "ann");
    a.choose("?LEVEL", "User");
    a.type("?PASSWORD", "ann-password");
    a.type("?AGAIN", "ann-password");
    a.press("?OK");
    ASSERT_TRUE(ui->wait_closed(a));
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"ann", "boss"}));
    EXPECT_EQ(w.column("?LIST", 2)[0], "Ann Archer");
    EXPECT_EQ(w.column("?LIST", 3)[0], "User");

    // Level and password of the highlighted user.
    w.select_row("?LIST", 1);
    w.press("?LEVEL");
    auto l = ui->wait_window("Set the Level");
    ASSERT_TRUE(l);
    l.choose("?LEVEL", "Restricted");
    l.press("?OK");
    ASSERT_TRUE(ui->wait_closed(l));
    EXPECT_EQ(w.column("?LIST", 3)[0], "Restricted");
    w.press("?PASSWORD");
    auto p = ui->wait_window("Reset Password");
    ASSERT_TRUE(p);
    p.type("?PASSWORD", "anns-new-password");
    p.type("?AGAIN", "anns-new-password");
    p.press("?OK");
    ASSERT_TRUE(ui->wait_closed(p));

    // The supervisor's own row can be neither removed nor lowered.
    ui->expect_message("Users...", rt::Button::Ok);
    w.select_row("?LIST", 2);
    w.press("?REMOVE");
    EXPECT_EQ(w.column("?LIST", 1).size(), 2u);

    // This replaces boss as the current login while the users window is still open, so boss logs
    // in again before the window is used further.
    ASSERT_TRUE(login("ann", "anns-new-password"));
    EXPECT_EQ(ds_CurrentLevel(0), LevelRestricted);
    ASSERT_TRUE(login("boss", "boss-password"));

    // Remove, after Yes.
    w.select_row("?LIST", 1);
    ui->expect_message("Users...", rt::Button::No);
    w.press("?REMOVE");
    EXPECT_EQ(w.column("?LIST", 1).size(), 2u);
    ui->expect_message("Users...", rt::Button::Yes);
    w.press("?REMOVE");
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"boss"}));
    w.press("?CLOSE");
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    EXPECT_FALSE(login("ann", "anns-new-password"));

    // Anyone else gets no window.
    ASSERT_TRUE(login("boss", "boss-password"));
    ASSERT_NE(add_user("bob", "Bob", "", "bob-password", LevelUser), 0);
    ASSERT_TRUE(login("bob", "bob-password"));
    // Drops the three boxes already recorded (own row, No, Yes), so that the count below is of the
    // refusal alone.
    ui->clear_messages();
    ui->expect_message("Access Restricted", rt::Button::Ok);
    t = rt::START(users_window);
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    EXPECT_EQ(ui->messages().size(), 1u);
    EXPECT_FALSE(ui->window("Users..."));
}

// A row written outside the program shows as not trusted; the supervisor removes it.
TEST_F(AccessWindows, TheUsersWindowShowsARowChangedOutsideTheProgram) {
    ASSERT_TRUE(create_supervisor("boss", "Boss", "boss-password"));
    ASSERT_NE(add_user("ann", "Ann", "", "ann-password", LevelUser), 0);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open("data/Access.Tps", &db), SQLITE_OK);
        // Changes the level directly in the SQLite file, going round add_user and the users
        // window. The row stays in the list, but its level shows as "Not trusted", while boss's
        // untouched row keeps its own.
        ASSERT_EQ(sqlite3_exec(db, "UPDATE entries SET level=3 WHERE login='ann'", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    int t = rt::START(users_window);
    auto w = ui->wait_window("Users...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"ann", "boss"}));
    EXPECT_EQ(w.column("?LIST", 3), (std::vector<std::string>{"Not trusted", "Supervisor"}));
    w.select_row("?LIST", 1);
    ui->expect_message("Users...", rt::Button::Yes);
    w.press("?REMOVE");
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"boss"}));
    w.press("?CLOSE");
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
}

TEST_F(AccessWindows, EveryUserChangesTheirOwnPassword) {
    ASSERT_TRUE(create_supervisor("boss", "Boss", "boss-password"));
    ASSERT_NE(add_user("ann", "Ann", "Archer", "ann-password", LevelRestricted), 0);
    ASSERT_TRUE(login("ann", "ann-password"));
    int t = rt::START(change_password_window);
    auto w = ui->wait_window("Change Password");
    ASSERT_TRUE(w);
    // The new password is long enough and typed the same twice, so the wrong old password is the
    // one reason for refusal.
    w.type("?OLD", "not-anns");
    w.type("?PASSWORD", "anns-new-password");
    w.type("?AGAIN", "anns-new-password");
    w.press("?OK");
    EXPECT_EQ(w.text("?MESSAGE"), "The present password is not correct.");
    // What was typed is not kept between tries.
    EXPECT_EQ(w.text("?PASSWORD"), "");
    w.type("?OLD", "ann-password");
    w.type("?PASSWORD", "anns-new-password");
    w.type("?AGAIN", "anns-new-password");
    ui->expect_message("Change Password", rt::Button::Ok);
    w.press("?OK");
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].request.text, "Your password is changed.");
    EXPECT_FALSE(login("ann", "ann-password"));
    EXPECT_TRUE(login("ann", "anns-new-password"));
}

}  // namespace
