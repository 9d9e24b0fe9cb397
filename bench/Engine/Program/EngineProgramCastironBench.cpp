// The cast-iron run beside ImageJ's Analyze Particles on one made graphite
// picture (2448 x 2048, two levels, some 250 nodules and 250 flakes): DoRun
// with holes filled, 4-connected particles of 10 pixels and more away from
// the border, each traced and measured, into an object manager; and ImageJ
// finding the same particles with holes included, edges excluded, area,
// shape and Feret measured, timed by its own clock after two warm-up runs
// (the median of five). Both run in this program; it prints the ratio of
// ours to ImageJ's and both particle counts.

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Calibration/EngineCalibrationNode.h"
#include "Engine/Calibration/EngineCalibrationSet.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Program/EngineProgramCastiron.h"
#include "bench/Support/BenchSupport.h"
#include "bench/Support/ImageJBench.h"
#include "bench/Support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2448;
constexpr int kHeight = 2048;
constexpr int kNodules = 250;
constexpr int kFlakes = 250;

BenchSupport::TemporaryHome& Home()
{
    static BenchSupport::TemporaryHome home("bench-castiron");
    return home;
}

// Nodules: discs of radius 6 to 20; flakes: bands 30 to 120 long and 2 to 6
// wide at any angle; some nodules get a hole.
const std::vector<uint8_t>& Graphite()
{
    static const std::vector<uint8_t> picture = [] {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight, 0);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> xOf(0, kWidth);
        std::uniform_real_distribution<double> yOf(0, kHeight);
        const auto set = [&bytes](int x, int y, uint8_t value) {
            if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
                bytes[static_cast<std::size_t>(y) * kWidth + x] = value;
        };
        std::uniform_int_distribution<int> radiusOf(6, 20);
        for (int i = 0; i < kNodules; ++i) {
            const int r = radiusOf(random);
            const int cx = static_cast<int>(xOf(random));
            const int cy = static_cast<int>(yOf(random));
            const int hole = i % 5 == 0 ? r / 3 : -1;
            for (int y = cy - r; y <= cy + r; ++y)
                for (int x = cx - r; x <= cx + r; ++x) {
                    const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    if (d2 <= r * r)
                        set(x, y, d2 <= hole * hole ? 0 : 255);
                }
        }
        std::uniform_real_distribution<double> lengthOf(30, 120);
        std::uniform_real_distribution<double> halfWidthOf(1, 3);
        std::uniform_real_distribution<double> angleOf(0, std::numbers::pi);
        for (int i = 0; i < kFlakes; ++i) {
            const double length = lengthOf(random);
            const double half = halfWidthOf(random);
            const double a = angleOf(random);
            const double cx = xOf(random);
            const double cy = yOf(random);
            const double ux = std::cos(a);
            const double uy = std::sin(a);
            const int reach = static_cast<int>(length / 2 + half) + 1;
            for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y)
                for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
                    const double along = std::abs((x - cx) * ux + (y - cy) * uy);
                    const double across = std::abs(-(x - cx) * uy + (y - cy) * ux);
                    if (along <= length / 2 && across <= half)
                        set(x, y, 255);
                }
        }
        return bytes;
    }();
    return picture;
}

void UseCalibration()
{
    CEngineCalibrationNode node;
    node.SetMagnification(L"100x");
    node.SetUPPX(0.5);
    node.SetUPPY(0.5);
    CEngineCalibrationSet set;
    set.SetName(L"Microscope");
    set.AddNode(node);
    CEngineCalibrationManager* store = EngineCalibrationManager();
    store->RemoveAll();
    store->Add(set);
    store->SetActiveCablirationSet(L"Microscope");
    store->SetActiveCalibrationMagnification(L"100x");
}

void BM_CastironDoRun(benchmark::State& state)
{
    UseCalibration();
    CEngineProgramCastiron program;
    CEngineObjectManager manager;
    std::vector<uint8_t> buffer;
    int objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        manager.RemoveAll(1);
        buffer = Graphite();
        state.ResumeTiming();
        program.DoRun(nullptr, buffer.data(), kWidth, kHeight, 1.0, 0.0, &manager);
        objects = manager.GetObjectsCount();
    }
    manager.RemoveAll(1);
    state.counters["particles"] = objects;
}

void BM_ImageJAnalyzeParticles(benchmark::State& state)
{
    if (!ImageJ::Available() || !Home().IsMade()) {
        state.SkipWithError("ImageJ or xvfb-run is not installed");
        return;
    }
    const std::filesystem::path raw = Home().Path() / "graphite.raw";
    ImageJ::WriteRaw(raw, Graphite());
    const std::string analyze = "run(\"Analyze Particles...\", \"size=10-Infinity show=Nothing clear include exclude\");\n";
    const std::string macro = ImageJ::OpenRaw(raw, kWidth, kHeight) +
                              "setThreshold(1, 255);\n"
                              "run(\"Set Measurements...\", \"area shape feret's redirect=None decimal=3\");\n" +
                              analyze + analyze +
                              "times = newArray(5);\n"
                              "for (i = 0; i < 5; i++) {\n"
                              "  t0 = getTime();\n" +
                              analyze +
                              "  times[i] = getTime() - t0;\n"
                              "}\n"
                              "Array.sort(times);\n"
                              "print(\"median=\" + times[2]);\n"
                              "print(\"count=\" + nResults);\n";
    std::string output;
    if (BenchSupport::RunTimedImageJMacro(state, Home().Path(), macro, "median", 290, &output))
        state.counters["particles"] = ImageJ::PrintedValue(output, "count");
}

} // namespace

BENCHMARK(BM_CastironDoRun)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ImageJAnalyzeParticles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv)
{
    Home();
    EngineApplicationManager()->SetSolutionName(L"Bench", L"Corvane");
    benchmark::Initialize(&argc, argv);
    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Time("BM_CastironDoRun/repeats:5");
    const double imagej = reporter.Time("BM_ImageJAnalyzeParticles/iterations:1/manual_time");
    if (ours > 0 && imagej > 0)
        std::printf("DoRun %.2f ms  ImageJ %.2f ms  ours / ImageJ = %.3f\n", ours, imagej, ours / imagej);
    benchmark::Shutdown();
    return 0;
}
