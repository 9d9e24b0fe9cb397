/*
 * Draws small synthetic frames into transparent targets and checks which pixels were written and
 * with what colour. Colours are compared, within a small tolerance, with a bilinear sample
 * computed in floating point, while the vector forms and the worker bands must match the plain
 * rows byte for byte. Both checks are needed: the first ties the sampling to its definition, the
 * second ties the fast paths to each other. Because the targets start at zero and the sources are
 * opaque, alpha tells a written pixel from an untouched one.
 */
#include "Engine/Draw/FrameScaler.h"

#include "Engine/Draw/FrameWorkers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Clears the image because a new QImage holds undefined pixels; the tests count on an unwritten
// pixel being exactly 0.
QImage Target(int width, int height)
{
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    return target;
}

// A frame whose red channel grows by 10 per column and green by 10 per row.
QImage Ramp(int width, int height)
{
    QImage frame(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.setPixel(x, y, qRgb(std::min(255, 10 * x), std::min(255, 10 * y), 77));
    return frame;
}

// The bilinear sample of the ramp at source position (sx, sy), edges repeated.
QRgb RampAt(const QImage& frame, double sx, double sy)
{
    // Positions before the first pixel centre or past the last one are moved onto it, which
    // repeats the edge pixels.
    sx = std::clamp(sx, 0.0, frame.width() - 1.0);
    sy = std::clamp(sy, 0.0, frame.height() - 1.0);
    const auto channel = [&](int (*pick)(QRgb)) {
        // Stopping at the last pixel but one keeps x0 + 1 inside the frame. At sx = 23 in a frame
        // 24 wide, x0 is 22 and fx is 1, which gives exactly the last pixel. The frame must
        // therefore be at least two pixels in each direction.
        const int x0 = std::min(static_cast<int>(sx), frame.width() - 2);
        const int y0 = std::min(static_cast<int>(sy), frame.height() - 2);
        const double fx = sx - x0;
        const double fy = sy - y0;
        const double top = pick(frame.pixel(x0, y0)) * (1 - fx) + pick(frame.pixel(x0 + 1, y0)) * fx;
        const double bottom = pick(frame.pixel(x0, y0 + 1)) * (1 - fx) + pick(frame.pixel(x0 + 1, y0 + 1)) * fx;
        return top * (1 - fy) + bottom * fy;
    };
    return qRgb(static_cast<int>(std::lround(channel(qRed))), static_cast<int>(std::lround(channel(qGreen))),
                static_cast<int>(std::lround(channel(qBlue))));
}

// The tolerance covers rounding differences from the floating-point reference. Alpha gets none: it
// must be 255, so a pixel that was never written fails even where black is expected.
bool Near(QRgb actual, QRgb expected, int tolerance = 2)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance && qAlpha(actual) == 255;
}

} // namespace

TEST(FrameScalerTest, SamplesBilinearlyBetweenPixelCentres)
{
    // Two pixels, black and white, stretched over four: samples at -0.25, 0.25,
    // 0.75 and 1.25 source pixels, the outer ones held at the edges.
    QImage frame(2, 2, QImage::Format_ARGB32_Premultiplied);
    frame.setPixel(0, 0, qRgb(0, 0, 0));
    frame.setPixel(1, 0, qRgb(255, 255, 255));
    frame.setPixel(0, 1, qRgb(0, 0, 0));
    frame.setPixel(1, 1, qRgb(255, 255, 255));
    QImage target = Target(4, 2);
    ASSERT_TRUE(FrameScaler::DrawOpaque(frame, target, QRectF(0, 0, 4, 2)));
    // A quarter of 255 is 63.75, rounded to 64, and three quarters are 191.25, rounded to 191.
    const int expected[] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_NEAR(qRed(target.pixel(x, 0)), expected[x], 2) << x;
}

TEST(FrameScalerTest, MatchesBilinearSamplingAtManyScales)
{
    const QImage frame = Ramp(24, 20);
    struct Case
    {
        QRectF destination;
    };
    // In turn: same size, halved, doubled with an offset, placed at fractions, reaching over the
    // top left edge, and with a fractional size.
    const Case cases[] = {
        {QRectF(0, 0, 24, 20)},      {QRectF(0, 0, 12, 10)},   {QRectF(3, 2, 48, 40)},
        {QRectF(1.5, 0.5, 17, 13)},  {QRectF(-10, -5, 60, 50)}, {QRectF(5, 5, 7.3, 9.1)},
    };
    for (const Case& c : cases) {
        QImage target = Target(64, 48);
        ASSERT_TRUE(FrameScaler::DrawOpaque(frame, target, c.destination));
        const QRect covered = FrameScaler::CoveredPixels(c.destination, target.size());
        // Source pixels per target pixel: 0.5 when 24 columns are drawn 48 wide, 2 when drawn 12
        // wide. Shrinking still takes a single bilinear sample instead of averaging the pixels it
        // skips.
        const double sx = frame.width() / c.destination.width();
        const double sy = frame.height() / c.destination.height();
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                if (!covered.contains(x, y)) {
                    // Pixels outside the covered rectangle must keep the cleared value, so a row
                    // that runs one pixel too far is noticed.
                    ASSERT_EQ(target.pixel(x, y), 0u) << x << ", " << y;
                    continue;
                }
                // Measures from pixel centre to pixel centre, hence the two halves. With the left
                // edge at 3 and a scale of 0.5, target column 3 samples at 0.5 * 0.5 - 0.5 =
                // -0.25, which RampAt holds at the edge.
                const QRgb expected =
                    RampAt(frame, (x + 0.5 - c.destination.left()) * sx - 0.5, (y + 0.5 - c.destination.top()) * sy - 0.5);
                ASSERT_TRUE(Near(target.pixel(x, y), expected))
                    << c.destination.width() << " wide at " << x << ", " << y << ": " << std::hex << target.pixel(x, y)
                    << " against " << expected;
            }
    }
}

TEST(FrameScalerTest, WritesThePixelsWhoseCentresLieInsideTheDestination)
{
    struct Case
    {
        QRectF destination;
        QRect covered;
    };
    // From 10.4 to 30.4 the centres 10.5 to 29.5 lie inside, giving columns 10 to 29. From 10.6
    // down, row 10 with its centre at 10.5 drops out and row 11 is the first. Between 10.6 and
    // 10.9 there is no centre at all. Where nothing is covered the result must equal a default
    // QRect, not just any empty one.
    const Case cases[] = {
        {QRectF(10, 10, 20, 10), QRect(10, 10, 20, 10)},
        {QRectF(10.4, 10.6, 20, 10), QRect(10, 11, 20, 10)},
        {QRectF(10.6, 10, 0.3, 1), QRect()},
        {QRectF(-5, -5, 20, 20), QRect(0, 0, 15, 15)},
        {QRectF(90, 90, 20, 20), QRect(90, 90, 10, 10)},
        {QRectF(200, 0, 20, 20), QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameScaler::CoveredPixels(c.destination, QSize(100, 100)), c.covered)
            << c.destination.left() << ", " << c.destination.top();
}

TEST(FrameScalerTest, LargePicturesSharedOutInBandsStayWhole)
{
    // 1200 x 900 target pixels make several bands; every row must be written once.
    const QImage frame = Ramp(26, 26);
    QImage target = Target(1200, 900);
    FrameWorkers workers(3);
    ASSERT_TRUE(FrameScaler::DrawOpaque(frame, target, QRectF(0, 0, 1200, 900), &workers));
    const double sx = 26.0 / 1200.0;
    const double sy = 26.0 / 900.0;
    // The strides of 7 and 97 keep the floating-point reference affordable on a million pixels;
    // the two checks below cover what these samples leave out.
    for (int y = 0; y < 900; y += 7)
        for (int x = 0; x < 1200; x += 97)
            ASSERT_TRUE(Near(target.pixel(x, y), RampAt(frame, (x + 0.5) * sx - 0.5, (y + 0.5) * sy - 0.5)))
                << x << ", " << y;
    // Looks at every row, in its last column, so a row lost between two bands or cut short shows
    // as alpha 0.
    for (int y = 0; y < 900; ++y)
        ASSERT_EQ(qAlpha(target.pixel(1199, y)), 255) << y;
    // The bands give the bytes of one pass on the calling thread.
    QImage single = Target(1200, 900);
    ASSERT_TRUE(FrameScaler::DrawOpaque(frame, single, QRectF(0, 0, 1200, 900)));
    EXPECT_TRUE(single == target);
}

TEST(FrameScalerTest, RefusesWhatItCannotSample)
{
    QImage target = Target(10, 10);
    // Bilinear sampling needs a neighbour in both directions, so frames one pixel wide or high are
    // refused. The images are left unfilled, as only the return value matters here.
    EXPECT_FALSE(FrameScaler::DrawOpaque(QImage(1, 5, QImage::Format_RGB32), target, QRectF(0, 0, 5, 5)));
    EXPECT_FALSE(FrameScaler::DrawOpaque(QImage(5, 1, QImage::Format_RGB32), target, QRectF(0, 0, 5, 5)));
    EXPECT_FALSE(FrameScaler::DrawOpaque(QImage(5, 5, QImage::Format_RGB888), target, QRectF(0, 0, 5, 5)));
    // The source is a usable one here, so the refusal comes from the target's 16-bit format.
    QImage wrong(10, 10, QImage::Format_RGB16);
    EXPECT_FALSE(FrameScaler::DrawOpaque(Ramp(4, 4), wrong, QRectF(0, 0, 5, 5)));
}

TEST(FrameScalerTest, EveryRowFormGivesThePlainBytes)
{
    // Random opaque pixels, odd frame sizes and destinations that shrink,
    // stretch, clip and sit at fractional places; the vector forms and the
    // bands over workers must write exactly what the plain rows write.
    std::mt19937 random(48);
    QImage frame(37, 29, QImage::Format_ARGB32_Premultiplied);
    // The language leaves the order of the three random() calls open, so the colours may vary
    // between builds. That does no harm, because all results are compared on this one frame.
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb(static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                                      static_cast<int>(random() % 256)));
    const QRectF destinations[] = {
        QRectF(0, 0, 37, 29),       QRectF(0, 0, 18.5, 14.5), QRectF(0.3, 0.7, 11, 7),  QRectF(-20, -9, 300, 250),
        QRectF(5.5, 2.25, 123, 77), QRectF(1, 1, 2, 200),     QRectF(60, 40, 400, 300), QRectF(0, 0, 255, 3),
    };
    std::vector<FrameConverter::Instructions> levels = {FrameConverter::Instructions::Ssse3};
    if (FrameConverter::BestInstructions() >= FrameConverter::Instructions::Avx2)
        levels.push_back(FrameConverter::Instructions::Avx2);
    FrameWorkers workers(3);
    for (const QRectF& destination : destinations) {
        QImage plain = Target(256, 192);
        // The reference for this destination: plain rows without workers, drawn once and compared
        // with each of the other forms.
        ASSERT_TRUE(FrameScaler::DrawOpaque(frame, plain, destination, nullptr, FrameConverter::Instructions::Plain));
        for (const FrameConverter::Instructions level : levels) {
            // The cast gives both list entries the same pointer type; a bare nullptr beside
            // &workers would leave the list's type undeduced.
            for (FrameWorkers* shared : {static_cast<FrameWorkers*>(nullptr), &workers}) {
                QImage target = Target(256, 192);
                ASSERT_TRUE(FrameScaler::DrawOpaque(frame, target, destination, shared, level));
                // Compares the whole target, so a vector step that writes beyond the destination
                // fails as surely as a wrong colour inside it.
                EXPECT_TRUE(target == plain) << destination.left() << ", " << destination.top() << ", "
                                             << destination.width() << " x " << destination.height() << ", level "
                                             << static_cast<int>(level) << (shared ? ", shared" : "");
            }
        }
    }
}
