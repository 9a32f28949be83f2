// Per-thread record buffers and file instances, and the table of all files.
#include "data/dictionary/credentials.h"
#include "data/dictionary/dictionary.h"

// Protected fields need the codec before a thread's first open, and every open goes through
// one of the instances below: initialising them installs it.
[[maybe_unused]] static thread_local const bool codec_installed = (data::credentials::install(), true);

// Each buffer is defined just above the File that takes its address. Within this source file a
// thread's objects are built from top to bottom and destroyed in reverse, so the codec comes
// first, a File never receives the address of a buffer still to be built, and at thread end it is
// destroyed before its buffer. Keep each pair in this order and below codec_installed.
thread_local CustomerRecord CUS;
thread_local rt::file::File CUSTOMER(CUSTOMER_DECL, &CUS);
thread_local RefererRecord REF;
thread_local rt::file::File REFERER(REFERER_DECL, &REF);
thread_local ShippingRecord SHI;
thread_local rt::file::File SHIPPING(SHIPPING_DECL, &SHI);
thread_local ImpExpRecord IMP;
thread_local rt::file::File IMPEXP(IMPEXP_DECL, &IMP);
thread_local SerialNoRecord SEN;
thread_local rt::file::File SERIALNO(SERIALNO_DECL, &SEN);
thread_local SCategoryRecord SCA;
thread_local rt::file::File SCATEGORY(SCATEGORY_DECL, &SCA);
thread_local ChckBookRecord CHE;
thread_local rt::file::File CHCKBOOK(CHCKBOOK_DECL, &CHE);
thread_local AccountRecord ACC;
thread_local rt::file::File ACCOUNT(ACCOUNT_DECL, &ACC);
thread_local MemosRecord MEM;
thread_local rt::file::File MEMOS(MEMOS_DECL, &MEM);
thread_local CrscriptionRecord CRS;
thread_local rt::file::File CRSCRIPTION(CRSCRIPTION_DECL, &CRS);
thread_local VendorRecord VEN;
thread_local rt::file::File VENDOR(VENDOR_DECL, &VEN);
thread_local MergeRecord MER;
// MERGE has no entry in the key lists of keys.h, so it gets no key handles. Its instance, buffer
// and table row are still needed, because all_files() covers files with and without keys.
thread_local rt::file::File MERGE(MERGE_DECL, &MER);
thread_local PurDescriptionRecord PUD;
thread_local rt::file::File PURDESCRIPTION(PURDESCRIPTION_DECL, &PUD);
thread_local VenFinRecord VEF;
thread_local rt::file::File VENFIN(VENFIN_DECL, &VEF);
thread_local FinanceRecord FIN;
thread_local rt::file::File FINANCE(FINANCE_DECL, &FIN);
// The type is SetUpBuffer, not SetUpRecord, so that SET can also be called like the runtime
// function. SetUpBuffer adds functions but no data members, so the address given to SETUP is that
// of the plain record; a data member added there would not belong to the record.
thread_local SetUpBuffer SET;
thread_local rt::file::File SETUP(SETUP_DECL, &SET);
thread_local PurOrderRecord PUR;
thread_local rt::file::File PURORDER(PURORDER_DECL, &PUR);
// constinit makes the build fail if TotalInvRecord ever needs code to run for its initial value,
// which keeps the promise made by the header's declaration. The two must stay in step.
constinit thread_local TotalInvRecord TOT;
thread_local rt::file::File TOTALINV(TOTALINV_DECL, &TOT);
thread_local SalesmanRecord SAL;
thread_local rt::file::File SALESMAN(SALESMAN_DECL, &SAL);
thread_local StockRecord STO;
thread_local rt::file::File STOCK(STOCK_DECL, &STO);
thread_local SetRepRecord SER;
thread_local rt::file::File SETREP(SETREP_DECL, &SER);
thread_local InvoiceRecord INV;
thread_local rt::file::File INVOICE(INVOICE_DECL, &INV);
thread_local SpecialRecord SPE;
thread_local rt::file::File SPECIAL(SPECIAL_DECL, &SPE);
thread_local StstrendRecord STS;
thread_local rt::file::File STSTREND(STSTREND_DECL, &STS);
thread_local DescriptionRecord DEC;
thread_local rt::file::File DESCRIPTION(DESCRIPTION_DECL, &DEC);
thread_local CategoryRecord CAT;
thread_local rt::file::File CATEGORY(CATEGORY_DECL, &CAT);
thread_local CreditRecord CRE;
thread_local rt::file::File CREDIT(CREDIT_DECL, &CRE);
thread_local TagSetRecord TS_;
// The instance name carries a trailing underscore that its declaration, TAGSET_DECL, does not
// repeat. TAGFILE_ and TAGFILEPOS_ follow the same pattern, so code that builds an instance name
// from the file label must allow for these three.
thread_local rt::file::File TAGSET_(TAGSET_DECL, &TS_);
thread_local TempFileRecord TEM;
thread_local rt::file::File TEMPFILE(TEMPFILE_DECL, &TEM);
thread_local TagFileRecord TF_;
thread_local rt::file::File TAGFILE_(TAGFILE_DECL, &TF_);
thread_local TagFilePosRecord TP_;
thread_local rt::file::File TAGFILEPOS_(TAGFILEPOS_DECL, &TP_);
namespace data {
namespace {

// Lets the engine find this thread's instance of a file for a key even before the thread has
// touched any of its files.
[[maybe_unused]] const bool lookup_installed = [] {
    // Registered once per process during static initialisation, but the lambda runs later, on
    // whichever thread asks. It captures nothing and calls all_files() only then, so registering
    // it does not depend on the table having been built.
    rt::file::set_instance_lookup([](const rt::file::FileDecl& decl) -> rt::file::File* {
        // Matches by the address of the declaration, not by label, so a copy of a FileDecl would
        // not be found. Only the matching row's file() is called, and that first use sets up the
        // calling thread's buffers and instances.
        for (const auto& e : all_files())
            if (e.decl == &decl) return &e.file();
        // Reached for a declaration that has no row in the table.
        return nullptr;
    });
    // The value itself is not used; it gives the constant an initialiser, whose side effect is the
    // registration.
    return true;
}();

}  // namespace

const std::vector<FileEntry>& all_files() {
    // Built on the first call and then shared by every thread; the language makes concurrent first
    // calls wait for one initialisation. The rows hold functions rather than addresses because
    // each thread has its own CUS and CUSTOMER: a stored &CUS would tie the table to the thread
    // that built it. A new file needs a row here, at its place in declaration order.
    static const std::vector<FileEntry> files{
        {&CUSTOMER_DECL, [] () -> rt::file::File& { return CUSTOMER; }, [] () -> void* { return &CUS; }},
        {&REFERER_DECL, [] () -> rt::file::File& { return REFERER; }, [] () -> void* { return &REF; }},
        {&SHIPPING_DECL, [] () -> rt::file::File& { return SHIPPING; }, [] () -> void* { return &SHI; }},
        {&IMPEXP_DECL, [] () -> rt::file::File& { return IMPEXP; }, [] () -> void* { return &IMP; }},
        {&SERIALNO_DECL, [] () -> rt::file::File& { return SERIALNO; }, [] () -> void* { return &SEN; }},
        {&SCATEGORY_DECL, [] () -> rt::file::File& { return SCATEGORY; }, [] () -> void* { return &SCA; }},
        {&CHCKBOOK_DECL, [] () -> rt::file::File& { return CHCKBOOK; }, [] () -> void* { return &CHE; }},
        {&ACCOUNT_DECL, [] () -> rt::file::File& { return ACCOUNT; }, [] () -> void* { return &ACC; }},
        {&MEMOS_DECL, [] () -> rt::file::File& { return MEMOS; }, [] () -> void* { return &MEM; }},
        {&CRSCRIPTION_DECL, [] () -> rt::file::File& { return CRSCRIPTION; }, [] () -> void* { return &CRS; }},
        {&VENDOR_DECL, [] () -> rt::file::File& { return VENDOR; }, [] () -> void* { return &VEN; }},
        {&MERGE_DECL, [] () -> rt::file::File& { return MERGE; }, [] () -> void* { return &MER; }},
        {&PURDESCRIPTION_DECL, [] () -> rt::file::File& { return PURDESCRIPTION; }, [] () -> void* { return &PUD; }},
        {&VENFIN_DECL, [] () -> rt::file::File& { return VENFIN; }, [] () -> void* { return &VEF; }},
        {&FINANCE_DECL, [] () -> rt::file::File& { return FINANCE; }, [] () -> void* { return &FIN; }},
        {&SETUP_DECL, [] () -> rt::file::File& { return SETUP; }, [] () -> void* { return &SET; }},
        {&PURORDER_DECL, [] () -> rt::file::File& { return PURORDER; }, [] () -> void* { return &PUR; }},
        {&TOTALINV_DECL, [] () -> rt::file::File& { return TOTALINV; }, [] () -> void* { return &TOT; }},
        {&SALESMAN_DECL, [] () -> rt::file::File& { return SALESMAN; }, [] () -> void* { return &SAL; }},
        {&STOCK_DECL, [] () -> rt::file::File& { return STOCK; }, [] () -> void* { return &STO; }},
        {&SETREP_DECL, [] () -> rt::file::File& { return SETREP; }, [] () -> void* { return &SER; }},
        {&INVOICE_DECL, [] () -> rt::file::File& { return INVOICE; }, [] () -> void* { return &INV; }},
        {&SPECIAL_DECL, [] () -> rt::file::File& { return SPECIAL; }, [] () -> void* { return &SPE; }},
        {&STSTREND_DECL, [] () -> rt::file::File& { return STSTREND; }, [] () -> void* { return &STS; }},
        {&DESCRIPTION_DECL, [] () -> rt::file::File& { return DESCRIPTION; }, [] () -> void* { return &DEC; }},
        {&CATEGORY_DECL, [] () -> rt::file::File& { return CATEGORY; }, [] () -> void* { return &CAT; }},
        {&CREDIT_DECL, [] () -> rt::file::File& { return CREDIT; }, [] () -> void* { return &CRE; }},
        {&TAGSET_DECL, [] () -> rt::file::File& { return TAGSET_; }, [] () -> void* { return &TS_; }},
        {&TEMPFILE_DECL, [] () -> rt::file::File& { return TEMPFILE; }, [] () -> void* { return &TEM; }},
        {&TAGFILE_DECL, [] () -> rt::file::File& { return TAGFILE_; }, [] () -> void* { return &TF_; }},
        {&TAGFILEPOS_DECL, [] () -> rt::file::File& { return TAGFILEPOS_; }, [] () -> void* { return &TP_; }},
    };
    return files;
}

}  // namespace data
