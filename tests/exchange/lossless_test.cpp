// Nothing is lost between a data file and a comma file: hostile lines are stored exactly or
// refused and listed, every data set comes back equal through the windows, card numbers leave
// masked, and an import stops or waits only at whole batches (killed, or under four stations).
#include <signal.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <unistd.h>
#include <thread>

#include "platform/abc/data/record.h"
#include "platform/abc/data/transaction.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/file/waits.h"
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
        int same_address = 0;  // a one-byte field
        bool operator==(const Customer&) const = default;
        friend std::ostream& operator<<(std::ostream& o, const Customer& c) {
            return o << c.no << "|" << c.last << "|" << c.comments.size() << " bytes|" << c.balance << "|" << c.same_address;
        }
    };
    std::vector<Customer> customers() {
        std::vector<Customer> out;
        EXPECT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
        fs::SET(CUS_CustomerNo_Key);
        while (fs::NEXT(CUSTOMER), !rt::ERRORCODE()) out.push_back({CUS.CustomerNo, CUS.LName, CUS.COMMENTLIST, CUS.Balance, CUS.SameAddress});
        ACCESS_CUSTOMER->Close();
        return out;
    }
};

// Each line of a hostile file is stored exactly as written or refused with its line number.
TEST_F(Lossless, HostileLinesAreStoredExactlyOrRefusedAndListed) {
    std::string e4505, wide1000, wide15000;
    for (int i = 0; i < 4505; ++i) e4505 += i % 2 ? "é" : "x";
    for (int i = 0; i < 1000; ++i) wide1000 += "\U0001F600";  // four bytes each
    for (int i = 0; i < 15000; ++i) wide15000 += "\U0001F600";
    struct Case {
        std::string line;
        std::optional<Customer> stored;  // nullopt: refused
        std::string why = {};            // what the listing of a refused line says
    };
    const std::string exactly = "cannot be held exactly by the field";
    const std::vector<Case> cases{
        {"\xEF\xBB\xBF\"C01\",\"Bom\",4,\"\"", Customer{"C01", "Bom", "", 4}},
        {"\"C02\",\"Inf\",1e309,\"\"", {}, "column 3 (CUS:Balance): \"1e309\" " + exactly},
        {"\"C03\",\"Big\",99999999999999999999999,\"\"", {}, "column 3 (CUS:Balance): \"99999999999999999999999\" " + exactly},
        {"\"C04\",\"Tiny\",1e-400,\"\"", {}, "column 3 (CUS:Balance): \"1e-400\" " + exactly},
        {"\"C05\",\"Group\",\"1,234.56\",\"\"", {}, "column 3 (CUS:Balance): \"1,234.56\" is not a number"},
        {"\"C06\",\"" + std::string(64000, 'n') + "\",4,\"\"", {}, "longer than 64,000 characters"},
        {std::string("\"C07\",\"Nu\0l\",4,\"\"", 17), {}, "NUL"},
        {"\"C08\",\"Open,4,\"\"", {}, "a quote is not closed"},
        {"\"C09\",\"After\",9,\"\"", Customer{"C09", "After", "", 9}},
        {"\"C10\",\"Bad\xC3\x28\",4,\"\"", {}, "not UTF-8"},
        {"\"C11\",\"Long\",4,\"" + e4505 + "\"", Customer{"C11", "Long", e4505, 4}},
        {"\"C12\"x,\"Tail\",4,\"\"", {}, "text follows a closing quote"},
        {"\"C13\",\"" + std::string(26, 'A') + "\",4,\"\"", {}, "column 2 (CUS:LName): \"AAAA"},
        {"\"C14\",\"Two\r\nLines\",5,\"\"", Customer{"C14", "Two\r\nLines", "", 5}},
        {"\"C15\",\"Exact\",0.1,\"\"", Customer{"C15", "Exact", "", 0.1}},
        {"\"C16\",\"Edge\",-1.7976931348623157e308,\"\"", Customer{"C16", "Edge", "", -1.7976931348623157e308}},
        {"\"C17\",\"Padded\",4,\"\"   ", Customer{"C17", "Padded", "", 4}},
        // Over 64,000 bytes in 16,000 characters: a line is measured in characters.
        {"\"C18\",\"Wide\",4,\"" + wide1000 + "\",,\"" + wide15000 + "\"", Customer{"C18", "Wide", wide1000, 4}},
        {"\"C19\",\"Huge\",1e308,\"\"", Customer{"C19", "Huge", "", 1e308}},
        {"\"C20\",\"Hair\",0.10000000000000001,\"\"", {}, "column 3 (CUS:Balance): \"0.10000000000000001\" " + exactly},
        // What a whole-number field cannot hold.
        {"\"C22\",\"Byte\",4,\"\",255", Customer{"C22", "Byte", "", 4, 255}},
        {"\"C23\",\"Over\",4,\"\",256", {}, "column 5 (CUS:SameAddress): \"256\" does not fit a whole-number field"},
        {"\"C24\",\"Half\",4,\"\",1.5", {}, "column 5 (CUS:SameAddress): \"1.5\" does not fit a whole-number field"},
        {"\"C25\",\"Minus\",4,\"\",-1", {}, "column 5 (CUS:SameAddress): \"-1\" does not fit a whole-number field"},
        // Plain decimals and the forms around them read as the general number rule reads them.
        {"\"C27\",\"Zeros\",007.50,\"\"", Customer{"C27", "Zeros", "", 7.5}},
        {"\"C28\",\"Point\",5.,\"\"", Customer{"C28", "Point", "", 5}},
        {"\"C29\",\"Lead\",.5,\"\"", Customer{"C29", "Lead", "", 0.5}},
        {"\"C30\",\"Fifteen\",-123456789012.345,\"\"", Customer{"C30", "Fifteen", "", -123456789012.345}},
        {"\"C31\",\"Sixteen\",1234567890123456,\"\"", Customer{"C31", "Sixteen", "", 1234567890123456.0}},
        {"\"C32\",\"Padded\", 12.5 ,\"\"", Customer{"C32", "Padded", "", 12.5}},
        {"\"C33\",\"Twice\",1.2.3,\"\"", {}, "column 3 (CUS:Balance): \"1.2.3\" is not a number"},
        {"\"C26\",\"Last,4,\"\"", {}, "a quote is not closed"},  // still open at the end of the file
    };
    std::string file;
    std::vector<std::pair<int64_t, std::string>> refused;  // line, why
    std::vector<Customer> expected;
    int64_t line = 1;
    for (const auto& c : cases) {
        file += c.line + "\r\n";
        if (c.stored) expected.push_back(*c.stored);
        else refused.emplace_back(line, c.why);
        line += 1 + int64_t(std::count(c.line.begin(), c.line.end(), '\n'));
    }
    write_file("h.csv", file);
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    ASSERT_GT(IMPORTBASIC_OPENFILE("h.csv"), 0);
    const auto r = import_all('C', {{"CUS:CustomerNo", 1, "@S1000"},
                                    {"CUS:LName", 2, "@S1000"},
                                    {"CUS:Balance", 3, "@N30.9"},
                                    {"CUS:CommentList", 4, "@S1000"},
                                    {"CUS:SameAddress", 5, "@N30.9"}});
    IMPORTBASIC_CLOSEFILE();
    ACCESS_CUSTOMER->Close();
    EXPECT_EQ(customers(), expected);
    EXPECT_EQ(r.inserted, int64_t(expected.size()));
    EXPECT_EQ(r.refused, int64_t(refused.size()));
    ASSERT_EQ(r.problems.size(), refused.size());
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_TRUE(r.problems[i].starts_with("line " + std::to_string(refused[i].first) + ": ")) << r.problems[i];
        EXPECT_NE(r.problems[i].find(refused[i].second), std::string::npos) << r.problems[i];
    }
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

// A field of each type for record i: texts to their whole width with commas, quotes and
// letters of two and three bytes (the long comments far past 4,000 bytes), dates at both ends
// of the century or blank, negative and fractional numbers, card and bank numbers.
void fill(const fs::FileDecl& decl, const exchange::FieldList& list, void* rec, int i) {
    decl.clear_record(rec);
    for (const auto& ef : list) {
        const fs::FieldDecl* f = exchange::record_field(decl, ef.name);
        ASSERT_TRUE(f) << ef.name;
        abc::FieldValue v;
        if (f->type == fs::FieldType::String || f->type == fs::FieldType::CString) {
            v.text = true;
            const int width = f->type == fs::FieldType::CString ? f->width - 1 : f->width;
            std::string text = std::to_string(i) + " Ä,\"q\" ü" + ef.name;
            while (rt::LEN(text) < width) text += "é,\"€";
            v.str = rt::SUB(text, 1, width);
        } else if (ef.picture.starts_with("@d")) {
            v.number = i % 3 == 1 ? rt::DATE(1, 1, 1940) : i % 3 == 2 ? rt::DATE(12, 31, 2099) : 0;
        } else if (f->type == fs::FieldType::Byte) {
            v.number = i == 4 ? 255 : 1;
        } else if (f->type == fs::FieldType::Real) {
            v.number = i == 3 ? 1.0 / 3.0 : i * 1234.5678 - 0.01;
        } else {
            v.number = (i % 2 ? 1 : -1) * (i * 7 + 1);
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
            // The figure an item's on hand starts from is the folder's own (what its documents
            // leave unexplained): an item imported into a folder starts from the on hand it brings.
            if (id == data::FileId::STOCK && (rt::equal_nocase(f.name, "OpeningAmount") || rt::equal_nocase(f.name, "OpeningKept")))
                continue;
            abc::FieldValue v = abc::get_field(f, fm->file().record());
            row += std::string(f.name) + "=" + (v.text ? v.str : exchange::csv::plain_number(v.number)) + ";";
        }
        out.push_back(row);
    }
    fm->Close();
    std::sort(out.begin(), out.end());
    return out;
}

// Each data set through the export window (every field, its default picture, a header line,
// card and bank numbers in the clear on the supervisor's Yes) and the import window (Auto, the
// pictures it guesses) into an empty folder comes back equal, field by field.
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
        if (std::any_of(list.begin(), list.end(),
                        [&](const auto& ef) { return exchange::is_sealed(decl, *exchange::record_field(decl, ef.name)); }))
            ui->expect_message("Card and Bank Numbers", rt::Button::Yes);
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
        ui->expect_message("Import Completed", rt::Button::Ok);
        ASSERT_TRUE(im.press("?OKBUTTON"));
        ASSERT_TRUE(finished());
        for (const auto& msg : ui->messages()) EXPECT_NE(msg.request.caption, "Import Not Complete") << msg.request.text;
        EXPECT_EQ(response, abc::Response::Completed);
        EXPECT_EQ(records_of(m.file), before);
        if (m.file == data::FileId::STOCK) {
            ASSERT_EQ(fm->Open(), Level::Benign);
            fs::SET(fm->file());
            while (fs::NEXT(fm->file()), !rt::ERRORCODE()) {
                EXPECT_EQ(STO.OpeningKept, 1) << STO.StockNo;
                EXPECT_EQ(STO.OpeningAmount, STO.AmountInStock) << STO.StockNo;
            }
            fm->Close();
        }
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
    ui->expect_message("Import Completed", rt::Button::Ok);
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

// Four stations on one folder: while this one imports, another holds the file longer than a
// station waits for a lock, and two more save customers and walk the file. The import waits,
// takes its batch back and stores it again; it ends complete, with every line stored once and
// every save of the others kept.
TEST_F(Lossless, AnImportUnderFourStationsWaitsAndRetriesItsBatch) {
    constexpr int kLines = 2000;
    std::string file;
    for (int i = 0; i < kLines; ++i) file += "\"N" + std::to_string(i) + "\",\"Name " + std::to_string(i) + "\",1.5\r\n";
    write_file("l.csv", file);
    std::atomic<bool> hold{false}, holding{false}, stop{false};
    // However the test ends, the other stations stop and a station's wait is as it was.
    struct Ending {
        std::atomic<bool>& hold;
        std::atomic<bool>& stop;
        int wait = rt::file::lock_wait();
        ~Ending() {
            hold = stop = true;
            rt::wait_all_threads(std::chrono::seconds(30));
            rt::file::set_lock_wait(wait);
        }
    } ending{hold, stop};
    rt::file::set_lock_wait(1);
    std::mutex saved_mutex;
    std::vector<std::string> saved;  // the others' saves that committed
    // One save as a clerk's: its own transaction; false when another station held the file.
    auto save = [&](const std::string& no, std::chrono::milliseconds keep = {}) {
        abc::Transaction tx(nullptr, {&ACCESS_CUSTOMER->file()});
        if (!tx) return false;
        if (keep.count()) {
            holding = true;
            std::this_thread::sleep_for(keep);
        }
        CUS = {};
        CUS.CustomerNo = no;
        CUS.LName = "Station";
        if (ACCESS_CUSTOMER->TryInsert() != Level::Benign || !tx.commit()) return false;
        std::lock_guard lock(saved_mutex);
        saved.push_back(no);
        return true;
    };
    rt::START([&] {
        EXPECT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
        while (!hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (!save("HOLD", std::chrono::seconds(3)) && !stop) {
        }
        ACCESS_CUSTOMER->Close();
    });
    for (int station = 3; station <= 4; ++station)
        rt::START([&, station] {
            EXPECT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
            for (int k = 0; !stop; ++k) {
                save("S" + std::to_string(station) + "-" + std::to_string(k));
                fs::SET(ACCESS_CUSTOMER->file());
                for (int n = 0; n < 50 && (fs::NEXT(ACCESS_CUSTOMER->file()), !rt::ERRORCODE()); ++n) {
                }
            }
            ACCESS_CUSTOMER->Close();
        });

    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    ASSERT_GT(IMPORTBASIC_OPENFILE("l.csv"), 0);
    exchange::ImportRun run(exchange::member('C'),
                            {{"CUS:CustomerNo", 1, "@S1000"}, {"CUS:LName", 2, "@S1000"}, {"CUS:Balance", 3, "@N30.9"}},
                            {.batch = 100, .lock_pause_ms = 50});
    ASSERT_TRUE(run.start());
    while (run.step(50)) {
        // Once the first batches are in, between two of them, the second station takes the
        // file and keeps it.
        if (!hold && run.result().inserted >= 300 && run.result().inserted % 100 == 0) {
            hold = true;
            const auto since = std::chrono::steady_clock::now();
            while (!holding && std::chrono::steady_clock::now() - since < std::chrono::seconds(30))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(holding);
        }
    }
    IMPORTBASIC_CLOSEFILE();
    ACCESS_CUSTOMER->Close();
    stop = true;
    EXPECT_TRUE(finished());
    const auto& r = run.result();
    EXPECT_TRUE(r.complete()) << run.summary();
    EXPECT_EQ(r.inserted, kLines);
    EXPECT_GT(r.lock_waits, 0);

    std::map<std::string, int> found;
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    fs::SET(CUSTOMER);
    while (fs::NEXT(CUSTOMER), !rt::ERRORCODE()) {
        const std::string no = rt::CLIP(CUS.CustomerNo);
        ++found[no];
        if (no.starts_with("N") && (CUS.LName != "Name " + no.substr(1) || CUS.Balance != 1.5))
            ADD_FAILURE() << no << " holds " << CUS.LName << ", " << CUS.Balance;
    }
    ACCESS_CUSTOMER->Close();
    std::map<std::string, int> expected;
    for (int i = 0; i < kLines; ++i) expected["N" + std::to_string(i)] = 1;
    for (const auto& no : saved) expected[no] = 1;
    EXPECT_EQ(found, expected);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), "HOLD"), 1);
}

// The file the killed imports read: line i is customer K(10000 + i), "Name i", balance i.25.
constexpr int kKillLines = 5000, kKillBatch = 250;

// How a child import ended: what it said, how long the whole import took when it was let run,
// and whether the kill ended it (not an error of its own).
struct ChildRun {
    bool ready = false, done = false, killed = false;
    std::chrono::milliseconds took{0};
};

// An import killed at random moments leaves whole batches, each record whole: the records of
// the first n lines of the file, n a multiple of the batch, and nothing else.
TEST_F(Lossless, KilledImportLeavesWholeBatches) {
    if (const char* folder = std::getenv("EXCHANGE_KILL_FOLDER")) {
        // The child (this test started again by itself): imports the file, says when it starts
        // and when it is done, and waits to be killed.
        stdfs::current_path(folder);
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
        ASSERT_GT(IMPORTBASIC_OPENFILE("k.csv"), 0);
        std::printf("ready\n");
        std::fflush(stdout);
        const auto r = import_all('C', {{"CUS:CustomerNo", 1, "@S1000"}, {"CUS:LName", 2, "@S1000"}, {"CUS:Balance", 3, "@N30.9"}},
                                  {.batch = kKillBatch});
        if (r.complete()) std::printf("done\n");
        std::fflush(stdout);
        for (;;) pause();
    }
    std::string file;
    for (int i = 0; i < kKillLines; ++i)
        file += "\"K" + std::to_string(10000 + i) + "\",\"Name " + std::to_string(i) + "\"," + std::to_string(i) + ".25\r\n";
    // The child's environment is made before the fork: after it only exec-safe calls are made.
    std::vector<std::string> env_texts;
    for (char** e = environ; *e; ++e) env_texts.emplace_back(*e);
    env_texts.emplace_back();
    const std::string filter = std::string("--gtest_filter=") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Runs the import in a child in `folder`, killed `kill_after` after it said it started, or
    // let run to its end when that is negative.
    auto run_child = [&](const stdfs::path& folder, std::chrono::milliseconds kill_after) {
        ChildRun out;
        stdfs::create_directories(folder / "data");
        write_file(folder / "k.csv", file);
        env_texts.back() = "EXCHANGE_KILL_FOLDER=" + folder.string();
        std::vector<char*> envp;
        for (auto& t : env_texts) envp.push_back(t.data());
        envp.push_back(nullptr);
        int pipe_fd[2];
        if (pipe(pipe_fd) != 0) return out;
        const pid_t child = fork();
        if (child == 0) {
            dup2(pipe_fd[1], 1);
            char* argv[] = {const_cast<char*>("child"), const_cast<char*>(filter.c_str()), nullptr};
            execve("/proc/self/exe", argv, envp.data());
            _exit(127);
        }
        close(pipe_fd[1]);
        auto said = [&, text = std::string()](const char* what) mutable {
            char c;
            while (text.find(what) == std::string::npos && read(pipe_fd[0], &c, 1) == 1) text += c;
            return text.find(what) != std::string::npos;
        };
        out.ready = said("ready");
        const auto started = std::chrono::steady_clock::now();
        if (out.ready && kill_after.count() < 0) {
            out.done = said("done");
            out.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        } else if (out.ready) {
            std::this_thread::sleep_for(kill_after);
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipe_fd[0]);
        out.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        return out;
    };
    // The records the folder holds: n, and whether they are the file's first n lines, whole.
    auto stored = [&](const stdfs::path& folder, std::string& wrong) {
        stdfs::current_path(folder);
        int64_t n = 0;
        std::vector<bool> seen(kKillLines, false);
        EXPECT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
        EXPECT_EQ(rt::file::integrity_check(CUSTOMER), "ok");
        fs::SET(CUSTOMER);
        while (fs::NEXT(CUSTOMER), !rt::ERRORCODE()) {
            const int i = std::stoi(CUS.CustomerNo.substr(1)) - 10000;
            if (i < 0 || i >= kKillLines || seen[size_t(i)] || CUS.LName != "Name " + std::to_string(i) || CUS.Balance != i + 0.25)
                wrong = CUS.CustomerNo + " " + CUS.LName;
            else
                seen[size_t(i)] = true;
            ++n;
        }
        ACCESS_CUSTOMER->Close();
        stdfs::current_path(dir_);
        for (int64_t i = 0; i < n && i < kKillLines; ++i)
            if (!seen[size_t(i)]) wrong = "line " + std::to_string(i + 1) + " missing";
        return n;
    };

    // Let run once: how long the whole import takes here, and that it stores every line.
    const ChildRun whole = run_child(dir_ / "whole", std::chrono::milliseconds(-1));
    ASSERT_TRUE(whole.ready && whole.done) << "the child import did not run to its end";
    std::string wrong;
    ASSERT_EQ(stored(dir_ / "whole", wrong), kKillLines);
    ASSERT_EQ(wrong, "");

    std::mt19937 random(std::random_device{}());
    const int span = int(std::max<int64_t>(whole.took.count(), 20));
    int partial = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const stdfs::path folder = dir_ / ("kill" + std::to_string(round));
        const auto after = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, span)(random));
        const ChildRun r = run_child(folder, after);
        ASSERT_TRUE(r.ready);
        EXPECT_TRUE(r.killed) << "the child ended by itself";
        wrong.clear();
        const int64_t n = stored(folder, wrong);
        EXPECT_EQ(wrong, "");
        EXPECT_EQ(n % kKillBatch, 0) << n << " records after a kill at " << after.count() << " ms";
        partial += n > 0 && n < kKillLines;
    }
    // The kills came while the import ran, not only before or after it.
    EXPECT_GT(partial, 0) << "the whole import took " << whole.took.count() << " ms";
}

}  // namespace
