// The image-processing measures beside their peers, on the made particle
// picture (2448 x 2048, 8 bits): the rolling-ball background beside ImageJ's
// (run in the same program, its warm runs timed by its own clock), Hough
// circles beside the same blur and OpenCV's detector called directly, and the
// focus value beside OpenCV's Sobel sums, OpenCV on one thread throughout. Also the time of one
// edge test of a pixel.

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessHoughCircles.h"
#include "Engine/ImageProcess/EngineImageProcessRollingBallBackground.h"
#include "Engine/ImageProcess/EngineImageProcessSpatialSpaceBase.h"
#include "bench/Support/BenchSupport.h"
#include "bench/Support/ImageJBench.h"
#include "tests/Support/ImageJRunner.h"
#include "tests/Support/ParticlePicture.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2448;
constexpr int kHeight = 2048;
constexpr int kRadius = 50;
// Warm runs that ImageJ times after a first one.
constexpr int kImageJRuns = 5;

BenchSupport::TemporaryHome& Home()
{
    static BenchSupport::TemporaryHome home("bench-imageprocess");
    return home;
}

// The labelling picture: some 500 discs of radius 5 to 20.
const std::vector<uint8_t>& ParticleValues()
{
    static const std::vector<uint8_t> values = ParticlePicture::Make(ParticlePicture::Settings{});
    return values;
}

// Discs of radius 25 to 60 for the circle search.
const std::vector<uint8_t>& CircleValues()
{
    static const std::vector<uint8_t> values = [] {
        ParticlePicture::Settings settings;
        settings.discs = 120;
        settings.smallestRadius = 25;
        settings.largestRadius = 60;
        return ParticlePicture::Make(settings);
    }();
    return values;
}

void BM_SubtractBackround(benchmark::State& state)
{
    CKyImage source;
    ParticlePicture::ToImage(ParticleValues(), kWidth, kHeight, source);
    for (auto _ : state) {
        state.PauseTiming();
        CKyImage image(source);
        state.ResumeTiming();
        CEngineImageProcessRollingBallBackground subtract;
        subtract.subtractBackround(image, kRadius);
        benchmark::DoNotOptimize(image.GetBits(0));
    }
}

// One ImageJ run: a first subtraction to warm it up, then warm runs on fresh
// duplicates, each timed with getTime(); the median is reported.
void BM_ImageJSubtractBackground(benchmark::State& state)
{
    if (!ImageJ::Available() || !Home().IsMade()) {
        state.SkipWithError("ImageJ or xvfb-run is not installed");
        return;
    }
    const std::filesystem::path raw = Home().Path() / "particles.raw";
    ImageJ::WriteRaw(raw, ParticleValues());
    std::string macro = ImageJ::OpenRaw(raw, kWidth, kHeight) +
                        "source = getImageID();\n"
                        "run(\"Duplicate...\", \"title=warm\");\n"
                        "run(\"Subtract Background...\", \"rolling=" + std::to_string(kRadius) + " disable\");\n"
                        "close();\n"
                        "times = newArray(" + std::to_string(kImageJRuns) + ");\n"
                        "for (i = 0; i < times.length; i++) {\n"
                        "  selectImage(source);\n"
                        "  run(\"Duplicate...\", \"title=run\");\n"
                        "  t0 = getTime();\n"
                        "  run(\"Subtract Background...\", \"rolling=" + std::to_string(kRadius) + " disable\");\n"
                        "  times[i] = getTime() - t0;\n"
                        "  close();\n"
                        "}\n"
                        "Array.sort(times);\n"
                        "print(\"median=\" + times[floor(times.length / 2)]);\n";
    BenchSupport::RunTimedImageJMacro(state, Home().Path(), macro, "median", 300);
}

cv::Mat Rows(const std::vector<uint8_t>& values)
{
    return cv::Mat(kHeight, kWidth, CV_8UC1, const_cast<uint8_t*>(values.data())).clone();
}

// Both circle searches on one OpenCV thread, so that the load of the machine
// does not decide the ratio.
void BM_HoughCircles(benchmark::State& state)
{
    cv::setNumThreads(1);
    CKyImage image;
    ParticlePicture::ToImage(CircleValues(), kWidth, kHeight, image);
    CEngineImageProcessHoughCircles detector;
    for (auto _ : state) {
        detector.HoughCircles(&image);
        benchmark::DoNotOptimize(detector.GetCenters()->GetCount());
    }
    state.counters["circles"] = detector.GetCenters()->GetCount();
}

void BM_OpenCvHoughCircles(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat rows = Rows(CircleValues());
    cv::Mat blurred;
    std::vector<cv::Vec3f> circles;
    for (auto _ : state) {
        cv::GaussianBlur(rows, blurred, {9, 9}, 0, 0, cv::BORDER_REPLICATE);
        circles.clear();
        cv::HoughCircles(blurred, circles, cv::HOUGH_GRADIENT, 2.0, kHeight / 10.0, 100, 100, 20, 0);
        benchmark::DoNotOptimize(circles.data());
    }
    state.counters["circles"] = double(circles.size());
}

void BM_FocusValueByTenengrad(benchmark::State& state)
{
    cv::setNumThreads(1);
    CKyImage image;
    ParticlePicture::ToImage(ParticleValues(), kWidth, kHeight, image);
    CEngineImageProcessSpatialSpaceBase space;
    double value = 0;
    for (auto _ : state) {
        value = space.GetFocusValueByTenengrad(image.GetBits(0), kWidth, kHeight, 8, CKyRect(0, 0, kWidth, kHeight));
        benchmark::DoNotOptimize(value);
    }
    state.counters["value"] = value;
}

void BM_OpenCvSobelSum(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat rows = Rows(ParticleValues());
    cv::Mat dx;
    cv::Mat dy;
    double value = 0;
    for (auto _ : state) {
        cv::Sobel(rows, dx, CV_16S, 1, 0, 3);
        cv::Sobel(rows, dy, CV_16S, 0, 1, 3);
        value = cv::sum(cv::abs(dx))[0] + cv::sum(cv::abs(dy))[0];
        benchmark::DoNotOptimize(value);
    }
    // OpenCV's sum also counts the border pixels, which it extrapolates.
    state.counters["value"] = value;
}

void BM_IsEdgePoint(benchmark::State& state)
{
    CKyImage image;
    ParticlePicture::ToImage(ParticleValues(), kWidth, kHeight, image);
    CEngineImageProcessSpatialSpaceBase space;
    int x = 0;
    for (auto _ : state) {
        x = (x + 997) % kWidth;
        benchmark::DoNotOptimize(space.IsEdgePoint(&image, CKyPoint3D(x, (x * 7) % kHeight, 0), 25));
    }
}

} // namespace

BENCHMARK(BM_SubtractBackround)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ImageJSubtractBackground)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_HoughCircles)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenCvHoughCircles)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FocusValueByTenengrad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenCvSobelSum)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_IsEdgePoint)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    Home();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
