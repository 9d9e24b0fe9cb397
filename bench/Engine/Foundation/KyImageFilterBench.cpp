// Median, free rotation and resampling of 2448 x 2048 pictures (8-bit grey and
// 24-bit colour) through CKyImage, beside OpenCV called directly on the same
// pixels (a header over the image's rows) for the same work: medianBlur;
// warpAffine with the same matrix, output size and border; resize. Each side
// makes a new output picture per call. OpenCV runs on one thread on both
// sides, and the ratio of our processor time to OpenCV's is printed for each
// case after the run, so that the load of a shared machine does not decide it.

#include "Engine/Foundation/KyImage.h"
#include "bench/Engine/Foundation/CameraLikePicture.h"
#include "bench/Support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr uint32_t kWidth = BenchSupport::kPictureWidth;
constexpr uint32_t kHeight = BenchSupport::kPictureHeight;
constexpr float kAngle = 30.0f;

const CKyImage& Picture(bool gray)
{
    static const std::unique_ptr<CKyImage> gray8 = BenchSupport::MakeCameraLikePicture(true);
    static const std::unique_ptr<CKyImage> colour = BenchSupport::MakeCameraLikePicture(false);
    return gray ? *gray8 : *colour;
}

// OpenCV's view of the picture's own rows.
cv::Mat Header(CKyImage& image)
{
    return cv::Mat(int(image.GetHeight()), int(image.GetWidth()), image.GetBpp() == 24 ? CV_8UC3 : CV_8UC1,
                   image.GetBits(0), image.GetEffWidth());
}

void OursMedian(benchmark::State& state, bool gray, int k)
{
    CKyImage image(Picture(gray));
    for (auto _ : state) {
        if (!image.Median(k))
            state.SkipWithError(image.GetLastError());
        benchmark::DoNotOptimize(image.GetBits(0));
    }
}

void DirectMedian(benchmark::State& state, bool gray, int k)
{
    CKyImage image(Picture(gray));
    const cv::Mat in = Header(image);
    for (auto _ : state) {
        cv::Mat out;
        cv::medianBlur(in, out, k);
        benchmark::DoNotOptimize(out.data);
    }
}

// The turn by kAngle clockwise on the screen as CKyImage makes it: the
// matrix from the result's pixels to the picture's and the result's size.
void TurnGeometry(cv::Mat& matrix, cv::Size& size)
{
    const double radians = kAngle * std::numbers::pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    size = cv::Size(int(std::ceil(kWidth * c + kHeight * s - 1e-6)), int(std::ceil(kWidth * s + kHeight * c - 1e-6)));
    const double cx = (kWidth - 1) / 2.0, cy = (kHeight - 1) / 2.0;
    const double ncx = (size.width - 1) / 2.0, ncy = (size.height - 1) / 2.0;
    matrix = (cv::Mat_<double>(2, 3) << c, -s, cx - c * ncx + s * ncy, s, c, cy - s * ncx - c * ncy);
}

void OursRotate(benchmark::State& state, bool gray, int32_t method)
{
    CKyImage image(Picture(gray));
    for (auto _ : state) {
        CKyImage turned;
        if (!image.Rotate2(kAngle, &turned, method, KyImaging::OM_BACKGROUND))
            state.SkipWithError(image.GetLastError());
        benchmark::DoNotOptimize(turned.GetBits(0));
    }
}

void DirectRotate(benchmark::State& state, bool gray, int interpolation)
{
    CKyImage image(Picture(gray));
    const cv::Mat in = Header(image);
    cv::Mat matrix;
    cv::Size size;
    TurnGeometry(matrix, size);
    // The background of a new image: white.
    const cv::Scalar background(255, 255, 255);
    for (auto _ : state) {
        cv::Mat out;
        cv::warpAffine(in, out, matrix, size, interpolation | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, background);
        benchmark::DoNotOptimize(out.data);
    }
}

void OursResample(benchmark::State& state, bool gray, int32_t method, double scale, bool averaging)
{
    CKyImage image(Picture(gray));
    const int32_t w = int32_t(std::lround(kWidth * scale)), h = int32_t(std::lround(kHeight * scale));
    for (auto _ : state) {
        CKyImage resized;
        if (!image.Resample2(w, h, method, KyImaging::OM_REPEAT, &resized, averaging ? 0 : 1))
            state.SkipWithError(image.GetLastError());
        benchmark::DoNotOptimize(resized.GetBits(0));
    }
}

void DirectResample(benchmark::State& state, bool gray, int interpolation, double scale)
{
    CKyImage image(Picture(gray));
    const cv::Mat in = Header(image);
    const cv::Size size(int(std::lround(kWidth * scale)), int(std::lround(kHeight * scale)));
    for (auto _ : state) {
        cv::Mat out;
        cv::resize(in, out, size, 0, 0, interpolation);
        benchmark::DoNotOptimize(out.data);
    }
}

void Register()
{
    for (bool gray : {true, false}) {
        const std::string depth = gray ? "Gray8" : "Rgb24";
        for (int k : {3, 5}) {
            const std::string name = "Median" + std::to_string(k) + "/" + depth;
            benchmark::RegisterBenchmark((name + "/Ours").c_str(), OursMedian, gray, k)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/Direct").c_str(), DirectMedian, gray, k)
                ->Unit(benchmark::kMillisecond);
        }
        const struct
        {
            const char* name;
            int32_t ours;
            int opencv;
        } methods[] = {{"Bilinear", KyImaging::IM_BILINEAR, cv::INTER_LINEAR},
                       {"Bicubic", KyImaging::IM_BICUBIC, cv::INTER_CUBIC},
                       {"Lanczos", KyImaging::IM_LANCZOS, cv::INTER_LANCZOS4}};
        for (const auto& m : methods) {
            if (m.ours != KyImaging::IM_LANCZOS) {
                const std::string name = std::string("Rotate30/") + m.name + "/" + depth;
                benchmark::RegisterBenchmark((name + "/Ours").c_str(), OursRotate, gray, m.ours)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((name + "/Direct").c_str(), DirectRotate, gray, m.opencv)
                    ->Unit(benchmark::kMillisecond);
            }
            // Half size averages over each new pixel's area unless told not
            // to; OpenCV's area resize does that work.
            const std::string half = std::string("Half/") + m.name + "/" + depth;
            benchmark::RegisterBenchmark((half + "/Ours").c_str(), OursResample, gray, m.ours, 0.5, true)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((half + "/Direct").c_str(), DirectResample, gray, cv::INTER_AREA, 0.5)
                ->Unit(benchmark::kMillisecond);
            const std::string sampled = std::string("HalfSampled/") + m.name + "/" + depth;
            benchmark::RegisterBenchmark((sampled + "/Ours").c_str(), OursResample, gray, m.ours, 0.5, false)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((sampled + "/Direct").c_str(), DirectResample, gray, m.opencv, 0.5)
                ->Unit(benchmark::kMillisecond);
            const std::string larger = std::string("OneAndAHalf/") + m.name + "/" + depth;
            benchmark::RegisterBenchmark((larger + "/Ours").c_str(), OursResample, gray, m.ours, 1.5, true)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((larger + "/Direct").c_str(), DirectResample, gray, m.opencv, 1.5)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    cv::setNumThreads(1);
    Picture(true);
    Picture(false);
    Register();
    BenchSupport::RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
