// The listing layer's capabilities, each through a small declaration of its own over the
// fixture customers (data/customers.txt).
#include <algorithm>
#include <random>
#include <sstream>

#include "data/tags/tag_files.h"
#include "platform/rt/date.h"
#include "platform/rt/expression.h"
#include "platform/rt/picture.h"
#include "reports/listing/listing.h"
#include "tests/reports_listing/listing_support.h"
#include "tests/support/page_fit.h"

namespace reports_test {
namespace {

namespace ls = reports::listing;
using ls::Cell;
using ls::Column;
using ls::Value;

const std::filesystem::path& kHere = kListingTests;

// Customers by number: the base the tests change.
ls::Listing base() {
    ls::Listing l;
    l.procedure = "Prn:TestCustomers";
    l.title = "Test Customers";
    l.progress = "Printing Customers";
    l.file_word = "Customer";
    l.primary = "CUSTOMER";
    l.key = "CUS:CustomerNo_Key";
    l.columns = {
        {.caption = "Customer #", .width = 1200, .cell = {.field = "CUS:CustomerNo"}},
        {.caption = "Company", .width = 2500, .cell = {.field = "CUS:Company"}},
        {.caption = "Country", .width = 1500, .cell = {.field = "CUS:Country"}},
        {.caption = "Available", .width = 1500, .cell = {.field = "CUS:CreditLeft", .picture = ls::kMoney}, .sum = ls::Sum::Shown},
    };
    return l;
}

class LayerTest : public ListingFixture {
protected:
    std::vector<std::string> run_pages(const ls::Listing& l, int expect_response = 1) {
        Capture cap;
        EXPECT_EQ(ls::run(l), expect_response);
        if (cap.out.printed.empty()) return {};
        return dated(cap.out.printed[0].pages);
    }
    std::string run(const ls::Listing& l, int expect_response = 1) { return golden::join_pages(run_pages(l, expect_response)); }
    static bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }
};

TEST_F(LayerTest, ColumnsGroupSumsAndTotalsShareTheirPlaces) {
    ls::Listing l = base();
    l.key = "CUS:CountryName_Key";
    l.groups = {{.field = "CUS:Country", .header = "Country:", .footer = "Country Total:"}};
    l.totals = true;
    golden::expect_pages("tests/reports_listing/expected", "layer_groups", run_pages(l));
}

// The previewer's caption and the print job's name are what a clerk reads: the page title, else
// what the progress window says it prints, never the procedure's internal name.
TEST_F(LayerTest, TheJobIsTitledWithWordsAClerkReads) {
    struct Case {
        const char* title;
        bool computed;
        const char* progress;
        const char* job;
    };
    const Case cases[] = {{"Test Customers", false, "Printing Customers", "Test Customers"},
                          {"", true, "Printing Customers", "Customers of Test Co"},
                          {"", false, "Printing Envelopes", "Envelopes"}};
    for (const Case& c : cases) {
        ls::Listing l = base();
        l.procedure = "Prn:TestListing";
        l.title = c.title;
        if (c.computed) l.title_of = [] { return std::string("Customers of Test Co"); };
        l.progress = c.progress;
        Capture cap;
        EXPECT_EQ(ls::run(l), 1);
        ASSERT_EQ(cap.out.printed.size(), 1u);
        EXPECT_EQ(cap.out.printed[0].title, c.job);
    }
}

TEST_F(LayerTest, MoneyTotalsAreTheSumOfThePrintedAmountsOrOfTheStoredOnes) {
    // C1 and C2 (the limits of 1,000 and more) shown with 10.825 each, as a row edit leaves a
    // figure the postings never store: each prints 10.83, so their sum prints 21.66.
    ls::Listing l = base();
    l.totals = true;
    l.filter = ls::FilterKind::Fixed;
    l.clause = "Cus:CreditLimit >= 1000";
    l.row = [] { CUS.CreditLeft = 10.825; };
    EXPECT_TRUE(has(run(l), "Report Totals: | 21.66"));
    l.columns[3].sum = ls::Sum::Stored;  // summed as stored, only the picture rounds
    EXPECT_TRUE(has(run(l), "Report Totals: | 21.65"));
}

TEST_F(LayerTest, PrintWhenAndSumWhenAreSeparate) {
    // Every customer counts in the total; only positive balances print (zero-height feeding).
    ls::Listing l = base();
    l.columns[3] = {.caption = "Balance", .width = 1500, .cell = {.field = "CUS:Balance", .picture = "@n-12.2"}, .sum = ls::Sum::Shown};
    l.totals = true;
    l.print_when = [] { return CUS.Balance > 0; };
    l.sum_when = [] { return true; };
    const std::string pages = run(l);
    EXPECT_FALSE(has(pages, "Baker & Sons"));
    EXPECT_TRUE(has(pages, "Report Totals: | 155.75"));  // 120.5 - 40 + 75.25 + 0
    // A void prints but is not counted.
    l.print_when = {};
    l.sum_when = [] { return CUS.Balance >= 0; };
    EXPECT_TRUE(has(run(l), "Report Totals: | 195.75"));
}

TEST_F(LayerTest, ZeroHeightRowsFeedFootersByAComputedKey) {
    // A consolidation: one line per month of the customers' dates, from the group footers.
    ls::Listing l = base();
    l.key = "CUS:Date_Key";
    l.columns = {{.caption = "Month", .width = 3000, .cell = {.value = [] { return Value(int64_t(CUS.Date)); }}},
                 {.caption = "Last #", .width = 1000, .cell = {.field = "CUS:CustomerNo"}, .sum = ls::Sum::Last},
                 {.caption = "Limits", .width = 1500, .cell = {.field = "CUS:CreditLimit", .picture = "@n-12.2"}, .sum = ls::Sum::Shown}};
    l.groups = {{.key = [] { return Value(int64_t(rt::MONTH(CUS.Date) + 100 * rt::YEAR(CUS.Date))); },
                 .label = [] { return Value(rt::FORMAT(double(CUS.Date), "@d12")); },
                 .footer = "Month:"}};
    l.groups[0].header = "";
    l.detail_printed = false;
    const std::string pages = run(l);
    EXPECT_TRUE(has(pages, "Month: | C3 | 4,000.00")) << pages;  // March: 1000 + 2500 + 500, C3 the last
    EXPECT_TRUE(has(pages, "Month: | C4 | 750.00")) << pages;     // April
    EXPECT_FALSE(has(pages, "Abbott"));
}

TEST_F(LayerTest, AGroupHeaderNeverStandsAloneAtTheFootOfAPage) {
    // Groups of 1 to 6 rows: somewhere a header falls where its first row would not fit.
    static thread_local int64_t at = 0;
    auto group = [] { return at / 7 * 3 + (at % 7 < 1 ? 0 : at % 7 < 3 ? 1 : 2); };
    ls::Listing l;
    l.procedure = "Prn:TestGroups";
    l.title = "Test Groups";
    l.progress = "Printing Groups";
    l.compute_rows = [](int64_t row) {
        at = row;
        return row < 400;
    };
    l.computed_rows = 400;
    l.columns = {{.caption = "Row", .width = 2000, .cell = {.value = [] { return Value("Row " + std::to_string(at)); }}}};
    l.groups = {{.key = [group] { return Value(group()); }, .header = "Group:", .captions = true}};
    const auto pages = run_pages(l);
    ASSERT_GT(pages.size(), 3u);
    for (size_t p = 0; p < pages.size(); ++p) {
        // The last line above the page numbers is a row, never a group's header or captions.
        std::vector<std::string> lines;
        std::istringstream in(pages[p]);
        for (std::string line; std::getline(in, line);)
            if (!has(line, "Page |")) lines.push_back(line);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(has(lines.back(), ": Row ")) << "page " << p + 1 << "\n" << pages[p];
    }
}

TEST_F(LayerTest, RowEditsComeBeforeSumsAndBands) {
    ls::Listing l = base();
    l.totals = true;
    l.row = [] { CUS.CreditLeft = -CUS.CreditLeft; };  // deposits negated
    EXPECT_TRUE(has(run(l), "Report Totals: | -4,594.25"));  // 879.50 + 2,540.00 + 424.75 + 750.00
}

TEST_F(LayerTest, ColumnsShowByTaxSystemBySettingAndPerBand) {
    ls::Listing l = base();
    l.columns.push_back({.caption = "GST", .width = 1000, .cell = {.field = "CUS:Balance", .picture = "@n-10.5"},
                         .tax_systems = {data::TaxSystem::CanadianGstPst, data::TaxSystem::CanadianHst}});
    bool hide_cost = true;
    l.columns.push_back({.caption = "Limit", .width = 1200, .cell = {.field = "CUS:CreditLimit", .picture = "@n-10.2"},
                         .sum = ls::Sum::Shown, .shown = [&] { return !hide_cost; }});
    l.columns[3].in_groups.shown = false;  // in the report totals, not in the country totals
    l.key = "CUS:CountryName_Key";
    l.groups = {{.field = "CUS:Country", .footer = "Country:"}};
    l.totals = true;
    std::string pages = run(l);
    EXPECT_FALSE(has(pages, "GST"));
    EXPECT_FALSE(has(pages, "Limit"));
    EXPECT_TRUE(has(pages, "Report Totals: | 4,594.25"));
    EXPECT_FALSE(has(pages, "Country: | 1,304.25"));  // the USA's credit left, kept out of the groups
    set_company([](SetUpRecord& s) { s.DISPLAYTAXTYPE = "Canadian (GST/PST)"; });
    hide_cost = false;
    pages = run(l);
    EXPECT_TRUE(has(pages, "GST"));
    EXPECT_TRUE(has(pages, "120.50000"));
    EXPECT_TRUE(has(pages, "Country: | 3,250.00"));  // Canada's limits; the available column stays out
}

TEST_F(LayerTest, CaptionsTitlesLegendsAndLetterheadAreComputedWhenTheLayoutOpens) {
    ls::Listing l = base();
    l.title_of = [] { return "Customers of " + rt::CLIP(SET.COMPANYNAME); };
    l.legend_of = [] { return std::string("All countries"); };
    l.columns[2].caption_of = [] { return std::string("Nation"); };
    l.letterhead = true;
    set_company([](SetUpRecord& s) { s.DISPLAYTAXTYPE = "Canadian (HST)"; });
    const std::string pages = run(l);
    EXPECT_TRUE(has(pages, "Customers of Northwind Supply"));
    EXPECT_TRUE(has(pages, "All countries"));
    EXPECT_TRUE(has(pages, "Nation"));
    EXPECT_TRUE(has(pages, "GST #: 88-1234567"));
    EXPECT_TRUE(has(pages, "400 Harbor Way, Portland, OR  97209"));
}

// The page header's dates in each of their orders, under either pair of range captions: one
// under the other at the left, on the page, portrait and landscape alike.
TEST_F(LayerTest, TheHeaderDatesStandOneUnderTheOtherAtTheLeft) {
    const ls::HandedPeriod handed({rt::DATE(11, 27, 2025), rt::DATE(11, 30, 2025)});
    for (const ls::RunDate run_date : {ls::RunDate::First, ls::RunDate::Last, ls::RunDate::None})
        for (const bool longer : {false, true})
            for (const bool landscape : {false, true}) {
                ls::Listing l = base();
                l.landscape = landscape;
                l.range_in_header = true;
                l.run_date = run_date;
                if (longer) l.starting_ending_captions();
                std::vector<std::string> want = {l.range_start_caption + " | 11/27/2025", l.range_end_caption + " | 11/30/2025"};
                if (run_date == ls::RunDate::First) want.insert(want.begin(), "Run Date: | TODAY");
                if (run_date == ls::RunDate::Last) want.push_back("Run Date: | TODAY");
                SCOPED_TRACE(want.front() + (landscape ? ", landscape" : ", portrait"));
                Capture cap;
                ls::run(l);
                ASSERT_EQ(cap.out.printed.size(), 1u);
                const std::string page = dated(cap.out.printed[0].pages)[0];
                std::vector<std::string> lines;
                std::istringstream text(page);
                for (std::string line; std::getline(text, line);) lines.push_back(line.substr(line.find(": ") + 2));
                const auto first = std::find(lines.begin(), lines.end(), want.front());
                ASSERT_NE(first, lines.end()) << page;
                EXPECT_EQ(std::vector<std::string>(first, first + std::min<long>(want.size(), lines.end() - first)), want) << page;
                // Each at the left edge of the page's body.
                for (const auto& op : cap.out.printed[0].drawn[0].ops) {
                    if (op.text == "Run Date:" || op.text == l.range_start_caption || op.text == l.range_end_caption) {
                        EXPECT_EQ(op.x, 500) << op.text;
                    }
                }
                for (const auto& page : cap.out.printed[0].drawn) EXPECT_EQ(page_fit::crowded(page), std::vector<std::string>{});
            }
}

// Every date a page prints, the range in its header and a column written with a month/day
// picture alike, takes the setup's picture (here day/month/year).
TEST_F(LayerTest, EveryDateFollowsTheSetupsPicture) {
    GLO.DATENAME = "@d06b";  // the setup's "dd/mm/yyyy"
    const ls::HandedPeriod handed({rt::DATE(1, 5, 2026), rt::DATE(2, 3, 2026)});
    ls::Listing l = base();
    l.range_in_header = true;
    l.columns.push_back({.caption = "Added", .width = 1200, .cell = {.field = "CUS:Date", .picture = "@d2"}});
    const std::string pages = run(l);
    for (const char* shown : {"| 05/01/2026", "| 03/02/2026", "| 02/03/2026"}) EXPECT_TRUE(has(pages, shown)) << shown << "\n" << pages;
    for (const char* month_first : {"| 1/05/2026", "| 2/03/2026", "| 3/02/2026"}) EXPECT_FALSE(has(pages, month_first)) << month_first;
}

TEST_F(LayerTest, AnOrQueryJoinedToTheClauseStaysInsideItsBrackets) {
    ls::Listing l = base();
    l.filter = ls::FilterKind::QueryAnd;
    l.clause = "Cus:Country = 'USA'";
    EXPECT_EQ(ls::filter_text(l, "Cus:CustomerNo='C1' or Cus:CustomerNo='C2'"),
              "(Cus:CustomerNo='C1' or Cus:CustomerNo='C2') and (Cus:Country = 'USA')");
    GLO.QBEFILTER = "Cus:CustomerNo='C1' or Cus:CustomerNo='C2'";
    const std::string pages = run(l);
    EXPECT_TRUE(has(pages, "Abbott Farms"));
    EXPECT_FALSE(has(pages, "Baker & Sons"));  // Canada: the "or" does not let it through
    EXPECT_FALSE(has(pages, "Cobalt"));
    EXPECT_TRUE(GLO.QBEFILTER.empty());
}

TEST_F(LayerTest, ABadQueryStopsTheRunWithAMessageNamingIt) {
    ls::Listing l = base();
    l.filter = ls::FilterKind::Query;
    GLO.QBEFILTER = "Cus:NoSuchField = 1";
    ui->expect_message("Prn:TestCustomers", rt::Button::Ok);
    EXPECT_EQ(run(l, 2), "");
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_TRUE(has(ui->messages()[0].request.text, "Cus:NoSuchField = 1"));
    EXPECT_TRUE(has(ui->messages()[0].request.text, "unknown name"));
    // A field of a file the listing does not read is refused the same way.
    GLO.QBEFILTER = "VEN:Vendor = 'Acme Parts'";
    ui->expect_message("Prn:TestCustomers", rt::Button::Ok);
    EXPECT_EQ(run(l, 2), "");
    EXPECT_TRUE(has(ui->messages().back().request.text, "VEN:Vendor"));
    // Faults found only on a row stop it too: nothing unfiltered is printed.
    GLO.QBEFILTER = "Cus:CreditLimit / (Cus:Balance - Cus:Balance) > 1";
    ui->expect_message("Prn:TestCustomers", rt::Button::Ok);
    const std::string pages = run(l, 2);
    EXPECT_FALSE(has(pages, "Abbott"));
    EXPECT_TRUE(has(ui->messages().back().request.text, "division by zero"));
}

TEST_F(LayerTest, LookupsAndConditionalBands) {
    // A vendor read per row (once: the key does not change), and a band only for customers
    // with a balance due.
    ls::Listing l = base();
    l.primary = "CUSTOMER";
    l.lookups = {{.file = "VENDOR", .key = "VEN:Vendor_Key", .prime = [] { VEN.Vendor = "Acme Parts"; }}};
    l.columns.push_back({.caption = "Vendor", .width = 1500, .cell = {.value = [] { return Value(rt::CLIP(VEN.AccountNo)); }}});
    l.bands = {{.name = "DUE", .when = [] { return CUS.Balance > 100; }, .cells = {{.field = "CUS:Balance", .picture = "@n-10.2", .label = "Due:"}}}};
    l.filter = ls::FilterKind::Fixed;
    l.clause = "Cus:CustomerNo = 'C1' or Cus:CustomerNo = 'C2'";
    const std::string pages = run(l);
    EXPECT_TRUE(has(pages, "V-100"));
    EXPECT_TRUE(has(pages, "Due: | 120.50"));
    EXPECT_FALSE(has(pages, "Due: | -40.00"));
}

TEST_F(LayerTest, ChildRowsPrintInTheirBandUnderTheRow) {
    // Serial numbers under their stock item; an item without any prints alone.
    ls::Listing l;
    l.procedure = "Prn:TestSerials";
    l.title = "Stock and Serial Numbers";
    l.primary = "STOCK";
    l.key = "STO:StockNo_Key";
    l.columns = {{.caption = "Stock #", .width = 2000, .cell = {.field = "STO:StockNo"}},
                 {.caption = "Description", .width = 4000, .cell = {.field = "STO:Description"}}};
    l.children = {{.file = "SERIALNO", .key = "SEN:StockNo_Key", .range = 1, .prime = [] { SEN.STOCKNO = STO.StockNo; },
                   .columns = {{.width = 3000, .cell = {.field = "SEN:SERIALNO", .label = "Serial #:"}}}, .indent = 500}};
    golden::expect_pages("tests/reports_listing/expected", "layer_children", run_pages(l));
    // Sparse: the same pages, the items without serial numbers never searched.
    l.children[0].sparse = true;
    golden::expect_pages("tests/reports_listing/expected", "layer_children", run_pages(l));
}

TEST_F(LayerTest, HiddenValuesKeepTheirCaptionChildRowsTheirTestAndARuleAloneClosesAGroup) {
    ls::Listing l = base();
    bool hide = true;
    l.columns[3].values_shown = [&] { return !hide; };
    l.key = "CUS:CountryName_Key";
    l.groups = {{.field = "CUS:Country", .header = "Country:", .footer = "Country Total:"},
                {.key = [] { return Value(rt::CLIP(CUS.CustomerNo)); }, .sums = false, .rule = true}};
    l.totals = true;
    // Hidden: the caption stays; no amount prints in the rows, the footers or the totals.
    std::string pages = run(l);
    EXPECT_TRUE(has(pages, "Available")) << pages;
    EXPECT_FALSE(has(pages, "879.50")) << pages;
    EXPECT_FALSE(has(pages, "4,594.25")) << pages;
    EXPECT_TRUE(has(pages, "Country Total:")) << pages;
    hide = false;
    EXPECT_TRUE(has(run(l), "Report Totals: | 4,594.25"));

    // The rule-only group draws a line after each customer and prints no text of its own.
    Capture cap;
    ls::run(l);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    int rules = 0;
    for (const auto& page : cap.out.printed[0].drawn)
        for (const auto& op : page.ops) rules += op.type == rt::print::PageOp::Line;
    EXPECT_GE(rules, 6);  // one per customer, besides the header rules

    // Child rows print only when their test holds.
    ls::Listing v;
    v.procedure = "Prn:TestVendors";
    v.title = "Vendors";
    v.primary = "VENDOR";
    v.key = "VEN:Vendor_Key";
    v.columns = {{.caption = "Vendor", .width = 3000, .cell = {.field = "VEN:Vendor"}}};
    v.children = {{.file = "CUSTOMER", .key = "CUS:CustomerName_Key", .range = 0, .prime = [] {},
                   .columns = {{.caption = "", .width = 3000, .cell = {.field = "CUS:LName"}}},
                   .when = [] { return rt::CLIP(CUS.LName) != "Abbott"; }}};
    pages = run(v);
    EXPECT_FALSE(has(pages, "Abbott\n")) << pages;
    EXPECT_TRUE(has(pages, "Dunn\n"));
}

TEST_F(LayerTest, GridLabelsAcrossAndAnImagePerRow) {
    ls::Listing grid = base();
    grid.columns = {{.caption = "Limit", .width = 1500}, {.caption = "Left", .width = 1500}};
    grid.grid = ls::Grid{.rows = {"Amount", "Half"}, .value = [](int row, int col) {
        const double v = col == 0 ? CUS.CreditLimit : CUS.CreditLeft;
        return Value(row == 0 ? v : v / 2);
    }, .picture = "@n-10.2"};
    grid.filter = ls::FilterKind::Fixed;
    grid.clause = "Cus:CustomerNo = 'C2'";
    const std::string g = run(grid);
    EXPECT_TRUE(has(g, "Amount | 2,500.00 | 2,540.00")) << g;  // its opening credit of 40.00 on top
    EXPECT_TRUE(has(g, "Half | 1,250.00 | 1,270.00"));

    ls::Listing labels = base();
    labels.captions_in_header = false;
    labels.columns = {{.width = 2500, .cell = {.field = "CUS:CustomerNo"}}};
    labels.labels = ls::Labels{.across = 3, .width = 2500, .height = 1000, .blank = [] { return 1; }, .copies = [] { return 2; }};
    const std::string p = run(labels);
    // One blank position, then each label twice, three to a row.
    EXPECT_TRUE(has(p, ": C1 | C1\n")) << p;
    EXPECT_TRUE(has(p, ": C2 | C2 | C3\n")) << p;

    // A sheet of labels: the body where the sheet puts it, no page header, lines as tight as
    // asked; copies 0 prints no label.
    labels.columns = {{.width = 2500, .cell = {.field = "CUS:CustomerNo", .height = 120},
                       .below = {{.field = "CUS:Company", .height = 120}}}};
    labels.labels->left = 115, labels.labels->top = 490, labels.labels->inset = 200;
    labels.labels->sheet_width = 7500, labels.labels->sheet_height = 10000;
    const std::string sheet = run(labels);
    EXPECT_FALSE(has(sheet, "Test Customers")) << sheet;
    EXPECT_TRUE(has(sheet, "\n  490: C1 | C1\n  610: Abbott Farms | Abbott Farms\n")) << sheet;
    labels.labels->copies = [] { return 0; };
    ui->expect_message("NOTE...", rt::Button::Ok);  // "Nothing to Print."
    EXPECT_FALSE(has(run(labels), "C1"));

    ls::Listing images = base();
    const std::string logo = (kHere / "data/logo.png").string();
    images.image = [logo] { return Value(CUS.CustomerNo == "C1" ? logo : std::string()); };
    images.image_width = images.image_height = 400;
    Capture cap;
    ls::run(images);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    int drawn = 0;
    for (const auto& page : cap.out.printed[0].drawn)
        for (const auto& op : page.ops) drawn += op.type == rt::print::PageOp::Image;
    EXPECT_EQ(drawn, 1);
}

TEST_F(LayerTest, FamilyRulesForAnEmptyRunAndTagsClearedAfter) {
    ls::Listing l = base();
    l.filter = ls::FilterKind::Fixed;
    l.clause = "Cus:CustomerNo = 'none'";
    l.totals = true;
    EXPECT_TRUE(has(run(l), "Test Customers"));  // one empty page, no totals
    EXPECT_FALSE(has(run(l), "Report Totals"));
    l.empty_page = false;
    ui->expect_message("NOTE...", rt::Button::Ok);  // "Nothing to Print."
    Capture cap;
    ls::run(l);
    EXPECT_TRUE(cap.out.printed.empty());

    // Tagged: only tagged rows, and the list is empty after the run.
    ls::Listing t = base();
    t.filter = ls::FilterKind::Tagged;
    t.tag_list = tags::TagPosCustomers;
    t.tag_position = "CUS:CustomerNo";
    t.clears_tags = true;
    SETTAGPOS_(tags::TagPosCustomers, "C2");
    SETTAGPOS_(tags::TagPosCustomers, "C4");
    const std::string pages = run(t);
    EXPECT_TRUE(has(pages, "Baker & Sons"));
    EXPECT_FALSE(has(pages, "Abbott Farms"));
    EXPECT_EQ(CNTTAGPOS_(tags::TagPosCustomers), 0);
}

TEST_F(LayerTest, WhatACancelDoesIsTheFamilysRule) {
    // 3,000 computed rows, 25 an event: a person cancels once the walk is under way.
    static thread_local int64_t n = 0;
    ls::Listing l;
    l.procedure = "Prn:TestCancel";
    l.title = "Cancel";
    l.compute_rows = [](int64_t row) { return (n = row) < 3000; };
    l.computed_rows = 3000;
    l.columns = {{.caption = "Row", .width = 1500, .cell = {.value = [] { return Value(n); }, .picture = "@n10"}, .sum = ls::Sum::Count}};
    l.totals = true;
    l.tick_budget_ms = 0;
    auto cancelled_run = [&](const ls::Listing& decl) {
        Capture cap;
        int t = rt::START([&decl] { ls::run(decl); });
        auto w = ui->wait_window("Printing Report");
        EXPECT_TRUE(w);
        EXPECT_TRUE(ui->wait_for([&] { return std::atoi(w.text("?PROGRESS:PCTTEXT").c_str()) >= 2; }));
        ui->expect_message("Question", rt::Button::Yes);
        w.press("?PROGRESS:CANCEL");
        EXPECT_TRUE(rt::wait_thread(t, std::chrono::seconds(30)));
        return cap.out.printed.empty() ? std::string("<nothing printed>") : golden::join_pages(cap.out.printed[0].pages);
    };
    // Printed so far, with the closing band...
    std::string pages = cancelled_run(l);
    EXPECT_TRUE(has(pages, "Report Totals:"));
    EXPECT_FALSE(has(pages, "Report Totals: | 3,000"));
    // ...without it...
    l.totals_after_cancel = false;
    pages = cancelled_run(l);
    EXPECT_TRUE(has(pages, "=== page 1"));
    EXPECT_FALSE(has(pages, "Report Totals:"));
    // ...or nothing at all.
    l.cancel_prints_made = false;
    EXPECT_EQ(cancelled_run(l), "<nothing printed>");
}

TEST_F(LayerTest, TheWalkReadsOnlyTheFieldsItNames) {
    // Code that names its fields in `uses` gets those, the columns' and the filter's; no more.
    ls::Listing l = base();
    l.filter = ls::FilterKind::Fixed;
    l.clause = "Cus:City = 'Salem'";
    l.uses = {"LName"};
    l.columns = {{.caption = "Seen", .width = 6000, .cell = {.value = [] {
                      return Value(rt::CLIP(CUS.CustomerNo) + "/" + rt::CLIP(CUS.LName) + "/" + rt::CLIP(CUS.City) + "/" +
                                   rt::CLIP(CUS.Company) + ".");
                  }}}};
    EXPECT_TRUE(has(run(l), ": C1/Abbott/Salem/.\n"));  // the key, the use, the filter's field; no company
}

TEST_F(LayerTest, CellsShowByTheRow) {
    ls::Listing l = base();
    l.trailer = {{.field = "CUS:EmailAddress", .label = "EMAIL:", .when = [] { return !rt::CLIP(CUS.EmailAddress).empty(); }}};
    const std::string pages = run(l);
    EXPECT_TRUE(has(pages, "EMAIL: | ruth@abbott.example"));
    EXPECT_EQ(pages.find("EMAIL:\n"), std::string::npos);  // Cobalt has none: no label alone
}

TEST_F(LayerTest, OpenAndCloseStepsAndThePromptModePutBack) {
    ls::Listing l = base();
    int opened = 0, closed = 0, marked = 0;
    l.on_open = [&] { ++opened, GLO.TESTDATA = 1; };
    l.on_close = [&] { ++closed, GLO.TESTDATA = 0; };
    l.on_printed = [&] { ++marked; };
    l.landscape = true;
    l.paper = 5;  // legal
    l.device = ls::Listing::Device::Label;
    set_report_setup([](SetRepRecord& s) { s.LABELPRINTER = "labels"; });
    Capture cap;
    ls::run(l);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(GLO.TESTDATA, 0);
    // A preview closed without printing marks nothing.
    preview_setting(true);
    cap.out.preview_answer = 0;
    ls::run(l);
    EXPECT_EQ(marked, 1);
    preview_setting(false);
    ASSERT_EQ(cap.out.printed.size(), 1u);
    ASSERT_FALSE(cap.out.printed[0].drawn.empty());
    EXPECT_EQ(cap.out.printed[0].drawn[0].width, 14000);  // legal, landscape
    EXPECT_EQ(cap.out.printed[0].drawn[0].height, 8500);
    EXPECT_EQ(cap.out.printed[0].printer.device, "labels");
    EXPECT_EQ(cap.out.previewed.size(), 1u);

    // A one-date prompt sets its mode and puts the caller's back.
    l.prompt = ls::Prompt::OneDate;
    GLO.SELECTSTRING = "Annual";
    std::atomic<int> done{0};
    int th = rt::START([&] {
        ls::run(l);
        done = 1;
    });
    auto w = ui->wait_window("Select Dates...");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w.hidden("?GLO:ENDDATE"));
    ASSERT_TRUE(w.press("?CANCEL"));
    ASSERT_TRUE(rt::wait_thread(th, std::chrono::seconds(20)));
    EXPECT_EQ(GLO.SELECTSTRING.str(), "Annual");
}

// The README's typical member, as it stands there.
namespace typical {
using namespace reports::listing;
const Listing& customers_by_country() {
    static const Listing l = [] {
        Listing l;
        l.procedure = "Prn:CustomerCountryBalances";       // job title and error manager's name
        l.title = "Customer Balances by Country";
        l.progress = "Printing Customer Balances";
        l.file_word = "Customer";                          // read-error warning
        l.primary = "CUSTOMER";                            // counted for the progress bar
        l.key = "CUS:CountryName_Key";
        l.prompt = Prompt::DateRange;                      // WIN:ASKFORDAY; Cancel cancels the run
        l.date_field = "CUS:Date";                         // rows within the dates asked
        l.range_in_header = true;
        l.filter = FilterKind::Tagged;                     // only the tagged customers...
        l.tag_list = tags::TagPosCustomers;
        l.tag_position = "CUS:CustomerNo";
        l.clears_tags = true;                              // ...and the list emptied after, in one go
        l.landscape = true;
        l.columns = {
            {.caption = "Cust #", .width = 800, .cell = {.field = "CUS:CustomerNo"}},
            {.caption = "Name", .width = 1200, .cell = {.field = "CUS:LName"}},
            {.caption = "Company", .width = 1400, .cell = {.field = "CUS:Company"}},
            {.caption = "City", .width = 900, .cell = {.field = "CUS:City"}},
            {.caption = "State", .width = 500, .cell = {.field = "CUS:State"}},
            {.caption = "Phone", .width = 1000, .cell = {.field = "CUS:PhoneNo"}},
            {.caption = "Added", .width = 800, .cell = {.field = "CUS:Date", .picture = kDate}},
            {.caption = "Limit", .width = 800, .cell = {.field = "CUS:CreditLimit", .picture = kMoney}, .sum = Sum::Shown},
            {.caption = "Available", .width = 800, .cell = {.field = "CUS:CreditLeft", .picture = kMoney}, .sum = Sum::Shown},
            {.caption = "Balance", .width = 800, .cell = {.field = "CUS:Balance", .picture = kMoney}, .sum = Sum::Shown},
            {.caption = "GST", .width = 700, .cell = {.field = "CUS:TaxAmount", .picture = "@n-10.5"}, .sum = Sum::Stored,
             .tax_systems = {data::TaxSystem::CanadianGstPst, data::TaxSystem::CanadianHst}},
            {.caption = "Discount", .width = 600, .cell = {.field = "CUS:CustomerDiscount", .picture = "@n6.2"}},
        };
        l.groups = {{.field = "CUS:Country", .header = "Country:", .footer = "Country Totals:"}};
        l.totals = true;                                   // "Report Totals:" under the summed columns
        return l;
    }();
    return l;
}
}  // namespace typical

TEST_F(LayerTest, ATypicalMemberIsAShortDeclaration) {
    for (const char* no : {"C1", "C2", "C4"}) SETTAGPOS_(tags::TagPosCustomers, no);
    Capture cap;
    int t = rt::START([] { ls::run(typical::customers_by_country()); });
    auto w = ui->wait_window("Select Dates...");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w.type("?GLO:STARTDATE", "03/01/2026"));
    ASSERT_TRUE(w.type("?GLO:ENDDATE", "03/31/2026"));
    ASSERT_TRUE(w.press("?OK"));
    ASSERT_TRUE(rt::wait_thread(t, std::chrono::seconds(20)));
    ASSERT_EQ(cap.out.printed.size(), 1u);
    golden::expect_pages("tests/reports_listing/expected", "typical_member", dated(cap.out.printed[0].pages));
    for (const char* no : {"C1", "C2", "C4"}) EXPECT_FALSE(GETTAGPOS_(tags::TagPosCustomers, no)) << no;
}

// The print engine's sums over a million random cent amounts equal an exact integer sum.
TEST(ListingSums, AMillionCentAmountsSumExactly) {
    rt::print::Report r;
    double value = 0;
    auto& d = r.detail("DETAIL", 0);
    d.add_string("V", 0, 0, 0, 0).use([&] { return Value(value); });
    auto& t = r.detail("TOTAL", 0);
    auto& stored = t.add_string("S", 0, 0, 1000, 200).use([&] { return Value(value); }).picture("@n-20.2").total(rt::print::Total::Sum).tally("DETAIL");
    auto& shown = t.add_string("H", 0, 0, 1000, 200).use([&] { return Value(value); }).picture("@n-20.2").total(rt::print::Total::Sum).tally("DETAIL").sum_as_shown();
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int64_t> cents(-500000, 5000000);
    int64_t exact = 0;
    double naive = 0;
    rt::print::PageList pages;
    r.set_preview(&pages);
    r.OPEN();
    for (int i = 0; i < 1000000; ++i) {
        const int64_t c = cents(rng);
        exact += c;
        value = double(c) / 100.0;
        naive += value;
        r.PRINT("DETAIL");
    }
    char want[64];
    std::snprintf(want, sizeof want, "%s%lld.%02lld", exact < 0 ? "-" : "", (long long)(std::llabs(exact) / 100),
                  (long long)(std::llabs(exact) % 100));
    auto plain = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ','), s.end());
        return rt::trim(s);
    };
    EXPECT_EQ(plain(stored.display_text(1)), want);
    EXPECT_EQ(plain(shown.display_text(1)), want);
    r.discard();
}

}  // namespace
}  // namespace reports_test
