#pragma once
// A small firm's folder for the invariant tests: two customers (one with a credit limit), stock
// with and without serial numbers, a vendor; documents made through the postings; and damage done
// to a copy of the folder record by record, the way a faulty posting would leave it.
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/rt/file/file.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"
#include "tests/tables/fixture.h"

namespace invariants_test {

class Shop : public tables_test::TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        add_customers({{"C1", "Carter", "Cy"}, {"C2", "Dale", "Di", "Dale Ltd"}});
        set_credit_limit("C2", 500);
        add_item("S1", 10, 4);
        add_item("S2", 0, 3);
        add_item("SER", 3, 50, true);
        for (const char* no : {"A1", "B2", "C3"}) add_serial("SER", no);
        ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
        VEN = {};
        VEN.Vendor = "Acme Supply";
        VEN.AccountNo = "AC-1";
        ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
        ACCESS_VENDOR->Close();
        store_count(totals::VendorCount, data::FileId::VENDOR);
    }

    static void set_credit_limit(const std::string& no, double limit) {
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
        CUS = {};
        CUS.CustomerNo = no;
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.CreditLimit = limit;
        CUS.CreditLeft = limit - CUS.Balance;
        ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
    }
    static void add_item(const std::string& no, double on_hand, double cost, bool serials = false) {
        STO = {};
        STO.StockNo = no;
        STO.PartNo = "P-" + no;
        STO.Description = "Item " + no;
        // A serial item's on hand comes from its numbers as they are added.
        STO.AmountInStock = serials ? 0 : on_hand;
        STO.Cost = cost;
        STO.Retail = cost * 2.5;
        STO.Taxable = 1;
        STO.SerialNoHistory = serials;
        ASSERT_TRUE(test_posting::add_stock_item(STO)) << rt::ERROR();
    }
    static void add_serial(const std::string& stock, const std::string& no) {
        ASSERT_TRUE(test_posting::add_serial(stock, no)) << rt::ERROR();
    }

    static DescriptionRecord line(const std::string& stock, double quantity, double price,
                                  const std::string& serial = {}) {
        DescriptionRecord l{};
        l.StockNo = stock;
        l.QUANTITY = quantity;
        l.PRICE = price;
        l.COST = price / 2;
        l.TAXABLE = 1;
        l.SERIALNO = serial;
        l.DESCRIPTION = "Item " + stock;
        return l;
    }
    static InvoiceRecord invoice_of(const std::string& customer, bool quote = false) {
        InvoiceRecord d{};
        d.CustomerNo = customer;
        d.LName = customer == "C1" ? "Carter" : "Dale";
        d.Customer = d.LName;
        d.Company = customer == "C2" ? "Dale Ltd" : "";
        d.SalesmanNo = "boss";
        d.Quotes = quote;
        d.TAXRATE = 0.05;
        return d;
    }
    // A serial number of the item as stored.
    static SerialNoRecord serial_on_file(const std::string& stock, const std::string& serial) {
        ACCESS_SERIALNO->Open();
        SEN = {};
        SEN.STOCKNO = stock;
        SEN.SERIALNO = serial;
        const bool found = ACCESS_SERIALNO->TryFetch(SEN_StockNo_Key) == abc::Level::Benign;
        ACCESS_SERIALNO->Close();
        EXPECT_TRUE(found) << stock << " " << serial;
        return found ? SEN : SerialNoRecord{};
    }
    static CrscriptionRecord memo_line(const std::string& stock, double quantity, double price, bool to_stock,
                                       const std::string& serial = {}) {
        CrscriptionRecord l{};
        l.STOCKNO = stock;
        l.QUANTITY = quantity;
        l.PRICE = price;
        l.COST = price / 2;
        l.TAXABLE = 1;
        l.ADDITEMTOSTOCK = to_stock;
        l.SERIALNO = serial;
        l.DESCRIPTION = "Item " + stock;
        return l;
    }
    static CreditRecord memo_of(const std::string& customer, int32_t invoice_no) {
        CreditRecord m{};
        m.CustomerNo = customer;
        m.LName = customer == "C1" ? "Carter" : "Dale";
        m.Customer = m.LName;
        m.SalesmanNo = "boss";
        m.INVOICENO = invoice_no;
        m.TAXRATE = 0.05;
        return m;
    }
    static PurOrderRecord order_of() {
        PurOrderRecord o{};
        o.Vendor = "Acme Supply";
        o.AccountNo = "AC-1";
        return o;
    }
    static PurDescriptionRecord order_line(const std::string& stock, double quantity, double cost) {
        PurDescriptionRecord l{};
        l.StockNo = stock;
        l.PARTNO = "P-" + stock;
        l.QUANTITY = quantity;
        l.COST = cost;
        l.DESCRIPTION = "Item " + stock;
        return l;
    }

    std::filesystem::path data() const { return dir_ / "data"; }
};

// Changes a copy's records the way a faulty posting would: each record of the file for which
// `change` returns true is written back, one for which `drop` returns true deleted. Runs on a
// thread of its own, through instances of its own.
template <class R>
void damage(const std::filesystem::path& folder, const rt::file::FileDecl& decl, const std::function<bool(R&)>& change,
            const std::function<bool(const R&)>& drop = {}) {
    std::thread t([&] {
        R record{};
        rt::file::File f(decl, &record);
        f.set_name((folder / invariants::detail::file_name(decl)).string());
        rt::file::OPEN(f);
        rt::file::SET(f);
        std::vector<rt::file::Position> gone;
        std::vector<std::pair<rt::file::Position, R>> changed;
        while (rt::file::NEXT(f), rt::ERRORCODE() == 0) {
            if (drop && drop(record)) {
                gone.push_back(rt::file::POSITION(f));
                continue;
            }
            R copy = record;
            if (change && change(copy)) changed.push_back({rt::file::POSITION(f), copy});
        }
        for (auto p : gone) {
            rt::file::GET(f, p);
            rt::file::DELETE(f);
        }
        for (auto& [p, r] : changed) {
            rt::file::GET(f, p);
            record = r;
            rt::file::PUT(f);
        }
        rt::file::CLOSE(f);
    });
    t.join();
}

// Adds `record` to a copy's file, the way a faulty posting would leave one too many.
template <class R>
void plant(const std::filesystem::path& folder, const rt::file::FileDecl& decl, const R& planted) {
    std::thread t([&] {
        R record = planted;
        rt::file::File f(decl, &record);
        f.set_name((folder / invariants::detail::file_name(decl)).string());
        rt::file::OPEN(f);
        rt::file::ADD(f);
        rt::file::CLOSE(f);
    });
    t.join();
}

}  // namespace invariants_test
