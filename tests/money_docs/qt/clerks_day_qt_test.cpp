// The clerk's day again, on the Qt presenter with real widgets: keys typed into entries, buttons
// clicked, list rows chosen and message boxes answered as a person answers them. A new item with
// serial numbers, an invoice selling one and back-ordering bolts, Save and Print with the preview
// set, a credit memo, an order, its receipt and the back-order run; the files checked after each.
// Then a quote turned into an invoice and printed.
#include "tests/money_docs/qt/clerks_day_qt.h"

#include "data/globals/globals.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "tables/purchasing/windows.h"
#include "tables/sales/backorders.h"
#include "tables/sales/invoice_browse.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <string>

using namespace clerks_day_qt;
using namespace std::chrono_literals;

namespace {

TEST_F(ClerksDayQt, SerialItemsInvoicePrintCreditOrderReceiveAndBackOrders) {
    reports_test::Capture cap;
    cap.out.preview_answer = 1;  // printed from the preview

    // A new camera with two serial numbers, added on the new item's form: they count its stock.
    start_new_item();
    View* stock = wait_view("Add an Inventory Item...");
    ASSERT_NE(stock, nullptr);
    ASSERT_TRUE(type(stock, "?STO:STOCKNO", "CAM9"));
    ASSERT_TRUE(type(stock, "?STO:DESCRIPTION", "Camera"));
    ASSERT_TRUE(click(stock, "?SERIALNOBUTTON"));
    View* numbers = wait_view("Browse Stock #: CAM9 Serial #s...");
    ASSERT_NE(numbers, nullptr);
    for (const char* no : {"S-1", "S-2"}) {
        ASSERT_TRUE(click(numbers, "?INSERT"));
        View* s = wait_view("Add New Serial Number...");
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(type(s, "?SEN:SERIALNO", no));
        ASSERT_TRUE(click(s, "?OK"));
        ASSERT_TRUE(wait_for([&] { return row_with(numbers, no) >= 0; })) << no;
        // The form may stay open for the next number; the clerk closes it.
        if (!wait_for([] { return presenter().find("Add New Serial Number...") == nullptr; }, 1s)) {
            s = presenter().find("Add New Serial Number...");
            if (s) {
                ASSERT_TRUE(click(s, "?CANCEL"));
            }
            ASSERT_TRUE(closed("Add New Serial Number..."));
        }
    }
    ASSERT_TRUE(click(numbers, "?CLOSE"));
    ASSERT_TRUE(closed("Browse Stock #: CAM9 Serial #s..."));
    // The form shows the stock the numbers make, and the clerk may not type over it.
    auto* on_hand = child<QLineEdit>(stock, "?STO:AMOUNTINSTOCK");
    ASSERT_NE(on_hand, nullptr);
    EXPECT_TRUE(wait_for([&] { return on_hand->text().trimmed() == "2.00"; })) << on_hand->text().toStdString();
    EXPECT_TRUE(on_hand->isReadOnly() || !on_hand->isEnabled());
    auto* tabs = child<QTabWidget>(stock, "?CURRENTTAB");
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    ASSERT_TRUE(type(stock, "?STO:RETAIL", "300"));
    ASSERT_TRUE(click(stock, "?OK"));
    ASSERT_TRUE(wait_for([&] { return rt::CLIP(item("CAM9").StockNo) == "CAM9"; }));
    // The form may stay open for the next item; the clerk closes it.
    if (!wait_for([] { return presenter().find("Add an Inventory Item...") == nullptr; }, 1s)) {
        ASSERT_TRUE(click(stock, "?CANCEL"));
        ASSERT_TRUE(closed("Add an Inventory Item..."));
    }
    ASSERT_TRUE(settled());
    EXPECT_DOUBLE_EQ(item("CAM9").AmountInStock, 2);
    EXPECT_EQ(item("CAM9").SerialNoHistory, 1);
    EXPECT_DOUBLE_EQ(item("CAM9").Retail, 300);
    EXPECT_EQ(serials("CAM9"), (Serials{{"S-1", 1}, {"S-2", 1}}));

    // The invoice: the camera by its serial number, and four bolts of which none are on hand.
    start_new_invoice();
    View* inv = wait_view("Add an Invoice...");
    ASSERT_NE(inv, nullptr);
    ASSERT_TRUE(wait_for([&] { return rt::to_number(shown(inv, "?INV:INVOICENO")) > 0; }));
    const int32_t invoice_no = int32_t(rt::to_number(shown(inv, "?INV:INVOICENO")));
    EXPECT_EQ(shown(inv, "?OK"), "Save and Print");
    ASSERT_TRUE(type(inv, "?INV:CUSTOMERNO", "C1"));
    ASSERT_TRUE(click(inv, "?INSERT"));
    View* line = wait_view("Add Items to the Invoice...");
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(type(line, "?DEC:STOCKNO", "CAM9"));
    View* pick = wait_view("Select Serial #'(s)...");
    ASSERT_NE(pick, nullptr);
    ASSERT_TRUE(wait_for([&] { return row_count(pick) == 2; }));
    EXPECT_GE(row_with(pick, "S-1"), 0);
    ASSERT_TRUE(choose_row(pick, row_with(pick, "S-2")));
    ASSERT_TRUE(click(pick, "?TAGONE"));
    ASSERT_TRUE(click(pick, "?CLOSE"));
    ASSERT_TRUE(closed("Select Serial #'(s)..."));
    ASSERT_TRUE(wait_for([&] { return rt::CLIP(shown(line, "?DEC:SERIALNO")) == "S-2"; })) << shown(line, "?DEC:SERIALNO");
    ASSERT_TRUE(click(line, "?OK"));
    // Saved: the form is cleared for the next line.
    ASSERT_TRUE(wait_for([&] { return rt::CLIP(shown(line, "?DEC:STOCKNO")).empty(); }));
    const size_t more_than_on_hand = expect_box("Excuse me...", "Yes");  // the rest back-ordered
    ASSERT_TRUE(type(line, "?DEC:STOCKNO", "BOLT"));
    ASSERT_TRUE(wait_for([&] { return rt::CLIP(shown(line, "?DEC:STOCKNO")) == "BOLT"; }));
    ASSERT_TRUE(type(line, "?DEC:QUANTITY", "4"));
    ASSERT_TRUE(answered(more_than_on_hand));
    ASSERT_TRUE(click(line, "?OK"));
    ASSERT_TRUE(wait_for([&] { return rt::CLIP(shown(line, "?DEC:STOCKNO")).empty(); }));
    ASSERT_TRUE(click(line, "?CANCEL"));
    ASSERT_TRUE(closed("Add Items to the Invoice..."));
    EXPECT_TRUE(wait_for([&] { return row_count(inv) == 2; })) << row_count(inv);
    // The camera; the four bolts, none on hand, are charged when they come.
    EXPECT_TRUE(wait_for([&] { return rt::trim(shown(inv, "?INV:RETAIL")) == "300.00"; })) << shown(inv, "?INV:RETAIL");
    ASSERT_TRUE(click(inv, "?OK"));
    ASSERT_TRUE(closed("Add an Invoice..."));

    // Saved, then previewed and printed from the preview; the invoice is marked printed.
    ASSERT_TRUE(wait_for([&] {
        std::lock_guard lock(cap.out.m);
        return !cap.out.printed.empty();
    }));
    ASSERT_TRUE(settled());
    expect_invoiced(cap.out, invoice_no);
    const double owed = balance();

    // The camera comes back: the whole invoice credited, then the bolts taken off (still wanted).
    start_new_credit_memo();
    View* memo = wait_view("Add a Credit Memo...");
    ASSERT_NE(memo, nullptr);
    const size_t entire = expect_box("Pardon me...", "Yes");  // the entire invoice
    ASSERT_TRUE(type(memo, "?CRE:INVOICENO", std::to_string(invoice_no)));
    ASSERT_TRUE(answered(entire));
    ASSERT_TRUE(wait_for([&] { return row_count(memo) == 2; }));
    EXPECT_TRUE(wait_for([&] { return rt::CLIP(shown(memo, "?CRE:CUSTOMERNO")) == "C1"; })) << shown(memo, "?CRE:CUSTOMERNO");
    EXPECT_EQ(serials("CAM9"), (Serials{{"S-1", 1}, {"S-2", 1}}));
    EXPECT_DOUBLE_EQ(item("CAM9").AmountInStock, 2);
    EXPECT_DOUBLE_EQ(item("BOLT").AmountBackOrdered, 4);  // the invoice's line still owes them
    ASSERT_TRUE(choose_row(memo, row_with(memo, "BOLT")));
    const size_t out_of_stock = expect_box("Excuse Me...", "Yes");
    const size_t sure = expect_box("Confirm Delete", "Yes");
    ASSERT_TRUE(click(memo, "?DELETE"));
    ASSERT_TRUE(answered(out_of_stock));
    ASSERT_TRUE(answered(sure));
    ASSERT_TRUE(wait_for([&] { return row_count(memo) == 1; }));
    ASSERT_TRUE(click(memo, "?OK"));
    ASSERT_TRUE(closed("Add a Credit Memo..."));
    ASSERT_TRUE(settled());
    expect_credited(owed);

    // The bolts are ordered from the vendor.
    rt::START([] {
        GLO.VENDORACCOUNTNO = "AC-1";
        GLOBALREQUEST = abc::Request::Insert;
        UPD_PURCHASEORDER();
    });
    View* order = wait_view("Add a Purchase Order...");
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(wait_for([&] { return rt::to_number(shown(order, "?PUR:PORDERNO")) > 0; }));
    const int order_no = int(rt::to_number(shown(order, "?PUR:PORDERNO")));
    ASSERT_TRUE(click(order, "?INSERT"));
    View* order_line = wait_view("Add Items to Purchase Order...");
    ASSERT_NE(order_line, nullptr);
    ASSERT_TRUE(type(order_line, "?PUD:STOCKNO", "BOLT"));
    ASSERT_TRUE(type(order_line, "?PUD:QUANTITY", "4"));
    ASSERT_TRUE(click(order_line, "?OK"));
    ASSERT_TRUE(wait_for([&] { return shown(order_line, "?CANCEL") == "Close"; })) << shown(order_line, "?CANCEL");
    ASSERT_TRUE(click(order_line, "?CANCEL"));
    ASSERT_TRUE(closed("Add Items to Purchase Order..."));
    EXPECT_TRUE(wait_for([&] { return row_count(order) == 1; })) << row_count(order);
    ASSERT_TRUE(click(order, "?OK"));
    ASSERT_TRUE(closed("Add a Purchase Order..."));
    ASSERT_TRUE(settled());

    // They arrive: received through the order list's Received button.
    rt::START(BRW_PURCHASEORDER);
    View* orders = wait_view("Purchase Orders...");
    ASSERT_NE(orders, nullptr);
    char no_text[16];
    std::snprintf(no_text, sizeof no_text, "%08d", order_no);
    ASSERT_TRUE(wait_for([&] { return row_with(orders, no_text) >= 0; })) << no_text;
    ASSERT_TRUE(choose_row(orders, row_with(orders, no_text)));
    ASSERT_TRUE(click(orders, "?RECEIVEDBUTTON"));
    char caption[80];
    std::snprintf(caption, sizeof caption, "Select Purchase Order Stock Items Received for PO #: %08d", order_no);
    View* receive = wait_view(caption);
    ASSERT_NE(receive, nullptr);
    ASSERT_TRUE(wait_for([&] { return row_count(receive) == 1; }));
    ASSERT_TRUE(choose_row(receive, 0));
    ASSERT_TRUE(click(receive, "?CHANGE"));
    View* amounts = wait_view("Update Receive Amounts...");
    ASSERT_NE(amounts, nullptr);
    ASSERT_TRUE(type(amounts, "?STS:AMOUNTRECEIVED", "4"));
    ASSERT_TRUE(click(amounts, "?OK"));
    ASSERT_TRUE(closed("Update Receive Amounts..."));
    ASSERT_TRUE(choose_row(receive, 0));
    ASSERT_TRUE(click(receive, "?TAGONE"));
    ASSERT_TRUE(click(receive, "?PRINTBUTTON"));
    ASSERT_TRUE(wait_for([&] { return item("BOLT").AmountInStock == 0; })) << item("BOLT").AmountInStock;
    ASSERT_TRUE(click(receive, "?CANCEL"));
    ASSERT_TRUE(closed(caption));
    orders->request_close();
    ASSERT_TRUE(closed("Purchase Orders..."));
    ASSERT_TRUE(settled());

    // The back-order run: the bolts now on hand go out on a new invoice for the customer.
    const size_t before = invoices().size();
    rt::START(BRW_CUSTOMERITEMONBACKORDER);
    View* backorders = wait_view("Customer Items on Back Order...");
    ASSERT_NE(backorders, nullptr);
    ASSERT_TRUE(wait_for([&] { return row_count(backorders) == 1; }));
    const size_t print_now = expect_box("Excuse me...", "No");  // the new invoices are not printed now
    ASSERT_TRUE(click(backorders, "?PRINTBUTTON"));
    ASSERT_TRUE(answered(print_now));
    ASSERT_TRUE(wait_for([&] { return row_count(backorders) == 0; }));
    backorders->request_close();
    ASSERT_TRUE(closed("Customer Items on Back Order..."));
    ASSERT_TRUE(settled());
    expect_back_order_invoice(before);
}

// A quote the customer takes: the clerk opens the quotes tab, presses Change on the row that is
// already highlighted, unticks "This is a Quote" and saves with Save and Print. The preview and
// the printout are that invoice, every time (three quotes, one after the other).
TEST_F(ClerksDayQt, AQuoteTurnedIntoAnInvoicePrintsThatInvoice) {
    reports_test::Capture cap;
    cap.out.preview_answer = 1;
    auto printed = [&] {
        std::lock_guard lock(cap.out.m);
        return cap.out.printed.size();
    };
    std::vector<int32_t> numbers;
    for (const char* quantity : {"1", "2", "3"}) {
        start_new_invoice();
        View* quote = wait_view("Add an Invoice...");
        ASSERT_NE(quote, nullptr);
        ASSERT_TRUE(wait_for([&] { return rt::to_number(shown(quote, "?INV:INVOICENO")) > 0; }));
        numbers.push_back(int32_t(rt::to_number(shown(quote, "?INV:INVOICENO"))));
        ASSERT_TRUE(type(quote, "?INV:CUSTOMERNO", "C1"));
        ASSERT_TRUE(tick(quote, "?INV:QUOTES", true));
        ASSERT_TRUE(click(quote, "?INSERT"));
        View* line = wait_view("Add Items to the Invoice...");
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(type(line, "?DEC:STOCKNO", "BOLT"));
        ASSERT_TRUE(wait_for([&] { return rt::CLIP(shown(line, "?DEC:STOCKNO")) == "BOLT"; }));
        ASSERT_TRUE(type(line, "?DEC:QUANTITY", quantity));
        ASSERT_TRUE(click(line, "?OK"));
        ASSERT_TRUE(wait_for([&] { return rt::CLIP(shown(line, "?DEC:STOCKNO")).empty(); }));
        ASSERT_TRUE(click(line, "?CANCEL"));
        ASSERT_TRUE(closed("Add Items to the Invoice..."));
        const size_t before = printed();
        ASSERT_TRUE(click(quote, "?OK"));
        ASSERT_TRUE(closed("Add an Invoice..."));
        ASSERT_TRUE(wait_for([&] { return printed() == before + 1; }));
        ASSERT_TRUE(settled());
    }

    rt::START(BRW_INVOICE);
    View* list = wait_view("Invoices...");
    ASSERT_NE(list, nullptr);
    for (int32_t no : numbers) {
        ASSERT_TRUE(click_tab(list, "?CURRENTTAB", "Quotes"));
        char text[16];
        std::snprintf(text, sizeof text, "%08d", int(no));
        // The oldest quote left is the row the tab highlights.
        ASSERT_TRUE(wait_for([&] { return row_with(list, text) == 0; })) << text;
        const size_t before = printed();
        ASSERT_TRUE(click(list, "?CHANGE"));
        View* form = wait_view("Change the Invoice...");
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(tick(form, "?INV:QUOTES", false));
        EXPECT_EQ(shown(form, "?OK"), "Save and Print");
        ASSERT_TRUE(click(form, "?OK"));
        ASSERT_TRUE(closed("Change the Invoice..."));
        ASSERT_TRUE(wait_for([&] { return printed() == before + 1; }));
        std::lock_guard lock(cap.out.m);
        // What the preview showed is what was printed: this invoice, its customer and its line.
        for (const auto* job : {&cap.out.previewed.back(), &cap.out.printed.back()}) {
            const std::string page = job->pages.at(0);
            EXPECT_NE(page.find(text), std::string::npos) << page;
            EXPECT_NE(page.find("Carter"), std::string::npos) << page;
            EXPECT_NE(page.find("BOLT"), std::string::npos) << page;
        }
        EXPECT_EQ(cap.out.previewed.back().title, "Invoices");  // the job's words, not its procedure's name
    }
    list->request_close();
    ASSERT_TRUE(closed("Invoices..."));
    ASSERT_TRUE(settled());
    for (int32_t no : numbers) EXPECT_EQ(printed_mark(no), "P") << no;
}

}  // namespace
