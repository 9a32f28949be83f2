// The invoice browse driven the way a person uses it; its void and delete checked against stock,
// serial numbers, ledger rows, balances and running totals.
#include "tests/tables_sales/invoice_fixture.h"
#include "tests/support/posting.h"
#include "tests/support/folder_invariants.h"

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

using namespace sales_test;
using namespace tables::sales;
using namespace postings::sales;
using rt::ui::headless::Driven;
using data::FileId;

namespace {

TEST_F(InvoiceBrowse, TabsFilterQuotesAndPaidInvoices) {
    int32_t owing = invoice({"C1"});
    int32_t quote = invoice({"C2", 50, true});
    int32_t paid = invoice({"C2", 20, false, 21, "Monthly"}, false);
    int32_t tiny = invoice({"C1", 10, false, 10.495}, false);  // owes 0.005
    setup([] { SET.HIDEPAIDINVOICES = 1; SET.REDLINEINVOICE = 1; });
    ASSERT_TRUE(rt::find_procedure("BRW:INVOICE"));

    auto w = open_browse();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.selected("?CURRENTTAB"), 1);
    EXPECT_EQ(w.font_color("?TAB1"), rt::Color::Red);
    EXPECT_TRUE(w.find("?TAB2")->hidden);
    EXPECT_FALSE(w.find("?TAB13")->hidden);
    EXPECT_FALSE(w.find("?TAB14")->hidden);
    EXPECT_EQ(w.headers("?LIST"), (std::vector<std::string>{"N", "R", "Inv #", "Cust #", "Date", "Cost", "Price",
                                                            "SubTotal", "Shipping", "State Tax", "Labor", "Total"}));
    // Invoice numbers: no quote, no paid invoice; the one owing half a cent stays, not in red.
    char a[16], b[16];
    std::snprintf(a, sizeof a, "%08d", owing);
    std::snprintf(b, sizeof b, "%08d", tiny);
    EXPECT_EQ(w.column("?LIST", 3), (std::vector<std::string>{a, b}));
    // Taxes are whole cents, read as money: 5.00 and 0.50, not at five places.
    auto taxes = w.column("?LIST", 10);
    ASSERT_EQ(taxes.size(), 2u);
    EXPECT_EQ(rt::trim(taxes[0]), "5.00");
    EXPECT_EQ(rt::trim(taxes[1]), "0.50");
    auto rows = w.rows("?LIST");
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& cell : rows[0]) EXPECT_EQ(cell.fg, rt::Color::Red);
    EXPECT_EQ(rows[0][0].sel_bg, rt::Color::Aqua);
    EXPECT_EQ(rows[1][0].fg, -1);

    // Date: the quote is listed with its Q.
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 3));
    EXPECT_EQ(w.column("?LIST", 4).size(), 3u);
    EXPECT_EQ(w.headers("?LIST")[2], "Date");

    // Quotes: the number is headed "Quote #"; the quotes total is in the box.
    ASSERT_TRUE(w.choose_tab("?TAB13"));
    EXPECT_EQ(w.headers("?LIST")[2], "Quote #");
    ASSERT_EQ(w.column("?LIST", 1).size(), 1u);
    EXPECT_EQ(w.column("?LIST", 1)[0], "Q");
    EXPECT_EQ(w.text("?TOT:TOTALITEMS"), "1");  // the quotes record counts the quotes
    EXPECT_TRUE(w.disabled("?VOIDBUTTON"));
    EXPECT_TRUE(w.disabled("?PAYMENTBUTTON"));
    (void)quote;

    // Recurring: the paid invoice is listed there with its letter.
    ASSERT_TRUE(w.choose_tab("?TAB14"));
    ASSERT_EQ(w.column("?LIST", 2).size(), 1u);
    EXPECT_EQ(w.column("?LIST", 2)[0], "M");
    EXPECT_EQ(w.headers("?LIST")[2], "Inv #");
    (void)paid;
    close(w);
}

TEST_F(InvoiceBrowse, RecurringLetters) {
    const std::pair<const char*, const char*> cases[] = {
        {"Daily", "D"},   {"Weekly", "W"},    {"2 Weeks", "2"}, {"3 Weeks", "3"},     {"Monthly", "M"},
        {"Quarterly", "Q"}, {"Semi-Annual", "S"}, {"Annual", "A"}, {"Bi-Annual", "B"}, {"None", " "},
        {"monthly", " "}, {"", " "}};
    for (auto [cycle, letter] : cases) EXPECT_EQ(recurring_initial(cycle), letter) << cycle;
}

TEST_F(InvoiceBrowse, TaxSystemNamesColumnsAndTotals) {
    invoice({"C1"}, false);
    struct Case {
        const char* system;
        std::vector<std::string> tail;  // headers after SubTotal
        const char* tax;
        bool county;
    };
    const Case cases[] = {
        {"Canadian (GST/PST)", {"Shipping", "PST", "GST", "Total"}, "PST", true},
        {"European (VAT)", {"Delivery", "VAT", "Labor", "Total"}, "VAT", false},
        {"Canadian (HST)", {"Shipping", "HST", "Labor", "Total"}, "HST", false},
        {"Australia (GST)", {"Shipping", "GST", "Labor", "Total"}, "GST", false},
    };
    for (const auto& c : cases) {
        setup([&] { SET.DISPLAYTAXTYPE = c.system; });
        auto w = open_browse();
        ASSERT_TRUE(w);
        auto h = w.headers("?LIST");
        EXPECT_EQ(std::vector<std::string>(h.end() - 4, h.end()), c.tail) << c.system;
        EXPECT_EQ(w.text("?TAX"), c.tax);
        EXPECT_EQ(w.hidden("?TOT:COUNTYTAX"), !c.county) << c.system;
        if (c.county) { EXPECT_EQ(w.text("?TOT:COUNTYTAX:PROMPT"), "GST"); }
        close(w);
    }
}

// Back-ordered units charged at once and delivered since on a back-order invoice: the clerk who
// voids the first invoice is told to take the delivery back first, and nothing changes.
TEST_F(InvoiceBrowse, VoidOfAnInvoiceWhoseUnitsAnotherDeliveredIsRefused) {
    setup([] { SET.ADDBACKORDERPRICE = 1; });
    auto sell = [](const std::string& customer, double q) {
        InvoiceRecord d{};
        d.CustomerNo = customer;
        std::vector<DescriptionRecord> sold(1);
        sold[0].StockNo = "S1";
        sold[0].QUANTITY = q;
        sold[0].PRICE = 10;
        return test_posting::post_invoice(d, sold);
    };
    const int32_t other = sell("C2", 2);
    const int32_t no = sell("C1", 5);  // 3 left on hand: 2 owed
    ASSERT_NE(other, 0);
    ASSERT_NE(no, 0);
    const double owed = balance("C1");
    ASSERT_FALSE(delete_invoice(other, true));  // its two come back and cover the back order
    const int32_t made = test_posting::run_back_orders("C1");
    ASSERT_NE(made, 0);

    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, no)));
    ui->expect_message("Excuse me...", rt::Button::Yes);
    ui->expect_message("Excuse me...", rt::Button::Ok);
    const size_t before = ui->messages().size();
    ASSERT_TRUE(w.press("?VOIDBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() == before + 2; }));
    EXPECT_EQ(ui->messages().back().request.text,
              "Back-ordered units of Stock # S1 charged on invoice " + std::to_string(no) +
                  " were delivered since on invoice " + std::to_string(made) + ". Void or delete invoice " +
                  std::to_string(made) + " first.");
    EXPECT_FALSE(w.disabled("?VOIDBUTTON"));
    close(w);
    EXPECT_DOUBLE_EQ(balance("C1"), owed);
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
}

TEST_F(InvoiceBrowse, VoidTakesBackEverythingOnceAndDeleteLater) {
    int32_t no = invoice({"C1"});
    payment(no, "C1", 30);
    const double start_balance = balance("C1");
    EXPECT_DOUBLE_EQ(start_balance, 105 - 30);
    EXPECT_DOUBLE_EQ(on_hand("S1"), 3);
    EXPECT_FALSE(serial_available("A1"));
    const TotalInvRecord before = totals(totals::Invoices);

    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, no)));
    EXPECT_EQ(GLO.INVOICENO, no);
    EXPECT_FALSE(w.disabled("?VOIDBUTTON"));
    ui->expect_message("Excuse me...", rt::Button::No);
    ASSERT_TRUE(w.press("?VOIDBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return !ui->messages().empty(); }));
    EXPECT_DOUBLE_EQ(on_hand("S1"), 3);  // No changes nothing

    ui->expect_message("Excuse me...", rt::Button::Yes);
    ui->expect_message("Excuse me...", rt::Button::Ok);  // where the payment went
    ASSERT_TRUE(w.press("?VOIDBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return w.disabled("?VOIDBUTTON"); }));
    EXPECT_EQ(ui->messages().back().request.text,
              "The payments of 30.00 received on this invoice stay on the books as a credit on the account of customer C1.");
    EXPECT_TRUE(w.disabled("?PAYMENTBUTTON"));
    EXPECT_EQ(w.text("?INV:AMOUNTOWED"), "");
    auto rows = w.rows("?LIST");
    ASSERT_EQ(rows.size(), 1u);
    for (const auto& cell : rows[0]) EXPECT_EQ(cell.fg, rt::Color::Blue);
    close(w);

    EXPECT_DOUBLE_EQ(on_hand("S1"), 5);
    EXPECT_TRUE(serial_available("A1"));
    EXPECT_EQ(ledger_rows(no), 0);
    EXPECT_NEAR(balance("C1"), -30, 1e-9);  // the payment stays, as the customer's credit
    EXPECT_EQ(ledger_rows(0), 1);
    EXPECT_EQ(lines(no), 2);
    TotalInvRecord after = totals(totals::Invoices);
    EXPECT_NEAR(after.TOTALDUE, before.TOTALDUE - 105, 1e-9);
    EXPECT_EQ(after.TOTALITEMS, before.TOTALITEMS);
    ACCESS_INVOICE->Open();
    INV.InvoiceNo = no;
    ASSERT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
    ACCESS_INVOICE->Close();
    EXPECT_EQ(INV.VoidInvoice, 1);
    EXPECT_EQ(INV.VOIDDATE, rt::TODAY());
    EXPECT_EQ(rt::CLIP(INV.VOIDSALESMAN), "boss");
    // Its payment went to the account: it holds nothing as paid and owes its total by the one rule.
    EXPECT_NEAR(INV.AmountPaid, 0, 1e-9);
    EXPECT_NEAR(INV.AmountOwed, 105, 1e-9);

    // Deleting the void invoice asks nothing about stock and returns nothing a second time.
    w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, no)));
    ui->clear_messages();
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return row_of(w, no) == 0; }));
    close(w);
    EXPECT_EQ(ui->messages().size(), 1u);
    EXPECT_FALSE(stored(no));
    EXPECT_EQ(lines(no), 0);
    EXPECT_DOUBLE_EQ(on_hand("S1"), 5);
    EXPECT_NEAR(balance("C1"), -30, 1e-9);
    EXPECT_NEAR(totals(totals::Invoices).TOTALDUE, before.TOTALDUE - 105, 1e-9);
}

// The balance and the totals show in the money picture of the moment the browse opened, whatever
// another window later does to the exchange variables.
TEST_F(InvoiceBrowse, PicturesTakenAtOpening) {
    const std::string keep = GLO.CURRENCYNAME.str();
    struct Restore {
        std::string k;
        ~Restore() { GLO.CURRENCYNAME = k; }
    } restore{keep};
    int32_t no = invoice({"C1"});
    GLO.CURRENCYNAME = "@n-15`2";
    auto w = open_browse();
    ASSERT_TRUE(w);
    GLO.CURRENCYNAME = "@n-15.2";
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, no)));
    EXPECT_EQ(rt::trim(w.text("?INV:AMOUNTOWED")), "105,00");
    EXPECT_EQ(rt::trim(w.text("?TOT:TOTALDUE")), "105,00");
    close(w);
}

// The date tab finds the first invoice on or after a date typed as the list shows dates.
TEST_F(InvoiceBrowse, DateSearchReadsTheDateAsShown) {
    const int32_t today = rt::TODAY();
    std::vector<int32_t> nos;
    for (int32_t date : {today - 20, today - 10, today}) {
        nos.push_back(invoice({"C1"}, false));
        ACCESS_INVOICE->Open();
        INV.InvoiceNo = nos.back();
        ASSERT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
        INV.Date = date;
        ASSERT_EQ(ACCESS_INVOICE->Update(), abc::Level::Benign);
        ACCESS_INVOICE->Close();
    }
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 3));
    const std::string picture = rt::CLIP(GLO.DATENAME).empty() ? "@d2" : rt::CLIP(GLO.DATENAME);
    ASSERT_TRUE(w.type("?SDATE", rt::FORMAT(today - 12, picture)));
    char text[16];
    std::snprintf(text, sizeof text, "%08d", nos[1]);
    ASSERT_GT(w.selected("?LIST"), 0);
    EXPECT_EQ(w.column("?LIST", 4)[size_t(w.selected("?LIST") - 1)], text);
    close(w);
}

TEST_F(InvoiceBrowse, DeleteAsksWhetherTheStockComesBack) {
    struct Case {
        int answer;
        double s1;
        bool a1_free;
    };
    for (const Case c : {Case{rt::Button::Yes, 5, true}, Case{rt::Button::No, 3, false}}) {
        int32_t no = invoice({"C2"});
        // A credit memo raised against the invoice (7.00 to account, no goods back) goes with it,
        // and with it its credit.
        CreditRecord memo{};
        memo.INVOICENO = no;
        memo.CustomerNo = "C2";
        memo.LName = "Dale";
        CrscriptionRecord credited{};
        credited.QUANTITY = 1;
        credited.PRICE = 7;
        credited.DESCRIPTION = "Allowance";
        std::vector<CrscriptionRecord> memo_lines{credited};
        ASSERT_NE(test_posting::post_memo(memo, memo_lines), 0);
        ASSERT_DOUBLE_EQ(memo.TotalDue, 7);
        const TotalInvRecord memos = totals(totals::CreditMemos), invoices = totals(totals::Invoices);
        const double start = balance("C2");

        auto w = open_browse();
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.select_row("?LIST", row_of(w, no)));
        ui->expect_message("Confirm Delete", rt::Button::Yes);
        ui->expect_message("Excuse me...", c.answer);
        ASSERT_TRUE(w.press("?DELETE"));
        ASSERT_TRUE(ui->wait_for([&] { return row_of(w, no) == 0; }));
        close(w);

        EXPECT_FALSE(stored(no));
        EXPECT_EQ(lines(no), 0);
        EXPECT_EQ(ledger_rows(no), 0);
        EXPECT_DOUBLE_EQ(on_hand("S1"), c.s1);
        EXPECT_EQ(serial_available("A1"), c.a1_free);
        EXPECT_NEAR(balance("C2"), start - 105 + 7, 1e-9);
        EXPECT_NEAR(totals(totals::Invoices).TOTALDUE, invoices.TOTALDUE - 105, 1e-9);
        EXPECT_EQ(totals(totals::Invoices).TOTALITEMS, invoices.TOTALITEMS - 1);
        EXPECT_EQ(count(FileId::CREDIT), 0);
        EXPECT_NEAR(totals(totals::CreditMemos).TOTALDUE, memos.TOTALDUE - 7, 1e-9);
        EXPECT_EQ(totals(totals::CreditMemos).TOTALITEMS, memos.TOTALITEMS - 1);
        // Goods kept out are the clerk's to leave: the folder agrees with itself either way.
        EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
    }
}

// The memo that goes with a deleted or voided invoice leaves the credit memo totals as the credit
// side keeps them: a void memo's amounts left when it was voided, a reserved number never entered,
// and every record counts the memos saved, void ones included.
TEST_F(InvoiceBrowse, RemovedCreditMemoLeavesTheTotalsOnce) {
    struct Case {
        int32_t date;
        bool is_void;
        bool by_void;  // the invoice is voided rather than deleted
        double due_drop;
        int32_t count_drop;
    };
    const int32_t today = rt::TODAY();
    for (const Case c : {Case{today, false, false, 7, 1}, Case{today, true, false, 0, 1},
                         Case{today, true, true, 0, 1}, Case{0, false, false, 0, 0}, Case{today, false, true, 7, 1}}) {
        SCOPED_TRACE(testing::Message() << "date " << c.date << " void " << c.is_void << " by void " << c.by_void);
        // A service invoice (105.00, no goods), and the memo against it: 7.00 to account as the
        // memo form saves it (then voided as its browse voids it), or a number its form reserved
        // and never saved.
        const int32_t no = invoice({.customer = "C2", .service = true}, false);
        ASSERT_EQ(lines(no), 1);
        int32_t memo_no = 0;
        if (c.date) {
            CreditRecord memo{};
            memo.INVOICENO = no;
            memo.CustomerNo = "C2";
            memo.LName = "Dale";
            CrscriptionRecord credited{};
            credited.QUANTITY = 1;
            credited.PRICE = 7;
            credited.DESCRIPTION = "Allowance";
            std::vector<CrscriptionRecord> memo_lines{credited};
            memo_no = test_posting::post_memo(memo, memo_lines);
            ASSERT_NE(memo_no, 0);
            ASSERT_DOUBLE_EQ(memo.TotalDue, 7);
            if (c.is_void) { ASSERT_FALSE(postings::credits::void_credit_memo(memo_no, today, "boss")); }
        } else {
            memo_no = test_posting::reserve_memo();
            ASSERT_NE(memo_no, 0);
            ACCESS_CREDIT->Open();
            CRE = {};
            CRE.CreditMemoNo = memo_no;
            ASSERT_EQ(ACCESS_CREDIT->Fetch(CRE_CreditMemoNo_Key), abc::Level::Benign);
            CRE.INVOICENO = no;  // the invoice its form took
            CRE.CustomerNo = "C2";
            ASSERT_EQ(ACCESS_CREDIT->Update(), abc::Level::Benign);
            ACCESS_CREDIT->Close();
        }
        const TotalInvRecord all = totals(totals::CreditMemos), by_customer = totals(totals::CreditMemosWithCustomerNo),
                             by_rep = totals(totals::CreditMemosWithSalesman);

        EXPECT_FALSE(c.by_void ? void_invoice(no, today, "boss") : delete_invoice(no, true));

        EXPECT_EQ(count(FileId::CREDIT, [&] { return CRE.CreditMemoNo == memo_no; }), 0);
        EXPECT_NEAR(totals(totals::CreditMemos).TOTALDUE, all.TOTALDUE - c.due_drop, 1e-9);
        EXPECT_NEAR(totals(totals::CreditMemosWithCustomerNo).TOTALDUE, by_customer.TOTALDUE - c.due_drop, 1e-9);
        EXPECT_NEAR(totals(totals::CreditMemosWithSalesman).TOTALDUE, by_rep.TOTALDUE, 1e-9);  // holds no rep
        EXPECT_EQ(totals(totals::CreditMemos).TOTALITEMS, all.TOTALITEMS - c.count_drop);
        EXPECT_EQ(totals(totals::CreditMemosWithCustomerNo).TOTALITEMS, by_customer.TOTALITEMS - c.count_drop);
        EXPECT_EQ(totals(totals::CreditMemosWithSalesman).TOTALITEMS, by_rep.TOTALITEMS - c.count_drop);
        EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
    }
}

// The form's delete request confirms and removes nothing itself: the browse's clean-up removes
// the invoice with all it posted in one transaction, so a stop between the two leaves it whole.
TEST_F(InvoiceBrowse, FormDeleteRequestOnlyConfirms) {
    int32_t no = invoice({"C1"});
    for (int answer : {rt::Button::No, rt::Button::Yes}) {
        ui->expect_message("Confirm Delete", answer);
        int response = -1;
        ASSERT_TRUE(rt::wait_thread(rt::START([&] {
                                        ACCESS_INVOICE->Open();
                                        INV = {};
                                        INV.InvoiceNo = no;
                                        EXPECT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
                                        GLOBALREQUEST = abc::Request::Delete;
                                        UPD_INVOICE();
                                        response = GLOBALRESPONSE;
                                        ACCESS_INVOICE->Close();
                                    }),
                                    std::chrono::seconds(10)));
        EXPECT_EQ(response, answer == rt::Button::Yes ? abc::Response::Completed : abc::Response::Cancelled);
        EXPECT_TRUE(stored(no));
        EXPECT_EQ(lines(no), 2);
        EXPECT_EQ(ledger_rows(no), 1);
        EXPECT_DOUBLE_EQ(on_hand("S1"), 3);
    }
    EXPECT_EQ(ui->messages().size(), 2u);
}

TEST_F(InvoiceBrowse, DeletingAQuoteAsksNothingAndCancelChangesNothing) {
    int32_t quote = invoice({"C1", 50, true});
    const TotalInvRecord q = totals(totals::Quotes);
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.choose_tab("?TAB13"));
    ui->expect_message("Confirm Delete", rt::Button::No);
    ASSERT_TRUE(w.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() == 1; }));
    EXPECT_TRUE(stored(quote));

    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return w.column("?LIST", 1).empty(); }));
    close(w);
    EXPECT_EQ(ui->messages().size(), 2u);  // no stock question
    EXPECT_EQ(lines(quote), 0);
    EXPECT_DOUBLE_EQ(on_hand("S1"), 5);
    EXPECT_NEAR(totals(totals::Quotes).TOTALDUE, q.TOTALDUE - 52.5, 1e-9);
    EXPECT_EQ(totals(totals::Quotes).TOTALITEMS, q.TOTALITEMS - 1);
}

TEST_F(InvoiceBrowse, ButtonsFollowTheRowAndTheRights) {
    int32_t mailable = invoice({"C1", 100, false, 0, "", "USPS Priority", "hand over at the door"}, false);
    int32_t refund = invoice({"C2", 10, false, 20, "", "usps ground"}, false);  // owes -9.5
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, mailable)));
    for (const char* c : {"?EMAILBUTTON", "?SHIPPINGSTATUSBUTTON", "?MEMOBUTTON", "?VOIDBUTTON", "?PAYMENTBUTTON"})
        EXPECT_FALSE(w.disabled(c)) << c;
    EXPECT_EQ(w.text("?CUSTOMERNAME"), "Carter, Cy");
    EXPECT_EQ(w.font_color("?INV:AMOUNTOWED"), rt::Color::Red);

    ASSERT_TRUE(w.select_row("?LIST", row_of(w, refund)));
    EXPECT_EQ(w.font_color("?INV:AMOUNTOWED"), rt::Color::Blue);
    for (const char* c : {"?EMAILBUTTON", "?SHIPPINGSTATUSBUTTON", "?MEMOBUTTON", "?VOIDBUTTON", "?PAYMENTBUTTON"})
        EXPECT_TRUE(w.disabled(c)) << c;
    close(w);

    // Without the Copy, Void and Totals rights.
    log_in_user("Brw:Invoice", 0xFFFFFFFFu & ~(1u << 4) & ~(1u << 9) & ~(1u << 10) & ~(1u << 1));
    w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, mailable)));
    EXPECT_TRUE(w.disabled("?COPYBUTTON"));
    EXPECT_TRUE(w.disabled("?VOIDBUTTON"));
    EXPECT_TRUE(w.disabled("?INSERT"));
    EXPECT_TRUE(w.hidden("?GROUP2"));
    close(w);
}

TEST_F(InvoiceBrowse, PrintWithTheCashDrawerWritesItsCode) {
    int32_t no = invoice({"C1"}, false);
    setup([] {
        SET.USECASHDRAWER = 1;
        SET.ESCCASH1 = "27 ";
        SET.ESCCASH2 = "112";
        SET.ESCCASH3 = "0";
        SET.CASHPORT = "drw";
    });
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, no)));
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([] { return std::filesystem::exists("drw"); }));
    close(w);
    std::ifstream in("drw", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "<27,112,0>\r\n");
    EXPECT_EQ(GLO.INVOICENO, 0);  // cleared as the window closed
}

TEST_F(InvoiceBrowse, TrackingRequestEscapesItsValuesAndNeedsAWebAddress) {
    EXPECT_EQ(tracking_request("https://track.test", "me", "p&w", "1Z 9<"),
              "https://track.test/ShippingAPITest.dll?API=TrackV2&XML="
              "%3CTrackRequest%20USERID%3D%22me%22%20PASSWORD%3D%22p%26amp%3Bw%22%3E%3CTrackID%20ID%3D%221Z%209%26lt%3B%22"
              "%3E%3C%2FTrackID%3E%3C%2FTrackRequest%3E");
    for (const char* bad : {"", "track.test", "file:///etc/passwd", "javascript:x", "http://a b"})
        EXPECT_EQ(tracking_request(bad, "me", "pw", "1"), "") << bad;
}

}  // namespace

namespace {

// A copy cannot sell its source's serial numbers again, and a unit of a serial-counted item is one
// of its numbers: the copy leaves such a line out (the clerk tags it anew), the rest it copies.
TEST_F(InvoiceBrowse, ACopyLeavesOutTheLinesOfItemsSoldBySerialNumber) {
    const int32_t no = invoice({"C1"});  // S1 x 2, SER A1
    const double s1 = on_hand("S1"), ser = on_hand("SER");
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, no)));
    ASSERT_TRUE(w.press("?COPYBUTTON"));
    auto f = ui->wait_window("Add an Invoice...");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.rows("?LIST").size(), 1u);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    close(w);
    EXPECT_DOUBLE_EQ(on_hand("S1"), s1 - 2);
    EXPECT_DOUBLE_EQ(on_hand("SER"), ser);
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
}

// The first Add on an empty file reserves one number, the form's, and Cancel gives it back:
// no blank record is left to list, print or count.
TEST_F(InvoiceBrowse, FirstAddOnAnEmptyFileLeavesNoBlankRecord) {
    ASSERT_EQ(count(FileId::INVOICE), 0);
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add an Invoice...");
    ASSERT_TRUE(f);
    EXPECT_EQ(count(FileId::INVOICE), 1);
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(count(FileId::INVOICE), 0);
    EXPECT_TRUE(w.rows("?LIST").empty());
    close(w);
}

// Payments recorded from the browse, checked against the invoice, the ledger and the balance.
TEST_F(InvoiceBrowse, PaymentsAddChangeAndDelete) {
    int32_t no = invoice({"C1"}, false);  // owes 105
    const double start = balance("C1");
    auto invoice_now = [&] {
        ACCESS_INVOICE->Open();
        INV.InvoiceNo = no;
        EXPECT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
        ACCESS_INVOICE->Close();
        return INV;
    };
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, no)));
    ASSERT_TRUE(w.press("?PAYMENTBUTTON"));
    char caption[80];
    std::snprintf(caption, sizeof caption, "Browse Invoice Payment History of Invoice #: %08d", no);
    auto p = ui->wait_window(caption);
    ASSERT_TRUE(p);
    EXPECT_EQ(p.text("?ENDINGBALANCE"), "105.00");
    EXPECT_FALSE(p.disabled("?INSERT"));
    EXPECT_TRUE(p.disabled("?CHANGE"));  // the invoice's own row

    ASSERT_TRUE(p.press("?INSERT"));
    auto f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?FIN:AMOUNTPAID"), "105.00");
    ASSERT_TRUE(f.type("?FIN:AMOUNTPAID", "40"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(ui->wait_for([&] { return p.text("?ENDINGBALANCE") == "65.00"; }));
    InvoiceRecord i = invoice_now();
    EXPECT_NEAR(i.AmountPaid, 40, 1e-9);
    EXPECT_NEAR(i.AmountOwed, 65, 1e-9);
    EXPECT_EQ(i.DATEPAID, rt::TODAY());
    EXPECT_NEAR(balance("C1"), start - 40, 1e-9);

    // Changed to 50: paid 50, not 90.
    ASSERT_TRUE(p.select_row("?LIST", 2));
    ASSERT_TRUE(p.press("?CHANGE"));
    f = ui->wait_window("Change Finance Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?FIN:AMOUNTPAID", "50"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(ui->wait_for([&] { return p.text("?ENDINGBALANCE") == "55.00"; }));
    EXPECT_NEAR(invoice_now().AmountOwed, 55, 1e-9);
    EXPECT_NEAR(balance("C1"), start - 50, 1e-9);

    // Deleted: everything as before the payment.
    ASSERT_TRUE(p.select_row("?LIST", 2));
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(p.press("?DELETE"));
    ASSERT_TRUE(ui->wait_for([&] { return p.text("?ENDINGBALANCE") == "105.00"; }));
    EXPECT_NEAR(invoice_now().AmountPaid, 0, 1e-9);
    EXPECT_NEAR(invoice_now().AmountOwed, 105, 1e-9);
    EXPECT_NEAR(balance("C1"), start, 1e-9);
    EXPECT_EQ(ledger_rows(no), 1);
    ASSERT_TRUE(p.close());  // the list runs on the browse's thread, which goes on
    ASSERT_TRUE(ui->wait_closed(p));
    ASSERT_TRUE(ui->wait_for([] { return GLO.STARTUP == 0; }));
    close(w);
}

}  // namespace

namespace {

// Copy without the Add right opens nothing and leaves no copy pending for the next form.
TEST_F(InvoiceBrowse, CopyWithoutTheAddRight) {
    int32_t no = invoice({"C1"}, false);
    log_in_user("Brw:Invoice", 0xFFFFFFFFu & ~(1u << 1));
    auto w = open_browse();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, no)));
    EXPECT_FALSE(w.disabled("?COPYBUTTON"));
    ASSERT_TRUE(w.press("?COPYBUTTON"));
    EXPECT_EQ(GLO.COPYFLAG, 0);
    EXPECT_EQ(ui->windows().size(), 1u);
    EXPECT_TRUE(ui->messages().empty());  // the form, not built here, would say it is not available
    close(w);
}

}  // namespace
