// The export windows and the round trip of a file through a comma file and back.
#include "platform/rt/date.h"
#include "routines/exchange/csv.h"
#include "routines/exchange/exchange.h"
#include "tests/exchange/fixture.h"

using namespace exchange_test;
using rt::ui::headless::Driven;

namespace {

class Export : public ExchangeFixture {
protected:
    // Adds the fields of "All Fields" by name (the list shows their captions), one at a time.
    static void add_fields(Driven& w, const std::vector<std::string>& names, char code = 'C') {
        auto rows = w.rows("?ALLFIELDSLIST");
        for (const auto& n : names) {
            const std::string caption = exchange::caption_of(exchange::member(code), n);
            size_t i = 0;
            while (i < rows.size() && rows[i][0].text != caption) ++i;
            ASSERT_LT(i, rows.size()) << n;
            ASSERT_TRUE(w.select_row("?ALLFIELDSLIST", int(i + 1)));
            ASSERT_TRUE(w.press("?ADDBUTTON"));
        }
    }
    // The rows of a comma file as Python's csv module reads them, one field a line.
    std::vector<std::vector<std::string>> python_rows(const std::string& file) {
        write_file("read.py", "import csv,sys\n"
                              "for row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8')):\n"
                              "    print('\\x1f'.join(row))\n");
        int status = 0;
        std::string out = run("python3 read.py " + file, &status);
        EXPECT_EQ(status, 0);
        std::vector<std::vector<std::string>> rows;
        size_t at = 0;
        while (at < out.size()) {
            size_t nl = out.find('\n', at);
            std::string line = out.substr(at, nl - at);
            at = nl == std::string::npos ? out.size() : nl + 1;
            std::vector<std::string> row;
            size_t p = 0;
            for (;;) {
                size_t s = line.find('\x1f', p);
                row.push_back(line.substr(p, s - p));
                if (s == std::string::npos) break;
                p = s + 1;
            }
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(Export, PythonReadsBackEveryFieldOfEveryRecord) {
    add_customer("C1", "Smith, \"Jr\"", 1234.5);
    add_customer("", "Nonumber", -2);  // a blank key: the key's walk does not see it
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    CUS.CustomerNo = "C1";
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), Level::Benign);
    CUS.Date = rt::DATE(5, 10, 2004);
    ASSERT_EQ(ACCESS_CUSTOMER->Update(), Level::Benign);
    ACCESS_CUSTOMER->Close();

    start(WIN_EXPORTCUSTOMER);
    auto w = ui->wait_window("Choose Fields for Export...");
    ASSERT_TRUE(w);
    ui->expect_message("No Fields Selected for Export!", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OKBUTTON"));
    EXPECT_TRUE(w.is_open());
    add_fields(w, {"CUS:CustomerNo", "CUS:LName", "CUS:Balance", "CUS:Date", "CUS:LName"});
    EXPECT_EQ(w.rows("?EXPORTFIELDSLIST").size(), 4u);  // a field already there is not added twice
    EXPECT_EQ(w.text("?EXPORTPICTURE"), "Alpha-numeric");
    ASSERT_TRUE(w.check("?INCLUDEHEADERRECORD", true));
    ui->expect_file((dir_ / "out.csv").string());
    ui->expect_message("Export Completed", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OKBUTTON"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(response, abc::Response::Completed);
    // The list showed captions; the header line keeps the field names.
    EXPECT_EQ(python_rows("out.csv"), (std::vector<std::vector<std::string>>{
                                          {"CUS:CustomerNo", "CUS:LName", "CUS:Balance", "CUS:Date"},
                                          {"C1", "Smith, \"Jr\"", "1234.5", " 5/10/2004"},
                                          {"", "Nonumber", "-2", "          "}}));
    // The person is told where the records went, and nothing of ours is left beside the file.
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back().request.text, "2 record(s) written to " + (dir_ / "out.csv").string() + ".");
    for (const auto& e : stdfs::directory_iterator(dir_))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

TEST_F(Export, RemovedAndShiftedFieldsAreWrittenInTheListOrder) {
    add_customer("C1", "Ann", 3);
    start(WIN_EXPORTCUSTOMER);
    auto w = ui->wait_window("Choose Fields for Export...");
    ASSERT_TRUE(w);
    add_fields(w, {"CUS:CustomerNo", "CUS:LName", "CUS:Balance"});
    ASSERT_TRUE(w.select_row("?EXPORTFIELDSLIST", 3));
    ASSERT_TRUE(w.press("?SHIFTUPBUTTON"));
    ASSERT_TRUE(w.select_row("?EXPORTFIELDSLIST", 1));
    ASSERT_TRUE(w.press("?REMOVEBUTTON"));
    ASSERT_TRUE(w.press("?SHIFTUPBUTTON"));  // row 1 moves nothing
    ui->expect_file((dir_ / "o.csv").string());
    ui->expect_message("Export Completed", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OKBUTTON"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(read_file("o.csv"), "3,\"Ann\"\r\n");
}

// Every field of the customer file through a comma file into an empty folder: the records
// come back the same, as the sqlite3 tool sees them.
TEST_F(Export, RoundTripIntoAnEmptyFolderGivesIdenticalRecords) {
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    for (int i = 1; i <= 30; ++i) {
        CUS = {};
        CUS.CustomerNo = "K" + std::to_string(i);
        CUS.LName = i % 3 ? "Name, \"" + std::to_string(i) + "\"" : "Ünïcödé €";
        CUS.Company = "";
        CUS.Date = i % 2 ? rt::DATE(1 + i % 12, 1 + i % 28, 1990 + i) : 0;
        CUS.Balance = i * 1.01 - 7;
        CUS.TaxAmount = 0.08125;
        CUS.CurrencyRate = 1.0 / 3.0;
        CUS.VINNO = -i;
        CUS.SameAddress = uint8_t(i % 2);
        CUS.COMMENTLIST = std::string(300, 'x') + std::to_string(i);
        ASSERT_EQ(ACCESS_CUSTOMER->Insert(), Level::Benign);
    }
    CUS = {};
    CUS.FName = "Blank number";  // no name to make a number of: it stays blank
    ASSERT_EQ(ACCESS_CUSTOMER->Insert(), Level::Benign);
    const auto& m = exchange::member('C');
    const auto& fields = exchange::field_list(m);
    ASSERT_EQ(EXPORTBASIC_OPENFILE((dir_ / "all.csv").string()), 1);
    exchange::ExportRun ex(CUSTOMER, &CUS_CustomerNo_Key, fields, true, /*clear_credentials=*/true);
    ASSERT_TRUE(ex.start());
    while (ex.step(7)) {
    }
    EXPORTBASIC_CLOSEFILE();
    EXPECT_EQ(ex.written(), 31);
    ACCESS_CUSTOMER->Close();

    const stdfs::path other = dir_ / "other";
    stdfs::create_directories(other / "data");
    stdfs::current_path(other);
    std::vector<exchange::Pairing> pairings;
    for (size_t i = 0; i < fields.size(); ++i) pairings.push_back({fields[i].name, int(i + 1), fields[i].picture});
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
    ASSERT_GT(IMPORTBASIC_OPENFILE((dir_ / "all.csv").string()), 0);
    exchange::ImportRun im(m, pairings, {.strip_header = true, .batch = 8});
    ASSERT_TRUE(im.start());
    while (im.step(8)) {
    }
    IMPORTBASIC_CLOSEFILE();
    ACCESS_CUSTOMER->Close();
    EXPECT_TRUE(im.result().complete()) << im.summary();
    EXPECT_EQ(im.result().inserted, 31);
    stdfs::current_path(dir_);

    std::string columns;
    for (const auto& f : *CUSTOMER_DECL.fields)
        // Sealed credentials differ by their random nonce (and each folder has its own key).
        if (std::string(f.name) != "RECORDNO" &&
            std::find(CUSTOMER_DECL.protected_fields.begin(), CUSTOMER_DECL.protected_fields.end(), f.name) ==
                CUSTOMER_DECL.protected_fields.end())
            columns += (columns.empty() ? "" : ",") + std::string(f.name);
    const std::string query = "\"SELECT " + columns + " FROM CUSTOMER ORDER BY CustomerNo, LName\"";
    int a_status = 0, b_status = 0;
    const std::string a = run("sqlite3 data/Customer.Tps " + query, &a_status);
    const std::string b = run("sqlite3 other/data/Customer.Tps " + query, &b_status);
    EXPECT_EQ(a_status, 0);
    EXPECT_EQ(b_status, 0);
    EXPECT_GT(a.size(), 31u * 300);
    EXPECT_TRUE(a == b) << a.substr(0, 2000) << "\n----\n" << b.substr(0, 2000);
}

// An export never writes into the data folder nor onto a data file's name: the users store, once
// written over, let nobody log in.
TEST_F(Export, NeverWritesIntoTheDataFolderNorOntoADataFileName) {
    add_customer("C1", "Ann");
    ASSERT_EQ(ACCESS_STOCK->Open(), Level::Benign);
    ACCESS_STOCK->Close();
    const auto targets = refused_targets(dir_);
    // The files the window opens are made by a first opening; it remembers its fields in them,
    // so the names are compared, and what the targets name.
    start(WIN_EXPORTCUSTOMER);
    auto first = ui->wait_window("Choose Fields for Export...");
    ASSERT_TRUE(first);
    ASSERT_TRUE(first.press("?CANCELBUTTON"));
    ASSERT_TRUE(finished());
    const auto names = folder_names("data");
    const auto elsewhere = folder_contents("elsewhere");
    const std::string users = read_file("data/Access.Tps"), stock = read_file("data/Stock.Tps");
    ASSERT_FALSE(users.empty());
    ASSERT_FALSE(stock.empty());
    start(WIN_EXPORTCUSTOMER);
    auto w = ui->wait_window("Choose Fields for Export...");
    ASSERT_TRUE(w);
    add_fields(w, {"CUS:CustomerNo", "CUS:LName"});
    for (const std::string& target : targets) {
        ui->clear_messages();
        ui->expect_file((dir_ / target).string());
        ui->expect_message("Export File", rt::Button::Ok);
        ASSERT_TRUE(w.press("?OKBUTTON"));
        EXPECT_TRUE(w.is_open()) << target;
        ASSERT_EQ(ui->messages().size(), 1u) << target;
        const std::string why = ui->messages()[0].request.text;
        EXPECT_TRUE(why.find("data folder") != std::string::npos || why.find("name of a data file") != std::string::npos)
            << target << ": " << why;
    }
    ASSERT_TRUE(w.press("?CANCELBUTTON"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(folder_names("data"), names);
    EXPECT_TRUE(read_file("data/Access.Tps") == users);
    EXPECT_TRUE(read_file("data/Stock.Tps") == stock);
    EXPECT_EQ(folder_contents("elsewhere"), elsewhere);
    EXPECT_FALSE(stdfs::exists("DATA"));
    security::ds_Logout(0);
    EXPECT_TRUE(security::login("boss", "boss-password"));
}

}  // namespace
