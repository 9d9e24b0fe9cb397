// The mechanics the edge tools share: the outlier step, the scans across
// bands and rings (and their limit to what can reach the picture), the image
// and screen mappings in live video, and the cursor correction.

#include "Engine/Input/EdgeToolMechanics.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/GeometryRaster.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Input/EngineInputExtendObjectLine.h"
#include "Engine/Input/EngineInputManager.h"
#include "tests/Engine/Draw/DrawTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

using EdgeToolMechanics::Scan;

// Each point carries its own index as its x. After a step has removed or moved points, the x
// values alone tell which ones are left and in what order. Since the points lie on the line y = 0,
// the same helper also gives the collinear points that no circle fits.
CKyPoint3DArray Numbered(int n)
{
    CKyPoint3DArray points;
    for (int i = 0; i < n; ++i)
        points.Add(CKyPoint3D(i, 0, 0));
    return points;
}

// The values are small whole numbers stored as doubles, so the tests can compare the result with
// == and need no tolerance.
std::vector<double> XsOf(const CKyPoint3DArray& points)
{
    std::vector<double> xs;
    for (const CKyPoint3D& p : points)
        xs.push_back(p.x);
    return xs;
}

// The distances are passed in by hand instead of being measured from the points, so this covers
// the selection rule alone. The points serve only as labels.
TEST(EdgeToolMechanicsTest, OutliersDeviateFromTheMeanDistanceByMoreThanKSigma)
{
    struct Case
    {
        const char* what;
        std::vector<double> distances;
        int k;
        std::vector<double> kept;     // indices of the points kept
        std::vector<double> outliers; // in the order rejected: last first
    };
    // A clean edge: distances within a few hundredths. The distance itself
    // against 3 sigma would reject the farthest of them.
    const std::vector<double> clean = {0.01, 0.03, 0.02, 0.05, 0.0,  0.04, 0.02, 0.01, 0.03, 0.06,
                                       0.02, 0.01, 0.04, 0.03, 0.02, 0.05, 0.01, 0.02, 0.03, 0.04};
    // Taken over all twenty values, the speck pulls the mean up to about 0.23 and sigma to about
    // 0.87. It still deviates by 3.77, more than 3 sigma = 2.6, while the other points stay well
    // inside.
    std::vector<double> withSpeck = clean;
    withSpeck[7] = 4.0;
    // Here the mean is about 0.57 and sigma about 1.65. The 5.0 deviates by 4.43, which is below 3
    // sigma = 4.95, so k 3 would keep it; with k 2 the limit is 3.3 and both specks exceed it.
    std::vector<double> withTwo = clean;
    withTwo[3] = 5.0;
    withTwo[15] = 6.0;
    std::vector<double> all(20);
    for (int i = 0; i < 20; ++i)
        all[static_cast<std::size_t>(i)] = i;
    std::vector<double> cleanKept(20);
    for (int i = 0; i < 20; ++i)
        cleanKept[static_cast<std::size_t>(i)] = i;
    std::vector<double> speckKept = cleanKept;
    speckKept.erase(speckKept.begin() + 7);
    // Index 15 is erased before index 3, because erasing the earlier one first would shift the
    // later one down to 14.
    std::vector<double> twoKept = cleanKept;
    twoKept.erase(twoKept.begin() + 15);
    twoKept.erase(twoKept.begin() + 3);
    const Case cases[] = {
        {"a clean edge keeps every point", clean, 3, cleanKept, {}},
        {"equal distances keep every point", std::vector<double>(20, 0.37), 3, cleanKept, {}},
        {"a speck far off is rejected", withSpeck, 3, speckKept, {7}},
        // With two specks the spread grows; k 2 still finds both, the last first.
        {"two specks, the last found first", withTwo, 2, twoKept, {15, 3}},
        {"one point stays", {2.5}, 3, {0}, {}},
        {"k 0 rejects every point off the mean", {0.1, 0.3, 0.2}, 0, {2}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.distances.size());
        CKyPoint3DArray detected = Numbered(n);
        CKyPoint3DArray outliers;
        // The list starts with a point whose x no index has. If the step cleared the list or
        // inserted at its front, the comparison below would fail.
        outliers.Add(CKyPoint3D(-1, 0, 0));
        EdgeToolMechanics::RejectOutliers(detected, c.distances, c.k, outliers);
        EXPECT_EQ(XsOf(detected), c.kept);
        std::vector<double> rejected = {-1};
        rejected.insert(rejected.end(), c.outliers.begin(), c.outliers.end());
        EXPECT_EQ(XsOf(outliers), rejected) << "appended after what the list held";
    }
}

// Only the ranking of the distances is checked, not their values, together with the inputs that
// determine no shape: a single point or coincident points for a line, collinear points for a
// circle. These must return false.
TEST(EdgeToolMechanicsTest, DistancesToTheFittedShape)
{
    std::vector<double> distances;
    CKyPoint3DArray line;
    for (double x : {0.0, 1.0, 2.0, 3.0})
        line.Add(CKyPoint3D(x, x == 2.0 ? 1.0 : 0.0, 0));
    ASSERT_TRUE(EdgeToolMechanics::LineDistances(line, distances));
    ASSERT_EQ(distances.size(), 4u);
    EXPECT_GT(distances[2], distances[0]);
    CKyPoint3DArray one = Numbered(1);
    EXPECT_FALSE(EdgeToolMechanics::LineDistances(one, distances));
    CKyPoint3DArray same;
    same.Add(CKyPoint3D(4, 4, 0));
    same.Add(CKyPoint3D(4, 4, 0));
    EXPECT_FALSE(EdgeToolMechanics::LineDistances(same, distances));

    // Eight points 45 degrees apart on a circle of radius 5 about (10, 20), except that point 5,
    // at 225 degrees, lies at radius 6. It must have the largest distance even though it also
    // pulls the fitted circle towards itself.
    CKyPoint3DArray ring;
    for (int i = 0; i < 8; ++i) {
        const double t = i * std::numbers::pi / 4;
        ring.Add(CKyPoint3D(10 + (i == 5 ? 6 : 5) * std::cos(t), 20 + (i == 5 ? 6 : 5) * std::sin(t), 0));
    }
    ASSERT_TRUE(EdgeToolMechanics::CircleDistances(ring, distances));
    EXPECT_EQ(std::max_element(distances.begin(), distances.end()) - distances.begin(), 5);
    CKyPoint3DArray collinear = Numbered(4);
    EXPECT_FALSE(EdgeToolMechanics::CircleDistances(collinear, distances));
}

// No pixels are drawn, since the tests here depend on the picture's size only. The check is an
// EXPECT because gtest's ASSERT macros return without a value and so cannot be used in a function
// that returns one.
CKyImage Picture(int width, int height)
{
    CKyImage image;
    EXPECT_NE(image.Create(uint32_t(width), uint32_t(height), 8, 0), nullptr);
    return image;
}

// z is left out on purpose; tests that care about it compare it separately and exactly.
void ExpectNear(const CKyPoint3D& actual, double x, double y)
{
    EXPECT_NEAR(actual.x, x, 1e-9);
    EXPECT_NEAR(actual.y, y, 1e-9);
}

TEST(EdgeToolMechanicsTest, BandScansCrossTheBandAtEveryThirdRasterPoint)
{
    const CKyImage image = Picture(200, 100);
    // 9 raster points (x = 10 .. 18): scans at 10, 13 and 16, from the left
    // of the direction (up on screen) to the right, 2 x 10 px for a weight of 21.
    const std::vector<Scan> scans =
        EdgeToolMechanics::BandScans(CKyPoint3D(10, 50, 0), CKyPoint3D(19, 50, 0), 21 / 2, image);
    ASSERT_EQ(scans.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const double x = 10.0 + 3.0 * static_cast<double>(i);
        ExpectNear(scans[i].raster, x, 50);
        ExpectNear(scans[i].start, x, 40);
        ExpectNear(scans[i].end, x, 60);
    }
    // The other way round the scans run the other way, from the new left.
    const std::vector<Scan> back =
        EdgeToolMechanics::BandScans(CKyPoint3D(19, 50, 0), CKyPoint3D(10, 50, 0), 10, image);
    // The raster leaves out its end point, so swapping the ends does not give the same scans in
    // reverse: this one starts at 19, where the first started at 10.
    ASSERT_EQ(back.size(), 3u);
    ExpectNear(back[0].raster, 19, 50);
    ExpectNear(back[0].start, 19, 60);
    ExpectNear(back[0].end, 19, 40);
    EXPECT_TRUE(
        EdgeToolMechanics::BandScans(CKyPoint3D(5, 5, 0), CKyPoint3D(5.5, 5.5, 0), 10, image).empty());
}

// Whether any pixel the search would read of the scan lies in the picture.
bool ReadsThePicture(const Scan& scan, const CKyImage& image)
{
    // The run is a half-open range of raster indices, so a scan that misses the picture gives a
    // first that is not below its second.
    const KyGeometry::LineRaster raster(scan.start, scan.end);
    const KyGeometry::IndexRun run = raster.RunInside(image.GetWidth(), image.GetHeight());
    return run.first < run.second;
}

// No tolerance is added here: limiting the list must choose among the scans of the whole list, not
// produce slightly different ones.
bool SameScan(const Scan& a, const Scan& b)
{
    return a.raster == b.raster && a.start == b.start && a.end == b.end;
}

// The limited list lies between the scans of the whole list that read the
// picture and the whole list itself, in the whole list's order.
void ExpectBetween(const std::vector<Scan>& limited, const std::vector<Scan>& whole, const CKyImage& image)
{
    // Both lists are walked once, with "at" marking the next unmatched scan of the whole list. Say
    // only scans 4 and 5 read the picture: a limited list of 3, 4, 5 passes, since a spare scan is
    // allowed, but 4 alone fails in the closing loop because 5 was dropped.
    std::size_t at = 0;
    for (const Scan& scan : limited) {
        while (at < whole.size() && !SameScan(whole[at], scan)) {
            EXPECT_FALSE(ReadsThePicture(whole[at], image)) << "a scan that reads the picture is missing";
            ++at;
        }
        ASSERT_LT(at, whole.size()) << "a scan that the whole list does not have";
        // Stepping past the match means a scan repeated in the limited list needs a repeat in the
        // whole list too.
        ++at;
    }
    for (; at < whole.size(); ++at)
        EXPECT_FALSE(ReadsThePicture(whole[at], image)) << "a scan that reads the picture is missing";
}

// Every third raster point of the whole line, scanned.
std::vector<Scan> WholeBand(const CKyPoint3D& a, const CKyPoint3D& b, double h)
{
    const CEngineArithmeticGeometry geometry;
    // GetLineAngle(a, b) gives the direction from b back to a. For a band running right theta is
    // 180, so theta + 90 = 270 points up on screen, where y grows downwards, and the scan starts
    // above the band. The conversion to degrees and back should stay: the scans are compared with
    // ==, and a different order of rounding could change the last bits.
    const double theta = geometry.GetLineAngle(a, b) * 180.0 / std::numbers::pi;
    const CKyPoint3DArray raster = geometry.GetLinePoints(a, b);
    std::vector<Scan> scans;
    for (int i = 0; i < raster.GetCount(); i += 3) {
        const CKyPoint3D p = raster[i];
        const auto at = [&](double degrees) {
            const double r = degrees * std::numbers::pi / 180.0;
            return CKyPoint3D(p.x + h * std::cos(r), p.y + h * std::sin(r), 0.0);
        };
        scans.push_back({p, at(theta + 90.0), at(theta + 270.0)});
    }
    return scans;
}

// The reference list grows with the band's length, about 13,334 scans for the first case, while
// the limited list must stay within the picture's longer side.
TEST(EdgeToolMechanicsTest, BandsFarLongerThanThePictureKeepTheScansThatReachIt)
{
    const CKyImage image = Picture(120, 80);
    struct Case
    {
        CKyPoint3D a;
        CKyPoint3D b;
        double h;
    };
    // Beyond the long crossings in several directions, the fifth band ends 100 px left of the
    // picture, so no scan reads it. The sixth has its raster near y = 510, far below the picture,
    // but a half width of 600 brings its scans in. The last is short and inside, with extremely
    // long scans.
    const Case cases[] = {
        {{-20000, 40, 0}, {20000, 41, 0}, 10},    {{60, -15000, 0}, {75, 15000, 0}, 10},
        {{-9000, -9000, 0}, {9000, 9100, 0}, 10}, {{20000, 30000, 0}, {-20000, -30000, 0}, 25},
        {{-30000, 40, 0}, {-100, 40, 0}, 10},     {{-5000, 500, 0}, {5000, 520, 0}, 600},
        {{10, 10, 0}, {100, 70, 0}, 1e7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "band (" << c.a.x << ", " << c.a.y << ") - (" << c.b.x << ", "
                                        << c.b.y << ") half width " << c.h);
        const std::vector<Scan> limited = EdgeToolMechanics::BandScans(c.a, c.b, c.h, image);
        ExpectBetween(limited, WholeBand(c.a, c.b, c.h), image);
        // In proportion to the picture: within its extent along the band.
        EXPECT_LE(limited.size(), 120u);
    }
    // A billion pixels long: the same handful of scans.
    const std::vector<Scan> far =
        EdgeToolMechanics::BandScans(CKyPoint3D(-1e9, 40, 0), CKyPoint3D(1e9, 40, 0), 10, image);
    // The picture is 120 px wide and every third raster point is scanned, which makes 40 scans;
    // the upper bound leaves room for a few at the edges. The whole list is not built here, as it
    // would hold hundreds of millions of scans.
    EXPECT_GE(far.size(), 40u);
    EXPECT_LE(far.size(), 45u);
}

// Every third point of the circle's raster, scanned as the tool scans.
std::vector<Scan> WholeRing(const CKyPoint3D& c, double r, double h, EdgeToolMechanics::RingSide side)
{
    const CEngineArithmeticGeometry geometry;
    const CKyPoint3DArray raster = geometry.GetCirclePoints(c, r);
    std::vector<Scan> scans;
    for (int i = 0; i < raster.GetCount(); i += 3) {
        const CKyPoint3D p = raster[i];
        // For Opposite the angle runs from the raster point to the centre, so the scan lies on the
        // far side of the ring. For Through, 360 minus the arc angle undoes its reversed count: a
        // point straight below the centre has arc angle 270, which gives 90, and the scan passes
        // through that point.
        double degrees = 0.0;
        if (side == EdgeToolMechanics::RingSide::Opposite)
            degrees = geometry.GetLineAngle(c, p) * 180.0 / std::numbers::pi;
        else
            degrees = 360.0 - EdgeToolMechanics::ArcAngle(c, p);
        const double u = degrees * std::numbers::pi / 180.0;
        // When h exceeds r the start radius is negative and the start falls on the other side of
        // the centre. With r 30 and h 5000 the scan runs from -4970 to 5030 along its direction.
        scans.push_back({p, CKyPoint3D(c.x + (r - h) * std::cos(u), c.y + (r - h) * std::sin(u), 0),
                         CKyPoint3D(c.x + (r + h) * std::cos(u), c.y + (r + h) * std::sin(u), 0)});
    }
    return scans;
}

TEST(EdgeToolMechanicsTest, RingScansAreRadialAndRingsFarLargerThanThePictureKeepTheScansThatReachIt)
{
    const CKyImage image = Picture(120, 80);
    using EdgeToolMechanics::RingSide;
    // A ring of radius 50 about the picture's centre: all of it, each scan from radius 40 to 60.
    const std::vector<Scan> inside =
        EdgeToolMechanics::RingScans(CKyPoint3D(60, 40, 0), 50, 10, RingSide::Opposite, image);
    const std::vector<Scan> whole = WholeRing(CKyPoint3D(60, 40, 0), 50, 10, RingSide::Opposite);
    // The ring's raster leaves the picture at the top and bottom, reaching y = -10 and y = 90, yet
    // no scan may be dropped. The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(inside.size(), whole.size());
    for (std::size_t i = 0; i < inside.size(); ++i) {
        EXPECT_TRUE(SameScan(inside[i], whole[i])) << i;
        EXPECT_NEAR(std::hypot(inside[i].start.x - 60, inside[i].start.y - 40), 40, 1e-9);
        EXPECT_NEAR(std::hypot(inside[i].end.x - 60, inside[i].end.y - 40), 60, 1e-9);
        // The circle tool's scan lies beyond the centre from its raster point.
        const double along = (inside[i].end.x - 60) * (inside[i].raster.x - 60) +
                             (inside[i].end.y - 40) * (inside[i].raster.y - 40);
        EXPECT_LT(along, 0.0);
    }
    struct Case
    {
        CKyPoint3D centre;
        double radius;
        double h;
        RingSide side;
    };
    // In the first case the scans cross the picture near y = 40, while their raster points lie
    // about 40,080 px away across the ring, so a limit based on the raster points would lose them.
    // In the sixth the raster stays left of the picture and only the half width of 2500 reaches
    // it. In the last the picture lies wholly inside the ring's hole.
    const Case cases[] = {
        {{60, -20000, 0}, 20040.3, 10, RingSide::Opposite},
        {{60, -20000, 0}, 20040.3, 10, RingSide::Through},
        {{-14000, -14000, 0}, 19850, 10, RingSide::Through},
        {{30000, 40, 0}, 29950.5, 25, RingSide::Opposite},
        {{60, 40, 0}, 30, 5000, RingSide::Through},
        {{-3000, 40, 0}, 2000, 2500, RingSide::Opposite},
        {{60, 40, 0}, 9000, 10, RingSide::Opposite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ring about (" << c.centre.x << ", " << c.centre.y << ") radius "
                                        << c.radius << " half width " << c.h);
        ExpectBetween(EdgeToolMechanics::RingScans(c.centre, c.radius, c.h, c.side, image),
                      WholeRing(c.centre, c.radius, c.h, c.side), image);
    }
    // A ring of a billion pixels whose edge crosses the picture: a few scans.
    const std::vector<Scan> far =
        EdgeToolMechanics::RingScans(CKyPoint3D(60, -1e9, 0), 1e9 + 40, 10, RingSide::Through, image);
    // Over 120 px an arc of this radius is practically flat, so about 120 / 3 = 40 scans are
    // expected; the bounds leave some slack on both sides.
    EXPECT_GE(far.size(), 30u);
    EXPECT_LE(far.size(), 60u);
}

// Arc angles count counter-clockwise as seen on screen, so with y growing downwards a point below
// the centre is at 270, not 90. Straight right must give 0 and not 360.
TEST(EdgeToolMechanicsTest, TheArcAngleCountsDirectionsTheOtherWayRound)
{
    const CKyPoint3D c(10, 10, 0);
    EXPECT_NEAR(EdgeToolMechanics::ArcAngle(c, CKyPoint3D(20, 10, 0)), 0.0, 1e-9);
    EXPECT_NEAR(EdgeToolMechanics::ArcAngle(c, CKyPoint3D(10, 20, 0)), 270.0, 1e-9) << "down on screen";
    EXPECT_NEAR(EdgeToolMechanics::ArcAngle(c, CKyPoint3D(0, 10, 0)), 180.0, 1e-9);
    EXPECT_NEAR(EdgeToolMechanics::ArcAngle(c, CKyPoint3D(10, 0, 0)), 90.0, 1e-9);
}

// A tool selected into an input manager in live video: the stage at (100, 50)
// pixels, the camera turned.
struct LiveTool
{
    // The scale of 1 micrometre per pixel makes the stage position in micrometres equal to its
    // position in pixels. Members are built in the order declared, so the calibration is in place
    // before the manager and the tool.
    explicit LiveTool(double angle) : calibration(1.0, CEngineCalibrationManager::kMicrometre, angle)
    {
        input.SetImgWidth(640);
        input.SetImgHeight(480);
        input.SelectInputObject(&tool);
        input.SetCounterDRO(100, 50, 7, CEngineCalibrationManager::kMicrometre);
        input.SetLiveVideoView(1);
    }
    // The tool is declared last and therefore destroyed first, so it is unselected here while both
    // it and the manager still exist.
    ~LiveTool() { input.UnSelectInputObject(); }

    DrawTest::ScopedCalibration calibration;
    CEngineInputManager input;
    CEngineInputExtendObjectLine tool;
};

TEST(EdgeToolMechanicsTest, TheImageMappingMovesTheStageToTheCentreAndTurnsByTheCameraAngle)
{
    const CKyImage image = Picture(640, 480);
    {
        LiveTool live(90.0);
        const EdgeToolMechanics::ImageMapping mapping(live.tool, image);
        ASSERT_TRUE(mapping.IsLive());
        // (110, 50): 10 px right of the stage, so (330, 240) on the image, turned 90 degrees about the
        // centre.
        const CKyPoint3D mapped = mapping.ToImage(CKyPoint3D(110, 50, 3));
        // The offset from the image centre (320, 240) is (10, 0). A turn of 90 degrees makes it
        // (0, 10), which is clockwise on screen.
        ExpectNear(mapped, 320, 250);
        EXPECT_EQ(mapped.z, 3);
        ExpectNear(mapping.ToTool(mapped), 110, 50);
        EXPECT_NEAR(mapping.StageMicrometresZ(), 7.0, 1e-12);
    }
    // The round trip must return each point at every camera angle. The tolerance grows with the
    // coordinate, since rounding does: 1e-9 near the origin, but 1e-3 for an x of 1e6. z takes no
    // part in the turn and must come back exactly.
    for (double angle : {0.0, 33.0, -120.0, 270.0}) {
        LiveTool live(angle);
        const EdgeToolMechanics::ImageMapping mapping(live.tool, image);
        for (const CKyPoint3D& p : {CKyPoint3D(0, 0, 0), CKyPoint3D(100, 50, 2),
                                    CKyPoint3D(-250.25, 333.5, 0), CKyPoint3D(1e6, -7e5, 1)}) {
            const CKyPoint3D back = mapping.ToTool(mapping.ToImage(p));
            EXPECT_NEAR(back.x, p.x, 1e-9 * std::max(1.0, std::fabs(p.x))) << angle;
            EXPECT_NEAR(back.y, p.y, 1e-9 * std::max(1.0, std::fabs(p.y))) << angle;
            EXPECT_EQ(back.z, p.z);
        }
    }
    // Outside live video both are the identity.
    CEngineInputExtendObjectLine plain;
    // This tool is selected into no manager, so there is no live video to map. The points must
    // come back unchanged, hence the exact comparisons.
    const EdgeToolMechanics::ImageMapping identity(plain, image);
    EXPECT_FALSE(identity.IsLive());
    EXPECT_EQ(identity.ToImage(CKyPoint3D(3, 4, 5)), CKyPoint3D(3, 4, 5));
    EXPECT_EQ(identity.ToTool(CKyPoint3D(3, 4, 5)), CKyPoint3D(3, 4, 5));
}

TEST(EdgeToolMechanicsTest, TheCursorCorrectionTurnsClicksAboutTheStage)
{
    LiveTool live(30.0);
    const CKyPoint3D stage = EdgeToolMechanics::CorrectCursor(live.tool, CKyPoint3D(100, 50, 4));
    ExpectNear(stage, 100, 50);
    EXPECT_EQ(stage.z, 4);
    // 20 px right of the stage, turned by -30 degrees (counter-clockwise on screen).
    const CKyPoint3D turned = EdgeToolMechanics::CorrectCursor(live.tool, CKyPoint3D(120, 50, 0));
    // The click 20 px to the right moves to about (117.32, 40), at the same distance from the
    // stage.
    ExpectNear(turned, 100 + 20 * std::cos(std::numbers::pi / 6), 50 - 20 * std::sin(std::numbers::pi / 6));
    // The same tool with live video switched off returns the click as it came, although the camera
    // angle is still set.
    live.input.SetLiveVideoView(0);
    ExpectNear(EdgeToolMechanics::CorrectCursor(live.tool, CKyPoint3D(120, 50, 0)), 120, 50);
}

// The camera angle of the fixture is 0, so the turn seen here comes from the 90 degrees passed to
// the mapping. Outside live video that angle has no effect: (5, 6) goes to 2 * (5, 6) + (10, 20) =
// (20, 32).
TEST(EdgeToolMechanicsTest, TheScreenMappingTurnsAboutTheStageInLiveVideo)
{
    LiveTool live(0.0);
    live.input.SetLiveVideoView(0);
    const EdgeToolMechanics::ScreenMapping plain(live.tool, 2.0, CKyPoint3D(10, 20, 0), 90.0);
    const QPointF at = plain.ToScreen(CKyPoint3D(5, 6, 0));
    EXPECT_DOUBLE_EQ(at.x(), 20.0);
    EXPECT_DOUBLE_EQ(at.y(), 32.0);
    live.input.SetLiveVideoView(1);
    // The stage (100, 50) sits at 2 * (100, 50) + (10, 20) = (210, 120) on the target.
    const EdgeToolMechanics::ScreenMapping turned(live.tool, 2.0, CKyPoint3D(10, 20, 0), 90.0);
    const QPointF stage = turned.ToScreen(CKyPoint3D(100, 50, 0));
    EXPECT_NEAR(stage.x(), 210.0, 1e-9);
    EXPECT_NEAR(stage.y(), 120.0, 1e-9);
    // Without the turn this point would be at (220, 120), 10 px right of the stage. Turned by 90
    // degrees it lands 10 px below it.
    const QPointF right = turned.ToScreen(CKyPoint3D(105, 50, 0));
    EXPECT_NEAR(right.x(), 210.0, 1e-9);
    EXPECT_NEAR(right.y(), 130.0, 1e-9) << "turned clockwise on the target";
    CKyPoint3DArray one;
    one.Add(CKyPoint3D(100, 50, 0));
    // The last argument caps the list: with one point held the cursor is added under a limit of 2,
    // but not under a limit of 1.
    EXPECT_EQ(turned.WithCursor(one, CKyPoint3D(105, 50, 0), 2).size(), 2u);
    EXPECT_EQ(turned.WithCursor(one, CKyPoint3D(105, 50, 0), 1).size(), 1u);
}

} // namespace
