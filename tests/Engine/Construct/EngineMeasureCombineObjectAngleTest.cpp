// The constructed angle between real measured lines: all four quadrants in
// both variants, right angles, parallel and straight lines; its points,
// label, bounds, hit test, moves and drawing.

#include "Engine/Construct/EngineMeasureCombineObjectAngle.h"

#include "tests/Engine/Construct/CombineTestSupport.h"
#include "tests/Engine/Draw/ShapeTestSupport.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

using CombineTest::Near;
using CombineTest::Offer;
using CombineTest::OffersOf;
using CombineTest::Option;
using CombineTest::Options;
using CombineTest::Owned;
using CombineTest::P;
using CombineTest::PointOf;
using CombineTest::Sources;
using MeasureTest::LabelPoint;
using MeasureTest::Raw;
using MeasureTest::TypesOf;

namespace {

using Angle = CEngineMeasureCombineObjectAngle;

CKyPoint3D Toward(CKyPoint3D from, double degrees, double length)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return P(from.x + length * std::cos(a), from.y + length * std::sin(a));
}

// The image direction from a to b, in 0 to 360.
double DirectionOf(CKyPoint3D a, CKyPoint3D b)
{
    const double d = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / std::numbers::pi;
    return d < 0.0 ? d + 360.0 : d;
}

// The difference of two directions, in [0, 360).
double Turn(double from, double to)
{
    double d = std::fmod(to - from, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

Owned Lines(CKyPoint3D a, CKyPoint3D b, CKyPoint3D c, CKyPoint3D d)
{
    Owned owned;
    owned.Add(CombineTest::Line(a, b));
    owned.Add(CombineTest::Line(c, d));
    return owned;
}

std::unique_ptr<Angle> Measure(Sources sources, uint32_t variant)
{
    auto angle = std::make_unique<Angle>();
    CEngineMeasureCombineOption option = Option(10004, variant);
    if (angle->CalcCombineObject(sources, option) != 1)
        return nullptr;
    return angle;
}

std::vector<Offer> OffersFor(Sources sources)
{
    Angle prototype;
    Options options;
    prototype.CanCombineObject(sources, options);
    return OffersOf(options, 10004);
}

struct QuadrantCase
{
    double second; // direction of the second line from the crossing, degrees
    double inner;
};

TEST(EngineMeasureCombineObjectAngleTest, AnglesInAllFourQuadrantsInBothVariants)
{
    const CKyPoint3D ip = P(100, 100);
    // The first line runs through the crossing towards 0 degrees, the second
    // starts at the crossing.
    const QuadrantCase cases[] = {{30, 30}, {120, 120}, {210, 150}, {300, 60}, {-45, 45}, {135, 135}};
    for (const QuadrantCase& c : cases) {
        Owned owned = Lines(Toward(ip, 180, 20), Toward(ip, 0, 40), ip, Toward(ip, c.second, 40));
        EXPECT_EQ(OffersFor(owned.sources), (std::vector<Offer>{{1, 0}, {2, 0}})) << c.second;
        for (uint32_t variant : {1u, 2u}) {
            std::unique_ptr<Angle> angle = Measure(owned.sources, variant);
            ASSERT_NE(angle, nullptr) << c.second;
            const double value = variant == 1 ? c.inner : 360.0 - c.inner;
            EXPECT_NEAR(Raw(*angle, 7), value, 1e-9) << c.second << " variant " << variant;
            ASSERT_EQ(angle->GetPointCount(), 7);
            EXPECT_TRUE(Near(PointOf(*angle, 1), ip, 1e-9));
            // Halfway between the nearest end (the crossing) and the farthest (40 away).
            const CKyPoint3D p0 = PointOf(*angle, 0);
            const CKyPoint3D p2 = PointOf(*angle, 2);
            EXPECT_NEAR(std::hypot(p0.x - ip.x, p0.y - ip.y), 20.0, 1e-9);
            EXPECT_NEAR(std::hypot(p2.x - ip.x, p2.y - ip.y), 20.0, 1e-9);
            // Clockwise on the screen (growing image directions) from P0 to P2 by the value.
            EXPECT_NEAR(Turn(DirectionOf(ip, p0), DirectionOf(ip, p2)), value, 1e-9)
                << c.second << " variant " << variant;
            // The arm points lie on the lines: the first towards 0, the second along it.
            const bool firstIsP0 = Near(p0, Toward(ip, 0, 20), 1e-9);
            EXPECT_TRUE(firstIsP0 || Near(p2, Toward(ip, 0, 20), 1e-9)) << c.second;
            const CKyPoint3D onSecond = firstIsP0 ? p2 : p0;
            EXPECT_TRUE(Near(onSecond, Toward(ip, c.second, 20), 1e-9)) << c.second;
            // Ticks of 10 along each arm about its arm point, the first line's first.
            EXPECT_TRUE(Near(PointOf(*angle, 3), Toward(ip, 0, 25), 1e-9));
            EXPECT_TRUE(Near(PointOf(*angle, 4), Toward(ip, 0, 15), 1e-9));
            EXPECT_TRUE(Near(PointOf(*angle, 5), Toward(ip, c.second, 25), 1e-9));
            EXPECT_TRUE(Near(PointOf(*angle, 6), Toward(ip, c.second, 15), 1e-9));
            // The label hangs off the middle of the arc.
            EXPECT_TRUE(Near(LabelPoint(*angle, 0),
                             Toward(ip, DirectionOf(ip, p0) + value / 2.0, 20.0), 1e-9))
                << c.second << " variant " << variant;
        }
    }
}

TEST(EngineMeasureCombineObjectAngleTest, RightAngleGivesTheQuarterAndTheThreeQuarterArc)
{
    // Lines meeting at (50, 50): one to the right, one up the screen.
    Owned owned = Lines(P(50, 50), P(90, 50), P(50, 50), P(50, 10));
    EXPECT_EQ(OffersFor(owned.sources), (std::vector<Offer>{{1, 0}, {2, 0}}));
    std::unique_ptr<Angle> inner = Measure(owned.sources, 1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(TypesOf(*inner), (std::vector<int>{7}));
    EXPECT_DOUBLE_EQ(Raw(*inner, 7), 90.0);
    // From the upper arm clockwise to the right one.
    const std::vector<CKyPoint3D> expected = {P(50, 30), P(50, 50), P(70, 50), P(75, 50),
                                              P(65, 50), P(50, 25), P(50, 35)};
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(Near(PointOf(*inner, i), expected[i], 1e-9)) << i;
    const double h = 20.0 / std::sqrt(2.0);
    EXPECT_TRUE(Near(LabelPoint(*inner, 0), P(50 + h, 50 - h), 1e-9));
    EXPECT_TRUE(Near(LabelPoint(*inner, 1), P(100 + h, 20 - h), 1e-9));

    std::unique_ptr<Angle> outer = Measure(owned.sources, 2);
    ASSERT_NE(outer, nullptr);
    EXPECT_DOUBLE_EQ(Raw(*outer, 7), 270.0);
    EXPECT_TRUE(Near(PointOf(*outer, 0), P(70, 50), 1e-9));
    EXPECT_TRUE(Near(PointOf(*outer, 2), P(50, 30), 1e-9));
    EXPECT_TRUE(Near(LabelPoint(*outer, 0), P(50 - h, 50 + h), 1e-9));

    // Bit 1 decides before bit 2; a code with neither gives no angle.
    std::unique_ptr<Angle> both = Measure(owned.sources, 3);
    ASSERT_NE(both, nullptr);
    EXPECT_DOUBLE_EQ(Raw(*both, 7), 90.0);
    EXPECT_EQ(Measure(owned.sources, 4), nullptr);
}

TEST(EngineMeasureCombineObjectAngleTest, RadiusLiesHalfwayBetweenTheNearestAndFarthestEnds)
{
    // Segments ending far from their crossing at (0, 0): nearest ends 30
    // away, the farthest 60.
    Owned owned = Lines(P(30, 0), P(50, 0), P(0, 30), P(0, 60));
    std::unique_ptr<Angle> angle = Measure(owned.sources, 1);
    ASSERT_NE(angle, nullptr);
    EXPECT_DOUBLE_EQ(Raw(*angle, 7), 90.0);
    EXPECT_TRUE(Near(PointOf(*angle, 1), P(0, 0), 1e-9));
    EXPECT_TRUE(Near(PointOf(*angle, 0), P(45, 0), 1e-9));
    EXPECT_TRUE(Near(PointOf(*angle, 2), P(0, 45), 1e-9));
}

TEST(EngineMeasureCombineObjectAngleTest, ParallelLinesGiveZeroBetweenTheirMidPoints)
{
    Owned owned = Lines(P(0, 0, 2), P(20, 10, 4), P(0, 30), P(40, 50));
    EXPECT_EQ(OffersFor(owned.sources), (std::vector<Offer>{{0, 0}}));
    std::unique_ptr<Angle> angle = Measure(owned.sources, 0);
    ASSERT_NE(angle, nullptr);
    EXPECT_EQ(TypesOf(*angle), (std::vector<int>{7}));
    EXPECT_DOUBLE_EQ(Raw(*angle, 7), 0.0);
    ASSERT_EQ(angle->GetPointCount(), 2);
    EXPECT_TRUE(Near(PointOf(*angle, 0), P(10, 5, 3)));
    EXPECT_TRUE(Near(PointOf(*angle, 1), P(20, 40)));
    EXPECT_TRUE(Near(LabelPoint(*angle, 0), P(15, 22.5, 1.5)));
    EXPECT_EQ(angle->GetBoundRect(), CKyRect(10, 5, 20, 40));

    // Lines that do not cross have no inner or outer angle: 0, the points gone.
    Angle recorded;
    CEngineMeasureCombineOption option = Option(10004, 1);
    EXPECT_EQ(recorded.CalcCombineObject(owned.sources, option), 0);
    EXPECT_EQ(recorded.GetPointCount(), 0);
}

TEST(EngineMeasureCombineObjectAngleTest, LinesOnOneLineGiveAStraightAngle)
{
    struct Straight
    {
        const char* name;
        Owned owned;
        CKyPoint3D vertex;
        double radius;
    };
    Straight cases[] = {
        {"horizontal, far apart", Lines(P(0, 0), P(10, 0), P(20, 0), P(30, 0)), P(15, 0), 10.0},
        {"horizontal, close: at least 10", Lines(P(0, 0), P(4, 0), P(6, 0), P(10, 0)), P(5, 0), 10.0},
        {"vertical, long", Lines(P(7, 0), P(7, 40), P(7, 60), P(7, 100)), P(7, 50), 30.0},
    };
    for (Straight& c : cases) {
        EXPECT_EQ(OffersFor(c.owned.sources), (std::vector<Offer>{{1, 0}, {2, 0}})) << c.name;
        for (uint32_t variant : {1u, 2u}) {
            std::unique_ptr<Angle> angle = Measure(c.owned.sources, variant);
            ASSERT_NE(angle, nullptr) << c.name;
            EXPECT_DOUBLE_EQ(Raw(*angle, 7), 180.0) << c.name;
            ASSERT_EQ(angle->GetPointCount(), 7);
            EXPECT_TRUE(Near(PointOf(*angle, 1), c.vertex, 1e-9)) << c.name;
            const CKyPoint3D p0 = PointOf(*angle, 0);
            const CKyPoint3D p2 = PointOf(*angle, 2);
            EXPECT_NEAR(std::hypot(p0.x - c.vertex.x, p0.y - c.vertex.y), c.radius, 1e-9) << c.name;
            EXPECT_NEAR(std::hypot(p2.x - c.vertex.x, p2.y - c.vertex.y), c.radius, 1e-9) << c.name;
            EXPECT_NEAR(Turn(DirectionOf(c.vertex, p0), DirectionOf(c.vertex, p2)), 180.0, 1e-9) << c.name;
        }
        // The variants swap the arc's ends.
        std::unique_ptr<Angle> inner = Measure(c.owned.sources, 1);
        std::unique_ptr<Angle> outer = Measure(c.owned.sources, 2);
        EXPECT_TRUE(Near(PointOf(*inner, 0), PointOf(*outer, 2), 1e-9)) << c.name;
    }
}

TEST(EngineMeasureCombineObjectAngleTest, SelectionsThatGiveNoAngle)
{
    Owned point;
    point.Add(CombineTest::Line(P(0, 0), P(10, 0)));
    point.Add(CombineTest::Point(3, 3));
    EXPECT_TRUE(OffersFor(point.sources).empty());
    Owned three = Lines(P(0, 0), P(10, 0), P(0, 5), P(10, 20));
    three.Add(CombineTest::Line(P(1, 1), P(2, 9)));
    EXPECT_TRUE(OffersFor(three.sources).empty());
    Owned circle;
    circle.Add(CombineTest::Line(P(0, 0), P(10, 0)));
    circle.Add(CombineTest::Circle(P(3, 3), 2));
    EXPECT_TRUE(OffersFor(circle.sources).empty());

    // A line whose vertices coincide fits none: no angle, not a parallel one.
    Owned unfitted;
    unfitted.Add(CombineTest::Line(P(0, 0), P(10, 0)));
    unfitted.Add(MeasureTest::Make<CEngineMeasureObjectLine>({P(3, 3), P(3, 3)}, nullptr, false));
    EXPECT_TRUE(OffersFor(unfitted.sources).empty());
    EXPECT_EQ(Measure(unfitted.sources, 1), nullptr);
    EXPECT_EQ(Measure(unfitted.sources, 2), nullptr);

    // Too few sources, or too few points for the parallel variant.
    Sources one{unfitted.sources[0]};
    EXPECT_THROW(Measure(one, 1), std::invalid_argument);
    Owned short_;
    short_.Add(CombineTest::Line(P(0, 0), P(10, 0)));
    short_.Add(MeasureTest::Make<CEngineMeasureObjectLine>({P(3, 3)}, nullptr, false));
    EXPECT_THROW(Measure(short_.sources, 0), std::invalid_argument);
}

class AngleFigure : public testing::Test
{
protected:
    void SetUp() override { ShapeTest::UseVividColoursEverywhere(); }

    // The right angle at (100, 100) of radius 40: arms right and up the screen.
    std::unique_ptr<Angle> RightAngle(uint32_t variant)
    {
        m_owned = Lines(P(100, 100), P(180, 100), P(100, 100), P(100, 20));
        std::unique_ptr<Angle> angle = Measure(m_owned.sources, variant);
        EXPECT_NE(angle, nullptr);
        angle->SetVisible(1);
        angle->SetVisibleResultValue(0);
        ShapeTest::UseVividColours(*angle->GetEngineDisplayPropertiesPtr());
        return angle;
    }

    Owned m_owned;
};

TEST_F(AngleFigure, ArcSweepsTheAngleClockwiseWithArrowheadsAndTicks)
{
    const double h = 40.0 / std::sqrt(2.0);
    const QImage quarter = ShapeTest::Render(*RightAngle(1), 1.0, P(0.5, 0.5), 0, 0.0, QSize(220, 220));
    // The quarter runs through the upper right; the rest of the circle is empty.
    EXPECT_TRUE(ShapeTest::LitNear(quarter, static_cast<int>(100 + h), static_cast<int>(100 - h)));
    EXPECT_FALSE(ShapeTest::LitNear(quarter, static_cast<int>(100 - h), static_cast<int>(100 + h)));
    EXPECT_FALSE(ShapeTest::LitNear(quarter, 60, 100, 2));
    EXPECT_FALSE(ShapeTest::LitNear(quarter, 100, 140, 2));
    // Ticks reach 5 beyond each arm point, along the arm.
    EXPECT_TRUE(ShapeTest::LitNear(quarter, 144, 100, 0));
    EXPECT_TRUE(ShapeTest::LitNear(quarter, 100, 56, 0));
    EXPECT_FALSE(ShapeTest::LitNear(quarter, 148, 100, 1));
    // The arrowheads' tips are the arc's ends, pointing on along it: the head
    // at the upper end points left, its body on the arc's side; the head at
    // the right end points down.
    EXPECT_TRUE(ShapeTest::LitNear(quarter, 107, 59, 0));
    EXPECT_TRUE(ShapeTest::IsBlack(quarter, 95, 60));
    EXPECT_TRUE(ShapeTest::LitNear(quarter, 141, 93, 0));
    EXPECT_TRUE(ShapeTest::IsBlack(quarter, 140, 105));

    const QImage threeQuarters = ShapeTest::Render(*RightAngle(2), 1.0, P(0.5, 0.5), 0, 0.0, QSize(220, 220));
    EXPECT_FALSE(ShapeTest::LitNear(threeQuarters, static_cast<int>(100 + h), static_cast<int>(100 - h)));
    EXPECT_TRUE(ShapeTest::LitNear(threeQuarters, static_cast<int>(100 - h), static_cast<int>(100 + h)));
    EXPECT_TRUE(ShapeTest::LitNear(threeQuarters, 60, 100));
    EXPECT_TRUE(ShapeTest::LitNear(threeQuarters, 100, 140));
    EXPECT_TRUE(ShapeTest::At(threeQuarters, 60, 100, ShapeTest::kLine, 90) ||
                ShapeTest::Tinted(threeQuarters, 60, 100, ShapeTest::kLine));

    // Diagram colours, and the whole figure turned with the view in live video.
    const QImage diagram = ShapeTest::Render(*RightAngle(1), 1.0, P(0.5, 0.5), 1, 0.0, QSize(220, 220));
    EXPECT_TRUE(ShapeTest::Tinted(diagram, 144, 100, ShapeTest::kDiagramLine) ||
                ShapeTest::At(diagram, 144, 100, ShapeTest::kDiagramLine));
    ShapeTest::LiveManager live(P(100.5, 100.5));
    std::unique_ptr<Angle> turned = RightAngle(1);
    turned->SetParentManager(&live);
    const QImage rotated = ShapeTest::Render(*turned, 1.0, P(0.5, 0.5), 0, 90.0, QSize(220, 220));
    EXPECT_TRUE(ShapeTest::LitNear(rotated, static_cast<int>(100 + h), static_cast<int>(100 + h)));
    EXPECT_FALSE(ShapeTest::LitNear(rotated, static_cast<int>(100 + h), static_cast<int>(100 - h)));
}

TEST_F(AngleFigure, ParallelLinesDrawAPlainSegment)
{
    m_owned = Lines(P(20, 20), P(60, 20), P(20, 80), P(60, 80));
    std::unique_ptr<Angle> angle = Measure(m_owned.sources, 0);
    ASSERT_NE(angle, nullptr);
    angle->SetVisible(1);
    angle->SetVisibleResultValue(0);
    ShapeTest::UseVividColours(*angle->GetEngineDisplayPropertiesPtr());
    const QImage image = ShapeTest::Render(*angle, 1.0, P(0.5, 0.5), 0);
    EXPECT_TRUE(ShapeTest::At(image, 40, 50, ShapeTest::kLine));
    EXPECT_TRUE(ShapeTest::IsBlack(image, 43, 50));
    // No arrowheads at the ends.
    EXPECT_TRUE(ShapeTest::IsBlack(image, 42, 25));
    EXPECT_TRUE(ShapeTest::IsBlack(image, 38, 75));
}

TEST_F(AngleFigure, BoundsHitTestAndMoves)
{
    MeasureTest::ShowResults(10004, {7});
    std::unique_ptr<Angle> angle = RightAngle(1);
    EXPECT_EQ(angle->GetBoundRect(), CKyRect(60, 60, 140, 140));
    angle->SetVisibleResultValue(1);
    const QImage drawn = ShapeTest::Render(*angle, 1.0, P(0.5, 0.5), 0, 0.0, QSize(300, 220));
    const CKyRect label = angle->GetResultDisplayPtr()->GetBoundRect();
    const CKyRect bound = angle->GetBoundRect();
    EXPECT_EQ(bound.left, 60);
    EXPECT_EQ(bound.bottom, 140);
    EXPECT_EQ(bound.right, std::max(140.0, label.right));
    EXPECT_EQ(bound.top, std::min(60.0, label.top));
    EXPECT_GT(ShapeTest::LitPixels(drawn), 0);
    EXPECT_EQ(angle->IsValidMultiPoints(), 0);
    EXPECT_EQ(angle->GetCompletionPoints(), 0);
    EXPECT_EQ(angle->DXFExport(), nullptr);
    QSizeF far(10.0, 10.0);
    EXPECT_EQ(angle->IsValidViewPort(far, 1.0, CKyPoint3D(), 0.0), 1);

    using ShapeTest::Around;
    // On the arc, away from every point.
    const double h = 40.0 / std::sqrt(2.0);
    CKyPoint3DArray onArc = Around(100 + h, 100 - h, 2);
    EXPECT_EQ(angle->HitTest(onArc, 0), CEngineDrawObjectBase::kHitWhole);
    CKyPoint3DArray offArc = Around(100 - h, 100 + h, 2);
    EXPECT_EQ(angle->HitTest(offArc, 0), CEngineDrawObjectBase::kHitNone);
    CKyPoint3DArray everything = ShapeTest::Square(40, 40, 160, 160);
    EXPECT_EQ(angle->HitTest(everything, 1), CEngineDrawObjectBase::kHitWhole);
    CKyPoint3DArray triangle;
    triangle.Add(P(120, 60));
    triangle.Add(P(130, 80));
    triangle.Add(P(110, 80));
    EXPECT_THROW(angle->HitTest(triangle, 0), std::invalid_argument);

    // One point moves: only the label is placed again.
    CKyPoint3D delta(0, -20, 0);
    angle->OffsetPoint(delta, 0);
    EXPECT_TRUE(Near(PointOf(*angle, 0), P(100, 40), 1e-9));
    EXPECT_DOUBLE_EQ(Raw(*angle, 7), 90.0);
    EXPECT_TRUE(Near(LabelPoint(*angle, 0), P(100 + 60 / std::sqrt(2.0), 100 - 60 / std::sqrt(2.0)), 1e-9));
    // All points move with the label.
    const CKyPoint3D labelPoint = LabelPoint(*angle, 1);
    CKyPoint3D all(10, 10, 0);
    angle->OffsetPoint(all, -1);
    EXPECT_TRUE(Near(PointOf(*angle, 1), P(110, 110), 1e-9));
    EXPECT_TRUE(Near(LabelPoint(*angle, 1), P(labelPoint.x + 10, labelPoint.y + 10), 1e-9));

    angle->SetStatus(CEngineDrawObjectBase::kStatusCreating);
    EXPECT_EQ(angle->HitTest(everything, 0), CEngineDrawObjectBase::kHitNone);
    EXPECT_EQ(angle->GetBoundRect(), CKyRect());
}

TEST_F(AngleFigure, ParallelAngleIsHitAlongItsSegment)
{
    m_owned = Lines(P(20, 20), P(60, 20), P(20, 80), P(60, 80));
    std::unique_ptr<Angle> angle = Measure(m_owned.sources, 0);
    ASSERT_NE(angle, nullptr);
    CKyPoint3DArray across = ShapeTest::Around(40, 50, 3);
    EXPECT_EQ(angle->HitTest(across, 0), CEngineDrawObjectBase::kHitWhole);
    CKyPoint3DArray beside = ShapeTest::Around(50, 50, 3);
    EXPECT_EQ(angle->HitTest(beside, 0), CEngineDrawObjectBase::kHitNone);
}

} // namespace
