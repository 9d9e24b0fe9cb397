// Broken files: truncated, with wrong, zero or enormous sizes, and with bytes
// changed at random. Each must give an invalid image and an error text, never a
// crash, a hang or a huge allocation (this suite also runs under the address
// and undefined-behaviour sanitizers).

#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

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

struct Broken
{
    const char* name;
    uint32_t type;
    uint32_t bpp;
    SetSize setSize;
};

void PrintTo(const Broken& c, std::ostream* os) { *os << c.name; }

class KyImageBadInput : public testing::TestWithParam<Broken>
{
protected:
    void SetUp() override
    {
        folder = KyTest::MakeTemporaryFolder("badinput");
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

} // namespace
