#pragma once
// The data dictionary: the declarations of the 31 data files and the names the code reaches them
// by. For a file labelled CUSTOMER with prefix CUS:
//   CUSTOMER_DECL        its declaration (path, version, fields, keys), one per process
//   CUS                  this thread's record buffer (CUS.CustomerNo)
//   CUSTOMER             this thread's instance of the file (OPEN(CUSTOMER))
//   CUS_CustomerNo_Key   a key; works with any thread's instance
// Buffers and instances are per thread: a thread's first use of any of them creates that
// thread's set, and they are destroyed (files closed) when the thread ends.
#include <concepts>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "data/dictionary/records.h"
#include "platform/rt/file/file.h"

// The declarations, in declaration order.
extern const rt::file::FileDecl CUSTOMER_DECL;
extern const rt::file::FileDecl REFERER_DECL;
extern const rt::file::FileDecl SHIPPING_DECL;
extern const rt::file::FileDecl IMPEXP_DECL;
extern const rt::file::FileDecl SERIALNO_DECL;
extern const rt::file::FileDecl SCATEGORY_DECL;
extern const rt::file::FileDecl CHCKBOOK_DECL;
extern const rt::file::FileDecl ACCOUNT_DECL;
extern const rt::file::FileDecl MEMOS_DECL;
extern const rt::file::FileDecl CRSCRIPTION_DECL;
extern const rt::file::FileDecl VENDOR_DECL;
extern const rt::file::FileDecl MERGE_DECL;
extern const rt::file::FileDecl PURDESCRIPTION_DECL;
extern const rt::file::FileDecl VENFIN_DECL;
extern const rt::file::FileDecl FINANCE_DECL;
extern const rt::file::FileDecl SETUP_DECL;
extern const rt::file::FileDecl PURORDER_DECL;
extern const rt::file::FileDecl TOTALINV_DECL;
extern const rt::file::FileDecl SALESMAN_DECL;
extern const rt::file::FileDecl STOCK_DECL;
extern const rt::file::FileDecl SETREP_DECL;
extern const rt::file::FileDecl INVOICE_DECL;
extern const rt::file::FileDecl SPECIAL_DECL;
extern const rt::file::FileDecl STSTREND_DECL;
extern const rt::file::FileDecl DESCRIPTION_DECL;
extern const rt::file::FileDecl CATEGORY_DECL;
extern const rt::file::FileDecl CREDIT_DECL;
extern const rt::file::FileDecl TAGSET_DECL;
extern const rt::file::FileDecl TEMPFILE_DECL;
extern const rt::file::FileDecl TAGFILE_DECL;
extern const rt::file::FileDecl TAGFILEPOS_DECL;

// This thread's record buffers, named by the file's prefix.
extern thread_local CustomerRecord CUS;
extern thread_local RefererRecord REF;
extern thread_local ShippingRecord SHI;
extern thread_local ImpExpRecord IMP;
extern thread_local SerialNoRecord SEN;
extern thread_local SCategoryRecord SCA;
extern thread_local ChckBookRecord CHE;
extern thread_local AccountRecord ACC;
extern thread_local MemosRecord MEM;
extern thread_local CrscriptionRecord CRS;
extern thread_local VendorRecord VEN;
extern thread_local MergeRecord MER;
extern thread_local PurDescriptionRecord PUD;
extern thread_local VenFinRecord VEF;
extern thread_local FinanceRecord FIN;
// SET names both the SETUP buffer and the runtime's SET. Called, the buffer forwards to
// rt::file::SET, so SET(CUS_CustomerNo_Key) and SET.COMPANYNAME both work as written. Where a
// `using namespace rt::file` is in force plain SET is ambiguous: write rt::file::SET there.
struct SetUpBuffer : SetUpRecord {
    // Assigning a plain record; a template so that `SET = {}` still means the buffer's own type.
    template <class R = SetUpRecord>
        requires std::same_as<R, SetUpRecord>
    SetUpBuffer& operator=(const R& record) {
        SetUpRecord::operator=(record);
        return *this;
    }
    template <class... A>
    void operator()(A&&... args) const {
        rt::file::SET(std::forward<A>(args)...);
    }
};
extern thread_local SetUpBuffer SET;
extern thread_local PurOrderRecord PUR;
extern thread_local TotalInvRecord TOT;
extern thread_local SalesmanRecord SAL;
extern thread_local StockRecord STO;
extern thread_local SetRepRecord SER;
extern thread_local InvoiceRecord INV;
extern thread_local SpecialRecord SPE;
extern thread_local StstrendRecord STS;
extern thread_local DescriptionRecord DEC;
extern thread_local CategoryRecord CAT;
extern thread_local CreditRecord CRE;
extern thread_local TagSetRecord TS_;
extern thread_local TempFileRecord TEM;
extern thread_local TagFileRecord TF_;
extern thread_local TagFilePosRecord TP_;

// This thread's file instances, named by the file's label.
extern thread_local rt::file::File CUSTOMER;
extern thread_local rt::file::File REFERER;
extern thread_local rt::file::File SHIPPING;
extern thread_local rt::file::File IMPEXP;
extern thread_local rt::file::File SERIALNO;
extern thread_local rt::file::File SCATEGORY;
extern thread_local rt::file::File CHCKBOOK;
extern thread_local rt::file::File ACCOUNT;
extern thread_local rt::file::File MEMOS;
extern thread_local rt::file::File CRSCRIPTION;
extern thread_local rt::file::File VENDOR;
extern thread_local rt::file::File MERGE;
extern thread_local rt::file::File PURDESCRIPTION;
extern thread_local rt::file::File VENFIN;
extern thread_local rt::file::File FINANCE;
extern thread_local rt::file::File SETUP;
extern thread_local rt::file::File PURORDER;
extern thread_local rt::file::File TOTALINV;
extern thread_local rt::file::File SALESMAN;
extern thread_local rt::file::File STOCK;
extern thread_local rt::file::File SETREP;
extern thread_local rt::file::File INVOICE;
extern thread_local rt::file::File SPECIAL;
extern thread_local rt::file::File STSTREND;
extern thread_local rt::file::File DESCRIPTION;
extern thread_local rt::file::File CATEGORY;
extern thread_local rt::file::File CREDIT;
extern thread_local rt::file::File TAGSET_;
extern thread_local rt::file::File TEMPFILE;
extern thread_local rt::file::File TAGFILE_;
extern thread_local rt::file::File TAGFILEPOS_;

// Keys in each file's declaration order (the order the file managers register them).
inline constexpr rt::file::Key CUS_RecordNo_Key{&CUSTOMER_DECL, 0};
inline constexpr rt::file::Key CUS_Customer_Key{&CUSTOMER_DECL, 1};
inline constexpr rt::file::Key CUS_Date_Key{&CUSTOMER_DECL, 2};
inline constexpr rt::file::Key CUS_CustomerNo_Key{&CUSTOMER_DECL, 3};
inline constexpr rt::file::Key CUS_CustomerNoR_Key{&CUSTOMER_DECL, 4};
inline constexpr rt::file::Key CUS_CustomerName_Key{&CUSTOMER_DECL, 5};
inline constexpr rt::file::Key CUS_CustomerNameR_Key{&CUSTOMER_DECL, 6};
inline constexpr rt::file::Key CUS_Phone_Key{&CUSTOMER_DECL, 7};
inline constexpr rt::file::Key CUS_PhoneR_Key{&CUSTOMER_DECL, 8};
inline constexpr rt::file::Key CUS_ZipCode_Key{&CUSTOMER_DECL, 9};
inline constexpr rt::file::Key CUS_ZipCodeR_Key{&CUSTOMER_DECL, 10};
inline constexpr rt::file::Key CUS_Company_Key{&CUSTOMER_DECL, 11};
inline constexpr rt::file::Key CUS_CompanyR_Key{&CUSTOMER_DECL, 12};
inline constexpr rt::file::Key CUS_EmailAddress_Key{&CUSTOMER_DECL, 13};
inline constexpr rt::file::Key CUS_EmailAddressR_Key{&CUSTOMER_DECL, 14};
inline constexpr rt::file::Key CUS_County_Key{&CUSTOMER_DECL, 15};
inline constexpr rt::file::Key CUS_CountyName_Key{&CUSTOMER_DECL, 16};
inline constexpr rt::file::Key CUS_CountyNameR_Key{&CUSTOMER_DECL, 17};
inline constexpr rt::file::Key CUS_State_Key{&CUSTOMER_DECL, 18};
inline constexpr rt::file::Key CUS_StateR_Key{&CUSTOMER_DECL, 19};
inline constexpr rt::file::Key CUS_Country_Key{&CUSTOMER_DECL, 20};
inline constexpr rt::file::Key CUS_SalesNo_Key{&CUSTOMER_DECL, 21};
inline constexpr rt::file::Key CUS_CountryName_Key{&CUSTOMER_DECL, 22};
inline constexpr rt::file::Key CUS_CountryNameR_Key{&CUSTOMER_DECL, 23};

inline constexpr rt::file::Key REF_RecordNo_Key{&REFERER_DECL, 0};
inline constexpr rt::file::Key REF_ShortNamer_Key{&REFERER_DECL, 1};
inline constexpr rt::file::Key REF_LongName_Key{&REFERER_DECL, 2};

inline constexpr rt::file::Key SHI_RecordNo_Key{&SHIPPING_DECL, 0};
inline constexpr rt::file::Key SHI_ShippingMethod_Key{&SHIPPING_DECL, 1};

inline constexpr rt::file::Key IMP_RecordNo_Key{&IMPEXP_DECL, 0};
inline constexpr rt::file::Key IMP_IEFieldName_Key{&IMPEXP_DECL, 1};

inline constexpr rt::file::Key SEN_RecordNo_Key{&SERIALNO_DECL, 0};
inline constexpr rt::file::Key SEN_StockNo_Key{&SERIALNO_DECL, 1};

inline constexpr rt::file::Key SCA_SubCategory_Key{&SCATEGORY_DECL, 0};

inline constexpr rt::file::Key CHE_RecordNo_Key{&CHCKBOOK_DECL, 0};
inline constexpr rt::file::Key CHE_CheckNo_Key{&CHCKBOOK_DECL, 1};
inline constexpr rt::file::Key CHE_CheckNoR_Key{&CHCKBOOK_DECL, 2};
inline constexpr rt::file::Key CHE_DateCheckR_Key{&CHCKBOOK_DECL, 3};
inline constexpr rt::file::Key CHE_DateCheck_Key{&CHCKBOOK_DECL, 4};
inline constexpr rt::file::Key CHE_ReconciledCheck_Key{&CHCKBOOK_DECL, 5};
inline constexpr rt::file::Key CHE_ReconciledCheckR_Key{&CHCKBOOK_DECL, 6};
inline constexpr rt::file::Key CHE_Category_Key{&CHCKBOOK_DECL, 7};
inline constexpr rt::file::Key CHE_CategoryR_Key{&CHCKBOOK_DECL, 8};

inline constexpr rt::file::Key ACC_RecordNo_Key{&ACCOUNT_DECL, 0};
inline constexpr rt::file::Key ACC_DateDue_Key{&ACCOUNT_DECL, 1};
inline constexpr rt::file::Key ACC_Date_Key{&ACCOUNT_DECL, 2};
inline constexpr rt::file::Key ACC_DateR_Key{&ACCOUNT_DECL, 3};
inline constexpr rt::file::Key ACC_Category_Key{&ACCOUNT_DECL, 4};
inline constexpr rt::file::Key ACC_CategoryR_Key{&ACCOUNT_DECL, 5};
inline constexpr rt::file::Key ACC_Description_Key{&ACCOUNT_DECL, 6};
inline constexpr rt::file::Key ACC_DescriptionR_Key{&ACCOUNT_DECL, 7};
inline constexpr rt::file::Key ACC_Terms_Key{&ACCOUNT_DECL, 8};
inline constexpr rt::file::Key ACC_TermsR_Key{&ACCOUNT_DECL, 9};
inline constexpr rt::file::Key ACC_CheckNo_Key{&ACCOUNT_DECL, 10};
inline constexpr rt::file::Key ACC_YearMonth_Key{&ACCOUNT_DECL, 11};

inline constexpr rt::file::Key MEM_RecordNo_Key{&MEMOS_DECL, 0};
inline constexpr rt::file::Key MEM_RecordNoR_Key{&MEMOS_DECL, 1};
inline constexpr rt::file::Key MEM_DefaultMemo_Key{&MEMOS_DECL, 2};
inline constexpr rt::file::Key MEM_Title_Key{&MEMOS_DECL, 3};
inline constexpr rt::file::Key MEM_TitleR_Key{&MEMOS_DECL, 4};

inline constexpr rt::file::Key CRS_RecordNo_Key{&CRSCRIPTION_DECL, 0};
inline constexpr rt::file::Key CRS_CreditMemoNo_Key{&CRSCRIPTION_DECL, 1};
inline constexpr rt::file::Key CRS_Date_Key{&CRSCRIPTION_DECL, 2};
inline constexpr rt::file::Key CRS_SalesNo_Key{&CRSCRIPTION_DECL, 3};

inline constexpr rt::file::Key VEN_RecordNo_Key{&VENDOR_DECL, 0};
inline constexpr rt::file::Key VEN_VendorNo_Key{&VENDOR_DECL, 1};
inline constexpr rt::file::Key VEN_VendorNoR_Key{&VENDOR_DECL, 2};
inline constexpr rt::file::Key VEN_Vendor_Key{&VENDOR_DECL, 3};
inline constexpr rt::file::Key VEN_VendorR_Key{&VENDOR_DECL, 4};
inline constexpr rt::file::Key VEN_VendorName_Key{&VENDOR_DECL, 5};
inline constexpr rt::file::Key VEN_VendorNameR_key{&VENDOR_DECL, 6};
inline constexpr rt::file::Key VEN_Phone_Key{&VENDOR_DECL, 7};
inline constexpr rt::file::Key VEN_PhoneR_key{&VENDOR_DECL, 8};
inline constexpr rt::file::Key VEN_CityState_Key{&VENDOR_DECL, 9};
inline constexpr rt::file::Key VEN_CityStateR_Key{&VENDOR_DECL, 10};
inline constexpr rt::file::Key VEN_EmailAddress_Key{&VENDOR_DECL, 11};
inline constexpr rt::file::Key VEN_EmailAddressR_Key{&VENDOR_DECL, 12};
inline constexpr rt::file::Key VEN_SalesNo_Key{&VENDOR_DECL, 13};

inline constexpr rt::file::Key PUD_RecordNo_Key{&PURDESCRIPTION_DECL, 0};
inline constexpr rt::file::Key PUD_PurOrderItem_Key{&PURDESCRIPTION_DECL, 1};
inline constexpr rt::file::Key PUD_PurOrderNo_Key{&PURDESCRIPTION_DECL, 2};
inline constexpr rt::file::Key PUD_Vendor_Key{&PURDESCRIPTION_DECL, 3};
inline constexpr rt::file::Key PUD_StockNo_Key{&PURDESCRIPTION_DECL, 4};
inline constexpr rt::file::Key PUD_Date_Key{&PURDESCRIPTION_DECL, 5};
inline constexpr rt::file::Key PUD_StockNoVendor_Key{&PURDESCRIPTION_DECL, 6};
inline constexpr rt::file::Key PUD_StockNoVendorR_Key{&PURDESCRIPTION_DECL, 7};
inline constexpr rt::file::Key PUD_StockNoDate_Key{&PURDESCRIPTION_DECL, 8};
inline constexpr rt::file::Key PUD_StockNoDateR_Key{&PURDESCRIPTION_DECL, 9};
inline constexpr rt::file::Key PUD_SalesNo_Key{&PURDESCRIPTION_DECL, 10};

inline constexpr rt::file::Key VEF_RecordNo_Key{&VENFIN_DECL, 0};
inline constexpr rt::file::Key VEF_POrderNo_Key{&VENFIN_DECL, 1};
inline constexpr rt::file::Key VEF_Vendor_Key{&VENFIN_DECL, 2};
inline constexpr rt::file::Key VEF_VendorDate_Key{&VENFIN_DECL, 3};
inline constexpr rt::file::Key VEF_VendorDateR_Key{&VENFIN_DECL, 4};
inline constexpr rt::file::Key VEF_DateCheckNo_Key{&VENFIN_DECL, 5};
inline constexpr rt::file::Key VEF_YearVendor_Key{&VENFIN_DECL, 6};
inline constexpr rt::file::Key VEF_VendorPurchaseOrderNo_Key{&VENFIN_DECL, 7};
inline constexpr rt::file::Key VEF_VendorPurchaseOrderNoR_Key{&VENFIN_DECL, 8};

inline constexpr rt::file::Key FIN_RecordNo_Key{&FINANCE_DECL, 0};
inline constexpr rt::file::Key FIN_YearCustomerNo_Key{&FINANCE_DECL, 1};
inline constexpr rt::file::Key FIN_InvoiceNo_Key{&FINANCE_DECL, 2};
inline constexpr rt::file::Key FIN_CreditMemoNo_Key{&FINANCE_DECL, 3};
inline constexpr rt::file::Key FIN_Date_Key{&FINANCE_DECL, 4};
inline constexpr rt::file::Key FIN_CustomerNo_Key{&FINANCE_DECL, 5};
inline constexpr rt::file::Key FIN_CustomerDate_Key{&FINANCE_DECL, 6};
inline constexpr rt::file::Key FIN_CustomerDateR_Key{&FINANCE_DECL, 7};
inline constexpr rt::file::Key FIN_CustomerInvoice_Key{&FINANCE_DECL, 8};
inline constexpr rt::file::Key FIN_CustomerInvoiceR_Key{&FINANCE_DECL, 9};
inline constexpr rt::file::Key FIN_CustomerCreditMemo_Key{&FINANCE_DECL, 10};
inline constexpr rt::file::Key FIN_CustomerCreditMemoR_Key{&FINANCE_DECL, 11};
inline constexpr rt::file::Key FIN_CreditCardTerms_Key{&FINANCE_DECL, 12};
inline constexpr rt::file::Key FIN_BankTerms_Key{&FINANCE_DECL, 13};
inline constexpr rt::file::Key FIN_YearMonth_Key{&FINANCE_DECL, 14};

inline constexpr rt::file::Key SET_RecordNo_Key{&SETUP_DECL, 0};

inline constexpr rt::file::Key PUR_RecordNo_Key{&PURORDER_DECL, 0};
inline constexpr rt::file::Key PUR_POrderNo_Key{&PURORDER_DECL, 1};
inline constexpr rt::file::Key PUR_POrderNoR_Key{&PURORDER_DECL, 2};
inline constexpr rt::file::Key PUR_JobOrderNo_Key{&PURORDER_DECL, 3};
inline constexpr rt::file::Key PUR_VendorNo_Key{&PURORDER_DECL, 4};
inline constexpr rt::file::Key PUR_VendorNoR_Key{&PURORDER_DECL, 5};
inline constexpr rt::file::Key PUR_Vendor_Key{&PURORDER_DECL, 6};
inline constexpr rt::file::Key PUR_VendorR_Key{&PURORDER_DECL, 7};
inline constexpr rt::file::Key PUR_CustomerName_Key{&PURORDER_DECL, 8};
inline constexpr rt::file::Key PUR_CustomerNameR_Key{&PURORDER_DECL, 9};
inline constexpr rt::file::Key PUR_Date_Key{&PURORDER_DECL, 10};
inline constexpr rt::file::Key PUR_DateR_Key{&PURORDER_DECL, 11};
inline constexpr rt::file::Key PUR_SalesmanNo_Key{&PURORDER_DECL, 12};
inline constexpr rt::file::Key PUR_SalesmanNoR_Key{&PURORDER_DECL, 13};
inline constexpr rt::file::Key PUR_ShippingTrackingNo_Key{&PURORDER_DECL, 14};
inline constexpr rt::file::Key PUR_InvoiceNo_Key{&PURORDER_DECL, 15};
inline constexpr rt::file::Key PUR_InvoiceNoR_Key{&PURORDER_DECL, 16};

inline constexpr rt::file::Key TOT_RecordNo_Key{&TOTALINV_DECL, 0};

inline constexpr rt::file::Key SAL_RecordNo_Key{&SALESMAN_DECL, 0};
inline constexpr rt::file::Key SAL_SalesmanNo_Key{&SALESMAN_DECL, 1};
inline constexpr rt::file::Key SAL_SalesmanNoR_Key{&SALESMAN_DECL, 2};
inline constexpr rt::file::Key SAL_SalesmanName_Key{&SALESMAN_DECL, 3};
inline constexpr rt::file::Key SAL_SalesmanNameR_Key{&SALESMAN_DECL, 4};

inline constexpr rt::file::Key STO_RecordNo_Key{&STOCK_DECL, 0};
inline constexpr rt::file::Key STO_StockNo_Key{&STOCK_DECL, 1};
inline constexpr rt::file::Key STO_StockNoR_Key{&STOCK_DECL, 2};
inline constexpr rt::file::Key STO_PartNo_Key{&STOCK_DECL, 3};
inline constexpr rt::file::Key STO_PartNoR_Key{&STOCK_DECL, 4};
inline constexpr rt::file::Key STO_Vendor_Key{&STOCK_DECL, 5};
inline constexpr rt::file::Key STO_VendorR_Key{&STOCK_DECL, 6};
inline constexpr rt::file::Key STO_Manufactur_Key{&STOCK_DECL, 7};
inline constexpr rt::file::Key STO_ManufacturR_Key{&STOCK_DECL, 8};
inline constexpr rt::file::Key STO_Catagory_Key{&STOCK_DECL, 9};
inline constexpr rt::file::Key STO_CatagoryR_Key{&STOCK_DECL, 10};
inline constexpr rt::file::Key STO_SubCatagory_Key{&STOCK_DECL, 11};
inline constexpr rt::file::Key STO_SubCatagoryR_Key{&STOCK_DECL, 12};
inline constexpr rt::file::Key STO_Description_Key{&STOCK_DECL, 13};
inline constexpr rt::file::Key STO_DescriptionR_Key{&STOCK_DECL, 14};
inline constexpr rt::file::Key STO_SpecialItem_Key{&STOCK_DECL, 15};
inline constexpr rt::file::Key STO_DateAdded_Key{&STOCK_DECL, 16};

inline constexpr rt::file::Key SER_RecordNo_Key{&SETREP_DECL, 0};

inline constexpr rt::file::Key INV_RecordNo_Key{&INVOICE_DECL, 0};
inline constexpr rt::file::Key INV_InvoiceNo_Key{&INVOICE_DECL, 1};
inline constexpr rt::file::Key INV_InvoiceNoR_Key{&INVOICE_DECL, 2};
inline constexpr rt::file::Key INV_Customer_Key{&INVOICE_DECL, 3};
inline constexpr rt::file::Key INV_CustomerR_Key{&INVOICE_DECL, 4};
inline constexpr rt::file::Key INV_CustomerName_Key{&INVOICE_DECL, 5};
inline constexpr rt::file::Key INV_CustomerNameR_Key{&INVOICE_DECL, 6};
inline constexpr rt::file::Key INV_CompanyName_key{&INVOICE_DECL, 7};
inline constexpr rt::file::Key INV_CompanyNameR_Key{&INVOICE_DECL, 8};
inline constexpr rt::file::Key INV_Date_Key{&INVOICE_DECL, 9};
inline constexpr rt::file::Key INV_DateR_Key{&INVOICE_DECL, 10};
inline constexpr rt::file::Key INV_POnumber_Key{&INVOICE_DECL, 11};
inline constexpr rt::file::Key INV_POnumberR_Key{&INVOICE_DECL, 12};
inline constexpr rt::file::Key INV_SalesmanNo_Key{&INVOICE_DECL, 13};
inline constexpr rt::file::Key INV_SalesmanNoR_Key{&INVOICE_DECL, 14};
inline constexpr rt::file::Key INV_Quotes_Key{&INVOICE_DECL, 15};
inline constexpr rt::file::Key INV_InvoiceRebill_Key{&INVOICE_DECL, 16};
inline constexpr rt::file::Key INV_ShippingTrackingNo_Key{&INVOICE_DECL, 17};
inline constexpr rt::file::Key INV_ShippingDate_Key{&INVOICE_DECL, 18};
inline constexpr rt::file::Key INV_RefererName_Key{&INVOICE_DECL, 19};

inline constexpr rt::file::Key SPE_RecordNo_Key{&SPECIAL_DECL, 0};
inline constexpr rt::file::Key SPE_StockNo_Key{&SPECIAL_DECL, 1};

inline constexpr rt::file::Key STS_RecordNo_Key{&STSTREND_DECL, 0};
inline constexpr rt::file::Key STS_Date_Key{&STSTREND_DECL, 1};
inline constexpr rt::file::Key STS_PurOrderNo_Key{&STSTREND_DECL, 2};
inline constexpr rt::file::Key STS_StockNo_Key{&STSTREND_DECL, 3};
inline constexpr rt::file::Key STS_StockDate_Key{&STSTREND_DECL, 4};
inline constexpr rt::file::Key STS_Vendor_Key{&STSTREND_DECL, 5};

inline constexpr rt::file::Key DEC_RecordNo_Key{&DESCRIPTION_DECL, 0};
inline constexpr rt::file::Key DEC_InvoiceNo_Key{&DESCRIPTION_DECL, 1};
inline constexpr rt::file::Key DEC_CustomerNo_Key{&DESCRIPTION_DECL, 2};
inline constexpr rt::file::Key DEC_StockNoDate_Key{&DESCRIPTION_DECL, 3};
inline constexpr rt::file::Key DEC_StockNoDateR_Key{&DESCRIPTION_DECL, 4};
inline constexpr rt::file::Key DEC_Invoice_Key{&DESCRIPTION_DECL, 5};
inline constexpr rt::file::Key DEC_InvoiceR_Key{&DESCRIPTION_DECL, 6};
inline constexpr rt::file::Key DEC_CustomerNoStockNo_Key{&DESCRIPTION_DECL, 7};
inline constexpr rt::file::Key DEC_CustomerNoStockNoR_Key{&DESCRIPTION_DECL, 8};
inline constexpr rt::file::Key DEC_VendorStockNo_Key{&DESCRIPTION_DECL, 9};
inline constexpr rt::file::Key DEC_StockNo_Key{&DESCRIPTION_DECL, 10};
inline constexpr rt::file::Key DEC_StockNoR_Key{&DESCRIPTION_DECL, 11};
inline constexpr rt::file::Key DEC_Date_Key{&DESCRIPTION_DECL, 12};
inline constexpr rt::file::Key DEC_StockNoCustomerNo_Key{&DESCRIPTION_DECL, 13};
inline constexpr rt::file::Key DEC_StockNoCustomerNoR_Key{&DESCRIPTION_DECL, 14};
inline constexpr rt::file::Key DEC_CustomerNoBackOrder_Key{&DESCRIPTION_DECL, 15};
inline constexpr rt::file::Key DEC_SalesNo_Key{&DESCRIPTION_DECL, 16};
inline constexpr rt::file::Key DEC_Category_Key{&DESCRIPTION_DECL, 17};
inline constexpr rt::file::Key DEC_SubCategory{&DESCRIPTION_DECL, 18};

inline constexpr rt::file::Key CAT_RecordNo_Key{&CATEGORY_DECL, 0};
inline constexpr rt::file::Key CAT_Category_Key{&CATEGORY_DECL, 1};
inline constexpr rt::file::Key CAT_PreCategoryFull_Key{&CATEGORY_DECL, 2};

inline constexpr rt::file::Key CRE_RecordNo_Key{&CREDIT_DECL, 0};
inline constexpr rt::file::Key CRE_CreditMemoNo_Key{&CREDIT_DECL, 1};
inline constexpr rt::file::Key CRE_CreditMemoNoR_Key{&CREDIT_DECL, 2};
inline constexpr rt::file::Key CRE_Customer_Key{&CREDIT_DECL, 3};
inline constexpr rt::file::Key CRE_CustomerR_Key{&CREDIT_DECL, 4};
inline constexpr rt::file::Key CRE_CustomerName_Key{&CREDIT_DECL, 5};
inline constexpr rt::file::Key CRE_CustomerNameR_Key{&CREDIT_DECL, 6};
inline constexpr rt::file::Key CRE_CompanyName_key{&CREDIT_DECL, 7};
inline constexpr rt::file::Key CRE_CompanyNameR_Key{&CREDIT_DECL, 8};
inline constexpr rt::file::Key CRE_SalesmanNo_Key{&CREDIT_DECL, 9};
inline constexpr rt::file::Key CRE_SalesmanNoR_Key{&CREDIT_DECL, 10};
inline constexpr rt::file::Key CRE_Date_Key{&CREDIT_DECL, 11};
inline constexpr rt::file::Key CRE_DateR_Key{&CREDIT_DECL, 12};
inline constexpr rt::file::Key CRE_Invoice_Key{&CREDIT_DECL, 13};

inline constexpr rt::file::Key TS_TblKey{&TAGSET_DECL, 0};
inline constexpr rt::file::Key TS_UsrTblKey{&TAGSET_DECL, 1};
inline constexpr rt::file::Key TS_UsrSourceDateKey{&TAGSET_DECL, 2};

inline constexpr rt::file::Key TEM_RecordNo_Key{&TEMPFILE_DECL, 0};
inline constexpr rt::file::Key TEM_StockNo_Key{&TEMPFILE_DECL, 1};
inline constexpr rt::file::Key TEM_CustomerNo_Key{&TEMPFILE_DECL, 2};
inline constexpr rt::file::Key TEM_Quantity_Key{&TEMPFILE_DECL, 3};
inline constexpr rt::file::Key TEM_Vendor_Key{&TEMPFILE_DECL, 4};

inline constexpr rt::file::Key TF_PtrKey{&TAGFILE_DECL, 0};
inline constexpr rt::file::Key TF_ValKey{&TAGFILE_DECL, 1};

inline constexpr rt::file::Key TP_PosKey{&TAGFILEPOS_DECL, 0};
inline constexpr rt::file::Key TP_ValKey{&TAGFILEPOS_DECL, 1};

namespace data {

// One row of the table of data files.
struct FileEntry {
    const rt::file::FileDecl* decl;
    rt::file::File& (*file)();  // this thread's instance
    void* (*record)();          // this thread's record buffer
};

// All 31 files in declaration order (open, convert and file maintenance walk it).
const std::vector<FileEntry>& all_files();

// A file by its label ("CUSTOMER", "customer") or its prefix ("CUS", "CUS:"), without regard to
// case; nullptr when there is none.
const FileEntry* find_file(std::string_view label_or_prefix);

// A field of a file by its name ("CustomerNo", "CUS:CUSTOMERNO"), without regard to case;
// nullptr when there is none (also when the prefix names another file).
const rt::file::FieldDecl* find_field(const rt::file::FileDecl& file, std::string_view name);
// Its position in the record's field list, -1 when there is none.
int field_index(const rt::file::FileDecl& file, std::string_view name);

// A field by its full name ("CUS:CustomerNo") in whichever file its prefix names.
struct FieldRef {
    const FileEntry* file = nullptr;
    const rt::file::FieldDecl* field = nullptr;
    int index = -1;
};
std::optional<FieldRef> find_field(std::string_view qualified_name);

// A key by its label ("CUS:CustomerNo_Key", "tp_:poskey"), without regard to case.
std::optional<rt::file::Key> find_key(std::string_view label);

}  // namespace data
