// The memory buffer and its CRC.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "routines/utilclasses/buffer.h"

namespace {

// Exercises a memory block that tracks its size, the length of its data and a CRC. The tests fill,
// append to, clear, cut and resize the block, then compare its bytes with those three values.
// Contents are read by BUFFERSIZE and not up to the first NUL, because blocks may hold NULs; a
// block must exist before they are read this way.
std::string bytes(const VSBUFFERCLASS& b) { return std::string(b.GETBUFFER(), b.BUFFERSIZE); }

TEST(Buffer, CrcCheckValues) {
    struct Case {
        std::string text;
        uint32_t crc;
    } cases[] = {{"", 1}, {"abc", 0xCBA7F2E7}, {"123456789", 0x3A8639CB}};
    for (const auto& c : cases) EXPECT_EQ(VSBUFFERCLASS::GETCRC(c.text, int32_t(c.text.size())), c.crc) << c.text;
    // The length limits how much text is read: three characters of "abcdef" give the CRC of "abc".
    EXPECT_EQ(VSBUFFERCLASS::GETCRC("abcdef", 3), 0xCBA7F2E7u);
    EXPECT_EQ(VSBUFFERCLASS::GETCRC("ab", 99), VSBUFFERCLASS::GETCRC("ab", 2));  // never past the text

    VSBUFFERCLASS b;
    b.COPYSTRINGTOBUFFER("123456789");
    EXPECT_EQ(b.BUFFERCRC, 0x3A8639CBu);
    EXPECT_EQ(b.GETBUFFERCRC(), 0x3A8639CBu);
}

TEST(Buffer, EmptyAndZeroSizedBlocksRefuseEveryRange) {
    VSBUFFERCLASS b;
    EXPECT_EQ(b.GETBUFFER(), nullptr);
    EXPECT_EQ(b.GETBUFFERSECTION(1), "");
    // With no block the CRC is 0, unlike the CRC of an empty text, which is 1.
    EXPECT_EQ(b.GETBUFFERCRC(), 0u);
    ASSERT_TRUE(b.CREATEBUFFER(0));
    EXPECT_EQ(b.BUFFERSIZE, 0u);
    uint32_t first = 1;
    EXPECT_FALSE(b.SETSAFERANGE(first));
    EXPECT_EQ(b.GETBUFFERCRC(), 0u);
}

TEST(Buffer, CreatedBlockIsZeroFilledWithTwoNulsBehind) {
    VSBUFFERCLASS b;
    ASSERT_TRUE(b.CREATEBUFFER(4));
    EXPECT_EQ(bytes(b), std::string(4, '\0'));
    // Indexes 4 and 5 lie behind the four counted bytes; BUFFERSIZE does not include them.
    EXPECT_EQ(b.GETBUFFER()[4], '\0');
    EXPECT_EQ(b.GETBUFFER()[5], '\0');
    EXPECT_EQ(b.BUFFERCRC, VSBUFFERCLASS::GETCRC(std::string(4, '\0'), 4));
    EXPECT_EQ(b.BUFFERDATASIZE, 0u);
}

TEST(Buffer, SectionsAreClampedToTheBlock) {
    VSBUFFERCLASS b;
    b.COPYSTRINGTOBUFFER("0123456789");
    // Positions count from 1 and both ends are included. In ten bytes, 3 to 100 is cut to 3 to 10.
    // A start of 0, a start past the end or an end before the start gives an empty text.
    struct Case {
        uint32_t first;
        std::optional<uint32_t> last;
        std::string want;
    } cases[] = {{3, 100, "23456789"}, {11, 20, ""}, {4, std::nullopt, "3456789"},
                 {0, 5, ""},        {5, 4, ""},   {1, 1, "0"}};
    for (const auto& c : cases) EXPECT_EQ(b.GETBUFFERSECTION(c.first, c.last), c.want) << c.first;
    uint32_t first = 2, last = 50;
    EXPECT_TRUE(b.SETSAFERANGE(first, &last));
    EXPECT_EQ(last, 10u);
}

TEST(Buffer, ClearingLeavesTheDerivedValuesUntilAsked) {
    VSBUFFERCLASS b;
    b.COPYSTRINGTOBUFFER("abcdef");
    uint32_t crc = b.BUFFERCRC;
    // Clears from byte 5 to the end. The data length stays 6 until it is asked for again, and then
    // becomes 4, the position of the last byte that is not NUL.
    b.CLEARBUFFERSECTION(5);
    EXPECT_EQ(bytes(b), std::string("abcd\0\0", 6));
    EXPECT_EQ(b.BUFFERDATASIZE, 6u);
    EXPECT_EQ(b.BUFFERCRC, crc);
    b.SETBUFFERDATASIZE();
    b.SETBUFFERCRC();
    EXPECT_EQ(b.BUFFERDATASIZE, 4u);
    EXPECT_NE(b.BUFFERCRC, crc);
    b.CLEARBUFFER();
    b.SETBUFFERDATASIZE();
    EXPECT_EQ(b.BUFFERDATASIZE, 0u);
}

TEST(Buffer, CopyClipsAppendKeepsTrailingBlanks) {
    VSBUFFERCLASS b;
    b.COPYSTRINGTOBUFFER("abc   ");
    EXPECT_EQ(bytes(b), "abc");
    b.APPENDSTRINGTOBUFFER("de  ", 1);
    // The copy cut "abc   " to 3 bytes, but the append keeps the blanks of "de  ", so the length
    // is 3 + 4 = 7.
    EXPECT_EQ(bytes(b), "abcde  ");
    EXPECT_EQ(b.BUFFERDATASIZE, 7u);

    VSBUFFERCLASS empty;
    empty.APPENDSTRINGTOBUFFER("xy  ", 1);  // an empty object is filled, clipped
    EXPECT_EQ(bytes(empty), "xy");
}

TEST(Buffer, AppendAfterTheDataOrAfterTheBlock) {
    VSBUFFERCLASS b;
    ASSERT_TRUE(b.CREATEBUFFER(100));
    std::memset(b.GETBUFFER(), 'x', 20);
    b.SETBUFFERDATASIZE();
    b.APPENDSTRINGTOBUFFER("12345", 1);
    // Mode 1 appends after the data and drops the unused rest: 20 + 5 = 25, down from 100. Mode 2
    // below keeps the whole block and appends behind it: 100 + 5 = 105.
    EXPECT_EQ(b.BUFFERSIZE, 25u);
    EXPECT_EQ(b.GETBUFFERSECTION(21, 25), "12345");

    VSBUFFERCLASS c;
    ASSERT_TRUE(c.CREATEBUFFER(100));
    std::memset(c.GETBUFFER(), 'x', 20);
    c.SETBUFFERDATASIZE();
    c.APPENDSTRINGTOBUFFER("12345", 2);
    EXPECT_EQ(c.BUFFERSIZE, 105u);
    EXPECT_EQ(c.GETBUFFERSECTION(101, 105), "12345");
    EXPECT_EQ(c.BUFFERDATASIZE, 105u);
}

TEST(Buffer, AppendZeroTerminatedFillsTheRestWithBlanks) {
    VSBUFFERCLASS b;
    b.COPYSTRINGTOBUFFER("ab");
    // Six bytes: "xy" and four NULs. The NULs arrive as blanks, so 2 + 6 = 8 bytes result.
    char text[6] = "xy";
    b.APPENDTOBUFFER(std::string_view(text, sizeof text), 1);
    EXPECT_EQ(bytes(b), "abxy    ");
    EXPECT_EQ(b.BUFFERCRC, VSBUFFERCLASS::GETCRC("abxy    ", 8));
}

TEST(Buffer, SetBufferCopiesNulsToo) {
    VSBUFFERCLASS b;
    b.SETBUFFER("a\0b\0\0", 5);
    EXPECT_EQ(bytes(b), std::string("a\0b\0\0", 5));
    // A NUL between data bytes counts as data; only the two at the end are left out.
    EXPECT_EQ(b.BUFFERDATASIZE, 3u);
}

TEST(Buffer, ResizeKeepsTheContents) {
    VSBUFFERCLASS b;
    b.COPYSTRINGTOBUFFER("abcdef");
    // A refused shrink still returns true, so the result alone does not tell that the size
    // changed.
    EXPECT_TRUE(b.RESIZEBUFFER(3, false));  // may not shrink: unchanged
    EXPECT_EQ(bytes(b), "abcdef");
    EXPECT_TRUE(b.RESIZEBUFFER(8, false));
    EXPECT_EQ(bytes(b), std::string("abcdef\0\0", 8));
    EXPECT_EQ(b.BUFFERDATASIZE, 6u);
    EXPECT_TRUE(b.RESIZEBUFFER(3, true));
    EXPECT_EQ(bytes(b), "abc");
    EXPECT_EQ(b.BUFFERCRC, VSBUFFERCLASS::GETCRC("abc", 3));
}

TEST(Buffer, FailedAllocationsSaySoAndKeepTheOldBlock) {
    VSBUFFERCLASS b;
    b.COPYSTRINGTOBUFFER("keep me");
    auto saved = VSBUFFERCLASS::allocate;
    // Every allocation now fails. The allocator is static and shared by all buffers, so it is put
    // back before the final checks and before other tests run.
    VSBUFFERCLASS::allocate = [](size_t) { return std::unique_ptr<char[]>(); };
    EXPECT_FALSE(b.RESIZEBUFFER(100, true));
    b.APPENDSTRINGTOBUFFER("more", 1);
    VSBUFFERCLASS c;
    EXPECT_FALSE(c.CREATEBUFFER(10));
    VSBUFFERCLASS::allocate = saved;
    EXPECT_EQ(bytes(b), "keep me");
    EXPECT_EQ(b.BUFFERSIZE, 7u);
    EXPECT_EQ(c.GETBUFFER(), nullptr);
    EXPECT_EQ(c.BUFFERSIZE, 0u);
}

TEST(Buffer, SetBufferSizeCountsTheTwoTrailingNuls) {
    VSBUFFERCLASS b;
    b.COPYSTRINGTOBUFFER("abc");
    // Takes the size from the allocation itself: 3 bytes of text and the 2 NULs behind them make
    // 5. Without a block it is 0.
    b.SETBUFFERSIZE();
    EXPECT_EQ(b.BUFFERSIZE, 5u);
    b.DISPOSEBUFFER();
    b.SETBUFFERSIZE();
    EXPECT_EQ(b.BUFFERSIZE, 0u);
    EXPECT_EQ(b.BUFFERCRC, 0u);
}

}  // namespace
