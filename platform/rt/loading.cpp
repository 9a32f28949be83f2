#include "platform/rt/loading.h"

#include <dlfcn.h>
#include <openssl/crypto.h>

#include <mutex>

namespace rt {

void crypto_loaded() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Only when it is there already: this loads nothing.
        void* lib = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (!lib) return;
        if (auto init = reinterpret_cast<decltype(&::OPENSSL_init_crypto)>(::dlsym(lib, "OPENSSL_init_crypto")))
            init(OPENSSL_INIT_NO_ATEXIT, nullptr);
        ::dlclose(lib);  // the library that brought it keeps it loaded
    });
}

}  // namespace rt
