// The import windows, driven as a person does: choose the file, pair columns, run.
#include <set>

#include "platform/rt/picture.h"
#include "routines/exchange/csv.h"
#include "routines/exchange/exchange.h"
#include "tests/exchange/fixture.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"

using namespace exchange_test;
using rt::ui::headless::Driven;

namespace {

class Import : public ExchangeFixture {
protected:
    Driven open_customer_import(const std::string& file) {
        ui->expect_file((dir_ / file).string());
        start(WIN_IMPORTCUSTOMER);
        return ui->wait_window("Assign fields for Import...");
    }
    // Pairs column `column` with the target named `target` (the list shows its caption).
    static void assign(Driven& w, int column, const std::string& target, char code = 'C') {
        auto rows = w.rows("?TARGETFIELDSLIST");
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i][0].text == exchange::caption_of(exchange::member(code), target)) {
                ASSERT_TRUE(w.select_row("?IMPORTFIELDSLIST", column));
                ASSERT_TRUE(w.select_row("?TARGETFIELDSLIST", int(i + 1)));
                ASSERT_TRUE(w.press("?ASSIGNBUTTON"));
                return;
            }
        FAIL() << target;
    }
    struct Stored {
        std::string no, last;
        double balance;
        bool operator==(const Stored&) const = default;
    };
    std::vector<Stored> customers() {
        std::vector<Stored> out;
        EXPECT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
        rt::file::SET(CUSTOMER);
        while (rt::file::NEXT(CUSTOMER), !rt::ERRORCODE()) out.push_back({CUS.CustomerNo, CUS.LName, CUS.Balance});
        ACCESS_CUSTOMER->Close();
        return out;
    }
};

TEST_F(Import, HeaderFileAutoPairsAndBadAmountsAreListedNotStored) {
    write_file("c.csv", "CUS:CustomerNo,CUS:LName,CUS:Balance\r\n"
                        "\"C1\",\"Smith, John\",12.5\r\n"
                        "\"C2\",\"Jones\",\"1,234.56\"\r\n"
                        "\r\n"
                        "\"C3\",\"O\"\"Neil\",-3,75\r\n"
                        "\"C4\",\"Day\",$-3\r\n");
    auto w = open_customer_import("c.csv");
    ASSERT_TRUE(w);
    auto cols = w.rows("?IMPORTFIELDSLIST");
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0][0].text, "Field_1");
    EXPECT_EQ(cols[1][2].text, "CUS:LName");
    EXPECT_EQ(cols[0][1].text, "Alpha-num");  // quoted in the second line
    EXPECT_EQ(cols[2][1].text, "Numeric");    // plain in the second line
    ASSERT_TRUE(w.press("?AUTOASSIGNBUTTON"));
    EXPECT_EQ(w.value("?STRIPHEADERRECORD"), "1");
    ui->expect_message("Import Not Complete", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OKBUTTON"));
    ASSERT_TRUE(finished());
    // C3's "-3,75" reads as -3.75 under the decimal-comma rule... but it is split at the comma
    // first: the file's own column 4 is no field of ours, and -3 is stored.
    EXPECT_EQ(customers(), (std::vector<Stored>{{"C1", "Smith, John", 12.5}, {"C3", "O\"Neil", -3}}));
    EXPECT_EQ(response, abc::Response::Cancelled);
    ASSERT_FALSE(ui->messages().empty());
    const std::string summary = ui->messages().back().request.text;
    EXPECT_NE(summary.find("2 record(s) added, 0 updated, 2 line(s) not imported."), std::string::npos) << summary;
    EXPECT_NE(summary.find("line 3: column 3 (CUS:Balance): \"1,234.56\" is not a number"), std::string::npos) << summary;
    EXPECT_NE(summary.find("line 6: column 3 (CUS:Balance): \"$-3\" is not a number"), std::string::npos) << summary;
    EXPECT_NE(summary.find("1 empty line(s) passed over (line 4)."), std::string::npos) << summary;
}

TEST_F(Import, UpdateKeepsEveryColumnGivenAndWhatWasNotGiven) {
    add_customer("C1", "Old", 5);
    // The last name stands left of the customer number: the fetch must not lose it.
    write_file("u.csv", "\"Last\",\"Number\"\r\n\"Newname\",\"C1\"\r\n\"Fresh\",\"C9\"\r\n");
    auto w = open_customer_import("u.csv");
    ASSERT_TRUE(w);
    assign(w, 1, "CUS:LName");
    assign(w, 2, "CUS:CustomerNo");
    ASSERT_TRUE(w.check("?UPDATERECORDS", true));
    EXPECT_TRUE(w.disabled("?EMPTYRECORDS"));
    // The update option keeps the header option ticked: an update file starts with its names.
    ASSERT_TRUE(w.check("?STRIPHEADERRECORD", false));
    EXPECT_EQ(w.value("?STRIPHEADERRECORD"), "1");
    ui->expect_message("Import Completed", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OKBUTTON"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(response, abc::Response::Completed);
    EXPECT_EQ(customers(), (std::vector<Stored>{{"C1", "Newname", 5}, {"C9", "Fresh", 0}}));
    // The import says what it did, as the export does.
    ASSERT_FALSE(ui->messages().empty());
    // The folder check after the import names the balance this folder was given with no ledger
    // row behind it (it was there before the import, which kept it).
    EXPECT_EQ(ui->messages().back().request.text,
              "1 record(s) added, 1 updated, 0 line(s) not imported.\nThe data folder check found 1 fault. Nothing was "
              "changed.\ncustomer C1: balance 5.00, its ledger 0.00\nThe whole list is in FolderCheck.txt, to print.");
}

TEST_F(Import, NewCustomerNumbersNeverRepeat) {
    write_file("n.csv", "\"Smith\",\"\"\r\n\"\",\"acme\"\r\n");
    ASSERT_EQ(ACCESS_TOTALINV->Open(), Level::Benign);
    TOT = {};
    TOT.RECORDNO = uint8_t(totals::CustomerCount);
    ASSERT_EQ(ACCESS_TOTALINV->Insert(), Level::Benign);
    ACCESS_TOTALINV->Close();
    for (int run = 0; run < 2; ++run) {
        auto w = open_customer_import("n.csv");
        ASSERT_TRUE(w);
        assign(w, 1, "CUS:LName");
        assign(w, 2, "CUS:Company");
        ui->expect_message("Import Completed", rt::Button::Ok);
        ASSERT_TRUE(w.press("?OKBUTTON"));
        ASSERT_TRUE(finished());
        EXPECT_EQ(response, abc::Response::Completed);
    }
    auto all = customers();
    ASSERT_EQ(all.size(), 4u);
    std::set<std::string> numbers;
    for (const auto& c : all) numbers.insert(c.no);
    EXPECT_EQ(numbers.size(), 4u);
    EXPECT_EQ(all[0].no, "S0001");
    EXPECT_EQ(all[1].no, "AC002");
    // The customers imported are counted as the customer form counts those it adds.
    ASSERT_EQ(ACCESS_TOTALINV->Open(), Level::Benign);
    TOT = {};
    TOT.RECORDNO = uint8_t(totals::CustomerCount);
    ASSERT_EQ(ACCESS_TOTALINV->TryFetch(TOT_RecordNo_Key), Level::Benign);
    ACCESS_TOTALINV->Close();
    EXPECT_EQ(TOT.TOTALITEMS, 4);
    EXPECT_EQ(invariants::describe(invariants::check_folder(dir_ / "data")), "");
}

TEST_F(Import, RefusedLockOrNoPairingChangesNothing) {
    add_customer("C1", "Kept");
    write_file("x.csv", "\"A\"\r\n");
    auto w = open_customer_import("x.csv");
    ASSERT_TRUE(w);
    ui->expect_message("No Fields Selected for Import!", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OKBUTTON"));
    EXPECT_TRUE(w.is_open());
    ASSERT_TRUE(w.press("?CANCELBUTTON"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(customers().size(), 1u);
}

TEST_F(Import, PairingsAreRememberedOnceAndComeBack) {
    write_file("p.csv", "\"A\",\"B\"\r\n");
    for (int run = 0; run < 2; ++run) {
        auto w = open_customer_import("p.csv");
        ASSERT_TRUE(w);
        if (run == 0) {
            ASSERT_TRUE(w.check("?SAVESETTINGS", true));
            assign(w, 2, "CUS:LName");
        } else {
            auto t = w.rows("?TARGETFIELDSLIST");
            EXPECT_EQ(t[2][0].text, "Last Name");
            EXPECT_EQ(t[2][1].text, "=");
            EXPECT_EQ(t[2][2].text, "Field_2");
        }
        ASSERT_TRUE(w.press("?CANCELBUTTON"));
        ASSERT_TRUE(finished());
    }
    ASSERT_EQ(ACCESS_IMPEXP->Open(), Level::Benign);
    EXPECT_EQ(rt::file::RECORDS(IMPEXP), 1);
    ACCESS_IMPEXP->Close();
}

// A ledger row imported posts as the payment form's save posts it: its invoice's amount paid
// and its customer's balance move with it, so both agree with the ledger whatever the import
// adds. Emptying the ledger first takes back what its rows posted, so a ledger exported and
// imported again over the emptied file brings back the figures it had.
TEST_F(Import, ALedgerImportPostsEachRowAsThePaymentFormSavesIt) {
    add_customer("C1", "Smith");
    InvoiceRecord doc{};
    doc.CustomerNo = "C1";
    std::vector<DescriptionRecord> lines(1);
    lines[0].DESCRIPTION = "Service";
    lines[0].QUANTITY = 1;
    lines[0].PRICE = 48.35;
    const int32_t no = test_posting::post_invoice(doc, lines);
    ASSERT_NE(no, 0);
    ASSERT_TRUE(test_posting::post_payment(no, "C1", 5.01));
    auto figures = [no] {
        return std::pair{test_posting::customer_on_file("C1").Balance, test_posting::invoice_on_file(no).AmountPaid};
    };
    ASSERT_EQ(figures(), (std::pair{43.34, 5.01}));
    // The ledger as its export writes it, read back below over what the first case adds.
    {
        ASSERT_EQ(ACCESS_FINANCE->Open(), Level::Benign);
        ASSERT_EQ(EXPORTBASIC_OPENFILE("ledger.csv"), 1);
        exchange::ExportRun out(FINANCE, &FIN_CustomerNo_Key, exchange::field_list(exchange::member('F')), true);
        ASSERT_TRUE(out.start());
        while (out.step(100)) {
        }
        EXPORTBASIC_CLOSEFILE();
        ACCESS_FINANCE->Close();
        ASSERT_EQ(out.written(), 2);
    }
    const std::string date = "\"" + rt::FORMAT(rt::TODAY(), "@d2") + "\"";
    write_file("payments.csv", "FIN:CustomerNo,FIN:InvoiceNo,FIN:Date,FIN:DisplayPaymentTerms,FIN:AmountPaid,FIN:AmountDue\r\n"
                               "\"C1\"," + std::to_string(no) + "," + date + ",\"Cash\",10,-10\r\n"
                               "\"C1\",0," + date + ",\"Cash\",2.5,2.5\r\n");
    const struct {
        const char* file;
        bool empty;
        std::pair<double, double> after;  // balance, the invoice's amount paid
    } cases[] = {
        {"payments.csv", false, {30.84, 15.01}},
        {"ledger.csv", true, {43.34, 5.01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ui->clear_messages();
        ui->expect_file((dir_ / c.file).string());
        start(WIN_IMPORTCUSTOMERFINANCE);
        auto w = ui->wait_window("Assign fields for Import...");
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.press("?AUTOASSIGNBUTTON"));
        ASSERT_TRUE(w.check("?EMPTYRECORDS", c.empty));
        ui->expect_message("Import Completed", rt::Button::Ok);
        ASSERT_TRUE(w.press("?OKBUTTON"));
        ASSERT_TRUE(finished());
        EXPECT_EQ(figures(), c.after);
        EXPECT_EQ(invariants::describe(invariants::check_folder(dir_ / "data")), "");
    }
}

// A new item imported under a number the folder's movements already name starts at the on hand
// the file gives it: a line sold the number before stock knew it, and the kits on hand hold some
// of it by a row that names it. The folder check holds its on hand to its movements.
TEST_F(Import, ANewItemOfANumberTheMovementsNameStartsAtTheImportedOnHand) {
    add_customer("C1", "Smith");
    StockRecord kit{};
    kit.StockNo = "KIT";
    kit.SPECIALITEM = "S";
    kit.AmountInStock = 2;
    ASSERT_TRUE(test_posting::add_stock_item(kit));
    ASSERT_TRUE(test_posting::add_kit_row("KIT", "NEWX", 3));  // the kits on hand hold 6 of NEWX
    InvoiceRecord doc{};
    doc.CustomerNo = "C1";
    std::vector<DescriptionRecord> lines(1);
    lines[0].StockNo = "NEWX";
    lines[0].DESCRIPTION = "Sold before stock knew it";
    lines[0].QUANTITY = 4;
    lines[0].PRICE = 10;
    ASSERT_NE(test_posting::post_invoice(doc, lines), 0);
    ASSERT_EQ(invariants::describe(invariants::check_folder(dir_ / "data")), "");

    write_file("s.csv", "STO:StockNo,STO:Description,STO:AmountInStock\r\n"
                        "\"NEWX\",\"Imported\",7\r\n"
                        "\"OTHER\",\"No movements\",5\r\n");
    ui->expect_file((dir_ / "s.csv").string());
    start(WIN_IMPORTINVENTORY);
    auto w = ui->wait_window("Assign fields for Import...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?AUTOASSIGNBUTTON"));
    ui->expect_message("Import Completed", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OKBUTTON"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(test_posting::stock_on_file("NEWX").AmountInStock, 7);
    EXPECT_EQ(test_posting::stock_on_file("OTHER").AmountInStock, 5);
    EXPECT_EQ(invariants::describe(invariants::check_folder(dir_ / "data")), "");
}

// A kit's on hand imported moves its components by what the kits added or taken away hold, as
// the stock form's count does: KIT keeps 2 kits of S1 x 3 and S2 x 1 out of S1's and S2's on
// hand. A new kit imported under a number whose rows are on file takes from its components too.
// An item the file states after the kit is its on hand as the file gives it.
TEST_F(Import, AKitsOnHandImportedMovesItsComponentsWithIt) {
    struct Case {
        const char* name;
        const char* file;  // after the header STO:StockNo,STO:AmountInStock,STO:SpecialItem
        double kit, s1, s2, newkit;
    } cases[] = {
        {"kits added", "\"KIT\",5,\"S\"\r\n", 5, 5, 5, 0},
        {"kits taken apart", "\"KIT\",0,\"S\"\r\n", 0, 20, 10, 0},
        {"unchanged beside a component typed over", "\"KIT\",2,\"S\"\r\n\"S1\",30,\"\"\r\n", 2, 30, 8, 0},
        {"a component typed over after its kit", "\"KIT\",4,\"S\"\r\n\"S1\",30,\"\"\r\n", 4, 30, 6, 0},
        {"no longer a kit", "\"KIT\",2,\"\"\r\n", 2, 20, 10, 0},
        {"a new kit of rows on file", "\"NEWKIT\",3,\"S\"\r\n", 2, 8, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto item = [](const char* no, double on_hand, bool kit) {
            StockRecord s{};
            s.StockNo = no;
            s.Description = std::string("Item ") + no;
            s.AmountInStock = on_hand;
            if (kit) s.SPECIALITEM = "S";
            ASSERT_TRUE(test_posting::add_stock_item(s));
        };
        item("S1", 20, false);
        item("S2", 10, false);
        item("KIT", 0, true);
        ASSERT_TRUE(test_posting::add_kit_row("KIT", "S1", 3));
        ASSERT_TRUE(test_posting::add_kit_row("KIT", "S2", 1));
        ASSERT_TRUE(test_posting::count_item("KIT", 2));  // built on the stock form
        // Rows of a kit not on file (the kit row form stored them, the kit never saved).
        ASSERT_TRUE(test_posting::add_kit_row("NEWKIT", "S1", 2));
        ASSERT_TRUE(test_posting::add_kit_row("NEWKIT", "S2", 2));
        ASSERT_EQ(test_posting::stock_on_file("S1").AmountInStock, 14);
        ASSERT_EQ(invariants::describe(invariants::check_folder(dir_ / "data")), "");

        write_file("s.csv", std::string("STO:StockNo,STO:AmountInStock,STO:SpecialItem\r\n") + c.file);
        ui->expect_file((dir_ / "s.csv").string());
        start(WIN_IMPORTINVENTORY);
        auto w = ui->wait_window("Assign fields for Import...");
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.press("?AUTOASSIGNBUTTON"));
        ASSERT_TRUE(w.check("?UPDATERECORDS", true));
        ui->expect_message("Import Completed", rt::Button::Ok);
        ASSERT_TRUE(w.press("?OKBUTTON"));
        ASSERT_TRUE(finished());
        EXPECT_EQ(response, abc::Response::Completed);
        EXPECT_EQ(test_posting::stock_on_file("KIT").AmountInStock, c.kit);
        EXPECT_EQ(test_posting::stock_on_file("S1").AmountInStock, c.s1);
        EXPECT_EQ(test_posting::stock_on_file("S2").AmountInStock, c.s2);
        EXPECT_EQ(test_posting::stock_on_file("NEWKIT").AmountInStock, c.newkit);
        EXPECT_EQ(invariants::describe(invariants::check_folder(dir_ / "data")), "");
    }
}

// An item whose on hand is its serial numbers in stock keeps it when a file types it over, as
// the mass change's count does; the import says so. The other items take the file's figure.
TEST_F(Import, AnItemCountedByItsSerialNumbersKeepsItsOnHand) {
    StockRecord ser{};
    ser.StockNo = "SER";
    ser.SerialNoHistory = 1;
    ASSERT_TRUE(test_posting::add_stock_item(ser));
    for (const char* n : {"A1", "B2"}) ASSERT_TRUE(test_posting::add_serial("SER", n));
    StockRecord s1{};
    s1.StockNo = "S1";
    s1.AmountInStock = 4;
    ASSERT_TRUE(test_posting::add_stock_item(s1));
    ASSERT_EQ(test_posting::stock_on_file("SER").AmountInStock, 2);
    ASSERT_EQ(invariants::describe(invariants::check_folder(dir_ / "data")), "");

    write_file("s.csv", "STO:StockNo,STO:AmountInStock\r\n\"SER\",5\r\n\"S1\",7\r\n");
    ui->expect_file((dir_ / "s.csv").string());
    start(WIN_IMPORTINVENTORY);
    auto w = ui->wait_window("Assign fields for Import...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?AUTOASSIGNBUTTON"));
    ASSERT_TRUE(w.check("?UPDATERECORDS", true));
    ui->expect_message("Import Completed", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OKBUTTON"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(response, abc::Response::Completed);
    EXPECT_EQ(test_posting::stock_on_file("SER").AmountInStock, 2);
    EXPECT_EQ(test_posting::stock_on_file("S1").AmountInStock, 7);
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_NE(ui->messages().back().request.text.find("line 2: the on hand of SER is its serial numbers in stock (2); kept"),
              std::string::npos)
        << ui->messages().back().request.text;
    EXPECT_EQ(invariants::describe(invariants::check_folder(dir_ / "data")), "");
}

}  // namespace

namespace {

using namespace exchange_test;

class ImportRuns : public ExchangeFixture {};

// Expenses are found by their date, which several may share: a line that matches more than
// one changes none of them rather than the first one the key gives.
TEST_F(ImportRuns, AnUpdateByASharedKeyChangesNoUnrelatedRecord) {
    ASSERT_EQ(ACCESS_ACCOUNT->Open(), Level::Benign);
    for (const char* what : {"Rent", "Phone", "Fuel"}) {
        ACC = {};
        ACC.Date = std::string(what) == "Fuel" ? 75000 : 74000;
        ACC.Description = what;
        ASSERT_EQ(ACCESS_ACCOUNT->Insert(), Level::Benign);
    }
    write_file("a.csv", "74000,\"Changed\"\r\n75000,\"Fuel and oil\"\r\n");
    ASSERT_GT(IMPORTBASIC_OPENFILE("a.csv"), 0);
    exchange::ImportRun run(exchange::member('A'), {{"ACC:Date", 1, "@N30.9"}, {"ACC:Description", 2, "@S1000"}},
                            {.update = true});
    ASSERT_TRUE(run.start());
    while (run.step(10)) {
    }
    IMPORTBASIC_CLOSEFILE();
    EXPECT_EQ(run.result().updated, 1);
    EXPECT_EQ(run.result().refused, 1);
    ASSERT_EQ(run.result().problems.size(), 1u);
    EXPECT_NE(run.result().problems[0].find("matches more than one record"), std::string::npos);
    std::vector<std::string> descriptions;
    rt::file::SET(ACCOUNT);
    while (rt::file::NEXT(ACCOUNT), !rt::ERRORCODE()) descriptions.push_back(ACC.Description);
    ACCESS_ACCOUNT->Close();
    EXPECT_EQ(descriptions, (std::vector<std::string>{"Rent", "Phone", "Fuel and oil"}));
}

TEST_F(ImportRuns, AFileOthersHaveOpenIsNotEmptiedAndNothingIsImported) {
    add_customer("C1", "Kept");
    ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);  // this thread stands for another user
    write_file("e.csv", "\"C2\"\r\n");
    ui->expect_file((dir_ / "e.csv").string());
    start(WIN_IMPORTCUSTOMER);
    auto w = ui->wait_window("Assign fields for Import...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?IMPORTFIELDSLIST", 1));
    ASSERT_TRUE(w.select_row("?TARGETFIELDSLIST", 1));
    ASSERT_TRUE(w.press("?ASSIGNBUTTON"));
    ASSERT_TRUE(w.check("?EMPTYRECORDS", true));
    EXPECT_TRUE(w.disabled("?UPDATERECORDS"));
    ui->expect_message("Cannot EMPTY Target!", rt::Button::Ok);
    ASSERT_TRUE(w.press("?OKBUTTON"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(response, abc::Response::Cancelled);
    EXPECT_EQ(rt::file::RECORDS(CUSTOMER), 1);
    ACCESS_CUSTOMER->Close();
}

}  // namespace
