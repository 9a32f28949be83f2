#pragma once
// Vendors, purchase orders and ledger rows made as their forms save them (the folder sound
// after each), and the figures a payment moves read back from the files.
#include <string>
#include <vector>

#include "checking/check.h"
#include "data/dictionary/totals.h"
#include "platform/abc/data/transaction.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/strings.h"
#include "postings/purchasing.h"
#include "postings/vendors.h"
#include "tests/support/posting.h"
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
    // Vendors as their form saves them (the count of vendors kept), a stated balance carried in
    // as an opening-balance row ("INIBAL", as the closeout carries one) posted as any ledger row.
    void add_vendors(const std::vector<Vendor>& list) {
        ASSERT_EQ(ACCESS_VENDOR->Open(), Level::Benign);
        for (const auto& v : list) {
            VEN = {};
            VEN.Vendor = v.name;
            VEN.AccountNo = v.account;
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
        for (const auto& v : list) {
            if (v.balance == 0) continue;
            VenFinRecord row{};
            row.Vendor = v.name;
            row.AccountNo = v.account;
            row.Date = rt::TODAY() - 30;
            row.DISPLAYPAYMENTTERMS = "INIBAL";
            row.AmountDue = v.balance;
            post_row(row);
            // The flags are the vendor's as stated, whatever the opening row set.
            set_flags(v.name, v.finance, v.inventory);
        }
        // The count of vendors, as the vendor form keeps it.
        for (auto* fm : {ACCESS_VENDOR, ACCESS_TOTALINV}) ASSERT_EQ(fm->Open(), Level::Benign);
        const abc::Failure counted = postings::store_count(totals::VendorCount, data::FileId::VENDOR);
        for (auto* fm : {ACCESS_TOTALINV, ACCESS_VENDOR}) fm->Close();
        ASSERT_FALSE(counted) << counted->text;
        expect_sound("the vendors");
    }
    // A purchase order of one line costing `total` (no tax on purchase orders), saved as the
    // order form saves it (its own ledger row, what it owes on its vendor's balance); `paid`
    // paid on it as its payment form pays, declining a business-expense record.
    void add_order(int32_t no, const std::string& vendor, double total, double paid, int32_t days_ago = 20) {
        std::vector<PurDescriptionRecord> lines(1);
        lines[0].DESCRIPTION = "Supplies";
        lines[0].QUANTITY = 1;
        lines[0].COST = total;
        post_order(no, vendor, lines, days_ago);
        ASSERT_EQ(order(no).TOTALDUE, total) << "purchase order " << no;
        if (paid != 0) pay(no, paid, days_ago);
        expect_sound("purchase order " + std::to_string(no));
    }
    // Order `no` of `vendor` with its lines, as the order form saves it.
    void post_order(int32_t no, const std::string& vendor, std::vector<PurDescriptionRecord> lines,
                    int32_t days_ago = 20) {
        // The number held as an open order form holds it (a record dated 0), the test's own.
        ASSERT_EQ(ACCESS_PURORDER->Open(), Level::Benign);
        PUR = {};
        PUR.POrderNo = no;
        rt::file::ADD(PURORDER);  // under this number, not the next free one
        ASSERT_EQ(rt::ERRORCODE(), 0) << "purchase order " << no;
        ACCESS_PURORDER->Close();
        PurOrderRecord o{};
        o.POrderNo = no;
        o.Vendor = vendor;
        o.AccountNo = vendor_account(vendor);
        o.Date = rt::TODAY() - days_ago;
        ASSERT_EQ(test_posting::post_order(o, lines), no) << "purchase order " << no;
    }
    // A payment of `amount` on order `no` (0: on the vendor's account), stored as the payment
    // form stores it, without a business-expense record; returns the row's record number.
    int32_t pay(int32_t no, double amount, int32_t days_ago = 10, const std::string& vendor = {}) {
        VenFinRecord row{};
        row.POrderNo = no;
        row.Vendor = no ? std::string(order(no).Vendor) : vendor;
        row.AccountNo = vendor_account(row.Vendor);
        row.Date = rt::TODAY() - days_ago;
        row.DISPLAYPAYMENTTERMS = "Cash";
        row.AmountPaid = amount;
        row.DoNotPostBusinessExpense = 1;
        if (no) {
            const auto out = postings::purchasing::store_payment(row, 0);
            EXPECT_EQ(out.result, postings::purchasing::PaymentResult::Stored) << "payment of order " << no;
        } else {
            post_row(row);
        }
        return row.RECORDNO;
    }
    // A ledger row stored and posted in one transaction, as the vendor's ledger form saves it.
    void post_row(VenFinRecord& row) {
        for (auto* fm : {ACCESS_VENFIN, ACCESS_VENDOR, ACCESS_PURORDER, ACCESS_ACCOUNT, ACCESS_TOTALINV})
            ASSERT_EQ(fm->Open(), Level::Benign);
        {
            abc::Transaction tx(nullptr, postings::vendors::posting_files());
            ASSERT_TRUE(tx);
            const abc::Failure f = postings::vendors::apply_payment(row, nullptr);
            ASSERT_FALSE(f) << f->text;
            VEF = row;
            ASSERT_FALSE(abc::insert(ACCESS_VENFIN)) << "ledger row of " << row.Vendor;
            row = VEF;
            ASSERT_TRUE(tx.commit());
        }
        for (auto* fm : {ACCESS_TOTALINV, ACCESS_ACCOUNT, ACCESS_PURORDER, ACCESS_VENDOR, ACCESS_VENFIN}) fm->Close();
    }
    void set_flags(const std::string& name, uint8_t finance, uint8_t inventory) {
        ACCESS_VENDOR->Open();
        VEN = {};
        VEN.Vendor = name;
        ASSERT_EQ(ACCESS_VENDOR->Fetch(VEN_Vendor_Key), Level::Benign) << name;
        VEN.FinancePresent = finance;
        VEN.InventoryPresent = inventory;
        ASSERT_EQ(ACCESS_VENDOR->Update(), Level::Benign);
        ACCESS_VENDOR->Close();
    }
    std::string vendor_account(const std::string& name) {
        ACCESS_VENDOR->Open();
        VEN = {};
        VEN.Vendor = name;
        const bool found = ACCESS_VENDOR->TryFetch(VEN_Vendor_Key) == Level::Benign;
        const std::string account = found ? rt::CLIP(VEN.AccountNo) : std::string();
        ACCESS_VENDOR->Close();
        return account;
    }
    void expect_sound(const std::string& what) {
        EXPECT_EQ(checking::describe(checking::check_folder("data")), "") << what;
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
