// Frame slots that the customer windows do not use: the check book frame's pair rule and
// hidden rights.
#include "tests/support/source_tree.h"
#include "tests/tables/fixture.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <vector>

#include "tables/frame/browse_frame.h"

using namespace tables_test;

namespace {

tables::BrowseSpec memo_list(bool check_book_rules) {
    tables::BrowseSpec b;
    b.procedure = "Brw:FrameTest";
    b.caption = "Frame Test";
    b.rights = "Access|Add|Change|Delete" + std::string(28, '|');
    b.right_controls = {{1, "?INSERT"}, {3, "?DELETE"}};
    b.file = data::FileId::MEMOS;
    b.tabs = tables::tab_pairs({{.caption = "&Memo #",
                         .key = MEM_RecordNo_Key,
                         .reverse_key = MEM_RecordNoR_Key,
                         .entry = "?S1",
                         .reverse_entry = "?S2",
                         .step = tables::Step::None}});
    // The queue holds the title first; the formats show the number first all the same.
    b.columns = {"MEM:Title", "MEM:RECORDNO"};
    b.formats = {{{{"Memo #", 31, "@n06", "MEM:RECORDNO"}, {"Title", 200, "@s50", "MEM:Title"}}}};
    b.tab_entry = check_book_rules ? "FrameTestBookTab" : "FrameTestTab";
    b.pair_after_choice = check_book_rules;
    b.hide_missing_rights = check_book_rules;
    b.buttons = {{"?INSERT", "&Add", "", ""}, {"?DELETE", "&Delete", "", ""}, {"?CLOSE", "Close", "", ""}};
    return b;
}

struct MemoList : tables::BrowseFrame {
    using BrowseFrame::BrowseFrame;
};

class Frame : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        ASSERT_EQ(ACCESS_MEMOS->Open(), abc::Level::Benign);
        for (const char* t : {"One", "Two"}) {
            MEM = {};
            MEM.Title = t;
            ASSERT_EQ(ACCESS_MEMOS->Insert(), abc::Level::Benign);
        }
        ACCESS_MEMOS->Close();
        process_settings().DeleteEntry("Quorvix", "FrameTestTab");
        process_settings().DeleteEntry("Quorvix", "FrameTestBookTab");
    }
    rt::ui::headless::Driven open(bool check_book_rules) {
        rt::START([check_book_rules] {
            static tables::BrowseSpec plain = memo_list(false), book = memo_list(true);
            MemoList w(check_book_rules ? book : plain);
            w.Execute();
        });
        return ui->wait_window("Frame Test");
    }
};

TEST_F(Frame, WithoutARememberedTabTheCheckBookPairWaitsForAChoice) {
    auto w = open(true);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.key(rt::Key::MouseRight, "?CURRENTTAB"));
    EXPECT_EQ(w.selected("?CURRENTTAB"), 1);  // nothing reversed
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 1));
    ASSERT_TRUE(w.key(rt::Key::MouseRight, "?CURRENTTAB"));
    EXPECT_EQ(w.selected("?CURRENTTAB"), 2);
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"000002", "000001"}));
    EXPECT_EQ(w.column("?LIST", 2), (std::vector<std::string>{"Two", "One"}));
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));

    auto plain = open(false);  // the other frames reverse the first pair at once
    ASSERT_TRUE(plain);
    ASSERT_TRUE(plain.key(rt::Key::MouseRight, "?CURRENTTAB"));
    EXPECT_EQ(plain.selected("?CURRENTTAB"), 2);
}

TEST_F(Frame, MissingRightsHideOrDisableTheirButtons) {
    log_in_user("Brw:FrameTest", 0b0011);  // Access and Add: no Delete
    auto book = open(true);
    ASSERT_TRUE(book);
    EXPECT_TRUE(book.find("?DELETE")->hidden);
    EXPECT_FALSE(book.find("?INSERT")->hidden);
    ASSERT_TRUE(book.close());
    ASSERT_TRUE(ui->wait_closed(book));
    auto plain = open(false);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain.find("?DELETE")->hidden);
    EXPECT_TRUE(plain.disabled("?DELETE"));
}

TEST(ListFormat, ColumnsNumberTheirFieldsAsTheQueueHasThem) {
    using tables::Align;
    using tables::LastColumn;
    auto number = [](const std::string& name) {
        return name == "CUS:EmailAddress" ? 21 : name == "CUS:Company" ? 16 : name == "FIN:Date" ? 1 : name == "FIN:AmountDue" ? 7 : 0;
    };
    const tables::ListFormatSpec mail{{{"Email", 126, "@s40", "CUS:EmailAddress"}, {"Company", 110, "@s35", "CUS:Company"}},
                                      LastColumn::BorderedUnlessSpreadsheet};
    const tables::ListFormatSpec ledger{
        {{"Date", 33, "@d02", "FIN:Date", Align::Right}, {"Due", 40, "@n-12.2", "FIN:AmountDue", Align::Right}}};
    struct Case {
        const tables::ListFormatSpec& format;
        bool spreadsheet, colors;
        std::string expected;
    } cases[] = {
        {mail, false, true, "126L(1)|M*~Email~C(0)@s40@#21#110L(1)|M*~Company~C(0)@s35@#16#"},
        {mail, true, true, "126L(1)|M_*~Email~C(0)@s40@#21#110L(1)_*~Company~C(0)@s35@#16#"},
        {ledger, false, false, "33R(1)|M~Date~C(0)@d02@#1#40R(1)~Due~C(0)@n-12.2@#7#"},
        {ledger, true, false, "33R(1)|M_~Date~C(0)@d02@#1#40R(1)_~Due~C(0)@n-12.2@#7#"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tables::list_format(c.format, c.spreadsheet, c.colors, number), c.expected) << c.expected;
    // A column of a field the queue does not hold is a mistake in the declaration.
    const tables::ListFormatSpec stray{{{"City", 64, "@s25", "CUS:City"}}};
    EXPECT_THROW(tables::list_format(stray, false, true, number), std::logic_error);
}

// Folders of the system's code (platform, data, domain, postings, routines, tables, reports, programs) include
// one another without a loop: a later subsystem may use an earlier one, the earlier one
// reaches it only by its exported names.
TEST(Folders, NoFolderIncludesOneThatIncludesItBack) {
    namespace fs = std::filesystem;
    const fs::path root = test_support::source_tree();
    std::map<std::string, std::set<std::string>> uses;
    const std::regex include(R"re(#include\s+"([^"]+)")re");
    for (const char* top : {"platform", "data", "domain", "postings", "routines", "tables", "reports", "programs"}) {
        if (!fs::exists(root / top)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / top)) {
            auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::string folder = fs::relative(e.path().parent_path(), root).generic_string();
            std::ifstream in(e.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            for (std::sregex_iterator m(text.begin(), text.end(), include), end; m != end; ++m) {
                fs::path target = (*m)[1].str();
                std::string used = target.parent_path().generic_string();
                if (!used.empty() && used != folder && fs::exists(root / target)) uses[folder].insert(used);
            }
        }
    }
    // A path back to `from` through the folders `at` uses, "" when there is none.
    std::function<std::string(const std::string&, const std::string&, std::set<std::string>&)> back =
        [&](const std::string& at, const std::string& from, std::set<std::string>& seen) -> std::string {
        for (const auto& next : uses[at]) {
            if (next == from) return at + " -> " + from;
            if (!seen.insert(next).second) continue;
            if (std::string rest = back(next, from, seen); !rest.empty()) return at + " -> " + rest;
        }
        return {};
    };
    ASSERT_FALSE(uses.empty());
    for (const auto& [folder, used] : uses) {
        std::set<std::string> seen;
        EXPECT_EQ(back(folder, folder, seen), "") << "folders that include each other";
    }
}

// The rules and the postings sit below the windows, the reports, the routines and the programs
// that call them: the rules use the data layer and the platform only, the postings the rules too.
TEST(Folders, TheRulesAndThePostingsUseOnlyTheLayersBelowThem) {
    namespace fs = std::filesystem;
    const fs::path root = test_support::source_tree();
    const std::regex include(R"re(#include\s+[<"]([^">]+)[">])re");
    const std::map<std::string, std::vector<std::string>> allowed = {
        {"domain", {"platform/", "data/", "domain/"}},
        {"postings", {"platform/", "data/", "domain/", "postings/"}},
    };
    for (const auto& [top, prefixes] : allowed) {
        for (const auto& e : fs::recursive_directory_iterator(root / top)) {
            auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(e.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            for (std::sregex_iterator m(text.begin(), text.end(), include), end; m != end; ++m) {
                const std::string target = (*m)[1].str();
                // The standard library (<map>, <cstdint>) only; a Qt or SQLite header is not one.
                if (std::regex_match(target, std::regex("[a-z_]+"))) continue;
                const bool ok = std::any_of(prefixes.begin(), prefixes.end(),
                                            [&](const std::string& p) { return target.rfind(p, 0) == 0; });
                EXPECT_TRUE(ok) << e.path().generic_string() << " includes " << target;
            }
        }
    }
}

}  // namespace
