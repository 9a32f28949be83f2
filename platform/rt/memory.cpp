#include "platform/rt/memory.h"

#include <malloc.h>

namespace rt {

void set_up_memory() {
#ifdef M_ARENA_MAX
    ::mallopt(M_ARENA_MAX, 1);
    // Fixed (not raised by the largest block freed so far, as the allocator otherwise does):
    // what is mapped on its own does not depend on what the process did before.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
}

void release_free_memory() {
#ifdef M_ARENA_MAX
    ::malloc_trim(0);
#endif
}

}  // namespace rt
