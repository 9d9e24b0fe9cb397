// 300 camera frames of 2448 x 2048 x 24, bottom-up, recorded by the AVI writer
// (open, frame input, close) beside the ffmpeg command line encoding the same
// frames from a pipe with the same encoder settings and thread count.

#include "Engine/Video/AviVideoWriter.h"

#include "bench/Support/BenchSupport.h"
#include "bench/Support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kWidth = 2448;
constexpr int kHeight = 2048;
constexpr int kFrameRate = 15;
constexpr int kBitRate = kWidth * kHeight * 4;   // what the recording dialog opens with
constexpr int kFrames = 300;
constexpr int kDistinctFrames = 10;
// Encoder (and colour conversion) threads on both sides; a share of this
// shared machine.
constexpr int kThreads = 6;
constexpr size_t kFrameBytes = size_t(kWidth) * 3 * kHeight;   // rows need no padding at this width

BenchSupport::TemporaryHome g_home("bench-avi");

// Camera-like frames, bottom-up: smooth shading that drifts from frame to
// frame, with fine grain.
const std::vector<std::vector<unsigned char>>& Frames()
{
    static const std::vector<std::vector<unsigned char>> frames = [] {
        std::vector<std::vector<unsigned char>> made(kDistinctFrames, std::vector<unsigned char>(kFrameBytes));
        uint32_t noise = 12345;
        auto clamp = [](int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); };
        for (int f = 0; f < kDistinctFrames; ++f)
            for (int y = 0; y < kHeight; ++y) {
                unsigned char* row = made[f].data() + size_t(y) * kWidth * 3;
                for (int x = 0; x < kWidth; ++x) {
                    noise = noise * 1103515245u + 12345u;
                    const int grain = int((noise >> 16) & 15) - 8;
                    const int shifted = x + 12 * f;
                    row[3 * x] = clamp(shifted * 200 / kWidth + 30 + grain);
                    row[3 * x + 1] = clamp((y + 8 * f) * 200 / kHeight + 20 + grain);
                    row[3 * x + 2] = clamp((shifted + y) * 150 / (kWidth + kHeight) + 60 + grain);
                }
            }
        return made;
    }();
    return frames;
}

std::string OutputFile(const char* name)
{
    return (g_home.Path() / name).string();
}

void BM_Record300(benchmark::State& state)
{
    const auto& frames = Frames();
    const std::string file = OutputFile("ours.avi");
    for (auto _ : state) {
        AviVideoWriter writer(kThreads);
        if (writer.Open(file, kWidth, kHeight, kFrameRate, kBitRate) != AviVideoWriter::kSuccess) {
            state.SkipWithError("open failed");
            return;
        }
        for (int i = 0; i < kFrames; ++i)
            if (writer.InputFrame(24, frames[i % kDistinctFrames].data(), kWidth, kHeight) != AviVideoWriter::kSuccess) {
                state.SkipWithError("frame failed");
                return;
            }
        if (writer.Close() != AviVideoWriter::kSuccess) {
            state.SkipWithError("close failed");
            return;
        }
    }
    std::filesystem::remove(file);
}

// The ffmpeg command line, fed through its standard input.
bool RunCommandLine(const std::string& file)
{
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const std::string threads = std::to_string(kThreads);
    std::vector<std::string> arguments = {"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y",
        "-filter_threads", threads,
        "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", size, "-r", std::to_string(kFrameRate), "-i", "pipe:0",
        "-vf", "vflip", "-c:v", "mpeg4", "-b:v", std::to_string(kBitRate), "-g", "30", "-pix_fmt", "yuv420p",
        "-sws_flags", "lanczos+accurate_rnd", "-an", "-threads", threads, file};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    bool written = spawned == 0;
    const auto& frames = Frames();
    for (int i = 0; written && i < kFrames; ++i) {
        const unsigned char* bytes = frames[i % kDistinctFrames].data();
        for (size_t done = 0; written && done < kFrameBytes;) {
            const ssize_t wrote = write(pipeEnds[1], bytes + done, kFrameBytes - done);
            written = wrote > 0;
            done += written ? size_t(wrote) : 0;
        }
    }
    close(pipeEnds[1]);
    int status = 0;
    if (spawned == 0 && waitpid(child, &status, 0) != child)
        return false;
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Record300CommandLine(benchmark::State& state)
{
    Frames();
    const std::string file = OutputFile("direct.avi");
    for (auto _ : state)
        if (!RunCommandLine(file)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    std::filesystem::remove(file);
}

} // namespace

// One run takes seconds, so each is one iteration; wall time is compared.
BENCHMARK(BM_Record300)->Name("Record300/Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Record300CommandLine)->Name("Record300/Direct")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // A pipe whose reader ended must fail the write, not end the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    // Three runs of each, interleaved so that both sides meet the same load;
    // flags on the command line come later and win.
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=3";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, {repetitions.data(), interleaving.data()});
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
