// Broken files: truncated, with wrong, zero or enormous sizes, and with bytes
// changed at random. Each must give an invalid image and an error text, never a
// crash, a hang or a huge allocation (this suite also runs under the address
// and undefined-behaviour sanitizers).

#include "Engine/Foundation/KyImage.h"
#include "Platform/Imaging/WmfRendering.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <array>
#include <functional>
#include <random>
#include <string>

using namespace KyImageTest;

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Crc32(const uint8_t* data, size_t size)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 255] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutBe32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = uint8_t(v >> (24 - 8 * i));
}
void PutBe16(Bytes& b, size_t at, uint32_t v)
{
    b.at(at) = uint8_t(v >> 8);
    b.at(at + 1) = uint8_t(v);
}
void PutLe32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = uint8_t(v >> (8 * i));
}
void PutLe16(Bytes& b, size_t at, uint32_t v)
{
    b.at(at) = uint8_t(v);
    b.at(at + 1) = uint8_t(v >> 8);
}

size_t Find(const Bytes& b, const std::string& marker, size_t from = 0)
{
    for (size_t i = from; i + marker.size() <= b.size(); ++i)
        if (std::equal(marker.begin(), marker.end(), b.begin() + long(i),
                       [](char m, uint8_t v) { return uint8_t(m) == v; }))
            return i;
    return std::string::npos;
}

// Sets the size fields of a format's header; every field stays consistent
// otherwise (PNG's header checksum is recomputed).
using SetSize = std::function<void(Bytes&, uint32_t width, uint32_t height)>;

void BmpSize(Bytes& b, uint32_t w, uint32_t h)
{
    PutLe32(b, 18, w);
    PutLe32(b, 22, h);
}

void PngSize(Bytes& b, uint32_t w, uint32_t h)
{
    PutBe32(b, 16, w);
    PutBe32(b, 20, h);
    PutBe32(b, 29, Crc32(b.data() + 12, 17));
}

void JpegSize(Bytes& b, uint32_t w, uint32_t h)
{
    size_t at = Find(b, "\xFF\xC0");
    ASSERT_NE(at, std::string::npos);
    PutBe16(b, at + 5, h);
    PutBe16(b, at + 7, w);
}

// The width and length entries of the first directory of a little-endian TIFF.
void TiffSize(Bytes& b, uint32_t w, uint32_t h)
{
    ASSERT_EQ(b[0], 'I');
    const uint32_t ifd = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
    const uint32_t count = uint32_t(b.at(ifd)) | uint32_t(b.at(ifd + 1)) << 8;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        const uint32_t tag = uint32_t(b.at(entry)) | uint32_t(b.at(entry + 1)) << 8;
        if (tag == 256 || tag == 257) {
            PutLe16(b, entry + 2, 4); // LONG
            PutLe32(b, entry + 4, 1);
            PutLe32(b, entry + 8, tag == 256 ? w : h);
        }
    }
}

void GifSize(Bytes& b, uint32_t w, uint32_t h)
{
    // The logical screen and the first frame's descriptor.
    PutLe16(b, 6, w & 0xFFFF);
    PutLe16(b, 8, h & 0xFFFF);
    size_t at = 13 + 3 * (size_t(2) << (b[10] & 7));
    while (b.at(at) == '!') { // extensions: label, then sub-blocks
        at += 2;
        while (b.at(at) != 0)
            at += size_t(b[at]) + 1;
        ++at;
    }
    ASSERT_EQ(b.at(at), ',');
    PutLe16(b, at + 5, w & 0xFFFF);
    PutLe16(b, at + 7, h & 0xFFFF);
}

void IcoSize(Bytes& b, uint32_t w, uint32_t h)
{
    PutLe32(b, 22 + 4, w);
    PutLe32(b, 22 + 8, h * 2);
}

void TgaSize(Bytes& b, uint32_t w, uint32_t h)
{
    PutLe16(b, 12, w & 0xFFFF);
    PutLe16(b, 14, h & 0xFFFF);
}

void PcxSize(Bytes& b, uint32_t w, uint32_t h)
{
    PutLe16(b, 8, (w - 1) & 0xFFFF);
    PutLe16(b, 10, (h - 1) & 0xFFFF);
}

void RasSize(Bytes& b, uint32_t w, uint32_t h)
{
    PutBe32(b, 4, w);
    PutBe32(b, 8, h);
}

void PsdSize(Bytes& b, uint32_t w, uint32_t h)
{
    PutBe32(b, 14, h);
    PutBe32(b, 18, w);
}

void Jpeg2000Size(Bytes& b, uint32_t w, uint32_t h)
{
    const size_t at = Find(b, "\xFF\x51");
    ASSERT_NE(at, std::string::npos);
    PutBe32(b, at + 6, w); // Xsiz, with the offsets at 0
    PutBe32(b, at + 10, h);
}

// The sizes in MNG's header and in its picture's header, with their checksums.
void MngSize(Bytes& b, uint32_t w, uint32_t h)
{
    for (const char* chunk : {"MHDR", "IHDR"}) {
        const size_t at = Find(b, chunk);
        ASSERT_NE(at, std::string::npos);
        const uint32_t length = uint32_t(b[at - 4]) << 24 | uint32_t(b[at - 3]) << 16 | uint32_t(b[at - 2]) << 8 | b[at - 1];
        PutBe32(b, at + 4, w);
        PutBe32(b, at + 8, h);
        PutBe32(b, at + 4 + length, Crc32(b.data() + at, 4 + length));
    }
}

// Text headers: the header is written again with the new numbers.
void ReplaceHeader(Bytes& b, size_t oldLength, const std::string& header)
{
    b.erase(b.begin(), b.begin() + long(oldLength));
    b.insert(b.begin(), header.begin(), header.end());
}

void PnmSize(Bytes& b, uint32_t w, uint32_t h)
{
    // "P6\n<w> <h>\n255\n"
    size_t lines = 0, at = 0;
    while (lines < 3)
        if (b.at(at++) == '\n')
            ++lines;
    ReplaceHeader(b, at, "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n");
}

void PgxSize(Bytes& b, uint32_t w, uint32_t h)
{
    size_t at = 0;
    while (b.at(at++) != '\n') {
    }
    ReplaceHeader(b, at, "PG ML + 8 " + std::to_string(w) + " " + std::to_string(h) + "\n");
}

void WbmpSize(Bytes& b, uint32_t w, uint32_t h)
{
    size_t at = 2;
    for (int n = 0; n < 2; ++n)
        while (b.at(at++) & 0x80) {
        }
    Bytes header = {0, 0};
    for (uint32_t v : {w, h}) {
        Bytes bytes;
        do {
            bytes.insert(bytes.begin(), uint8_t((v & 0x7F) | (bytes.empty() ? 0 : 0x80)));
            v >>= 7;
        } while (v);
        header.insert(header.end(), bytes.begin(), bytes.end());
    }
    b.erase(b.begin(), b.begin() + long(at));
    b.insert(b.begin(), header.begin(), header.end());
}

// A valid file written by another program, for the formats we only read.
Bytes FromMagick(const std::string& options, const std::string& ext)
{
    const auto folder = KyTest::MakeTemporaryFolder("magick");
    CKyImage image;
    FillPattern(image, 40, 30, 24);
    WriteBytes(folder / "pattern.rgb", RgbBytes(image));
    std::vector<std::string> args = {"/usr/bin/convert", "-size", "40x30", "-depth", "8",
                                     "rgb:" + (folder / "pattern.rgb").string()};
    for (size_t start = 0; start < options.size();) {
        const size_t end = options.find(' ', start);
        args.push_back(options.substr(start, end - start));
        start = end == std::string::npos ? options.size() : end + 1;
    }
    args.push_back((folder / ("made." + ext)).string());
    EXPECT_EQ(RunProgram(args), 0);
    return ReadBytes(folder / ("made." + ext));
}

struct Broken
{
    const char* name;
    uint32_t type;
    uint32_t bpp;
    SetSize setSize;
    std::function<Bytes()> make = nullptr; // when we do not write the format
};

void PrintTo(const Broken& c, std::ostream* os) { *os << c.name; }

class KyImageBadInput : public testing::TestWithParam<Broken>
{
protected:
    void SetUp() override
    {
        folder = KyTest::MakeTemporaryFolder("badinput");
        if (GetParam().make) {
            valid = GetParam().make();
            ASSERT_GT(valid.size(), 100u);
            return;
        }
        CKyImage image;
        FillPattern(image, 40, 30, GetParam().bpp);
        uint8_t* buffer = nullptr;
        int32_t size = 0;
        ASSERT_EQ(image.Encode(buffer, size, GetParam().type), 1) << image.GetLastError();
        valid.assign(buffer, buffer + size);
        CKyImage::FreeMemory(buffer);
    }

    // Reading must fail with a message, from memory and from a file, typed and untyped.
    void ExpectRejected(const Bytes& bytes, const std::string& what)
    {
        SCOPED_TRACE(what);
        for (uint32_t type : {GetParam().type, 0u}) {
            CKyImage image;
            EXPECT_EQ(image.Decode(bytes.data(), uint32_t(bytes.size()), type), 0);
            EXPECT_EQ(image.IsValid(), 0);
            EXPECT_STRNE(image.GetLastError(), "");
        }
        WriteBytes(folder / "broken", bytes);
        CKyImage fromFile;
        EXPECT_EQ(fromFile.Load(Wide(folder / "broken"), GetParam().type), 0);
        EXPECT_EQ(fromFile.IsValid(), 0);
    }

    std::filesystem::path folder;
    Bytes valid;
};

TEST_P(KyImageBadInput, TruncatedFilesAreRejected)
{
    ASSERT_FALSE(valid.empty());
    for (size_t keep : {size_t(0), size_t(1), size_t(8), size_t(20), valid.size() / 3, valid.size() * 2 / 3}) {
        if (keep >= valid.size())
            continue;
        const Bytes cut(valid.begin(), valid.begin() + long(keep));
        if (keep == 0) {
            CKyImage image;
            EXPECT_EQ(image.Decode(valid.data(), 0, GetParam().type), 0);
            continue;
        }
        ExpectRejected(cut, "kept " + std::to_string(keep) + " of " + std::to_string(valid.size()) + " bytes");
    }
}

TEST_P(KyImageBadInput, WrongZeroAndEnormousSizesAreRejected)
{
    struct Size
    {
        uint32_t width, height;
        const char* what;
    };
    const Size sizes[] = {
        {0, 30, "zero width"},         {40, 0, "zero height"},          {40, 60, "twice the rows"},
        {400, 30, "ten times the columns"}, {65535, 65535, "65535 square"}, {30000, 30000, "30000 square"},
        {0x7FFFFFFF, 1, "widest"},     {1, 0x7FFFFFFF, "tallest"},      {0xFFFFFFFF, 0xFFFFFFFF, "all bits"},
    };
    if (!GetParam().setSize)
        GTEST_SKIP() << "the picture's size is the reader's choice";
    for (const Size& s : sizes) {
        Bytes bytes = valid;
        GetParam().setSize(bytes, s.width, s.height);
        ExpectRejected(bytes, s.what);
    }
}

TEST_P(KyImageBadInput, ChangedBytesNeverCrash)
{
    // Whatever a damaged file decodes to, reading it is safe and a valid result
    // is a consistent picture.
    std::mt19937 random(12345);
    for (int round = 0; round < 60; ++round) {
        Bytes bytes = valid;
        const int changes = 1 + round % 8;
        for (int i = 0; i < changes; ++i) {
            const size_t at = random() % bytes.size();
            bytes[at] = round % 3 == 0 ? uint8_t(random()) : uint8_t(bytes[at] ^ (1u << (random() % 8)));
        }
        CKyImage image;
        if (image.Decode(bytes.data(), uint32_t(bytes.size()), GetParam().type)) {
            EXPECT_GT(image.GetWidth(), 0u);
            EXPECT_GE(image.GetSize(), image.GetEffWidth() * image.GetHeight());
            image.GetPixelColor(int32_t(image.GetWidth()) - 1, int32_t(image.GetHeight()) - 1);
        } else {
            EXPECT_STRNE(image.GetLastError(), "");
        }
    }
}

const Broken kBroken[] = {
    {"bmp24", 1, 24, BmpSize},
    {"bmp8", 1, 8, BmpSize},
    {"bmp1", 1, 1, BmpSize},
    {"png24", 4, 24, PngSize},
    {"png4", 4, 4, PngSize},
    {"jpg", 3, 24, JpegSize},
    {"tif24", 6, 24, TiffSize},
    {"tif1", 6, 1, TiffSize},
    {"gif8", 2, 8, GifSize},
    {"gif1", 2, 1, GifSize},
    {"ico24", 5, 24, IcoSize},
    {"ico4", 5, 4, IcoSize},
    {"tga24", 7, 24, TgaSize},
    {"tga8", 7, 8, TgaSize},
    {"pcx24", 8, 24, PcxSize},
    {"pcx4", 8, 4, PcxSize},
    {"wbmp", 9, 1, WbmpSize},
    {"pnm24", 14, 24, PnmSize},
    {"ras24", 15, 24, RasSize},
    {"ras8", 15, 8, RasSize},
    {"pgx", 13, 8, PgxSize},
    {"psd_rle", 20, 24, PsdSize, [] { return FromMagick("", "psd"); }},
    {"psd_raw", 20, 24, PsdSize, [] { return FromMagick("-compress none", "psd"); }},
    {"tga_rle", 7, 24, TgaSize, [] { return FromMagick("-compress RLE", "tga"); }},
    {"ras_rle", 15, 24, RasSize, [] { return FromMagick("-compress RLE", "ras"); }},
    {"pcx_magick", 8, 24, PcxSize, [] { return FromMagick("", "pcx"); }},
    {"jp2", 11, 24, Jpeg2000Size},
    {"j2c", 12, 8, Jpeg2000Size},
    {"mng", 17, 24, MngSize},
    {"dng", 19, 24, TiffSize, [] { return SyntheticNegative(40, 30); }},
    {"wmf", 10, 24, nullptr, [] { return GreenRectangleMetafile(true); }},
};

INSTANTIATE_TEST_SUITE_P(Formats, KyImageBadInput, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

TEST(KyImageBadInputExtra, HostileBitmapFields)
{
    CKyImage image;
    FillPattern(image, 8, 8, 8);
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    ASSERT_EQ(image.Encode(buffer, size, 1), 1);
    const Bytes valid(buffer, buffer + size);
    CKyImage::FreeMemory(buffer);
    struct Patch
    {
        const char* what;
        std::function<void(Bytes&)> apply;
    };
    const Patch patches[] = {
        {"colour count beyond the file", [](Bytes& b) { PutLe32(b, 46, 0xFFFFFF); }},
        {"header size enormous", [](Bytes& b) { PutLe32(b, 14, 0x7FFFFFF0); }},
        {"header size tiny", [](Bytes& b) { PutLe32(b, 14, 5); }},
        {"pixel offset past the end", [](Bytes& b) { PutLe32(b, 10, 0x7FFFFFFF); }},
        {"pixel offset inside the header", [](Bytes& b) { PutLe32(b, 10, 20); }},
        {"bits per pixel 7", [](Bytes& b) { PutLe16(b, 28, 7); }},
        {"planes 0", [](Bytes& b) { PutLe16(b, 26, 0); }},
        {"run-length on 24 bits", [](Bytes& b) { PutLe16(b, 28, 24), PutLe32(b, 30, 1); }},
        {"unknown compression", [](Bytes& b) { PutLe32(b, 30, 77); }},
    };
    for (const Patch& patch : patches) {
        SCOPED_TRACE(patch.what);
        Bytes bytes = valid;
        patch.apply(bytes);
        CKyImage broken;
        EXPECT_EQ(broken.Decode(bytes.data(), uint32_t(bytes.size()), 1), 0);
        EXPECT_EQ(broken.IsValid(), 0);
    }
    // A run-length picture that claims far more pixels than its codes can hold.
    Bytes rle = valid;
    PutLe32(rle, 30, 1);
    PutLe32(rle, 18, 30000);
    PutLe32(rle, 22, 30000);
    CKyImage bomb;
    EXPECT_EQ(bomb.Decode(rle.data(), uint32_t(rle.size()), 1), 0);
    EXPECT_NE(std::string(bomb.GetLastError()).find("too short"), std::string::npos) << bomb.GetLastError();
}

// --- hostile files: small files that ask a decoder for gigabytes, seconds or
// a crash. Each is refused within a bound on this process's time and memory
// and leaves the codec working; metafiles prove that the renderer's crash,
// allocation or endless loop stays in the renderer.

// What the two refused loads of a case may cost this process in processor
// time and memory (the hostile files asked for 1.4 to 1.9 GB and 10 to 20 s),
// and the renderer processes: each ends at its processor-time limit (5 s) or
// is killed a second after it.
constexpr double kHostileSeconds = 4.0;
constexpr uint64_t kHostileBytes = uint64_t(64) << 20;
constexpr double kRendererSeconds = 2 * 6.5;

void AppendLe16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// A GIF with a 256-colour table whose one frame is a single pixel at (left,
// top) of a logical screen of width x height.
Bytes OnePixelGif(uint16_t width, uint16_t height, uint16_t left, uint16_t top)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    AppendLe16(b, width);
    AppendLe16(b, height);
    b.insert(b.end(), {0x87, 0, 0});
    b.insert(b.end(), 3 * 256, 0);
    b.push_back(',');
    for (uint32_t v : {uint32_t(left), uint32_t(top), 1u, 1u})
        AppendLe16(b, v);
    b.push_back(0);
    // Code size 2, one sub-block of clear, index 1, end; the trailer.
    b.insert(b.end(), {2, 2, 0x4C, 0x01, 0, ';'});
    return b;
}

Bytes DataFile(const char* name)
{
    const Bytes bytes = ReadBytes(KyTest::TestDataDir() / "Platform" / "Imaging" / name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// The metafile with its header's file size (in words) set to the truth, so that
// it passes the header checks and reaches the renderer.
Bytes WithTrueSize(Bytes b)
{
    const size_t header = b.size() >= 4 && b[0] == 0xD7 && b[1] == 0xCD ? 22 : 0;
    PutLe32(b, header + 6, uint32_t((b.size() - header) / 2));
    return b;
}

struct Hostile
{
    const char* name;
    uint32_t type;
    std::function<Bytes()> make;
    const char* error;           // part of the error text
    std::function<Bytes()> good; // a valid file of the format, read after it
};

void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

Bytes GoodGif() { return OnePixelGif(40, 30, 5, 5); }
Bytes GoodMetafile() { return GreenRectangleMetafile(true); }

const Hostile kHostile[] = {
    {"gif_frame_far_off_the_screen", 2, [] { return OnePixelGif(1, 1, 38000, 38000); }, "too short", GoodGif},
    {"gif_screen_of_40000_square", 2, [] { return OnePixelGif(40000, 40000, 0, 0); }, "too short", GoodGif},
    {"wmf_largest_record_beyond_the_file", 10, [] { return DataFile("largest_record_2g_words.wmf"); }, "largest record",
     GoodMetafile},
    {"wmf_size_beyond_the_file", 10, [] { return DataFile("wide_pen_pie_never_ends.wmf"); }, "truncated", GoodMetafile},
    {"wmf_renderer_divides_by_zero", 10, [] { return WithTrueSize(DataFile("pattern_brush_divides_by_zero.wmf")); },
     "renderer failed", GoodMetafile},
    {"wmf_renderer_never_ends", 10, [] { return WithTrueSize(DataFile("wide_pen_pie_never_ends.wmf")); }, "too long",
     GoodMetafile},
};

class KyImageHostileInput : public testing::TestWithParam<Hostile>
{
};

TEST_P(KyImageHostileInput, IsRefusedWithinBoundsAndTheCodecStillWorks)
{
    const Hostile& c = GetParam();
    const Bytes bytes = c.make();
    ASSERT_FALSE(bytes.empty());
    const auto folder = KyTest::MakeTemporaryFolder("hostile");
    WriteBytes(folder / "hostile", bytes);
    const KyTest::ResourceUse before = KyTest::CurrentResourceUse();
    {
        CKyImage fromMemory;
        EXPECT_EQ(fromMemory.Decode(bytes.data(), uint32_t(bytes.size()), c.type), 0);
        EXPECT_EQ(fromMemory.IsValid(), 0);
        EXPECT_NE(std::string(fromMemory.GetLastError()).find(c.error), std::string::npos) << fromMemory.GetLastError();
        // Found by content recognition in a file, refused as well (the error
        // text is then the last codec's).
        CKyImage fromFile;
        EXPECT_EQ(fromFile.Load(Wide(folder / "hostile"), 0), 0);
        EXPECT_EQ(fromFile.IsValid(), 0);
        EXPECT_STRNE(fromFile.GetLastError(), "");
    }
    const KyTest::ResourceUse after = KyTest::CurrentResourceUse();
    EXPECT_LT(after.seconds - before.seconds, kHostileSeconds);
    EXPECT_LT(after.peakBytes - before.peakBytes, kHostileBytes);
    EXPECT_LT(after.childSeconds - before.childSeconds, kRendererSeconds);

    const Bytes good = c.good();
    CKyImage image;
    EXPECT_EQ(image.Decode(good.data(), uint32_t(good.size()), c.type), 1) << image.GetLastError();
    EXPECT_EQ(image.IsValid(), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, KyImageHostileInput, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

// The renderer bounds its own memory: the 4 GB that libwmf asks for on a header
// the codec would refuse is refused inside the renderer too.
TEST(KyWmfRenderer, AnAllocationBeyondItsMemoryBoundFails)
{
    const std::string program = (KyTest::BinaryDir() / KyImaging::WmfRendering::kProgramName).string();
    const std::string input = (KyTest::TestDataDir() / "Platform" / "Imaging" / "largest_record_2g_words.wmf").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environ), 0) << program;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), KyImaging::WmfRendering::NoMemory);
    EXPECT_LT(KyTest::CurrentResourceUse().childPeakBytes, KyImaging::WmfRendering::kMemoryBytes);
}

} // namespace
