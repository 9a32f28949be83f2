#pragma once
// Payment credentials (card numbers, verification numbers, expiry dates, bank account numbers)
// and the tracking-service password are stored sealed: XChaCha20-Poly1305 with a random nonce,
// written as "~pc1~" + base64url(nonce | ciphertext). Text without that prefix was stored plain
// by an earlier version and reads as it is; the next save seals it.
//
// The key is 32 random bytes in a key file outside the data folder, shared by the stations that
// share the data folder. Its path, first match wins:
//   set_key_file()                      (the settings entry, given at start-up)
//   $APP_CREDENTIALS_KEY_FILE
//   $XDG_CONFIG_HOME/VazezivOzuzuduz/credentials.key  (~/.config when XDG_CONFIG_HOME is unset)
// The file is created with mode 0600 at the first seal when it does not exist.
#include <functional>
#include <string>
#include <string_view>

#include "platform/rt/file/file.h"

namespace data::credentials {

inline constexpr std::string_view kPrefix = "~pc1~";

void set_key_file(std::string path);
std::string key_file();

// The stored form of a plain value; "" stays "" (a blank field stays out of OPT keys). Without a
// usable key nothing is stored ("") and the failure is reported: a credential is never written
// in the clear.
std::string seal(std::string_view plain);

// The plain value of a stored one. A sealed value that was altered, or that this key cannot
// open, reads as "" and is reported (never as garbage).
std::string open(std::string_view stored);

bool is_sealed(std::string_view stored);

// seal/open/index as the storage engine's codec.
rt::file::Codec codec();

// Makes seal/open the storage engine's codec for the declared protected fields. Safe to call
// more than once; the data layer calls it before a thread first uses its files.
void install();

// Where failures go (the error manager, once it exists); the default writes to stderr. The text
// names the problem, never a value or the key; a message repeated within a minute is dropped.
void set_reporter(std::function<void(const std::string& message)> reporter);

// How many values this thread failed to open or seal.
unsigned long failures();

}  // namespace data::credentials
