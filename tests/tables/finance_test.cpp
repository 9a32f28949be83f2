// The customer's ledger and its payment form: what a payment does to its invoice and customer.
#include "tests/tables/fixture.h"

#include <map>
#include <vector>

#include "data/dictionary/credentials.h"
#include "domain/ledger.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "postings/customers.h"
#include "tables/customers/customers.h"
#include "tables/sales/invoice_commands.h"
#include "tables/sales/invoice_payments.h"
#include "tests/support/fixture_data.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

class Ledger : public TablesFixture {
protected:
    // Ann Adams (a credit limit of 500) owes invoice 120 of 100.00, dated ten days ago: the
    // invoice, its ledger row and her balance as the invoice form posts them.
    void SetUp() override {
        TablesFixture::SetUp();
        add_customers({{"A100", "Adams", "Ann"}, {"B200", "Brown", "Bo"}});
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
        CUS = {};
        CUS.CustomerNo = "A100";
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.CreditLimit = 500;
        CUS.CreditLeft = 500;
        ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
        add_invoice(120, 100);
        ASSERT_EQ(invariants::describe(invariants::check_folder(dir_ / "data")), "");
    }
    // An invoice of A100 of `total` (one untaxed line), or a line of `total` more on it.
    void add_invoice(int32_t no, double total) {
        InvoiceRecord& d = invoices_[no];
        if (d.InvoiceNo == 0) {
            d.InvoiceNo = no;
            d.CustomerNo = "A100";
            d.LName = "Adams";
            d.Date = rt::TODAY() - 10;
        }
        DescriptionRecord l{};
        l.StockNo = "SVC";
        l.QUANTITY = 1;
        l.PRICE = total;
        l.DESCRIPTION = "Service";
        auto& lines = lines_[no];
        lines.push_back(l);
        ASSERT_EQ(test_posting::post_invoice(d, lines), no);
    }
    // The record number of the invoice's own ledger row.
    static int32_t charge_row(int32_t invoice) {
        int32_t out = 0;
        ACCESS_FINANCE->Open();
        FIN = {};
        FIN.InvoiceNo = invoice;
        rt::file::SET(FIN_InvoiceNo_Key, FIN_InvoiceNo_Key);
        while (ACCESS_FINANCE->TryNext() == abc::Level::Benign && FIN.InvoiceNo == invoice)
            if (FIN.CheckInvoice) out = FIN.RECORDNO;
        ACCESS_FINANCE->Close();
        return out;
    }
    // Another invoice, of `customer`, of one untaxed line of `total` (a quote with `quote`).
    static int32_t other_invoice(const std::string& customer, double total, bool quote = false) {
        InvoiceRecord d{};
        d.CustomerNo = customer;
        d.LName = customer == "A100" ? "Adams" : "Brown";
        d.Quotes = quote;
        DescriptionRecord l{};
        l.StockNo = "SVC";
        l.QUANTITY = 1;
        l.PRICE = total;
        l.DESCRIPTION = "Service";
        std::vector<DescriptionRecord> lines{l};
        return test_posting::post_invoice(d, lines);
    }
    // An invoice of `customer` numbered `no`, dated `date`, of one untaxed line of `total`, as the
    // invoice form saves it.
    static void numbered_invoice(int32_t no, const std::string& customer, int32_t date, double total) {
        InvoiceRecord d{};
        d.InvoiceNo = no;
        d.CustomerNo = customer;
        d.LName = customer == "A100" ? "Adams" : "Brown";
        d.Date = date;
        DescriptionRecord l{};
        l.StockNo = "SVC";
        l.QUANTITY = 1;
        l.PRICE = total;
        l.DESCRIPTION = "Service";
        std::vector<DescriptionRecord> lines{l};
        ASSERT_EQ(test_posting::post_invoice(d, lines), no) << "invoice " << no;
    }
    // A credit memo of `customer` numbered `no`, credited to the account, of one untaxed line of
    // `total`, as the memo form saves it (its number reserved as the open form reserves it).
    static void numbered_memo(int32_t no, const std::string& customer, int32_t date, double total) {
        reports_fixture::reserve("CREDIT", "CreditMemoNo", no);
        CreditRecord m{};
        m.CreditMemoNo = no;
        m.CustomerNo = customer;
        m.Customer = customer;
        m.Date = date;
        std::vector<CrscriptionRecord> lines(1);
        lines[0].STOCKNO = "SVC";
        lines[0].QUANTITY = 1;
        lines[0].PRICE = total;
        lines[0].DESCRIPTION = "Returned service";
        ASSERT_EQ(test_posting::post_memo(m, lines), no) << "credit memo " << no;
    }
    static double balance(const std::string& no) { return test_posting::customer_on_file(no).Balance; }
    static long ledger_rows() {
        ACCESS_FINANCE->Open();
        const long n = long(rt::file::RECORDS(FINANCE));
        ACCESS_FINANCE->Close();
        return n;
    }
    void folder_sound() { EXPECT_EQ(invariants::describe(invariants::check_folder(dir_ / "data")), ""); }
    // The stored row `record_no` changed by `edit` as the ledger's form stores it; the posting's
    // refusal (or failure) text, "" when stored.
    static std::string change_row(int32_t record_no, const std::function<void(FinanceRecord&)>& edit) {
        for (auto* m : {ACCESS_FINANCE, ACCESS_INVOICE, ACCESS_CUSTOMER}) EXPECT_EQ(m->Open(), abc::Level::Benign);
        std::string why = "not stored";
        {
            abc::Transaction tx(nullptr, {&FINANCE, &INVOICE, &CUSTOMER});
            FIN = {};
            FIN.RECORDNO = record_no;
            if (tx && ACCESS_FINANCE->TryFetch(FIN_RecordNo_Key) == abc::Level::Benign) {
                const FinanceRecord before = FIN;
                FinanceRecord after = before;
                edit(after);
                if (auto f = postings::customers::apply_ledger_row(after, &before)) {
                    why = f->text;
                } else {
                    FIN = after;
                    if (!abc::update(ACCESS_FINANCE) && tx.commit()) why.clear();
                }
            }
        }
        for (auto* m : {ACCESS_FINANCE, ACCESS_INVOICE, ACCESS_CUSTOMER}) m->Close();
        return why;
    }
    std::map<int32_t, InvoiceRecord> invoices_;
    std::map<int32_t, std::vector<DescriptionRecord>> lines_;

    // customer_read_only: this station may read the customers but not write them.
    Driven open_ledger(bool customer_read_only = false, const std::string& customer = "A100",
                       const std::string& name = "Ann Adams") {
        rt::START([customer_read_only, customer] {
            if (customer_read_only) ACCESS_CUSTOMER->OpenMode = rt::file::mode::ReadOnly | rt::file::mode::DenyNone;
            ACCESS_CUSTOMER->Open();
            CUS.CustomerNo = customer;
            ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key);
            BRW_CUSTOMERFINANCEHISTORY();
            ACCESS_CUSTOMER->Close();
        });
        return ui->wait_window("Browse Finance History of " + name);
    }
    // The invoice's amount paid and owed, and the customer's balance and available credit.
    std::vector<double> amounts() {
        ACCESS_INVOICE->Open();
        INV.InvoiceNo = 120;
        EXPECT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
        ACCESS_INVOICE->Close();
        ACCESS_CUSTOMER->Open();
        CUS.CustomerNo = "A100";
        EXPECT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
        return {INV.AmountPaid, INV.AmountOwed, CUS.Balance, CUS.CreditLeft};
    }
};

TEST_F(Ledger, PaymentAgainstAnInvoiceChangedAndDeleted) {
    auto w = open_ledger();
    ASSERT_TRUE(w);
    ASSERT_EQ(w.rows("?LIST").size(), 1u);
    EXPECT_TRUE(w.disabled("?CHANGE"));  // the invoice's own posting
    EXPECT_TRUE(w.disabled("?DELETE"));
    EXPECT_FALSE(w.disabled("?INVOICEBUTTON"));
    EXPECT_TRUE(w.disabled("?CREDITMEMOBUTTON"));
    EXPECT_EQ(w.font_color("?CUS:BALANCE"), rt::Color::Red);

    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?FIN:CUSTOMERNO"), "A100");
    ASSERT_TRUE(f.type("?FIN:INVOICENO", "120"));
    EXPECT_EQ(rt::CLIP(f.text("?FINANCEAMOUNTPAID")), "100.00");  // what the invoice still owes
    EXPECT_TRUE(f.hidden("?FIN:INITIALBALANCE"));
    ASSERT_TRUE(f.choose("?FIN:DISPLAYPAYMENTTERMS", "Cheque"));
    EXPECT_EQ(f.text("?FIN:CHECKNO:PROMPT"), "Cheque #:");
    EXPECT_FALSE(f.hidden("?FIN:BANK"));
    EXPECT_TRUE(f.hidden("?FIN:CREDITCARDNO"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(amounts(), (std::vector<double>{100, 0, 0, 500}));
    ASSERT_EQ(w.rows("?LIST").size(), 2u);

    // The payment of a paid-up invoice can only be viewed.
    int payment_row = w.column("?LIST", 6)[0] == "" ? 2 : 1;
    ASSERT_TRUE(w.select_row("?LIST", payment_row));
    EXPECT_EQ(w.text("?CHANGE"), "View");
    EXPECT_TRUE(w.disabled("?DELETE"));
    ASSERT_TRUE(w.press("?CHANGE"));
    auto v = ui->wait_window("Change Finance Information...");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v.disabled("?FINANCEAMOUNTPAID"));
    EXPECT_TRUE(v.disabled("?OK"));
    ASSERT_TRUE(v.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(v));
    EXPECT_EQ(amounts(), (std::vector<double>{100, 0, 0, 500}));
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
    EXPECT_EQ(GLO.THREADNO, 0);

    // A line of 30 more on the invoice: it owes again, so its payment can change.
    add_invoice(120, 30);
    EXPECT_EQ(amounts(), (std::vector<double>{100, 30, 30, 470}));
    w = open_ledger();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", payment_row));
    EXPECT_EQ(w.text("?CHANGE"), "&Change");
    ASSERT_TRUE(w.press("?CHANGE"));
    auto c = ui->wait_window("Change Finance Information...");
    ASSERT_TRUE(c);
    ASSERT_TRUE(c.type("?FINANCEAMOUNTPAID", "50"));
    ASSERT_TRUE(c.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(c));
    EXPECT_EQ(amounts(), (std::vector<double>{50, 80, 80, 420}));

    // Declined, then confirmed: the delete gives the payment back.
    ASSERT_TRUE(w.select_row("?LIST", payment_row));
    ui->expect_message("*", rt::Button::No);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(w.rows("?LIST").size(), 2u);
    EXPECT_EQ(amounts(), (std::vector<double>{50, 80, 80, 420}));
    ui->expect_message("*", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(w.rows("?LIST").size(), 1u);
    EXPECT_EQ(amounts(), (std::vector<double>{0, 130, 130, 370}));
}

// The row, its invoice and its customer go together: a customer that cannot be written keeps
// the row and the invoice as they were.
TEST_F(Ledger, DeleteThatFailsOnTheCustomerChangesNothing) {
    ASSERT_TRUE(test_posting::post_payment(120, "A100", 20, rt::TODAY() - 10));  // 20 paid already
    auto finance_rows = [] {
        ACCESS_FINANCE->Open();
        auto n = rt::file::RECORDS(FINANCE);
        ACCESS_FINANCE->Close();
        return n;
    };
    auto w = open_ledger(true);
    ASSERT_TRUE(w);
    int payment_row = w.column("?LIST", 6)[0] == "" ? 2 : 1;
    ASSERT_TRUE(w.select_row("?LIST", payment_row));
    ASSERT_FALSE(w.disabled("?DELETE"));
    ui->expect_message("*", rt::Button::Yes);  // the confirmation
    ui->expect_message("*", rt::Button::Ok);   // the customer's write refused
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(w.rows("?LIST").size(), 2u);
    EXPECT_EQ(finance_rows(), 2);
    EXPECT_EQ(amounts(), (std::vector<double>{20, 80, 80, 420}));
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));

    // A station that may write the customers deletes it whole.
    w = open_ledger();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", payment_row));
    ui->expect_message("*", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(w.rows("?LIST").size(), 1u);
    EXPECT_EQ(finance_rows(), 1);
    EXPECT_EQ(amounts(), (std::vector<double>{0, 100, 100, 400}));
}

// Every tab keeps to the customer; its search entry locates on the key's next component.
TEST_F(Ledger, SearchEntriesAndThumbLocateWithinTheCustomer) {
    // The invoices' and memos' rows as their forms post them, beside the fixture's invoice 120.
    numbered_invoice(110, "A100", rt::DATE(1, 5, 2026), 10);
    numbered_invoice(130, "A100", rt::DATE(2, 10, 2026), 10);
    numbered_invoice(150, "A100", rt::DATE(3, 15, 2026), 10);
    numbered_invoice(140, "B200", rt::DATE(3, 1, 2026), 10);
    numbered_memo(7, "A100", rt::DATE(4, 1, 2026), 5);
    numbered_memo(8, "B200", rt::DATE(3, 1, 2026), 5);
    numbered_memo(9, "A100", rt::DATE(4, 20, 2026), 5);
    folder_sound();
    auto w = open_ledger();
    ASSERT_TRUE(w);
    auto number = [](const std::string& s) { return int(rt::to_number(s)); };
    auto selected_in = [&](int column) { return number(w.column("?LIST", column)[size_t(w.selected("?LIST") - 1)]); };

    // Date: typed as the list shows dates; the first row on or after it.
    ASSERT_EQ(w.rows("?LIST").size(), 6u);
    ASSERT_TRUE(w.type("?SDATE", rt::FORMAT(rt::DATE(3, 1, 2026), "@d02")));
    EXPECT_EQ(w.selected("?LIST"), 3);
    EXPECT_EQ(selected_in(2), 150);

    // Invoice #, forwards and reversed.
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 3));
    ASSERT_TRUE(w.type("?SINVOICENO", "125"));
    EXPECT_EQ(selected_in(1), 130);
    ASSERT_TRUE(w.scroll("?LIST", rt::Event::ScrollDrag, 50));  // halfway from 0 to 150
    EXPECT_EQ(selected_in(1), 110);
    ASSERT_TRUE(w.key(rt::Key::MouseRight, "?CURRENTTAB"));
    ASSERT_EQ(w.selected("?CURRENTTAB"), 4);
    ASSERT_TRUE(w.type("?SINVOICENO2", "125"));
    EXPECT_EQ(selected_in(1), 120);

    // Credit memo: only the customer's rows with a credit memo.
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 5));
    EXPECT_EQ(w.column("?LIST", 1).size(), 2u);
    ASSERT_TRUE(w.type("?SCREDITMEMO", "8"));
    EXPECT_EQ(selected_in(1), 9);
}

// A tab whose filter keeps few of a long ledger's rows (its credit memos, after two hundred
// finance charges) opens without walking the rest, and its thumb still lands on its own rows.
TEST_F(Ledger, ASparseTabsThumbLandsOnItsOwnRows) {
    // The charges booked as a statement run books them (in one transaction), the memos saved as
    // the memo form saves them.
    for (auto* m : {ACCESS_FINANCE, ACCESS_CUSTOMER}) ASSERT_EQ(m->Open(), abc::Level::Benign);
    {
        abc::Transaction tx(nullptr, {&FINANCE, &CUSTOMER});
        ASSERT_TRUE(tx);
        for (int i = 0; i < 200; ++i)
            ASSERT_FALSE(postings::customers::book_finance_charge("A100", 1.5, rt::TODAY() - 300 + i));
        ASSERT_TRUE(tx.commit());
    }
    for (auto* m : {ACCESS_CUSTOMER, ACCESS_FINANCE}) m->Close();
    for (int32_t memo : {7, 9, 11}) numbered_memo(memo, "A100", rt::TODAY(), 5);
    folder_sound();
    auto w = open_ledger();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 5));
    auto memos = [&] {
        std::vector<int> out;
        for (const auto& m : w.column("?LIST", 1)) out.push_back(int(rt::to_number(m)));
        return out;
    };
    EXPECT_EQ(memos(), (std::vector<int>{7, 9, 11}));
    for (int thumb : {1, 50, 99}) {
        ASSERT_TRUE(w.scroll("?LIST", rt::Event::ScrollDrag, thumb)) << thumb;
        EXPECT_EQ(memos(), (std::vector<int>{7, 9, 11})) << thumb;
        const int chosen = memos()[size_t(w.selected("?LIST") - 1)];
        EXPECT_TRUE(chosen == 7 || chosen == 9 || chosen == 11) << thumb;
    }
    // The reverse twin the same way round.
    ASSERT_TRUE(w.key(rt::Key::MouseRight, "?CURRENTTAB"));
    ASSERT_EQ(w.selected("?CURRENTTAB"), 6);
    EXPECT_EQ(memos(), (std::vector<int>{11, 9, 7}));
    ASSERT_TRUE(w.scroll("?LIST", rt::Event::ScrollDrag, 50));
    EXPECT_EQ(memos(), (std::vector<int>{11, 9, 7}));
}

// Each row comes with its invoice: a payment of a paid-up invoice may only be viewed.
TEST_F(Ledger, ThePaymentButtonsFollowTheRowsOwnInvoice) {
    add_invoice(121, 40);
    ASSERT_TRUE(test_posting::post_payment(120, "A100", 20, rt::TODAY() - 10));
    ASSERT_TRUE(test_posting::post_payment(121, "A100", 40, rt::TODAY() - 10));
    auto w = open_ledger();
    ASSERT_TRUE(w);
    // By invoice: 120's posting and payment, 121's posting and payment (paid up).
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 3));
    ASSERT_EQ(w.rows("?LIST").size(), 4u);
    for (auto [row, change] : {std::pair{4, "View"}, {2, "&Change"}, {4, "View"}}) {
        ASSERT_TRUE(w.select_row("?LIST", row));
        EXPECT_EQ(w.text("?CHANGE"), change) << row;
        EXPECT_EQ(w.disabled("?DELETE"), std::string(change) == "View") << row;
    }
}

// The invoice's own posting row may hold what was paid at the counter (as earlier versions
// stored it, here through the payment form's posting): changing that amount moves the invoice
// with the row and the customer.
TEST_F(Ledger, ChangingThePaymentOnTheInvoicesOwnRowMovesTheInvoice) {
    add_invoice(121, 100);
    ASSERT_TRUE(test_posting::change_payment(charge_row(121), 30));
    auto w = open_ledger();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.choose_tab("?CURRENTTAB", 3));  // by invoice: 120's posting, then 121's
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ASSERT_FALSE(w.disabled("?CHANGE"));
    ASSERT_TRUE(w.press("?CHANGE"));
    auto c = ui->wait_window("Change Finance Information...");
    ASSERT_TRUE(c);
    ASSERT_TRUE(c.type("?FINANCEAMOUNTPAID", "50"));
    ASSERT_TRUE(c.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(c));

    ACCESS_INVOICE->Open();
    INV.InvoiceNo = 121;
    ASSERT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
    ACCESS_INVOICE->Close();
    EXPECT_DOUBLE_EQ(INV.AmountPaid, 50);
    EXPECT_DOUBLE_EQ(INV.AmountOwed, 50);
    EXPECT_EQ(INV.DATEPAID, rt::TODAY() - 10);  // the row's date
    auto a = amounts();
    EXPECT_EQ((std::vector<double>{a[2], a[3]}), (std::vector<double>{150, 350}));
}

// The first payment marks the customer as having ledger rows, together with the row: a save
// that cannot write the customer stores neither, and its message comes only once the files
// are free again.
TEST_F(Ledger, APaymentMarksTheCustomerAsHavingLedgerRowsInTheSameSave) {
    auto customer = [] {
        ACCESS_CUSTOMER->Open();
        CUS.CustomerNo = "B200";
        EXPECT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
        return CustomerRecord(CUS);
    };
    auto rows = [] {
        ACCESS_FINANCE->Open();
        auto n = rt::file::RECORDS(FINANCE);
        ACCESS_FINANCE->Close();
        return n;
    };
    ASSERT_EQ(customer().FinancePresent, 0);

    auto w = open_ledger(true, "B200", "Bo Brown");  // this station may not write the customers
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?FINANCEAMOUNTPAID", "25"));
    ASSERT_TRUE(f.press("?OK"));
    auto box = ui->wait_message("");
    ASSERT_TRUE(box);
    // While the message waits, another station can write the files of the save.
    ASSERT_EQ(ACCESS_INVOICE->Open(), abc::Level::Benign);
    INV.InvoiceNo = 120;
    ASSERT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
    INV.SHIPPINGZONE = "Z1";
    EXPECT_EQ(ACCESS_INVOICE->TryUpdate(), abc::Level::Benign);
    ACCESS_INVOICE->Close();
    ASSERT_TRUE(ui->answer("", rt::Button::Ok));
    EXPECT_TRUE(f.is_open());
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(customer().FinancePresent, 0);
    EXPECT_DOUBLE_EQ(customer().Balance, 0);
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));

    w = open_ledger(false, "B200", "Bo Brown");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?INSERT"));
    f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?FINANCEAMOUNTPAID", "25"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(customer().FinancePresent, 1);
    EXPECT_DOUBLE_EQ(customer().Balance, -25);
}

TEST_F(Ledger, InitialBalanceAndOnAccountAgainstAnInvoice) {
    auto w = open_ledger();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?FIN:INVOICENO", "120"));
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(f.choose("?FIN:DISPLAYPAYMENTTERMS", "On Account"));
    EXPECT_EQ(f.text("?FIN:DISPLAYPAYMENTTERMS"), "");
    ASSERT_TRUE(f.type("?FIN:INVOICENO", "0"));
    ASSERT_TRUE(f.check("?FIN:INITIALBALANCE", true));
    EXPECT_TRUE(f.hidden("?FIN:INVOICENO"));
    EXPECT_TRUE(f.hidden("?FIN:DISPLAYPAYMENTTERMS"));
    EXPECT_EQ(f.text("?FINANCEAMOUNTPAID:PROMPT"), "New Balance:");
    ASSERT_TRUE(f.type("?FINANCEAMOUNTPAID", "250"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    // The opening balance reaches the customer, and the available credit is what the limit leaves.
    EXPECT_EQ(amounts(), (std::vector<double>{0, 100, 350, 150}));
    auto terms = w.column("?LIST", 4);
    EXPECT_NE(std::find(terms.begin(), terms.end(), "INIBAL"), terms.end());
}

TEST_F(Ledger, ANewPaymentOffersTheCustomersStoredCards) {
    data::credentials::set_key_file((dir_ / "credentials.key").string());
    ACCESS_CUSTOMER->Open();
    CUS.CustomerNo = "A100";
    ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
    CUS.DisplayPaymentTerms = "Visa";
    CUS.CreditCardNo = "4111111111111111";
    CUS.DisplayPaymentTerms1 = "Visa";
    CUS.CREDITCARDNO1 = "5500000000002222";
    ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
    ACCESS_CUSTOMER->Close();

    auto w = open_ledger();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?INSERT"));
    auto box = ui->wait_message("Excuse me...");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "Please select a Credit Card to use.");
    EXPECT_EQ(box->button_texts, (std::vector<std::string>{"Visa-1111", "Visa-2222", "&None"}));
    ASSERT_TRUE(ui->answer("Excuse me...", 2));
    auto f = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?FIN:DISPLAYPAYMENTTERMS"), "Visa");
    EXPECT_EQ(f.text("?FIN:CREDITCARDNO"), "5500000000002222");
    EXPECT_FALSE(f.hidden("?FIN:CREDITCARDNO"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(w.rows("?LIST").size(), 1u);  // nothing stored
}

// The payment form posts the row as its fields stand when it is saved, whatever order they were
// typed in: an amount typed before the invoice number pays the invoice, and an invoice number
// typed and cleared again leaves a payment on account.
TEST_F(Ledger, ThePaymentFormPostsTheRowAsItsFieldsStandWhateverOrderTheyWereTypedIn) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> typed;  // in this order
        double invoice_paid, balance_moved;
    };
    const int32_t inv = other_invoice("A100", 90);
    const std::vector<Case> cases{
        {"amount, then invoice", {{"?FINANCEAMOUNTPAID", "30"}, {"?FIN:INVOICENO", std::to_string(inv)}}, 30, -30},
        {"invoice typed and cleared", {{"?FIN:INVOICENO", std::to_string(inv)}, {"?FIN:INVOICENO", "0"}}, 30, -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double before = balance("A100");
        auto w = open_ledger();
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.press("?INSERT"));
        auto f = ui->wait_window("Add Finance Information...");
        ASSERT_TRUE(f);
        for (const auto& [control, text] : c.typed) ASSERT_TRUE(f.type(control, text));
        ASSERT_TRUE(f.choose("?FIN:DISPLAYPAYMENTTERMS", "Check"));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(w.close());
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
        EXPECT_DOUBLE_EQ(test_posting::invoice_on_file(inv).AmountPaid, c.invoice_paid);
        EXPECT_NEAR(balance("A100") - before, c.balance_moved, 1e-9);
        folder_sound();
    }
}

// A payment against an invoice that cannot take it is refused with a word naming the invoice,
// and nothing is written: another customer's, a void one, a quote, one not on file.
TEST_F(Ledger, APaymentAgainstAnInvoiceThatCannotTakeItIsRefused) {
    const int32_t others = other_invoice("B200", 40);
    const int32_t quote = other_invoice("A100", 40, true);
    const int32_t voided = other_invoice("A100", 40);
    ASSERT_FALSE(tables::sales::void_invoice(voided, rt::TODAY(), "boss"));
    folder_sound();
    const struct {
        int32_t invoice;
        const char* says;
    } cases[] = {{others, "customer B200's"}, {voided, "void"}, {quote, "a quote"}, {9999, "not on file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.invoice);
        const long rows = ledger_rows();
        const double a = balance("A100"), b = balance("B200");
        auto w = open_ledger();
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.press("?INSERT"));
        auto f = ui->wait_window("Add Finance Information...");
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.type("?FIN:INVOICENO", std::to_string(c.invoice)));
        ASSERT_TRUE(f.type("?FINANCEAMOUNTPAID", "25"));
        ASSERT_TRUE(f.choose("?FIN:DISPLAYPAYMENTTERMS", "Check"));
        ui->clear_messages();
        ASSERT_TRUE(f.press("?OK"));
        auto box = ui->wait_message("", std::chrono::seconds(5));
        ASSERT_TRUE(box);
        EXPECT_NE(box->text.find("Invoice " + std::to_string(c.invoice)), std::string::npos) << box->text;
        EXPECT_NE(box->text.find(c.says), std::string::npos) << box->text;
        ASSERT_TRUE(ui->answer("", rt::Button::Ok));
        EXPECT_TRUE(f.is_open());
        ASSERT_TRUE(f.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(w.close());
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
        EXPECT_EQ(ledger_rows(), rows);
        EXPECT_DOUBLE_EQ(balance("A100"), a);
        EXPECT_DOUBLE_EQ(balance("B200"), b);
        folder_sound();
    }
}

// A row changed on the ledger moves what it did before to what it does now: a payment on
// account moved to another customer moves both balances; the customer credit an invoice applies
// is the invoice's to change, so the ledger refuses it.
TEST_F(Ledger, AChangedRowMovesBothCustomersAndTheInvoicesCreditRowIsRefused) {
    int32_t on_account = 0;
    ASSERT_TRUE(test_posting::post_payment(0, "A100", 25, 0, &on_account));
    const double a = balance("A100"), b = balance("B200");
    EXPECT_EQ(change_row(on_account, [](FinanceRecord& r) { r.CustomerNo = "B200"; }), "");
    EXPECT_NEAR(balance("A100"), a + 25, 1e-9);
    EXPECT_NEAR(balance("B200"), b - 25, 1e-9);
    folder_sound();

    // B200 now holds 25 of credit: an invoice of 60 applies 20 of it.
    InvoiceRecord d{};
    d.CustomerNo = "B200";
    d.LName = "Brown";
    d.USECUSTOMERCREDIT = 1;
    d.AMOUNTCUSTOMERCREDIT = 20;
    DescriptionRecord l{};
    l.StockNo = "SVC";
    l.QUANTITY = 1;
    l.PRICE = 60;
    std::vector<DescriptionRecord> lines{l};
    const int32_t inv = test_posting::post_invoice(d, lines);
    ASSERT_NE(inv, 0);
    ASSERT_DOUBLE_EQ(test_posting::invoice_on_file(inv).AmountPaid, 20);
    int32_t credit_row = 0;
    ACCESS_FINANCE->Open();
    rt::file::SET(FINANCE);
    while (ACCESS_FINANCE->TryNext() == abc::Level::Benign)
        if (FIN.InvoiceNo == inv && domain::is_credit_row(FIN)) credit_row = FIN.RECORDNO;
    ACCESS_FINANCE->Close();
    ASSERT_NE(credit_row, 0);
    const double owes = balance("B200");
    const std::string why = change_row(credit_row, [](FinanceRecord& r) { r.AmountPaid = 50; });
    EXPECT_NE(why.find("invoice " + std::to_string(inv)), std::string::npos) << why;
    EXPECT_DOUBLE_EQ(test_posting::invoice_on_file(inv).AmountPaid, 20);
    EXPECT_DOUBLE_EQ(balance("B200"), owes);
    folder_sound();
}

// The payment window of one invoice pays that invoice only: another invoice's number (here
// another customer's), or none, is refused with a word and nothing is written.
TEST_F(Ledger, AnInvoicesPaymentWindowPaysThatInvoiceOnly) {
    const int32_t others = other_invoice("B200", 40);
    for (const std::string& typed : {std::to_string(others), std::string("0")}) {
        SCOPED_TRACE(typed);
        const long rows = ledger_rows();
        const auto before = amounts();
        const double b = balance("B200");
        rt::START([] {
            ACCESS_INVOICE->Open();
            INV = {};
            INV.InvoiceNo = 120;
            ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key);
            BRW_INVOICEFINANCEHISTORY();
            ACCESS_INVOICE->Close();
        });
        auto list = ui->wait_window("Browse Invoice Payment History of Invoice #: *");
        ASSERT_TRUE(list);
        ASSERT_TRUE(list.press("?INSERT"));
        auto f = ui->wait_window("Add Finance Information...");
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.type("?FIN:INVOICENO", typed));
        ASSERT_TRUE(f.type("?FIN:AMOUNTPAID", "25"));
        ASSERT_TRUE(f.press("?OK"));
        auto box = ui->wait_message("", std::chrono::seconds(5));
        ASSERT_TRUE(box);
        EXPECT_NE(box->text.find("Invoice 120"), std::string::npos) << box->text;
        ASSERT_TRUE(ui->answer("", rt::Button::Ok));
        ASSERT_TRUE(f.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(list.close());
        ASSERT_TRUE(ui->wait_closed(list));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(5)));
        EXPECT_EQ(ledger_rows(), rows);
        EXPECT_EQ(amounts(), before);
        EXPECT_DOUBLE_EQ(balance("B200"), b);
        folder_sound();
    }
}

}  // namespace
