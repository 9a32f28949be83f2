// Opening addresses and documents with the desktop's opener, and context help.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "data/routines/shell.h"
#include "platform/help/help.h"
#include "platform/rt/ui/message.h"
#include "tests/data_routines/scratch.h"

namespace {

using namespace testing_support;

// Points the opener at a recording script for the test's life.
struct RecordingOpener {
    // Set before the constructor's body runs, which writes this path into the script.
    fs::path log;
    explicit RecordingOpener(const ScratchDir& dir) : log(dir.path() / "opened.log") {
        ::setenv("APP_OPENER", recording_program(dir.path() / "opener.sh", log).c_str(), 1);
    }
    // Later tests must not start a script whose folder belongs to this one.
    ~RecordingOpener() { ::unsetenv("APP_OPENER"); }
    // The arguments of the first run, waiting for it.
    std::vector<std::string> first_run() const {
        // Two lines are one argument and the "--" that ends a run. The opener runs on its own, so
        // reading at once could find the log still empty.
        auto lines = read_lines(log, 2);
        std::vector<std::string> args;
        for (const auto& l : lines) {
            // Stops at the end of the first run; what later runs added to the log is left out.
            if (l == "--") break;
            args.push_back(l);
        }
        return args;
    }
};

// Checks the decision alone, without starting anything: an argument means the target is passed on
// in that form, nullopt that it is refused. Files are looked up from the working folder and come
// back as full paths, so they are created first.
TEST(DesktopOpen, WhatReachesTheOpener) {
    ScratchDir dir;
    std::ofstream("catalog.pdf") << "x";
    fs::create_directories("pic");
    std::ofstream("pic/item.jpg") << "x";
    // Marked executable by the helper, which is what makes tool.sh a program and not a document.
    recording_program(dir.path() / "tool.sh", dir.path() / "never.log");
    std::ofstream("launcher.desktop") << "[Desktop Entry]";
    struct Case {
        const char* target;
        std::optional<std::string> argument;
    } cases[] = {
        {"https://example.com/a?b=1   ", "https://example.com/a?b=1"},
        {"HTTP://example.com", "HTTP://example.com"},
        {"mailto:ann@example.com", "mailto:ann@example.com"},
        {"www.example.com", "http://www.example.com"},
        {"WWW.example.co.uk/items", "http://WWW.example.co.uk/items"},
        {"shop.example.com", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"smb://server/share", std::nullopt},
        {"http://bad host/", std::nullopt},
        {"https:", std::nullopt},
        {"--help", std::nullopt},
        {"missing.pdf", std::nullopt},
        {"tool.sh", std::nullopt},           // a program would run
        {"launcher.desktop", std::nullopt},  // so would a launcher
        {"", std::nullopt},
        {"catalog.pdf", (dir.path() / "catalog.pdf").string()},
        {".\\pic\\item.jpg", (dir.path() / "pic" / "item.jpg").string()},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop::opener_argument(c.target), c.argument) << c.target;
    // Cut to 255 characters before it is looked at.
    std::string long_url = "https://example.com/" + std::string(300, 'a');
    // The address is 20 + 300 = 320 characters long, so the cut does take place.
    EXPECT_EQ(desktop::opener_argument(long_url)->size(), 255u);
}

TEST(DesktopOpen, HandsTheTargetOverAsOneArgument) {
    ScratchDir dir;
    RecordingOpener opener(dir);
    std::string url = "https://example.com/a b;$(touch hacked)";  // refused: not one address
    EXPECT_EQ(ShellExecuteHelper(url), desktop::OpenResult::Refused);
    // Without a blank the address is accepted, yet a shell would turn ${IFS} into one and run the
    // command. The opener must receive the text unchanged, as a single argument.
    url = "https://example.com/x;$(touch${IFS}hacked)&y='1'";
    EXPECT_EQ(ShellExecuteHelper(url), desktop::OpenResult::Started);
    EXPECT_EQ(opener.first_run(), std::vector<std::string>{url});
    // Comes after first_run, which has waited for the script; checked earlier, the file could be
    // missing merely because nothing had run yet.
    EXPECT_FALSE(fs::exists("hacked"));
}

TEST(DesktopOpen, MissingOpenerFails) {
    ScratchDir dir;
    ::setenv("APP_OPENER", (dir.path() / "no-such-opener").c_str(), 1);
    // The address itself is acceptable, so the answer is Failed, for a start that did not work,
    // and not Refused.
    EXPECT_EQ(desktop::open("https://example.com"), desktop::OpenResult::Failed);
    ::unsetenv("APP_OPENER");
}

// Collects messages and answers each with OK. The handler keeps a pointer to this object, so it
// must be taken away in the destructor before the list is gone.
struct Messages {
    std::vector<rt::MessageRequest> shown;
    Messages() {
        rt::set_message_handler([this](const rt::MessageRequest& r) {
            shown.push_back(r);
            return rt::Button::Ok;
        });
    }
    ~Messages() { rt::set_message_handler(nullptr); }
};

// One topic is asked for in three states of the working folder: no help folder, a folder without
// the page, and the page in place. The message count grows over the whole test.
TEST(ContextHelp, OpensTheTopicPageOrSaysHelpIsNotInstalled) {
    ScratchDir dir;
    RecordingOpener opener(dir);
    Messages messages;
    help::tagHTMLHelp hlp;
    hlp.Init("qvxman.chm", 123);
    hlp.SetTopic("idh_winaskforday.htm");
    EXPECT_EQ(hlp.ShowTopic(), help::Shown::NotInstalled);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Help is not installed.");

    fs::create_directories("help");
    EXPECT_EQ(hlp.ShowTopic(), help::Shown::PageMissing);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find("not installed"), std::string::npos);

    std::ofstream("help/idh_winaskforday.htm") << "<html></html>";
    // This page really exists beside the help folder, so the refusals below are due to the path in
    // the topic and not to a missing file.
    std::ofstream("secret.htm") << "<html></html>";
    EXPECT_EQ(hlp.ShowTopic(), help::Shown::Opened);
    EXPECT_EQ(opener.first_run(), std::vector<std::string>{(dir.path() / "help" / "idh_winaskforday.htm").string()});
    // A topic naming another folder is never opened.
    EXPECT_EQ(hlp.ShowTopic("../secret.htm", false), help::Shown::PageMissing);
    EXPECT_EQ(help::topic_path("../secret.htm"), "");
    EXPECT_EQ(help::topic_path("idh_x.txt"), "");
    // The third message belongs to the topic in the other folder; opening the real page added
    // none.
    EXPECT_EQ(messages.shown.size(), 3u);
    hlp.Kill();
    EXPECT_FALSE(hlp.Live());
}

}  // namespace
