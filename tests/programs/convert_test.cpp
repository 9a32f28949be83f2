#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>

#include "checking/check.h"
#include "data/dictionary/serials.h"
#include "data/routines/startup.h"
#include "domain/fields.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "tests/programs/support.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"

namespace programs_test {
namespace {

// Raw SQL on a data file, for building files of an older structure and looking at what is stored.
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const std::filesystem::path& p) { sqlite3_open(p.c_str(), &db); }
    ~Db() { sqlite3_close(db); }
    void exec(const std::string& sql) {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " in " << sql;
    }
    std::string text(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
            sqlite3_column_text(s, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return out;
    }
};

using ConvertProgram = Folder;

// Files written by an earlier version (the engine's record id and version columns, fewer fields,
// older structure versions) with the three fields under their former name.
TEST_F(ConvertProgram, OlderStructuresAreUpgradedInPlaceKeepingEveryRecord) {
    std::filesystem::create_directories("data");
    {
        Db c(dir / "data/Customer.Tps");
        c.exec("CREATE TABLE CUSTOMER (rt_id INTEGER PRIMARY KEY, rt_ver INTEGER NOT NULL DEFAULT 1, RECORDNO INTEGER NOT NULL DEFAULT 0, CustomerNo TEXT NOT NULL DEFAULT '', "
               "LName TEXT NOT NULL DEFAULT '', Balance REAL NOT NULL DEFAULT 0, DisplayShipping TEXT NOT NULL "
               "DEFAULT '', CreditCardNo TEXT NOT NULL DEFAULT '')");
        c.exec("INSERT INTO CUSTOMER (RECORDNO, CustomerNo, LName, Balance, DisplayShipping, CreditCardNo) VALUES (1, 'C1', 'Smith', 0, 'UPS Air', '4111111111111111'), "
               "(2, 'C2', 'Jones', 0, 'Fedx', ''), (3, '', 'No Number', 0, 'USPS', '')");
        c.exec("PRAGMA user_version=100");
        Db s(dir / "data/SetUp.Tps");
        s.exec("CREATE TABLE SETUP (rt_id INTEGER PRIMARY KEY, rt_ver INTEGER NOT NULL DEFAULT 1, RECORDNO INTEGER NOT NULL DEFAULT 0, COMPANYNAME TEXT NOT NULL DEFAULT '', "
               "DisplayShipping TEXT NOT NULL DEFAULT '', LABORCHARGESTRING TEXT NOT NULL DEFAULT '')");
        s.exec("INSERT INTO SETUP (RECORDNO, COMPANYNAME, DisplayShipping, LABORCHARGESTRING) VALUES (1, 'Acme', 'Datapost', 'WORK')");
        s.exec("PRAGMA user_version=150");
        Db v(dir / "data/Vendor.Tps");
        v.exec("CREATE TABLE VENDOR (rt_id INTEGER PRIMARY KEY, rt_ver INTEGER NOT NULL DEFAULT 1, RECORDNO INTEGER NOT NULL DEFAULT 0, Vendor TEXT NOT NULL DEFAULT '', "
               "DisplayShipping TEXT NOT NULL DEFAULT '')");
        v.exec("INSERT INTO VENDOR (RECORDNO, Vendor, DisplayShipping) VALUES (1, 'Parts Inc', 'UPS Grd'), (2, 'Tools Ltd', '')");
        v.exec("PRAGMA user_version=40");
    }

    Run r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Customer: structure version 100 upgraded to 123"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Your Data Files have been Converted."), std::string::npos) << r.out;

    auto customers = read_all(CUSTOMER, CUS);
    ASSERT_EQ(customers.size(), 3u);
    EXPECT_EQ(customers[0].CustomerNo, "C1");
    EXPECT_EQ(customers[0].SHIPPINGMETHOD, "UPS Air");
    EXPECT_EQ(customers[1].SHIPPINGMETHOD, "Fedx");
    EXPECT_EQ(customers[2].LName, "No Number");
    EXPECT_EQ(customers[2].SHIPPINGMETHOD, "USPS");
    // The card number stored plain by the earlier version reads the same and is now sealed.
    EXPECT_EQ(customers[0].CreditCardNo, "4111111111111111");
    for (const auto& c : customers) EXPECT_EQ(c.DefaultPriceLabel, "NONE");
    {
        Db c(dir / "data/Customer.Tps");
        EXPECT_EQ(c.text("PRAGMA user_version"), "123");
        EXPECT_EQ(c.text("SELECT CreditCardNo FROM CUSTOMER WHERE CustomerNo='C1'").rfind("~pc1~", 0), 0u);
    }

    auto setup = read_all(SETUP, SET);
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ(setup[0].ShippingMethod, "Datapost");
    EXPECT_EQ(setup[0].COMPANYNAME, "Acme");
    EXPECT_EQ(setup[0].EMAILCATALOGESUBJECT, "Acme Catalog");
    EXPECT_EQ(setup[0].EMAILCATALOGEMESSAGE,
              "Attached is our new Catelog.  If you have any questions please call us.");
    EXPECT_EQ(setup[0].LABORCHARGESTRING, "LABOR");  // written whatever the user had
    EXPECT_EQ(setup[0].LABORGLOBALTEXT, "Time and Labor Charges; See End of Invoice.");
    EXPECT_EQ(setup[0].WALLPAPER, R"(.\wallpaper\Money.jpg)");

    auto vendors = read_all(VENDOR, VEN);
    ASSERT_EQ(vendors.size(), 2u);
    EXPECT_EQ(vendors[0].ShippingMethod, "UPS Grd");
    EXPECT_EQ(vendors[1].Vendor, "Tools Ltd");

    // A report setup and the shipping methods are made; the totals count what is there.
    auto setrep = read_all(SETREP, SER);
    ASSERT_EQ(setrep.size(), 1u);
    EXPECT_EQ(setrep[0].DATESTRING1, "Date:");
    EXPECT_EQ(setrep[0].ABNSTRING1, "");
    EXPECT_EQ(read_all(SHIPPING, SHI).size(), 10u);
    auto totals = totals_by_number();
    ASSERT_EQ(totals.size(), 22u);
    EXPECT_EQ(totals[19].TOTALITEMS, 3);
    EXPECT_EQ(totals[20].TOTALITEMS, 2);
    EXPECT_EQ(totals[21].TOTALITEMS, 0);
}

// Lines of an earlier version listed several serial numbers only in their descriptions: the
// upgrade reads them from there once, as that version read them (a number holding "." ends the
// list there), and says so; afterwards the lines hold them as records.
TEST_F(ConvertProgram, SerialNumbersListedInOlderDescriptionsBecomeTheLinesRecords) {
    std::filesystem::create_directories("data");
    {
        Db d(dir / "data/Descript.Tps");
        d.exec("CREATE TABLE DESCRIPTION (rt_id INTEGER PRIMARY KEY, rt_ver INTEGER NOT NULL DEFAULT 1, RECORDNO INTEGER NOT NULL DEFAULT 0, "
               "InvoiceNo INTEGER NOT NULL DEFAULT 0, DESCRIPTION TEXT NOT NULL DEFAULT '', SERIALNO TEXT NOT NULL DEFAULT '', "
               "StockNo TEXT NOT NULL DEFAULT '')");
        d.exec("INSERT INTO DESCRIPTION (RECORDNO, InvoiceNo, DESCRIPTION, SERIALNO, StockNo) VALUES "
               "(1, 7, 'Camera Serial #(s): A1, B2, V1.0-C, D4.', '- See Description -', 'CAM'), "
               "(2, 7, 'Camera', 'X9', 'CAM'), (3, 7, 'Cable', '', 'S1')");
        d.exec("PRAGMA user_version=100");
        Db c(dir / "data/Crscript.Tps");
        c.exec("CREATE TABLE CRSCRIPTION (rt_id INTEGER PRIMARY KEY, rt_ver INTEGER NOT NULL DEFAULT 1, RECORDNO INTEGER NOT NULL DEFAULT 0, "
               "CreditMemoNo INTEGER NOT NULL DEFAULT 0, DESCRIPTION TEXT NOT NULL DEFAULT '', SERIALNO TEXT NOT NULL DEFAULT '', "
               "STOCKNO TEXT NOT NULL DEFAULT '')");
        c.exec("INSERT INTO CRSCRIPTION (RECORDNO, CreditMemoNo, DESCRIPTION, SERIALNO, STOCKNO) VALUES "
               "(1, 3, 'Camera Serial #(s): E5, F6', '- See Description -', 'CAM')");
        c.exec("PRAGMA user_version=58");
    }
    Run r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Serial numbers of 1 invoice line(s) and 1 credit memo line(s) were read from their descriptions"),
              std::string::npos)
        << r.out;
    const auto lines = read_all(DESCRIPTION, DEC);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(data::serials::held(lines[0]), (std::vector<std::string>{"A1", "B2", "V1"}));
    EXPECT_EQ(rt::CLIP(lines[0].DESCRIPTION), "Camera Serial #(s): A1, B2, V1.0-C, D4.");  // prints as before
    EXPECT_EQ(data::serials::held(lines[1]), std::vector<std::string>{"X9"});
    EXPECT_TRUE(data::serials::held(lines[2]).empty());
    const auto memo_lines = read_all(CRSCRIPTION, CRS);
    ASSERT_EQ(memo_lines.size(), 1u);
    EXPECT_EQ(data::serials::held(memo_lines[0]), (std::vector<std::string>{"E5", "F6"}));
    // The lines name invoice 7, which the folder does not hold: convert's own check names them,
    // having read every file.
    EXPECT_NE(r.out.find("Folder check: invoice line 1 (CAM): invoice 7 is not on file"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("cannot be opened"), std::string::npos) << r.out;

    // Once: a second run finds the lines' records and reads no description again.
    r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("were read from their descriptions"), std::string::npos) << r.out;
}

// Items of an earlier version kept no count of their serial numbers: the upgrade counts each
// item's once (its number matched without regard to case), whether the program opens the files
// as the application does or holds every one to itself as convert does.
// An older stock file keeps no figure its on hand starts from: convert keeps one (on hand less
// what the documents stored make of it), and from then on the folder check holds the item to
// its movements, which it does not before.
TEST_F(ConvertProgram, AnOlderStockFileKeepsTheFigureItsOnHandStartsFrom) {
    std::filesystem::remove_all("data");
    std::filesystem::create_directories("data");
    {
        Db st(dir / "data/Stock.Tps");
        st.exec("CREATE TABLE STOCK (rt_id INTEGER PRIMARY KEY, rt_ver INTEGER NOT NULL DEFAULT 1, RECORDNO INTEGER NOT NULL DEFAULT 0, "
                "StockNo TEXT NOT NULL DEFAULT '' COLLATE NOCASE, AmountInStock REAL NOT NULL DEFAULT 0, "
                "BackOrderAmount REAL NOT NULL DEFAULT 0)");
        // Bolts 5 on order, 2 of them on an open order: 3 stayed when an order was deleted.
        // Nuts 1 on order, their open order 4 (a figure below it keeps none).
        st.exec("INSERT INTO STOCK (RECORDNO, StockNo, AmountInStock, BackOrderAmount) VALUES (1, 'BOLT', 7, 5), (2, 'NUT', 4, 1)");
        st.exec("PRAGMA user_version=98");
    }
    {
        PurOrderRecord o{};
        o.RECORDNO = 1;
        o.POrderNo = 1;
        o.Date = rt::TODAY();
        add_all(PURORDER, PUR, {o});
        auto order_line = [](int32_t rec, const char* stock, double quantity) {
            PurDescriptionRecord l{};
            l.RECORDNO = rec;
            l.PurOrderNo = 1;
            l.StockNo = stock;
            l.QUANTITY = quantity;
            return l;
        };
        add_all(PURDESCRIPTION, PUD, {order_line(1, "BOLT", 2), order_line(2, "NUT", 4)});
    }
    {
        // Three bolts sold on a live invoice, of today's structure.
        for (fs::File* f : {&INVOICE, &DESCRIPTION}) {
            fs::OPEN(*f);
            ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
        }
        INV = {};
        INV.InvoiceNo = 1;
        INV.Date = rt::TODAY();
        fs::ADD(INVOICE);
        ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
        DEC = {};
        DEC.RECORDNO = 1;
        DEC.InvoiceNo = 1;
        DEC.StockNo = "BOLT";
        DEC.QUANTITY = 3;
        fs::ADD(DESCRIPTION);
        ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
        for (fs::File* f : {&DESCRIPTION, &INVOICE}) fs::CLOSE(*f);
    }
    Run r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    std::map<std::string, StockRecord> items;
    for (const auto& s : read_all(STOCK, STO)) items[rt::CLIP(s.StockNo)] = s;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items["BOLT"].OpeningKept, 1);
    EXPECT_DOUBLE_EQ(items["BOLT"].OpeningAmount, 10);
    EXPECT_DOUBLE_EQ(items["BOLT"].AmountInStock, 7);
    EXPECT_DOUBLE_EQ(items["NUT"].OpeningAmount, 4);
    EXPECT_DOUBLE_EQ(items["BOLT"].OnOrderKept, 3);
    EXPECT_DOUBLE_EQ(items["NUT"].OnOrderKept, 0);
    auto on_hand = [] {
        std::string out;
        for (const auto& v : checking::check_folder("data"))
            if (v.find(": on hand ") != std::string::npos) out += v + "\n";
        return out;
    };
    EXPECT_EQ(on_hand(), "");
    // The bolts' kept units hold; the nuts' figure short of their open order is named, not mended.
    std::string on_order;
    for (const auto& v : checking::check_folder("data"))
        if (v.find(": on order ") != std::string::npos) on_order += v + "\n";
    EXPECT_EQ(on_order, "stock NUT: on order 1, its open orders 4\n");
    // Held from now on: a bolt gone by hand is found.
    {
        Db st(dir / "data/Stock.Tps");
        st.exec("UPDATE STOCK SET AmountInStock = 6 WHERE StockNo = 'BOLT'");
    }
    EXPECT_EQ(on_hand(), "stock BOLT: on hand 6, its movements make 7 (opening 10, received 0, sold 3, returned 0)\n");
}

TEST_F(ConvertProgram, AnOlderStockFileGetsEachItemsSerialNumbersCountedOnce) {
    for (const char* program : {"open", "convert"}) {
        SCOPED_TRACE(program);
        std::filesystem::remove_all("data");
        std::filesystem::create_directories("data");
        {
            Db st(dir / "data/Stock.Tps");
            st.exec("CREATE TABLE STOCK (rt_id INTEGER PRIMARY KEY, rt_ver INTEGER NOT NULL DEFAULT 1, RECORDNO INTEGER NOT NULL DEFAULT 0, "
                    "StockNo TEXT NOT NULL DEFAULT '' COLLATE NOCASE, SerialNoHistory INTEGER NOT NULL DEFAULT 0)");
            st.exec("INSERT INTO STOCK (RECORDNO, StockNo, SerialNoHistory) VALUES (1, 'CAM', 1), (2, 'LENS', 1), (3, 'CABLE', 0)");
            st.exec("PRAGMA user_version=97");
        }
        {
            // The serial numbers' file is of today's structure: written through the engine.
            struct Row {
                const char* stock;
                const char* serial;
                uint8_t counter;
                int32_t invoice;
            };
            const Row rows[] = {{"CAM", "C1", 1, 0}, {"CAM", "C2", 0, 7}, {"cam", "C3", 1, 0}, {"LENS", "L1", 0, 8},
                                {"GONE", "G1", 1, 0}};
            fs::OPEN(SERIALNO);
            ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
            int32_t no = 0;
            for (const Row& row : rows) {
                SEN = {};
                SEN.RECORDNO = ++no;
                SEN.STOCKNO = row.stock;
                SEN.SERIALNO = row.serial;
                SEN.COUNTER = row.counter;
                SEN.INVOICENO = row.invoice;
                fs::ADD(SERIALNO);
                ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
            }
            fs::CLOSE(SERIALNO);
        }
        Run r = std::string(program) == "open" ? run("open") : run("convert", "--yes");
        ASSERT_EQ(r.code, 0) << r.out;
        struct Kept {
            std::string item;
            int32_t all, in_stock;
        };
        std::vector<Kept> kept;
        for (const auto& s : read_all(STOCK, STO)) {
            EXPECT_EQ(s.SerialNoCounted, 1) << s.StockNo;
            kept.push_back({rt::CLIP(s.StockNo), s.SerialNoCount, s.SerialNoInStock});
        }
        ASSERT_EQ(kept.size(), 3u);
        const Kept want[] = {{"CAM", 3, 2}, {"LENS", 1, 0}, {"CABLE", 0, 0}};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(kept[i].item, want[i].item);
            EXPECT_EQ(kept[i].all, want[i].all) << want[i].item;
            EXPECT_EQ(kept[i].in_stock, want[i].in_stock) << want[i].item;
        }
        Db st(dir / "data/Stock.Tps");
        EXPECT_EQ(st.text("PRAGMA user_version"), "99");
    }
}

// A small business whose totals and balances went wrong.
class ConvertTotals : public Folder {
protected:
    void SetUp() override {
        Folder::SetUp();
        std::filesystem::create_directories("data");
        ASSERT_EQ(run("open").code, 0);

        auto customer = [](int rec, const char* no, double wrong_balance, uint8_t present) {
            CustomerRecord c{};
            c.RECORDNO = rec;
            c.CustomerNo = no;
            c.Balance = wrong_balance;
            c.FinancePresent = present;
            return c;
        };
        CustomerRecord c2 = customer(2, "C2", 0, 0);
        c2.DisplayCurrencyType = "x.xxx,xx";
        c2.CurrencySymbol = "EUR";
        CustomerRecord c1 = customer(1, "C1", 999, 0);
        c1.CreditLimit = 500;
        c1.CreditLeft = 500 - 999;  // what the limit left of the wrong balance
        add_all(CUSTOMER, CUS, {c1, c2, customer(3, "C3", 55, 1)});

        auto ledger = [](int rec, const char* cust, int inv, const char* terms, double due) {
            FinanceRecord f{};
            f.RECORDNO = rec;
            f.CustomerNo = cust;
            f.InvoiceNo = inv;
            f.DisplayPaymentTerms = terms;
            f.AmountDue = due;
            return f;
        };
        add_all(FINANCE, FIN,
                {ledger(1, "C1", 1, "Net 30", 100), ledger(2, "C1", 0, "Cash", 30), ledger(3, "C1", 0, "fc", 5),
                 ledger(4, "C1", 0, "inibal", 50), ledger(5, "C1", 0, "CREDIT", 1000), ledger(6, "C2", 0, "CREDIT", 40),
                 // Rows of another number in other case: counted into no customer.
                 ledger(7, "c1", 0, "Cash", 400), ledger(8, "c3", 0, "Cash", 70)});

        InvoiceRecord i1{};
        i1.RECORDNO = 1;
        i1.InvoiceNo = 1;
        i1.CustomerNo = "C1";
        i1.SalesmanNo = "S1";
        i1.LName = "Smith";
        i1.COST = 40;
        i1.RETAIL = 100;
        i1.TOTALDISCOUNT = 90;
        i1.SHIPPING = 5;
        i1.TAX = 7;
        i1.GST = 1;
        i1.COUNTYTAX = 2;
        i1.CITYTAX = 3;
        i1.LABOR = 10;
        i1.TOTALDUE = 118;
        i1.COD = 1000;  // not what the cost total adds
        i1.USEPERCENTDISCOUNT = 1;
        i1.TERMNAME1 = "Net 10";
        i1.DISPLAYCURRENCYTYPE = "£ Pound";
        InvoiceRecord i2{};
        i2.RECORDNO = 2;
        i2.InvoiceNo = 2;
        i2.POnumber = "PO9";
        i2.Company = "Acme";
        i2.REBILL = 1;
        i2.COST = 20;
        i2.RETAIL = 50;
        i2.TOTALDUE = 55;
        InvoiceRecord q{};
        q.RECORDNO = 3;
        q.InvoiceNo = 3;
        q.Quotes = 1;
        q.CustomerNo = "C2";
        q.RETAIL = 30;
        q.TOTALDUE = 33;
        add_all(INVOICE, INV, {i1, i2, q});

        CreditRecord cr{};
        cr.RECORDNO = 1;
        cr.CreditMemoNo = 1;
        cr.CustomerNo = "C1";
        cr.Company = "Acme";
        cr.COST = 8;
        cr.RETAIL = 20;
        cr.TotalDue = 21;
        add_all(CREDIT, CRE, {cr});

        PurOrderRecord p1{};
        p1.RECORDNO = 1;
        p1.POrderNo = 1;
        p1.Date = rt::DATE(3, 2, 2001);
        p1.CustomerLName = "Jones";
        p1.InvoiceNo = 1;
        p1.COST = 70;
        p1.TOTALDUE = 80;
        p1.DISCOUNTAMOUNT = 4;
        p1.SHIPPING = 6;
        PurOrderRecord p2{};
        p2.RECORDNO = 2;
        p2.POrderNo = 2;
        p2.Date = rt::DATE(3, 2, 2001);
        p2.COST = 10;
        p2.TOTALDUE = 11;
        add_all(PURORDER, PUR, {p1, p2});

        AccountRecord a1{};
        a1.RECORDNO = 1;
        a1.AmountPaid = 30;
        a1.AmountDue = 50;
        a1.AmountWOTax = 45;
        a1.AmountTax = 5;
        AccountRecord a2{};
        a2.RECORDNO = 2;
        a2.AmountPaid = 10;
        a2.AmountWOTax = 9;
        a2.AmountTax = 1;
        add_all(ACCOUNT, ACC, {a1, a2});

        auto entry = [](int rec, uint8_t initial, uint8_t deposit, int check, const char* item, double amount) {
            ChckBookRecord e{};
            e.RECORDNO = rec;
            e.InitialBalance = initial;
            e.Deposit = deposit;
            e.CheckNo = check;
            e.DisplayItem = item;
            e.Amount = amount;
            return e;
        };
        add_all(CHCKBOOK, CHE,
                {entry(1, 0, 1, 0, "", 100), entry(2, 1, 0, 0, "", 500), entry(3, 0, 0, 101, "", 50),
                 entry(4, 0, 0, 0, "SC", 2), entry(5, 0, 0, 0, "Fee", 8)});

        VendorRecord v1{};
        v1.RECORDNO = 1;
        v1.Vendor = "Acme Supply";
        VendorRecord v2{};
        v2.RECORDNO = 2;
        v2.Vendor = "Other";
        v2.FinancePresent = 1;
        v2.Balance = 12;
        add_all(VENDOR, VEN, {v1, v2});
        auto vledger = [](int rec, const char* vendor, double due) {
            VenFinRecord f{};
            f.RECORDNO = rec;
            f.Vendor = vendor;
            f.AmountDue = due;
            return f;
        };
        add_all(VENFIN, VEF, {vledger(1, "Acme Supply", 100), vledger(2, "Acme Supply", -150), vledger(3, "Acme Supply", 20)});

        StockRecord s1{};
        s1.RECORDNO = 1;
        s1.StockNo = "S1";
        s1.Retail = 12.5;
        StockRecord s2{};
        s2.RECORDNO = 2;
        s2.StockNo = "S2";
        s2.Price1 = "Cash";
        s2.LabelPrice = 9;
        s2.Retail = 11;
        add_all(STOCK, STO, {s1, s2});
        DescriptionRecord d{};
        d.RECORDNO = 1;
        d.InvoiceNo = 1;
        add_all(DESCRIPTION, DEC, {d});

        // Totals gone wrong: a wrong amount, a missing record, one that should not be there.
        fs::OPEN(TOTALINV);
        TOT = {};
        TOT.RECORDNO = 1;
        fs::GET(TOTALINV, TOT_RecordNo_Key);
        TOT.RETAIL = 999;
        TOT.TOTALITEMS = 40;
        fs::PUT(TOTALINV);
        TOT = {};
        TOT.RECORDNO = 22;
        fs::GET(TOTALINV, TOT_RecordNo_Key);
        fs::DELETE(TOTALINV);
        TOT = {};
        TOT.RECORDNO = 30;
        fs::ADD(TOTALINV);
        ASSERT_EQ(rt::ERRORCODE(), 0);
        fs::CLOSE(TOTALINV);
    }
};

struct Expected {
    int no;
    double cost, retail, discount, cod, shipping, tax, countytax, citytax, labor, totaldue, gst, totalcost;
    int items;
};

void expect_totals(const std::map<int, TotalInvRecord>& got) {
    const std::vector<Expected> want{
        //  no  cost retail disc cod  ship tax cnty city labor due  gst  tcost items
        {1, 60, 150, 140, 60, 5, 7, 2, 3, 10, 173, 1, 0, 2},
        {2, 80, 0, 4, 0, 6, 0, 0, 0, 0, 91, 0, 0, 2},
        {3, 8, 20, 0, 0, 0, 0, 0, 0, 0, 21, 0, 0, 1},
        {4, 40, 100, 90, 40, 5, 7, 2, 3, 10, 118, 1, 0, 1},
        {5, 20, 50, 50, 20, 0, 0, 0, 0, 0, 55, 0, 0, 1},
        {6, 0, 30, 30, 0, 0, 0, 0, 0, 0, 33, 0, 0, 1},
        {7, 20, 50, 50, 20, 0, 0, 0, 0, 0, 55, 0, 0, 1},
        {8, 40, 100, 90, 40, 5, 7, 2, 3, 10, 118, 1, 0, 1},
        {9, 20, 50, 50, 20, 0, 0, 0, 0, 0, 55, 0, 0, 1},
        {10, 40, 100, 90, 40, 5, 7, 2, 3, 10, 118, 1, 0, 1},
        {11, 8, 20, 0, 0, 0, 0, 0, 0, 0, 21, 0, 0, 1},
        {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {13, 8, 20, 0, 0, 0, 0, 0, 0, 0, 21, 0, 0, 1},
        {14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {15, 70, 0, 4, 0, 6, 0, 0, 0, 0, 80, 0, 0, 2},
        {16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
        {17, 0, 54, 0, 0, 0, 6, 0, 0, 0, 20, 0, 40, 2},
        {18, 0, 2, 0, 0, 0, 0, 0, 0, 100, 50, 1, 440, 0},
        {19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3},
        {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
        {21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
        {22, 70, 0, 4, 0, 6, 0, 0, 0, 0, 80, 0, 0, 2},
    };
    ASSERT_EQ(got.size(), want.size());
    for (const auto& w : want) {
        SCOPED_TRACE("total " + std::to_string(w.no));
        ASSERT_TRUE(got.count(w.no));
        const TotalInvRecord& t = got.at(w.no);
        EXPECT_DOUBLE_EQ(t.COST, w.cost);
        EXPECT_DOUBLE_EQ(t.RETAIL, w.retail);
        EXPECT_DOUBLE_EQ(t.DISCOUNT, w.discount);
        EXPECT_DOUBLE_EQ(t.COD, w.cod);
        EXPECT_DOUBLE_EQ(t.SHIPPING, w.shipping);
        EXPECT_DOUBLE_EQ(t.TAX, w.tax);
        EXPECT_DOUBLE_EQ(t.COUNTYTAX, w.countytax);
        EXPECT_DOUBLE_EQ(t.CITYTAX, w.citytax);
        EXPECT_DOUBLE_EQ(t.LABOR, w.labor);
        EXPECT_DOUBLE_EQ(t.TOTALDUE, w.totaldue);
        EXPECT_DOUBLE_EQ(t.GST, w.gst);
        EXPECT_DOUBLE_EQ(t.TOTALCOST, w.totalcost);
        EXPECT_EQ(t.TOTALITEMS, w.items);
    }
}

TEST_F(ConvertTotals, RecomputesTotalsBalancesAndNewFields) {
    Run r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Converting Invoice Records (3 records)"), std::string::npos) << r.out;
    expect_totals(totals_by_number());

    auto customers = read_all(CUSTOMER, CUS);
    ASSERT_EQ(customers.size(), 3u);
    EXPECT_DOUBLE_EQ(customers[0].Balance, 125);  // 100 - 30 + 5 ("fc", a finance charge in any case) + 50
    EXPECT_DOUBLE_EQ(customers[0].CreditLeft, 375);
    EXPECT_EQ(customers[0].FinancePresent, 1);
    EXPECT_DOUBLE_EQ(customers[1].Balance, 0);  // only CREDIT rows
    EXPECT_EQ(customers[1].FinancePresent, 1);
    EXPECT_DOUBLE_EQ(customers[2].Balance, 0);  // no rows of its own
    EXPECT_EQ(customers[2].FinancePresent, 0);
    EXPECT_EQ(customers[0].DisplayCurrencyType, "x,xxx.xx");  // from the company setup
    EXPECT_DOUBLE_EQ(customers[0].CurrencyRate, 1.0);
    EXPECT_EQ(customers[1].DisplayCurrencyType, "x.xxx,xx");

    auto invoices = read_all(INVOICE, INV);
    ASSERT_EQ(invoices.size(), 3u);
    EXPECT_EQ(invoices[0].DISPLAYCURRENCYTYPE, "£ Pound");  // the invoice's own currency is kept
    EXPECT_EQ(invoices[0].TERMNAME1, "Net 10");
    EXPECT_EQ(invoices[1].TERMNAME1, "30 Days");
    EXPECT_EQ(invoices[1].TERMNAME3, "90 Days");
    EXPECT_EQ(invoices[1].USEPERCENTDISCOUNT, 1);
    EXPECT_DOUBLE_EQ(invoices[1].TOTALDISCOUNT, 50);
    EXPECT_EQ(invoices[1].DISPLAYCURRENCYTYPE, "");   // no customer
    EXPECT_EQ(invoices[2].DISPLAYCURRENCYTYPE, "x.xxx,xx");  // its customer's
    EXPECT_EQ(invoices[2].CURRENCYSYMBOL, "EUR");

    auto vendors = read_all(VENDOR, VEN);
    ASSERT_EQ(vendors.size(), 2u);
    EXPECT_DOUBLE_EQ(vendors[0].Balance, -30);
    EXPECT_EQ(vendors[0].FinancePresent, 1);  // positive in the middle of its ledger
    EXPECT_DOUBLE_EQ(vendors[1].Balance, 0);
    EXPECT_EQ(vendors[1].FinancePresent, 0);

    auto stock = read_all(STOCK, STO);
    ASSERT_EQ(stock.size(), 2u);
    EXPECT_DOUBLE_EQ(stock[0].LabelPrice, 12.5);
    EXPECT_EQ(stock[0].Price1, "Price 1");
    EXPECT_EQ(stock[0].Price6, "Price 6");
    EXPECT_EQ(stock[1].Price1, "Cash");
    EXPECT_EQ(stock[1].Price2, "");
    EXPECT_DOUBLE_EQ(stock[1].LabelPrice, 9);
    auto lines = read_all(DESCRIPTION, DEC);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].PRICELABEL4, "Price 4");

    // The tag store and the temporary stock file are gone.
    for (fs::File* f : {&TAGFILE_, &TAGFILEPOS_, &TAGSET_, &TEMPFILE}) EXPECT_FALSE(fs::EXISTS(*f)) << f->name();

    // A second run finds nothing more to change and rebuilds the same totals.
    r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    expect_totals(totals_by_number());
    EXPECT_DOUBLE_EQ(read_all(CUSTOMER, CUS)[0].Balance, 125);
}

TEST_F(ConvertTotals, FileThatCannotBeOpenedIsNamedAndTheRestConverted) {
    fs::OPEN(TOTALINV);
    TOT = {};
    TOT.RECORDNO = 21;
    fs::GET(TOTALINV, TOT_RecordNo_Key);
    TOT.TOTALITEMS = 7;
    fs::PUT(TOTALINV);
    fs::CLOSE(TOTALINV);
    std::filesystem::remove(dir / "data/Stock.Tps");
    {
        std::ofstream garbage(dir / "data/Stock.Tps", std::ios::binary);
        garbage << std::string(4096, 'x');
    }

    Run r = run("convert", "--yes");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("Stock.Tps"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Your Data Files have been Converted."), std::string::npos) << r.out;

    auto totals = totals_by_number();
    EXPECT_EQ(totals[21].TOTALITEMS, 7);  // stock could not be counted: the old count stays
    EXPECT_DOUBLE_EQ(totals[1].RETAIL, 150);
    EXPECT_DOUBLE_EQ(read_all(CUSTOMER, CUS)[0].Balance, 125);
    EXPECT_EQ(std::filesystem::file_size(dir / "data/Stock.Tps"), 4096u);
}

TEST_F(ConvertTotals, FileHeldByAnotherProgramIsNamed) {
    fs::OPEN(INVOICE);  // shared, as the application holds it
    ASSERT_EQ(rt::ERRORCODE(), 0);
    Run r = run("convert", "--yes");
    fs::CLOSE(INVOICE);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("Invoice.Tps"), std::string::npos) << r.out;
    auto totals = totals_by_number();
    EXPECT_DOUBLE_EQ(totals[1].RETAIL, 999);  // the invoice totals stay as they were
    EXPECT_EQ(totals[1].TOTALITEMS, 40);
    EXPECT_DOUBLE_EQ(totals[3].RETAIL, 20);
}

// What the check-book and expense forms post, `convert` rebuilds to the cent: the running totals
// of records 17 and 18 come out of one rule, whichever wrote them last.
TEST_F(ConvertProgram, RunningTotalsAreThoseTheFormsPosted) {
    std::filesystem::create_directories("data");
    ASSERT_EQ(run("open").code, 0);
    static abc::INIClass ini;
    ini.Init((dir / "settings.ini").string(), abc::INIClass::NVD_INI);
    ROUTINES_INIT(nullptr, &ini);

    auto entry = [](const char* kind, double amount, int32_t check = 0) {
        ChckBookRecord e{};
        e.Date = rt::DATE(3, 2, 2024);
        e.DisplayItem = kind;
        e.Amount = amount;
        e.CheckNo = check;
        e.Deposit = std::string(kind) == "Deposit";
        e.InitialBalance = std::string(kind) == "Initial Balance";
        return e;
    };
    std::vector<ChckBookRecord> entries{entry("Deposit", 80.10),         entry("Initial Balance", 1000.05),
                                        entry("Deposit", 250.20),        entry("Check", 71.72, 101),
                                        entry("Service Charge", 4.95),   entry("Debit Card", 12.34),
                                        entry("Check", 30.03, 102),      entry("Standing Order", 0.10)};
    for (auto& e : entries) ASSERT_TRUE(test_posting::post_check_entry(e)) << e.DisplayItem;
    ASSERT_TRUE(test_posting::void_check_entry(entries[6].RECORDNO));  // the second check, voided

    auto expense = [](double due, double paid, double wo_tax, double tax) {
        AccountRecord a{};
        a.Date = rt::DATE(3, 2, 2024);
        a.Description = "Rent";
        a.AmountDue = due;
        a.AmountPaid = paid;
        a.AmountWOTax = wo_tax;
        a.AmountTax = tax;
        return a;
    };
    // One owing part of its amount, one only paid (no amount due), one paid in full.
    for (auto a : {expense(100.10, 40.05, 92.50, 7.60), expense(0, 10, 9.20, 0.80), expense(0.3, 0.3, 0.1, 0.2)})
        ASSERT_TRUE(test_posting::post_expense(a));

    auto posted = totals_by_number();
    // The forms' figures themselves: the balance started again at the initial balance.
    EXPECT_EQ(posted[18].TOTALCOST, 1161.14);  // 1000.05 + 250.20 - 71.72 - 4.95 - 12.34 - 0.10
    EXPECT_DOUBLE_EQ(posted[18].RETAIL, 4.95);
    EXPECT_DOUBLE_EQ(posted[18].GST, 1);

    Run r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    // The folder the postings made is sound, and convert's own check of it says so.
    EXPECT_EQ(r.out.find("Folder check:"), std::string::npos) << r.out;
    auto converted = totals_by_number();
    for (int no : {17, 18}) {
        SCOPED_TRACE("total " + std::to_string(no));
        const TotalInvRecord &a = posted[no], &b = converted[no];
        for (auto column : {&TotalInvRecord::TOTALCOST, &TotalInvRecord::TOTALDUE, &TotalInvRecord::RETAIL,
                            &TotalInvRecord::LABOR, &TotalInvRecord::TAX, &TotalInvRecord::GST})
            EXPECT_EQ(a.*column, b.*column);
        EXPECT_EQ(a.TOTALITEMS, b.TOTALITEMS);
    }
}

// The purchase orders' running totals rebuilt are the postings': a void order counts but adds
// no amounts, and every order counts in each order total.
TEST_F(ConvertProgram, OrderTotalsAreThoseTheOrderPostingsKeep) {
    std::filesystem::create_directories("data");
    ASSERT_EQ(run("open").code, 0);
    static abc::INIClass ini;
    ini.Init((dir / "settings.ini").string(), abc::INIClass::NVD_INI);
    ROUTINES_INIT(nullptr, &ini);
    auto order = [](const char* customer, const char* rep, double quantity) {
        PurOrderRecord o{};
        o.Vendor = "Acme Supply";
        o.CustomerLName = customer;
        o.SalesmanNo = rep;
        PurDescriptionRecord l{};
        l.StockNo = "B3";
        l.QUANTITY = quantity;
        l.COST = 4;
        std::vector<PurDescriptionRecord> lines{l};
        return test_posting::post_order(o, lines);
    };
    const int32_t voided = order("Jones", "boss", 2);
    ASSERT_NE(voided, 0);
    ASSERT_NE(order("", "", 3), 0);
    ASSERT_NE(order("Smith", "", 1), 0);
    ASSERT_FALSE(postings::purchasing::void_order(voided, rt::TODAY(), "boss", {}));
    auto posted = totals_by_number();
    ASSERT_DOUBLE_EQ(posted[2].COST, 16);

    Run r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    auto converted = totals_by_number();
    for (int no : {2, 15, 16, 22}) {
        SCOPED_TRACE("total " + std::to_string(no));
        const TotalInvRecord &a = posted[no], &b = converted[no];
        for (auto column : {&TotalInvRecord::COST, &TotalInvRecord::TOTALDUE, &TotalInvRecord::SHIPPING,
                            &TotalInvRecord::TAX, &TotalInvRecord::DISCOUNT})
            EXPECT_EQ(a.*column, b.*column);
        EXPECT_EQ(a.TOTALITEMS, b.TOTALITEMS);
    }
}

TEST_F(ConvertProgram, LongPassWritesEveryRecordOnce) {
    std::filesystem::create_directories("data");
    ASSERT_EQ(run("open").code, 0);
    std::vector<StockRecord> items;
    for (int i = 1; i <= 2500; ++i) {
        StockRecord s{};
        s.RECORDNO = i;
        s.StockNo = "S" + std::to_string(i);
        s.Retail = i;
        s.Price1 = i % 2 ? "" : "Own";  // every other one needs no price names
        items.push_back(s);
    }
    add_all(STOCK, STO, items);

    Run r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("50% Completed"), std::string::npos) << r.out;
    auto stock = read_all(STOCK, STO);
    ASSERT_EQ(stock.size(), 2500u);
    for (size_t i = 0; i < stock.size(); ++i) {
        EXPECT_EQ(stock[i].StockNo, "S" + std::to_string(i + 1));
        EXPECT_DOUBLE_EQ(stock[i].LabelPrice, static_cast<double>(i + 1)) << stock[i].StockNo;
        EXPECT_EQ(stock[i].Price1, i % 2 ? "Own" : "Price 1") << stock[i].StockNo;
    }
    EXPECT_EQ(totals_by_number()[21].TOTALITEMS, 2500);
}

// Credentials sealed with a key this station does not have read as blank: writing such a
// customer back would lose them, so it is left as it is.
TEST_F(ConvertProgram, CustomerWhoseCredentialsCannotBeOpenedIsLeftAsItIs) {
    std::filesystem::create_directories("data");
    ASSERT_EQ(run("open").code, 0);
    CustomerRecord c{};
    c.RECORDNO = 1;
    c.CustomerNo = "C1";
    c.CreditCardNo = "4111111111111111";
    c.Balance = 12;
    add_all(CUSTOMER, CUS, {c});
    std::string sealed;
    {
        Db db(dir / "data/Customer.Tps");
        sealed = db.text("SELECT CreditCardNo FROM CUSTOMER");
    }
    ASSERT_EQ(sealed.rfind("~pc1~", 0), 0u);

    setenv("APP_CREDENTIALS_KEY_FILE", (dir / "other.key").c_str(), 1);
    Run r = run("convert", "--yes");
    setenv("APP_CREDENTIALS_KEY_FILE", (dir / "credentials.key").c_str(), 1);
    EXPECT_NE(r.out.find("left unchanged"), std::string::npos) << r.out;
    Db db(dir / "data/Customer.Tps");
    EXPECT_EQ(db.text("SELECT CreditCardNo FROM CUSTOMER"), sealed);
    EXPECT_EQ(db.text("SELECT Balance FROM CUSTOMER"), "12.0");
}


// An installation where prices include the tax ("Australia (GST)"): its older forms stored a line
// after its discount and with its tax, a labor charge with its tax and the subtotal as their sum.
class ConvertPricesWithTax : public Folder {
protected:
    void SetUp() override {
        Folder::SetUp();
        std::filesystem::create_directories("data");
        ASSERT_EQ(run("open").code, 0);
        fs::OPEN(SETUP);
        SET = {};
        SET.RECORDNO = 1;
        fs::GET(SETUP, SET_RecordNo_Key);
        ASSERT_EQ(rt::ERRORCODE(), 0);
        SET.DISPLAYTAXTYPE = "Australia (GST)";
        fs::PUT(SETUP);
        setup = SET;
        fs::CLOSE(SETUP);
    }
    static DescriptionRecord line(int32_t invoice, int item, double quantity, double price, double discount,
                                  bool taxable, bool labor = false) {
        DescriptionRecord l{};
        l.RECORDNO = invoice * 10 + item;
        l.InvoiceNo = invoice;
        l.ItemNo = item;
        l.QUANTITY = quantity;
        l.PRICE = price;
        l.LINEITEMDISCOUNT = discount;
        l.TAXABLE = taxable;
        l.LABORBUTTON = labor;
        return l;
    }
    static InvoiceRecord invoice(int32_t no) {
        InvoiceRecord d{};
        d.RECORDNO = no;
        d.InvoiceNo = no;
        d.CustomerNo = "C1";
        d.Date = rt::DATE(3, 2, 2026);
        d.TAXRATE = 0.1;
        d.SHIPPING = 5;
        d.USEPERCENTDISCOUNT = 1;
        d.TERMNAME1 = "30 Days";
        return d;
    }
    // The invoice's lines: 2 x 50.00 less 10 %, taxable; 1 x 20.00 untaxed; labor 30.00, taxed.
    static std::vector<DescriptionRecord> lines(int32_t no) {
        return {line(no, 1, 2, 50, 10, true), line(no, 2, 1, 20, 0, false), line(no, 3, 1, 30, 0, true, true)};
    }
    // As today's invoice form stores the same invoice.
    std::pair<InvoiceRecord, std::vector<DescriptionRecord>> today(int32_t no) const {
        InvoiceRecord d = invoice(no);
        auto l = lines(no);
        test_posting::make_invoice(d, l, setup);
        return {d, l};
    }
    static std::vector<DescriptionRecord> lines_of(int32_t no) {
        std::vector<DescriptionRecord> out;
        for (const auto& l : read_all(DESCRIPTION, DEC))
            if (l.InvoiceNo == no) out.push_back(l);
        return out;
    }
    static InvoiceRecord invoice_of(int32_t no) {
        for (const auto& d : read_all(INVOICE, INV))
            if (d.InvoiceNo == no) return d;
        ADD_FAILURE() << "no invoice " << no;
        return {};
    }
    // The invoice as it prints: its lines' printed amounts and its footer.
    static std::pair<std::vector<double>, domain::PrintedFooter> printed(const InvoiceRecord& d,
                                                                         const std::vector<DescriptionRecord>& ls) {
        const auto system = domain::TaxSystem::Australia;
        std::vector<double> shown;
        double sum = 0, labor_tax = 0;
        for (const auto& l : ls) {
            if (l.LABORBUTTON) {
                labor_tax += l.TAX;
                continue;
            }
            const bool net = domain::line_prints_net(l.LINEITEMDISCOUNT, d.USEPERCENTDISCOUNT != 0, d.CUSTOMERDISCOUNT, system);
            shown.push_back(rt::round_cents(domain::printed_line(l.AMOUNT, l.DISCOUNTAMOUNT, l.TAX, net, system, 1)));
            sum += shown.back();
        }
        domain::DocumentFigures figures = domain::document_figures(d, system);
        figures.labor_tax = labor_tax;
        return {shown, domain::printed_footer(figures, sum, 1)};
    }
    // The money of lines: amount, discount, tax, total with tax and labor of each.
    static std::vector<std::vector<double>> money(const std::vector<DescriptionRecord>& ls) {
        std::vector<std::vector<double>> out;
        for (const auto& l : ls) out.push_back({l.AMOUNT, l.DISCOUNTAMOUNT, l.TAX, l.AMOUNTWITHTAX, l.LABOR});
        return out;
    }
    SetUpRecord setup{};
};

TEST_F(ConvertPricesWithTax, AnOlderDocumentReadsAsTodaysAndPrintsItsTaxOnce) {
    // Invoice 1 as the older forms stored it: 99.00 (90.00 and 9.00 tax), 20.00, labor 33.00 (3.00
    // tax); a subtotal of 119.00 and the labor with its tax; the shipping's tax in the tax shown,
    // never in the total of 157.00.
    std::vector<DescriptionRecord> older = lines(1);
    older[0].AMOUNT = 99, older[0].DISCOUNTAMOUNT = 10, older[0].TAX = 9, older[0].AMOUNTWITHTAX = 99;
    older[1].AMOUNT = 20, older[1].AMOUNTWITHTAX = 20;
    older[2].LABOR = 33, older[2].TAX = 3, older[2].AMOUNTWITHTAX = 36;
    InvoiceRecord old_invoice = invoice(1);
    old_invoice.RETAIL = 119, old_invoice.TOTALDISCOUNT = 119, old_invoice.LABOR = 33, old_invoice.TAX = 12.5;
    old_invoice.TOTALDUE = 157, old_invoice.AmountOwed = 157;
    // Invoice 2 saved by today's form; invoice 3 took 11.00 off by amount, which left the older
    // form's lines without their amounts.
    auto [saved, saved_lines] = today(2);
    InvoiceRecord by_amount = invoice(3);
    by_amount.USEPERCENTDISCOUNT = 0, by_amount.CUSTOMERDISCOUNT = 11, by_amount.TOTALDISCOUNT = -11;
    by_amount.TOTALDUE = -6, by_amount.AmountOwed = -6;
    std::vector<DescriptionRecord> all = older;
    all.insert(all.end(), saved_lines.begin(), saved_lines.end());
    all.push_back(line(3, 1, 1, 100, 0, true));
    add_all(INVOICE, INV, {old_invoice, saved, by_amount});
    add_all(DESCRIPTION, DEC, all);

    // A credit memo of one taxable 100.00, stored as 110.00.
    CrscriptionRecord memo_line{};
    memo_line.RECORDNO = 1, memo_line.CreditMemoNo = 1, memo_line.ItemNo = 1;
    memo_line.QUANTITY = 1, memo_line.PRICE = 100, memo_line.TAXABLE = 1;
    memo_line.AMOUNT = 110, memo_line.TAX = 10, memo_line.AMOUNTWITHTAX = 110;
    CreditRecord memo{};
    memo.RECORDNO = 1, memo.CreditMemoNo = 1, memo.CustomerNo = "C1", memo.INVOICENO = 1, memo.TAXRATE = 0.1;
    memo.USEDISCOUNTPERCENT = 1, memo.RETAIL = 110, memo.TOTALDISCOUNT = 110, memo.TAX = 10, memo.TotalDue = 110;
    add_all(CREDIT, CRE, {memo});
    add_all(CRSCRIPTION, CRS, {memo_line});

    // Read as today reads it, the older line counts its tax twice and its discount again.
    EXPECT_EQ(printed(old_invoice, older).first, (std::vector<double>{98, 20}));

    Run r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("1 invoices and quotes stored with the tax"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 credit memos stored with the tax"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 invoices and quotes left as stored"), std::string::npos) << r.out;

    // Invoice 1 now holds what today's form stores for it, and prints as the older one printed.
    const auto [want, want_lines] = today(1);
    const InvoiceRecord got = invoice_of(1);
    const auto got_lines = lines_of(1);
    ASSERT_EQ(got_lines.size(), want_lines.size());
    for (size_t i = 0; i < got_lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_DOUBLE_EQ(got_lines[i].AMOUNT, want_lines[i].AMOUNT);
        EXPECT_DOUBLE_EQ(got_lines[i].DISCOUNTAMOUNT, want_lines[i].DISCOUNTAMOUNT);
        EXPECT_DOUBLE_EQ(got_lines[i].TAX, want_lines[i].TAX);
        EXPECT_DOUBLE_EQ(got_lines[i].AMOUNTWITHTAX, want_lines[i].AMOUNTWITHTAX);
        EXPECT_DOUBLE_EQ(got_lines[i].LABOR, want_lines[i].LABOR);
    }
    EXPECT_DOUBLE_EQ(got.RETAIL, want.RETAIL);
    EXPECT_DOUBLE_EQ(got.TOTALDISCOUNT, want.TOTALDISCOUNT);
    EXPECT_DOUBLE_EQ(got.LABOR, want.LABOR);
    EXPECT_DOUBLE_EQ(got.TAX, want.TAX);
    EXPECT_DOUBLE_EQ(got.TOTALDUE, 157);
    EXPECT_DOUBLE_EQ(want.TOTALDUE, 157);
    EXPECT_DOUBLE_EQ(domain::net_sales(got), 110);
    const auto [shown, footer] = printed(got, got_lines);
    EXPECT_EQ(shown, (std::vector<double>{99, 20}));
    EXPECT_DOUBLE_EQ(footer.labor, 33);
    EXPECT_DOUBLE_EQ(footer.after_discount, 119);
    EXPECT_DOUBLE_EQ(footer.discount, 0);
    EXPECT_DOUBLE_EQ(footer.taxes.tax, 12);
    EXPECT_DOUBLE_EQ(footer.total, 157);

    // The memo credits 100.00 and its tax.
    const auto memos = read_all(CREDIT, CRE);
    const auto memo_lines = read_all(CRSCRIPTION, CRS);
    ASSERT_EQ(memos.size(), 1u);
    ASSERT_EQ(memo_lines.size(), 1u);
    EXPECT_DOUBLE_EQ(memo_lines[0].AMOUNT, 100);
    EXPECT_DOUBLE_EQ(memo_lines[0].TAX, 10);
    EXPECT_DOUBLE_EQ(memo_lines[0].AMOUNTWITHTAX, 110);
    EXPECT_DOUBLE_EQ(memos[0].RETAIL, 100);
    EXPECT_DOUBLE_EQ(memos[0].TOTALDISCOUNT, 100);
    EXPECT_DOUBLE_EQ(memos[0].TotalDue, 110);

    // Today's invoice and the one that cannot be worked back stay as they were; the running
    // totals count the converted subtotal.
    EXPECT_EQ(invoice_of(2), saved);
    EXPECT_EQ(money(lines_of(2)), money(saved_lines));
    EXPECT_DOUBLE_EQ(invoice_of(3).TOTALDISCOUNT, -11);
    EXPECT_DOUBLE_EQ(lines_of(3)[0].AMOUNT, 0);
    EXPECT_DOUBLE_EQ(totals_by_number()[1].RETAIL, 100 + 20 + saved.RETAIL);

    // Converting again changes nothing more.
    r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("stored with the tax"), std::string::npos) << r.out;
    EXPECT_EQ(invoice_of(1), got);
    EXPECT_EQ(lines_of(1), got_lines);
}


// Back-order deliveries charged at once ("Add BackOrder Price to Total Price on Invoices."), made
// through the postings a clerk's saves and the back-order run use. An earlier version stored the
// same folder without the links between a delivery and the line that charged its units: each test
// clears them, as that version's file holds them, and converts.
class ConvertBackOrders : public Folder {
protected:
    void SetUp() override {
        Folder::SetUp();
        std::filesystem::create_directories("data");
        ASSERT_EQ(run("open").code, 0);
        static abc::INIClass ini;
        ini.Init((dir / "settings.ini").string(), abc::INIClass::NVD_INI);
        ROUTINES_INIT(nullptr, &ini);
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
        for (const char* no : {"C1", "C2"}) {
            CUS = {};
            CUS.CustomerNo = no;
            CUS.LName = std::string("Name ") + no;
            CUS.Customer = CUS.LName;
            ASSERT_EQ(ACCESS_CUSTOMER->Insert(), abc::Level::Benign);
        }
        ACCESS_CUSTOMER->Close();
        ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
        STO = {};
        STO.StockNo = "B3";
        STO.Description = "Item B3";
        STO.Cost = 4;
        STO.Retail = 10;
        STO.Taxable = 1;
        ASSERT_EQ(ACCESS_STOCK->Insert(), abc::Level::Benign);
        ACCESS_STOCK->Close();
        ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
        VEN = {};
        VEN.Vendor = "Acme Supply";
        ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
        ACCESS_VENDOR->Close();
        charge_back_orders(true);
    }
    static void charge_back_orders(bool on) { ASSERT_TRUE(test_posting::charge_back_orders(on)); }

public:
    struct Sale {
        int32_t invoice = 0, line = 0;
    };
    // `q` of B3 sold to `customer` at `price` (what stock does not cover is back-ordered).
    static Sale sell(const std::string& customer, double q, double price = 10) {
        InvoiceRecord d{};
        d.CustomerNo = customer;
        d.LName = "Name " + customer;
        d.SalesmanNo = "boss";
        d.TAXRATE = 0.05;
        DescriptionRecord l{};
        l.StockNo = "B3";
        l.DESCRIPTION = "Item B3";
        l.QUANTITY = q;
        l.PRICE = price;
        l.COST = 4;
        l.TAXABLE = 1;
        std::vector<DescriptionRecord> lines{l};
        Sale s;
        s.invoice = test_posting::post_invoice(d, lines);
        EXPECT_NE(s.invoice, 0);
        s.line = lines.at(0).RECORDNO;
        return s;
    }
    // `q` of B3 ordered and received.
    static void arrive(double q) {
        PurOrderRecord o{};
        o.Vendor = "Acme Supply";
        PurDescriptionRecord l{};
        l.StockNo = "B3";
        l.QUANTITY = q;
        l.COST = 4;
        std::vector<PurDescriptionRecord> lines{l};
        const int32_t order = test_posting::post_order(o, lines);
        ASSERT_NE(order, 0);
        ASSERT_EQ(test_posting::receive(order, {{"B3", q}}), 1);
    }
    // The back-order run for the customer; the invoice it made (0: none).
    static int32_t fill(const std::string& customer) {
        const int32_t made = test_posting::run_back_orders(customer);
        EXPECT_NE(made, 0);
        return made;
    }
    // A line changed as the forms do it: the line form stores it, the invoice form totals and saves.
    static void change_line(const Sale& s, double q, double price) {
        ASSERT_TRUE(test_posting::change_line(s.invoice, s.line, [&](DescriptionRecord& l) {
            l.QUANTITY = q;
            l.PRICE = price;
        }));
    }

protected:
    // The folder as an earlier version stored it: no delivery names a line, no line counts one.
    void as_earlier_version() {
        Db d(dir / "data/Descript.Tps");
        d.exec("UPDATE DESCRIPTION SET BACKORDERLINE = 0, BACKORDERDELIVERED = 0");
    }
    std::vector<DescriptionRecord> lines() { return read_all(DESCRIPTION, DEC); }
    std::vector<std::string> violations() { return invariants::check_folder(dir / "data"); }
    static size_t linked(const std::vector<DescriptionRecord>& ls) {
        return std::count_if(ls.begin(), ls.end(), [](const auto& l) { return l.BACKORDERLINE != 0; });
    }
};

struct BackOrderCase {
    const char* name;
    std::function<void()> sales;  // the clerk's sales and back-order runs
    size_t deliveries;
    bool charged_at_convert = true;  // the setting as convert finds it
};

void PrintTo(const BackOrderCase& c, std::ostream* os) { *os << c.name; }

class ConvertBackOrderCases : public ConvertBackOrders, public ::testing::WithParamInterface<BackOrderCase> {};

// Convert gives each delivery back the line the run named and that line the units it counted:
// the records come out as today's run stored them, the folder checker finds nothing, and a
// second convert changes nothing. Deliveries of today's version are left as they are.
TEST_P(ConvertBackOrderCases, DeliveriesOfAnEarlierVersionNameTheLinesThatChargedTheirUnits) {
    const BackOrderCase& c = GetParam();
    c.sales();
    Run r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("now name the invoice line"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("declarations disagree"), std::string::npos) << r.out;
    const auto made = lines();
    ASSERT_EQ(linked(made), c.deliveries);
    EXPECT_EQ(invariants::describe(violations()), "");

    as_earlier_version();
    const auto older = lines();
    ASSERT_EQ(linked(older), 0u);
    EXPECT_FALSE(violations().empty());
    if (!c.charged_at_convert) charge_back_orders(false);

    r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("earlier version deliver units"), std::string::npos) << r.out;
    if (c.charged_at_convert) {
        EXPECT_NE(r.out.find("  " + std::to_string(c.deliveries) + " back-order invoice line(s) made by an earlier "
                             "version now name the invoice line that charged their units"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(lines(), made);
        EXPECT_EQ(invariants::describe(violations()), "");
    } else {
        EXPECT_EQ(r.out.find("now name the invoice line"), std::string::npos) << r.out;
        EXPECT_EQ(lines(), older);
    }
    const auto converted = lines();
    r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("now name the invoice line"), std::string::npos) << r.out;
    EXPECT_EQ(lines(), converted);
}

using S = ConvertBackOrders;
INSTANTIATE_TEST_SUITE_P(
    Sales, ConvertBackOrderCases,
    ::testing::Values(
        // Five sold of three on hand, the two owed delivered.
        BackOrderCase{"OneDelivery", [] { S::arrive(3), S::sell("C1", 5), S::arrive(2), S::fill("C1"); }, 1},
        // The line raised again after its delivery, and the new back order delivered too.
        BackOrderCase{"TwoDeliveriesOfOneLine",
                      [] {
                          S::arrive(3);
                          const S::Sale s = S::sell("C1", 5);
                          S::arrive(2), S::fill("C1");
                          S::change_line(s, 5, 10);
                          S::arrive(2), S::fill("C1");
                      },
                      2},
        // C2's delivery comes first; C1's line, earlier, charges as many units at the same price.
        BackOrderCase{"TwoCustomersWithTheSameItem",
                      [] {
                          S::sell("C1", 2), S::sell("C2", 2);
                          S::arrive(2), S::fill("C2");
                          S::arrive(2), S::fill("C1");
                      },
                      2},
        // The later, smaller back order is filled first: the earlier line's surplus would take it.
        BackOrderCase{"ASmallerBackOrderFilledFirst",
                      [] {
                          S::sell("C1", 5), S::sell("C1", 3);
                          S::arrive(3), S::fill("C1");
                          S::arrive(5), S::fill("C1");
                      },
                      2},
        // Units no longer charged at once: nothing is linked.
        BackOrderCase{"SettingOff", [] { S::arrive(3), S::sell("C1", 5), S::arrive(2), S::fill("C1"); }, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A delivery whose units no line of its customer, item and price charges (the first invoice's
// price changed since) is named for the clerk and left; the other deliveries are linked.
TEST_F(ConvertBackOrders, ADeliveryNoLineChargesIsReportedAndLeft) {
    arrive(3);
    const Sale first = sell("C1", 5);
    arrive(2);
    const int32_t lone = fill("C1");
    change_line(first, 3, 12);
    sell("C2", 2);
    arrive(2);
    fill("C2");
    ASSERT_EQ(run("convert", "--yes").code, 0);  // the files of today's structure, as convert leaves them
    const auto made = lines();
    as_earlier_version();
    const auto older = lines();

    const std::string warned = "  1 back-order invoice line(s) made by an earlier version deliver units at no money "
                               "that no invoice line of their customer, item and price is found charging (invoice(s) " +
                               std::to_string(lone) + "): ";
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        Run r = run("convert", "--yes");
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find(warned), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("check those invoices by hand"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("now name the invoice line") == std::string::npos, pass == 2) << r.out;
        const auto now = lines();
        ASSERT_EQ(now.size(), older.size());
        EXPECT_EQ(linked(now), 1u);
        for (size_t i = 0; i < now.size(); ++i)
            EXPECT_EQ(now[i], rt::CLIP(now[i].CustomerNo) == "C2" ? made[i] : older[i]) << now[i].RECORDNO;
        // What the checker still finds is that pair's alone.
        for (const auto& v : violations())
            EXPECT_TRUE(v.find("invoice " + std::to_string(first.invoice) + " ") == 0 ||
                        v.find("invoice " + std::to_string(lone) + " ") == 0)
                << v;
    }
}


// A link that cannot be written stops the pass with nothing linked (the line counted before it is
// taken back too), names the file, and the next convert links them.
TEST_F(ConvertBackOrders, ALinkThatCannotBeWrittenLeavesEveryDeliveryAsItWas) {
    arrive(3), sell("C1", 5), arrive(2), fill("C1");
    ASSERT_EQ(run("convert", "--yes").code, 0);
    const auto made = lines();
    as_earlier_version();
    const auto older = lines();
    {
        Db d(dir / "data/Descript.Tps");  // the disk refusing the delivery's record
        d.exec("CREATE TRIGGER refuse BEFORE UPDATE ON DESCRIPTION WHEN NEW.BACKORDERLINE <> OLD.BACKORDERLINE "
               "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    Run r = run("convert", "--yes");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("were left without the lines that charged their units"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("These Data Files could not be converted:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Descript.Tps"), std::string::npos) << r.out;
    EXPECT_EQ(lines(), older);
    {
        Db d(dir / "data/Descript.Tps");
        d.exec("DROP TRIGGER refuse");
    }
    r = run("convert", "--yes");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(lines(), made);
}

}  // namespace
}  // namespace programs_test
