// The invoice browse driven the way a person uses it; its void and delete checked against stock,
// serial numbers, ledger rows, balances and running totals.
#include "tests/tables/fixture.h"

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
#include "tables/sales/posting.h"
#include "tables/purchasing/posting.h"

using namespace tables_test;
using namespace tables::sales;
using rt::ui::headless::Driven;
using data::FileId;

namespace {

class InvoiceBrowse : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        add_customers({{"C1", "Carter", "Cy", "", 0, "", "", "cy@carter.test"}, {"C2", "Dale", "Di", "Dale Ltd"}});
        stock("S1", 5);
        stock("SER", 2, true);
        serial("SER", "A1");
        serial("SER", "B2");
    }
    void setup(const std::function<void()>& change) {
        ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
        SET.RECORDNO = 1;
        ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        change();
        ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
        ACCESS_SETUP->Close();
    }
    void stock(const std::string& no, double on_hand, bool serials = false) {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = no;
        STO.AmountInStock = on_hand;
        STO.SerialNoHistory = serials;
        ASSERT_EQ(ACCESS_STOCK->Insert(), abc::Level::Benign);
        ACCESS_STOCK->Close();
    }
    void serial(const std::string& stock_no, const std::string& no) {
        ACCESS_SERIALNO->Open();
        SEN = {};
        SEN.STOCKNO = stock_no;
        SEN.SERIALNO = no;
        SEN.COUNTER = 1;
        ASSERT_EQ(ACCESS_SERIALNO->Insert(), abc::Level::Benign);
        ACCESS_SERIALNO->Close();
    }
    struct Doc {
        std::string customer;
        double total = 100;
        bool quote = false;
        double paid = 0;
        std::string cycle = {};
        std::string shipping_method = {};
        std::string memo = {};
    };
    // A document saved through the posting, with a line of S1 (2 units) and one of SER (A1).
    int32_t invoice(const Doc& d, bool lines = true) {
        InvoiceRecord doc{};
        doc.CustomerNo = d.customer;
        doc.LName = d.customer == "C1" ? "Carter" : "Dale";
        doc.Customer = d.customer == "C1" ? "Carter, Cy" : "Dale, Di";
        doc.Company = d.customer == "C2" ? "Dale Ltd" : "";
        doc.SalesmanNo = "boss";
        doc.Date = rt::TODAY();
        doc.Quotes = d.quote;
        doc.RETAIL = doc.TOTALDISCOUNT = d.total;
        doc.COST = d.total / 2;
        doc.TAX = d.total * 0.05;
        doc.TOTALDUE = d.total * 1.05;
        doc.AmountPaid = d.paid;
        doc.AmountOwed = doc.TOTALDUE - d.paid;
        doc.DISPLAYREBILLCYCLE = d.cycle.empty() ? "None" : d.cycle;
        doc.REBILL = !d.cycle.empty();
        doc.SHIPPINGMETHOD = d.shipping_method;
        doc.Memos = d.memo;
        ACCESS_INVOICE->Open();
        INV = {};  // a reserved number carries nothing of the buffer's last invoice
        EXPECT_EQ(ACCESS_INVOICE->PrimeAutoInc(), abc::Level::Benign);
        doc.InvoiceNo = INV.InvoiceNo;
        ACCESS_INVOICE->Close();
        auto r = save_document(doc);
        EXPECT_FALSE(r.failure);
        if (lines) {
            DescriptionRecord l{};
            l.InvoiceNo = doc.InvoiceNo;
            l.StockNo = "S1";
            l.QUANTITY = 2;
            l.Date = rt::TODAY();
            EXPECT_FALSE(store_line(l, d.quote));
            l = {};
            l.InvoiceNo = doc.InvoiceNo;
            l.StockNo = "SER";
            l.QUANTITY = 1;
            l.SERIALNO = "A1";
            l.Date = rt::TODAY();
            EXPECT_FALSE(store_line(l, d.quote));
        }
        return doc.InvoiceNo;
    }
    // A payment row against the invoice, as the payment form writes it.
    void payment(int32_t no, const std::string& customer, double amount) {
        ACCESS_FINANCE->Open();
        FIN = {};
        FIN.InvoiceNo = no;
        FIN.CustomerNo = customer;
        FIN.AmountPaid = amount;
        FIN.AmountDue = -amount;
        ASSERT_EQ(ACCESS_FINANCE->Insert(), abc::Level::Benign);
        ACCESS_FINANCE->Close();
        ACCESS_CUSTOMER->Open();
        CUS.CustomerNo = customer;
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.Balance -= amount;
        ACCESS_CUSTOMER->Update();
        ACCESS_CUSTOMER->Close();
        ACCESS_INVOICE->Open();
        INV.InvoiceNo = no;
        ASSERT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
        INV.AmountPaid += amount;
        INV.AmountOwed -= amount;
        ACCESS_INVOICE->Update();
        ACCESS_INVOICE->Close();
    }

    double on_hand(const std::string& no) {
        ACCESS_STOCK->Open();
        STO = {};
        STO.StockNo = no;
        EXPECT_EQ(ACCESS_STOCK->TryFetch(STO_StockNo_Key), abc::Level::Benign);
        ACCESS_STOCK->Close();
        return STO.AmountInStock;
    }
    bool serial_available(const std::string& no) {
        ACCESS_SERIALNO->Open();
        SEN = {};
        SEN.STOCKNO = "SER";
        SEN.SERIALNO = no;
        EXPECT_EQ(ACCESS_SERIALNO->TryFetch(SEN_StockNo_Key), abc::Level::Benign);
        ACCESS_SERIALNO->Close();
        return SEN.COUNTER == 1 && SEN.INVOICENO == 0;
    }
    double balance(const std::string& no) {
        ACCESS_CUSTOMER->Open();
        CUS.CustomerNo = no;
        EXPECT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
        return CUS.Balance;
    }
    TotalInvRecord totals(int n) {
        ACCESS_TOTALINV->Open();
        TOT = {};
        TOT.RECORDNO = uint8_t(n);
        EXPECT_EQ(ACCESS_TOTALINV->TryFetch(TOT_RecordNo_Key), abc::Level::Benign);
        ACCESS_TOTALINV->Close();
        return TOT;
    }
    int count(FileId id, const std::function<bool()>& keep = {}) {
        auto* f = data::access(id);
        f->Open();
        rt::file::SET(f->file());
        int n = 0;
        while (f->TryNext() == abc::Level::Benign)
            if (!keep || keep()) ++n;
        f->Close();
        return n;
    }
    int ledger_rows(int32_t no) {
        return count(FileId::FINANCE, [no] { return FIN.InvoiceNo == no; });
    }
    int lines(int32_t no) {
        return count(FileId::DESCRIPTION, [no] { return DEC.InvoiceNo == no; });
    }
    bool stored(int32_t no) {
        return count(FileId::INVOICE, [no] { return INV.InvoiceNo == no; }) == 1;
    }

    Driven open_browse() {
        rt::START(BRW_INVOICE);
        return ui->wait_window("Invoices...");
    }
    // The list row (1-based) showing the invoice number, on a tab listing invoice numbers third.
    int row_of(Driven& w, int32_t no) {
        char text[16];
        std::snprintf(text, sizeof text, "%08d", no);
        auto col = w.column("?LIST", 3);
        for (size_t i = 0; i < col.size(); ++i)
            if (col[i] == text) return int(i) + 1;
        return 0;
    }
    void close(Driven& w) {
        ASSERT_TRUE(w.close());
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    }
};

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
    ASSERT_TRUE(w.press("?VOIDBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return w.disabled("?VOIDBUTTON"); }));
    EXPECT_TRUE(w.disabled("?PAYMENTBUTTON"));
    EXPECT_EQ(w.text("?INV:AMOUNTOWED"), "");
    auto rows = w.rows("?LIST");
    ASSERT_EQ(rows.size(), 1u);
    for (const auto& cell : rows[0]) EXPECT_EQ(cell.fg, rt::Color::Blue);
    close(w);

    EXPECT_DOUBLE_EQ(on_hand("S1"), 5);
    EXPECT_TRUE(serial_available("A1"));
    EXPECT_EQ(ledger_rows(no), 0);
    EXPECT_NEAR(balance("C1"), 0, 1e-9);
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
    EXPECT_NEAR(INV.AmountOwed, 75, 1e-9);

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
    EXPECT_NEAR(balance("C1"), 0, 1e-9);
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
        // A credit memo raised against the invoice goes with it.
        ACCESS_CREDIT->Open();
        CRE = {};
        CRE.CreditMemoNo = no * 10;
        CRE.INVOICENO = no;
        CRE.CustomerNo = "C2";
        CRE.Date = rt::TODAY();
        CRE.TotalDue = 7;
        ASSERT_EQ(ACCESS_CREDIT->Insert(), abc::Level::Benign);
        ACCESS_CREDIT->Close();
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
        EXPECT_NEAR(balance("C2"), start - 105, 1e-9);
        EXPECT_NEAR(totals(totals::Invoices).TOTALDUE, invoices.TOTALDUE - 105, 1e-9);
        EXPECT_EQ(totals(totals::Invoices).TOTALITEMS, invoices.TOTALITEMS - 1);
        EXPECT_EQ(count(FileId::CREDIT), 0);
        EXPECT_NEAR(totals(totals::CreditMemos).TOTALDUE, memos.TOTALDUE - 7, 1e-9);
        EXPECT_EQ(totals(totals::CreditMemos).TOTALITEMS, memos.TOTALITEMS - 1);
        // Put the goods back for the next case.
        if (c.s1 != 5) {
            ACCESS_STOCK->Open();
            STO.StockNo = "S1";
            ACCESS_STOCK->Fetch(STO_StockNo_Key);
            STO.AmountInStock = 5;
            ACCESS_STOCK->Update();
            ACCESS_STOCK->Close();
            ACCESS_SERIALNO->Open();
            SEN.STOCKNO = "SER";
            SEN.SERIALNO = "A1";
            ACCESS_SERIALNO->Fetch(SEN_StockNo_Key);
            SEN.COUNTER = 1;
            SEN.INVOICENO = 0;
            ACCESS_SERIALNO->Update();
            ACCESS_SERIALNO->Close();
        }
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
        int32_t no = invoice({"C2"}, false);
        ACCESS_CREDIT->Open();
        CRE = {};
        CRE.CreditMemoNo = no * 10;
        CRE.INVOICENO = no;
        CRE.CustomerNo = "C2";
        CRE.Date = c.date;
        CRE.VoidCreditMemo = c.is_void;
        CRE.TotalDue = 7;
        ASSERT_EQ(ACCESS_CREDIT->Insert(), abc::Level::Benign);
        ACCESS_CREDIT->Close();
        const TotalInvRecord all = totals(totals::CreditMemos), by_customer = totals(totals::CreditMemosWithCustomerNo),
                             by_rep = totals(totals::CreditMemosWithSalesman);

        EXPECT_FALSE(c.by_void ? void_invoice(no, today, "boss") : delete_invoice(no, true));

        EXPECT_EQ(count(FileId::CREDIT, [&] { return CRE.CreditMemoNo == no * 10; }), 0);
        EXPECT_NEAR(totals(totals::CreditMemos).TOTALDUE, all.TOTALDUE - c.due_drop, 1e-9);
        EXPECT_NEAR(totals(totals::CreditMemosWithCustomerNo).TOTALDUE, by_customer.TOTALDUE - c.due_drop, 1e-9);
        EXPECT_NEAR(totals(totals::CreditMemosWithSalesman).TOTALDUE, by_rep.TOTALDUE, 1e-9);  // holds no rep
        EXPECT_EQ(totals(totals::CreditMemos).TOTALITEMS, all.TOTALITEMS - c.count_drop);
        EXPECT_EQ(totals(totals::CreditMemosWithCustomerNo).TOTALITEMS, by_customer.TOTALITEMS - c.count_drop);
        EXPECT_EQ(totals(totals::CreditMemosWithSalesman).TOTALITEMS, by_rep.TOTALITEMS - c.count_drop);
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

#include "tables/sales/customer_history.h"

namespace {

// The items a customer bought, opened for the customer in the caller's buffer.
TEST_F(InvoiceBrowse, CustomerItemHistory) {
    ACCESS_DESCRIPTION->Open();
    const struct {
        const char* customer;
        const char* stock;
        const char* special;
        double cost, price;
    } lines[] = {{"C1", "S1", "", 4, 10}, {"C1", "KIT", "S", 6, 20}, {"C2", "S1", "", 4, 11}};
    for (const auto& l : lines) {
        DEC = {};
        DEC.InvoiceNo = 7;
        DEC.CustomerNo = l.customer;
        DEC.StockNo = l.stock;
        DEC.SPECIALITEM = l.special;
        DEC.COST = l.cost;
        DEC.PRICE = l.price;
        DEC.QUANTITY = 1;
        ASSERT_EQ(ACCESS_DESCRIPTION->Insert(), abc::Level::Benign);
    }
    ACCESS_DESCRIPTION->Close();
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

#include "tables/sales/backorders.h"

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

#include "tables/sales/recurring.h"

namespace {

TEST(RecurringDue, EachCycleByItsRule) {
    using rt::DATE;
    const struct {
        const char* cycle;
        int32_t date, today;
        bool exact, due;
    } cases[] = {
        {"Daily", DATE(3, 1, 2024), DATE(3, 1, 2024), false, false},
        {"Daily", DATE(3, 1, 2024), DATE(3, 5, 2024), false, true},  // a missed day loses none
        {"Weekly", DATE(3, 1, 2024), DATE(3, 8, 2024), false, true},
        {"Weekly", DATE(3, 1, 2024), DATE(3, 9, 2024), false, false},  // that day only
        {"2 Weeks", DATE(3, 1, 2024), DATE(3, 15, 2024), false, true},
        {"3 Weeks", DATE(3, 1, 2024), DATE(3, 22, 2024), false, true},
        {"3 Weeks", DATE(3, 1, 2024), DATE(3, 21, 2024), false, false},
        {"Monthly", DATE(1, 31, 2024), DATE(2, 1, 2024), false, true},
        {"Monthly", DATE(1, 31, 2024), DATE(3, 1, 2024), false, false},
        {"Monthly", DATE(12, 15, 2023), DATE(1, 2, 2024), false, true},  // into the next year
        {"Monthly", DATE(11, 15, 2023), DATE(12, 20, 2023), true, false},
        // Quarterly from a Saturday and from a Tuesday, with the exact day.
        {"Quarterly", DATE(3, 10, 2018), DATE(6, 12, 2018), true, true},
        {"Quarterly", DATE(3, 10, 2020), DATE(6, 12, 2020), true, false},
        {"Quarterly", DATE(3, 10, 2020), DATE(6, 10, 2020), true, true},
        {"Quarterly", DATE(3, 10, 2020), DATE(6, 8, 2020), true, false},
        {"Quarterly", DATE(3, 10, 2020), DATE(6, 12, 2020), false, true},
        {"Semi-Annual", DATE(9, 5, 2020), DATE(3, 5, 2021), false, true},
        {"Annual", DATE(5, 5, 2020), DATE(5, 20, 2021), false, true},
        {"Annual", DATE(5, 5, 2020), DATE(5, 20, 2022), false, false},
        {"Bi-Annual", DATE(5, 5, 2020), DATE(5, 5, 2022), true, true},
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

// The run copies what is due (quotes too), hands the recurrence on and posts the copy; a week
// missed is not due again.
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
    int32_t missed = invoice({"C2", 10, false, 0, "Weekly"}, false);
    dated(missed, today - 9);  // its day was two days ago
    int32_t daily = invoice({"C2", 10, false, 0, "Daily"}, false);  // dated today: not yet
    int32_t quote = invoice({"C2", 20, true, 0, "Daily"}, false);
    dated(quote, today - 1);
    const double stock_before = on_hand("S1"), balance_before = balance("C1");
    const TotalInvRecord before = totals(totals::Invoices);
    const TotalInvRecord quotes_before = totals(totals::Quotes);

    rt::START(WIN_RECURRINGINVOICE);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));

    std::vector<InvoiceRecord> docs;
    count(FileId::INVOICE, [&] { docs.push_back(INV); return true; });
    ASSERT_EQ(docs.size(), 6u);
    const InvoiceRecord& old = docs[0];
    const InvoiceRecord& fresh = docs[4];
    EXPECT_EQ(docs[1].REBILL, 1);  // the missed week
    EXPECT_EQ(docs[3].REBILL, 0);  // the quote handed on
    EXPECT_EQ(docs[5].Quotes, 1);
    EXPECT_EQ(docs[5].Date, today);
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
    EXPECT_NEAR(totals(totals::Invoices).TOTALDUE, before.TOTALDUE + 105, 1e-9);
    EXPECT_EQ(totals(totals::Invoices).TOTALITEMS, before.TOTALITEMS + 1);
    // The serial number stays sold on the old invoice only.
    EXPECT_FALSE(serial_available("A1"));

    // A second run the same day copies nothing.
    rt::START(WIN_RECURRINGINVOICE);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    EXPECT_EQ(count(FileId::INVOICE), 6);
    (void)missed;
}

}  // namespace

#include "data/tags/tag_files.h"
#include "data/globals/modes.h"
#include "tables/sales/select_invoices.h"

namespace {

// Invoices tagged for printing carry their customers along; the e-mail run lists only customers
// with an address; Cancel leaves no tag behind.
TEST_F(InvoiceBrowse, TaggedInvoiceSelection) {
    int32_t a = invoice({"C1"}, false);
    int32_t b = invoice({"C2"}, false);
    int32_t q = invoice({"C2", 10, true}, false);
    auto open = [&](int code, const char* caption) {
        rt::START([code] { select_invoices(code); });
        return ui->wait_window(caption);
    };
    auto tags_now = [&] {
        std::vector<int32_t> out;
        for (int32_t n : {a, b, q})
            if (GETTAG_(tags::TagInvoices, n)) out.push_back(n);
        return out;
    };
    auto w = open(data::Startup::TaggedDocuments, "Select Invoices for Printing...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.column("?LIST", 3).size(), 2u);  // no quote on the invoice-number tab
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?TAGONE"));
    ASSERT_TRUE(ui->wait_for([&] { return w.column("?LIST", 1)[0] == "*"; }));
    EXPECT_EQ(GETTAGPOS_(tags::TagPosCustomers, "C1"), 1);
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?UNTAGONE"));
    ASSERT_TRUE(ui->wait_for([&] { return w.column("?LIST", 1)[0] == ""; }));
    EXPECT_EQ(GETTAGPOS_(tags::TagPosCustomers, "C1"), 0);
    ASSERT_TRUE(w.press("?TAGALL"));
    ASSERT_TRUE(ui->wait_for([&] { return w.column("?LIST", 1) == std::vector<std::string>{"*", "*"}; }));
    EXPECT_EQ(tags_now(), (std::vector<int32_t>{a, b}));
    ASSERT_TRUE(w.choose_tab("?TAB5"));
    EXPECT_EQ(w.headers("?LIST")[2], "Quote #");
    EXPECT_EQ(w.column("?LIST", 3).size(), 1u);
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_TRUE(tags_now().empty());
    EXPECT_EQ(CNTTAGPOS_(tags::TagPosCustomers), 0);
    (void)q;

    w = open(data::Startup::EmailInvoices, "Select Invoices to Email...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?PRINTBUTTON"), "Email");
    ASSERT_TRUE(w.choose_tab("?TAB1"));  // the quotes tab was the one left
    char text[16];
    std::snprintf(text, sizeof text, "%08d", a);
    EXPECT_EQ(w.column("?LIST", 3), std::vector<std::string>{text});  // only C1 has an address
    close(w);
}

// A customer keeps the tag that follows its invoices while any of them is tagged; a void invoice
// that still shows an amount owed is listed blue, not red.
TEST_F(InvoiceBrowse, TaggedSelectionKeepsTheCustomerWhileAnyOfItsInvoicesIsTagged) {
    const int32_t a = invoice({"C1"}, false), b = invoice({"C1"}, false), c = invoice({"C2"}, false);
    ASSERT_FALSE(void_invoice(c, rt::TODAY(), "boss"));
    setup([] { SET.REDLINEINVOICE = 1; });
    rt::START([] { select_invoices(data::Startup::TaggedDocuments); });
    auto w = ui->wait_window("Select Invoices for Printing...");
    ASSERT_TRUE(w);
    char text[16];
    auto row_of = [&](int32_t no) {
        std::snprintf(text, sizeof text, "%08d", no);
        const auto col = w.column("?LIST", 3);
        return int(std::find(col.begin(), col.end(), std::string(text)) - col.begin()) + 1;
    };
    const auto rows = w.rows("?LIST");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[size_t(row_of(a) - 1)][1].fg, rt::Color::Red);
    EXPECT_EQ(rows[size_t(row_of(c) - 1)][1].fg, rt::Color::Blue);
    for (int32_t no : {a, b}) {
        ASSERT_TRUE(w.select_row("?LIST", row_of(no)));
        ASSERT_TRUE(w.press("?TAGONE"));
    }
    ASSERT_TRUE(w.select_row("?LIST", row_of(a)));
    ASSERT_TRUE(w.press("?UNTAGONE"));
    EXPECT_EQ(GETTAG_(tags::TagInvoices, a), 0);
    EXPECT_EQ(GETTAGPOS_(tags::TagPosCustomers, "C1"), 1);  // b still holds it
    ASSERT_TRUE(w.select_row("?LIST", row_of(b)));
    ASSERT_TRUE(w.press("?UNTAGONE"));
    EXPECT_EQ(GETTAGPOS_(tags::TagPosCustomers, "C1"), 0);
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
        return no;
    }
    void set_stock(const std::string& no, double on_hand) {
        ACCESS_STOCK->Open();
        STO.StockNo = no;
        ASSERT_EQ(ACCESS_STOCK->Fetch(STO_StockNo_Key), abc::Level::Benign);
        STO.AmountInStock = on_hand;
        ASSERT_EQ(ACCESS_STOCK->Update(), abc::Level::Benign);
        ACCESS_STOCK->Close();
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

    // Deleting the new invoice gives its units back once.
    ASSERT_FALSE(delete_document(d.InvoiceNo));
    EXPECT_DOUBLE_EQ(item("S1").AmountInStock, 2);

    // Run again: the first customer stays collected but has nothing covered (no empty invoice);
    // the units given back now cover the second customer's line.
    print(w);
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() >= 2; }, std::chrono::seconds(20)));
    docs = made();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(rt::CLIP(docs[0].CustomerNo), "C2");
    expect_whole(docs[0]);
    EXPECT_DOUBLE_EQ(item("S1").AmountBackOrdered, 0);
    EXPECT_EQ(scratch_files().size(), 1u);
    close(w);
    EXPECT_TRUE(scratch_files().empty());
}

// Sold with none on hand, then ordered and received through the purchasing postings: the
// back-ordered line is filled although ordering lowered the item's back-ordered figure.
TEST_F(BackOrderInvoices, StockReceivedOnAnOrderFillsTheBackOrder) {
    sold("C1", "S2", 4);
    ASSERT_DOUBLE_EQ(item("S2").AmountBackOrdered, 4);
    ASSERT_TRUE(rt::wait_thread(rt::START([] {
                                    namespace pur = tables::purchasing;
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
    ASSERT_DOUBLE_EQ(item("S2").AmountBackOrdered, 0);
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

    rt::START(WIN_RECURRINGINVOICE);
    auto w = ui->wait_window("Processing Records");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?PROGRESS:USERSTRING"), "Processing Recurring Invoices");
    // Cancel once the walk is done and some invoices were made (the walk is the first half).
    ASSERT_TRUE(ui->wait_for([&] { return !w.is_open() || rt::to_number(w.text("?PROGRESS:PCTTEXT")) > 50; },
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
        EXPECT_EQ(lines(d.InvoiceNo), 2) << d.InvoiceNo;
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

}  // namespace
