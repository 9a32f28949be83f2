#pragma once
// The mode values callers put into the exchange variables before they open a shared window or
// start a shared procedure. Every writer and reader uses these numbers; what each window does
// with a code is the window's own business.
#include <cstdint>
#include <string_view>

namespace data {

// GLO.STARTUP: what a selection window shows and starts when it is closed with OK, and how a
// document report was started. 0, 32, 48 and codes above 56 mean no mode.
namespace Startup {
inline constexpr uint8_t None = 0;
inline constexpr uint8_t CustomerAddressLabels = 1;     // also: restore a year-end archive; payment forms from a browse
inline constexpr uint8_t CustomerShippingLabels = 2;
inline constexpr uint8_t StockSoldByCustomer = 3;
inline constexpr uint8_t CustomerBilling = 4;
inline constexpr uint8_t FromStandardMemo = 5;          // a document keeps its status character
inline constexpr uint8_t CustomerEnvelopes = 6;
inline constexpr uint8_t TaggedDocuments = 7;           // invoices or credit memos
inline constexpr uint8_t TaggedPickLists = 8;
inline constexpr uint8_t FinanceStatements = 9;
inline constexpr uint8_t StockSoldByVendor = 10;
inline constexpr uint8_t VendorLabels = 11;
inline constexpr uint8_t MemoCreditMemo = 12;
inline constexpr uint8_t MemoInvoice = 13;
inline constexpr uint8_t MemoPurchaseOrder = 14;
inline constexpr uint8_t StockLabels = 15;
inline constexpr uint8_t OnHandByCategory = 16;
inline constexpr uint8_t OnHandByDescription = 17;
inline constexpr uint8_t OnHandByManufacturer = 18;
inline constexpr uint8_t OnHandByPartNo = 19;
inline constexpr uint8_t OnHandByStockNo = 20;
inline constexpr uint8_t OnHandByVendor = 21;
inline constexpr uint8_t SalesRepAnnual = 22;
inline constexpr uint8_t SalesRepDailyWeekly = 23;
inline constexpr uint8_t SalesRepMonthly = 24;
inline constexpr uint8_t PurchasesByVendor = 25;
inline constexpr uint8_t CatalogByStockNo = 26;         // customer selection: e-mail a catalog
inline constexpr uint8_t PriceSheetByCategory = 27;
inline constexpr uint8_t PriceSheetByStockNo = 28;
inline constexpr uint8_t CustomerDateListing = 29;
inline constexpr uint8_t EmailInvoices = 30;
inline constexpr uint8_t EmailFinanceStatements = 31;
inline constexpr uint8_t StockSoldAnnually = 33;
inline constexpr uint8_t StockSoldByDate = 34;
inline constexpr uint8_t StockSoldByStockNo = 35;
inline constexpr uint8_t StockSoldByStockNoWithCustomer = 36;
inline constexpr uint8_t PriceSheetByManufacturer = 37;
inline constexpr uint8_t SelectOnly = 38;               // customers to e-mail; stock for labels
inline constexpr uint8_t EmailCustomers = 39;
inline constexpr uint8_t RemoveStock = 40;
inline constexpr uint8_t CustomerBackOrders = 41;
inline constexpr uint8_t PriceSheetByDescription = 42;
inline constexpr uint8_t StockSoldByVendorCoop = 43;
inline constexpr uint8_t MailMergeOrVendorBackOrders = 44;
inline constexpr uint8_t BestSellersByVendor = 45;
inline constexpr uint8_t ReceivedByVendor = 46;
inline constexpr uint8_t CustomerInvoiceListing = 47;
inline constexpr uint8_t StockSoldByCustomerByDate = 49;
inline constexpr uint8_t EmailCreditMemos = 50;
inline constexpr uint8_t SalesRepByStockNo = 51;
inline constexpr uint8_t SalesRepByInvoice = 52;
inline constexpr uint8_t BestSellersByStockNo = 53;
inline constexpr uint8_t BestSellers = 54;
inline constexpr uint8_t SalesRepPaidInvoices = 55;
inline constexpr uint8_t CustomerPaidInFullListing = 56;

// Whether a code asks a selection window to do something.
constexpr bool is_mode(uint8_t code) { return code >= 1 && code <= 56 && code != 32 && code != 48; }
}  // namespace Startup

// GLO.TESTDATA as the label-position prompt reads it (its other uses are per caller).
namespace LabelKind {
inline constexpr uint8_t Customer = 1;
inline constexpr uint8_t Stock = 2;
inline constexpr uint8_t Company = 3;
inline constexpr uint8_t Vendor = 4;
inline constexpr uint8_t Check = 8;
}  // namespace LabelKind

// GLO.SELECTSTRING: who opened a picker, or which date prompt a report wants.
namespace SelectString {
inline constexpr std::string_view Invoice = "Invoice";
inline constexpr std::string_view CreditMemo = "CreditMemo";
inline constexpr std::string_view PurchaseOrder = "PurchaseOrder";
inline constexpr std::string_view Vendor = "Vendor";
inline constexpr std::string_view Customer = "Customer";
inline constexpr std::string_view Inventory = "Inventory";
inline constexpr std::string_view VendorInventory = "VendorInventory";
inline constexpr std::string_view MonthandYear = "MonthandYear";  // the date prompt asks for one date
inline constexpr std::string_view Annual = "Annual";              // (any other value: a range)
}  // namespace SelectString

// GLO.WINROUTINE: what the next WIN_ROUTINE call fills.
namespace WinRoutine {
inline constexpr uint8_t CustomerAddress = 0;  // and the ship-to block when GLO.TESTDATA is set
inline constexpr uint8_t NumberPictures = 1;
inline constexpr uint8_t DatePicture = 4;
inline constexpr uint8_t VendorAddress = 5;
inline constexpr uint8_t PrintSettings = 6;
}  // namespace WinRoutine

}  // namespace data
