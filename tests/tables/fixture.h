#pragma once
// A data folder of the test's own, the library started against the process's settings object
// (reading a file of the test's own), a supervisor logged in, and a headless presenter. Tests
// run one after another in one process as well as each in a process of its own.
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "platform/abc/window/window_manager.h"
#include "platform/access/access.h"
#include "platform/rt/procedures.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/events.h"
#include "platform/rt/ui/headless/headless.h"
#include "postings/posting.h"
#include "tables/frame/calls.h"
#include "tables/frame/startup.h"
#include "tests/support/posting.h"

namespace tables_test {

// A procedure started by name counted instead of run, while the object lives (the registry is
// the process's: what was registered before comes back). It keeps the menu entry and the access
// key of the procedure it stands for, so the gate judges it alike.
class StandIn {
public:
    explicit StandIn(const std::string& name) : name_(name) {
        rt::ProcedureInfo info{name, "", "", [this] { ++runs; }};
        if (const rt::ProcedureInfo* p = rt::find_procedure(name)) {
            saved_ = *p;
            info.menu = p->menu;
            info.caption = p->caption;
            info.access_key = p->access_key;
        }
        rt::register_procedure(std::move(info));
    }
    ~StandIn() {
        if (saved_) {
            rt::register_procedure(*saved_);
        } else {
            std::string n = name_;
            rt::register_procedure({n, "", "", [n] { tables::not_available(n); }});
        }
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    std::atomic<int> runs{0};

private:
    std::string name_;
    std::optional<rt::ProcedureInfo> saved_;
};

struct Customer {
    std::string no, last, first = {}, company = {};
    double balance = 0;  // posted as an initial balance
    std::string state = {}, county = {}, email = {}, web = {};
};

class TablesFixture : public ::testing::Test {
protected:
    static abc::INIClass& process_settings() {
        static abc::INIClass ini;
        static bool once = [] {
            ini.Init((std::filesystem::current_path() / ("settings_" + std::to_string(::getpid()) + ".ini")).string(),
                     abc::INIClass::NVD_INI);
            return true;
        }();
        (void)once;
        return ini;
    }

    void SetUp() override {
        home_ = std::filesystem::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = home_ / (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "data");
        std::filesystem::current_path(dir_);
        ASSERT_GE(sodium_init(), 0);
        security::set_hash_cost(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
        make_setup();
        // One settings object for the process (the library keeps the first it is given), a file
        // of the test's own, so that no remembered tab or size carries over from another test.
        process_settings().Init((dir_ / "settings.ini").string(), abc::INIClass::NVD_INI);
        TABLES_INIT(nullptr, &process_settings());
        security::ds_SetPath(".\\data");
        security::set_key_file((dir_ / "stations.key").string());
        security::ds_Logout(0);
        ASSERT_EQ(security::ds_CreSec(), 0);
        // As on a first start: the supervisor is set up before the folder holds any records.
        ASSERT_TRUE(security::create_supervisor("boss", "Boss", "boss-password"));
        add_boss_rep();
        if (use_headless()) ui = rt::ui::headless::install();
    }
    // Tests that show windows through another presenter install it themselves.
    virtual bool use_headless() const { return true; }

    void TearDown() override {
        if (ui) {
            for (const auto& m : ui->messages())
                std::fprintf(stderr, "message: %s: %s\n", m.request.caption.c_str(), m.request.text.c_str());
            for (auto& s : ui->windows()) rt::ui::headless::Driven(ui.get(), s->id).close();
            EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
            rt::ui::set_presenter(nullptr);
        }
        security::ds_Logout(0);
        // The access library keeps its folder by name: another name makes the next test's
        // ".\data" open that test's own users.
        security::ds_SetPath((home_ / "no-users").string());
        std::filesystem::current_path(home_);
    }

    // The setup record (tax system and list settings) and the running totals.
    void make_setup(const std::string& tax = "United States (TAX)", uint8_t red_lines = 1) {
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET = {};
        SET.RECORDNO = 1;
        if (ACCESS_SETUP->TryFetch(SET_RecordNo_Key) != abc::Level::Benign) {
            SET = {};
            SET.RECORDNO = 1;
            ACCESS_SETUP->Insert();
        }
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        SET.DISPLAYTAXTYPE = tax;
        SET.REDLINECUSTOMER = red_lines;
        SET.SETSCROLLBAR = 1;
        SET.CURRENCYSYMBOL = "$";
        SET.PRICE1 = "Retail";
        SET.PRICE2 = "Dealer";
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
        ASSERT_TRUE(totals::ensure_records());
    }

    // The supervisor's sales-representative record (new customers take the operator's).
    void add_boss_rep() {
        ASSERT_EQ(ACCESS_SALESMAN->Open(), abc::Level::Benign);
        SAL = {};
        SAL.SalesNo = "boss";
        if (ACCESS_SALESMAN->TryFetch(SAL_SalesmanNo_Key) != abc::Level::Benign) {
            SAL = {};
            SAL.SalesNo = "boss";
            SAL.Salesman = "Bess Boss";
            ASSERT_EQ(ACCESS_SALESMAN->Insert(), abc::Level::Benign);
        }
        ACCESS_SALESMAN->Close();
    }

    void add_customers(const std::vector<Customer>& list) {
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
        rt::file::STREAM(ACCESS_CUSTOMER->file());  // one commit for the lot
        for (const auto& c : list) {
            CUS = {};
            CUS.CustomerNo = c.no;
            CUS.LName = c.last;
            CUS.FName = c.first;
            CUS.Customer = c.first.empty() ? c.last : c.last + ", " + c.first;
            CUS.Company = c.company;
            CUS.State = c.state;
            CUS.County = c.county;
            CUS.EmailAddress = c.email;
            CUS.WEBSITEADDRESS = c.web;
            ASSERT_EQ(ACCESS_CUSTOMER->Insert(), abc::Level::Benign);
        }
        rt::file::FLUSH(ACCESS_CUSTOMER->file());
        ACCESS_CUSTOMER->Close();
        store_count(totals::CustomerCount, data::FileId::CUSTOMER);
        // A balance is the ledger's: an initial balance row posted as the payment form posts it.
        for (const auto& c : list)
            if (c.balance != 0) {
                ASSERT_TRUE(test_posting::post_initial_balance(c.no, c.balance)) << "balance of " << c.no;
            }
    }

    // The running total that counts the file's records, as the file's form keeps it.
    static void store_count(int totals_record, data::FileId counted) {
        auto* file = data::access(counted);
        ASSERT_EQ(file->Open(), abc::Level::Benign);
        ASSERT_EQ(ACCESS_TOTALINV->Open(), abc::Level::Benign);
        const auto f = postings::store_count(totals_record, counted);
        EXPECT_FALSE(f) << f->text;
        ACCESS_TOTALINV->Close();
        file->Close();
    }

    // A user of the level "user" holding `mask` for `key`, logged in instead of the supervisor.
    void log_in_user(const std::string& key, uint32_t mask) {
        int32_t n = security::add_user("ann", "Ann", "Archer", "ann-password", security::LevelUser);
        ASSERT_NE(n, 0);
        ASSERT_TRUE(security::ds_SetAccessEx(0, n, mask, key));
        security::ds_Logout(0);
        ASSERT_TRUE(security::login("ann", "ann-password"));
    }

    std::filesystem::path home_, dir_;
    std::shared_ptr<rt::ui::headless::Headless> ui;
};

}  // namespace tables_test
