/*
 * Lays out the customer-side records as field lists, each passed to RT_RECORD with the name of its
 * record type. A list calls the macro it is given as F once per field, with name, type and width,
 * so a field is added in one place. The lists share values: CustomerNo, 10 wide, stands in the
 * customer, merge and finance records, and SalesNo, 10 wide, in the customer and salesman records.
 * The merge list repeats customer fields with the same types and widths and has no RECORDNO.
 */
#pragma once
// Record layouts of the customer files: customers, referers, shipping, finance, salesmen, merge.
#include "platform/rt/file/decl.h"

// Position matters as much as the name: counting from zero, RECORDNO is 0, CustomerNo 1 and Date
// 2, so a field put before Date moves Date and all that follow. Names must differ by more than
// case, because lookup by name ignores case and stops at the first match. SName to SATTN form a
// second address block, not always at equal widths: SName takes 35 where Customer takes 40. Bank,
// card and payment terms fields come in pairs, the second ending in 1.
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
// The list is passed by its bare name: a function-like macro without parentheses stays unexpanded
// until it is given its F. It must therefore be defined above this line. Widths can differ between
// records that use the same name: Salesman is 40 here and 15 in the finance record, so a long name
// does not fit there whole.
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
