// The stock listings, run headless over the fixture data/stock.txt; every member's pages are
// compared with expected/<member>.txt.
#include <map>
#include <optional>
#include <set>

#include "data/tags/tag_files.h"
#include "reports/inventoryreports/stock_listings.h"
#include "reports/listing/sorted_walk.h"
#include "tests/reports_inventory/stock_support.h"

namespace reports_test {
namespace {

using StockListingsTest = StockFixture;

// The members the best-seller pass starts, by the mode it is given.
const std::map<std::string, uint8_t> kPassModes = {{"PRN:INVENTORYBESTSELLER", 54},
                                                   {"PRN:INVENTORYBESTSELLERSTOCKNO", 53},
                                                   {"PRN:INVENTORYBESTSELLERVENDOR", 45}};

TEST_F(StockListingsTest, EachMemberPrintsItsExpectedPages) {
    GLO.STOCKNO = "A100";
    GLO.VENDORNAME = "bolt supply";  // letter case aside
    SETTAGPOS_(tags::TagPosVendors, "Bolt Supply");
    for (const auto& l : reports::stock_listings()) {
        SCOPED_TRACE(l.procedure);
        const std::string name = rt::UPPER(l.procedure);
        std::vector<std::string> pages;
        if (auto pass = kPassModes.find(name); pass != kPassModes.end()) {
            SETTAGPOS_(tags::TagPosVendors, "Bolt Supply");
            GLO.STARTUP = pass->second;
            pages = run_dated("WIN:BESTSELLER");
        } else if (l.prompt != reports::listing::Prompt::None) {
            pages = run_dated(name);
        } else {
            SETTAGPOS_(tags::TagPosVendors, "Bolt Supply");
            GLO.STARTUP = 41;
            pages = run_pages(name);
        }
        golden::expect_pages("tests/reports_inventory/expected", rt::LOWER(l.procedure.substr(4)), pages);
        EXPECT_TRUE(GLO.QBEFILTER.empty());
    }
}

// The on-hand listings sort the file's rows: by reader threads where the machine has threads
// to spare, on the listing's thread otherwise; the pages are the same either way.
TEST_F(StockListingsTest, OnHandPagesAreTheSameReadAheadOrWalkedHere) {
    for (const char* name : {"PRN:INVENTORYONHANDCATEGORY", "PRN:INVENTORYONHANDMANUFACTURER", "PRN:INVENTORYONHANDDESCRIPTION",
                             "PRN:INVENTORYLIST"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> pages[2];
        for (int threads : {1, 3}) {
            reports::listing::ScanThreads walk(threads, 0);
            GLO.STARTUP = 41;
            pages[threads > 1] = run_pages(name);
        }
        EXPECT_FALSE(pages[0].empty());
        EXPECT_EQ(pages[1], pages[0]);
    }
}

// Every on-hand member's pages made by a sort of the file's rows are those of its key's walk:
// over items stored out of their keys' order, with keys equal but for letter case (the key's
// order then is the order the items were stored in), texts that begin others, letters past
// ASCII, blank categories and sub-categories, an item all of whose key is blank (left out of
// the key), items with nothing on hand (filtered out) and serial numbers in and out of stock.
TEST_F(StockListingsTest, OnHandSortedPagesAreTheKeysWalkTiesBlanksAndFilteredItemsIncluded) {
    const char* categories[] = {"Tools", "tools", "", "TOOLS", "Tool", "\xc3\x89tain", "Hardware", "tool"};
    const char* subs[] = {"Saws", "", "saws", "SAWS", "Saw", ""};
    const char* makers[] = {"Acme", "ACME", "acme", "", "Brightco"};
    const char* descriptions[] = {"Saw", "saw", "Saw blade", "", "\xc3\xa9tau", "SAW"};
    // Items saved as the stock form saves new ones; every sixth has two serial numbers, the
    // second sold on an invoice (the unit it sells added to the item's first figure).
    std::vector<reports_fixture::Fields> sold;
    for (int i = 0; i < 60; ++i) {
        const int n = (i * 37) % 60;  // stored out of every key's order
        const std::string no = i == 59 ? "" : "T" + std::to_string(n);
        const bool serials = n % 6 == 1;
        const double on_hand = n % 7 == 0 ? 0 : n % 11 == 0 ? -2 : n % 5 + 1;
        StockRecord item = reports_fixture::record_of<StockRecord>(
            "STOCK", {{"StockNo", no},
                      {"PartNo", "P" + std::to_string(n % 4)},
                      {"Manufactur", makers[n % 5]},
                      {"Vendor", n % 3 ? "Bolt Supply" : "bolt supply"},
                      {"Description", descriptions[n % 6]},
                      {"Catagory", i == 59 ? "" : categories[n % 8]},
                      {"SubCatagory", i == 59 ? "" : subs[n % 6]},
                      {"Cost", std::to_string(1 + n % 9) + ".25"},
                      {"Retail", std::to_string(2 + n % 9) + ".5"}});
        item.AmountInStock = on_hand + (serials ? 1 : 0);
        ASSERT_TRUE(test_posting::add_stock_item(item)) << "stock " << no;
        if (!serials) continue;
        for (int k = 0; k < 2; ++k)
            ASSERT_TRUE(test_posting::add_serial(no, "S" + std::to_string(n) + "-" + std::to_string(k))) << no;
        sold.push_back({{"ItemNo", std::to_string(sold.size() + 1)}, {"StockNo", no}, {"SERIALNO", "S" + std::to_string(n) + "-1"},
                        {"QUANTITY", "1"}, {"PRICE", "1"}});
    }
    reports_fixture::add_invoice({{"InvoiceNo", "1100"}, {"CustomerNo", "C1"}, {"Date", "@2026-03-28"}}, sold);
    reports_fixture::expect_checked("the items saved and their serial numbers sold");
    using reports::listing::ScanThreads;
    using reports::listing::SortSpool;
    for (const char* name : {"PRN:INVENTORYONHANDCATEGORY", "PRN:INVENTORYONHANDMANUFACTURER", "PRN:INVENTORYONHANDSTOCKNO",
                             "PRN:INVENTORYONHANDVENDOR", "PRN:INVENTORYONHANDDESCRIPTION", "PRN:INVENTORYONHANDPARTNO",
                             "PRN:INVENTORYONHANDSTOCKNOPARTNO", "PRN:INVENTORYLIST", "PRN:INVENTORYONHANDCATEGORYTHIN",
                             "PRN:INVENTORYONHANDSUBCATEGORYTHIN"}) {
        SCOPED_TRACE(name);
        const reports::listing::Listing* sorted = reports::stock_listing(name);
        ASSERT_NE(sorted, nullptr);
        EXPECT_TRUE(sorted->scan_and_sort);
        reports::listing::Listing walked = *sorted;
        walked.scan_and_sort = false;
        auto pages_of = [](const reports::listing::Listing& l) {
            Capture cap;
            GLO.STARTUP = 41;
            EXPECT_EQ(reports::listing::run(l), 1);
            EXPECT_EQ(cap.out.printed.size(), 1u);
            return cap.out.printed.empty() ? std::vector<std::string>{} : dated(cap.out.printed[0].pages);
        };
        std::vector<std::string> key_walk;
        {
            ScanThreads here(1, 0);
            key_walk = pages_of(walked);
        }
        ASSERT_FALSE(key_walk.empty());
        if (std::string(name) == "PRN:INVENTORYONHANDCATEGORY") {
            // The filter and the blank sub-categories at work.
            const std::string text = golden::join_pages(key_walk);
            EXPECT_NE(text.find("T1 |"), std::string::npos) << text;
            EXPECT_EQ(text.find("T7 |"), std::string::npos) << text;  // nothing on hand
            EXPECT_NE(text.find("SubCategory: | NONE"), std::string::npos) << text;
        }
        struct Way {
            const char* what;
            const reports::listing::Listing& listing;
            int threads;
            size_t memory;  // 0: the default
        };
        const Way ways[] = {{"the key walked ahead", walked, 3, 0},
                            {"sorted on the listing's thread", *sorted, 1, 0},
                            {"sorted by the readers in memory", *sorted, 3, 0},
                            {"sorted by the readers through files", *sorted, 3, 256}};
        for (const Way& w : ways) {
            SCOPED_TRACE(w.what);
            ScanThreads threads(w.threads, 0);
            std::optional<SortSpool> spool;
            if (w.memory) spool.emplace(w.memory);
            EXPECT_EQ(pages_of(w.listing), key_walk);
            if (&w.listing == sorted) {
                const auto stats = reports::listing::last_sorted_walk();
                EXPECT_EQ(stats.threads, w.threads > 1 ? w.threads : 0);
                EXPECT_EQ(stats.runs > 0, w.memory > 0);
            }
        }
    }
}

// The readers' sorts that cannot write their files stop the run before it prints, saying why.
TEST_F(StockListingsTest, OnHandSortedByReadersWhoseFilesCannotBeWrittenPrintsNothingAndSaysWhy) {
    reports::listing::ScanThreads threads(3, 0);
    reports::listing::SortSpool spool(1, dir_ / "no such folder");
    expect_unsorted_refusal("PRN:INVENTORYONHANDCATEGORY", "Prn:InventoryOnHandCategory");
}

TEST_F(StockListingsTest, OnHandValuesItemsOnceWithTheirSerialNumbersInStock) {
    const std::string pages = run("PRN:INVENTORYONHANDCATEGORY");
    // 3 x 1.25 and 3 x 2.5, the serial numbers in stock in key order, the sold one left out.
    EXPECT_TRUE(has(pages, "A100 | Hex bolt M8, box of 50 | 3.00 | 2.00 | 1.250 | 3.750 | 2.500 | 7.500")) << pages;
    const auto a1 = pages.find("Serial #: | A1"), b7 = pages.find("Serial #: | B7");
    EXPECT_NE(a1, std::string::npos);
    EXPECT_LT(a1, b7);
    EXPECT_FALSE(has(pages, "C3"));
    // Nothing on hand: B100 (0) and B200 (-2) stay out; a blank sub-category prints as NONE.
    EXPECT_FALSE(has(pages, "B100"));
    EXPECT_FALSE(has(pages, "B200"));
    EXPECT_TRUE(has(pages, "SubCategory: | NONE"));
    // Group sums count each item once, whatever its serial lines: Hardware = A100 + A200.
    EXPECT_TRUE(has(pages, "Category Totals: | 13.00 | 7.080 | 15.000")) << pages;
    // The listing of every item lists them whatever their quantity; negatives lower the totals.
    const std::string all = run("PRN:INVENTORYLIST");
    EXPECT_TRUE(has(all, "B200"));
    EXPECT_TRUE(has(all, "-8.000"));
    EXPECT_EQ(GLO.STARTUP, 0);
}

TEST_F(StockListingsTest, HiddenCostPrintsNoCostAnywhereInEveryMemberThatShowsIt) {
    set_report_setup([](SetRepRecord& s) { s.HIDECOSTREPORTS = 1; });
    struct Case {
        const char* procedure;
        std::vector<const char*> costs;  // cost amounts each listing would print
    };
    const Case cases[] = {
        {"PRN:INVENTORYONHANDCATEGORY", {"1.250", "3.750", "3.330", "7.080", "24.180"}},
        {"PRN:INVENTORYONHANDMANUFACTURER", {"1.250", "3.750", "7.080"}},
        {"PRN:INVENTORYONHANDVENDOR", {"1.250", "3.750", "7.080"}},
        {"PRN:INVENTORYONHANDDESCRIPTION", {"1.25", "3.75"}},
        {"PRN:INVENTORYLIST", {"1.250", "3.750", "-8.000"}},
        {"PRN:INVENTORYREORDERCATEGORY", {"1.250", "0.333", "11.000"}},
        {"PRN:INVENTORYONHANDCATEGORYTHIN", {"7.080", "17.100", "16.180"}},
        {"PRN:INVENTORYSPECIALITEMLISTING", {"2.500", "1.250", "0.333", "1.332"}},
        {"PRN:INVENTORYBACKORDERSTOCKNO", {"0.333", "9.990", "229.990"}},
        {"PRN:INVENTORYDISCONTINUEDSTOCK", {"7.100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        const std::string pages = run(c.procedure);
        for (const char* cost : c.costs) EXPECT_FALSE(has(pages, cost)) << cost << "\n" << pages;
        EXPECT_TRUE(has(pages, "Cost")) << pages;  // the caption stays over the empty column
    }
}

TEST_F(StockListingsTest, ReorderQuantitiesByMinimumAndBackOrders) {
    // A200: 12 minimum, 10 on hand, 2 back-ordered: 14, not 4. B100: 5. A100 (3 over 2) none.
    const std::string by_stock = run("PRN:INVENTORYREORDERSTOCKNO");
    EXPECT_TRUE(has(by_stock, "A200 | Washer M8 | 10.00 | 12.00 | 2.00 | 14.00")) << by_stock;
    EXPECT_TRUE(has(by_stock, "B100"));
    EXPECT_FALSE(has(by_stock, "A100"));
    // The category listing prints every item, 0 to reorder included.
    const std::string by_category = run("PRN:INVENTORYREORDERCATEGORY");
    EXPECT_TRUE(has(by_category, "A100 | Hex bolt M8, box of 50 | 3.00 | 2.00 | 0.00 | 0.00")) << by_category;
    // A handed query alone selects, and is used by one run only.
    const std::string picked = run("PRN:INVENTORYREORDERSTOCKNO", "STO:StockNo='B100'");
    EXPECT_FALSE(has(picked, "A200"));
    EXPECT_TRUE(GLO.QBEFILTER.empty());
}

TEST_F(StockListingsTest, OutOfStockJoinsTheQueryBracketedAndTheVendorListingIgnoresIt) {
    // An "or" in the query stays inside its brackets: A100 has stock and is not listed.
    const std::string pages = run("PRN:INVENTORYOUTOFSTOCKONHAND", "STO:StockNo='A100' or STO:StockNo='B100'");
    EXPECT_TRUE(has(pages, "B100"));
    EXPECT_FALSE(has(pages, "A100")) << pages;
    EXPECT_FALSE(has(pages, "B200"));  // not tracked
    EXPECT_TRUE(GLO.QBEFILTER.empty());

    // The by-vendor listing keeps its own clause and leaves the query for the browse.
    GLO.STARTUP = 0;
    Capture cap;
    GLO.QBEFILTER = "STO:StockNo='none'";
    ASSERT_TRUE(rt::call_procedure("PRN:INVENTORYOUTOFSTOCKBYVENDOR"));
    ASSERT_EQ(cap.out.printed.size(), 1u);
    const std::string by_vendor = join_pages(cap.out.printed[0].pages);
    EXPECT_TRUE(has(by_vendor, "Vendor: | Color House   Account #: CH-77")) << by_vendor;
    EXPECT_TRUE(has(by_vendor, "B100 | L-100"));
    EXPECT_EQ(std::string(GLO.QBEFILTER.str()).rfind("STO:StockNo='none'", 0), 0u);
}

TEST_F(StockListingsTest, BackOrdersCostTheQuantityOrderedAndTotalEachVendorAlone) {
    // On order at the item's cost: A100 10 (order 501) at 1.25, A200 30 (42 less the 12
    // received) at 0.333, B100 20 (24 less 4) at 11; a receipt clears the date and order marked.
    // C200, on no order, is not listed.
    const std::string by_stock = run("PRN:INVENTORYBACKORDERSTOCKNO");
    EXPECT_TRUE(has(by_stock, "A100 | Hex bolt M8, box of 50 | 10.00 | 1.250 | 12.500")) << by_stock;
    EXPECT_TRUE(has(by_stock, "A200 | Washer M8 | 30.00 | 0.333 | 9.990")) << by_stock;
    EXPECT_TRUE(has(by_stock, "Total Cost: | 242.490")) << by_stock;
    EXPECT_FALSE(has(by_stock, "C200"));

    // Only the tagged vendors, each footer its own vendor's; the tags are cleared after.
    SETTAGPOS_(tags::TagPosVendors, "Bolt Supply");
    SETTAGPOS_(tags::TagPosVendors, "Color House");
    GLO.STARTUP = 44;
    const std::string by_vendor = run("PRN:INVENTORYBACKORDERVENDOR");
    EXPECT_TRUE(has(by_vendor, "Vendor: | Bolt Supply   Account #: BS-01")) << by_vendor;
    EXPECT_TRUE(has(by_vendor, "Total Cost: | 22.490")) << by_vendor;   // 12.50 + 9.99
    EXPECT_TRUE(has(by_vendor, "Total Cost: | 220.000")) << by_vendor;  // not 242.490
    EXPECT_EQ(CNTTAGPOS_(tags::TagPosVendors), 0);
    EXPECT_EQ(GLO.STARTUP, 0);

    SETTAGPOS_(tags::TagPosVendors, "Color House");
    const std::string one = run("PRN:INVENTORYBACKORDERVENDOR");
    EXPECT_FALSE(has(one, "Bolt Supply"));
    EXPECT_TRUE(has(one, "B100"));
}

TEST_F(StockListingsTest, ThinListingsPrintOneLinePerGroupAndTotals) {
    const std::string by_category = run("PRN:INVENTORYONHANDCATEGORYTHIN");
    EXPECT_FALSE(has(by_category, "A100"));
    EXPECT_TRUE(has(by_category, "Kits | 5.00 | 17.100 | 27.960")) << by_category;  // C100 4 x 2.5 + C200 7.1
    EXPECT_TRUE(has(by_category, "Paint | -2.00 | -8.000 | -18.000")) << by_category;
    EXPECT_TRUE(has(by_category, "Report Totals: | 16.00 | 16.180")) << by_category;
    // The same sub-category under two categories makes two lines.
    const std::string by_sub = run("PRN:INVENTORYONHANDSUBCATEGORYTHIN");
    EXPECT_TRUE(has(by_sub, "Bolts | Hardware | 3.00")) << by_sub;
    EXPECT_TRUE(has(by_sub, "Bolts | Kits | 1.00")) << by_sub;
}

TEST_F(StockListingsTest, DateAddedTakesTheRangeWithBothEndsAndACancelPrintsNothing) {
    const std::string pages = join_pages(run_dated("PRN:INVENTORYDATEADDED", "03/01/2026", "03/31/2026"));
    EXPECT_TRUE(has(pages, "A100"));
    EXPECT_TRUE(has(pages, "C200"));
    EXPECT_FALSE(has(pages, "C100"));  // added in February
    EXPECT_TRUE(has(pages, "Total Cost: | 10.850")) << pages;  // 3 x 1.25 + 1 x 7.1

    Capture cap;
    int t = rt::START([] { rt::call_procedure("PRN:INVENTORYDATEADDED"); });
    auto w = ui->wait_window("Select Dates...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
    EXPECT_TRUE(cap.out.printed.empty());
}

TEST_F(StockListingsTest, SoldHistoryLeavesOutQuotesAndVoidInvoicesAndTakesTheStockNumberAsItStood) {
    GLO.STOCKNO = "A100";
    const std::string pages = join_pages(run_dated("PRN:INVENTORYSOLDHISTORYBYDATE"));
    EXPECT_TRUE(has(pages, "00001001")) << pages;
    EXPECT_TRUE(has(pages, "00001004")) << pages;  // "a100": letter case aside
    EXPECT_FALSE(has(pages, "00001002"));          // the quote
    EXPECT_FALSE(has(pages, "00001003"));          // the void invoice
    EXPECT_FALSE(has(pages, "Washer"));
    // By customer: Ruth Abbott (C1) before Tom Baker (C2).
    const std::string by_customer = join_pages(run_dated("PRN:INVENTORYSOLDHISTORYBYCUSTOMER"));
    const auto ruth = by_customer.find("Ruth Abbott"), tom = by_customer.find("Tom Baker");
    ASSERT_NE(tom, std::string::npos) << by_customer;
    EXPECT_LT(ruth, tom);
    EXPECT_EQ(by_customer.find("Stock #:"), by_customer.rfind("Stock #:"));  // one group
}

TEST_F(StockListingsTest, PurchaseHistoryShowsWhenTheLinesOwnItemWasReceived) {
    GLO.STOCKNO = "A100";
    const std::string pages = join_pages(run_dated("PRN:INVENTORYVENDORHISTORYBYDATE"));
    // Order 502 received A200 on the 9th and A100 on the 15th; order 501 nothing yet.
    EXPECT_TRUE(has(pages, "3/04/2026 | 00000502 | 3/15/2026")) << pages;
    EXPECT_FALSE(has(pages, "3/09/2026")) << pages;
    EXPECT_TRUE(has(pages, "3/02/2026 | 00000501 | 1.200")) << pages;
    // Hidden cost hides the unit cost too.
    set_report_setup([](SetRepRecord& s) { s.HIDECOSTREPORTS = 1; });
    const std::string hidden = join_pages(run_dated("PRN:INVENTORYVENDORHISTORYBYDATE"));
    EXPECT_FALSE(has(hidden, "1.200")) << hidden;
    EXPECT_FALSE(has(hidden, "6.250")) << hidden;
    EXPECT_TRUE(has(hidden, "Total Cost"));
}

TEST_F(StockListingsTest, BestSellersCountSalesOnlyAndTheirScratchFileGoesWithTheListing) {
    GLO.STARTUP = 54;
    const std::string pages = join_pages(run_dated("WIN:BESTSELLER"));
    // A100: 1 + 2 sold (the quote's 5 and the void's 2 are no sales); A200: 10, first.
    EXPECT_TRUE(has(pages, "10.00 | A200")) << pages;
    EXPECT_TRUE(has(pages, "3.00 | A100")) << pages;
    EXPECT_LT(pages.find("A200"), pages.find("A100"));
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_NE(e.path().filename().string().rfind("TEMPFILE-", 0), 0u) << e.path();
}

TEST_F(StockListingsTest, MembersAreRegisteredAndTheMenuHasThoseNoWindowStarts) {
    // Windows start the tagged, history, vendor and best-seller members with what they choose.
    const std::set<std::string> by_windows = {
        "PRN:INVENTORYBACKORDERVENDOR", "PRN:INVENTORYRECEIVEDVENDOR", "PRN:INVENTORYSOLDHISTORYBYCUSTOMER",
        "PRN:INVENTORYSOLDHISTORYBYDATE", "PRN:INVENTORYVENDORHISTORYBYDATE", "PRN:INVENTORYVENDORHISTORYBYVENDOR",
        "PRN:VENDORINVENTORY", "PRN:VENDORINVENTORYHISTORY", "PRN:INVENTORYBESTSELLER", "PRN:INVENTORYBESTSELLERSTOCKNO",
        "PRN:INVENTORYBESTSELLERVENDOR"};
    EXPECT_EQ(reports::stock_listings().size(), 36u);
    for (const auto& l : reports::stock_listings()) {
        const std::string name = rt::UPPER(l.procedure);
        const rt::ProcedureInfo* p = rt::find_procedure(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->menu, by_windows.count(name) ? "" : "Reports|Inventory") << name;
    }
    for (const char* pass : {"WIN:BESTSELLER:53", "WIN:BESTSELLER:54"}) {
        const rt::ProcedureInfo* p = rt::find_procedure(pass);
        ASSERT_NE(p, nullptr) << pass;
        EXPECT_EQ(p->menu, "Reports|Inventory");
    }
}

TEST_F(StockListingsTest, CategoriesCountTheirCategoriesAndSubCategoriesPerGroup) {
    // Inventory: Hardware (Bolts, Nuts, Washers) and Paint (none): 2 and 3; Vendor: Parts (Bolts): 1 and 1.
    const std::string pages = run("PRN:CATEGORYLISTING");
    EXPECT_TRUE(has(pages, "Total Categories / SubCategories: | 2 | 3")) << pages;
    EXPECT_TRUE(has(pages, "Total Categories / SubCategories: | 1 | 1")) << pages;
    EXPECT_LT(pages.find("Nuts"), pages.find("Washers"));
}

TEST_F(StockListingsTest, ReceivedKeepsARunningTotalCostAtTheFootOfEveryPage) {
    // 54.246 received in March (5 x 1.25 + 12 x 0.333 + 4 x 11), and sixty receipts of 1.00
    // more, each an order of one unit received as the receive form posts it: several pages.
    for (int i = 0; i < 60; ++i) {
        PurOrderRecord order{};
        order.POrderNo = 600 + i;
        order.Vendor = "Bolt Supply";
        order.AccountNo = "BS-01";
        order.Date = rt::DATE(3, 21, 2026);
        PurDescriptionRecord line{};
        line.ItemNo = 1;
        line.StockNo = "Z100";
        line.QUANTITY = 1;
        line.COST = 1;
        std::vector<PurDescriptionRecord> lines{line};
        reports_fixture::reserve("PURORDER", "POrderNo", order.POrderNo);
        ASSERT_EQ(test_posting::post_order(order, lines), order.POrderNo);
        ASSERT_EQ(test_posting::receive(order.POrderNo, {{"Z100", 1}}, order.Date), 1) << "order " << order.POrderNo;
    }
    reports_fixture::expect_checked("the sixty receipts");
    const auto pages = run_dated("PRN:INVENTORYRECEIVED");
    ASSERT_GE(pages.size(), 2u);
    double before = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        // One "Total Cost:" a page, in its footer: what the pages so far received.
        const size_t at = pages[p].find("Total Cost: | ");
        ASSERT_NE(at, std::string::npos) << "page " << p + 1 << "\n" << pages[p];
        EXPECT_EQ(pages[p].find("Total Cost: | ", at + 1), std::string::npos);
        EXPECT_LT(pages[p].find("Total Cost: | "), pages[p].find("Page | "));
        const double shown = std::stod(pages[p].substr(at + 14));
        EXPECT_GT(shown, before) << "page " << p + 1;
        before = shown;
    }
    EXPECT_NEAR(before, 114.246, 1e-9);
}

TEST_F(StockListingsTest, ReceivedByVendorTotalsEachVendorAloneAndClearsTheTags) {
    SETTAGPOS_(tags::TagPosVendors, "Bolt Supply");
    SETTAGPOS_(tags::TagPosVendors, "Color House");
    GLO.STARTUP = 46;
    const std::string pages = join_pages(run_dated("PRN:INVENTORYRECEIVEDVENDOR"));
    EXPECT_TRUE(has(pages, "Total Cost: | 10.246")) << pages;  // 5 x 1.25 + 12 x 0.333
    EXPECT_TRUE(has(pages, "Total Cost: | 44.000")) << pages;  // Color House alone
    EXPECT_FALSE(has(pages, "54.246")) << pages;
    for (const char* v : {"Bolt Supply", "Color House"}) EXPECT_FALSE(GETTAGPOS_(tags::TagPosVendors, v)) << v;
    EXPECT_EQ(GLO.STARTUP, 0);
}

}  // namespace
}  // namespace reports_test
