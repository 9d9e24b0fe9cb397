// GrabSource copying 2448 x 2048 frames of the emulator, beside a plain memcpy
// of the same bytes. Runs in a temporary home, so no user settings are touched.

#include "Optiren/DeviceSource/Emulator/VideoEmulatorSettings.h"
#include "Optiren/OptirenManager.h"
#include "bench/Support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times the manager's GrabSource call, with a memcpy of the buffer that call filled as the measure
// of the bare copy. The shared Fixture writes one BMP into the temporary home, lists it for the
// emulator, activates that device and waits for a picture. It is built on first use, so main must
// have made the home and the Qt application by then, and it is released before both.
constexpr int kWidth = 2448;
constexpr int kHeight = 2048;

struct Fixture
{
    Fixture()
    {
        // HOME is the temporary folder that main's TemporaryHome has set, so the picture lands
        // there.
        const std::filesystem::path file = std::filesystem::path(std::getenv("HOME")) / "frame.bmp";
        // A gradient, so the frame is not all one byte.
        BenchSupport::WriteBmp24(file, kWidth, kHeight, [](int y, std::vector<char>& row) {
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<char>((i + y) & 0xFF);
        });
        VideoEmulatorSettings::WriteImageList({file.wstring()});
        manager = std::make_unique<COptirenManager>(L"Bench", L"Corvane");
        __OptirenModuleInfo info{L"Emulator", 3, L"Emulator", L"Emulator", 0};
        manager->ActivateDevice(info);
        buffer.resize(manager->GetBufferSize());
        // Wait for the first picture, so both copies read the same bytes.
        int width = 0, height = 0, bpp = 0;
        // buffer starts zeroed, so a nonzero byte 300 shows that the picture has arrived. In the
        // file that byte is 300 & 255 = 44 in row 0 and 2347 & 255 = 43 in row 2047, nonzero at
        // either end. The wait ends after 100 tries at most.
        for (int i = 0; i < 100; ++i) {
            if (manager->GrabSource(buffer.data(), static_cast<int>(buffer.size()), &width, &height, &bpp) == 1 &&
                buffer[3 * 100] != 0)
                break;
        }
    }
    std::unique_ptr<COptirenManager> manager;
    std::vector<uint8_t> buffer;
};

std::unique_ptr<Fixture> g_fixture;

Fixture& TheFixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_GrabSource(benchmark::State& state)
{
    Fixture& f = TheFixture();
    CVideoDeviceBase* device = f.manager->GetActiveDevice();
    int width = 0, height = 0, bpp = 0;
    for (auto _ : state) {
        // A new frame for every call: the wait returns at once.
        device->GetFrameEvent()->Set();
        if (f.manager->GrabSource(f.buffer.data(), static_cast<int>(f.buffer.size()), &width, &height, &bpp) != 1) {
            state.SkipWithError("GrabSource copied no frame");
            break;
        }
        benchmark::DoNotOptimize(f.buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.buffer.size()));
}

void BM_Memcpy(benchmark::State& state)
{
    Fixture& f = TheFixture();
    std::vector<uint8_t> destination(f.buffer.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), f.buffer.data(), destination.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(destination.size()));
}

// Registered on both sides of GrabSource, so that a change in machine speed during the run shows
// as a gap between the two memcpy results.
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrabSource)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const BenchSupport::TemporaryHome home("optiren-bench");
    if (!home.IsMade())
        return 1;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Released while app and home still exist; as a global it would otherwise outlive main.
    g_fixture.reset();
    return 0;
}
