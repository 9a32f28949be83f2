// Creates the data files of a new data folder with their default records. Safe to run again:
// it creates only files that are missing and adds only default records that are missing.
#include <cstdio>
#include <string>
#include <vector>

#include "data/dictionary/totals.h"
#include "data/managers/managers.h"
#include "platform/abc/data/transaction.h"
#include "platform/rt/error.h"
#include "platform/rt/memory.h"
#include "programs/common/console.h"
#include "programs/common/defaults.h"
#include "programs/common/program.h"

namespace fs = rt::file;
using abc::Level;
using data::FileId;

namespace {

bool missing(abc::FileManager& m, const fs::Key& key) { return m.TryFetch(key) != Level::Benign; }

// Record 1 of SETUP and SETREP.
bool write_setup() {
    SET.RECORDNO = 1;
    if (!missing(*ACCESS_SETUP, SET_RecordNo_Key)) return true;
    SET = defaults::new_setup();
    return programs::add_record(*ACCESS_SETUP);
}

bool write_setrep() {
    SER.RECORDNO = 1;
    if (!missing(*ACCESS_SETREP, SER_RecordNo_Key)) return true;
    SER = defaults::new_setrep();
    return programs::add_record(*ACCESS_SETREP);
}

// The ten methods, when method 1 is missing; a number or name already there is left alone.
bool write_shipping() {
    SHI = {};
    SHI.RECORDNO = 1;
    if (!missing(*ACCESS_SHIPPING, SHI_RecordNo_Key)) return true;
    bool ok = true;
    for (int n = 1; n <= static_cast<int>(defaults::kShippingMethods.size()); ++n) {
        SHI = {};
        SHI.RECORDNO = n;
        if (!missing(*ACCESS_SHIPPING, SHI_RecordNo_Key)) continue;
        SHI = {};
        SHI.SHIPPINGMETHOD = defaults::kShippingMethods[static_cast<size_t>(n - 1)];
        if (!missing(*ACCESS_SHIPPING, SHI_ShippingMethod_Key)) continue;
        SHI = {};
        SHI.RECORDNO = n;
        SHI.SHIPPINGMETHOD = defaults::kShippingMethods[static_cast<size_t>(n - 1)];
        ok = programs::add_record(*ACCESS_SHIPPING) && ok;
    }
    return ok;
}

// Every running total that is missing, each on its own: a folder that has some of them gets
// the others without losing the ones it keeps.
bool write_totals() {
    bool ok = true;
    for (int n = totals::kFirst; n <= totals::kLast; ++n) {
        TOT = defaults::new_total(n);
        if (!missing(*ACCESS_TOTALINV, TOT_RecordNo_Key)) continue;
        TOT = defaults::new_total(n);
        ok = programs::add_record(*ACCESS_TOTALINV) && ok;
    }
    return ok;
}

int Open001() {
    programs::say("Quorvix...");
    programs::say("Please wait!    The program is creating the");
    programs::say("database files needed to run this program.");

    // A stale temporary stock file goes before anything else.
    fs::CLOSE(TEMPFILE);
    if (!programs::remove_tempfile()) return 1;

    // Through relation managers (the file alone), then through file managers; a file that cannot
    // be opened is a fatal error of the error manager.
    for (FileId id : {FileId::ACCOUNT, FileId::CATEGORY, FileId::CHCKBOOK, FileId::CREDIT, FileId::IMPEXP,
                      FileId::MEMOS, FileId::SETREP, FileId::SETUP, FileId::SHIPPING, FileId::TOTALINV})
        if (data::relate(id)->Open() != Level::Benign) return 1;
    // Past the first-run list: the files the system would otherwise create on first use, so a
    // new folder holds every data file.
    for (FileId id : {FileId::CRSCRIPTION, FileId::CUSTOMER, FileId::DESCRIPTION, FileId::FINANCE, FileId::INVOICE,
                      FileId::PURDESCRIPTION, FileId::PURORDER, FileId::SALESMAN, FileId::SCATEGORY, FileId::SERIALNO,
                      FileId::SPECIAL, FileId::STOCK, FileId::STSTREND, FileId::VENDOR, FileId::VENFIN,
                      FileId::REFERER, FileId::TAGFILE_, FileId::TAGFILEPOS_, FileId::TAGSET_, FileId::MERGE,
                      FileId::TEMPFILE})
        if (data::access(id)->Open() != Level::Benign) return 1;

    // All default records or none.
    abc::Transaction tx(ACCESS_SETUP->Errors(), {&SETUP, &SETREP, &SHIPPING, &TOTALINV}, 10);
    if (!tx) return 1;
    bool ok = write_setup();
    ok = write_setrep() && ok;
    ok = write_shipping() && ok;
    ok = write_totals() && ok;
    if (!ok) {
        tx.rollback();
        programs::warn("The default records were not written.");
        return 1;
    }
    if (!tx.commit()) return 1;
    programs::say("The data files are ready.");
    return 0;
}

}  // namespace

constexpr const char* kHelp =
    "Usage: open [--help]\n"
    "Creates the data files of a new data folder (./data under the working folder) with their\n"
    "default records: the company and report setup, the shipping methods and the running totals.\n"
    "Safe to run again: it creates only the files that are missing and adds only the default\n"
    "records that are missing; nothing that is there is changed.\n"
    "  --help  prints this text and does nothing else\n";

int main(int argc, char** argv) {
    rt::set_up_memory();  // before any thread starts
    std::vector<std::string> flags;
    bool help = false;
    if (!programs::read_flags(argc, argv, {}, flags, help)) return 2;
    if (help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    data::LayerOptions options;
    options.exclusive = false;
    options.eager_tempfile = true;
    options.with_tempfile = true;
    options.transactions = true;
    programs::DataLayer layer(options);
    return Open001();
}
