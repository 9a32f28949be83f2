#pragma once
// Vendors, purchase orders and ledger rows put straight into the data folder, and the figures a
// payment moves read back from the files.
#include <string>
#include <vector>

#include "data/dictionary/totals.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/strings.h"
#include "tests/tables/fixture.h"

namespace vendors_test {

using abc::Level;

struct Vendor {
    std::string name, account;
    double balance = 0;
    std::string last = {}, first = {}, email = {}, web = {};
    uint8_t finance = 0, inventory = 0;
};

class VendorFixture : public tables_test::TablesFixture {
protected:
    void add_vendors(const std::vector<Vendor>& list) {
        ASSERT_EQ(ACCESS_VENDOR->Open(), Level::Benign);
        for (const auto& v : list) {
            VEN = {};
            VEN.Vendor = v.name;
            VEN.AccountNo = v.account;
            VEN.Balance = v.balance;
            VEN.LName = v.last;
            VEN.FName = v.first;
            VEN.VendorPOC = v.first.empty() ? v.last : v.last + ", " + v.first;
            VEN.EmailAddress = v.email;
            VEN.WEBSITEADDRESS = v.web;
            VEN.FinancePresent = v.finance;
            VEN.InventoryPresent = v.inventory;
            ASSERT_EQ(ACCESS_VENDOR->Insert(), Level::Benign);
        }
        ACCESS_VENDOR->Close();
    }
    void add_order(int32_t no, const std::string& vendor, double total, double paid) {
        ASSERT_EQ(ACCESS_PURORDER->Open(), Level::Benign);
        PUR = {};
        PUR.POrderNo = no;
        PUR.Vendor = vendor;
        PUR.TOTALDUE = total;
        PUR.AmountPaid = paid;
        PUR.AmountOwed = total - paid;
        PUR.Date = rt::TODAY() - 20;
        rt::file::ADD(PURORDER);
        ASSERT_EQ(rt::ERRORCODE(), 0);
        ACCESS_PURORDER->Close();
    }
    // A ledger row as stored; returns its record number.
    int32_t add_row(const std::string& vendor, int32_t order, double total, double paid, double due,
                    uint8_t order_row, int32_t days_ago = 10) {
        EXPECT_EQ(ACCESS_VENFIN->Open(), Level::Benign);
        VEF = {};
        VEF.Vendor = vendor;
        VEF.POrderNo = order;
        VEF.Date = rt::TODAY() - days_ago;
        VEF.AMOUNTTOTAL = total;
        VEF.AmountPaid = paid;
        VEF.AmountDue = due;
        VEF.CheckPurchaseOrder = order_row;
        VEF.DISPLAYPAYMENTTERMS = paid ? "Cash" : "";
        EXPECT_EQ(ACCESS_VENFIN->Insert(), Level::Benign);
        int32_t n = VEF.RECORDNO;
        ACCESS_VENFIN->Close();
        return n;
    }

    VendorRecord vendor(const std::string& name) {
        ACCESS_VENDOR->Open();
        VEN = {};
        VEN.Vendor = name;
        EXPECT_EQ(ACCESS_VENDOR->Fetch(VEN_Vendor_Key), Level::Benign) << name;
        ACCESS_VENDOR->Close();
        return VEN;
    }
    double balance(const std::string& name) { return vendor(name).Balance; }
    int64_t count(abc::FileManager* fm) {
        fm->Open();
        int64_t n = rt::file::RECORDS(fm->file());
        fm->Close();
        return n;
    }
    PurOrderRecord order(int32_t no) {
        ACCESS_PURORDER->Open();
        PUR = {};
        PUR.POrderNo = no;
        EXPECT_EQ(ACCESS_PURORDER->Fetch(PUR_POrderNo_Key), Level::Benign) << no;
        ACCESS_PURORDER->Close();
        return PUR;
    }
    TotalInvRecord total(int no) {
        ACCESS_TOTALINV->Open();
        TOT = {};
        TOT.RECORDNO = uint8_t(no);
        EXPECT_EQ(ACCESS_TOTALINV->Fetch(TOT_RecordNo_Key), Level::Benign);
        ACCESS_TOTALINV->Close();
        return TOT;
    }
    double expense_total() { return total(totals::BusinessExpenses).TOTALCOST; }
    std::vector<AccountRecord> expenses() {
        std::vector<AccountRecord> out;
        ACCESS_ACCOUNT->Open();
        rt::file::SET(ACCOUNT);
        for (rt::file::NEXT(ACCOUNT); rt::ERRORCODE() == 0; rt::file::NEXT(ACCOUNT)) out.push_back(ACC);
        ACCESS_ACCOUNT->Close();
        return out;
    }
    std::vector<VenFinRecord> rows() {
        std::vector<VenFinRecord> out;
        ACCESS_VENFIN->Open();
        rt::file::SET(VENFIN);
        for (rt::file::NEXT(VENFIN); rt::ERRORCODE() == 0; rt::file::NEXT(VENFIN)) out.push_back(VEF);
        ACCESS_VENFIN->Close();
        return out;
    }
};

}  // namespace vendors_test
