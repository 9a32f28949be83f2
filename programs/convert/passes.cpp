#include "programs/convert/passes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "data/dictionary/credentials.h"
#include "data/managers/managers.h"
#include "data/tax/tax_system.h"
#include "domain/ledger.h"
#include "domain/money.h"
#include "programs/convert/tax_in_price.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/error.h"
#include "platform/rt/numbers.h"
#include "platform/rt/strings.h"
#include "postings/customers.h"
#include "postings/inventory.h"
#include "postings/bookkeeping.h"
#include "postings/purchasing.h"
#include "postings/vendors.h"
#include "programs/common/console.h"
#include "programs/common/defaults.h"

namespace convert {
namespace {

namespace fs = rt::file;
using defaults::blank;
using defaults::clip;

// Text comparisons ignore trailing blanks; `nocase` as the keys compare.
bool same(const std::string& a, const std::string& b, bool nocase = false) {
    std::string x = clip(a), y = clip(b);
    if (!nocase) return x == y;
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

constexpr size_t kBatch = 1000;

// Records changed by a step, written back a batch at a time: reading on while writing makes the
// engine read its pages again and again.
class Writer {
public:
    Writer(fs::File& f, abc::FileManager& manager) : f_(f), manager_(manager) {}
    ~Writer() {
        for (auto& p : pending_) f_.decl().delete_record(p.second);
    }
    void keep() { keep(fs::POSITION(f_)); }
    // The record in the file's buffer, to be written at `pos`.
    void keep(fs::Position pos) {
        void* copy = f_.decl().new_record();
        f_.decl().copy_record(copy, f_.record());
        pending_.emplace_back(pos, copy);
    }
    bool full() const { return pending_.size() >= kBatch; }
    // Writes the kept records in one transaction; a failure is reported and ends the pass.
    bool write() {
        if (pending_.empty()) return true;
        bool ok = true;
        fs::STREAM(f_);
        for (auto& [pos, record] : pending_) {
            fs::GET(f_, pos);
            if (!rt::ERRORCODE()) {
                f_.decl().copy_record(f_.record(), record);
                fs::PUT(f_);
            }
            if (rt::ERRORCODE()) {
                manager_.Errors()->SetErrors();
                manager_.ThrowFile(abc::Msg::PutFailed, "Process:View");
                ok = false;
                break;
            }
        }
        fs::FLUSH(f_);
        for (auto& p : pending_) f_.decl().delete_record(p.second);
        pending_.clear();
        return ok;
    }

private:
    fs::File& f_;
    abc::FileManager& manager_;
    std::vector<std::pair<fs::Position, void*>> pending_;
};

// Walks the file in key order (or file order without a key) and runs the step on each record;
// a step returning true has changed the record, which is written back. A record whose payment
// credentials could not be opened is never written back: that would replace them with blanks.
// `after_write` runs after each batch is written (false stops the pass): what the step changed
// in other files goes after the records it belongs to.
template <class Step>
bool walk(const std::string& text, fs::File& f, abc::FileManager& manager, const fs::Key* order, Context& c,
          Step step, const std::function<bool()>& after_write = {}) {
    programs::Progress progress(text, fs::RECORDS(f));
    const bool protects = !f.decl().protected_fields.empty();
    if (order) fs::SET(f, *order);
    else fs::SET(f);
    Writer writer(f, manager);
    int64_t kept = 0;
    bool ok = true;
    std::string stop;
    for (;;) {
        const unsigned long failures_before = data::credentials::failures();
        fs::NEXT(f);
        if (rt::ERRORCODE() == rt::err::RecordNotAvailable) break;
        if (rt::ERRORCODE()) {
            manager.Errors()->SetErrors();
            manager.Throw(abc::Msg::AbortReading);
            ok = false;
            stop = "stopped by a read error";
            break;
        }
        const bool unreadable = protects && data::credentials::failures() != failures_before;
        if (step()) {
            if (unreadable || (protects && !c.can_seal)) ++kept;
            else writer.keep();
        }
        progress.step();
        if (writer.full()) {
            const fs::Position at = fs::POSITION(f);
            if (!writer.write() || (after_write && !after_write())) {
                ok = false;
                stop = "stopped: a record could not be written";
                break;
            }
            // On from the record after the last one read.
            if (order) {
                fs::RESET(f, *order, at);
                fs::NEXT(f);
            } else {
                fs::RESET(f, at + 1);
            }
        }
    }
    if (ok && (!writer.write() || (after_write && !after_write()))) {
        ok = false;
        stop = "stopped: a record could not be written";
    }
    if (kept)
        programs::warn("  " + std::to_string(kept) + " " + f.decl().kit_name +
                       " records left unchanged: their payment credentials could not be opened or sealed");
    progress.finish(stop);
    return ok;
}

// The lines of documents an older installation stored with the tax in the prices, brought to
// today's meaning (tax_in_price.h) and written after their documents.
template <class Line>
class OlderLines {
public:
    OlderLines(fs::File& f, abc::FileManager& m) : f_(f), buffer_(*static_cast<Line*>(f.record())), writer_(f, m) {}
    // The document's lines by `key` from `first`, while `mine` holds; their positions kept.
    template <class Prime, class Mine>
    std::vector<Line> read(const fs::Key& key, Prime prime, Mine mine) {
        std::vector<Line> out;
        positions_.clear();
        buffer_ = Line{};
        prime(buffer_);
        fs::SET(f_, key, key);
        while (fs::NEXT(f_), rt::ERRORCODE() == 0 && mine(buffer_)) {
            out.push_back(buffer_);
            positions_.push_back(fs::POSITION(f_));
        }
        return out;
    }
    // The lines read last, changed, to be written.
    void keep(const std::vector<Line>& lines) {
        const Line saved = buffer_;
        for (size_t i = 0; i < lines.size(); ++i) {
            buffer_ = lines[i];
            writer_.keep(positions_[i]);
        }
        buffer_ = saved;
    }
    bool write() { return writer_.write(); }
    int64_t converted = 0, left = 0;

private:
    fs::File& f_;
    Line& buffer_;
    std::vector<fs::Position> positions_;
    Writer writer_;
};

void tell(const char* what, int64_t converted, int64_t left) {
    if (converted)
        programs::say("  " + std::to_string(converted) + " " + what +
                      " stored with the tax in their line amounts now hold them before discount and without tax");
    if (left)
        programs::warn("  " + std::to_string(left) + " " + what +
                       " left as stored: their lines match neither the older forms' amounts nor today's, or they "
                       "took a discount by amount, which the older forms stored without the lines' amounts");
}

bool prices_with_tax() { return data::tax_info(SET.DISPLAYTAXTYPE).tax_in_price; }

// A line of a live invoice that charges back-ordered units delivered by a back-order invoice.
struct Charging {
    int32_t record = 0;
    domain::Cents amount = 0;
    double price = 0;
    double held = 0;     // its quantity and the units it counts as delivered, and those linked here
    double surplus = 0;  // units its amount charges beyond those
};

// Where a delivery and the lines that may have charged its units meet: customer, item, price.
using Group = std::tuple<std::string, std::string, domain::Cents>;

Group group_of(const DescriptionRecord& l) {
    return {rt::UPPER(clip(l.CustomerNo)), rt::UPPER(clip(l.StockNo)), domain::to_cents(l.PRICE)};
}

double to_millionths(double units) { return std::round(units * 1e6) / 1e6; }

// Whether the line's amount charges `q` more units than it holds: by the units its amount is for,
// or, where the price has fractions of a cent, by the amount those units come to.
bool covers(const Charging& c, double q, bool& exact) {
    exact = domain::to_cents(rt::round_cents((c.held + q) * c.price)) == c.amount;
    return exact || c.surplus >= to_millionths(q) - 1e-9;
}

}  // namespace

Totals::Totals() {
    for (int n = 0; n <= totals::kLast; ++n) rec_[static_cast<size_t>(n)] = defaults::new_total(n);
}

void Totals::add(const std::vector<domain::Counted>& records, const TotalInvRecord& amounts) {
    for (const domain::Counted& n : records) {
        TotalInvRecord& t = (*this)[n.record];
        if (n.priced) domain::add_amounts(t, amounts);
        ++t.TOTALITEMS;
    }
}

bool FixBusinessExpenses(Context& c) {
    return walk("Converting BusinessExpenses Records", ACCOUNT, *ACCESS_ACCOUNT, nullptr, c, [&] {
        // The expense forms' rule, their tax in TAX.
        TotalInvRecord& t = c.totals[totals::BusinessExpenses];
        postings::bookkeeping::move_expense_totals(t, {}, postings::bookkeeping::share_of(ACC));
        return false;
    });
}

bool FixCheckBook(Context& c) {
    // In entry order, each as the check-book form posts a new entry: an initial balance starts
    // the balance again, a voided entry counts for nothing.
    return walk("Converting CheckBook Records", CHCKBOOK, *ACCESS_CHCKBOOK, &CHE_RecordNo_Key, c, [&] {
        postings::bookkeeping::move_entry_totals(c.totals[totals::CheckBook], nullptr, &CHE);
        return false;
    });
}

bool FixCustomer(Context& c) {
    // File order: a customer without a number is converted too.
    return walk("Converting Customer Records", CUSTOMER, *ACCESS_CUSTOMER, nullptr, c, [&] {
        const CustomerRecord before = CUS;
        if (c.ledger_ok) {
            domain::Balance balance;
            uint8_t present = 0;
            if (!blank(CUS.CustomerNo)) {
                FIN = {};
                FIN.CustomerNo = clip(CUS.CustomerNo);
                fs::SET(FINANCE, FIN_CustomerNo_Key, FIN_CustomerNo_Key);
                while (fs::NEXT(FINANCE), rt::ERRORCODE() == 0) {
                    // The key ignores case, so rows of "a001" sit among those of "A001"; they
                    // belong to no customer of that number.
                    if (!same(FIN.CustomerNo, CUS.CustomerNo, true)) break;
                    if (!same(FIN.CustomerNo, CUS.CustomerNo)) continue;
                    present = 1;
                    balance.add(FIN);
                }
            }
            // The balance its rows make, and the credit its limit leaves of it.
            postings::customers::keep_rows_balance(CUS, balance.cents());
            CUS.FinancePresent = present;
        }
        if (blank(CUS.DisplayCurrencyType)) {
            CUS.CurrencySymbol = SET.CURRENCYSYMBOL;
            CUS.DisplayCurrencySymbolOther = SET.DISPLAYCURRENCYSYMBOLOTHER;
            CUS.DisplayCurrencyType = SET.DISPLAYCURRENCYTYPE;
            CUS.CurrencyRate = 1.0;
            CUS.CurrencyLocation = SET.CURRENCYLOCATION;
        }
        if (blank(CUS.DefaultPriceLabel)) CUS.DefaultPriceLabel = "NONE";
        return !(CUS == before);
    });
}

bool FixCredit(Context& c) {
    const bool older = prices_with_tax();
    const SetUpRecord setup = SET;
    OlderLines<CrscriptionRecord> lines(CRSCRIPTION, *ACCESS_CRSCRIPTION);
    const bool ok = walk(
        "Converting Credit Records", CREDIT, *ACCESS_CREDIT, nullptr, c,
        [&] {
            bool changed = false;
            if (older && CRE.CreditMemoNo != 0) {
                const int32_t no = CRE.CreditMemoNo;
                auto stored = lines.read(
                    CRS_CreditMemoNo_Key, [no](CrscriptionRecord& l) { l.CreditMemoNo = no; },
                    [no](const CrscriptionRecord& l) { return l.CreditMemoNo == no; });
                std::vector<StoredBy> by;
                for (const auto& l : stored) by.push_back(stored_by(l, CRE, setup));
                const Verdict v = verdict(by);
                if (v == Verdict::Older) {
                    auto today = stored;
                    for (auto& l : today) to_today(l, CRE);
                    sums_to_today(CRE, stored, today);
                    lines.keep(today);
                    ++lines.converted;
                    changed = true;
                } else if (v == Verdict::Unknown) {
                    ++lines.left;
                }
            }
            c.totals.add(domain::memo_records(CRE), domain::memo_amounts(CRE));
            return changed;
        },
        [&] { return lines.write(); });
    tell("credit memos", lines.converted, lines.left);
    return ok;
}

bool FixDescription(Context& c) {
    return walk("Converting Description Records", DESCRIPTION, *ACCESS_DESCRIPTION, nullptr, c, [&] {
        if (!blank(DEC.PRICELABEL1)) return false;
        std::string* labels[] = {&DEC.PRICELABEL1, &DEC.PRICELABEL2, &DEC.PRICELABEL3,
                                 &DEC.PRICELABEL4, &DEC.PRICELABEL5, &DEC.PRICELABEL6};
        const DescriptionRecord before = DEC;
        for (int n = 1; n <= 6; ++n) *labels[n - 1] = clip(SET.*defaults::setup_price(n));
        return !(DEC == before);
    });
}

bool FixInventory(Context& c) {
    return walk("Converting Inventory Records", STOCK, *ACCESS_STOCK, nullptr, c, [&] {
        const StockRecord before = STO;
        if (blank(STO.Price1)) {
            std::string* labels[] = {&STO.Price1, &STO.Price2, &STO.Price3, &STO.Price4, &STO.Price5, &STO.Price6};
            for (int n = 1; n <= 6; ++n) *labels[n - 1] = clip(SET.*defaults::setup_price(n));
        }
        if (STO.LabelPrice == 0) STO.LabelPrice = STO.Retail;
        // The count of its serial numbers, as their postings keep it from now on.
        postings::inventory::keep_serial_counts(STO);
        return !(STO == before);
    });
}

bool FixInvoice(Context& c) {
    const bool older = prices_with_tax();
    const SetUpRecord setup = SET;
    OlderLines<DescriptionRecord> lines(DESCRIPTION, *ACCESS_DESCRIPTION);
    auto older_lines = [&] {
        if (!older || INV.InvoiceNo == 0) return;
        const int32_t no = INV.InvoiceNo;
        auto stored = lines.read(
            DEC_InvoiceNo_Key,
            [no](DescriptionRecord& l) {
                l.InvoiceNo = no;
                l.ItemNo = 0;
            },
            [no](const DescriptionRecord& l) { return l.InvoiceNo == no; });
        std::vector<StoredBy> by;
        for (const auto& l : stored) by.push_back(stored_by(l, INV, setup));
        const Verdict v = verdict(by);
        if (v == Verdict::Unknown) ++lines.left;
        if (v != Verdict::Older) return;
        for (auto& l : stored) to_today(l, INV);
        sums_to_today(INV, stored);
        lines.keep(stored);
        ++lines.converted;
    };
    const bool ok = walk("Converting Invoice Records", INVOICE, *ACCESS_INVOICE, nullptr, c, [&] {
        const InvoiceRecord before = INV;
        older_lines();
        if (blank(INV.TERMNAME1)) {
            INV.TERMNAME1 = "30 Days";
            INV.TERMNAME2 = "60 Days";
            INV.TERMNAME3 = "90 Days";
        }
        if (INV.USEPERCENTDISCOUNT == 0 && INV.CUSTOMERDISCOUNT == 0) {
            INV.USEPERCENTDISCOUNT = 1;
            if (INV.TOTALDISCOUNT == 0) INV.TOTALDISCOUNT = INV.RETAIL;
        }
        // An invoice keeps the currency it was written in; one without any takes its customer's.
        if (blank(INV.DISPLAYCURRENCYTYPE) && !blank(INV.CustomerNo) && c.customers_ok) {
            CUS = {};
            CUS.CustomerNo = INV.CustomerNo;
            fs::GET(CUSTOMER, CUS_CustomerNo_Key);
            if (rt::ERRORCODE() == 0) {
                INV.DISPLAYCURRENCYTYPE = CUS.DisplayCurrencyType;
                INV.CURRENCYSYMBOL = CUS.CurrencySymbol;
                INV.CURRENCYLOCATION = CUS.CurrencyLocation;
            }
        }
        // The totals count the invoice as it is stored from now on, so a second conversion
        // arrives at the same totals.
        c.totals.add(domain::invoice_records(INV), domain::invoice_amounts(INV));
        return !(INV == before);
    }, [&] { return lines.write(); });
    tell("invoices and quotes", lines.converted, lines.left);
    return ok;
}

// An earlier version's back-order run, charging back-ordered units at once, left its deliveries
// without the line that charged them: that line's amount charges units it no longer holds. Each
// delivery is given the earliest such line of its customer, item and price whose surplus is its
// quantity (else the earliest with enough surplus), once; no amount, stock or balance moves.
bool LinkBackOrderDeliveries(Context&) {
    if (!SET.ADDBACKORDERPRICE) return true;
    programs::Progress progress("Linking Back-Order Deliveries", fs::RECORDS(INVOICE) + fs::RECORDS(DESCRIPTION));
    auto read_failed = [&](abc::FileManager& m) {
        m.Errors()->SetErrors();
        m.Throw(abc::Msg::AbortReading);
        progress.finish("stopped by a read error");
        return false;
    };
    std::map<int32_t, bool> live;  // posted invoices by number: whether a back-order invoice
    fs::SET(INVOICE);
    for (;;) {
        fs::NEXT(INVOICE);
        if (rt::ERRORCODE() == rt::err::RecordNotAvailable) break;
        if (rt::ERRORCODE()) return read_failed(*ACCESS_INVOICE);
        if (INV.Date != 0 && !INV.VoidInvoice && !INV.Quotes) live[INV.InvoiceNo] = INV.BACKORDERINVOICE != 0;
        progress.step();
    }

    struct Delivery {
        int32_t record, invoice;
        double quantity;
        Group group;
    };
    std::vector<Delivery> deliveries;
    std::map<Group, std::vector<Charging>> charging;  // each in record order
    fs::SET(DESCRIPTION, DEC_RecordNo_Key);
    for (;;) {
        fs::NEXT(DESCRIPTION);
        if (rt::ERRORCODE() == rt::err::RecordNotAvailable) break;
        if (rt::ERRORCODE()) return read_failed(*ACCESS_DESCRIPTION);
        progress.step();
        const auto doc = live.find(DEC.InvoiceNo);
        if (doc == live.end() || DEC.LABORBUTTON || DEC.BACKORDERLINE != 0 || domain::to_cents(DEC.PRICE) == 0) continue;
        if (doc->second) {
            if (domain::to_cents(DEC.AMOUNT) == 0 && DEC.QUANTITY > 0)
                deliveries.push_back({DEC.RECORDNO, DEC.InvoiceNo, DEC.QUANTITY, group_of(DEC)});
            continue;
        }
        Charging ch{DEC.RECORDNO, domain::to_cents(DEC.AMOUNT), DEC.PRICE, DEC.QUANTITY + DEC.BACKORDERDELIVERED};
        ch.surplus = to_millionths(DEC.AMOUNT / DEC.PRICE - ch.held);
        if (ch.surplus > 1e-6) charging[group_of(DEC)].push_back(ch);
    }

    // The changes by record number: the line a delivery names, the units a line counts more.
    std::map<int32_t, std::pair<int32_t, double>> changes;
    std::set<int32_t> unmatched_docs;
    int64_t linked = 0, unmatched = 0;
    for (const Delivery& d : deliveries) {
        Charging* pick = nullptr;
        auto it = charging.find(d.group);
        if (it != charging.end()) {
            Charging* first_enough = nullptr;
            for (Charging& ch : it->second) {
                if (ch.record >= d.record) break;
                bool exact = false;
                if (!covers(ch, d.quantity, exact)) continue;
                if (exact) {
                    pick = &ch;
                    break;
                }
                if (!first_enough) first_enough = &ch;
            }
            if (!pick) pick = first_enough;
        }
        if (!pick) {
            ++unmatched;
            unmatched_docs.insert(d.invoice);
            continue;
        }
        pick->held += d.quantity;
        pick->surplus = to_millionths(pick->surplus - d.quantity);
        changes[d.record].first = pick->record;
        changes[pick->record].second += d.quantity;
        ++linked;
    }

    // All the links or none: a delivery linked to a line that does not count it would be put back
    // on a back order that never held its units.
    if (!changes.empty()) {
        abc::Transaction tx(ACCESS_DESCRIPTION->Errors(), {&DESCRIPTION}, 10);
        bool ok = static_cast<bool>(tx);
        for (auto it = changes.begin(); ok && it != changes.end(); ++it) {
            DEC = {};
            DEC.RECORDNO = it->first;
            fs::GET(DESCRIPTION, DEC_RecordNo_Key);
            if (!rt::ERRORCODE()) {
                if (it->second.first) DEC.BACKORDERLINE = it->second.first;
                DEC.BACKORDERDELIVERED += it->second.second;
                fs::PUT(DESCRIPTION);
            }
            if (rt::ERRORCODE()) {
                ACCESS_DESCRIPTION->Errors()->SetErrors();
                ACCESS_DESCRIPTION->ThrowFile(abc::Msg::PutFailed, "Process:View");
                ok = false;
            }
        }
        if (ok) ok = tx.commit();
        else if (tx) tx.rollback();
        if (!ok) {
            progress.finish("stopped: a record could not be written");
            programs::warn("  The back-order deliveries of an earlier version were left without the lines that charged "
                           "their units.");
            return false;
        }
    }
    progress.finish();
    if (linked)
        programs::say("  " + std::to_string(linked) +
                      " back-order invoice line(s) made by an earlier version now name the invoice line that charged "
                      "their units: voiding or deleting such an invoice puts them back on that line's back order");
    if (unmatched) {
        std::string names;
        size_t n = 0;
        for (int32_t no : unmatched_docs) {
            if (n++ == 10) {
                names += ", and " + std::to_string(unmatched_docs.size() - 10) + " more";
                break;
            }
            names += (names.empty() ? "" : ", ") + std::to_string(no);
        }
        programs::warn("  " + std::to_string(unmatched) +
                       " back-order invoice line(s) made by an earlier version deliver units at no money that no invoice "
                       "line of their customer, item and price is found charging (invoice(s) " + names +
                       "): voiding such an invoice returns its units to stock while the invoice that charged them "
                       "keeps charging them; check those invoices by hand.");
    }
    return true;
}

bool FixVendor(Context& c) {
    if (!c.vendor_ledger_ok) return true;  // nothing to recompute from; the ledger was reported
    return walk("Converting Vendor Records", VENDOR, *ACCESS_VENDOR, nullptr, c, [&] {
        const VendorRecord before = VEN;
        // Set again from the ledger: a flag left from rows since removed does not linger.
        uint8_t present = 0;
        domain::Balance running;
        if (!blank(VEN.Vendor)) {
            VEF = {};
            VEF.Vendor = clip(VEN.Vendor);
            fs::SET(VENFIN, VEF_Vendor_Key, VEF_Vendor_Key);
            while (fs::NEXT(VENFIN), rt::ERRORCODE() == 0) {
                if (!same(VEF.Vendor, VEN.Vendor, true)) break;
                running.add(VEF);
                if (running.cents() > 0) present = 1;
            }
        }
        // The balance as the vendor windows and the closeout store it.
        postings::vendors::keep_rows_balance(VEN);
        VEN.FinancePresent = present;
        return !(VEN == before);
    });
}

bool FixPurchaseOrder(Context& c) {
    return walk("Converting Purchase Order Records", PURORDER, *ACCESS_PURORDER, nullptr, c, [&] {
        // Its share as the order postings keep it (a void or only reserved order adds no
        // amounts); every order is counted.
        postings::purchasing::OrderState order;
        order.order = PUR;
        for (const auto& [n, share] : postings::purchasing::effects_of(order).totals)
            domain::add_amounts(c.totals[n], share);
        for (const domain::Counted& n : domain::order_records(PUR)) ++c.totals[n.record].TOTALITEMS;
        return false;
    });
}

bool KeepOpenings(Context&) {
    int kept = 0;
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&STOCK});
        if (tx) {
            auto f = postings::inventory::keep_openings(&kept);
            if (f) f->report();
            ok = !f && tx.commit();
        }
    }
    if (ok && kept) programs::say("  " + std::to_string(kept) + " stock item(s) keep the on hand their stored movements start from");
    return ok;
}

}  // namespace convert
