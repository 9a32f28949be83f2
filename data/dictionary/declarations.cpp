// The declarations of the 31 data files: path, structure version, driver, keys.
#include "data/dictionary/dictionary.h"
#include "data/dictionary/keys.h"
#include "data/dictionary/serials.h"

namespace {

using rt::file::KeyComponent;
using rt::file::KeyDecl;

// These are plain enums, not enum classes, so that a key entry can write Unique, Dup, NotOpt or
// Opt bare. They are still two distinct types, so an entry that swaps its first two attributes
// fails to compile instead of declaring a wrong key.
enum Uniqueness { Unique, Dup };
enum Optional { NotOpt, Opt };
// An empty tag that carries no data: its type alone makes the compiler pick the overload of key()
// that marks the key as primary.
struct PrimaryKey {};
constexpr PrimaryKey Primary;
// Wraps the component number in a type of its own, so that the fifth argument of key() can be told
// apart from the Primary tag.
struct Auto {
    int component;
};

// Every key compares text without regard to case.
KeyDecl key(std::string label, std::vector<KeyComponent> components, Uniqueness u, Optional o) {
    KeyDecl k;
    k.label = std::move(label);
    k.components = std::move(components);
    k.nocase = true;
    // The attributes become flags here: (Dup, Opt) gives dup = true and opt = true, while (Unique,
    // NotOpt) leaves both false. A record whose field is blank stays out of an Opt key, so a walk
    // along such a key can miss records.
    k.dup = u == Dup;
    k.opt = o == Opt;
    return k;
}
// Builds the key through the four-argument form and then sets the component number. The
// four-argument form never touches auto_component, so a key without Auto keeps the default of
// KeyDecl.
KeyDecl key(std::string label, std::vector<KeyComponent> components, Uniqueness u, Optional o, Auto a) {
    KeyDecl k = key(std::move(label), std::move(components), u, o);
    k.auto_component = a.component;
    return k;
}
// A primary key may come with or without Auto. The attributes (Unique, NotOpt, Primary, Auto{1})
// give primary = true and auto_component = 1; without the last one, the default argument writes 0
// there.
KeyDecl key(std::string label, std::vector<KeyComponent> components, Uniqueness u, Optional o, PrimaryKey,
            Auto a = {0}) {
    KeyDecl k = key(std::move(label), std::move(components), u, o, a);
    k.primary = true;
    return k;
}

// One entry of a file's key list (keys.h) as a key of its declaration.
#define APP_KEY_ATTRIBUTES(...) __VA_ARGS__
// The attributes arrive as one parenthesised group, because their commas would otherwise split
// them into several macro arguments; putting APP_KEY_ATTRIBUTES in front strips the parentheses
// again. What follows them becomes the component list, in the order written. The trailing comma
// lets the expansions of a whole key list stand side by side inside the braces of d.keys.
#define APP_KEY_DECL(d, handle_prefix, name, attributes, ...) \
    key(std::string(d.prefix) + ":" #name, {__VA_ARGS__}, APP_KEY_ATTRIBUTES attributes),

}  // namespace

// The lambda is called on the spot, so the declaration is filled in during static initialization
// and is const from then on. Within this source the declarations are built from top to bottom, but
// static initializers in other sources cannot count on finding them ready. The declarations below
// follow the same pattern.
const rt::file::FileDecl CUSTOMER_DECL = [] {
    rt::file::FileDecl d;
    d.label = "CUSTOMER";
    d.prefix = "CUS";
    // A raw string, so the backslashes stand as they are; in an ordinary literal \d and \C would
    // be read as escapes.
    d.path = R"(.\data\Customer.Tps)";
    d.kit_name = "Customer";
    d.version = 123;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<CustomerRecord>(d);
    // The prefix has to be set before this line, since each key's label is made from it: an entry
    // called ByName would be labelled "CUS:ByName". With the prefix still empty the label would
    // begin with the colon.
    d.keys = {CUSTOMER_KEYS(APP_KEY_DECL, d)};
    d.renamed = {{"SHIPPINGMETHOD", "DisplayShipping"}};
    // The fields the storage engine passes through the codec that data::credentials::install()
    // sets, so that they are stored sealed. A new field for a card number, verification number,
    // expiry date or bank account has to be added here, as nothing in this list is derived from
    // the record.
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
    d.keys = {REFERER_KEYS(APP_KEY_DECL, d)};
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
    d.keys = {SHIPPING_KEYS(APP_KEY_DECL, d)};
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
    d.keys = {IMPEXP_KEYS(APP_KEY_DECL, d)};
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
    d.keys = {SERIALNO_KEYS(APP_KEY_DECL, d)};
    return d;
}();

const rt::file::FileDecl SCATEGORY_DECL = [] {
    rt::file::FileDecl d;
    d.label = "SCATEGORY";
    d.prefix = "SCA";
    // The name on disk is cut to eight letters, SCategor, while kit_name has the full word. Label,
    // path and kit_name are set independently, so none can be worked out from another.
    d.path = R"(.\data\SCategor.Tps)";
    d.kit_name = "SCategory";
    d.version = 4;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<SCategoryRecord>(d);
    d.keys = {SCATEGORY_KEYS(APP_KEY_DECL, d)};
    return d;
}();

const rt::file::FileDecl CHCKBOOK_DECL = [] {
    rt::file::FileDecl d;
    d.label = "CHCKBOOK";
    d.prefix = "CHE";
    // The extension is in lower case here and .Tps in the other data files. The engine matches
    // data file names without regard to case, so both forms find their file.
    d.path = R"(.\data\ChckBook.tps)";
    d.kit_name = "ChckBook";
    d.version = 19;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<ChckBookRecord>(d);
    d.keys = {CHCKBOOK_KEYS(APP_KEY_DECL, d)};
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
    d.keys = {ACCOUNT_KEYS(APP_KEY_DECL, d)};
    // Written CreditCardNo here but CREDITCARDNO in VENFIN and FINANCE, so a search for the places
    // that seal card numbers has to ignore case.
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
    d.keys = {MEMOS_KEYS(APP_KEY_DECL, d)};
    return d;
}();

const rt::file::FileDecl CRSCRIPTION_DECL = [] {
    rt::file::FileDecl d;
    d.label = "CRSCRIPTION";
    d.prefix = "CRS";
    d.path = R"(.\data\Crscript.Tps)";
    d.kit_name = "Crscription";
    d.version = 59;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<CrscriptionRecord>(d);
    d.keys = {CRSCRIPTION_KEYS(APP_KEY_DECL, d)};
    // Only the function's address is stored here; building the declaration does not run it. STOCK
    // and DESCRIPTION carry upgrade functions of their own from data::serials.
    d.upgrade = data::serials::upgrade_memo_lines;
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
    d.keys = {VENDOR_KEYS(APP_KEY_DECL, d)};
    d.renamed = {{"ShippingMethod", "DisplayShipping"}};
    return d;
}();

// The one declaration that uses the Basic driver: a text file under letters instead of data. It
// gets no key list, so there is no key by which to look up a record.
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
    d.keys = {PURDESCRIPTION_KEYS(APP_KEY_DECL, d)};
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
    d.keys = {VENFIN_KEYS(APP_KEY_DECL, d)};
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
    d.keys = {FINANCE_KEYS(APP_KEY_DECL, d)};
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
    d.keys = {SETUP_KEYS(APP_KEY_DECL, d)};
    d.renamed = {{"ShippingMethod", "DisplayShipping"}};
    // Not a payment field, but the tracking-service password is sealed in the same way as the card
    // and bank numbers.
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
    d.keys = {PURORDER_KEYS(APP_KEY_DECL, d)};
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
    d.keys = {TOTALINV_KEYS(APP_KEY_DECL, d)};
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
    d.keys = {SALESMAN_KEYS(APP_KEY_DECL, d)};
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
    d.version = 99;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<StockRecord>(d);
    d.keys = {STOCK_KEYS(APP_KEY_DECL, d)};
    d.upgrade = data::serials::upgrade_stock;
    return d;
}();

const rt::file::FileDecl SETREP_DECL = [] {
    rt::file::FileDecl d;
    d.label = "SETREP";
    // SER belongs to SETREP; SERIALNO has SEN and SETUP has SET. The prefix goes into the key
    // labels, so it must stay different from that of every other file.
    d.prefix = "SER";
    d.path = R"(.\data\SetRep.Tps)";
    d.kit_name = "SetRep";
    d.version = 63;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<SetRepRecord>(d);
    d.keys = {SETREP_KEYS(APP_KEY_DECL, d)};
    return d;
}();

// Quotes and voided invoices lie in this file beside the live ones, told apart by the Quotes and
// VoidInvoice fields. Code that adds up sales has to skip both, as check_on_hand does.
const rt::file::FileDecl INVOICE_DECL = [] {
    rt::file::FileDecl d;
    d.label = "INVOICE";
    d.prefix = "INV";
    d.path = R"(.\data\Invoice.Tps)";
    d.kit_name = "Invoice";
    d.version = 152;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<InvoiceRecord>(d);
    d.keys = {INVOICE_KEYS(APP_KEY_DECL, d)};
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
    d.keys = {SPECIAL_KEYS(APP_KEY_DECL, d)};
    return d;
}();

const rt::file::FileDecl STSTREND_DECL = [] {
    rt::file::FileDecl d;
    d.label = "STSTREND";
    d.prefix = "STS";
    d.path = R"(.\data\Ststrend.Tps)";
    d.kit_name = "Ststrend";
    d.version = 25;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<StstrendRecord>(d);
    d.keys = {STSTREND_KEYS(APP_KEY_DECL, d)};
    return d;
}();

// The records are the invoice lines, tied to their invoice by InvoiceNo; the stock check takes the
// units sold from them.
const rt::file::FileDecl DESCRIPTION_DECL = [] {
    rt::file::FileDecl d;
    d.label = "DESCRIPTION";
    // DEC, not the first three letters of the label, so key labels here begin with "DEC:".
    d.prefix = "DEC";
    d.path = R"(.\data\Descript.Tps)";
    d.kit_name = "Description";
    d.version = 103;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<DescriptionRecord>(d);
    d.keys = {DESCRIPTION_KEYS(APP_KEY_DECL, d)};
    d.upgrade = data::serials::upgrade_invoice_lines;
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
    d.keys = {CATEGORY_KEYS(APP_KEY_DECL, d)};
    return d;
}();

// Holds the credit memos themselves, which the stock check looks up by CreditMemoNo to leave out
// voided ones. The similarly named MEMOS is a separate file.
const rt::file::FileDecl CREDIT_DECL = [] {
    rt::file::FileDecl d;
    d.label = "CREDIT";
    d.prefix = "CRE";
    d.path = R"(.\data\Credit.Tps)";
    d.kit_name = "Credit";
    d.version = 82;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<CreditRecord>(d);
    d.keys = {CREDIT_KEYS(APP_KEY_DECL, d)};
    return d;
}();

const rt::file::FileDecl TAGSET_DECL = [] {
    rt::file::FileDecl d;
    d.label = "TAGSET_";
    // The underscore is part of the prefix, so key labels read "TS_:" followed by the key's name.
    d.prefix = "TS_";
    d.path = R"(.\data\Tagset_.Tps)";
    d.kit_name = "TagSet_";
    d.version = 3;
    d.driver = rt::file::Driver::Native;
    // Set for the three tag files, TAGSET_, TAGFILE_ and TAGFILEPOS_; the other declarations keep
    // the default of FileDecl.
    d.reclaim = true;
    rt::file::bind_record<TagSetRecord>(d);
    d.keys = {TAGSET_KEYS(APP_KEY_DECL, d)};
    return d;
}();

const rt::file::FileDecl TEMPFILE_DECL = [] {
    rt::file::FileDecl d;
    d.label = "TEMPFILE";
    d.prefix = "TEM";
    // Unlike the other paths, this one has neither a folder nor an extension, so it does not point
    // into the data folder.
    d.path = R"(TEMPFILE)";
    d.kit_name = "TempFile";
    d.version = 12;
    d.driver = rt::file::Driver::Native;
    rt::file::bind_record<TempFileRecord>(d);
    d.keys = {TEMPFILE_KEYS(APP_KEY_DECL, d)};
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
    d.keys = {TAGFILE_KEYS(APP_KEY_DECL, d)};
    return d;
}();

const rt::file::FileDecl TAGFILEPOS_DECL = [] {
    rt::file::FileDecl d;
    d.label = "TAGFILEPOS_";
    d.prefix = "TP_";
    // The file on disk is Tagpos_, shorter than the label and kit_name, which both spell out
    // TagFilePos_.
    d.path = R"(.\data\Tagpos_.Tps)";
    d.kit_name = "TagFilePos_";
    d.version = 3;
    d.driver = rt::file::Driver::Native;
    d.reclaim = true;
    rt::file::bind_record<TagFilePosRecord>(d);
    d.keys = {TAGFILEPOS_KEYS(APP_KEY_DECL, d)};
    return d;
}();

