// Bitmap and device conversions on Qt's forms: Stretch's exact placement into
// a painter's rectangle (the thumbnail list's 90 x 80 cells), its area mean
// against Pillow's box filter and its raster operations; pictures to and from
// QImage, icons, regions of the selection, resources and RGBA buffers.

#include "Engine/Foundation/KyImage.h"
#include "tests/Engine/Foundation/KyImageTestSupport.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <string>

using namespace KyImageTest;
using namespace KyImaging;

namespace {

// Background colour of the canvases. QImage::pixel on an RGB32 image reports alpha as 255, so the
// constant carries FF on top and whole pixels can be compared with it.
constexpr QRgb kMagenta = 0xFFFF00FF;

// A picture whose quarters, as seen, are red (top left), green, blue and
// white (bottom right); it holds no magenta.
CKyImage Quarters(uint32_t width, uint32_t height)
{
    // CKyImage counts rows from the bottom while a canvas counts from the top. The loop walks rows
    // as seen and flips only when it writes: with height 20, py 0 goes to row 19.
    CKyImage image(width, height, 24, 0);
    for (int32_t py = 0; py < int32_t(height); ++py)
        for (int32_t x = 0; x < int32_t(width); ++x) {
            // Integer halves, so an odd size gives the extra column or row to the right or lower
            // side: width 33 splits into columns 0 to 15 and 16 to 32.
            const bool right = x >= int32_t(width) / 2, lower = py >= int32_t(height) / 2;
            const RGBQUAD c = !lower ? (right ? Rgb(0, 255, 0) : Rgb(255, 0, 0))
                                     : (right ? Rgb(255, 255, 255) : Rgb(0, 0, 255));
            image.SetPixelColor(x, int32_t(height) - 1 - py, c);
        }
    return image;
}

// The default size must hold the targets used below with magenta left around them; the farthest,
// at 100, 60 with 90 x 80, ends at pixel 189, 139.
QImage Canvas(int width = 200, int height = 150)
{
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(kMagenta);
    return canvas;
}

// The rectangle of the canvas that is not magenta.
QRect Drawn(const QImage& canvas)
{
    // Starts as a null rectangle, and each painted pixel is united into it. The result is a
    // bounding box, so holes inside it do not show; a caller that cares has to look at the pixels
    // as well.
    QRect box;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) != kMagenta)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(KyImageStretch, FillsTheRectangleExactlyAndUpright)
{
    struct Case
    {
        uint32_t width, height;
        QRect target;
        QPoint translate;
    };
    // The sizes cover shrinking by uneven factors, a one to one copy, enlarging, and a translated
    // painter. 7 x 5 into 131 x 97 divides evenly in neither direction, so a rounding slip at an
    // edge would leave or overrun a column or row.
    const Case cases[] = {
        {640, 480, {37, 21, 90, 80}, {0, 0}},  {90, 80, {0, 0, 90, 80}, {0, 0}},
        {33, 17, {11, 50, 90, 80}, {0, 0}},    {2448, 2048, {100, 60, 90, 80}, {0, 0}},
        {640, 480, {10, 10, 90, 80}, {25, 7}}, {7, 5, {3, 4, 131, 97}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CKyImage image = Quarters(c.width, c.height);
        QImage canvas = Canvas();
        {
            // The inner block destroys the painter, which ends the painting before the canvas is
            // read.
            QPainter painter(&canvas);
            painter.translate(c.translate);
            ASSERT_EQ(image.Stretch(&painter, c.target.x(), c.target.y(), c.target.width(), c.target.height()), 1);
        }
        // Stretch takes logical coordinates, so the painter's translation has to be added: 10, 10
        // moved by 25, 7 fills pixels 35, 17 to 124, 96.
        const QRect where = c.target.translated(c.translate);
        ASSERT_EQ(Drawn(canvas), where);
        // Every pixel of the rectangle drawn, the quarters where they were.
        for (int y = where.top(); y <= where.bottom(); ++y)
            for (int x = where.left(); x <= where.right(); ++x)
                ASSERT_NE(canvas.pixel(x, y), kMagenta) << x << "," << y;
        // The samples lie two pixels inside each corner, well away from the middle where shrinking
        // may blend two quarters. QRect's right() and bottom() are the last pixels inside, not one
        // past them.
        EXPECT_EQ(canvas.pixel(where.left() + 2, where.top() + 2), qRgb(255, 0, 0));
        EXPECT_EQ(canvas.pixel(where.right() - 2, where.top() + 2), qRgb(0, 255, 0));
        EXPECT_EQ(canvas.pixel(where.left() + 2, where.bottom() - 2), qRgb(0, 0, 255));
        EXPECT_EQ(canvas.pixel(where.right() - 2, where.bottom() - 2), qRgb(255, 255, 255));
    }
    // The RECT form, and a palette picture.
    CKyImage palette;
    FillPattern(palette, 45, 30, 4);
    QImage canvas = Canvas();
    {
        QPainter painter(&canvas);
        // The right and bottom of a RECT are exclusive: 95 - 5 and 86 - 6 give the same 90 x 80
        // cell.
        ASSERT_EQ(palette.Stretch(&painter, RECT{5, 6, 95, 86}), 1);
    }
    EXPECT_EQ(Drawn(canvas), QRect(5, 6, 90, 80));
}

TEST(KyImageStretch, ShrinkingAveragesLikePillowsBoxFilter)
{
    CKyImage image;
    // Exactly twice the target in both directions, so each drawn pixel is the mean of one 2 x 2
    // block and no block is shared between neighbours.
    FillRandom(image, 180, 160, false, 31);
    QImage canvas = Canvas(90, 80);
    {
        QPainter painter(&canvas);
        ASSERT_EQ(image.Stretch(&painter, 0, 0, 90, 80), 1);
    }
    const auto folder = KyTest::MakeTemporaryFolder("stretchbox");
    const auto in = folder / "in.rgb", out = folder / "out.rgb";
    // The file is raw, without a header, which is why the script repeats mode and size: 180 x 160
    // x 3 = 86400 bytes. Pillow reads rows from the top, the order in which the canvas is
    // compared.
    WriteBytes(in, RgbBytes(image));
    const std::string script = "import sys\n"
                               "from PIL import Image\n"
                               "im = Image.frombytes('RGB', (180, 160), open(sys.argv[1], 'rb').read())\n"
                               "open(sys.argv[2], 'wb').write(im.resize((90, 80), Image.BOX).tobytes())\n";
    // Python with Pillow is a requirement of this test: without it the assertion fails, the test
    // is not skipped.
    ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script, in.string(), out.string()}), 0);
    const std::vector<uint8_t> theirs = ReadBytes(out);
    ASSERT_EQ(theirs.size(), size_t(90 * 80 * 3));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 90; ++x) {
            const QRgb ours = canvas.pixel(x, y);
            const uint8_t* p = &theirs[(size_t(y) * 90 + size_t(x)) * 3];
            // One step of tolerance allows for rounding: four values that sum to 42 have the mean
            // 10.5, which may become 10 or 11.
            ASSERT_NEAR(qRed(ours), p[0], 1) << x << "," << y;
            ASSERT_NEAR(qGreen(ours), p[1], 1) << x << "," << y;
            ASSERT_NEAR(qBlue(ours), p[2], 1) << x << "," << y;
        }
}

TEST(KyImageStretch, EnlargingTakesTheNearestPixel)
{
    CKyImage image;
    FillRandom(image, 9, 8, false, 3);
    QImage canvas = Canvas(90, 80);
    {
        QPainter painter(&canvas);
        ASSERT_EQ(image.Stretch(&painter, 0, 0, 90, 80), 1);
    }
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 90; ++x) {
            // Both sides grow by ten, so dividing by 10 finds the source pixel, and 7 minus the
            // row flips it: canvas pixel 25, 13 comes from column 2, row 6. The comparison is
            // exact, so any blending between neighbours fails.
            const RGBQUAD c = image.GetPixelColor(x / 10, 7 - y / 10, 0);
            ASSERT_EQ(canvas.pixel(x, y), qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue)) << x << "," << y;
        }
}

TEST(KyImageStretch, RasterOperationsAndMirroring)
{
    CKyImage image = Quarters(40, 20);
    struct Case
    {
        uint32_t rop;
        QRgb background;
        QRgb expected; // at the red quarter
    };
    // The source at the sampled spot is FF0000, and each result follows bit by bit. SRCAND: FF0000
    // and 8080FF give 800000. SRCERASE takes the source and the inverted background: FF0000 and
    // FF00FF give FF0000. MERGEPAINT takes the inverted source or the background: 00FFFF.
    // NOTSRCERASE inverts FF00FF to 00FF00.
    const Case cases[] = {
        {SRCCOPY, 0xFF123456, qRgb(255, 0, 0)},       {SRCINVERT, 0xFF00FF00, qRgb(255, 255, 0)},
        {SRCAND, 0xFF8080FF, qRgb(128, 0, 0)},         {SRCPAINT, 0xFF0000FF, qRgb(255, 0, 255)},
        {NOTSRCCOPY, 0xFF123456, qRgb(0, 255, 255)},   {BLACKNESS, 0xFF123456, qRgb(0, 0, 0)},
        {WHITENESS, 0xFF123456, qRgb(255, 255, 255)}, {DSTINVERT, 0xFF123456, qRgb(0xED, 0xCB, 0xA9)},
        {SRCERASE, 0xFF00FF00, qRgb(255, 0, 0)},       {MERGEPAINT, 0xFF0000FF, qRgb(0, 255, 255)},
        {NOTSRCERASE, 0xFF0000FF, qRgb(0, 255, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop);
        // The canvas has the size of the picture, so no scaling can alter the colours that enter
        // the operation.
        QImage canvas(40, 20, QImage::Format_RGB32);
        canvas.fill(c.background);
        {
            QPainter painter(&canvas);
            ASSERT_EQ(image.Stretch(&painter, 0, 0, 40, 20, c.rop), 1);
        }
        // Only the colour bits count; the top byte of an RGB32 pixel carries no meaning and a
        // bitwise operation may change it.
        EXPECT_EQ(canvas.pixel(3, 3) & 0xFFFFFF, c.expected & 0xFFFFFF);
    }
    // Operations that need a brush are refused, and nothing is drawn.
    QImage canvas = Canvas(40, 20);
    {
        QPainter painter(&canvas);
        EXPECT_EQ(image.Stretch(&painter, 0, 0, 40, 20, 0x00F00021), 0); // PATCOPY
        EXPECT_EQ(image.Stretch(&painter, 0, 0, 0, 20), 0);
        // A negative width mirrors the picture across.
        ASSERT_EQ(image.Stretch(&painter, 40, 0, -40, 20), 1);
    }
    EXPECT_EQ(Drawn(canvas), QRect(0, 0, 40, 20));
    // Starting at x 40 with width -40 covers columns 0 to 39, and the green quarter from the right
    // now stands on the left. The rows keep their order.
    EXPECT_EQ(canvas.pixel(2, 2), qRgb(0, 255, 0));
    EXPECT_EQ(image.Stretch(nullptr, 0, 0, 40, 20), 0);
    CKyImage empty;
    // Declared after the canvas and so destroyed before it; a painter must not outlive the image
    // it paints on.
    QPainter painter(&canvas);
    EXPECT_EQ(empty.Stretch(&painter, 0, 0, 40, 20), 0);
}

TEST(KyImageBitmap, MakeBitmapIsUprightInTheRightFormat)
{
    CKyImage colour = Quarters(8, 6);
    ASSERT_EQ(colour.AlphaCreate(), 1);
    // Row 5 is the top one of six, so this alpha must turn up at 0, 0 of the QImage. The neighbour
    // checked below still has 255, since AlphaCreate starts opaque.
    colour.AlphaSet(0, 5, 70); // top left, as seen
    // Without the second argument the alpha plane is left out, although the picture has one.
    const QImage plain = colour.MakeBitmap();
    ASSERT_EQ(plain.format(), QImage::Format_RGB32);
    EXPECT_EQ(plain.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(plain.pixel(7, 5), qRgb(255, 255, 255));
    const QImage transparent = colour.MakeBitmap(nullptr, 1);
    ASSERT_EQ(transparent.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(transparent.pixel(0, 0)), 70);
    EXPECT_EQ(qAlpha(transparent.pixel(1, 0)), 255);
    // With a device given, the result is expected in the device's format, here premultiplied, and
    // not in the ARGB32 of the call before.
    QImage device(4, 4, QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(colour.MakeBitmap(&device, 1).format(), QImage::Format_ARGB32_Premultiplied);

    CKyImage palette;
    FillPattern(palette, 9, 7, 8);
    // Makes the palette entry of the top left pixel transparent. Transparency of an indexed
    // picture then lives in the colour table, so every pixel with that index shares it.
    palette.SetTransIndex(palette.GetPixelIndex(0, 6));
    const QImage indexed = palette.MakeBitmap(nullptr, 1);
    ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);
    EXPECT_EQ(indexed.pixelIndex(0, 0), palette.GetPixelIndex(0, 6));
    EXPECT_EQ(qAlpha(indexed.pixel(0, 0)), 0);
    const RGBQUAD c = palette.GetPixelColor(4, 2, 0);
    // Row 2 from the bottom of seven is row 4 from the top. Alpha is masked off because this pixel
    // may use the transparent index too.
    EXPECT_EQ(indexed.pixel(4, 4) & 0xFFFFFF, qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue) & 0xFFFFFF);
}

TEST(KyImageBitmap, CreateFromHBITMAPTakesEachFormBack)
{
    QImage argb(7, 5, QImage::Format_ARGB32);
    // Every channel has its own ramp and stays within a byte: at most 180 for red, 200 for green
    // and 160 for alpha. Swapped channels or axes would therefore show.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            argb.setPixel(x, y, qRgba(x * 30, y * 50, 99, 40 + x * 20));
    CKyImage image;
    ASSERT_EQ(image.CreateFromHBITMAP(argb, 1), 1);
    ASSERT_EQ(image.GetBpp(), 24);
    ASSERT_EQ(image.AlphaIsValid(), 1);
    EXPECT_TRUE(SameColor(image.GetPixelColor(3, 4, 0), Rgb(90, 0, 99))); // top row, as seen
    // Column 3 was given 40 + 3 * 20 = 100.
    EXPECT_EQ(image.AlphaGet(3, 4), 100);
    EXPECT_EQ(image.MakeBitmap(nullptr, 1), argb);
    // The same picture without the flag: its alpha is ignored, and the plane from the first call
    // must be gone too.
    ASSERT_EQ(image.CreateFromHBITMAP(argb), 1);
    EXPECT_EQ(image.AlphaIsValid(), 0);

    QImage indexed(6, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(200, 100, 50), qRgb(9, 9, 9)});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            indexed.setPixel(x, y, uint((x + y) % 3));
    // 5000 dots per metre times 0.0254 is exactly 127 dots per inch, so the check below needs no
    // tolerance.
    indexed.setDotsPerMeterX(5000);
    indexed.setDotsPerMeterY(5000);
    ASSERT_EQ(image.CreateFromHBITMAP(indexed), 1);
    EXPECT_EQ(image.GetBpp(), 8);
    EXPECT_EQ(image.GetPixelIndex(1, 2), 1);
    EXPECT_TRUE(SameColor(image.GetPaletteColor(1), Rgb(200, 100, 50)));
    EXPECT_EQ(image.GetXDPI(), 127);

    QImage mono(9, 4, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    // The ninth pixel is the first bit of a row's second byte, which tests both the bit order and
    // the step to the next byte.
    mono.setPixel(8, 0, 1);
    ASSERT_EQ(image.CreateFromHBITMAP(mono), 1);
    EXPECT_EQ(image.GetBpp(), 1);
    EXPECT_EQ(image.GetPixelIndex(8, 3), 1);
    EXPECT_EQ(image.GetPixelIndex(7, 3), 0);

    // This format has no colour table; the gray value itself must come back as the palette index.
    QImage gray(3, 2, QImage::Format_Grayscale8);
    gray.fill(77);
    ASSERT_EQ(image.CreateFromHBITMAP(gray), 1);
    EXPECT_EQ(image.IsGrayScale(), 1);
    EXPECT_EQ(image.GetPixelIndex(2, 1), 77);
    // A null picture changes nothing.
    const Snapshot before = Take(image);
    EXPECT_EQ(image.CreateFromHBITMAP(QImage()), 0);
    EXPECT_EQ(Take(image), before);
}

TEST(KyImageBitmap, MakeIconKeepsTheTransparency)
{
    CKyImage image = Quarters(16, 16);
    ASSERT_EQ(image.AlphaCreate(), 1);
    image.AlphaSet(0, 15, 0);
    const QIcon icon = image.MakeIcon(nullptr, 1);
    ASSERT_FALSE(icon.isNull());
    // The pixmap's own format depends on the platform, so it is converted to plain ARGB32 before
    // alpha is read. Comparing with qRgb below also demands that the pixel is opaque.
    const QImage shown = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
    EXPECT_EQ(shown.pixel(15, 0), qRgb(0, 255, 0));
    EXPECT_TRUE(CKyImage().MakeIcon().isNull());
}

TEST(KyImageRegion, SelectionToHRGNHoldsExactlyTheSelectedPixels)
{
    CKyImage image(30, 20, 24, 0);
    QRegion region;
    EXPECT_EQ(image.SelectionToHRGN(region), 0);
    EXPECT_TRUE(region.isEmpty());
    // Selection coordinates count from the bottom, so the top of these rectangles is the larger
    // number.
    ASSERT_EQ(image.SelectionAddEllipse(RECT{2, 18, 20, 3}), 1);
    ASSERT_EQ(image.SelectionAddRect(RECT{22, 10, 28, 0}), 1);
    ASSERT_EQ(image.SelectionAddPixel(29, 19), 1);
    ASSERT_EQ(image.SelectionToHRGN(region), 1);
    // Compares all 600 pixels in both directions, so a pixel too many fails just like one missing;
    // 19 - py turns the region's row into the picture's.
    for (int32_t py = 0; py < 20; ++py)
        for (int32_t x = 0; x < 30; ++x)
            ASSERT_EQ(region.contains(QPoint(x, py)), image.SelectionIsInside(x, 19 - py) == 1) << x << "," << py;
    EXPECT_TRUE(region.contains(QPoint(29, 0)));
}

TEST(KyImageResource, LoadsPicturesOfTheLanguageLibraryOnly)
{
    CKyImage image;
    // The prefix :/ names a path in Qt's resource system. Type 4 is the number under which the PNG
    // further down is saved.
    ASSERT_EQ(image.LoadResource(L":/Engine/Ko/8143.png", 4), 1) << image.GetLastError();
    EXPECT_GT(image.GetWidth(), 0u);
    EXPECT_EQ(image.LoadResource(L":/Engine/Ko/no such picture.png", 4), 0);
    // A file of the file system is no resource, even when it is a picture.
    const auto folder = KyTest::MakeTemporaryFolder("resource");
    CKyImage picture;
    FillPattern(picture, 5, 5, 24);
    ASSERT_EQ(picture.Save(Wide(folder / "p.png"), 4), 1);
    EXPECT_EQ(image.LoadResource(Wide(folder / "p.png"), 4), 0);
}

TEST(KyImageRgba, Encode2RGBAWritesFourBytesAPixel)
{
    CKyImage image(2, 2, 24, 0);
    image.SetPixelColor(0, 0, Rgb(1, 2, 3));
    image.SetPixelColor(1, 0, Rgb(4, 5, 6));
    image.SetPixelColor(0, 1, Rgb(7, 8, 9));
    image.SetPixelColor(1, 1, Rgb(10, 11, 12));
    // Encode2RGBA allocates the buffer itself and the caller has to give it back through
    // FreeMemory after each successful call.
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    ASSERT_EQ(image.Encode2RGBA(buffer, size), 1);
    ASSERT_EQ(size, 16);
    // Rows come in the picture's own order, bottom row first, and alpha is 255 because there is no
    // alpha plane yet.
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 16),
              (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
    CKyImage::FreeMemory(buffer);
    ASSERT_EQ(image.AlphaCreate(), 1);
    image.AlphaSet(1, 1, 33);
    // The last argument turns the order to top row first, so the output begins with pixel 0, 1 and
    // the alpha of 33 lands in the eighth byte.
    ASSERT_EQ(image.Encode2RGBA(buffer, size, 1), 1);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), (std::vector<uint8_t>{7, 8, 9, 255, 10, 11, 12, 33}));
    CKyImage::FreeMemory(buffer);
    CKyImage empty;
    EXPECT_EQ(empty.Encode2RGBA(buffer, size), 0);
    // A failed call hands back a null pointer, so nothing is left to free.
    EXPECT_EQ(buffer, nullptr);
}

} // namespace
