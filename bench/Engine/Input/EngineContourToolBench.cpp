// The contour tool on its worst case, a region covering a whole 2448 x 2048
// grey picture (grey 100, seeded noise of 5, tolerance 30), beside OpenCV
// doing the same job on one thread: floodFill with a fixed range and
// 8-connectivity into a mask, then findContours (external, no
// approximation) on that mask. Both report the boundary's point count.
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineInputProperties.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Input/EngineInputExtendObjectContour.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Builds one noisy grey picture, held both as a CKyImage and as an OpenCV matrix with equal
// pixels, and times two ways of tracing the region around kSeed. WholePicture draws it on first
// use, before either timing loop, and both benchmarks share it. EngineContour clicks the seed once
// and then times FindEdge alone.
constexpr int kWidth = 2448;
constexpr int kHeight = 2048;
constexpr int kTolerance = 30;
const cv::Point kSeed(1224, 1023);

struct Picture
{
    CKyImage image;
    cv::Mat mat;
    Picture()
    {
        image.Create(kWidth, kHeight, 8, 0);
        image.SetGrayPalette();
        mat.create(kHeight, kWidth, CV_8UC1);
        std::mt19937 generator(7);
        std::normal_distribution<double> noise(0.0, 5.0);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = image.GetBits(static_cast<uint32_t>(kHeight - 1 - y));
            for (int x = 0; x < kWidth; ++x) {
                // The clamp keeps greys within 80 to 120, so floodFill from a seed grey between 90
                // and 110 accepts the whole picture: from 90 the farthest, 120, is 30 away, still
                // within the tolerance.
                const auto grey = static_cast<uint8_t>(std::clamp(std::lround(100.0 + noise(generator)), 80L, 120L));
                row[x] = grey;
                mat.at<uint8_t>(y, x) = grey;
            }
        }
    }
};

const Picture& WholePicture()
{
    static const Picture picture;
    return picture;
}

void EngineContour(benchmark::State& state)
{
    const Picture& picture = WholePicture();
    EngineApplicationManager()->GetEngineInputPropertiesPtr()->SetContourTolerance(kTolerance);
    CEngineInputExtendObjectContour tool;
    tool.SetImage(const_cast<CKyImage*>(&picture.image));
    CKyPoint3D seed(kSeed.x + 0.5, kSeed.y + 0.5, 0.0);
    tool.OnLButtonDown(0, seed, 1.0);
    for (auto _ : state) {
        tool.FindEdge();
        benchmark::DoNotOptimize(tool.GetDetectedPoints()->GetCount());
    }
    state.counters["points"] = tool.GetDetectedPoints()->GetCount();
}

void OpenCvContour(benchmark::State& state)
{
    cv::setNumThreads(1);
    const Picture& picture = WholePicture();
    cv::Mat mask;
    std::vector<std::vector<cv::Point>> contours;
    for (auto _ : state) {
        // Cleared in each round because floodFill does not enter non-zero mask pixels: the
        // previous fill would block this one. Picture pixel (x, y) sits at mask (x + 1, y + 1),
        // hence the two extra rows and columns and the inner rectangle below.
        mask = cv::Mat::zeros(kHeight + 2, kWidth + 2, CV_8UC1);
        cv::floodFill(picture.mat, mask, kSeed, cv::Scalar(), nullptr, cv::Scalar(kTolerance), cv::Scalar(kTolerance),
                      8 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8));
        cv::findContours(mask(cv::Rect(1, 1, kWidth, kHeight)), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        benchmark::DoNotOptimize(contours.size());
    }
    // A region filling the picture gives 2 * (2448 + 2048) - 4 = 8988 points; finding no contour
    // counts as 0.
    state.counters["points"] = contours.empty() ? 0.0 : static_cast<double>(contours.front().size());
}

} // namespace

BENCHMARK(EngineContour)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCvContour)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
