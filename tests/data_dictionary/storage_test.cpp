// The declarations through the storage engine: every file is created, keeps every field, and its
// keys follow the rules of their attributes.

#include "data/dictionary/totals.h"
#include "scratch.h"

namespace {

// A distinct value for every field, as wide as the field allows.
void fill(const FileDecl& d, void* record, int seed) {
    const auto& fields = *d.fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDecl& f = fields[i];
        void* at = f.address(record);
        // Fields get consecutive numbers: with seed 7 the first is 7, the second 8. Two fields
        // mixed up on the way to disk would therefore show as a mismatch.
        int n = static_cast<int>(i) + seed;
        switch (f.type) {
            // The result stays within 1 to 250, so it fits a byte and is not zero: 7 gives 8, 249
            // gives 250, and 250 wraps to 1.
            case FieldType::Byte: *static_cast<uint8_t*>(at) = static_cast<uint8_t>(n % 250 + 1); break;
            // Negative on purpose, so the sign has to survive too: 7 gives -8.
            case FieldType::Short: *static_cast<int16_t*>(at) = static_cast<int16_t>(-n - 1); break;
            // Too big for 16 bits, so a Long cut short would be noticed: 7 gives 700022.
            case FieldType::Long: *static_cast<int32_t*>(at) = n * 100003 + 1; break;
            // A quarter has an exact binary form, so the value itself brings no rounding into the
            // comparison.
            case FieldType::Real: *static_cast<double*>(at) = n + 0.25; break;
            case FieldType::String:
            case FieldType::CString: {
                // A CString gets one character less than its declared width, which leaves room for
                // the terminator.
                int room = f.type == FieldType::CString ? f.width - 1 : f.width;
                // Padding by the whole width guarantees enough text to cut. For a String of width
                // 10 and n = 7, "v7" plus ten x is cut to "v7xxxxxxxx"; a String of width 1 keeps
                // just "v", whatever n is.
                std::string text = "v" + std::to_string(n) + std::string(static_cast<size_t>(f.width), 'x');
                text.resize(static_cast<size_t>(room));
                *static_cast<std::string*>(at) = text;
                break;
            }
        }
    }
}

// Compares two record buffers through the field declarations and names the field that differs. It
// uses EXPECT, so one run reports every mismatch. The const_casts are there because address() is
// called on a mutable pointer; nothing is written.
void expect_same(const FileDecl& d, const void* want, const void* got) {
    for (const auto& f : *d.fields) {
        auto* w = f.address(const_cast<void*>(want));
        auto* g = f.address(const_cast<void*>(got));
        switch (f.type) {
            case FieldType::Byte: EXPECT_EQ(*static_cast<uint8_t*>(w), *static_cast<uint8_t*>(g)) << f.name; break;
            case FieldType::Short: EXPECT_EQ(*static_cast<int16_t*>(w), *static_cast<int16_t*>(g)) << f.name; break;
            case FieldType::Long: EXPECT_EQ(*static_cast<int32_t*>(w), *static_cast<int32_t*>(g)) << f.name; break;
            case FieldType::Real: EXPECT_DOUBLE_EQ(*static_cast<double*>(w), *static_cast<double*>(g)) << f.name; break;
            case FieldType::String:
            case FieldType::CString:
                EXPECT_EQ(*static_cast<std::string*>(w), *static_cast<std::string*>(g)) << f.name;
                break;
        }
    }
}

class Storage : public ScratchTest {};

// Takes each declared file through a full round trip: create, add one record, close, reopen, read
// back, and look at the raw bytes.
TEST_F(Storage, EveryFileIsCreatedAndKeepsEveryField) {
    for (const auto& e : data::all_files()) {
        const FileDecl& d = *e.decl;
        SCOPED_TRACE(d.label);
        File& file = e.file();
        // The scratch folder starts out empty, so the file can't be there yet and the OPEN below
        // has to create it.
        EXPECT_FALSE(EXISTS(file));
        OPEN(file);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        EXPECT_TRUE(EXISTS(file));

        // The expected values live in a buffer of their own, because the file's buffer is cleared
        // and read into again further down.
        void* want = d.new_record();
        fill(d, want, 7);
        d.copy_record(e.record(), want);
        ADD(file);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        EXPECT_EQ(RECORDS(file), 1);

        CLOSE(file);
        // With the buffer blanked, the comparison below can pass only on values that NEXT brought
        // back from the file.
        d.clear_record(e.record());
        OPEN(file);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        // SET without a key starts at the beginning of the file, so NEXT must deliver the single
        // record.
        SET(file);
        NEXT(file);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        expect_same(d, want, e.record());
        CLOSE(file);
        // credentials are sealed on disk without anyone asking for it
        std::string bytes = disk_bytes(file.disk_path());
        // Each protected String was filled to its full width above, and that exact text must not
        // turn up anywhere in the file's bytes.
        for (const auto& name : d.protected_fields) {
            const FieldDecl* f = data::find_field(d, name);
            ASSERT_NE(f, nullptr) << name;
            if (f->type == FieldType::String) {
                EXPECT_EQ(bytes.find(*static_cast<std::string*>(f->address(want))), std::string::npos) << name;
            }
        }
        // This buffer came from new_record, so the same declaration has to release it.
        d.delete_record(want);
    }
    // These paths are relative to the scratch folder, which SetUp made the current one.
    EXPECT_TRUE(std::filesystem::exists("TEMPFILE"));
    EXPECT_TRUE(std::filesystem::exists("letters/Merge.Txt"));
    EXPECT_TRUE(std::filesystem::exists("data/Customer.Tps"));
}

// A blank number stays out of the number key but its record is still stored and listed by name, so
// several customers may lack a number.
TEST_F(Storage, BlankCustomerNumberIsOnlyInTheNameKeys) {
    OPEN(CUSTOMER);
    CUS = {};
    CUS.RECORDNO = 1;
    CUS.LName = "Archer";
    ADD(CUSTOMER);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    CUS = {};
    CUS.RECORDNO = 2;
    CUS.CustomerNo = "C2";
    CUS.LName = "Baker";
    ADD(CUSTOMER);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    CUS = {};
    CUS.RECORDNO = 3;  // a second blank number: the unique key holds neither
    ADD(CUSTOMER);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();

    // Three records are stored. Only C2 has a number, and only Archer and Baker have a name, hence
    // 1 and 2.
    EXPECT_EQ(RECORDS(CUS_CustomerNo_Key), 1);
    EXPECT_EQ(RECORDS(CUS_CustomerName_Key), 2);
    // Walking the number key gives C2 and then the end; the blank records don't appear.
    SET(CUS_CustomerNo_Key);
    NEXT(CUSTOMER);
    EXPECT_EQ(CUS.CustomerNo, "C2");
    NEXT(CUSTOMER);
    EXPECT_EQ(ERRORCODE(), rt::err::RecordNotAvailable);

    // GET takes the key value from the buffer, so everything but the name is blanked first. Record
    // number 1 then shows that the record was really read.
    CUS = {};
    CUS.LName = "Archer";
    GET(CUSTOMER, CUS_CustomerName_Key);
    EXPECT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(CUS.RECORDNO, 1);
}

TEST_F(Storage, LowerCaseFindsMixedCase) {
    OPEN(CUSTOMER);
    const char* names[][2] = {{"C100", "McDonald"}, {"C200", "Zimmer"}};
    int n = 0;
    for (auto& [no, name] : names) {
        CUS = {};
        CUS.RECORDNO = ++n;
        CUS.CustomerNo = no;
        CUS.LName = name;
        ADD(CUSTOMER);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    }
    CUS = {};
    CUS.LName = "mcdonald";
    // Starts at the key value held in the buffer, so the NEXT that follows reads the first match
    // for "mcdonald".
    SET(CUS_CustomerName_Key, CUS_CustomerName_Key);
    NEXT(CUSTOMER);
    ASSERT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(CUS.LName, "McDonald");

    CUS = {};
    CUS.CustomerNo = "c200";
    GET(CUSTOMER, CUS_CustomerNo_Key);
    ASSERT_EQ(ERRORCODE(), 0);
    EXPECT_EQ(CUS.LName, "Zimmer");
    // and a unique key refuses a value that differs only in case
    CUS = {};
    // Records 1 and 2 exist, so 9 is free and the refusal must come from the customer number.
    CUS.RECORDNO = 9;
    CUS.CustomerNo = "c100";
    ADD(CUSTOMER);
    EXPECT_EQ(ERRORCODE(), rt::err::DuplicateKey);
}

// Unique OPT keys: any number of blank/zero values, but each non-blank value once.
TEST_F(Storage, UniqueOptKeysAcceptBlanksAndRefuseRepeats) {
    struct Case {
        const char* key;
        const char* field;
        const char* value;
        std::vector<const char*> numbered;  // fields that get the record's own number
    };
    // The numbered fields differ in each record, so a repeat can come only from the field under
    // test. In the first case record 3 gets RECORDNO 3, InvoiceNo 3 and the tracking number.
    const Case cases[] = {
        {"INV:ShippingTrackingNo_Key", "SHIPPINGTRACKINGNO", "1Z999AA1", {"RECORDNO", "InvoiceNo"}},
        {"PUR:ShippingTrackingNo_Key", "SHIPPINGTRACKINGNO", "1Z999AA1", {"RECORDNO", "POrderNo"}},
        {"PUR:InvoiceNo_Key", "InvoiceNo", "42", {"RECORDNO", "POrderNo"}},
        {"CHE:CheckNo_Key", "CheckNo", "1001", {"RECORDNO"}},
        {"MEM:DefaultMemo_Key", "DEFAULTMEMO", "1", {"RECORDNO"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto key = data::find_key(c.key);
        ASSERT_TRUE(key);
        const data::FileEntry* e = data::find_file(key->file->label);
        File& file = e->file();
        OPEN(file);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        EMPTY(file);  // cases may share a file
        // Builds a record from blank, gives it its own number and tries to add it. A null value
        // leaves the tested field blank.
        auto add = [&](int n, const char* value) {
            key->file->clear_record(e->record());
            for (const char* f : c.numbered) set_field(*key->file, e->record(), f, std::to_string(n));
            if (value) set_field(*key->file, e->record(), c.field, value);
            ADD(file);
            return ERRORCODE();
        };
        EXPECT_EQ(add(1, nullptr), 0) << rt::ERROR();
        EXPECT_EQ(add(2, nullptr), 0) << rt::ERROR();
        EXPECT_EQ(add(3, c.value), 0) << rt::ERROR();
        // Record 4 has a new number but repeats the value of record 3, so it is refused. That
        // leaves three records in the file and one entry in the key.
        EXPECT_EQ(add(4, c.value), rt::err::DuplicateKey);
        EXPECT_EQ(file.duplicate_key_label(), c.key);
        EXPECT_EQ(RECORDS(file), 3);
        EXPECT_EQ(RECORDS(*key), 1);
        CLOSE(file);
    }
}

// The keys that are not OPT list a record whose components are all blank or zero.
TEST_F(Storage, NotOptKeysListBlankRecords) {
    struct Case {
        Key full;   // not OPT
        Key other;  // an OPT key over blank fields of the same record
    };
    const Case cases[] = {
        {FIN_YearCustomerNo_Key, FIN_CustomerNo_Key},
        {VEF_YearVendor_Key, VEF_Vendor_Key},
        {TS_TblKey, TS_UsrTblKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full.label());
        const data::FileEntry* e = data::find_file(c.full.file->label);
        File& file = e->file();
        OPEN(file);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        c.full.file->clear_record(e->record());
        // Set only where the declaration has this field; otherwise the record stays entirely
        // blank.
        if (data::find_field(*c.full.file, "RECORDNO")) set_field(*c.full.file, e->record(), "RECORDNO", "1");
        ADD(file);
        ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
        // The same blank record counts once in the full key and not at all in the OPT key.
        EXPECT_EQ(RECORDS(c.full), 1);
        EXPECT_EQ(RECORDS(c.other), 0);
        c.full.file->clear_record(e->record());
        SET(c.full);
        NEXT(file);
        EXPECT_EQ(ERRORCODE(), 0);
        CLOSE(file);
    }
}

TEST_F(Storage, RunningTotalsGetEveryRecordAndKeepTheirValues) {
    OPEN(TOTALINV);
    TOT = {};
    // One total exists with amounts before ensure_records runs, to show that it fills in what is
    // missing without resetting what is there.
    TOT.RECORDNO = totals::Quotes;
    TOT.TOTALDUE = 12.5;
    TOT.TOTALITEMS = 3;
    ADD(TOTALINV);
    ASSERT_EQ(ERRORCODE(), 0) << rt::ERROR();
    CLOSE(TOTALINV);

    ASSERT_TRUE(totals::ensure_records()) << rt::ERROR();
    // The file was closed before the call, so ensure_records must open it and close it again
    // itself. The second call must add nothing: the count below is still 22.
    EXPECT_FALSE(TOTALINV.is_open());
    ASSERT_TRUE(totals::ensure_records()) << rt::ERROR();

    OPEN(TOTALINV);
    EXPECT_EQ(RECORDS(TOTALINV), 22);
    std::vector<int> numbers;
    SET(TOT_RecordNo_Key);
    // The walk follows the record number key and stops at the first error code, so the front and
    // back of the list are the lowest and highest numbers.
    for (NEXT(TOTALINV); !ERRORCODE(); NEXT(TOTALINV)) {
        numbers.push_back(TOT.RECORDNO);
        if (TOT.RECORDNO == totals::Quotes) {
            EXPECT_EQ(TOT.TOTALDUE, 12.5);
            EXPECT_EQ(TOT.TOTALITEMS, 3);
        } else {
            EXPECT_EQ(TOT.TOTALDUE, 0);
            EXPECT_EQ(TOT.TOTALITEMS, 0);
        }
    }
    ASSERT_EQ(numbers.size(), 22u);
    EXPECT_EQ(numbers.front(), totals::Invoices);
    EXPECT_EQ(numbers.back(), totals::PurchaseOrdersWithInvoice);

    // an open file stays open, and the buffer is left as the caller had it
    TOT = {};
    // A marker that is not saved: it shows whether the call put the caller's buffer back.
    TOT.RECORDNO = 200;
    ASSERT_TRUE(totals::ensure_records());
    EXPECT_TRUE(TOTALINV.is_open());
    EXPECT_EQ(TOT.RECORDNO, 200);
}

}  // namespace
