// A customer's stored balance against its ledger over a clerk's postings: an invoice, a payment on
// the invoice's payment form, payments and an initial balance on the customer's ledger form, a
// credit memo, a finance charge booked by a statement run, a customer credit applied to a new
// invoice and a finance charge deleted again. After each the stored balance is the sum of the
// ledger rows as the statements and the closeout add them, and the statement prints it.
#include "tests/reports/support.h"

#include <random>

#include "checking/check.h"
#include "domain/fields.h"
#include "domain/ledger.h"
#include "postings/customers.h"
#include "postings/credits.h"
#include "tables/customers/customers.h"
#include "tables/sales/invoice_payments.h"
#include "postings/sales.h"

namespace {

using rt::ui::headless::Driven;

constexpr double kLimit = 1000;

class LedgerBalance : public reports_test::ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        set_company([](SetUpRecord& s) { s.FINANCECHARGE = 1.5; });
        add_customers({{"L1", "Lane", "Lou"}});
        ASSERT_EQ(ACCESS_CUSTOMER->Open(), abc::Level::Benign);
        CUS = {};
        CUS.CustomerNo = "L1";
        ASSERT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.CreditLimit = kLimit;
        CUS.CreditLeft = kLimit;
        ASSERT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
        date_ = GLO.DATENAME;
        money_ = GLO.CURRENCYNAME;
        money1_ = GLO.CURRENCYNAME1;
        GLO.DATENAME = "@d2";
        GLO.CURRENCYNAME = "@n$-12.2";
        GLO.CURRENCYNAME1.clear();
        GLO.CUSTOMERNO = "L1";
    }
    // The pictures are the process's: the tests after this one find them as they were.
    void TearDown() override {
        ReportFixture::TearDown();
        GLO.DATENAME = date_;
        GLO.CURRENCYNAME = money_;
        GLO.CURRENCYNAME1 = money1_;
        GLO.CUSTOMERNO.clear();
    }
    std::string date_, money_, money1_;

    static std::string day(int32_t d) { return rt::FORMAT(double(d), "@d2"); }

    static SetUpRecord setup_on_file() {
        ACCESS_SETUP->Open();
        SET = {};
        SET.RECORDNO = 1;
        EXPECT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
        ACCESS_SETUP->Close();
        return SET;
    }
    static CustomerRecord customer() {
        ACCESS_CUSTOMER->Open();
        CUS = {};
        CUS.CustomerNo = "L1";
        EXPECT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
        return CUS;
    }

    // An invoice of taxable lines at 7.25 % (untaxed lines without `taxable`), saved as the
    // invoice form saves it; `credit` is the customer's credit it takes, as the form offers it.
    int32_t invoice(int32_t date, std::vector<std::pair<double, double>> lines_at, double credit = 0,
                    bool taxable = true) {
        ACCESS_INVOICE->Open();
        INV = {};
        EXPECT_EQ(ACCESS_INVOICE->PrimeAutoInc(), abc::Level::Benign);
        const int32_t no = INV.InvoiceNo;
        ACCESS_INVOICE->Close();
        const CustomerRecord cus = customer();
        const SetUpRecord set = setup_on_file();
        InvoiceRecord d{};
        d.InvoiceNo = no;
        d.CustomerNo = "L1";
        d.LName = "Lane";
        d.Customer = "Lane, Lou";
        d.Date = date;
        d.TAXRATE = taxable ? 0.0725 : 0;
        d.USEPERCENTDISCOUNT = 1;
        std::vector<DescriptionRecord> lines;
        for (const auto& [quantity, price] : lines_at) {
            DescriptionRecord l{};
            l.InvoiceNo = no;
            l.QUANTITY = quantity;
            l.PRICE = price;
            l.TAXABLE = taxable;
            l.CustomerNo = "L1";
            l.Date = date;
            lines.push_back(l);
        }
        test_posting::make_invoice(d, lines, set, cus);
        if (credit > 0) {
            d.USECUSTOMERCREDIT = 1;
            d.AMOUNTCUSTOMERCREDIT = credit;
            domain::compute_totals(d, domain::sum_lines(lines), domain::document_rules(set, cus, true));
        }
        for (auto& l : lines) EXPECT_FALSE(postings::sales::store_line(l, false));
        EXPECT_FALSE(postings::sales::save_document(d).failure);
        return no;
    }

    // A credit memo of one taxable line, to the customer's account, against `invoice_no`.
    void credit_memo(int32_t date, int32_t invoice_no, double price) {
        ACCESS_CREDIT->Open();
        CRE = {};
        EXPECT_EQ(ACCESS_CREDIT->PrimeAutoInc(), abc::Level::Benign);
        const int32_t no = CRE.CreditMemoNo;
        ACCESS_CREDIT->Close();
        CreditRecord m{};
        m.CreditMemoNo = no;
        m.CustomerNo = "L1";
        m.LName = "Lane";
        m.Customer = "Lane, Lou";
        m.Date = date;
        m.INVOICENO = invoice_no;
        m.DISPLAYPAYMENTTERMS = postings::credits::kCreditToAccount;
        m.TAXRATE = 0.0725;
        m.USEDISCOUNTPERCENT = 1;
        CrscriptionRecord l{};
        l.CreditMemoNo = no;
        l.QUANTITY = 1;
        l.PRICE = price;
        l.TAXABLE = 1;
        l.DATE = date;
        std::vector<CrscriptionRecord> lines{l};
        test_posting::make_memo(m, lines, setup_on_file(), customer());
        for (auto& line : lines) EXPECT_FALSE(test_posting::store_memo_line(line));
        EXPECT_FALSE(postings::credits::save_credit_memo(m, "Bess Boss"));
    }

    // A payment typed on the payment form of the invoice's own payment list.
    void pay_on_invoice(int32_t invoice_no, int32_t date, const char* amount) {
        rt::START([invoice_no] {
            ACCESS_INVOICE->Open();
            INV = {};
            INV.InvoiceNo = invoice_no;
            ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key);
            BRW_INVOICEFINANCEHISTORY();
            ACCESS_INVOICE->Close();
        });
        auto list = ui->wait_window("Browse Invoice Payment History of Invoice #: *");
        ASSERT_TRUE(list);
        ASSERT_TRUE(list.press("?INSERT"));
        auto f = ui->wait_window("Add Finance Information...");
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.type("?FIN:DATE", day(date)));
        ASSERT_TRUE(f.type("?FIN:AMOUNTPAID", amount));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(list.close());
        ASSERT_TRUE(ui->wait_closed(list));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    }

    // A payment of the invoice typed on the customer's ledger form.
    void pay_on_ledger(int32_t invoice_no, int32_t date, const char* amount) {
        auto w = open_ledger();
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.press("?INSERT"));
        auto f = ui->wait_window("Add Finance Information...");
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.type("?FIN:DATE", day(date)));
        ASSERT_TRUE(f.type("?FIN:INVOICENO", std::to_string(invoice_no)));
        ASSERT_TRUE(f.choose("?FIN:DISPLAYPAYMENTTERMS", "Check"));
        ASSERT_TRUE(f.type("?FINANCEAMOUNTPAID", amount));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
        close_ledger(w);
    }

    // A payment of the invoice stored as both payment forms store one: the row and its posting
    // in one transaction; and taken back as their delete takes it back.
    static FinanceRecord post_payment(int32_t invoice_no, int32_t date, double amount) {
        for (auto* m : {ACCESS_FINANCE, ACCESS_INVOICE, ACCESS_CUSTOMER}) EXPECT_EQ(m->Open(), abc::Level::Benign);
        FinanceRecord row{};
        {
            abc::Transaction tx(nullptr, {&FINANCE, &INVOICE, &CUSTOMER});
            EXPECT_TRUE(tx);
            FIN = {};
            FIN.InvoiceNo = invoice_no;
            FIN.CustomerNo = "L1";
            FIN.Date = date;
            FIN.DisplayPaymentTerms = "Check";
            FIN.AmountPaid = amount;
            FIN.AmountDue = -amount;
            EXPECT_EQ(ACCESS_FINANCE->Insert(), abc::Level::Benign);
            row = FIN;
            EXPECT_FALSE(postings::customers::apply_ledger_row(row, nullptr));
            EXPECT_TRUE(tx.commit());
        }
        for (auto* m : {ACCESS_FINANCE, ACCESS_INVOICE, ACCESS_CUSTOMER}) m->Close();
        return row;
    }
    static void take_back(const FinanceRecord& row) {
        for (auto* m : {ACCESS_FINANCE, ACCESS_INVOICE, ACCESS_CUSTOMER}) EXPECT_EQ(m->Open(), abc::Level::Benign);
        {
            abc::Transaction tx(nullptr, {&FINANCE, &INVOICE, &CUSTOMER});
            EXPECT_TRUE(tx);
            FIN = {};
            FIN.RECORDNO = row.RECORDNO;
            EXPECT_EQ(ACCESS_FINANCE->Fetch(FIN_RecordNo_Key), abc::Level::Benign);
            EXPECT_FALSE(abc::remove_current(ACCESS_FINANCE));
            EXPECT_FALSE(postings::customers::reverse_ledger_row(row));
            EXPECT_TRUE(tx.commit());
        }
        for (auto* m : {ACCESS_FINANCE, ACCESS_INVOICE, ACCESS_CUSTOMER}) m->Close();
    }
    static InvoiceRecord stored_invoice(int32_t no) {
        ACCESS_INVOICE->Open();
        INV = {};
        INV.InvoiceNo = no;
        EXPECT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
        ACCESS_INVOICE->Close();
        return INV;
    }
    // The invoice has paid exactly `paid` cents and owes exactly its total less them: the
    // stored REALs are the decimals themselves, with no remainder to print or to compare.
    static void expect_paid(int32_t no, domain::Cents paid, const std::string& after) {
        SCOPED_TRACE(after);
        const InvoiceRecord inv = stored_invoice(no);
        EXPECT_EQ(inv.AmountPaid, domain::from_cents(paid));
        EXPECT_EQ(inv.AmountOwed, domain::from_cents(domain::to_cents(inv.TOTALDUE) - paid));
        EXPECT_EQ(domain::paid_in_full(inv), domain::to_cents(inv.TOTALDUE) == paid);
    }

    Driven open_ledger() {
        rt::START([] {
            ACCESS_CUSTOMER->Open();
            CUS = {};
            CUS.CustomerNo = "L1";
            ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key);
            BRW_CUSTOMERFINANCEHISTORY();
            ACCESS_CUSTOMER->Close();
        });
        return ui->wait_window("Browse Finance History of Lou Lane");
    }
    void close_ledger(Driven& w) {
        ASSERT_TRUE(w.close());
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    }

    // A payment (or, with no kind, an initial balance) added on the customer's ledger form.
    void add_on_ledger(int32_t date, const char* amount, const char* kind) {
        auto w = open_ledger();
        ASSERT_TRUE(w);
        ASSERT_TRUE(w.press("?INSERT"));
        auto f = ui->wait_window("Add Finance Information...");
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.type("?FIN:DATE", day(date)));
        if (kind) {
            ASSERT_TRUE(f.choose("?FIN:DISPLAYPAYMENTTERMS", kind));
        } else {
            ASSERT_TRUE(f.check("?FIN:INITIALBALANCE", true));
            EXPECT_EQ(f.text("?FINANCEAMOUNTPAID:PROMPT"), "New Balance:");
        }
        ASSERT_TRUE(f.type("?FINANCEAMOUNTPAID", amount));
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
        close_ledger(w);
    }

    // The finance statement of the customer for the period, as printed.
    std::string statement(int32_t start, int32_t end) {
        reports_test::Capture cap;
        const int t = rt::START([] { rt::call_procedure("PRN:CUSTOMERFINANCESTATEMENT"); });
        auto w = ui->wait_window("Select Dates...");
        EXPECT_TRUE(w);
        if (!w) return {};
        EXPECT_TRUE(w.type("?GLO:STARTDATE", day(start)));
        EXPECT_TRUE(w.type("?GLO:ENDDATE", day(end)));
        EXPECT_TRUE(w.press("?OK"));
        EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
        EXPECT_EQ(cap.out.printed.size(), 1u);
        return cap.out.printed.empty() ? std::string() : reports_test::join_pages(cap.out.printed[0].pages);
    }

    // The stored balance is `expected`, the sum of the customer's rows by the ledger's rule, and
    // the credit left is what the limit leaves of it.
    void expect_balance(double expected, const char* after) {
        SCOPED_TRACE(after);
        domain::Balance ledger;
        ACCESS_FINANCE->Open();
        rt::file::SET(FINANCE);
        for (rt::file::NEXT(FINANCE); !rt::ERRORCODE(); rt::file::NEXT(FINANCE))
            if (rt::CLIP(FIN.CustomerNo) == "L1") ledger.add(FIN);
        ACCESS_FINANCE->Close();
        const CustomerRecord c = customer();
        EXPECT_EQ(ledger.amount(), expected);
        EXPECT_EQ(c.Balance, ledger.amount());
        EXPECT_EQ(c.CreditLeft, domain::from_cents(domain::to_cents(kLimit) - ledger.cents()));
        EXPECT_EQ(checking::describe(checking::check_folder("data")), "");
    }
};

TEST_F(LedgerBalance, TheStoredBalanceIsTheLedgerAfterEveryPosting) {
    const int32_t today = rt::TODAY(), start = today - 30;

    const int32_t first = invoice(today - 45, {{3, 33.33}});  // 99.99 and 7.25 tax
    expect_balance(107.24, "the invoice");
    pay_on_invoice(first, today - 40, "40.10");
    expect_balance(67.14, "a payment on the invoice's form");
    add_on_ledger(today - 38, "20.05", "Check");
    expect_balance(47.09, "a payment on the ledger form");
    credit_memo(today - 35, first, 33.33);  // 33.33 and 2.42 tax
    expect_balance(11.34, "a credit memo to the account");

    // 1.5 % of the 11.34 owed before the period.
    std::string page = statement(start, today);
    EXPECT_NE(page.find("Finance Charge 1.50%: | $0.17"), std::string::npos) << page;
    EXPECT_NE(page.find("Balance Due: | $11.51"), std::string::npos) << page;
    expect_balance(11.51, "the statement's finance charge");

    add_on_ledger(today, "12.34", nullptr);
    expect_balance(23.85, "an initial balance");
    add_on_ledger(today, "50.00", "Cash");
    expect_balance(-26.15, "a payment beyond what is owed");
    invoice(today, {{1, 20}}, 26.15);  // 20.00 and 1.45 tax, paid from the credit
    expect_balance(-4.70, "an invoice paid from the customer's credit");

    // The period holds its charge: nothing is charged again, and the statement prints the
    // balance the customer's record holds.
    page = statement(start, today);
    EXPECT_NE(page.find("Credit: | $-4.70"), std::string::npos) << page;
    expect_balance(-4.70, "a second statement of the period");

    // The charge taken off the ledger again.
    auto w = open_ledger();
    ASSERT_TRUE(w);
    const auto kinds = w.column("?LIST", 4);
    const auto fc = std::find(kinds.begin(), kinds.end(), "FC");
    ASSERT_NE(fc, kinds.end());
    ASSERT_TRUE(w.select_row("?LIST", int(fc - kinds.begin()) + 1));
    ASSERT_FALSE(w.disabled("?DELETE"));
    ui->expect_message("*", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    close_ledger(w);
    expect_balance(-4.87, "the finance charge deleted");
}

// An invoice paid in two parts on each payment form owes exactly nothing.
TEST_F(LedgerBalance, AnInvoicePaidInTwoPartsOnTheFormsOwesNothing) {
    const int32_t today = rt::TODAY();
    const int32_t first = invoice(today, {{1, 71.72}}, 0, false);
    pay_on_invoice(first, today, "71.68");
    pay_on_invoice(first, today, "0.04");
    expect_paid(first, 7172, "71.72 paid 71.68 + 0.04 on the invoice's payment form");
    EXPECT_EQ(stored_invoice(first).AmountOwed, 0.0);

    const int32_t second = invoice(today, {{1, 0.80}}, 0, false);
    pay_on_ledger(second, today, "0.70");
    pay_on_ledger(second, today, "0.10");
    expect_paid(second, 80, "0.80 paid 0.70 + 0.10 on the ledger form");
    EXPECT_EQ(stored_invoice(second).AmountOwed, 0.0);
    expect_balance(0, "both invoices paid");
}

// Whatever parts an invoice is paid in, and whichever part is taken back again, it has paid
// their sum and owes its total less that, to the cent.
TEST_F(LedgerBalance, AnInvoiceOwesItsTotalLessItsPaymentsWhateverTheParts) {
    struct Split {
        double total;
        std::vector<double> parts;
    };
    std::vector<Split> splits = {{71.72, {71.68, 0.04}},  {0.80, {0.70, 0.10}},         {0.30, {0.10, 0.20}},
                                 {19.99, {0.01, 19.98}},  {100.03, {33.01, 33.01, 34.01}}, {0.07, {0.03, 0.02, 0.02}},
                                 {1234.56, {1000, 234.5, 0.06}}};
    std::mt19937 random(52);
    for (int n = 0; n < 12; ++n) {
        const domain::Cents total = std::uniform_int_distribution<domain::Cents>(2, 99999)(random);
        const int count = std::uniform_int_distribution<int>(2, 4)(random);
        Split s{domain::from_cents(total), {}};
        domain::Cents left = total;
        for (int i = 1; i < count && left > 1; ++i) {
            const domain::Cents part = std::uniform_int_distribution<domain::Cents>(1, left - 1)(random);
            s.parts.push_back(domain::from_cents(part));
            left -= part;
        }
        s.parts.push_back(domain::from_cents(left));
        splits.push_back(s);
    }
    const int32_t today = rt::TODAY();
    domain::Cents owed = 0;
    for (const Split& s : splits) {
        const std::string name = "an invoice of " + std::to_string(s.total);
        const int32_t no = invoice(today, {{1, s.total}}, 0, false);
        domain::Cents paid = 0;
        std::vector<FinanceRecord> rows;
        for (double part : s.parts) {
            rows.push_back(post_payment(no, today, part));
            paid += domain::to_cents(part);
            expect_paid(no, paid, name + " paid " + std::to_string(part));
        }
        EXPECT_EQ(stored_invoice(no).AmountOwed, 0.0) << name;
        const FinanceRecord& back = rows[rows.size() / 2];
        take_back(back);
        paid -= domain::to_cents(back.AmountPaid);
        expect_paid(no, paid, name + " with a payment taken back");
        owed += domain::to_cents(s.total) - paid;
    }
    expect_balance(domain::from_cents(owed), "every split");
}

}  // namespace

namespace {

// The payment list's ending balance is what the invoice owes as its postings keep it: the sum
// of its rows' amounts due while payments and memos stay within what was open, and nothing
// (not the rows' negative sum) once a memo to the account credited more than was open, the
// excess being the customer's credit. A paid-up invoice's list only shows its payments.
TEST_F(LedgerBalance, ThePaymentListShowsWhatTheInvoiceOwes) {
    struct Case {
        const char* name;
        const char* paid;  // on the list's own form, nothing when null
        double memo;       // a memo of one taxable line at this price (7.25 % tax), none when 0
        const char* shown;
        bool add;  // Add enabled
    };
    const Case cases[] = {
        {"a payment", "40.00", 0, "67.24", true},           // 107.24 less 40
        {"a payment and a memo within", "40.00", 20, "45.79", true},  // less 21.45
        {"a memo beyond what was open", "90.00", 33.33, "0.00", false},  // 17.24 open, 35.75 credited
        {"paid up", "107.24", 0, "0.00", false},
    };
    const int32_t today = rt::TODAY();
    for (const Case& c : cases) {
        const int32_t no = invoice(today, {{3, 33.33}});  // 107.24 with its tax
        if (c.paid) pay_on_invoice(no, today, c.paid);
        if (c.memo > 0) credit_memo(today, no, c.memo);
        rt::START([no] {
            ACCESS_INVOICE->Open();
            INV = {};
            INV.InvoiceNo = no;
            ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key);
            BRW_INVOICEFINANCEHISTORY();
            ACCESS_INVOICE->Close();
        });
        auto list = ui->wait_window("Browse Invoice Payment History of Invoice #: *");
        ASSERT_TRUE(list) << c.name;
        EXPECT_EQ(rt::CLIP(list.text("?ENDINGBALANCE")), c.shown) << c.name;
        EXPECT_EQ(rt::CLIP(list.text("?ENDINGBALANCE")),
                  rt::CLIP(rt::LEFT(rt::FORMAT(stored_invoice(no).AmountOwed, "@n-12.2"))))
            << c.name;
        EXPECT_EQ(!list.disabled("?INSERT"), c.add) << c.name;
        ASSERT_TRUE(list.close());
        ASSERT_TRUE(ui->wait_closed(list));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    }
}

}  // namespace
