// Sealing, key files and keyed hashes: values sealed by earlier versions still open, a key file
// is never half-written or replaced, and nothing opens under the wrong key.
#include "platform/secrets/secrets.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/rt/private_file.h"
#include "platform/zip/zip.h"

namespace fs = std::filesystem;

namespace {

// The key of the stored values below: bytes 3, 10, 17, ... (i * 7 + 3).
const std::string kKeyHex = "030a11181f262d343b424950575e656c737a81888f969da4abb2b9c0c7ced5dc";
// Stored by the earlier credential and mail code under that key.
const std::string kOldCard = "~pc1~axABgaDteb0DYLhsOe_iiFW7tkHsgPV-Bk37U6hvuewcWfIkMASCjTg0YoTP-CFPWxROgWOLH1Q";
// These values can't be regenerated by sealing again, since each seal draws a fresh nonce. Only
// the kept text shows that values already stored still open.
const std::string kOldMail = "~ml1~debx_2afSYwjcJYCPvcCOBaDClTbfi92JTWDZwfMeOZGAyxj4zqdNWhVZ1T-SYjJaQML";

// The same key as the hex constant, as 32 plain bytes: i = 0 gives 3 (03), i = 1 gives 10 (0a), i
// = 31 gives 220 (dc), the last pair of digits. No value passes 255, so the cast loses nothing.
std::string raw_key() {
    std::string raw;
    for (int i = 0; i < 32; ++i) raw += static_cast<char>(i * 7 + 3);
    return raw;
}

// Gives each test a folder of its own, named after the test, under the working directory. It is
// emptied before the test and not after, so the files of the last run stay behind until the next.
class Secrets : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(secrets::ready());
    }
    // A key file as a station keeps it: its owner's alone.
    void write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // written and the file closed before its permissions change.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        // Replaces the whole mode with 0600. With the 0644 a usual umask leaves, read_key_file
        // would answer Exposed and the tests of the contents would not get as far as the contents.
        fs::permissions(dir_ / name, fs::perms::owner_read | fs::perms::owner_write);
    }
    // Stream buffer iterators skip no white space, so a closing line break counts in the size. A
    // file that can't be opened reads as empty.
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    secrets::KeyFile load(const std::string& name, std::optional<secrets::Key>& key) {
        return secrets::read_key_file((dir_ / name).string(), key);
    }
    fs::path dir_;
};

TEST_F(Secrets, ValuesSealedByEarlierVersionsOpen) {
    // The credential key file held hex digits, the mail key file the 32 bytes themselves.
    write("hex.key", kKeyHex + "\n");
    // No line break here: the raw form is exactly 32 bytes.
    write("raw.key", raw_key());
    std::optional<secrets::Key> hex, raw;
    // Fatal checks, because the optionals are dereferenced below and would be empty after a
    // refusal.
    ASSERT_EQ(load("hex.key", hex), secrets::KeyFile::Ok);
    ASSERT_EQ(load("raw.key", raw), secrets::KeyFile::Ok);
    EXPECT_TRUE(*hex == *raw);
    EXPECT_EQ(secrets::open(*hex, "~pc1~", kOldCard), "4111111111111111");
    EXPECT_EQ(secrets::open(*raw, "~ml1~", kOldMail), "s3cret pass");
}

TEST_F(Secrets, KeyFilesThatAreNotKeysAreRefused) {
    // The lengths sit right beside the valid ones, 64 hex digits or 32 raw bytes: 63 and 65
    // digits, 31 bytes. The row of 64 x's has the right length, so only its characters can get it
    // refused.
    struct Case {
        const char* what;
        std::string bytes;
        secrets::KeyFile expected;
    } cases[] = {
        {"hex with blanks around", "  " + kKeyHex + "\r\n", secrets::KeyFile::Ok},
        {"empty", "", secrets::KeyFile::Damaged},
        {"one digit short", kKeyHex.substr(1) + "\n", secrets::KeyFile::Damaged},
        {"one digit more", kKeyHex + "0\n", secrets::KeyFile::Damaged},
        {"not hex", std::string(64, 'x'), secrets::KeyFile::Damaged},
        {"31 bytes", raw_key().substr(1), secrets::KeyFile::Damaged},
        {"two keys", kKeyHex + "\n" + kKeyHex + "\n", secrets::KeyFile::Damaged},
    };
    for (const auto& c : cases) {
        write("k", c.bytes);
        // A new optional each round, so a key left by an earlier row can't pass for this one's.
        std::optional<secrets::Key> key;
        EXPECT_EQ(load("k", key), c.expected) << c.what;
        // The key is filled in exactly when the answer is Ok; a caller may rely on either.
        EXPECT_EQ(key.has_value(), c.expected == secrets::KeyFile::Ok) << c.what;
    }
    std::optional<secrets::Key> key;
    // An absent file is told apart from a damaged one, and an absent folder counts as an absent
    // file.
    EXPECT_EQ(load("absent", key), secrets::KeyFile::Missing);
    EXPECT_EQ(load("no-folder/absent", key), secrets::KeyFile::Missing);
}

TEST_F(Secrets, AKeyFileIsPrivateAndNeverReplaced) {
    // Neither folder exists yet, so create_key_file has to make both on the way.
    const auto path = dir_ / "config" / "app" / "credentials.key";
    secrets::Key first = secrets::Key::random(), second = secrets::Key::random();
    // If the two keys were equal, the check below that the first one was kept would prove nothing.
    EXPECT_FALSE(first == second);
    ASSERT_EQ(secrets::create_key_file(path.string(), first), secrets::Created::Created);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(read(path).size(), 65u);  // 64 hex digits and a line break

    // A second creation must report Exists and leave the first key in place, since values sealed
    // under that key could not be opened with another.
    EXPECT_EQ(secrets::create_key_file(path.string(), second), secrets::Created::Exists);
    std::optional<secrets::Key> kept;
    ASSERT_EQ(secrets::read_key_file(path.string(), kept), secrets::KeyFile::Ok);
    EXPECT_TRUE(*kept == first);
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file left beside it";

    // A plain file in the folder's place makes creation fail even for root, whom a folder without
    // write permission would not stop.
    write("blocker", "a file where a folder should be");
    EXPECT_EQ(secrets::create_key_file((dir_ / "blocker" / "k.key").string(), first), secrets::Created::Failed);
}

TEST_F(Secrets, SealedValuesOpenOnlyWhole_UnderTheirKey_AndWithTheirPrefix) {
    secrets::Key key = secrets::Key::random(), other = secrets::Key::random();
    for (std::string plain : {std::string("4111111111111111"), std::string("ü€ £ «x»"), std::string()}) {
        std::string stored = secrets::seal(key, "~pc1~", plain);
        EXPECT_TRUE(secrets::is_sealed(stored, "~pc1~"));
        EXPECT_NE(stored, secrets::seal(key, "~pc1~", plain)) << "a fresh nonce each time";
        // The empty string is found at position 0 of any text, so this check would fail for it
        // without meaning anything.
        if (!plain.empty()) { EXPECT_EQ(stored.find(plain), std::string::npos); }
        EXPECT_EQ(secrets::open(key, "~pc1~", stored), plain);
        EXPECT_EQ(secrets::open(key, "~pc1~", stored + "  "), plain) << "padding of a fixed-width column";

        secrets::OpenFailure why;
        EXPECT_EQ(secrets::open(other, "~pc1~", stored, &why), std::nullopt);
        EXPECT_EQ(why, secrets::OpenFailure::WrongKey);
        // The key is right here, yet the answer is Damaged and not WrongKey: the prefix is judged
        // apart from the key.
        EXPECT_EQ(secrets::open(key, "~ml1~", stored, &why), std::nullopt) << "another use's prefix";
        EXPECT_EQ(why, secrets::OpenFailure::Damaged);
    }
    std::string stored = secrets::seal(key, "~pc1~", "737");
    std::string flipped = stored;
    // A becomes B and anything else becomes A, so the character really changes but stays within
    // the base64 alphabet. The text still decodes and fails only when it is opened, which looks
    // the same as a wrong key.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    // Apart from the flipped value, these fail on their form: one cut to its prefix and 15
    // characters, one that is not base64, and a plain value with no prefix, which is refused and
    // not handed back as it is.
    struct Bad {
        std::string stored;
        secrets::OpenFailure why;
    } bad[] = {{flipped, secrets::OpenFailure::WrongKey},
               {stored.substr(0, 20), secrets::OpenFailure::Damaged},
               {"~pc1~not*base64!", secrets::OpenFailure::Damaged},
               {"737", secrets::OpenFailure::Damaged}};
    for (const auto& b : bad) {
        // Starts at None, so the reason compared below must have been set by this very call.
        secrets::OpenFailure why = secrets::OpenFailure::None;
        EXPECT_EQ(secrets::open(key, "~pc1~", b.stored, &why), std::nullopt) << b.stored;
        EXPECT_EQ(why, b.why) << b.stored;
    }
}

TEST_F(Secrets, KeyedHashesDependOnKeyUseAndValue) {
    secrets::Key key = secrets::Key::random(), other = secrets::Key::random();
    std::string h = secrets::keyed_hash(key, "cardidx1", "4111");
    EXPECT_EQ(h.size(), 64u);
    EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Unlike a sealed value, a keyed hash comes out the same each time for the same key, use and
    // value, so two hashes can be compared without opening anything.
    EXPECT_EQ(h, secrets::keyed_hash(key, "cardidx1", "4111"));
    EXPECT_NE(h, secrets::keyed_hash(key, "cardidx1", "4112"));
    EXPECT_NE(h, secrets::keyed_hash(key, "otheruse", "4111"));
    EXPECT_NE(h, secrets::keyed_hash(other, "cardidx1", "4111"));

    std::string fp = key.fingerprint();
    EXPECT_EQ(fp.size(), 32u);
    // A copy of the key has the same fingerprint: it depends on the key's bytes, not on the
    // object.
    EXPECT_EQ(fp, secrets::Key(key).fingerprint());
    EXPECT_NE(fp, other.fingerprint());
    write("hex.key", kKeyHex);
    std::optional<secrets::Key> known;
    ASSERT_EQ(load("hex.key", known), secrets::KeyFile::Ok);
    // Searches the key's own digits for the fingerprint, which would be found if it were merely a
    // piece of the key.
    EXPECT_EQ(kKeyHex.find(known->fingerprint()), std::string::npos) << "the fingerprint is not the key";
}

// A key file that any other account may read or write is not used, whatever it holds, and the
// word names the file and the remedy; its owner's alone, it is read.
TEST_F(Secrets, KeyFilesOthersMayReadAreRefused) {
    write("key", kKeyHex + "\n");
    const std::string path = (dir_ / "key").string();
    // Each mode gives the group or the others at least one read or write bit; 0620 and 0602 give
    // write alone. The file holds a valid key throughout, so only the mode can cause the refusal.
    for (mode_t mode : {0644, 0640, 0604, 0660, 0606, 0620, 0602}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        std::optional<secrets::Key> key;
        EXPECT_EQ(secrets::read_key_file(path, key), secrets::KeyFile::Exposed) << std::oct << mode;
        EXPECT_FALSE(key.has_value());
        const std::string word = secrets::key_file_problem(path, secrets::KeyFile::Exposed);
        EXPECT_NE(word.find("chmod 600 " + path), std::string::npos) << word;
    }
    // Owner write is not required: a read-only 0400 key file is accepted too.
    for (mode_t mode : {0600, 0400}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        std::optional<secrets::Key> key;
        EXPECT_EQ(secrets::read_key_file(path, key), secrets::KeyFile::Ok) << std::oct << mode;
    }
}

// Files that hold secrets are never readable by everyone, whatever the umask, from the first
// byte: a new one, and one that was there with wider permissions (emptied only once narrowed).
TEST_F(Secrets, PrivateFilesAreTheOwnersOrTheFoldersGroupsAlone) {
    // With no umask the modes seen below are those the code itself asks for. A mask of 022 would
    // turn 0660 into 0640 and hide a file created too wide. The mask belongs to the whole process,
    // so it is put back at the end.
    const mode_t old = ::umask(0);
    struct Case {
        const char* name;
        rt::Readers who;
        mode_t expected;
    };
    for (const Case& c : {Case{"owner", rt::Readers::Owner, 0600}, Case{"group", rt::Readers::OwnerAndGroup, 0660}}) {
        for (bool existed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (existed ? " over an old file" : " new"));
            const std::string path = (dir_ / (std::string(c.name) + (existed ? ".old" : ".new"))).string();
            if (existed) {
                write(std::string(c.name) + ".old", "earlier content");
                // The helper leaves the file at 0600, so it has to be widened again to stand for
                // an old file open to everyone.
                ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
            }
            // The caller owns the descriptor and closes it; a negative value means refusal.
            int fd = rt::create_private_file(path, c.who);
            ASSERT_GE(fd, 0);
            struct stat st;
            ASSERT_EQ(::fstat(fd, &st), 0);
            EXPECT_EQ(st.st_mode & 0777, c.expected);
            // The 15 bytes of earlier content must be gone.
            EXPECT_EQ(st.st_size, 0);
            ::close(fd);
            ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
            // From 0644 the group case has to reach 0660, so make_private adds the missing group
            // write bit as well as taking away the others' read bit.
            EXPECT_TRUE(rt::make_private(path, c.who));
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, c.expected);
        }
    }
    ::umask(old);
    // A link in the file's place is not followed.
    fs::create_symlink(dir_ / "owner.new", dir_ / "link");
    // The target exists, left by the first round of the loop, so the refusal is due to the link
    // and not to a missing file.
    EXPECT_LT(rt::create_private_file((dir_ / "link").string(), rt::Readers::Owner), 0);
    EXPECT_FALSE(rt::make_private((dir_ / "link").string(), rt::Readers::Owner));
}

// Every archive carries the company's data and the password hashes: never readable by all.
TEST_F(Secrets, ArchivesAreNeverReadableByAll) {
    write("data.tps", "records");
    const mode_t old = ::umask(0);
    for (const char* name : {"a.zip", "empty.zip"}) {
        std::string error;
        std::vector<zipkit::Source> files;
        // The other archive gets no sources at all; it must still be written with success and pass
        // verification.
        if (std::string(name) == "a.zip") files.push_back({"data/data.tps", (dir_ / "data.tps").string()});
        ASSERT_EQ(zipkit::write_archive((dir_ / name).string(), files, 6, error), 0) << error;
        struct stat st;
        ASSERT_EQ(::stat((dir_ / name).c_str(), &st), 0);
        // Only the bits for others are tested; what the group may do is left open.
        EXPECT_EQ(st.st_mode & 007, 0u) << name;
        EXPECT_EQ(zipkit::verify_archive((dir_ / name).string(), error), 0) << error;
    }
    // Written over an earlier archive that was readable by all.
    ASSERT_EQ(::chmod((dir_ / "a.zip").c_str(), 0666), 0);
    std::string error;
    ASSERT_EQ(zipkit::write_archive((dir_ / "a.zip").string(), {{"data/data.tps", (dir_ / "data.tps").string()}}, 6, error), 0);
    struct stat st;
    ASSERT_EQ(::stat((dir_ / "a.zip").c_str(), &st), 0);
    // The old file had 6 in this place, so 0 shows that writing over it does not keep the earlier
    // mode.
    EXPECT_EQ(st.st_mode & 007, 0u);
    ::umask(old);
}

// What the public half lets through: only what its own secret half signed, unchanged.
TEST(Signing, OnlyTheSecretHalfMakesASignatureThePublicHalfAccepts) {
    const secrets::SigningPair a = secrets::signing_pair(), b = secrets::signing_pair();
    const std::string sig = secrets::sign(a.secret_key, "level 2");
    EXPECT_EQ(secrets::public_half(a.secret_key), a.public_key);
    EXPECT_TRUE(secrets::signature_valid(a.public_key, "level 2", sig));
    // Each outcome is computed as the list is built, and all must be false. The last row is true
    // only if signing with an empty key yields something, so an empty signature is the expected
    // answer.
    const std::vector<std::pair<const char*, bool>> cases{
        {"another message", secrets::signature_valid(a.public_key, "level 3", sig)},
        {"another pair's signature", secrets::signature_valid(a.public_key, "level 2", secrets::sign(b.secret_key, "level 2"))},
        {"another public half", secrets::signature_valid(b.public_key, "level 2", sig)},
        {"a cut signature", secrets::signature_valid(a.public_key, "level 2", sig.substr(1))},
        {"no secret key", !secrets::sign("", "level 2").empty()},
    };
    for (const auto& [what, passed] : cases) EXPECT_FALSE(passed) << what;
}

// A secret sealed under a password opens with that password alone; one sealed to a pair opens
// with that pair's secret half alone; a box changed in any byte opens with neither.
TEST(Signing, SealedSecretsOpenOnlyForTheirHolder) {
    // The lowest cost libsodium accepts, which keeps the test quick. Opening is given no cost, so
    // it has to take it from the box.
    const unsigned long long ops = crypto_pwhash_OPSLIMIT_MIN;
    const size_t mem = crypto_pwhash_MEMLIMIT_MIN;
    const std::string box = secrets::seal_with_password("right password", "the secret", ops, mem);
    EXPECT_EQ(secrets::open_with_password("right password", box), "the secret");
    EXPECT_EQ(secrets::open_with_password("wrong password", box), std::nullopt);
    std::string changed = box;
    // Swaps the last character for a different digit, so the box keeps its length and its form and
    // only its content is wrong.
    changed.back() = changed.back() == '0' ? '1' : '0';
    EXPECT_EQ(secrets::open_with_password("right password", changed), std::nullopt);
    // A cost beyond what is ever written is refused before any work.
    EXPECT_EQ(secrets::open_with_password("right password", "pw1:99999999:1:" + box.substr(box.rfind(':') + 1)),
              std::nullopt);
    const secrets::SigningPair a = secrets::signing_pair(), b = secrets::signing_pair();
    // Sealing needs the public half alone; the secret half is used only to open.
    const std::string to_a = secrets::seal_to(a.public_key, "for a");
    EXPECT_EQ(secrets::open_sealed(a.secret_key, to_a), "for a");
    EXPECT_EQ(secrets::open_sealed(b.secret_key, to_a), std::nullopt);
    std::string cut = to_a;
    cut[10] = cut[10] == '0' ? '1' : '0';
    EXPECT_EQ(secrets::open_sealed(a.secret_key, cut), std::nullopt);
}

}  // namespace
