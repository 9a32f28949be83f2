#pragma once
// Numbers an auto-numbered key has given are not given again: the file keeps a floor per key,
// and numbering starts above it even when the records holding the highest numbers are gone (a
// year-end closeout removes the year's documents). Text files have no floor.
#include <cstdint>

#include "platform/rt/file/file.h"

namespace rt::file {

// The floor of key `k` in the open file `f`: 0 when none was set.
int64_t number_floor(File& f, const Key& k);
// Sets it (in the caller's transaction when the file is enrolled); the outcome in ERRORCODE().
void set_number_floor(File& f, const Key& k, int64_t value);

}  // namespace rt::file
