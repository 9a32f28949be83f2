#pragma once
// A data folder of the test's own with the company setup, the library started on a settings
// file of the test's own, the supervisor logged in (the utilities are theirs), and a headless
// presenter to drive the windows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "data/routines/startup.h"
#include "platform/abc/ini/ini.h"
#include "platform/abc/window/window_manager.h"
#include "platform/access/access.h"
#include "platform/rt/error.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "postings/posting.h"
#include "routines/exchange/procedures.h"

namespace exchange_test {

namespace stdfs = std::filesystem;
using abc::Level;

inline void write_file(const stdfs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}
inline std::string read_file(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The files of a folder with what they hold, in order of their names.
inline std::vector<std::pair<std::string, std::string>> folder_contents(const stdfs::path& folder) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : stdfs::directory_iterator(folder))
        out.emplace_back(e.path().filename().string(), e.is_symlink() ? "-> " + stdfs::read_symlink(e).string()
                                                                       : read_file(e.path()));
    std::sort(out.begin(), out.end());
    return out;
}

// The names in a folder, in order.
inline std::vector<std::string> folder_names(const stdfs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : stdfs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Where no backup or export may write: into the data folder by any spelling (case, "..", an
// absolute path, a linked folder), onto a link to a data file, or onto a name the restore takes
// for a data file. Makes the folder "elsewhere" with its links and the link "datalink" to the
// data folder in the working folder `dir`.
inline std::vector<std::string> refused_targets(const stdfs::path& dir) {
    stdfs::create_directories(dir / "elsewhere");
    stdfs::create_directory_symlink(dir / "data", dir / "datalink");
    stdfs::create_symlink(dir / "data" / "Stock.Tps", dir / "elsewhere" / "stock.zip");
    stdfs::create_symlink(dir / "data" / "Access.Tps", dir / "elsewhere" / "users.csv");
    return {"data/Stock.Tps",          "data/stock.tps",         "data/Access.Tps",
            "DATA/access.tps",         "data/out.zip",           "elsewhere/../data/b.zip",
            "./data/b.zip",            "datalink/b.zip",         (dir / "data" / "abs.zip").string(),
            "elsewhere/stock.zip",     "elsewhere/users.csv",    "elsewhere/Customer.Tps",
            "elsewhere/ACCESS.TPS"};
}

class ExchangeFixture : public ::testing::Test {
protected:
    static abc::INIClass& process_settings() {
        static abc::INIClass ini;
        return ini;
    }

    void SetUp() override {
        home_ = stdfs::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = home_ / (std::string(info->test_suite_name()) + "." + info->name());
        stdfs::remove_all(dir_);
        stdfs::create_directories(dir_ / "data");
        stdfs::current_path(dir_);
        ASSERT_EQ(ACCESS_SETUP->Open(), Level::Benign);
        SET = {};
        SET.RECORDNO = 1;
        SET.SETSCROLLBAR = 1;
        ASSERT_EQ(ACCESS_SETUP->Insert(), Level::Benign);
        ACCESS_SETUP->Close();
        process_settings().Init((dir_ / "settings.ini").string(), abc::INIClass::NVD_INI);
        ROUTINES_INIT(nullptr, &process_settings());
        security::set_hash_cost(1, 8192);  // the cheapest hashing: tests log in often
        security::ds_SetPath(".\\data");
        security::set_key_file((std::filesystem::current_path() / "stations.key").string());
        security::ds_Logout(0);
        ASSERT_EQ(security::ds_CreSec(), 0);
        ASSERT_TRUE(security::create_supervisor("boss", "Boss", "boss-password"));
        ui = rt::ui::headless::install();
    }

    void TearDown() override {
        for (auto& s : ui->windows()) rt::ui::headless::Driven(ui.get(), s->id).close();
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        rt::ui::set_presenter(nullptr);
        security::ds_Logout(0);
        // The access library keeps its folder by name: another name makes the next test's
        // ".\data" open that test's own users.
        security::ds_SetPath((home_ / "no-users").string());
        stdfs::current_path(home_);
    }

    // Runs a window procedure on a thread of its own, as the menu does.
    void start(void (*proc)()) {
        rt::START([this, proc] {
            proc();
            response = GLOBALRESPONSE;
        });
    }
    bool finished() { return rt::wait_all_threads(std::chrono::seconds(30)); }

    // Output of a command (run without a shell's help where the test builds no text from data).
    static std::string run(const std::string& command, int* status = nullptr) {
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        if (!p) return out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int st = pclose(p);
        if (status) *status = st;
        return out;
    }

    void add_customer(const std::string& no, const std::string& last, double balance = 0) {
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), Level::Benign);
        CUS = {};
        CUS.CustomerNo = no;
        CUS.LName = last;
        CUS.Balance = balance;
        ASSERT_EQ(ACCESS_CUSTOMER->Insert(), Level::Benign);
        ACCESS_CUSTOMER->Close();
        count_records(totals::CustomerCount, data::FileId::CUSTOMER);
    }

    void add_vendor(const std::string& name) {
        ASSERT_EQ(ACCESS_VENDOR->Open(), Level::Benign);
        VEN = {};
        VEN.Vendor = name;
        ASSERT_EQ(ACCESS_VENDOR->Insert(), Level::Benign);
        ACCESS_VENDOR->Close();
        count_records(totals::VendorCount, data::FileId::VENDOR);
    }

    // The running total that counts the file's records, as the file's form keeps it.
    static void count_records(int totals_record, data::FileId counted) {
        auto* file = data::access(counted);
        ASSERT_EQ(file->Open(), Level::Benign);
        ASSERT_EQ(ACCESS_TOTALINV->Open(), Level::Benign);
        const auto f = postings::store_count(totals_record, counted);
        EXPECT_FALSE(f) << f->text;
        ACCESS_TOTALINV->Close();
        file->Close();
    }

    std::shared_ptr<rt::ui::headless::Headless> ui;
    stdfs::path home_, dir_;
    int response = 0;
};

}  // namespace exchange_test
