// Every writable format round-trips through a file at each depth it holds:
// pixel for pixel when lossless, within the codec's tolerance when lossy.

#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

using namespace KyImageTest;

namespace {

struct RoundTrip
{
    uint32_t type;
    const char* ext;
    uint32_t bpp;
    bool gray;           // an 8-bit picture with the grey palette
    // This differs from bpp where a format cannot keep the depth: a 4-bit tga comes back at 8
    // bits, and a 24-bit gif does too.
    uint16_t readBpp;    // the depth the file is read back at
    double meanTolerance; // 0: every pixel exact
};

// Also serves as the test name suffix, so each row of the table must give a different string of
// letters, digits and underscores. The gray suffix keeps bmp_8 and bmp_8gray apart.
std::string Name(const RoundTrip& c)
{
    return std::string(c.ext) + "_" + std::to_string(c.bpp) + (c.gray ? "gray" : "");
}

// GoogleTest finds this by overload and prints the short name instead of the raw bytes of the
// struct.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << Name(c); }

class KyImageRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

// Saves one picture and reads it back by three routes. Only the load with a stated type is
// measured against the source; the other two must equal that load exactly, even for lossy formats,
// because they decode the same kind of data.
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
        // The mean bounds the overall loss, while the fixed limit of 48 catches a single badly
        // wrong spot that an average would hide.
        const Difference d = Compare(typed, image);
        EXPECT_LE(d.mean, c.meanTolerance);
        EXPECT_LE(d.largest, 48);
    } else {
        EXPECT_TRUE(SamePixels(typed, image));
    }

    // The same file is recognised from its content.
    CKyImage recognised;
    // Type 0 asks Load to work out the format itself, and GetType must then report the type used
    // for saving.
    ASSERT_EQ(recognised.Load(Wide(path), 0), 1) << recognised.GetLastError();
    EXPECT_EQ(recognised.GetType(), c.type);
    EXPECT_TRUE(SamePixels(recognised, typed));

    // And through a memory buffer.
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    // Encode hands over a buffer that the caller releases with FreeMemory.
    ASSERT_EQ(image.Encode(buffer, size, c.type), 1);
    CKyImage decoded;
    // A failed Decode is recorded without leaving the test, so the buffer is still released on the
    // next line.
    EXPECT_EQ(decoded.Decode(buffer, uint32_t(size), c.type), 1) << decoded.GetLastError();
    CKyImage::FreeMemory(buffer);
    EXPECT_TRUE(SamePixels(decoded, typed));
}

// Columns follow RoundTrip: type, extension, depth, grey flag, depth read back, tolerance. A
// tolerance above 0 also selects the smooth picture, which is filled without a depth argument, so
// such rows are limited to what FillSmooth produces. The row for a 24-bit gif allows a mean
// difference of 5 since its colours must fit an 8-bit palette.
const RoundTrip kRoundTrips[] = {
    {1, "bmp", 1, false, 1, 0},   {1, "bmp", 4, false, 4, 0},    {1, "bmp", 8, false, 8, 0},
    {1, "bmp", 8, true, 8, 0},    {1, "bmp", 24, false, 24, 0},  {4, "png", 1, false, 1, 0},
    {4, "png", 4, false, 4, 0},   {4, "png", 8, false, 8, 0},    {4, "png", 8, true, 8, 0},
    {4, "png", 24, false, 24, 0}, {3, "jpg", 8, true, 8, 1.5},   {3, "jpg", 24, false, 24, 2.5},
    {6, "tif", 1, false, 1, 0},   {6, "tif", 4, false, 4, 0},    {6, "tif", 8, false, 8, 0},
    {6, "tif", 8, true, 8, 0},    {6, "tif", 24, false, 24, 0},  {2, "gif", 1, false, 1, 0},
    {2, "gif", 4, false, 4, 0},   {2, "gif", 8, false, 8, 0},    {2, "gif", 8, true, 8, 0},
    {2, "gif", 24, false, 8, 5},  {5, "ico", 1, false, 1, 0},    {5, "ico", 4, false, 4, 0},
    {5, "ico", 8, false, 8, 0},   {5, "ico", 24, false, 24, 0},  {7, "tga", 4, false, 8, 0},
    {7, "tga", 8, false, 8, 0},   {7, "tga", 8, true, 8, 0},     {7, "tga", 24, false, 24, 0},
    {8, "pcx", 1, false, 1, 0},   {8, "pcx", 4, false, 4, 0},    {8, "pcx", 8, false, 8, 0},
    {8, "pcx", 8, true, 8, 0},    {8, "pcx", 24, false, 24, 0},  {9, "wbmp", 1, false, 1, 0},
    {14, "pnm", 1, false, 1, 0},  {14, "pnm", 4, false, 24, 0},  {14, "pnm", 8, true, 8, 0},
    {14, "pnm", 24, false, 24, 0}, {15, "ras", 1, false, 1, 0},  {15, "ras", 4, false, 8, 0},
    {15, "ras", 8, false, 8, 0},  {15, "ras", 24, false, 24, 0}, {13, "pgx", 8, true, 8, 0},
    {11, "jp2", 8, true, 8, 1.0}, {11, "jp2", 24, false, 24, 1.5}, {12, "j2c", 8, true, 8, 1.0},
    {12, "j2c", 24, false, 24, 1.5}, {17, "mng", 24, false, 24, 0}, {17, "mng", 8, false, 24, 0},
};

INSTANTIATE_TEST_SUITE_P(Formats, KyImageRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return Name(info.param); });

struct AlphaTrip
{
    uint32_t type;
    const char* ext;
    // The reader composes the picture on a canvas: fully transparent pixels
    // keep the canvas colour.
    bool composes = false;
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
    // The pattern reaches both ends of the range: alpha 0 at (0, 0) and 255 at (9, 12), where 99 +
    // 156 = 255. It also wraps, so (2, 18) gives 256 & 255 = 0.
    for (int32_t y = 0; y < 19; ++y)
        for (int32_t x = 0; x < 23; ++x)
            image.AlphaSet(x, y, uint8_t((x * 11 + y * 13) & 255));
    // For a composing reader the colour under a transparent pixel is lost, so those pixels are
    // painted black, the canvas colour, before saving. Otherwise the comparison at the end would
    // fail on pixels nobody can see.
    if (c.composes)
        for (int32_t y = 0; y < 19; ++y)
            for (int32_t x = 0; x < 23; ++x)
                if (image.AlphaGet(x, y) == 0)
                    image.SetPixelColor(x, y, RGBQUAD{0, 0, 0, 0});
    const auto path = folder / (std::string("alpha.") + c.ext);
    ASSERT_EQ(image.Save(Wide(path), c.type), 1) << image.GetLastError();
    // This constructor loads the file and has no result to return, so success is read from
    // IsValid.
    CKyImage reread(Wide(path), c.type);
    ASSERT_EQ(reread.IsValid(), 1) << reread.GetLastError();
    ASSERT_EQ(reread.AlphaIsValid(), 1);
    EXPECT_TRUE(SamePixels(reread, image));
}

const AlphaTrip kAlphaTrips[] = {{1, "bmp"}, {4, "png"}, {6, "tif"}, {7, "tga"}, {5, "ico"}, {17, "mng", true}};

INSTANTIATE_TEST_SUITE_P(Formats, KyImageAlphaRoundTrip, testing::ValuesIn(kAlphaTrips),
                         [](const testing::TestParamInfo<AlphaTrip>& info) { return std::string(info.param.ext); });

TEST(KyImageFormats, TransparentIndexSurvivesPng)
{
    const auto folder = KyTest::MakeTemporaryFolder("transparent");
    CKyImage image;
    FillPattern(image, 8, 8, 8);
    // The index must be set before saving for the file to carry it, and the reread picture must
    // report the same number.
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
    // The quality stays with the picture and applies to the next Save, so the same source gives
    // both files.
    image.SetJpegQuality(20);
    ASSERT_EQ(image.Save(Wide(folder / "low.jpg"), 3), 1);
    image.SetJpegQuality(98);
    ASSERT_EQ(image.Save(Wide(folder / "high.jpg"), 3), 1);
    EXPECT_LT(std::filesystem::file_size(folder / "low.jpg"), std::filesystem::file_size(folder / "high.jpg"));
    CKyImage low(Wide(folder / "low.jpg"), 3), high(Wide(folder / "high.jpg"), 3);
    // File size alone would not prove better quality, so the larger file must also lie closer to
    // the source.
    EXPECT_LT(Compare(high, image).mean, Compare(low, image).mean);

    CKyImage scaled;
    // The scale has to be set before Load because it acts during decoding: 64 x 48 divided by 4
    // gives 16 x 12.
    scaled.SetJpegScale(4);
    ASSERT_EQ(scaled.Load(Wide(folder / "high.jpg"), 3), 1);
    EXPECT_EQ(scaled.GetWidth(), 16u);
    EXPECT_EQ(scaled.GetHeight(), 12u);
}

TEST(KyImageFormats, TiffCompressionOptionsAndPages)
{
    const auto folder = KyTest::MakeTemporaryFolder("tiffoptions");
    CKyImage image;
    FillPattern(image, 33, 21, 24);
    struct Scheme
    {
        uint32_t compression;
        // False permits loss; the picture is then held to a mean difference below 8 instead of
        // equality.
        bool exact;
    };
    for (const Scheme s : {Scheme{1, true}, Scheme{5, true}, Scheme{8, true}, Scheme{32773, true}, Scheme{7, false}}) {
        SCOPED_TRACE(testing::Message() << "compression " << s.compression);
        // The second argument is the format type the option belongs to, here 6 for tif. Each pass
        // replaces the option and overwrites the same file.
        ASSERT_EQ(image.SetCodecOption(s.compression, 6), 1);
        ASSERT_EQ(image.Save(Wide(folder / "c.tif"), 6), 1) << image.GetLastError();
        CKyImage reread(Wide(folder / "c.tif"), 6);
        ASSERT_EQ(reread.IsValid(), 1) << reread.GetLastError();
        if (s.exact)
            EXPECT_TRUE(SamePixels(reread, image));
        else
            EXPECT_LT(Compare(reread, image).mean, 8);
    }
    CKyImage mono;
    FillPattern(mono, 40, 9, 1);
    mono.SetCodecOption(4, 6); // CCITT group 4
    ASSERT_EQ(mono.Save(Wide(folder / "fax.tif"), 6), 1) << mono.GetLastError();
    CKyImage fax(Wide(folder / "fax.tif"), 6);
    EXPECT_TRUE(SamePixels(fax, mono));
    // The same code that worked for the 1-bit picture must make Save return 0 for this 24-bit one.
    image.SetCodecOption(4, 6);
    EXPECT_EQ(image.Save(Wide(folder / "fax24.tif"), 6), 0) << "fax codes take 1-bit pictures only";

    // A file of three pages: each is a frame.
    ASSERT_EQ(KyImageTest::RunProgram({"/usr/bin/convert", "-size", "8x6", "xc:red", "xc:lime", "xc:blue",
                                       (folder / "pages.tif").string()}),
              0);
    // The pages come from the convert program at /usr/bin, so the test needs it installed. Without
    // a chosen frame, Load gives the first page, which is red.
    CKyImage pages;
    ASSERT_EQ(pages.Load(Wide(folder / "pages.tif"), 6), 1) << pages.GetLastError();
    EXPECT_EQ(pages.GetNumFrames(), 3);
    EXPECT_EQ(pages.GetPixelColor(0, 0).rgbRed, 255);
    // Frames count from 0 and are chosen before Load, so 2 is the third page, blue.
    pages.SetFrame(2);
    ASSERT_EQ(pages.Load(Wide(folder / "pages.tif"), 6), 1);
    EXPECT_EQ(pages.GetPixelColor(0, 0).rgbBlue, 255);
    // Checking that red is 0 rules out a white pixel, which would also have full blue.
    EXPECT_EQ(pages.GetPixelColor(0, 0).rgbRed, 0);
    // With three pages the valid frames are 0 to 2; asking for 3 must fail instead of falling back
    // to another page.
    pages.SetFrame(3);
    EXPECT_EQ(pages.Load(Wide(folder / "pages.tif"), 6), 0);
}

TEST(KyImageFormats, Jpeg2000IsLosslessAtQuality100)
{
    const auto folder = KyTest::MakeTemporaryFolder("jpeg2000");
    for (uint32_t type : {11u, 12u}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        CKyImage image;
        FillPattern(image, 37, 23, 24);
        image.AlphaCreate();
        // One pixel gets an alpha value of its own, so the check after rereading shows that the
        // plane is stored and that its coordinates are kept.
        image.AlphaSet(3, 4, 10);
        image.SetJpegQuality(100);
        // The file name has no extension, so the type argument alone tells Save and the later load
        // which of the two forms to use.
        ASSERT_EQ(image.Save(Wide(folder / "lossless"), type), 1) << image.GetLastError();
        CKyImage reread(Wide(folder / "lossless"), type);
        ASSERT_EQ(reread.IsValid(), 1) << reread.GetLastError();
        EXPECT_TRUE(SamePixels(reread, image));
        EXPECT_EQ(reread.AlphaGet(3, 4), 10);
        // Lower quality: smaller and further from the original.
        image.SetJpegQuality(30);
        ASSERT_EQ(image.Save(Wide(folder / "lossy"), type), 1);
        EXPECT_LT(std::filesystem::file_size(folder / "lossy"), std::filesystem::file_size(folder / "lossless"));
        CKyImage lossy(Wide(folder / "lossy"), type);
        // A mean above 0 proves that the lower quality really took the lossy path.
        EXPECT_GT(Compare(lossy, image).mean, 0.0);
    }
}

// A GIF frame lies on its logical screen at its offset; the rest of the screen
// has the background index, at every depth (the rows are filled whole). A
// frame beyond the screen widens the canvas.
TEST(KyImageFormats, GifFramesLieOnTheirLogicalScreen)
{
    struct Case
    {
        uint32_t bpp;
        uint8_t background;
        uint16_t screenWidth, screenHeight;
        uint32_t canvasWidth, canvasHeight;
    };
    const uint32_t left = 13, top = 9, width = 40, height = 30;
    // The last case has a 1 x 1 screen, so the canvas must grow to hold the frame: 13 + 40 = 53
    // wide and 9 + 30 = 39 high. The others keep the 70 x 50 screen.
    const Case cases[] = {
        {1, 1, 70, 50, 70, 50}, {4, 5, 70, 50, 70, 50}, {8, 200, 70, 50, 70, 50}, {8, 7, 1, 1, 53, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, screen " << c.screenWidth << " x " << c.screenHeight);
        CKyImage frame;
        FillPattern(frame, width, height, c.bpp);
        uint8_t* buffer = nullptr;
        int32_t size = 0;
        ASSERT_EQ(frame.Encode(buffer, size, 2), 1) << frame.GetLastError();
        // The encoded bytes are copied so that the buffer can be released at once and the copy
        // patched below.
        std::vector<uint8_t> gif(buffer, buffer + size);
        CKyImage::FreeMemory(buffer);
        // Screen size and background; the frame's descriptor follows the colour table.
        const size_t descriptor = 13 + 3 * (size_t(2) << (gif[10] & 7));
        // The colour table starts at byte 13 and holds 2 << n entries of 3 bytes, n being the low
        // three bits of byte 10. With n = 7 that is 256 entries, and the descriptor is due at 13 +
        // 768 = 781. The comma that opens a descriptor confirms that nothing lies in between.
        ASSERT_EQ(gif.at(descriptor), ',');
        // Writes the low byte first, as the format stores its 16-bit numbers; at() throws if a
        // patch would fall outside the data.
        auto put16 = [&](size_t at, uint32_t v) {
            gif.at(at) = uint8_t(v);
            gif.at(at + 1) = uint8_t(v >> 8);
        };
        put16(6, c.screenWidth);
        put16(8, c.screenHeight);
        // The background is an index into the colour table, so it is compared with pixel indexes
        // below, not with colours.
        gif[11] = c.background;
        // Only the frame's offset is patched. Its width and height follow at + 5 and + 7 and keep
        // the encoded values.
        put16(descriptor + 1, left);
        put16(descriptor + 3, top);

        CKyImage canvas;
        ASSERT_EQ(canvas.Decode(gif.data(), uint32_t(gif.size()), 2), 1) << canvas.GetLastError();
        ASSERT_EQ(canvas.GetWidth(), c.canvasWidth);
        ASSERT_EQ(canvas.GetHeight(), c.canvasHeight);
        ASSERT_EQ(canvas.GetBpp(), c.bpp);
        // Rows counted from the top of the screen.
        for (uint32_t row = 0; row < c.canvasHeight; ++row)
            for (uint32_t x = 0; x < c.canvasWidth; ++x) {
                // The right and bottom limits are exclusive: columns 13 to 52 and rows 9 to 38
                // belong to the frame.
                const bool inFrame = x >= left && x < left + width && row >= top && row < top + height;
                const uint8_t expected =
                    inFrame ? frame.GetPixelIndex(int32_t(x - left), int32_t(height - 1 - (row - top))) : c.background;
                // GetPixelIndex counts rows from the bottom, so both sides are flipped, each by
                // its own height. On a 50-row canvas, screen row 9 is y = 40, and it must match
                // the frame's top row, y = 29.
                ASSERT_EQ(canvas.GetPixelIndex(int32_t(x), int32_t(c.canvasHeight - 1 - row)), expected)
                    << "at " << x << ", " << row << " from the top";
            }
    }
}

TEST(KyImageFormats, MetafilesAreRendered)
{
    const auto folder = KyTest::MakeTemporaryFolder("metafile");
    WriteBytes(folder / "rect.wmf", GreenRectangleMetafile(true));
    CKyImage image;
    ASSERT_EQ(image.Load(Wide(folder / "rect.wmf"), 10), 1) << image.GetLastError();
    EXPECT_EQ(image.GetType(), 10u);
    EXPECT_EQ(image.GetWidth(), 100u);
    EXPECT_EQ(image.GetHeight(), 50u);
    // Rows from the top: y = 50 - 1 - row.
    EXPECT_TRUE(SameColor(image.GetPixelColor(50, 50 - 1 - 25), RGBQUAD{0, 255, 0, 0}));
    // Points near two opposite corners must stay white, which shows that the rectangle has limits
    // and does not fill the page.
    EXPECT_TRUE(SameColor(image.GetPixelColor(5, 50 - 1 - 5), RGBQUAD{255, 255, 255, 0}));
    EXPECT_TRUE(SameColor(image.GetPixelColor(90, 50 - 1 - 45), RGBQUAD{255, 255, 255, 0}));
    CKyImage recognised(Wide(folder / "rect.wmf"), 0);
    EXPECT_EQ(recognised.GetType(), 10u);
    EXPECT_EQ(image.Save(Wide(folder / "copy.wmf"), 10), 0) << "metafiles are read only";

    // Without the placeable header the drawing's own extent is shown.
    WriteBytes(folder / "plain.wmf", GreenRectangleMetafile(false));
    CKyImage plain;
    ASSERT_EQ(plain.Load(Wide(folder / "plain.wmf"), 10), 1) << plain.GetLastError();
    // No exact size is expected here, so the test asks for a non-empty picture that is green in
    // the middle.
    EXPECT_GT(plain.GetWidth(), 0u);
    EXPECT_TRUE(SameColor(plain.GetPixelColor(int32_t(plain.GetWidth() / 2), int32_t(plain.GetHeight() / 2)),
                          RGBQUAD{0, 255, 0, 0}));

    // A page wider than 4096 pixels is drawn at 4096 on its longer side.
    const std::vector<uint8_t> wide = GreenRectangleMetafile(true, 20000, 10000);
    CKyImage large;
    ASSERT_EQ(large.Decode(wide.data(), uint32_t(wide.size()), 10), 1) << large.GetLastError();
    // The longer side shrinks from 20000 to 4096 and the other by the same ratio: 10000 * 4096 /
    // 20000 = 2048.
    EXPECT_EQ(large.GetWidth(), 4096u);
    EXPECT_EQ(large.GetHeight(), 2048u);
    // RGBQUAD lists blue, green, red and a reserved byte, in that order.
    const RGBQUAD green{0, 255, 0, 0}, white{255, 255, 255, 0};
    // These probes check that the drawing is scaled along with the page, not cut off at 4096
    // pixels; y counts from the bottom.
    for (const auto& [x, y, colour] : {std::tuple{1500, 1280, green}, std::tuple{1500, 900, green},
                                       std::tuple{3500, 1024, white}, std::tuple{4095, 2047, white},
                                       std::tuple{0, 0, white}})
        EXPECT_TRUE(SameColor(large.GetPixelColor(x, y), colour)) << x << ", " << y;
}

TEST(KyImageFormats, CameraRawIsDeveloped)
{
    const auto folder = KyTest::MakeTemporaryFolder("cameraraw");
    WriteBytes(folder / "shot.dng", SyntheticNegative());
    // The file is asked for as camera raw, with no type given, and as tif. A digital negative is
    // built on the TIFF structure, so the last request must still end at type 19.
    for (uint32_t type : {19u, 0u, 6u}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        CKyImage image;
        ASSERT_EQ(image.Load(Wide(folder / "shot.dng"), type), 1) << image.GetLastError();
        EXPECT_EQ(image.GetType(), 19u) << "a digital negative is no plain TIFF picture";
        EXPECT_EQ(image.GetWidth(), 64u);
        EXPECT_EQ(image.GetHeight(), 48u);
        // The left part must come out bright and the right part dark. The limits are wide because
        // developing changes the raw values, so exact greys cannot be expected.
        EXPECT_GT(image.GetPixelGray(10, 24), 150);
        EXPECT_LT(image.GetPixelGray(54, 24), 60);
    }
    CKyImage image(Wide(folder / "shot.dng"), 19);
    EXPECT_EQ(image.Save(Wide(folder / "copy.dng"), 19), 0) << "camera raw is read only";
}

TEST(KyImageFormats, PaletteImagesBecomeColourJpegs)
{
    const auto folder = KyTest::MakeTemporaryFolder("palettejpeg");
    CKyImage image;
    FillPattern(image, 16, 16, 4);
    ASSERT_EQ(image.Save(Wide(folder / "p.jpg"), 3), 1);
    CKyImage reread(Wide(folder / "p.jpg"), 3);
    // JPEG has no palette, so the 4-bit indexes are turned into full colour when saving and the
    // file reads back at 24 bits.
    EXPECT_EQ(reread.GetBpp(), 24);
}

TEST(KyImageFormats, BitmapReadsSixteenAndThirtyTwoBitFiles)
{
    // Handmade bitmaps with 5-5-5 pixels and 8-8-8-8 bit fields, written top row first.
    const auto folder = KyTest::MakeTemporaryFolder("bitmapforms");
    // Resizes the vector to exactly the headers, so the caller can append pixel rows at its end,
    // and returns the padded row length needed to build them.
    auto header = [](std::vector<uint8_t>& f, int32_t width, int32_t height, uint16_t bpp, uint32_t compression,
                     uint32_t headerSize) {
        // Rows are padded to 4 bytes: 3 pixels of 16 bits are 48 bits, (48 + 31) / 32 = 2 words,
        // so 8 bytes, of which 2 are padding.
        const uint32_t rowBytes = ((uint32_t(width) * bpp + 31) / 32) * 4;
        const uint32_t offset = 14 + headerSize;
        f.assign(offset, 0);
        f[0] = 'B';
        f[1] = 'M';
        auto put32 = [&f](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                f[at + i] = uint8_t(v >> (8 * i));
        };
        // The file size needs the number of rows, so the sign of the height is dropped here, while
        // the height field below keeps it.
        put32(2, offset + rowBytes * uint32_t(std::abs(height)));
        put32(10, offset);
        put32(14, headerSize);
        put32(18, uint32_t(width));
        put32(22, uint32_t(height));
        f[26] = 1;
        f[28] = uint8_t(bpp);
        put32(30, compression);
        // The masks for red, green, blue and alpha occupy bytes 54 to 69, which exist only if the
        // header has at least 56 bytes. With a 40-byte header the vector ends at byte 54.
        if (headerSize >= 56) {
            put32(54, 0x00FF0000);
            put32(58, 0x0000FF00);
            put32(62, 0x000000FF);
            put32(66, 0xFF000000);
        }
        return rowBytes;
    };
    std::vector<uint8_t> f16;
    // The negative height marks the top row as the first one in the file.
    const uint32_t row16 = header(f16, 3, -2, 16, 0, 40);
    std::vector<uint8_t> pixels16(row16 * 2, 0);
    pixels16[0] = 0x00; // top-left: pure red 0x7C00
    pixels16[1] = 0x7C;
    // Row 1 starts at byte 8 and its third pixel lies 4 bytes further on, so the low byte of
    // 0x001F goes to byte 12.
    pixels16[row16 + 4] = 0x1F; // bottom-right: pure blue
    f16.insert(f16.end(), pixels16.begin(), pixels16.end());
    WriteBytes(folder / "b16.bmp", f16);
    CKyImage image16(Wide(folder / "b16.bmp"), 1);
    ASSERT_EQ(image16.IsValid(), 1) << image16.GetLastError();
    // The top-left pixel is at y = 1, as rows count from the bottom. The largest 5-bit value, 31,
    // must widen to 255, not to 31 * 8 = 248.
    EXPECT_EQ(image16.GetPixelColor(0, 1).rgbRed, 255);
    EXPECT_EQ(image16.GetPixelColor(2, 0).rgbBlue, 255);

    std::vector<uint8_t> f32;
    header(f32, 2, 1, 32, 3, 108);
    // Read low byte first, the first pixel is 0x281E140A, so the masks give red 30, green 20, blue
    // 10 and alpha 40. The differing alpha values show that the fourth byte is not ignored.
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
    // 14 bytes of file header, 40 of picture header and 256 palette entries of 4 bytes put the
    // coded data at byte 1078.
    std::vector<uint8_t> f(14 + 40 + 256 * 4, 0);
    f[0] = 'B';
    f[1] = 'M';
    // The offset 1078 needs two bytes, stored low first: 54 and then 4, as 4 * 256 + 54 = 1078.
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
    // 4, 9 repeats index 9 four times and 0, 0 ends the row. 0, 4 announces four literal indexes,
    // 1 to 4, whose even count needs no padding byte. 0, 1 ends the picture.
    const uint8_t data[] = {4, 9, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1};
    f.insert(f.end(), data, data + sizeof(data));
    WriteBytes(folder / "rle.bmp", f);
    CKyImage image(Wide(folder / "rle.bmp"), 1);
    ASSERT_EQ(image.IsValid(), 1) << image.GetLastError();
    // The height is positive, so the first coded row is the bottom one: the run lies at y = 0 and
    // the literal indexes at y = 1.
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(image.GetPixelIndex(x, 0), 9);
        EXPECT_EQ(image.GetPixelIndex(x, 1), x + 1);
    }
}

} // namespace
