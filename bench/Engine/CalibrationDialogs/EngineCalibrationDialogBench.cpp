// Live frames handed to an open calibration dialog, beside a memcpy of the
// same bytes in the same run. "FrameHandOff" is the frame thread's share (the
// checks and the copy into the pending slot); "FrameShown" adds the GUI
// thread's share (the pending copy becomes the picture and is uploaded to the
// view's renderer). Frames are 2448 x 2048, 24 bits.

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/CalibrationDialogs/EngineCalibrationDlg.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/KyImage.h"
#include "bench/Support/BenchSupport.h"
#include "bench/Support/RatioReporter.h"

#include "Platform/Ui/KyWindowMessage.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 2448;
constexpr int kHeight = 2048;
constexpr std::size_t kRowBytes = (3 * kWidth + 3) & ~std::size_t(3);
constexpr std::size_t kBytes = kRowBytes * kHeight;

std::vector<uint8_t>& Frame()
{
    static std::vector<uint8_t> frame = [] {
        std::vector<uint8_t> bytes(kBytes);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t((i * 7) ^ (i >> 11));
        return bytes;
    }();
    return frame;
}

CEngineCalibrationDlg* g_dialog = nullptr;

void HandOff()
{
    EngineCalibrationManager()->SetLiveImage(Frame().data(), kWidth, kHeight, 24, kBytes);
}

void BM_Copy(benchmark::State& state)
{
    std::vector<uint8_t> target(kBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), Frame().data(), kBytes);
        benchmark::ClobberMemory();
    }
}

void BM_HandOff(benchmark::State& state)
{
    for (auto _ : state) {
        HandOff();
        // Taking the frame between iterations is not timed.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(g_dialog, KyUi::KyMessageEvent::EventType());
        state.ResumeTiming();
    }
}

void BM_Shown(benchmark::State& state)
{
    for (auto _ : state) {
        HandOff();
        QCoreApplication::sendPostedEvents(g_dialog, KyUi::KyMessageEvent::EventType());
    }
}

} // namespace

BENCHMARK(BM_Copy)->Name("FrameHandOff/Direct")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandOff)->Name("FrameHandOff/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy)->Name("FrameShown/Direct")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shown)->Name("FrameShown/Ours")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    BenchSupport::TemporaryHome home("bench-calibration-dialog");
    QApplication app(argc, argv);
    EngineApplicationManager()->SetSolutionName(L"Velkaro", L"Corvane");
    benchmark::Initialize(&argc, argv);

    CKyImage picture;
    picture.Create(kWidth, kHeight, 24, 1);
    auto dialog = std::make_unique<CEngineCalibrationDlg>(L"Bench", picture);
    g_dialog = dialog.get();
    dialog->show();
    QCoreApplication::processEvents();
    EngineCalibrationManager()->BeginManagement(g_dialog);
    if (!dialog->IsLive()) {
        std::fprintf(stderr, "the dialog takes no frames\n");
        return 1;
    }
    BenchSupport::RatioReporter::RunAndPrint(false);
    EngineCalibrationManager()->EndManagement();
    dialog.reset();
    benchmark::Shutdown();
    return 0;
}
