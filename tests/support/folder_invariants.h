#pragma once
// The tests' folder check: the product's check (checking/check.h) of every invariant of a data
// folder, and, for a test that keeps a model of what the clerk did (Expected), the folder held to
// the figures it cannot check against itself: a folder that agrees with itself but has lost a
// payment or counted stock twice fails there.
//
// check_folder returns one readable line per violation (none: the folder is sound).
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "checking/check.h"
#include "data/dictionary/totals.h"
#include "domain/ledger.h"
#include "domain/money.h"
#include "platform/rt/error.h"
#include "platform/rt/file/file.h"
#include "platform/rt/strings.h"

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
    // The check book's balance (running total 18) and what the business expenses paid, when the
    // model follows them.
    std::optional<domain::Cents> check_book_balance, expenses_paid;
};

using Options = checking::Options;
using Cache = checking::Cache;

namespace detail {

inline std::string file_name(const rt::file::FileDecl& decl) { return checking::file_name(decl); }

inline std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
inline std::string key(const std::string& s) { return upper(rt::CLIP(s)); }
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
inline bool same_units(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The folder's figures against the model's (names compared without regard to case).
inline void hold_to_model(const checking::Folder& f, const Expected& given, std::vector<std::string>& out) {
    Expected m;
    for (const auto& [k, v] : given.customer_balance) m.customer_balance[upper(k)] = v;
    for (const auto& [k, v] : given.vendor_balance) m.vendor_balance[upper(k)] = v;
    for (const auto& [k, v] : given.on_hand) m.on_hand[upper(k)] = v;
    for (const auto& [k, v] : given.on_order) m.on_order[upper(k)] = v;
    for (const auto& [k, v] : given.serial_sold) m.serial_sold[{upper(k.first), upper(k.second)}] = v;
    for (const auto& [k, v] : given.received) m.received[upper(k)] = v;
    for (const auto& [k, v] : given.paid_out) m.paid_out[upper(k)] = v;

    std::map<std::string, domain::Balance> balances;
    std::map<std::string, domain::Cents> received;
    for (const auto& r : f.ledger) {
        const std::string who = key(r.CustomerNo);
        balances[who].add(r);
        if (r.CreditMemoNo == 0 && !r.CheckInvoice && !r.InitialBalance && !domain::is_finance_charge(r))
            received[who] += domain::to_cents(r.AmountPaid);
    }
    for (const auto& c : f.customers) {
        const std::string who = key(c.CustomerNo);
        const domain::Cents ledger = balances[who].cents();
        if (auto it = m.customer_balance.find(who); it != m.customer_balance.end() && it->second != ledger)
            out.push_back("customer " + who + ": balance " + money(ledger) + ", the clerk's work makes it " +
                          money(it->second));
        if (auto it = m.received.find(who); it != m.received.end() && it->second != received[who])
            out.push_back("customer " + who + ": payments on file " + money(received[who]) + ", the clerk received " +
                          money(it->second));
    }
    std::map<std::string, domain::Balance> vendor_balances;
    std::map<std::string, domain::Cents> paid_out;
    for (const auto& r : f.vendor_ledger) {
        vendor_balances[key(r.Vendor)].add(r);
        if (!r.CheckPurchaseOrder) paid_out[key(r.Vendor)] += domain::to_cents(r.AmountPaid);
    }
    for (const auto& v : f.vendors) {
        const std::string who = key(v.Vendor);
        if (auto it = m.vendor_balance.find(who); it != m.vendor_balance.end() && it->second != vendor_balances[who].cents())
            out.push_back("vendor " + rt::CLIP(v.Vendor) + ": balance " + money(vendor_balances[who].cents()) +
                          ", the clerk's work makes it " + money(it->second));
        if (auto it = m.paid_out.find(who); it != m.paid_out.end() && it->second != paid_out[who])
            out.push_back("vendor " + rt::CLIP(v.Vendor) + ": payments on file " + money(paid_out[who]) +
                          ", the clerk paid out " + money(it->second));
    }
    if (given.check_book_balance) {
        bool found = false;
        for (const auto& t : f.totals)
            if (t.RECORDNO == totals::CheckBook) {
                found = true;
                if (domain::to_cents(t.TOTALCOST) != *given.check_book_balance)
                    out.push_back("the check book: balance " + money(domain::to_cents(t.TOTALCOST)) +
                                  ", the clerk's entries make it " + money(*given.check_book_balance));
            }
        if (!found) out.push_back("the check book: its running total is not on file");
    }
    if (given.expenses_paid) {
        domain::Cents paid = 0;
        for (const auto& a : f.expenses) paid += domain::to_cents(a.AmountPaid);
        if (paid != *given.expenses_paid)
            out.push_back("the business expenses: paid " + money(paid) + ", the clerk's checks make it " +
                          money(*given.expenses_paid));
    }
    std::set<std::string> items;
    for (const auto& s : f.stock) {
        const std::string no = key(s.StockNo);
        items.insert(no);
        if (auto it = m.on_hand.find(no); it != m.on_hand.end() && !same_units(it->second, s.AmountInStock))
            out.push_back("stock " + rt::CLIP(s.StockNo) + ": on hand " + units(s.AmountInStock) +
                          ", the clerk's movements make it " + units(it->second));
        if (auto it = m.on_order.find(no); it != m.on_order.end() && !same_units(it->second, s.BackOrderAmount))
            out.push_back("stock " + rt::CLIP(s.StockNo) + ": on order " + units(s.BackOrderAmount) +
                          ", the clerk's orders make it " + units(it->second));
    }
    for (const auto& [no, qty] : m.on_hand)
        if (!items.count(no) && !same_units(qty, 0)) out.push_back("stock " + no + ": not on file, the clerk holds " + units(qty));
    for (const auto& s : f.serials) {
        const std::pair<std::string, std::string> k{key(s.STOCKNO), key(s.SERIALNO)};
        const bool marked = s.INVOICENO != 0 || s.COUNTER == 0;
        if (auto it = m.serial_sold.find(k); it != m.serial_sold.end() && it->second != marked)
            out.push_back("serial number " + rt::CLIP(s.SERIALNO) + " of " + rt::CLIP(s.STOCKNO) +
                          (marked ? ": marked sold, the clerk did not sell it" : ": not marked sold, the clerk sold it"));
    }
}

}  // namespace detail

// Every violation of the folder's invariants, one line each; empty when the folder is sound.
inline std::vector<std::string> check_folder(const std::filesystem::path& data_folder) {
    return checking::check_folder(data_folder);
}

// The same, and the folder held against the model's figures; with a cache, the files unchanged
// since its last check are not read again.
inline std::vector<std::string> check_folder(const std::filesystem::path& data_folder, const Expected& model,
                                             const Options& options = {}, Cache* cache = nullptr) {
    checking::Folder read;
    std::vector<std::string> out = checking::check_folder(data_folder, read, options, cache);
    if (std::filesystem::is_directory(data_folder)) detail::hold_to_model(read, model, out);
    return out;
}

// The violations as one text, for a test's failure message.
inline std::string describe(const std::vector<std::string>& violations) { return checking::describe(violations); }

}  // namespace invariants
