// The tagged invoice selection driven the way a person uses it: tags of invoices and of their
// customers, the purposes it is opened for, the rows it lists.
#include "tests/tables_sales/invoice_fixture.h"

#include <algorithm>

#include "data/globals/modes.h"
#include "data/tags/tag_files.h"
#include "platform/rt/strings.h"
#include "tables/sales/invoice_commands.h"
#include "tables/sales/select_invoices.h"

using namespace sales_test;
using namespace tables::sales;
using namespace postings::sales;
using rt::ui::headless::Driven;
using data::FileId;

namespace {

// Invoices tagged for printing carry their customers along; the e-mail run lists only customers
// with an address; Cancel leaves no tag behind.
TEST_F(InvoiceBrowse, TaggedInvoiceSelection) {
    int32_t a = invoice({"C1"}, false);
    int32_t b = invoice({"C2"}, false);
    int32_t q = invoice({"C2", 10, true}, false);
    auto open = [&](int code, const char* caption) {
        rt::START([code] { select_invoices(code); });
        return ui->wait_window(caption);
    };
    auto tags_now = [&] {
        std::vector<int32_t> out;
        for (int32_t n : {a, b, q})
            if (GETTAG_(tags::TagInvoices, n)) out.push_back(n);
        return out;
    };
    auto w = open(data::Startup::TaggedDocuments, "Select Invoices for Printing...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.column("?LIST", 3).size(), 2u);  // no quote on the invoice-number tab
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?TAGONE"));
    ASSERT_TRUE(ui->wait_for([&] { return w.column("?LIST", 1)[0] == "*"; }));
    EXPECT_EQ(GETTAGPOS_(tags::TagPosCustomers, "C1"), 1);
    ASSERT_TRUE(w.select_row("?LIST", 1));
    ASSERT_TRUE(w.press("?UNTAGONE"));
    ASSERT_TRUE(ui->wait_for([&] { return w.column("?LIST", 1)[0] == ""; }));
    EXPECT_EQ(GETTAGPOS_(tags::TagPosCustomers, "C1"), 0);
    ASSERT_TRUE(w.press("?TAGALL"));
    ASSERT_TRUE(ui->wait_for([&] { return w.column("?LIST", 1) == std::vector<std::string>{"*", "*"}; }));
    EXPECT_EQ(tags_now(), (std::vector<int32_t>{a, b}));
    ASSERT_TRUE(w.choose_tab("?TAB5"));
    EXPECT_EQ(w.headers("?LIST")[2], "Quote #");
    EXPECT_EQ(w.column("?LIST", 3).size(), 1u);
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(ui->wait_closed(w));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_TRUE(tags_now().empty());
    EXPECT_EQ(CNTTAGPOS_(tags::TagPosCustomers), 0);
    (void)q;

    w = open(data::Startup::EmailInvoices, "Select Invoices to Email...");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?PRINTBUTTON"), "Email");
    ASSERT_TRUE(w.choose_tab("?TAB1"));  // the quotes tab was the one left
    char text[16];
    std::snprintf(text, sizeof text, "%08d", a);
    EXPECT_EQ(w.column("?LIST", 3), std::vector<std::string>{text});  // only C1 has an address
    close(w);
}

// A customer keeps the tag that follows its invoices while any of them is tagged; a void invoice
// that still shows an amount owed is listed blue, not red.
TEST_F(InvoiceBrowse, TaggedSelectionKeepsTheCustomerWhileAnyOfItsInvoicesIsTagged) {
    const int32_t a = invoice({"C1"}, false), b = invoice({"C1"}, false), c = invoice({"C2"}, false);
    ASSERT_FALSE(void_invoice(c, rt::TODAY(), "boss"));
    setup([] { SET.REDLINEINVOICE = 1; });
    rt::START([] { select_invoices(data::Startup::TaggedDocuments); });
    auto w = ui->wait_window("Select Invoices for Printing...");
    ASSERT_TRUE(w);
    char text[16];
    auto row_of = [&](int32_t no) {
        std::snprintf(text, sizeof text, "%08d", no);
        const auto col = w.column("?LIST", 3);
        return int(std::find(col.begin(), col.end(), std::string(text)) - col.begin()) + 1;
    };
    const auto rows = w.rows("?LIST");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[size_t(row_of(a) - 1)][1].fg, rt::Color::Red);
    EXPECT_EQ(rows[size_t(row_of(c) - 1)][1].fg, rt::Color::Blue);
    for (int32_t no : {a, b}) {
        ASSERT_TRUE(w.select_row("?LIST", row_of(no)));
        ASSERT_TRUE(w.press("?TAGONE"));
    }
    ASSERT_TRUE(w.select_row("?LIST", row_of(a)));
    ASSERT_TRUE(w.press("?UNTAGONE"));
    EXPECT_EQ(GETTAG_(tags::TagInvoices, a), 0);
    EXPECT_EQ(GETTAGPOS_(tags::TagPosCustomers, "C1"), 1);  // b still holds it
    ASSERT_TRUE(w.select_row("?LIST", row_of(b)));
    ASSERT_TRUE(w.press("?UNTAGONE"));
    EXPECT_EQ(GETTAGPOS_(tags::TagPosCustomers, "C1"), 0);
    close(w);
}

}  // namespace
