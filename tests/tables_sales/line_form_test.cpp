// The line form driven as a clerk uses it: an item typed or picked (the stock picker and the
// serial-number picker are stand-ins registered by the test), quantities checked against
// stock, and the line written together with its stock.
#include "tests/tables/fixture.h"
#include "tests/support/folder_invariants.h"
#include "tests/support/posting.h"
#include "platform/abc/data/transaction.h"

#include "data/tags/tag_files.h"
#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "postings/sales.h"
#include "tables/sales/invoice_windows.h"

#include <thread>

using namespace tables_test;
using rt::ui::headless::Driven;

namespace {

class LineForm : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        add_customers({{"C1", "Carter", "Cy"}});
        // SER's on hand is its two numbers in stock, added below as their form adds them.
        for (auto [no, on_hand, serials] : {std::tuple{"S1", 5.0, 0}, std::tuple{"SER", 0.0, 1}}) {
            STO = {};
            STO.StockNo = no;
            STO.AmountInStock = on_hand;
            STO.Retail = 10;
            STO.Taxable = 1;
            STO.SerialNoHistory = serials;
            STO.Description = std::string("Item ") + no;
            ASSERT_TRUE(test_posting::add_stock_item(STO));
        }
        ASSERT_TRUE(test_posting::add_serials("SER", {"A1", "B2"}));
        ASSERT_EQ(invariants::describe(invariants::check_folder("data")), "") << "the line form tests' folder";
        // Stand-ins for the pickers of the stock windows.
        rt::register_procedure({"BRW:GETINVENTORY", "", "", [] {
                                    STO.StockNo = "SER";
                                    GLOBALRESPONSE = ACCESS_STOCK->TryFetch(STO_StockNo_Key) == abc::Level::Benign ? 1 : 2;
                                }});
        rt::register_procedure({"BRW:GETINVENTORYSERIALNO", "", "", [] {
                                    ACCESS_SERIALNO->Open();
                                    rt::file::SET(SERIALNO);
                                    while (ACCESS_SERIALNO->TryNext() == abc::Level::Benign) SETTAG_(tags::TagSerialNumbers, SEN.RECORDNO);
                                    ACCESS_SERIALNO->Close();
                                    GLO.TESTDATA = 1;
                                }});
    }
    // The line form of a new invoice of C1, on a thread of its own, as the invoice form calls it.
    Driven open(int32_t& no, bool quote = false) {
        rt::START([&no, quote] {
            ACCESS_INVOICE->Open();
            ACCESS_INVOICE->PrimeAutoInc();
            INV.CustomerNo = "C1";
            INV.Date = rt::TODAY();
            INV.USEPERCENTDISCOUNT = 1;
            INV.TAXRATE = 0.05;
            INV.Quotes = quote;
            no = INV.InvoiceNo;
            DEC = {};
            DEC.InvoiceNo = INV.InvoiceNo;
            GLOBALREQUEST = 1;
            UPD_INVOICEDESCRIPTION();
            ACCESS_INVOICE->Close();
        });
        return ui->wait_window("Add Items to the Invoice...");
    }
    // A stored line of S1 (quantity 4) on a reserved invoice of C1; its record number.
    int32_t stored_line(int32_t& no) {
        int32_t record = 0;
        rt::START([&] {
            ACCESS_INVOICE->Open();
            ACCESS_INVOICE->PrimeAutoInc();
            no = INV.InvoiceNo;
            DescriptionRecord line{};
            line.InvoiceNo = no;
            line.CustomerNo = "C1";
            line.StockNo = "S1";
            line.QUANTITY = 4;
            line.PRICE = 10;
            EXPECT_FALSE(postings::sales::store_line(line, false));
            record = line.RECORDNO;
            ACCESS_INVOICE->Close();
        });
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        return record;
    }
    // The line form for a change (2) or delete (3) of that line, as the invoice form calls it.
    Driven open_line(int32_t no, int32_t record, int request) {
        rt::START([=] {
            ACCESS_INVOICE->Open();
            INV = {};
            INV.InvoiceNo = no;
            ACCESS_INVOICE->TryFetch(INV_InvoiceNo_Key);
            INV.CustomerNo = "C1";
            INV.USEPERCENTDISCOUNT = 1;
            ACCESS_DESCRIPTION->Open();
            DEC = {};
            DEC.RECORDNO = record;
            EXPECT_EQ(ACCESS_DESCRIPTION->Fetch(DEC_RecordNo_Key), abc::Level::Benign);
            GLOBALREQUEST = request;
            UPD_INVOICEDESCRIPTION();
            ACCESS_DESCRIPTION->Close();
            ACCESS_INVOICE->Close();
        });
        if (request == 3) return {};
        return ui->wait_window("Change Items on the Invoice...");
    }
    double on_hand(const std::string& no) {
        double v = -999;
        rt::START([&] {
            ACCESS_STOCK->Open();
            STO.StockNo = no;
            if (ACCESS_STOCK->TryFetch(STO_StockNo_Key) == abc::Level::Benign) v = STO.AmountInStock;
            ACCESS_STOCK->Close();
        });
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        return v;
    }
};

TEST_F(LineForm, TypedItemPickedSerialsAndShortfall) {
    int32_t no = 0;
    auto f = open(no);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?DEC:STOCKNO", "S1"));
    EXPECT_EQ(rt::trim(f.text("?DEC:DESCRIPTION")), "Item S1");
    EXPECT_TRUE(f.disabled("?DEC:LABORBUTTON"));
    // More than on hand: the clerk is asked, and Yes books the shortfall as back order.
    ui->expect_message("Excuse me...", rt::Button::Yes);
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "7"));
    EXPECT_EQ(rt::trim(f.text("?DEC:AMOUNT")), "70.00");
    EXPECT_EQ(rt::trim(f.text("?DEC:TAX")), "3.50000");
    ASSERT_TRUE(f.press("?OK"));
    EXPECT_EQ(f.text("?CANCEL"), "&Close");
    EXPECT_EQ(f.text("?DEC:STOCKNO"), "");  // ready for the next line

    // The picker and the serial tagging: two numbers, one unit each.
    ASSERT_TRUE(f.press("?ITEMBUTTON"));
    EXPECT_EQ(rt::CLIP(f.text("?DEC:SERIALNO")), postings::sales::kSeeDescription);
    EXPECT_EQ(rt::trim(f.text("?DEC:DESCRIPTION")), "Item SER Serial #(s): A1, B2.");
    EXPECT_EQ(rt::to_number(f.text("?DEC:QUANTITY")), 2);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));

    EXPECT_EQ(on_hand("S1"), -2);
    EXPECT_EQ(on_hand("SER"), 0);
    auto lines = postings::sales::document_lines(no);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].AMOUNTBACKORDERED, 2);
    EXPECT_EQ(lines[0].ItemNo, 1);
    EXPECT_EQ(lines[1].ItemNo, 2);
    EXPECT_EQ(data::serials::held(lines[1]), (std::vector<std::string>{"A1", "B2"}));  // the picked numbers, kept
}

// A line keeps every number tagged or none: more than it holds is refused with a message, the
// line starts again, and nothing is sold.
TEST_F(LineForm, MoreSerialNumbersThanALineHoldsAreRefusedWhole) {
    std::vector<std::string> many;
    for (int i = 0; i < 600; ++i)
        many.push_back("LONG-SERIAL-NUMBER-" + std::to_string(100000 + i) + "-XYZA");  // 30 characters
    ASSERT_TRUE(test_posting::add_serials("SER", many));
    ASSERT_EQ(on_hand("SER"), 602);  // A1, B2 and the 600 added
    int32_t no = 0;
    auto f = open(no);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.press("?ITEMBUTTON"));
    auto box = ui->wait_message("Excuse me...");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "One line holds at most 16000 characters of Serial #(s): tag fewer and sell the rest on another line.");
    ASSERT_TRUE(ui->answer("Excuse me...", rt::Button::Ok));
    EXPECT_EQ(rt::CLIP(f.text("?DEC:STOCKNO")), "");
    EXPECT_EQ(rt::CLIP(f.text("?DEC:SERIALNO")), "");
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_TRUE(postings::sales::document_lines(no).empty());
    EXPECT_EQ(on_hand("SER"), 602);  // nothing sold
}

TEST_F(LineForm, DeclinedQuantityAndNoStockNumber) {
    int32_t no = 0;
    auto f = open(no);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?DEC:STOCKNO", "S1"));
    ui->expect_message("Excuse me...", rt::Button::No);
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "9"));
    EXPECT_EQ(rt::to_number(f.text("?DEC:QUANTITY")), 0);
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(on_hand("S1"), 5);
    EXPECT_TRUE(postings::sales::document_lines(no).empty());
}

TEST_F(LineForm, ChangedQuantityMovesTheDifference) {
    int32_t no = 0;
    const int32_t record = stored_line(no);
    ASSERT_EQ(on_hand("S1"), 1);
    auto f = open_line(no, record, 2);
    ASSERT_TRUE(f);
    EXPECT_EQ(rt::trim(f.text("?STO:AMOUNTINSTOCK")), "1.00");
    // 5 asked for: on hand 1 plus the line's own 4 covers it, no question.
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "5"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(on_hand("S1"), 0);
    auto lines = postings::sales::document_lines(no);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].QUANTITY, 5);
    EXPECT_EQ(lines[0].AMOUNT, 50);
}

TEST_F(LineForm, DeleteGivesStockBackOnlyOnceConfirmed) {
    int32_t no = 0;
    const int32_t record = stored_line(no);
    for (int answer : {rt::Button::No, rt::Button::Yes}) {
        SCOPED_TRACE(answer);
        ui->expect_message("Confirm Delete", answer);
        open_line(no, record, 3);
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        EXPECT_EQ(on_hand("S1"), answer == rt::Button::Yes ? 5 : 1);
        EXPECT_EQ(postings::sales::document_lines(no).size(), answer == rt::Button::Yes ? 0u : 1u);
    }
}

// A back-order invoice's line delivering units charged on the first invoice: the clerk who
// changes its quantity is told why it stays, and the form stays open with nothing written.
TEST_F(LineForm, ADeliveryOfUnitsChargedElsewhereKeepsItsQuantity) {
    ACCESS_SETUP->Open();
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
    SET.ADDBACKORDERPRICE = 1;
    ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
    ACCESS_SETUP->Close();
    auto sell = [](double q) {
        InvoiceRecord d{};
        d.CustomerNo = "C1";
        std::vector<DescriptionRecord> sold(1);
        sold[0].StockNo = "S1";
        sold[0].QUANTITY = q;
        sold[0].PRICE = 10;
        return test_posting::post_invoice(d, sold);
    };
    const int32_t other = sell(2), first = sell(5);  // 3 left for the second: 2 owed
    ASSERT_NE(first, 0);
    ASSERT_FALSE(postings::sales::delete_document(other));  // its two cover the back order
    const int32_t made = test_posting::run_back_orders("C1");
    ASSERT_NE(made, 0);
    const DescriptionRecord delivery = postings::sales::document_lines(made).at(0);

    ui->expect_message("Excuse me...", rt::Button::Yes);  // more than on hand: go on
    ui->expect_message("Excuse me...", rt::Button::Ok);
    auto f = open_line(made, delivery.RECORDNO, 2);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "3"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(ui->wait_for([&] { return ui->messages().size() == 2; }));
    EXPECT_NE(ui->messages().back().request.text.find("its item and quantity cannot change"), std::string::npos)
        << ui->messages().back().request.text;
    EXPECT_TRUE(f.is_open());
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(postings::sales::document_lines(made).at(0).QUANTITY, 2);
    EXPECT_EQ(on_hand("S1"), 0);
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
}

TEST_F(LineForm, QuoteAndLaborLinesMoveNoStock) {
    ACCESS_SETUP->Open();
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
    SET.LABORCHARGESTRING = "LABOR";
    SET.LABORGLOBALTEXT = "Workshop labour";
    SET.LABORRATE = 40;
    ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
    ACCESS_SETUP->Close();
    for (bool quote : {false, true}) {
        SCOPED_TRACE(quote);
        int32_t no = 0;
        auto f = open(no, quote);
        ASSERT_TRUE(f);
        if (quote) {
            ASSERT_TRUE(f.type("?DEC:STOCKNO", "S1"));
            ASSERT_TRUE(f.type("?DEC:QUANTITY", "9"));  // more than on hand: a quote does not ask
        } else {
            ASSERT_TRUE(f.check("?DEC:LABORBUTTON", true));
            EXPECT_EQ(rt::trim(f.text("?DEC:STOCKNO")), "LABOR");
            EXPECT_EQ(f.text("?DEC:PRICE:PROMPT"), "Labor Price:");
            EXPECT_TRUE(f.disabled("?ITEMBUTTON"));
            ASSERT_TRUE(f.type("?DEC:QUANTITY", "2"));
        }
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(f.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        EXPECT_EQ(on_hand("S1"), 5);
        auto lines = postings::sales::document_lines(no);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].AMOUNTBACKORDERED, 0);
        if (!quote) { EXPECT_EQ(lines[0].LABOR, 80); }  // labor is charged as labor, not as an amount
    }
    EXPECT_TRUE(ui->messages().empty());
}

// A line keeps only what it shows: a quantity with more decimals than shown, a discount past
// 100 % and an amount too wide for its column are refused with one message naming the field, and
// nothing is stored until they are mended.
TEST_F(LineForm, EntriesALineCannotMeanAreRefused) {
    int32_t no = 0;
    auto f = open(no, true);  // a quote: no stock question in the way
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?DEC:STOCKNO", "S1"));
    struct {
        const char* field;
        const char* typed;
        const char* told;
    } cases[] = {
        {"?DEC:QUANTITY", "0.333", "Quantity: Only 2 decimals can be entered here"},
        {"?DEC:QUANTITY", "1,5", "Quantity: Invalid number"},
        {"?DEC:LINEITEMDISCOUNT", "150", "Item Discount: The number must be from 0 to 100"},
        {"?DEC:LINEITEMDISCOUNT", "-10", "Item Discount: The number must be from 0 to 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.typed + "'");
        ui->clear_messages();
        ui->expect_message("Invalid Entry", rt::Button::Ok);
        ASSERT_TRUE(f.type(c.field, c.typed));
        ASSERT_TRUE(ui->wait_for([&] { return !ui->messages().empty(); }));
        ASSERT_EQ(ui->messages().size(), 1u);
        EXPECT_EQ(ui->messages()[0].request.text, c.told);
    }
    ASSERT_TRUE(f.type("?DEC:LINEITEMDISCOUNT", "0"));
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "99999999"));
    ASSERT_TRUE(f.type("?DEC:PRICE:2", "9999999.99"));
    ui->clear_messages();
    ui->expect_message("Invalid Entry", rt::Button::Ok);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].request.text.rfind("SubTotal: the line's amount", 0), 0u) << ui->messages()[0].request.text;
    EXPECT_EQ(f.snapshot()->focus, f.find("?DEC:QUANTITY")->feq);
    EXPECT_TRUE(postings::sales::document_lines(no).empty());
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "2"));
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    auto lines = postings::sales::document_lines(no);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].QUANTITY, 2);
    EXPECT_NEAR(lines[0].AMOUNT, 19999999.98, 0.001);
}

TEST_F(LineForm, NewItemAddedToStockWhenAsked) {
    ACCESS_SETUP->Open();
    SET.RECORDNO = 1;
    ASSERT_EQ(ACCESS_SETUP->Fetch(SET_RecordNo_Key), abc::Level::Benign);
    SET.ADDNEWITEMSTOSTOCK = 1;
    ASSERT_EQ(ACCESS_SETUP->Update(), abc::Level::Benign);
    ACCESS_SETUP->Close();
    for (int answer : {rt::Button::No, rt::Button::Yes}) {
        SCOPED_TRACE(answer);
        int32_t no = 0;
        auto f = open(no);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f.type("?DEC:STOCKNO", "NEW1"));  // unknown: no picker, the person describes it
        EXPECT_EQ(rt::trim(f.text("?DEC:STOCKNO")), "NEW1");
        ASSERT_TRUE(f.type("?DEC:CATAGORY", "Misc"));
        ASSERT_TRUE(f.type("?DEC:QUANTITY", "3"));
        ui->expect_message("Excuse me...", answer);
        ASSERT_TRUE(f.press("?OK"));
        ASSERT_TRUE(f.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        auto lines = postings::sales::document_lines(no);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(on_hand("NEW1"), answer == rt::Button::Yes ? -3 : -999);
        EXPECT_EQ(lines[0].AMOUNTBACKORDERED, answer == rt::Button::Yes ? 3 : 0);
        // The item added is counted among the stock items like any other.
        EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
    }
    // A number lines named before stock knew it, added by the stock form: it starts at what it
    // is given, the lines' units taken from there.
    int32_t no = 0;
    auto f = open(no);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?DEC:STOCKNO", "NEW2"));
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "2"));
    ui->expect_message("Excuse me...", rt::Button::No);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    STO = {};
    STO.StockNo = "NEW2";
    STO.AmountInStock = 5;
    ASSERT_TRUE(test_posting::add_stock_item(STO));
    EXPECT_EQ(on_hand("NEW2"), 5);
    EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
}

}  // namespace

namespace {

// An auction item sells what is on hand: a larger quantity is cut to it, with a word why.
TEST_F(LineForm, AuctionItemSellsNoMoreThanOnHand) {
    STO = {};
    STO.StockNo = "AUC";
    STO.AmountInStock = 2;
    STO.Retail = 10;
    STO.AuctionItem = 1;
    ASSERT_TRUE(test_posting::add_stock_item(STO));
    int32_t no = 0;
    auto f = open(no);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?DEC:STOCKNO", "AUC"));
    ui->expect_message("Excuse me...", rt::Button::Ok);
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "5"));
    EXPECT_EQ(rt::to_number(f.text("?DEC:QUANTITY")), 2);
    ASSERT_TRUE(f.press("?OK"));
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].request.text,
              "The Quantity you entered (5) is greater than the Quantity on hand (2).  You can only use the amount on hand!");
    auto lines = postings::sales::document_lines(no);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].QUANTITY, 2);
    EXPECT_EQ(lines[0].BACKORDER, 0);
    EXPECT_EQ(on_hand("AUC"), -999);  // sold out: the lot leaves the stock file
}

}  // namespace

// The figures the form shows add up: the amount after the discount and the taxes, each shown to
// the cent, make the Total Price shown. 10.06 less 10 % is 9.054, its 5 % tax 0.4527: 9.05 and
// 0.45 make 9.50, though the two unrounded make 9.5067.
TEST_F(LineForm, TheTotalPriceShownIsThePartsShown) {
    struct Picture {
        std::string was = GLO.CURRENCYNAME.str();
        ~Picture() { GLO.CURRENCYNAME = was; }  // the fixture leaves the globals to the next test
    } kept;
    GLO.CURRENCYNAME = "@n-12.2";  // the company's money picture, as the program sets it
    int32_t no = 0;
    auto f = open(no);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f.type("?DEC:STOCKNO", "S1"));
    ASSERT_TRUE(f.type("?DEC:QUANTITY", "1"));
    ASSERT_TRUE(f.type("?DEC:PRICE:2", "10.06"));
    ASSERT_TRUE(f.type("?DEC:LINEITEMDISCOUNT", "10"));
    EXPECT_EQ(rt::trim(f.text("?TAXDISCOUNTED")), "9.05");
    EXPECT_EQ(rt::trim(f.text("?DEC:TAX")), "0.45");
    EXPECT_EQ(rt::trim(f.text("?DEC:AMOUNTWITHTAX")), "9.50");
    ASSERT_TRUE(f.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(f));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
}

// Another station sells A1 while this clerk has it tagged: before the picker closes, or after it
// closed and before the line's OK. Either way this line is refused naming A1, nothing of it is
// stored, and A1 stays sold once (to the other station's invoice).
TEST_F(LineForm, ANumberAnotherStationSoldMeanwhileIsRefusedNamingIt) {
    for (const bool before_close : {true, false}) {
        SCOPED_TRACE(before_close ? "sold before the picker closed" : "sold before the line's OK");
        static int32_t theirs;
        theirs = 0;
        // The other station: a thread with its own files, selling A1 on an invoice of its own.
        auto sell_a1 = [] {
            std::thread([] {
                InvoiceRecord d{};
                d.CustomerNo = "C1";
                DescriptionRecord l{};
                l.StockNo = "SER";
                l.SERIALNO = "A1";
                l.QUANTITY = 1;
                l.PRICE = 10;
                std::vector<DescriptionRecord> lines{l};
                theirs = test_posting::post_invoice(d, lines);
                data::DataLayerKill();
            }).join();
        };
        rt::register_procedure({"BRW:GETINVENTORYSERIALNO", "", "", [before_close, sell_a1] {
                                    ACCESS_SERIALNO->Open();
                                    SEN = {};
                                    SEN.STOCKNO = "SER";
                                    SEN.SERIALNO = "A1";
                                    if (ACCESS_SERIALNO->TryFetch(SEN_StockNo_Key) == abc::Level::Benign)
                                        SETTAG_(tags::TagSerialNumbers, SEN.RECORDNO);
                                    ACCESS_SERIALNO->Close();
                                    if (before_close) sell_a1();
                                    GLO.TESTDATA = 1;
                                }});
        int32_t no = 0;
        auto f = open(no);
        ASSERT_TRUE(f);
        if (before_close) ui->expect_message("*", rt::Button::Ok);
        ASSERT_TRUE(f.type("?DEC:STOCKNO", "SER"));
        if (!before_close) {
            EXPECT_EQ(rt::CLIP(f.text("?DEC:SERIALNO")), "A1");
            sell_a1();
            ui->expect_message("*", rt::Button::Ok);
            ASSERT_TRUE(f.press("?OK"));
        }
        ASSERT_NE(theirs, 0);
        ASSERT_FALSE(ui->messages().empty()) << "the line took A1";
        EXPECT_NE(ui->messages().back().request.text.find("A1"), std::string::npos) << ui->messages().back().request.text;
        ui->expect_message("Update Cancelled", rt::Button::No);
        ASSERT_TRUE(f.press("?CANCEL"));
        ASSERT_TRUE(ui->wait_closed(f));
        ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
        EXPECT_TRUE(postings::sales::document_lines(no).empty());
        EXPECT_EQ(on_hand("SER"), 1);
        EXPECT_EQ(invariants::describe(invariants::check_folder("data")), "");
        ASSERT_FALSE(postings::sales::delete_document(theirs));
        ASSERT_FALSE(postings::sales::delete_document(no));
    }
}
