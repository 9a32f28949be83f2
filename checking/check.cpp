// The invariants, each recomputed from the documents and entries alone with domain/'s rules.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>

#include "checking/check.h"
#include "checking/cents.h"
#include "checking/receipts_and_counts.h"
#include "checking/stock.h"
#include "data/dictionary/serials.h"
#include "data/dictionary/totals.h"
#include "data/routines/recurrence.h"
#include "domain/amounts.h"
#include "domain/ledger.h"
#include "domain/money.h"
#include "domain/totals.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"

namespace checking {

namespace {

using domain::Cents;

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string clip(const std::string& s) { return rt::CLIP(s); }
std::string key(const std::string& s) { return upper(clip(s)); }
std::string money(Cents c) {
    char b[48];
    std::snprintf(b, sizeof b, "%s%lld.%02lld", c < 0 ? "-" : "", (long long)(std::llabs(c) / 100),
                  (long long)(std::llabs(c) % 100));
    return b;
}
std::string units(double v) {
    char b[48];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}
Cents cents(double v) { return domain::to_cents(v); }
bool same_units(double a, double b) { return std::fabs(a - b) < 1e-6; }
std::string no(int32_t n) { return std::to_string(n); }

bool holds_stock(const InvoiceRecord& d) { return !d.Quotes && !d.VoidInvoice; }
bool posted_invoice(const InvoiceRecord& d) { return d.Date != 0 && holds_stock(d); }
bool posted_memo(const CreditRecord& m) { return m.Date != 0 && !m.VoidCreditMemo; }
bool posted_order(const PurOrderRecord& o) { return o.Date != 0 && !o.VoidPurchaseOrder; }
bool memo_to_account(const CreditRecord& m) { return clip(m.DISPLAYPAYMENTTERMS) != "Cash"; }
bool memo_row_to_account(const FinanceRecord& r) { return clip(r.DisplayPaymentTerms) != "Cash"; }
bool charge_row(const FinanceRecord& r) {
    return r.CheckInvoice && r.CreditMemoNo == 0 && !domain::is_credit_row(r) && !r.InitialBalance;
}
// A row that names no document: an opening balance, a finance charge or a payment on account.
bool names_no_document(const FinanceRecord& r) { return r.InvoiceNo == 0 && r.CreditMemoNo == 0; }
bool opening_row(const FinanceRecord& r) { return r.InitialBalance || domain::is_initial_balance(r); }
// The customer credit an invoice takes: what it uses of the credit, at most its total.
Cents credit_taken(const InvoiceRecord& d) {
    if (!d.USECUSTOMERCREDIT || d.AMOUNTCUSTOMERCREDIT <= 0) return 0;
    return std::min(cents(d.TOTALDUE), cents(d.AMOUNTCUSTOMERCREDIT));
}
bool sells_stock(const DescriptionRecord& l, const SetUpRecord& set) {
    return !l.LABORBUTTON && !rt::blank(l.StockNo) && !rt::equal_nocase(clip(l.StockNo), clip(set.LABORCHARGESTRING));
}

// The records by number, read once for all the groups.
struct Index {
    std::map<int32_t, const InvoiceRecord*> invoices;
    std::map<int32_t, const CreditRecord*> memos;
    std::map<int32_t, const PurOrderRecord*> orders;
    std::map<std::string, const CustomerRecord*> customers;
    explicit Index(const Folder& f) {
        for (const auto& d : f.invoices) invoices[d.InvoiceNo] = &d;
        for (const auto& m : f.memos) memos[m.CreditMemoNo] = &m;
        for (const auto& o : f.orders) orders[o.POrderNo] = &o;
        for (const auto& c : f.customers) customers[key(c.CustomerNo)] = &c;
    }
    const InvoiceRecord* invoice(int32_t n) const {
        auto it = invoices.find(n);
        return it == invoices.end() ? nullptr : it->second;
    }
};

std::string doc_name(const InvoiceRecord& d) { return (d.Quotes ? "quote " : "invoice ") + no(d.InvoiceNo); }

// Every line has its document and its document's customer; a memo's invoice exists, and an
// order's, of its customer; a received-stock row of an order has it (the stock form's rows name
// no order).
void check_documents(const Folder& f, const Index& x, std::vector<std::string>& out) {
    for (const auto& l : f.lines) {
        const InvoiceRecord* d = x.invoice(l.InvoiceNo);
        const std::string line = "invoice line " + no(l.RECORDNO) + " (" + clip(l.StockNo) + ")";
        if (!d) out.push_back(line + ": invoice " + no(l.InvoiceNo) + " is not on file");
        // A reserved invoice (its form still open) is stored with its customer once saved.
        else if (d->Date != 0 && key(l.CustomerNo) != key(d->CustomerNo))
            out.push_back(line + (rt::blank(l.CustomerNo) ? ": names no customer" : ": names customer " + clip(l.CustomerNo)) +
                          ", its " + doc_name(*d) + " customer " + clip(d->CustomerNo));
    }
    for (const auto& m : f.memos) {
        if (m.INVOICENO == 0) continue;
        const InvoiceRecord* d = x.invoice(m.INVOICENO);
        if (!d) out.push_back("credit memo " + no(m.CreditMemoNo) + ": its invoice " + no(m.INVOICENO) + " is not on file");
        // A reserved memo (its form still open, filled from its invoice) takes its customer when saved.
        else if (m.Date != 0 && key(d->CustomerNo) != key(m.CustomerNo))
            out.push_back("credit memo " + no(m.CreditMemoNo) + ": customer " + clip(m.CustomerNo) + ", its invoice " +
                          no(m.INVOICENO) + " customer " + clip(d->CustomerNo));
    }
    for (const auto& l : f.memo_lines) {
        auto it = x.memos.find(l.CreditMemoNo);
        const std::string line = "credit memo line " + no(l.RECORDNO);
        if (it == x.memos.end()) out.push_back(line + ": credit memo " + no(l.CreditMemoNo) + " is not on file");
        else if (it->second->Date != 0 && !rt::blank(l.CUSTOMERNO) && key(l.CUSTOMERNO) != key(it->second->CustomerNo))
            out.push_back(line + ": names customer " + clip(l.CUSTOMERNO) + ", its credit memo customer " +
                          clip(it->second->CustomerNo));
    }
    // The invoice an order made is its customer's: one left naming a number no longer on file
    // would name whatever invoice is given that number next.
    for (const auto& o : f.orders) {
        if (o.InvoiceNo == 0) continue;
        const InvoiceRecord* d = x.invoice(o.InvoiceNo);
        const std::string order = "purchase order " + no(o.POrderNo) + ": its invoice " + no(o.InvoiceNo);
        if (!d) out.push_back(order + " is not on file");
        else if (key(d->CustomerNo) != key(o.CustomerNo))
            out.push_back(order + " is customer " + clip(d->CustomerNo) + "'s, the order's customer " +
                          (rt::blank(o.CustomerNo) ? std::string("none") : clip(o.CustomerNo)));
    }
    for (const auto& l : f.order_lines)
        if (!x.orders.count(l.PurOrderNo))
            out.push_back("purchase order line " + no(l.RECORDNO) + ": order " + no(l.PurOrderNo) + " is not on file");
    for (const auto& r : f.receipts)
        if (r.PORDERNO != 0 && !x.orders.count(r.PORDERNO))
            out.push_back("received-stock row " + no(r.RECORDNO) + ": order " + no(r.PORDERNO) + " is not on file");
}

// The customer ledger: each row of the shape its kind is stored in; each invoice's amount paid
// its rows'; each balance its ledger's and what its documents owe.
void check_customer_ledger(const Folder& f, const Index& x, std::vector<std::string>& out) {
    std::map<std::string, domain::Balance> ledger;
    std::map<int32_t, std::vector<const FinanceRecord*>> by_invoice;
    std::map<int32_t, std::vector<const FinanceRecord*>> by_memo;
    std::map<std::string, Cents> owed;  // by customer: what its documents and undocumented rows make
    for (const auto& r : f.ledger) {
        const std::string who = key(r.CustomerNo);
        const std::string row = "ledger row " + no(r.RECORDNO);
        ledger[who].add(r);
        if (r.CreditMemoNo != 0) {
            auto it = x.memos.find(r.CreditMemoNo);
            if (it == x.memos.end()) out.push_back(row + ": credit memo " + no(r.CreditMemoNo) + " is not on file");
            else by_memo[r.CreditMemoNo].push_back(&r);
        } else if (r.InvoiceNo != 0) {
            const InvoiceRecord* d = x.invoice(r.InvoiceNo);
            if (!d) out.push_back(row + ": invoice " + no(r.InvoiceNo) + " is not on file");
            else by_invoice[r.InvoiceNo].push_back(&r);
        }
        if (r.CreditMemoNo == 0 && r.InvoiceNo != 0 && r.InvoiceNo != 0 && x.invoice(r.InvoiceNo) &&
            key(r.CustomerNo) != key(x.invoice(r.InvoiceNo)->CustomerNo))
            out.push_back(row + ": names customer " + clip(r.CustomerNo) + ", its " + doc_name(*x.invoice(r.InvoiceNo)) +
                          " customer " + clip(x.invoice(r.InvoiceNo)->CustomerNo));
        // The shape of the row's kind: the sign a faulty posting gets wrong shows here.
        const bool payment = !r.CheckInvoice && r.CreditMemoNo == 0 && !opening_row(r) && !domain::is_finance_charge(r) &&
                             !domain::is_credit_row(r);
        if (payment && r.InvoiceNo != 0 && cents(r.AmountDue) != cents(r.INVOICETOTAL) - cents(r.AmountPaid))
            out.push_back(row + ": a payment of " + money(cents(r.AmountPaid)) + " on invoice " + no(r.InvoiceNo) +
                          " leaves " + money(cents(r.AmountDue)) + " due of " + money(cents(r.INVOICETOTAL)));
        if (payment && r.InvoiceNo == 0 && cents(r.AmountDue) != cents(r.AmountPaid))
            out.push_back(row + ": a payment on account of " + money(cents(r.AmountPaid)) + " stored as " +
                          money(cents(r.AmountDue)) + " due");
        if (r.CheckInvoice && domain::is_credit_row(r) && cents(r.AmountDue) != -cents(r.AmountPaid))
            out.push_back(row + ": a credit of " + money(cents(r.AmountPaid)) + " stored as " + money(cents(r.AmountDue)) +
                          " due");
        if (names_no_document(r)) owed[who] += domain::ledger_cents(r);
    }
    // The customer list deletes a customer only when nothing is owed either way, leaving its paid
    // documents and their rows: rows of a customer not on file are sound while they balance.
    for (const auto& [who, b] : ledger)
        if (!who.empty() && !x.customers.count(who) && b.cents() != 0)
            out.push_back("customer " + who + " is not on file, and its ledger rows make a balance of " + money(b.cents()));
    // Each memo: its one row, of its customer and invoice, of its total.
    std::map<std::string, Cents> unapplied;  // by customer: memo credit to the account no invoice took
    std::map<int32_t, Cents> memo_credit;    // by invoice: credit of its memos to the account
    for (const auto& m : f.memos) {
        const std::string memo = "credit memo " + no(m.CreditMemoNo);
        const auto& rows = by_memo[m.CreditMemoNo];
        if (posted_memo(m) && rows.size() != 1) out.push_back(memo + ": " + no(int32_t(rows.size())) + " ledger rows");
        if (!posted_memo(m) && !rows.empty()) out.push_back(memo + " (not posted): holds a ledger row");
        for (const FinanceRecord* r : rows) {
            const std::string row = memo + ": its ledger row " + no(r->RECORDNO);
            if (key(r->CustomerNo) != key(m.CustomerNo))
                out.push_back(row + " names customer " + clip(r->CustomerNo) + ", the memo " + clip(m.CustomerNo));
            if (r->InvoiceNo != m.INVOICENO)
                out.push_back(row + " names invoice " + no(r->InvoiceNo) + ", the memo " + no(m.INVOICENO));
            const Cents total = cents(m.TotalDue);
            const Cents due = memo_to_account(m) ? -total : 0;
            if (cents(r->AmountPaid) != total || cents(r->AmountDue) != due || memo_row_to_account(*r) != memo_to_account(m))
                out.push_back(row + " credits " + money(cents(r->AmountPaid)) + " with " + money(cents(r->AmountDue)) +
                              " due, of a memo of " + money(total) + (memo_to_account(m) ? " to the account" : " in cash"));
            if (memo_row_to_account(*r)) {
                if (r->InvoiceNo != 0 && x.invoice(r->InvoiceNo)) memo_credit[r->InvoiceNo] += cents(r->AmountPaid);
                unapplied[key(r->CustomerNo)] += cents(r->AmountPaid);
            }
        }
    }
    // Each invoice: its rows and what they paid of it.
    for (const auto& d : f.invoices) {
        const std::string doc = doc_name(d);
        const auto& rows = by_invoice[d.InvoiceNo];
        int charges = 0, credits = 0;
        Cents payments = 0, credit = 0;
        for (const FinanceRecord* r : rows) {
            if (charge_row(*r)) {
                ++charges;
                if (cents(r->AmountDue) != cents(d.TOTALDUE) || cents(r->INVOICETOTAL) != cents(d.TOTALDUE) ||
                    cents(r->AmountPaid) != 0)
                    out.push_back(doc + ": its ledger row charges " + money(cents(r->AmountDue)) + " (its total " +
                                  money(cents(r->INVOICETOTAL)) + ", paid " + money(cents(r->AmountPaid)) +
                                  ") of a total of " + money(cents(d.TOTALDUE)));
            }
            if (r->CheckInvoice && domain::is_credit_row(*r)) {
                ++credits;
                credit += cents(r->AmountPaid);
            } else if (!r->CheckInvoice && !r->InitialBalance) {
                payments += cents(r->AmountPaid);
            }
        }
        if (d.Quotes && !rows.empty())
            out.push_back(doc + ": a quote, yet " + no(int32_t(rows.size())) + " ledger rows name it");
        if (posted_invoice(d)) {
            if (charges != 1) out.push_back(doc + ": " + no(charges) + " ledger rows charge it");
            if (credits > 1) out.push_back(doc + ": " + no(credits) + " credit rows");
            if (credit != credit_taken(d))
                out.push_back(doc + ": its credit rows take " + money(credit) + " of the customer's credit, it took " +
                              money(credit_taken(d)));
            const Cents own = payments + credit;
            const Cents open = std::max<Cents>(0, cents(d.TOTALDUE) - own);
            const Cents applied = std::clamp<Cents>(memo_credit[d.InvoiceNo], 0, open);
            const Cents paid = own + applied;
            if (cents(d.AmountPaid) != paid)
                out.push_back(doc + ": amount paid " + money(cents(d.AmountPaid)) + ", its payment rows " + money(paid));
            if (cents(d.AmountOwed) != cents(d.TOTALDUE) - cents(d.AmountPaid))
                out.push_back(doc + ": owes " + money(cents(d.AmountOwed)) + " of " + money(cents(d.TOTALDUE)) + " with " +
                              money(cents(d.AmountPaid)) + " paid");
            const std::string who = key(d.CustomerNo);
            // What it owes from its own rows; memo credit it took is no longer the customer's to spend.
            owed[who] += cents(d.TOTALDUE) - paid;
            unapplied[who] -= applied + credit;
        } else if (!d.Quotes) {
            if (charges || credits)
                out.push_back(doc + (d.VoidInvoice ? " (void)" : " (reserved)") + ": holds ledger rows that charge it");
            if (d.VoidInvoice && payments != 0)
                out.push_back(doc + " (void): keeps payments of " + money(payments) + " that pay nothing");
        }
    }
    for (const auto& c : f.customers) {
        const std::string who = key(c.CustomerNo);
        const Cents rows = ledger[who].cents();
        if (cents(c.Balance) != rows)
            out.push_back("customer " + who + ": balance " + money(cents(c.Balance)) + ", its ledger " + money(rows));
        const Cents documents = owed[who] - unapplied[who];
        if (documents != rows)
            out.push_back("customer " + who + ": its ledger " + money(rows) + ", what its documents owe " +
                          money(owed[who]) + " less credit unapplied " + money(unapplied[who]));
        if (c.CreditLimit != 0 && cents(c.CreditLeft) != cents(c.CreditLimit) - cents(c.Balance))
            out.push_back("customer " + who + ": credit left " + money(cents(c.CreditLeft)) + " with a limit of " +
                          money(cents(c.CreditLimit)) + " and a balance of " + money(cents(c.Balance)));
        if (c.CreditLimit == 0 && cents(c.CreditLeft) != 0)
            out.push_back("customer " + who + ": credit left " + money(cents(c.CreditLeft)) + " without a credit limit");
    }
}

// The vendor ledger: each order's own row and payments; each balance its ledger's and what its
// orders owe (a void order's payments included) with its rows that name no order.
void check_vendor_ledger(const Folder& f, const Index& x, std::vector<std::string>& out) {
    std::map<int32_t, std::vector<const VenFinRecord*>> by_order;
    std::map<std::string, domain::Balance> ledger;
    std::map<std::string, Cents> owed;
    for (const auto& r : f.vendor_ledger) {
        const std::string who = key(r.Vendor);
        const std::string row = "vendor ledger row " + no(r.RECORDNO);
        ledger[who].add(r);
        // An order's own row and its payments: what is due of the total with what is paid.
        if (r.POrderNo != 0 && cents(r.AmountDue) != cents(r.AMOUNTTOTAL) - cents(r.AmountPaid))
            out.push_back(row + ": " + money(cents(r.AmountDue)) + " due of " + money(cents(r.AMOUNTTOTAL)) + " with " +
                          money(cents(r.AmountPaid)) + " paid");
        if (r.POrderNo == 0) {
            owed[who] += domain::vendor_ledger_cents(r);
            continue;
        }
        auto it = x.orders.find(r.POrderNo);
        if (it == x.orders.end()) {
            out.push_back(row + ": order " + no(r.POrderNo) + " is not on file");
            owed[who] += domain::vendor_ledger_cents(r);
            continue;
        }
        if (key(it->second->Vendor) != who)
            out.push_back(row + ": names vendor " + clip(r.Vendor) + ", its purchase order " + no(r.POrderNo) + " vendor " +
                          clip(it->second->Vendor));
        by_order[r.POrderNo].push_back(&r);
    }
    for (const auto& o : f.orders) {
        const std::string doc = "purchase order " + no(o.POrderNo);
        int own = 0;
        Cents paid = 0;
        for (const VenFinRecord* r : by_order[o.POrderNo]) {
            paid += cents(r->AmountPaid);
            if (!r->CheckPurchaseOrder) continue;
            ++own;
            if (cents(r->AMOUNTTOTAL) != cents(o.TOTALDUE))
                out.push_back(doc + ": its ledger row holds a total of " + money(cents(r->AMOUNTTOTAL)) + " of " +
                              money(cents(o.TOTALDUE)));
        }
        if (posted_order(o) && own != 1) out.push_back(doc + ": " + no(own) + " ledger rows of its own");
        if (!posted_order(o) && own != 0) out.push_back(doc + ": not posted, yet holds its own ledger row");
        if (cents(o.AmountPaid) != paid)
            out.push_back(doc + ": amount paid " + money(cents(o.AmountPaid)) + ", its payment rows " + money(paid));
        if (cents(o.AmountOwed) != cents(o.TOTALDUE) - cents(o.AmountPaid))
            out.push_back(doc + ": owes " + money(cents(o.AmountOwed)) + " of " + money(cents(o.TOTALDUE)) + " with " +
                          money(cents(o.AmountPaid)) + " paid");
        owed[key(o.Vendor)] += (posted_order(o) ? cents(o.TOTALDUE) : 0) - paid;
    }
    for (const auto& v : f.vendors) {
        const std::string who = key(v.Vendor);
        if (cents(v.Balance) != ledger[who].cents())
            out.push_back("vendor " + clip(v.Vendor) + ": balance " + money(cents(v.Balance)) + ", its ledger " +
                          money(ledger[who].cents()));
        if (owed[who] != ledger[who].cents())
            out.push_back("vendor " + clip(v.Vendor) + ": its ledger " + money(ledger[who].cents()) +
                          ", what its orders owe and its other rows " + money(owed[who]));
    }
}

// Stock: on order from the open orders and their receipts (and the units kept on order),
// back ordered from the live lines, one receipt row per order line, an auction lot held by one live document at most.
void check_stock(const Folder& f, const Index& x, std::vector<std::string>& out) {
    std::map<std::pair<int32_t, std::string>, double> ordered, due;
    std::map<std::pair<int32_t, std::string>, int> order_lines, receipt_rows;
    for (const auto& l : f.order_lines) {
        ordered[{l.PurOrderNo, key(l.StockNo)}] += l.QUANTITY;
        ++order_lines[{l.PurOrderNo, key(l.StockNo)}];
    }
    for (const auto& r : f.receipts) {
        if (r.PORDERNO == 0) continue;  // the stock form's own receipt
        const std::pair<int32_t, std::string> k{r.PORDERNO, key(r.StockNo)};
        due[k] += std::max(0.0, r.AMOUNTDUE);
        ++receipt_rows[k];
    }
    for (const auto& [k, rows] : receipt_rows)
        if (rows > order_lines[k])
            out.push_back("purchase order " + no(k.first) + " (" + k.second + "): " + no(rows) +
                          " received-stock rows for " + no(order_lines[k]) + " order lines");
    std::map<std::string, double> on_order;
    for (const auto& [k, qty] : ordered) {
        auto it = x.orders.find(k.first);
        if (it == x.orders.end() || it->second->VoidPurchaseOrder) continue;
        on_order[k.second] += receipt_rows.count(k) ? due[k] : qty;
    }
    std::map<std::string, double> back_ordered;
    std::map<std::string, std::set<int32_t>> auction;  // lots by the live documents holding them
    for (const auto& l : f.lines) {
        const InvoiceRecord* d = x.invoice(l.InvoiceNo);
        if (!d || !holds_stock(*d) || !sells_stock(l, f.setup)) continue;
        back_ordered[key(l.StockNo)] += l.AMOUNTBACKORDERED;
        if (l.AUCTIONITEM) auction[key(l.StockNo)].insert(l.InvoiceNo);
    }
    for (const auto& [stock, docs] : auction)
        if (docs.size() > 1)
            out.push_back("auction lot " + stock + ": held by " + no(int32_t(docs.size())) + " live invoices (" +
                          no(*docs.begin()) + ", " + no(*std::next(docs.begin())) + ")");
    for (const auto& s : f.stock) {
        const std::string n = key(s.StockNo);
        const std::string name = "stock " + clip(s.StockNo);
        const bool tracked = !s.DoNotTrackStock && !f.setup.DONOTTRACKSTOCK;
        if (s.BackOrderAmount < -1e-9) out.push_back(name + ": on order " + units(s.BackOrderAmount) + ", below zero");
        // An item keeping its figures also keeps the units on order no open order holds (an order
        // deleted with its units left on order).
        const double kept = s.OpeningKept == 1 ? s.OnOrderKept : 0;
        if (kept < -1e-9) out.push_back(name + ": on order kept " + units(kept) + ", below zero");
        if (tracked && !same_units(s.BackOrderAmount, std::max(0.0, on_order[n]) + kept))
            out.push_back(name + ": on order " + units(s.BackOrderAmount) + ", its open orders " + units(on_order[n]) +
                          (kept != 0 ? ", kept " + units(kept) : std::string()));
        if (s.AmountBackOrdered < -1e-9)
            out.push_back(name + ": back ordered " + units(s.AmountBackOrdered) + ", below zero");
        if (tracked && !same_units(s.AmountBackOrdered, back_ordered[n]))
            out.push_back(name + ": back ordered " + units(s.AmountBackOrdered) + ", its invoices' lines " +
                          units(back_ordered[n]));
    }
}

// The numbers a line holds are its records (SERIALNO, or SERIALNOS under "- See Description -"),
// never what its description prints. An invoice still holds a number its lines hold unless a
// live memo raised against it brought the number back; a memo of no invoice brings back one sale.
// A number left sold to an invoice no longer on file (deleted without its goods coming back, or
// closed out) is the clerk's to leave.
void check_serials(const Folder& f, const Index& x, std::vector<std::string>& out) {
    using Key = std::pair<std::string, std::string>;
    std::map<Key, std::map<int32_t, int>> held;
    std::map<Key, int> unattached;
    for (const auto& l : f.lines) {
        const InvoiceRecord* d = x.invoice(l.InvoiceNo);
        if (!d || !holds_stock(*d) || !sells_stock(l, f.setup)) continue;
        for (const std::string& n : data::serials::held(l)) ++held[{key(l.StockNo), upper(n)}][l.InvoiceNo];
    }
    for (const auto& l : f.memo_lines) {
        auto it = x.memos.find(l.CreditMemoNo);
        if (it == x.memos.end() || it->second->VoidCreditMemo || !l.ADDITEMTOSTOCK || rt::blank(l.STOCKNO)) continue;
        for (const std::string& n : data::serials::held(l)) {
            const Key k{key(l.STOCKNO), upper(n)};
            if (it->second->INVOICENO != 0) --held[k][it->second->INVOICENO];
            else ++unattached[k];
        }
    }
    std::set<Key> on_file;
    std::map<std::string, std::pair<int32_t, int32_t>> counted;  // by item: numbers on file, in stock
    for (const auto& s : f.serials) {
        const Key k{key(s.STOCKNO), key(s.SERIALNO)};
        const std::string name = "serial number " + clip(s.SERIALNO) + " of " + clip(s.STOCKNO);
        auto& c = counted[k.first];
        ++c.first;
        c.second += s.COUNTER == 1;
        if (!on_file.insert(k).second) out.push_back(name + ": on file twice");
        std::vector<int32_t> by;
        int net = -unattached[k];
        for (const auto& [invoice, count] : held[k]) {
            if (count <= 0) continue;
            net += count;
            by.push_back(invoice);
        }
        const bool marked = s.INVOICENO != 0 || s.COUNTER == 0;
        if (net > 1) out.push_back(name + ": sold " + no(net) + " times");
        if (net > 0 && !marked) out.push_back(name + ": held by invoice " + no(by.front()) + " but not marked sold");
        if (net <= 0 && marked && x.invoice(s.INVOICENO))
            out.push_back(name + ": marked sold to invoice " + no(s.INVOICENO) + " that holds it on no line");
        if (net > 0 && marked && std::find(by.begin(), by.end(), s.INVOICENO) == by.end())
            out.push_back(name + ": marked sold to invoice " + no(s.INVOICENO) + ", held by invoice " + no(by.front()));
    }
    for (const auto& [k, by] : held)
        for (const auto& [invoice, count] : by)
            if (count > 0 && !on_file.count(k)) {
                out.push_back("serial number " + k.second + " of " + k.first + ": sold on invoice " + no(invoice) +
                              " but not on file");
                break;
            }
    for (const auto& s : f.stock) {
        const auto c = counted[key(s.StockNo)];
        if (s.SerialNoCounted == 1 && (s.SerialNoCount != c.first || s.SerialNoInStock != c.second))
            out.push_back("stock " + clip(s.StockNo) + ": keeps " + no(s.SerialNoCount) + " serial numbers, " +
                          no(s.SerialNoInStock) + " in stock; it has " + no(c.first) + ", " + no(c.second) + " in stock");
        const bool tracked = !s.DoNotTrackStock && !f.setup.DONOTTRACKSTOCK;
        if (tracked && s.SerialNoHistory && c.first > 0 && !same_units(s.AmountInStock, c.second))
            out.push_back("stock " + clip(s.StockNo) + ": on hand " + units(s.AmountInStock) + ", its serial numbers in stock " +
                          no(c.second));
    }
}

void compare_total(const TotalInvRecord& t, const TotalInvRecord& w, const std::string& whose, std::vector<std::string>& out) {
    const std::string name = "running total " + std::to_string(int(t.RECORDNO));
    if (t.TOTALITEMS != w.TOTALITEMS)
        out.push_back(name + ": counts " + no(t.TOTALITEMS) + ", " + whose + " " + no(w.TOTALITEMS));
    const std::tuple<const char*, double, double> amounts[] = {
        {"COST", t.COST, w.COST},       {"RETAIL", t.RETAIL, w.RETAIL},       {"DISCOUNT", t.DISCOUNT, w.DISCOUNT},
        {"COD", t.COD, w.COD},          {"SHIPPING", t.SHIPPING, w.SHIPPING}, {"TAX", t.TAX, w.TAX},
        {"COUNTYTAX", t.COUNTYTAX, w.COUNTYTAX}, {"CITYTAX", t.CITYTAX, w.CITYTAX}, {"LABOR", t.LABOR, w.LABOR},
        {"TOTALDUE", t.TOTALDUE, w.TOTALDUE},    {"GST", t.GST, w.GST},             {"TOTALCOST", t.TOTALCOST, w.TOTALCOST}};
    for (const auto& [field, stored, wanted] : amounts)
        if (cents(stored) != cents(wanted))
            out.push_back(name + ": " + field + " " + money(cents(stored)) + ", " + whose + " " + money(cents(wanted)));
}

// The check book's share of running total 18 by an entry's kind, the entries taken in the order
// they were entered: an initial balance starts the balance again from its amount, a deposit moves
// it in and the rest out; deposits, checks and service charges have columns of their own,
// numbered checks are counted; a void entry moves nothing.
void add_entry(TotalInvRecord& t, const ChckBookRecord& e) {
    if (e.VoidCheck) return;
    const Cents amount = cents(e.Amount);
    auto add = [](double& column, Cents c) { column = domain::from_cents(cents(column) + c); };
    const std::string item = clip(e.DisplayItem);
    if (e.InitialBalance) {
        t.TOTALCOST = domain::from_cents(amount);
    } else if (e.Deposit) {
        add(t.TOTALCOST, amount);
        add(t.LABOR, amount);
    } else if (e.CheckNo != 0) {
        add(t.TOTALCOST, -amount);
        add(t.TOTALDUE, amount);
        t.GST += 1;
    } else if (item == "Service Charge" || item == "SC") {
        add(t.TOTALCOST, -amount);
        add(t.RETAIL, amount);
    } else {
        add(t.TOTALCOST, -amount);
    }
}

// Every running total from the records it counts: the documents', the check book's entries,
// the business expenses, the counts of customers, vendors and stock items.
void check_totals(const Folder& f, std::vector<std::string>& out) {
    std::map<int, TotalInvRecord> want;
    std::set<int> documents;
    auto count_in = [&](const std::vector<domain::Counted>& records, const TotalInvRecord& amounts, bool posted, bool count) {
        for (const domain::Counted& n : records) {
            documents.insert(n.record);
            if (count) ++want[n.record].TOTALITEMS;
            if (posted && n.priced) domain::add_amounts(want[n.record], amounts);
        }
    };
    for (const auto& d : f.invoices) count_in(domain::invoice_records(d), domain::invoice_amounts(d), d.Date != 0, d.Date != 0);
    for (const domain::Counted& n : domain::invoice_records(InvoiceRecord{})) documents.insert(n.record);
    documents.insert(totals::Quotes);
    for (const auto& m : f.memos) count_in(domain::memo_records(m), domain::memo_amounts(m), posted_memo(m), m.Date != 0);
    for (const domain::Counted& n : domain::memo_records(CreditRecord{})) documents.insert(n.record);
    for (const auto& o : f.orders) count_in(domain::order_records(o), domain::order_amounts(o), posted_order(o), false);
    for (const domain::Counted& n : domain::order_records(PurOrderRecord{})) {
        documents.insert(n.record);
        want[n.record].TOTALITEMS = int32_t(f.orders.size());
    }
    TotalInvRecord book{};
    for (const auto& e : f.check_book) add_entry(book, e);
    TotalInvRecord spent{};
    for (const auto& a : f.expenses) {
        const Cents paid = cents(a.AmountPaid);
        spent.TOTALCOST = domain::from_cents(cents(spent.TOTALCOST) + paid);
        if (a.AmountDue != 0) spent.TOTALDUE = domain::from_cents(cents(spent.TOTALDUE) + cents(a.AmountDue) - paid);
        spent.RETAIL = domain::from_cents(cents(spent.RETAIL) + cents(a.AmountWOTax));
        spent.TAX = domain::from_cents(cents(spent.TAX) + cents(a.AmountTax));
    }
    spent.TOTALITEMS = int32_t(f.expenses.size());
    for (const auto& t : f.totals) {
        if (documents.count(t.RECORDNO)) {
            TotalInvRecord w = want[t.RECORDNO];
            w.TOTALCOST = t.TOTALCOST;  // the documents' totals do not keep it
            compare_total(t, w, "its documents", out);
        } else if (t.RECORDNO == totals::CheckBook) {
            TotalInvRecord w = t;
            w.TOTALCOST = book.TOTALCOST, w.LABOR = book.LABOR, w.TOTALDUE = book.TOTALDUE, w.RETAIL = book.RETAIL;
            w.GST = book.GST;
            compare_total(t, w, "its check-book entries", out);
        } else if (t.RECORDNO == totals::BusinessExpenses) {
            TotalInvRecord w = t;
            w.TOTALCOST = spent.TOTALCOST, w.TOTALDUE = spent.TOTALDUE, w.RETAIL = spent.RETAIL, w.TAX = spent.TAX;
            w.TOTALITEMS = spent.TOTALITEMS;
            compare_total(t, w, "its business expenses", out);
        }
    }
    // A numbered check recorded as a business expense has its expense: one paid by check, of its
    // number and amount, as the check-book posting finds it. Others may name the same number (a
    // deleted check's expense stays on file, an expense typed by hand may give it).
    std::map<int32_t, std::vector<const AccountRecord*>> by_check;
    for (const auto& a : f.expenses)
        if (a.CheckNo != 0 && rt::equal_nocase(clip(a.DisplayPaymentTerms), "Check")) by_check[a.CheckNo].push_back(&a);
    for (const auto& e : f.check_book) {
        if (e.VoidCheck || e.CheckNo == 0 || !e.AddToPO) continue;
        auto it = by_check.find(e.CheckNo);
        if (it == by_check.end()) {
            out.push_back("check " + no(e.CheckNo) + ": recorded as a business expense, which is not on file");
            continue;
        }
        const auto& named = it->second;
        if (std::none_of(named.begin(), named.end(), [&](const AccountRecord* a) { return cents(a->AmountPaid) == cents(e.Amount); }))
            out.push_back("check " + no(e.CheckNo) + ": of " + money(cents(e.Amount)) + ", its business expense " +
                          money(cents(named.front()->AmountPaid)));
    }
}

// What an invoice charges for its lines. A line's amount is its charged quantity at its price,
// in whole cents: its quantity less what is on back order, unless the company charges
// back-ordered units (under either setting: the line keeps the one it was stored under; a
// quote's lines hold no back order), and the units of it that back-order
// invoices delivered since (it charged them). Such a delivery's line names the line that charged
// its units and charges nothing; that line counts exactly the units its live deliveries hold,
// and both are the same customer's and item's. Every line costs its quantity at its cost. A void
// invoice keeps its lines as they were; under a tax system of the company's own no line amount
// is computed. Every document totals its lines: its subtotal and labor are their sums, its
// discount, taxes and total what the document rule makes of them.
void check_charges(const Folder& f, const Index& x, std::vector<std::string>& out) {
    const domain::TaxSystem system = domain::tax_system(f.setup.DISPLAYTAXTYPE);
    const bool charged_now = f.setup.ADDBACKORDERPRICE != 0;
    std::map<int32_t, std::vector<const DescriptionRecord*>> lines;
    std::map<int32_t, const DescriptionRecord*> by_record;
    for (const auto& l : f.lines) {
        lines[l.InvoiceNo].push_back(&l);
        by_record[l.RECORDNO] = &l;
    }
    auto live = [&](int32_t invoice_no) {
        const InvoiceRecord* d = x.invoice(invoice_no);
        return d && posted_invoice(*d);
    };
    std::map<int32_t, double> delivered;
    for (const auto& l : f.lines) {
        if (l.BACKORDERLINE <= 0 || !live(l.InvoiceNo)) continue;
        delivered[l.BACKORDERLINE] += l.QUANTITY;
        auto o = by_record.find(l.BACKORDERLINE);
        if (o == by_record.end() || !live(o->second->InvoiceNo) || key(o->second->StockNo) != key(l.StockNo) ||
            key(o->second->CustomerNo) != key(l.CustomerNo))
            out.push_back("invoice " + no(l.InvoiceNo) + " line " + no(l.RECORDNO) + ": delivers units charged on line " +
                          no(l.BACKORDERLINE) + ", which is not a live invoice's line of its customer and item");
    }
    for (const auto& d : f.invoices) {
        if (d.Date == 0) continue;
        const std::string doc = doc_name(d);
        const auto c = x.customers.find(key(d.CustomerNo));
        const CustomerRecord customer = c == x.customers.end() ? CustomerRecord{} : *c->second;
        std::vector<DescriptionRecord> own;
        Cents retail = 0, labor = 0;
        for (const DescriptionRecord* l : lines[d.InvoiceNo]) {
            own.push_back(*l);
            retail += cents(l->AMOUNT);
            labor += cents(l->LABOR);
            if (d.VoidInvoice) continue;
            const std::string line = doc + " line " + no(l->RECORDNO) + " (" + clip(l->StockNo) + ")";
            if (!same_units(l->BACKORDERDELIVERED, delivered[l->RECORDNO]))
                out.push_back(line + ": counts " + units(l->BACKORDERDELIVERED) +
                              " units delivered by back-order invoices, which hold " + units(delivered[l->RECORDNO]));
            if (system == domain::TaxSystem::Other) continue;
            if (cents(l->AMOUNTCOST) != cents(rt::round_cents(l->QUANTITY * l->COST)))
                out.push_back(line + ": cost " + money(cents(l->AMOUNTCOST)) + " for " + units(l->QUANTITY) + " at " +
                              units(l->COST));
            if (l->LABORBUTTON) continue;
            const double back_ordered = d.Quotes ? 0 : l->AMOUNTBACKORDERED;
            auto charged_when = [&](bool back_orders_charged) {
                return l->BACKORDERLINE != 0
                           ? 0
                           : (back_orders_charged ? l->QUANTITY : l->QUANTITY - back_ordered) + l->BACKORDERDELIVERED;
            };
            const double charged = charged_when(charged_now);
            if (d.Quotes && l->AMOUNTBACKORDERED != 0) out.push_back(line + ": " + units(l->AMOUNTBACKORDERED) + " on back order");
            // A line keeps the charge of the setting it was stored under, and no record keeps which
            // that was: the other setting's charge explains it too.
            if (cents(l->AMOUNT) != cents(rt::round_cents(charged * l->PRICE)) &&
                cents(l->AMOUNT) != cents(rt::round_cents(charged_when(!charged_now) * l->PRICE)))
                out.push_back(line + ": amount " + money(cents(l->AMOUNT)) + " for " + units(charged) + " charged of " +
                              units(l->QUANTITY) + " at " + units(l->PRICE));
        }
        if (cents(d.RETAIL) != retail) out.push_back(doc + ": subtotal " + money(cents(d.RETAIL)) + ", its lines " + money(retail));
        if (cents(d.LABOR) != labor) out.push_back(doc + ": labor " + money(cents(d.LABOR)) + ", its lines " + money(labor));
        // The totals under the company's tax system; a document saved before the company changed
        // its system keeps what that one made of its lines, and no record says which it was, so
        // any one of the systems that makes exactly the stored totals explains them.
        const domain::DocumentRules rules = domain::document_rules(f.setup, customer, false);
        const domain::LineSums sums = domain::sum_lines(own);
        auto totals_under = [&](domain::TaxSystem under) {
            InvoiceRecord want = d;
            domain::DocumentRules r = rules;
            r.system = under;
            domain::compute_totals(want, sums, r);
            return std::vector<std::tuple<const char*, double, double>>{
                {"discounted subtotal", d.TOTALDISCOUNT, want.TOTALDISCOUNT}, {"tax", d.TAX, want.TAX},
                {"GST", d.GST, want.GST}, {"county tax", d.COUNTYTAX, want.COUNTYTAX}, {"city tax", d.CITYTAX, want.CITYTAX},
                {"total", d.TOTALDUE, want.TOTALDUE}};
        };
        auto agree = [](const auto& totals) {
            return std::ranges::all_of(totals, [](const auto& t) { return cents(std::get<1>(t)) == cents(std::get<2>(t)); });
        };
        const auto totals = totals_under(rules.system);
        if (agree(totals)) continue;
        constexpr domain::TaxSystem systems[] = {domain::TaxSystem::CanadianGstPst, domain::TaxSystem::CanadianHst,
                                                 domain::TaxSystem::UnitedStates,   domain::TaxSystem::European,
                                                 domain::TaxSystem::International,  domain::TaxSystem::Australia};
        if (std::ranges::any_of(systems, [&](domain::TaxSystem s) { return s != rules.system && agree(totals_under(s)); }))
            continue;
        for (const auto& [field, stored, wanted] : totals)
            if (cents(stored) != cents(wanted))
                out.push_back(doc + ": " + field + " " + money(cents(stored)) + ", its lines make " + money(cents(wanted)));
    }
}

void check_recurring(const Folder& f, std::vector<std::string>& out) {
    for (const auto& d : f.invoices) {
        if (!d.REBILL || d.VoidInvoice || d.Quotes || d.Date == 0) continue;
        if (routines::next_renewal(d.DISPLAYREBILLCYCLE, d.Date, f.report_setup.REBILLEXACT != 0) == 0)
            out.push_back("invoice " + no(d.InvoiceNo) + ": recurs \"" + clip(d.DISPLAYREBILLCYCLE) + "\" but never renews");
    }
}

}  // namespace

void check_records(const Folder& f, std::vector<std::string>& out) {
    const Index x(f);
    check_documents(f, x, out);
    check_customer_ledger(f, x, out);
    check_vendor_ledger(f, x, out);
    check_stock(f, x, out);
    check_serials(f, x, out);
    check_stock_items(f, out);
    check_on_hand(f, out);
    check_totals(f, out);
    check_charges(f, x, out);
    check_recurring(f, out);
    check_receipts(f, out);
    check_counts(f, out);
    check_whole_cents(f, out);
}

}  // namespace checking
