#pragma once
// Stock items and their serial numbers saved as their forms save them (a sold number sold on an
// invoice of its number and date), and read back.
#include "tests/support/fixture_data.h"
#include "tests/tables/fixture.h"
#include "tests/tables_inventory/stock_postings.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/calls.h"

namespace tables_test {

struct Item {
    std::string no;
    double on_hand = 0, back_ordered = 0, cost = 0, retail = 0;
    std::string special = {};  // "S": a special item
    uint8_t serials = 0;       // tracked by serial number
    std::string description = {};
};

struct Serial {
    std::string stock, serial;
    uint8_t counter = 1;  // 0: out of stock, as the sale on `invoice` leaves it
    int32_t invoice = 0, date_sold = 0;
};

class SideFilesFixture : public TablesFixture {
protected:
    // A serial item's on hand is its numbers in stock, which add_serials adds; a back order is
    // what a sale of more than the item had left (then counted back).
    void add_items(const std::vector<Item>& items) {
        for (const auto& i : items) {
            StockRecord s{};
            s.StockNo = i.no;
            s.AmountInStock = i.serials ? 0 : i.on_hand;
            s.Cost = i.cost;
            s.Retail = i.retail;
            s.SPECIALITEM = i.special;
            s.SerialNoHistory = i.serials;
            s.Description = i.description.empty() ? "Item " + i.no : i.description;
            ASSERT_TRUE(test_posting::add_stock_item(s)) << "stock " << i.no;
            if (i.back_ordered > 0) {
                add_buyer();
                ASSERT_NE(stock_postings::leave_on_back_order(i.no, i.back_ordered, kBuyer), 0) << i.no;
            }
        }
        stock_postings::expect_checked("the stock items");
    }

    // The stored item (cleared when it is not on file).
    static StockRecord item(const std::string& no) {
        StockRecord r;
        rt::file::OPEN(STOCK);
        STO = {};
        STO.StockNo = no;
        rt::file::GET(STOCK, STO_StockNo_Key);
        if (!rt::ERRORCODE()) r = STO;
        rt::file::CLOSE(STOCK);
        return r;
    }

    // Serial numbers added on their form; one sold (`invoice` given) then sold on that invoice,
    // dated `date_sold`, as the invoice form sells it.
    void add_serials(const std::vector<Serial>& list) {
        for (const auto& s : list) {
            ASSERT_TRUE(test_posting::add_serial(s.stock, s.serial)) << s.stock << " " << s.serial;
            if (s.invoice != 0) {
                add_buyer();
                InvoiceRecord doc{};
                doc.InvoiceNo = s.invoice;
                doc.CustomerNo = kBuyer;
                doc.SalesmanNo = "boss";
                doc.Date = s.date_sold ? s.date_sold : rt::TODAY();
                std::vector<DescriptionRecord> lines(1);
                lines[0].ItemNo = 1;
                lines[0].StockNo = s.stock;
                lines[0].SERIALNO = s.serial;
                lines[0].QUANTITY = 1;
                lines[0].PRICE = 1;
                reports_fixture::post_invoice(doc, lines);
            }
            rt::file::OPEN(SERIALNO);
            SEN = {};
            SEN.STOCKNO = s.stock;
            SEN.SERIALNO = s.serial;
            rt::file::GET(SERIALNO, SEN_StockNo_Key);
            ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
            EXPECT_EQ(SEN.COUNTER, s.counter) << s.serial;
            serial_numbers_[s.serial] = SEN.RECORDNO;
            rt::file::CLOSE(SERIALNO);
        }
        stock_postings::expect_checked("the serial numbers");
    }

    // The customer the fixture's sales are made to.
    static constexpr const char* kBuyer = "S100";
    void add_buyer() {
        if (!rt::CLIP(test_posting::customer_on_file(kBuyer).CustomerNo).empty()) return;
        add_customers({{kBuyer, "Sampson"}});
    }

    // The stored component rows of a kit.
    static std::vector<SpecialRecord> components(const std::string& kit) {
        std::vector<SpecialRecord> out;
        rt::file::OPEN(SPECIAL);
        rt::file::SET(SPECIAL);
        while (rt::file::NEXT(SPECIAL), !rt::ERRORCODE())
            if (rt::CLIP(SPE.STOCKNO) == kit) out.push_back(SPE);
        rt::file::CLOSE(SPECIAL);
        return out;
    }

    // Puts a stand-in under a registered name for the test, and the one before back afterwards.
    void stand_in(const std::string& name, std::function<void()> run) {
        if (const auto* p = rt::find_procedure(name)) replaced_.push_back(*p);
        else replaced_.push_back({name, "", "", nullptr});
        rt::register_procedure({name, "", "", std::move(run)});
    }

    void TearDown() override {
        TablesFixture::TearDown();
        for (auto& p : replaced_) {
            if (!p.run) p.run = [n = p.name] { tables::not_available(n); };
            rt::register_procedure(p);
        }
    }

    std::map<std::string, int32_t> serial_numbers_;  // serial number -> record number
    std::vector<rt::ProcedureInfo> replaced_;
};

}  // namespace tables_test
