// The windows that list one party's history (a customer's ledger, a vendor's ledger, a stock
// item's sales and serial numbers), opened as a person opens them, for a party with a short history and one with a
// long one in the same files: the first page, a page move and the move to the end. Run by hand:
//   history_bench [rows] [folder] [pairs]
// (rows of the long history, default 1,000,000; the folder's data is built once and kept, and
// built again when it holds other histories; pairs of openings, default 7). The short history
// has 100 rows. Each pair opens both windows in turn, the first of the two alternating, so a
// burst of load falls on both sides alike; a figure is the median over the pairs, and a ratio
// the median of the pairs' ratios. Exits 2 when, at a million rows, a ratio exceeds 2; 1 when a
// window shows the wrong rows or balance.
// The check register is the firm's one: a short and a long register are two data folders, so
// each opening of it runs in a process of its own on one folder (history_bench --register
// folder entries tab), the pairs interleaved as for the other windows.
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/login.h"
#include "bench/support/stats.h"
#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/globals/globals.h"
#include "data/managers/managers.h"
#include "domain/ledger.h"
#include "platform/abc/ini/ini.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "platform/rt/thread.h"
#include "platform/rt/ui/headless/headless.h"
#include "postings/inventory.h"
#include "tables/customers/customers.h"
#include "tables/bookkeeping/bookkeeping.h"
#include "tables/frame/startup.h"
#include "tables/inventory/history.h"
#include "tables/inventory/serials.h"
#include "tables/sales/customer_history.h"
#include "tables/sales/invoice_payments.h"
#include "tables/vendors/vendors.h"

namespace {

namespace fs = rt::file;
using bench::Clock;
using bench::ms;
using rt::ui::headless::Driven;

constexpr long kShort = 100;

abc::INIClass& settings() {
    static abc::INIClass s;
    return s;
}

bool start(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::current_path(folder);
    if (sodium_init() < 0 || !bench::log_in()) return false;
    fs::OPEN(SETUP);
    SET = {};
    SET.RECORDNO = 1;
    fs::GET(SETUP, SET_RecordNo_Key);
    if (rt::ERRORCODE()) {
        SET = {};
        SET.RECORDNO = 1;
        SET.DISPLAYTAXTYPE = "United States (TAX)";
        SET.SETSCROLLBAR = 1;
        SET.CURRENCYSYMBOL = "$";
        fs::ADD(SETUP);
    }
    fs::CLOSE(SETUP);
    totals::ensure_records();
    settings().Init((std::filesystem::current_path() / "settings.ini").string(), abc::INIClass::NVD_INI);
    TABLES_INIT(nullptr, &settings());
    return true;
}

// The day of a history's i-th row: one a day back from today, the newest last.
int32_t day_of(long i, long n) { return rt::TODAY() - int32_t(n - i); }

// Credit memos in each ledger, spread evenly: a long ledger's Credit Memo tab lists a few
// rows among a million.
constexpr long kMemos = 20;

// A customer whose ledger holds n rows: finance charges (as the statements' finance charge
// posting writes them) and kMemos credit memos to account numbered from first_memo (as the
// credit memo posting writes them), written in one stream; its balance the ledger's sum by the
// ledger rule.
double make_customer(const std::string& no, long n, int32_t first_memo) {
    domain::Balance balance;
    fs::OPEN(FINANCE);
    fs::STREAM(FINANCE);
    const long every = std::max(1L, n / kMemos);
    int32_t memo = first_memo;
    for (long i = 0; i < n; ++i) {
        FIN = domain::finance_charge_row(no, 1.25 + double(i % 7), day_of(i, n));
        if (i % every == every / 2 && memo < first_memo + kMemos) {
            const double total = 3.75 + double(i % 3);
            FIN = {};
            FIN.CustomerNo = no;
            FIN.Date = day_of(i, n);
            FIN.MONTH = rt::MONTH(FIN.Date);
            FIN.Year = rt::YEAR(FIN.Date);
            FIN.CreditMemoNo = memo++;
            FIN.AmountPaid = total;
            FIN.AmountDue = -total;
        }
        balance.add(FIN);
        fs::ADD(FINANCE);
        if (rt::ERRORCODE()) return -1;
    }
    fs::FLUSH(FINANCE);
    fs::CLOSE(FINANCE);
    fs::OPEN(CUSTOMER);
    CUS = {};
    CUS.CustomerNo = no;
    CUS.LName = "History" + no;
    CUS.FName = "Ann";
    CUS.FinancePresent = 1;
    domain::move_balance(CUS, balance.cents());
    fs::ADD(CUSTOMER);
    fs::CLOSE(CUSTOMER);
    return balance.amount();
}

// A vendor whose ledger holds n amounts owed with no order (rows as the vendor's finance form
// stores them), its balance their sum by the vendor ledger rule.
double make_vendor(const std::string& no, long n) {
    domain::Balance balance;
    fs::OPEN(VENFIN);
    fs::STREAM(VENFIN);
    for (long i = 0; i < n; ++i) {
        VEF = {};
        VEF.Vendor = no;
        VEF.Date = day_of(i, n);
        VEF.Month = rt::MONTH(VEF.Date);
        VEF.Year = rt::YEAR(VEF.Date);
        VEF.AMOUNTTOTAL = VEF.AmountDue = 2.5 + double(i % 5);
        balance.add(VEF);
        fs::ADD(VENFIN);
        if (rt::ERRORCODE()) return -1;
    }
    fs::FLUSH(VENFIN);
    fs::CLOSE(VENFIN);
    fs::OPEN(VENDOR);
    VEN = {};
    VEN.Vendor = no;
    VEN.Balance = balance.amount();
    fs::ADD(VENDOR);
    fs::CLOSE(VENDOR);
    return balance.amount();
}

// A stock item sold n times, a line of an invoice of its own each (as the invoice form stores a
// line of one unit at 10.00 with 5 % tax), to the customer of the same number: the item's
// sales are that customer's items too.
bool make_item_sales(const std::string& item, long n, int32_t first_invoice) {
    fs::OPEN(DESCRIPTION);
    fs::STREAM(DESCRIPTION);
    for (long i = 0; i < n; ++i) {
        DEC = {};
        DEC.InvoiceNo = first_invoice + int32_t(i);
        DEC.ItemNo = 1;
        DEC.CustomerNo = item;
        DEC.StockNo = item;
        DEC.QUANTITY = 1;
        DEC.PRICE = DEC.AMOUNT = 10;
        DEC.COST = DEC.AMOUNTCOST = 4;
        DEC.TAXABLE = 1;
        DEC.TAX = 0.5;
        DEC.Date = day_of(i, n);
        fs::ADD(DESCRIPTION);
        if (rt::ERRORCODE()) return false;
    }
    fs::FLUSH(DESCRIPTION);
    fs::CLOSE(DESCRIPTION);
    return true;
}

// A stock item bought n times from one vendor, a line of a purchase order of its own each (as
// the order's line form stores a line of one unit at 4.00).
bool make_item_purchases(const std::string& item, long n, int32_t first_order) {
    fs::OPEN(PURDESCRIPTION);
    fs::STREAM(PURDESCRIPTION);
    for (long i = 0; i < n; ++i) {
        PUD = {};
        PUD.PurOrderNo = first_order + int32_t(i);
        PUD.ItemNo = 1;
        PUD.Vendor = "V" + item;
        PUD.StockNo = item;
        PUD.QUANTITY = 1;
        PUD.COST = PUD.AMOUNTCOST = PUD.AMOUNT = 4;
        PUD.Date = day_of(i, n);
        PUD.MONTH = rt::MONTH(PUD.Date);
        fs::ADD(PURDESCRIPTION);
        if (rt::ERRORCODE()) return false;
    }
    fs::FLUSH(PURDESCRIPTION);
    fs::CLOSE(PURDESCRIPTION);
    return true;
}

// An invoice of its own customer with n ledger rows: its charge row (as the invoice's posting
// writes it) and n - 1 payments of 1.00 (as the payment form writes them), the invoice's amount
// paid and owed as their postings keep them. Returns what it owes.
double make_invoice_payments(int32_t invoice, long n) {
    const double total = double(n) + 50;
    fs::OPEN(FINANCE);
    fs::STREAM(FINANCE);
    for (long i = 0; i < n; ++i) {
        FIN = {};
        FIN.InvoiceNo = invoice;
        FIN.CustomerNo = "P" + std::to_string(invoice);
        FIN.Date = day_of(i, n);
        FIN.MONTH = rt::MONTH(FIN.Date);
        FIN.Year = rt::YEAR(FIN.Date);
        if (i == 0) {
            FIN.INVOICETOTAL = FIN.AmountDue = total;
            FIN.CheckInvoice = 1;
        } else {
            FIN.DisplayPaymentTerms = "Check";
            FIN.AmountPaid = 1;
            FIN.AmountDue = -1;
        }
        fs::ADD(FINANCE);
        if (rt::ERRORCODE()) return std::nan("");
    }
    fs::FLUSH(FINANCE);
    fs::CLOSE(FINANCE);
    fs::OPEN(INVOICE);
    INV = {};
    INV.InvoiceNo = invoice;
    INV.CustomerNo = "P" + std::to_string(invoice);
    INV.Date = day_of(0, n);
    INV.TOTALDUE = total;
    INV.AmountPaid = double(n - 1);
    INV.AmountOwed = total - double(n - 1);
    fs::ADD(INVOICE);
    fs::CLOSE(INVOICE);
    return INV.AmountOwed;
}

// Serial number i of an item: numbered so that the key's order is the order written.
std::string serial_no(long i) {
    char b[32];
    std::snprintf(b, sizeof b, "N%08ld", i);
    return b;
}

// A stock item with n serial numbers, one in ten sold (as the invoice's posting marks them),
// written in one stream; the item keeps their count and those in stock as the postings keep them.
bool make_item_serials(const std::string& item, long n, int32_t first_invoice) {
    fs::OPEN(SERIALNO);
    const int32_t first_record = int32_t(fs::RECORDS(SERIALNO)) + 1;
    fs::STREAM(SERIALNO);
    int32_t in_stock = 0;
    for (long i = 0; i < n; ++i) {
        SEN = {};
        SEN.RECORDNO = first_record + int32_t(i);
        SEN.STOCKNO = item;
        SEN.SERIALNO = serial_no(i);
        SEN.COUNTER = i % 10 == 5 ? 0 : 1;
        if (SEN.COUNTER == 0) {
            SEN.INVOICENO = first_invoice + int32_t(i);
            SEN.DATESOLD = day_of(i, n);
        }
        in_stock += SEN.COUNTER;
        fs::ADD(SERIALNO);
        if (rt::ERRORCODE()) {
            std::fprintf(stderr, "serial number %ld: %s\n", i, rt::ERROR().c_str());
            return false;
        }
    }
    fs::FLUSH(SERIALNO);
    fs::CLOSE(SERIALNO);
    fs::OPEN(STOCK);
    STO = {};
    STO.StockNo = item;
    STO.Description = "Serial numbered " + item;
    STO.AmountInStock = in_stock;
    STO.SerialNoHistory = 1;
    STO.SerialNoCounted = 1;
    STO.SerialNoCount = int32_t(n);
    STO.SerialNoInStock = in_stock;
    fs::ADD(STOCK);
    const bool ok = !rt::ERRORCODE();
    if (!ok) std::fprintf(stderr, "stock item %s: %s\n", item.c_str(), rt::ERROR().c_str());
    fs::CLOSE(STOCK);
    return ok;
}

struct Party {
    std::string no;
    long rows = 0;
    double balance = 0;
    int32_t last_invoice = 0;  // an item's: the invoice (or order) of its last line
    int32_t last_memo = 0;     // a customer's: the number of its last credit memo
};

// One kind of history window: how it is opened for a party, its caption, the control showing
// the party's balance (none: no balance) and whether the list's last row is the history's last.
struct Kind {
    const char* name;
    std::function<void(const std::string&)> open;  // on the window's own thread
    std::string (*caption)(const std::string& party);
    const char* balance_control;
    bool (*ends_right)(const std::vector<rt::ui::ListRowView>& rows, const Party& p);
};

// The tab in force sorts by date: the newest row (today's less one day) ends the list.
bool ends_with_newest(const std::vector<rt::ui::ListRowView>& rows, const Party& p) {
    return !rows.empty() && rt::CLIP(rows.back()[0].text) == rt::CLIP(rt::FORMAT(day_of(p.rows - 1, p.rows), "@d02"));
}

struct Figures {
    double open = 0, page = 0, end = 0;
};

// Opens the window for a party, moves a page five times, goes to the end and closes it. False
// when the window shows what the party's history does not hold.
bool run_once(rt::ui::headless::Headless& ui, const Kind& k, const Party& p, Figures& f,
              const std::function<bool(const std::vector<rt::ui::ListRowView>&)>& ends = nullptr) {
    const auto begun = Clock::now();
    rt::START([&k, no = p.no] { k.open(no); });
    Driven w = ui.wait_window(k.caption(p.no));
    if (!w || !ui.wait_for([&] { return !w.rows("?LIST").empty(); })) {
        std::fprintf(stderr, "%s of %s did not open\n", k.name, p.no.c_str());
        return false;
    }
    f.open = ms(Clock::now() - begun);
    bool ok = true;
    // The balance shown (in the company's money picture) is the one the ledger rule gives.
    const std::string shown = k.balance_control ? rt::CLIP(w.text(k.balance_control)) : "0";
    std::string digits;
    for (char c : shown)
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') digits += c;
    if (digits.empty() || std::fabs(std::atof(digits.c_str()) - p.balance) > 0.005) {
        std::fprintf(stderr, "%s of %s shows the balance %s, its ledger makes %.2f\n", k.name, p.no.c_str(),
                     shown.c_str(), p.balance);
        ok = false;
    }
    bench::Runs pages;
    for (int i = 0; i < 5; ++i) pages.time([&] { w.scroll("?LIST", rt::Event::PageDown); });
    f.page = pages.median();
    const auto t = Clock::now();
    w.scroll("?LIST", rt::Event::ScrollBottom);
    f.end = ms(Clock::now() - t);
    const auto rows = w.rows("?LIST");
    if (ends ? !ends(rows) : !k.ends_right(rows, p)) {
        std::fprintf(stderr, "%s of %s: the end of the list is not the history's last row (%s)\n", k.name,
                     p.no.c_str(), rows.empty() ? "no rows" : rows.back()[0].text.c_str());
        ok = false;
    }
    w.close();
    ui.wait_closed(w);
    rt::wait_all_threads(std::chrono::seconds(10));
    return ok;
}

// ---- the check register: one folder a side ----

// A register of n entries of every kind over four years (as checkbook_bench writes them) with
// record 18 summed from them, written once; its balance as record 18 keeps it.
double make_register(long n) {
    fs::OPEN(CHCKBOOK);
    const bool have = fs::RECORDS(CHCKBOOK) == n;
    fs::CLOSE(CHCKBOOK);
    if (!have) {
        fs::OPEN(CHCKBOOK);
        fs::EMPTY(CHCKBOOK);
        fs::STREAM(CHCKBOOK);
        const char* kinds[] = {"Check", "Deposit", "Service Charge", "Credit Card", "Check"};
        const int32_t first = rt::TODAY() - 1460;
        int32_t check = 1000;
        double balance = 0, deposits = 0, checks = 0, charges = 0, count = 0;
        for (long i = 0; i < n; ++i) {
            CHE = {};
            CHE.RECORDNO = int32_t(i + 1);
            const std::string kind = kinds[i % 5];
            CHE.DisplayItem = kind;
            CHE.Date = first + int32_t(i * 1460 / n);
            CHE.Amount = double(i % 997) + 0.25;
            CHE.PaidTo = kind == "Deposit" ? "Deposit" : "Payee " + std::to_string(i % 5000);
            CHE.Category = "Cat " + std::to_string(i % 40);
            if (i % 7 == 0) CHE.Reconciled = "R";
            if (kind == "Deposit") {
                CHE.Deposit = 1;
                deposits += CHE.Amount;
                balance += CHE.Amount;
            } else {
                if (kind == "Check") {
                    CHE.CheckNo = ++check;
                    checks += CHE.Amount;
                    count += 1;
                } else if (kind == "Service Charge") {
                    charges += CHE.Amount;
                }
                balance -= CHE.Amount;
            }
            fs::ADD(CHCKBOOK);
            if (rt::ERRORCODE()) return std::nan("");
        }
        fs::FLUSH(CHCKBOOK);
        fs::CLOSE(CHCKBOOK);
        ACCESS_TOTALINV->Open();
        TOT.RECORDNO = totals::CheckBook;
        ACCESS_TOTALINV->Fetch(TOT_RecordNo_Key);
        TOT.TOTALCOST = balance;
        TOT.LABOR = deposits;
        TOT.TOTALDUE = checks;
        TOT.RETAIL = charges;
        TOT.GST = count;
        ACCESS_TOTALINV->Update();
        ACCESS_TOTALINV->Close();
    }
    ACCESS_TOTALINV->Open();
    TOT.RECORDNO = totals::CheckBook;
    ACCESS_TOTALINV->Fetch(TOT_RecordNo_Key);
    ACCESS_TOTALINV->Close();
    return TOT.TOTALCOST;
}

// The child's side: the register of `folder` opened on `tab` once untimed and once timed; prints
// "first page, page move, to the end" in ms. Exits 1 when it shows the wrong balance or rows.
int register_side(const std::filesystem::path& folder, long n, int tab) {
    if (!start(folder)) return 1;
    const double balance = make_register(n);
    if (std::isnan(balance)) return 1;
    const int32_t newest = rt::TODAY() - 1460 + int32_t((n - 1) * 1460 / n);
    settings().Update(tables::kSettingsSection, "ChkTabChoice", double(tab));
    const Party p{"register", n, balance};
    const Kind k{"check register", [](const std::string&) { BRW_CHECKBOOK(); },
                 [](const std::string&) { return std::string("Check Book..."); }, "?TOT:TOTALCOST",
                 nullptr};
    auto ui = rt::ui::headless::install();
    ui->timeout = std::chrono::seconds(120);
    // By date: the newest entry ends the list; on the Reconciled tab a reconciled one does.
    const auto ends_right = [&](const std::vector<rt::ui::ListRowView>& rows) {
        if (rows.empty()) return false;
        if (tab == 7) return rt::CLIP(rows.back()[1].text) == "R";
        return rt::CLIP(rows.back()[3].text) == rt::CLIP(rt::FORMAT(newest, "@d02"));
    };
    Figures f;
    bool ok = true;
    for (int i = 0; i < 2 && ok; ++i) ok = run_once(*ui, k, p, f, ends_right);
    rt::ui::set_presenter(nullptr);
    if (!ok) return 1;
    std::printf("%.4f %.4f %.4f\n", f.open, f.page, f.end);
    return 0;
}

// One opening of the register in a process of its own.
bool register_once(const char* self, const std::string& folder, long n, int tab, Figures& f) {
    const std::string cmd =
        std::string("'") + self + "' --register '" + folder + "' " + std::to_string(n) + " " + std::to_string(tab);
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return false;
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    const int rc = ::pclose(p);
    return read && rc == 0 && std::sscanf(line, "%lf %lf %lf", &f.open, &f.page, &f.end) == 3;
}

}  // namespace

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    if (argc == 5 && std::string(argv[1]) == "--register")
        return register_side(std::filesystem::absolute(argv[2]), std::atol(argv[3]), std::atoi(argv[4]));
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    const auto folder = std::filesystem::current_path() / (argc > 2 ? argv[2] : "bench_ui_history");
    const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    // A folder whose histories were all written says so (and of what size): any other, one
    // left half written or by an older build of this benchmark, is written again.
    const auto done = folder / "histories_written";
    const std::string mark = "customers memos vendors items purchases payments serials " + std::to_string(n);
    std::string kept;
    if (std::FILE* f = std::fopen(done.c_str(), "r")) {
        char b[128] = {};
        if (std::fgets(b, sizeof b, f)) kept = b;
        std::fclose(f);
    }
    const bool fresh = kept != mark;
    if (fresh) std::filesystem::remove_all(folder / "data");  // the benchmark's own files only
    if (!start(folder)) return 1;
    const std::string big = "L" + std::to_string(n);
    Party customers[2] = {{"S100", kShort, 0, 0, kMemos}, {big, n, 0, 0, 1000 + kMemos - 1}},
          vendors[2] = {{"S100", kShort}, {big, n}},
          items[2] = {{"S100", kShort, 0, int32_t(kShort)}, {big, n, 0, int32_t(kShort + n)}},
          invoices[2] = {{"900001", kShort, 51}, {"900002", n, 51}},
          serial_items[2] = {{"SN100", kShort, double(kShort)}, {"SN" + std::to_string(n), n, double(n)}};
    if (fresh) {
        const auto t = Clock::now();
        customers[0].balance = make_customer(customers[0].no, kShort, 1);
        customers[1].balance = make_customer(customers[1].no, n, 1000);
        for (auto& p : vendors) p.balance = make_vendor(p.no, p.rows);
        if (!make_item_sales(items[0].no, kShort, 1) || !make_item_sales(items[1].no, n, int32_t(kShort + 1)) ||
            !make_item_purchases(items[0].no, kShort, 1) || !make_item_purchases(items[1].no, n, int32_t(kShort + 1)))
            return 1;
        for (auto& p : invoices)
            if (std::isnan(make_invoice_payments(std::atoi(p.no.c_str()), p.rows))) return 1;
        if (!make_item_serials(serial_items[0].no, kShort, 1) ||
            !make_item_serials(serial_items[1].no, n, int32_t(kShort + 1)))
            return 1;
        std::printf("histories of %ld and %ld rows written in %.1f s\n", kShort, n, ms(Clock::now() - t) / 1000);
        if (std::FILE* f = std::fopen(done.c_str(), "w")) {
            std::fputs(mark.c_str(), f);
            std::fclose(f);
        }
    } else {
        // The balances as stored; the windows must show them.
        fs::OPEN(CUSTOMER);
        fs::OPEN(VENDOR);
        for (auto& p : customers) {
            CUS = {};
            CUS.CustomerNo = p.no;
            fs::GET(CUSTOMER, CUS_CustomerNo_Key);
            p.balance = CUS.Balance;
        }
        for (auto& p : vendors) {
            VEN = {};
            VEN.Vendor = p.no;
            fs::GET(VENDOR, VEN_Vendor_Key);
            p.balance = VEN.Balance;
        }
        fs::CLOSE(VENDOR);
        fs::CLOSE(CUSTOMER);
    }
    // The tab a ledger opens on is the one it was closed on: each opening says which.
    auto ledger_on_tab = [](const std::string& no, int tab) {
        settings().Update(tables::kSettingsSection, "CusFinTabChoice", double(tab));
        ACCESS_CUSTOMER->Open();
        CUS = {};
        CUS.CustomerNo = no;
        ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key);
        BRW_CUSTOMERFINANCEHISTORY();
        ACCESS_CUSTOMER->Close();
    };
    const Kind kinds[] = {
        {"customer ledger",
         [&](const std::string& no) { ledger_on_tab(no, 1); },
         [](const std::string& no) { return "Browse Finance History of Ann History" + no; }, "?CUS:BALANCE",
         ends_with_newest},
        {"credit memo tab",
         [&](const std::string& no) { ledger_on_tab(no, 5); },
         [](const std::string& no) { return "Browse Finance History of Ann History" + no; }, "?CUS:BALANCE",
         // By credit memo number: the customer's last memo ends the list.
         [](const std::vector<rt::ui::ListRowView>& rows, const Party& p) {
             return !rows.empty() && std::atol(rows.back()[0].text.c_str()) == p.last_memo;
         }},
        {"vendor ledger",
         [](const std::string& no) {
             ACCESS_VENDOR->Open();
             VEN = {};
             VEN.Vendor = no;
             ACCESS_VENDOR->Fetch(VEN_Vendor_Key);
             BRW_VENDORFINANCEHISTORY();
             ACCESS_VENDOR->Close();
         },
         [](const std::string& no) { return "Browsing Finance History of " + no; }, "?BALANCE", ends_with_newest},
        {"item sold history",
         [](const std::string& no) {
             GLO.STOCKNO = no;
             BRW_INVENTORYCUSTOMERHISTORY();
         },
         [](const std::string& no) { return "Browse Customer Inventory Sold History of Stock #: " + no; }, nullptr,
         // By customer, then as written: the item's last line ends the list.
         [](const std::vector<rt::ui::ListRowView>& rows, const Party& p) {
             return !rows.empty() && std::atol(rows.back()[1].text.c_str()) == p.last_invoice;
         }},
        {"item purchases",
         [](const std::string& no) {
             GLO.STOCKNO = no;
             BRW_INVENTORYVENDORHISTORY();
         },
         [](const std::string& no) { return "Browse Inventory Purchase History of Stock #: " + no; }, nullptr,
         // By vendor (one), then date: the item's last order ends the list.
         [](const std::vector<rt::ui::ListRowView>& rows, const Party& p) {
             return !rows.empty() && std::atol(rows.back()[1].text.c_str()) == p.last_invoice;
         }},
        {"customer's items",
         [](const std::string& no) {
             ACCESS_CUSTOMER->Open();
             CUS = {};
             CUS.CustomerNo = no;
             ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key);
             BRW_CUSTOMERINVENTORYHISTORY();
             ACCESS_CUSTOMER->Close();
         },
         [](const std::string& no) { return "Browse Inventory History of Ann History" + no; }, nullptr,
         // By stock number (one), then as written: the customer's last invoice line ends the list.
         [](const std::vector<rt::ui::ListRowView>& rows, const Party& p) {
             return !rows.empty() && std::atol(rows.back()[2].text.c_str()) == p.last_invoice;
         }},
        {"invoice payments",
         [](const std::string& no) {
             ACCESS_INVOICE->Open();
             INV = {};
             INV.InvoiceNo = std::atoi(no.c_str());
             ACCESS_INVOICE->Fetch(INV_InvoiceNo_Key);
             BRW_INVOICEFINANCEHISTORY();
             ACCESS_INVOICE->Close();
         },
         [](const std::string& no) { return "Browse Invoice Payment History of Invoice #: 00" + no; }, "?ENDINGBALANCE",
         ends_with_newest},
        {"serial numbers",
         [](const std::string& no) {
             ACCESS_STOCK->Open();
             STO = {};
             STO.StockNo = no;
             ACCESS_STOCK->Fetch(STO_StockNo_Key);
             BRW_INVENTORYSERIALNO();
             ACCESS_STOCK->Close();
         },
         [](const std::string& no) { return "Browse Stock #: " + no + " Serial #s..."; }, "?TOTALONHAND",
         // By serial number: the item's last one ends the list.
         [](const std::vector<rt::ui::ListRowView>& rows, const Party& p) {
             return !rows.empty() && rt::CLIP(rows.back()[0].text) == serial_no(p.rows - 1);
         }},
    };
    auto ui = rt::ui::headless::install();
    ui->timeout = std::chrono::seconds(120);
    bool right = true, met = true;
    std::printf("%ld rows against %ld, %d interleaved pairs each\n", n, kShort, pairs);
    for (const Kind& k : kinds) {
        const std::string name = k.name;
        const Party* party = name == "customer ledger" || name == "credit memo tab" ? customers
                             : name == "vendor ledger"                           ? vendors
                             : name == "invoice payments"                        ? invoices
                             : name == "serial numbers"                          ? serial_items
                                                                                 : items;
        bench::Pairs open, page, end;
        // Once each untimed: the first opening of a file pays for its connection and schema.
        for (int side = 0; side < 2 && right; ++side) {
            Figures warm;
            right = run_once(*ui, k, party[side], warm);
        }
        for (int i = 0; i < pairs && right; ++i) {
            Figures f[2];
            for (int j = 0; j < 2 && right; ++j) {
                const int side = (i + j) % 2;  // the short history first on even pairs
                right = run_once(*ui, k, party[side], f[side]);
            }
            open.add(f[0].open, f[1].open);
            page.add(f[0].page, f[1].page);
            end.add(f[0].end, f[1].end);
        }
        if (!right) break;
        const bool ok = open.ratio() <= 2 && page.ratio() <= 2 && end.ratio() <= 2;
        met = met && ok;
        std::printf("%-16s first page %s\n%-16s page move  %s\n%-16s to the end %s   %s\n", k.name,
                    open.summary().c_str(), "", page.summary().c_str(), "", end.summary().c_str(), ok ? "" : "MISSED");
        std::fflush(stdout);
    }
    rt::ui::set_presenter(nullptr);
    // What the serial number list did as it opened before it read the count its item keeps: every
    // one of the item's serial numbers read (for comparison; not a target).
    if (right) {
        ACCESS_SERIALNO->Open();
        bench::Runs counted[2];
        for (int i = 0; i < 3; ++i)
            for (int side = 0; side < 2; ++side)
                counted[side].time([&] { postings::inventory::count_serials(serial_items[side].no); });
        ACCESS_SERIALNO->Close();
        std::printf("serial numbers counted row by row: %.2f ms for %ld, %.2f ms for %ld (median of 3)\n",
                    counted[0].median(), kShort, counted[1].median(), n);
    }
    // The check register: a short and a long one in two folders, each opening its own process.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string registers[2] = {(folder / "register_short").string(), (folder / "register_long").string()};
    const long entries[2] = {kShort, n};
    for (const auto& [tab, name] : {std::pair{1, "check register"}, std::pair{7, "reconciled tab"}}) {
        if (!right) break;
        bench::Pairs open, page, end;
        for (int side = 0; side < 2 && right; ++side) {
            Figures warm;  // and the register written, the first time
            right = register_once(self.c_str(), registers[side], entries[side], tab, warm);
        }
        for (int i = 0; i < pairs && right; ++i) {
            Figures f[2];
            for (int j = 0; j < 2 && right; ++j) {
                const int side = (i + j) % 2;
                right = register_once(self.c_str(), registers[side], entries[side], tab, f[side]);
            }
            open.add(f[0].open, f[1].open);
            page.add(f[0].page, f[1].page);
            end.add(f[0].end, f[1].end);
        }
        if (!right) {
            std::fprintf(stderr, "%s: a register did not open or showed the wrong rows or balance\n", name);
            break;
        }
        const bool ok = open.ratio() <= 2 && page.ratio() <= 2 && end.ratio() <= 2;
        met = met && ok;
        std::printf("%-16s first page %s\n%-16s page move  %s\n%-16s to the end %s   %s\n", name,
                    open.summary().c_str(), "", page.summary().c_str(), "", end.summary().c_str(), ok ? "" : "MISSED");
        std::fflush(stdout);
    }
    if (right) std::printf("%s\n", met ? "targets met (each long history within 2x of the short one)" : "TARGET MISSED");
    return bench::verdict(right, n >= 1000000, met);
}
