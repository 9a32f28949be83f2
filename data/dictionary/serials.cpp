/*
 * Turns the serial numbers of a document line into its two stored fields and back, and fills in
 * data that files of older versions lack. Reading goes through held_by and writing through
 * hold_in, one pair of routines serving both invoice and memo lines. The line upgrades parse the
 * printed description, pass the result through the same hold_in and add to counters shared by the
 * process; the stock upgrade counts serial number records per item instead. Upgrades work in the
 * record buffer of the file they are given, gather positions before they write, and put the buffer
 * back once the walk has started.
 */
#include "data/dictionary/serials.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <utility>

#include "data/dictionary/dictionary.h"
#include "platform/rt/error.h"
#include "platform/rt/strings.h"

namespace data::serials {

namespace {

// Joins and splits the list in SERIALNOS, which is why hold_in refuses a number that contains it:
// such a number would come back as two.
constexpr char kSeparator = '\n';

// Raised only after a whole file has been upgraded, so a failed run adds nothing. They are atomic
// so that upgrades on different threads can add to them without a lock.
std::atomic<long> g_invoice_lines{0}, g_memo_lines{0};

// Splits the list at line breaks and drops blank pieces, so "A1\n\nB2" gives A1 and B2, and an
// empty list gives nothing.
std::vector<std::string> decoded(const std::string& list) {
    std::vector<std::string> out;
    size_t at = 0;
    // The test admits at == size, where substr still yields an empty piece. After the last piece
    // at becomes size + 1, which ends the loop.
    while (at <= list.size()) {
        size_t end = list.find(kSeparator, at);
        if (end == std::string::npos) end = list.size();
        std::string no = rt::CLIP(list.substr(at, end - at));
        if (!no.empty()) out.push_back(no);
        at = end + 1;
    }
    return out;
}

// SERIALNOS counts only while SERIALNO holds the marker text. With any other SERIALNO the list is
// ignored, even if it still has text in it.
std::vector<std::string> held_by(const std::string& serialno, const std::string& serialnos) {
    const std::string one = rt::CLIP(serialno);
    if (one.empty()) return {};
    if (one == kSeeDescription) return decoded(serialnos);
    return {one};
}

// Checks everything before it touches the line, so each false return leaves both fields as they
// were. Blank numbers are dropped first, and what remains decides the form: none or one goes into
// SERIALNO with SERIALNOS emptied, while several put the marker in SERIALNO and the list in
// SERIALNOS. For example A1, blank, B2 is stored as "A1\nB2", which takes 5 characters.
template <class L>
bool hold_in(L& line, const std::vector<std::string>& numbers) {
    std::vector<std::string> clipped;
    for (const auto& n : numbers) {
        std::string c = rt::CLIP(n);
        if (c.empty()) continue;
        if (c.find(kSeparator) != std::string::npos || c.find('\r') != std::string::npos) return false;
        clipped.push_back(c);
    }
    if (clipped.size() <= 1) {
        // A single number may have at most 30 characters. Numbers in a list have no limit of their
        // own, only the one on the whole list.
        if (!clipped.empty() && rt::LEN(clipped.front()) > 30) return false;
        line.SERIALNO = clipped.empty() ? std::string() : clipped.front();
        line.SERIALNOS.clear();
        return true;
    }
    std::string list;
    for (const auto& c : clipped) {
        if (!list.empty()) list += kSeparator;
        list += c;
    }
    // The separators count towards the width too: n numbers need n - 1 characters more than their
    // own lengths.
    if (rt::LEN(list) > capacity()) return false;
    line.SERIALNO = kSeeDescription;
    line.SERIALNOS = list;
    return true;
}

// Upgrade of a line file from before SERIALNOS: each line listing several numbers gets them
// from its description, once.
template <class R>
bool fill_from_descriptions(rt::file::File& f, std::atomic<long>& counter) {
    // The record buffer belongs to the file and its other users, so its contents are copied here
    // and restored on success and failure alike.
    R* buffer = static_cast<R*>(f.record());
    const R kept = *buffer;
    // New lists are kept with their positions and written in a second pass, so that no PUT happens
    // while NEXT is still walking the file.
    std::vector<std::pair<rt::file::Position, std::string>> fills;
    rt::file::SET(f);
    while (rt::file::NEXT(f), rt::ERRORCODE() == 0) {
        // Lines that already have a list are skipped, so a run repeated after a failure continues
        // with those still empty and doesn't overwrite numbers stored since.
        if (rt::CLIP(buffer->SERIALNO) != kSeeDescription || !buffer->SERIALNOS.empty()) continue;
        // Tried on a copy, because hold_in would otherwise change the buffer. A list that doesn't
        // fit leaves its line as it is and doesn't fail the upgrade.
        R filled = *buffer;
        if (!hold_in(filled, listed_in_description(buffer->DESCRIPTION))) continue;
        if (rt::CLIP(filled.SERIALNO) != kSeeDescription) continue;  // one number or none: nothing to keep
        fills.emplace_back(rt::file::POSITION(f), filled.SERIALNOS);
    }
    // NEXT ends the walk with an error in any case. Only RecordNotAvailable means the end of the
    // file was reached; another code means lines may have been missed, and then nothing is
    // written.
    bool ok = rt::ERRORCODE() == rt::err::RecordNotAvailable;
    for (size_t i = 0; ok && i < fills.size(); ++i) {
        // Reads the full record again, so that PUT changes SERIALNOS and writes the other fields
        // back as they stand in the file.
        rt::file::GET(f, fills[i].first);
        ok = rt::ERRORCODE() == 0;
        if (!ok) break;
        buffer->SERIALNOS = fills[i].second;
        rt::file::PUT(f);
        ok = rt::ERRORCODE() == 0;
    }
    *buffer = kept;
    if (ok) {
        // Clearing the error also removes the RecordNotAvailable left by the walk when there was
        // nothing to fill. On failure the code stays set for the caller.
        counter += long(fills.size());
        rt::CLEARERROR();
    }
    return ok;
}

}  // namespace

// Looked up in the field table at the first call and kept. Both kinds of line are measured against
// the width in DescriptionRecord, so the two SERIALNOS fields must stay equally wide. Without such
// a field the result is 0 and hold_in refuses every list of several numbers.
int capacity() {
    static const int width = [] {
        for (const auto& f : DescriptionRecord::rt_fields())
            if (std::string_view(f.name) == "SERIALNOS") return f.width;
        return 0;
    }();
    return width;
}

std::vector<std::string> held(const DescriptionRecord& line) { return held_by(line.SERIALNO, line.SERIALNOS); }
std::vector<std::string> held(const CrscriptionRecord& line) { return held_by(line.SERIALNO, line.SERIALNOS); }

bool hold(DescriptionRecord& line, const std::vector<std::string>& numbers) { return hold_in(line, numbers); }
bool hold(CrscriptionRecord& line, const std::vector<std::string>& numbers) { return hold_in(line, numbers); }

// Reads from behind the first heading up to a full stop: "Serial #(s): A1, B2. Tested" gives A1
// and B2, and the rest is ignored.
std::vector<std::string> listed_in_description(const std::string& description) {
    std::string text = rt::CLIP(description);
    size_t at = text.find(kHeading);
    // Without the heading, reading starts at 12, which is also the heading's length. A text no
    // longer than that gives no numbers.
    size_t i = at == std::string::npos ? 12 : at + std::string(kHeading).size();
    std::vector<std::string> out;
    std::string cur;
    // Ends the current number: blanks around it go, an empty one is dropped, and a longer one is
    // cut to 30 bytes.
    auto flush = [&] {
        std::string t = rt::trim(cur);
        if (!t.empty()) out.push_back(t.substr(0, 30));
        cur.clear();
    };
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == ',') {
            flush();
        } else if (c == '.') {
            flush();
            return out;
        } else {
            cur += c;
        }
    }
    flush();  // the last number stands without a full stop as well
    return out;
}

// The counters are loaded one after the other, so during a running upgrade the pair need not
// belong to the same moment.
ReadBack read_back() { return {g_invoice_lines.load(), g_memo_lines.load()}; }

bool upgrade_invoice_lines(rt::file::File& f, int stored_version) {
    if (stored_version >= 101) return true;
    return fill_from_descriptions<DescriptionRecord>(f, g_invoice_lines);
}

bool upgrade_memo_lines(rt::file::File& f, int stored_version) {
    if (stored_version >= 59) return true;
    return fill_from_descriptions<CrscriptionRecord>(f, g_memo_lines);
}

// Counts first and writes afterwards: SERIALNO is read completely before the first stock record is
// touched. Each item then gets SerialNoCounted 1 and its two counts, including items without
// serial numbers, for which 0 is a known result.
bool upgrade_stock(rt::file::File& f, int stored_version) {
    if (stored_version >= 98) return true;
    // The serial numbers by item, read in one pass of the file beside this one (wherever this
    // one is being upgraded; a folder without it has none). One held by another program (convert
    // holds every file to itself) leaves the items keeping no count: they are counted when first
    // needed, or by that program.
    std::map<std::string, std::pair<int32_t, int32_t>> counts;
    {
        SerialNoRecord record{};
        rt::file::File serials(SERIALNO_DECL, &record);
        const std::string declared = SERIALNO_DECL.path;
        // Takes the bare file name from the declared path and puts it in the folder of the open
        // stock file, so a stock file opened elsewhere is counted from its own neighbour. If the
        // declaration has no folder, find_last_of gives npos, npos + 1 is 0, and the whole name is
        // used.
        serials.set_name((std::filesystem::path(f.open_path()).parent_path() /
                          declared.substr(declared.find_last_of("\\/") + 1))
                             .string());
        if (rt::file::EXISTS(serials)) {
            rt::file::OPEN(serials, rt::file::mode::ReadOnly | rt::file::mode::DenyNone);
            if (rt::ERRORCODE()) {
                rt::CLEARERROR();
                return true;
            }
            rt::file::SET(serials);
            while (rt::file::NEXT(serials), rt::ERRORCODE() == 0) {
                // The key is clipped and upper-cased here and in the lookup below, so differences
                // in case or trailing blanks don't separate an item from its numbers.
                auto& c = counts[rt::UPPER(rt::CLIP(record.STOCKNO))];
                ++c.first;
                // The comparison adds 1 or 0. Three records of one item, two of them with COUNTER
                // 1, give the pair 3 and 2.
                c.second += record.COUNTER == 1;
            }
            const bool read = rt::ERRORCODE() == rt::err::RecordNotAvailable;
            rt::file::CLOSE(serials);
            // A count broken off halfway would be stored as final, so the upgrade fails here,
            // before any item is marked as counted.
            if (!read) return false;
        }
    }
    auto* buffer = static_cast<StockRecord*>(f.record());
    const StockRecord kept = *buffer;
    std::vector<rt::file::Position> items;
    rt::file::SET(f);
    while (rt::file::NEXT(f), rt::ERRORCODE() == 0) items.push_back(rt::file::POSITION(f));
    bool ok = rt::ERRORCODE() == rt::err::RecordNotAvailable;
    for (size_t i = 0; ok && i < items.size(); ++i) {
        rt::file::GET(f, items[i]);
        if (!(ok = rt::ERRORCODE() == 0)) break;
        const auto it = counts.find(rt::UPPER(rt::CLIP(buffer->StockNo)));
        buffer->SerialNoCounted = 1;
        buffer->SerialNoCount = it == counts.end() ? 0 : it->second.first;
        buffer->SerialNoInStock = it == counts.end() ? 0 : it->second.second;
        rt::file::PUT(f);
        ok = rt::ERRORCODE() == 0;
    }
    *buffer = kept;
    if (ok) rt::CLEARERROR();
    return ok;
}

}  // namespace data::serials
