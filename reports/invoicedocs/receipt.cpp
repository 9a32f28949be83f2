// The till receipt of one invoice, printed at once on the receipt printer.
#include "data/dictionary/dictionary.h"
#include "domain/fields.h"
#include "reports/docparts/receipt_frame.h"
#include "reports/invoicedocs/invoice_document.h"

namespace reports::invoicedocs {
namespace {

using namespace docparts;

// The lambda's five values pair with the five caption rows by position: INV.RETAIL belongs to
// "Total Due:", INV.TAX to "Tax:" and so on, so a row added or moved needs the same change in the
// vector. The last number of each row is its offset, 125 more than the row before, from 0 to 500.
const ReceiptDecl kReceipt{
    kInvoiceDocument, {"DESCRIPTION", "INVOICE", "SETREP", "SETUP"}, {"?INV:INVOICENO", DOC_FIELD(INV.InvoiceNo)},
    {"?INV:DATE", DOC_FIELD(INV.Date)}, {"?INV:SALESMANNO", DOC_FIELD(INV.SalesmanNo)}, {"?DEC:AMOUNT", DOC_FIELD(DEC.AMOUNT)},
    "@d2", "@n12.2", 1500, 563,
    {{"Total Due:", "?INVOICERETAIL:CAPTION", "?INVOICERETAIL", "@n12.2", 0}, {"Tax:", "?TAX:CAPTION", "?TAX", "@n12.2", 125},
     {"Discount:", "?TOTALDISCOUNT:CAPTION", "?TOTALDISCOUNT", "@n-12.2", 250},
     {"Amount Paid:", "?AMOUNTPAID:CAPTION", "?AMOUNTPAID", "@n12.2", 375},
     {"Amount Due:", "?AMOUNTOWED:CAPTION", "?AMOUNTOWED", "@n-12.2", 500}},
    [] { return std::vector<double>{INV.RETAIL, INV.TAX, domain::invoice_discount(INV), INV.AmountPaid, INV.AmountOwed}; },
    false};

}  // namespace
}  // namespace reports::invoicedocs

DOC_RECEIPT(PRN_INVOICERECEIPT, data::kInvoiceKind, reports::invoicedocs::kReceipt);
