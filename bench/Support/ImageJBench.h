#pragma once
// ImageJ as the peer of a benchmark: the macro runs once per iteration under
// the benchmark's manual time, which is the time the macro itself measured
// and printed as "<key>=<milliseconds>", so that ImageJ's start-up and the
// picture's loading do not count. See tests/Support/ImageJRunner.h.

#include "tests/Support/ImageJRunner.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace BenchSupport {

// False, with the benchmark skipped and the reason given, when ImageJ is
// missing or a run fails; output (when given) gets the last run's output.
inline bool RunTimedImageJMacro(benchmark::State& state, const std::filesystem::path& folder,
                                const std::string& macro, const std::string& key, int timeoutSeconds,
                                std::string* output = nullptr)
{
    if (!ImageJ::Available() || folder.empty()) {
        state.SkipWithError("ImageJ or xvfb-run is not installed");
        return false;
    }
    for (auto _ : state) {
        const ImageJ::MacroRun run = ImageJ::RunMacro(folder, macro, timeoutSeconds);
        const double milliseconds = ImageJ::PrintedValue(run.output, key);
        if (!run.finished || milliseconds < 0) {
            state.SkipWithError(("ImageJ failed: " + run.output).c_str());
            return false;
        }
        state.SetIterationTime(milliseconds / 1000.0);
        if (output)
            *output = run.output;
    }
    return true;
}

} // namespace BenchSupport
