// The geometry fits on 10^5 noisy points beside OpenCV's fits of the same
// points: the plain line against fitLine with DIST_L2, the Huber line against
// DIST_HUBER, the ellipse against fitEllipse; the least-squares circle alone.

#include "Engine/Foundation/EngineArithmeticGeometry.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 100000;
constexpr double kPi = 3.141592653589793;

// Holds one point set in both libraries' forms. Points must go in through Add, which appends to
// both containers, so that index i means the same point on each side.
struct PointSet
{
    CKyPoint3DArray engine;
    std::vector<cv::Point2f> opencv;

    void Add(double x, double y)
    {
        engine.Add(CKyPoint3D(x, y, 0.0));
        // OpenCV gets single precision while the engine keeps doubles, so the two inputs agree
        // only to float rounding.
        opencv.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
};

// A line across a 1000-pixel picture with pixel noise and one point in fifty
// thrown off, as an edge tool finds them.
const PointSet& LinePoints()
{
    // Built once, on the first call, and kept for the life of the process. The fixed seed makes
    // the points repeatable, and the benchmarks fetch the set before their timed loop, so building
    // it is not measured.
    static const PointSet points = [] {
        PointSet set;
        std::mt19937 generator(1);
        std::normal_distribution<double> noise(0.0, 0.7);
        std::uniform_real_distribution<double> outlier(-60.0, 60.0);
        for (int i = 0; i < kPoints; ++i) {
            // x runs evenly from 0 to 999.99 in steps of 0.01. Point 50000 has x = 500 and so lies
            // around y = 300 + 0.4 * 500 = 500.
            const double x = 1000.0 * i / kPoints;
            double y = 300.0 + 0.4 * x + noise(generator);
            // Indices 0, 50, 100 and so on, 2000 points in all, get up to 60 pixels of extra
            // offset on top of the normal noise. They are spread along the whole line, not
            // gathered at one end.
            if (i % 50 == 0)
                y += outlier(generator);
            set.Add(x, y);
        }
        return set;
    }();
    return points;
}

// A turned ellipse with pixel noise.
const PointSet& EllipsePoints()
{
    static const PointSet points = [] {
        PointSet set;
        std::mt19937 generator(2);
        std::normal_distribution<double> noise(0.0, 0.7);
        const double c = std::cos(0.5);
        const double s = std::sin(0.5);
        for (int i = 0; i < kPoints; ++i) {
            // Dividing by kPoints covers one full turn without repeating the starting point at the
            // end.
            const double t = 2.0 * kPi * i / kPoints;
            const double u = 300.0 * std::cos(t) + noise(generator);
            const double v = 120.0 * std::sin(t) + noise(generator);
            // Turns the axis-aligned point (u, v) by 0.5 radian and moves it to the centre (640,
            // 480). Without noise, t = 0 gives u = 300, v = 0 and lands near (903.3, 336.2).
            set.Add(640.0 + c * u + s * v, 480.0 - s * u + c * v);
        }
        return set;
    }();
    return points;
}

// Points all round a circle of radius 200 about (640, 480), with separate noise on x and y and no
// outliers, which suits a plain least-squares fit.
const PointSet& CirclePoints()
{
    static const PointSet points = [] {
        PointSet set;
        std::mt19937 generator(3);
        std::normal_distribution<double> noise(0.0, 0.7);
        for (int i = 0; i < kPoints; ++i) {
            const double t = 2.0 * kPi * i / kPoints;
            set.Add(640.0 + 200.0 * std::cos(t) + noise(generator), 480.0 + 200.0 * std::sin(t) + noise(generator));
        }
        return set;
    }();
    return points;
}

void EngineLineL2(benchmark::State& state)
{
    const CEngineArithmeticGeometry geometry;
    const auto& points = LinePoints().engine;
    // The result points are declared inside the loop so that each pass starts from fresh ones.
    // Passing the return value and an output to DoNotOptimize keeps the compiler from dropping the
    // fit.
    for (auto _ : state) {
        CKyPoint3D first, second;
        benchmark::DoNotOptimize(geometry.GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_L2, 0));
        benchmark::DoNotOptimize(first);
    }
}

void OpenCvLineL2(benchmark::State& state)
{
    const auto& points = LinePoints().opencv;
    for (auto _ : state) {
        cv::Vec4f line;
        cv::fitLine(points, line, cv::DIST_L2, 0, 1.0, 0.01);
        benchmark::DoNotOptimize(line);
    }
}

void EngineLineHuber(benchmark::State& state)
{
    const CEngineArithmeticGeometry geometry;
    const auto& points = LinePoints().engine;
    for (auto _ : state) {
        CKyPoint3D first, second;
        benchmark::DoNotOptimize(
            geometry.GetFitLine(points, first, second, CEngineArithmeticGeometry::FL_HUBER, 0, 7u));
        benchmark::DoNotOptimize(first);
    }
}

void OpenCvLineHuber(benchmark::State& state)
{
    const auto& points = LinePoints().opencv;
    for (auto _ : state) {
        cv::Vec4f line;
        // The 0 leaves the Huber constant to OpenCV. The last two arguments are the accuracy
        // wanted for the line's distance from the origin and for its angle.
        cv::fitLine(points, line, cv::DIST_HUBER, 0, 1.0, 0.01);
        benchmark::DoNotOptimize(line);
    }
}

void EngineEllipse(benchmark::State& state)
{
    const CEngineArithmeticGeometry geometry;
    const auto& points = EllipsePoints().engine;
    for (auto _ : state) {
        CKyPoint3D centre;
        double a = 0, b = 0, angle = 0;
        benchmark::DoNotOptimize(geometry.GetFitEllipse(points, centre, a, b, angle));
        benchmark::DoNotOptimize(a);
    }
}

void OpenCvEllipse(benchmark::State& state)
{
    const auto& points = EllipsePoints().opencv;
    for (auto _ : state) {
        // The box carries centre, full axis lengths and angle together, so keeping it alive covers
        // the whole result. For these points its sides come out near 600 and 240, twice the half
        // axes used to make them.
        cv::RotatedRect box = cv::fitEllipse(points);
        benchmark::DoNotOptimize(box);
    }
}

void EngineCircle(benchmark::State& state)
{
    const CEngineArithmeticGeometry geometry;
    const auto& points = CirclePoints().engine;
    for (auto _ : state) {
        CKyPoint3D centre;
        double radius = 0;
        benchmark::DoNotOptimize(
            geometry.GetFitCircle(points, centre, radius, CEngineArithmeticGeometry::FC_LEASTSQUARES));
        benchmark::DoNotOptimize(radius);
    }
}

} // namespace

BENCHMARK(EngineLineL2)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenCvLineL2)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineLineHuber)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenCvLineHuber)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineEllipse)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenCvEllipse)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineCircle)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
