// The folder checker: a folder made through the postings passes; each kind of violation, made by
// the smallest damage to a copy of it, is found and named.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "postings/credits.h"
#include "postings/posting.h"
#include "postings/sales.h"

#include "tests/invariants/shop.h"

namespace invariants_test {
namespace {

using invariants::check_folder;
using invariants::describe;

// Posts one small, known set of documents into a data folder, then checks folders in two ways.
// Damage tests work on a second folder copied once everything is posted, so the live one stays as
// the source for fresh copies. Other tests post further documents or edit records in the live
// folder and expect either no violation or a named one. The numbers kept by the setup (invoice,
// memo, order, quote) tie the damage to its record and build the expected messages. Those messages
// quote figures that follow from the setup, so changing a quantity, price or payment there changes
// the text many cases look for.
class Checker : public Shop {
protected:
    // Two invoices (one paid in part, one with a serial number), a quote, a credit memo returning
    // goods, a purchase order received in part and paid in part.
    void SetUp() override {
        // The base setup goes first because the postings below need its folder and items. A fatal
        // assertion inside it only returns from that function, so its failure has to be asked for
        // here before anything is posted.
        Shop::SetUp();
        if (HasFatalFailure()) return;
        // Lines of 2 x 10 and 1 x 100 make a subtotal of 120.00; with 5% tax the total is 126.00.
        // Selling A1 leaves SER with two of its three serial numbers in stock, which the serial
        // number cases count on.
        InvoiceRecord a = invoice_of("C1");
        std::vector<DescriptionRecord> la{line("S1", 2, 10), line("SER", 1, 100, "A1")};
        invoice = test_posting::post_invoice(a, la);
        ASSERT_NE(invoice, 0);
        // Paying 30.00 of 126.00 leaves 96.00 due. This is the one customer payment the setup
        // makes, so a filter for payment rows finds a single record.
        ASSERT_TRUE(test_posting::post_payment(invoice, "C1", 30));
        InvoiceRecord b = invoice_of("C2");
        std::vector<DescriptionRecord> lb{line("S1", 1, 10)};
        ASSERT_NE(test_posting::post_invoice(b, lb), 0);
        // The second argument makes this a quote. It goes through the same posting and gets its
        // number the same way, but its four S2 move no stock: the S2 messages further down still
        // say "sold 0".
        InvoiceRecord q = invoice_of("C2", true);
        std::vector<DescriptionRecord> lq{line("S2", 4, 7)};
        quote = test_posting::post_invoice(q, lq);
        ASSERT_NE(quote, 0);
        // The memo gives back one S1, 10.00 plus 5% tax, so it credits 10.50 and brings C1's
        // balance from 96.00 to 85.50. The last argument of its line puts the unit back on hand,
        // which makes S1 10 - 3 + 1 = 8.
        CreditRecord m = memo_of("C1", invoice);
        std::vector<CrscriptionRecord> lm{memo_line("S1", 1, 10, true)};
        memo = test_posting::post_memo(m, lm);
        ASSERT_NE(memo, 0);
        PurOrderRecord o = order_of();
        std::vector<PurDescriptionRecord> lo{order_line("S2", 5, 3)};
        order = test_posting::post_order(o, lo);
        ASSERT_NE(order, 0);
        // Three of the five S2 arrive: on hand becomes 3 and 2 stay on order. The order is worth 5
        // x 3 = 15.00, so the payment of 5.00 below leaves the vendor a balance of 10.00.
        ASSERT_EQ(test_posting::receive(order, {{"S2", 3}}), 1);
        ASSERT_TRUE(test_posting::pay_order(order, 5));
        // A kit of two S3 each, one built by a count: S3 keeps 5 - 2.
        add_item("S3", 5, 2);
        // The order of the next steps matters: the kit must be on file before a component row can
        // name it, and the row must exist before the count, because the count is what takes two S3
        // for the one kit built.
        StockRecord kit{};
        kit.StockNo = "KT";
        kit.Description = "Kit";
        kit.SPECIALITEM = "S";
        ASSERT_TRUE(test_posting::add_stock_item(kit));
        ASSERT_TRUE(test_posting::add_kit_row("KT", "S3", 2));
        ASSERT_TRUE(test_posting::count_item("KT", 1));
        // Copied last, so that the second folder holds everything posted above. Postings go on
        // writing to the live folder, and a change made in one does not show in the other.
        copy = dir_ / "copy";
        std::filesystem::copy(data(), copy, std::filesystem::copy_options::recursive);
    }

    // The violations the product's check finds in the copy, which must name `what`.
    void expect_found(const std::string& what) {
        // One damage often breaks several rules at once, so other violations may stand beside the
        // one looked for. It is enough that some message contains the text, and a failure prints
        // the whole list to show what was found instead.
        const auto found = checking::check_folder(copy);
        bool named = false;
        for (const auto& v : found) named = named || v.find(what) != std::string::npos;
        EXPECT_TRUE(named) << "looked for \"" << what << "\", found:\n" << describe(found);
    }

    // Document numbers, where 0 means not posted. The setup fills all but kit_invoice, which the
    // step that sells a kit sets and the step that gives it back reads. Google Test makes a new
    // object for each test, so no number carries over from one test to another.
    int32_t invoice = 0, memo = 0, order = 0, quote = 0, kit_invoice = 0;
    std::filesystem::path copy;
};

// Both folders must pass before the damage cases mean anything: this shows that neither the
// postings nor the copying causes a violation by itself.
TEST_F(Checker, AFolderMadeByThePostingsIsSound) {
    EXPECT_EQ(describe(check_folder(data())), "");
    EXPECT_EQ(describe(check_folder(copy)), "");
}

TEST_F(Checker, EachKindOfDamageIsFound) {
    // The damage is a function that edits the copied folder, and found is a part of the message
    // expected, not the whole of it.
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string found;
    };
    // Local copies, because a lambda can't capture a class member by name; the inner lambdas take
    // these by value.
    const int32_t inv = invoice, mem = memo, ord = order, quo = quote;
    // Picks out the 30.00 payment among the ledger rows of the invoice: the charge row has
    // CheckInvoice set and the memo's row carries a memo number, so both are left out.
    auto payment = [inv](const FinanceRecord& r) { return r.InvoiceNo == inv && !r.CheckInvoice && r.CreditMemoNo == 0; };
    // An edit returns whether the record is the one meant, and the test of its key comes after the
    // change. That works while the change leaves the key fields alone. Where it alters a field the
    // test reads, as when a payment is moved to the quote, the answer is taken first and returned
    // at the end. An empty edit followed by a second function removes the records that function
    // picks. Take the opening figure of S1: set to 2, its movements make 2 - 3 + 1 = 0 against 8
    // on hand.
    const Case cases[] = {
        {"an invoice gone under its lines and rows",
         [&] { damage<InvoiceRecord>(copy, INVOICE_DECL, {}, [inv](const InvoiceRecord& d) { return d.InvoiceNo == inv; }); },
         "invoice " + std::to_string(inv) + " is not on file"},
        {"a memo gone under its lines",
         [&] { damage<CreditRecord>(copy, CREDIT_DECL, {}, [mem](const CreditRecord& m) { return m.CreditMemoNo == mem; }); },
         "credit memo " + std::to_string(mem) + " is not on file"},
        {"an order gone under its lines",
         [&] { damage<PurOrderRecord>(copy, PURORDER_DECL, {}, [ord](const PurOrderRecord& o) { return o.POrderNo == ord; }); },
         "order " + std::to_string(ord) + " is not on file"},
        {"a balance off its ledger by a cent",
         [&] { damage<CustomerRecord>(copy, CUSTOMER_DECL, [](CustomerRecord& c) { c.Balance += 0.01; return c.CustomerNo == "C1"; }); },
         "customer C1: balance"},
        {"credit left that forgot the limit",
         [&] { damage<CustomerRecord>(copy, CUSTOMER_DECL, [](CustomerRecord& c) { c.CreditLeft = -c.Balance; return c.CustomerNo == "C2"; }); },
         "customer C2: credit left"},
        {"a payment row lost with its balance kept",
         [&] {
             // Drops the 30.00 payment and keeps the charge and the memo's row, while the invoice
             // still says the money was paid. The text looked for leaves out the invoice number,
             // since only one invoice has a payment to lose.
             damage<FinanceRecord>(copy, FINANCE_DECL, {}, [](const FinanceRecord& r) { return !r.CheckInvoice && r.CreditMemoNo == 0; });
         },
         ": amount paid"},
        {"an invoice's amount paid changed",
         [&] { damage<InvoiceRecord>(copy, INVOICE_DECL, [inv](InvoiceRecord& d) { d.AmountPaid += 1; return d.InvoiceNo == inv; }); },
         "invoice " + std::to_string(inv) + ": amount paid"},
        {"a charge row dropped",
         [&] { damage<FinanceRecord>(copy, FINANCE_DECL, {}, [inv](const FinanceRecord& r) { return r.CheckInvoice && r.InvoiceNo == inv; }); },
         "0 ledger rows charge it"},
        {"on order below zero",
         [&] { damage<StockRecord>(copy, STOCK_DECL, [](StockRecord& s) { s.BackOrderAmount = -1; return s.StockNo == "S2"; }); },
         "stock S2: on order -1, below zero"},
        {"on order that forgot a receipt",
         [&] { damage<StockRecord>(copy, STOCK_DECL, [](StockRecord& s) { s.BackOrderAmount = 5; return s.StockNo == "S2"; }); },
         "stock S2: on order 5, its open orders 2"},
        {"the units kept on order changed",
         [&] { damage<StockRecord>(copy, STOCK_DECL, [](StockRecord& s) { s.OnOrderKept = 1; return s.StockNo == "S2"; }); },
         "stock S2: on order 2, its open orders 2, kept 1"},
        {"the units kept on order below zero",
         [&] { damage<StockRecord>(copy, STOCK_DECL, [](StockRecord& s) { s.OnOrderKept = -1; return s.StockNo == "S2"; }); },
         "stock S2: on order kept -1, below zero"},
        {"a receipt counted on the row but not off order",
         [&] { damage<StstrendRecord>(copy, STSTREND_DECL, [](StstrendRecord& r) { r.AMOUNTDUE -= 1; return true; }); },
         "stock S2: on order 2, its open orders 1"},
        {"a sold serial number freed",
         [&] { damage<SerialNoRecord>(copy, SERIALNO_DECL, [](SerialNoRecord& s) { s.COUNTER = 1; s.INVOICENO = 0; return s.SERIALNO == "A1"; }); },
         "serial number A1 of SER: held by invoice"},
        {"a free serial number marked sold",
         [&] { damage<SerialNoRecord>(copy, SERIALNO_DECL, [inv](SerialNoRecord& s) { s.COUNTER = 0; s.INVOICENO = inv; return s.SERIALNO == "B2"; }); },
         "serial number B2 of SER: marked sold"},
        {"a sold serial number deleted while its line holds it",
         [&] { damage<SerialNoRecord>(copy, SERIALNO_DECL, {}, [](const SerialNoRecord& s) { return s.SERIALNO == "A1"; }); },
         "serial number A1 of SER: sold on invoice " + std::to_string(inv) + " but not on file"},
        {"an item's count of its serial numbers that missed a sale",
         [&] { damage<StockRecord>(copy, STOCK_DECL, [](StockRecord& s) { ++s.SerialNoInStock; return s.StockNo == "SER"; }); },
         "stock SER: keeps 3 serial numbers, 3 in stock; it has 3, 2 in stock"},
        {"a serial number sold on two lines",
         [&] { damage<DescriptionRecord>(copy, DESCRIPTION_DECL, [](DescriptionRecord& l) { l.SERIALNO = "A1"; return l.StockNo == "S1" && l.QUANTITY == 1; }); },
         "serial number A1 of S1"},
        {"a running total off by a cent",
         [&] { damage<TotalInvRecord>(copy, TOTALINV_DECL, [](TotalInvRecord& t) { t.TOTALDUE += 0.01; return t.RECORDNO == 1; }); },
         "running total 1: TOTALDUE"},
        {"the count of stock items that missed a delete",
         [&] { damage<TotalInvRecord>(copy, TOTALINV_DECL, [](TotalInvRecord& t) { ++t.TOTALITEMS; return t.RECORDNO == 21; }); },
         "running total 21: counts 6 stock items, the stock file holds 5"},
        {"a running total that counts one too many",
         [&] { damage<TotalInvRecord>(copy, TOTALINV_DECL, [](TotalInvRecord& t) { ++t.TOTALITEMS; return t.RECORDNO == 3; }); },
         "running total 3: counts"},
        {"a line charging what neither back-order setting charges",
         [&] { damage<DescriptionRecord>(copy, DESCRIPTION_DECL, [inv](DescriptionRecord& l) { l.BACKORDER = 1; l.AMOUNTBACKORDERED = 1; l.AMOUNT = 15; return l.InvoiceNo == inv && l.StockNo == "S1"; }); },
         "(S1): amount 15.00 for 1 charged of 2 at 10"},
        {"a line whose cost counts units it no longer holds",
         [&] { damage<DescriptionRecord>(copy, DESCRIPTION_DECL, [inv](DescriptionRecord& l) { l.AMOUNTCOST += l.COST; return l.InvoiceNo == inv && l.StockNo == "S1"; }); },
         "(S1): cost"},
        {"a line counting units no back-order invoice delivered",
         [&] { damage<DescriptionRecord>(copy, DESCRIPTION_DECL, [inv](DescriptionRecord& l) { l.BACKORDERDELIVERED = 1; return l.InvoiceNo == inv && l.StockNo == "S1"; }); },
         "(S1): counts 1 units delivered by back-order invoices, which hold 0"},
        {"a delivery naming a line not on file",
         [&] { damage<DescriptionRecord>(copy, DESCRIPTION_DECL, [inv](DescriptionRecord& l) { l.BACKORDERLINE = 99999; return l.InvoiceNo == inv && l.StockNo == "S1"; }); },
         "delivers units charged on line 99999, which is not a live invoice's line"},
        {"an invoice whose tax is not its lines'",
         [&] { damage<InvoiceRecord>(copy, INVOICE_DECL, [inv](InvoiceRecord& d) { d.TAX += 0.01; return d.InvoiceNo == inv; }); },
         "invoice " + std::to_string(inv) + ": tax"},
        {"a subtotal that lost a line",
         [&] { damage<DescriptionRecord>(copy, DESCRIPTION_DECL, {}, [inv](const DescriptionRecord& l) { return l.InvoiceNo == inv && l.StockNo == "S1"; }); },
         "invoice " + std::to_string(inv) + ": subtotal 120.00, its lines 100.00"},
        {"a recurring invoice that never renews",
         [&] { damage<InvoiceRecord>(copy, INVOICE_DECL, [inv](InvoiceRecord& d) { d.REBILL = 1; d.DISPLAYREBILLCYCLE = "None"; return d.InvoiceNo == inv; }); },
         "never renews"},
        {"a vendor balance off its ledger",
         [&] { damage<VendorRecord>(copy, VENDOR_DECL, [](VendorRecord& v) { v.Balance += 1; return true; }); },
         "vendor Acme Supply: balance"},
        {"an order's amount paid changed",
         [&] { damage<PurOrderRecord>(copy, PURORDER_DECL, [ord](PurOrderRecord& o) { o.AmountPaid = 0; return o.POrderNo == ord; }); },
         "purchase order " + std::to_string(ord) + ": amount paid"},
        {"a line of another customer than its invoice's",
         [&] { damage<DescriptionRecord>(copy, DESCRIPTION_DECL, [inv](DescriptionRecord& l) { l.CustomerNo = "C2"; return l.InvoiceNo == inv && l.StockNo == "S1"; }); },
         "(S1): names customer C2, its invoice " + std::to_string(inv) + " customer C1"},
        {"a memo of another customer than its invoice's",
         [&] { damage<CreditRecord>(copy, CREDIT_DECL, [mem](CreditRecord& m) { m.CustomerNo = "C2"; return m.CreditMemoNo == mem; }); },
         "credit memo " + std::to_string(mem) + ": customer C2, its invoice " + std::to_string(inv) + " customer C1"},
        {"a memo's ledger row on another customer",
         [&] { damage<FinanceRecord>(copy, FINANCE_DECL, [mem](FinanceRecord& r) { r.CustomerNo = "C2"; return r.CreditMemoNo == mem; }); },
         "credit memo " + std::to_string(mem) + ": its ledger row"},
        {"a memo's ledger row naming another invoice",
         [&] { damage<FinanceRecord>(copy, FINANCE_DECL, [mem](FinanceRecord& r) { r.InvoiceNo = 0; return r.CreditMemoNo == mem; }); },
         " names invoice 0, the memo " + std::to_string(inv)},
        {"a memo's ledger row crediting more than the memo",
         [&] { damage<FinanceRecord>(copy, FINANCE_DECL, [mem](FinanceRecord& r) { r.AmountPaid += 1; r.AmountDue -= 1; return r.CreditMemoNo == mem; }); },
         "of a memo of 10.50 to the account"},
        {"a payment stored with the wrong sign",
         [&] { damage<FinanceRecord>(copy, FINANCE_DECL, [&](FinanceRecord& r) { r.AmountDue = -r.AmountDue; return payment(r); }); },
         "a payment of 30.00 on invoice " + std::to_string(inv) + " leaves 30.00 due of 0.00"},
        {"a payment on a quote",
         [&] { damage<FinanceRecord>(copy, FINANCE_DECL, [&](FinanceRecord& r) { const bool hit = payment(r); r.InvoiceNo = quo; r.CustomerNo = "C2"; return hit; }); },
         "quote " + std::to_string(quo) + ": a quote, yet 1 ledger rows name it"},
        {"a payment row of another customer than its invoice's",
         [&] { damage<FinanceRecord>(copy, FINANCE_DECL, [&](FinanceRecord& r) { r.CustomerNo = "C2"; return payment(r); }); },
         ": names customer C2, its invoice " + std::to_string(inv) + " customer C1"},
        {"a customer gone whose rows still owe",
         [&] { damage<CustomerRecord>(copy, CUSTOMER_DECL, {}, [](const CustomerRecord& c) { return c.CustomerNo == "C1"; }); },
         "customer C1 is not on file, and its ledger rows make a balance of"},
        {"a customer credit row the invoice never took",
         [&] { damage<FinanceRecord>(copy, FINANCE_DECL, [&](FinanceRecord& r) { const bool hit = payment(r); r.CheckInvoice = 1; r.DisplayPaymentTerms = "CREDIT"; return hit; }); },
         "its credit rows take 30.00 of the customer's credit, it took 0.00"},
        {"a charge row moved to another customer with both balances",
         [&] {
             // The charge and then the payment go to C2, each picked by fields the edits don't
             // touch, so the order of the two doesn't matter. The memo's row stays with C1 because
             // the second filter asks for no memo number, and C1's ledger is left with the credit
             // alone.
             damage<FinanceRecord>(copy, FINANCE_DECL, [inv](FinanceRecord& r) { r.CustomerNo = "C2"; return r.InvoiceNo == inv && r.CheckInvoice; });
             damage<FinanceRecord>(copy, FINANCE_DECL, [inv](FinanceRecord& r) { r.CustomerNo = "C2"; return r.InvoiceNo == inv && !r.CheckInvoice && r.CreditMemoNo == 0; });
         },
         "customer C1: its ledger"},
        {"a vendor payment of another vendor than its order's",
         [&] { damage<VenFinRecord>(copy, VENFIN_DECL, [](VenFinRecord& r) { r.Vendor = "Other Supply"; return !r.CheckPurchaseOrder; }); },
         "names vendor Other Supply, its purchase order " + std::to_string(ord) + " vendor Acme Supply"},
        {"a vendor payment stored with the wrong sign",
         [&] { damage<VenFinRecord>(copy, VENFIN_DECL, [](VenFinRecord& r) { r.AmountDue = -r.AmountDue; return !r.CheckPurchaseOrder; }); },
         ": 5.00 due of 0.00 with 5.00 paid"},
        {"an order's own row lost with the vendor's balance",
         [&] {
             // The row for the order itself, 15.00, goes, and the same 15.00 comes off the
             // vendor's balance. Balance and ledger then agree at 10 - 15 = -5.00, so comparing
             // those two would show nothing. Only the order itself, which still owes 15 - 5 =
             // 10.00, gives the loss away.
             damage<VenFinRecord>(copy, VENFIN_DECL, {}, [](const VenFinRecord& r) { return r.CheckPurchaseOrder != 0; });
             damage<VendorRecord>(copy, VENDOR_DECL, [](VendorRecord& v) { v.Balance -= 15; return true; });
         },
         "vendor Acme Supply: its ledger -5.00, what its orders owe and its other rows 10.00"},
        {"an order naming an invoice no longer on file",
         [&] { damage<PurOrderRecord>(copy, PURORDER_DECL, [ord](PurOrderRecord& o) { o.InvoiceNo = 99999; return o.POrderNo == ord; }); },
         "purchase order " + std::to_string(ord) + ": its invoice 99999 is not on file"},
        {"an order naming another customer's invoice",
         [&] {
             // The invoice named is on file but belongs to C1, so this reaches the comparison of
             // customers and not the message about an invoice that is missing, which the case
             // before it covers.
             damage<PurOrderRecord>(copy, PURORDER_DECL, [ord, inv](PurOrderRecord& o) {
                 o.InvoiceNo = inv;
                 o.CustomerNo = "C2";
                 return o.POrderNo == ord;
             });
         },
         "purchase order " + std::to_string(ord) + ": its invoice " + std::to_string(inv) +
             " is customer C1's, the order's customer C2"},
        {"an item's back order that no line holds",
         [&] { damage<StockRecord>(copy, STOCK_DECL, [](StockRecord& s) { s.AmountBackOrdered = 2; return s.StockNo == "S1"; }); },
         "stock S1: back ordered 2, its invoices' lines 0"},
        {"a second receipt row for one order line",
         [&] {
             // The receipt posted in the setup already left a row for this order and item, and the
             // order has one line for S2. Planting another with the same order and stock number
             // gives two rows for one line.
             StstrendRecord r{};
             r.PORDERNO = ord;
             r.StockNo = "S2";
             r.AMOUNTRECEIVED = 1;
             plant(copy, STSTREND_DECL, r);
         },
         "purchase order " + std::to_string(ord) + " (S2): 2 received-stock rows for 1 order lines"},
        {"a serial item's on hand off its numbers",
         [&] { damage<StockRecord>(copy, STOCK_DECL, [](StockRecord& s) { s.AmountInStock += 1; return s.StockNo == "SER"; }); },
         "stock SER: on hand 3, its serial numbers in stock 2"},
        {"an item's on hand off its movements by one",
         [&] { damage<StockRecord>(copy, STOCK_DECL, [](StockRecord& s) { s.AmountInStock += 1; return s.StockNo == "S2"; }); },
         "stock S2: on hand 4, its movements make 3 (opening 0, received 3, sold 0, returned 0)"},
        {"an item's opening figure changed",
         [&] { damage<StockRecord>(copy, STOCK_DECL, [](StockRecord& s) { s.OpeningAmount = 2; return s.StockNo == "S1"; }); },
         "stock S1: on hand 8, its movements make 0 (opening 2, received 0, sold 3, returned 1)"},
        {"a kit's component short",
         [&] { damage<StockRecord>(copy, STOCK_DECL, [](StockRecord& s) { s.AmountInStock -= 1; return s.StockNo == "S3"; }); },
         "stock S3: on hand 2, its movements make 3 (opening 5, received 0, sold 0, returned 0, held by the kits on hand 2: KT)"},
        {"a kit's row holding more than its component gave",
         [&] { damage<SpecialRecord>(copy, SPECIAL_DECL, [](SpecialRecord& r) { r.AMOUNT = 3; return r.STOCKNO == "KT"; }); },
         "stock S3: on hand 3, its movements make 2 (opening 5, received 0, sold 0, returned 0, held by the kits on hand 3: KT)"},
        {"a received-stock row that brought nothing on hand",
         [&] { damage<StstrendRecord>(copy, STSTREND_DECL, [](StstrendRecord& r) { r.RECEIVEDTOTAL += 1; return r.StockNo == "S2"; }); },
         "stock S2: on hand 3, its movements make 4 (opening 0, received 4"},
        {"an auction lot on two live invoices",
         [&] { damage<DescriptionRecord>(copy, DESCRIPTION_DECL, [](DescriptionRecord& l) { l.AUCTIONITEM = 1; return l.StockNo == "S1"; }); },
         "auction lot S1: held by 2 live invoices"},
        {"a check-book balance no entry makes",
         [&] { damage<TotalInvRecord>(copy, TOTALINV_DECL, [](TotalInvRecord& t) { t.TOTALCOST += 1; return t.RECORDNO == 18; }); },
         "running total 18: TOTALCOST 1.00, its check-book entries 0.00"},
        {"a check recorded as an expense that is not on file",
         [&] {
             // Planted straight into the file, past the posting that would have recorded the
             // expense with it. AddToPO says there is one, but no expense carries number 101.
             ChckBookRecord e{};
             e.CheckNo = 101;
             e.Amount = 12;
             e.AddToPO = 1;
             e.Date = rt::TODAY();
             plant(copy, CHCKBOOK_DECL, e);
         },
         "check 101: recorded as a business expense, which is not on file"},
        {"a check whose number's expenses are none of its amount",
         [&] {
             // The same check as in the case before, now with an expense under its number, so the
             // check gets as far as comparing amounts: 12.00 against 15.00. Without the second
             // record the message would be the one about an expense not on file.
             ChckBookRecord e{};
             e.CheckNo = 101;
             e.Amount = 12;
             e.AddToPO = 1;
             e.Date = rt::TODAY();
             plant(copy, CHCKBOOK_DECL, e);
             AccountRecord a{};
             a.CheckNo = 101;
             a.AmountPaid = 15;
             a.DisplayPaymentTerms = "Check";
             a.Date = rt::TODAY();
             plant(copy, ACCOUNT_DECL, a);
         },
         "check 101: of 12.00, its business expense 15.00"},
        {"business expenses counted once too often",
         [&] { damage<TotalInvRecord>(copy, TOTALINV_DECL, [](TotalInvRecord& t) { ++t.TOTALITEMS; return t.RECORDNO == 17; }); },
         "running total 17: counts"},
        {"receipt rows owing more than the order's line",
         [&] { damage<StstrendRecord>(copy, STSTREND_DECL, [](StstrendRecord& r) { r.AMOUNTDUE = 7; return true; }); },
         "purchase order " + std::to_string(ord) + " (S2): its received-stock rows owe 7, its lines order 5"},
        {"receipt rows that never received owing less than the line",
         [&] {
             // Clearing both the mark and the date makes the row read as one nothing was received
             // on, while its units due stay at 5 - 3 = 2. A row that received nothing should still
             // owe all 5 of the line, and that difference is reported.
             damage<StstrendRecord>(copy, STSTREND_DECL, [](StstrendRecord& r) { r.UPDATED.clear(); r.DATERECEIVED = 0; return true; });
         },
         "purchase order " + std::to_string(ord) + " (S2): nothing received, its received-stock rows owe 2, its lines order 5"},
        {"a posted receipt of an order with no received date",
         [&] { damage<PurOrderRecord>(copy, PURORDER_DECL, [ord](PurOrderRecord& o) { o.DateRecveived = 0; return o.POrderNo == ord; }); },
         "purchase order " + std::to_string(ord) + ": received-stock row "},
        {"customers counted once too often",
         [&] { damage<TotalInvRecord>(copy, TOTALINV_DECL, [](TotalInvRecord& t) { ++t.TOTALITEMS; return t.RECORDNO == 19; }); },
         "running total 19: counts 3, its customers 2"},
        {"a vendor left uncounted",
         [&] { damage<TotalInvRecord>(copy, TOTALINV_DECL, [](TotalInvRecord& t) { --t.TOTALITEMS; return t.RECORDNO == 20; }); },
         "running total 20: counts 0, its vendors 1"},
        {"a total of more decimals than a cent",
         [&] { damage<InvoiceRecord>(copy, INVOICE_DECL, [inv](InvoiceRecord& d) { d.TOTALDUE = 75.255; return d.InvoiceNo == inv; }); },
         "invoice " + std::to_string(inv) + ": total 75.255 is not a whole number of cents"},
        {"two figures of one memo off the cent, one line",
         [&] { damage<CreditRecord>(copy, CREDIT_DECL, [mem](CreditRecord& m) { m.RETAIL = 10.001; m.TotalDue = 10.505; return m.CreditMemoNo == mem; }); },
         "credit memo " + std::to_string(mem) + ": retail 10.001, total 10.505 are not whole numbers of cents"},
        {"a line's amount off the cent",
         [&] { damage<DescriptionRecord>(copy, DESCRIPTION_DECL, [inv](DescriptionRecord& l) { l.AMOUNT = 20.0049; return l.InvoiceNo == inv && l.StockNo == "S1"; }); },
         ": amount 20.0049 is not a whole number of cents"},
        {"a payment row off the cent",
         [&] { damage<FinanceRecord>(copy, FINANCE_DECL, [&](FinanceRecord& r) { r.AmountPaid = 30.001; return payment(r); }); },
         ": amount paid 30.001 is not a whole number of cents"},
        {"a vendor ledger row off the cent",
         [&] { damage<VenFinRecord>(copy, VENFIN_DECL, [](VenFinRecord& r) { r.AmountPaid += 0.004; return r.AmountPaid > 0.004; }); },
         "vendor ledger row "},
        {"a balance off the cent",
         [&] { damage<CustomerRecord>(copy, CUSTOMER_DECL, [](CustomerRecord& c) { c.Balance = 75.255; return c.CustomerNo == "C2"; }); },
         "customer C2: balance 75.255 is not a whole number of cents"},
        {"a vendor's balance off the cent",
         [&] { damage<VendorRecord>(copy, VENDOR_DECL, [](VendorRecord& v) { v.Balance = 0.125; return true; }); },
         "vendor Acme Supply: balance 0.125 is not a whole number of cents"},
        {"an order's amount owed off the cent",
         [&] { damage<PurOrderRecord>(copy, PURORDER_DECL, [ord](PurOrderRecord& o) { o.AmountOwed = 10.0001; return o.POrderNo == ord; }); },
         "purchase order " + std::to_string(ord) + ": amount owed 10.0001 is not a whole number of cents"},
        {"a running total off the cent",
         [&] { damage<TotalInvRecord>(copy, TOTALINV_DECL, [](TotalInvRecord& t) { t.TOTALDUE += 0.005; return t.RECORDNO == 1; }); },
         "running total 1: TOTALDUE "},
        {"a file overwritten in its middle",
         [&] {
             // Writes over the second half of the stock file. Opening for both reading and writing
             // keeps the contents, where opening for writing alone would empty the file first. The
             // junk is at most half the size and at most 4096 bytes, so it ends within the file
             // and the length stays the same: a file of 10000 bytes is overwritten from 5000 up to
             // 9096. The stream closes when the lambda returns, before the folder is checked.
             const auto file = copy / invariants::detail::file_name(STOCK_DECL);
             const auto size = std::filesystem::file_size(file);
             std::fstream s(file, std::ios::in | std::ios::out | std::ios::binary);
             s.seekp(std::streamoff(size / 2));
             const std::string junk(std::min<uintmax_t>(size / 2, 4096), '\x5a');
             s.write(junk.data(), std::streamsize(junk.size()));
         },
         "STOCK: "},
    };
    // Each case starts from a fresh copy, so damage doesn't add up and a message can only come
    // from the case being run. The old folder is removed first because a plain recursive copy
    // reports an error on files that already exist.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(copy);
        std::filesystem::copy(data(), copy, std::filesystem::copy_options::recursive);
        c.damage();
        expect_found(c.found);
    }
    std::filesystem::remove_all(copy);
}

// What a clerk may leave is no violation: the stock form's receipt of goods no order named, and
// a serial number left sold by a delete whose goods do not come back.
TEST_F(Checker, WhatAClerkMayLeaveIsSound) {
    // B2 is sold and its invoice deleted with the flag that leaves the goods out, so the number
    // stays marked sold with no line holding it. The postings report failure as a true value,
    // which is why success is asserted with ASSERT_FALSE here and below.
    InvoiceRecord d = invoice_of("C2");
    std::vector<DescriptionRecord> lines{line("SER", 1, 100, "B2")};
    const int32_t sold = test_posting::post_invoice(d, lines);
    ASSERT_NE(sold, 0);
    ASSERT_FALSE(postings::sales::delete_document(sold, false));
    // Two of S1 received on the stock form, as its save posts them.
    for (auto* m : {ACCESS_STOCK, ACCESS_SPECIAL, ACCESS_STSTREND, ACCESS_TOTALINV}) m->Open();
    {
        // The inner block ends the transaction before the files are closed, and they are closed in
        // the reverse of the order they were opened in. The list given here names the same four
        // files that were opened, so the save is committed as a whole.
        abc::Transaction tx(nullptr, {&STOCK, &SPECIAL, &STSTREND, &TOTALINV});
        ASSERT_TRUE(tx);
        // The item is read inside the transaction and handed back unchanged, so that the two units
        // received are all the save has to post.
        const StockRecord s1 = test_posting::stock_on_file("S1");
        ASSERT_FALSE(postings::inventory::save_item(s1, "S1", 2, {{2, rt::TODAY()}}));
        ASSERT_TRUE(tx.commit());
    }
    for (auto* m : {ACCESS_TOTALINV, ACCESS_STSTREND, ACCESS_SPECIAL, ACCESS_STOCK}) m->Close();
    // A customer paid up and deleted as the customer list deletes one: its paid invoice and
    // the invoice's rows stay on file without it.
    add_customers({{"C9", "Gone", "Gil"}});
    InvoiceRecord paid = invoice_of("C9");
    std::vector<DescriptionRecord> sold_lines{line("S1", 1, 10)};
    const int32_t last = test_posting::post_invoice(paid, sold_lines);
    ASSERT_NE(last, 0);
    // Pays exactly the total on file, so nothing is owed when C9 is deleted. Rows that still made
    // a balance for a missing customer would be a violation, as one of the damage cases shows.
    ASSERT_TRUE(test_posting::post_payment(last, "C9", test_posting::invoice_on_file(last).TOTALDUE));
    // The delete goes through the real customer list, found by its procedure name and started on a
    // thread of its own, so the test has to wait for the window before it can use it.
    const rt::ProcedureInfo* customers = rt::find_procedure("BRW:CUSTOMER");
    ASSERT_TRUE(customers);
    rt::START(customers->run);
    auto list = ui->wait_window("Customers...");
    ASSERT_TRUE(list);
    const auto numbers = list.column("?LIST", 1);
    // Values are read as the list shows them, hence the trim before comparing. The iterator gives
    // a position from 0 while select_row counts from 1, so a customer found at index 2 is row 3.
    const auto at = std::find_if(numbers.begin(), numbers.end(), [](const std::string& n) { return rt::trim(n) == "C9"; });
    ASSERT_NE(at, numbers.end());
    ASSERT_TRUE(list.select_row("?LIST", int(at - numbers.begin()) + 1));
    // The answer to the confirmation is set up before the press, because the question comes up
    // while the delete is being handled.
    ui->expect_message("Confirm Delete", rt::Button::Yes);
    ASSERT_TRUE(list.press("?DELETE"));
    ASSERT_TRUE(list.close());
    // Waits for the window to go and for the threads to finish before reading the files, so that
    // the check sees the finished delete and not one still being written.
    ASSERT_TRUE(ui->wait_closed(list));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_TRUE(rt::CLIP(test_posting::customer_on_file("C9").CustomerNo).empty());  // gone
    EXPECT_EQ(describe(checking::check_folder(data())), "");
}

// What moves on hand without a document of its own keeps each item's on hand its movements': a
// count, a kit sold and given back, the goods of a memo and an invoice deleted that stay where
// they are, an order deleted once received. Made one after the other, checked after each.
TEST_F(Checker, OnHandMovedWithoutADocumentKeepsToItsMovements) {
    // The steps build on each other and need their order: giving the kit back needs the invoice
    // made by the sale before it. There is no reset between them, unlike the damage cases.
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const int32_t inv = invoice, ord = order;
    const Case cases[] = {
        {"an item counted", [&] { ASSERT_TRUE(test_posting::count_item("S1", 4)); }},
        {"a kit counted", [&] { ASSERT_TRUE(test_posting::count_item("KT", 2)); }},
        {"a kit sold",
         [&] {
             // Stores the number in the member and not in a local, since the next step runs as a
             // separate function and has to name this invoice on its memo.
             InvoiceRecord d = invoice_of("C2");
             std::vector<DescriptionRecord> lines{line("KT", 1, 30)};
             kit_invoice = test_posting::post_invoice(d, lines);
             ASSERT_NE(kit_invoice, 0);
         }},
        {"a kit given back",
         [&] {
             CreditRecord m = memo_of("C2", kit_invoice);
             std::vector<CrscriptionRecord> back{memo_line("KT", 1, 30, true)};
             ASSERT_NE(test_posting::post_memo(m, back), 0);
         }},
        {"an invoice and its memo deleted, their goods where they are",
         [&] {
             // As the invoice list deletes one with its memos: all in one transaction.
             postings::sales::PostingFiles files;
             // Both file holders are declared before the transaction, so they outlive it: locals
             // are destroyed in reverse order. The two memo files are added to the list because
             // taking back the memos must commit or fail together with deleting the invoice.
             postings::credits::CreditFiles memo_files;
             std::vector<rt::file::File*> all = postings::sales::posting_files();
             all.push_back(&CREDIT);
             all.push_back(&CRSCRIPTION);
             abc::Transaction tx(nullptr, all);
             ASSERT_TRUE(tx);
             // The memos go first, while the invoice they name is still on file. Both calls pass
             // false, so the goods stay where they are and on hand must still add up without
             // either document.
             ASSERT_FALSE(postings::sales::take_back_memos(inv, false));
             ASSERT_FALSE(postings::sales::delete_document(inv, false));
             ASSERT_TRUE(tx.commit());
         }},
        {"a received order deleted", [&] { ASSERT_FALSE(postings::purchasing::delete_order(ord, true, {}, false)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An assertion that fails inside a step returns only from that lambda, so the folder is
        // still checked afterwards and the trace above names the step.
        c.make();
        // What on hand the check holds (a received order deleted keeps its units on order, which
        // is not this test's).
        std::string on_hand;
        // Keeps only the messages with ": on hand " in them. A violation about units on order
        // reads ": on order " and passes unnoticed here, as the last step needs.
        for (const auto& v : checking::check_folder(data()))
            if (v.find(": on hand ") != std::string::npos) on_hand += v + "\n";
        EXPECT_EQ(on_hand, "");
    }
}

// A company that changes its tax system keeps the totals its documents were saved with; no record
// says which system that was, so totals one of the systems makes of the lines are sound, and a
// total none of them makes is still found.
TEST_F(Checker, ADocumentKeepsTheTotalsOfTheTaxSystemItWasSavedUnder) {
    // Changes the setting straight in the setup file, as documents already stored must not be
    // touched by it. Returning true applies it to each setup record without a condition.
    auto company_system = [&](domain::TaxSystem system) {
        const std::string name(data::tax_system_name(system));
        damage<SetUpRecord>(data(), SETUP_DECL, [&](SetUpRecord& s) { s.DISPLAYTAXTYPE = name; return true; });
    };
    // Set before the invoice is posted, so that its totals are worked out under this system. The
    // rate on the invoice and the flag on its line are both given so that the document has GST to
    // carry.
    company_system(domain::TaxSystem::CanadianGstPst);
    InvoiceRecord d = invoice_of("C2");
    d.GSTTAXRATE = 0.07;
    std::vector<DescriptionRecord> lines{line("S1", 1, 10)};
    lines[0].GSTTAXABLE = 1;
    const int32_t saved = test_posting::post_invoice(d, lines);
    ASSERT_NE(saved, 0);
    // Only the setting changes from pass to pass; the invoice is not saved again. Its stored
    // totals therefore have to be accepted under three systems that did not make them.
    for (domain::TaxSystem later : {domain::TaxSystem::UnitedStates, domain::TaxSystem::European, domain::TaxSystem::Australia}) {
        company_system(later);
        EXPECT_EQ(describe(checking::check_folder(data())), "") << data::tax_system_name(later);
    }
    // One cent on the total alone, with the subtotal and tax left as they were. This shows that
    // accepting the totals of several systems does not amount to accepting whatever is stored.
    damage<InvoiceRecord>(data(), INVOICE_DECL, [saved](InvoiceRecord& r) { r.TOTALDUE += 0.01; return r.InvoiceNo == saved; });
    const auto found = checking::check_folder(data());
    EXPECT_NE(describe(found).find("invoice " + std::to_string(saved) + ": total "), std::string::npos) << describe(found);
}

// The back-order setting changed after a line was stored: the line keeps the charge it was stored
// with, under either setting, and an amount neither makes is still found.
TEST_F(Checker, ALineKeepsTheChargeOfTheBackOrderSettingItWasStoredUnder) {
    for (bool charged_first : {false, true}) {
        SCOPED_TRACE(charged_first ? "charged when recorded first" : "charged when delivered first");
        // The setting is written before posting, so it decides the charge the line is stored with.
        // The two passes cover a change in each direction.
        damage<SetUpRecord>(data(), SETUP_DECL, [&](SetUpRecord& s) { s.ADDBACKORDERPRICE = charged_first; return true; });
        InvoiceRecord d = invoice_of("C2");
        // Orders two more than are on hand, read from the file so that the line is short by 2
        // whatever S2 holds. With 3 on hand that is 5 units at 10: charged as delivered the line
        // is 30.00, charged as recorded it is 50.00.
        std::vector<DescriptionRecord> lines{line("S2", test_posting::stock_on_file("S2").AmountInStock + 2, 10)};
        const int32_t saved = test_posting::post_invoice(d, lines);
        ASSERT_NE(saved, 0);
        const auto stored = postings::sales::document_lines(saved);
        ASSERT_EQ(stored.size(), 1u);
        ASSERT_DOUBLE_EQ(stored[0].AMOUNTBACKORDERED, 2);
        // Turns the setting to the opposite of the one the line was stored under. The line is not
        // saved again, so its amount is now the one the other setting makes.
        damage<SetUpRecord>(data(), SETUP_DECL, [&](SetUpRecord& s) { s.ADDBACKORDERPRICE = !charged_first; return true; });
        EXPECT_EQ(describe(checking::check_folder(data())), "");
        // Ten more gives 40.00 or 60.00 depending on the pass, and neither is one of the two
        // charges possible, 30.00 and 50.00. An amount that happened to match the other setting
        // would be accepted and prove nothing.
        damage<DescriptionRecord>(data(), DESCRIPTION_DECL, [saved](DescriptionRecord& l) {
            l.AMOUNT += 10;  // neither setting's charge
            return l.InvoiceNo == saved;
        });
        const auto found = checking::check_folder(data());
        EXPECT_NE(describe(found).find("invoice " + std::to_string(saved) + " line "), std::string::npos) << describe(found);
        // Takes the ten off again so that the invoice is deleted with the amount it was posted
        // with. The delete returns its goods, and the next pass starts from the same stock as this
        // one.
        damage<DescriptionRecord>(data(), DESCRIPTION_DECL, [saved](DescriptionRecord& l) {
            l.AMOUNT -= 10;
            return l.InvoiceNo == saved;
        });
        ASSERT_FALSE(postings::sales::delete_document(saved, true));
    }
}

// The debug build's check after a posting: a fault is said once, when it first shows.
TEST_F(Checker, AfterAPostingEachNewFaultIsSaidOnce) {
    // Each capture ends when its text is read, so the second part starts one of its own. The first
    // part shows that a sound folder writes nothing at all to the error stream.
    testing::internal::CaptureStderr();
    checking::after_posting(data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    damage<CustomerRecord>(copy, CUSTOMER_DECL, [](CustomerRecord& c) { c.Balance += 0.01; return c.CustomerNo == "C1"; });
    testing::internal::CaptureStderr();
    // Called twice on the same damage with no change between. The second call finds the fault
    // again but has to stay quiet about it.
    checking::after_posting(copy);
    checking::after_posting(copy);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = ": customer C1: balance ";
    ASSERT_NE(said.find(line), std::string::npos) << said;
    // The first and the last place of the text are the same only when it occurs once. The line
    // after it uses rfind at position 0 as a test that the output starts with the prefix.
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
    EXPECT_EQ(said.rfind("folder check: ", 0), 0u) << said;
}

// A unit cost may carry more decimals than a cent (an average cost, a cost typed to a tenth of a
// cent): only what it makes, rounded, is money.
TEST_F(Checker, UnitCostsOfMoreDecimalsAreNoViolation) {
    damage<DescriptionRecord>(copy, DESCRIPTION_DECL, [](DescriptionRecord& l) { l.COST = 5.0004; return l.StockNo == "S1"; });
    damage<StockRecord>(copy, STOCK_DECL, [](StockRecord& s) { s.Cost = 3.14159; return true; });
    damage<PurDescriptionRecord>(copy, PURDESCRIPTION_DECL, [](PurDescriptionRecord& l) { l.COST = 3.0004; return true; });
    EXPECT_EQ(describe(check_folder(copy)), "");
}

// The check after every posting runs where the outermost transaction over data files commits: a
// payment saved in a transaction of its own, as the payment form saves it, names the damage
// planted before it, once; a transaction rolled back is not checked.
TEST_F(Checker, TheCheckAfterEachCommitNamesNewFaultsAndSkipsARollback) {
    // The switch is shared by the whole program, so its old value is kept and put back below;
    // otherwise later tests would run with the check turned on.
    const bool was = postings::checking_after_commits();
    postings::check_after_commits(true);
    // The damage is on C2 while the payments below are for C1, so the check has to look beyond the
    // customer being posted, and the payments don't alter the damaged balance.
    damage<CustomerRecord>(data(), CUSTOMER_DECL, [](CustomerRecord& c) { c.Balance += 0.01; return c.CustomerNo == "C2"; });

    // A write rolled back, in a transaction of its own thread.
    testing::internal::CaptureStderr();
    std::thread([&] {
        // The file is given a record of its own and the full path of the customer file, so the
        // write here does not go through the record buffer the postings share.
        CustomerRecord record{};
        rt::file::File f(CUSTOMER_DECL, &record);
        f.set_name((data() / invariants::detail::file_name(CUSTOMER_DECL)).string());
        rt::file::OPEN(f);
        // Starts the transaction, as the next line confirms. SET and NEXT then read the first
        // record, and the changed balance is written before the rollback, so there is a real write
        // to take back.
        rt::file::LOGOUT(1, {&f});
        EXPECT_TRUE(rt::file::in_transaction());
        rt::file::SET(f);
        rt::file::NEXT(f);
        record.Balance += 1;
        rt::file::PUT(f);
        rt::file::ROLLBACK();
        rt::file::CLOSE(f);
    }).join();
    // The planted damage was already on file during the rollback, so silence here means that no
    // check ran, not that there was nothing to find. The join above makes sure the thread is done
    // before the output is read.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    // Two separate commits on the same damaged folder: the first should name the fault and the
    // second say nothing new.
    ASSERT_TRUE(test_posting::post_payment(invoice, "C1", 5));
    ASSERT_TRUE(test_posting::post_payment(invoice, "C1", 1));
    const std::string said = testing::internal::GetCapturedStderr();
    // Put back before the assertions that follow, since a fatal one returns from the test at once
    // and would leave the switch on.
    postings::check_after_commits(was);
    const std::string line = ": customer C2: balance ";
    ASSERT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
    std::set<std::string> lines;
    size_t count = 0;
    // Cuts the output at each newline, putting every line in a set while counting them. The set
    // drops repeats, so the two numbers are equal only when no line came twice; three lines with
    // one repeated would give 2 against 3.
    for (size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1, ++count)
        lines.insert(said.substr(at, end - at));
    EXPECT_EQ(lines.size(), count) << said;  // each fault said once, though two commits followed it
}

// A folder that agrees with itself may still have lost what the clerk did.
TEST_F(Checker, TheModelsFiguresHoldTheFolder) {
    invariants::Expected model;
    // The expected figures are worked out by hand from the setup and not read from the folder, or
    // they would agree with whatever it holds. The total is 20 x 1.05 + 105 = 126.00, less 30.00
    // paid and 10.50 credited is 85.50, kept as 8550 cents.
    model.customer_balance["C1"] = domain::to_cents(rt::round_cents(20 * 1.05 + 105) - 30 - 10.5);
    model.on_hand["S1"] = 10 - 3 + 1;
    model.on_hand["S2"] = 3;
    model.on_order["S2"] = 2;
    model.serial_sold[{"SER", "A1"}] = true;
    model.serial_sold[{"SER", "B2"}] = false;
    // Money in the model is in whole cents, so 3000 is the 30.00 paid by C1 and 500 the 5.00 paid
    // to the vendor. The vendor is keyed in capitals although its name on file is not.
    model.received["C1"] = 3000;
    model.paid_out["ACME SUPPLY"] = 500;
    EXPECT_EQ(describe(check_folder(data(), model)), "");

    struct Case {
        const char* name;
        std::function<void(invariants::Expected&)> change;
        std::string found;
    };
    // Here the folder stays sound and the model is changed instead, so each message can only come
    // from comparing the two. A lost payment moves two figures: the clerk took 10.00 more and the
    // balance should be 10.00 lower. For S1 the model says 9 while the folder holds 8.
    const Case cases[] = {
        {"a payment the folder lost", [](auto& m) { m.customer_balance["C1"] -= 1000; m.received["C1"] += 1000; }, "the clerk"},
        {"stock counted twice", [](auto& m) { m.on_hand["S1"] += 1; }, "stock S1: on hand 8, the clerk's movements make it 9"},
        {"a serial the clerk sold", [](auto& m) { m.serial_sold[{"SER", "B2"}] = true; }, "B2 of SER: not marked sold"},
        {"a payment to the vendor", [](auto& m) { m.paid_out["ACME SUPPLY"] = 0; }, "the clerk paid out 0.00"},
        {"an item the clerk holds", [](auto& m) { m.on_hand["GONE"] = 2; }, "stock GONE: not on file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its own copy of the model, so one case doesn't carry into the next.
        // The search is written out again because expect_found checks the copied folder and takes
        // no model.
        invariants::Expected m = model;
        c.change(m);
        const auto found = check_folder(data(), m);
        bool named = false;
        for (const auto& v : found) named = named || v.find(c.found) != std::string::npos;
        EXPECT_TRUE(named) << describe(found);
    }
}

}  // namespace
}  // namespace invariants_test
