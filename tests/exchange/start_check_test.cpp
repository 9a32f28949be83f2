// What every station's start does to the data folder before anything reads it: a save a killed
// station left half made is rolled back, and a file of documents lost while the program was
// closed is told of and numbered past the numbers other files name.
#include <atomic>
#include <filesystem>

#include "data/routines/startup.h"
#include "routines/exchange/start_check.h"
#include "tests/exchange/fixture.h"
#include "tests/support/posting.h"

using namespace exchange_test;

namespace {

class StartCheck : public ExchangeFixture {
protected:
    // The start's check as each station runs it, on a thread of its own; the messages it showed.
    std::vector<std::string> start_check(int messages) {
        ui->clear_messages();
        for (int i = 0; i < messages; ++i) ui->expect_message("Excuse me...", rt::Button::Ok);
        bool usable = false;
        rt::START([&] { usable = routines::run_folder_check(); });
        EXPECT_TRUE(finished());
        EXPECT_TRUE(usable);
        std::vector<std::string> out;
        for (const auto& m : ui->messages()) out.push_back(m.request.text);
        return out;
    }
};

// A file of numbered documents removed, or emptied to nothing, while the program was closed:
// the start says so for the supervisor, and the next document takes a number past those the
// ledger, lines and memos still name, never one of a lost document.
TEST_F(StartCheck, DocumentsLostWhileClosedAreToldOfAndNumberedPast) {
    add_customer("C1", "Smith");
    ASSERT_EQ(ACCESS_VENDOR->Open(), Level::Benign);
    VEN = {};
    VEN.Vendor = "Acme";
    ASSERT_EQ(ACCESS_VENDOR->Insert(), Level::Benign);
    ACCESS_VENDOR->Close();
    auto invoice = [] {
        InvoiceRecord doc{};
        doc.CustomerNo = "C1";
        std::vector<DescriptionRecord> lines(1);
        lines[0].DESCRIPTION = "Service";
        lines[0].QUANTITY = 1;
        lines[0].PRICE = 20;
        const int32_t no = test_posting::post_invoice(doc, lines);
        return no && test_posting::post_payment(no, "C1", 5) ? no : 0;
    };
    auto memo = [] {
        CreditRecord m{};
        m.CustomerNo = "C1";
        std::vector<CrscriptionRecord> lines(1);
        lines[0].DESCRIPTION = "Returned";
        lines[0].QUANTITY = 1;
        lines[0].PRICE = 3;
        return test_posting::post_memo(m, lines);
    };
    auto order = [] {
        PurOrderRecord o{};
        o.Vendor = "Acme";
        std::vector<PurDescriptionRecord> lines(1);
        lines[0].StockNo = "P1";
        lines[0].QUANTITY = 2;
        lines[0].COST = 4;
        return test_posting::post_order(o, lines);
    };
    enum class Loss { Removed, EmptiedToNothing };
    const struct {
        const char* file;
        const char* documents;
        int32_t (*post)();
        int32_t (*reserve)();
        Loss loss;
    } cases[] = {
        {"Invoice.Tps", "invoices", +invoice, test_posting::reserve_invoice, Loss::Removed},
        {"Invoice.Tps", "invoices", +invoice, test_posting::reserve_invoice, Loss::EmptiedToNothing},
        {"Credit.Tps", "credit memos", +memo, test_posting::reserve_memo, Loss::Removed},
        {"Purorder.Tps", "purchase orders", +order, test_posting::reserve_order, Loss::Removed},
    };
    // Nothing lost: the start says nothing.
    ASSERT_NE(invoice(), 0);
    EXPECT_EQ(start_check(0), std::vector<std::string>{});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.loss == Loss::Removed ? " removed" : " emptied"));
        int32_t last = 0;
        for (int i = 0; i < 2; ++i) ASSERT_NE(last = c.post(), 0);
        const stdfs::path file = stdfs::path("data") / c.file;
        ASSERT_TRUE(stdfs::exists(file));
        if (c.loss == Loss::Removed) stdfs::remove(file);
        else stdfs::resize_file(file, 0);
        const auto shown = start_check(1);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("data/" + std::string(c.file) + " holds no " + c.documents), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("up to number " + std::to_string(last)), std::string::npos) << shown[0];
        EXPECT_EQ(c.reserve(), last + 1);
        // Told once: the numbers are safe from then on.
        EXPECT_EQ(start_check(0), std::vector<std::string>{});
    }
}

// A station killed in the middle of a save leaves the changed pages in the file and the old ones
// in its journal. The start rolls it back before anything reads or copies the file: afterwards
// no journal is left, and the file read alone holds what it held before the save.
TEST_F(StartCheck, TheStartRollsBackASaveAKilledStationLeftHalfMade) {
    for (int i = 0; i < 300; ++i) add_customer("C" + std::to_string(i), "Before");
    write_file("half.py", R"(import sqlite3, os
c = sqlite3.connect('data/Customer.Tps', isolation_level=None)
c.execute('PRAGMA cache_size=2')
c.execute('BEGIN')
c.execute("UPDATE CUSTOMER SET LName = 'Half'")
os._exit(0)
)");
    write_file("names.py", R"(import sqlite3, shutil
shutil.copy('data/Customer.Tps', 'alone.Tps')
c = sqlite3.connect('alone.Tps')
print(sorted(set(r[0] for r in c.execute('SELECT LName FROM CUSTOMER'))))
)");
    int status = 0;
    run("python3 half.py", &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(stdfs::exists("data/Customer.Tps-journal"));
    ASSERT_NE(run("python3 names.py"), "['Before']\n") << "the save reached the file before it was killed";
    start_check(0);
    EXPECT_FALSE(stdfs::exists("data/Customer.Tps-journal"));
    EXPECT_EQ(run("python3 names.py"), "['Before']\n");
}

// Behind the log-in (the menu program's start), the check hands its work past the users store to
// a thread of its own and returns at once; what that work finds is still told, and waiting for
// it holds until the message is answered. A folder not set up yet is checked whole in place, so
// that the first-run program that sets it up opens no file while the check does.
TEST_F(StartCheck, BehindTheLogInWhatTheWorkFindsIsToldBeforeItEnds) {
    namespace check = exchange::start_check;
    // Not a database: it cannot be opened to roll back what a stopped station left.
    write_file("data/Memos.Tps", std::string(4096, 'x'));
    ui->clear_messages();
    std::atomic<bool> returned{false}, waited{false};
    bool usable = false;
    check::set_behind_log_in(true);
    rt::START([&] {
        usable = routines::run_folder_check();
        returned = true;
        check::wait_done();
        waited = true;
    });
    const auto box = ui->wait_message("Excuse me...");
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find("data/Memos.Tps"), std::string::npos) << box->text;
    EXPECT_TRUE(ui->wait_for([&] { return returned.load(); }));
    EXPECT_TRUE(check::running());
    EXPECT_FALSE(waited);
    ASSERT_TRUE(ui->answer("Excuse me...", rt::Button::Ok));
    EXPECT_TRUE(finished());
    EXPECT_TRUE(usable);
    EXPECT_TRUE(waited);
    EXPECT_FALSE(check::running());

    stdfs::remove("data/SetUp.Tps");
    ui->clear_messages();
    ui->expect_message("Excuse me...", rt::Button::Ok);
    rt::START([&] {
        usable = routines::run_folder_check();
        returned = !check::running();
    });
    EXPECT_TRUE(finished());
    EXPECT_TRUE(returned) << "a folder not set up was checked behind the log-in";
    EXPECT_EQ(ui->messages().size(), 1u);
    check::set_behind_log_in(false);
    stdfs::remove("data/Memos.Tps");
}

}  // namespace
