#pragma once
// A data folder with a vendor, stock items (one with customers waiting for it) made as their forms
// save them, and helpers that store orders and read back what the postings wrote.
#include <functional>
#include <string>
#include <vector>

#include "checking/check.h"
#include "data/dictionary/totals.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/date.h"
#include "postings/inventory.h"
#include "postings/purchasing.h"
#include "tables/purchasing/order_invoice.h"
#include "tests/support/posting.h"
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
        expect_sound("the purchasing tests' folder");
    }

    // A vendor as its form saves it, the count of vendors kept.
    static void add_vendor(const std::string& name, const std::string& account, const std::string& email = {}) {
        ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
        VEN = {};
        VEN.Vendor = name;
        VEN.AccountNo = account;
        VEN.EmailAddress = email;
        ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
        ACCESS_VENDOR->Close();
        store_count(totals::VendorCount, data::FileId::VENDOR);
    }

    // A stock item saved as the stock form saves it with nothing on hand; `waiting` units then
    // back-ordered on an invoice of the customer "W1" (the invoice form's save), and `on_hand`
    // received on the stock form, so that the customers wait for `waiting` beside what is on hand.
    void add_item(const std::string& no, const std::string& part, double on_hand, double cost, double waiting) {
        StockRecord s{};
        s.StockNo = no;
        s.PartNo = part;
        s.Cost = cost;
        s.Retail = cost * 2;
        s.Description = no + " description";
        ASSERT_TRUE(test_posting::add_stock_item(s)) << no;
        if (waiting > 0) {
            if (test_posting::customer_on_file("W1").CustomerNo.empty()) add_customers({{"W1", "Waiting", "Wes"}});
            InvoiceRecord doc{};
            doc.CustomerNo = "W1";
            std::vector<DescriptionRecord> lines(1);
            lines[0].StockNo = no;
            lines[0].DESCRIPTION = s.Description;
            lines[0].QUANTITY = waiting;
            lines[0].PRICE = s.Retail;
            lines[0].COST = cost;
            ASSERT_NE(test_posting::post_invoice(doc, lines), 0) << "the back order of " << no;
            waiting_invoices_.push_back(doc.InvoiceNo);
        }
        const double added = on_hand - test_posting::stock_on_file(no).AmountInStock;
        if (added != 0) save_on_stock_form(no, added);
        ASSERT_DOUBLE_EQ(item(no).AmountInStock, on_hand) << no;
        ASSERT_DOUBLE_EQ(item(no).AmountBackOrdered, waiting) << no;
    }
    // A stored item changed on the stock form and saved: what `edit` types written with the
    // figures as stored, and `added` units put on hand by the form's posting.
    static void save_on_stock_form(const std::string& no, double added,
                                   const std::function<void(StockRecord&)>& edit = {}) {
        for (auto* m : {ACCESS_STOCK, ACCESS_SPECIAL, ACCESS_STSTREND, ACCESS_TOTALINV})
            ASSERT_EQ(m->Open(), abc::Level::Benign);
        {
            abc::Transaction tx(nullptr, {&STOCK, &SPECIAL, &STSTREND, &TOTALINV});
            ASSERT_TRUE(tx);
            STO = {};
            STO.StockNo = no;
            ASSERT_EQ(ACCESS_STOCK->TryFetch(STO_StockNo_Key), abc::Level::Benign) << no;
            const StockRecord stored = STO;
            StockRecord typed = stored;
            if (edit) edit(typed);
            postings::inventory::keep_figures(typed, stored);
            STO = typed;
            ASSERT_EQ(ACCESS_STOCK->TryUpdate(), abc::Level::Benign) << no;
            const abc::Failure f = postings::inventory::save_item(stored, no, added, {});
            ASSERT_FALSE(f) << f->text;
            ASSERT_TRUE(tx.commit());
        }
        for (auto* m : {ACCESS_TOTALINV, ACCESS_STSTREND, ACCESS_SPECIAL, ACCESS_STOCK}) m->Close();
    }
    // The invoices made from purchase orders (not the fixture's back orders).
    static std::vector<InvoiceRecord> order_invoices() {
        std::vector<InvoiceRecord> out;
        for (const auto& i : all(data::FileId::INVOICE, INV))
            if (i.POORGINAL) out.push_back(i);
        return out;
    }
    static void expect_sound(const std::string& what) {
        EXPECT_EQ(checking::describe(checking::check_folder("data")), "") << what;
    }

    std::vector<int32_t> waiting_invoices_;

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
