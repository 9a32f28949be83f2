#pragma once
// The benchmarks work as a logged-in supervisor, as a clerk works once logged in. Called in the
// benchmark's folder before its first record is written: a folder that already holds a company's
// data and no users store is refused a new supervisor, as it is at a real first start.
#include <sodium.h>

#include <cstdio>
#include <string>

#include "platform/access/access.h"

namespace bench {

inline bool log_in() {
    security::set_hash_cost(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    security::ds_SetPath(".\\data");
    security::ds_Logout(0);
    if (security::ds_CreSec() != 0) {
        std::fprintf(stderr, "the users store cannot be opened\n");
        return false;
    }
    if (security::login("bench", "bench-password") || security::create_supervisor("bench", "Bench", "bench-password"))
        return true;
    const std::string why = security::first_start_refusal();
    std::fprintf(stderr, "cannot log in: %s\n", why.empty() ? "the supervisor could not be set up" : why.c_str());
    return false;
}

}  // namespace bench
