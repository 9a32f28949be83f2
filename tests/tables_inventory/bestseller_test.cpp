// The best-seller computation driven as a person runs it: the date prompt, the progress window
// with Cancel, and the report it starts, played here by stand-ins that read the run's TEMPFILE
// the way the reports do. The sums are checked against a computation of the test's own.
#include "tests/tables/fixture.h"
#include "tests/tables_inventory/stock_postings.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "data/globals/modes.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/procedures.h"
#include "platform/rt/strings.h"
#include "postings/sales.h"
#include "reports/listing/listing.h"
#include "tables/inventory/bestseller.h"

using namespace tables_test;
using rt::ui::headless::Driven;
namespace fs = rt::file;

namespace {

struct Line {
    std::string stock;
    int32_t date = 0;
    double qty = 0;
    std::string vendor = {}, account = {}, description = {};
    bool quoted = false, voided = false;  // on a quote, or on an invoice voided since
};

struct Row {
    std::string stock, part, vendor, account, description;
    double qty = 0;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.stock << ", part " << r.part << ", " << r.vendor << ", " << r.account << ", "
              << r.description.substr(0, 20) << ", " << r.qty << "}";
}

// What a report saw of the run it was started for.
struct ReportRun {
    std::string report, file;
    int32_t start = 0, end = 0;
    std::vector<Row> rows;
    std::vector<int32_t> numbers;
    bool removed = false;
};

// The stand-in reports: read the thread's TEMPFILE in stock-number order, then close and remove
// it. While `held`, they wait before reading, so that runs can be made to overlap.
struct Reports {
    std::mutex m;
    std::condition_variable cv;
    std::vector<ReportRun> runs;
    int begun = 0;
    bool held = false;

    void run(const std::string& name) {
        ReportRun r;
        r.report = name;
        r.file = TEMPFILE.name();
        {
            std::unique_lock lk(m);
            ++begun;
            cv.notify_all();
            cv.wait_for(lk, std::chrono::seconds(10), [this] { return !held; });
        }
        // The period as a listing reads it, once the other runs have asked for theirs.
        r.start = reports::listing::period().start;
        r.end = reports::listing::period().end;
        fs::OPEN(TEMPFILE);
        fs::SET(TEMPFILE, TEM_StockNo_Key);
        while (fs::NEXT(TEMPFILE), !rt::ERRORCODE()) {
            r.rows.push_back({TEM.STOCKNO, TEM.PARTNO, TEM.VENDOR, TEM.ACCOUNTNO, TEM.DESCRIPTION, TEM.Quantity});
            r.numbers.push_back(TEM.RECORDNO);
        }
        fs::CLOSE(TEMPFILE);
        fs::REMOVE(TEMPFILE);
        r.removed = !rt::ERRORCODE() && !fs::EXISTS(TEMPFILE);
        std::lock_guard lk(m);
        runs.push_back(std::move(r));
        cv.notify_all();
    }
    bool wait_begun(int n) {
        std::unique_lock lk(m);
        return cv.wait_for(lk, std::chrono::seconds(10), [&] { return begun >= n; });
    }
    bool wait_done(size_t n) {
        std::unique_lock lk(m);
        return cv.wait_for(lk, std::chrono::seconds(10), [&] { return runs.size() >= n; });
    }
    void release() {
        std::lock_guard lk(m);
        held = false;
        cv.notify_all();
    }
};

Reports* g_reports = nullptr;

constexpr const char* kReports[] = {"PRN:INVENTORYBESTSELLER", "PRN:INVENTORYBESTSELLERSTOCKNO",
                                    "PRN:INVENTORYBESTSELLERVENDOR"};

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string date_text(int32_t d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", rt::MONTH(d), rt::DAY(d), rt::YEAR(d));
    return buf;
}

// Files in the current folder whose name begins with "tempfile" (any case), with their sizes.
std::map<std::string, uintmax_t> scratch_files() {
    std::map<std::string, uintmax_t> out;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        std::string n = e.path().filename().string();
        if (lower(n).rfind("tempfile", 0) == 0) out[n] = e.file_size();
    }
    return out;
}

class BestSeller : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        g_reports = &reports;
        for (const char* name : kReports)
            rt::register_procedure({name, "", "", [n = std::string(name)] { g_reports->run(n); }});
        add_stock({{"A-1", "PA1"}, {"b-2", "PB2"}, {"C-3", "PC3"}});
    }
    void TearDown() override {
        reports.release();
        TablesFixture::TearDown();
        g_reports = nullptr;
    }

    // Items saved as the stock form saves new ones.
    static void add_stock(const std::vector<std::pair<std::string, std::string>>& items) {
        for (const auto& [no, part] : items) {
            StockRecord s{};
            s.StockNo = no;
            s.PartNo = part;
            ASSERT_TRUE(test_posting::add_stock_item(s)) << no;
        }
    }

    // The lines saved in their order on invoices of the customer C1 as the invoice form saves
    // them, up to kPerInvoice consecutive lines an invoice (dated its first line's day), a quoted
    // or void one alone on its own; each line keeps its own date.
    static constexpr size_t kPerInvoice = 50;
    void add_lines(const std::vector<Line>& lines) {
        if (rt::CLIP(test_posting::customer_on_file("C1").CustomerNo).empty()) add_customers({{"C1", "Carter"}});
        {
            // One commit for the lot, as a day's saves would be many.
            postings::sales::PostingFiles files;
            ASSERT_TRUE(files.ok());
            abc::Transaction tx(nullptr, postings::sales::posting_files());
            ASSERT_TRUE(tx);
            for (size_t i = 0; i < lines.size();) {
                const bool alone = lines[i].quoted || lines[i].voided;
                size_t end = i + 1;
                while (!alone && end < lines.size() && end - i < kPerInvoice && !lines[end].quoted &&
                       !lines[end].voided)
                    ++end;
                InvoiceRecord doc{};
                doc.CustomerNo = "C1";
                doc.SalesmanNo = "boss";
                doc.Date = lines[i].date;
                doc.Quotes = lines[i].quoted;
                std::vector<DescriptionRecord> made;
                for (size_t k = i; k < end; ++k) {
                    const Line& l = lines[k];
                    DescriptionRecord d{};
                    d.ItemNo = int32_t(k - i + 1);
                    d.StockNo = l.stock;
                    d.Date = l.date;
                    d.QUANTITY = l.qty;
                    d.Vendor = l.vendor;
                    d.VENDORNO = l.account;
                    d.DESCRIPTION = l.description;
                    made.push_back(d);
                    all_.push_back(l);
                }
                const int32_t no = test_posting::post_invoice(doc, made);
                ASSERT_NE(no, 0) << "the invoice of line " << i;
                if (lines[i].voided) {
                    ASSERT_FALSE(postings::sales::void_document(no, doc.Date, "boss")) << "invoice " << no;
                }
                i = end;
            }
            ASSERT_TRUE(tx.commit());
        }
        stock_postings::expect_checked("the best sellers' invoices");
    }

    // The sums computed from the lines as written, independently of the process: one row per
    // stock number (letters without regard to case), the first line in writing order giving the
    // spelling and the texts.
    std::vector<Row> expected(int32_t start, int32_t end) const {
        static const std::map<std::string, std::string> parts{{"a-1", "PA1"}, {"b-2", "PB2"}, {"c-3", "PC3"}};
        std::map<std::string, Row> by_key;
        for (const auto& l : all_) {
            std::string no = rt::CLIP(l.stock);
            if (no.empty() || l.date < start || l.date > end) continue;
            auto [it, fresh] = by_key.try_emplace(lower(no));
            if (fresh) {
                auto p = parts.find(lower(no));
                it->second = {no, p == parts.end() ? "" : p->second, l.vendor, l.account, rt::SUB(l.description, 1, 200), 0};
            }
            it->second.qty += l.qty;
        }
        std::vector<Row> rows;
        for (auto& [k, r] : by_key) rows.push_back(r);
        return rows;
    }

    // Starts the computation with a mode code and answers its date prompt (nullopt: Cancel).
    Driven start_run(int code, std::optional<std::pair<int32_t, int32_t>> range, int* response) {
        rt::START([code, response] {
            GLO.STARTUP = uint8_t(code);
            WIN_BESTSELLER();
            *response = GLOBALRESPONSE;
        });
        Driven prompt = ui->wait_window("Select Dates...");
        if (!prompt) return prompt;
        if (!range) {
            EXPECT_TRUE(prompt.press("?CANCEL"));
            return prompt;
        }
        EXPECT_TRUE(prompt.type("?GLO:STARTDATE", date_text(range->first)));
        EXPECT_TRUE(prompt.type("?GLO:ENDDATE", date_text(range->second)));
        EXPECT_TRUE(prompt.press("?OK"));
        return prompt;
    }

    // A whole run to its end; the report's view of it, when one ran.
    std::optional<ReportRun> run(int code, int32_t start, int32_t end, int* response_out = nullptr) {
        size_t before = reports.runs.size();
        int response = -1;
        start_run(code, std::pair{start, end}, &response);
        EXPECT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
        if (response_out) *response_out = response;
        std::lock_guard lk(reports.m);
        if (reports.runs.size() == before) return std::nullopt;
        return reports.runs.back();
    }

    Reports reports;
    std::vector<Line> all_;
};

const int32_t kStart = rt::DATE(3, 1, 2026);
const int32_t kEnd = rt::DATE(3, 31, 2026);

TEST_F(BestSeller, SumsPerStockNumberWithTheFirstLinesTextsAndTheRangeInclusive) {
    std::string long_text = rt::ALL("x", 230);
    add_lines({
        {"A-1", kStart + 5, 2, "First Vendor", "V1", "first line"},
        {"A-1", kStart + 6, 3, "Second Vendor", "V2", "second line"},
        {"A-1", kStart + 7, -1, "Third Vendor", "V3", "third line"},  // a return is added like any line
        {"C-3", kStart, 1, "On the first day", "", ""},
        {"C-3", kEnd, 10, "On the last day", "", ""},
        {"C-3", kEnd + 1, 100, "A day late", "", ""},
        {"C-3", kStart - 1, 1000, "A day early", "", ""},
        {"", kStart + 1, 7, "No stock number", "", ""},
        {"b-2", kStart + 2, 4, "Lower case first", "V4", long_text},
        {"B-2", kStart + 3, 0.5, "Upper case later", "V5", "later"},  // the same stock number
        {"Z-9", kStart + 4, 6, "No such item", "V9", "gone"},          // counted, without a part number
        {"Q-7", kEnd + 2, 5, "Only outside", "", ""},                  // no row at all
    });
    // A scratch file left in the folder by something else takes no part in the run.
    {
        std::ofstream left("TEMPFILE");
        left << "not this run's";
    }
    auto before = scratch_files();

    int response = 0;
    auto seen = run(data::Startup::BestSellers, kStart, kEnd, &response);
    EXPECT_EQ(response, 1);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->report, "PRN:INVENTORYBESTSELLER");
    EXPECT_EQ(seen->start, kStart);
    EXPECT_EQ(seen->end, kEnd);
    EXPECT_EQ(seen->rows, (std::vector<Row>{{"A-1", "PA1", "First Vendor", "V1", "first line", 4},
                                            {"b-2", "PB2", "Lower case first", "V4", rt::ALL("x", 200), 4.5},
                                            {"C-3", "PC3", "On the first day", "", "", 11},
                                            {"Z-9", "", "No such item", "V9", "gone", 6}}));
    EXPECT_EQ(seen->rows, expected(kStart, kEnd));
    // Numbered by the file's own numbering, from 1.
    EXPECT_EQ(std::set<int32_t>(seen->numbers.begin(), seen->numbers.end()), (std::set<int32_t>{1, 2, 3, 4}));
    // The report found the run's own file, removed it, and left the other one alone.
    EXPECT_NE(lower(seen->file), "tempfile");
    EXPECT_TRUE(seen->removed);
    EXPECT_EQ(scratch_files(), before);
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(BestSeller, TheModeCodeChoosesTheReport) {
    add_lines({{"A-1", kStart, 1, "V", "", ""}});
    struct Case {
        int code;
        const char* report;  // nullptr: none started
    };
    for (Case c : {Case{data::Startup::BestSellersByVendor, "PRN:INVENTORYBESTSELLERVENDOR"},
                   Case{data::Startup::BestSellersByStockNo, "PRN:INVENTORYBESTSELLERSTOCKNO"},
                   Case{data::Startup::BestSellers, "PRN:INVENTORYBESTSELLER"}, Case{0, nullptr},
                   Case{data::Startup::RemoveStock, nullptr}}) {
        SCOPED_TRACE(c.code);
        int response = 0;
        auto seen = run(c.code, kStart, kEnd, &response);
        EXPECT_EQ(response, 1);  // every line was added up, whatever comes of it
        if (c.report) {
            ASSERT_TRUE(seen);
            EXPECT_EQ(seen->report, c.report);
            EXPECT_EQ(seen->rows.size(), 1u);
        } else {
            EXPECT_FALSE(seen);
        }
        // Nobody reads a run that starts no report: its file is gone at once.
        EXPECT_TRUE(scratch_files().empty());
        EXPECT_EQ(GLO.STARTUP, c.code);  // left for the report to read again
    }
}

TEST_F(BestSeller, AgreesWithAnIndependentSumOverManyLines) {
    std::mt19937 rng(20260301);
    const char* stock[] = {"A-1", "a-1", "b-2", "B-2", "C-3", "D-4", "d-4", "E-5", "F-6", "G-7", "", "H-8"};
    std::vector<Line> lines;
    for (int i = 0; i < 3000; ++i) {
        Line l;
        l.stock = stock[rng() % std::size(stock)];
        l.date = kStart - 10 + int32_t(rng() % 52);
        l.qty = double(int(rng() % 41) - 8) / 2;
        l.vendor = "Vendor " + std::to_string(rng() % 7);
        l.account = "AC" + std::to_string(i);
        l.description = "Line " + std::to_string(i);
        lines.push_back(l);
    }
    add_lines(lines);
    for (auto [start, end] : {std::pair{kStart, kEnd}, std::pair{kStart - 10, kStart - 10}, std::pair{kEnd + 40, kEnd + 50}}) {
        SCOPED_TRACE(date_text(start) + " - " + date_text(end));
        int response = 0;
        auto seen = run(data::Startup::BestSellersByStockNo, start, end, &response);
        EXPECT_EQ(response, 1);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->rows, expected(start, end));
    }
}

TEST_F(BestSeller, ManyStockNumbersLongShortAndAlike) {
    // More stock numbers than the sums' first table holds, full-width ones that differ only in
    // their last characters or in case, and ones of characters beyond ASCII.
    std::vector<Line> lines;
    for (int i = 0; i < 1500; ++i) {
        std::string no = i % 3 == 0 ? "LONG-STOCK-NUMBER-" + std::to_string(10 + i % 90)  // 20 characters
                         : i % 3 == 1 ? "s" + std::to_string(i)
                                      : "Größe-" + std::to_string(i % 40) + "-ÄÖÜ";
        if (i % 7 == 0) no = lower(no);
        lines.push_back({no, kStart + i % 28, double(i % 5 + 1), "Vendor " + std::to_string(i), "", ""});
    }
    add_lines(lines);
    auto seen = run(data::Startup::BestSellersByStockNo, kStart, kEnd);
    ASSERT_TRUE(seen);
    auto want = expected(kStart, kEnd);
    EXPECT_EQ(seen->rows.size(), want.size());
    EXPECT_EQ(seen->rows, want);
}

TEST_F(BestSeller, CancellingThePromptStartsNothingAndTouchesNothing) {
    add_lines({{"A-1", kStart, 1, "V", "", ""}});
    {
        std::ofstream left("TempFile.tps");
        left << "left by an earlier report";
    }
    auto before = scratch_files();
    auto mtime = std::filesystem::last_write_time("TempFile.tps");
    int response = -1;
    auto prompt = start_run(data::Startup::BestSellers, std::nullopt, &response);
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(response, 2);
    EXPECT_FALSE(ui->window("Processing Records"));
    EXPECT_TRUE(reports.runs.empty());
    EXPECT_EQ(reports.begun, 0);
    EXPECT_EQ(scratch_files(), before);
    EXPECT_EQ(std::filesystem::last_write_time("TempFile.tps"), mtime);
}

TEST_F(BestSeller, CancelInTheProgressWindowLeavesNoPartialSums) {
    std::vector<Line> lines;
    for (int i = 0; i < 20000; ++i) lines.push_back({"S" + std::to_string(i % 500), kStart + i % 28, 1, "V", "", ""});
    add_lines(lines);
    int response = -1;
    start_run(data::Startup::BestSellers, std::pair{kStart, kEnd}, &response);
    Driven w = ui->wait_window("Processing Records");
    ASSERT_TRUE(w);
    EXPECT_EQ(w.text("?PROGRESS:USERSTRING"), "Processing Best Seller List");
    // Once part of the lines are added up, Cancel.
    ASSERT_TRUE(ui->wait_for([&] { return !w.is_open() || w.text("?PROGRESS:PCTTEXT") != "0% Completed"; }));
    std::string shown = w.text("?PROGRESS:PCTTEXT");
    ASSERT_TRUE(w.press("?PROGRESS:CANCEL"));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(20)));
    EXPECT_NE(shown, "100% Completed");
    EXPECT_EQ(response, 2);
    EXPECT_EQ(reports.begun, 0);
    EXPECT_TRUE(scratch_files().empty());

    // The next run starts from nothing.
    auto seen = run(data::Startup::BestSellers, kStart, kEnd, &response);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->rows.size(), 500u);
    EXPECT_EQ(seen->rows, expected(kStart, kEnd));
}

TEST_F(BestSeller, TwoRunsAtOnceKeepTheirOwnSums) {
    add_lines({{"A-1", kStart, 1, "V", "", ""}, {"A-1", kStart + 20, 2, "V", "", ""}, {"b-2", kStart + 20, 5, "V", "", ""}});
    reports.held = true;  // neither report reads or removes before both runs have written
    int first = -1, second = -1;
    start_run(data::Startup::BestSellers, std::pair{kStart, kStart + 10}, &first);
    start_run(data::Startup::BestSellersByStockNo, std::pair{kStart, kEnd}, &second);
    ASSERT_TRUE(reports.wait_begun(2));
    EXPECT_EQ(scratch_files().size(), 2u);
    reports.release();
    ASSERT_TRUE(reports.wait_done(2));
    ASSERT_TRUE(rt::wait_all_threads(std::chrono::seconds(10)));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    std::map<std::string, ReportRun> by_report;
    for (auto& r : reports.runs) by_report[r.report] = r;
    EXPECT_EQ(by_report["PRN:INVENTORYBESTSELLER"].rows, expected(kStart, kStart + 10));
    EXPECT_EQ(by_report["PRN:INVENTORYBESTSELLER"].end, kStart + 10);
    EXPECT_EQ(by_report["PRN:INVENTORYBESTSELLERSTOCKNO"].rows, expected(kStart, kEnd));
    EXPECT_NE(by_report["PRN:INVENTORYBESTSELLER"].file, by_report["PRN:INVENTORYBESTSELLERSTOCKNO"].file);
    EXPECT_TRUE(scratch_files().empty());
}

TEST_F(BestSeller, FilesOfCrashedRunsOnThisHostAreRemovedWhenTheNextRunBegins) {
    add_lines({{"A-1", kStart, 1, "V", "", ""}});
    // The host part of this machine's run files, as the computation names them.
    std::string mine = tables::inventory::new_run_file_name();
    std::string host = mine.substr(mine.find('-', mine.find('-', std::string("TEMPFILE-").size()) + 1) + 1);
    const std::string dead = "TEMPFILE-999999999-3-" + host;                          // no such process
    const std::string alive = "TEMPFILE-" + std::to_string(::getpid()) + "-900-" + host;  // this process
    const std::string other = "TEMPFILE-999999999-3-another.host";                   // not ours to judge
    const std::string unrelated = "TEMPFILE-notes.txt";
    for (const auto& n : {dead, alive, other, unrelated}) std::ofstream(n) << "x";
    auto seen = run(data::Startup::BestSellers, kStart, kEnd);
    ASSERT_TRUE(seen);
    auto left = scratch_files();
    EXPECT_FALSE(left.count(dead));
    EXPECT_TRUE(left.count(alive));
    EXPECT_TRUE(left.count(other));
    EXPECT_TRUE(left.count(unrelated));
}

}  // namespace

namespace {

// Quotes and void invoices sold nothing: their lines are not counted. When the invoice file
// cannot be read, which lines those are is unknown: the run says so and counts nothing.
TEST_F(BestSeller, QuotesAndVoidInvoicesAreLeftOutAndAnUnreadableInvoiceFileStopsTheRun) {
    add_lines({{"A-1", kStart, 1, "Sold", "", ""},
               {.stock = "A-1", .date = kStart, .qty = 10, .vendor = "Quoted", .quoted = true},
               {.stock = "A-1", .date = kStart, .qty = 100, .vendor = "Void", .voided = true}});
    auto seen = run(data::Startup::BestSellers, kStart, kEnd);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->rows, (std::vector<Row>{{"A-1", "PA1", "Sold", "", "", 1}}));

    // The invoice file turned into something that is no data file.
    std::filesystem::path invoices;
    for (const auto& e : std::filesystem::directory_iterator("data"))
        if (lower(e.path().filename().string()) == "invoice.tps") invoices = e.path();
    ASSERT_FALSE(invoices.empty());
    std::filesystem::remove(invoices);
    std::ofstream(invoices) << std::string(8192, 'x');
    // The file manager's message for a file it cannot open ends the program; here it returns,
    // as where the invoices open but cannot be read to their end.
    std::vector<int> halted;
    abc::ErrorClass::SetHalt([&](int id) { halted.push_back(id); });
    ui->expect_message("*", rt::Button::Ok);
    ui->expect_message("*", rt::Button::Ok);
    int response = -1;
    seen = run(data::Startup::BestSellers, kStart, kEnd, &response);
    abc::ErrorClass::SetHalt(nullptr);
    EXPECT_FALSE(seen) << (seen && !seen->rows.empty() ? seen->rows[0].qty : 0);
    EXPECT_EQ(response, abc::Response::Cancelled);
    EXPECT_TRUE(scratch_files().empty());
    std::string said;
    for (const auto& m : ui->messages()) said += m.request.caption + ": " + m.request.text + "\n";
    EXPECT_NE(said.find("not counted"), std::string::npos) << said;
}

}  // namespace
