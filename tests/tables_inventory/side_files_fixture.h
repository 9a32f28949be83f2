#pragma once
// Stock items and their side files written straight to the data folder, and read back.
#include "tests/tables/fixture.h"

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
    uint8_t counter = 1;
    int32_t invoice = 0, date_sold = 0;
};

struct Component {
    std::string kit, component;
    double amount = 0, single_cost = 0, single_retail = 0;
    std::string serial = {};
};

class SideFilesFixture : public TablesFixture {
protected:
    void add_items(const std::vector<Item>& items) {
        rt::file::OPEN(STOCK);
        for (const auto& i : items) {
            STO = {};
            STO.RECORDNO = int32_t(rt::file::RECORDS(STOCK) + 1);
            STO.StockNo = i.no;
            STO.AmountInStock = i.on_hand;
            STO.AmountBackOrdered = i.back_ordered;
            STO.Cost = i.cost;
            STO.Retail = i.retail;
            STO.SPECIALITEM = i.special;
            STO.SerialNoHistory = i.serials;
            STO.Description = i.description.empty() ? "Item " + i.no : i.description;
            rt::file::ADD(STOCK);
            ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
        }
        rt::file::CLOSE(STOCK);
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

    void add_serials(const std::vector<Serial>& list) {
        rt::file::OPEN(SERIALNO);
        for (const auto& s : list) {
            SEN = {};
            SEN.RECORDNO = int32_t(rt::file::RECORDS(SERIALNO) + 1);
            SEN.STOCKNO = s.stock;
            SEN.SERIALNO = s.serial;
            SEN.COUNTER = s.counter;
            SEN.INVOICENO = s.invoice;
            SEN.DATESOLD = s.date_sold;
            rt::file::ADD(SERIALNO);
            ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
            serial_numbers_[s.serial] = SEN.RECORDNO;
        }
        rt::file::CLOSE(SERIALNO);
    }

    void add_components(const std::vector<Component>& list) {
        rt::file::OPEN(SPECIAL);
        for (const auto& c : list) {
            SPE = {};
            SPE.RECORDNO = int32_t(rt::file::RECORDS(SPECIAL) + 1);
            SPE.STOCKNO = c.kit;
            SPE.STOCKNO1 = c.component;
            SPE.DESCRIPTION = "Item " + c.component;
            SPE.SERIALNO = c.serial;
            SPE.AMOUNT = c.amount;
            SPE.SINGLECOST = c.single_cost;
            SPE.COST = c.single_cost * c.amount;
            SPE.SINGLERETAIL = c.single_retail;
            SPE.RETAIL = c.single_retail * c.amount;
            rt::file::ADD(SPECIAL);
            ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
        }
        rt::file::CLOSE(SPECIAL);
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
