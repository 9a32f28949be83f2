#pragma once
// The invariants of a firm's data folder, checked over the whole folder: every line has its
// document, and a credit memo's invoice exists; every ledger row's document exists (or the row is an opening balance, a credit or a
// finance charge); balances equal their ledgers; a document's amount paid equals its payment
// rows; on order equals what is ordered less what was received and is never below zero; each
// serial number is sold at most once and marked exactly when a live invoice line holds it (the
// numbers a line holds read from its records, never from its description), and an item's kept
// count of its serial numbers is theirs;
// running totals equal the documents they count; an invoice line charges its quantity by the
// back-order setting and a document totals its lines; a recurring invoice renews some day; every
// file passes its integrity check.
//
// check_folder returns one readable line per violation (none: the folder is sound). A model of
// what the clerk did (Expected) holds the folder to figures it cannot check against itself: a
// folder that agrees with itself but has lost a payment or counted stock twice fails there.
//
// The check runs on a thread of its own, through file instances of its own opened read-only, so
// it leaves the caller's buffers, positions and transactions as they were.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/dictionary/serials.h"
#include "data/dictionary/totals.h"
#include "data/routines/recurrence.h"
#include "domain/amounts.h"
#include "domain/ledger.h"
#include "domain/money.h"
#include "domain/totals.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "postings/sales.h"

namespace invariants {

// What a model of the clerk's operations expects; only the figures it names are compared.
struct Expected {
    std::map<std::string, domain::Cents> customer_balance;  // by customer number
    std::map<std::string, domain::Cents> vendor_balance;    // by vendor name
    std::map<std::string, double> on_hand;                  // by stock number
    std::map<std::string, double> on_order;                 // by stock number
    // Serial numbers by (stock number, serial number): whether the model sold it.
    std::map<std::pair<std::string, std::string>, bool> serial_sold;
    // Money received by customer and paid out by vendor, as payment rows still on the books.
    // Names are compared without regard to case.
    std::map<std::string, domain::Cents> received;
    std::map<std::string, domain::Cents> paid_out;
};

// What a check reads beside the records: every file's integrity check (on by default; a walk that
// checks after every step may leave it to every so many steps).
struct Options {
    bool integrity = true;
};

// The records of the files as the last check read them, for a caller that checks the same folder
// again and again (a walk, after every step). A file is read again when anything of it changed:
// its inode, size or time, or SQLite's change counter in its header, which every commit raises;
// a file with a rollback journal beside it is always read again. The check itself runs over the
// whole folder every time. A cache serves one folder: a folder replaced (reset) wants a new one.
class Cache {
public:
    struct Stamp {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        int64_t mtime = 0;
        uint32_t counter = 0;
        bool operator==(const Stamp&) const = default;
    };
    // The file's stamp; nullopt when it cannot be taken (the file is then read every time).
    static std::optional<Stamp> stamp(const std::filesystem::path& file) {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        struct stat journal {};
        if (::stat((file.string() + "-journal").c_str(), &journal) == 0 && journal.st_size > 0) return std::nullopt;
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        unsigned char b[4] = {};
        const bool read = ::pread(fd, b, sizeof b, 24) == ssize_t(sizeof b);
        ::close(fd);
        if (!read) return std::nullopt;
        Stamp out;
        out.dev = st.st_dev;
        out.ino = st.st_ino;
        out.size = st.st_size;
        out.mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        out.counter = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
        return out;
    }
    struct Entry {
        Stamp stamp;
        std::shared_ptr<const void> rows;
        std::vector<std::string> found;  // what reading it reported
    };
    std::map<std::string, Entry> files;
    // The files the checks read, kept open between them (opening one costs more than reading
    // it); reopened when the file on disk is another one.
    struct Reader {
        std::shared_ptr<void> record;
        std::unique_ptr<rt::file::File> file;
        ino_t ino = 0;
        ~Reader() {
            if (file && file->is_open()) rt::file::CLOSE(*file);
        }
    };
    std::map<std::string, Reader> readers;
    // Closes what the checks keep open (before an operation that wants the folder to itself).
    void close() {
        readers.clear();
        files.clear();
    }
};

namespace detail {

namespace fs = rt::file;

inline std::string file_name(const fs::FileDecl& decl) {
    const std::string& p = decl.path;
    const size_t at = p.find_last_of("\\/");
    return at == std::string::npos ? p : p.substr(at + 1);
}

inline std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
inline std::string clip(const std::string& s) { return rt::CLIP(s); }
inline std::string money(domain::Cents c) {
    char b[48];
    std::snprintf(b, sizeof b, "%s%lld.%02lld", c < 0 ? "-" : "", (long long)(std::llabs(c) / 100),
                  (long long)(std::llabs(c) % 100));
    return b;
}
inline std::string units(double v) {
    char b[48];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}
inline domain::Cents cents(double v) { return domain::to_cents(v); }
inline bool same_units(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The records of one file, shared with the cache that may keep them.
template <class R>
class Rows {
public:
    Rows() : rows_(std::make_shared<std::vector<R>>()) {}
    explicit Rows(std::shared_ptr<const std::vector<R>> rows) : rows_(std::move(rows)) {}
    auto begin() const { return rows_->begin(); }
    auto end() const { return rows_->end(); }
    size_t size() const { return rows_->size(); }
    bool empty() const { return rows_->empty(); }
    const R& operator[](size_t i) const { return (*rows_)[i]; }

private:
    std::shared_ptr<const std::vector<R>> rows_;
};

// Every record of one file in file order; a missing file has none. A file that cannot be read
// or fails its integrity check is a violation.
template <class R>
std::vector<R> read_records(const std::filesystem::path& folder, const fs::FileDecl& decl, std::vector<std::string>& out,
                            bool integrity, Cache::Reader* kept = nullptr) {
    std::vector<R> rows;
    const std::filesystem::path path = folder / file_name(decl);
    Cache::Reader own;
    Cache::Reader& r = kept ? *kept : own;
    const auto now = Cache::stamp(path);
    if (r.file && (!r.file->is_open() || !now || now->ino != r.ino)) {
        if (r.file->is_open()) fs::CLOSE(*r.file);
        r.file.reset();
    }
    if (!r.file) {
        auto record = std::make_shared<R>();
        auto file = std::make_unique<fs::File>(decl, record.get());
        file->set_name(path.string());
        if (!fs::EXISTS(*file)) return rows;
        fs::OPEN(*file, fs::mode::ReadOnly | fs::mode::DenyNone);
        if (rt::ERRORCODE()) {
            out.push_back(decl.label + ": cannot be opened: " + rt::ERROR());
            return rows;
        }
        r.record = record;
        r.file = std::move(file);
        r.ino = now ? now->ino : 0;
    }
    fs::File& f = *r.file;
    const R& record = *static_cast<const R*>(r.record.get());
    if (integrity) {
        const std::string check = fs::integrity_check(f);
        if (check != "ok") out.push_back(decl.label + ": integrity check: " + check);
    }
    fs::SET(f);
    while (fs::NEXT(f), rt::ERRORCODE() == 0) rows.push_back(record);
    if (rt::ERRORCODE() != 33) out.push_back(decl.label + ": read stopped: " + rt::ERROR());
    return rows;
}

// The same through the cache: a file unchanged since the cache read it is not read again (its
// integrity check, when asked for, always reads it).
template <class R>
Rows<R> read_all(const std::filesystem::path& folder, const fs::FileDecl& decl, std::vector<std::string>& out,
                 bool integrity, Cache* cache) {
    if (!cache) return Rows<R>(std::make_shared<std::vector<R>>(read_records<R>(folder, decl, out, integrity)));
    const std::string name = file_name(decl);
    const auto before = Cache::stamp(folder / name);
    auto it = cache->files.find(name);
    if (!integrity && before && it != cache->files.end() && it->second.stamp == *before) {
        out.insert(out.end(), it->second.found.begin(), it->second.found.end());
        return Rows<R>(std::static_pointer_cast<const std::vector<R>>(it->second.rows));
    }
    std::vector<std::string> found;
    auto rows = std::make_shared<std::vector<R>>(read_records<R>(folder, decl, found, integrity, &cache->readers[name]));
    out.insert(out.end(), found.begin(), found.end());
    // Kept only when nothing changed while it was read; what reading it found is found again
    // each time it is served (an integrity check's finding only when it runs again).
    if (before && Cache::stamp(folder / name) == before) {
        std::vector<std::string> again;
        for (const auto& v : found)
            if (v.find(": integrity check: ") == std::string::npos) again.push_back(v);
        cache->files[name] = {*before, rows, std::move(again)};
    } else if (it != cache->files.end()) {
        cache->files.erase(it);
    }
    return Rows<R>(rows);
}

struct Folder {
    Rows<CustomerRecord> customers;
    Rows<VendorRecord> vendors;
    Rows<StockRecord> stock;
    Rows<SerialNoRecord> serials;
    Rows<InvoiceRecord> invoices;
    Rows<DescriptionRecord> lines;
    Rows<CreditRecord> memos;
    Rows<CrscriptionRecord> memo_lines;
    Rows<PurOrderRecord> orders;
    Rows<PurDescriptionRecord> order_lines;
    Rows<StstrendRecord> receipts;
    Rows<FinanceRecord> ledger;
    Rows<VenFinRecord> vendor_ledger;
    Rows<TotalInvRecord> totals;
    SetUpRecord setup{};
    SetRepRecord report_setup{};
};

inline Folder read_folder(const std::filesystem::path& folder, std::vector<std::string>& out, bool integrity,
                          Cache* cache) {
    Folder f;
    f.customers = read_all<CustomerRecord>(folder, CUSTOMER_DECL, out, integrity, cache);
    f.vendors = read_all<VendorRecord>(folder, VENDOR_DECL, out, integrity, cache);
    f.stock = read_all<StockRecord>(folder, STOCK_DECL, out, integrity, cache);
    f.serials = read_all<SerialNoRecord>(folder, SERIALNO_DECL, out, integrity, cache);
    f.invoices = read_all<InvoiceRecord>(folder, INVOICE_DECL, out, integrity, cache);
    f.lines = read_all<DescriptionRecord>(folder, DESCRIPTION_DECL, out, integrity, cache);
    f.memos = read_all<CreditRecord>(folder, CREDIT_DECL, out, integrity, cache);
    f.memo_lines = read_all<CrscriptionRecord>(folder, CRSCRIPTION_DECL, out, integrity, cache);
    f.orders = read_all<PurOrderRecord>(folder, PURORDER_DECL, out, integrity, cache);
    f.order_lines = read_all<PurDescriptionRecord>(folder, PURDESCRIPTION_DECL, out, integrity, cache);
    f.receipts = read_all<StstrendRecord>(folder, STSTREND_DECL, out, integrity, cache);
    f.ledger = read_all<FinanceRecord>(folder, FINANCE_DECL, out, integrity, cache);
    f.vendor_ledger = read_all<VenFinRecord>(folder, VENFIN_DECL, out, integrity, cache);
    f.totals = read_all<TotalInvRecord>(folder, TOTALINV_DECL, out, integrity, cache);
    for (const SetUpRecord& s : read_all<SetUpRecord>(folder, SETUP_DECL, out, integrity, cache))
        if (s.RECORDNO == 1) f.setup = s;
    for (const SetRepRecord& s : read_all<SetRepRecord>(folder, SETREP_DECL, out, integrity, cache))
        if (s.RECORDNO == 1) f.report_setup = s;
    // The rest only for their integrity.
    for (const data::FileEntry& e : integrity ? data::all_files() : std::vector<data::FileEntry>{}) {
        static const std::set<const fs::FileDecl*> read = {
            &CUSTOMER_DECL, &VENDOR_DECL,         &STOCK_DECL,   &SERIALNO_DECL, &INVOICE_DECL,
            &DESCRIPTION_DECL, &CREDIT_DECL,      &CRSCRIPTION_DECL, &PURORDER_DECL, &PURDESCRIPTION_DECL,
            &STSTREND_DECL, &FINANCE_DECL,        &VENFIN_DECL,  &TOTALINV_DECL, &SETUP_DECL, &SETREP_DECL};
        if (read.count(e.decl) || e.decl->driver != fs::Driver::Native) continue;
        void* record = e.decl->new_record();
        {
            fs::File file(*e.decl, record);
            file.set_name((folder / file_name(*e.decl)).string());
            if (fs::EXISTS(file)) {
                fs::OPEN(file, fs::mode::ReadOnly | fs::mode::DenyNone);
                if (rt::ERRORCODE()) {
                    out.push_back(e.decl->label + ": cannot be opened: " + rt::ERROR());
                } else {
                    const std::string check = fs::integrity_check(file);
                    if (check != "ok") out.push_back(e.decl->label + ": integrity check: " + check);
                    fs::CLOSE(file);
                }
            }
        }
        e.decl->delete_record(record);
    }
    return f;
}

inline bool holds_stock(const InvoiceRecord& d) { return !d.Quotes && !d.VoidInvoice; }
inline bool posted_invoice(const InvoiceRecord& d) { return d.Date != 0 && holds_stock(d); }
inline bool posted_memo(const CreditRecord& m) { return m.Date != 0 && !m.VoidCreditMemo; }
inline bool posted_order(const PurOrderRecord& o) { return o.Date != 0 && !o.VoidPurchaseOrder; }
inline bool charge_row(const FinanceRecord& r) {
    return r.CheckInvoice && r.CreditMemoNo == 0 && !domain::is_credit_row(r) && !r.InitialBalance;
}
inline bool sells_stock(const DescriptionRecord& l, const SetUpRecord& set) {
    return !l.LABORBUTTON && !rt::blank(l.StockNo) &&
           !rt::equal_nocase(clip(l.StockNo), clip(set.LABORCHARGESTRING));
}

inline void check_documents(const Folder& f, std::vector<std::string>& out) {
    std::set<int32_t> invoices, memos, orders;
    for (const auto& d : f.invoices) invoices.insert(d.InvoiceNo);
    for (const auto& m : f.memos) memos.insert(m.CreditMemoNo);
    for (const auto& o : f.orders) orders.insert(o.POrderNo);
    for (const auto& l : f.lines)
        if (!invoices.count(l.InvoiceNo))
            out.push_back("invoice line " + std::to_string(l.RECORDNO) + " (" + clip(l.StockNo) + "): invoice " +
                          std::to_string(l.InvoiceNo) + " is not on file");
    for (const auto& m : f.memos)
        if (m.INVOICENO != 0 && !invoices.count(m.INVOICENO))
            out.push_back("credit memo " + std::to_string(m.CreditMemoNo) + ": its invoice " +
                          std::to_string(m.INVOICENO) + " is not on file");
    for (const auto& l : f.memo_lines)
        if (!memos.count(l.CreditMemoNo))
            out.push_back("credit memo line " + std::to_string(l.RECORDNO) + ": credit memo " +
                          std::to_string(l.CreditMemoNo) + " is not on file");
    for (const auto& l : f.order_lines)
        if (!orders.count(l.PurOrderNo))
            out.push_back("purchase order line " + std::to_string(l.RECORDNO) + ": order " +
                          std::to_string(l.PurOrderNo) + " is not on file");
    for (const auto& r : f.receipts)
        if (!orders.count(r.PORDERNO))
            out.push_back("received-stock row " + std::to_string(r.RECORDNO) + ": order " +
                          std::to_string(r.PORDERNO) + " is not on file");
}

inline void check_customer_ledger(const Folder& f, const Expected* model, std::vector<std::string>& out) {
    std::map<int32_t, const InvoiceRecord*> invoices;
    std::map<int32_t, const CreditRecord*> memos;
    for (const auto& d : f.invoices) invoices[d.InvoiceNo] = &d;
    for (const auto& m : f.memos) memos[m.CreditMemoNo] = &m;
    std::map<std::string, domain::Balance> balances;
    std::map<std::string, domain::Cents> received;
    std::map<int32_t, std::vector<const FinanceRecord*>> by_invoice;
    std::set<std::string> customers;
    for (const auto& c : f.customers) customers.insert(upper(clip(c.CustomerNo)));
    for (const auto& r : f.ledger) {
        const std::string who = upper(clip(r.CustomerNo));
        const std::string row = "ledger row " + std::to_string(r.RECORDNO);
        balances[who].add(r);
        if (!who.empty() && !customers.count(who)) out.push_back(row + ": customer " + who + " is not on file");
        if (r.CreditMemoNo != 0 && !memos.count(r.CreditMemoNo))
            out.push_back(row + ": credit memo " + std::to_string(r.CreditMemoNo) + " is not on file");
        if (r.InvoiceNo != 0) {
            auto it = invoices.find(r.InvoiceNo);
            if (it == invoices.end()) out.push_back(row + ": invoice " + std::to_string(r.InvoiceNo) + " is not on file");
            else by_invoice[r.InvoiceNo].push_back(&r);
        }
        if (r.CreditMemoNo == 0 && !r.CheckInvoice && !r.InitialBalance && !domain::is_finance_charge(r))
            received[who] += cents(r.AmountPaid);
    }
    for (const auto& c : f.customers) {
        const std::string who = upper(clip(c.CustomerNo));
        const domain::Cents ledger = balances[who].cents();
        if (cents(c.Balance) != ledger)
            out.push_back("customer " + who + ": balance " + money(cents(c.Balance)) + ", its ledger " + money(ledger));
        if (c.CreditLimit != 0 && cents(c.CreditLeft) != cents(c.CreditLimit) - cents(c.Balance))
            out.push_back("customer " + who + ": credit left " + money(cents(c.CreditLeft)) + " with a limit of " +
                          money(cents(c.CreditLimit)) + " and a balance of " + money(cents(c.Balance)));
        if (c.CreditLimit == 0 && cents(c.CreditLeft) != 0)
            out.push_back("customer " + who + ": credit left " + money(cents(c.CreditLeft)) + " without a credit limit");
        if (model) {
            if (auto it = model->customer_balance.find(who); it != model->customer_balance.end() && it->second != ledger)
                out.push_back("customer " + who + ": balance " + money(ledger) + ", the clerk's work makes it " +
                              money(it->second));
            if (auto it = model->received.find(who); it != model->received.end() && it->second != received[who])
                out.push_back("customer " + who + ": payments on file " + money(received[who]) +
                              ", the clerk received " + money(it->second));
        }
    }
    // Each invoice: its rows and what they paid of it.
    for (const auto& d : f.invoices) {
        const std::string doc = "invoice " + std::to_string(d.InvoiceNo);
        const auto& rows = by_invoice[d.InvoiceNo];
        int charges = 0, credits = 0;
        domain::Cents payments = 0, memo_credit = 0;
        for (const FinanceRecord* r : rows) {
            if (charge_row(*r)) {
                ++charges;
                if (cents(r->AmountDue) != cents(d.TOTALDUE))
                    out.push_back(doc + ": its ledger row charges " + money(cents(r->AmountDue)) + " of a total of " +
                                  money(cents(d.TOTALDUE)));
                if (upper(clip(r->CustomerNo)) != upper(clip(d.CustomerNo)))
                    out.push_back(doc + ": its ledger row names customer " + clip(r->CustomerNo));
            }
            if (r->CheckInvoice && domain::is_credit_row(*r)) ++credits;
            if (r->CreditMemoNo != 0) {
                if (rt::CLIP(r->DisplayPaymentTerms) != "Cash") memo_credit += cents(r->AmountPaid);
            } else if (!r->InitialBalance) {
                payments += cents(r->AmountPaid);
            }
        }
        if (posted_invoice(d)) {
            if (charges != 1) out.push_back(doc + ": " + std::to_string(charges) + " ledger rows charge it");
            if (credits > 1) out.push_back(doc + ": " + std::to_string(credits) + " credit rows");
            const domain::Cents open = std::max<domain::Cents>(0, cents(d.TOTALDUE) - payments);
            const domain::Cents paid = payments + std::clamp<domain::Cents>(memo_credit, 0, open);
            if (cents(d.AmountPaid) != paid)
                out.push_back(doc + ": amount paid " + money(cents(d.AmountPaid)) + ", its payment rows " + money(paid));
            if (cents(d.AmountOwed) != cents(d.TOTALDUE) - cents(d.AmountPaid))
                out.push_back(doc + ": owes " + money(cents(d.AmountOwed)) + " of " + money(cents(d.TOTALDUE)) +
                              " with " + money(cents(d.AmountPaid)) + " paid");
        } else {
            if (charges || credits)
                out.push_back(doc + (d.Quotes ? " (a quote)" : d.VoidInvoice ? " (void)" : " (reserved)") +
                              ": holds ledger rows that charge it");
            if (d.VoidInvoice && payments != 0)
                out.push_back(doc + " (void): keeps payments of " + money(payments) + " that pay nothing");
        }
    }
}

inline void check_vendor_ledger(const Folder& f, const Expected* model, std::vector<std::string>& out) {
    std::map<int32_t, std::vector<const VenFinRecord*>> by_order;
    std::map<std::string, domain::Balance> balances;
    std::map<std::string, domain::Cents> paid_out;
    std::set<int32_t> orders;
    for (const auto& o : f.orders) orders.insert(o.POrderNo);
    for (const auto& r : f.vendor_ledger) {
        const std::string who = upper(clip(r.Vendor));
        balances[who].add(r);
        if (!r.CheckPurchaseOrder) paid_out[who] += cents(r.AmountPaid);
        if (r.POrderNo == 0) continue;
        if (!orders.count(r.POrderNo))
            out.push_back("vendor ledger row " + std::to_string(r.RECORDNO) + ": order " + std::to_string(r.POrderNo) +
                          " is not on file");
        by_order[r.POrderNo].push_back(&r);
    }
    for (const auto& v : f.vendors) {
        const std::string who = upper(clip(v.Vendor));
        if (cents(v.Balance) != balances[who].cents())
            out.push_back("vendor " + clip(v.Vendor) + ": balance " + money(cents(v.Balance)) + ", its ledger " +
                          money(balances[who].cents()));
        if (!model) continue;
        if (auto it = model->vendor_balance.find(who); it != model->vendor_balance.end() && it->second != balances[who].cents())
            out.push_back("vendor " + clip(v.Vendor) + ": balance " + money(balances[who].cents()) +
                          ", the clerk's work makes it " + money(it->second));
        if (auto it = model->paid_out.find(who); it != model->paid_out.end() && it->second != paid_out[who])
            out.push_back("vendor " + clip(v.Vendor) + ": payments on file " + money(paid_out[who]) +
                          ", the clerk paid out " + money(it->second));
    }
    for (const auto& o : f.orders) {
        const std::string doc = "purchase order " + std::to_string(o.POrderNo);
        int own = 0;
        domain::Cents paid = 0;
        for (const VenFinRecord* r : by_order[o.POrderNo]) {
            paid += cents(r->AmountPaid);
            if (!r->CheckPurchaseOrder) continue;
            ++own;
            if (cents(r->AMOUNTTOTAL) != cents(o.TOTALDUE))
                out.push_back(doc + ": its ledger row holds a total of " + money(cents(r->AMOUNTTOTAL)) + " of " +
                              money(cents(o.TOTALDUE)));
        }
        if (posted_order(o) && own != 1) out.push_back(doc + ": " + std::to_string(own) + " ledger rows of its own");
        if (!posted_order(o) && own != 0) out.push_back(doc + ": not posted, yet holds its own ledger row");
        if (cents(o.AmountPaid) != paid)
            out.push_back(doc + ": amount paid " + money(cents(o.AmountPaid)) + ", its payment rows " + money(paid));
        if (cents(o.AmountOwed) != cents(o.TOTALDUE) - cents(o.AmountPaid))
            out.push_back(doc + ": owes " + money(cents(o.AmountOwed)) + " of " + money(cents(o.TOTALDUE)) + " with " +
                          money(cents(o.AmountPaid)) + " paid");
    }
}

inline void check_stock(const Folder& f, const Expected* model, std::vector<std::string>& out) {
    // On order: what the open orders' lines still wait for (their received-stock rows' amounts
    // due once the rows are made); goods received beyond a line's quantity wait for nothing.
    std::map<int32_t, const PurOrderRecord*> orders;
    for (const auto& o : f.orders) orders[o.POrderNo] = &o;
    std::map<std::pair<int32_t, std::string>, double> ordered, due;
    std::set<std::pair<int32_t, std::string>> with_rows;
    for (const auto& l : f.order_lines) ordered[{l.PurOrderNo, upper(clip(l.StockNo))}] += l.QUANTITY;
    for (const auto& r : f.receipts) {
        due[{r.PORDERNO, upper(clip(r.StockNo))}] += std::max(0.0, r.AMOUNTDUE);
        with_rows.insert({r.PORDERNO, upper(clip(r.StockNo))});
    }
    std::map<std::string, double> on_order;
    for (const auto& [key, qty] : ordered) {
        auto it = orders.find(key.first);
        if (it == orders.end() || it->second->VoidPurchaseOrder) continue;
        on_order[key.second] += with_rows.count(key) ? due[key] : qty;
    }
    for (const auto& s : f.stock) {
        const std::string no = upper(clip(s.StockNo));
        const bool tracked = !s.DoNotTrackStock && !f.setup.DONOTTRACKSTOCK;
        if (s.BackOrderAmount < -1e-9)
            out.push_back("stock " + clip(s.StockNo) + ": on order " + units(s.BackOrderAmount) + ", below zero");
        if (tracked && !same_units(s.BackOrderAmount, std::max(0.0, on_order[no])))
            out.push_back("stock " + clip(s.StockNo) + ": on order " + units(s.BackOrderAmount) + ", its open orders " +
                          units(on_order[no]));
        if (s.AmountBackOrdered < -1e-9)
            out.push_back("stock " + clip(s.StockNo) + ": back ordered " + units(s.AmountBackOrdered) + ", below zero");
        if (!model) continue;
        if (auto it = model->on_hand.find(no); it != model->on_hand.end() && !same_units(it->second, s.AmountInStock))
            out.push_back("stock " + clip(s.StockNo) + ": on hand " + units(s.AmountInStock) +
                          ", the clerk's movements make it " + units(it->second));
        if (auto it = model->on_order.find(no); it != model->on_order.end() && !same_units(it->second, s.BackOrderAmount))
            out.push_back("stock " + clip(s.StockNo) + ": on order " + units(s.BackOrderAmount) +
                          ", the clerk's orders make it " + units(it->second));
    }
    if (model)
        for (const auto& [no, qty] : model->on_hand) {
            bool found = false;
            for (const auto& s : f.stock) found = found || upper(clip(s.StockNo)) == no;
            if (!found && !same_units(qty, 0)) out.push_back("stock " + no + ": not on file, the clerk holds " + units(qty));
        }
}

// The numbers a line holds are its records (SERIALNO, or SERIALNOS under "- See Description -"),
// never what its description prints. An invoice still holds a number its lines hold unless a
// live memo raised against it brought the number back; a memo of no invoice brings back one sale.
inline void check_serials(const Folder& f, const Expected* model, std::vector<std::string>& out) {
    using Key = std::pair<std::string, std::string>;
    std::map<int32_t, const InvoiceRecord*> invoices;
    std::map<int32_t, const CreditRecord*> memos;
    for (const auto& d : f.invoices) invoices[d.InvoiceNo] = &d;
    for (const auto& m : f.memos) memos[m.CreditMemoNo] = &m;
    std::map<Key, std::map<int32_t, int>> held;  // by live invoice: its lines holding the number, less returns
    std::map<Key, int> unattached;               // returns by memos of no invoice
    for (const auto& l : f.lines) {
        auto it = invoices.find(l.InvoiceNo);
        if (it == invoices.end() || !holds_stock(*it->second) || !sells_stock(l, f.setup)) continue;
        for (const std::string& no : data::serials::held(l)) ++held[{upper(clip(l.StockNo)), upper(no)}][l.InvoiceNo];
    }
    for (const auto& l : f.memo_lines) {
        auto it = memos.find(l.CreditMemoNo);
        if (it == memos.end() || it->second->VoidCreditMemo || !l.ADDITEMTOSTOCK || rt::blank(l.STOCKNO)) continue;
        for (const std::string& no : data::serials::held(l)) {
            const Key key{upper(clip(l.STOCKNO)), upper(no)};
            if (it->second->INVOICENO != 0) --held[key][it->second->INVOICENO];
            else ++unattached[key];
        }
    }
    std::set<Key> on_file;
    for (const auto& s : f.serials) {
        const Key key{upper(clip(s.STOCKNO)), upper(clip(s.SERIALNO))};
        const std::string name = "serial number " + clip(s.SERIALNO) + " of " + clip(s.STOCKNO);
        if (!on_file.insert(key).second) out.push_back(name + ": on file twice");
        std::vector<int32_t> by;  // the invoices that still hold it
        int net = -unattached[key];
        for (const auto& [invoice, count] : held[key]) {
            if (count <= 0) continue;
            net += count;
            by.push_back(invoice);
        }
        const bool marked = s.INVOICENO != 0 || s.COUNTER == 0;
        if (net > 1) out.push_back(name + ": sold " + std::to_string(net) + " times");
        if (net > 0 && !marked) out.push_back(name + ": held by invoice " + std::to_string(by.front()) + " but not marked sold");
        if (net <= 0 && marked) out.push_back(name + ": marked sold to invoice " + std::to_string(s.INVOICENO) +
                                              " that holds it on no line");
        if (net > 0 && marked && std::find(by.begin(), by.end(), s.INVOICENO) == by.end())
            out.push_back(name + ": marked sold to invoice " + std::to_string(s.INVOICENO) + ", held by invoice " +
                          std::to_string(by.front()));
        if (model)
            if (auto it = model->serial_sold.find(key); it != model->serial_sold.end() && it->second != marked)
                out.push_back(name + (marked ? ": marked sold, the clerk did not sell it" : ": not marked sold, the clerk sold it"));
    }
    for (const auto& [key, by] : held)
        for (const auto& [invoice, count] : by)
            if (count > 0 && !on_file.count(key)) {
                out.push_back("serial number " + key.second + " of " + key.first + ": sold on invoice " +
                              std::to_string(invoice) + " but not on file");
                break;
            }
    // An item that keeps the count of its serial numbers keeps the one its serial numbers give.
    std::map<std::string, std::pair<int32_t, int32_t>> counted;
    for (const auto& s : f.serials) {
        auto& c = counted[upper(clip(s.STOCKNO))];
        ++c.first;
        c.second += s.COUNTER == 1;
    }
    for (const auto& s : f.stock) {
        if (s.SerialNoCounted != 1) continue;
        const auto c = counted[upper(clip(s.StockNo))];
        if (s.SerialNoCount != c.first || s.SerialNoInStock != c.second)
            out.push_back("stock " + clip(s.StockNo) + ": keeps " + std::to_string(s.SerialNoCount) + " serial numbers, " +
                          std::to_string(s.SerialNoInStock) + " in stock; it has " + std::to_string(c.first) + ", " +
                          std::to_string(c.second) + " in stock");
    }
}

inline void check_totals(const Folder& f, std::vector<std::string>& out) {
    std::map<int, TotalInvRecord> want;
    std::set<int> kept;  // the records the documents count
    auto count_in = [&](const std::vector<domain::Counted>& records, const TotalInvRecord& amounts, bool posted, bool count) {
        for (const domain::Counted& n : records) {
            kept.insert(n.record);
            if (count) ++want[n.record].TOTALITEMS;
            if (posted && n.priced) domain::add_amounts(want[n.record], amounts);
        }
    };
    for (const auto& d : f.invoices) count_in(domain::invoice_records(d), domain::invoice_amounts(d), d.Date != 0, d.Date != 0);
    for (const domain::Counted& n : domain::invoice_records(InvoiceRecord{})) kept.insert(n.record);
    kept.insert(totals::Quotes);
    for (const auto& m : f.memos) count_in(domain::memo_records(m), domain::memo_amounts(m), posted_memo(m), m.Date != 0);
    for (const domain::Counted& n : domain::memo_records(CreditRecord{})) kept.insert(n.record);
    for (const auto& o : f.orders) count_in(domain::order_records(o), domain::order_amounts(o), posted_order(o), false);
    for (const domain::Counted& n : domain::order_records(PurOrderRecord{})) {
        kept.insert(n.record);
        want[n.record].TOTALITEMS = int32_t(f.orders.size());
    }
    for (const auto& t : f.totals) {
        if (!kept.count(t.RECORDNO)) continue;
        const TotalInvRecord& w = want[t.RECORDNO];
        const std::string name = "running total " + std::to_string(int(t.RECORDNO));
        if (t.TOTALITEMS != w.TOTALITEMS)
            out.push_back(name + ": counts " + std::to_string(t.TOTALITEMS) + ", its documents " + std::to_string(w.TOTALITEMS));
        const std::tuple<const char*, double, double> amounts[] = {
            {"COST", t.COST, w.COST},       {"RETAIL", t.RETAIL, w.RETAIL},       {"DISCOUNT", t.DISCOUNT, w.DISCOUNT},
            {"COD", t.COD, w.COD},          {"SHIPPING", t.SHIPPING, w.SHIPPING}, {"TAX", t.TAX, w.TAX},
            {"COUNTYTAX", t.COUNTYTAX, w.COUNTYTAX}, {"CITYTAX", t.CITYTAX, w.CITYTAX}, {"LABOR", t.LABOR, w.LABOR},
            {"TOTALDUE", t.TOTALDUE, w.TOTALDUE},    {"GST", t.GST, w.GST}};
        for (const auto& [field, stored, wanted] : amounts)
            if (cents(stored) != cents(wanted))
                out.push_back(name + ": " + field + " " + money(cents(stored)) + ", its documents " + money(cents(wanted)));
    }
}

// What an invoice charges for its lines. A line's amount is its charged quantity at its price,
// in whole cents: its quantity less what is on back order, unless the company charges
// back-ordered units (a quote's lines hold no back order), and the units of it that back-order
// invoices delivered since (it charged them). Such a delivery's line names the line that charged
// its units and charges nothing; that line counts exactly the units its live deliveries hold,
// and both are the same customer's and item's. Every line costs its quantity at its cost. A void
// invoice keeps its lines as they were; under a tax system of the company's own no line amount
// is computed. Every document totals its lines: its subtotal and labor are their sums, its
// discount, taxes and total what the document rule makes of them.
inline void check_charges(const Folder& f, std::vector<std::string>& out) {
    const domain::TaxSystem system = domain::tax_system(f.setup.DISPLAYTAXTYPE);
    const bool charged_now = f.setup.ADDBACKORDERPRICE != 0;
    std::map<std::string, const CustomerRecord*> customers;
    for (const auto& c : f.customers) customers[upper(clip(c.CustomerNo))] = &c;
    std::map<int32_t, const InvoiceRecord*> docs;
    for (const auto& d : f.invoices) docs[d.InvoiceNo] = &d;
    std::map<int32_t, std::vector<const DescriptionRecord*>> lines;
    std::map<int32_t, const DescriptionRecord*> by_record;
    for (const auto& l : f.lines) {
        lines[l.InvoiceNo].push_back(&l);
        by_record[l.RECORDNO] = &l;
    }
    auto live = [&](int32_t invoice_no) {
        auto it = docs.find(invoice_no);
        return it != docs.end() && posted_invoice(*it->second);
    };
    // The units each line's live deliveries hold, and every delivery's line that charged them.
    std::map<int32_t, double> delivered;
    for (const auto& l : f.lines) {
        if (l.BACKORDERLINE <= 0 || !live(l.InvoiceNo)) continue;
        delivered[l.BACKORDERLINE] += l.QUANTITY;
        auto o = by_record.find(l.BACKORDERLINE);
        if (o == by_record.end() || !live(o->second->InvoiceNo) ||
            upper(clip(o->second->StockNo)) != upper(clip(l.StockNo)) ||
            upper(clip(o->second->CustomerNo)) != upper(clip(l.CustomerNo)))
            out.push_back("invoice " + std::to_string(l.InvoiceNo) + " line " + std::to_string(l.RECORDNO) +
                          ": delivers units charged on line " + std::to_string(l.BACKORDERLINE) +
                          ", which is not a live invoice's line of its customer and item");
    }
    for (const auto& d : f.invoices) {
        if (d.Date == 0) continue;
        const std::string doc = (d.Quotes ? "quote " : "invoice ") + std::to_string(d.InvoiceNo);
        const auto c = customers.find(upper(clip(d.CustomerNo)));
        const CustomerRecord customer = c == customers.end() ? CustomerRecord{} : *c->second;
        std::vector<DescriptionRecord> own;
        domain::Cents retail = 0, labor = 0;
        for (const DescriptionRecord* l : lines[d.InvoiceNo]) {
            own.push_back(*l);
            retail += cents(l->AMOUNT);
            labor += cents(l->LABOR);
            if (d.VoidInvoice) continue;
            const std::string line = doc + " line " + std::to_string(l->RECORDNO) + " (" + clip(l->StockNo) + ")";
            if (!same_units(l->BACKORDERDELIVERED, delivered[l->RECORDNO]))
                out.push_back(line + ": counts " + units(l->BACKORDERDELIVERED) +
                              " units delivered by back-order invoices, which hold " + units(delivered[l->RECORDNO]));
            if (system == domain::TaxSystem::Other) continue;
            if (cents(l->AMOUNTCOST) != cents(rt::round_cents(l->QUANTITY * l->COST)))
                out.push_back(line + ": cost " + money(cents(l->AMOUNTCOST)) + " for " + units(l->QUANTITY) + " at " +
                              units(l->COST));
            if (l->LABORBUTTON) continue;
            const double back_ordered = d.Quotes ? 0 : l->AMOUNTBACKORDERED;
            const double charged = l->BACKORDERLINE != 0 ? 0
                                   : (charged_now ? l->QUANTITY : l->QUANTITY - back_ordered) + l->BACKORDERDELIVERED;
            if (d.Quotes && l->AMOUNTBACKORDERED != 0)
                out.push_back(line + ": " + units(l->AMOUNTBACKORDERED) + " on back order");
            if (cents(l->AMOUNT) != cents(rt::round_cents(charged * l->PRICE)))
                out.push_back(line + ": amount " + money(cents(l->AMOUNT)) + " for " + units(charged) + " charged of " +
                              units(l->QUANTITY) + " at " + units(l->PRICE));
        }
        if (cents(d.RETAIL) != retail)
            out.push_back(doc + ": subtotal " + money(cents(d.RETAIL)) + ", its lines " + money(retail));
        if (cents(d.LABOR) != labor) out.push_back(doc + ": labor " + money(cents(d.LABOR)) + ", its lines " + money(labor));
        InvoiceRecord want = d;
        domain::compute_totals(want, domain::sum_lines(own), domain::document_rules(f.setup, customer, false));
        const std::tuple<const char*, double, double> totals[] = {
            {"discounted subtotal", d.TOTALDISCOUNT, want.TOTALDISCOUNT}, {"tax", d.TAX, want.TAX},
            {"GST", d.GST, want.GST}, {"county tax", d.COUNTYTAX, want.COUNTYTAX}, {"city tax", d.CITYTAX, want.CITYTAX},
            {"total", d.TOTALDUE, want.TOTALDUE}};
        for (const auto& [field, stored, wanted] : totals)
            if (cents(stored) != cents(wanted))
                out.push_back(doc + ": " + field + " " + money(cents(stored)) + ", its lines make " + money(cents(wanted)));
    }
}

inline void check_recurring(const Folder& f, std::vector<std::string>& out) {
    for (const auto& d : f.invoices) {
        if (!d.REBILL || d.VoidInvoice || d.Quotes || d.Date == 0) continue;
        if (routines::next_renewal(d.DISPLAYREBILLCYCLE, d.Date, f.report_setup.REBILLEXACT != 0) == 0)
            out.push_back("invoice " + std::to_string(d.InvoiceNo) + ": recurs \"" + clip(d.DISPLAYREBILLCYCLE) +
                          "\" but never renews");
    }
}

// The model's names compared without regard to case, as the files match them.
inline Expected normalised(const Expected& m) {
    Expected n;
    for (const auto& [k, v] : m.customer_balance) n.customer_balance[upper(k)] = v;
    for (const auto& [k, v] : m.vendor_balance) n.vendor_balance[upper(k)] = v;
    for (const auto& [k, v] : m.on_hand) n.on_hand[upper(k)] = v;
    for (const auto& [k, v] : m.on_order) n.on_order[upper(k)] = v;
    for (const auto& [k, v] : m.serial_sold) n.serial_sold[{upper(k.first), upper(k.second)}] = v;
    for (const auto& [k, v] : m.received) n.received[upper(k)] = v;
    for (const auto& [k, v] : m.paid_out) n.paid_out[upper(k)] = v;
    return n;
}

inline std::vector<std::string> check(const std::filesystem::path& folder, const Expected* given, const Options& options,
                                      Cache* cache) {
    std::vector<std::string> out;
    std::optional<Expected> kept;
    if (given) kept = normalised(*given);
    const Expected* model = kept ? &*kept : nullptr;
    if (!std::filesystem::is_directory(folder)) return {"data folder " + folder.string() + " is not there"};
    const Folder f = read_folder(folder, out, options.integrity, cache);
    check_documents(f, out);
    check_customer_ledger(f, model, out);
    check_vendor_ledger(f, model, out);
    check_stock(f, model, out);
    check_serials(f, model, out);
    check_totals(f, out);
    check_charges(f, out);
    check_recurring(f, out);
    return out;
}

}  // namespace detail

// Every violation of the folder's invariants, one line each; empty when the folder is sound.
inline std::vector<std::string> check_folder(const std::filesystem::path& data_folder) {
    std::vector<std::string> out;
    const auto folder = std::filesystem::absolute(data_folder);
    std::thread t([&] { out = detail::check(folder, nullptr, Options{}, nullptr); });
    t.join();
    return out;
}

// The same, and the folder held against the model's figures; with a cache, the files unchanged
// since its last check are not read again.
inline std::vector<std::string> check_folder(const std::filesystem::path& data_folder, const Expected& model,
                                             const Options& options = {}, Cache* cache = nullptr) {
    std::vector<std::string> out;
    const auto folder = std::filesystem::absolute(data_folder);
    std::thread t([&] { out = detail::check(folder, &model, options, cache); });
    t.join();
    return out;
}

// The violations as one text, for a test's failure message.
inline std::string describe(const std::vector<std::string>& violations) {
    std::string s;
    for (const auto& v : violations) s += "  " + v + "\n";
    return s;
}

}  // namespace invariants
