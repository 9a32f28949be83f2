/*
 * Holds the table of file kinds and works out, for each kind, a list of fields with a picture and
 * a caption. Hand-written lists give names, captions and some pictures; on the first call of
 * field_list, complete looks each name up in the dictionary through record_field and fills the
 * empty pictures by field type. A Member's code ties the parts together, since field_list keys its
 * map by the code that members() holds. Both tables are function statics built once, so the
 * references handed out stay good until the program ends. The functions after caption_of work from
 * a FileDecl alone and need no Member.
 */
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
    {"STO:StockNo", "", "Stock #"},
    {"STO:DiscontinueItem", "", "Item is Discontinued"},
    {"STO:PartNo", "", "Part #"},
    {"STO:Manufactur", "", "Manufacture"},
    {"STO:Vendor", "", "Vendor"},
    {"STO:AccountNo", "", "Vendor Account #"},
    {"STO:Description", "@s250", "Description"},
    {"STO:ShortDescription", "", "Short Description"},
    {"STO:Catagory", "", "Category"},
    {"STO:SubCatagory", "", "Sub Category"},
    {"STO:DateAdded", "@d2", "Date Item Added to Inventory"},
    {"STO:PackageSize", "", "Unit (Sell)"},
    {"STO:PackageSizeOrder", "", "Purchase Order Package Size"},
    {"STO:AmountInStock", "@n-12.2", "Amount On-Hand"},
    {"STO:MinAmount", "@n-12.2", "Minimum On-Hand"},
    {"STO:MaxAmount", "@n12.2", "Maximum On-Hand"},
    {"STO:Location", "", "Items Location"},
    {"STO:InventoryMarkUp", "", "Auto MarkUp"},
    {"STO:Cost", "@n13.3", "Item Cost"},
    {"STO:Retail", "@n13.3", "Price 1"},
    {"STO:Retail2", "@n13.3", "Price 2"},
    {"STO:Retail3", "@n13.3", "Price 3"},
    {"STO:Retail4", "@n13.3", "Price 4"},
    {"STO:Retail5", "@n13.3", "Price 5"},
    {"STO:Retail6", "@n13.3", "Price 6"},
    {"STO:Price1", "", "Price 1 Name"},
    {"STO:Price2", "", "Price 2 Name"},
    {"STO:Price3", "", "Price 3 Name"},
    {"STO:Price4", "", "Price 4 Name"},
    {"STO:Price5", "", "Price 5 Name"},
    {"STO:Price6", "", "Price 6 Name"},
    {"STO:LabelPrice", "@n13.3", "Label Price"},
    {"STO:Taxable", "", "Taxable Item"},
    {"STO:GST", "", "GST Taxable"},
    {"STO:Weight", "@n12.2", "Single Item Weight"},
    {"STO:BackOrderDate", "@d2", "Last Date Items Ordered"},
    {"STO:BackOrdered", "", "Item is on Back Order"},
    {"STO:AmountBackOrdered", "@n12.2", "Amount to Back Order"},
    {"STO:BackOrderAmount", "@n12.2", "Total amount on Order"},
    {"STO:POrderNo", "@n08", "Purchase Order #"},
    {"STO:SpecialItem", "", "Special Item"},
    {"STO:IsCustomer", "", "Has Customer History"},
    {"STO:IsVendor", "", "Has Vendor History"},
    {"STO:ItemPicture", "", "Item Picture File"},
    {"STO:Picture", "", "Picture"},
    {"STO:SoldCustomerHistory", "", "Customer History"},
    {"STO:SoldVendorHistory", "", "Vendor History"},
    {"STO:SerialNoHistory", "", "Serial Number History"},
    {"STO:DoNotTrackStock", "", "Do Not Track Items on Hand"},
    {"STO:AuctionItem", "", "Auction Item"},
    {"STO:Comments", "@s255", "Comments"},
};
// The names in these lists are keys as well as labels: record_field looks them up, caption_of
// compares them exactly, and the Auto button of the import window matches them against the values
// in the comma file. An odd spelling such as "STO:Catagory" therefore has to stay as it is,
// because a respelt name would no longer match a header written with the old one.
const FieldList kAccount{
    {"ACC:Date", "@d2", "Date Entered"},
    {"ACC:DateDue", "@d2", "Date Due"},
    {"ACC:DatePaid", "@d2", "Date Paid"},
    {"ACC:Description", "", "Description"},
    {"ACC:DisplayPaymentTerms", "", "Payment Method"},
    {"ACC:AmountPaid", "@n12.2", "Amount Paid"},
    {"ACC:AmountDue", "@n12.2", "Amount Due"},
    {"ACC:AmountWOTax", "@n12.2", "Amount With Out Tax"},
    {"ACC:AmountTax", "@n13.5", "Tax"},
    {"ACC:Year", "@n04", "Year"},
    {"ACC:Month", "@n02", "Month"},
    {"ACC:Category", "", "Category"},
    {"ACC:MoneyOrderNo", "", "Money Order #"},
    {"ACC:CheckNo", "@n010", "Check #"},
    {"ACC:CreditCardNo", "", "Credit Card #"},
};
// Captions do not always follow names: CHE:Description is shown as "Comments". Lookup runs only
// from name to caption, so code has to hold on to the name. CHE:Amount has a minus in its picture,
// "@n-12.2", where the amounts of kAccount have "@n12.2".
const FieldList kChckbook{
    {"CHE:InitialBalance", "", "Initial Balance"},
    {"CHE:DisplayItem", "", "Item"},
    {"CHE:CheckNo", "@n010", "Check #"},
    {"CHE:Amount", "@n-12.2", "Amount"},
    {"CHE:Reconciled", "", "Reconciled"},
    {"CHE:RecDate", "@d2", "Reconciled Date"},
    {"CHE:Date", "@d2", "Date"},
    {"CHE:Category", "", "Category"},
    {"CHE:SubCategory", "", "Sub Category"},
    {"CHE:PaidTo", "", "Paid To"},
    {"CHE:Description", "", "Comments"},
    {"CHE:Deposit", "", "Deposit"},
    {"CHE:Printed", "", "Printed"},
    {"CHE:AddToPO", "", "Add Item to Business Expense"},
    {"CHE:VoidCheck", "", "Void"},
    {"CHE:VoidCheckDate", "@d2", "Date Voided"},
};
// Go by the caption before using one of these fields for its name: CUS:LongDistance is shown as
// "Figure PST on GST", CUS:VinNo as "Card Security Code" and CUS:ShortName as "Referer".
// CUS:Comments and CUS:CommentList are two separate fields whose captions differ by one letter.
const FieldList kCustomer{
    {"CUS:CustomerNo", "", "Customer #"},
    {"CUS:Date", "@d2", "Date"},
    {"CUS:LName", "", "Last Name"},
    {"CUS:FName", "", "First Name"},
    {"CUS:Customer", "", "Customer Name"},
    {"CUS:Company", "", "Company"},
    {"CUS:Address", "", "Address 1"},
    {"CUS:Address2", "", "Address 2"},
    {"CUS:Address3", "", "Address 3"},
    {"CUS:City", "", "City"},
    {"CUS:State", "", "State"},
    {"CUS:County", "", "County"},
    {"CUS:Country", "", "Country"},
    {"CUS:ZipCode", "", "Postal Code"},
    {"CUS:ATTN", "", "ATTN"},
    {"CUS:SName", "", "Ship To Name"},
    {"CUS:SCompany", "", "Ship To Company"},
    {"CUS:SAddress", "", "Ship To Address 1"},
    {"CUS:SAddress2", "", "Ship To Address 2"},
    {"CUS:SAddress3", "", "Ship To Address 3"},
    {"CUS:SCity", "", "Ship To City"},
    {"CUS:SState", "", "Ship To State"},
    {"CUS:SCounty", "", "Ship To County"},
    {"CUS:SCountry", "", "Ship To Country"},
    {"CUS:SZipCode", "", "Ship To Postal Code"},
    {"CUS:SPhoneNo", "", "Ship To Phone #"},
    {"CUS:SUpscsValue", "", "Ship To UPS Zone"},
    {"CUS:SATTN", "", "Ship To ATTN"},
    {"CUS:SameAddress", "", "Shipping Address Same as Billing"},
    {"CUS:TaxAmount", "@n6.5", "State Tax Rate"},
    {"CUS:CountyTax", "@n6.5", "County Tax Rate"},
    {"CUS:CityTax", "@n6.5", "City Tax Rate"},
    {"CUS:TaxNumber", "", "Tax #"},
    {"CUS:NoPSTTax", "", "Do not charge PST"},
    {"CUS:NoGSTTax", "", "Do not charge GST"},
    {"CUS:PhoneNo", "", "Phone #"},
    {"CUS:PhoneNo2", "", "Phone # 2"},
    {"CUS:FaxNo", "", "Fax #"},
    {"CUS:LongDistance", "", "Figure PST on GST"},
    {"CUS:CustomerDiscount", "@n6.2", "Discount"},
    {"CUS:Comments", "", "Comment"},
    {"CUS:CommentList", "@s255", "Comments"},
    {"CUS:EmailAddress", "", "Email"},
    {"CUS:WebSiteAddress", "", "Web Site"},
    {"CUS:Bank", "", "Bank Name"},
    {"CUS:Bank1", "", "Bank Name 2"},
    {"CUS:BankAccountNo", "", "Bank Account #"},
    {"CUS:BankAccountNo1", "", "Bank Account # 2"},
    {"CUS:CreditCardNo", "", "Credit Card #"},
    {"CUS:CreditCardNo1", "", "Credit Card # 2"},
    {"CUS:CreditCardDate", "", "Card Expires"},
    {"CUS:CreditCardDate1", "", "Card 2 Expires"},
    {"CUS:DisplayPaymentTerms", "", "Payment"},
    {"CUS:DisplayPaymentTerms1", "", "Payment 2"},
    {"CUS:VinNo", "@n3", "Card Security Code"},
    {"CUS:VinNo1", "@n3", "Card 2 Security Code"},
    {"CUS:PaymentPerCentTerms", "", "Payment Terms"},
    {"CUS:Terms30Days", "@n6.2", "30 Days"},
    {"CUS:Terms60Days", "@n6.2", "60 Days"},
    {"CUS:Terms90Days", "@n6.2", "90 Days"},
    {"CUS:Balance", "@n-12.2", "Balance"},
    {"CUS:FinancePresent", "", "Has Ledger Entries"},
    {"CUS:InventoryPresent", "", "Has Sales History"},
    {"CUS:CreditLimit", "@n12.2", "Credit Limit"},
    {"CUS:CreditLeft", "@n-12.2", "Available Credit"},
    {"CUS:ShippingZone", "", "Ship Zone"},
    {"CUS:ShippingMethod", "", "Shipping Method"},
    {"CUS:UseShippingPerCent", "", "Use PerCent for Shipping Charge"},
    {"CUS:ShippingAmount", "@n12.2", "Customer Shipping Charge"},
    {"CUS:CurrencySymbol", "", "Currency Symbol"},
    {"CUS:DisplayCurrencySymbolOther", "", "Currency Symbol Choice"},
    {"CUS:DisplayCurrencyType", "", "Currency Format"},
    {"CUS:CurrencyRate", "@n12.6", "Exchange Rate"},
    {"CUS:CurrencyLocation", "", "Currency Symbol on Right"},
    {"CUS:ShortName", "", "Referer"},
    {"CUS:UseAlternateLanguage", "", "Use Alternate Language"},
    {"CUS:DefaultPriceLabel", "", "Default Price Level"},
    {"CUS:SalesNo", "", "Sales Rep #"},
    {"CUS:Salesman", "", "Sales Rep"},
};
// A picture cannot be carried from list to list by the field's ending: FIN:CountyTax is a tax
// amount with "@n13.5", while CUS:CountyTax is captioned as a rate and has "@n6.5".
const FieldList kFinance{
    {"FIN:CustomerNo", "", "Customer #"},
    {"FIN:Year", "@n04", "Year"},
    {"FIN:Month", "@n02", "Month"},
    {"FIN:InvoiceNo", "@n08", "Invoice #"},
    {"FIN:CreditMemoNo", "@n08", "Credit Memo #"},
    {"FIN:Date", "@d2", "Date"},
    {"FIN:DisplayPaymentTerms", "", "Payment Method"},
    {"FIN:MoneyOrderNo", "", "Money Order #"},
    {"FIN:CheckNo", "@n010", "Check #"},
    {"FIN:Bank", "", "Bank Name"},
    {"FIN:CreditCardNo", "", "Credit Card #"},
    {"FIN:CreditCardDate", "", "Card Expires"},
    {"FIN:CreditCardAuthorizeNo", "", "Authorization #"},
    {"FIN:CreditCardOrderID", "", "Order ID"},
    {"FIN:CreditCardVinNo", "@n3", "Card Security Code"},
    {"FIN:Tax", "@n13.5", "Tax"},
    {"FIN:GST", "@n13.5", "GST"},
    {"FIN:CountyTax", "@n13.5", "County Tax"},
    {"FIN:CityTax", "@n13.5", "City Tax"},
    {"FIN:Salesman", "", "Sales Rep"},
    {"FIN:InvoiceTotal", "@n-12.2", "Invoice Total"},
    {"FIN:AmountDue", "@n-12.2", "Amount Due"},
    {"FIN:AmountPaid", "@n-12.2", "Amount Paid"},
    {"FIN:InitialBalance", "", "Initial Customer Balance"},
    {"FIN:CheckInvoice", "", "Invoice Checked"},
    {"FIN:ThirtyDays", "@n12.2", "30 Days"},
    {"FIN:SixtyDays", "@n12.2", "60 Days"},
    {"FIN:NinetyDays", "@n12.2", "90 Days"},
};
// Many rows echo kCustomer, but each list is completed against its own file, so a change in one
// does not reach the other. They already differ in places: VEN:Balance has "@n12.2" and
// CUS:Balance "@n-12.2".
const FieldList kVendor{
    {"VEN:Vendor", "", "Vendor"},
    {"VEN:AccountNo", "", "Acct #"},
    {"VEN:LName", "", "Last Name"},
    {"VEN:FName", "", "First Name"},
    {"VEN:VendorPOC", "", "Contact"},
    {"VEN:Address", "", "Address"},
    {"VEN:Address2", "", "Address 2"},
    {"VEN:Address3", "", "Address 3"},
    {"VEN:City", "", "City"},
    {"VEN:State", "", "State"},
    {"VEN:County", "", "County"},
    {"VEN:Country", "", "Country"},
    {"VEN:ZipCode", "", "Postal Code"},
    {"VEN:VUpscsValue", "", "UPS Zone"},
    {"VEN:ATTN", "", "ATTN"},
    {"VEN:PhoneNo", "", "Phone #"},
    {"VEN:PhoneNo2", "", "Phone # 2"},
    {"VEN:FaxNo", "", "Fax #"},
    {"VEN:LongDistance", "", "Figure PST on GST"},
    {"VEN:TaxAmount", "@n6.5", "State Tax Rate"},
    {"VEN:CountyTax", "@n6.5", "County Tax Rate"},
    {"VEN:CityTax", "@n6.5", "City Tax Rate"},
    {"VEN:NoPSTTax", "", "Do not charge PST"},
    {"VEN:NoGSTTax", "", "Do not charge GST"},
    {"VEN:VendorDiscount", "@n6.2", "Discount"},
    {"VEN:Balance", "@n12.2", "Balance"},
    {"VEN:Comments", "", "Comment"},
    {"VEN:EmailAddress", "", "Email"},
    {"VEN:WebSiteAddress", "", "Web Site"},
    {"VEN:FinancePresent", "", "Has Ledger Entries"},
    {"VEN:InventoryPresent", "", "Has Stock Items"},
    {"VEN:CurrencySymbol", "", "Currency Symbol"},
    {"VEN:DisplayCurrencySymbolOther", "", "Currency Symbol Choice"},
    {"VEN:DisplayCurrencyType", "", "Currency Format"},
    {"VEN:CurrencyRate", "@n12.6", "Exchange Rate"},
    {"VEN:CurrencyLocation", "", "Currency Symbol on Right"},
    {"VEN:ShippingZone", "", "Ship Zone"},
    {"VEN:ShippingMethod", "", "Shipping Method"},
    {"VEN:UseShippingPerCent", "", "Use PerCent for Shipping Charge"},
    {"VEN:ShippingAmount", "@n12.2", "Vendor Shipping Charge"},
    {"VEN:CommentList", "@s255", "Comments"},
    {"VEN:SalesNo", "", "Sales Rep #"},
    {"VEN:Salesman", "", "Sales Rep"},
    {"VEN:UseAlternateLanguageVendor", "", "Use Alternate Language"},
};
// VEF:AccountNo is shown as "Vendor #", though VEN:AccountNo is "Acct #". VEF:AccRecordNo spells
// out "@n-14", the picture a Long would get anyway, so it keeps that picture whatever type the
// dictionary gives it.
const FieldList kVenfin{
    {"VEF:Vendor", "", "Vendor"},
    {"VEF:AccountNo", "", "Vendor #"},
    {"VEF:AccRecordNo", "@n-14", "Business Expense Record #"},
    {"VEF:POrderNo", "@n08", "Purchase Order #"},
    {"VEF:Salesman", "", "Sales Rep"},
    {"VEF:Date", "@d2", "Date"},
    {"VEF:Month", "@n02", "Month"},
    {"VEF:Year", "@n04", "Year"},
    {"VEF:Category", "", "Category"},
    {"VEF:DisplayPaymentTerms", "", "Payment Method"},
    {"VEF:CheckNo", "@n010", "Check #"},
    {"VEF:MoneyOrderNo", "", "Money Order #"},
    {"VEF:CreditCardNo", "", "Credit Card #"},
    {"VEF:AmountTotal", "@n-12.2", "Amount Total"},
    {"VEF:AmountDue", "@n-12.2", "Amount Due"},
    {"VEF:AmountPaid", "@n-12.2", "Amount Paid"},
    {"VEF:CheckPurchaseOrder", "", "Purchase Order Paid"},
    {"VEF:DoNotPostBusinessExpense", "", "Do Not Add Payment To Business Expense"},
};

// Derives a default picture from the storage type. Only strings use the declared width, so a
// String of width 30 gives "@s30"; each numeric type has one fixed picture. A field that needs a
// date form or its own number of decimals must name its picture in the lists, as STO:DateAdded
// does with "@d2".
std::string picture_by_type(const fs::FieldDecl& f) {
    // There is no default branch, so a compiler that checks enum switches can point out a newly
    // added type.
    switch (f.type) {
    case fs::FieldType::String:
    case fs::FieldType::CString: return "@s" + std::to_string(f.width);
    case fs::FieldType::Byte: return "@n1";
    case fs::FieldType::Short:
    case fs::FieldType::Long: return "@n-14";
    case fs::FieldType::Real: return "@n-15.5";
    }
    // Reached only for a type that no case names; complete falls back on the same "@s1" for a name
    // the dictionary lacks.
    return "@s1";
}

// A list's name as the dictionary spells it: after the colon, compared without regard to case.
std::string_view bare(std::string_view name) {
    // The first colon splits the name: "CUS:CustomerNo" has it at index 3, so the part from index
    // 4, "CustomerNo", is returned. A name without a colon comes back whole. The result is a view
    // into the caller's string, which has to outlive it.
    size_t c = name.find(':');
    return c == std::string_view::npos ? name : name.substr(c + 1);
}

// Keeps the order and the number of the names. A name the dictionary does not know is not dropped;
// it stays in the list with a stand-by picture.
FieldList complete(const FieldList& names, FileId id) {
    const fs::FileDecl& decl = data::file_decl(id);
    FieldList out;
    for (const auto& n : names) {
        // Null when the file has no such field or when the name bears another file's prefix, so it
        // is tested before picture_by_type reads through it.
        const fs::FieldDecl* f = record_field(decl, n.name);
        // The list's own picture wins, then the one by type, then "@s1". STO:Description stays
        // "@s250" whatever width the dictionary declares, while STO:StockNo, with an empty
        // picture, follows the dictionary.
        out.push_back({n.name, !n.picture.empty() ? n.picture : f ? picture_by_type(*f) : "@s1", n.caption});
    }
    return out;
}

}  // namespace

// The rows are filled by position and most of their fields are character pointers, so two swapped
// texts would still compile. A new kind needs a code of its own, a row here and an entry in
// field_list. The stock row has to stay first, because member falls back on it.
const std::vector<Member>& members() {
    // Only the stock and vendor rows ask for their related files to be opened. In every row
    // match_key and export_key name the same key, but they are separate fields, so the export
    // order can change without touching how an update finds its record.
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

// The reference points into the static table, which is why ImportWindow can keep it as a member
// instead of copying the row.
const Member& member(char code) {
    for (const auto& m : members())
        if (m.code == code) return m;
    // An unknown code gives the stock row and no error, so callers have to pass one of the codes
    // in the table.
    return members().front();
}

// The completed lists are shared by all callers and handed out by reference, so asking again costs
// one map lookup and no copying.
const FieldList& field_list(const Member& m) {
    // Built on the first call and not at program load, so the dictionary is consulted only once a
    // list is wanted. The language guarantees that this initialisation runs once even if several
    // threads arrive together.
    static const std::map<char, FieldList> lists{
        {'S', complete(kStock, FileId::STOCK)},       {'A', complete(kAccount, FileId::ACCOUNT)},
        {'K', complete(kChckbook, FileId::CHCKBOOK)}, {'C', complete(kCustomer, FileId::CUSTOMER)},
        {'F', complete(kFinance, FileId::FINANCE)},   {'V', complete(kVendor, FileId::VENDOR)},
        {'E', complete(kVenfin, FileId::VENFIN)},
    };
    // at() throws std::out_of_range for a code without a list; operator[] would not compile on a
    // const map. Each code in members() has its entry above.
    return lists.at(m.code);
}

// The name is compared exactly, with prefix and case: "CUS:CustomerNo" gives "Customer #", but
// "cus:customerno" is not found and comes back unchanged.
std::string caption_of(const Member& m, std::string_view name) {
    for (const auto& f : field_list(m))
        if (f.name == name) return f.caption;
    return std::string(name);
}

// Accepts a name with or without its prefix. The pointer returned leads into the declaration's own
// field list, so it is good only while that list is left unchanged, and callers must test it for
// null.
const fs::FieldDecl* record_field(const fs::FileDecl& file, std::string_view name) {
    size_t c = name.find(':');
    // Keeps a name from matching a like-named field of another file: "VEN:City" asked of a file
    // whose prefix is "CUS" gives null, although both may have a City. A name without a colon
    // skips this test.
    if (c != std::string_view::npos && !rt::equal_nocase(name.substr(0, c), file.prefix)) return nullptr;
    std::string_view b = bare(name);
    // The exact pass runs over all the fields before the looser one, so if two names differed only
    // in case, each would still find its own field.
    for (const auto& f : *file.fields)
        if (b == f.name) return &f;
    // Lets "CUS:CustomerNo" find a field the dictionary spells "CUSTOMERNO". The first match in
    // record order wins.
    for (const auto& f : *file.fields)
        if (rt::equal_nocase(b, f.name)) return &f;
    return nullptr;
}

// The entries of protected_fields are compared with the field's own name, which carries no prefix,
// so an entry has to be written without one too. Case does not matter.
bool is_sealed(const fs::FileDecl& file, const fs::FieldDecl& f) {
    for (const auto& name : file.protected_fields)
        if (rt::equal_nocase(name, f.name)) return true;
    return false;
}

// Builds the list from the declaration alone, in its field order, so no hand-written names,
// captions or pictures are used even for a file that has them.
FieldList all_fields(const fs::FileDecl& file) {
    FieldList out;
    for (const auto& f : *file.fields) {
        // The record number is left out here just as the hand-written lists leave it out, whatever
        // the case of its name.
        if (rt::equal_nocase(f.name, "RECORDNO")) continue;
        // The name doubles as the caption: prefix "CUS" and field "CITY" give "CUS:CITY" for both.
        // record_field can read such a name back, since it carries the file's own prefix.
        out.push_back({file.prefix + ":" + f.name, picture_by_type(f), file.prefix + ":" + f.name});
    }
    return out;
}

}  // namespace exchange
