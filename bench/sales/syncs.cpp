/*
 * Both wrappers add to one atomic counter before forwarding the call, so failed syncs count too.
 */
#include "bench/sales/syncs.h"

#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<int64_t> g_syncs{0};
using SyncFn = int (*)(int);
// RTLD_NEXT searches past this object; finding the wrapper itself would recurse without end.
SyncFn next(const char* name) { return reinterpret_cast<SyncFn>(::dlsym(RTLD_NEXT, name)); }
}  // namespace

int64_t bench::syncs() { return g_syncs.load(); }

extern "C" int fdatasync(int fd) {
    static const SyncFn real = next("fdatasync");
    ++g_syncs;
    return real(fd);
}

extern "C" int fsync(int fd) {
    // Looked up once, on the first call.
    static const SyncFn real = next("fsync");
    ++g_syncs;
    return real(fd);
}
