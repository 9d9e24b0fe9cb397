// Indentation detection on a 2448 x 2048 24-bit picture holding one Vickers
// print of 600 px diagonal (blurred, with grain), beside the same steps done
// by OpenCV directly: flip, filter2D sharpening, cvtColor, filter2D Laplacian,
// blur, Otsu's level of the grey pixels where the edge image is not 0
// (calcHist with that mask), threshold and connectedComponentsWithStats with
// 4-connectivity. Each iteration starts from a fresh copy of the picture,
// made outside the timing. OpenCV runs on one thread on both sides; the ratio
// of our processor time to OpenCV's is printed after the run.

#include "Engine/Foundation/KyImage.h"
#include "Engine/Hardness/EngineHardnessAutoDetect.h"
#include "bench/Engine/Foundation/CameraLikePicture.h"
#include "bench/Support/RatioReporter.h"
#include "tests/Engine/Hardness/HardnessPrintPictures.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

namespace {

constexpr int kWidth = int(BenchSupport::kPictureWidth);
constexpr int kHeight = int(BenchSupport::kPictureHeight);
constexpr double kDiagonal = 600;

const CKyImage& Picture()
{
    static const std::unique_ptr<CKyImage> picture = [] {
        HardnessPrints::Scene scene;
        scene.width = kWidth;
        scene.height = kHeight;
        scene.print = HardnessPrints::Rhombus(kWidth * 0.45, kHeight * 0.55, kDiagonal / 2, kDiagonal / 2, 3.0);
        std::vector<double> tones = HardnessPrints::Tones(scene);
        HardnessPrints::Blur(tones, kWidth, kHeight, 1.0);
        HardnessPrints::AddNoise(tones, 5.0, 59);
        return HardnessPrints::Picture(tones, kWidth, kHeight, 24);
    }();
    return *picture;
}

void Ours(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CKyImage image(Picture());
        state.ResumeTiming();
        CKyRect box;
        CKyPoint3DArray points;
        if (CEngineHardnessAutoDetect::Detect(&image, box, points, 0) != 1)
            state.SkipWithError("no print found");
        benchmark::DoNotOptimize(points.GetData());
    }
}

// Otsu's level of a 256-bin histogram.
int OtsuLevel(const cv::Mat& histogram)
{
    double total = 0, sum = 0;
    for (int i = 0; i < 256; ++i) {
        total += histogram.at<float>(i);
        sum += i * double(histogram.at<float>(i));
    }
    double below = 0, belowSum = 0, best = -1;
    int level = 0;
    for (int t = 0; t < 255; ++t) {
        below += histogram.at<float>(t);
        belowSum += t * double(histogram.at<float>(t));
        const double above = total - below;
        if (below == 0 || above == 0)
            continue;
        const double difference = belowSum / below - (sum - belowSum) / above;
        const double between = below * above * difference * difference;
        if (between > best) {
            best = between;
            level = t;
        }
    }
    return level;
}

void Direct(benchmark::State& state)
{
    CKyImage source(Picture());
    const cv::Mat header(kHeight, kWidth, CV_8UC3, source.GetBits(0), source.GetEffWidth());
    const cv::Mat sharpen = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 15, -1, -1, -1, -1) / 7.0f;
    const cv::Mat laplacian = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 8, -1, -1, -1, -1);
    const int channels[] = {0};
    const int bins[] = {256};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    for (auto _ : state) {
        state.PauseTiming();
        cv::Mat image = header.clone();
        state.ResumeTiming();
        cv::flip(image, image, 0);
        cv::filter2D(image, image, -1, sharpen, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        cv::Mat gray, edges, histogram, dark, labels, stats, centroids;
        cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
        cv::filter2D(gray, edges, -1, laplacian, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        cv::blur(edges, edges, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::calcHist(&gray, 1, channels, edges, histogram, 1, bins, ranges);
        cv::threshold(gray, dark, OtsuLevel(histogram), 255, cv::THRESH_BINARY_INV);
        const int count = cv::connectedComponentsWithStats(dark, labels, stats, centroids, 4, CV_32S);
        benchmark::DoNotOptimize(count);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    cv::setNumThreads(1);
    Picture();
    benchmark::RegisterBenchmark("Detect/Vickers600/Rgb24/Ours", Ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Detect/Vickers600/Rgb24/Direct", Direct)->Unit(benchmark::kMillisecond);
    BenchSupport::RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
