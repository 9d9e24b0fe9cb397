// A 2448 x 2048 Bayer RG 8 image through the Basler family's image handler
// into the device's frame buffer ("Ours"), beside OpenCV's cvtColor into an
// image of its own followed by a copy into a frame buffer ("Direct"). The
// device holds a simulated camera whose own images fail, so that only the
// benchmark's image reaches the handler. Runs in a temporary home.

#include "Optiren/DeviceSource/BaslerUSB/SampleImageEventHandler.h"
#include "Optiren/DeviceSource/BaslerUSB/VideoDeviceBaslerUSB.h"
#include "Platform/CameraSdk/BaslerUSB/BaslerInstantCamera.h"
#include "Platform/CameraSdk/BaslerUSB/SimulatedTransportLayer.h"
#include "bench/Support/BenchSupport.h"
#include "bench/Support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QCoreApplication>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// The handler benchmark passes one raw mosaic straight to the event handler and finds the result
// in the device's frame buffer; the OpenCV benchmark converts the same mosaic with library calls.
// Both take it from one shared Fixture, built on first use, which also holds the opened device the
// handler needs. main must set up the temporary home and the Qt application before that first use,
// and releases the fixture before either goes away.
constexpr int kWidth = 2448;
constexpr int kHeight = 2048;
// Rounds a row up to a multiple of 4 bytes: 3 * 2448 = 7344 already is one, so no padding is
// added.
constexpr size_t kStride = (3 * kWidth + 3) & ~size_t{3};

struct Fixture
{
    Fixture()
    {
        BaslerSdk::CSimulatedTransportLayer& bus = BaslerSdk::UseSimulatedTransportLayer();
        BaslerSdk::SimulatedCameraDescription description;
        description.SerialNumber = "BENCH";
        description.Width = kWidth;
        description.Height = kHeight;
        description.PixelFormat = "BayerRG8";
        description.FramePeriod = std::chrono::milliseconds(100);
        bus.AddCamera(description);
        bus.SetFaults("BENCH", {.FailGrabs = true});
        device = std::make_unique<CVideoDeviceBaslerUSB>();
        // A failed open is only recorded here; the handler benchmark checks it, while the OpenCV
        // one needs just raw.
        opened = device->Open(0, L"BENCH", 0) == 1;

        raw.resize(static_cast<size_t>(kWidth) * kHeight);
        std::mt19937 random(25);
        for (uint8_t& value : raw)
            value = static_cast<uint8_t>(random());
        result.Succeeded = true;
        // Points into raw without owning it, so raw must not be resized while result is in use.
        result.Buffer = raw.data();
        result.BufferSize = raw.size();
        result.PixelType = BaslerSdk::PixelType::BayerRG8;
        result.Width = kWidth;
        result.Height = kHeight;
    }
    // Members are destroyed in reverse order, so device, declared first, would outlast raw and
    // result without this reset.
    ~Fixture() { device.reset(); }

    std::unique_ptr<CVideoDeviceBaslerUSB> device;
    bool opened = false;
    std::vector<uint8_t> raw;
    BaslerSdk::GrabResult result;
};

std::unique_ptr<Fixture> g_fixture;

Fixture& TheFixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_HandlerIntoFrameBuffer(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!f.opened) {
        state.SkipWithError("the simulated camera did not open");
        return;
    }
    CSampleImageEventHandler handler;
    // An untimed first call, to check that the handler's image reaches the device before anything
    // is measured.
    handler.OnImageGrabbed(BaslerSdk::BaslerUsbCamera(), f.result);
    if (!f.device->GetFrameBuffer()) {
        state.SkipWithError("the handler wrote no frame");
        return;
    }
    for (auto _ : state) {
        handler.OnImageGrabbed(BaslerSdk::BaslerUsbCamera(), f.result);
        benchmark::DoNotOptimize(f.device->GetFrameBuffer());
        benchmark::ClobberMemory();
    }
    // Counts raw mosaic bytes, one per pixel, as the other benchmark does, so the two rates
    // compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.raw.size()));
}

void BM_CvtColorAndCopy(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const cv::Mat raw(kHeight, kWidth, CV_8UC1, f.raw.data());
    cv::Mat bgr;
    std::vector<uint8_t> frameBuffer(kStride * kHeight);
    for (auto _ : state) {
        // OpenCV names a Bayer pattern after the second row's second and third pixels, so an RGGB
        // mosaic is its BayerBG.
        cv::cvtColor(raw, bgr, cv::COLOR_BayerBG2BGR);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(frameBuffer.data() + y * kStride, bgr.ptr(y), 3 * kWidth);
        benchmark::DoNotOptimize(frameBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.raw.size()));
}

BENCHMARK(BM_CvtColorAndCopy)->Name("BayerRG8/Direct")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandlerIntoFrameBuffer)->Name("BayerRG8/Ours")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const BenchSupport::TemporaryHome home("basler-bench");
    if (!home.IsMade())
        return 1;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // One thread on both sides, so the ratio compares the same work.
    cv::setNumThreads(1);
    BenchSupport::RatioReporter::RunAndPrint(true);
    benchmark::Shutdown();
    // A global would otherwise be destroyed after main has ended, when app and home are already
    // gone.
    g_fixture.reset();
    return 0;
}
