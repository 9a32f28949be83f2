// Backups taken while another station saves invoices: each archive, restored into a folder of
// its own, is one moment of the whole folder (every file whole, the folder's invariants held, the
// running total counting the invoices there). BACKUP_LOAD_BACKUPS sets how many (25).
#include "data/dictionary/totals.h"
#include "routines/exchange/archive.h"
#include "tests/exchange/backup_load.h"
#include "tests/exchange/fixture.h"

using namespace exchange_test;

namespace {

class BackupUnderLoad : public ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        ASSERT_TRUE(totals::ensure_records());
        add_customer("C1", "Smith");
    }
};

// The station that saves while the backups run, in a process of its own.
TEST(BackupStation, Worker) {
    if (!backup_load::is_station()) GTEST_SKIP() << "started by BackupUnderLoad.EveryArchiveIsOneMomentOfTheWholeFolder";
    backup_load::station_main();
}

TEST_F(BackupUnderLoad, EveryArchiveIsOneMomentOfTheWholeFolder) {
    const int backups = backup_load::backups_from_env(25);
    const pid_t station = backup_load::start_station();
    ASSERT_GT(station, 0);
    std::vector<std::string> problems;
    int posted_seen = 0;
    for (int i = 0; i < backups; ++i) {
        const std::string zip = (dir_ / ("b" + std::to_string(i) + ".zip")).string();
        std::string error;
        ASSERT_EQ(exchange::archive::write_data_archive(zip, error), 0) << "backup " << i << ": " << error;
        const auto found = backup_load::restore_and_check(zip, dir_ / ("r" + std::to_string(i)));
        if (!found.problem.empty()) problems.push_back("backup " + std::to_string(i) + ": " + found.problem);
        posted_seen = std::max(posted_seen, found.invoices);
        std::filesystem::remove(zip);
    }
    // The station saved all along: none of its saves was refused while the backups held it.
    EXPECT_TRUE(backup_load::stop_station(station));
    EXPECT_TRUE(problems.empty()) << problems.size() << " of " << backups << ", first: " << problems.front();
    // The station did post meanwhile: the archives are not all of an idle folder.
    EXPECT_GT(posted_seen, 5);
}

}  // namespace
