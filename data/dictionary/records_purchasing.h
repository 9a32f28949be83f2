/*
 * Defines the vendor side as four field lists, each given to RT_RECORD with a name, type and width
 * per field. Vendor, 40 wide, and AccountNo, 20 wide, occur in all four, so a value from one fits
 * the others. The order number is a Long throughout but not under one name: PurOrderNo in the line
 * record, POrderNo in the order and finance records. An order is split in two: PurOrderRecord
 * holds totals, tax rates and the delivery address, PurDescriptionRecord an item with its
 * quantity, cost and tax amounts.
 */
#pragma once
// Record layouts of the purchasing files: vendors, purchase orders and their lines, vendor finance.
#include "platform/rt/file/decl.h"

// The backslashes make the whole list one logical line. A field added at the end needs a backslash
// on the entry before it; otherwise the list stops early and the new entry stands as loose code. A
// note with two slashes inside the list would swallow the entries after it, since lines are joined
// before comments are removed. Width has a meaning for String only: CommentList takes 5000 against
// 50 for Comments, while Long, Real and Byte entries give 0.
#define VENDOR_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(Vendor, String, 40) \
    F(AccountNo, String, 20) \
    F(LName, String, 25) \
    F(FName, String, 15) \
    F(VendorPOC, String, 40) \
    F(Address, String, 40) \
    F(Address2, String, 40) \
    F(ADDRESS3, String, 40) \
    F(City, String, 25) \
    F(State, String, 3) \
    F(County, String, 20) \
    F(Country, String, 25) \
    F(ZipCode, String, 10) \
    F(VUpscsValue, String, 10) \
    F(ATTN, String, 40) \
    F(PhoneNo, String, 30) \
    F(PhoneNo2, String, 30) \
    F(FAXNO, String, 30) \
    F(LongDistance, Byte, 0) \
    F(TaxAmount, Real, 0) \
    F(CountyTax, Real, 0) \
    F(CityTax, Real, 0) \
    F(NoPSTTax, Byte, 0) \
    F(NoGSTTax, Byte, 0) \
    F(VendorDiscount, Real, 0) \
    F(Balance, Real, 0) \
    F(Comments, String, 50) \
    F(EmailAddress, String, 40) \
    F(WEBSITEADDRESS, String, 40) \
    F(FinancePresent, Byte, 0) \
    F(InventoryPresent, Byte, 0) \
    F(CurrencySymbol, String, 3) \
    F(DisplayCurrencySymbolOther, String, 40) \
    F(DisplayCurrencyType, String, 40) \
    F(CurrencyRate, Real, 0) \
    F(CurrencyLocation, Byte, 0) \
    F(ShippingZone, String, 10) \
    F(ShippingMethod, String, 40) \
    F(UseShippingPerCent, Byte, 0) \
    F(ShippingAmount, Real, 0) \
    F(CommentList, String, 5000) \
    F(SalesNo, String, 10) \
    F(Salesman, String, 40) \
    F(UseAlternateLanguageVendor, Byte, 0)
// The same name can have another type in a list below, so take the type from the record in hand:
// LINEITEMDISCOUNT is a Real in PurDescriptionRecord and a Byte in PurOrderRecord. The order
// record pairs each tax amount with a rate, as TAX with TAXRATE and GST with GSTTAXRATE; the line
// record has the amounts only. DateRecveived has to be asked for in that spelling, as name lookup
// forgives case but not letters.
RT_RECORD(VendorRecord, VENDOR_FIELDS)

#define PURDESCRIPTION_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(PurOrderNo, Long, 0) \
    F(JOBORDERNO, String, 20) \
    F(ItemNo, Long, 0) \
    F(Vendor, String, 40) \
    F(ACCOUNTNO, String, 20) \
    F(CUSTOMERNO, String, 10) \
    F(SALESNO, String, 10) \
    F(CATAGORY, String, 20) \
    F(SUBCATAGORY, String, 20) \
    F(DESCRIPTION, String, 500) \
    F(QUANTITY, Real, 0) \
    F(PACKAGESIZE, String, 10) \
    F(PACKAGESIZEORDER, String, 10) \
    F(COST, Real, 0) \
    F(AMOUNTCOST, Real, 0) \
    F(AMOUNT, Real, 0) \
    F(AMOUNTWITHTAX, Real, 0) \
    F(LINEITEMDISCOUNT, Real, 0) \
    F(DISCOUNTAMOUNT, Real, 0) \
    F(TAX, Real, 0) \
    F(GST, Real, 0) \
    F(CITYTAX, Real, 0) \
    F(COUNTYTAX, Real, 0) \
    F(StockNo, String, 20) \
    F(PARTNO, String, 20) \
    F(Date, Long, 0) \
    F(MONTH, Long, 0) \
    F(TAXABLE, Byte, 0) \
    F(GSTTAXABLE, Byte, 0) \
    F(WEIGHT, Real, 0) \
    F(NEWITEM, Byte, 0)
RT_RECORD(PurDescriptionRecord, PURDESCRIPTION_FIELDS)

#define VENFIN_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(Vendor, String, 40) \
    F(AccountNo, String, 20) \
    F(AccRecordNo, Long, 0) \
    F(POrderNo, Long, 0) \
    F(SALESMAN, String, 15) \
    F(Date, Long, 0) \
    F(Month, Long, 0) \
    F(Year, Long, 0) \
    F(CATEGORY, String, 20) \
    F(DISPLAYPAYMENTTERMS, String, 40) \
    F(CheckNo, Long, 0) \
    F(MoneyOrderNo, String, 20) \
    F(CREDITCARDNO, String, 25) \
    F(AMOUNTTOTAL, Real, 0) \
    F(AmountDue, Real, 0) \
    F(AmountPaid, Real, 0) \
    F(CheckPurchaseOrder, Byte, 0) \
    F(DoNotPostBusinessExpense, Byte, 0)
RT_RECORD(VenFinRecord, VENFIN_FIELDS)

#define PURORDER_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(POrderNo, Long, 0) \
    F(JobOrderNo, String, 20) \
    F(InvoiceNo, Long, 0) \
    F(AccountNo, String, 20) \
    F(CustomerNo, String, 10) \
    F(Customer, String, 40) \
    F(CustomerLName, String, 25) \
    F(CustomerFName, String, 15) \
    F(SName, String, 35) \
    F(SCompany, String, 40) \
    F(SADDRESS, String, 40) \
    F(SADDRESS2, String, 40) \
    F(SADDRESS3, String, 40) \
    F(SCity, String, 25) \
    F(SState, String, 3) \
    F(SCounty, String, 20) \
    F(SCountry, String, 25) \
    F(SZipCode, String, 10) \
    F(SUPSCSVALUE, String, 10) \
    F(SATTN, String, 40) \
    F(SPHONENO, String, 30) \
    F(LNAME, String, 25) \
    F(FNAME, String, 15) \
    F(VENDORPOC, String, 40) \
    F(Vendor, String, 40) \
    F(SalesmanNo, String, 10) \
    F(SALESMAN, String, 40) \
    F(MONTH, Long, 0) \
    F(Date, Long, 0) \
    F(VENDORDISCOUNT, Real, 0) \
    F(LINEITEMDISCOUNT, Byte, 0) \
    F(DISCOUNTAMOUNT, Real, 0) \
    F(TOTALDISCOUNT, Real, 0) \
    F(AMOUNT, Real, 0) \
    F(TAX, Real, 0) \
    F(TAXRATE, Real, 0) \
    F(COUNTYTAX, Real, 0) \
    F(COUNTYTAXRATE, Real, 0) \
    F(CITYTAX, Real, 0) \
    F(CITYTAXRATE, Real, 0) \
    F(GST, Real, 0) \
    F(GSTTAXRATE, Real, 0) \
    F(COST, Real, 0) \
    F(AmountPaid, Real, 0) \
    F(TOTALDUE, Real, 0) \
    F(DATEPAID, Long, 0) \
    F(AmountOwed, Real, 0) \
    F(ADDSHIPPING, Byte, 0) \
    F(SHIPPING, Real, 0) \
    F(SHIPPINGMETHOD, String, 40) \
    F(SHIPPINGTRACKINGNO, String, 24) \
    F(SHIPPINGDATE, Long, 0) \
    F(SHIPPINGZONE, String, 10) \
    F(TAXSHIPPING, Byte, 0) \
    F(PAYMENTTERMS, String, 20) \
    F(PRINTED, String, 1) \
    F(CREDITCHECK, Byte, 0) \
    F(DISPLAYCURRENCYTYPE, String, 40) \
    F(CURRENCYSYMBOL, String, 3) \
    F(CURRENCYRATE, Real, 0) \
    F(CURRENCYLOCATION, Byte, 0) \
    F(DateRecveived, Long, 0) \
    F(REBILL, Byte, 0) \
    F(TOTALITEMS, Long, 0) \
    F(VoidPurchaseOrder, Byte, 0) \
    F(VOIDDATE, Long, 0) \
    F(VOIDSALESMAN, String, 40) \
    F(Memos, String, 1000)
RT_RECORD(PurOrderRecord, PURORDER_FIELDS)
