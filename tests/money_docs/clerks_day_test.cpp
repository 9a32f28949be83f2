// A clerk's day through the windows, as a person works them: a new item with its serial numbers
// on the stock form, an invoice that sells one of them and more bolts than are on hand, saved
// and printed with the preview set, a credit memo of the whole invoice less the bolts, an order
// for the bolts, their receipt, and the back-order run that invoices the bolts at last. After
// each step the files say what the clerk would expect.
#include <algorithm>
#include <functional>
#include <string>

#include "data/globals/globals.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "tables/purchasing/windows.h"
#include "tables/sales/invoice_browse.h"
#include "tables/sales/backorders.h"
#include "tests/money_docs/clerks_day.h"

namespace {

using rt::ui::headless::Driven;

class ClerksDay : public money_docs::ClerksDayFixture {
protected:
    void SetUp() override {
        DocumentsFixture::SetUp();
        start_the_day();
    }
    // A list window closes by its close box.
    void close(Driven& w) {
        ASSERT_TRUE(w.close());
        ASSERT_TRUE(ui->wait_closed(w));
    }
    // The window's procedure and what it started have ended.
    static void settled() { ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20))); }
    void close(Driven& w, const char* button) {
        ASSERT_TRUE(w.press(button));
        ASSERT_TRUE(ui->wait_closed(w));
    }
};

TEST_F(ClerksDay, SerialItemsInvoicePrintCreditOrderReceiveAndBackOrders) {
    reports_test::Capture cap;
    cap.out.preview_answer = 1;  // printed from the preview

    // A new camera with two serial numbers: they count its stock.
    start_new_item();
    auto stock = ui->wait_window("Add an Inventory Item...");
    ASSERT_TRUE(stock);
    ASSERT_TRUE(stock.type("?STO:STOCKNO", "CAM9"));
    ASSERT_TRUE(stock.type("?STO:DESCRIPTION", "Camera"));
    ASSERT_TRUE(stock.press("?SERIALNOBUTTON"));
    auto numbers = ui->wait_window("Browse Stock #: CAM9 Serial #s...");
    ASSERT_TRUE(numbers);
    for (const char* no : {"S-1", "S-2"}) {
        ASSERT_TRUE(numbers.press("?INSERT"));
        auto s = ui->wait_window("Add New Serial Number...");
        ASSERT_TRUE(s);
        ASSERT_TRUE(s.type("?SEN:SERIALNO", no));
        ASSERT_TRUE(s.press("?OK"));
        if (s.is_open()) {
            ASSERT_TRUE(s.press("?CANCEL"));
            ASSERT_TRUE(ui->wait_closed(s));
        }
    }
    ASSERT_TRUE(numbers.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(numbers));
    ASSERT_TRUE(stock.choose_tab("?CURRENTTAB", 2));
    ASSERT_TRUE(stock.type("?STO:RETAIL", "300"));
    ASSERT_TRUE(stock.press("?OK"));
    if (stock.is_open()) close(stock, "?CANCEL");
    settled();
    EXPECT_DOUBLE_EQ(item("CAM9").AmountInStock, 2);
    EXPECT_EQ(item("CAM9").SerialNoHistory, 1);

    // The invoice: the camera by its serial number, and four bolts of which none are on hand.
    start_new_invoice();
    auto inv = ui->wait_window("Add an Invoice...");
    ASSERT_TRUE(inv);
    const int32_t invoice_no = int32_t(rt::to_number(inv.text("?INV:INVOICENO")));
    EXPECT_EQ(inv.text("?OK"), "Save and Print");
    ASSERT_TRUE(inv.type("?INV:CUSTOMERNO", "C1"));
    ASSERT_TRUE(inv.press("?INSERT"));
    auto line = ui->wait_window("Add Items to the Invoice...");
    ASSERT_TRUE(line);
    ASSERT_TRUE(line.type("?DEC:STOCKNO", "CAM9"));
    auto pick = ui->wait_window("Select Serial #'(s)...");
    ASSERT_TRUE(pick);
    ASSERT_EQ(pick.column("?LIST", 2), (std::vector<std::string>{"S-1", "S-2"}));
    ASSERT_TRUE(pick.select_row("?LIST", 2));
    ASSERT_TRUE(pick.press("?TAGONE"));
    ASSERT_TRUE(pick.press("?CLOSE"));
    ASSERT_TRUE(ui->wait_closed(pick));
    EXPECT_EQ(rt::CLIP(line.text("?DEC:SERIALNO")), "S-2");
    ASSERT_TRUE(line.press("?OK"));
    ASSERT_TRUE(line.type("?DEC:STOCKNO", "BOLT"));
    ui->expect_message("Excuse me...", rt::Button::Yes);  // more than on hand: the rest back-ordered
    ASSERT_TRUE(line.type("?DEC:QUANTITY", "4"));
    ASSERT_TRUE(line.press("?OK"));
    close(line, "?CANCEL");
    EXPECT_EQ(inv.rows("?LIST").size(), 2u);
    // The camera; the four bolts, none on hand, are charged when they come.
    EXPECT_EQ(rt::trim(inv.text("?INV:RETAIL")), "300.00");
    close(inv, "?OK");

    // Saved, then previewed and printed from the preview; the invoice is marked printed.
    ASSERT_TRUE(ui->wait_for([&] {
        std::lock_guard lock(cap.out.m);
        return !cap.out.printed.empty();
    }));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    expect_invoiced(cap.out, invoice_no);
    const double owed = balance();

    // The customer brings the camera back: the clerk credits the whole invoice, then takes off
    // the bolts, never delivered and still wanted.
    start_new_credit_memo();
    auto memo = ui->wait_window("Add a Credit Memo...");
    ASSERT_TRUE(memo);
    ui->expect_message("Pardon me...", rt::Button::Yes);  // the entire invoice
    ASSERT_TRUE(memo.type("?CRE:INVOICENO", std::to_string(invoice_no)));
    EXPECT_EQ(rt::CLIP(memo.text("?CRE:CUSTOMERNO")), "C1");
    ASSERT_EQ(memo.rows("?LIST").size(), 2u);
    EXPECT_EQ(serials("CAM9"), (Serials{{"S-1", 1}, {"S-2", 1}}));
    EXPECT_DOUBLE_EQ(item("CAM9").AmountInStock, 2);
    EXPECT_DOUBLE_EQ(item("BOLT").AmountInStock, 0);
    EXPECT_DOUBLE_EQ(item("BOLT").AmountBackOrdered, 4);  // the invoice's line still owes them
    const auto stock_numbers = memo.column("?LIST", 3);
    const auto bolts = std::find_if(stock_numbers.begin(), stock_numbers.end(),
                                    [](const std::string& t) { return rt::CLIP(t) == "BOLT"; });
    ASSERT_NE(bolts, stock_numbers.end());
    ASSERT_TRUE(memo.select_row("?LIST", int(bolts - stock_numbers.begin()) + 1));
    ui->expect_message("Excuse Me...", rt::Button::Yes);  // out of stock again
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(memo.press("?DELETE"));
    ASSERT_EQ(memo.rows("?LIST").size(), 1u);
    close(memo, "?OK");
    settled();
    expect_credited(owed);

    // The bolts are ordered from the vendor.
    int32_t order_no = 0;
    auto order = new_order({{"BOLT", "4"}}, order_no);
    ASSERT_TRUE(order);
    close(order, "?OK");
    settled();

    // They arrive: received through the order list's Received button.
    rt::START(BRW_PURCHASEORDER);
    auto orders = ui->wait_window("Purchase Orders...");
    ASSERT_TRUE(orders);
    char no_text[16];
    std::snprintf(no_text, sizeof no_text, "%08d", int(order_no));
    const auto numbers_shown = orders.column("?LIST", 2);
    const auto at = std::find(numbers_shown.begin(), numbers_shown.end(), no_text);
    ASSERT_NE(at, numbers_shown.end());
    ASSERT_TRUE(orders.select_row("?LIST", int(at - numbers_shown.begin()) + 1));
    ASSERT_TRUE(orders.press("?RECEIVEDBUTTON"));
    char caption[80];
    std::snprintf(caption, sizeof caption, "Select Purchase Order Stock Items Received for PO #: %08d", int(order_no));
    auto receive = ui->wait_window(caption);
    ASSERT_TRUE(receive);
    ASSERT_EQ(receive.rows("?LIST").size(), 1u);
    ASSERT_TRUE(receive.select_row("?LIST", 1));
    ASSERT_TRUE(receive.press("?CHANGE"));
    auto amounts = ui->wait_window("Update Receive Amounts...");
    ASSERT_TRUE(amounts);
    ASSERT_TRUE(amounts.type("?STS:AMOUNTRECEIVED", "4"));
    ASSERT_TRUE(amounts.press("?OK"));
    ASSERT_TRUE(ui->wait_closed(amounts));
    ASSERT_TRUE(receive.select_row("?LIST", 1));
    ASSERT_TRUE(receive.press("?TAGONE"));
    ASSERT_TRUE(receive.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return item("BOLT").AmountInStock == 0; }));
    close(receive, "?CANCEL");
    close(orders);
    settled();

    // The back-order run: the bolts now on hand go out on a new invoice for the customer.
    const size_t before = invoices().size();
    rt::START(BRW_CUSTOMERITEMONBACKORDER);
    auto backorders = ui->wait_window("Customer Items on Back Order...");
    ASSERT_TRUE(backorders);
    ASSERT_EQ(backorders.rows("?LIST").size(), 1u);
    ui->expect_message("Excuse me...", "&No");  // the new invoices are not printed now
    ASSERT_TRUE(backorders.press("?PRINTBUTTON"));
    ASSERT_TRUE(ui->wait_for([&] { return backorders.rows("?LIST").empty(); }, std::chrono::seconds(20)));
    close(backorders);
    settled();
    expect_back_order_invoice(before);
}

// A quote the customer takes: changed from the quotes tab into an invoice and saved with Save
// and Print, it prints as that invoice. The list's next selection sets the exchange variable of
// the invoice number again while the document starts; here it has done so before the document
// thread begins, which it can on a busy machine.
TEST_F(ClerksDay, AQuoteTurnedIntoAnInvoicePrintsThatInvoice) {
    reports_test::Capture cap;
    cap.out.preview_answer = 1;
    start_new_invoice();
    auto quote = ui->wait_window("Add an Invoice...");
    ASSERT_TRUE(quote);
    const int32_t no = int32_t(rt::to_number(quote.text("?INV:INVOICENO")));
    ASSERT_TRUE(quote.type("?INV:CUSTOMERNO", "C1"));
    ASSERT_TRUE(quote.check("?INV:QUOTES", true));
    ASSERT_TRUE(quote.press("?INSERT"));
    auto line = ui->wait_window("Add Items to the Invoice...");
    ASSERT_TRUE(line);
    ASSERT_TRUE(line.type("?DEC:STOCKNO", "BOLT"));
    ASSERT_TRUE(line.type("?DEC:QUANTITY", "3"));
    ASSERT_TRUE(line.press("?OK"));
    close(line, "?CANCEL");
    close(quote, "?OK");
    ASSERT_TRUE(ui->wait_for([&] {
        std::lock_guard lock(cap.out.m);
        return cap.out.printed.size() == 1;
    }));
    settled();

    rt::START(BRW_INVOICE);
    auto list = ui->wait_window("Invoices...");
    ASSERT_TRUE(list);
    ASSERT_TRUE(list.choose_tab("?TAB13"));
    ASSERT_TRUE(ui->wait_for([&] { return list.rows("?LIST").size() == 1; }));
    const int hook = rt::add_thread_hooks([] { GLO.INVOICENO = 0; }, {});
    ASSERT_TRUE(list.press("?CHANGE"));  // the row highlighted as the tab opened
    auto form = ui->wait_window("Change the Invoice...");
    ASSERT_TRUE(form);
    ASSERT_TRUE(form.check("?INV:QUOTES", false));
    close(form, "?OK");
    ASSERT_TRUE(ui->wait_for([&] {
        std::lock_guard lock(cap.out.m);
        return cap.out.printed.size() == 2;
    }));
    close(list);
    settled();
    rt::remove_thread_hooks(hook);
    char number[16];
    std::snprintf(number, sizeof number, "%08d", int(no));
    {
        std::lock_guard lock(cap.out.m);
        const std::string page = cap.out.printed[1].pages.at(0);
        EXPECT_NE(page.find(number), std::string::npos) << page;
        EXPECT_NE(page.find("Carter"), std::string::npos) << page;
        EXPECT_NE(page.find("BOLT"), std::string::npos) << page;
    }
    const auto all = invoices();
    const auto it = std::find_if(all.begin(), all.end(), [&](const InvoiceRecord& r) { return r.InvoiceNo == no; });
    ASSERT_NE(it, all.end());
    EXPECT_EQ(it->Quotes, 0);
    EXPECT_EQ(printed_mark(no), "P");
}

}  // namespace
