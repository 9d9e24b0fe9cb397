// The grain-size tool's planimetric picture on 2448 x 2048 Voronoi grains
// (tests/Support/GrainPicture.h): painting the boundaries beside one
// QPainter::drawImage of a picture of that size and content into the same target, once
// with the boundaries unchanged since the last paint and once with a drag
// step of the add path before every paint. Prints ours / drawImage, by
// processor time. On a loaded machine run the two sides interleaved:
//   bench_EngineInputObjectGrainSize --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true

#include "Engine/Input/EngineInputManager.h"
#include "Engine/Program/EngineInputObjectGrainSize.h"
#include "Engine/Program/EngineProgramGrainsize.h"
#include "bench/Support/RatioReporter.h"
#include "tests/Support/GrainPicture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 2448;
constexpr int kHeight = 2048;

// The tool over the picture with its planimetric boundaries found.
struct Planimetric
{
    Planimetric()
    {
        GrainPicture::Voronoi(kWidth, kHeight, 48, 5).ToImage(image);
        input.SetImageSize(QSizeF(kWidth, kHeight));
        input.SelectInputObject(&tool);
        program.SetMethod(CEngineProgramGrainsize::kMethodPlanimetric);
        program.SetPlanimetricSmooth(1.0);
        tool.SetProgramGrainsize(&program);
        tool.SetImage(&image);
        tool.Calculate();
    }
    ~Planimetric() { input.UnSelectInputObject(); }

    CEngineProgramGrainsize program;
    CKyImage image;
    CEngineInputManager input;
    CEngineInputObjectGrainSize tool;
};

Planimetric& Scene()
{
    static Planimetric scene;
    return scene;
}

QImage& Target()
{
    static QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    return target;
}

void PaintTool(benchmark::State& state, bool drag)
{
    Planimetric& scene = Scene();
    scene.tool.SetEditMode(CEngineInputObjectGrainSize::kEditAdd);
    CKyPoint3D press(100, 100, 0);
    scene.tool.OnLButtonDown(0, press, 1.0);
    double x = 100;
    for (auto _ : state) {
        if (drag) {
            x = x < kWidth - 10 ? x + 3 : 100;
            CKyPoint3D move(x, 100 + (static_cast<int>(x) % 40), 0);
            scene.tool.OnMouseMove(0, move, 1.0);
        }
        QPainter painter(&Target());
        scene.tool.Draw(painter, 1.0, CKyPoint3D(), 0.0, 0);
    }
    CKyPoint3D release(x, 100, 0);
    scene.tool.OnLButtonUp(0, release, 1.0);
    state.counters["boundary pixels"] = scene.tool.GetBoundaryPoints().GetCount();
    state.counters["grains"] = scene.tool.GetGrainCount();
}

// The same pixels as one picture (the blend's cost follows its content).
void DrawImage(benchmark::State& state)
{
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        Scene().tool.Draw(painter, 1.0, CKyPoint3D(), 0.0, 0);
    }
    for (auto _ : state) {
        QPainter painter(&Target());
        painter.drawImage(QRectF(0, 0, kWidth, kHeight), picture);
    }
}

void BM_Paint_Ours(benchmark::State& state) { PaintTool(state, false); }
void BM_Paint_Direct(benchmark::State& state) { DrawImage(state); }
void BM_PaintWhileDragging_Ours(benchmark::State& state) { PaintTool(state, true); }
void BM_PaintWhileDragging_Direct(benchmark::State& state) { DrawImage(state); }

} // namespace

BENCHMARK(BM_Paint_Ours)->Name("PlanimetricPaint/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint_Direct)->Name("PlanimetricPaint/Direct")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWhileDragging_Ours)->Name("PlanimetricPaintWhileDragging/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWhileDragging_Direct)->Name("PlanimetricPaintWhileDragging/Direct")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Scene();
    BenchSupport::RatioReporter::RunAndPrint(true);
    benchmark::Shutdown();
    return 0;
}
