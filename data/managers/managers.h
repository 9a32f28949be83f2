#pragma once
// The file and relation managers of the 31 data files, one pair per file and thread:
//
//   ACCESS_CUSTOMER->Fetch(CUS_CustomerNo_Key);   // the calling thread's file manager
//   RELATE_INVOICE->Open(); ... RELATE_INVOICE->Close();
//
// A thread's managers are created when the thread starts (DataLayerInit, a thread hook), or on
// the first use of ACCESS_/RELATE_ on a thread that began before the hook (the program's first
// thread). DataLayerKill closes and destroys them when the thread ends; after it ACCESS_ and
// RELATE_ are nullptr on that thread.
#include "data/dictionary/dictionary.h"
#include "platform/abc/data/error.h"
#include "platform/abc/data/file_manager.h"
#include "platform/abc/data/relation_manager.h"

namespace data {

using abc::Level;

// The 31 files in catalogue order.
enum class FileId : int {
    ACCOUNT, CATEGORY, CHCKBOOK, CREDIT, CRSCRIPTION, CUSTOMER, DESCRIPTION, FINANCE, IMPEXP, INVOICE,
    MEMOS, MERGE, PURDESCRIPTION, PURORDER, REFERER, SALESMAN, SCATEGORY, SERIALNO, SETREP, SETUP,
    SHIPPING, SPECIAL, STOCK, STSTREND, TAGFILEPOS_, TAGFILE_, TAGSET_, TEMPFILE, TOTALINV, VENDOR,
    VENFIN,
};
inline constexpr int kFileCount = 31;

// The calling thread's managers (nullptr after DataLayerKill on this thread).
abc::FileManager* access(FileId id);
abc::RelationManager* relate(FileId id);
const rt::file::FileDecl& file_decl(FileId id);

// Creates the calling thread's managers (once; again only after DataLayerKill).
void DataLayerInit();
// Closes and destroys the calling thread's managers.
void DataLayerKill();
bool DataLayerLive();

// The error manager that managers created from now on report through (the library's own one
// until replaced; nullptr goes back to it). Setting it also gives it to the calling thread's
// file managers; SetErrorsAll gives one to them alone.
abc::ErrorClass* DataLayerErrors();
void SetDataLayerErrors(abc::ErrorClass* errors);
void SetErrorsAll(abc::ErrorClass* errors);

// How the two programs configure their copy of the layer; set before other threads start (the
// calling thread's managers are made anew, closing its files).
struct LayerOptions {
    bool exclusive = false;      // every file opened read/write, others kept out (12h)
    bool eager_tempfile = false; // TEMPFILE opened when opened, not at first use
    bool with_tempfile = true;   // false: no TEMPFILE manager and no VENDOR-to-TEMPFILE relation
    bool transactions = true;    // Update/Delete cascades framed in a transaction
};
void SetLayerOptions(const LayerOptions& options);
LayerOptions GetLayerOptions();

}  // namespace data

#define ACCESS_ACCOUNT (::data::access(::data::FileId::ACCOUNT))
#define ACCESS_CATEGORY (::data::access(::data::FileId::CATEGORY))
#define ACCESS_CHCKBOOK (::data::access(::data::FileId::CHCKBOOK))
#define ACCESS_CREDIT (::data::access(::data::FileId::CREDIT))
#define ACCESS_CRSCRIPTION (::data::access(::data::FileId::CRSCRIPTION))
#define ACCESS_CUSTOMER (::data::access(::data::FileId::CUSTOMER))
#define ACCESS_DESCRIPTION (::data::access(::data::FileId::DESCRIPTION))
#define ACCESS_FINANCE (::data::access(::data::FileId::FINANCE))
#define ACCESS_IMPEXP (::data::access(::data::FileId::IMPEXP))
#define ACCESS_INVOICE (::data::access(::data::FileId::INVOICE))
#define ACCESS_MEMOS (::data::access(::data::FileId::MEMOS))
#define ACCESS_MERGE (::data::access(::data::FileId::MERGE))
#define ACCESS_PURDESCRIPTION (::data::access(::data::FileId::PURDESCRIPTION))
#define ACCESS_PURORDER (::data::access(::data::FileId::PURORDER))
#define ACCESS_REFERER (::data::access(::data::FileId::REFERER))
#define ACCESS_SALESMAN (::data::access(::data::FileId::SALESMAN))
#define ACCESS_SCATEGORY (::data::access(::data::FileId::SCATEGORY))
#define ACCESS_SERIALNO (::data::access(::data::FileId::SERIALNO))
#define ACCESS_SETREP (::data::access(::data::FileId::SETREP))
#define ACCESS_SETUP (::data::access(::data::FileId::SETUP))
#define ACCESS_SHIPPING (::data::access(::data::FileId::SHIPPING))
#define ACCESS_SPECIAL (::data::access(::data::FileId::SPECIAL))
#define ACCESS_STOCK (::data::access(::data::FileId::STOCK))
#define ACCESS_STSTREND (::data::access(::data::FileId::STSTREND))
#define ACCESS_TAGFILEPOS_ (::data::access(::data::FileId::TAGFILEPOS_))
#define ACCESS_TAGFILE_ (::data::access(::data::FileId::TAGFILE_))
#define ACCESS_TAGSET_ (::data::access(::data::FileId::TAGSET_))
#define ACCESS_TEMPFILE (::data::access(::data::FileId::TEMPFILE))
#define ACCESS_TOTALINV (::data::access(::data::FileId::TOTALINV))
#define ACCESS_VENDOR (::data::access(::data::FileId::VENDOR))
#define ACCESS_VENFIN (::data::access(::data::FileId::VENFIN))

#define RELATE_ACCOUNT (::data::relate(::data::FileId::ACCOUNT))
#define RELATE_CATEGORY (::data::relate(::data::FileId::CATEGORY))
#define RELATE_CHCKBOOK (::data::relate(::data::FileId::CHCKBOOK))
#define RELATE_CREDIT (::data::relate(::data::FileId::CREDIT))
#define RELATE_CRSCRIPTION (::data::relate(::data::FileId::CRSCRIPTION))
#define RELATE_CUSTOMER (::data::relate(::data::FileId::CUSTOMER))
#define RELATE_DESCRIPTION (::data::relate(::data::FileId::DESCRIPTION))
#define RELATE_FINANCE (::data::relate(::data::FileId::FINANCE))
#define RELATE_IMPEXP (::data::relate(::data::FileId::IMPEXP))
#define RELATE_INVOICE (::data::relate(::data::FileId::INVOICE))
#define RELATE_MEMOS (::data::relate(::data::FileId::MEMOS))
#define RELATE_MERGE (::data::relate(::data::FileId::MERGE))
#define RELATE_PURDESCRIPTION (::data::relate(::data::FileId::PURDESCRIPTION))
#define RELATE_PURORDER (::data::relate(::data::FileId::PURORDER))
#define RELATE_REFERER (::data::relate(::data::FileId::REFERER))
#define RELATE_SALESMAN (::data::relate(::data::FileId::SALESMAN))
#define RELATE_SCATEGORY (::data::relate(::data::FileId::SCATEGORY))
#define RELATE_SERIALNO (::data::relate(::data::FileId::SERIALNO))
#define RELATE_SETREP (::data::relate(::data::FileId::SETREP))
#define RELATE_SETUP (::data::relate(::data::FileId::SETUP))
#define RELATE_SHIPPING (::data::relate(::data::FileId::SHIPPING))
#define RELATE_SPECIAL (::data::relate(::data::FileId::SPECIAL))
#define RELATE_STOCK (::data::relate(::data::FileId::STOCK))
#define RELATE_STSTREND (::data::relate(::data::FileId::STSTREND))
#define RELATE_TAGFILEPOS_ (::data::relate(::data::FileId::TAGFILEPOS_))
#define RELATE_TAGFILE_ (::data::relate(::data::FileId::TAGFILE_))
#define RELATE_TAGSET_ (::data::relate(::data::FileId::TAGSET_))
#define RELATE_TEMPFILE (::data::relate(::data::FileId::TEMPFILE))
#define RELATE_TOTALINV (::data::relate(::data::FileId::TOTALINV))
#define RELATE_VENDOR (::data::relate(::data::FileId::VENDOR))
#define RELATE_VENFIN (::data::relate(::data::FileId::VENFIN))
