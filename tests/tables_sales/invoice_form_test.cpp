// The invoice form driven as a clerk enters an invoice: customer typed, lines added, changed
// and deleted through the line form, saved, saved again; and a new invoice given up. After each
// step the stock, the lines, the ledger and the customer's balance are read back from the files.
#include "tests/tables/fixture.h"
#include "tests/support/posting.h"
#include "tests/support/folder_invariants.h"

#include <atomic>
#include <functional>
#include <tuple>

#include "data/documents/kinds.h"
#include "data/globals/globals.h"
#include "data/tags/tag_files.h"
#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "tables/sales/invoice_windows.h"
#include "postings/sales.h"

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

class InvoiceForm : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        add_customers({{"C1", "Carter", "Cy"}});
        for (const char* no : {"S1", "S2"}) {
            STO = {};
            STO.StockNo = no;
            STO.AmountInStock = 5;
            STO.Retail = 10;
            STO.Description = std::string("Item ") + no;
            ASSERT_TRUE(test_posting::add_stock_item(STO));
        }
    }
    // Reads on a thread of its own, as another station would.
    void read(const std::function<void()>& work) {
        ASSERT_TRUE(rt::wait_thread(rt::START(work), std::chrono::seconds(10)));
    }
    double on_hand(const char* no) {
        double v = -999;
        read([&] {
            ACCESS_STOCK->Open();
            STO.StockNo = no;
            if (ACCESS_STOCK->TryFetch(STO_StockNo_Key) == abc::Level::Benign) v = STO.AmountInStock;
            ACCESS_STOCK->Close();
        });
        return v;
    }
    double balance() {
        double v = -999;
        read([&] {
            ACCESS_CUSTOMER->Open();
            CUS.CustomerNo = "C1";
            if (ACCESS_CUSTOMER->TryFetch(CUS_CustomerNo_Key) == abc::Level::Benign) v = CUS.Balance;
            ACCESS_CUSTOMER->Close();
        });
        return v;
    }
    // The ledger rows of the invoice and their sum owed.
    std::pair<int, double> ledger(int32_t no) {
        std::pair<int, double> out{0, 0};
        read([&] {
            ACCESS_FINANCE->Open();
            rt::file::SET(FINANCE);
            while (ACCESS_FINANCE->TryNext() == abc::Level::Benign)
                if (FIN.InvoiceNo == no) ++out.first, out.second += FIN.AmountDue;
            ACCESS_FINANCE->Close();
        });
        return out;
    }
    int invoices() {
        int n = 0;
        read([&] {
            ACCESS_INVOICE->Open();
            rt::file::SET(INVOICE);
            while (ACCESS_INVOICE->TryNext() == abc::Level::Benign) ++n;
            ACCESS_INVOICE->Close();
        });
        return n;
    }
    Driven open_new() {
        rt::START([this] {
            GLO.NEWINVOICE = 1;
            UPD_INVOICE();
            response_ = GLOBALRESPONSE;
        });
        return ui->wait_window("Add an Invoice...");
    }
    // The form's Copy: a new invoice holding the lines of invoice `no`.
    Driven open_copy(int32_t no) {
        GLO.COPYFLAG = 1;
        GLO.INVOICENO = no;
        Driven w = open_new();
        GLO.COPYFLAG = 0;
        return w;
    }
    Driven open_change(int32_t no) {
        rt::START([this, no] {
            ACCESS_INVOICE->Open();
            INV = {};
            INV.InvoiceNo = no;
            EXPECT_EQ(ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key), abc::Level::Benign);
            GLOBALREQUEST = 2;
            UPD_INVOICE();
            response_ = GLOBALRESPONSE;
            ACCESS_INVOICE->Close();
        });
        return ui->wait_window("Change the Invoice...");
    }
    // One line through the line form: stock number and quantity.
    void add_lines(Driven& inv, std::vector<std::pair<const char*, const char*>> lines) {
        ASSERT_TRUE(inv.press("?INSERT"));
        auto f = ui->wait_window("Add Items to the Invoice...");
        ASSERT_TRUE(f);
        for (auto [stock, quantity] : lines) {
            ASSERT_TRUE(f.type("?DEC:STOCKNO", stock));
            ASSERT_TRUE(f.type("?DEC:QUANTITY", quantity));
            ASSERT_TRUE(f.press("?OK"));
        }
        ASSERT_TRUE(f.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(f));
    }
    void close(Driven& w, const char* button) {
        ASSERT_TRUE(w.press(button));
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    }
    int response_ = 0;
};

TEST_F(InvoiceForm, EnterChangeDeleteLinesSaveTwicePostsOnce) {
    auto w = open_new();
    ASSERT_TRUE(w);
    const int32_t no = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
    ASSERT_GT(no, 0);
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    add_lines(w, {{"S1", "2"}, {"S2", "1"}});
    EXPECT_EQ(w.rows("?LIST").size(), 2u);
    EXPECT_EQ(rt::trim(w.text("?INV:TOTALDUE")), "30.00");
    EXPECT_EQ(on_hand("S1"), 3);

    // Line 1 to 3 units.
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?CHANGE"));
    auto f = ui->wait_window("Change Items on the Invoice...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "3"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_EQ(on_hand("S1"), 2);

    // Line 2 deleted: its stock comes back once confirmed.
    ASSERT_TRUE(w.select_row("?LIST", 2));
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(w.press("?DELETE"));
    EXPECT_EQ(w.rows("?LIST").size(), 1u);
    EXPECT_EQ(on_hand("S2"), 5);
    EXPECT_EQ(rt::trim(w.text("?INV:TOTALDUE")), "30.00");
    // Nothing posted to the ledger or the balance until the save.
    EXPECT_EQ(balance(), 0);
    close(w, "?OK");
    EXPECT_EQ(response_, 1);
    EXPECT_EQ(GLO.INVOICENO, no);
    EXPECT_EQ(balance(), 30);
    EXPECT_EQ(ledger(no), std::make_pair(1, 30.0));
    auto lines = postings::sales::document_lines(no);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].QUANTITY, 3);
    // Saved without print or e-mail settings: the document and its customer are tagged.
    EXPECT_EQ(GETTAG_(tags::TagInvoices, no), 1);

    // Saved again unchanged: nothing more posted.
    w = open_change(no);
    ASSERT_TRUE(w);
    close(w, "?OK");
    EXPECT_EQ(balance(), 30);
    EXPECT_EQ(ledger(no), std::make_pair(1, 30.0));
    EXPECT_EQ(on_hand("S1"), 2);
    EXPECT_EQ(invoices(), 1);
}

TEST_F(InvoiceForm, CancelledNewInvoiceGivesEverythingBack) {
    auto w = open_new();
    ASSERT_TRUE(w);
    const int32_t no = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    add_lines(w, {{"S1", "2"}});
    EXPECT_EQ(on_hand("S1"), 3);
    close(w, "?CANCEL");
    EXPECT_EQ(response_, 2);
    EXPECT_EQ(on_hand("S1"), 5);
    EXPECT_TRUE(postings::sales::document_lines(no).empty());
    EXPECT_EQ(invoices(), 0);
    EXPECT_EQ(balance(), 0);
    EXPECT_EQ(ledger(no).first, 0);
}

// A saved invoice given up after a line was added, changed or deleted: each line form stored its
// line at once and it stays, while the header typed since is dropped; the totals, the ledger row
// and the balance follow the lines the invoice now has.
TEST_F(InvoiceForm, ASavedInvoiceGivenUpAfterItsLinesChangedIsTotalledByThem) {
    struct Case {
        const char* name;
        std::function<void(Driven&)> change;
        double total;
        double s1;  // on hand afterwards
    };
    const Case cases[] = {
        {"a line added", [&](Driven& w) { add_lines(w, {{"S1", "1"}}); }, 30, 2},
        {"a line changed",
         [&](Driven& w) {
             ASSERT_TRUE(w.select_row("?LIST", 1));
             ASSERT_TRUE(w.press("?CHANGE"));
             auto f = ui->wait_window("Change Items on the Invoice...");
             ASSERT_TRUE(f);
             ASSERT_TRUE(f.type("?DEC:QUANTITY", "4"));
             ASSERT_TRUE(f.press("?OK"));
             ASSERT_TRUE(ui->wait_closed(f));
         },
         40, 1},
        {"a line deleted",
         [&](Driven& w) {
             ASSERT_TRUE(w.select_row("?LIST", 1));
             ui->expect_message("Confirm Delete", rt::Button::Yes);
             ASSERT_TRUE(w.press("?DELETE"));
         },
         0, 5},
    };
    for (const Case& c : cases)
        for (bool escape : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (escape ? ", Escape answered No" : ", Cancel"));
            auto w = open_new();
            ASSERT_TRUE(w);
            const int32_t no = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
            ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
            add_lines(w, {{"S1", "2"}});
            close(w, "?OK");
            const double before = balance();

            w = open_change(no);
            ASSERT_TRUE(w);
            ASSERT_TRUE(w.type("?INV:PONUMBER", "given up"));
            c.change(w);
            if (HasFatalFailure()) return;
            if (escape) {
                ui->expect_message("Update Cancelled", rt::Button::No);
                ASSERT_TRUE(w.key(rt::Key::Esc));
                ASSERT_TRUE(ui->wait_closed(w));
                ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
            } else {
                close(w, "?CANCEL");
            }
            EXPECT_EQ(response_, 2);
            EXPECT_EQ(on_hand("S1"), c.s1);
            EXPECT_EQ(ledger(no), std::make_pair(1, c.total));
            EXPECT_DOUBLE_EQ(balance(), before - 20 + c.total);
            EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
            // Put back for the next case: the invoice deleted with its goods.
            ASSERT_FALSE(postings::sales::delete_document(no, true));
            ASSERT_EQ(on_hand("S1"), 5);
        }
}

// Escape (or the close box) on an invoice holding a saved line asks first: Cancel keeps the
// form, Yes saves as the save button does, No gives it up as Cancel does. An untouched new
// invoice closes without a question, and the Cancel button never asks.
TEST_F(InvoiceForm, EscapeAsksBeforeDroppingAnInvoiceWithLines) {
    auto w = open_new();
    ASSERT_TRUE(w);
    ui->clear_messages();
    ASSERT_TRUE(w.key(rt::Key::Esc));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(invoices(), 0);

    for (int answer : {rt::Button::Cancel, rt::Button::No, rt::Button::Yes}) {
        SCOPED_TRACE(answer);
        w = open_new();
        ASSERT_TRUE(w);
        const int32_t no = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
        ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
        add_lines(w, {{"S1", "1"}});
        ASSERT_EQ(on_hand("S1"), 4);
        ui->clear_messages();
        ASSERT_TRUE(w.key(rt::Key::Esc));
        auto asked = ui->wait_message("Update Cancelled");
        ASSERT_TRUE(asked);
        EXPECT_NE(asked->text.find("Invoice"), std::string::npos) << asked->text;
        ASSERT_TRUE(ui->answer("Update Cancelled", answer));
        if (answer == rt::Button::Cancel) {
            ASSERT_TRUE(ui->wait_for([&] { return w.rows("?LIST").size() == 1u; }));
            EXPECT_TRUE(w.is_open());
            EXPECT_EQ(postings::sales::document_lines(no).size(), 1u);
            close(w, "?CANCEL");  // the button gives it up without a question
            EXPECT_EQ(ui->messages().size(), 1u);
        } else {
            ASSERT_TRUE(ui->wait_closed(w));
            ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        }
        const bool saved = answer == rt::Button::Yes;
        EXPECT_EQ(response_, saved ? 1 : 2);
        EXPECT_EQ(on_hand("S1"), saved ? 4 : 5);
        EXPECT_EQ(postings::sales::document_lines(no).size(), saved ? 1u : 0u);
        EXPECT_EQ(invoices(), saved ? 1 : 0);
        EXPECT_EQ(balance(), saved ? 10 : 0);
        if (!saved) continue;
        // The saved invoice opened again and left as it was: Escape closes it without a question.
        w = open_change(no);
        ASSERT_TRUE(w);
        ui->clear_messages();
        ASSERT_TRUE(w.key(rt::Key::Esc));
        ASSERT_TRUE(ui->wait_closed(w));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        EXPECT_TRUE(ui->messages().empty());
        EXPECT_EQ(balance(), 10);
    }
}

// The amounts show in the company's number pictures as they stood when the form opened; a
// later rebuild of the exchange variables by another window does not reach an open form.
TEST_F(InvoiceForm, AmountsInTheNumberPicturesTakenAtOpening) {
    const auto keep = std::make_tuple(GLO.CURRENCYNAME.str(), GLO.CURRENCYNAME4.str(), GLO.CURRENCYNAME6.str(),
                                      GLO.CURRENCYNAME10.str());
    struct Restore {
        std::tuple<std::string, std::string, std::string, std::string> k;
        ~Restore() {
            GLO.CURRENCYNAME = std::get<0>(k);
            GLO.CURRENCYNAME4 = std::get<1>(k);
            GLO.CURRENCYNAME6 = std::get<2>(k);
            GLO.CURRENCYNAME10 = std::get<3>(k);
        }
    } restore{keep};
    GLO.CURRENCYNAME = "@n-15`2";  // "x.xxx,xx"
    GLO.CURRENCYNAME4 = "@n-13`5";
    GLO.CURRENCYNAME6 = "@n6.2";
    GLO.CURRENCYNAME10 = "@n12.6";
    auto w = open_new();
    ASSERT_TRUE(w);
    GLO.CURRENCYNAME = "@n-15.2";  // another window rebuilds the pictures
    EXPECT_EQ(rt::trim(w.text("?INV:CURRENCYRATE")), "1.000000");
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    add_lines(w, {{"S1", "2"}});
    EXPECT_EQ(rt::trim(w.text("?INV:RETAIL")), "20,00");
    EXPECT_EQ(rt::trim(w.text("?INV:TOTALDUE")), "20,00");
    EXPECT_EQ(rt::trim(w.text("?INV:TAX")), "0,00");  // taxes are whole cents, read as money
    auto price = w.column("?LIST", 7);
    ASSERT_EQ(price.size(), 1u);
    EXPECT_EQ(rt::trim(price[0]), "10,00");
    // An amount discount shows as money and without the percent sign.
    EXPECT_FALSE(w.hidden("?PERCENTSIGN"));
    ASSERT_TRUE(w.check("?INV:USEPERCENTDISCOUNT", false));
    EXPECT_TRUE(w.hidden("?PERCENTSIGN"));
    ASSERT_TRUE(w.type("?INV:CUSTOMERDISCOUNT", "2"));
    EXPECT_EQ(rt::trim(w.text("?INV:CUSTOMERDISCOUNT")), "2,00");
    close(w, "?CANCEL");
    EXPECT_EQ(rt::CLIP(GLO.CURRENCYNAME.str()), "@n-15.2");  // the form changed no exchange variable
}

// The line list shows each line's discount mark and back order; a row's amount is discounted by
// the line's own discount only, never by the invoice's.
TEST_F(InvoiceForm, LineListShowsDiscountMarksAndBackOrders) {
    auto w = open_new();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.headers("?LIST"),
              (std::vector<std::string>{"#", "D", "Stock #", "Description", "Quantity", "Back Order", "Price", "Extended"}));
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    ASSERT_TRUE(w.type("?INV:CUSTOMERDISCOUNT", "10"));
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Items to the Invoice...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?DEC:STOCKNO", "S1"));
    ui->expect_message("*", rt::Button::Yes);  // more than on hand: kept, the rest back-ordered
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "7"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    auto cell = [&](int col) {
        std::vector<std::string> out;
        for (const auto& t : w.column("?LIST", col)) out.push_back(rt::trim(t));
        return out;
    };
    ASSERT_EQ(cell(1).size(), 1u);
    EXPECT_EQ(cell(2), (std::vector<std::string>{""}));  // no discount of its own
    EXPECT_EQ(cell(5), (std::vector<std::string>{"7.00"}));
    EXPECT_EQ(cell(6), (std::vector<std::string>{"2.00"}));
    EXPECT_EQ(cell(7), (std::vector<std::string>{"10.00"}));
    // 5 served at 10.00, the 2 back-ordered charged when filled; the invoice's 10% is in the totals.
    EXPECT_EQ(cell(8), (std::vector<std::string>{"50.00"}));
    close(w, "?CANCEL");
}

// Once a line carries its own discount the invoice's discount is off, and the form says why.
TEST_F(InvoiceForm, ALineDiscountTurnsTheInvoiceDiscountOffWithAWord) {
    auto w = open_new();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    add_lines(w, {{"S1", "1"}});
    EXPECT_FALSE(w.disabled("?INV:CUSTOMERDISCOUNT"));
    EXPECT_TRUE(w.hidden("?LINEDISCOUNTNOTE"));
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Items to the Invoice...");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?DEC:STOCKNO", "S2"));
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "1"));
    ASSERT_TRUE(f.type("?DEC:LINEITEMDISCOUNT", "5"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(ui->wait_for([&] { return w.rows("?LIST").size() == 2u; }));
    EXPECT_TRUE(w.disabled("?INV:CUSTOMERDISCOUNT"));
    EXPECT_FALSE(w.hidden("?LINEDISCOUNTNOTE"));
    EXPECT_NE(w.text("?LINEDISCOUNTNOTE").find("own discount"), std::string::npos);
    close(w, "?CANCEL");
}

// A fresh line starts at the setup's quantity, whatever the line before it held, on this invoice
// or the one before; the invoice lists each line as it is saved, with the line form still open.
TEST_F(InvoiceForm, AFreshLineStartsAtItsDefaultAndTheListFollowsEachSave) {
    ACCESS_SETUP->Open();
    SET = {};
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
    SET.QUANTITY = 1;
    ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
    ACCESS_SETUP->Close();
    auto quantity = [](Driven& f) { return rt::trim(f.text("?DEC:QUANTITY")); };

    auto w = open_new();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    ASSERT_TRUE(w.press("?INSERT"));
    auto f = ui->wait_window("Add Items to the Invoice...");
    ASSERT_TRUE(f);
    EXPECT_EQ(quantity(f), "1.00");
    ASSERT_TRUE(f.type("?DEC:STOCKNO", "S1"));
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "3"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_for([&] { return f.text("?CANCEL") == "&Close"; }));
    EXPECT_EQ(quantity(f), "1.00");
    EXPECT_EQ(w.rows("?LIST").size(), 1u);
    EXPECT_EQ(rt::trim(w.text("?INV:TOTALDUE")), "30.00");
    ASSERT_TRUE(f.type("?DEC:STOCKNO", "S2"));
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "2"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_for([&] { return w.rows("?LIST").size() == 2u; }));
    EXPECT_EQ(quantity(f), "1.00");
    EXPECT_EQ(rt::trim(w.text("?INV:TOTALDUE")), "50.00");
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));

    ASSERT_TRUE(w.press("?INSERT"));
    f = ui->wait_window("Add Items to the Invoice...");
    ASSERT_TRUE(f);
    EXPECT_EQ(quantity(f), "1.00");
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    close(w, "?OK");

    w = open_new();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    ASSERT_TRUE(w.press("?INSERT"));
    f = ui->wait_window("Add Items to the Invoice...");
    ASSERT_TRUE(f);
    EXPECT_EQ(quantity(f), "1.00");
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    close(w, "?CANCEL");
}

// Set up to e-mail after saving, a customer without an address offers printing instead.
TEST_F(InvoiceForm, ACustomerWithoutAnAddressIsOfferedPrinting) {
    ASSERT_EQ(ACCESS_SETREP->Open(), abc::Level::Benign);
    SER = {};
    SER.RECORDNO = 1;
    SER.EMAILINVOICE = 1;
    ASSERT_EQ(ACCESS_SETREP->Insert(), abc::Level::Benign);
    ACCESS_SETREP->Close();
    auto w = open_new();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?OK"), "Save and Email");
    ui->expect_message("Excuse Me!...", rt::Button::Yes);
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back().request.text,
              "This Customer does not have an Email Address; do you wish to Print the Invoice?");
    EXPECT_EQ(w.text("?OK"), "Save and Print");
    close(w, "?CANCEL");
}

// Saved and e-mailed as a PDF, a single invoice mails itself: a batch marker a window left set
// does not make its document wait for a batch that never comes.
TEST_F(InvoiceForm, SaveAndEmailMailsThePdfItselfWhateverABatchLeftSet) {
    add_customers({{"C2", "Dale", "Di", "", 0, "", "", "di@example.com"}});
    ACCESS_SETREP->Open();
    SER = {};
    SER.RECORDNO = 1;
    SER.EMAILINVOICE = 1;
    ASSERT_EQ(ACCESS_SETREP->Insert(), abc::Level::Benign);
    ACCESS_SETREP->Close();
    ACCESS_SETUP->Open();
    SET = {};
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
    SET.MAKEPDF = 1;
    ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
    ACCESS_SETUP->Close();
    // The document, stood in for while the test runs (put back however the test ends).
    struct StandIn {
        std::string name = data::kInvoiceKind.procedures.document;
        rt::ProcedureInfo old = rt::find_procedure(name) ? *rt::find_procedure(name) : rt::ProcedureInfo{};
        std::atomic<int> runs{0}, thread_no{-1}, email{-1};
        StandIn() {
            rt::register_procedure({name, "", "", [this] {
                                        thread_no = GLO.THREADNO;
                                        email = GLO.SENDEMAIL;
                                        ++runs;
                                    }});
        }
        ~StandIn() { rt::register_procedure(old.run ? old : rt::ProcedureInfo{name, "", "", [] {}}); }
    } document;
    GLO.THREADNO = 1;
    auto w = open_new();
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?OK"), "Save and Email");
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C2"));
    close(w, "?OK");
    EXPECT_TRUE(ui->wait_for([&] { return document.runs == 1; }));
    EXPECT_EQ(document.email, 1);
    EXPECT_EQ(document.thread_no, 0);
}

// A typed customer name and a typed sales rep number are looked up; a number that names no
// representative opens the picker, and a cancel there leaves the field empty.
TEST_F(InvoiceForm, TypedCustomerNameAndSalesRepAreLookedUp) {
    auto w = open_new();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?INV:CUSTOMER", "Carter, Cy"));
    EXPECT_EQ(rt::CLIP(w.text("?INV:CUSTOMERNO")), "C1");
    const size_t windows = ui->windows().size();
    ASSERT_TRUE(w.type("?INV:SALESMANNO", "boss"));
    EXPECT_EQ(ui->windows().size(), windows);  // found: no picker
    ASSERT_TRUE(w.type("?INV:SALESMANNO", "nobody"));
    auto p = ui->wait_window("Select a Sales Representive for the Invoice...");
    ASSERT_TRUE(p);
    ASSERT_TRUE(p.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(p));
    EXPECT_EQ(rt::CLIP(w.text("?INV:SALESMANNO")), "");
    close(w, "?CANCEL");
}

TEST_F(InvoiceForm, NothingToDoWithoutACustomer) {
    auto w = open_new();
    ASSERT_TRUE(w);
    for (const char* c : {"?INSERT", "?OK", "?MEMOBUTTON", "?PAYMENTBUTTON"}) EXPECT_TRUE(w.disabled(c)) << c;
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    for (const char* c : {"?INSERT", "?OK", "?MEMOBUTTON", "?PAYMENTBUTTON"}) EXPECT_FALSE(w.disabled(c)) << c;
    ASSERT_TRUE(w.check("?INV:QUOTES", true));
    EXPECT_TRUE(w.disabled("?PAYMENTBUTTON"));  // a quote takes no payment
    close(w, "?CANCEL");
    EXPECT_EQ(invoices(), 0);
}

TEST_F(InvoiceForm, TaxSystemLabels) {
    struct Case {
        const char* system;
        const char* tax, *shipping;
        bool county, gst;
    } cases[] = {
        {"United States (TAX)", "Tax", "Shipping", true, true},
        {"Canadian (GST/PST)", "PST", "Shipping", false, true},
        {"European (VAT)", "VAT", "Delivery", false, false},
        {"Australia (GST)", "GST", "Shipping", false, false},
        {"Something else", "State Tax", "Shipping", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        make_setup(c.system);
        auto w = open_new();
        ASSERT_TRUE(w);
        EXPECT_EQ(w.text("?INV:TAX:PROMPT"), c.tax);
        EXPECT_EQ(w.text("?INV:SHIPPING:PROMPT"), c.shipping);
        EXPECT_EQ(w.hidden("?INV:COUNTYTAX"), !c.county);
        EXPECT_EQ(w.hidden("?INV:GST"), !c.gst);
        close(w, "?CANCEL");
    }
}

// The ship-to button follows the report setup, the rate shows only for a customer billed in
// another currency, and a customer's credit shows and leaves the customer open to change.
TEST_F(InvoiceForm, ShippingAddressCurrencyRateAndCreditRules) {
    add_customers({{"C2", "Euro", "Eve", "", -50}});
    read([] {
        ACCESS_CUSTOMER->Open();
        CUS = {};
        CUS.CustomerNo = "C2";
        EXPECT_EQ(ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key), abc::Level::Benign);
        CUS.DisplayCurrencyType = "Euro";
        CUS.CurrencyRate = 0.9;
        EXPECT_EQ(ACCESS_CUSTOMER->Update(), abc::Level::Benign);
        ACCESS_CUSTOMER->Close();
    });
    for (uint8_t print_shipping : {0, 1}) {
        SCOPED_TRACE(int(print_shipping));
        read([&] {
            ACCESS_SETREP->Open();
            SER = {};
            SER.RECORDNO = 1;
            const bool found = ACCESS_SETREP->TryFetch(SER_RecordNo_Key) == abc::Level::Benign;
            SER.PRINTSHIPPING = print_shipping;
            EXPECT_EQ(found ? ACCESS_SETREP->Update() : ACCESS_SETREP->Insert(), abc::Level::Benign);
            ACCESS_SETREP->Close();
        });
        auto w = open_new();
        ASSERT_TRUE(w);
        EXPECT_TRUE(w.hidden("?INV:CURRENCYRATE"));
        EXPECT_TRUE(w.disabled("?SHIPPINGADDRESSBUTTON"));
        ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
        EXPECT_EQ(w.disabled("?SHIPPINGADDRESSBUTTON"), !print_shipping);
        EXPECT_TRUE(w.hidden("?INV:CURRENCYRATE"));  // billed in the company's currency
        EXPECT_TRUE(w.hidden("?INV:AMOUNTCUSTOMERCREDIT"));
        close(w, "?CANCEL");
    }

    auto w = open_new();
    ASSERT_TRUE(w);
    ui->expect_message("Excuse me!...", rt::Button::Yes);  // apply the customer's credit
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C2"));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_FALSE(w.hidden("?INV:CURRENCYRATE"));
    EXPECT_FALSE(w.disabled("?INV:CURRENCYRATE"));
    EXPECT_FALSE(w.hidden("?INV:AMOUNTCUSTOMERCREDIT"));
    EXPECT_EQ(rt::trim(w.text("?INV:AMOUNTCUSTOMERCREDIT")), "50.00");
    // Once the credit pays part of the invoice, its customer may still change; its discount and
    // rate stay.
    add_lines(w, {{"S1", "2"}});
    EXPECT_EQ(rt::trim(w.text("?INV:AMOUNTPAID")), "20.00");
    for (const char* c : {"?CUSTOMERBUTTON", "?INV:CUSTOMERNO", "?INSERT", "?SHIPPINGADDRESSBUTTON", "?OK"})
        EXPECT_FALSE(w.disabled(c)) << c;
    for (const char* c : {"?INV:CUSTOMERDISCOUNT", "?INV:CURRENCYRATE"}) EXPECT_TRUE(w.disabled(c)) << c;
    EXPECT_FALSE(w.hidden("?INV:CURRENCYRATE"));
    close(w, "?CANCEL");
}

// A document open here while another station voids, deletes or changes it: this station's save
// is judged against the record as the form read it, refused with a word, and writes nothing (no
// void undone, no document made again, no quote made of an invoice that took a payment).
TEST_F(InvoiceForm, ASaveOverAnotherStationsChangeIsRefused) {
    enum class Other { Voided, Deleted, MadeInvoiceAndPaid, Changed };
    const struct {
        Other what;
        bool quote;
        const char* word;  // the message's caption
    } cases[] = {{Other::Voided, false, "Record Was Not Updated"},
                 {Other::Deleted, false, "Excuse me..."},
                 {Other::MadeInvoiceAndPaid, true, "Record Was Not Updated"},
                 {Other::Changed, false, "Record Was Not Updated"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.what));
        int32_t no = 0;
        read([&] {
            InvoiceRecord d{};
            d.CustomerNo = "C1";
            d.LName = d.Customer = "Carter";
            d.SalesmanNo = "boss";
            d.Quotes = c.quote;
            d.TAXRATE = 0.05;
            std::vector<DescriptionRecord> lines(1);
            lines[0].StockNo = "S1";
            lines[0].QUANTITY = 2;
            lines[0].PRICE = 10;
            lines[0].TAXABLE = 1;
            no = test_posting::post_invoice(d, lines);
        });
        ASSERT_NE(no, 0);
        auto w = open_change(no);
        ASSERT_TRUE(w);
        InvoiceRecord theirs{};
        read([&] {
            InvoiceRecord d = test_posting::invoice_on_file(no);
            switch (c.what) {
            case Other::Voided: EXPECT_FALSE(postings::sales::void_document(no, rt::TODAY(), "boss")); break;
            case Other::Deleted: EXPECT_FALSE(postings::sales::delete_document(no)); break;
            case Other::MadeInvoiceAndPaid:
                d.Quotes = 0;
                EXPECT_FALSE(postings::sales::save_document(d).failure);
                EXPECT_TRUE(test_posting::post_payment(no, "C1", 5));
                break;
            case Other::Changed:
                d.POnumber = "PO-B";
                EXPECT_FALSE(postings::sales::save_document(d).failure);
                break;
            }
            theirs = test_posting::invoice_on_file(no);
        });
        const double stock = on_hand("S1"), owed = balance();
        const auto rows = ledger(no);
        const size_t shown = ui->messages().size();
        ui->expect_message(c.word, rt::Button::Ok);
        ASSERT_TRUE(w.press("?OK"));
        ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() > shown; }));
        EXPECT_EQ(ui->messages().back().request.caption, c.word);
        close(w, "?CANCEL");
        EXPECT_EQ(on_hand("S1"), stock);
        EXPECT_EQ(balance(), owed);
        EXPECT_EQ(ledger(no), rows);
        InvoiceRecord now{};
        read([&] { now = test_posting::invoice_on_file(no); });
        EXPECT_TRUE(now == theirs);
    }
}

// A new invoice open here while another station deletes its reserved number and makes its own
// invoice under it (the highest + 1 again): neither this form's save nor its give-up may land on
// that invoice, whose header, lines and ledger row stay as that station saved them.
TEST_F(InvoiceForm, ANumberTakenAwayAtAnotherStationNeverLandsOnTheInvoiceThatTookItAgain) {
    for (const char* button : {"?OK", "?CANCEL"}) {
        SCOPED_TRACE(button);
        auto w = open_new();
        ASSERT_TRUE(w);
        const int32_t no = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
        ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
        InvoiceRecord theirs{};
        read([&] {
            EXPECT_FALSE(postings::sales::delete_document(no));
            InvoiceRecord d{};
            d.CustomerNo = "C1";
            d.LName = d.Customer = "Carter";
            d.SalesmanNo = "boss";
            std::vector<DescriptionRecord> lines(1);
            lines[0].StockNo = "S1";
            lines[0].QUANTITY = 1;
            lines[0].PRICE = 10;
            EXPECT_EQ(test_posting::post_invoice(d, lines), no);
            theirs = test_posting::invoice_on_file(no);
        });
        const double stock = on_hand("S1"), owed = balance();
        const auto rows = ledger(no);
        ASSERT_EQ(rows.first, 1);
        if (std::string(button) == "?OK") {
            const size_t shown = ui->messages().size();
            ui->expect_message("Excuse me...", rt::Button::Ok);
            ASSERT_TRUE(w.press("?OK"));
            const bool refused =
                ui->wait_for([&] { return ui->messages().size() > shown; }, std::chrono::seconds(10));
            EXPECT_TRUE(refused);
            if (refused) {
                EXPECT_EQ(ui->messages().back().request.caption, "Excuse me...");
                close(w, "?CANCEL");
            } else {
                ASSERT_TRUE(ui->wait_closed(w));
                ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
            }
        } else {
            close(w, button);
        }
        EXPECT_EQ(on_hand("S1"), stock);
        EXPECT_EQ(balance(), owed);
        EXPECT_EQ(ledger(no), rows);
        EXPECT_EQ(postings::sales::document_lines(no).size(), 1u);
        InvoiceRecord now{};
        read([&] { now = test_posting::invoice_on_file(no); });
        EXPECT_TRUE(now == theirs);
        read([&] { EXPECT_FALSE(postings::sales::delete_document(no)); });
    }
}

TEST_F(InvoiceForm, VoidInvoiceOnlyCancels) {
    int32_t no = 0;
    read([&] {
        ACCESS_INVOICE->Open();
        INV = {};
        INV.CustomerNo = "C1";
        INV.Date = rt::DATE(1, 2, 2026);
        INV.VoidInvoice = 1;
        INV.VOIDDATE = rt::DATE(1, 3, 2026);
        INV.VOIDSALESMAN = "boss";
        EXPECT_EQ(ACCESS_INVOICE->Insert(), abc::Level::Benign);
        no = INV.InvoiceNo;
        ACCESS_INVOICE->Close();
    });
    ui->expect_message("Excuse me...", rt::Button::Ok);
    auto w = open_change(no);
    ASSERT_TRUE(w);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].request.text, "This Invoice was Voided on 01/03/2026 by Sales Id#: boss");
    for (const char* c : {"?INV:DATE", "?INV:CUSTOMERNO", "?INSERT", "?OK"}) EXPECT_TRUE(w.disabled(c)) << c;
    EXPECT_FALSE(w.disabled("?CANCEL"));
    close(w, "?CANCEL");
    EXPECT_EQ(response_, 2);
}

TEST_F(InvoiceForm, CopyPresetCustomerAndDefaultMemo) {
    read([] {
        ACCESS_MEMOS->Open();
        MEM = {};
        MEM.Title = "Thanks";
        MEM.MEMOS = "Thank you";
        MEM.DEFAULTMEMO = 1;
        EXPECT_EQ(ACCESS_MEMOS->Insert(), abc::Level::Benign);
        ACCESS_MEMOS->Close();
    });
    // As after a restart: the memo form has not been opened in this run.
    GLO.CUSTOMERNO = std::string("C1");
    GLO.DEFAULTMEMO = 0;
    auto w = open_new();
    GLO.CUSTOMERNO = std::string();
    ASSERT_TRUE(w);
    EXPECT_EQ(rt::trim(w.text("?INV:CUSTOMERNO")), "C1");
    EXPECT_FALSE(w.disabled("?MEMOSTRING"));  // the default memo is in
    const int32_t no = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
    add_lines(w, {{"S1", "2"}});
    close(w, "?OK");
    EXPECT_EQ(balance(), 20);

    // A copy: a new number, the same lines, their stock taken again; posted when saved.
    w = open_copy(no);
    ASSERT_TRUE(w);
    const int32_t copy = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
    EXPECT_NE(copy, no);
    EXPECT_EQ(w.rows("?LIST").size(), 1u);
    EXPECT_EQ(on_hand("S1"), 1);
    close(w, "?OK");
    EXPECT_EQ(balance(), 40);
    EXPECT_EQ(invoices(), 2);
    EXPECT_EQ(ledger(copy), std::make_pair(1, 20.0));
}

// A copy short of stock charges what the stock serves: 4 of S1 at 10.00 sold of 5 on hand, then
// copied with 1 left: the copy charges 10.00 and owes the other 3 as back order.
TEST_F(InvoiceForm, ACopyShortOfStockChargesWhatTheStockServes) {
    auto w = open_new();
    ASSERT_TRUE(w);
    const int32_t no = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    add_lines(w, {{"S1", "4"}});
    close(w, "?OK");
    EXPECT_EQ(balance(), 40);

    w = open_copy(no);
    ASSERT_TRUE(w);
    const int32_t copy = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
    EXPECT_EQ(rt::trim(w.text("?INV:RETAIL")), "10.00");
    close(w, "?OK");
    EXPECT_EQ(on_hand("S1"), -3);
    EXPECT_EQ(balance(), 50);
    EXPECT_EQ(ledger(copy), std::make_pair(1, 10.0));
}

TEST_F(InvoiceForm, CancelledNewInvoiceTakesBackItsPayment) {
    // Stand-in for the payment windows: 20 paid against the invoice, as the payment form records it.
    rt::register_procedure({"BRW:INVOICEFINANCEHISTORY", "", "", [] {
                                EXPECT_TRUE(test_posting::post_payment(GLO.INVOICENO, "C1", 20));
                            }});
    auto w = open_new();
    ASSERT_TRUE(w);
    const int32_t no = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    add_lines(w, {{"S1", "2"}});
    ASSERT_TRUE(w.press("?PAYMENTBUTTON"));
    EXPECT_EQ(balance(), 0);  // charged 20, paid 20
    EXPECT_EQ(rt::trim(w.text("?INV:AMOUNTOWED")), "0.00");
    EXPECT_TRUE(w.disabled("?INSERT"));  // paid up: the lines stay as they are
    close(w, "?CANCEL");
    EXPECT_EQ(on_hand("S1"), 5);
    EXPECT_EQ(balance(), 0);
    EXPECT_EQ(ledger(no).first, 0);
    EXPECT_EQ(invoices(), 0);
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
}

// A customer's credit left by an overpayment is offered to a new invoice and refused (or taken);
// the invoice given up, by its Cancel or by the close box, leaves the credit and the ledger as
// they were, whatever customer was typed first.
TEST_F(InvoiceForm, ANewInvoiceGivenUpLeavesTheCustomersCreditAsItWas) {
    add_customers({{"C2", "Other", "Olga"}});
    InvoiceRecord paid{};
    paid.CustomerNo = "C1";
    DescriptionRecord l{};
    l.StockNo = "S2";
    l.DESCRIPTION = "Item S2";
    l.QUANTITY = 1;
    l.PRICE = 10;
    std::vector<DescriptionRecord> lines{l};
    int32_t first = 0;
    read([&] {
        first = test_posting::post_invoice(paid, lines);
        EXPECT_TRUE(first && test_posting::post_payment(first, "C1", paid.TOTALDUE + 50));
    });
    ASSERT_NE(first, 0);
    const double credit = balance();
    ASSERT_LT(credit, -49.99);  // the overpayment is the customer's credit
    const std::pair<int, double> rows = ledger(first);
    struct Case {
        const char* name;
        std::vector<const char*> customers;  // typed in order
        int take_credit;                      // the answer to the credit's offer
        std::vector<std::pair<const char*, int>> close;  // the close box's answers, then the button pressed
        const char* button;
    };
    const Case cases[] = {
        {"refused, Cancel", {"C1"}, rt::Button::No, {}, "?CANCEL"},
        {"refused, another customer first, the close box cancelled then Cancel", {"C2", "C1"}, rt::Button::No,
         {{"Update Cancelled", rt::Button::Cancel}}, "?CANCEL"},
        {"refused, the close box answered No", {"C1"}, rt::Button::No, {{"Update Cancelled", rt::Button::No}}, nullptr},
        {"taken, Cancel", {"C1"}, rt::Button::Yes, {}, "?CANCEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = open_new();
        ASSERT_TRUE(w);
        for (const char* customer : c.customers) {
            if (std::string(customer) == "C1") ui->expect_message("Excuse me!...", c.take_credit);
            ASSERT_TRUE(w.type("?INV:CUSTOMERNO", customer));
        }
        add_lines(w, {{"S1", "2"}, {"S2", "1"}});
        for (const auto& [caption, answer] : c.close) {
            ui->expect_message(caption, answer);
            ASSERT_TRUE(w.close());
        }
        if (c.button) close(w, c.button);
        else {
            ASSERT_TRUE(ui->wait_closed(w));
            ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        }
        EXPECT_EQ(response_, 2);
        EXPECT_DOUBLE_EQ(balance(), credit);
        EXPECT_EQ(ledger(first), rows);
        EXPECT_EQ(invoices(), 1);
        EXPECT_EQ(on_hand("S1"), 5);
        const auto found = invariants::check_folder(std::filesystem::path("data"));
        EXPECT_TRUE(found.empty()) << invariants::describe(found);
    }
}

TEST_F(InvoiceForm, OneFormAtATime) {
    auto w = open_new();
    ASSERT_TRUE(w);
    int second = 0;
    ASSERT_TRUE(rt::wait_thread(rt::START([&] {
                                    GLOBALREQUEST = 1;
                                    UPD_INVOICE();
                                    second = GLOBALRESPONSE;
                                }),
                                std::chrono::seconds(10)));
    EXPECT_EQ(second, 2);
    EXPECT_EQ(GLO.NEWINVOICE, 1);  // the open form's request stays as it was
    EXPECT_EQ(ui->windows().size(), 1u);
    close(w, "?CANCEL");
    EXPECT_EQ(GLO.NEWINVOICE, 0);
    // Closed, the next one opens.
    w = open_new();
    ASSERT_TRUE(w);
    close(w, "?CANCEL");
}

}  // namespace

#include "tables/sales/invoice_payments.h"

namespace {

// The payment windows themselves, opened from a new invoice: their one button adds the payment,
// then changes it; giving the invoice up afterwards takes the payment back with the rest.
TEST_F(InvoiceForm, NewInvoicePaymentThroughThePaymentWindows) {
    rt::register_procedure({"BRW:INVOICEFINANCEHISTORY", "", "", BRW_INVOICEFINANCEHISTORY});
    auto w = open_new();
    ASSERT_TRUE(w);
    const int32_t no = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    add_lines(w, {{"S1", "2"}});
    ASSERT_TRUE(w.press("?PAYMENTBUTTON"));
    auto list = ui->wait_window("Browse Invoice Payment History of Invoice #: *");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list.hidden("?INSERT"));
    EXPECT_TRUE(list.hidden("?DELETE"));
    EXPECT_EQ(list.text("?CHANGE"), "Add");

    auto pay = [&](const char* caption, const char* amount) {
        ASSERT_TRUE(list.press("?CHANGE"));
        auto f = ui->wait_window(caption);
        ASSERT_TRUE(f);
        if (amount) { ASSERT_TRUE(f.type("?FIN:AMOUNTPAID", amount)); }
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(ui->wait_closed(f));
    };
    pay("Add Finance Information...", nullptr);  // what is owed, in cash
    EXPECT_EQ(ledger(no), std::make_pair(2, 0.0));
    EXPECT_EQ(balance(), 0);
    pay("Change Finance Information...", "15");  // the one payment, corrected
    EXPECT_EQ(ledger(no), std::make_pair(2, 5.0));
    EXPECT_EQ(balance(), 5);
    ASSERT_TRUE(list.close());
    ASSERT_TRUE(ui->wait_closed(list));
    ASSERT_TRUE(ui->wait_for([&] { return rt::trim(w.text("?INV:AMOUNTOWED")) == "5.00"; }));

    close(w, "?CANCEL");
    EXPECT_EQ(on_hand("S1"), 5);
    EXPECT_EQ(balance(), 0);
    EXPECT_EQ(ledger(no).first, 0);
    EXPECT_EQ(invoices(), 0);
}

// A payment row open here while another station changes it: this station's save is judged
// against the row as its form read it and refused, so the invoice stays paid by its rows.
TEST_F(InvoiceForm, APaymentRowChangedAtAnotherStationIsNotSavedOver) {
    rt::register_procedure({"BRW:INVOICEFINANCEHISTORY", "", "", BRW_INVOICEFINANCEHISTORY});
    auto w = open_new();
    ASSERT_TRUE(w);
    const int32_t no = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    add_lines(w, {{"S1", "2"}});
    ASSERT_TRUE(w.press("?PAYMENTBUTTON"));
    auto list = ui->wait_window("Browse Invoice Payment History of Invoice #: *");
    ASSERT_TRUE(list);
    ASSERT_TRUE(list.press("?CHANGE"));
    auto add = ui->wait_window("Add Finance Information...");
    ASSERT_TRUE(add);
    ASSERT_TRUE(add.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(add));

    ASSERT_TRUE(list.press("?CHANGE"));
    auto f = ui->wait_window("Change Finance Information...");
    ASSERT_TRUE(f);
    // The other station takes the payment down to 5.00.
    auto payment = [&] {
        FinanceRecord out{};
        read([&] {
            ACCESS_FINANCE->Open();
            rt::file::SET(FINANCE);
            while (ACCESS_FINANCE->TryNext() == abc::Level::Benign)
                if (FIN.InvoiceNo == no && !FIN.CheckInvoice) out = FIN;
            ACCESS_FINANCE->Close();
        });
        return out;
    };
    read([&] { EXPECT_TRUE(test_posting::change_payment(payment().RECORDNO, 5)); });
    ASSERT_TRUE(f.type("?FIN:AMOUNTPAID", "15"));
    const size_t shown = ui->messages().size();
    ui->expect_message("Record Was Not Updated", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() > shown; }));
    EXPECT_EQ(ui->messages().back().request.caption, "Record Was Not Updated");
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    EXPECT_DOUBLE_EQ(payment().AmountPaid, 5);
    InvoiceRecord stored{};
    read([&] { stored = test_posting::invoice_on_file(no); });
    EXPECT_DOUBLE_EQ(stored.AmountPaid, 5);
    EXPECT_EQ(balance(), stored.TOTALDUE - 5);
    ASSERT_TRUE(list.close());
    ASSERT_TRUE(ui->wait_closed(list));
    close(w, "?CANCEL");
}

// Payment on a saved document saves it first, with whatever the form then held (another customer
// typed, a line changed, a quote made an invoice): giving the form up afterwards keeps that save
// whole, so the invoice, its charge and its payment stay with one customer.
TEST_F(InvoiceForm, PaymentFromAChangedInvoiceKeepsItsSaveWhenTheFormIsGivenUp) {
    rt::register_procedure({"BRW:INVOICEFINANCEHISTORY", "", "", BRW_INVOICEFINANCEHISTORY});
    add_customers({{"C2", "Dunn", "Di"}});
    auto balance_of = [&](const char* customer) {
        double v = -999;
        read([&] { v = test_posting::customer_on_file(customer).Balance; });
        return v;
    };
    struct Case {
        const char* name;
        bool quote;  // saved as a quote, made an invoice on the form
        std::function<void(Driven&)> before_payment;
        double total;
    };
    const Case cases[] = {
        {"customer typed anew", false, [](Driven&) {}, 20},
        {"customer typed anew, a line changed", false,
         [&](Driven& w) {
             ASSERT_TRUE(w.select_row("?LIST", 1));
             ASSERT_TRUE(w.press("?CHANGE"));
             auto f = ui->wait_window("Change Items on the Invoice...");
             ASSERT_TRUE(f);
             ASSERT_TRUE(f.type("?DEC:QUANTITY", "3"));
             ASSERT_TRUE(f.press("?OK"));
             ASSERT_TRUE(ui->wait_closed(f));
         },
         30},
        {"customer typed anew, a quote made an invoice", true,
         [](Driven& w) { ASSERT_TRUE(w.check("?INV:QUOTES", false)); }, 20},
    };
    for (const Case& c : cases)
        for (bool escape : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (escape ? ", Escape answered No" : ", Cancel"));
            // A deleted invoice leaves its payment on the account: each case from the balances before it.
            const double c1 = balance_of("C1"), c2 = balance_of("C2");
            auto w = open_new();
            ASSERT_TRUE(w);
            const int32_t no = int32_t(rt::to_number(w.text("?INV:INVOICENO")));
            ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
            if (c.quote) { ASSERT_TRUE(w.check("?INV:QUOTES", true)); }
            add_lines(w, {{"S1", "2"}});
            close(w, "?OK");

            w = open_change(no);
            ASSERT_TRUE(w);
            ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C2"));
            c.before_payment(w);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(w.press("?PAYMENTBUTTON"));
            auto list = ui->wait_window("Browse Invoice Payment History of Invoice #: *");
            ASSERT_TRUE(list);
            ASSERT_TRUE(list.press(list.hidden("?INSERT") ? "?CHANGE" : "?INSERT"));
            auto f = ui->wait_window("Add Finance Information...");
            ASSERT_TRUE(f);
            ASSERT_TRUE(f.type("?FIN:AMOUNTPAID", "9.77"));
            ASSERT_TRUE(f.press("?OK"));
            ASSERT_TRUE(ui->wait_closed(f));
            ASSERT_TRUE(list.close());
            ASSERT_TRUE(ui->wait_closed(list));
            if (escape) {
                ui->expect_message("Update Cancelled", rt::Button::No);
                ASSERT_TRUE(w.key(rt::Key::Esc));
                ASSERT_TRUE(ui->wait_closed(w));
                ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
            } else {
                close(w, "?CANCEL");
            }

            InvoiceRecord stored{};
            read([&] { stored = test_posting::invoice_on_file(no); });
            EXPECT_EQ(rt::CLIP(stored.CustomerNo), "C2");
            EXPECT_FALSE(stored.Quotes);
            EXPECT_DOUBLE_EQ(stored.TOTALDUE, c.total);
            EXPECT_DOUBLE_EQ(stored.AmountPaid, 9.77);
            std::vector<std::string> row_customers;
            read([&] {
                ACCESS_FINANCE->Open();
                rt::file::SET(FINANCE);
                while (ACCESS_FINANCE->TryNext() == abc::Level::Benign)
                    if (FIN.InvoiceNo == no) row_customers.push_back(rt::CLIP(FIN.CustomerNo));
                ACCESS_FINANCE->Close();
            });
            EXPECT_EQ(row_customers, (std::vector<std::string>{"C2", "C2"}));
            EXPECT_EQ(ledger(no).first, 2);
            EXPECT_NEAR(ledger(no).second, c.total - 9.77, 1e-9);
            EXPECT_NEAR(balance_of("C1"), c1, 1e-9);
            EXPECT_NEAR(balance_of("C2"), c2 + c.total - 9.77, 1e-9);
            EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
            // Put back for the next case: the invoice deleted with its goods, its payment with it.
            ASSERT_FALSE(postings::sales::delete_document(no, true));
            ASSERT_EQ(on_hand("S1"), 5);
        }
}

}  // namespace

#include <fstream>
#include <sstream>

namespace {

// Saved with a cash drawer in the setup, the invoice opens the drawer and is neither tagged nor
// mailed; a drawer that cannot be reached says so and the save stands.
TEST_F(InvoiceForm, SaveOpensTheCashDrawer) {
    ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
    SET.USECASHDRAWER = 1;
    SET.ESCCASH1 = "27";
    SET.ESCCASH2 = "112";
    SET.ESCCASH3 = "48";
    SET.CASHPORT = "drw";
    ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
    ACCESS_SETUP->Close();

    auto w = open_new();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    add_lines(w, {{"S1", "1"}});
    close(w, "?OK");
    EXPECT_EQ(response_, 1);
    std::ifstream in("drw", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "<27,112,48>\r\n");
    int tagged = -1;
    read([&] { tagged = CNTTAG_(tags::TagInvoices) + CNTTAGPOS_(tags::TagPosCustomers); });
    EXPECT_EQ(tagged, 0);

    // A port in a folder that does not exist.
    ASSERT_EQ(ACCESS_SETUP->Open(), abc::Level::Benign);
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
    SET.CASHPORT = "no/x";
    ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
    ACCESS_SETUP->Close();
    ui->expect_message("", rt::Button::Ok);
    w = open_new();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?INV:CUSTOMERNO", "C1"));
    add_lines(w, {{"S1", "1"}});
    close(w, "?OK");
    EXPECT_EQ(response_, 1);
    EXPECT_EQ(invoices(), 2);
    bool told = false;
    for (const auto& m : ui->messages()) told = told || m.request.text.find("no/x") != std::string::npos;
    EXPECT_TRUE(told);
}

}  // namespace
