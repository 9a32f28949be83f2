// The check book and the business expenses at two stations: each station's save judged against
// what is on file, record 17 counting the expenses on file whoever holds a form open. The other
// station is a thread of its own (its own instances of the files), as tests/stations does it.
#include "tests/tables_bookkeeping/checkbook_fixture.h"

#include <functional>

#include "platform/abc/data/transaction.h"
#include "platform/rt/thread.h"
#include "postings/vendors.h"

using namespace bookkeeping_test;

namespace {

class TwoStations : public CheckBookFixture {
protected:
    // Runs `work` at the other station and waits for it.
    static void at_other_station(const std::function<void()>& work) {
        ASSERT_TRUE(rt::wait_thread(rt::START(work), std::chrono::seconds(10)));
    }
    // A form open at the other station for a new expense numbers its record at once.
    static int32_t other_station_opens_an_expense() {
        int32_t no = 0;
        at_other_station([&] {
            ASSERT_EQ(ACCESS_ACCOUNT->Open(), abc::Level::Benign);
            ACC = AccountRecord{};
            ASSERT_EQ(ACCESS_ACCOUNT->PrimeAutoInc(), abc::Level::Benign);
            no = ACC.RECORDNO;
            ACCESS_ACCOUNT->Close();
        });
        return no;
    }
    // That form given up: its numbered record goes, and posts nothing.
    static void other_station_gives_it_up(int32_t no) {
        at_other_station([&] {
            ASSERT_EQ(ACCESS_ACCOUNT->Open(), abc::Level::Benign);
            ACC = AccountRecord{};
            ACC.RECORDNO = no;
            ASSERT_EQ(ACCESS_ACCOUNT->Fetch(ACC_RecordNo_Key), abc::Level::Benign);
            rt::file::DELETE(ACCOUNT);
            ASSERT_EQ(rt::ERRORCODE(), 0);
            ACCESS_ACCOUNT->Close();
        });
    }
    void add_expense_through_form(bool copy) {
        rt::START(BRW_BUSINESSEXPENSE);
        auto w = ui->wait_window("Business Expenses...");
        ASSERT_TRUE(w);
        if (copy) {
            ASSERT_TRUE(w.select_row("?LIST", 1));
            ASSERT_TRUE(w.press("?COPYBUTTON"));
        } else {
            ASSERT_TRUE(w.press("?INSERT"));
        }
        auto f = ui->wait_window("Add Business Expense...");
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.type("?ACC:AMOUNTPAID", "40.00"));
        ASSERT_TRUE(f.type("?ACC:DESCRIPTION", "Printer"));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_EQ(f.text("?CANCEL"), "Close");  // saved; the form holds the next one's number
        ASSERT_TRUE(f.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(w.press("?CLOSE"));
        ASSERT_TRUE(ui->wait_closed(w));
    }
    void add_check_through_form(int32_t no, const std::string& amount, const std::string& payee, bool expense) {
        rt::START(BRW_CHECKBOOK);
        auto b = ui->wait_window("Check Book...");
        ASSERT_TRUE(b);
        ASSERT_TRUE(b.press("?INSERT"));
        auto f = ui->wait_window("Add Check...");
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.choose("?CHE:DISPLAYITEM:2", "Check"));
        ASSERT_TRUE(f.type("?CHE:CHECKNO", std::to_string(no)));
        ASSERT_TRUE(f.type("?CHE:AMOUNT", amount));
        ASSERT_TRUE(f.type("?CHE:PAIDTO", payee));
        ASSERT_TRUE(f.check("?CHE:ADDTOPO", expense));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(f.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(b.press("?CLOSE"));
        ASSERT_TRUE(ui->wait_closed(b));
    }
    // A payment to the vendor on account, recording its business expense, as its form posts it.
    static void pay_vendor(double amount) {
        ASSERT_EQ(ACCESS_VENDOR->Open(), abc::Level::Benign);
        VEN = VendorRecord{};
        VEN.Vendor = "Acme Supply";
        ASSERT_EQ(ACCESS_VENDOR->Insert(), abc::Level::Benign);
        ACCESS_VENDOR->Close();
        for (auto* fm : {ACCESS_VENFIN, ACCESS_VENDOR, ACCESS_PURORDER, ACCESS_ACCOUNT, ACCESS_TOTALINV})
            ASSERT_EQ(fm->Open(), abc::Level::Benign);
        VenFinRecord row{};
        row.Vendor = "Acme Supply";
        row.Date = rt::TODAY();
        row.AmountPaid = amount;
        row.DISPLAYPAYMENTTERMS = "Cash";
        {
            abc::Transaction tx(nullptr, postings::vendors::posting_files());
            ASSERT_TRUE(tx);
            ASSERT_FALSE(postings::vendors::apply_payment(row, nullptr));
            VEF = row;
            ASSERT_EQ(ACCESS_VENFIN->Insert(), abc::Level::Benign);
            ASSERT_TRUE(tx.commit());
        }
        for (auto* fm : {ACCESS_VENFIN, ACCESS_VENDOR, ACCESS_PURORDER, ACCESS_ACCOUNT, ACCESS_TOTALINV}) fm->Close();
    }
    // The expenses on file that name check `no`.
    static std::vector<AccountRecord> expenses_of_check(int32_t no) {
        std::vector<AccountRecord> out;
        EXPECT_EQ(ACCESS_ACCOUNT->Open(), abc::Level::Benign);
        rt::file::SET(ACCOUNT);
        for (rt::file::NEXT(ACCOUNT); !rt::ERRORCODE(); rt::file::NEXT(ACCOUNT))
            if (ACC.CheckNo == no) out.push_back(ACC);
        ACCESS_ACCOUNT->Close();
        return out;
    }
};

// Record 17 counts the expenses on file: a save here while the other station's form holds the
// number of an expense not entered yet does not count that number, whichever posting writes it.
TEST_F(TwoStations, Record17CountsTheExpensesOnFileWhileTheOtherStationHoldsANumber) {
    const std::vector<std::pair<const char*, std::function<void()>>> saves = {
        {"the expense form's Add", [this] { add_expense_through_form(false); }},
        {"the expense form's Copy", [this] { add_expense_through_form(true); }},
        {"a check recorded as a business expense", [this] { add_check_through_form(1005, "45.68", "Rent", true); }},
        {"a vendor payment recording its expense", [] { pay_vendor(25.00); }},
    };
    for (const auto& [what, save] : saves) {
        SCOPED_TRACE(what);
        const int32_t held = other_station_opens_an_expense();
        ASSERT_NE(held, 0);
        save();
        other_station_gives_it_up(held);
        expect_expense_totals_match(std::string("after ") + what);
    }
}

// A check recorded as a business expense, open here while the other station changes its amount:
// this station's save is refused with a word and writes nothing, so the check keeps one expense
// of the other station's amount (not a second one of this station's).
TEST_F(TwoStations, ACheckChangedAtTheOtherStationSinceItWasOpenedIsNotSavedOverIt) {
    add_check_through_form(1005, "45.68", "Rent", true);
    rt::START(BRW_CHECKBOOK);
    auto b = ui->wait_window("Check Book...");
    ASSERT_TRUE(b);
    ASSERT_TRUE(b.select_row("?LIST", row_of(b, "Rent")));
    ASSERT_TRUE(b.press("?CHANGE"));
    auto c = ui->wait_window("Change Check...");
    ASSERT_TRUE(c);
    at_other_station([] {
        const ChckBookRecord before = entry("Rent");
        for (auto* fm : {ACCESS_CHCKBOOK, ACCESS_TOTALINV, ACCESS_ACCOUNT}) ASSERT_EQ(fm->Open(), abc::Level::Benign);
        ChckBookRecord after = before;
        after.Amount = 311.47;
        abc::Transaction tx(nullptr, {&CHCKBOOK, &TOTALINV, &ACCOUNT});
        ASSERT_TRUE(tx);
        ASSERT_FALSE(postings::bookkeeping::post_check_entry(&before, after));
        CHE = after;
        ASSERT_EQ(ACCESS_CHCKBOOK->Fetch(CHE_RecordNo_Key), abc::Level::Benign);
        CHE = after;
        ASSERT_EQ(ACCESS_CHCKBOOK->Update(), abc::Level::Benign);
        ASSERT_TRUE(tx.commit());
        for (auto* fm : {ACCESS_CHCKBOOK, ACCESS_TOTALINV, ACCESS_ACCOUNT}) fm->Close();
    });
    ASSERT_TRUE(c.type("?CHE:AMOUNT", "50.00"));
    const size_t shown = ui->messages().size();
    ui->expect_message("Record Was Not Updated", rt::Button::Ok);
    ASSERT_TRUE(c.press("?OK"));
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() > shown; }, std::chrono::seconds(10)));
    EXPECT_EQ(ui->messages().back().request.caption, "Record Was Not Updated");
    if (c.is_open()) {
        ui->expect_message("*", rt::Button::Yes);
        ASSERT_TRUE(c.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(c));
    }
    ASSERT_TRUE(b.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(b));
    EXPECT_NEAR(entry("Rent").Amount, 311.47, 0.001);
    const auto recorded = expenses_of_check(1005);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_NEAR(recorded[0].AmountPaid, 311.47, 0.001);
    expect_totals_match("after the refused save");
    expect_expense_totals_match("after the refused save");
}

}  // namespace
