// The particle-analysis tool on 2448 x 2048 pictures beside OpenCV in the
// same run: DoRange (the selection and the overlay painted through it) beside
// cv::inRange and Mat::setTo of the overlay colour through its mask, for the
// colour ranges of a 24-bit picture and the grey range of an 8-bit one; and
// a colour fill that takes the whole picture beside cv::floodFill (fixed
// range of 25 per channel, 8-connected). Prints ours / OpenCV by processor
// time. On a loaded machine run the two sides interleaved:
//   bench_EngineInputObjectParticleAnalysis --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true

#include "Engine/Foundation/KyImage.h"
#include "Engine/Input/EngineInputManager.h"
#include "Engine/Program/EngineInputObjectParticleAnalysis.h"
#include "Engine/Program/EngineProgramParticleAnalysis.h"
#include "bench/Support/RatioReporter.h"
#include "tests/Engine/Program/ParticleToolPicture.h"
#include "tests/Support/ParticlePicture.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>

namespace {

using Tool = CEngineInputObjectParticleAnalysis;

constexpr int kWidth = 2448;
constexpr int kHeight = 2048;

// The made particle picture in colour (rows top-down): discs brighter in red
// and blue than the background.
const cv::Mat& ColourPicture()
{
    static const cv::Mat picture = [] {
        ParticlePicture::Settings settings;
        const std::vector<uint8_t> grey = ParticlePicture::Make(settings);
        cv::Mat values(kHeight, kWidth, CV_8UC1, const_cast<uint8_t*>(grey.data()));
        cv::Mat bgr;
        cv::merge(std::vector<cv::Mat>{values, 255 - values, values / 2 + 60}, bgr);
        return bgr;
    }();
    return picture;
}

const cv::Mat& GreyPicture()
{
    static const cv::Mat picture = [] {
        cv::Mat grey;
        cv::cvtColor(ColourPicture(), grey, cv::COLOR_BGR2GRAY);
        return grey;
    }();
    return picture;
}

// One colour with noise of +-10 per channel: a fill from anywhere takes it all.
const cv::Mat& NoisyPlain()
{
    static const cv::Mat picture = [] {
        cv::Mat noise(kHeight, kWidth, CV_8UC3);
        cv::RNG(3).fill(noise, cv::RNG::UNIFORM, 0, 21);
        cv::Mat plain(kHeight, kWidth, CV_8UC3, cv::Scalar(90, 110, 130));
        return cv::Mat(plain + noise);
    }();
    return picture;
}

// The tool selected in an input manager over a picture.
struct Scene
{
    explicit Scene(const cv::Mat& picture)
    {
        ParticleToolPicture::ToImage(picture, image);
        input.SetImageSize(QSizeF(kWidth, kHeight));
        input.SelectInputObject(&tool);
        tool.SetProgramParticleAnalysis(&program);
        tool.SetImage(&image);
        tool.SetShowRange(1);
    }
    ~Scene() { input.UnSelectInputObject(); }

    CEngineProgramParticleAnalysis program;
    CKyImage image;
    CEngineInputManager input;
    Tool tool;
};

// The overlay colour as OpenCV paints it: B, G, R, A bytes.
cv::Scalar OverlayColour(const CEngineProgramParticleAnalysis& program)
{
    const D3DCOLORVALUE c = program.GetObjectColor();
    return cv::Scalar(CEngineProgramParticleAnalysis::ChannelByte(c.b), CEngineProgramParticleAnalysis::ChannelByte(c.g),
                      CEngineProgramParticleAnalysis::ChannelByte(c.r),
                      CEngineProgramParticleAnalysis::ChannelByte(program.GetObjectTransparency()));
}

void BM_ColourRange_Ours(benchmark::State& state)
{
    Scene scene(ColourPicture());
    scene.tool.SetRange(Tool::kRed, 100, 255, 0);
    scene.tool.SetRange(Tool::kGreen, 0, 160, 0);
    scene.tool.SetRange(Tool::kBlue, 90, 255, 0);
    for (auto _ : state)
        scene.tool.DoRange(1);
    int selected = 0;
    for (uint8_t s : scene.tool.GetSelection())
        selected += s != 0;
    state.counters["selected"] = selected;
}

// cv::inRange and the overlay painted through its mask, as DoRange does both.
void RangeDirect(benchmark::State& state, const cv::Mat& picture, const cv::Scalar& low, const cv::Scalar& high)
{
    const CEngineProgramParticleAnalysis program;
    const cv::Scalar colour = OverlayColour(program);
    cv::Mat mask;
    cv::Mat overlay(kHeight, kWidth, CV_8UC4);
    for (auto _ : state) {
        cv::inRange(picture, low, high, mask);
        overlay.setTo(cv::Scalar::all(0));
        overlay.setTo(colour, mask);
    }
    state.counters["selected"] = cv::countNonZero(mask);
}

void BM_ColourRange_Direct(benchmark::State& state)
{
    RangeDirect(state, ColourPicture(), cv::Scalar(90, 0, 100), cv::Scalar(255, 160, 255));
}

void BM_GreyRange_Ours(benchmark::State& state)
{
    Scene scene(GreyPicture());
    scene.tool.SetRange(Tool::kGrey, 120, 255, 0);
    for (auto _ : state)
        scene.tool.DoRange(0);
}

void BM_GreyRange_Direct(benchmark::State& state)
{
    RangeDirect(state, GreyPicture(), cv::Scalar(120), cv::Scalar(255));
}

void BM_Fill_Ours(benchmark::State& state)
{
    Scene scene(NoisyPlain());
    scene.tool.SetManualModeType(Tool::kManualFill);
    for (auto _ : state) {
        state.PauseTiming();
        scene.tool.SetRange(Tool::kGrey, 300, 300, 1);
        state.ResumeTiming();
        CKyPoint3D seed(kWidth / 2, kHeight / 2, 0);
        scene.tool.OnLButtonDown(0, seed, 1.0);
    }
    int selected = 0;
    for (uint8_t s : scene.tool.GetSelection())
        selected += s != 0;
    state.counters["filled"] = selected;
}

void BM_Fill_Direct(benchmark::State& state)
{
    cv::Mat mask(kHeight + 2, kWidth + 2, CV_8UC1);
    cv::Mat picture = NoisyPlain().clone();
    int filled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mask.setTo(0);
        state.ResumeTiming();
        filled = cv::floodFill(picture, mask, cv::Point(kWidth / 2, kHeight / 2), cv::Scalar(), nullptr,
                               cv::Scalar::all(25), cv::Scalar::all(25),
                               8 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8));
    }
    state.counters["filled"] = filled;
}

} // namespace

BENCHMARK(BM_ColourRange_Ours)->Name("ColourRange/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourRange_Direct)->Name("ColourRange/Direct")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyRange_Ours)->Name("GreyRange/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyRange_Direct)->Name("GreyRange/Direct")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill_Ours)->Name("ColourFill/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill_Direct)->Name("ColourFill/Direct")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    BenchSupport::RatioReporter::RunAndPrint(true);
    benchmark::Shutdown();
    return 0;
}
