// The constructed tolerances of random and degenerate point sets against
// numpy and scipy (tests/data/Engine/Measure/tolerance_oracle.py), which
// measure the same points their own way: straightness across the
// orthogonal-regression line, circularity about the algebraic circle,
// flatness about the least-squares plane, parallelism and perpendicularity
// from the fitted ends; and straightness never below the minimum-zone width
// of the convex hull.

#include "Engine/Construct/EngineMeasureCombineObjectCircularity.h"
#include "Engine/Construct/EngineMeasureCombineObjectFlatness.h"
#include "Engine/Construct/EngineMeasureCombineObjectParallelism.h"
#include "Engine/Construct/EngineMeasureCombineObjectPerpendicularity.h"
#include "Engine/Construct/EngineMeasureCombineObjectStraightness.h"
#include "Engine/Construct/ToleranceBand.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "tests/Engine/Construct/CombineTestSupport.h"
#include "tests/Support/PythonOracle.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using CombineTest::Option;
using CombineTest::Owned;
using CombineTest::P;
using CombineTest::Sources;
using MeasureTest::Raw;

namespace R = EngineMeasureResult;

namespace {

using Points = std::vector<CKyPoint3D>;

// Lines, circles and pairs are measured in the plane and go out without z; only the planes need
// their heights.
QJsonArray ToJson(const Points& points, bool withZ)
{
    QJsonArray array;
    for (const CKyPoint3D& p : points)
        array.append(withZ ? QJsonArray{p.x, p.y, p.z} : QJsonArray{p.x, p.y});
    return array;
}

// The sets travel through a temporary file whose path is the script's argument. A failed write is
// reported here and gives an empty object, which the caller must check before it looks up results.
QJsonObject MeasureWithNumpy(const QJsonObject& sets)
{
    const auto input = KyTest::MakeTemporaryFolder("tolerance-oracle") / "sets.json";
    QFile file(QString::fromStdString(input.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(sets).toJson()) < 0) {
        ADD_FAILURE() << "cannot write " << input;
        return {};
    }
    // Closing flushes the buffered text, so the Python process reads the whole file.
    file.close();
    return KyTest::RunPythonOracle(std::filesystem::path("Engine") / "Measure" / "tolerance_oracle.py",
                                   {QString::fromStdString(input.string())}, "numpy measuring " + input.string());
}

// The allowance grows with the size of the coordinates: a scale of 1000 allows about 1e-4. A NaN
// on either side fails, because comparisons with NaN are false; that is how a calculation refused
// in ValueOf shows up.
testing::AssertionResult Close(double actual, double expected, double scale)
{
    if (std::fabs(actual - expected) <= 1e-7 * (1.0 + scale))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is not " << expected;
}

// Runs one kind of tolerance on the sources and reads a single result from it. Any return other
// than 1 becomes NaN, so a failed calculation can't be mistaken for a tolerance of 0.
template <typename Kind> double ValueOf(Sources sources, int resultType)
{
    Kind kind;
    CEngineMeasureCombineOption option = Option(Kind::kType, 0);
    if (kind.CalcCombineObject(sources, option) != 1)
        return std::nan("");
    return Raw(kind, resultType);
}

// Points along a line of the direction (degrees) through (x0, y0), spread
// across it by up to noise; the direction 90 gives exactly vertical lines.
Points AlongLine(std::mt19937& random, double degrees, int count, double noise)
{
    std::uniform_real_distribution<double> offset(-noise, noise);
    std::uniform_real_distribution<double> origin(50.0, 900.0);
    std::uniform_real_distribution<double> along(-300.0, 300.0);
    const double x0 = origin(random);
    const double y0 = origin(random);
    // In floating point the cosine of 90 degrees comes out near 6e-17, not 0. Setting both values
    // by hand keeps x free of t, so points without noise share exactly one x.
    const double c = degrees == 90.0 ? 0.0 : std::cos(degrees * std::numbers::pi / 180.0);
    const double s = degrees == 90.0 ? 1.0 : std::sin(degrees * std::numbers::pi / 180.0);
    Points points;
    for (int i = 0; i < count; ++i) {
        // Both draws are stored first, since their order would be unspecified inside a single
        // expression.
        const double t = along(random);
        const double d = offset(random);
        // (c, s) is the direction and (-s, c) the normal, so t moves along the line and d across
        // it. At 90 degrees this is (x0 - d, y0 + t).
        points.push_back(P(x0 + c * t - s * d, y0 + s * t + c * d));
    }
    return points;
}

// The place of a set in its vector is its identity: the oracle's answers are looked up by the same
// index, so the JSON arrays must keep this order.
struct Sets
{
    std::vector<Points> lines;
    std::vector<Points> circles;
    std::vector<Points> planes;
    std::vector<std::pair<Points, Points>> pairs;
};

Sets RandomSets()
{
    // One seeded generator feeds all the sets, so adding or moving a draw changes every random set
    // after it. The distributions may differ between standard libraries, but both sides measure
    // the same points, so no expected value depends on the exact draws.
    std::mt19937 random(31);
    std::uniform_real_distribution<double> angle(0.0, 180.0);
    std::uniform_int_distribution<int> count(3, 120);
    std::uniform_real_distribution<double> noise(0.0, 4.0);
    Sets sets;
    // Random lines, then the degenerate ones: exactly vertical, exactly
    // horizontal, exactly straight, three points.
    for (int i = 0; i < 30; ++i)
        sets.lines.push_back(AlongLine(random, angle(random), count(random), noise(random)));
    sets.lines.push_back(AlongLine(random, 90.0, 40, 2.0));
    sets.lines.push_back(AlongLine(random, 90.0, 12, 0.0));
    sets.lines.push_back(AlongLine(random, 0.0, 25, 1.5));
    sets.lines.push_back({P(0, 0), P(10, 10), P(20, 20), P(35, 35)});
    sets.lines.push_back({P(3, 0), P(3, 7), P(4, 3)});

    std::uniform_real_distribution<double> centre(100.0, 900.0);
    std::uniform_real_distribution<double> radius(10.0, 300.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 20; ++i) {
        const double cx = centre(random);
        const double cy = centre(random);
        const double r = radius(random);
        const double rough = noise(random);
        Points points;
        // Three points always lie on some circle and would leave nothing to measure, so the
        // smallest count is raised to four.
        const int n = std::max(4, count(random));
        for (int k = 0; k < n; ++k) {
            const double t = unit(random) * 2.0 * std::numbers::pi;
            // The radius varies by half of rough either way, at most 2, and r is at least 10, so d
            // stays positive.
            const double d = r + (unit(random) - 0.5) * rough;
            points.push_back(P(cx + d * std::cos(t), cy + d * std::sin(t)));
        }
        sets.circles.push_back(points);
    }
    sets.circles.push_back(CombineTest::OnCircle(P(400, 300), 50, 16));

    // Tilted planes with heights in micrometres, then points on one line,
    // an exact tilted plane and points on one spot.
    for (int i = 0; i < 20; ++i) {
        const double a = unit(random) * 4.0 - 2.0;
        const double b = unit(random) * 4.0 - 2.0;
        const double c = centre(random);
        const double rough = noise(random) * 10.0;
        Points points;
        const int n = count(random);
        for (int k = 0; k < n; ++k) {
            const double x = centre(random);
            const double y = centre(random);
            // The height is that of the plane at (x, y), moved up or down by at most half of
            // rough. The slopes a and b lie between -2 and 2.
            points.push_back(P(x, y, a * x + b * y + c + (unit(random) - 0.5) * rough));
        }
        sets.planes.push_back(points);
    }
    // All five points have x = y, so in plan they form a line and the tilt across it is
    // undetermined.
    sets.planes.push_back({P(0, 0, 1), P(10, 10, 3), P(20, 20, 3), P(30, 30, 1), P(40, 40, 7)});
    // These points satisfy z = 3 + 0.5x - 0.2y exactly: (100, 0) gives 53, (0, 100) gives -17 and
    // (50, 50) gives 18. The flatness is therefore 0 apart from rounding.
    sets.planes.push_back({P(0, 0, 3), P(100, 0, 53), P(0, 100, -17), P(50, 50, 18)});
    // With x and y the same for all three points, no slope can be found and only the heights 1, 4
    // and 2 differ.
    sets.planes.push_back({P(5, 5, 1), P(5, 5, 4), P(5, 5, 2)});

    // Random pairs of lines; then crossing lines, a vertical reference and
    // two-point lines.
    for (int i = 0; i < 20; ++i) {
        const double first = angle(random);
        // The second line is turned by up to 5 degrees either way. Its angle may leave the range
        // from 0 to 180, which sine and cosine accept.
        sets.pairs.emplace_back(AlongLine(random, first, count(random), noise(random)),
                                AlongLine(random, first + unit(random) * 10.0 - 5.0, count(random), noise(random)));
    }
    // The second line rises from -5 to 5 over 60 and meets the first at (30, 0), so the distance
    // between them changes sign along its length.
    sets.pairs.emplace_back(Points{P(0, 0), P(30, 0)}, Points{P(0, -5), P(60, 5)});
    sets.pairs.emplace_back(AlongLine(random, 90.0, 10, 1.0), AlongLine(random, 80.0, 30, 2.0));
    // Two-point lines fit without residue. These run along (30, 1) and (3, 80), about 86 degrees
    // apart, so the pair is close to perpendicular but not exact.
    sets.pairs.emplace_back(Points{P(0, 0), P(30, 1)}, Points{P(10, -40), P(13, 40)});
    return sets;
}

TEST(EngineMeasureToleranceOracleTest, TolerancesMatchNumpyOnRandomAndDegenerateSets)
{
    const Sets sets = RandomSets();
    QJsonObject input;
    QJsonArray lines, circles, planes, pairs;
    for (const Points& p : sets.lines)
        lines.append(ToJson(p, false));
    for (const Points& p : sets.circles)
        circles.append(ToJson(p, false));
    for (const Points& p : sets.planes)
        planes.append(ToJson(p, true));
    for (const auto& [a, b] : sets.pairs)
        pairs.append(QJsonArray{ToJson(a, false), ToJson(b, false)});
    input["lines"] = lines;
    input["circles"] = circles;
    input["planes"] = planes;
    input["pairs"] = pairs;
    // One run of the script measures all the sets; the loops below only compare.
    const QJsonObject numpy = MeasureWithNumpy(input);
    ASSERT_FALSE(numpy.isEmpty());

    for (std::size_t i = 0; i < sets.lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        // A fresh holder for each set keeps the sources of earlier sets out of the calculation.
        Owned owned;
        owned.Add(CombineTest::Through<CEngineMeasureObjectLine>(sets.lines[i]));
        const double value = ValueOf<CEngineMeasureCombineObjectStraightness>(owned.sources, R::kStraightness);
        const QJsonObject expected = numpy["lines"].toArray()[static_cast<int>(i)].toObject();
        EXPECT_TRUE(Close(value, expected["straightness"].toDouble(), 1000.0));
        // Never below the narrowest strip of any direction.
        EXPECT_GE(value, expected["minimumZone"].toDouble() - 1e-7);
    }
    for (std::size_t i = 0; i < sets.circles.size(); ++i) {
        SCOPED_TRACE("circle " + std::to_string(i));
        Owned owned;
        owned.Add(CombineTest::Through<CEngineMeasureObjectCircle>(sets.circles[i]));
        EXPECT_TRUE(Close(ValueOf<CEngineMeasureCombineObjectCircularity>(owned.sources, R::kCircularity),
                          numpy["circles"].toArray()[static_cast<int>(i)].toObject()["circularity"].toDouble(),
                          1000.0));
    }
    for (std::size_t i = 0; i < sets.planes.size(); ++i) {
        SCOPED_TRACE("plane " + std::to_string(i));
        Owned owned;
        // Here each point is a source of its own, whereas a line or circle enters as one object
        // fitted through its points.
        for (const CKyPoint3D& p : sets.planes[i])
            owned.Add(CombineTest::Point(p.x, p.y, p.z));
        // The larger scale fits the heights, which reach about 2 * 900 + 2 * 900 + 900 = 4500.
        EXPECT_TRUE(Close(ValueOf<CEngineMeasureCombineObjectFlatness>(owned.sources, R::kFlatness),
                          numpy["planes"].toArray()[static_cast<int>(i)].toObject()["flatness"].toDouble(), 5000.0));
    }
    for (std::size_t i = 0; i < sets.pairs.size(); ++i) {
        SCOPED_TRACE("pair " + std::to_string(i));
        Owned owned;
        // The first line of the pair is added first, in the order in which the oracle receives the
        // two.
        owned.Add(CombineTest::Through<CEngineMeasureObjectLine>(sets.pairs[i].first));
        owned.Add(CombineTest::Through<CEngineMeasureObjectLine>(sets.pairs[i].second));
        const QJsonObject expected = numpy["pairs"].toArray()[static_cast<int>(i)].toObject();
        EXPECT_TRUE(Close(ValueOf<CEngineMeasureCombineObjectParallelism>(owned.sources, R::kParallelism),
                          expected["parallelism"].toDouble(), 1000.0));
        EXPECT_TRUE(Close(ValueOf<CEngineMeasureCombineObjectPerpendicularity>(owned.sources, R::kPerpendicularity),
                          expected["perpendicularity"].toDouble(), 1000.0));
    }
}

TEST(EngineMeasureToleranceOracleTest, SpreadAcrossTheLineEqualsTheQuadraticBandOfLinesThatAreNotVertical)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(0.0, 180.0);
    std::uniform_int_distribution<int> count(3, 150);
    std::uniform_real_distribution<double> noise(0.0, 5.0);
    const CEngineArithmeticGeometry geometry;
    for (int i = 0; i < 60; ++i) {
        double degrees = angle(random);
        // A line within one degree of vertical is turned by two, so 89.5 becomes 91.5 and the
        // slope stays finite and moderate. Near vertical the two measures part, as the end of this
        // test shows.
        if (std::fabs(degrees - 90.0) < 1.0)
            degrees += 2.0;
        CKyPoint3DArray points;
        for (const CKyPoint3D& p : AlongLine(random, degrees, count(random), noise(random)))
            points.Add(p);
        CKyPoint3D first;
        CKyPoint3D second;
        ASSERT_TRUE(geometry.GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_L2, 0.0));
        const std::optional<double> spread = ToleranceBand::LineSpread(points, first, second);
        // The spread is optional and is dereferenced next, so the test has to stop here if there
        // is none.
        ASSERT_TRUE(spread);
        // LineSpread works from the two fitted points and QuadraticBand from their slope, yet both
        // must give the same width.
        EXPECT_NEAR(*spread, ToleranceBand::QuadraticBand(points, ToleranceBand::BandSlope(first, second)), 1e-8)
            << degrees;
    }
    // Vertical: the band takes slope 0 and reports the line's extent in y;
    // the spread across the line is its straightness.
    CKyPoint3DArray vertical;
    // The x values 6, 4, 4, 6 are symmetric about y = 15, so x and y are uncorrelated and the
    // fitted line is exactly vertical at x = 5.
    for (const CKyPoint3D& p : {P(6, 0), P(4, 10), P(4, 20), P(6, 30)})
        vertical.Add(p);
    CKyPoint3D first;
    CKyPoint3D second;
    ASSERT_TRUE(geometry.GetFitLine(vertical, first, second, CEngineArithmeticGeometry::FL_L2, 0.0));
    // With slope 0 the band runs from y = 0 to y = 30, hence 30.
    EXPECT_NEAR(ToleranceBand::QuadraticBand(vertical, ToleranceBand::BandSlope(first, second)), 30.0, 1e-9);
    // The points lie 1 to either side of x = 5, hence 2.
    EXPECT_NEAR(*ToleranceBand::LineSpread(vertical, first, second), 2.0, 1e-9);
}

} // namespace
