// The particle-analysis run beside its peers on a made picture of 2448 x
// 2048 with some 500 discs, a share of them rings, over a colour picture:
// DoRun with hole filling and 8-neighbours beside ImageJ's Analyze Particles
// with "include" (area, the statistics of one colour channel, centroid,
// perimeter, bounding box, shape and Feret measures), run in the same
// program and timed by its own clock over warm runs; and OpenCV's
// connectedComponentsWithStats plus findContours (two-level hierarchy, every
// contour point) on the same buffer, on one thread. ImageJ measures one
// channel where the run measures three.

#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Program/EngineProgramParticleAnalysis.h"
#include "bench/Support/BenchSupport.h"
#include "bench/Support/ImageJBench.h"
#include "bench/Support/RatioReporter.h"
#include "tests/Support/ParticleMask.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

namespace {

// Mask() is built from default settings and not from these constants, so the two must agree:
// DoRun, the raw files and the cv::Mat all read its buffer as 2448 x 2048 = 5,013,504 bytes, one
// per pixel.
constexpr int kWidth = 2448;
constexpr int kHeight = 2048;
// An odd count gives the median one middle value: sorted, times[floor(9 / 2)] is times[4], with
// four runs on either side.
constexpr int kImageJRuns = 9;

// Made at the first call and kept until the program ends. main calls it before anything else, so
// the home is in place before a benchmark runs.
BenchSupport::TemporaryHome& Home()
{
    static BenchSupport::TemporaryHome home("bench-particles");
    return home;
}

// Built once and shared by the three benchmarks. DoRun takes a writable buffer and so works on a
// copy; the other two only read this one.
const std::vector<uint8_t>& Mask()
{
    static const std::vector<uint8_t> mask = ParticleMask::Make(ParticleMask::Settings{});
    return mask;
}

const CKyImage& Source()
{
    static const CKyImage source = [] {
        CKyImage image;
        ParticleMask::MakeColourPicture(image, kWidth, kHeight);
        return image;
    }();
    return source;
}

void BM_DoRun(benchmark::State& state)
{
    // DoRun takes a pointer to a non-const image while Source() is const, so it gets its own copy,
    // made outside the timed loop.
    CKyImage source(Source());
    CEngineProgramParticleAnalysis program;
    // These settings match the peers: filled holes go with ImageJ's "include", 8-neighbours with
    // the connectivity of 8 given to OpenCV.
    program.SetFillHoles(1);
    program.Set8Neighbors(1);
    program.SetMinOjbectSize(1);
    CEngineObjectManager manager;
    CKyPoint3DArray borderPoints;
    std::vector<uint8_t> buffer;
    int particles = 0;
    for (auto _ : state) {
        // Emptying the manager and restoring the mask stay out of the time. Each run thus starts
        // from the same bytes, and the count read after it belongs to that run alone.
        state.PauseTiming();
        manager.RemoveAll(1);
        buffer = Mask();
        state.ResumeTiming();
        program.DoRun(&source, buffer.data(), kWidth, kHeight, 0, 0, 0, 0, borderPoints, &manager);
        particles = manager.GetObjectsCount();
    }
    manager.RemoveAll(1);
    state.counters["particles"] = particles;
}

// One ImageJ run: two warm-up analyses, then warm runs each timed with
// getTime(); the median is reported.
void BM_ImageJAnalyzeParticles(benchmark::State& state)
{
    // Without a home the folder stays an empty path and neither raw file is written; the same
    // empty path is then handed to RunTimedImageJMacro.
    const std::filesystem::path folder = Home().IsMade() ? Home().Path() : std::filesystem::path();
    const std::filesystem::path mask = folder / "mask.raw";
    const std::filesystem::path red = folder / "red.raw";
    if (!folder.empty()) {
        ImageJ::WriteRaw(mask, Mask());
        std::vector<uint8_t> channel;
        CKyImage& source = const_cast<CKyImage&>(Source());
        for (int y = 0; y < kHeight; ++y) {
            // Rows are taken in reverse, y = 0 reading row 2047 and y = 2047 reading row 0,
            // because the raw file runs top-down like the mask. Of the three bytes per pixel the
            // third, red, is kept: x = 10 reads bits[32].
            const uint8_t* bits = source.GetBits(static_cast<uint32_t>(kHeight - 1 - y));
            for (int x = 0; x < kWidth; ++x)
                channel.push_back(bits[3 * x + 2]);
        }
        ImageJ::WriteRaw(red, channel);
    }
    // The mask is selected each time so that the analysis never runs on the red picture. "clear"
    // empties the results table first, so nResults at the end counts one run and not the sum of
    // all eleven.
    const std::string analyze = "selectImage(\"mask\");\n"
                                "run(\"Analyze Particles...\", \"display clear include\");\n";
    // The order matters: "redirect=red" needs a picture already open under that name, and
    // setThreshold acts on the active picture, which after opening is red, so the mask is selected
    // before it. Two untimed analyses follow, then the timed ones.
    const std::string macro =
        ImageJ::OpenRaw(mask, kWidth, kHeight) + "rename(\"mask\");\n" +
        ImageJ::OpenRaw(red, kWidth, kHeight) +
        "rename(\"red\");\n"
        "run(\"Set Measurements...\", \"area mean standard min centroid perimeter bounding shape feret's "
        "redirect=red decimal=3\");\n"
        "selectImage(\"mask\");\n"
        "setThreshold(128, 255);\n" +
        analyze + analyze + "times = newArray(" + std::to_string(kImageJRuns) +
        ");\n"
        "for (i = 0; i < times.length; i++) {\n"
        "  t0 = getTime();\n" +
        analyze +
        "  times[i] = getTime() - t0;\n"
        "}\n"
        "Array.sort(times);\n"
        "print(\"particles=\" + nResults);\n"
        "print(\"median=\" + times[floor(times.length / 2)]);\n";
    std::string output;
    // The macro prints its median under the name passed here. The particle count is read from the
    // same output, and only if the run succeeded.
    if (BenchSupport::RunTimedImageJMacro(state, folder, macro, "median", 300, &output))
        state.counters["particles"] = ImageJ::PrintedValue(output, "particles");
}

void BM_OpenCvComponentsAndContours(benchmark::State& state)
{
    cv::setNumThreads(1);
    // This only wraps the shared bytes, without a copy. The constructor wants a non-const pointer,
    // hence the cast; both calls below just read the mask.
    const cv::Mat mask(kHeight, kWidth, CV_8UC1, const_cast<uint8_t*>(Mask().data()));
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    int components = 0;
    for (auto _ : state) {
        // The returned count includes label 0, the background, so 501 labels mean 500 components.
        components = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S) - 1;
        // RETR_CCOMP lists outer borders and hole borders alike: a disc gives one contour and a
        // ring two, so "contours" exceeds "components" when there are rings.
        cv::findContours(mask, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
        benchmark::DoNotOptimize(contours.data());
    }
    state.counters["components"] = components;
    state.counters["contours"] = static_cast<double>(contours.size());
}

} // namespace

// Wall time is used here because ImageJ's getTime() also measures wall time.
BENCHMARK(BM_DoRun)
    ->Name("ParticleAnalysis/Ours")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_ImageJAnalyzeParticles)
    ->Name("ParticleAnalysis/ImageJ")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_OpenCvComponentsAndContours)
    ->Name("ParticleAnalysis/OpenCv")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    Home();
    benchmark::Initialize(&argc, argv);
    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter is asked by full benchmark name, which includes the registration options:
    // changing Repetitions(7) or UseRealTime() above means changing "/repeats:7/real_time" here
    // too.
    const double ours = reporter.Time("ParticleAnalysis/Ours/repeats:7/real_time");
    const double imagej = reporter.Time("ParticleAnalysis/ImageJ/iterations:1/manual_time");
    const double opencv = reporter.Time("ParticleAnalysis/OpenCv/repeats:5");
    // A ratio is printed only if both times are positive, so a side without a time drops its line
    // and is never divided by.
    if (ours > 0 && imagej > 0)
        std::printf("DoRun / ImageJ's Analyze Particles = %.3f\n", ours / imagej);
    if (ours > 0 && opencv > 0)
        std::printf("DoRun / OpenCV's components and contours = %.3f\n", ours / opencv);
    benchmark::Shutdown();
    return 0;
}
