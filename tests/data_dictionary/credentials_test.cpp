// Payment credentials: sealed at rest, plain to the code, older plain values still readable,
// altered values refused.
#include <sys/stat.h>

#include <set>

#include "scratch.h"

namespace {

namespace cred = data::credentials;

const std::string kCard = "4111111111111111";
const std::string kAccount = "DE893704004405320130";  // as wide as the field

// Lets a test store or read the stored form itself, as an earlier version (or an attacker) would.
void use_codec(bool sealing) {
    using Text = std::optional<std::string>;
    if (sealing)
        rt::file::set_codec(cred::codec());
    else
        rt::file::set_codec({[](std::string_view p) -> Text { return std::string(p); },
                             [](std::string_view s) -> Text { return std::string(s); },
                             [](std::string_view p) -> Text { return std::string(p); }});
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

    // sealed under another station's key
    cred::set_key_file((dir_ / "other" / "credentials.key").string());
    EXPECT_EQ(cred::open(stored), "");  // that key file does not exist: nothing is created on read
    EXPECT_FALSE(std::filesystem::exists(dir_ / "other" / "credentials.key"));
    std::string foreign = cred::seal(kCard);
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

}  // namespace
