// The process the kill tests start and kill (whole_folder_kill.h): skipped when run any other way.
#include <gtest/gtest.h>

#include "tests/exchange/whole_folder_kill.h"

TEST(WholeFolderKill, Worker) {
    if (!whole_folder_kill::is_worker()) GTEST_SKIP() << "started by the closeout and restore kill tests";
    ASSERT_EQ(whole_folder_kill::worker_main(), 0) << "the job was not understood";
}
