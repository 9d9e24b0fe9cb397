// The fluorescence dialog's blend, which runs on every move of a layer drag:
// AllLayerMix over four coloured layers of 2448 x 2048 x 24, three of them
// shifted, the composite shown in the output view as on screen; beside it
// OpenCV's addWeighted (0.5, 0.5) over the same three overlaps, from a copy of
// the bottom layer, in the same run.

#include "Engine/Composition/EngineProgramFluorescenceDlg.h"

#include "bench/Support/BenchSupport.h"
#include "bench/Support/RatioReporter.h"

#include <QApplication>
#include "Engine/Controls/EngineCustomInterfaceThumbnail.h"

#include <QListWidget>
#include <QPoint>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2448;
constexpr int kHeight = 2048;
constexpr int kLayers = 4;
// The offsets of layers 0 to 2 (the bottom layer never moves), x right and y down.
const QPoint kOffsets[kLayers - 1] = {QPoint(12, -7), QPoint(-20, 15), QPoint(5, 30)};

BenchSupport::TemporaryHome g_home("bench-fluorescence");

std::unique_ptr<CKyImage> RandomLayer(uint32_t seed)
{
    auto picture = std::make_unique<CKyImage>(kWidth, kHeight, 24, 0);
    std::mt19937 random(seed);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = picture->GetBits(uint32_t(y));
        for (int x = 0; x < kWidth * 3; x += 4) {
            const uint32_t bits = random();
            for (int k = 0; k < 4 && x + k < kWidth * 3; ++k)
                row[x + k] = uint8_t(bits >> (8 * k));
        }
    }
    return picture;
}

// A dialog with four layers from a camera, dyes on two of them and the offsets set by dragging.
struct Setup
{
    std::unique_ptr<CEngineProgramFluorescenceDlg> dialog;
    std::vector<cv::Mat> coloured;   // copies of the coloured layers, rows from the bottom

    Setup()
    {
        dialog = std::make_unique<CEngineProgramFluorescenceDlg>(1);
        dialog->OnInitDialog();
        dialog->resize(1200, 900);
        uint32_t seed = 1;
        dialog->SetCaptureCallBack([&seed](int, void* image, void*) {
            static_cast<CKyImage*>(image)->Copy(*RandomLayer(seed++), 1, 1, 1);
        });
        for (int i = 0; i < kLayers; ++i)
            dialog->OnBnClickedButtonAcquire();
        for (int i = 0; i < kLayers - 1; ++i) {
            dialog->GetThumbnailList()->setCurrentRow(i);
            QPoint offset = kOffsets[i];
            dialog->Dragging(1, &offset);
            // Cy5 on the top layer, TRITC on the third.
            if (i == 0 || i == 2)
                dialog->GetDyeTree()->setCurrentItem(dialog->GetDyeEntry(i == 0 ? 47 : 18));
        }
        for (int i = 0; i < kLayers; ++i) {
            CKyImage& layer = dialog->GetColouredImage(i);
            coloured.push_back(cv::Mat(kHeight, kWidth, CV_8UC3, layer.GetBits(0), layer.GetEffWidth()).clone());
        }
    }
};

// Made in main and gone before the application object.
std::unique_ptr<Setup> g_setup;

Setup& Shared()
{
    return *g_setup;
}

void BM_AllLayerMix(benchmark::State& state)
{
    Setup& setup = Shared();
    for (auto _ : state) {
        setup.dialog->AllLayerMix();
        benchmark::DoNotOptimize(setup.dialog->GetComposite().GetBits(0));
    }
}

void BM_AddWeighted(benchmark::State& state)
{
    Setup& setup = Shared();
    cv::Mat composite;
    for (auto _ : state) {
        setup.coloured.back().copyTo(composite);
        for (int i = kLayers - 2; i >= 0; --i) {
            // Composite pixel (X, Y), rows from the bottom, meets layer pixel (X - dx, Y + dy).
            const int dx = kOffsets[i].x();
            const int dy = kOffsets[i].y();
            const int x0 = std::max(0, dx), x1 = std::min(kWidth, kWidth + dx);
            const int y0 = std::max(0, -dy), y1 = std::min(kHeight, kHeight - dy);
            cv::Mat target = composite(cv::Rect(x0, y0, x1 - x0, y1 - y0));
            const cv::Mat layer = setup.coloured[size_t(i)](cv::Rect(x0 - dx, y0 + dy, x1 - x0, y1 - y0));
            cv::addWeighted(target, 0.5, layer, 0.5, 0.0, target);
        }
        benchmark::DoNotOptimize(composite.data);
    }
}

} // namespace

BENCHMARK(BM_AllLayerMix)->Name("AllLayerMix/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddWeighted)->Name("AllLayerMix/Direct")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    BenchSupport::InitializeInterleaved(argc, argv);
    g_setup = std::make_unique<Setup>();
    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    g_setup.reset();
    return 0;
}
