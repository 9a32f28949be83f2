#include "routines/exchange/closeout.h"
#include "postings/inventory.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "platform/abc/data/record.h"
#include "platform/abc/data/transaction.h"
#include "platform/access/access.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/file/numbers.h"
#include "platform/rt/strings.h"
#include "platform/zip/zip.h"
#include "postings/closeout.h"
#include "postings/sales.h"
#include "routines/exchange/archive.h"
#include "routines/exchange/whole_folder.h"

namespace exchange::closeout {

namespace {

namespace fs = rt::file;
namespace stdfs = std::filesystem;
using abc::Level;
using data::FileId;

// Fields by name (without regard to case) of a file's buffer.
const fs::FieldDecl& field(const fs::File& f, std::string_view name) {
    const fs::FieldDecl* d = data::find_field(f.decl(), name);
    if (!d) throw std::logic_error("no field " + std::string(name) + " in " + f.decl().label);
    return *d;
}
double num(const fs::File& f, std::string_view name) { return abc::get_field(field(f, name), f.record()).number; }
std::string text(const fs::File& f, std::string_view name) {
    return rt::CLIP(abc::get_field(field(f, name), f.record()).str);
}
void set(fs::File& f, std::string_view name, double v) {
    abc::FieldValue x;
    x.number = v;
    abc::set_field(field(f, name), f.record(), x);
}

bool failed() { return rt::ERRORCODE() != 0; }

// Records of the file whose date lies in the range, by position. A record without a date is
// not in the date key's walk and is left alone.
std::vector<fs::Position> dated(fs::File& f, std::string_view date_field, int32_t from, int32_t to) {
    std::vector<fs::Position> out;
    fs::SET(f);
    while (fs::NEXT(f), !failed()) {
        const double d = num(f, date_field);
        if (d != 0 && d >= from && d <= to) out.push_back(fs::POSITION(f));
    }
    rt::CLEARERROR();
    return out;
}

// Every record, in record order (blank keys included).
std::vector<fs::Position> all(fs::File& f) {
    std::vector<fs::Position> out;
    fs::SET(f);
    while (fs::NEXT(f), !failed()) out.push_back(fs::POSITION(f));
    rt::CLEARERROR();
    return out;
}

// A posting's failure as the closeout's: the runtime's error holds it for the step's message.
bool posted(const postings::Failure& f) {
    if (!f) return true;
    if (!failed()) rt::SETERROR(f->code ? f->code : rt::err::FileSystemError, {}, f->text);
    return false;
}

// The numbers the documents of a file bear.
std::set<int32_t> numbers(fs::File& f, std::string_view field) {
    std::set<int32_t> out;
    fs::SET(f);
    while (fs::NEXT(f), !failed()) out.insert(int32_t(num(f, field)));
    rt::CLEARERROR();
    return out;
}

// The numbers the file's documents bear stay given once the closeout removes them: the next
// document is numbered after the highest ever given, not after the highest left.
bool keep_numbers_given(fs::File& docs, std::string_view field, const fs::Key& key) {
    const std::set<int32_t> given = numbers(docs, field);
    if (given.empty()) return true;
    const int64_t highest = std::max<int64_t>(*given.rbegin(), fs::number_floor(docs, key));
    fs::set_number_floor(docs, key, highest);
    return !failed();
}

// ---- The steps ---------------------------------------------------------------------------------

bool business_expenses(const Options& o) {
    for (fs::Position p : dated(ACCOUNT, "Date", 0, o.end_date)) {
        fs::GET(ACCOUNT, p);
        if (failed()) return false;
        const AccountRecord expense = ACC;
        fs::DELETE(ACCOUNT);
        if (failed() || !posted(postings::closeout::remove_expense(expense))) return false;
    }
    return true;
}

bool credit_memos(const Options& o) {
    if (!keep_numbers_given(CREDIT, "CreditMemoNo", CRE_CreditMemoNo_Key)) return false;
    for (fs::Position p : dated(CREDIT, "Date", 0, o.end_date)) {
        fs::GET(CREDIT, p);
        if (failed()) return false;
        const CreditRecord memo = CRE;
        fs::DELETE(CREDIT);
        if (failed() || !posted(postings::closeout::remove_memo(memo))) return false;
    }
    return true;
}

// A document's lines go with it, whatever their own dates (a line is dated when saved, and a
// document's date can be moved later), and stay while it stays: every line whose document is
// gone is removed, so no later document given that number finds lines of another.
bool remove_orphan_lines(fs::File& lines, std::string_view line_no, fs::File& docs, std::string_view doc_no) {
    const std::set<int32_t> kept = numbers(docs, doc_no);
    std::vector<fs::Position> gone;
    fs::SET(lines);
    while (fs::NEXT(lines), !failed())
        if (!kept.count(int32_t(num(lines, line_no)))) gone.push_back(fs::POSITION(lines));
    rt::CLEARERROR();
    for (fs::Position p : gone) {
        fs::GET(lines, p);
        if (!failed()) fs::DELETE(lines);
        if (failed()) return false;
    }
    return true;
}

// Rewrites `name` of every record of `f` for which `to` gives a new value (read first, then
// written, so a record is never met twice).
bool rewrite(fs::File& f, std::string_view name, const std::function<std::optional<int32_t>(int32_t)>& to) {
    std::vector<std::pair<fs::Position, int32_t>> rows;
    fs::SET(f);
    while (fs::NEXT(f), !failed())
        if (auto n = to(int32_t(num(f, name)))) rows.emplace_back(fs::POSITION(f), *n);
    rt::CLEARERROR();
    for (const auto& [p, n] : rows) {
        fs::GET(f, p);
        if (failed()) return false;
        set(f, name, n);
        fs::PUT(f);
        if (failed()) return false;
    }
    return true;
}

// A memo, an order or a serial number that names a removed invoice names none: left, it would
// name whatever invoice is later given that number (a renumbering from 1 gives it at once).
// An order that no longer names an invoice leaves the total of orders with an invoice.
bool forget_removed_invoices() {
    const std::set<int32_t> kept = numbers(INVOICE, "InvoiceNo");
    auto gone = [&](int32_t v) -> std::optional<int32_t> {
        if (v != 0 && !kept.count(v)) return 0;
        return std::nullopt;
    };
    if (!rewrite(CREDIT, "INVOICENO", gone) || !rewrite(SERIALNO, "INVOICENO", gone)) return false;
    std::vector<int32_t> named;
    fs::SET(PURORDER);
    while (fs::NEXT(PURORDER), !failed())
        if (gone(PUR.InvoiceNo)) named.push_back(PUR.InvoiceNo);
    rt::CLEARERROR();
    for (int32_t invoice_no : named)
        if (!posted(postings::closeout::forget_invoice(invoice_no))) return false;
    return true;
}

// Whether the closeout keeps the invoice as a recurring one: only when the clerk asked to save
// the recurring invoices.
bool kept_recurring(const Options& o, double rebill) { return o.save_recurring && rebill != 0; }

// The invoices of `removed` that stay for a back-order delivery: a live back-order invoice that
// delivered units another invoice charged goes only with that invoice, and that invoice only
// with it, so that what one charged stays delivered on file and what the other delivered stays
// charged.
std::set<int32_t> deliveries_kept(const Options& o, const std::vector<fs::Position>& removed) {
    std::set<int32_t> gone;
    for (fs::Position p : removed) {
        fs::GET(INVOICE, p);
        if (failed()) break;
        if (!kept_recurring(o, num(INVOICE, "REBILL"))) gone.insert(INV.InvoiceNo);
    }
    rt::CLEARERROR();
    // Each delivery's line by the line that charged its units, and where each such line is.
    std::vector<std::pair<int32_t, int32_t>> links;  // delivery's invoice, charging line
    std::map<int32_t, int32_t> charging;             // charging line, its invoice
    fs::SET(DESCRIPTION);
    while (fs::NEXT(DESCRIPTION), !failed()) {
        if (DEC.BACKORDERLINE > 0) links.emplace_back(DEC.InvoiceNo, DEC.BACKORDERLINE);
        if (DEC.BACKORDERDELIVERED > 0) charging[DEC.RECORDNO] = DEC.InvoiceNo;
    }
    rt::CLEARERROR();
    std::vector<std::pair<int32_t, int32_t>> pairs;  // delivery, the invoice that charged it
    for (const auto& [delivery, line] : links) {
        auto it = charging.find(line);
        if (it == charging.end()) continue;
        INV = {};
        INV.InvoiceNo = delivery;
        fs::GET(INVOICE, INV_InvoiceNo_Key);
        const bool live = !failed() && INV.Date != 0 && !INV.VoidInvoice && !INV.Quotes;
        rt::CLEARERROR();
        if (live) pairs.emplace_back(delivery, it->second);
    }
    std::set<int32_t> kept;
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [delivery, charged] : pairs) {
            const bool d = gone.count(delivery) > 0, c = gone.count(charged) > 0;
            if (d == c) continue;
            const int32_t stays = d ? delivery : charged;
            gone.erase(stays);
            kept.insert(stays);
            changed = true;
        }
    }
    return kept;
}

bool invoices(const Options& o) {
    if (!keep_numbers_given(INVOICE, "InvoiceNo", INV_InvoiceNo_Key)) return false;
    const std::vector<fs::Position> removed = dated(INVOICE, "Date", 0, o.end_date);
    const std::set<int32_t> delivering = deliveries_kept(o, removed);
    for (fs::Position p : removed) {
        fs::GET(INVOICE, p);
        if (failed()) return false;
        const int rebill = int(num(INVOICE, "REBILL"));
        // A recurring invoice the clerk saves stays, flagged as kept by a closeout: still listed,
        // still counted, still renewed. One not saved goes with its year (the archive keeps it).
        if ((kept_recurring(o, rebill) && rebill == 2) || delivering.count(INV.InvoiceNo)) continue;
        if (kept_recurring(o, rebill)) {
            set(INVOICE, "REBILL", 2);
            fs::PUT(INVOICE);
            if (failed()) return false;
            continue;
        }
        const InvoiceRecord invoice = INV;
        fs::DELETE(INVOICE);
        if (failed() || !posted(postings::closeout::remove_invoice(invoice))) return false;
    }
    return forget_removed_invoices();
}

// A back-order invoice's line whose units were charged on a line now gone (one an earlier
// version closed out alone) names that line no longer: it delivered units charged on an invoice
// gone from the folder.
bool invoice_lines(const Options&) {
    if (!remove_orphan_lines(DESCRIPTION, "InvoiceNo", INVOICE, "InvoiceNo")) return false;
    const std::set<int32_t> lines = numbers(DESCRIPTION, "RECORDNO");
    return rewrite(DESCRIPTION, "BACKORDERLINE", [&](int32_t v) -> std::optional<int32_t> {
        if (v > 0 && !lines.count(v)) return postings::sales::kChargedClosedOut;
        return std::nullopt;
    });
}

int32_t day_after(const Options& o) { return o.end_date + 1; }

bool customer_ledger(const Options& o) {
    // A row goes with its document, whatever its date: the row of a removed document into the
    // opening balance (left, it would name a number a later invoice or memo is given), the row
    // of a kept one stays with it (a payment taken before the invoice's date still pays it).
    // A memo's row is the memo's; the removed invoice it names, it names no more. Rows of no
    // document close by their dates.
    const std::set<int32_t> invoices_kept = numbers(INVOICE, "InvoiceNo"), memos_kept = numbers(CREDIT, "CreditMemoNo");
    auto closes = [&](const FinanceRecord& row) {
        if (row.CreditMemoNo != 0) return !memos_kept.count(row.CreditMemoNo);
        if (row.InvoiceNo != 0) return !invoices_kept.count(row.InvoiceNo);
        return row.Date <= o.end_date;
    };
    for (fs::Position c : all(CUSTOMER)) {
        fs::GET(CUSTOMER, c);
        if (failed() || !posted(postings::closeout::carry_customer(CUS.CustomerNo, closes, invoices_kept, day_after(o))))
            return false;
    }
    return true;
}

// A removed order posts the difference of its effects as the order postings do: the units its
// lines keep on order come off, and it leaves the running totals. Its ledger rows are the vendor
// ledger step's, which carries them into the opening balance.
bool purchase_orders(const Options& o) {
    if (!keep_numbers_given(PURORDER, "POrderNo", PUR_POrderNo_Key)) return false;
    for (fs::Position p : dated(PURORDER, "Date", 0, o.end_date)) {
        fs::GET(PURORDER, p);
        if (failed()) return false;
        const PurOrderRecord order = PUR;
        fs::DELETE(PURORDER);
        if (failed() || !posted(postings::closeout::remove_order(order))) return false;
    }
    return true;
}

// The received-stock rows of the orders closed out. An order that stays keeps its rows: they
// say what of it was received, and without them its lines would be due again whole and
// received twice.
bool received_stock(const Options&) {
    const std::set<int32_t> orders_kept = numbers(PURORDER, "POrderNo");
    for (fs::Position p : all(STSTREND)) {
        fs::GET(STSTREND, p);
        if (failed()) return false;
        if (orders_kept.count(int32_t(num(STSTREND, "PORDERNO")))) continue;
        fs::DELETE(STSTREND);
        if (failed()) return false;
    }
    return true;
}

bool vendor_ledger(const Options& o) {
    const std::set<int32_t> orders_kept = numbers(PURORDER, "POrderNo");
    // As the customer ledger: a row goes with its order, whatever its date.
    auto closes = [&](const VenFinRecord& row) {
        return row.POrderNo != 0 ? !orders_kept.count(row.POrderNo) : row.Date <= o.end_date;
    };
    for (fs::Position v : all(VENDOR)) {
        fs::GET(VENDOR, v);
        if (failed()) return false;
        const std::string name = rt::CLIP(VEN.Vendor), account = text(VENDOR, "AccountNo");
        if (!posted(postings::closeout::carry_vendor(name, account, closes, day_after(o)))) return false;
    }
    return true;
}

// The invoices renumbered, old number to new, in the order of the rebill key; `kept` the numbers
// of the invoices that keep theirs.
// Before the closeout (`ahead`), the invoices it will remove are passed over.
std::vector<std::pair<int32_t, int32_t>> new_numbers(const Options& o, std::set<int32_t>* kept, bool ahead = false) {
    std::vector<std::pair<int32_t, int32_t>> out;
    fs::SET(INVOICE, INV_InvoiceRebill_Key);
    int32_t next = o.first_number;
    while (fs::NEXT(INVOICE), !failed()) {
        const int32_t no = INV.InvoiceNo;
        const double rebill = num(INVOICE, "REBILL");
        const bool closing = ahead && INV.Date <= o.end_date && INV.Date >= 0;
        if (rebill == 0) {
            if (!closing) out.emplace_back(no, next++);
        }
        else if (kept && (!closing || kept_recurring(o, rebill))) kept->insert(no);
    }
    rt::CLEARERROR();
    // Invoices with blank sort fields the OPT key leaves out: only a number of 0 and no rebill
    // flag, which no saved invoice has; they keep their number 0.
    return out;
}

bool renumber(const Options& o) {
    // The clerk asked for new numbers: they go on from the invoices that remain, so nothing may
    // still name an invoice no longer on file (one deleted before the closeout too).
    if (!forget_removed_invoices()) return false;
    fs::set_number_floor(INVOICE, INV_InvoiceNo_Key, 0);
    if (failed()) return false;
    std::set<int32_t> kept;
    const auto moves = new_numbers(o, &kept);
    // The next invoice follows the new numbers, passing over those the kept invoices hold,
    // rather than following the highest of them.
    const int32_t last = moves.empty() ? o.first_number - 1 : moves.back().second;
    fs::set_number_resume(INVOICE, INV_InvoiceNo_Key, !kept.empty() && *kept.rbegin() > last ? last : 0);
    if (failed()) return false;
    std::map<int32_t, int32_t> to;
    for (const auto& [from, n] : moves) to[from] = n;
    // First out of the way (negative numbers no invoice has), then to the new numbers: an
    // invoice never meets another that still holds the number it is given.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [from, n] : moves) {
            INV = {};
            INV.InvoiceNo = pass == 0 ? from : -n;
            fs::GET(INVOICE, INV_InvoiceNo_Key);
            if (failed()) return false;
            INV.InvoiceNo = pass == 0 ? -n : n;
            fs::PUT(INVOICE);
            if (failed()) return false;
        }
    }
    // Every record that names an invoice names it by its new number. An order's invoice number
    // is unique among orders, so orders pass through negative numbers as the invoices do.
    auto renumbered = [&](int32_t v) -> std::optional<int32_t> {
        if (auto it = to.find(v); it != to.end()) return it->second;
        return std::nullopt;
    };
    auto out_of_the_way = [&](int32_t v) -> std::optional<int32_t> {
        if (auto it = to.find(v); it != to.end()) return -it->second;
        return std::nullopt;
    };
    auto back = [](int32_t v) -> std::optional<int32_t> {
        if (v < 0) return -v;
        return std::nullopt;
    };
    return rewrite(DESCRIPTION, "InvoiceNo", renumbered) && rewrite(FINANCE, "InvoiceNo", renumbered) &&
           rewrite(CREDIT, "INVOICENO", renumbered) && rewrite(SERIALNO, "INVOICENO", renumbered) &&
           rewrite(PURORDER, "InvoiceNo", out_of_the_way) && rewrite(PURORDER, "InvoiceNo", back);
}

struct Step {
    const char* text;
    FileId counted;  // the steps of a group run when this file has records before the group
    bool (*run)(const Options&);
    std::vector<fs::File*> (*files)();
    bool first_of_group = false;
};

const std::vector<Step>& steps() {
    static const std::vector<Step> s{
        {"Closing Out Business Expense Records", FileId::ACCOUNT, business_expenses,
         [] { return std::vector<fs::File*>{&ACCOUNT, &TOTALINV, &CHCKBOOK}; }, true},
        {"Closing Out Credit Records", FileId::CREDIT, credit_memos,
         [] { return std::vector<fs::File*>{&CREDIT, &TOTALINV, &FINANCE, &INVOICE}; }, true},
        {"Closing Out Crscription Records", FileId::CREDIT,
         [](const Options&) { return remove_orphan_lines(CRSCRIPTION, "CreditMemoNo", CREDIT, "CreditMemoNo"); },
         [] { return std::vector<fs::File*>{&CRSCRIPTION, &CREDIT}; }},
        {"Closing Out Invoice Records", FileId::INVOICE, invoices,
         [] { return std::vector<fs::File*>{&INVOICE, &TOTALINV, &CREDIT, &SERIALNO, &PURORDER, &STOCK}; }, true},
        {"Closing Out Description Records", FileId::INVOICE, invoice_lines,
         [] { return std::vector<fs::File*>{&DESCRIPTION, &INVOICE}; }},
        {"Closing Out Customer Finance Records", FileId::INVOICE, customer_ledger,
         [] { return std::vector<fs::File*>{&CUSTOMER, &FINANCE, &INVOICE, &CREDIT}; }},
        {"Closing Out Purchase Order Records", FileId::PURORDER, purchase_orders,
         [] { return std::vector<fs::File*>{&PURORDER, &TOTALINV, &STOCK}; }, true},
        {"Closing Out Purscription Records", FileId::PURORDER,
         [](const Options&) { return remove_orphan_lines(PURDESCRIPTION, "PurOrderNo", PURORDER, "POrderNo"); },
         [] { return std::vector<fs::File*>{&PURDESCRIPTION, &PURORDER}; }},
        {"Closing Out Purscription Records", FileId::PURORDER, received_stock,
         [] { return std::vector<fs::File*>{&STSTREND, &PURORDER}; }},
        {"Closing Out Vendor Finance Records", FileId::PURORDER, vendor_ledger,
         [] { return std::vector<fs::File*>{&VENDOR, &VENFIN, &PURORDER}; }},
        {"Assigning New Invoice Numbers", FileId::INVOICE, renumber,
         [] { return std::vector<fs::File*>{&INVOICE, &DESCRIPTION, &FINANCE, &CREDIT, &SERIALNO, &PURORDER, &TOTALINV}; },
         true},
    };
    return s;
}

const std::vector<FileId> kFiles{FileId::ACCOUNT,  FileId::CHCKBOOK, FileId::TOTALINV,       FileId::CREDIT,   FileId::CRSCRIPTION,
                                 FileId::INVOICE,  FileId::DESCRIPTION,    FileId::CUSTOMER, FileId::FINANCE,
                                 FileId::PURORDER, FileId::PURDESCRIPTION, FileId::STSTREND, FileId::VENDOR,
                                 FileId::VENFIN,   FileId::SERIALNO,       FileId::STOCK,    FileId::SETUP};

struct OpenFiles {
    bool ok = true;
    std::vector<FileId> opened;
    OpenFiles() {
        for (FileId id : kFiles) {
            if (data::access(id)->Open() != Level::Benign) {
                ok = false;
                return;
            }
            opened.push_back(id);
        }
    }
    ~OpenFiles() {
        for (auto it = opened.rbegin(); it != opened.rend(); ++it) data::access(*it)->Close();
    }
};

}  // namespace

std::string archive_name(int32_t end_date, int n) {
    char buf[48];
    if (n <= 1) std::snprintf(buf, sizeof buf, "eoy/EOY%04d.zip", rt::YEAR(end_date));
    else std::snprintf(buf, sizeof buf, "eoy/EOY%04d-%d.zip", rt::YEAR(end_date), n);
    return buf;
}

namespace {

// Which of the year's closeout archives `path` is (1, 2 ...), as archive_name writes them; 0 when
// none.
int archive_number(const std::string& path, int year) {
    const std::string first = archive_name(rt::DATE(12, 31, year)), stem = first.substr(0, first.size() - 4) + "-";
    if (path == first) return 1;
    if (!path.starts_with(stem) || !path.ends_with(".zip")) return 0;
    const std::string n = path.substr(stem.size(), path.size() - stem.size() - 4);
    if (n.empty() || n.size() > 5 || n[0] == '0' || n.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int k = std::stoi(n);
    return k >= 2 ? k : 0;
}

// The year's archives on disk by their numbers (whatever lies under their names).
std::map<int, std::string> year_archives(int32_t end_date) {
    std::map<int, std::string> out;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator("eoy", ec)) {
        const std::string path = "eoy/" + e.path().filename().string();
        if (const int n = archive_number(path, rt::YEAR(end_date))) out[n] = path;
    }
    return out;
}

}  // namespace

std::string next_archive_name(int32_t end_date) {
    // After the last of them: a name freed since is not given again, so the numbers keep their order.
    const auto on_disk = year_archives(end_date);
    return archive_name(end_date, on_disk.empty() ? 1 : on_disk.rbegin()->first + 1);
}

std::vector<std::string> archives_of_year(int32_t end_date) {
    std::vector<std::string> out;
    for (const auto& [n, path] : year_archives(end_date)) out.push_back(path);
    return out;
}

const std::vector<std::string>& step_texts() {
    static const std::vector<std::string> t = [] {
        std::vector<std::string> out;
        for (const auto& s : steps()) out.push_back(s.text);
        return out;
    }();
    return t;
}

std::string check(const Options& o) {
    int y = 0, m = 0, d = 0;
    if (o.end_date <= 0 || !rt::date_parts(o.end_date, y, m, d) || y < 1801)
        return "Please enter the ending date of the year to close.";
    if (!o.renumber) return {};
    if (o.first_number <= 0) return "Please enter the new starting invoice number (1 or more).";
    OpenFiles files;
    if (!files.ok) return "The invoices cannot be read: " + rt::CLIP(rt::ERROR());
    // What stays after the closeout is what gets new numbers: the invoices after the cut-off
    // and the recurring ones the closeout keeps.
    std::set<int32_t> kept;
    auto moves = new_numbers(o, &kept, true);
    if (!moves.empty()) {
        const int32_t last = moves.back().second;
        if (last < o.first_number) return "The new invoice numbers would pass the highest number an invoice can have.";
        for (int32_t k : kept)
            if (k >= o.first_number && k <= last)
                return "Invoice " + std::to_string(k) + " keeps its number, which the new numbers " +
                       std::to_string(o.first_number) + " to " + std::to_string(last) +
                       " would give to another invoice. Please choose another starting number.";
    }
    return {};
}

int recurring_in_year(const Options& o) {
    OpenFiles files;
    if (!files.ok) return 0;
    int n = 0;
    for (fs::Position p : dated(INVOICE, "Date", 0, o.end_date)) {
        fs::GET(INVOICE, p);
        if (!failed() && num(INVOICE, "REBILL") != 0) ++n;
    }
    rt::CLEARERROR();
    return n;
}

struct Run::Files : OpenFiles {};

Run::Run(const Options& o) : o_(o), marker_(std::make_unique<whole_folder::Marker>()) {}
Run::~Run() = default;

int Run::start(std::string& error) {
    // Another station's closeout or restore, still running, keeps this one out; one that died
    // is finished or undone first.
    if (auto found = whole_folder::finish_unfinished({}, false); !found.usable) {
        error = found.said;
        return 4;
    }
    if (std::string why = check(o_); !why.empty()) {
        error = why;
        return 1;
    }
    // Its files opened first: one the folder lacks is made (empty) now, so that the archive holds
    // every file the closeout writes and a restore of it puts back the folder whole.
    files_ = std::make_unique<Files>();
    if (!files_->ok) {
        error = "The data files cannot be opened: " + rt::CLIP(rt::ERROR()) + "|Nothing was closed out.";
        files_.reset();
        return 2;
    }
    std::error_code ec;
    stdfs::create_directories("eoy", ec);
    // An archive of its own: an earlier closeout's of the same year stays as it is.
    archive_ = next_archive_name(o_.end_date);
    const std::string& archive = archive_;
    if (int code = archive::write_data_archive(archive, error, {}, false)) {
        error = "The archive " + archive + " could not be written; nothing was closed out.|" + error;
        return code;
    }
    std::string why;
    // The undo must be able to run before anything changes: the archive's files beside the live
    // ones, and the restore's spare, on the data folder's disk.
    archive::RestorePlan plan;
    if (int code = archive::plan_restore(archive, plan, why, false, false)) {
        std::error_code rm;
        stdfs::remove(archive, rm);
        archive_.clear();
        if (why.ends_with("|Nothing was restored.")) why.resize(why.size() - std::string("|Nothing was restored.").size());
        error = "The closeout could not put the year back should it fail: " + why + "|Nothing was closed out.";
        return code;
    }
    // The marker names the archive, its year and its checksum: the start undoes to this archive
    // and no other.
    const std::string sum = marker_sum(archive, rt::YEAR(o_.end_date));
    if (sum.empty()) {
        error = "The archive " + archive + " cannot be read back, or this station has no key file (" +
                security::key_file() + "); nothing was closed out.";
        return 2;
    }
    if (!marker_->create(whole_folder::kCloseoutMarker,
                         archive + "\n" + std::to_string(rt::YEAR(o_.end_date)) + "\n" + sum + "\n", why)) {
        error = "Nothing was closed out: " + why;
        return 2;
    }
    archive::delete_tag_files();
    memos_at_start_ = fs::RECORDS(CREDIT);
    // What the documents to be closed out make of each item's on hand stays on hand without them.
    movements_before_ = postings::inventory::stored_movements();
    return 0;
}

bool Run::next() {
    if (!files_ || failed_ || next_ >= steps().size()) return false;
    const Step& s = steps()[next_];
    // Each group's file is counted once, before its first step: a step that empties the file
    // (the invoices) does not keep the rest of its group (their lines, the ledger) from running.
    if (s.first_of_group)
        group_runs_ = s.run == renumber ? o_.renumber : fs::RECORDS(data::access(s.counted)->file()) > 0;
    // The customer ledger also when no invoice was on file but memos were: the memos closed out
    // take their rows with them (left, each would name a memo that is gone).
    const bool runs = group_runs_ || (s.run == customer_ledger && memos_at_start_ > 0);
    if (runs) {
        abc::Transaction tx(nullptr, s.files());
        if (!tx || !s.run(o_) || !tx.commit()) {
            error_ = std::string(s.text) + ": " + rt::CLIP(rt::ERROR());
            failed_ = true;
            return false;
        }
        ++committed_;
    }
    ++next_;
    if (next_ == steps().size() && committed_ > 0) {
        abc::Transaction tx(nullptr, {&STOCK});
        if (!tx || postings::inventory::carry_movements(movements_before_) || !tx.commit()) {
            error_ = "Closing Out Stock Records: " + rt::CLIP(rt::ERROR());
            failed_ = true;
            return false;
        }
    }
    return next_ < steps().size();
}

int Run::finish(std::string& error) {
    files_.reset();
    if (!failed_ && next_ == steps().size()) {
        marker_->remove();
        return 0;
    }
    // Failed or stopped before the end: the year goes back to where it was.
    error = failed_ ? error_ : "The closeout was cancelled.";
    if (!marker_->held()) return 3;
    std::error_code ec;
    if (committed_ == 0) {
        // No step changed a file (the one that failed was rolled back whole): nothing to put back,
        // and its archive holds just what the folder holds.
        marker_->remove();
        stdfs::remove(archive_, ec);
        error += "|Nothing was changed: the data files are as they were before the closeout.";
        return 3;
    }
    std::string back;
    if (undo(archive_, back)) {
        if (back.ends_with("|Nothing was restored.")) back.resize(back.size() - std::string("|Nothing was restored.").size());
        error += "|The archive " + archive_ + " could not be put back: " + back +
                 "|The data folder stays closed; the next start of the program puts the archive back.";
    } else {
        marker_->remove();
        stdfs::remove(archive_, ec);
        error += "|The data files are as they were before the closeout.";
    }
    return 3;
}

int run(const Options& o, std::string& error, const std::function<void(int)>& step_done) {
    Run r(o);
    if (int code = r.start(error)) return code;
    for (size_t reported = 0;;) {
        const bool more = r.next();
        if (r.done() > reported) {
            reported = r.done();
            if (step_done) step_done(int(reported) - 1);
        }
        if (!more) break;
    }
    return r.finish(error);
}

bool pending() { return whole_folder::exists(whole_folder::kCloseoutMarker); }

std::string marker_sum(const std::string& archive, int year) {
    const std::string sum = zipkit::file_checksum(archive);
    if (sum.empty()) return {};
    return security::station_code("eoymark1", archive + "\n" + std::to_string(year) + "\n" + sum);
}

std::string marked_archive(const std::string& marker, std::string& archive) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < marker.size();) {
        const size_t end = marker.find('\n', at);
        lines.push_back(marker.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    archive = lines.empty() ? std::string() : lines[0];
    if (lines.size() < 3 || lines[1].size() != 4 || lines[1].find_first_not_of("0123456789") != std::string::npos)
        return "it names no archive and year of a closeout";
    const int year = std::stoi(lines[1]);
    if (!archive_number(archive, year))
        return "it names " + archive + ", which is not the archive a closeout of " + lines[1] + " writes";
    // The archive itself, in this folder's own eoy: no link leads elsewhere.
    std::error_code ec;
    const auto folder = stdfs::symlink_status("eoy", ec), file = stdfs::symlink_status(archive, ec);
    if (folder.type() != stdfs::file_type::directory || file.type() != stdfs::file_type::regular)
        return archive + " is not a file in this folder's eoy";
    if (const std::string sum = marker_sum(archive, year); sum.empty() || sum != lines[2])
        return archive + " is not the archive the closeout wrote (its checksum differs)";
    return {};
}

int undo(const std::string& archive, std::string& error) {
    if (archive.empty()) {
        error = "the closeout names no archive";
        return 1;
    }
    archive::RestorePlan plan;
    if (int code = archive::plan_restore(archive, plan, error, false, false)) return code;
    return archive::restore(archive, plan, error);
}

}  // namespace exchange::closeout
