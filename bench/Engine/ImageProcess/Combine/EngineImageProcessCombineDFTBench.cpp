// Forward plus inverse transform of one channel at the padded size of a
// 2448 x 2048 frame (2560 rows of 2304 values), with the machine's thread
// count, beside OpenCV's dft and idft of the same array in the same run.

#include "Engine/ImageProcess/EngineImageProcessCombineDFT.h"
#include "bench/Support/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int kW = 2560;
constexpr int kH = 2304;

// Picture-like values: bytes of a smooth pattern with noise.
std::vector<float> Channel()
{
    std::vector<float> values(size_t(kW) * kH);
    std::mt19937 random(1);
    for (int x = 0; x < kW; ++x)
        for (int y = 0; y < kH; ++y)
            values[size_t(x) * kH + y] = float((x / 7 + y / 5) % 200 + random() % 56);
    return values;
}

void BM_TransformIn1Out1(benchmark::State& state)
{
    CEngineImageProcessCombineDFT dft(BenchSupport::ProcessThreads());
    dft.Reset(kW, kH);
    const std::vector<float> source = Channel();
    std::vector<float> array(size_t(kW) * (kH + 2));
    for (auto _ : state) {
        state.PauseTiming();
        for (int x = 0; x < kW; ++x)
            std::copy_n(source.begin() + size_t(x) * kH, kH, array.begin() + size_t(x) * (kH + 2));
        dft.m_singleSpatial = 1;
        state.ResumeTiming();
        dft.TransformIn1(array.data());
        dft.TransformOut1(array.data());
        benchmark::DoNotOptimize(array.data());
    }
    state.counters["threads"] = dft.GetThreadCount();
}

void BM_OpenCvDftIdft(benchmark::State& state)
{
    const std::vector<float> source = Channel();
    const cv::Mat input(kW, kH, CV_32F, const_cast<float*>(source.data()));
    cv::Mat spectrum, output;
    for (auto _ : state) {
        cv::dft(input, spectrum);
        cv::idft(spectrum, output, cv::DFT_REAL_OUTPUT);
        benchmark::DoNotOptimize(output.data);
    }
    state.counters["threads"] = cv::getNumThreads();
}

BENCHMARK(BM_TransformIn1Out1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_OpenCvDftIdft)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();
