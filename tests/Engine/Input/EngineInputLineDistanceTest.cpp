// The line-distance tool: two rendered straight edges measured through real
// events, the callback codes of each stage, the rough pass's k-means split
// and offsets, outliers, pictures that give no line, a rough line meeting the
// band borders far outside the picture, and the drawing.

#include "Engine/Foundation/KyImage.h"
#include "Engine/Input/EngineInputExtendObjectLineDistance.h"
#include "tests/Engine/ImageProcess/EdgePictures.h"
#include "tests/Engine/Input/EdgeToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace EdgeToolTest;
using EdgePictures::StraightEdge;
using EdgePictures::Tones;
using Tool = CEngineInputExtendObjectLineDistance;

constexpr double kApart = 37.3;
constexpr double kDegrees = 20.0;

// Two parallel edges at 20 degrees, 37.3 px apart, the band between them
// centred on (120.2, 99.7); the first edge lies on the side of the guide's
// first end.
struct Band
{
    double cx = 120.2;
    double cy = 99.7;
    StraightEdge first{cx + kApart / 2 * std::sin(kDegrees * std::numbers::pi / 180),
                       cy - kApart / 2 * std::cos(kDegrees * std::numbers::pi / 180), kDegrees};

    bool operator()(double x, double y) const
    {
        const double d = first.Distance(x, y);
        return d >= 0.0 && d < kApart;
    }
    // Guide ends t px from the centre along the edges' normal, in whole pixels.
    CKyPoint3D Along(double t) const
    {
        return CKyPoint3D(std::round(cx + t * first.Nx()), std::round(cy + t * first.Ny()), 0);
    }
};

CKyImage BandPicture(Tones tones, double noise = 0.0, uint32_t seed = 1)
{
    CKyImage image;
    EdgePictures::Render(image, kWidth, kHeight, 8, Band{}, tones, noise, seed);
    return image;
}

double Length(const CKyPoint3DArray& segment)
{
    return std::hypot(segment[1].x - segment[0].x, segment[1].y - segment[0].y);
}

// The larger distance of a line's two ends from the edge at offset (0 for
// the first edge, kApart for the second).
double OffEdge(const CKyPoint3DArray& line, double offset)
{
    const StraightEdge edge = Band{}.first;
    return std::max(std::fabs(edge.Distance(line[0].x, line[0].y) - offset),
                    std::fabs(edge.Distance(line[1].x, line[1].y) - offset));
}

// The tool in a view with its guide laid by two clicks across the band; the
// lines as they stood when code 4 fired.
struct Measuring : Scene<Tool>
{
    explicit Measuring(CKyImage* image) : Scene<Tool>(image)
    {
        tool.SetInputDataUpdateCallBack([this](int code) {
            codes.push_back(code);
            if (code == Tool::kCodeDistance) {
                line1 = *tool.GetDetectedLine1();
                line2 = *tool.GetDetectedLine2();
            }
        });
        const Band band;
        const CKyPoint3D a = band.Along(-40), b = band.Along(40);
        view.Click(a.x, a.y);
        view.Click(b.x, b.y);
    }
    void Search() { view.Press(band.cx, band.cy, Qt::RightButton); }

    Band band;
    CKyPoint3DArray line1;
    CKyPoint3DArray line2;
};

TEST(EngineInputLineDistanceTest, SubPixelEdgesMeasureTheRenderedDistance)
{
    ScopedProperties restore;
    Properties().SetLineDistanceEdgePosition(0);
    struct Case
    {
        std::string name;
        Tones tones;
        double noise;
        double tolerance;
    };
    const std::vector<Case> cases{
        {"bright band", {200, 50}, 0, 0.1},
        {"dark band", {50, 200}, 0, 0.1},
        {"bright band, noise 5", {200, 50}, 5, 0.25},
        {"dark band, noise 5", {50, 200}, 5, 0.25},
    };
    for (const Case& c : cases) {
        CKyImage image = BandPicture(c.tones, c.noise, 11);
        Measuring scene(&image);
        EXPECT_EQ(scene.codes, (std::vector<int>{3, 3})) << c.name;
        scene.Search();
        EXPECT_EQ(scene.codes, (std::vector<int>{3, 3, 1})) << c.name;
        ASSERT_EQ(scene.tool.GetDetectedLine1()->GetCount(), 2) << c.name;
        EXPECT_LT(OffEdge(*scene.tool.GetDetectedLine1(), 0), c.tolerance) << c.name;
        // The detected points lie on the first edge.
        const CKyPoint3DArray& points = *scene.tool.GetDetectedPoints();
        ASSERT_GE(points.GetCount(), 15) << c.name;
        for (int i = 0; i < points.GetCount(); ++i)
            EXPECT_NEAR(scene.band.first.Distance(points[i].x, points[i].y), 0.0, c.noise > 0 ? 1.0 : 0.15)
                << c.name;
        scene.Search();
        EXPECT_EQ(scene.codes, (std::vector<int>{3, 3, 1, 1, 4, 3})) << c.name;
        ASSERT_EQ(scene.line2.GetCount(), 2) << c.name;
        EXPECT_LT(OffEdge(scene.line1, 0), c.tolerance) << c.name;
        EXPECT_LT(OffEdge(scene.line2, kApart), c.tolerance) << c.name;
        ASSERT_EQ(scene.tool.DistanceSegment().GetCount(), 2) << c.name;
        EXPECT_NEAR(Length(scene.tool.DistanceSegment()), kApart, c.tolerance) << c.name;
        // The end-guide reset leaves only the distance.
        EXPECT_EQ(scene.tool.GetPointCount(), 0);
        EXPECT_EQ(scene.tool.GetDetectedLine1()->GetCount(), 0);
        EXPECT_EQ(scene.tool.GetDetectedLine2()->GetCount(), 0);
        EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount(), 0);
        EXPECT_EQ(scene.tool.CanFindEdge(), 0);
    }
}

TEST(EngineInputLineDistanceTest, TheDefaultEdgePositionTakesTheSearchsSamples)
{
    ScopedProperties restore;
    ASSERT_EQ(Properties().GetLineDistanceEdgePosition(), 3);
    for (const Tones tones : {Tones{200, 50}, Tones{50, 200}}) {
        CKyImage image = BandPicture(tones);
        Measuring scene(&image);
        scene.Search();
        // The search's own samples, moved along the edge-level curve's lobe
        // and not refined: whole pixels, all on one side of the edge and
        // within 3 px of it.
        const CKyPoint3DArray& points = *scene.tool.GetDetectedPoints();
        ASSERT_GE(points.GetCount(), 15);
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (int i = 0; i < points.GetCount(); ++i) {
            EXPECT_EQ(points[i].x, std::floor(points[i].x));
            EXPECT_EQ(points[i].y, std::floor(points[i].y));
            const double d = scene.band.first.Distance(points[i].x, points[i].y);
            low = std::min(low, d);
            high = std::max(high, d);
        }
        EXPECT_GT(low, -3.0);
        EXPECT_LT(high, 3.0);
        EXPECT_LT(high - low, 2.0);
        scene.Search();
        ASSERT_EQ(scene.codes.back(), 3);
        EXPECT_NEAR(Length(scene.tool.DistanceSegment()), kApart, 4.0);
    }
}

TEST(EngineInputLineDistanceTest, WithoutTheEndGuideResetTheNextSearchStartsAgain)
{
    ScopedProperties restore;
    Properties().SetLineDistanceEndGuideReset(0);
    CKyImage image = BandPicture({200, 50});
    Measuring scene(&image);
    scene.Search();
    scene.Search();
    EXPECT_EQ(scene.codes, (std::vector<int>{3, 3, 1, 1, 4}));
    EXPECT_EQ(scene.tool.GetPointCount(), 2) << "the guide stays";
    EXPECT_EQ(scene.tool.GetDetectedLine2()->GetCount(), 2);
    const CKyPoint3DArray segment = scene.tool.DistanceSegment();
    // A third search clears the pair (code 3) and finds line 1 again.
    scene.Search();
    EXPECT_EQ(scene.codes, (std::vector<int>{3, 3, 1, 1, 4, 1, 3}));
    EXPECT_EQ(scene.tool.GetDetectedLine1()->GetCount(), 2);
    EXPECT_LT(OffEdge(*scene.tool.GetDetectedLine1(), 0), 3.0) << "near the first edge";
    EXPECT_EQ(scene.tool.GetDetectedLine2()->GetCount(), 0);
    EXPECT_EQ(scene.tool.DistanceSegment(), segment) << "the distance stays until the next pair";
    // A third left click after a complete pair: one guide point, no lines;
    // the edge points stay drawn until the next right click.
    scene.Search();
    ASSERT_EQ(scene.tool.GetDetectedLine2()->GetCount(), 2);
    const int found = scene.tool.GetDetectedPoints()->GetCount();
    ASSERT_GT(found, 0);
    scene.view.Click(30, 30);
    EXPECT_EQ(scene.tool.GetPointCount(), 1);
    EXPECT_EQ(scene.tool.GetDetectedLine1()->GetCount(), 0);
    EXPECT_EQ(scene.tool.GetDetectedLine2()->GetCount(), 0);
    EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount(), found);
    EXPECT_EQ(scene.codes.back(), 3);
    // A right click with one guide point only empties the edge points.
    scene.codes.clear();
    scene.Search();
    EXPECT_TRUE(scene.codes.empty());
    EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount(), 0);
    EXPECT_THROW(scene.tool.FindEdge(), std::invalid_argument);
    scene.tool.ResetTool();
    EXPECT_EQ(scene.tool.GetPointCount(), 0);
    EXPECT_EQ(scene.tool.DistanceSegment().GetCount(), 0);
}

TEST(EngineInputLineDistanceTest, AUniformBandOrNoPictureGivesNoLine)
{
    CKyImage flat;
    EdgePictures::Render(
        flat, kWidth, kHeight, 8, [](double, double) { return false; }, Tones{});
    Measuring scene(&flat);
    scene.Search();
    EXPECT_EQ(scene.codes, (std::vector<int>{3, 3, 1, 5}));
    EXPECT_EQ(scene.tool.GetDetectedLine1()->GetCount(), 0);
    EXPECT_EQ(scene.tool.GetDetectedPoints()->GetCount(), 0);
    // The next search looks for the same line again.
    CKyImage image = BandPicture({200, 50});
    scene.tool.SetImage(&image);
    scene.Search();
    EXPECT_EQ(scene.codes.back(), 1);
    ASSERT_EQ(scene.tool.GetDetectedLine1()->GetCount(), 2);
    EXPECT_LT(OffEdge(*scene.tool.GetDetectedLine1(), 0), 3.0) << "near the first edge";

    // Without a picture a search changes nothing at all.
    const CKyPoint3DArray points = *scene.tool.GetDetectedPoints();
    const CKyPoint3DArray line = *scene.tool.GetDetectedLine1();
    scene.tool.SetImage(nullptr);
    scene.codes.clear();
    scene.tool.FindEdge();
    EXPECT_TRUE(scene.codes.empty());
    EXPECT_EQ(*scene.tool.GetDetectedPoints(), points);
    EXPECT_EQ(*scene.tool.GetDetectedLine1(), line);
    EXPECT_EQ(scene.tool.GetDetectedLine2()->GetCount(), 0);
    // Nor does a right click, but for emptying the edge points before it.
    scene.Search();
    EXPECT_EQ(scene.codes, (std::vector<int>{1}));
    EXPECT_EQ(*scene.tool.GetDetectedLine1(), line);
    scene.tool.SetImage(&image);
    scene.Search();
    EXPECT_EQ(scene.codes.back(), 3) << "the second line and the distance follow";
    EXPECT_EQ(scene.tool.DistanceSegment().GetCount(), 2);
}

TEST(EngineInputLineDistanceTest, RoughScansMeetingAFartherEdgeAreDiscarded)
{
    // The first edge has a notch 12 px deep where the rough scans at the
    // band's far side cross it: those scans meet the edge 12 px later. Kept,
    // they would tilt the rough line so far that the fine scans miss the edge.
    const Band band;
    const auto notched = [&](double x, double y) {
        const double d = band.first.Distance(x, y);
        const double along = (x - band.cx) * std::cos(kDegrees * std::numbers::pi / 180) +
                             (y - band.cy) * std::sin(kDegrees * std::numbers::pi / 180);
        if (along > 5.5 && along < 9.5)
            return d >= 12.0 && d < kApart;
        return band(x, y);
    };
    CKyImage image;
    EdgePictures::Render(image, kWidth, kHeight, 8, notched, Tones{200, 50});
    ScopedProperties restore;
    Properties().SetLineDistanceEdgePosition(0);
    Measuring scene(&image);
    scene.Search();
    ASSERT_EQ(scene.tool.GetDetectedLine1()->GetCount(), 2);
    EXPECT_LT(OffEdge(*scene.tool.GetDetectedLine1(), 0), 0.15);
}

TEST(EngineInputLineDistanceTest, AStrayPointIsAnOutlierDrawnInItsColour)
{
    // A dark speck inside the band, 4 px from the first edge: the fine scan
    // through it, coming from the band's inside, meets it first.
    const Band band;
    const double alongX = std::cos(kDegrees * std::numbers::pi / 180);
    const double alongY = std::sin(kDegrees * std::numbers::pi / 180);
    const double sx = band.first.px + 4 * band.first.Nx() + 2 * alongX;
    const double sy = band.first.py + 4 * band.first.Ny() + 2 * alongY;
    const auto specked = [&](double x, double y) { return band(x, y) && std::hypot(x - sx, y - sy) > 1.2; };
    CKyImage image;
    EdgePictures::Render(image, kWidth, kHeight, 8, specked, Tones{200, 50});
    ScopedProperties restore;
    Properties().SetLineDistanceEdgePosition(0);
    Properties().SetLineDistanceOutlierColor(D3DCOLORVALUE{1, 0, 0, 1});
    Properties().SetLineDistanceDetectedPointColor(D3DCOLORVALUE{0, 0, 1, 1});
    Properties().SetLineDistanceLineColor(D3DCOLORVALUE{0, 1, 0, 1});
    Measuring scene(&image);
    scene.Search();
    const CKyPoint3DArray& outliers = *scene.tool.GetOutlierPoints();
    ASSERT_GE(outliers.GetCount(), 1);
    EXPECT_GT(std::fabs(band.first.Distance(outliers[0].x, outliers[0].y)), 2.0);
    EXPECT_LT(OffEdge(*scene.tool.GetDetectedLine1(), 0), 0.15);
    // Drawn: the outlier's cross in red, the others' in blue, the band in green.
    const QImage drawn = DrawAlone(scene.tool);
    const QColor atOutlier = drawn.pixelColor(int(outliers[0].x), int(outliers[0].y) + 2);
    EXPECT_GT(atOutlier.red(), 100);
    EXPECT_LT(atOutlier.blue(), 60);
    const CKyPoint3D kept = scene.tool.GetDetectedPoints()->GetAt(0);
    EXPECT_GT(drawn.pixelColor(int(kept.x), int(kept.y) + 2).blue(), 100);
    const Band geometry;
    const CKyPoint3D end = geometry.Along(40);
    // The band's corner beside the second guide end: 10 px along the edges.
    const QPointF corner(end.x + 10 * alongX, end.y + 10 * alongY);
    bool green = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            green = green || drawn.pixelColor(int(corner.x()) + dx, int(corner.y()) + dy).green() > 100;
    EXPECT_TRUE(green) << "the guide band's corner";
}

TEST(EngineInputLineDistanceTest, TheRoughScansLieAtWholeOffsetsAcrossTheGuide)
{
    struct Case
    {
        int weight;
        std::vector<double> offsets;
    };
    const std::vector<Case> cases{
        {5, {0, 1, 2, -2, -1}},
        {20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1}},
        {4, {0, 1, -2, -1}},
        {1, {0}},
        {0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tool::RoughOffsets(c.weight), c.offsets) << c.weight;
    // A band narrower than one pixel has no scan: no line.
    ScopedProperties restore;
    Properties().SetLineDistanceWeight(0);
    CKyImage image = BandPicture({200, 50});
    Measuring scene(&image);
    scene.Search();
    EXPECT_EQ(scene.codes.back(), 5);
}

TEST(EngineInputLineDistanceTest, ARoughLineMeetingTheBordersFarOutsideSearchesOnlyThePicture)
{
    // A picture 1440 x 120 with a staircase rising 1 px every 240 px (bright
    // below y = 60 + floor(x / 240)), and a guide along row 60 with a band
    // 20,000 px wide. The rough scans along rows 60 ... 64 meet the risers at
    // x = 240, 480, ...; the near ones make a rough line rising 1 in 240 that
    // crosses the band's borders about 2.4 million px away.
    constexpr int width = 1440;
    constexpr int height = 120;
    const auto stair = [](double x) { return 60.0 + std::floor(x / 240.0); };
    const auto below = [&](double x, double y) { return y >= stair(x); };
    CKyImage image;
    EdgePictures::Render(image, width, height, 8, below, Tones{200, 50});
    ScopedProperties restore;
    Properties().SetLineDistanceWeight(20000);
    Properties().SetLineDistanceEdgePosition(0);
    Tool tool;
    tool.SetImage(&image);
    std::vector<int> codes;
    tool.SetInputDataUpdateCallBack([&](int code) { codes.push_back(code); });
    CKyPoint3D a(0, 60, 0), b(width - 1, 60, 0);
    tool.OnLButtonDown(0, a, 1.0);
    tool.OnLButtonDown(0, b, 1.0);
    tool.OnRButtonDown(0, a, 1.0);
    EXPECT_EQ(codes, (std::vector<int>{3, 3, 1}));
    const CKyPoint3DArray& points = *tool.GetDetectedPoints();
    // One fine scan per raster point over the picture, nearly all on a tread.
    EXPECT_GT(points.GetCount(), width - 100);
    EXPECT_LT(points.GetCount(), width + 50);
    int onTread = 0;
    for (int i = 0; i < points.GetCount(); ++i)
        onTread += std::fabs(points[i].y - stair(points[i].x)) < 0.2 ? 1 : 0;
    EXPECT_GT(onTread, points.GetCount() * 9 / 10);
    ASSERT_EQ(tool.GetDetectedLine1()->GetCount(), 2);
    const CKyPoint3D end = tool.GetDetectedLine1()->GetAt(0);
    EXPECT_NEAR(std::fabs(end.y - 60.0), 10000.0, 1e-6) << "on the band's border";
    EXPECT_NEAR((end.y - 60.0) / end.x, 1.0 / 240.0, 0.1 / 240.0) << "rising 1 in 240";
}

} // namespace
