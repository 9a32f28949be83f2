// Nothing is lost between a data file and a comma file: hostile lines are stored exactly or
// refused and listed, every data set comes back equal through the windows, card numbers leave
// masked, and an import stops or waits only at whole batches.
#include <signal.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <random>
#include <unistd.h>
#include <thread>

#include "platform/abc/data/record.h"
#include "platform/abc/data/transaction.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/thread.h"
#include "routines/exchange/csv.h"
#include "routines/exchange/exchange.h"
#include "tests/exchange/fixture.h"

using namespace exchange_test;
using rt::ui::headless::Driven;

namespace {

namespace fs = rt::file;

class Lossless : public ExchangeFixture {
protected:
    // A clerk, not a supervisor, whom the supervisor granted every import and export.
    static void log_in_clerk() {
        const int32_t clerk = security::add_user("clerk", "Cleo", "Clerk", "clerk-password", security::LevelUser);
        ASSERT_NE(clerk, 0);
        for (char code : std::string("SCVAKFE"))
            for (const char* key : {exchange::member(code).import_name, exchange::member(code).export_name})
                ASSERT_TRUE(security::ds_SetAccessEx(0, clerk, 1, key));
        security::ds_Logout(0);
        ASSERT_TRUE(security::login("clerk", "clerk-password"));
    }

    // Runs an import of the open comma file to its end.
    static exchange::ImportResult import_all(char code, std::vector<exchange::Pairing> pairings,
                                             exchange::ImportOptions opt = {}) {
        exchange::ImportRun run(exchange::member(code), std::move(pairings), opt);
        if (run.start())
            while (run.step(100)) {
            }
        return run.result();
    }

    struct Customer {
        std::string no, last, comments;
        double balance;
        bool operator==(const Customer&) const = default;
        friend std::ostream& operator<<(std::ostream& o, const Customer& c) {
            return o << c.no << "|" << c.last << "|" << c.comments.size() << " bytes|" << c.balance;
        }
    };
    std::vector<Customer> customers() {
        std::vector<Customer> out;
        EXPECT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
        fs::SET(CUS_CustomerNo_Key);
        while (fs::NEXT(CUSTOMER), !rt::ERRORCODE()) out.push_back({CUS.CustomerNo, CUS.LName, CUS.COMMENTLIST, CUS.Balance});
        ACCESS_CUSTOMER->Close();
        return out;
    }
};

// Each line of a hostile file is stored exactly as written or refused with its line number.
TEST_F(Lossless, HostileLinesAreStoredExactlyOrRefusedAndListed) {
    std::string e4505;
    for (int i = 0; i < 4505; ++i) e4505 += i % 2 ? "é" : "x";
    struct Case {
        std::string line;
        std::optional<Customer> stored;  // nullopt: refused
    };
    const std::vector<Case> cases{
        {"\xEF\xBB\xBF\"C01\",\"Bom\",4,\"\"", Customer{"C01", "Bom", "", 4}},
        {"\"C02\",\"Inf\",1e309,\"\"", {}},
        {"\"C03\",\"Big\",99999999999999999999999,\"\"", {}},
        {"\"C04\",\"Tiny\",1e-400,\"\"", {}},
        {"\"C05\",\"Group\",\"1,234.56\",\"\"", {}},
        {"\"C06\",\"" + std::string(64000, 'n') + "\",4,\"\"", {}},
        {std::string("\"C07\",\"Nu\0l\",4,\"\"", 17), {}},
        {"\"C08\",\"Open,4,\"\"", {}},
        {"\"C09\",\"After\",9,\"\"", Customer{"C09", "After", "", 9}},
        {"\"C10\",\"Bad\xC3\x28\",4,\"\"", {}},
        {"\"C11\",\"Long\",4,\"" + e4505 + "\"", Customer{"C11", "Long", e4505, 4}},
        {"\"C12\"x,\"Tail\",4,\"\"", {}},
        {"\"C13\",\"" + std::string(26, 'A') + "\",4,\"\"", {}},
        {"\"C14\",\"Two\r\nLines\",5,\"\"", Customer{"C14", "Two\nLines", "", 5}},
        {"\"C15\",\"Exact\",0.1,\"\"", Customer{"C15", "Exact", "", 0.1}},
        {"\"C16\",\"Edge\",-1.7976931348623157e308,\"\"", Customer{"C16", "Edge", "", -1.7976931348623157e308}},
        {"\"C17\",\"Padded\",4,\"\"   ", Customer{"C17", "Padded", "", 4}},
    };
    std::string file;
    std::vector<int64_t> refused_lines;
    std::vector<Customer> expected;
    int64_t line = 1;
    for (const auto& c : cases) {
        file += c.line + "\r\n";
        if (c.stored) expected.push_back(*c.stored);
        else refused_lines.push_back(line);
        line += 1 + int64_t(std::count(c.line.begin(), c.line.end(), '\n'));
    }
    write_file("h.csv", file);
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    ASSERT_GT(IMPORTBASIC_OPENFILE("h.csv"), 0);
    const auto r = import_all('C', {{"CUS:CustomerNo", 1, "@S1000"},
                                    {"CUS:LName", 2, "@S1000"},
                                    {"CUS:Balance", 3, "@N30.9"},
                                    {"CUS:CommentList", 4, "@S1000"}});
    IMPORTBASIC_CLOSEFILE();
    ACCESS_CUSTOMER->Close();
    EXPECT_EQ(customers(), expected);
    EXPECT_EQ(r.inserted, int64_t(expected.size()));
    EXPECT_EQ(r.refused, int64_t(refused_lines.size()));
    ASSERT_EQ(r.problems.size(), refused_lines.size());
    for (size_t i = 0; i < refused_lines.size(); ++i)
        EXPECT_TRUE(r.problems[i].starts_with("line " + std::to_string(refused_lines[i]) + ":")) << r.problems[i];
}

// The program runs under the person's locale, where a comma may be the decimal mark: a point
// in a comma file still reads and writes as a point.
TEST_F(Lossless, NumbersKeepTheirPointUnderThePersonsLocale) {
    const std::string locales = (dir_ / "locales").string();
    stdfs::create_directories(locales);
    if (std::system(("localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "no localedef";
    setenv("LOCPATH", locales.c_str(), 1);
    // Back to the plain locale however the test ends: the tests after it read numbers too.
    struct Plain {
        ~Plain() {
            std::setlocale(LC_ALL, "C");
            unsetenv("LOCPATH");
        }
    } plain;
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale not usable";
    write_file("p.csv", "\"P1\",\"Point\",1.5,\"\"\r\n\"P2\",\"Big\",1e309,\"\"\r\n");
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    ASSERT_GT(IMPORTBASIC_OPENFILE("p.csv"), 0);
    const auto r = import_all('C', {{"CUS:CustomerNo", 1, "@S1000"}, {"CUS:LName", 2, "@S1000"}, {"CUS:Balance", 3, "@N30.9"}});
    IMPORTBASIC_CLOSEFILE();
    ACCESS_CUSTOMER->Close();
    ASSERT_EQ(EXPORTBASIC_OPENFILE("n.csv"), 1);
    EXPORTBASIC_CLEARRECORD();
    EXPORTBASIC_APPENDFIELD("2.5", "@n12.2");
    EXPORTBASIC_APPENDFIELD("1e400", "@n12.2");
    ASSERT_EQ(EXPORTBASIC_ADDRECORD(), 1);
    EXPORTBASIC_CLOSEFILE();
    EXPECT_EQ(customers(), (std::vector<Customer>{{"P1", "Point", "", 1.5}}));
    EXPECT_EQ(r.refused, 1);
    EXPECT_EQ(read_file("n.csv"), "2.5,1e400\r\n");
}

// A field of each type for record i: texts with commas, quotes and non-ASCII letters, dates at
// both ends of the century, fractions. Sealed fields stay blank (their export is masked).
void fill(const fs::FileDecl& decl, const exchange::FieldList& list, void* rec, int i) {
    decl.clear_record(rec);
    for (const auto& ef : list) {
        const fs::FieldDecl* f = exchange::record_field(decl, ef.name);
        ASSERT_TRUE(f) << ef.name;
        if (exchange::is_sealed(decl, *f)) continue;
        abc::FieldValue v;
        if (f->type == fs::FieldType::String || f->type == fs::FieldType::CString) {
            v.text = true;
            const std::string text = std::to_string(i) + " Ä,\"q\" ü" + ef.name;
            v.str = rt::SUB(text, 1, f->type == fs::FieldType::CString ? f->width - 1 : f->width);
        } else if (ef.picture.starts_with("@d")) {
            v.number = i % 2 ? rt::DATE(1, 1, 1940) : rt::DATE(12, 31, 2099);
        } else if (f->type == fs::FieldType::Byte) {
            v.number = 1;
        } else if (f->type == fs::FieldType::Real) {
            v.number = i * 1234.5678 - 0.01;
        } else {
            v.number = i * 7 + 1;
        }
        abc::set_field(*f, rec, v);
    }
}

std::vector<std::string> records_of(data::FileId id) {
    const fs::FileDecl& decl = data::file_decl(id);
    abc::FileManager* fm = data::access(id);
    std::vector<std::string> out;
    EXPECT_EQ(fm->Open(), Level::Benign);
    fs::SET(fm->file());
    while (fs::NEXT(fm->file()), !rt::ERRORCODE()) {
        std::string row;
        for (const auto& f : *decl.fields) {
            if (rt::equal_nocase(f.name, "RECORDNO")) continue;
            abc::FieldValue v = abc::get_field(f, fm->file().record());
            row += std::string(f.name) + "=" + (v.text ? v.str : exchange::csv::plain_number(v.number)) + ";";
        }
        out.push_back(row);
    }
    fm->Close();
    std::sort(out.begin(), out.end());
    return out;
}

// Each data set through the export window (every field, its default picture, a header line)
// and the import window (Auto, the pictures it guesses) into an empty folder comes back equal.
TEST_F(Lossless, EveryDataSetComesBackEqualThroughTheWindows) {
    const std::vector<std::pair<char, std::pair<void (*)(), void (*)()>>> sets{
        {'S', {WIN_EXPORTINVENTORY, WIN_IMPORTINVENTORY}},
        {'C', {WIN_EXPORTCUSTOMER, WIN_IMPORTCUSTOMER}},
        {'V', {WIN_EXPORTVENDOR, WIN_IMPORTVENDOR}},
        {'A', {WIN_EXPORTBUSINESSEXPENSE, WIN_IMPORTBUSINESSEXPENSE}},
        {'K', {WIN_EXPORTCHECKBOOK, WIN_IMPORTCHECKBOOK}},
        {'F', {WIN_EXPORTCUSTOMERFINANCE, WIN_IMPORTCUSTOMERFINANCE}},
        {'E', {WIN_EXPORTVENDORFINANCE, WIN_IMPORTVENDORFINANCE}},
    };
    const stdfs::path other = dir_ / "other";
    stdfs::create_directories(other / "data");
    log_in_clerk();  // card and bank numbers go out masked, without a question
    for (const auto& [code, procs] : sets) {
        SCOPED_TRACE(std::string(1, code));
        const auto& m = exchange::member(code);
        const auto& list = exchange::field_list(m);
        const fs::FileDecl& decl = data::file_decl(m.file);
        abc::FileManager* fm = data::access(m.file);
        stdfs::current_path(dir_);
        ASSERT_EQ(fm->Open(), Level::Benign);
        for (int i = 1; i <= 4; ++i) {
            fill(decl, list, fm->file().record(), i);
            ASSERT_EQ(fm->Insert(), Level::Benign);
        }
        fm->Close();
        const std::vector<std::string> before = records_of(m.file);

        start(procs.first);
        auto ex = ui->wait_window("Choose Fields for Export...");
        ASSERT_TRUE(ex);
        const int rows = int(ex.rows("?ALLFIELDSLIST").size());
        ASSERT_EQ(rows, int(list.size()));
        for (int r = 1; r <= rows; ++r) {
            ASSERT_TRUE(ex.select_row("?ALLFIELDSLIST", r));
            ASSERT_TRUE(ex.press("?ADDBUTTON"));
        }
        ASSERT_TRUE(ex.check("?INCLUDEHEADERRECORD", true));
        const std::string csv = (dir_ / (std::string(1, code) + ".csv")).string();
        ui->expect_file(csv);
        ui->expect_message("Export Completed", rt::Button::Ok);
        ASSERT_TRUE(ex.press("?OKBUTTON"));
        ASSERT_TRUE(finished());
        ASSERT_EQ(response, abc::Response::Completed);

        stdfs::current_path(other);
        ui->expect_file(csv);
        start(procs.second);
        auto im = ui->wait_window("Assign fields for Import...");
        ASSERT_TRUE(im);
        ASSERT_TRUE(im.press("?AUTOASSIGNBUTTON"));
        ASSERT_TRUE(im.press("?OKBUTTON"));
        ASSERT_TRUE(finished());
        for (const auto& msg : ui->messages()) EXPECT_NE(msg.request.caption, "Import Not Complete") << msg.request.text;
        EXPECT_EQ(response, abc::Response::Completed);
        EXPECT_EQ(records_of(m.file), before);
    }
    stdfs::current_path(dir_);
}

// Card and bank numbers leave the program in the clear only on a supervisor's choice; a masked
// number imported back leaves the stored one as it was.
TEST_F(Lossless, CardNumbersLeaveMaskedUnlessASupervisorChoosesOtherwise) {
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    CUS = {};
    CUS.CustomerNo = "C1";
    CUS.LName = "Payer";
    CUS.CreditCardNo = "4111111111111111";
    ASSERT_EQ(ACCESS_CUSTOMER->Insert(), Level::Benign);
    ACCESS_CUSTOMER->Close();
    auto export_cards = [&](const std::string& file, int answer) {
        start(WIN_EXPORTCUSTOMER);
        auto w = ui->wait_window("Choose Fields for Export...");
        ASSERT_TRUE(w);
        for (const char* caption : {"Customer #", "Last Name", "Credit Card #"}) {
            const auto names = w.column("?ALLFIELDSLIST", 1);
            const auto at = std::find(names.begin(), names.end(), caption);
            ASSERT_NE(at, names.end()) << caption;
            ASSERT_TRUE(w.select_row("?ALLFIELDSLIST", int(at - names.begin()) + 1));
            ASSERT_TRUE(w.press("?ADDBUTTON"));
        }
        if (answer) ui->expect_message("Card and Bank Numbers", answer);
        ui->expect_file((dir_ / file).string());
        ui->expect_message("Export Completed", rt::Button::Ok);
        ASSERT_TRUE(w.press("?OKBUTTON"));
        ASSERT_TRUE(finished());
    };
    // Not a supervisor: masked, and said so.
    log_in_clerk();
    export_cards("masked.csv", 0);
    EXPECT_EQ(read_file("masked.csv"), "\"C1\",\"Payer\",\"************1111\"\r\n");
    EXPECT_NE(ui->messages().back().request.text.find("masked"), std::string::npos);

    ASSERT_TRUE(security::login("boss", "boss-password"));
    export_cards("declined.csv", rt::Button::No);
    EXPECT_EQ(read_file("declined.csv"), read_file("masked.csv"));
    export_cards("clear.csv", rt::Button::Yes);
    security::ds_Logout(0);
    EXPECT_EQ(read_file("clear.csv"), "\"C1\",\"Payer\",\"4111111111111111\"\r\n");

    // The masked file read back over the record: the card number stays, the name is updated.
    write_file("back.csv", "\"C1\",\"Renamed\",\"************1111\"\r\n");
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    ASSERT_GT(IMPORTBASIC_OPENFILE("back.csv"), 0);
    const auto r = import_all('C',
                              {{"CUS:CustomerNo", 1, "@S1000"}, {"CUS:LName", 2, "@S1000"}, {"CUS:CreditCardNo", 3, "@S1000"}},
                              {.update = true});
    IMPORTBASIC_CLOSEFILE();
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(r.masked, 1);
    CUS.CustomerNo = "C1";
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), Level::Benign);
    EXPECT_EQ(CUS.LName, "Renamed");
    EXPECT_EQ(CUS.CreditCardNo, "4111111111111111");
    ACCESS_CUSTOMER->Close();
}

// New stock items get what a new item gets on its form ("Tax All Items in Inventory").
TEST_F(Lossless, NewRecordsGetTheirFormsDefaults) {
    ASSERT_EQ(ACCESS_SETUP->Open(), Level::Benign);
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), Level::Benign);
    SET.AUTOTAXITEM = 1;
    ASSERT_EQ(ACCESS_SETUP->Update(), Level::Benign);
    ACCESS_SETUP->Close();
    write_file("s.csv", "\"S1\",\"Widget\"\r\n");
    ui->expect_file((dir_ / "s.csv").string());
    start(WIN_IMPORTINVENTORY);
    auto w = ui->wait_window("Assign fields for Import...");
    ASSERT_TRUE(w);
    for (auto [col, caption] : {std::pair{1, "Stock #"}, std::pair{2, "Description"}}) {
        const auto targets = w.column("?TARGETFIELDSLIST", 1);
        const auto at = std::find(targets.begin(), targets.end(), caption);
        ASSERT_NE(at, targets.end());
        ASSERT_TRUE(w.select_row("?IMPORTFIELDSLIST", col));
        ASSERT_TRUE(w.select_row("?TARGETFIELDSLIST", int(at - targets.begin()) + 1));
        ASSERT_TRUE(w.press("?ASSIGNBUTTON"));
    }
    ASSERT_TRUE(w.press("?OKBUTTON"));
    ASSERT_TRUE(finished());
    ASSERT_EQ(ACCESS_STOCK->Open(), Level::Benign);
    STO.StockNo = "S1";
    ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), Level::Benign);
    EXPECT_EQ(STO.Description, "Widget");
    EXPECT_EQ(STO.Taxable, 1);
    EXPECT_EQ(STO.GST, 1);
    EXPECT_EQ(STO.DateAdded, rt::TODAY());
    ACCESS_STOCK->Close();
}

// The import field list moves by the wheel and the navigation buttons, not by the arrows only.
TEST_F(Lossless, TheImportFieldListScrolls) {
    std::string line;
    for (int i = 1; i <= 40; ++i) line += (i > 1 ? "," : "") + std::to_string(i);
    write_file("wide.csv", line + "\r\n");
    ui->expect_file((dir_ / "wide.csv").string());
    start(WIN_IMPORTCUSTOMER);
    auto w = ui->wait_window("Assign fields for Import...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.set_visible_rows("?IMPORTFIELDSLIST", 11));
    ASSERT_TRUE(w.select_row("?IMPORTFIELDSLIST", 1));
    ASSERT_TRUE(w.scroll("?IMPORTFIELDSLIST", rt::Event::ScrollDown));  // the wheel
    EXPECT_EQ(w.selected("?IMPORTFIELDSLIST"), 2);
    ASSERT_TRUE(w.scroll("?IMPORTFIELDSLIST", rt::Event::PageDown));  // ">>"
    EXPECT_EQ(w.selected("?IMPORTFIELDSLIST"), 12);
    ASSERT_TRUE(w.scroll("?IMPORTFIELDSLIST", rt::Event::ScrollBottom));  // ">|"
    EXPECT_EQ(w.selected("?IMPORTFIELDSLIST"), 40);
    ASSERT_TRUE(w.scroll("?TARGETFIELDSLIST", rt::Event::ScrollBottom));
    EXPECT_EQ(w.selected("?TARGETFIELDSLIST"), int(exchange::field_list(exchange::member('C')).size()));
    ASSERT_TRUE(w.press("?CANCELBUTTON"));
    ASSERT_TRUE(finished());
}

// Another station holds the file while the import runs: the import waits, takes its batch
// back and stores it again, and ends with every line stored once.
TEST_F(Lossless, AnImportWaitsForAnotherStationsLock) {
    std::string file;
    for (int i = 0; i < 300; ++i) file += "\"N" + std::to_string(i) + "\",\"Name\",1.5\r\n";
    write_file("l.csv", file);
    std::atomic<bool> holding{false};
    std::thread other([&] {
        // Another station's save: the file's write lock held for a while.
        CustomerRecord rec;
        fs::File f(CUSTOMER_DECL, &rec);
        fs::OPEN(f, fs::mode::Shared);
        fs::LOGOUT(2, {&f});
        holding = !rt::ERRORCODE();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        fs::ROLLBACK();
        fs::CLOSE(f);
    });
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    ASSERT_GT(IMPORTBASIC_OPENFILE("l.csv"), 0);
    const auto r = import_all('C', {{"CUS:CustomerNo", 1, "@S1000"}, {"CUS:LName", 2, "@S1000"}, {"CUS:Balance", 3, "@N30.9"}},
                              {.batch = 100, .lock_pause_ms = 50});
    IMPORTBASIC_CLOSEFILE();
    EXPECT_EQ(fs::RECORDS(CUSTOMER), 300);
    ACCESS_CUSTOMER->Close();
    other.join();
    EXPECT_TRUE(r.complete()) << (r.problems.empty() ? "" : r.problems[0]);
    EXPECT_EQ(r.inserted, 300);
}

// The child side of the next test: imports until it is killed.
TEST_F(Lossless, KilledImportChild) {
    const char* folder = std::getenv("EXCHANGE_KILL_FOLDER");
    if (!folder) GTEST_SKIP() << "run by KilledImportLeavesWholeBatches";
    stdfs::current_path(folder);
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    ASSERT_GT(IMPORTBASIC_OPENFILE("k.csv"), 0);
    std::printf("ready\n");
    std::fflush(stdout);
    import_all('C', {{"CUS:CustomerNo", 1, "@S1000"}, {"CUS:LName", 2, "@S1000"}, {"CUS:Balance", 3, "@N30.9"}},
               {.batch = 250});
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// An import killed at random moments leaves whole batches, each record whole.
TEST_F(Lossless, KilledImportLeavesWholeBatches) {
    std::string file;
    for (int i = 0; i < 5000; ++i) file += "\"K" + std::to_string(10000 + i) + "\",\"Name " + std::to_string(i) + "\"," + std::to_string(i) + ".25\r\n";
    std::mt19937 random(std::random_device{}());
    // The child's environment is made before the fork: after it only exec-safe calls are made.
    std::vector<std::string> env_texts;
    for (char** e = environ; *e; ++e) env_texts.emplace_back(*e);
    env_texts.emplace_back();
    for (int round = 0; round < 6; ++round) {
        const stdfs::path folder = dir_ / ("kill" + std::to_string(round));
        stdfs::create_directories(folder / "data");
        write_file(folder / "k.csv", file);
        env_texts.back() = "EXCHANGE_KILL_FOLDER=" + folder.string();
        std::vector<char*> envp;
        for (auto& t : env_texts) envp.push_back(t.data());
        envp.push_back(nullptr);
        int pipe_fd[2];
        ASSERT_EQ(pipe(pipe_fd), 0);
        const pid_t child = fork();
        if (child == 0) {
            dup2(pipe_fd[1], 1);
            char* argv[] = {const_cast<char*>("child"), const_cast<char*>("--gtest_filter=Lossless.KilledImportChild"),
                            nullptr};
            execve("/proc/self/exe", argv, envp.data());
            _exit(127);
        }
        close(pipe_fd[1]);
        std::string out;
        char c;
        while (out.find("ready") == std::string::npos && read(pipe_fd[0], &c, 1) == 1) out += c;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random)));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(pipe_fd[0]);

        stdfs::current_path(folder);
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
        EXPECT_EQ(rt::file::integrity_check(CUSTOMER), "ok");
        int64_t n = 0;
        fs::SET(CUSTOMER);
        while (fs::NEXT(CUSTOMER), !rt::ERRORCODE()) {
            const int i = std::stoi(CUS.CustomerNo.substr(1)) - 10000;
            EXPECT_EQ(CUS.LName, "Name " + std::to_string(i));
            EXPECT_EQ(CUS.Balance, i + 0.25);
            EXPECT_LT(i, 5000);
            ++n;
        }
        ACCESS_CUSTOMER->Close();
        stdfs::current_path(dir_);
        EXPECT_EQ(n % 250, 0) << "round " << round << ": " << n << " records";
    }
}

}  // namespace
