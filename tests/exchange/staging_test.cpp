// A backup's copies of one moment lie beside its archive while it runs (a full copy of every
// data file): they go when it ends, and a backup killed with them leaves them only until the
// next backup starts; a backup still running keeps its own.
#include <set>

#include "routines/exchange/archive.h"
#include "tests/exchange/fixture.h"
#include "tests/exchange/whole_folder_kill.h"

using namespace exchange_test;

namespace {

class BackupStaging : public ExchangeFixture {
protected:
    static std::set<std::string> staging() {
        std::set<std::string> out;
        for (const auto& n : folder_names("out"))
            if (n.starts_with(".backup-")) out.insert(n);
        return out;
    }
};

TEST_F(BackupStaging, AKilledBackupsCopiesGoAtTheNextBackupAndALiveOnesStay) {
    using whole_folder_kill::Job;
    for (int i = 0; i < 5; ++i) add_customer("C" + std::to_string(i), "Name " + std::to_string(i));
    stdfs::create_directories("out");
    // Killed once its copies were made: they stay for now.
    ASSERT_TRUE(whole_folder_kill::run_and_kill({.kind = Job::Kind::Backup, .archive = "out/first.zip", .stop_after = 0}, 0));
    const auto killed = staging();
    ASSERT_EQ(killed.size(), 1u);
    // Copies an earlier version left, without an owner to ask: gone once an hour old, not before.
    for (const char* name : {"out/.backup-a1b2c3", "out/.backup-d4e5f6"}) {
        stdfs::create_directories(name);
        write_file(stdfs::path(name) / "Customer.Tps", "left behind");
    }
    stdfs::last_write_time("out/.backup-a1b2c3", stdfs::file_time_type::clock::now() - std::chrono::hours(2));
    stdfs::last_write_time("out/.backup-d4e5f6", stdfs::file_time_type::clock::now() - std::chrono::minutes(10));
    // A backup stopped at the same point but alive while another one runs: its copies stay,
    // those of the dead ones go.
    std::set<std::string> live;
    ASSERT_TRUE(whole_folder_kill::run_and_kill(
        {.kind = Job::Kind::Backup, .archive = "out/second.zip", .stop_after = 0}, 0, [&] {
            auto now = staging();
            for (const auto& n : killed) now.erase(n);
            now.erase(".backup-a1b2c3");
            now.erase(".backup-d4e5f6");
            ASSERT_EQ(now.size(), 1u);
            live = now;
            std::string error;
            EXPECT_EQ(exchange::archive::write_data_archive("out/third.zip", error), 0) << error;
            live.insert(".backup-d4e5f6");
            EXPECT_EQ(staging(), live);
        }));
    ASSERT_EQ(staging(), live);
    stdfs::remove_all("out/.backup-d4e5f6");
    std::string error;
    ASSERT_EQ(exchange::archive::write_data_archive("out/fourth.zip", error), 0) << error;
    EXPECT_TRUE(staging().empty());
    EXPECT_EQ(folder_names("out"), (std::vector<std::string>{"fourth.zip", "third.zip"}));
    exchange::archive::RestorePlan plan;
    EXPECT_EQ(exchange::archive::plan_restore("out/fourth.zip", plan, error), 0) << error;
}

}  // namespace
