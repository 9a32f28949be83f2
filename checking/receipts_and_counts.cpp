/*
 * Holds purchase orders' received-stock rows against their lines, and two stored counts against
 * the number of records read. Both checks work on a Folder already in memory and append a line to
 * `out` for each difference. The receipts check first sums lines and rows per order and stock
 * number, then compares the sums, so how an item is split over lines does not matter.
 */
#include "checking/receipts_and_counts.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "data/dictionary/totals.h"
#include "platform/rt/strings.h"

namespace checking {

namespace {

// Lines and rows must both pass through this, so that "ab1 " and "AB1" fall under one item.
std::string key(const std::string& s) { return rt::UPPER(rt::CLIP(s)); }
std::string no(int32_t n) { return std::to_string(n); }
std::string units(double v) {
    char b[48];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}
bool posted(const StstrendRecord& r) { return rt::CLIP(r.UPDATED) == "U"; }

}  // namespace

void check_receipts(const Folder& f, std::vector<std::string>& out) {
    std::map<int32_t, const PurOrderRecord*> orders;
    for (const auto& o : f.orders) orders[o.POrderNo] = &o;
    using Line = std::pair<int32_t, std::string>;  // order, stock number
    std::map<Line, double> ordered;
    // An item on two lines of 3 and 2 is ordered 5 times in all.
    for (const auto& l : f.order_lines) ordered[{l.PurOrderNo, key(l.StockNo)}] += l.QUANTITY;
    struct Rows {
        double due = 0;
        bool touched = false;  // posted once, or an amount entered on it
    };
    std::map<Line, Rows> rows;
    for (const auto& r : f.receipts) {
        if (r.PORDERNO == 0) continue;  // the stock form's own receipt
        auto o = orders.find(r.PORDERNO);
        if (o == orders.end()) continue;  // check_documents names it
        if (posted(r) && o->second->DateRecveived == 0)
            out.push_back("purchase order " + no(r.PORDERNO) + ": received-stock row " + no(r.RECORDNO) +
                          " is posted, the order has no received date");
        Rows& x = rows[{r.PORDERNO, key(r.StockNo)}];
        x.due += r.AMOUNTDUE;
        // One touched row marks the whole item, which from then on may owe less than ordered.
        x.touched = x.touched || posted(r) || r.DATERECEIVED != 0;
    }
    for (const auto& [k, x] : rows) {
        auto it = ordered.find(k);
        if (it == ordered.end()) continue;  // rows without lines: check_stock counts them
        const std::string name = "purchase order " + no(k.first) + " (" + k.second + "): ";
        // With 5 ordered, rows owing 6 are reported in any case; rows owing 3 only if none was
        // touched. The small margin absorbs rounding in sums of doubles.
        if (x.due > it->second + 1e-6)
            out.push_back(name + "its received-stock rows owe " + units(x.due) + ", its lines order " +
                          units(it->second));
        else if (!x.touched && std::fabs(x.due - it->second) > 1e-6)
            out.push_back(name + "nothing received, its received-stock rows owe " + units(x.due) +
                          ", its lines order " + units(it->second));
    }
}

void check_counts(const Folder& f, std::vector<std::string>& out) {
    const std::pair<int, std::pair<size_t, const char*>> counted[] = {
        {totals::CustomerCount, {f.customers.size(), "its customers"}},
        {totals::VendorCount, {f.vendors.size(), "its vendors"}},
    };
    // Goes by the totals on file, so a total with no record is not reported here.
    for (const auto& t : f.totals)
        for (const auto& [record, what] : counted)
            if (t.RECORDNO == record && t.TOTALITEMS != int32_t(what.first))
                out.push_back("running total " + no(record) + ": counts " + no(t.TOTALITEMS) + ", " + what.second +
                              " " + no(int32_t(what.first)));
}

}  // namespace checking
