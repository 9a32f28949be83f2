#pragma once
// A view: the records of a primary file in a key order (or file order), each with the records
// of joined files fetched through their keys, kept by a filter and limited to a key range.
// Browses, reports and processes walk it with SET/NEXT/PREVIOUS; reading is paged, so a view
// over a million records positions and reads a page without touching the rest.
//
//   View v(FINANCE);
//   v.order(FIN_CustomerNo_Key)
//    .join(INVOICE, INV_InvoiceNo_Key, [] { INV.InvoiceNo = FIN.InvoiceNo; })
//    .filter([] { return FIN.Amount != 0; })
//    .range(1);                    // FIN:CustomerNo equal to the buffer's at SET
//   SET(v);
//   while (NEXT(v), !ERRORCODE()) { ... FIN and INV hold the row ... }
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rt/file/file.h"

namespace rt::file {

class View {
public:
    explicit View(File& primary);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Key order of the primary file (file order when never called). Must be one of its keys.
    View& order(const Key& key);
    // A joined file: prime() sets the joined record's key fields from the other buffers, then
    // the record is read by GET(file, key). An inner join leaves out the rows without a match;
    // an outer one keeps them with the joined buffer cleared.
    View& join(File& file, const Key& key, std::function<void()> prime, bool inner = false);
    // Rows for which keep() is false are skipped; it sees the primary and joined buffers.
    View& filter(std::function<bool()> keep);
    // Range limit: the first `components` components of the order key must equal the values
    // the primary buffer holds at SET (a parent's value, a document number).
    View& range(int components);
    // Range limit between two key values: the order key's first `components` components lie
    // between those of `low` and `high` (records of the primary file's type), both included.
    View& range(int components, const void* low, const void* high);
    // Both at once: the first `equal` components equal the primary buffer's at SET (a
    // customer's rows), the following ones up to `components` lie between those of `low` and
    // `high` (the customer's rows with a credit memo): the index reads only those rows.
    View& range(int equal, int components, const void* low, const void* high);
    // Removes the range limits.
    View& no_range();
    // The fields of the primary file the walk uses (names as declared, without the prefix;
    // the order key's fields are always read). The other fields read blank, and a record read
    // this way is not written back: PUT and DELETE refuse it (33) until it is read whole (GET).
    // For walks that only read many rows; an empty list reads every field again. A name that is
    // no field of the file fails the next SET and every NEXT with 47.
    View& fields(std::vector<std::string> names);

    File& primary() const;
    const Key* order_key() const;

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// From the start of the range (NEXT) or its end (PREVIOUS); range values are taken now.
void SET(View& v);
// From the order key's value in the primary buffer: NEXT reads the first row >= it, PREVIOUS
// the last row <= it (a locator, a browse page by a partial value).
void SET_FROM_BUFFER(View& v);
// From a record's position: NEXT reads that row, PREVIOUS the one before. A row this view read
// lately and that was deleted since is passed over (NEXT reads the one after where it stood);
// another missing record gives 35.
void RESET(View& v, Position pos);
// Read the next/previous row into the buffers; 33 past the end of the range.
void NEXT(View& v);
void PREVIOUS(View& v);
// Position of the primary record of the row last read.
Position POSITION(const View& v);
// Number of rows in the view (reads the range; the filter is applied).
int64_t RECORDS(View& v);

}  // namespace rt::file
