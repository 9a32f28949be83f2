// The menu program as a person starts it: from the command line, in a scratch folder.
#include "tests/support/source_tree.h"
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct MenuRun {
    int status = -1;
    std::string output;
};

// Runs the menu program with arguments (offscreen) and collects what it printed.
MenuRun run_menu(const std::string& args, const std::string& folder = ".") {
    // Programs are built next to the tests.
    auto bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    // Settings of its own: the person's remembered window sizes stay untouched.
    const auto config = std::filesystem::absolute(folder) / "config";
    std::string cmd = "cd '" + folder + "' && APP_CONFIG_DIR='" + config.string() + "' QT_QPA_PLATFORM=offscreen '" +
                      (bin / "menu").string() + "' " + args + " 2>&1";
    MenuRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.output += buf;
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace

TEST(MenuProgram, ListsTheProceduresItCanOpen) {
    MenuRun r = run_menu("--list");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("WIN:DEMO\tDemonstration"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("BRW:DEMO\tDemonstration"), std::string::npos);
}

// Qt's print support is loaded when something is printed or a printer asked about, not because
// the program starts: the loader's own list of the files it opens shows none of it.
TEST(MenuProgram, StartsWithoutLoadingThePrintSupport) {
    MenuRun traced;
    {
        auto bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        std::string cmd = "LD_DEBUG=files QT_QPA_PLATFORM=offscreen '" + (bin / "menu").string() + "' --list 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512];
        while (fgets(buf, sizeof buf, p)) traced.output += buf;
        pclose(p);
    }
    ASSERT_NE(traced.output.find("file=libQt6Widgets"), std::string::npos) << "the loader said nothing of its files";
    EXPECT_EQ(traced.output.find("PrintSupport"), std::string::npos);
    EXPECT_EQ(traced.output.find("printout_printers"), std::string::npos);
}

TEST(MenuProgram, MenusOfferALogInAndShowTheDemonstrationsOnlyWhenAsked) {
    struct Case {
        const char* args;
        bool log_in;
        bool demo;
    } cases[] = {
        {"--menus", true, false},
        {"--demo --menus", true, true},
        {"--no-init --menus", false, true},  // only the demonstrations, which need no log-in
    };
    for (auto& c : cases) {
        MenuRun r = run_menu(c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.output;
        // Log In sits in the File menu above Exit, so a cancelled first start still has a way in.
        EXPECT_EQ(r.output.find("File\n  Log In...\n  Change Password...\n  Exit\n") != std::string::npos, c.log_in)
            << c.args << "\n" << r.output;
        EXPECT_EQ(r.output.find("Restore Data Files...") != std::string::npos, c.log_in) << c.args;
        EXPECT_EQ(r.output.find("Demonstration\n  Every control\n") != std::string::npos, c.demo) << c.args;
        EXPECT_EQ(r.output.find("Demonstration Report") != std::string::npos, c.demo) << c.args;
    }
}

TEST(RunScript, WithoutADisplaySaysSoAndStops) {
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + (test_support::source_tree() / "run.sh").string() + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int st = pclose(p);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << out;
    EXPECT_NE(out.find("no display is available"), std::string::npos) << out;
}

// Under xvfb-run the windows go to a screen nobody sees: run.sh says so before it starts, with
// how to see them and how to stop; on any other display it says nothing.
TEST(RunScript, AVirtualScreenIsNamedWithHowToSeeAndStop) {
    auto run = [](const std::string& cmd) {
        std::string out;
        FILE* p = popen((cmd + " 2>&1").c_str(), "r");
        if (!p) return out;
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
        return out;
    };
    const std::string note = "'" + (test_support::source_tree() / "scripts/display_note.sh").string() + "'";
    EXPECT_EQ(run("env DISPLAY=:12345 " + note), "");  // no such virtual screen
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run here";
    const std::string out = run("xvfb-run -a " + note);
    EXPECT_NE(out.find("is a virtual screen (Xvfb)"), std::string::npos) << out;
    EXPECT_NE(out.find("none of its\nwindows can be seen"), std::string::npos) << out;
    EXPECT_NE(out.find("ssh -X"), std::string::npos) << out;
    EXPECT_NE(out.find("press Ctrl+C"), std::string::npos) << out;
}

TEST(MenuProgram, RefusesAnUnknownProcedure) {
    MenuRun r = run_menu("--open NO:SUCHTHING --quit-after 100");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("no procedure named NO:SUCHTHING"), std::string::npos) << r.output;
}

// Nothing but the demonstrations opens without a log-in, and --open reaches only what the
// menus offer (the rest opens from the windows that check the rights it needs).
TEST(MenuProgram, OpensNothingOfTheCompanyWithoutALogIn) {
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"--no-init --open WIN:ARCHIVERESTOREDATAFILE --quit-after 100",
         "WIN:ARCHIVERESTOREDATAFILE needs a log-in; --no-init opens only the demonstration windows"},
        {"--open UPD:INVOICE --quit-after 100", "UPD:INVOICE is on no menu"},
    };
    for (const auto& c : cases) {
        MenuRun r = run_menu(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    // The help says which options keep a way in of their own (its lines wrap anywhere).
    std::string help;
    for (char ch : run_menu("--help").output) {
        if (!std::isspace(static_cast<unsigned char>(ch))) help += ch;
        else if (!help.empty() && help.back() != ' ') help += ' ';
    }
    EXPECT_NE(help.find("they keep their own way in"), std::string::npos) << help;
}

constexpr bool sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// A quit asked while the program is still starting (before its log-in window opens) holds: the
// log-in is closed as it comes, with no wait for someone to answer it (the timed run's last resort
// waits three seconds after the quit before it dismisses what is left, so a run that waited takes
// four seconds or more, however busy the machine).
TEST(MenuProgram, AQuitDuringStartUpDoesNotWaitForTheLogIn) {
    std::filesystem::remove_all("menu_quit");
    std::filesystem::create_directory("menu_quit");
    const auto begun = std::chrono::steady_clock::now();
    MenuRun r = run_menu("--quit-after 1", "menu_quit");
    const auto took = std::chrono::steady_clock::now() - begun;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("dismissed"), std::string::npos) << r.output;
    // Under a sanitizer the start-up alone takes that long; the line above still tells.
    if (!sanitized()) {
        EXPECT_LT(took, std::chrono::milliseconds(3800)) << r.output;
    }
}

TEST(MenuProgram, OpensProceduresAtStartAndQuitsWithThemOpen) {
    // Its own folder: the demonstration file lives in the working directory.
    std::filesystem::remove_all("menu_open");
    std::filesystem::create_directory("menu_open");
    MenuRun r = run_menu("--no-init --demo-records 30 --open BRW:DEMO --open win:demo --quit-after 1500 "
                         "--screenshot menu_shot.png",
                         "menu_open");
    EXPECT_EQ(r.status, 0) << r.output;
    QImage shot("menu_open/menu_shot.png");
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 800);
    // Both windows were drawn in the frame: the browse's selected row (a strong blue highlight)
    // and the window's white text area show, which an empty frame has neither of.
    int blue = 0, white = 0;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3) {
            QColor p = shot.pixelColor(x, y);
            blue += p.blue() > p.red() + 60;
            white += p == Qt::white;
        }
    EXPECT_GT(blue, 100);
    EXPECT_GT(white, 1000);
}

namespace {

std::string read_file(const std::filesystem::path& p) {
    std::string text;
    if (FILE* f = std::fopen(p.c_str(), "r")) {
        char buf[512];
        while (size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

void write_file(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    if (FILE* f = std::fopen(p.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

}  // namespace

// The main window comes back at the size it had when the program last ended; a size kept on a
// larger screen shrinks to the screen there is now.
TEST(MenuProgram, TheMainWindowKeepsItsSizeAcrossStarts) {
    std::filesystem::remove_all("menu_size");
    std::filesystem::create_directory("menu_size");
    const auto ini = std::filesystem::absolute("menu_size") / "config" / "menu.ini";
    MenuRun r = run_menu("--no-init --quit-after 200", "menu_size");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(read_file(ini).find("Geometry="), std::string::npos) << read_file(ini);

    // Started with a kept size: the picture of the main window it shows.
    auto started_with = [&](const std::string& geometry) {
        write_file(ini, "[MainWindow]\nGeometry=" + geometry + "\n");
        std::filesystem::remove("menu_size/shot.png");
        MenuRun run = run_menu("--no-init --quit-after 300 --screenshot shot.png", "menu_size");
        EXPECT_EQ(run.status, 0) << run.output;
        return QImage("menu_size/shot.png");
    };
    QImage shot = started_with("30,40,700,500,0");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 700);
    EXPECT_EQ(shot.height(), 500);
    EXPECT_NE(read_file(ini).find("Geometry=30,40,700,500,0"), std::string::npos) << read_file(ini);

    QImage big = started_with("5000,4000,9000,7000,0");
    ASSERT_FALSE(big.isNull());
    EXPECT_LT(big.width(), 9000);
    EXPECT_LT(big.height(), 7000);
    const std::string kept = read_file(ini);
    EXPECT_EQ(kept.find("5000,4000"), std::string::npos) << kept;  // on the screen now
}
