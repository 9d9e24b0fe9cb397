/*
 * Builds request frames and checks and decodes replies as pure functions over caller-supplied
 * bytes, with no shared state. A request passes IsValid before BuildRequest, which joins the
 * encoding steps and closes the frame with a checksum and ETX. A reply goes through CheckReply
 * before its letter or data is looked at, since the decoders test only the length and the hex
 * digits and not the sum or the EOT.
 */
#include "StagePanel/Common/StagePanelFrame.h"

namespace StagePanelFrame {

namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

// Fills out from its last digit backwards, so higher digits that do not fit are dropped and short
// values get leading zeros. No terminator is written.
void PutHex(uint32_t value, int digits, const char* alphabet, char* out)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = alphabet[value & 0xF];
        value >>= 4;
    }
}

int HexDigit(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool ParseHex(const uint8_t* text, int digits, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

// Reply layout: byte 0 ACK or NAK, byte 1 the letter, data from byte 2, two
// checksum digits, EOT last.
constexpr size_t kReplyDataStart = 2;
constexpr size_t kReplyTrailer = 3; // checksum digits and EOT

bool DataOfLength(size_t length, size_t digits)
{
    // The first test keeps the unsigned subtraction from wrapping on a short reply. One word needs
    // exactly 9 bytes: 2 before the data, 4 digits and 3 after.
    return length >= kReplyDataStart + kReplyTrailer && length - kReplyDataStart - kReplyTrailer == digits;
}

} // namespace

bool IsValid(const Request& request)
{
    if (request.address < kMinAddress || request.address > kMaxAddress)
        return false;
    switch (request.operation) {
    case Operation::Read:
        return request.byteCount >= 1 && request.byteCount <= kMaxByteCount;
    case Operation::Write:
        return request.byteCount == kWordBytes || request.byteCount == kLongBytes;
    case Operation::And:
    case Operation::Or:
        return request.byteCount == kWordBytes;
    }
    return false;
}

void PutAddress(uint32_t address, char out[6])
{
    // Six digits a1..a6 travel as a5 a6 a3 a4 a1 a2.
    char digits[6];
    // Address 0x12345 gives the digits 012345 and travels as 452301.
    PutHex(address, 6, kUpperDigits, digits);
    out[0] = digits[4];
    out[1] = digits[5];
    out[2] = digits[2];
    out[3] = digits[3];
    out[4] = digits[0];
    out[5] = digits[1];
}

void PutByteCount(int byteCount, char out[2])
{
    PutHex(static_cast<uint32_t>(byteCount), 2, kUpperDigits, out);
}

void EncodeWord(uint32_t value, char out[4])
{
    PutHex(value & 0xFFFF, 4, kLowerDigits, out);
}

void EncodeLong(uint32_t value, char out[8])
{
    // 0x12345678 is sent as 56781234: the words are swapped, but the digits inside each word keep
    // their order.
    EncodeWord(value, out);
    EncodeWord(value >> 16, out + 4);
}

uint8_t Sum(const uint8_t* bytes, size_t count)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

void AppendChecksum(uint8_t* text, size_t& length)
{
    // The sum starts after the STX and must be taken before the digits are appended, because
    // length grows with each one.
    const uint8_t sum = Sum(text + 1, length - 1);
    text[length++] = static_cast<uint8_t>(kUpperDigits[sum >> 4]);
    text[length++] = static_cast<uint8_t>(kUpperDigits[sum & 0xF]);
}

Frame BuildRequest(const Request& request)
{
    Frame frame;
    uint8_t* text = frame.bytes.data();
    size_t length = 0;
    text[length++] = STX;
    text[length++] = static_cast<uint8_t>(request.operation);
    text[length++] = static_cast<uint8_t>(request.area);
    char digits[8];
    PutAddress(request.address, digits);
    for (int i = 0; i < 6; ++i)
        text[length++] = static_cast<uint8_t>(digits[i]);
    PutByteCount(request.byteCount, digits);
    text[length++] = static_cast<uint8_t>(digits[0]);
    text[length++] = static_cast<uint8_t>(digits[1]);
    if (request.operation != Operation::Read) {
        // IsValid admits only 2 or 4 bytes for a write, so anything but 4 is a word. A long write
        // fills 22 of the frame's 24 bytes, a word write 18 and a read 14.
        const int dataDigits = request.byteCount == kLongBytes ? 8 : 4;
        if (dataDigits == 8)
            EncodeLong(request.value, digits);
        else
            EncodeWord(request.value, digits);
        for (int i = 0; i < dataDigits; ++i)
            text[length++] = static_cast<uint8_t>(digits[i]);
    }
    AppendChecksum(text, length);
    text[length++] = ETX;
    frame.length = length;
    return frame;
}

bool CheckReply(const uint8_t* reply, size_t length)
{
    // The shortest reply is ACK, the letter, two digits and EOT.
    if (length < 5 || reply[length - 1] != EOT)
        return false;
    const size_t eot = length - 1;
    // A bare write reply is ACK, w, 7, 7, EOT: eot is 4, so one byte is summed, and w is 0x77. The
    // length test above keeps eot - 3 at 1 or more.
    const uint8_t sum = Sum(reply + 1, eot - 3);
    return reply[eot - 2] == static_cast<uint8_t>(kUpperDigits[sum >> 4])
        && reply[eot - 1] == static_cast<uint8_t>(kUpperDigits[sum & 0xF]);
}

bool IsAcceptedLetter(const Request& request, uint8_t letter)
{
    switch (request.operation) {
    case Operation::Read:
        return letter == 'r';
    case Operation::Write:
        // A word write to area Z accepts the same three letters as And and Or; other writes must
        // be answered with w.
        if (request.area == Area::Z && request.byteCount == kWordBytes)
            return letter == 'w' || letter == 'n' || letter == 'o';
        return letter == 'w';
    case Operation::And:
    case Operation::Or:
        return letter == 'w' || letter == 'n' || letter == 'o';
    }
    return false;
}

bool DecodeWords(const uint8_t* reply, size_t length, int32_t* out, int count)
{
    if (count < 1 || !DataOfLength(length, static_cast<size_t>(count) * 4))
        return false;
    const uint8_t* data = reply + kReplyDataStart;
    // Values decoded before a bad digit are already in out when this returns false, so the caller
    // must not use out after a failure.
    for (int i = 0; i < count; ++i) {
        uint32_t word = 0;
        if (!ParseHex(data + 4 * i, 4, word))
            return false;
        // Words are not sign-extended: ffff becomes 65535, not -1.
        out[i] = static_cast<int32_t>(word);
    }
    return true;
}

bool DecodeLongs(const uint8_t* reply, size_t length, int32_t* out, int count)
{
    if (count < 1 || !DataOfLength(length, static_cast<size_t>(count) * 8))
        return false;
    const uint8_t* data = reply + kReplyDataStart;
    for (int i = 0; i < count; ++i) {
        uint32_t low = 0;
        uint32_t high = 0;
        if (!ParseHex(data + 8 * i, 4, low) || !ParseHex(data + 8 * i + 4, 4, high))
            return false;
        // The digits fffeffff give low 0xfffe and high 0xffff, which join to -2, so longs do carry
        // their sign.
        out[i] = static_cast<int32_t>((high << 16) | low);
    }
    return true;
}

} // namespace StagePanelFrame
