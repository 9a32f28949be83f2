// The key's order made by a walk in file order and a sort: the pages are those of the walk in
// the key's order, whether the rows fit in memory or go through temporary files.
#include <unistd.h>

#include <algorithm>
#include <random>

#include "reports/customerreports/balances.h"
#include "reports/listing/scan_readers.h"
#include "reports/listing/sorted_walk.h"
#include "tests/reports_customers/support.h"

namespace reports_test {
namespace {

using reports::listing::Listing;
using reports::listing::SortSpool;
using reports::listing::SpooledSort;

// Sorted items against a stable sort of the same items: keys with many equal ones (the value
// tells the order they came in), in memory, in a few runs and in more runs than one merge takes.
TEST(SpooledSortTest, GivesTheItemsInKeyOrderEqualKeysAsTheyCame) {
    std::mt19937 random(7);
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < 3000; ++i) {
        std::string key(size_t(random() % 12), 'a');
        for (char& c : key) c = char("ab\0\xff"[random() % 4]);
        items.push_back({key, std::to_string(i)});
    }
    auto expected = items;
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first < b.first; });
    const auto folder = std::filesystem::temp_directory_path() / ("sorted_walk_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const struct {
        size_t memory;
        bool spooled, many;
    } cases[] = {{size_t(1) << 24, false, false}, {20000, true, false}, {600, true, true}};
    for (const auto& c : cases) {
        SpooledSort sort(c.memory, folder);
        for (const auto& [k, v] : items) ASSERT_TRUE(sort.add(k, v)) << sort.fault();
        ASSERT_TRUE(sort.finish()) << sort.fault();
        std::vector<std::pair<std::string, std::string>> got;
        for (std::string_view k, v; sort.next(k, v);) got.push_back({std::string(k), std::string(v)});
        EXPECT_TRUE(sort.fault().empty()) << sort.fault();
        EXPECT_EQ(got, expected) << c.memory;
        EXPECT_EQ(sort.spooled_runs() > 0, c.spooled) << c.memory;
        EXPECT_EQ(sort.spooled_runs() > 64, c.many) << c.memory;  // merged in passes
        // Each file leaves the folder as it is made.
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << c.memory;
    }
    std::filesystem::remove_all(folder);
}

TEST(SpooledSortTest, AFolderThatCannotTakeTheFilesFailsWithWhy) {
    const auto missing = std::filesystem::temp_directory_path() / "sorted_walk_test_no_such_folder" / "below";
    SpooledSort sort(64, missing);
    bool added = true;
    for (int i = 0; i < 100 && added; ++i) added = sort.add(std::to_string(i), "a value of some length");
    EXPECT_FALSE(added);
    EXPECT_NE(sort.fault().find(missing.string()), std::string::npos) << sort.fault();
    EXPECT_NE(sort.fault().find("No such file"), std::string::npos) << sort.fault();
    std::string_view k, v;
    EXPECT_FALSE(sort.next(k, v));
}

// The aging over data/ledger.txt's invoices (the Balances fixture) with the sort forced
// through temporary files: the expected pages, unchanged.
TEST_F(Balances, TheAgingSpooledPrintsItsExpectedPages) {
    const auto folder = dir_ / "spool";
    std::filesystem::create_directories(folder);
    {
        SortSpool spool(1, folder);
        golden::expect_pages("tests/reports_customers/expected", "aging", aged(run("PRN:CUSTOMERINVOICEAGING")));
    }
    const auto stats = reports::listing::last_sorted_walk();
    EXPECT_EQ(stats.scanned, 14);
    EXPECT_EQ(stats.sorted, 9);  // the invoices that owe
    EXPECT_GT(stats.runs, 1u);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(Balances, TheAgingWhoseSortCannotWriteItsFilesPrintsNothingAndSaysWhy) {
    SortSpool spool(1, dir_ / "no such folder");
    expect_unsorted_refusal("PRN:CUSTOMERINVOICEAGING", "Prn:CustomerInvoiceAging");
}

// Invoices stored in the reverse of their numbers' order, names equal but for case, names that
// begin others, blank names, letters past ASCII, shared purchase order numbers: every order a
// key gives, ties included, must come out of the sort as the key's walk gives it.
class SortedOrders : public CustomerReports {
protected:
    void SetUp() override {
        CustomerReports::SetUp();
        const std::vector<std::vector<std::string>> names = {
            {"C1", "Abbott", "Ruth", ""},   {"C5", "abbott", "ruth", ""}, {"C6", "Abbott", "Ruthie", ""},
            {"C7", "Ab", "", ""},           {"C3", "", "", "Cobalt Ltd"}, {"C8", "\xc3\x89mile", "Zola", ""},
            {"C9", "Zed", "Amy", "Zed Co"}, {"C10", "ABBOTT", "Ruth", ""}, {"C2", "Baker", "Tom", "Baker & Sons"}};
        // The customers the ledger fixture lacks, on file as the customer form adds them.
        for (const auto& n : names)
            if (rt::blank(test_posting::customer_on_file(n[0]).CustomerNo))
                reports_fixture::store("CUSTOMER", {{"CustomerNo", n[0]}, {"LName", n[1]}, {"FName", n[2]},
                                                    {"Customer", n[2] + " " + n[1]}, {"Company", n[3]}});
        reports_fixture::count_parties();
        for (int no = 45; no >= 1; --no) {
            const auto& n = names[size_t(no) % names.size()];
            const double total = 10 + no;
            // A quote takes no payment.
            const bool quote = no % 11 == 0;
            const double paid = quote ? 0 : no % 3 == 0 ? total : no % 5 == 0 ? total / 2 : 0;
            reports_fixture::add_invoice({{"InvoiceNo", std::to_string(no)}, {"CustomerNo", n[0]}, {"LName", n[1]},
                                          {"FName", n[2]}, {"Customer", n[2] + " " + n[1]}, {"Company", n[3]},
                                          {"Date", iso(rt::TODAY() - (no * 37) % 150)}, {"AmountPaid", std::to_string(paid)},
                                          {"POnumber", "PO-" + std::to_string(no % 4)}, {"Quotes", quote ? "1" : "0"},
                                          {"VoidInvoice", no % 13 == 0 ? "1" : "0"}},
                                         {{{"ItemNo", "1"}, {"QUANTITY", "1"}, {"PRICE", std::to_string(total)}}});
        }
        reports_fixture::expect_checked("the invoices of the sorted orders");
    }
    // The pages of `l` walked in its key's order, sorted in memory, sorted through files, and
    // read by several threads and sorted through files.
    std::vector<std::vector<std::string>> four_ways(Listing l, bool sorts_rows = true) {
        std::vector<std::vector<std::string>> out;
        l.scan_and_sort = false;
        out.push_back(pages_of(l));
        l.scan_and_sort = true;
        out.push_back(pages_of(l));
        EXPECT_EQ(reports::listing::last_sorted_walk().runs, 0u);
        EXPECT_EQ(reports::listing::last_sorted_walk().threads, 0);
        {
            SortSpool spool(64);
            out.push_back(pages_of(l));
        }
        EXPECT_EQ(reports::listing::last_sorted_walk().runs > 2, sorts_rows);
        {
            SortSpool spool(64);
            reports::listing::ScanThreads threads(3, 0);
            out.push_back(pages_of(l));
        }
        EXPECT_EQ(reports::listing::last_sorted_walk().threads, 3);
        EXPECT_EQ(reports::listing::last_sorted_walk().scanned, 45);
        return out;
    }
    // A test listing of the invoices in the order of `key`.
    static Listing invoices_by(const char* key) {
        Listing l;
        l.procedure = "Prn:SortedOrderTest";
        l.title = "Invoices";
        l.primary = "INVOICE";
        l.files = {"INVOICE"};
        l.key = key;
        return l;
    }
    static void expect_the_walks_pages(const std::vector<std::vector<std::string>>& pages, const std::string& what = {}) {
        ASSERT_FALSE(pages[0].empty()) << what;
        for (size_t i = 1; i < pages.size(); ++i) EXPECT_EQ(pages[i], pages[0]) << what << ", way " << i;
    }
    std::vector<std::string> pages_of(const Listing& l) {
        Capture cap;
        reports::listing::run(l);
        EXPECT_EQ(cap.out.printed.size(), 1u) << l.key;
        return cap.out.printed.empty() ? std::vector<std::string>{} : cap.out.printed[0].pages;
    }
};

TEST_F(SortedOrders, TheAgingSortedPrintsTheKeysWalk) {
    const Listing& aging = *std::find_if(reports::balance_listings().begin(), reports::balance_listings().end(),
                                         [](const Listing& l) { return l.procedure == "Prn:CustomerInvoiceAging"; });
    ASSERT_TRUE(aging.scan_and_sort);
    const auto pages = four_ways(aging);
    const std::string walked = golden::join_pages(pages[0]);
    // Customers of one name but for its case take turns by invoice number.
    EXPECT_NE(walked.find("C5"), std::string::npos);
    EXPECT_NE(walked.find("C10"), std::string::npos);
    EXPECT_NE(walked.find("Report Totals:"), std::string::npos);
    expect_the_walks_pages(pages);
}

TEST_F(SortedOrders, EveryKeysOrderTiesIncludedComesOutOfTheSort) {
    using namespace reports::listing;
    for (const char* key : {"INV:POnumber_Key", "INV:POnumberR_Key", "INV:DateR_Key", "INV:CustomerName_Key",
                            "INV:CustomerNameR_Key", "INV:CompanyName_key"}) {
        Listing l = invoices_by(key);
        l.columns = {{.caption = "Invoice #", .width = 1000, .cell = {.field = "INV:InvoiceNo"}},
                     {.caption = "PO #", .width = 1000, .cell = {.field = "INV:POnumber"}},
                     {.caption = "Date", .width = 1000, .cell = {.field = "INV:Date", .picture = kDate}},
                     {.caption = "Name", .width = 1500, .cell = {.field = "INV:LName"}},
                     {.caption = "Company", .width = 1500, .cell = {.field = "INV:Company"}},
                     {.caption = "Owed", .width = 1000, .cell = {.field = "INV:AmountOwed", .picture = kMoney}, .sum = Sum::Shown}};
        l.print_when = [] { return INV.AmountOwed > 0; };
        l.uses = {"InvoiceNo", "POnumber", "Date", "LName", "Company", "AmountOwed"};
        l.totals = true;
        expect_the_walks_pages(four_ways(l), key);
    }
}

// A run whose rows all print nothing still ends with its totals, as the key's walk does.
TEST_F(SortedOrders, RowsThatPrintNothingStillMakeARunWithRows) {
    using namespace reports::listing;
    Listing l = invoices_by("INV:CustomerName_Key");
    l.columns = {{.caption = "Owed", .width = 1000, .cell = {.field = "INV:AmountOwed", .picture = kMoney}, .sum = Sum::Shown}};
    l.print_when = [] { return INV.AmountOwed > 1e9; };
    l.uses = {"AmountOwed"};
    l.totals = true;
    const auto pages = four_ways(l, false);
    EXPECT_NE(golden::join_pages(pages[0]).find("Report Totals:"), std::string::npos);
    expect_the_walks_pages(pages);
}

// Rows of a day sorted by another value, the file read by threads: the key's walk, each day's
// rows by the value, ties by the key.
TEST_F(SortedOrders, AnOrderWithinTheKeysRunsComesOutOfTheSort) {
    using namespace reports::listing;
    Listing l = invoices_by("INV:CustomerName_Key");
    l.columns = {{.caption = "Invoice #", .width = 1000, .cell = {.field = "INV:InvoiceNo"}},
                 {.caption = "PO #", .width = 1000, .cell = {.field = "INV:POnumber"}},
                 {.caption = "Name", .width = 1500, .cell = {.field = "INV:LName"}}};
    l.groups = {{.field = "INV:LName", .footer = "Count:"}};
    l.sort_within = SortWithin{.run = [] { return Value(rt::UPPER(rt::CLIP(INV.LName))); },
                               .order = [] { return Value(rt::CLIP(INV.POnumber)); },
                               .key_parts = 1};
    l.uses = {"InvoiceNo", "POnumber", "LName", "FName"};
    const auto pages = four_ways(l);
    const std::string walked = golden::join_pages(pages[0]);
    // Within a name the orders' numbers rise; the invoice numbers do not.
    EXPECT_LT(walked.find("PO-0"), walked.find("PO-3"));
    expect_the_walks_pages(pages);
}

// A file dialog may change the working folder while a report runs: the readers read the file
// the report opened.
TEST_F(SortedOrders, ReadersReadTheOpenFileWhateverTheWorkingFolderBecame) {
    rt::file::OPEN(INVOICE, rt::file::mode::ReadOnly | rt::file::mode::DenyNone);
    ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    const reports::listing::RecordBytes bytes({&(*INVOICE.decl().fields)[0]});
    int rows = 0, error = 0;
    {
        reports::listing::ScanReaders readers(INVOICE, bytes, 3);
        rt::file::Position pos;
        for (std::string_view row; readers.next(pos, row);) ++rows;
        error = readers.error();
    }
    std::filesystem::current_path(here);
    rt::file::CLOSE(INVOICE);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(rows, 45);
}

// A reader that cannot open the file fails the read with the file's error, for the walk to warn.
TEST_F(SortedOrders, AReaderThatCannotOpenTheFileSaysSo) {
    rt::file::OPEN(INVOICE, rt::file::mode::ReadOnly | rt::file::mode::DenyNone);
    ASSERT_EQ(rt::ERRORCODE(), 0) << rt::ERROR();
    const std::string path = INVOICE.open_path(), moved = path + ".moved";
    std::filesystem::rename(path, moved);
    std::vector<const rt::file::FieldDecl*> fields;
    for (const auto& f : *INVOICE.decl().fields) fields.push_back(&f);
    const reports::listing::RecordBytes bytes(fields);
    int error = 0;
    {
        reports::listing::ScanReaders readers(INVOICE, bytes, 2);
        rt::file::Position pos;
        std::string_view row;
        while (readers.next(pos, row)) {}
        error = readers.error();
    }
    std::filesystem::rename(moved, path);
    rt::file::CLOSE(INVOICE);
    EXPECT_EQ(error, rt::err::FileNotFound);
}

}  // namespace
}  // namespace reports_test
