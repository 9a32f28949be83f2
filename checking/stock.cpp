#include "checking/stock.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "data/dictionary/totals.h"
#include "platform/rt/strings.h"

namespace checking {

namespace {

std::string key(const std::string& s) { return rt::UPPER(rt::CLIP(s)); }
std::string units(double v) {
    char b[48];
    std::snprintf(b, sizeof b, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
    return b;
}
bool sells_stock(const DescriptionRecord& l, const SetUpRecord& set) {
    return !l.LABORBUTTON && !rt::blank(l.StockNo) && !rt::equal_nocase(rt::CLIP(l.StockNo), rt::CLIP(set.LABORCHARGESTRING));
}

// What the stored movements make of one item's on hand.
struct Moves {
    double received = 0, sold = 0, returned = 0, in_kits = 0;
    std::vector<std::string> kits;  // the kits on hand holding it
};

}  // namespace

void check_stock_items(const Folder& f, std::vector<std::string>& out) {
    int32_t items = 0;
    for (const auto& s : f.stock) items += !rt::CLIP(s.StockNo).empty();
    for (const auto& t : f.totals)
        if (t.RECORDNO == totals::StockCount && t.TOTALITEMS != items)
            out.push_back("running total " + std::to_string(totals::StockCount) + ": counts " +
                          std::to_string(t.TOTALITEMS) + " stock items, the stock file holds " + std::to_string(items));
}

void check_on_hand(const Folder& f, std::vector<std::string>& out) {
    if (f.setup.DONOTTRACKSTOCK) return;
    std::map<std::string, Moves> moves;
    for (const auto& r : f.receipts)
        // The stock form's own rows bring what they received; an order's what its postings brought.
        moves[key(r.StockNo)].received += r.PORDERNO == 0 ? r.AMOUNTRECEIVED : r.RECEIVEDTOTAL;
    std::map<int32_t, const InvoiceRecord*> invoices;
    for (const auto& d : f.invoices) invoices[d.InvoiceNo] = &d;
    for (const auto& l : f.lines) {
        auto d = invoices.find(l.InvoiceNo);
        if (d == invoices.end() || d->second->Quotes || d->second->VoidInvoice) continue;
        // A delivery's line naming the line that charged its units holds none: that line holds them.
        if (l.BACKORDERLINE != 0 || !sells_stock(l, f.setup)) continue;
        moves[key(l.StockNo)].sold += l.QUANTITY + l.BACKORDERDELIVERED;
    }
    std::map<int32_t, const CreditRecord*> memos;
    for (const auto& m : f.memos) memos[m.CreditMemoNo] = &m;
    for (const auto& l : f.memo_lines) {
        auto m = memos.find(l.CreditMemoNo);
        if (!l.ADDITEMTOSTOCK || rt::blank(l.STOCKNO) || (m != memos.end() && m->second->VoidCreditMemo)) continue;
        moves[key(l.STOCKNO)].returned += l.QUANTITY;
    }
    // The kits on hand hold their components: kits x the row's amount.
    std::map<std::string, const StockRecord*> kits;
    for (const auto& s : f.stock)
        if (!rt::blank(s.SPECIALITEM) && s.AmountInStock != 0) kits[key(s.StockNo)] = &s;
    for (const auto& r : f.kits) {
        auto k = kits.find(key(r.STOCKNO));
        if (k == kits.end() || rt::blank(r.STOCKNO1) || key(r.STOCKNO1) == k->first) continue;
        Moves& m = moves[key(r.STOCKNO1)];
        m.in_kits += k->second->AmountInStock * r.AMOUNT;
        if (m.kits.empty() || m.kits.back() != rt::CLIP(k->second->StockNo)) m.kits.push_back(rt::CLIP(k->second->StockNo));
    }
    for (const auto& s : f.stock) {
        // An item stored before its opening figure was kept, one not tracked, and one whose on hand
        // is its serial numbers in stock (held to them) are not held to movements.
        if (s.OpeningKept != 1 || s.DoNotTrackStock || s.SerialNoHistory == 1 || rt::blank(s.StockNo)) continue;
        const Moves& m = moves[key(s.StockNo)];
        const double want = s.OpeningAmount + m.received - m.sold + m.returned - m.in_kits;
        if (std::fabs(want - s.AmountInStock) < 1e-6) continue;
        std::string line = "stock " + rt::CLIP(s.StockNo) + ": on hand " + units(s.AmountInStock) +
                           ", its movements make " + units(want) + " (opening " + units(s.OpeningAmount) +
                           ", received " + units(m.received) + ", sold " + units(m.sold) + ", returned " +
                           units(m.returned);
        if (!m.kits.empty()) {
            line += ", held by the kits on hand " + units(m.in_kits) + ":";
            for (size_t i = 0; i < m.kits.size(); ++i) line += (i ? ", " : " ") + m.kits[i];
        }
        out.push_back(line + ")");
    }
}

}  // namespace checking
