#pragma once
// Libraries this program loads when first needed (the archive and mail libraries).
namespace rt {

// Called right after such a library is loaded, before any of its functions runs: when it brought
// libcrypto with it, libcrypto is set up without the clean-up it would otherwise register with
// atexit the first time a thread uses it (which frees at exit what a thread still ending frees
// too).
void crypto_loaded();

}  // namespace rt
