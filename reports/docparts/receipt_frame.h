#pragma once
// The till receipt of one document of a kind, printed at once on the receipt printer: the
// document's number, date and sales ID, a line a row (stock number, quantity, amount) and its
// totals as stored, through fixed pictures. A kind declares its fields, its totals and where
// they come from; the frame does the rest.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rt/procedures.h"
#include "reports/docparts/document_frame.h"

namespace reports::docparts {

struct ReceiptField {
    const char* name;
    pr::Value (*source)();
};
struct ReceiptTotal {
    const char* caption;       // "Total Due:"
    const char* caption_name;  // its control
    const char* value_name;
    const char* picture;
    int y;
};
struct ReceiptDecl {
    const DocumentDecl& document;  // its files, keys and buffers; a line's stock number and quantity
    std::vector<std::string> files;
    ReceiptField number, date, salesman, amount;
    const char* date_picture;
    const char* quantity_picture;
    int caption_x, caption_w;
    std::vector<ReceiptTotal> totals;
    std::vector<double> (*figures)();  // the totals' amounts, in their order
    bool empty_document_prints;        // a document without lines prints its header and totals
};

// Prints the receipt of the kind's handed document (GLO.INVOICENO ...) on this thread.
void run_receipt(const ReceiptDecl& decl);

// Defines the exported receipt procedure `name` on `decl` and registers it by `kind`'s name.
#define DOC_RECEIPT(name, kind, decl)                                      \
    void name() { ::reports::docparts::run_receipt(decl); }                \
    [[maybe_unused]] static const bool name##_registered =                 \
        ::rt::register_procedure({(kind).procedures.receipt, "", "", name})

}  // namespace reports::docparts
