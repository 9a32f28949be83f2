/*
 * Looks up paper sizes by number in a fixed table, converting metric sizes to thousandths of an
 * inch at compile time. Both lookups scan the table from the top.
 */
#include "platform/rt/print/paper.h"

#include <cmath>

namespace rt::print {
namespace {

// Rounds to the nearest thousandth for positive sizes: 210 mm is 8267.7 and becomes 8268, 297 mm
// becomes 11693.
constexpr int mm(double v) { return int(v * 1000.0 / 25.4 + 0.5); }

// Letter must stay the first entry, since paper_size falls back on it by position.
const PaperSize kPapers[] = {
    {1, "Letter", 8500, 11000},
    {2, "Letter Small", 8500, 11000},
    {3, "Tabloid", 11000, 17000},
    {4, "Ledger", 17000, 11000},
    {5, "Legal", 8500, 14000},
    {6, "Statement", 5500, 8500},
    {7, "Executive", 7250, 10500},
    {8, "A3", mm(297), mm(420)},
    {9, "A4", mm(210), mm(297)},
    {10, "A4 Small", mm(210), mm(297)},
    {11, "A5", mm(148), mm(210)},
    {12, "B4", mm(250), mm(354)},
    {13, "B5", mm(182), mm(257)},
    {14, "Folio", 8500, 13000},
    {19, "Envelope #9", 3875, 8875},
    {20, "Envelope #10", 4125, 9500},
    {21, "Envelope #11", 4500, 10375},
    {22, "Envelope #12", 4750, 11000},
    {23, "Envelope #14", 5000, 11500},
    {27, "Envelope DL", mm(110), mm(220)},
    {28, "Envelope C5", mm(162), mm(229)},
    {29, "Envelope C3", mm(324), mm(458)},
    {30, "Envelope C4", mm(229), mm(324)},
    {31, "Envelope C6", mm(114), mm(162)},
    {37, "Envelope Monarch", 3875, 7500},
    {39, "US Std Fanfold", 14875, 11000},
    {40, "German Std Fanfold", 8500, 12000},
    {41, "German Legal Fanfold", 8500, 13000},
};

}  // namespace

bool paper_known(int code) {
    for (auto& p : kPapers)
        if (p.code == code) return true;
    return false;
}

// An unknown number such as 15 returns the entry with code 1, so ask paper_known to tell the two
// apart.
PaperSize paper_size(int code) {
    for (auto& p : kPapers)
        if (p.code == code) return p;
    return kPapers[0];
}

}  // namespace rt::print
