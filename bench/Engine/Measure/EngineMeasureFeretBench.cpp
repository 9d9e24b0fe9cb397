// One completion of a 1,000-vertex polygon measurement (results, convex hull
// and Feret diameters, label) beside OpenCV's convexHull followed by
// minAreaRect on the same points. Two outlines: every vertex on the hull (a
// turned ellipse) and a ragged particle outline whose hull holds a few of them.
// The Feret search alone, walked and direct, on the same hulls.

#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Measure/EngineMeasureObjectPolygon.h"
#include "Engine/Measure/FeretSearch.h"
#include "bench/Support/BenchSupport.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Makes two fixed outlines and times polygon completion, hull building and the Feret search on
// them. OutlineOf builds both on first use and hands out references, which the benchmarks fetch
// before their timing loops, so making the points is not measured. The benchmark argument, 0 or 1,
// picks the outline. HullOf prepares the hulls for the two Feret benchmarks, so these time the
// search alone.
constexpr int kVertices = 1000;

// Holds the same points in the same order for both libraries; Add appends to both, which keeps
// them in step. The OpenCV copy is rounded to float.
struct Outline
{
    CKyPoint3DArray engine;
    std::vector<cv::Point2f> opencv;

    void Add(double x, double y)
    {
        engine.Add(CKyPoint3D(x, y, 0.0));
        opencv.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
};

// Outline 0: a turned ellipse, all vertices convex. Outline 1: a particle's
// ragged edge about a circle.
const Outline& OutlineOf(int kind)
{
    static const Outline outlines[2] = {[] {
                                            Outline o;
                                            const double c = std::cos(0.4);
                                            const double s = std::sin(0.4);
                                            for (int i = 0; i < kVertices; ++i) {
                                                const double t = 2.0 * std::numbers::pi * i / kVertices;
                                                const double u = 300.0 * std::cos(t);
                                                const double v = 140.0 * std::sin(t);
                                                // Turns the ellipse point by 0.4 rad and moves it to
                                                // (640, 480): i = 0 gives u = 300, v = 0 and so
                                                // about (916.3, 596.8).
                                                o.Add(640.0 + c * u - s * v, 480.0 + s * u + c * v);
                                            }
                                            return o;
                                        }(),
                                        [] {
                                            Outline o;
                                            std::mt19937 generator(5);
                                            std::uniform_real_distribution<double> rag(-12.0, 12.0);
                                            for (int i = 0; i < kVertices; ++i) {
                                                const double t = 2.0 * std::numbers::pi * i / kVertices;
                                                // Radii lie between 188 and 212 while neighbouring
                                                // vertices are only about 1.3 px apart along the
                                                // circle, so many fall inside the hull. The angle
                                                // still grows steadily, so the outline does not
                                                // cross itself.
                                                const double r = 200.0 + rag(generator);
                                                o.Add(640.0 + r * std::cos(t), 480.0 + r * std::sin(t));
                                            }
                                            return o;
                                        }()};
    // kind must be 0 or 1, the array's two entries.
    return outlines[kind];
}

void EnginePolygonCompletion(benchmark::State& state)
{
    CEngineMeasureObjectPolygon polygon;
    // The points are copied once, so the loop repeats Completion on the same polygon object.
    polygon.CopyPoints(OutlineOf(static_cast<int>(state.range(0))).engine);
    for (auto _ : state)
        benchmark::DoNotOptimize(polygon.Completion());
}

void OpenCvHullAndMinAreaRect(benchmark::State& state)
{
    const std::vector<cv::Point2f>& points = OutlineOf(static_cast<int>(state.range(0))).opencv;
    for (auto _ : state) {
        // Declared inside the loop, so the hull's allocation is part of the time, as in
        // EngineConvexHull.
        std::vector<cv::Point2f> hull;
        cv::convexHull(points, hull);
        cv::RotatedRect box = cv::minAreaRect(hull);
        benchmark::DoNotOptimize(box);
    }
}

CKyPoint3DArray HullOf(int kind)
{
    CKyPoint3DArray hull;
    CEngineArithmeticGeometry().GetConvexHull(OutlineOf(kind).engine, hull);
    return hull;
}

void EngineFeretWalked(benchmark::State& state)
{
    const CKyPoint3DArray hull = HullOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FeretSearch::Measure(hull));
    // The hull's vertex count is the size of the search's input, needed to compare times between
    // the two outlines.
    state.counters["hull"] = hull.GetCount();
}

void EngineFeretDirect(benchmark::State& state)
{
    const CKyPoint3DArray hull = HullOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FeretSearch::Plain(hull));
    state.counters["hull"] = hull.GetCount();
}

void EngineConvexHull(benchmark::State& state)
{
    const CKyPoint3DArray& points = OutlineOf(static_cast<int>(state.range(0))).engine;
    for (auto _ : state) {
        CKyPoint3DArray hull;
        CEngineArithmeticGeometry().GetConvexHull(points, hull);
        benchmark::DoNotOptimize(hull.GetData());
    }
}

} // namespace

BENCHMARK(EnginePolygonCompletion)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenCvHullAndMinAreaRect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineConvexHull)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineFeretWalked)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineFeretDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The measurement reads its kind's settings: keep them out of the user's home.
    const BenchSupport::TemporaryHome home("measure-bench");
    // Nothing is measured without the temporary home, which lives until main returns and so covers
    // the whole run.
    if (!home.IsMade())
        return 1;
    // The variable must be in place before QApplication is built; a platform chosen by the caller
    // wins, otherwise the run needs no display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
