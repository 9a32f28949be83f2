/*
 * Seals secrets with libsodium, keeps the key in a file, and offers hashing, signing and text
 * encodings beside that. A Key is drawn at random or read from its file, then passed to seal, open
 * or keyed_hash. open undoes the layout that seal builds, so the two must change together; the
 * same holds for seal_with_password with open_with_password, and seal_to with open_sealed, which
 * work from a password or a signing pair instead of a Key. libsodium has to be started before use,
 * and ready does this once for the process.
 */
#include "platform/secrets/secrets.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace secrets {

namespace {

constexpr size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
// Key::data() goes to the cipher as a bare pointer, so the lengths must be known to agree at
// compile time.
static_assert(kKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// write may take fewer bytes than asked or be interrupted by a signal; the loop goes on from where
// it stopped. After false, part of the data may already be in the file.
bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

bool ready() {
    // A local static is initialised once even when several threads arrive together. sodium_init
    // gives 1 when the library was already started, so 0 and up both count as success.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

Key::Key() = default;
// A plain memset just before the object dies could be optimised away; sodium_memzero is not.
Key::~Key() { sodium_memzero(bytes_.data(), bytes_.size()); }
// A copy has its own bytes and wipes them in its own destructor.
Key::Key(const Key& other) : bytes_(other.bytes_) {}
Key& Key::operator=(const Key& other) {
    bytes_ = other.bytes_;
    return *this;
}

Key Key::random() {
    ready();
    Key k;
    randombytes_buf(k.bytes_.data(), k.bytes_.size());
    return k;
}

std::optional<Key> Key::from_bytes(std::string_view bytes) {
    if (bytes.size() != kKeyBytes) return std::nullopt;
    Key k;
    for (size_t i = 0; i < kKeyBytes; ++i) k.bytes_[i] = static_cast<unsigned char>(bytes[i]);
    return k;
}

bool Key::operator==(const Key& other) const {
    // sodium_memcmp takes the same time wherever the bytes differ, so timing does not show how
    // much of a key matched.
    return sodium_memcmp(bytes_.data(), other.bytes_.data(), kKeyBytes) == 0;
}

// Keeps 32 of the 64 digits from keyed_hash, that is 16 bytes. The context fills its 8 bytes
// exactly; changing it or the length would give existing keys new names.
std::string Key::fingerprint() const { return keyed_hash(*this, "keyprint", "").substr(0, 32); }

KeyFile read_key_file(const std::string& path, std::optional<Key>& key) {
    // Cleared first, so a caller who passes in an old key does not still hold it after a failure.
    key.reset();
    if (!ready()) return KeyFile::Unreadable;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? KeyFile::Missing : KeyFile::Unreadable;
    struct stat st;
    // The open descriptor is asked, not the path, so the mode belongs to the very file read below.
    // 0600 & 077 is 0 and passes; 0640 & 077 is 040 and is Exposed. A failing fstat ends the same
    // way.
    if (::fstat(fd, &st) != 0 || (st.st_mode & 077) != 0) {
        ::close(fd);
        return KeyFile::Exposed;
    }
    // Room for the hex form with blanks around it; anything longer is not a key file.
    char text[2 * kKeyBytes + 16];
    size_t n = 0;
    bool failed = false;
    // Reads to the end of the file or until the buffer of 2 * 32 + 16 = 80 bytes is full. A full
    // buffer may mean there is more, so n must stay below 80 for the hex form.
    while (n < sizeof text) {
        ssize_t r = ::read(fd, text + n, sizeof text - n);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) failed = true;
        if (r <= 0) break;
        n += static_cast<size_t>(r);
    }
    ::close(fd);
    KeyFile result = failed ? KeyFile::Unreadable : KeyFile::Damaged;
    if (!failed && n == kKeyBytes) {
        key = Key::from_bytes(std::string_view(text, n));
        result = KeyFile::Ok;
    } else if (!failed && n < sizeof text) {
        std::string raw(kKeyBytes, '\0');
        size_t len = 0;
        const char* end = nullptr;
        // 64 digits and a line break, 65 bytes, decode to 32. Decoding stops at a foreign
        // character, so end must have reached the end of the text; too many digits fail by the
        // return value and too few by len.
        if (sodium_hex2bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), text, n, " \r\n\t", &len,
                           &end) == 0 &&
            len == kKeyBytes && end == text + n) {
            key = Key::from_bytes(raw);
            result = KeyFile::Ok;
        }
        sodium_memzero(raw.data(), raw.size());
    }
    // The buffer held the key in readable form, so it is wiped whatever the result.
    sodium_memzero(text, sizeof text);
    return result;
}

std::string key_file_problem(const std::string& path, KeyFile status) {
    switch (status) {
        case KeyFile::Ok: return {};
        case KeyFile::Missing: return "The key file " + path + " does not exist.";
        case KeyFile::Exposed: {
            struct stat st;
            char mode[8] = "?";
            // Masking with 07777 drops the file type and leaves at most four octal digits, which
            // fit in mode. The "?" stays when the file can no longer be asked.
            if (::stat(path.c_str(), &st) == 0) std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
            return "The key file " + path + " may be read by other accounts (mode " + mode +
                   "), so it is not used. Make it its owner's alone: chmod 600 " + path;
        }
        case KeyFile::Damaged: return "The key file " + path + " is damaged.";
        case KeyFile::Unreadable: break;
    }
    return "The key file " + path + " cannot be read.";
}

Created create_key_file(const std::string& path, const Key& key) {
    if (!ready() || path.empty()) return Created::Failed;
    std::error_code ec;
    auto dir = std::filesystem::path(path).parent_path();
    if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) {
        std::filesystem::create_directories(dir, ec);
        if (ec) return Created::Failed;
        // Reached only for a folder made here; one that already existed keeps its permissions.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    }
    // A private temporary file linked into place: no one ever reads a half-written key, and of
    // two stations creating it at once the second keeps the first one's.
    std::string tmp = path + ".XXXXXX";
    // mkstemp writes a unique ending over the X's in tmp itself and opens the file. It lies beside
    // the target because a hard link cannot cross file systems.
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return Created::Failed;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    char text[2 * kKeyBytes + 2];
    // The 64 digits are followed by a zero byte at index 64; the line break takes its place, so 65
    // bytes are written.
    sodium_bin2hex(text, sizeof text, key.data(), kKeyBytes);
    text[2 * kKeyBytes] = '\n';
    // fsync comes before the link, so the final name does not appear until the contents have been
    // flushed.
    bool ok = write_all(fd, text, 2 * kKeyBytes + 1) && ::fsync(fd) == 0;
    sodium_memzero(text, sizeof text);
    // close stands first so that it runs even after a failed write, and its own error counts as a
    // failure too.
    ok = (::close(fd) == 0) && ok;
    Created result = ok ? Created::Created : Created::Failed;
    // link fails with EEXIST when the path is taken, where rename would replace the file. The
    // unlink that follows removes just the temporary name; a linked key lives on under path.
    if (ok && ::link(tmp.c_str(), path.c_str()) != 0) result = errno == EEXIST ? Created::Exists : Created::Failed;
    ::unlink(tmp.c_str());
    return result;
}

std::string seal(const Key& key, std::string_view prefix, std::string_view plain) {
    ready();
    // One buffer takes the 24-byte nonce, the cipher text and the 16-byte tag. Ten bytes of plain
    // text make 50, which become 67 base64 characters.
    std::string box(kNonce + plain.size() + kTag, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // The nonce need not be secret but must not repeat under one key; 24 random bytes make a
    // repeat negligible.
    randombytes_buf(nonce, kNonce);
    unsigned long long clen = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonce, &clen,
                                               reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                               nullptr, 0, nullptr, nonce, key.data());
    std::string b64(sodium_base64_ENCODED_LEN(box.size(), kVariant), '\0');
    sodium_bin2base64(b64.data(), b64.size(), nonce, box.size(), kVariant);
    b64.resize(b64.size() - 1);  // the terminating zero
    return std::string(prefix) + b64;
}

bool is_sealed(std::string_view stored, std::string_view prefix) {
    // An empty prefix would match any text, so it never counts as sealed.
    return !prefix.empty() && stored.substr(0, prefix.size()) == prefix;
}

std::optional<std::string> open(const Key& key, std::string_view prefix, std::string_view stored,
                                OpenFailure* why) {
    auto fail = [why](OpenFailure f) {
        if (why) *why = f;
        return std::nullopt;
    };
    if (why) *why = OpenFailure::None;
    if (!ready() || !is_sealed(stored, prefix)) return fail(OpenFailure::Damaged);
    stored.remove_prefix(prefix.size());
    while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
    std::string box(stored.size(), '\0');
    size_t len = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(box.data());
    // With no characters to ignore and no end pointer, one character outside the alphabet fails
    // the whole decode. The minimum of 24 + 16 = 40 bytes keeps the subtraction below from
    // wrapping; exactly 40 is a sealed empty text.
    if (sodium_base642bin(bytes, box.size(), stored.data(), stored.size(), nullptr, &len, nullptr, kVariant) != 0 ||
        len < kNonce + kTag)
        return fail(OpenFailure::Damaged);
    std::string plain(len - kNonce - kTag, '\0');
    unsigned long long plain_len = 0;
    // The tag check fails alike for changed bytes and for another key, so one result has to stand
    // for both.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &plain_len,
                                                   nullptr, bytes + kNonce, len - kNonce, nullptr, 0, bytes,
                                                   key.data()) != 0)
        return fail(OpenFailure::WrongKey);
    plain.resize(plain_len);
    return plain;
}

std::string keyed_hash(const Key& key, std::string_view context, std::string_view data) {
    ready();
    char ctx[crypto_kdf_CONTEXTBYTES] = {};
    // The context is cut or zero-filled to 8 bytes, so two uses must differ within their first 8
    // characters to get different subkeys. The subkey number below stays 1 for all of them.
    for (size_t i = 0; i < sizeof ctx && i < context.size(); ++i) ctx[i] = context[i];
    unsigned char subkey[crypto_generichash_KEYBYTES];
    crypto_kdf_derive_from_key(subkey, sizeof subkey, 1, ctx, key.data());
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(data.data()), data.size(), subkey,
                       sizeof subkey);
    sodium_memzero(subkey, sizeof subkey);
    char hex[2 * sizeof out + 1];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

std::string random_hex(size_t n) {
    ready();
    std::string raw(n, '\0');
    randombytes_buf(raw.data(), n);
    // sodium_bin2hex also writes a closing zero, so the buffer is one longer and then cut back: n
    // = 16 takes 33, then 32.
    std::string hex(2 * n + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), n);
    hex.resize(2 * n);
    return hex;
}

std::string base64(std::string_view bytes) {
    ready();
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the closing zero: 3 bytes need 5 characters, cut to 4.
    out.resize(out.size() - 1);
    return out;
}

std::string hex(std::string_view bytes) {
    std::string out(2 * bytes.size() + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    out.resize(2 * bytes.size());
    return out;
}

std::optional<std::string> unhex(std::string_view digits) {
    // An odd count cannot be whole bytes. Blanks are refused as well, unlike in read_key_file,
    // while empty input gives an empty string and not nullopt.
    if (digits.size() % 2) return std::nullopt;
    std::string out(digits.size() / 2, '\0');
    size_t len = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), digits.data(), digits.size(), nullptr,
                       &len, &end) != 0 ||
        len != out.size() || end != digits.data() + digits.size())
        return std::nullopt;
    return out;
}

// Declaring a destructor leaves the struct without an implicit move, so handing a pair on copies
// it, and each copy wipes its own secret.
SigningPair::~SigningPair() {
    if (!secret_key.empty()) sodium_memzero(secret_key.data(), secret_key.size());
}

SigningPair signing_pair() {
    ready();
    SigningPair p;
    p.public_key.assign(crypto_sign_PUBLICKEYBYTES, '\0');
    p.secret_key.assign(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(p.public_key.data()),
                        reinterpret_cast<unsigned char*>(p.secret_key.data()));
    return p;
}

std::string sign(std::string_view secret_key, std::string_view message) {
    // libsodium takes the key without a length, so this test is what stops it reading past the end
    // of a short one.
    if (!ready() || secret_key.size() != crypto_sign_SECRETKEYBYTES) return {};
    std::string sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         reinterpret_cast<const unsigned char*>(secret_key.data()));
    return sig;
}

bool signature_valid(std::string_view public_key, std::string_view message, std::string_view signature) {
    // The lengths come first and && stops at a mismatch, so the verify call gets buffers of the
    // size it expects.
    return ready() && public_key.size() == crypto_sign_PUBLICKEYBYTES && signature.size() == crypto_sign_BYTES &&
           crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       reinterpret_cast<const unsigned char*>(public_key.data())) == 0;
}

std::string public_half(std::string_view secret_key) {
    if (!ready() || secret_key.size() != crypto_sign_SECRETKEYBYTES) return {};
    std::string pk(crypto_sign_PUBLICKEYBYTES, '\0');
    // In libsodium an Ed25519 secret key is the 32-byte seed followed by the public key, so this
    // copies out the second half.
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(pk.data()),
                                 reinterpret_cast<const unsigned char*>(secret_key.data()));
    return pk;
}

namespace {

// "pw1:<ops>:<mem>:" then the salt, the nonce and the sealed secret in hex.
constexpr std::string_view kPasswordBox = "pw1:";

// The array reference fixes the key's length at compile time. False comes back when libsodium does
// not accept the cost or cannot get the memory.
bool password_key(std::string_view password, std::string_view salt, unsigned long long ops, size_t mem,
                  unsigned char (&key)[crypto_secretbox_KEYBYTES]) {
    return crypto_pwhash(key, sizeof key, password.data(), password.size(),
                         reinterpret_cast<const unsigned char*>(salt.data()), ops, mem,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

}  // namespace

// ops and mem go into the box and are read back at opening, so they must lie within the limits
// that open_with_password accepts.
std::string seal_with_password(std::string_view password, std::string_view secret, unsigned long long ops,
                               size_t mem) {
    if (!ready()) return {};
    std::string salt(crypto_pwhash_SALTBYTES, '\0'), nonce(crypto_secretbox_NONCEBYTES, '\0');
    randombytes_buf(salt.data(), salt.size());
    randombytes_buf(nonce.data(), nonce.size());
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!password_key(password, salt, ops, mem, key)) return {};
    std::string boxed(secret.size() + crypto_secretbox_MACBYTES, '\0');
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(boxed.data()),
                          reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                          reinterpret_cast<const unsigned char*>(nonce.data()), key);
    sodium_memzero(key, sizeof key);
    // A 5-byte secret makes 16 bytes of salt, 24 of nonce and 21 boxed: 61 bytes, 122 digits.
    // open_with_password cuts at these positions, so the order is part of the format.
    return std::string(kPasswordBox) + std::to_string(ops) + ":" + std::to_string(mem) + ":" + hex(salt + nonce + boxed);
}

std::optional<std::string> open_with_password(std::string_view password, std::string_view box) {
    if (!ready() || box.substr(0, kPasswordBox.size()) != kPasswordBox) return std::nullopt;
    box.remove_prefix(kPasswordBox.size());
    // In "3:65536:ab" a is 1 and b is 7, so ops is "3", mem is the 5 characters from index 2, and
    // the hex starts at 8. Without a first colon b is npos too, so one test covers both.
    const size_t a = box.find(':'), b = a == std::string_view::npos ? a : box.find(':', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    unsigned long long ops = 0;
    size_t mem = 0;
    // stoull throws when it finds no digits or the number is too large; either way the text is not
    // a box.
    try {
        ops = std::stoull(std::string(box.substr(0, a)));
        mem = static_cast<size_t>(std::stoull(std::string(box.substr(a + 1, b - a - 1))));
    } catch (...) {
        return std::nullopt;
    }
    // A cost beyond the strongest kept would only make a forged box slow to refuse.
    if (ops < crypto_pwhash_OPSLIMIT_MIN || ops > crypto_pwhash_OPSLIMIT_SENSITIVE || mem < crypto_pwhash_MEMLIMIT_MIN ||
        mem > crypto_pwhash_MEMLIMIT_SENSITIVE)
        return std::nullopt;
    const auto raw = unhex(box.substr(b + 1));
    constexpr size_t head = crypto_pwhash_SALTBYTES + crypto_secretbox_NONCEBYTES;
    // head is 16 + 24 = 40, so at least 56 bytes are needed, or the size of out would wrap.
    // Exactly 56 is an empty secret.
    if (!raw || raw->size() < head + crypto_secretbox_MACBYTES) return std::nullopt;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!password_key(password, std::string_view(*raw).substr(0, crypto_pwhash_SALTBYTES), ops, mem, key))
        return std::nullopt;
    std::string out(raw->size() - head - crypto_secretbox_MACBYTES, '\0');
    const bool ok = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()),
                                               reinterpret_cast<const unsigned char*>(raw->data() + head),
                                               raw->size() - head,
                                               reinterpret_cast<const unsigned char*>(raw->data() + crypto_pwhash_SALTBYTES),
                                               key) == 0;
    // Wiped before the result is looked at, so success and failure both leave the key cleared.
    sodium_memzero(key, sizeof key);
    if (!ok) return std::nullopt;
    return out;
}

std::string seal_to(std::string_view public_key, std::string_view secret) {
    if (!ready() || public_key.size() != crypto_sign_PUBLICKEYBYTES) return {};
    unsigned char xpk[crypto_box_PUBLICKEYBYTES];
    // Ed25519 keys sign but do not encrypt, so the key is converted to its X25519 counterpart.
    // This fails when the bytes are not a valid public key.
    if (crypto_sign_ed25519_pk_to_curve25519(xpk, reinterpret_cast<const unsigned char*>(public_key.data())) != 0)
        return {};
    // The extra 48 bytes are the public half of a throwaway key pair, 32, and the tag, 16.
    std::string out(secret.size() + crypto_box_SEALBYTES, '\0');
    crypto_box_seal(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(secret.data()),
                    secret.size(), xpk);
    return hex(out);
}

std::optional<std::string> open_sealed(std::string_view secret_key, std::string_view box) {
    if (!ready() || secret_key.size() != crypto_sign_SECRETKEYBYTES) return std::nullopt;
    const auto raw = unhex(box);
    if (!raw || raw->size() < crypto_box_SEALBYTES) return std::nullopt;
    unsigned char xpk[crypto_box_PUBLICKEYBYTES], xsk[crypto_box_SECRETKEYBYTES];
    // Opening needs the recipient's public key as well, because the box's nonce is derived from
    // both public keys. Taking it from the secret key spares the caller a second argument.
    const std::string pk = public_half(secret_key);
    if (crypto_sign_ed25519_pk_to_curve25519(xpk, reinterpret_cast<const unsigned char*>(pk.data())) != 0 ||
        crypto_sign_ed25519_sk_to_curve25519(xsk, reinterpret_cast<const unsigned char*>(secret_key.data())) != 0)
        return std::nullopt;
    std::string out(raw->size() - crypto_box_SEALBYTES, '\0');
    const bool ok = crypto_box_seal_open(reinterpret_cast<unsigned char*>(out.data()),
                                         reinterpret_cast<const unsigned char*>(raw->data()), raw->size(), xpk, xsk) == 0;
    sodium_memzero(xsk, sizeof xsk);
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace secrets
