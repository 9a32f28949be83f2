#pragma once
// The process's fsync and fdatasync calls, counted (this benchmark's own definitions of the two
// come before the C library's, for SQLite as for everything else, and call through to it).
#include <cstdint>

namespace bench {
int64_t syncs();
}  // namespace bench
