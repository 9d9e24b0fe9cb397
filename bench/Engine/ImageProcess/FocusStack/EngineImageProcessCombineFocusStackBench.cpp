// A focus series made from one sharp 2448 x 2048 colour picture with detail
// at several scales: ten frames, frame k blurred per pixel with a Gaussian
// whose sigma is 1.5 pixels per frame of distance between k and a known depth
// map (a tilted plane with a dome, 0 to 9 frames), written as TIFF.
//
// In the same run, each in a process of its own, from reading the files to
// writing the result: the six methods with the process's thread count (the
// child program bench_EngineImageProcessCombineFocusStackChild, which links
// only the engine), beside Debian's enfuse with contrast weighting only and
// hard masks. Counters: the result's SSIM over 7 x 7 windows of grey and its
// RMSE in grey levels against the sharp picture, the mean SSIM of the colour
// channels over OpenCV's 11 x 11 Gaussian windows, and the peak memory of the
// process in MiB. BM_Weights runs the steps of the two pyramid stackings
// with other pyramid weights (fine-level gain, output gain, coarse-level
// gain) to show what the gains do to the quality; its time and memory are
// those of the bare steps, which hold every frame and slot. DepthMap compares the depth map of
// DoStackMultiFocus (slot 103) and enfuse's per-pixel choice (its hard masks)
// with the known depth.
//
// The series is made once into $TMPDIR/tolm-focus-series (or the folder in
// TOLM_FOCUS_SERIES) and used again by later runs.

#include "Engine/Foundation/KyImage.h"
#include "Engine/ImageProcess/EngineImageProcessCombine.h"
#include "bench/Support/BenchSupport.h"
#include "tests/Engine/ImageProcess/FocusStackMethods.h"
#include "tests/Engine/ImageProcess/GreySsim.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/quality/qualityssim.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 2448;
constexpr int kHeight = 2048;
constexpr int kFrames = 10;
constexpr double kSigmaPerFrame = 1.5;
// The per-pixel blur blends pictures blurred in steps of this sigma.
constexpr double kSigmaStep = 0.375;
const char* const kEnfuse = "/usr/bin/enfuse";

fs::path SeriesFolder()
{
    if (const char* folder = std::getenv("TOLM_FOCUS_SERIES"))
        return folder;
    return fs::temp_directory_path() / "tolm-focus-series";
}

// Noise at scales from 1 to 128 pixels, a few hundred sharp-edged shapes,
// each channel stretched over the byte range.
cv::Mat MakeSharp()
{
    cv::RNG random(7);
    cv::Mat sum(kHeight, kWidth, CV_32FC3, cv::Scalar::all(0));
    for (int scale = 1; scale <= 128; scale *= 2) {
        cv::Mat small(kHeight / scale + 2, kWidth / scale + 2, CV_32FC3);
        random.fill(small, cv::RNG::UNIFORM, -1.0, 1.0);
        cv::Mat big;
        cv::resize(small, big, cv::Size(kWidth, kHeight), 0, 0, scale == 1 ? cv::INTER_NEAREST : cv::INTER_CUBIC);
        sum += big * (scale <= 8 ? 1.0 : 0.7);
    }
    cv::Mat shapes(kHeight, kWidth, CV_32FC3, cv::Scalar::all(0));
    for (int i = 0; i < 600; ++i) {
        const cv::Point a(random.uniform(0, kWidth), random.uniform(0, kHeight));
        const cv::Point b(random.uniform(0, kWidth), random.uniform(0, kHeight));
        const cv::Scalar colour(random.uniform(-2.0, 2.0), random.uniform(-2.0, 2.0), random.uniform(-2.0, 2.0));
        if (i % 3 == 0)
            cv::circle(shapes, a, random.uniform(4, 60), colour, random.uniform(1, 4), cv::LINE_8);
        else if (i % 3 == 1)
            cv::line(shapes, a, a + (b - a) / 8, colour, random.uniform(1, 3), cv::LINE_8);
        else
            cv::rectangle(shapes, a, a + cv::Point(random.uniform(3, 40), random.uniform(3, 40)), colour, cv::FILLED);
    }
    sum += shapes;
    std::vector<cv::Mat> channels;
    cv::split(sum, channels);
    for (cv::Mat& channel : channels)
        cv::normalize(channel, channel, 0, 255, cv::NORM_MINMAX);
    cv::Mat merged, sharp;
    cv::merge(channels, merged);
    merged.convertTo(sharp, CV_8UC3);
    return sharp;
}

// A plane tilted across the picture with a dome on it, in frames 0 .. 9.
cv::Mat MakeDepth()
{
    cv::Mat depth(kHeight, kWidth, CV_32F);
    const double cx = 0.62 * kWidth;
    const double cy = 0.4 * kHeight;
    const double radius = 0.28 * kHeight;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double plane = 0.5 + 5.5 * x / (kWidth - 1.0) + 1.5 * y / (kHeight - 1.0);
            const double r2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius);
            const double dome = r2 < 1 ? 3.0 * (1 - r2) : 0;
            depth.at<float>(y, x) = static_cast<float>(std::clamp(plane + dome, 0.0, kFrames - 1.0));
        }
    return depth;
}

struct Series
{
    fs::path folder;
    std::vector<std::string> frames;
    cv::Mat sharp;
    cv::Mat depth;
};

const Series& TheSeries()
{
    static const Series series = [] {
        Series s;
        s.folder = SeriesFolder();
        fs::create_directories(s.folder);
        for (int k = 0; k < kFrames; ++k)
            s.frames.push_back((s.folder / ("frame-" + std::to_string(k) + ".tif")).string());
        const fs::path sharpFile = s.folder / "sharp.tif";
        const fs::path depthFile = s.folder / "depth.f32";
        bool ready = fs::exists(sharpFile) && fs::exists(depthFile);
        for (const std::string& frame : s.frames)
            ready = ready && fs::exists(frame);
        if (ready) {
            s.sharp = cv::imread(sharpFile.string(), cv::IMREAD_COLOR);
            s.depth = cv::Mat(kHeight, kWidth, CV_32F);
            std::ifstream in(depthFile, std::ios::binary);
            in.read(reinterpret_cast<char*>(s.depth.data), std::streamsize(s.depth.total() * sizeof(float)));
            if (!s.sharp.empty() && in)
                return s;
        }
        std::fprintf(stderr, "making the focus series in %s\n", s.folder.c_str());
        s.sharp = MakeSharp();
        s.depth = MakeDepth();
        const std::vector<int> plain = {cv::IMWRITE_TIFF_COMPRESSION, 1};
        cv::imwrite(sharpFile.string(), s.sharp, plain);
        std::ofstream(depthFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(s.depth.data), std::streamsize(s.depth.total() * sizeof(float)));
        const int steps = static_cast<int>(std::ceil(kSigmaPerFrame * (kFrames - 1) / kSigmaStep)) + 1;
        std::vector<cv::Mat> blurred(static_cast<size_t>(steps) + 1);
        s.sharp.convertTo(blurred[0], CV_32FC3);
        for (int j = 1; j <= steps; ++j)
            cv::GaussianBlur(blurred[0], blurred[j], cv::Size(), j * kSigmaStep, j * kSigmaStep, cv::BORDER_REFLECT);
        for (int k = 0; k < kFrames; ++k) {
            cv::Mat frame(kHeight, kWidth, CV_8UC3);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const double t = kSigmaPerFrame * std::abs(s.depth.at<float>(y, x) - k) / kSigmaStep;
                    const int j = std::min(static_cast<int>(t), steps - 1);
                    const double f = std::min(t - j, 1.0);
                    const cv::Vec3f a = blurred[j].at<cv::Vec3f>(y, x);
                    const cv::Vec3f b = blurred[j + 1].at<cv::Vec3f>(y, x);
                    for (int c = 0; c < 3; ++c)
                        frame.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<uint8_t>((1 - f) * a[c] + f * b[c]);
                }
            cv::imwrite(s.frames[k], frame, plain);
        }
        return s;
    }();
    return series;
}

struct ChildRun
{
    double seconds = 0;
    // ru_maxrss / 1024: MiB.
    double peakMegabytes = 0;
    bool ok = false;
};

// Starts a program and waits for it: wall time, peak resident memory,
// success. A program started from a large process counts that process's
// peak memory as its own (the exec takes over the starter's memory
// figures), so the programs are measured from a small starter process, this
// program with --measure, which reports back through a file.
ChildRun Spawn(const std::vector<std::string>& arguments, bool quiet)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            run.peakMegabytes = usage.ru_maxrss / 1024.0;
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The starter's side: run the program, write "seconds megabytes ok".
int Measure(const std::string& report, const std::vector<std::string>& arguments)
{
    const ChildRun run = Spawn(arguments, true);
    std::ofstream(report) << run.seconds << ' ' << run.peakMegabytes << ' ' << run.ok << '\n';
    return run.ok ? 0 : 1;
}

ChildRun RunChild(const std::vector<std::string>& arguments)
{
    const std::string report = (TheSeries().folder / "measure.txt").string();
    std::vector<std::string> starter = {"/proc/self/exe", "--measure", report};
    starter.insert(starter.end(), arguments.begin(), arguments.end());
    fs::remove(report);
    Spawn(starter, false);
    ChildRun run;
    if (!(std::ifstream(report) >> run.seconds >> run.peakMegabytes >> run.ok))
        run.ok = false;
    return run;
}

struct Quality
{
    double ssim = 0;
    double rmse = 0;
    double colourSsim = 0;
};

GreySsim::Grey GreyOf(const cv::Mat& picture)
{
    return GreySsim::FromBgr(picture.cols, picture.rows, [&picture](int y) { return picture.ptr<uint8_t>(y); });
}

Quality Compare(const cv::Mat& sharp, const std::string& file)
{
    const cv::Mat result = cv::imread(file, cv::IMREAD_COLOR);
    if (result.size() != sharp.size())
        return {};
    const GreySsim::Grey a = GreyOf(result);
    const GreySsim::Grey b = GreyOf(sharp);
    const cv::Scalar colour = cv::quality::QualitySSIM::compute(sharp, result, cv::noArray());
    return {GreySsim::Ssim(a, b), GreySsim::Rmse(a, b, 0, a.width, 0, a.height),
            (colour[0] + colour[1] + colour[2]) / 3};
}

std::wstring Wide(const std::string& text)
{
    return fs::path(text).wstring();
}

fs::path ChildProgram()
{
    return fs::read_symlink("/proc/self/exe").parent_path() / "bench_EngineImageProcessCombineFocusStackChild";
}

void Report(benchmark::State& state, const ChildRun& run, const std::string& output)
{
    state.SetIterationTime(run.seconds);
    if (!run.ok) {
        state.SkipWithError("the program failed");
        return;
    }
    const Quality quality = Compare(TheSeries().sharp, output);
    state.counters["ssim"] = quality.ssim;
    state.counters["rmse"] = quality.rmse;
    state.counters["ssim_colour"] = quality.colourSsim;
    state.counters["peak_MiB"] = run.peakMegabytes;
}

void BM_Ours(benchmark::State& state, std::string method)
{
    const Series& series = TheSeries();
    const std::string output = (series.folder / ("ours-" + method + ".tif")).string();
    for (auto _ : state) {
        std::vector<std::string> arguments = {ChildProgram().string(), method, output};
        arguments.insert(arguments.end(), series.frames.begin(), series.frames.end());
        Report(state, RunChild(arguments), output);
    }
    state.counters["threads"] = BenchSupport::ProcessThreads();
}

std::vector<std::string> EnfuseArguments(const std::string& output)
{
    std::vector<std::string> arguments = {kEnfuse, "--exposure-weight=0", "--saturation-weight=0",
                                          "--contrast-weight=1", "--hard-mask", "-o", output};
    arguments.insert(arguments.end(), TheSeries().frames.begin(), TheSeries().frames.end());
    return arguments;
}

void BM_Enfuse(benchmark::State& state)
{
    const std::string output = (TheSeries().folder / "enfuse.tif").string();
    for (auto _ : state)
        Report(state, RunChild(EnfuseArguments(output)), output);
}

struct DepthError
{
    double meanAbsolute = 0;
    double withinHalf = 0;
};

// Over the picture less a border of 16 pixels, where every method is unsure.
template <class Depth>
DepthError CompareDepth(const cv::Mat& known, Depth depthAt)
{
    constexpr int kBorder = 16;
    double sum = 0;
    int64_t within = 0;
    int64_t count = 0;
    for (int y = kBorder; y < kHeight - kBorder; ++y)
        for (int x = kBorder; x < kWidth - kBorder; ++x) {
            const double error = std::abs(depthAt(x, y) - known.at<float>(y, x));
            sum += error;
            within += error <= 0.5;
            ++count;
        }
    return {sum / count, double(within) / count};
}

void BM_DepthMap(benchmark::State& state)
{
    const Series& series = TheSeries();
    for (auto _ : state) {
        // Ours: the depth map after DoStackMultiFocus. Work pixel (offset + i,
        // offset + j) is column j, row i from the bottom.
        std::vector<std::unique_ptr<CKyImage>> pictures;
        std::vector<CKyImage*> frames;
        for (const std::string& input : series.frames) {
            pictures.push_back(std::make_unique<CKyImage>());
            pictures.back()->Load(Wide(input));
            frames.push_back(pictures.back().get());
        }
        const fs::path work = series.folder / "work-depth";
        fs::create_directories(work);
        CKyImage result;
        std::vector<uint32_t> depth;
        int nW = 0, offset = 0;
        {
            CEngineImageProcessCombine combine(static_cast<int>(BenchSupport::ProcessThreads()), work.wstring());
            if (combine.DoStackMultiFocus(frames, &result) != 1) {
                state.SkipWithError("DoStackMultiFocus failed");
                return;
            }
            CombineSlotHold hold(combine, CEngineImageProcessCombine::kSlotDepth, CombineSlotHold::Read);
            nW = combine.GetPaddedWidth();
            offset = combine.GetImageOffset();
            depth.assign(hold.Words(), hold.Words() + int64_t(nW) * combine.GetPaddedHeight());
        }
        fs::remove_all(work);
        const DepthError ours = CompareDepth(series.depth, [&](int x, int y) {
            const int i = kHeight - 1 - y;
            return (depth[size_t(offset + i) * nW + offset + x] & 0xFFFF) / 256.0;
        });

        // enfuse: the frame whose hard mask is set.
        const fs::path masks = series.folder / "masks";
        fs::create_directories(masks);
        std::vector<std::string> arguments = EnfuseArguments((masks / "fused.tif").string());
        arguments.insert(arguments.begin() + 1, "--save-masks=" + (masks / "soft-%i.tif").string() + ":" +
                                                    (masks / "hard-%i.tif").string());
        if (!RunChild(arguments).ok) {
            state.SkipWithError("enfuse failed");
            return;
        }
        // The masks are single floats, 255 where the frame wins.
        std::vector<cv::Mat> hard(kFrames);
        for (int k = 0; k < kFrames; ++k) {
            const cv::Mat mask =
                cv::imread((masks / ("hard-" + std::to_string(k) + ".tif")).string(), cv::IMREAD_UNCHANGED);
            if (mask.size() != series.depth.size() || mask.channels() != 1) {
                state.SkipWithError("unexpected enfuse mask");
                return;
            }
            mask.convertTo(hard[k], CV_32F);
        }
        const DepthError theirs = CompareDepth(series.depth, [&](int x, int y) {
            int best = 0;
            for (int k = 1; k < kFrames; ++k)
                if (hard[k].at<float>(y, x) > hard[best].at<float>(y, x))
                    best = k;
            return double(best);
        });
        state.counters["ours_mae"] = ours.meanAbsolute;
        state.counters["ours_within_half"] = ours.withinHalf;
        state.counters["enfuse_mae"] = theirs.meanAbsolute;
        state.counters["enfuse_within_half"] = theirs.withinHalf;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "--measure")
        return Measure(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    TheSeries();
    benchmark::RegisterBenchmark("BM_Ours/PyramidWeightedAverageMultiFocus", BM_Ours,
                                 std::string("PyramidWeightedAverageMultiFocus"))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_Enfuse", BM_Enfuse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    for (const auto& [name, method] : FocusTest::Methods())
        if (std::string(name) != "PyramidWeightedAverageMultiFocus")
            benchmark::RegisterBenchmark(("BM_Ours/" + std::string(name)).c_str(), BM_Ours, std::string(name))
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    // Without the fine-level gain, and without any gain.
    for (const char* weights : {"PyramidWeightedAverage:100,110,90", "PyramidWeightedAverage:100,100,100",
                                "PyramidMaximumContrast:100,107,93", "PyramidMaximumContrast:100,100,100"})
        benchmark::RegisterBenchmark((std::string("BM_Weights/") + weights).c_str(), BM_Ours, std::string(weights))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::RegisterBenchmark("BM_DepthMap", BM_DepthMap)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
