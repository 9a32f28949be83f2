// The declarations against the catalogue: paths, versions, sizes, field and key counts, the
// names of keys and lookups by name.
#include <gtest/gtest.h>

#include <thread>

#include "data/dictionary/dictionary.h"

namespace {

using rt::file::FieldType;

// What one file's declaration must say. The numbers are written out by hand here, so a change to a
// declaration fails the test until its row is changed too.
struct CatalogueRow {
    const char* label;
    const char* prefix;
    const char* path;
    const char* kit_name;
    // Compared exactly, so raising a file's version in its declaration means raising it here.
    int version;
    // The sum of stored_width() over the file's fields.
    size_t record_bytes;
    size_t fields;
    size_t keys;
    const char* primary;  // "" when the file has none
    // Keys with an automatically numbered component, in declaration order; the component counts
    // from 1. PURORDER, for one, has two such keys, each numbering its first component.
    const char* auto_keys;  // "LABEL (component), ..."
};

// In the same order as data::all_files(), since the rows are matched by position and not by label.
// A new file needs its row at the same place.
const CatalogueRow kCatalogue[] = {
    {"CUSTOMER", "CUS", R"(.\data\Customer.Tps)", "Customer", 123, 6551, 80, 24, "CUS:CustomerNo_Key", "CUS:RecordNo_Key (1)"},
    {"REFERER", "REF", R"(.\data\Referer.Tps)", "Referer", 2, 39, 3, 3, "REF:RecordNo_Key", "REF:RecordNo_Key (1)"},
    {"SHIPPING", "SHI", R"(.\data\Shipping.Tps)", "Shipping", 2, 24, 2, 2, "SHI:RecordNo_Key", "SHI:RecordNo_Key (1)"},
    {"IMPEXP", "IMP", R"(.\data\ImpExp.Tps)", "ImpExp", 6, 206, 5, 2, "IMP:RecordNo_Key", "IMP:RecordNo_Key (1)"},
    {"SERIALNO", "SEN", R"(.\data\SerialNo.Tps)", "SerialNo", 9, 103, 7, 2, "SEN:RecordNo_Key", "SEN:RecordNo_Key (1)"},
    {"SCATEGORY", "SCA", R"(.\data\SCategor.Tps)", "SCategory", 4, 40, 2, 1, "", ""},
    {"CHCKBOOK", "CHE", R"(.\data\ChckBook.tps)", "ChckBook", 19, 259, 17, 9, "CHE:RecordNo_Key", "CHE:RecordNo_Key (1)"},
    {"ACCOUNT", "ACC", R"(.\data\Account.Tps)", "Account", 24, 415, 16, 12, "ACC:RecordNo_Key", "ACC:RecordNo_Key (1)"},
    {"MEMOS", "MEM", R"(.\data\Memos.Tps)", "Memos", 11, 1055, 4, 5, "MEM:RecordNo_Key", "MEM:RecordNo_Key (1)"},
    {"CRSCRIPTION", "CRS", R"(.\data\Crscript.Tps)", "Crscription", 59, 17049, 39, 4, "CRS:RecordNo_Key", "CRS:RecordNo_Key (1), CRS:CreditMemoNo_Key (2)"},
    {"VENDOR", "VEN", R"(.\data\Vendor.Tps)", "Vendor", 57, 5864, 45, 14, "VEN:Vendor_Key", "VEN:RecordNo_Key (1)"},
    {"MERGE", "MER", R"(.\letters\Merge.Txt)", "Merge", 0, 439, 17, 0, "", ""},
    {"PURDESCRIPTION", "PUD", R"(.\data\Purdescr.Tps)", "PurDescription", 37, 819, 32, 11, "PUD:RecordNo_Key", "PUD:RecordNo_Key (1), PUD:PurOrderItem_Key (2)"},
    {"VENFIN", "VEF", R"(.\data\Venfin.Tps)", "VenFin", 42, 234, 19, 9, "", "VEF:RecordNo_Key (1)"},
    {"FINANCE", "FIN", R"(.\data\Finance.Tps)", "Finance", 71, 297, 29, 15, "FIN:RecordNo_Key", "FIN:RecordNo_Key (1)"},
    {"SETUP", "SET", R"(.\data\SetUp.Tps)", "SetUp", 208, 7899, 105, 1, "SET:RecordNo_Key", ""},
    {"PURORDER", "PUR", R"(.\data\Purorder.Tps)", "PurOrder", 75, 2027, 69, 17, "PUR:POrderNo_Key", "PUR:RecordNo_Key (1), PUR:POrderNo_Key (1)"},
    {"TOTALINV", "TOT", R"(.\data\Totalinv.Tps)", "TotalInv", 16, 101, 14, 1, "TOT:RecordNo_Key", ""},
    {"SALESMAN", "SAL", R"(.\data\Salesman.Tps)", "Salesman", 21, 886, 19, 5, "SAL:SalesmanNo_Key", "SAL:RecordNo_Key (1)"},
    {"STOCK", "STO", R"(.\data\Stock.Tps)", "Stock", 99, 6223, 58, 17, "STO:StockNo_Key", "STO:RecordNo_Key (1)"},
    {"SETREP", "SER", R"(.\data\SetRep.Tps)", "SetRep", 63, 2841, 156, 1, "SER:RecordNo_Key", ""},
    {"INVOICE", "INV", R"(.\data\Invoice.Tps)", "Invoice", 152, 2083, 86, 20, "INV:InvoiceNo_Key", "INV:RecordNo_Key (1), INV:InvoiceNo_Key (1)"},
    {"SPECIAL", "SPE", R"(.\data\Special.Tps)", "Special", 19, 614, 10, 2, "", "SPE:RecordNo_Key (1)"},
    {"STSTREND", "STS", R"(.\data\Ststrend.Tps)", "Ststrend", 25, 423, 16, 6, "STS:RecordNo_Key", "STS:RecordNo_Key (1)"},
    {"DESCRIPTION", "DEC", R"(.\data\Descript.Tps)", "Description", 103, 17239, 58, 19, "DEC:RecordNo_Key", "DEC:RecordNo_Key (1), DEC:InvoiceNo_Key (2)"},
    {"CATEGORY", "CAT", R"(.\data\Category.Tps)", "Category", 7, 44, 3, 3, "CAT:RecordNo_Key", "CAT:RecordNo_Key (1)"},
    {"CREDIT", "CRE", R"(.\data\Credit.Tps)", "Credit", 82, 1957, 60, 14, "CRE:CreditMemoNo_Key", "CRE:RecordNo_Key (1), CRE:CreditMemoNo_Key (1)"},
    {"TAGSET_", "TS_", R"(.\data\Tagset_.Tps)", "TagSet_", 3, 314, 6, 3, "TS_:TblKey", ""},
    {"TEMPFILE", "TEM", R"(TEMPFILE)", "TempFile", 12, 322, 8, 5, "TEM:RecordNo_Key", "TEM:RecordNo_Key (1)"},
    {"TAGFILE_", "TF_", R"(.\data\Tagfile_.Tps)", "TagFile_", 3, 20, 4, 2, "TF_:PtrKey", ""},
    {"TAGFILEPOS_", "TP_", R"(.\data\Tagpos_.Tps)", "TagFilePos_", 3, 272, 4, 2, "TP_:PosKey", ""},};

// Bytes one field takes in a record: fixed for the numeric types, the declared width for both
// kinds of string.
size_t stored_width(const rt::file::FieldDecl& f) {
    switch (f.type) {
        case FieldType::Byte: return 1;
        case FieldType::Short: return 2;
        case FieldType::Long: return 4;
        case FieldType::Real: return 8;
        case FieldType::String:
        case FieldType::CString: return static_cast<size_t>(f.width);
    }
    // A type not handled above adds nothing, so the record's total falls short of the catalogue
    // and the test shows it.
    return 0;
}

// Walks declarations and catalogue side by side, adds up the field widths and rebuilds the primary
// and automatic key texts from the key flags, then compares each with its row.
TEST(Dictionary, EveryFileMatchesTheCatalogue) {
    // Stops the test when the counts differ, because the loop indexes all_files() by the
    // catalogue's size.
    ASSERT_EQ(data::all_files().size(), std::size(kCatalogue));
    for (size_t i = 0; i < std::size(kCatalogue); ++i) {
        const CatalogueRow& row = kCatalogue[i];
        const rt::file::FileDecl& d = *data::all_files()[i].decl;
        SCOPED_TRACE(row.label);
        EXPECT_EQ(d.label, row.label);
        EXPECT_EQ(d.prefix, row.prefix);
        EXPECT_EQ(d.path, row.path);
        EXPECT_EQ(d.kit_name, row.kit_name);
        EXPECT_EQ(d.version, row.version);
        // Has to stop the test here, as the field list is dereferenced just below.
        ASSERT_NE(d.fields, nullptr);
        EXPECT_EQ(d.fields->size(), row.fields);
        EXPECT_EQ(d.keys.size(), row.keys);
        size_t bytes = 0;
        for (const auto& f : *d.fields) bytes += stored_width(f);
        EXPECT_EQ(bytes, row.record_bytes);

        std::string primary, autos;
        for (const auto& k : d.keys) {
            EXPECT_TRUE(k.nocase) << k.label;
            if (k.primary) {
                // A second primary key would overwrite the first in `primary`, so it is caught
                // before the assignment.
                EXPECT_TRUE(primary.empty()) << "second primary key " << k.label;
                EXPECT_FALSE(k.dup) << k.label;
                primary = k.label;
            }
            // 0 means the key numbers nothing. A key that numbers its second component adds text
            // such as "CRS:CreditMemoNo_Key (2)".
            if (k.auto_component) {
                if (!autos.empty()) autos += ", ";
                autos += k.label + " (" + std::to_string(k.auto_component) + ")";
            }
            // Key components name their fields as text, so a misspelt name would compile; the
            // lookup finds it here.
            for (const auto& c : k.components)
                EXPECT_NE(data::find_field(d, c.field), nullptr) << k.label << ": " << c.field;
        }
        // Stays empty when no key is primary, which the catalogue writes as "", as for VENFIN.
        EXPECT_EQ(primary, row.primary);
        EXPECT_EQ(autos, row.auto_keys);
    }
}

TEST(Dictionary, DriversAndAttributes) {
    for (const auto& e : data::all_files()) {
        const auto& d = *e.decl;
        SCOPED_TRACE(d.label);
        EXPECT_TRUE(d.create);
        // MERGE is the one file on the Basic driver; its path is a text file and it has no keys.
        EXPECT_EQ(d.driver, d.label == "MERGE" ? rt::file::Driver::Basic : rt::file::Driver::Native);
        EXPECT_EQ(d.reclaim, d.label == "TAGFILE_" || d.label == "TAGFILEPOS_" || d.label == "TAGSET_");
        for (const auto& k : d.keys) {
            // The three keys declared without opt; each other key must have it.
            bool not_opt = k.label == "FIN:YearCustomerNo_Key" || k.label == "VEF:YearVendor_Key" ||
                           k.label == "TS_:TblKey";
            EXPECT_EQ(k.opt, !not_opt) << k.label;
        }
    }
    using Names = std::vector<std::string>;
    // The fields stored sealed, file by file. The lists are compared as vectors, so order and
    // exact spelling count.
    const std::pair<const rt::file::FileDecl*, Names> sealed[] = {
        {&CUSTOMER_DECL, {"CreditCardNo", "CREDITCARDNO1", "VINNO", "VinNo1", "CreditCardDate", "CreditCardDate1",
                          "BankAccountNo", "BankAccountNo1"}},
        {&FINANCE_DECL, {"CREDITCARDNO", "CreditCardVinNo", "CREDITCARDDATE"}},
        {&VENFIN_DECL, {"CREDITCARDNO"}},
        {&ACCOUNT_DECL, {"CreditCardNo"}},
        {&SETUP_DECL, {"UPSPASSWORD"}},
        {&SALESMAN_DECL, {"SSAN"}},
    };
    // Counted over all files, so one that gains protected fields without being listed above fails
    // here; the loop below looks only at the listed files.
    size_t files_with_sealed_fields = 0;
    for (const auto& e : data::all_files()) files_with_sealed_fields += !e.decl->protected_fields.empty();
    EXPECT_EQ(files_with_sealed_fields, std::size(sealed));
    for (const auto& [decl, names] : sealed) {
        EXPECT_EQ(decl->protected_fields, names) << decl->label;
        for (const auto& n : names) EXPECT_NE(data::find_field(*decl, n), nullptr) << n;
    }

    using Renamed = std::vector<std::pair<std::string, std::string>>;
    // Compared with exact case: CUSTOMER has "SHIPPINGMETHOD" where SETUP and VENDOR have
    // "ShippingMethod".
    EXPECT_EQ(CUSTOMER_DECL.renamed, (Renamed{{"SHIPPINGMETHOD", "DisplayShipping"}}));
    EXPECT_EQ(SETUP_DECL.renamed, (Renamed{{"ShippingMethod", "DisplayShipping"}}));
    EXPECT_EQ(VENDOR_DECL.renamed, (Renamed{{"ShippingMethod", "DisplayShipping"}}));
}

// Twins that are not mirrors of their key, component by component.
TEST(Dictionary, DescendingTwinsAsDeclared) {
    struct Case {
        const char* key;
        std::vector<std::pair<std::string, bool>> components;  // field, descending
    };
    // CUS:StateR_Key, for example, descends by State and City but ascends by LName and FName, so
    // reading it forwards is not the same as reading a fully ascending key backwards.
    const Case cases[] = {
        {"CUS:CustomerNameR_Key", {{"LName", true}, {"FName", false}}},
        {"CUS:StateR_Key", {{"State", true}, {"City", true}, {"LName", false}, {"FName", false}}},
        {"INV:SalesmanNoR_Key", {{"Salesman", true}, {"InvoiceNo", true}}},
        {"CRE:CustomerNameR_Key", {{"LName", true}, {"CreditMemoNo", true}, {"FName", true}}},
        {"PUR:VendorR_Key", {{"AccountNo", true}, {"Vendor", true}}},
        {"DEC:CustomerNoStockNoR_Key", {{"CustomerNo", true}, {"StockNo", false}}},
        {"STO:CatagoryR_Key", {{"Catagory", true}, {"SubCatagory", true}, {"StockNo", false}}},
        {"TEM:Vendor_Key", {{"VENDOR", false}, {"Quantity", true}}},
        {"CHE:CategoryR_Key", {{"Category", true}, {"CheckNo", false}}},
    };
    for (const auto& c : cases) {
        auto key = data::find_key(c.key);
        ASSERT_TRUE(key) << c.key;
        std::vector<std::pair<std::string, bool>> got;
        // Collected in key order, so swapped components fail just as a wrong direction does.
        for (const auto& comp : key->decl().components) got.emplace_back(comp.field, comp.descending);
        EXPECT_EQ(got, c.components) << c.key;
    }
}

// A key handle's name is its label with the colon written as C++ allows.
std::string label_of(std::string_view handle) {
    // Prefixes are three characters. "CUS_CustomerNo_Key" gives "CUS" and skips the joining
    // underscore, making "CUS:CustomerNo_Key". In "TS_TblKey" the underscore belongs to the prefix
    // "TS_", so nothing is skipped and the result is "TS_:TblKey".
    std::string prefix(handle.substr(0, 3));
    std::string_view rest = handle.substr(prefix.back() == '_' ? 3 : 4);
    return prefix + ":" + std::string(rest);
}

// Each handle, as the list of keys names it, reaches the key of that label: the numbering the
// handles take from the list agrees with the order the declarations build the keys in.
#define KEY(decl, handle_prefix, name, ...) {#handle_prefix #name, &handle_prefix##name},
// FILE_KEYS(CUSTOMER) becomes CUSTOMER_KEYS(KEY, CUSTOMER_DECL), and KEY turns each entry into a
// pair: the handle's name, from two joined string literals, and the handle's address. The
// declaration and the trailing arguments are not used.
#define FILE_KEYS(file) file##_KEYS(KEY, file##_DECL)
TEST(Dictionary, KeyHandlesNameTheirKeys) {
    const std::pair<const char*, const rt::file::Key*> handles[] = {APP_FILES_WITH_KEYS(FILE_KEYS)};
    size_t declared = 0;
    for (const auto& e : data::all_files()) declared += e.decl->keys.size();
    // The key list and the declarations must count the same; a handle missing from the list would
    // otherwise go unnoticed, as the loop below visits only listed ones.
    EXPECT_EQ(std::size(handles), declared);
    for (const auto& [name, key] : handles) {
        EXPECT_EQ(key->label(), label_of(name));
        auto found = data::find_key(key->label());
        ASSERT_TRUE(found) << name;
        // The label alone is not enough: the handle must also carry the file and index that the
        // lookup by label finds.
        EXPECT_EQ(found->file, key->file);
        EXPECT_EQ(found->index, key->index);
    }
    // Handles written out by name, as the code uses them.
    EXPECT_EQ(CUS_CustomerNo_Key.label(), "CUS:CustomerNo_Key");
    EXPECT_EQ(TS_TblKey.label(), "TS_:TblKey");
    EXPECT_EQ(VEN_VendorNameR_key.label(), "VEN:VendorNameR_key");
    // Key indexes count from 0, so this is the second key of its file.
    EXPECT_EQ(TP_ValKey.index, 1);
}
#undef FILE_KEYS
#undef KEY

TEST(Dictionary, LookupsIgnoreCase) {
    ASSERT_NE(data::find_file("customer"), nullptr);
    EXPECT_EQ(data::find_file("customer")->decl, &CUSTOMER_DECL);
    // A file is found by its label or by its prefix, and the prefix may carry its colon.
    EXPECT_EQ(data::find_file("Cus:")->decl, &CUSTOMER_DECL);
    EXPECT_EQ(data::find_file("tagfilepos_")->decl, &TAGFILEPOS_DECL);
    EXPECT_EQ(data::find_file("TP_")->decl, &TAGFILEPOS_DECL);
    EXPECT_EQ(data::find_file("NOSUCHFILE"), nullptr);

    // A prefix is optional when the declaration is given, but if present it must be that file's
    // own.
    const auto* f = data::find_field(CUSTOMER_DECL, "cus:customerno");
    ASSERT_NE(f, nullptr);
    // The result carries the declared spelling, not the one asked for.
    EXPECT_STREQ(f->name, "CustomerNo");
    EXPECT_EQ(data::field_index(CUSTOMER_DECL, "RECORDNO"), 0);
    EXPECT_EQ(data::field_index(CUSTOMER_DECL, "CUSTOMERNO"), 1);
    EXPECT_EQ(data::find_field(CUSTOMER_DECL, "INV:CustomerNo"), nullptr);  // another file's prefix
    EXPECT_EQ(data::find_field(CUSTOMER_DECL, "NoSuchField"), nullptr);

    // With no declaration given, the prefix is what selects the file, so a bare field name finds
    // nothing.
    auto ref = data::find_field("sto:catagory");
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->file->decl, &STOCK_DECL);
    EXPECT_STREQ(ref->field->name, "Catagory");
    EXPECT_FALSE(data::find_field("CustomerNo"));  // needs a prefix
    EXPECT_FALSE(data::find_field("XYZ:CustomerNo"));

    auto key = data::find_key("dec:subcategory");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->label(), "DEC:SubCategory");
    EXPECT_FALSE(data::find_key("CUS:NoSuch_Key"));
    EXPECT_FALSE(data::find_key("CustomerNo_Key"));
}

TEST(Dictionary, BuffersAndInstancesBelongToTheirThread) {
    CUS.CustomerNo = "MAIN";
    // One entry serves all threads; record() and file() give the buffer and instance of the thread
    // that calls them.
    const data::FileEntry* customer = data::find_file("CUSTOMER");
    ASSERT_NE(customer, nullptr);
    EXPECT_EQ(customer->record(), &CUS);
    EXPECT_EQ(&customer->file(), &CUSTOMER);
    EXPECT_EQ(CUSTOMER.record(), &CUS);

    void* other_buffer = nullptr;
    rt::file::File* other_file = nullptr;
    // Starts as something other than "", so the empty value expected later must have been read
    // from the other thread's buffer.
    std::string other_value = "unset";
    rt::file::File* found = nullptr;
    bool found_own = false;
    std::thread([&] {
        // Has to stay the first statement: naming STOCK or CUS earlier would already touch this
        // thread's files, and the lookup would no longer be tested on a fresh thread.
        found = rt::file::instance(STOCK_DECL);  // before this thread touched any of its files
        // Compared inside the thread, because &STOCK on the main thread is a different object.
        found_own = found == &STOCK;
        other_buffer = customer->record();
        other_file = &customer->file();
        other_value = CUS.CustomerNo;
        CUS.CustomerNo = "OTHER";
    }).join();
    // Checked after join(), so the thread has finished writing these variables. Its buffers may be
    // gone by now, so the pointers are compared but never followed.
    EXPECT_NE(found, nullptr);
    EXPECT_TRUE(found_own);
    EXPECT_NE(other_buffer, &CUS);
    EXPECT_NE(other_file, &CUSTOMER);
    EXPECT_EQ(other_value, "");
    // The other thread wrote "OTHER" to its own CUS, which must leave this one as it was.
    EXPECT_EQ(CUS.CustomerNo, "MAIN");
}

}  // namespace
