// Numbers in comma-delimited text that a field cannot hold.
#include <fstream>

#include "tests/rt_file/fixture.h"

using namespace fixture;
using rt::ERRORCODE;

namespace {

#define WIDE_FIELDS(F) F(Small, Byte, 0) F(Mid, Short, 0) F(Count, Long, 0) F(Amount, Real, 0)
RT_RECORD(WideRecord, WIDE_FIELDS)

// Each line is refused with its line number, or read as written; never as another number.
TEST(StorageText, NumbersOutOfRangeAreRefusedWithTheirLine) {
    struct Case {
        const char* line;
        const char* refused;  // what FILEERROR names after "line N: "; nullptr: read
        WideRecord read;
    } cases[] = {
        {"255,-32768,-2147483648,1e300", nullptr, {255, -32768, -2147483647 - 1, 1e300}},
        {"0,32767,2147483647,-0.5", nullptr, {0, 32767, 2147483647, -0.5}},
        {"7.9,-3.9,12.99,0", nullptr, {7, -3, 12, 0}},  // a fraction into an integer is truncated
        {"300,0,0,0", "Small cannot hold 300", {}},
        {"-1,0,0,0", "Small cannot hold -1", {}},
        {"0,40000,0,0", "Mid cannot hold 40000", {}},
        {"0,0,3000000000,0", "Count cannot hold 3000000000", {}},
        {"0,0,-2147483649,0", "Count cannot hold -2147483649", {}},
        {"0,0,1e20,0", "Count cannot hold 1e20", {}},
        {"0,0,0,1e999", "Amount cannot hold 1e999", {}},
        {"0,0,0,1e-999", nullptr, {0, 0, 0, 0}},  // too small to tell from 0
    };
    std::string dir = test_dir();
    {
        std::ofstream out(dir + "/in.csv", std::ios::binary);
        out << "Small,Mid,Count,Amount\r\n";
        for (const auto& c : cases) out << c.line << "\r\n";
    }
    FileDecl d;
    d.label = "WIDE";
    d.path = dir + "/in.csv";
    d.driver = Driver::Basic;
    d.header_line = true;
    d.create = false;
    bind_record<WideRecord>(d);
    WideRecord r;
    File f(d, &r);
    OPEN(f, mode::ReadOnly | mode::DenyNone);
    ASSERT_EQ(ERRORCODE(), 0);
    const WideRecord marker{1, 2, 3, 4};
    int line = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        r = marker;
        NEXT(f);
        if (c.refused) {
            EXPECT_EQ(ERRORCODE(), rt::err::InvalidDataFile);
            EXPECT_EQ(rt::FILEERROR(), "line " + std::to_string(line) + ": " + c.refused);
            EXPECT_EQ(r, marker);  // the buffer is left as it was
        } else {
            ASSERT_EQ(ERRORCODE(), 0);
            EXPECT_EQ(r, c.read);
        }
        ++line;
    }
    NEXT(f);
    EXPECT_EQ(ERRORCODE(), rt::err::RecordNotAvailable);
}

}  // namespace
