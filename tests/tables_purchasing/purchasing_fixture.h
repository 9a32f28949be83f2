#pragma once
// A data folder with a vendor, stock items and helpers that store orders and read back what the
// postings wrote.
#include <string>
#include <vector>

#include "data/dictionary/totals.h"
#include "platform/rt/date.h"
#include "postings/purchasing.h"
#include "tables/purchasing/order_invoice.h"
#include "tests/tables/fixture.h"

namespace purchasing_test {

namespace pur = postings::purchasing;

class PurchasingFixture : public tables_test::TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        add_vendor("Acme Supply", "AC-1");
        add_item("BOLT", "P-BOLT", 10, 2.0, 4);
        add_item("NUT", "P-NUT", 0, 1.0, 0);
    }

    static void add_vendor(const std::string& name, const std::string& account, const std::string& email = {}) {
        ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
        VEN = {};
        VEN.Vendor = name;
        VEN.AccountNo = account;
        VEN.EmailAddress = email;
        ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
        ACCESS_VENDOR->Close();
    }

    static void add_item(const std::string& no, const std::string& part, double on_hand, double cost,
                         double waiting) {
        ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
        STO = {};
        STO.StockNo = no;
        STO.PartNo = part;
        STO.AmountInStock = on_hand;
        STO.Cost = cost;
        STO.Retail = cost * 2;
        STO.AmountBackOrdered = waiting;
        STO.Description = no + " description";
        ASSERT_EQ(ACCESS_STOCK->Insert(), abc::Level::Benign);
        ACCESS_STOCK->Close();
    }

    static StockRecord item(const std::string& no) {
        EXPECT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
        STO = {};
        STO.StockNo = no;
        bool found = ACCESS_STOCK->TryFetch(STO_StockNo_Key) == abc::Level::Benign;
        StockRecord out = found ? STO : StockRecord{};
        ACCESS_STOCK->Close();
        return out;
    }
    static bool has_item(const std::string& no) {
        EXPECT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
        STO = {};
        STO.StockNo = no;
        bool found = ACCESS_STOCK->TryFetch(STO_StockNo_Key) == abc::Level::Benign;
        ACCESS_STOCK->Close();
        return found;
    }
    static double vendor_balance(const std::string& name = "Acme Supply") {
        EXPECT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
        VEN = {};
        VEN.Vendor = name;
        EXPECT_EQ(ACCESS_VENDOR->TryFetch(VEN_Vendor_Key), abc::Level::Benign);
        double b = VEN.Balance;
        ACCESS_VENDOR->Close();
        return b;
    }
    static TotalInvRecord total(int record) {
        EXPECT_EQ(ACCESS_TOTALINV->Open(), abc::Level::Benign);
        TOT = {};
        TOT.RECORDNO = uint8_t(record);
        EXPECT_EQ(ACCESS_TOTALINV->TryFetch(TOT_RecordNo_Key), abc::Level::Benign);
        TotalInvRecord t = TOT;
        ACCESS_TOTALINV->Close();
        return t;
    }
    static bool find_order(int32_t no, PurOrderRecord& out) {
        EXPECT_EQ(ACCESS_PURORDER->Open(), abc::Level::Benign);
        PUR = {};
        PUR.POrderNo = no;
        bool found = ACCESS_PURORDER->TryFetch(PUR_POrderNo_Key) == abc::Level::Benign;
        out = PUR;
        ACCESS_PURORDER->Close();
        return found;
    }
    static PurOrderRecord order(int32_t no) {
        PurOrderRecord o{};
        EXPECT_TRUE(find_order(no, o)) << no;
        return o;
    }
    template <class R>
    static std::vector<R> all(data::FileId id, R& buffer) {
        auto* f = data::access(id);
        EXPECT_EQ(f->Open(), abc::Level::Benign);
        std::vector<R> out;
        rt::file::SET(f->file());
        while (f->TryNext() == abc::Level::Benign) out.push_back(buffer);
        f->Close();
        return out;
    }
    static std::vector<VenFinRecord> ledger(int32_t order_no) {
        std::vector<VenFinRecord> out;
        for (const auto& r : all(data::FileId::VENFIN, VEF))
            if (r.POrderNo == order_no) out.push_back(r);
        return out;
    }
    static std::vector<StstrendRecord> receipts(int32_t order_no) {
        std::vector<StstrendRecord> out;
        for (const auto& r : all(data::FileId::STSTREND, STS))
            if (r.PORDERNO == order_no) out.push_back(r);
        return out;
    }

    // The amount the next receipt of a received-stock row takes, as the receive form enters it.
    static void set_received(int32_t record_no, double amount, double cost = -1) {
        ASSERT_EQ(ACCESS_STSTREND->Open(), abc::Level::Benign);
        STS = {};
        STS.RECORDNO = record_no;
        ASSERT_EQ(ACCESS_STSTREND->TryFetch(STS_RecordNo_Key), abc::Level::Benign);
        STS.AMOUNTRECEIVED = amount;
        pur::enter_receipt(STS);  // as the form's save does
        if (cost >= 0) STS.COST = cost;
        ASSERT_EQ(ACCESS_STSTREND->TryUpdate(), abc::Level::Benign);
        ACCESS_STSTREND->Close();
    }

    // A stored order of the vendor with a total of `total` and no lines.
    static PurOrderRecord new_order(double total, const std::string& customer_last = {},
                                    const std::string& salesman = {}) {
        PurOrderRecord o{};
        o.Date = rt::TODAY();
        o.Vendor = "Acme Supply";
        o.AccountNo = "AC-1";
        o.CustomerLName = customer_last;
        o.Customer = customer_last;
        o.SalesmanNo = salesman;
        o.COST = total;
        o.TOTALDISCOUNT = total;
        o.TOTALDUE = total;
        EXPECT_EQ(ACCESS_PURORDER->Open(), abc::Level::Benign);
        PUR = {};
        EXPECT_EQ(ACCESS_PURORDER->PrimeAutoInc(), abc::Level::Benign);
        o.POrderNo = PUR.POrderNo;
        EXPECT_FALSE(pur::save_order(o));
        ACCESS_PURORDER->Close();
        return o;
    }

    static PurDescriptionRecord add_line(const PurOrderRecord& o, const std::string& stock, double quantity,
                                         double cost, bool create = false) {
        PurDescriptionRecord l{};
        l.PurOrderNo = o.POrderNo;
        l.StockNo = stock;
        l.PARTNO = "P-" + stock;
        l.QUANTITY = quantity;
        l.COST = cost;
        l.AMOUNT = l.AMOUNTCOST = quantity * cost;
        l.Date = o.Date;
        l.Vendor = o.Vendor;
        l.ACCOUNTNO = o.AccountNo;
        EXPECT_FALSE(pur::store_order_line(l, o, create));
        return l;
    }
};

}  // namespace purchasing_test
