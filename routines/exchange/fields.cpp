#include "routines/exchange/fields.h"

#include <map>

#include "data/dictionary/dictionary.h"
#include "platform/rt/strings.h"

namespace exchange {

namespace {

namespace fs = rt::file;
using data::FileId;

// Names in record order; a picture here where the field's type does not give it.
const FieldList kStock{
    {"STO:StockNo", ""},
    {"STO:DiscontinueItem", ""},
    {"STO:PartNo", ""},
    {"STO:Manufactur", ""},
    {"STO:Vendor", ""},
    {"STO:AccountNo", ""},
    {"STO:Description", "@s250"},
    {"STO:ShortDescription", ""},
    {"STO:Catagory", ""},
    {"STO:SubCatagory", ""},
    {"STO:DateAdded", "@d1"},
    {"STO:PackageSize", ""},
    {"STO:PackageSizeOrder", ""},
    {"STO:AmountInStock", "@n-12.2"},
    {"STO:MinAmount", "@n-12.2"},
    {"STO:MaxAmount", "@n12.2"},
    {"STO:Location", ""},
    {"STO:InventoryMarkUp", ""},
    {"STO:Cost", "@n13.3"},
    {"STO:Retail", "@n13.3"},
    {"STO:Retail2", "@n13.3"},
    {"STO:Retail3", "@n13.3"},
    {"STO:Retail4", "@n13.3"},
    {"STO:Retail5", "@n13.3"},
    {"STO:Retail6", "@n13.3"},
    {"STO:Price1", ""},
    {"STO:Price2", ""},
    {"STO:Price3", ""},
    {"STO:Price4", ""},
    {"STO:Price5", ""},
    {"STO:Price6", ""},
    {"STO:LabelPrice", "@n13.3"},
    {"STO:Taxable", ""},
    {"STO:GST", ""},
    {"STO:Weight", "@n12.2"},
    {"STO:BackOrderDate", "@d1"},
    {"STO:BackOrdered", ""},
    {"STO:AmountBackOrdered", "@n12.2"},
    {"STO:BackOrderAmount", "@n12.2"},
    {"STO:POrderNo", "@n08"},
    {"STO:SpecialItem", ""},
    {"STO:IsCustomer", ""},
    {"STO:IsVendor", ""},
    {"STO:ItemPicture", ""},
    {"STO:Picture", ""},
    {"STO:SoldCustomerHistory", ""},
    {"STO:SoldVendorHistory", ""},
    {"STO:SerialNoHistory", ""},
    {"STO:DoNotTrackStock", ""},
    {"STO:AuctionItem", ""},
    {"STO:Comments", "@s255"},
};
const FieldList kAccount{
    {"ACC:Date", "@d1"},
    {"ACC:DateDue", "@d1"},
    {"ACC:DatePaid", "@d1"},
    {"ACC:Description", ""},
    {"ACC:DisplayPaymentTerms", ""},
    {"ACC:AmountPaid", "@n12.2"},
    {"ACC:AmountDue", "@n12.2"},
    {"ACC:AmountWOTax", "@n12.2"},
    {"ACC:AmountTax", "@n13.5"},
    {"ACC:Year", "@n04"},
    {"ACC:Month", "@n02"},
    {"ACC:Category", ""},
    {"ACC:MoneyOrderNo", ""},
    {"ACC:CheckNo", "@n010"},
    {"ACC:CreditCardNo", ""},
};
const FieldList kChckbook{
    {"CHE:InitialBalance", ""},
    {"CHE:DisplayItem", ""},
    {"CHE:CheckNo", "@n010"},
    {"CHE:Amount", "@n-12.2"},
    {"CHE:Reconciled", ""},
    {"CHE:RecDate", "@d1"},
    {"CHE:Date", "@d1"},
    {"CHE:Category", ""},
    {"CHE:SubCategory", ""},
    {"CHE:PaidTo", ""},
    {"CHE:Description", ""},
    {"CHE:Deposit", ""},
    {"CHE:Printed", ""},
    {"CHE:AddToPO", ""},
    {"CHE:VoidCheck", ""},
    {"CHE:VoidCheckDate", "@d1"},
};
const FieldList kCustomer{
    {"CUS:CustomerNo", ""},
    {"CUS:Date", "@d2"},
    {"CUS:LName", ""},
    {"CUS:FName", ""},
    {"CUS:Customer", ""},
    {"CUS:Company", ""},
    {"CUS:Address", ""},
    {"CUS:Address2", ""},
    {"CUS:Address3", ""},
    {"CUS:City", ""},
    {"CUS:State", ""},
    {"CUS:County", ""},
    {"CUS:Country", ""},
    {"CUS:ZipCode", ""},
    {"CUS:ATTN", ""},
    {"CUS:SName", ""},
    {"CUS:SCompany", ""},
    {"CUS:SAddress", ""},
    {"CUS:SAddress2", ""},
    {"CUS:SAddress3", ""},
    {"CUS:SCity", ""},
    {"CUS:SState", ""},
    {"CUS:SCounty", ""},
    {"CUS:SCountry", ""},
    {"CUS:SZipCode", ""},
    {"CUS:SPhoneNo", ""},
    {"CUS:SUpscsValue", ""},
    {"CUS:SATTN", ""},
    {"CUS:SameAddress", ""},
    {"CUS:TaxAmount", "@n6.5"},
    {"CUS:CountyTax", "@n6.5"},
    {"CUS:CityTax", "@n6.5"},
    {"CUS:TaxNumber", ""},
    {"CUS:NoPSTTax", ""},
    {"CUS:NoGSTTax", ""},
    {"CUS:PhoneNo", ""},
    {"CUS:PhoneNo2", ""},
    {"CUS:FaxNo", ""},
    {"CUS:LongDistance", ""},
    {"CUS:CustomerDiscount", "@n6.2"},
    {"CUS:Comments", ""},
    {"CUS:CommentList", "@s255"},
    {"CUS:EmailAddress", ""},
    {"CUS:WebSiteAddress", ""},
    {"CUS:Bank", ""},
    {"CUS:Bank1", ""},
    {"CUS:BankAccountNo", ""},
    {"CUS:BankAccountNo1", ""},
    {"CUS:CreditCardNo", ""},
    {"CUS:CreditCardNo1", ""},
    {"CUS:CreditCardDate", ""},
    {"CUS:CreditCardDate1", ""},
    {"CUS:DisplayPaymentTerms", ""},
    {"CUS:DisplayPaymentTerms1", ""},
    {"CUS:VinNo", "@n3"},
    {"CUS:VinNo1", "@n3"},
    {"CUS:PaymentPerCentTerms", ""},
    {"CUS:Terms30Days", "@n6.2"},
    {"CUS:Terms60Days", "@n6.2"},
    {"CUS:Terms90Days", "@n6.2"},
    {"CUS:Balance", "@n-12.2"},
    {"CUS:FinancePresent", ""},
    {"CUS:InventoryPresent", ""},
    {"CUS:CreditLimit", "@n12.2"},
    {"CUS:CreditLeft", "@n-12.2"},
    {"CUS:ShippingZone", ""},
    {"CUS:ShippingMethod", ""},
    {"CUS:UseShippingPerCent", ""},
    {"CUS:ShippingAmount", "@n12.2"},
    {"CUS:CurrencySymbol", ""},
    {"CUS:DisplayCurrencySymbolOther", ""},
    {"CUS:DisplayCurrencyType", ""},
    {"CUS:CurrencyRate", "@n12.6"},
    {"CUS:CurrencyLocation", ""},
    {"CUS:ShortName", ""},
    {"CUS:UseAlternateLanguage", ""},
    {"CUS:DefaultPriceLabel", ""},
    {"CUS:SalesNo", ""},
    {"CUS:Salesman", ""},
};
const FieldList kFinance{
    {"FIN:CustomerNo", ""},
    {"FIN:Year", "@n04"},
    {"FIN:Month", "@n02"},
    {"FIN:InvoiceNo", "@n08"},
    {"FIN:CreditMemoNo", "@n08"},
    {"FIN:Date", "@d1"},
    {"FIN:DisplayPaymentTerms", ""},
    {"FIN:MoneyOrderNo", ""},
    {"FIN:CheckNo", "@n010"},
    {"FIN:Bank", ""},
    {"FIN:CreditCardNo", ""},
    {"FIN:CreditCardDate", ""},
    {"FIN:CreditCardAuthorizeNo", ""},
    {"FIN:CreditCardOrderID", ""},
    {"FIN:CreditCardVinNo", "@n3"},
    {"FIN:Tax", "@n13.5"},
    {"FIN:GST", "@n13.5"},
    {"FIN:CountyTax", "@n13.5"},
    {"FIN:CityTax", "@n13.5"},
    {"FIN:Salesman", ""},
    {"FIN:InvoiceTotal", "@n-12.2"},
    {"FIN:AmountDue", "@n-12.2"},
    {"FIN:AmountPaid", "@n-12.2"},
    {"FIN:InitialBalance", ""},
    {"FIN:CheckInvoice", ""},
    {"FIN:ThirtyDays", "@n12.2"},
    {"FIN:SixtyDays", "@n12.2"},
    {"FIN:NinetyDays", "@n12.2"},
};
const FieldList kVendor{
    {"VEN:Vendor", ""},
    {"VEN:AccountNo", ""},
    {"VEN:LName", ""},
    {"VEN:FName", ""},
    {"VEN:VendorPOC", ""},
    {"VEN:Address", ""},
    {"VEN:Address2", ""},
    {"VEN:Address3", ""},
    {"VEN:City", ""},
    {"VEN:State", ""},
    {"VEN:County", ""},
    {"VEN:Country", ""},
    {"VEN:ZipCode", ""},
    {"VEN:VUpscsValue", ""},
    {"VEN:ATTN", ""},
    {"VEN:PhoneNo", ""},
    {"VEN:PhoneNo2", ""},
    {"VEN:FaxNo", ""},
    {"VEN:LongDistance", ""},
    {"VEN:TaxAmount", "@n6.5"},
    {"VEN:CountyTax", "@n6.5"},
    {"VEN:CityTax", "@n6.5"},
    {"VEN:NoPSTTax", ""},
    {"VEN:NoGSTTax", ""},
    {"VEN:VendorDiscount", "@n6.2"},
    {"VEN:Balance", "@n12.2"},
    {"VEN:Comments", ""},
    {"VEN:EmailAddress", ""},
    {"VEN:WebSiteAddress", ""},
    {"VEN:FinancePresent", ""},
    {"VEN:InventoryPresent", ""},
    {"VEN:CurrencySymbol", ""},
    {"VEN:DisplayCurrencySymbolOther", ""},
    {"VEN:DisplayCurrencyType", ""},
    {"VEN:CurrencyRate", "@n12.6"},
    {"VEN:CurrencyLocation", ""},
    {"VEN:ShippingZone", ""},
    {"VEN:ShippingMethod", ""},
    {"VEN:UseShippingPerCent", ""},
    {"VEN:ShippingAmount", "@n12.2"},
    {"VEN:CommentList", "@s255"},
    {"VEN:SalesNo", ""},
    {"VEN:Salesman", ""},
    {"VEN:UseAlternateLanguageVendor", ""},
};
const FieldList kVenfin{
    {"VEF:Vendor", ""},
    {"VEF:AccountNo", ""},
    {"VEF:AccRecordNo", "@n-14"},
    {"VEF:POrderNo", "@n08"},
    {"VEF:Salesman", ""},
    {"VEF:Date", "@d1"},
    {"VEF:Month", "@n02"},
    {"VEF:Year", "@n04"},
    {"VEF:Category", ""},
    {"VEF:DisplayPaymentTerms", ""},
    {"VEF:CheckNo", "@n010"},
    {"VEF:MoneyOrderNo", ""},
    {"VEF:CreditCardNo", ""},
    {"VEF:AmountTotal", "@n-12.2"},
    {"VEF:AmountDue", "@n-12.2"},
    {"VEF:AmountPaid", "@n-12.2"},
    {"VEF:CheckPurchaseOrder", ""},
    {"VEF:DoNotPostBusinessExpense", ""},
};

std::string picture_by_type(const fs::FieldDecl& f) {
    switch (f.type) {
    case fs::FieldType::String:
    case fs::FieldType::CString: return "@s" + std::to_string(f.width);
    case fs::FieldType::Byte: return "@n1";
    case fs::FieldType::Short:
    case fs::FieldType::Long: return "@n-14";
    case fs::FieldType::Real: return "@n-15.5";
    }
    return "@s1";
}

// A list's name as the dictionary spells it: after the colon, compared without regard to case.
std::string_view bare(std::string_view name) {
    size_t c = name.find(':');
    return c == std::string_view::npos ? name : name.substr(c + 1);
}

FieldList complete(const FieldList& names, FileId id) {
    const fs::FileDecl& decl = data::file_decl(id);
    FieldList out;
    for (const auto& n : names) {
        const fs::FieldDecl* f = record_field(decl, n.name);
        out.push_back({n.name, !n.picture.empty() ? n.picture : f ? picture_by_type(*f) : "@s1"});
    }
    return out;
}

}  // namespace

const std::vector<Member>& members() {
    static const std::vector<Member> m{
        {'S', "Inv", FileId::STOCK, "Win:ImportInventory", "Win:ExportInventory", "STO:StockNo", "STO:StockNo_Key",
         "STO:StockNo_Key", "Importing Inventory Records", "Exporting Inventory Records", true},
        {'C', "Cus", FileId::CUSTOMER, "Win:ImportCustomer", "Win:ExportCustomer", "CUS:CustomerNo",
         "CUS:CustomerNo_Key", "CUS:CustomerNo_Key", "Importing Customer Records", "Exporting Customer Records",
         false},
        {'V', "Ven", FileId::VENDOR, "Win:ImportVendor", "Win:ExportVendor", "VEN:Vendor", "VEN:Vendor_Key",
         "VEN:Vendor_Key", "Importing Vendor Records", "Exporting Vendor Records", true},
        {'A', "Bus", FileId::ACCOUNT, "Win:ImportBusinessExpense", "Win:ExportBusinessExpense", "ACC:Date",
         "ACC:Date_Key", "ACC:Date_Key", "Importing Business Expense Records", "Exporting Business Expense Records",
         false},
        {'K', "Chk", FileId::CHCKBOOK, "Win:ImportCheckBook", "Win:ExportCheckBook", "CHE:CheckNo",
         "CHE:CheckNo_Key", "CHE:CheckNo_Key", "Importing Check Book Records", "Exporting Check Book Records", false},
        {'F', "CusFin", FileId::FINANCE, "Win:ImportCustomerFinance", "Win:ExportCustomerFinance", "FIN:CustomerNo",
         "FIN:CustomerNo_Key", "FIN:CustomerNo_Key", "Importing Customer Finance Records",
         "Exporting Customer Finance Records", false},
        {'E', "VenFin", FileId::VENFIN, "Win:ImportVendorFinance", "Win:ExportVendorFinance", "VEF:Vendor",
         "VEF:Vendor_Key", "VEF:Vendor_Key", "Importing Vendor Finance Records", "Exporting Vendor Finance Records",
         false},
    };
    return m;
}

const Member& member(char code) {
    for (const auto& m : members())
        if (m.code == code) return m;
    return members().front();
}

const FieldList& field_list(const Member& m) {
    static const std::map<char, FieldList> lists{
        {'S', complete(kStock, FileId::STOCK)},       {'A', complete(kAccount, FileId::ACCOUNT)},
        {'K', complete(kChckbook, FileId::CHCKBOOK)}, {'C', complete(kCustomer, FileId::CUSTOMER)},
        {'F', complete(kFinance, FileId::FINANCE)},   {'V', complete(kVendor, FileId::VENDOR)},
        {'E', complete(kVenfin, FileId::VENFIN)},
    };
    return lists.at(m.code);
}

const fs::FieldDecl* record_field(const fs::FileDecl& file, std::string_view name) {
    size_t c = name.find(':');
    if (c != std::string_view::npos && !rt::equal_nocase(name.substr(0, c), file.prefix)) return nullptr;
    std::string_view b = bare(name);
    for (const auto& f : *file.fields)
        if (b == f.name) return &f;
    for (const auto& f : *file.fields)
        if (rt::equal_nocase(b, f.name)) return &f;
    return nullptr;
}

FieldList all_fields(const fs::FileDecl& file) {
    FieldList out;
    for (const auto& f : *file.fields) {
        if (rt::equal_nocase(f.name, "RECORDNO")) continue;
        out.push_back({file.prefix + ":" + f.name, picture_by_type(f)});
    }
    return out;
}

}  // namespace exchange
