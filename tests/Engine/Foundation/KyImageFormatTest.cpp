// Every writable format round-trips through a file at each depth it holds:
// pixel for pixel when lossless, within the codec's tolerance when lossy.

#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace KyImageTest;

namespace {

struct RoundTrip
{
    uint32_t type;
    const char* ext;
    uint32_t bpp;
    bool gray;           // an 8-bit picture with the grey palette
    uint16_t readBpp;    // the depth the file is read back at
    double meanTolerance; // 0: every pixel exact
};

std::string Name(const RoundTrip& c)
{
    return std::string(c.ext) + "_" + std::to_string(c.bpp) + (c.gray ? "gray" : "");
}

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << Name(c); }

class KyImageRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(KyImageRoundTrip, WritesAndReadsBack)
{
    const RoundTrip& c = GetParam();
    const auto folder = KyTest::MakeTemporaryFolder("roundtrip");
    CKyImage image;
    // Odd sizes exercise the row padding.
    if (c.meanTolerance > 0)
        FillSmooth(image, 61, 37, c.gray);
    else
        FillPattern(image, 61, 37, c.bpp, c.gray);
    const auto path = folder / (std::string("picture.") + c.ext);
    ASSERT_EQ(image.Save(Wide(path), c.type), 1) << image.GetLastError();

    CKyImage typed;
    ASSERT_EQ(typed.Load(Wide(path), c.type), 1) << typed.GetLastError();
    EXPECT_EQ(typed.GetType(), c.type);
    EXPECT_EQ(typed.GetBpp(), c.readBpp);
    if (c.gray) {
        EXPECT_EQ(typed.IsGrayScale(), 1);
    }
    if (c.meanTolerance > 0) {
        const Difference d = Compare(typed, image);
        EXPECT_LE(d.mean, c.meanTolerance);
        EXPECT_LE(d.largest, 48);
    } else {
        EXPECT_TRUE(SamePixels(typed, image));
    }

    // The same file is recognised from its content.
    CKyImage recognised;
    ASSERT_EQ(recognised.Load(Wide(path), 0), 1) << recognised.GetLastError();
    EXPECT_EQ(recognised.GetType(), c.type);
    EXPECT_TRUE(SamePixels(recognised, typed));

    // And through a memory buffer.
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    ASSERT_EQ(image.Encode(buffer, size, c.type), 1);
    CKyImage decoded;
    EXPECT_EQ(decoded.Decode(buffer, uint32_t(size), c.type), 1) << decoded.GetLastError();
    CKyImage::FreeMemory(buffer);
    EXPECT_TRUE(SamePixels(decoded, typed));
}

const RoundTrip kRoundTrips[] = {
    {1, "bmp", 1, false, 1, 0},   {1, "bmp", 4, false, 4, 0},    {1, "bmp", 8, false, 8, 0},
    {1, "bmp", 8, true, 8, 0},    {1, "bmp", 24, false, 24, 0},  {4, "png", 1, false, 1, 0},
    {4, "png", 4, false, 4, 0},   {4, "png", 8, false, 8, 0},    {4, "png", 8, true, 8, 0},
    {4, "png", 24, false, 24, 0}, {3, "jpg", 8, true, 8, 1.5},   {3, "jpg", 24, false, 24, 2.5},
};

INSTANTIATE_TEST_SUITE_P(Formats, KyImageRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return Name(info.param); });

struct AlphaTrip
{
    uint32_t type;
    const char* ext;
};

void PrintTo(const AlphaTrip& c, std::ostream* os) { *os << c.ext; }

class KyImageAlphaRoundTrip : public testing::TestWithParam<AlphaTrip>
{
};

TEST_P(KyImageAlphaRoundTrip, KeepsTheAlphaPlane)
{
    const AlphaTrip& c = GetParam();
    const auto folder = KyTest::MakeTemporaryFolder("alpha");
    CKyImage image;
    FillPattern(image, 23, 19, 24);
    ASSERT_EQ(image.AlphaCreate(), 1);
    for (int32_t y = 0; y < 19; ++y)
        for (int32_t x = 0; x < 23; ++x)
            image.AlphaSet(x, y, uint8_t((x * 11 + y * 13) & 255));
    const auto path = folder / (std::string("alpha.") + c.ext);
    ASSERT_EQ(image.Save(Wide(path), c.type), 1) << image.GetLastError();
    CKyImage reread(Wide(path), c.type);
    ASSERT_EQ(reread.IsValid(), 1) << reread.GetLastError();
    ASSERT_EQ(reread.AlphaIsValid(), 1);
    EXPECT_TRUE(SamePixels(reread, image));
}

const AlphaTrip kAlphaTrips[] = {{1, "bmp"}, {4, "png"}};

INSTANTIATE_TEST_SUITE_P(Formats, KyImageAlphaRoundTrip, testing::ValuesIn(kAlphaTrips),
                         [](const testing::TestParamInfo<AlphaTrip>& info) { return std::string(info.param.ext); });

TEST(KyImageFormats, TransparentIndexSurvivesPng)
{
    const auto folder = KyTest::MakeTemporaryFolder("transparent");
    CKyImage image;
    FillPattern(image, 8, 8, 8);
    image.SetTransIndex(5);
    ASSERT_EQ(image.Save(Wide(folder / "t.png"), 4), 1);
    CKyImage reread(Wide(folder / "t.png"), 4);
    EXPECT_EQ(reread.GetTransIndex(), 5);
    EXPECT_TRUE(SamePixels(reread, image));
}

TEST(KyImageFormats, JpegQualityAndScale)
{
    const auto folder = KyTest::MakeTemporaryFolder("jpegquality");
    CKyImage image;
    FillPattern(image, 64, 48, 24);
    image.SetJpegQuality(20);
    ASSERT_EQ(image.Save(Wide(folder / "low.jpg"), 3), 1);
    image.SetJpegQuality(98);
    ASSERT_EQ(image.Save(Wide(folder / "high.jpg"), 3), 1);
    EXPECT_LT(std::filesystem::file_size(folder / "low.jpg"), std::filesystem::file_size(folder / "high.jpg"));
    CKyImage low(Wide(folder / "low.jpg"), 3), high(Wide(folder / "high.jpg"), 3);
    EXPECT_LT(Compare(high, image).mean, Compare(low, image).mean);

    CKyImage scaled;
    scaled.SetJpegScale(4);
    ASSERT_EQ(scaled.Load(Wide(folder / "high.jpg"), 3), 1);
    EXPECT_EQ(scaled.GetWidth(), 16u);
    EXPECT_EQ(scaled.GetHeight(), 12u);
}

TEST(KyImageFormats, PaletteImagesBecomeColourJpegs)
{
    const auto folder = KyTest::MakeTemporaryFolder("palettejpeg");
    CKyImage image;
    FillPattern(image, 16, 16, 4);
    ASSERT_EQ(image.Save(Wide(folder / "p.jpg"), 3), 1);
    CKyImage reread(Wide(folder / "p.jpg"), 3);
    EXPECT_EQ(reread.GetBpp(), 24);
}

TEST(KyImageFormats, BitmapReadsSixteenAndThirtyTwoBitFiles)
{
    // Handmade bitmaps with 5-5-5 pixels and 8-8-8-8 bit fields, written top row first.
    const auto folder = KyTest::MakeTemporaryFolder("bitmapforms");
    auto header = [](std::vector<uint8_t>& f, int32_t width, int32_t height, uint16_t bpp, uint32_t compression,
                     uint32_t headerSize) {
        const uint32_t rowBytes = ((uint32_t(width) * bpp + 31) / 32) * 4;
        const uint32_t offset = 14 + headerSize;
        f.assign(offset, 0);
        f[0] = 'B';
        f[1] = 'M';
        auto put32 = [&f](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                f[at + i] = uint8_t(v >> (8 * i));
        };
        put32(2, offset + rowBytes * uint32_t(std::abs(height)));
        put32(10, offset);
        put32(14, headerSize);
        put32(18, uint32_t(width));
        put32(22, uint32_t(height));
        f[26] = 1;
        f[28] = uint8_t(bpp);
        put32(30, compression);
        if (headerSize >= 56) {
            put32(54, 0x00FF0000);
            put32(58, 0x0000FF00);
            put32(62, 0x000000FF);
            put32(66, 0xFF000000);
        }
        return rowBytes;
    };
    std::vector<uint8_t> f16;
    const uint32_t row16 = header(f16, 3, -2, 16, 0, 40);
    std::vector<uint8_t> pixels16(row16 * 2, 0);
    pixels16[0] = 0x00; // top-left: pure red 0x7C00
    pixels16[1] = 0x7C;
    pixels16[row16 + 4] = 0x1F; // bottom-right: pure blue
    f16.insert(f16.end(), pixels16.begin(), pixels16.end());
    WriteBytes(folder / "b16.bmp", f16);
    CKyImage image16(Wide(folder / "b16.bmp"), 1);
    ASSERT_EQ(image16.IsValid(), 1) << image16.GetLastError();
    EXPECT_EQ(image16.GetPixelColor(0, 1).rgbRed, 255);
    EXPECT_EQ(image16.GetPixelColor(2, 0).rgbBlue, 255);

    std::vector<uint8_t> f32;
    header(f32, 2, 1, 32, 3, 108);
    const uint8_t pixels32[] = {10, 20, 30, 40, 50, 60, 70, 255};
    f32.insert(f32.end(), pixels32, pixels32 + 8);
    WriteBytes(folder / "b32.bmp", f32);
    CKyImage image32(Wide(folder / "b32.bmp"), 1);
    ASSERT_EQ(image32.IsValid(), 1) << image32.GetLastError();
    ASSERT_EQ(image32.AlphaIsValid(), 1);
    EXPECT_EQ(image32.GetPixelColor(0, 0).rgbRed, 30);
    EXPECT_EQ(image32.AlphaGet(0, 0), 40);
    EXPECT_EQ(image32.AlphaGet(1, 0), 255);
}

TEST(KyImageFormats, BitmapReadsRunLengthCoding)
{
    // An 8-bit run-length bitmap 4 x 2: a run, an absolute run and the end marks.
    const auto folder = KyTest::MakeTemporaryFolder("bitmaprle");
    std::vector<uint8_t> f(14 + 40 + 256 * 4, 0);
    f[0] = 'B';
    f[1] = 'M';
    f[10] = uint8_t((14 + 40 + 1024) & 255);
    f[11] = uint8_t((14 + 40 + 1024) >> 8);
    f[14] = 40;
    f[18] = 4;
    f[22] = 2;
    f[26] = 1;
    f[28] = 8;
    f[30] = 1; // RLE8
    for (int i = 0; i < 256; ++i)
        f[54 + 4 * i] = f[54 + 4 * i + 1] = f[54 + 4 * i + 2] = uint8_t(i);
    const uint8_t data[] = {4, 9, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1};
    f.insert(f.end(), data, data + sizeof(data));
    WriteBytes(folder / "rle.bmp", f);
    CKyImage image(Wide(folder / "rle.bmp"), 1);
    ASSERT_EQ(image.IsValid(), 1) << image.GetLastError();
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(image.GetPixelIndex(x, 0), 9);
        EXPECT_EQ(image.GetPixelIndex(x, 1), x + 1);
    }
}

} // namespace
