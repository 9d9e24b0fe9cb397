// The automatic calibration tools' detections on 2448 x 2048 pictures, from
// RunTransfer to code 4 (the worker, the queued publication and the event loop
// included), beside the bare OpenCV calls of the same detection on the same
// picture in the same run.

#include "Engine/Foundation/KyImage.h"
#include "Engine/Input/CalibrationDetection.h"
#include "Engine/Input/EngineInputCalibrationObjectCameraAngle.h"
#include "Engine/Input/EngineInputCalibrationObjectCircleAuto.h"
#include "Engine/Input/EngineInputCalibrationObjectLineHough.h"

#include <QApplication>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

// Draws two synthetic pictures, dark vertical graduations and a bright disc, and times line and
// circle detection on them. Graduations and Disc keep them as shared statics, so the tool and
// OpenCV benchmarks of a shape read the same pixels. The tool benchmarks go through RunTool, which
// starts a detection and pumps Qt events until the tool reports code 4. That needs the
// QApplication main builds before running the benchmarks.
constexpr int kWidth = 2448;
constexpr int kHeight = 2048;

// Grey value of a pixel from a signed distance to the shape's edge (positive
// inside): a 1 px ramp between the tones.
template <class Signed> void Render(CKyImage& image, Signed distance, int inside, int outside)
{
    image.Create(kWidth, kHeight, 8, 0);
    image.SetGrayPalette();
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = image.GetBits(uint32_t(kHeight - 1 - y));
        for (int x = 0; x < kWidth; ++x) {
            // The added half centres the ramp on the edge: distance 0 gives t = 0.5, and distance
            // 0.25 with tones 200 and 50 gives t = 0.75, grey 162.5, rounded to 163.
            const double t = std::clamp(distance(x + 0.5, y + 0.5) + 0.5, 0.0, 1.0);
            row[x] = uint8_t(std::lround(outside + (inside - outside) * t));
        }
    }
}

CKyImage& Graduations()
{
    static CKyImage image;
    if (image.GetWidth() == 0)
        Render(
            image,
            [](double x, double) {
                const double phase = x - 40.0 * std::round(x / 40.0);
                return 1.0 - std::abs(phase);
            },
            50, 200);
    return image;
}

CKyImage& Disc()
{
    static CKyImage image;
    if (image.GetWidth() == 0)
        Render(
            image,
            [](double x, double y) { return 300.0 - std::hypot(x - 600.3, y - 1024.6); }, 200, 50);
    return image;
}

template <class Tool, class Start> void RunTool(benchmark::State& state, Tool& tool, CKyImage& image, Start start)
{
    tool.CopyImage(image);
    std::atomic<int> ends{0};
    tool.SetInputDataUpdateCallBack([&](int code) {
        if (code == 4)
            ++ends;
    });
    for (auto _ : state) {
        // Read before start(), so a code 4 that arrives while start() still runs also ends the
        // wait. The loop has no other exit: start() must lead to code 4.
        const int before = ends.load();
        start();
        while (ends.load() == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

void SetBand(CEngineInputCalibrationObjectLineHough& tool)
{
    const double w = kWidth, h = kHeight;
    CKyPoint3D corners[4] = {{w / 6, h / 2 - 30, 0}, {w - w / 6, h / 2 - 30, 0}, {w - w / 6, h / 2 + 30, 0},
                             {w / 6, h / 2 + 30, 0}};
    for (int i = 0; i < 4; ++i)
        tool.SetPoint(i, corners[i]);
}

void BM_HoughLineTool(benchmark::State& state)
{
    CEngineInputCalibrationObjectLineHough tool;
    SetBand(tool);
    RunTool(state, tool, Graduations(), [&] { tool.RunTransfer(); });
    state.counters["spacing"] = tool.GetAvgDist();
}

void BM_HoughLineOpenCV(benchmark::State& state)
{
    const cv::Mat grey = CalibrationDetection::GreyTopFirst(Graduations());
    cv::Mat band = cv::Mat::zeros(grey.size(), CV_8UC1);
    cv::rectangle(band, cv::Rect(kWidth / 6, kHeight / 2 - 30, kWidth - 2 * (kWidth / 6), 60), cv::Scalar(255),
                  cv::FILLED);
    for (auto _ : state) {
        cv::Mat edges;
        cv::Canny(grey, edges, 50, 200, 3);
        // The band masks the edges, not the grey picture, because blanking the picture first would
        // make Canny report the band's own border.
        cv::bitwise_and(edges, band, edges);
        std::vector<cv::Vec2f> lines;
        // A graduation's vertical edge crosses the band's 60 rows and can so gather about 60
        // votes, twice the 30 asked for.
        cv::HoughLines(edges, lines, 1, CV_PI / 180, 30, 0, 0);
        benchmark::DoNotOptimize(lines.data());
    }
}

void BM_CircleTool(benchmark::State& state)
{
    CEngineInputCalibrationObjectCircleAuto tool;
    CKyPoint3D marker(600, 1024, 0);
    tool.SetPoint(0, marker);
    RunTool(state, tool, Disc(), [&] { tool.RunTransfer(); });
    state.counters["diameter"] = tool.GetAvgDist();
}

void BM_CameraAngleTool(benchmark::State& state)
{
    CEngineInputCalibrationObjectCameraAngle tool;
    RunTool(state, tool, Disc(), [&] { tool.RunTransfer(0); });
    state.counters["radius"] = tool.GetMark(0).radius;
}

void BM_CircleOpenCV(benchmark::State& state)
{
    const cv::Mat grey = CalibrationDetection::GreyTopFirst(Disc());
    for (auto _ : state) {
        cv::Mat blurred;
        cv::GaussianBlur(grey, blurred, cv::Size(9, 9), 0, 0, cv::BORDER_REPLICATE);
        std::vector<cv::Vec3f> circles;
        // Centres must lie at least 2048 / 10 = 204.8 px apart; the zero radii set no limits.
        cv::HoughCircles(blurred, circles, cv::HOUGH_GRADIENT, 2, std::min(kWidth, kHeight) / 10.0, 100, 100, 0, 0);
        benchmark::DoNotOptimize(circles.data());
    }
}

// Wall time is needed because the tools detect on a worker, whose CPU time the benchmark thread's
// clock would miss.
BENCHMARK(BM_HoughLineOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HoughLineTool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CircleOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CircleTool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CameraAngleTool)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when built; a value set by
    // the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
