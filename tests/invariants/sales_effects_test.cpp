// Invoices and quotes posted as the difference of their whole effects: a change no single case
// foresaw (the quote box after lines were entered, the customer of a saved invoice, a payment then
// the quote box, a serial number another sale holds) leaves stock, serial numbers, ledger and
// balances as the document now stands, or is refused with nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dictionary/serials.h"
#include "platform/rt/date.h"
#include "platform/rt/strings.h"
#include "postings/sales_effects.h"
#include "tables/sales/invoice_commands.h"
#include "tests/invariants/shop.h"

namespace invariants_test {
namespace {

using invariants::check_folder;
using invariants::describe;

class SalesEffects : public Shop {
protected:
    static double on_hand(const std::string& no) { return test_posting::stock_on_file(no).AmountInStock; }
    static double balance(const std::string& no) { return test_posting::customer_on_file(no).Balance; }
    // The invoice a serial number of SER is sold to (0: in stock).
    static int32_t holder(const std::string& serial) {
        const SerialNoRecord n = serial_on_file("SER", serial);
        return n.COUNTER == 0 ? n.INVOICENO : 0;
    }
    static DescriptionRecord serial_line(const std::string& serial) {
        DescriptionRecord l = line("SER", 1, 120);
        data::serials::hold(l, {serial});
        return l;
    }
    // A new document as its form holds it: the number reserved, dated, its lines stored under the
    // form's status (the stored record stays reserved until the save).
    InvoiceRecord open_new(bool quote, std::vector<DescriptionRecord>& lines, const std::string& customer = "C1") {
        InvoiceRecord d = invoice_of(customer, quote);
        d.InvoiceNo = test_posting::reserve_invoice();
        d.Date = rt::TODAY();
        d.Month = rt::MONTH(d.Date);
        d.Year = rt::YEAR(d.Date);
        d.DISPLAYREBILLCYCLE = "None";
        for (auto& l : lines) {
            l.InvoiceNo = d.InvoiceNo;
            l.Date = d.Date;
            l.CustomerNo = customer;
        }
        test_posting::make_invoice(d, lines, test_posting::setup_on_file(), test_posting::customer_on_file(customer));
        for (auto& l : lines) EXPECT_FALSE(postings::sales::store_line(l, quote, &d));
        return d;
    }
    static void save(InvoiceRecord& d) {
        test_posting::total_stored(d);
        const auto r = postings::sales::save_document(d);
        ASSERT_FALSE(r.failure) << r.failure->text;
    }
};

// The quote box ticked or cleared after the lines were entered, then a line changed or deleted:
// each line holds stock and its serial number exactly while the document is an invoice.
TEST_F(SalesEffects, TheQuoteBoxAfterTheLinesLeavesStockAndSerialsAsTheDocumentStands) {
    const struct {
        bool from_quote;
        bool delete_line;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from_quote ? "quote to invoice" : "invoice to quote") +
                     (c.delete_line ? ", a line deleted" : ", a line changed"));
        const double s1 = on_hand("S1"), ser = on_hand("SER");
        std::vector<DescriptionRecord> lines{line("S1", 2, 10), serial_line("B2")};
        InvoiceRecord d = open_new(c.from_quote, lines);
        const bool quote = !c.from_quote;
        d.Quotes = quote;
        DescriptionRecord changed = lines[0];
        if (c.delete_line) {
            ASSERT_FALSE(postings::sales::delete_line(changed.RECORDNO, quote));
        } else {
            changed.QUANTITY = 3;
            domain::compute_line(changed, domain::line_rules(test_posting::setup_on_file(), d,
                                                             test_posting::customer_on_file("C1")));
            ASSERT_FALSE(postings::sales::store_line(changed, quote, &d));
        }
        save(d);
        const double s1_sold = quote || c.delete_line ? 0 : 3;
        EXPECT_DOUBLE_EQ(on_hand("S1"), s1 - s1_sold);
        EXPECT_DOUBLE_EQ(on_hand("SER"), ser - (quote ? 0 : 1));
        EXPECT_EQ(holder("B2"), quote ? 0 : d.InvoiceNo);
        EXPECT_EQ(describe(check_folder(data())), "");
        ASSERT_FALSE(postings::sales::delete_document(d.InvoiceNo));
    }
}

// The customer of a saved invoice changed: its lines follow it (the back-order run bills the
// customer who now has the goods), and a customer credit it spends is the new customer's to
// spend or the change is refused.
TEST_F(SalesEffects, TheCustomerOfASavedInvoiceChangedTakesItsLinesAndItsCredit) {
    std::vector<DescriptionRecord> lines{line("S1", 2, 10), line("S2", 1, 10)};
    InvoiceRecord d = invoice_of("C1");
    const int32_t no = test_posting::post_invoice(d, lines);
    ASSERT_NE(no, 0);
    d.CustomerNo = "C2";
    save(d);
    for (const auto& l : postings::sales::document_lines(no)) EXPECT_EQ(rt::CLIP(l.CustomerNo), "C2");
    EXPECT_NEAR(balance("C1"), 0, 1e-9);
    EXPECT_NEAR(balance("C2"), d.TOTALDUE, 1e-9);
    EXPECT_EQ(describe(check_folder(data())), "");

    // The goods S2 owes came in: C2's back-order run delivers them, C1's finds nothing.
    ASSERT_TRUE(test_posting::change_line(no, lines[0].RECORDNO, [](DescriptionRecord&) {}));
    ASSERT_TRUE(test_posting::count_item("S2", test_posting::stock_on_file("S2").AmountInStock + 5));
    EXPECT_EQ(test_posting::run_back_orders("C1"), 0);
    const int32_t delivered = test_posting::run_back_orders("C2");
    EXPECT_NE(delivered, 0);
    EXPECT_EQ(rt::CLIP(test_posting::invoice_on_file(delivered).CustomerNo), "C2");

    // C1 holds a credit of 30.00 and a new invoice spends it; moved to C2, who holds none, the
    // save is refused and C1's credit stays spent once.
    ASSERT_TRUE(test_posting::post_payment(0, "C1", 30));
    std::vector<DescriptionRecord> more{line("S1", 1, 40)};
    InvoiceRecord e = invoice_of("C1");
    e.USECUSTOMERCREDIT = 1;
    e.AMOUNTCUSTOMERCREDIT = 30;
    e.AmountPaid = 30;
    ASSERT_NE(test_posting::post_invoice(e, more), 0);
    const double c1 = balance("C1"), c2 = balance("C2");
    EXPECT_NEAR(c1, e.TOTALDUE - 30, 1e-9);
    InvoiceRecord moved = e;
    moved.CustomerNo = "C2";
    const auto r = postings::sales::save_document(moved);
    ASSERT_TRUE(r.failure);
    EXPECT_NE(r.failure->text.find("C2"), std::string::npos) << r.failure->text;
    EXPECT_NE(r.failure->text.find(std::to_string(e.InvoiceNo)), std::string::npos) << r.failure->text;
    EXPECT_NEAR(balance("C1"), c1, 1e-9);
    EXPECT_NEAR(balance("C2"), c2, 1e-9);
    EXPECT_EQ(rt::CLIP(test_posting::invoice_on_file(e.InvoiceNo).CustomerNo), "C1");
    EXPECT_EQ(describe(check_folder(data())), "");

    // Made recurring, the run's renewal is C2's, its lines too.
    InvoiceRecord recurring = test_posting::invoice_on_file(no);
    recurring.REBILL = 1;
    recurring.DISPLAYREBILLCYCLE = "Weekly";
    save(recurring);
    int32_t renewed = 0;
    ASSERT_FALSE(postings::sales::renew_invoice(no, rt::TODAY(), renewed));
    ASSERT_NE(renewed, 0);
    EXPECT_EQ(rt::CLIP(test_posting::invoice_on_file(renewed).CustomerNo), "C2");
    for (const auto& l : postings::sales::document_lines(renewed)) EXPECT_EQ(rt::CLIP(l.CustomerNo), "C2");
    EXPECT_EQ(describe(check_folder(data())), "");
}

// The payments recorded against a saved invoice follow it to its new customer: both balances
// as if the invoice and its payments had been the new customer's from the start.
TEST_F(SalesEffects, ThePaymentsOfAnInvoiceFollowItToItsNewCustomer) {
    const double c1 = balance("C1"), c2 = balance("C2");
    std::vector<DescriptionRecord> lines{line("S1", 2, 10)};
    InvoiceRecord d = invoice_of("C1");
    const int32_t no = test_posting::post_invoice(d, lines);
    ASSERT_NE(no, 0);
    ASSERT_TRUE(test_posting::post_payment(no, "C1", 15));
    ASSERT_TRUE(test_posting::post_payment(no, "C1", 2.5));
    InvoiceRecord moved = test_posting::invoice_on_file(no);
    const double owed = moved.TOTALDUE - 17.5;
    moved.CustomerNo = "C2";
    save(moved);
    ASSERT_EQ(ACCESS_FINANCE->Open(), abc::Level::Benign);
    const auto rows = postings::sales::ledger_rows(no).rows;
    ACCESS_FINANCE->Close();
    EXPECT_EQ(rows.size(), 3u);
    for (const auto& r : rows) EXPECT_EQ(rt::CLIP(r.CustomerNo), "C2") << r.RECORDNO;
    EXPECT_NEAR(balance("C1"), c1, 1e-9);
    EXPECT_NEAR(balance("C2"), c2 + owed, 1e-9);
    EXPECT_NEAR(test_posting::invoice_on_file(no).AmountPaid, 17.5, 1e-9);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// An invoice a credit memo was written against keeps its customer: the memo's credit and the
// goods it took back are that customer's. The change is refused naming the memo, whatever the
// memo's kind or state, and nothing is written; the memo's customer stays its invoice's.
TEST_F(SalesEffects, TheCustomerOfACreditedInvoiceCannotBeChanged) {
    struct Case {
        const char* name;
        const char* terms;
        bool voided;
    };
    for (const Case& c : {Case{"to the account", postings::credits::kCreditToAccount, false},
                          Case{"cash refund", postings::credits::kCash, false},
                          Case{"void memo", postings::credits::kCreditToAccount, true}}) {
        SCOPED_TRACE(c.name);
        std::vector<DescriptionRecord> lines{line("S1", 2, 10)};
        InvoiceRecord d = invoice_of("C2");
        const int32_t no = test_posting::post_invoice(d, lines);
        ASSERT_NE(no, 0);
        CreditRecord m = memo_of("C2", no);
        m.DISPLAYPAYMENTTERMS = c.terms;
        std::vector<CrscriptionRecord> ml{memo_line("S1", 1, 10, true)};
        const int32_t memo = test_posting::post_memo(m, ml);
        ASSERT_NE(memo, 0);
        if (c.voided) {
            ASSERT_FALSE(postings::credits::void_credit_memo(memo, rt::TODAY(), "boss"));
        }
        const InvoiceRecord stored = test_posting::invoice_on_file(no);
        const double c2 = balance("C2"), c3 = balance("C3"), s1 = on_hand("S1");

        InvoiceRecord moved = stored;
        moved.CustomerNo = "C3";
        const auto r = postings::sales::save_document(moved);
        ASSERT_TRUE(r.failure);
        EXPECT_NE(r.failure->text.find("Credit memo " + std::to_string(memo)), std::string::npos) << r.failure->text;
        EXPECT_NE(r.failure->text.find(std::to_string(no)), std::string::npos) << r.failure->text;
        EXPECT_TRUE(test_posting::invoice_on_file(no) == stored);
        for (const auto& l : postings::sales::document_lines(no)) EXPECT_EQ(rt::CLIP(l.CustomerNo), "C2");
        EXPECT_NEAR(balance("C2"), c2, 1e-9);
        EXPECT_NEAR(balance("C3"), c3, 1e-9);
        EXPECT_DOUBLE_EQ(on_hand("S1"), s1);
        EXPECT_EQ(describe(check_folder(data())), "");

        // Any other change of it is still saved.
        InvoiceRecord noted = stored;
        noted.POnumber = "PO-7";
        save(noted);
        EXPECT_EQ(rt::CLIP(test_posting::invoice_on_file(no).POnumber), "PO-7");
        EXPECT_EQ(describe(check_folder(data())), "");
    }
}

// A document with a payment recorded against it cannot become a quote: a quote holds no payment.
// The new invoice is paid through its Payment button (which saves it), then saved as a quote.
TEST_F(SalesEffects, APaidInvoiceCannotBeSavedAsAQuote) {
    std::vector<DescriptionRecord> lines{line("S1", 2, 10), serial_line("C3")};
    InvoiceRecord d = open_new(false, lines);
    save(d);
    ASSERT_TRUE(test_posting::post_payment(d.InvoiceNo, "C1", 15));
    const InvoiceRecord paid = test_posting::invoice_on_file(d.InvoiceNo);
    const double s1 = on_hand("S1"), c1 = balance("C1");
    InvoiceRecord q = paid;
    q.Quotes = 1;
    const auto r = postings::sales::save_document(q);
    ASSERT_TRUE(r.failure);
    EXPECT_NE(r.failure->text.find(std::to_string(d.InvoiceNo)), std::string::npos) << r.failure->text;
    EXPECT_TRUE(test_posting::invoice_on_file(d.InvoiceNo) == paid);
    EXPECT_DOUBLE_EQ(on_hand("S1"), s1);
    EXPECT_NEAR(balance("C1"), c1, 1e-9);
    EXPECT_EQ(holder("C3"), d.InvoiceNo);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// A serial number another document holds is not sold again: a quote holding it made an invoice,
// or a new line naming it, is refused with the number and its invoice named, nothing written.
TEST_F(SalesEffects, ASerialNumberSoldIsNotSoldAgain) {
    std::vector<DescriptionRecord> first{serial_line("A1")};
    InvoiceRecord sold = invoice_of("C1");
    ASSERT_NE(test_posting::post_invoice(sold, first), 0);
    std::vector<DescriptionRecord> quoted{serial_line("A1")};
    InvoiceRecord q = invoice_of("C2", true);
    ASSERT_NE(test_posting::post_invoice(q, quoted), 0);
    const double ser = on_hand("SER");
    const int32_t in_stock = test_posting::stock_on_file("SER").SerialNoInStock;

    InvoiceRecord made = q;
    made.Quotes = 0;
    const auto r = postings::sales::save_document(made);
    ASSERT_TRUE(r.failure);
    EXPECT_NE(r.failure->text.find("A1"), std::string::npos) << r.failure->text;
    EXPECT_NE(r.failure->text.find(std::to_string(sold.InvoiceNo)), std::string::npos) << r.failure->text;
    EXPECT_TRUE(test_posting::invoice_on_file(q.InvoiceNo).Quotes);

    std::vector<DescriptionRecord> again{serial_line("A1")};
    InvoiceRecord other = invoice_of("C2");
    EXPECT_EQ(test_posting::post_invoice(other, again), 0);

    EXPECT_EQ(holder("A1"), sold.InvoiceNo);
    EXPECT_DOUBLE_EQ(on_hand("SER"), ser);
    EXPECT_EQ(test_posting::stock_on_file("SER").SerialNoInStock, in_stock);
    EXPECT_EQ(describe(check_folder(data())), "");
}

// An invoice deleted without its goods back leaves its serial numbers sold, to no invoice: the
// next new invoice, which takes the deleted number again, holds none of them.
TEST_F(SalesEffects, ASerialNumberOfAnInvoiceDeletedWithItsGoodsGoneIsHeldByNoLaterInvoice) {
    std::vector<DescriptionRecord> lines{serial_line("B2")};
    InvoiceRecord d = invoice_of("C1");
    const int32_t no = test_posting::post_invoice(d, lines);
    ASSERT_NE(no, 0);
    ASSERT_FALSE(tables::sales::delete_invoice(no, false));
    EXPECT_EQ(holder("B2"), 0);
    std::vector<DescriptionRecord> other{line("S1", 1, 10)};
    InvoiceRecord next = invoice_of("C2");
    const int32_t again = test_posting::post_invoice(next, other);
    ASSERT_NE(again, 0);
    EXPECT_EQ(describe(check_folder(data())), "");
    EXPECT_FALSE(postings::sales::void_document(again, rt::TODAY(), "boss"));
    EXPECT_EQ(describe(check_folder(data())), "");
}

// A void keeps what a part-paid invoice owes by the one rule: its total less what it holds as paid.
TEST_F(SalesEffects, AVoidedPartPaidInvoiceOwesItsTotalLessWhatItHoldsPaid) {
    std::vector<DescriptionRecord> lines{line("S1", 1, 100)};
    InvoiceRecord d = invoice_of("C1");
    const int32_t no = test_posting::post_invoice(d, lines);
    ASSERT_NE(no, 0);
    ASSERT_TRUE(test_posting::post_payment(no, "C1", 25));
    ASSERT_FALSE(postings::sales::void_document(no, rt::TODAY(), "boss"));
    const InvoiceRecord v = test_posting::invoice_on_file(no);
    EXPECT_DOUBLE_EQ(v.AmountPaid, 0);
    EXPECT_DOUBLE_EQ(v.AmountOwed, v.TOTALDUE - v.AmountPaid);
    EXPECT_EQ(describe(check_folder(data())), "");
}

}  // namespace
}  // namespace invariants_test
