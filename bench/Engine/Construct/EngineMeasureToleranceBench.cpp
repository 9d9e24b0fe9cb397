// Straightness and flatness of 10^4 points beside OpenCV's convexHull
// followed by minAreaRect on the same points (the rotating-calliper peer).
// Each tolerance is timed as a whole calculation (fit, spread, marker and
// label) and as its spread alone; the older quadratic band of straightness
// is timed once.

#include "Engine/Construct/EngineMeasureCombineObjectFlatness.h"
#include "Engine/Construct/EngineMeasureCombineObjectStraightness.h"
#include "Engine/Construct/ToleranceBand.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureObjectLine.h"
#include "Engine/Measure/EngineMeasureObjectPoint.h"
#include "bench/Support/BenchSupport.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

// All the benchmarks here share one cloud of this many points, held once as engine points with
// heights and once as OpenCV's flat points. The whole calculations first load the points into
// measurement objects, outside the timed loop, while the spread benchmarks read the engine array
// directly.
constexpr int kPoints = 10000;

// Points along a line turned by 0.3 radians, spread across it by up to 2
// pixels, with heights on a tilted plane and 3 µm of roughness.
struct Cloud
{
    CKyPoint3DArray engine;
    std::vector<cv::Point2f> opencv;

    Cloud()
    {
        // The fixed seed repeats the same cloud on every run with the same standard library. The
        // order of the draws below is part of that: swapping two of them gives other points.
        std::mt19937 random(31);
        std::uniform_real_distribution<double> along(-400.0, 400.0);
        std::uniform_real_distribution<double> across(-2.0, 2.0);
        std::uniform_real_distribution<double> rough(-1.5, 1.5);
        const double c = std::cos(0.3);
        const double s = std::sin(0.3);
        for (int i = 0; i < kPoints; ++i) {
            const double t = along(random);
            const double d = across(random);
            // The offset (t, d) is rotated about (640, 480), t along (c, s) and d along its normal
            // (-s, c). For t = 100 and d = 0 the point is about (735.5, 509.6).
            const double x = 640.0 + c * t - s * d;
            const double y = 480.0 + s * t + c * d;
            // At the centre the plane's height is 0.2 * 640 - 0.1 * 480 = 80, so roughness keeps a
            // point there between 78.5 and 81.5.
            engine.Add(CKyPoint3D(x, y, 0.2 * x - 0.1 * y + rough(random)));
            opencv.emplace_back(static_cast<float>(x), static_cast<float>(y));
        }
    }
};

const Cloud& Points()
{
    // Built on the first call. Each benchmark calls Points() ahead of its loop, so building the
    // cloud is never timed.
    static const Cloud cloud;
    return cloud;
}

void OpenCvHullAndMinAreaRect(benchmark::State& state)
{
    const std::vector<cv::Point2f>& points = Points().opencv;
    for (auto _ : state) {
        // A new vector in each round, so its allocation counts towards the time.
        std::vector<cv::Point2f> hull;
        cv::convexHull(points, hull);
        benchmark::DoNotOptimize(cv::minAreaRect(hull));
    }
}

void StraightnessCalculation(benchmark::State& state)
{
    CEngineMeasureObjectLine line;
    for (const CKyPoint3D& p : Points().engine) {
        // The shared cloud is const; AddPoint gets a local copy.
        CKyPoint3D point = p;
        line.AddPoint(point);
    }
    std::vector<CEngineCastingMeasureObject*> sources{&line};
    CEngineMeasureCombineObjectStraightness straightness;
    CEngineMeasureCombineOption option;
    option.SetType(CEngineMeasureCombineObjectStraightness::kType);
    for (auto _ : state)
        benchmark::DoNotOptimize(straightness.CalcCombineObject(sources, option));
}

void StraightnessSpread(benchmark::State& state)
{
    const CKyPoint3DArray& points = Points().engine;
    const CEngineArithmeticGeometry geometry;
    for (auto _ : state) {
        CKyPoint3D first;
        CKyPoint3D second;
        // LineSpread measures against the line through these two points, so the fit has to come
        // first and is timed with it.
        geometry.GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_L2, 0.0);
        benchmark::DoNotOptimize(ToleranceBand::LineSpread(points, first, second));
    }
}

void StraightnessQuadraticBand(benchmark::State& state)
{
    const CKyPoint3DArray& points = Points().engine;
    const CEngineArithmeticGeometry geometry;
    for (auto _ : state) {
        CKyPoint3D first;
        CKyPoint3D second;
        geometry.GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_L2, 0.0);
        benchmark::DoNotOptimize(ToleranceBand::QuadraticBand(points, ToleranceBand::BandSlope(first, second)));
    }
}

void FlatnessCalculation(benchmark::State& state)
{
    // The sources are plain pointers, so this vector keeps the objects alive through the loop. As
    // each has its own heap allocation, its address holds when the vector grows.
    std::vector<std::unique_ptr<CEngineMeasureObjectPoint>> owned;
    std::vector<CEngineCastingMeasureObject*> sources;
    for (const CKyPoint3D& p : Points().engine) {
        owned.push_back(std::make_unique<CEngineMeasureObjectPoint>());
        CKyPoint3D point = p;
        owned.back()->AddPoint(point);
        sources.push_back(owned.back().get());
    }
    CEngineMeasureCombineObjectFlatness flatness;
    CEngineMeasureCombineOption option;
    option.SetType(CEngineMeasureCombineObjectFlatness::kType);
    for (auto _ : state)
        benchmark::DoNotOptimize(flatness.CalcCombineObject(sources, option));
}

void FlatnessSpread(benchmark::State& state)
{
    const CKyPoint3DArray& points = Points().engine;
    for (auto _ : state)
        benchmark::DoNotOptimize(ToleranceBand::PlaneSpread(points));
}

} // namespace

BENCHMARK(OpenCvHullAndMinAreaRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(StraightnessCalculation)->Unit(benchmark::kMicrosecond);
BENCHMARK(StraightnessSpread)->Unit(benchmark::kMicrosecond);
BENCHMARK(FlatnessCalculation)->Unit(benchmark::kMicrosecond);
BENCHMARK(FlatnessSpread)->Unit(benchmark::kMicrosecond);
// Quadratic work on 10^4 points means some 10^8 steps, so the count is fixed at one instead of
// being left to the library.
BENCHMARK(StraightnessQuadraticBand)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The measurements read their kinds' settings: keep them out of the user's home.
    const BenchSupport::TemporaryHome home("tolerance-bench");
    if (!home.IsMade())
        return 1;
    // Must precede the QApplication, which picks its platform plugin when constructed. A value
    // already set is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
