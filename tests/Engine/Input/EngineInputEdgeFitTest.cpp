// The edge tools on pictures of edges at known sub-pixel positions, clicked
// through a host view in both orders: the line, circle and arc edge fits,
// fitted as the host fits them, and the line-edge point, against the truth.

#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Input/EdgeToolMechanics.h"
#include "Engine/Input/EngineInputExtendObjectArc.h"
#include "Engine/Input/EngineInputExtendObjectCircle.h"
#include "Engine/Input/EngineInputExtendObjectLine.h"
#include "Engine/Input/EngineInputExtendObjectLineEdge.h"
#include "Engine/Measure/EngineMeasureObjectArc.h"
#include "Engine/Measure/EngineMeasureObjectCircle.h"
#include "Engine/Measure/EngineMeasureObjectLine.h"
#include "tests/Engine/ImageProcess/EdgePictures.h"
#include "tests/Engine/Input/InputTestSupport.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using EdgePictures::Disc;
using EdgePictures::StraightEdge;
using EdgePictures::Tones;
using InputTest::HostView;
using MeasureTest::Raw;

constexpr int kWidth = 240;
constexpr int kHeight = 200;
constexpr double kNoise = 5.0;
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

const Tones kTones[] = {{200, 50}, {50, 200}};
const int kDepths[] = {8, 24};

std::string Describe(int bits, Tones tones, double noise)
{
    return std::to_string(bits) + " bits, " + std::to_string(tones.inside) + " on " +
           std::to_string(tones.outside) + (noise > 0 ? ", noisy" : "");
}

// The host's part: the search starts once the tool can search.
template <class Tool> void SearchWhenReady(Tool& tool)
{
    tool.SetInputDataUpdateCallBack([&tool](int code) {
        if (code == 0 && tool.CanFindEdge())
            tool.FindEdge();
    });
}

// Clicks the points through a fresh host view over the picture, with the tool
// selected and searching when it can; the tool's lists stay for the caller.
template <class Tool> void ClickThrough(Tool& tool, CKyImage& image, const std::vector<CKyPoint3D>& clicks)
{
    HostView view(kWidth, kHeight);
    view.input.SelectInputObject(&tool);
    tool.SetImage(&image);
    SearchWhenReady(tool);
    for (const CKyPoint3D& click : clicks)
        view.Click(click.x, click.y);
    view.input.UnSelectInputObject();
}

CKyPoint3D Rounded(double x, double y)
{
    return CKyPoint3D(std::round(x), std::round(y), 0.0);
}

// --- lines -------------------------------------------------------------------

struct FittedLine
{
    bool ok = false;
    CKyPoint3D first;
    CKyPoint3D second;

    // The foot of p on the line.
    CKyPoint3D Foot(const CKyPoint3D& p) const
    {
        const double dx = second.x - first.x;
        const double dy = second.y - first.y;
        const double t = ((p.x - first.x) * dx + (p.y - first.y) * dy) / (dx * dx + dy * dy);
        return CKyPoint3D(first.x + t * dx, first.y + t * dy, 0.0);
    }
};

FittedLine FitLine(const CKyPoint3DArray& points)
{
    FittedLine line;
    line.ok = CEngineArithmeticGeometry().GetFitLine(points, line.first, line.second,
                                                     CEngineArithmeticGeometry::FL_L2, 0.0) != 0;
    return line;
}

// The band's ends a and b as fitted: the signed distances from the true edge
// of the fitted line at a and at b.
struct BandErrors
{
    double atA = 0.0;
    double atB = 0.0;
};

BandErrors Band(CKyImage& image, const StraightEdge& edge, const CKyPoint3D& first, const CKyPoint3D& second,
                const CKyPoint3D& a, const CKyPoint3D& b)
{
    CEngineInputExtendObjectLine tool;
    ClickThrough(tool, image, {first, second});
    const FittedLine line = FitLine(*tool.GetDetectedPoints());
    EXPECT_TRUE(line.ok);
    if (!line.ok)
        return {1e9, 1e9};
    const CKyPoint3D footA = line.Foot(a);
    const CKyPoint3D footB = line.Foot(b);
    return {edge.Distance(footA.x, footA.y), edge.Distance(footB.x, footB.y)};
}

// Edges at 0, 10, 45, 90 and 135 degrees, offset by quarter pixels, under a
// band of 120 px along them, clicked from either end.
void CheckLines(double noise, double tolerance)
{
    uint32_t seed = 11;
    for (double degrees : {0.0, 10.0, 45.0, 90.0, 135.0})
        for (double offset : {0.0, 0.25, 0.5, 0.75})
            for (int bits : kDepths)
                for (Tones tones : kTones) {
                    SCOPED_TRACE("edge at " + std::to_string(degrees) + " deg, offset " +
                                 std::to_string(offset) + ", " + Describe(bits, tones, noise));
                    StraightEdge edge{kWidth / 2.0, kHeight / 2.0, degrees};
                    edge.px += offset * edge.Nx();
                    edge.py += offset * edge.Ny();
                    CKyImage image;
                    EdgePictures::Render(image, kWidth, kHeight, bits, edge, tones, noise, ++seed);
                    const double c = 60.0 * std::cos(degrees * kRadiansPerDegree);
                    const double s = 60.0 * std::sin(degrees * kRadiansPerDegree);
                    const CKyPoint3D a = Rounded(edge.px - c, edge.py - s);
                    const CKyPoint3D b = Rounded(edge.px + c, edge.py + s);
                    const BandErrors forward = Band(image, edge, a, b, a, b);
                    const BandErrors backward = Band(image, edge, b, a, a, b);
                    for (double error : {forward.atA, forward.atB, backward.atA, backward.atB})
                        EXPECT_LE(std::fabs(error), tolerance);
                    if (noise == 0.0) {
                        EXPECT_LE(std::fabs(forward.atA - backward.atA), 0.05);
                        EXPECT_LE(std::fabs(forward.atB - backward.atB), 0.05);
                    }
                }
}

TEST(EngineInputEdgeFitTest, LinesOnCleanEdgesLieOnTheEdgeWhateverTheClickOrder)
{
    CheckLines(0.0, 0.1);
}

TEST(EngineInputEdgeFitTest, LinesOnNoisyEdgesStayWithinAQuarterPixel)
{
    CheckLines(kNoise, 0.25);
}

// --- circles and arcs ------------------------------------------------------------

struct FittedCircle
{
    bool ok = false;
    CKyPoint3D centre;
    double radius = 0.0;
};

FittedCircle FitCircle(const CKyPoint3DArray& points)
{
    FittedCircle circle;
    circle.ok = CEngineArithmeticGeometry().GetFitCircle(points, circle.centre, circle.radius,
                                                         CEngineArithmeticGeometry::FC_LEASTSQUARES) != 0;
    return circle;
}

void ExpectCircle(const FittedCircle& fitted, const Disc& truth, double tolerance)
{
    ASSERT_TRUE(fitted.ok);
    EXPECT_NEAR(fitted.centre.x, truth.cx, tolerance);
    EXPECT_NEAR(fitted.centre.y, truth.cy, tolerance);
    EXPECT_NEAR(fitted.radius, truth.radius, tolerance);
}

void ExpectSameCircle(const FittedCircle& a, const FittedCircle& b, double tolerance)
{
    EXPECT_NEAR(a.centre.x, b.centre.x, tolerance);
    EXPECT_NEAR(a.centre.y, b.centre.y, tolerance);
    EXPECT_NEAR(a.radius, b.radius, tolerance);
}

const Disc kDiscs[] = {{100.3, 99.6, 50.4}, {130.75, 95.25, 30.6}, {121.5, 100.0, 75.2}};

CKyPoint3D OnDisc(const Disc& disc, double degrees)
{
    return Rounded(disc.cx + disc.radius * std::cos(degrees * kRadiansPerDegree),
                   disc.cy + disc.radius * std::sin(degrees * kRadiansPerDegree));
}

void CheckCircles(double noise, double tolerance)
{
    uint32_t seed = 101;
    for (const Disc& disc : kDiscs)
        for (double diameter : {0.0, 60.0})
            for (int bits : kDepths)
                for (Tones tones : kTones) {
                    SCOPED_TRACE("disc (" + std::to_string(disc.cx) + ", " + std::to_string(disc.cy) +
                                 ") r " + std::to_string(disc.radius) + ", diameter at " +
                                 std::to_string(diameter) + ", " + Describe(bits, tones, noise));
                    CKyImage image;
                    EdgePictures::Render(image, kWidth, kHeight, bits, disc, tones, noise, ++seed);
                    const CKyPoint3D a = OnDisc(disc, diameter);
                    const CKyPoint3D b = OnDisc(disc, diameter + 180.0);
                    CEngineInputExtendObjectCircle forward;
                    ClickThrough(forward, image, {a, b});
                    CEngineInputExtendObjectCircle backward;
                    ClickThrough(backward, image, {b, a});
                    const FittedCircle one = FitCircle(*forward.GetDetectedPoints());
                    const FittedCircle other = FitCircle(*backward.GetDetectedPoints());
                    ExpectCircle(one, disc, tolerance);
                    ExpectCircle(other, disc, tolerance);
                    if (noise == 0.0)
                        ExpectSameCircle(one, other, 0.05);
                }
}

TEST(EngineInputEdgeFitTest, CirclesOnCleanEdgesWhateverTheClickOrder)
{
    CheckCircles(0.0, 0.1);
}

TEST(EngineInputEdgeFitTest, CirclesOnNoisyEdgesStayWithinAFifthOfAPixel)
{
    CheckCircles(kNoise, 0.2);
}

// The screen direction of p about the disc's centre, in [0, 360).
double DirectionOf(const Disc& disc, const CKyPoint3D& p)
{
    const double degrees = std::atan2(p.y - disc.cy, p.x - disc.cx) / kRadiansPerDegree;
    return std::fmod(degrees + 360.0, 360.0);
}

// The sector is everything but the largest gap between the clicks' directions;
// checked where that gap is larger than the others by a margin.
void ExpectOutsideLargestGap(const CKyPoint3DArray& points, const Disc& disc,
                             const std::vector<CKyPoint3D>& clicks)
{
    std::vector<double> directions;
    for (const CKyPoint3D& click : clicks)
        directions.push_back(DirectionOf(disc, click));
    std::sort(directions.begin(), directions.end());
    std::vector<std::pair<double, double>> gaps; // (size, start)
    for (std::size_t k = 0; k < directions.size(); ++k) {
        const double from = directions[k];
        const double to = k + 1 < directions.size() ? directions[k + 1] : directions[0] + 360.0;
        gaps.emplace_back(to - from, from);
    }
    std::sort(gaps.rbegin(), gaps.rend());
    if (gaps[0].first - gaps[1].first < 2.0)
        return;
    for (const CKyPoint3D& p : points) {
        const double into = std::fmod(DirectionOf(disc, p) - gaps[0].second + 360.0, 360.0);
        EXPECT_FALSE(into > 1.0 && into < gaps[0].first - 1.0) << into << " into a gap of " << gaps[0].first;
    }
}

// Arcs of 90 to 270 degrees of a disc's edge, clicked at their start, a point
// between and their end (in either order): the fit finds the disc from points
// of the sector. The sector is the smallest arc that holds the three clicks,
// so arcs wider than 240 degrees are searched in part only.
void CheckArcs(double noise, double tolerance)
{
    uint32_t seed = 201;
    const Disc disc = kDiscs[0];
    for (double span : {90.0, 180.0, 240.0, 270.0})
        for (double start : {20.0, 200.0})
            for (int bits : kDepths)
                for (Tones tones : kTones) {
                    SCOPED_TRACE("arc of " + std::to_string(span) + " deg from " + std::to_string(start) +
                                 ", " + Describe(bits, tones, noise));
                    CKyImage image;
                    EdgePictures::Render(image, kWidth, kHeight, bits, disc, tones, noise, ++seed);
                    const std::vector<CKyPoint3D> clicks = {
                        OnDisc(disc, start), OnDisc(disc, start + span / 2), OnDisc(disc, start + span)};
                    CEngineInputExtendObjectArc forward;
                    ClickThrough(forward, image, clicks);
                    CEngineInputExtendObjectArc backward;
                    ClickThrough(backward, image, {clicks[2], clicks[1], clicks[0]});
                    const FittedCircle one = FitCircle(*forward.GetDetectedPoints());
                    const FittedCircle other = FitCircle(*backward.GetDetectedPoints());
                    ExpectCircle(one, disc, tolerance);
                    ExpectCircle(other, disc, tolerance);
                    if (noise == 0.0)
                        ExpectSameCircle(one, other, 0.05);
                    // No point lies in the largest gap between the clicks, where there is one.
                    ExpectOutsideLargestGap(*forward.GetDetectedPoints(), disc, clicks);
                }
}

TEST(EngineInputEdgeFitTest, ArcsOnCleanEdgesWhateverTheClickOrder)
{
    CheckArcs(0.0, 0.1);
}

TEST(EngineInputEdgeFitTest, ArcsOnNoisyEdgesStayWithinAFifthOfAPixel)
{
    CheckArcs(kNoise, 0.2);
}

// --- the line-edge point -------------------------------------------------------------

// A stripe between two parallel edges; a line clicked across it finds the
// edge it meets first, whichever end it is clicked from.
TEST(EngineInputEdgeFitTest, TheLineEdgePointLiesOnTheFirstEdgeMet)
{
    struct Case
    {
        double degrees; // of the stripe's edges
        double offset;
        double across; // the clicked line's turn from the edges' normal
    };
    const Case cases[] = {{90, 0.3, 0},  {90, 0.75, 25}, {0, 0.5, -30},
                          {10, 0.25, 0}, {45, 0.0, 15},  {135, 0.6, -10}};
    for (const Case& c : cases)
        for (int bits : kDepths)
            for (Tones tones : kTones) {
                SCOPED_TRACE("stripe at " + std::to_string(c.degrees) + " deg, offset " +
                             std::to_string(c.offset) + ", line turned " + std::to_string(c.across) + ", " +
                             Describe(bits, tones, 0));
                // The stripe: 30.4 px wide, its first edge through the centre moved by the offset.
                StraightEdge near{kWidth / 2.0, kHeight / 2.0, c.degrees};
                near.px += c.offset * near.Nx();
                near.py += c.offset * near.Ny();
                StraightEdge far = near;
                far.px += 30.4 * near.Nx();
                far.py += 30.4 * near.Ny();
                CKyImage image;
                EdgePictures::Render(
                    image, kWidth, kHeight, bits,
                    [&](double x, double y) { return near(x, y) && !far(x, y); }, tones);
                // The line runs along the normal, turned, from 30 px before the stripe to 30 px past it.
                const double along = (c.degrees + 90.0 + c.across) * kRadiansPerDegree;
                const double middleX = near.px + 15.2 * near.Nx();
                const double middleY = near.py + 15.2 * near.Ny();
                const CKyPoint3D a = Rounded(middleX - 55 * std::cos(along), middleY - 55 * std::sin(along));
                const CKyPoint3D b = Rounded(middleX + 55 * std::cos(along), middleY + 55 * std::sin(along));
                for (bool reversed : {false, true}) {
                    CEngineInputExtendObjectLineEdge tool;
                    ClickThrough(tool, image,
                                 reversed ? std::vector<CKyPoint3D>{b, a} : std::vector<CKyPoint3D>{a, b});
                    ASSERT_EQ(tool.IsDetected(), 1) << reversed;
                    const CKyPoint3D point = tool.GetPoint();
                    const StraightEdge& first = reversed ? far : near;
                    EXPECT_LE(std::fabs(first.Distance(point.x, point.y)), 0.1) << reversed;
                    // On the clicked line.
                    CKyPoint3DArray line;
                    line.Add(a);
                    line.Add(b);
                    EXPECT_LE(CEngineArithmeticGeometry().GetLineToPointPerpendicularDistance(line, point),
                              1e-6);
                }
            }
}

// --- measurements made from the points ---------------------------------------------------

template <class Shape> std::unique_ptr<Shape> Completed(const CKyPoint3DArray& points)
{
    auto shape = std::make_unique<Shape>();
    for (CKyPoint3D p : points)
        shape->AddPoint(p);
    EXPECT_EQ(shape->Completion(), 1);
    return shape;
}

TEST(EngineInputEdgeFitTest, MeasurementsCompletedFromThePointsGiveTheFittedValues)
{
    const Disc disc = kDiscs[0];
    CKyImage round;
    EdgePictures::Render(round, kWidth, kHeight, 8, disc, Tones{200, 50});
    CEngineInputExtendObjectCircle circleTool;
    ClickThrough(circleTool, round, {OnDisc(disc, 30), OnDisc(disc, 210)});
    const FittedCircle fitted = FitCircle(*circleTool.GetDetectedPoints());
    const auto circle = Completed<CEngineMeasureObjectCircle>(*circleTool.GetDetectedPoints());
    EXPECT_NEAR(Raw(*circle, 1), fitted.centre.x, 1e-9);
    EXPECT_NEAR(Raw(*circle, 2), fitted.centre.y, 1e-9);
    EXPECT_NEAR(Raw(*circle, 8), fitted.radius, 1e-9);
    EXPECT_NEAR(Raw(*circle, 8), disc.radius, 0.1);
    EXPECT_NEAR(Raw(*circle, 9), 2 * disc.radius, 0.2);

    CEngineInputExtendObjectArc arcTool;
    ClickThrough(arcTool, round, {OnDisc(disc, 100), OnDisc(disc, 160), OnDisc(disc, 220)});
    const auto arc = Completed<CEngineMeasureObjectArc>(*arcTool.GetDetectedPoints());
    EXPECT_NEAR(Raw(*arc, 1), disc.cx, 0.1);
    EXPECT_NEAR(Raw(*arc, 2), disc.cy, 0.1);
    EXPECT_NEAR(Raw(*arc, 8), disc.radius, 0.1);

    // A vertical edge at x = 100.3: the line's position and direction.
    const StraightEdge edge{100.3, 100.0, 90.0};
    CKyImage straight;
    EdgePictures::Render(straight, kWidth, kHeight, 8, edge, Tones{200, 50});
    CEngineInputExtendObjectLine lineTool;
    ClickThrough(lineTool, straight, {CKyPoint3D(100, 40, 0), CKyPoint3D(100, 160, 0)});
    const auto line = Completed<CEngineMeasureObjectLine>(*lineTool.GetDetectedPoints());
    EXPECT_NEAR(Raw(*line, 1), 100.3, 0.1);
    EXPECT_NEAR(std::fmod(Raw(*line, 7) + 360.0, 180.0), 90.0, 0.1);
}

} // namespace
