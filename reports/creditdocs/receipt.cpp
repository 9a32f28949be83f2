// The till receipt of one credit memo, printed at once on the receipt printer. A memo without
// lines still prints its header, one empty line and its totals.
#include "data/dictionary/dictionary.h"
#include "domain/fields.h"
#include "reports/creditdocs/credit_document.h"
#include "reports/docparts/receipt_frame.h"

namespace reports::creditdocs {
namespace {

using namespace docparts;

const ReceiptDecl kReceipt{kCreditMemoDocument,
                           {"CREDIT", "CRSCRIPTION", "DESCRIPTION", "INVOICE", "SETREP", "SETUP"},
                           {"?CRE:CREDITMEMONO", DOC_FIELD(CRE.CreditMemoNo)},
                           {"?CRE:DATE", DOC_FIELD(CRE.Date)},
                           {"?CRE:SALESMANNO", DOC_FIELD(CRE.SalesmanNo)},
                           {"?CRS:AMOUNT", DOC_FIELD(CRS.AMOUNT)},
                           "@d1",
                           "@n13.2",
                           1250,
                           813,
                           {{"Total Refund:", "?TOTALDUESTRING", "?INVOICERETAIL", "@n12.2", 0},
                            {"Tax:", "?TAXSTRING", "?TAX", "@n12.2", 125},
                            {"Discount:", "?DISCOUNTSTRING", "?TOTALDISCOUNT", "@n-12.2", 250},
                            {"Amount Refunded:", "?AMOUNTDUESTRING", "?AMOUNTOWED", "@n-12.2", 500}},
                           [] { return std::vector<double>{CRE.RETAIL, CRE.TAX, domain::memo_discount(CRE), CRE.TotalDue}; },
                           true};

}  // namespace
}  // namespace reports::creditdocs

DOC_RECEIPT(PRN_CREDITMEMORECEIPT, data::kCreditMemoKind, reports::creditdocs::kReceipt);
