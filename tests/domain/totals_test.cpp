// Which running totals a document counts in and what it adds; pictures wide enough for them.
#include <gtest/gtest.h>

#include "data/dictionary/totals.h"
#include "domain/pictures.h"
#include "domain/totals.h"

using namespace domain;

namespace {

std::vector<std::pair<int, bool>> flat(const std::vector<Counted>& v) {
    std::vector<std::pair<int, bool>> out;
    for (const Counted& c : v) out.emplace_back(c.record, c.priced);
    return out;
}

TEST(RunningTotals, ADocumentCountsWhereItsFieldsSay) {
    InvoiceRecord inv{};
    inv.CustomerNo = "C1", inv.LName = "Abbott", inv.COST = 7, inv.TOTALDISCOUNT = 90, inv.TOTALDUE = 99.5;
    using P = std::vector<std::pair<int, bool>>;
    EXPECT_EQ(flat(invoice_records(inv)), (P{{totals::Invoices, true}, {totals::InvoicesWithCustomerNo, true},
                                              {totals::InvoicesWithLastName, true}}));
    inv.VoidInvoice = 1;  // counted without its amounts
    EXPECT_EQ(flat(invoice_records(inv)), (P{{totals::Invoices, false}, {totals::InvoicesWithCustomerNo, false},
                                              {totals::InvoicesWithLastName, false}}));
    inv.VoidInvoice = 0, inv.Quotes = 1;
    EXPECT_EQ(flat(invoice_records(inv)), (P{{totals::Quotes, true}}));
    const TotalInvRecord a = invoice_amounts(inv);
    EXPECT_EQ(a.DISCOUNT, 90);  // the subtotal after discount, as the invoice stores it
    EXPECT_EQ(a.COD, 7);        // the cost, as the invoice lists keep it

    CreditRecord memo{};
    memo.Company = "Maple";
    EXPECT_EQ(flat(memo_records(memo)),
              (P{{totals::CreditMemos, true}, {totals::CreditMemosWithCustomerNo, false},
                 {totals::CreditMemosWithLastName, false}, {totals::CreditMemosWithCompany, true},
                 {totals::CreditMemosWithSalesman, false}}));
    memo.VoidCreditMemo = 1;
    EXPECT_FALSE(memo_records(memo)[0].priced);

    TotalInvRecord t{};
    for (int i = 0; i < 10; ++i) add_amounts(t, TotalInvRecord{.TOTALDUE = 0.1});
    add_amounts(t, TotalInvRecord{.TOTALDUE = 0.3}, -1);
    EXPECT_EQ(t.TOTALDUE, 0.7);
}

TEST(Pictures, HoldTheLargestAmountTheyShow) {
    struct Case {
        const char* picture;
        Reach reach;
        const char* wide;
    };
    const Case cases[] = {
        {"@n-12.2", Reach::Document, "@n-14.2"},
        {"@n-13.5", Reach::Year, "@n-21.5"},
        {"@n~$~-15.2", Reach::Year, "@n~$~-19.2"},  // the currency counts in the width
        {"@n$-12.2", Reach::Year, "@n$-19.2"},
        {"@n-~EUR~12.2", Reach::Document, "@n-~EUR~17.2"},
        {"@n-20.2", Reach::Year, "@n-20.2"},  // wide enough already
        {"@s20", Reach::Year, "@s20"},        // not a number picture
    };
    for (const Case& c : cases) EXPECT_EQ(amount_picture(c.picture, c.reach), c.wide) << c.picture;
    EXPECT_EQ(picture_width("@n-21.5"), 21);
}

}  // namespace
