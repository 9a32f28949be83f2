#pragma once
// The walk's firm in a folder of the test's own, made once through the master files' forms'
// writes and kept as a template: every walk (and every replay while a failing one is cut down)
// starts from a fresh copy of it.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/invariants/walk.h"
#include "tests/tables/fixture.h"

namespace invariants_test {

class WalkFirm : public tables_test::TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        std::vector<tables_test::Customer> list;
        for (const auto& c : walk::Firm::customers()) list.push_back({c, "Last " + c});
        add_customers(list);
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
        CUS = {};
        CUS.CustomerNo = "C2";
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.CreditLimit = 750;
        CUS.CreditLeft = 750;
        ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
        // Back-ordered units are charged on the invoice that records them.
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET = {};
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        SET.ADDBACKORDERPRICE = 1;
        SET.FINANCECHARGE = walk::Firm::kFinanceCharge;
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
        auto item = [](const std::string& no, double on_hand, bool serials, bool untracked) {
            STO = {};
            STO.StockNo = no;
            STO.PartNo = "P-" + no;
            STO.Description = "Item " + no;
            STO.AmountInStock = on_hand;
            STO.Cost = 4;
            STO.Retail = 10;
            STO.Taxable = 1;
            STO.SerialNoHistory = serials;
            STO.DoNotTrackStock = untracked;
            if (no == walk::Firm::kKit) STO.SPECIALITEM = "S";
            ASSERT_TRUE(test_posting::add_stock_item(STO)) << rt::ERROR();
        };
        for (const auto& [no, on_hand] : walk::Firm::items()) item(no, on_hand, false, no == "NT");
        item("SER", 0, true, false);  // its numbers, added next, give its on hand
        for (const auto& s : walk::Firm::serials()) ASSERT_TRUE(test_posting::add_serial("SER", s)) << rt::ERROR();
        ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
        VEN = {};
        VEN.Vendor = walk::Firm::kVendor;
        VEN.AccountNo = "AC-1";
        ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
        ACCESS_VENDOR->Close();
        store_count(totals::VendorCount, data::FileId::VENDOR);
        // The walk writes thousands of transactions: in memory where the machine has it (each
        // commit's syncs cost nothing there), else beside the test's own folder.
        work_ = dir_;
        if (std::filesystem::is_directory("/dev/shm")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string("walk-") + std::to_string(::getpid()) + "-" + info->name();
            for (char& c : name)
                if (c == '/') c = '-';
            work_ = std::filesystem::path("/dev/shm") / name;
            std::filesystem::remove_all(work_);
            std::filesystem::create_directories(work_);
            std::filesystem::copy(dir_ / "data", work_ / "data", std::filesystem::copy_options::recursive);
            std::filesystem::current_path(work_);
        }
        template_ = work_ / "template";
        std::filesystem::copy(data(), template_, std::filesystem::copy_options::recursive);
        // The copy names no station: this process's entry, copied with its fresh heartbeat and
        // no lock behind it, would read as a station whose locks the share does not pass.
        std::filesystem::remove_all(template_ / "stations");
    }
    void TearDown() override {
        std::filesystem::current_path(dir_);
        if (work_ != dir_) std::filesystem::remove_all(work_);
        TablesFixture::TearDown();
    }

    std::filesystem::path data() const { return work_ / "data"; }
    // The folder as the firm began.
    void reset() {
        std::filesystem::remove_all(data());
        std::filesystem::copy(template_, data(), std::filesystem::copy_options::recursive);
    }
    // ... as the firm of that seed began: charging back-ordered units at once or when filled.
    void reset(uint64_t seed) {
        reset();
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET = {};
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        SET.ADDBACKORDERPRICE = walk::charges_back_orders(seed);
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
    }

    std::filesystem::path work_, template_;
};

}  // namespace invariants_test
