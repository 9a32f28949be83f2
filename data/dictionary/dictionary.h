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

#include "data/dictionary/keys.h"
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
// Constant-initialised and declared so: other files then reach it without the per-thread
// initialisation call, which this compiler's null check misreads when there is nothing to run.
extern thread_local constinit TotalInvRecord TOT;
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

// Keys in each file's declaration order (the order the file managers register them), numbered
// from the one list of keys.h: CUS_CustomerNo_Key names "CUS:CustomerNo_Key" of CUSTOMER.
namespace data::key_numbers {
#define APP_KEY_NUMBER(x, handle_prefix, name, ...) handle_prefix##name,
#define APP_KEY_NUMBERS(file) enum file##_key : int { file##_KEYS(APP_KEY_NUMBER, ) };
APP_FILES_WITH_KEYS(APP_KEY_NUMBERS)
#undef APP_KEY_NUMBERS
#undef APP_KEY_NUMBER
}  // namespace data::key_numbers

#define APP_KEY_HANDLE(decl, handle_prefix, name, ...) \
    inline constexpr rt::file::Key handle_prefix##name{&decl, data::key_numbers::handle_prefix##name};
#define APP_KEY_HANDLES(file) file##_KEYS(APP_KEY_HANDLE, file##_DECL)
APP_FILES_WITH_KEYS(APP_KEY_HANDLES)
#undef APP_KEY_HANDLES
#undef APP_KEY_HANDLE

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
