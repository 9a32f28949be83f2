/*
 * Describes the records behind invoices and credit memos as field lists for RT_RECORD. Each kind
 * of document has a main record and a line record: InvoiceRecord and DescriptionRecord share
 * InvoiceNo, CreditRecord and CrscriptionRecord share CreditMemoNo, and both line records have an
 * ItemNo. The main records carry customer, totals and tax rates, the line records quantity, cost,
 * price and tax amounts. A value held at both levels, such as TAX, therefore has to be changed in
 * two lists. TotalInvRecord has amounts but no document number, and its RECORDNO is a Byte where
 * the other records here have a Long.
 */
#pragma once
// Record layouts of the sales documents: invoices, credit memos, their lines, memos, totals.
#include "platform/rt/file/decl.h"

// MEMOS is 1000 wide, the same as Memos in the invoice and credit memo records, so a text kept
// here fits there whole; widen them together. The invoice and credit memo lists further down look
// alike but do not agree by position: the invoice has SCounty before SState, the credit memo
// SState before SCounty. Their line lists differ too, with CITYTAX before COUNTYTAX for invoices
// and after it for credit memos. Copy between them by field and not by index, minding names that
// differ, such as USEPERCENTDISCOUNT and USEDISCOUNTPERCENT.
#define MEMOS_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(DEFAULTMEMO, Byte, 0) \
    F(Title, String, 50) \
    F(MEMOS, String, 1000)
// Equal names below do not promise equal types or widths. LINEITEMDISCOUNT is a Byte in the
// invoice and credit memo records but a Real in their lines, and SHIPPINGZONE is 10 wide in an
// invoice but 40 in a credit memo, so a zone of 12 fits only the latter. An invoice line keeps six
// label texts, PRICELABEL1 to PRICELABEL6, and six amounts, PRICE1 to PRICE6, besides PRICE
// itself; a credit memo line has just PRICE and PRICEOPTION. The invoice has Year, Month and Date,
// the credit memo record MONTH and Date without a year field.
RT_RECORD(MemosRecord, MEMOS_FIELDS)

#define CRSCRIPTION_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(CreditMemoNo, Long, 0) \
    F(ItemNo, Long, 0) \
    F(PONUMBER, String, 20) \
    F(CUSTOMERNO, String, 10) \
    F(SALESNO, String, 10) \
    F(LABORBUTTON, Byte, 0) \
    F(CATAGORY, String, 20) \
    F(SUBCATAGORY, String, 20) \
    F(DESCRIPTION, String, 500) \
    F(SERIALNO, String, 30) \
    F(QUANTITY, Real, 0) \
    F(PACKAGESIZE, String, 10) \
    F(COST, Real, 0) \
    F(AMOUNTCOST, Real, 0) \
    F(PRICE, Real, 0) \
    F(PRICEOPTION, Byte, 0) \
    F(AMOUNT, Real, 0) \
    F(AMOUNTWITHTAX, Real, 0) \
    F(LINEITEMDISCOUNT, Real, 0) \
    F(DISCOUNTAMOUNT, Real, 0) \
    F(TAX, Real, 0) \
    F(COUNTYTAX, Real, 0) \
    F(CITYTAX, Real, 0) \
    F(GST, Real, 0) \
    F(TAXABLE, Byte, 0) \
    F(GSTTAXABLE, Byte, 0) \
    F(LABOR, Real, 0) \
    F(STOCKNO, String, 20) \
    F(DATE, Long, 0) \
    F(RESTOCKINGFEE, Real, 0) \
    F(RESTOCKINGAMOUNT, Real, 0) \
    F(RESTOCKINGCHECK, Byte, 0) \
    F(AUCTIONITEM, Byte, 0) \
    F(ADDITEMTOSTOCK, Byte, 0) \
    F(COMMENTS, String, 250) \
    F(BACKORDERLOWERED, Real, 0) \
    F(SHAREDDISCOUNT, Real, 0)
RT_RECORD(CrscriptionRecord, CRSCRIPTION_FIELDS)

#define TOTALINV_FIELDS(F) \
    F(RECORDNO, Byte, 0) \
    F(COST, Real, 0) \
    F(RETAIL, Real, 0) \
    F(DISCOUNT, Real, 0) \
    F(COD, Real, 0) \
    F(SHIPPING, Real, 0) \
    F(TAX, Real, 0) \
    F(COUNTYTAX, Real, 0) \
    F(CITYTAX, Real, 0) \
    F(LABOR, Real, 0) \
    F(TOTALDUE, Real, 0) \
    F(GST, Real, 0) \
    F(TOTALCOST, Real, 0) \
    F(TOTALITEMS, Long, 0)
RT_RECORD(TotalInvRecord, TOTALINV_FIELDS)

#define INVOICE_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(InvoiceNo, Long, 0) \
    F(CustomerNo, String, 10) \
    F(LName, String, 25) \
    F(FName, String, 15) \
    F(Customer, String, 40) \
    F(Company, String, 40) \
    F(SName, String, 35) \
    F(SCompany, String, 40) \
    F(SADDRESS, String, 40) \
    F(SADDRESS2, String, 40) \
    F(SADDRESS3, String, 40) \
    F(SCity, String, 25) \
    F(SCounty, String, 20) \
    F(SState, String, 3) \
    F(SCountry, String, 25) \
    F(SZipCode, String, 10) \
    F(SPHONENO, String, 30) \
    F(SUPSCSVALUE, String, 10) \
    F(SATTN, String, 40) \
    F(SHORTNAME, String, 5) \
    F(POnumber, String, 20) \
    F(SalesmanNo, String, 10) \
    F(Year, Long, 0) \
    F(Month, Long, 0) \
    F(Date, Long, 0) \
    F(CUSTOMERDISCOUNT, Real, 0) \
    F(USEPERCENTDISCOUNT, Byte, 0) \
    F(AMOUNT, Real, 0) \
    F(TAX, Real, 0) \
    F(TAXRATE, Real, 0) \
    F(COUNTYTAX, Real, 0) \
    F(COUNTYTAXRATE, Real, 0) \
    F(CITYTAX, Real, 0) \
    F(CITYTAXRATE, Real, 0) \
    F(GST, Real, 0) \
    F(GSTTAXRATE, Real, 0) \
    F(LABOR, Real, 0) \
    F(LABORRATE, Real, 0) \
    F(COST, Real, 0) \
    F(RETAIL, Real, 0) \
    F(TOTALDISCOUNT, Real, 0) \
    F(LINEITEMDISCOUNT, Byte, 0) \
    F(AmountPaid, Real, 0) \
    F(TOTALDUE, Real, 0) \
    F(DATEPAID, Long, 0) \
    F(AmountOwed, Real, 0) \
    F(AMOUNTCUSTOMERCREDIT, Real, 0) \
    F(USECUSTOMERCREDIT, Byte, 0) \
    F(TERMNAME1, String, 10) \
    F(TERMNAME2, String, 10) \
    F(TERMNAME3, String, 10) \
    F(TERMS30DAYS, Real, 0) \
    F(TERMS60DAYS, Real, 0) \
    F(TERMS90DAYS, Real, 0) \
    F(THIRTYDAYS, Real, 0) \
    F(SIXTYDAYS, Real, 0) \
    F(NINETYDAYS, Real, 0) \
    F(ADDSHIPPING, Byte, 0) \
    F(SHIPPING, Real, 0) \
    F(SHIPPINGMETHOD, String, 40) \
    F(SHIPPINGTRACKINGNO, String, 24) \
    F(ShippingDate, Long, 0) \
    F(SHIPPINGZONE, String, 10) \
    F(TAXSHIPPING, Byte, 0) \
    F(SHIPPINGTAX, Real, 0) \
    F(COD, Real, 0) \
    F(PAYMENTTERMS, String, 20) \
    F(PRINTED, String, 1) \
    F(Salesman, String, 40) \
    F(WEIGHT, Real, 0) \
    F(Quotes, Byte, 0) \
    F(REBILL, Byte, 0) \
    F(DISPLAYREBILLCYCLE, String, 15) \
    F(Memos, String, 1000) \
    F(CURRENCYLOCATION, Byte, 0) \
    F(DISPLAYCURRENCYTYPE, String, 40) \
    F(CURRENCYSYMBOL, String, 3) \
    F(CURRENCYRATE, Real, 0) \
    F(DEFAULTPRICELABEL, String, 10) \
    F(POORGINAL, Byte, 0) \
    F(BACKORDERINVOICE, Byte, 0) \
    F(VoidInvoice, Byte, 0) \
    F(VOIDDATE, Long, 0) \
    F(VOIDSALESMAN, String, 40) \
    F(TOTALITEMS, Long, 0)
RT_RECORD(InvoiceRecord, INVOICE_FIELDS)

#define DESCRIPTION_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(InvoiceNo, Long, 0) \
    F(PONUMBER, String, 20) \
    F(ItemNo, Long, 0) \
    F(CustomerNo, String, 10) \
    F(SalesNo, String, 10) \
    F(VENDORNO, String, 20) \
    F(Vendor, String, 40) \
    F(LABORBUTTON, Byte, 0) \
    F(CATAGORY, String, 20) \
    F(SUBCATAGORY, String, 20) \
    F(DESCRIPTION, String, 500) \
    F(SERIALNO, String, 30) \
    F(QUANTITY, Real, 0) \
    F(PACKAGESIZE, String, 10) \
    F(COST, Real, 0) \
    F(AMOUNTCOST, Real, 0) \
    F(PRICELABEL1, String, 10) \
    F(PRICELABEL2, String, 10) \
    F(PRICELABEL3, String, 10) \
    F(PRICELABEL4, String, 10) \
    F(PRICELABEL5, String, 10) \
    F(PRICELABEL6, String, 10) \
    F(PRICE, Real, 0) \
    F(PRICE1, Real, 0) \
    F(PRICE2, Real, 0) \
    F(PRICE3, Real, 0) \
    F(PRICE4, Real, 0) \
    F(PRICE5, Real, 0) \
    F(PRICE6, Real, 0) \
    F(AMOUNT, Real, 0) \
    F(AMOUNTWITHTAX, Real, 0) \
    F(LINEITEMDISCOUNT, Real, 0) \
    F(DISCOUNTAMOUNT, Real, 0) \
    F(TAX, Real, 0) \
    F(CITYTAX, Real, 0) \
    F(COUNTYTAX, Real, 0) \
    F(GST, Real, 0) \
    F(LABOR, Real, 0) \
    F(StockNo, String, 20) \
    F(Date, Long, 0) \
    F(Month, Long, 0) \
    F(YEAR, Long, 0) \
    F(TAXABLE, Byte, 0) \
    F(GSTTAXABLE, Byte, 0) \
    F(WEIGHT, Real, 0) \
    F(LOCATION, String, 10) \
    F(BACKORDER, Byte, 0) \
    F(DELIVERYDATE, Long, 0) \
    F(AMOUNTBACKORDERED, Real, 0) \
    F(SPECIALITEM, String, 1) \
    F(LISTSPECIALITEM, Byte, 0) \
    F(AUCTIONITEM, Byte, 0) \
    F(COMMENTS, String, 250)
RT_RECORD(DescriptionRecord, DESCRIPTION_FIELDS)

#define CREDIT_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(CreditMemoNo, Long, 0) \
    F(INVOICENO, Long, 0) \
    F(CustomerNo, String, 10) \
    F(LName, String, 25) \
    F(FName, String, 15) \
    F(Customer, String, 40) \
    F(Company, String, 40) \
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
    F(SPHONENO, String, 30) \
    F(SATTN, String, 40) \
    F(PONUMBER, String, 20) \
    F(SalesmanNo, String, 10) \
    F(MONTH, Long, 0) \
    F(Date, Long, 0) \
    F(CUSTOMERDISCOUNT, Real, 0) \
    F(USEDISCOUNTPERCENT, Byte, 0) \
    F(TAX, Real, 0) \
    F(TAXRATE, Real, 0) \
    F(GST, Real, 0) \
    F(GSTTAXRATE, Real, 0) \
    F(COUNTYTAX, Real, 0) \
    F(COUNTYTAXRATE, Real, 0) \
    F(CITYTAX, Real, 0) \
    F(CITYTAXRATE, Real, 0) \
    F(LABOR, Real, 0) \
    F(LABORRATE, Real, 0) \
    F(COST, Real, 0) \
    F(RETAIL, Real, 0) \
    F(TOTALDISCOUNT, Real, 0) \
    F(LINEITEMDISCOUNT, Byte, 0) \
    F(TotalDue, Real, 0) \
    F(SHIPPING, Real, 0) \
    F(SHIPPINGZONE, String, 40) \
    F(PRINTED, String, 1) \
    F(DISPLAYCURRENCYTYPE, String, 40) \
    F(CURRENCYSYMBOL, String, 3) \
    F(CURRENCYRATE, Real, 0) \
    F(CURRENCYLOCATION, Byte, 0) \
    F(RESTOCKINGAMOUNT, Real, 0) \
    F(DISPLAYPAYMENTTERMS, String, 40) \
    F(Salesman, String, 40) \
    F(TAXINFO, String, 50) \
    F(TOTALITEMS, Long, 0) \
    F(VoidCreditMemo, Byte, 0) \
    F(VOIDDATE, Long, 0) \
    F(VOIDSALESMAN, String, 40) \
    F(Memos, String, 1000) \
    F(COD, Real, 0) \
    F(TAXSHIPPING, Byte, 0)
RT_RECORD(CreditRecord, CREDIT_FIELDS)
