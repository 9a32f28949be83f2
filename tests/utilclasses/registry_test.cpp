// Registry values and keys over the settings files, and the system facts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rt/ui/message.h"
#include "routines/utilclasses/registry.h"
#include "routines/utilclasses/sysinfo.h"
#include "tests/utilclasses/scratch.h"

namespace fs = std::filesystem;
using namespace utilclasses;

namespace {

// A settings folder of its own and a record of the message boxes shown.
class Registry : public ::testing::Test {
protected:
    // The settings take their path from the folder, so the folder has to be declared first.
    scratch::Folder folder{"registry_test", false};
    scratch::SettingsIn settings{folder.path};
    scratch::Messages messages;
    // Another name for the record kept by messages, which must be declared above it.
    std::vector<rt::MessageRequest>& shown = messages.shown;
};

// Case does not matter and a part of the name such as "machine" is enough. A blank name gives the
// current user's root.
TEST_F(Registry, RootNames) {
    struct Case {
        const char* name;
        int32_t root;
    } cases[] = {{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_USERS", HKEY_USERS},
                 {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {"hkey_current_user", HKEY_CURRENT_USER},
                 {"", HKEY_CURRENT_USER},                    {"machine", HKEY_LOCAL_MACHINE}};
    for (const auto& c : cases) EXPECT_EQ(VSREGISTRYCLASS::STRINGTOHKEY(c.name), c.root) << c.name;
}

// Names are matched without regard to case or surrounding blanks, and trailing blanks of a value
// are dropped.
TEST_F(Registry, PutThenGetByNameWithoutRegardToCaseOrBlanks) {
    VSREGISTRYCLASS r;
    // 0 lets the class show message boxes for failures; 1 keeps it quiet.
    r.INIT(0);
    r.PUTVALUE("Software\\Firm\\App", "Colour", "Blue   ", HKEY_CURRENT_USER);
    EXPECT_EQ(r.GETVALUE("Software\\Firm\\App", "  COLOUR ", HKEY_CURRENT_USER), "Blue");
    EXPECT_EQ(r.GETVALUE("Software\\Firm\\App", "Size", "10", HKEY_CURRENT_USER), "10");  // missing value: default
    // The key exists, so a value missing from it is not an error and the default is returned
    // silently.
    EXPECT_TRUE(shown.empty());
    // Roots are kept apart.
    EXPECT_EQ(r.FETCH(HKEY_LOCAL_MACHINE, "Software\\Firm\\App", "Colour", "none"), "none");
    // The key was written under the current user alone. Under the other root it cannot be opened,
    // which is reported.
    ASSERT_EQ(shown.size(), 1u);

    r.PUTVALUE("Software\\Firm\\App", "Long", std::string(600, 'x'), HKEY_CURRENT_USER);
    // 600 characters were put in, but a value comes back with at most 255.
    EXPECT_EQ(r.GETVALUE("Software\\Firm\\App", "Long", HKEY_CURRENT_USER), std::string(255, 'x'));
    // KILL releases the list of values and clears its pointer, so Q must not be used afterwards.
    r.KILL();
    EXPECT_EQ(r.Q, nullptr);
}

// A key that cannot be opened gives the default, and the failure is recorded in LASTOP,
// LASTKEYNAME and LASTERROR. Being quiet suppresses the message but not the record.
TEST_F(Registry, MissingKeyReturnsTheDefaultAndSaysSoUnlessQuiet) {
    VSREGISTRYCLASS r;
    r.INIT(0);
    EXPECT_EQ(r.FETCH(HKEY_CURRENT_USER, "Software\\Nowhere", "X", "dflt"), "dflt");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_NE(shown[0].text.find("Error opening Software\\Nowhere:"), std::string::npos);
    EXPECT_EQ(r.LASTOP, "opening");
    EXPECT_EQ(r.LASTKEYNAME, "Software\\Nowhere");
    // 2 is the system error for a file that is not found, kept here as text.
    EXPECT_EQ(r.LASTERROR, "2");

    VSREGISTRYCLASS quiet;
    quiet.INIT(1);
    EXPECT_EQ(quiet.FETCH(HKEY_CURRENT_USER, "Software\\Nowhere", "X"), "");
    EXPECT_EQ(quiet.LASTOP, "opening");
    // Still the one message from the first object; the quiet one added none.
    EXPECT_EQ(shown.size(), 1u);
}

// Reads success and failure from LASTOP, because these objects show no messages.
TEST_F(Registry, RemoveValuesAndKeys) {
    VSREGISTRYCLASS r;
    r.INIT(1);
    r.PUTVALUE("Software\\Firm\\App", "A", "1", HKEY_CURRENT_USER);
    r.PUTVALUE("Software\\Firm\\App", "B", "2", HKEY_CURRENT_USER);
    r.DELETEVALUE("Software\\Firm\\App", "A", HKEY_CURRENT_USER);
    EXPECT_EQ(r.GETVALUE("Software\\Firm\\App", "A", "gone", HKEY_CURRENT_USER), "gone");
    EXPECT_EQ(r.GETVALUE("Software\\Firm\\App", "B", HKEY_CURRENT_USER), "2");
    // The value is already gone, so this second deletion fails and records "deleting".
    r.DELETEVALUE("Software\\Firm\\App", "A", HKEY_CURRENT_USER);
    EXPECT_EQ(r.LASTOP, "deleting");

    // LASTOP keeps the last failure, so it is cleared first: if it is still empty after the call,
    // the call succeeded.
    r.LASTOP.clear();
    r.REMOVE(HKEY_CURRENT_USER, "Software\\Firm\\App", "   ");  // blank value name: the key goes
    EXPECT_TRUE(r.LASTOP.empty());
    r.FETCH(HKEY_CURRENT_USER, "Software\\Firm\\App", "B");
    // The key can no longer be opened, which shows that REMOVE took the key along with its
    // remaining value B.
    EXPECT_EQ(r.LASTOP, "opening");

    r.PUTVALUE("Software\\Firm\\Parent\\Child", "v", "1", HKEY_CURRENT_USER);
    r.PUTVALUE("Software\\Firm\\Parent", "v", "1", HKEY_CURRENT_USER);
    r.LASTOP.clear();
    // Called without a value name, DELETEVALUE means the key itself. Child is below it, so the
    // call is refused and the key keeps its value v.
    r.DELETEVALUE("Software\\Firm\\Parent", HKEY_CURRENT_USER);  // a key with subkeys stays
    EXPECT_EQ(r.LASTOP, "deleting");
    EXPECT_EQ(r.GETVALUE("Software\\Firm\\Parent", "v", HKEY_CURRENT_USER), "1");
}

// Values are listed by name and not in the order they were written: Zeta went in first and comes
// out last.
TEST_F(Registry, ListingsOfValuesAndSubkeys) {
    VSREGISTRYCLASS r;
    r.INIT(1);
    r.PUTVALUE("Software\\Firm", "Zeta", "z", HKEY_CURRENT_USER);
    r.PUTVALUE("Software\\Firm", "Alpha", "a", HKEY_CURRENT_USER);
    r.PUTVALUE("Software\\Firm", "Mid", "m", HKEY_CURRENT_USER);
    r.PUTVALUE("Software\\Firm\\One", "x", "1", HKEY_CURRENT_USER);
    r.PUTVALUE("Software\\Firm\\Two\\Deep", "x", "2", HKEY_CURRENT_USER);
    r.LOADQ(HKEY_CURRENT_USER, "Software\\Firm");
    ASSERT_EQ(r.Q->size(), 3u);
    EXPECT_EQ((*r.Q)[0].VALUENAME, "Alpha");
    EXPECT_EQ((*r.Q)[0].VALUE, "a");
    EXPECT_EQ((*r.Q)[2].VALUENAME, "Zeta");

    TREGVALUEQ subkeys;
    r.LOADSUBKEYQ(subkeys, HKEY_CURRENT_USER, "Software\\Firm");
    ASSERT_EQ(subkeys.size(), 2u);
    // In a list of subkeys VALUENAME holds the path of the parent and VALUE the name of the
    // subkey.
    EXPECT_EQ(subkeys[0].VALUENAME, "Software\\Firm");
    EXPECT_EQ(subkeys[0].VALUE, "One");
    // Just the direct subkeys are listed: Two is there, although it was created by writing to
    // Two\Deep, and Deep is not.
    EXPECT_EQ(subkeys[1].VALUE, "Two");

    r.LOADQ(HKEY_CURRENT_USER, "Software\\Missing");  // emptied first even when it cannot be opened
    EXPECT_TRUE(r.Q->empty());
}

// These methods read fixed places in the registry, so the test writes the values there and checks
// what is made of them.
TEST_F(Registry, WellKnownSettings) {
    VSREGISTRYCLASS r;
    r.INIT(1);
    EXPECT_EQ(r.ISSERVER(), 1);  // no product type: a server
    r.PUTVALUE("SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType", "WinNT", HKEY_LOCAL_MACHINE);
    // WinNT marks a workstation, so the missing type no longer makes this a server.
    EXPECT_EQ(r.ISSERVER(), 0);

    EXPECT_EQ(r.GETEMAILROOT(), "");
    EXPECT_EQ(r.GETEMAILSERVER(), "");
    // The account key is named by the first eight characters of this value, so the xyz must not
    // appear in the path below.
    r.PUTVALUE("Software\\Microsoft\\Internet Account Manager", "Default Mail Account", "00000001xyz",
               HKEY_CURRENT_USER);
    const std::string account = "Software\\Microsoft\\Internet Account Manager\\Accounts\\00000001";
    // The server, address and display name are read below this key, so it has to be right before
    // they can be found.
    EXPECT_EQ(r.GETEMAILROOT(), account);
    r.PUTVALUE(account, "SMTP Server", "mail.example.com", HKEY_CURRENT_USER);
    r.PUTVALUE(account, "SMTP Email Address", "me@example.com", HKEY_CURRENT_USER);
    r.PUTVALUE(account, "SMTP Display Name", "Me", HKEY_CURRENT_USER);
    EXPECT_EQ(r.GETEMAILSERVER(), "mail.example.com");
    EXPECT_EQ(r.GETEMAILADDRESS(), "me@example.com");
    EXPECT_EQ(r.GETEMAILNAME(), "Me");
    // This account has no reply address, and a missing value gives blank text.
    EXPECT_EQ(r.GETEMAILREPLYTOADDRESS(), "");
    r.PUTVALUE("Software\\Microsoft\\Windows\\CurrentVersion", "RegisteredOwner", "Owner", HKEY_LOCAL_MACHINE);
    EXPECT_EQ(r.GETREGUSERNAME(), "Owner");
}

TEST_F(Registry, VersionNames) {
    // With a workstation product type, so the suffix is known and no message is shown.
    VSREGISTRYCLASS r;
    r.INIT(1);
    r.PUTVALUE("SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType", "WINNT", HKEY_LOCAL_MACHINE);
    struct Case {
        uint32_t platform, major, minor;
        const char* name;
    } cases[] = {{2, 5, 1, "XP"},        {2, 4, 0, "NT Workstation"}, {1, 4, 10, "98"},
                 {1, 4, 3, "??"},        {2, 6, 0, "2000 Workstation"}, {1, 4, 0, "95"},
                 {1, 4, 90, "ME"},       {2, 5, 2, "2003 Server"},     {2, 5, 7, "??"}};
    for (const auto& c : cases)
        EXPECT_EQ(VSSYSTEMUTILCLASS::TRANSLATEWINVERSION(c.platform, c.major, c.minor), c.name) << c.name;
    EXPECT_TRUE(shown.empty());
}

// Forward and backward slashes both separate folders, and the folder part keeps its last
// separator. Leading blanks are dropped first.
TEST(SystemInfo, PathsSplitAtTheLastSeparator) {
    VSSYSTEMUTILCLASS s;
    struct Case {
        const char *path, *name, *ext, *folder;
    } cases[] = {
        {"C:\\data\\file.tps", "file.tps", "tps", "C:\\data\\"},
        {"C:file.tps", "C:file.tps", "tps", "C:"},
        {"  /usr/bin/app", "app", "", "/usr/bin/"},
        {"noext", "noext", "", ""},
        {"a.dir\\file", "file", "dir\\file", "a.dir\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.GETFILENAME(c.path), c.name) << c.path;
        EXPECT_EQ(s.GETFILEEXT(c.path), c.ext) << c.path;
        EXPECT_EQ(s.GETFILEPATH(c.path), c.folder) << c.path;
    }
}

// The values differ from one machine to another, so most checks look at the form of a result or at
// how two results agree.
TEST(SystemInfo, HostFacts) {
    VSSYSTEMUTILCLASS s;
    EXPECT_EQ(s.GETSYSTEMINFO().size(), 36u);
    EXPECT_GE(s.GETPROCESSORCOUNT(), 1);
    EXPECT_GE(std::stoi(s.GETPROCESSORPAGESIZE()), 4096);
    EXPECT_NE(s.GETPROCESSORADDRESSRANGE().find(':'), std::string::npos);
    EXPECT_FALSE(s.GETUSERNAME().empty());
    EXPECT_EQ(s.GETNETWORKUSERNAME(), s.GETUSERNAME());
    EXPECT_FALSE(s.GETCOMPUTERNAME().empty());
    EXPECT_FALSE(s.GETEXENAME().empty());
    // This is the name of the test program, so renaming the build target breaks the check.
    EXPECT_EQ(s.GETEXENAMEONLY(), "utilclasses_tests");
    // The path ends in its separator, so the two parts join without adding one.
    EXPECT_EQ(s.GETEXEPATH() + s.GETEXENAMEONLY(), s.GETEXENAME());
    EXPECT_NE(s.GETWINVERSION().find("Linux"), std::string::npos);
    EXPECT_NE(s.GETWINVERSIONSIMPLE().find(" Build "), std::string::npos);

    ::setenv("UTIL_TEST_VAR", "value  ", 1);
    EXPECT_EQ(s.GETENVVAR("UTIL_TEST_VAR"), "value");
    EXPECT_EQ(s.GETENVVAR("UTIL_TEST_UNSET_VAR"), "");
    ::setenv("COMSPEC", "/bin/sh", 1);
    // A blank variable name stands for COMSPEC, which is set just above so that the result is
    // known.
    EXPECT_EQ(s.GETENVVAR("  "), "/bin/sh");
    ::unsetenv("COMSPEC");
    ::unsetenv("UTIL_TEST_VAR");

    ::setenv("LC_ALL", "fr_CA.UTF-8", 1);
    // A Windows language number has the language in the low ten bits and the region above them.
    // French is 0x0C and Canada is region 3, so 3 * 0x400 + 0x0C = 0x0C0C.
    EXPECT_EQ(s.GETLANGUAGEID(), 0x0C0C);
    EXPECT_EQ(s.GETLANGUAGE(), "French (Canada)");
    ::setenv("LC_ALL", "C", 1);
    // The C locale names no language, which is number 0.
    EXPECT_EQ(s.GETLANGUAGEID(), 0);
    EXPECT_EQ(s.GETLANGUAGE(), "Language Neutral");
    ::unsetenv("LC_ALL");
}

TEST(SystemInfo, WideToAnsi) {
    char out[16];
    // The count is in bytes of UTF-8 and includes the closing zero: three letters, two bytes for
    // the accented e and the zero make 6.
    EXPECT_EQ(VSSYSTEMUTILCLASS::WIDETOANSI(u"caf\u00e9", out, sizeof out), 6);
    EXPECT_STREQ(out, "caf\xC3\xA9");
    // A character outside the first 65536 takes two UTF-16 units but becomes one sequence of four
    // bytes, plus the zero.
    EXPECT_EQ(VSSYSTEMUTILCLASS::WIDETOANSI(u"\U0001F600", out, sizeof out), 5);
    // Text that does not fit in the four bytes allowed is reported as 0.
    EXPECT_EQ(VSSYSTEMUTILCLASS::WIDETOANSI(u"too long for it", out, 4), 0);
    // Half of a surrogate pair is no character and has no UTF-8 form, so the conversion fails with
    // 0.
    const char16_t lone[] = {0xD800, 0};
    EXPECT_EQ(VSSYSTEMUTILCLASS::WIDETOANSI(lone, out, sizeof out), 0);
}

TEST(SystemErrors, TableTexts) {
    VSYSTEMERRORCLASS e;
    EXPECT_EQ(e.SYSERRQ->size(), 834u);
    // The table must stay in ascending order of error number, so a new entry belongs at its place
    // and not at the end.
    EXPECT_TRUE(std::is_sorted(e.SYSERRQ->begin(), e.SYSERRQ->end(),
                               [](const auto& a, const auto& b) { return a.SEVALUE < b.SEVALUE; }));
    struct Case {
        int32_t number;
        const char* text;
    } cases[] = {{0, "SUCCESS"},           {2, "FILE NOT FOUND"},    {5, "ACCESS DENIED"},
                 {32, "SHARING VIOLATION"}, {112, "DISK FULL"},       {194, "ITERATED DATA EXCEEDS 64k"},
                 {1223, "CANCELLED"},       {1722, "SERVER UNAVAILABLE"}, {2250, "NOT CONNECTED"},
                 {6118, "NO BROWSER SERVERS FOUND"}, {35, "Unknown Status"}, {-1, "Unknown Status"}};
    // 35 and -1 are not in the table and give the fallback text instead of a blank one.
    for (const auto& c : cases) EXPECT_EQ(e.GETERROR(c.number), c.text) << c.number;
    // Without a number GETERROR takes the current errno, so it is set directly before the call.
    // ENOENT is 2, the entry checked above.
    errno = ENOENT;
    EXPECT_EQ(e.GETERROR(), "FILE NOT FOUND");
}

}  // namespace
