/*
 * Declares seven record types from field lists. Each list macro hands its fields to a macro F as
 * name, type and width, and RT_RECORD, given the type's name and the list, makes the record type
 * from them. String and CString fields carry a width, while Byte, Short, Long and Real fields
 * carry 0. The names become members that other code binds to: the document kinds point at
 * COPIESINVOICE, COPIESCREDITMEMO and COPIESPURCHASEORDER as int32_t members of SetRepRecord, so
 * renaming one or changing its Long type stops them compiling. TagFileRecord and TagFilePosRecord
 * differ in how they locate a record, by a Long Ptr or by a Pos of up to 256 characters.
 */
#pragma once
// Record layouts of the system files: setup, report settings, import maps, tags, scratch file.
#include "platform/rt/file/decl.h"

// F is a parameter, so the list has no meaning until a macro is passed in for it, and the same
// list can then be expanded in several ways. Every line but the last must end in a backslash: a
// missing one cuts the list short, and one after the last entry would pull the following line into
// the macro. A // comment beside an entry would swallow all entries after it, because the lines
// are joined before comments are removed. In F(FIELDNAME, String, 100) the name stands bare,
// without quotes, so that it can serve as a member name.
#define IMPEXP_FIELDS(F) \
    F(RECORDNO, Long, 0) \
    F(IMPEXP, String, 1) \
    F(FILENAME, String, 1) \
    F(FIELDNAME, String, 100) \
    F(SOURCEFIELD, String, 100)
// The list is passed by its name alone, without parentheses, so the preprocessor doesn't expand it
// here but leaves RT_RECORD to call it with a macro of its own. A list must therefore be defined
// by the time its RT_RECORD line is reached, and undefining it earlier would break the type. The
// first argument is the type's name as the rest of the program spells it.
RT_RECORD(ImpExpRecord, IMPEXP_FIELDS)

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
