#include "routines/exchange/closeout.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/totals.h"
#include "data/managers/managers.h"
#include "domain/ledger.h"
#include "platform/abc/data/record.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/date.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"
#include "postings/bookkeeping.h"
#include "postings/vendors.h"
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
void set(fs::File& f, std::string_view name, const std::string& v) {
    abc::FieldValue x;
    x.text = true;
    x.str = v;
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

// Takes a document's amounts out of the running totals listed; a missing total is passed over.
bool subtract(const std::vector<int>& totals, const std::vector<std::pair<const char*, double>>& columns,
              bool count_one) {
    for (int n : totals) {
        TOT = {};
        TOT.RECORDNO = uint8_t(n);
        fs::GET(TOTALINV, TOT_RecordNo_Key);
        if (failed()) {
            rt::CLEARERROR();
            continue;
        }
        for (const auto& [col, v] : columns)
            set(TOTALINV, col, (domain::Money::of(num(TOTALINV, col)) - domain::Money::of(v)).amount());
        if (count_one) TOT.TOTALITEMS -= 1;
        fs::PUT(TOTALINV);
        if (failed()) return false;
    }
    return true;
}

bool blank(const fs::File& f, std::string_view name) { return text(f, name).empty(); }

// ---- The steps ---------------------------------------------------------------------------------

bool business_expenses(const Options& o) {
    for (fs::Position p : dated(ACCOUNT, "Date", 0, o.end_date)) {
        fs::GET(ACCOUNT, p);
        if (failed()) return false;
        const postings::bookkeeping::ExpenseTotals share = postings::bookkeeping::share_of(ACC);
        fs::DELETE(ACCOUNT);
        if (failed()) return false;
        TOT = {};
        TOT.RECORDNO = totals::BusinessExpenses;
        fs::GET(TOTALINV, TOT_RecordNo_Key);
        if (failed()) {
            rt::CLEARERROR();
            continue;
        }
        postings::bookkeeping::move_expense_totals(TOT, share, {});
        TOT.TOTALITEMS = int32_t(fs::RECORDS(ACCOUNT));
        fs::PUT(TOTALINV);
        if (failed()) return false;
    }
    return true;
}

bool credit_memos(const Options& o) {
    for (fs::Position p : dated(CREDIT, "Date", 0, o.end_date)) {
        fs::GET(CREDIT, p);
        if (failed()) return false;
        std::vector<int> totals{3};
        if (!blank(CREDIT, "CustomerNo")) totals.push_back(11);
        if (!blank(CREDIT, "LName")) totals.push_back(12);
        if (!blank(CREDIT, "Company")) totals.push_back(13);
        if (!blank(CREDIT, "SalesmanNo")) totals.push_back(14);
        const std::vector<std::pair<const char*, double>> cols{
            {"RETAIL", num(CREDIT, "Retail")},     {"DISCOUNT", num(CREDIT, "TotalDiscount")},
            {"SHIPPING", num(CREDIT, "Shipping")}, {"TAX", num(CREDIT, "Tax")},
            {"GST", num(CREDIT, "GST")},           {"COUNTYTAX", num(CREDIT, "CountyTax")},
            {"CITYTAX", num(CREDIT, "CityTax")},   {"LABOR", num(CREDIT, "Labor")},
            {"TOTALDUE", num(CREDIT, "TotalDue")}};
        fs::DELETE(CREDIT);
        if (failed() || !subtract(totals, cols, true)) return false;
    }
    return true;
}

bool remove_dated(fs::File& f, const Options& o) {
    for (fs::Position p : dated(f, "Date", 0, o.end_date)) {
        fs::GET(f, p);
        if (!failed()) fs::DELETE(f);
        if (failed()) return false;
    }
    return true;
}

bool invoices(const Options& o) {
    for (fs::Position p : dated(INVOICE, "Date", 0, o.end_date)) {
        fs::GET(INVOICE, p);
        if (failed()) return false;
        const int rebill = int(num(INVOICE, "REBILL"));
        // A recurring invoice an earlier closeout kept is out of the totals already.
        if (rebill == 2) continue;
        std::vector<int> totals{1};
        if (!blank(INVOICE, "CustomerNo")) totals.push_back(4);
        if (!blank(INVOICE, "LName")) totals.push_back(10);
        if (!blank(INVOICE, "POnumber")) totals.push_back(5);
        if (rebill != 0) totals.push_back(7);
        if (!blank(INVOICE, "SalesmanNo")) totals.push_back(8);
        if (!blank(INVOICE, "Company")) totals.push_back(9);
        const std::vector<std::pair<const char*, double>> cols{
            {"RETAIL", num(INVOICE, "Retail")},       {"DISCOUNT", num(INVOICE, "TotalDiscount")},
            {"COD", num(INVOICE, "COD")},             {"SHIPPING", num(INVOICE, "Shipping")},
            {"TAX", num(INVOICE, "Tax")},             {"GST", num(INVOICE, "GST")},
            {"COUNTYTAX", num(INVOICE, "COUNTYTAX")}, {"CITYTAX", num(INVOICE, "CITYTAX")},
            {"LABOR", num(INVOICE, "LABOR")},         {"TOTALDUE", num(INVOICE, "TOTALDUE")}};
        if (rebill == 1) {
            set(INVOICE, "REBILL", 2);
            fs::PUT(INVOICE);
        } else {
            fs::DELETE(INVOICE);
        }
        if (failed() || !subtract(totals, cols, true)) return false;
    }
    return true;
}

bool invoice_lines(const Options& o) {
    for (fs::Position p : dated(DESCRIPTION, "Date", 0, o.end_date)) {
        fs::GET(DESCRIPTION, p);
        if (failed()) return false;
        INV = {};
        INV.InvoiceNo = int32_t(num(DESCRIPTION, "InvoiceNo"));
        const fs::Position line = fs::POSITION(DESCRIPTION);
        fs::GET(INVOICE, INV_InvoiceNo_Key);
        if (!failed()) continue;  // its invoice stays: so does the line
        rt::CLEARERROR();
        fs::GET(DESCRIPTION, line);
        if (!failed()) fs::DELETE(DESCRIPTION);
        if (failed()) return false;
    }
    return true;
}

// The rows of a ledger whose `field` holds `value`, by position.
std::vector<fs::Position> ledger_rows(fs::File& f, const fs::Key& key, std::string_view name, const std::string& value) {
    std::vector<fs::Position> out;
    f.decl().clear_record(f.record());
    set(f, name, value);
    fs::SET(f, key, key);
    while (fs::NEXT(f), !failed() && rt::equal_nocase(text(f, name), value)) out.push_back(fs::POSITION(f));
    rt::CLEARERROR();
    return out;
}

int32_t day_after(const Options& o) { return o.end_date + 1; }

bool customer_ledger(const Options& o) {
    for (fs::Position c : all(CUSTOMER)) {
        fs::GET(CUSTOMER, c);
        if (failed()) return false;
        const std::string no = rt::CLIP(CUS.CustomerNo);
        domain::Balance closed, balance;
        if (!no.empty()) {
            for (fs::Position p : ledger_rows(FINANCE, FIN_CustomerNo_Key, "CustomerNo", no)) {
                fs::GET(FINANCE, p);
                if (failed()) return false;
                if (domain::is_credit_row(FIN)) {
                    fs::DELETE(FINANCE);
                    if (failed()) return false;
                    continue;
                }
                const domain::Cents amount = domain::ledger_cents(FIN);
                balance.add(amount);
                if (num(FINANCE, "Date") <= o.end_date) {
                    closed.add(amount);
                    fs::DELETE(FINANCE);
                    if (failed()) return false;
                }
            }
            FIN = domain::opening_balance_row(no, closed.cents(), day_after(o));
            if (ACCESS_FINANCE->TryInsert() != Level::Benign) return false;
        }
        fs::GET(CUSTOMER, c);
        if (failed()) return false;
        CUS.Balance = balance.amount();
        CUS.FinancePresent = balance.cents() != 0;
        fs::PUT(CUSTOMER);
        if (failed()) return false;
    }
    return true;
}

bool purchase_orders(const Options& o) {
    for (fs::Position p : dated(PURORDER, "Date", 0, o.end_date)) {
        fs::GET(PURORDER, p);
        if (failed()) return false;
        std::vector<int> totals{2};
        if (!blank(PURORDER, "CustomerLName")) totals.push_back(15);
        if (!blank(PURORDER, "SalesmanNo")) totals.push_back(16);
        const std::vector<std::pair<const char*, double>> cols{
            {"COST", num(PURORDER, "Cost")},           {"TOTALDUE", num(PURORDER, "TotalDue")},
            {"SHIPPING", num(PURORDER, "Shipping")},   {"DISCOUNT", num(PURORDER, "TotalDiscount")},
            {"TAX", num(PURORDER, "Tax")},             {"COUNTYTAX", num(PURORDER, "CountyTax")},
            {"CITYTAX", num(PURORDER, "CityTax")},     {"GST", num(PURORDER, "GST")}};
        fs::DELETE(PURORDER);
        if (failed() || !subtract(totals, cols, true)) return false;
    }
    return true;
}

bool received_stock(const Options&) {
    for (fs::Position p : all(STSTREND)) {
        fs::GET(STSTREND, p);
        if (!failed()) fs::DELETE(STSTREND);
        if (failed()) return false;
    }
    return true;
}

bool vendor_ledger(const Options& o) {
    for (fs::Position v : all(VENDOR)) {
        fs::GET(VENDOR, v);
        if (failed()) return false;
        const std::string name = rt::CLIP(VEN.Vendor), account = text(VENDOR, "AccountNo");
        domain::Balance closed;
        if (!name.empty()) {
            for (fs::Position p : ledger_rows(VENFIN, VEF_Vendor_Key, "Vendor", name)) {
                fs::GET(VENFIN, p);
                if (failed()) return false;
                const domain::Cents amount = domain::vendor_ledger_cents(VEF);
                if (num(VENFIN, "Date") <= o.end_date) {
                    closed.add(amount);
                    fs::DELETE(VENFIN);
                    if (failed()) return false;
                }
            }
            VENFIN.decl().clear_record(VENFIN.record());
            set(VENFIN, "Vendor", name);
            set(VENFIN, "AccountNo", account);
            set(VENFIN, "AmountDue", closed.amount());
            set(VENFIN, "Date", day_after(o));
            set(VENFIN, "Year", rt::YEAR(day_after(o)));
            set(VENFIN, "Month", rt::MONTH(day_after(o)));
            set(VENFIN, "DisplayPaymentTerms", std::string("INIBAL"));
            if (ACCESS_VENFIN->TryInsert() != Level::Benign) return false;
        }
        fs::GET(VENDOR, v);
        if (failed()) return false;
        // Read again from the rows left and the opening row, as the vendor windows read it.
        const domain::Money owed = name.empty() ? domain::Money{} : postings::vendors::vendor_balance(name);
        VEN.Balance = owed.amount();
        VEN.FinancePresent = !owed.zero();
        fs::PUT(VENDOR);
        if (failed()) return false;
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
        if (num(INVOICE, "REBILL") == 0) {
            if (!ahead || INV.Date > o.end_date || INV.Date < 0) out.emplace_back(no, next++);
        }
        else if (kept) kept->insert(no);
    }
    rt::CLEARERROR();
    // Invoices with blank sort fields the OPT key leaves out: only a number of 0 and no rebill
    // flag, which no saved invoice has; they keep their number 0.
    return out;
}

bool renumber(const Options& o) {
    const auto moves = new_numbers(o, nullptr);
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
    for (fs::File* f : {&DESCRIPTION, &FINANCE}) {
        std::vector<std::pair<fs::Position, int32_t>> rows;
        fs::SET(*f);
        while (fs::NEXT(*f), !failed()) {
            auto it = to.find(int32_t(num(*f, "InvoiceNo")));
            if (it != to.end()) rows.emplace_back(fs::POSITION(*f), it->second);
        }
        rt::CLEARERROR();
        for (const auto& [p, n] : rows) {
            fs::GET(*f, p);
            if (failed()) return false;
            set(*f, "InvoiceNo", n);
            fs::PUT(*f);
            if (failed()) return false;
        }
    }
    return true;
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
         [] { return std::vector<fs::File*>{&ACCOUNT, &TOTALINV}; }, true},
        {"Closing Out Credit Records", FileId::CREDIT, credit_memos,
         [] { return std::vector<fs::File*>{&CREDIT, &TOTALINV}; }, true},
        {"Closing Out Crscription Records", FileId::CREDIT,
         [](const Options& o) { return remove_dated(CRSCRIPTION, o); },
         [] { return std::vector<fs::File*>{&CRSCRIPTION}; }},
        {"Closing Out Invoice Records", FileId::INVOICE, invoices,
         [] { return std::vector<fs::File*>{&INVOICE, &TOTALINV}; }, true},
        {"Closing Out Description Records", FileId::INVOICE, invoice_lines,
         [] { return std::vector<fs::File*>{&DESCRIPTION, &INVOICE}; }},
        {"Closing Out Customer Finance Records", FileId::INVOICE, customer_ledger,
         [] { return std::vector<fs::File*>{&CUSTOMER, &FINANCE}; }},
        {"Closing Out Purchase Order Records", FileId::PURORDER, purchase_orders,
         [] { return std::vector<fs::File*>{&PURORDER, &TOTALINV}; }, true},
        {"Closing Out Purscription Records", FileId::PURORDER,
         [](const Options& o) { return remove_dated(PURDESCRIPTION, o); },
         [] { return std::vector<fs::File*>{&PURDESCRIPTION}; }},
        {"Closing Out Purscription Records", FileId::PURORDER, received_stock,
         [] { return std::vector<fs::File*>{&STSTREND}; }},
        {"Closing Out Vendor Finance Records", FileId::PURORDER, vendor_ledger,
         [] { return std::vector<fs::File*>{&VENDOR, &VENFIN}; }},
        {"Assigning New Invoice Numbers", FileId::INVOICE, renumber,
         [] { return std::vector<fs::File*>{&INVOICE, &DESCRIPTION, &FINANCE}; }, true},
    };
    return s;
}

const std::vector<FileId> kFiles{FileId::ACCOUNT,  FileId::TOTALINV,       FileId::CREDIT,   FileId::CRSCRIPTION,
                                 FileId::INVOICE,  FileId::DESCRIPTION,    FileId::CUSTOMER, FileId::FINANCE,
                                 FileId::PURORDER, FileId::PURDESCRIPTION, FileId::STSTREND, FileId::VENDOR,
                                 FileId::VENFIN};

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

std::string archive_name(int32_t end_date) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "eoy/EOY%04d.zip", rt::YEAR(end_date));
    return buf;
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
    std::error_code ec;
    stdfs::create_directories("eoy", ec);
    const std::string archive = archive_name(o_.end_date);
    if (int code = archive::write_data_archive(archive, error)) {
        error = "The archive " + archive + " could not be written; nothing was closed out.|" + error;
        return code;
    }
    std::string why;
    if (!marker_->create(whole_folder::kCloseoutMarker, archive + "\n", why)) {
        error = "Nothing was closed out: " + why;
        return 2;
    }
    archive::delete_tag_files();
    files_ = std::make_unique<Files>();
    if (!files_->ok) {
        failed_ = true;
        error_ = "The data files cannot be opened: " + rt::CLIP(rt::ERROR());
    }
    return 0;
}

bool Run::next() {
    if (!files_ || failed_ || next_ >= steps().size()) return false;
    const Step& s = steps()[next_];
    // Each group's file is counted once, before its first step: a step that empties the file
    // (the invoices) does not keep the rest of its group (their lines, the ledger) from running.
    if (s.first_of_group)
        group_runs_ = s.run == renumber ? o_.renumber : fs::RECORDS(data::access(s.counted)->file()) > 0;
    if (group_runs_) {
        abc::Transaction tx(nullptr, s.files());
        if (!tx || !s.run(o_) || !tx.commit()) {
            error_ = std::string(s.text) + ": " + rt::CLIP(rt::ERROR());
            failed_ = true;
            return false;
        }
    }
    ++next_;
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
    std::string back;
    if (undo(marker_->content().substr(0, marker_->content().find('\n')), back)) {
        error += "|The archive could not be put back: " + back;
    } else {
        marker_->remove();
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

int undo(const std::string& archive, std::string& error) {
    if (archive.empty()) {
        error = "the closeout names no archive";
        return 1;
    }
    archive::RestorePlan plan;
    if (int code = archive::plan_restore(archive, plan, error)) return code;
    return archive::restore(archive, plan, error);
}

}  // namespace exchange::closeout
