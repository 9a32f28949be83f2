/*
 * Holds the constant descriptions of the three document kinds, finds one by its id and builds PDF
 * file names from a kind's prefix. The descriptions contain member pointers rather than values, so
 * a caller applies them to its own GlobalVars or SetRepRecord to reach the number or the copies
 * setting.
 */
#include "data/documents/kinds.h"

#include <cstdio>

#include "data/tags/tag_files.h"

namespace data {

// The values are matched to DocumentKind by position alone. Many neighbours are plain strings, so
// two swapped entries would still compile; a new member needs its value at the same place in all
// three kinds.
const DocumentKind kInvoiceKind{
    DocumentKindId::Invoice,
    "Invoice",
    FileId::INVOICE,
    FileId::DESCRIPTION,
    Party::Customer,
    tags::TagInvoices,
    &GlobalVars::INVOICENO,
    &SetRepRecord::COPIESINVOICE,
    "IN",
    "Brw:Invoice",
    {"PRN:INVOICE", "PRN:INVOICEREVERSE", "PRN:INVOICETAGGED", "PRN:INVOICETAGGEDREVERSE", "WIN:EMAILINVOICE",
     "WIN:EMAILINVOICETAGGED", "PRN:INVOICERECEIPT", "WIN:PROCESSTAGGEDINVOICE", "BRW:INVOICE", "UPD:INVOICE",
     "UPD:INVOICEDESCRIPTION"},
    "InvoiceNo",
    "CustomerNo",
};

// Fills all eleven procedure slots, as invoices do, so code for tagged mail, receipts and batches
// can treat both kinds alike.
const DocumentKind kCreditMemoKind{
    DocumentKindId::CreditMemo,
    "Credit Memo",
    FileId::CREDIT,
    FileId::CRSCRIPTION,
    Party::Customer,
    tags::TagCreditMemos,
    &GlobalVars::CREDITMEMONO,
    &SetRepRecord::COPIESCREDITMEMO,
    "CM",
    "Brw:CreditMemo",
    {"PRN:CREDITMEMO", "PRN:CREDITMEMOREVERSE", "PRN:CREDITMEMOTAGGED", "PRN:CREDITMEMOTAGGEDREVERSE",
     "WIN:EMAILCREDITMEMO", "WIN:EMAILCREDITMEMOTAGGED", "PRN:CREDITMEMORECEIPT", "WIN:PROCESSTAGGEDCREDITMEMO",
     "BRW:CREDITMEMO", "UPD:CREDITMEMO", "UPD:CREDITMEMODESCRIPTION"},
    "CreditMemoNo",
    "CustomerNo",
};

// The three nullptr entries stand for tagged mail, the receipt and the batch, which this kind
// doesn't have, so callers must test those names before use. They also hold the places of the
// entries behind them. The party is a vendor here, and the party field changes with it.
const DocumentKind kPurchaseOrderKind{
    DocumentKindId::PurchaseOrder,
    "Purchase Order",
    FileId::PURORDER,
    FileId::PURDESCRIPTION,
    Party::Vendor,
    tags::TagPurchaseOrders,
    &GlobalVars::PURCHASEORDERNO,
    &SetRepRecord::COPIESPURCHASEORDER,
    "PO",
    "Brw:PurchaseOrder",
    {"PRN:PURCHASEORDER", "PRN:PURCHASEORDERREVERSE", "PRN:PURCHASEORDERTAGGED", "PRN:PURCHASEORDERTAGGEDREVERSE",
     "WIN:EMAILPURCHASEORDER", nullptr, nullptr, nullptr, "BRW:PURCHASEORDER", "UPD:PURCHASEORDER",
     "UPD:PURCHASEORDERDESCRIPTION"},
    "POrderNo",
    "Vendor",
};

// Returns a reference to a constant that lasts as long as the program. The switch has no default,
// so compilers can warn when a new id lacks a case; a value outside the enum ends at the purchase
// order kind.
const DocumentKind& document_kind(DocumentKindId id) {
    switch (id) {
    case DocumentKindId::Invoice: return kInvoiceKind;
    case DocumentKindId::CreditMemo: return kCreditMemoKind;
    case DocumentKindId::PurchaseOrder: break;
    }
    return kPurchaseOrderKind;
}

// Eight digits are a minimum: 42 under "PO" gives "PO00000042.pdf", while a nine-digit number
// makes the name longer and isn't cut. With a two-letter prefix the longest int32_t value needs 18
// bytes including the ending zero, well within the buffer.
std::string pdf_file_name(const DocumentKind& kind, int32_t number) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%08d.pdf", kind.pdf_prefix, number);
    return buf;
}

}  // namespace data
