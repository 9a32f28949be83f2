// The check register and its entry form: entries of every kind added, changed, voided and
// deleted, with record 18 checked against the entries on file after every step.
#include "tests/tables_bookkeeping/checkbook_fixture.h"

#include <algorithm>
#include <atomic>

using namespace bookkeeping_test;

namespace {

struct NewEntry {
    const char* kind;
    int32_t no;
    const char* amount;
    const char* payee;
};

class CheckRegister : public CheckBookFixture {
protected:
    // Adds the entries through the form, which stays open for the next one.
    void add(Driven& w, const std::vector<NewEntry>& entries) {
        ASSERT_TRUE(w.press("?INSERT"));
        auto f = ui->wait_window("Add Check...");
        ASSERT_TRUE(f);
        for (const auto& e : entries) {
            ASSERT_TRUE(f.choose("?CHE:DISPLAYITEM:2", e.kind)) << e.kind;
            if (e.no) { ASSERT_TRUE(f.type("?CHE:CHECKNO", std::to_string(e.no))); }
            ASSERT_TRUE(f.type("?CHE:AMOUNT", e.amount));
            if (*e.payee) { ASSERT_TRUE(f.type("?CHE:PAIDTO", e.payee)); }
            ASSERT_TRUE(f.press("?OK"));
            EXPECT_TRUE(f.is_open());
            EXPECT_EQ(f.text("?CANCEL"), "Close");
            expect_totals_match(std::string("added ") + e.kind + " " + e.payee);
        }
        ASSERT_TRUE(f.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(f));
    }
    // Opens the entry for a change and lets `edit` work on the form before OK.
    template <class Edit>
    void change(Driven& w, const std::string& payee, Edit edit) {
        int row = row_of(w, payee);
        ASSERT_GT(row, 0) << payee;
        ASSERT_TRUE(w.select_row("?LIST", row));
        ASSERT_TRUE(w.press("?CHANGE"));
        auto f = ui->wait_window("Change Check...");
        ASSERT_TRUE(f);
        edit(f);
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
        expect_totals_match("changed " + payee);
    }
};

TEST_F(CheckRegister, EveryKindAddedChangedVoidedAndDeletedKeepsTheTotals) {
    auto w = open_register();
    ASSERT_TRUE(w);
    // An empty register: nothing to change, print, void or reconcile.
    for (const char* c : {"?CHANGE", "?DELETE", "?QUERY", "?PRINTBUTTON", "?RECONCILEBUTTON", "?VOIDBUTTON"})
        EXPECT_TRUE(w.disabled(c)) << c;
    EXPECT_FALSE(w.disabled("?INSERT"));

    add(w, {{"Initial Balance", 0, "1000.00", ""},
            {"Check", 1001, "80.00", "Acme Paper"},
            {"Deposit", 0, "250.00", ""},
            {"Service Charge", 0, "5.00", "Bank fee"},
            {"Service Charge", 1002, "7.50", "Numbered fee"},
            {"Credit Card", 0, "30.00", "Card shop"},
            {"Debit Card", 77, "12.25", "Debit shop"},
            {"Direct Debit", 0, "40.00", "Power company"},
            {"PayPal", 0, "15.00", "Web shop"},
            {"Standing Order", 0, "100.00", "Landlord"}});
    // The deposit's payee and the balance's texts come from their kinds.
    EXPECT_EQ(rt::CLIP(entry("Deposit").PaidTo), "Deposit");
    EXPECT_EQ(entry("Initial Balance").InitialBalance, 1);
    TotalInvRecord t = totals_record(totals::CheckBook);
    EXPECT_NEAR(t.TOTALCOST, 1000 - 80 + 250 - 5 - 7.5 - 30 - 12.25 - 40 - 15 - 100, 0.001);
    EXPECT_EQ(t.GST, 3);
    ASSERT_EQ(w.rows("?LIST").size(), 10u);

    // Amount, kind, number: each change moves the totals by the difference only.
    change(w, "Acme Paper", [](Driven& f) { ASSERT_TRUE(f.type("?CHE:AMOUNT", "90.00")); });
    change(w, "Initial Balance", [](Driven& f) { ASSERT_TRUE(f.type("?CHE:AMOUNT", "1200.00")); });
    EXPECT_NEAR(totals_record(totals::CheckBook).TOTALCOST, t.TOTALCOST - 10 + 200, 0.001);
    change(w, "Card shop", [](Driven& f) {
        ASSERT_TRUE(f.choose("?CHE:DISPLAYITEM:2", "Check"));
        ASSERT_TRUE(f.type("?CHE:CHECKNO", "1003"));
    });
    change(w, "Numbered fee", [](Driven& f) { ASSERT_TRUE(f.type("?CHE:CHECKNO", "0")); });
    change(w, "Debit shop", [](Driven& f) {
        ASSERT_TRUE(f.choose("?CHE:DISPLAYITEM:2", "Deposit"));
        EXPECT_TRUE(f.disabled("?CHE:CHECKNO"));
        EXPECT_EQ(f.text("?CHE:AMOUNT:PROMPT"), "Deposit:");
    });
    EXPECT_EQ(entry("Debit shop").CheckNo, 0);  // a deposit carries no check number
    EXPECT_EQ(totals_record(totals::CheckBook).GST, 2);

    // Void: asked first; voided once; its share leaves the totals, and deleting it later takes
    // nothing out again.
    int row = row_of(w, "Acme Paper");
    ASSERT_TRUE(w.select_row("?LIST", row));
    ui->expect_message("Excuse me...", rt::Button::No);
    ASSERT_TRUE(w.press("?VOIDBUTTON"));
    expect_totals_match("void declined");
    EXPECT_EQ(entry("Acme Paper").VoidCheck, 0);
    ui->expect_message("Excuse me...", rt::Button::Yes);
    ASSERT_TRUE(w.press("?VOIDBUTTON"));
    expect_totals_match("voided");
    ChckBookRecord voided = entry("Acme Paper");
    EXPECT_EQ(voided.VoidCheck, 1);
    EXPECT_EQ(voided.VoidCheckDate, rt::TODAY());
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, "Acme Paper")));
    EXPECT_TRUE(w.disabled("?VOIDBUTTON"));
    EXPECT_TRUE(w.disabled("?PRINTBUTTON"));
    ui->expect_message("*", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    expect_totals_match("voided entry deleted");
    EXPECT_EQ(row_of(w, "Acme Paper"), 0);

    // Delete of every other kind.
    for (const char* payee : {"Bank fee", "Deposit", "Card shop", "Landlord", "Initial Balance"}) {
        int r = row_of(w, payee);
        ASSERT_GT(r, 0) << payee;
        ASSERT_TRUE(w.select_row("?LIST", r));
        ui->expect_message("*", rt::Button::Yes);
        ASSERT_TRUE(w.press("?DELETE"));
        EXPECT_EQ(row_of(w, payee), 0) << payee;
        expect_totals_match(std::string("deleted ") + payee);
    }
    // What the window shows is record 18.
    auto trim = [](std::string t) { return rt::CLIP(t.erase(0, t.find_first_not_of(' '))); };
    EXPECT_EQ(trim(w.text("?TOT:TOTALCOST")), trim(rt::FORMAT(totals_record(18).TOTALCOST, "@n-15.2")));
}

// A check number already in use: the entry is refused and the totals stay as they were.
TEST_F(CheckRegister, ARefusedEntryPostsNothing) {
    add_entry("Check", 1001, 80, "First");
    auto w = open_register();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Check...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.choose("?CHE:DISPLAYITEM:2", "Check"));
    ASSERT_TRUE(f.type("?CHE:CHECKNO", "1001"));
    ASSERT_TRUE(f.type("?CHE:AMOUNT", "55.00"));
    ASSERT_TRUE(f.type("?CHE:PAIDTO", "Second"));
    ui->expect_message("*", rt::Button::Ok);  // the duplicate number
    ASSERT_TRUE(f.press("?OK"));
    EXPECT_TRUE(f.is_open());
    EXPECT_EQ(rt::CLIP(f.text("?CHE:PAIDTO")), "Second");  // what was typed stays
    TotalInvRecord t = totals_record(totals::CheckBook);
    EXPECT_NEAR(t.TOTALCOST, -80, 0.001);  // the first check's alone
    EXPECT_EQ(t.GST, 1);
    ASSERT_TRUE(f.type("?CHE:CHECKNO", "1002"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    t = totals_record(totals::CheckBook);
    EXPECT_NEAR(t.TOTALCOST, -135, 0.001);  // -80 - 55
    EXPECT_EQ(t.GST, 2);
}

// What a clerk cannot mean is refused with one message naming the field, and stores nothing: a
// text that is not one number, more decimals than the register shows, a fractional check
// number, a minus on an entry whose kind carries the direction. An opening balance may be
// overdrawn.
TEST_F(CheckRegister, EntriesThatCannotBeMeantAreRefused) {
    auto w = open_register();
    ASSERT_TRUE(w);
    struct {
        const char* kind;
        const char* field;
        const char* typed;
        const char* told;
    } cases[] = {
        {"Check", "?CHE:AMOUNT", "5-5", "Amount: Invalid number"},
        {"Check", "?CHE:AMOUNT", "10.005", "Amount: Only 2 decimals can be entered here"},
        {"Check", "?CHE:AMOUNT", "1,2,3", "Amount: Invalid number"},
        {"Check", "?CHE:CHECKNO", "1.5", "Check #: Only whole numbers can be entered here"},
        {"Check", "?CHE:DATE", "", "Date: A date is needed here"},
    };
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Check...");
    ASSERT_TRUE(f);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.typed + "'");
        ui->clear_messages();
        ASSERT_TRUE(f.choose("?CHE:DISPLAYITEM:2", c.kind));
        ui->expect_message("Invalid Entry", rt::Button::Ok);
        ASSERT_TRUE(f.type(c.field, c.typed));
        ASSERT_TRUE(ui->wait_for([&] { return !ui->messages().empty(); }));
        ASSERT_EQ(ui->messages().size(), 1u);
        EXPECT_EQ(ui->messages()[0].request.text, c.told);
        EXPECT_EQ(f.snapshot()->focus, f.find(c.field)->feq);
    }
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(w.rows("?LIST").size(), 0u);

    // A minus is refused for every kind but the opening balance.
    for (const char* kind : {"Check", "Deposit", "Credit Card", "Service Charge"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(w.press("?INSERT"));
        f = ui->wait_window("Add Check...");
        ASSERT_TRUE(f);
        ui->clear_messages();
        ASSERT_TRUE(f.choose("?CHE:DISPLAYITEM:2", kind));
        if (std::string(kind) == "Check") { ASSERT_TRUE(f.type("?CHE:CHECKNO", "1001")); }
        ASSERT_TRUE(f.type("?CHE:AMOUNT", "-5.00"));
        ASSERT_TRUE(f.type("?CHE:PAIDTO", "Minus"));
        ui->expect_message("Excuse me...", rt::Button::Ok);
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_EQ(ui->messages().size(), 1u);
        EXPECT_EQ(ui->messages()[0].request.text, std::string("The Amount of a ") + kind +
                                                      " cannot be negative: choose the Type of Entry that "
                                                      "moves the money the other way.");
        EXPECT_EQ(f.text("?CANCEL"), "Cancel");
        ASSERT_TRUE(f.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(f));
    }
    EXPECT_EQ(w.rows("?LIST").size(), 0u);
    expect_totals_match("refused entries");
    add(w, {{"Initial Balance", 0, "-250.00", ""}});
    EXPECT_NEAR(totals_record(totals::CheckBook).TOTALCOST, -250, 0.001);
}

// An added initial balance is the balance from then on; an empty form, or one without an
// amount, stores nothing and says what is missing.
TEST_F(CheckRegister, InitialBalanceSetsTheBalanceAndAnEmptyEntryIsRefused) {
    auto w = open_register();
    ASSERT_TRUE(w);
    add(w, {{"Check", 1001, "80.00", "Acme Paper"}});
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Check...");
    ASSERT_TRUE(f);
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].request.text, "Please select the Type of Entry.");
    EXPECT_EQ(f.snapshot()->focus, f.find("?CHE:DISPLAYITEM:2")->feq);
    ASSERT_TRUE(f.choose("?CHE:DISPLAYITEM:2", "Credit Card"));
    ASSERT_TRUE(f.type("?CHE:PAIDTO", "Card shop"));
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_EQ(ui->messages().size(), 2u);
    EXPECT_EQ(ui->messages()[1].request.text, "Please enter an Amount.");
    EXPECT_EQ(f.snapshot()->focus, f.find("?CHE:AMOUNT")->feq);
    EXPECT_EQ(f.text("?CANCEL"), "Cancel");  // nothing was stored
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(w.rows("?LIST").size(), 1u);
    expect_totals_match("empty entries refused");

    ASSERT_TRUE(w.press("?INSERT"));
    f = ui->wait_window("Add Check...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.choose("?CHE:DISPLAYITEM:2", "Initial Balance"));
    ASSERT_TRUE(f.type("?CHE:AMOUNT", "500.00"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_NEAR(totals_record(totals::CheckBook).TOTALCOST, 500, 0.001);  // not 500 - 80
}

// Printed and reconciled entries are only looked at; the check of a numbered entry prints by
// its number, and an entry without one (or voided) offers no printing.
TEST_F(CheckRegister, PrintOnlyNumberedEntriesAndViewPrintedOnes) {
    std::atomic<int32_t> printed_no{-1};  // set on the procedure's thread
    rt::register_procedure({"PRN:COMPANYCHECK", "", "", [&] { printed_no = GLO.CHECKNO; }});
    add_entry("Check", 2001, 10, "Numbered");
    add_entry("Credit Card", 0, 20, "Unnumbered");
    add_entry("Check", 2002, 30, "Printed", 0, "P");
    add_entry("Check", 2003, 40, "Voided", 1);
    auto w = open_register();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, "Unnumbered")));
    EXPECT_TRUE(w.disabled("?PRINTBUTTON"));
    EXPECT_FALSE(w.disabled("?VOIDBUTTON"));
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, "Voided")));
    EXPECT_TRUE(w.disabled("?PRINTBUTTON"));
    EXPECT_TRUE(w.disabled("?VOIDBUTTON"));
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, "Printed")));
    EXPECT_EQ(w.text("?CHANGE"), "View");
    EXPECT_TRUE(w.disabled("?PRINTBUTTON"));
    ASSERT_TRUE(w.press("?CHANGE"));
    auto v = ui->wait_window("Change Check...");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v.disabled("?CHE:AMOUNT"));
    EXPECT_TRUE(v.disabled("?OK"));
    ASSERT_TRUE(v.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(v));
    ASSERT_TRUE(w.select_row("?LIST", row_of(w, "Numbered")));
    EXPECT_EQ(GLO.CHECKNO, 2001);
    EXPECT_EQ(w.text("?CHANGE"), "&Change");
    ASSERT_TRUE(w.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return printed_no == 2001; }));
}

// The balance shows red below zero; the cheque wording follows the tax system.
TEST_F(CheckRegister, WordingAndBalanceColour) {
    make_setup("Canadian (HST)");
    add_entry("Check", 3001, 10, "Owing");  // of no balance: 10.00 below zero
    auto w = open_register();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?TAB3"), "&Cheque #");
    EXPECT_EQ(w.text("?TOT:TOTALDUE:PROMPT"), "Cheques");
    EXPECT_EQ(w.text("?TOT:GST:PROMPT"), "# of Cheques");
    auto headers = w.headers("?LIST");
    EXPECT_NE(std::find(headers.begin(), headers.end(), "Cheque #"), headers.end());
    EXPECT_EQ(w.font_color("?TOT:TOTALCOST"), rt::Color::Red);
}

}  // namespace
