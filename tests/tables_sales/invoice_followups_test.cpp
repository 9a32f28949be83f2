// What follows from invoices, driven the way a person uses it: the items a customer bought,
// back-ordered lines and the invoices made when the stock covers them, recurring invoices, and
// a customer deleted only when nothing is owed or open.
#include "tests/support/folder_invariants.h"
#include "tests/tables_sales/invoice_fixture.h"

#include <fstream>
#include <sstream>
#include <atomic>
#include <thread>
#include <filesystem>

#include "data/dictionary/totals.h"
#include "data/routines/recurrence.h"
#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "tables/customers/customers.h"
#include "tables/sales/invoice_browse.h"
#include "tables/sales/invoice_commands.h"
#include "tables/sales/invoice_windows.h"
#include "platform/abc/data/transaction.h"
#include "postings/sales.h"
#include "postings/purchasing.h"
#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "tables/sales/backorders.h"
#include "tables/sales/customer_history.h"
#include "tables/sales/recurring.h"

using namespace sales_test;
using namespace tables::sales;
using namespace postings::sales;
using rt::ui::headless::Driven;
using data::FileId;

namespace {

// The items a customer bought, opened for the customer in the caller's buffer.
TEST_F(InvoiceBrowse, CustomerItemHistory) {
    // Each customer's invoice, saved as the invoice form saves it.
    const struct {
        const char* customer;
        const char* stock;
        const char* special;
        double cost, price;
    } bought[] = {{"C1", "S1", "", 4, 10}, {"C1", "KIT", "S", 6, 20}, {"C2", "S1", "", 4, 11}};
    for (const char* customer : {"C1", "C2"}) {
        InvoiceRecord doc{};
        doc.CustomerNo = customer;
        std::vector<DescriptionRecord> lines;
        for (const auto& b : bought) {
            if (std::string(b.customer) != customer) continue;
            DescriptionRecord l{};
            l.StockNo = b.stock;
            l.SPECIALITEM = b.special;
            l.COST = b.cost;
            l.PRICE = b.price;
            l.QUANTITY = 1;
            lines.push_back(l);
        }
        ASSERT_NE(test_posting::post_invoice(doc, lines), 0) << customer;
    }
    ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "");
    setup([] { SET.HIDECOST = 1; });
    auto open_for = [&](const std::string& no) {
        rt::START([no] {
            CUS = {};
            CUS.CustomerNo = no;
            CUS.FName = "Cy";
            CUS.LName = "Carter";
            BRW_CUSTOMERINVENTORYHISTORY();
        });
        return ui->wait_window("Browse Inventory History of Cy Carter");
    };
    auto w = open_for("C1");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.column("?LIST", 2), (std::vector<std::string>{"KIT", "S1"}));
    EXPECT_EQ(w.column("?LIST", 5), (std::vector<std::string>{"", ""}));  // cost hidden
    EXPECT_EQ(w.column("?LIST", 6), (std::vector<std::string>{"20.00", "10.00"}));
    ASSERT_TRUE(w.select_row("?LIST", 2));
    EXPECT_TRUE(w.disabled("?SPECIALITEMBUTTON"));
    ASSERT_TRUE(w.select_row("?LIST", 1));
    EXPECT_FALSE(w.disabled("?SPECIALITEMBUTTON"));
    EXPECT_EQ(rt::CLIP(GLO.STOCKNO), "KIT");
    EXPECT_FALSE(w.disabled("?PRINTBUTTON"));
    close(w);

    w = open_for("C9");  // nothing bought
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.column("?LIST", 2).empty());
    EXPECT_TRUE(w.disabled("?PRINTBUTTON"));
    close(w);
}

}  // namespace

namespace {

// Back-ordered lines: listed until marked delivered; the item's back-ordered amount follows a
// corrected line.
TEST_F(InvoiceBrowse, BackOrderedLines) {
    DescriptionRecord l{};
    int32_t no = invoice({"C1"}, false);
    l.InvoiceNo = no;
    l.CustomerNo = "C1";
    l.StockNo = "S1";
    l.QUANTITY = 8;  // 5 on hand: 3 on back order
    l.Date = rt::TODAY();
    ASSERT_FALSE(store_line(l, false));
    ACCESS_STOCK->Open();
    STO.StockNo = "S1";
    ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
    ACCESS_STOCK->Close();
    ASSERT_DOUBLE_EQ(STO.AmountBackOrdered, 3);

    rt::START(BRW_CUSTOMERITEMONBACKORDER);
    auto w = ui->wait_window("Customer Items on Back Order...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.column("?LIST", 1), (std::vector<std::string>{"S1"}));
    EXPECT_TRUE(w.disabled("?PRINTBUTTON"));  // the report setup does not print back-order invoices

    // Corrected to 2, still on back order.
    ASSERT_TRUE(w.press("?CHANGE"));
    auto f = ui->wait_window("Change Back Order Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?DEC:AMOUNTBACKORDERED", "2"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(w.column("?LIST", 1).size(), 1u);
    EXPECT_DOUBLE_EQ(on_hand("S1"), -3);  // no stock moves
    ACCESS_STOCK->Open();
    STO.StockNo = "S1";
    ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
    ACCESS_STOCK->Close();
    EXPECT_DOUBLE_EQ(STO.AmountBackOrdered, 2);

    // Delivered: the line leaves the list.
    ASSERT_TRUE(w.press("?CHANGE"));
    f = ui->wait_window("Change Back Order Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.check("?CHECKIFDELIVERED", true));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(ui->wait_for([&] { return w.column("?LIST", 1).empty(); }));
    close(w);
    ACCESS_DESCRIPTION->Open();
    DEC = {};
    DEC.InvoiceNo = no;
    DEC.ItemNo = 0;
    rt::file::SET(DEC_InvoiceNo_Key, DEC_InvoiceNo_Key);
    ASSERT_EQ(ACCESS_DESCRIPTION->TryNext(), abc::Level::Benign);
    ACCESS_DESCRIPTION->Close();
    EXPECT_EQ(DEC.BACKORDER, 0);
    EXPECT_EQ(DEC.DELIVERYDATE, rt::TODAY());
}

}  // namespace

namespace {

TEST(RecurringDue, EachCycleFromItsFirstDayOn) {
    using rt::DATE;
    const struct {
        const char* cycle;
        int32_t date, today;
        bool exact, due;
    } cases[] = {
        {"Daily", DATE(3, 1, 2024), DATE(3, 1, 2024), false, false},
        {"Daily", DATE(3, 1, 2024), DATE(3, 5, 2024), false, true},  // a missed day loses none
        {"Weekly", DATE(3, 1, 2024), DATE(3, 8, 2024), false, true},
        {"Weekly", DATE(3, 1, 2024), DATE(3, 7, 2024), false, false},
        {"Weekly", DATE(3, 1, 2024), DATE(3, 9, 2024), false, true},  // a run a day late still renews
        {"2 Weeks", DATE(3, 1, 2024), DATE(3, 15, 2024), false, true},
        {"3 Weeks", DATE(3, 1, 2024), DATE(3, 22, 2024), false, true},
        {"3 Weeks", DATE(3, 1, 2024), DATE(3, 21, 2024), false, false},
        {"Monthly", DATE(1, 31, 2024), DATE(2, 1, 2024), false, true},
        {"Monthly", DATE(1, 31, 2024), DATE(1, 31, 2024), false, false},
        {"Monthly", DATE(1, 31, 2024), DATE(3, 1, 2024), false, true},  // its month passed: late, not lost
        {"Monthly", DATE(12, 15, 2023), DATE(1, 2, 2024), false, true},  // into the next year
        {"Monthly", DATE(11, 15, 2023), DATE(12, 14, 2023), true, false},
        {"Monthly", DATE(11, 15, 2023), DATE(12, 20, 2023), true, true},
        // The month counts with its year: January's monthly is due in February of that year.
        {"Monthly", DATE(1, 10, 2025), DATE(2, 10, 2025), false, true},
        {"Monthly", DATE(1, 10, 2026), DATE(2, 10, 2025), false, false},
        {"Quarterly", DATE(3, 10, 2018), DATE(6, 12, 2018), true, true},
        {"Quarterly", DATE(3, 10, 2020), DATE(6, 12, 2020), true, true},
        {"Quarterly", DATE(3, 10, 2020), DATE(6, 10, 2020), true, true},
        {"Quarterly", DATE(3, 10, 2020), DATE(6, 8, 2020), true, false},
        {"Quarterly", DATE(3, 10, 2020), DATE(6, 1, 2020), false, true},
        {"Semi-Annual", DATE(9, 5, 2020), DATE(3, 5, 2021), false, true},
        {"Semi-Annual", DATE(9, 5, 2020), DATE(2, 28, 2021), false, false},
        {"Annual", DATE(5, 5, 2020), DATE(5, 20, 2021), false, true},
        {"Annual", DATE(5, 5, 2020), DATE(4, 30, 2021), false, false},
        {"Annual", DATE(5, 5, 2020), DATE(5, 20, 2022), false, true},
        {"Bi-Annual", DATE(5, 5, 2020), DATE(5, 5, 2022), true, true},
        {"Bi-Annual", DATE(5, 5, 2020), DATE(5, 4, 2022), true, false},
        // The exact day in a month too short for it: the month's last day.
        {"Monthly", DATE(1, 29, 2026), DATE(2, 28, 2026), true, true},
        {"Monthly", DATE(1, 29, 2026), DATE(2, 27, 2026), true, false},
        {"Quarterly", DATE(11, 30, 2023), DATE(2, 29, 2024), true, true},
        {"None", DATE(5, 5, 2020), DATE(6, 5, 2020), false, false},
        {"monthly", DATE(5, 5, 2020), DATE(6, 5, 2020), false, false},
        {"Daily", 0, DATE(6, 5, 2020), false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(routines::recurrence_due(c.cycle, c.date, c.today, c.exact), c.due) << c.cycle << " " << c.date << " " << c.today;
}

// A late run bills every cycle that fell due since the document's date, once each, on the day
// it fell due, and the schedule goes on from the document's own day.
TEST(RecurringDue, ALateRunBillsEachMissedCycleOnItsDay) {
    using rt::DATE;
    using V = std::vector<int32_t>;
    const struct {
        const char* cycle;
        int32_t date, today;
        bool exact;
        V dates;
    } cases[] = {
        {"Weekly", DATE(3, 19, 2024), DATE(3, 26, 2024), false, {DATE(3, 26, 2024)}},  // on time
        {"Weekly", DATE(3, 19, 2024), DATE(3, 28, 2024), false, {DATE(3, 26, 2024)}},  // two days late
        {"Weekly", DATE(3, 19, 2024), DATE(4, 10, 2024), false, {DATE(3, 26, 2024), DATE(4, 2, 2024), DATE(4, 9, 2024)}},
        {"2 Weeks", DATE(3, 1, 2024), DATE(4, 2, 2024), false, {DATE(3, 15, 2024), DATE(3, 29, 2024)}},
        {"Daily", DATE(3, 1, 2024), DATE(3, 4, 2024), false, {DATE(3, 2, 2024), DATE(3, 3, 2024), DATE(3, 4, 2024)}},
        {"Weekly", DATE(3, 19, 2024), DATE(3, 25, 2024), false, {}},
        // A month too short for the day bills its last day; the next month its own day again.
        {"Monthly", DATE(1, 31, 2024), DATE(4, 2, 2024), true, {DATE(2, 29, 2024), DATE(3, 31, 2024)}},
        // Without the exact day: due from the month's first day, billed on the cycle's day, or
        // today while that day is still to come.
        {"Monthly", DATE(11, 15, 2023), DATE(1, 20, 2024), false, {DATE(12, 15, 2023), DATE(1, 15, 2024)}},
        {"Monthly", DATE(11, 15, 2023), DATE(1, 3, 2024), false, {DATE(12, 15, 2023), DATE(1, 3, 2024)}},
        {"Quarterly", DATE(3, 10, 2023), DATE(12, 1, 2023), true, {DATE(6, 10, 2023), DATE(9, 10, 2023)}},
        {"Annual", DATE(5, 5, 2020), DATE(5, 20, 2022), false, {DATE(5, 5, 2021), DATE(5, 5, 2022)}},
        {"None", DATE(5, 5, 2020), DATE(6, 5, 2022), false, {}},
        {"Daily", 0, DATE(6, 5, 2020), false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(routines::renewal_dates(c.cycle, c.date, c.today, c.exact), c.dates) << c.cycle << " " << c.date << " " << c.today;
        // Due exactly when something is billed.
        EXPECT_EQ(routines::recurrence_due(c.cycle, c.date, c.today, c.exact), !c.dates.empty()) << c.cycle;
    }
}

// The run copies what is due (quotes too), hands the recurrence on and posts the copy; a week
// whose day passed without a run is billed on that day, and the run says so; weeks missed are
// each billed once, on their own days, the recurrence handed on from one to the next.
TEST_F(InvoiceBrowse, RecurringRunCopiesWhatIsDue) {
    const int32_t today = rt::TODAY();
    auto dated = [&](int32_t no, int32_t date) {
        ACCESS_INVOICE->Open();
        INV.InvoiceNo = no;
        ASSERT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
        INV.Date = date;
        INV.PRINTED = "P";
        ASSERT_EQ(ACCESS_INVOICE->Update(), abc::Level::Benign);
        ACCESS_INVOICE->Close();
    };
    int32_t weekly = invoice({"C1", 100, false, 0, "Weekly"});
    dated(weekly, today - 7);
    int32_t missed = invoice({.customer = "C2", .total = 10, .cycle = "Weekly", .service = true}, false);
    dated(missed, today - 9);  // its day was two days ago
    int32_t daily = invoice({.customer = "C2", .total = 10, .cycle = "Daily", .service = true}, false);  // dated today: not yet
    int32_t quote = invoice({.customer = "C2", .total = 20, .quote = true, .cycle = "Daily", .service = true}, false);
    dated(quote, today - 1);
    int32_t weeks = invoice({.customer = "C2", .total = 10, .cycle = "Weekly", .service = true}, false);
    dated(weeks, today - 22);  // three weeks missed
    const double stock_before = on_hand("S1"), balance_before = balance("C1");
    const TotalInvRecord before = totals(totals::Invoices);
    const TotalInvRecord quotes_before = totals(totals::Quotes);

    ui->expect_message("Recurring Invoices", rt::Button::Ok);
    rt::START(WIN_RECURRINGINVOICE);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    bool told = false;
    for (const auto& m : ui->messages())
        told = told || m.request.text == "6 recurring invoices were made, 4 of them for days before today that passed "
                                         "without a run, each dated the day it fell due.";
    EXPECT_TRUE(told);

    std::vector<InvoiceRecord> docs;
    count(FileId::INVOICE, [&] { docs.push_back(INV); return true; });
    ASSERT_EQ(docs.size(), 11u);
    const InvoiceRecord& old = docs[0];
    const InvoiceRecord& fresh = docs[5];
    EXPECT_EQ(docs[1].InvoiceNo, missed);
    EXPECT_EQ(docs[1].REBILL, 0);  // the missed week handed on, late
    EXPECT_EQ(docs[3].REBILL, 0);  // the quote handed on
    EXPECT_EQ(docs[6].CustomerNo, "C2");
    EXPECT_EQ(docs[6].REBILL, 1);
    EXPECT_EQ(docs[6].Date, today - 2);  // billed the day it fell due
    // The three missed weeks: each on its day, the last one carrying the recurrence on.
    EXPECT_EQ(docs[4].InvoiceNo, weeks);
    EXPECT_EQ(docs[4].REBILL, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(docs[size_t(8 + i)].Date, today - 15 + 7 * i);
        EXPECT_EQ(docs[size_t(8 + i)].REBILL, i == 2 ? 1 : 0);
        EXPECT_EQ(rt::CLIP(docs[size_t(8 + i)].DISPLAYREBILLCYCLE), i == 2 ? "Weekly" : "None");
    }
    EXPECT_EQ(docs[7].Quotes, 1);
    EXPECT_EQ(docs[7].Date, today);
    EXPECT_EQ(totals(totals::Quotes).TOTALITEMS, quotes_before.TOTALITEMS + 1);
    EXPECT_EQ(old.InvoiceNo, weekly);
    EXPECT_EQ(old.REBILL, 0);
    EXPECT_EQ(rt::CLIP(old.DISPLAYREBILLCYCLE), "None");
    EXPECT_EQ(docs[2].InvoiceNo, daily);
    EXPECT_EQ(docs[2].REBILL, 1);
    EXPECT_EQ(fresh.REBILL, 1);
    EXPECT_EQ(rt::CLIP(fresh.DISPLAYREBILLCYCLE), "Weekly");
    EXPECT_EQ(fresh.Date, today);
    EXPECT_EQ(rt::CLIP(fresh.PRINTED), "");
    EXPECT_NEAR(fresh.AmountOwed, 105, 1e-9);
    EXPECT_EQ(lines(fresh.InvoiceNo), 2);
    EXPECT_EQ(ledger_rows(fresh.InvoiceNo), 1);
    EXPECT_DOUBLE_EQ(on_hand("S1"), stock_before - 2);
    EXPECT_NEAR(balance("C1"), balance_before + 105, 1e-9);
    EXPECT_NEAR(totals(totals::Invoices).TOTALDUE, before.TOTALDUE + 105 + 4 * 10.5, 1e-9);
    EXPECT_EQ(totals(totals::Invoices).TOTALITEMS, before.TOTALITEMS + 5);
    // The renewal sells a unit of its own: the next number in stock, the old one staying with
    // the old invoice.
    EXPECT_EQ(serial_holder("A1"), weekly);
    EXPECT_EQ(serial_holder("B2"), fresh.InvoiceNo);
    EXPECT_DOUBLE_EQ(on_hand("SER"), 0);

    // A second run the same day copies nothing.
    ui->clear_messages();
    rt::START(WIN_RECURRINGINVOICE);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    EXPECT_EQ(count(FileId::INVOICE), 11);
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
}

}  // namespace

namespace {

class BackOrderInvoices : public InvoiceBrowse {
protected:
    void SetUp() override {
        InvoiceBrowse::SetUp();
        stock("S2", 0);
        ACCESS_SETREP->Open();
        SER = {};
        SER.RECORDNO = 1;
        SER.PRINTCUSTOMERBACKORDERINVOICES = 1;
        SER.PRINTINVOICE = 1;
        ASSERT_EQ(ACCESS_SETREP->Insert(), abc::Level::Benign);
        ACCESS_SETREP->Close();
    }
    // An invoice of the customer with one line of `q` units at 10.
    int32_t sold(const std::string& customer, const std::string& item, double q) {
        int32_t no = invoice({customer, 0}, false);
        DescriptionRecord l{};
        l.InvoiceNo = no;
        l.CustomerNo = customer;
        l.StockNo = item;
        l.QUANTITY = q;
        l.PRICE = 10;
        l.Date = rt::TODAY();
        EXPECT_FALSE(store_line(l, false));
        // The form totals its lines as stored and saves the invoice.
        InvoiceRecord doc = test_posting::invoice_on_file(no);
        test_posting::total_stored(doc);
        EXPECT_FALSE(save_document(doc).failure);
        return no;
    }
    // The units that arrived counted in, as the mass stock change counts an item.
    void set_stock(const std::string& no, double on_hand) {
        ASSERT_TRUE(test_posting::count_item(no, on_hand)) << no;
        ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "") << "after counting " << no;
    }
    StockRecord item(const std::string& no) {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = no;
        EXPECT_EQ(ACCESS_STOCK->TryFetch(STO_StockNo_Key), abc::Level::Benign);
        ACCESS_STOCK->Close();
        return STO;
    }
    std::vector<DescriptionRecord> all_lines() {
        std::vector<DescriptionRecord> out;
        count(FileId::DESCRIPTION, [&] { out.push_back(DEC); return true; });
        return out;
    }
    std::vector<InvoiceRecord> made() {
        std::vector<InvoiceRecord> out;
        count(FileId::INVOICE, [&] {
            if (INV.BACKORDERINVOICE) out.push_back(INV);
            return true;
        });
        return out;
    }
    // Every invoice the run made is whole: its lines add up to its total, its account row says
    // so, and nothing it holds is still owed to a back order.
    void expect_whole(const InvoiceRecord& d) {
        double sum = 0;
        for (const auto& l : all_lines())
            if (l.InvoiceNo == d.InvoiceNo) {
                sum += l.AMOUNT;
                EXPECT_EQ(l.BACKORDER, 0);
            }
        EXPECT_GT(sum, 0) << d.InvoiceNo;
        EXPECT_NEAR(d.TOTALDUE, sum, 1e-9);
        int rows = 0;
        count(FileId::FINANCE, [&] {
            if (FIN.InvoiceNo == d.InvoiceNo) {
                ++rows;
                EXPECT_EQ(rt::CLIP(FIN.DisplayPaymentTerms), "BACKORDER");
                EXPECT_NEAR(FIN.AmountDue, d.TOTALDUE, 1e-9);
            }
            return true;
        });
        EXPECT_EQ(rows, 1) << d.InvoiceNo;
    }
    std::vector<std::string> scratch_files() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().filename().string().rfind("TempFile-BO-", 0) == 0) out.push_back(e.path().filename());
        return out;
    }
    // The tags as another thread sees them (the count is cached per thread).
    std::pair<int, int> tagged() {
        std::pair<int, int> n;
        rt::wait_thread(rt::START([&] {
                            n = {CNTTAG_(tags::TagInvoices), CNTTAGPOS_(tags::TagPosCustomers)};
                            if (GETTAGPOS_(tags::TagPosCustomers, "C1") != 1) n.second = -n.second;
                        }),
                        std::chrono::seconds(10));
        return n;
    }
    // The Print button of the back-order list, answering the print question No.
    void print(Driven& w) {
        ui->expect_message("Excuse me...", "&No");
        ASSERT_TRUE(w.press("?PRINTBUTTON"));
    }
};

// A back order that the stock now covers stays listed until Print makes its invoice; the line
// under the list says so, and with Print turned off in the report setup it names the option
// that turns it on.
TEST_F(BackOrderInvoices, TheListSaysHowItsLinesLeaveAndHowPrintIsTurnedOn) {
    sold("C1", "S2", 2);
    set_stock("S2", 2);  // received: the back order is covered
    rt::START(BRW_CUSTOMERITEMONBACKORDER);
    auto w = ui->wait_window("Customer Items on Back Order...");
    ASSERT_TRUE(w);
    ASSERT_EQ(w.rows("?LIST").size(), 1u);
    EXPECT_FALSE(w.disabled("?PRINTBUTTON"));
    EXPECT_FALSE(w.hidden("?PRINTHINT"));
    EXPECT_NE(w.text("?PRINTHINT").find("leave this list"), std::string::npos) << w.text("?PRINTHINT");
    close(w);

    ACCESS_SETREP->Open();
    SER.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETREP->Fetch(SER_RecordNo_Key), abc::Level::Benign);
    SER.PRINTCUSTOMERBACKORDERINVOICES = 0;
    ASSERT_EQ(ACCESS_SETREP->Update(), abc::Level::Benign);
    ACCESS_SETREP->Close();
    rt::START(BRW_CUSTOMERITEMONBACKORDER);
    w = ui->wait_window("Customer Items on Back Order...");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.disabled("?PRINTBUTTON"));
    EXPECT_NE(w.text("?PRINTHINT").find("\"Print Customer BackOrder Invoices.\" in the Report Setup"), std::string::npos)
        << w.text("?PRINTHINT");
    EXPECT_NE(w.find("?PRINTBUTTON")->tip.find("Report Setup"), std::string::npos);
    close(w);
}

TEST_F(BackOrderInvoices, LinesTheStockNowCoversMoveToANewInvoice) {
    int32_t first = sold("C1", "S1", 8);  // 5 on hand: 3 owed
    sold("C1", "S2", 1);                   // none on hand: 1 owed
    int32_t other = sold("C2", "S1", 1);   // 1 more owed
    ASSERT_DOUBLE_EQ(item("S1").AmountBackOrdered, 4);
    set_stock("S1", -1);  // 3 arrived: enough for the first customer's 3, not then for the second's
    const double c1 = balance("C1"), c2 = balance("C2");
    const TotalInvRecord before = totals(totals::Invoices);

    rt::START(BRW_CUSTOMERITEMONBACKORDER);
    auto w = ui->wait_window("Customer Items on Back Order...");
    ASSERT_TRUE(w);
    ASSERT_FALSE(w.disabled("?PRINTBUTTON"));
    print(w);
    ASSERT_TRUE(ui->wait_for([&] { return w.column("?LIST", 1).size() == 2; }, std::chrono::seconds(20)));

    auto docs = made();
    ASSERT_EQ(docs.size(), 1u);
    const InvoiceRecord& d = docs[0];
    EXPECT_EQ(rt::CLIP(d.CustomerNo), "C1");
    EXPECT_EQ(d.Date, rt::TODAY());
    expect_whole(d);
    EXPECT_NEAR(d.TOTALDUE, 30, 1e-9);
    EXPECT_EQ(rt::CLIP(d.SalesmanNo), "boss");  // the operator who ran it
    EXPECT_NEAR(balance("C1"), c1 + 30, 1e-9);
    EXPECT_NEAR(balance("C2"), c2, 1e-9);
    EXPECT_NEAR(totals(totals::Invoices).TOTALDUE, before.TOTALDUE + 30, 1e-9);
    EXPECT_EQ(totals(totals::Invoices).TOTALITEMS, before.TOTALITEMS + 1);

    // The units passed from the first invoice to the new one: sold once, owed no more.
    for (const auto& l : all_lines()) {
        if (l.InvoiceNo == first && rt::CLIP(l.StockNo) == "S1") {
            EXPECT_DOUBLE_EQ(l.QUANTITY, 5);
            EXPECT_EQ(l.BACKORDER, 0);
        }
        if (l.InvoiceNo == d.InvoiceNo) { EXPECT_DOUBLE_EQ(l.QUANTITY, 3); }
        if (l.InvoiceNo == other) { EXPECT_EQ(l.BACKORDER, 1); }
    }
    EXPECT_DOUBLE_EQ(item("S1").AmountInStock, -1);
    EXPECT_DOUBLE_EQ(item("S1").AmountBackOrdered, 1);
    EXPECT_DOUBLE_EQ(item("S2").AmountBackOrdered, 1);
    EXPECT_EQ(tagged(), std::make_pair(1, 1));  // the invoice and its customer, C1

    // Deleting the new invoice gives its units back once, and the first customer is owed them
    // again on the line they came from (on hand as before the run).
    ASSERT_FALSE(delete_document(d.InvoiceNo));
    EXPECT_DOUBLE_EQ(item("S1").AmountInStock, -1);
    EXPECT_DOUBLE_EQ(item("S1").AmountBackOrdered, 4);
    for (const auto& l : all_lines())
        if (l.InvoiceNo == first && rt::CLIP(l.StockNo) == "S1") {
            EXPECT_DOUBLE_EQ(l.QUANTITY, 8);
            EXPECT_DOUBLE_EQ(l.AMOUNTBACKORDERED, 3);
        }

    // Run again: the units cover the first customer's line again, not then the second's.
    print(w);
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() >= 2; }, std::chrono::seconds(20)));
    docs = made();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(rt::CLIP(docs[0].CustomerNo), "C1");
    expect_whole(docs[0]);
    EXPECT_DOUBLE_EQ(item("S1").AmountBackOrdered, 1);
    EXPECT_EQ(scratch_files().size(), 1u);
    close(w);
    EXPECT_TRUE(scratch_files().empty());
}

// Sold with none on hand, then ordered and received through the purchasing postings: the
// back-ordered line is filled, the item's back order its line's until then.
TEST_F(BackOrderInvoices, StockReceivedOnAnOrderFillsTheBackOrder) {
    sold("C1", "S2", 4);
    ASSERT_DOUBLE_EQ(item("S2").AmountBackOrdered, 4);
    ASSERT_TRUE(rt::wait_thread(rt::START([] {
                                    namespace pur = postings::purchasing;
                                    pur::OrderFiles files;
                                    PurOrderRecord o{};
                                    o.Date = rt::TODAY();
                                    o.Vendor = "Acme Supply";
                                    PUR = {};
                                    ASSERT_EQ(ACCESS_PURORDER->PrimeAutoInc(), abc::Level::Benign);
                                    o.POrderNo = PUR.POrderNo;
                                    ASSERT_FALSE(pur::save_order(o));
                                    PurDescriptionRecord l{};
                                    l.PurOrderNo = o.POrderNo;
                                    l.StockNo = "S2";
                                    l.QUANTITY = 4;
                                    l.Date = o.Date;
                                    ASSERT_FALSE(pur::store_order_line(l, o, false));
                                    ASSERT_EQ(pur::make_receipt_rows(o.POrderNo), 1);
                                    STS = {};
                                    rt::file::SET(STSTREND);
                                    ASSERT_EQ(ACCESS_STSTREND->TryNext(), abc::Level::Benign);
                                    STS.AMOUNTRECEIVED = 4;
                                    ASSERT_EQ(ACCESS_STSTREND->TryUpdate(), abc::Level::Benign);
                                    EXPECT_EQ(pur::receive_rows({STS.RECORDNO}, o.POrderNo, rt::TODAY()).posted, 1);
                                }),
                                std::chrono::seconds(20)));
    ASSERT_DOUBLE_EQ(item("S2").AmountBackOrdered, 4);
    ASSERT_DOUBLE_EQ(item("S2").AmountInStock, 0);

    rt::START(BRW_CUSTOMERITEMONBACKORDER);
    auto w = ui->wait_window("Customer Items on Back Order...");
    ASSERT_TRUE(w);
    print(w);
    ASSERT_TRUE(ui->wait_for([&] { return w.column("?LIST", 1).empty(); }, std::chrono::seconds(20)));
    auto docs = made();
    ASSERT_EQ(docs.size(), 1u);
    expect_whole(docs[0]);
    EXPECT_NEAR(docs[0].TOTALDUE, 40, 1e-9);
    EXPECT_DOUBLE_EQ(item("S2").AmountInStock, 0);
    EXPECT_DOUBLE_EQ(item("S2").AmountBackOrdered, 0);
    close(w);
}

TEST_F(BackOrderInvoices, CancelKeepsTheInvoicesMadeWholeAndTagsNothing) {
    std::vector<Customer> many;
    for (int i = 0; i < 40; ++i) many.push_back({"K" + std::to_string(100 + i), "Kay", std::to_string(i)});
    add_customers(many);
    for (const auto& c : many) sold(c.no, "S2", 2);
    set_stock("S2", 0);  // everything owed has arrived

    rt::START(BRW_CUSTOMERITEMONBACKORDER);
    auto w = ui->wait_window("Customer Items on Back Order...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    Driven run;
    ASSERT_TRUE(ui->wait_for(
        [&] {
            auto p = ui->window("Processing Records");
            if (p && p.text("?PROGRESS:USERSTRING") == "Create Customer Invoices" &&
                p.text("?PROGRESS:PCTTEXT") != "0% Completed")
                run = p;
            return bool(run);
        },
        std::chrono::seconds(20)));
    ASSERT_TRUE(run.press("?PROGRESS:CANCEL"));
    ASSERT_TRUE(ui->wait_closed(run));
    close(w);

    auto docs = made();
    EXPECT_GT(docs.size(), 0u);
    EXPECT_LT(docs.size(), many.size());
    for (const auto& d : docs) expect_whole(d);
    int owed = 0;
    for (const auto& l : all_lines()) owed += l.BACKORDER;
    EXPECT_EQ(size_t(owed) + docs.size(), many.size());
    EXPECT_DOUBLE_EQ(item("S2").AmountBackOrdered, 2.0 * owed);
    EXPECT_EQ(tagged(), std::make_pair(0, 0));
    // Nothing was asked: a cancelled run prints nothing.
    for (const auto& m : ui->messages()) EXPECT_NE(m.request.caption, "Excuse me...");
}

}  // namespace

namespace {

// Cancelled part way, the recurring run keeps every invoice it made whole (each renewal is the
// old invoice handing on and a posted copy with all its lines) and prints nothing.
TEST_F(InvoiceBrowse, RecurringRunCancelledKeepsWholeInvoices) {
    static std::atomic<int> printed{0};
    printed = 0;
    rt::register_procedure({"PRN:INVOICETAGGED", "", "", [] { ++printed; }});
    ACCESS_SETREP->Open();
    SER = {};
    SER.RECORDNO = 1;
    SER.PRINTINVOICE = 1;
    ASSERT_EQ(ACCESS_SETREP->Insert(), abc::Level::Benign);
    ACCESS_SETREP->Close();
    const int kDue = 300;
    // The renewals soon sell more than is on hand: charged at once, each charges its whole total.
    setup([] { SET.ADDBACKORDERPRICE = 1; });
    // One write for the lot, on a thread whose files open here.
    ASSERT_TRUE(rt::wait_thread(rt::START([&] {
                                    PostingFiles files;
                                    abc::Transaction tx(nullptr, posting_files());
                                    for (int i = 0; i < kDue; ++i) invoice({"C1", 10, false, 0, "Daily"});
                                    EXPECT_TRUE(tx.commit());
                                }),
                                std::chrono::seconds(60)));
    ACCESS_INVOICE->Open();
    rt::file::SET(INVOICE);
    while (ACCESS_INVOICE->TryNext() == abc::Level::Benign) {
        INV.Date = rt::TODAY() - 1;
        ASSERT_EQ(ACCESS_INVOICE->Update(), abc::Level::Benign);
    }
    ACCESS_INVOICE->Close();
    const double stock_before = on_hand("S1"), balance_before = balance("C1");

    // The first two sold the two serial numbers: their renewals find none left in stock, are
    // said so and left out.
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ui->expect_message("Excuse me...", rt::Button::Ok);
    rt::START(WIN_RECURRINGINVOICE);
    auto w = ui->wait_window("Processing Records");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?PROGRESS:USERSTRING"), "Processing Recurring Invoices");
    // Cancel once the walk is done and some invoices were made. While the run walks the file its
    // bar counts the file's records, so it may pass any mark before a renewal is made; the two
    // renewals left out are said first, once the walk is done, and the bar then starts again
    // from half way.
    auto said = [&] {
        int n = 0;
        for (const auto& m : ui->messages()) n += m.request.caption == "Excuse me...";
        return n;
    };
    ASSERT_TRUE(ui->wait_for(
        [&] { return !w.is_open() || (said() == 2 && rt::to_number(w.text("?PROGRESS:PCTTEXT")) > 55); },
        std::chrono::seconds(60)));
    ASSERT_TRUE(w.is_open());
    ASSERT_TRUE(w.press("?PROGRESS:CANCEL"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(30)));

    std::vector<InvoiceRecord> docs;
    count(FileId::INVOICE, [&] { docs.push_back(INV); return true; });
    int handed = 0, made = 0;
    for (const auto& d : docs) {
        if (d.InvoiceNo <= kDue) {
            handed += d.REBILL == 0;
            continue;
        }
        ++made;
        EXPECT_EQ(d.REBILL, 1);
        // Each renews an invoice made once both numbers were sold: its one line of S1.
        EXPECT_EQ(lines(d.InvoiceNo), 1) << d.InvoiceNo;
        EXPECT_EQ(ledger_rows(d.InvoiceNo), 1) << d.InvoiceNo;
    }
    EXPECT_GT(made, 0);
    EXPECT_LT(made, kDue);
    EXPECT_EQ(handed, made);
    EXPECT_DOUBLE_EQ(on_hand("S1"), stock_before - 2 * made);
    EXPECT_NEAR(balance("C1"), balance_before + 10.5 * made, 1e-6);
    EXPECT_EQ(totals(totals::Invoices).TOTALITEMS, kDue + made);
    EXPECT_EQ(printed, 0);
}

// A customer who owes, or whom an open invoice or a quote names, is not deleted: the message says
// what is owed and what names them. Once nothing is owed, the question says what stays on file
// without the customer; No keeps them, Yes deletes.
TEST_F(InvoiceBrowse, ACustomerIsDeletedOnlyWhenNothingIsOwedOrOpen) {
    const int32_t owed = invoice({.customer = "C1", .total = 100}, false);
    invoice({.customer = "C1", .total = 40, .quote = true}, false);
    const int32_t paid = invoice({.customer = "C2", .total = 20}, false);
    payment(paid, "C2", 21);
    rt::START(BRW_CUSTOMER);
    auto w = ui->wait_window("Customers...");
    ASSERT_TRUE(w);
    auto row_of = [&](const std::string& no) {
        const auto numbers = w.column("?LIST", 1);
        return int(std::find(numbers.begin(), numbers.end(), no) - numbers.begin()) + 1;
    };
    auto last_text = [&](const std::string& caption) {
        std::string text;
        for (const auto& m : ui->messages())
            if (m.request.caption == caption) text = m.request.text;
        return text;
    };

    ASSERT_TRUE(w.select_row("?LIST", row_of("C1")));
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(w.press("?DELETE"));
    const std::string refused = last_text("Excuse me...");
    EXPECT_NE(refused.find("owes 105.00"), std::string::npos) << refused;
    EXPECT_NE(refused.find("open invoice (" + std::to_string(owed) + ")"), std::string::npos) << refused;
    EXPECT_NE(refused.find("1 quote"), std::string::npos) << refused;
    EXPECT_EQ(w.rows("?LIST").size(), 2u);

    ASSERT_TRUE(w.select_row("?LIST", row_of("C2")));
    ui->expect_message("Confirm Delete", rt::Button::No);
    ASSERT_TRUE(w.press("?DELETE"));
    const std::string question = last_text("Confirm Delete");
    EXPECT_NE(question.find("Nothing is owed"), std::string::npos) << question;
    EXPECT_NE(question.find("1 paid or void invoice"), std::string::npos) << question;
    EXPECT_NE(question.find("ledger row"), std::string::npos) << question;
    EXPECT_EQ(w.rows("?LIST").size(), 2u);
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_TRUE(ui->wait_for([&] { return w.rows("?LIST").size() == 1; }));
    EXPECT_EQ(row_of("C2"), 2);  // gone: not found
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
}

// A renewal whose serial-numbered line finds no number left in stock is not made: the run says
// which invoice and item, the invoice keeps recurring (the next run renews it once numbers are
// back), nothing is written.
TEST_F(InvoiceBrowse, RecurringRunRenewsNoSerialLineWithoutANumberInStock) {
    const int32_t weekly = invoice({"C1", 100, false, 0, "Weekly"});  // sells A1
    ACCESS_INVOICE->Open();
    INV.InvoiceNo = weekly;
    ASSERT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
    INV.Date = rt::TODAY() - 7;
    ASSERT_EQ(ACCESS_INVOICE->Update(), abc::Level::Benign);
    ACCESS_INVOICE->Close();
    const int32_t other = invoice({"C2", 50});  // sells B2, the last number
    ASSERT_EQ(serial_holder("B2"), other);
    const double stock_before = on_hand("S1"), balance_before = balance("C1");
    auto last_text = [&](const std::string& caption) {
        std::string text;
        for (const auto& m : ui->messages())
            if (m.request.caption == caption) text = m.request.text;
        return text;
    };

    ui->expect_message("Excuse me...", rt::Button::Ok);
    rt::START(WIN_RECURRINGINVOICE);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    EXPECT_NE(last_text("Excuse me...").find("Recurring invoice " + std::to_string(weekly) +
                                             " was not renewed: its line of Stock # SER sells 1 serial number and 0 "
                                             "serial numbers are in stock."),
              std::string::npos)
        << last_text("Excuse me...");
    EXPECT_EQ(count(FileId::INVOICE), 2);
    ACCESS_INVOICE->Open();
    INV.InvoiceNo = weekly;
    ASSERT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
    ACCESS_INVOICE->Close();
    EXPECT_EQ(INV.REBILL, 1);
    EXPECT_EQ(rt::CLIP(INV.DISPLAYREBILLCYCLE), "Weekly");
    EXPECT_DOUBLE_EQ(on_hand("S1"), stock_before);
    EXPECT_NEAR(balance("C1"), balance_before, 1e-9);
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
}

}  // namespace
