// A credit memo names only an invoice on file: whatever a clerk does to the memo's invoice number
// or to the invoice it names, deleting that invoice afterwards leaves no memo naming it.
#include <gtest/gtest.h>

#include "platform/rt/error.h"
#include "tables/sales/invoice_commands.h"
#include "tests/invariants/shop.h"

namespace invariants_test {
namespace {

using invariants::check_folder;
using invariants::describe;

enum class Target { Quote, VoidInvoice, InvoiceMadeQuote };

class MemoInvoice : public Shop, public ::testing::WithParamInterface<Target> {
protected:
    // An invoice (or quote) of C1 selling one S1, as the invoice form saves it.
    static int32_t sale(bool quote) {
        InvoiceRecord d = invoice_of("C1", quote);
        std::vector<DescriptionRecord> l{line("S1", 1, 20)};
        return test_posting::post_invoice(d, l);
    }
};

// A memo of C1 is made to name a quote or a void invoice (its invoice number typed on the saved
// memo), or credits a live invoice that is then saved as a quote; then that invoice is deleted as
// the invoice browse does. A step the postings refuse names what stands in the way and writes
// nothing; whatever is refused, the folder stays sound and no memo names the deleted invoice.
TEST_P(MemoInvoice, NoMemoNamesAnInvoiceDeletedAfterTheMemoWasTurnedToIt) {
    const Target t = GetParam();
    const int32_t target = sale(t == Target::Quote);
    ASSERT_NE(target, 0) << rt::ERROR();
    if (t == Target::VoidInvoice) {
        ASSERT_FALSE(tables::sales::void_invoice(target, rt::TODAY(), "boss", nullptr));
    }
    const bool credits_it = t == Target::InvoiceMadeQuote;
    CreditRecord m = memo_of("C1", credits_it ? target : 0);
    std::vector<CrscriptionRecord> ml{memo_line("S1", 1, 10, false)};
    const int32_t memo = test_posting::post_memo(m, ml);
    ASSERT_NE(memo, 0);
    ASSERT_EQ(describe(check_folder(data())), "");
    if (!credits_it) {
        const CreditRecord as_saved = m;
        m.INVOICENO = target;
        const auto refused = postings::credits::save_credit_memo(m, "boss", &as_saved);
        EXPECT_TRUE(refused) << "a memo saved naming invoice " << target;
        if (refused) {
            EXPECT_NE(refused->text.find("Invoice " + std::to_string(target)), std::string::npos) << refused->text;
        }
    } else {
        InvoiceRecord d = test_posting::invoice_on_file(target);
        d.Quotes = 1;
        const auto r = postings::sales::save_document(d);
        EXPECT_TRUE(r.failure) << "invoice " << target << " made a quote beside credit memo " << memo;
        if (r.failure) {
            EXPECT_NE(r.failure->text.find("Credit memo " + std::to_string(memo)), std::string::npos)
                << r.failure->text;
        }
    }
    EXPECT_EQ(describe(check_folder(data())), "");
    ASSERT_FALSE(tables::sales::delete_invoice(target, true, nullptr));
    EXPECT_EQ(describe(check_folder(data())), "");
}

INSTANTIATE_TEST_SUITE_P(Targets, MemoInvoice,
                         ::testing::Values(Target::Quote, Target::VoidInvoice, Target::InvoiceMadeQuote),
                         [](const auto& info) {
                             switch (info.param) {
                             case Target::Quote: return "AQuote";
                             case Target::VoidInvoice: return "AVoidInvoice";
                             default: return "ACreditedInvoiceMadeAQuote";
                             }
                         });

// A folder an earlier version left with a memo naming a quote: deleting the quote is refused
// naming the memo, and nothing goes; once the memo names no invoice, the quote is deleted.
class MemoLeftNamingAQuote : public Shop {};

TEST_F(MemoLeftNamingAQuote, TheQuoteIsNotDeletedUntilTheMemoLetsGo) {
    InvoiceRecord d = invoice_of("C1", true);
    std::vector<DescriptionRecord> l{line("S1", 1, 20)};
    const int32_t quote = test_posting::post_invoice(d, l);
    ASSERT_NE(quote, 0);
    CreditRecord m = memo_of("C1", 0);
    std::vector<CrscriptionRecord> ml{memo_line("S1", 1, 10, false)};
    const int32_t memo = test_posting::post_memo(m, ml);
    ASSERT_NE(memo, 0);
    ASSERT_EQ(ACCESS_CREDIT->Open(), abc::Level::Benign);
    CRE = {};
    CRE.CreditMemoNo = memo;
    ASSERT_EQ(ACCESS_CREDIT->Fetch(CRE_CreditMemoNo_Key), abc::Level::Benign);
    CRE.INVOICENO = quote;
    ASSERT_EQ(ACCESS_CREDIT->Update(), abc::Level::Benign);
    const CreditRecord as_left = CRE;
    ACCESS_CREDIT->Close();

    const auto refused = tables::sales::delete_invoice(quote, true, nullptr);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->text.find("Credit memo " + std::to_string(memo)), std::string::npos) << refused->text;
    EXPECT_EQ(test_posting::invoice_on_file(quote).InvoiceNo, quote);
    EXPECT_EQ(postings::sales::document_lines(quote).size(), 1u);

    m = as_left;
    m.INVOICENO = 0;
    ASSERT_FALSE(postings::credits::save_credit_memo(m, "boss", &as_left));
    ASSERT_FALSE(tables::sales::delete_invoice(quote, true, nullptr));
    EXPECT_EQ(describe(check_folder(data())), "");
}

}  // namespace
}  // namespace invariants_test
