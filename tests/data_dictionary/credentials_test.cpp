// Payment credentials: sealed at rest, plain to the code, older plain values still readable,
// altered values refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>

#include <set>

#include "platform/secrets/secrets.h"
#include "scratch.h"

namespace {

namespace cred = data::credentials;

const std::string kCard = "4111111111111111";
const std::string kAccount = "DE893704004405320130";  // as wide as the field

// Lets a test store or read the stored form itself, as an earlier version (or an attacker) would.
void use_codec(bool sealing) {
    using Text = std::optional<std::string>;
    if (sealing)
        rt::file::set_codec({cred::try_seal, cred::try_open, cred::index});
    else
        rt::file::set_codec({[](std::string_view p) -> Text { return std::string(p); },
                             [](std::string_view s) -> Text { return std::string(s); },
                             [](std::string_view p) -> Text { return std::string(p); }});
}

// Writes a fresh key file of its own, as another installation would have.
bool secrets_key_file(const std::filesystem::path& path) {
    return secrets::create_key_file(path.string(), secrets::Key::random()) == secrets::Created::Created;
}

class Credentials : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        cred::install();  // before use_codec() can replace it
    }
    void TearDown() override {
        use_codec(true);
        ScratchTest::TearDown();
        cred::set_data_folder("");
    }
    // How many reports name this text.
    size_t reports_naming(const std::string& text) const {
        size_t n = 0;
        for (const auto& r : reports_) n += r.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(Credentials, SealedValuesOpenToThePlainValue) {
    for (std::string plain : {kCard, std::string("12/29"), std::string("737"), std::string("ü€ £ «x»")}) {
        std::string stored = cred::seal(plain);
        EXPECT_TRUE(cred::is_sealed(stored));
        EXPECT_EQ(stored.find(plain), std::string::npos);
        EXPECT_NE(stored, cred::seal(plain)) << "a fresh nonce each time";
        EXPECT_EQ(cred::open(stored), plain);
        EXPECT_EQ(cred::open(stored + "   "), plain) << "blank padding of a column";
    }
    EXPECT_EQ(cred::seal(""), "");
    EXPECT_EQ(cred::open(""), "");
    EXPECT_EQ(cred::failures(), 0u);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(Credentials, PlainValuesOfEarlierVersionsReadAsTheyAre) {
    EXPECT_EQ(cred::open(kCard), kCard);
    EXPECT_EQ(cred::open("12/29"), "12/29");
    EXPECT_FALSE(cred::is_sealed(kCard));
    EXPECT_EQ(cred::failures(), 0u);
}

TEST_F(Credentials, AlteredOrForeignValuesReadAsEmptyAndAreReported) {
    std::string stored = cred::seal(kCard);
    std::string flipped = stored;
    char& c = flipped[flipped.size() / 2];
    c = c == 'A' ? 'B' : 'A';
    std::string cut = stored.substr(0, stored.size() - 4);
    std::string garbage = std::string(cred::kPrefix) + "not*base64!";

    for (const std::string& bad : {flipped, cut, garbage}) {
        unsigned long before = cred::failures();
        EXPECT_EQ(cred::open(bad), "");
        EXPECT_EQ(cred::failures(), before + 1);
    }
    // a damaged value and an altered one; the repeated kind is not shown twice
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_NE(reports_[0], reports_[1]);
    for (const auto& r : reports_) EXPECT_EQ(r.find(kCard), std::string::npos);

    // sealed under the key of another station's data folder
    cred::set_key_file((dir_ / "other" / "credentials.key").string());
    EXPECT_EQ(cred::open(stored), "");  // that key file does not exist: nothing is created on read
    EXPECT_FALSE(std::filesystem::exists(dir_ / "other" / "credentials.key"));
    cred::set_data_folder((dir_ / "other" / "data").string());
    std::string foreign = cred::seal(kCard);
    ASSERT_TRUE(cred::is_sealed(foreign));
    cred::set_data_folder("");
    cred::set_key_file((dir_ / "config" / "credentials.key").string());
    EXPECT_EQ(cred::open(foreign), "");
    EXPECT_EQ(cred::open(stored), kCard);
}

TEST_F(Credentials, TheKeyLivesInAPrivateFileOutsideTheCode) {
    const auto key_path = dir_ / "config" / "credentials.key";
    EXPECT_FALSE(std::filesystem::exists(key_path));
    std::string stored = cred::seal(kCard);
    ASSERT_TRUE(std::filesystem::exists(key_path));
    struct stat st {};
    ASSERT_EQ(::stat(key_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string key_text = disk_bytes(key_path);
    EXPECT_EQ(key_text.size(), 65u);  // 64 hex digits and a newline

    // a second key file gives other sealed values: the key is the file's, not the program's
    const auto second = dir_ / "second.key";
    std::filesystem::copy_file(key_path, second);
    cred::set_key_file(second.string());
    EXPECT_EQ(cred::open(stored), kCard);
    const auto third = dir_ / "third.key";
    {
        std::ofstream out(third);
        out << std::string(64, '7') << "\n";
    }
    cred::set_key_file(third.string());
    EXPECT_EQ(cred::open(stored), "");

    // the default path comes from the environment, outside the data folder
    cred::set_key_file("");
    ::setenv("APP_CREDENTIALS_KEY_FILE", (dir_ / "env.key").c_str(), 1);
    EXPECT_EQ(cred::key_file(), (dir_ / "env.key").string());
    ::unsetenv("APP_CREDENTIALS_KEY_FILE");
    ::setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
    EXPECT_EQ(cred::key_file(), (dir_ / "xdg" / "VazezivOzuzuduz" / "credentials.key").string());
}

TEST_F(Credentials, CustomerCardsAreSealedOnDiskAndPlainInTheBuffer) {
    OPEN(CUSTOMER);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    CUS = {};
    CUS.RECORDNO = 1;
    CUS.CustomerNo = "C1";
    CUS.CreditCardNo = kCard;
    CUS.CREDITCARDNO1 = "5500005555555559";
    CUS.CreditCardDate = "12/29";
    CUS.BankAccountNo = kAccount;
    CUS.VINNO = 737;
    CUS.VinNo1 = 4242;
    ADD(CUSTOMER);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    CUS = {};
    CUS.CustomerNo = "C1";
    GET(CUSTOMER, CUS_CustomerNo_Key);
    ASSERT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(CUS.CreditCardNo, kCard);
    EXPECT_EQ(CUS.CREDITCARDNO1, "5500005555555559");
    EXPECT_EQ(CUS.CreditCardDate, "12/29");
    EXPECT_EQ(CUS.BankAccountNo, kAccount);
    EXPECT_EQ(CUS.VINNO, 737);
    EXPECT_EQ(CUS.VinNo1, 4242);
    CLOSE(CUSTOMER);

    std::string bytes = disk_bytes("data/Customer.Tps");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(kCard), std::string::npos);
    EXPECT_EQ(bytes.find("5500005555555559"), std::string::npos);
    EXPECT_EQ(bytes.find(kAccount), std::string::npos);
    EXPECT_NE(bytes.find(cred::kPrefix), std::string::npos);
}

// The ledger's card keys must not carry the card number in the clear in their index.
TEST_F(Credentials, LedgerCardKeysHoldNoPlainNumbers) {
    OPEN(FINANCE);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    const std::string cards[] = {kCard, "4012888888881881", "4222222222222"};
    int n = 0;
    for (const auto& card : cards) {
        FIN = {};
        FIN.RECORDNO = ++n;
        FIN.CustomerNo = "C1";
        FIN.DisplayPaymentTerms = "Visa";
        FIN.Bank = "First Bank";
        FIN.CREDITCARDNO = card;
        FIN.CreditCardAuthorizeNo = "A" + std::to_string(n);
        FIN.CreditCardVinNo = 100 + n;
        ADD(FINANCE);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    }
    // every row is still listed, with its plain number, through both keys
    for (Key key : {FIN_CreditCardTerms_Key, FIN_BankTerms_Key}) {
        std::set<std::string> seen;
        SET(key);
        for (NEXT(FINANCE); !ERRORCODE(); NEXT(FINANCE)) seen.insert(FIN.CREDITCARDNO);
        EXPECT_EQ(seen, (std::set<std::string>(std::begin(cards), std::end(cards)))) << key.label();
    }
    CLOSE(FINANCE);
    std::string bytes = disk_bytes("data/Finance.Tps");
    for (const auto& card : cards) EXPECT_EQ(bytes.find(card), std::string::npos) << card;
}

TEST_F(Credentials, PlainRowsOfEarlierVersionsReadAndAreSealedWhenSaved) {
    use_codec(false);  // as an earlier version stored it
    OPEN(VENFIN);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    VEF = {};
    VEF.RECORDNO = 1;
    VEF.CREDITCARDNO = kCard;
    ADD(VENFIN);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    CLOSE(VENFIN);
    ASSERT_NE(disk_bytes("data/Venfin.Tps").find(kCard), std::string::npos);

    use_codec(true);
    OPEN(VENFIN);
    VEF = {};
    VEF.RECORDNO = 1;
    GET(VENFIN, VEF_RecordNo_Key);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    EXPECT_EQ(VEF.CREDITCARDNO, kCard);
    VEF.AmountPaid = 5;
    PUT(VENFIN);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    CLOSE(VENFIN);

    use_codec(false);
    OPEN(VENFIN);
    VEF = {};
    VEF.RECORDNO = 1;
    GET(VENFIN, VEF_RecordNo_Key);
    EXPECT_TRUE(cred::is_sealed(VEF.CREDITCARDNO));
    CLOSE(VENFIN);
    EXPECT_EQ(disk_bytes("data/Venfin.Tps").find(kCard), std::string::npos) << "the old plain text is gone";
}

TEST_F(Credentials, AnAlteredStoredValueReadsAsEmpty) {
    OPEN(ACCOUNT);
    ACC = {};
    ACC.RECORDNO = 1;
    ACC.CreditCardNo = kCard;
    ACC.Description = "Paper";
    ADD(ACCOUNT);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    CLOSE(ACCOUNT);

    use_codec(false);
    OPEN(ACCOUNT);
    ACC = {};
    ACC.RECORDNO = 1;
    GET(ACCOUNT, ACC_RecordNo_Key);
    ASSERT_TRUE(cred::is_sealed(ACC.CreditCardNo));
    std::string& s = ACC.CreditCardNo;
    s[s.size() - 3] = s[s.size() - 3] == 'a' ? 'b' : 'a';
    PUT(ACCOUNT);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    CLOSE(ACCOUNT);

    use_codec(true);
    OPEN(ACCOUNT);
    ACC = {};
    ACC.RECORDNO = 1;
    unsigned long before = cred::failures();
    GET(ACCOUNT, ACC_RecordNo_Key);
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(ACC.CreditCardNo, "");
    EXPECT_EQ(ACC.Description, "Paper");
    EXPECT_EQ(cred::failures(), before + 1);
    EXPECT_FALSE(reports_.empty());
}

// Whether another process finds the write lock a save takes on the data file `name` (in the
// folder "data") held: the lock of one station as the other sees it.
bool write_lock_seen_elsewhere(const std::string& name) {
    std::filesystem::path file;
    for (const auto& e : std::filesystem::directory_iterator("data"))
        if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) file = e.path();
    if (file.empty()) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0x40000001;  // SQLite's reserved byte: a writer holds it
        fl.l_len = 1;
        const bool held = fd >= 0 && ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first seal asks the folder whether it holds sealed values already, reading its files. Inside
// a save that look must leave the save's locks on them, or the other station writes under it and
// both then wait for each other at their commits.
TEST_F(Credentials, TheFirstSealInsideASaveLeavesTheSavesLocksHeld) {
    OPEN(CUSTOMER);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    rt::file::LOGOUT(1, {&CUSTOMER});
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    ASSERT_TRUE(write_lock_seen_elsewhere("Customer.Tps"));
    CUS = {};
    CUS.RECORDNO = 1;
    CUS.CustomerNo = "C1";
    CUS.CreditCardNo = kCard;
    ADD(CUSTOMER);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    ASSERT_TRUE(std::filesystem::exists(dir_ / "config" / "credentials.key")) << "the seal made the folder's key";
    EXPECT_TRUE(write_lock_seen_elsewhere("Customer.Tps"));
    rt::file::COMMIT();
    EXPECT_EQ(ERRORCODE(), 0) << rt::ERROR();
    CLOSE(CUSTOMER);
    EXPECT_FALSE(write_lock_seen_elsewhere("Customer.Tps"));
}

// Stations that share a data folder must share its key: one without it (or with another one)
// reads blanks, seals nothing, never makes a key of its own, and is told once where the key
// file belongs.
class SharedFolder : public Credentials {
protected:
    void SetUp() override {
        Credentials::SetUp();
        OPEN(CUSTOMER);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        CUS = {};
        CUS.RECORDNO = 1;
        CUS.CustomerNo = "C1";
        CUS.City = "Lyon";
        CUS.CreditCardNo = kCard;
        CUS.BankAccountNo = kAccount;
        ADD(CUSTOMER);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        CLOSE(CUSTOMER);
        stored_card_ = stored_form();
        ASSERT_TRUE(cred::is_sealed(stored_card_));
        marker_ = disk_bytes("data/" + std::string(cred::kMarkerName));
    }
    // C1's card number as it lies in the file.
    std::string stored_form() {
        use_codec(false);
        OPEN(CUSTOMER);
        CUS = {};
        CUS.CustomerNo = "C1";
        GET(CUSTOMER, CUS_CustomerNo_Key);
        std::string stored = CUS.CreditCardNo;
        CLOSE(CUSTOMER);
        use_codec(true);
        return stored;
    }
    void read_c1() {
        OPEN(CUSTOMER);
        CUS = {};
        CUS.CustomerNo = "C1";
        GET(CUSTOMER, CUS_CustomerNo_Key);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        CLOSE(CUSTOMER);
    }
    std::filesystem::path own_key() const { return dir_ / "config" / "credentials.key"; }
    std::string stored_card_, marker_;
};

TEST_F(SharedFolder, TheFirstSealMakesTheKeyAndMarksTheFolderWithItsFingerprintOnly) {
    ASSERT_TRUE(std::filesystem::exists(own_key()));
    ASSERT_EQ(marker_.size(), 33u) << marker_;  // 32 hex digits and a line break
    std::string key_text = disk_bytes(own_key());
    EXPECT_EQ(key_text.find(marker_.substr(0, 32)), std::string::npos);
    EXPECT_EQ(marker_.find(key_text.substr(0, 16)), std::string::npos);
}

TEST_F(SharedFolder, AStationWithoutTheKeyReadsBlanksSealsNothingAndMakesNoKey) {
    const auto absent = dir_ / "station2" / "credentials.key";
    cred::set_key_file(absent.string());
    reports_.clear();
    read_c1();
    EXPECT_EQ(CUS.City, "Lyon");
    EXPECT_EQ(CUS.CreditCardNo, "");
    EXPECT_EQ(CUS.BankAccountNo, "");
    // The codec tells "cannot" apart from "blank", so a save can leave the stored values alone.
    EXPECT_EQ(cred::try_open(stored_card_), std::nullopt);
    EXPECT_EQ(cred::try_seal("5500005555555559"), std::nullopt);
    EXPECT_EQ(cred::try_seal(kCard), std::nullopt);
    EXPECT_EQ(cred::index(kCard), std::nullopt);
    EXPECT_EQ(cred::try_seal(""), std::string()) << "a blank needs no key";

    EXPECT_FALSE(std::filesystem::exists(absent.parent_path())) << "no second key";
    EXPECT_EQ(disk_bytes("data/" + std::string(cred::kMarkerName)), marker_);
    EXPECT_EQ(reports_.size(), 1u) << "told once";
    EXPECT_EQ(reports_naming(absent.string()), 1u);

    // The station that has the key still reads everything.
    cred::set_key_file(own_key().string());
    read_c1();
    EXPECT_EQ(CUS.CreditCardNo, kCard);
    EXPECT_EQ(CUS.BankAccountNo, kAccount);
    EXPECT_EQ(stored_form(), stored_card_);
}

TEST_F(SharedFolder, ASaveOnAStationWithoutTheKeyKeepsTheCardsItCouldNotRead) {
    cred::set_key_file((dir_ / "station2" / "credentials.key").string());
    OPEN(CUSTOMER);
    CUS = {};
    CUS.CustomerNo = "C1";
    GET(CUSTOMER, CUS_CustomerNo_Key);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    ASSERT_EQ(CUS.CreditCardNo, "");
    CUS.City = "Nantes";
    PUT(CUSTOMER);
    EXPECT_EQ(ERRORCODE(), 0) << rt::ERROR();
    // A card typed here cannot be sealed: refused, not stored in the clear nor dropped.
    CUS.CreditCardNo = "5500005555555559";
    PUT(CUSTOMER);
    EXPECT_EQ(ERRORCODE(), rt::err::AccessDenied);
    CLOSE(CUSTOMER);

    cred::set_key_file(own_key().string());
    read_c1();
    EXPECT_EQ(CUS.City, "Nantes");
    EXPECT_EQ(CUS.CreditCardNo, kCard);
    EXPECT_EQ(CUS.BankAccountNo, kAccount);
    EXPECT_EQ(stored_form(), stored_card_);
}

TEST_F(SharedFolder, AStationWithAnotherKeySealsNothingWithIt) {
    const auto other = dir_ / "station2" / "credentials.key";
    ASSERT_EQ(secrets_key_file(other), true);
    cred::set_key_file(other.string());
    reports_.clear();
    EXPECT_EQ(cred::try_seal(kCard), std::nullopt);
    EXPECT_EQ(cred::index(kCard), std::nullopt);
    EXPECT_EQ(cred::try_open(stored_card_), std::nullopt);
    EXPECT_EQ(disk_bytes("data/" + std::string(cred::kMarkerName)), marker_);
    EXPECT_EQ(reports_naming(other.string()), 1u);
    EXPECT_EQ(reports_naming(std::string(cred::kMarkerName)), 1u);
}

TEST_F(SharedFolder, AFolderSealedBeforeMarkersExistedIsRecognisedByItsValues) {
    std::filesystem::remove("data/" + std::string(cred::kMarkerName));
    // Without the key: the sealed values in the data file stop a new key.
    const auto absent = dir_ / "station2" / "credentials.key";
    cred::set_key_file(absent.string());
    EXPECT_EQ(cred::try_seal(kCard), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(absent));
    EXPECT_FALSE(std::filesystem::exists("data/" + std::string(cred::kMarkerName)));
    EXPECT_EQ(reports_naming(absent.string()), 1u);

    // With it: the folder is marked for that key at its next seal.
    cred::set_key_file(own_key().string());
    std::string sealed = cred::seal(kCard);
    EXPECT_EQ(cred::open(sealed), kCard);
    EXPECT_EQ(disk_bytes("data/" + std::string(cred::kMarkerName)), marker_);
}

TEST_F(SharedFolder, TheKeyProblemIsToldAtStartAndNotAgain) {
    EXPECT_EQ(cred::key_problem(), std::nullopt);
    const auto absent = dir_ / "station2" / "credentials.key";
    const auto other = dir_ / "station3" / "credentials.key";
    ASSERT_TRUE(secrets_key_file(other));
    for (const auto& key : {absent, other}) {
        cred::set_key_file(key.string());
        reports_.clear();
        auto problem = cred::key_problem();
        ASSERT_TRUE(problem) << key;
        EXPECT_NE(problem->find(key.string()), std::string::npos) << *problem;
        read_c1();
        EXPECT_EQ(cred::try_seal(kCard), std::nullopt);
        EXPECT_TRUE(reports_.empty()) << reports_[0];
    }
    // A new data folder has nothing to lose: no problem before its first key.
    cred::set_data_folder((dir_ / "new" / "data").string());
    EXPECT_EQ(cred::key_problem(), std::nullopt);
}

TEST_F(SharedFolder, IndexIsAKeyedHashOfTheCaseFoldedValue) {
    auto h = cred::index("ab12CD");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->size(), 64u);
    EXPECT_EQ(cred::index("AB12cd"), h);
    EXPECT_NE(cred::index("ab12ce"), h);
    EXPECT_NE(cred::index("ab12CD "), h);
    EXPECT_NE(cred::index("\xc3\x89"), cred::index("\xc3\xa9")) << "only ASCII letters fold";
    EXPECT_EQ(h->find("ab12"), std::string::npos);
    // Another key of another folder hashes differently.
    cred::set_key_file((dir_ / "elsewhere.key").string());
    cred::set_data_folder((dir_ / "elsewhere").string());
    EXPECT_NE(cred::index("ab12CD"), h);
}

}  // namespace
