// The particle object: its results on small hand-made particles found by a
// real run, completion without what it needs, the hit test inside its
// contour, and its picture drawn onto a premultiplied target and read back at
// the pixels that decide: fill, contours, class colour, selection pulse.

#include "Engine/Program/EngineProgramBaseGroupNode.h"
#include "tests/Engine/Program/ParticleScene.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using ParticleTest::Particle;
using ParticleTest::Rgb;
using ParticleTest::Scene;

// The results of the only particle of the scene, by id.
struct Found
{
    // The constructor runs the analysis and demands exactly one particle, so each lookup that
    // follows means that one. It uses EXPECT because ASSERT returns from its function and cannot
    // stand in a constructor; a test therefore goes on after a failure here. The scene is held by
    // reference and must outlive this object.
    explicit Found(Scene& scene) : scene(scene)
    {
        EXPECT_EQ(scene.Run(), 1);
        EXPECT_EQ(scene.Count(), 1);
    }
    // Asks the scene anew at each lookup and keeps no values, so an id read after the scene has
    // changed gives the changed state.
    double operator[](int id) { return scene.Result(0, id); }
    Scene& scene;
};

// The smallest particle is where lengths become 0. Its contour has one point and no step, so
// result 110 is 0, and the ratios built on lengths must still come out as 100.
TEST(EngineMeasureProgramObjectParticleAnalysisTest, OnePixelHasNoPerimeterAFullBoxAndFullCircularity)
{
    Scene scene(20, 10);
    scene.Set(7, 4);
    Found r(scene);
    EXPECT_EQ(r[101], 1);
    EXPECT_EQ(r[103], 7);
    EXPECT_EQ(r[104], 4);
    EXPECT_EQ(r[110], 0);
    EXPECT_EQ(r[112], 1);
    EXPECT_EQ(r[113], 1);
    EXPECT_EQ(r[114], 1);
    EXPECT_EQ(r[115], 100);
    EXPECT_EQ(r[116], 7);
    EXPECT_EQ(r[117], 4);
    // The diameter of the circle with the particle's area: pi * (d / 2)^2 = 1 gives d = 2 * sqrt(1
    // / pi), about 1.128.
    EXPECT_DOUBLE_EQ(r[123], 2 * std::sqrt(1 / std::numbers::pi));
    EXPECT_EQ(r[124], 100);
    // The diameter searches start above 0, so the one pixel measures no
    // division by 0.
    EXPECT_EQ(r[119], DBL_MIN);
    EXPECT_EQ(r[122], 100);
}

// The box of 3 x 3 holds 9 pixels, 8 of them set. The one clear pixel is enclosed, so it counts
// once as hole area (105) and once as a hole (106).
TEST(EngineMeasureProgramObjectParticleAnalysisTest, ASquareWithoutItsCentreHasOneHoleOfOnePixel)
{
    Scene scene(10, 10);
    scene.Rectangle(3, 3, 5, 5);
    scene.Set(4, 4, 0);
    Found r(scene);
    EXPECT_EQ(r[101], 8);
    EXPECT_EQ(r[105], 1);
    EXPECT_EQ(r[106], 1);
    // The hole's share of the filled particle: 1 of 9 pixels, 11.11 percent. Dividing by the 8 set
    // pixels would give 12.5.
    EXPECT_DOUBLE_EQ(r[107], 100.0 / 9.0);
    // The area with its holes filled, 8 + 1 = 9; the next figure is its share of the 10 x 10
    // picture, 9 percent, where the set pixels alone would give 8.
    EXPECT_EQ(r[108], 9);
    EXPECT_DOUBLE_EQ(r[109], 9.0);
    // The contour runs through pixel centres, so a side of 3 pixels is 2 steps long and the round
    // trip is 4 * 2 = 8.
    EXPECT_EQ(r[110], 8);
    EXPECT_EQ(r[111], 8) << "a hole contour of one point adds nothing";
    EXPECT_EQ(r[103], 4);
    EXPECT_EQ(r[104], 4);
    ASSERT_EQ(scene.At(0).GetHoleContours().size(), 1u);
    EXPECT_EQ(scene.At(0).GetHoleContours()[0].GetCount(), 1);
}

// The box is 5 x 5 and the bay clears the 3 pixels (4, 4) to (4, 6). As the bay touches the bottom
// row of the box, it belongs to the outside: filling adds nothing, and 108 equals 101.
TEST(EngineMeasureProgramObjectParticleAnalysisTest, AGapOpenToTheBoxBorderIsNoHole)
{
    Scene scene(10, 10);
    scene.Rectangle(2, 2, 6, 6);
    // A bay from the bottom edge of the box into its middle.
    scene.Rectangle(4, 4, 4, 6, 0);
    Found r(scene);
    EXPECT_EQ(r[106], 0);
    EXPECT_EQ(r[105], 0);
    EXPECT_EQ(r[108], r[101]);
    EXPECT_TRUE(scene.At(0).GetHoleContours().empty());
}

// Two holes of different shape show that areas and perimeters are summed over the holes, and that
// a hole's contour runs through the hole's own border pixels: 3 x 3 gives 4 * 2 = 8 steps, 4 x 2
// gives 2 * (3 + 1) = 8.
TEST(EngineMeasureProgramObjectParticleAnalysisTest, HolesCountWithTheirPerimeters)
{
    Scene scene(30, 20);
    scene.Rectangle(2, 2, 20, 12);
    scene.Rectangle(5, 5, 7, 7, 0);   // 9 pixels, contour of 8 steps
    scene.Rectangle(12, 5, 15, 6, 0); // 8 pixels, contour of 8 steps
    Found r(scene);
    EXPECT_EQ(r[106], 2);
    EXPECT_EQ(r[105], 17);
    // Corners are inclusive, so columns 2 to 20 are 19 and rows 2 to 12 are 11: 209 pixels less 17
    // in the holes leaves 192.
    EXPECT_EQ(r[101], 19 * 11 - 17);
    // The outer contour alone, 18 steps across and 10 down, both twice: 56. With the holes' 8 + 8
    // the total perimeter is 72.
    EXPECT_EQ(r[110], 2 * 18 + 2 * 10);
    EXPECT_EQ(r[111], r[110] + 8 + 8);
}

TEST(EngineMeasureProgramObjectParticleAnalysisTest, AreaPercentagesUseTheAreaOfInterestOrThePicture)
{
    // The particle has 100 pixels. An area of interest of 0 or below gives way to the picture's
    // 10000 pixels, hence 1 percent; 400 gives 100 / 400, 25 percent. The particle is solid, so
    // the share with holes filled (109) is the same as the plain one (102).
    for (const auto& [aoi, expected] : {std::pair{0.0, 1.0}, std::pair{-5.0, 1.0}, std::pair{400.0, 25.0}}) {
        Scene scene(100, 100);
        scene.Rectangle(10, 10, 19, 19);
        ASSERT_EQ(scene.Run(aoi), 1);
        EXPECT_DOUBLE_EQ(scene.Result(0, 102), expected) << aoi;
        EXPECT_DOUBLE_EQ(scene.Result(0, 109), expected) << aoi;
    }
}

// Ten pixels in one row, columns 3 to 12. It tells apart lengths counted in pixels (10), lengths
// between pixel centres (9) and positions that are rounded (116) or exact (103).
TEST(EngineMeasureProgramObjectParticleAnalysisTest, AHorizontalBarOfTenLiesAtAngleZero)
{
    Scene scene(20, 5);
    scene.Rectangle(3, 2, 12, 2);
    Found r(scene);
    EXPECT_EQ(r[121], 0);
    EXPECT_EQ(r[113], 10);
    EXPECT_EQ(r[114], 1);
    // The box sides as a percentage, 1 / 10, where the single pixel has 1 / 1 and so 100.
    EXPECT_EQ(r[115], 10);
    EXPECT_EQ(r[116], 8) << "the centre 7.5 rounds up";
    EXPECT_EQ(r[119], 9) << "from the first pixel centre to the last";
    // A contour without area: the pixels' centroid.
    EXPECT_DOUBLE_EQ(r[103], 7.5);
    EXPECT_DOUBLE_EQ(r[104], 2);
    // The contour of a line goes out and back over the same pixels: 9 steps each way.
    EXPECT_EQ(r[110], 18);
}

// Rows count downwards in the picture while the angle counts upwards, so the sign is easy to turn
// round. Step 1 runs from (5, 5) to (14, 14), falling to the right, and gives 135; step -1 runs
// from (5, 14) to (14, 5), rising, and gives 45.
TEST(EngineMeasureProgramObjectParticleAnalysisTest, TheFeretAngleCountsUpwardsFromTheLeftEnd)
{
    struct Case
    {
        int step;
        double angle;
    };
    for (const Case c : {Case{1, 135.0}, Case{-1, 45.0}}) {
        Scene scene(20, 20);
        for (int i = 0; i < 10; ++i)
            scene.Set(5 + i, c.step > 0 ? 5 + i : 14 - i);
        Found r(scene);
        EXPECT_NEAR(r[121], c.angle, 1e-9) << c.step;
        // Ten pixels are nine diagonal steps of sqrt(2) from first centre to last, about 12.73.
        EXPECT_NEAR(r[119], 9 * std::sqrt(2.0), 1e-9);
        // A line of length 12.73 seen e degrees off its own direction looks 12.73 * sin(e) wide,
        // so 0.06 allows the narrowest direction found to be about 0.27 degrees off.
        EXPECT_NEAR(r[118], 0, 0.06) << "a line has no width";
        EXPECT_LT(r[122], 1);
    }
}

TEST(EngineMeasureProgramObjectParticleAnalysisTest, ColourStatisticsCoverTheParticlePixelsOnly)
{
    // The background is brighter than each colour set on the particle, so one background pixel in
    // the statistics would lift the maximum to 200 and move the mean.
    Scene scene(10, 10, Rgb{200, 200, 200});
    scene.Rectangle(2, 2, 4, 2);
    scene.Colour(2, 2, Rgb{10, 0, 7});
    scene.Colour(3, 2, Rgb{20, 0, 7});
    scene.Colour(4, 2, Rgb{30, 0, 7});
    Found r(scene);
    // In the order of the ids: minimum, maximum, mean, the span as a percentage of the mean, and
    // the deviation. For 10, 20, 30 the span is (30 - 10) / 20, so 100 percent, and the deviation
    // divides by n - 1: sqrt((100 + 0 + 100) / 2) = 10, where dividing by 3 would give 8.16.
    const double red[] = {10, 30, 20, 100, 10};
    // A channel that is 0 throughout has the mean 0 as divisor for the fourth figure; the result
    // must be 0, not NaN.
    const double green[] = {0, 0, 0, 0, 0};
    const double blue[] = {7, 7, 7, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(r[125 + i], red[i]) << 125 + i;
        EXPECT_DOUBLE_EQ(r[130 + i], green[i]) << 130 + i;
        EXPECT_DOUBLE_EQ(r[135 + i], blue[i]) << 135 + i;
    }
}

TEST(EngineMeasureProgramObjectParticleAnalysisTest, ColoursOfAPalettePictureAreItsPaletteColours)
{
    Scene scene(8, 8);
    scene.Rectangle(1, 1, 2, 2);
    CKyImage grey;
    grey.Create(8, 8, 8, 0);
    grey.SetGrayPalette();
    // Each pixel holds the index 77, which a grey palette turns into (77, 77, 77), so the three
    // channels must agree.
    grey.Clear(77);
    // The scene's picture is replaced before the run, because the colours are read from the source
    // during the analysis.
    scene.source.Copy(grey, 1, 1, 1);
    Found r(scene);
    // The first id of each channel's block of five: 125, 130 and 135.
    for (int channel : {125, 130, 135}) {
        EXPECT_EQ(r[channel], 77);
        EXPECT_EQ(r[channel + 1], 77);
        EXPECT_EQ(r[channel + 3], 0) << "no colour differences";
    }
}

// Result 105 is the hole area, 1 here, and its upper limit of 0.5 rejects the particle. The run
// through the scene shows that the particle is dropped while the run itself succeeds; the particle
// made by hand then shows what a rejected one still holds.
TEST(EngineMeasureProgramObjectParticleAnalysisTest, ARejectedParticleKeepsTheResultsUpToTheFailingOne)
{
    Scene scene(10, 10);
    scene.Rectangle(2, 2, 4, 4);
    scene.Set(3, 3, 0);
    scene.program.GetFilterUpper()->insert({105, 0.5});
    ASSERT_EQ(scene.Run(), 1);
    EXPECT_EQ(scene.Count(), 0);

    // The same particle made by hand.
    CEngineProgramParticleAnalysis program;
    program.GetFilterUpper()->insert({105, 0.5});
    Particle particle;
    // The mask covers the box row by row, one byte a pixel, with 0 for the hole in the middle. The
    // particle takes the array over, so the test does not delete it.
    auto* mask = new unsigned char[9]{255, 255, 255, 255, 0, 255, 255, 255, 255};
    particle.SetPixelBuffer(mask);
    // Both corners belong to the box: 2 to 4 is three pixels, which makes the 9 bytes of the mask.
    particle.SetObjectBound(CKyRect(2, 2, 4, 4));
    // The count comes from the caller and has to match the mask, 9 less the hole.
    particle.SetPixelCount(8);
    particle.SetSourceImage(&scene.source);
    particle.SetProgramParticleAnalysis(&program);
    EXPECT_EQ(particle.Completion(), 0);
    // The failing result is kept as well: 101 to 105 are five, and nothing from 106 on is
    // calculated.
    EXPECT_EQ(particle.GetResultsCounts(), 5);
    EXPECT_EQ(particle.GetStatus(), CEngineDrawObjectBase::kStatusCreating);
}

TEST(EngineMeasureProgramObjectParticleAnalysisTest,
     CompletionNeedsAMaskASourceHoldingTheBoundAndAFreshStatus)
{
    Scene scene(10, 10);
    struct Case
    {
        const char* what;
        bool mask;
        bool source;
        CKyRect bound;
        int status;
    };
    // The first row has all it needs, but its status is no longer the fresh 0, so the status alone
    // refuses it. Each of the other rows has status 0 and one thing wrong with its mask, source or
    // box.
    const Case cases[] = {{"complete", true, true, CKyRect(1, 1, 2, 2), 1},
                          {"no mask", false, true, CKyRect(1, 1, 2, 2), 0},
                          {"no source", true, false, CKyRect(1, 1, 2, 2), 0},
                          {"beyond the picture", true, true, CKyRect(8, 8, 9, 10), 0},
                          {"upside down", true, true, CKyRect(2, 2, 1, 1), 0},
                          {"not whole", true, true, CKyRect(1.5, 1, 2.5, 2), 0},
                          {"not finite", true, true, CKyRect(1, 1, NAN, 2), 0}};
    for (const Case& c : cases) {
        Particle particle;
        // Four bytes fit a box of 2 x 2. The box (8, 8) to (9, 10) would need six and its row 10
        // lies below the picture's last row 9, so the box has to be refused before the mask is
        // read.
        if (c.mask)
            particle.SetPixelBuffer(new unsigned char[4]{255, 255, 255, 255});
        if (c.source)
            particle.SetSourceImage(&scene.source);
        particle.SetObjectBound(c.bound);
        particle.SetPixelCount(4);
        particle.SetStatus(c.status);
        EXPECT_EQ(particle.Completion(), 0) << c.what;
        EXPECT_EQ(particle.GetResultsCounts(), 0) << c.what;
        // The return value tells success and is not the area, which would be 4. This result needs
        // the source but neither a mask nor a valid box, so it succeeds in rows that Completion
        // refuses.
        EXPECT_EQ(particle.CalcResultValue(101), c.source ? 1 : 0) << c.what;
    }
    // Without a program there are no filters: it completes.
    Particle particle;
    particle.SetPixelBuffer(new unsigned char[4]{255, 255, 255, 255});
    particle.SetSourceImage(&scene.source);
    particle.SetObjectBound(CKyRect(1, 1, 2, 2));
    particle.SetPixelCount(4);
    EXPECT_EQ(particle.Completion(), 1);
    EXPECT_EQ(particle.GetStatus(), CEngineDrawObjectBase::kStatusComplete);
    // All ids from 101 to 139, the last being the deviation of the third channel.
    EXPECT_EQ(particle.GetResultsCounts(), 39);
    // Completion leaves the complete status behind, which is not a fresh one, so a second call is
    // refused.
    EXPECT_EQ(particle.Completion(), 0) << "once complete";
}

TEST(EngineMeasureProgramObjectParticleAnalysisTest, AMovingVertexStatusStaysAfterCompletion)
{
    Scene scene(10, 10);
    Particle particle;
    particle.SetPixelBuffer(new unsigned char[1]{255});
    particle.SetSourceImage(&scene.source);
    particle.SetObjectBound(CKyRect(3, 3, 3, 3));
    particle.SetPixelCount(1);
    // This status is accepted for completion like the fresh one, but it is not replaced by the
    // complete status.
    particle.SetStatus(CEngineDrawObjectBase::kStatusMovingVertex);
    EXPECT_EQ(particle.Completion(), 1);
    EXPECT_EQ(particle.GetStatus(), CEngineDrawObjectBase::kStatusMovingVertex);
}

TEST(EngineMeasureProgramObjectParticleAnalysisTest, HitsInsideTheOuterContourOfACompleteParticle)
{
    Scene scene(30, 30);
    scene.Rectangle(10, 10, 19, 14);
    Found r(scene);
    Particle& particle = scene.At(0);
    // The second point is (0, 0), far outside the particle, so a hit shows that the first point
    // alone decides.
    auto hit = [&](double x, double y) {
        CKyPoint3DArray points;
        points.Add(CKyPoint3D(x, y, 0));
        points.Add(CKyPoint3D(0, 0, 0));
        return particle.HitTest(points, 0);
    };
    // The contour runs through the pixel centres, from 10 to 19 across and 10 to 14 down; both
    // this point and the next lie within it.
    EXPECT_EQ(hit(15, 12), CEngineDrawObjectBase::kHitWhole);
    EXPECT_EQ(hit(10.5, 10.5), CEngineDrawObjectBase::kHitWhole);
    EXPECT_EQ(hit(9.5, 12), CEngineDrawObjectBase::kHitNone)
        << "left of the contour through the pixel centres";
    EXPECT_EQ(hit(25, 12), CEngineDrawObjectBase::kHitNone);
    CKyPoint3DArray none;
    EXPECT_EQ(particle.HitTest(none, 0), CEngineDrawObjectBase::kHitNone);
    // The contour still exists, yet a particle that is not complete cannot be hit: the same point
    // as in the first check now misses.
    particle.SetStatus(CEngineDrawObjectBase::kStatusCreating);
    EXPECT_EQ(hit(15, 12), CEngineDrawObjectBase::kHitNone);
}

TEST(EngineMeasureProgramObjectParticleAnalysisTest, AllocatesAFreshParticleAndExportsNoDrawing)
{
    Particle particle;
    EXPECT_EQ(particle.GetType(), 1101);
    EXPECT_EQ(particle.IsVisibleResultValue(), 0);
    EXPECT_EQ(particle.DXFExport(), nullptr);
    // The caller owns the new object. It has the same type but an identity of its own, and it is
    // deleted through the base class.
    std::unique_ptr<CEngineDrawObjectBase> fresh(particle.AllocateObject(1));
    ASSERT_NE(dynamic_cast<Particle*>(fresh.get()), nullptr);
    EXPECT_EQ(fresh->GetType(), 1101);
    EXPECT_NE(fresh->GetUUID(), particle.GetUUID());
}

// --- drawing -----------------------------------------------------------------

constexpr int kTargetWidth = 40;
// A picture of 30 x 20 placed at (5, 3) ends at (35, 23), so the target keeps untouched black on
// all sides.
constexpr int kTargetHeight = 30;
// The picture's pixel (0, 0) lands on the target at this offset.
constexpr double kOriginX = 5;
constexpr double kOriginY = 3;

// Opaque black adds nothing to a blend, so an expected channel is simply the colour times its
// alpha.
QImage Target()
{
    QImage target(kTargetWidth, kTargetHeight, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    return target;
}

void DrawOnto(QImage& target, Particle& particle, double zoom = 1.0)
{
    // The painter ends when the function returns, before the caller reads pixels from the target.
    // The last argument is the render type; 0 is the one that draws the particle.
    QPainter painter(&target);
    particle.Draw(painter, zoom, CKyPoint3D(kOriginX, kOriginY, 0), 0.0, 0);
}

// A straight channel over black at the alpha fraction.
int OverBlack(int channel, double alpha)
{
    // Adding 0.5 rounds to the nearest step: 255 at half alpha is 127.5 and gives 128.
    return static_cast<int>(channel * alpha + 0.5);
}

// Premultiplied pixels are rounded when blended, so a channel may be one step off the calculated
// value.
void ExpectColour(const QImage& image, int x, int y, int red, int green, int blue, int tolerance = 1)
{
    const QColor c = image.pixelColor(x, y);
    EXPECT_NEAR(c.red(), red, tolerance) << x << "," << y;
    EXPECT_NEAR(c.green(), green, tolerance) << x << "," << y;
    EXPECT_NEAR(c.blue(), blue, tolerance) << x << "," << y;
}

// A 7 x 5 particle at (10, 8) with a hole of one pixel at (13, 10).
struct DrawScene : Scene
{
    // Fill and contour differ in all three channels, (200, 100, 50) against (0, 255, 0), so one
    // pixel tells which of them was drawn last there. The expectations stand in the constructor,
    // so a test continues even if the run found no particle.
    DrawScene() : Scene(30, 20)
    {
        Rectangle(10, 8, 16, 12);
        Set(13, 10, 0);
        program.SetObjectColor(KyColorFromRgb(200, 100, 50));
        program.SetContourColor(KyColorFromRgb(0, 255, 0));
        // The float 0.8f lies slightly above 0.8, so truncating 0.8 x 255 gives 204 and not 203.
        program.SetObjectTransparency(0.8f);
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(Count(), 1);
    }
};

TEST(EngineMeasureProgramObjectParticleAnalysisTest, DrawsItsPixelsItsContoursAndNothingElse)
{
    DrawScene scene;
    Particle& particle = scene.At(0);
    QImage target = Target();
    DrawOnto(target, particle);
    const double alpha = 204 / 255.0; // 0.8 x 255, truncated
    // Inside: the object colour at the transparency.
    ExpectColour(target, 12 + 5, 9 + 3, OverBlack(200, alpha), OverBlack(100, alpha), OverBlack(50, alpha));
    // The outer contour and the hole's contour (its one pixel): contour colour.
    ExpectColour(target, 10 + 5, 8 + 3, 0, OverBlack(255, alpha), 0);
    // The opposite corner of the box, (16, 12), is its last pixel and still carries the contour.
    ExpectColour(target, 16 + 5, 12 + 3, 0, OverBlack(255, alpha), 0);
    ExpectColour(target, 13 + 5, 10 + 3, 0, OverBlack(255, alpha), 0);
    // Outside the box, and the rest of the target.
    ExpectColour(target, 9 + 5, 10 + 3, 0, 0, 0);
    ExpectColour(target, 17 + 5, 10 + 3, 0, 0, 0);
    // Drawing has built the bitmap, so the particle is no longer marked for a new one.
    EXPECT_EQ(particle.IsBitmapDirty(), 0);

    // Another render type, or no program: nothing.
    QImage other = Target();
    {
        // The block ends the painter before the image is read.
        QPainter painter(&other);
        particle.Draw(painter, 1.0, CKyPoint3D(kOriginX, kOriginY, 0), 0.0, 1);
    }
    ExpectColour(other, 12 + 5, 9 + 3, 0, 0, 0);
    // Colours and transparency come from the program, so without one there is nothing to draw
    // with. The same target serves again because the draw before left it black.
    particle.SetProgramParticleAnalysis(nullptr);
    DrawOnto(other, particle);
    ExpectColour(other, 12 + 5, 9 + 3, 0, 0, 0);
}

TEST(EngineMeasureProgramObjectParticleAnalysisTest, ScalesIntoItsPlaceAtTheZoom)
{
    DrawScene scene;
    QImage target(80, 60, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    {
        QPainter painter(&target);
        // A place is the origin plus the picture position times the zoom: 1 + 10 * 2 = 21 across
        // and 1 + 8 * 2 = 17 down. The box of 7 x 5 becomes 14 x 10 and fills columns 21 to 34.
        scene.At(0).Draw(painter, 2.0, CKyPoint3D(1, 1, 0), 0.0, 0);
    }
    const double alpha = 204 / 255.0;
    // The box starts at target (21, 17); target (25, 21) samples box pixels
    // 1 and 2 of rows 1 and 2, all inside.
    ExpectColour(target, 25, 21, OverBlack(200, alpha), OverBlack(100, alpha), OverBlack(50, alpha));
    // Columns 19 and 36 lie two pixels beyond the first and last column of the box, which leaves
    // the direct neighbours 20 and 35 free for smoothing.
    ExpectColour(target, 19, 21, 0, 0, 0);
    ExpectColour(target, 36, 21, 0, 0, 0);
}

TEST(EngineMeasureProgramObjectParticleAnalysisTest, AGroupGivesItsColourAtTheNextDrawAlsoOnTheSameDevice)
{
    DrawScene scene;
    Particle& particle = scene.At(0);
    QImage target = Target();
    DrawOnto(target, particle);
    EXPECT_EQ(particle.IsBitmapDirty(), 0);
    // The particle takes the node over. Setting it marks the bitmap as dirty, since the group's
    // colour replaces the program's object colour. The lowest byte of a colour is red, so
    // 0x00FF0000 is blue.
    particle.SetGroup(new CEngineProgramBaseGroupNode(L"g", L"", 0x00FF0000, 0, 0)); // blue
    EXPECT_EQ(particle.IsBitmapDirty(), 1);
    // A new target, because drawing onto the first one would blend the new colour over the old.
    QImage regrouped = Target();
    DrawOnto(regrouped, particle);
    const double alpha = 204 / 255.0;
    ExpectColour(regrouped, 12 + 5, 9 + 3, 0, 0, OverBlack(255, alpha));

    // UpdateBitmap asks for the picture anew too; the contours stay.
    particle.UpdateBitmap();
    EXPECT_EQ(particle.IsBitmapDirty(), 1);
    QImage again = Target();
    DrawOnto(again, particle);
    ExpectColour(again, 10 + 5, 8 + 3, 0, OverBlack(255, alpha), 0);
    // Replacing the group frees the old one (the leak check sees it).
    particle.SetGroup(new CEngineProgramBaseGroupNode(L"h", L"", 0x000000FF, 0, 0));
    // The name shows that the second node is the one held now.
    EXPECT_EQ(static_cast<CEngineProgramBaseGroupNode*>(particle.GetGroup())->GetName(), L"h");
}

TEST(EngineMeasureProgramObjectParticleAnalysisTest,
     ASelectedParticlePulsesWithItsViewsStepOverAnInverseFrame)
{
    DrawScene scene;
    // The widget is not shown. Its address links the two sides: the manager names it as its view,
    // and the program keeps the animation step under it.
    QWidget view;
    scene.manager.SetParentView(&view);
    Particle& particle = scene.At(0);
    particle.SetSelected(1);
    // The step is looked up by the particle's own view, so it has to be set for the same widget
    // that the manager was given.
    scene.program.SetSelectedObjAnimateStep(&view, 300);
    QImage target = Target();
    DrawOnto(target, particle);
    // The frame: 1 - (200, 100, 50) / 255 at half alpha, 2 pixels around the box.
    const int frame[3] = {OverBlack(55, 0.5), OverBlack(155, 0.5), OverBlack(205, 0.5)};
    // The frame covers the two columns left of the box, 13 and 14 on the target. Column 14 is
    // checked here, and column 11 is already outside.
    ExpectColour(target, 10 + 5 - 1, 10 + 3, frame[0], frame[1], frame[2]);
    ExpectColour(target, 10 + 5 - 4, 10 + 3, 0, 0, 0);
    // Step 300 counts as 210: the picture at 210 / 255 of its alpha over the frame.
    const double alpha = 204 / 255.0 * 210 / 255.0;
    // The usual blend of picture over frame. For red: alpha is 0.8 * 210 / 255 = 0.659, and 200 *
    // 0.659 + 28 * 0.341 gives 141.
    const int inside[3] = {static_cast<int>(200 * alpha + frame[0] * (1 - alpha) + 0.5),
                           static_cast<int>(100 * alpha + frame[1] * (1 - alpha) + 0.5),
                           static_cast<int>(50 * alpha + frame[2] * (1 - alpha) + 0.5)};
    // Two blends lie on top of each other and both round, hence the wider tolerance.
    ExpectColour(target, 12 + 5, 9 + 3, inside[0], inside[1], inside[2], 2);

    // Outside any manager only the frame is drawn.
    scene.manager.RemoveAll(0);
    particle.SetParentManager(nullptr);
    QImage alone = Target();
    DrawOnto(alone, particle);
    // The frame's colour fills the inside of the box too. Without a manager there is no view, so
    // no step, and the picture over it is left out.
    ExpectColour(alone, 12 + 5, 9 + 3, frame[0], frame[1], frame[2]);
    // No manager owns the particle any more, so the test has to free it. It is the last use of the
    // reference.
    delete &particle;
}

} // namespace
