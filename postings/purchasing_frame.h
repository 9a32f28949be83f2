#pragma once
// What the order postings' files share (purchasing.cpp: the order and its lines;
// purchasing_receiving.cpp: its receipt rows received; purchasing_payments.cpp: its payments):
// the files a posting opens, its frame, and the reads of an order and its rows.
#include <iterator>
#include <vector>

#include "postings/posting.h"
#include "postings/purchasing.h"

namespace postings::purchasing::frame {

using data::FileId;

// Every file the postings open; a transaction holds at most eleven, so each enrols its share.
inline const FileId kWritten[] = {FileId::PURORDER, FileId::PURDESCRIPTION, FileId::STSTREND, FileId::VENFIN,
                                  FileId::VENDOR,   FileId::ACCOUNT,        FileId::STOCK,    FileId::TOTALINV,
                                  FileId::INVOICE,  FileId::DESCRIPTION,    FileId::SERIALNO, FileId::FINANCE,
                                  FileId::CUSTOMER};
// What an order, its lines, receipts and payments write.
inline const std::vector<FileId> kOrder = {FileId::PURORDER, FileId::PURDESCRIPTION, FileId::STSTREND, FileId::VENFIN,
                                           FileId::VENDOR,   FileId::ACCOUNT,        FileId::STOCK,    FileId::TOTALINV};

// The buffers a posting works in, given back to the caller as they were.
inline auto kept_buffers() { return abc::KeptBuffers{PUR, PUD, STS, VEF, VEN, ACC, STO, TOT, INV, DEC, CUS, SET}; }

// One order posting: every file the postings use open (`ids` enrolled in the transaction), the
// setup read once, `body(setup)` in one transaction.
template <class F>
Failure in_transaction(F body, const std::vector<FileId>& ids = kOrder) {
    Posting posting(ids, FileId::PURORDER, {std::begin(kWritten), std::end(kWritten)});
    return posting.run_with_setup(body);
}

// The order into `out` (and PUR); false when there is none. The posting's files open.
bool fetch_order(int32_t order_no, PurOrderRecord& out);

// The order's received-stock rows.
std::vector<StstrendRecord> receipt_rows(int32_t order_no);

// A received-stock row of the order line `l` for `units` still due (none received yet).
StstrendRecord receipt_row_of(const PurDescriptionRecord& l, int32_t order_no, double units);

}  // namespace postings::purchasing::frame
