// The declarations of the 31 data files: path, structure version, driver, keys.
#include "data/dictionary/dictionary.h"

namespace {

using rt::file::KeyComponent;
using rt::file::KeyDecl;

enum Uniqueness { Unique, Dup };
enum Optional { NotOpt, Opt };
struct PrimaryKey {};
constexpr PrimaryKey Primary;
struct Auto {
    int component;
};

// Every key compares text without regard to case.
KeyDecl key(std::string label, std::vector<KeyComponent> components, Uniqueness u, Optional o) {
    KeyDecl k;
    k.label = std::move(label);
    k.components = std::move(components);
    k.nocase = true;
    k.dup = u == Dup;
    k.opt = o == Opt;
    return k;
}
KeyDecl key(std::string label, std::vector<KeyComponent> components, Uniqueness u, Optional o, Auto a) {
    KeyDecl k = key(std::move(label), std::move(components), u, o);
    k.auto_component = a.component;
    return k;
}
KeyDecl key(std::string label, std::vector<KeyComponent> components, Uniqueness u, Optional o, PrimaryKey,
            Auto a = {0}) {
    KeyDecl k = key(std::move(label), std::move(components), u, o, a);
    k.primary = true;
    return k;
}

}  // namespace

const rt::file::FileDecl CUSTOMER_DECL = [] {
    rt::file::FileDecl d;
    d.label = "CUSTOMER";
    d.prefix = "CUS";
    d.path = R"(.\data\Customer.Tps)";
    d.kit_name = "Customer";
    d.version = 123;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<CustomerRecord>(d);
    d.keys = {
        key("CUS:RecordNo_Key", {{"RECORDNO"}}, Dup, Opt, Auto(1)),
        key("CUS:Customer_Key", {{"Customer"}}, Dup, Opt),
        key("CUS:Date_Key", {{"Date"}, {"CustomerNo"}}, Dup, Opt),
        key("CUS:CustomerNo_Key", {{"CustomerNo"}}, Unique, Opt, Primary),
        key("CUS:CustomerNoR_Key", {{"CustomerNo", true}}, Dup, Opt),
        key("CUS:CustomerName_Key", {{"LName"}, {"FName"}, {"CustomerNo"}}, Dup, Opt),
        key("CUS:CustomerNameR_Key", {{"LName", true}, {"FName"}}, Dup, Opt),
        key("CUS:Phone_Key", {{"PhoneNo"}}, Dup, Opt),
        key("CUS:PhoneR_Key", {{"PhoneNo", true}}, Dup, Opt),
        key("CUS:ZipCode_Key", {{"ZipCode"}, {"LName"}, {"FName"}}, Dup, Opt),
        key("CUS:ZipCodeR_Key", {{"ZipCode", true}, {"LName", true}, {"FName", true}}, Dup, Opt),
        key("CUS:Company_Key", {{"Company"}}, Dup, Opt),
        key("CUS:CompanyR_Key", {{"Company", true}}, Dup, Opt),
        key("CUS:EmailAddress_Key", {{"EmailAddress"}}, Dup, Opt),
        key("CUS:EmailAddressR_Key", {{"EmailAddress", true}}, Dup, Opt),
        key("CUS:County_Key", {{"County"}}, Dup, Opt),
        key("CUS:CountyName_Key", {{"County"}, {"LName"}, {"FName"}}, Dup, Opt),
        key("CUS:CountyNameR_Key", {{"County", true}, {"LName"}, {"FName"}}, Dup, Opt),
        key("CUS:State_Key", {{"State"}, {"City"}, {"LName"}, {"FName"}}, Dup, Opt),
        key("CUS:StateR_Key", {{"State", true}, {"City", true}, {"LName"}, {"FName"}}, Dup, Opt),
        key("CUS:Country_Key", {{"Country"}}, Dup, Opt),
        key("CUS:SalesNo_Key", {{"SalesNo"}, {"CustomerNo"}}, Dup, Opt),
        key("CUS:CountryName_Key", {{"Country"}, {"LName"}, {"FName"}}, Dup, Opt),
        key("CUS:CountryNameR_Key", {{"Country", true}, {"LName"}, {"FName"}}, Dup, Opt),
    };
    d.renamed = {{"SHIPPINGMETHOD", "DisplayShipping"}};
    d.protected_fields = {"CreditCardNo", "CREDITCARDNO1", "VINNO", "VinNo1", "CreditCardDate", "CreditCardDate1", "BankAccountNo", "BankAccountNo1"};
    return d;
}();

const rt::file::FileDecl REFERER_DECL = [] {
    rt::file::FileDecl d;
    d.label = "REFERER";
    d.prefix = "REF";
    d.path = R"(.\data\Referer.Tps)";
    d.kit_name = "Referer";
    d.version = 2;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<RefererRecord>(d);
    d.keys = {
        key("REF:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("REF:ShortNamer_Key", {{"SHORTNAME"}}, Unique, Opt),
        key("REF:LongName_Key", {{"FULLNAME"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl SHIPPING_DECL = [] {
    rt::file::FileDecl d;
    d.label = "SHIPPING";
    d.prefix = "SHI";
    d.path = R"(.\data\Shipping.Tps)";
    d.kit_name = "Shipping";
    d.version = 2;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<ShippingRecord>(d);
    d.keys = {
        key("SHI:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("SHI:ShippingMethod_Key", {{"SHIPPINGMETHOD"}}, Unique, Opt),
    };
    return d;
}();

const rt::file::FileDecl IMPEXP_DECL = [] {
    rt::file::FileDecl d;
    d.label = "IMPEXP";
    d.prefix = "IMP";
    d.path = R"(.\data\ImpExp.Tps)";
    d.kit_name = "ImpExp";
    d.version = 6;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<ImpExpRecord>(d);
    d.keys = {
        key("IMP:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("IMP:IEFieldName_Key", {{"IMPEXP"}, {"FILENAME"}, {"FIELDNAME"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl SERIALNO_DECL = [] {
    rt::file::FileDecl d;
    d.label = "SERIALNO";
    d.prefix = "SEN";
    d.path = R"(.\data\SerialNo.Tps)";
    d.kit_name = "SerialNo";
    d.version = 9;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<SerialNoRecord>(d);
    d.keys = {
        key("SEN:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("SEN:StockNo_Key", {{"STOCKNO"}, {"SERIALNO"}}, Unique, Opt),
    };
    return d;
}();

const rt::file::FileDecl SCATEGORY_DECL = [] {
    rt::file::FileDecl d;
    d.label = "SCATEGORY";
    d.prefix = "SCA";
    d.path = R"(.\data\SCategor.Tps)";
    d.kit_name = "SCategory";
    d.version = 4;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<SCategoryRecord>(d);
    d.keys = {
        key("SCA:SubCategory_Key", {{"CATEGORY"}, {"SUBCATEGORY"}}, Unique, Opt),
    };
    return d;
}();

const rt::file::FileDecl CHCKBOOK_DECL = [] {
    rt::file::FileDecl d;
    d.label = "CHCKBOOK";
    d.prefix = "CHE";
    d.path = R"(.\data\ChckBook.tps)";
    d.kit_name = "ChckBook";
    d.version = 19;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<ChckBookRecord>(d);
    d.keys = {
        key("CHE:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("CHE:CheckNo_Key", {{"CheckNo"}}, Unique, Opt),
        key("CHE:CheckNoR_Key", {{"CheckNo", true}}, Unique, Opt),
        key("CHE:DateCheckR_Key", {{"Date", true}, {"CheckNo", true}}, Dup, Opt),
        key("CHE:DateCheck_Key", {{"Date"}, {"CheckNo"}}, Dup, Opt),
        key("CHE:ReconciledCheck_Key", {{"Reconciled"}, {"CheckNo"}}, Dup, Opt),
        key("CHE:ReconciledCheckR_Key", {{"Reconciled", true}, {"CheckNo", true}}, Dup, Opt),
        key("CHE:Category_Key", {{"Category"}, {"SUBCATEGORY"}, {"CheckNo"}}, Dup, Opt),
        key("CHE:CategoryR_Key", {{"Category", true}, {"CheckNo"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl ACCOUNT_DECL = [] {
    rt::file::FileDecl d;
    d.label = "ACCOUNT";
    d.prefix = "ACC";
    d.path = R"(.\data\Account.Tps)";
    d.kit_name = "Account";
    d.version = 24;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<AccountRecord>(d);
    d.keys = {
        key("ACC:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("ACC:DateDue_Key", {{"DateDue"}}, Dup, Opt),
        key("ACC:Date_Key", {{"Date"}}, Dup, Opt),
        key("ACC:DateR_Key", {{"Date", true}}, Dup, Opt),
        key("ACC:Category_Key", {{"Category"}, {"Date"}}, Dup, Opt),
        key("ACC:CategoryR_Key", {{"Category", true}, {"Date"}}, Dup, Opt),
        key("ACC:Description_Key", {{"Description"}}, Dup, Opt),
        key("ACC:DescriptionR_Key", {{"Description", true}}, Dup, Opt),
        key("ACC:Terms_Key", {{"DisplayPaymentTerms"}, {"Date"}}, Dup, Opt),
        key("ACC:TermsR_Key", {{"DisplayPaymentTerms", true}, {"Date"}}, Dup, Opt),
        key("ACC:CheckNo_Key", {{"CheckNo"}}, Dup, Opt),
        key("ACC:YearMonth_Key", {{"Year"}, {"MONTH"}}, Dup, Opt),
    };
    d.protected_fields = {"CreditCardNo"};
    return d;
}();

const rt::file::FileDecl MEMOS_DECL = [] {
    rt::file::FileDecl d;
    d.label = "MEMOS";
    d.prefix = "MEM";
    d.path = R"(.\data\Memos.Tps)";
    d.kit_name = "Memos";
    d.version = 11;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<MemosRecord>(d);
    d.keys = {
        key("MEM:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("MEM:RecordNoR_Key", {{"RECORDNO", true}}, Dup, Opt),
        key("MEM:DefaultMemo_Key", {{"DEFAULTMEMO"}}, Unique, Opt),
        key("MEM:Title_Key", {{"Title"}}, Unique, Opt),
        key("MEM:TitleR_Key", {{"Title", true}}, Unique, Opt),
    };
    return d;
}();

const rt::file::FileDecl CRSCRIPTION_DECL = [] {
    rt::file::FileDecl d;
    d.label = "CRSCRIPTION";
    d.prefix = "CRS";
    d.path = R"(.\data\Crscript.Tps)";
    d.kit_name = "Crscription";
    d.version = 58;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<CrscriptionRecord>(d);
    d.keys = {
        key("CRS:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("CRS:CreditMemoNo_Key", {{"CreditMemoNo"}, {"ItemNo"}}, Dup, Opt, Auto(2)),
        key("CRS:Date_Key", {{"DATE"}}, Dup, Opt),
        key("CRS:SalesNo_Key", {{"SALESNO"}, {"STOCKNO"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl VENDOR_DECL = [] {
    rt::file::FileDecl d;
    d.label = "VENDOR";
    d.prefix = "VEN";
    d.path = R"(.\data\Vendor.Tps)";
    d.kit_name = "Vendor";
    d.version = 57;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<VendorRecord>(d);
    d.keys = {
        key("VEN:RecordNo_Key", {{"RECORDNO"}}, Dup, Opt, Auto(1)),
        key("VEN:VendorNo_Key", {{"AccountNo"}}, Dup, Opt),
        key("VEN:VendorNoR_Key", {{"AccountNo", true}}, Dup, Opt),
        key("VEN:Vendor_Key", {{"Vendor"}}, Unique, Opt, Primary),
        key("VEN:VendorR_Key", {{"Vendor", true}}, Dup, Opt),
        key("VEN:VendorName_Key", {{"LName"}, {"FName"}, {"AccountNo"}}, Dup, Opt),
        key("VEN:VendorNameR_key", {{"LName", true}, {"FName"}, {"AccountNo"}}, Dup, Opt),
        key("VEN:Phone_Key", {{"PhoneNo"}}, Dup, Opt),
        key("VEN:PhoneR_key", {{"PhoneNo", true}}, Dup, Opt),
        key("VEN:CityState_Key", {{"City"}, {"State"}}, Dup, Opt),
        key("VEN:CityStateR_Key", {{"City", true}, {"State"}}, Dup, Opt),
        key("VEN:EmailAddress_Key", {{"EmailAddress"}}, Dup, Opt),
        key("VEN:EmailAddressR_Key", {{"EmailAddress", true}}, Dup, Opt),
        key("VEN:SalesNo_Key", {{"SalesNo"}, {"Vendor"}}, Dup, Opt),
    };
    d.renamed = {{"ShippingMethod", "DisplayShipping"}};
    return d;
}();

const rt::file::FileDecl MERGE_DECL = [] {
    rt::file::FileDecl d;
    d.label = "MERGE";
    d.prefix = "MER";
    d.path = R"(.\letters\Merge.Txt)";
    d.kit_name = "Merge";
    d.version = 0;
    d.driver = rt::file::Driver::Basic;
    rt::file::bind_record<MergeRecord>(d);
    return d;
}();

const rt::file::FileDecl PURDESCRIPTION_DECL = [] {
    rt::file::FileDecl d;
    d.label = "PURDESCRIPTION";
    d.prefix = "PUD";
    d.path = R"(.\data\Purdescr.Tps)";
    d.kit_name = "PurDescription";
    d.version = 37;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<PurDescriptionRecord>(d);
    d.keys = {
        key("PUD:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("PUD:PurOrderItem_Key", {{"PurOrderNo"}, {"ItemNo"}}, Dup, Opt, Auto(2)),
        key("PUD:PurOrderNo_Key", {{"PurOrderNo"}}, Dup, Opt),
        key("PUD:Vendor_Key", {{"Vendor"}, {"StockNo"}}, Dup, Opt),
        key("PUD:StockNo_Key", {{"StockNo"}}, Dup, Opt),
        key("PUD:Date_Key", {{"Date"}, {"StockNo"}}, Dup, Opt),
        key("PUD:StockNoVendor_Key", {{"StockNo"}, {"Vendor"}, {"Date"}}, Dup, Opt),
        key("PUD:StockNoVendorR_Key", {{"StockNo", true}, {"Vendor", true}, {"Date", true}}, Dup, Opt),
        key("PUD:StockNoDate_Key", {{"StockNo"}, {"Date"}, {"Vendor"}}, Dup, Opt),
        key("PUD:StockNoDateR_Key", {{"StockNo", true}, {"Date", true}, {"Vendor", true}}, Dup, Opt),
        key("PUD:SalesNo_Key", {{"SALESNO"}, {"PARTNO"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl VENFIN_DECL = [] {
    rt::file::FileDecl d;
    d.label = "VENFIN";
    d.prefix = "VEF";
    d.path = R"(.\data\Venfin.Tps)";
    d.kit_name = "VenFin";
    d.version = 42;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<VenFinRecord>(d);
    d.keys = {
        key("VEF:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Auto(1)),
        key("VEF:POrderNo_Key", {{"POrderNo"}}, Dup, Opt),
        key("VEF:Vendor_Key", {{"Vendor"}}, Dup, Opt),
        key("VEF:VendorDate_Key", {{"Vendor"}, {"Date"}}, Dup, Opt),
        key("VEF:VendorDateR_Key", {{"Vendor", true}, {"Date", true}}, Dup, Opt),
        key("VEF:DateCheckNo_Key", {{"Date"}, {"CheckNo"}}, Dup, Opt),
        key("VEF:YearVendor_Key", {{"Year"}, {"Vendor"}}, Dup, NotOpt),
        key("VEF:VendorPurchaseOrderNo_Key", {{"Vendor"}, {"POrderNo"}}, Dup, Opt),
        key("VEF:VendorPurchaseOrderNoR_Key", {{"Vendor", true}, {"POrderNo", true}}, Dup, Opt),
    };
    d.protected_fields = {"CREDITCARDNO"};
    return d;
}();

const rt::file::FileDecl FINANCE_DECL = [] {
    rt::file::FileDecl d;
    d.label = "FINANCE";
    d.prefix = "FIN";
    d.path = R"(.\data\Finance.Tps)";
    d.kit_name = "Finance";
    d.version = 71;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<FinanceRecord>(d);
    d.keys = {
        key("FIN:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("FIN:YearCustomerNo_Key", {{"Year"}, {"CustomerNo"}}, Dup, NotOpt),
        key("FIN:InvoiceNo_Key", {{"InvoiceNo"}}, Dup, Opt),
        key("FIN:CreditMemoNo_Key", {{"CreditMemoNo"}}, Dup, Opt),
        key("FIN:Date_Key", {{"Date"}}, Dup, Opt),
        key("FIN:CustomerNo_Key", {{"CustomerNo"}}, Dup, Opt),
        key("FIN:CustomerDate_Key", {{"CustomerNo"}, {"Date"}}, Dup, Opt),
        key("FIN:CustomerDateR_Key", {{"CustomerNo", true}, {"Date", true}}, Dup, Opt),
        key("FIN:CustomerInvoice_Key", {{"CustomerNo"}, {"InvoiceNo"}}, Dup, Opt),
        key("FIN:CustomerInvoiceR_Key", {{"CustomerNo", true}, {"InvoiceNo", true}}, Dup, Opt),
        key("FIN:CustomerCreditMemo_Key", {{"CustomerNo"}, {"CreditMemoNo"}}, Dup, Opt),
        key("FIN:CustomerCreditMemoR_Key", {{"CustomerNo", true}, {"CreditMemoNo", true}}, Dup, Opt),
        key("FIN:CreditCardTerms_Key", {{"DisplayPaymentTerms"}, {"CREDITCARDNO"}, {"CreditCardAuthorizeNo"}}, Dup, Opt),
        key("FIN:BankTerms_Key", {{"Bank"}, {"DisplayPaymentTerms"}, {"CREDITCARDNO"}, {"CreditCardAuthorizeNo"}}, Dup, Opt),
        key("FIN:YearMonth_Key", {{"Year"}, {"MONTH"}}, Dup, Opt),
    };
    d.protected_fields = {"CREDITCARDNO", "CreditCardVinNo", "CREDITCARDDATE"};
    return d;
}();

const rt::file::FileDecl SETUP_DECL = [] {
    rt::file::FileDecl d;
    d.label = "SETUP";
    d.prefix = "SET";
    d.path = R"(.\data\SetUp.Tps)";
    d.kit_name = "SetUp";
    d.version = 208;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<SetUpRecord>(d);
    d.keys = {
        key("SET:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary),
    };
    d.renamed = {{"ShippingMethod", "DisplayShipping"}};
    d.protected_fields = {"UPSPASSWORD"};
    return d;
}();

const rt::file::FileDecl PURORDER_DECL = [] {
    rt::file::FileDecl d;
    d.label = "PURORDER";
    d.prefix = "PUR";
    d.path = R"(.\data\Purorder.Tps)";
    d.kit_name = "PurOrder";
    d.version = 75;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<PurOrderRecord>(d);
    d.keys = {
        key("PUR:RecordNo_Key", {{"RECORDNO"}}, Dup, Opt, Auto(1)),
        key("PUR:POrderNo_Key", {{"POrderNo"}}, Unique, Opt, Primary, Auto(1)),
        key("PUR:POrderNoR_Key", {{"POrderNo", true}}, Dup, Opt),
        key("PUR:JobOrderNo_Key", {{"JobOrderNo"}, {"POrderNo"}}, Dup, Opt),
        key("PUR:VendorNo_Key", {{"AccountNo"}, {"Vendor"}, {"POrderNo"}}, Dup, Opt),
        key("PUR:VendorNoR_Key", {{"AccountNo", true}, {"Vendor", true}, {"POrderNo", true}}, Dup, Opt),
        key("PUR:Vendor_Key", {{"Vendor"}, {"POrderNo"}}, Unique, Opt),
        key("PUR:VendorR_Key", {{"AccountNo", true}, {"Vendor", true}}, Dup, Opt),
        key("PUR:CustomerName_Key", {{"Customer"}, {"POrderNo"}}, Dup, Opt),
        key("PUR:CustomerNameR_Key", {{"Customer", true}, {"POrderNo", true}}, Dup, Opt),
        key("PUR:Date_Key", {{"Date"}, {"POrderNo"}}, Dup, Opt),
        key("PUR:DateR_Key", {{"Date", true}, {"POrderNo", true}}, Dup, Opt),
        key("PUR:SalesmanNo_Key", {{"SalesmanNo"}, {"POrderNo"}}, Dup, Opt),
        key("PUR:SalesmanNoR_Key", {{"SalesmanNo", true}, {"POrderNo", true}}, Dup, Opt),
        key("PUR:ShippingTrackingNo_Key", {{"SHIPPINGTRACKINGNO"}}, Unique, Opt),
        key("PUR:InvoiceNo_Key", {{"InvoiceNo"}}, Unique, Opt),
        key("PUR:InvoiceNoR_Key", {{"InvoiceNo", true}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl TOTALINV_DECL = [] {
    rt::file::FileDecl d;
    d.label = "TOTALINV";
    d.prefix = "TOT";
    d.path = R"(.\data\Totalinv.Tps)";
    d.kit_name = "TotalInv";
    d.version = 16;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<TotalInvRecord>(d);
    d.keys = {
        key("TOT:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary),
    };
    return d;
}();

const rt::file::FileDecl SALESMAN_DECL = [] {
    rt::file::FileDecl d;
    d.label = "SALESMAN";
    d.prefix = "SAL";
    d.path = R"(.\data\Salesman.Tps)";
    d.kit_name = "Salesman";
    d.version = 21;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<SalesmanRecord>(d);
    d.keys = {
        key("SAL:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Auto(1)),
        key("SAL:SalesmanNo_Key", {{"SalesNo"}}, Unique, Opt, Primary),
        key("SAL:SalesmanNoR_Key", {{"SalesNo", true}}, Dup, Opt),
        key("SAL:SalesmanName_Key", {{"LName"}, {"FName"}}, Dup, Opt),
        key("SAL:SalesmanNameR_Key", {{"LName", true}, {"FName", true}}, Dup, Opt),
    };
    // a personal identification number is kept as closely as a card number
    d.protected_fields = {"SSAN"};
    return d;
}();

const rt::file::FileDecl STOCK_DECL = [] {
    rt::file::FileDecl d;
    d.label = "STOCK";
    d.prefix = "STO";
    d.path = R"(.\data\Stock.Tps)";
    d.kit_name = "Stock";
    d.version = 97;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<StockRecord>(d);
    d.keys = {
        key("STO:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Auto(1)),
        key("STO:StockNo_Key", {{"StockNo"}}, Unique, Opt, Primary),
        key("STO:StockNoR_Key", {{"StockNo", true}}, Dup, Opt),
        key("STO:PartNo_Key", {{"PartNo"}}, Dup, Opt),
        key("STO:PartNoR_Key", {{"PartNo", true}}, Dup, Opt),
        key("STO:Vendor_Key", {{"Vendor"}}, Dup, Opt),
        key("STO:VendorR_Key", {{"Vendor", true}}, Dup, Opt),
        key("STO:Manufactur_Key", {{"Manufactur"}, {"PartNo"}}, Dup, Opt),
        key("STO:ManufacturR_Key", {{"Manufactur", true}, {"PartNo"}}, Dup, Opt),
        key("STO:Catagory_Key", {{"Catagory"}, {"SubCatagory"}, {"StockNo"}}, Dup, Opt),
        key("STO:CatagoryR_Key", {{"Catagory", true}, {"SubCatagory", true}, {"StockNo"}}, Dup, Opt),
        key("STO:SubCatagory_Key", {{"SubCatagory"}, {"StockNo"}}, Dup, Opt),
        key("STO:SubCatagoryR_Key", {{"SubCatagory", true}, {"StockNo"}}, Dup, Opt),
        key("STO:Description_Key", {{"Description"}}, Dup, Opt),
        key("STO:DescriptionR_Key", {{"Description", true}}, Dup, Opt),
        key("STO:SpecialItem_Key", {{"SPECIALITEM"}, {"StockNo"}}, Dup, Opt),
        key("STO:DateAdded_Key", {{"DateAdded"}, {"StockNo"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl SETREP_DECL = [] {
    rt::file::FileDecl d;
    d.label = "SETREP";
    d.prefix = "SER";
    d.path = R"(.\data\SetRep.Tps)";
    d.kit_name = "SetRep";
    d.version = 63;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<SetRepRecord>(d);
    d.keys = {
        key("SER:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary),
    };
    return d;
}();

const rt::file::FileDecl INVOICE_DECL = [] {
    rt::file::FileDecl d;
    d.label = "INVOICE";
    d.prefix = "INV";
    d.path = R"(.\data\Invoice.Tps)";
    d.kit_name = "Invoice";
    d.version = 152;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<InvoiceRecord>(d);
    d.keys = {
        key("INV:RecordNo_Key", {{"RECORDNO"}}, Dup, Opt, Auto(1)),
        key("INV:InvoiceNo_Key", {{"InvoiceNo"}}, Unique, Opt, Primary, Auto(1)),
        key("INV:InvoiceNoR_Key", {{"InvoiceNo", true}}, Dup, Opt),
        key("INV:Customer_Key", {{"CustomerNo"}, {"InvoiceNo"}}, Unique, Opt),
        key("INV:CustomerR_Key", {{"CustomerNo", true}, {"InvoiceNo", true}}, Dup, Opt),
        key("INV:CustomerName_Key", {{"LName"}, {"FName"}, {"InvoiceNo"}}, Dup, Opt),
        key("INV:CustomerNameR_Key", {{"LName", true}, {"FName", true}, {"InvoiceNo", true}}, Dup, Opt),
        key("INV:CompanyName_key", {{"Company"}, {"InvoiceNo"}}, Dup, Opt),
        key("INV:CompanyNameR_Key", {{"Company", true}, {"InvoiceNo", true}}, Dup, Opt),
        key("INV:Date_Key", {{"Date"}, {"InvoiceNo"}}, Dup, Opt),
        key("INV:DateR_Key", {{"Date", true}, {"InvoiceNo", true}}, Dup, Opt),
        key("INV:POnumber_Key", {{"POnumber"}}, Dup, Opt),
        key("INV:POnumberR_Key", {{"POnumber", true}}, Dup, Opt),
        key("INV:SalesmanNo_Key", {{"SalesmanNo"}, {"InvoiceNo"}}, Dup, Opt),
        key("INV:SalesmanNoR_Key", {{"Salesman", true}, {"InvoiceNo", true}}, Dup, Opt),
        key("INV:Quotes_Key", {{"Quotes"}}, Dup, Opt),
        key("INV:InvoiceRebill_Key", {{"REBILL"}, {"DISPLAYREBILLCYCLE"}, {"InvoiceNo"}}, Dup, Opt),
        key("INV:ShippingTrackingNo_Key", {{"SHIPPINGTRACKINGNO"}}, Unique, Opt),
        key("INV:ShippingDate_Key", {{"ShippingDate"}}, Dup, Opt),
        key("INV:RefererName_Key", {{"SHORTNAME"}, {"InvoiceNo"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl SPECIAL_DECL = [] {
    rt::file::FileDecl d;
    d.label = "SPECIAL";
    d.prefix = "SPE";
    d.path = R"(.\data\Special.Tps)";
    d.kit_name = "Special";
    d.version = 19;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<SpecialRecord>(d);
    d.keys = {
        key("SPE:RecordNo_Key", {{"RECORDNO"}}, Dup, Opt, Auto(1)),
        key("SPE:StockNo_Key", {{"STOCKNO"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl STSTREND_DECL = [] {
    rt::file::FileDecl d;
    d.label = "STSTREND";
    d.prefix = "STS";
    d.path = R"(.\data\Ststrend.Tps)";
    d.kit_name = "Ststrend";
    d.version = 24;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<StstrendRecord>(d);
    d.keys = {
        key("STS:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("STS:Date_Key", {{"PODATE"}, {"PORDERNO"}}, Dup, Opt),
        key("STS:PurOrderNo_Key", {{"PORDERNO"}}, Dup, Opt),
        key("STS:StockNo_Key", {{"StockNo"}}, Dup, Opt),
        key("STS:StockDate_Key", {{"StockNo"}, {"DATERECEIVED"}}, Dup, Opt),
        key("STS:Vendor_Key", {{"Vendor"}, {"StockNo"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl DESCRIPTION_DECL = [] {
    rt::file::FileDecl d;
    d.label = "DESCRIPTION";
    d.prefix = "DEC";
    d.path = R"(.\data\Descript.Tps)";
    d.kit_name = "Description";
    d.version = 100;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<DescriptionRecord>(d);
    d.keys = {
        key("DEC:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("DEC:InvoiceNo_Key", {{"InvoiceNo"}, {"ItemNo"}}, Dup, Opt, Auto(2)),
        key("DEC:CustomerNo_Key", {{"CustomerNo"}}, Dup, Opt),
        key("DEC:StockNoDate_Key", {{"StockNo"}, {"Date"}, {"CustomerNo"}}, Dup, Opt),
        key("DEC:StockNoDateR_Key", {{"StockNo", true}, {"Date", true}, {"CustomerNo", true}}, Dup, Opt),
        key("DEC:Invoice_Key", {{"InvoiceNo"}}, Dup, Opt),
        key("DEC:InvoiceR_Key", {{"InvoiceNo", true}}, Dup, Opt),
        key("DEC:CustomerNoStockNo_Key", {{"CustomerNo"}, {"StockNo"}}, Dup, Opt),
        key("DEC:CustomerNoStockNoR_Key", {{"CustomerNo", true}, {"StockNo"}}, Dup, Opt),
        key("DEC:VendorStockNo_Key", {{"Vendor"}, {"StockNo"}}, Dup, Opt),
        key("DEC:StockNo_Key", {{"StockNo"}}, Dup, Opt),
        key("DEC:StockNoR_Key", {{"StockNo", true}}, Dup, Opt),
        key("DEC:Date_Key", {{"Date"}}, Dup, Opt),
        key("DEC:StockNoCustomerNo_Key", {{"StockNo"}, {"CustomerNo"}, {"Date"}}, Dup, Opt),
        key("DEC:StockNoCustomerNoR_Key", {{"StockNo", true}, {"CustomerNo", true}, {"Date", true}}, Dup, Opt),
        key("DEC:CustomerNoBackOrder_Key", {{"CustomerNo"}, {"BACKORDER"}}, Dup, Opt),
        key("DEC:SalesNo_Key", {{"SalesNo"}, {"StockNo"}}, Dup, Opt),
        key("DEC:Category_Key", {{"CATAGORY"}, {"SUBCATAGORY"}, {"StockNo"}}, Dup, Opt),
        key("DEC:SubCategory", {{"SUBCATAGORY"}, {"CATAGORY"}, {"StockNo"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl CATEGORY_DECL = [] {
    rt::file::FileDecl d;
    d.label = "CATEGORY";
    d.prefix = "CAT";
    d.path = R"(.\data\Category.Tps)";
    d.kit_name = "Category";
    d.version = 7;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<CategoryRecord>(d);
    d.keys = {
        key("CAT:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("CAT:Category_Key", {{"CATEGORYNAME"}}, Dup, Opt),
        key("CAT:PreCategoryFull_Key", {{"PreCategoryFull"}, {"CATEGORYNAME"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl CREDIT_DECL = [] {
    rt::file::FileDecl d;
    d.label = "CREDIT";
    d.prefix = "CRE";
    d.path = R"(.\data\Credit.Tps)";
    d.kit_name = "Credit";
    d.version = 82;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<CreditRecord>(d);
    d.keys = {
        key("CRE:RecordNo_Key", {{"RECORDNO"}}, Dup, Opt, Auto(1)),
        key("CRE:CreditMemoNo_Key", {{"CreditMemoNo"}}, Unique, Opt, Primary, Auto(1)),
        key("CRE:CreditMemoNoR_Key", {{"CreditMemoNo", true}}, Dup, Opt),
        key("CRE:Customer_Key", {{"CustomerNo"}, {"CreditMemoNo"}}, Unique, Opt),
        key("CRE:CustomerR_Key", {{"CustomerNo", true}, {"CreditMemoNo", true}}, Dup, Opt),
        key("CRE:CustomerName_Key", {{"LName"}, {"FName"}, {"CreditMemoNo"}}, Dup, Opt),
        key("CRE:CustomerNameR_Key", {{"LName", true}, {"CreditMemoNo", true}, {"FName", true}}, Dup, Opt),
        key("CRE:CompanyName_key", {{"Company"}, {"CreditMemoNo"}}, Dup, Opt),
        key("CRE:CompanyNameR_Key", {{"Company", true}, {"CreditMemoNo", true}}, Dup, Opt),
        key("CRE:SalesmanNo_Key", {{"SalesmanNo"}, {"CreditMemoNo"}}, Dup, Opt),
        key("CRE:SalesmanNoR_Key", {{"SalesmanNo", true}, {"CreditMemoNo", true}}, Dup, Opt),
        key("CRE:Date_Key", {{"Date"}, {"CreditMemoNo"}}, Dup, Opt),
        key("CRE:DateR_Key", {{"Date", true}, {"CreditMemoNo", true}}, Dup, Opt),
        key("CRE:Invoice_Key", {{"INVOICENO"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl TAGSET_DECL = [] {
    rt::file::FileDecl d;
    d.label = "TAGSET_";
    d.prefix = "TS_";
    d.path = R"(.\data\Tagset_.Tps)";
    d.kit_name = "TagSet_";
    d.version = 3;
    d.driver = rt::file::Driver::Native;
    d.reclaim = true;
    rt::file::bind_record<TagSetRecord>(d);
    d.keys = {
        key("TS_:TblKey", {{"Tbl"}}, Unique, NotOpt, Primary),
        key("TS_:UsrTblKey", {{"Usr"}, {"Tbl"}}, Dup, Opt),
        key("TS_:UsrSourceDateKey", {{"Usr"}, {"Source"}, {"Date"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl TEMPFILE_DECL = [] {
    rt::file::FileDecl d;
    d.label = "TEMPFILE";
    d.prefix = "TEM";
    d.path = R"(TEMPFILE)";
    d.kit_name = "TempFile";
    d.version = 12;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<TempFileRecord>(d);
    d.keys = {
        key("TEM:RecordNo_Key", {{"RECORDNO"}}, Unique, Opt, Primary, Auto(1)),
        key("TEM:StockNo_Key", {{"STOCKNO"}}, Unique, Opt),
        key("TEM:CustomerNo_Key", {{"CUSTOMERNO"}}, Unique, Opt),
        key("TEM:Quantity_Key", {{"Quantity", true}}, Dup, Opt),
        key("TEM:Vendor_Key", {{"VENDOR"}, {"Quantity", true}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl TAGFILE_DECL = [] {
    rt::file::FileDecl d;
    d.label = "TAGFILE_";
    d.prefix = "TF_";
    d.path = R"(.\data\Tagfile_.Tps)";
    d.kit_name = "TagFile_";
    d.version = 3;
    d.driver = rt::file::Driver::Native;
    d.reclaim = true;
    rt::file::bind_record<TagFileRecord>(d);
    d.keys = {
        key("TF_:PtrKey", {{"Usr"}, {"Tbl"}, {"Ptr"}}, Unique, Opt, Primary),
        key("TF_:ValKey", {{"Usr"}, {"Tbl"}, {"Val"}}, Dup, Opt),
    };
    return d;
}();

const rt::file::FileDecl TAGFILEPOS_DECL = [] {
    rt::file::FileDecl d;
    d.label = "TAGFILEPOS_";
    d.prefix = "TP_";
    d.path = R"(.\data\Tagpos_.Tps)";
    d.kit_name = "TagFilePos_";
    d.version = 3;
    d.driver = rt::file::Driver::Native;
    d.reclaim = true;
    rt::file::bind_record<TagFilePosRecord>(d);
    d.keys = {
        key("TP_:PosKey", {{"Usr"}, {"Tbl"}, {"Pos"}}, Unique, Opt, Primary),
        key("TP_:ValKey", {{"Usr"}, {"Tbl"}, {"Val"}}, Dup, Opt),
    };
    return d;
}();

