#pragma once
// The stage panel's frames. A request is STX, an operation letter, an area
// letter, six address digits (digit pairs in reverse order), two byte-count
// digits, the data of a write in lower-case hex, an 8-bit sum of the letters
// to the data as two upper-case digits, and ETX. A reply is ACK or NAK, the
// echoed letter, the data of a read in hex (low 16-bit word first), the sum
// and EOT. Only the standard library is used here.

#include <array>
#include <cstddef>
#include <cstdint>

namespace StagePanelFrame {

inline constexpr uint8_t STX = 0x02;
inline constexpr uint8_t ETX = 0x03;
inline constexpr uint8_t EOT = 0x04;
inline constexpr uint8_t ACK = 0x06;
inline constexpr uint8_t NAK = 0x15;

enum class Operation : char { Read = 'r', Write = 'w', And = 'n', Or = 'o' };
enum class Area : char { F = 'F', Z = 'Z' };

// The count has two hex digits; the address six.
inline constexpr int kMaxByteCount = 0xFF;
inline constexpr uint32_t kMinAddress = 0x10;
inline constexpr uint32_t kMaxAddress = 0xFFFFF;
inline constexpr int kWordBytes = 2;
inline constexpr int kLongBytes = 4;

struct Request
{
    Operation operation = Operation::Read;
    Area area = Area::F;
    uint32_t address = 0;
    int byteCount = 0;  // 2 (one 16-bit value) or 4 (one 32-bit value) for writes
    uint32_t value = 0; // data of a write
};

// Longest frame: a 32-bit write, 22 bytes.
struct Frame
{
    std::array<uint8_t, 24> bytes{};
    size_t length = 0;
};

// True when the request can be framed: six address digits, a byte count of
// 1 to 255 for a read, 2 or 4 for a write ("n" and "o" only with 2).
bool IsValid(const Request& request);

// The whole frame from STX to ETX; the request must be valid.
Frame BuildRequest(const Request& request);

// Encoding steps.
void PutAddress(uint32_t address, char out[6]);
void PutByteCount(int byteCount, char out[2]);
void EncodeWord(uint32_t value, char out[4]); // the low 16 bits
void EncodeLong(uint32_t value, char out[8]); // low word first
uint8_t Sum(const uint8_t* bytes, size_t count);
// Writes the sum of text[1..length) as two digits at text[length] and grows length.
void AppendChecksum(uint8_t* text, size_t& length);

// A reply is held from its first byte up to and including its EOT. True when
// it ends in EOT and the two digits before the EOT are the sum of the bytes
// from the letter to the last data digit, in upper case.
bool CheckReply(const uint8_t* reply, size_t length);

// The letters a reply may echo for this request.
bool IsAcceptedLetter(const Request& request, uint8_t letter);

// The data of a checked read reply: exactly count values of 16 or 32 bits
// (32-bit values with their low word first); false when the reply carries
// another number of digits or a character that is not a hex digit.
bool DecodeWords(const uint8_t* reply, size_t length, int32_t* out, int count);
bool DecodeLongs(const uint8_t* reply, size_t length, int32_t* out, int count);

} // namespace StagePanelFrame
