#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/upgrade/kit.h"
#include "tests/programs/support.h"
#include "tests/support/fresh_process.h"

namespace programs_test {
namespace {

std::string sql_text(const std::filesystem::path& p, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_stmt* s = nullptr;
    std::string out;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        if (sqlite3_column_text(s, 0)) out += std::string(out.empty() ? "" : ",") + reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

class Kit : public Folder {
protected:
    std::filesystem::path customers;

    void SetUp() override {
        Folder::SetUp();
        upgrade::reset();
        std::filesystem::create_directories("data");
        customers = dir / "data/Customer.Tps";
    }
    void TearDown() override {
        fs::CLOSE(CUSTOMER);
        Folder::TearDown();
    }
    // A customer file of an earlier release: version 100, fewer fields, the shipping method under
    // its former name, and a field since dropped.
    void older_customers() {
        sql_text(customers,
                 "CREATE TABLE CUSTOMER (rt_id INTEGER PRIMARY KEY, rt_ver INTEGER NOT NULL DEFAULT 1, "
                 "RECORDNO INTEGER NOT NULL DEFAULT 0, CustomerNo TEXT NOT NULL DEFAULT '', DisplayShipping TEXT NOT "
                 "NULL DEFAULT '', Fax2 TEXT NOT NULL DEFAULT '')");
        sql_text(customers, "INSERT INTO CUSTOMER (RECORDNO, CustomerNo, DisplayShipping, Fax2) VALUES "
                            "(1, 'C1', 'UPS Air', '555'), (2, 'C2', 'USPS', '')");
        sql_text(customers, "PRAGMA user_version=100");
    }
};

TEST_F(Kit, DeclarationsMustAgreeWithTheFiles) {
    EXPECT_TRUE(upgrade::ds_UsingFile(CUSTOMER_DECL, "Customer", "CUS", 123));
    EXPECT_TRUE(upgrade::ds_AlternateFieldName("CUS:ShippingMethod", "Cus:DisplayShipping"));
    EXPECT_FALSE(upgrade::ds_AlternateFieldName("CUS:LName", "Cus:Surname"));
    EXPECT_EQ(upgrade::declared_version(CUSTOMER_DECL), 123);
    EXPECT_FALSE(upgrade::ds_UsingFile(VENDOR_DECL, "Vendor", "VEN", 56));
    EXPECT_FALSE(upgrade::ds_UsingFile(VENDOR_DECL, "Vendors", "VEN", 57));
    EXPECT_EQ(upgrade::declared_version(VENDOR_DECL), 0);
}

TEST_F(Kit, GuardedOpenLooksAtTheStoredFileFirst) {
    // Missing, with creation switched off: not created.
    upgrade::ds_SetOption("SPCreate", 0);
    EXPECT_EQ(upgrade::ds_FileOpen(CUSTOMER, fs::mode::Shared), rt::err::FileNotFound);
    EXPECT_FALSE(std::filesystem::exists(customers));
    upgrade::ds_SetOption("spcreate", 1);

    // A file of a newer structure is left as it is.
    ASSERT_EQ(upgrade::ds_FileOpen(CUSTOMER, fs::mode::Shared), 0);
    fs::CLOSE(CUSTOMER);
    sql_text(customers, "PRAGMA user_version=200");
    EXPECT_EQ(upgrade::ds_FileOpen(CUSTOMER, fs::mode::Shared), rt::err::InvalidRecordDecl);
    EXPECT_FALSE(CUSTOMER.is_open());
    EXPECT_EQ(sql_text(customers, "PRAGMA user_version"), "200");

    // Something that is no data file.
    std::filesystem::remove(customers);
    { std::ofstream(customers) << "not a data file at all, just text"; }
    EXPECT_EQ(upgrade::ds_FileOpen(CUSTOMER, fs::mode::Shared), rt::err::InvalidDataFile);
    EXPECT_EQ(upgrade::ds_MakeTPE(CUSTOMER), "2");
    std::filesystem::remove(customers);
    EXPECT_EQ(upgrade::ds_MakeTPE(CUSTOMER), "1");
}

// The process of the test below, started afresh (the test's process may have threads, whose
// locks a fork would inherit held): a save left half made in the file, and the process killed.
TEST(KitHalfSave, Worker) {
    if (!fresh_process::worker_for("KitHalfSave.Worker"))
        GTEST_SKIP() << "started by Kit.GuardedOpenRollsBackASaveLeftHalfMade";
    // Pages of the save reach the file before its end: the journal is needed to undo them.
    sqlite3* db = nullptr;
    sqlite3_open(fresh_process::var("KIT_HALF_SAVE_FILE").c_str(), &db);
    sqlite3_exec(db, "PRAGMA cache_size=1; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < 2000; ++i)
        sqlite3_exec(db, ("INSERT INTO CUSTOMER (CustomerNo, LName) VALUES ('K" + std::to_string(i) + "', '" +
                          std::string(200, 'x') + "')").c_str(),
                     nullptr, nullptr, nullptr);
    ::kill(::getpid(), SIGKILL);
}

// A save a killed process left half made in the file (its rollback journal beside it): the
// guarded open rolls it back and opens the file as it was before that save.
TEST_F(Kit, GuardedOpenRollsBackASaveLeftHalfMade) {
    ASSERT_EQ(upgrade::ds_FileOpen(CUSTOMER, fs::mode::Shared), 0);
    CUS = {};
    CUS.CustomerNo = "C1";
    fs::ADD(CUSTOMER);
    ASSERT_EQ(rt::ERRORCODE(), 0);
    fs::CLOSE(CUSTOMER);
    const auto child = fresh_process::start_worker("KitHalfSave.Worker", {"KIT_HALF_SAVE_FILE=" + customers.string()});
    ASSERT_GT(child.pid, 0);
    ::close(child.from);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(std::filesystem::file_size(customers.string() + "-journal"), 0u);
    ASSERT_EQ(upgrade::ds_FileOpen(CUSTOMER, fs::mode::Shared), 0) << rt::ERROR();
    EXPECT_EQ(fs::RECORDS(CUSTOMER), 1);
    fs::CLOSE(CUSTOMER);
}

TEST_F(Kit, ReadOnlyOpenOfAnOlderFileUpgradesItFirst) {
    older_customers();
    ASSERT_EQ(upgrade::ds_FileOpen(CUSTOMER, fs::mode::ReadOnly | fs::mode::DenyNone), 0) << rt::ERROR();
    EXPECT_EQ(CUSTOMER.open_mode(), fs::mode::ReadOnly | fs::mode::DenyNone);
    CUS = {};
    CUS.CustomerNo = "C1";
    fs::GET(CUSTOMER, CUS_CustomerNo_Key);
    ASSERT_EQ(rt::ERRORCODE(), 0);
    EXPECT_EQ(CUS.SHIPPINGMETHOD, "UPS Air");
    fs::CLOSE(CUSTOMER);
    EXPECT_EQ(sql_text(customers, "PRAGMA user_version"), "123");
    auto done = upgrade::upgrades_done();
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back().file, "Customer");
    EXPECT_EQ(done.back().from, 100);
    EXPECT_EQ(done.back().to, 123);
}

TEST_F(Kit, CopyIntoAFreshFileKeepsEveryRecord) {
    older_customers();
    EXPECT_EQ(upgrade::ds_UpGradeFileEx(CUSTOMER, 1), 0) << rt::ERROR();
    EXPECT_EQ(sql_text(customers, "SELECT name FROM pragma_table_info('CUSTOMER') WHERE name='Fax2'"), "");
    EXPECT_EQ(sql_text(customers, "SELECT CustomerNo || ':' || SHIPPINGMETHOD FROM CUSTOMER ORDER BY RECORDNO"),
              "C1:UPS Air,C2:USPS");
    EXPECT_EQ(sql_text(customers, "PRAGMA user_version"), "123");
    EXPECT_FALSE(std::filesystem::exists(dir / "data/Customer.Tps.upg"));

    // An open file is not copied.
    fs::OPEN(CUSTOMER);
    EXPECT_EQ(upgrade::ds_UpGradeFileEx(CUSTOMER, 1), rt::err::FileAlreadyOpen);
    fs::CLOSE(CUSTOMER);
    EXPECT_EQ(read_all(CUSTOMER, CUS).size(), 2u);
}

TEST_F(Kit, ExampleFileHasTheStructureAndNoRecords) {
    older_customers();
    std::string name = upgrade::ds_MakeTPE(CUSTOMER);
    ASSERT_EQ(std::filesystem::path(name).filename(), "Customer.tpe");
    EXPECT_EQ(sql_text(name, "SELECT count(*) FROM CUSTOMER"), "0");
    EXPECT_EQ(sql_text(name, "PRAGMA user_version"), "123");
    // The file itself is untouched.
    EXPECT_EQ(sql_text(customers, "PRAGMA user_version"), "100");
}

}  // namespace
}  // namespace programs_test
