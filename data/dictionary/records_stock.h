/*
 * Declares the stock-side records through field lists handed to RT_RECORD, one entry per field
 * with its type and width. StockNo, 20 wide, is common to the item, serial number, specials and
 * receipt records; the category record lacks it. A new width for it has to be set in all four
 * lists, and in the sales and purchase line records that carry it too.
 */
#pragma once
// Record layouts of the stock files: items, serial numbers, specials, receipts, categories.
#include "platform/rt/file/decl.h"

// SERIALNO is 30 wide, as in the specials and sales line records, and INVOICENO is a Long like the
// invoice's own number. COMENTS is found only under this spelling.
#define SERIALNO_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(COUNTER, Byte, 0) \
    F(STOCKNO, String, 20) \
    F(SERIALNO, String, 30) \
    F(DATESOLD, Long, 0) \
    F(INVOICENO, Long, 0) \
    F(COMENTS, String, 40)
// In the item record that follows, Retail and Retail2 to Retail6 are amounts, but Price1 to Price6
// are texts of width 10, like PRICELABEL1 to PRICELABEL6 in an invoice line; there is no Retail1.
// GST is a Byte there, though a Real in the sales lines. Description takes 500, while the receipt
// record has room for 250.
RT_RECORD(SerialNoRecord, SERIALNO_FIELDS)

#define STOCK_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(StockNo, String, 20) \
    F(DiscontinueItem, String, 1) \
    F(PartNo, String, 20) \
    F(Manufactur, String, 20) \
    F(Vendor, String, 40) \
    F(AccountNo, String, 20) \
    F(Description, String, 500) \
    F(ShortDescription, String, 50) \
    F(Catagory, String, 20) \
    F(SubCatagory, String, 20) \
    F(DateAdded, Long, 0) \
    F(PackageSize, String, 10) \
    F(PackageSizeOrder, String, 10) \
    F(AmountInStock, Real, 0) \
    F(MinAmount, Real, 0) \
    F(MaxAmount, Real, 0) \
    F(Location, String, 10) \
    F(INVENTORYMARKUP, Byte, 0) \
    F(Cost, Real, 0) \
    F(Retail, Real, 0) \
    F(Retail2, Real, 0) \
    F(Retail3, Real, 0) \
    F(Retail4, Real, 0) \
    F(Retail5, Real, 0) \
    F(Retail6, Real, 0) \
    F(Price1, String, 10) \
    F(Price2, String, 10) \
    F(Price3, String, 10) \
    F(Price4, String, 10) \
    F(Price5, String, 10) \
    F(Price6, String, 10) \
    F(LabelPrice, Real, 0) \
    F(Taxable, Byte, 0) \
    F(GST, Byte, 0) \
    F(Weight, Real, 0) \
    F(BackOrderDate, Long, 0) \
    F(BackOrdered, Byte, 0) \
    F(AmountBackOrdered, Real, 0) \
    F(BackOrderAmount, Real, 0) \
    F(POrderNo, Long, 0) \
    F(SPECIALITEM, String, 1) \
    F(IsCustomer, Byte, 0) \
    F(IsVendor, Byte, 0) \
    F(ItemPicture, String, 255) \
    F(Picture, String, 1) \
    F(SoldCustomerHistory, Byte, 0) \
    F(SoldVendorHistory, Byte, 0) \
    F(SerialNoHistory, Byte, 0) \
    F(DoNotTrackStock, Byte, 0) \
    F(AuctionItem, Byte, 0) \
    F(Comments, String, 5000) \
    F(SerialNoCounted, Byte, 0) \
    F(SerialNoCount, Long, 0) \
    F(SerialNoInStock, Long, 0) \
    F(OpeningAmount, Real, 0) \
    F(OpeningKept, Byte, 0) \
    F(OnOrderKept, Real, 0)
RT_RECORD(StockRecord, STOCK_FIELDS)

#define SPECIAL_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(STOCKNO, String, 20) \
    F(STOCKNO1, String, 20) \
    F(DESCRIPTION, String, 500) \
    F(SERIALNO, String, 30) \
    F(AMOUNT, Real, 0) \
    F(COST, Real, 0) \
    F(SINGLECOST, Real, 0) \
    F(RETAIL, Real, 0) \
    F(SINGLERETAIL, Real, 0)
RT_RECORD(SpecialRecord, SPECIAL_FIELDS)

#define STSTREND_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(PORDERNO, Long, 0) \
    F(PODATE, Long, 0) \
    F(VENDORINVOICENO, String, 20) \
    F(StockNo, String, 20) \
    F(PARTNO, String, 20) \
    F(DESCRIPTION, String, 250) \
    F(Vendor, String, 40) \
    F(ACCOUNTNO, String, 20) \
    F(DATERECEIVED, Long, 0) \
    F(MONTH, Long, 0) \
    F(AMOUNTRECEIVED, Real, 0) \
    F(AMOUNTDUE, Real, 0) \
    F(COST, Real, 0) \
    F(UPDATED, String, 1) \
    F(RECEIVEDTOTAL, Real, 0)
RT_RECORD(StstrendRecord, STSTREND_FIELDS)

#define CATEGORY_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(PreCategoryFull, String, 20) \
    F(CATEGORYNAME, String, 20)
RT_RECORD(CategoryRecord, CATEGORY_FIELDS)
