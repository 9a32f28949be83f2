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

}  // namespace rt::file
