// Upload and render of camera frames beside a plain copy of the same bytes:
// 2448 x 2048 bottom-up frames, rendered into a 1920 x 1080 view. The upload
// runs for each source format (bits per pixel as argument); the conversion and
// the half-size scaling also alone, over 0 to 5 workers besides the calling
// thread. After the run the ratios the frame road is held to are printed:
// each upload against the memcpy of its frame's bytes, and the render at zoom
// 0.5 against the 24-bit upload and against one read of the bitmap it paints
// from, over the draw manager's threads (the floor of any paint that samples
// every pixel).

#include "Engine/Draw/EngineDrawManager.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/EngineOffsetManager.h"
#include "Engine/Draw/EngineZoomManager.h"
#include "Engine/Draw/FrameConverter.h"
#include "Engine/Draw/FrameScaler.h"
#include "Engine/Draw/FrameWorkers.h"
#include "bench/Support/RatioReporter.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFrameWidth = 2448;
constexpr int kFrameHeight = 2048;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

constexpr int kSourceDepths[] = {8, 16, 24, 32};

std::vector<unsigned char> MakeFrame(int bitsPerPixel)
{
    const auto stride = static_cast<std::size_t>(FrameConverter::RowStride(kFrameWidth, bitsPerPixel));
    std::vector<unsigned char> frame(stride * kFrameHeight);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<unsigned char>((i * 7) ^ (i >> 11));
    return frame;
}

// The frame of a source depth, made once.
const std::vector<unsigned char>& Frame(int bitsPerPixel = 24)
{
    static const std::vector<unsigned char> frames[] = {MakeFrame(8), MakeFrame(16), MakeFrame(24), MakeFrame(32)};
    return frames[bitsPerPixel / 8 - 1];
}

// The 24-bit frame as the draw manager keeps it after an upload.
QImage ConvertedFrame()
{
    QImage converted;
    FrameConverter::Convert(kFrameWidth, kFrameHeight, FrameConverter::SourceFormat::Bgr24, Frame().data(),
                            FrameConverter::RowStride(kFrameWidth, 24), true, converted);
    return converted;
}

struct View
{
    View()
    {
        window.resize(kViewWidth, kViewHeight);
        draw.Create(&window);
        draw.SetZoomManager(&zoom);
        draw.SetOffsetManager(&offset);
        draw.AddObjectManager(&objects);
    }
    QWidget window;
    CEngineZoomManager zoom;
    CEngineOffsetManager offset;
    CEngineObjectManager objects;
    CEngineDrawManager draw;
};

void BM_CopyFrameBytes(benchmark::State& state)
{
    const std::vector<unsigned char>& frame = Frame(static_cast<int>(state.range(0)));
    std::vector<unsigned char> copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame.size()));
}

void BM_UploadFrame(benchmark::State& state)
{
    const int bitsPerPixel = static_cast<int>(state.range(0));
    const std::vector<unsigned char>& frame = Frame(bitsPerPixel);
    View view;
    for (auto _ : state) {
        if (!view.draw.UpdateBitmap(kFrameWidth, kFrameHeight, bitsPerPixel, frame.data(), 0))
            state.SkipWithError("upload failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame.size()));
    state.counters["threads"] = view.draw.GetWorkerThreads() + 1;
}

// The conversion alone, 24-bit bottom-up, its rows shared over range(0)
// workers besides the calling thread.
void BM_ConvertFrame(benchmark::State& state)
{
    const std::vector<unsigned char>& frame = Frame();
    FrameWorkers workers(static_cast<int>(state.range(0)));
    FrameConverter::Options options;
    options.workers = &workers;
    QImage target;
    for (auto _ : state) {
        if (!FrameConverter::Convert(kFrameWidth, kFrameHeight, FrameConverter::SourceFormat::Bgr24, frame.data(),
                                     FrameConverter::RowStride(kFrameWidth, 24), true, target, options))
            state.SkipWithError("conversion failed");
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = workers.Threads() + 1;
}

// The frame scaled to half its size (the paint at zoom 0.5 without the
// painter), its rows shared over range(0) workers besides the calling thread.
void BM_ScaleFrameToHalf(benchmark::State& state)
{
    const QImage converted = ConvertedFrame();
    QImage target(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
    FrameWorkers workers(static_cast<int>(state.range(0)));
    const QRectF destination((kViewWidth - kFrameWidth / 2.0) / 2.0, (kViewHeight - kFrameHeight / 2.0) / 2.0,
                             kFrameWidth / 2.0, kFrameHeight / 2.0);
    for (auto _ : state) {
        FrameScaler::DrawOpaque(converted, target, destination, &workers);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = workers.Threads() + 1;
}

// Every byte of the converted 24-bit frame read once, its rows shared over the
// draw manager's threads in parts as the scaler's.
void BM_ReadFrameBitmap(benchmark::State& state)
{
    const QImage converted = ConvertedFrame();
    FrameWorkers workers;
    constexpr int kRowsPerPart = 32;
    const int parts = (kFrameHeight + kRowsPerPart - 1) / kRowsPerPart;
    std::vector<uint64_t> sums(static_cast<std::size_t>(parts));
    for (auto _ : state) {
        workers.Run(parts, [&](int part) {
            uint64_t sum = 0;
            for (int y = part * kRowsPerPart; y < std::min(kFrameHeight, (part + 1) * kRowsPerPart); ++y) {
                const auto* row = reinterpret_cast<const uint64_t*>(converted.constScanLine(y));
                for (int x = 0; x < kFrameWidth / 2; ++x)
                    sum += row[x];
            }
            sums[static_cast<std::size_t>(part)] = sum;
        });
        benchmark::DoNotOptimize(sums.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * converted.sizeInBytes());
    state.counters["threads"] = workers.Threads() + 1;
}

void BM_RenderFrame(benchmark::State& state)
{
    View view;
    view.zoom.SetZoomRatio(static_cast<double>(state.range(0)) / 100.0);
    view.draw.UpdateBitmap(kFrameWidth, kFrameHeight, 24, Frame().data(), 0);
    for (auto _ : state) {
        if (view.draw.Render(0, 1, nullptr, 0) != CEngineDrawManager::kResultOk)
            state.SkipWithError("render failed");
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_CopyFrameBytes)->Arg(8)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadFrame)->Arg(8)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertFrame)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleFrameToHalf)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFrameBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderFrame)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderFrame)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int depth : kSourceDepths) {
        const std::string suffix = "/" + std::to_string(depth) + "/real_time";
        const double copy = reporter.Time("BM_CopyFrameBytes" + suffix);
        const double upload = reporter.Time("BM_UploadFrame" + suffix);
        if (copy > 0 && upload > 0)
            std::printf("upload %2d bits  %8.3f ms  memcpy %8.3f ms  upload / memcpy = %.2f\n", depth, upload, copy,
                        upload / copy);
    }
    const double upload = reporter.Time("BM_UploadFrame/24/real_time");
    const double render = reporter.Time("BM_RenderFrame/50/real_time");
    if (upload > 0 && render > 0)
        std::printf("render at zoom 0.5  %8.3f ms  upload %8.3f ms  render / upload = %.2f\n", render, upload,
                    render / upload);
    const double read = reporter.Time("BM_ReadFrameBitmap/real_time");
    if (read > 0 && render > 0 && upload > 0)
        std::printf("read of its bitmap %8.3f ms  render / read = %.2f  read / upload = %.2f\n", read, render / read,
                    read / upload);
    benchmark::Shutdown();
    return 0;
}
