/*
 * Reorders the numbered lines of an invoice or credit memo and closes the gap a deleted line
 * leaves. One set of templates does the work for both documents; a small traits type supplies the
 * file, buffer and key of each. The lines are read into memory in order, then renumbered one
 * record at a time inside a transaction, so a failed step undoes the earlier ones and is reported
 * after the transaction has ended. The order of the steps matters, because each line moves to a
 * number that has just become free. Two further functions work out the same steps on plain
 * numbers, without files or messages.
 */
#include "tables/sales/line_order.h"

#include <string>
#include <vector>

#include "data/dictionary/dictionary.h"
#include "data/managers/managers.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/error.h"
#include "platform/rt/ui/message.h"
#include "postings/sales.h"

namespace tables::sales {

using namespace postings::sales;

using abc::Level;

namespace {

// The lines of one kind of document: the file, its record buffer and how a line is read.
struct InvoiceLines {
    using Record = DescriptionRecord;
    // This text and the next two names serve only the failure message; the access itself goes
    // through the functions below.
    static constexpr const char* kName = "Description, DEC:InvoiceNo_Key";
    static constexpr const char* kDoc = "DEC:InvoiceNo";
    static constexpr const char* kItem = "DEC:ItemNo";
    static abc::FileManager* file() { return data::access(data::FileId::DESCRIPTION); }
    static Record& buffer() { return DEC; }
    static int32_t doc(const Record& r) { return r.InvoiceNo; }
    // Returns a reference, so the templates can set the number through it as well as read it.
    static int32_t& item(Record& r) { return r.ItemNo; }
    static const rt::file::Key& by_record() { return DEC_RecordNo_Key; }
    static std::vector<Record> all(int32_t doc) { return document_lines(doc); }
};

struct CreditLines {
    using Record = CrscriptionRecord;
    static constexpr const char* kName = "CrScription, CRS:CreditMemoNo_Key";
    static constexpr const char* kDoc = "CRS:CreditMemoNo";
    static constexpr const char* kItem = "CRS:ItemNo";
    static abc::FileManager* file() { return data::access(data::FileId::CRSCRIPTION); }
    static Record& buffer() { return CRS; }
    static int32_t doc(const Record& r) { return r.CreditMemoNo; }
    static int32_t& item(Record& r) { return r.ItemNo; }
    static const rt::file::Key& by_record() { return CRS_RecordNo_Key; }
    static std::vector<Record> all(int32_t doc) {
        // The walk reads through CRS, so the caller's record is saved first and restored at the
        // end.
        Record keep = CRS;
        std::vector<Record> out;
        CRS = Record{};
        CRS.CreditMemoNo = doc;
        // With the rest of the record cleared, the position is ahead of the memo's first line. The
        // walk ends at another memo's line or when a read fails. The file must already be open.
        rt::file::SET(CRS_CreditMemoNo_Key, CRS_CreditMemoNo_Key);
        while (file()->TryNext() == Level::Benign && CRS.CreditMemoNo == doc) out.push_back(CRS);
        CRS = keep;
        return out;
    }
};

template <class L>
struct SwapFailure {
    // `stage` names the step that failed and `text` holds the error as it stood then, since later
    // file calls may replace it.
    std::string stage, text;
    int32_t doc_no = 0, item_no = 0;
    void report() const {
        rt::MESSAGE("Record swap error: \r" + text + "\r" + L::kName + "\rKey Field " + L::kDoc + " = " +
                        std::to_string(doc_no) + "\rKey Field " + L::kItem + " = " + std::to_string(item_no) +
                        "\rSection = " + stage + "\r",
                    "Error!");
    }
};

// Gives the stored line its new number; false leaves the failure in `out`.
template <class L>
bool renumber(const typename L::Record& line, int32_t number, const char* stage, SwapFailure<L>& out) {
    // The stored record is read again by its record number and only the line number is changed, so
    // the other fields are written back as they are in the file, not as they were when the list
    // was read.
    auto& buf = L::buffer();
    buf = typename L::Record{};
    buf.RECORDNO = line.RECORDNO;
    if (L::file()->TryFetch(L::by_record()) == Level::Benign) {
        L::item(buf) = number;
        if (L::file()->TryUpdate() == Level::Benign) return true;
    }
    // `item` needs a record it could change, and `line` is const, hence the copy.
    typename L::Record copy = line;
    out = {stage, rt::ERROR(), L::doc(line), L::item(copy)};
    return false;
}

// Runs the renumbering in one transaction on the lines' file; the failure is shown once it ended.
template <class L, class F>
bool grouped(F body) {
    SwapFailure<L> failure;
    bool ok = false;
    {
        abc::Transaction tx(nullptr, {&L::file()->file()});
        if (!tx) {
            // No line is involved when the transaction itself fails to begin or commit, so both
            // numbers are 0.
            failure = {"Begin", rt::ERROR(), 0, 0};
        } else if (body(failure)) {
            ok = tx.commit();
            if (!ok) failure = {"Commit", rt::ERROR(), 0, 0};
        }
    }
    if (!ok) failure.report();
    return ok;
}

// Returns the line's new number, or 0 when nothing moved: the line was not found, it already stood
// at that end, or the renumbering failed.
template <class L>
int32_t move_line_of(int32_t doc_no, int32_t item_no, LineMove direction) {
    using R = typename L::Record;
    const bool opened = L::file()->Open() == Level::Benign;
    std::vector<R> all = L::all(doc_no);
    int32_t moved_to = 0;
    // The size stands for "not found"; both later blocks test for it before they index the list.
    size_t from = all.size();
    for (size_t i = 0; i < all.size(); ++i)
        if (L::item(all[i]) == item_no) from = i;
    size_t to = from;
    if (from < all.size()) {
        switch (direction) {
        case LineMove::Up: to = from > 0 ? from - 1 : from; break;
        case LineMove::Top: to = 0; break;
        case LineMove::Down: to = from + 1 < all.size() ? from + 1 : from; break;
        case LineMove::Bottom: to = all.size() - 1; break;
        }
    }
    if (from < all.size() && to != from) {
        // The moved line is parked after the last line while the others shift into its place.
        const int32_t park = L::item(all.back()) + 1;
        bool ok = grouped<L>([&](SwapFailure<L>& f) {
            if (!renumber<L>(all[from], park, "Put Swap Out", f)) return false;
            if (to < from) {
                // Starts next to the vacated place and works back to `to`. The decrement sits in
                // the test, so the unsigned index also ends properly at 0.
                for (size_t k = from; k-- > to;)
                    if (!renumber<L>(all[k], L::item(all[k + 1]), "Shift Stage", f)) return false;
            } else {
                // The mirror case: moving 1 of 1, 2, 3 to the bottom parks it at 4, then 2 becomes
                // 1, 3 becomes 2 and 4 becomes 3.
                for (size_t k = from + 1; k <= to; ++k)
                    if (!renumber<L>(all[k], L::item(all[k - 1]), "Shift Stage", f)) return false;
            }
            // The record is found by its record number; the parked number in this copy only makes
            // a failure message show where the line stood.
            R parked = all[from];
            L::item(parked) = park;
            return renumber<L>(parked, L::item(all[to]), "Final Move", f);
        });
        // `all` still holds the numbers from before the move, so this is the number of the place
        // the line went to.
        if (ok) moved_to = L::item(all[to]);
    }
    // The buffer holds the moved line (or the line as it was).
    if (from < all.size()) {
        auto& buf = L::buffer();
        buf = R{};
        buf.RECORDNO = all[from].RECORDNO;
        // Read after the transaction has ended, so the buffer shows what was really kept, and
        // before the file is closed.
        L::file()->TryFetch(L::by_record());
    }
    if (opened) L::file()->Close();
    return moved_to;
}

template <class L>
bool close_gap_of(int32_t doc_no, int32_t deleted_item) {
    const bool opened = L::file()->Open() == Level::Benign;
    auto all = L::all(doc_no);
    bool ok = grouped<L>([&](SwapFailure<L>& f) {
        int32_t next = deleted_item;
        for (auto& l : all) {
            if (L::item(l) <= deleted_item) continue;
            if (L::item(l) != next && !renumber<L>(l, next, "Put Upd Seq", f)) return false;
            ++next;
        }
        return true;
    });
    if (opened) L::file()->Close();
    return ok;
}

}  // namespace

int32_t move_document_line(int32_t invoice_no, int32_t item_no, LineMove direction) {
    return move_line_of<InvoiceLines>(invoice_no, item_no, direction);
}

bool close_line_gap(int32_t invoice_no, int32_t deleted_item) { return close_gap_of<InvoiceLines>(invoice_no, deleted_item); }

int32_t move_credit_memo_line(int32_t memo_no, int32_t item_no, LineMove direction) {
    return move_line_of<CreditLines>(memo_no, item_no, direction);
}

bool close_credit_line_gap(int32_t memo_no, int32_t deleted_item) { return close_gap_of<CreditLines>(memo_no, deleted_item); }

}  // namespace tables::sales

namespace tables::sales {

// The steps of move_line_of as pairs of old and new number, to be applied in the order given.
// `numbers` must be ascending, since the parking place is the last one plus 1. Moving 3 up in 1,
// 2, 3 gives 3 to 4, 2 to 3, 4 to 2. The two functions must be changed together.
std::vector<Renumber> move_plan(const std::vector<int32_t>& numbers, int32_t item_no, LineMove direction) {
    std::vector<Renumber> plan;
    size_t from = numbers.size();
    for (size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == item_no) from = i;
    // Also covers an empty list, so `back()` below is reached only with at least one number.
    if (from == numbers.size()) return plan;
    size_t to = from;
    switch (direction) {
    case LineMove::Up: to = from > 0 ? from - 1 : from; break;
    case LineMove::Top: to = 0; break;
    case LineMove::Down: to = from + 1 < numbers.size() ? from + 1 : from; break;
    case LineMove::Bottom: to = numbers.size() - 1; break;
    }
    if (to == from) return plan;
    const int32_t park = numbers.back() + 1;
    plan.push_back({numbers[from], park});
    if (to < from) {
        for (size_t k = from; k-- > to;) plan.push_back({numbers[k], numbers[k + 1]});
    } else {
        for (size_t k = from + 1; k <= to; ++k) plan.push_back({numbers[k], numbers[k - 1]});
    }
    plan.push_back({park, numbers[to]});
    return plan;
}

// The counterpart of close_gap_of. For 1, 3, 4, 6 with 2 deleted the plan is 3 to 2, 4 to 3, 6 to
// 4, so older gaps further on are closed too.
std::vector<Renumber> gap_plan(const std::vector<int32_t>& numbers, int32_t deleted_item) {
    std::vector<Renumber> plan;
    int32_t next = deleted_item;
    for (int32_t n : numbers) {
        if (n <= deleted_item) continue;
        if (n != next) plan.push_back({n, next});
        // Advances even when no step was needed, because the line holds that number already.
        ++next;
    }
    return plan;
}

}  // namespace tables::sales
