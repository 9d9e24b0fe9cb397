/*
 * Checks the functions that build request frames and judge replies, without a port or a thread. A
 * request is validated first and then built into STX, text, checksum and ETX. A reply has its
 * checksum, its letter and its data judged by separate functions, and each is tested alone. The
 * digit tests cover the pieces a frame is put together from: address, byte count, words and longs.
 */
#include "StagePanel/Common/StagePanelFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace StagePanelFrame;

namespace {

// Takes only the first length bytes, the part of the buffer that the frame uses.
std::string Text(const Frame& frame)
{
    return std::string(frame.bytes.begin(), frame.bytes.begin() + static_cast<long>(frame.length));
}

Request Make(Operation operation, Area area, uint32_t address, int byteCount, uint32_t value = 0)
{
    Request request;
    request.operation = operation;
    request.area = area;
    request.address = address;
    request.byteCount = byteCount;
    request.value = value;
    return request;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool Check(const std::string& reply)
{
    const auto bytes = Bytes(reply);
    return CheckReply(bytes.data(), bytes.size());
}

} // namespace

// text includes the checksum digits, and length also counts STX and ETX: 12 characters of text
// give 14.
struct FrameCase
{
    Request request;
    std::string text; // between STX and ETX
    size_t length;
};

class RequestFrameTest : public testing::TestWithParam<FrameCase>
{
};

TEST_P(RequestFrameTest, FramesTheRequestByteForByte)
{
    const FrameCase& c = GetParam();
    ASSERT_TRUE(IsValid(c.request));
    const Frame frame = BuildRequest(c.request);
    EXPECT_EQ(Text(frame), "\x02" + c.text + "\x03");
    EXPECT_EQ(frame.length, c.length);
}

// The checksum is the low byte of the sum of the characters before it, without STX. For rF001A0004
// the sum is 0x24E, hence 4E. Data digits are summed as sent, in lower case, while the checksum is
// in upper case, as in ffdfEA. The text also names the test case, so it must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, RequestFrameTest,
    testing::Values(
        FrameCase{Make(Operation::Write, Area::Z, 1558, 2, 0x100), "wZ16060002010021", 18},
        FrameCase{Make(Operation::Write, Area::Z, 1348, 2, 1), "wZ44050002000121", 18},
        FrameCase{Make(Operation::Read, Area::F, 0x1A00, 4), "rF001A00044E", 14},
        FrameCase{Make(Operation::Write, Area::F, 0x1A00, 4, 0x00012345), "wF001A000423450001E2", 22},
        // The one-axis panel's words.
        FrameCase{Make(Operation::Write, Area::Z, 1362, 2, 0x100), "wZ52050002010020", 18},
        FrameCase{Make(Operation::Write, Area::Z, 1362, 2, 2), "wZ52050002000221", 18},
        FrameCase{Make(Operation::And, Area::Z, 1360, 2, 0xFFDF), "nZ50050002ffdfEA", 18},
        FrameCase{Make(Operation::Write, Area::Z, 1220, 2, 1), "wZC404000200012F", 18},
        FrameCase{Make(Operation::Read, Area::Z, 1342, 2), "rZ3E0500026B", 14},
        FrameCase{Make(Operation::Read, Area::F, 0x1B8C, 4), "rF8C1B00046A", 14}),
    [](const testing::TestParamInfo<FrameCase>& info) { return info.param.text; });

// 1558 is 0x000616, so its pairs 00, 06 and 16 go out as 160600. 0xFFFFF is 0F, FF, FF and gives
// FFFF0F.
TEST(StagePanelFrameTest, AddressDigitPairsTravelInReverseOrder)
{
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {1558, "160600"}, {0x2B000, "00B002"}, {0x1A00, "001A00"}, {0x10, "100000"}, {0xFFFFF, "FFFF0F"},
    };
    for (const auto& [address, digits] : cases) {
        char out[6];
        PutAddress(address, out);
        EXPECT_EQ(std::string(out, 6), digits) << address;
    }
}

TEST(StagePanelFrameTest, ByteCountIsTwoUpperCaseDigits)
{
    const std::vector<std::pair<int, std::string>> cases = {{2, "02"}, {4, "04"}, {10, "0A"}, {16, "10"}, {36, "24"}, {255, "FF"}};
    for (const auto& [count, digits] : cases) {
        char out[2];
        PutByteCount(count, out);
        EXPECT_EQ(std::string(out, 2), digits) << count;
    }
}

// Bits above the low sixteen are dropped without an error: 0x12345 gives 2345 and -2 gives fffe.
TEST(StagePanelFrameTest, WordsAreFourLowerCaseDigitsOfTheLowSixteenBits)
{
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {0x100, "0100"}, {0xEFFF, "efff"}, {0, "0000"},
        {0x12345, "2345"}, {static_cast<uint32_t>(-2), "fffe"}, {static_cast<uint32_t>(-1), "ffff"},
    };
    for (const auto& [value, digits] : cases) {
        char out[4];
        EncodeWord(value, out);
        EXPECT_EQ(std::string(out, 4), digits) << value;
    }
}

// 0x12345678 goes out as 5678 and then 1234; within each word the high digit still comes first.
TEST(StagePanelFrameTest, LongsTravelLowWordFirst)
{
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {0x00012345, "23450001"}, {static_cast<uint32_t>(-1), "ffffffff"}, {0x12345678, "56781234"}, {0, "00000000"},
    };
    for (const auto& [value, digits] : cases) {
        char out[8];
        EncodeLong(value, out);
        EXPECT_EQ(std::string(out, 8), digits) << value;
    }
}

// The address 0x0F is too low and 0x100000 too high. Reads of 0 and 256 bytes are refused, while
// 255, the most that two hex digits hold, passes although it is odd. A write of 8 bytes and an Or
// of 4 are refused as well.
TEST(StagePanelFrameTest, RequestsThatCannotBeFramedAreInvalid)
{
    EXPECT_FALSE(IsValid(Make(Operation::Read, Area::F, 0x0F, 4)));
    EXPECT_FALSE(IsValid(Make(Operation::Read, Area::F, 0x100000, 4)));
    EXPECT_FALSE(IsValid(Make(Operation::Read, Area::F, 0x1A00, 0)));
    EXPECT_FALSE(IsValid(Make(Operation::Read, Area::F, 0x1A00, 256)));
    EXPECT_FALSE(IsValid(Make(Operation::Write, Area::F, 0x1A00, 8)));
    EXPECT_FALSE(IsValid(Make(Operation::Or, Area::Z, 1586, 4)));
    EXPECT_TRUE(IsValid(Make(Operation::Read, Area::F, 0x1A00, 255)));
}

// The letter and the data are summed: r00FF adds up to 0x15E, so its digits are 5E, and a lone w
// is 0x77. An empty reply may come with a null pointer, so the length has to be judged before a
// byte is read.
TEST(StagePanelFrameTest, ReplyChecksumMustMatchInUpperCase)
{
    struct Case
    {
        std::string reply;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"\x06r00FF5E\x04", true},
        {"\x06r00FF5e\x04", false},   // lower-case digits
        {"\x06r00FF5F\x04", false},   // wrong sum
        {"\x06r00FF5E", false},       // no EOT
        {"\x06w77\x04", true},
        {"\x15w77\x04", true},        // the lead byte is not summed
        {"\x06\x04", false},          // too short to hold a letter and a sum
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check(c.reply), c.valid) << testing::PrintToString(c.reply);
}

// A read takes r but not w, and a long write takes w but not o. A word write and a word Or take w,
// n or o alike, so the letter need not match the operation that was sent.
TEST(StagePanelFrameTest, AcceptedLettersDependOnTheRequest)
{
    const Request read = Make(Operation::Read, Area::Z, 1498, 2);
    const Request fWrite = Make(Operation::Write, Area::F, 0x1A00, 4);
    const Request zLongWrite = Make(Operation::Write, Area::Z, 1568, 4);
    const Request zWordWrite = Make(Operation::Write, Area::Z, 1558, 2);
    const Request zWordOr = Make(Operation::Or, Area::Z, 1586, 2);
    EXPECT_TRUE(IsAcceptedLetter(read, 'r'));
    EXPECT_FALSE(IsAcceptedLetter(read, 'w'));
    EXPECT_TRUE(IsAcceptedLetter(fWrite, 'w'));
    EXPECT_FALSE(IsAcceptedLetter(fWrite, 'o'));
    EXPECT_TRUE(IsAcceptedLetter(zLongWrite, 'w'));
    EXPECT_FALSE(IsAcceptedLetter(zLongWrite, 'o'));
    for (char letter : {'w', 'n', 'o'}) {
        EXPECT_TRUE(IsAcceptedLetter(zWordWrite, static_cast<uint8_t>(letter)));
        EXPECT_TRUE(IsAcceptedLetter(zWordOr, static_cast<uint8_t>(letter)));
    }
    EXPECT_FALSE(IsAcceptedLetter(zWordWrite, 'r'));
}

// The decoders leave the checksum alone, so xx can stand in its place. Longs come low word first
// and are signed, FFFFFFFF giving -1, while words stay unsigned, FFFF giving 65535. Lower-case
// digits are accepted here, unlike in the checksum.
TEST(StagePanelFrameTest, DecodesWordsAndLongsOfTheExpectedLength)
{
    int32_t values[4] = {};
    auto reply = Bytes("\x06r00FF5E\x04");
    ASSERT_TRUE(DecodeWords(reply.data(), reply.size(), values, 1));
    EXPECT_EQ(values[0], 0xFF);

    reply = Bytes("\x06r56781234xx\x04");
    ASSERT_TRUE(DecodeLongs(reply.data(), reply.size(), values, 1));
    EXPECT_EQ(values[0], 0x12345678);

    reply = Bytes("\x06rFFFFFFFF1111000000000000xx\x04");
    ASSERT_TRUE(DecodeLongs(reply.data(), reply.size(), values, 3));
    EXPECT_EQ(values[0], -1);
    EXPECT_EQ(values[1], 0x1111);
    EXPECT_EQ(values[2], 0);

    reply = Bytes("\x06r0001FFFFabcdxx\x04");
    ASSERT_TRUE(DecodeWords(reply.data(), reply.size(), values, 3));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 0xFFFF);
    EXPECT_EQ(values[2], 0xABCD);
}

// The data must be exactly four digits for each word and eight for each long. values is filled
// with 7 once and checked at the end, so a write to its first element by one of the refused calls
// would show.
TEST(StagePanelFrameTest, RefusesDataOfTheWrongLengthOrWithNonHexCharacters)
{
    int32_t values[4] = {7, 7, 7, 7};
    const std::vector<std::pair<std::string, int>> words = {
        {"\x06rxx\x04", 1},           // no data at all
        {"\x06r00Fxx\x04", 1},        // three digits
        {"\x06r00FF00xx\x04", 1},     // six digits
        {"\x06r00FF0000xx\x04", 3},   // two words where three were asked for
        {"\x06r00G0xx\x04", 1},       // not a hex digit
    };
    for (const auto& [text, count] : words) {
        const auto reply = Bytes(text);
        EXPECT_FALSE(DecodeWords(reply.data(), reply.size(), values, count)) << testing::PrintToString(text);
    }
    const auto shortLong = Bytes("\x06r5678xx\x04");
    EXPECT_FALSE(DecodeLongs(shortLong.data(), shortLong.size(), values, 1));
    EXPECT_EQ(values[0], 7);
}
