// The ".czb" swap file coder: its byte layout, round trips of every kind of
// content, and damaged files.

#include "tests/Engine/ImageProcess/CombineTestSupport.h"

#include <fcntl.h>
#include <functional>
#include <optional>
#include <unistd.h>

using CombineTest::MakeStack;
using CombineTest::Wide;

namespace {

using Bytes = std::vector<uint8_t>;

// Four bytes from at, lowest first, with no bounds check: the caller must know that at + 4 bytes
// exist, which is why the tests check for 16 header bytes before they read offsets.
uint32_t Le32(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Overwrites four bytes in place and never grows the vector, so the 16 header bytes must exist
// before an offset is stored.
void PutLe32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A decoder written from the file layout alone: header of four lane offsets,
// records of (n, v) for n + 1 copies or (0, m, m + 1 bytes), lanes of every
// fourth byte, 0x80000000 added to every word.
std::optional<Bytes> ReferenceDecode(const Bytes& file, size_t slotSize)
{
    if (file.size() < 16)
        return std::nullopt;
    Bytes lanes[4];
    for (int lane = 0; lane < 4; ++lane) {
        // Offsets count from the end of the 16-byte header, so an offset of 0 means byte 16 of the
        // file.
        size_t at = 16 + Le32(file, 4 * lane);
        // No lane length is stored: a lane ends where the next one starts, and the last one ends
        // with the file.
        const size_t end = lane < 3 ? 16 + Le32(file, 4 * lane + 4) : file.size();
        while (at < end) {
            // The checked at() throws on a code that runs out, so a bad file fails the test
            // instead of reading beyond the vector.
            const uint8_t n = file.at(at++);
            // A count of 255 gives 256 copies and a count of 1 gives two. A single byte can't be a
            // run, because count 0 marks a literal: 42 alone is coded 0, 0, 42.
            if (n != 0) {
                lanes[lane].insert(lanes[lane].end(), size_t(n) + 1, file.at(at++));
            } else {
                const size_t m = size_t(file.at(at++)) + 1;
                for (size_t k = 0; k < m; ++k)
                    lanes[lane].push_back(file.at(at++));
            }
        }
        // Every lane must give exactly one byte per word, 5120 for a slot of 20480 bytes;
        // otherwise the words below could not be put together.
        if (lanes[lane].size() != slotSize / 4)
            return std::nullopt;
    }
    Bytes slot(slotSize);
    for (size_t word = 0; word < slotSize / 4; ++word) {
        uint32_t value = 0;
        for (int lane = 0; lane < 4; ++lane)
            value |= uint32_t(lanes[lane][word]) << (8 * lane);
        // Takes the bias off modulo 2^32, which changes only the top byte, the one from lane 3:
        // 0x82000000 becomes 0x02000000.
        value -= 0x80000000u;
        for (int lane = 0; lane < 4; ++lane)
            slot[4 * word + lane] = static_cast<uint8_t>(value >> (8 * lane));
    }
    return slot;
}

Bytes ReadBytes(const std::filesystem::path& path)
{
    const std::string text = KyTest::ReadFile(path);
    return Bytes(text.begin(), text.end());
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    KyTest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// A combiner whose slots are 80 x 64 words (20480 bytes), with the coder's
// lanes on four workers.
class EngineImageProcessCombineSwapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KyTest::MakeTemporaryFolder("swap");
        m_stack = MakeStack(1, 60, 40, 2);
        m_combine = std::make_unique<CEngineImageProcessCombine>(4, Wide(m_folder));
        ASSERT_EQ(m_combine->PrepareImageBuffer(m_stack.pointers), 1);
        // 60 x 40 frames pad to 80 x 64 words of four bytes, so each lane has 5120 bytes, exactly
        // 20 runs of 256. The crafted files below depend on that size.
        ASSERT_EQ(m_combine->GetSlotSize(), 20480);
        m_size = static_cast<size_t>(m_combine->GetSlotSize());
    }

    // Codes a slot with writepfile and returns the raw file bytes. Its checks are EXPECT because
    // ASSERT can't be used in a function that returns a value.
    Bytes Write(const Bytes& slot)
    {
        const auto path = m_folder / "coded.czb";
        // The same path serves every call, so O_TRUNC is needed: without it a shorter code would
        // keep the tail of a longer one before it.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(m_combine->writepfile(fd, slot.data()), 1);
        close(fd);
        return ReadBytes(path);
    }

    // readpfile's answer for these file bytes, and what it left in the slot.
    int Read(const Bytes& file, Bytes& slot)
    {
        const auto path = m_folder / "read.czb";
        WriteBytes(path, file);
        const int fd = open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        // readpfile gets no length, so the slot must have its full size beforehand. The 0xCC fill
        // keeps bytes of an earlier read from passing as decoded ones.
        slot.assign(m_size, 0xCC);
        const int result = m_combine->readpfile(fd, slot.data());
        close(fd);
        return result;
    }

    std::filesystem::path m_folder;
    CombineTest::Stack m_stack;
    std::unique_ptr<CEngineImageProcessCombine> m_combine;
    size_t m_size = 0;
};

// Builds a slot from a function of the word index. The function is called four times per word,
// once for each byte, so it must give the same answer for the same index if whole words matter.
Bytes Words(size_t bytes, const std::function<uint32_t(size_t)>& word)
{
    Bytes slot(bytes);
    for (size_t i = 0; i < bytes / 4; ++i)
        for (int lane = 0; lane < 4; ++lane)
            slot[4 * i + lane] = static_cast<uint8_t>(word(i) >> (8 * lane));
    return slot;
}

TEST_F(EngineImageProcessCombineSwapTest, EveryKindOfContentRoundTripsExactly)
{
    std::mt19937 random(17);
    // Drawn in advance, because the case functions are called repeatedly and the slot is built a
    // second time for comparison; drawing inside them would give different words each time.
    std::vector<uint32_t> noise(m_size / 4);
    std::generate(noise.begin(), noise.end(), [&random] { return static_cast<uint32_t>(random()); });
    std::vector<uint32_t> runs(m_size / 4);
    for (size_t i = 0; i < runs.size();) {
        // Lengths of 1 to 600 cover single words as well as runs over the 256 limit: 600 equal
        // bytes need at least three records.
        const size_t length = 1 + random() % 600;
        const uint32_t value = static_cast<uint32_t>(random());
        for (size_t k = 0; k < length && i < runs.size(); ++k)
            runs[i++] = value;
    }
    const size_t last = m_size / 4 - 1;
    struct Case
    {
        const char* what;
        std::function<uint32_t(size_t)> word;
    };
    // The bias shapes some of these: 0x80000000 wraps to 0 and 0x7FFFFFFF becomes 0xFFFFFFFF,
    // while the empty pixel 0x02000000 gets 0x82 in lane 3.
    const Case cases[] = {
        {"random", [&](size_t i) { return noise[i]; }},
        {"alternating", [](size_t i) { return i % 2 ? 0x11111111u : 0xEEEEEEEEu; }},
        {"empty pixels", [](size_t) { return 0x02000000u; }},
        {"zeros", [](size_t) { return 0u; }},
        {"top bits", [](size_t i) { return i % 3 ? 0x80000000u : 0x7FFFFFFFu; }},
        {"only the last word differs", [last](size_t i) { return i == last ? 0x12345678u : 0x02000000u; }},
        {"runs of random length", [&](size_t i) { return runs[i]; }},
        {"counting", [](size_t i) { return static_cast<uint32_t>(i * 0x01010101u); }},
    };
    for (const Case& c : cases) {
        const Bytes slot = Words(m_size, c.word);
        const Bytes file = Write(slot);
        ASSERT_GE(file.size(), 16u) << c.what;
        EXPECT_EQ(Le32(file, 0), 0u) << c.what;
        // Checked against the independent decoder first, since a mistake shared by writepfile and
        // readpfile would cancel out in the round trip.
        EXPECT_EQ(ReferenceDecode(file, m_size), slot) << c.what;
        Bytes back;
        EXPECT_EQ(Read(file, back), 1) << c.what;
        EXPECT_EQ(back, slot) << c.what;
        // The coder never biases the slot itself.
        EXPECT_EQ(slot, Words(m_size, c.word)) << c.what;
    }
}

TEST_F(EngineImageProcessCombineSwapTest, AnEmptySlotCodesAsRunsOf256)
{
    const Bytes file = Write(Words(m_size, [](size_t) { return 0x02000000u; }));
    const size_t lane = m_size / 4;
    // Full runs (count byte 255), then the rest as one run.
    Bytes code;
    const auto laneCode = [&](uint8_t value) {
        Bytes bytes;
        for (size_t left = lane; left > 0;) {
            // For 5120 bytes this gives 20 full runs and no rest, so each lane takes 40 bytes and
            // the offsets are 0, 40, 80 and 120.
            const size_t take = std::min<size_t>(left, 256);
            if (take > 1)
                bytes.insert(bytes.end(), {static_cast<uint8_t>(take - 1), value});
            else
                bytes.insert(bytes.end(), {0, 0, value});
            left -= take;
        }
        return bytes;
    };
    // 0x02000000 with the bias is 0x82000000: three lanes of zeros, and 0x82 in lane 3.
    const Bytes lanes[4] = {laneCode(0), laneCode(0), laneCode(0), laneCode(0x82)};
    Bytes expected(16);
    uint32_t offset = 0;
    for (int k = 0; k < 4; ++k) {
        PutLe32(expected, 4 * k, offset);
        offset += static_cast<uint32_t>(lanes[k].size());
        expected.insert(expected.end(), lanes[k].begin(), lanes[k].end());
    }
    EXPECT_EQ(file, expected);
}

TEST_F(EngineImageProcessCombineSwapTest, AlternatingBytesCodeAsFullLiteralRecords)
{
    // With the bias the words are 0x91111111 and 0x6EEEEEEE, so lane 3 alternates between 0x91 and
    // 0x6E and no lane has two equal neighbours that could form a run.
    const Bytes file = Write(Words(m_size, [](size_t i) { return i % 2 ? 0x11111111u : 0xEEEEEEEEu; }));
    const size_t lane = m_size / 4;
    for (int k = 0; k < 4; ++k) {
        size_t at = 16 + Le32(file, 4 * k);
        size_t produced = 0;
        while (produced < lane) {
            // Must stop here on a run record: the byte after its count is a value, and taking it
            // for a length would put the walk out of step.
            ASSERT_EQ(file[at], 0) << "lane " << k << " at " << produced;
            const size_t count = size_t(file[at + 1]) + 1;
            // The lane's last byte closes it as a record of its own.
            if (lane - produced > 256) {
                // Holds for the first 19 records, 4864 bytes. The last 256 bytes are left out, as
                // they may be split into 255 and 1.
                EXPECT_EQ(count, 256u) << "lane " << k << " at " << produced;
            }
            produced += count;
            // Skips the zero, the length byte and the literal bytes to reach the next record.
            at += 2 + count;
        }
        EXPECT_EQ(produced, lane);
    }
}

// Lane coder on a small buffer: a literal opened at the start takes the next
// eight lane bytes at once; near the end of the buffer it takes one byte.
TEST(EngineImageProcessCombineSwapCoderTest, LiteralRecordsStartWithNineBytesWhereRoomAllows)
{
    struct Case
    {
        const char* what;
        Bytes lane;
        Bytes code;
    };
    // In the second case the literal's nine bytes include the first 9, although a run starts
    // there, so only five of the six 9s are left for the run, coded 4, 9. With just four bytes in
    // the lane, the literal grows singly to three and the last byte gets its own record.
    const Case cases[] = {
        {"distinct bytes then a run",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 7, 7, 7, 7, 7},
         {0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 4, 7}},
        {"a run, distinct bytes, a run",
         {5, 5, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9},
         {2, 5, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4, 9}},
        {"too close to the end for the lookahead", {1, 2, 3, 4}, {0, 2, 1, 2, 3, 0, 0, 4}},
        {"one byte", {42}, {0, 0, 42}},
    };
    for (const Case& c : cases) {
        // The lane is lane 1 of a buffer of words.
        Bytes buffer(4 * c.lane.size(), 0xAB);
        // The other three bytes of each word stay 0xAB, so code taken from a wrong lane would
        // show. Lane 1 is below the top byte and the bias doesn't change it.
        for (size_t i = 0; i < c.lane.size(); ++i)
            buffer[4 * i + 1] = c.lane[i];
        Bytes code(64);
        const int64_t length = CEngineImageProcessCombine::wpf(1, int64_t(buffer.size()), code.data(),
                                                               int64_t(code.size()), buffer.data());
        // Must hold before the resize: -1 cast to size_t would ask for an enormous vector.
        ASSERT_GE(length, 0) << c.what;
        code.resize(static_cast<size_t>(length));
        EXPECT_EQ(code, c.code) << c.what;
        Bytes back(buffer.size(), 0);
        EXPECT_TRUE(CEngineImageProcessCombine::rpf(1, int64_t(back.size()), code.data(), length, back.data()))
            << c.what;
        for (size_t i = 0; i < c.lane.size(); ++i)
            EXPECT_EQ(back[4 * i + 1], c.lane[i]) << c.what;
        // A code that does not fit its room is refused, not cut.
        EXPECT_EQ(CEngineImageProcessCombine::wpf(1, int64_t(buffer.size()), code.data(), length - 1, buffer.data()),
                  -1)
            << c.what;
    }
}

TEST_F(EngineImageProcessCombineSwapTest, EveryDamagedFileIsRefusedWithoutWritingOutsideTheSlot)
{
    std::mt19937 random(23);
    // Three empty pixels in every seven words give runs, and the random bytes between them give
    // mostly literals, so damage can hit both kinds of record.
    const Bytes slot = Words(m_size, [&random](size_t i) { return i % 7 < 3 ? 0x02000000u : uint32_t(random()); });
    const Bytes good = Write(slot);
    Bytes back;
    // The undamaged file has to be accepted first, or the refusals below would prove nothing.
    ASSERT_EQ(Read(good, back), 1);
    ASSERT_EQ(back, slot);

    const size_t lane = m_size / 4;
    // A hand-made file whose lanes are runs; the last record of lane 0 is
    // given by the case.
    const auto crafted = [&](const Bytes& lane0Tail, size_t lane0Covered) {
        // Covers lane0Covered bytes of lane 0 and the whole of the other lanes with runs of 0x80,
        // then appends the tail to lane 0. Offsets are computed from the final lengths, so the
        // header stays consistent and only the records are wrong.
        Bytes lanes[4];
        for (int k = 0; k < 4; ++k) {
            const size_t cover = k == 0 ? lane0Covered : lane;
            for (size_t left = cover; left > 0;) {
                const size_t take = std::min<size_t>(left, 256);
                // A rest of one byte would get count 0 and read as a literal, so lane0Covered must
                // not leave 1 over a multiple of 256. The values used leave 0 or 251 to 255.
                lanes[k].insert(lanes[k].end(), {static_cast<uint8_t>(take - 1), 0x80});
                left -= take;
            }
        }
        lanes[0].insert(lanes[0].end(), lane0Tail.begin(), lane0Tail.end());
        Bytes file(16);
        uint32_t offset = 0;
        for (int k = 0; k < 4; ++k) {
            PutLe32(file, 4 * k, offset);
            offset += static_cast<uint32_t>(lanes[k].size());
            file.insert(file.end(), lanes[k].begin(), lanes[k].end());
        }
        return file;
    };
    // Shows that the builder makes valid files by itself, so a refused crafted case is due to its
    // tail or its coverage.
    const Bytes wellCrafted = crafted({}, lane);
    ASSERT_EQ(Read(wellCrafted, back), 1);

    const auto with = [&](const std::function<void(Bytes&)>& change) {
        Bytes file = good;
        change(file);
        return file;
    };
    // Offsets count from the end of the header, so this value as an offset is the end of the file.
    const size_t data = good.size() - 16;
    struct Case
    {
        const char* what;
        Bytes file;
    };
    // The crafted tails aim at lane 0's 5120 bytes: 5119 are too few, 5117 plus a run of 256 are
    // too many, and a full lane followed by two more overruns. The literal announces 201 bytes but
    // has three. In the last case four copies would fill the lane exactly, but their value is
    // missing.
    const Case cases[] = {
        {"empty", {}},
        {"shorter than the header", Bytes(good.begin(), good.begin() + 15)},
        {"header only", Bytes(16, 0)},
        {"first offset not 0", with([](Bytes& f) { PutLe32(f, 0, 1); })},
        {"an empty lane", with([](Bytes& f) { PutLe32(f, 4, 0); })},
        {"offsets out of order", with([&](Bytes& f) {
             const uint32_t a = Le32(f, 4);
             PutLe32(f, 4, Le32(f, 8));
             PutLe32(f, 8, a);
         })},
        {"an offset beyond the file", with([&](Bytes& f) { PutLe32(f, 12, static_cast<uint32_t>(data + 10)); })},
        {"lane 3 starting at the end", with([&](Bytes& f) { PutLe32(f, 12, static_cast<uint32_t>(data)); })},
        {"cut by one byte", Bytes(good.begin(), good.end() - 1)},
        {"one byte more", with([](Bytes& f) { f.push_back(0); })},
        {"lane 0 one byte shorter", with([](Bytes& f) { PutLe32(f, 4, Le32(f, 4) - 1); })},
        {"lane 0 one byte longer", with([](Bytes& f) { PutLe32(f, 4, Le32(f, 4) + 1); })},
        {"a lane that stops short", crafted({}, lane - 1)},
        {"a run past the lane's end", crafted({255, 0x80}, lane - 3)},
        {"a record past the lane's end", crafted({1, 0x80}, lane)},
        {"a literal longer than its code", crafted({0, 200, 1, 2, 3}, lane - 5)},
        {"a record cut after its count", crafted({3}, lane - 4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.file, back), 0) << c.what;
        EXPECT_EQ(back.size(), m_size) << c.what;
    }

    // A file larger than the coder's work area is refused before it is read.
    {
        const auto path = m_folder / "large.czb";
        WriteBytes(path, good);
        // Grows the valid file to 40960 bytes, twice the slot, with zeros at its end.
        std::filesystem::resize_file(path, uint64_t(m_size) * 2);
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        back.assign(m_size, 0);
        EXPECT_EQ(m_combine->readpfile(fd, back.data()), 0);
        close(fd);
    }

    // Random damage decodes to something or is refused; never more.
    for (int round = 0; round < 300; ++round) {
        Bytes file = good;
        const int flips = 1 + static_cast<int>(random() % 3);
        // XOR with 1 to 255 always changes the byte it hits, though a second hit on the same byte
        // can restore it.
        for (int k = 0; k < flips; ++k)
            file[random() % file.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        // Every fourth round also cuts the file, to anything from no bytes to one less than the
        // full length.
        if (round % 4 == 0)
            file.resize(random() % file.size());
        const int result = Read(file, back);
        // Both answers are right: a changed literal byte still leaves a well-formed file, only
        // with other content.
        EXPECT_TRUE(result == 0 || result == 1);
        EXPECT_EQ(back.size(), m_size);
    }
}

} // namespace
