// The viewer's live picture with the camera emulator at 2448 x 2048: frames
// the grab thread uploads and the view shows per second, beside the rate at
// which the emulator hands frames to a consumer that does nothing else with
// them (BM_GrabOnly, the peer), and the grab thread's processor time per
// frame beside a memcpy of one frame's bytes on this thread (the peers of the
// processor time: BM_CopyFrameBytes copies one buffer again and again, so its
// bytes stay in the cache; BM_CopyColdFrameBytes goes round buffers larger
// than the cache, as a camera's frames are; BM_GrabOnly gives GrabSource's
// own time per frame). The processor time of the draw manager's
// workers, which share the rows of the conversion and of the paint's scaling,
// is given per frame too. The dialog runs on the offscreen platform in a
// temporary home, so no user settings are touched. Each iteration is one
// second of live picture; the view shows the frame at actual size (argument 0)
// or fitted (1).

#include "Optiren/DeviceSource/Emulator/VideoDeviceEmulator.h"
#include "Optiren/DeviceSource/Emulator/VideoEmulatorSettings.h"
#include "Optiren/OptirenManager.h"
#include "Velkaro/VelkaroApp.h"
#include "Velkaro/VelkaroDlg.h"
#include "Velkaro/VelkaroView.h"
#include "bench/Support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2448;
constexpr int kHeight = 2048;

// Processor time so far of the threads of a name, from the kernel's scheduler
// statistics; no value when no such thread is found.
std::optional<std::chrono::nanoseconds> ThreadsCpuTime(const std::string& threadName)
{
    std::optional<std::chrono::nanoseconds> total;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != threadName)
            continue;
        std::ifstream schedstat(task.path() / "schedstat");
        long long onCpu = 0;
        if (schedstat >> onCpu)
            total = total.value_or(std::chrono::nanoseconds(0)) + std::chrono::nanoseconds(onCpu);
    }
    return total;
}

std::optional<std::chrono::nanoseconds> GrabThreadCpuTime()
{
    return ThreadsCpuTime("VelkaroGrab");
}

// This thread's processor time so far.
std::chrono::nanoseconds OwnCpuTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void RunEventLoop(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Viewer
{
    Viewer()
    {
        const std::filesystem::path file = std::filesystem::path(std::getenv("HOME")) / "frame.bmp";
        // A gradient and a grid, so the frame is not all one value.
        BenchSupport::WriteBmp24(file, kWidth, kHeight, [](int y, std::vector<char>& row) {
            for (int x = 0; x < kWidth; ++x) {
                const bool line = x % 64 == 0 || y % 64 == 0;
                row[3 * x] = static_cast<char>(line ? 0 : x & 0xFF);
                row[3 * x + 1] = static_cast<char>(line ? 0 : y & 0xFF);
                row[3 * x + 2] = static_cast<char>(line ? 0 : (x + y) & 0xFF);
            }
        });
        VideoEmulatorSettings::WriteImageList({file.wstring()});
        app = std::make_unique<CVelkaroApp>();
        app->Initialize();
        dialog = app->CreateMainDialog();
        dialog->show();
        const auto& list = app->GetDeviceList();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].ModuleName == L"Emulator")
                dialog->OnActivateDevice(CVelkaroDlg::kCameraMenuFirst + static_cast<int>(i));
        dialog->OnLiveStart();
        // Until the first frames of the full size are shown.
        for (int i = 0; i < 100 && app->GetCameraManager().GetWidth() != kWidth; ++i)
            RunEventLoop(std::chrono::milliseconds(50));
        RunEventLoop(std::chrono::milliseconds(500));
    }
    ~Viewer()
    {
        app->ExitInstance();
    }

    std::unique_ptr<CVelkaroApp> app;
    CVelkaroDlg* dialog = nullptr;
};

std::unique_ptr<Viewer> g_viewer;
// What the peers measured, for the ratios of BM_LiveView.
double g_deliveredFps = 0.0;
double g_grabOnlyCpuMs = 0.0;
double g_copyCpuMs = 0.0;
double g_coldCopyCpuMs = 0.0;
// Buffers of the cold copy: together well beyond the processor's caches.
constexpr int kColdBuffers = 4;

Viewer& TheViewer()
{
    if (!g_viewer)
        g_viewer = std::make_unique<Viewer>();
    return *g_viewer;
}

// GrabSource alone, on this thread, with the view's live picture off.
void BM_GrabOnly(benchmark::State& state)
{
    Viewer& viewer = TheViewer();
    COptirenManager& cameras = viewer.app->GetCameraManager();
    viewer.dialog->OnLiveStop();
    RunEventLoop(std::chrono::milliseconds(300));
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max(cameras.GetBufferSize(), 0)));
    uint64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto cpuBefore = OwnCpuTime();
    for (auto _ : state) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < end) {
            int width = 0, height = 0, bpp = 0;
            const int result =
                cameras.GrabSource(buffer.data(), static_cast<int>(buffer.size()), &width, &height, &bpp);
            if (result == 1)
                ++frames;
            else if (result < 0)
                buffer.assign(static_cast<size_t>(std::max(cameras.GetBufferSize(), 0)), 0);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_deliveredFps = static_cast<double>(frames) / seconds;
    state.counters["delivered_fps"] = g_deliveredFps;
    if (frames > 0) {
        g_grabOnlyCpuMs =
            std::chrono::duration<double, std::milli>(OwnCpuTime() - cpuBefore).count() / static_cast<double>(frames);
        state.counters["cpu_ms_per_frame"] = g_grabOnlyCpuMs;
    }
    viewer.dialog->OnLiveStart();
}

// One frame's bytes (the camera's buffer size) copied with memcpy on this thread.
void BM_CopyFrameBytes(benchmark::State& state)
{
    const int size = TheViewer().app->GetCameraManager().GetBufferSize();
    if (size <= 0) {
        state.SkipWithError("the emulator gives no frame size");
        return;
    }
    std::vector<uint8_t> source(static_cast<size_t>(size));
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> copy(source.size());
    const auto cpuBefore = OwnCpuTime();
    for (auto _ : state) {
        std::memcpy(copy.data(), source.data(), source.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    g_copyCpuMs = std::chrono::duration<double, std::milli>(OwnCpuTime() - cpuBefore).count() /
                  static_cast<double>(state.iterations());
    state.counters["copy_cpu_ms"] = g_copyCpuMs;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

// The same copy, each time from and into another of kColdBuffers pairs.
void BM_CopyColdFrameBytes(benchmark::State& state)
{
    const int size = TheViewer().app->GetCameraManager().GetBufferSize();
    if (size <= 0) {
        state.SkipWithError("the emulator gives no frame size");
        return;
    }
    std::vector<std::vector<uint8_t>> sources(kColdBuffers, std::vector<uint8_t>(static_cast<size_t>(size), 7));
    std::vector<std::vector<uint8_t>> copies(kColdBuffers, std::vector<uint8_t>(static_cast<size_t>(size), 0));
    int next = 0;
    const auto cpuBefore = OwnCpuTime();
    for (auto _ : state) {
        std::memcpy(copies[next].data(), sources[next].data(), static_cast<size_t>(size));
        benchmark::DoNotOptimize(copies[next].data());
        benchmark::ClobberMemory();
        next = (next + 1) % kColdBuffers;
    }
    g_coldCopyCpuMs = std::chrono::duration<double, std::milli>(OwnCpuTime() - cpuBefore).count() /
                      static_cast<double>(state.iterations());
    state.counters["copy_cpu_ms"] = g_coldCopyCpuMs;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void BM_LiveView(benchmark::State& state)
{
    CVelkaroDlg* dialog = TheViewer().dialog;
    CVelkaroView* view = dialog->GetView();
    if (g_viewer->app->GetCameraManager().GetWidth() != kWidth) {
        state.SkipWithError("the emulator did not start at 2448 x 2048");
        return;
    }
    if (state.range(0) == 0)
        dialog->OnZoomActual();
    else
        dialog->OnZoomFit();
    RunEventLoop(std::chrono::milliseconds(300));

    const uint64_t uploadedBefore = view->GetUploadedFrameCount();
    const uint64_t shownBefore = view->GetShownFrameCount();
    const auto cpuBefore = GrabThreadCpuTime();
    const auto workersBefore = ThreadsCpuTime("FrameWorker");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        RunEventLoop(std::chrono::seconds(1));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto cpuAfter = GrabThreadCpuTime();
    const auto workersAfter = ThreadsCpuTime("FrameWorker");
    const double uploaded = static_cast<double>(view->GetUploadedFrameCount() - uploadedBefore);
    const double shown = static_cast<double>(view->GetShownFrameCount() - shownBefore);
    state.counters["emulator_nominal_fps"] = 1000.0 / CVideoDeviceEmulator::kFramePeriod.count();
    state.counters["uploaded_fps"] = uploaded / seconds;
    state.counters["shown_fps"] = shown / seconds;
    if (g_deliveredFps > 0.0)
        state.counters["shown_per_delivered"] = shown / seconds / g_deliveredFps;
    if (cpuBefore && cpuAfter && uploaded > 0) {
        const double grabMs = std::chrono::duration<double, std::milli>(*cpuAfter - *cpuBefore).count() / uploaded;
        state.counters["grab_cpu_ms_per_frame"] = grabMs;
        if (g_copyCpuMs > 0.0)
            state.counters["grab_cpu_per_copy"] = grabMs / g_copyCpuMs;
        if (g_coldCopyCpuMs > 0.0)
            state.counters["grab_cpu_per_cold_copy"] = grabMs / g_coldCopyCpuMs;
        if (g_grabOnlyCpuMs > 0.0)
            state.counters["grab_cpu_per_grab_only"] = grabMs / g_grabOnlyCpuMs;
    }
    if (workersAfter && uploaded > 0)
        state.counters["worker_cpu_ms_per_frame"] =
            std::chrono::duration<double, std::milli>(*workersAfter - workersBefore.value_or(std::chrono::nanoseconds(0)))
                .count() /
            uploaded;
    state.counters["draw_threads"] = view->GetDrawManager()->GetWorkerThreads() + 1;
    state.counters["zoom"] = view->GetZoomManager()->GetZoomRatio();
}

BENCHMARK(BM_GrabOnly)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyFrameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyColdFrameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveView)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const BenchSupport::TemporaryHome home("velkaro-bench");
    if (!home.IsMade())
        return 1;
    std::filesystem::create_directories(home.Path() / "runtime");
    std::filesystem::permissions(home.Path() / "runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (home.Path() / "runtime").c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_viewer.reset();
    return 0;
}
