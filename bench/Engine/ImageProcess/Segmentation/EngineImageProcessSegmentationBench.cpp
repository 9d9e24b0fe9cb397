// Labelling and the maximum finder's segmentation beside their peers on the
// made particle picture (2448 x 2048, 8 bits, some 500 discs): labelling of
// the picture thresholded at 100 and of a 50 % random mask beside OpenCV's
// connectedComponentsWithStats on one thread, and Run (tolerance 20, no blur,
// no inversion) beside ImageJ's Find Maxima with Segmented Particles, run in
// the same program and timed by its own clock on a second, warm run. The
// ImageJ benchmark also reports whether its output equals ours.

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessLabeling.h"
#include "Engine/ImageProcess/EngineImageProcessMaximumFinder.h"
#include "bench/Support/BenchSupport.h"
#include "bench/Support/ImageJBench.h"
#include "tests/Support/ImageJRunner.h"
#include "tests/Support/ParticlePicture.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2448;
constexpr int kHeight = 2048;
constexpr int kThreshold = 100;
constexpr double kTolerance = 20;

BenchSupport::TemporaryHome& Home()
{
    static BenchSupport::TemporaryHome home("bench-segmentation");
    return home;
}

const std::vector<uint8_t>& ParticleValues()
{
    static const std::vector<uint8_t> values = ParticlePicture::Make(ParticlePicture::Settings{});
    return values;
}

// Mask 0: the particle picture thresholded at 100; mask 1: half of the pixels at random.
const std::vector<uint8_t>& Mask(int which)
{
    static const std::vector<uint8_t> thresholded = [] {
        std::vector<uint8_t> mask(ParticleValues().size());
        for (std::size_t i = 0; i < mask.size(); ++i)
            mask[i] = ParticleValues()[i] >= kThreshold ? 255 : 0;
        return mask;
    }();
    static const std::vector<uint8_t> random = [] {
        std::vector<uint8_t> mask(static_cast<std::size_t>(kWidth) * kHeight);
        std::mt19937 generator(5);
        for (uint8_t& value : mask)
            value = (generator() & 1) ? 255 : 0;
        return mask;
    }();
    return which == 0 ? thresholded : random;
}

// Arguments: mask, connectivity (0: 4-neighbour, 1: 8-neighbour).
void BM_Labeling(benchmark::State& state)
{
    std::vector<uint8_t> mask = Mask(static_cast<int>(state.range(0)));
    const int connectivity = static_cast<int>(state.range(1));
    CEngineImageProcessLabeling labeling;
    int count = 0;
    for (auto _ : state) {
        count = labeling.DoLabeling(mask.data(), kWidth, kHeight, connectivity, 0);
        benchmark::DoNotOptimize(labeling.GetLabelingMap());
    }
    state.counters["regions"] = count;
}

void BM_OpenCvConnectedComponents(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat mask(kHeight, kWidth, CV_8UC1, const_cast<uint8_t*>(Mask(static_cast<int>(state.range(0))).data()));
    const int connectivity = state.range(1) == 1 ? 8 : 4;
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    int count = 0;
    for (auto _ : state) {
        count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, connectivity, CV_32S) - 1;
        benchmark::DoNotOptimize(labels.data);
    }
    state.counters["regions"] = count;
}

// Our segmentation of the particle picture: 255 areas, 0 lines.
std::vector<uint8_t> OurSegmentation(CKyPoint3DArray& maxima)
{
    CKyImage image;
    ParticlePicture::ToImage(ParticleValues(), kWidth, kHeight, image);
    CKyImage output;
    CEngineImageProcessMaximumFinder().Run(image, kTolerance, 0, 0, maxima, output);
    std::vector<uint8_t> bytes;
    bytes.reserve(ParticleValues().size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            bytes.push_back(output.GetPixelGray(x, y));
    return bytes;
}

void BM_MaximumFinderRun(benchmark::State& state)
{
    CKyImage image;
    ParticlePicture::ToImage(ParticleValues(), kWidth, kHeight, image);
    CEngineImageProcessMaximumFinder finder;
    CKyPoint3DArray maxima;
    for (auto _ : state) {
        CKyImage output;
        finder.Run(image, kTolerance, 0, 0, maxima, output);
        benchmark::DoNotOptimize(output.GetBits(0));
    }
    state.counters["maxima"] = maxima.GetCount();
}

// One ImageJ run: a first Find Maxima to warm it up, then a second one timed
// with getTime(), whose output is saved and compared with ours.
void BM_ImageJFindMaxima(benchmark::State& state)
{
    if (!ImageJ::Available() || !Home().IsMade()) {
        state.SkipWithError("ImageJ or xvfb-run is not installed");
        return;
    }
    const std::filesystem::path raw = Home().Path() / "particles.raw";
    const std::filesystem::path segmented = Home().Path() / "segmented.raw";
    ImageJ::WriteRaw(raw, ParticleValues());
    const std::string findMaxima =
        "run(\"Find Maxima...\", \"prominence=" + std::to_string(int(kTolerance)) + " output=[Segmented Particles]\");\n";
    const std::string macro = ImageJ::OpenRaw(raw, kWidth, kHeight) +
                              "source = getImageID();\n" + findMaxima +
                              "close();\n"
                              "selectImage(source);\n"
                              "t0 = getTime();\n" +
                              findMaxima +
                              "elapsed = getTime() - t0;\n"
                              "saveAs(\"Raw Data\", \"" + segmented.string() + "\");\n"
                              "print(\"elapsed=\" + elapsed);\n";
    if (!BenchSupport::RunTimedImageJMacro(state, Home().Path(), macro, "elapsed", 290))
        return;
    CKyPoint3DArray maxima;
    state.counters["equal"] = ImageJ::ReadRaw(segmented) == OurSegmentation(maxima) ? 1 : 0;
}

} // namespace

BENCHMARK(BM_Labeling)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"mask", "connectivity"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenCvConnectedComponents)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"mask", "connectivity"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_MaximumFinderRun)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ImageJFindMaxima)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv)
{
    Home();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
