#pragma once
// Values that must not lie on disk in the clear (payment credentials, the mail password) are
// sealed here, under a 32-byte key kept in a key file outside the data folder.
//
// Sealed form: prefix + base64url without padding of (24-byte nonce | XChaCha20-Poly1305 of the
// plain text). Each caller has its own prefix ("~pc1~", "~ml1~"), so a value is recognised as
// sealed by its first characters and text without the prefix is an older plain value.
//
// Key files hold the key as 64 hex digits and a line break; a file of exactly 32 bytes is read
// as the raw key (the form older mail key files have). A key file is created with mode 0600 (its
// folder 0700 when it has to be made), whole or not at all, and never replaces one that exists.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace secrets {

inline constexpr size_t kKeyBytes = 32;

// A key in memory; its bytes are wiped when it goes.
class Key {
public:
    Key();
    ~Key();
    Key(const Key& other);
    Key& operator=(const Key& other);
    static Key random();
    // From exactly kKeyBytes bytes; nullopt for any other length.
    static std::optional<Key> from_bytes(std::string_view bytes);
    const unsigned char* data() const { return bytes_.data(); }
    bool operator==(const Key& other) const;
    // Names the key without revealing it: 32 hex digits of a keyed hash, the same for the same key.
    std::string fingerprint() const;

private:
    std::array<unsigned char, kKeyBytes> bytes_{};
};

// Whether the cipher library could be started (every other call fails safely when not).
bool ready();

enum class KeyFile { Ok, Missing, Unreadable, Damaged, Exposed };
// Reads a key file; `key` is set only with Ok. A key file that other accounts may read or write
// (any group or other permission, as ssh refuses a private key) is not read: Exposed.
KeyFile read_key_file(const std::string& path, std::optional<Key>& key);
// What to tell a person about a key file that was not read (names the file and the remedy).
std::string key_file_problem(const std::string& path, KeyFile status);

enum class Created { Created, Exists, Failed };
// Writes `key` as a new key file at path; Exists when a file is already there (it is kept).
Created create_key_file(const std::string& path, const Key& key);

// The sealed form of plain (see above). Each call draws a fresh nonce.
std::string seal(const Key& key, std::string_view prefix, std::string_view plain);

bool is_sealed(std::string_view stored, std::string_view prefix);

enum class OpenFailure { None, Damaged, WrongKey };
// The plain text of a sealed value. nullopt when it is not in the sealed form or was cut
// (Damaged), or when this key does not open it: altered, or sealed with another key (WrongKey).
// Trailing blanks (a fixed-width column) are ignored.
std::optional<std::string> open(const Key& key, std::string_view prefix, std::string_view stored,
                                OpenFailure* why = nullptr);

// A keyed hash of data as 64 hex digits: BLAKE2b-256 under a subkey derived from key and
// context (8 characters naming the use), so hashes for one use say nothing about another.
std::string keyed_hash(const Key& key, std::string_view context, std::string_view data);

// n random bytes as 2n hex digits.
std::string random_hex(size_t n);

// The standard base64 form (with padding, one line).
std::string base64(std::string_view bytes);

// Hex digits of bytes, and the bytes of hex digits (nullopt for anything else).
std::string hex(std::string_view bytes);
std::optional<std::string> unhex(std::string_view digits);

// A signing pair (Ed25519), raw bytes: the public half checks what the secret half signed.
// Whoever holds only the public half can verify but never sign.
struct SigningPair {
    std::string public_key, secret_key;
    ~SigningPair();
};
SigningPair signing_pair();
// The signature of message; "" when the secret key is not one.
std::string sign(std::string_view secret_key, std::string_view message);
bool signature_valid(std::string_view public_key, std::string_view message, std::string_view signature);
// The public half of a secret signing key ("" when it is not one).
std::string public_half(std::string_view secret_key);

// A secret sealed under a password: the key is drawn from the password by the slow password
// hash at the cost given (kept in the box, so a later cost still opens it). Text, one line.
std::string seal_with_password(std::string_view password, std::string_view secret, unsigned long long ops,
                               size_t mem);
// nullopt on a wrong password or a box that was changed.
std::optional<std::string> open_with_password(std::string_view password, std::string_view box);

// A secret sealed to the holder of a signing pair: only that pair's secret half opens it.
std::string seal_to(std::string_view public_key, std::string_view secret);
std::optional<std::string> open_sealed(std::string_view secret_key, std::string_view box);

}  // namespace secrets
