/*
 * Rows are written straight through the ACCESS_ file managers, and procedures are swapped by name
 * in a registry the whole process shares. The row helpers open their file, work through its global
 * record buffer (STO, SPE, SEN and the like) and close it again, so a call overwrites what that
 * buffer held. Swaps go through stand_in, which notes the earlier registration in saved_ for
 * TearDown; stand_in_form builds on it and logs the calls it receives in form_. A failed ASSERT_
 * inside a helper returns from that helper alone, and the test body goes on.
 */
#pragma once
// Stock items for the stock lists' tests, and stand-ins for the windows those lists call by
// name (the stock form, the item's side windows), put back as they were when the test ends.
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "tables/frame/calls.h"
#include "tests/tables/fixture.h"

namespace stock_test {

// Everything after the number has a default, so a test names just the fields it cares about.
// price1 ends up in the record's Retail.
struct Item {
    std::string no, category = {}, sub = {}, manufacturer = {}, description = {};
    double on_hand = 0, minimum = 0, cost = 0, price1 = 0;
    std::string special = {};
    bool do_not_track = false;
    std::string part = {}, vendor = {};
};

class StockFixture : public tables_test::TablesFixture {
protected:
    void TearDown() override {
        TablesFixture::TearDown();
        // Procedures are the process's: the next test finds them as this one did.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) rt::register_procedure(*it->second);
            else {
                std::string name = it->first;
                rt::register_procedure({name, "", "", [name] { tables::not_available(name); }});
            }
        }
        saved_.clear();
    }

    // `name` runs `run` for the rest of the test.
    void stand_in(const std::string& name, std::function<void()> run) {
        const rt::ProcedureInfo* p = rt::find_procedure(name);
        // Copied by value before the registration below replaces the entry p points to; nullopt
        // records that the name was unknown.
        saved_.emplace_back(name, p ? std::optional<rt::ProcedureInfo>(*p) : std::nullopt);
        rt::register_procedure({name, "", "", std::move(run)});
    }

    void add_items(const std::vector<Item>& items) {
        ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
        for (const auto& i : items) {
            // Blanked before PrimeRecord: nothing of the previous item carries over, and what
            // PrimeRecord fills in is not wiped.
            STO = {};
            ASSERT_EQ(ACCESS_STOCK->PrimeRecord(), abc::Level::Benign);
            STO.StockNo = i.no;
            STO.Catagory = i.category;
            STO.SubCatagory = i.sub;
            STO.Manufactur = i.manufacturer;
            // An item "A1" without a description is stored as "Item A1".
            STO.Description = i.description.empty() ? "Item " + i.no : i.description;
            STO.AmountInStock = i.on_hand;
            STO.MinAmount = i.minimum;
            STO.Cost = i.cost;
            STO.Retail = i.price1;
            STO.SPECIALITEM = i.special;
            STO.DoNotTrackStock = i.do_not_track;
            STO.PartNo = i.part;
            STO.Vendor = i.vendor;
            ASSERT_EQ(ACCESS_STOCK->Insert(), abc::Level::Benign);
        }
        ACCESS_STOCK->Close();
    }

    // Changes the stored item `no` through `change`.
    void update_item(const std::string& no, const std::function<void()>& change) {
        ASSERT_EQ(ACCESS_STOCK->Open(), abc::Level::Benign);
        // The key field is enough: Fetch loads the rest of the record into STO, where `change`
        // edits it in place.
        STO.StockNo = no;
        ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
        change();
        ASSERT_EQ(ACCESS_STOCK->Update(), abc::Level::Benign);
        ACCESS_STOCK->Close();
    }

    // The stored item `no` (nullopt when there is none), read on this thread.
    static std::optional<StockRecord> item(const std::string& no) {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = no;
        // TryFetch, because a missing item is a valid answer here and not an error. STO stays
        // overwritten either way.
        bool found = ACCESS_STOCK->TryFetch(STO_StockNo_Key) == abc::Level::Benign;
        std::optional<StockRecord> out = found ? std::optional<StockRecord>(STO) : std::nullopt;
        ACCESS_STOCK->Close();
        return out;
    }

    void update_setup(const std::function<void()>& change) {
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET.RECORDNO = 1;
        // Record 1 must already exist; unlike update_setrep, this helper does not create it.
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        change();
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
    }

    void update_setrep(const std::function<void()>& change) {
        ASSERT_EQ(ACCESS_SETREP->Open(), abc::Level::Benign);
        SER = {};
        SER.RECORDNO = 1;
        bool found = ACCESS_SETREP->TryFetch(SER_RecordNo_Key) == abc::Level::Benign;
        // Starts the new record blank again whatever the failed lookup left in the buffer; `found`
        // later picks Insert over Update.
        if (!found) {
            SER = {};
            SER.RECORDNO = 1;
        }
        change();
        ASSERT_EQ(found ? ACCESS_SETREP->Update() : ACCESS_SETREP->Insert(), abc::Level::Benign);
        ACCESS_SETREP->Close();
    }

    // A user of the level "user" holding the masks for the keys, logged in instead of the supervisor.
    void log_in_user_with(const std::vector<std::pair<std::string, uint32_t>>& rights) {
        int32_t n = security::add_user("ann", "Ann", "Archer", "ann-password", security::LevelUser);
        ASSERT_NE(n, 0);
        // Rights are granted before the logout, while the earlier login is still in force.
        for (const auto& [key, mask] : rights) ASSERT_TRUE(security::ds_SetAccessEx(0, n, mask, key));
        security::ds_Logout(0);
        ASSERT_TRUE(security::login("ann", "ann-password"));
    }

    static int32_t stock_count() {
        ACCESS_TOTALINV->Open();
        TOT.RECORDNO = totals::StockCount;
        // -1 means the totals row is missing, which keeps that case apart from a stored count of
        // 0.
        int32_t n = ACCESS_TOTALINV->TryFetch(TOT_RecordNo_Key) == abc::Level::Benign ? TOT.TOTALITEMS : -1;
        ACCESS_TOTALINV->Close();
        return n;
    }

    void close(rt::ui::headless::Driven& w) {
        ASSERT_TRUE(w.close());
        ASSERT_TRUE(ui->wait_closed(w));
        // Waits for the list's thread as well as its window, so that whatever it still writes
        // while closing is done before the test reads the files.
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    }

    // Special-item rows: (kit, component, amount).
    void add_special_rows(const std::vector<std::tuple<std::string, std::string, double>>& rows) {
        ASSERT_EQ(ACCESS_SPECIAL->Open(), abc::Level::Benign);
        for (const auto& [kit, component, amount] : rows) {
            SPE = {};
            ASSERT_EQ(ACCESS_SPECIAL->PrimeRecord(), abc::Level::Benign);
            // STOCKNO is the kit and STOCKNO1 its component: ("K", "A", 2) means 2 of A in each K.
            // The helper sets no on-hand figure itself, so the test must supply matching amounts.
            SPE.STOCKNO = kit;
            SPE.STOCKNO1 = component;
            SPE.AMOUNT = amount;
            ASSERT_EQ(ACCESS_SPECIAL->Insert(), abc::Level::Benign);
        }
        ACCESS_SPECIAL->Close();
    }
    // Adds the serial rows alone; it does not set the item's AmountInStock or SerialNoHistory to
    // match them.
    void add_serials(const std::string& no, const std::vector<std::string>& serials) {
        ASSERT_EQ(ACCESS_SERIALNO->Open(), abc::Level::Benign);
        for (const auto& s : serials) {
            SEN = {};
            ASSERT_EQ(ACCESS_SERIALNO->PrimeRecord(), abc::Level::Benign);
            SEN.STOCKNO = no;
            SEN.SERIALNO = s;
            SEN.COUNTER = 1;
            ASSERT_EQ(ACCESS_SERIALNO->Insert(), abc::Level::Benign);
        }
        ACCESS_SERIALNO->Close();
    }
    // (kit, component) of every special row, in file order.
    static std::vector<std::pair<std::string, std::string>> special_rows() {
        std::vector<std::pair<std::string, std::string>> out;
        ACCESS_SPECIAL->Open();
        // SET without a key reads in record order. The comma in the loop runs NEXT before
        // ERRORCODE is tested, so an empty file yields an empty list.
        rt::file::SET(SPECIAL);
        while (rt::file::NEXT(SPECIAL), !rt::ERRORCODE()) out.emplace_back(SPE.STOCKNO, SPE.STOCKNO1);
        ACCESS_SPECIAL->Close();
        return out;
    }
    static int64_t serial_count() {
        ACCESS_SERIALNO->Open();
        int64_t n = rt::file::RECORDS(SERIALNO);
        ACCESS_SERIALNO->Close();
        return n;
    }
    // The stock form as far as the browse sees it: stores an insert, deletes on request 3.
    struct FormCalls {
        // The three vectors grow together, one entry per call, so the same index describes the
        // same call.
        std::vector<int> requests;
        std::vector<StockRecord> given;
        std::vector<int> copy_flags;
        // Becomes GLOBALRESPONSE; with a value other than 1 the call is logged but nothing is
        // stored or deleted.
        int answer = 1;
    };
    // Returns a reference to the fixture's own record, so a test can change `answer` between calls
    // and read the log afterwards.
    FormCalls& stand_in_form() {
        stand_in("UPD:INVENTORY", [this] {
            form_.requests.push_back(GLOBALREQUEST);
            form_.given.push_back(STO);
            form_.copy_flags.push_back(GLO.COPYFLAG);
            // Cleared once logged, so a later call sees a copy flag only if it was set again.
            GLO.COPYFLAG = 0;
            int request = GLOBALREQUEST;
            GLOBALRESPONSE = uint8_t(form_.answer);
            if (form_.answer != 1) return;
            if (request == 1) ACCESS_STOCK->Update();     // over the reserved record
            else if (request == 2) ACCESS_STOCK->Update();
            else if (request == 3) RELATE_STOCK->Delete(false);
        });
        return form_;
    }
    FormCalls form_;

private:
    // One entry per stand_in call, in call order, which TearDown relies on when it walks
    // backwards.
    std::vector<std::pair<std::string, std::optional<rt::ProcedureInfo>>> saved_;
};

}  // namespace stock_test
