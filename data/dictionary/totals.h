#pragma once
// The records of TOTALINV: one running total per record, numbered by what it counts.
// Every writer and the programs that create and rebuild the file use these numbers; all 22
// records exist (open and convert create any that are missing), so no total is silently lost.
#include <cstdint>

namespace totals {

enum RecordNo : uint8_t {
    Invoices = 1,                     // invoices that are not quotes
    PurchaseOrders = 2,               // all purchase orders
    CreditMemos = 3,                  // all credit memos
    InvoicesWithCustomerNo = 4,       // INV.CustomerNo not blank
    InvoicesWithOrderNo = 5,          // INV.POnumber not blank
    Quotes = 6,                       // INV.Quotes 1
    RecurringInvoices = 7,            // INV.REBILL 1
    InvoicesWithSalesman = 8,         // INV.SalesmanNo not blank
    InvoicesWithCompany = 9,          // INV.Company not blank
    InvoicesWithLastName = 10,        // INV.LName not blank
    CreditMemosWithCustomerNo = 11,   // CRE.CustomerNo not blank
    CreditMemosWithLastName = 12,     // CRE.LName not blank
    CreditMemosWithCompany = 13,      // CRE.Company not blank
    CreditMemosWithSalesman = 14,     // CRE.SalesmanNo not blank
    PurchaseOrdersWithCustomer = 15,  // PUR.CustomerLName not blank
    PurchaseOrdersWithSalesman = 16,  // PUR.SalesmanNo not blank
    BusinessExpenses = 17,            // ACCOUNT; vendor and order payments add to TOTALCOST
    CheckBook = 18,                   // CHCKBOOK
    CustomerCount = 19,               // TOTALITEMS = number of customers
    VendorCount = 20,                 // TOTALITEMS = number of vendors
    StockCount = 21,                  // TOTALITEMS = number of stock items
    PurchaseOrdersWithInvoice = 22,   // PUR.InvoiceNo not 0
};

inline constexpr int kFirst = Invoices;
inline constexpr int kLast = PurchaseOrdersWithInvoice;

// Adds, on this thread's TOTALINV, every record kFirst to kLast that is missing, all columns 0;
// existing records keep their values, the buffer is restored, the file position is not. Opens
// (and closes again) the file when this thread has not opened it. Returns false
// with ERRORCODE() set when the file cannot be opened or a record cannot be added.
bool ensure_records();

}  // namespace totals
