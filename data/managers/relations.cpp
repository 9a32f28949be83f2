/*
 * Holds the links between the data files as two constant tables that describe the same relations
 * from different sides. The first has one row per relation with its linked fields, child key and
 * rules; the second lists, for each file, the related files and its own role. Each row of the
 * first appears twice in the second, as true under the parent and as false under the child, so a
 * relation added or removed in one has to be changed in both. Both are built on the first call and
 * then stay unchanged.
 */
#include "data/managers/relations.h"

#include <map>
#include <string>

#include "platform/abc/data/relation_manager.h"

namespace data {

namespace {
// The last two columns of a row are the update rule and then the delete rule. C, N therefore
// cascades a changed link value to the children but takes no action on them when the parent is
// deleted.
constexpr int N = abc::RI::None;
constexpr int C = abc::RI::Cascade;
}  // namespace

// The two field names of a link may differ: SALESMAN to PURORDER joins SalesNo to SalesmanNo. A
// link can also need two fields, as TAGSET_ does with Usr and Tbl. Four rows cascade deletes:
// STOCK to STSTREND, PURORDER to VENFIN, and TAGSET_ to TAGFILE_ and TAGFILEPOS_. Turning the last
// N of another row into C makes deleting the parent delete its children too.
const std::vector<RelationDecl>& relation_table() {
    // The rows hold string views into literals, which live as long as the program; a label built
    // at run time could not be stored this way.
    static const std::vector<RelationDecl> t{
        {"STOCK", "SERIALNO", {{"StockNo", "StockNo"}}, "SEN:StockNo_Key", C, N},
        {"STOCK", "PURDESCRIPTION", {{"StockNo", "StockNo"}}, "PUD:StockNo_Key", C, N},
        {"STOCK", "STSTREND", {{"StockNo", "StockNo"}}, "STS:StockNo_Key", C, C},
        {"STOCK", "SPECIAL", {{"StockNo", "StockNo"}}, "SPE:StockNo_Key", C, N},
        {"STOCK", "DESCRIPTION", {{"StockNo", "StockNo"}}, "DEC:StockNo_Key", C, N},
        {"SALESMAN", "CRSCRIPTION", {{"SalesNo", "SalesNo"}}, "CRS:SalesNo_Key", N, N},
        {"SALESMAN", "DESCRIPTION", {{"SalesNo", "SalesNo"}}, "DEC:SalesNo_Key", N, N},
        {"SALESMAN", "VENDOR", {{"SalesNo", "SalesNo"}}, "VEN:SalesNo_Key", C, N},
        {"SALESMAN", "CUSTOMER", {{"SalesNo", "SalesNo"}}, "CUS:SalesNo_Key", C, N},
        {"SALESMAN", "PURORDER", {{"SalesNo", "SalesmanNo"}}, "PUR:SalesmanNo_Key", C, N},
        {"SALESMAN", "INVOICE", {{"SalesNo", "SalesmanNo"}}, "INV:SalesmanNo_Key", C, N},
        {"SALESMAN", "CREDIT", {{"SalesNo", "SalesmanNo"}}, "CRE:SalesmanNo_Key", C, N},
        {"PURORDER", "VENFIN", {{"POrderNo", "POrderNo"}}, "VEF:POrderNo_Key", C, C},
        {"PURORDER", "PURDESCRIPTION", {{"POrderNo", "PurOrderNo"}}, "PUD:PurOrderItem_Key", C, N},
        {"VENDOR", "STSTREND", {{"Vendor", "Vendor"}}, "STS:Vendor_Key", C, N},
        {"VENDOR", "TEMPFILE", {{"Vendor", "Vendor"}}, "TEM:Vendor_Key", N, N},
        {"VENDOR", "PURDESCRIPTION", {{"Vendor", "Vendor"}}, "PUD:Vendor_Key", C, N},
        {"VENDOR", "DESCRIPTION", {{"Vendor", "Vendor"}}, "DEC:VendorStockNo_Key", C, N},
        {"VENDOR", "VENFIN", {{"Vendor", "Vendor"}}, "VEF:VendorDate_Key", C, N},
        {"VENDOR", "PURORDER", {{"Vendor", "Vendor"}}, "PUR:Vendor_Key", C, N},
        {"VENDOR", "STOCK", {{"Vendor", "Vendor"}}, "STO:Vendor_Key", C, N},
        {"REFERER", "INVOICE", {{"ShortName", "ShortName"}}, "INV:RefererName_Key", C, N},
        {"CUSTOMER", "DESCRIPTION", {{"CustomerNo", "CustomerNo"}}, "DEC:CustomerNoStockNo_Key", C, N},
        {"CUSTOMER", "CREDIT", {{"CustomerNo", "CustomerNo"}}, "CRE:Customer_Key", C, N},
        {"CUSTOMER", "FINANCE", {{"CustomerNo", "CustomerNo"}}, "FIN:CustomerDate_Key", C, N},
        {"CUSTOMER", "INVOICE", {{"CustomerNo", "CustomerNo"}}, "INV:Customer_Key", C, N},
        {"TAGFILEPOS_", "SALESMAN", {{"Pos", "SalesNo"}}, "SAL:SalesmanNo_Key", N, N},
        {"TAGFILEPOS_", "STOCK", {{"Pos", "StockNo"}}, "STO:StockNo_Key", N, N},
        {"TAGFILEPOS_", "VENDOR", {{"Pos", "Vendor"}}, "VEN:Vendor_Key", N, N},
        {"TAGFILEPOS_", "CUSTOMER", {{"Pos", "CustomerNo"}}, "CUS:CustomerNo_Key", N, N},
        {"TAGFILE_", "CHCKBOOK", {{"Ptr", "CheckNo"}}, "CHE:CheckNo_Key", N, N},
        {"TAGFILE_", "PURORDER", {{"Ptr", "POrderNo"}}, "PUR:POrderNo_Key", N, N},
        {"TAGFILE_", "CREDIT", {{"Ptr", "CreditMemoNo"}}, "CRE:CreditMemoNo_Key", N, N},
        {"TAGFILE_", "INVOICE", {{"Ptr", "InvoiceNo"}}, "INV:InvoiceNo_Key", N, N},
        {"TAGSET_", "TAGFILE_", {{"Usr", "Usr"}, {"Tbl", "Tbl"}}, "TF_:PtrKey", C, C},
        {"TAGSET_", "TAGFILEPOS_", {{"Usr", "Usr"}, {"Tbl", "Tbl"}}, "TP_:ValKey", C, C},
        {"CREDIT", "CRSCRIPTION", {{"CreditMemoNo", "CreditMemoNo"}}, "CRS:CreditMemoNo_Key", C, N},
        {"CREDIT", "FINANCE", {{"CreditMemoNo", "CreditMemoNo"}}, "FIN:CreditMemoNo_Key", C, N},
        {"CATEGORY", "SCATEGORY", {{"CategoryName", "Category"}}, "SCA:SubCategory_Key", C, N},
        {"INVOICE", "FINANCE", {{"InvoiceNo", "InvoiceNo"}}, "FIN:InvoiceNo_Key", C, N},
        {"INVOICE", "DESCRIPTION", {{"InvoiceNo", "InvoiceNo"}}, "DEC:InvoiceNo_Key", C, N},
    };
    return t;
}

// The position in a list is the registration order, so moving an entry is a real change, not
// tidying. For VENFIN the list gives PURORDER and VENDOR, both false: it is the child in both, and
// the links and rules are in the relation_table() rows PURORDER to VENFIN and VENDOR to VENFIN. No
// two files share more than one row, so the other label and the flag are enough to find it.
const std::vector<RelationUse>& relation_order(std::string_view label) {
    // "P" this file is the parent, "C" the child.
    static const std::map<std::string, std::vector<RelationUse>, std::less<>> order{
        {"STOCK", {{"SERIALNO", true}, {"TAGFILEPOS_", false}, {"PURDESCRIPTION", true}, {"STSTREND", true},
                   {"SPECIAL", true}, {"VENDOR", false}, {"DESCRIPTION", true}}},
        {"SALESMAN", {{"CRSCRIPTION", true}, {"DESCRIPTION", true}, {"VENDOR", true}, {"CUSTOMER", true},
                      {"PURORDER", true}, {"INVOICE", true}, {"CREDIT", true}, {"TAGFILEPOS_", false}}},
        {"PURORDER", {{"SALESMAN", false}, {"TAGFILE_", false}, {"VENFIN", true}, {"PURDESCRIPTION", true},
                      {"VENDOR", false}}},
        {"FINANCE", {{"CREDIT", false}, {"INVOICE", false}, {"CUSTOMER", false}}},
        {"VENFIN", {{"PURORDER", false}, {"VENDOR", false}}},
        {"PURDESCRIPTION", {{"VENDOR", false}, {"STOCK", false}, {"PURORDER", false}}},
        {"VENDOR", {{"SALESMAN", false}, {"STSTREND", true}, {"TEMPFILE", true}, {"PURDESCRIPTION", true},
                    {"DESCRIPTION", true}, {"TAGFILEPOS_", false}, {"VENFIN", true}, {"PURORDER", true},
                    {"STOCK", true}}},
        {"CRSCRIPTION", {{"SALESMAN", false}, {"CREDIT", false}}},
        {"CHCKBOOK", {{"TAGFILE_", false}}},
        {"SCATEGORY", {{"CATEGORY", false}}},
        {"SERIALNO", {{"STOCK", false}}},
        {"REFERER", {{"INVOICE", true}}},
        {"CUSTOMER", {{"SALESMAN", false}, {"TAGFILEPOS_", false}, {"DESCRIPTION", true}, {"CREDIT", true},
                      {"FINANCE", true}, {"INVOICE", true}}},
        {"TAGFILEPOS_", {{"SALESMAN", true}, {"STOCK", true}, {"VENDOR", true}, {"CUSTOMER", true},
                         {"TAGSET_", false}}},
        {"TAGFILE_", {{"CHCKBOOK", true}, {"PURORDER", true}, {"CREDIT", true}, {"INVOICE", true},
                      {"TAGSET_", false}}},
        {"TEMPFILE", {{"VENDOR", false}}},
        {"TAGSET_", {{"TAGFILE_", true}, {"TAGFILEPOS_", true}}},
        {"CREDIT", {{"SALESMAN", false}, {"TAGFILE_", false}, {"CRSCRIPTION", true}, {"FINANCE", true},
                    {"CUSTOMER", false}}},
        {"CATEGORY", {{"SCATEGORY", true}}},
        {"DESCRIPTION", {{"SALESMAN", false}, {"VENDOR", false}, {"CUSTOMER", false}, {"STOCK", false},
                         {"INVOICE", false}}},
        {"STSTREND", {{"VENDOR", false}, {"STOCK", false}}},
        {"SPECIAL", {{"STOCK", false}}},
        {"INVOICE", {{"REFERER", false}, {"SALESMAN", false}, {"TAGFILE_", false}, {"FINANCE", true},
                     {"CUSTOMER", false}, {"DESCRIPTION", true}}},
    };
    // Static because the function returns a reference; an ordinary local vector would be gone
    // before the caller read it.
    static const std::vector<RelationUse> none;
    // The transparent std::less<> compares the string keys with a string_view directly, without
    // building a std::string. The match is exact, including case.
    auto it = order.find(label);
    // A label without an entry gets the shared empty list, so callers can loop over the result
    // without a special case.
    return it == order.end() ? none : it->second;
}

}  // namespace data
