#pragma once
// Payment credentials (card numbers, verification numbers, expiry dates, bank account numbers)
// and the tracking-service password are stored sealed through the secrets layer, with the prefix
// "~pc1~". Text without that prefix was stored plain by an earlier version and reads as it is;
// the next save seals it.
//
// The key is 32 random bytes in a key file outside the data folder, shared by the stations that
// share the data folder. Its path, first match wins:
//   set_key_file()                      (the settings entry, given at start-up)
//   $APP_CREDENTIALS_KEY_FILE
//   $XDG_CONFIG_HOME/VazezivOzuzuduz/credentials.key  (~/.config when XDG_CONFIG_HOME is unset)
//
// One data folder, one key. The data folder keeps a marker naming the fingerprint of its key
// (kMarkerName; the fingerprint reveals nothing of the key). A key is created, with mode 0600,
// only where the data folder has no sealed values yet: no marker and no sealed value in its files.
// A station whose key file is missing, or holds another key than the marker names, seals nothing
// and says so once, naming the key file it expects; its saves must leave sealed values as stored.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace data::credentials {

inline constexpr std::string_view kPrefix = "~pc1~";
inline constexpr std::string_view kMarkerName = "Credentials.keyid";

void set_key_file(std::string path);
std::string key_file();

// The data folder whose key is checked ("data" under the working folder unless set).
void set_data_folder(std::string path);
std::string data_folder();

// The codec of the protected fields:
// The stored form of a plain value ("" stays ""); nullopt when this station cannot seal.
std::optional<std::string> try_seal(std::string_view plain);
// The plain value of a stored one (plain text as it is); nullopt when a sealed value was altered,
// was sealed with another key, or there is no key here.
std::optional<std::string> try_open(std::string_view stored);
// A keyed hash of the plain value with ASCII letters folded to lower case (64 hex digits), for
// keys over protected fields; nullopt when this station cannot seal.
std::optional<std::string> index(std::string_view plain);

// The same for callers that want text: "" when the value cannot be sealed or opened (and the
// failure is reported). A credential is never written in the clear, never read as garbage.
std::string seal(std::string_view plain);
std::string open(std::string_view stored);

bool is_sealed(std::string_view stored);

// What keeps this station from reading and sealing the data folder's payment credentials, in
// words for the person (naming the key file it expects); nullopt when nothing does, or when the
// folder has nothing sealed yet. Counts as said: the same problem is not reported again.
std::optional<std::string> key_problem();

// Makes the functions above the storage engine's codec for the declared protected fields. Safe
// to call more than once; the data layer calls it before a thread first uses its files.
void install();

// Where failures go (the error manager, once it exists); the default writes to stderr. The text
// names the problem, never a value or the key. A message about the key file is given once (until
// the key file or the reporter is set again); any other repeated within a minute is dropped.
void set_reporter(std::function<void(const std::string& message)> reporter);

// How many values this thread failed to open or seal.
unsigned long failures();

}  // namespace data::credentials
