/*
 * Holds one macro list per keyed file, and a list produces nothing until a caller passes it a
 * macro K to apply to each key. The dictionary does so twice, first for an enum that counts keys
 * from 0, then for handles that pair a declaration with that number, so CUS_CustomerNo_Key, fourth
 * in its list, is number 3. Inserting or moving a line renumbers the keys after it. X passes
 * through untouched: empty for the enum, the declaration's name for the handles.
 * APP_FILES_WITH_KEYS applies a macro to every keyed file.
 */
#pragma once
// The keys of each data file, declared once: the file's declaration builds its keys from this
// list, the dictionary derives each key's handle and number from it, and the tests read it.
//
//   FILE_KEYS(K, X) calls K(X, handle prefix, key name, (uniqueness, optional[, Primary][, Auto(n)]),
//                           components...)
// The key's label is the file's prefix, ":" and the name ("CUS:CustomerNo_Key"); its handle is
// the handle prefix and the name (CUS_CustomerNo_Key). A component is {"field"} or
// {"field", true} for a descending one. Keys are numbered in the order they are listed here.


#define CUSTOMER_KEYS(K, X) \
    K(X, CUS_, RecordNo_Key, (Dup, Opt, Auto(1)), {"RECORDNO"}) \
    K(X, CUS_, Customer_Key, (Dup, Opt), {"Customer"}) \
    K(X, CUS_, Date_Key, (Dup, Opt), {"Date"}, {"CustomerNo"}) \
    K(X, CUS_, CustomerNo_Key, (Unique, Opt, Primary), {"CustomerNo"}) \
    K(X, CUS_, CustomerNoR_Key, (Dup, Opt), {"CustomerNo", true}) \
    K(X, CUS_, CustomerName_Key, (Dup, Opt), {"LName"}, {"FName"}, {"CustomerNo"}) \
    K(X, CUS_, CustomerNameR_Key, (Dup, Opt), {"LName", true}, {"FName"}) \
    K(X, CUS_, Phone_Key, (Dup, Opt), {"PhoneNo"}) \
    K(X, CUS_, PhoneR_Key, (Dup, Opt), {"PhoneNo", true}) \
    K(X, CUS_, ZipCode_Key, (Dup, Opt), {"ZipCode"}, {"LName"}, {"FName"}) \
    K(X, CUS_, ZipCodeR_Key, (Dup, Opt), {"ZipCode", true}, {"LName", true}, {"FName", true}) \
    K(X, CUS_, Company_Key, (Dup, Opt), {"Company"}) \
    K(X, CUS_, CompanyR_Key, (Dup, Opt), {"Company", true}) \
    K(X, CUS_, EmailAddress_Key, (Dup, Opt), {"EmailAddress"}) \
    K(X, CUS_, EmailAddressR_Key, (Dup, Opt), {"EmailAddress", true}) \
    K(X, CUS_, County_Key, (Dup, Opt), {"County"}) \
    K(X, CUS_, CountyName_Key, (Dup, Opt), {"County"}, {"LName"}, {"FName"}) \
    K(X, CUS_, CountyNameR_Key, (Dup, Opt), {"County", true}, {"LName"}, {"FName"}) \
    K(X, CUS_, State_Key, (Dup, Opt), {"State"}, {"City"}, {"LName"}, {"FName"}) \
    K(X, CUS_, StateR_Key, (Dup, Opt), {"State", true}, {"City", true}, {"LName"}, {"FName"}) \
    K(X, CUS_, Country_Key, (Dup, Opt), {"Country"}) \
    K(X, CUS_, SalesNo_Key, (Dup, Opt), {"SalesNo"}, {"CustomerNo"}) \
    K(X, CUS_, CountryName_Key, (Dup, Opt), {"Country"}, {"LName"}, {"FName"}) \
    K(X, CUS_, CountryNameR_Key, (Dup, Opt), {"Country", true}, {"LName"}, {"FName"})

// The flags sit in parentheses so that their commas do not split them into several macro
// arguments. Two records may share a FULLNAME but not a SHORTNAME. The handle is built from the
// name exactly as spelt here, REF_ShortNamer_Key.
#define REFERER_KEYS(K, X) \
    K(X, REF_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, REF_, ShortNamer_Key, (Unique, Opt), {"SHORTNAME"}) \
    K(X, REF_, LongName_Key, (Dup, Opt), {"FULLNAME"})

// RecordNo_Key can appear in list after list because the handle prefix is pasted in front. The
// handles live at global scope and the enumerators in one namespace, so prefix and name together
// must be unique across all files.
#define SHIPPING_KEYS(K, X) \
    K(X, SHI_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, SHI_, ShippingMethod_Key, (Unique, Opt), {"SHIPPINGMETHOD"})

// The three components sort from left to right: by IMPEXP, then FILENAME, then FIELDNAME. Records
// that agree on the first two therefore lie next to each other.
#define IMPEXP_KEYS(K, X) \
    K(X, IMP_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, IMP_, IEFieldName_Key, (Dup, Opt), {"IMPEXP"}, {"FILENAME"}, {"FIELDNAME"})

// StockNo_Key is unique on the pair, not on either field. Serial 7 may occur under stock A and
// again under stock B, but not twice under A.
#define SERIALNO_KEYS(K, X) \
    K(X, SEN_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, SEN_, StockNo_Key, (Unique, Opt), {"STOCKNO"}, {"SERIALNO"})

// The only key of this file, so its number is 0. It is unique on the pair, so the same SUBCATEGORY
// may occur under different CATEGORY values. There is no record number key and no Primary one.
#define SCATEGORY_KEYS(K, X) \
    K(X, SCA_, SubCategory_Key, (Unique, Opt), {"CATEGORY"}, {"SUBCATEGORY"})

// The descending DateCheckR_Key is listed before DateCheck_Key, giving them numbers 3 and 4.
// Swapping them to match the other pairs would change both numbers.
#define CHCKBOOK_KEYS(K, X) \
    K(X, CHE_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, CHE_, CheckNo_Key, (Unique, Opt), {"CheckNo"}) \
    K(X, CHE_, CheckNoR_Key, (Unique, Opt), {"CheckNo", true}) \
    K(X, CHE_, DateCheckR_Key, (Dup, Opt), {"Date", true}, {"CheckNo", true}) \
    K(X, CHE_, DateCheck_Key, (Dup, Opt), {"Date"}, {"CheckNo"}) \
    K(X, CHE_, ReconciledCheck_Key, (Dup, Opt), {"Reconciled"}, {"CheckNo"}) \
    K(X, CHE_, ReconciledCheckR_Key, (Dup, Opt), {"Reconciled", true}, {"CheckNo", true}) \
    K(X, CHE_, Category_Key, (Dup, Opt), {"Category"}, {"SUBCATEGORY"}, {"CheckNo"}) \
    K(X, CHE_, CategoryR_Key, (Dup, Opt), {"Category", true}, {"CheckNo"})

// Year comes before MONTH in YearMonth_Key, so month 12 of one year sorts directly before month 1
// of the next. Terms_Key and TermsR_Key sort on DisplayPaymentTerms, and both keep Date ascending
// within equal terms.
#define ACCOUNT_KEYS(K, X) \
    K(X, ACC_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, ACC_, DateDue_Key, (Dup, Opt), {"DateDue"}) \
    K(X, ACC_, Date_Key, (Dup, Opt), {"Date"}) \
    K(X, ACC_, DateR_Key, (Dup, Opt), {"Date", true}) \
    K(X, ACC_, Category_Key, (Dup, Opt), {"Category"}, {"Date"}) \
    K(X, ACC_, CategoryR_Key, (Dup, Opt), {"Category", true}, {"Date"}) \
    K(X, ACC_, Description_Key, (Dup, Opt), {"Description"}) \
    K(X, ACC_, DescriptionR_Key, (Dup, Opt), {"Description", true}) \
    K(X, ACC_, Terms_Key, (Dup, Opt), {"DisplayPaymentTerms"}, {"Date"}) \
    K(X, ACC_, TermsR_Key, (Dup, Opt), {"DisplayPaymentTerms", true}, {"Date"}) \
    K(X, ACC_, CheckNo_Key, (Dup, Opt), {"CheckNo"}) \
    K(X, ACC_, YearMonth_Key, (Dup, Opt), {"Year"}, {"MONTH"})

// RecordNoR_Key is marked Dup although it sorts the same field as RecordNo_Key; the Unique flag
// there already rules out repeated numbers. Title_Key and TitleR_Key both carry Unique.
#define MEMOS_KEYS(K, X) \
    K(X, MEM_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, MEM_, RecordNoR_Key, (Dup, Opt), {"RECORDNO", true}) \
    K(X, MEM_, DefaultMemo_Key, (Unique, Opt), {"DEFAULTMEMO"}) \
    K(X, MEM_, Title_Key, (Unique, Opt), {"Title"}) \
    K(X, MEM_, TitleR_Key, (Unique, Opt), {"Title", true})

// CreditMemoNo_Key orders lines by memo and then by item: memo 10 item 1, memo 10 item 2, memo 11
// item 1. It is Dup, so the key itself does not forbid a repeated pair.
#define CRSCRIPTION_KEYS(K, X) \
    K(X, CRS_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, CRS_, CreditMemoNo_Key, (Dup, Opt, Auto(2)), {"CreditMemoNo"}, {"ItemNo"}) \
    K(X, CRS_, Date_Key, (Dup, Opt), {"DATE"}) \
    K(X, CRS_, SalesNo_Key, (Dup, Opt), {"SALESNO"}, {"STOCKNO"})

// Vendor_Key, on the Vendor field, is the Primary key and number 3; VendorNo_Key sorts on
// AccountNo. VendorNameR_key and PhoneR_key end in a small k, and C++ code must spell their
// handles that way, while a lookup by label ignores case.
#define VENDOR_KEYS(K, X) \
    K(X, VEN_, RecordNo_Key, (Dup, Opt, Auto(1)), {"RECORDNO"}) \
    K(X, VEN_, VendorNo_Key, (Dup, Opt), {"AccountNo"}) \
    K(X, VEN_, VendorNoR_Key, (Dup, Opt), {"AccountNo", true}) \
    K(X, VEN_, Vendor_Key, (Unique, Opt, Primary), {"Vendor"}) \
    K(X, VEN_, VendorR_Key, (Dup, Opt), {"Vendor", true}) \
    K(X, VEN_, VendorName_Key, (Dup, Opt), {"LName"}, {"FName"}, {"AccountNo"}) \
    K(X, VEN_, VendorNameR_key, (Dup, Opt), {"LName", true}, {"FName"}, {"AccountNo"}) \
    K(X, VEN_, Phone_Key, (Dup, Opt), {"PhoneNo"}) \
    K(X, VEN_, PhoneR_key, (Dup, Opt), {"PhoneNo", true}) \
    K(X, VEN_, CityState_Key, (Dup, Opt), {"City"}, {"State"}) \
    K(X, VEN_, CityStateR_Key, (Dup, Opt), {"City", true}, {"State"}) \
    K(X, VEN_, EmailAddress_Key, (Dup, Opt), {"EmailAddress"}) \
    K(X, VEN_, EmailAddressR_Key, (Dup, Opt), {"EmailAddress", true}) \
    K(X, VEN_, SalesNo_Key, (Dup, Opt), {"SalesNo"}, {"Vendor"})

// StockNoVendor_Key and StockNoDate_Key use the same three fields in a different order. For one
// stock number with vendor X on day 5 and vendor Y on day 3, the first gives X then Y and the
// second gives Y then X. PurOrderItem_Key adds ItemNo to the order number, which PurOrderNo_Key
// leaves out.
#define PURDESCRIPTION_KEYS(K, X) \
    K(X, PUD_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, PUD_, PurOrderItem_Key, (Dup, Opt, Auto(2)), {"PurOrderNo"}, {"ItemNo"}) \
    K(X, PUD_, PurOrderNo_Key, (Dup, Opt), {"PurOrderNo"}) \
    K(X, PUD_, Vendor_Key, (Dup, Opt), {"Vendor"}, {"StockNo"}) \
    K(X, PUD_, StockNo_Key, (Dup, Opt), {"StockNo"}) \
    K(X, PUD_, Date_Key, (Dup, Opt), {"Date"}, {"StockNo"}) \
    K(X, PUD_, StockNoVendor_Key, (Dup, Opt), {"StockNo"}, {"Vendor"}, {"Date"}) \
    K(X, PUD_, StockNoVendorR_Key, (Dup, Opt), {"StockNo", true}, {"Vendor", true}, {"Date", true}) \
    K(X, PUD_, StockNoDate_Key, (Dup, Opt), {"StockNo"}, {"Date"}, {"Vendor"}) \
    K(X, PUD_, StockNoDateR_Key, (Dup, Opt), {"StockNo", true}, {"Date", true}, {"Vendor", true}) \
    K(X, PUD_, SalesNo_Key, (Dup, Opt), {"SALESNO"}, {"PARTNO"})

// No key here is marked Primary, although RecordNo_Key is unique, so code must not assume that
// every file has a primary key. YearVendor_Key is one of the few marked NotOpt.
#define VENFIN_KEYS(K, X) \
    K(X, VEF_, RecordNo_Key, (Unique, Opt, Auto(1)), {"RECORDNO"}) \
    K(X, VEF_, POrderNo_Key, (Dup, Opt), {"POrderNo"}) \
    K(X, VEF_, Vendor_Key, (Dup, Opt), {"Vendor"}) \
    K(X, VEF_, VendorDate_Key, (Dup, Opt), {"Vendor"}, {"Date"}) \
    K(X, VEF_, VendorDateR_Key, (Dup, Opt), {"Vendor", true}, {"Date", true}) \
    K(X, VEF_, DateCheckNo_Key, (Dup, Opt), {"Date"}, {"CheckNo"}) \
    K(X, VEF_, YearVendor_Key, (Dup, NotOpt), {"Year"}, {"Vendor"}) \
    K(X, VEF_, VendorPurchaseOrderNo_Key, (Dup, Opt), {"Vendor"}, {"POrderNo"}) \
    K(X, VEF_, VendorPurchaseOrderNoR_Key, (Dup, Opt), {"Vendor", true}, {"POrderNo", true})

// BankTerms_Key is CreditCardTerms_Key with Bank placed in front, so it groups by bank first.
// CustomerNo_Key leaves the order within a customer open, while CustomerDate_Key and
// CustomerInvoice_Key settle it by date or invoice number. YearCustomerNo_Key is NotOpt, unlike
// the others in this list.
#define FINANCE_KEYS(K, X) \
    K(X, FIN_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, FIN_, YearCustomerNo_Key, (Dup, NotOpt), {"Year"}, {"CustomerNo"}) \
    K(X, FIN_, InvoiceNo_Key, (Dup, Opt), {"InvoiceNo"}) \
    K(X, FIN_, CreditMemoNo_Key, (Dup, Opt), {"CreditMemoNo"}) \
    K(X, FIN_, Date_Key, (Dup, Opt), {"Date"}) \
    K(X, FIN_, CustomerNo_Key, (Dup, Opt), {"CustomerNo"}) \
    K(X, FIN_, CustomerDate_Key, (Dup, Opt), {"CustomerNo"}, {"Date"}) \
    K(X, FIN_, CustomerDateR_Key, (Dup, Opt), {"CustomerNo", true}, {"Date", true}) \
    K(X, FIN_, CustomerInvoice_Key, (Dup, Opt), {"CustomerNo"}, {"InvoiceNo"}) \
    K(X, FIN_, CustomerInvoiceR_Key, (Dup, Opt), {"CustomerNo", true}, {"InvoiceNo", true}) \
    K(X, FIN_, CustomerCreditMemo_Key, (Dup, Opt), {"CustomerNo"}, {"CreditMemoNo"}) \
    K(X, FIN_, CustomerCreditMemoR_Key, (Dup, Opt), {"CustomerNo", true}, {"CreditMemoNo", true}) \
    K(X, FIN_, CreditCardTerms_Key, (Dup, Opt), {"DisplayPaymentTerms"}, {"CREDITCARDNO"}, {"CreditCardAuthorizeNo"}) \
    K(X, FIN_, BankTerms_Key, (Dup, Opt), {"Bank"}, {"DisplayPaymentTerms"}, {"CREDITCARDNO"}, {"CreditCardAuthorizeNo"}) \
    K(X, FIN_, YearMonth_Key, (Dup, Opt), {"Year"}, {"MONTH"})

// The single key is number 0 and has no Auto flag, unlike the record number keys of most files.
#define SETUP_KEYS(K, X) \
    K(X, SET_, RecordNo_Key, (Unique, Opt, Primary), {"RECORDNO"})

// Both RecordNo_Key and POrderNo_Key carry Auto(1), but only POrderNo_Key is Unique and Primary.
// Vendor_Key is unique on vendor and order number together, so one vendor may have many orders.
// InvoiceNo_Key and ShippingTrackingNo_Key are unique on their own field.
#define PURORDER_KEYS(K, X) \
    K(X, PUR_, RecordNo_Key, (Dup, Opt, Auto(1)), {"RECORDNO"}) \
    K(X, PUR_, POrderNo_Key, (Unique, Opt, Primary, Auto(1)), {"POrderNo"}) \
    K(X, PUR_, POrderNoR_Key, (Dup, Opt), {"POrderNo", true}) \
    K(X, PUR_, JobOrderNo_Key, (Dup, Opt), {"JobOrderNo"}, {"POrderNo"}) \
    K(X, PUR_, VendorNo_Key, (Dup, Opt), {"AccountNo"}, {"Vendor"}, {"POrderNo"}) \
    K(X, PUR_, VendorNoR_Key, (Dup, Opt), {"AccountNo", true}, {"Vendor", true}, {"POrderNo", true}) \
    K(X, PUR_, Vendor_Key, (Unique, Opt), {"Vendor"}, {"POrderNo"}) \
    K(X, PUR_, VendorR_Key, (Dup, Opt), {"AccountNo", true}, {"Vendor", true}) \
    K(X, PUR_, CustomerName_Key, (Dup, Opt), {"Customer"}, {"POrderNo"}) \
    K(X, PUR_, CustomerNameR_Key, (Dup, Opt), {"Customer", true}, {"POrderNo", true}) \
    K(X, PUR_, Date_Key, (Dup, Opt), {"Date"}, {"POrderNo"}) \
    K(X, PUR_, DateR_Key, (Dup, Opt), {"Date", true}, {"POrderNo", true}) \
    K(X, PUR_, SalesmanNo_Key, (Dup, Opt), {"SalesmanNo"}, {"POrderNo"}) \
    K(X, PUR_, SalesmanNoR_Key, (Dup, Opt), {"SalesmanNo", true}, {"POrderNo", true}) \
    K(X, PUR_, ShippingTrackingNo_Key, (Unique, Opt), {"SHIPPINGTRACKINGNO"}) \
    K(X, PUR_, InvoiceNo_Key, (Unique, Opt), {"InvoiceNo"}) \
    K(X, PUR_, InvoiceNoR_Key, (Dup, Opt), {"InvoiceNo", true})

// As with SETUP, the one key is Primary and has no Auto flag.
#define TOTALINV_KEYS(K, X) \
    K(X, TOT_, RecordNo_Key, (Unique, Opt, Primary), {"RECORDNO"})

// SalesmanNo_Key sorts on the field SalesNo; the key's name is not the field's name. RecordNo_Key
// is unique too, but the Primary key is SalesmanNo_Key, number 1.
#define SALESMAN_KEYS(K, X) \
    K(X, SAL_, RecordNo_Key, (Unique, Opt, Auto(1)), {"RECORDNO"}) \
    K(X, SAL_, SalesmanNo_Key, (Unique, Opt, Primary), {"SalesNo"}) \
    K(X, SAL_, SalesmanNoR_Key, (Dup, Opt), {"SalesNo", true}) \
    K(X, SAL_, SalesmanName_Key, (Dup, Opt), {"LName"}, {"FName"}) \
    K(X, SAL_, SalesmanNameR_Key, (Dup, Opt), {"LName", true}, {"FName", true})

// The spelling Catagory is part of both the key names and the field names. Looking a key up by
// label ignores case but not spelling, so it must be written this way everywhere. CatagoryR_Key
// turns round the category and subcategory but keeps StockNo ascending: within one subcategory,
// stock 1 still comes before stock 2.
#define STOCK_KEYS(K, X) \
    K(X, STO_, RecordNo_Key, (Unique, Opt, Auto(1)), {"RECORDNO"}) \
    K(X, STO_, StockNo_Key, (Unique, Opt, Primary), {"StockNo"}) \
    K(X, STO_, StockNoR_Key, (Dup, Opt), {"StockNo", true}) \
    K(X, STO_, PartNo_Key, (Dup, Opt), {"PartNo"}) \
    K(X, STO_, PartNoR_Key, (Dup, Opt), {"PartNo", true}) \
    K(X, STO_, Vendor_Key, (Dup, Opt), {"Vendor"}) \
    K(X, STO_, VendorR_Key, (Dup, Opt), {"Vendor", true}) \
    K(X, STO_, Manufactur_Key, (Dup, Opt), {"Manufactur"}, {"PartNo"}) \
    K(X, STO_, ManufacturR_Key, (Dup, Opt), {"Manufactur", true}, {"PartNo"}) \
    K(X, STO_, Catagory_Key, (Dup, Opt), {"Catagory"}, {"SubCatagory"}, {"StockNo"}) \
    K(X, STO_, CatagoryR_Key, (Dup, Opt), {"Catagory", true}, {"SubCatagory", true}, {"StockNo"}) \
    K(X, STO_, SubCatagory_Key, (Dup, Opt), {"SubCatagory"}, {"StockNo"}) \
    K(X, STO_, SubCatagoryR_Key, (Dup, Opt), {"SubCatagory", true}, {"StockNo"}) \
    K(X, STO_, Description_Key, (Dup, Opt), {"Description"}) \
    K(X, STO_, DescriptionR_Key, (Dup, Opt), {"Description", true}) \
    K(X, STO_, SpecialItem_Key, (Dup, Opt), {"SPECIALITEM"}, {"StockNo"}) \
    K(X, STO_, DateAdded_Key, (Dup, Opt), {"DateAdded"}, {"StockNo"})

// One Primary key without Auto, as in SETUP and TOTALINV.
#define SETREP_KEYS(K, X) \
    K(X, SER_, RecordNo_Key, (Unique, Opt, Primary), {"RECORDNO"})

// InvoiceNo_Key, number 1, is the Primary key, and RecordNo_Key is Dup. Many keys end in
// InvoiceNo, which gives records with the same name, company or date a settled order.
// InvoiceRebill_Key groups by REBILL, then by DISPLAYREBILLCYCLE. RefererName_Key sorts on
// SHORTNAME, and the handle INV_CompanyName_key has a small k.
#define INVOICE_KEYS(K, X) \
    K(X, INV_, RecordNo_Key, (Dup, Opt, Auto(1)), {"RECORDNO"}) \
    K(X, INV_, InvoiceNo_Key, (Unique, Opt, Primary, Auto(1)), {"InvoiceNo"}) \
    K(X, INV_, InvoiceNoR_Key, (Dup, Opt), {"InvoiceNo", true}) \
    K(X, INV_, Customer_Key, (Unique, Opt), {"CustomerNo"}, {"InvoiceNo"}) \
    K(X, INV_, CustomerR_Key, (Dup, Opt), {"CustomerNo", true}, {"InvoiceNo", true}) \
    K(X, INV_, CustomerName_Key, (Dup, Opt), {"LName"}, {"FName"}, {"InvoiceNo"}) \
    K(X, INV_, CustomerNameR_Key, (Dup, Opt), {"LName", true}, {"FName", true}, {"InvoiceNo", true}) \
    K(X, INV_, CompanyName_key, (Dup, Opt), {"Company"}, {"InvoiceNo"}) \
    K(X, INV_, CompanyNameR_Key, (Dup, Opt), {"Company", true}, {"InvoiceNo", true}) \
    K(X, INV_, Date_Key, (Dup, Opt), {"Date"}, {"InvoiceNo"}) \
    K(X, INV_, DateR_Key, (Dup, Opt), {"Date", true}, {"InvoiceNo", true}) \
    K(X, INV_, POnumber_Key, (Dup, Opt), {"POnumber"}) \
    K(X, INV_, POnumberR_Key, (Dup, Opt), {"POnumber", true}) \
    K(X, INV_, SalesmanNo_Key, (Dup, Opt), {"SalesmanNo"}, {"InvoiceNo"}) \
    K(X, INV_, SalesmanNoR_Key, (Dup, Opt), {"Salesman", true}, {"InvoiceNo", true}) \
    K(X, INV_, Quotes_Key, (Dup, Opt), {"Quotes"}) \
    K(X, INV_, InvoiceRebill_Key, (Dup, Opt), {"REBILL"}, {"DISPLAYREBILLCYCLE"}, {"InvoiceNo"}) \
    K(X, INV_, ShippingTrackingNo_Key, (Unique, Opt), {"SHIPPINGTRACKINGNO"}) \
    K(X, INV_, ShippingDate_Key, (Dup, Opt), {"ShippingDate"}) \
    K(X, INV_, RefererName_Key, (Dup, Opt), {"SHORTNAME"}, {"InvoiceNo"})

// Neither key is Unique or Primary, so no key here prevents two records from sharing a RECORDNO or
// a STOCKNO. Code that expects one record per stock number must check for more.
#define SPECIAL_KEYS(K, X) \
    K(X, SPE_, RecordNo_Key, (Dup, Opt, Auto(1)), {"RECORDNO"}) \
    K(X, SPE_, StockNo_Key, (Dup, Opt), {"STOCKNO"})

// The two date orders use different fields: Date_Key sorts on PODATE, while StockDate_Key sorts on
// DATERECEIVED within a stock number.
#define STSTREND_KEYS(K, X) \
    K(X, STS_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, STS_, Date_Key, (Dup, Opt), {"PODATE"}, {"PORDERNO"}) \
    K(X, STS_, PurOrderNo_Key, (Dup, Opt), {"PORDERNO"}) \
    K(X, STS_, StockNo_Key, (Dup, Opt), {"StockNo"}) \
    K(X, STS_, StockDate_Key, (Dup, Opt), {"StockNo"}, {"DATERECEIVED"}) \
    K(X, STS_, Vendor_Key, (Dup, Opt), {"Vendor"}, {"StockNo"})

// InvoiceNo_Key and Invoice_Key are easily confused: the first sorts by invoice and then ItemNo,
// the second by invoice alone. The last key is named SubCategory without the usual ending, so its
// handle is DEC_SubCategory, number 18. Category_Key and SubCategory swap their first two
// components, so one groups by category first and the other by subcategory.
#define DESCRIPTION_KEYS(K, X) \
    K(X, DEC_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, DEC_, InvoiceNo_Key, (Dup, Opt, Auto(2)), {"InvoiceNo"}, {"ItemNo"}) \
    K(X, DEC_, CustomerNo_Key, (Dup, Opt), {"CustomerNo"}) \
    K(X, DEC_, StockNoDate_Key, (Dup, Opt), {"StockNo"}, {"Date"}, {"CustomerNo"}) \
    K(X, DEC_, StockNoDateR_Key, (Dup, Opt), {"StockNo", true}, {"Date", true}, {"CustomerNo", true}) \
    K(X, DEC_, Invoice_Key, (Dup, Opt), {"InvoiceNo"}) \
    K(X, DEC_, InvoiceR_Key, (Dup, Opt), {"InvoiceNo", true}) \
    K(X, DEC_, CustomerNoStockNo_Key, (Dup, Opt), {"CustomerNo"}, {"StockNo"}) \
    K(X, DEC_, CustomerNoStockNoR_Key, (Dup, Opt), {"CustomerNo", true}, {"StockNo"}) \
    K(X, DEC_, VendorStockNo_Key, (Dup, Opt), {"Vendor"}, {"StockNo"}) \
    K(X, DEC_, StockNo_Key, (Dup, Opt), {"StockNo"}) \
    K(X, DEC_, StockNoR_Key, (Dup, Opt), {"StockNo", true}) \
    K(X, DEC_, Date_Key, (Dup, Opt), {"Date"}) \
    K(X, DEC_, StockNoCustomerNo_Key, (Dup, Opt), {"StockNo"}, {"CustomerNo"}, {"Date"}) \
    K(X, DEC_, StockNoCustomerNoR_Key, (Dup, Opt), {"StockNo", true}, {"CustomerNo", true}, {"Date", true}) \
    K(X, DEC_, CustomerNoBackOrder_Key, (Dup, Opt), {"CustomerNo"}, {"BACKORDER"}) \
    K(X, DEC_, SalesNo_Key, (Dup, Opt), {"SalesNo"}, {"StockNo"}) \
    K(X, DEC_, Category_Key, (Dup, Opt), {"CATAGORY"}, {"SUBCATAGORY"}, {"StockNo"}) \
    K(X, DEC_, SubCategory, (Dup, Opt), {"SUBCATAGORY"}, {"CATAGORY"}, {"StockNo"})

// CATEGORYNAME is Dup, so the same name may occur under different PreCategoryFull values.
// PreCategoryFull_Key gathers the records that share such a value and sorts them by name.
#define CATEGORY_KEYS(K, X) \
    K(X, CAT_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, CAT_, Category_Key, (Dup, Opt), {"CATEGORYNAME"}) \
    K(X, CAT_, PreCategoryFull_Key, (Dup, Opt), {"PreCategoryFull"}, {"CATEGORYNAME"})

// Laid out much like INVOICE, with CreditMemoNo as the Primary number. Invoice_Key is Dup, so
// several credit memos may carry the same INVOICENO.
#define CREDIT_KEYS(K, X) \
    K(X, CRE_, RecordNo_Key, (Dup, Opt, Auto(1)), {"RECORDNO"}) \
    K(X, CRE_, CreditMemoNo_Key, (Unique, Opt, Primary, Auto(1)), {"CreditMemoNo"}) \
    K(X, CRE_, CreditMemoNoR_Key, (Dup, Opt), {"CreditMemoNo", true}) \
    K(X, CRE_, Customer_Key, (Unique, Opt), {"CustomerNo"}, {"CreditMemoNo"}) \
    K(X, CRE_, CustomerR_Key, (Dup, Opt), {"CustomerNo", true}, {"CreditMemoNo", true}) \
    K(X, CRE_, CustomerName_Key, (Dup, Opt), {"LName"}, {"FName"}, {"CreditMemoNo"}) \
    K(X, CRE_, CustomerNameR_Key, (Dup, Opt), {"LName", true}, {"CreditMemoNo", true}, {"FName", true}) \
    K(X, CRE_, CompanyName_key, (Dup, Opt), {"Company"}, {"CreditMemoNo"}) \
    K(X, CRE_, CompanyNameR_Key, (Dup, Opt), {"Company", true}, {"CreditMemoNo", true}) \
    K(X, CRE_, SalesmanNo_Key, (Dup, Opt), {"SalesmanNo"}, {"CreditMemoNo"}) \
    K(X, CRE_, SalesmanNoR_Key, (Dup, Opt), {"SalesmanNo", true}, {"CreditMemoNo", true}) \
    K(X, CRE_, Date_Key, (Dup, Opt), {"Date"}, {"CreditMemoNo"}) \
    K(X, CRE_, DateR_Key, (Dup, Opt), {"Date", true}, {"CreditMemoNo", true}) \
    K(X, CRE_, Invoice_Key, (Dup, Opt), {"INVOICENO"})

// The underscore belongs to the file's prefix here, so the label is "TS_:TblKey" and the handle
// TS_TblKey, without a second underscore. TblKey is unique on Tbl alone, so two Usr values cannot
// share a Tbl value.
#define TAGSET_KEYS(K, X) \
    K(X, TS_, TblKey, (Unique, NotOpt, Primary), {"Tbl"}) \
    K(X, TS_, UsrTblKey, (Dup, Opt), {"Usr"}, {"Tbl"}) \
    K(X, TS_, UsrSourceDateKey, (Dup, Opt), {"Usr"}, {"Source"}, {"Date"})

// Quantity_Key is descending although its name has no R, so the direction must be read from the
// components. Vendor_Key mixes directions: quantities 5 and 9 for vendor A and 7 for vendor B come
// out as A 9, A 5, B 7. STOCKNO and CUSTOMERNO are each unique alone, not as a pair.
#define TEMPFILE_KEYS(K, X) \
    K(X, TEM_, RecordNo_Key, (Unique, Opt, Primary, Auto(1)), {"RECORDNO"}) \
    K(X, TEM_, StockNo_Key, (Unique, Opt), {"STOCKNO"}) \
    K(X, TEM_, CustomerNo_Key, (Unique, Opt), {"CUSTOMERNO"}) \
    K(X, TEM_, Quantity_Key, (Dup, Opt), {"Quantity", true}) \
    K(X, TEM_, Vendor_Key, (Dup, Opt), {"VENDOR"}, {"Quantity", true})

// Both keys begin with Usr and Tbl, so the records of one such pair lie together in either order.
// PtrKey allows a Ptr value once within a pair; ValKey allows repeated values.
#define TAGFILE_KEYS(K, X) \
    K(X, TF_, PtrKey, (Unique, Opt, Primary), {"Usr"}, {"Tbl"}, {"Ptr"}) \
    K(X, TF_, ValKey, (Dup, Opt), {"Usr"}, {"Tbl"}, {"Val"})

// Has the same shape as TAGFILE, with Pos in place of Ptr. Both files have a ValKey, and only the
// prefixes keep TF_ValKey and TP_ValKey apart.
#define TAGFILEPOS_KEYS(K, X) \
    K(X, TP_, PosKey, (Unique, Opt, Primary), {"Usr"}, {"Tbl"}, {"Pos"}) \
    K(X, TP_, ValKey, (Dup, Opt), {"Usr"}, {"Tbl"}, {"Val"})

// Every file that has keys, with its declaration.
#define APP_FILES_WITH_KEYS(F) \
    F(CUSTOMER) \
    F(REFERER) \
    F(SHIPPING) \
    F(IMPEXP) \
    F(SERIALNO) \
    F(SCATEGORY) \
    F(CHCKBOOK) \
    F(ACCOUNT) \
    F(MEMOS) \
    F(CRSCRIPTION) \
    F(VENDOR) \
    F(PURDESCRIPTION) \
    F(VENFIN) \
    F(FINANCE) \
    F(SETUP) \
    F(PURORDER) \
    F(TOTALINV) \
    F(SALESMAN) \
    F(STOCK) \
    F(SETREP) \
    F(INVOICE) \
    F(SPECIAL) \
    F(STSTREND) \
    F(DESCRIPTION) \
    F(CATEGORY) \
    F(CREDIT) \
    F(TAGSET) \
    F(TEMPFILE) \
    F(TAGFILE) \
    F(TAGFILEPOS)

