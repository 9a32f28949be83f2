// Business expenses: the form and the list keep record 17 with the expenses on file, a check
// recorded as an expense joins them, and the list's query stays its own.
#include "tests/tables_bookkeeping/checkbook_fixture.h"

#include <tuple>

#include "checking/check.h"

using namespace bookkeeping_test;

namespace {

class Expenses : public CheckBookFixture {
protected:
    Driven open_expenses() {
        rt::START(BRW_BUSINESSEXPENSE);
        return ui->wait_window("Business Expenses...");
    }
    static int row_of_description(const Driven& w, const std::string& text) {
        auto d = w.column("?LIST", 3);
        for (size_t i = 0; i < d.size(); ++i)
            if (rt::CLIP(d[i]) == text) return int(i) + 1;
        return 0;
    }
};

TEST_F(Expenses, AddChangeCopyAndDeleteKeepTheTotals) {
    GLO.QBEFILTER = "UPPER(CUS:City) = 'ROME'";  // another list's query
    auto w = open_expenses();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Business Expense...");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.text("?ACC:DISPLAYPAYMENTTERMS"), "Cash");
    EXPECT_TRUE(f.hidden("?ACC:CHECKNO"));
    EXPECT_TRUE(f.hidden("?ACC:CREDITCARDNO"));
    ASSERT_TRUE(f.type("?ACC:AMOUNTDUE", "100.00"));
    ASSERT_TRUE(f.type("?ACC:AMOUNTPAID", "40.00"));
    ASSERT_TRUE(f.type("?ACC:AMOUNTWOTAX", "90.00"));
    ASSERT_TRUE(f.type("?ACC:AMOUNTTAX", "10.00"));
    ASSERT_TRUE(f.type("?ACC:DESCRIPTION", "Printer"));
    ASSERT_TRUE(f.choose("?ACC:DISPLAYPAYMENTTERMS", "Direct Debit"));
    EXPECT_FALSE(f.hidden("?ACC:CREDITCARDNO"));
    EXPECT_EQ(f.text("?ACC:CREDITCARDNO:PROMPT"), "Account #:");
    ASSERT_TRUE(f.choose("?ACC:DISPLAYPAYMENTTERMS", "Wire Transfer"));
    ASSERT_TRUE(f.choose("?ACC:DISPLAYPAYMENTTERMS", "Money Order"));
    EXPECT_EQ(f.text("?ACC:MONEYORDERNO:PROMPT"), "Wire Transfer #:");
    ASSERT_TRUE(f.press("?OK"));
    expect_expense_totals_match("added");
    EXPECT_EQ(f.text("?CANCEL"), "Close");
    EXPECT_EQ(f.text("?ACC:DISPLAYPAYMENTTERMS"), "Cash");  // a fresh expense
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    TotalInvRecord t = totals_record(totals::BusinessExpenses);
    EXPECT_NEAR(t.TOTALCOST, 40, 0.001);
    EXPECT_NEAR(t.TOTALDUE, 60, 0.001);

    ASSERT_TRUE(w.select_row("?LIST", row_of_description(w, "Printer")));
    ASSERT_TRUE(w.press("?CHANGE"));
    auto c = ui->wait_window("Change Business Expense...");
    ASSERT_TRUE(c);
    ASSERT_TRUE(c.type("?ACC:AMOUNTPAID", "100.00"));
    ASSERT_TRUE(c.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(c));
    expect_expense_totals_match("changed");
    EXPECT_NEAR(totals_record(totals::BusinessExpenses).TOTALDUE, 0, 0.001);

    // A copy keeps the amounts and the description; it is dated today and paid in cash.
    ASSERT_TRUE(w.select_row("?LIST", row_of_description(w, "Printer")));
    ASSERT_TRUE(w.press("?COPYBUTTON"));
    auto k = ui->wait_window("Add Business Expense...");
    ASSERT_TRUE(k);
    EXPECT_EQ(rt::CLIP(k.text("?ACC:DESCRIPTION")), "Printer");
    ASSERT_TRUE(k.press("?OK"));
    ASSERT_TRUE(k.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(k));
    expect_expense_totals_match("copied");
    EXPECT_EQ(w.rows("?LIST").size(), 2u);

    ui->expect_message("*", rt::Button::Yes);
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?DELETE"));
    expect_expense_totals_match("deleted");
    EXPECT_EQ(totals_record(totals::BusinessExpenses).TOTALITEMS, 1);
    // The list's query never lands in the process-wide query variable, nor does it take
    // another list's away when it closes.
    EXPECT_EQ(GLO.QBEFILTER.str(), "UPPER(CUS:City) = 'ROME'");
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(ui->wait_closed(w));
    EXPECT_EQ(GLO.QBEFILTER.str(), "UPPER(CUS:City) = 'ROME'");
    EXPECT_EQ(tables::bookkeeping::expense_query(), "");
}

// A check recorded as an expense from the check book list joins record 17 with the rule of
// the expenses, and the check book's totals with the check book's rule.
TEST_F(Expenses, ACheckWrittenFromTheExpensesIsRecordedAsOne) {
    auto w = open_expenses();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?CHECKBOOKBUTTON"));
    auto b = ui->wait_window("CheckBook...");
    ASSERT_TRUE(b);
    ASSERT_TRUE(b.press("?INSERT"));
    auto f = ui->wait_window("Add Check...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.choose("?CHE:DISPLAYITEM:2", "Check"));
    ASSERT_TRUE(f.type("?CHE:CHECKNO", "1002"));
    ASSERT_TRUE(f.type("?CHE:AMOUNT", "75.00"));
    ASSERT_TRUE(f.type("?CHE:PAIDTO", "Office supply"));
    ASSERT_TRUE(f.check("?CHE:ADDTOPO", true));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    expect_totals_match("check added");
    expect_expense_totals_match("check recorded");
    // Its amount changed: the expense follows, it is not recorded twice.
    ASSERT_TRUE(b.select_row("?LIST", 1));
    ASSERT_TRUE(b.press("?CHANGE"));
    auto c = ui->wait_window("Change Check...");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c.disabled("?CHE:ADDTOPO"));
    ASSERT_TRUE(c.type("?CHE:AMOUNT", "80.00"));
    ASSERT_TRUE(c.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(c));
    expect_totals_match("check changed");
    expect_expense_totals_match("expense follows");
    EXPECT_EQ(rt::CLIP(b.text("?TOT:GST")), "1");
    ASSERT_TRUE(b.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(b));
    ASSERT_EQ(w.rows("?LIST").size(), 1u);
    int r = row_of_description(w, "Office supply");
    ASSERT_GT(r, 0);
    EXPECT_EQ(rt::CLIP(w.column("?LIST", 4)[size_t(r - 1)]), "Check");
    EXPECT_NEAR(totals_record(totals::BusinessExpenses).TOTALCOST, 80, 0.001);
    // Paid with nothing due: it owes nothing, as `convert` and the closeout count it too.
    EXPECT_EQ(totals_record(totals::BusinessExpenses).TOTALDUE, 0);
}

// Overdue and unpaid: red in every column but the payment method.
TEST_F(Expenses, OverdueExpensesAreRedLined) {
    ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
    SET.REDLINEBUSINESSEXPENSES = 1;
    ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
    ACCESS_SETUP->Close();
    // Stored as the expense form stores them, record 17 with them.
    for (auto [desc, due, paid] : {std::tuple{"Due yesterday", rt::TODAY() - 1, 0}, std::tuple{"Paid", rt::TODAY() - 1, rt::TODAY()},
                                   std::tuple{"No due date", 0, 0}}) {
        AccountRecord expense{};
        expense.Date = rt::TODAY() - 5;
        expense.Description = desc;
        expense.DisplayPaymentTerms = "Cash";
        expense.DateDue = due;
        expense.DATEPAID = paid;
        ASSERT_TRUE(test_posting::post_expense(expense)) << desc;
    }
    ASSERT_EQ(checking::describe(checking::check_folder("data")), "");
    auto w = open_expenses();
    ASSERT_TRUE(w);
    auto rows = w.rows("?LIST");
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string d = rt::CLIP(w.column("?LIST", 3)[i]);
        int32_t fg = rows[i].at(0).fg;
        EXPECT_EQ(fg, d == "Due yesterday" ? rt::Color::Red : -1) << d;
        EXPECT_EQ(rows[i].at(3).fg, -1) << d;
    }
}

}  // namespace
