/*
 * Works out what a sales document takes from stock, serial numbers, ledger, balances and running
 * totals, and posts the change between two states of it. effects_of turns a document and its lines
 * into plain figures without touching a file. A posting does this for the state before and the
 * state after, lets refuse_effects judge the pair, then has post_effects write the difference.
 * Both work through the shared record buffers (STO, SEN, FIN, CUS, TOT), where a fetch also
 * chooses the record that the next update or delete acts on. Judging comes first because
 * post_effects repeats none of the refusals.
 */
#include "postings/sales_effects.h"
#include "postings/coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "data/dictionary/serials.h"
#include "data/managers/writes.h"
#include "domain/amounts.h"
#include "domain/ledger.h"
#include "domain/totals.h"
#include "platform/abc/data/write.h"
#include "platform/rt/date.h"
#include "platform/rt/numbers.h"
#include "platform/rt/picture.h"
#include "platform/rt/strings.h"
#include "postings/inventory.h"
#include "postings/sales.h"

namespace postings::sales {

using abc::Level;
using data::FileId;
using domain::Cents;
using rt::blank;

namespace {

// Items are keyed by this form, so lines that spell a stock number "ab1" and "AB1" add up to one
// item.
std::string upper(const std::string& s) { return rt::UPPER(rt::CLIP(s)); }

std::string money_text(Cents c) { return rt::FORMAT(domain::from_cents(c), "@n-15.2"); }

// The row is marked with CheckInvoice and leaves the terms and the credit memo number empty;
// LedgerRows::charge() recognises it by those three fields, so they must change together.
FinanceRecord charge_row(const InvoiceRecord& d) {
    FinanceRecord r{};
    r.InvoiceNo = d.InvoiceNo;
    r.CustomerNo = rt::CLIP(d.CustomerNo);
    r.Date = d.Date;
    r.MONTH = rt::MONTH(d.Date);
    r.Year = rt::YEAR(d.Date);
    r.ThirtyDays = d.THIRTYDAYS;
    r.SixtyDays = d.SIXTYDAYS;
    r.NinetyDays = d.NINETYDAYS;
    r.INVOICETOTAL = d.TOTALDUE;
    r.AmountDue = d.TOTALDUE;
    r.Tax = d.TAX;
    r.GST = d.GST;
    r.CountyTax = d.COUNTYTAX;
    r.CityTax = d.CITYTAX;
    r.Salesman = rt::CLIP(d.Salesman).substr(0, 15);
    r.CheckInvoice = 1;
    return r;
}

// A credit of 30 gives AmountDue -30 and AmountPaid 30. The "CREDIT" terms are what tell this row
// from the charge in LedgerRows.
FinanceRecord credit_row(const InvoiceRecord& d, double amount) {
    FinanceRecord r{};
    r.InvoiceNo = d.InvoiceNo;
    r.CustomerNo = rt::CLIP(d.CustomerNo);
    r.Date = d.Date;
    r.MONTH = rt::MONTH(d.Date);
    r.Year = rt::YEAR(d.Date);
    r.DisplayPaymentTerms = "CREDIT";
    r.AmountDue = -amount;
    r.AmountPaid = amount;
    r.CheckInvoice = 1;
    return r;
}

// Adds (sign +1) or takes off (-1) one document in each totals record it counts in. Records that
// are not priced get the count of documents but no amounts.
void add_share(std::map<int, TotalInvRecord>& c, const InvoiceRecord& d, double sign) {
    const TotalInvRecord amounts = domain::invoice_amounts(d);
    for (const domain::Counted& n : domain::invoice_records(d)) {
        TotalInvRecord& t = c[n.record];
        t.TOTALITEMS += static_cast<int32_t>(sign);
        if (n.priced) domain::add_amounts(t, amounts, sign);
    }
}

Failure apply_totals(const std::map<int, TotalInvRecord>& c) {
    for (const auto& [n, d] : c) {
        // A record whose before and after cancel out is neither read nor written.
        if (d == TotalInvRecord{}) continue;
        TOT = TotalInvRecord{};
        TOT.RECORDNO = static_cast<uint8_t>(n);
        // A totals record not on file is passed over, not created, and the posting goes on.
        if (access(FileId::TOTALINV)->TryFetch(TOT_RecordNo_Key) != Level::Benign) continue;
        domain::add_amounts(TOT, d);
        TOT.TOTALITEMS += d.TOTALITEMS;
        if (auto f = update(FileId::TOTALINV)) return f;
    }
    return std::nullopt;
}

// Makes the row current in FIN, which put_row needs before it can update or delete it.
bool fetch_row(int32_t record_no) {
    FIN = FinanceRecord{};
    FIN.RECORDNO = record_no;
    return access(FileId::FINANCE)->TryFetch(FIN_RecordNo_Key) == Level::Benign;
}

// False for a blank number as well as for an item not on file. Either way STO no longer holds the
// item fetched before, so callers must be done with that one.
bool fetch_item(const std::string& stock_no) {
    STO = StockRecord{};
    STO.StockNo = rt::CLIP(stock_no);
    return !blank(STO.StockNo) && access(FileId::STOCK)->TryFetch(STO_StockNo_Key) == Level::Benign;
}

bool fetch_serial(const Effects::Held& h) {
    SEN = SerialNoRecord{};
    SEN.STOCKNO = h.stock_no;
    SEN.SERIALNO = h.serial;
    return access(FileId::SERIALNO)->TryFetch(SEN_StockNo_Key) == Level::Benign;
}

// An auction item sold out and deleted, made again from what its line kept of it.
Failure remake_auction_item(const DescriptionRecord& l, double units) {
    STO = StockRecord{};
    STO.StockNo = rt::CLIP(l.StockNo);
    STO.Vendor = l.Vendor;
    STO.AccountNo = l.VENDORNO;
    STO.Description = l.DESCRIPTION;
    STO.Catagory = l.CATAGORY;
    STO.DateAdded = l.Date;
    STO.PackageSize = l.PACKAGESIZE;
    // The units are those coming back: a lot whose sold units go from 1 to 0 is made again with 1.
    STO.AmountInStock = units;
    // No line holds it now: the units it is made with are its first figure.
    inventory::open_item(STO, 0);
    STO.Location = l.LOCATION;
    STO.Cost = l.COST;
    STO.Retail = l.PRICE1;
    STO.Retail2 = l.PRICE2;
    STO.Retail3 = l.PRICE3;
    STO.Retail4 = l.PRICE4;
    STO.Retail5 = l.PRICE5;
    STO.Retail6 = l.PRICE6;
    STO.Taxable = l.TAXABLE;
    STO.GST = l.GSTTAXABLE;
    STO.Weight = l.WEIGHT;
    STO.SPECIALITEM = l.SPECIALITEM;  // the item's own mark, which the line copied
    STO.AuctionItem = l.AUCTIONITEM;
    STO.Comments = rt::CLIP(l.COMMENTS);
    return insert(FileId::STOCK);
}

// Stands for an item the other state does not have. It lives as long as the program, so item_of
// can return a reference to it.
const Effects::Item kNoItem{};

const Effects::Item& item_of(const Effects& e, const std::string& key) {
    auto it = e.items.find(key);
    return it == e.items.end() ? kNoItem : it->second;
}

Cents cents_of(const std::map<std::string, Cents>& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
}

// Names the document in refusals. Without a stored record the number reads 0, and quote_if_none
// decides between quote and invoice.
std::string document_words(const DocumentState& s) {
    const int32_t no = s.doc ? s.doc->InvoiceNo : 0;
    const bool quote = s.doc ? s.doc->Quotes != 0 : s.quote_if_none;
    return (quote ? "quote " : "invoice ") + std::to_string(no);
}

}  // namespace

// Labor is told in two ways: by the line's own mark, or by a stock number equal to the setup's
// labor charge string. Whether the item's stock is tracked is a separate test, made once the item
// is fetched.
bool sells_stock(const DescriptionRecord& l, const SetUpRecord& set) {
    return !l.LABORBUTTON && !blank(l.StockNo) && !rt::equal_nocase(rt::CLIP(l.StockNo), rt::CLIP(set.LABORCHARGESTRING));
}

// The date alone decides, so quotes and voided invoices with a date count as posted too;
// posted_invoice leaves those out.
bool posted(const InvoiceRecord& d) { return d.Date != 0; }
bool posted_invoice(const InvoiceRecord& d) { return posted(d) && !d.Quotes && !d.VoidInvoice; }

// The date plays no part: an undated invoice holds its stock although effects_of gives it no
// ledger row, balance or totals.
bool holds(const DocumentState& s) { return s.doc ? !s.doc->Quotes && !s.doc->VoidInvoice : !s.quote_if_none; }

// A credit of 50 on a total due of 30 uses 30. A negative total due gives a negative result, which
// effects_of drops by its test for more than 0.
double credit_used(const InvoiceRecord& d) {
    if (!d.USECUSTOMERCREDIT || d.AMOUNTCUSTOMERCREDIT <= 0) return 0;
    return std::min(d.TOTALDUE, d.AMOUNTCUSTOMERCREDIT);
}

// Stock and serial numbers depend on holds(), totals on posted(), and charge, balance and credit
// on posted_invoice(). A dated quote therefore still reaches the totals, but nothing else.
Effects effects_of(const DocumentState& s, const SetUpRecord& set) {
    Effects e;
    if (holds(s)) {
        for (const auto& l : s.lines) {
            // A line that delivers units charged elsewhere is left out because the charging line
            // still counts them. If 2 of 5 charged units were delivered, that line has QUANTITY 3
            // and BACKORDERDELIVERED 2, so sold stays 5; counting the delivery too would take 7.
            if (l.BACKORDERLINE != 0 || !sells_stock(l, set)) continue;
            const std::string key = upper(l.StockNo);
            Effects::Item& item = e.items[key];
            if (item.stock_no.empty()) item.stock_no = rt::CLIP(l.StockNo);
            // Units of this line that back-order invoices delivered at no money stay its own.
            item.sold += l.QUANTITY + l.BACKORDERDELIVERED;
            item.back_ordered += l.AMOUNTBACKORDERED;
            // The whole line is copied because remake_auction_item may have to rebuild a deleted
            // item from it. With several auction lines of one item, the last is kept.
            if (l.AUCTIONITEM) item.auction = l;
            for (const auto& no : data::serials::held(l)) {
                const Effects::Held h{rt::CLIP(l.StockNo), no, l.InvoiceNo, l.Date};
                // The emplace fails when another line already holds the number; the repeat then
                // goes to held_twice, which refuse_effects reads.
                if (!e.serials.emplace(std::make_pair(key, no), h).second) e.held_twice.emplace(std::make_pair(key, no), h);
            }
        }
    }
    if (!s.doc || !posted(*s.doc)) return e;
    const InvoiceRecord& d = *s.doc;
    add_share(e.totals, d, +1);
    if (!posted_invoice(d)) return e;
    const std::string customer = rt::CLIP(d.CustomerNo);
    e.charge = charge_row(d);
    e.balance[customer] += domain::to_cents(d.TOTALDUE);
    if (const double credit = credit_used(d); credit > 0) {
        e.credit = credit_row(d, credit);
        e.credit_spent[customer] += domain::to_cents(credit);
    }
    return e;
}

Failure refuse_unnumbered(const std::string& line, const std::string& stock_no, double units, size_t numbers,
                          const SetUpRecord& set) {
    POSTING_REACHED();
    // Units must match the numbers one for one: 2 units with 1 number go on to the checks below,
    // and so do 1.5 units with any count. A match returns before a file is read.
    if (std::fabs(units - double(numbers)) < 1e-9) return std::nullopt;
    // The lookups below overwrite STO and SEN, so both are put back on return for a caller still
    // working in them.
    auto keep = abc::KeptBuffers{STO, SEN};
    if (!fetch_item(stock_no) || !tracked(STO, set) || STO.SerialNoHistory != 1) return std::nullopt;
    // An item with no numbers on file is not counted by them (yet): its on hand is its own.
    if (STO.SerialNoCounted == 1 ? STO.SerialNoCount == 0 : !inventory::count_serials(stock_no).value_or(inventory::SerialCounts{}).all)
        return std::nullopt;
    const std::string held = numbers == 0 ? "no serial number" : numbers == 1 ? "1 serial number"
                                                                             : std::to_string(numbers) + " serial numbers";
    char count[32];
    // Prints 3 units as "3" and 1.5 as "1.5", without trailing zeros.
    std::snprintf(count, sizeof count, "%g", units);
    return abc::refusal(line + " holds " + held + " for " + count + (units == 1 ? " unit" : " units") + " of Stock # " +
                        rt::CLIP(stock_no) +
                        ": Stock # " + rt::CLIP(stock_no) + " is sold by serial number, one number for each unit.");
}

// Judges only what the document newly takes, so saving it again unchanged is not refused for what
// it already holds. It writes nothing, but leaves STO, SEN and CUS on whatever it fetched last.
// The first refusal found is the one returned.
Failure refuse_effects(const Effects& before, const Effects& after, const DocumentState& doc_after,
                      const SetUpRecord& set) {
    POSTING_REACHED();
    const std::string doc = document_words(doc_after);
    // One number, one unit: a second line of it would take a unit off the stock and leave the
    // number where it is (in stock again, when a memo returned the first line's sale).
    for (const auto& [key, h] : after.held_twice) {
        if (before.held_twice.count(key)) continue;
        return abc::refusal("Serial # " + h.serial + " of Stock # " + h.stock_no + " is on another line of " + doc +
                            ": " + doc + " cannot sell it.");
    }
    for (const auto& [key, h] : after.serials) {
        if (before.serials.count(key)) continue;
        // COUNTER 1 means in stock. A number not on file is not refused here, and post_effects
        // passes over it as well.
        if (!fetch_serial(h) || SEN.COUNTER == 1) continue;
        // Already sold on this very invoice: taking it again conflicts with nobody.
        if (SEN.COUNTER == 0 && SEN.INVOICENO == h.invoice_no) continue;
        const std::string where =
            SEN.INVOICENO != 0 ? " is sold on invoice " + std::to_string(SEN.INVOICENO) : " is not in stock";
        return abc::refusal("Serial # " + h.serial + " of Stock # " + h.stock_no + where + ": " + doc +
                            " cannot sell it.");
    }
    for (const auto& [key, item] : after.items) {
        if (!item.auction) continue;
        // On hand is already without the units held before, so only the increase must be covered:
        // going from 1 to 3 needs 2 in stock.
        const double more = item.sold - item_of(before, key).sold;
        if (more <= 1e-9) continue;
        const bool found = fetch_item(item.stock_no);
        if (found && !tracked(STO, set)) continue;
        if (!found || STO.AmountInStock + 1e-9 < more)
            return abc::refusal("Auction lot Stock # " + item.stock_no + " is no longer in stock: " + doc +
                                " cannot sell it.");
    }
    for (const auto& [customer, spent] : after.credit_spent) {
        // Spending the same credit as before, or less, passes without a look at the customer.
        if (spent <= cents_of(before.credit_spent, customer)) continue;
        CUS = CustomerRecord{};
        CUS.CustomerNo = customer;
        if (access(FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) != Level::Benign) continue;
        // What the customer holds besides this document: its balance without the document's share.
        const Cents held = std::max<Cents>(0, -(domain::to_cents(CUS.Balance) - cents_of(before.balance, customer)));
        // With a balance of 70 of which this document makes up 100, the rest is -30 and the
        // customer holds 30: spending 40 is refused. A customer who owes on the rest holds 0.
        if (spent > held)
            return abc::refusal("Customer " + customer + " holds a credit of " + rt::CLIP(money_text(held)) + ": " + doc +
                                " cannot spend " + rt::CLIP(money_text(spent)) + " of it.");
    }
    return std::nullopt;
}

// Writes in the order stock, serial numbers, ledger rows, balances, totals. A failure returns at
// once with the earlier writes already made, so the call belongs inside a transaction. Callers
// must pass the effects of the state actually on file as `before`, or the differences are wrong.
Failure post_effects(int32_t invoice_no, const Effects& before, const Effects& after, const SetUpRecord& set,
                    const std::string& doc_customer, bool* over_limit) {
    POSTING_REACHED();
    // Stock: each item by the change of what the document takes of it.
    std::set<std::string> keys;
    // Keys of both states are needed: an item only in `before` gives its units back, one only in
    // `after` is taken anew.
    for (const auto& [k, _] : before.items) keys.insert(k);
    for (const auto& [k, _] : after.items) keys.insert(k);
    for (const auto& key : keys) {
        const Effects::Item& b = item_of(before, key);
        const Effects::Item& a = item_of(after, key);
        // From 3 sold to 5 the change is 2 and on hand falls by 2; with the line removed it is -3
        // and on hand rises by 3.
        const double sold = a.sold - b.sold, back_ordered = a.back_ordered - b.back_ordered;
        const std::string& stock_no = a.stock_no.empty() ? b.stock_no : a.stock_no;
        // The line of an auction lot: a sale's that held it, or a return's that brings it back.
        const std::optional<DescriptionRecord>& lot = b.auction ? b.auction : a.auction;
        // For an item no longer on file that is not a returning auction lot, the change is dropped
        // and the posting goes on.
        if (!fetch_item(stock_no)) {
            // Its last unit took an auction lot away; units coming back make it again.
            if (sold < -1e-9 && lot && !set.DONOTTRACKSTOCK)
                if (auto f = remake_auction_item(*lot, -sold)) return f;
            continue;
        }
        const StockRecord was = STO;
        if (tracked(STO, set)) {
            STO.AmountInStock -= sold;
            // Kept at 0 or above: an item showing 2 back-ordered with a change of -3 ends at 0.
            STO.AmountBackOrdered = std::max(0.0, STO.AmountBackOrdered + back_ordered);
        }
        // Set even when stock is not tracked, and not cleared when the sale is taken back.
        if (a.sold > 0 && !a.auction) STO.SoldCustomerHistory = 1;
        // An auction lot's item is deleted with its last unit, which is why units coming back may
        // find no item and have to make it again. The delete acts on the record fetch_item left in
        // STO.
        if (lot && tracked(STO, set) && sold > 1e-9 && STO.AmountInStock < 1e-9) {
            if (auto f = remove_current(FileId::STOCK)) return f;
            continue;
        }
        // Kits that leave take their components with them (those on hand hold them).
        const bool kit_moved = tracked(STO, set) && sold != 0 && !blank(STO.SPECIALITEM);
        // Skips the write when nothing in the item changed, as when a document is saved with the
        // same quantities.
        if (!(STO == was))
            if (auto f = update(FileId::STOCK)) return f;
        if (kit_moved)
            if (auto f = inventory::components_leave(stock_no, sold)) return f;
    }

    // Serial numbers: those the document no longer holds come back (only while it still holds
    // them: a number a credit memo returned is free already, or sold since), the new ones are sold.
    std::map<std::string, int32_t> in_stock;  // change of each item's count in stock
    for (const auto& [key, h] : before.serials) {
        if (after.serials.count(key)) continue;
        if (!fetch_serial(h) || SEN.INVOICENO != h.invoice_no || SEN.COUNTER != 0) continue;
        SEN.COUNTER = 1;
        SEN.DATESOLD = 0;
        SEN.INVOICENO = 0;
        if (auto f = update(FileId::SERIALNO)) return f;
        ++in_stock[h.stock_no];
    }
    // Numbers held in both states were left alone above and are here too, so moving one between
    // lines of the document writes nothing to it.
    for (const auto& [key, h] : after.serials) {
        if (before.serials.count(key)) continue;
        if (!fetch_serial(h) || SEN.COUNTER != 1) continue;
        SEN.COUNTER = 0;
        SEN.DATESOLD = h.date;
        SEN.INVOICENO = h.invoice_no;
        if (auto f = update(FileId::SERIALNO)) return f;
        // Swapping one number for another of the same item nets to 0.
        --in_stock[h.stock_no];
    }
    for (const auto& [stock_no, change] : in_stock)
        if (auto f = inventory::move_serial_counts(stock_no, 0, change)) return f;

    // Its own ledger rows.
    if (before.charge || after.charge || before.credit || after.credit) {
        // charge() and credit() return pointers into `rows`, so it must outlive both calls to
        // put_row.
        const LedgerRows rows = ledger_rows(invoice_no);
        if (auto f = put_row(rows.charge(), after.charge ? &*after.charge : nullptr)) return f;
        if (auto f = put_row(rows.credit(), after.credit ? &*after.credit : nullptr)) return f;
    }

    // Balances.
    std::map<std::string, double> balances;
    // For one customer going from 100 to 120 this nets to 20. If the document moved to another
    // customer, the first gets -100 and the second +120.
    for (const auto& [c, v] : before.balance) balances[c] -= domain::from_cents(v);
    for (const auto& [c, v] : after.balance) balances[c] += domain::from_cents(v);
    if (auto f = apply_balances(balances, doc_customer, over_limit)) return f;

    // Running totals.
    std::map<int, TotalInvRecord> totals;
    for (const auto& [n, t] : before.totals) {
        domain::add_amounts(totals[n], t, -1);
        totals[n].TOTALITEMS -= t.TOTALITEMS;
    }
    for (const auto& [n, t] : after.totals) {
        domain::add_amounts(totals[n], t, +1);
        totals[n].TOTALITEMS += t.TOTALITEMS;
    }
    return apply_totals(totals);
}

// The first row that fits, or null when the ledger has none. The pointer is good only while this
// LedgerRows lives unchanged.
const FinanceRecord* LedgerRows::charge() const {
    for (const auto& r : rows)
        if (r.CheckInvoice && rt::CLIP(r.DisplayPaymentTerms) != "CREDIT" && r.CreditMemoNo == 0) return &r;
    return nullptr;
}
const FinanceRecord* LedgerRows::credit() const {
    for (const auto& r : rows)
        if (r.CheckInvoice && rt::CLIP(r.DisplayPaymentTerms) == "CREDIT") return &r;
    return nullptr;
}

LedgerRows ledger_rows(int32_t no) {
    LedgerRows out;
    out.rows = rows_of(FileId::FINANCE, FIN, FIN_InvoiceNo_Key, [&] { FIN.InvoiceNo = no; },
                       [&] { return FIN.InvoiceNo == no; });
    return out;
}

// Brings one ledger row to what is wanted: both given updates it, only `current` deletes it, only
// `wanted` inserts it, and neither does nothing.
Failure put_row(const FinanceRecord* current, const FinanceRecord* wanted) {
    POSTING_REACHED();
    // Fetching again makes the row current for the update or delete. If it is gone by now it
    // counts as absent, so a wanted row is inserted instead.
    if (current && !fetch_row(current->RECORDNO)) current = nullptr;
    if (!wanted) return current ? remove_current(FileId::FINANCE) : std::nullopt;
    if (current) {
        FinanceRecord w = *wanted;
        // Takes over the stored number, so the comparison sees only real differences and the
        // update keeps the row's identity.
        w.RECORDNO = current->RECORDNO;
        if (w == *current) return std::nullopt;
        FIN = w;
        return update(FileId::FINANCE);
    }
    FIN = *wanted;
    FIN.RECORDNO = 0;
    return insert(FileId::FINANCE);
}

// Moves each customer's balance by its change; customers not on file are passed over. `over_limit`
// is only ever set to true, so the caller must start it at false.
Failure apply_balances(const std::map<std::string, double>& c, const std::string& doc_customer, bool* over_limit) {
    POSTING_REACHED();
    for (const auto& [no, change] : c) {
        if (no.empty()) continue;
        CUS = CustomerRecord{};
        CUS.CustomerNo = no;
        if (access(FileId::CUSTOMER)->TryFetch(CUS_CustomerNo_Key) != Level::Benign) continue;
        const CustomerRecord before = CUS;
        // Rounding to cents here removes the drift that adding and subtracting doubles may leave.
        domain::move_balance(CUS, domain::to_cents(change));
        if (no == doc_customer) {
            CUS.FinancePresent = 1;
            CUS.InventoryPresent = 1;
        }
        // Tested after the balance moved and before the unchanged customer is skipped, so a save
        // that changes nothing still reports a customer over the limit. A limit of 0 is not
        // tested.
        if (over_limit && no == doc_customer && CUS.CreditLimit > 0 && CUS.CreditLeft <= 0) *over_limit = true;
        if (CUS == before) continue;
        if (auto f = update(FileId::CUSTOMER)) return f;
    }
    return std::nullopt;
}

}  // namespace postings::sales
