// The mask overlay of the program objects, drawn onto real premultiplied
// targets and read back: straight colours blend as their alpha says, outlines
// sit on their pixels, scaling and opacity, and rebuilding only when marked or
// on another device.

#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/Program/ProgramMaskOverlay.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <vector>

namespace {

// An overlay image is built from a small mask, optionally given outline points, and drawn through
// a QPainter onto a target whose pixels are then compared with blends computed by hand. Rebuild
// comes first, PaintPoints then changes the image it made, and Draw puts the result on the target.
// The later tests cover scaling and opacity, when NeedsRebuild asks for a new image, and input
// that yields no image at all.
constexpr int kAlpha = 229;

// A 4 x 3 mask: the middle two columns of every row.
const std::vector<uint8_t> kMask = {0, 255, 255, 0,  //
                                    0, 255, 255, 0,  //
                                    0, 1, 255, 0};

QImage Target(int width, int height, QColor background)
{
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    target.fill(background);
    return target;
}

// One straight channel of value over background at alpha and opacity.
int Blend(int value, int background, double alpha)
{
    // Adding 0.5 rounds to the nearest integer. At alpha 229 / 255, 173 over 255 gives 155.4 + 26
    // = 181.4, so 181.
    return static_cast<int>(value * alpha + background * (1.0 - alpha) + 0.5);
}

// Allows a difference of one per channel, since blending in 8 bits may round differently from
// Blend.
void ExpectPixel(const QImage& image, int x, int y, int red, int green, int blue)
{
    const QColor c = image.pixelColor(x, y);
    EXPECT_NEAR(c.red(), red, 1) << x << "," << y;
    EXPECT_NEAR(c.green(), green, 1) << x << "," << y;
    EXPECT_NEAR(c.blue(), blue, 1) << x << "," << y;
}

} // namespace

TEST(ProgramMaskOverlayTest, FillBlendsAsItsStraightAlphaSaysAndTheRestStaysTransparent)
{
    QImage target = Target(4, 3, Qt::black);
    ProgramMaskOverlay overlay;
    {
        // The inner scope ends the painter before the target is read.
        QPainter painter(&target);
        ASSERT_TRUE(overlay.NeedsRebuild(painter));
        overlay.Rebuild(painter, kMask.data(), 4, 3, qRgba(0, 0, 255, kAlpha));
        overlay.Draw(painter, QRectF(0, 0, 4, 3), 1.0);
    }
    // The overlay keeps straight colours, so pixel() returns the colour and alpha exactly as
    // passed to Rebuild.
    EXPECT_EQ(overlay.Image().format(), QImage::Format_ARGB32);
    EXPECT_EQ(overlay.Image().pixel(1, 0), qRgba(0, 0, 255, kAlpha));
    EXPECT_EQ(overlay.Image().pixel(0, 0), 0u);
    // Premultiplied pixels holding full channels would give 255 here.
    ExpectPixel(target, 1, 0, 0, 0, Blend(255, 0, kAlpha / 255.0));
    // The mask holds 1 here, not 255: any value other than zero counts as filled.
    ExpectPixel(target, 1, 2, 0, 0, Blend(255, 0, kAlpha / 255.0));
    ExpectPixel(target, 0, 1, 0, 0, 0);
    ExpectPixel(target, 3, 1, 0, 0, 0);
}

TEST(ProgramMaskOverlayTest, OutlinePointsTakeTheirColourAndPointsOutsideAreSkipped)
{
    QImage target = Target(4, 3, Qt::white);
    ProgramMaskOverlay overlay;
    CKyPoint3DArray outline;
    // Valid points have x from 0 to 3 and y from 0 to 2. The last three lie just outside: left of
    // the picture, one column too far and one row too far.
    for (const CKyPoint3D point : {CKyPoint3D(1, 0, 0), CKyPoint3D(2, 2, 0), CKyPoint3D(-1, 0, 0), CKyPoint3D(4, 1, 0),
                                   CKyPoint3D(0, 3, 0)})
        outline.Add(point);
    {
        QPainter painter(&target);
        overlay.Rebuild(painter, kMask.data(), 4, 3, qRgba(255, 0, 0, kAlpha));
        // Must follow Rebuild, which creates the image the points are painted into.
        overlay.PaintPoints(outline, qRgba(173, 255, 47, kAlpha));
        overlay.Draw(painter, QRectF(0, 0, 4, 3), 1.0);
    }
    const double a = kAlpha / 255.0;
    // The point replaces the fill instead of blending over it: the expected colour is a single
    // blend with the white target, without any share of the red.
    ExpectPixel(target, 1, 0, Blend(173, 255, a), 255, Blend(47, 255, a));
    ExpectPixel(target, 2, 2, Blend(173, 255, a), 255, Blend(47, 255, a));
    ExpectPixel(target, 2, 0, 255, Blend(0, 255, a), Blend(0, 255, a));
    ExpectPixel(target, 0, 0, 255, 255, 255);
}

TEST(ProgramMaskOverlayTest, DrawsScaledIntoItsRectangleAtTheGivenOpacity)
{
    QImage target = Target(20, 12, Qt::black);
    ProgramMaskOverlay overlay;
    {
        QPainter painter(&target);
        overlay.Rebuild(painter, kMask.data(), 4, 3, qRgba(0, 255, 0, kAlpha));
        // Zoom 2 with the picture at (4, 2).
        overlay.Draw(painter, QRectF(4, 2, 8, 6), 0.5);
    }
    // Opacity multiplies the alpha: 229 * 0.5 is 114.5, and the tolerance of one in ExpectPixel
    // accepts either rounding.
    const int green = Blend(255, 0, kAlpha / 255.0 * 0.5);
    // Pixel centres well inside the two filled columns (x 6 to 9) and clear of them.
    ExpectPixel(target, 7, 4, 0, green, 0);
    ExpectPixel(target, 8, 6, 0, green, 0);
    // These two lie inside the rectangle, over the empty mask columns 0 and 3; the two after them
    // lie outside it, as it covers x 4 to 11 and y 2 to 7.
    ExpectPixel(target, 4, 4, 0, 0, 0);
    ExpectPixel(target, 11, 4, 0, 0, 0);
    ExpectPixel(target, 7, 1, 0, 0, 0);
    ExpectPixel(target, 15, 10, 0, 0, 0);
}

TEST(ProgramMaskOverlayTest, RebuildsOnlyWhenMarkedOrOnAnotherDevice)
{
    QImage first = Target(4, 3, Qt::black);
    QImage second = Target(4, 3, Qt::black);
    ProgramMaskOverlay overlay;
    QPainter painter(&first);
    overlay.Rebuild(painter, kMask.data(), 4, 3, qRgba(0, 0, 255, kAlpha));
    EXPECT_FALSE(overlay.IsDirty());
    EXPECT_FALSE(overlay.NeedsRebuild(painter));
    // The device is unchanged, so the mark alone has to ask for the rebuild.
    overlay.MarkDirty();
    EXPECT_TRUE(overlay.NeedsRebuild(painter));
    overlay.Rebuild(painter, kMask.data(), 4, 3, qRgba(0, 0, 255, kAlpha));
    EXPECT_FALSE(overlay.NeedsRebuild(painter));
    painter.end();

    QPainter other(&second);
    // Nothing was marked since the last Rebuild; the other target alone makes the image outdated.
    EXPECT_TRUE(overlay.NeedsRebuild(other));
    // Release drops the image and marks the overlay, so a later paint has to rebuild it.
    overlay.Release();
    EXPECT_TRUE(overlay.Image().isNull());
    EXPECT_TRUE(overlay.IsDirty());
}

TEST(ProgramMaskOverlayTest, NoMaskOrNoSizeDrawsNothing)
{
    QImage target = Target(4, 3, Qt::white);
    ProgramMaskOverlay overlay;
    QPainter painter(&target);
    overlay.Rebuild(painter, nullptr, 4, 3, qRgba(0, 0, 0, 255));
    EXPECT_TRUE(overlay.Image().isNull());
    // A missing mask still counts as built, so the overlay does not ask again on each paint.
    EXPECT_FALSE(overlay.NeedsRebuild(painter));
    overlay.Rebuild(painter, kMask.data(), 0, 3, qRgba(0, 0, 0, 255));
    // With no image, both painting points and drawing must do nothing and leave the target white.
    overlay.PaintPoints(CKyPoint3DArray(), qRgba(0, 0, 0, 255));
    overlay.Draw(painter, QRectF(0, 0, 4, 3), 1.0);
    painter.end();
    ExpectPixel(target, 1, 1, 255, 255, 255);
}
