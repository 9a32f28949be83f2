#pragma once
// Numbers an auto-numbered key has given are not given again: the file keeps a floor per key,
// and numbering starts above it even when the records holding the highest numbers are gone (a
// year-end closeout removes the year's documents). Text files have no floor.
#include <cstddef>
#include <cstdint>

#include "platform/rt/file/file.h"

namespace rt::file {

// The floor of key `k` in the open file `f`: 0 when none was set.
int64_t number_floor(File& f, const Key& k);
// The highest value of component `component` (from 1) of key `k` in the open file `f` among the
// records whose earlier components equal the record buffer's, by one look-up in the key's index
// (no record read): 0, with `found` false when there is none; -1 when the file or key cannot be
// asked this way (walk the key instead); else an error code, also in ERRORCODE().
int highest_number(File& f, const Key& k, size_t component, double& value, bool& found);
// Sets it (in the caller's transaction when the file is enrolled); the outcome in ERRORCODE().
void set_number_floor(File& f, const Key& k, int64_t value);

// A key numbered on from a point rather than from its highest number (a renumbering from 1 that
// leaves some records their higher numbers): the next number follows `after`, passing over the
// numbers records hold. The numbering keeps the point as it gives numbers and drops it once it
// has passed every number held (number_resume then answers 0). Set in the caller's transaction
// when the file is enrolled; 0 clears it.
int64_t number_resume(File& f, const Key& k);
void set_number_resume(File& f, const Key& k, int64_t after);
// The smallest number above `after` that no record holds as component 1 of key `k`: 0, or -1
// when the file or key cannot be asked this way, or an error code.
int first_free_number(File& f, const Key& k, int64_t after, int64_t& value);

}  // namespace rt::file
