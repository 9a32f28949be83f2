#pragma once
// The guards of the utilities that change or carry off the whole company's data (backup and
// restore, closeout, repair, import and export).
//
// Who: each utility has an access key of its own (the name it registers with the error manager,
// "Win:ArchiveRestoreDataFile"), which the supervisor holds and grants in the rights editor; the
// window checks it with may_use as it opens.
//
// Where a backup or an export may write. Never inside the data folder (whatever the case of its
// name, or a link that leads there), and never onto a name the restore would take for a data
// file ("Stock.Tps" anywhere): such a file would replace, or pass for, the company's data.
#include <string>

#include "data/routines/rights.h"

namespace exchange {

using data::may_use;

// Nor onto a key file of this station (the card numbers' and users store's, the mail
// password's): a backup or export written there would destroy the key.
//
// "" when `path` may be written; otherwise why not, for the person.
std::string output_target_problem(const std::string& path);

// The check before a backup or export is written: the target may be written, and a file that
// is there already is replaced only after the person says Yes. False (after saying why, or on
// No) when nothing is to be written.
bool may_write_output(const std::string& path, const std::string& caption);

}  // namespace exchange
