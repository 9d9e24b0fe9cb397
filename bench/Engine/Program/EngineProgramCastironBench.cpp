// The cast-iron run beside ImageJ's Analyze Particles on one made graphite
// picture (2448 x 2048, two levels, some 250 nodules, a fifth of them with a
// hole, and 250 flakes; tests/Support/GraphitePicture.h): DoRun
// with holes filled, 4-connected particles of 10 pixels and more away from
// the border, each traced and measured, into an object manager; and ImageJ
// finding the same particles with holes included, edges excluded, area,
// shape and Feret measured, timed by its own clock after two warm-up runs
// (the median of five). Both run in this program; it prints the ratio of
// ours to ImageJ's and both particle counts.

#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Program/EngineProgramCastiron.h"
#include "bench/Support/BenchSupport.h"
#include "bench/Support/ImageJBench.h"
#include "bench/Support/RatioReporter.h"
#include "tests/Support/CurrentCalibration.h"
#include "tests/Support/GraphitePicture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2448;
constexpr int kHeight = 2048;

BenchSupport::TemporaryHome& Home()
{
    static BenchSupport::TemporaryHome home("bench-castiron");
    return home;
}

const std::vector<uint8_t>& Graphite()
{
    static const std::vector<uint8_t> picture = GraphitePicture::MakeField(kWidth, kHeight).bytes;
    return picture;
}

void BM_CastironDoRun(benchmark::State& state)
{
    if (!KyTest::UseCurrentCalibration(0.5)) {
        state.SkipWithError("no calibration");
        return;
    }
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
