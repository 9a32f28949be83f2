// The walks' coverage of the postings: the names the counter gives, the list the headers give,
// and the counts a walk leaves.
#include <gtest/gtest.h>

#include "tests/invariants/walk_firm.h"
#include "tests/support/posting_coverage.h"
#include "tests/support/source_tree.h"

namespace {

TEST(PostingCoverage, AFunctionIsNamedWithoutItsReturnTypeOrArguments) {
    const std::pair<const char*, const char*> cases[] = {
        {"postings::Failure postings::sales::save_document(InvoiceRecord&, bool, const InvoiceRecord*)",
         "postings::sales::save_document"},
        {"std::optional<abc::WriteFailure> postings::vendors::post_vendor(const std::string&, const "
         "postings::vendors::VendorPosting&, bool*)",
         "postings::vendors::post_vendor"},
        {"std::map<int, std::pair<int, int> > postings::x::f(std::function<bool(StockRecord&)>)", "postings::x::f"},
        {"postings::purchasing::ReceiptResult postings::purchasing::receive_rows(const std::vector<int>&, int, int)",
         "postings::purchasing::receive_rows"},
    };
    for (const auto& [given, name] : cases) EXPECT_EQ(postings::coverage::qualified_name(given), name) << given;
}

TEST(PostingCoverage, TheHeadersListEveryFunctionReturningAPostingsResult) {
    const auto declared = posting_coverage::declared_in(
        "namespace postings::things {\n"
        "struct SaveResult { Failure failure; };\n"
        "Failure store_thing(ThingRecord& t);\n"
        "SaveResult save_thing(ThingRecord& t,\n"
        "                      bool again);\n"
        "inline Failure post_thing_balance(double d) {\n"
        "double share_of(const ThingRecord& t);\n"
        "// Failure in_a_comment(int);\n"
        "abc::Failure reverse_thing(const ThingRecord& t);\n"
        "}  // namespace postings::things\n");
    EXPECT_EQ(declared, (std::vector<std::string>{"postings::things::store_thing", "postings::things::save_thing",
                                                  "postings::things::post_thing_balance",
                                                  "postings::things::reverse_thing"}));
    const auto all = posting_coverage::posting_functions(test_support::source_tree() / "postings");
    for (const char* f : {"postings::sales::save_document", "postings::credits::void_credit_memo",
                          "postings::bookkeeping::post_entry", "postings::purchasing::receive_rows"})
        EXPECT_TRUE(std::binary_search(all.begin(), all.end(), f)) << f;
}

// After a walk every function the counter names is one the headers declare (a mark in a helper,
// or a name the counter spells otherwise, would show at 0 in the table and here), and a frame's
// end is counted for the posting that ran it, written or refused.
class WalkCoverage : public invariants_test::WalkFirm {};

TEST_F(WalkCoverage, AWalksCountsNameDeclaredPostingsAndTheirFramesEnds) {
    postings::coverage::reset();
    const auto steps = walk::steps(5, 200);
    ASSERT_TRUE(walk::run(steps, data(), [this] { reset(5); }).ok);
    // A refusal: an invoice saved from a form that read it other than it is stored.
    std::thread([] {
        ACCESS_INVOICE->Open();
        rt::file::SET(INVOICE);
        const bool any = ACCESS_INVOICE->TryNext() == abc::Level::Benign;
        InvoiceRecord doc = INV;
        ACCESS_INVOICE->Close();
        ASSERT_TRUE(any);
        InvoiceRecord as_read = doc;
        as_read.TOTALDUE += 1;
        EXPECT_TRUE(postings::sales::save_document(doc, false, &as_read).failure);
    }).join();
    posting_coverage::Table t;
    posting_coverage::add(t, postings::coverage::counts());
    const auto all = posting_coverage::posting_functions(test_support::source_tree() / "postings");
    for (const auto& [name, c] : t)
        if (c.calls) {
            EXPECT_TRUE(std::binary_search(all.begin(), all.end(), name)) << name << " is not declared";
        }
    const auto& save = t.at("postings::sales::save_document");
    EXPECT_GT(save.calls, 0u);
    EXPECT_GT(save.written, 0u);
    EXPECT_GT(save.not_written, 0u);
    EXPECT_EQ(posting_coverage::unreached(t, {"postings::sales::save_document", "postings::nothing::never"}),
              std::vector<std::string>{"postings::nothing::never"});
    EXPECT_NE(posting_coverage::markdown(t, all).find("| `postings::bookkeeping::post_entry` | 0 |"), std::string::npos);
}

}  // namespace
