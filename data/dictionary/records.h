#pragma once
// The record layouts of the 31 data files: every field in stored order with its type and width.
// Field names keep the dictionary's spelling, odd ones included (STO.Catagory, INV.POORGINAL).
#include "platform/rt/file/decl.h"

#define CUSTOMER_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(CustomerNo, String, 10) \
    F(Date, Long, 0) \
    F(LName, String, 25) \
    F(FName, String, 15) \
    F(Customer, String, 40) \
    F(Company, String, 40) \
    F(Address, String, 40) \
    F(Address2, String, 40) \
    F(ADDRESS3, String, 40) \
    F(City, String, 25) \
    F(State, String, 3) \
    F(County, String, 20) \
    F(Country, String, 25) \
    F(ZipCode, String, 10) \
    F(ATTN, String, 40) \
    F(SName, String, 35) \
    F(SCompany, String, 40) \
    F(SADDRESS, String, 40) \
    F(SADDRESS2, String, 40) \
    F(SAddress3, String, 40) \
    F(SCity, String, 25) \
    F(SState, String, 3) \
    F(SCounty, String, 20) \
    F(SCountry, String, 25) \
    F(SZipCode, String, 10) \
    F(SPHONENO, String, 30) \
    F(SUPSCSVALUE, String, 10) \
    F(SATTN, String, 40) \
    F(SameAddress, Byte, 0) \
    F(TaxAmount, Real, 0) \
    F(CountyTax, Real, 0) \
    F(CityTax, Real, 0) \
    F(TaxNumber, String, 20) \
    F(NoPSTTax, Byte, 0) \
    F(NoGSTTax, Byte, 0) \
    F(PhoneNo, String, 30) \
    F(PhoneNo2, String, 30) \
    F(FAXNO, String, 30) \
    F(LongDistance, Byte, 0) \
    F(CustomerDiscount, Real, 0) \
    F(Comments, String, 50) \
    F(COMMENTLIST, String, 5000) \
    F(EmailAddress, String, 40) \
    F(WEBSITEADDRESS, String, 40) \
    F(Bank, String, 40) \
    F(BANK1, String, 40) \
    F(BankAccountNo, String, 20) \
    F(BankAccountNo1, String, 20) \
    F(CreditCardNo, String, 25) \
    F(CREDITCARDNO1, String, 25) \
    F(CreditCardDate, String, 5) \
    F(CreditCardDate1, String, 5) \
    F(DisplayPaymentTerms, String, 40) \
    F(DisplayPaymentTerms1, String, 40) \
    F(VINNO, Long, 0) \
    F(VinNo1, Long, 0) \
    F(PaymentPerCentTerms, Byte, 0) \
    F(Terms30Days, Real, 0) \
    F(Terms60Days, Real, 0) \
    F(Terms90Days, Real, 0) \
    F(Balance, Real, 0) \
    F(FinancePresent, Byte, 0) \
    F(InventoryPresent, Byte, 0) \
    F(CreditLimit, Real, 0) \
    F(CreditLeft, Real, 0) \
    F(ShippingZone, String, 10) \
    F(SHIPPINGMETHOD, String, 40) \
    F(UseShippingPerCent, Byte, 0) \
    F(ShippingAmount, Real, 0) \
    F(CurrencySymbol, String, 3) \
    F(DisplayCurrencySymbolOther, String, 40) \
    F(DisplayCurrencyType, String, 40) \
    F(CurrencyRate, Real, 0) \
    F(CurrencyLocation, Byte, 0) \
    F(ShortName, String, 5) \
    F(UseAlternateLanguage, Byte, 0) \
    F(DefaultPriceLabel, String, 10) \
    F(SalesNo, String, 10) \
    F(Salesman, String, 40)
RT_RECORD(CustomerRecord, CUSTOMER_FIELDS)

#define REFERER_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(SHORTNAME, String, 5) \
    F(FULLNAME, String, 30)
RT_RECORD(RefererRecord, REFERER_FIELDS)

#define SHIPPING_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(SHIPPINGMETHOD, String, 20)
RT_RECORD(ShippingRecord, SHIPPING_FIELDS)

#define IMPEXP_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(IMPEXP, String, 1) \
    F(FILENAME, String, 1) \
    F(FIELDNAME, String, 100) \
    F(SOURCEFIELD, String, 100)
RT_RECORD(ImpExpRecord, IMPEXP_FIELDS)

#define SERIALNO_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(COUNTER, Byte, 0) \
    F(STOCKNO, String, 20) \
    F(SERIALNO, String, 30) \
    F(DATESOLD, Long, 0) \
    F(INVOICENO, Long, 0) \
    F(COMENTS, String, 40)
RT_RECORD(SerialNoRecord, SERIALNO_FIELDS)

#define SCATEGORY_FIELDS(F) \
    F(CATEGORY, String, 20) \
    F(SUBCATEGORY, String, 20)
RT_RECORD(SCategoryRecord, SCATEGORY_FIELDS)

#define CHCKBOOK_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(InitialBalance, Byte, 0) \
    F(DisplayItem, String, 15) \
    F(CheckNo, Long, 0) \
    F(Amount, Real, 0) \
    F(Reconciled, String, 1) \
    F(RecDate, Long, 0) \
    F(Date, Long, 0) \
    F(Category, String, 20) \
    F(SUBCATEGORY, String, 20) \
    F(PaidTo, String, 70) \
    F(Description, String, 100) \
    F(Deposit, Byte, 0) \
    F(Printed, String, 1) \
    F(AddToPO, Byte, 0) \
    F(VoidCheck, Byte, 0) \
    F(VoidCheckDate, Long, 0)
RT_RECORD(ChckBookRecord, CHCKBOOK_FIELDS)

#define ACCOUNT_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(Date, Long, 0) \
    F(DateDue, Long, 0) \
    F(DATEPAID, Long, 0) \
    F(Description, String, 250) \
    F(DisplayPaymentTerms, String, 40) \
    F(AmountPaid, Real, 0) \
    F(AmountDue, Real, 0) \
    F(AmountWOTax, Real, 0) \
    F(AmountTax, Real, 0) \
    F(Year, Long, 0) \
    F(MONTH, Long, 0) \
    F(Category, String, 20) \
    F(MONEYORDERNO, String, 20) \
    F(CheckNo, Long, 0) \
    F(CreditCardNo, String, 25)
RT_RECORD(AccountRecord, ACCOUNT_FIELDS)

#define MEMOS_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(DEFAULTMEMO, Byte, 0) \
    F(Title, String, 50) \
    F(MEMOS, String, 1000)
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
RT_RECORD(VendorRecord, VENDOR_FIELDS)

#define MERGE_FIELDS(F) \
    F(CUSTOMERNO, String, 10) \
    F(CUSTOMER, String, 40) \
    F(COMPANY, String, 40) \
    F(ADDRESS, String, 40) \
    F(ADDRESS2, String, 40) \
    F(ADDRESS3, String, 40) \
    F(CITY, String, 25) \
    F(STATE, String, 3) \
    F(COUNTY, String, 20) \
    F(COUNTRY, String, 25) \
    F(ZIPCODE, String, 10) \
    F(PHONENO, String, 30) \
    F(PHONENO2, String, 30) \
    F(FAXNO, String, 30) \
    F(ATTN, String, 40) \
    F(BALANCE, Real, 0) \
    F(CREDITLIMIT, Real, 0)
RT_RECORD(MergeRecord, MERGE_FIELDS)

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

#define FINANCE_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(CustomerNo, String, 10) \
    F(Year, Long, 0) \
    F(MONTH, Long, 0) \
    F(InvoiceNo, Long, 0) \
    F(CreditMemoNo, Long, 0) \
    F(Date, Long, 0) \
    F(DisplayPaymentTerms, String, 40) \
    F(MoneyOrderNo, String, 20) \
    F(CHECKNO, Long, 0) \
    F(Bank, String, 40) \
    F(CREDITCARDNO, String, 25) \
    F(CREDITCARDDATE, String, 5) \
    F(CreditCardAuthorizeNo, String, 8) \
    F(CreditCardOrderID, String, 20) \
    F(CreditCardVinNo, Long, 0) \
    F(Tax, Real, 0) \
    F(GST, Real, 0) \
    F(CountyTax, Real, 0) \
    F(CityTax, Real, 0) \
    F(Salesman, String, 15) \
    F(INVOICETOTAL, Real, 0) \
    F(AmountDue, Real, 0) \
    F(AmountPaid, Real, 0) \
    F(InitialBalance, Byte, 0) \
    F(CheckInvoice, Byte, 0) \
    F(ThirtyDays, Real, 0) \
    F(SixtyDays, Real, 0) \
    F(NinetyDays, Real, 0)
RT_RECORD(FinanceRecord, FINANCE_FIELDS)

#define SETUP_FIELDS(F) \
    F(RECORDNO, Byte, 0) \
    F(TOOLTIPOFF, Byte, 0) \
    F(COMPANYNAME, String, 50) \
    F(ADDRESS, String, 40) \
    F(ADDRESS2, String, 40) \
    F(ADDRESS3, String, 40) \
    F(CITY, String, 25) \
    F(STATE, String, 3) \
    F(COUNTY, String, 20) \
    F(COUNTRY, String, 25) \
    F(ZIPCODE, String, 10) \
    F(PHONENO, String, 30) \
    F(FAXNO, String, 30) \
    F(LABORRATE, Real, 0) \
    F(QUANTITY, Real, 0) \
    F(GRADUATEDTAX, Byte, 0) \
    F(GRADUATEDTAXBASE, Real, 0) \
    F(GRADUATEDTAXAMOUNT, Real, 0) \
    F(DISPLAYTAXTYPE, String, 40) \
    F(TAXPURCHASEORDER, Byte, 0) \
    F(GST, Real, 0) \
    F(GSTNUMBER, String, 20) \
    F(ABNUMBER, String, 20) \
    F(LASTNAME, String, 15) \
    F(FIRSTNAME, String, 10) \
    F(DRIVELETTER, String, 255) \
    F(DISPLAYDATENAME, String, 40) \
    F(CURRENCYSYMBOL, String, 3) \
    F(DISPLAYCURRENCYSYMBOLOTHER, String, 40) \
    F(DISPLAYCURRENCYTYPE, String, 40) \
    F(CURRENCYLOCATION, Byte, 0) \
    F(MINAMOUNT, Real, 0) \
    F(EMAILADDRESS, String, 40) \
    F(EMAILMESSAGELOCATION, Byte, 0) \
    F(EMAILDISPLAYBUSINESSADDRESS, Byte, 0) \
    F(EMAILPOPUPMESSAGE, Byte, 0) \
    F(WEBSITEADDRESS, String, 50) \
    F(INVENTORYMARKUP, Real, 0) \
    F(AUTOTAXITEM, Byte, 0) \
    F(CUSTOMERTAXRATE, Real, 0) \
    F(CUSTOMERCOUNTYTAXRATE, Real, 0) \
    F(CUSTOMERCITYTAXRATE, Real, 0) \
    F(TAXABLE, Byte, 0) \
    F(TAXSHIPPING, Byte, 0) \
    F(SHIPPING, Byte, 0) \
    F(ShippingMethod, String, 40) \
    F(USESHIPPINGPERCENT, Byte, 0) \
    F(SHIPPINGAMOUNT, Real, 0) \
    F(ALWAYSSHIPPING, Byte, 0) \
    F(UPSSERVERNAME, String, 40) \
    F(UPSUSERID, String, 20) \
    F(UPSPASSWORD, String, 20) \
    F(PROHIBITESELLING, Byte, 0) \
    F(PRICE1, String, 10) \
    F(PRICE2, String, 10) \
    F(PRICE3, String, 10) \
    F(PRICE4, String, 10) \
    F(PRICE5, String, 10) \
    F(PRICE6, String, 10) \
    F(REDLINEINVOICE, Byte, 0) \
    F(REDLINECUSTOMER, Byte, 0) \
    F(REDLINEINVENTORY, Byte, 0) \
    F(REDLINEPURCHASEORDER, Byte, 0) \
    F(REDLINEBUSINESSEXPENSES, Byte, 0) \
    F(NEWINVOICEASQUOTE, Byte, 0) \
    F(HIDECOST, Byte, 0) \
    F(HIDEPAIDINVOICES, Byte, 0) \
    F(HIDEPAIDPURCHASEORDERS, Byte, 0) \
    F(FINANCECHARGE, Real, 0) \
    F(ALWAYSRESTOCKFEE, Byte, 0) \
    F(USERESTOCKINGPERCENT, Byte, 0) \
    F(RESTOCKINGFEE, Real, 0) \
    F(SPREADSHEETSTYLE, Byte, 0) \
    F(DONOTTRACKSTOCK, Byte, 0) \
    F(ADDNEWITEMSTOSTOCK, Byte, 0) \
    F(ACCESSINVOICEPO, Byte, 0) \
    F(LABORCHARGESTRING, String, 20) \
    F(LABORGLOBALTEXT, String, 100) \
    F(ADDBACKORDERPRICE, Byte, 0) \
    F(SETSCROLLBAR, Byte, 0) \
    F(MAKEPDF, Byte, 0) \
    F(VERSIONNO, Real, 0) \
    F(BUSINESSNO, String, 20) \
    F(TURNOFFBACKUP, Byte, 0) \
    F(USESHORTDESCRIPTION, Byte, 0) \
    F(USESHORTDESCRIPTIONPO, Byte, 0) \
    F(USEAVERAGECOST, Byte, 0) \
    F(WALLPAPER, String, 255) \
    F(COLOR, Long, 0) \
    F(USECASHDRAWER, Byte, 0) \
    F(ESCCASH1, String, 3) \
    F(ESCCASH2, String, 3) \
    F(ESCCASH3, String, 3) \
    F(CASHPORT, String, 4) \
    F(EMAILINVOICESUBJECT, String, 254) \
    F(EMAILREPORTNO, Byte, 0) \
    F(EMAILPOSUBJECT, String, 254) \
    F(EMAILCMSUBJECT, String, 254) \
    F(EMAILCATALOGESUBJECT, String, 254) \
    F(EMAILFINANCESUBJECT, String, 254) \
    F(EMAILINVOICEMESSAGE, String, 1000) \
    F(EMAILPOMESSAGE, String, 1000) \
    F(EMAILCMMESSAGE, String, 1000) \
    F(EMAILCATALOGEMESSAGE, String, 1000) \
    F(EMAILFINANCEMESSAGE, String, 1000)
RT_RECORD(SetUpRecord, SETUP_FIELDS)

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

#define SALESMAN_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(SalesNo, String, 10) \
    F(LName, String, 25) \
    F(FName, String, 15) \
    F(Salesman, String, 40) \
    F(ADDRESS, String, 40) \
    F(ADDRESS2, String, 40) \
    F(ADDRESS3, String, 40) \
    F(City, String, 25) \
    F(State, String, 3) \
    F(COUNTY, String, 20) \
    F(COUNTRY, String, 25) \
    F(ZipCode, String, 10) \
    F(PHONENO, String, 25) \
    F(SSAN, String, 15) \
    F(DISPLAYGROSSPROFITCOMMISSION, String, 40) \
    F(ALLOWCOMMISSION, Byte, 0) \
    F(COMMISSIONRATE, Real, 0) \
    F(COMMENTS, String, 500)
RT_RECORD(SalesmanRecord, SALESMAN_FIELDS)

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
    F(Comments, String, 5000)
RT_RECORD(StockRecord, STOCK_FIELDS)

#define SETREP_FIELDS(F) \
    F(RECORDNO, Byte, 0) \
    F(PRINTDOTMATRIX, Byte, 0) \
    F(HIDEGRAPHICLINES, Byte, 0) \
    F(SETFONTS, Byte, 0) \
    F(TYPEFACE, String, 20) \
    F(FONTSIZE, Long, 0) \
    F(FONTCOLOR, Long, 0) \
    F(FONTSTYLE, Long, 0) \
    F(PAPERPRINTER, String, 64) \
    F(LABELPRINTER, String, 64) \
    F(RECEIPTPRINTER, String, 64) \
    F(USERECEIPTPRINTER, Byte, 0) \
    F(NETWORKPATH, String, 255) \
    F(LOGOSIZE, Byte, 0) \
    F(REVERSELOGO, Byte, 0) \
    F(LABELLINE, String, 80) \
    F(SHIPPINGLINE, String, 80) \
    F(MAILMERGEDOCUMENT, CString, 30) \
    F(MAILMERGEPROGRAMPATH, CString, 255) \
    F(ADDPRICETOINVENTORYLABELS, Byte, 0) \
    F(PRINTPRICEA, Byte, 0) \
    F(PRINTPRICEB, Byte, 0) \
    F(PRINTPRICEC, Byte, 0) \
    F(PRINTPRICED, Byte, 0) \
    F(PRINTPRICEE, Byte, 0) \
    F(PRINTPRICEF, Byte, 0) \
    F(DONOTPRINTPHOTO, Byte, 0) \
    F(HIDECOSTREPORTS, Byte, 0) \
    F(HIDEDISCOUNTSUBTOTALREPORTS, Byte, 0) \
    F(PAGENODISPLAY, Byte, 0) \
    F(VENDORLABELCOPIES, Long, 0) \
    F(INVENTORYLABELCOPIES, Long, 0) \
    F(CUSTOMERLABELCOPIES, Long, 0) \
    F(USERLABELCOPIES, Long, 0) \
    F(DISPLAYCUSTOMERDISCOUNT, Byte, 0) \
    F(DISPLAYBACKORDER, Byte, 0) \
    F(DISPLAYTAXNO, Byte, 0) \
    F(REMOVERETURNADDRESS, Byte, 0) \
    F(FREE3OF9VALUE, Byte, 0) \
    F(UPSCSVALUE, Byte, 0) \
    F(ENVELOPEREVERSE, Byte, 0) \
    F(DISPLAYENVELOPESIZE, String, 40) \
    F(DISPLAYPAPERSIZE, String, 40) \
    F(DISPLAYLABEL1TYPE, String, 40) \
    F(DISPLAYLABELTYPE, String, 40) \
    F(PICKLIST, Byte, 0) \
    F(PRINTCUSTOMERSHIPPINGADDRESS, Byte, 0) \
    F(PRINTSHIPPING, Byte, 0) \
    F(PRINTCHOICE, Byte, 0) \
    F(EMAILINVOICE, Byte, 0) \
    F(PRINTINVOICE, Byte, 0) \
    F(PRINTPREVIEW, Byte, 0) \
    F(PRINTNOHEADER, Byte, 0) \
    F(NOCOMPANYADDRESS, Byte, 0) \
    F(NOCOMPANYPHONENO, Byte, 0) \
    F(NOCUSTOMERPHONENO, Byte, 0) \
    F(DISPLAYPAYMENT, Byte, 0) \
    F(HIDEINVOICECOSTEXTENSIONS, Byte, 0) \
    F(PRINTITEMSABOVEMIN, Byte, 0) \
    F(PRINTCUSTOMERBACKORDERINVOICES, Byte, 0) \
    F(REBILLEXACT, Byte, 0) \
    F(ADDMEMOPICKLIST, Byte, 0) \
    F(PRINTINVOICELABELS, Byte, 0) \
    F(PRINTCUSTOMERADDRESSLABEL, Byte, 0) \
    F(PRINTCUSTOMERSHIPPINGLABEL, Byte, 0) \
    F(PRINTTOTALITEMS, Byte, 0) \
    F(ADDSHORTDESCRIPTIONTOSTOCKNO, Byte, 0) \
    F(ADDBLANKITEMLINE, Byte, 0) \
    F(PRINTONLYPDF, Byte, 0) \
    F(COPIESINVOICE, Long, 0) \
    F(COPIESCREDITMEMO, Long, 0) \
    F(COPIESPURCHASEORDER, Long, 0) \
    F(DATESTRING, String, 20) \
    F(DATESTRING1, String, 20) \
    F(CUSTOMERNOSTRING, String, 20) \
    F(CUSTOMERNOSTRING1, String, 20) \
    F(SALESIDSTRING, String, 20) \
    F(SALESIDSTRING1, String, 20) \
    F(TAXNOSTRING, String, 20) \
    F(TAXNOSTRING1, String, 20) \
    F(ABNSTRING, String, 20) \
    F(ABNSTRING1, String, 20) \
    F(CREDITMEMONOSTRING, String, 20) \
    F(CREDITMEMONOSTRING1, String, 20) \
    F(SUBTOTALSTRING, String, 20) \
    F(SUBTOTALSTRING1, String, 20) \
    F(DISCSTRING, String, 20) \
    F(DISCSTRING1, String, 20) \
    F(DISCTOTALSTRING, String, 20) \
    F(DISCTOTALSTRING1, String, 20) \
    F(LABORSTRING, String, 20) \
    F(LABORSTRING1, String, 20) \
    F(SHIPPINGSTRING, String, 20) \
    F(SHIPPINGSTRING1, String, 20) \
    F(STATETAXSTRING, String, 20) \
    F(STATETAXSTRING1, String, 20) \
    F(GSTSTRING, String, 20) \
    F(GSTSTRING1, String, 20) \
    F(CITYTAXSTRING, String, 20) \
    F(CITYTAXSTRING1, String, 20) \
    F(TOTALSTRING, String, 20) \
    F(TOTALSTRING1, String, 20) \
    F(PAIDSTRING, String, 20) \
    F(PAIDSTRING1, String, 20) \
    F(TOTALCREDITSTRING, String, 20) \
    F(TOTALCREDITSTRING1, String, 20) \
    F(TOTALDUESTRING, String, 20) \
    F(TOTALDUESTRING1, String, 20) \
    F(CREDITMEMOSTRING, String, 20) \
    F(CREDITMEMOSTRING1, String, 20) \
    F(ITNOSTRING, String, 20) \
    F(ITNOSTRING1, String, 20) \
    F(STOCKNOSTRING, String, 20) \
    F(STOCKNOSTRING1, String, 20) \
    F(QUANTITYSTRING, String, 20) \
    F(QUANTITYSTRING1, String, 20) \
    F(UNITSTRING, String, 20) \
    F(UNITSTRING1, String, 20) \
    F(LOCATIONSTRING, String, 20) \
    F(LOCATIONSTRING1, String, 20) \
    F(DESCRIPTIONSTRING, String, 20) \
    F(DESCRIPTIONSTRING1, String, 20) \
    F(PRICESTRING, String, 20) \
    F(PRICESTRING1, String, 20) \
    F(AMOUNTSTRING, String, 20) \
    F(AMOUNTSTRING1, String, 20) \
    F(CMGROUP1STRING, String, 20) \
    F(CMGROUP1STRING1, String, 20) \
    F(CMGROUP2STRING, String, 20) \
    F(CMGROUP2STRING1, String, 20) \
    F(QUOTESTRING, String, 20) \
    F(QUOTESTRING1, String, 20) \
    F(PACKINGLISTSTRING, String, 20) \
    F(PACKINGLISTSTRING1, String, 20) \
    F(ORDERNOSTRING, String, 20) \
    F(ORDERNOSTRING1, String, 20) \
    F(INVOICESTRING, String, 20) \
    F(INVOICESTRING1, String, 20) \
    F(INGROUP1STRING, String, 20) \
    F(INGROUP1STRING1, String, 20) \
    F(INGROUP2STRING, String, 20) \
    F(INGROUP2STRING1, String, 20) \
    F(ACCOUNTNOSTRING, String, 20) \
    F(ACCOUNTNOSTRING1, String, 20) \
    F(PARTNOSTRING, String, 20) \
    F(PARTNOSTRING1, String, 20) \
    F(POGROUP1STRING, String, 20) \
    F(POGROUP1STRING1, String, 20) \
    F(POGROUP2STRING, String, 20) \
    F(POGROUP2STRING1, String, 20) \
    F(PURCHASEORDERSTRING, String, 20) \
    F(PURCHASEORDERSTRING1, String, 20) \
    F(PHONESTRING, String, 20) \
    F(PHONESTRING1, String, 20) \
    F(ATTNSTRING, String, 20) \
    F(ATTNSTRING1, String, 20)
RT_RECORD(SetRepRecord, SETREP_FIELDS)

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
    F(UPDATED, String, 1)
RT_RECORD(StstrendRecord, STSTREND_FIELDS)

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

#define CATEGORY_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(PreCategoryFull, String, 20) \
    F(CATEGORYNAME, String, 20)
RT_RECORD(CategoryRecord, CATEGORY_FIELDS)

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

#define TAGSET_FIELDS(F) \
    F(Tbl, Short, 0) \
    F(Usr, Long, 0) \
    F(Source, String, 50) \
    F(Date, Long, 0) \
    F(Count, Long, 0) \
    F(Description, String, 250)
RT_RECORD(TagSetRecord, TAGSET_FIELDS)

#define TEMPFILE_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(Quantity, Real, 0) \
    F(STOCKNO, String, 20) \
    F(PARTNO, String, 20) \
    F(VENDOR, String, 40) \
    F(ACCOUNTNO, String, 20) \
    F(DESCRIPTION, String, 200) \
    F(CUSTOMERNO, String, 10)
RT_RECORD(TempFileRecord, TEMPFILE_FIELDS)

#define TAGFILE_FIELDS(F) \
    F(Usr, Long, 0) \
    F(Tbl, Short, 0) \
    F(Ptr, Long, 0) \
    F(Val, String, 10)
RT_RECORD(TagFileRecord, TAGFILE_FIELDS)

#define TAGFILEPOS_FIELDS(F) \
    F(Usr, Long, 0) \
    F(Tbl, Short, 0) \
    F(Pos, String, 256) \
    F(Val, String, 10)
RT_RECORD(TagFilePosRecord, TAGFILEPOS_FIELDS)

