#pragma once
// The order of a document's lines: the line number (DEC.ItemNo, the second component of
// DEC_InvoiceNo_Key) moved up one place, to the top, down one place or to the bottom, and the
// numbers after a deleted line closed up. Each move is one transaction on DESCRIPTION: either
// every line has its new number or none has; a failure is reported after the roll-back.
#include <cstdint>
#include <vector>

#include "tables/frame/document_parts.h"

namespace tables::sales {

using LineMove = tables::LineMove;

// Moves line `item_no` of the document. Returns the line's new number, or 0 when nothing moved
// (the edge of the document, a single line, an unknown line, or a failure, already reported).
// The thread's DEC buffer is left holding the moved line.
int32_t move_document_line(int32_t invoice_no, int32_t item_no, LineMove direction);

// Gives the lines after the deleted line `deleted_item` the numbers from `deleted_item` on.
// Returns false after a reported failure (nothing was renumbered).
bool close_line_gap(int32_t invoice_no, int32_t deleted_item);

// The same for the lines of a credit memo (CRS.ItemNo within CRS_CreditMemoNo_Key); the
// thread's CRS buffer is left holding the moved line.
int32_t move_credit_memo_line(int32_t memo_no, int32_t item_no, LineMove direction);
bool close_credit_line_gap(int32_t memo_no, int32_t deleted_item);

}  // namespace tables::sales

namespace tables::sales {

// The same ordering for the lines of any document file: given the line numbers of a document in
// line order, the renumbering steps of a move (the moved line first parked after the last line,
// then the others shifted, then the moved line into its place) or of closing a deleted line's
// gap. Each step gives the line numbered `from` the number `to`; empty when nothing moves.
struct Renumber {
    int32_t from = 0, to = 0;
};
std::vector<Renumber> move_plan(const std::vector<int32_t>& numbers, int32_t item_no, LineMove direction);
std::vector<Renumber> gap_plan(const std::vector<int32_t>& numbers, int32_t deleted_item);

}  // namespace tables::sales
